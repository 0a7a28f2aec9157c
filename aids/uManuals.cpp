// The reference window and the copy of a reference tree model into a tree list.
#include "aids/uManuals.h"

#include <memory>

#include "aids/ManualsTree.h"
#include "aids/RefKinds.h"
#include "appbase/AppSettings.h"
#include "classlib/Buttons.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "classlib/Registry.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

// Shows a searchable reference: a tree on the left, the details of the selected entry on the
// right. Showing the window starts a timer whose tick clicks the search button; that handler
// builds a model, copies it into the tree and updates the count, and Enter in the search box takes
// the same path. The button's enabled state doubles as the sign that a build is running. Size and
// place are read from the registry on creation and written back on closing.
KLV_CLASS_IMPL(TfmManuals)

namespace {

// Copies the model depth first; a null Parent means the nodes become roots. The kind is kept as
// the state index, which tlManualsChangeNode later reads back to describe the node.
void CopyNodes(const std::vector<std::unique_ptr<TManualNode>>& Nodes, TkdTreeList* Tree, TkdTreeListNode* Parent) {
  for (const auto& N : Nodes) {
    TkdTreeListNode* Node = Parent ? Parent->AddChild() : Tree->Add();
    Node->SetString(0, N->Caption);
    Node->SetStateIndex(N->Kind);
    CopyNodes(N->Children, Tree, Node);
  }
}

TLabel* NewLabel(TfmManuals* Form, TWinControl* Parent, const char* Caption, int32_t X, int32_t Y, bool Bold) {
  auto* L = new TLabel(Form);
  L->SetCaption(Cp1251(Caption));
  L->SetBounds(X, Y, 200, 16);
  if (Bold) L->GetFont()->SetStyle(TFontStyles{fsBold});
  L->SetParent(Parent);
  return L;
}

TEdit* NewField(TfmManuals* Form, TWinControl* Parent, const char* Name, int32_t Y, int32_t Width) {
  auto* E = new TEdit(Form);
  E->SetName(Name);
  E->SetBounds(8, Y, Width, 21);
  // Stretches with the panel's width and stays at the top; a field in the lower part must replace
  // these anchors, as edFind does.
  E->SetAnchors(TAnchors{akLeft, akTop, akRight});
  E->SetParent(Parent);
  return E;
}

}  // namespace

// Handles the arrows only for a node with children. Clearing Key marks the press as used; in all
// other cases it stays set for the tree's own handling.
void ExpandOrCollapseByArrow(TkdTreeListNode* Node, uint16_t& Key) {
  if ((Key != VK_RIGHT && Key != VK_LEFT) || !Node || Node->GetCount() == 0) return;
  if (Key == VK_RIGHT)
    Node->Expand(false);
  else
    Node->Collapse(false);
  Key = 0;
}

void FillTreeListFromManuals(TkdTreeList* Tree, const TManualsTree& Model) {
  if (!Tree) return;
  Tree->BeginUpdate();
  // Ends the update on every way out, including an exception while nodes are copied, so the tree
  // is not left in its updating state.
  TScopeExit Close([Tree] { Tree->EndUpdate(); });
  Tree->ClearNodes();
  CopyNodes(Model.Roots, Tree, nullptr);
}

std::string TfmManuals::RegistryKey() { return "\\Software\\Varmund\\KLV\\Manuals"; }

TfmManuals::TfmManuals(TComponent* AOwner, const TManualsHost& Host) : TfmDialog(AOwner), FHost(Host) {
  SetName("fmManuals");
  SetCaption(Cp1251("Справочники"));
  SetBorderStyle(bsSizeable);
  SetPosition(poDesigned);
  SetWidth(751);
  SetHeight(466);
  HelpContext = 10;
  // The window has buttons of its own on its right side.
  btClose->SetVisible(false);
  btHelp->SetVisible(false);
  Panel1->SetVisible(false);
  // The hidden button also gives up its keyboard roles: btClose2 becomes the cancel button below,
  // and no button here is made the default.
  btClose->SetCancel(false);
  btClose->SetDefault(false);

  tlManuals = new TkdTreeList(this);
  tlManuals->SetName("tlManuals");
  tlManuals->SetParent(this);
  tlManuals->SetAlign(alLeft);
  tlManuals->SetWidth(300);
  tlManuals->SetShowHeader(false);
  tlManuals->BeginUpdate();
  auto* Column = new TkdTreeListMaskColumn(this);
  Column->SetName("ManualCol");
  Column->AttachTo(tlManuals);
  tlManuals->SetOptions(TkdTreeListOptions{aoColumnSizing, aoMultiSelect, aoAutoWidth, aoAutoSort});
  tlManuals->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoDragScroll, aoAnsiSort, aoMouseScroll, aoAutoSearch});
  tlManuals->EndUpdate();
  tlManuals->OnChangeNode = TTLChangeNodeEvent(this, &TfmManuals::tlManualsChangeNode);
  tlManuals->OnMouseDown = MakeEvent(this, &TfmManuals::tlManualsMouseDown);
  tlManuals->OnKeyDown = TKeyEvent(this, &TfmManuals::tlManualsKeyDown);

  Splitter1 = new TSplitter(this);
  Splitter1->SetName("Splitter1");
  Splitter1->SetParent(this);
  Splitter1->SetAlign(alLeft);
  // Controls aligned to the same side are ordered by their left edge, so 300 + 1 puts the splitter
  // just right of the tree.
  Splitter1->SetLeft(tlManuals->GetWidth() + 1);
  Splitter1->SetMinSize(70);

  pnRight = new TPanel(this);
  pnRight->SetName("pnRight");
  pnRight->SetBevelOuter(bvNone);
  pnRight->SetCaption("");
  pnRight->SetParent(this);
  pnRight->SetAlign(alClient);
  const int32_t W = 430;
  // The children's places are computed from W, so the panel takes that width before they are added
  // and their right anchors keep the intended margins. A field at 8 that is 430 - 16 = 414 wide
  // ends at 422, leaving 8.
  pnRight->SetWidth(W);

  NewLabel(this, pnRight, "Сведения", 8, 6, true);
  NewLabel(this, pnRight, "Название", 8, 28, false);
  edName = NewField(this, pnRight, "edName", 46, W - 16);
  edName->SetReadOnly(true);
  edName->GetFont()->SetStyle(TFontStyles{fsBold});
  NewLabel(this, pnRight, "Описание", 8, 72, false);
  edCat = NewField(this, pnRight, "edCat", 90, W - 16);
  edCat->SetReadOnly(true);
  edCat->GetFont()->SetStyle(TFontStyles{fsBold});
  meDesc = new TMemo(this);
  meDesc->SetName("meDesc");
  meDesc->SetReadOnly(true);
  meDesc->SetScrollBars(ssVertical);
  meDesc->SetBounds(8, 118, W - 16, 190);
  meDesc->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  meDesc->SetParent(pnRight);

  TLabel* Find = NewLabel(this, pnRight, "Поиск", 8, 318, true);
  Find->SetAnchors(TAnchors{akLeft, akBottom});
  edFind = NewField(this, pnRight, "edFind", 338, W - 45);
  // Tied to the bottom instead of the top, since the memo above grows with the window's height.
  // The box ends at 8 + 385 = 393 and the button beside it starts at 399.
  edFind->SetAnchors(TAnchors{akLeft, akRight, akBottom});
  edFind->OnKeyDown = TKeyEvent(this, &TfmManuals::edFindKeyDown);
  // A flat button with the magnifier of the find command, right of the box.
  sbFind = new TSpeedButton(this);
  sbFind->SetName("sbFind");
  sbFind->SetFlat(true);
  sbFind->SetCaption("");
  sbFind->SetHint(Cp1251("Искать"));
  sbFind->SetShowHint(true);
  TBitmap Magnifier;
  Magnifier.LoadFromResourceName(nullptr, "KLVMAIN_FIND");
  sbFind->SetGlyph(&Magnifier);
  sbFind->SetBounds(W - 31, 337, 23, 22);
  sbFind->SetAnchors(TAnchors{akRight, akBottom});
  sbFind->SetParent(pnRight);
  sbFind->OnClick = MakeEvent(this, &TfmManuals::sbFindClick);
  lbCnt = NewLabel(this, pnRight, "0 из 0", 8, 366, false);
  lbCnt->SetName("lbCnt");
  lbCnt->SetAnchors(TAnchors{akLeft, akBottom});
  pbProgress = new TProgressBar(this);
  pbProgress->SetName("pbProgress");
  pbProgress->SetBounds(8, 386, W - 16, 12);
  pbProgress->SetAnchors(TAnchors{akLeft, akRight, akBottom});
  pbProgress->SetParent(pnRight);

  btClose2 = new TButton(this);
  btClose2->SetName("btClose2");
  btClose2->SetCaption(Cp1251("&Закрыть"));
  btClose2->SetModalResult(mrOk);
  btClose2->SetCancel(true);
  btClose2->SetBounds(W - 176, 404, 80, 25);
  btClose2->SetAnchors(TAnchors{akRight, akBottom});
  btClose2->SetParent(pnRight);
  btHelp2 = new TButton(this);
  btHelp2->SetName("btHelp2");
  btHelp2->SetCaption(Cp1251("&Справка"));
  btHelp2->SetBounds(W - 88, 404, 80, 25);
  btHelp2->SetAnchors(TAnchors{akRight, akBottom});
  btHelp2->SetParent(pnRight);
  btHelp2->OnClick = MakeEvent(this, &TfmManuals::btHelp2Click);

  tmBuildManual = new TTimer(this);
  tmBuildManual->SetName("tmBuildManual");
  // Stays off until FormShow, so no build starts while the window is still being set up.
  tmBuildManual->SetEnabled(false);
  tmBuildManual->SetInterval(200);
  tmBuildManual->SetOnTimer(MakeEvent(this, &TfmManuals::tmBuildManualTimer));

  pmManual = new TPopupMenu(this);
  pmManual->SetName("pmManual");
  for (TBasicAction* A : {FHost.ExpandAll, FHost.CollapseAll}) {
    // The host may leave either action null; the menu then simply has no such item.
    if (!A) continue;
    auto* Item = new TMenuItem(this);
    Item->SetAction(A);
    pmManual->GetItems()->Add(Item);
  }
  pmManual->OnPopup = MakeEvent(this, &TfmManuals::pmManualPopup);
  // Kept in a replaceable member that tlManualsMouseDown calls. It asks for the cursor's screen
  // position, so the click's own coordinates are not needed.
  ShowPopup = [this] {
    POINT P{};
    GetCursorPos(&P);
    pmManual->Popup(P.x, P.y);
  };

  OnCreate = MakeEvent(this, &TfmManuals::FormCreate);
  OnShow = MakeEvent(this, &TfmManuals::FormShow);
  OnClose = MakeEvent(this, &TfmManuals::FormClose);
}

void TfmManuals::FormCreate(TObject*) {
  // The base dialog's creation has run (AfterConstruction).
  tlManuals->SetStateImages(FHost.StateImages);
  if (Screen) {
    // Centres the window first; stored values then override one by one, so a missing one keeps its
    // default. On a screen 1920 wide the left edge is (1920 - 751) / 2 = 584.
    SetLeft((Screen->GetWidth() - GetWidth()) / 2);
    SetTop((Screen->GetHeight() - GetHeight()) / 2);
  }
  TRegistry Reg(KEY_READ);
  if (!Reg.KeyExists(RegistryKey()) || !Reg.OpenKeyReadOnly(RegistryKey())) return;
  // Each value is read under its own handler, so one of the wrong type does not keep the others
  // from being applied.
  auto Apply = [&Reg](const char* Name, auto Set) {
    if (!Reg.ValueExists(Name)) return;
    try {
      Set(Reg.ReadInteger(Name));
    } catch (const Exception&) {
      // A value of another type counts as missing.
    }
  };
  Apply("H", [this](int32_t V) { SetHeight(V); });
  Apply("W", [this](int32_t V) { SetWidth(V); });
  Apply("L", [this](int32_t V) { SetLeft(V); });
  Apply("T", [this](int32_t V) { SetTop(V); });
  Apply("TL", [this](int32_t V) { tlManuals->SetWidth(V); });
  // A place stored on a monitor that is gone (or a damaged value) would put the window
  // where nobody sees it: it comes back onto the nearest work area.
  const TRect Stored{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
  const TRect Placed = PlaceOnAMonitor(Stored, MonitorWorkAreas());
  if (!EqualRect(&Placed, &Stored)) SetBounds(Placed.left, Placed.top, RectWidth(Placed), RectHeight(Placed));
}

// The build is left to the timer, 200 ms later, so the window can appear before the work occupies
// its thread.
void TfmManuals::FormShow(TObject*) { tmBuildManual->SetEnabled(true); }

void TfmManuals::tmBuildManualTimer(TObject*) {
  // The timer repeats, so it is switched off before the click; otherwise the tree would be rebuilt
  // at every interval.
  tmBuildManual->SetEnabled(false);
  sbFind->Click();
}

void TfmManuals::sbFindClick(TObject*) {
  // The disabled button bars a second build until this one returns. The scope exits undo the
  // changes in reverse order, cursor first and button last, and also run if the build throws.
  if (!sbFind->GetEnabled()) return;
  sbFind->SetEnabled(false);
  TScopeExit Enable([this] { sbFind->SetEnabled(true); });
  TCursor Saved = Screen ? Screen->GetCursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  TScopeExit Restore([Saved] {
    if (Screen) Screen->SetCursor(Saved);
  });
  TManualsTree Model;
  // Blanks around the search text are dropped. The callback sets the maximum before the position
  // and only when it has changed.
  BuildManualsTree(Model, Trim(edFind->GetText()), [this](int32_t Position, int32_t Max) {
    if (pbProgress->GetMax() != Max) pbProgress->SetMax(Max);
    pbProgress->SetPosition(Position);
  });
  // Counts builds that ran to their end, those that found nothing included; one that throws is not
  // counted.
  ++BuildCount;
  FillTreeListFromManuals(tlManuals, Model);
  lbCnt->SetCaption(Model.CountText);
  // Comes last, so the tree and the count already show the new result behind the message. The
  // search button stays off until the message is closed.
  if (!Model.NotFoundMessage.empty()) MessageDlg(Model.NotFoundMessage, mtInformation, TMsgDlgButtons{mbOK}, 0);
}

void TfmManuals::edFindKeyDown(TObject*, uint16_t& Key, TShiftState) {
  if (Key != VK_RETURN) return;
  // Enter is consumed even while a build is running, when it starts nothing.
  Key = 0;
  if (sbFind->GetEnabled()) sbFind->Click();
}

void TfmManuals::tlManualsChangeNode(TObject*, TkdTreeListNode*, TkdTreeListNode* Node) {
  // A group heading or an empty selection leaves the details of the last entry on show.
  if (!Node || Node->GetStateIndex() == rkGroup) return;
  std::string Caption, Name, Description;
  TColor Color = clWindowText;
  // The node's text and kind go in; Caption, Name, Color and Description come back. With an empty
  // description none of the fields is changed, so they go on describing one and the same entry.
  DescribeReferenceItem(Node->GetString(0), Caption, Name, Color, Node->GetStateIndex(), false, Description);
  if (Description.empty()) return;
  edName->SetText(Name);
  edCat->SetText(Caption);
  edCat->GetFont()->SetColor(Color);
  meDesc->SetText(Description);
}

void TfmManuals::tlManualsMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) {
  // While a build runs the search button is off, and the popup stays shut.
  if (Button != mbRight || !sbFind->GetEnabled()) return;
  if (ShowPopup) ShowPopup();
}

void TfmManuals::tlManualsKeyDown(TObject*, uint16_t& Key, TShiftState) {
  // Several nodes can be selected, but the arrows act on the first alone. The count is checked
  // before it is fetched.
  if (tlManuals->GetSelectedCount() >= 1) ExpandOrCollapseByArrow(tlManuals->GetSelectedItem(0), Key);
}

void TfmManuals::pmManualPopup(TObject*) {
  // Tells the host which tree the menu belongs to as it opens, before one of its commands can be
  // chosen.
  if (FHost.SetPopupTree) FHost.SetPopupTree(tlManuals);
}

void TfmManuals::btHelp2Click(TObject*) { btHelpClick(btHelp2); }

void TfmManuals::FormClose(TObject*, TCloseAction&) {
  TRegistry Reg;
  // Passing true creates the key on the first closing. If it cannot be opened the window still
  // closes, only without its place being stored.
  if (!Reg.OpenKey(RegistryKey(), true)) return;
  try {
    // These names must match the ones FormCreate applies; TL is the width of the tree, which the
    // splitter can change.
    Reg.WriteInteger("H", GetHeight());
    Reg.WriteInteger("W", GetWidth());
    Reg.WriteInteger("L", GetLeft());
    Reg.WriteInteger("T", GetTop());
    Reg.WriteInteger("TL", tlManuals->GetWidth());
  } catch (const Exception&) {
    // The registry file could not be written: the next opening is centred again.
  }
}

void ShowManuals(TComponent* Owner, const TManualsHost& Host) {
  std::unique_ptr<TfmManuals> Form(new TfmManuals(Owner, Host));
  // Fires the creation event, which restores the window's place and sets the tree's images; a C++
  // constructor does not do this by itself, so the call must come before ShowModal.
  Form->AfterConstruction();
  Form->ShowModal();
}

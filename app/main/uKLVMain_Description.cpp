// The description panel of the main window (dpDescriptionHint): the strip with the
// describe button, the match counter and the caption and name of the shown entry, the
// description in meHintDesc, the list of matches pmDesc behind the counter, F1 on the
// active document, and the drops a document's edit control or the reference tree makes
// on the panel (and an edit control on the clipboard list).
#include <string>

#include "aids/RefKinds.h"
#include "app/main/MainImages.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarPopupMenu.h"
#include "classlib/Buttons.h"
#include "classlib/Clipbrd.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "docking/kdDockPanel.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"

namespace {

// The counter's colour when there is more than one match to choose from.
constexpr TColor kDescriptionSeveralColor = TColor(0x000000B9);
// The picture of the describe command and of every match item.
constexpr int32_t kDescriptionImage = 40;

void SetDescriptionCounter(TSpeedButton* Counter, int32_t Count) {
  if (!Counter) return;
  Counter->SetCaption(std::to_string(Count));
  Counter->GetFont()->SetColor(Count > 1 ? kDescriptionSeveralColor : clBtnShadow);
}

// A flat 17 by 17 button of the strip, raised only under the mouse.
TSpeedButton* DescriptionStripButton(TComponent* Owner, TWinControl* Parent, const char* Name, int32_t Left,
                                     const std::string& Hint) {
  auto* B = new TSpeedButton(Owner);
  B->SetName(Name);
  B->SetParent(Parent);
  B->SetBounds(Left, 2, 17, 17);
  B->SetFlat(true);
  B->SetCaption("");
  B->SetHint(Hint);
  B->SetShowHint(true);
  return B;
}

}  // namespace

void TfmKLVMain::BuildDescriptionPanel() {
  kdWhatText = NewAction("kdWhatText", Cp1251("&Вывести подсказку"), "F1", &TfmKLVMain::kdWhatTextClick);
  kdWhatText->SetImageIndex(kDescriptionImage);
  AddMenuItem(miTools, kdWhatText, true);

  // The strip above the memo: the describe button, the counter, the caption and the name.
  pnHintStrip = new TPanel(this);
  pnHintStrip->SetName("pnHintStrip");
  pnHintStrip->SetParent(dpDescriptionHint);
  pnHintStrip->SetAlign(alTop);
  pnHintStrip->SetHeight(21);
  pnHintStrip->SetBevelOuter(bvNone);
  pnHintStrip->SetCaption("");
  sbShowDesc = DescriptionStripButton(this, pnHintStrip, "sbShowDesc", 2,
                                      Cp1251("Показать информацию о выделенном тексте (F1)"));
  // The describe command's picture, as its menu item and the matches show it.
  TBitmap Picture;
  Picture.LoadFromResourceName(nullptr, klv::app::MainImageResource(kDescriptionImage));
  sbShowDesc->SetGlyph(&Picture);
  sbShowDesc->OnClick = MakeEvent(this, &TfmKLVMain::kdWhatTextClick);
  sbDescCnt = DescriptionStripButton(this, pnHintStrip, "sbDescCnt", 21, Cp1251("Найдено элементов - Выбор"));
  sbDescCnt->GetFont()->SetStyle(TFontStyles{fsBold});
  SetDescriptionCounter(sbDescCnt, 0);
  sbDescCnt->OnClick = MakeEvent(this, &TfmKLVMain::sbDescCntClick);
  lnHintRazdel = new TLabel(this);
  lnHintRazdel->SetName("lnHintRazdel");
  lnHintRazdel->SetParent(pnHintStrip);
  lnHintRazdel->SetShowAccelChar(false);
  lnHintRazdel->SetCaption("");
  lnHintRazdel->SetBounds(44, 4, 0, 13);
  lnHintName = new TLabel(this);
  lnHintName->SetName("lnHintName");
  lnHintName->SetParent(pnHintStrip);
  lnHintName->SetShowAccelChar(false);
  lnHintName->GetFont()->SetStyle(TFontStyles{fsBold});
  lnHintName->SetCaption("");
  lnHintName->SetBounds(47, 4, 0, 13);

  meHintDesc->SetScrollBars(ssVertical);
  meHintDesc->OnDragOver = MakeEvent(this, &TfmKLVMain::meHintDescDragOver);
  meHintDesc->OnDragDrop = MakeEvent(this, &TfmKLVMain::meHintDescDragDrop);
  // The clipboard list by its name: its header does not go with the edit control's here.
  if (auto* List = dynamic_cast<TControl*>(FindComponent("lbClipboards"))) {
    List->OnDragOver = MakeEvent(this, &TfmKLVMain::lbClipboardsDragOver);
    List->OnDragDrop = MakeEvent(this, &TfmKLVMain::lbClipboardsDragDrop);
  }

  pmDesc = new TkdBarPopupMenu(this);
  pmDesc->SetName("pmDesc");
  pmDesc->SetBarManager(kdBarManager);
}

// ---------------------------------------------------------------------------------------
// What the panel shows.

void TfmKLVMain::ClearDescriptionHint() {
  if (Destroying) return;
  if (lnHintRazdel) lnHintRazdel->SetCaption("");
  if (lnHintName) lnHintName->SetCaption("");
  if (meHintDesc) meHintDesc->SetText("");
  SetDescriptionCounter(sbDescCnt, 0);
}

void TfmKLVMain::ShowDescriptionInPanel(const std::string& Description, const std::string& Caption,
                                        const std::string& Name) {
  lnHintRazdel->SetCaption(Caption + ": ");
  lnHintName->SetLeft(lnHintRazdel->GetLeft() + lnHintRazdel->GetWidth() + 3);
  lnHintName->SetCaption(Name);
  meHintDesc->SetText(Description);
}

void TfmKLVMain::ClearDescriptionMatches() {
  // The links first: a button freed while linked would take its link along one by one.
  std::vector<TkdBarItem*> Items;
  TkdBarItemLinks* Links = pmDesc->ItemLinks();
  for (int32_t I = 0; I < Links->GetCount(); ++I)
    if (TkdBarItem* Item = Links->GetItem(I)->GetItem()) Items.push_back(Item);
  Links->Clear();
  for (TkdBarItem* Item : Items) TObject::Free(Item);
}

void TfmKLVMain::AddDescriptionMatch(const std::string& Name, const std::string& Caption, int32_t Kind) {
  auto* B = new TkdBarButton(this);
  B->SetBarManager(kdBarManager);
  B->SetCaption(Caption.empty() ? Name : Caption + ": " + Name);
  B->SetImageIndex(kDescriptionImage);
  B->SetTag(Kind);
  B->OnClick = MakeEvent(this, &TfmKLVMain::DescriptionMatchClick);
  pmDesc->ItemLinks()->Add()->SetItem(B);
}

void TfmKLVMain::DescribeWordInPanel(const std::string& Text) {
  // The lookups run no message loop, so nothing can start a second one inside them; a
  // request while the list of matches is open would free the items it shows.
  if (Describing || !pmDesc || pmDesc->IsPoppedUp()) return;
  Describing = true;
  TScopeExit Done([this] { Describing = false; });
  ClearDescriptionHint();
  ClearDescriptionMatches();
  bool Shown = false;
  for (int32_t Kind : ReferenceKindOrder) {
    std::string Caption, Name, Description;
    TColor Color = clNone;
    DescribeReferenceItem(
        Text, Caption, Name, Color, Kind, true, Description,
        [this](const std::string& N, const std::string& C, int32_t K) { AddDescriptionMatch(N, C, K); });
    if (!Shown && !Description.empty()) {
      ShowDescriptionInPanel(Description, Caption, Name);
      Shown = true;
    }
  }
  SetDescriptionCounter(sbDescCnt, pmDesc->ItemLinks()->GetCount());
}

void TfmKLVMain::DescriptionMatchClick(TObject* Sender) {
  auto* Item = dynamic_cast<TkdBarItem*>(Sender);
  if (!Item) return;
  const std::string ItemCaption = Item->GetCaption();
  const size_t Colon = ItemCaption.find(':');
  // The word is what follows ": "; an item without a caption holds the name alone.
  const std::string Word =
      Colon == std::string::npos ? ItemCaption : ItemCaption.substr(std::min(Colon + 2, ItemCaption.size()));
  std::string Caption, Name, Description;
  TColor Color = clNone;
  DescribeReferenceItem(Word, Caption, Name, Color, int32_t(Item->GetTag()), false, Description);
  ShowDescriptionInPanel(Description, Caption, Name);
}

void TfmKLVMain::sbDescCntClick(TObject*) {
  const int32_t Count = StrToIntDef(sbDescCnt->GetCaption(), 0);
  if (Count > 1) pmDesc->PopupAtCursor();
}

void TfmKLVMain::kdWhatTextClick(TObject*) {
  TfmEditor* E = ActiveEditor();
  if (!E) return;
  E->ShowEditorPage();
  ShowDockPanel(dpDescriptionHint, 1);
  const std::string Selected = E->seEditor->GetSelectedText();
  DescribeWordInPanel(Trim(Selected).empty() ? E->seEditor->GetWordAtCaret() : Selected);
}

// ---------------------------------------------------------------------------------------
// Drops.

void TfmKLVMain::meHintDescDragOver(TObject*, TObject* Source, int32_t, int32_t, TDragState, bool& Accept) {
  Accept = dynamic_cast<TKlvEdit*>(Source) || ReferenceTreeOf(Source);
}

void TfmKLVMain::meHintDescDragDrop(TObject*, TObject* Source, int32_t, int32_t) {
  if (auto* Edit = dynamic_cast<TKlvEdit*>(Source))
    DescribeWordInPanel(Edit->GetSelectedText());
  else if (TkdTreeList* Tree = ReferenceTreeOf(Source))
    DescribeSelectedReferenceNode(Tree);
}

void TfmKLVMain::lbClipboardsDragOver(TObject*, TObject* Source, int32_t, int32_t, TDragState, bool& Accept) {
  Accept = dynamic_cast<TKlvEdit*>(Source) != nullptr;
}

void TfmKLVMain::lbClipboardsDragDrop(TObject*, TObject* Source, int32_t, int32_t) {
  if (auto* Edit = dynamic_cast<TKlvEdit*>(Source)) Clipboard()->SetAsText(Edit->GetSelectedText());
}

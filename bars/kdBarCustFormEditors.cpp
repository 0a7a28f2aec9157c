// The design-time editors: the item-add dialog and the add-group-items dialog.
#include "bars/kdBarCustFormEditors.h"

#include "bars/kdBarCategories.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarTexts.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Scopes.h"
#include "platform/win32.h"

// Runs three design-time windows: a modal dialog that creates a new bar item, a modal dialog that
// picks commands and groups for a group, and a modeless editor whose window is a caption with a
// sub-item's menu hanging below it. The modal ones are reached through functions that build the
// form, show it, read its result and free it on leaving. The menu editor is a single shared
// instance that finds its menu through the links it was given. It opens the menu when activated or
// dragged over, moves the menu along with itself, and goes when the sub-item owning the links is
// removed.
KLV_CLASS_IMPL(TkdBarItemAddEditor)
KLV_CLASS_IMPL(TfrmAddGroupItems)
KLV_CLASS_IMPL(TkdBarSubMenuEditor)

namespace {
// May be null, so it is tested before use; only the pointer is kept here.
TkdBarDesigner* gDesigner = nullptr;
// The one open menu editor, or null. Closing, removal of the sub-item and destruction all reset
// it, so code that runs messages must test it again afterwards.
TkdBarSubMenuEditor* gSubMenuEditor = nullptr;

// Texts of the design-time windows (a designer's own, so not among the library's texts).
constexpr const char* kItemAddCaption = "Add New Brantholm Item";
constexpr const char* kNewItemCaption = "New Item";
constexpr const char* kGroupsHeader = "< Groups >";
constexpr const char* kAddGroupItemsCaption = "Add Group Items";

TLabel* PlaceLabel(TWinControl* Parent, const char* Text, int32_t Left, int32_t Top) {
  auto* L = new TLabel(Parent);
  L->SetParent(Parent);
  L->SetCaption(Text);
  L->SetBounds(Left, Top, 60, 13);
  return L;
}
}  // namespace

void SetBarDesigner(TkdBarDesigner* Designer) { gDesigner = Designer; }
TkdBarDesigner* BarDesigner() { return gDesigner; }

// ---------------------------------------------------------------------------------------
// The item-add dialog

TkdBarItemAddEditor::TkdBarItemAddEditor(TkdBarManager* Manager, int32_t Category) : TForm(nullptr), FManager(Manager) {
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetClientSize(263, 150);
  SetCaption(kItemAddCaption);
  if (TkdBarCustomizingForm* F = CustomizingForm()) GetFont()->Assign(F->GetFont());
  PlaceLabel(this, "Type:", 8, 12);
  PlaceLabel(this, "Category:", 8, 40);
  PlaceLabel(this, "Name:", 8, 68);
  PlaceLabel(this, "Caption:", 8, 96);
  ComboBox1 = new TComboBox(this);
  ComboBox1->SetParent(this);
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->SetDropDownCount(100);
  ComboBox1->SetBounds(72, 8, 183, 21);
  // Rows are added in the order of PublicItemKind, so a row index is also the kind index that
  // KindChanged and OKClick pass back. Sorting this list would break that.
  for (int32_t I = 0; I < PublicItemKindCount(); ++I) ComboBox1->GetItems()->Add(PublicItemKind(I)->ClassName());
  ComboBox2 = new TComboBox(this);
  ComboBox2->SetParent(this);
  ComboBox2->SetStyle(csDropDownList);
  ComboBox2->SetBounds(72, 36, 183, 21);
  // Here too the row index doubles as the category index that OKClick gives to the item.
  for (int32_t I = 0; I < Manager->GetCategoryCount(); ++I) ComboBox2->GetItems()->Add(Manager->Categories()->Get(I));
  Edit1 = new TEdit(this);
  Edit1->SetParent(this);
  Edit1->SetBounds(72, 64, 183, 21);
  Edit2 = new TEdit(this);
  Edit2->SetParent(this);
  Edit2->SetBounds(72, 92, 183, 21);
  Edit2->SetText(kNewItemCaption);
  AddOKCancelButtons(this, this, 99, 120, BOK, BCancel);
  BOK->OnClick = MakeEvent(this, &TkdBarItemAddEditor::OKClick);
  const int32_t Categories = ComboBox2->GetItems()->GetCount();
  // A category out of range falls back to the first: with 3 categories, 2 selects row 2, while -1
  // or 3 selects row 0. With no categories nothing is selected.
  if (Categories > 0) ComboBox2->SetItemIndex(Category >= 0 && Category < Categories ? Category : 0);
  if (ComboBox1->GetItems()->GetCount() > 0) ComboBox1->SetItemIndex(0);
  KindChanged();
  ComboBox1->OnChange = [this](TObject*) { KindChanged(); };
  OnShow = [this](TObject*) {
    if (Edit1->CanFocus()) SetActiveControl(Edit1);
  };
}

// Proposes a unique name for the selected kind. It replaces whatever is in the name box, so a
// typed name is lost when the type changes or when OKClick refuses it.
void TkdBarItemAddEditor::KindChanged() {
  const int32_t Kind = ComboBox1->GetItemIndex();
  if (Kind >= 0) Edit1->SetText(UniqueItemName(FManager, PublicItemKind(Kind)));
}

void TkdBarItemAddEditor::OKClick(TObject*) {
  const int32_t Kind = ComboBox1->GetItemIndex();
  if (Kind < 0) return;
  TComponent* Owner = FManager->GetOwnerForm();
  auto* Item = dynamic_cast<TkdBarItem*>(PublicItemKind(Kind)->CreateComponent(Owner));
  if (!Item) return;
  // Carries the failure out of the handler, so that the item is freed and the name renewed after
  // the exception has been dealt with.
  bool Made = true;
  try {
    Item->SetName(Edit1->GetText());
    // No selected row (-1, when the manager has no categories) becomes category 0.
    Item->SetCategory(ComboBox2->GetItemIndex() < 0 ? 0 : ComboBox2->GetItemIndex());
    Item->SetCaption(Edit2->GetText());
  } catch (const Exception&) {
    Made = false;
  }
  if (!Made) {
    // A name that is not a valid or free component name: the item goes, a fresh name is
    // proposed and the dialog stays open.
    TObject::Free(Item);
    KindChanged();
    return;
  }
  // Set only once name, category and caption have all been accepted; ShowItemAddEditor hands it
  // out after mrOk. The modal result comes last because it ends the dialog.
  FItem = Item;
  FManager->DesignerModified();
  if (gDesigner) gDesigner->Modified();
  SetModalResult(mrOk);
}

TkdBarItem* ShowItemAddEditor(TkdBarManager* Manager, int32_t Category) {
  if (!Manager) return nullptr;
  auto* Dialog = new TkdBarItemAddEditor(Manager, Category);
  // The dialog is freed after the return value has been worked out, so the item is read while the
  // dialog still exists. The item was created with the manager's form as its owner and outlives
  // the dialog.
  TScopeExit Free([Dialog] { TObject::Free(Dialog); });
  return Dialog->ShowModal() == mrOk ? Dialog->Item() : nullptr;
}

// ---------------------------------------------------------------------------------------
// The add-group-items dialog

TfrmAddGroupItems::TfrmAddGroupItems(TkdBarGroup* Group) : TForm(nullptr), FGroup(Group) {
  SetBorderStyle(bsSizeable);
  SetPosition(poScreenCenter);
  SetClientSize(364, 400);
  SetCaption(kAddGroupItemsCaption);
  auto* Bottom = new TPanel(this);
  Bottom->SetParent(this);
  Bottom->SetAlign(alBottom);
  Bottom->SetHeight(34);
  Bottom->SetBevelOuter(bvNone);
  Bottom->SetCaption("");
  // The helper's 75-pixel buttons are then adjusted: OK runs from 364 - 152 - 10 = 202 to 278 and
  // Cancel from 283 to 359, which leaves 5 pixels between them and 5 at the right edge.
  AddOKCancelButtons(this, Bottom, 364 - 2 * 76 - 10, 5, BOK, BCancel);
  BOK->SetModalResult(mrOk);
  BOK->SetWidth(76);
  BCancel->SetBounds(364 - 76 - 5, 5, 76, 23);
  lbGroupItems = new TListBox(this);
  lbGroupItems->SetParent(this);
  lbGroupItems->SetBounds(5, 5, 364 - 10, 400 - 34 - 10);
  lbGroupItems->SetMultiSelect(true);
  lbGroupItems->SetStyle(lbOwnerDrawFixed);
  lbGroupItems->OnDrawItem = MakeEvent(this, &TfrmAddGroupItems::DrawRow);
  // Owner-drawn rows need an explicit height, so the list's font is measured in a memory DC: a
  // text height of 13 gives rows of 15. The old font is selected back before the DC is deleted.
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, lbGroupItems->GetFont()->GetHandle());
  SIZE S{};
  GetTextExtentPoint32(DC, "Qq", 2, &S);
  SelectObject(DC, Old);
  DeleteDC(DC);
  lbGroupItems->SetItemHeight(S.cy + 2);
  FillList();
}

void TfrmAddGroupItems::FillList() {
  TStrings* Rows = lbGroupItems->GetItems();
  TUpdateScope Update(Rows);
  Rows->Clear();
  TkdBarManager* M = FGroup ? FGroup->GetBarManager() : nullptr;
  if (!M) return;
  // The group being edited is left out of the rows, so a manager with just that one group would
  // show a header with nothing under it.
  if (M->GetGroupCount() > 1) {
    // Header rows carry no object. That, not the leading tilde, is how DrawRow and SelectedObjects
    // tell them from real rows.
    Rows->Add(std::string("~") + kGroupsHeader);
    for (int32_t I = 0; I < M->GetGroupCount(); ++I)
      if (TkdBarGroup* G = M->GetGroup(I); G != FGroup) Rows->AddObject(G->GetName(), G);
  }
  for (int32_t C = 0; C < M->GetCategoryCount(); ++C) {
    std::vector<TkdBarItem*> Items;
    // A category without visible items gets no header either.
    if (M->VisibleItemsOfCategory(C, Items) == 0) continue;
    Rows->Add("~" + M->Categories()->Get(C));
    for (TkdBarItem* Item : Items) Rows->AddObject(Item->GetCaption(), Item);
  }
}

// Selected header rows drop out because their object is null. Rows that are already members of the
// group are not filtered here.
std::vector<TComponent*> TfrmAddGroupItems::SelectedObjects() const {
  std::vector<TComponent*> Out;
  TStrings* Rows = lbGroupItems->GetItems();
  for (int32_t I = 0; I < Rows->GetCount(); ++I)
    if (lbGroupItems->GetSelected(I))
      if (auto* C = dynamic_cast<TComponent*>(Rows->GetObject(I))) Out.push_back(C);
  return Out;
}

void TfrmAddGroupItems::DrawRow(TWinControl*, int32_t Index, TRect Rect, TOwnerDrawState State) {
  HDC DC = lbGroupItems->GetCanvas()->GetHandle();
  const std::string Text = lbGroupItems->GetItems()->Get(Index);
  TObject* Object = lbGroupItems->GetItems()->GetObject(Index);
  SetBkMode(DC, TRANSPARENT);
  // DT_NOPREFIX shows an ampersand in a caption as it is instead of underlining the next letter.
  auto Out = [DC](const std::string& S, RECT R, UINT Flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX) {
    DrawText(DC, S.c_str(), static_cast<int>(S.size()), &R, Flags);
  };
  if (!Object) {
    // A header row.
    FillRect(DC, &Rect, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
    const std::string Shown = !Text.empty() && Text[0] == '~' ? Text.substr(1) : Text;
    Out(Shown, RECT{Rect.left + 2, Rect.top + 1, Rect.right, Rect.bottom},
        DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  const bool Selected = State.Contains(odSelected);
  const bool Member = FGroup && FGroup->IndexOf(dynamic_cast<TComponent*>(Object)) >= 0;
  FillRect(DC, &Rect, GetSysColorBrush(Selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // A member already is greyed out.
  SetTextColor(DC,
               Member ? GetSysColor(COLOR_BTNFACE) : GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  auto* Item = dynamic_cast<TkdBarItem*>(Object);
  // Groups use the whole row. Items get two columns, caption and component name: in a row from 0
  // to 354 the divider is at 177 and the name starts at 180.
  if (!Item) {
    Out("   " + Text, Rect);
    return;
  }
  const int32_t Middle = (Rect.left + Rect.right) / 2;
  Out("   " + Text, RECT{Rect.left, Rect.top, Middle, Rect.bottom});
  const RECT Line{Middle, Rect.top, Middle + 1, Rect.bottom};
  FillRect(DC, &Line, GetSysColorBrush(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  Out(Item->GetName(), RECT{Middle + 3, Rect.top, Rect.right, Rect.bottom});
}

// Result is untouched when false is returned. True may come with an empty list, if OK was pressed
// with no command or group selected.
bool ChooseGroupItems(TkdBarGroup* Group, std::vector<TComponent*>& Result) {
  if (!Group) return false;
  auto* Dialog = new TfrmAddGroupItems(Group);
  TScopeExit Free([Dialog] { TObject::Free(Dialog); });
  if (Dialog->ShowModal() != mrOk) return false;
  Result = Dialog->SelectedObjects();
  return true;
}

// ---------------------------------------------------------------------------------------
// The sub-menu editor

TkdBarSubMenuEditor::TkdBarSubMenuEditor() : TForm(nullptr) {
  SetBorderStyle(bsSingle);
  SetCaption(GetResourceText(SkdSubMenuEditorCaption));
  // No client height: the window is just its caption, and the menu takes the place of the client
  // area.
  SetClientSize(196, 0);
}

TkdBarSubMenuEditor::~TkdBarSubMenuEditor() {
  if (gSubMenuEditor == this) gSubMenuEditor = nullptr;
  if (TkdBarSubMenuControl* M = Menu()) M->Close();
}

void TkdBarSubMenuEditor::CreateParams(TCreateParams& Params) {
  TForm::CreateParams(Params);
  // The Customize dialog's kind of window, owned by the window that owns the dialog.
  TkdBarCustomizingForm* F = CustomizingForm();
  ApplyCustomizingWindowStyle(Params, F && F->HandleAllocated() ? GetWindow(F->GetHandle(), GW_OWNER) : nullptr);
}

// Asks the links each time instead of keeping a pointer, so a menu that has gone by other means is
// not remembered here.
TkdBarSubMenuControl* TkdBarSubMenuEditor::Menu() const {
  return FLinks ? dynamic_cast<TkdBarSubMenuControl*>(FLinks->GetBarControl()) : nullptr;
}

void TkdBarSubMenuEditor::SetLinks(TkdBarItemLinks* Value) {
  if (Value == FLinks) return;
  // The old menu must be closed before FLinks changes, since Menu() finds it through FLinks. Null
  // links release the editor itself.
  if (TkdBarSubMenuControl* M = Menu()) M->Close();
  if (FLinksOwner) FLinksOwner->RemoveFreeNotification(this);
  FLinks = Value;
  FLinksOwner = nullptr;
  if (!Value) {
    ReleaseForm();
    return;
  }
  // The editor goes with the sub-item whose menu it shows.
  if (auto* Owner = dynamic_cast<TComponent*>(Value->GetLinksOwner())) {
    FLinksOwner = Owner;
    Owner->FreeNotification(this);
  }
}

void TkdBarSubMenuEditor::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation != opRemove || AComponent != FLinksOwner) return;
  FLinksOwner = nullptr;
  // Cleared before Hide, because hiding sends window messages that reach FollowWithMenu, and
  // Menu() would then use links whose owner is being removed.
  FLinks = nullptr;
  if (gSubMenuEditor == this) gSubMenuEditor = nullptr;
  Hide();
  ReleaseForm();
}

void TkdBarSubMenuEditor::OpenMenu() {
  // Does nothing while a menu is open, so repeated activations and drag-over messages are
  // harmless.
  if (!FLinks || Menu() || !HandleAllocated()) return;
  TkdBarManager* M = FLinks->GetBarManager();
  // A command that the sub-item may not hold (the sub-item itself) is being dragged.
  auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(FLinks->GetLinksOwner());
  if (M && M->IsDraggingItem() && Sub && !Sub->CanContain(M->GetDraggedItem())) return;
  auto* Window = dynamic_cast<TkdBarSubMenuControl*>(FLinks->CreateBarControl());
  if (!Window) return;
  RECT R{};
  GetWindowRect(GetHandle(), &R);
  // The editor's own window stands in for the owning menu item, and the menu is placed at its
  // bottom-left corner.
  Window->OwnerItemRect = RECT{R.left, R.top, R.right, R.bottom};
  Window->OwnerItemHeight = R.bottom - R.top;
  Window->SetBounds(R.left, R.bottom, Window->GetWidth(), Window->GetHeight());
  ShowMenuAnimated(Window);
  // Looks the menu up again after showing it, then gives the editor the menu's width. The
  // resulting position message runs FollowWithMenu.
  if (TkdBarSubMenuControl* Open = Menu(); Open && Open->HandleAllocated()) {
    RECT W{};
    GetWindowRect(Open->GetHandle(), &W);
    SetBounds(GetLeft(), GetTop(), W.right - W.left, GetHeight());
  }
}

void TkdBarSubMenuEditor::FollowWithMenu() {
  TkdBarSubMenuControl* Open = Menu();
  if (!Open || !Open->HandleAllocated() || !HandleAllocated()) return;
  RECT R{};
  GetWindowRect(GetHandle(), &R);
  // SWP_NOSIZE makes the two zeros ignored; the other flags keep activation and stacking order as
  // they are.
  SetWindowPos(Open->GetHandle(), nullptr, R.left, R.bottom, 0, 0,
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE | SWP_NOOWNERZORDER);
}

void TkdBarSubMenuEditor::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ACTIVATE:
      TForm::WndProc(Message);
      if (LOWORD(Message.WParam) != WA_INACTIVE) OpenMenu();
      return;
    case WM_GETMINMAXINFO: {
      TForm::WndProc(Message);
      // The height stays the caption's.
      auto* Info = reinterpret_cast<MINMAXINFO*>(Message.LParam);
      // Equal minimum and maximum tracking heights leave only the width to be dragged.
      if (Info) Info->ptMinTrackSize.y = Info->ptMaxTrackSize.y = GetHeight();
      return;
    }
    case WM_WINDOWPOSCHANGED:
      TForm::WndProc(Message);
      FollowWithMenu();
      return;
    case kdBarSubMenuEditorDragOver: OpenMenu(); return;
    case WM_NCLBUTTONDOWN:
      // A press on the close button takes the menu down at once. A press elsewhere on the frame
      // activates the editor if needed, which opens the menu through WM_ACTIVATE. Both go on to
      // the inherited handling.
      if (Message.WParam == HTCLOSE) {
        if (TkdBarSubMenuControl* M = Menu()) M->Close();
      } else if (HandleAllocated() && GetActiveWindow() != GetHandle()) {
        SetActiveWindow(GetHandle());
      }
      break;
  }
  TForm::WndProc(Message);
}

void TkdBarSubMenuEditor::DoClose(TCloseAction& Action) {
  TForm::DoClose(Action);
  // Set after the inherited call, so the form is freed whatever action that call left.
  Action = caFree;
  if (gSubMenuEditor == this) gSubMenuEditor = nullptr;
  if (TkdBarSubMenuControl* M = Menu()) M->Close();
}

TkdBarSubMenuEditor* SubMenuEditor() { return gSubMenuEditor; }

void CloseSubMenuEditor() {
  TkdBarSubMenuEditor* E = gSubMenuEditor;
  if (!E) return;
  // Reset before the menu closes and the form hides, so code run by those steps already finds no
  // editor.
  gSubMenuEditor = nullptr;
  if (TkdBarSubMenuControl* M = E->Menu()) M->Close();
  E->Hide();
  E->ReleaseForm();
}

void ShowSubMenuEditor(TkdBarItemLinks* Links) {
  TkdBarManager* M = Links ? Links->GetBarManager() : nullptr;
  if (!M) return;
  // Customizing mode comes first because CreateParams takes the editor's owner window from the
  // open Customize dialog. Page 1 is Commands.
  M->SetCustomizing(true);
  if (M->IsCustomizingOrDesigning())
    if (TkdBarCustomizingForm* F = CustomizingForm()) F->ShowPage(1);
  if (!gSubMenuEditor) gSubMenuEditor = new TkdBarSubMenuEditor();
  gSubMenuEditor->SetLinks(Links);
  if (!gSubMenuEditor) return;
  Application->ProcessMessages();
  // Pending messages may have closed the editor, hence the second test.
  if (gSubMenuEditor) gSubMenuEditor->Show();
}

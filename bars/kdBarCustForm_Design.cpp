// The Customize dialog at design time: editing categories and the order of commands on the
// Commands page, the All commands page and the Groups page. A form designer installs the
// selection interface these use; the program never does, and these pages never appear.
#include <algorithm>
#include <functional>

#include "bars/kdBarCategories.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarCustFormEditors.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarTexts.h"
#include "classlib/Format.h"
#include "classlib/Menus.h"
#include "classlib/ShortCuts.h"
#include "lookandfeel/kcPC.h"
#include "platform/win32.h"

namespace {

constexpr const char* kAllCommandsPage = " All commands ";
constexpr const char* kGroupsPage = " Groups ";
constexpr const char* kShortCutsOnly = "Show commands that may have a shortcut";
constexpr const char* kGroupBaseName = "kdBarGroup";

// Reports a change to both parties: the manager, when there is one, and the installed designer,
// when there is one. Either may be missing.
void DesignerModifiedBy(TkdBarManager* M) {
  if (M) M->DesignerModified();
  if (TkdBarDesigner* D = BarDesigner()) D->Modified();
}

// Does nothing for a null object or without a designer, so callers can pass the result of
// SelectedGroup() unchecked.
void DesignerSelect(TPersistent* Object) {
  if (TkdBarDesigner* D = BarDesigner(); D && Object) D->SelectObject(Object);
}

TButton* DesignButton(TComponent* Owner, TWinControl* Parent, const char* Caption, int32_t Left, int32_t Top,
                      int32_t Width) {
  auto* B = new TButton(Owner);
  B->SetParent(Parent);
  B->SetCaption(Caption);
  B->SetBounds(Left, Top, Width, 22);
  return B;
}

// Commands whose kind has a shortcut of its own (sub-menus open, they run nothing).
bool MayHaveShortCut(const TkdBarItem* Item) { return !dynamic_cast<const TCustomkdBarSubItem*>(Item); }

// Appends an entry owned by its parent entry, so it is freed with the menu. The action is copied
// into the handler because it runs long after this call has returned.
TMenuItem* MenuEntry(TMenuItem* Parent, const std::string& Caption, std::function<void()> Action, TShortCut Key = 0) {
  auto* Item = new TMenuItem(Parent);
  Item->SetCaption(Caption);
  Item->SetShortCut(Key);
  Item->OnClick = [Action](TObject*) { Action(); };
  Parent->Add(Item);
  return Item;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The "... modify" button

namespace kdbar {

KLV_CLASS_IMPL(TCheckableButton)

TCheckableButton::TCheckableButton(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 60, 16); }

// Draws the face, then a sunken edge while the menu is open, or a raised one while the mouse is
// over the button and its form is active.
void TCheckableButton::Paint() {
  HDC DC = GetCanvas()->GetHandle();
  RECT R{0, 0, GetWidth(), GetHeight()};
  FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
  TCustomForm* Form = ::GetParentForm(this);
  if (FDown)
    DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
  else if (FHot && Form && Form->GetActive())
    DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
  // Only the text is shifted by one pixel, since the edge has already been drawn with the unmoved
  // rectangle.
  if (FDown) OffsetRect(&R, 1, 1);
  SelectObject(DC, GetFont()->GetHandle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
  const std::string Text = GetCaption();
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Tracks whether the mouse is over the button and repaints for the raised edge. The message still
// goes to the base class, which has its own handling to do.
void TCheckableButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
    FHot = Message.Msg == CM_MOUSEENTER;
    Invalidate();
  }
  TGraphicControl::Dispatch(Message);
}

// Opens the menu below the button and stays in this method until the menu closes. FDown is true
// for just that time, which keeps the button drawn as pressed.
void TCheckableButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // The press that closed the menu arrives here as a new press. It uses up the flag and does
  // nothing else, so a second click closes the menu instead of reopening it.
  if (FSwallowNextPress) {
    FSwallowNextPress = false;
    return;
  }
  if (!DropDownMenu) return;
  FDown = true;
  // Painted at once rather than invalidated, because Popup does not return until the menu has
  // closed.
  Repaint();
  const TPoint P = ClientToScreen(TPoint{0, GetHeight()});
  DropDownMenu->Popup(P.x, P.y);
  FDown = false;
  Invalidate();
  // Closed by a press on this button: that press does not open it again.
  if (GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0) {
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the user's main button is
    // the right one. If it is still down and the cursor lies within the button, the next press is
    // the one to swallow; a press elsewhere leaves the flag false.
    POINT Cursor{};
    GetCursorPos(&Cursor);
    const TPoint Own = ScreenToClient(TPoint{Cursor.x, Cursor.y});
    FSwallowNextPress = Own.x >= 0 && Own.y >= 0 && Own.x < GetWidth() && Own.y < GetHeight();
  }
}

}  // namespace kdbar

// Builds the design-time controls once, wires them to the methods below and fills the lists last.
// The menus, keys and buttons lead to the same methods, so the checks for a designing manager or a
// selected group sit there and not in the handlers.
void TkdBarCustomizingForm::CreateDesignPages() {
  // The "... modify" buttons and their menus over the two lists of the Commands page.
  auto Modify = [this](int32_t Left) {
    auto* B = new kdbar::TCheckableButton(this);
    B->SetParent(CommandsPage);
    B->SetCaption(GetResourceText(SkdCustModify));
    B->SetBounds(Left, 2, 60, 16);
    B->DropDownMenu = new TPopupMenu(this);
    return B;
  };
  BCategoriesModify = Modify(79);
  CategoriesMenu = BCategoriesModify->DropDownMenu;
  TMenuItem* C = CategoriesMenu->GetItems();
  MenuEntry(C, GetResourceText(SkdCustMenuAdd), [this] { CategoryAdd(false); });
  MenuEntry(
      C, GetResourceText(SkdCustMenuInsert), [this] { CategoryAdd(true); }, ShortCut(VK_INSERT, {}));
  MenuEntry(C, GetResourceText(SkdCustMenuRename), [this] { CategoryRename(); });
  TMenuItem* Visible = MenuEntry(C, GetResourceText(SkdCustMenuVisible), [this] { CategoryToggleVisible(); });
  TMenuItem* ItemsVisible = MenuEntry(C, "Items Visible", [] {});
  // This entry only carries a sub-menu, so the empty action that MenuEntry gave it is taken away
  // again.
  ItemsVisible->OnClick = nullptr;
  // The position in this array is cast to TkdBarItemVisible below, so the order of the names has
  // to match the order of that enumeration.
  const char* VisibleNames[] = {"Never", "InCustomizing", "Always"};
  for (int32_t V = 0; V < 3; ++V)
    MenuEntry(ItemsVisible, VisibleNames[V], [this, V] { CategorySetItemsVisible(static_cast<TkdBarItemVisible>(V)); });
  TMenuItem* CategoryDeleteEntry = MenuEntry(
      C, GetResourceText(SkdCustMenuDelete), [this] { CategoryDelete(); }, ShortCut(VK_DELETE, {}));
  // The check mark and the enabled state are worked out each time the menu opens, since the
  // selected row and the number of categories change in between. Delete needs two categories, the
  // same limit that CategoryDelete applies.
  CategoriesMenu->OnPopup = [this, Visible, CategoryDeleteEntry](TObject*) {
    const int32_t Row = LBCategories->GetItemIndex();
    Visible->SetChecked(Row >= 0 && FBarManager->GetCategoryVisible(Row));
    CategoryDeleteEntry->SetEnabled(Row >= 0 && FBarManager->GetCategoryCount() >= 2);
  };

  BCommandsModify = Modify(279);
  CommandsMenu = BCommandsModify->DropDownMenu;
  TMenuItem* M = CommandsMenu->GetItems();
  MenuEntry(
      M, GetResourceText(SkdCustMenuAdd), [this] { CommandAdd(); }, ShortCut(VK_INSERT, {}));
  MenuEntry(
      M, GetResourceText(SkdCustMenuDelete), [this] { CommandDelete(); }, ShortCut(VK_DELETE, {}));
  MenuEntry(M, GetResourceText(SkdCustMenuClear), [this] { CommandsClear(); });
  MenuEntry(
      M, GetResourceText(SkdCustMenuMoveUp), [this] { CommandMove(-1); }, ShortCut(VK_UP, {ssCtrl}));
  MenuEntry(
      M, GetResourceText(SkdCustMenuMoveDown), [this] { CommandMove(1); }, ShortCut(VK_DOWN, {ssCtrl}));
  TMenuItem* SubMenu = MenuEntry(M, GetResourceText(SkdCustMenuSubMenuEditor), [this] { CommandSubMenuEditor(); });
  // The sub-menu editor needs a command with item links of its own, so the entry is enabled only
  // for sub-items. CommandSubMenuEditor repeats the test.
  CommandsMenu->OnPopup = [this, SubMenu](TObject*) {
    SubMenu->SetEnabled(dynamic_cast<TCustomkdBarSubItem*>(LBCommands->ItemAt(LBCommands->GetItemIndex())) != nullptr);
  };
  // The mouse position arrives in the list's own coordinates, while Popup wants screen
  // coordinates, hence the conversion.
  LBCommands->OnMouseUp = [this](TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
    // A right click opens the commands menu there.
    if (Button != mbRight || !LBCommands->HandleAllocated()) return;
    POINT P{X, Y};
    ::ClientToScreen(LBCommands->GetHandle(), &P);
    CommandsMenu->Popup(P.x, P.y);
  };

  auto Page = [this](const char* Caption) {
    auto* P = new TkcTabSheet(this);
    P->SetPageControl(Pages);
    P->SetCaption(Caption);
    P->SetColor(clBtnFace);
    return P;
  };
  AllCommandsPage = Page(kAllCommandsPage);
  LBAllCommands = new TListBox(this);
  LBAllCommands->SetParent(AllCommandsPage);
  LBAllCommands->SetBounds(4, 4, 335, 205);
  LBAllCommands->SetStyle(lbOwnerDrawFixed);
  LBAllCommands->SetItemHeight(16);
  LBAllCommands->OnDrawItem = MakeEvent(this, &TkdBarCustomizingForm::DrawAllCommandsRow);
  CBShortCutsOnly = new TCheckBox(this);
  CBShortCutsOnly->SetParent(AllCommandsPage);
  CBShortCutsOnly->SetCaption(kShortCutsOnly);
  CBShortCutsOnly->SetBounds(4, 214, 300, 17);
  // Set before the handler is attached, so it cannot trigger a fill while the pages are still
  // being built.
  CBShortCutsOnly->SetChecked(true);
  CBShortCutsOnly->OnClick = [this](TObject*) { FillAllCommands(); };

  GroupsPage = Page(kGroupsPage);
  LBGroups = new TListBox(this);
  LBGroups->SetParent(GroupsPage);
  LBGroups->SetBounds(4, 20, 140, 180);
  // A click here makes the arrow buttons move the whole group. The flag is set before
  // FillGroupItems, which ends by updating those buttons according to it.
  LBGroups->OnClick = [this](TObject*) {
    GroupItemsActive = false;
    FillGroupItems();
    DesignerSelect(SelectedGroup());
  };
  LBGroupItems = new TListBox(this);
  LBGroupItems->SetParent(GroupsPage);
  LBGroupItems->SetBounds(196, 20, 143, 180);
  LBGroupItems->SetMultiSelect(true);
  // A click among the members makes the arrow buttons move the selected members instead of the
  // group.
  LBGroupItems->OnClick = [this](TObject*) {
    GroupItemsActive = true;
    UpdateGroupButtons();
  };
  BGroupAdd = DesignButton(this, GroupsPage, "Add", 4, 206, 68);
  BGroupAdd->OnClick = [this](TObject*) { GroupAdd(); };
  BGroupDelete = DesignButton(this, GroupsPage, GetResourceText(SkdCustMenuDelete).c_str(), 76, 206, 68);
  BGroupDelete->OnClick = [this](TObject*) { GroupDelete(); };
  BGroupItemsAdd = DesignButton(this, GroupsPage, "&Add...", 196, 206, 70);
  BGroupItemsAdd->OnClick = [this](TObject*) { GroupItemsAdd(); };
  BGroupItemsDelete = DesignButton(this, GroupsPage, GetResourceText(SkdCustMenuDelete).c_str(), 270, 206, 69);
  BGroupItemsDelete->OnClick = [this](TObject*) { GroupItemsDelete(); };
  BMoveUp = DesignButton(this, GroupsPage, "^", 152, 80, 36);
  BMoveUp->OnClick = [this](TObject*) { GroupMove(-1); };
  BMoveDown = DesignButton(this, GroupsPage, "v", 152, 108, 36);
  BMoveDown->OnClick = [this](TObject*) { GroupMove(1); };

  LBCategories->OnKeyDown = MakeEvent(this, &TkdBarCustomizingForm::DesignKeys);
  LBCommands->OnKeyDown = MakeEvent(this, &TkdBarCustomizingForm::DesignKeys);
  LBGroups->OnKeyDown = MakeEvent(this, &TkdBarCustomizingForm::DesignKeys);
  LBGroupItems->OnKeyDown = MakeEvent(this, &TkdBarCustomizingForm::DesignKeys);
  LBCommands->OnDblClick = [this](TObject*) {
    if (TkdBarItem* Item = LBCommands->ItemAt(LBCommands->GetItemIndex()))
      if (TkdBarDesigner* D = BarDesigner()) D->EditItem(Item);
  };
  // The fills come after all the controls exist: FillAllCommands reads the check box, and
  // FillGroups ends in UpdateGroupButtons, which touches the group buttons.
  FillAllCommands();
  FillGroups();
}

// Serves four lists and tells them apart by Sender. Insert and Delete count only without
// modifiers, and Ctrl with the up or down arrow moves a command.
void TkdBarCustomizingForm::DesignKeys(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  const bool Plain = Shift.Empty(), Ctrl = Shift == TShiftState{ssCtrl};
  const bool Ins = Key == VK_INSERT && Plain, Del = Key == VK_DELETE && Plain;
  if (Sender == LBCategories) {
    if (Ins) CategoryAdd(false);
    if (Del) CategoryDelete();
  } else if (Sender == LBCommands) {
    if (Ins) CommandAdd();
    if (Del) CommandDelete();
    if (Ctrl && (Key == VK_UP || Key == VK_DOWN)) CommandMove(Key == VK_UP ? -1 : 1);
    // Other keys leave here with Key untouched, so the list still handles plain arrows and typing.
    if (!(Ctrl && (Key == VK_UP || Key == VK_DOWN)) && !Ins && !Del) return;
  } else if (Sender == LBGroups) {
    GroupItemsActive = false;
    if (Ins) GroupAdd();
    if (Del) GroupDelete();
  } else if (Sender == LBGroupItems) {
    // The keyboard can reach this list without a click, so the flag that the arrow buttons depend
    // on is set here as well.
    GroupItemsActive = true;
    if (Ins) GroupItemsAdd();
    if (Del) GroupItemsDelete();
  }
  // A handled key is cleared so that the list does not act on it too; otherwise Ctrl+Up would move
  // the command and then the selection. For the commands list, getting this far already means that
  // the key was handled.
  if (Ins || Del || (Sender == LBCommands)) Key = 0;
}

// ---------------------------------------------------------------------------------------
// Categories and commands

void TkdBarCustomizingForm::CategoryAdd(bool InsertBefore) {
  if (!FBarManager || !FBarManager->IsDesigning()) return;
  std::string Name;
  // Cancelling the name dialog ends here, before anything has changed.
  if (!EditBarOrCategoryName(Name, true, InsertBefore ? nmInsert : nmAdd, FBarManager, nullptr)) return;
  const int32_t Row = LBCategories->GetItemIndex();
  // With four categories and row 1 selected, inserting gives position 1 and adding gives position
  // 4, the end. Inserting with no row selected also goes to the end.
  const int32_t At = InsertBefore && Row >= 0 ? Row : FBarManager->GetCategoryCount();
  FBarManager->Categories()->InsertObject(At, Name, nullptr);
  // The new row must exist before it can be selected, and the commands are filled last because
  // they follow the selected category.
  FillCategories();
  LBCategories->SetItemIndex(At);
  FillCommands();
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::CategoryRename() {
  const int32_t Row = LBCategories->GetItemIndex();
  if (!FBarManager || !FBarManager->IsDesigning() || Row < 0) return;
  std::string Name = FBarManager->Categories()->Get(Row);
  if (!EditBarOrCategoryName(Name, true, nmRename, FBarManager, nullptr)) return;
  FBarManager->Categories()->Put(Row, Name);
  // The name is changed in the manager and in the visible list separately, which saves refilling
  // it. Selecting the row again afterwards keeps the renamed category current.
  LBCategories->GetItems()->Put(Row, Name);
  LBCategories->SetItemIndex(Row);
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::CategoryToggleVisible() {
  const int32_t Row = LBCategories->GetItemIndex();
  if (!FBarManager || !FBarManager->IsDesigning() || Row < 0) return;
  FBarManager->SetCategoryVisible(Row, !FBarManager->GetCategoryVisible(Row));
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::CategorySetItemsVisible(TkdBarItemVisible Value) {
  const int32_t Row = LBCategories->GetItemIndex();
  if (!FBarManager || !FBarManager->IsDesigning() || Row < 0) return;
  FBarManager->SetCategoryItemsVisible(Row, Value);
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::CategoryDelete() {
  const int32_t Row = LBCategories->GetItemIndex();
  // The last category cannot be deleted. Application is needed for the confirmation, so without it
  // nothing is deleted either.
  if (!FBarManager || !FBarManager->IsDesigning() || Row < 0 || FBarManager->GetCategoryCount() < 2 || !Application)
    return;
  const std::string Text = Format(GetResourceText(SkdCustConfirmDeleteCategory), {FBarManager->Categories()->Get(Row)});
  if (Application->MessageBox(Text, Application->GetTitle(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  FBarManager->Categories()->Delete(Row);
  FillCategories();
  // Selects the row that moved up, or the new last one: deleting row 2 of 3 selects row 1 when it
  // was the last, and deleting row 0 selects row 0.
  LBCategories->SetItemIndex(std::min(Row, LBCategories->GetItems()->GetCount() - 1));
  FillCommands();
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::CommandAdd() {
  if (!FBarManager || !FBarManager->IsDesigning()) return;
  // The dialog wants a category index and not a list row, so the row is translated first. It also
  // reports the change to the designer on OK, which is why DesignerModifiedBy is not called here.
  TkdBarItem* Item = ShowItemAddEditor(FBarManager, CategoryIndexOfRow(LBCategories->GetItemIndex()));
  if (!Item) return;
  SelectItem(Item, true);
  DesignerSelect(Item);
  FillAllCommands();
}

void TkdBarCustomizingForm::CommandDelete() {
  // The row is remembered before the deletion, because the list may change while the designer
  // deletes the command.
  const int32_t Row = LBCommands->GetItemIndex();
  TkdBarItem* Item = LBCommands->ItemAt(Row);
  TkdBarDesigner* D = BarDesigner();
  if (!FBarManager || !FBarManager->IsDesigning() || !Item || !D) return;
  // The designer deletes it (the list follows) or refuses: the list is read again.
  if (!D->DeleteItem(Item)) {
    // After a refusal the command still exists, so it can be found again by its pointer. After a
    // successful deletion the pointer is not used any more.
    FillCommands();
    LBCommands->SetItemIndex(LBCommands->GetItems()->IndexOfObject(Item));
    return;
  }
  FillCommands();
  if (LBCommands->GetItems()->GetCount() > 0)
    LBCommands->SetItemIndex(std::min(Row, LBCommands->GetItems()->GetCount() - 1));
  FillAllCommands();
}

void TkdBarCustomizingForm::CommandsClear() {
  const int32_t Row = LBCategories->GetItemIndex();
  TkdBarDesigner* D = BarDesigner();
  if (!FBarManager || !FBarManager->IsDesigning() || Row < 0 || !D || !Application) return;
  const std::string Text = Format(GetResourceText(SkdCustConfirmClearCategory), {LBCategories->GetItems()->Get(Row)});
  if (Application->MessageBox(Text, Application->GetTitle(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;
  std::vector<TkdBarItem*> Items;
  // The commands are collected before the first deletion, so that deleting them does not disturb
  // the walk through the manager's items.
  FBarManager->ItemsOfCategory(CategoryIndexOfRow(Row), Items);
  // The answers are ignored: a command that the designer refuses to delete simply appears again
  // when the lists are refilled.
  for (TkdBarItem* Item : Items) D->DeleteItem(Item);
  FillCommands();
  FillAllCommands();
}

void TkdBarCustomizingForm::CommandMove(int32_t Direction) {
  const int32_t Row = LBCommands->GetItemIndex();
  TkdBarItem* Item = LBCommands->ItemAt(Row);
  // The neighbour is taken from the visible list. The first command has none above and the last
  // none below, and then nothing moves.
  TkdBarItem* Other = LBCommands->ItemAt(Row + Direction);
  if (!FBarManager || !FBarManager->IsDesigning() || !Item || !Other) return;
  int32_t A = -1, B = -1;
  // The list shows one category, while the manager holds the commands of all of them, so
  // neighbouring rows may lie far apart there. Rows 0 and 1 may be manager items 3 and 7, and
  // those are the positions to exchange.
  for (int32_t I = 0; I < FBarManager->GetItemCount(); ++I) {
    if (FBarManager->GetItem(I) == Item) A = I;
    if (FBarManager->GetItem(I) == Other) B = I;
  }
  FBarManager->ExchangeItem(A, B);
  FillCommands();
  LBCommands->SetItemIndex(Row + Direction);
  FillAllCommands();
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::CommandSubMenuEditor() {
  auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(LBCommands->ItemAt(LBCommands->GetItemIndex()));
  if (FBarManager && FBarManager->IsDesigning() && Sub) ShowSubMenuEditor(Sub->ItemLinks());
}

// Called with a screen position for a dragged command. Returns the category row under it, or -1;
// OverList is also true over the empty part of the list, so a caller can tell that from being
// outside.
int32_t TkdBarCustomizingForm::CategoryDropAt(TkdBarItem* Item, POINT Screen, bool& OverList) {
  OverList = false;
  if (!Item || !LBCategories->HandleAllocated() || !IsWindowVisible(LBCategories->GetHandle())) return -1;
  RECT R{};
  GetWindowRect(LBCategories->GetHandle(), &R);
  int32_t Row = -1;
  if (PtInRect(&R, Screen)) {
    OverList = true;
    POINT P = Screen;
    ::ScreenToClient(LBCategories->GetHandle(), &P);
    Row = LBCategories->ItemAtPos(TPoint{P.x, P.y}, true);
  }
  // Away from any row, the selection goes back to the command's own category, so the highlight
  // does not stay on the last row passed over.
  const int32_t Shown = Row >= 0 ? Row : Item->GetCategory();
  if (Shown >= 0 && Shown < LBCategories->GetItems()->GetCount() && LBCategories->GetItemIndex() != Shown) {
    // The selection is set only when it differs, and the list is then painted at once instead of
    // waiting for the next paint message.
    LBCategories->SetItemIndex(Shown);
    UpdateWindow(LBCategories->GetHandle());
  }
  return Row;
}

// ---------------------------------------------------------------------------------------
// All commands

void TkdBarCustomizingForm::FillAllCommands() {
  // The list is created only by CreateDesignPages, so without the design pages there is nothing to
  // fill.
  if (!LBAllCommands) return;
  TStrings* Rows = LBAllCommands->GetItems();
  Rows->Clear();
  const bool ShortCutsOnly = CBShortCutsOnly->GetChecked();
  int32_t Widest[3] = {0, 0, 0};
  // A memory device context with the list's font selected is enough for measuring, so the list
  // needs no window yet.
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, LBAllCommands->GetFont()->GetHandle());
  auto Width = [DC](const std::string& S) {
    SIZE Size{};
    GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &Size);
    return static_cast<int32_t>(Size.cx);
  };
  for (int32_t I = 0; I < FBarManager->GetItemCount(); ++I) {
    TkdBarItem* Item = FBarManager->GetItem(I);
    // Leaves out the command being removed, which the manager may still list, so that no row keeps
    // a pointer to it. Commands without a category are left out too, and sub-items while the check
    // box is set.
    if (Item == FRemoving || Item->GetCategory() < 0 || (ShortCutsOnly && !MayHaveShortCut(Item))) continue;
    Rows->AddObject(Item->GetName(), Item);
    Widest[0] = std::max(Widest[0], Width(Item->GetName()));
    Widest[1] = std::max(Widest[1], Width(Item->GetCaption()));
    Widest[2] = std::max(Widest[2], Width(ShortCutToText(Item->GetShortCut())));
  }
  // The previous font goes back first, because the list's font must not stay selected in a context
  // that is being deleted.
  SelectObject(DC, Old);
  DeleteDC(DC);
  // The first two values are where the dividing lines stand. With widest texts of 50 and 40 pixels
  // they are 60 and 120: a name drawn from 5 ends by 55, and a caption drawn from 65 ends by 105.
  AllCommandsColumns[0] = Widest[0] + 10;
  AllCommandsColumns[1] = AllCommandsColumns[0] + Widest[1] + 20;
  AllCommandsColumns[2] = Widest[0] + Widest[1] + Widest[2] + 30;
}

// Draws name, caption and shortcut from the command itself and not from the row's text, using the
// positions that FillAllCommands worked out.
void TkdBarCustomizingForm::DrawAllCommandsRow(TWinControl*, int32_t Index, TRect Rect, TOwnerDrawState State) {
  HDC DC = LBAllCommands->GetCanvas()->GetHandle();
  auto* Item = dynamic_cast<TkdBarItem*>(LBAllCommands->GetItems()->GetObject(Index));
  if (!Item) return;
  const bool Selected = State.Contains(odSelected);
  FillRect(DC, &Rect, GetSysColorBrush(Selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, GetSysColor(Selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const std::string Texts[3] = {Item->GetName(), Item->GetCaption(), ShortCutToText(Item->GetShortCut())};
  const int32_t Starts[3] = {Rect.left + 5, Rect.left + AllCommandsColumns[0] + 5,
                             Rect.left + AllCommandsColumns[1] + 5};
  for (int I = 0; I < 3; ++I) {
    // Each text may run to the right edge of the row; the columns stay apart because they were
    // measured, not because the text is clipped. Ampersands are drawn as they are.
    RECT R{Starts[I], Rect.top, Rect.right, Rect.bottom};
    DrawText(DC, Texts[I].c_str(), static_cast<int>(Texts[I].size()), &R,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  for (int32_t X : {AllCommandsColumns[0], AllCommandsColumns[1]}) {
    const RECT Line{Rect.left + X, Rect.top, Rect.left + X + 1, Rect.bottom};
    FillRect(DC, &Line, GetSysColorBrush(COLOR_BTNSHADOW));
  }
}

// ---------------------------------------------------------------------------------------
// Groups

TkdBarGroup* TkdBarCustomizingForm::SelectedGroup() const {
  // A missing list counts as no selection, and the check below then returns before the list is
  // used.
  const int32_t Row = LBGroups ? LBGroups->GetItemIndex() : -1;
  if (Row < 0 || Row >= LBGroups->GetItems()->GetCount()) return nullptr;
  return dynamic_cast<TkdBarGroup*>(LBGroups->GetItems()->GetObject(Row));
}

void TkdBarCustomizingForm::FillGroups() {
  if (!LBGroups) return;
  // The old selection is read before the rows are cleared, and afterwards it serves only as a
  // value to search for. If it is gone, the first row is selected, or none in an empty list.
  TkdBarGroup* Was = SelectedGroup();
  TStrings* Rows = LBGroups->GetItems();
  Rows->Clear();
  for (int32_t I = 0; I < FBarManager->GetGroupCount(); ++I) {
    TkdBarGroup* G = FBarManager->GetGroup(I);
    if (G == FRemoving) continue;
    Rows->AddObject(G->GetName(), G);
  }
  const int32_t Row = Rows->IndexOfObject(Was);
  LBGroups->SetItemIndex(Row >= 0 ? Row : (Rows->GetCount() > 0 ? 0 : -1));
  // Fills the members for the row chosen here. A caller that then selects another group has to
  // fill them again, as GroupAdd and GroupDelete do.
  FillGroupItems();
}

void TkdBarCustomizingForm::FillGroupItems() {
  if (!LBGroupItems) return;
  TStrings* Rows = LBGroupItems->GetItems();
  Rows->Clear();
  if (TkdBarGroup* G = SelectedGroup())
    for (int32_t I = 0; I < G->GetCount(); ++I) {
      TComponent* Member = G->GetMember(I);
      // Skips empty places and the component being removed, so each row holds a usable object.
      if (!Member || Member == FRemoving) continue;
      auto* Item = dynamic_cast<TkdBarItem*>(Member);
      // Commands are shown by caption; a member that is no command, such as a group, is shown by
      // name.
      Rows->AddObject(Item ? Item->GetCaption() : Member->GetName(), Member);
    }
  UpdateGroupButtons();
}

void TkdBarCustomizingForm::UpdateGroupButtons() {
  // Does nothing while GroupMove holds the lock, since the selection is incomplete until all its
  // rows have been set again.
  if (!LBGroups || FGroupUpdateLock > 0) return;
  TkdBarGroup* G = SelectedGroup();
  BGroupDelete->SetEnabled(G != nullptr);
  BGroupItemsAdd->SetEnabled(G != nullptr);
  const int32_t N = LBGroupItems->GetItems()->GetCount();
  BGroupItemsDelete->SetEnabled(LBGroupItems->GetSelCount() > 0);
  if (GroupItemsActive) {
    // Enabled unless the selected members already form one block at that end.
    auto BlockAt = [&](bool Top) {
      // With two of five members selected, the block is at the top if rows 0 and 1 are selected
      // and at the bottom if rows 4 and 3 are. No selection counts as being at both ends, which
      // disables both arrows.
      const int32_t Selected = LBGroupItems->GetSelCount();
      if (Selected == 0) return true;
      for (int32_t K = 0; K < Selected; ++K)
        if (!LBGroupItems->GetSelected(Top ? K : N - 1 - K)) return false;
      return true;
    };
    BMoveUp->SetEnabled(!BlockAt(true));
    BMoveDown->SetEnabled(!BlockAt(false));
  } else {
    // For a whole group the limits are the ends of the manager's group list: of three groups,
    // index 0 cannot go up and index 2 cannot go down.
    const int32_t Index = G ? G->GetIndex() : -1;
    BMoveUp->SetEnabled(G && Index > 0);
    BMoveDown->SetEnabled(G && Index < FBarManager->GetGroupCount() - 1);
  }
}

void TkdBarCustomizingForm::GroupAdd() {
  if (!FBarManager || !FBarManager->IsDesigning()) return;
  TkdBarGroup* G = FBarManager->CreateGroup();
  TkdBarDesigner* D = BarDesigner();
  // The name is set before the list is filled, because the rows copy it. Without a designer the
  // group gets an empty name.
  G->SetName(D ? D->UniqueName(kGroupBaseName) : std::string());
  FillGroups();
  // FillGroups keeps the earlier selection, so the new group is selected by its pointer and its
  // members are then filled in.
  LBGroups->SetItemIndex(LBGroups->GetItems()->IndexOfObject(G));
  FillGroupItems();
  DesignerSelect(G);
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::GroupDelete() {
  TkdBarGroup* G = SelectedGroup();
  if (!G) return;
  const int32_t Row = LBGroups->GetItemIndex();
  // The row goes before the group, so that no row holds a freed group.
  LBGroups->GetItems()->Delete(Row);
  // FillGroups starts by reading the selected row's object, so by then the row must no longer
  // refer to the group freed here.
  TObject::Free(G);
  FillGroups();
  const int32_t N = LBGroups->GetItems()->GetCount();
  LBGroups->SetItemIndex(N == 0 ? -1 : std::min(Row, N - 1));
  FillGroupItems();
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::GroupItemsAdd() {
  TkdBarGroup* G = SelectedGroup();
  if (!G) return;
  std::vector<TComponent*> Chosen;
  // Cancelling leaves the group as it was and reports no change.
  if (!ChooseGroupItems(G, Chosen)) return;
  for (TComponent* C : Chosen) G->Add(C);
  FillGroupItems();
  DesignerModifiedBy(FBarManager);
}

void TkdBarCustomizingForm::GroupItemsDelete() {
  TkdBarGroup* G = SelectedGroup();
  if (!G) return;
  TStrings* Rows = LBGroupItems->GetItems();
  int32_t First = -1;
  // The members are collected first and removed afterwards, so the rows and their selection stay
  // fixed while they are read.
  std::vector<TComponent*> Gone;
  for (int32_t I = 0; I < Rows->GetCount(); ++I)
    if (LBGroupItems->GetSelected(I)) {
      if (First < 0) First = I;
      Gone.push_back(dynamic_cast<TComponent*>(Rows->GetObject(I)));
    }
  for (TComponent* C : Gone) G->Remove(C);
  FillGroupItems();
  // The nearest row that was not deleted.
  const int32_t N = LBGroupItems->GetItems()->GetCount();
  // With rows 2 and 3 of five deleted, three rows remain and row 2, the former row 4, is selected.
  // Deleting rows 3 and 4 also gives row 2, now the last one.
  if (N > 0) LBGroupItems->SetSelected(std::min(std::max(First, 0), N - 1), true);
  UpdateGroupButtons();
  DesignerModifiedBy(FBarManager);
}

// Moves the group itself or its selected members, depending on which of the two lists was used
// last.
void TkdBarCustomizingForm::GroupMove(int32_t Direction) {
  TkdBarGroup* G = SelectedGroup();
  if (!G) return;
  if (!GroupItemsActive) {
    const int32_t To = G->GetIndex() + Direction;
    if (To < 0 || To >= FBarManager->GetGroupCount()) return;
    G->SetIndex(To);
    // FillGroups finds the moved group again by its pointer and fills its members, so only the
    // buttons need updating afterwards.
    FillGroups();
    LBGroups->SetItemIndex(LBGroups->GetItems()->IndexOfObject(G));
    UpdateGroupButtons();
    DesignerModifiedBy(FBarManager);
    return;
  }
  const int32_t N = LBGroupItems->GetItems()->GetCount();
  std::vector<bool> Selected(static_cast<size_t>(N));
  // The selection is copied because refilling the list discards it; the copy then follows the
  // members as they move.
  for (int32_t I = 0; I < N; ++I) Selected[static_cast<size_t>(I)] = LBGroupItems->GetSelected(I);
  // FillGroupItems and each restored row could otherwise update the buttons from a half-restored
  // selection. They are updated once, after the lock is released.
  ++FGroupUpdateLock;
  // Each selected member moves one place, the ones at the end it moves to first.
  for (int32_t K = 0; K < N; ++K) {
    // Moving up with rows 1 and 2 of four selected: row 1 goes to 0, which frees row 1 for row 2.
    // With rows 0 and 1 selected, row 0 has no place to go and row 1 finds it still selected, so
    // the block stays together at the end.
    const int32_t I = Direction < 0 ? K : N - 1 - K, To = I + Direction;
    if (!Selected[static_cast<size_t>(I)] || To < 0 || To >= N || Selected[static_cast<size_t>(To)]) continue;
    G->MoveMember(I, To);
    Selected[static_cast<size_t>(I)] = false;
    Selected[static_cast<size_t>(To)] = true;
  }
  FillGroupItems();
  // Selects the members at their new rows, so pressing the arrow again moves the same ones.
  for (int32_t I = 0; I < N; ++I) LBGroupItems->SetSelected(I, Selected[static_cast<size_t>(I)]);
  --FGroupUpdateLock;
  UpdateGroupButtons();
  DesignerModifiedBy(FBarManager);
}

// The recent-items list and the in-place sub-item with its menu row.
#include "bars/kdBarExtItems_Recent.h"

#include <algorithm>
#include <vector>

#include "bars/kdBarExtItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarWindows.h"
#include "platform/Keyboard.h"
#include "platform/win32.h"

// Keeps a list of recent texts within its limit and shows a menu row whose links unfold inside the
// same menu. A chosen recent entry goes through the inherited click handling first and is then
// removed by its text, if removal is on. For the unfolding row, the view turns clicks and arrow
// keys into Toggle, which flips the item's expanded state. The item then rebuilds the menus that
// show it, and AddListedItemLinks hands out links only while expanded. Handlers can free items and
// rebuilding frees views, so liveness is checked again after such calls.
KLV_CLASS_IMPL(TkdBarMRUListItem)
KLV_CLASS_IMPL(TkdBarInPlaceSubItem)
KLV_CLASS_IMPL(TkdBarInPlaceSubItemControl)

// ---- recent-items list -----------------------------------------------------------------

TkdBarMRUListItem::TkdBarMRUListItem(TComponent* AOwner) : TkdBarListItem(AOwner) { ExtItemsInitialization(); }

// Zero lifts the limit and so deletes nothing. Otherwise the tail is dropped: with 8 entries a new
// limit of 5 deletes indexes 7, 6 and 5.
void TkdBarMRUListItem::SetMaxItemCount(int32_t Value) {
  Value = std::max(Value, 0);
  if (FMaxItemCount == Value) return;
  FMaxItemCount = Value;
  if (Value == 0 || GetItems()->GetCount() <= Value) return;
  TUpdateScope Update(GetItems());
  while (GetItems()->GetCount() > Value) GetItems()->Delete(GetItems()->GetCount() - 1);
}

// DT_CALCRECT makes DrawTextA measure without drawing, and DT_MODIFYSTRING writes the shortened
// text into the buffer. If no screen DC is to be had, the inherited text stays unshortened.
void TkdBarMRUListItem::GetDisplayText(const std::string& Source, std::string& Text) {
  TkdBarListItem::GetDisplayText(Source, Text);
  if (Text.empty()) return;
  // The shortening writes the shown text back: room for the text, the dots it may add and
  // the terminating character, whatever the length.
  std::vector<char> Buffer(Text.begin(), Text.end());
  Buffer.resize(Text.size() + 5, '\0');
  HDC DC = GetDC(nullptr);
  if (!DC) return;
  RECT R{0, 0, kDisplayWidth, 100};
  DrawTextA(DC, Buffer.data(), static_cast<int>(Text.size()), &R,
            DT_CALCRECT | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX | DT_SINGLELINE);
  ReleaseDC(nullptr, DC);
  Text.assign(Buffer.data());
}

// An empty text switches the comparison to the object, so an empty text with a null object removes
// the first entry that has no object. The loop ends at the first match, and duplicates further
// down stay.
void TkdBarMRUListItem::RemoveEntry(const std::string& Text, TObject* AObject) {
  TStrings* L = GetItems();
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    const bool Match = Text.empty() ? L->GetObject(I) == AObject : L->Get(I) == Text;
    if (!Match) continue;
    L->Delete(I);
    return;
  }
}

void TkdBarMRUListItem::EntryClick(TObject* Sender) {
  auto* Entry = dynamic_cast<TkdBarButton*>(Sender);
  const int32_t Index = Entry ? static_cast<int32_t>(Entry->GetTag()) : -1;
  // The text is copied before the inherited handling runs, because a handler may change the list
  // and the index could then name another entry.
  const std::string Chosen = Index >= 0 && Index < GetItems()->GetCount() ? GetItems()->Get(Index) : std::string();
  const TLifeFlag::TWatch Self = FLife.Watch();
  TkdBarListItem::EntryClick(Sender);
  // The liveness test comes first, as the other conditions read members. An empty text must not
  // reach RemoveEntry, which would then match by object instead.
  if (!Self.Alive() || !FRemoveItemOnClick || Chosen.empty()) return;
  // The entry stays while a view of this list is still active.
  for (int32_t I = 0; I < GetLinkCount(); ++I)
    if (TkdBarItemControl* V = GetLink(I)->GetControl(); V && V->IsActive()) return;
  if (IsCustomizing()) return;
  RemoveEntry(Chosen);
  SetItemIndex(-1);
}

// ---- in-place sub-item -----------------------------------------------------------------

TkdBarInPlaceSubItem::TkdBarInPlaceSubItem(TComponent* AOwner) : TkdBarContainerItem(AOwner) {
  ExtItemsInitialization();
}

// While collapsed the item adds no links and reports 0, so the menu holds just the row itself.
int32_t TkdBarInPlaceSubItem::AddListedItemLinks(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original,
                                                 bool CallData) {
  if (!FExpanded) return 0;
  return TkdBarContainerItem::AddListedItemLinks(Links, Index, Original, CallData);
}

// Works in menus only: links that belong to a bar are left alone. With Value true the link below
// the block starts a group, and with false that mark is taken off again.
void TkdBarInPlaceSubItem::ApplyKeepBeginGroup(TkdBarItemLink* Link, bool Value) {
  if (!FKeepBeginGroupWhileExpanded || !Link) return;
  TkdBarItemLinks* Links = Link->GetLinks();
  if (!Links || Links->GetOwnerBar()) return;
  // The first shown link after the row that is not one of its inserted links, whether the
  // menu is open (the block lies between) or not.
  const int32_t Row = Links->VisibleIndexOf(Link);
  if (Row < 0) return;
  for (int32_t I = Row + 1; I < Links->GetVisibleItemCount(); ++I) {
    TkdBarItemLink* After = Links->GetVisibleItem(I);
    // Links inserted by this row are stepped over. With the row at 2 and its links at 3 and 4, the
    // link at 5 is changed.
    if (After->GeneratedFrom == Link) continue;
    After->SetBeginGroup(Value);
    return;
  }
}

// Collapse handlers run while the links are still in the menus, expand handlers after they have
// been put in. A handler that frees the item ends the method at once, before another member is
// touched.
void TkdBarInPlaceSubItem::SetExpanded(bool Value) {
  if (FExpanded == Value) return;
  const TLifeFlag::TWatch Self = FLife.Watch();
  std::vector<TkdBarItemLink*> Own;
  for (int32_t I = 0; I < GetLinkCount(); ++I)
    if (!GetLink(I)->GeneratedFrom) Own.push_back(GetLink(I));
  if (!Value)
    for (TkdBarItemLink* L : Own) {
      if (OnBeforeCollapse) OnBeforeCollapse(this, L);
      if (!Self.Alive()) return;
      ApplyKeepBeginGroup(L, false);
    }
  // Must be set before the menus are rebuilt, since AddListedItemLinks reads it to decide whether
  // to supply links.
  FExpanded = Value;
  if (!IsLoadingItem()) {
    // Each menu showing the item takes the links out or puts them in.
    std::vector<TCustomkdBarControl*> Menus;
    // A menu is noted once even if several links of the item sit in it, so it is rebuilt once.
    for (TkdBarItemLink* L : Own)
      if (TCustomkdBarControl* W = L->GetBarControl();
          W && W->IsMenuWindow() && std::find(Menus.begin(), Menus.end(), W) == Menus.end())
        Menus.push_back(W);
    // Rebuilding one menu may destroy another in the list, hence the test before each call.
    for (TCustomkdBarControl* W : Menus)
      if (IsLiveBarControl(W)) W->Rebuild();
  }
  if (Value)
    for (TkdBarItemLink* L : Own) {
      if (OnAfterExpand) OnAfterExpand(this, L);
      if (!Self.Alive()) return;
      ApplyKeepBeginGroup(L, true);
    }
}

// ---- in-place sub-item view ------------------------------------------------------------

TkdBarInPlaceSubItem* TkdBarInPlaceSubItemControl::InPlace() const {
  return dynamic_cast<TkdBarInPlaceSubItem*>(Item());
}

bool TkdBarInPlaceSubItemControl::CanOpen() const { return !InMenu() && TkdBarContainerItemControl::CanOpen(); }

bool TkdBarInPlaceSubItemControl::CanSelect() const {
  return InMenu() ? TkdBarItemControl::CanSelect() : TkdBarContainerItemControl::CanSelect();
}

bool TkdBarInPlaceSubItemControl::IsExpandable() const {
  return !InMenu() && TkdBarContainerItemControl::IsExpandable();
}

void TkdBarInPlaceSubItemControl::Press(bool ByMouse) {
  if (!InMenu()) {
    TkdBarContainerItemControl::Press(ByMouse);
    return;
  }
  // The release of a press clicks the view again: the press already toggled.
  if (ByMouse && !(GetKeyState(VK_LBUTTON) & 0x8000)) return;
  Toggle();
}

void TkdBarInPlaceSubItemControl::DefaultAction() {
  if (InMenu() && GetEnabled())
    Toggle();
  else
    TkdBarContainerItemControl::DefaultAction();
}

// Clicks the item, flips its state and then selects the row again if it was selected before.
// Press, DefaultAction and KeyDown all end here for a row in a menu.
void TkdBarInPlaceSubItemControl::Toggle() {
  TkdBarInPlaceSubItem* Sub = InPlace();
  TCustomkdBarControl* Menu = FParent;
  if (!Sub || !Menu || !FItemLink) return;
  TkdBarItemLinks* Links = Menu->GetItemLinks();
  TkdBarItemLink* Row = FItemLink;
  // -1 means that the row was not selected, so no selection is restored afterwards.
  const int32_t Index = IsSelected() && Links ? Links->IndexOf(Row) : -1;
  const TLifeFlag::TWatch RowAlive = Row->LifeWatch();
  // Rebuilding the menu frees this view: only what was kept above is used afterwards.
  Sub->Click();
  if (!RowAlive.Alive()) return;
  Sub->SetExpanded(!Sub->GetExpanded());
  // Expanding runs handlers and rebuilds, so the menu, the row and the link list are all checked
  // again before the selection moves to the row's new view.
  if (Index < 0 || !IsLiveBarControl(Menu) || !RowAlive.Alive() || Menu->GetItemLinks() != Links) return;
  if (Index < Links->GetCount() && Links->GetItem(Index) == Row && Row->GetControl())
    Menu->SetSelectedControl(Row->GetControl());
}

// Left is taken only to collapse and Right only to expand; otherwise the key is left to the menu.
// KeyDown toggles on either key without looking at the state, so it depends on this filter.
bool TkdBarInPlaceSubItemControl::WantsKey(uint16_t Key) const {
  if (!InMenu()) return TkdBarContainerItemControl::WantsKey(Key);
  TkdBarInPlaceSubItem* Sub = InPlace();
  const bool Expanded = Sub && Sub->GetExpanded();
  return (Key == VK_LEFT && Expanded) || (Key == VK_RIGHT && !Expanded);
}

void TkdBarInPlaceSubItemControl::KeyDown(uint16_t Key) {
  if (!InMenu()) {
    TkdBarContainerItemControl::KeyDown(Key);
    return;
  }
  if (Key == VK_LEFT || Key == VK_RIGHT) Toggle();
}

int32_t TkdBarInPlaceSubItemControl::GetHeight() {
  if (!InMenu()) return TkdBarContainerItemControl::GetHeight();
  HDC DC = GetDC(nullptr);
  TkdBarViewPaint P(this, DC, 1);
  ReleaseDC(nullptr, DC);
  P.View.IsSubItem = true;
  return P.Painter->SubItemHeight(P.View) + 1;
}

int32_t TkdBarInPlaceSubItemControl::GetWidth() {
  if (!InMenu()) return TkdBarContainerItemControl::GetWidth();
  // A caption 80 wide with a text height of 15 gives 80 + 15 + 5 = 100.
  return ShownCaptionWidth(FParent, GetCaption()) + FParent->ItemTextHeight + 5;
}

// Paint type 1 is the menu row; other types are drawn as a plain container view.
void TkdBarInPlaceSubItemControl::Paint(HDC DC, const RECT& R, int32_t PaintType) {
  if (PaintType != 1) {
    TkdBarContainerItemControl::Paint(DC, R, PaintType);
    return;
  }
  if (R.right <= R.left || R.bottom <= R.top) return;
  TkdBarViewPaint P(this, DC, PaintType);
  TkdBarInPlaceSubItem* Sub = InPlace();
  P.Painter->DrawInPlaceSubItem(P.View, DC, R, Sub && Sub->GetExpanded(), P.View.Hot);
}

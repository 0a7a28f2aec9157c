// Categories, groups and popup-menu links of the bar manager.
#include "bars/kdBarCategories.h"

#include <algorithm>

#include "bars/kdBarCustForm.h"
#include "bars/kdBarTexts.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarToolbars.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "platform/win32.h"

// Keeps the bar manager's categories, its nested groups of items, and the links that open popup
// menus from controls. Items refer to a category by its index, so an insert, delete, exchange or
// move in the category list also rewrites the indexes held by the manager's items. Groups pass
// enabled and visible states down to their members, normally under the manager's update lock. A
// popup request or shortcut is tried on the links of the control and then on those of its
// ancestors until one takes it. Group members, controls and menus are referred to, not owned.
KLV_CLASS_IMPL(TkdBarManagerCategories)
KLV_CLASS_IMPL(TkdBarGroup)
KLV_CLASS_IMPL(TkdBarPopupMenuLink)
KLV_CLASS_IMPL(TkdBarPopupMenuLinks)

namespace {
// The index the items of a moving category hold meanwhile.
constexpr int32_t kMovingCategory = -1000;
}  // namespace

// ---------------------------------------------------------------------------------------
// Categories

// What a category remembers besides its name, made by the first set of a value.
struct TkdBarManagerCategories::TRecord : TObject {
  // The defaults equal what the getters answer for a category without a record, so making a record
  // to store one value leaves the others reading the same.
  TkdBarItemVisible ItemsVisible = ivAlways;
  // Takes the value that SetCategoryItemsVisible receives while the manager is loading;
  // ItemsVisible and the items themselves are left alone then.
  TkdBarItemVisible LoadedItemsVisible = ivAlways;
  bool Visible = true;
};

TkdBarManagerCategories::TkdBarManagerCategories(TkdBarManager* ABarManager) : FBarManager(ABarManager) {}

TkdBarManagerCategories::~TkdBarManagerCategories() {
  for (int32_t I = 0; I < GetCount(); ++I) FreeRecord(I);
}

TkdBarManagerCategories::TRecord* TkdBarManagerCategories::Record(int32_t Index) const {
  // The cast is unchecked, so the object slots of this list must hold nothing but TRecords.
  return Index >= 0 && Index < GetCount() ? static_cast<TRecord*>(GetObject(Index)) : nullptr;
}

TkdBarManagerCategories::TRecord* TkdBarManagerCategories::NeedRecord(int32_t Index) {
  // The value setters take the null for an index out of range as nothing to store.
  if (Index < 0 || Index >= GetCount()) return nullptr;
  if (TRecord* R = Record(Index)) return R;
  auto* R = new TRecord;
  TStringList::PutObject(Index, R);
  return R;
}

void TkdBarManagerCategories::FreeRecord(int32_t Index) {
  TRecord* R = Record(Index);
  if (!R) return;
  // The slot is emptied before the delete, so a change notification raised by it finds no freed
  // record.
  TStringList::PutObject(Index, nullptr);
  delete R;
}

bool TkdBarManagerCategories::HasRecord(int32_t Index) const { return Record(Index) != nullptr; }

TkdBarItemVisible TkdBarManagerCategories::GetItemsVisible(int32_t Index) const {
  // An index out of range reads as ivNever, whereas a valid category without a record reads as
  // ivAlways.
  if (Index < 0 || Index >= GetCount()) return ivNever;
  const TRecord* R = Record(Index);
  return R ? R->ItemsVisible : ivAlways;
}

TkdBarItemVisible TkdBarManagerCategories::GetLoadedItemsVisible(int32_t Index) const {
  const TRecord* R = Record(Index);
  return R ? R->LoadedItemsVisible : ivAlways;
}

bool TkdBarManagerCategories::GetVisible(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) return false;
  const TRecord* R = Record(Index);
  return R ? R->Visible : true;
}

void TkdBarManagerCategories::SetItemsVisibleValue(int32_t Index, TkdBarItemVisible Value) {
  if (TRecord* R = NeedRecord(Index)) R->ItemsVisible = Value;
}

void TkdBarManagerCategories::SetLoadedItemsVisible(int32_t Index, TkdBarItemVisible Value) {
  if (TRecord* R = NeedRecord(Index)) R->LoadedItemsVisible = Value;
}

void TkdBarManagerCategories::SetVisibleValue(int32_t Index, bool Value) {
  if (TRecord* R = NeedRecord(Index)) R->Visible = Value;
}

void TkdBarManagerCategories::Changed() {
  TStringList::Changed();
  // Inside an update block the designer is not told of the single steps.
  if (GetUpdateCount() == 0 && FBarManager) FBarManager->DesignerModified();
}

// The items of one category take another index.
void TkdBarManagerCategories::RenumberItems(int32_t Category, int32_t NewCategory) {
  if (!FBarManager) return;
  for (int32_t I = 0; I < FBarManager->GetItemCount(); ++I) {
    TkdBarItem* Item = FBarManager->GetItem(I);
    // Matches by value alone: once two categories share an index, their items cannot be told
    // apart. Callers therefore renumber into an index that is free at that moment.
    if (Item->FCategory == Category) Item->FCategory = NewCategory;
  }
}

void TkdBarManagerCategories::InsertObject(int32_t Index, const std::string& S, TObject* AObject) {
  if (!FMoving && Index >= 0 && Index < GetCount()) {
    // Runs from the last category down so that each target index is already vacated. Inserting at
    // 1 among three categories turns 2 into 3, then 1 into 2; going upwards would merge the items
    // of 1 and 2. An append needs no renumbering.
    for (int32_t C = GetCount() - 1; C >= Index; --C) RenumberItems(C, C + 1);
  }
  TStringList::InsertObject(Index, S, AObject);
}

void TkdBarManagerCategories::Delete(int32_t Index) {
  // During a move the category is coming back at another index, so neither its items nor its
  // record may be freed.
  if (FMoving) {
    TStringList::Delete(Index);
    return;
  }
  if (Index < 0 || Index >= GetCount()) return;
  if (FBarManager) {
    // Deleting a category frees its items too. They are collected in a separate list first, so the
    // walk does not depend on the manager's own item list while items are going.
    std::vector<TkdBarItem*> Items;
    FBarManager->ItemsOfCategory(Index, Items);
    for (TkdBarItem* Item : Items) TObject::Free(Item);
    // Runs upwards, the reverse of InsertObject: with index 1 now free of items, 2 becomes 1, then
    // 3 becomes 2.
    for (int32_t C = Index + 1; C < GetCount(); ++C) RenumberItems(C, C - 1);
  }
  FreeRecord(Index);
  TStringList::Delete(Index);
  // The list is not left empty by a delete: removing the last category puts a default one in its
  // place.
  if (GetCount() == 0) Add(GetResourceText(SkdDefaultCategory));
}

void TkdBarManagerCategories::Exchange(int32_t Index1, int32_t Index2) {
  if (Index1 < 0 || Index1 >= GetCount() || Index2 < 0 || Index2 >= GetCount()) return;
  // A swap through a spare index. For 0 and 2, the items of 0 wait at kMovingCategory, those of 2
  // become 0, and the waiting ones become 2. Without the detour both sets would end up under one
  // index.
  RenumberItems(Index1, kMovingCategory);
  RenumberItems(Index2, Index1);
  RenumberItems(kMovingCategory, Index2);
  TStringList::Exchange(Index1, Index2);
}

void TkdBarManagerCategories::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex || CurIndex < 0 || CurIndex >= GetCount() || NewIndex < 0 || NewIndex >= GetCount()) return;
  // The moving items are parked so the ones between can shift by one towards the gap. Moving 1 to
  // 3 parks 1, turns 2 into 1 and 3 into 2, then gives the parked items 3; moving 3 to 1 turns 2
  // into 3 and 1 into 2 instead.
  RenumberItems(CurIndex, kMovingCategory);
  if (CurIndex < NewIndex)
    for (int32_t C = CurIndex + 1; C <= NewIndex; ++C) RenumberItems(C, C - 1);
  else
    for (int32_t C = CurIndex - 1; C >= NewIndex; --C) RenumberItems(C, C + 1);
  RenumberItems(kMovingCategory, NewIndex);
  // The items are already renumbered here. With FMoving set, Delete and InsertObject touch just
  // the list, so a base move made of those two calls neither frees items nor shifts indexes a
  // second time.
  TScopedValue<bool> Moving(FMoving, true);
  TStringList::Move(CurIndex, NewIndex);
}

void TkdBarManagerCategories::Clear() {
  // The records go first, while the list still has the entries through which they are found.
  for (int32_t I = 0; I < GetCount(); ++I) FreeRecord(I);
  TStringList::Clear();
}

std::vector<int32_t> TkdBarManagerCategories::GetItemsVisibles() const {
  std::vector<int32_t> R;
  for (int32_t I = 0; I < GetCount(); ++I) R.push_back(static_cast<int32_t>(GetItemsVisible(I)));
  return R;
}

std::vector<bool> TkdBarManagerCategories::GetVisibles() const {
  std::vector<bool> R;
  for (int32_t I = 0; I < GetCount(); ++I) R.push_back(GetVisible(I));
  return R;
}

void TkdBarManagerCategories::SetItemsVisibles(const std::vector<int32_t>& Values) {
  TUpdateScope Update(this);
  // Surplus values are ignored, and categories beyond the end of a short list keep their state.
  for (int32_t I = 0; I < GetCount() && I < static_cast<int32_t>(Values.size()); ++I) {
    const int32_t V = Values[static_cast<size_t>(I)];
    // A stored number outside ivNever to ivAlways is skipped. The rest go through the manager, so
    // items follow the new value, or it is set aside while loading.
    if (V >= ivNever && V <= ivAlways) FBarManager->SetCategoryItemsVisible(I, static_cast<TkdBarItemVisible>(V));
  }
}

void TkdBarManagerCategories::SetVisibles(const std::vector<bool>& Values) {
  TUpdateScope Update(this);
  for (int32_t I = 0; I < GetCount() && I < static_cast<int32_t>(Values.size()); ++I)
    FBarManager->SetCategoryVisible(I, Values[static_cast<size_t>(I)]);
}

// ---------------------------------------------------------------------------------------
// The manager's category, group and popup-menu link operations

int32_t TkdBarManager::GetCategoryCount() const { return FCategories ? FCategories->GetCount() : 0; }

TkdBarItemVisible TkdBarManager::GetCategoryItemsVisible(int32_t Index) const {
  return FCategories->GetItemsVisible(Index);
}

bool TkdBarManager::GetCategoryVisible(int32_t Index) const { return FCategories->GetVisible(Index); }

void TkdBarManager::SetCategoryVisible(int32_t Index, bool Value) {
  if (Index < 0 || Index >= GetCategoryCount() || GetCategoryVisible(Index) == Value) return;
  FCategories->SetVisibleValue(Index, Value);
  DesignerModified();
}

int32_t TkdBarManager::VisibleCategoryToIndex(int32_t N) const {
  // In design mode hidden categories are listed too, so the position already is the index; it is
  // returned without a range check.
  if (FDesigning) return N;
  // N counts down on visible categories only, as the && skips the decrement for hidden ones. With
  // flags visible, hidden, visible and N = 1, index 0 lowers N to 0, index 1 is passed over and
  // index 2 is returned. Too large an N gives -1.
  for (int32_t I = 0; I < GetCategoryCount(); ++I)
    if (GetCategoryVisible(I) && N-- == 0) return I;
  return -1;
}

void TkdBarManager::SetCategoryItemsVisible(int32_t Index, TkdBarItemVisible Value) {
  if (Index < 0 || Index >= GetCategoryCount()) return;
  // Read before the new value is stored, because the items are compared with it further down.
  const TkdBarItemVisible Old = GetCategoryItemsVisible(Index);
  if (IsLoading()) {
    FCategories->SetLoadedItemsVisible(Index, Value);
    return;
  }
  FCategories->SetItemsVisibleValue(Index, Value);
  const bool SavedLock = GetLockUpdate();
  // Puts back the caller's lock state on leaving, so a call made under an outer lock does not
  // release it.
  TScopeExit Restore([this, SavedLock] { SetLockUpdate(SavedLock); });
  const bool WatchBars = !FDesigning && FAutoHideEmptyBars;
  std::vector<TkdBar*> EmptyBefore;
  if (!FDesigning) {
    // Bars that were empty beforehand are noted, so that only bars emptied by this very change are
    // hidden below.
    if (WatchBars)
      for (int32_t I = 0; I < FBars->Count(); ++I)
        if (FBars->GetItem(I)->GetItemLinks()->GetAvailableItemCount() == 0) EmptyBefore.push_back(FBars->GetItem(I));
    SetLockUpdate(true);
  }
  std::vector<TkdBarItem*> Items;
  ItemsOfCategory(Index, Items);
  // Showing walks the items in the opposite order to hiding, so the last one hidden is the first
  // to return.
  if (Value == ivAlways) std::reverse(Items.begin(), Items.end());
  // Only items still at the category's old value follow it. If the category goes from ivAlways to
  // ivNever, an item set to ivInCustomizing on its own keeps that setting.
  for (TkdBarItem* Item : Items)
    if (Item->GetVisible() == Old) Item->SetVisible(Value);
  if (WatchBars && Value != ivInCustomizing) {
    for (int32_t I = 0; I < FBars->Count(); ++I) {
      TkdBar* Bar = FBars->GetItem(I);
      const bool Empty = Bar->GetItemLinks()->GetAvailableItemCount() == 0;
      auto Marked = std::find(FAutoHiddenBars.begin(), FAutoHiddenBars.end(), Bar);
      // A bar that just lost its last available item is hidden and remembered. When ivAlways later
      // gives it an item again, only a remembered bar is shown, so one that was hidden by other
      // means stays hidden.
      if (Value == ivNever && Empty && Bar->GetVisible() &&
          std::find(EmptyBefore.begin(), EmptyBefore.end(), Bar) == EmptyBefore.end()) {
        Bar->SetVisible(false);
        if (Marked == FAutoHiddenBars.end()) FAutoHiddenBars.push_back(Bar);
      } else if (Value == ivAlways && !Empty && Marked != FAutoHiddenBars.end()) {
        // The mark goes before the bar is shown: IsBarAutoHidden is then already false during
        // SetVisible, and the iterator is not used after a call that might change the list.
        FAutoHiddenBars.erase(Marked);
        Bar->SetVisible(true);
      }
    }
  }
  if (Value != Old) DesignerModified();
}

bool TkdBarManager::IsBarAutoHidden(const TkdBar* Bar) const {
  return std::find(FAutoHiddenBars.begin(), FAutoHiddenBars.end(), Bar) != FAutoHiddenBars.end();
}

void TkdBarManager::AddPopupMenu(TkdBarPopupMenu* Menu) {
  // Registering a menu twice keeps a single entry.
  if (std::find(FPopupMenus.begin(), FPopupMenus.end(), Menu) == FPopupMenus.end()) FPopupMenus.push_back(Menu);
}

void TkdBarManager::RemovePopupMenu(TkdBarPopupMenu* Menu) {
  FPopupMenus.erase(std::remove(FPopupMenus.begin(), FPopupMenus.end(), Menu), FPopupMenus.end());
}

void TkdBarManager::ForgetAutoHiddenBar(TkdBar* Bar) {
  auto It = std::find(FAutoHiddenBars.begin(), FAutoHiddenBars.end(), Bar);
  if (It != FAutoHiddenBars.end()) FAutoHiddenBars.erase(It);
}

TkdBarGroup* TkdBarManager::CreateGroup() {
  // The group adds itself to the manager of its form.
  return new TkdBarGroup(FOwnerForm);
}

void TkdBarManager::AddGroup(TkdBarGroup* Group) {
  if (Group && std::find(FGroups.begin(), FGroups.end(), Group) == FGroups.end()) FGroups.push_back(Group);
}

void TkdBarManager::InsertGroup(int32_t Index, TkdBarGroup* Group) {
  if (!Group || std::find(FGroups.begin(), FGroups.end(), Group) != FGroups.end()) return;
  // A negative index inserts at the front and one past the end appends.
  Index = std::clamp<int32_t>(Index, 0, GetGroupCount());
  FGroups.insert(FGroups.begin() + Index, Group);
}

void TkdBarManager::RemoveGroup(TkdBarGroup* Group) {
  auto It = std::find(FGroups.begin(), FGroups.end(), Group);
  if (It != FGroups.end()) FGroups.erase(It);
  // Told even when the group was not in the list.
  CustomizingFormGroupsChanged(Group);
}

TkdBarGroup* TkdBarManager::GetGroup(int32_t Index) const {
  return Index >= 0 && Index < GetGroupCount() ? FGroups[static_cast<size_t>(Index)] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Groups

TkdBarGroup::TkdBarGroup(TComponent* AOwner) : TComponent(AOwner) {
  // A group owned by a form joins that form's manager; with another owner it joins the first
  // manager in the global list. There may be none, so FBarManager can be null throughout the
  // class.
  FBarManager = dynamic_cast<TCustomForm*>(AOwner) ? ManagerOfForm(AOwner) : BarManagerList().GetManager(0);
  if (FBarManager) FBarManager->AddGroup(this);
}

TkdBarGroup::~TkdBarGroup() {
  // The members live on without the group, so its requests to hear of their end are withdrawn.
  for (TComponent* M : FMembers) M->RemoveFreeNotification(this);
  FMembers.clear();
  if (FBarManager) FBarManager->RemoveGroup(this);
}

TComponent* TkdBarGroup::GetParentComponent() const { return FBarManager; }

void TkdBarGroup::Loaded() {
  TComponent::Loaded();
  // Names are resolved only now, since a member may be read from the form after the group that
  // lists it. Moving them out also keeps a second call from adding them again.
  const std::vector<std::string> Names = std::move(FLoadedNames);
  FLoadedNames.clear();
  TComponent* Form = FBarManager ? FBarManager->Owner() : Owner();
  if (!Form) return;
  for (const std::string& N : Names) {
    // A name that no longer resolves, or a member that would make a cycle, is dropped.
    try {
      // FindComponent gives null for an unknown name, which Add ignores; a cycle makes Add throw,
      // and the loop goes on with the next name.
      Add(Form->FindComponent(N));
    } catch (const EkdBarManagerError&) {}
  }
}

void TkdBarGroup::SetName(const std::string& NewName) { TComponent::SetName(NewName); }

bool TkdBarGroup::Contains(const TComponent* Member) const {
  for (TComponent* M : FMembers) {
    if (M == Member) return true;
    // Searches nested groups to any depth. The recursion ends because Add refuses cycles.
    if (auto* G = dynamic_cast<TkdBarGroup*>(M); G && G->Contains(Member)) return true;
  }
  return false;
}

void TkdBarGroup::Add(TComponent* Member) {
  // Only direct members count as duplicates; an item may also sit in a nested group.
  if (!Member || IndexOf(Member) >= 0) return;
  auto* Group = dynamic_cast<TkdBarGroup*>(Member);
  if (!Group && !dynamic_cast<TkdBarItem*>(Member)) return;
  // If A holds B, then B.Add(A) finds B inside A and throws before anything changes. A cycle would
  // make Contains and the state setters recurse without end.
  if (Group && (Group == this || Group->Contains(this))) throw EkdBarManagerError(GetResourceText(SkdRecursiveGroups));
  FMembers.push_back(Member);
  Member->FreeNotification(this);
}

void TkdBarGroup::Remove(TComponent* Member) {
  auto It = std::find(FMembers.begin(), FMembers.end(), Member);
  if (It == FMembers.end()) return;
  FMembers.erase(It);
  Member->RemoveFreeNotification(this);
}

int32_t TkdBarGroup::IndexOf(const TComponent* Member) const {
  auto It = std::find(FMembers.begin(), FMembers.end(), Member);
  return It == FMembers.end() ? -1 : static_cast<int32_t>(It - FMembers.begin());
}

void TkdBarGroup::MoveMember(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex || !GetMember(CurIndex) || !GetMember(NewIndex)) return;
  TComponent* M = FMembers[static_cast<size_t>(CurIndex)];
  FMembers.erase(FMembers.begin() + CurIndex);
  // NewIndex is the final position, after the removal: moving 0 to 2 in A, B, C leaves B, C, then
  // inserts at 2 for B, C, A.
  FMembers.insert(FMembers.begin() + NewIndex, M);
}

TComponent* TkdBarGroup::GetMember(int32_t Index) const {
  return Index >= 0 && Index < GetCount() ? FMembers[static_cast<size_t>(Index)] : nullptr;
}

int32_t TkdBarGroup::GetIndex() const {
  if (!FBarManager) return -1;
  for (int32_t I = 0; I < FBarManager->GetGroupCount(); ++I)
    if (FBarManager->GetGroup(I) == this) return I;
  return -1;
}

void TkdBarGroup::SetIndex(int32_t Value) {
  const int32_t Cur = GetIndex();
  if (Cur < 0 || Value < 0 || Value >= FBarManager->GetGroupCount() || Value == Cur) return;
  // The removal shortens the list by one, so Value, checked against the old count, is at most the
  // new count and still a valid place to insert.
  FBarManager->RemoveGroup(this);
  FBarManager->InsertGroup(Value, this);
}

std::vector<std::string> TkdBarGroup::GetItemNames() const {
  std::vector<std::string> R;
  for (TComponent* M : FMembers) R.push_back(M->GetName());
  return R;
}

// Only stores the names; Loaded turns them into members.
void TkdBarGroup::SetItemNames(const std::vector<std::string>& Names) { FLoadedNames = Names; }

void TkdBarGroup::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  auto It = std::find(FMembers.begin(), FMembers.end(), AComponent);
  // The component is on its way out, so just the pointer is dropped.
  if (It != FMembers.end()) FMembers.erase(It);
}

template <class FItem, class FGroup>
void TkdBarGroup::ForMembers(FItem&& OnItem, FGroup&& OnGroup) {
  // The manager's lock is left alone while the group is being loaded or destroyed.
  const bool Locks = FBarManager && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csDestroying);
  const bool Saved = FBarManager ? FBarManager->GetLockUpdate() : false;
  if (Locks) FBarManager->SetLockUpdate(true);
  // A nested group saves the lock as already set and restores it so; the outermost group alone
  // brings back the original state.
  TScopeExit Restore([this, Locks, Saved] {
    if (Locks) FBarManager->SetLockUpdate(Saved);
  });
  // Walks a copy, so a handler that adds or removes members does not invalidate the loop.
  for (TComponent* M : std::vector<TComponent*>(FMembers)) {
    if (auto* Item = dynamic_cast<TkdBarItem*>(M))
      OnItem(Item);
    else if (auto* Group = dynamic_cast<TkdBarGroup*>(M))
      OnGroup(Group);
  }
}

void TkdBarGroup::SetEnabled(bool Value) {
  // The group keeps the value even when it has no members. Nested groups receive it through their
  // own setter and pass it on.
  FEnabled = Value;
  ForMembers([Value](TkdBarItem* Item) { Item->SetEnabled(Value); },
             [Value](TkdBarGroup* Group) { Group->SetEnabled(Value); });
}

void TkdBarGroup::SetVisible(TkdBarItemVisible Value) {
  FVisible = Value;
  ForMembers([Value](TkdBarItem* Item) { Item->SetVisible(Value); },
             [Value](TkdBarGroup* Group) { Group->SetVisible(Value); });
}

// ---------------------------------------------------------------------------------------
// Popup-menu links

TkdBarPopupMenuLink::TkdBarPopupMenuLink(TCollection* ACollection) : TCollectionItem(ACollection) {}

TkdBarPopupMenuLink::~TkdBarPopupMenuLink() = default;

TkdBarManager* TkdBarPopupMenuLink::GetBarManager() const {
  auto* Links = dynamic_cast<TkdBarPopupMenuLinks*>(GetCollection());
  return Links ? Links->GetBarManager() : nullptr;
}

void TkdBarPopupMenuLink::SetControl(TWinControl* Value) {
  TkdBarManager* M = GetBarManager();
  // A control on another form than the manager's, or any control while the link has no manager, is
  // stored as null.
  if (Value && (!M || GetParentForm(Value) != M->GetOwnerForm())) Value = nullptr;
  if (FControl == Value) return;
  FControl = Value;
  // The manager asks to hear of the control's end, so that ComponentRemoved can clear the pointer.
  if (Value && M) Value->FreeNotification(M);
}

void TkdBarPopupMenuLink::SetPopupMenu(TkdBarPopupMenu* Value) {
  if (FPopupMenu == Value) return;
  FPopupMenu = Value;
  TkdBarManager* M = GetBarManager();
  if (Value && M) Value->FreeNotification(M);
}

void TkdBarPopupMenuLink::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdBarPopupMenuLink*>(Source)) {
    TkdBarManager* M = GetBarManager();
    TComponent* Form = M ? M->GetOwnerForm() : nullptr;
    // Copies by name, not by pointer: a link taken from another form gets the components of the
    // same name on this manager's form. An unnamed or missing component, or one of the wrong type,
    // leaves the pointer null.
    auto Resolve = [Form](TComponent* C) -> TComponent* {
      return Form && C && !C->GetName().empty() ? Form->FindComponent(C->GetName()) : nullptr;
    };
    SetControl(dynamic_cast<TWinControl*>(Resolve(Src->FControl)));
    SetPopupMenu(dynamic_cast<TkdBarPopupMenu*>(Resolve(Src->FPopupMenu)));
    FProcessChildren = Src->FProcessChildren;
    return;
  }
  TCollectionItem::Assign(Source);
}

bool TkdBarPopupMenuLink::TryPopup(HWND Window, POINT Position, bool ByMouse) {
  // The request is this link's now: a context-menu message still queued would open a
  // second menu.
  MSG Pending;
  while (PeekMessage(&Pending, Window, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE)) {}
  // To the link's control's client coordinates.
  POINT P = Position;
  if (Window) ClientToScreen(Window, &P);
  // Without a window handle both this conversion and the one back are skipped, and the handler
  // sees screen coordinates.
  if (FControl->HandleAllocated()) ScreenToClient(FControl->GetHandle(), &P);
  // The result tells ForLinksOf whether to stop. A link without a menu declines by default, and
  // the search goes on to further links unless its handler sets AllowPopup.
  bool AllowPopup = FPopupMenu != nullptr;
  int32_t X = P.x, Y = P.y;
  if (OnAction) OnAction(this, X, Y, ByMouse, AllowPopup);
  // FPopupMenu is read again because the handler may have changed it. A handler that allows the
  // popup while there is no menu still ends the search, as the request counts as taken.
  if (!AllowPopup || !FPopupMenu) return AllowPopup;
  if (Window && IsWindowEnabled(Window)) SetFocus(Window);
  // X and Y are the handler's to change, so the screen point is worked out again from them.
  POINT S{X, Y};
  if (FControl->HandleAllocated()) ClientToScreen(FControl->GetHandle(), &S);
  FPopupMenu->PopupAt(S.x, S.y);
  return AllowPopup;
}

bool TkdBarPopupMenuLink::TryShortCut(TkdShortCut ShortCut) {
  // Without a menu there is nothing to run: the handler is not asked about every key
  // typed into the control.
  if (!FPopupMenu) return false;
  bool AllowPopup = true;
  // A shortcut has no place on the screen, so the handler gets -1 for both coordinates.
  int32_t X = -1, Y = -1;
  if (OnAction) OnAction(this, X, Y, false, AllowPopup);
  if (!AllowPopup) return false;
  return FPopupMenu->IsShortCut(ShortCut);
}

TkdBarPopupMenuLinks::TkdBarPopupMenuLinks(TkdBarManager* ABarManager)
    : TCollection(TkdBarPopupMenuLink::StaticClass()), FBarManager(ABarManager) {}

TkdBarPopupMenuLinks::~TkdBarPopupMenuLinks() = default;

TPersistent* TkdBarPopupMenuLinks::GetOwner() const { return FBarManager; }

TkdBarPopupMenuLink* TkdBarPopupMenuLinks::Add() { return static_cast<TkdBarPopupMenuLink*>(TCollection::Add()); }

TkdBarPopupMenuLink* TkdBarPopupMenuLinks::GetItem(int32_t Index) const {
  return static_cast<TkdBarPopupMenuLink*>(TCollection::GetItem(Index));
}

// The links of the control, then, going up its parents, the links of each ancestor that
// serve children; the first link that takes the request ends the search.
template <class F>
bool TkdBarPopupMenuLinks::ForLinksOf(TWinControl* Control, F&& Try) {
  // Links with no control hold null and would match a null Control, and TryPopup uses FControl
  // unchecked.
  if (!Control) return false;
  for (int32_t I = 0; I < Count(); ++I) {
    TkdBarPopupMenuLink* L = GetItem(I);
    if (L->GetControl() == Control && Try(L)) return true;
  }
  // The nearest ancestor comes first, so a link on a panel is asked before one on the form around
  // it.
  for (TWinControl* A = Control->GetParent(); A; A = A->GetParent()) {
    for (int32_t I = 0; I < Count(); ++I) {
      TkdBarPopupMenuLink* L = GetItem(I);
      if (L->GetControl() == A && L->GetProcessChildren() && Try(L)) return true;
    }
  }
  return false;
}

bool TkdBarPopupMenuLinks::ShowPopup(TWinControl* Control, HWND Window, POINT Point) {
  if (FBarManager && FBarManager->IsDesigning()) return false;
  // WM_CONTEXTMENU passes -1, -1 when the menu is asked for from the keyboard.
  const bool ByKeyboard = Point.x == -1 && Point.y == -1;
  POINT Position{0, 0};
  if (ByKeyboard) {
    // At the caret of the window when it has it, else at its top-left corner.
    GUITHREADINFO Info{};
    Info.cbSize = sizeof(Info);
    // The caret rectangle is in client coordinates of the window holding the caret, so it is used
    // only when that is Window itself.
    if (Window && GetGUIThreadInfo(0, &Info) && Info.hwndCaret == Window)
      Position = POINT{Info.rcCaret.left, Info.rcCaret.top};
  } else {
    Position = Point;
    if (Window) ScreenToClient(Window, &Position);
  }
  // Position is in Window's client coordinates here; each link converts it to those of its own
  // control.
  return ForLinksOf(Control, [&](TkdBarPopupMenuLink* L) { return L->TryPopup(Window, Position, !ByKeyboard); });
}

bool TkdBarPopupMenuLinks::IsShortCut(TWinControl* Control, TkdShortCut ShortCut) {
  return ForLinksOf(Control, [&](TkdBarPopupMenuLink* L) { return L->TryShortCut(ShortCut); });
}

void TkdBarPopupMenuLinks::ComponentRemoved(TComponent* AComponent) {
  // Runs through the whole collection, as several links may share one control or menu. The links
  // themselves stay, with null where the removed component was.
  for (int32_t I = 0; I < Count(); ++I) {
    TkdBarPopupMenuLink* L = GetItem(I);
    if (L->FControl == AComponent) L->FControl = nullptr;
    if (L->FPopupMenu == AComponent) L->FPopupMenu = nullptr;
  }
}

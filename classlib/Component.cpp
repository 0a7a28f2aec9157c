/*
 * Copies persistent objects, builds name paths, and keeps the lists that tie components to owners
 * and items to collections. Copying is a double dispatch: the target's Assign falls back to the
 * source's AssignTo, which raises an error in the base. A component sits in its owner's list and
 * may also share two-sided free-notification links; its destructor undoes those links first, then
 * frees what it owns, then leaves its owner. Collection items join and leave through InsertItem
 * and RemoveItem, whether the call comes from a constructor, a destructor or SetCollection.
 * Collection changes end in Update, held back while FUpdateCount is above zero.
 */
#include "classlib/Component.h"

#include <algorithm>

#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"

KLV_CLASS_IMPL(TPersistent)
KLV_CLASS_IMPL(TComponent)
KLV_CLASS_IMPL(TCollectionItem)
KLV_CLASS_IMPL(TCollection)
KLV_CLASS_IMPL(TOwnedCollection)

namespace {

char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C; }

// Folds only A to Z, independent of locale; other bytes must match exactly.
bool SameName(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
  return true;
}

bool IsIdentStart(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsIdentChar(char C) { return IsIdentStart(C) || (C >= '0' && C <= '9'); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

// Reached when neither side knows how to copy. Calling the error on Dest makes the message name
// the source class first and the destination class second.
void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  const std::string SourceName = Source ? Source->ClassName() : std::string("nil");
  throw EConvertError(SAssignError, {SourceName, ClassName()});
}

std::string TPersistent::GetNamePath() const {
  std::string Result = ClassName();
  // An owner with an empty path, such as an unnamed component, adds no prefix, so the result is
  // then the bare class name without a leading dot.
  if (const TPersistent* Owner = GetOwner()) {
    const std::string S = Owner->GetNamePath();
    if (!S.empty()) Result = S + "." + Result;
  }
  return Result;
}

// ---------------------------------------------------------------------------------------
// TComponentLinks

size_t TComponentLinks::Find(const TComponent* C) const {
  if (!C) return kNone;
  if (FIndexed) {
    auto It = FIndex.find(C);
    return It == FIndex.end() ? kNone : It->second;
  }
  // The test compares before it decrements, so the unsigned counter runs from the last slot down
  // to 0 without wrapping. Recent entries are found first.
  for (size_t I = FItems.size(); I-- > 0;)
    if (FItems[I] == C) return I;
  return kNone;
}

bool TComponentLinks::Add(TComponent* C) {
  if (!C || Find(C) != kNone) return false;
  FItems.push_back(C);
  ++FCount;
  // The slot count, holes included, decides when indexing starts: the 17th slot exceeds kIndexFrom
  // and builds the index for all entries at once.
  if (FIndexed)
    FIndex.emplace(C, FItems.size() - 1);
  else if (FItems.size() > kIndexFrom)
    Reindex();
  return true;
}

bool TComponentLinks::Remove(const TComponent* C) {
  const size_t Slot = Find(C);
  if (Slot == kNone) return false;
  // Leaving a hole keeps every other slot number valid, so the index loses one entry and needs no
  // renumbering. Holes at the end are popped below because Last returns the back slot unchecked.
  FItems[Slot] = nullptr;
  if (FIndexed) FIndex.erase(C);
  --FCount;
  while (!FItems.empty() && !FItems.back()) FItems.pop_back();
  // Closing the holes costs one pass over the slots, paid for by the removals that made
  // at least half of them holes.
  const size_t Holes = FItems.size() - FCount;
  // With 20 slots and 9 entries left there are 11 holes, more than 9 and more than 8, so the list
  // is packed. With 10 entries left it is not.
  if (Holes > FCount && Holes > kIndexFrom / 2) {
    std::erase(FItems, nullptr);
    Reindex();
  }
  return true;
}

// Must run after slots are packed, since that shifts positions. It can also switch indexing off: 9
// packed slots go back to direct search.
void TComponentLinks::Reindex() {
  FIndex.clear();
  FIndexed = FItems.size() > kIndexFrom;
  if (!FIndexed) return;
  FIndex.reserve(FCount);
  for (size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I]) FIndex.emplace(FItems[I], I);
}

// ---------------------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

// The owner is left last, so the owner and its remaining components hear opRemove only after this
// component's own children are gone. If the owner is doing the freeing, FOwner is already null and
// that step is skipped.
TComponent::~TComponent() {
  Destroying();
  // Tell every component linked to this one by a free-notification request, in either
  // direction. Each link is undone on both sides before the call, so whatever the
  // handler does it never reaches this component through a stale link.
  while (!FFreeNotifies.Empty() || !FWatching.Empty()) {
    // Both lists are read afresh on each pass, because a handler may add or drop links while it
    // runs.
    TComponent* Other = !FFreeNotifies.Empty() ? FFreeNotifies.Last() : FWatching.Last();
    ForgetLinks(Other);
    Other->ForgetLinks(this);
    Other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::GetComponent(int32_t Index) const {
  if (Index < 0 || Index >= GetComponentCount()) throw EListError(SListIndexError, {Index});
  return FComponents[static_cast<size_t>(Index)];
}

int32_t TComponent::GetComponentIndex() const { return FOwner ? FOwnerSlot : -1; }

void TComponent::SetComponentIndex(int32_t Value) {
  const int32_t Cur = GetComponentIndex();
  if (Cur < 0) return;
  // Moving D to 1 in A, B, C, D gives A, D, B, C. Slots below the lower of the two positions are
  // untouched, so renumbering starts there.
  auto& L = FOwner->FComponents;
  Value = std::clamp<int32_t>(Value, 0, static_cast<int32_t>(L.size()) - 1);
  if (Value == Cur) return;
  L.erase(L.begin() + Cur);
  L.insert(L.begin() + Value, this);
  FOwner->RenumberFrom(static_cast<size_t>(std::min(Cur, Value)));
}

void TComponent::RenumberFrom(size_t From) {
  for (size_t I = From; I < FComponents.size(); ++I) FComponents[I]->FOwnerSlot = static_cast<int32_t>(I);
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (SameName(C->FName, AName)) return C;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner == this) return;
  // Owning oneself or one's own owner would make destruction free a component twice.
  for (const TComponent* C = this; C; C = C->FOwner)
    if (C == AComponent) throw EComponentError("Cannot insert a component into itself or into a component it owns");
  // Checked before the old owner is touched, so a name clash throws with the component still where
  // it was.
  ValidateInsert(AComponent);
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  Insert(AComponent);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  // Sent while the component is still listed, so the base Notification passes opRemove to the
  // component itself as well as to its siblings.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  AComponent->FOwnerSlot = static_cast<int32_t>(FComponents.size() - 1);
}

void TComponent::Remove(TComponent* AComponent) {
  // A slot of -1 turns into the largest size_t and fails the bounds test below.
  const size_t Slot = static_cast<size_t>(AComponent->FOwnerSlot);
  if (AComponent->FOwner == this && Slot < FComponents.size() && FComponents[Slot] == AComponent) {
    FComponents.erase(FComponents.begin() + static_cast<std::ptrdiff_t>(Slot));
    RenumberFrom(Slot);  // nothing to do for the newest, which owners free first
  }
  AComponent->FOwner = nullptr;
  AComponent->FOwnerSlot = -1;
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* Instance = FComponents.back();
    // Out of the list (and everyone told) before it is freed, so nothing can reach it
    // through this owner while it is being destroyed.
    RemoveComponent(Instance);
    if (Instance->FOwner == this) Remove(Instance);  // a Notification override re-inserted it
    TObject::Free(Instance);
  }
}

void TComponent::BeforeDestruction() {
  if (!FComponentState.Contains(csDestroying)) Destroying();
}

void TComponent::Destroying() {
  // Stops repeated walks: a component already marked has passed the mark to its owned components.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* C : FComponents) C->Destroying();
}

// Clears this side only. The destructor calls it on both components, otherwise one would keep a
// pointer to the freed other.
void TComponent::ForgetLinks(TComponent* AComponent) {
  FFreeNotifies.Remove(AComponent);
  FWatching.Remove(AComponent);
  UpdateFreeNotificationState();
}

// The flag mirrors the two lists, so it has to be recomputed after each change to either of them.
void TComponent::UpdateFreeNotificationState() {
  if (FFreeNotifies.Empty() && FWatching.Empty())
    FComponentState.Exclude(csFreeNotification);
  else
    FComponentState.Include(csFreeNotification);
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // After A.FreeNotification(B), B is in A's FFreeNotifies and A is in B's FWatching. Whichever is
  // freed first finds the other through its own list.
  if (FFreeNotifies.Add(AComponent)) AComponent->FWatching.Add(this);
  UpdateFreeNotificationState();
  AComponent->UpdateFreeNotificationState();
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  FFreeNotifies.Remove(AComponent);
  AComponent->FWatching.Remove(this);
  UpdateFreeNotificationState();
  AComponent->UpdateFreeNotificationState();
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Free-notification links are undone by the destructor of the component that goes
  // away, not here: opRemove also comes when a component only moves to another owner,
  // and dropping the links then would leave references that nothing clears later.
  // Pass it on to the owned components; a handler may free or add components, so the
  // position is re-checked after each call.
  size_t I = FComponents.size();
  while (I > 0) {
    --I;
    FComponents[I]->Notification(AComponent, Operation);
    if (I > FComponents.size()) I = FComponents.size();
  }
}

// Obj is written without a null test when no interface matches, so callers must pass a real
// address.
int32_t TComponent::QueryInterface(const TGUID& Iid, void** Obj) {
  if (GetInterfaces<>(this, Iid, Obj)) return klv::classlib::QueryOk;
  *Obj = nullptr;
  return klv::classlib::NoInterface;
}

bool TComponent::IsValidIdent(std::string_view Ident) {
  if (Ident.empty() || !IsIdentStart(Ident[0])) return false;
  return std::all_of(Ident.begin() + 1, Ident.end(), IsIdentChar);
}

// A change of letter case only, "edit1" to "Edit1", returns early. ValidateInsert passes an empty
// current name, so there any named component goes through the search.
void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
  if (NewName.empty() || SameName(CurName, NewName)) return;
  TComponent* Existing = FindComponent(NewName);
  if (Existing && Existing != AComponent) throw EComponentError(SDuplicateName, {NewName});
}

void TComponent::ValidateInsert(TComponent* AComponent) {
  ValidateRename(AComponent, std::string(), AComponent->FName);
}

void TComponent::SetName(const std::string& NewName) {
  // Compared exactly, so a change of letter case is still stored. FName is assigned after all
  // checks, which keeps the old name when one throws.
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName)) throw EComponentError(SInvalidName, {NewName});
  if (FOwner) FOwner->ValidateRename(this, FName, NewName);
  FName = NewName;
}

// A component's path starts at its own name and does not include its owner's.
std::string TComponent::GetNamePath() const { return FName; }

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

// ---------------------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* ACollection) {
  // Announcing is put off only for the item that Add is constructing; Add then does it once the
  // constructor has returned.
  if (ACollection) ACollection->InsertItem(this, !ACollection->FAddingItem);
}

TCollectionItem::~TCollectionItem() {
  // Derived parts are already destroyed here, so a cnExtracting handler can rely only on the base
  // part of the item.
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  if (FCollection) FCollection->RemoveItem(this);
  // Joining assigns a new ID from the new collection; the old one is not kept.
  if (Value) Value->InsertItem(this);
}

int32_t TCollectionItem::GetIndex() const {
  if (!FCollection) return -1;
  const auto& L = FCollection->FItems;
  // Items do not store their position, so each call is a linear search.
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : static_cast<int32_t>(It - L.begin());
}

void TCollectionItem::SetIndex(int32_t Value) {
  const int32_t Cur = GetIndex();
  if (Cur < 0 || Cur == Value) return;
  FCollection->MoveItem(Cur, Value);
  // A move shifts the items in between too, hence an update for the whole collection.
  Changed(true);
}

std::string TCollectionItem::GetDisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

std::string TCollectionItem::GetNamePath() const {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + std::to_string(GetIndex()) + "]";
}

TPersistent* TCollectionItem::GetOwner() const { return FCollection; }

void TCollectionItem::Changed(bool AllItems) {
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(AllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TClass AItemClass) : FItemClass(AItemClass) {}

TCollection::~TCollection() {
  // The loop ends because each item's destructor takes it out of FItems through RemoveItem.
  FUpdateCount = 1;  // no Update calls into a collection being destroyed
  while (!FItems.empty()) TObject::Free(FItems.back());
}

TCollectionItem* TCollection::Add() {
  if (!FItemClass) throw EInvalidOperation(SCannotCreateInstance, {"nil"});
  TCollectionItem* Item;
  {
    TScopedValue Adding(FAddingItem, true);
    // InsertItem records the item in FPendingItem during this call. If a derived constructor
    // throws, the base destructor runs RemoveItem, which clears that pointer again.
    Item = FItemClass->CreateItem(this);
  }
  // An item that joined but is no longer pending left and rejoined in its constructor, and was
  // announced then, so neither branch applies.
  if (Item->FCollection != this) {
    Item->SetCollection(this);  // a constructor that did not join the collection
  } else if (FPendingItem == Item) {
    FPendingItem = nullptr;
    AnnounceItem(Item);
  }
  return Item;
}

TCollectionItem* TCollection::Insert(int32_t Index) {
  // The item is announced at the end of the list and moved afterwards, so a cnAdded handler does
  // not see its final index.
  TCollectionItem* Item = Add();
  Item->SetIndex(Index);
  return Item;
}

void TCollection::Delete(int32_t Index) {
  TCollectionItem* Item = GetItem(Index);
  // Freeing the item then sends cnExtracting from RemoveItem, so Delete gives two notifications
  // where Clear gives one per item.
  Notify(Item, cnDeleting);
  TObject::Free(Item);
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  // Without the scope, each freed item would trigger its own Update(nullptr) through RemoveItem.
  TUpdateScope Update(this);
  while (!FItems.empty()) TObject::Free(FItems.back());
}

void TCollection::SetCapacity(int32_t Value) {
  if (Value > GetCount()) FItems.reserve(static_cast<size_t>(Value));
}

TCollectionItem* TCollection::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(SListIndexError, {Index});
  return FItems[static_cast<size_t>(Index)];
}

void TCollection::SetItem(int32_t Index, TCollectionItem* Value) { GetItem(Index)->Assign(Value); }

// IDs come from a counter that removals do not turn back, so an ID still finds its item after
// others are moved or deleted.
TCollectionItem* TCollection::FindItemID(int32_t ID) const {
  for (TCollectionItem* Item : FItems)
    if (Item->FID == ID) return Item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // After two BeginUpdate calls, the first EndUpdate goes from 2 to 1 and stays silent; the second
  // reaches 0 and updates once, even if nothing changed. The guard keeps an extra call from going
  // negative.
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::Assign(TPersistent* Source) {
  auto* Src = dynamic_cast<TCollection*>(Source);
  if (!Src) {
    TPersistent::Assign(Source);
    return;
  }
  // Copying from itself would append to the very list the loop below is reading.
  if (Src == this) return;
  // The copies are made beside the old items and the old ones freed only when every
  // copy succeeded, so a failing item Assign leaves the collection as it was.
  TUpdateScope Update(this);
  const size_t OldCount = FItems.size();
  // Declared after Update, so it is destroyed first: on failure the partial copies are freed
  // before updating resumes.
  TScopeExit Rollback([&] {
    while (FItems.size() > OldCount) TObject::Free(FItems.back());
  });
  for (TCollectionItem* Item : Src->FItems) Add()->Assign(Item);
  Rollback.Dismiss();
  // With 3 old items and 2 copies, freeing the front three times leaves just the copies, in source
  // order.
  for (size_t i = 0; i < OldCount; ++i) TObject::Free(FItems.front());
}

// Both an owner path and a property name are needed; lacking either, the class name stands alone.
std::string TCollection::GetNamePath() const {
  const TPersistent* Owner = GetOwner();
  if (!Owner) return ClassName();
  const std::string S = Owner->GetNamePath();
  if (S.empty() || FPropName.empty()) return ClassName();
  return S + "." + FPropName;
}

void TCollection::InsertItem(TCollectionItem* Item, bool Announce) {
  FItems.push_back(Item);
  Item->FCollection = this;
  Item->FID = FNextID++;
  if (Announce) {
    AnnounceItem(Item);
  } else {
    // The item Add is building: announced when its constructor has finished. Items that
    // its constructor creates in turn are announced at once.
    FPendingItem = Item;
    FAddingItem = false;
  }
}

void TCollection::AnnounceItem(TCollectionItem* Item) {
  // Naming comes first so that Notify and Update handlers see the finished name.
  SetItemName(Item);
  Notify(Item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  if (FPendingItem == Item) FPendingItem = nullptr;  // its constructor failed
  // Sent before the erase, while the item still has its index and collection. The position is
  // searched for afterwards because a handler may have changed the list.
  Notify(Item, cnExtracting);
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It != FItems.end()) FItems.erase(It);
  Item->FCollection = nullptr;
  Changed();
}

// CurIndex must be valid; only NewIndex is clamped. NewIndex is the final position: moving 0 to 2
// in A, B, C, D gives B, C, A, D. The caller reports the change.
void TCollection::MoveItem(int32_t CurIndex, int32_t NewIndex) {
  NewIndex = std::clamp<int32_t>(NewIndex, 0, GetCount() - 1);
  if (NewIndex == CurIndex) return;
  TCollectionItem* Item = FItems[static_cast<size_t>(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, Item);
}

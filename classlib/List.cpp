/*
 * Implements lists of pointers at four levels of care. TList stores plain pointers and tells
 * Notify about items added, deleted or extracted, after the list itself has changed; TObjectList
 * builds on that order to free the objects it owns. TThreadList puts a TList behind a recursive
 * lock, while TInterfaceList keeps interface pointers in a vector of its own and lets go of
 * removed ones outside its lock. TList tracks FCapacity itself, apart from the vector's capacity,
 * and changes it through SetCapacity.
 */
#include "classlib/List.h"

#include <algorithm>

#include "classlib/Exceptions.h"

KLV_CLASS_IMPL(TList)
KLV_CLASS_IMPL(TObjectList)
KLV_CLASS_IMPL(TThreadList)
KLV_CLASS_IMPL(TInterfaceList)

namespace {
// Beyond this the list would not fit a 32-bit index anyway.
constexpr int64_t MaxListSize = INT32_MAX / 16;
}  // namespace

TList::~TList() {
  // Descendants are already gone here, so Notify is TList's own no-op; owning lists
  // clear themselves in their own destructors.
  FList.clear();
}

// Throws and so never returns; callers rely on that to stop before they touch the list. Data is
// wide enough for an index or a pointer.
void TList::Error(const char* Msg, intptr_t Data) { throw EListError(Msg, {static_cast<long long>(Data)}); }

void TList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

// Small lists grow by fixed steps, large ones by a quarter: from 0 the capacity goes 4, 8, 12, 28,
// 44, 60, 76, 95.
void TList::Grow() {
  int32_t Delta;
  if (FCapacity > 64)
    Delta = FCapacity / 4;
  else if (FCapacity > 8)
    Delta = 16;
  else
    Delta = 4;
  SetCapacity(std::min<int64_t>(int64_t(FCapacity) + Delta, MaxListSize));
}

int32_t TList::Add(void* Item) {
  const int32_t Index = GetCount();
  if (Index == FCapacity) Grow();
  FList.push_back(Item);
  // Null entries are stored but not announced.
  if (Item) Notify(Item, lnAdded);
  return Index;
}

void TList::Insert(int32_t Index, void* Item) {
  // An Index equal to the count is allowed and appends.
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  if (GetCount() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, Item);
  if (Item) Notify(Item, lnAdded);
}

void TList::Delete(int32_t Index) {
  CheckIndex(Index);
  void* Item = FList[static_cast<size_t>(Index)];
  // The entry goes before Notify is called, so an override that searches the list finds only the
  // entries that remain.
  FList.erase(FList.begin() + Index);
  if (Item) Notify(Item, lnDeleted);
}

// Removes only the first match and returns the index it had, or -1 when there is none.
int32_t TList::Remove(void* Item) {
  const int32_t Index = IndexOf(Item);
  if (Index >= 0) Delete(Index);
  return Index;
}

void* TList::Extract(void* Item) {
  const int32_t Index = IndexOf(Item);
  if (Index < 0) return nullptr;
  void* Result = FList[static_cast<size_t>(Index)];
  FList.erase(FList.begin() + Index);
  // lnExtracted instead of lnDeleted: an owning TObjectList gives the object up without freeing
  // it.
  Notify(Result, lnExtracted);
  return Result;
}

int32_t TList::IndexOf(void* Item) const {
  auto It = std::find(FList.begin(), FList.end(), Item);
  return It == FList.end() ? -1 : static_cast<int32_t>(It - FList.begin());
}

void TList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

// NewIndex is the position in the finished list: Move(0, 2) on A, B, C, D gives B, C, A, D. Both
// indexes are checked before the erase, so a bad one leaves the list whole.
void TList::Move(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(NewIndex);
  CheckIndex(CurIndex);
  void* Item = FList[static_cast<size_t>(CurIndex)];
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, Item);
}

void TList::Clear() {
  // The items must go first, since SetCapacity refuses a capacity below the count.
  SetCount(0);
  SetCapacity(0);
}

// Drops null entries without notification; the others keep their order and the capacity stays.
void TList::Pack() { std::erase(FList, nullptr); }

void TList::Sort(TListSortCompare Compare) {
  // Without a comparison the order is left as it is. Items that compare equal also keep their
  // order.
  if (!Compare || FList.size() < 2) return;
  // Merge sort touches only positions inside the ranges it merges, whatever Compare
  // answers, so a faulty comparison cannot corrupt memory.
  std::stable_sort(FList.begin(), FList.end(), [Compare](void* A, void* B) { return Compare(A, B) < 0; });
}

void TList::Assign(const TList& Source) {
  // Clear would otherwise empty the very list being copied.
  if (&Source == this) return;
  Clear();
  SetCapacity(Source.GetCount());
  for (void* P : Source.FList) Add(P);
}

void TList::SetCount(int32_t NewCount) {
  if (NewCount < 0 || NewCount > MaxListSize) Error(SListCountError, NewCount);
  if (NewCount > FCapacity) SetCapacity(NewCount);
  if (NewCount > GetCount()) {
    // New entries are null and so are not announced.
    FList.resize(static_cast<size_t>(NewCount), nullptr);
  } else {
    // Delete from the end so each dropped item is notified once.
    while (GetCount() > NewCount) Delete(GetCount() - 1);
  }
}

void TList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < GetCount() || NewCapacity > MaxListSize) Error(SListCapacityError, NewCapacity);
  if (NewCapacity == FCapacity) return;
  if (NewCapacity < FCapacity) {
    // reserve never gives memory back, so shrinking copies the items to a smaller vector and
    // swaps; the old storage goes with Shrunk.
    std::vector<void*> Shrunk(FList.begin(), FList.end());
    Shrunk.reserve(static_cast<size_t>(NewCapacity));
    FList.swap(Shrunk);
  } else {
    FList.reserve(static_cast<size_t>(NewCapacity));
  }
  FCapacity = NewCapacity;
}

void* TList::Get(int32_t Index) const {
  CheckIndex(Index);
  return FList[static_cast<size_t>(Index)];
}

void TList::Put(int32_t Index, void* Item) {
  CheckIndex(Index);
  void* Old = FList[static_cast<size_t>(Index)];
  if (Old == Item) return;
  // The new item is in place before either notice, so a search from Notify no longer finds Old at
  // this index.
  FList[static_cast<size_t>(Index)] = Item;
  if (Old) Notify(Old, lnDeleted);
  if (Item) Notify(Item, lnAdded);
}

TObjectList::~TObjectList() {
  // Free the owned objects while this class's Notify is still in place.
  Clear();
}

int32_t TObjectList::FindInstanceOf(TClass AClass, bool AExact, int32_t AStartAt) const {
  // A negative start counts as 0. Null entries are skipped, and without AExact descendants of
  // AClass match too.
  for (int32_t i = std::max(AStartAt, 0); i < GetCount(); ++i) {
    const TObject* Obj = GetItem(i);
    if (!Obj) continue;
    if (AExact ? Obj->ClassType() == AClass : Obj->InheritsFrom(AClass)) return i;
  }
  return -1;
}

// Relies on Delete and Put taking the entry out first. For an object held twice, the first
// deletion still finds the other entry and frees nothing; the second gets -1 and frees it.
void TObjectList::Notify(void* Ptr, TListNotification Action) {
  // An object held twice is freed only when its last entry goes, never twice.
  if (FOwnsObjects && Action == lnDeleted && TList::IndexOf(Ptr) < 0) TObject::Free(static_cast<TObject*>(Ptr));
  TList::Notify(Ptr, Action);
}

// ---------------------------------------------------------------------------------------
// TThreadList

void TThreadList::Add(void* Item) {
  // One lock covers search and insertion, so two threads cannot both miss the same item and both
  // add it.
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  // Accepting duplicates skips the search. With a setting other than 1 or 2 a duplicate is dropped
  // silently.
  if (FDuplicates == 1 /* dupAccept */ || FList.IndexOf(Item) < 0)
    FList.Add(Item);
  else if (FDuplicates == 2 /* dupError */)
    TList::Error(SDuplicateItem, reinterpret_cast<intptr_t>(Item));
}

void TThreadList::Remove(void* Item) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FList.Remove(Item);
}

void TThreadList::Clear() {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FList.Clear();
}

// The lock stays held until UnlockList, which the same thread must call once for each LockList.
// That thread may still use Add or Remove meanwhile, as the mutex is recursive.
TList* TThreadList::LockList() {
  FLock.lock();
  return &FList;
}

void TThreadList::UnlockList() { FLock.unlock(); }

// ---------------------------------------------------------------------------------------
// TInterfaceList

TInterfaceList::~TInterfaceList() { Clear(); }

int32_t TInterfaceList::Add(IInterface* Item) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FList.emplace_back(Item);
  return static_cast<int32_t>(FList.size()) - 1;
}

void TInterfaceList::Insert(int32_t Index, IInterface* Item) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (Index < 0 || Index > static_cast<int32_t>(FList.size())) TList::Error(SListIndexError, Index);
  FList.emplace(FList.begin() + Index, Item);
}

void TInterfaceList::Delete(int32_t Index) {
  TInterfacePtr<IInterface> Gone;  // released after the lock, in case its object reenters
  {
    std::lock_guard<std::recursive_mutex> Guard(FLock);
    // Called only for its range check; it takes the lock a second time, which the recursive mutex
    // allows.
    Get(Index);
    Gone = std::move(FList[static_cast<size_t>(Index)]);
    FList.erase(FList.begin() + Index);
  }
}

int32_t TInterfaceList::Remove(IInterface* Item) {
  // Declared outside the locked block so that the reference is dropped after the lock, as in
  // Delete.
  TInterfacePtr<IInterface> Gone;
  int32_t Index;
  {
    std::lock_guard<std::recursive_mutex> Guard(FLock);
    Index = IndexOf(Item);
    if (Index < 0) return -1;
    Gone = std::move(FList[static_cast<size_t>(Index)]);
    FList.erase(FList.begin() + Index);
  }
  return Index;
}

int32_t TInterfaceList::IndexOf(IInterface* Item) const {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].Get() == Item) return static_cast<int32_t>(i);
  return -1;
}

void TInterfaceList::Exchange(int32_t Index1, int32_t Index2) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  // Both indexes are checked before anything is swapped.
  Get(Index1);
  Get(Index2);
  std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TInterfaceList::Clear() {
  std::vector<TInterfacePtr<IInterface>> Gone;
  {
    std::lock_guard<std::recursive_mutex> Guard(FLock);
    // The list is already empty when the releases start, so an object that calls back into it
    // finds no half-cleared state.
    Gone.swap(FList);
  }
  // Released newest first, outside the lock.
  while (!Gone.empty()) Gone.pop_back();
}

IInterface* TInterfaceList::Get(int32_t Index) const {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (Index < 0 || Index >= static_cast<int32_t>(FList.size())) TList::Error(SListIndexError, Index);
  return FList[static_cast<size_t>(Index)].Get();
}

void TInterfaceList::Put(int32_t Index, IInterface* Item) {
  TInterfacePtr<IInterface> Gone;
  {
    std::lock_guard<std::recursive_mutex> Guard(FLock);
    Get(Index);
    // The old reference moves out to be released once the lock is gone.
    Gone = std::move(FList[static_cast<size_t>(Index)]);
    FList[static_cast<size_t>(Index)] = TInterfacePtr<IInterface>(Item);
  }
}

IInterface* TInterfaceList::Last() const {
  // Held across both steps so the count cannot change before Get uses it. An empty list asks for
  // index -1 and raises the index error.
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  return Get(static_cast<int32_t>(FList.size()) - 1);
}

int32_t TInterfaceList::Count() const {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  return static_cast<int32_t>(FList.size());
}

// TList: the class library's list of pointers, and TObjectList, a list that may own
// its objects. Index errors raise EListError "List index out of bounds (%d)".
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "classlib/Object.h"

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// Compare(Item1, Item2): negative, 0 or positive.
using TListSortCompare = int (*)(void* Item1, void* Item2);

class TList : public TObject {
  KLV_CLASS(TList, TObject)
 public:
  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  // Clears the list (so descendants that own items are told about each one).
  ~TList() override;

  int32_t Add(void* Item);
  void Insert(int32_t Index, void* Item);
  void Delete(int32_t Index);
  // Removes the first occurrence; returns its former index or -1.
  int32_t Remove(void* Item);
  // Removes the first occurrence without deleting it (notified as lnExtracted); returns
  // the item or nullptr.
  void* Extract(void* Item);
  int32_t IndexOf(void* Item) const;
  void Exchange(int32_t Index1, int32_t Index2);
  void Move(int32_t CurIndex, int32_t NewIndex);
  virtual void Clear();
  // Removes the nullptr entries.
  void Pack();
  // Stable sort by Compare; a comparison that is not a consistent order cannot make it
  // read or write outside the list.
  void Sort(TListSortCompare Compare);
  // Adds the items of another list.
  void Assign(const TList& Source);

  int32_t GetCount() const { return static_cast<int32_t>(FList.size()); }
  int32_t Count() const { return GetCount(); }
  // Growing adds nullptr entries; shrinking deletes (notifies) the dropped entries.
  void SetCount(int32_t NewCount);
  int32_t GetCapacity() const { return FCapacity; }
  int32_t Capacity() const { return FCapacity; }
  void SetCapacity(int32_t NewCapacity);

  void* Get(int32_t Index) const;
  void Put(int32_t Index, void* Item);
  void* Items(int32_t Index) const { return Get(Index); }
  void* operator[](int32_t Index) const { return Get(Index); }
  void* First() const { return Get(0); }
  void* Last() const { return Get(GetCount() - 1); }
  // Direct access to the storage (valid until the next change).
  void* const* List() const { return FList.data(); }

  // Raises EListError with the message formatted with Data.
  [[noreturn]] static void Error(const char* Msg, intptr_t Data);

 protected:
  // Called after an item is added and before/after it is removed (see TListNotification).
  virtual void Notify(void* Ptr, TListNotification Action) {}
  void CheckIndex(int32_t Index) const;

 private:
  void Grow();
  std::vector<void*> FList;
  int32_t FCapacity = 0;
};

// A list of objects that frees an object when it is deleted from the list (not when it
// is extracted) while OwnsObjects is on; an object listed twice is freed once, when its
// last entry is deleted.
class TObjectList : public TList {
  KLV_CLASS(TObjectList, TList)
 public:
  explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  ~TObjectList() override;

  int32_t Add(TObject* Obj) { return TList::Add(Obj); }
  void Insert(int32_t Index, TObject* Obj) { TList::Insert(Index, Obj); }
  int32_t Remove(TObject* Obj) { return TList::Remove(Obj); }
  TObject* Extract(TObject* Obj) { return static_cast<TObject*>(TList::Extract(Obj)); }
  int32_t IndexOf(TObject* Obj) const { return TList::IndexOf(Obj); }
  TObject* GetItem(int32_t Index) const { return static_cast<TObject*>(Get(Index)); }
  void SetItem(int32_t Index, TObject* Obj) { Put(Index, Obj); }
  TObject* Items(int32_t Index) const { return GetItem(Index); }
  TObject* operator[](int32_t Index) const { return GetItem(Index); }
  // The first index at or after AStartAt of an object of class AClass (or of a descendant
  // unless AExact); -1 when none.
  int32_t FindInstanceOf(TClass AClass, bool AExact = true, int32_t AStartAt = 0) const;

  bool GetOwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  bool FOwnsObjects;
};

// A TList behind a lock, for lists that several threads share. LockList gives the list
// itself until UnlockList; Add, Remove and Clear lock by themselves. Duplicates takes
// the string lists' TDuplicates values: dupIgnore (the default: adding an item already
// there does nothing), dupAccept, dupError (EListError "List does not allow duplicates
// ($0%x)").
class TThreadList : public TObject {
  KLV_CLASS(TThreadList, TObject)
 public:
  TThreadList() = default;
  TThreadList(const TThreadList&) = delete;
  TThreadList& operator=(const TThreadList&) = delete;

  void Add(void* Item);
  void Remove(void* Item);
  void Clear();
  TList* LockList();
  void UnlockList();

  template <class TDuplicatesEnum>
  void SetDuplicates(TDuplicatesEnum Value) {
    FDuplicates = static_cast<int>(Value);
  }
  int GetDuplicates() const { return FDuplicates; }

 private:
  std::recursive_mutex FLock;
  TList FList;
  int FDuplicates = 0;  // dupIgnore
};

// A list of interface references (each one counted while listed), behind a lock.
// Items are compared as IInterface pointers, which identify the object.
class TInterfaceList : public TInterfacedObject {
  KLV_CLASS(TInterfaceList, TInterfacedObject)
 public:
  TInterfaceList() = default;
  // Releases the items.
  ~TInterfaceList() override;

  int32_t Add(IInterface* Item);
  void Insert(int32_t Index, IInterface* Item);
  void Delete(int32_t Index);
  int32_t Remove(IInterface* Item);
  int32_t IndexOf(IInterface* Item) const;
  void Exchange(int32_t Index1, int32_t Index2);
  void Clear();
  // EListError "List index out of bounds (%d)" for a bad index.
  IInterface* Get(int32_t Index) const;
  void Put(int32_t Index, IInterface* Item);
  IInterface* Items(int32_t Index) const { return Get(Index); }
  IInterface* First() const { return Get(0); }
  IInterface* Last() const;
  int32_t Count() const;
  // Holds the lock across several calls (recursive: the calls above lock too).
  void Lock() { FLock.lock(); }
  void Unlock() { FLock.unlock(); }

 private:
  mutable std::recursive_mutex FLock;
  std::vector<TInterfacePtr<IInterface>> FList;
};

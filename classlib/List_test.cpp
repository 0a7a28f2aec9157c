/*
 * Checks the pointer lists: editing, index errors, sorting, notifications, ownership, locking and
 * reference counting. The TList and TThreadList tests use small integers cast to pointers as
 * items, so contents can be compared as plain numbers and nothing needs freeing. The ownership
 * tests use objects that raise a counter when built and lower it when destroyed, so a missing or
 * early delete shows up as a wrong count.
 */
#include "classlib/List.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "classlib/Exceptions.h"

namespace {

// The result is just a number in pointer form and must not be dereferenced, so it cannot go into a
// list that owns its items.
void* P(intptr_t V) { return reinterpret_cast<void*>(V); }

// Reads through operator[], hence through the index check of Get; a nullptr entry comes out as 0,
// as "SetCount grows" expects.
std::vector<intptr_t> Items(const TList& L) {
  std::vector<intptr_t> R;
  for (int32_t i = 0; i < L.Count(); ++i) R.push_back(reinterpret_cast<intptr_t>(L[i]));
  return R;
}

// TList cannot be copied, so the list is made on the heap; the caller owns it and wraps it in a
// unique_ptr.
TList* Make(std::initializer_list<intptr_t> Values) {
  auto* L = new TList;
  for (intptr_t V : Values) L->Add(P(V));
  return L;
}

TEST(List, EditingOperationsTable) {
  struct TCase {
    const char* Name;
    // A plain function pointer suffices because the lambdas capture nothing. Move's second index
    // is the item's final position: Move(0, 2) turns 1, 2, 3 into 2, 3, 1.
    void (*Op)(TList&);
    std::vector<intptr_t> Expected;
  } Cases[] = {
      {"Insert at 0", [](TList& L) { L.Insert(0, P(9)); }, {9, 1, 2, 3}},
      {"Insert at end", [](TList& L) { L.Insert(3, P(9)); }, {1, 2, 3, 9}},
      {"Delete", [](TList& L) { L.Delete(1); }, {1, 3}},
      {"Remove", [](TList& L) { EXPECT_EQ(L.Remove(P(3)), 2); }, {1, 2}},
      {"Remove missing", [](TList& L) { EXPECT_EQ(L.Remove(P(7)), -1); }, {1, 2, 3}},
      {"Extract", [](TList& L) { EXPECT_EQ(L.Extract(P(2)), P(2)); }, {1, 3}},
      {"Exchange", [](TList& L) { L.Exchange(0, 2); }, {3, 2, 1}},
      {"Move forward", [](TList& L) { L.Move(0, 2); }, {2, 3, 1}},
      {"Move back", [](TList& L) { L.Move(2, 0); }, {3, 1, 2}},
      {"Put", [](TList& L) { L.Put(1, P(8)); }, {1, 8, 3}},
      {"SetCount grows", [](TList& L) { L.SetCount(5); }, {1, 2, 3, 0, 0}},
      {"SetCount shrinks", [](TList& L) { L.SetCount(1); }, {1}},
      {"Pack",
       [](TList& L) {
         // Makes a hole in the middle, the one entry Pack has to drop.
         L.Put(1, nullptr);
         L.Pack();
       },
       {1, 3}},
      {"Clear", [](TList& L) { L.Clear(); }, {}},
  };
  for (const TCase& C : Cases) {
    // A fresh list for each case keeps one operation from affecting the next.
    std::unique_ptr<TList> L(Make({1, 2, 3}));
    C.Op(*L);
    EXPECT_EQ(Items(*L), C.Expected) << C.Name;
  }
}

TEST(List, IndexErrorsCarryTheIndex) {
  // One list serves all cases, so the check after the loop can show that no failed call changed
  // it. With two items, index 2 is already out of range for Get and as a target of Move, while
  // Insert would still accept it as the end.
  std::unique_ptr<TList> L(Make({1, 2}));
  struct TCase {
    void (*Op)(TList&);
    const char* Message;
  } Cases[] = {
      {[](TList& L) { L.Get(2); }, "List index out of bounds (2)"},
      {[](TList& L) { L.Get(-1); }, "List index out of bounds (-1)"},
      {[](TList& L) { L.Delete(5); }, "List index out of bounds (5)"},
      {[](TList& L) { L.Insert(3, nullptr); }, "List index out of bounds (3)"},
      {[](TList& L) { L.Exchange(0, 9); }, "List index out of bounds (9)"},
      {[](TList& L) { L.Move(0, 2); }, "List index out of bounds (2)"},
      {[](TList& L) { L.SetCount(-1); }, "List count out of bounds (-1)"},
      {[](TList& L) { L.SetCapacity(1); }, "List capacity out of bounds (1)"},
  };
  for (const TCase& C : Cases) {
    try {
      C.Op(*L);
      ADD_FAILURE() << "no error: " << C.Message;
    } catch (const EListError& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
  // Nothing was lost by the failed operations.
  EXPECT_EQ(Items(*L), (std::vector<intptr_t>{1, 2}));
  TList Empty;
  // First asks for index 0 and Last for index -1; both are out of range in an empty list.
  EXPECT_THROW(Empty.First(), EListError);
  EXPECT_THROW(Empty.Last(), EListError);
}

TEST(List, SortIsStableAndSurvivesInconsistentComparisons) {
  std::unique_ptr<TList> L(Make({31, 12, 22, 11, 32, 21}));
  // Compare by tens only: equal keys keep their order.
  L->Sort([](void* A, void* B) {
    // Integer division leaves the tens as the key: 12 and 11 both give 1, so 12 must stay before
    // 11 as it was added.
    return static_cast<int>(reinterpret_cast<intptr_t>(A) / 10 - reinterpret_cast<intptr_t>(B) / 10);
  });
  EXPECT_EQ(Items(*L), (std::vector<intptr_t>{12, 11, 22, 21, 31, 32}));
  // A comparison that always says "less" must not read or write outside the list.
  std::unique_ptr<TList> Big(new TList);
  for (intptr_t i = 0; i < 200; ++i) Big->Add(P(i));
  Big->Sort([](void*, void*) { return -1; });
  // No order is right for such a comparison, so just the number of items is checked.
  EXPECT_EQ(Big->Count(), 200);
}

// Records the notifications a descendant receives.
class TLoggingList : public TList {
 public:
  std::vector<std::pair<intptr_t, TListNotification>> Log;

 protected:
  void Notify(void* Ptr, TListNotification Action) override {
    Log.push_back({reinterpret_cast<intptr_t>(Ptr), Action});
  }
};

TEST(List, NotifyTellsDescendants) {
  TLoggingList L;
  L.Add(P(1));
  L.Add(P(2));
  L.Put(0, P(3));
  L.Extract(P(2));
  L.Add(nullptr);  // nil entries are not notified
  L.Clear();
  using N = std::pair<intptr_t, TListNotification>;
  // Put reports the old item as deleted before the new one as added. Clear finds 3 and a nullptr,
  // and logs 3 alone.
  EXPECT_EQ(L.Log, (std::vector<N>{
                       {1, lnAdded}, {2, lnAdded}, {1, lnDeleted}, {3, lnAdded}, {2, lnExtracted}, {3, lnDeleted}}));
}

struct TCounted : TObject {
  // Points to the test's own counter, which must outlive the object because the destructor writes
  // to it.
  int* Alive;
  explicit TCounted(int* A) : Alive(A) { ++*Alive; }
  ~TCounted() override { --*Alive; }
};

TEST(ObjectList, OwnsWhatItDeletesNotWhatItExtracts) {
  int Alive = 0;
  {
    TObjectList L;
    auto* A = new TCounted(&Alive);
    auto* B = new TCounted(&Alive);
    L.Add(A);
    L.Add(B);
    L.Add(A);  // held twice: freed once, with its last entry
    // One entry for A is left, so A must survive this call.
    L.Delete(0);
    EXPECT_EQ(Alive, 2);
    EXPECT_EQ(L.Extract(B), B);
    EXPECT_EQ(Alive, 2);
    // Extract handed B over to the caller, who now has to free it.
    delete B;
    EXPECT_EQ(L.Count(), 1);
    L.Put(0, L[0]);  // putting the same object back frees nothing
    EXPECT_EQ(Alive, 1);
  }
  EXPECT_EQ(Alive, 0);

  TObjectList NotOwning(false);
  // Lives on the stack, so a list that tried to delete it would break the program; the final count
  // of 1 is this object.
  TCounted Local(&Alive);
  NotOwning.Add(&Local);
  NotOwning.Clear();
  EXPECT_EQ(Alive, 1);
}

TEST(ObjectList, FindInstanceOf) {
  TObjectList L(false);
  TObject O;
  TList Inner;
  L.Add(&O);
  L.Add(&Inner);
  EXPECT_EQ(L.FindInstanceOf(ClassOf<TList>()), 1);
  EXPECT_EQ(L.FindInstanceOf(ClassOf<TObject>()), 0);
  // From index 1 there is just Inner, whose class descends from TObject but is not exactly
  // TObject.
  EXPECT_EQ(L.FindInstanceOf(ClassOf<TObject>(), true, 1), -1);
  EXPECT_EQ(L.FindInstanceOf(ClassOf<TObject>(), false, 1), 1);
}

}  // namespace

namespace {

TEST(ThreadList, DuplicatesPolicyAndLocking) {
  enum { dupIgnore, dupAccept, dupError };  // the values of the string lists' TDuplicates
  TThreadList L;
  L.Add(P(1));
  L.Add(P(1));
  EXPECT_EQ(L.LockList()->Count(), 1);
  L.UnlockList();
  L.SetDuplicates(dupAccept);
  L.Add(P(1));
  EXPECT_EQ(L.LockList()->Count(), 2);
  L.UnlockList();
  L.SetDuplicates(dupError);
  try {
    // This first Add succeeds and the second one throws, so the list then holds 1, 1 and 0x1F: the
    // 3 items expected below.
    L.Add(P(0x1F));
    L.Add(P(0x1F));
    ADD_FAILURE();
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "List does not allow duplicates ($01F)");
  }
  // Workers adding while another thread holds the list wait for it.
  TList* Held = L.LockList();
  // The worker blocks in its first Add until UnlockList. It also shows that the Add that threw
  // gave its lock back, or join would wait forever.
  std::thread Worker([&] {
    for (intptr_t i = 100; i < 200; ++i) L.Add(P(i));
  });
  const int32_t Before = Held->Count();
  EXPECT_EQ(Before, 3);
  L.UnlockList();
  Worker.join();
  EXPECT_EQ(L.LockList()->Count(), 103);
  L.UnlockList();
}

class TRefItem : public TInterfacedObject {
 public:
  explicit TRefItem(int* Alive) : FAlive(Alive) { ++*FAlive; }
  ~TRefItem() override { --*FAlive; }

 private:
  int* FAlive;
};

TEST(InterfaceList, HoldsCountedReferences) {
  int Alive = 0;
  TInterfacePtr<TInterfaceList> List(new TInterfaceList);
  auto* A = new TRefItem(&Alive);
  auto* B = new TRefItem(&Alive);
  List->Add(A);
  List->Add(B);
  List->Add(A);
  // One reference per entry: A is listed twice.
  EXPECT_EQ(A->RefCount(), 2);
  EXPECT_EQ(List->IndexOf(A), 0);
  EXPECT_EQ(List->Remove(A), 0);
  // Removing the first A leaves B, A.
  EXPECT_EQ(List->IndexOf(A), 1);
  List->Delete(0);  // B's only reference
  EXPECT_EQ(Alive, 1);
  EXPECT_THROW(List->Get(1), EListError);
  List.Reset();  // the list goes, and with it the last reference to A
  EXPECT_EQ(Alive, 0);
}

}  // namespace

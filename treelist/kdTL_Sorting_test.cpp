// Tree list sorting: the value comparison, the tie-break, sorting by level and by several
// columns, OnCompare, and the automatic re-sorting of TkdTreeList.
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "treelist/kdTL_TestUtil.h"

namespace {

using kdtl_test::Build;
using kdtl_test::ChildNames;

TEST(TreeListSortingTest, VariantCompareCases) {
  struct Case {
    const char* Name;
    Variant A, B;
    int32_t Result;
  };
  const Case Cases[] = {
      {"equal texts", Variant("abc"), Variant("abc"), 0},
      {"texts in byte order", Variant("B"), Variant("a"), -1},
      {"longer text after its prefix", Variant("ab"), Variant("a"), 1},
      {"integers", Variant(int64_t{-5}), Variant(int64_t{3}), -1},
      {"integers past 32 bits", Variant(int64_t{1} << 40), Variant(int64_t{-(int64_t{1} << 40)}), 1},
      {"integer and double", Variant(int64_t{2}), Variant(2.5), -1},
      {"numeric text against a number", Variant("10"), Variant(int64_t{9}), 1},
      {"Null first", Variant::Null(), Variant("a"), -1},
      {"Null against Null", Variant::Null(), Variant::Null(), 0},
      {"anything after Null", Variant(int64_t{1}), Variant::Null(), 1},
      {"text that is no number against a number", Variant("abc"), Variant(int64_t{5}), -1},
      {"number against a text that is no number", Variant(int64_t{5}), Variant("abc"), -1},
  };
  for (const Case& C : Cases) EXPECT_EQ(VariantCompare(C.A, C.B), C.Result) << C.Name;
}

// Equal keys keep creation order, whatever the list's order before the sort and wherever
// the nodes happen to lie in memory.
TEST(TreeListSortingTest, EqualKeysFollowCreationOrderInEveryRun) {
  for (bool Ansi : {false, true}) {
    SCOPED_TRACE(Ansi ? "aoAnsiSort" : "byte order");
    std::vector<std::string> Orders;
    for (int Run = 0; Run < 3; ++Run) {
      TkdTreeList Tree(nullptr);
      if (Ansi) Tree.SetOptionsEx(Tree.GetOptionsEx() + aoAnsiSort);
      std::vector<TkdTreeListNode*> Padding;  // shifts the addresses from run to run
      for (int I = 0; I < Run * 7; ++I) Padding.push_back(Tree.Add());
      for (TkdTreeListNode* P : Padding) P->Free();
      auto N = Build(Tree, {"k1", "k2", "k0", "k3", "k4"});
      const char* Keys[] = {"x", "x", "a", "x", "a"};
      for (int I = 0; I < 5; ++I) {
        N[static_cast<size_t>(I)]->SetString(1, Keys[I]);
        N[static_cast<size_t>(I)]->SetString(2, std::to_string((I * 3 + Run) % 5));
      }
      Tree.SortNodes(-1, 2, Run % 2 == 1);  // another order first
      Tree.SortNodes(-1, 1, false);
      Orders.push_back(ChildNames(Tree, nullptr));
    }
    EXPECT_EQ(Orders[0], "k0 k4 k1 k2 k3");
    EXPECT_EQ(Orders[1], Orders[0]);
    EXPECT_EQ(Orders[2], Orders[0]);
  }
}

// The serials run out: the nodes are numbered again in their order, so equal keys still
// follow the order the nodes were made in.
TEST(TreeListSortingTest, EqualKeysFollowCreationOrderAcrossTheEndOfTheSerials) {
  struct TSerialTree : TkdTreeList {
    using TCustomkdTreeList::SetNextSerial;
    using TkdTreeList::TkdTreeList;
  };
  TSerialTree Tree(nullptr);
  Tree.SetNextSerial(UINT32_MAX - 2);
  auto N = Build(Tree, {"k0", "k1", "k2", "k3", "k4"});
  const char* Keys[] = {"x", "a", "x", "a", "x"};
  for (size_t I = 0; I < 5; ++I) N[I]->SetString(1, Keys[I]);
  for (TkdTreeListNode* Node : N) EXPECT_LT(Node->GetSerial(), 5u);
  Tree.SortNodes(-1, 1, false);
  EXPECT_EQ(ChildNames(Tree, nullptr), "k1 k3 k0 k2 k4");
  Tree.SortNodes(-1, 1, true);
  EXPECT_EQ(ChildNames(Tree, nullptr), "k0 k2 k4 k1 k3");
}

// Lists short and long (a long one compares copies of its texts, a short one the texts in
// place), in every level of a tree, by bytes and by the locale: each list ends in the
// comparison's order, equal texts in creation order.
TEST(TreeListSortingTest, ShortAndLongListsAtEveryLevelEndInOrder) {
  for (bool Ansi : {false, true})
    for (int Size : {9, 300}) {
      SCOPED_TRACE(std::string(Ansi ? "aoAnsiSort " : "bytes ") + std::to_string(Size));
      TkdTreeList Tree(nullptr);
      if (Ansi) Tree.SetOptionsEx(Tree.GetOptionsEx() + aoAnsiSort);
      std::mt19937 Random(7);
      auto Text = [&] {
        const std::string Parts[] = {"b", "A", "a", "B", Cp1251("ж"), "item", "Item", "x1", "x10"};
        return Parts[Random() % 9] + Parts[Random() % 9];
      };
      Tree.BeginUpdate();
      for (int R = 0; R < 3; ++R) {
        TkdTreeListNode* Root = Tree.Add();
        Root->SetString(0, Text());
        for (int I = 0; I < Size; ++I) {
          TkdTreeListNode* Item = Root->AddChild();
          Item->SetString(0, Text());
          for (int M = 0; M < 3; ++M) Item->AddChild()->SetString(0, Text());
        }
      }
      Tree.SortNodes(-1, 0, false);
      Tree.EndUpdate();
      auto Check = [&](TkdTreeListNode* Parent) {
        for (int32_t I = 1; I < Parent->GetCount(); ++I) {
          const TkdTreeListNode *A = Parent->GetItem(I - 1), *B = Parent->GetItem(I);
          const int32_t C =
              Ansi ? AnsiCompareStr(A->GetString(0), B->GetString(0)) : A->GetString(0).compare(B->GetString(0));
          ASSERT_TRUE(C < 0 || (C == 0 && A->GetSerial() < B->GetSerial()))
              << A->GetString(0) << " before " << B->GetString(0);
        }
      };
      for (int32_t R = 0; R < Tree.GetCount(); ++R) {
        Check(Tree.GetItem(R));
        for (int32_t I = 0; I < Tree.GetItem(R)->GetCount(); ++I) Check(Tree.GetItem(R)->GetItem(I));
      }
    }
}

TEST(TreeListSortingTest, AnsiSortUsesTheLocaleCaseInsensitiveKeysAreEqual) {
  struct Case {
    const char* Name;
    TkdTreeListOptionsEx Ex;
    TkdTreeListOptions Options;
    const char* Sorted;
  };
  const Case Cases[] = {
      {"byte order", {}, {}, "A B Beta a b beta"},
      {"case-insensitive keys: equal ones by creation", {}, {aoCaseInsensitive}, "a A b B beta Beta"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TkdTreeList Tree(nullptr);
    Tree.SetOptions(Tree.GetOptions() + C.Options);
    Build(Tree, {"b", "a", "beta", "B", "A", "Beta"});
    Tree.SortNodes(-1, 0, false);
    EXPECT_EQ(ChildNames(Tree, nullptr), C.Sorted);
  }
  // The locale keeps a letter's cases together and orders the alphabet, also in Russian,
  // where the byte order puts Ё before А and lower case after all capitals.
  TkdTreeList Tree(nullptr);
  Tree.SetOptionsEx(Tree.GetOptionsEx() + aoAnsiSort);
  Build(Tree, {"b", Cp1251("ж"), "a", Cp1251("Ё"), "B", Cp1251("А"), Cp1251("е"), "A"});
  Tree.SortNodes(-1, 0, false);
  std::string Sorted = ChildNames(Tree, nullptr);
  EXPECT_EQ(Sorted.substr(0, 3) == "a A" || Sorted.substr(0, 3) == "A a", true) << Sorted;
  EXPECT_EQ(Sorted.find(Cp1251("А")) < Sorted.find(Cp1251("е")), true) << Sorted;
  EXPECT_EQ(Sorted.find(Cp1251("е")) < Sorted.find(Cp1251("Ё")), true) << Sorted;
  EXPECT_EQ(Sorted.find(Cp1251("Ё")) < Sorted.find(Cp1251("ж")), true) << Sorted;
}

// Null keys: first ascending, last descending.
class TNullKeyTree : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  Variant GetNodeSortValue(const TkdTreeListNode* Node, int32_t ValueIndex) override {
    std::string Text = GetNodeString(Node, ValueIndex);
    return Text == "null" ? Variant::Null() : Variant(Text);
  }
};

TEST(TreeListSortingTest, NullSortsFirstAscendingAndLastDescending) {
  TNullKeyTree Tree(nullptr);
  Build(Tree, {"b", "null", "a"});
  Tree.SortNodes(-1, 0, false);
  EXPECT_EQ(ChildNames(Tree, nullptr), "null a b");
  Tree.SortNodes(-1, 0, true);
  EXPECT_EQ(ChildNames(Tree, nullptr), "b a null");
}

TEST(TreeListSortingTest, SortingByLevel) {
  struct Case {
    int32_t Level;
    const char* Roots;
    const char* Children;  // of the root "y"
    const char* Grandchildren;
  };
  const Case Cases[] = {
      {-1, "x y", "y1 y2", "g1 g2"},
      {0, "x y", "y2 y1", "g2 g1"},
      {1, "y x", "y1 y2", "g2 g1"},
      {2, "y x", "y2 y1", "g1 g2"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE("level " + std::to_string(C.Level));
    TkdTreeList Tree(nullptr);
    auto N = Build(Tree, {"y", " y2", "  g2", "  g1", " y1", "x"});
    Tree.SortNodes(C.Level, 0, false);
    EXPECT_EQ(ChildNames(Tree, nullptr), C.Roots);
    EXPECT_EQ(ChildNames(Tree, N[0]), C.Children);
    EXPECT_EQ(ChildNames(Tree, N[1]), C.Grandchildren);
  }
}

// Whatever OnCompare answers (random, inconsistent, extreme values), the sort ends and
// leaves the same nodes in the list; an answer of 0 falls to the tie-break.
TEST(TreeListSortingTest, AnyOnCompareEndsWithTheSameNodes) {
  TkdTreeList Tree(nullptr);
  std::vector<TkdTreeListNode*> Nodes;
  for (int I = 0; I < 1000; ++I) Nodes.push_back(Tree.Add());
  std::mt19937 Random(7);
  Tree.OnCompare = [&](TObject*, TkdTreeListNode*, TkdTreeListNode*, int32_t& Compare) {
    const int32_t Answers[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
    Compare = Answers[Random() % 5];
  };
  Tree.SortNodes(-1, 0, false);
  std::set<TkdTreeListNode*> After;
  for (int32_t I = 0; I < Tree.GetCount(); ++I) After.insert(Tree.GetItem(I));
  EXPECT_EQ(After, std::set<TkdTreeListNode*>(Nodes.begin(), Nodes.end()));
  for (int32_t I = 0; I < Tree.GetCount(); ++I) EXPECT_EQ(Tree.GetItem(I)->GetIndex(), I);
  Tree.OnCompare = [](TObject*, TkdTreeListNode*, TkdTreeListNode*, int32_t& Compare) { Compare = 0; };
  Tree.SortNodes(-1, 0, false);
  for (int32_t I = 0; I < Tree.GetCount(); ++I) EXPECT_EQ(Tree.GetItem(I), Nodes[static_cast<size_t>(I)]);
}

TkdTreeListColumn* AddColumn(TkdTreeList& Tree, const char* Name) {
  TkdTreeListColumn* Column = Tree.CreateColumn();
  Column->SetName(Name);
  return Column;
}

TEST(TreeListSortingTest, SortedColumnsDriveTheAutomaticSort) {
  TkdTreeList Tree(nullptr);
  Tree.SetOptions(Tree.GetOptions() + aoAutoSort);
  TkdTreeListColumn* First = AddColumn(Tree, "First");
  TkdTreeListColumn* Second = AddColumn(Tree, "Second");
  auto N = Build(Tree, {"b", "a", "c"});
  const char* Seconds[] = {"2", "3", "1"};
  for (int I = 0; I < 3; ++I) N[static_cast<size_t>(I)]->SetString(1, Seconds[I]);
  Tree.RefreshSorting();  // nothing is sorted yet
  EXPECT_EQ(ChildNames(Tree, nullptr), "b a c");
  First->SetSorted(csUp);
  EXPECT_EQ(ChildNames(Tree, nullptr), "a b c");
  Second->SetSorted(csDown);  // without aoMultiSort this replaces the first
  EXPECT_EQ(First->GetSorted(), csNone);
  EXPECT_EQ(ChildNames(Tree, nullptr), "a b c");  // 3 2 1
  First->SetSorted(csDown);
  EXPECT_EQ(ChildNames(Tree, nullptr), "c b a");
  First->SetSorted(csNone);  // none remains: the order stays
  EXPECT_EQ(Tree.GetSortedColumnCount(), 0);
  EXPECT_EQ(ChildNames(Tree, nullptr), "c b a");
}

TEST(TreeListSortingTest, MultiSortComparesTheSortedColumnsInOrder) {
  TkdTreeList Tree(nullptr);
  Tree.SetOptions(Tree.GetOptions() + aoAutoSort);
  Tree.SetOptionsEx(Tree.GetOptionsEx() + aoMultiSort);
  TkdTreeListColumn* Group = AddColumn(Tree, "Group");
  TkdTreeListColumn* Name = AddColumn(Tree, "Name");
  auto N = Build(Tree, {"y", "x", "y", "x"});
  const char* Names[] = {"1", "2", "3", "4"};
  for (int I = 0; I < 4; ++I) N[static_cast<size_t>(I)]->SetString(1, Names[I]);
  Tree.FSortingByShiftClick = true;  // adds sort columns as a Shift+click does
  Group->SetSorted(csUp);
  Name->SetSorted(csDown);
  Tree.FSortingByShiftClick = false;
  ASSERT_EQ(Tree.GetSortedColumnCount(), 2);
  // "SortedOrder" is stored for both, as their places in the sort.
  EXPECT_TRUE(Group->HasStoredSortedOrder());
  EXPECT_EQ(Group->GetSortedOrder(), 0);
  EXPECT_EQ(Name->GetSortedOrder(), 1);
  std::string Order;
  for (int32_t I = 0; I < Tree.GetCount(); ++I) Order += Tree.GetItem(I)->GetString(0) + Tree.GetItem(I)->GetString(1);
  EXPECT_EQ(Order, "x4x2y3y1");
}

TEST(TreeListSortingTest, AutoSortRefreshSortsOnceWhenTheUpdateCloses) {
  TkdTreeList Tree(nullptr);
  Tree.SetOptions(Tree.GetOptions() + aoAutoSort);
  AddColumn(Tree, "Text")->SetSorted(csUp);
  auto N = Build(Tree, {"a", "b", "c"});
  N[0]->SetString(0, "z");  // without aoAutoSortRefresh: only RefreshSorting sorts
  EXPECT_EQ(ChildNames(Tree, nullptr), "z b c");
  Tree.RefreshSorting();
  EXPECT_EQ(ChildNames(Tree, nullptr), "b c z");
  Tree.SetOptionsEx(Tree.GetOptionsEx() + aoAutoSortRefresh);
  int Sorts = 0;
  Tree.OnCompare = [&](TObject*, TkdTreeListNode* A, TkdTreeListNode* B, int32_t& Compare) {
    ++Sorts;
    Compare = A->GetString(0).compare(B->GetString(0));
  };
  Tree.BeginUpdate();
  N[1]->SetString(0, "y");
  N[2]->SetString(0, "a");
  Tree.Add()->SetString(0, "m");
  EXPECT_EQ(Sorts, 0);
  Tree.EndUpdate();
  EXPECT_GT(Sorts, 0);
  EXPECT_EQ(ChildNames(Tree, nullptr), "a m y z");
  N[0]->SetString(0, "b");  // outside an update: at once
  EXPECT_EQ(ChildNames(Tree, nullptr), "a b m y");
}

}  // namespace

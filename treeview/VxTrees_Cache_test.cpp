// Positions, rectangles and hit testing; the position cache and its worker thread;
// very tall trees; scrolling.
#include <gtest/gtest.h>

#include <random>

#include "classlib/ImageList.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTreesTestUtil.h"

using namespace klv::treeview::testutil;

namespace {

constexpr uint32_t WaitMs = 20000;

class CacheTest : public TreeTest {
 protected:
  // The node at an absolute position by walking every displayed node (the reference).
  PVxNode WalkTo(int64_t Y, int64_t* Top) {
    int64_t T = 0;
    for (PVxNode N = Tree->FirstVisibleNodeUninitialized(); N; N = Tree->NextVisibleNodeUninitialized(N)) {
      if (Y < T + N->NodeHeight) {
        *Top = T;
        return N;
      }
      T += N->NodeHeight;
    }
    return nullptr;
  }
  // Variable heights so that positions are not just index * height.
  void MixedHeights(uint32_t Count) {
    Tree->OnInitNode = [](TBaseVxTree* T, PVxNode P, PVxNode N, TVxNodeInitStates& S) {
      if (!P && N->Index % 7 == 0) S.Include(ivsHasChildren);
    };
    Tree->OnInitChildren = [](TBaseVxTree*, PVxNode, uint32_t& C) { C = 3; };
    Tree->SetRootNodeCount(Count);
    Tree->BeginUpdate();
    int I = 0;
    for (PVxNode N = Tree->FirstNode(); N; N = Tree->NextSiblingOf(N), ++I) {
      Tree->SetNodeHeight(N, 10 + I % 13);
      if (I % 7 == 0 && I % 2 == 0) Tree->ToggleExpansion(N);
    }
    Tree->EndUpdate();
  }
  void ExpectExact(int Samples, uint32_t Seed) {
    std::mt19937 Rng(Seed);
    const int64_t Range = Tree->GetRangeY();
    for (int I = 0; I < Samples; ++I) {
      const int64_t Y = std::uniform_int_distribution<int64_t>(0, Range - 1)(Rng);
      int64_t Top = -1, RefTop = -2;
      PVxNode N = Tree->NodeAtPosition(0, Y, false, &Top);
      PVxNode Ref = WalkTo(Y, &RefTop);
      ASSERT_EQ(N, Ref) << "at " << Y;
      ASSERT_EQ(Top, RefTop) << "at " << Y;
      ASSERT_EQ(Tree->NodeTopAbsolute(N), RefTop) << "at " << Y;
    }
  }
};

TEST_F(CacheTest, NoCacheUpTo2000DisplayedNodes) {
  Tree->SetRootNodeCount(2000);
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  EXPECT_FALSE(Tree->HasState(tsUseCache));
  EXPECT_EQ(Tree->PositionCacheSize(), 0u);
}

TEST_F(CacheTest, TwoThousandAndOneNodesGiveTwoEntriesWithoutClosingEntry) {
  Tree->SetRootNodeCount(2001);
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  klv::platform::test::PumpMessages();
  EXPECT_TRUE(Tree->HasState(tsUseCache));
  EXPECT_EQ(Tree->CacheEntryCount(), 2u);
  EXPECT_EQ(Tree->PositionCacheSize(), 2u);
  // The last node, found through the second entry.
  EXPECT_EQ(Tree->NodeAtPosition(0, 18 * 2000 + 5, false, nullptr)->Index, 2000u);
  EXPECT_EQ(Tree->NodeAtPosition(0, 18 * 2001, false, nullptr), nullptr);
}

TEST_F(CacheTest, ExactWithTheCacheValidAndInvalid) {
  MixedHeights(30000);
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  ASSERT_TRUE(Tree->HasState(tsUseCache));
  EXPECT_GT(Tree->PositionCacheSize(), 10u);
  ExpectExact(300, 1);
  // Invalid: the cache is not consulted and the answers stay the same.
  Tree->InvalidateCache();
  EXPECT_FALSE(Tree->HasState(tsUseCache));
  ExpectExact(300, 1);
}

TEST_F(CacheTest, DisplayRectAgreesWithNodeAtPosition) {
  MixedHeights(10000);
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  Tree->SetOffsetY(-50000);
  ASSERT_EQ(Tree->GetOffsetY(), -50000);
  int64_t Top = 0;
  PVxNode N = Tree->NodeAtPosition(0, 100, true, &Top);
  ASSERT_NE(N, nullptr);
  const TRect R = Tree->GetDisplayRect(N, NoColumn, false);
  EXPECT_EQ(R.top, Top);
  EXPECT_EQ(R.bottom - R.top, N->NodeHeight);
  EXPECT_LE(R.top, 100);
  EXPECT_GT(R.bottom, 100);
}

TEST_F(CacheTest, MutatingWhileTheWorkerRunsLosesNothing) {
  // Changes come while validations are queued or running; every answer must stay exact
  // (run under AddressSanitizer as well).
  MixedHeights(60000);
  std::mt19937 Rng(7);
  for (int Round = 0; Round < 40; ++Round) {
    switch (Round % 4) {
      case 0: Tree->AppendChild(nullptr); break;
      case 1: Tree->DeleteNode(Tree->GetRootNode()->LastChild); break;
      case 2: Tree->ToggleExpansion(Tree->GetRootNode()->FirstChild); break;
      default: {
        PVxNode N = Tree->NodeAtPosition(0, std::uniform_int_distribution<int64_t>(0, 100000)(Rng), false, nullptr);
        if (N) Tree->SetNodeHeight(N, N->NodeHeight + 1);
        break;
      }
    }
    // Pump half of the rounds so that the worker's reports interleave with changes.
    if (Round % 2) klv::platform::test::PumpMessages();
    ExpectExact(20, static_cast<uint32_t>(Round));
  }
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  EXPECT_TRUE(Tree->HasState(tsUseCache));
  ExpectExact(200, 99);
}

TEST_F(CacheTest, HaltedHalfwayTheBuildResumesAndStaysExact) {
  MixedHeights(200000);
  // Halt at once: the worker may be anywhere in its build.
  Tree->HaltCacheValidation();
  EXPECT_FALSE(Tree->HasState(tsUseCache));
  EXPECT_FALSE(Tree->HasState(tsValidating));
  ExpectExact(50, 3);
  Tree->StartCacheValidation();
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  EXPECT_TRUE(Tree->HasState(tsUseCache));
  ExpectExact(50, 4);
}

TEST_F(CacheTest, HaltingWhileTheWorkerTakesTheTreeLeavesItAlone) {
  // Halting must not return while the worker walks the tree: the caller changes the
  // structure next. Queue and halt at once, many times, so that the worker now and then
  // takes the tree out of its queue in the middle of the halt.
  MixedHeights(3000);
  for (int Round = 0; Round < 10000; ++Round) {
    Tree->InvalidateCache();
    Tree->StartCacheValidation();
    Tree->HaltCacheValidation();
    ASSERT_NE(WorkerCurrentTree(), Tree) << "round " << Round;
    ASSERT_FALSE(Tree->HasState(tsUseCache)) << "round " << Round;
  }
  Tree->StartCacheValidation();
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  klv::platform::test::PumpMessages();
  EXPECT_TRUE(Tree->HasState(tsUseCache));
  ExpectExact(50, 5);
}

TEST_F(CacheTest, WorkerReportAppliesStates) {
  Tree->ChangeTreeStates({tsStopValidation, tsValidating, tsValidationNeeded}, {});
  SendMessage(Tree->GetHandle(), WM_CHANGESTATE, 2, 13);
  EXPECT_TRUE(Tree->HasState(tsUseCache));
  EXPECT_FALSE(Tree->HasState(tsStopValidation));
  EXPECT_FALSE(Tree->HasState(tsValidating));
  EXPECT_FALSE(Tree->HasState(tsValidationNeeded));
}

TEST_F(CacheTest, TwoTreesQueuedAreBothValidated) {
  auto* Second = new TTestTree(Form.get());
  Second->SetParent(Form.get());
  Second->HandleNeeded();
  Tree->SetRootNodeCount(5000);
  Second->SetRootNodeCount(5000);
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  ASSERT_TRUE(Second->WaitForCacheValidation(WaitMs));
  EXPECT_TRUE(Tree->HasState(tsUseCache));
  EXPECT_TRUE(Second->HasState(tsUseCache));
  TObject::Free(Second);
}

TEST_F(CacheTest, DestroyingATreeDuringItsValidation) {
  auto* Big = new TTestTree(Form.get());
  Big->SetParent(Form.get());
  Big->HandleNeeded();
  Big->SetRootNodeCount(2000000);
  TObject::Free(Big);  // stops the build, waits for the worker's report, then frees
  EXPECT_NE(WorkerCurrentTree(), Big);
}

// ---------------------------------------------------------------------------------------
// Very tall trees: 64-bit heights and offsets.

TEST_F(CacheTest, TwoHundredMillionRowsOfHeightScroll) {
  // 60,000 nodes of 60,000 pixels: the height of 200,000,000 rows of 18 pixels.
  Tree->SetRootNodeCount(60000);
  Tree->BeginUpdate();
  for (PVxNode N = Tree->FirstNode(); N; N = Tree->NextSiblingOf(N)) Tree->SetNodeHeight(N, 60000);
  Tree->EndUpdate();
  const int64_t Total = 60000LL * 60000;
  EXPECT_EQ(Tree->GetRangeY(), Total);
  EXPECT_GE(Total, int64_t(200000000) * 18);
  ASSERT_TRUE(Tree->WaitForCacheValidation(WaitMs));
  // To the bottom: the offset is exact and the last node sits at the window's bottom.
  Tree->SetOffsetY(-Total);
  const int32_t CH = Tree->GetClientHeight();
  EXPECT_EQ(Tree->GetOffsetY(), CH - Total);
  int64_t Top = 0;
  PVxNode Bottom = Tree->NodeAtPosition(0, CH - 1, true, &Top);
  ASSERT_NE(Bottom, nullptr);
  EXPECT_EQ(Bottom->Index, 59999u);
  // A node in the middle, above 2^32 pixels, is brought into view exactly.
  PVxNode Middle = Tree->GetRootNode()->FirstChild;
  for (int I = 0; I < 50000; ++I) Middle = Middle->NextSibling;
  Tree->SetTopNode(Middle);
  EXPECT_EQ(Tree->GetOffsetY(), -50000LL * 60000);
  EXPECT_EQ(Tree->GetTopNode(), Middle);
  const TRect R = Tree->GetDisplayRect(Middle, NoColumn, false);
  EXPECT_EQ(R.top, 0);
  // The scroll bar holds a scaled position (32 bits), in proportion.
  SCROLLINFO Info{};
  Info.cbSize = sizeof(Info);
  Info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(Tree->GetHandle(), SB_VERT, &Info));
  EXPECT_GT(Info.nMax, 0);
  EXPECT_NEAR(static_cast<double>(Info.nPos) / Info.nMax, 50000.0 / 60000.0, 0.001);
}

// ---------------------------------------------------------------------------------------
// Rectangles, hit testing, offsets.

TEST_F(CacheTest, EmptyTree) {
  EXPECT_EQ(Tree->NodeAtPosition(0, 0, true, nullptr), nullptr);
  Tree->RefreshScrollBars(false);
  EXPECT_EQ(Tree->GetRangeY(), 0);
  EXPECT_EQ(Tree->TreeExtentRect().bottom, Tree->GetClientHeight());
}

TEST_F(CacheTest, HitZones) {
  Tree->OnInitNode = [](TBaseVxTree* T, PVxNode P, PVxNode N, TVxNodeInitStates& S) {
    if (!P) S.Include(ivsHasChildren);
    T->SetCheckType(N, chtCheckBox);
  };
  Tree->OnInitChildren = [](TBaseVxTree*, PVxNode, uint32_t& C) { C = 2; };
  Tree->GetTreeOptions()->SetMiscOptions(Tree->MiscOptions() + toCheckSupport);
  Tree->SetRootNodeCount(3);
  PVxNode A = Tree->FirstNode();
  Tree->ToggleExpansion(A);
  const int32_t CheckW = Tree->GetCheckImages()->GetWidth() + 2;
  struct Case {
    const char* Name;
    int X, Y;
    THitPositions Expected;
  };
  // Level 0 with toShowRoot: button in 0..17; level 1: indent 0..17, button 18..35.
  const Case Cases[] = {
      {"button", 5, 5, {hpOnItem, hpOnItemButton}},
      {"indent of a child", 5, 18 + 5, {hpOnItem, hpOnItemIndent}},
      {"check box", 18 + 4 + 2, 5, {hpOnItem, hpOnItemCheckbox}},
      {"label", 18 + 4 + CheckW + 10, 5, {hpOnItem, hpOnItemLabel}},
      {"right of the label", 18 + 4 + CheckW + 60, 5, {hpOnItem, hpOnItemRight}},
      {"below the last node", 50, 18 * 5 + 10, {hpNowhere}},
      {"above", 50, -3, {hpAbove}},
      {"left", -3, 5, {hpToLeft}},
  };
  for (const Case& C : Cases) {
    THitInfo Hit;
    Tree->HitTestAt(C.X, C.Y, Hit, true);
    EXPECT_EQ(Hit.HitPositions, C.Expected) << C.Name;
  }
}

TEST_F(CacheTest, CollapsedChildHasAnEmptyRectangle) {
  Tree->OnInitNode = [](TBaseVxTree*, PVxNode P, PVxNode, TVxNodeInitStates& S) {
    if (!P) S.Include(ivsHasChildren);
  };
  Tree->OnInitChildren = [](TBaseVxTree*, PVxNode, uint32_t& C) { C = 2; };
  Tree->SetRootNodeCount(2);
  PVxNode Child = Tree->FirstChildOf(Tree->FirstNode());
  const TRect R = Tree->GetDisplayRect(Child, NoColumn, false);
  EXPECT_EQ(R.left | R.top | R.right | R.bottom, 0);
  // Item queries of the common tree-view control.
  RECT Q{};
  std::memcpy(&Q, &Child, sizeof(Child));
  EXPECT_EQ(SendMessage(Tree->GetHandle(), TVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&Q)), 1);
  EXPECT_EQ(Q.left | Q.top | Q.right | Q.bottom, 0);
  EXPECT_EQ(SendMessage(Tree->GetHandle(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(Tree->FirstNode())),
            0);
  EXPECT_EQ(SendMessage(Tree->GetHandle(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(Child)),
            reinterpret_cast<LRESULT>(Tree->FirstNode()));
  char Buffer[4];
  TVITEMA Item{};
  Item.mask = TVIF_HANDLE | TVIF_TEXT;
  Item.hItem = Child;
  Item.pszText = Buffer;
  Item.cchTextMax = 4;
  Tree->NodeText = u"longer";
  EXPECT_EQ(SendMessage(Tree->GetHandle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&Item)), 1);
  EXPECT_STREQ(Buffer, "lon");
}

TEST_F(CacheTest, OffsetsAreClamped) {
  Tree->SetRootNodeCount(100);
  Tree->SetOffsetY(50);
  EXPECT_EQ(Tree->GetOffsetY(), 0);
  Tree->SetOffsetY(-1000000);
  EXPECT_EQ(Tree->GetOffsetY(), Tree->GetClientHeight() - 1800);
  EXPECT_FALSE(Tree->SetOffsetY(-1000000));  // already there
  Tree->SetRootNodeCount(2);
  EXPECT_EQ(Tree->GetOffsetY(), 0);  // shorter than the window
}

TEST_F(CacheTest, CenteredBringIntoViewScrollsEvenWhenVisible) {
  Tree->SetRootNodeCount(100);
  PVxNode N = Tree->FirstNode();
  for (int I = 0; I < 20; ++I) N = Tree->NextNode(N);
  Tree->SetOffsetY(-18 * 15);
  EXPECT_TRUE(Tree->BringNodeIntoView(N, true));
  const TRect R = Tree->GetDisplayRect(N, NoColumn, false);
  EXPECT_EQ(R.bottom, Tree->GetClientHeight() / 2);
}

}  // namespace

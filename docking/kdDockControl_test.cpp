// The dock tree: the layouts docking builds and dissolves, refused docks, the side
// container's arithmetic and the tab container.
#include "docking/kdDockControl.h"

#include <gtest/gtest.h>

#include <functional>

#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "docking/DockTestUtil.h"
#include "platform/user_testing.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockPanel.h"

using namespace klv::docking::testutil;

namespace {

class DockTree : public DockFixture {};

TEST_F(DockTree, NewControlDefaults) {
  TkdLayoutDockSite L(Form.get());
  EXPECT_EQ(L.GetWidth(), 300);
  EXPECT_EQ(L.GetHeight(), 200);
  EXPECT_EQ(L.GetAllowDock(), kdAllDockTypes());
  EXPECT_EQ(L.GetAllowDockClients(), kdAllDockTypes());
  EXPECT_FALSE(L.GetAllowDock().Contains(dtNone));
  EXPECT_EQ(L.GetCaptionButtons(), kdAllCaptionButtons());
  EXPECT_EQ(L.GetImageIndex(), -1);
  EXPECT_EQ(L.GetAutoHidePosition(), ahpUndefined);
  EXPECT_EQ(L.GetDockState(), 1);
  EXPECT_EQ(P(1)->GetWidth(), 185);
  EXPECT_EQ(P(1)->GetHeight(), 140);
}

TEST_F(DockTree, OwnerMustBeAForm) {
  TComponent NotAForm(nullptr);
  int32_t Before = kdDockingController()->DockControlCount();
  try {
    TkdDockPanel Bad(&NotAForm);
    FAIL() << "constructed";
  } catch (const EkdDockingError& E) {
    EXPECT_STREQ(E.what(), "The Owner of the TkdCustomDockControl must be TCustomForm.");
  }
  EXPECT_EQ(kdDockingController()->DockControlCount(), Before);
}

// Each step of the worked cases, with the tree after it; after every step no control
// has two parents.
TEST_F(DockTree, SiteLayoutsAreBuiltAndDissolved) {
  struct Step {
    int Panel;
    TkdDockingType Type;  // dtNone: undock
    const char* Tree;
  };
  const Step Steps[] = {
      {1, dtLeft, "S[L:client P1:left]"},
      {2, dtBottom, "S[L:client[L:client P1:left] P2:bottom]"},
      {3, dtRight, "S[L:client[L:client[L:client P1:left] P2:bottom] P3:right]"},
      {3, dtNone, "S[L:client[L:client P1:left] P2:bottom]"},
      {2, dtNone, "S[L:client P1:left]"},
      {1, dtNone, "S"},
  };
  for (const Step& S : Steps) {
    if (S.Type == dtNone)
      P(S.Panel)->UnDock();
    else
      P(S.Panel)->DockTo(Site, S.Type, -1);
    EXPECT_EQ(Tree(), S.Tree) << "after panel " << S.Panel;
    EXPECT_EQ(TreeProblem(), "");
  }
}

TEST_F(DockTree, DissolvedSitesDieOnlyFromTheControllersMessage) {
  P(1)->DockTo(Site, dtLeft, -1);
  auto* Layout = dynamic_cast<TkdLayoutDockSite*>(Site->GetChild(0));
  ASSERT_NE(Layout, nullptr);
  const int32_t Count = kdDockingController()->DockControlCount();
  P(1)->UnDock();
  // Queued, still registered, out of the tree.
  EXPECT_TRUE(Layout->GetDestroying());
  EXPECT_EQ(Layout->GetDockState(), 0);
  EXPECT_EQ(kdDockingController()->DockControlCount(), Count);
  EXPECT_EQ(kdDockingController()->DestroyQueueCount(), 1);
  kdDockingController()->SendFreeMessage();
  EXPECT_EQ(kdDockingController()->DockControlCount(), Count - 1);
  EXPECT_EQ(kdDockingController()->DestroyQueueCount(), 0);
}

TEST_F(DockTree, DockingOnAPanelBuildsContainers) {
  struct Case {
    TkdDockingType Type;
    const char* Tree;
  };
  const Case Cases[] = {
      {dtLeft, "S[L:client H:left[P2:left P1:left]]"},       {dtRight, "S[L:client H:left[P1:left P2:left]]"},
      {dtTop, "S[L:client V:left[P2:top P1:top]]"},          {dtBottom, "S[L:client V:left[P1:top P2:top]]"},
      {dtClient, "S[L:client T:left[P1:client P2:client]]"},
  };
  for (const Case& C : Cases) {
    P(1)->DockTo(Site, dtLeft, -1);
    P(2)->DockTo(P(1), C.Type, -1);
    EXPECT_EQ(Tree(), C.Tree);
    EXPECT_EQ(TreeProblem(), "");
    // The second-last member leaving: the last takes the container's place and type.
    P(2)->UnDock();
    EXPECT_EQ(Tree(), "S[L:client P1:left]");
    EXPECT_EQ(TreeProblem(), "");
    P(1)->UnDock();
    kdDockingController()->FreeQueued();
  }
}

TEST_F(DockTree, TheLastMemberTakesTheContainersPlaceSizeAndActiveStatus) {
  P(1)->DockTo(Site, dtLeft, -1);
  P(2)->DockTo(P(1), dtBottom, -1);  // V[P1 P2]
  P(3)->DockTo(P(2), dtClient, -1);  // V[P1 T[P2 P3]]
  auto* V = dynamic_cast<TkdVertContainerDockSite*>(P(1)->ParentDockControl());
  ASSERT_NE(V, nullptr);
  auto* T = P(3)->GetTabContainer();
  ASSERT_NE(T, nullptr);
  V->SetActiveChild(T);
  ASSERT_EQ(V->GetActiveChild(), T);
  T->SetBounds(T->GetLeft(), T->GetTop(), T->GetWidth(), 90);
  const int32_t H = T->GetHeight(), OH = T->GetOriginalHeight();
  P(2)->UnDock();
  EXPECT_EQ(TreeText(V), "V:left[P1:top P3:client]");
  EXPECT_EQ(V->GetActiveChild(), P(3));
  EXPECT_EQ(P(3)->GetOriginalHeight(), OH);
  EXPECT_EQ(P(3)->GetHeight(), H);
  EXPECT_TRUE(T->GetDestroying());
  EXPECT_EQ(TreeProblem(), "");
}

// A panel floated out of a side container goes back between its former neighbours, even
// when that container was dissolved and built again meanwhile.
TEST_F(DockTree, AFloatedPanelReturnsBetweenItsNeighboursInARebuiltContainer) {
  const struct {
    const char* Name;
    std::function<void()> Restore;
  } Cases[] = {
      {"by code", [&] { P(2)->RestoreDockPosition(P(2)->DockPositionRecord()); }},
      {"by a double click on its floating caption",
       [&] {
         ASSERT_NE(P(2)->GetFloatForm(), nullptr);
         SendMessage(P(2)->GetFloatForm()->GetHandle(), WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
       }},
  };
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    P(1)->DockTo(Site, dtLeft, -1);
    P(2)->DockTo(P(1), dtBottom, -1);
    P(3)->DockTo(P(2), dtBottom, -1);
    ASSERT_EQ(Tree(), "S[L:client V:left[P1:top P2:top P3:top]]");
    P(2)->MakeFloating();
    // P3 leaves too: the container dissolves; P3 docked below P1 again builds a new one.
    P(3)->MakeFloating();
    kdDockingController()->FreeQueued();
    P(3)->DockTo(P(1), dtBottom, -1);
    ASSERT_EQ(Tree(), "S[L:client V:left[P1:top P3:top]]");
    T.Restore();
    EXPECT_EQ(Tree(), "S[L:client V:left[P1:top P2:top P3:top]]");
    EXPECT_EQ(TreeProblem(), "");
    for (int I = 3; I >= 1; --I) P(I)->UnDock();
    kdDockingController()->FreeQueued();
  }
}

TEST_F(DockTree, RefusedDocksChangeNothing) {
  P(1)->DockTo(Site, dtLeft, -1);
  P(2)->DockTo(P(1), dtBottom, -1);
  TOwned<TForm> Other = klv::classlib::testutil::PlainForm();
  auto* Foreign = new TkdDockPanel(Other.get());
  const std::string Before = Tree();
  auto* V = P(1)->ParentDockControl();

  P(3)->SetAllowDock(TkdDockingTypes{dtLeft});
  P(3)->DockTo(P(1), dtRight, -1);  // outside its AllowDock
  P(1)->SetAllowDockClients(TkdDockingTypes{dtLeft});
  P(4)->DockTo(P(1), dtRight, -1);    // outside the target's AllowDockClients
  V->DockTo(P(2), dtLeft, -1);        // onto a target inside itself
  Foreign->DockTo(P(1), dtLeft, -1);  // another form
  P(4)->DockTo(nullptr, dtLeft, -1);
  P(4)->DockTo(P(3), dtLeft, -1);  // onto a panel outside the tree
  EXPECT_EQ(Tree(), Before);
  EXPECT_EQ(P(3)->ParentDockControl(), nullptr);
  EXPECT_EQ(Foreign->ParentDockControl(), nullptr);
  EXPECT_EQ(TreeProblem(), "");
}

TEST_F(DockTree, AContainerTakesTheMembersOfAnotherOfItsKind) {
  P(1)->DockTo(Site, dtLeft, -1);
  P(2)->DockTo(P(1), dtClient, -1);  // T[P1 P2]
  P(3)->DockTo(Site, dtBottom, -1);
  P(4)->DockTo(P(3), dtClient, -1);  // T[P3 P4]
  auto* T2 = P(3)->GetTabContainer();
  // Docked onto P1: the members arrive next to P1, in their order.
  T2->DockTo(P(1), dtClient, -1);
  EXPECT_EQ(TreeText(P(1)->ParentDockControl()), "T:left[P1:client P3:client P4:client P2:client]");
  EXPECT_TRUE(T2->GetDestroying());
  EXPECT_EQ(TreeProblem(), "");
}

// ---------------------------------------------------------------------------------------
// Side container arithmetic

class SideContainer : public DockFixture {
 protected:
  SideContainer() : DockFixture(4) {}
  // P1 P2 P3 side by side in a horizontal container W wide.
  TkdHorizContainerDockSite* Three(int32_t W, int32_t A, int32_t B, int32_t C) {
    P(1)->DockTo(Site, dtLeft, -1);
    P(2)->DockTo(P(1), dtRight, -1);
    P(3)->DockTo(P(2), dtRight, -1);
    auto* H = dynamic_cast<TkdHorizContainerDockSite*>(P(1)->ParentDockControl());
    H->SetWidth(W);
    P(1)->SetOriginalWidth(A);
    P(2)->SetOriginalWidth(B);
    P(3)->SetOriginalWidth(C);
    H->UpdateChildrenLayout();
    return H;
  }
};

TEST_F(SideContainer, FreeSpaceIsSharedAndTheRemainderGoesFirst) {
  Three(300, 100, 100, 50);
  EXPECT_EQ(P(1)->GetWidth(), 118);
  EXPECT_EQ(P(2)->GetWidth(), 116);
  EXPECT_EQ(P(3)->GetWidth(), 66);
  EXPECT_EQ(P(1)->GetLeft(), 0);
  EXPECT_EQ(P(2)->GetLeft(), 118);
  EXPECT_EQ(P(3)->GetLeft(), 234);
}

TEST_F(SideContainer, ANewMemberKeepsItsLengthTheOthersShareTheRest) {
  auto* H = Three(400, 100, 100, 100);
  P(4)->SetOriginalWidth(120);
  P(4)->DockTo(P(3), dtRight, -1);
  EXPECT_EQ(H->GetChildCount(), 4);
  EXPECT_EQ(P(4)->GetWidth(), 120);
  EXPECT_EQ(P(1)->GetWidth() + P(2)->GetWidth() + P(3)->GetWidth() + P(4)->GetWidth(), 400);
}

TEST_F(SideContainer, SplitterLimitsAreStrict) {
  auto* H = Three(300, 100, 100, 100);
  const int32_t Min = P(2)->GetMinimizedWidth();
  const int32_t Room = P(2)->GetOriginalWidth() - Min;
  EXPECT_TRUE(H->CanResizeChild(P(1), Room - 1));
  EXPECT_FALSE(H->CanResizeChild(P(1), Room));  // the neighbour would sit at its minimum
  EXPECT_FALSE(H->CanResizeChild(P(3), 1));     // no neighbour after the last
  H->ResizeChild(P(1), 10);
  EXPECT_EQ(P(1)->GetWidth(), 110);
  EXPECT_EQ(P(2)->GetWidth(), 90);
  EXPECT_EQ(P(2)->GetLeft(), 110);
}

TEST_F(SideContainer, MaximizeShrinksTheOthersToTheirMinimum) {
  auto* H = Three(300, 100, 100, 100);
  H->SetActiveChild(P(2));
  EXPECT_EQ(P(1)->GetDockType(), dtLeft);
  EXPECT_EQ(P(2)->GetDockType(), dtClient);
  EXPECT_EQ(P(3)->GetDockType(), dtRight);
  EXPECT_EQ(P(1)->GetWidth(), P(1)->GetMinimizedWidth());
  EXPECT_EQ(P(3)->GetWidth(), P(3)->GetMinimizedWidth());
  // Dragging a splitter ends maximizing.
  H->ResizeChild(P(1), 5);
  EXPECT_EQ(H->GetActiveChild(), nullptr);
}

TEST_F(SideContainer, OneShownMemberFillsTheContainer) {
  Three(300, 100, 100, 100);
  P(2)->SetVisible(false);
  P(3)->SetVisible(false);
  auto* H = dynamic_cast<TkdSideContainerDockSite*>(P(1)->ParentDockControl());
  H->UpdateChildrenLayout();
  EXPECT_EQ(P(1)->GetDockType(), dtClient);
}

// The container's caption lists its members: as they dock, as one is renamed and as one
// leaves.
TEST_F(SideContainer, TheCaptionListsTheMembersAndFollowsThem) {
  auto* H = Three(300, 100, 100, 100);
  EXPECT_EQ(H->GetCaption(), "P1, P2, P3");
  P(2)->SetCaption("Beta");
  EXPECT_EQ(H->GetCaption(), "P1, Beta, P3");
  P(4)->DockTo(P(3), dtRight, -1);
  EXPECT_EQ(H->GetCaption(), "P1, Beta, P3, P4");
  P(1)->MakeFloating();
  EXPECT_EQ(H->GetCaption(), "Beta, P3, P4");
}

// ---------------------------------------------------------------------------------------
// Tab container

class TabContainer : public DockFixture {
 protected:
  TabContainer() : DockFixture(4) {}
  TkdTabContainerDockSite* Tabs(int32_t N) {
    P(1)->DockTo(Site, dtLeft, -1);
    for (int32_t I = 2; I <= N; ++I) P(I)->DockTo(P(1), dtClient, -1);
    return P(1)->GetTabContainer();
  }
};

TEST_F(TabContainer, TheActiveTabAfterHidingIsTheSameIndexElseNextElsePrevious) {
  auto* T = Tabs(4);
  // Each tab docked onto P1 lands next to it.
  ASSERT_EQ(TreeText(T), "T:left[P1:client P4:client P3:client P2:client]");
  T->SetActiveChild(T->GetChild(1));
  T->GetChild(1)->SetVisible(false);
  T->ChildVisibilityChanged(T->GetChild(1));
  EXPECT_EQ(T->GetActiveChild(), T->GetChild(2));  // the next shown one
  T->SetActiveChild(T->GetChild(3));
  T->GetChild(3)->SetVisible(false);
  T->ChildVisibilityChanged(T->GetChild(3));
  EXPECT_EQ(T->GetActiveChild(), T->GetChild(2));  // the previous shown one
  T->GetChild(1)->SetVisible(true);
  T->SetActiveChild(T->GetChild(1));
  T->GetChild(1)->SetVisible(false);
  T->GetChild(3)->SetVisible(true);
  T->ChildVisibilityChanged(T->GetChild(1));
  EXPECT_EQ(T->GetActiveChild(), T->GetChild(2));
}

TEST_F(TabContainer, NoShownChildNeverDividesByZero) {
  auto* T = Tabs(3);
  T->SetTabsScroll(false);
  for (int32_t I = 1; I <= 3; ++I) P(I)->SetVisible(false);
  TRect R{0, 0, 200, 150};
  T->CalculateTabs(R);
  EXPECT_EQ(T->GetLastVisibleTabIndex(), T->GetFirstTabIndex());
  EXPECT_EQ(T->GetTabAtPos(TPoint{10, 140}), -1);
}

TEST_F(TabContainer, SqueezedTabsShareTheStripEqually) {
  auto* T = Tabs(4);
  for (int32_t I = 1; I <= 4; ++I) P(I)->SetCaption(std::string(40, 'W'));
  T->SetTabsScroll(false);
  TRect R{0, 0, 208, 150};
  T->CalculateTabs(R);
  const int32_t Margin = T->Painter()->GetTabHorizInterval();
  const int32_t Each = (208 - 2 * Margin) / 4;
  for (int32_t I = 0; I < 4; ++I) EXPECT_EQ(RectWidth(T->GetTabRect(I)), Each);
  EXPECT_EQ(T->GetTabRect(0).left, Margin);
  EXPECT_FALSE(T->ScrollButtonsShown());
}

TEST_F(TabContainer, ScrollButtonsAppearWhenTabsDoNotFitAndStepByShownTabs) {
  auto* T = Tabs(4);
  for (int32_t I = 1; I <= 4; ++I) P(I)->SetCaption(std::string(20, 'W'));
  TRect R{0, 0, 200, 150};
  T->CalculateTabs(R);
  EXPECT_TRUE(T->IsForwardEnabled());
  EXPECT_FALSE(T->IsBackEnabled());
  const TRect F = T->GetForwardButtonRect();
  EXPECT_EQ(F.right, 200 - T->Painter()->GetTabHorizInterval());
  EXPECT_EQ(RectWidth(F), T->Painter()->GetTabsButtonSize());
  EXPECT_EQ(T->GetBackButtonRect().right, F.left - 1);
  // Hide a page that is not the active one: hiding the active page would make its
  // successor active and scroll the strip to show it.
  T->SetActiveChild(T->GetChild(0));
  T->GetChild(1)->SetVisible(false);
  EXPECT_EQ(T->GetFirstTabIndex(), 0);
  T->ScrollForward();
  EXPECT_EQ(T->GetFirstTabIndex(), 2);  // the hidden page is skipped
  T->CalculateTabs(R);
  EXPECT_TRUE(T->IsBackEnabled());
  T->ScrollBack();
  EXPECT_EQ(T->GetFirstTabIndex(), 0);
}

// Scrolled to its last tab while narrow, the strip brings back what fits once it is wider.
TEST_F(TabContainer, AWiderStripBringsBackTheTabsScrolledOutOnTheLeft) {
  auto* T = Tabs(3);
  for (int32_t I = 1; I <= 3; ++I) P(I)->SetCaption("WWWWWW");
  TRect Wide{0, 0, 2000, 150};
  T->CalculateTabs(Wide);
  const int32_t W = RectWidth(T->GetTabRect(0));
  const int32_t M = T->Painter()->GetTabHorizInterval();
  const int32_t B = T->Painter()->GetTabsButtonSize();
  // Two tabs and the two buttons, each with its margins, exactly.
  const int32_t TwoAndButtons = M + 2 * W + M + B + 1 + B + M;
  struct Row {
    const char* Name;
    int32_t Width;
    int32_t First;
  } const Rows[] = {
      {"all three fit without buttons", M + 3 * W, 0},
      {"two fit before the buttons", TwoAndButtons, 1},
      {"one pixel short of two", TwoAndButtons - 1, 2},
  };
  for (const Row& Case : Rows) {
    SCOPED_TRACE(Case.Name);
    T->ScrollForward();
    T->ScrollForward();
    ASSERT_EQ(T->GetFirstTabIndex(), 2);
    TRect R{0, 0, Case.Width, 150};
    T->CalculateTabs(R);
    EXPECT_EQ(T->GetFirstTabIndex(), Case.First);
    EXPECT_EQ(T->GetLastVisibleTabIndex(), 2);  // the last tab stays in full view
    EXPECT_EQ(T->IsBackEnabled(), Case.First > 0);
  }
}

TEST_F(TabContainer, TabsAtTheBottomTakeTheStripOffTheClientArea) {
  auto* T = Tabs(2);
  TRect R{0, 0, 200, 150};
  T->CalculateTabs(R);
  const int32_t H = T->Painter()->GetTabHeight();
  EXPECT_EQ(T->GetTabsRect().top, 150 - H);
  EXPECT_EQ(R.bottom, 150 - H);
  const TRect Tab = T->GetTabRect(0);
  EXPECT_EQ(Tab.top, 150 - H + 2 * T->Painter()->GetTabVertOffset());
  EXPECT_EQ(Tab.bottom, 150 - T->Painter()->GetTabVertOffset());
  T->SetTabsPosition(tctpTop);
  R = TRect{0, 0, 200, 150};
  T->CalculateTabs(R);
  EXPECT_EQ(R.top, H);
}

}  // namespace

namespace {

TEST_F(TabContainer, HoldingTheForwardButtonScrollsOnePerIntervalAndTheTimerDiesAfterRelease) {
  namespace pt = klv::platform::test;
  Form->Show();
  auto* T = Tabs(4);
  T->HandleNeeded();
  for (int32_t I = 1; I <= 4; ++I) P(I)->SetCaption(std::string(20, 'W'));
  T->InvalidateNC(true);  // the frame the window really has, border and caption included
  ASSERT_TRUE(T->IsForwardEnabled());
  // The button lies in window coordinates, the mouse handlers take client ones.
  const TRect F = T->GetForwardButtonRect();
  RECT WR;
  GetWindowRect(T->Handle(), &WR);
  const TPoint Screen{WR.left + (F.left + F.right) / 2, WR.top + (F.top + F.bottom) / 2};
  const TPoint In = T->ScreenToClient(Screen);
  pt::MouseMove(Screen.x, Screen.y);
  T->TabsMouseDown(In);
  EXPECT_TRUE(T->ForwardPressed());
  EXPECT_NE(T->ScrollTimerId(), -1);
  pt::AdvanceClock(T->TabsScrollInterval());
  pt::PumpMessages();
  EXPECT_EQ(T->GetFirstTabIndex(), 1);
  pt::AdvanceClock(T->TabsScrollInterval());
  pt::PumpMessages();
  EXPECT_EQ(T->GetFirstTabIndex(), 2);
  T->TabsMouseUp(In);  // released over the button: one more step
  EXPECT_EQ(T->GetFirstTabIndex(), 3);
  EXPECT_FALSE(T->ForwardPressed());
  pt::AdvanceClock(T->TabsScrollInterval());
  pt::PumpMessages();
  EXPECT_EQ(T->ScrollTimerId(), -1);
  EXPECT_EQ(T->GetFirstTabIndex(), 3);
}

// Pages with windows of their own, as real panels have (trees, lists): all of them fill
// the container's client area, so what shows is decided by the window system's stacking.
class TabPages : public TabContainer {
 protected:
  TkdTabContainerDockSite* Build() {
    for (int32_t I = 1; I <= 3; ++I) {
      auto* Content = new TPanel(Form.get());
      Content->SetAlign(alClient);
      Content->SetParent(P(I));
      Contents.push_back(Content);
    }
    auto* T = Tabs(3);
    T->SetWidth(300);
    return T;
  }
  // The window under the middle of the container's client area.
  static HWND Shown(TkdTabContainerDockSite* T) {
    const TPoint C = T->ClientToScreen(TPoint{T->GetClientWidth() / 2, T->GetClientHeight() / 2});
    return WindowFromPoint(POINT{C.x, C.y});
  }
  HWND ContentOf(TkdCustomDockControl* C) {
    for (int32_t I = 1; I <= 3; ++I)
      if (P(I) == C) return Contents[static_cast<size_t>(I - 1)]->Handle();
    return nullptr;
  }
  void ExpectEachTabShowsItsOwnPage(TkdTabContainerDockSite* T) {
    ASSERT_EQ(T->GetChildCount(), 3);
    EXPECT_EQ(Shown(T), ContentOf(T->GetActiveChild())) << "at start";
    // Chosen by a click on its tab, as the user does, then from code; each twice round.
    for (int32_t Round = 0; Round < 2; ++Round)
      for (int32_t I : {2, 0, 1}) {
        TkdCustomDockControl* C = T->GetChild(I);
        SCOPED_TRACE(C->GetName() + (Round == 0 ? " by click" : " from code"));
        if (Round == 0) {
          const TRect Tab = T->GetTabRect(I);
          RECT W{};
          GetWindowRect(T->Handle(), &W);
          ASSERT_GT(RectWidth(Tab), 0);
          klv::platform::test::MouseClick(W.left + (Tab.left + Tab.right) / 2, W.top + (Tab.top + Tab.bottom) / 2);
          klv::classlib::testutil::Pump();
        } else {
          T->SetActiveChild(C);
        }
        EXPECT_EQ(T->GetActiveChild(), C);
        EXPECT_EQ(Shown(T), ContentOf(C));
      }
  }
  std::vector<TPanel*> Contents;
};

TEST_F(TabPages, DockedWhileTheFormIsShownEachTabShowsItsOwnPage) {
  Form->Show();
  ExpectEachTabShowsItsOwnPage(Build());
}

// The main window docks its panels before it has windows: the pages' windows are made
// afterwards and must still stack with the active page on top.
TEST_F(TabPages, DockedBeforeTheFormHasWindowsEachTabShowsItsOwnPage) {
  auto* T = Build();
  T->SetActiveChild(T->GetChild(0));
  Form->Show();
  klv::classlib::testutil::Pump();
  ExpectEachTabShowsItsOwnPage(T);
}

TEST_F(DockTree, SitesAndPanelsRefuseWrongChildrenAndHandSetParents) {
  P(1)->DockTo(Site, dtLeft, -1);
  auto* Layout = Site->GetChild(0);
  auto* Button = new TButton(Form.get());
  try {
    Button->SetParent(Layout);
    ADD_FAILURE() << "a button went into a site";
  } catch (const EkdDockingError& E) {
    EXPECT_STREQ(E.what(),
                 "You can only insert a TkdCustomDockControl into TkdCustomDockSite (TButton is being inserted).");
  }
  EXPECT_EQ(Button->GetParent(), nullptr);
  TkdLayoutDockSite Loose(Form.get());
  try {
    Loose.SetParent(P(1));
    ADD_FAILURE() << "a dock control went into a panel";
  } catch (const EkdDockingError& E) {
    EXPECT_STREQ(E.what(), "You cannot set the parent for this component.");
  }
  EXPECT_EQ(Loose.GetParent(), nullptr);
  try {
    P(2)->SetParent(Form.get());  // not a dock control: the panel floats instead
    SUCCEED();
  } catch (const Exception& E) {
    ADD_FAILURE() << E.what();
  }
  EXPECT_NE(P(2)->GetFloatDockSite(), nullptr);
  EXPECT_EQ(TreeProblem(), "");
}

}  // namespace

namespace {

TEST_F(DockTree, ANarrowedAllowDockFloatsTheControlAndAllowDockClientsItsChildren) {
  P(1)->DockTo(Site, dtLeft, -1);
  P(1)->SetAllowFloating(false);
  P(1)->SetAllowDock(TkdDockingTypes{dtTop, dtRight});
  EXPECT_TRUE(P(1)->GetAllowFloating());
  EXPECT_NE(P(1)->GetFloatDockSite(), nullptr);
  EXPECT_EQ(Tree(), "S");
  EXPECT_EQ(TreeProblem(), "");
  kdDockingController()->FreeQueued();
  // A float site moves, never nests.
  auto* F = P(1)->GetFloatDockSite();
  P(1)->MakeFloating(10, 10);
  EXPECT_EQ(P(1)->GetFloatDockSite(), F);
  P(2)->DockTo(Site, dtBottom, -1);
  P(3)->DockTo(Site, dtRight, -1);
  auto* Inner = Site->GetChild(0);
  Inner->SetAllowDockClients(TkdDockingTypes{dtClient, dtLeft});
  EXPECT_NE(P(2)->GetFloatDockSite(), nullptr);
  EXPECT_EQ(Tree(), "S[L:client P3:right]");
  EXPECT_EQ(TreeProblem(), "");
}

TEST_F(DockTree, ADockedPanelErasesWithItsPainter) {
  namespace pt = klv::platform::test;
  P(1)->DockTo(Site, dtLeft, -1);
  P(1)->SetColor(clYellow);
  Form->Show();
  pt::PumpMessages();
  P(1)->Invalidate();
  pt::PumpMessages();
  ASSERT_TRUE(P(1)->HandleAllocated());
  EXPECT_TRUE(P(1)->GetDoubleBuffered());
  EXPECT_EQ(pt::ClientPixel(P(1)->Handle(), 3, 3), 0xFFFF00u);
}

}  // namespace

namespace {

// A docked panel that is freed takes its layout with it, whether it is freed by its owner
// or deleted outright.
TEST_F(DockTree, FreeingADockedPanelDissolvesItsLayout) {
  for (bool Plain : {false, true}) {
    auto* Extra = new TkdDockPanel(Form.get());
    Extra->DockTo(Site, dtLeft, -1);
    P(1)->DockTo(Site, dtBottom, -1);
    ASSERT_EQ(Tree(), "S[L:client[L:client " + std::string(":left]") + " P1:bottom]");
    if (Plain)
      delete Extra;
    else
      TObject::Free(Extra);
    kdDockingController()->FreeQueued();
    EXPECT_EQ(Tree(), "S[L:client P1:bottom]") << (Plain ? "delete" : "Free");
    EXPECT_EQ(TreeProblem(), "");
    P(1)->UnDock();
    kdDockingController()->FreeQueued();
    EXPECT_EQ(Tree(), "S");
  }
}

}  // namespace

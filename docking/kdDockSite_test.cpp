// Auto-hide on the dock site (sliding on the test clock, the show, hide and repeat
// timers), auto-size sites, and the floating window (a utility window whose caption starts
// the dock drag).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "classlib/ControlsTestUtil.h"
#include "docking/DockTreeCheck.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockPanel.h"
#include "platform/ScreenOverlay.h"

namespace {

using namespace klv::classlib::testutil;

class TAutoHidePanel : public TkdDockPanel {
 public:
  using TkdDockPanel::TkdDockPanel;
  bool CanAutoHide() const override { return GetDockSite() != nullptr; }
};

class AutoHideTest : public ControlTest {
 protected:
  void SetUp() override {
    // The sliding and the show and hide delays are timers: only Tick moves them, so a slow
    // (sanitized, loaded) run sees the same steps.
    pt::FreezeClock(true);
    Form = PlainForm(800, 600, 0, 0);
    Manager = new TkdDockingManager(Form.get());
    Site = new TkdDockSite(Form.get());
    Site->SetParent(Form.get());
    Site->SetAlign(alClient);
    Form->SetVisible(true);
    SetForegroundWindow(Form->GetHandle());
    Pump();
  }
  void TearDown() override {
    kdDockingController()->FreeQueued();
    Form.reset();
    kdDockingController()->FreeQueued();
    klv::platform::ResetScreenOverlay();
    ControlTest::TearDown();
    pt::FreezeClock(false);
  }
  TAutoHidePanel* Docked(int W, TkdDockingType Side = dtLeft) {
    auto* P = new TAutoHidePanel(Form.get());
    P->SetCaption("Panel");
    P->SetOriginalWidth(W);
    P->SetOriginalHeight(W);
    P->SetBounds(0, 0, W, W);
    P->DockTo(Site, Side, -1);
    Pump();
    return P;
  }
  // The sliding container's width now.
  static int Out(TkdCustomDockControl* P) {
    TWinControl* K = P->GetAutoHideContainer();
    return K ? K->GetWidth() : -1;
  }
  void Tick(int Ms) {
    pt::AdvanceClock(Ms);
    Pump();
  }
  TOwned<TForm> Form;
  TkdDockingManager* Manager = nullptr;
  TkdDockSite* Site = nullptr;
};

TEST_F(AutoHideTest, SlidesOutInStepsOfTheMovingSize) {
  Manager->SetOptions(Manager->GetOptions() + doImmediatelyHideOnAutoHide);
  struct Case {
    int width, steps;
  } Cases[] = {{200, 10}, {210, 11}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.width);
    TAutoHidePanel* P = Docked(C.width);
    P->SetAutoHide(true);
    Pump();
    ASSERT_TRUE(P->GetAutoHide());
    ASSERT_EQ(Site->GetAutoHidePositionOf(P), ahpLeft);
    EXPECT_FALSE(P->GetVisible()) << "collapsed to its hide-bar button at once";
    Site->SlideTo(P);
    int Steps = 1;  // the first step runs at once, the others one per timer tick
    EXPECT_EQ(Out(P), 20);
    for (int Ms = 0; Site->ShowingControl() != P && Ms < 1000; ++Ms) {
      const int Before = Out(P);
      Tick(1);
      if (Out(P) == Before) continue;
      ++Steps;
      if (Site->ShowingControl() != P) EXPECT_EQ(Out(P), 20 * Steps);
    }
    EXPECT_EQ(Steps, C.steps);
    EXPECT_EQ(Out(P), C.width) << "the last step is clamped";
    EXPECT_TRUE(P->GetVisible());
    EXPECT_EQ(klv::docking::testutil::TreeProblem(), "");
    Site->HideImmediately(false);
    P->SetAutoHide(false);
    Pump();
  }
}

// The ink of a dock control's caption text as the screen shows it: the span (along x, or
// along y for a caption down the side) of the frame's pixels near the caption font's
// colour inside CaptionTextRect; {-1, -1} without any.
std::pair<int, int> CaptionInk(TkdCustomDockControl* P) {
  const TRect T = P->CaptionTextRect;
  const bool Down = P->IsCaptionVertical();
  const COLORREF Ink = ColorToRGB(P->Painter()->GetCaptionFontColor(P->IsCaptionActive()));
  HDC DC = GetWindowDC(P->GetHandle());
  int First = -1, Last = -1;
  for (int Y = T.top; Y < T.bottom; ++Y)
    for (int X = T.left; X < T.right; ++X) {
      const COLORREF C = GetPixel(DC, X, Y);
      if (std::abs(int(GetRValue(C)) - int(GetRValue(Ink))) + std::abs(int(GetGValue(C)) - int(GetGValue(Ink))) +
              std::abs(int(GetBValue(C)) - int(GetBValue(Ink))) >=
          120)
        continue;
      const int At = Down ? Y : X;
      if (First < 0 || At < First) First = At;
      Last = std::max(Last, At);
    }
  ReleaseDC(P->GetHandle(), DC);
  return {First, Last};
}

// A docked panel, one with its caption down the side, and an auto-hidden one slid out all
// name themselves in their caption bars, in each view style: the ink starts at the text
// rectangle and is as long as the caption in the caption font.
TEST_F(AutoHideTest, CaptionBarsNameTheirPanelInEveryStyleDockedAndSlidOut) {
  struct Row {
    const char* Name;
    TkdDockingViewStyle Style;
    TkdDockingType Side;
    bool SlidOut;
  };
  const Row Rows[] = {
      {"standard, docked left", vsStandard, dtLeft, false},
      {"standard, docked at the bottom: caption down the side", vsStandard, dtBottom, false},
      {"standard, slid out", vsStandard, dtLeft, true},
      {"NET, docked left", vsNET, dtLeft, false},
      {"NET, slid out", vsNET, dtLeft, true},
      {"Office, docked left", vsOffice11, dtLeft, false},
      {"Office, slid out", vsOffice11, dtLeft, true},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Manager->SetViewStyle(R.Style);
    TAutoHidePanel* P = Docked(200, R.Side);
    P->SetCaption("HHHHHH");
    if (R.SlidOut) {
      P->SetAutoHide(true);  // shown out of its hide-bar button at once, until the pointer leaves
      Pump();
      ASSERT_TRUE(P->GetAutoHide());
      ASSERT_EQ(Site->ShowingControl(), P);
    }
    RedrawWindow(P->GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(P->HasCaption());
    EXPECT_EQ(P->IsCaptionVertical(), R.Side == dtBottom);
    const auto [First, Last] = CaptionInk(P);
    ASSERT_GE(First, 0) << "an empty caption bar";
    TBitmap Measure;
    Measure.GetCanvas()->SetFont(P->Painter()->GetCaptionFont(P->IsCaptionActive()));
    const int Width = Measure.GetCanvas()->TextWidth(P->GetCaption());
    const TRect T = P->CaptionTextRect;
    EXPECT_NEAR(First, P->IsCaptionVertical() ? T.top : T.left, 2);
    EXPECT_NEAR(Last - First + 1, Width, 3);
    if (R.SlidOut) {
      Site->HideImmediately(false);
      P->SetAutoHide(false);
      Pump();
    }
    P->SetVisible(false);
    Pump();
  }
}

// An auto-hidden tab container of panels without images: its hide-bar button gives each
// page room for its whole caption, not a segment of image size ("C..." and "R...").
TEST_F(AutoHideTest, AHiddenTabContainerShowsEachPagesWholeCaption) {
  TAutoHidePanel* P = Docked(200);
  P->SetCaption("Code explorer");
  auto* Q = new TAutoHidePanel(Form.get());
  Q->SetCaption("Reference books");
  Q->SetBounds(0, 0, 200, 200);
  Q->DockTo(P, dtClient, -1);
  Pump();
  TkdTabContainerDockSite* Tabs = P->GetTabContainer();
  ASSERT_NE(Tabs, nullptr);
  Tabs->SetAutoHide(true);
  Pump();
  ASSERT_TRUE(Tabs->GetAutoHide());
  TkdDockSiteHideBar* Bar = Site->GetHideBarByControl(Tabs);
  ASSERT_NE(Bar, nullptr);
  ASSERT_EQ(Bar->ButtonRects.size(), 1u);
  const TRect B = Bar->ButtonRects[0];
  const int32_t Length =
      Bar->GetPosition() == ahpLeft || Bar->GetPosition() == ahpRight ? B.bottom - B.top : B.right - B.left;
  TBitmap Measure;
  Measure.GetCanvas()->SetFont(Site->GetFont());
  TkdDockControlPainter* Painter = Site->Painter();
  int32_t Sum = 0;
  for (TkdCustomDockControl* Page : {static_cast<TkdCustomDockControl*>(P), static_cast<TkdCustomDockControl*>(Q)}) {
    const int32_t Text = Measure.GetCanvas()->TextWidth(Page->GetCaption());
    const int32_t Segment = Painter->HideBarPageLength(Page, Bar->GetPosition());
    EXPECT_GE(Segment, Text + 4) << Page->GetCaption() << ": the caption and the 2 pixels off each end";
    Sum += Segment;
  }
  EXPECT_EQ(Length, Sum);
  Tabs->SetAutoHide(false);
  Pump();
}

// Pointing at a pinned group's button names the page drawn under the pointer: pages before
// the front one from the button's start, those after it from its end, each as long as its
// caption; the front page takes what lies between.
TEST_F(AutoHideTest, APinnedGroupsButtonIsHitByEachPagesDrawnExtent) {
  TAutoHidePanel* Pages[3] = {Docked(200), new TAutoHidePanel(Form.get()), new TAutoHidePanel(Form.get())};
  const char* Captions[3] = {"Alpha", "Beta", "CharlieLongest"};
  for (int I = 0; I < 3; ++I) {
    Pages[I]->SetCaption(Captions[I]);
    if (I > 0) {
      Pages[I]->SetBounds(0, 0, 200, 200);
      Pages[I]->DockTo(Pages[0], dtClient, -1);
    }
  }
  Pump();
  TkdTabContainerDockSite* Tabs = Pages[0]->GetTabContainer();
  ASSERT_NE(Tabs, nullptr);
  ASSERT_EQ(Tabs->GetChildCount(), 3);
  // The pages in the group's order.
  TkdCustomDockControl* Page[3];
  for (int I = 0; I < 3; ++I) Page[I] = Tabs->GetChild(I);
  Tabs->SetAutoHide(true);
  Pump();
  TkdDockSiteHideBar* Bar = Site->GetHideBarByControl(Tabs);
  ASSERT_NE(Bar, nullptr);
  ASSERT_EQ(Bar->ButtonRects.size(), 1u);
  const bool Down = Bar->GetPosition() == ahpLeft || Bar->GetPosition() == ahpRight;
  const TRect B = Bar->ButtonRects[0];
  auto At = [&](int32_t Along) {
    return Down ? TPoint{(B.left + B.right) / 2, Along} : TPoint{Along, (B.top + B.bottom) / 2};
  };
  for (int Front = 0; Front < 3; ++Front) {
    Tabs->SetActiveChild(Page[Front]);
    ASSERT_EQ(Tabs->GetActiveChildIndex(), Front);
    Pump();
    // The drawn extents: [first, last] pixel of each page along the bar.
    int32_t First[3], Last[3];
    int32_t Pos = Down ? B.top : B.left;
    for (int I = 0; I < Front; ++I) {
      First[I] = Pos;
      Pos += Site->Painter()->HideBarPageLength(Page[I], Bar->GetPosition());
      Last[I] = Pos - 1;
    }
    First[Front] = Pos;
    Pos = Down ? B.bottom : B.right;
    for (int I = 2; I > Front; --I) {
      Last[I] = Pos - 1;
      Pos -= Site->Painter()->HideBarPageLength(Page[I], Bar->GetPosition());
      First[I] = Pos;
    }
    Last[Front] = Pos - 1;
    for (int I = 0; I < 3; ++I) {
      SCOPED_TRACE(Page[Front]->GetCaption() + " in front, pointing at " + Page[I]->GetCaption());
      ASSERT_LT(First[I], Last[I]);
      for (int32_t Along : {First[I], (First[I] + Last[I]) / 2, Last[I]}) {
        TkdCustomDockControl* Sub = nullptr;
        EXPECT_EQ(Site->GetControlAtPos(At(Along), Sub), Tabs);
        EXPECT_EQ(Sub, Page[I]) << "at " << Along;
      }
    }
  }
  Tabs->SetAutoHide(false);
  Pump();
}

TEST_F(AutoHideTest, ASlideStepLeavesOnlyTheUncoveredStripOfThePanelToPaint) {
  Manager->SetOptions(Manager->GetOptions() + doImmediatelyHideOnAutoHide);
  TAutoHidePanel* P = Docked(200);
  P->SetAutoHide(true);
  Pump();
  Site->SlideTo(P);
  Pump();
  ASSERT_EQ(Out(P), 20);
  Site->ShowingStep();
  ASSERT_EQ(Out(P), 40);
  // The panel moved 20 pixels into view: it keeps what showed and paints the new strip.
  RECT U{};
  ASSERT_TRUE(GetUpdateRect(P->Handle(), &U, FALSE));
  EXPECT_EQ(U.right - U.left, 20);
  EXPECT_EQ(U.bottom - U.top, P->GetClientHeight());
  Pump();
}

TEST_F(AutoHideTest, MovingSizeBelowOneShowsAndHidesAtOnce) {
  Manager->SetOptions(Manager->GetOptions() + doImmediatelyHideOnAutoHide);
  Manager->SetAutoHideMovingSize(0);
  TAutoHidePanel* P = Docked(200);
  P->SetAutoHide(true);
  Pump();
  Site->SlideTo(P);
  EXPECT_EQ(Site->ShowingControl(), P);
  EXPECT_EQ(Out(P), 200);
  Site->SlideTo(nullptr);
  EXPECT_EQ(Site->ShowingControl(), nullptr);
  EXPECT_FALSE(P->GetVisible());
}

TEST_F(AutoHideTest, HoverShowsSlidesOutAndLeavingSlidesBack) {
  TAutoHidePanel* P = Docked(200);
  P->SetAutoHide(true);
  Pump();
  // Without doImmediatelyHideOnAutoHide the control stays out until the pointer leaves.
  EXPECT_EQ(Site->ShowingControl(), P);
  EXPECT_EQ(Out(P), 200);
  // Away from it: the hide timer (500 ms) slides it back.
  pt::MouseMove(700, 500);
  Pump();
  Tick(499);
  EXPECT_EQ(Site->ShowingControl(), P) << "not before the hide timer";
  Tick(1);
  for (int I = 0; I < 1000 && P->GetVisible(); ++I) Tick(1);
  EXPECT_EQ(Site->ShowingControl(), nullptr);
  EXPECT_FALSE(P->GetVisible());
  // Onto its hide-bar button: the show timer (300 ms), then it slides out.
  TkdDockSiteHideBar* Bar = Site->GetHideBarByControl(P);
  ASSERT_NE(Bar, nullptr);
  ASSERT_EQ(Bar->ButtonRects.size(), 1u);
  RECT W;
  GetWindowRect(Site->GetHandle(), &W);
  const TRect B = Bar->ButtonRects[0];
  const TPoint Over{W.left + (B.left + B.right) / 2, W.top + (B.top + B.bottom) / 2};
  pt::MouseMove(Over.x, Over.y);
  Pump();
  EXPECT_EQ(Site->HoverControl(), P);
  Tick(299);
  EXPECT_FALSE(P->GetVisible());
  Tick(1);
  for (int I = 0; I < 1000 && Site->ShowingControl() != P; ++I) Tick(1);
  EXPECT_EQ(Site->ShowingControl(), P);
  // Staying on the button keeps it out across hide-timer ticks.
  Tick(500);
  Tick(500);
  EXPECT_EQ(Site->ShowingControl(), P);
}

TEST_F(AutoHideTest, TheActiveControlStaysOutUnlessHideIfActive) {
  struct Case {
    bool hideIfActive, staysOut;
  } Cases[] = {{false, true}, {true, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.hideIfActive);
    TkdDockingOptions O = kdDefaultDockingOptions();
    if (C.hideIfActive) O += doHideAutoHideIfActive;
    Manager->SetOptions(O);
    TAutoHidePanel* P = Docked(200);
    P->SetAutoHide(true);
    Pump();
    ASSERT_EQ(Site->ShowingControl(), P);
    kdDockingController()->SetActiveDockControl(P);
    pt::MouseMove(700, 500);
    Pump();
    Tick(500);
    for (int I = 0; I < 1000 && Site->ShowingControl(); ++I) Tick(1);
    EXPECT_EQ(Site->ShowingControl() == P, C.staysOut);
    Site->HideImmediately(false);
    P->SetAutoHide(false);
    Pump();
  }
}

TEST_F(AutoHideTest, HidingAnAutoHiddenPanelTakesItOffTheBarUntilShownAgain) {
  Manager->SetOptions(Manager->GetOptions() + doImmediatelyHideOnAutoHide);
  TAutoHidePanel* P = Docked(200);
  P->SetAutoHide(true);
  Pump();
  Site->ShowImmediately(P);
  P->SetVisible(false);
  Pump();
  EXPECT_FALSE(P->GetAutoHide());
  EXPECT_TRUE(P->GetWasAutoHide());
  EXPECT_EQ(Site->GetHideBarByControl(P), nullptr);
  P->SetVisible(true);
  Pump();
  EXPECT_TRUE(P->GetAutoHide()) << "back on its hide bar";
  EXPECT_NE(Site->GetHideBarByControl(P), nullptr);
  EXPECT_EQ(klv::docking::testutil::TreeProblem(), "");
}

TEST_F(AutoHideTest, AutoHideSideByDockTypeAndByTheNearerEdge) {
  TAutoHidePanel* R = Docked(150, dtRight);
  EXPECT_EQ(R->GetAutoHidePositionFor(R), ahpRight);
  TAutoHidePanel* B = Docked(150, dtBottom);
  EXPECT_EQ(B->GetAutoHidePositionFor(B), ahpBottom);
}

TEST_F(AutoHideTest, AutoSizeSiteTakesItsStoredSizeWhenEmpty) {
  auto* S = new TkdDockSite(Form.get());
  S->SetParent(Form.get());
  S->SetAlign(alLeft);
  S->SetOriginalWidth(1);
  S->SetOriginalHeight(274);
  S->SetAutoSize(true);
  EXPECT_TRUE(S->GetAutoSize());
  EXPECT_EQ(S->GetWidth(), 1);
  // A panel docked into it: the site takes the panel's remembered width.
  TAutoHidePanel* P = new TAutoHidePanel(Form.get());
  P->SetOriginalWidth(180);
  P->SetOriginalHeight(300);
  P->DockTo(S, dtClient, -1);
  Pump();
  EXPECT_EQ(P->ParentDockControl(), S);
  EXPECT_EQ(S->GetWidth(), 180);
  // Switching AutoSize off and on again while it has children: on is refused.
  S->SetAutoSize(false);
  S->SetAutoSize(true);
  EXPECT_FALSE(S->GetAutoSize());
}

// An auto-size site on a form edge takes the docked control's remembered extent across
// the edge and the form's whole client along it; what is docked fills the site, also after
// a second panel joins as a tab and after the form is resized.
TEST_F(AutoHideTest, AutoSizeEdgeSiteSpansTheFormAndItsPanelsSpanTheSite) {
  struct Row {
    const char* Name;
    TAlign Edge;
  };
  const Row Rows[] = {{"bottom", alBottom}, {"top", alTop}, {"left", alLeft}, {"right", alRight}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Form->SetBounds(0, 0, 800, 600);
    Pump();
    const bool Horizontal = R.Edge == alBottom || R.Edge == alTop;
    auto* S = new TkdDockSite(Form.get());
    S->SetParent(Form.get());
    S->SetAlign(R.Edge);
    S->SetOriginalWidth(Horizontal ? 100 : 0);
    S->SetOriginalHeight(Horizontal ? 0 : 100);
    S->SetAutoSize(true);
    auto Panel = [&] {
      auto* P = new TAutoHidePanel(Form.get());
      P->SetCaption("Panel");
      P->SetOriginalWidth(200);
      P->SetOriginalHeight(120);
      P->SetBounds(0, 0, 200, 120);
      return P;
    };
    // The control fills its parent's client area.
    auto ExpectFills = [](TControl* C, const char* What) {
      TWinControl* Parent = C->GetParent();
      ASSERT_NE(Parent, nullptr) << What;
      EXPECT_EQ(RectText(C->GetBoundsRect()), RectText(Parent->GetClientRect())) << What;
    };
    auto ExpectSpans = [&](const char* When) {
      SCOPED_TRACE(When);
      if (Horizontal) {
        EXPECT_EQ(S->GetWidth(), Form->GetClientWidth());
        EXPECT_EQ(S->GetHeight(), 120);
      } else {
        EXPECT_EQ(S->GetHeight(), Form->GetClientHeight());
        EXPECT_EQ(S->GetWidth(), 200);
      }
    };
    TAutoHidePanel* P = Panel();
    P->DockTo(S, dtClient, -1);
    Pump();
    ASSERT_EQ(P->ParentDockControl(), S);
    ExpectSpans("docked");
    ExpectFills(P, "the panel, docked");

    TAutoHidePanel* Q = Panel();
    Q->DockTo(P, dtClient, -1);
    Pump();
    TkdTabContainerDockSite* Tabs = P->GetTabContainer();
    ASSERT_NE(Tabs, nullptr);
    ExpectSpans("a tab added");
    ExpectFills(Tabs, "the tabs, a tab added");
    ExpectFills(P, "the panel, a tab added");

    Form->SetBounds(0, 0, 1000, 700);
    Pump();
    ExpectSpans("the form resized");
    ExpectFills(Tabs, "the tabs, the form resized");
    ExpectFills(P, "the panel, the form resized");

    // A new size across the edge while the form holds its alignment back: along the edge
    // the site keeps what the form gave it.
    Form->DisableAlign();
    S->SetAutoSizeBounds(150, 150);
    S->AdjustAutoSize();
    if (Horizontal)
      EXPECT_EQ(S->GetWidth(), Form->GetClientWidth());
    else
      EXPECT_EQ(S->GetHeight(), Form->GetClientHeight());
    EXPECT_EQ(Horizontal ? S->GetHeight() : S->GetWidth(), 150);
    Form->EnableAlign();
    Pump();
    ExpectFills(Tabs, "the tabs, resized across the edge");

    Q->UnDock();
    P->UnDock();
    kdDockingController()->FreeQueued();
    TObject::Free(S);
  }
}

// Two auto-size sites on the form's bottom and right edges, each taking no room while it
// shows nothing. What the bottom one shows moves to the right one: a panel, a tab container,
// or the one shown page of a tab container whose other pages are hidden (they stay behind,
// as the dissolved container's last page or in the container). The bottom site then takes
// no room, and its panels' extent again when a panel shows there again.
TEST_F(AutoHideTest, ABottomSiteThatShowsNothingTakesNoRoom) {
  struct Row {
    const char* Name;
    int Pages;       // panels docked at the bottom, the first shown
    int Hidden;      // of them hidden, from the last
    bool Container;  // the tab container moves, else the first panel
  };
  const Row Rows[] = {{"a panel", 1, 0, false},
                      {"a tab container", 2, 0, true},
                      {"the shown page of two, the other hidden", 2, 1, false},
                      {"the shown page of three, two hidden", 3, 2, false}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    auto Edge = [&](TAlign A) {
      auto* S = new TkdDockSite(Form.get());
      S->SetParent(Form.get());
      S->SetAlign(A);
      S->SetOriginalWidth(A == alBottom ? 100 : 0);
      S->SetOriginalHeight(A == alBottom ? 0 : 100);
      S->SetAutoSize(true);
      return S;
    };
    TkdDockSite* Bottom = Edge(alBottom);
    TkdDockSite* Right = Edge(alRight);
    std::vector<TAutoHidePanel*> Pages;
    for (int I = 0; I < R.Pages; ++I) {
      auto* P = new TAutoHidePanel(Form.get());
      P->SetCaption("Panel");
      P->SetOriginalWidth(200);
      P->SetOriginalHeight(120);
      P->SetBounds(0, 0, 200, 120);
      P->DockTo(I == 0 ? static_cast<TkdCustomDockControl*>(Bottom) : Pages[0], dtClient, -1);
      Pages.push_back(P);
    }
    for (int I = R.Pages - R.Hidden; I < R.Pages; ++I) Pages[I]->SetVisible(false);
    Pump();
    ASSERT_EQ(Bottom->GetHeight(), 120);
    ASSERT_EQ(Right->GetWidth(), 0);
    TkdCustomDockControl* Moved =
        R.Container ? static_cast<TkdCustomDockControl*>(Pages[0]->GetTabContainer()) : Pages[0];
    ASSERT_NE(Moved, nullptr);

    Moved->DockTo(Right, dtClient, -1);
    kdDockingController()->FreeQueued();
    Pump();
    EXPECT_EQ(Bottom->GetHeight(), 0) << "the bottom site shows nothing";
    EXPECT_EQ(Bottom->GetOriginalHeight(), 0);
    EXPECT_EQ(Right->GetWidth(), 200);

    if (R.Hidden > 0) {
      Pages.back()->SetVisible(true);
    } else {
      Moved->DockTo(Bottom, dtClient, -1);
      kdDockingController()->FreeQueued();
    }
    Pump();
    EXPECT_EQ(Bottom->GetHeight(), 120) << "a panel shows at the bottom again";
    if (R.Hidden == 0) EXPECT_EQ(Right->GetWidth(), 0) << "the emptied right site";
    EXPECT_EQ(klv::docking::testutil::TreeProblem(), "");

    for (TAutoHidePanel* P : Pages) P->UnDock();
    kdDockingController()->FreeQueued();
    TObject::Free(Bottom);
    TObject::Free(Right);
    for (TAutoHidePanel* P : Pages) TObject::Free(P);
  }
}

// ---- the floating window

class FloatTest : public AutoHideTest {};

TEST_F(FloatTest, FloatFormIsAUtilityWindowOwnedByItsFormWithFloatingOnTop) {
  TAutoHidePanel* P = Docked(150);
  P->MakeFloating(300, 200);
  Pump();
  TkdFloatDockSite* F = P->GetFloatDockSite();
  ASSERT_NE(F, nullptr);
  TkdFloatForm* W = F->GetFloatFormObject();
  ASSERT_TRUE(W->HandleAllocated());
  EXPECT_TRUE(W->GetOnTop()) << "doFloatingOnTop is a default option";
  EXPECT_EQ(GetWindow(W->GetHandle(), GW_OWNER), Form->GetHandle()) << "transient for its form";
  EXPECT_TRUE(GetWindowLongPtr(W->GetHandle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(IsWindowVisible(W->GetHandle()));
  // Minimizing the form hides it, restoring shows it.
  ShowWindow(Form->GetHandle(), SW_MINIMIZE);
  Pump();
  EXPECT_FALSE(IsWindowVisible(W->GetHandle()));
  ShowWindow(Form->GetHandle(), SW_RESTORE);
  Pump();
  EXPECT_TRUE(IsWindowVisible(W->GetHandle()));
}

TEST_F(FloatTest, CaptionPressAloneDoesNothingAndAMoveStartsTheDockDrag) {
  TAutoHidePanel* P = Docked(150);
  P->MakeFloating(300, 200);
  Pump();
  TkdFloatForm* W = P->GetFloatDockSite()->GetFloatFormObject();
  RECT R;
  GetWindowRect(W->GetHandle(), &R);
  // The tool window's caption: a few pixels below its top edge, away from its buttons.
  const TPoint C{R.left + 20, R.top + 8};
  ASSERT_EQ(SendMessage(W->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(C.x, C.y)), HTCAPTION);
  pt::MouseMove(C.x, C.y);
  pt::MouseDown(C.x, C.y);
  pt::MouseUp(C.x, C.y);
  Pump();
  RECT After;
  GetWindowRect(W->GetHandle(), &After);
  EXPECT_EQ(After.left, R.left);
  EXPECT_EQ(After.top, R.top);
  EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr);
  // Press and move one pixel (later than a double click): the control's dock drag, not a
  // window move.
  Tick(2000);
  pt::MouseDown(C.x, C.y);
  pt::MouseMove(C.x + 1, C.y);
  Pump();
  EXPECT_EQ(kdDockingController()->DraggingControl(), P);
  EXPECT_FALSE(klv::platform::GetScreenOverlay().region.IsEmpty());
  // Dropped away from every zone: the floating window moves there.
  pt::MouseMove(C.x + 101, C.y + 50);
  pt::MouseUp(C.x + 101, C.y + 50);
  Pump();
  EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr);
  ASSERT_NE(P->GetFloatDockSite(), nullptr);
  GetWindowRect(P->GetFloatDockSite()->GetFloatFormObject()->GetHandle(), &After);
  EXPECT_EQ(After.left, R.left + 101);
  EXPECT_EQ(After.top, R.top + 50);
}

TEST_F(FloatTest, DoubleClickOnTheCaptionDocksBack) {
  TAutoHidePanel* P = Docked(150);
  TkdCustomDockControl* Parent = P->ParentDockControl();
  P->MakeFloating(300, 200);
  Pump();
  ASSERT_NE(P->GetFloatDockSite(), nullptr);
  TkdFloatForm* W = P->GetFloatDockSite()->GetFloatFormObject();
  RECT R;
  GetWindowRect(W->GetHandle(), &R);
  SendMessage(W->GetHandle(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(R.left + 20, R.top + 8));
  Pump();
  kdDockingController()->FreeQueued();
  EXPECT_EQ(P->ParentDockControl(), Parent);
  EXPECT_EQ(P->GetDockType(), dtLeft);
  EXPECT_EQ(klv::docking::testutil::TreeProblem(), "");
}

TEST_F(FloatTest, CloseQueryRefusalKeepsTheWindow) {
  TAutoHidePanel* P = Docked(150);
  P->MakeFloating(300, 200);
  Pump();
  P->OnCloseQuery = [](TkdCustomDockControl*, bool& CanClose) { CanClose = false; };
  TkdFloatForm* W = P->GetFloatDockSite()->GetFloatFormObject();
  SendMessage(W->GetHandle(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_TRUE(P->GetVisible());
  EXPECT_TRUE(IsWindowVisible(W->GetHandle()));
  P->OnCloseQuery = nullptr;
  SendMessage(W->GetHandle(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_FALSE(P->GetVisible());
  EXPECT_FALSE(IsWindowVisible(W->GetHandle()));
}

}  // namespace

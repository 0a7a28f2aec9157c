// The dock control's frame, the docking zones, and the drag and resize loops driven by
// injected input on the headless backend (selections read back from the screen overlay).
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Scopes.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockControlPainters.h"
#include "docking/kdDockPanel.h"
#include "docking/kdDockZones.h"
#include "platform/ScreenOverlay.h"

namespace {

using namespace klv::classlib::testutil;
using klv::platform::GetScreenOverlay;
using klv::platform::Region;

// A panel with every capability this test file needs from a panel: it auto-hides and
// maximizes, and offers its own edge zones.
class TTestPanel : public TkdDockPanel {
 public:
  using TkdDockPanel::TkdDockPanel;
  bool CanAutoHide() const override { return true; }
  bool CanMaximize() const override { return true; }
  // AWidth is the zone width the caller has chosen for AControl's level. It goes on unchanged, so
  // the zones made here carry the widths that the zone tests read back.
  void CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) override {
    kdCreateEdgeDockZones(this, AControl, AWidth);
  }
};

class DockTest : public ControlTest {
 protected:
  void SetUp() override {
    klv::platform::ResetScreenOverlay();
    Form = PlainForm(600, 400, 100, 100);
    Form->SetVisible(true);
    Pump();
  }
  // The controller's queue is emptied on both sides of the form's destruction. The first call
  // deals with what the test queued while the form still exists, the second with what taking the
  // form down may add. The overlay is reset after that, so no leftover outline reaches the next
  // test.
  void TearDown() override {
    kdDockingController()->FreeQueued();
    Form.reset();
    kdDockingController()->FreeQueued();
    klv::platform::ResetScreenOverlay();
    ControlTest::TearDown();
  }
  TkdDockSite* NewSite(TAlign Align = alClient) {
    auto* S = new TkdDockSite(Form.get());
    S->SetParent(Form.get());
    S->SetAlign(Align);
    return S;
  }
  // The panel is made with the form as its owner but has no dock parent until the test calls
  // DockTo. The original size is set apart from the bounds because docking may change the bounds.
  TTestPanel* NewPanel(const char* Caption, int W = 150, int H = 120) {
    auto* P = new TTestPanel(Form.get());
    P->SetCaption(Caption);
    P->SetOriginalWidth(W);
    P->SetOriginalHeight(H);
    P->SetBounds(0, 0, W, H);
    return P;
  }
  // Sites and panels are created with this form as their owner, so tests don't free the ones they
  // leave behind. TearDown must reset it before the base class's TearDown runs.
  TOwned<TForm> Form;
};

// ---- the frame

// The frame as the screen shows it: every pixel of the window outside its client area.
std::vector<COLORREF> FramePixels(TkdCustomDockControl* C) {
  RECT W;
  GetWindowRect(C->GetHandle(), &W);
  // This rectangle is compared with X and Y counted from the window's top left corner, the same
  // origin a window DC uses, so no conversion is needed.
  const TRect Client = C->GetClientRectNC();
  std::vector<COLORREF> Pixels;
  HDC DC = GetWindowDC(C->GetHandle());
  // Pixels are gathered row by row from the top. Two results can be compared element by element
  // only when the window size and the client area were the same for both.
  for (LONG Y = 0; Y < W.bottom - W.top; ++Y)
    for (LONG X = 0; X < W.right - W.left; ++X)
      if (!(X >= Client.left && X < Client.right && Y >= Client.top && Y < Client.bottom))
        Pixels.push_back(GetPixel(DC, X, Y));
  ReleaseDC(C->GetHandle(), DC);
  return Pixels;
}

TEST_F(DockTest, BufferedFramePaintsTheSamePixelsAndItsBufferOnlyGrows) {
  TkdDockSite* Site = NewSite();
  TTestPanel* P = NewPanel("Panel", 200, 120);
  P->DockTo(Site, dtLeft, -1);
  Pump();
  // RDW_UPDATENOW makes the painting happen before the call returns, so the pixels read next are
  // those of a finished frame. This unbuffered picture is the reference for the buffered one.
  RedrawWindow(P->GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  const std::vector<COLORREF> Direct = FramePixels(P);
  ASSERT_FALSE(Direct.empty());
  EXPECT_EQ(P->NCBuffer, nullptr);

  P->NCBuffered = true;
  // Setting the flag alone is not relied on to create the buffer. SWP_FRAMECHANGED makes the
  // window work out its frame again although neither size nor position changes; the zeros are
  // ignored because of SWP_NOMOVE and SWP_NOSIZE.
  SetWindowPos(P->GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_NE(P->NCBuffer, nullptr);
  const TRect W = P->GetWindowRectNC();
  // The buffer is made 100 pixels larger than the window in both directions, so small growth needs
  // no new bitmap. A window 200 wide gets a buffer 300 wide.
  EXPECT_EQ(P->NCBuffer->GetWidth(), W.right + 100);
  EXPECT_EQ(P->NCBuffer->GetHeight(), W.bottom + 100);
  // Paint the buffer something the frame must cover, then repaint through it.
  P->NCBuffer->GetCanvas()->GetBrush()->SetColor(clLime);
  // If the painter left a frame pixel untouched, this lime would be copied to the screen and the
  // comparison with Direct would fail. It also shows that old buffer contents don't leak into the
  // frame.
  P->NCBuffer->GetCanvas()->FillRect(TRect{0, 0, P->NCBuffer->GetWidth(), P->NCBuffer->GetHeight()});
  RedrawWindow(P->GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(FramePixels(P), Direct);

  // Smaller: the buffer stays; wider than the buffer: 100 beyond the window.
  const int32_t BufW = P->NCBuffer->GetWidth();
  Site->SetWidth(Site->GetWidth() - 50);
  Pump();
  EXPECT_EQ(P->NCBuffer->GetWidth(), BufW);
  // 300 is well past the 100 spare pixels. The check below asks only that the buffer covers the
  // window, not for an exact size.
  P->SetWidth(P->GetWidth() + 300);
  Pump();
  EXPECT_GE(P->NCBuffer->GetWidth(), P->GetWindowRectNC().right);

  // Switching buffering off follows the same path as switching it on: the flag is read when the
  // frame is next worked out, and the buffer is gone after that.
  P->NCBuffered = false;
  SetWindowPos(P->GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(P->NCBuffer, nullptr);
}

// One row of the caption orientation table: the view style and dock side to set up, and whether
// the caption is then expected to stand vertically.
struct FrameCase {
  const char* name;
  TkdDockingViewStyle style;
  TkdDockingType dockType;
  bool vertical;
};

TEST_F(DockTest, FrameOfA200PixelWideControlWithBorderAndCaption) {
  TkdDockSite* Site = NewSite();
  TTestPanel* P = NewPanel("Panel", 200, 120);
  P->DockTo(Site, dtLeft, -1);
  Pump();
  ASSERT_EQ(P->ParentDockControl(), Site);
  TRect R{0, 0, 200, 120};
  // CalculateNC takes the window rectangle and shrinks it in place to the client area, filling in
  // the caption and button rectangles on the way. That is why R is checked again after the
  // buttons.
  P->CalculateNC(R);
  // A border of 2 and a caption 16 high give 2 to 18; 2 more pixels below the caption put the
  // client area's top at 20.
  EXPECT_EQ(RectText(P->CaptionRect), "2,2,198,18");
  // Buttons are 12 pixels square and laid out from the right. Close ends 4 before the caption's
  // end, 198 - 4 = 194, and starts at 182. With gaps of 2, hide takes 168 to 180 and maximize 154
  // to 166, and the text stops 2 before that, at 152.
  EXPECT_EQ(RectText(P->CloseButtonRect), "182,4,194,16");
  EXPECT_EQ(RectText(P->HideButtonRect), "168,4,180,16");
  EXPECT_EQ(RectText(P->MaximizeButtonRect), "154,4,166,16");
  EXPECT_EQ(RectText(P->CaptionTextRect), "6,2,152,18");
  EXPECT_EQ(R.top, 20);
  EXPECT_EQ(R.left, 2);
  // The window system's answer: the client area starts there too.
  EXPECT_EQ(P->GetClientRectNC().top, 20);
  EXPECT_EQ(P->GetClientRectNC().left, 2);
}

// A frame that changes alone (here the caption) resizes the client area while the window
// keeps its bounds: what the control holds follows, also when the frame is worked out at
// the end of a docking update.
TEST_F(DockTest, AFrameChangeAloneRealignsWhatTheControlHolds) {
  TkdDockSite* Site = NewSite();
  TTestPanel* P = NewPanel("Panel", 200, 120);
  P->DockTo(Site, dtLeft, -1);
  auto* Content = new TWinControl(Form.get());
  Content->SetParent(P);
  Content->SetAlign(alClient);
  Pump();
  // Both rectangles are read at the time of the call, so the same check serves before and after
  // each frame change. The text tells which step failed.
  auto ExpectFilled = [&](const char* When) {
    EXPECT_EQ(RectText(Content->GetBoundsRect()), RectText(P->GetClientRect())) << When;
  };
  ExpectFilled("with the caption");
  const int32_t WithCaption = P->GetClientHeight();
  P->SetShowCaption(false);
  Pump();
  EXPECT_GT(P->GetClientHeight(), WithCaption);
  ExpectFilled("without the caption");
  {
    // The inner block ends the update before Pump runs. While Batch lives the frame change is held
    // back, so this covers the path where the new frame is worked out as the update closes.
    TUpdateScope Batch(kdDockingController());
    P->SetShowCaption(true);
  }
  Pump();
  EXPECT_EQ(P->GetClientHeight(), WithCaption);
  ExpectFilled("the caption back inside an update");
}

TEST_F(DockTest, CaptionsRunDownTheLeftOfTopAndBottomControlsExceptWithNet) {
  const FrameCase Cases[] = {
      {"standard, left", vsStandard, dtLeft, false},    {"standard, top", vsStandard, dtTop, true},
      {"standard, bottom", vsStandard, dtBottom, true}, {"NET, top", vsNET, dtTop, false},
      {"NET, bottom", vsNET, dtBottom, false},
  };
  // One manager serves all the cases. Its view style is switched at the start of each round,
  // before that round's site and panel are created.
  auto* M = new TkdDockingManager(Form.get());
  for (const FrameCase& C : Cases) {
    SCOPED_TRACE(C.name);
    M->SetViewStyle(C.style);
    TkdDockSite* Site = NewSite();
    TTestPanel* P = NewPanel("Panel", 200, 120);
    P->DockTo(Site, C.dockType, -1);
    Pump();
    EXPECT_EQ(P->IsCaptionVertical(), C.vertical);
    TRect R{0, 0, 200, 120};
    P->CalculateNC(R);
    if (C.vertical) {
      // The height is asked of the painter instead of being written out. With a height of 16 the
      // caption would span 2 to 18 across, and the client area would start at 2 + 16 + 2 = 20.
      const int32_t H = P->Painter()->GetCaptionHeight();
      EXPECT_EQ(RectText(P->CaptionRect), "2,2," + std::to_string(2 + H) + ",118");
      EXPECT_EQ(R.left, 2 + H + 2);
      EXPECT_EQ(R.top, 2);
      // Buttons top down: close first, 2 x spacing below the caption's top.
      EXPECT_EQ(P->CloseButtonRect.top, 6);
      EXPECT_LT(P->CloseButtonRect.bottom, P->HideButtonRect.top);
    } else {
      EXPECT_EQ(P->CaptionRect.bottom - P->CaptionRect.top, P->Painter()->GetCaptionHeight());
      EXPECT_EQ(R.left, 2);
    }
    // Each round adds another site with client alignment to the same form. Hiding the finished one
    // leaves the area free for the next.
    Site->SetVisible(false);
  }
}

// ---- zones

TEST_F(DockTest, ZoneWidthsNarrowWithEveryLevelAndTheOutermostWins) {
  TkdDockSite* Site = NewSite();
  TTestPanel* A = NewPanel("A", 200, 300);
  A->DockTo(Site, dtLeft, -1);
  Pump();
  // Site -> layout site -> ... : the panel sits two levels below the site.
  ASSERT_EQ(A->GetDockLevel(), 1);
  // Docking B at the bottom of a site that already holds a left-docked panel wraps A in an inner
  // layout site. That adds the extra level the width checks below depend on.
  TTestPanel* B = NewPanel("B", 150, 100);
  B->DockTo(Site, dtBottom, -1);
  Pump();
  ASSERT_EQ(A->ParentDockControl()->ParentDockControl(), Site) << "A moved into an inner layout site";
  A->UpdateDockZones();
  std::vector<std::pair<TkdCustomDockControl*, int32_t>> Seen;
  // Zones of one owner stand next to each other in the list, so comparing with the last entry is
  // enough to reduce them to one width per owner, kept in list order.
  for (auto& Z : A->DockZones())
    if (Seen.empty() || Seen.back().first != Z->GetOwner()) Seen.push_back({Z->GetOwner(), Z->Width()});
  ASSERT_GE(Seen.size(), 2u);
  EXPECT_EQ(Seen.front().first, Site) << "the root's zones come first";
  // Each level costs a third of the full width in whole pixels: 20 / 3 is 6. Two levels above the
  // panel leaves 20 - 12 = 8, one level leaves 14, and the panel's own zones keep 20.
  EXPECT_EQ(Seen.front().second, 20 - 2 * (20 / 3)) << "8 pixels three levels deep";
  EXPECT_EQ(Seen.back().first, A);
  EXPECT_EQ(Seen.back().second, 20);
  if (Seen.size() == 3) EXPECT_EQ(Seen[1].second, 14);
  // A point 5 pixels inside the site's left edge picks the site's zone.
  const TRect W = A->DockZones().front()->OwnerWindowRect();
  TkdZone* Z = nullptr;
  // The first hit wins, as the outer owners' zones come first. Five pixels in lies within the
  // site's 8, and where a wider zone of an inner control covers the same point, the order settles
  // it.
  for (auto& C : A->DockZones())
    if (C->IsZonePoint(TPoint{W.left + 5, W.top + 50})) {
      Z = C.get();
      break;
    }
  ASSERT_NE(Z, nullptr);
  EXPECT_EQ(Z->GetOwner(), Site);
}

TEST_F(DockTest, ResizeLimitsAreStrict) {
  TkdDockSite* Site = NewSite();
  TTestPanel* P = NewPanel("Right", 150, 120);
  P->DockTo(Site, dtRight, -1);
  Pump();
  P->UpdateResizeZones();
  TkdZone* Left = nullptr;
  // The list may also hold zones that belong to the controls around the panel, so the owner is
  // checked as well as the zone's class.
  for (auto& Z : P->ResizeZones())
    if (Z->InheritsFrom(TkdLeftZone::StaticClass()) && Z->GetOwner() == P) Left = Z.get();
  ASSERT_NE(Left, nullptr) << "a right-docked panel is resized at its left edge";
  const int32_t W0 = P->GetWidth();
  // The move goes 30 pixels to the left. For a panel docked at the right this pulls its left edge
  // outwards, so the width grows by 30.
  const TPoint S{500, 200}, E{470, 200};
  EXPECT_TRUE(Left->CanResizeTo(S, E));
  // A width of W0 + 30 would equal the maximum, and a resize must stay strictly below it. Raising
  // the maximum by one pixel is enough to let the same move through.
  P->Constraints.MaxWidth = W0 + 30;
  EXPECT_FALSE(Left->CanResizeTo(S, E)) << "the limit itself is refused";
  P->Constraints.MaxWidth = W0 + 31;
  EXPECT_TRUE(Left->CanResizeTo(S, E));
  Left->DoResize(S, E);
  EXPECT_EQ(P->GetWidth(), W0 + 30);
}

TEST_F(DockTest, LeftZoneSelectionKeepsTwoFrameWidthsOfTheOwner) {
  TkdDockSite* Site = NewSite();
  TTestPanel* Big = NewPanel("Big", 5000, 100);
  // The zone is built directly on the stack and asked for its selection. Neither panel has to be
  // docked or dragged for that.
  TkdLeftZone Z(Site, 20);
  TRect R;
  Z.GetDockingSelection(Big, R);
  // A panel wider than the site is cut to the site's width less two frame widths of 4, so 8 pixels
  // of the owner stay outside the selection. The 100 pixel panel below fits and keeps its width.
  EXPECT_EQ(R.right - R.left, Site->GetWidth() - 2 * 4);
  TTestPanel* Small = NewPanel("Small", 100, 100);
  Z.GetDockingSelection(Small, R);
  EXPECT_EQ(R.right - R.left, 100);
}

// The check sits in the constructor, so a zone never comes into being without a control to measure
// against.
TEST_F(DockTest, ZoneWithoutOwnerIsAnAssertion) { EXPECT_THROW(TkdLeftZone(nullptr, 20), EAssertionFailed); }

// The outline is drawn by toggling pixels, and the same call serves to show and to remove it. This
// holds only if no two bars overlap, since a pixel toggled twice in one call would be left out of
// the outline.
TEST_F(DockTest, TabbedOutlineDrawnTwiceErases) {
  struct Case {
    const char* name;
    TRect T;
    bool bottom;
  } Cases[] = {{"inside, bottom", {20, 90, 60, 110}, true},
               {"inside, top", {20, 2, 60, 20}, false},
               {"past the right end", {180, 90, 400, 110}, true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.name);
    klv::platform::ResetScreenOverlay();
    // DCX_LOCKWINDOWUPDATE allows drawing even while window updates are locked, which is how an
    // outline can be put over other windows during a drag.
    HDC DC = GetDCEx(GetDesktopWindow(), nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    SelectObject(DC, kdDockingController()->SelectionBrush());
    // The page R is in screen coordinates, while the strip S and the tab T are relative to the
    // page's corner. The strip is 200 wide, like the page.
    const TRect R{100, 100, 300, 220};
    const TRect S = C.bottom ? TRect{0, 88, 200, 112} : TRect{0, 0, 200, 22};
    TRect T = C.T;
    // The tab is cut at the strip's end but keeps at least 12 pixels. Here 180 to 400 becomes 180
    // to 200; a tab starting at 195 would be moved back to 188.
    if (T.right > S.right) {
      T.right = S.right;
      T.left = std::min<LONG>(T.left, S.right - 12);
    }
    kdDrawTabbedSelection(DC, R, S, T, 4, C.bottom);
    const Region Drawn = GetScreenOverlay().region;
    EXPECT_FALSE(Drawn.IsEmpty());
    // Inside the page, never outside it.
    EXPECT_TRUE(Drawn.Subtract(Region(R)).IsEmpty());
    // Every bar toggles its own pixels: the area is the sum of the bars, no overlap.
    kdDrawTabbedSelection(DC, R, S, T, 4, C.bottom);
    EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
    ReleaseDC(GetDesktopWindow(), DC);
  }
}

// ---- the drag loop

class DragTest : public DockTest {
 protected:
  void SetUp() override {
    DockTest::SetUp();
    Site = NewSite();
    A = NewPanel("A", 150, 200);
    A->DockTo(Site, dtLeft, -1);
    Pump();
    // Ten pixels down is the middle of a caption that runs from 2 to 18. Going 20 left of the
    // centre keeps the point away from the buttons at the right end. The point is worked out once,
    // so it holds only while A stays where it is.
    CaptionPoint = ScreenOf(A, (A->CaptionRect.left + A->CaptionRect.right) / 2 - 20, 10);
  }
  // A point of the control's window (window coordinates) on the screen.
  static TPoint ScreenOf(TkdCustomDockControl* C, int X, int Y) {
    RECT W;
    GetWindowRect(C->GetHandle(), &W);
    return TPoint{W.left + X, W.top + Y};
  }
  TkdDockSite* Site = nullptr;
  TTestPanel* A = nullptr;
  TPoint CaptionPoint{0, 0};
};

TEST_F(DragTest, DragStartsOnlyWhenThePointerLeavesTheCaption) {
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
  pt::MouseDown(CaptionPoint.x, CaptionPoint.y);
  Pump();
  // The press is merely remembered. Ten pixels sideways still lies on the caption, so no drag
  // begins and nothing is drawn.
  EXPECT_TRUE(A->CaptionDown);
  pt::MouseMove(CaptionPoint.x + 10, CaptionPoint.y);
  Pump();
  EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr) << "still on the caption";
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
  // Sixty pixels further down is well below the caption's end at 18, and this is the move that
  // turns the press into a drag.
  pt::MouseMove(CaptionPoint.x + 10, CaptionPoint.y + 60);
  Pump();
  EXPECT_EQ(kdDockingController()->DraggingControl(), A);
  EXPECT_FALSE(GetScreenOverlay().region.IsEmpty()) << "a selection is shown";
  EXPECT_EQ(A->DragPos.x, CaptionPoint.x) << "the drag starts at the press point";
  EXPECT_EQ(A->DragPos.y, CaptionPoint.y);
  pt::KeyDown(VK_ESCAPE);
  Pump();
  // The button is still down when Esc ends the drag. Its later release must not count as a drop,
  // which the parent and dock type checks confirm.
  pt::MouseUp(CaptionPoint.x + 10, CaptionPoint.y + 60);
  Pump();
  EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr);
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty()) << "Esc erased the selection";
  EXPECT_EQ(A->ParentDockControl(), Site) << "and changed nothing";
  EXPECT_EQ(A->GetDockType(), dtLeft);
}

// Both cases share one panel and one caption point. That works because a cancelled drag leaves A
// in place, so the second round starts from the same state as the first.
TEST_F(DragTest, CancelsLeaveEverythingInPlace) {
  struct Case {
    const char* name;
    void (*cancel)();
  } Cases[] = {
      {"right click", [] { pt::MouseDown(350, 300, 3); }},
      {"another application", [] { kdDockingController()->CancelDocking(); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.name);
    pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
    pt::MouseDown(CaptionPoint.x, CaptionPoint.y);
    pt::MouseMove(CaptionPoint.x, CaptionPoint.y + 80);
    Pump();
    ASSERT_EQ(kdDockingController()->DraggingControl(), A);
    C.cancel();
    Pump();
    EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr);
    EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
    // Both buttons are released whichever case ran, so no button stays down for the next round.
    // The left release comes after the cancel and must not dock anything.
    pt::MouseUp(CaptionPoint.x, CaptionPoint.y + 80);
    pt::MouseUp(350, 300, 3);
    Pump();
    EXPECT_EQ(A->ParentDockControl(), Site);
  }
}

TEST_F(DragTest, DeactivatingTheProgramCancelsTheDrag) {
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
  pt::MouseDown(CaptionPoint.x, CaptionPoint.y);
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y + 80);
  Pump();
  ASSERT_EQ(kdDockingController()->DraggingControl(), A);
  // Windows sends WM_ACTIVATEAPP with FALSE when another program becomes active. SendMessage
  // delivers it before returning, so the drag's answer doesn't depend on the message queue.
  SendMessage(Form->GetHandle(), WM_ACTIVATEAPP, FALSE, 0);
  Pump();
  EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr);
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
  pt::MouseUp(CaptionPoint.x, CaptionPoint.y + 80);
  Pump();
}

TEST_F(DragTest, EscapeReachesTheDragWhereverTheFocusIs) {
  // This form has no owner, so the test has to free it itself at the end.
  auto* Other = new TForm(nullptr);
  Other->SetBounds(800, 600, 100, 100);
  Other->SetVisible(true);
  Pump();
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
  pt::MouseDown(CaptionPoint.x, CaptionPoint.y);
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y + 80);
  Pump();
  ASSERT_EQ(kdDockingController()->DraggingControl(), A);
  // The key now goes to a window that has no part in the drag. The drag must still see Esc, so it
  // can't rely on the dragged panel having the focus.
  SetFocus(Other->GetHandle());
  pt::KeyDown(VK_ESCAPE);
  Pump();
  EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr);
  pt::KeyUp(VK_ESCAPE);
  pt::MouseUp(CaptionPoint.x, CaptionPoint.y + 80);
  Pump();
  TObject::Free(Other);
}

TEST_F(DragTest, DropAwayFromEveryZoneFloatsAtTheDropPoint) {
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
  pt::MouseDown(CaptionPoint.x, CaptionPoint.y);
  Pump();
  // The drag starts where the caption was pressed; then, outside the form, no dock
  // control: the floating frame follows the pointer.
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y + 80);
  // The form covers 100 to 700 across and 100 to 500 down, so this point lies outside it and no
  // zone applies.
  pt::MouseMove(900, 700);
  Pump();
  ASSERT_EQ(kdDockingController()->DraggingControl(), A);
  // The offset is the pointer's distance from the frame's corner. It is copied during the drag
  // because the same numbers must describe both the outline and the window made by the drop: an
  // offset of 50, 10 would put the corner at 850, 690.
  const TPoint DragOffset = A->DragOffset;
  const RECT Frame = GetScreenOverlay().region.Bounds();
  EXPECT_EQ(Frame.left, 900 - DragOffset.x);
  EXPECT_EQ(Frame.top, 700 - DragOffset.y);
  pt::MouseUp(900, 700);
  Pump();
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
  TkdFloatDockSite* F = A->GetFloatDockSite();
  ASSERT_NE(F, nullptr) << "floating";
  ASSERT_NE(F->GetFloatFormObject(), nullptr);
  EXPECT_EQ(F->GetFloatLeft(), 900 - DragOffset.x);
  EXPECT_EQ(F->GetFloatTop(), 700 - DragOffset.y);
}

TEST_F(DragTest, CtrlShowsTheFloatingFrameOverAZone) {
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
  pt::MouseDown(CaptionPoint.x, CaptionPoint.y);
  // Into the site's right edge zone.
  RECT S;
  GetWindowRect(Site->GetHandle(), &S);
  // Three pixels inside the right edge falls within even the narrowest edge zones.
  const TPoint Z{S.right - 3, S.top + 150};
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y + 80);
  pt::MouseMove(Z.x, Z.y);
  Pump();
  ASSERT_EQ(kdDockingController()->DraggingControl(), A);
  ASSERT_NE(A->DragZone, nullptr);
  // The region is copied so that the outline can be compared after Ctrl goes down and again after
  // it comes up. The key events alone must make the drag look for its zone afresh.
  const Region ZoneSelection = GetScreenOverlay().region;
  pt::KeyDown(VK_CONTROL);
  Pump();
  EXPECT_EQ(A->DragZone, nullptr) << "Ctrl: no zone";
  EXPECT_NE(GetScreenOverlay().region, ZoneSelection);
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_NE(A->DragZone, nullptr) << "without a mouse move";
  EXPECT_EQ(GetScreenOverlay().region, ZoneSelection);
  pt::MouseUp(Z.x, Z.y);
  Pump();
  EXPECT_EQ(A->GetDockType(), dtRight);
}

TEST_F(DragTest, ResizeAppliesTheLastDrawnPosition) {
  TTestPanel* R = NewPanel("R", 150, 200);
  R->DockTo(Site, dtRight, -1);
  Pump();
  R->UpdateResizeZones();
  const int32_t W0 = R->GetWidth();
  RECT W;
  GetWindowRect(R->GetHandle(), &W);
  // One pixel inside the left edge is where a right-docked panel is resized, and 100 down keeps
  // the point clear of the caption.
  const TPoint Edge{W.left + 1, W.top + 100};
  pt::MouseMove(Edge.x, Edge.y);
  pt::MouseDown(Edge.x, Edge.y);
  Pump();
  ASSERT_EQ(kdDockingController()->ResizingControl(), R);
  pt::MouseMove(Edge.x - 30, Edge.y);
  Pump();
  EXPECT_FALSE(GetScreenOverlay().region.IsEmpty());
  // The move already drawn gives W0 + 30, which is below this limit. The next would give W0 + 45,
  // so it is refused and the earlier position remains the one to apply.
  R->Constraints.MaxWidth = W0 + 40;  // the next move would reach the limit: refused
  pt::MouseMove(Edge.x - 45, Edge.y);
  Pump();
  pt::MouseUp(Edge.x - 45, Edge.y);
  Pump();
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
  EXPECT_EQ(R->GetWidth(), W0 + 30) << "the last drawn position, not the release point";
}

// A panel freed while its drag or resize runs takes its outline off the screen with it.
TEST_F(DragTest, FreeingAPanelDuringItsDragOrResizeErasesTheOutline) {
  // Free runs BeforeDestruction, which takes the window away; a plain delete does not.
  const struct {
    const char* Name;
    bool Resize, Free;
  } Cases[] = {{"dragged, deleted", false, false},
               {"resized, deleted", true, false},
               {"dragged, freed", false, true},
               {"resized, freed", true, true}};
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    TTestPanel* R = NewPanel("R", 150, 200);
    R->DockTo(Site, dtRight, -1);
    Pump();
    R->UpdateResizeZones();
    RECT W;
    GetWindowRect(R->GetHandle(), &W);
    // A resize begins on the panel's left edge, a drag on its caption. Both use the same steps
    // afterwards.
    const TPoint Start = T.Resize ? TPoint{W.left + 1, W.top + 100}
                                  : ScreenOf(R, (R->CaptionRect.left + R->CaptionRect.right) / 2 - 20, 10);
    pt::MouseMove(Start.x, Start.y);
    pt::MouseDown(Start.x, Start.y);
    // Thirty pixels sideways is enough for a resize. A drag also needs the 80 down, because it
    // doesn't begin while the pointer is still on the caption.
    pt::MouseMove(Start.x - 30, Start.y + (T.Resize ? 0 : 80));
    Pump();
    ASSERT_EQ(T.Resize ? kdDockingController()->ResizingControl() : kdDockingController()->DraggingControl(), R);
    ASSERT_FALSE(GetScreenOverlay().region.IsEmpty());
    if (T.Free)
      TObject::Free(R);
    else
      delete R;
    Pump();
    EXPECT_TRUE(GetScreenOverlay().region.IsEmpty()) << "the outline went with the panel";
    EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr);
    EXPECT_EQ(kdDockingController()->ResizingControl(), nullptr);
    // The mouse capture must go as well, or later mouse messages would be sent on behalf of a
    // panel that no longer exists.
    EXPECT_EQ(GetCapture(), nullptr);
    // The release arrives when the panel is gone and must find nothing to finish. It also leaves
    // the button up for the next round, which makes a panel of its own.
    pt::MouseUp(Start.x - 30, Start.y);
    Pump();
    kdDockingController()->FreeQueued();
  }
}

// The panel a drag hovers over may go too: the drag ends with its zone's outline erased.
TEST_F(DragTest, FreeingThePanelUnderADragEndsTheDrag) {
  TTestPanel* R = NewPanel("R", 150, 200);
  R->DockTo(Site, dtRight, -1);
  Pump();
  RECT W;
  GetWindowRect(R->GetHandle(), &W);
  // Halfway down the panel keeps the point away from the zones along the top and bottom edges.
  const TPoint Over{W.left + 5, (W.top + W.bottom) / 2};  // in its left edge zone
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
  pt::MouseDown(CaptionPoint.x, CaptionPoint.y);
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y + 80);
  pt::MouseMove(Over.x, Over.y);
  Pump();
  ASSERT_EQ(kdDockingController()->DraggingControl(), A);
  ASSERT_NE(A->DragZone, nullptr);
  ASSERT_EQ(A->DragZone->GetOwner(), R) << "the drag is over a zone of R";
  // A's DragZone belongs to the control being deleted. The drag has to end and erase its outline
  // before that zone disappears, or the mouse messages below would work with a zone that is gone.
  delete R;
  Pump();
  EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr);
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty());
  pt::MouseMove(Over.x + 5, Over.y);
  pt::MouseUp(Over.x + 5, Over.y);
  Pump();
  EXPECT_EQ(A->ParentDockControl(), Site) << "A stays where it was";
}

TEST_F(DragTest, CloseButtonClosesOnlyWhenReleasedOnIt) {
  const TPoint Close = ScreenOf(A, (A->CloseButtonRect.left + A->CloseButtonRect.right) / 2,
                                (A->CloseButtonRect.top + A->CloseButtonRect.bottom) / 2);
  // Pressed, moved off and released off it: nothing.
  pt::MouseMove(Close.x, Close.y);
  pt::MouseDown(Close.x, Close.y);
  pt::MouseMove(Close.x, Close.y + 60);
  pt::MouseUp(Close.x, Close.y + 60);
  Pump();
  EXPECT_TRUE(A->GetVisible());
  EXPECT_EQ(kdDockingController()->DraggingControl(), nullptr) << "a button press never drags";
  // Pressed, moved off and back on, released on it: closed (hidden by default).
  pt::AdvanceClock(1000);
  // The clock was moved on beforehand so that this press doesn't pair with the first one as a
  // double click.
  pt::MouseMove(Close.x, Close.y);
  pt::MouseDown(Close.x, Close.y);
  pt::MouseMove(Close.x, Close.y + 60);
  pt::MouseMove(Close.x, Close.y);
  pt::MouseUp(Close.x, Close.y);
  Pump();
  EXPECT_FALSE(A->GetVisible());
}

// The close and hide buttons on a group's caption: the whole group only when the options
// say so, otherwise the page in front (tabs) or the maximized, else the first, member.
struct GroupButtonCase {
  const char* Name;
  bool Tabs;       // a tab container, else a vertical side container
  bool Close;      // the close button, else the hide button
  bool GroupActs;  // the option that lets the group itself act is on
  bool Maximized;  // a side container with its second member maximized
  int32_t Target;  // 0: the group, else the panel (1: A, 2: B, 3: C)
};

// It builds on the drag fixture for its site, for panel A already docked, and for the conversion
// to screen points. The parameter supplies the rest of the layout.
class GroupButtonTest : public DragTest, public ::testing::WithParamInterface<GroupButtonCase> {};

TEST_P(GroupButtonTest, TheCaptionButtonActsOnTheGroupOrOnOneMember) {
  const GroupButtonCase& C = GetParam();
  auto* M = new TkdDockingManager(Form.get());
  TkdDockingOptions O = kdDefaultDockingOptions() + doSideContainerHasCaption + doTabContainerHasCaption;
  // Each combination of container kind and button has an option of its own. It is added or removed
  // explicitly below, so the result doesn't hang on the default set.
  const TkdDockingOption Own = C.Tabs ? (C.Close ? doTabContainerCanClose : doTabContainerCanAutoHide)
                                      : (C.Close ? doSideContainerCanClose : doSideContainerCanAutoHide);
  if (C.GroupActs)
    O += Own;
  else
    O -= Own;
  M->SetOptions(O);
  TTestPanel* B = NewPanel("B", 150, 200);
  TTestPanel* Cc = NewPanel("C", 150, 200);
  // Docking onto a panel, not onto the site, creates the group: dtClient gives tabs, dtBottom a
  // container with its members one above the other. A's new parent is therefore the group.
  B->DockTo(A, C.Tabs ? dtClient : dtBottom, -1);
  auto* Group = dynamic_cast<TkdContainerDockSite*>(A->ParentDockControl());
  ASSERT_NE(Group, nullptr);
  // C is docked to the group itself, so it joins as a third member. The check after Pump makes
  // sure that it wasn't put into a nested container.
  Cc->DockTo(Group, C.Tabs ? dtClient : dtBottom, -1);
  Pump();
  ASSERT_EQ(Cc->ParentDockControl(), Group);
  // The same call means two things: in a tab container it brings B to the front, in a side
  // container it maximizes B. Without it no member of a side container is maximized, and the
  // button falls to the first, A.
  if (C.Tabs || C.Maximized) Group->SetActiveChild(B);
  Pump();
  const TRect Button = C.Close ? Group->CloseButtonRect : Group->HideButtonRect;
  // An empty rectangle would mean that the button isn't shown, and the click below would prove
  // nothing.
  ASSERT_LT(Button.left, Button.right) << "the group shows the button";
  const TPoint At = ScreenOf(Group, (Button.left + Button.right) / 2, (Button.top + Button.bottom) / 2);
  pt::MouseMove(At.x, At.y);
  pt::MouseClick(At.x, At.y);
  Pump();
  // The order matches Target: 0 is the group, then A, B and C. The loop expects exactly the one at
  // that index to have changed, so a group that acts leaves its members' own state alone.
  TkdCustomDockControl* const Controls[] = {Group, A, B, Cc};
  for (int32_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(Controls[I]->GetCaption().empty() ? std::string("the group") : Controls[I]->GetCaption());
    const bool Acted = I == C.Target;
    if (C.Close)
      EXPECT_EQ(Controls[I]->GetVisible(), !Acted);
    else
      EXPECT_EQ(Controls[I]->GetAutoHide(), Acted);
  }
  // Closing the front page B leaves A and C. The page after it is chosen, not the one before, and
  // the group stays visible with two pages.
  if (C.Tabs && C.Target == 2 && C.Close) {
    EXPECT_EQ(Group->GetActiveChild(), Cc) << "the next page comes to the front";
    EXPECT_TRUE(Group->GetVisible());
  }
}

// The fields read name, tabs, close, group acts, maximized, target. The last side row but one is
// thus a hide button on a side container whose group may not act, with B maximized, so B hides.
// The names become test names and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Groups, GroupButtonTest,
                         ::testing::Values(GroupButtonCase{"TabsCloseTheFrontPage", true, true, false, false, 2},
                                           GroupButtonCase{"TabsCloseTheWholeGroup", true, true, true, false, 0},
                                           GroupButtonCase{"TabsHideTheFrontPage", true, false, false, false, 2},
                                           GroupButtonCase{"TabsHideTheWholeGroup", true, false, true, false, 0},
                                           GroupButtonCase{"SideClosesTheFirstMember", false, true, false, false, 1},
                                           GroupButtonCase{"SideClosesTheMaximizedMember", false, true, false, true, 2},
                                           GroupButtonCase{"SideClosesTheWholeGroup", false, true, true, false, 0},
                                           GroupButtonCase{"SideHidesTheFirstMember", false, false, false, false, 1},
                                           GroupButtonCase{"SideHidesTheMaximizedMember", false, false, false, true, 2},
                                           GroupButtonCase{"SideHidesTheWholeGroup", false, false, true, false, 0}),
                         [](const ::testing::TestParamInfo<GroupButtonCase>& I) { return std::string(I.param.Name); });

// A tab's strip is no resize zone, though the group's edge runs under it.
TEST_F(DragTest, NoResizeZoneOverATab) {
  TTestPanel* B = NewPanel("B", 150, 200);
  B->DockTo(A, dtClient, -1);
  Pump();
  auto* Tabs = dynamic_cast<TkdTabContainerDockSite*>(A->ParentDockControl());
  ASSERT_NE(Tabs, nullptr);
  ASSERT_TRUE(Tabs->HasTabs());
  // The tab's rectangle is in window coordinates, so it can be turned into a screen point
  // directly. GetTabAtPos expects client coordinates, hence the conversion back in the check
  // below.
  const TRect T = Tabs->GetTabRect(0);
  const TPoint OnTab = ScreenOf(Tabs, (T.left + T.right) / 2, (T.top + T.bottom) / 2);
  ASSERT_EQ(Tabs->GetTabAtPos(Tabs->ScreenToClient(OnTab)), 0) << "the point lies on the first tab";
  EXPECT_FALSE(Tabs->CanResizeAtPos(OnTab));
  RECT W;
  GetWindowRect(Tabs->GetHandle(), &W);
  // The centre is far from any edge and yet gives true: the call says whether resizing is
  // permitted at a point, not whether a resize zone lies there.
  const TPoint Inside{(W.left + W.right) / 2, (W.top + W.bottom) / 2};
  EXPECT_TRUE(Tabs->CanResizeAtPos(Inside)) << "off the strip the base rule holds";
}

TEST_F(DragTest, WithoutFloatingADropAwayChangesNothingAndShowsNoFrame) {
  A->SetAllowFloating(false);
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
  pt::MouseDown(CaptionPoint.x, CaptionPoint.y);
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y + 80);
  pt::MouseMove(900, 700);
  Pump();
  // Forbidding floating doesn't stop the drag itself. It goes on without an outline outside the
  // form, and releasing there leaves A docked.
  ASSERT_EQ(kdDockingController()->DraggingControl(), A);
  EXPECT_TRUE(GetScreenOverlay().region.IsEmpty()) << "no floating frame";
  pt::MouseUp(900, 700);
  Pump();
  EXPECT_EQ(A->ParentDockControl(), Site);
  EXPECT_EQ(A->GetFloatDockSite(), nullptr);
}

TEST_F(DragTest, DoubleClickOnTheCaptionFloatsInPlace) {
  // The position is taken before the clicks, because the floating window is expected to open
  // exactly where the docked panel stood on the screen.
  RECT Before;
  GetWindowRect(A->GetHandle(), &Before);
  pt::MouseMove(CaptionPoint.x, CaptionPoint.y);
  // Two clicks at one point, with no clock step between them, make the double click. The pointer
  // doesn't leave the caption, so neither press turns into a drag.
  pt::MouseClick(CaptionPoint.x, CaptionPoint.y);
  pt::MouseClick(CaptionPoint.x, CaptionPoint.y);
  Pump();
  TkdFloatDockSite* F = A->GetFloatDockSite();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->GetFloatLeft(), Before.left);
  EXPECT_EQ(F->GetFloatTop(), Before.top);
}

}  // namespace

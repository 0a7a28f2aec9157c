// Invalidation, WM_PAINT and WM_ERASEBKGND, clipping of window device contexts,
// scrolling pixels, the non-client frame and the caret.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/Surface.h"
#include "platform/WindowKind.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/gdi_test_util.h"
#include "platform/user_test_util.h"
#include "platform/win32_com.h"

namespace {

using namespace klv::platform::testutil;
namespace kt = klv::platform::test;
using klv::platform::ColorRefToPixel;

// COLORREFs keep red in the low byte (0x00BBGGRR), while surface pixels are 0xAARRGGBB. These
// constants therefore go through Px before they are compared with ClientPixel or WindowPixel, but
// can be compared directly with what GetPixel returns.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// A 32-bit DIB section in a memory DC: the image UpdateLayeredWindow takes; Bits are its
// pixels, premultiplied 0xAARRGGBB.
struct Dib32 : klv::platform::testing::Canvas {
  // The base class is built first, so bitmap() can be used in this initialiser. Callers index from
  // Row(0) as y * width + x, which relies on the rows lying one after another, top row first. The
  // pointer is not owned here and must not be used after the bitmap is gone.
  Dib32(int width, int height) : Canvas(width, height), bits(klv::platform::SurfaceOfBitmap(bitmap())->Row(0)) {}
  uint32_t* bits;
};

// Fixture for painting checks that read back pixels and recorded messages. A test creates windows,
// gives them colours in fill, and pumps so that the WM_PAINT handler fills them; it then usually
// clears rec.seen, makes one change, pumps again and looks at the pixels, the update region and
// the message counts. Pumping before the change matters, because a new window's first paint would
// otherwise be mixed up with the effect under test. Some tests replace the WM_PAINT handler with
// their own.
class PaintTest : public UserTest {
 protected:
  // Windows whose WM_PAINT fills far more than their client area with one colour.
  std::map<HWND, COLORREF> fill;
  // The handler looks in fill at every paint rather than when a window is made, so a test may set,
  // change or erase a colour between creating the window and pumping.
  void SetUp() override {
    UserTest::SetUp();
    rec.handlers[WM_PAINT] = [this](HWND h, UINT, WPARAM, LPARAM) -> LRESULT {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      // A lookup with find leaves the map alone; operator[] would add an entry of 0, black, for a
      // window without a colour. Such a window still runs BeginPaint and EndPaint, so it is
      // validated and keeps just its erased background or its old pixels.
      auto it = fill.find(h);
      if (it != fill.end()) {
        HBRUSH b = CreateSolidBrush(it->second);
        // Reaching far outside the client area is the point: nothing but the clipping of the paint
        // DC holds the fill back, so a clipping error shows up as this colour in a neighbouring
        // window.
        RECT huge{-1000, -1000, 5000, 5000};
        FillRect(dc, &huge, b);
        DeleteObject(b);
      }
      EndPaint(h, &ps);
      return 0;
    };
  }
  static uint32_t Px(COLORREF c) { return ColorRefToPixel(c); }
};

// Two separate rectangles go into the update region, one is validated away again, and the
// remaining one has to be what BeginPaint reports and then clears.
TEST_F(PaintTest, InvalidRegionsAccumulateAndBeginPaintValidates) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, "KlvTestPlain");
  kt::PumpMessages();
  RECT u;
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  RECT a{10, 10, 20, 20}, b{50, 40, 60, 90};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, TRUE);
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  // The rectangle is the union's bounding box: left is min(10, 50) = 10, top min(10, 40) = 10,
  // right max(20, 60) = 60 and bottom max(20, 90) = 90.
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 10);
  EXPECT_EQ(u.right, 60);
  EXPECT_EQ(u.bottom, 90);
  // GetUpdateRgn writes into a region that already exists, so an empty one is made first. The test
  // owns it and deletes it.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(h, rgn, FALSE), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(rgn, 15, 15));
  EXPECT_FALSE(PtInRegion(rgn, 30, 30)) << "the update region is not just the bounding box";
  DeleteObject(rgn);
  // Taking a out leaves b alone, so the left edge moves from 10 to 50.
  ValidateRect(h, &a);
  GetUpdateRect(h, &u, FALSE);
  EXPECT_EQ(u.left, 50);

  // This replaces the fixture's handler, because the checks need the PAINTSTRUCT. The erase
  // request came with b only; a was invalidated with FALSE, which does not cancel it.
  rec.handlers[WM_PAINT] = [&](HWND w, UINT, WPARAM, LPARAM) -> LRESULT {
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EXPECT_EQ(ps.rcPaint.left, 50);
    EXPECT_EQ(ps.rcPaint.bottom, 90);
    EXPECT_TRUE(ps.fErase) << "no class brush, so the erase is left to the window";
    EndPaint(w, &ps);
    return 0;
  };
  rec.seen.clear();
  kt::PumpMessages();
  // WM_PAINT is recorded first because the erase message is sent by BeginPaint, from inside the
  // paint handler.
  EXPECT_EQ(rec.Only({WM_PAINT, WM_ERASEBKGND}, h), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
  EXPECT_FALSE(GetUpdateRect(h, &u, FALSE));
  rec.seen.clear();
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_PAINT), 0) << "nothing left to paint";
}

// One window is painted red without erasing, then a corner is invalidated twice with no fill
// colour set: first without erasing, when the red must stay, then with it, when the brush must
// replace it.
TEST_F(PaintTest, EraseBackgroundUsesTheClassBrush) {
  // "KlvTestWnd" has COLOR_WINDOW + 1 as its brush.
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(h, 50, 50), ColorRefToPixel(GetSysColor(COLOR_WINDOW)));
  // Without erasing, what the window paints stays.
  fill[h] = kRed;
  InvalidateRect(h, nullptr, FALSE);
  kt::PumpMessages();
  // With the entry gone the handler draws nothing, so from here a pixel can change only through
  // erasing.
  fill.erase(h);
  RECT r{0, 0, 10, 10};
  InvalidateRect(h, &r, FALSE);
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(h, 5, 5), Px(kRed));
  InvalidateRect(h, &r, TRUE);
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(h, 5, 5), ColorRefToPixel(GetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(kt::ClientPixel(h, 50, 50), Px(kRed)) << "outside the update region nothing changes";
}

// A child that clips its siblings and lies wholly under a sibling above it (a document
// window under a maximized one) paints nothing, frame or client, however it is
// invalidated; whatever uncovers it brings its paint back.
TEST_F(PaintTest, AChildCoveredBySiblingsPaintsOnlyOnceUncovered) {
  // The lambdas capture nothing and so convert to plain function pointers. Both windows are passed
  // because most cases act on the upper one and the last on the lower one.
  struct TCase {
    const char* name;
    void (*uncover)(HWND lower, HWND upper);
  };
  const TCase cases[] = {
      {"upper hidden", [](HWND, HWND upper) { ShowWindow(upper, SW_HIDE); }},
      {"upper moved away",
       [](HWND, HWND upper) { SetWindowPos(upper, nullptr, 150, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"upper shrunk", [](HWND, HWND upper) { SetWindowPos(upper, nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER); }},
      {"upper destroyed", [](HWND, HWND upper) { DestroyWindow(upper); }},
      {"lower raised", [](HWND lower, HWND) { SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
  };
  // The caption and thick frame give both children a non-client area, so a covered window that
  // still painted would also betray itself by WM_NCPAINT. WS_CLIPSIBLINGS is what takes the upper
  // window's area out of the lower one's visible region.
  const DWORD framed = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_THICKFRAME;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND p = Top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 200, 200});
    HWND lower = Child(p, RECT{20, 20, 120, 120}, framed, 1);
    // The upper window reaches 10 pixels past the lower one on every side, so no part of the lower
    // frame shows. The test depends on the child made second lying above the first.
    HWND upper = Child(p, RECT{10, 10, 130, 130}, framed, 2);
    fill[lower] = kRed;
    fill[upper] = kGreen;
    kt::PumpMessages();
    EXPECT_EQ(kt::ClientPixel(p, 60, 60), Px(kGreen));
    rec.seen.clear();
    // Four routes to a paint are tried: through the parent, by direct invalidation, at once with
    // the frame, and by a frame drawn straight from a message. RDW_ALLCHILDREN is needed in the
    // first because the parent has WS_CLIPCHILDREN, which would otherwise stop the invalidation at
    // the parent.
    RedrawWindow(p, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    InvalidateRect(lower, nullptr, TRUE);
    RedrawWindow(lower, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    SendMessage(lower, WM_NCACTIVATE, FALSE, 0);  // a frame drawn at once
    kt::PumpMessages();
    EXPECT_EQ(rec.Only({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}, lower), std::vector<UINT>{});
    // The upper window did get its paint, which shows that the redraw reached the children and
    // that the lower one is silent because it is covered.
    EXPECT_GT(rec.Count(WM_PAINT, upper), 0);
    EXPECT_EQ(kt::ClientPixel(p, 60, 60), Px(kGreen));
    RECT u;
    EXPECT_FALSE(GetUpdateRect(lower, &u, FALSE)) << "the covered paint is dropped, not kept";

    // Nothing is invalidated by hand after this, so the lower window's paint has to come from the
    // uncovering itself.
    c.uncover(lower, upper);
    kt::PumpMessages();
    EXPECT_GT(rec.Count(WM_PAINT, lower), 0);
    EXPECT_EQ(kt::ClientPixel(p, 60, 60), Px(kRed));
    DestroyWindow(p);
    // Window handles are the keys and may be reused, so a colour left behind could turn up in a
    // window of the next case.
    fill.clear();
  }

  // Partly covered, it paints; covered, a paint asked for as such (RDW_INTERNALPAINT) still
  // comes.
  HWND p = Top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 200, 200});
  HWND lower = Child(p, RECT{20, 20, 120, 120}, framed, 1);
  // This one ends at y = 100 while the lower window goes on to 120, which leaves a strip 20 pixels
  // high showing at the bottom.
  HWND upper = Child(p, RECT{10, 10, 130, 100}, framed, 2);
  kt::PumpMessages();
  rec.seen.clear();
  InvalidateRect(lower, nullptr, TRUE);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_PAINT, lower), 1);
  // From (10, 10) the new size reaches 150 in both directions, past the lower window's edge at
  // 120, so it is wholly covered. The pump before the clear keeps paints caused by the resize out
  // of the next count.
  SetWindowPos(upper, nullptr, 0, 0, 140, 140, SWP_NOMOVE | SWP_NOZORDER);
  kt::PumpMessages();
  rec.seen.clear();
  // RDW_INTERNALPAINT asks for a WM_PAINT whether or not there is an update region, so dropping
  // the covered area does not cancel it.
  RedrawWindow(lower, nullptr, nullptr, RDW_INVALIDATE | RDW_INTERNALPAINT);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_PAINT, lower), 1);
  DestroyWindow(p);
}

TEST_F(PaintTest, ChildPaintStaysInsideItsVisibleRegion) {
  // The expected colours after the first full paint are the same in all three cases. What tells
  // the styles apart are the partial repaints at the end of the loop, whose expectations are
  // worked out from the style bits.
  struct Case {
    const char* name;
    DWORD parentStyle;
    DWORD siblingStyle;
    POINT parentPt;  // parent client point inside the child
    uint32_t expectedAtChild;
    POINT overlapPt;  // parent client point where the two children overlap
    uint32_t expectedAtOverlap;
  };
  const std::vector<Case> cases = {
      {"parent without WS_CLIPCHILDREN paints first, child repaints",
       WS_POPUP | WS_VISIBLE,
       WS_CHILD | WS_VISIBLE,
       {30, 30},
       Px(kRed),
       {55, 55},
       Px(kGreen)},
      {"WS_CLIPCHILDREN keeps the parent off the child",
       WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
       WS_CHILD | WS_VISIBLE,
       {30, 30},
       Px(kRed),
       {55, 55},
       Px(kGreen)},
      {"WS_CLIPSIBLINGS keeps the lower sibling under the upper one",
       WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
       {30, 30},
       Px(kRed),
       {55, 55},
       Px(kGreen)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND p = Top(c.parentStyle, RECT{0, 0, 200, 200});
    HWND lower = Child(p, RECT{20, 20, 70, 70}, c.siblingStyle, 1);
    // The children share the square from 50 to 70, so (55, 55) lies in both, (30, 30) in the lower
    // one alone and (150, 150) in neither.
    HWND upper = Child(p, RECT{50, 50, 100, 100}, c.siblingStyle, 2);
    fill[p] = kBlue;
    fill[lower] = kRed;
    fill[upper] = kGreen;
    // Where the children do not clip each other, green at the overlap depends on order: the upper
    // child has to paint after the lower one.
    kt::PumpMessages();
    EXPECT_EQ(kt::ClientPixel(p, 5, 5), Px(kBlue));
    EXPECT_EQ(kt::ClientPixel(p, c.parentPt.x, c.parentPt.y), c.expectedAtChild);
    EXPECT_EQ(kt::ClientPixel(p, 150, 150), Px(kBlue)) << "children never paint outside themselves";
    EXPECT_EQ(kt::ClientPixel(p, c.overlapPt.x, c.overlapPt.y), c.expectedAtOverlap);

    // Repainting only the lower child: its paint must not cover the upper sibling
    // when it has WS_CLIPSIBLINGS; without it the lower child paints over.
    InvalidateRect(lower, nullptr, FALSE);
    kt::PumpMessages();
    uint32_t overlap = kt::ClientPixel(p, 55, 55);
    EXPECT_EQ(overlap, (c.siblingStyle & WS_CLIPSIBLINGS) ? Px(kGreen) : Px(kRed));
    // Repainting only the parent: WS_CLIPCHILDREN protects the children.
    InvalidateRect(p, nullptr, FALSE);
    // Without WS_CLIPCHILDREN the invalidation above also reaches the children. RDW_NOCHILDREN
    // keeps them from repainting now, so the pixel read next shows what the parent's paint alone
    // did: blue over the child, or red where the child is clipped out.
    RedrawWindow(p, nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
    EXPECT_EQ(kt::ClientPixel(p, 30, 30), (c.parentStyle & WS_CLIPCHILDREN) ? Px(kRed) : Px(kBlue));
    DestroyWindow(p);
    fill.clear();
  }
}

TEST_F(PaintTest, AChildPaintedEarlyIsRepaintedAfterItsParentCoversIt) {
  HWND p = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});  // no WS_CLIPCHILDREN
  HWND ch = Child(p, RECT{20, 20, 70, 70});
  fill[p] = kBlue;
  fill[ch] = kRed;
  UpdateWindow(ch);  // the child paints before its still invalid parent
  EXPECT_EQ(kt::ClientPixel(ch, 5, 5), Px(kRed));
  // Now the parent fills its whole client area, the child's included, since it does not clip
  // children. The child was already validated by UpdateWindow, so red can be there afterwards only
  // if it was painted a second time.
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(p, 5, 5), Px(kBlue));
  EXPECT_EQ(kt::ClientPixel(ch, 5, 5), Px(kRed)) << "the parent's paint did not bury the child";
}

TEST_F(PaintTest, InvalidatingAParentReachesChildrenUnlessClipChildren) {
  // RDW_ALLCHILDREN and RDW_NOCHILDREN settle by themselves whether children are reached. With
  // neither, the parent's WS_CLIPCHILDREN decides, which is why plain RDW_INVALIDATE appears with
  // both parent styles.
  struct Case {
    DWORD parentStyle;
    UINT flags;
    bool childInvalid;
  };
  for (const Case& c :
       std::vector<Case>{{WS_POPUP | WS_VISIBLE, RDW_INVALIDATE, true},
                         {WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RDW_INVALIDATE, false},
                         {WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RDW_INVALIDATE | RDW_ALLCHILDREN, true},
                         {WS_POPUP | WS_VISIBLE, RDW_INVALIDATE | RDW_NOCHILDREN, false}}) {
    HWND p = Top(c.parentStyle, RECT{0, 0, 200, 200});
    HWND ch = Child(p, RECT{20, 20, 70, 70});
    // Both windows must be valid here, otherwise the child's update region from its creation would
    // pass for an effect of RedrawWindow.
    kt::PumpMessages();
    RedrawWindow(p, nullptr, nullptr, c.flags);
    RECT u;
    EXPECT_TRUE(GetUpdateRect(p, &u, FALSE));
    EXPECT_EQ(static_cast<bool>(GetUpdateRect(ch, &u, FALSE)), c.childInvalid)
        << std::hex << c.parentStyle << " " << c.flags;
    DestroyWindow(p);
  }
}

// Growing a window from 100x100 to 150x120 is compared for a class with the redraw styles and one
// without. The styles belong to the class, not the window, so a class is registered just for this
// test.
TEST_F(PaintTest, ResizingInvalidatesAllOnlyWithRedrawClassStyles) {
  struct Case {
    UINT classStyle;
    RECT expected;  // update rectangle after growing from 100x100 to 150x120
  };
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "KlvTestHRedraw";
  wc.style = CS_HREDRAW | CS_VREDRAW;
  RegisterClass(&wc);
  // Both cases expect the same rectangle, because the new strips (x from 100 to 150, y from 100 to
  // 120) form an L whose bounding box is again 0, 0, 150, 120. Only the region shows whether the
  // old part was invalidated too.
  for (const Case& c : std::vector<Case>{{0, {0, 0, 150, 120}}, {CS_HREDRAW | CS_VREDRAW, {0, 0, 150, 120}}}) {
    HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, c.classStyle ? "KlvTestHRedraw" : "KlvTestPlain");
    kt::PumpMessages();
    SetWindowPos(h, nullptr, 0, 0, 150, 120, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
    EXPECT_TRUE(EqualRect(&u, &c.expected));
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(h, rgn, FALSE);
    // Without the redraw styles the old 100x100 part keeps its pixels.
    EXPECT_EQ(static_cast<bool>(PtInRegion(rgn, 50, 50)), c.classStyle != 0);
    // (120, 50) lies in the new strip on the right and (50, 110) in the one at the bottom; both
    // are new area, so they are invalid with either class.
    EXPECT_TRUE(PtInRegion(rgn, 120, 50));
    EXPECT_TRUE(PtInRegion(rgn, 50, 110));
    DeleteObject(rgn);
    DestroyWindow(h);
  }
  // A class can be unregistered only when no window of it is left, so this comes after the loop
  // has destroyed its windows.
  UnregisterClass("KlvTestHRedraw", nullptr);
}

// A child is moved sideways and the update rectangle of every paint is noted per window. A red
// mark drawn outside WM_PAINT tells copied pixels from repainted ones.
TEST_F(PaintTest, AMovedChildKeepsItsPixelsAndPaintsOnlyWhatItUncovers) {
  struct Case {
    const char* name;
    int fromX, toX;
    UINT flags;
    RECT childPaint;   // the child's paint rectangle after the move; empty: no WM_PAINT
    bool markMoves;    // the pixels drawn outside WM_PAINT travel with the child
    RECT parentPaint;  // empty: no WM_PAINT
  };
  // The child is 100 wide. Moving from 10 to 40 uncovers x from 10 to 40 of the parent. Moving
  // from -50 to -20 first shows the child's columns from 50 on, then from 20 on, so the child
  // paints 20 to 50 and the parent nothing. Without copying, the parent's rectangle spans the old
  // and new places, 10 to 110 and 40 to 140, joined to 10 to 140.
  const std::vector<Case> cases{
      // The parent paints only the strip the child left.
      {"wholly shown before and after", 10, 40, 0, {0, 0, 0, 0}, true, {10, 10, 40, 110}},
      {"coming out from the parent's left edge", -50, -20, 0, {20, 0, 50, 100}, true, {0, 0, 0, 0}},
      {"without copying the bits", 10, 40, SWP_NOCOPYBITS, {0, 0, 100, 100}, false, {10, 10, 140, 110}},
  };
  std::map<HWND, std::vector<RECT>> paints;
  // A copy of the fixture's handler is kept because the next statement overwrites the map entry;
  // the new handler still needs it to do the painting.
  auto baseHandler = rec.handlers[WM_PAINT];
  rec.handlers[WM_PAINT] = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    RECT u{0, 0, 0, 0};
    // The update rectangle has to be read before the base handler runs, since its BeginPaint
    // validates the window and would leave nothing to record.
    GetUpdateRect(h, &u, FALSE);
    paints[h].push_back(u);
    return baseHandler(h, m, wp, lp);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND top = Top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 300, 200}, "KlvTestPlain");
    HWND child = Child(top, RECT{c.fromX, 10, c.fromX + 100, 110}, WS_CHILD | WS_VISIBLE, 1, "KlvTestPlain");
    fill[top] = kGreen;
    fill[child] = kBlue;
    kt::PumpMessages();
    // A mark that only the pixels themselves remember: a repaint would fill it blue.
    HDC dc = GetDC(child);
    HBRUSH red = CreateSolidBrush(kRed);
    // The mark shows in every case: with the child at -50 it lies at x from 10 to 20 of the
    // parent. It is also clear of the strip from 20 to 50 that the second case repaints.
    RECT mark{60, 40, 70, 50};
    FillRect(dc, &mark, red);
    DeleteObject(red);
    ReleaseDC(child, dc);
    paints.clear();
    SetWindowPos(child, nullptr, c.toX, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | c.flags);
    kt::PumpMessages();
    if (IsRectEmpty(&c.childPaint)) {
      EXPECT_EQ(paints.count(child), 0u);
    } else {
      // The size is asserted before element 0 is read, because operator[] makes an empty vector
      // for a window that got no paint.
      ASSERT_EQ(paints[child].size(), 1u);
      EXPECT_TRUE(EqualRect(&paints[child][0], &c.childPaint));
    }
    EXPECT_EQ(kt::ClientPixel(child, 65, 45), Px(c.markMoves ? kRed : kBlue));
    // Column 25 lies in the strip that the second case brings into view, so blue there shows that
    // the strip was really painted.
    EXPECT_EQ(kt::ClientPixel(child, 25, 45), Px(kBlue));
    if (IsRectEmpty(&c.parentPaint)) {
      EXPECT_EQ(paints.count(top), 0u);
    } else {
      ASSERT_EQ(paints[top].size(), 1u);
      EXPECT_TRUE(EqualRect(&paints[top][0], &c.parentPaint));
      // In the cases that get here the child started at 10, so x = 15 lies in the part it left
      // behind.
      EXPECT_EQ(kt::ClientPixel(top, c.fromX + 5, 50), Px(kGreen));
    }
    DestroyWindow(top);
    fill.clear();
  }
}

// No messages are pumped after the first paint, so the counts show what is sent synchronously:
// invalidating alone sends nothing, while UpdateWindow and RDW_UPDATENOW deliver WM_PAINT before
// they return.
TEST_F(PaintTest, UpdateWindowPaintsAtOnceAndRedrawWindowUpdatesNow) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  kt::PumpMessages();
  rec.seen.clear();
  InvalidateRect(h, nullptr, TRUE);
  EXPECT_EQ(rec.Count(WM_PAINT), 0);
  UpdateWindow(h);
  EXPECT_EQ(rec.Count(WM_PAINT), 1);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  EXPECT_EQ(rec.Count(WM_PAINT), 2);
  // A single WM_NCPAINT means that it came from RDW_FRAME, and that the earlier InvalidateRect and
  // UpdateWindow left the frame alone.
  EXPECT_EQ(rec.Count(WM_NCPAINT), 1);
}

// The same oversized fill goes through a client DC, a window DC and the parent's DC, and each time
// the pixels just beyond the permitted area are checked.
TEST_F(PaintTest, GetDCDrawsClippedAndWindowDCReachesTheFrame) {
  HWND p = Top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 200, 200});
  HWND ch = Child(p, RECT{10, 10, 110, 110}, WS_CHILD | WS_VISIBLE | WS_BORDER);
  kt::PumpMessages();
  HDC dc = GetDC(ch);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT huge{-500, -500, 500, 500};
  FillRect(dc, &huge, red);
  // The DC has to be asked for its window while it is still held; after ReleaseDC it no longer
  // stands for the child.
  EXPECT_EQ(WindowFromDC(dc), ch);
  ReleaseDC(ch, dc);
  EXPECT_EQ(kt::ClientPixel(ch, 0, 0), Px(kRed));
  EXPECT_NE(kt::WindowPixel(ch, 0, 0), Px(kRed)) << "a client DC leaves the border alone";
  EXPECT_NE(kt::ClientPixel(p, 5, 5), Px(kRed));
  // A window DC takes in the border as well, so the same fill now turns window pixel (0, 0) red,
  // while the parent's pixel at (5, 5), outside the child that starts at 10, stays as it was.
  dc = GetWindowDC(ch);
  FillRect(dc, &huge, red);
  ReleaseDC(ch, dc);
  EXPECT_EQ(kt::WindowPixel(ch, 0, 0), Px(kRed));
  EXPECT_NE(kt::ClientPixel(p, 5, 5), Px(kRed));
  // A parent DC with WS_CLIPCHILDREN cannot reach the child.
  HBRUSH blue = CreateSolidBrush(kBlue);
  dc = GetDC(p);
  FillRect(dc, &huge, blue);
  ReleaseDC(p, dc);
  EXPECT_EQ(kt::ClientPixel(p, 5, 5), Px(kBlue));
  EXPECT_EQ(kt::ClientPixel(ch, 50, 50), Px(kRed));
  DeleteObject(red);
  DeleteObject(blue);
}

TEST_F(PaintTest, ScrollWindowExMovesPixelsAndInvalidatesTheUncoveredStrip) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, "KlvTestPlain");
  kt::PumpMessages();
  HDC dc = GetDC(h);
  for (int y = 0; y < 100; y += 10) {
    // Each band's red value is the y it starts at, so a pixel read later tells which row it came
    // from.
    HBRUSH b = CreateSolidBrush(RGB(y, 0, 0));
    RECT band{0, y, 100, y + 10};
    FillRect(dc, &band, b);
    DeleteObject(b);
  }
  ReleaseDC(h, dc);
  struct Case {
    int dx, dy;
    RECT expectedInvalid;
    POINT probe;
    COLORREF probeColor;
  };
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  RECT ur;
  // A negative dy moves the content up by 20, which leaves rows 80 to 100 without valid pixels.
  // The same strip must come back through the region, the rectangle and the window's own update
  // region.
  EXPECT_EQ(ScrollWindowEx(h, 0, -20, nullptr, nullptr, upd, &ur, SW_INVALIDATE), SIMPLEREGION);
  EXPECT_EQ(ur.top, 80);
  EXPECT_EQ(ur.bottom, 100);
  EXPECT_EQ(ur.left, 0);
  EXPECT_EQ(ur.right, 100);
  // The band that was at y = 30..40 is now at 10..20.
  EXPECT_EQ(kt::ClientPixel(h, 50, 15), Px(RGB(30, 0, 0)));
  RECT u;
  ASSERT_TRUE(GetUpdateRect(h, &u, FALSE));
  EXPECT_EQ(u.top, 80);
  // A scroll rectangle limits what moves.
  RECT part{0, 0, 50, 100};
  // The left half moves down by 10. The pixel at (25, 25) comes from y = 15, which after the first
  // scroll holds the band of 30; on the right (75, 15) still shows that band in place.
  ScrollWindowEx(h, 0, 10, &part, &part, nullptr, &ur, SW_INVALIDATE);
  EXPECT_EQ(ur.right, 50);
  EXPECT_EQ(ur.top, 0);
  EXPECT_EQ(ur.bottom, 10);
  EXPECT_EQ(kt::ClientPixel(h, 25, 25), Px(RGB(30, 0, 0)));
  EXPECT_EQ(kt::ClientPixel(h, 75, 15), Px(RGB(30, 0, 0))) << "outside the scroll rectangle nothing moves";
  DeleteObject(upd);
}

TEST_F(PaintTest, NonClientFrameIsDrawn) {
  HWND h = Top(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{0, 0, 100, 100}, "KlvTestWnd", WS_EX_CLIENTEDGE);
  kt::PumpMessages();
  EXPECT_EQ(kt::WindowPixel(h, 0, 0), ColorRefToPixel(GetSysColor(COLOR_WINDOWFRAME)));
  // The sunken edge: shadow at the top left, highlight at the bottom right.
  EXPECT_EQ(kt::WindowPixel(h, 1, 10), ColorRefToPixel(GetSysColor(COLOR_3DSHADOW)));
  // The window is 100 wide, so column 99 is the one-pixel border and 98 the outermost column of
  // the sunken edge, the counterpart of column 1 on the left.
  EXPECT_EQ(kt::WindowPixel(h, 98, 10), ColorRefToPixel(GetSysColor(COLOR_3DHILIGHT)));
  EXPECT_EQ(kt::ClientPixel(h, 0, 0), ColorRefToPixel(GetSysColor(COLOR_WINDOW)));
}

TEST_F(PaintTest, PrintWindowDrawsFrameClientAndChildrenIntoAnyDC) {
  HWND h = Top(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{0, 0, 60, 40});
  HWND ch = Child(h, RECT{10, 10, 30, 30});
  fill[h] = kBlue;
  fill[ch] = kRed;
  // For WM_PRINTCLIENT the DC to draw in arrives in wParam. The handler fills from (0, 0) of the
  // window it is asked for, so the child lands in the right place only if PrintWindow shifts the
  // DC's origin to it.
  rec.handlers[WM_PRINTCLIENT] = [this](HWND w, UINT, WPARAM wp, LPARAM) -> LRESULT {
    HBRUSH b = CreateSolidBrush(fill[w]);
    RECT r;
    GetClientRect(w, &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, b);
    DeleteObject(b);
    return 0;
  };
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 60, 40);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bm);
  ASSERT_TRUE(PrintWindow(h, mem, 0));
  EXPECT_EQ(GetPixel(mem, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(GetPixel(mem, 5, 5), kBlue);
  // The sum is the border, the child's position in the client area and 5 pixels into the child.
  // The point (5, 5) above is parent client area, as the child begins at 11.
  EXPECT_EQ(GetPixel(mem, 1 + 10 + 5, 1 + 10 + 5), kRed) << "children are printed at their place";
  // A bitmap cannot be deleted properly while it is selected into a DC, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
}

TEST_F(PaintTest, LockWindowUpdateHoldsPaintingBack) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
  kt::PumpMessages();
  ASSERT_TRUE(LockWindowUpdate(h));
  EXPECT_FALSE(LockWindowUpdate(Top(WS_POPUP))) << "one window at a time";
  fill[h] = kRed;
  InvalidateRect(h, nullptr, TRUE);
  // The log is cleared once, before the locked pump, so the count of 1 at the end covers both
  // phases: the paint was held back, not lost, and came a single time.
  rec.seen.clear();
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_PAINT, h), 0);
  HDC dc = GetDC(h);
  HBRUSH b = CreateSolidBrush(kGreen);
  RECT r{0, 0, 50, 50};
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(h, dc);
  // This has to be checked while still locked: the red repaint after unlocking would hide any
  // green that had got through.
  EXPECT_NE(kt::ClientPixel(h, 5, 5), Px(kGreen)) << "drawing is held back while locked";
  LockWindowUpdate(nullptr);
  kt::PumpMessages();
  EXPECT_EQ(rec.Count(WM_PAINT, h), 1);
  EXPECT_EQ(kt::ClientPixel(h, 5, 5), Px(kRed));
}

// The window is made 20x20 and hidden. UpdateLayeredWindow must give it a new place, size and
// image in one call, after which a blended animation shows and hides it.
TEST_F(PaintTest, LayeredWindowsTakeTheirImage) {
  HWND h = Top(WS_POPUP, RECT{0, 0, 20, 20}, "KlvTestWnd", WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  EXPECT_TRUE(SetLayeredWindowAttributes(h, 0, 128, LWA_ALPHA));
  BYTE alpha = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(h, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 128);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 30, 30);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(mem, bm);
  HBRUSH b = CreateSolidBrush(kGreen);
  RECT r{0, 0, 30, 30};
  FillRect(mem, &r, b);
  DeleteObject(b);
  POINT dst{200, 100}, src{0, 0};
  SIZE size{30, 30};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, 1};
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, &dst, &size, mem, &src, 0, &blend, ULW_ALPHA));
  RECT wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, 200);
  EXPECT_EQ(wr.right - wr.left, 30);
  // (25, 25) lies outside the original 20x20, so green there shows that the pixels took the new
  // size along with the window rectangle.
  EXPECT_EQ(kt::WindowPixel(h, 25, 25), Px(kGreen));
  EXPECT_TRUE(AnimateWindow(h, 150, AW_BLEND));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(AnimateWindow(h, 150, AW_BLEND | AW_HIDE));
  EXPECT_FALSE(IsWindowVisible(h));
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  HWND plain = Top(WS_POPUP);
  EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 10, LWA_ALPHA)) << "needs WS_EX_LAYERED";
}

TEST_F(PaintTest, PerPixelAlphaStaysWithTheLayeredWindowAndOpacityGoesToTheCompositor) {
  HWND h = Top(WS_POPUP, RECT{0, 0, 8, 4}, "KlvTestWnd", WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  {
    // The image lives in its own block, so the alpha values read afterwards must come from the
    // window's own copy and not from the source bitmap.
    Dib32 image(8, 4);
    ASSERT_NE(image.bits, nullptr);
    // A shadow strip: black, alpha falling row by row.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) image.bits[y * 8 + x] = uint32_t(60 - 15 * y) << 24;
    POINT dst{50, 50}, src{0, 0};
    SIZE size{8, 4};
    // A constant alpha of 255 leaves the per-pixel alpha unscaled, so the bitmap's values can be
    // expected back exactly.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, &dst, &size, image.dc(), &src, 0, &blend, ULW_ALPHA));
  }
  // Row 0 has alpha 60 - 15 * 0 = 60 and row 3 has 60 - 15 * 3 = 15. The colour is 0 throughout,
  // which is valid premultiplied at any alpha.
  EXPECT_EQ(kt::WindowAlpha(h, 3, 0), 60);
  EXPECT_EQ(kt::WindowAlpha(h, 3, 3), 15);
  EXPECT_EQ(kt::WindowPixel(h, 3, 3), 0u);

  BOOL composed = TRUE;
  kt::SetCompositing(false);
  ASSERT_EQ(DwmIsCompositionEnabled(&composed), S_OK);
  EXPECT_FALSE(composed);
  kt::SetCompositing(true);
  DwmIsCompositionEnabled(&composed);
  EXPECT_TRUE(composed);
  EXPECT_TRUE(SetLayeredWindowAttributes(h, 0, 200, LWA_ALPHA));
  EXPECT_EQ(kt::NativeOpacity(h), 200);
  // A blended showing fades up to the window's own opacity.
  EXPECT_TRUE(AnimateWindow(h, 150, AW_BLEND));
  EXPECT_TRUE(IsWindowVisible(h));
  // The fade must end at 200, the value set above, and not at full opacity.
  EXPECT_EQ(kt::NativeOpacity(h), 200);
  kt::SetCompositing(false);
}

// A menu's kind reaches its native window whether said before it is shown or changed
// after; a hint stays a hint, and a window that is no popup is not made a menu.
TEST_F(PaintTest, MenuKindsReachTheNativeWindow) {
  using klv::platform::MenuWindowKind;
  namespace hl = klv::platform::headless;
  // Style and kind are the inputs, tooltip the expected result. The last two cases both leave the
  // kind at Default, so WS_DISABLED is all that marks the hint.
  struct Case {
    const char* name;
    DWORD style;
    MenuWindowKind kind;
    bool tooltip;
  } cases[] = {
      {"drop-down menu", WS_POPUP, MenuWindowKind::DropDown, false},
      {"popup menu", WS_POPUP, MenuWindowKind::Popup, false},
      {"popup not said", WS_POPUP, MenuWindowKind::Default, false},
      {"hint", WS_POPUP | WS_DISABLED, MenuWindowKind::Default, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND h = Top(c.style, RECT{10, 10, 60, 40}, "KlvTestWnd", WS_EX_TOOLWINDOW);
    EXPECT_EQ(klv::platform::GetMenuWindowKind(h), MenuWindowKind::Default);
    ASSERT_TRUE(klv::platform::SetMenuWindowKind(h, c.kind));
    EXPECT_EQ(klv::platform::GetMenuWindowKind(h), c.kind);
    // The kind was set while the window was hidden, so the native state read next shows whether it
    // was carried over. SW_SHOWNA shows the window without activating it.
    ShowWindow(h, SW_SHOWNA);
    hl::NativeWindowState st;
    ASSERT_TRUE(hl::NativeWindow(h, &st));
    EXPECT_EQ(st.menuKind, c.kind);
    EXPECT_EQ(st.tooltip, c.tooltip);
    EXPECT_TRUE(st.popup);
    DestroyWindow(h);
  }
  // Changed while shown (a menu's window reused for another chain).
  HWND m = Top(WS_POPUP | WS_VISIBLE, RECT{10, 10, 60, 40});
  klv::platform::SetMenuWindowKind(m, MenuWindowKind::Popup);
  // The kind is set twice on a visible window and the last value has to win, without messages
  // being pumped in between.
  klv::platform::SetMenuWindowKind(m, MenuWindowKind::DropDown);
  hl::NativeWindowState st;
  ASSERT_TRUE(hl::NativeWindow(m, &st));
  EXPECT_EQ(st.menuKind, MenuWindowKind::DropDown);
  // Null and a made-up handle must both be refused by the return value.
  EXPECT_FALSE(klv::platform::SetMenuWindowKind(nullptr, MenuWindowKind::Popup));
  EXPECT_FALSE(klv::platform::SetMenuWindowKind(reinterpret_cast<HWND>(0x7777), MenuWindowKind::Popup));
}

// A layered window made while a compositor runs gets a visual with alpha; its pixels carry
// their alpha only after UpdateLayeredWindow with per-pixel alpha, and then whole: an
// opaque white pixel is not taken for "outside the source".
TEST_F(PaintTest, LayeredWindowsKeepPremultipliedAlphaForTheCompositor) {
  namespace hl = klv::platform::headless;
  // The two flags vary independently: translucent follows the compositor, perPixelAlpha the
  // blend's alpha format. An alpha of 64 is the 0x40 of the second pixel; with the constant format
  // both pixels are expected to read 0.
  struct Case {
    const char* name;
    bool compositing;
    BYTE alphaFormat;
    bool translucent, perPixel;
    int alphaAt00, alphaAt10;
  } cases[] = {
      {"compositor, per-pixel", true, AC_SRC_ALPHA, true, true, 255, 64},
      {"compositor, constant", true, 0, true, false, 0, 0},
      {"no compositor, per-pixel", false, AC_SRC_ALPHA, false, true, 255, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This has to come before the window is made, because the kind of visual is settled at
    // creation.
    kt::SetCompositing(c.compositing);
    HWND h = Top(WS_POPUP, RECT{0, 0, 2, 1}, "KlvTestWnd", WS_EX_LAYERED | WS_EX_TOOLWINDOW);
    {
      Dib32 image(2, 1);
      ASSERT_NE(image.bits, nullptr);
      // Opaque white, and a quarter-covering red, premultiplied (0x40 of 0xFF).
      image.bits[0] = 0xFFFFFFFFu;
      image.bits[1] = 0x40400000u;
      POINT dst{30, 30}, src{0, 0};
      SIZE size{2, 1};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, c.alphaFormat};
      ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, &dst, &size, image.dc(), &src, 0, &blend, ULW_ALPHA));
    }
    hl::NativeWindowState st;
    ASSERT_TRUE(hl::NativeWindow(h, &st));
    EXPECT_EQ(st.translucent, c.translucent);
    EXPECT_EQ(st.perPixelAlpha, c.perPixel);
    EXPECT_EQ(kt::WindowPixel(h, 0, 0), 0xFFFFFFu);
    // The colour is expected back as stored, still premultiplied (0x40, not 0xFF), in all three
    // cases, also where the alpha is not kept.
    EXPECT_EQ(kt::WindowPixel(h, 1, 0), 0x400000u);
    EXPECT_EQ(kt::WindowAlpha(h, 0, 0), c.alphaAt00);
    EXPECT_EQ(kt::WindowAlpha(h, 1, 0), c.alphaAt10);
    DestroyWindow(h);
  }
  kt::SetCompositing(false);
}

// A blended showing steps the opacity up from nothing to the window's own, never past it.
TEST_F(PaintTest, BlendedShowingRisesToTheWindowsOwnOpacity) {
  namespace hl = klv::platform::headless;
  // In own, -1 means that no alpha is set on the window; last is compared only where steps is
  // true.
  struct Case {
    const char* name;
    bool compositing;
    int own;  // SetLayeredWindowAttributes' alpha (-1: none)
    int last;
    bool steps;
  } cases[] = {
      {"opaque window", true, -1, 255, true},
      {"translucent window", true, 200, 200, true},
      {"no compositor: shown at once", false, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kt::SetCompositing(c.compositing);
    HWND h = Top(WS_POPUP, RECT{0, 0, 20, 20}, "KlvTestWnd", WS_EX_LAYERED | WS_EX_TOOLWINDOW);
    if (c.own >= 0) SetLayeredWindowAttributes(h, 0, BYTE(c.own), LWA_ALPHA);
    hl::NativeWindowState before;
    ASSERT_TRUE(hl::NativeWindow(h, &before));
    EXPECT_TRUE(AnimateWindow(h, 150, AW_BLEND));
    EXPECT_TRUE(IsWindowVisible(h));
    hl::NativeWindowState st;
    ASSERT_TRUE(hl::NativeWindow(h, &st));
    // The opacities pile up over the window's life, so the length noted before the animation marks
    // where the fade starts. Without that cut, a value recorded while setting the window's alpha
    // could be taken for the first step.
    std::vector<int> fade(st.opacities.begin() + before.opacities.size(), st.opacities.end());
    if (!c.steps) {
      EXPECT_TRUE(fade.empty());
    } else {
      // At 15 ms a step, 150 ms makes about ten steps; five is a loose lower bound. Being an
      // assertion, it also keeps front and back from being used on an empty vector.
      ASSERT_GE(fade.size(), 5u) << "steps about 15 ms apart over 150 ms";
      EXPECT_EQ(fade.front(), 0);
      EXPECT_EQ(fade.back(), c.last);
      EXPECT_TRUE(std::is_sorted(fade.begin(), fade.end()));
      EXPECT_LE(*std::max_element(fade.begin(), fade.end()), c.last);
    }
    DestroyWindow(h);
  }
  kt::SetCompositing(false);
}

TEST_F(PaintTest, EachMonitorHasItsOwnWorkArea) {
  // Both monitors are 1280 wide and give up 30 rows, the left at the bottom (994) and the right at
  // the top, so mixed-up work areas would be noticed.
  kt::SetMonitors(
      {{RECT{0, 0, 1280, 1024}, RECT{0, 0, 1280, 994}}, {RECT{1280, 0, 2560, 1024}, RECT{1280, 30, 2560, 1024}}});
  HMONITOR left = MonitorFromPoint(POINT{100, 100}, MONITOR_DEFAULTTONULL);
  HMONITOR right = MonitorFromPoint(POINT{1300, 100}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_NE(left, right);
  MONITORINFO mi{};
  // GetMonitorInfo uses cbSize to tell which structure it was given, so it must be set before the
  // first call.
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(GetMonitorInfo(right, &mi));
  EXPECT_EQ(mi.rcWork.top, 30);
  EXPECT_EQ(mi.rcWork.left, 1280);
  EXPECT_EQ(mi.dwFlags, 0u);
  ASSERT_TRUE(GetMonitorInfo(left, &mi));
  EXPECT_EQ(mi.dwFlags, DWORD(MONITORINFOF_PRIMARY));
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 100}, MONITOR_DEFAULTTONULL), nullptr);
  // x = 5000 is beyond the right edge at 2560. The same point gives null or the closest monitor
  // depending on the flag.
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 100}, MONITOR_DEFAULTTONEAREST), right);
  // The rectangle has 80 columns on the left monitor (1200 to 1280) and 220 on the right, and the
  // larger share decides.
  const RECT mostlyRight{1200, 0, 1500, 50};
  EXPECT_EQ(MonitorFromRect(&mostlyRight, MONITOR_DEFAULTTONULL), right);
  int count = 0;
  EnumDisplayMonitors(
      nullptr, nullptr, [](HMONITOR, HDC, LPRECT, LPARAM data) { return ++*reinterpret_cast<int*>(data), TRUE; },
      LPARAM(&count));
  EXPECT_EQ(count, 2);
  kt::SetMonitors({});
}

TEST_F(PaintTest, MenuSoundsMapToSoundThemeEvents) {
  kt::PlayedSoundEvents(true);
  EXPECT_TRUE(PlaySound("MenuPopup", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT));
  EXPECT_TRUE(PlaySound("MenuCommand", nullptr, SND_ALIAS | SND_ASYNC));
  EXPECT_FALSE(PlaySound("NoSuchSound", nullptr, SND_ALIAS));
  EXPECT_FALSE(PlaySound("MenuPopup", nullptr, 0)) << "only names of the sound table";
  // The log must hold exactly the two accepted sounds in the order of the calls; the refused ones
  // leave no entry.
  EXPECT_EQ(kt::PlayedSoundEvents(), (std::vector<std::string>{"menu-popup", "menu-click"}));
}

TEST_F(PaintTest, WindowRegionShapesPaintingAndHitTesting) {
  HWND p = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
  HWND round = Child(p, RECT{10, 10, 50, 50});
  fill[p] = kBlue;
  fill[round] = kRed;
  // The system owns the region once SetWindowRgn succeeds, so it is not deleted here. The circle
  // has radius 20 around (20, 20); the corner point (1, 1) is 19 away in both directions, about 27
  // in all, and so outside.
  EXPECT_EQ(SetWindowRgn(round, CreateEllipticRgn(0, 0, 40, 40), TRUE), 1);
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(round, 20, 20), Px(kRed));
  EXPECT_EQ(kt::ClientPixel(round, 1, 1), Px(kBlue)) << "the corner belongs to the parent";
  EXPECT_EQ(WindowFromPoint(ScreenOf(round, 20, 20)), round);
  // Hit testing follows the region as well: a point in the cut-off corner goes through to the
  // parent.
  EXPECT_EQ(WindowFromPoint(ScreenOf(round, 1, 1)), p);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that the test made and so has to delete, unlike the one
  // handed to SetWindowRgn.
  EXPECT_EQ(GetWindowRgn(round, copy), COMPLEXREGION);
  DeleteObject(copy);
  SetWindowRgn(round, nullptr, TRUE);
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(round, 1, 1), Px(kRed));
  // Shrinking the region again: the parent paints what shows beside it, even though it
  // clips its children.
  SetWindowLong(p, GWL_STYLE, GetWindowLong(p, GWL_STYLE) | WS_CLIPCHILDREN);
  // The new region leaves out a margin 2 pixels wide, so (1, 1), red a moment ago, now belongs to
  // the parent.
  SetWindowRgn(round, CreateRectRgn(2, 2, 38, 38), TRUE);
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(round, 1, 1), Px(kBlue)) << "the parent repainted beside the region";
  EXPECT_EQ(kt::ClientPixel(round, 20, 20), Px(kRed));
}

// A top-level window's region shapes its native window too (popup shadows on X need the
// display to leave the corners beside the shadow), also when the region came first.
TEST_F(PaintTest, WindowRegionOfATopLevelWindowShapesItsNativeWindow) {
  HWND p = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 150});
  std::vector<RECT> rects;
  EXPECT_FALSE(kt::NativeShape(p, &rects));
  HRGN body = CreateRectRgn(0, 0, 98, 48), moved = CreateRectRgn(2, 2, 100, 50);
  // The union of two equal rectangles shifted by 2 splits into three bands: y from 0 to 2 with x
  // from 0 to 98, y from 2 to 48 with x from 0 to 100, and y from 48 to 50 with x from 2 to 100.
  // Those are the three rectangles checked below.
  CombineRgn(body, body, moved, RGN_OR);
  DeleteObject(moved);
  ASSERT_EQ(SetWindowRgn(p, body, TRUE), 1);
  ASSERT_TRUE(kt::NativeShape(p, &rects));
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].right, 98);
  EXPECT_EQ(rects[2].left, 2);
  EXPECT_EQ(rects[2].bottom, 50);
  SetWindowRgn(p, nullptr, TRUE);
  EXPECT_FALSE(kt::NativeShape(p, &rects)) << "no region: the whole rectangle";
}

TEST_F(PaintTest, CaretBlinksByInvertingAndRestoring) {
  HWND h = Top(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  kt::PumpMessages();
  SetFocus(h);
  const uint32_t bg = ColorRefToPixel(GetSysColor(COLOR_WINDOW));
  // Flipping the colour bits undoes itself when done twice, so the same operation can show the
  // caret and take it away.
  const uint32_t inv = bg ^ 0xFFFFFF;
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 12));
  SetCaretPos(10, 20);
  EXPECT_EQ(kt::ClientPixel(h, 10, 20), bg) << "a new caret is hidden";
  ShowCaret(h);
  // At (10, 20) a caret of 2 by 12 covers columns 10 and 11 and rows 20 to 31. This is its last
  // pixel, and (12, 20) is the first column beside it.
  EXPECT_EQ(kt::ClientPixel(h, 11, 31), inv);
  EXPECT_EQ(kt::ClientPixel(h, 12, 20), bg);
  const int blink = static_cast<int>(GetCaretBlinkTime());
  EXPECT_EQ(blink, 530);
  std::vector<uint32_t> states;
  for (int i = 0; i < 4; ++i) {
    // The test clock is moved 5 ms past a blink period, so each round brings one change. The caret
    // is showing at the start, hence background first.
    kt::AdvanceClock(blink + 5);
    kt::PumpMessages();
    states.push_back(kt::ClientPixel(h, 10, 20));
  }
  EXPECT_EQ(states, (std::vector<uint32_t>{bg, inv, bg, inv}));
  // Hiding nests; painting hides the caret and puts it back.
  HideCaret(h);
  HideCaret(h);
  EXPECT_EQ(kt::ClientPixel(h, 10, 20), bg);
  // Two hides need two shows, so after this first one the caret must still be hidden.
  ShowCaret(h);
  EXPECT_EQ(kt::ClientPixel(h, 10, 20), bg);
  ShowCaret(h);
  EXPECT_EQ(kt::ClientPixel(h, 10, 20), inv);
  InvalidateRect(h, nullptr, TRUE);
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(h, 10, 20), inv) << "the caret survives a repaint";
  SetCaretPos(50, 50);
  EXPECT_EQ(kt::ClientPixel(h, 10, 20), bg);
  EXPECT_EQ(kt::ClientPixel(h, 50, 50), inv);
  POINT p;
  GetCaretPos(&p);
  EXPECT_EQ(p.x, 50);
  DestroyCaret();
  // Destroying a visible caret has to restore the pixels it had inverted, and afterwards there is
  // no position to report.
  EXPECT_EQ(kt::ClientPixel(h, 50, 50), bg);
  EXPECT_FALSE(GetCaretPos(&p));
}

}  // namespace

namespace {

// An icon of Side by Side pixels of one colour, all opaque.
HICON CaptionTestIcon(int Side, COLORREF Colour) {
  // Rows of a monochrome bitmap are padded to 16 bits: for Side = 16 that is 2 bytes a row and 32
  // in all. Zero bits in the mask mean that the image covers the pixel.
  std::vector<uint8_t> MaskBits(size_t(((Side + 15) / 16) * 2 * Side), 0);
  HBITMAP Mask = CreateBitmap(Side, Side, 1, 1, MaskBits.data());
  HBITMAP Image = CreateBitmap(Side, Side, 1, 32, nullptr);
  HDC Dc = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(Dc, Image);
  HBRUSH Brush = CreateSolidBrush(Colour);
  RECT R{0, 0, Side, Side};
  FillRect(Dc, &R, Brush);
  DeleteObject(Brush);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  ICONINFO Info{TRUE, 0, 0, Mask, Image};
  HICON Icon = CreateIconIndirect(&Info);
  // CreateIconIndirect makes its own copies, so both bitmaps are released here. The icon goes to
  // the caller, who has to destroy it.
  DeleteObject(Mask);
  DeleteObject(Image);
  return Icon;
}

}  // namespace

// A captioned child with a system menu shows its own icon at the start of its caption, the
// text after it; a window without an icon of its own shows none.
TEST_F(PaintTest, ACaptionShowsTheWindowsOwnIconBeforeItsText) {
  HWND p = Top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 200, 200});
  HWND doc = Child(p, RECT{10, 10, 190, 190}, WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 1);
  kt::PumpMessages();
  // The middle of the icon's place: the caption's left end, half its height down.
  RECT w, c;
  GetWindowRect(doc, &w);
  GetClientRect(doc, &c);
  POINT origin{0, 0};
  ClientToScreen(doc, &origin);
  // The result is in the parent's client coordinates. The child stands at 10, and origin.y - w.top
  // is the top frame plus the caption; taking the caption height off leaves the caption's top.
  // With a frame of 4 and a caption of 19 that would be 10 + 23 - 19 = 14.
  const int captionTop = 10 + (origin.y - w.top) - GetSystemMetrics(SM_CYCAPTION);
  const POINT at{10 + (origin.x - w.left) + 2 + 4, captionTop + GetSystemMetrics(SM_CYCAPTION) / 2};
  // The caption is outside the child's client area, so the pixel is read through the parent. The
  // value is kept so that removing the icon can be checked for an exact return to it.
  const uint32_t before = kt::ClientPixel(p, at.x, at.y);
  // If this place were green already, the check after setting the icon would prove nothing.
  EXPECT_NE(before, Px(kGreen));
  HICON icon = CaptionTestIcon(16, kGreen);
  ASSERT_NE(icon, nullptr);
  SendMessage(doc, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(p, at.x, at.y), Px(kGreen));
  // Taken away, the caption is as before.
  SendMessage(doc, WM_SETICON, ICON_SMALL, 0);
  kt::PumpMessages();
  EXPECT_EQ(kt::ClientPixel(p, at.x, at.y), before);
  DestroyWindow(p);
  // WM_SETICON does not hand over ownership, so the test destroys the icon itself, after the
  // window that used it is gone.
  DestroyIcon(icon);
}

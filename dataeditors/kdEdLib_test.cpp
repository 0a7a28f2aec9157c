// The drawing and settings routines: text in a rectangle (both paths of the flag word),
// checkerboard, transparent blits, shadows and popup frames, placement on the work area,
// and the settings wrapper over ini files and the registry.
#include "dataeditors/kdEdLib.h"

#include <gtest/gtest.h>

#include <cstring>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ImageList.h"
#include "classlib/IniFiles.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"

using namespace klv::classlib::testutil;

namespace {
// The sheet starts out green, so a pixel that is still green was never painted. Green and white
// each have a channel at 255, so IsInk rejects both, and the scans react only to dark text pixels.
constexpr COLORREF kMarker = RGB(0, 255, 0), kInk = RGB(0, 0, 0), kPaper = RGB(255, 255, 255);

// A memory bitmap filled with the marker colour, with a DC to draw on.
struct TSheet {
  // DC is the handle of this bitmap's canvas, so it is usable only while Bitmap lives. TSheet
  // neither creates nor releases it separately.
  TBitmap Bitmap;
  HDC DC;
  TSheet(int W, int H) {
    Bitmap.SetSize(W, H);
    DC = Bitmap.GetCanvas()->GetHandle();
    Fill(TRect{0, 0, W, H}, kMarker);
  }
  void Fill(const TRect& R, COLORREF C) {
    HBRUSH B = CreateSolidBrush(C);
    FillRect(DC, &R, B);
    DeleteObject(B);
  }
  // GetPixel gives CLR_INVALID for a point outside the bitmap. All of its channels read 255, so a
  // scan that leaves the sheet finds no ink there.
  COLORREF At(int X, int Y) const { return GetPixel(DC, X, Y); }
  // The columns (or rows) holding ink inside R.
  int InkLeft(const TRect& R) const { return Scan(R, true, true); }
  // Gives the last inked column itself, not the one after it, or -1 when R holds no ink.
  int InkRight(const TRect& R) const { return Scan(R, true, false); }
  int InkTop(const TRect& R) const { return Scan(R, false, true); }
  bool AnyInk(const TRect& R) const { return InkLeft(R) >= 0; }
  // Dark enough to be text (smoothed glyphs have few pure black pixels).
  static bool IsInk(COLORREF C) { return GetRValue(C) < 128 && GetGValue(C) < 128 && GetBValue(C) < 128; }
  // A walks the axis being searched and B crosses it, and the first A with a dark pixel is
  // returned. With Columns true, Forward false and R = {10, 5, 150, 45}, A runs from 149 down to
  // 10 and B from 5 to 44. The right and bottom edges are excluded, as in FillRect.
  int Scan(const TRect& R, bool Columns, bool Forward) const {
    const int A0 = Columns ? R.left : R.top, A1 = Columns ? R.right : R.bottom;
    const int B0 = Columns ? R.top : R.left, B1 = Columns ? R.bottom : R.right;
    for (int I = 0; I < A1 - A0; ++I) {
      const int A = Forward ? A0 + I : A1 - 1 - I;
      for (int B = B0; B < B1; ++B)
        if (IsInk(At(Columns ? A : B, Columns ? B : A))) return A;
    }
    // AnyInk takes a negative result as "no ink", so R must not reach into negative coordinates.
    return -1;
  }
};

// The static TFont keeps the handle alive between calls, so callers select it but must not delete
// it. Draw and Extent both use it, which is what makes measured sizes comparable with drawn text.
HFONT TestFont() {
  static TFont F;
  F.SetSize(8);
  return F.GetHandle();
}

// Fills with white and writes in black, so a painted cell differs from the green sheet and its
// text from the cell. The result is DrawTextInRect's own: the needed fill height with
// KDDT_CALCRECT, else 0. Height may stay null.
int32_t Draw(TSheet& S, const std::string& Text, const TRect& Fill, const TRect& TextR, uint16_t Flags,
             int32_t* Height = nullptr) {
  HBRUSH Brush = CreateSolidBrush(kPaper);
  const int32_t R = DrawTextInRect(S.DC, Text.data(), static_cast<int32_t>(Text.size()), Fill, TextR, Flags, Brush,
                                   TestFont(), kPaper, kInk, Height);
  DeleteObject(Brush);
  return R;
}

// Measures Text as one line on the screen DC. The old font has to be selected back before the DC
// is released, since the test font is shared.
SIZE Extent(const std::string& Text) {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, TestFont());
  SIZE Sz{};
  GetTextExtentPoint32A(DC, Text.data(), static_cast<int>(Text.size()), &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Sz;
}
}  // namespace

class EdLibTest : public ControlTest {};

// ---------------------------------------------------------------------------------------
// DrawTextInRect

TEST_F(EdLibTest, MeasuringAnEmptyTextGivesZero) {
  TSheet S(50, 20);
  // Starts at -1 so that the 0 expected below proves the height was really written.
  int32_t Height = -1;
  EXPECT_EQ(Draw(S, "", TRect{0, 0, 50, 20}, TRect{0, 0, 50, 20}, KDDT_CALCRECT, &Height), 0);
  EXPECT_EQ(Height, 0);
  EXPECT_EQ(S.At(10, 10), kMarker) << "measuring draws nothing";
}

TEST_F(EdLibTest, MeasuringGivesTheFillHeightTheTextNeeds) {
  TSheet S(200, 100);
  // The fill rectangle is 24 high and the text rectangle 20, so the result must be the line height
  // plus the difference of 4, while Height receives the bare line height.
  const int32_t H = Extent("Wg").cy;
  int32_t Height = 0;
  // The fill rectangle is 4 pixels higher than the text rectangle: that is kept.
  EXPECT_EQ(Draw(S, "Wg", TRect{0, 0, 200, 24}, TRect{2, 2, 198, 22}, KDDT_CALCRECT, &Height), H + 4);
  EXPECT_EQ(Height, H);
  // Word-wrapped text measures its lines through the system path.
  const std::string Long = "one two three four five six seven eight nine ten";
  // Both rectangles are equal here, so no margin is added and the result is the height of the
  // lines alone. More than 2 * H means the text broke into at least three lines at 60 pixels.
  const int32_t Wrapped = Draw(S, Long, TRect{0, 0, 60, 20}, TRect{0, 0, 60, 20}, KDDT_CALCRECT | KDDT_WORDBREAK);
  EXPECT_GT(Wrapped, 2 * H);
  EXPECT_EQ(S.At(5, 5), kMarker);
}

TEST_F(EdLibTest, AlignmentPlacesTheTextOnTheFastPath) {
  const std::string T = "Abc";
  const SIZE E = Extent(T);
  // 140 wide and 40 high, starting at (10, 5); the cases below derive their places from these
  // numbers. For a text 20 wide, centring gives 10 + (140 - 20) / 2 = 70 and right alignment 150 -
  // 20 = 130.
  const TRect R{10, 5, 150, 45};
  struct TCase {
    uint16_t Flags;
    int Left, Top;
  } Cases[] = {
      {KDDT_LEFT, 10, 5},
      {KDDT_CENTER, 10 + (140 - E.cx) / 2, 5},
      {KDDT_RIGHT, 150 - E.cx, 5},
      {KDDT_VCENTER, 10, 5 + (40 - E.cy) / 2},
      {KDDT_BOTTOM | KDDT_RIGHT, 150 - E.cx, 45 - E.cy},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Flags);
    TSheet S(160, 50);
    Draw(S, T, R, R, C.Flags);
    // The ink lies inside the text's box at the expected place.
    EXPECT_GE(S.InkLeft(R), C.Left);
    // Glyphs may start and end a little inside their measured box, so the ink is checked against
    // the bounds of the box and not for exact equality.
    EXPECT_LE(S.InkRight(R), C.Left + E.cx);
    EXPECT_GE(S.InkTop(R), C.Top);
    EXPECT_LT(S.InkTop(R), C.Top + E.cy);
    EXPECT_EQ(S.At(R.left, R.top + 1) == kInk || S.At(R.left, R.top + 1) == kPaper, true) << "the rectangle is filled";
    EXPECT_EQ(S.At(2, 2), kMarker) << "outside the fill rectangle";
  }
}

TEST_F(EdLibTest, AFittingTextIsNeverCutWithAnEllipsis) {
  const std::string T = "Fits";
  const SIZE E = Extent(T);
  TSheet Plain(200, 30), Ellipsis(200, 30);
  // Ten pixels wider than the text, so the ellipsis flag has nothing to shorten and both sheets
  // must match pixel for pixel.
  const TRect R{0, 0, E.cx + 10, 30};
  Draw(Plain, T, R, R, 0);
  Draw(Ellipsis, T, R, R, KDDT_END_ELLIPSIS);
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < R.right; ++X) ASSERT_EQ(Plain.At(X, Y), Ellipsis.At(X, Y)) << X << "," << Y;
}

TEST_F(EdLibTest, ATooWideTextWithAnEllipsisGoesThroughTheSystemPath) {
  const std::string T = "A text much wider than its cell";
  const TRect R{0, 0, 60, 20};
  TSheet Mine(100, 20), System(100, 20);
  Draw(Mine, T, R, R, KDDT_END_ELLIPSIS);
  HBRUSH Brush = CreateSolidBrush(kPaper);
  FillRect(System.DC, &R, Brush);
  DeleteObject(Brush);
  HGDIOBJ Old = SelectObject(System.DC, TestFont());
  // Without this, DrawTextA would paint its own background behind the glyphs instead of leaving
  // the brush's fill visible.
  SetBkMode(System.DC, TRANSPARENT);
  SetTextColor(System.DC, kInk);
  // DrawTextA takes a rectangle it may change, so it gets a copy and R stays constant.
  RECT Copy = R;
  DrawTextA(System.DC, T.data(), static_cast<int>(T.size()), &Copy,
            DT_END_ELLIPSIS | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(System.DC, Old);
  // The comparison covers all 100 columns, not just the cell's 60, so drawing past the cell would
  // show up as well.
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 100; ++X) ASSERT_EQ(Mine.At(X, Y), System.At(X, Y)) << X << "," << Y;
}

TEST_F(EdLibTest, ATooWideTextIsClippedAtTheTextRectangle) {
  const std::string T = "WWWWWWWWWWWWWWWWWWWW";
  TSheet S(120, 20);
  // The fill rectangle reaches beyond the text rectangle: that part gets the brush.
  Draw(S, T, TRect{0, 0, 100, 20}, TRect{0, 0, 60, 20}, 0);
  EXPECT_TRUE(S.AnyInk(TRect{0, 0, 60, 20}));
  EXPECT_FALSE(S.AnyInk(TRect{60, 0, 100, 20}));
  EXPECT_EQ(S.At(80, 10), kPaper);
  EXPECT_EQ(S.At(110, 10), kMarker);
}

TEST_F(EdLibTest, TransparentDrawingLeavesTheBackground) {
  TSheet S(100, 20);
  Draw(S, "Hi", TRect{0, 0, 100, 20}, TRect{0, 0, 100, 20}, KDDT_TRANSPARENT);
  // Column 90 lies well to the right of the short text, so green there means the fill rectangle
  // was not painted, although a brush was passed.
  EXPECT_EQ(S.At(90, 10), kMarker);
  EXPECT_TRUE(S.AnyInk(TRect{0, 0, 100, 20}));
  TSheet Sys(100, 20);
  Draw(Sys, "Hi", TRect{0, 0, 100, 20}, TRect{0, 0, 100, 20}, KDDT_TRANSPARENT | KDDT_PREFIX);
  EXPECT_EQ(Sys.At(90, 10), kMarker) << "the system path too";
}

TEST_F(EdLibTest, PrefixCharactersOnlyWithTheirFlag) {
  TSheet Raw(100, 20), Prefixed(100, 20);
  Draw(Raw, "&A", TRect{0, 0, 100, 20}, TRect{0, 0, 100, 20}, 0);
  Draw(Prefixed, "&A", TRect{0, 0, 100, 20}, TRect{0, 0, 100, 20}, KDDT_PREFIX);
  // With KDDT_PREFIX the ampersand takes no room and only marks the A, so the ink ends further
  // left than when both characters are drawn.
  EXPECT_GT(Raw.InkRight(TRect{0, 0, 100, 20}), Prefixed.InkRight(TRect{0, 0, 100, 20}))
      << "the ampersand is drawn only without prefix processing";
}

TEST_F(EdLibTest, FocusRectangleAroundTheCellOrTheTextOnly) {
  // Grown by 1 on each side, the cell's focus rectangle covers columns 9 to 110 and rows 9 to 30,
  // so both probed points lie on its edge. Around "Hi" alone it shares the top-left corner but
  // ends long before column 110.
  const TRect R{10, 10, 110, 30};
  TSheet Cell(120, 40), TextOnly(120, 40), Empty(120, 40);
  Draw(Cell, "Hi", R, R, KDDT_FOCUSRECT);
  Draw(TextOnly, "Hi", R, R, KDDT_FOCUSRECT | KDDT_FOCUS_TEXTONLY);
  Draw(Empty, "", R, R, KDDT_FOCUSRECT | KDDT_FOCUS_TEXTONLY);
  // The rectangle is grown by 1: its right edge at 110 lies outside the cell.
  EXPECT_NE(Cell.At(110, 20), kMarker);
  EXPECT_NE(Cell.At(9, 9), kMarker);
  EXPECT_EQ(TextOnly.At(110, 20), kMarker) << "around the text only";
  EXPECT_NE(TextOnly.At(9, 9), kMarker);
  EXPECT_EQ(Empty.At(9, 9), kMarker) << "no focus rectangle for an empty text";
}

TEST_F(EdLibTest, LineBreaksAndWordBreakUseTheSystemPath) {
  TSheet S(100, 60);
  // One line is H high, so a second line has to put its ink in rows H to 2 * H - 1.
  const int32_t H = Extent("A").cy;
  Draw(S, "A\r\nB", TRect{0, 0, 100, 60}, TRect{0, 0, 100, 60}, KDDT_WORDBREAK);
  EXPECT_TRUE(S.AnyInk(TRect{0, H, 100, 2 * H})) << "the second line is drawn below";
}

// ---------------------------------------------------------------------------------------
// Patterns and blits.

TEST_F(EdLibTest, CheckerPatternColoursTheBlackCellsOnly) {
  TSheet S(20, 12);
  DrawCheckerPattern(S.DC, TRect{3, 2, 19, 11}, clRed);
  for (int Y = 0; Y < 12; ++Y)
    for (int X = 0; X < 20; ++X) {
      const bool Inside = X >= 3 && X < 19 && Y >= 2 && Y < 11;
      // The pattern is anchored at the rectangle's corner, not at the DC's origin: (3, 2) is
      // black, (4, 2) is not, (4, 3) is again. Counted from the origin, 3 + 2 is odd and the cells
      // would be swapped.
      const bool Black = ((X - 3) + (Y - 2)) % 2 == 0;
      ASSERT_EQ(S.At(X, Y), Inside && Black ? RGB(255, 0, 0) : kMarker) << X << "," << Y;
    }
}

TEST_F(EdLibTest, TransparentBitmapsShowTheBrushThroughTheirTransparentColour) {
  TBitmap Bmp;
  Bmp.SetSize(4, 4);
  HDC B = Bmp.GetCanvas()->GetHandle();
  // Dot covers pixels 1 and 2 both ways, which leaves a transparent border one pixel wide around a
  // 2 x 2 blue square.
  RECT All{0, 0, 4, 4}, Dot{1, 1, 3, 3};
  HBRUSH Fuchsia = CreateSolidBrush(RGB(255, 0, 255)), Blue = CreateSolidBrush(RGB(0, 0, 255));
  FillRect(B, &All, Fuchsia);
  FillRect(B, &Dot, Blue);
  Bmp.SetTransparentColor(static_cast<TColor>(RGB(255, 0, 255)));
  HBRUSH Yellow = CreateSolidBrush(RGB(255, 255, 0));
  TSheet S(10, 10);
  // Bitmap pixel (0, 0) lands on (2, 2) and shows the brush; (1, 1) and (2, 2) land on (3, 3) and
  // (4, 4) and are blue. The last row and column would fall on 5 and are cut off.
  DrawTransparentBitmap(S.DC, Yellow, TRect{2, 2, 5, 5}, &Bmp);  // cut to 3 x 3
  EXPECT_EQ(S.At(2, 2), RGB(255, 255, 0));
  EXPECT_EQ(S.At(3, 3), RGB(0, 0, 255));
  EXPECT_EQ(S.At(4, 4), RGB(0, 0, 255));
  EXPECT_EQ(S.At(5, 5), kMarker) << "cut to the rectangle";
  TSheet C(10, 10);
  // The bitmap starts at (4, 4), so (5, 5) shows its blue pixel (1, 1). Its pixel (2, 2) is blue
  // too, but would land on (6, 6), just outside the clip rectangle.
  DrawTransparentBitmapClipped(C.DC, Yellow, TRect{2, 2, 6, 6}, TRect{4, 4, 8, 8}, &Bmp);
  EXPECT_EQ(C.At(2, 2), RGB(255, 255, 0)) << "the clip rectangle is filled with the brush";
  EXPECT_EQ(C.At(5, 5), RGB(0, 0, 255));
  EXPECT_EQ(C.At(6, 6), kMarker) << "nothing outside the clip rectangle";
  DeleteObject(Fuchsia);
  DeleteObject(Blue);
  DeleteObject(Yellow);
}

TEST_F(EdLibTest, EnsureBitmapSizeNeverShrinks) {
  TBitmap B;
  B.SetSize(10, 30);
  // Width and height are handled separately: 10 grows to 20, while 30 stays although only 5 is
  // asked for.
  EnsureBitmapSize(&B, 20, 5);
  EXPECT_EQ(B.GetWidth(), 20);
  EXPECT_EQ(B.GetHeight(), 30);
}

TEST_F(EdLibTest, ImageListColours) {
  EXPECT_EQ(ColorToImageListColor(clNone), 0xFFFFFFFFu);
  EXPECT_EQ(ColorToImageListColor(clDefault), 0xFF000000u);
  EXPECT_EQ(ColorToImageListColor(clRed), RGB(255, 0, 0));
  // A system colour must be resolved to its current RGB value, not passed on as its index.
  EXPECT_EQ(ColorToImageListColor(clBtnFace), GetSysColor(COLOR_BTNFACE));
}

TEST_F(EdLibTest, ImageListImagesDrawInTheirListsStyle) {
  TImageList Images(nullptr);
  Images.SetWidth(4);
  Images.SetHeight(4);
  TBitmap Red;
  Red.SetSize(4, 4);
  RECT All{0, 0, 4, 4};
  HBRUSH B = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(Red.GetCanvas()->GetHandle(), &All, B);
  DeleteObject(B);
  Images.Add(&Red, nullptr);
  TSheet S(10, 10);
  // A 4 x 4 image at (3, 3) covers pixels 3 to 6, so (7, 7) is the first one beyond its corner.
  DrawImageListImage(S.DC, 3, 3, 0, &Images);
  EXPECT_EQ(S.At(3, 3), RGB(255, 0, 0));
  EXPECT_EQ(S.At(6, 6), RGB(255, 0, 0));
  EXPECT_EQ(S.At(7, 7), kMarker);
  TSheet Mask(10, 10);
  Images.SetImageType(itMask);
  DrawImageListImage(Mask.DC, 0, 0, 0, &Images);
  EXPECT_NE(Mask.At(1, 1), RGB(255, 0, 0)) << "the mask, not the image";
  DrawImageListImage(S.DC, 0, 0, 0, nullptr);  // no list: nothing
}

// ---------------------------------------------------------------------------------------
// Popup frames, shadows and regions.

TEST_F(EdLibTest, PopupFramesInsetTheirRectangleAndDrawTheShadow) {
  const COLORREF Shadow = GetSysColor(COLOR_BTNSHADOW), Face = GetSysColor(COLOR_BTNFACE);
  // DrawPopupFrame shrinks R in place to what is left inside the frame, and After is that result.
  // A shadow takes its size off the right and bottom only: flat with shadow gives 60 - 2 - 2 = 56
  // and 40 - 2 - 2 = 36, while left and top stay at 2.
  struct TCase {
    const char* Name;
    TkdPopupBorder Border;
    bool Shadow;
    TRect After;
  } Cases[] = {{"default", pbDefault, false, {0, 0, 60, 40}},  {"single", pbSingle, false, {1, 1, 59, 39}},
               {"3-D", pbFrame3D, false, {4, 4, 56, 36}},      {"flat", pbFlat, false, {2, 2, 58, 38}},
               {"flat, shadow", pbFlat, true, {2, 2, 56, 36}}, {"default, shadow", pbDefault, true, {0, 0, 58, 38}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSheet S(60, 40);
    TRect R{0, 0, 60, 40};
    DrawPopupFrame(S.DC, R, C.Border, false, C.Shadow, 2);
    EXPECT_EQ(RectText(R), RectText(C.After));
    EXPECT_EQ(S.At(30, 20), kMarker) << "the inside is left alone";
    if (C.Border == pbDefault)
      EXPECT_EQ(S.At(0, 0), kMarker);
    else
      EXPECT_NE(S.At(0, 0), kMarker);
    // With size 2 the shadow lies in columns 58 and 59 and in rows 38 and 39. The top-right and
    // bottom-left corners stay unpainted, which makes it look offset from the popup.
    if (C.Shadow) {
      EXPECT_EQ(S.At(59, 39), Shadow);
      EXPECT_EQ(S.At(58, 20), Shadow);
      EXPECT_EQ(S.At(20, 38), Shadow);
      EXPECT_EQ(S.At(59, 0), kMarker) << "the corner beside the shadow";
      EXPECT_EQ(S.At(0, 39), kMarker);
    } else if (C.Border == pbDefault) {
      EXPECT_EQ(S.At(59, 39), kMarker) << "no frame, no shadow: nothing drawn";
    }
  }
  // Both scroll bars: the size box in the corner inside the frame.
  TSheet S(80, 60);
  TRect R{0, 0, 80, 60};
  DrawPopupFrame(S.DC, R, pbSingle, true, false, 2);
  EXPECT_EQ(S.At(R.right - 1, R.bottom - 1), Face);
  // The size box is one vertical scroll bar wide, so the pixel just left of it on the same row
  // belongs to the horizontal scroll bar and must stay untouched.
  EXPECT_EQ(S.At(R.right - GetSystemMetrics(SM_CXVSCROLL) - 1, R.bottom - 1), kMarker);
}

TEST_F(EdLibTest, TheEditShadowIsTheBottomAndRightStrips) {
  TSheet S(30, 20);
  HBRUSH Red = CreateSolidBrush(RGB(255, 0, 0));
  // The strips are columns 28 and 29 and rows 18 and 19, which makes (27, 17) the nearest pixel
  // inside them. The bottom strip starts at the rectangle's left edge, so (1, 19) stays green.
  DrawEditShadow(S.DC, TRect{2, 2, 30, 20}, 2, Red);
  DeleteObject(Red);
  EXPECT_EQ(S.At(2, 19), RGB(255, 0, 0));
  EXPECT_EQ(S.At(29, 2), RGB(255, 0, 0));
  EXPECT_EQ(S.At(27, 17), kMarker);
  EXPECT_EQ(S.At(1, 19), kMarker);
}

TEST_F(EdLibTest, ThePopupRegionLeavesTheCornersBesideTheShadow) {
  HWND W = CreateWindowEx(0, "STATIC", "", WS_POPUP, 10, 10, 50, 30, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(W, nullptr);
  SetPopupWindowRegion(W, true, 2);
  // GetWindowRgn copies into a region that already exists, so an empty one is created first and
  // deleted here at the end. It returns ERROR for a window without a region, which the last check
  // relies on.
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(W, R), ERROR);
  EXPECT_TRUE(PtInRegion(R, 0, 0));
  EXPECT_TRUE(PtInRegion(R, 49, 29));
  EXPECT_FALSE(PtInRegion(R, 49, 0));
  EXPECT_FALSE(PtInRegion(R, 0, 29));
  // Calling it without a shadow must also take away the region set before, not just skip setting
  // one.
  SetPopupWindowRegion(W, false, 2);
  EXPECT_EQ(GetWindowRgn(W, R), ERROR) << "no shadow: no region";
  DeleteObject(R);
  DestroyWindow(W);
}

// ---------------------------------------------------------------------------------------
// Placement.

TEST_F(EdLibTest, PopupsStayOnTheWorkArea) {
  const TRect W = GetMonitorWorkArea(TPoint{10, 10});
  ASSERT_GT(W.right - W.left, 400);
  ASSERT_GT(W.bottom - W.top, 400);
  // Near the bottom only 50 pixels are free, so the popup goes above the anchor: up 20 for the
  // anchor and 300 for itself, 320 in all. The too high popup has 30 - 20 = 10 pixels above and
  // far more below, so it stays even though it overhangs. For the too wide one, aligning the right
  // edge would give W.left - 300, so the left edge has to win.
  struct TCase {
    const char* Name;
    TPoint P;
    int32_t Width, Height, Anchor;
    TPoint Expected;
  } Cases[] = {
      {"fits below", {100, 100}, 200, 150, 20, {100, 100}},
      {"300 high near the bottom opens above", {100, W.bottom - 50}, 200, 300, 20, {100, W.bottom - 50 - 320}},
      {"too high but more room below stays", {100, W.top + 30}, 200, W.bottom - W.top, 20, {100, W.top + 30}},
      {"past the right edge moves left", {W.right - 50, 100}, 200, 100, 20, {W.right - 200, 100}},
      {"left of the work area moves right", {W.left - 30, 100}, 200, 100, 20, {W.left, 100}},
      {"wider than the work area keeps its left edge on it",
       {W.left + 40, 100},
       W.right - W.left + 300,
       100,
       20,
       {W.left, 100}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The position is changed in place, so each case works on a copy.
    TPoint P = C.P;
    ClampPopupToWorkArea(P, C.Width, C.Height, C.Anchor);
    EXPECT_EQ(P.x, C.Expected.x);
    EXPECT_EQ(P.y, C.Expected.y);
  }
}

// ---------------------------------------------------------------------------------------
// Settings.

TEST_F(EdLibTest, TheWrapperReadsAndWritesIniFilesAndTheRegistry) {
  // Dir and Reg are declared before the stores that use them, so they are destroyed after them.
  klv::testing::TempFolder Dir("kdedlib");
  klv::testing::PrivateRegistry Reg("kdedlib");
  TMemIniFile Mem(Dir.Path() + "/mem.ini");
  TIniFile File(Dir.Path() + "/file.ini");
  TRegIniFile RegIni("Software\\Kelvora\\Test");
  // The stores are passed as plain TObject pointers, so the wrapper has to tell from the object
  // itself which kind it holds. The same steps run on each.
  TObject* Targets[] = {&Mem, &File, &RegIni};
  for (TObject* T : Targets) {
    SCOPED_TRACE(T->ClassType()->ClassName());
    TkdRegIniWrapper W(T);
    EXPECT_EQ(W.ReadInteger("Tree.Columns", "Width", 75), 75);
    W.WriteInteger("Tree.Columns", "Width", 120);
    W.WriteBool("Tree.Columns", "Visible", false);
    W.WriteInteger("Tree.Bands", "Count", 2);
    W.WriteInteger("Other", "X", 1);
    // The default is still 75, so 120 can only come from the store. The Boolean read likewise
    // passes true as default to prove that false was stored.
    EXPECT_EQ(W.ReadInteger("Tree.Columns", "Width", 75), 120);
    EXPECT_FALSE(W.ReadBool("Tree.Columns", "Visible", true));
    TStringList Sections;
    W.ReadSections(&Sections);
    EXPECT_EQ(Sections.GetCount(), 3);
    W.EraseSectionsWithPrefix("Tree.");
    // The same list is read into again; a count of 1 afterwards shows that ReadSections replaces
    // the old contents instead of adding to them.
    W.ReadSections(&Sections);
    if (T == &RegIni) {
      EXPECT_EQ(Sections.GetCount(), 3) << "the registry is left as it is";
    } else {
      ASSERT_EQ(Sections.GetCount(), 1);
      EXPECT_EQ(Sections.Get(0), "Other");
    }
    // Unlike erasing by prefix, this works on the registry too. The default of -1 differs from the
    // 1 written, so it proves the value is gone.
    W.EraseSection("Other");
    EXPECT_EQ(W.ReadInteger("Other", "X", -1), -1);
  }
  // The ini file was written as it changed; the memory one only on request.
  EXPECT_TRUE(FileExists(Dir.Path() + "/file.ini"));
  EXPECT_FALSE(FileExists(Dir.Path() + "/mem.ini"));
  Mem.UpdateFile();
  // Loads the saved file afresh, to show that sections erased in memory by either method do not
  // reach the disk.
  TMemIniFile Again(Dir.Path() + "/mem.ini");
  EXPECT_FALSE(Again.SectionExists("Other"));
  EXPECT_FALSE(Again.SectionExists("Tree.Columns"));
}

TEST_F(EdLibTest, PrefixErasingIsCaseSensitive) {
  TMemIniFile Mem("");
  TkdRegIniWrapper W(&Mem);
  // The two names start with the same letters in different case, so only "Tree.b" matches the
  // prefix and "tree.a" must survive.
  W.WriteInteger("tree.a", "X", 1);
  W.WriteInteger("Tree.b", "X", 1);
  W.EraseSectionsWithPrefix("Tree.");
  TStringList S;
  W.ReadSections(&S);
  ASSERT_EQ(S.GetCount(), 1);
  EXPECT_EQ(S.Get(0), "tree.a");
}

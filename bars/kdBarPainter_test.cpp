// The painters on memory DCs: metrics by class, the choice by style, toolbar buttons in
// each state, grips, caption text (also turned on vertical bars), the drop-down split,
// the combo button, the check mark, and no GDI object left after painting.
#include "bars/kdBarPainter.h"

#include <gtest/gtest.h>

#include <functional>

#include "bars/kdBarManager.h"
#include "bars/kdBarPainters.h"
#include "bars/kdBarTestUtil.h"
#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "platform/gdi_test_util.h"
#include "platform/user_testing.h"

namespace kt = klv::platform::testing;
using klv::bars::testutil::KnownColors;

namespace {

const TkdBarItemControlPainter* const Base = TkdBarItemControlPainter::Instance();
const TkdBarItemControlPainter* const Standard = TkdBarItemControlStandardPainter::Instance();
const TkdBarItemControlPainter* const Enhanced = TkdBarItemControlEnhancedPainter::Instance();

constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Face = RGB(200, 200, 200), Light = RGB(255, 255, 255), Shadow = RGB(128, 128, 128);
constexpr COLORREF Red = RGB(220, 0, 0);

// The number of rows of R holding a pixel other than Bk.
int InkRows(const kt::Canvas& C, COLORREF Bk, const RECT& R) {
  int N = 0;
  for (int Y = R.top; Y < R.bottom; ++Y) N += C.Count(Bk, RECT{R.left, Y, R.right, Y + 1}) < R.right - R.left;
  return N;
}

// A 16x16 glyph, transparent (magenta) but for a red 4x4 square at (6, 6).
void MakeSquareGlyph(TBitmap& B) {
  uint32_t Px[256];
  for (int I = 0; I < 256; ++I) {
    const int X = I % 16, Y = I / 16;
    Px[I] = (X >= 6 && X < 10 && Y >= 6 && Y < 10) ? 0xDC0000 : 0xFF00FF;
  }
  klv::classlib::SetBitmapPixels(&B, 16, 16, Px);
}

class Painters : public KnownColors {
 protected:
  // A docked top bar over a canvas, with the painter's brushes.
  TkdBarPaintWindow Window(const kt::Canvas& C, TkdBarItemControlPainterClass P, TkdBarDockingStyle Dock = dsTop) {
    TkdBarPaintWindow W;
    W.DC = C.dc();
    W.DockingStyle = Dock;
    W.ClientRect = RECT{0, 0, C.w(), C.h()};
    W.ItemTextHeight = 16;
    W.ItemTextMargin = 4;
    W.AssignPainterBrushes(P);
    return W;
  }
};

TEST_F(Painters, MetricsByClassTable) {
  struct Row {
    const char* Name;
    std::function<int(TkdBarItemControlPainterClass)> Get;
    int BaseValue, StandardValue, EnhancedValue;
  } Rows[] = {
      {"SelectionOnlyFillsFace", [](auto P) { return P->SelectionOnlyFillsFace(); }, 0, 1, 1},
      {"PressedGlyphShift", [](auto P) { return P->PressedGlyphShift(TkdBarPaintWindow()); }, 0, 1, 1},
      {"DownGlyphShift", [](auto P) { return P->DownGlyphShift(TkdBarPaintWindow(), false); }, 0, 1, 1},
      {"ButtonBorderSize", [](auto P) { return P->ButtonBorderSize(); }, 0, 1, 1},
      {"GripOffset", [](auto P) { return P->GripOffset(); }, 0, 2, 1},
      {"GripAreaSize", [](auto P) { return P->GripAreaSize(); }, 0, 9, 6},
      {"SeparatorIndent", [](auto P) { return P->SeparatorIndent(); }, 0, 2, 12},
      {"ShowsQuickCustomizeMark", [](auto P) { return P->ShowsQuickCustomizeMark(); }, 0, 0, 1},
      {"FloatFrameInsetX", [](auto P) { return P->FloatFrameInsetX(); }, 0, 4, 4},
      {"FloatFrameInsetTop", [](auto P) { return P->FloatFrameInsetTop(); }, 0, 2, 2},
      {"FloatFrameInsetBottom", [](auto P) { return P->FloatFrameInsetBottom(); }, 0, 1, 1},
      {"FrameSizesFromBorder", [](auto P) { return P->FrameSizesFromBorder(); }, 0, 1, 1},
      {"UsesSystemFloatFrame", [](auto P) { return P->UsesSystemFloatFrame(); }, 0, 1, 1},
      {"DropDownListBorderWidth", [](auto P) { return P->DropDownListBorderWidth(); }, 0, 2, 2},
      {"BandBoundaryTakesLine", [](auto P) { return P->BandBoundaryTakesLine(); }, 0, 1, 1},
      {"MenuTextGap", [](auto P) { return P->MenuTextGap(); }, 1, 2, 2},
      {"ButtonWidthPadding", [](auto P) { return P->ButtonWidthPadding(); }, 7, 7, 7},
      {"ButtonHeightPadding", [](auto P) { return P->ButtonHeightPadding(); }, 6, 6, 6},
      {"SeparatorMargin", [](auto P) { return P->SeparatorMargin(TkdBarPaintWindow(), false); }, 2, 2, 2},
      {"low bar at 16 pixels",
       [](auto P) {
         return P->IsLowBar(TkdBarPaintWindow(), RECT{0, 0, 50, 16});
       },
       1, 0, 0},
      {"low bar at 17 pixels",
       [](auto P) {
         return P->IsLowBar(TkdBarPaintWindow(), RECT{0, 0, 50, 17});
       },
       0, 0, 0},
      {"ChevronCountForHeight(17)", [](auto P) { return P->ChevronCountForHeight(17); }, 5, 5, 5},
  };
  for (const auto& R : Rows) {
    EXPECT_EQ(R.Get(Base), R.BaseValue) << R.Name;
    EXPECT_EQ(R.Get(Standard), R.StandardValue) << R.Name;
    EXPECT_EQ(R.Get(Enhanced), R.EnhancedValue) << R.Name;
  }
  EXPECT_EQ(Standard->ClassName(), "TkdBarItemControlStandardPainter");
  EXPECT_TRUE(Enhanced->InheritsFrom(TkdBarItemControlStandardPainter::StaticClass()));
}

TEST_F(Painters, PainterByStyleTable) {
  struct Case {
    TkdBarManagerStyle Style;
    bool VisualStyles;
    TkdBarItemControlPainterClass Expected;
  } Cases[] = {
      {bmsStandard, false, Standard},
      {bmsEnhanced, false, Enhanced},
      {bmsFlat, false, TkdBarItemControlFlatPainter::Instance()},
      {bmsOffice11, false, TkdBarItemControlOffice11Painter::Instance()},
      {bmsXP, false, Enhanced},
      {bmsXP, true, TkdBarItemControlXPPainter::Instance()},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(PainterOfStyle(C.Style, C.VisualStyles), C.Expected) << C.Style << " " << C.VisualStyles;
}

TEST_F(Painters, CaptionColoursTable) {
  const COLORREF Text = RGB(0, 0, 0), HiText = RGB(250, 250, 250), Gray = RGB(109, 109, 109);
  struct Case {
    const char* Name;
    bool Enabled, Flat, Highlighted;
    COLORREF Text, Shadow;
  } Cases[] = {
      {"enabled", true, false, false, Text, Text},
      {"enabled highlighted", true, false, true, HiText, HiText},
      {"enabled highlighted flat", true, true, true, Text, Text},
      {"disabled embossed", false, false, false, Shadow, Light},
      {"disabled flat", false, true, false, Gray, Gray},
      {"disabled highlighted", false, false, true, Gray, Gray},
  };
  for (const auto& C : Cases) {
    COLORREF T, S;
    Standard->GetCaptionColors(C.Enabled, C.Flat, C.Highlighted, T, S);
    EXPECT_EQ(T, C.Text) << C.Name;
    EXPECT_EQ(S, C.Shadow) << C.Name;
  }
}

// A 23x22 Standard toolbar button with a 16x16 glyph, drawn in each state.
TEST_F(Painters, StandardToolbarButtonInEachState) {
  TBitmap Glyph;
  MakeSquareGlyph(Glyph);
  struct Case {
    const char* Name;
    bool Enabled, Hot, Pressed, Down;
    COLORREF TopLeft, BottomRight;
    int GlyphShift;
    COLORREF FacePixel;  // (7, 6): an odd pixel of the checked pattern
  } Cases[] = {
      {"normal: no edge", true, false, false, false, Face, Face, 0, Face},
      {"hot: raised edge", true, true, false, false, Light, Shadow, 0, Face},
      {"pressed: sunken edge, glyph moved", true, true, true, false, Shadow, Light, 1, Face},
      {"down: sunken edge on the checked pattern", true, false, false, true, Shadow, Light, 1, Light},
      {"down and hot: the checked-hot face", true, true, false, true, Shadow, Light, 1, Face},
  };
  for (const auto& C : Cases) {
    kt::Canvas Canvas(40, 30, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard);
    TkdBarPaintView V;
    V.Window = &W;
    V.Enabled = C.Enabled;
    V.Glyph = &Glyph;
    TkdBarButtonState S;
    S.Hot = C.Hot;
    S.Pressed = C.Pressed;
    S.Down = C.Down;
    const RECT R{5, 4, 28, 26};
    Standard->DrawButtonWithGlyph(V, R, S, false, false);
    EXPECT_EQ(Canvas.At(5, 4), C.TopLeft) << C.Name;
    EXPECT_EQ(Canvas.At(27, 25), C.BottomRight) << C.Name;
    EXPECT_EQ(Canvas.At(7, 6), C.FacePixel) << C.Name;
    // Centred: x 5 + (23 - 16) / 2 = 8, y 4 + (22 - 16) / 2 = 7; the square at (14, 13).
    const int D = C.GlyphShift;
    EXPECT_EQ(Canvas.BoxOf(Red), (RECT{14 + D, 13 + D, 18 + D, 17 + D})) << C.Name;
    EXPECT_EQ(Canvas.At(4, 4), Green) << C.Name << ": nothing outside the button";
    EXPECT_EQ(Canvas.At(28, 10), Green) << C.Name;
  }
  // Disabled: embossed glyph, shadow on top of the highlight one pixel right and below.
  kt::Canvas Canvas(40, 30, Green);
  TkdBarPaintWindow W = Window(Canvas, Standard);
  TkdBarPaintView V;
  V.Window = &W;
  V.Enabled = false;
  V.Glyph = &Glyph;
  Standard->DrawButtonWithGlyph(V, RECT{5, 4, 28, 26}, TkdBarButtonState(), false, false);
  EXPECT_EQ(Canvas.BoxOf(Red), RECT{});
  EXPECT_EQ(Canvas.At(14, 13), Shadow);
  EXPECT_EQ(Canvas.At(18, 17), Light);
}

TEST_F(Painters, GlyphlessCaptionButtonOnlyTheEdgeChanges) {
  // psCaption buttons draw no glyph: a hot Standard button keeps the bar's face inside
  // its raised edge (the selection fills no face on toolbars).
  kt::Canvas Canvas(40, 30, Green);
  TkdBarPaintWindow W = Window(Canvas, Standard);
  TkdBarPaintView V;
  V.Window = &W;
  TkdBarButtonState S;
  S.Hot = true;
  S.Glyphless = true;
  Standard->DrawButtonWithGlyph(V, RECT{2, 2, 38, 28}, S, true, true);
  EXPECT_EQ(Canvas.At(2, 2), Light);
  EXPECT_EQ(Canvas.At(37, 27), Shadow);
  EXPECT_EQ(Canvas.Count(Face, RECT{3, 3, 37, 27}), 34 * 24);
}

TEST_F(Painters, DockedBorderStandardHasTwoFingersEnhancedOne) {
  kt::Canvas S(100, 26, Green), E(100, 26, Green);
  TkdBarPaintWindow WS = Window(S, Standard), WE = Window(E, Enhanced);
  RECT RS{0, 0, 100, 26}, RE{0, 0, 100, 26};
  Standard->DrawDockedBarBorder(WS, S.dc(), WS.BkBrush, RS);
  Enhanced->DrawDockedBarBorder(WE, E.dc(), WE.BkBrush, RE);
  SelectClipRgn(S.dc(), nullptr);
  SelectClipRgn(E.dc(), nullptr);
  EXPECT_EQ(RS, (RECT{2, 2, 98, 24}));
  // Standard: fingers at x 4..6 and 7..9 (grip offset 2), each raised, face inside, the
  // highlight corner pixel at their bottom left.
  const COLORREF StdRow[] = {Light, Face, Shadow, Light, Face, Shadow, Green};
  for (int I = 0; I < 7; ++I) EXPECT_EQ(S.At(4 + I, 12), StdRow[I]) << I;
  EXPECT_EQ(S.At(4, 23), Light);
  EXPECT_EQ(S.At(4, 2), Light);
  // Enhanced: one finger at x 3..5 (offset 1), a pixel shorter at both ends.
  const COLORREF EnhRow[] = {Light, Face, Shadow, Green, Green};
  for (int I = 0; I < 5; ++I) EXPECT_EQ(E.At(3 + I, 12), EnhRow[I]) << I;
  EXPECT_EQ(E.At(3, 2), Green);
  EXPECT_EQ(E.At(3, 3), Light);
  EXPECT_EQ(E.At(4, 22), Shadow);
  EXPECT_EQ(E.At(4, 23), Green);
  // A vertical bar lays its fingers across the top.
  kt::Canvas V(26, 100, Green);
  TkdBarPaintWindow WV = Window(V, Standard, dsLeft);
  RECT RV{0, 0, 26, 100};
  Standard->DrawDockedBarBorder(WV, V.dc(), WV.BkBrush, RV);
  SelectClipRgn(V.dc(), nullptr);
  EXPECT_EQ(V.At(12, 4), Light);
  EXPECT_EQ(V.At(12, 6), Shadow);
  EXPECT_EQ(V.At(12, 7), Light);
}

// Horizontal and turned captions, the accelerator drawn by hand on a turned one.
TEST_F(Painters, RotatedCaptionRunsDownTheBarAndUnderlinesItsAccelerator) {
  HFONT Turned = CreateFontA(-11, 0, 2700, 2700, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HFONT Plain = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  const RECT R{10, 5, 32, 95};
  auto Draw = [&](HFONT Font, bool Rotated, const char* Text, kt::Canvas& C) {
    TkdBarPaintWindow W = Window(C, Standard, Rotated ? dsLeft : dsTop);
    TkdBarPaintView V;
    V.Window = &W;
    V.Layout = Rotated ? vlRotated : vlToolbar;
    HGDIOBJ Old = SelectObject(C.dc(), Font);
    Standard->DrawItemText(V, C.dc(), false, false, Rotated, false, true, 0, R, Text);
    SelectObject(C.dc(), Old);
  };
  kt::Canvas Flat(100, 100, Light), Down(100, 100, Light);
  Draw(Plain, false, "WWWW", Flat);
  Draw(Turned, true, "WWWW", Down);
  const RECT FB = Flat.InkBox(Light), DB = Down.InkBox(Light);
  EXPECT_GT(FB.right - FB.left, FB.bottom - FB.top);
  EXPECT_GT(DB.bottom - DB.top, DB.right - DB.left);
  EXPECT_GE(DB.left, R.left);
  EXPECT_LE(DB.right, R.right);
  EXPECT_GE(DB.top, R.top);

  // The underline: a column of the text colour along the accelerator's glyph, 2 pixels in
  // from the text cell's far side.
  kt::Canvas Accel(100, 100, Light), NoAccel(100, 100, Light), Doubled(100, 100, Light);
  Draw(Turned, true, "&WWW", Accel);
  Draw(Turned, true, "WWW", NoAccel);
  Draw(Turned, true, "W&&W", Doubled);
  HGDIOBJ Old = SelectObject(Accel.dc(), Turned);
  SIZE Ext{}, Char{};
  GetTextExtentPoint32A(Accel.dc(), "WWW", 3, &Ext);
  GetTextExtentPoint32A(Accel.dc(), "W", 1, &Char);
  SelectObject(Accel.dc(), Old);
  const int UX = R.left + (R.right - R.left + Ext.cy) / 2 - Ext.cy + 2;
  const RECT Underline{UX, R.top, UX + 1, R.top + Char.cx};
  EXPECT_EQ(Accel.Count(RGB(0, 0, 0), Underline), Char.cx);
  EXPECT_LT(NoAccel.Count(RGB(0, 0, 0), Underline), Char.cx);
  // "&&" shows one "&" and underlines nothing: more ink than "WW", no full underline.
  kt::Canvas TwoW(100, 100, Light);
  Draw(Turned, true, "WW", TwoW);
  EXPECT_GT(Doubled.InkBox(Light).bottom, TwoW.InkBox(Light).bottom);
  EXPECT_LT(Doubled.Count(RGB(0, 0, 0), Underline), Char.cx);
  DeleteObject(Turned);
  DeleteObject(Plain);
}

TEST_F(Painters, AnImageListGlyphKeepsItsWhitePixelsOverTheManagersBackground) {
  // A picture with a white square on a fuchsia (masked) ground: drawn over white, as the
  // glyph drawer does without the manager's colour, the square would be taken for the
  // transparent colour and vanish.
  TBitmap Picture;
  uint32_t Px[256];
  for (int I = 0; I < 256; ++I) {
    const int X = I % 16, Y = I / 16;
    Px[I] = (X >= 6 && X < 10 && Y >= 6 && Y < 10) ? 0xFFFFFF : (X == 3 && Y == 3) ? 0x0000DC : 0xFF00FF;
  }
  klv::classlib::SetBitmapPixels(&Picture, 16, 16, Px);
  TImageList Images(nullptr);
  Images.SetWidth(16);
  Images.SetHeight(16);
  ASSERT_EQ(Images.AddMasked(&Picture, clFuchsia), 0);
  std::unique_ptr<TForm> Form(new TForm(nullptr));
  auto* Manager = new TkdBarManager(Form.get());
  for (const TkdBarItemControlPainter* Painter :
       {Standard, Enhanced, static_cast<const TkdBarItemControlPainter*>(TkdBarItemControlFlatPainter::Instance())}) {
    kt::Canvas Canvas(40, 30, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard);
    W.Manager = Manager;
    TkdBarPaintView V;
    V.Window = &W;
    V.Images = &Images;
    V.ImageIndex = 0;
    Painter->DrawButtonWithGlyph(V, RECT{5, 4, 28, 26}, TkdBarButtonState(), false, false);
    // The glyph's top-left at (8, 7): the white square at (14, 13); the ground shows none
    // of the mask colour.
    EXPECT_EQ(Canvas.Count(RGB(255, 255, 255), RECT{14, 13, 18, 17}), 16);
    EXPECT_EQ(Canvas.Count(RGB(255, 0, 255), RECT{8, 7, 24, 23}), 0);
    EXPECT_NE(Canvas.At(11, 10), Canvas.At(12, 12)) << "the dot is drawn";
  }
}

TEST_F(Painters, DisabledCaptionIsEmbossedUnlessFlat) {
  HFONT Plain = CreateFontA(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  for (bool Flat : {false, true}) {
    kt::Canvas C(80, 24, Green);
    TkdBarPaintWindow W = Window(C, Standard);
    TkdBarPaintView V;
    V.Window = &W;
    HGDIOBJ Old = SelectObject(C.dc(), Plain);
    Standard->DrawItemText(V, C.dc(), Flat, false, false, false, false, 0, RECT{2, 2, 78, 22}, "HHH");
    SelectObject(C.dc(), Old);
    EXPECT_EQ(C.Count(Shadow) > 0, !Flat) << Flat;
    EXPECT_EQ(C.Count(Light) > 0, !Flat) << Flat;
    EXPECT_EQ(C.Count(RGB(109, 109, 109)) > 0, Flat) << Flat;
  }
  DeleteObject(Plain);
}

// The drop-down part of a split button: a down arrow sized to the part, moved when the
// part is pressed and wider than 9 pixels.
TEST_F(Painters, SplitButtonArrowPart) {
  const COLORREF Text = RGB(0, 0, 0);
  struct Case {
    const char* Name;
    int Width;
    bool Pressed, Hot;
    RECT Arrow;
  } Cases[] = {
      {"idle, 12 wide: size 3 centred", 12, false, false, {3, 9, 8, 12}},
      {"pressed, 12 wide: moved", 12, true, true, {4, 10, 9, 13}},
      {"pressed, 9 wide: not moved", 9, true, true, {2, 9, 7, 12}},
      {"idle, 19 wide: size 6", 19, false, false, {4, 8, 15, 14}},
  };
  for (const auto& C : Cases) {
    kt::Canvas Canvas(30, 22, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard);
    TkdBarPaintView V;
    V.Window = &W;
    V.ButtonStyle = bsDropDown;
    Standard->DrawButtonArrowPart(V, Canvas.dc(), RECT{0, 0, C.Width, 22}, W.BkBrush, COLOR_BTNTEXT, C.Hot, C.Pressed,
                                  false, false, true);
    EXPECT_EQ(Canvas.BoxOf(Text), C.Arrow) << C.Name;
    EXPECT_EQ(Canvas.At(0, 0), C.Hot ? Shadow : Face) << C.Name << ": sunken when pressed, no edge idle";
    EXPECT_EQ(Canvas.At(C.Width, 5), Green) << C.Name;
  }
}

TEST_F(Painters, ComboDropButtonArrowWidth) {
  struct Case {
    int ButtonWidth;
    int ArrowPixels;
  } Cases[] = {{3, 1}, {4, 1}, {13, 9}};  // inner 1 -> 0 made odd; inner 2 -> 1; inner 11 -> 5
  for (const auto& C : Cases) {
    kt::Canvas Canvas(40, 20, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard);
    W.ComboButtonWidth = C.ButtonWidth;
    TkdBarPaintView V;
    V.Window = &W;
    Standard->DrawComboDropButton(V, Canvas.dc(), RECT{0, 0, 40, 20}, false);
    EXPECT_EQ(Canvas.Count(RGB(0, 0, 0)), C.ArrowPixels) << C.ButtonWidth;
    EXPECT_EQ(V.ComboButtonRect, (RECT{40 - C.ButtonWidth, 0, 40, 20}));
    EXPECT_EQ(Canvas.At(39 - C.ButtonWidth, 10), Light) << "the border column";
  }
}

TEST_F(Painters, CheckMarkRowsByScaleAndFace) {
  struct Case {
    const char* Name;
    int Scale, Column;
    bool BlackFace;
    COLORREF Main, Highlight;
  } Cases[] = {
      {"scale 1: silver, 2 black rows, white", 1, 2, false, RGB(0, 0, 0), Light},
      {"scale 2: silver, 4 black rows, white", 2, 4, false, RGB(0, 0, 0), Light},
      {"black face: white strokes", 1, 2, true, Light, RGB(0, 0, 0)},
  };
  for (const auto& C : Cases) {
    if (C.BlackFace) {
      const INT I = COLOR_BTNFACE;
      const COLORREF Black = 0;
      SetSysColors(1, &I, &Black);
    }
    kt::Canvas Canvas(30, 30, Green);
    TkdBarPaintView V;
    Standard->DrawCheckGlyph(V, Canvas.dc(), C.Scale, 0, 0);
    // Stroke c crosses this column at row c + 3 * scale.
    const int S = C.Scale, X = C.Column;
    EXPECT_EQ(Canvas.At(X, 3 * S), RGB(0xC0, 0xC0, 0xC0)) << C.Name;
    for (int Row = 1; Row <= 2 * S; ++Row) EXPECT_EQ(Canvas.At(X, 3 * S + Row), C.Main) << C.Name << " " << Row;
    EXPECT_EQ(Canvas.At(X, 5 * S + 1), C.Highlight) << C.Name;
    EXPECT_EQ(Canvas.At(X, 5 * S + 2), Green) << C.Name;
  }
}

TEST_F(Painters, EnhancedMarkAndRects) {
  kt::Canvas Canvas(120, 26, Green);
  TkdBarPaintWindow W = Window(Canvas, Enhanced);
  W.HasHiddenItems = true;
  EXPECT_EQ(Enhanced->MarkRect(W), (RECT{109, 0, 120, 26}));
  EXPECT_EQ(Standard->MarkRect(W), (RECT{109, 0, 120, 9}));
  W.DockingStyle = dsRight;
  EXPECT_EQ(Enhanced->MarkRect(W), (RECT{0, 15, 120, 26}));
  EXPECT_EQ(Standard->MarkRect(W), (RECT{111, 15, 120, 26}));
  W.DockingStyle = dsTop;
  const RECT M = Enhanced->MarkRect(W);
  Enhanced->DrawToolbarMark(W, Canvas.dc(), W.BkBrush, 0, M);
  // The customize triangle (5 wide at x 112, y 19) and two chevrons at x 111 and 115.
  EXPECT_EQ(Canvas.BoxOf(RGB(0, 0, 0)).bottom, 22);
  EXPECT_EQ(Canvas.At(112, 19), RGB(0, 0, 0));
  EXPECT_EQ(Canvas.At(116, 19), RGB(0, 0, 0));
  EXPECT_EQ(Canvas.At(114, 21), RGB(0, 0, 0));
  EXPECT_EQ(Canvas.At(111, 4), RGB(0, 0, 0));
  EXPECT_EQ(Canvas.At(115, 4), RGB(0, 0, 0));
  // Without hidden items only the triangle shows.
  kt::Canvas Plain(120, 26, Green);
  TkdBarPaintWindow P = Window(Plain, Enhanced);
  Enhanced->DrawToolbarMark(P, Plain.dc(), P.BkBrush, 0, M);
  EXPECT_EQ(Plain.BoxOf(RGB(0, 0, 0)), (RECT{112, 19, 117, 22}));
}

TEST_F(Painters, ProgressBarBlocksStopAtTheFilledExtent) {
  struct Case {
    const char* Name;
    int Position;
    bool Solid;
    int Filled;  // highlight pixels on row 5
  } Cases[] = {
      {"at the minimum fills nothing", 0, true, 0},
      {"at the maximum fills all", 100, true, 60},
      {"half, solid", 50, true, 30},
      {"half, blocks of 8 with gaps of 2", 50, false, 8 + 8 + 8},
  };
  for (const auto& C : Cases) {
    kt::Canvas Canvas(60, 12, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard);
    TkdBarPaintView V;
    V.Window = &W;
    Standard->DrawProgressBar(V, Canvas.dc(), 100, 0, C.Position, C.Solid, 0, RGB(0, 0, 128), RECT{0, 0, 60, 12});
    EXPECT_EQ(Canvas.Count(RGB(0, 0, 128), RECT{0, 5, 60, 6}), C.Filled) << C.Name;
    EXPECT_EQ(Canvas.Count(Green), 0) << C.Name;
  }
}

// Every operation releases what it makes: the live GDI objects are the same before and
// after a paint of a whole toolbar's worth of drawing, for each painter.
TEST_F(Painters, NoGdiObjectLeftAfterPainting) {
  TBitmap Glyph;
  MakeSquareGlyph(Glyph);
  HFONT Turned = CreateFontA(-11, 0, 2700, 2700, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  kt::Canvas Canvas(200, 60, Green);
  // The shared brushes that live on: the checked pattern and the system colour brushes
  // (made on first request, never deleted).
  CheckedPatternBrush();
  for (int I = 0; I <= COLOR_MENUBAR; ++I) GetSysColorBrush(I);
  bool Warm = false;
  // The first paint also makes the platform's one-time caches (each painter after it
  // makes none), so the base painter paints twice and is counted the second time.
  for (TkdBarItemControlPainterClass P : {Base, Base, Standard, Enhanced}) {
    TkdBarPaintWindow W = Window(Canvas, P);
    W.HasHiddenItems = true;
    W.ShowsCloseButton = true;
    W.ShowsQuickCustomizeMark = true;
    W.Caption = "Standard";
    W.UseSystemFont = false;
    W.FontName = "Tahoma";
    W.MakeDisabledImagesFaded = true;
    W.ComboButtonWidth = 11;
    TkdBarPaintView V;
    V.Window = &W;
    V.Glyph = &Glyph;
    const int Before = klv::platform::test::LiveGdiObjectCount();
    for (int State = 0; State < 16; ++State) {
      TkdBarButtonState S;
      S.Hot = State & 1;
      S.Pressed = State & 2;
      S.Down = State & 4;
      V.Enabled = !(State & 8);
      P->DrawButtonWithGlyph(V, RECT{2, 2, 25, 24}, S, false, false);
      P->DrawButtonArrowPart(V, Canvas.dc(), RECT{25, 2, 36, 24}, W.BkBrush, COLOR_BTNTEXT, S.Hot, S.Pressed, S.Down,
                             false, V.Enabled);
      P->DrawComboDropButton(V, Canvas.dc(), RECT{40, 2, 90, 24}, S.Hot);
      P->DrawItemText(V, Canvas.dc(), false, true, false, S.Hot, V.Enabled, 1, RECT{90, 2, 150, 24}, "&Save");
      HGDIOBJ Old = SelectObject(Canvas.dc(), Turned);
      P->DrawItemText(V, Canvas.dc(), false, true, true, S.Hot, V.Enabled, 1, RECT{150, 2, 170, 58}, "&Save");
      SelectObject(Canvas.dc(), Old);
    }
    V.Layout = vlMenu;
    P->DrawMenuButton(V, Canvas.dc(), true, true, true, RECT{0, 30, 120, 50});
    P->DrawCheckGlyph(V, Canvas.dc(), 2, 0, 30);
    RECT R{0, 0, 200, 30};
    P->DrawDockedBarBorder(W, Canvas.dc(), W.BkBrush, R);
    SelectClipRgn(Canvas.dc(), nullptr);
    R = RECT{0, 0, 200, 60};
    P->DrawFloatBarFrame(W, Canvas.dc(), W.BkBrush, R, RECT{});
    P->DrawFloatCaption(W, Canvas.dc(), W.BkBrush, true, RECT{4, 4, 196, 20});
    P->DrawToolbarMark(W, Canvas.dc(), W.BkBrush, 1, P->MarkRect(W));
    P->DrawToolbarSeparator(W, Canvas.dc(), false, W.BkBrush, RECT{100, 2, 106, 24});
    P->DrawSizeGripArea(W, Canvas.dc(), W.BkBrush, RECT{180, 20, 200, 60});
    for (int Kind = 0; Kind < 3; ++Kind) P->DrawMDIButton(W, Kind, RECT{150, 2, 166, 16}, Canvas.dc(), true, true);
    P->DrawPushButton(Canvas.dc(), RECT{0, 30, 60, 55}, false, "OK");
    P->DrawPushButton(Canvas.dc(), RECT{0, 30, 60, 55}, true, "OK");
    P->DrawSpinButton(V, Canvas.dc(), true, 1, 1, true, 10, 3, 5, RECT{60, 30, 75, 50});
    P->DrawProgressBar(V, Canvas.dc(), 10, 0, 7, false, 0, RGB(0, 0, 128), RECT{80, 30, 150, 42});
    if (Warm) EXPECT_EQ(klv::platform::test::LiveGdiObjectCount(), Before) << P->ClassName();
    Warm = true;
  }
  DeleteObject(Turned);
}

TEST_F(Painters, MenuMetricsTable) {
  // The expand button holds an even number of chevron rows: "0" 16 high gives 17 (count 5,
  // odd), made 14 (count 4); 13 high gives 14 directly.
  struct Case {
    int TextHeight, Height;
  } Cases[] = {{16, 14}, {13, 14}, {14, 15}, {20, 18}};
  for (const auto& C : Cases) EXPECT_EQ(Standard->ExpandButtonHeightForText(C.TextHeight), C.Height) << C.TextHeight;

  kt::Canvas Canvas(10, 10);
  TkdBarPaintWindow M = Window(Canvas, Standard);
  M.IsMenuWindow = true;
  M.ItemTextHeight = 20;
  M.BandWidth = 24;
  M.ClientRect = RECT{0, 0, 150, 300};
  int32_t ItemHeight = 20, ArrowPart = 0, Expand = 0, GlyphSize = 0;
  Standard->CalcMenuItemMetrics(M, ItemHeight, ArrowPart, Expand, GlyphSize);
  EXPECT_EQ(ArrowPart, 16);  // 20 div 4 * 3 + 1
  EXPECT_EQ(GlyphSize, 19);
  EXPECT_EQ(ItemHeight, 20);

  SIZE Empty{0, 0}, Items{120, 60};
  Standard->AdjustMenuSize(M, Empty, RECT{});
  EXPECT_EQ(Empty.cx, 100);
  EXPECT_EQ(Empty.cy, 0 + 20 + 4);  // under 3 high: one item height more
  Standard->AdjustMenuSize(M, Items, RECT{});
  EXPECT_EQ(Items.cx, 120 + 24 + 6);
  EXPECT_EQ(Items.cy, 64);
  M.HasDetachBar = true;
  M.DetachMarkHeight = 5;
  M.HasExpandButton = true;
  SIZE Both{120, 60};
  Standard->AdjustMenuSize(M, Both, RECT{});
  EXPECT_EQ(Both.cy, 60 + 20 + 4 + 8);

  int32_t Top = -1, Bottom = -1;
  RECT Margins{};
  Standard->MenuClientRect(M, false, Top, Bottom, Margins);
  EXPECT_EQ(Margins, (RECT{26, 0, 148, 0}));
  EXPECT_EQ(Bottom, 300 - 2 - 20);
  Standard->MenuClientRect(M, true, Top, Bottom, Margins);
  EXPECT_EQ(Top, 0);
  EXPECT_EQ(Bottom, INT32_MAX);

  TkdBarPaintView V;
  V.Window = &M;
  M.FontHeight = -11;
  EXPECT_EQ(Standard->SubItemTextOffset(V), 5);
  RECT Row{10, 5, 200, 25};
  EXPECT_EQ(Standard->QuickCustomizeCheckRect(Row), 30);
  EXPECT_EQ(Row, (RECT{10, 5, 30, 25}));
}

// A checked menu row without image: the check mark at scale 1 below 16 points, 2 from 16.
TEST_F(Painters, MenuCheckMarkScalesWithTheFont) {
  for (int Points : {8, 15, 16}) {
    kt::Canvas Canvas(60, 40, Green);
    TkdBarPaintWindow M = Window(Canvas, Standard);
    M.IsMenuWindow = true;
    M.FontSize = Points;
    TkdBarPaintView V;
    V.Window = &M;
    V.Layout = vlMenu;
    TkdBarButtonState S;
    S.Down = true;
    S.Glyphless = true;
    Standard->DrawGlyphlessFace(V, Canvas.dc(), S, true, M.CheckedBrush, RECT{0, 0, 40, 40});
    const int Scale = Points < 16 ? 1 : 2;
    // Face 1..39: the mark's left (1 + 39 - 9s) div 2, top (1 + 39 - 7s) div 2; its black
    // rows cross the column left + 2s at rows top + 3s + 1 .. top + 5s.
    const int L = (40 - 9 * Scale) / 2, T = (40 - 7 * Scale) / 2;
    EXPECT_EQ(Canvas.Count(RGB(0, 0, 0), RECT{L + 2 * Scale, 0, L + 2 * Scale + 1, 40}), 2 * Scale) << Points;
    EXPECT_EQ(Canvas.At(L + 2 * Scale, T + 3 * Scale + 1), RGB(0, 0, 0)) << Points;
  }
}

TEST_F(Painters, SubItemSizesTable) {
  TBitmap Glyph;
  MakeSquareGlyph(Glyph);
  kt::Canvas Canvas(10, 10);
  HFONT Font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ Old = SelectObject(Canvas.dc(), Font);
  SIZE Text{};
  GetTextExtentPoint32A(Canvas.dc(), "File", 4, &Text);
  TkdBarPaintWindow W = Window(Canvas, Standard);
  W.ItemTextHeight = 20;
  W.FontHeight = -11;
  struct Case {
    const char* Name;
    TkdBarViewLayout Layout;
    bool Image, ShowsCaption, MainMenu;
    int Width, Height;
  } Cases[] = {
      {"menu", vlMenu, false, true, false, Text.cx + 2 * 20 + 3, 20},
      {"toolbar, caption only", vlToolbar, false, true, false, Text.cx + 2 * 5 + 10, 20},
      {"toolbar, caption only, main menu", vlToolbar, false, true, true, Text.cx + 2 * 5, 20},
      {"toolbar, glyph and caption", vlToolbar, true, true, false, Text.cx + 23 + 4 + 10, 22},
      {"toolbar, glyph only", vlToolbar, true, false, false, 23 + 10, 22},
      {"turned, glyph only", vlRotated, true, false, false, 22 + 10, 23},
  };
  for (const auto& C : Cases) {
    W.IsMainMenu = C.MainMenu;
    TkdBarPaintView V;
    V.Window = &W;
    V.Layout = C.Layout;
    V.Caption = "&File";
    V.ShowsCaption = C.ShowsCaption;
    V.Glyph = C.Image ? &Glyph : nullptr;
    EXPECT_EQ(Standard->SubItemWidth(V), C.Width) << C.Name;
    EXPECT_EQ(Standard->SubItemHeight(V), C.Height) << C.Name;
  }
  SelectObject(Canvas.dc(), Old);
  DeleteObject(Font);
}

TEST_F(Painters, MenuSeparatorIsStoredOnTheViewAndEtched) {
  kt::Canvas Canvas(100, 60, Green);
  TkdBarPaintWindow M = Window(Canvas, Standard);
  M.IsMenuWindow = true;
  TkdBarPaintView V;
  V.Window = &M;
  V.Layout = vlMenu;
  Standard->DrawMenuSeparator(M, V, true, RECT{10, 30, 90, 50}, Canvas.dc());
  EXPECT_EQ(V.SeparatorRect, (RECT{10, 20, 90, 30}));
  // The etched line 4 rows down, SeparatorIndent (2) in from each end.
  EXPECT_EQ(Canvas.At(12, 24), Shadow);
  EXPECT_EQ(Canvas.At(12, 25), Light);
  EXPECT_EQ(Canvas.At(11, 24), Face);
  EXPECT_EQ(Canvas.At(88, 24), Face);
  EXPECT_EQ(Canvas.At(50, 19), Green);
  // A non-recent view inside a band widens the strip (1 left without side band, 2 right).
  V.NonRecent = true;
  Standard->DrawMenuSeparator(M, V, true, RECT{10, 30, 90, 50}, Canvas.dc());
  EXPECT_EQ(V.SeparatorRect, (RECT{9, 20, 92, 30}));
  // Starting a band: the face brush, one pixel higher.
  V.BandStart = true;
  Standard->DrawMenuSeparator(M, V, true, RECT{10, 30, 90, 50}, Canvas.dc());
  EXPECT_EQ(V.SeparatorRect, (RECT{10, 19, 90, 29}));
}

TEST_F(Painters, EllipsisDotsAndDropDownCorner) {
  kt::Canvas Canvas(30, 20, Green);
  TkdBarPaintWindow W = Window(Canvas, Standard);
  TkdBarPaintView V;
  V.Window = &W;
  RECT Content{};
  Standard->DrawEllipsisButton(V, Canvas.dc(), false, false, Content, RECT{0, 0, 18, 20});
  EXPECT_EQ(Content, (RECT{1, 2, 17, 18}));
  // Inside the spin frame: 14 wide, dots of 2 at x 3, 7 and 11, 2 high, 2 above the bottom.
  EXPECT_EQ(Canvas.Count(RGB(0, 0, 0)), 3 * 2 * 2);
  EXPECT_EQ(Canvas.BoxOf(RGB(0, 0, 0)), (RECT{4, 13, 14, 15}));

  int32_t Corner = -1;
  RECT R{100, 100, 200, 300};
  Standard->DropDownNCCalcSize(R, true, true, RECT{100, 80, 200, 100}, RECT{100, 100, 200, 300}, Corner);
  EXPECT_EQ(Corner, 3);  // below and to the right of its edit box: the grip at the bottom right
  EXPECT_EQ(R, (RECT{101, 101, 199, 299 - Standard->DropDownGripHeight()}));
  RECT Plain{0, 0, 50, 50};
  Corner = -1;
  Standard->DropDownNCCalcSize(Plain, false, true, RECT{}, RECT{}, Corner);
  EXPECT_EQ(Plain, (RECT{1, 1, 49, 49}));
  EXPECT_EQ(Corner, -1);
}

TEST_F(Painters, ToolbarSubItemDrawsItsArrowUnlessOnTheMainMenu) {
  TBitmap Glyph;
  MakeSquareGlyph(Glyph);
  for (bool MainMenu : {false, true}) {
    kt::Canvas Canvas(50, 22, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard);
    W.IsMainMenu = MainMenu;
    W.ItemTextHeight = 16;
    W.ItemTextMargin = 5;
    TkdBarPaintView V;
    V.Window = &W;
    V.Glyph = &Glyph;
    V.ShowsCaption = false;
    Standard->DrawSubItem(V, Canvas.dc(), false, false, false, RECT{0, 0, 40, 22});
    // Arrow of size 4 pointing down, its left at 40 - 8 - 5 = 27: a row of 7 at its top.
    EXPECT_EQ(Canvas.Count(RGB(0, 0, 0)), MainMenu ? 0 : 16) << MainMenu;
    EXPECT_EQ(Canvas.BoxOf(Red), (RECT{9, 9, 13, 13})) << MainMenu;  // in the 23-wide glyph area
  }
}

TEST_F(Painters, FloatingCaptionFontFollowsUseSystemFont) {
  // Caption text height: with UseSystemFont off the bar font's face, at least 11 pixels.
  auto InkHeight = [&](bool UseSystemFont, int32_t BarFontHeight) {
    kt::Canvas Canvas(200, 30, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard, dsNone);
    W.UseSystemFont = UseSystemFont;
    W.FontName = "Tahoma";
    W.FontHeight = BarFontHeight;
    W.Caption = "HHHH";
    Standard->DrawFloatCaption(W, Canvas.dc(), W.BkBrush, true, RECT{0, 0, 200, 28});
    const COLORREF Caption = GetSysColor(COLOR_ACTIVECAPTION);
    EXPECT_EQ(Canvas.At(199, 1), Caption);
    EXPECT_EQ(Canvas.At(100, 28), GetSysColor(COLOR_BTNFACE)) << "the line below the caption";
    return InkRows(Canvas, Caption, RECT{2, 0, 200, 28});  // the text box starts 2 in
  };
  auto Direct = [&](int32_t Height) {
    kt::Canvas Canvas(200, 30, Light);
    HFONT F = CreateFontA(Height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ Old = SelectObject(Canvas.dc(), F);
    SetTextColor(Canvas.dc(), RGB(0, 0, 0));
    TextOutA(Canvas.dc(), 2, 2, "HHHH", 4);
    SelectObject(Canvas.dc(), Old);
    DeleteObject(F);
    return InkRows(Canvas, Light, RECT{0, 0, 200, 30});
  };
  EXPECT_EQ(InkHeight(false, -8), Direct(-11));
  EXPECT_EQ(InkHeight(false, -16), Direct(-16));
  NONCLIENTMETRICSA M{};
  M.cbSize = sizeof(M);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(M), &M, 0);
  EXPECT_EQ(InkHeight(true, -8), Direct(M.lfSmCaptionFont.lfHeight));
}

TEST_F(Painters, SeparatorFrameAndQuickCustomizeArrow) {
  // A separator on a horizontal bar: margins of 2 in the bar background, an etched
  // vertical line in the middle; across a vertical bar the line lies flat.
  kt::Canvas H(20, 22, Green), V(22, 20, Green);
  TkdBarPaintWindow WH = Window(H, Standard), WV = Window(V, Standard, dsLeft);
  Standard->DrawToolbarSeparator(WH, H.dc(), false, WH.BkBrush, RECT{4, 0, 10, 22});
  EXPECT_EQ(H.At(4, 10), Face);
  EXPECT_EQ(H.At(6, 10), Shadow);
  EXPECT_EQ(H.At(7, 10), Light);
  EXPECT_EQ(H.At(9, 10), Face);
  EXPECT_EQ(H.At(10, 10), Green);
  Standard->DrawToolbarSeparator(WV, V.dc(), false, WV.BkBrush, RECT{0, 4, 22, 10});
  EXPECT_EQ(V.At(10, 4), Face);
  EXPECT_EQ(V.At(10, 6), Shadow);
  EXPECT_EQ(V.At(10, 7), Light);

  // The floating frame: a raised edge, then two button-face rings.
  kt::Canvas F(50, 40, Green);
  TkdBarPaintWindow WF = Window(F, Standard, dsNone);
  RECT R{0, 0, 50, 40};
  Standard->DrawFloatBarFrame(WF, F.dc(), WF.BkBrush, R, RECT{});
  EXPECT_EQ(R, (RECT{4, 4, 46, 36}));
  EXPECT_EQ(F.At(20, 2), Face);
  EXPECT_EQ(F.At(20, 3), Face);
  EXPECT_EQ(F.At(20, 4), Green);

  // The quick-customization arrow: rows of 7, 5, 3 and 1 pixels centred in the mark.
  kt::Canvas Q(20, 20, Green);
  TkdBarPaintWindow WQ = Window(Q, Enhanced, dsNone);
  Enhanced->DrawQuickCustomizeArrow(WQ, Q.dc(), RECT{0, 0, 20, 20});
  EXPECT_EQ(Q.BoxOf(GetSysColor(COLOR_CAPTIONTEXT)), (RECT{6, 8, 13, 12}));
  EXPECT_EQ(Q.Count(GetSysColor(COLOR_CAPTIONTEXT)), 16);
}

// An edit value that fills its rectangle with the DC's background colour and writes a bar
// in the text colour, so the colours the painter set can be read back.
class TColourValue : public TkdBarPaintValue {
 public:
  mutable int Calls = 0;
  void DrawValue(HDC DC, const RECT& R) const override {
    ++Calls;
    HBRUSH Bk = CreateSolidBrush(GetBkColor(DC)), Text = CreateSolidBrush(GetTextColor(DC));
    const RECT All{0, 0, 1000, 1000}, Bar{R.left, R.top, R.left + 2, R.bottom};
    FillRect(DC, &All, Bk);  // clipped to the interior by the painter
    FillRect(DC, &Bar, Text);
    DeleteObject(Bk);
    DeleteObject(Text);
  }
};

TEST_F(Painters, EditInteriorColoursAndClip) {
  TColourValue Value;
  struct Case {
    const char* Name;
    bool Enabled, Hot;
    COLORREF Inside, Bar;
    int Calls;
  } Cases[] = {
      {"enabled: window text on window", true, false, RGB(255, 255, 255), RGB(0, 0, 0), 1},
      {"disabled and hot: gray text on the bar's background", false, true, Face, RGB(109, 109, 109), 1},
      {"disabled: the bar's background, no value", false, false, Face, Face, 0},
  };
  for (const auto& C : Cases) {
    Value.Calls = 0;
    kt::Canvas Canvas(40, 20, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard);
    TkdBarPaintView V;
    V.Window = &W;
    V.Enabled = C.Enabled;
    V.Value = &Value;
    Standard->DrawEditInterior(V, Canvas.dc(), C.Hot, RECT{5, 4, 30, 16});
    EXPECT_EQ(Canvas.At(20, 10), C.Inside) << C.Name;
    EXPECT_EQ(Canvas.At(5, 10), C.Bar) << C.Name;
    EXPECT_EQ(Canvas.At(4, 10), Green) << C.Name << ": clipped to the interior";
    EXPECT_EQ(Canvas.At(31, 3), Green) << C.Name;
    EXPECT_EQ(Value.Calls, C.Calls) << C.Name;
  }
}

TEST_F(Painters, MenuBackgroundWithScrollArrowsAndExpandButton) {
  kt::Canvas Canvas(100, 120, Green);
  TkdBarPaintWindow M = Window(Canvas, Standard);
  M.IsMenuWindow = true;
  M.ItemTextHeight = 21;
  M.HasExpandButton = true;
  M.ExpandButtonHeight = 14;
  M.ClientRect = RECT{0, 0, 100, 120};
  TkdBarMenuBackground S;
  S.Scrolled = true;
  S.FirstItemRect = RECT{2, 2, 98, 23};
  S.BelowLastRect = RECT{2, 60, 98, 81};
  S.CanScrollDown = true;
  S.ExpandButtonRect = RECT{2, 97, 98, 111};
  S.ExpandButtonHot = true;
  Standard->DrawMenuBackground(M, Canvas.dc(), S);
  const COLORREF Text = RGB(0, 0, 0);
  // Arrows of half width 21 div 3 - 2 = 5 around x (100 - 0) div 2 = 50, their bases
  // (21 - 6) div 2 + 5 = 12 from the item's top and from the bottom of the space below.
  EXPECT_EQ(Canvas.At(50, 2 + 12 - 5), Text);  // the upper apex
  EXPECT_EQ(Canvas.At(45, 2 + 12), Text);
  EXPECT_EQ(Canvas.At(40, 2 + 12), Face);       // a ring of a pixel round the arrow stays out of the fill
  EXPECT_EQ(Canvas.At(50, 81 - 12 + 5), Text);  // the lower apex
  EXPECT_EQ(Canvas.At(55, 81 - 12), Text);
  // Background around them and down to the expand button; a hot button is raised.
  EXPECT_EQ(Canvas.At(10, 10), Face);
  EXPECT_EQ(Canvas.At(10, 90), Face);
  EXPECT_EQ(Canvas.At(2, 97), Light);
  EXPECT_EQ(Canvas.At(97, 110), Shadow);
  // Chevrons: (14 - 6) div 2 = 4 rows in two chevrons of two.
  EXPECT_GT(Canvas.Count(Text, RECT{3, 98, 97, 110}), 8);
  EXPECT_EQ(Canvas.At(0, 50), Green);
}

TEST_F(Painters, OnlyTheMDICloseButtonIsDrawnFlat) {
  // A flat close button gets the painter's raised inner edge (shadow at the bottom right);
  // the system's own caption buttons end in the dark shadow.
  const COLORREF DarkShadow = GetSysColor(COLOR_3DDKSHADOW);
  struct Case {
    int Kind;
    bool FlatCloseButton;
    COLORREF BottomRight;
  } Cases[] = {{2, true, Shadow}, {2, false, DarkShadow}, {0, true, DarkShadow}, {1, true, DarkShadow}};
  for (const auto& C : Cases) {
    kt::Canvas Canvas(20, 20, Green);
    TkdBarPaintWindow W = Window(Canvas, Standard);
    W.FlatCloseButton = C.FlatCloseButton;
    Standard->DrawMDIButton(W, C.Kind, RECT{2, 2, 18, 16}, Canvas.dc(), false, false);
    EXPECT_EQ(Canvas.At(17, 15), C.BottomRight) << C.Kind << " " << C.FlatCloseButton;
  }
  // The bar window may refuse a flat close button.
  kt::Canvas Canvas(20, 20, Green);
  TkdBarPaintWindow W = Window(Canvas, Standard);
  W.FlatCloseButton = true;
  W.AllowsFlatCloseButton = false;
  Standard->DrawMDIButton(W, 2, RECT{2, 2, 18, 16}, Canvas.dc(), false, false);
  EXPECT_EQ(Canvas.At(17, 15), DarkShadow);
}

TEST_F(Painters, StandardMenuRowHotAndChecked) {
  kt::Canvas Canvas(120, 22, Green);
  TkdBarPaintWindow M = Window(Canvas, Standard);
  M.IsMenuWindow = true;
  M.FontSize = 8;
  TkdBarPaintView V;
  V.Window = &M;
  V.Layout = vlMenu;
  V.Caption = "Word wrap";
  // Hot and without glyph: the whole row in the selected brush, the caption highlighted.
  Standard->DrawMenuButton(V, Canvas.dc(), false, false, true, RECT{0, 0, 120, 20});
  EXPECT_EQ(Canvas.At(10, 10), RGB(0, 0, 128));
  EXPECT_EQ(Canvas.At(20, 1), RGB(0, 0, 128));
  EXPECT_EQ(Canvas.At(118, 1), RGB(0, 0, 128));
  EXPECT_EQ(Canvas.Count(RGB(0, 0, 0), RECT{23, 0, 120, 20}), 0) << "no text in plain black";
  EXPECT_EQ(Canvas.At(10, 21), Green);
  // Checked and not hot: a sunken square with the check mark, the row in the background.
  kt::Canvas Checked(120, 22, Green);
  TkdBarPaintWindow C = Window(Checked, Standard);
  C.IsMenuWindow = true;
  C.FontSize = 8;
  V.Window = &C;
  Standard->DrawMenuButton(V, Checked.dc(), true, false, false, RECT{0, 0, 120, 20});
  EXPECT_EQ(Checked.At(0, 0), Shadow);
  EXPECT_EQ(Checked.At(19, 19), Light);
  EXPECT_GT(Checked.Count(RGB(0, 0, 0), RECT{1, 1, 19, 19}), 6);
  EXPECT_EQ(Checked.At(21, 1), Face);
}

TEST_F(Painters, MarkBackgroundByStateAndStandardChevrons) {
  // Enhanced: state 0 a frame in the brush, 1 raised inner, 2 sunken inner (dark shadow
  // and light); the bar background inside.
  struct Case {
    int State;
    COLORREF TopLeft, BottomRight;
  } Cases[] = {{0, Face, Face}, {1, Light, Shadow}, {2, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT)}};
  for (const auto& C : Cases) {
    kt::Canvas Canvas(40, 26, Green);
    TkdBarPaintWindow W = Window(Canvas, Enhanced);
    W.MarkState = C.State;
    const RECT M = Enhanced->MarkRect(W);
    Enhanced->DrawMarkBackground(W, Canvas.dc(), W.BkBrush, M);
    EXPECT_EQ(Canvas.At(M.left, M.top), C.TopLeft) << C.State;
    EXPECT_EQ(Canvas.At(M.right - 1, M.bottom - 1), C.BottomRight) << C.State;
    EXPECT_EQ(Canvas.At(M.left + 3, 12), Face) << C.State;
    EXPECT_EQ(Canvas.At(M.left - 1, 12), Green) << C.State;
  }
  // Standard: three-dimensional chevrons pointing right in the top rows of a horizontal
  // bar: highlight from (a - 1, 1) down to (a + 2, 4), shadow from (a, 1).
  kt::Canvas Canvas(40, 26, Green);
  TkdBarPaintWindow W = Window(Canvas, Standard);
  W.HasHiddenItems = true;
  const RECT M = Standard->MarkRect(W);
  Standard->DrawToolbarMark(W, Canvas.dc(), W.BkBrush, 0, M);
  const int A = M.left + 2;
  EXPECT_EQ(Canvas.At(A - 1, 1), Light);
  EXPECT_EQ(Canvas.At(A + 1, 3), Light);
  EXPECT_EQ(Canvas.At(A, 1), Shadow);
  EXPECT_EQ(Canvas.At(A + 4 - 1, 1), Light);  // the second chevron, 4 to the right
  EXPECT_EQ(Canvas.At(A, 12), Green) << "the Standard mark is 9 high";
}

}  // namespace

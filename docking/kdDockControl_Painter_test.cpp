// The painters: colour functions and metrics, pixels of each element in each state for
// each view style, the XP painter falling back when a theme class does not open, the
// docking gallery picture, and no GDI object left behind by painting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "docking/DockTestUtil.h"
#include "docking/kdDockControlPainters.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "platform/Png.h"
#include "platform/TestSupport.h"
#include "platform/win32_gdi.h"

using namespace klv::docking::testutil;
using klv::lookandfeel::testutil::Rgb;
using klv::lookandfeel::testutil::Surface;
using klv::lookandfeel::testutil::ThemedScope;

namespace {

// Checks the painters by drawing single elements into small bitmaps and reading the pixels back.
// Expected colours are mostly computed from the painter under test, so the checks do not depend on
// the system's colours. Tables of cases pair an element with the pixels or spans it must show, for
// the standard style and the styles built on it. A fake theme, switched on for the life of a scope
// object, lets the themed painter be compared with its fallback. At the end each painter draws a
// full row of elements, once for a picture and repeatedly to count graphics objects.
TColor RGBc(int R, int G, int B) { return static_cast<TColor>(R | (G << 8) | (B << 16)); }

TEST(DockPainterColours, ShadesRoundHalvesToEven) {
  EXPECT_EQ(DarkColor(RGBc(200, 100, 50), 20), RGBc(40, 20, 10));
  // The white part at 20 percent is 204, so the channels become 40 + 204, 20 + 204 and 10 + 204.
  EXPECT_EQ(LightColor(RGBc(200, 100, 50), 20), RGBc(244, 224, 214));
  // 2.5 -> 2, 7.5 -> 8, 0.5 -> 0; 255 - 127.5 -> 128.
  EXPECT_EQ(DarkColor(RGBc(5, 15, 1), 50), RGBc(2, 8, 0));
  EXPECT_EQ(LightColor(RGBc(0, 0, 0), 50), RGBc(128, 128, 128));
  // Each channel is rounded before the 128 is added: 2 + 128, 8 + 128 and 0 + 128.
  EXPECT_EQ(LightColor(RGBc(5, 15, 1), 50), RGBc(130, 136, 128));
  // System colours are resolved first.
  EXPECT_EQ(DarkColor(clBtnFace, 100), static_cast<TColor>(ColorToRGB(clBtnFace)));
}

TEST(DockPainterColours, RotatedBitmapsTurnTheRightWay) {
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(3, 2);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) B.ScanLine(Y)[X] = static_cast<uint32_t>(Y * 3 + X);
  // 0 1 2      clockwise:  3 0     anticlockwise: 2 5
  // 3 4 5                  4 1                    1 4
  //                        5 2                    0 3
  kdRotateBitmap(&B, 2);
  ASSERT_EQ(B.GetWidth(), 2);
  EXPECT_EQ(B.ScanLine(0)[0], 3u);
  EXPECT_EQ(B.ScanLine(0)[1], 0u);
  EXPECT_EQ(B.ScanLine(2)[1], 2u);
  // The first of these turns undoes the clockwise one and gives 3 x 2 again; the second leads to
  // the anticlockwise picture drawn above. A mistake in the direction of one kind would therefore
  // show in the corners read next.
  kdRotateBitmap(&B, 1);
  kdRotateBitmap(&B, 1);
  ASSERT_EQ(B.GetWidth(), 2);
  EXPECT_EQ(B.ScanLine(0)[0], 2u);
  EXPECT_EQ(B.ScanLine(2)[1], 3u);
  kdRotateBitmap(&B, 3);
  EXPECT_EQ(B.ScanLine(0)[0], 3u);
}

class DockPainter : public DockFixture {
 protected:
  DockPainter() : DockFixture(2) {}
  // Makes a painter for panel 1 unless another control is given; the caller owns it. C must be a
  // painter class, because the result of kdPainterClass is used without a null check.
  std::unique_ptr<TkdDockControlPainter> Make(TClass C, TkdCustomDockControl* For = nullptr) {
    return std::unique_ptr<TkdDockControlPainter>(kdPainterClass(C)->CreatePainter(For ? For : P(1)));
  }
};

TEST_F(DockPainter, Metrics) {
  auto Std = Make(TkdDockControlPainter::StaticClass());
  auto Net = Make(TkdDockControlNETPainter::StaticClass());
  // The heights below follow from this size: 8 + 22 = 30 for a tab and 8 + 20 = 28 for the hide
  // bar. With another font they would fail for no fault of the painter.
  ASSERT_EQ(P(1)->GetFont()->GetSize(), 8);
  EXPECT_EQ(Std->GetTabHeight(), 30);
  EXPECT_EQ(Std->GetHideBarHeight(), 28);
  EXPECT_EQ(Std->GetBorderWidth(), 2);
  EXPECT_EQ(Std->GetCaptionHeight(), 16);
  EXPECT_EQ(Net->GetCaptionHeight(), 18);
  EXPECT_EQ(Net->GetTabHeight(), 24);
  EXPECT_EQ(Net->GetTabVertOffset(), 1);
  EXPECT_FALSE(Net->CanVerticalCaption());
  // A panel without a caption is squeezed to 58 x 28, with one to 52 x 20.
  P(1)->DockTo(Site, dtLeft, -1);
  P(1)->SetShowCaption(false);
  EXPECT_EQ(P(1)->GetMinimizedWidth(), 58);
  EXPECT_EQ(P(1)->GetMinimizedHeight(), 28);
  P(1)->SetShowCaption(true);
  EXPECT_EQ(P(1)->GetMinimizedWidth(), 52);
  EXPECT_EQ(P(1)->GetMinimizedHeight(), 20);
}

TEST_F(DockPainter, NetLightensWithoutPassingWhite) {
  auto Net = Make(TkdDockControlNETPainter::StaticClass());
  auto* N = static_cast<TkdDockControlNETPainter*>(Net.get());
  P(1)->SetColor(RGBc(212, 208, 200));
  // The same 35 is added to each channel (212 to 247, 208 to 243, 200 to 235), so the tint is
  // kept. White cannot go higher and must come back unchanged, read through the same painter after
  // the colour changes.
  EXPECT_EQ(N->GetLightenedColor(), RGBc(247, 243, 235));
  P(1)->SetColor(RGBc(255, 255, 255));
  EXPECT_EQ(N->GetLightenedColor(), RGBc(255, 255, 255));
}

// ---------------------------------------------------------------------------------------
// Pixels: painter x element x state.

struct Pixel {
  int X, Y;
  // A function and not a fixed colour, because the expected shade depends on the painter, which
  // does not exist yet when the table is built.
  std::function<TColor(TkdDockControlPainter*)> Want;
};
struct PixelCase {
  const char* Name;
  TClass Painter;
  int W, H;
  std::function<void(TkdDockControlPainter*, TCanvas*, const TRect&)> Draw;
  std::vector<Pixel> Pixels;
};

// Each row of the table draws one element with a painter and a surface of its own, so no state
// carries over from row to row. No theme is switched on here, which is why the XP row expects the
// border of the standard style.
TEST_F(DockPainter, PixelsOfElementsAndStates) {
  const TClass Std = TkdDockControlPainter::StaticClass(), Net = TkdDockControlNETPainter::StaticClass();
  const TClass Xp = TkdDockControlXPPainter::StaticClass();
  const TColor White = clWhite;
  auto C = [](TkdDockControlPainter* P) { return P->GetColor(); };
  auto L20 = [](TkdDockControlPainter* P) { return LightColor(P->GetColor(), 20); };
  auto D20 = [](TkdDockControlPainter* P) { return DarkColor(P->GetColor(), 20); };
  auto D60 = [](TkdDockControlPainter* P) { return DarkColor(P->GetColor(), 60); };
  auto Sign = [](TkdDockControlPainter* P) { return P->GetCaptionSignColor(false, false, false); };
  // Stands for a pixel the element must leave alone: the surface keeps its white there.
  auto Bg = [White](TkdDockControlPainter*) { return White; };
  using D = std::function<void(TkdDockControlPainter*, TCanvas*, const TRect&)>;
  auto Button = [](bool Down, bool Hot) -> D {
    return
        [=](TkdDockControlPainter* P, TCanvas* Cv, const TRect& R) { P->DrawCaptionButton(Cv, R, false, Down, Hot); };
  };
  auto Close = [](bool Down, bool Hot) -> D {
    return
        [=](TkdDockControlPainter* P, TCanvas* Cv, const TRect& R) { P->DrawCloseButton(Cv, R, false, Down, Hot, 0); };
  };
  auto Pin = [](bool AutoHide) -> D {
    return [=](TkdDockControlPainter* P, TCanvas* Cv, const TRect& R) {
      P->DrawHideButton(Cv, R, false, false, false, AutoHide);
    };
  };
  // The pixels are picked to tell neighbouring states apart. The cross of the close button starts
  // at (2,2) when raised and at (3,3) when sunken, so (2,2) must then show the background. The
  // pin's needle lies at (2,5) when the panel is auto-hidden and reaches (5,8) when it is docked.
  // The first scroll button is held under the pointer but disabled, and has to stay raised.
  const std::vector<PixelCase> Cases = {
      {"border",
       Std,
       40,
       30,
       [](auto* P, auto* Cv, auto& R) { P->DrawBorder(Cv, R); },
       {{0, 0, L20}, {39, 29, D60}, {1, 1, C}, {38, 28, C}, {5, 5, Bg}}},
      {"border xp without styles",
       Xp,
       40,
       30,
       [](auto* P, auto* Cv, auto& R) { P->DrawBorder(Cv, R); },
       {{0, 0, L20}, {39, 29, D60}, {1, 1, C}}},
      {"button raised", Std, 12, 12, Button(false, false), {{0, 0, L20}, {11, 11, D20}, {10, 10, D60}, {5, 5, Bg}}},
      {"button pressed, pointer away: raised", Std, 12, 12, Button(true, false), {{0, 0, L20}, {11, 11, D20}}},
      {"button pressed under the pointer: sunken",
       Std,
       12,
       12,
       Button(true, true),
       {{0, 0, D20}, {11, 11, L20}, {1, 1, D60}}},
      {"net button not hot: nothing", Net, 12, 12, Button(false, false), {{0, 0, Bg}, {11, 11, Bg}}},
      {"net button hot",
       Net,
       12,
       12,
       Button(false, true),
       {{0, 0, [](auto* P) { return LightColor(P->GetCaptionColor(false), 20); }},
        {11, 11, [](auto* P) { return DarkColor(P->GetCaptionColor(false), 60); }}}},
      {"close glyph", Std, 12, 12, Close(false, false), {{2, 2, Sign}, {3, 3, Sign}}},
      {"close glyph pressed moves by one", Std, 12, 12, Close(true, true), {{2, 2, Bg}, {3, 3, Sign}}},
      {"pin lying when auto-hidden", Std, 12, 12, Pin(true), {{2, 5, Sign}, {5, 8, Bg}}},
      {"pin standing when docked", Std, 12, 12, Pin(false), {{2, 5, Bg}, {5, 8, Sign}}},
      {"maximize points left",
       Std,
       12,
       12,
       [](auto* P, auto* Cv, auto& R) { P->DrawMaximizeButton(Cv, R, false, false, false, false); },
       {{7, 5, Sign}, {3, 5, Bg}}},
      {"maximize points right when maximized",
       Std,
       12,
       12,
       [](auto* P, auto* Cv, auto& R) { P->DrawMaximizeButton(Cv, R, false, false, false, true); },
       {{3, 5, Sign}, {7, 5, Bg}}},
      {"client", Std, 10, 10, [](auto* P, auto* Cv, auto& R) { P->DrawClient(Cv, R); }, {{0, 0, C}, {9, 9, C}}},
      {"tabs at the bottom",
       Std,
       60,
       30,
       [](auto* P, auto* Cv, auto& R) {
         P->DrawTabs(Cv, R, TRect{4, 4, 40, 26}, tctpBottom);
       },
       {{10, 1, L20}, {50, 4, D20}, {50, 5, D60}, {50, 10, C}}},
      {"tabs at the top",
       Std,
       60,
       30,
       [](auto* P, auto* Cv, auto& R) {
         // The dark pair lies at 30 - 2 = 28 and 30 - 3 = 27, counted from the strip, while the
         // light line lies at 26 - 1 = 25, counted from the active tab.
         P->DrawTabs(Cv, R, TRect{4, 2, 40, 26}, tctpTop);
       },
       {{10, 28, D20}, {10, 27, D60}, {50, 25, L20}}},
      {"net tabs join the active tab to the page",
       Net,
       60,
       30,
       [](auto* P, auto* Cv, auto& R) {
         P->DrawTabs(Cv, R, TRect{4, 4, 40, 26}, tctpBottom);
       },
       {{50, 4, [](auto* P) { return DarkColor(P->GetTabColor(true), 20); }},
        {50, 2, [](auto* P) { return P->GetTabColor(true); }},
        {50, 10, [](auto* P) { return static_cast<TkdDockControlNETPainter*>(P)->GetLightenedColor(); }}}},
      {"hide bar",
       Std,
       30,
       60,
       [](auto* P, auto* Cv, auto& R) { P->DrawHideBar(Cv, R, ahpLeft); },
       {{0, 0, C}, {29, 59, C}}},
      {"net hide bar keeps its outer strip",
       Net,
       30,
       60,
       [](auto* P, auto* Cv, auto& R) { P->DrawHideBar(Cv, R, ahpLeft); },
       {{0, 10, [](auto* P) { return P->GetHideBarButtonColor(); }},
        {1, 10, [](auto* P) { return P->GetHideBarButtonColor(); }},
        {2, 10, [](auto* P) { return static_cast<TkdDockControlNETPainter*>(P)->GetLightenedColor(); }}}},
      {"scroll button raised",
       Std,
       16,
       16,
       [](auto* P, auto* Cv, auto& R) { P->DrawTabsButton(Cv, R, true, true, false, tctpBottom); },
       {{0, 0, L20}, {15, 15, D20}}},
      {"scroll button sunken",
       Std,
       16,
       16,
       [](auto* P, auto* Cv, auto& R) { P->DrawTabsButton(Cv, R, true, true, true, tctpBottom); },
       {{0, 0, D20}, {15, 15, L20}}},
  };
  // The expected colour is asked of the same painter that drew the element, and the case name and
  // position go into the message, since one loop serves the whole table.
  for (const PixelCase& K : Cases) {
    auto Painter = Make(K.Painter);
    Surface S(K.W, K.H);
    K.Draw(Painter.get(), S.Bitmap.GetCanvas(), TRect{0, 0, K.W, K.H});
    for (const Pixel& Px : K.Pixels)
      EXPECT_EQ(S.Pixel(Px.X, Px.Y), Rgb(Px.Want(Painter.get()))) << K.Name << " at " << Px.X << "," << Px.Y;
  }
}

TEST_F(DockPainter, MaximizeInAVerticalContainerPointsUpAndDownWhenMaximized) {
  P(1)->DockTo(Site, dtLeft, -1);
  P(2)->DockTo(P(1), dtBottom, -1);
  ASSERT_NE(dynamic_cast<TkdVertContainerDockSite*>(P(1)->ParentDockControl()), nullptr);
  auto Painter = Make(TkdDockControlPainter::StaticClass(), P(1));
  const TColor Sign = Rgb(Painter->GetCaptionSignColor(false, false, false));
  Surface Up(12, 12), Down(12, 12);
  Painter->DrawMaximizeButton(Up.Bitmap.GetCanvas(), TRect{0, 0, 12, 12}, false, false, false, false);
  Painter->DrawMaximizeButton(Down.Bitmap.GetCanvas(), TRect{0, 0, 12, 12}, false, false, false, true);
  // The arrow has its tip at (5,5). Pointing up, its base lies in row 8, so (5,7) is inside it and
  // (5,3) outside; once maximized the base lies in row 2 and the two pixels change roles.
  EXPECT_EQ(Up.Pixel(5, 7), Sign);
  EXPECT_NE(Up.Pixel(5, 3), Sign);
  EXPECT_EQ(Down.Pixel(5, 3), Sign);
  EXPECT_NE(Down.Pixel(5, 7), Sign);
}

TEST_F(DockPainter, VerticalHideBarCaptionsAreRotated) {
  P(1)->SetCaption("WWWWWW");
  auto Painter = Make(TkdDockControlPainter::StaticClass());
  Surface Across(120, 24), Down(24, 120);
  Painter->DrawHideBarButtonText(Across.Bitmap.GetCanvas(), P(1), TRect{0, 0, 120, 24}, ahpBottom);
  Painter->DrawHideBarButtonText(Down.Bitmap.GetCanvas(), P(1), TRect{0, 0, 24, 120}, ahpLeft);
  // The text runs along the bar: its ink spans more rows than columns on a vertical bar.
  auto Extent = [](Surface& S, TColor Back, bool Rows) {
    int First = -1, Last = -1;
    const int N = Rows ? S.Bitmap.GetHeight() : S.Bitmap.GetWidth();
    const int M = Rows ? S.Bitmap.GetWidth() : S.Bitmap.GetHeight();
    for (int I = 0; I < N; ++I)
      for (int J = 0; J < M; ++J) {
        const TColor C = Rows ? S.Pixel(J, I) : S.Pixel(I, J);
        // Ink is whatever is neither the button colour nor white. Both have to be excluded,
        // because turned text brings its own background while text that runs across leaves the
        // white surface showing.
        if (C != Back && C != clWhite) {
          if (First < 0) First = I;
          Last = I;
        }
      }
    return First < 0 ? 0 : Last - First + 1;
  };
  const TColor Back = Rgb(Painter->GetHideBarButtonColor());
  // Two spans of the same picture are compared, so no text size has to be known. Without any ink
  // both spans are 0 and the comparison fails too.
  EXPECT_GT(Extent(Across, Back, false), Extent(Across, Back, true));
  EXPECT_GT(Extent(Down, Back, true), Extent(Down, Back, false));
}

// Captions of tabs and hide-bar buttons are drawn in the painter's font, whatever font the
// canvas held before: the ink is as wide as the caption measured in that font.
TEST_F(DockPainter, CaptionsAreDrawnInThePaintersFont) {
  P(1)->SetCaption("WWWWWW");
  auto Painter = Make(TkdDockControlPainter::StaticClass());
  struct Row {
    const char* Name;
    TFont* Font;
    TColor Back;
    std::function<void(TCanvas*, const TRect&)> Draw;
  };
  const Row Rows[] = {
      {"tab", Painter->GetTabFont(true), Painter->GetTabColor(true),
       [&](TCanvas* C, const TRect& R) { Painter->DrawTabContent(C, P(1), R, true, tctpBottom); }},
      {"hide-bar button", Painter->GetHideBarButtonFont(), Painter->GetHideBarButtonColor(),
       [&](TCanvas* C, const TRect& R) { Painter->DrawHideBarButtonText(C, P(1), R, ahpBottom); }},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    TBitmap Measure;
    Measure.GetCanvas()->SetFont(R.Font);
    const int32_t Expected = Measure.GetCanvas()->TextWidth(P(1)->GetCaption());
    for (bool Used : {false, true}) {
      SCOPED_TRACE(Used ? "a canvas that drew text in another font" : "a fresh canvas");
      // The surface starts in the element's own background colour, so on a fresh canvas a pixel
      // that differs from it belongs to the caption.
      Surface S(240, 30, R.Back);
      TCanvas* C = S.Bitmap.GetCanvas();
      if (Used) {
        // Drawing a letter at another size makes the canvas take that font into use first; the
        // fill then goes over the letter, so that it is not measured with the caption.
        C->GetFont()->SetSize(20);
        C->TextOut(0, 0, "x");
        C->FillRect(Rect(0, 0, 240, 30));
      }
      R.Draw(C, Rect(0, 0, 240, 30));
      int First = -1, Last = -1;
      for (int X = 0; X < 240; ++X)
        for (int Y = 0; Y < 30; ++Y)
          if (S.Pixel(X, Y) != Rgb(R.Back)) {
            if (First < 0) First = X;
            Last = X;
          }
      ASSERT_GE(First, 0) << "no caption drawn";
      // Letters can begin or end a pixel or so inside the width they are measured with, hence the
      // small tolerance. The wrong font would miss by far more.
      EXPECT_NEAR(Last - First + 1, Expected, 2);
    }
  }
}

// The span of the pixels near Ink (within 120 of the three channels summed), along x or
// along y; {-1, -1} without any.
std::pair<int, int> InkSpan(Surface& S, TColor Ink, bool AlongY) {
  const TColor I = Rgb(Ink);
  auto Near = [&](TColor C) {
    auto Ch = [](TColor X, int Shift) { return static_cast<int>((X >> Shift) & 0xFF); };
    // Adds up the differences of the three channels, so that smoothed letter edges still count as
    // ink. Against black, a grey of 30 per channel gives 90 and counts; a grey of 50 gives 150 and
    // does not.
    int D = 0;
    for (int Shift : {0, 8, 16}) D += std::abs(Ch(C, Shift) - Ch(I, Shift));
    return D < 120;
  };
  int First = -1, Last = -1;
  for (int Y = 0; Y < S.Bitmap.GetHeight(); ++Y)
    for (int X = 0; X < S.Bitmap.GetWidth(); ++X)
      if (Near(S.Pixel(X, Y))) {
        const int At = AlongY ? Y : X;
        // The scan goes row by row, so along x a later row can hold ink further left than the
        // first hit; both ends therefore have to be widened as the scan goes on.
        if (First < 0 || At < First) First = At;
        Last = std::max(Last, At);
      }
  return {First, Last};
}

// Every style names the panel in its caption bar: the caption's ink starts at the text
// rectangle's start and is as long as the caption measured in the caption font. The
// standard style keeps its grab bars, after the name only.
TEST_F(DockPainter, CaptionBarShowsThePanelsCaptionInEveryStyle) {
  P(1)->SetCaption("HHHHHH");
  struct Row {
    const char* Name;
    TClass Painter;
    TkdDockingType Dock;  // dtTop gives the standard style its caption down the left side
    bool Themed;
    int Inset;  // where the name starts inside the text rectangle
  };
  const Row Rows[] = {
      {"standard", TkdDockControlPainter::StaticClass(), dtLeft, false, 0},
      {"standard, caption down the side", TkdDockControlPainter::StaticClass(), dtTop, false, 0},
      {"NET", TkdDockControlNETPainter::StaticClass(), dtLeft, false, 0},
      {"Office", TkdDockControlOfficePainter::StaticClass(), dtLeft, false, 0},
      {"XP without visual styles", TkdDockControlXPPainter::StaticClass(), dtLeft, false, 0},
      // Themed, the name keeps room before it for the panel's image.
      {"XP with visual styles", TkdDockControlXPPainter::StaticClass(), dtLeft, true, 4},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Declared before the painter, so that it is destroyed after it: in a themed row the theme
    // lasts for the painter's whole life. Other rows leave it empty and run without a theme.
    std::optional<ThemedScope> Theme;
    if (R.Themed) Theme.emplace();
    P(1)->SetDockType(R.Dock);
    auto Painter = Make(R.Painter);
    const TkdDockControlPainterClass* PC = kdPainterClass(R.Painter);
    PC->CreateColors();
    const bool Down = P(1)->IsCaptionVertical();
    ASSERT_EQ(Down, R.Dock == dtTop);
    const int Long = 160, Across = Painter->GetCaptionHeight();
    Surface S(Down ? Across : Long, Down ? Long : Across);
    const TRect Box{0, 0, S.Bitmap.GetWidth(), S.Bitmap.GetHeight()};
    // The caption's fill has to come first, since it would cover the name and the bars.
    Painter->DrawCaption(S.Bitmap.GetCanvas(), Box, false);
    // The text rectangle starts 4 in, as the frame lays it out.
    TRect Text = Box;
    (Down ? Text.top : Text.left) += 2 * Painter->GetCaptionSpace();
    Painter->DrawCaptionText(S.Bitmap.GetCanvas(), Text, false);
    const TColor Ink = R.Themed ? clBlack : Painter->GetCaptionFontColor(false);
    const auto [First, Last] = InkSpan(S, Ink, Down);
    ASSERT_GE(First, 0) << "no caption drawn";
    TBitmap Measure;
    Measure.GetCanvas()->SetFont(Painter->GetCaptionFont(false));
    const int Width = Measure.GetCanvas()->TextWidth(P(1)->GetCaption());
    EXPECT_NEAR(First, 2 * Painter->GetCaptionSpace() + R.Inset, 2);
    EXPECT_NEAR(Last - First + 1, Width, 3);
    if (R.Painter == TkdDockControlPainter::StaticClass()) {
      // A grab bar's light line runs beyond the name, and not across it.
      const TColor Bar = Rgb(LightColor(Painter->GetCaptionColor(false), 20));
      // The upper or left grab bar begins 4 pixels before the middle, and its first line is the
      // light one. For a caption 16 across that is 16 / 2 - 4 = 4, the same sum as in
      // DrawCaptionText.
      const int M = Across / 2 - 4;
      auto At = [&](int Along) { return Down ? S.Pixel(M, Along) : S.Pixel(Along, M); };
      // The bar reaches to the end of the caption, but its last pixel belongs to the dark edge
      // drawn over it. At a length of 160 that is 159, so 158 is the last light one.
      EXPECT_EQ(At(Long - 2), Bar);
      EXPECT_NE(At(First + Width / 2), Bar);
    }
    PC->ReleaseColors();
  }
  P(1)->SetDockType(dtLeft);
}

// Without a name the standard caption bar is all grab bars, as before.
TEST_F(DockPainter, StandardCaptionWithoutANameIsAllGrabBars) {
  P(1)->SetCaption("");
  auto Painter = Make(TkdDockControlPainter::StaticClass());
  Surface S(100, 16);
  Painter->DrawCaption(S.Bitmap.GetCanvas(), TRect{0, 0, 100, 16}, false);
  Painter->DrawCaptionText(S.Bitmap.GetCanvas(), TRect{4, 0, 100, 16}, false);
  const TColor Bar = Rgb(LightColor(Painter->GetCaptionColor(false), 20));
  // With no name to draw, the bars start at the left of the text rectangle, 4. The middle of 16
  // rows is 8, which puts the light lines in rows 4 and 8; column 99 is the dark end, so 98 is
  // still light.
  EXPECT_EQ(S.Pixel(4, 4), Bar);
  EXPECT_EQ(S.Pixel(98, 4), Bar);
  EXPECT_EQ(S.Pixel(4, 8), Bar);
}

TEST_F(DockPainter, HideBarButtonsDrawInsideTheirRectangle) {
  P(1)->SetCaption("Panel");
  for (TClass C : {TkdDockControlPainter::StaticClass(), TkdDockControlNETPainter::StaticClass()})
    for (TkdAutoHidePosition Pos : {ahpLeft, ahpTop, ahpRight, ahpBottom}) {
      auto Painter = Make(C);
      Surface S(200, 200);
      const bool Side = Pos == ahpLeft || Pos == ahpRight;
      const TRect R = Side ? TRect{40, 40, 64, 160} : TRect{40, 40, 160, 64};
      Painter->DrawHideBarButton(S.Bitmap.GetCanvas(), P(1), R, Pos);
      int Outside = 0, Inside = 0;
      for (int Y = 0; Y < 200; ++Y)
        for (int X = 0; X < 200; ++X) {
          // The right and bottom of a rectangle are exclusive, so a line painted in column R.right
          // or row R.bottom counts as outside and fails the test.
          const bool In = X >= R.left && X < R.right && Y >= R.top && Y < R.bottom;
          if (S.Pixel(X, Y) != clWhite) ++(In ? Inside : Outside);
        }
      EXPECT_EQ(Outside, 0) << C->ClassName() << " side " << int(Pos);
      EXPECT_GT(Inside, 0) << C->ClassName() << " side " << int(Pos);
    }
}

// ---------------------------------------------------------------------------------------
// The XP painter under a fake theme: each element falls back to the standard painter's
// drawing when the theme class it needs does not open.

struct XpElement {
  const char* Name;
  std::vector<const char16_t*> Classes;  // any of them failing gives the fallback
  std::function<void(TkdDockControlPainter*, TCanvas*, const TRect&)> Draw;
};

std::vector<XpElement> XpElements() {
  return {
      {"border", {u"TOOLBAR"}, [](auto* P, auto* C, auto& R) { P->DrawBorder(C, R); }},
      {"caption", {u"EXPLORERBAR", u"TAB", u"BUTTON"}, [](auto* P, auto* C, auto& R) { P->DrawCaption(C, R, true); }},
      {"close", {u"WINDOW"}, [](auto* P, auto* C, auto& R) { P->DrawCloseButton(C, R, false, false, true, 0); }},
      {"maximize",
       {u"WINDOW"},
       [](auto* P, auto* C, auto& R) { P->DrawMaximizeButton(C, R, false, false, false, false); }},
      {"hide",
       {u"EXPLORERBAR"},
       [](auto* P, auto* C, auto& R) { P->DrawHideButton(C, R, false, false, false, false); }},
      {"client", {u"TAB"}, [](auto* P, auto* C, auto& R) { P->DrawClient(C, R); }},
      {"tabs",
       {u"TAB"},
       [](auto* P, auto* C, auto& R) {
         P->DrawTabs(C, R, TRect{2, 2, 20, 14}, tctpBottom);
       }},
      {"tab", {u"TAB"}, [](auto* P, auto* C, auto& R) { P->DrawTab(C, P->DockControl, R, false, tctpBottom); }},
      {"right scroll button",
       {u"SCROLLBAR"},
       [](auto* P, auto* C, auto& R) { P->DrawTabsRightButton(C, R, false, true, true, tctpBottom); }},
      {"left scroll button",
       {u"SCROLLBAR"},
       [](auto* P, auto* C, auto& R) { P->DrawTabsLeftButton(C, R, false, false, false, tctpBottom); }},
      {"hide bar", {u"TAB"}, [](auto* P, auto* C, auto& R) { P->DrawHideBar(C, R, ahpTop); }},
  };
}

std::vector<uint32_t> Pixels(TBitmap& B) {
  // Collects the picture row by row for comparison as a whole. The mask drops the top byte of each
  // pixel, which is no part of the colour and could differ between drawing calls.
  std::vector<uint32_t> V;
  for (int Y = 0; Y < B.GetHeight(); ++Y)
    for (int X = 0; X < B.GetWidth(); ++X) V.push_back(B.ScanLine(Y)[X] & 0xFFFFFF);
  return V;
}

TEST_F(DockPainter, XpPainterFallsBackForEachThemeClassThatFails) {
  // Without a caption the tab draws no text, so the pictures are compared by their shapes and
  // fills alone.
  P(1)->SetCaption("");
  auto Standard = Make(TkdDockControlPainter::StaticClass());
  for (const XpElement& E : XpElements()) {
    Surface Want(24, 16);
    E.Draw(Standard.get(), Want.Bitmap.GetCanvas(), TRect{0, 0, 24, 16});
    {
      ThemedScope Theme;
      auto Xp = Make(TkdDockControlXPPainter::StaticClass());
      Surface Got(24, 16);
      E.Draw(Xp.get(), Got.Bitmap.GetCanvas(), TRect{0, 0, 24, 16});
      // Proves that the theme really changes the element. Without this check the fallback
      // comparison below could pass simply because the theme never had an effect.
      EXPECT_NE(Pixels(Got.Bitmap), Pixels(Want.Bitmap)) << E.Name << " is themed while every class opens";
    }
    for (const char16_t* Class : E.Classes) {
      ThemedScope Theme;
      // The classes of an element fail one at a time, each under a fresh theme, so the caption has
      // to fall back for any of its three. The class is marked as failing before the manager
      // restarts and the painter draws.
      Theme->FailingClasses.insert(Class);
      klv::lookandfeel::RestartThemeManager();
      auto Xp = Make(TkdDockControlXPPainter::StaticClass());
      Surface Got(24, 16);
      E.Draw(Xp.get(), Got.Bitmap.GetCanvas(), TRect{0, 0, 24, 16});
      EXPECT_EQ(Pixels(Got.Bitmap), Pixels(Want.Bitmap)) << E.Name << " with its class failing";
    }
  }
  // The caption metrics depend on "Tab".
  ThemedScope Theme;
  auto Xp = Make(TkdDockControlXPPainter::StaticClass());
  EXPECT_EQ(Xp->GetCaptionButtonSize(), 14);
  EXPECT_FALSE(Xp->CanVerticalCaption());
  // The painter made before the failure is used again, so the answers must follow the state of the
  // theme and not one kept from when the painter was made: 14 becomes 12, and vertical captions
  // become possible.
  Theme->FailingClasses.insert(u"TAB");
  klv::lookandfeel::RestartThemeManager();
  EXPECT_EQ(Xp->GetCaptionButtonSize(), 12);
  EXPECT_TRUE(Xp->CanVerticalCaption());
}

// ---------------------------------------------------------------------------------------
// Every element of every painter: the gallery picture, and no GDI object left behind.

struct GalleryElement {
  const char* Name;
  int W, H;
  std::function<void(TkdDockControlPainter*, TCanvas*, const TRect&)> Draw;
};

std::vector<GalleryElement> GalleryElements() {
  std::vector<GalleryElement> E = {
      {"border", 40, 30, [](auto* P, auto* C, auto& R) { P->DrawBorder(C, R); }},
      {"caption", 60, 16,
       [](auto* P, auto* C, auto& R) {
         P->DrawCaption(C, R, false);
         P->DrawCaptionText(C, R, false);
       }},
      {"active caption", 60, 16,
       [](auto* P, auto* C, auto& R) {
         P->DrawCaption(C, R, true);
         P->DrawCaptionText(C, R, true);
       }},
      {"client", 30, 30, [](auto* P, auto* C, auto& R) { P->DrawClient(C, R); }},
      {"tabs", 90, 30,
       [](auto* P, auto* C, auto& R) {
         const TRect A{R.left + 4, R.top + 4, R.left + 44, R.top + 26};
         // The strip goes before the tabs, as its fill would cover them. The active tab then takes
         // the same rectangle that was given to DrawTabs, so its fill opens the lines there.
         P->DrawTabs(C, R, A, tctpBottom);
         P->DrawTab(C, P->DockControl, A, true, tctpBottom);
         P->DrawTab(C, P->DockControl, TRect{R.left + 44, R.top + 6, R.left + 84, R.top + 26}, false, tctpBottom);
       }},
      {"hide bar", 90, 28,
       [](auto* P, auto* C, auto& R) {
         P->DrawHideBar(C, R, ahpBottom);
         P->DrawHideBarButton(C, P->DockControl, TRect{R.left + 4, R.top + 2, R.left + 84, R.top + 26}, ahpBottom);
       }},
      {"left hide bar", 28, 90,
       [](auto* P, auto* C, auto& R) {
         P->DrawHideBar(C, R, ahpLeft);
         P->DrawHideBarButton(C, P->DockControl, TRect{R.left + 2, R.top + 4, R.left + 26, R.top + 84}, ahpLeft);
       }},
  };
  // State 0 is at rest, 1 has the pointer over the button, and 2 has it held down as well. State 1
  // also shows the auto-hidden pin and the maximized arrow, and state 0 the disabled scroll
  // button, so three rounds cover the variants.
  for (int State = 0; State < 3; ++State) {
    const bool Down = State == 2, Hot = State >= 1;
    // The lambdas capture by value, since State, Down and Hot are gone by the time they are
    // called.
    E.push_back({"close", 14, 14, [=](auto* P, auto* C, auto& R) { P->DrawCloseButton(C, R, false, Down, Hot, 0); }});
    E.push_back(
        {"hide", 14, 14, [=](auto* P, auto* C, auto& R) { P->DrawHideButton(C, R, false, Down, Hot, State == 1); }});
    E.push_back({"maximize", 14, 14,
                 [=](auto* P, auto* C, auto& R) { P->DrawMaximizeButton(C, R, false, Down, Hot, State == 1); }});
    E.push_back({"scroll", 16, 16,
                 [=](auto* P, auto* C, auto& R) { P->DrawTabsRightButton(C, R, Down, Hot, State != 0, tctpBottom); }});
  }
  return E;
}

const TClass kPainters[] = {TkdDockControlPainter::StaticClass(), TkdDockControlNETPainter::StaticClass(),
                            TkdDockControlOfficePainter::StaticClass(), TkdDockControlXPPainter::StaticClass()};

// Draws every element with each painter, a row per painter; returns the number drawn.
int DrawDockGallery(TBitmap& B, TkdCustomDockControl* For) {
  const auto Elements = GalleryElements();
  int W = 8;
  // A gap of 8 stands before the first element and after each one. The 7 fixed elements and the 12
  // buttons are 572 wide together, which gives 8 + 572 + 19 * 8 = 732.
  for (const auto& E : Elements) W += E.W + 8;
  // A bitmap that already has the right size is used again, so repeated calls with it do not
  // create a new one; the fill below clears the old picture.
  if (B.GetWidth() != W || B.GetHeight() != 400) {
    B.SetPixelFormat(pf32bit);
    B.SetSize(W, 4 * 100);
  }
  B.GetCanvas()->GetBrush()->SetColor(RGBc(144, 176, 144));
  B.GetCanvas()->FillRect(TRect{0, 0, W, 400});
  int Drawn = 0;
  for (int Row = 0; Row < 4; ++Row) {
    const TkdDockControlPainterClass* PC = kdPainterClass(kPainters[Row]);
    PC->CreateColors();
    std::unique_ptr<TkdDockControlPainter> P(PC->CreatePainter(For));
    int X = 8;
    for (const auto& E : Elements) {
      // Each painter has a band of 100 rows, starting 5 rows in. The tallest element is 90 high
      // and ends at 95, so the bands do not overlap.
      const TRect R{X, Row * 100 + 5, X + E.W, Row * 100 + 5 + E.H};
      // Lives for one element, so the clip region is put back before the next is drawn. A region
      // left behind by one element would otherwise cut off its neighbours.
      TkdClipScope Clip(B.GetCanvas()->GetHandle());
      E.Draw(P.get(), B.GetCanvas(), R);
      X += E.W + 8;
      ++Drawn;
    }
    PC->ReleaseColors();
  }
  return Drawn;
}

TEST_F(DockPainter, GalleryPictureOfEveryPainter) {
  ThemedScope Theme;
  P(1)->SetCaption("Panel");
  TBitmap B;
  // The 19 elements times 4 painters make 76 drawings.
  EXPECT_EQ(DrawDockGallery(B, P(1)), static_cast<int>(4 * GalleryElements().size()));
  const std::string Path = std::string(klv::testing::BinaryDir()) + "/docking_gallery.png";
  EXPECT_TRUE(klv::platform::WritePng(B.GetHandle(), Path));
  // Each painter's row differs from the others.
  auto Row = [&](int R) {
    std::vector<uint32_t> V;
    for (int Y = R * 100; Y < R * 100 + 100; ++Y)
      for (int X = 0; X < B.GetWidth(); ++X) V.push_back(B.ScanLine(Y)[X] & 0xFFFFFF);
    return V;
  };
  for (int A = 0; A < 4; ++A)
    for (int C = A + 1; C < 4; ++C) EXPECT_NE(Row(A), Row(C)) << A << " and " << C;
}

TEST_F(DockPainter, PaintingLeavesNoGdiObjectBehind) {
  ThemedScope Theme;
  P(1)->SetCaption("Panel");
  TBitmap B;
  DrawDockGallery(B, P(1));  // first use: caches, stock objects
  // Counted after the first pass, so that objects kept for reuse are already in the number. The
  // bitmap is alive at both counts and cancels out; a single object lost per pass would raise the
  // second count by 3.
  const DWORD Before = GetGuiResources(nullptr, GR_GDIOBJECTS);
  for (int I = 0; I < 3; ++I) DrawDockGallery(B, P(1));
  EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), Before);
}

}  // namespace

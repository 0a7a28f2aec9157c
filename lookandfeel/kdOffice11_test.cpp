// Tests of the Office11 scheme: colour arithmetic with known system colours, the Luna
// tables through the fake theme, gradients, grip dots, arrows and the use count.
#include "lookandfeel/kdOffice11.h"

#include <gtest/gtest.h>

#include <set>

#include "lookandfeel/LookAndFeelTestUtil.h"
#include "platform/win32_kernel.h"

using klv::lookandfeel::testutil::Surface;
using klv::lookandfeel::testutil::ThemedScope;

namespace {
// Known system colours for one test: face RGB(200, 200, 200), highlight RGB(0, 0, 128),
// window white, shadow RGB(128, 128, 128), text black.
class Office11 : public ::testing::Test {
 protected:
  // SetSysColors changes the colours of the whole desktop session, not just this process, so the
  // old values are read before the new ones are set, and Index is kept as a member because
  // TearDown needs the same list to put them back. Values must stay in the order of Idx.
  void SetUp() override {
    klv::lookandfeel::RestartThemeManager();
    const INT Idx[] = {COLOR_BTNFACE, COLOR_HIGHLIGHT, COLOR_WINDOW, COLOR_BTNSHADOW, COLOR_BTNTEXT, COLOR_GRAYTEXT};
    for (int I = 0; I < 6; ++I) {
      Index[I] = Idx[I];
      Saved[I] = GetSysColor(Idx[I]);
    }
    const COLORREF Values[] = {RGB(200, 200, 200), RGB(0, 0, 128), RGB(255, 255, 255), RGB(128, 128, 128), 0,
                               RGB(109, 109, 109)};
    SetSysColors(6, Index, Values);
  }
  // The colours go back first; the loop then drops whatever uses the test still holds, so a test
  // may acquire without releasing and the next one starts from a count of zero.
  void TearDown() override {
    SetSysColors(6, Index, Saved);
    while (Office11SchemeUsers() > 0) ReleaseOffice11Scheme();
  }
  // Changes the face alone. TearDown restores it too, since COLOR_BTNFACE is among the saved
  // indexes.
  void SetFace(COLORREF C) {
    INT I = COLOR_BTNFACE;
    SetSysColors(1, &I, &C);
  }
  INT Index[6];
  COLORREF Saved[6];
};
}  // namespace

// Percent is the weight of the first colour, rounded to nearest per channel. For red over blue at
// 25, red is 63.75, giving 0x40, and blue is 191.25, giving 0xBF.
TEST_F(Office11, MixColorsTable) {
  struct Case {
    const char* Name;
    TColor A, B;
    int Percent;
    TColor Expected;
  } Cases[] = {
      {"red over blue a quarter", 0x000000FF, 0x00FF0000, 25, 0x00BF0040},
      {"white over black half, rounded up", 0x00FFFFFF, 0x00000000, 50, 0x00808080},
      {"all of the first", 0x00123456, 0x00654321, 100, 0x00123456},
      {"none of the first", 0x00123456, 0x00654321, 0, 0x00654321},
      {"system colours resolved", clBtnFace, clWindow, 20, 0x00F4F4F4},
  };
  for (const auto& C : Cases) EXPECT_EQ(MixColors(C.A, C.B, C.Percent), C.Expected) << C.Name;
}

TEST_F(Office11, LightColorTable) {
  // Red and green: -4 + 0 + 184 = 180 (0xB4); blue: -4 + 38 + 184 = 218 (0xDA). A negative share
  // subtracts some of the face colour.
  EXPECT_EQ(Office11LightColor(-2, 30, 72), 0x00DAB4B4);
  EXPECT_EQ(Office11LightColor(14, 44, 40), 0x00BA8282);  // R, G: 28 + 0 + 102; B: 28 + 56 + 102
  SetFace(RGB(0, 0, 0));
  // With a black or white face the percentages are not applied: the result is the plain highlight
  // colour, RGB(0, 0, 128). The weighted sum would give blue 38 + 184 = 222 here.
  EXPECT_EQ(Office11LightColor(-2, 30, 72), 0x00800000);
  EXPECT_TRUE(ButtonFaceIsBlack());
  EXPECT_TRUE(IsBlackFaceDarkText());
  SetFace(RGB(255, 255, 255));
  EXPECT_EQ(Office11LightColor(41, 11, 48), 0x00800000);
  EXPECT_TRUE(ButtonFaceIsWhite());
}

TEST_F(Office11, ClassicSchemeFromSystemColours) {
  AcquireOffice11Scheme();
  EXPECT_FALSE(IsOffice11LunaScheme());
  EXPECT_EQ(Office11GradientPercent, 75);
  // The entry holds the system colour constant itself, not its current RGB value, so code
  // comparing it with pixels has to resolve it first.
  EXPECT_EQ(Office11FaceColor, clBtnFace);
  EXPECT_EQ(Office11Colors[1], 0x00F4F4F4);  // 204 + 40 per channel
  EXPECT_EQ(Office11ToolbarColor1, MixColors(clBtnFace, clWindow, 22));
  EXPECT_EQ(Office11Colors[40], 0x00DAB4B4);
  EXPECT_EQ(Office11SelectedColor2, Office11LightColor(14, 44, 40));
  EXPECT_EQ(Office11PressedColor1, Office11SelectedColor2);
  EXPECT_EQ(Office11Colors[12], MixColors(clBtnShadow, clWindow, 50));
  EXPECT_EQ(Office11MenuBandDarkColor2, MixColors(Office11ToolbarColor2, clBlack, 92));
  EXPECT_EQ(Office11TextColor, clBtnText);
  EXPECT_EQ(Office11DisabledTextColor, clGrayText);
  EXPECT_EQ(Office11ShadowColor, Office11Colors[15]);
  EXPECT_EQ(Office11MarkColors(1).Start, Office11Colors[5]);
}

TEST_F(Office11, LunaSchemesFromTheTables) {
  ThemedScope T;
  // The colour name is set before the scheme is acquired, because the tables are chosen when the
  // scheme is built; each later change needs a refresh to show.
  T->ColorName = u"HomeStead";
  AcquireOffice11Scheme();
  EXPECT_TRUE(IsOffice11LunaScheme());
  EXPECT_EQ(Office11ToolbarColor1, 0x00DEF7F4);
  EXPECT_EQ(Office11GradientPercent, 125);
  EXPECT_EQ(Office11Colors[26], Office11Colors[2]);
  EXPECT_EQ(Office11Colors[55], Office11Colors[15]);
  EXPECT_EQ(Office11Colors[12], MixColors(Office11Colors[4], Office11Colors[2], 90));
  // Lower case on purpose: the scheme name is matched without regard to case.
  T->ColorName = u"metallic";
  RefreshOffice11Scheme();
  EXPECT_EQ(Office11GradientPercent, 40);
  EXPECT_EQ(Office11Colors[0], 0x00E5D7D7);
  T->ColorName = u"NormalColor";
  RefreshOffice11Scheme();
  EXPECT_EQ(Office11Colors[0], 0x00F5BE9E);
  EXPECT_EQ(Office11GradientPercent, 41);
  // The colour name is still NormalColor, but the style file is not Luna, so the scheme falls back
  // to the system colours.
  T->FileName = u"C:\\Themes\\Royale.msstyles";
  RefreshOffice11Scheme();
  EXPECT_FALSE(IsOffice11LunaScheme());
  EXPECT_EQ(Office11Colors[0], clBtnFace);
}

TEST_F(Office11, UseCountKeepsBrushesUntilTheLastUser) {
  AcquireOffice11Scheme();
  AcquireOffice11Scheme();
  ASSERT_NE(Office11Brushes[0], nullptr);
  // Both slots are made from entry 31 and hold the same handle, so it must be deleted only once.
  EXPECT_EQ(Office11Brushes[4], Office11Brushes[11]);
  ReleaseOffice11Scheme();
  EXPECT_NE(Office11Brushes[0], nullptr);
  ReleaseOffice11Scheme();
  EXPECT_EQ(Office11Brushes[0], nullptr);
}

TEST_F(Office11, GradientBands) {
  Surface S(300, 4);
  FillGradientRect(S.Canvas->GetHandle(), RECT{0, 0, 300, 4}, 0x00000000, 0x000000FF, true);
  std::set<TColor> Colours;
  for (int X = 0; X < 300; ++X) Colours.insert(S.Pixel(X, 1));
  // Red runs from 0 to 255, so 300 columns can show at most 256 shades; the exact count proves
  // that none is skipped.
  EXPECT_EQ(Colours.size(), 256u);
  Surface T(10, 4);
  FillGradientRect(T.Canvas->GetHandle(), RECT{0, 0, 10, 4}, 0x00000010, 0x00000064, true);
  EXPECT_EQ(T.Pixel(0, 0), 0x00000010);
  EXPECT_EQ(T.Pixel(9, 0), 0x00000064);
  // Ten columns make ten bands, and the divisor is 9, one less, so that the last band lands
  // exactly on the end colour. Band 1 is 16 + 9 = 25.
  EXPECT_EQ(T.Pixel(1, 0), 0x00000010 + MulDiv(1, 0x64 - 0x10, 9));
  EXPECT_EQ(GradientColorAt(RECT{0, 0, 10, 4}, 9, 0x00000010, 0x00000064, true), 0x00000064);
  EXPECT_EQ(GradientColorAt(RECT{0, 0, 10, 4}, 0, 0x00000010, 0x00000064, true), 0x00000010);
  Surface V(4, 10);
  FillGradientRect(V.Canvas->GetHandle(), RECT{0, 0, 4, 10}, clRed, clRed, false);
  EXPECT_EQ(V.Pixel(2, 9), clRed);
  // A single band has no step to divide by (one less than one is zero), and takes the start
  // colour.
  Surface One(1, 1);
  FillGradientRect(One.Canvas->GetHandle(), RECT{0, 0, 1, 1}, 0x00000010, 0x00000064, true);
  EXPECT_EQ(One.Pixel(0, 0), 0x00000010);
  Surface E(4, 4);
  // Right and bottom lie before left and top, so both fills must leave the surface untouched.
  FillGradientRect(E.Canvas->GetHandle(), RECT{3, 3, 1, 1}, clRed, clBlue, true);
  FillMidGradientRect(E.Canvas->GetHandle(), RECT{3, 3, 1, 1}, clRed, clBlue, true);
  EXPECT_EQ(E.CountNot(clWhite), 0);
}

TEST_F(Office11, MidGradientMiddleShift) {
  AcquireOffice11Scheme();  // percent 75
  Surface S(10, 2);
  // Each half is a ramp stretched over the full width, of which only its own part shows. The
  // middle band is set apart from both: the second ramp would give 250 - 139 = 111 at band 5, not
  // 125.
  FillMidGradientRect(S.Canvas->GetHandle(), RECT{0, 0, 10, 2}, 0x000000C8, 0x00000000, true);
  // d = MulDiv(200, 75, 200) = 75; band 5 (the middle) = 200 - 75.
  EXPECT_EQ(S.Pixel(5, 0), 125);
  EXPECT_EQ(S.Pixel(0, 0), 200);
  // E = MulDiv(75, 10, 5) = 150; band 4 = 200 + MulDiv(4, -150, 9) = 133.
  EXPECT_EQ(S.Pixel(4, 0), 133);
  // S = MulDiv(125, 10, 5) = 250; band 9 = 250 + MulDiv(9, -250, 9) = 0.
  EXPECT_EQ(S.Pixel(9, 0), 0);
}

TEST_F(Office11, GripDotsAndArrows) {
  AcquireOffice11Scheme();
  Surface S(14, 4);
  // Cells are 4 pixels wide, so after the shift they start at 1, 5 and 9; one at 13 would need
  // columns up to 16.
  DrawGripDots(S.Canvas->GetHandle(), RECT{0, 0, 14, 4}, false);  // 14 mod 4 = 2: shifted by 1
  EXPECT_EQ(S.Pixel(1, 0), Office11Colors[18]);
  EXPECT_EQ(S.Pixel(2, 1), Office11Colors[18]);
  EXPECT_EQ(S.Pixel(3, 2), klv::lookandfeel::testutil::Rgb(Office11Colors[19]));
  EXPECT_EQ(S.Pixel(0, 0), clWhite);
  EXPECT_EQ(S.Pixel(9, 0), Office11Colors[18]);
  EXPECT_EQ(S.Pixel(13, 0), clWhite);  // the fourth cell would not fit
  Surface G(20, 20, clBlack);
  DrawSizeGripDots(G.Canvas->GetHandle(), RECT{0, 0, 20, 20});
  // The dots form a triangle in the lower right corner: the bottom row reaches left to column 8
  // and the right column up to row 9, while column 8 is empty one row higher, at 13.
  EXPECT_EQ(G.Pixel(8, 17), Office11Colors[18]);
  EXPECT_EQ(G.Pixel(16, 9), Office11Colors[18]);
  EXPECT_EQ(G.Pixel(8, 13), clBlack);
  // Returns the painted width of the topmost row that has any paint, which is the base of a
  // downward arrow, or 0 if nothing was drawn.
  auto BaseWidth = [](int W) {
    Surface A(W, 16);
    DrawToolbarArrow(A.Canvas->GetHandle(), RECT{0, 0, W, 16}, true, kdArrowEnabled);
    for (int Y = 0; Y < 16; ++Y) {
      int N = 0;
      for (int X = 0; X < W; ++X) N += A.Pixel(X, Y) != clWhite;
      if (N) return N;
    }
    return 0;
  };
  // The base is twice the size less one: 5 pixels for size 3, 9 for size 5. One more pixel of
  // width is enough to jump between them.
  EXPECT_EQ(BaseWidth(16), 5);  // f = 8: size 3
  EXPECT_EQ(BaseWidth(17), 9);  // f = 9: size 5
  Surface D(16, 16);
  DrawArrowTriangle(D.Canvas->GetHandle(), RECT{0, 0, 16, 16}, false, 3, 0);
  // Without the enabled flag the arrow takes the disabled text colour, which is a system colour
  // constant here and must be resolved before it can equal a pixel.
  EXPECT_EQ(D.Pixel(6, 7), klv::lookandfeel::testutil::Rgb(Office11Colors[52]));
}

TEST_F(Office11, SubmenuExpandBitmapIsRecolouredBetweenTheToolbarColours) {
  AcquireOffice11Scheme();
  ASSERT_NE(Office11ExpandBitmap, nullptr);
  TBitmap& B = *Office11ExpandBitmap;
  ASSERT_FALSE(B.GetEmpty());
  ASSERT_EQ(B.GetWidth(), 16);
  ASSERT_EQ(B.GetHeight(), 12);
  // The mask drops the top byte of the 32-bit pixel, leaving 0xRRGGBB.
  auto At = [&](int X, int Y) { return B.ScanLine(Y)[X] & 0xFFFFFFu; };
  // A TColor keeps red in the low byte and the bitmap keeps blue there, so the channels are
  // swapped before comparing.
  auto Rgb = [](TColor C) {
    const COLORREF R = ColorToRGB(C);
    return (uint32_t(GetRValue(R)) << 16) | (uint32_t(GetGValue(R)) << 8) | GetBValue(R);
  };
  TColor Dark = Office11Colors[3];
  // If both toolbar colours are equal there would be no shading left, so black stands in for the
  // second, or white when the first is already black.
  if (Dark == Office11Colors[2]) Dark = Office11Colors[2] == clBlack ? clWhite : clBlack;
  // The corners keep the transparent colour, the chevrons stay black, the lightest shade
  // (top) becomes the first toolbar colour and the darkest (bottom) the second.
  EXPECT_EQ(At(0, 0), 0xFF00FFu);
  EXPECT_EQ(At(15, 11), 0xFF00FFu);
  EXPECT_EQ(At(4, 2), 0u);
  EXPECT_EQ(At(7, 9), 0u);
  EXPECT_EQ(At(2, 0), Rgb(MixColors(Office11Colors[2], Dark, 100)));
  EXPECT_EQ(At(2, 11), Rgb(MixColors(Office11Colors[2], Dark, 0)));
  // A shade in between lies between the two.
  const uint32_t Mid = At(1, 6), Top = At(2, 0), Bottom = At(2, 11);
  // Each channel is checked by itself, since one may rise while another falls; the margin of 1
  // allows for rounding.
  for (int S : {0, 8, 16}) {
    const int M = int((Mid >> S) & 0xFF), T = int((Top >> S) & 0xFF), Bo = int((Bottom >> S) & 0xFF);
    EXPECT_GE(M, std::min(T, Bo) - 1);
    EXPECT_LE(M, std::max(T, Bo) + 1);
  }
  ReleaseOffice11Scheme();
}

// Colour routines, the shade rows, the named colours, the palette and the symbols table.
#include "aids/ColorRoutines.h"

#include <gtest/gtest.h>

#include <set>

#include "aids/Symbols.h"
#include "platform/CodePages.h"

using namespace klv::aids;

namespace {

// Checks the colour conversions, arithmetic, gradients, shade rows and lists against fixed
// figures, and the symbols table's size and entries. Expected colours are mostly written as HTML
// codes, which this helper turns into TColor through the very conversions under test, so an error
// there can also fail the arithmetic tests. The gradient test paints a real bitmap and compares it
// with the computed bands, and the shade-row tests then rely on those band numbers.
TColor Html(const char* Code) { return ColorOfText(HTMLToColorString(Code)); }

TEST(ColorTexts, HtmlCodesAndColourTexts) {
  EXPECT_EQ(HTMLToColorString("#ff8000"), "$000080ff");
  EXPECT_EQ(HTMLToColorString("ff8000"), "$000080ff");
  // Each text breaks a different part of the rule: six characters including "#", a "#" at the
  // wrong end, letters beyond F, seven digits, nothing, and "#" alone.
  for (const char* Bad : {"#ff800", "ff8000#", "#gg8000", "ff80001", "", "#"}) {
    EXPECT_EQ(HTMLToColorString(Bad), "clWhite") << Bad;
    EXPECT_FALSE(IsHTMLColor(Bad)) << Bad;
  }
  EXPECT_EQ(ColorOfText("clWhite"), TColor(0x00FFFFFF));
  EXPECT_EQ(ColorToHTML(TColor(0x000080FF)), "#FF8000");
  // HTMLToColorString keeps the digits' case, but the way through TColor loses it, so the code
  // comes back in upper case.
  EXPECT_EQ(ColorToHTML(Html("#aBcDeF")), "#ABCDEF");
  EXPECT_EQ(TextAfterTab("aqua\tx\ty"), "x\ty");
  EXPECT_EQ(TextAfterTab("aqua"), "");
}

TEST(ColorArithmetic, ThePartsFigures) {
  // 5 percent of 255 is 12.75, which must round to 13: 242 is F2 here, and 13 is 0D in the next
  // check.
  EXPECT_EQ(ColorToHTML(DarkenColor(Html("#FF0000"), 5, 100)), "#F20000");
  EXPECT_EQ(ColorToHTML(LightenColor(Html("#FF0000"), 5, 100)), "#FF0D0D");
  EXPECT_EQ(ColorToHTML(LightenColorPercent(Html("#336699"), 5)), "#3D6D9B");
  // At 95 percent truncation shows: red gains 193 of 193.8, green 145 of 145.35 and blue 48 of
  // 48.45.
  EXPECT_EQ(ColorToHTML(LightenColorPercent(Html("#336699"), 95)), "#F4F7C9");
  EXPECT_EQ(ColorToHTML(DesaturateColor(Html("#336699"))), "#666666");
  EXPECT_EQ(ColorToHTML(InvertColor(Html("#336699"))), "#CC9966");
  // A system colour is taken by its value where the routine resolves.
  EXPECT_EQ(ColorToHTML(clWindowText), ColorToHTML(TColor(ColorToRGB(clWindowText))));
}

TEST(Gradient, BandsOfTheSampleRowsAndThePaintedBitmap) {
  // Rows 2 to 47 are among those the cold sampling reads and rows 5 to 95 among the wide ones;
  // their last bands, 116 and 235, return in the shade-row tests.
  const std::pair<int, int> Samples[] = {{2, 6},    {5, 13},   {7, 18},   {10, 25}, {47, 116},
                                         {50, 124}, {55, 136}, {90, 222}, {95, 235}};
  for (auto [Y, Band] : Samples) EXPECT_EQ(GradientBandAtRow(Y), Band) << Y;
  // The rows read back from the 5 x 104 bitmap are the bands computed directly.
  TBitmap Bitmap;
  // The height must be 104, because GradientBandAtRow has that height built in. The width matters
  // only in that column 2, read below, lies inside it.
  Bitmap.SetSize(5, 104);
  const TColor From = Html("#336699"), To = Html("#FFFF00");
  DrawGradient(From, To, Bitmap.GetCanvas());
  for (int Y = 0; Y < 104; ++Y)
    EXPECT_EQ(Bitmap.GetCanvas()->GetPixel(2, Y), GradientBandColor(From, To, GradientBandAtRow(Y))) << Y;
  // Both ends must be met exactly, which holds because the mix divides by 255.
  EXPECT_EQ(GradientBandColor(From, To, 0), From);
  EXPECT_EQ(GradientBandColor(From, To, 255), To);
}

TEST(ShadeRows, WhiteAtFirstOpening) {
  const TShadeRows Rows = ShadeRows(TColor(0x00FFFFFF));
  EXPECT_EQ(ColorToHTML(Rows[srDark][0]), "#FFFFFF");
  EXPECT_EQ(ColorToHTML(Rows[srDark][1]), "#F2F2F2");
  // The last square is band 235, not 255, so white ends at 255 - 235 = 20, hex 14, instead of
  // black.
  EXPECT_EQ(ColorToHTML(Rows[srDark][19]), "#141414");
  EXPECT_EQ(ColorToHTML(Rows[srLight][19]), "#FFFFFF");
  // 0xC08080 is blue 192, green 128, red 128, the same target ShadeRows builds with Rgb(128, 128,
  // 192).
  EXPECT_EQ(ColorToHTML(Rows[srMoreDark][19]), ColorToHTML(GradientBandColor(TColor(0xFFFFFF), TColor(0xC08080), 235)));
}

TEST(ShadeRows, EachRowHoldsTheColourAtItsEndAndMovesToItsTarget) {
  const TColor C = Html("#336699");
  const TShadeRows Rows = ShadeRows(C);
  for (int R : {srCold, srDark, srSatur, srMoreDark}) EXPECT_EQ(Rows[R][0], C) << R;
  for (int R : {srWarm, srLight, srMoreLight}) EXPECT_EQ(Rows[R][19], C) << R;
  EXPECT_EQ(Rows[srCold][19], GradientBandColor(C, Html("#20799F"), 116));
  EXPECT_EQ(Rows[srWarm][0], GradientBandColor(C, Html("#FFFF00"), 116));
  // The square next to the colour samples row 2, which is band 6. In a row filled from the right
  // it sits at index 18, and the farthest one at index 0.
  EXPECT_EQ(Rows[srWarm][18], GradientBandColor(C, Html("#FFFF00"), 6));
  EXPECT_EQ(Rows[srLight][0], GradientBandColor(C, Html("#FFFFFF"), 235));
  EXPECT_EQ(Rows[srSatur][19], GradientBandColor(C, Html("#666666"), 235));
  EXPECT_EQ(ColorToHTML(Rows[srMoreLight][18]), "#3D6D9B");
  EXPECT_EQ(ColorToHTML(Rows[srMoreLight][0]), "#F4F7C9");
}

TEST(NamedColors, TheHundredAndThirtyEightInKeywordOrder) {
  const auto& Named = NamedColors();
  ASSERT_EQ(Named.size(), 138u);
  EXPECT_EQ(Named[0].Name, Cp1251("Блекло-голубой"));
  EXPECT_EQ(Named[0].Code, "aliceBlue");
  EXPECT_EQ(Named[2].Code, "aqua");
  EXPECT_EQ(Named[137].Code, "yellowgreen");
  std::set<std::string> Keywords;
  for (size_t I = 0; I < Named.size(); ++I) {
    // The set finds a repeated keyword anywhere in the list and names it in the failure message.
    EXPECT_TRUE(Keywords.insert(Named[I].Code).second) << Named[I].Code;
    // Only the left side is lowered, so the capital in "aliceBlue" passes as the first entry,
    // while a keyword starting with a capital later in the list would sort too low and fail.
    if (I > 0) EXPECT_LT(klv::platform::Cp1251LowerCase(Named[I - 1].Code), Named[I].Code);
    ASSERT_EQ(Named[I].ColorText.size(), 9u);
    EXPECT_EQ(Named[I].ColorText.substr(0, 3), "$00");
    EXPECT_EQ(Named[I].Name.find('?'), std::string::npos) << Named[I].Code;  // every name converted whole
  }
  EXPECT_EQ(ColorToHTML(ColorOfText(Named[0].ColorText)), "#F0F8FF");
  EXPECT_EQ(ColorToHTML(ColorOfText(Named[134].ColorText)), "#FFFFFF");
  EXPECT_EQ(Named[134].Code, "white");
}

TEST(Palette, BaseColoursThenFortyShadesOfEach) {
  const auto Palette = BuildPalette();
  ASSERT_EQ(Palette.size(), 1066u);
  EXPECT_EQ(Palette[0].Code, "#672123");
  EXPECT_EQ(Palette[25].Code, "#949494");
  // Entries counted from 1: 27 is the first shade, black.
  EXPECT_EQ(Palette[26].Code, "#000000");
  // Index 36 is the eleventh shade of #672123, darkened by 50 percent. Halves round up before the
  // subtraction: 103 loses 52 and leaves 51, hex 33.
  EXPECT_EQ(Palette[36].Code, "#331011");
  // The first lighter shade follows the 20 darker ones, at 26 + 20 = 46: 5 percent of 152 is 7.6,
  // so red goes from 103 to 111, hex 6F.
  EXPECT_EQ(Palette[46].Code, "#6F2C2E");
  EXPECT_EQ(Palette[65].Code, "#FFFFFF");
  EXPECT_EQ(Palette[1065].Code, "#FFFFFF");
  for (const auto& E : Palette) EXPECT_TRUE(IsHTMLColor(E.Code)) << E.Code;
}

TEST(Symbols, TheTwentySevenEntities) {
  const auto& S = SymbolsTable();
  ASSERT_EQ(S.size(), 27u);
  EXPECT_EQ(S[0].Name, Cp1251("Меньше"));
  EXPECT_EQ(S[0].Code, "&lt;");
  EXPECT_EQ(S[4].Name, Cp1251("Пробел"));
  EXPECT_EQ(S[4].Code, "&nbsp;");
  EXPECT_EQ(S[26].Code, "&cent;");
  for (const auto& Row : S) {
    EXPECT_EQ(Row.Code.front(), '&');
    EXPECT_EQ(Row.Code.back(), ';');
    EXPECT_FALSE(Row.Name.empty());
    EXPECT_EQ(Row.Name.find('?'), std::string::npos) << Row.Code;  // every name converted whole
  }
}

}  // namespace

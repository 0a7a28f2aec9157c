// Colours for web pages: HTML codes ("#RRGGBB") and colour texts ("$00BBGGRR"), lightening,
// darkening, inverting and greying, gradients, the shade rows of the colour picker's tuning
// page, its 138 named colours and its palette of 1066 shades. A colour is 0x00BBGGRR.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Graphics.h"

namespace klv::aids {

// "#" and six hexadecimal digits (either case), or the six digits alone.
bool IsHTMLColor(std::string_view Text);
// "$00" and blue, green, red of an HTML code, digits in the case they came in; "clWhite"
// when the text is not one.
std::string HTMLToColorString(std::string_view Text);
// "#RRGGBB" in upper-case digits; a system colour by its current value.
std::string ColorToHTML(TColor Color);
// Each channel c moved towards white by MulDiv(255 - c, Amount, Divisor).
TColor LightenColor(TColor Color, uint8_t Amount, int32_t Divisor);
// Each channel c moved towards black by MulDiv(c, Amount, Divisor).
TColor DarkenColor(TColor Color, uint8_t Amount, int32_t Divisor);
// Red and green lightened by Percent, blue by half as much (truncated): yellowish shades.
TColor LightenColorPercent(TColor Color, int32_t Percent);
TColor InvertColor(TColor Color);
// The grey halfway between the smallest and the largest channel.
TColor DesaturateColor(TColor Color);
// Band I (0 to 255) of the gradient from one colour to the other.
TColor GradientBandColor(TColor From, TColor To, int32_t Band);
// Fills the canvas's clip rectangle with 256 horizontal bands from one colour to the other.
void DrawGradient(TColor From, TColor To, TCanvas* Canvas);
// Everything after the first tab; empty when there is none.
std::string TextAfterTab(std::string_view Text);
bool IsCtrlDown();

// The seven rows of shades the tuning page shows for a colour, each of 20 squares from left
// to right.
enum TShadeRow { srCold, srWarm, srDark, srLight, srSatur, srMoreLight, srMoreDark, srCount };
using TShadeRows = std::array<std::array<TColor, 20>, srCount>;
TShadeRows ShadeRows(TColor Color);
// The gradient band a row y of the 104-pixel sample bitmap shows.
int32_t GradientBandAtRow(int32_t Y);

// A named colour (Russian name, CSS keyword, colour text) or a palette entry (Code only).
struct TColorsNamed {
  std::string Name;
  std::string Code;
  std::string ColorText;
};
// The 138 named colours in alphabetical order of their keywords; names in Windows-1251.
const std::vector<TColorsNamed>& NamedColors();
// 26 base colours, then for each 20 darker shades (black first) and 20 lighter ones.
std::vector<TColorsNamed> BuildPalette();
TColor ColorOfText(std::string_view ColorText);

}  // namespace klv::aids

// Colour routines, the named colours and the palette (aids/ColorRoutines.h).
#include "aids/ColorRoutines.h"

#include <algorithm>
#include <cstdio>

#include "platform/CodePages.h"
#include "platform/win32.h"

namespace klv::aids {

namespace {

// Does arithmetic on 0x00BBGGRR colours, converts them to and from HTML codes, and builds the
// colour picker's shade rows, named colours and palette. Colours are split into int channels,
// changed, and packed again by Rgb. Shade rows look up gradient bands by pixel row with the same
// rounding DrawGradient paints with, so computed and painted colours agree. Palette entries go
// from HTML code through a colour text to a TColor, are darkened or lightened, and are written
// back as HTML codes. The one thing kept between calls is the named-colour list, built on first
// use.
int R(TColor C) { return int(uint32_t(C) & 0xFF); }
int G(TColor C) { return int((uint32_t(C) >> 8) & 0xFF); }
int B(TColor C) { return int((uint32_t(C) >> 16) & 0xFF); }
// Packs without clamping, so each channel must already be 0 to 255: 256 in Red would carry into
// Green, and a negative value would set the bits of the channels above it.
TColor Rgb(int Red, int Green, int Blue) { return TColor(uint32_t(Red) | uint32_t(Green) << 8 | uint32_t(Blue) << 16); }
// Turns a system colour into its current RGB value. Without this step R, G and B would split the
// system colour's own code instead of real channels.
TColor Resolve(TColor C) { return TColor(ColorToRGB(C)); }

bool IsHexDigit(char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }

// One source row. NamedColors converts Name to Windows-1251 and copies the other two texts as they
// are.
struct TNamedRow {
  const char* Name;  // UTF-8 in the source
  const char* Code;
  const char* ColorText;
};
// Rows stay in keyword order, and the keyword is the only unique column: aqua and cyan share
// $00FFFF00, and brown and peru share a Russian name. A lookup by colour or by name can therefore
// meet more than one row.
constexpr TNamedRow kNamedColors[] = {
    {"Блекло-голубой", "aliceBlue", "$00FFF8F0"},
    {"Античный белый", "antiquewhite", "$00D7EBFA"},
    {"Синий", "aqua", "$00FFFF00"},
    {"Аквамарин", "aquamarine", "$00D4FF7F"},
    {"Лазурь", "azure", "$00FFFFF0"},
    {"Бежевый", "beige", "$00DCF5F5"},
    {"Бисквитный", "bisque", "$00C4E4FF"},
    {"Черный", "black", "$00000000"},
    {"Светло-кремовый", "blanchedalmond", "$00CDEBFF"},
    {"Голубой", "blue", "$00FF0000"},
    {"Светло-фиолетовый", "blueviolet", "$00E22B8A"},
    {"Коричневый", "brown", "$002A2AA5"},
    {"Старого дерева", "burlywood", "$0087B8DE"},
    {"Блеклый серо-голубой", "cadetblue", "$00A09E5F"},
    {"Фисташковый", "chartreuse", "$0000FF7F"},
    {"Шоколадный", "chocolate", "$001E69D2"},
    {"Коралловый", "coral", "$00507FFF"},
    {"Васильковый", "cornflowerblue", "$00ED9564"},
    {"Светло-бежевый", "cornsilk", "$00DCF8FF"},
    {"Малиновый", "crimson", "$003C14DC"},
    {"Циан", "cyan", "$00FFFF00"},
    {"Темно-голубой", "darkblue", "$008B0000"},
    {"Темный циан", "darkcyan", "$008B8B00"},
    {"Темный красно-золотой", "darkgoldenrod", "$000B86B8"},
    {"Темно-серый", "darkgray", "$00A9A9A9"},
    {"Темно-зеленый", "darkgreen", "$00006400"},
    {"Темный хаки", "darkkhaki", "$006BB7BD"},
    {"Темный фуксин", "darkmagenta", "$008B008B"},
    {"Темно-оливковый", "darkolivegreen", "$002F6B55"},
    {"Темно-оранжевый", "darkorange", "$00008CFF"},
    {"Темно-орхидейный", "darkorchid", "$00CC3299"},
    {"Темно-красный", "darkred", "$0000008B"},
    {"Темный оранжево-розовый", "darksalmon", "$007A96E9"},
    {"Темный морской волны", "darkseagreen", "$008FBC8F"},
    {"Темный серовато-синий", "darkslateblue", "$008B3D48"},
    {"Темный синевато-серый", "darkslategray", "$004F4F2F"},
    {"Темно-бирюзовый", "darkturquoise", "$00D1CE00"},
    {"Темно-фиолетовый", "darkviolet", "$00D30094"},
    {"Темно-розовый", "deeppink", "$009314FF"},
    {"Темный небесно-синий", "deepskyblue", "$00FFBF00"},
    {"Тускло-серый", "dimgray", "$00696969"},
    {"Тускло-васильковый", "dodgerblue", "$00FF901E"},
    {"Огнеупорного кирпича", "firebrick", "$002222B2"},
    {"Цветочно-белый", "floralwhite", "$00F0FAFF"},
    {"Лесной зеленый", "forestgreen", "$00228B22"},
    {"Фуксия", "fuchsia", "$00FF00FF"},
    {"Светлый серо-фиолетовый", "gainsboro", "$00DCDCDC"},
    {"Туманно-белый", "ghostwhite", "$00FFF8F8"},
    {"Золотой", "gold", "$0000D7FF"},
    {"Красного золота", "goldenrod", "$0020A5DA"},
    {"Серый", "gray", "$00808080"},
    {"Зеленый", "green", "$00008000"},
    {"Желто-зеленый", "greenyellow", "$002FFFAD"},
    {"Свежего меда", "honeydew", "$00F0FFF0"},
    {"Ярко-розовый", "hotpink", "$00B469FF"},
    {"Ярко-красный", "indianred", "$005C5CCD"},
    {"Индиго", "indigo", "$0082004B"},
    {"Слоновой кости", "ivory", "$00F0FFFF"},
    {"Хаки", "khaki", "$008CE6F0"},
    {"Бледно-лиловый", "lavender", "$00FAE6E6"},
    {"Бледный розово-лиловый", "lavenderblush", "$00F5F0FF"},
    {"Зеленой травы", "lawngreen", "$0000FC7C"},
    {"Лимонный", "lemonchiffon", "$00CDFAFF"},
    {"Светло-голубой", "lightblue", "$00E6D8AD"},
    {"Светло-коралловый", "lightcoral", "$008080F0"},
    {"Светлый циан", "lightcyan", "$00FFFFE0"},
    {"Светло-серый", "lightgray", "$00D3D3D3"},
    {"Светло-зеленый", "lightgreen", "$0090EE90"},
    {"Светло-розовый", "lightpink", "$00C1B6FF"},
    {"Светлый оранжево-розовый", "lightsalmon", "$007AA0FF"},
    {"Светлый морской волны", "lightseagreen", "$00AAB220"},
    {"Светлый небесно-синий", "lightskyblue", "$00FACE87"},
    {"Светлый синевато-серый", "lightslategray", "$00998877"},
    {"Светло-стальной", "lightsteelblue", "$00DEC4B0"},
    {"Светло-желтый", "lightyellow", "$00E0FFFF"},
    {"Известковый", "lime", "$0000FF00"},
    {"Зеленовато-известковый", "limegreen", "$0032CD32"},
    {"Льняной", "linen", "$00E6F0FA"},
    {"Фуксин", "magenta", "$00FF00FF"},
    {"Оранжево-розовый", "maroon", "$00000080"},
    {"Умеренно-аквамариновый", "mediumaquamarine", "$00AACD66"},
    {"Умеренно-голубой", "mediumblue", "$00CD0000"},
    {"Умеренно-орхидейный", "mediumorchid", "$00D355BA"},
    {"Умеренно-пурпурный", "mediumpurple", "$00DB7093"},
    {"Умеренный морской волны", "mediumseagreen", "$0071B33C"},
    {"Умеренный серовато-синий", "mediumslateblue", "$00EE687B"},
    {"Умеренный синевато-серый", "mediumspringgreen", "$009AFA00"},
    {"Умеренно-бирюзовый", "mediumturquoise", "$00CCD148"},
    {"Умеренный красно-фиолетовый", "mediumvioletred", "$008515C7"},
    {"Ночной синий", "midnightblue", "$00701919"},
    {"Мятно-кремовый", "mintcream", "$00FAFFF5"},
    {"Туманно-розовый", "mistyrose", "$00E1E4FF"},
    {"Болотный", "moccasin", "$00B5E4FF"},
    {"Грязно-серый", "navajowhite", "$00ADDEFF"},
    {"Темно-синий", "navy", "$00800000"},
    {"Старого коньяка", "oldlace", "$00E6F5FD"},
    {"Оливковый", "olive", "$00008080"},
    {"Тускло-коричневый", "olivedrab", "$00238E6B"},
    {"Оранжевый", "orange", "$0000A5FF"},
    {"Красно-оранжевый", "orangered", "$000045FF"},
    {"Орхидейный", "orchid", "$00D670DA"},
    {"Бледно-золотой", "palegoldenrod", "$00AAE8EE"},
    {"Бледно-зеленый", "palegreen", "$0098FB98"},
    {"Бледно-бирюзовый", "paleturquoise", "$00EEEEAF"},
    {"Бледный красно-фиолетовый", "palevioletred", "$009370DB"},
    {"Дыни", "papayawhip", "$00D5EFFF"},
    {"Персиковый", "peachpuff", "$00B9DAFF"},
    {"Коричневый", "peru", "$003F85CD"},
    {"Розовый", "pink", "$00CBC0FF"},
    {"Сливовый", "plum", "$00DDA0DD"},
    {"Туманно-голубой", "powderblue", "$00E6E0B0"},
    {"Пурпурный", "purple", "$00800080"},
    {"Розово-коричневый", "rosybrown", "$008F8FBC"},
    {"Королевский голубой", "royalblue", "$00E16941"},
    {"Старой кожи", "saddlebrown", "$0013458B"},
    {"Оранжево-розовый", "salmon", "$007280FA"},
    {"Рыже-коричневый", "sandybrown", "$0060A4F4"},
    {"Морской волны", "seagreen", "$00578B2E"},
    {"Морской пены", "seashell", "$00EEF5FF"},
    {"Охра", "sienna", "$002D52A0"},
    {"Серебристый", "silver", "$00C0C0C0"},
    {"Небесно-голубой", "skyblue", "$00EBCE87"},
    {"Серовато-синий", "slateblue", "$00CD5A6A"},
    {"Синевато-серый", "slategray", "$00908070"},
    {"Снежный", "snow", "$00FAFAFF"},
    {"Весенний зеленый", "springgreen", "$007FFF00"},
    {"Голубовато-стальной", "steelblue", "$00B48246"},
    {"Желтовато-коричневый", "tan", "$008CB4D2"},
    {"Чайный", "teal", "$00808000"},
    {"Чертополоха", "thistle", "$00D8BFD8"},
    {"Томатный", "tomato", "$004763FF"},
    {"Бирюзовый", "turquoise", "$00D0E040"},
    {"Фиолетовый", "violet", "$00EE82EE"},
    {"Пшеничный", "wheat", "$00B3DEF5"},
    {"Белый", "white", "$00FFFFFF"},
    {"Белый дымчатый", "whitesmoke", "$00F5F5F5"},
    {"Желтый", "yellow", "$0000FFFF"},
    {"Желто-зеленый", "yellowgreen", "$0032CD9A"},
};

// These 26 codes open the palette and each then yields 40 shades. Adding or removing one shifts
// the index of every shade and changes the total of 1066 that BuildPalette reserves.
constexpr const char* kPaletteBase[] = {"#672123", "#800000", "#A80000", "#FF0000", "#FA6105", "#F2970D", "#F2BE0D",
                                        "#F4F40B", "#C0EB14", "#80EB14", "#35CA35", "#68A82F", "#008000", "#279C9C",
                                        "#2DD5D9", "#2BBCDB", "#2B95DB", "#1D71A9", "#2D35D9", "#642CDA", "#9527DE",
                                        "#CD25E0", "#D92DA5", "#D72F6D", "#9D1E4E", "#949494"};

// Rows of the 104-pixel sample bitmap read for the gradient rows.
int32_t ColdSampleRow(int K) { return 5 * K / 2; }  // 2, 5, 7, 10 ... 47
// With K from 1 to 19 the last row read is 95 of 104, which is band 235 of 255, so a wide gradient
// row stops short of its target. The cold sampling ends at row 47, band 116, less than halfway.
int32_t WideSampleRow(int K) { return 5 * K; }      // 5, 10 ... 95

}  // namespace

bool IsHTMLColor(std::string_view Text) {
  // The size is tested before Text[0], so an empty text is never indexed. Seven characters without
  // a leading "#" fall through to the size test and fail there.
  if (Text.size() == 7 && Text[0] == '#')
    Text.remove_prefix(1);
  else if (Text.size() != 6)
    return false;
  // This also rejects a six-character text such as "#ff800", whose "#" is not a digit.
  return std::all_of(Text.begin(), Text.end(), IsHexDigit);
}

std::string HTMLToColorString(std::string_view Text) {
  if (!IsHTMLColor(Text)) return "clWhite";
  if (Text[0] == '#') Text.remove_prefix(1);
  // HTML puts red first and the colour text puts blue first, so the pairs are swapped: "ff8000"
  // gives "00", "80", "ff", hence "$000080ff".
  return "$00" + std::string(Text.substr(4, 2)) + std::string(Text.substr(2, 2)) + std::string(Text.substr(0, 2));
}

std::string ColorToHTML(TColor Color) {
  const TColor C = Resolve(Color);
  // Exactly "#", six digits and the terminating zero; R, G and B are masked to one byte, so no
  // channel prints more than two digits.
  char Buf[8];
  std::snprintf(Buf, sizeof Buf, "#%02X%02X%02X", R(C), G(C), B(C));
  return Buf;
}

TColor LightenColor(TColor Color, uint8_t Amount, int32_t Divisor) {
  const TColor C = Resolve(Color);
  // MulDiv rounds to the nearest whole number: for a channel of 0 with 5 of 100, 12.75 becomes 13,
  // so #FF0000 turns into #FF0D0D. Amount must lie within a positive Divisor, or a channel can
  // leave the range Rgb needs.
  auto L = [&](int V) { return V + MulDiv(255 - V, Amount, Divisor); };
  return Rgb(L(R(C)), L(G(C)), L(B(C)));
}

TColor DarkenColor(TColor Color, uint8_t Amount, int32_t Divisor) {
  const TColor C = Resolve(Color);
  // The same rounding as in LightenColor: 255 loses 13 at 5 of 100 and becomes 242, so #FF0000
  // turns into #F20000. Amount equal to Divisor gives black.
  auto D = [&](int V) { return V - MulDiv(V, Amount, Divisor); };
  return Rgb(D(R(C)), D(G(C)), D(B(C)));
}

TColor LightenColorPercent(TColor Color, int32_t Percent) {
  // The cast truncates where MulDiv would round. For #336699 at 5 percent red gains 10 of 10.2,
  // green 7 of 7.65 and blue 2 of 2.55, which gives #3D6D9B. The channels are read without
  // Resolve, so Color is expected to be a plain RGB value.
  auto L = [&](int V, double Scale) { return V + int((255 - V) * double(Percent) / 100.0 * Scale); };
  return Rgb(L(R(Color), 1), L(G(Color), 1), L(B(Color), 0.5));
}

TColor InvertColor(TColor Color) { return Rgb(255 - R(Color), 255 - G(Color), 255 - B(Color)); }

TColor DesaturateColor(TColor Color) {
  const int Lo = std::min({R(Color), G(Color), B(Color)});
  const int Hi = std::max({R(Color), G(Color), B(Color)});
  // Only the extremes count; the middle channel has no influence. #336699 has 51 and 153, so the
  // grey is 51 + 102 / 2 = 102, or #666666. A colour that is already grey comes back unchanged.
  const int M = Lo + (Hi - Lo) / 2;
  return Rgb(M, M, M);
}

TColor GradientBandColor(TColor From, TColor To, int32_t Band) {
  const TColor F = Resolve(From), T = Resolve(To);
  // Dividing by 255 rather than 256 makes band 0 exactly From and band 255 exactly To. Z - A may
  // be negative: from white to black, band 13 gives 255 - 13 = 242.
  auto Mix = [&](int A, int Z) { return A + MulDiv(Band, Z - A, 255); };
  return Rgb(Mix(R(F), R(T)), Mix(G(F), G(T)), Mix(B(F), B(T)));
}

void DrawGradient(TColor From, TColor To, TCanvas* Canvas) {
  const TRect Clip = Canvas->GetClipRect();
  const int32_t H = Clip.bottom - Clip.top;
  Canvas->GetPen()->SetStyle(psSolid);
  Canvas->GetPen()->SetMode(pmCopy);
  for (int32_t I = 0; I < 256; ++I) {
    // Each band ends where the next begins, so rounding leaves neither gaps nor overlaps.
    // GradientBandAtRow repeats this formula for a height of 104; change both together.
    const TRect Band{0, MulDiv(I, H, 256), Clip.right - Clip.left, MulDiv(I + 1, H, 256)};
    // Below 256 rows some bands round to no height. At 104 rows band 0 runs from 0 to 0 and is
    // skipped, so the top row shows band 1.
    if (Band.bottom <= Band.top) continue;
    Canvas->GetBrush()->SetColor(GradientBandColor(From, To, I));
    Canvas->FillRect(Band);
  }
}

std::string TextAfterTab(std::string_view Text) {
  const size_t Tab = Text.find('\t');
  // Later tabs stay in the result: "aqua\tx\ty" gives "x\ty". A tab at the very end gives an empty
  // text, the same as no tab.
  return Tab == std::string_view::npos ? std::string() : std::string(Text.substr(Tab + 1));
}

bool IsCtrlDown() { return GetAsyncKeyState(VK_CONTROL) != 0; }

int32_t GradientBandAtRow(int32_t Y) {
  // Searches for the band whose rounded edges enclose the row. For row 2, band 6 starts at 2.44,
  // rounded to 2, and band 7 at 2.84, rounded to 3, so the answer is 6.
  for (int32_t I = 0; I < 256; ++I)
    if (MulDiv(I, 104, 256) <= Y && MulDiv(I + 1, 104, 256) > Y) return I;
  // Reached only for rows outside 0 to 103, which no band covers.
  return 255;
}

// Fills all seven rows, each with the unchanged colour at one end and 19 computed squares running
// away from it.
TShadeRows ShadeRows(TColor Color) {
  TShadeRows Rows{};
  // Square k of a row (1-based) is index k - 1. Rows that end in the colour fill from the
  // right.
  auto Gradient = [&](TShadeRow Row, TColor Target, bool FromRight, int32_t (*Sample)(int)) {
    auto& Squares = Rows[Row];
    // The colour itself is stored directly, since sampling would not return it exactly: even the
    // top row of the sample is band 1, not band 0.
    Squares[FromRight ? 19 : 0] = Color;
    for (int K = 1; K <= 19; ++K)
      Squares[FromRight ? 19 - K : K] = GradientBandColor(Color, Target, GradientBandAtRow(Sample(K)));
  };
  Gradient(srCold, Rgb(32, 121, 159), false, ColdSampleRow);
  Gradient(srWarm, Rgb(255, 255, 0), true, ColdSampleRow);
  Gradient(srDark, Rgb(0, 0, 0), false, WideSampleRow);
  Gradient(srLight, Rgb(255, 255, 255), true, WideSampleRow);
  // The target is the colour's own grey, so for a colour that is already grey all 20 squares are
  // equal.
  Gradient(srSatur, DesaturateColor(Color), false, WideSampleRow);
  Gradient(srMoreDark, Rgb(128, 128, 192), false, WideSampleRow);
  auto& More = Rows[srMoreLight];
  More[19] = Color;
  // Steps of 5 to 95 percent, running leftwards from the colour. Blue moves half as far, so the
  // left end turns yellowish: #336699 ends as #F4F7C9 at index 0.
  for (int K = 1; K <= 19; ++K) More[19 - K] = LightenColorPercent(Color, 5 * K);
  return Rows;
}

const std::vector<TColorsNamed>& NamedColors() {
  // Built once, on the first call; later calls return the same vector, so references to it stay
  // valid while the program runs.
  static const std::vector<TColorsNamed> Colors = [] {
    std::vector<TColorsNamed> V;
    for (const TNamedRow& Row : kNamedColors) V.push_back({Cp1251(Row.Name), Row.Code, Row.ColorText});
    return V;
  }();
  return Colors;
}

// StringToColor takes both "$00BBGGRR" texts and names such as "clWhite", which lets the fallback
// of HTMLToColorString pass through here as white.
TColor ColorOfText(std::string_view ColorText) { return StringToColor(ColorText); }

std::vector<TColorsNamed> BuildPalette() {
  std::vector<TColorsNamed> Palette;
  // 26 base colours plus 40 shades of each: 26 * 41 = 1066.
  Palette.reserve(26 * 41);
  for (const char* Code : kPaletteBase) Palette.push_back({"", Code, ""});
  for (const char* Code : kPaletteBase) {
    const TColor C = ColorOfText(HTMLToColorString(Code));
    // Counts down from 100 percent, so each group starts with black and ends nearest its base
    // colour. For base b, counted from 0, shade K lands at index 26 + 40 * b + 20 - K; for
    // #672123, K = 10 is entry 36, #331011.
    for (int K = 20; K >= 1; --K) Palette.push_back({"", ColorToHTML(DarkenColor(C, uint8_t(5 * K), 100)), ""});
    // Continues from 5 percent up to white. The largest amount, 100, fits the uint8_t parameter.
    for (int K = 1; K <= 20; ++K) Palette.push_back({"", ColorToHTML(LightenColor(C, uint8_t(5 * K), 100)), ""});
  }
  return Palette;
}

}  // namespace klv::aids

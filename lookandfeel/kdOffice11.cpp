// The Office11 colour scheme and its drawing routines.
#include "lookandfeel/kdOffice11.h"

#include <algorithm>
#include <memory>
#include <string>

#include "lookandfeel/kcGraphics.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"

// Builds a shared table of colours, with brushes and bitmaps made from it, and draws gradients,
// frames, grip dots and arrows in those colours. The table comes from fixed values under a
// recognised Luna theme and is otherwise mixed from the system colours. The first acquire fills
// the table and then creates the brushes, which depend on it; the last release frees brushes and
// bitmaps but leaves the colours. A refresh rebuilds the colours, and the brushes too while there
// are users. Drawing with a missing brush falls back to the table.
TColor Office11Colors[Office11ColorCount];
// The share used by FillMidGradientRect; BuildOffice11Colors replaces this starting value with the
// one for the current scheme.
int32_t Office11GradientPercent = 75;
HBRUSH Office11Brushes[Office11BrushCount];
// These three pointers only borrow the bitmaps held by gExpand, gMinus and gPlus, so callers must
// not delete them. They are null while the scheme has no users, and a refresh replaces them.
TBitmap* Office11ExpandBitmap = nullptr;
TBitmap* Office11ExpandButtonMinusBitmap = nullptr;
TBitmap* Office11ExpandButtonPlusBitmap = nullptr;

namespace {

bool gLuna = false;
// Acquires not yet matched by a release; the brushes and bitmaps exist while this is above zero.
int32_t gUsers = 0;

// A COLORREF keeps red in the lowest byte, so shifts 0, 8 and 16 give red, green and blue.
int Ch(COLORREF C, int Shift) { return static_cast<int>((C >> Shift) & 0xFF); }
// Channels are masked, not clamped: 256 would turn into 0. Sums that can leave the range are
// therefore limited before they get here.
COLORREF Pack(int R, int G, int B) {
  return static_cast<COLORREF>(R & 0xFF) | static_cast<COLORREF>(G & 0xFF) << 8 | static_cast<COLORREF>(B & 0xFF) << 16;
}

// A Luna table value, or an entry of the same table.
struct TEntry {
  enum Kind { Value, Same, Formula } K;
  uint32_t V[3];  // blue, olive, silver values; for Same: the entry number in V[0]
};

// Changes only ASCII letters, which is enough for the fixed theme names it is compared with and
// does not depend on the locale.
std::u16string Upper(std::u16string S) {
  for (auto& C : S)
    if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
  return S;
}

// Uses the stock DC brush, so there is no brush to create or delete for each band of a gradient.
// The DC's brush colour stays changed afterwards.
void FillBand(HDC DC, const RECT& R, COLORREF C) {
  SetDCBrushColor(DC, C);
  FillRect(DC, &R, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// A resource that cannot be loaded yields an empty bitmap instead of an exception, so the scheme
// can still be built without it.
std::unique_ptr<TBitmap> LoadBitmapOrEmpty(const char* Name) {
  auto B = std::make_unique<TBitmap>();
  try {
    B->LoadFromResourceName(nullptr, Name);
  } catch (const Exception&) {
    B->SetSize(0, 0);
  }
  return B;
}

std::unique_ptr<TBitmap> gExpand, gMinus, gPlus;

// Maps the picture's red values onto a ramp between two scheme colours. The first pass finds the
// lowest and highest red; the second turns the lowest into Dark and the highest into entry 2. With
// a range of 50 to 250, a red of 150 gives 50 percent, an even mix. Black pixels and those in the
// transparent colour keep their value in both passes.
void RecolorExpandBitmap(TBitmap& B) {
  if (B.GetEmpty()) return;
  // The loops read each pixel as 32 bits, so the format must be set before the first ScanLine.
  B.SetPixelFormat(pf32bit);
  const int W = B.GetWidth(), H = B.GetHeight();
  // The top-left pixel defines the transparent colour.
  const uint32_t Transparent = B.ScanLine(0)[0] & 0xFFFFFF;
  int Low = 255, High = 1;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const uint32_t P = B.ScanLine(Y)[X] & 0xFFFFFF;
      if ((X == 0 && Y == 0) || P == Transparent || P == 0) continue;
      const int Red = static_cast<int>(P >> 16);
      Low = std::min(Low, Red);
      High = std::max(High, Red);
    }
  TColor Dark = Office11Colors[3];
  // If both ends of the ramp were the same colour the picture would become a flat patch, so black
  // or white stands in for the dark end.
  if (Dark == Office11Colors[2]) Dark = Office11Colors[2] == clBlack ? clWhite : clBlack;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      uint32_t& P = B.ScanLine(Y)[X];
      const uint32_t V = P & 0xFFFFFF;
      if ((X == 0 && Y == 0) || V == Transparent || V == 0) continue;
      const int Red = static_cast<int>(V >> 16);
      // With a single red value, High equals Low; the test avoids dividing by zero and gives plain
      // Dark.
      const COLORREF C = static_cast<COLORREF>(
          MixColors(Office11Colors[2], Dark, High > Low ? MulDiv(Red - Low, 100, High - Low) : 0));
      // Bitmap pixels hold red in the third byte and COLORREF holds it in the first, so the
      // channels change places. The top byte is kept.
      P = (P & 0xFF000000u) | static_cast<uint32_t>(Ch(C, 0)) << 16 | static_cast<uint32_t>(Ch(C, 8)) << 8 |
          static_cast<uint32_t>(Ch(C, 16));
    }
}

void BuildOffice11Brushes() {
  // A number from 0 up is a colour entry. A negative one shares the brush at that index: slot 11
  // holds -4 and reuses brush 4. The shared slot must come later than the one it copies, because
  // the loop runs upwards.
  static const int Entries[Office11BrushCount] = {18, 19, 20, 21, 31, 41, 40, 46, 47, 48, 38, -4, 49, -6, -10, 55};
  for (int I = 0; I < Office11BrushCount; ++I)
    Office11Brushes[I] =
        Entries[I] >= 0 ? CreateSolidBrush(ColorToRGB(Office11Colors[Entries[I]])) : Office11Brushes[-Entries[I]];
  gExpand = LoadBitmapOrEmpty("KDSUBMENUEXPAND");
  RecolorExpandBitmap(*gExpand);
  gMinus = LoadBitmapOrEmpty("KDEXPANDBUTTON_MINUS");
  gPlus = LoadBitmapOrEmpty("KDEXPANDBUTTON_PLUS");
  Office11ExpandBitmap = gExpand.get();
  Office11ExpandButtonMinusBitmap = gMinus.get();
  Office11ExpandButtonPlusBitmap = gPlus.get();
}

void FreeOffice11Brushes() {
  // Marks the slots that borrow another slot's handle (11, 13 and 14), so that no brush is deleted
  // twice. It must agree with the negative numbers in BuildOffice11Brushes.
  static const bool Shared[Office11BrushCount] = {false, false, false, false, false, false, false, false,
                                                  false, false, false, true,  false, true,  true,  false};
  for (int I = 0; I < Office11BrushCount; ++I) {
    if (!Shared[I] && Office11Brushes[I]) DeleteObject(Office11Brushes[I]);
    Office11Brushes[I] = nullptr;
  }
  // The borrowed pointers are cleared before their bitmaps are destroyed.
  Office11ExpandBitmap = Office11ExpandButtonMinusBitmap = Office11ExpandButtonPlusBitmap = nullptr;
  gExpand.reset();
  gMinus.reset();
  gPlus.reset();
}

}  // namespace

// Adds weighted shares of the face, highlight and window colours, channel by channel. Shares may
// be negative: with -15, 29 and 86, channels of 240, 0 and 255 give -36 + 0 + 219 = 183. The clamp
// catches sums outside a byte. A pure black or white face skips the blend and returns the
// highlight colour.
TColor Office11LightColor(int32_t FacePercent, int32_t HighlightPercent, int32_t WindowPercent) {
  const COLORREF Face = ColorToRGB(clBtnFace), High = ColorToRGB(clHighlight), Win = ColorToRGB(clWindow);
  if (Face == 0 || Face == 0xFFFFFF) return static_cast<TColor>(High);
  int V[3];
  for (int I = 0; I < 3; ++I) {
    const int S = I * 8;
    V[I] = std::clamp(MulDiv(Ch(Face, S), FacePercent, 100) + MulDiv(Ch(High, S), HighlightPercent, 100) +
                          MulDiv(Ch(Win, S), WindowPercent, 100),
                      0, 255);
  }
  return static_cast<TColor>(Pack(V[0], V[1], V[2]));
}

// Percent is the share of Color1, and Color2 gets the rest: white over black at 20 gives 51 in
// each channel. The result goes through NearestScreenColor, so on screens with few colours it may
// differ from the exact mix.
TColor MixColors(TColor Color1, TColor Color2, int32_t Percent) {
  const COLORREF A = ColorToRGB(Color1), B = ColorToRGB(Color2);
  int V[3];
  for (int I = 0; I < 3; ++I) {
    const int S = I * 8;
    V[I] = std::min(255, MulDiv(Ch(B, S), 100 - Percent, 100) + MulDiv(Ch(A, S), Percent, 100));
  }
  return NearestScreenColor(static_cast<TColor>(Pack(V[0], V[1], V[2])));
}

bool ButtonFaceIsBlack() { return ColorToRGB(clBtnFace) == 0; }
bool ButtonFaceIsWhite() { return ColorToRGB(clBtnFace) == 0xFFFFFF; }
bool IsBlackFaceDarkText() { return ButtonFaceIsBlack() && ColorToRGB(clBtnText) != 0xFFFFFF; }

// Returns 1, 2 or 3, which BuildOffice11Colors uses as the column of its table plus one. A failed
// query, another theme file or an unknown colour name gives 0, meaning system colours.
int32_t DetectLunaColorScheme() {
  if (!VisualStylesUsable()) return 0;
  char16_t File[1024], Color[1024], Size[1024];
  if (GetCurrentThemeName(File, 1024, Color, 1024, Size, 1024) != S_OK) return 0;
  std::u16string F(File);
  const size_t Slash = F.find_last_of(u"\\/");
  // Only the file name counts, so the theme may be installed in any folder.
  if (Slash != std::u16string::npos) F = F.substr(Slash + 1);
  if (Upper(F) != u"LUNA.MSSTYLES") return 0;
  const std::u16string C = Upper(Color);
  if (C == u"NORMALCOLOR") return 1;
  if (C == u"HOMESTEAD") return 2;
  if (C == u"METALLIC") return 3;
  return 0;
}

// Fills the entries in an order that matters: copies and mixes read entries written earlier in the
// same run. When adding or moving one, keep its sources ahead of it.
void BuildOffice11Colors() {
  const int32_t Scheme = DetectLunaColorScheme();
  gLuna = VisualStylesUsable() && Scheme != 0;
  static const int32_t Percents[4] = {75, 41, 125, 40};
  // Slot 0 serves the system colours; 1 to 3 follow the scheme numbers.
  Office11GradientPercent = Percents[gLuna ? Scheme : 0];
  TColor* E = Office11Colors;
  auto Nearest = [](TColor C) { return NearestScreenColor(C); };
  if (gLuna) {
    // Values per scheme (blue, olive, silver); 0xFF000000 + n: the value of entry n.
    constexpr uint32_t Ref = 0xFF000000u;
    static const uint32_t T[Office11ColorCount][3] = {{0x00F5BE9E, 0x00A7D9D9, 0x00E5D7D7},
                                                      {0x00F9DAC3, 0x00E4F0F2, 0x00F7F3F3},
                                                      {0x00FEECDD, 0x00DEF7F4, 0x00FAF4F3},
                                                      {0x00E2A981, 0x0091C6B7, 0x00B59799},
                                                      {0x00F1A675, 0x008CC2B0, 0x00C8B2B3},
                                                      {0x00D3F8FF, 0x00D3F8FF, 0x00D3F8FF},
                                                      {0x005295FE, 0x005295FE, 0x005295FE},
                                                      {0x00913500, 0x006B7760, 0x00927476},
                                                      {0x0076C1FF, 0x0076C1FF, 0x0076C1FF},
                                                      {0x0098DDFF, 0x0098DDFF, 0x0098DDFF},
                                                      {0x009C613B, 0x00588060, 0x00947C7C},
                                                      {0x00E0A47B, 0x008FC4B5, 0x00B09193},
                                                      {0, 0, 0},
                                                      {0, 0, 0},
                                                      {0, 0, 0},
                                                      {0, 0, 0},
                                                      {0, 0, 0},
                                                      {0, 0, 0},  // 12-17: mixes
                                                      {0x00764127, 0x00335E51, 0x00755454},
                                                      {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
                                                      {0x00CB8C6A, 0x00588060, 0x008F6D6E},
                                                      {0x00FFF9F1, 0x00DEF7F4, 0x00FFFFFF},
                                                      {0x00000000, 0x00000000, 0x00000000},
                                                      {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
                                                      {0x00C9662A, 0x005E8674, 0x0099797A},
                                                      {0x00F9DBC4, 0x00ADDEE1, 0x00E4DADB},
                                                      {Ref + 2, Ref + 2, Ref + 2},
                                                      {Ref + 24, Ref + 24, Ref + 24},
                                                      {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
                                                      {0x00000000, 0x00000000, 0x00000000},
                                                      {0x00000000, 0x00000000, 0x00000000},
                                                      {0x00F6F6F6, 0x00EEF4F4, 0x00FFFAFD},
                                                      {Ref + 2, Ref + 2, Ref + 2},
                                                      {Ref + 3, Ref + 3, Ref + 3},
                                                      {Ref + 2, Ref + 2, Ref + 2},
                                                      {Ref + 3, Ref + 3, Ref + 3},
                                                      {0, 0, 0},
                                                      {0, 0, 0},  // 36, 37: mixes
                                                      {0x00962D00, 0x005E8D75, 0x00947C7C},
                                                      {Ref + 31, Ref + 31, Ref + 31},
                                                      {0x00C2EEFF, 0x00C2EEFF, 0x00C2EEFF},
                                                      {0x00800000, 0x00385D3F, 0x006F4B4B},
                                                      {0x00CCF4FF, 0x00CCF4FF, 0x00CCF4FF},
                                                      {0x0091D0FF, 0x0091D0FF, 0x0091D0FF},
                                                      {0x008ED3FF, 0x008ED3FF, 0x008ED3FF},
                                                      {0x004E91FE, 0x004E91FE, 0x004E91FE},
                                                      {0x00FCE1CB, 0x00B6E3D8, 0x00E7D3D6},
                                                      {0x006FC0FF, 0x006FC0FF, 0x006FC0FF},
                                                      {0x003E80FE, 0x003E80FE, 0x003E80FE},
                                                      {0x00F0C7A9, 0x009FD4C5, 0x00D3C0C0},
                                                      {Ref + 40, Ref + 40, Ref + 40},
                                                      {0x00000000, 0x00000000, 0x00000000},
                                                      {0x008D8D8D, 0x008D8D8D, 0x008D8D8D},
                                                      {Ref + 38, Ref + 38, Ref + 38},
                                                      {Ref + 0, Ref + 0, Ref + 0},
                                                      {Ref + 15, Ref + 15, Ref + 15},
                                                      {Ref + 28, Ref + 28, Ref + 28},
                                                      {Ref + 38, Ref + 38, Ref + 38},
                                                      {0x00FBDABE, 0x0091BAAF, 0x00EBE5E5},
                                                      {0x0094E6FB, 0x0094E6FB, 0x0094E6FB},
                                                      {0x00962D00, 0x00588060, 0x00947C7C},
                                                      {0x00FADAC4, 0x00E4F1F2, 0x00F7F3F3}};
    auto Value = [&](int I) {
      // A value from Ref up is a link, not a colour: Ref + 31 in row 39 copies E[31]. Links must
      // point to entries already filled in this run, or they would pick up colours of the previous
      // scheme.
      const uint32_t V = T[I][Scheme - 1];
      return V >= Ref ? E[V - Ref] : static_cast<TColor>(V);
    };
    for (int I = 0; I <= 11; ++I) E[I] = Value(I);
    for (int I = 12; I <= 14; ++I) E[I] = MixColors(E[I - 8], E[2], 90);
    // Entries 7 to 9 are mixed half and half with entry 11, so the first twelve must be in place.
    for (int I = 15; I <= 17; ++I) E[I] = MixColors(E[I - 8], E[11], 50);
    for (int I = 18; I <= 35; ++I) E[I] = Value(I);
    E[36] = MixColors(E[2], clBlack, 92);
    E[37] = MixColors(E[35], clBlack, 92);
    for (int I = 38; I < Office11ColorCount; ++I) E[I] = Value(I);
    return;
  }
  // Plain system colours are stored in symbolic form and resolved by ColorToRGB when drawn,
  // whereas the mixes are fixed RGB values that need a refresh after a system colour change.
  E[0] = clBtnFace;
  E[1] = MixColors(clBtnFace, clWindow, 20);
  E[2] = MixColors(clBtnFace, clWindow, 22);
  E[3] = MixColors(clBtnFace, clWindow, 96);
  E[4] = MixColors(clBtnShadow, clWindow, 74);
  E[5] = Nearest(Office11LightColor(-15, 29, 86));
  E[6] = Nearest(Office11LightColor(42, 11, 47));
  E[7] = clBtnShadow;
  E[8] = E[5];
  E[9] = E[6];
  E[10] = MixColors(clBtnFace, clWindow, 85);
  E[11] = clBtnFace;
  // Here the sources are entries 7 to 9 and the window colour, unlike the Luna branch, which mixes
  // entries 4 to 6 with entry 2.
  for (int I = 12; I <= 14; ++I) E[I] = MixColors(E[I - 5], clWindow, 50);
  for (int I = 15; I <= 17; ++I) E[I] = MixColors(E[I - 8], E[11], 50);
  E[18] = MixColors(clBtnShadow, clWindow, 76);
  E[19] = clWindow;
  E[20] = MixColors(clBtnShadow, clWindow, 70);
  E[21] = 0x00FFFFFF;
  E[22] = clBtnText;
  E[23] = clWindow;
  E[24] = clBtnShadow;
  E[25] = E[3];
  E[26] = E[2];
  E[27] = E[24];
  E[28] = clBtnHighlight;
  E[29] = clBtnText;
  E[30] = clBtnText;
  E[31] = clWindow;
  E[32] = E[2];
  E[33] = E[3];
  E[34] = E[2];
  E[35] = E[3];
  E[36] = MixColors(E[2], clBlack, 92);
  E[37] = MixColors(E[35], clBlack, 92);
  E[38] = clBtnShadow;
  E[39] = E[31];
  E[40] = Nearest(Office11LightColor(-2, 30, 72));
  E[41] = clHighlight;
  E[42] = E[40];
  E[43] = E[40];
  E[47] = Office11LightColor(41, 11, 48);
  // Set ahead of 44 and 45 because both copy it.
  E[48] = Nearest(Office11LightColor(14, 44, 40));
  E[44] = E[48];
  E[45] = E[48];
  E[46] = E[3];
  E[49] = E[46];
  E[50] = E[40];
  E[51] = clBtnText;
  E[52] = clGrayText;
  E[53] = E[38];
  E[54] = E[0];
  E[55] = E[15];
  E[56] = E[28];
  E[57] = E[38];
  E[58] = clBtnFace;
  E[59] = E[47];
  E[60] = E[38];
  E[61] = E[0];
}

TkdOffice11MarkColors Office11MarkColors(int32_t AState) {
  // The state picks the same place in three groups of three entries, so state 1 gives entries 5, 8
  // and 13. Clamping keeps other states inside the groups.
  const int32_t S = std::clamp(AState, 0, 2);
  return {Office11Colors[4 + S], Office11Colors[7 + S], Office11Colors[12 + S]};
}

// Each call needs one ReleaseOffice11Scheme. Only the first user pays for the build, and the
// colours come first because the brushes and the recoloured bitmap read them.
void AcquireOffice11Scheme() {
  if (gUsers == 0) {
    BuildOffice11Colors();
    BuildOffice11Brushes();
  }
  ++gUsers;
}

// The colours are rebuilt even without users, but brushes are made only if someone holds the
// scheme. The old handles are deleted here, so callers must read them from Office11Brushes again
// instead of keeping copies.
void RefreshOffice11Scheme() {
  BuildOffice11Colors();
  if (gUsers > 0) {
    FreeOffice11Brushes();
    BuildOffice11Brushes();
  }
}

void ReleaseOffice11Scheme() {
  // A release without a matching acquire is ignored, so the count never drops below zero.
  if (gUsers > 0 && --gUsers == 0) FreeOffice11Brushes();
}

int32_t Office11SchemeUsers() { return gUsers; }
bool IsOffice11LunaScheme() { return gLuna; }

namespace {
// Start is the first pixel along the gradient, N its length in pixels and K the number of colour
// bands, at most 256.
struct TGradient {
  int32_t Start, N, K;
};
TGradient GradientOf(const RECT& R, bool Horizontal) {
  const int32_t N = Horizontal ? R.right - R.left : R.bottom - R.top;
  return {Horizontal ? R.left : R.top, N, std::min(N, 256)};
}
COLORREF BandColor(COLORREF A, COLORREF B, int32_t I, int32_t K) {
  // One band takes colour 1 (the system's product-quotient would divide by zero).
  if (K <= 1) return A;
  int V[3];
  // Dividing by K - 1 makes band 0 exactly A and the last band exactly B. From 100 to 200 in 5
  // bands, band 2 is 100 + 2 * 100 / 4 = 150.
  for (int C = 0; C < 3; ++C) V[C] = Ch(A, C * 8) + MulDiv(I, Ch(B, C * 8) - Ch(A, C * 8), K - 1);
  return Pack(V[0], V[1], V[2]);
}
RECT BandRect(const RECT& R, bool Horizontal, int32_t From, int32_t To) {
  return Horizontal ? RECT{From, R.top, To, R.bottom} : RECT{R.left, From, R.right, To};
}
}  // namespace

void FillGradientRect(HDC DC, const RECT& R, TColor Color1, TColor Color2, bool Horizontal) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  const COLORREF A = ColorToRGB(Color1), B = ColorToRGB(Color2);
  if (A == B) {
    FillBand(DC, R, A);
    return;
  }
  const TGradient G = GradientOf(R, Horizontal);
  const int32_t End = G.Start + G.N;
  for (int32_t I = 0; I < G.K; ++I) {
    // Each band ends where the next one begins, so rounding leaves no gaps. Over 300 pixels with
    // 256 bands, band 1 covers pixels 1 to 2 and band 2 covers 2 to 4, edges excluded at the end.
    const int32_t From = G.Start + MulDiv(I, G.N, G.K), To = G.Start + MulDiv(I + 1, G.N, G.K);
    if (To > From) FillBand(DC, BandRect(R, Horizontal, From, std::min(To, End)), BandColor(A, B, I, G.K));
    if (To >= End) break;
  }
}

// Runs from Color1 to Color2 through a shifted middle colour, in two straight ramps.
// Office11GradientPercent says how far the first half gets: 100 would be the plain midpoint, less
// keeps the middle closer to Color1.
void FillMidGradientRect(HDC DC, const RECT& R, TColor Color1, TColor Color2, bool Horizontal) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  const COLORREF A = ColorToRGB(Color1), B = ColorToRGB(Color2);
  if (A == B) {
    FillBand(DC, R, A);
    return;
  }
  const TGradient G = GradientOf(R, Horizontal);
  const int32_t H = G.N / 2, End = G.Start + G.N;
  int D[3], E[3], S[3] = {0, 0, 0};
  for (int C = 0; C < 3; ++C) {
    // Divided by 200 because the middle is half way. From 200 to 100 at 75 percent, D is 38 after
    // rounding and the middle becomes 162 instead of 150.
    D[C] = MulDiv(Ch(A, C * 8) - Ch(B, C * 8), Office11GradientPercent, 200);
    E[C] = MulDiv(D[C], G.N, H);
  }
  for (int32_t I = 0; I < G.K; ++I) {
    int V[3];
    for (int C = 0; C < 3; ++C) {
      const int C1 = Ch(A, C * 8), C2 = Ch(B, C * 8);
      if (I < H) {
        V[C] = C1 + MulDiv(I, -E[C], G.K - 1);
      } else if (I == H) {
        V[C] = C1 - D[C];
        // The value the second ramp would have at band 0 if extended backwards. With the same
        // numbers and a length of 100 it is 62 * 2 + 100 = 224, so the last band lands on 100. The
        // later bands depend on it, so the loop must pass the middle before them.
        S[C] = MulDiv(C1 - D[C] - C2, G.N, H) + C2;
      } else {
        V[C] = S[C] + MulDiv(I, C2 - S[C], G.K - 1);
      }
    }
    const int32_t From = G.Start + MulDiv(I, G.N, G.K), To = G.Start + MulDiv(I + 1, G.N, G.K);
    if (To > From) FillBand(DC, BandRect(R, Horizontal, From, std::min(To, End)), Pack(V[0], V[1], V[2]));
    if (To >= End) break;
  }
}

// Gives the colour FillGradientRect uses around a coordinate, for painting that must blend into a
// gradient. In a 300-pixel run starting at 0, coordinate 150 gives 129 - 1 = band 128. Coordinates
// before the start take band 0; an empty run gives Color1.
TColor GradientColorAt(const RECT& R, int32_t Coordinate, TColor Color1, TColor Color2, bool Horizontal) {
  const TGradient G = GradientOf(R, Horizontal);
  if (G.N <= 0) return static_cast<TColor>(ColorToRGB(Color1));
  const int32_t I = std::max(0, MulDiv(Coordinate - G.Start + 1, G.K, G.N) - 1);
  return static_cast<TColor>(BandColor(ColorToRGB(Color1), ColorToRGB(Color2), I, G.K));
}

void FillRectColor(HDC DC, const RECT& R, TColor Color) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  FillBand(DC, R, ColorToRGB(Color));
}

void FrameRectColor(HDC DC, const RECT& R, TColor Color) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  SetDCBrushColor(DC, ColorToRGB(Color));
  FrameRect(DC, &R, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void FrameHotRect(HDC DC, const RECT& R) {
  // Brush 5 is made from entry 41, so the fallback draws the same frame when the brushes are not
  // built. On a black button face the highlight text colour is used instead.
  if (ButtonFaceIsBlack() || IsBlackFaceDarkText() || !Office11Brushes[5])
    FrameRectColor(DC, R, ButtonFaceIsBlack() || IsBlackFaceDarkText() ? clHighlightText : Office11Colors[41]);
  else
    FrameRect(DC, &R, Office11Brushes[5]);
}

namespace {
void Dot(HDC DC, int32_t X, int32_t Y) {
  // The squares overlap by one pixel and the dark one is painted last, so the light one shows only
  // as an edge at the lower right. A whole dot covers 3 by 3 pixels.
  const RECT Light{X + 1, Y + 1, X + 3, Y + 3}, Dark{X, Y, X + 2, Y + 2};
  if (Office11Brushes[1])
    FillRect(DC, &Light, Office11Brushes[1]);
  else
    FillBand(DC, Light, ColorToRGB(Office11Colors[19]));
  if (Office11Brushes[0])
    FillRect(DC, &Dark, Office11Brushes[0]);
  else
    FillBand(DC, Dark, ColorToRGB(Office11Colors[18]));
}
}  // namespace

void DrawGripDots(HDC DC, const RECT& R, bool Vertical) {
  const int32_t Run = Vertical ? R.bottom - R.top : R.right - R.left;
  if (Run <= 0 || R.right <= R.left || R.bottom <= R.top) return;
  // Dots sit every 4 pixels, and a leftover of 2 or 3 is halved to centre the row. A run of 23
  // leaves 3, so the shift is 1 and five dots start at 1, 5, 9, 13 and 17.
  int32_t Shift = Run % 4;
  if (Shift >= 2) Shift = Shift / 2;
  for (int32_t P = Shift; P + 4 <= Run; P += 4) {
    if (Vertical)
      Dot(DC, R.left, R.top + P);
    else
      Dot(DC, R.left + P, R.top);
  }
}

void DrawSizeGripDots(HDC DC, const RECT& R) {
  // The triangle of three, two and one dots reaches 12 pixels left and 11 up from the bottom-right
  // corner; a smaller rectangle gets nothing, so no dot falls outside it.
  if (R.right - R.left < 12 || R.bottom - R.top < 11) return;
  for (int32_t I = 0; I < 3; ++I) Dot(DC, R.right - 12 + 4 * I, R.bottom - 3);
  for (int32_t I = 0; I < 2; ++I) Dot(DC, R.right - 8 + 4 * I, R.bottom - 7);
  Dot(DC, R.right - 4, R.bottom - 11);
}

void DrawArrowTriangle(HDC DC, const RECT& R, bool Horizontal, int32_t Size, uint32_t StateFlags) {
  if (R.right <= R.left || R.bottom <= R.top || Size <= 0) return;
  TColor C;
  if (!(StateFlags & kdArrowEnabled))
    C = Office11Colors[52];
  else
    C = (StateFlags & kdArrowSelected) && ButtonFaceIsWhite() ? clWhite : Office11Colors[51];
  SetDCBrushColor(DC, ColorToRGB(C));
  const HBRUSH B = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  // Each line is 2 pixels shorter than the one before and the last is a single pixel: Size 3 gives
  // 5, 3 and 1.
  const int32_t Base = 2 * Size - 1;
  if (Horizontal) {  // points down
    const int32_t X0 = R.left + (R.right - R.left - Base) / 2, Y0 = R.top + (R.bottom - R.top - Size) / 2;
    for (int32_t I = 0; I < Size; ++I) {
      const RECT Row{X0 + I, Y0 + I, X0 + Base - I, Y0 + I + 1};
      FillRect(DC, &Row, B);
    }
  } else {  // points right
    const int32_t X0 = R.left + (R.right - R.left - Size) / 2, Y0 = R.top + (R.bottom - R.top - Base) / 2;
    for (int32_t I = 0; I < Size; ++I) {
      const RECT Col{X0 + I, Y0 + I, X0 + I + 1, Y0 + Base - I};
      FillRect(DC, &Col, B);
    }
  }
}

void DrawToolbarArrow(HDC DC, const RECT& R, bool Horizontal, uint32_t StateFlags) {
  // Leaves a margin of 8 pixels across or 6 down, then picks a size whose base fits the rest. A
  // width of 23 leaves 15, giving size 8 and a base of 15; a width of 16 leaves 8, giving size 3.
  // Tiny rectangles still get size 3, which may reach beyond them.
  const int32_t F = Horizontal ? R.right - R.left - 8 : R.bottom - R.top - 6;
  int32_t S = (F - 1) / 2 + (F % 2 != 0 ? 1 : 0);
  S = std::max(S, 3);
  DrawArrowTriangle(DC, R, Horizontal, S, StateFlags);
}

void DrawOffice11ArrowInRect(HDC DC, const RECT& R, bool Horizontal, bool Enabled, bool Hot, uint32_t) {
  DrawToolbarArrow(DC, R, Horizontal, (Enabled ? kdArrowEnabled : 0) | (Hot ? kdArrowSelected : 0));
}

// Takes the caller's Size as it is, while DrawOffice11ArrowInRect derives one from the rectangle.
// Both ignore the unnamed number.
void DrawOffice11Arrow(HDC DC, const RECT& R, bool Horizontal, bool Enabled, bool Hot, uint32_t, int32_t Size) {
  DrawArrowTriangle(DC, R, Horizontal, Size, (Enabled ? kdArrowEnabled : 0) | (Hot ? kdArrowSelected : 0));
}

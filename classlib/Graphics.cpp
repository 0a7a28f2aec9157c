// Colours and the graphics objects (font, pen, brush).
#include "classlib/Graphics.h"

#include <cstring>

#include "classlib/SysUtils.h"
#include "platform/win32_gdi.h"

// Translates colours between values, names and GDI RGB, and keeps fonts, pens and brushes as plain
// properties from which a GDI handle is built on demand. A setter that finds a real difference
// stores it and calls Changed, which notifies OnChange while the old handle still exists and then
// frees it; the next GetHandle builds a new one from the current properties. SetHandle runs the
// other way, reading the properties out of an existing GDI object and then owning it. Settings
// that are not part of a handle, the font colour and the pen mode, notify without freeing
// anything.
KLV_CLASS_IMPL(TGraphicsObject)
KLV_CLASS_IMPL(TFont)
KLV_CLASS_IMPL(TPen)
KLV_CLASS_IMPL(TBrush)
KLV_CLASS_IMPL(EInvalidGraphic)
KLV_CLASS_IMPL(EInvalidGraphicOperation)

// ---------------------------------------------------------------------------------------
// Colours.
namespace {

struct ColorName {
  TColor Value;
  const char* Name;
};

// Searched from the top in both directions. clLtGray and clDkGray have the same values as clSilver
// and clGray, so those values are written out under the latter names.
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

// Folds only A to Z, so the result does not depend on the locale.
bool SameAscii(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

COLORREF ColorToRGB(TColor Color) {
  // A system colour has the top bit set and is therefore negative as a TColor; the low byte is the
  // index. clWindow, 0x80000005, asks GetSysColor for index 5.
  if (Color < 0) return GetSysColor(static_cast<int>(static_cast<uint32_t>(Color) & 0xFF));
  return static_cast<COLORREF>(Color);
}

// Ident is left untouched when no name matches.
bool ColorToIdent(TColor Color, std::string& Ident) {
  for (const ColorName& C : kColorNames)
    if (C.Value == Color) {
      Ident = C.Name;
      return true;
    }
  return false;
}

bool IdentToColor(std::string_view Ident, TColor& Color) {
  for (const ColorName& C : kColorNames)
    if (SameAscii(C.Name, Ident)) {
      Color = C.Value;
      return true;
    }
  return false;
}

std::string ColorToString(TColor Color) {
  std::string S;
  if (ColorToIdent(Color, S)) return S;
  // The unsigned cast keeps a value with the top bit set at eight hex digits; 0x123456 becomes
  // "$00123456".
  return "$" + IntToHex(static_cast<uint32_t>(Color), 8);
}

TColor StringToColor(std::string_view S) {
  TColor C;
  if (IdentToColor(S, C)) return C;
  // "$XXXXXXXX" (up to eight hex digits, so the system colours' high bit fits) or a
  // decimal number in the 32-bit range.
  std::string Text(S);
  // The length limits count the "$", so one to eight digits are taken. A bad digit leads straight
  // to the exception, without a try at the decimal form.
  if (!Text.empty() && Text[0] == '$' && Text.size() >= 2 && Text.size() <= 9) {
    uint32_t V = 0;
    bool Ok = true;
    for (size_t i = 1; i < Text.size() && Ok; ++i) {
      const int D = klv::classlib::HexDigit(Text[i]);
      if (D < 0) Ok = false;
      V = V * 16 + static_cast<uint32_t>(D < 0 ? 0 : D);
    }
    // The cast keeps the bits: "$80000005" gives V = 0x80000005, which is clWindow.
    if (Ok) return static_cast<TColor>(V);
  } else {
    int64_t V;
    // Covers both the signed and the unsigned reading of 32 bits, so "-1" and "4294967295" yield
    // the same colour.
    if (TryStrToInt64(Text, V) && V >= INT32_MIN && V <= static_cast<int64_t>(UINT32_MAX))
      return static_cast<TColor>(static_cast<uint32_t>(V));
  }
  throw EConvertError(SInvalidInteger, {Text});
}

// ---------------------------------------------------------------------------------------
// TGraphicsObject.
void TGraphicsObject::Changed() {
  // The canvas listening here puts its stock object back into its context, so the
  // handle is no longer selected anywhere when it is freed.
  OnChange(this);
  FreeHandle();
}

// ---------------------------------------------------------------------------------------
// TFont.
namespace {
// Asked once: every canvas makes a font, and the screen's resolution does not change
// while the program runs.
int32_t ScreenPixelsPerInch() {
  static const int32_t Ppi = [] {
    HDC DC = CreateCompatibleDC(nullptr);
    // A memory context compatible with the screen is enough to ask for the resolution; 96 stands
    // in if it can't be made or reports nothing useful.
    const int V = DC ? GetDeviceCaps(DC, LOGPIXELSY) : 96;
    if (DC) DeleteDC(DC);
    return V > 0 ? V : 96;
  }();
  return Ppi;
}
// Computes A * B / C rounded to nearest, halves away from zero, for a positive C. The product is
// 64-bit so it can't overflow. Negative products are negated first because C++ division truncates
// towards zero: -11 * 72 / 96 gives -((792 + 48) / 96) = -8.
int32_t MulDivRound(int32_t A, int32_t B, int32_t C) {
  const int64_t P = static_cast<int64_t>(A) * B;
  return static_cast<int32_t>(P >= 0 ? (P + C / 2) / C : -((-P + C / 2) / C));
}
}  // namespace

TFont::TFont() : FName("MS Sans Serif"), FPixelsPerInch(ScreenPixelsPerInch()) {
  // Set in the body because FHeight is declared before FPixelsPerInch and would be initialised
  // before it in the initialiser list. Eight points at 96 pixels per inch give -11.
  FHeight = -MulDivRound(8, FPixelsPerInch, 72);
}

// Frees directly instead of through Changed, so destruction sends no OnChange. Each derived class
// must do this itself, since FreeHandle is pure in the base.
TFont::~TFont() { FreeHandle(); }

void TFont::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  // Null is what tells GetHandle to build a new handle, and it makes a second call harmless.
  FHandle = nullptr;
}

// Copies the fields directly rather than through the setters, so listeners get one notice. The
// handle is not shared, as each object deletes its own; OnChange and FPixelsPerInch also stay as
// they were. A null or non-TFont source goes to the base class.
void TFont::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TFont*>(Source)) {
    if (F == this) return;
    FName = F->FName;
    // Rescaled to keep the same point size at this font's resolution: -11 at 96 becomes -14 at
    // 120.
    FHeight = MulDivRound(F->FHeight, FPixelsPerInch, F->FPixelsPerInch);
    FStyle = F->FStyle;
    FColor = F->FColor;
    FCharset = F->FCharset;
    FPitch = F->FPitch;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

// IntToFontStyles must use the same bits; bold with strike-out is 1 + 8 = 9.
int32_t FontStylesToInt(TFontStyles Style) {
  int32_t Bits = 0;
  if (Style.Contains(fsBold)) Bits |= 1;
  if (Style.Contains(fsItalic)) Bits |= 2;
  if (Style.Contains(fsUnderline)) Bits |= 4;
  if (Style.Contains(fsStrikeOut)) Bits |= 8;
  return Bits;
}

TFontStyles IntToFontStyles(int32_t Bits) {
  TFontStyles Style;
  if (Bits & 1) Style.Include(fsBold);
  if (Bits & 2) Style.Include(fsItalic);
  if (Bits & 4) Style.Include(fsUnderline);
  if (Bits & 8) Style.Include(fsStrikeOut);
  return Style;
}

LOGFONTA TFont::GetLogFont() const {
  LOGFONTA LF{};
  LF.lfHeight = FHeight;
  LF.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  LF.lfItalic = FStyle.Contains(fsItalic);
  LF.lfUnderline = FStyle.Contains(fsUnderline);
  LF.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  LF.lfCharSet = FCharset;
  LF.lfOutPrecision = OUT_DEFAULT_PRECIS;
  LF.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  LF.lfQuality = DEFAULT_QUALITY;
  LF.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  // The face name field holds LF_FACESIZE bytes including the terminator, so a longer name is cut.
  const size_t N = std::min<size_t>(FName.size(), LF_FACESIZE - 1);
  std::memcpy(LF.lfFaceName, FName.data(), N);
  LF.lfFaceName[N] = 0;
  return LF;
}

HFONT TFont::GetHandle() {
  if (!FHandle) {
    const LOGFONTA LF = GetLogFont();
    // If creation fails FHandle stays null, and the next call tries again.
    FHandle = CreateFontIndirect(&LF);
  }
  return FHandle;
}

void TFont::SetHandle(HFONT Value) {
  LOGFONTA LF{};
  // A null or unreadable handle leaves the font as it was, with no notice and no ownership taken.
  if (!Value || GetObject(Value, sizeof(LF), &LF) == 0) return;
  FName.assign(LF.lfFaceName, strnlen(LF.lfFaceName, LF_FACESIZE));
  FHeight = LF.lfHeight;
  FStyle.Clear();
  // Heavier weights are reduced to bold, so a handle rebuilt after a later change uses FW_BOLD.
  if (LF.lfWeight >= FW_BOLD) FStyle.Include(fsBold);
  if (LF.lfItalic) FStyle.Include(fsItalic);
  if (LF.lfUnderline) FStyle.Include(fsUnderline);
  if (LF.lfStrikeOut) FStyle.Include(fsStrikeOut);
  FCharset = LF.lfCharSet;
  // The low two bits hold the pitch; the bits above them are the font family, which is not kept.
  const int P = LF.lfPitchAndFamily & 3;
  FPitch = P == FIXED_PITCH ? fpFixed : P == VARIABLE_PITCH ? fpVariable : fpDefault;
  Changed();
  // Stored only after Changed, which frees whatever FHandle holds; stored earlier, the adopted
  // font would be deleted at once.
  FHandle = Value;
}

void TFont::SetName(const TFontName& Value) {
  if (Value.empty() || Value == FName) return;
  FName = Value;
  Changed();
}

// A positive (cell) height reads back as a negative size.
int32_t TFont::GetSize() const { return -MulDivRound(FHeight, 72, FPixelsPerInch); }

void TFont::SetSize(int32_t Value) { SetHeight(-MulDivRound(Value, FPixelsPerInch, 72)); }

void TFont::SetHeight(int32_t Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  // The colour is not part of the font handle; only listeners need to know.
  OnChange(this);
}

void TFont::SetCharset(TFontCharset Value) {
  if (Value == FCharset) return;
  FCharset = Value;
  Changed();
}

void TFont::SetPitch(TFontPitch Value) {
  if (Value == FPitch) return;
  FPitch = Value;
  Changed();
}

// ---------------------------------------------------------------------------------------
// TPen.
TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TPen::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TPen*>(Source)) {
    if (P == this) return;
    FColor = P->FColor;
    FWidth = P->FWidth;
    FStyle = P->FStyle;
    FMode = P->FMode;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

HPEN TPen::GetHandle() {
  if (!FHandle) {
    // Indexed by TPenStyle, so the order must follow that enum; psClear, 5, picks PS_NULL.
    static constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    // System colours are resolved here, so the handle keeps the RGB value of this moment until it
    // is rebuilt.
    FHandle = CreatePen(kStyles[FStyle], FWidth, ColorToRGB(FColor));
  }
  return FHandle;
}

// Leaves FMode alone, as a pen handle carries no raster operation. The colour becomes a plain RGB
// value.
void TPen::SetHandle(HPEN Value) {
  LOGPEN LP{};
  if (!Value || GetObject(Value, sizeof(LP), &LP) == 0) return;
  FColor = static_cast<TColor>(LP.lopnColor);
  FWidth = LP.lopnWidth.x;
  const UINT S = LP.lopnStyle & PS_STYLE_MASK;
  // TPenStyle has the same numbers as PS_SOLID to PS_INSIDEFRAME, which allows the cast; styles
  // beyond that range are recorded as solid.
  FStyle = S <= static_cast<UINT>(PS_INSIDEFRAME) ? static_cast<TPenStyle>(S) : psSolid;
  Changed();
  FHandle = Value;
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPen::SetWidth(int32_t Value) {
  // Zero is allowed: GDI draws such a pen one pixel wide whatever the mapping mode.
  if (Value < 0 || Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  OnChange(this);  // the mode is a context setting, not part of the handle
}

// ---------------------------------------------------------------------------------------
// TBrush.
TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
  if (FHandle) DeleteObject(FHandle);
  FHandle = nullptr;
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* B = dynamic_cast<TBrush*>(Source)) {
    if (B == this) return;
    FColor = B->FColor;
    FStyle = B->FStyle;
    // Only the pointer is copied, so the bitmap must stay alive for both brushes.
    FBitmap = B->FBitmap;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

HBRUSH TBrush::GetHandle() {
  if (!FHandle) {
    // A non-empty bitmap takes precedence over colour and style; an empty one falls back to them.
    if (FBitmap && !FBitmap->GetEmpty()) {
      FHandle = CreatePatternBrush(FBitmap->GetHandle());
    } else {
      LOGBRUSH LB{};
      LB.lbColor = ColorToRGB(FColor);
      switch (FStyle) {
        case bsSolid: LB.lbStyle = BS_SOLID; break;
        case bsClear: LB.lbStyle = BS_HOLLOW; break;
        default:
          LB.lbStyle = BS_HATCHED;
          // The hatched styles follow the order of the HS_ constants: bsCross - bsHorizontal = 6 -
          // 2 = 4, which is HS_CROSS.
          LB.lbHatch = static_cast<ULONG_PTR>(FStyle - bsHorizontal);
          break;
      }
      FHandle = CreateBrushIndirect(&LB);
    }
  }
  return FHandle;
}

void TBrush::SetHandle(HBRUSH Value) {
  LOGBRUSH LB{};
  if (!Value || GetObject(Value, sizeof(LB), &LB) == 0) return;
  FColor = static_cast<TColor>(LB.lbColor);
  // Otherwise a later rebuild would return to the old pattern instead of the colour and style read
  // here.
  FBitmap = nullptr;
  if (LB.lbStyle == BS_HOLLOW)
    FStyle = bsClear;
  else if (LB.lbStyle == BS_HATCHED && LB.lbHatch <= HS_DIAGCROSS)
    FStyle = static_cast<TBrushStyle>(bsHorizontal + LB.lbHatch);
  else
    FStyle = bsSolid;
  Changed();
  FHandle = Value;
}

void TBrush::SetColor(TColor Value) {
  // A clear brush passes even with an unchanged colour, so setting clWhite on a clear white brush
  // still makes it solid.
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

// SetColor and SetStyle don't touch FBitmap, so a pattern stays in force through them.
void TBrush::SetBitmap(TBitmap* Value) {
  if (Value == FBitmap) return;
  FBitmap = Value;
  Changed();
}

// The standard painter of the dock controls (vsStandard) and the drawing helpers the
// view painters share: colour shades, edges, images, bitmap rotation.
#include <algorithm>
#include <cmath>

#include "classlib/Scopes.h"
#include "docking/kdDockControlPainters.h"
#include "platform/win32_gdi.h"

// Draws the standard look of a dock panel and its surroundings, element by element, into a canvas
// and rectangle the caller hands in. The element methods take colours, fonts and sizes from the
// getters, which fall back on the dock control the painter was made for, and pass the drawing to a
// few helpers for shades, edges, images and text. The shades of DarkColor and LightColor give the
// raised and sunken look. Backgrounds go first, with edges, images and captions on top, so the
// order of calls matters, both within a method and between DrawTabs and DrawTab.
KLV_CLASS_IMPL(TkdDockControlPainter)

const TkdDockControlPainterClass* kdPainterClass(TClass AClass) {
  return dynamic_cast<const TkdDockControlPainterClass*>(AClass);
}

// Remembers the clip region of DC for as long as the object lives, so the context must outlive it.
// GetClipRgn copies into a region that must already exist, hence the empty one made first. It
// answers 1 when a region was set and 0 when there was none; FHad keeps that difference for the
// destructor.
TkdClipScope::TkdClipScope(HDC DC) : FDC(DC), FSaved(CreateRectRgn(0, 0, 0, 0)) { FHad = GetClipRgn(DC, FSaved) == 1; }

TkdClipScope::~TkdClipScope() {
  // A null region takes clipping off altogether, which is the state to return to when there was
  // none; selecting the empty FSaved instead would clip everything away.
  SelectClipRgn(FDC, FHad ? FSaved : nullptr);
  DeleteObject(FSaved);
}

// ---------------------------------------------------------------------------------------
// Colour functions

namespace {
// x * P / 100 rounded to the nearest integer, halves to the even neighbour.
int32_t ScaleEven(int32_t X, int32_t P) {
  // Works in whole numbers, so a half is met exactly and no floating-point error can tip it. The
  // remainder test counts on a product that is not negative. 15 at 50 percent gives N = 750, Q = 7
  // and R = 50; 7 is odd, so the result is 8, while 5 at 50 percent stays at 2.
  const int32_t N = X * P;
  int32_t Q = N / 100;
  const int32_t R = N % 100;
  if (R > 50 || (R == 50 && (Q & 1))) ++Q;
  return Q;
}
int32_t RoundEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }
TColor MakeRgb(int32_t R, int32_t G, int32_t B) {
  auto C = [](int32_t V) { return static_cast<uint32_t>(std::clamp(V, 0, 255)); };
  return static_cast<TColor>(C(R) | (C(G) << 8) | (C(B) << 16));
}
}  // namespace

// APercent is the share of each channel that is kept, so a smaller number gives a darker shade:
// 200 becomes 40 at 20 percent and 120 at 60. System colours have to be resolved first, since
// their constants hold no channels to scale.
TColor DarkColor(TColor AColor, int32_t APercent) {
  const uint32_t C = ColorToRGB(AColor);
  return MakeRgb(ScaleEven(C & 0xFF, APercent), ScaleEven((C >> 8) & 0xFF, APercent),
                 ScaleEven((C >> 16) & 0xFF, APercent));
}

// The counterpart of DarkColor mixes with white, so here a smaller number gives a lighter shade.
// At 20 percent the white part is 204 and 200 becomes 40 + 204 = 244; at 100 percent nothing is
// added and the colour stays as it is.
TColor LightColor(TColor AColor, int32_t APercent) {
  const uint32_t C = ColorToRGB(AColor);
  // 255 - P / 100 x 255, rounded (the default rounding mode is to nearest, halves even).
  const int32_t Add = RoundEven(255.0 - APercent / 100.0 * 255.0);
  // Both parts are rounded on their own, so the sum can pass white by one: 255 at 50 percent gives
  // 128 + 128 = 256, which MakeRgb clamps to 255.
  return MakeRgb(ScaleEven(C & 0xFF, APercent) + Add, ScaleEven((C >> 8) & 0xFF, APercent) + Add,
                 ScaleEven((C >> 16) & 0xFF, APercent) + Add);
}

// ASides is a set of bits: 1 left, 2 top, 4 right, 8 bottom, 16 left and top, 32 right and bottom,
// 64 all four. AKind picks the shade for left and top (First) and for right and bottom (Second): 2
// and 3 look raised, 4 and 5 sunken, 1 is evenly dark, other values use AColor itself. Kinds 3 and
// 5 contrast more strongly than 2 and 4.
void DrawEdges(TCanvas* ACanvas, const TRect& R, int32_t ASides, int32_t AKind, TColor AColor) {
  TColor First = AColor, Second = AColor;
  switch (AKind) {
    case 1: First = Second = DarkColor(AColor, 60); break;
    case 2:
      First = LightColor(AColor, 60);
      Second = DarkColor(AColor, 60);
      break;
    case 3:
      First = LightColor(AColor, 20);
      Second = DarkColor(AColor, 20);
      break;
    case 4:
      First = DarkColor(AColor, 60);
      Second = LightColor(AColor, 60);
      break;
    case 5:
      First = DarkColor(AColor, 20);
      Second = LightColor(AColor, 20);
      break;
    default: break;
  }
  const bool All = ASides & 64;
  const bool L = All || (ASides & (1 | 16)), T = All || (ASides & (2 | 16));
  const bool Ri = All || (ASides & (4 | 32)), B = All || (ASides & (8 | 32));
  TPen* Pen = ACanvas->GetPen();
  Pen->SetStyle(psSolid);
  Pen->SetWidth(1);
  Pen->SetColor(First);
  if (L) {
    // LineTo leaves out its end point, so the line aims one above R.top in order to paint the
    // pixel at R.top. The bottom line goes one past R.left for the same reason.
    ACanvas->MoveTo(R.left, R.bottom - 1);
    ACanvas->LineTo(R.left, R.top - 1);
  }
  if (T) {
    ACanvas->MoveTo(R.left, R.top);
    ACanvas->LineTo(R.right, R.top);
  }
  // The Second pair is drawn last and wins the corners it shares with the First pair: with all
  // four sides on, the top right and bottom left pixels take the Second shade.
  Pen->SetColor(Second);
  if (Ri) {
    ACanvas->MoveTo(R.right - 1, R.top);
    ACanvas->LineTo(R.right - 1, R.bottom);
  }
  if (B) {
    ACanvas->MoveTo(R.right - 1, R.bottom - 1);
    ACanvas->LineTo(R.left - 1, R.bottom - 1);
  }
}

// Two nested rings make the bevel: the outer one has four sides in strong shades, the inner one
// adds a softer dark line beside the outer dark sides. Raised on 12 x 12, pixel (0,0) is light,
// (11,11) darkest and (10,10) softly dark. Pressed, the dark sides move to the left and top, with
// (1,1) softly dark.
void DrawButtonEdges(TCanvas* ACanvas, const TRect& R, bool Pressed, TColor AColor) {
  TRect X = R;
  DrawEdges(ACanvas, X, 64, Pressed ? 5 : 3, AColor);
  InflateRect(&X, -1, -1);
  DrawEdges(ACanvas, X, Pressed ? 16 : 32, Pressed ? 4 : 2, AColor);
}

void DrawDockImage(TCanvas* ACanvas, TCustomImageList* AImages, const TRect& R, int32_t AIndex) {
  if (!AImages) return;
  auto Colour = [](TColor C) -> COLORREF {
    // The two markers must be caught before ColorToRGB, because the image list expects its own
    // special values for "no colour" and "default colour", not a resolved shade.
    if (C == clNone) return CLR_NONE;
    if (C == clDefault) return CLR_DEFAULT;
    return ColorToRGB(C);
  };
  UINT Style = ILD_NORMAL;
  switch (AImages->GetDrawingStyle()) {
    case dsFocus: Style = ILD_FOCUS; break;
    case dsSelected: Style = ILD_SELECTED; break;
    case dsNormal: Style = ILD_NORMAL; break;
    case dsTransparent: Style = ILD_TRANSPARENT; break;
  }
  if (AImages->GetImageType() == itMask) Style |= ILD_MASK;
  // The zeros for width and height ask for the image's full size, so R gives just the top left
  // corner and the image is not scaled to it.
  ImageList_DrawEx(AImages->GetHandle(), AIndex, ACanvas->GetHandle(), R.left, R.top, 0, 0,
                   Colour(AImages->GetBkColor()), Colour(AImages->GetBlendColor()), Style);
}

// Turns the bitmap in place: 1 is a quarter turn anticlockwise, 2 a quarter turn clockwise, 3 a
// half turn, and other values leave it alone. Rows are read and written as 32-bit pixels, so the
// bitmap has to be pf32bit already. The source is copied out first because the target rows
// overwrite it and a quarter turn resizes the bitmap.
void kdRotateBitmap(TBitmap* ABitmap, int32_t AKind) {
  if (AKind < 1 || AKind > 3) return;
  const int32_t W = ABitmap->GetWidth(), H = ABitmap->GetHeight();
  std::vector<uint32_t> Src(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint32_t* Row = ABitmap->ScanLine(Y);
    std::copy(Row, Row + W, Src.begin() + static_cast<ptrdiff_t>(Y) * W);
  }
  const int32_t NW = AKind == 3 ? W : H, NH = AKind == 3 ? H : W;
  if (AKind != 3) ABitmap->SetSize(NW, NH);
  for (int32_t Y = 0; Y < NH; ++Y) {
    uint32_t* Row = ABitmap->ScanLine(Y);
    for (int32_t X = 0; X < NW; ++X) {
      int32_t SX, SY;
      if (AKind == 2) {  // clockwise
        // In a 3 x 2 bitmap numbered 0 to 5 by rows, target (0,0) reads column 0 of row 2 - 1 - 0
        // = 1, which is pixel 3: the bottom left corner comes to the top left.
        SX = Y;
        SY = H - 1 - X;
      } else if (AKind == 1) {  // anticlockwise
        SX = W - 1 - Y;
        SY = X;
      } else {
        SX = W - 1 - X;
        SY = H - 1 - Y;
      }
      Row[X] = Src[static_cast<size_t>(SY) * W + SX];
    }
  }
}

// ---------------------------------------------------------------------------------------
// Class-level operations

void TkdDockControlPainter::InitManagerColor(TkdDockingManager* AManager) { AManager->SetColor(clBtnFace); }

void TkdDockControlPainter::InitManagerFont(TkdDockingManager* AManager) {
  auto F = std::make_unique<TFont>();
  F->SetCharset(DEFAULT_CHARSET);
  F->SetColor(clBlack);
  F->SetHeight(-11);
  F->SetName("MS Sans Serif");
  F->SetPitch(fpDefault);
  F->SetSize(8);
  F->SetStyle(TFontStyles());
  AManager->SetFont(F.get());
}

// ---------------------------------------------------------------------------------------
// Metrics and colours

TColor TkdDockControlPainter::GetColor() { return DockControl->GetColor(); }
TFont* TkdDockControlPainter::GetFont() { return DockControl->GetFont(); }
TColor TkdDockControlPainter::GetBorderColor() { return GetColor(); }
TColor TkdDockControlPainter::GetCaptionColor(bool IsActive) { return GetColor(); }
TFont* TkdDockControlPainter::GetCaptionFont(bool IsActive) { return GetFont(); }
TColor TkdDockControlPainter::GetCaptionFontColor(bool IsActive) { return GetCaptionFont(IsActive)->GetColor(); }
TColor TkdDockControlPainter::GetCaptionSignColor(bool IsActive, bool IsDown, bool IsHot) {
  return GetCaptionFontColor(IsActive);
}
TColor TkdDockControlPainter::GetTabsColor() { return GetColor(); }
TColor TkdDockControlPainter::GetTabColor(bool IsActive) { return GetColor(); }
TFont* TkdDockControlPainter::GetTabFont(bool IsActive) { return GetFont(); }
TColor TkdDockControlPainter::GetTabFontColor(bool IsActive) { return GetTabFont(IsActive)->GetColor(); }
TColor TkdDockControlPainter::GetTabsButtonColor() { return GetColor(); }
TColor TkdDockControlPainter::GetTabsButtonSignColor(bool IsEnabled) {
  return IsEnabled ? DarkColor(GetColor(), 20) : DarkColor(GetTabColor(true), 60);
}
TColor TkdDockControlPainter::GetHideBarColor() { return GetColor(); }
TColor TkdDockControlPainter::GetHideBarButtonColor() { return GetColor(); }
TFont* TkdDockControlPainter::GetHideBarButtonFont() { return GetFont(); }
TColor TkdDockControlPainter::GetHideBarButtonFontColor() { return GetHideBarButtonFont()->GetColor(); }

int32_t TkdDockControlPainter::GetImageHeight() const {
  TCustomImageList* L = DockControl->Images();
  return L ? L->GetHeight() : 0;
}
int32_t TkdDockControlPainter::GetImageWidth() const {
  TCustomImageList* L = DockControl->Images();
  return L ? L->GetWidth() : 0;
}
// Also false without an image list, so callers that have tested the index need no null check of
// their own before they use the list.
bool TkdDockControlPainter::IsValidImageIndex(int32_t AIndex) const {
  TCustomImageList* L = DockControl->Images();
  return L && AIndex >= 0 && AIndex < L->GetCount();
}
int32_t TkdDockControlPainter::FontSize(TFont* AFont) const { return AFont->GetSize(); }

// The larger of two needs: font size plus 22 for the text, or the image plus 8 and twice the
// vertical offset. A font of size 8 asks for 30, an image 16 high for 24 plus twice the offset.
int32_t TkdDockControlPainter::GetTabHeight() {
  return std::max(FontSize(GetFont()) + 22, 2 * GetTabVertOffset() + GetImageHeight() + 8);
}
int32_t TkdDockControlPainter::GetHideBarHeight() {
  return std::max(FontSize(GetFont()) + 20, GetImageHeight() + 2 * GetHideBarButtonOffset() + 4);
}
int32_t TkdDockControlPainter::GetHideBarWidth() {
  return std::max(FontSize(GetFont()) + 20, GetImageWidth() + 2 * GetHideBarButtonOffset() + 4);
}

int32_t kdTextWidth(TFont* AFont, const std::string& AText);  // kdDockControl_Tabs.cpp

// ---------------------------------------------------------------------------------------
// Drawing helpers

void TkdDockControlPainter::FillRect(TCanvas* ACanvas, const TRect& R, TColor AColor) {
  // DrawTextLine leaves the brush clear on the same canvas, and a fill with a clear brush would
  // not show, so the style is set anew here.
  ACanvas->GetBrush()->SetStyle(bsSolid);
  ACanvas->GetBrush()->SetColor(AColor);
  ACanvas->FillRect(R);
}

void TkdDockControlPainter::DrawLine(TCanvas* ACanvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  ACanvas->MoveTo(X1, Y1);
  ACanvas->LineTo(X2, Y2);
}

void TkdDockControlPainter::DrawTextLine(TCanvas* ACanvas, const std::string& AText, TRect R, TFont* AFont,
                                         TColor AColor) {
  ACanvas->GetBrush()->SetStyle(bsClear);
  ACanvas->SetFont(AFont);
  ACanvas->GetFont()->SetColor(AColor);
  // The canvas takes its font into the context only for its own text calls (and taking a
  // new one lets go of the one it held): the text drawn straight into the context gets
  // the font and its colour here, or it shows the stock font.
  HDC DC = ACanvas->GetHandle();
  HGDIOBJ OldFont = SelectObject(DC, ACanvas->GetFont()->GetHandle());
  SetTextColor(DC, ColorToRGB(AColor));
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  RECT WR{R.left, R.top, R.right, R.bottom};
  DrawText(DC, AText.c_str(), static_cast<int>(AText.size()), &WR,
           DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  SetBkMode(DC, OldMode);
  // The former font goes back in, so that the canvas's font handle does not stay selected in the
  // context when the canvas gives it up.
  SelectObject(DC, OldFont);
}

// Text that runs downwards (read with the head turned right): drawn across into a bitmap
// of ABack and turned a quarter turn, since the context draws no turned text.
void TkdDockControlPainter::DrawTextDown(TCanvas* ACanvas, const std::string& AText, const TRect& R, TFont* AFont,
                                         TColor AColor, TColor ABack) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  // Height and width change places: a rectangle 20 wide and 116 high gets a bitmap of 116 x 20,
  // which fits it exactly after the turn. Text that is too long is therefore shortened to the
  // height of R.
  B.SetSize(RectHeight(R), RectWidth(R));
  // The finished bitmap covers R completely, so ABack has to match what already lies around the
  // text, or the text stands in a visible box.
  B.GetCanvas()->GetBrush()->SetColor(ABack);
  B.GetCanvas()->FillRect(TRect{0, 0, B.GetWidth(), B.GetHeight()});
  DrawTextLine(B.GetCanvas(), AText, TRect{0, 0, B.GetWidth(), B.GetHeight()}, AFont, AColor);
  kdRotateBitmap(&B, 2);
  ACanvas->Draw(R.left, R.top, &B);
}

int32_t TkdDockControlPainter::HideBarSegmentLength(TkdAutoHidePosition APosition) const {
  TCustomImageList* L = DockControl->Images();
  const bool Down = APosition == ahpLeft || APosition == ahpRight;
  const int32_t Extent = L ? (Down ? L->GetHeight() : L->GetWidth()) : 16;
  return 2 * const_cast<TkdDockControlPainter*>(this)->GetHideBarButtonSpace() + Extent;
}

// A page other than the active one shows its image or, failing that, its caption, and this length
// follows the same choice as DrawHideBarButtonContent. If the two disagreed, captions would be cut
// or leave gaps. A caption 50 wide needs 54 plus twice the button space.
int32_t TkdDockControlPainter::HideBarPageLength(TkdCustomDockControl* APage, TkdAutoHidePosition APosition) {
  if (IsValidImageIndex(APage->GetImageIndex())) return HideBarSegmentLength(APosition);
  // DrawHideBarButtonText keeps 2 pixels off each end.
  return kdTextWidth(GetHideBarButtonFont(), APage->GetCaption()) + 2 * GetHideBarButtonSpace() + 4;
}

// ---------------------------------------------------------------------------------------
// Frame

void TkdDockControlPainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {
  const int32_t B = GetBorderWidth();
  const TColor C = GetBorderColor();
  FillRect(ACanvas, TRect{R.left, R.top, R.right, R.top + B}, C);
  FillRect(ACanvas, TRect{R.left, R.bottom - B, R.right, R.bottom}, C);
  FillRect(ACanvas, TRect{R.left, R.top, R.left + B, R.bottom}, C);
  FillRect(ACanvas, TRect{R.right - B, R.top, R.right, R.bottom}, C);
  // The edges come after the strips, which would cover them. On 40 x 30 with a border 2 wide,
  // (0,0) is light, (39,29) is dark and (1,1) keeps the border colour.
  DrawEdges(ACanvas, R, 16, 3, GetColor());
  DrawEdges(ACanvas, R, 32, 2, GetColor());
}

// Paints beyond R as well: a strip of the border's width lies to the right of a caption that runs
// down the side, and below one that runs across. A caller that clips to R loses it.
void TkdDockControlPainter::DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive) {
  FillRect(ACanvas, R, GetCaptionColor(IsActive));
  const int32_t B = GetBorderWidth();
  if (DockControl->IsCaptionVertical())
    FillRect(ACanvas, TRect{R.right, R.top, R.right + B, R.bottom}, GetBorderColor());
  else
    FillRect(ACanvas, TRect{R.left, R.bottom, R.right, R.bottom + B}, GetBorderColor());
}

// The panel's name first, as every other style shows it, so that a docked or slid-out
// panel can be told by its caption bar; the two grab bars fill what the name leaves and
// still say the bar can be dragged.
void TkdDockControlPainter::DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive) {
  const TColor C = GetCaptionColor(IsActive);
  const bool Vertical = DockControl->IsCaptionVertical();
  if (R.left >= R.right || R.top >= R.bottom) return;
  TRect Rest = R;
  const std::string& Text = DockControl->GetCaption();
  if (!Text.empty()) {
    TFont* F = GetCaptionFont(IsActive);
    // The grab bars start after the measured name and a gap of twice the caption space. A name as
    // long as the caption leaves Rest empty, and the checks below then return without drawing
    // bars.
    const int32_t After = kdTextWidth(F, Text) + 2 * GetCaptionSpace();
    if (Vertical) {
      DrawTextDown(ACanvas, Text, R, F, GetCaptionFontColor(IsActive), C);
      Rest.top += After;
    } else {
      DrawTextLine(ACanvas, Text, R, F, GetCaptionFontColor(IsActive));
      Rest.left += After;
    }
  }
  auto Bar = [&](const TRect& Bar) {
    DrawEdges(ACanvas, Bar, 16, 3, C);
    DrawEdges(ACanvas, Bar, 32, 2, C);
  };
  if (Vertical) {
    if (Rest.top >= Rest.bottom) return;
    // Each bar is 3 pixels thick, with 1 pixel between them. In a caption 16 wide M is 8, so the
    // bars take columns 4 to 6 and 8 to 10.
    const int32_t M = Rest.left + (Rest.right - Rest.left) / 2;
    Bar(TRect{M - 4, Rest.top, M - 1, Rest.bottom});
    Bar(TRect{M, Rest.top, M + 3, Rest.bottom});
  } else {
    if (Rest.left >= Rest.right) return;
    const int32_t M = Rest.top + (Rest.bottom - Rest.top) / 2;
    Bar(TRect{Rest.left, M - 4, Rest.right, M - 1});
    Bar(TRect{Rest.left, M, Rest.right, M + 3});
  }
}

void TkdDockControlPainter::DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown,
                                              bool IsHot) {
  const TColor C = GetCaptionColor(IsActive);
  DrawButtonEdges(ACanvas, R, IsDown && IsHot, C);
}

namespace {
struct TGlyphRect {
  int32_t L, T, R, B;
};
// Moves the sign one pixel right and down while the button is sunken, so that it follows the face.
// The condition has to stay the same as the one in DrawCaptionButton.
TGlyphRect GlyphRect(const TRect& R, bool IsDown, bool IsHot) {
  const int32_t D = IsDown && IsHot ? 1 : 0;
  return {R.left + D, R.top + D, R.right + D, R.bottom + D};
}
}  // namespace

void TkdDockControlPainter::DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                                            int32_t State) {
  DrawCaptionButton(ACanvas, R, IsActive, IsDown, IsHot);
  const TGlyphRect G = GlyphRect(R, IsDown, IsHot);
  ACanvas->GetPen()->SetWidth(1);
  ACanvas->GetPen()->SetColor(GetCaptionSignColor(IsActive, IsDown, IsHot));
  DrawLine(ACanvas, G.L + 2, G.T + 2, G.R - 3, G.B - 3);
  DrawLine(ACanvas, G.R - 4, G.T + 2, G.L + 1, G.B - 3);
}

void TkdDockControlPainter::DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                                           bool AutoHide) {
  DrawCaptionButton(ACanvas, R, IsActive, IsDown, IsHot);
  const TGlyphRect G = GlyphRect(R, IsDown, IsHot);
  ACanvas->GetPen()->SetWidth(1);
  ACanvas->GetPen()->SetColor(GetCaptionSignColor(IsActive, IsDown, IsHot));
  if (AutoHide) {
    ACanvas->Rectangle(G.L + 4, G.T + 3, G.R - 3, G.B - 4);
    DrawLine(ACanvas, G.L + 4, G.T + 2, G.L + 4, G.B - 3);
    DrawLine(ACanvas, G.L + 4, G.B - 6, G.R - 3, G.B - 6);
    DrawLine(ACanvas, G.L + 2, G.T + 5, G.L + 4, G.T + 5);
  } else {
    ACanvas->Rectangle(G.L + 3, G.T + 2, G.R - 4, G.B - 5);
    DrawLine(ACanvas, G.L + 2, G.B - 6, G.R - 3, G.B - 6);
    DrawLine(ACanvas, G.R - 6, G.T + 2, G.R - 6, G.B - 5);
    DrawLine(ACanvas, G.L + 5, G.B - 5, G.L + 5, G.B - 3);
  }
}

void TkdDockControlPainter::DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                                               bool Maximized) {
  DrawCaptionButton(ACanvas, R, IsActive, IsDown, IsHot);
  const TGlyphRect G = GlyphRect(R, IsDown, IsHot);
  const TColor C = GetCaptionSignColor(IsActive, IsDown, IsHot);
  ACanvas->GetPen()->SetWidth(1);
  ACanvas->GetPen()->SetColor(C);
  ACanvas->GetBrush()->SetStyle(bsSolid);
  ACanvas->GetBrush()->SetColor(C);
  const TPoint Apex{G.L + 5, G.T + 5};
  std::vector<TPoint> Pts;
  // In a vertical container the arrow points up, and down once maximized; elsewhere it points
  // left, and right once maximized. A control without a parent fails the cast and takes the second
  // branch.
  if (dynamic_cast<TkdVertContainerDockSite*>(DockControl->ParentDockControl())) {
    if (Maximized)
      Pts = {TPoint{G.R - 4, G.T + 2}, TPoint{G.L + 2, G.T + 2}, Apex};
    else
      Pts = {TPoint{G.R - 4, G.B - 4}, TPoint{G.L + 2, G.B - 4}, Apex};
  } else {
    if (Maximized)
      Pts = {TPoint{G.L + 2, G.T + 2}, TPoint{G.L + 2, G.B - 4}, Apex};
    else
      Pts = {TPoint{G.R - 4, G.T + 2}, TPoint{G.R - 4, G.B - 4}, Apex};
  }
  ACanvas->Polygon(Pts);
}

void TkdDockControlPainter::DrawClient(TCanvas* ACanvas, const TRect& R) { FillRect(ACanvas, R, GetColor()); }

// ---------------------------------------------------------------------------------------
// Tabs

void TkdDockControlPainter::DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect,
                                     TkdTabContainerTabsPosition APos) {
  // Fills the strip and draws the lines that run across it, so it has to come before DrawTab: the
  // fill of the active tab then wipes out the lines at its own edge, and the tab opens onto the
  // page.
  FillRect(ACanvas, R, GetTabsColor());
  const TColor C = GetTabColor(true);
  ACanvas->GetPen()->SetWidth(1);
  auto Line = [&](TColor Colour, int32_t Y) {
    ACanvas->GetPen()->SetColor(Colour);
    DrawLine(ACanvas, R.left, Y, R.right - 1, Y);
  };
  if (APos == tctpBottom) {
    Line(LightColor(C, 20), R.top + 1);
    Line(DarkColor(C, 20), ActiveTabRect.top);
    Line(DarkColor(C, 60), ActiveTabRect.top + 1);
  } else {
    Line(DarkColor(C, 20), R.bottom - 2);
    Line(DarkColor(C, 60), R.bottom - 3);
    Line(LightColor(C, 20), ActiveTabRect.bottom - 1);
  }
}

void TkdDockControlPainter::DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive,
                                    TkdTabContainerTabsPosition APos) {
  if (IsActive) FillRect(ACanvas, R, GetTabColor(IsActive));
  const TColor C = GetTabColor(true);
  const TColor L20 = LightColor(C, 20), D20 = DarkColor(C, 20), D60 = DarkColor(C, 60);
  const int32_t L = R.left, T = R.top, Ri = R.right, B = R.bottom;
  ACanvas->GetPen()->SetWidth(1);
  if (APos == tctpBottom) {
    // The sides of the active tab begin at T, over the lines DrawTabs left there, while an
    // inactive tab begins at T + 2. Top is the point the right-hand lines stop short of, hence T -
    // 1 and T + 1.
    const int32_t Top = IsActive ? T - 1 : T + 1;
    ACanvas->GetPen()->SetColor(L20);
    DrawLine(ACanvas, L, IsActive ? T : T + 2, L, B - 2);
    ACanvas->GetPen()->SetColor(D20);
    ACanvas->Polyline(
        {TPoint{L, B - 2}, TPoint{L + 2, B}, TPoint{Ri - 3, B}, TPoint{Ri - 1, B - 2}, TPoint{Ri - 1, Top}});
    ACanvas->GetPen()->SetColor(D60);
    ACanvas->Polyline({TPoint{L + 1, B - 2}, TPoint{L + 2, B - 1}, TPoint{Ri - 3, B - 1}, TPoint{Ri - 2, B - 2},
                       TPoint{Ri - 2, Top}});
  } else {
    const int32_t Bottom = IsActive ? B : B - 1;
    ACanvas->GetPen()->SetColor(L20);
    ACanvas->Polyline({TPoint{L, B - 1}, TPoint{L, T + 2}, TPoint{L + 2, T}, TPoint{Ri - 3, T}, TPoint{Ri - 1, T + 2}});
    ACanvas->GetPen()->SetColor(D20);
    DrawLine(ACanvas, Ri - 1, T + 2, Ri - 1, Bottom);
    ACanvas->GetPen()->SetColor(D60);
    DrawLine(ACanvas, Ri - 2, T + 1, Ri - 2, Bottom);
  }
  DrawTabContent(ACanvas, AControl, R, IsActive, APos);
}

void TkdDockControlPainter::DrawTabContent(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                           bool IsActive, TkdTabContainerTabsPosition APos) {
  TRect X = R;
  X.left += GetTabHorizInterval();
  if (IsValidImageIndex(AControl->GetImageIndex())) {
    const int32_t IW = GetImageWidth(), IH = GetImageHeight();
    const TRect Img{X.left, X.top + (RectHeight(X) - IH) / 2, X.left + IW, X.top + (RectHeight(X) - IH) / 2 + IH};
    // Two opposite corners must lie within the tab, so an image that does not fit is left out
    // whole rather than cut, and the caption takes its place.
    auto In = [&](int32_t PX, int32_t PY) { return PX >= X.left && PX <= X.right && PY >= X.top && PY <= X.bottom; };
    if (In(Img.left, Img.top) && In(Img.right, Img.bottom)) {
      DrawDockImage(ACanvas, DockControl->Images(), Img, AControl->GetImageIndex());
      X.left = Img.right + GetTabHorizInterval();
    }
  }
  DrawTextLine(ACanvas, AControl->GetCaption(), X, GetTabFont(IsActive), GetTabFontColor(IsActive));
}

void TkdDockControlPainter::DrawTabsButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                                           TkdTabContainerTabsPosition APos) {
  const TColor C = GetTabsButtonColor();
  DrawButtonEdges(ACanvas, R, IsDown && IsHot && IsEnabled, C);
}

namespace {
// On a 16 x 16 button the inset leaves 1 to 15, and the right-pointing triangle gets the corners
// (5,3), (5,11) and (9,7), its tip level with the middle of its base. Moved makes it follow the
// sunken face.
void TabsTriangleOf(TCanvas* ACanvas, TRect R, bool Right, bool Moved, TColor C, bool Filled) {
  InflateRect(&R, -1, -1);
  if (Moved) OffsetRect(&R, 1, 1);
  ACanvas->GetPen()->SetWidth(1);
  ACanvas->GetPen()->SetColor(C);
  ACanvas->GetBrush()->SetColor(C);
  ACanvas->GetBrush()->SetStyle(Filled ? bsSolid : bsClear);
  if (Right)
    ACanvas->Polygon({TPoint{R.left + 4, R.top + 2}, TPoint{R.left + 4, R.bottom - 4}, TPoint{R.right - 6, R.top + 6}});
  else
    ACanvas->Polygon(
        {TPoint{R.right - 6, R.top + 2}, TPoint{R.right - 6, R.bottom - 4}, TPoint{R.left + 4, R.top + 6}});
}
}  // namespace

void TkdDockControlPainter::DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot,
                                                bool IsEnabled, TkdTabContainerTabsPosition APos) {
  DrawTabsButton(ACanvas, R, IsDown, IsHot, IsEnabled, APos);
  TabsTriangleOf(ACanvas, R, true, IsDown && IsHot, GetTabsButtonSignColor(IsEnabled), true);
}

void TkdDockControlPainter::DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot,
                                               bool IsEnabled, TkdTabContainerTabsPosition APos) {
  DrawTabsButton(ACanvas, R, IsDown, IsHot, IsEnabled, APos);
  TabsTriangleOf(ACanvas, R, false, IsDown && IsHot, GetTabsButtonSignColor(IsEnabled), true);
}

// ---------------------------------------------------------------------------------------
// Hide bars

void TkdDockControlPainter::DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) {
  FillRect(ACanvas, R, GetHideBarColor());
}

void TkdDockControlPainter::DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                              TkdAutoHidePosition APosition) {
  // The sides to draw for each position, in the bits of DrawEdges: S1 holds the light ones, S2 the
  // dark ones. Entry 0 draws the top light and the right and bottom dark, leaving the left open.
  // Positions above 3 share the last entry.
  static const int32_t S1[] = {2, 1, 1, 1}, S2[] = {32, 32, 8, 4};
  const int32_t I = std::min<int32_t>(APosition, 3);
  DrawEdges(ACanvas, R, S1[I], 3, GetHideBarButtonColor());
  DrawEdges(ACanvas, R, S2[I], 2, GetHideBarButtonColor());
  DrawHideBarButtonContent(ACanvas, AControl, R, APosition);
}

// Shares the button out along the bar. In a tab container, pages before the active one take pieces
// from the front, pages after it take pieces from the back, and the active page gets what remains,
// for its image and caption. A single panel, or a container without an active page, uses the whole
// button.
void TkdDockControlPainter::DrawHideBarButtonContent(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                                     TkdAutoHidePosition APosition) {
  const bool Down = APosition == ahpLeft || APosition == ahpRight;
  const int32_t Len = HideBarSegmentLength(APosition);
  const int32_t SepSides = Down ? 8 : 4;
  TRect X = R;
  auto StartSegment = [&](int32_t Length) {
    TRect S = X;
    if (Down) {
      S.bottom = S.top + Length;
      X.top = S.bottom;
    } else {
      S.right = S.left + Length;
      X.left = S.right;
    }
    return S;
  };
  auto EndSegment = [&](int32_t Length) {
    TRect S = X;
    if (Down) {
      S.top = S.bottom - Length;
      X.bottom = S.top;
    } else {
      S.left = S.right - Length;
      X.right = S.left;
    }
    return S;
  };
  TkdCustomDockControl* Page = AControl;
  auto* Tabs = dynamic_cast<TkdTabContainerDockSite*>(AControl);
  if (Tabs && Tabs->GetActiveChild()) {
    const int32_t Active = Tabs->IndexOfChild(Tabs->GetActiveChild());
    for (int32_t I = 0; I < Active; ++I) {
      TkdCustomDockControl* C = Tabs->GetChild(I);
      if (!Tabs->IsValidChild(C)) continue;
      TRect S = StartSegment(HideBarPageLength(C, APosition));
      if (IsValidImageIndex(C->GetImageIndex()))
        DrawHideBarButtonImage(ACanvas, C, S);
      else
        DrawHideBarButtonText(ACanvas, C, S, APosition);
      if (Tabs->HasNextShownPage(I)) DrawEdges(ACanvas, S, SepSides, 2, GetHideBarButtonColor());
    }
    // Runs backwards because EndSegment hands out pieces from the far end: the last page has to be
    // placed first to keep the pages in order.
    for (int32_t I = Tabs->GetChildCount() - 1; I > Active; --I) {
      TkdCustomDockControl* C = Tabs->GetChild(I);
      if (!Tabs->IsValidChild(C)) continue;
      TRect S = EndSegment(HideBarPageLength(C, APosition));
      if (IsValidImageIndex(C->GetImageIndex()))
        DrawHideBarButtonImage(ACanvas, C, S);
      else
        DrawHideBarButtonText(ACanvas, C, S, APosition);
      if (Tabs->HasNextShownPage(I)) DrawEdges(ACanvas, S, SepSides, 2, GetHideBarButtonColor());
    }
    Page = Tabs->GetActiveChild();
  }
  if (IsValidImageIndex(Page->GetImageIndex())) DrawHideBarButtonImage(ACanvas, Page, StartSegment(Len));
  DrawHideBarButtonText(ACanvas, Page, X, APosition);
  // Page differs from AControl when a container handed over its active page, so a single panel
  // gets no separator at its end.
  if (Tabs && Page != AControl && Tabs->HasNextShownPage(Tabs->IndexOfChild(Page)))
    DrawEdges(ACanvas, X, SepSides, 2, GetHideBarButtonColor());
}

void TkdDockControlPainter::DrawHideBarButtonImage(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R) {
  if (!IsValidImageIndex(AControl->GetImageIndex())) return;
  const int32_t IW = GetImageWidth(), IH = GetImageHeight();
  const int32_t L = R.left + (RectWidth(R) - IW) / 2, T = R.top + (RectHeight(R) - IH) / 2;
  DrawDockImage(ACanvas, DockControl->Images(), TRect{L, T, L + IW, T + IH}, AControl->GetImageIndex());
}

void TkdDockControlPainter::DrawHideBarButtonText(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                                  TkdAutoHidePosition APosition) {
  TRect X = R;
  // Keeps the text off the edges drawn around the button. HideBarPageLength adds these 4 pixels to
  // the length of a page, so both numbers must change together.
  InflateRect(&X, -2, -2);
  if (X.right <= X.left || X.bottom <= X.top) return;
  if (APosition == ahpTop || APosition == ahpBottom) {
    DrawTextLine(ACanvas, AControl->GetCaption(), X, GetHideBarButtonFont(), GetHideBarButtonFontColor());
    return;
  }
  DrawTextDown(ACanvas, AControl->GetCaption(), X, GetHideBarButtonFont(), GetHideBarButtonFontColor(),
               GetHideBarButtonColor());
}

// The base painter: the button sequence and glyph placement, caption colours and text
// (also turned on vertical bars), the floating caption, the toolbar mark, separators,
// size grips, push, spin and progress drawing, brushes and metrics; and the choice of
// a painter class by style.
#include "bars/kdBarPainter.h"

#include "bars/kdBarBackgrounds.h"

#include <algorithm>
#include <climits>
#include <string>

#include "bars/kdBarDraw.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPaintersUtil.h"
#include "lookandfeel/kdCommon.h"
#include "lookandfeel/kdOffice11.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"

// Paints bars, menus and their items into a device context from two plain descriptions, one of the
// window and one of the item, so the drawing code asks little of the live controls. A window
// description takes its settings from the manager first and then its brushes from a painter. A
// button runs from glyph placement to the border and face order and ends in a face with or without
// a glyph. The painter objects are shared and const, so what differs between two calls arrives
// through the arguments or sits in the DC. Size methods and drawing methods use the same offsets
// and have to change together.
KLV_CLASS_IMPL(TkdBarItemControlPainter)
KLV_CLASS_IMPL(TkdBarItemControlStandardPainter)
KLV_CLASS_IMPL(TkdBarItemControlEnhancedPainter)
KLV_CLASS_IMPL(TkdBarItemControlFlatPainter)
KLV_CLASS_IMPL(TkdBarItemControlOffice11Painter)
KLV_CLASS_IMPL(TkdBarItemControlXPPainter)

// ---- Paint descriptions ---------------------------------------------------------------

void TkdBarPaintWindow::FillBackground(HDC ADC, const RECT& R, HBRUSH Brush, bool NonRecent) const {
  // A null Brush stands for the window's own BkBrush. R is passed both as the area and as the
  // origin of the background.
  FillBarBackground(ADC, R, R, BackgroundBitmap, clBtnFace, Brush ? Brush : BkBrush);
}

// A DockBackground callback takes over completely when it is set, and Brush is then ignored.
// Otherwise the dock gets a fill without bitmap, with BkBrush standing in for a null Brush.
void TkdBarPaintWindow::FillDockBackground(HDC ADC, const RECT& R, HBRUSH Brush) const {
  if (DockBackground) {
    DockBackground(ADC, R);
    return;
  }
  FillBarBackground(ADC, R, R, nullptr, clBtnFace, Brush ? Brush : BkBrush);
}

// Takes a snapshot: later changes in the manager do not reach the description until this runs
// again. A null manager is stored, but the other fields keep their values. The brushes are copied
// handles and are not deleted here.
void TkdBarPaintWindow::AssignManager(TkdBarManager* AManager) {
  Manager = AManager;
  if (!AManager) return;
  GlyphSize = AManager->GlyphSize();
  ButtonWidth = AManager->ButtonWidth();
  ButtonHeight = AManager->ButtonHeight();
  LargeIcons = AManager->GetLargeIcons();
  StretchGlyphs = AManager->StretchGlyphs;
  MakeDisabledImagesFaded = AManager->GetMakeDisabledImagesFaded();
  UseSystemFont = AManager->GetUseSystemFont();
  FlatCloseButton = AManager->GetFlatCloseButton();
  FlatFaceBrush = AManager->FlatFaceBrush();
  FlatBorderBrush = AManager->FlatBorderBrush();
  FlatCheckedBrush = AManager->FlatCheckedBrush();
  FlatCheckedHotBrush = AManager->FlatCheckedHotBrush();
  FlatSelectedBrush = AManager->FlatSelectedBrush();
  ThemeFaceBrush = AManager->ThemeFaceBrush();
  if (TkdBarBackgrounds* B = AManager->GetBackgrounds()) ManagerBarBitmap = B->BarBitmap();
}

// Painter must not be null. It is handed this same description for each brush, so the fields a
// painter reads, docking included, have to be filled in before this call.
void TkdBarPaintWindow::AssignPainterBrushes(TkdBarItemControlPainterClass Painter) {
  BkBrush = IsVertical() || IsHorizontalDocked() ? Painter->DockedBarFaceBrush(*this) : Painter->BarFaceBrush(*this);
  CheckedBrush = Painter->BarCheckedBrush(*this);
  CheckedHotBrush = Painter->BarCheckedHotBrush(*this);
  SelectedBrush = Painter->BarSelectedBrush(*this);
  // Hot and selected share one handle, so code that frees or replaces one brush has to think of
  // the other.
  HotBrush = SelectedBrush;
}

// The item's own glyph wins over the image list. Without it the index must lie inside the list:
// with 5 images, 0 to 4 count as an image, while -1 and 5 do not.
bool TkdBarPaintView::HasImage() const {
  if (Glyph && !Glyph->GetEmpty()) return true;
  return Images && ImageIndex >= 0 && ImageIndex < Images->GetCount();
}

// Uses the same precedence as HasImage but does not look at ImageIndex. An item with a list and no
// valid index still reports the list's image size, and DrawButton measures the room for its border
// with that.
SIZE TkdBarPaintView::GlyphSizeOf() const {
  if (Glyph && !Glyph->GetEmpty()) return SIZE{Glyph->GetWidth(), Glyph->GetHeight()};
  if (Images) return SIZE{Images->GetWidth(), Images->GetHeight()};
  return SIZE{0, 0};
}

// ---- Instances and the choice by style --------------------------------------------------

TkdBarItemControlPainterClass TkdBarItemControlPainter::Instance() {
  // Built on the first call and kept until the program ends. Callers compare and store the pointer
  // but must not delete it.
  static const TkdBarItemControlPainter P;
  return &P;
}
TkdBarItemControlPainterClass TkdBarItemControlStandardPainter::Instance() {
  static const TkdBarItemControlStandardPainter P;
  return &P;
}
TkdBarItemControlPainterClass TkdBarItemControlEnhancedPainter::Instance() {
  static const TkdBarItemControlEnhancedPainter P;
  return &P;
}

// BarVisualStylesUsable matters for bmsXP alone. A style value without a case of its own gets the
// Standard painter.
TkdBarItemControlPainterClass PainterOfStyle(TkdBarManagerStyle Style, bool BarVisualStylesUsable) {
  switch (Style) {
    case bmsEnhanced: return TkdBarItemControlEnhancedPainter::Instance();
    case bmsFlat: return TkdBarItemControlFlatPainter::Instance();
    case bmsOffice11: return TkdBarItemControlOffice11Painter::Instance();
    case bmsXP:
      // Without visual styles the XP look falls back to Enhanced.
      return BarVisualStylesUsable ? TkdBarItemControlXPPainter::Instance()
                                   : TkdBarItemControlEnhancedPainter::Instance();
    default: return TkdBarItemControlStandardPainter::Instance();
  }
}

namespace {

int Width(const RECT& R) { return R.right - R.left; }
int Height(const RECT& R) { return R.bottom - R.top; }

// The DC's text colour and background mode for the scope.
class TTextScope {
 public:
  explicit TTextScope(HDC DC) : FDC(DC), FColour(GetTextColor(DC)), FMode(GetBkMode(DC)) {}
  ~TTextScope() {
    SetTextColor(FDC, FColour);
    SetBkMode(FDC, FMode);
  }
  // A copy would put the saved colour and mode back a second time, possibly after other code had
  // set new ones.
  TTextScope(const TTextScope&) = delete;
  TTextScope& operator=(const TTextScope&) = delete;

 private:
  HDC FDC;
  COLORREF FColour;
  int FMode;
};

// A filled triangle pointing down: the base row Width wide at Top, two pixels narrower
// per row down to the apex at (Left + Width div 2, Top + Width div 2).
void FillDownTriangle(HDC DC, COLORREF C, int32_t Width, int32_t Top, int32_t Left) {
  if (Width <= 0) return;
  klv::bars::paintutil::TBrushScope Brush(DC, C);
  // The row count follows from the width: 7 gives rows of 7, 5, 3 and 1 pixels. An even width such
  // as 6 gives 6, 4, 2 and then an empty row, which the test below skips.
  for (int I = 0; I <= Width / 2; ++I) {
    const RECT Row{Left + I, Top + I, Left + Width - I, Top + I + 1};
    if (Row.right > Row.left) FillRect(DC, &Row, Brush.Brush());
  }
}

void FillSolid(HDC DC, const RECT& R, COLORREF C) { klv::bars::paintutil::FillColour(DC, R, C); }

// The rotated caption's text and the index of its accelerator (-1 for none): the single
// "&" marks go, and "&&" is shown as "&" with or without an accelerator ("Save && &Close"
// reads "Save & Close").
std::string RotatedCaptionText(std::string_view Text, int& Accel) {
  // Works in two passes: the first finds the accelerator's mark in Text, the second builds the
  // shown text and turns that position into an index in the result.
  Accel = -1;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '&') continue;
    // A doubled mark is stepped over as a pair, otherwise its second half would be taken for an
    // accelerator mark.
    if (I + 1 < Text.size() && Text[I + 1] == '&') {
      ++I;
      continue;
    }
    // A mark at the very end has no letter to underline, so it is not an accelerator. The second
    // pass keeps it as an ordinary character.
    if (I + 1 < Text.size()) {
      Accel = static_cast<int>(I);
      break;
    }
  }
  std::string Out;
  Out.reserve(Text.size());
  int NewAccel = -1;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '&' && I + 1 < Text.size()) {
      if (Text[I + 1] == '&') {
        Out += '&';
        ++I;
        continue;
      }
      // The letter after the mark is the next one appended, so the current length is its index. In
      // "Save && &Close" the mark stands at 8, and "Save & " has 7 characters by then, so the C is
      // at 7. Further single marks are dropped without becoming accelerators.
      if (static_cast<int>(I) == Accel) NewAccel = static_cast<int>(Out.size());
      continue;
    }
    Out += Text[I];
  }
  Accel = NewAccel;
  return Out;
}

}  // namespace

// ---- Buttons and glyphs -----------------------------------------------------------------

void TkdBarItemControlPainter::DrawGlyphlessFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                                 bool RoomForBorder, HBRUSH FaceBrush, const RECT& R) const {
  // The outermost pixel is left to the border when there is room for one.
  RECT F = R;
  if (RoomForBorder) InflateRect(&F, -1, -1);
  if (!TexturedBackground()) {
    // True fills with FaceBrush directly, false goes through the window's own background. A
    // NonRecent item takes the brush in any state; pressed, down and hot items take it unless the
    // style says selection does not fill the face.
    const bool UseBrush = V.NonRecent || (!SelectionOnlyFillsFace() && (S.Pressed || S.Down || S.Hot));
    DrawBackground(V, DC, UseBrush, FaceBrush, F);
  }
  if (V.Layout == vlMenu && S.Down) {
    // The check mark is 9 by 7 pixels at scale 1 and doubles from font size 16 on. It is centred
    // by its scaled size: in a face from 0 to 23 it starts at (23 - 9) / 2 = 7 and leaves 7 pixels
    // on the right as well.
    const int32_t Scale = (V.Window && V.Window->FontSize >= 16) ? 2 : 1;
    DrawCheckGlyph(V, DC, Scale, (F.left + F.right - 9 * Scale) / 2, (F.top + F.bottom - 7 * Scale) / 2);
  }
}

void TkdBarItemControlPainter::DrawGlyphFace(const TkdBarPaintView& V, HDC DC, const TkdBarButtonState& S,
                                             const RECT& R, const RECT& GlyphRect, HBRUSH FaceBrush) const {
  // NonRecent items are left out even in windows that draw button backgrounds. Their face is not
  // painted here but handed on with the glyph parameters.
  const bool Filled = V.Window && V.Window->DrawsButtonBackgrounds && !V.NonRecent;
  if (Filled && !TexturedBackground()) {
    const bool UseBrush = !SelectionOnlyFillsFace() && (S.Pressed || S.Down || S.Hot);
    DrawBackground(V, DC, UseBrush, FaceBrush, R);
  }
  TkdGlyphDrawParams P = GlyphFaceParams(V, DC, S, R, GlyphRect, FaceBrush);
  // Tells the glyph drawing that the face is already painted and must show through. Set after
  // GlyphFaceParams returns, so it holds whatever that method filled in.
  P.TransparentFace = Filled || TexturedBackground();
  DrawItemGlyph(P);
}

void TkdBarItemControlPainter::DrawDropDownArrow(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot,
                                                 TColor Colour) const {
  DrawArrowInRect(DC, R, PointsDown, Enabled, Hot, false);
}

void TkdBarItemControlPainter::DrawItemArrow(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, bool Flat,
                                             int32_t Size) const {
  DrawArrowOfSize(DC, R, PointsDown, Enabled, Hot, Flat, Size);
}

void TkdBarItemControlPainter::GetEditColors(const TkdBarPaintView& V, COLORREF& TextColour, COLORREF& BkColour) const {
  // Enabled fields use the window colours. Disabled ones use grey text on the colour of the bar's
  // brush, so that they blend into the bar.
  if (V.Enabled) {
    TextColour = GetSysColor(COLOR_WINDOWTEXT);
    BkColour = GetSysColor(COLOR_WINDOW);
    return;
  }
  TextColour = GetSysColor(COLOR_GRAYTEXT);
  LOGBRUSH LB{};
  // The fallback, set before the brush is asked: it stays when there is no window, no brush, or
  // when GetObject does not return a full LOGBRUSH.
  BkColour = GetSysColor(COLOR_BTNFACE);
  if (V.Window && V.Window->BkBrush && GetObject(V.Window->BkBrush, sizeof(LB), &LB) == sizeof(LB))
    BkColour = LB.lbColor;
}

// Gathers what the glyph drawing needs from the item and its state. TransparentFace is left to
// DrawGlyphFace, which knows whether the face has been painted.
TkdGlyphDrawParams TkdBarItemControlPainter::GlyphFaceParams(const TkdBarPaintView& V, HDC DC,
                                                             const TkdBarButtonState& S, const RECT& R,
                                                             const RECT& GlyphRect, HBRUSH FaceBrush) const {
  TkdGlyphDrawParams P;
  P.DC = DC;
  P.FaceBrush = FaceBrush;
  P.FaceRect = R;
  P.GlyphRect = GlyphRect;
  P.Bitmap = V.Glyph;
  P.ImageList = V.Images;
  P.ImageIndex = V.ImageIndex;
  P.Enabled = V.Enabled;
  P.Greyed = V.GrayScale;
  P.Hot = S.Hot;
  P.Down = S.Down;
  P.Pressed = S.Pressed;
  P.TintColor = V.Window ? DisabledGlyphFadeColor(*V.Window) : clNone;
  P.ImageBkColor = ImageListBkColorOf(V);
  return P;
}

TColor TkdBarItemControlPainter::ImageListBkColorOf(const TkdBarPaintView& V) {
  return V.Window && V.Window->Manager ? V.Window->Manager->GetImageListBkColor() : clFuchsia;
}

TColor TkdBarItemControlPainter::DisabledGlyphFadeColor(const TkdBarPaintWindow& W) const {
  return W.MakeDisabledImagesFaded ? MixColors(clBtnShadow, clWhite, 70) : clNone;
}

// Equal Text and Shadow mean that no shadow is wanted: DrawItemText compares the two and draws a
// second, offset copy when they differ. Of these cases, only disabled text that is neither flat
// nor highlighted asks for the embossed look.
void TkdBarItemControlPainter::GetCaptionColors(bool Enabled, bool Flat, bool Highlighted, COLORREF& Text,
                                                COLORREF& Shadow) const {
  if (Enabled) {
    Text = Shadow = GetSysColor(Highlighted && !Flat ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT);
  } else if (Flat || Highlighted) {
    Text = Shadow = GetSysColor(COLOR_GRAYTEXT);
  } else {
    Text = GetSysColor(COLOR_BTNSHADOW);
    Shadow = GetSysColor(COLOR_BTNHIGHLIGHT);
  }
}

// ---- Floating caption and the toolbar mark ----------------------------------------------

COLORREF TkdBarItemControlPainter::FloatCaptionColor(const TkdBarPaintWindow& W, bool Active) const {
  return GetSysColor(Active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
}

COLORREF TkdBarItemControlPainter::FloatCaptionTextColor(const TkdBarPaintWindow& W) const {
  return GetSysColor(COLOR_CAPTIONTEXT);
}

COLORREF TkdBarItemControlPainter::FloatCaptionGlyphColor(const TkdBarPaintWindow& W, int32_t ButtonState) const {
  return GetSysColor(COLOR_CAPTIONTEXT);
}

void TkdBarItemControlPainter::DrawSizeGrip(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const {
  // The grip is drawn transparently, so its ground has to be painted first.
  W.FillBackground(DC, R, Brush, false);
  DrawTransparentSizeGrip(DC, R);
}

// The 4 and the 7 are the triangle's height and width, used to centre it. In a 20 by 20 mark it
// starts at left (20 - 7) / 2 = 6 and top (20 - 4) / 2 = 8.
void TkdBarItemControlPainter::DrawQuickCustomizeArrow(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  // The triangle (X, Y), (X + 6, Y), (X + 3, Y + 3): rows of 7, 5, 3 and 1 pixels.
  FillDownTriangle(DC, FloatCaptionGlyphColor(W, W.MarkState), 7, (R.top + R.bottom - 4) / 2,
                   (R.left + R.right - 7) / 2);
}

// The chevrons show that items did not fit, so nothing is drawn without hidden items. The two are
// 4 pixels apart, counted from the left edge on a horizontally docked bar and from the bottom edge
// otherwise.
void TkdBarItemControlPainter::DrawMarkChevrons(const TkdBarPaintWindow& W, HDC DC, const RECT& R) const {
  if (!W.HasHiddenItems) return;
  if (W.IsHorizontalDocked()) {
    DrawMarkChevron(W, DC, R.left + 2, R);
    DrawMarkChevron(W, DC, R.left + 6, R);
  } else {
    DrawMarkChevron(W, DC, R.bottom - 9, R);
    DrawMarkChevron(W, DC, R.bottom - 5, R);
  }
}

// MarkWindowRect has to be current and in the same coordinates as the caption before this is
// asked. DrawFloatCaption calls it only when the mark is shown.
int32_t TkdBarItemControlPainter::GetCaptionTextLeft(const TkdBarPaintWindow& W, const RECT& R) const {
  return W.MarkWindowRect.right + 3;
}

void TkdBarItemControlPainter::DrawDownTriangle(HDC DC, int ColourIndex, int32_t Width, int32_t Top,
                                                int32_t Left) const {
  FillDownTriangle(DC, GetSysColor(ColourIndex), Width, Top, Left);
}

// Shift moves the text and not the filled ground, so a pressed caption moves inside an unmoved
// face. There is no DT_NOPREFIX, so an "&" in Text underlines the letter after it.
void TkdBarItemControlPainter::DrawPushButtonCaption(HDC DC, const RECT& R, bool Opaque, std::string_view Text,
                                                     int32_t Shift) const {
  TTextScope Keep(DC);
  // TTextScope keeps the text colour and the background mode but not the background colour, which
  // is therefore saved and put back by hand.
  const COLORREF OldBk = GetBkColor(DC);
  SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
  SetBkColor(DC, GetSysColor(COLOR_BTNFACE));
  SetBkMode(DC, Opaque ? OPAQUE : TRANSPARENT);
  if (Opaque) FillSolid(DC, R, GetSysColor(COLOR_BTNFACE));
  RECT T = R;
  OffsetRect(&T, Shift, Shift);
  DrawTextA(DC, Text.data(), static_cast<int>(Text.size()), &T, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  SetBkColor(DC, OldBk);
}

// ---- Faces, text and views ----------------------------------------------------------------

void TkdBarItemControlPainter::DrawBackground(const TkdBarPaintView& V, HDC DC, bool UseBrush, HBRUSH Brush,
                                              const RECT& R) const {
  // Without a window description there is no background to ask for, so Brush is used whatever
  // UseBrush says and must be valid.
  if (UseBrush || !V.Window) {
    FillRect(DC, &R, Brush);
    return;
  }
  V.Window->FillBackground(DC, R, Brush, V.Window->IsMenuWindow && V.NonRecent);
}

void TkdBarItemControlPainter::FrameBackground(const TkdBarPaintView& V, HDC DC, bool UseBrush, HBRUSH Brush,
                                               const RECT& R) const {
  if (UseBrush || !V.Window) {
    FrameRect(DC, &R, Brush);
    return;
  }
  // For an empty rectangle the four strips below would lie outside R, so nothing is painted.
  if (Width(R) <= 0 || Height(R) <= 0) return;
  const bool NonRecent = V.Window->IsMenuWindow && V.NonRecent;
  // FrameRect can paint with a brush only. To let a background bitmap show in the frame, the four
  // sides are filled as strips one pixel wide; the corners belong to two strips each.
  const RECT Top{R.left, R.top, R.right, R.top + 1}, Bottom{R.left, R.bottom - 1, R.right, R.bottom};
  const RECT Left{R.left, R.top, R.left + 1, R.bottom}, Right{R.right - 1, R.top, R.right, R.bottom};
  for (const RECT& Side : {Top, Bottom, Left, Right}) V.Window->FillBackground(DC, Side, Brush, NonRecent);
}

void TkdBarItemControlPainter::DrawDisabledDot(const TkdBarPaintView& V, HDC DC, const RECT& R) const {
  FillRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
}

void TkdBarItemControlPainter::DrawButtonWithGlyph(const TkdBarPaintView& V, const RECT& R, const TkdBarButtonState& S,
                                                   bool KeepArea, bool NoGlyph, const RECT* FaceRect) const {
  if (!V.Window || R.right <= R.left || R.bottom <= R.top) return;
  const TkdBarPaintWindow& W = *V.Window;
  RECT Area = R;
  if (!KeepArea) {
    // Unless KeepArea is set, the glyph is centred in a slot of button size at the start of R, and
    // the rest stays free for a caption. A turned bar has its slot at the top.
    if (V.Layout == vlToolbar) Area.right = Area.left + W.ButtonWidth;
    if (V.Layout == vlRotated) Area.bottom = Area.top + W.ButtonHeight;
  }
  const bool ShowsGlyph = !NoGlyph && V.HasImage();
  RECT GlyphRect{};
  if (ShowsGlyph) {
    SIZE G = V.GlyphSizeOf();
    if (V.Layout == vlMenu && W.StretchGlyphs) {
      constexpr int MenuGlyphSize = 19;
      // Glyphs grow in proportion to a row of 19 pixels, the size CalcMenuItemMetrics reports: a
      // 16 pixel glyph in an area of 38 becomes 32. With KeepArea both directions scale by the
      // height, so a wide area does not distort the glyph.
      G.cx = MulDiv(G.cx, KeepArea ? Height(Area) : Width(Area), MenuGlyphSize);
      G.cy = MulDiv(G.cy, Height(Area), MenuGlyphSize);
    } else if (V.Layout != vlMenu && W.LargeIcons && G.cx < W.GlyphSize) {
      // Large icons without large images: the small glyph doubled.
      G.cx *= 2;
      G.cy *= 2;
    }
    int X = Area.left + (Width(Area) - G.cx) / 2, Y = Area.top + (Height(Area) - G.cy) / 2;
    // The pressed and down shifts add up. DownGlyphShift is told about the pressed state, so a
    // style can take the first shift into account.
    if (S.Pressed) {
      X += PressedGlyphShift(W);
      Y += PressedGlyphShift(W);
    }
    if (S.Down) {
      X += DownGlyphShift(W, S.Pressed);
      Y += DownGlyphShift(W, S.Pressed);
    }
    GlyphRect = RECT{X, Y, X + G.cx, Y + G.cy};
  }
  // FaceRect replaces only the rectangle of the face and border. The glyph keeps the place worked
  // out from R.
  DrawButton(V, FaceRect ? *FaceRect : R, S, ShowsGlyph, GlyphRect);
}

void TkdBarItemControlPainter::DrawButton(const TkdBarPaintView& V, const RECT& R, const TkdBarButtonState& S,
                                          bool HasGlyph, const RECT& GlyphRect) const {
  if (!V.Window) return;
  const TkdBarPaintWindow& W = *V.Window;
  HDC DC = W.DC;
  const HBRUSH FaceBrush = ButtonBackgroundBrush(V, S);
  // A border needs one free pixel on each side of the glyph: a 16 pixel glyph asks for at least 18
  // by 18. Menus measure with the window's glyph size, so the rows of a menu decide alike whatever
  // image an item has.
  bool RoomForBorder;
  if (V.Layout == vlMenu) {
    RoomForBorder = Width(R) >= W.GlyphSize + 2 && Height(R) >= W.GlyphSize + 2;
  } else {
    const SIZE G = V.GlyphSizeOf();
    RoomForBorder = Width(R) >= G.cx + 2 && Height(R) >= G.cy + 2;
  }
  // The order depends on the style: with a textured background the border comes before the face
  // and glyph, otherwise it is drawn last, over the finished face. Just one of the two calls runs.
  if (TexturedBackground()) DrawButtonBorder(V, DC, S, R, RoomForBorder, FaceBrush);
  if (!HasGlyph) {
    DrawGlyphlessFace(V, DC, S, RoomForBorder, FaceBrush, R);
  } else {
    RECT Face = R;
    if (RoomForBorder) InflateRect(&Face, -1, -1);
    DrawGlyphFace(V, DC, S, Face, GlyphRect, FaceBrush);
  }
  if (!TexturedBackground()) DrawButtonBorder(V, DC, S, R, RoomForBorder, FaceBrush);
}

// Alignment is 0 for the start, 1 for the centre and 2 for the end, along the text's own
// direction. Upright text leaves the "&" marks to DrawTextA; turned text is placed and underlined
// by hand.
void TkdBarItemControlPainter::DrawItemText(const TkdBarPaintView& V, HDC DC, bool Flat, bool Clip, bool Rotated,
                                            bool Highlighted, bool Enabled, int32_t Alignment, const RECT& R,
                                            std::string_view Text) const {
  TTextScope Keep(DC);
  SetBkMode(DC, TRANSPARENT);
  COLORREF TextColour, ShadowColour;
  GetCaptionColors(Enabled, Flat, Highlighted, TextColour, ShadowColour);
  const bool Shadowed = TextColour != ShadowColour;

  if (!Rotated) {
    UINT Format = DT_SINGLELINE | DT_VCENTER;
    if (Alignment == 1) Format |= DT_CENTER;
    if (Alignment == 2) Format |= DT_RIGHT;
    // Without Clip the text may run past R, and the caller has to have room for it.
    if (!Clip) Format |= DT_NOCLIP;
    const int N = static_cast<int>(Text.size());
    // The shadow goes first, one pixel down and right, so that the real text covers it where they
    // overlap.
    if (Shadowed) {
      RECT S = R;
      OffsetRect(&S, 1, 1);
      SetTextColor(DC, ShadowColour);
      DrawTextA(DC, Text.data(), N, &S, Format);
    }
    RECT T = R;
    SetTextColor(DC, TextColour);
    DrawTextA(DC, Text.data(), N, &T, Format);
    SetBkMode(DC, OPAQUE);
    return;
  }

  // Turned text: the DC's font runs top to bottom, its glyphs' tops to the right, so a
  // cell drawn at (X, Y) covers X - text height .. X across and Y .. Y + width along.
  HRGN Saved = nullptr;
  bool Exists = false;
  // TextOutA has no clipping flag of its own, so the turned text is limited through the DC's clip
  // region, which is saved here and put back after drawing.
  if (Clip) {
    SaveClipRgn(DC, Saved, Exists);
    AddClipRect(DC, R);
  }
  int Accel;
  // TextOutA and the extent functions treat "&" as a character to draw, so the marks have to go
  // before anything is measured.
  const std::string Shown = RotatedCaptionText(Text, Accel);
  SIZE Extent{};
  GetTextExtentPoint32A(DC, Shown.data(), static_cast<int>(Shown.size()), &Extent);
  int Offset = 0;
  // Extent.cx runs down the height of R. Text 40 long in a height of 100 starts at 30 when centred
  // and at 60 when aligned to the end.
  if (Alignment == 1) Offset = (Height(R) - Extent.cx) / 2;
  if (Alignment == 2) Offset = Height(R) - Extent.cx;
  // X is the right edge of the text cell, since the cell extends to the left of it. In a width of
  // 20 with text 14 high it is R.left + 17, so the cell covers 3 to 17 and is centred.
  const int X = R.left + (Width(R) + Extent.cy) / 2, Y = R.top + Offset;
  int UnderlineFrom = 0, UnderlineLength = 0;
  if (Accel >= 0) {
    SIZE Before{}, Char{};
    // The width of the text before the accelerator is the distance down to its underline, and the
    // width of the one letter is the underline's length.
    GetTextExtentPoint32A(DC, Shown.data(), Accel, &Before);
    GetTextExtentPoint32A(DC, Shown.data() + Accel, 1, &Char);
    UnderlineFrom = Before.cx;
    UnderlineLength = Char.cx;
  }
  // The underline runs along the glyphs' feet, 2 pixels in from the cell's far side.
  auto Draw = [&](int DX, COLORREF Colour) {
    SetTextColor(DC, Colour);
    TextOutA(DC, X + DX, Y + DX, Shown.data(), static_cast<int>(Shown.size()));
    if (UnderlineLength > 0) {
      const int UX = X + DX - Extent.cy + 2;
      FillSolid(DC, RECT{UX, Y + DX + UnderlineFrom, UX + 1, Y + DX + UnderlineFrom + UnderlineLength}, Colour);
    }
  };
  if (Shadowed) Draw(1, ShadowColour);
  Draw(0, TextColour);
  if (Clip) RestoreClipRgn(DC, Saved, Exists);
  SetBkMode(DC, OPAQUE);
}

void TkdBarItemControlPainter::DrawStaticBorder(const TkdBarPaintView& V, HDC DC, int32_t BorderStyle,
                                                int32_t BorderWidth, RECT& R) const {
  // R comes back as the area inside the border. Styles 1 to 3 shrink it by BorderWidth, style 4 by
  // its two nested one-pixel edges whatever BorderWidth is, and other values leave it as it was.
  switch (BorderStyle) {
    case 1:
    case 2:
    case 3: {
      const UINT Edge = BorderStyle == 1 ? BDR_SUNKENOUTER : BorderStyle == 2 ? BDR_RAISEDINNER : EDGE_ETCHED;
      DrawEdge(DC, &R, Edge, BF_RECT);
      InflateRect(&R, -BorderWidth, -BorderWidth);
      break;
    }
    case 4:
      DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
      InflateRect(&R, -1, -1);
      DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
      InflateRect(&R, -1, -1);
      break;
    default: break;
  }
}

void TkdBarItemControlPainter::GetDropButtonColors(const TkdBarPaintView& V, int& ArrowColourIndex,
                                                   HBRUSH& FaceBrush) const {
  ArrowColourIndex = COLOR_BTNTEXT;
  FaceBrush = V.Window ? V.Window->BkBrush : GetSysColorBrush(COLOR_BTNFACE);
}

// The base look has one brush for all button states, so S plays no part. DrawButton passes the
// result on to both the border and the face.
HBRUSH TkdBarItemControlPainter::ButtonBackgroundBrush(const TkdBarPaintView& V, const TkdBarButtonState& S) const {
  return V.Window ? V.Window->BkBrush : GetSysColorBrush(COLOR_BTNFACE);
}

int32_t TkdBarItemControlPainter::MenuGlyphColumnWidth(const TkdBarPaintView& V) const {
  return V.Window && V.Window->IsMenuWindow ? V.Window->ItemTextHeight + 1 : 0;
}

// ---- Metrics ----------------------------------------------------------------------------

int32_t TkdBarItemControlPainter::FloatFrameWidth() const { return GetSystemMetrics(SM_CXFRAME); }
int32_t TkdBarItemControlPainter::FloatFrameHeight() const { return GetSystemMetrics(SM_CYFRAME); }

// The result is odd, so that an arrow of this width can narrow to a tip of one pixel. A width of
// 11 stays 11, 12 becomes 13, and 11 with large icons becomes 22 and then 23. Manager must not be
// null.
int32_t TkdBarItemControlPainter::ButtonArrowSize(const TkdBarManager* Manager) const {
  int32_t W = Manager->GetButtonArrowWidth();
  if (Manager->GetLargeIcons()) W *= 2;
  return W % 2 == 0 ? W + 1 : W;
}

int32_t TkdBarItemControlPainter::LargeButtonArrowSize(const TkdBarManager* Manager) const {
  return Manager->GetLargeButtonArrowWidth();
}

int32_t TkdBarItemControlPainter::SmallCaptionHeight() const {
  NONCLIENTMETRICSA M{};
  // Windows reads the structure's size from this field and rejects the call without it. As M
  // starts zeroed, a failed call gives a height of 0.
  M.cbSize = sizeof(M);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(M), &M, 0);
  return M.iSmCaptionHeight;
}

SIZE TkdBarItemControlPainter::CaptionButtonSize() const {
  const int32_t H = SmallCaptionHeight();
  return SIZE{H, H};
}

SIZE TkdBarItemControlPainter::SizeGripSize(const TkdBarManager* Manager) const {
  return SIZE{GetSystemMetrics(SM_CXHSCROLL), GetSystemMetrics(SM_CYHSCROLL)};
}

int32_t TkdBarItemControlPainter::SubItemTextOffset(const TkdBarPaintView& V) const {
  // Expects the font height in its negative form: -11 gives an offset of 5. SubItemWidth reserves
  // this space twice, and DrawSubItem skips it once before the text.
  return V.Window ? -V.Window->FontHeight / 2 : 0;
}

RECT TkdBarItemControlPainter::DockedBarBorderWidths(const TkdBarPaintWindow& W) const {
  const int32_t B = DockedBarBorderWidth();
  return RECT{B, B, B, B};
}

// ---- Bar backgrounds, brushes and frames ---------------------------------------------------

void TkdBarItemControlPainter::DrawDockBackground(HDC DC, HBRUSH Brush, const RECT& R, const RECT& OriginRect,
                                                  TkdBarDockingStyle Side) const {
  FillBarBackground(DC, R, OriginRect, nullptr, clBtnFace, Brush);
}

HBRUSH TkdBarItemControlPainter::ManagerBarBrush(const TkdBarManager* Manager) const {
  return Manager->FlatFaceBrush();
}

void TkdBarItemControlPainter::DrawDockedBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                                                       const RECT& OriginRect) const {
  // The bar's own face; styles whose bars let the dock show through ask for it themselves.
  FillBarBackground(DC, R, R, nullptr, clBtnFace, Brush ? Brush : W.BkBrush);
}

void TkdBarItemControlPainter::DrawFloatingBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                         const RECT& R, const RECT& OriginRect) const {
  FillBarBackground(DC, R, OriginRect, W.ManagerBarBitmap, clBtnFace, Brush);
}

// Brushes from GetSysColorBrush belong to Windows. AssignPainterBrushes stores them in the
// description, and whoever holds them there must not delete them.
HBRUSH TkdBarItemControlPainter::BarFaceBrush(const TkdBarPaintWindow& W) const {
  return GetSysColorBrush(COLOR_BTNFACE);
}
HBRUSH TkdBarItemControlPainter::BarCheckedBrush(const TkdBarPaintWindow& W) const { return CheckedPatternBrush(); }
HBRUSH TkdBarItemControlPainter::BarCheckedHotBrush(const TkdBarPaintWindow& W) const {
  return GetSysColorBrush(COLOR_BTNFACE);
}
HBRUSH TkdBarItemControlPainter::BarSelectedBrush(const TkdBarPaintWindow& W) const {
  return GetSysColorBrush(COLOR_HIGHLIGHT);
}

void TkdBarItemControlPainter::FillFloatCaption(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const {
  FillRect(DC, &R, Brush);
}

void TkdBarItemControlPainter::DrawToolbarSeparator(const TkdBarPaintWindow& W, HDC DC, bool Rotated, HBRUSH Brush,
                                                    const RECT& R) const {
  if (R.right <= R.left || R.bottom <= R.top) return;
  // A separator across a vertical bar is a horizontal strip; across a horizontal bar a
  // vertical one. Its two ends get the bar background, the middle the etched line.
  const bool Across = W.IsVertical();
  // An etched edge is two pixels thick. With a strip 6 pixels across and a margin of 2, the two
  // fills cover 0 to 2 and 4 to 6, and the line exactly fills the rest.
  const int M = SeparatorMargin(W, Rotated);
  RECT Middle = R;
  if (Across) {
    W.FillBackground(DC, RECT{R.left, R.top, R.right, R.top + M}, Brush, false);
    W.FillBackground(DC, RECT{R.left, R.bottom - M, R.right, R.bottom}, Brush, false);
    Middle.top += M;
    Middle.bottom -= M;
    DrawEdge(DC, &Middle, EDGE_ETCHED, BF_TOP);
  } else {
    W.FillBackground(DC, RECT{R.left, R.top, R.left + M, R.bottom}, Brush, false);
    W.FillBackground(DC, RECT{R.right - M, R.top, R.right, R.bottom}, Brush, false);
    Middle.left += M;
    Middle.right -= M;
    DrawEdge(DC, &Middle, EDGE_ETCHED, BF_LEFT);
  }
}

// In state 0 the button merges into the caption and R is unchanged. Otherwise a frame is drawn and
// R comes back one pixel smaller on each side, so what is drawn next stays inside the frame.
void TkdBarItemControlPainter::DrawCaptionButtonFace(const TkdBarPaintWindow& W, HDC DC, int32_t State, RECT& R) const {
  if (State == 0) {
    FillSolid(DC, R, FloatCaptionColor(W, W.ManagerActive));
    return;
  }
  FrameHighlight(DC, R);
  InflateRect(&R, -1, -1);
  FillRect(DC, &R, State == 1 ? BarSelectedBrush(W) : BarCheckedHotBrush(W));
}

void TkdBarItemControlPainter::DrawFloatCaption(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, bool Active,
                                                const RECT& R) const {
  NONCLIENTMETRICSA M{};
  M.cbSize = sizeof(M);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(M), &M, 0);
  // One row of pixels under R, outside the rectangle passed in, separates the caption from the
  // bar's content and takes the bar's brush.
  const RECT Below{R.left, R.bottom, R.right, R.bottom + 1};
  FillRect(DC, &Below, Brush);
  if (FillsFloatCaption()) FillFloatCaption(W, DC, Brush, R);
  // T is what is left for the text: the close button takes a piece as wide as the caption height
  // from the right, and the mark or a 2 pixel margin takes one from the left.
  RECT T = R;
  if (W.ShowsCloseButton) {
    T.right -= SmallCaptionHeight();
    DrawCloseButton(W, DC, RECT{T.right, R.top, R.right, R.bottom});
  }
  T.left = W.ShowsQuickCustomizeMark ? GetCaptionTextLeft(W, R) : R.left + 2;
  if (T.right > T.left) {
    LOGFONTA LF = M.lfSmCaptionFont;
    if (!W.UseSystemFont) {
      // The face name field has a fixed size, so a longer name is cut to leave room for the
      // closing zero.
      const size_t N = std::min(W.FontName.size(), sizeof(LF.lfFaceName) - 1);
      std::copy_n(W.FontName.data(), N, LF.lfFaceName);
      LF.lfFaceName[N] = 0;
      // The bar font's height, but never under 11 pixels.
      const int32_t H = W.FontHeight < 0 ? -W.FontHeight : W.FontHeight;
      // A negative lfHeight asks for the height of the characters rather than of the cell. A bar
      // font of 8 or -8 gives -11, one of 14 gives -14.
      LF.lfHeight = -std::max<int32_t>(H, 11);
    }
    HFONT Font = CreateFontIndirectA(&LF);
    HGDIOBJ OldFont = SelectObject(DC, Font);
    TTextScope Keep(DC);
    const COLORREF OldBk = GetBkColor(DC);
    SetTextColor(DC, FloatCaptionTextColor(W));
    SetBkColor(DC, FloatCaptionColor(W, Active));
    SetBkMode(DC, FillsFloatCaption() ? TRANSPARENT : OPAQUE);
    if (!FillsFloatCaption()) FillSolid(DC, T, FloatCaptionColor(W, Active));
    // A toolbar's title is no menu entry, so an "&" in it is shown as it stands.
    DrawTextA(DC, W.Caption.data(), static_cast<int>(W.Caption.size()), &T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SetBkColor(DC, OldBk);
    // The font must leave the DC before it is deleted, since GDI does not delete an object that is
    // still selected.
    SelectObject(DC, OldFont);
    DeleteObject(Font);
  }
  if (W.ShowsQuickCustomizeMark) DrawQuickCustomizeMark(W, DC, Brush, MarkRect(W));
}

void TkdBarItemControlPainter::DrawToolbarMark(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, int32_t State,
                                               const RECT& R) const {
  DrawMarkBackground(W, DC, Brush, R);
  DrawMarkChevrons(W, DC, R);
}

void TkdBarItemControlPainter::DrawSizeGripArea(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R) const {
  const SIZE G = SizeGripSize(W.Manager);
  RECT Grip = R, Rest = R;
  // The grip sits at the bottom and is cut to R. If R is 10 high and the grip 17, the grip gets
  // all of R and Rest is empty, so the last fill is skipped.
  Grip.top = std::max(R.top, R.bottom - static_cast<LONG>(G.cy));
  Rest.bottom = Grip.top;
  DrawSizeGrip(W, DC, Brush, Grip);
  if (Rest.bottom > Rest.top) FillBarBackground(DC, Rest, Rest, nullptr, clBtnFace, Brush);
}

void TkdBarItemControlPainter::DrawBarNonClientBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush,
                                                          const RECT& R) const {
  FillBarBackground(DC, R, R, nullptr, clBtnFace, Brush);
}

void TkdBarItemControlPainter::DrawBarBackground(const TkdBarPaintWindow& W, HDC DC, HBRUSH Brush, const RECT& R,
                                                 const RECT& OriginRect) const {
  FillBarBackground(DC, R, OriginRect, nullptr, clBtnFace, Brush);
}

// ---- Push, spin and progress ---------------------------------------------------------------

void TkdBarItemControlPainter::DrawPushButton(HDC DC, const RECT& R, bool Pressed, std::string_view Caption) const {
  // Both branches draw an edge two pixels wide, so the caption gets the same rectangle whether the
  // button is pressed or not.
  RECT B = R;
  if (Pressed) {
    DrawFrameControl(DC, &B, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
  } else {
    auto Px = [&](const RECT& Part, int Colour) { FillRect(DC, &Part, GetSysColorBrush(Colour)); };
    // The raised edge is built from single lines: the outer ring in text and face colour, the
    // inner one in shadow and highlight. Later lines overwrite earlier ones, so their order
    // decides the corners.
    Px(RECT{B.right - 1, B.top, B.right, B.bottom}, COLOR_BTNTEXT);
    Px(RECT{B.left, B.bottom - 1, B.right, B.bottom}, COLOR_BTNTEXT);
    Px(RECT{B.left, B.top, B.left + 1, B.bottom - 1}, COLOR_BTNFACE);
    Px(RECT{B.left, B.top, B.right - 1, B.top + 1}, COLOR_BTNFACE);
    Px(RECT{B.right - 2, B.top + 1, B.right - 1, B.bottom - 1}, COLOR_BTNSHADOW);
    Px(RECT{B.left + 1, B.bottom - 2, B.right - 1, B.bottom - 1}, COLOR_BTNSHADOW);
    Px(RECT{B.left + 1, B.top + 1, B.left + 2, B.bottom - 2}, COLOR_BTNHIGHLIGHT);
    Px(RECT{B.left + 1, B.top + 1, B.right - 2, B.top + 2}, COLOR_BTNHIGHLIGHT);
    // Repaints the pixel where the inner shadow column and the highlight row meet. It has to
    // follow the shadow column, which has just painted it.
    Px(RECT{B.right - 2, B.top + 1, B.right - 1, B.top + 2}, COLOR_BTNFACE);
  }
  InflateRect(&B, -2, -2);
  DrawPushButtonCaption(DC, B, true, Caption, Pressed ? 1 : 0);
}

void TkdBarItemControlPainter::DrawSpinButton(const TkdBarPaintView& V, HDC DC, bool Pressed, int32_t PressedPart,
                                              int32_t Part, bool Hot, int32_t Offset, int32_t ArrowSize,
                                              int32_t ArrowWidth, const RECT& R) const {
  // Offset is the height of the upper part. With R 20 high and an Offset of 10, part 1 gets 0 to
  // 10 and the other part 10 to 20.
  RECT P = R;
  if (Part == 1)
    P.bottom = R.top + Offset;
  else
    P.top = R.top + Offset;
  const bool PartPressed = Pressed && PressedPart == Part;
  DrawSpinButtonFrame(V, DC, PartPressed, Hot, V.Enabled, P);
  int Left = P.left + ArrowSize;
  int Y = (P.top + P.bottom - ArrowSize) / 2;
  // The upper arrow is drawn from its base upwards, so Y moves to the lowest row. In a part from 0
  // to 10 with ArrowSize 3 and ArrowWidth 5, Y is 3 and then 5, and the rows are 5, 4 and 3.
  if (Part == 1) Y += ArrowSize - 1;
  if (PartPressed) {
    ++Left;
    ++Y;
  }
  auto Triangle = [&](int DX, int Colour) {
    klv::bars::paintutil::TBrushScope B(DC, GetSysColor(Colour));
    for (int I = 0; I <= ArrowWidth / 2; ++I) {
      const int Row = Part == 1 ? Y - I : Y + I;
      const RECT Line{Left + DX + I, Row + DX, Left + DX + ArrowWidth - I, Row + DX + 1};
      if (Line.right > Line.left) FillRect(DC, &Line, B.Brush());
    }
  };
  if (V.Enabled) {
    Triangle(0, COLOR_BTNTEXT);
  } else {
    // The highlight copy lies one pixel down and right and goes first, so that the shadow-coloured
    // arrow covers it and looks engraved.
    Triangle(1, COLOR_BTNHIGHLIGHT);
    Triangle(0, COLOR_BTNSHADOW);
  }
}

// Only the left and right columns are cleared, and R is narrowed by them. Its height stays as it
// was.
void TkdBarItemControlPainter::DrawProgressFrame(const TkdBarPaintView& V, HDC DC, RECT& R) const {
  const HBRUSH Bk = V.Window ? V.Window->BkBrush : GetSysColorBrush(COLOR_BTNFACE);
  const RECT L{R.left, R.top, R.left + 1, R.bottom}, Rt{R.right - 1, R.top, R.right, R.bottom};
  FillRect(DC, &L, Bk);
  FillRect(DC, &Rt, Bk);
  InflateRect(&R, -1, 0);
}

void TkdBarItemControlPainter::DrawProgressBar(const TkdBarPaintView& V, HDC DC, int32_t Maximum, int32_t Minimum,
                                               int32_t Position, bool Solid, int32_t Direction, COLORREF Colour,
                                               const RECT& R) const {
  // Direction 2 runs from the top down; any other value runs from left to right.
  const bool Vertical = Direction == 2;
  const int Start = Vertical ? R.top : R.left;
  const int Extent = Vertical ? Height(R) : Width(R);
  const int Thickness = Vertical ? Width(R) : Height(R);
  if (Extent <= 0 || Thickness <= 0) return;
  const int Range = Maximum - Minimum;
  // Position is held between the limits, and an empty or reversed range gives no fill. The range
  // is tested first because std::clamp needs its lower limit not to exceed the upper. With 200
  // pixels, limits 0 and 50 and position 20, End lies 80 pixels after Start.
  int End = Range > 0 ? Start + MulDiv(Extent, std::clamp(Position, Minimum, Maximum) - Minimum, Range) : Start;
  const HBRUSH Bk = V.Window ? V.Window->BkBrush : GetSysColorBrush(COLOR_BTNFACE);
  auto Part = [&](int From, int To) {
    return Vertical ? RECT{R.left, From, R.right, To} : RECT{From, R.top, To, R.bottom};
  };
  klv::bars::paintutil::TBrushScope FillScope(DC, Colour);
  const HBRUSH Fill = FillScope.Brush();
  if (Solid) {
    const RECT F = Part(Start, End);
    if (End > Start) FillRect(DC, &F, Fill);
  } else {
    // Blocks are two thirds as long as the bar is thick, and at least 1 so that the loop moves on.
    // A thickness of 15 gives blocks of 10 with gaps of 2. With 80 pixels to fill they start at 0,
    // 12, 24 and so on to 72, and the last is cut to 8.
    const int Block = std::max(1, MulDiv(Thickness, 2, 3));
    for (int P = Start; P < End;) {
      const int BlockEnd = std::min(P + Block, End);
      const RECT B = Part(P, BlockEnd);
      FillRect(DC, &B, Fill);
      P = BlockEnd;
      const int GapEnd = std::min(P + 2, End);
      if (GapEnd > P) {
        const RECT G = Part(P, GapEnd);
        FillRect(DC, &G, Bk);
      }
      P = GapEnd;
    }
  }
  // The unfilled end is painted too, and so are the gaps, so an old, longer bar does not stay
  // visible when the position goes back.
  if (Start + Extent > End) {
    const RECT Rest = Part(End, Start + Extent);
    FillRect(DC, &Rest, Bk);
  }
}

// ---- Sub-items, marks and the non-client joint -------------------------------------------

namespace {

// The "&" marks are removed first because they take no room on the screen. The measure holds for
// the font selected in DC, so that must be the one used for drawing.
int32_t TextWidthOf(HDC DC, std::string_view Text) {
  const std::string Plain = RemoveAccelerators(Text);
  SIZE S{};
  GetTextExtentPoint32A(DC, Plain.data(), static_cast<int>(Plain.size()), &S);
  return S.cx;
}

// The glyph area along the bar: the button width, or its height on a turned bar.
int32_t GlyphAreaLength(const TkdBarPaintView& V) {
  // V.Window is used without a test; the callers return or check before they come here.
  return V.Layout == vlRotated ? V.Window->ButtonHeight : V.Window->ButtonWidth;
}

}  // namespace

// This is the size across the bar, so a turned bar uses the button's width. It is the button size
// when there is an image or no caption, raised to the text height if the caption needs more: a
// button of 22 with text of 25 gives 25.
int32_t TkdBarItemControlPainter::SubItemHeight(const TkdBarPaintView& V) const {
  if (!V.Window) return 0;
  const TkdBarPaintWindow& W = *V.Window;
  if (V.Layout == vlMenu) return W.ItemTextHeight;
  int32_t H = 0;
  if (V.HasImage() || !V.ShowsCaption) H = V.Layout == vlRotated ? W.ButtonWidth : W.ButtonHeight;
  if (H == 0 || (V.ShowsCaption && H < W.ItemTextHeight)) H = W.ItemTextHeight;
  return H;
}

int32_t TkdBarItemControlPainter::SubItemWidth(const TkdBarPaintView& V) const {
  if (!V.Window) return 0;
  const TkdBarPaintWindow& W = *V.Window;
  const int32_t CaptionWidth = TextWidthOf(W.DC, V.Caption);
  // In a menu the width keeps two text heights beside the caption; DrawSubItem places its arrow
  // within the last of them.
  if (V.Layout == vlMenu) return CaptionWidth + 2 * W.ItemTextHeight + 3;
  // With a caption of 40, a button width of 23, a text height of 18 and an image, the result is 40
  // + 23 + 4 + 9 = 76. Without the image and with a font height of -11 it is 40 + 2 * 5 + 9 = 59.
  int32_t Result = V.ShowsCaption ? CaptionWidth : 0;
  if (V.HasImage() || !V.ShowsCaption)
    Result += GlyphAreaLength(V) + (V.ShowsCaption ? 4 : 0);
  else
    Result += 2 * SubItemTextOffset(V);
  // Room for the drop-down arrow. A main menu has none, and DrawSubItem returns before drawing it
  // there.
  if (!W.IsMainMenu) Result += W.ItemTextHeight / 2;
  return Result;
}

void TkdBarItemControlPainter::DrawSubItem(const TkdBarPaintView& V, HDC DC, bool Hot, bool Pressed, bool DroppedDown,
                                           const RECT& R) const {
  if (!V.Window || R.right <= R.left || R.bottom <= R.top) return;
  const TkdBarPaintWindow& W = *V.Window;
  const int32_t FontPixels = W.FontHeight < 0 ? -W.FontHeight : W.FontHeight;
  if (V.Layout == vlMenu) {
    DrawMenuButton(V, DC, false, true, Hot, R);
    const int32_t Size = W.ItemTextMargin;
    const int X = R.right + Size - W.ItemTextHeight;
    DrawItemArrow(DC, RECT{X, R.top, X + Size, R.bottom}, false, V.Enabled, Hot, false, Size);
    return;
  }
  TkdBarButtonState S;
  S.Hot = Hot;
  S.Pressed = Pressed;
  S.DroppedDown = DroppedDown;
  S.Glyphless = !V.HasImage();
  // KeepArea is false so that the glyph stays in its slot at the start, while the face and border
  // cover all of R, caption and arrow included.
  DrawButtonWithGlyph(V, R, S, false, !V.HasImage());
  const bool Rotated = V.Layout == vlRotated;
  // Must match what SubItemWidth counts before the caption, or the text runs into the glyph or the
  // arrow.
  const int32_t Skip = (V.HasImage() || !V.ShowsCaption) ? GlyphAreaLength(V) : SubItemTextOffset(V);
  RECT T = R;
  if (Rotated)
    T.top += Skip;
  else
    T.left += Skip;
  // The arrow is placed from T as well, so text and arrow move together when the button is
  // pressed.
  if (Pressed && !SkipsPressedShift(V)) OffsetRect(&T, 1, 1);
  if (V.ShowsCaption) DrawItemText(V, DC, false, false, Rotated, false, V.Enabled, 0, T, V.Caption);
  if (W.IsMainMenu) return;
  const int32_t Size = W.ItemTextMargin - 1;
  if (Rotated) {
    const int Y = T.bottom - W.ItemTextHeight / 2 - FontPixels / 2;
    DrawItemArrow(DC, RECT{T.left, Y, T.right, Y + 2 * Size - 1}, false, V.Enabled, false, false, Size);
  } else {
    // With T.right 100, a text height of 18 and a font of 11 pixels, the arrow starts at 100 - 9 -
    // 5 = 86. For Size 4 its box is 2 * 4 - 1 = 7 wide, the base of a triangle 4 rows high.
    const int X = T.right - W.ItemTextHeight / 2 - FontPixels / 2;
    DrawItemArrow(DC, RECT{X, T.top, X + 2 * Size - 1, T.bottom}, true, V.Enabled, false, false, Size);
  }
}

void TkdBarItemControlPainter::FillBarNonClientArea(const TkdBarPaintWindow& W, HDC DC) const {
  if (IsRectEmpty(&W.JointEdgeRect)) return;
  // The manager's brush is asked for through the painter, so a style can supply its own. Without a
  // manager the brush copied into the description is used, and it may be null.
  const HBRUSH Brush = W.Manager ? ManagerBarBrush(W.Manager) : W.FlatFaceBrush;
  if (Brush) FillRect(DC, &W.JointEdgeRect, Brush);
}

void TkdBarItemControlPainter::InvalidateMark(const TkdBarPaintWindow& W) const {
  // On a floating bar the mark is part of the caption, which lies outside the client area where
  // InvalidateRect does not reach. The caption is repainted instead, and that draws the mark too.
  if (W.DockingStyle == dsNone) {
    W.RepaintCaption();
    return;
  }
  const RECT M = MarkRect(W);
  // The handle is tested because InvalidateRect with a null window would invalidate all windows on
  // the screen.
  if (W.Handle) InvalidateRect(W.Handle, &M, FALSE);
}

// The check box is a square at the left end of the row. Row is narrowed to it and its right edge
// returned, where the rest of the row begins: a row at left 0 and 18 high gives 18. A caller that
// still needs the full row has to keep a copy.
int32_t TkdBarItemControlPainter::QuickCustomizeCheckRect(RECT& Row) const {
  Row.right = Row.left + (Row.bottom - Row.top);
  return Row.right;
}

// ---- Menus ----------------------------------------------------------------------------------

void TkdBarItemControlPainter::DrawMenuScrollArrow(const TkdBarPaintWindow& M, HDC DC, bool Up, const RECT& R) const {
  const int32_t H = M.ItemTextHeight;
  const int32_t Half = H / 3 - 2;
  // A row less than 6 pixels high leaves no room for the arrow. The clip region is then unchanged
  // as well.
  if (Half < 0) return;
  const int X = (Width(M.ClientRect) - M.BandWidth) / 2;
  // For a row height of 18, Half is 4 and Distance is (18 - 5) / 2 + 4 = 10. The upper arrow then
  // has its 9 pixel base at R.top + 10 and its tip at R.top + 6.
  const int Distance = (H - (H / 3 - 1)) / 2 + H / 3 - 2;
  const int Base = Up ? R.top + Distance : R.bottom - Distance;
  const int Apex = Up ? Base - Half : Base + Half;
  {
    klv::bars::paintutil::TBrushScope Brush(DC, GetSysColor(COLOR_BTNTEXT));
    for (int I = 0; I <= Half; ++I) {
      const int Y = Up ? Base - I : Base + I;
      const RECT Row{X - Half + I, Y, X + Half - I + 1, Y + 1};
      FillRect(DC, &Row, Brush.Brush());
    }
  }
  // The triangle grown by a pixel stays out of what is drawn next.
  const int Out = Up ? 1 : -1;
  const POINT Pts[3] = {{X - Half - 1, Base + Out}, {X + Half + 2, Base + Out}, {X, Apex - 2 * Out}};
  HRGN Arrow = CreatePolygonRgn(Pts, 3, ALTERNATE);
  // The DC comes back with this area cut out of its clip region. DrawMenuBackground relies on that
  // to fill around the arrow without flicker and then removes the clipping itself.
  ExtSelectClipRgn(DC, Arrow, RGN_DIFF);
  // The DC works with its own copy of the region, so the handle can go at once.
  DeleteObject(Arrow);
}

void TkdBarItemControlPainter::DrawExpandChevrons(const TkdBarPaintWindow& M, HDC DC, bool Hot, const RECT& R) const {
  const int32_t N = ChevronCountForHeight(M.ExpandButtonHeight);
  if (N <= 0) return;
  klv::bars::paintutil::TPenScope Pen(DC, GetSysColor(Hot && ButtonFaceIsWhite() ? COLOR_BTNFACE : COLOR_BTNTEXT));
  const int X = (R.left + R.right - N - 1) / 2;
  const int Y0 = R.top + (M.ExpandButtonHeight - 2 * N) / 2;
  for (int I = 0; I < N; ++I) {
    // The lines form two chevrons, each N / 2 lines thick, with a gap between them: for N = 4 they
    // start at offsets 0, 1, 4 and 5.
    const int Y = Y0 + I + (I >= N / 2 ? N / 2 : 0);
    // Polyline leaves out the last point. The end is therefore one step too far: for N = 4 the
    // right arm stops at (X + 4, Y), level with the left one.
    const POINT V[3] = {{X, Y}, {X + N / 2, Y + N / 2}, {X + N + 1, Y - 1}};
    Polyline(DC, V, 3);
  }
}

// The chevrons need an even count for two equal halves with matching arms. For an odd count the
// height is set from the count instead of the text: 5 gives 2 * 5 + 4 = 14.
int32_t TkdBarItemControlPainter::ExpandButtonHeightForText(int32_t TextHeight) const {
  int32_t H = TextHeight + 1;
  const int32_t N = ChevronCountForHeight(H);
  if (N % 2 != 0) H = 2 * N + 4;
  return H;
}

void TkdBarItemControlPainter::CalcMenuItemMetrics(const TkdBarPaintWindow& M, int32_t& ItemHeight,
                                                   int32_t& ArrowPartWidth, int32_t& ExpandButtonHeight,
                                                   int32_t& MenuGlyphSize) const {
  // The division comes first and drops the remainder: a row of 18 gives 18 / 4 * 3 + 1 = 13.
  // ItemHeight is read here and not changed.
  ArrowPartWidth = ItemHeight / 4 * 3 + 1;
  SIZE Zero{};
  // The height of any character stands for the font's height, so M.DC must be valid and have the
  // menu font selected.
  GetTextExtentPoint32A(M.DC, "0", 1, &Zero);
  ExpandButtonHeight = ExpandButtonHeightForText(Zero.cy);
  MenuGlyphSize = 19;
}

void TkdBarItemControlPainter::MenuClientRect(const TkdBarPaintWindow& M, bool Measuring, int32_t& TopLimit,
                                              int32_t& BottomLimit, RECT& Margins) const {
  // Left and top are distances from the edges, but right is a coordinate in the client area, and
  // bottom is again a distance equal to top.
  Margins.left = M.BandWidth + 2;
  Margins.top = M.HasDetachBar ? 0 : 2;
  Margins.right = Width(M.ClientRect) - 2;
  Margins.bottom = Margins.top;
  // While measuring there is no window height to respect, so the items may run on without limit.
  if (Measuring) {
    TopLimit = 0;
    BottomLimit = INT32_MAX;
    return;
  }
  // TopLimit is not set on this path and keeps the caller's value. With a client height of 200 and
  // an expand button in a text height of 18, the items end at 180.
  BottomLimit = Height(M.ClientRect) - 2 - (M.HasExpandButton ? M.ItemTextHeight : 0);
}

void TkdBarItemControlPainter::AdjustMenuSize(const TkdBarPaintWindow& M, SIZE& Size, const RECT& ItemsRect) const {
  // A width of 0 means a menu without items, which still gets 100 pixels to be seen and hit.
  Size.cx = Size.cx == 0 ? 100 : Size.cx + M.BandWidth + 6;
  int32_t H = Size.cy;
  // A menu without rows gets the height of one row, the same amount an expand button adds. An
  // empty menu with a text height of 18 and no detach bar ends up 18 + 4 = 22 high.
  if (H < 3 || M.HasExpandButton) H += M.ItemTextHeight;
  Size.cy = H + 4 + (M.HasDetachBar ? DetachBarHeight(M) : 0);
}

void TkdBarItemControlPainter::DrawMenuBackgroundPart(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush,
                                                      const RECT& R) const {
  FillBarBackground(DC, R, R, M.BackgroundBitmap, clBtnFace, Brush);
}

void TkdBarItemControlPainter::DrawMenuFrame(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const {
  // The left line stops a row short of the bottom and the top line a column short of the right, so
  // the corners there belong to the raised edge drawn next.
  const RECT Left{R.left, R.top, R.left + 1, R.bottom - 1}, Top{R.left + 1, R.top, R.right - 1, R.top + 1};
  FillRect(DC, &Left, GetSysColorBrush(COLOR_BTNFACE));
  FillRect(DC, &Top, GetSysColorBrush(COLOR_BTNFACE));
  RECT E = R;
  DrawEdge(DC, &E, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
  if (!M.HasDetachBar) return;
  RECT In = R;
  InflateRect(&In, -1, -1);
  DrawEdge(DC, &In, BDR_RAISEDINNER, BF_LEFT | BF_TOP | BF_RIGHT);
  InflateRect(&In, -1, -1);
  const RECT Band{In.left, In.top, In.right, In.top + DetachBarHeight(M) - 1};
  FrameRect(DC, &Band, GetSysColorBrush(COLOR_BTNFACE));
  FillMenuDetachBar(M, DC, M.DetachBarRect);
}

// R is changed for the caller: it first grows 2 pixels upwards if there is a detach bar, then
// shrinks by the edge. The frame in Brush lies on the outermost pixels of what is left.
void TkdBarItemControlPainter::DrawMenuDetachBarFrame(const TkdBarPaintWindow& M, HDC DC, HBRUSH Brush, RECT& R) const {
  if (M.HasDetachBar) R.top -= 2;
  DrawEdge(DC, &R, BDR_RAISEDINNER, BF_RECT);
  InflateRect(&R, -1, -1);
  FrameRect(DC, &R, Brush);
}

void TkdBarItemControlPainter::FillMenuDetachBar(const TkdBarPaintWindow& M, HDC DC, const RECT& R) const {
  FillSolid(DC, R, FloatCaptionColor(M, M.ManagerActive));
}

void TkdBarItemControlPainter::DrawMenuSeparator(const TkdBarPaintWindow& M, const TkdBarPaintView& V, bool NoSideBand,
                                                 const RECT& R, HDC DC) const {
  // The separator stands above the item: R is the item's own rectangle, and S ends where it
  // begins.
  RECT S{R.left, R.top - MenuSeparatorHeight(), R.right, R.top};
  HBRUSH Brush = M.BkBrush;
  if (V.NonRecent && V.BandStart) {
    Brush = BarFaceBrush(M);
    OffsetRect(&S, 0, -1);
  }
  // A NonRecent item inside a band is filled with the brush directly and its strip is widened
  // sideways. One that starts a band goes through the window's background instead, one pixel
  // higher.
  const bool OwnBrush = V.NonRecent && !V.BandStart;
  if (OwnBrush) {
    if (NoSideBand) --S.left;
    S.right += 2;
  }
  // Recorded in the view after the shifts above, so that it is the rectangle really painted. Keep
  // it below them.
  V.SeparatorRect = S;
  const int Indent = SeparatorIndent();
  // Four rows above and four below are ground. A separator 10 rows high leaves the 2 rows that the
  // etched line covers.
  RECT Inner{S.left + Indent, S.top + 4, S.right - Indent, S.bottom - 4};
  const RECT Margins[4] = {{S.left, S.top, S.right, S.top + 4},
                           {S.left, S.bottom - 4, S.right, S.bottom},
                           {S.left, S.top + 4, S.left + Indent, S.bottom - 4},
                           {S.right - Indent, S.top + 4, S.right, S.bottom - 4}};
  for (const RECT& Part : Margins) {
    if (IsRectEmpty(&Part)) continue;
    if (OwnBrush)
      FillRect(DC, &Part, Brush);
    else
      DrawBackground(V, DC, false, Brush, Part);
  }
  if (Inner.right > Inner.left) DrawEdge(DC, &Inner, EDGE_ETCHED, BF_TOP);
}

void TkdBarItemControlPainter::DrawEditListItem(HDC DC, HBRUSH Brush, const RECT& R, std::string_view Text) const {
  // The text colour and font are the caller's; only the background mode is changed and put back.
  // An "&" in a list entry is shown as it is.
  FillRect(DC, &R, Brush);
  RECT T = R;
  InflateRect(&T, -2, 0);
  AdjustListTextRect(T);
  const int Mode = SetBkMode(DC, TRANSPARENT);
  DrawTextA(DC, Text.data(), static_cast<int>(Text.size()), &T, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetBkMode(DC, Mode);
}

void TkdBarItemControlPainter::DrawComboListItem(HDC DC, HBRUSH Brush, const RECT& R, std::string_view Text) const {
  FillRect(DC, &R, Brush);
  const int Mode = SetBkMode(DC, TRANSPARENT);
  TextOutA(DC, R.left + 2, R.top, Text.data(), static_cast<int>(Text.size()));
  SetBkMode(DC, Mode);
}

// R loses 2 pixels on each side in every state, so the field's content does not move when the
// mouse comes or goes.
void TkdBarItemControlPainter::DrawEditFrame(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const {
  const HBRUSH Bk = V.Window ? V.Window->BkBrush : GetSysColorBrush(COLOR_BTNFACE);
  if (Hot) {
    RECT E = R;
    DrawEdge(DC, &E, BDR_SUNKENOUTER, BF_RECT);
  } else {
    FrameBackground(V, DC, V.NonRecent, Bk, R);
  }
  InflateRect(&R, -1, -1);
  FrameBackground(V, DC, Hot || V.NonRecent || !V.Enabled, V.Enabled ? Bk : GetSysColorBrush(COLOR_BTNHIGHLIGHT), R);
  InflateRect(&R, -1, -1);
}

void TkdBarItemControlPainter::DrawEditCaption(const TkdBarPaintView& V, HDC DC, bool Hot, RECT& R) const {
  if (!V.Window) return;
  const TkdBarPaintWindow& W = *V.Window;
  // The text gets its width plus 2, followed by a gap of 4. With R.left 10 and text 30 wide, the
  // box is 10 to 42 and the gap 42 to 46; R.left returns as 46, where the edit field starts.
  const RECT Box{R.left, R.top, R.left + TextWidthOf(DC, V.Caption) + 2, R.bottom};
  const RECT Gap{Box.right, R.top, Box.right + 4, R.bottom};
  const bool Selected = V.Layout == vlMenu && Hot;
  for (const RECT& Part : {Box, Gap}) {
    if (Selected)
      FillRect(DC, &Part, W.SelectedBrush);
    else
      DrawBackground(V, DC, V.Layout == vlMenu && V.NonRecent, W.BkBrush, Part);
  }
  DrawItemText(V, DC, false, false, false, Selected, V.Enabled, 2, Box, V.Caption);
  R.left = Gap.right;
}

void TkdBarItemControlPainter::OnEditActivated(const TkdBarPaintView& V, HWND Edit) const {
  // From 0 to -1 selects the whole text, so that typing replaces it.
  SendMessage(Edit, EM_SETSEL, 0, -1);
}

void TkdBarItemControlPainter::DrawEllipsisButton(const TkdBarPaintView& V, HDC DC, bool Pressed, bool Hot,
                                                  RECT& Content, const RECT& R) const {
  const HBRUSH Bk = V.Window ? V.Window->BkBrush : GetSysColorBrush(COLOR_BTNFACE);
  FrameBackground(V, DC, false, Bk, R);
  RECT B = R;
  InflateRect(&B, 0, -1);
  FrameBackground(V, DC, false, Bk, B);
  InflateRect(&B, -1, -1);
  // Taken before the pressed shift, so the caller's rectangle is the same in both states and only
  // the dots move.
  Content = B;
  DrawSpinButtonFrame(V, DC, Pressed, Hot, V.Enabled, B);
  ShiftPressedGlyph(V, Pressed, B);
  // The width is divided into 7 units, with the dots in the second, fourth and sixth. A width of
  // 14 gives dots 2 wide at 2, 6 and 10; below 7 there is no room, and none are drawn.
  const int D = Width(B) / 7;
  if (D <= 0) return;
  for (int K = 0; K < 3; ++K) {
    const int X = B.left + D + 2 * K * D;
    const RECT Dot{X, B.bottom - 2 * D, X + D, B.bottom - D};
    if (V.Enabled)
      FillRect(DC, &Dot, GetSysColorBrush(Hot && ButtonFaceIsWhite() ? COLOR_BTNFACE : COLOR_BTNTEXT));
    else
      DrawDisabledDot(V, DC, Dot);
  }
}

void TkdBarItemControlPainter::DropDownNCCalcSize(RECT& R, bool Sizable, bool HasView, const RECT& EditRect,
                                                  const RECT& DropDownRect, int32_t& Corner) const {
  InflateRect(&R, -1, -1);
  // Corner is written only for a sizable drop-down with a view; otherwise the caller's value
  // stays.
  if (!Sizable || !HasView) return;
  Corner = DropDownCornerOf(EditRect, DropDownRect);
  // Corners 0 and 1 put the grip strip at the top, the others at the bottom. DropDownNCPaint has
  // to be given the same Corner, or it draws the strip where the content is.
  if (Corner == 0 || Corner == 1)
    R.top += DropDownGripHeight();
  else
    R.bottom -= DropDownGripHeight();
}

void TkdBarItemControlPainter::DropDownNCPaint(HWND Wnd, bool Sizable, int32_t Corner, RECT& CloseButtonRect,
                                               RECT& GripRect, bool Pressed, bool Hot) const {
  PaintDropDownFrame(Wnd, Sizable, false, Corner, CloseButtonRect, GripRect, Pressed, Hot);
}

int32_t TkdBarItemControlPainter::DropDownGripHeight() const { return DropDownFrameHeight(); }

void TkdBarItemControlPainter::DrawInPlaceSubItem(const TkdBarPaintView& V, HDC DC, const RECT& R, bool Expanded,
                                                  bool Hot) const {
  if (!V.Window || R.right <= R.left || R.bottom <= R.top) return;
  const TkdBarPaintWindow& W = *V.Window;
  // The last row keeps the bar's background, which sets this heading off from what follows.
  const RECT Bottom{R.left, R.bottom - 1, R.right, R.bottom};
  FillRect(DC, &Bottom, W.BkBrush);
  const RECT Rest{R.left, R.top, R.right, R.bottom - 1};
  FillRect(DC, &Rest, Hot ? W.SelectedBrush : ShadowBrush());
  RECT T = Rest;
  T.left += 5;
  DrawItemText(V, DC, Hot, false, false, true, true, 0, T, V.Caption);
  // A disabled heading has no arrow, since it cannot be opened.
  if (!V.Enabled) return;
  const int32_t Size = W.ItemTextMargin;
  if (Expanded) {
    const int X = R.right - W.ItemTextHeight;
    DrawItemArrow(DC, RECT{X, Rest.top, X + 2 * Size - 1, Rest.bottom}, true, true, Hot, false, Size);
  } else {
    const int X = R.right + Size - W.ItemTextHeight;
    DrawItemArrow(DC, RECT{X, Rest.top, X + Size, Rest.bottom}, false, true, Hot, false, Size);
  }
}

void TkdBarItemControlPainter::DrawMenuBackground(const TkdBarPaintWindow& M, HDC DC,
                                                  const TkdBarMenuBackground& State) const {
  if (State.Scrolled) {
    DrawMenuScrollArrow(M, DC, true, State.FirstItemRect);
    // The arrow is already drawn and cut out of the clip region, so this fill leaves it untouched.
    // The clipping is removed afterwards, or later parts would miss that area.
    DrawMenuBackgroundPart(M, DC, ExpandButtonBrush(), State.FirstItemRect);
    SelectClipRgn(DC, nullptr);
  }
  // A copy, because the band line below takes a row from it while the strip further down still
  // needs the original bottom.
  RECT Below = State.BelowLastRect;
  if (State.CanScrollDown) DrawMenuScrollArrow(M, DC, false, Below);
  if (State.LastStartsBand && Below.bottom > Below.top) {
    const RECT Line{Below.left, Below.top, Below.right, Below.top + 1};
    FillRect(DC, &Line, GetSysColorBrush(State.LastNonRecent ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
    ++Below.top;
  }
  if (Below.bottom > Below.top) DrawMenuBackgroundPart(M, DC, M.BkBrush, Below);
  // The strip runs from the end of the area below the last item to the bottom margin, less the
  // expand button's row. It can come out empty or reversed, so it is tested before filling.
  const int32_t StripEnd = Height(M.ClientRect) - MenuBottomMargin() - (M.HasExpandButton ? M.ItemTextHeight : 0);
  const RECT Strip{Below.left, State.BelowLastRect.bottom, Below.right, StripEnd};
  if (Strip.bottom > Strip.top) DrawMenuBackgroundPart(M, DC, M.BkBrush, Strip);
  // Only now, because both fills above may touch the lower arrow. A null region removes all
  // clipping, including any the DC had before.
  if (State.Scrolled || State.CanScrollDown) SelectClipRgn(DC, nullptr);
  if (!M.HasExpandButton) return;
  const RECT& B = State.ExpandButtonRect;
  // If the strip was reversed, its top is the larger value. Taking the maximum keeps this fill
  // from starting above the part already painted.
  const RECT Above{B.left, std::max<LONG>(Strip.bottom, Strip.top), B.right, B.top};
  if (Above.bottom > Above.top) DrawMenuBackgroundPart(M, DC, M.BkBrush, Above);
  if (State.ExpandButtonHot) {
    RECT E = B;
    DrawEdge(DC, &E, BDR_RAISEDINNER, BF_RECT);
    InflateRect(&E, -1, -1);
    M.FillBackground(DC, E, M.BkBrush, true);
  } else {
    M.FillBackground(DC, B, M.BkBrush, false);
  }
  DrawExpandChevrons(M, DC, State.ExpandButtonHot, B);
}

void TkdBarItemControlPainter::DrawEditInterior(const TkdBarPaintView& V, HDC DC, bool Hot, const RECT& R) const {
  if (!V.Window) return;
  const TkdBarPaintWindow& W = *V.Window;
  if (!Hot && !V.Enabled) {
    FillRect(DC, &R, W.BkBrush);
    return;
  }
  COLORREF Text, Bk;
  GetEditColors(V, Text, Bk);
  HRGN Saved;
  bool Exists;
  // The value object draws by itself and may go past the field, so it is held to R by the clip
  // region. Colours, font and region are put back afterwards in reverse order.
  SaveClipRgn(DC, Saved, Exists);
  AddClipRect(DC, R);
  const COLORREF OldText = SetTextColor(DC, Text);
  const COLORREF OldBk = SetBkColor(DC, Bk);
  // Without an edit font the DC's current one is used, and the null result also tells the code
  // below that there is nothing to put back.
  const HGDIOBJ OldFont = W.EditFont ? SelectObject(DC, W.EditFont) : nullptr;
  if (V.Value) V.Value->DrawValue(DC, R);
  if (OldFont) SelectObject(DC, OldFont);
  SetBkColor(DC, OldBk);
  SetTextColor(DC, OldText);
  RestoreClipRgn(DC, Saved, Exists);
}

// The tab painters' base and standard pipeline, and the Tabs painter.
#include "lookandfeel/kcPCPainters.h"

#include <algorithm>
#include <cstring>

#include "lookandfeel/kcLookAndFeels.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/win32_kernel.h"

// Paints a tab strip from front to back: each finished piece is taken out of the clip region, so
// later and larger fills can't cover it, and one last fill colours what remains. The base class
// keeps the clip stack and draws a tab's image and text; the standard painter measures tabs,
// places navigator buttons and runs the painting steps; the Tabs painter overrides some steps for
// raised frames and system themes. Button rectangles and the content rectangles of the current tab
// stay in the painter between calls, so placing has to come before drawing.
KLV_CLASS_IMPL(TkcPCCustomPainter)
KLV_CLASS_IMPL(TkcPCStandardPainter)
KLV_CLASS_IMPL(TkcPCTabsPainter)

void TkcPCPaintersFactory::ReleasePainterInstance(TkcPCCustomPainter* APainter) const { delete APainter; }

// Returns the system's hot-light colour on Windows 98, Windows Me and NT versions with major
// number 5, and a fixed pure blue elsewhere. The lambda runs once, on the first call, so the same
// value comes back for the life of the process.
TColor PCHotTrackColor() {
  static const TColor C = [] {
    OSVERSIONINFO V{};
    V.dwOSVersionInfoSize = sizeof(V);
    GetVersionEx(&V);
    const bool HasHotLight = (V.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && V.dwMinorVersion != 0) ||
                             (V.dwPlatformId == VER_PLATFORM_WIN32_NT && V.dwMajorVersion == 5);
    return HasHotLight ? static_cast<TColor>(GetSysColor(COLOR_HOTLIGHT)) : static_cast<TColor>(0x00FF0000);
  }();
  return C;
}

// ----- the base ------------------------------------------------------------------------------

TkcPCCustomPainter::~TkcPCCustomPainter() = default;

TkcCanvas* TkcPCCustomPainter::Canvas() const { return FControl->GetCanvasWrapper(); }

// Pushes the present clip region so that RestoreClip can bring it back. GetClipRgn gives 1 only
// when a clip region is set; otherwise a null entry is pushed, so each call adds exactly one entry
// and the stack stays paired.
void TkcPCCustomPainter::SaveClip() {
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(Canvas()->GetHandle(), R) == 1) {
    FClipStack.push_back(std::make_unique<TkcRegion>(R));
  } else {
    DeleteObject(R);
    FClipStack.push_back(nullptr);
  }
}

// Pops one entry and selects it. A null entry removes clipping altogether, which is the state
// SaveClip found. An empty stack is left alone.
void TkcPCCustomPainter::RestoreClip() {
  if (FClipStack.empty()) return;
  std::unique_ptr<TkcRegion> R = std::move(FClipStack.back());
  FClipStack.pop_back();
  SelectClipRgn(Canvas()->GetHandle(), R ? R->GetHandle() : nullptr);
}

// Narrows the clip region to R, or replaces it by R when Intersect is false. A false result means
// there is nothing to paint and nothing was pushed, so RestoreClip must follow a true result and
// no other.
bool TkcPCCustomPainter::ClipToRect(const TRect& R, bool Intersect) {
  if (IsRectEmpty(&R)) return false;
  if (Intersect && !RectVisible(Canvas()->GetHandle(), &R)) return false;
  SaveClip();
  if (Intersect) {
    Canvas()->IntersectClip(R);
  } else {
    HRGN Rgn = CreateRectRgn(R.left, R.top, R.right, R.bottom);
    SelectClipRgn(Canvas()->GetHandle(), Rgn);
    DeleteObject(Rgn);
  }
  return true;
}

// The last point is set as a pixel of its own, because GDI lines stop before their end point and
// the figure would lack that pixel.
void TkcPCCustomPainter::DrawPolyline(const TPoint* Points, int32_t Count, TColor Color) {
  if (Count <= 0) return;
  Canvas()->PolylineSolid(Points, Count, Color);
  Canvas()->PixelSolid(Points[Count - 1].x, Points[Count - 1].y, Color);
}

void TkcPCCustomPainter::InvalidateRect(const TRect& R) {
  if (FControl->HandleAllocated()) ::InvalidateRect(FControl->GetHandle(), &R, FALSE);
}

void TkcPCCustomPainter::RepaintTabsArea() {
  if (FControl->NearRowCount > 0) InvalidateRect(FControl->NearRowArea);
  if (FControl->RowCount - FControl->NearRowCount > 0) InvalidateRect(FControl->FarRowArea);
}

// Draws what LayoutContent left in FImageRect, FTextRect and FText, so that call has to come first
// for the same tab. Outside native painting the image and text rectangles are then cut from the
// clip region, which keeps PaintTabFrame's fill off them; under a theme the background is already
// there, so nothing is cut.
void TkcPCCustomPainter::DrawTabImageAndText(TColor BackgroundColor) {
  TkcCustomTabControl* C = FControl;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(FTabVisibleIndex);
  TkcCanvas* Cv = Canvas();
  const bool Native = IsNativePainting();
  const int32_t Image = C->GetImages() && C->GetImages()->GetWidth() > 0 ? Tab->GetImageIndex() : -1;
  if (Image != -1 && !IsRectEmpty(&FImageRect)) {
    C->GetPCImages()->Draw(Cv->GetCanvas(), FImageRect.left, FImageRect.top, Image, Tab->RealEnabled(),
                           BackgroundColor);
    if (!Native) Cv->ExcludeClip(FImageRect);
  }
  if (FText.empty() || IsRectEmpty(&FTextRect)) return;
  TFont* Font = Cv->GetFont();
  const bool Enabled = Tab->RealEnabled();
  TColor Color = Font->GetColor();
  if (Enabled) {
    if (Tab->IsHot() && (!Native || C->GetHotTrack()))
      Color = PCHotTrackColor();
    else if (Tab->GetHighlighted())
      Color = clHighlightText;
  }
  Font->SetColor(Color);
  if (C->OnDrawTabEx) C->OnDrawTabEx(C, Tab, Font);
  const uint32_t Flags = kcSingleLine | kcShowPrefix | kcAlignLeft | kcAlignTop;
  const int32_t O = C->TextOrientation();
  if (O == 0 || Native) {
    // The text's own rectangle is left out of the tab's fill: it takes the tab's colour here.
    if (!Native) Cv->FillSolid(FTextRect, BackgroundColor);
    Cv->GetBrush()->SetStyle(bsClear);
    Cv->DrawCaptionText(FText, FTextRect, Enabled, Flags, Font->GetColor());
  } else {
    // Vertical text is rendered once, turned, and kept with the tab until it changes.
    if (!Tab->CacheBitmap) {
      auto B = std::make_unique<TBitmap>();
      B->SetPixelFormat(pf32bit);
      // Width and height are swapped, since the text is drawn horizontally and turned afterwards:
      // a text rectangle 13 wide and 60 high needs a bitmap of 60 by 13.
      B->SetSize(RectHeight(FTextRect), RectWidth(FTextRect));
      TkcCanvas BC(B->GetCanvas());
      BC.FillSolid(TRect{0, 0, B->GetWidth(), B->GetHeight()}, BackgroundColor);
      B->GetCanvas()->SetFont(Font);
      B->GetCanvas()->GetBrush()->SetStyle(bsClear);
      BC.DrawCaptionText(FText, TRect{0, 0, B->GetWidth(), B->GetHeight()}, Enabled, Flags, Font->GetColor());
      RotateBitmap(B.get(), O);
      Tab->CacheBitmap = std::move(B);
    }
    Cv->DrawGraphic(FTextRect.left, FTextRect.top, Tab->CacheBitmap.get());
  }
  if (!Native) Cv->ExcludeClip(FTextRect);
}

// ----- the standard painter -------------------------------------------------------------------

namespace {
// Measures of one painter family, in pixels. In the margins x is the top and y the bottom; in the
// paddings x is the space before the content and y the space after it. The Main variants apply
// where UsesMainTabMargins is true.
struct TFamilyConstants {
  int32_t MinTabHeight;
  TPoint Gap;
  TPoint ImageMargins, ImageMarginsMain, TextMargins, TextMarginsMain;
  TPoint TextPaddingMain, ShortPaddingMain;
};
const TFamilyConstants& FamilyOf(TkcPCBaseStyle S) {
  static const TFamilyConstants F[3] = {
      {18, {0, 0}, {1, 0}, {1, 3}, {1, -1}, {1, 2}, {4, 4}, {4, 4}},
      {20, {3, 3}, {-1, 1}, {0, 0}, {0, 1}, {0, -1}, {4, 2}, {3, 2}},
      {20, {10, 3}, {-1, 1}, {0, 0}, {0, 1}, {0, -1}, {4, 2}, {3, 2}},
  };
  return F[S];
}

// The canvas used for measuring: a small bitmap with the control's font.
TkcCanvas* MeasureCanvas(TkcCustomTabControl* C) {
  // One bitmap of a single pixel and one canvas serve all controls for the whole run. Each call
  // puts the caller's font on it, so a canvas pointer obtained earlier measures with the font of
  // the latest caller.
  static TBitmap* B = [] {
    auto* Bmp = new TBitmap();
    Bmp->SetPixelFormat(pf32bit);
    Bmp->SetSize(1, 1);
    return Bmp;
  }();
  static TkcCanvas Canvas(B->GetCanvas());
  Canvas.AssignFont(C->GetFont());
  return &Canvas;
}
}  // namespace

TkcCanvas* TkcPCStandardPainter::MeasureCanvas() const { return ::MeasureCanvas(FControl); }

// Measures with the control's font unless the tab still holds a width for the same display caption
// and the same font bytes. A change of either is noticed here, without anyone having to clear the
// stored width.
int32_t TkcPCStandardPainter::CaptionTextWidth(TkcTab* Tab) const {
  const std::string& D = Tab->GetDisplayCaption();
  const LOGFONTA Font = FControl->GetFont()->GetLogFont();
  if (Tab->MeasuredTextWidth < 0 || Tab->MeasuredCaption != D ||
      std::memcmp(&Tab->MeasuredFont, &Font, sizeof(Font)) != 0) {
    Tab->MeasuredTextWidth = MeasureCanvas()->TextWidth(D);
    Tab->MeasuredCaption = D;
    Tab->MeasuredFont = Font;
  }
  return Tab->MeasuredTextWidth;
}

int32_t TkcPCStandardPainter::GetMinTabHeight() { return FamilyOf(Family()).MinTabHeight; }

TPoint TkcPCStandardPainter::GetTabsGap() { return FamilyOf(Family()).Gap; }

// The larger of text height plus 8 and image height plus twice the border plus 6. Text 13 high
// gives 21 and an image 16 high without border gives 22, so the result is 22; without images only
// the text counts.
int32_t TkcPCStandardPainter::GetContentHeight() {
  int32_t W, H;
  FControl->GetPCImages()->GetImageSize(W, H);
  const int32_t Text = MeasureCanvas()->TextHeight("Zg") + 8;
  const int32_t Image = H > 0 ? H + 2 * FControl->GetImageBorder() + 6 : 0;
  return std::max(Text, Image);
}

int32_t TkcPCStandardPainter::CalculateTabNormalHeight() {
  const int32_t Min = GetMinTabHeight();
  int32_t H = std::max(GetContentHeight(), Min);
  if (FControl->GetTabHeight() >= Min && FControl->GetTabHeight() > H) H = FControl->GetTabHeight();
  return H;
}

int32_t TkcPCStandardPainter::GetMinTabWidth() {
  int32_t W, H;
  FControl->GetPCImages()->GetImageSize(W, H);
  const int32_t Base = GetMinTabWidthBase();
  return W > 0 ? std::max(Base, W + 2 * FControl->GetImageBorder() + 6 + 12) : std::max(Base, 12);
}

// A positive TabWidth is returned as it is, even below the minimum. Otherwise image and text parts
// are added: an image 16 wide without border gives 22, a caption 40 wide gives 52, together 74,
// raised to the minimum where that is larger.
int32_t TkcPCStandardPainter::CalculateTabNormalWidth(TkcTab* Tab) {
  if (FControl->GetTabWidth() > 0) return FControl->GetTabWidth();
  int32_t W, H;
  FControl->GetPCImages()->GetImageSize(W, H);
  int32_t Result = W > 0 ? W + 2 * FControl->GetImageBorder() + 6 : 0;
  const std::string& D = Tab->GetDisplayCaption();
  Result += D.empty() ? 12 : CaptionTextWidth(Tab) + 12;
  return std::max(Result, GetMinTabWidth());
}

bool TkcPCStandardPainter::UsesMainTabMargins(int32_t V) { return V == FControl->MainTab; }

void TkcPCStandardPainter::GetImageMargins(int32_t V, TRect& R) {
  const TFamilyConstants& F = FamilyOf(Family());
  const TPoint P = UsesMainTabMargins(V) ? F.ImageMarginsMain : F.ImageMargins;
  R = TRect{0, P.x, 0, P.y};
}

void TkcPCStandardPainter::GetTextMargins(int32_t V, TRect& R) {
  const TFamilyConstants& F = FamilyOf(Family());
  const TPoint P = UsesMainTabMargins(V) ? F.TextMarginsMain : F.TextMargins;
  R = TRect{0, P.x, 0, P.y};
  const int32_t K = FControl->GetTabs()->GetVisibleTab(V)->DrawKind();
  // The extra pixel is added at the bottom, but LayoutContent swaps top and bottom for the same
  // three kinds, so it ends up at the top.
  if (ClassOps()->MainTabRowNextToPage() && (K == 5 || K == 7 || K == 10)) R.bottom += 1;
}

TPoint TkcPCStandardPainter::GetTextPadding(int32_t V) {
  return UsesMainTabMargins(V) ? FamilyOf(Family()).TextPaddingMain : TPoint{2, 2};
}

TPoint TkcPCStandardPainter::GetShortTextPadding(int32_t V) {
  return UsesMainTabMargins(V) ? FamilyOf(Family()).ShortPaddingMain : TPoint{2, 2};
}

int32_t TkcPCStandardPainter::GetNavigatorButtonLength(TkcPCNavigatorButton Button) {
  if (Button != nbGoDialog) return 20;
  return FControl->RowsVertical() ? 13 : 12;
}

int32_t TkcPCStandardPainter::GetNavigatorAreaLength(TkcPCNavigatorButtons Buttons) {
  int32_t L = 0;
  for (TkcPCNavigatorButton B : {nbPrev, nbNext, nbGoDialog})
    if (Buttons.Contains(B)) L += GetNavigatorButtonLength(B);
  return L;
}

namespace {
// Whether the navigator strip lies at the end of the row (right of a horizontal row,
// bottom of a vertical one).
bool StripAtEnd(const TkcCustomTabControl* C) {
  const TkcPCNavigatorPosition P = C->GetNavigatorPosition();
  if (C->RowsVertical()) return P == npLeftBottom || P == npRightBottom;
  return P == npRightTop || P == npRightBottom;
}
}  // namespace

// Cuts the strip off one end of the control and places the buttons in it. With a width of 300 and
// 52 of buttons at the end, the area for tabs is 0 to 248. The call also rewrites FButtons and
// FNavigatorArea, so when several button sets are tried, the last call must be for the set that is
// kept.
void TkcPCStandardPainter::CalcNavigatorLayout(TkcPCNavigatorButtons Buttons, TkcPCNavigatorLayout& L) {
  const int32_t W = FControl->GetWidth(), H = FControl->GetHeight();
  const int32_t Len = GetNavigatorAreaLength(Buttons);
  L = TkcPCNavigatorLayout{};
  L.TabsArea = TRect{0, 0, W, H};
  const bool End = StripAtEnd(FControl);
  if (FControl->RowsVertical()) {
    L.AvailableLength = H - Len;
    (End ? L.TabsArea.bottom : L.TabsArea.top) += End ? -Len : Len;
  } else {
    L.AvailableLength = W - Len;
    (End ? L.TabsArea.right : L.TabsArea.left) += End ? -Len : Len;
  }
  L.AreaGap = GetTabsGap().y;
  L.TabsAreaCopy = L.TabsArea;
  PlaceNavigatorButtons(Buttons);
}

void TkcPCStandardPainter::BuildNavigatorButtonList(TkcPCNavigatorButtons Buttons) {
  FButtons.clear();
  // The go button comes first in a strip at the end and last in a strip at the start, which puts
  // it next to the tabs in both cases.
  const std::vector<TkcPCNavigatorButton> Order = StripAtEnd(FControl)
                                                      ? std::vector<TkcPCNavigatorButton>{nbGoDialog, nbPrev, nbNext}
                                                      : std::vector<TkcPCNavigatorButton>{nbPrev, nbNext, nbGoDialog};
  for (TkcPCNavigatorButton B : Order)
    if (Buttons.Contains(B)) FButtons.push_back({B, TRect{0, 0, 0, 0}});
}

void TkcPCStandardPainter::PlaceNavigatorButtons(TkcPCNavigatorButtons Buttons) {
  BuildNavigatorButtonList(Buttons);
  CalcNavigatorArea(Buttons);
}

// Lays the buttons one after another from the start of the strip. In a control 300 wide with all
// three at the right end, the go button takes 248 to 260, prev 260 to 280 and next 280 to 300.
// Across the row the strip sits on the control's edge at the tab side.
void TkcPCStandardPainter::CalcNavigatorArea(TkcPCNavigatorButtons Buttons) {
  const bool Vertical = FControl->RowsVertical();
  const int32_t W = FControl->GetWidth(), H = FControl->GetHeight();
  const int32_t Len = GetNavigatorAreaLength(Buttons), Breadth = GetNavigatorButtonBreadth();
  const int32_t Extent = Vertical ? H : W, AcrossExtent = Vertical ? W : H;
  const int32_t AlongStart = StripAtEnd(FControl) ? Extent - Len : 0;
  const TkcTabPosition P = FControl->GetTabPosition();
  const int32_t Across = (P == tpTop || P == tpLeft) ? 0 : AcrossExtent - Breadth;
  FNavigatorArea = Len == 0   ? TRect{0, 0, 0, 0}
                   : Vertical ? TRect{Across, AlongStart, Across + Breadth, AlongStart + Len}
                              : TRect{AlongStart, Across, AlongStart + Len, Across + Breadth};
  int32_t At = AlongStart;
  for (auto& R : FButtons) {
    const int32_t BL = GetNavigatorButtonLength(R.Button);
    R.Rect = Vertical ? TRect{Across, At, Across + Breadth, At + BL} : TRect{At, Across, At + BL, Across + Breadth};
    At += BL;
  }
}

bool TkcPCStandardPainter::GetNavigatorButtonAt(int32_t X, int32_t Y, TkcPCNavigatorButton& Button) {
  const TPoint P{X, Y};
  for (const auto& R : FButtons)
    if (FControl->NavigatorButtons.Contains(R.Button) && PtInRect(&R.Rect, P)) {
      Button = R.Button;
      return true;
    }
  return false;
}

TRect TkcPCStandardPainter::GetGoButtonRect() {
  for (const auto& R : FButtons)
    if (R.Button == nbGoDialog && FControl->NavigatorButtons.Contains(nbGoDialog)) return R.Rect;
  return TRect{0, 0, 0, 0};
}

// Gives the top left corner for a window of the given size at the go button. Where right edges are
// lined up, a button ending at 260 and a window 100 wide give 160. The window goes above the
// button for tabs at the bottom and for vertical rows with a bottom navigator.
TPoint TkcPCStandardPainter::GetGoButtonCorner(TSize Size) {
  const TRect G = GetGoButtonRect();
  const TkcTabPosition T = FControl->GetTabPosition();
  const TkcPCNavigatorPosition N = FControl->GetNavigatorPosition();
  const bool RightNav = N == npRightTop || N == npRightBottom;
  const bool BottomNav = N == npLeftBottom || N == npRightBottom;
  const bool Right = ((T == tpTop || T == tpBottom) && RightNav) || T == tpRight;
  const bool Above = T == tpBottom || ((T == tpLeft || T == tpRight) && BottomNav);
  return TPoint{Right ? G.right - Size.cx : G.left, Above ? G.top - Size.cy : G.bottom};
}

void TkcPCStandardPainter::GetDisplayRect(TRect& R) {
  const TkcCustomTabControl* C = FControl;
  R = TRect{0, 0, C->GetWidth(), C->GetHeight()};
  if (C->GetHideTabs()) return;
  const bool V = C->RowsVertical();
  if (C->RowCount - C->NearRowCount > 0) (V ? R.right : R.bottom) = V ? C->FarRowArea.left : C->FarRowArea.top;
  if (C->NearRowCount > 0) (V ? R.left : R.top) = V ? C->NearRowArea.right : C->NearRowArea.bottom;
}

// The steps run from front to back, and each cuts what it painted out of the clip region. The last
// fill is therefore given the whole control but reaches just what no step covered.
void TkcPCStandardPainter::Paint() {
  TkcCanvas* Cv = Canvas();
  if (!FControl->GetHideTabs()) {
    PaintExtra();
    PaintNavigatorButtons();
    PaintTabs();
  }
  PaintPageFrame();
  TColor Fill = FControl->GetColor();
  if (IsNativePainting() && FControl->GetParent()) Fill = FControl->GetParent()->GetColor();
  Cv->FillSolid(TRect{0, 0, FControl->GetWidth(), FControl->GetHeight()}, Fill);
}

void TkcPCStandardPainter::PaintNavigatorButtons() {
  for (const auto& R : FButtons) {
    if (!FControl->NavigatorButtons.Contains(R.Button)) continue;
    if (!ClipToRect(R.Rect, true)) continue;
    PaintNavigatorButton(R.Button, R.Rect);
    // The clip region is restored before the button is cut out of it, or the cut would be lost
    // with the restore.
    RestoreClip();
    Canvas()->ExcludeClip(R.Rect);
  }
}

// 0 points left, 1 right, 2 up and 3 down, the order of DrawGlyph's table and of the theme parts
// in the Tabs painter. The go button points down in both row directions.
int32_t TkcPCStandardPainter::GlyphDirection(TkcPCNavigatorButton Button) const {
  const bool Vertical = FControl->RowsVertical();
  switch (Button) {
    case nbPrev: return Vertical ? 2 : 0;
    case nbNext: return Vertical ? 3 : 1;
    default: return 3;
  }
}

void TkcPCStandardPainter::DrawGlyph(int32_t Direction, int32_t Scale, TPoint At, TColor Color) {
  static const TPoint Unit[4][3] = {
      {{0, 1}, {1, 0}, {1, 2}}, {{0, 0}, {1, 1}, {0, 2}}, {{0, 1}, {1, 0}, {2, 1}}, {{0, 0}, {2, 0}, {1, 1}}};
  TPoint P[3];
  for (int I = 0; I < 3; ++I) P[I] = TPoint{At.x + Unit[Direction][I].x * Scale, At.y + Unit[Direction][I].y * Scale};
  Canvas()->PolygonSolid(P, 3, Color);
}

void TkcPCStandardPainter::PaintNavigatorButton(TkcPCNavigatorButton Button, const TRect& R) {
  TkcCanvas* Cv = Canvas();
  const TkcNavigatorButtonState S = FControl->GetNavigatorButtonState(Button);
  const bool Pressed = S == nbsPressed;
  TRect F = R;
  if (Pressed) {
    Cv->DrawComplexFrame(F, clBtnShadow, clBtnHighlight);
    InflateRect(&F, -1, -1);
    Cv->DrawComplexFrame(F, cl3DDkShadow, cl3DLight);
  } else {
    Cv->DrawComplexFrame(F, cl3DLight, cl3DDkShadow);
    InflateRect(&F, -1, -1);
    Cv->DrawComplexFrame(F, clBtnHighlight, clBtnShadow);
  }
  InflateRect(&F, -1, -1);
  Cv->FillSolid(F, clBtnFace);
  const int32_t D = GlyphDirection(Button);
  TPoint Off;
  int32_t Scale = 4;
  if (Button == nbGoDialog) {
    Scale = 3;
    Off = FControl->RowsVertical() ? TPoint{6, 4} : TPoint{3, 8};
  } else {
    Off = D == 0 ? TPoint{6, 5} : D == 1 ? TPoint{8, 5} : TPoint{5, 7};
    if (Pressed) Off = TPoint{Off.x + 1, Off.y + 1};
  }
  const TPoint At{R.left + Off.x, R.top + Off.y};
  if (S == nbsDisabled || !FControl->GetEnabled()) {
    DrawGlyph(D, Scale, TPoint{At.x + 1, At.y + 1}, clBtnHighlight);
    DrawGlyph(D, Scale, At, clBtnShadow);
  } else {
    DrawGlyph(D, Scale, At, S == nbsHot ? PCHotTrackColor() : clBtnText);
  }
}

void TkcPCStandardPainter::PaintPageFrame() {
  TRect R;
  GetDisplayRect(R);
  if (IsRectEmpty(&R)) return;
  TkcCanvas* Cv = Canvas();
  Cv->FillSolid(R, FControl->GetColor());
  InflateRect(&R, 2, 2);
  const int32_t L = R.left, T = R.top, Rt = R.right, B = R.bottom;
  const TPoint OuterLight[] = {{L, B - 1}, {L, T}, {Rt - 1, T}};
  const TPoint InnerLight[] = {{L + 1, B - 2}, {L + 1, T + 1}, {Rt - 2, T + 1}};
  const TPoint OuterDark[] = {{L, B - 1}, {Rt - 1, B - 1}, {Rt - 1, T}};
  const TPoint InnerDark[] = {{L + 1, B - 2}, {Rt - 2, B - 2}, {Rt - 2, T + 1}};
  DrawPolyline(OuterLight, 3, clBtnHighlight);
  DrawPolyline(InnerLight, 3, cl3DLight);
  DrawPolyline(OuterDark, 3, cl3DDkShadow);
  DrawPolyline(InnerDark, 3, clBtnShadow);
  Cv->ExcludeClip(R);
}

void TkcPCStandardPainter::PaintTabs() {
  int32_t First, Last;
  FControl->GetTabsRange(First, Last);
  for (int32_t V = std::max(First, 0); V <= Last; ++V) PaintTab(V);
}

// On true a clip region has been pushed and the caller has to restore it; on false the tab is
// empty or out of view and nothing was pushed.
bool TkcPCStandardPainter::GetTabPaintRect(int32_t V, TRect& R) {
  R = FControl->GetTabs()->GetVisibleTab(V)->GetDisplayRect();
  return ClipToRect(R, true);
}

// Cuts the raw caption, marks included, to fit. It keeps the longest start that fits together with
// the dots; when not even one character does, it keeps as many as fit without dots, possibly none.
// With characters 6 wide and dots 9, "Settings" in 22 pixels becomes "Se...", and in 14 pixels
// "Se".
std::string TkcPCStandardPainter::ShortenCaption(const std::string& Caption, int32_t Available) {
  TkcCanvas* M = MeasureCanvas();
  // Displayed characters with their marks: each entry ends one displayed character.
  std::vector<size_t> Ends;
  for (size_t I = 0; I < Caption.size(); ++I) {
    // A mark and the character after it count as one, so a cut can't leave half of "&&" behind.
    // For "A&&B" the ends are 1, 3 and 4. A lone mark at the end counts as a character of its own.
    if (Caption[I] == '&') {
      if (I + 1 == Caption.size()) {
        Ends.push_back(I + 1);
        break;
      }
      ++I;
    }
    Ends.push_back(I + 1);
  }
  auto Prefix = [&](size_t N) {
    if (N == 0) return std::string();
    return Caption.substr(0, Ends[N - 1]);
  };
  auto Width = [&](const std::string& S) { return M->TextWidth(TabDisplayCaption(S)); };
  const int32_t Dots = M->TextWidth("...");
  if (!Ends.empty() && Width(Prefix(1)) + Dots <= Available) {
    size_t N = 1;
    while (N < Ends.size() && Width(Prefix(N + 1)) + Dots <= Available) ++N;
    return Prefix(N) + "...";
  }
  size_t N = 0;
  while (N < Ends.size() && Width(Prefix(N + 1)) <= Available) ++N;
  return Prefix(N);
}

// Computes the places of image and text for tab V and leaves them in the painter for
// DrawTabImageAndText. The sums are done in text space, along and across the text, and Place turns
// the outcome into a rectangle of the tab, so the same arithmetic serves the three orientations.
void TkcPCStandardPainter::LayoutContent(int32_t V, const TRect& Full) {
  TkcCustomTabControl* C = FControl;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  const int32_t O = C->TextOrientation();
  FTabVisibleIndex = V;
  FImageRect = FTextRect = TRect{0, 0, 0, 0};
  FText.clear();
  int32_t ImgW, ImgH;
  C->GetPCImages()->GetImageSize(ImgW, ImgH);
  const bool HasImages = ImgW > 0;
  const bool HasImage = HasImages && Tab->GetImageIndex() >= 0;
  const int32_t Along = O == 0 ? RectWidth(Full) : RectHeight(Full);
  const int32_t Across = O == 0 ? RectHeight(Full) : RectWidth(Full);
  TRect IM, TM;
  GetImageMargins(V, IM);
  GetTextMargins(V, TM);
  const int32_t K = Tab->DrawKind();
  if (ClassOps()->MainTabRowNextToPage() && (K == 5 || K == 7 || K == 10)) {
    std::swap(IM.top, IM.bottom);
    std::swap(TM.top, TM.bottom);
  }
  TkcCanvas* M = MeasureCanvas();
  const int32_t TextH = M->TextHeight("Zg");
  const int32_t ImgAcross = IM.top + (Across - IM.top - IM.bottom - ImgH) / 2;
  const int32_t TextAcross = TM.top + (Across - TM.top - TM.bottom - TextH) / 2;
  // (along, across, length, breadth) in text space to a rectangle of the tab.
  auto Place = [&](int32_t A, int32_t Ac, int32_t La, int32_t Lc) {
    switch (O) {
      // Bottom-to-top text counts from the bottom edge. In a tab 20 wide and 100 high at the
      // origin, along 5, across 3, length 40 and breadth 13 give {3, 55, 16, 95}; orientation 2
      // gives {4, 5, 17, 45}.
      case 1: return TRect{Full.left + Ac, Full.bottom - A - La, Full.left + Ac + Lc, Full.bottom - A};
      case 2: return TRect{Full.right - Ac - Lc, Full.top + A, Full.right - Ac, Full.top + A + La};
      default: return TRect{Full.left + A, Full.top + Ac, Full.left + A + La, Full.top + Ac + Lc};
    }
  };
  const std::string& Caption = Tab->GetCaption();
  if (Caption.empty()) {
    if (HasImage) FImageRect = Place((Along - ImgW) / 2, ImgAcross, ImgW, ImgH);
  } else {
    const int32_t IB = C->GetImageBorder();
    TPoint Pad = GetTextPadding(V);
    int32_t Available = Along - Pad.x - Pad.y;
    // Room for an image is kept on each captioned tab as soon as the control has images, so a tab
    // without one has its text where it would be with one.
    const int32_t Reserve = HasImages ? GetImageTextGap() + 2 * IB + ImgW : 0;
    std::string Text = Caption;
    int32_t TextW = M->TextWidth(Tab->GetDisplayCaption());
    const bool Short = TextW > Available - Reserve;
    if (Short) {
      Pad = GetShortTextPadding(V);
      Available = Along - Pad.x - Pad.y;
      Text = ShortenCaption(Caption, Available - Reserve);
      TextW = M->TextWidth(TabDisplayCaption(Text));
    }
    const int32_t Block = Reserve + TextW;
    // A caption that fits is centred together with its image room: 100 along, paddings 2 and 2, no
    // images and a text of 40 start at 2 + (96 - 40) / 2 = 30. A shortened one starts right after
    // the padding.
    int32_t A = Pad.x + (Short ? 0 : (Available - Block) / 2);
    if (HasImages) {
      if (HasImage) FImageRect = Place(A + IB, ImgAcross, ImgW, ImgH);
      A += 2 * IB + ImgW + GetImageTextGap();
    }
    if (!Text.empty()) FTextRect = Place(A, TextAcross, TextW, TextH);
    FText = Text;
  }
  if (C->OnDrawTabEx) {
    // The handler gets the canvas font here and, for a tab with text, again in
    // DrawTabImageAndText. The font is put back afterwards, so this first call leaves no trace in
    // it.
    TFont Saved;
    Saved.Assign(Canvas()->GetFont());
    C->OnDrawTabEx(C, Tab, Canvas()->GetFont());
    Canvas()->GetFont()->Assign(&Saved);
  }
}

void TkcPCStandardPainter::DrawFocusMark(int32_t V, const TRect& R) {
  TkcTab* Tab = FControl->GetTabs()->GetVisibleTab(V);
  if (!Tab->RealEnabled() || V != FControl->MainTab || !FControl->Focused()) return;
  TRect F = R;
  InflateRect(&F, -1, -1);
  Canvas()->DrawFocusRect(F);
}

void TkcPCStandardPainter::PaintTab(int32_t V) {
  TRect R;
  if (!GetTabPaintRect(V, R)) return;
  TkcCustomTabControl* C = FControl;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  bool Default = true;
  // A handler that clears Default replaces the whole built-in drawing. The tab is still cut from
  // the clip region afterwards, so later fills leave the handler's output alone.
  if (C->GetOwnerDraw() && C->OnDrawTab) C->OnDrawTab(C, Tab, Default);
  if (Default) {
    if (IsNativePainting()) PrepareThemedTab(V);
    LayoutContent(V, Tab->GetFullRect());
    Canvas()->GetFont()->SetColor(C->GetFont()->GetColor());
    DrawTabImageAndText(GetTabColor(V));
    PaintTabFrame(V);
  }
  RestoreClip();
  Canvas()->ExcludeClip(R);
}

void TkcPCStandardPainter::RepaintNavigatorButton(TkcPCNavigatorButton Button, TkcNavigatorButtonState) {
  for (const auto& R : FButtons)
    if (R.Button == Button) InvalidateRect(R.Rect);
}

void TkcPCStandardPainter::RepaintNavigatorArea() {
  if (!FControl->NavigatorButtons.Empty()) InvalidateRect(FNavigatorArea);
}

void TkcPCStandardPainter::RepaintTab(int32_t V, TkcPCTabChange Kind) {
  TkcTab* Tab = FControl->GetTabs()->GetVisibleTab(V);
  // A kept bitmap has the old text colour and background drawn into it, so it is dropped and the
  // next paint renders a new one.
  if (FControl->TextVertical()) Tab->CacheBitmap.reset();
  TRect R = Tab->GetDisplayRect();
  // Tabs and Flat draw the main tab over its neighbours: a change of the main tab redraws
  // the whole row.
  if (Kind == tcMainTab && V != FControl->MainTab && Family() == tsTabs) FControl->GetRowArea(V, R);
  // The tab's edges reach one pixel beyond its rectangle towards the page.
  InflateRect(&R, 1, 1);
  InvalidateRect(R);
}

// With a single line, the one-pixel line between the tabs and the page is invalidated as well. For
// tabs at the top whose area ends at 20, that is the row from 20 to 21.
void TkcPCStandardPainter::RepaintTabsArea() {
  TkcPCCustomPainter::RepaintTabsArea();
  if (FControl->GetMultiLine() || FControl->RowCount == 0) return;
  const TRect& A = FControl->NearRowCount > 0 ? FControl->NearRowArea : FControl->FarRowArea;
  TRect L = A;
  switch (FControl->GetTabPosition()) {
    case tpTop: L = TRect{A.left, A.bottom, A.right, A.bottom + 1}; break;
    case tpBottom: L = TRect{A.left, A.top - 1, A.right, A.top}; break;
    case tpLeft: L = TRect{A.right, A.top, A.right + 1, A.bottom}; break;
    case tpRight: L = TRect{A.left - 1, A.top, A.left, A.bottom}; break;
  }
  InvalidateRect(L);
}

// ----- the Tabs painter ---------------------------------------------------------------------

namespace {
// Maps the figure of a tab drawn for tabs at the top (the page below it) onto the other
// sides: a along the row, c across it, growing towards the page.
struct TSideMap {
  TkcTabPosition Side;
  TRect Full;
  int32_t A0, A1, C0, C1;
  TSideMap(TkcTabPosition S, const TRect& R) : Side(S), Full(R) {
    if (S == tpTop || S == tpBottom) {
      A0 = R.left, A1 = R.right, C0 = R.top, C1 = R.bottom;
    } else {
      A0 = R.top, A1 = R.bottom, C0 = R.left, C1 = R.right;
    }
  }
  // Tabs at the bottom and right are mirrored across the row. With C0 100 and C1 120, 100 becomes
  // 119 and 119 becomes 100, so the figure's top edge lands on the side away from the page.
  TPoint P(int32_t A, int32_t C) const {
    switch (Side) {
      case tpBottom: return TPoint{A, C0 + C1 - 1 - C};
      case tpLeft: return TPoint{C, A};
      case tpRight: return TPoint{C0 + C1 - 1 - C, A};
      default: return TPoint{A, C};
    }
  }
  // The rectangle [a0, a1) x [c0, c1) of the figure.
  TRect R(int32_t a0, int32_t c0, int32_t a1, int32_t c1) const {
    // Mirroring swaps the corners, so the last included pixels are mapped, and min and max put
    // them in order again; mapping the excluded ends would be off by one. With the same C0 and C1,
    // rows 100 to 102 become 118 to 120.
    const TPoint P1 = P(a0, c0), P2 = P(a1 - 1, c1 - 1);
    return TRect{std::min(P1.x, P2.x), std::min(P1.y, P2.y), std::max(P1.x, P2.x) + 1, std::max(P1.y, P2.y) + 1};
  }
};
}  // namespace

bool TkcPCTabsPainter::AcceptsLookAndFeel(TkcLookAndFeel* L) { return L && L->GetKind() == lfStandard; }
bool TkcPCTabsPainter::IsDefaultForLookAndFeel(TkcLookAndFeel* L) { return L && L->GetNativeStyle(); }

bool TkcPCTabsPainter::IsNativePainting() {
  return !FControl->IsDestroying() && FControl->GetLookAndFeel()->GetNativeStyle() && VisualStylesUsable() &&
         AcquireThemeHandle(tcTab) != nullptr;
}

// The main tab reaches two pixels over its neighbours at both ends and two away from the page, but
// just one towards it. Other tabs, and -1 for no tab, get zeros.
void TkcPCTabsPainter::GetTabCorrection(int32_t V, TRect& R) {
  R = TRect{0, 0, 0, 0};
  if (V == -1 || V != FControl->MainTab) return;
  switch (FControl->GetTabs()->GetVisibleTab(V)->Side()) {
    case tpTop: R = TRect{-2, -2, 2, 1}; break;
    case tpBottom: R = TRect{-2, -1, 2, 2}; break;
    case tpLeft: R = TRect{-2, -2, 1, 2}; break;
    case tpRight: R = TRect{-1, -2, 2, 2}; break;
  }
}

// Leaves two pixels on each side for the frame drawn around the page. The distance to the rows is
// one pixel on the side where TabPosition puts the tabs and two on the opposite side: with tabs at
// the top and a near area ending at 22, the page starts at 23.
void TkcPCTabsPainter::GetDisplayRect(TRect& R) {
  const TkcCustomTabControl* C = FControl;
  R = TRect{2, 2, C->GetWidth() - 2, C->GetHeight() - 2};
  if (C->GetHideTabs()) return;
  const bool V = C->RowsVertical();
  const bool NearFirst = C->GetTabPosition() == tpTop || C->GetTabPosition() == tpLeft;
  if (C->RowCount - C->NearRowCount > 0)
    (V ? R.right : R.bottom) = (V ? C->FarRowArea.left : C->FarRowArea.top) - (NearFirst ? 2 : 1);
  if (C->NearRowCount > 0)
    (V ? R.left : R.top) = (V ? C->NearRowArea.right : C->NearRowArea.bottom) + (NearFirst ? 1 : 2);
  if (R.right < R.left) R.right = R.left;
  if (R.bottom < R.top) R.bottom = R.top;
}

// Asks the theme for the content area of a page of 10000 by 10000 and uses the differences as
// margins, so a content of {3, 2, 9996, 9995} takes 3, 2, 4 and 5 pixels off. The inflate first
// goes back to the frame's outer edge, from which these margins count.
void TkcPCTabsPainter::GetClientRect(TRect& R) {
  GetDisplayRect(R);
  if (!IsNativePainting()) return;
  InflateRect(&R, 2, 2);
  HTHEME T = AcquireThemeHandle(tcTab);
  const RECT Huge{0, 0, 10000, 10000};
  RECT Content{};
  if (T && GetThemeBackgroundContentRect(T, nullptr, 9, 0, &Huge, &Content) == S_OK) {
    R.left += Content.left;
    R.top += Content.top;
    R.right -= 10000 - Content.right;
    R.bottom -= 10000 - Content.bottom;
  }
}

TColor TkcPCTabsPainter::GetTabColor(int32_t V) {
  TkcTab* T = FControl->GetTabs()->GetVisibleTab(V);
  return T->RealEnabled() && T->GetHighlighted() ? clHighlight : clBtnFace;
}

// After the base has placed the buttons, the row area is narrowed. Single line, 300 wide, 52 of
// buttons at the end: the available length is 246 and the row goes from 2 to 248, or from 0 to 246
// in reversed order. A multi-line strip without buttons loses two pixels at both ends, 2 to 298.
void TkcPCTabsPainter::CalcNavigatorLayout(TkcPCNavigatorButtons Buttons, TkcPCNavigatorLayout& L) {
  TkcPCStandardPainter::CalcNavigatorLayout(Buttons, L);
  const int32_t W = FControl->GetWidth(), H = FControl->GetHeight();
  const bool Vertical = FControl->RowsVertical();
  const int32_t Extent = Vertical ? H : W;
  const int32_t Strip = GetNavigatorAreaLength(Buttons);
  TRect& C = L.TabsAreaCopy;
  switch (FControl->GetTabPosition()) {
    case tpTop: C.top = 2; break;
    case tpBottom: C.bottom = H - 2; break;
    case tpLeft: C.left = 2; break;
    case tpRight: C.right = W - 2; break;
  }
  int32_t Start, Avail;
  if (!FControl->GetMultiLine() || Strip > 0) {
    Avail = Extent - Strip - 2;
    Start = (StripAtEnd(FControl) ? 0 : Strip) + (FControl->ReversedOrder() ? 0 : 2);
  } else {
    Avail = Extent - 4;
    Start = 2;
  }
  (Vertical ? C.top : C.left) = Start;
  (Vertical ? C.bottom : C.right) = Start + std::max(Avail, 0);
  L.AvailableLength = Avail;
  const TkcTabPosition P = FControl->GetTabPosition();
  L.NearRowsExtra = (P == tpTop || P == tpLeft) ? 1 : 0;
  L.FarRowsExtra = (P == tpBottom || P == tpRight) ? -1 : 0;
  L.AreaGap = 0;
}

int32_t TkcPCTabsPainter::GetNavigatorButtonLength(TkcPCNavigatorButton Button) {
  if (!IsNativePainting()) return TkcPCStandardPainter::GetNavigatorButtonLength(Button);
  if (Button != nbGoDialog) return 17;
  SIZE S{0, 0};
  HTHEME T = AcquireThemeHandle(tcSpin);
  if (T && GetThemePartSize(T, nullptr, 2, 1, nullptr, TS_TRUE, &S) == S_OK && S.cx > 0) return S.cx;
  return 17;
}

// The main tab is painted first and then cut from the clip region, so the neighbours it overlaps
// can't paint over it.
void TkcPCTabsPainter::PaintTabs() {
  int32_t First, Last;
  FControl->GetTabsRange(First, Last);
  const int32_t Main = FControl->MainTab;
  if (Main >= std::max(First, 0) && Main <= Last) PaintTab(Main);
  for (int32_t V = std::max(First, 0); V <= Last; ++V)
    if (V != Main) PaintTab(V);
}

void TkcPCTabsPainter::PaintTabFrame(int32_t V) {
  TkcCustomTabControl* C = FControl;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  const TRect Full = Tab->GetFullRect();
  if (IsNativePainting()) {
    TRect F = Full;
    InflateRect(&F, -2, -2);
    DrawFocusMark(V, F);
    return;
  }
  TkcCanvas* Cv = Canvas();
  const bool Main = V == C->MainTab;
  const TSideMap M(Tab->Side(), Full);
  const int32_t L = M.A0, R = M.A1, T = M.C0, B = M.C1;
  Cv->FillSolid(M.R(L + 2, T + 2, R - 2, B - 2 + (Main ? 1 : 0)), GetTabColor(V));
  if (!Main) Cv->FillSolid(M.R(L + 2, B - 2, R - 2, B), C->GetColor());
  auto Line = [&](std::initializer_list<TPoint> Pts, TColor Color) {
    std::vector<TPoint> P;
    for (const TPoint& Q : Pts) P.push_back(M.P(Q.x, Q.y));
    DrawPolyline(P.data(), static_cast<int32_t>(P.size()), Color);
  };
  Line({{L, B - 1}, {L, T + 2}, {L + 2, T}, {R - 3, T}}, clBtnHighlight);
  Line({{L + 1, B - 1}, {L + 1, T + 2}, {L + 2, T + 1}, {R - 3, T + 1}}, cl3DLight);
  Line({{R - 1, B - 1}, {R - 1, T + 2}, {R - 2, T + 1}}, cl3DDkShadow);
  Line({{R - 2, B - 1}, {R - 2, T + 2}}, clBtnShadow);
  for (const TPoint& Q :
       {TPoint{L, T + 1}, TPoint{L, T}, TPoint{L + 1, T}, TPoint{R - 2, T}, TPoint{R - 1, T}, TPoint{R - 1, T + 1}}) {
    const TPoint P = M.P(Q.x, Q.y);
    Cv->PixelSolid(P.x, P.y, clBtnFace);
  }
  if (!Main) {
    // The page's edge just beyond the tab.
    TRect Page;
    GetDisplayRect(Page);
    InflateRect(&Page, 2, 2);
    const bool Vert = C->RowsVertical();
    const int32_t PageStart = Vert ? Page.top : Page.left, PageEnd = Vert ? Page.bottom : Page.right;
    Cv->FillSolid(M.R(L, B, R, B + 1), clBtnFace);
    // A tab at the very start of the page carries on the page's two light edge colours, highlight
    // then light; the block below does the same with the two dark ones at the page's end.
    if (L <= PageStart) {
      const TPoint P0 = M.P(L, B), P1 = M.P(L + 1, B);
      Cv->PixelSolid(P0.x, P0.y, clBtnHighlight);
      Cv->PixelSolid(P1.x, P1.y, cl3DLight);
    } else {
      const TPoint P0 = M.P(L, B), P1 = M.P(L + 1, B);
      Cv->PixelSolid(P0.x, P0.y, cl3DLight);
      Cv->PixelSolid(P1.x, P1.y, cl3DLight);
    }
    if (R >= PageEnd) {
      const TPoint P0 = M.P(R - 2, B), P1 = M.P(R - 1, B);
      Cv->PixelSolid(P0.x, P0.y, clBtnShadow);
      Cv->PixelSolid(P1.x, P1.y, cl3DDkShadow);
    }
  }
  TRect F = Full;
  InflateRect(&F, -2, -2);
  DrawFocusMark(V, F);
}

// Chooses by place in the row: 0 first, 1 middle, 2 last. In a single line or ragged rows, last
// means the last visible tab of all, and the main tab there takes the middle part. With five tabs
// in one line, visible index 4 gets part 3, or part 5 when it is the main tab. A tab both first
// and last counts as first.
void TkcPCTabsPainter::GetTabThemePartAndState(int32_t V, int32_t& Part, int32_t& State) {
  TkcCustomTabControl* C = FControl;
  TkcPCLineIndexBoundsArray Rows;
  C->GetRowBounds(Rows);
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  const TkcPCLineIndexBounds B = Tab->Row >= 0 && Tab->Row < static_cast<int32_t>(Rows.size())
                                     ? Rows[static_cast<size_t>(Tab->Row)]
                                     : TkcPCLineIndexBounds{V, V};
  const bool Main = V == C->MainTab;
  const bool Ragged = !C->GetMultiLine() || C->GetRaggedRight();
  int32_t P = 1;
  if (V == B.First)
    P = 0;
  else if ((C->GetMultiLine() && !C->GetRaggedRight()) ? V == B.Last : V == C->GetVisibleTabs()->Count() - 1)
    P = 2;
  if (Main && Ragged && P == 2) P = 1;
  static const int32_t Normal[3] = {2, 1, 3}, Top[3] = {6, 5, 7};
  Part = Main ? Top[P] : Normal[P];
  State = Main ? 3 : (V == C->HotTab ? 2 : 1);
}

void TkcPCTabsPainter::PrepareThemedTab(int32_t V) {
  TkcCustomTabControl* C = FControl;
  TkcTab* Tab = C->GetTabs()->GetVisibleTab(V);
  TRect R = Tab->GetFullRect();
  // The main tab is drawn one pixel further towards the page, so that it covers the page's border
  // line there.
  if (V == C->MainTab) {
    switch (Tab->Side()) {
      case tpTop: R.bottom += 1; break;
      case tpBottom: R.top -= 1; break;
      case tpLeft: R.right += 1; break;
      case tpRight: R.left -= 1; break;
    }
  }
  int32_t Part, State;
  GetTabThemePartAndState(V, Part, State);
  Canvas()->FillSolid(R, C->GetParent() ? C->GetParent()->GetColor() : C->GetColor());
  if (HTHEME T = AcquireThemeHandle(tcTab)) DrawThemeBackground(T, Canvas()->GetHandle(), Part, State, &R, nullptr);
}

void TkcPCTabsPainter::PaintPageFrame() {
  if (!IsNativePainting()) {
    TkcPCStandardPainter::PaintPageFrame();
    return;
  }
  TRect R;
  GetDisplayRect(R);
  if (IsRectEmpty(&R)) return;
  InflateRect(&R, 2, 2);
  HTHEME T = AcquireThemeHandle(tcTab);
  if (T && IsThemeBackgroundPartiallyTransparent(T, 9, 0))
    Canvas()->FillSolid(R, FControl->GetParent() ? FControl->GetParent()->GetColor() : FControl->GetColor());
  if (T) DrawThemeBackground(T, Canvas()->GetHandle(), 9, 0, &R, nullptr);
  Canvas()->ExcludeClip(R);
}

void TkcPCTabsPainter::PaintNavigatorButton(TkcPCNavigatorButton Button, const TRect& R) {
  if (!IsNativePainting()) {
    TkcPCStandardPainter::PaintNavigatorButton(Button, R);
    return;
  }
  static const int32_t PartOf[4] = {4, 3, 1, 2};  // left, right, up, down
  const TkcNavigatorButtonState S = FControl->GetNavigatorButtonState(Button);
  const int32_t State = S == nbsPressed ? 3 : S == nbsHot ? 2 : S == nbsDisabled ? 4 : 1;
  const int32_t Part = PartOf[GlyphDirection(Button)];
  HTHEME T = AcquireThemeHandle(tcSpin);
  // Without a theme handle for the spin buttons the classic button is drawn, even though the tabs
  // themselves are themed.
  if (!T) {
    TkcPCStandardPainter::PaintNavigatorButton(Button, R);
    return;
  }
  if (IsThemeBackgroundPartiallyTransparent(T, Part, State))
    Canvas()->FillSolid(R, FControl->GetParent() ? FControl->GetParent()->GetColor() : FControl->GetColor());
  DrawThemeBackground(T, Canvas()->GetHandle(), Part, State, &R, nullptr);
}

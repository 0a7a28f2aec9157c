// The painters of the other view styles: NET (flat, lightened tabs), Office (the Office11
// colour scheme, gradients) and XP (visual styles, falling back to the standard painter
// when a theme class does not open).
#include <algorithm>

#include "classlib/Scopes.h"
#include "docking/kdDockControlPainters.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdThemeManager.h"
#include "lookandfeel/kdUxTheme.h"

// Paints dock-control borders, captions, caption buttons, tab rows and auto-hide bars in three
// looks that share the drawing helpers below. The NET painter gets its colours from small getters,
// largely shades of the control's own colour, the Office painter reads the shared Office11
// colours, and the XP painter asks for a theme handle in each method and falls back when it gets
// none. Backgrounds must come before their parts: DrawTabs covers the whole row, so DrawTab has to
// follow it, and DrawHideBar has to precede DrawHideBarButton. In the NET and Office painters
// DrawHideBar also leaves the canvas clip region narrowed for the buttons that follow.
KLV_CLASS_IMPL(TkdDockControlNETPainter)
KLV_CLASS_IMPL(TkdDockControlOfficePainter)
KLV_CLASS_IMPL(TkdDockControlXPPainter)

namespace {
RECT Win(const TRect& R) { return RECT{R.left, R.top, R.right, R.bottom}; }
// GDI's LineTo leaves out the end point, so a horizontal line from X1 = 0 to X2 = 10 covers pixels
// 0 to 9. The offsets of one pixel in the callers depend on this. The pen is left solid, one pixel
// wide and in Colour.
void Line(TCanvas* C, TColor Colour, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  C->GetPen()->SetStyle(psSolid);
  C->GetPen()->SetWidth(1);
  C->GetPen()->SetColor(Colour);
  C->MoveTo(X1, Y1);
  C->LineTo(X2, Y2);
}
void Solid(TCanvas* C, const TRect& R, TColor Colour) {
  C->GetBrush()->SetStyle(bsSolid);
  C->GetBrush()->SetColor(Colour);
  C->FillRect(R);
}
// One-pixel frame: left/top in A, right/bottom in B.
void Frame(TCanvas* C, const TRect& R, TColor A, TColor B) {
  // Each side stops one pixel short and the next one starts there, so no corner is missed. The
  // last line ends at R.left - 1 in order to include the bottom-left pixel, which therefore ends
  // up in B, as does the top-right one.
  Line(C, A, R.left, R.bottom - 1, R.left, R.top);
  Line(C, A, R.left, R.top, R.right - 1, R.top);
  Line(C, B, R.right - 1, R.top, R.right - 1, R.bottom - 1);
  Line(C, B, R.right - 1, R.bottom - 1, R.left - 1, R.bottom - 1);
}
// The page side of a tab stays open: edges on the other three sides.
void ThreeEdges(TCanvas* C, const TRect& R, TkdTabContainerTabsPosition P, TColor Light, TColor Dark) {
  // For bottom tabs the page lies above, so the top edge is left out and the lower edge is dark.
  // In the other case the bottom edge is left out and the upper edge is light.
  if (P == tctpBottom) {
    Line(C, Light, R.left, R.top, R.left, R.bottom - 1);
    Line(C, Dark, R.left, R.bottom - 1, R.right - 1, R.bottom - 1);
    Line(C, Dark, R.right - 1, R.bottom - 1, R.right - 1, R.top - 1);
  } else {
    Line(C, Light, R.left, R.bottom - 1, R.left, R.top);
    Line(C, Light, R.left, R.top, R.right - 1, R.top);
    Line(C, Dark, R.right - 1, R.top, R.right - 1, R.bottom);
  }
}
// The hide-bar button's three edges, open toward the bar's outer strip.
void ButtonEdges(TCanvas* C, const TRect& R, TkdAutoHidePosition P, TColor Colour) {
  // Each test names the position opposite to its edge, so exactly one edge is skipped. For ahpLeft
  // only the third test fails, which leaves the left, top and bottom edges drawn.
  if (P != ahpRight) Line(C, Colour, R.left, R.top, R.left, R.bottom);            // left
  if (P != ahpBottom) Line(C, Colour, R.left, R.top, R.right, R.top);             // top
  if (P != ahpLeft) Line(C, Colour, R.right - 1, R.top, R.right - 1, R.bottom);   // right
  if (P != ahpTop) Line(C, Colour, R.left, R.bottom - 1, R.right, R.bottom - 1);  // bottom
}
// Returns the band of thickness W along the side of R that the position names. With R = 0,0,24,300
// and W = 3, ahpLeft gives 0,0,3,300 and ahpRight gives 21,0,24,300.
TRect OuterStrip(const TRect& R, TkdAutoHidePosition P, int32_t W) {
  switch (P) {
    case ahpLeft: return TRect{R.left, R.top, R.left + W, R.bottom};
    case ahpTop: return TRect{R.left, R.top, R.right, R.top + W};
    case ahpRight: return TRect{R.right - W, R.top, R.right, R.bottom};
    default: return TRect{R.left, R.bottom - W, R.right, R.bottom};
  }
}
}  // namespace

// ---------------------------------------------------------------------------------------
// NET

void TkdDockControlNETPainter::InitManagerFont(TkdDockingManager* AManager) {
  // F is destroyed when this method returns, so the manager must not depend on this particular
  // object afterwards.
  auto F = std::make_unique<TFont>();
  F->SetCharset(DEFAULT_CHARSET);
  F->SetColor(clBlack);
  F->SetHeight(-11);
  F->SetName("Tahoma");
  F->SetPitch(fpDefault);
  F->SetSize(8);
  F->SetStyle(TFontStyles());
  AManager->SetFont(F.get());
}

// Adds one amount to all three channels, so the differences between them survive. The amount is 35
// until the brightest channel passes 220, then shrinks so that this channel stops at 255. For
// 236,233,216 it is 35 + (220 - 236) = 19, giving 255,252,235; a colour whose brightest channel is
// already 255 comes back unchanged.
TColor TkdDockControlNETPainter::GetLightenedColor() {
  // ColorToRGB turns a system colour constant into real channel values; red sits in the low byte
  // and blue in the third, which the shifts here and in the return line rely on.
  const uint32_t C = ColorToRGB(GetColor());
  const int32_t R = C & 0xFF, G = (C >> 8) & 0xFF, B = (C >> 16) & 0xFF;
  const int32_t M = std::max({R, G, B});
  const int32_t Add = 35 + std::min(0, 220 - M);
  auto Ch = [&](int32_t V) { return static_cast<uint32_t>(std::clamp(V + Add, 0, 255)); };
  return static_cast<TColor>(Ch(R) | (Ch(G) << 8) | (Ch(B) << 16));
}

TColor TkdDockControlNETPainter::GetCaptionColor(bool IsActive) { return IsActive ? clActiveCaption : GetColor(); }
TColor TkdDockControlNETPainter::GetCaptionFontColor(bool IsActive) { return IsActive ? clCaptionText : clBlack; }
TColor TkdDockControlNETPainter::GetTabsColor() { return GetLightenedColor(); }
// The active tab takes the plain control colour and the others the same lightened colour as the
// row, which is why DrawTab has no need to fill an inactive tab.
TColor TkdDockControlNETPainter::GetTabColor(bool IsActive) { return IsActive ? GetColor() : GetLightenedColor(); }
TColor TkdDockControlNETPainter::GetTabFontColor(bool IsActive) {
  const TColor C = GetFont()->GetColor();
  return IsActive ? C : LightColor(C, 60);
}
// The sign colour is the same for enabled and disabled buttons; TabsTriangle shows the difference
// by filling the triangle or only outlining it.
TColor TkdDockControlNETPainter::GetTabsButtonSignColor(bool IsEnabled) { return DarkColor(GetColor(), 60); }
TColor TkdDockControlNETPainter::GetHideBarColor() { return GetLightenedColor(); }
int32_t TkdDockControlNETPainter::GetCaptionHeight() { return FontSize(GetFont()) + 10; }
// The taller of the text and the image decides, so a large image list raises the row even when the
// font is small. With a 16-pixel image and an offset of 2, the image side needs 4 * 2 + 16 + 4 =
// 28.
int32_t TkdDockControlNETPainter::GetTabHeight() {
  return std::max(FontSize(GetFont()) + 16, 4 * GetTabVertOffset() + GetImageHeight() + 4);
}
int32_t TkdDockControlNETPainter::GetHideBarHeight() {
  return std::max(FontSize(GetFont()) + 16, GetImageHeight() + 2 * GetHideBarButtonOffset() + 4);
}
// Same rule as GetHideBarHeight, but measured with the image width, because the thickness of a
// vertical bar runs along the image's horizontal side.
int32_t TkdDockControlNETPainter::GetHideBarWidth() {
  return std::max(FontSize(GetFont()) + 16, GetImageWidth() + 2 * GetHideBarButtonOffset() + 4);
}

// Swapping the light and dark colours is all that makes the frame look pressed; its geometry stays
// the same, so nothing shifts when the button goes down.
void TkdDockControlNETPainter::RaisedFrame(TCanvas* ACanvas, const TRect& R, TColor C, bool Sunken) {
  if (Sunken)
    Frame(ACanvas, R, DarkColor(C, 60), LightColor(C, 20));
  else
    Frame(ACanvas, R, LightColor(C, 20), DarkColor(C, 60));
}

void TkdDockControlNETPainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {
  const int32_t B = GetBorderWidth();
  const TColor C = GetBorderColor();
  // The four strips overlap at the corners, which does no harm because they share one colour.
  Solid(ACanvas, TRect{R.left, R.top, R.right, R.top + B}, C);
  Solid(ACanvas, TRect{R.left, R.bottom - B, R.right, R.bottom}, C);
  Solid(ACanvas, TRect{R.left, R.top, R.left + B, R.bottom}, C);
  Solid(ACanvas, TRect{R.right - B, R.top, R.right, R.bottom}, C);
  // Drawn after the strips because it covers their outermost pixels; before them it would be
  // painted over.
  if (DockControl->GetAutoHide()) Frame(ACanvas, R, DarkColor(GetColor(), 60), DarkColor(GetColor(), 60));
}

void TkdDockControlNETPainter::DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive) {
  const TColor C = GetCaptionColor(IsActive);
  if (IsActive) {
    Solid(ACanvas, R, C);
  } else {
    // The four corner pixels are cut out of the clip region before the fill and the frame, so both
    // leave them untouched and the inactive caption looks slightly rounded. The exclusion has to
    // come first to have any effect.
    HDC DC = ACanvas->GetHandle();
    TkdClipScope Clip(DC);
    for (TPoint P : {TPoint{R.left, R.top}, TPoint{R.right - 1, R.top}, TPoint{R.left, R.bottom - 1},
                     TPoint{R.right - 1, R.bottom - 1}})
      ExcludeClipRect(DC, P.x, P.y, P.x + 1, P.y + 1);
    Solid(ACanvas, R, C);
    Frame(ACanvas, R, DarkColor(C, 60), DarkColor(C, 60));
  }
  // This strip lies below R, not inside it, so the caption paints GetBorderWidth() rows more than
  // the rectangle it was given.
  Solid(ACanvas, TRect{R.left, R.bottom, R.right, R.bottom + GetBorderWidth()}, GetBorderColor());
}

void TkdDockControlNETPainter::DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive) {
  DrawTextLine(ACanvas, DockControl->GetCaption(), R, GetFont(), GetCaptionFontColor(IsActive));
}

void TkdDockControlNETPainter::DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown,
                                                 bool IsHot) {
  // A button that is not hot gets no background, so the caption shows through. A press is
  // therefore visible only while the button is also hot.
  if (!IsHot) return;
  RaisedFrame(ACanvas, R, GetCaptionColor(IsActive), IsDown);
}

void TkdDockControlNETPainter::DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                                               int32_t State) {
  DrawCaptionButton(ACanvas, R, IsActive, IsDown, IsHot);
  const TColor C = GetCaptionSignColor(IsActive, IsDown, IsHot);
  // The end points lie one pixel beyond the last one drawn, so the strokes finish at R.right - 3
  // and R.left + 3, on row R.bottom - 3. On a square R this gives two mirrored diagonals;
  // otherwise they would not run at 45 degrees.
  Line(ACanvas, C, R.left + 3, R.top + 3, R.right - 2, R.bottom - 2);
  Line(ACanvas, C, R.right - 3, R.top + 3, R.left + 2, R.bottom - 2);
}

void TkdDockControlNETPainter::DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                                              bool AutoHide) {
  DrawCaptionButton(ACanvas, R, IsActive, IsDown, IsHot);
  const TColor C = GetCaptionSignColor(IsActive, IsDown, IsHot);
  const int32_t L = R.left, T = R.top, Ri = R.right, B = R.bottom;
  // The clear brush keeps Rectangle from filling its inside, so the caption or the hot frame stays
  // visible through the pin.
  ACanvas->GetBrush()->SetStyle(bsClear);
  ACanvas->GetPen()->SetColor(C);
  ACanvas->GetPen()->SetWidth(1);
  if (AutoHide) {
    // The pin lies on its side: a body, a plate at its left that is one pixel longer at both ends,
    // a second line just above the lower edge to thicken it, and a two-pixel needle pointing left.
    ACanvas->Rectangle(L + 3, T + 3, Ri - 2, B - 4);
    Line(ACanvas, C, L + 3, T + 2, L + 3, B - 3);
    Line(ACanvas, C, L + 3, B - 6, Ri - 3, B - 6);
    Line(ACanvas, C, L + 1, T + 5, L + 3, T + 5);
  } else {
    // The same pin standing upright: the plate runs along the bottom of the body, the right edge
    // is the thickened one, and the needle points down for two pixels from B - 3.
    ACanvas->Rectangle(L + 4, T + 2, Ri - 3, B - 3);
    Line(ACanvas, C, L + 3, B - 4, Ri - 2, B - 4);
    Line(ACanvas, C, Ri - 5, T + 2, Ri - 5, B - 3);
    Line(ACanvas, C, L + 6, B - 3, L + 6, B - 1);
  }
}

void TkdDockControlNETPainter::DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown,
                                                  bool IsHot, bool Maximized) {
  DrawCaptionButton(ACanvas, R, IsActive, IsDown, IsHot);
  ACanvas->GetBrush()->SetStyle(bsClear);
  ACanvas->GetPen()->SetColor(GetCaptionSignColor(IsActive, IsDown, IsHot));
  // The stroke grows with the button: a width of 14 gives 14 / 16 + 1 = 1, and widths from 16 to
  // 31 give 2.
  ACanvas->GetPen()->SetWidth(RectWidth(R) / 16 + 1);
  const int32_t L = R.left, T = R.top, Ri = R.right, B = R.bottom;
  if (Maximized) {
    // Two offset outlines stand for the restore sign. With the clear brush the second does not
    // erase the part of the first that it overlaps.
    ACanvas->Rectangle(L + 5, T + 2, Ri - 1, B - 4);
    ACanvas->Rectangle(L + 2, T + 5, Ri - 4, B - 1);
  } else {
    ACanvas->Rectangle(L + 3, T + 3, Ri - 2, B - 2);
  }
  // The pen belongs to the canvas and outlives this call, so the wider stroke is undone for
  // whatever is drawn next.
  ACanvas->GetPen()->SetWidth(1);
}

void TkdDockControlNETPainter::DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect,
                                        TkdTabContainerTabsPosition APos) {
  Solid(ACanvas, R, GetTabsColor());
  const TColor C = GetTabColor(true);
  // The line runs along the page side of the active tab across the whole row, and the strip
  // between it and the page takes the active tab's colour. An active tab painted afterwards in the
  // same rectangle covers its stretch of the line and so joins the page.
  if (APos == tctpBottom) {
    Line(ACanvas, DarkColor(C, 20), R.left, ActiveTabRect.top, R.right, ActiveTabRect.top);
    Solid(ACanvas, TRect{R.left, R.top, R.right, ActiveTabRect.top}, C);
  } else {
    Line(ACanvas, LightColor(C, 20), R.left, ActiveTabRect.bottom - 1, R.right, ActiveTabRect.bottom - 1);
    Solid(ACanvas, TRect{R.left, ActiveTabRect.bottom, R.right, R.bottom}, C);
  }
}

void TkdDockControlNETPainter::DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive,
                                       TkdTabContainerTabsPosition APos) {
  if (IsActive) {
    Solid(ACanvas, R, GetColor());
    ThreeEdges(ACanvas, R, APos, LightColor(GetTabColor(true), 20), DarkColor(GetTabColor(true), 20));
  } else {
    // The separator sits at x = R.right, one pixel outside the tab, and is inset at both ends.
    // Tabs need a gap there, or a neighbour painted later would cover it.
    Line(ACanvas, DarkColor(GetTabColor(false), 60), R.right, R.top + 3, R.right, R.bottom - 3);
  }
  DrawTabContent(ACanvas, AControl, R, IsActive, APos);
}

void TkdDockControlNETPainter::DrawTabsButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot, bool IsEnabled,
                                              TkdTabContainerTabsPosition APos) {
  if (!IsEnabled || !IsHot) return;
  const TColor C = GetTabsButtonColor();
  if (IsDown)
    Frame(ACanvas, R, DarkColor(C, 20), LightColor(C, 20));
  else
    Frame(ACanvas, R, LightColor(C, 20), DarkColor(C, 20));
}

// R is taken by value because it is shrunk by one pixel here. The tip is placed from the top edge,
// so it is centred when the button is 16 pixels high: for 0,0,16,16 the right triangle has the
// corners 5,3 and 5,11 and its tip at 9,7.
void TkdDockControlNETPainter::TabsTriangle(TCanvas* ACanvas, TRect R, bool Right, bool IsEnabled) {
  InflateRect(&R, -1, -1);
  const TColor C = GetTabsButtonSignColor(IsEnabled);
  ACanvas->GetPen()->SetWidth(1);
  ACanvas->GetPen()->SetColor(C);
  ACanvas->GetBrush()->SetColor(C);
  // A clear brush leaves only the outline, which is how a disabled button differs from an enabled
  // one.
  ACanvas->GetBrush()->SetStyle(IsEnabled ? bsSolid : bsClear);
  if (Right)
    ACanvas->Polygon({TPoint{R.left + 4, R.top + 2}, TPoint{R.left + 4, R.bottom - 4}, TPoint{R.right - 6, R.top + 6}});
  else
    ACanvas->Polygon(
        {TPoint{R.right - 6, R.top + 2}, TPoint{R.right - 6, R.bottom - 4}, TPoint{R.left + 4, R.top + 6}});
}

void TkdDockControlNETPainter::DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot,
                                                   bool IsEnabled, TkdTabContainerTabsPosition APos) {
  DrawTabsButton(ACanvas, R, IsDown, IsHot, IsEnabled, APos);
  TabsTriangle(ACanvas, R, true, IsEnabled);
}

void TkdDockControlNETPainter::DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot,
                                                  bool IsEnabled, TkdTabContainerTabsPosition APos) {
  DrawTabsButton(ACanvas, R, IsDown, IsHot, IsEnabled, APos);
  TabsTriangle(ACanvas, R, false, IsEnabled);
}

void TkdDockControlNETPainter::DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) {
  Solid(ACanvas, R, GetHideBarColor());
  const TRect S = OuterStrip(R, APosition, GetHideBarButtonOffset());
  Solid(ACanvas, S, GetHideBarButtonColor());
  // Cuts the strip out of the clip region once it has been painted, so buttons drawn next on this
  // canvas cannot cover it. Nothing here restores the clip, so the caller has to do so before it
  // paints that area again.
  ExcludeClipRect(ACanvas->GetHandle(), S.left, S.top, S.right, S.bottom);
}

void TkdDockControlNETPainter::DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                                 TkdAutoHidePosition APosition) {
  Solid(ACanvas, R, GetHideBarButtonColor());
  ButtonEdges(ACanvas, R, APosition, DarkColor(GetHideBarButtonColor(), 60));
  DrawHideBarButtonContent(ACanvas, AControl, R, APosition);
}

// ---------------------------------------------------------------------------------------
// Office

void TkdDockControlOfficePainter::CreateColors() { AcquireOffice11Scheme(); }
// The colours are shared by everything that reads the Office11 scheme, so a refresh affects more
// than this one painter.
void TkdDockControlOfficePainter::RefreshColors() { RefreshOffice11Scheme(); }
// Counterpart of CreateColors; each acquire should be matched by one release, and the Office11
// colours should not be used after it.
void TkdDockControlOfficePainter::ReleaseColors() { ReleaseOffice11Scheme(); }

TColor TkdDockControlOfficePainter::GetBorderColor() { return Office11DockLightColor; }
TColor TkdDockControlOfficePainter::GetCaptionColor(bool IsActive) {
  return IsActive ? Office11ActiveCaptionColor : Office11DockLightColor;
}
TColor TkdDockControlOfficePainter::GetCaptionFontColor(bool IsActive) {
  return IsActive ? Office11ActiveCaptionTextColor : Office11CaptionGlyphHotColor;
}
// A hot button has the light hot or pressed gradient behind it instead of the caption colour, so
// its sign switches to the colour used on inactive captions even when the caption is active.
// IsDown needs no test, since a press shows only while hot.
TColor TkdDockControlOfficePainter::GetCaptionSignColor(bool IsActive, bool IsDown, bool IsHot) {
  return GetCaptionFontColor(IsActive && !IsHot);
}
TColor TkdDockControlOfficePainter::GetTabsButtonColor() { return Office11ToolbarColor2; }
TColor TkdDockControlOfficePainter::GetTabsButtonSignColor(bool IsEnabled) {
  return DarkColor(Office11ToolbarColor2, 60);
}

void TkdDockControlOfficePainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {
  const int32_t B = GetBorderWidth();
  HDC DC = ACanvas->GetHandle();
  Solid(ACanvas, TRect{R.left, R.top, R.right, R.top + B}, Office11DockLightColor);
  Solid(ACanvas, TRect{R.left, R.bottom - B, R.right, R.bottom}, Office11DockDarkColor);
  // The sides blend from the colour of the top strip to that of the bottom strip, so the four
  // strips meet without a visible step.
  FillGradientRect(DC, Win(TRect{R.left, R.top, R.left + B, R.bottom}), Office11DockLightColor, Office11DockDarkColor,
                   false);
  FillGradientRect(DC, Win(TRect{R.right - B, R.top, R.right, R.bottom}), Office11DockLightColor, Office11DockDarkColor,
                   false);
  if (DockControl->GetAutoHide()) Frame(ACanvas, R, Office11DockDarkColor, Office11DockDarkColor);
}

void TkdDockControlOfficePainter::DrawCaptionButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown,
                                                    bool IsHot) {
  if (!IsHot) return;
  HDC DC = ACanvas->GetHandle();
  if (IsDown)
    FillGradientRect(DC, Win(R), Office11PressedColor1, Office11PressedColor2, false);
  else
    FillGradientRect(DC, Win(R), Office11HotColor1, Office11HotColor2, false);
  FrameHotRect(DC, Win(R));
}

void TkdDockControlOfficePainter::DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown,
                                                     bool IsHot, bool Maximized) {
  // The qualified call runs the standard painter's version directly; an unqualified one would call
  // this override again without end.
  TkdDockControlPainter::DrawMaximizeButton(ACanvas, R, IsActive, IsDown, IsHot, Maximized);
}

void TkdDockControlOfficePainter::DrawClient(TCanvas* ACanvas, const TRect& R) {
  FillGradientRect(ACanvas->GetHandle(), Win(R), Office11ToolbarColor1, Office11ToolbarColor2, false);
}

void TkdDockControlOfficePainter::DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect,
                                           TkdTabContainerTabsPosition APos) {
  // The gradient covers the whole row first; the line and the strip on the page side then go over
  // it, so this order must stay.
  FillGradientRect(ACanvas->GetHandle(), Win(R), Office11ToolbarColor1, Office11ToolbarColor2, false);
  if (APos == tctpBottom) {
    Line(ACanvas, Office11FrameColor, R.left, ActiveTabRect.top, R.right, ActiveTabRect.top);
    Solid(ACanvas, TRect{R.left, R.top, R.right, ActiveTabRect.top}, Office11SelectedColor2);
  } else {
    Line(ACanvas, Office11FrameColor, R.left, ActiveTabRect.bottom - 1, R.right, ActiveTabRect.bottom - 1);
    Solid(ACanvas, TRect{R.left, ActiveTabRect.bottom, R.right, R.bottom}, Office11SelectedColor2);
  }
}

void TkdDockControlOfficePainter::DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                          bool IsActive, TkdTabContainerTabsPosition APos) {
  if (IsActive) {
    // The gradient is reversed with the tab position so that Office11SelectedColor2 always touches
    // the page side. DrawTabs fills the strip there with the same colour, and the active tab runs
    // into it without a seam.
    if (APos == tctpBottom)
      FillGradientRect(ACanvas->GetHandle(), Win(R), Office11SelectedColor2, Office11SelectedColor1, false);
    else
      FillGradientRect(ACanvas->GetHandle(), Win(R), Office11SelectedColor1, Office11SelectedColor2, false);
    ThreeEdges(ACanvas, R, APos, Office11FrameColor, Office11FrameColor);
  } else {
    // Two lines, the second moved one pixel right and down, give an engraved separator. Both lie
    // outside R, so the gap between tabs must be at least two pixels wide.
    Line(ACanvas, Office11TabSeparatorColor1, R.right, R.top + 3, R.right, R.bottom - 3);
    Line(ACanvas, Office11TabSeparatorColor2, R.right + 1, R.top + 4, R.right + 1, R.bottom - 2);
  }
  DrawTabContent(ACanvas, AControl, R, IsActive, APos);
}

void TkdDockControlOfficePainter::DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) {
  HDC DC = ACanvas->GetHandle();
  const TRect S = OuterStrip(R, APosition, GetHideBarButtonOffset());
  // A vertical bar has one colour, while a horizontal one blends from the left bar's colour to the
  // right bar's. Bars on adjoining sides therefore match where they meet, and the strip follows
  // the same scheme.
  switch (APosition) {
    case ahpLeft:
      Solid(ACanvas, R, Office11ToolbarColor2);
      Solid(ACanvas, S, Office11FaceColor);
      break;
    case ahpRight:
      Solid(ACanvas, R, Office11ToolbarColor1);
      Solid(ACanvas, S, Office11FaceLightColor);
      break;
    default:
      FillGradientRect(DC, Win(R), Office11ToolbarColor2, Office11ToolbarColor1, true);
      FillGradientRect(DC, Win(S), Office11FaceColor, Office11FaceLightColor, true);
      break;
  }
  // Must follow the painting of the strip. As in the NET painter, the exclusion is still in force
  // on return and protects the strip from the buttons.
  ExcludeClipRect(DC, S.left, S.top, S.right, S.bottom);
}

void TkdDockControlOfficePainter::DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                                    TkdAutoHidePosition APosition) {
  // G becomes the part of the button that gets the selected gradient. For a control that is not a
  // tab container, or has no active child, it stays equal to R.
  TRect G = R;
  const bool Down = APosition == ahpLeft || APosition == ahpRight;
  // A tab container's button holds one segment for each valid child. Those before the active child
  // push the start of G forward, and those after it pull the end back. With R from 0 to 200, Len =
  // 24, four valid children and the second one active, G runs from 24 to 200 - 48 = 152. Invalid
  // children are skipped because they take up no segment.
  if (auto* T = dynamic_cast<TkdTabContainerDockSite*>(AControl); T && T->GetActiveChild()) {
    const int32_t Len = HideBarSegmentLength(APosition);
    const int32_t A = T->IndexOfChild(T->GetActiveChild());
    for (int32_t I = 0; I < T->GetChildCount(); ++I) {
      if (I == A || !T->IsValidChild(T->GetChild(I))) continue;
      if (I < A) {
        if (Down)
          G.top += Len;
        else
          G.left += Len;
      } else {
        if (Down)
          G.bottom -= Len;
        else
          G.right -= Len;
      }
    }
  }
  HDC DC = ACanvas->GetHandle();
  // In all four cases Office11SelectedColor2 lies on the side of the strip that DrawHideBar paints
  // and Office11SelectedColor1 on the opposite side.
  switch (APosition) {
    case ahpLeft: FillGradientRect(DC, Win(G), Office11SelectedColor2, Office11SelectedColor1, true); break;
    case ahpTop: FillGradientRect(DC, Win(G), Office11SelectedColor2, Office11SelectedColor1, false); break;
    case ahpRight: FillGradientRect(DC, Win(G), Office11SelectedColor1, Office11SelectedColor2, true); break;
    default: FillGradientRect(DC, Win(G), Office11SelectedColor1, Office11SelectedColor2, false); break;
  }
  // The edges go round R, not G, so the inactive segments, which keep the bar's own background,
  // still lie inside the frame.
  ButtonEdges(ACanvas, R, APosition, Office11FrameColor);
  DrawHideBarButtonContent(ACanvas, AControl, R, APosition);
}

// ---------------------------------------------------------------------------------------
// XP

namespace {
// A null result means that visual styles are not usable or the class did not open. Callers must
// test for it before drawing and take the standard painter's path, and since each one asks again,
// the choice is made anew on every call.
HTHEME Theme(TkdThemeClassIndex Index) { return VisualStylesUsable() ? AcquireThemeHandle(Index) : nullptr; }
void ThemeFill(HTHEME T, HDC DC, int Part, int State, const TRect& R) {
  RECT W = Win(R);
  DrawThemeBackground(T, DC, Part, State, &W, nullptr);
}
// Gives 3 when down and hot, 2 when only hot and 1 otherwise. A button held down with the pointer
// moved off it thus shows as normal.
int32_t ButtonState(bool IsDown, bool IsHot) { return IsDown && IsHot ? 3 : IsHot ? 2 : 1; }
// Draws theme part into a 32-bit bitmap of W x H, turns it, and copies it to R.
void ThemeThroughBitmap(TCanvas* ACanvas, HTHEME T, int Part, int State, int32_t W, int32_t H, int32_t Turn,
                        const TRect& R) {
  // W and H are the size before turning. An empty tab or button has nothing to draw, so it leaves
  // before a bitmap is made.
  if (W <= 0 || H <= 0) return;
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(W, H);
  ThemeFill(T, B.GetCanvas()->GetHandle(), Part, State, TRect{0, 0, W, H});
  kdRotateBitmap(&B, Turn);
  // Only the top-left corner of R is used; the size comes from the turned bitmap. For a quarter
  // turn the caller must therefore pass W and H swapped.
  ACanvas->Draw(R.left, R.top, &B);
}
}  // namespace

// The size getters and this one test the same class as most themed drawing, so layout and painting
// switch to the standard painter together when it does not open.
bool TkdDockControlXPPainter::CanVerticalCaption() {
  return Theme(tcTab) ? false : TkdDockControlPainter::CanVerticalCaption();
}
int32_t TkdDockControlXPPainter::GetCaptionButtonSize() {
  return Theme(tcTab) ? 14 : TkdDockControlPainter::GetCaptionButtonSize();
}
int32_t TkdDockControlXPPainter::GetCaptionHeight() {
  if (!Theme(tcTab)) return TkdDockControlPainter::GetCaptionHeight();
  // The image term leaves two pixels above and below an image centred in the caption, as
  // DrawCaptionText does.
  return std::max(FontSize(GetFont()) + 14, GetImageHeight() + 4);
}

void TkdDockControlXPPainter::DrawBorder(TCanvas* ACanvas, const TRect& R) {
  if (HTHEME T = Theme(tcToolBar))
    ThemeFill(T, ACanvas->GetHandle(), 1, 2, R);
  else
    TkdDockControlPainter::DrawBorder(ACanvas, R);
}

void TkdDockControlXPPainter::DrawCaption(TCanvas* ACanvas, const TRect& R, bool IsActive) {
  HTHEME Ex = Theme(tcExplorerBar), Tab = Theme(tcTab), Btn = Theme(tcButton);
  // All three classes are needed. If one is absent the entire caption goes to the standard
  // painter, which avoids mixing themed and plain parts.
  if (!Ex || !Tab || !Btn) {
    TkdDockControlPainter::DrawCaption(ACanvas, R, IsActive);
    return;
  }
  HDC DC = ACanvas->GetHandle();
  if (IsActive) {
    // Blocks of 2 x 2 pixels at the corners are excluded, so the active background leaves them as
    // they were. The exclusion is meant for this fill only, hence the scope that ends before the
    // next part is drawn.
    TkdClipScope Clip(DC);
    for (TPoint P : {TPoint{R.left, R.top}, TPoint{R.right - 2, R.top}, TPoint{R.left, R.bottom - 2},
                     TPoint{R.right - 2, R.bottom - 2}})
      ExcludeClipRect(DC, P.x, P.y, P.x + 2, P.y + 2);
    ThemeFill(Ex, DC, 5, 0, R);
  } else {
    ThemeFill(Tab, DC, 10, 0, R);
  }
  ThemeFill(Btn, DC, 4, 0, R);
  // Paints the rows just below R, so that the gap between caption and client matches the tab
  // background.
  ThemeFill(Tab, DC, 10, 0, TRect{R.left, R.bottom, R.right, R.bottom + GetBorderWidth()});
}

void TkdDockControlXPPainter::DrawCaptionText(TCanvas* ACanvas, const TRect& R, bool IsActive) {
  if (!Theme(tcTab)) {
    TkdDockControlPainter::DrawCaptionText(ACanvas, R, IsActive);
    return;
  }
  TRect X = R;
  X.left += 2 * GetCaptionSpace();
  const int32_t Index = DockControl->GetImageIndex();
  if (IsValidImageIndex(Index)) {
    const int32_t IW = GetImageWidth(), IH = GetImageHeight();
    // Centres the image vertically: in a caption 24 pixels high, a 16-pixel image starts (24 - 16)
    // / 2 = 4 pixels down.
    const TRect Img{X.left, X.top + (RectHeight(X) - IH) / 2, X.left + IW, X.top + (RectHeight(X) - IH) / 2 + IH};
    // The right and bottom limits are inclusive because Img.right and Img.bottom are already one
    // past the last pixel; an image that ends exactly at the edge still fits.
    auto In = [&](int32_t PX, int32_t PY) { return PX >= R.left && PX <= R.right && PY >= R.top && PY <= R.bottom; };
    // An image that does not fit completely is left out, and the text then starts where the image
    // would have been instead of after an empty space.
    if (In(Img.left, Img.top) && In(Img.right, Img.bottom)) {
      DrawDockImage(ACanvas, DockControl->Images(), Img, Index);
      X.left = Img.right + 2 * GetCaptionSpace();
    }
  }
  DrawTextLine(ACanvas, DockControl->GetCaption(), X, GetFont(), clBlack);
}

void TkdDockControlXPPainter::DrawCloseButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                                              int32_t State) {
  if (HTHEME T = Theme(tcWindow))
    ThemeFill(T, ACanvas->GetHandle(), 19, ButtonState(IsDown, IsHot), R);
  else
    TkdDockControlPainter::DrawCloseButton(ACanvas, R, IsActive, IsDown, IsHot, State);
}

void TkdDockControlXPPainter::DrawMaximizeButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown,
                                                 bool IsHot, bool Maximized) {
  if (HTHEME T = Theme(tcWindow))
    ThemeFill(T, ACanvas->GetHandle(), Maximized ? 21 : 17, ButtonState(IsDown, IsHot), R);
  else
    TkdDockControlPainter::DrawMaximizeButton(ACanvas, R, IsActive, IsDown, IsHot, Maximized);
}

void TkdDockControlXPPainter::DrawHideButton(TCanvas* ACanvas, const TRect& R, bool IsActive, bool IsDown, bool IsHot,
                                             bool AutoHide) {
  HTHEME T = Theme(tcExplorerBar);
  if (!T) {
    TkdDockControlPainter::DrawHideButton(ACanvas, R, IsActive, IsDown, IsHot, AutoHide);
    return;
  }
  // The pin is drawn at a fixed 16 x 16, turned if needed, and only then scaled, so the turn
  // always works on a square bitmap.
  TBitmap Pin;
  Pin.SetPixelFormat(pf32bit);
  Pin.SetSize(16, 16);
  ThemeFill(T, Pin.GetCanvas()->GetHandle(), 3, ButtonState(IsDown, IsHot), TRect{0, 0, 16, 16});
  // The theme part is used as it comes for the auto-hide state; a quarter turn gives the other
  // one.
  if (!AutoHide) kdRotateBitmap(&Pin, 1);
  TBitmap Sized;
  Sized.SetPixelFormat(pf32bit);
  // Leaves a one-pixel margin on every side, so a 14 x 14 button gets a 12 x 12 pin. The lower
  // limit of 1 keeps the bitmap from having a zero or negative size when the button is tiny.
  Sized.SetSize(std::max(1, RectWidth(R) - 2), std::max(1, RectHeight(R) - 2));
  Sized.GetCanvas()->StretchDraw(TRect{0, 0, Sized.GetWidth(), Sized.GetHeight()}, &Pin);
  // The corner pixel is taken as background and its colour becomes see-through. It has to be read
  // after the scaling, and any pin pixel of exactly the same colour disappears too.
  Sized.SetTransparentColor(Sized.GetCanvas()->GetPixel(0, 0));
  Sized.SetTransparent(true);
  ACanvas->Draw(R.left + 1, R.top + 1, &Sized);
}

void TkdDockControlXPPainter::DrawClient(TCanvas* ACanvas, const TRect& R) {
  if (HTHEME T = Theme(tcTab))
    ThemeFill(T, ACanvas->GetHandle(), 10, 0, R);
  else
    TkdDockControlPainter::DrawClient(ACanvas, R);
}

// The themed path paints the bar in one piece, with no separate outer strip, and does not touch
// the clip region.
void TkdDockControlXPPainter::DrawHideBar(TCanvas* ACanvas, const TRect& R, TkdAutoHidePosition APosition) {
  if (HTHEME T = Theme(tcTab))
    ThemeFill(T, ACanvas->GetHandle(), 10, 0, R);
  else
    TkdDockControlPainter::DrawHideBar(ACanvas, R, APosition);
}

void TkdDockControlXPPainter::DrawTabs(TCanvas* ACanvas, const TRect& R, const TRect& ActiveTabRect,
                                       TkdTabContainerTabsPosition APos) {
  HTHEME T = Theme(tcTab);
  if (!T) {
    TkdDockControlPainter::DrawTabs(ACanvas, R, ActiveTabRect, APos);
    return;
  }
  HDC DC = ACanvas->GetHandle();
  ThemeFill(T, DC, 10, 0, R);
  // The pane is two pixels wider than the row, which puts its right edge outside R, and it reaches
  // a little way behind the tabs.
  TRect Pane{R.left, R.top, R.right + 2, R.bottom};
  if (APos == tctpBottom)
    Pane.bottom = ActiveTabRect.top + 4;
  else
    Pane.top = ActiveTabRect.bottom - 2;
  ThemeFill(T, DC, 9, 0, Pane);
  // Covers the page side of the pane again, so that only a narrow band along the tabs remains. For
  // bottom tabs with R.top = 0 and ActiveTabRect.top = 3, the pane fills rows 0 to 6 and Rest rows
  // 0 and 1, leaving 2 to 6.
  TRect Rest = R;
  if (APos == tctpBottom)
    Rest.bottom = ActiveTabRect.top - 1;
  else
    Rest.top = ActiveTabRect.bottom + 1;
  // When the tabs reach nearly to the page edge, Rest is empty or upside down, and there is
  // nothing to cover.
  if (Rest.bottom > Rest.top) ThemeFill(T, DC, 10, 0, Rest);
}

void TkdDockControlXPPainter::DrawTab(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R, bool IsActive,
                                      TkdTabContainerTabsPosition APos) {
  HTHEME T = Theme(tcTab);
  if (!T) {
    TkdDockControlPainter::DrawTab(ACanvas, AControl, R, IsActive, APos);
    return;
  }
  TRect X = R;
  // Inactive tabs lose two pixels on the page side, so the pane's edge stays visible there while
  // the active tab runs over it.
  if (!IsActive) {
    if (APos == tctpBottom)
      X.top += 2;
    else
      X.bottom -= 2;
  }
  // The part is used unturned for top tabs and turned over for bottom ones, with width and height
  // unchanged.
  ThemeThroughBitmap(ACanvas, T, 5, IsActive ? 3 : 1, RectWidth(X), RectHeight(X), APos == tctpBottom ? 3 : 0, X);
  // The content gets the full R and not the shortened X, so text and image keep their place when a
  // tab changes between active and inactive.
  DrawTabContent(ACanvas, AControl, R, IsActive, APos);
}

void TkdDockControlXPPainter::DrawTabsRightButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot,
                                                  bool IsEnabled, TkdTabContainerTabsPosition APos) {
  // The states run from 13 to 16: at rest, hot, down while hot, disabled. Disabled is tested
  // first, so it wins over the mouse state.
  if (HTHEME T = Theme(tcScrollBar))
    ThemeFill(T, ACanvas->GetHandle(), 1, !IsEnabled ? 16 : IsDown && IsHot ? 15 : IsHot ? 14 : 13, R);
  else
    TkdDockControlPainter::DrawTabsRightButton(ACanvas, R, IsDown, IsHot, IsEnabled, APos);
}

void TkdDockControlXPPainter::DrawTabsLeftButton(TCanvas* ACanvas, const TRect& R, bool IsDown, bool IsHot,
                                                 bool IsEnabled, TkdTabContainerTabsPosition APos) {
  // Same order as in DrawTabsRightButton, starting at 9 and ending with 12 for disabled.
  if (HTHEME T = Theme(tcScrollBar))
    ThemeFill(T, ACanvas->GetHandle(), 1, !IsEnabled ? 12 : IsDown && IsHot ? 11 : IsHot ? 10 : 9, R);
  else
    TkdDockControlPainter::DrawTabsLeftButton(ACanvas, R, IsDown, IsHot, IsEnabled, APos);
}

void TkdDockControlXPPainter::DrawHideBarButton(TCanvas* ACanvas, TkdCustomDockControl* AControl, const TRect& R,
                                                TkdAutoHidePosition APosition) {
  HTHEME T = Theme(tcTab);
  if (!T) {
    TkdDockControlPainter::DrawHideBarButton(ACanvas, AControl, R, APosition);
    return;
  }
  const bool Side = APosition == ahpLeft || APosition == ahpRight;
  // For side bars the part is drawn lying down and then given a quarter turn, so the sizes are
  // swapped. A button 22 wide and 90 high is drawn as 90 x 22 and becomes 22 x 90 again.
  const int32_t W = Side ? RectHeight(R) : RectWidth(R), H = Side ? RectWidth(R) : RectHeight(R);
  // Left and right need quarter turns in opposite directions; the top position turns the part
  // over, and the bottom one uses it as it comes.
  const int32_t Turn = APosition == ahpLeft ? 2 : APosition == ahpRight ? 1 : APosition == ahpTop ? 3 : 0;
  ThemeThroughBitmap(ACanvas, T, 5, 1, W, H, Turn, R);
  DrawHideBarButtonContent(ACanvas, AControl, R, APosition);
}

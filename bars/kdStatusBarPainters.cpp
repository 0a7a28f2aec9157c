// The status bar painters: Standard (Windows edges), Flat (one-pixel shadow frames),
// Office11 (the scheme's vertical gradient and grip dots) and XP (the "Status" visual
// style), and the size grip drawn over what the bar already shows.
#include "bars/kdStatusBar.h"

#include <algorithm>

#include "classlib/Scopes.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdUxTheme.h"
#include "platform/win32_gdi.h"
#include "platform/win32_user.h"

// Paints a status bar in layers: the border first, then each panel's bevel and content, with the
// grip on top. DrawBorder and DrawPanelBorder take the rectangle by reference and shrink it, so
// each step works on what the one before left over; the order of calls therefore matters.
// Instance() hands out one const object per painter class, shared by every bar, so the bar, panel
// and canvas come in as arguments on each call. The base painter holds the common sequence, and
// the others replace single steps. The XP painter asks for the theme handle on each use and falls
// back to the base sizes when there is none.
KLV_CLASS_IMPL(TkdStatusBarPainter)
KLV_CLASS_IMPL(TkdStatusBarStandardPainter)
KLV_CLASS_IMPL(TkdStatusBarFlatPainter)
KLV_CLASS_IMPL(TkdStatusBarOffice11Painter)
KLV_CLASS_IMPL(TkdStatusBarXPPainter)

namespace {

// Part numbers of the "Status" theme class, passed unchanged to the theme functions; another value
// would draw or measure another part.
constexpr int kStatusPartBackground = 0, kStatusPartPane = 1, kStatusPartGripper = 3;

// Inverted rectangles count as empty too: a rectangle one pixel wide, 0 to 1, becomes 1 to 0 once
// both sides move in by a pixel.
bool IsEmptyRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

// Drawing cut to a rectangle for the life of the object (a grip is larger than a tiny bar).
class TClipScope {
 public:
  // The state is saved in the initializer list, before the body narrows the clip, so restoring it
  // brings back the caller's clip.
  TClipScope(TkcCanvas* C, const TRect& R) : FCanvas(C), FSaved(C->SaveState()) { C->IntersectClip(R); }
  ~TClipScope() { FCanvas->RestoreState(FSaved); }
  // A copy would restore the same saved state a second time.
  TClipScope(const TClipScope&) = delete;
  TClipScope& operator=(const TClipScope&) = delete;

 private:
  TkcCanvas* FCanvas;
  int32_t FSaved;
};

// Callers may pass strips that were cut down to nothing or turned inside out; those are skipped
// here.
void FillWithColor(TkcCanvas* C, const TRect& R, TColor Color) {
  if (IsEmptyRect(R)) return;
  C->FillSolid(R, Color);
}

// The true size of a part of the "Status" style, measured on the screen.
TSize StatusPartSize(int Part, TSize Fallback) {
  // The fallback is used both without a theme and when measuring fails; the screen DC is released
  // before the result is looked at, so both outcomes give it back.
  HTHEME Theme = AcquireThemeHandle(tcStatus);
  if (!Theme) return Fallback;
  HDC DC = GetDC(nullptr);
  SIZE S{0, 0};
  const HRESULT Hr = GetThemePartSize(Theme, DC, Part, 0, nullptr, TS_TRUE, &S);
  ReleaseDC(nullptr, DC);
  return Hr == S_OK ? S : Fallback;
}

}  // namespace

// ---- Base -------------------------------------------------------------------------------

TkdStatusBarPainterClass TkdStatusBarPainter::Instance() {
  static const TkdStatusBarPainter P;
  return &P;
}

// For a border of 0 or more these are the amounts DrawBorder takes off: border 2 and top indent 2
// give 2, 4, 2, 2. Change the two together.
TkdStatusBarInsets TkdStatusBarPainter::GetContentInsets(const TkdCustomStatusBar* ABar) const {
  const int32_t B = ABar->GetBorderWidth();
  return TkdStatusBarInsets{B, B + GetTopIndent(), B, B};
}

void TkdStatusBarPainter::DrawTopIndent(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, const TRect& R) const {
  FillWithColor(ACanvas, R, ABar->GetColor());
}

// R shrinks after each strip, so the side strips run only between the top and bottom ones. With R
// 0,0,100,20, indent 2 and border 1, the strips are rows 0-2, 2-3 and 19-20, then columns 0-1 and
// 99-100 over rows 3-19, and R ends as 1,3,99,19.
void TkdStatusBarPainter::DrawBorder(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect& R) const {
  // On a rectangle smaller than the border the strips would cross it: each is cut to it.
  const TRect Whole = R;
  // Cuts against Whole, the rectangle as it came in, because R itself has already moved when the
  // later strips are made.
  auto Strip = [&](TRect S, TColor Color) {
    S.left = std::max(S.left, Whole.left);
    S.top = std::max(S.top, Whole.top);
    S.right = std::min(S.right, Whole.right);
    S.bottom = std::min(S.bottom, Whole.bottom);
    return std::make_pair(S, Color);
  };
  const auto Indent = Strip(TRect{R.left, R.top, R.right, R.top + GetTopIndent()}, ABar->GetColor());
  DrawTopIndent(ABar, ACanvas, Indent.first);
  R.top += GetTopIndent();
  const int32_t B = ABar->GetBorderWidth();
  // Without a border only the top indent has been taken off R.
  if (B < 1) return;
  const TColor Color = ABar->GetColor();
  FillWithColor(ACanvas, Strip(TRect{R.left, R.top, R.right, R.top + B}, Color).first, Color);
  R.top += B;
  FillWithColor(ACanvas, Strip(TRect{R.left, R.bottom - B, R.right, R.bottom}, Color).first, Color);
  R.bottom -= B;
  FillWithColor(ACanvas, Strip(TRect{R.left, R.top, R.left + B, R.bottom}, Color).first, Color);
  R.left += B;
  FillWithColor(ACanvas, Strip(TRect{R.right - B, R.top, R.right, R.bottom}, Color).first, Color);
  R.right -= B;
}

// R is a copy: the bevel shrinks it, and the background then fills only the inside.
void TkdStatusBarPainter::DrawEmptyPanel(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect R) const {
  DrawPanelBorder(ABar, dxpbLowered, ACanvas, R);
  FillPanelBackground(ABar, nullptr, ACanvas, R);
}

void TkdStatusBarPainter::DrawPanel(const TkdCustomStatusBar* ABar, TkdStatusBarPanel* APanel, TkcCanvas* ACanvas,
                                    TRect R) const {
  if (!APanel) {
    DrawEmptyPanel(ABar, ACanvas, R);
    return;
  }
  // A hidden panel gets neither bevel nor its own colour; passing null for the panel makes its
  // place look like the bar.
  if (!APanel->GetVisible()) {
    FillPanelBackground(ABar, nullptr, ACanvas, R);
    return;
  }
  DrawPanelBorder(ABar, GetPanelBevel(APanel), ACanvas, R);
  // The handler gets R inside the bevel. If it leaves Done false, the default content is painted
  // afterwards, over whatever the handler drew.
  bool Done = false;
  if (APanel->OnDrawPanel) APanel->OnDrawPanel(APanel, ACanvas, R, Done);
  if (Done) return;
  if (TkdStatusBarPanelStyle* Style = APanel->GetPanelStyle())
    Style->DrawContent(ACanvas, R, this);
  else
    FillPanelBackground(ABar, APanel, ACanvas, R);
}

void TkdStatusBarPainter::DrawSizeGrip(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas, TRect R) const {
  if (IsEmptyRect(R)) return;
  // The clip is set to the full R before the inset, because the two strips at the end lie in the
  // outermost pixel row and column. With R ending at 200,20 the grip ends at 199,19 and the strips
  // cover row 19 and column 199.
  TClipScope Clip(ACanvas, R);
  InflateRect(&R, -1, -1);
  const TSize Grip = GetSizeGripSize();
  const TSize Edge = GetSizeGripEdgeSize();
  DrawTransparentStatusSizeGrip(ACanvas->GetHandle(), TRect{R.right - Grip.cx, R.bottom - Grip.cy, R.right, R.bottom});
  // The last panel's bevel beside the grip is cleared: the row below it and the column to
  // its right.
  FillWithColor(ACanvas, TRect{R.right - Edge.cx, R.bottom, R.right + 1, R.bottom + 1}, ABar->GetColor());
  FillWithColor(ACanvas, TRect{R.right, R.bottom - Edge.cy, R.right + 1, R.bottom}, ABar->GetColor());
}

// A style that hides the bevel wins over the bevel set on the panel; a missing panel looks
// lowered, as in DrawEmptyPanel.
TkdStatusBarPanelBevel TkdStatusBarPainter::GetPanelBevel(TkdStatusBarPanel* APanel) const {
  if (!APanel) return dxpbLowered;
  if (APanel->GetPanelStyle() && APanel->GetPanelStyle()->HidesPanelBevel()) return dxpbNone;
  return APanel->GetBevel();
}

TColor TkdStatusBarPainter::GetPanelColor(const TkdCustomStatusBar* ABar, TkdStatusBarPanel* APanel) const {
  if (APanel && APanel->GetPanelStyle()) return APanel->GetPanelStyle()->GetColor();
  return ABar->GetColor();
}

void DrawTransparentStatusSizeGrip(HDC DC, const TRect& R) {
  const int W = R.right - R.left, H = R.bottom - R.top;
  // Leaves before any GDI object is created, so there is nothing to release.
  if (W <= 0 || H <= 0 || !DC) return;
  // A: what is there now; B: the grip on button face; M: white where B is button face.
  HDC DA = CreateCompatibleDC(DC), DB = CreateCompatibleDC(DC), DM = CreateCompatibleDC(DC);
  // Made from the target DC, not from the memory DCs: a new memory DC holds a monochrome bitmap,
  // and one compatible with it would have no colours.
  HBITMAP BA = CreateCompatibleBitmap(DC, W, H), BB = CreateCompatibleBitmap(DC, W, H);
  HBITMAP BM = CreateBitmap(W, H, 1, 1, nullptr);
  // Declared before Deselect and so run after it: the bitmaps must be out of their DCs before
  // DeleteObject can delete them.
  TScopeExit Release([&] {
    DeleteDC(DA);
    DeleteDC(DB);
    DeleteDC(DM);
    DeleteObject(BA);
    DeleteObject(BB);
    DeleteObject(BM);
  });
  HGDIOBJ OldA = SelectObject(DA, BA), OldB = SelectObject(DB, BB), OldM = SelectObject(DM, BM);
  TScopeExit Deselect([&] {
    SelectObject(DA, OldA);
    SelectObject(DB, OldB);
    SelectObject(DM, OldM);
  });
  BitBlt(DA, 0, 0, W, H, DC, R.left, R.top, SRCCOPY);
  RECT G{0, 0, W, H};
  DrawFrameControl(DB, &G, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  // A blit from colour to monochrome turns pixels of the source's background colour white and all
  // others black, so this colour must be set before the mask is made.
  SetBkColor(DB, static_cast<COLORREF>(ColorToRGB(clBtnFace)));
  BitBlt(DM, 0, 0, W, H, DB, 0, 0, SRCCOPY);
  // The mask is used on colour bitmaps next: its white must come out white and its black
  // black, so both targets take white as background and black as text colour.
  for (HDC D : {DA, DB}) {
    SetBkColor(D, RGB(255, 255, 255));
    SetTextColor(D, RGB(0, 0, 0));
  }
  // MERGEPAINT ORs the inverted mask in: A turns white where the grip's marks are and keeps the
  // old picture elsewhere.
  BitBlt(DA, 0, 0, W, H, DM, 0, 0, MERGEPAINT);
  // The reverse for B: its button face turns white and the marks stay.
  BitBlt(DB, 0, 0, W, H, DM, 0, 0, SRCPAINT);
  // White is neutral in an AND, so each pixel comes from the side that is not white: marks from B,
  // background from A.
  BitBlt(DA, 0, 0, W, H, DB, 0, 0, SRCAND);
  // The target is written once with the finished picture, so no half-done state shows.
  BitBlt(DC, R.left, R.top, W, H, DA, 0, 0, SRCCOPY);
}

// ---- Standard and Flat ------------------------------------------------------------------

TkdStatusBarPainterClass TkdStatusBarStandardPainter::Instance() {
  static const TkdStatusBarStandardPainter P;
  return &P;
}

void TkdStatusBarStandardPainter::DrawPanelBorder(const TkdCustomStatusBar*, TkdStatusBarPanelBevel ABevel,
                                                  TkcCanvas* ACanvas, TRect& R) const {
  if (ABevel == dxpbNone || IsEmptyRect(R)) return;
  // BF_ADJUST makes DrawEdge shrink R to the inside of the edge, which the callers rely on when
  // they fill the background next.
  DrawEdge(ACanvas->GetHandle(), &R, ABevel == dxpbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
}

void TkdStatusBarStandardPainter::DrawPanelSeparator(const TkdCustomStatusBar* ABar, TkcCanvas* ACanvas,
                                                     const TRect& R) const {
  FillWithColor(ACanvas, R, ABar->GetColor());
}

void TkdStatusBarStandardPainter::FillPanelBackground(const TkdCustomStatusBar* ABar, TkdStatusBarPanel* APanel,
                                                      TkcCanvas* ACanvas, const TRect& R) const {
  FillWithColor(ACanvas, R, GetPanelColor(ABar, APanel));
}

TkdStatusBarPainterClass TkdStatusBarFlatPainter::Instance() {
  static const TkdStatusBarFlatPainter P;
  return &P;
}

// Lowered and raised look alike here; only dxpbNone differs, leaving R whole. R shrinks even when
// it is empty, and later fills skip the inverted result.
void TkdStatusBarFlatPainter::DrawPanelBorder(const TkdCustomStatusBar*, TkdStatusBarPanelBevel ABevel,
                                              TkcCanvas* ACanvas, TRect& R) const {
  if (ABevel == dxpbNone) return;
  if (!IsEmptyRect(R)) ACanvas->FrameSolid(R, clBtnShadow);
  InflateRect(&R, -1, -1);
}

// ---- Office11 ---------------------------------------------------------------------------

TkdStatusBarPainterClass TkdStatusBarOffice11Painter::Instance() {
  static const TkdStatusBarOffice11Painter P;
  return &P;
}

// Matches the one pixel that DrawBorder takes off each side; the bar's border width is not used.
TkdStatusBarInsets TkdStatusBarOffice11Painter::GetContentInsets(const TkdCustomStatusBar*) const {
  return TkdStatusBarInsets{1, 1, 1, 1};
}

// The gradient covers all of R, the outer pixel included, before R is reduced.
void TkdStatusBarOffice11Painter::DrawBorder(const TkdCustomStatusBar*, TkcCanvas* ACanvas, TRect& R) const {
  if (!IsEmptyRect(R))
    FillMidGradientRect(ACanvas->GetHandle(), R, Office11ToolbarColor1, Office11ToolbarColor2, false);
  InflateRect(&R, -1, -1);
}

void TkdStatusBarOffice11Painter::DrawPanelBorder(const TkdCustomStatusBar*, TkdStatusBarPanelBevel ABevel,
                                                  TkcCanvas* ACanvas, TRect& R) const {
  if (ABevel == dxpbNone) return;
  if (!IsEmptyRect(R)) ACanvas->FrameSolid(R, MixColors(Office11ToolbarColor2, clBlack, 90));
  InflateRect(&R, -1, -1);
}

// Moves in only at top and bottom, so the dots reach the right edge of R. G hangs from the bottom
// right corner and may stick out past the left or top, where the clip cuts it.
void TkdStatusBarOffice11Painter::DrawSizeGrip(const TkdCustomStatusBar*, TkcCanvas* ACanvas, TRect R) const {
  if (IsEmptyRect(R)) return;
  TClipScope Clip(ACanvas, R);
  R.top += 1;
  R.bottom -= 1;
  const TSize Grip = GetSizeGripSize();
  const TRect G{R.right - Grip.cx, R.bottom - Grip.cy, R.right, R.bottom};
  if (!IsEmptyRect(G)) DrawSizeGripDots(ACanvas->GetHandle(), G);
}

// ---- XP ---------------------------------------------------------------------------------

TkdStatusBarPainterClass TkdStatusBarXPPainter::Instance() {
  static const TkdStatusBarXPPainter P;
  return &P;
}

TkdStatusBarInsets TkdStatusBarXPPainter::GetContentInsets(const TkdCustomStatusBar*) const {
  return TkdStatusBarInsets{0, GetTopIndent(), 0, 0};
}

// The fallback names the base class explicitly; an unqualified call would come back to this
// method.
TSize TkdStatusBarXPPainter::GetSizeGripSize() const {
  return StatusPartSize(kStatusPartGripper, TkdStatusBarPainter::GetSizeGripSize());
}

int32_t TkdStatusBarXPPainter::GetSeparatorWidth() const {
  // Only the width is used, so the fallback's height can be 0.
  return StatusPartSize(kStatusPartPane, TSize{TkdStatusBarPainter::GetSeparatorWidth(), 0}).cx;
}

// The theme background also covers the top indent, which is taken off R only afterwards, with or
// without a theme.
void TkdStatusBarXPPainter::DrawBorder(const TkdCustomStatusBar*, TkcCanvas* ACanvas, TRect& R) const {
  if (HTHEME Theme = AcquireThemeHandle(tcStatus); Theme && !IsEmptyRect(R))
    DrawThemeBackground(Theme, ACanvas->GetHandle(), kStatusPartBackground, 0, &R, nullptr);
  R.top += GetTopIndent();
}

void TkdStatusBarXPPainter::DrawPanelSeparator(const TkdCustomStatusBar*, TkcCanvas* ACanvas, const TRect& R) const {
  if (HTHEME Theme = AcquireThemeHandle(tcStatus); Theme && !IsEmptyRect(R))
    DrawThemeBackground(Theme, ACanvas->GetHandle(), kStatusPartPane, 0, &R, nullptr);
}

// The inset is at the sides here, so the gripper stands one pixel off the right edge and touches
// the bottom.
void TkdStatusBarXPPainter::DrawSizeGrip(const TkdCustomStatusBar*, TkcCanvas* ACanvas, TRect R) const {
  if (IsEmptyRect(R)) return;
  TClipScope Clip(ACanvas, R);
  R.left += 1;
  R.right -= 1;
  const TSize Grip = GetSizeGripSize();
  const TRect G{R.right - Grip.cx, R.bottom - Grip.cy, R.right, R.bottom};
  if (HTHEME Theme = AcquireThemeHandle(tcStatus); Theme && !IsEmptyRect(G))
    DrawThemeBackground(Theme, ACanvas->GetHandle(), kStatusPartGripper, 0, &G, nullptr);
}

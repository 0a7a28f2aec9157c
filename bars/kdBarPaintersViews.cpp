// The bridge from live bar windows and button views to the painter: what a painter reads
// is taken from the window, its bar and its manager, and a button view is painted by the
// painter's operations in the order the button's look needs.
#include <string>

#include "bars/kdBarItems.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"

namespace {

// A toolbar with a colour of its own fills its background with it.
class TBarColourWindow : public TkdBarPaintWindow {
 public:
  TColor Colour = clDefault;
  // The live window: its own background where the painter asks for the bar's background.
  TCustomkdBarControl* Owner = nullptr;
  // A menu window: its lighter background for rarely used views.
  TCustomkdBarControl* Menu = nullptr;
  void FillBackground(HDC ADC, const RECT& R, HBRUSH Brush, bool NonRecent) const override {
    if (Menu && NonRecent) {
      Menu->FillNonRecentBackground(ADC, R);
      return;
    }
    if (Owner && !NonRecent && (!Brush || Brush == BkBrush)) {
      Owner->PaintBackground(ADC, R);
      return;
    }
    if (Colour != clDefault) {
      HBRUSH Solid = CreateSolidBrush(ColorToRGB(Colour));
      FillRect(ADC, &R, Solid);
      DeleteObject(Solid);
      return;
    }
    TkdBarPaintWindow::FillBackground(ADC, R, Brush, NonRecent);
  }
};

}  // namespace

TkdBarItemControlPainterClass PainterOfWindow(const TCustomkdBarControl* Window) {
  TkdBarManager* M = Window ? Window->GetBarManager() : nullptr;
  if (M && M->PainterClass()) return M->PainterClass();
  return TkdBarItemControlStandardPainter::Instance();
}

void FillPaintWindow(TkdBarPaintWindow& W, TCustomkdBarControl* Window, HDC DC) {
  W.DC = DC;
  W.AssignManager(Window->GetBarManager());
  Window->DescribeTextFont(W);
  W.IsMenuWindow = Window->IsMenuWindow();
  W.ItemTextHeight = Window->ItemTextHeight;
  W.ItemTextMargin = Window->ItemTextMargin;
  W.ComboButtonWidth = Window->ComboButtonWidth;
  W.MarkState = Window->GetMarkState();
  if (Window->HandleAllocated()) {
    W.Handle = Window->GetHandle();
    ::GetClientRect(W.Handle, &W.ClientRect);
  }
  if (auto* TB = dynamic_cast<TkdBarControl*>(Window)) {
    W.DockingStyle = TB->GetDockingStyle();
    W.HasHiddenItems = TB->Truncated;
    W.CloseButtonState = TB->CloseButtonState;
    W.AllowsFlatCloseButton = TB->AllowsCloseButton();
    if (TkdBar* Bar = TB->GetBar()) {
      W.CanMove = Bar->CanMove();
      W.ShowsCloseButton = Bar->ShowsCloseButton();
      W.IsMainMenu = Bar->GetIsMainMenu();
      W.IsStatusBarLike = Bar->IsStatusBarLike();
      W.HasBorder = Bar->GetBorderStyle() == bbsSingle;
      W.Caption = Bar->GetCaption();
    }
  }
  W.AssignPainterBrushes(PainterOfWindow(Window));
}

void PaintButtonView(TkdBarButtonControl* View, HDC DC, const RECT& R0, int32_t PaintType) {
  if (!View || R0.right <= R0.left) return;
  TCustomkdBarControl* Parent = View->Parent();
  if (!Parent) return;
  const TkdBarItemControlPainterClass P = PainterOfWindow(Parent);
  TBarColourWindow W;
  FillPaintWindow(W, Parent, DC);
  if (auto* TB = dynamic_cast<TkdBarControl*>(Parent)) {
    // A toolbar's views show the toolbar's own background (its style's gradient, its
    // bitmap or colour); menu windows keep their brushes.
    W.Owner = TB;
    if (TkdBar* Bar = TB->GetBar()) W.Colour = Bar->GetColor();
  } else if (Parent->IsMenuWindow()) {
    W.Menu = Parent;
    // The views lie on the menu's bitmap, where it has one.
    if (auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(Parent)) W.BackgroundBitmap = Menu->GetMenuBitmap();
  }

  TkdBarButton* B = View->Button();
  const std::string Caption = View->GetCaption();
  TkdBarPaintView V;
  V.Window = &W;
  V.Layout = static_cast<TkdBarViewLayout>(PaintType);
  V.Enabled = View->GetEnabled();
  V.Hot = View->IsHot();
  V.Down = B && B->GetDown();
  V.DroppedDown = View->DroppedDown();
  V.ButtonStyle = B ? B->GetButtonStyle() : bsDefault;
  V.PaintStyle = View->AdjustPaintStyle();
  V.Caption = Caption;
  V.NonRecent = View->NonRecent;
  V.BandStart = View->BandStart;
  // A rarely used menu row is drawn on the menu's lighter brush.
  if (V.NonRecent && !P->KeepsMenuBrushForNonRecent())
    if (HBRUSH Light = Parent->GetNonRecentBrush()) W.BkBrush = Light;
  if (View->HasGlyph()) {
    TBitmap* Glyph = View->GetGlyph();
    V.Glyph = Glyph && !Glyph->GetEmpty() ? Glyph : nullptr;
    V.Images = V.Glyph ? nullptr : View->GetImages();
    V.ImageIndex = View->GetImageIndex();
  }

  RECT R = R0;
  if (B && B->GetLowered()) P->DrawViewFrame(V, DC, R);

  if (PaintType == vlMenu) {
    const bool GlyphColumn = V.PaintStyle == psStandard || V.PaintStyle == psCaptionGlyph;
    P->DrawMenuButton(V, DC, V.Down, GlyphColumn, V.Hot, R);
    return;
  }

  // A split button leaves its arrow part out of the face: at the right end, or at the
  // bottom of a turned or tall vertical button.
  const bool Split = V.ButtonStyle == bsDropDown;
  RECT Arrow{};
  RECT Face = R;
  if (Split) {
    Arrow = R;
    auto* TB = dynamic_cast<TkdBarControl*>(Parent);
    const bool AtBottom = PaintType == vlRotated || (TB && TB->IsVertical() && R.bottom - R.top > R.right - R.left);
    if (AtBottom) {
      Arrow.top = R.bottom - View->GetArrowWidth();
      Face.bottom = Arrow.top;
    } else {
      Arrow.left = R.right - View->GetArrowWidth();
      Face.right = Arrow.left;
    }
  }
  POINT Cursor{};
  GetCursorPos(&Cursor);
  if (Parent->HandleAllocated()) ::ScreenToClient(Parent->GetHandle(), &Cursor);
  const bool OverArrow = Split && PtInRect(&Arrow, Cursor);
  TkdBarButtonState S;
  S.Hot = V.Hot;
  S.Pressed = (V.Hot && Parent->IsActive() && View->IsPressedUnderCursor() && !OverArrow && !V.DroppedDown) ||
              (View->IsExecuting() && V.ButtonStyle != bsChecked) ||
              (Parent->GetPressedControl() == View && V.Hot && !OverArrow);
  S.Down = V.Down || (V.DroppedDown && P->HighlightsHotText());
  S.DroppedDown = V.DroppedDown;
  S.Glyphless = V.PaintStyle == psCaption || !View->HasGlyph();
  if (S.Down && V.DroppedDown && P->HighlightsHotText()) Face = R;
  P->DrawButtonWithGlyph(V, Face, S, false, V.PaintStyle == psCaption);

  if (V.PaintStyle == psCaption || V.PaintStyle == psCaptionGlyph) {
    const bool Rotated = PaintType == vlRotated;
    RECT T = Face;
    const int32_t HalfFont = W.FontSize / 2;
    if (Rotated)
      T.top += V.PaintStyle == psCaption ? HalfFont : W.ButtonHeight;
    else
      T.left += V.PaintStyle == psCaption ? HalfFont : W.ButtonWidth;
    P->ShiftPressedContent(V, S.Pressed, T);
    const bool Highlighted = View->IsCaptionHighlighted(S.Pressed);
    P->DrawItemText(V, DC, false, false, Rotated, Highlighted, V.Enabled, 0, T, V.Caption);
  }
  if (Split) {
    TkdBarButtonState ArrowState = S;
    ArrowState.Pressed = V.DroppedDown;
    const bool ArrowEnabled = V.Enabled && B && B->GetDropDownEnabled();
    P->DrawButtonArrowPart(V, DC, Arrow, P->ButtonBackgroundBrush(V, ArrowState), COLOR_BTNTEXT, V.Hot, V.DroppedDown,
                           V.DroppedDown, V.DroppedDown, ArrowEnabled);
  }
}

// The static and progress items and their views: sizes from caption, glyph, indents and
// border; drawing through the painter; the progress range kept consistent.
#include "bars/kdBarExtItems_Static.h"

#include <algorithm>

#include "bars/kdBarExtItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarWindows.h"
#include "platform/win32.h"

// Sizes and draws caption items and progress bars on toolbars and in menus. Item setters ignore
// unchanged values and then ask for either a new layout or a mere repaint, and the layout and
// repaint helpers do nothing while the item is loading. The views work in length and thickness,
// which become width and height according to the bar's direction. Painting takes off the indents,
// draws the border and then the content. The progress view reserves extra length, and its BarRect
// serves both drawing and partial repainting, so the two agree on where the bar lies.
KLV_CLASS_IMPL(TkdBarStatic)
KLV_CLASS_IMPL(TkdBarProgressItem)
KLV_CLASS_IMPL(TkdBarStaticControl)
KLV_CLASS_IMPL(TkdBarProgressControl)

// ---- static item -----------------------------------------------------------------------

TkdBarStatic::TkdBarStatic(TComponent* AOwner) : TkdBarItem(AOwner) { ExtItemsInitialization(); }

// The table is indexed by the style's value, so its entries must follow the enum's order. A value
// outside the range counts as no border.
int32_t TkdBarStatic::BorderWidthOf(TkdBarStaticBorderStyle Style) {
  static constexpr int32_t Widths[] = {0, 1, 1, 2, 2};
  return Style >= sbsNone && Style <= sbsBump ? Widths[Style] : 0;
}

void TkdBarStatic::Relayout() {
  if (!IsLoadingItem()) RealignWindows();
}

void TkdBarStatic::RepaintViews() {
  if (!IsLoadingItem()) UpdateViews();
}

void TkdBarStatic::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  RepaintViews();
}

void TkdBarStatic::SetBorderStyle(TkdBarStaticBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // A fixed size keeps the layout: only the face changes.
  if (FWidth != 0 && FHeight != 0)
    RepaintViews();
  else
    Relayout();
}

// Index 1 is the left indent, 2 the right indent, 3 the width and any other value the height.
// Negative values become 0, which for width and height means that the size is computed from the
// content.
void TkdBarStatic::SetSizeValue(int32_t Index, int32_t Value) {
  Value = std::max(Value, 0);
  int32_t* Field = Index == 1 ? &FLeftIndent : Index == 2 ? &FRightIndent : Index == 3 ? &FWidth : &FHeight;
  if (*Field == Value) return;
  *Field = Value;
  Relayout();
}

void TkdBarStatic::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  Relayout();
}

// ---- progress item ---------------------------------------------------------------------

TkdBarProgressItem::TkdBarProgressItem(TComponent* AOwner) : TkdBarStatic(AOwner) { FBorderStyle = sbsLowered; }

void TkdBarProgressItem::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  RepaintBars();
}

void TkdBarProgressItem::SetSmooth(bool Value) {
  if (FSmooth == Value) return;
  FSmooth = Value;
  RepaintBars();
}

// The value is clamped before the comparison, so in a range of 0 to 100 setting 130 on a full bar
// changes nothing and repaints nothing.
void TkdBarProgressItem::SetPosition(int32_t Value) {
  Value = std::clamp(Value, FMin, FMax);
  if (FPosition == Value) return;
  FPosition = Value;
  RepaintBars();
}

void TkdBarProgressItem::SetRange(int32_t AMin, int32_t AMax) {
  if (AMin == FMin && AMax == FMax) return;
  FMin = AMin;
  FMax = AMax;
  // While loading, the position may not have been read yet; Loaded brings it into the range at the
  // end.
  if (IsLoadingItem()) return;
  // Passing the old position through SetPosition clamps and repaints it: 80 becomes 50 when the
  // range shrinks to 0 to 50. A position still in range keeps its value, but its share of the bar
  // has changed, so a repaint is needed.
  if (FPosition < FMin || FPosition > FMax)
    SetPosition(FPosition);
  else
    RepaintBars();
}

void TkdBarProgressItem::Loaded() {
  TkdBarStatic::Loaded();
  // Stored values read in any order still give a position inside the range.
  FPosition = std::clamp(FPosition, FMin, FMax);
}

// Invalidates only the bar's rectangle in each window showing the item, without erasing the
// background, so caption and glyph are not redrawn on every step.
void TkdBarProgressItem::RepaintBars() {
  if (IsLoadingItem()) return;
  for (int32_t I = 0; I < GetLinkCount(); ++I) {
    auto* View = dynamic_cast<TkdBarProgressControl*>(GetLink(I)->GetControl());
    TCustomkdBarControl* Window = View ? View->Parent() : nullptr;
    if (!Window || !Window->HandleAllocated()) continue;
    const RECT R = View->BarRect();
    if (R.right > R.left && R.bottom > R.top) InvalidateRect(Window->GetHandle(), &R, FALSE);
  }
}

// ---- static view -----------------------------------------------------------------------

TkdBarStatic* TkdBarStaticControl::Static() const { return dynamic_cast<TkdBarStatic*>(Item()); }

bool TkdBarStaticControl::Rotated() const { return BarKindOf(FParent) == 2; }

int32_t TkdBarStaticControl::LineHeight() const { return FParent ? FParent->ItemTextHeight : 0; }

int32_t TkdBarStaticControl::BorderWidth() const {
  return Static() ? TkdBarStatic::BorderWidthOf(Static()->GetBorderStyle()) : 0;
}

// With a fixed width a new caption cannot change the size, so repainting is enough.
void TkdBarStaticControl::CaptionChanged() {
  if (Static() && Static()->GetWidth() != 0)
    Repaint();
  else
    TkdBarItemControl::CaptionChanged();
}

bool TkdBarStaticControl::CanClick() const { return Static() && Static()->GetAllowClick(); }

bool TkdBarStaticControl::ClosesMenusOnClick() const { return CanClick(); }

// A static view can be selected only while its bar is being customized.
bool TkdBarStaticControl::CanSelect() const {
  return FParent && FParent->IsCustomizing() && TkdBarItemControl::CanSelect();
}

// Length of caption, glyph, indents and both borders. A caption of 60 with text height 16, indents
// of 4 and a border of 1 gives 60 + 8 + 8 + 2 = 78.
int32_t TkdBarStaticControl::ContentLength() {
  TkdBarStatic* S = Static();
  if (!S) return 0;
  TkdBarManager* M = GetBarManager();
  const bool Caption = S->GetShowCaption();
  int32_t L = Caption ? ShownCaptionWidth(FParent, GetCaption()) : 0;
  // An item with neither caption, glyph nor content of its own still gets a button's length, so it
  // does not shrink to nothing.
  if (HasGlyph() || (!Caption && !HasOwnContent())) {
    L += M ? (Rotated() ? M->ButtonHeight() : M->ButtonWidth()) : 0;
    if (Caption) L += 4;
  } else if (Caption) {
    L += LineHeight() / 2;
  }
  return L + S->GetLeftIndent() + S->GetRightIndent() + 2 * BorderWidth();
}

// A fixed width replaces the whole computed length, indents and borders included.
int32_t TkdBarStaticControl::Length() {
  TkdBarStatic* S = Static();
  return S && S->GetWidth() != 0 ? S->GetWidth() : ContentLength();
}

// A fixed height is used as it is, border included. In a menu the text height counts; on bars a
// glyph gives the button's size, and text alone its height less 3. Text height 16 without a glyph
// and with a border of 1 gives 13 + 2 = 15 on a bar.
int32_t TkdBarStaticControl::StaticThickness() {
  TkdBarStatic* S = Static();
  if (!S) return 0;
  if (S->GetHeight() != 0) return S->GetHeight();
  int32_t T = LineHeight();
  if (BarKindOf(FParent) != 1) {
    TkdBarManager* M = GetBarManager();
    const bool Caption = S->GetShowCaption();
    T = 0;
    if (M && (HasGlyph() || (!Caption && !HasOwnContent()))) T = Rotated() ? M->ButtonWidth() : M->ButtonHeight();
    if (T == 0 || (Caption && T < LineHeight() - 3)) T = LineHeight() - 3;
  }
  return T + 2 * BorderWidth();
}

int32_t TkdBarStaticControl::Thickness() { return StaticThickness(); }

// On a vertical bar the length runs downwards, so the item's width setting governs the view's
// height there.
int32_t TkdBarStaticControl::GetHeight() { return Rotated() ? Length() : Thickness(); }

int32_t TkdBarStaticControl::GetWidth() { return Rotated() ? Thickness() : Length(); }

TAlignment TkdBarStaticControl::ContentAlignment() const { return Static() ? Static()->GetAlignment() : taCenter; }

void TkdBarStaticControl::Paint(HDC DC, const RECT& R0, int32_t PaintType) {
  TkdBarStatic* S = Static();
  if (!S || R0.right <= R0.left || R0.bottom <= R0.top) return;
  TkdBarViewPaint P(this, DC, PaintType);
  const bool Turned = PaintType == 2;
  RECT R = R0;
  // The indents show the bar's background.
  if (const int32_t L = S->GetLeftIndent()) {
    RECT I = R;
    if (Turned) {
      // Limited to the rectangle, so an indent larger than the room leaves an empty remainder
      // instead of an inverted one.
      I.bottom = std::min<LONG>(R.bottom, R.top + L);
      R.top = I.bottom;
    } else {
      I.right = std::min<LONG>(R.right, R.left + L);
      R.left = I.right;
    }
    P.Background(DC, I);
  }
  // Taken from what the left indent has left over, so the two strips never overlap.
  if (const int32_t L = S->GetRightIndent()) {
    RECT I = R;
    if (Turned) {
      I.top = std::max<LONG>(R.top, R.bottom - L);
      R.bottom = I.top;
    } else {
      I.left = std::max<LONG>(R.left, R.right - L);
      R.right = I.left;
    }
    P.Background(DC, I);
  }
  P.Painter->DrawStaticBorder(P.View, DC, S->GetBorderStyle(), BorderWidth(), R);
  DrawContent(DC, R, PaintType);
}

void TkdBarStaticControl::DrawContent(HDC DC, const RECT& R, int32_t BarKind) {
  DrawStaticContent(DC, R, BarKind, true, ContentAlignment());
}

// Draws the glyph first and the caption in the space left beside it. Centring allows a caption to
// be centred without a gap, and in a menu lets a glyph without caption fill the whole rectangle;
// the progress view passes false.
void TkdBarStaticControl::DrawStaticContent(HDC DC, const RECT& R, int32_t BarKind, bool Centring,
                                            TAlignment Alignment) {
  TkdBarStatic* S = Static();
  if (!S || R.right <= R.left || R.bottom <= R.top) return;
  TkdBarViewPaint P(this, DC, BarKind);
  TkdBarManager* M = GetBarManager();
  const bool Caption = S->GetShowCaption();
  const bool Turned = BarKind == 2;
  RECT Text = R;
  int32_t Gap;
  if (HasGlyph()) {
    RECT Glyph = R;
    // In a menu the glyph gets a square as wide as the row is high.
    if (BarKind == 1 && !(Centring && !Caption)) {
      Glyph.right = std::min<LONG>(R.right, R.left + (R.bottom - R.top));
      Text.left = Glyph.right;
      P.Background(DC, Text);
    } else if (BarKind != 1 && Caption) {
      if (Turned) {
        Glyph.bottom = std::min<LONG>(R.bottom, R.top + (M ? M->ButtonHeight() : 22));
        Text.top = Glyph.bottom;
      } else {
        Glyph.right = std::min<LONG>(R.right, R.left + (M ? M->ButtonWidth() : 23));
        Text.left = Glyph.right;
      }
      P.Background(DC, Text);
    }
    P.Painter->DrawButtonWithGlyph(P.View, Glyph, TkdBarButtonState{}, true, false);
    Gap = 2;
  } else {
    P.Background(DC, R);
    Gap = LineHeight() / 4;
  }
  if (!Caption) return;
  // The gap is taken off at the end the text leans on, which is the top or bottom when turned.
  // Text that is really centred needs none, as it would be pushed off the middle.
  if (!(Centring && Alignment == taCenter)) {
    const bool AtStart = Alignment == taLeftJustify;
    if (Turned)
      (AtStart ? Text.top : Text.bottom) += AtStart ? Gap : -Gap;
    else
      (AtStart ? Text.left : Text.right) += AtStart ? Gap : -Gap;
  }
  const int32_t Align = Alignment == taLeftJustify ? 0 : Alignment == taCenter ? 1 : 2;
  P.Painter->DrawItemText(P.View, DC, false, true, Turned, false, P.View.Enabled, Align, Text, P.Caption);
}

// ---- progress view ---------------------------------------------------------------------

TkdBarProgressItem* TkdBarProgressControl::Progress() const { return dynamic_cast<TkdBarProgressItem*>(Item()); }

COLORREF TkdBarProgressControl::BarColor() const {
  TkdBarProgressItem* Item = Progress();
  if (Item && Item->GetColor() != clDefault) return ColorToRGB(Item->GetColor());
  return PainterOfWindow(FParent)->ProgressBarColor();
}

// Even a fixed height is raised when the painter's bar, both borders and 2 more pixels would not
// fit.
int32_t TkdBarProgressControl::Thickness() {
  const int32_t T = StaticThickness();
  const int32_t Least = PainterOfWindow(FParent)->ProgressBarHeight() + 2 * BorderWidth() + 2;
  return std::max(T, Least);
}

int32_t TkdBarProgressControl::Length() {
  TkdBarProgressItem* Item = Progress();
  if (!Item) return 0;
  int32_t L = TkdBarStaticControl::Length();
  // Must match BarRect: 150 for the bar and its frame part, plus 2 with a caption or 4 without,
  // the same amounts BarRect subtracts for a set width.
  if (Item->GetWidth() == 0) L += 152 + (Item->GetShowCaption() ? 0 : 2);
  return L + PainterOfWindow(FParent)->ProgressFrameWidth();
}

// Computes the bar from the link's item rectangle, in the window's coordinates. An empty result
// means that there is no bar, either for want of an item or link or for want of room.
RECT TkdBarProgressControl::BarRect() const {
  TkdBarProgressItem* Item = Progress();
  if (!Item || !FItemLink) return RECT{};
  auto* Self = const_cast<TkdBarProgressControl*>(this);
  const RECT& R = FItemLink->ItemRect;
  const bool Turned = Rotated();
  const int32_t B = BorderWidth();
  const int32_t Across = Turned ? R.right - R.left : R.bottom - R.top;
  // Two thirds of the inner thickness, made odd or even like the outer one so that the bar sits
  // exactly in the middle. For 22 with a border of 1, 20 gives 13, raised to 14, with 4 pixels on
  // each side.
  int32_t Thick = MulDiv(Across - 2 * B, 2, 3);
  if ((Thick & 1) != (Across & 1)) ++Thick;
  int32_t L;
  if (Item->GetWidth() == 0 && Item->GetAlign() != iaClient) {
    L = 150;
  } else {
    if (BarKindOf(FParent) == 1)
      L = R.right - R.left;
    else if (Item->GetAlign() == iaClient)
      L = Turned ? R.bottom - R.top : R.right - R.left;
    else
      L = Item->GetWidth();
    // The bar takes what the content leaves: a set width of 300 with 80 of content and a caption
    // gives 300 - 80 - 2 = 218, before the frame is taken off.
    L = std::max(0, L - Self->ContentLength() - (Item->GetShowCaption() ? 2 : 4));
  }
  const int32_t Frame = PainterOfWindow(FParent)->ProgressFrameWidth();
  const int32_t Bar = L - Frame;
  // The bar ends just inside the right indent and border.
  const int32_t Start = B + Bar + Item->GetRightIndent() + 2;
  if (Bar <= 0 || Thick <= 0) return RECT{};
  if (Turned) {
    const LONG Left = R.left + (Across - Thick) / 2;
    return RECT{Left, R.bottom - Start, Left + Thick, R.bottom - Start + Bar};
  }
  const LONG Top = R.top + (Across - Thick) / 2;
  // With the right edge at 200, a border of 1, no indent and a bar of 150, Start is 153 and the
  // bar runs from 47 to 197.
  return RECT{R.right - Start, Top, R.right - Start + Bar, Top + Thick};
}

// Draws glyph and caption around the bar and the bar last. The strip as wide as the painter's
// frame at the start is filled with background, and the content begins after it.
void TkdBarProgressControl::DrawContent(HDC DC, const RECT& R, int32_t BarKind) {
  TkdBarProgressItem* Item = Progress();
  if (!Item) return;
  const RECT Bar = BarRect();
  const bool HasBar = Bar.right > Bar.left && Bar.bottom > Bar.top;
  const int32_t Frame = PainterOfWindow(FParent)->ProgressFrameWidth();
  {
    // The caption and glyph never draw over the bar.
    HRGN Saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only if the DC had a clip region; otherwise the restoring call passes
    // null, which removes clipping altogether.
    const bool HadClip = GetClipRgn(DC, Saved) == 1;
    if (HasBar) ExcludeClipRect(DC, Bar.left, Bar.top, Bar.right, Bar.bottom);
    RECT Rest = R;
    if (Frame > 0) {
      TkdBarViewPaint P(this, DC, BarKind);
      RECT First = R;
      if (BarKind == 2)
        First.bottom = std::min<LONG>(R.bottom, R.top + Frame), Rest.top = First.bottom;
      else
        First.right = std::min<LONG>(R.right, R.left + Frame), Rest.left = First.right;
      P.Background(DC, First);
    }
    DrawStaticContent(DC, Rest, BarKind, false, taLeftJustify);
    // The clip must be restored before the bar is drawn, since the bar's own area is excluded
    // until then. SelectClipRgn works on a copy, so the region can be deleted right after.
    SelectClipRgn(DC, HadClip ? Saved : nullptr);
    DeleteObject(Saved);
  }
  if (!HasBar) return;
  TkdBarViewPaint P(this, DC, BarKind);
  P.Painter->DrawProgressBar(P.View, DC, Item->GetMax(), Item->GetMin(), Item->GetPosition(), Item->GetSmooth(),
                             BarKind, BarColor(), Bar);
}

// The base, standard, flat and ultra-flat look-and-feel painters and their shared
// bitmaps (the themed painter is in kcLookAndFeelPainters_Themed.cpp).
#include "lookandfeel/kcLookAndFeelPainters.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "classlib/Resources.h"

// Paints the parts of controls, such as buttons, headers, footers, check marks, scroll bars and
// tabs, in a standard, a flat and an ultra-flat style. The base painter holds the composite steps
// and calls smaller methods for borders, colours and widths, which the styles redefine. A painter
// is one shared constant object, so state and colours come in as arguments. Pictures shared by the
// painters are built on first use and kept in one place. When the system palette changes, the
// notifier drops or repaints those made from system colours before passing the news on.
KLV_CLASS_IMPL(TkcCustomLookAndFeelPainter)
KLV_CLASS_IMPL(TkcStandardLookAndFeelPainter)
KLV_CLASS_IMPL(TkcFlatLookAndFeelPainter)
KLV_CLASS_IMPL(TkcUltraFlatLookAndFeelPainter)
KLV_CLASS_IMPL(TkcRadioButtonImageList)
KLV_CLASS_IMPL(TSystemPaletteChangedNotifier)

namespace {

// Also true for inverted rects, which Shrunk produces when D is more than half a side.
bool Empty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }
TRect Shrunk(TRect R, int32_t D) {
  InflateRect(&R, -D, -D);
  return R;
}
TRect Moved(TRect R, int32_t DX, int32_t DY) {
  OffsetRect(&R, DX, DY);
  return R;
}
// A one-pixel frame: top and left in the first colour, right and bottom in the second.
void Frame(TkcCanvas* C, TRect& R, TColor TL, TColor BR) {
  // R comes back as the inside of the frame, so calls in a row draw rings from the outside in and
  // leave R ready for filling.
  C->FrameSolid(R, TL, BR);
  InflateRect(&R, -1, -1);
}

// ----- shared resources --------------------------------------------------------------
struct TResources {
  std::unique_ptr<TImageList> Indicators;
  // The two are loaded together, so a test on PinOn answers for both.
  std::unique_ptr<TBitmap> PinOn, PinOff;
  // These are created together as well, and are repainted in place when colours change.
  std::unique_ptr<TBitmap> TrackNormal, TrackPressed;
  std::unique_ptr<TkcRadioButtonImageList> Radio;
  // Must exist before pictures that depend on system colours are handed out, since its FireChanged
  // refreshes them.
  std::unique_ptr<TSystemPaletteChangedNotifier> Notifier;
};

TResources& Res() {
  // Built once and kept to the end of the program (not torn down at exit, when the
  // window system may already be gone).
  static TResources* R = new TResources();
  return *R;
}

// A bitmap comes back even when loading fails, so callers test GetEmpty and need no null check.
std::unique_ptr<TBitmap> LoadBitmapResource(const char* Name) {
  auto B = std::make_unique<TBitmap>();
  try {
    B->LoadFromResourceName(nullptr, Name);
  } catch (const Exception&) {
    B->SetSize(0, 0);  // a missing bitmap draws nothing
  }
  return B;
}

// A checkerboard with A where X + Y is even. The even size of 8 lets the pattern run on across
// tile borders: column 7 of the first row is Z and the next tile starts with A.
void BuildTrack(TBitmap& B, TColor A, TColor Z) {
  B.SetPixelFormat(pf32bit);
  B.SetSize(8, 8);
  const COLORREF CA = ColorToRGB(A), CZ = ColorToRGB(Z);
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 8; ++X) B.GetCanvas()->SetPixel(X, Y, static_cast<TColor>((X + Y) % 2 ? CZ : CA));
}

}  // namespace

void EnsurePainterResources() {
  if (!Res().Notifier) Res().Notifier = std::make_unique<TSystemPaletteChangedNotifier>();
}

TCustomImageList* IndicatorImages() {
  TResources& R = Res();
  if (!R.Indicators) {
    const char* Names[] = {"KC_ARROWBITMAP", "KC_EDITBITMAP", "KC_INSERTBITMAP", "KC_MULTIDOTBITMAP",
                           "KC_MULTIARROWBITMAP"};
    // The first bitmap sets the size for the whole list. The minimum of 1 keeps the list valid
    // when that bitmap did not load.
    std::unique_ptr<TBitmap> First = LoadBitmapResource(Names[0]);
    R.Indicators = std::make_unique<TImageList>(std::max(First->GetWidth(), 1), std::max(First->GetHeight(), 1));
    for (const char* N : Names) {
      auto B = LoadBitmapResource(N);
      // Skipping an empty bitmap means that an image's index is its place among those that loaded.
      // White becomes transparent.
      if (!B->GetEmpty()) R.Indicators->AddMasked(B.get(), clWhite);
    }
  }
  return R.Indicators.get();
}

// The caller borrows the bitmap and must not free it. The pointer stays good across a palette
// change, because the rebuild paints into the same objects.
TBitmap* ScrollBarTrackBitmap(bool APressed) {
  TResources& R = Res();
  if (!R.TrackNormal) RebuildScrollBarTrackBitmaps();
  return APressed ? R.TrackPressed.get() : R.TrackNormal.get();
}

void RebuildScrollBarTrackBitmaps() {
  TResources& R = Res();
  // The objects are created once and then only repainted, so pointers handed out earlier stay
  // valid.
  if (!R.TrackNormal) {
    R.TrackNormal = std::make_unique<TBitmap>();
    R.TrackPressed = std::make_unique<TBitmap>();
  }
  BuildTrack(*R.TrackNormal, clBtnHighlight, clBtnFace);
  BuildTrack(*R.TrackPressed, cl3DDkShadow, clBlack);
}

TBitmap* PinBitmap(bool AAutoHideOn) {
  TResources& R = Res();
  if (!R.PinOn) {
    R.PinOn = LoadBitmapResource("KC_AUTOHIDEON");
    R.PinOff = LoadBitmapResource("KC_AUTOHIDEOFF");
    // Set once at loading, so later draws need no preparation.
    for (TBitmap* B : {R.PinOn.get(), R.PinOff.get()}) B->SetTransparent(true);
  }
  return AAutoHideOn ? R.PinOn.get() : R.PinOff.get();
}

// The pictures are refreshed before the inherited call, so a repaint set off by that call finds
// the new colours. The radio images are merely dropped and rebuilt at the next draw, while the
// tracks are repainted at once.
void TSystemPaletteChangedNotifier::FireChanged() {
  if (Res().Radio) Res().Radio->Reset();
  RebuildScrollBarTrackBitmaps();
  inherited::FireChanged();
}

// ----- radio-button images ------------------------------------------------------------
TkcRadioButtonImageList* RadioButtonImageList() {
  // The notifier comes first, because the radio images are built from system colours and must be
  // dropped when those change.
  EnsurePainterResources();
  if (!Res().Radio) Res().Radio = std::make_unique<TkcRadioButtonImageList>();
  return Res().Radio.get();
}

int32_t RadioButtonImageIndex(bool AOuterFlag, bool AInnerFlag, int32_t AStyle, bool AChecked,
                              TkcPainterButtonState AState) {
  // A default button has no radio picture of its own and uses the normal one.
  const int32_t M = AState == pbsDefault ? pbsNormal : AState;
  // Works like a number with mixed digits: outer flag 48, inner flag 24, style 8, check 4, then
  // the state. Outer on, inner off, style 1 and checked gives 48 + 0 + 8 + 4 = 60 plus the state's
  // part. Prepare stores pictures through this same function, so the order cannot drift apart.
  return (AOuterFlag ? 48 : 0) + (AInnerFlag ? 24 : 0) + std::clamp(AStyle, 0, 2) * 8 + (AChecked ? 4 : 0) + (M - 1);
}

// Without the strip, the next DrawImage builds a new one through Prepare.
void TkcRadioButtonImageList::Reset() { FImages.reset(); }

// Builds one long bitmap with the 96 pictures side by side. A pattern of zone codes is worked out
// once, and for a picture just the colours of the zones change.
void TkcRadioButtonImageList::Prepare() {
  if (FImages) return;
  // The pattern: 0 outside, 1/2 outer ring (2 below the diagonal from top-right to
  // bottom-left), 3/4 inner ring, 5 interior, 6 the check dot.
  const int32_t W = FWidth, H = FHeight;
  std::vector<int> Code(static_cast<size_t>(W * H), 0);
  // The centre lies between two pixels when the size is even, which keeps the circle symmetrical.
  const double CX = (W - 1) / 2.0, CY = (H - 1) / 2.0;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const double D = std::hypot(X - CX, Y - CY);
      // Splits the rings into a lit and a shaded half. Pixels on the diagonal itself go to the
      // lower half when they are in the right part of the picture.
      const bool Below = X + Y > W - 1 || (X + Y == W - 1 && X >= W / 2);
      int C = 0;
      // Tested from the centre outwards, so the first limit that fits decides. A distance of 4.5
      // misses 4.1 and lands in the inner ring.
      if (D < 2.1)
        C = 6;
      else if (D < 4.1)
        C = 5;
      else if (D < 5.1)
        C = Below ? 4 : 3;
      else if (D < 6.2)
        C = Below ? 2 : 1;
      Code[static_cast<size_t>(Y * W + X)] = C;
    }
  FImages = std::make_unique<TBitmap>();
  FImages->SetPixelFormat(pf32bit);
  // 96 is 2 x 2 x 3 x 2 x 4, the number of indexes RadioButtonImageIndex can return.
  FImages->SetSize(W * 96, H);
  // Marks the pixels outside the circle. DrawImage passes the same value as the transparent
  // colour, so the two must change together.
  const TColor Mask = 0xFF00FF;
  for (int I = 0; I < 2; ++I)
    for (int J = 0; J < 2; ++J)
      for (int K = 0; K < 3; ++K)
        for (int L = 0; L < 2; ++L)
          for (int M = pbsNormal; M <= pbsDisabled; ++M) {
            const auto State = static_cast<TkcPainterButtonState>(M);
            const int32_t Index = RadioButtonImageIndex(I, J, K, L, State);
            TColor Fill;
            if (State == pbsDisabled)
              Fill = clBtnFace;
            else if (K == 2)
              Fill = State == pbsHot ? HotLightColor() : State == pbsPressed ? PressedLightColor() : clWindow;
            else
              Fill = State == pbsPressed ? clBtnFace : clWindow;
            // Indexed by zone code less one: outer ring above and below the diagonal, then the
            // inner ring likewise.
            TColor Ring[4];
            if (K == 0) {
              // Styles 0 and 1 do not look at the two flags, so their pictures are the same with
              // and without them.
              Ring[0] = clBtnShadow, Ring[1] = clBtnHighlight, Ring[2] = cl3DLight, Ring[3] = cl3DLight;
            } else if (K == 1) {
              Ring[0] = clBtnShadow, Ring[1] = clBtnHighlight, Ring[2] = cl3DDkShadow, Ring[3] = cl3DLight;
            } else {
              // In style 2 the outer flag lights the ring even when disabled, while the inner flag
              // does not.
              const bool Lit = I || State == pbsHot || State == pbsPressed || (J && State != pbsDisabled);
              Ring[0] = Ring[1] = Lit ? clHighlight : clBtnShadow;
              // Painting the inner ring in the fill colour makes it vanish, so this style shows a
              // single ring.
              Ring[2] = Ring[3] = Fill;
            }
            // An unchecked button still has dot pixels, but in the fill colour, so they cannot be
            // seen.
            const TColor Dot = !L ? Fill : State == pbsDisabled ? clBtnShadow : clBtnText;
            for (int Y = 0; Y < H; ++Y)
              for (int X = 0; X < W; ++X) {
                const int C = Code[static_cast<size_t>(Y * W + X)];
                const TColor V = C == 0 ? Mask : C <= 4 ? Ring[C - 1] : C == 5 ? Fill : Dot;
                // System colours are turned into fixed RGB values here, which is why the strip is
                // out of date after a palette change.
                FImages->GetCanvas()->SetPixel(Index * W + X, Y, static_cast<TColor>(ColorToRGB(V)));
              }
          }
}

// Prepare comes first because the strip may be missing, either at the first draw or after Reset.
// With clDefault the ground stays as it is and shows around the circle.
void TkcRadioButtonImageList::DrawImage(TkcCanvas* ACanvas, int32_t AIndex, int32_t X, int32_t Y, TColor ABkColor) {
  Prepare();
  HDC DC = ACanvas->GetHandle();
  if (ABkColor != clDefault) ACanvas->FillSolid(Bounds(X, Y, FWidth, FHeight), ABkColor);
  TransparentBlt(DC, X, Y, FWidth, FHeight, FImages->GetCanvas()->GetHandle(), AIndex * FWidth, 0, FWidth, FHeight,
                 0xFF00FF);
}

// ----- the base painter -------------------------------------------------------------
TkcLookAndFeelPainterClass TkcCustomLookAndFeelPainter::Instance() {
  // Created at the first call and shared by its users, who get a pointer they must not free. The
  // const object suits painters that keep nothing between calls.
  static const TkcCustomLookAndFeelPainter P;
  return &P;
}
TkcLookAndFeelPainterClass TkcStandardLookAndFeelPainter::Instance() {
  static const TkcStandardLookAndFeelPainter P;
  return &P;
}
TkcLookAndFeelPainterClass TkcFlatLookAndFeelPainter::Instance() {
  static const TkcFlatLookAndFeelPainter P;
  return &P;
}
TkcLookAndFeelPainterClass TkcUltraFlatLookAndFeelPainter::Instance() {
  static const TkcUltraFlatLookAndFeelPainter P;
  return &P;
}

// An index outside the table gives clNone, which FillSolid treats as nothing to draw.
TColor TkcCustomLookAndFeelPainter::DefaultColor(int32_t Index) const {
  static const TColor T[44] = {0x00F0FBFF,   clWindowText,   0x00F0FBFF,  clWindowText,    clBtnShadow, clWindowText,
                               clWindowText, clWindowText,   0x0000FF00,  clWindow,        0x0000FF00,  clWindowText,
                               clWindow,     clWindowText,   clBtnFace,   clBtnFace,       clHighlight, clHighlightText,
                               clBtnShadow,  clBtnHighlight, clBtnText,   clBtnFace,       clBtnText,   clBtnShadow,
                               clBtnFace,    clBtnText,      clBtnShadow, clBtnFace,       clBtnFace,   clBtnText,
                               clBtnShadow,  clBtnFace,      clBtnFace,   clBtnText,       clBtnFace,   0x000000FF,
                               0x00FF0000,   clBtnShadow,    clHighlight, clHighlightText, clBtnFace,   clBtnFace,
                               clBtnText,    clBtnFace};
  return Index >= 0 && Index < 44 ? T[Index] : clNone;
}

namespace {
// A filled isosceles triangle row by row: base Base pixels (odd) and Base / 2 + 1 high,
// its base at (X0, Y0) along the axis and pointing in Arrow's direction.
void FillTriangle(TkcCanvas* C, int32_t X0, int32_t Y0, int32_t Base, TkcPainterArrow Arrow, TColor Color) {
  // A row loses one pixel at both ends from the one before, so an odd base ends in a single pixel.
  // Base 7 gives rows of 7, 5, 3 and 1, hence a height of 4.
  const int32_t Height = Base / 2 + 1;
  for (int32_t I = 0; I < Height; ++I) {
    switch (Arrow) {
      case TkcPainterArrow::paDown: C->FillSolid(Rect(X0 + I, Y0 + I, X0 + Base - I, Y0 + I + 1), Color); break;
      // The same rows as for down, but counted from the bottom, so the widest one lies lowest.
      case TkcPainterArrow::paUp:
        C->FillSolid(Rect(X0 + I, Y0 + Height - 1 - I, X0 + Base - I, Y0 + Height - I), Color);
        break;
      // The sideways arrows are built from columns instead of rows; Base then runs vertically.
      case TkcPainterArrow::paRight: C->FillSolid(Rect(X0 + I, Y0 + I, X0 + I + 1, Y0 + Base - I), Color); break;
      case TkcPainterArrow::paLeft:
        C->FillSolid(Rect(X0 + Height - 1 - I, Y0 + I, X0 + Height - I, Y0 + Base - I), Color);
        break;
    }
  }
}
}  // namespace

// Sizes the arrow by the side across its direction and centres it. For a down arrow in a width of
// 17, the base is 8, raised to 9, the height is 5 and the left margin is (17 - 9) / 2 = 4.
void TkcCustomLookAndFeelPainter::DrawArrowTriangle(TkcCanvas* ACanvas, const TRect& R, TColor AColor,
                                                    TkcPainterArrow AArrow) {
  if (Empty(R)) return;
  const bool Vert = AArrow == TkcPainterArrow::paUp || AArrow == TkcPainterArrow::paDown;
  const int32_t Across = Vert ? RectWidth(R) : RectHeight(R);
  int32_t Base = (Across - 1) / 2;
  // FillTriangle needs an odd base for a one-pixel tip. This also lifts a base of 0 to 1 in very
  // small rects.
  if (Base % 2 == 0) ++Base;
  const int32_t Height = Base / 2 + 1;
  if (Vert)
    FillTriangle(ACanvas, R.left + (RectWidth(R) - Base) / 2, R.top + (RectHeight(R) - Height) / 2, Base, AArrow,
                 AColor);
  else
    FillTriangle(ACanvas, R.left + (RectWidth(R) - Height) / 2, R.top + (RectHeight(R) - Base) / 2, Base, AArrow,
                 AColor);
}

namespace {
TRect SquareOf(TRect R) {
  // Cuts the longer side to the shorter one and keeps it centred. A rect 20 wide and 15 high keeps
  // columns 2 to 16.
  const int32_t W = RectWidth(R), H = RectHeight(R);
  if (W > H) {
    R.left += (W - H) / 2;
    R.right = R.left + H;
  } else if (H > W) {
    R.top += (H - W) / 2;
    R.bottom = R.top + W;
  }
  return R;
}
}  // namespace

void TkcCustomLookAndFeelPainter::DrawDropDownArrow(TkcCanvas* ACanvas, const TRect& R, TColor AColor) const {
  if (Empty(R)) return;
  // Here the arrow is half the rect's width, made odd, so a width of 16 gives a base of 9 and a
  // height of 5.
  int32_t W = RectWidth(R) / 2;
  if (W % 2 == 0) ++W;
  const int32_t H = W / 2 + 1;
  FillTriangle(ACanvas, R.left + (RectWidth(R) - W) / 2, R.top + (RectHeight(R) - H) / 2, W, TkcPainterArrow::paDown,
               AColor);
}

// Fills the background, then writes the text in its own rect. The two rects are separate, so the
// text can keep a margin while the ground reaches the border.
void TkcCustomLookAndFeelPainter::DrawCellContent(TkcCanvas* ACanvas, const TRect& R, const TRect& ATextRect,
                                                  const TkcCellBackgroundEvent& OnDrawBackground, TColor ABkColor,
                                                  TColor ATextColor, TFont* AFont, std::string_view AText,
                                                  TAlignment AAlignHorz, TkcAlignmentVert AAlignVert, bool AMultiLine,
                                                  bool AShowEndEllipsis) const {
  if (Empty(R)) return;
  // A handler that returns true has painted the background itself. Otherwise the colour fills it,
  // and clNone leaves what is there.
  if (!(OnDrawBackground && OnDrawBackground(ACanvas, R)))
    ACanvas->FillSolid(R, ABkColor == clDefault ? clBtnFace : ABkColor);
  if (AText.empty() || Empty(ATextRect)) return;
  // The font stays selected in the canvas afterwards. A null font keeps the current one.
  ACanvas->AssignFont(AFont);
  uint32_t Flags = AAlignHorz == taRightJustify ? kcAlignRight
                   : AAlignHorz == taCenter     ? kcAlignHorzCenter
                                                : kcAlignLeft;
  Flags |= AAlignVert == vaBottom ? kcAlignBottom : AAlignVert == vaCenter ? kcAlignVertCenter : kcAlignTop;
  Flags |= AMultiLine ? kcWordBreak : kcSingleLine;
  if (AShowEndEllipsis) Flags |= kcShowEndEllipsis;
  ACanvas->DrawCaptionText(AText, ATextRect, true, Flags, ATextColor == clDefault ? clBtnText : ATextColor);
}

TRect TkcCustomLookAndFeelPainter::CellContentBounds(const TRect& R) const { return Shrunk(R, FooterCellBorderSize()); }
// Two more pixels inside the content rect keep the text off the border.
TRect TkcCustomLookAndFeelPainter::CellTextBounds(const TRect& R) const { return Shrunk(CellContentBounds(R), 2); }

void TkcCustomLookAndFeelPainter::DrawArrowMark(TkcCanvas* ACanvas, const TRect& R, TColor AColor,
                                                TkcPainterArrow AArrow) const {
  // The square makes the arrow follow the shorter side, so a wide, low rect does not get an arrow
  // taller than itself.
  DrawArrowTriangle(ACanvas, SquareOf(R), AColor, AArrow);
}

void TkcCustomLookAndFeelPainter::DrawArrowButton(TkcCanvas* ACanvas, const TRect& R, bool AWithFace,
                                                  TkcPainterArrow AArrow, TkcPainterButtonState AState) const {
  if (Empty(R)) return;
  // Without a face there is no border, just a plain fill in the state's colour.
  if (AWithFace)
    DrawButtonFace(ACanvas, R, AState);
  else
    ACanvas->FillSolid(R, ButtonFaceColor(AState));
  DrawArrowTriangle(ACanvas, R, ButtonSymbolColor(AState), AArrow);
}

void TkcCustomLookAndFeelPainter::DrawButtonFace(TkcCanvas* ACanvas, const TRect& R,
                                                 TkcPainterButtonState AState) const {
  // The fill covers the whole rect, so the border has to be drawn after it.
  ACanvas->FillSolid(R, ButtonFaceColor(AState));
  DrawButtonBorder(ACanvas, R, AState);
}

void TkcCustomLookAndFeelPainter::DrawButtonArrow(TkcCanvas* ACanvas, const TRect& R, TkcPainterArrow AArrow,
                                                  TkcPainterButtonState AState) const {
  if (Empty(R)) return;
  TRect Q = SquareOf(R);
  // A disabled arrow is drawn twice: highlight one pixel right and down, then shadow over it. The
  // return skips the pressed shift and the normal colour.
  if (AState == pbsDisabled) {
    DrawArrowTriangle(ACanvas, Moved(Q, 1, 1), clBtnHighlight, AArrow);
    DrawArrowTriangle(ACanvas, Q, clBtnShadow, AArrow);
    return;
  }
  if (AState == pbsPressed) Q = Moved(Q, ButtonPressedShift(), ButtonPressedShift());
  DrawArrowTriangle(ACanvas, Q, ButtonSymbolColor(AState), AArrow);
}

TRect TkcCustomLookAndFeelPainter::ButtonFocusBounds(TkcCanvas*, const TRect& R) const {
  // A rect of 8 pixels or less on a side would vanish when shrunk by 4, so the full rect is used
  // instead.
  const TRect F = Shrunk(R, 4);
  return Empty(F) ? R : F;
}

TRect TkcCustomLookAndFeelPainter::ButtonGroupFrameWidths(int32_t, int32_t) const {
  const int32_t W = ButtonFrameWidth(pbsNormal);
  // The TRect carries four widths here, one for a side, and not a position.
  return TRect{W, W, W, W};
}

TColor TkcCustomLookAndFeelPainter::ButtonSymbolColor(TkcPainterButtonState AState) const {
  return AState == pbsDisabled ? clBtnShadow : clBtnText;
}

// Goes from the outside in: border, face, caption. The frame width and the colours come from
// methods that the styles redefine, so one body serves them. With an empty caption it paints just
// the button, which the scroll bar and the group button use.
void TkcCustomLookAndFeelPainter::DrawButton(TkcCanvas* ACanvas, const TRect& ARect, std::string_view ACaption,
                                             TkcPainterButtonState AState, bool ADrawBorder, TColor AColor,
                                             TColor ATextColor) const {
  if (Empty(ARect)) return;
  TRect R = ARect;
  if (ADrawBorder) {
    DrawButtonBorder(ACanvas, R, AState);
    // ButtonFrameWidth must agree with the rings DrawButtonBorder paints for the same state, or
    // the fill covers part of the border or leaves a gap.
    R = Shrunk(R, ButtonFrameWidth(AState));
  }
  if (AColor == clDefault) AColor = ButtonFaceColor(AState);
  ACanvas->FillSolid(R, AColor);
  if (ATextColor == clDefault) ATextColor = ButtonSymbolColor(AState);
  // These two lines move the caption and not the face, which is already filled. An inside 17 high
  // becomes 16, and being under 18 then gains a row at the top, so the text is centred over rows
  // -1 to 15.
  if (RectHeight(R) % 2 == 1) --R.bottom;
  if (RectHeight(R) < 18) --R.top;
  // Just the caption is shifted; border and face stay in place.
  if (AState == pbsPressed) R = Moved(R, ButtonPressedShift(), ButtonPressedShift());
  if (ACaption.empty()) return;
  ACanvas->DrawCaptionText(ACaption, R, AState != pbsDisabled,
                           kcAlignHorzCenter | kcAlignVertCenter | kcSingleLine | kcShowPrefix, ATextColor);
}

void TkcCustomLookAndFeelPainter::DrawButtonInGroup(TkcCanvas* ACanvas, const TRect& R, TColor, int32_t, int32_t,
                                                    TkcPainterButtonState AState) const {
  // The place in the group and its colour play no part here, so a grouped button looks like a
  // single one.
  DrawButton(ACanvas, R, "", AState);
}

void TkcCustomLookAndFeelPainter::DrawExpandSign(TkcCanvas* ACanvas, const TRect& R, bool AExpanded, TColor AColor) {
  if (Empty(R)) return;
  // Draws a minus, and a plus when collapsed. In a rect of 9 by 9 the centre is 4 and Half is 2,
  // so the bar runs from 2 to 6.
  const int32_t CX = (R.left + R.right) / 2, CY = (R.top + R.bottom) / 2;
  const int32_t Half = (RectWidth(R) - 4) / 2;
  // A width of 5 or less leaves no room for a bar.
  if (Half <= 0) return;
  ACanvas->FillSolid(Rect(CX - Half, CY, CX + Half + 1, CY + 1), AColor);
  if (!AExpanded) ACanvas->FillSolid(Rect(CX, CY - Half, CX + 1, CY + Half + 1), AColor);
}

void TkcCustomLookAndFeelPainter::DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor,
                                                   bool AExpanded) const {
  if (Empty(R)) return;
  TRect Q = R;
  // Frame shrinks the copy Q, so the next fill covers exactly the inside.
  Frame(ACanvas, Q, clBtnShadow, clBtnShadow);
  ACanvas->FillSolid(Q, AColor == clDefault ? clBtnFace : AColor);
  DrawExpandSign(ACanvas, R, AExpanded);
  // Taken out of the clip so that the row or background painted afterwards does not cover the
  // button. The clip stays changed on return, so a caller that draws there again must restore it.
  ACanvas->ExcludeClip(R);
}

namespace {
// Two stacked chevrons of three-line strokes, pointing up or down.
void DrawChevrons(TkcCanvas* ACanvas, const TRect& R, bool AUp, TColor AColor) {
  const int32_t CX = (R.left + R.right) / 2, CY = (R.top + R.bottom) / 2;
  for (int Chevron = 0; Chevron < 2; ++Chevron) {
    // The two chevrons start 5 pixels and 1 pixel above the centre, 4 rows apart.
    const int32_t Y0 = CY - 5 + Chevron * 4;
    // Three strokes on neighbouring rows make a line three pixels thick.
    for (int I = 0; I < 3; ++I) {
      const int32_t Y = Y0 + I;
      // The right arm runs one step further than the left, since GDI lines stop short of their end
      // point. What shows is even on both sides.
      const TPoint Up[3] = {{CX - 3, Y + 3}, {CX, Y}, {CX + 4, Y + 4}};
      const TPoint Down[3] = {{CX - 3, Y}, {CX, Y + 3}, {CX + 4, Y - 1}};
      ACanvas->PolylineSolid(AUp ? Up : Down, 3, AColor);
    }
  }
}
}  // namespace

void TkcCustomLookAndFeelPainter::DrawGroupExpandButton(TkcCanvas* ACanvas, const TRect& R,
                                                        TkcPainterButtonState AState, bool AExpanded) const {
  if (Empty(R)) return;
  DrawButton(ACanvas, R, "", AState);
  // An expanded group gets chevrons pointing up, a collapsed one gets them pointing down.
  DrawChevrons(ACanvas, R, AExpanded, ButtonSymbolColor(AState));
}

void TkcCustomLookAndFeelPainter::DrawSmallExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor ABorderColor,
                                                        TColor AColor, bool AExpanded) const {
  if (Empty(R)) return;
  TRect Q = R;
  Frame(ACanvas, Q, ABorderColor, ABorderColor);
  // Both clNone and clDefault leave the inside as it was. Unlike DrawExpandButton, this one does
  // not touch the clip.
  if (AColor != clNone && AColor != clDefault) ACanvas->FillSolid(Q, AColor);
  DrawExpandSign(ACanvas, R, AExpanded);
}

bool TkcCustomLookAndFeelPainter::PtInGroupExpandButton(const TRect& R, TPoint P) const { return PtInRect(&R, P); }

TColor TkcCustomLookAndFeelPainter::CheckButtonColor(TkcPainterButtonState AState) const {
  // The face colour instead of the window colour shows that the box is pressed or cannot be used.
  return AState == pbsPressed || AState == pbsDisabled ? clBtnFace : clWindow;
}

void TkcCustomLookAndFeelPainter::DrawCheckMark(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                                                bool AChecked, TColor AMarkColor) const {
  if (Empty(R)) return;
  ACanvas->FillSolid(R, CheckButtonColor(AState));
  if (!AChecked) return;
  // Leaves a margin of one pixel at the sides and two above and below.
  const TSize Size{RectWidth(R) - 2, RectHeight(R) - 4};
  const int32_t CX = (R.left + R.right) / 2, HW = Size.cx / 2, HH = Size.cy / 2;
  // The row of the lowest point for the first stroke. In a 9 by 9 rect from 0 it is (9 + 5) / 2 -
  // 2 = 5, and the stroke runs from (1, 4) through (4, 5) towards (9, 0).
  const int32_t Middle = (R.top + R.bottom + Size.cy) / 2 - 2;
  // The stroke is repeated on the next two rows, so the mark is three pixels thick.
  for (int32_t I = 0; I < 3; ++I) {
    const TPoint P[3] = {{CX - HW, Middle - HH + 1 + I}, {CX, Middle + I}, {CX + HW + 2, Middle - Size.cy + I}};
    ACanvas->PolylineSolid(P, 3, AMarkColor);
  }
}

// R is changed: on return it is the inside of the box, without the border. Use
// DrawCheckButtonInRect where the rect must stay as it is.
void TkcCustomLookAndFeelPainter::DrawCheckButton(TkcCanvas* ACanvas, TRect& R, bool AChecked,
                                                  TkcPainterButtonState AState) const {
  if (Empty(R)) return;
  DrawCheckBorder(ACanvas, R, AState);
  R = Shrunk(R, CheckBorderSize());
  DrawCheckMark(ACanvas, R, AState, AChecked, AState == pbsDisabled ? clGrayText : clBtnText);
}

void TkcCustomLookAndFeelPainter::DrawCheckButtonInRect(TkcCanvas* ACanvas, const TRect& R, bool AChecked,
                                                        TkcPainterButtonState AState) const {
  // Works on a copy, because DrawCheckButton shrinks the rect it is given.
  TRect Q = R;
  DrawCheckButton(ACanvas, Q, AChecked, AState);
}

void TkcCustomLookAndFeelPainter::DrawRadioButton(TkcCanvas* ACanvas, int32_t X, int32_t Y,
                                                  TkcPainterButtonState AState, bool AChecked, bool AFocused,
                                                  bool AHotFrame, TColor ABkColor) const {
  // The hot frame goes in as the outer flag and the focus as the inner one, and the painter's own
  // style number picks the set of pictures.
  RadioButtonImageList()->DrawImage(
      ACanvas, RadioButtonImageIndex(AHotFrame, AFocused, LookAndFeelStyle(), AChecked, AState), X, Y, ABkColor);
}

void TkcCustomLookAndFeelPainter::DrawHeader(TkcCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect,
                                             TkcNeighbors ANeighbors, TkcBorders ABorders, TkcPainterButtonState AState,
                                             TAlignment AAlignHorz, TkcAlignmentVert AAlignVert, bool AMultiLine,
                                             bool AShowEndEllipsis, std::string_view AText, TFont* AFont,
                                             TColor ATextColor, TColor ABkColor,
                                             const TkcCellBackgroundEvent& OnDrawBackground) const {
  if (Empty(ABounds)) return;
  // The border is painted on the full bounds and the content inside the sides listed in ABorders,
  // so the later fill does not cover the border.
  DrawHeaderBorder(ACanvas, ABounds, ANeighbors, ABorders);
  DrawCellContent(ACanvas, HeaderContentBounds(ABounds, ABorders), ATextRect, OnDrawBackground, ABkColor, ATextColor,
                  AFont, AText, AAlignHorz, AAlignVert, AMultiLine, AShowEndEllipsis);
}

void TkcCustomLookAndFeelPainter::DrawHeaderAlternative(TkcCanvas* ACanvas, const TRect& ABounds,
                                                        const TRect& ATextRect, TkcNeighbors ANeighbors,
                                                        TkcBorders ABorders, TkcPainterButtonState AState,
                                                        TAlignment AAlignHorz, TkcAlignmentVert AAlignVert,
                                                        bool AMultiLine, bool AShowEndEllipsis, std::string_view AText,
                                                        TFont* AFont, TColor ATextColor, TColor ABkColor,
                                                        const TkcCellBackgroundEvent& OnDrawBackground) const {
  // Same as a normal header unless a style redefines it.
  DrawHeader(ACanvas, ABounds, ATextRect, ANeighbors, ABorders, AState, AAlignHorz, AAlignVert, AMultiLine,
             AShowEndEllipsis, AText, AFont, ATextColor, ABkColor, OnDrawBackground);
}

void TkcCustomLookAndFeelPainter::DrawHeaderPressedEffect(TkcCanvas* ACanvas, const TRect& R) const {
  // Works by inversion, so a second call on the same pixels takes the effect off again.
  if (!Empty(R)) ACanvas->InvertRect(R);
}

TRect TkcCustomLookAndFeelPainter::HeaderBounds(const TRect& R, TkcNeighbors ANeighbors, TkcBorders ABorders) const {
  // Grow holds the wanted sides that HeaderEdges leaves out because of a neighbour. If a left
  // neighbour removes the left edge and the frame is 1 wide, R.left = 20 becomes 19, so the header
  // lies over the neighbour's line.
  const TkcBorders Grow = ABorders - HeaderEdges(ANeighbors);
  const int32_t W = HeaderFrameWidth();
  TRect Q = R;
  if (Grow.Contains(bLeft)) Q.left -= W;
  if (Grow.Contains(bTop)) Q.top -= W;
  if (Grow.Contains(bRight)) Q.right += W;
  if (Grow.Contains(bBottom)) Q.bottom += W;
  return Q;
}

TRect TkcCustomLookAndFeelPainter::HeaderContentBounds(const TRect& R, TkcBorders ABorders) const {
  // Moves the listed sides inwards by the frame width; a side not listed stays, and the content
  // then reaches the edge.
  const int32_t W = HeaderFrameWidth();
  TRect Q = R;
  if (ABorders.Contains(bLeft)) Q.left += W;
  if (ABorders.Contains(bTop)) Q.top += W;
  if (ABorders.Contains(bRight)) Q.right -= W;
  if (ABorders.Contains(bBottom)) Q.bottom -= W;
  return Q;
}

int32_t TkcCustomLookAndFeelPainter::HeaderWidth(TkcCanvas* ACanvas, TkcBorders ABorders, TFont* AFont,
                                                 std::string_view AText) const {
  // The font must be in the canvas before the text is measured, and it stays there afterwards.
  ACanvas->AssignFont(AFont);
  int32_t W = ACanvas->TextWidth(AText) + 4;
  if (ABorders.Contains(bLeft)) W += HeaderFrameWidth();
  if (ABorders.Contains(bRight)) W -= HeaderFrameWidth();
  return W;
}

// Fixed width, while the height follows the style's own sort mark.
TSize TkcCustomLookAndFeelPainter::SortMarkAreaExtent() const { return TSize{16, SortMarkExtent().cy}; }

void TkcCustomLookAndFeelPainter::DrawFooterCell(TkcCanvas* ACanvas, const TRect& ABounds, TAlignment AAlignHorz,
                                                 TkcAlignmentVert AAlignVert, bool AMultiLine, bool AShowEndEllipsis,
                                                 std::string_view AText, TFont* AFont, TColor ATextColor,
                                                 TColor ABkColor,
                                                 const TkcCellBackgroundEvent& OnDrawBackground) const {
  if (Empty(ABounds)) return;
  // Three rects nested in one another: border on the full bounds, background inside the border,
  // text two pixels further in.
  DrawFooterCellBorder(ACanvas, ABounds);
  DrawCellContent(ACanvas, CellContentBounds(ABounds), CellTextBounds(ABounds), OnDrawBackground, ABkColor, ATextColor,
                  AFont, AText, AAlignHorz, AAlignVert, AMultiLine, AShowEndEllipsis);
}

void TkcCustomLookAndFeelPainter::DrawFooterSeparator(TkcCanvas* ACanvas, const TRect& R) const {
  ACanvas->FillSolid(R, FooterSeparatorColor());
}

void TkcCustomLookAndFeelPainter::DrawCloseButton(TkcCanvas* ACanvas, const TRect& R,
                                                  TkcPainterButtonState AState) const {
  if (Empty(R)) return;
  DrawButtonBorder(ACanvas, R, AState);
  ACanvas->FillSolid(Shrunk(R, ButtonFrameWidth(pbsNormal)), ButtonFaceColor(AState));
  int32_t Side = CloseButtonSize().cx / 2;
  // An odd side gives the cross a clear centre. A button width of 12 gives 6 and then 5.
  if (Side % 2 == 0) --Side;
  int32_t X = R.left + (RectWidth(R) - Side) / 2, Y = R.top + (RectHeight(R) - Side) / 2;
  // A pressed button moves its cross one pixel right and down, while the face stays.
  if (AState == pbsPressed) ++X, ++Y;
  const TColor C = ButtonSymbolColor(AState);
  // The second pass repeats both diagonals one pixel to the right, which doubles their thickness.
  for (int32_t D = 0; D < 2; ++D) {
    ACanvas->LineSolid(X + D, Y, X + Side + D - 1, Y + Side - 1, C);
    ACanvas->LineSolid(X + Side - 1 + D - 1, Y, X + D - 1, Y + Side - 1, C);
  }
}

// Two crosses are laid over each other, one pixel apart. With different colours the first looks
// like a highlight behind the second; with equal colours the pair reads as one cross two pixels
// thick.
void TkcCustomLookAndFeelPainter::DrawCrossGlyphLines(TkcCanvas* ACanvas, const TRect& R, TColor AFirst, TColor ASecond,
                                                      TColor ASecondEnds) {
  if (Empty(R)) return;
  // First cross in the rect shrunk by one and moved one pixel right and down, with a
  // pixel before the left end and above the top end.
  TRect A = Moved(Shrunk(R, 1), 1, 1);
  // In a rect from 0 to 10, A runs from 2 to 10 and its centre is 6. B runs from 1 to 9 with
  // centre 5, so the lines lie side by side.
  int32_t CX = (A.left + A.right) / 2, CY = (A.top + A.bottom) / 2;
  ACanvas->FillSolid(Rect(A.left - 1, CY, A.right, CY + 1), AFirst);
  ACanvas->FillSolid(Rect(CX, A.top - 1, CX + 1, A.bottom), AFirst);
  // The second one pixel up and left, with a pixel after the right end and below the bottom.
  TRect B = Moved(A, -1, -1);
  CX = (B.left + B.right) / 2, CY = (B.top + B.bottom) / 2;
  ACanvas->FillSolid(Rect(B.left, CY, B.right, CY + 1), ASecond);
  ACanvas->FillSolid(Rect(CX, B.top, CX + 1, B.bottom), ASecond);
  // These end pixels lie just outside B, in line with the second cross. They square off its right
  // and lower ends against the first.
  ACanvas->PixelSolid(B.right, CY, ASecondEnds);
  ACanvas->PixelSolid(CX, B.bottom, ASecondEnds);
}

void TkcCustomLookAndFeelPainter::DrawCrossGlyph(TkcCanvas* ACanvas, const TRect& R,
                                                 TkcPainterButtonState AState) const {
  if (AState == pbsDisabled)
    DrawCrossGlyphLines(ACanvas, R, clBtnHighlight, clBtnShadow, clBtnHighlight);
  else
    DrawCrossGlyphLines(ACanvas, R, DefaultColor(6), DefaultColor(6), DefaultColor(6));
}

void TkcCustomLookAndFeelPainter::DrawCrossButton(TkcCanvas* ACanvas, const TRect& R,
                                                  TkcPainterButtonState AState) const {
  if (Empty(R)) return;
  DrawButtonBorder(ACanvas, R, AState);
  // The glyph is centred in the inside rect, so the frame width has an influence on its size.
  const TRect Inner = Shrunk(R, ButtonFrameWidth(pbsNormal));
  ACanvas->FillSolid(Inner, ButtonFaceColor(AState));
  DrawCrossGlyph(ACanvas, Inner, AState);
}

void TkcCustomLookAndFeelPainter::DrawPinButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor, bool AHorizontal,
                                                int32_t APinned, TkcPainterButtonState AState) const {
  if (Empty(R)) return;
  DrawButtonBorder(ACanvas, R, AState);
  ACanvas->FillSolid(Shrunk(R, ButtonFrameWidth(pbsNormal)), ButtonFaceColor(AState));
  // Zero in APinned picks the auto-hide picture; other values pick the second one.
  TBitmap* B = PinBitmap(APinned == 0);
  // The border and face are already there, so a missing picture leaves a blank button.
  if (!B || B->GetEmpty()) return;
  // The picture is placed as 16 by 16, whatever size the bitmap has.
  int32_t X = R.left + (RectWidth(R) - 16) / 2, Y = R.top + (RectHeight(R) - 16) / 2;
  if (AState == pbsPressed) ++X, ++Y;
  ACanvas->DrawGraphic(X, Y, B);
}

namespace {
// The indicator images side by side on one bitmap, drawn with white transparent (the
// image list's own drawing makes objects on every call).
void DrawIndicatorImage(TkcCanvas* ACanvas, const TRect& R, int32_t AKind) {
  TCustomImageList* Images = IndicatorImages();
  // AKind counts from 1, and 0 means no picture. Values past the end of the list draw nothing.
  if (AKind <= 0 || AKind > Images->GetCount()) return;
  // Built at the first call that has a valid kind, then reused. It does not depend on system
  // colours, so a palette change leaves it alone.
  static TBitmap* Strip = nullptr;
  const int32_t W = Images->GetWidth(), H = Images->GetHeight();
  if (!Strip) {
    Strip = new TBitmap();  // kept to the end of the program, like the image list
    Strip->SetPixelFormat(pf32bit);
    Strip->SetSize(W * Images->GetCount(), H);
    Strip->GetCanvas()->GetBrush()->SetColor(clWhite);
    // The ground must be white before the images go on, as white is what the copy below treats as
    // transparent.
    Strip->GetCanvas()->FillRect(Rect(0, 0, Strip->GetWidth(), H));
    for (int32_t I = 0; I < Images->GetCount(); ++I) Images->Draw(Strip->GetCanvas(), I * W, 0, I);
  }
  // Centres the picture in R. Kind 3 is read from 2 * W in the strip.
  TransparentBlt(ACanvas->GetHandle(), R.left + (RectWidth(R) - W) / 2, R.top + (RectHeight(R) - H) / 2, W, H,
                 Strip->GetCanvas()->GetHandle(), (AKind - 1) * W, 0, W, H, 0xFFFFFF);
}
}  // namespace

void TkcCustomLookAndFeelPainter::DrawIndicatorCell(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                                                    TkcBorders ABorders, TkcPainterButtonState AState,
                                                    int32_t AKind) const {
  if (Empty(R)) return;
  // Only top and bottom neighbours are passed to HeaderEdges, so left and right sides keep their
  // edges. Empty text and clNone reduce the header to its border, and the null font is not reached
  // because the text is empty.
  DrawHeader(ACanvas, R, R, ANeighbors, HeaderEdges(ANeighbors * TkcBorders{bTop, bBottom}), AState, taLeftJustify,
             vaTop, false, false, "", nullptr, clDefault, clNone);
  DrawIndicatorImage(ACanvas, R, AKind);
}

void TkcCustomLookAndFeelPainter::DrawIndicatorCellAlternative(TkcCanvas* ACanvas, const TRect& R,
                                                               TkcNeighbors ANeighbors, TkcBorders,
                                                               TkcPainterButtonState AState, int32_t AKind) const {
  if (Empty(R)) return;
  // Asks for the four borders without regard to neighbours, and goes through the alternative
  // header, which the ultra-flat style draws differently.
  DrawHeaderAlternative(ACanvas, R, R, ANeighbors, kcAllBorders, AState, taLeftJustify, vaTop, false, false, "",
                        nullptr, clDefault, clNone);
  DrawIndicatorImage(ACanvas, R, AKind);
}

namespace {
// Whatever is not pspLineUp is taken as the other end, so callers must sort out thumb and page
// parts first.
TkcPainterArrow LineArrow(bool AHorizontal, TkcPainterScrollBarPart APart) {
  if (APart == pspLineUp) return AHorizontal ? TkcPainterArrow::paLeft : TkcPainterArrow::paUp;
  return AHorizontal ? TkcPainterArrow::paRight : TkcPainterArrow::paDown;
}
void DrawTrack(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) {
  // The tile grid is fixed to the canvas, so the pattern above and below the thumb fits together.
  TBitmap* B = ScrollBarTrackBitmap(AState == pbsPressed);
  ACanvas->FillRectOrTile(R, B);
}
}  // namespace

void TkcCustomLookAndFeelPainter::DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R,
                                                    TkcPainterScrollBarPart APart, TkcPainterButtonState AState) const {
  // A disabled bar has no thumb, and its place is left unpainted.
  if (Empty(R) || (APart == pspThumb && AState == pbsDisabled) || APart == pspNone) return;
  if (APart == pspPageUp || APart == pspPageDown) {
    DrawTrack(ACanvas, R, AState);
    return;
  }
  DrawButton(ACanvas, R, "", AState);
  // The thumb is finished with the plain button; the two line buttons also get an arrow inside the
  // frame.
  if (APart != pspThumb)
    DrawButtonArrow(ACanvas, Shrunk(R, ButtonFrameWidth(pbsNormal)), LineArrow(AHorizontal, APart), AState);
}

void TkcCustomLookAndFeelPainter::DrawArrowPair(TkcCanvas* ACanvas, const TRect& ARect, TColor AColor,
                                                int32_t AWhich) const {
  // Moved down by the border size, so the arrows sit level with text inside the border.
  TRect R = Moved(ARect, 0, BorderSize());
  if (Empty(R)) return;
  int32_t H = RectHeight(R) / 2;
  // FillTriangle needs an odd base. With a height of 20, H goes from 10 to 9 and the arrow is W =
  // 5 deep.
  if (H % 2 == 0) --H;
  if (H <= 0) return;
  const int32_t W = H / 2 + 1, Y0 = R.top + (RectHeight(R) - H) / 2;
  // Bit 1 asks for the left arrow and bit 2 for the right one, so 3 draws both. They keep two
  // pixels from the sides.
  if (AWhich & 1) FillTriangle(ACanvas, R.left + 2, Y0, H, TkcPainterArrow::paLeft, AColor);
  if (AWhich & 2) FillTriangle(ACanvas, R.right - 2 - W, Y0, H, TkcPainterArrow::paRight, AColor);
}

void TkcCustomLookAndFeelPainter::DrawHeaderWithArrows(TkcCanvas* ACanvas, const TRect& R, std::string_view AText,
                                                       TFont* AFont, TColor ATextColor, TColor ABkColor,
                                                       TkcPainterButtonState AState, int32_t AArrows,
                                                       TkcNeighbors ANeighbors) const {
  if (Empty(R)) return;
  // Goes straight to the flat painter, so the header looks flat for styles that do not redefine
  // this method. The arrows come last because the header fills its background.
  TkcFlatLookAndFeelPainter::Instance()->DrawHeader(ACanvas, R, R, ANeighbors, kcAllBorders, AState, taCenter, vaCenter,
                                                    false, true, AText, AFont, ATextColor, ABkColor);
  DrawArrowPair(ACanvas, R, clWindowText, AArrows);
}

void TkcCustomLookAndFeelPainter::DrawBorderInRect(TkcCanvas* ACanvas, const TRect& R) const {
  // DrawBorder shrinks the rect it gets; the copy protects the caller's.
  TRect Q = R;
  DrawBorder(ACanvas, Q);
}

// ----- standard ---------------------------------------------------------------------
void TkcStandardLookAndFeelPainter::DrawBorder(TkcCanvas* ACanvas, TRect& R) const {
  if (Empty(R)) return;
  // Two rings make a sunken edge, and R ends up two pixels smaller on the four sides.
  Frame(ACanvas, R, clBtnShadow, clBtnHighlight);
  Frame(ACanvas, R, cl3DDkShadow, cl3DLight);
}

void TkcStandardLookAndFeelPainter::DrawButtonBorder(TkcCanvas* ACanvas, const TRect& ARect,
                                                     TkcPainterButtonState AState) const {
  if (Empty(ARect)) return;
  TRect R = ARect;
  // Both rings in plain colours make the pressed button look flat. It has two rings like the
  // normal state, so the face keeps its size.
  if (AState == pbsPressed) {
    Frame(ACanvas, R, clBlack, clBlack);
    Frame(ACanvas, R, clBtnShadow, clBtnShadow);
    return;
  }
  // The black ring comes on top of the usual two, so a default button has a border three pixels
  // wide.
  if (AState == pbsDefault) Frame(ACanvas, R, clBlack, clBlack);
  Frame(ACanvas, R, clBtnHighlight, cl3DDkShadow);
  Frame(ACanvas, R, cl3DLight, clBtnShadow);
}

void TkcStandardLookAndFeelPainter::DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor,
                                                     bool AExpanded) const {
  if (Empty(R)) return;
  // The strips overlap at the corners, and the later dark ones win the top right and bottom left
  // pixels.
  ACanvas->FillSolid(Rect(R.left, R.top, R.left + 1, R.bottom), clBtnHighlight);
  ACanvas->FillSolid(Rect(R.left, R.top, R.right, R.top + 1), clBtnHighlight);
  ACanvas->FillSolid(Rect(R.right - 1, R.top, R.right, R.bottom), cl3DDkShadow);
  ACanvas->FillSolid(Rect(R.left, R.bottom - 1, R.right, R.bottom), cl3DDkShadow);
  // The inner shadow exists on the right and bottom only, so the fill below starts one pixel in
  // but stops two pixels before the far sides.
  ACanvas->FillSolid(Rect(R.right - 2, R.top + 1, R.right - 1, R.bottom - 1), clBtnShadow);
  ACanvas->FillSolid(Rect(R.left + 1, R.bottom - 2, R.right - 1, R.bottom - 1), clBtnShadow);
  ACanvas->FillSolid(Rect(R.left + 1, R.top + 1, R.right - 2, R.bottom - 2), AColor == clDefault ? clBtnFace : AColor);
  DrawExpandSign(ACanvas, R, AExpanded);
  ACanvas->ExcludeClip(R);
}

void TkcStandardLookAndFeelPainter::DrawGroupExpandButton(TkcCanvas* ACanvas, const TRect& R,
                                                          TkcPainterButtonState AState, bool AExpanded) const {
  // Borrows the flat look for this part, including the flat painter's button border and colours.
  TkcFlatLookAndFeelPainter::Instance()->DrawGroupExpandButton(ACanvas, R, AState, AExpanded);
}

void TkcStandardLookAndFeelPainter::DrawCheckBorder(TkcCanvas* ACanvas, const TRect& ARect,
                                                    TkcPainterButtonState) const {
  TRect R = ARect;
  // Two rings; CheckBorderSize has to match, because DrawCheckButton shrinks by it before filling.
  Frame(ACanvas, R, cl3DDkShadow, cl3DLight);
  Frame(ACanvas, R, clBtnShadow, clBtnHighlight);
}

namespace {
void ClassicHeaderBorder(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors) {
  if (Empty(R)) return;
  ACanvas->FrameSolid(R, clBtnHighlight, clBtnShadow);
  // With a neighbour, the pixels next to the ends of the shared side take the face colour. That
  // breaks the line there, so the two headers seem to join.
  if (ANeighbors.Contains(bLeft)) {
    ACanvas->PixelSolid(R.left, R.top + 1, clBtnFace);
    ACanvas->PixelSolid(R.left, R.bottom - 2, clBtnFace);
  }
  if (ANeighbors.Contains(bRight)) {
    // The frame gave this corner to the shadow side. Painting it in highlight lets the top line
    // run on into the next header.
    ACanvas->PixelSolid(R.right - 1, R.top, clBtnHighlight);
    ACanvas->PixelSolid(R.right - 1, R.top + 1, clBtnFace);
    ACanvas->PixelSolid(R.right - 1, R.bottom - 2, clBtnFace);
  }
}

// Draws the outline of a triangle with one light and one dark slope, centred at the given size.
// Passing the same colour twice gives a flat mark.
void SortTriangle(TkcCanvas* ACanvas, const TRect& R, TSize Size, bool AAscending, TColor Lit, TColor Shaded) {
  if (Empty(R)) return;
  const int32_t X0 = R.left + (RectWidth(R) - Size.cx) / 2, Y0 = R.top + (RectHeight(R) - Size.cy) / 2;
  const int32_t X1 = X0 + Size.cx - 1, Y1 = Y0 + Size.cy - 1, CX = X0 + Size.cx / 2;
  if (AAscending) {
    ACanvas->LineSolid(CX, Y0, X0, Y1, Shaded);   // left slope
    ACanvas->LineSolid(CX, Y0, X1, Y1, Lit);      // right slope
    // The extra step at the end is needed because the line leaves out its last point.
    ACanvas->LineSolid(X0, Y1, X1 + 1, Y1, Lit);  // base
  } else {
    ACanvas->LineSolid(X0, Y0, X1 + 1, Y0, Shaded);  // base
    ACanvas->LineSolid(X0, Y0, CX, Y1, Shaded);
    ACanvas->LineSolid(X1, Y0, CX, Y1, Lit);
    // Both slopes stop just before the tip, so that pixel is set by hand.
    ACanvas->PixelSolid(CX, Y1, Lit);
  }
}

// Draws one side of a tab. The way the rect is trimmed shows that ASide counts left, top, right,
// bottom. Sides are shortened where another edge meets them, and single pixels fill the rounded
// corners.
void ClassicTabEdge(TkcCanvas* ACanvas, const TRect& ARect, int32_t ASide, TkcBorders ABorders, bool AVertical) {
  TRect R = ARect;
  TColor Fill = clBtnHighlight;
  if (AVertical) {
    if (ASide == 0) {
      // A side that ends at a drawn border gives up two pixels there, otherwise one.
      R.top += ABorders.Contains(bTop) ? 2 : 1;
      R.bottom -= ABorders.Contains(bBottom) ? 2 : 1;
      // These two pixels sit one column further in, just past the ends of the line, and round off
      // the corners.
      ACanvas->PixelSolid(R.left + 1, R.top - 1, clBtnHighlight);
      ACanvas->PixelSolid(R.left + 1, R.bottom, clBtnHighlight);
    } else if ((ASide == 1 || ASide == 3) && ABorders.Contains(bLeft)) {
      ++R.left;
    }
    // The lower side of a vertical tab lies in shadow; the others catch the light.
    if (ASide == 3) Fill = clBtnShadow;
  } else {
    if (ASide == 0 || ASide == 2) {
      if (ABorders.Contains(bTop)) R.top += 2;
      if (ABorders.Contains(bBottom)) --R.bottom;
    } else if (ASide == 1) {
      // The top line gives up a pixel at both ends, and the pixels below, one row down, make the
      // corners round.
      ++R.left;
      --R.right;
      ACanvas->PixelSolid(R.left - 1, R.top + 1, clBtnHighlight);
      ACanvas->PixelSolid(R.right, R.top + 1, clBtnHighlight);
    }
    if (ASide == 2) Fill = clBtnShadow;
  }
  ACanvas->FillSolid(R, Fill);
}

void ClassicStripBackground(TkcCanvas* ACanvas, const TRect& R, TkcBorders ABorders) {
  ACanvas->DrawComplexFrame(R, clBtnHighlight, clBtnShadow, ABorders, 1);
}

void ClassicDropDownButton(const TkcCustomLookAndFeelPainter* P, TkcCanvas* ACanvas, const TRect& ARect,
                           TkcPainterButtonState AState, bool AHighlighted) {
  if (Empty(ARect)) return;
  TRect R = ARect;
  // Swapping the two colours turns the raised edge into a sunken one. The arrow stays in place
  // when pressed.
  if (AState == pbsPressed)
    Frame(ACanvas, R, clBtnShadow, clBtnHighlight);
  else
    Frame(ACanvas, R, clBtnHighlight, clBtnShadow);
  ACanvas->FillSolid(R, clBtnFace);
  // A highlighted arrow is pure blue; a COLORREF has blue in the high byte.
  P->DrawDropDownArrow(ACanvas, R, AHighlighted ? 0x00FF0000 : clBtnText);
}
}  // namespace

void TkcStandardLookAndFeelPainter::DrawHeaderBorder(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                                                     TkcBorders) const {
  ClassicHeaderBorder(ACanvas, R, ANeighbors);
}

void TkcStandardLookAndFeelPainter::DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const {
  SortTriangle(ACanvas, R, SortMarkExtent(), AAscendingSorting, clBtnHighlight, clBtnShadow);
}

void TkcStandardLookAndFeelPainter::DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const {
  // Light at the top left makes the footer look raised; its cells use the reverse order and look
  // sunken.
  if (!Empty(R)) ACanvas->FrameSolid(R, clBtnHighlight, clBtnShadow);
}

void TkcStandardLookAndFeelPainter::DrawFooterCellBorder(TkcCanvas* ACanvas, const TRect& R) const {
  if (!Empty(R)) ACanvas->FrameSolid(R, clBtnShadow, clBtnHighlight);
}

void TkcStandardLookAndFeelPainter::DrawDropDownButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                                                       bool AHighlighted) const {
  ClassicDropDownButton(this, ACanvas, R, AState, AHighlighted);
}

void TkcStandardLookAndFeelPainter::DrawCrossGlyph(TkcCanvas* ACanvas, const TRect& R,
                                                   TkcPainterButtonState AState) const {
  // The glyph follows the press by one pixel, while DrawCrossButton leaves face and border in
  // place.
  inherited::DrawCrossGlyph(ACanvas, AState == pbsPressed ? Moved(R, 1, 1) : R, AState);
}

void TkcStandardLookAndFeelPainter::DrawTabEdge(TkcCanvas* ACanvas, const TRect& R, int32_t ASide, TkcBorders ABorders,
                                                bool AVertical) const {
  ClassicTabEdge(ACanvas, R, ASide, ABorders, AVertical);
}

void TkcStandardLookAndFeelPainter::DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool,
                                                           TkcBorders ABorders) const {
  ClassicStripBackground(ACanvas, R, ABorders);
}

void TkcStandardLookAndFeelPainter::DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R,
                                                      TkcPainterScrollBarPart APart,
                                                      TkcPainterButtonState AState) const {
  if (Empty(R) || (APart == pspThumb && AState == pbsDisabled) || APart == pspNone) return;
  // Hot looks like normal in this style. The change must come before the parts are drawn, as they
  // read AState.
  if (AState == pbsHot) AState = pbsNormal;
  if (APart == pspPageUp || APart == pspPageDown) {
    DrawTrack(ACanvas, R, AState);
    return;
  }
  // Draws two rings on a copy of R and returns what is left inside, which the thumb uses for its
  // fill.
  auto ScrollBorder = [&](bool PressedLine) {
    TRect Q = R;
    if (PressedLine) {
      Frame(ACanvas, Q, clBtnShadow, clBtnShadow);
      Frame(ACanvas, Q, clBtnFace, clBtnFace);
    } else {
      Frame(ACanvas, Q, clBtnFace, cl3DDkShadow);
      Frame(ACanvas, Q, clBtnHighlight, clBtnShadow);
    }
    return Q;
  };
  if (APart == pspThumb) {
    ACanvas->FillSolid(ScrollBorder(false), clBtnFace);
    return;
  }
  // The classic scroll arrow button: face, arrow (embossed when disabled, one pixel down
  // and right when pressed), then the scroll-button border.
  ACanvas->FillSolid(R, clBtnFace);
  const TkcPainterArrow Arrow = LineArrow(AHorizontal, APart);
  TRect A = SquareOf(R);
  // Keeps the arrow two pixels away from the edge, the width of the border drawn over it later.
  InflateRect(&A, -2, -2);
  if (AState == pbsPressed) OffsetRect(&A, 1, 1);
  if (AState == pbsDisabled) {
    DrawArrowTriangle(ACanvas, Moved(A, 1, 1), clBtnHighlight, Arrow);
    DrawArrowTriangle(ACanvas, A, clBtnShadow, Arrow);
  } else {
    DrawArrowTriangle(ACanvas, A, clBtnText, Arrow);
  }
  // The inside rect returned is not needed here, as the face is already filled.
  ScrollBorder(AState == pbsPressed);
}

void TkcStandardLookAndFeelPainter::DrawHeaderWithArrows(TkcCanvas* ACanvas, const TRect& R, std::string_view AText,
                                                         TFont* AFont, TColor ATextColor, TColor ABkColor,
                                                         TkcPainterButtonState AState, int32_t AArrows,
                                                         TkcNeighbors ANeighbors) const {
  if (Empty(R)) return;
  // Border masks by neighbour, leaving out a shared side. None gives 15; a right neighbour takes
  // off 4 and gives 11; a left one takes off 1 and gives 14; both give 10.
  static const uint32_t Table[4] = {15, 11, 14, 10};
  const int32_t Index = 2 * (ANeighbors.Contains(bLeft) ? 1 : 0) + (ANeighbors.Contains(bRight) ? 1 : 0);
  const TkcBorders Outline = BordersFromMask(Table[Index]);
  ACanvas->DrawComplexFrame(R, clBlack, clBlack, Outline, 1);
  // Makes room for the black line on those sides that have one, so the header lies inside the
  // outline.
  TRect Inner = R;
  if (Outline.Contains(bLeft)) ++Inner.left;
  if (Outline.Contains(bTop)) ++Inner.top;
  if (Outline.Contains(bRight)) --Inner.right;
  if (Outline.Contains(bBottom)) --Inner.bottom;
  DrawHeader(ACanvas, Inner, Inner, ANeighbors, kcAllBorders, AState, taCenter, vaCenter, false, true, AText, AFont,
             ATextColor, ABkColor);
  // Placed by the outer rect, not the inner one, so the arrows do not move when an outline side is
  // missing.
  DrawArrowPair(ACanvas, R, clWindowText, AArrows);
}

// ----- flat -------------------------------------------------------------------------
void TkcFlatLookAndFeelPainter::DrawBorder(TkcCanvas* ACanvas, TRect& R) const {
  // One ring instead of two, so R shrinks by one pixel on a side.
  if (!Empty(R)) Frame(ACanvas, R, clBtnShadow, clBtnHighlight);
}

void TkcFlatLookAndFeelPainter::DrawButtonBorder(TkcCanvas* ACanvas, const TRect& ARect,
                                                 TkcPainterButtonState AState) const {
  if (Empty(ARect)) return;
  TRect R = ARect;
  if (AState == pbsPressed) {
    // The reversed colours make the button look pushed in, with the same width as the normal ring.
    Frame(ACanvas, R, clBtnShadow, clBtnHighlight);
    return;
  }
  // The black ring is added outside the normal one, so the default state is two pixels wide.
  if (AState == pbsDefault) Frame(ACanvas, R, clBlack, clBlack);
  Frame(ACanvas, R, clBtnHighlight, clBtnShadow);
}

void TkcFlatLookAndFeelPainter::DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor,
                                                 bool AExpanded) const {
  if (Empty(R)) return;
  DrawButton(ACanvas, R, "", pbsNormal, true, AColor == clDefault ? clDefault : AColor);
  // The sign is sized for the inside of the one-pixel frame. DrawExpandSign uses the width, so the
  // bars come out shorter than on the full rect.
  DrawExpandSign(ACanvas, Shrunk(R, 1), AExpanded);
  ACanvas->ExcludeClip(R);
}

void TkcFlatLookAndFeelPainter::DrawCheckBorder(TkcCanvas* ACanvas, const TRect& ARect,
                                                TkcPainterButtonState AState) const {
  TRect R = ARect;
  Frame(ACanvas, R, clBtnShadow, clBtnHighlight);
  // The second ring takes the box's own colour. It looks like part of the inside, yet the border
  // still takes up two pixels.
  Frame(ACanvas, R, CheckButtonColor(AState), CheckButtonColor(AState));
}

void TkcFlatLookAndFeelPainter::DrawHeaderBorder(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors ANeighbors,
                                                 TkcBorders) const {
  ClassicHeaderBorder(ACanvas, R, ANeighbors);
}

void TkcFlatLookAndFeelPainter::DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const {
  SortTriangle(ACanvas, R, SortMarkExtent(), AAscendingSorting, clBtnHighlight, clBtnShadow);
}

void TkcFlatLookAndFeelPainter::DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const {
  if (!Empty(R)) ACanvas->FrameSolid(R, clBtnHighlight, clBtnShadow);
}

void TkcFlatLookAndFeelPainter::DrawFooterCellBorder(TkcCanvas* ACanvas, const TRect& R) const {
  if (!Empty(R)) ACanvas->FrameSolid(R, clBtnShadow, clBtnHighlight);
}

void TkcFlatLookAndFeelPainter::DrawDropDownButton(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState,
                                                   bool AHighlighted) const {
  ClassicDropDownButton(this, ACanvas, R, AState, AHighlighted);
}

void TkcFlatLookAndFeelPainter::DrawCrossGlyph(TkcCanvas* ACanvas, const TRect& R, TkcPainterButtonState AState) const {
  inherited::DrawCrossGlyph(ACanvas, AState == pbsPressed ? Moved(R, 1, 1) : R, AState);
}

void TkcFlatLookAndFeelPainter::DrawTabEdge(TkcCanvas* ACanvas, const TRect& R, int32_t ASide, TkcBorders ABorders,
                                            bool AVertical) const {
  ClassicTabEdge(ACanvas, R, ASide, ABorders, AVertical);
}

void TkcFlatLookAndFeelPainter::DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool,
                                                       TkcBorders ABorders) const {
  ClassicStripBackground(ACanvas, R, ABorders);
}

void TkcFlatLookAndFeelPainter::DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R,
                                                  TkcPainterScrollBarPart APart, TkcPainterButtonState AState) const {
  // Hot is turned into normal before the inherited code sees it, so a scroll bar does not react to
  // the mouse.
  inherited::DrawScrollBarPart(ACanvas, AHorizontal, R, APart, AState == pbsHot ? pbsNormal : AState);
}

// ----- ultra-flat -------------------------------------------------------------------
TColor TkcUltraFlatLookAndFeelPainter::DefaultColor(int32_t Index) const {
  // A dark blue for the one entry that DrawCrossGlyph reads; other entries come from the inherited
  // table.
  return Index == 6 ? 0x00800000 : inherited::DefaultColor(Index);
}

void TkcUltraFlatLookAndFeelPainter::DrawBorder(TkcCanvas* ACanvas, TRect& R) const {
  // One colour for both corners gives a plain line without depth.
  if (!Empty(R)) Frame(ACanvas, R, clBtnShadow, clBtnShadow);
}

TColor TkcUltraFlatLookAndFeelPainter::ButtonFaceColor(TkcPainterButtonState AState) const {
  // Hot and pressed are shown by the face colour here. The other states share the normal face.
  if (AState == pbsHot) return HotLightColor();
  if (AState == pbsPressed) return PressedLightColor();
  return clBtnFace;
}

TRect TkcUltraFlatLookAndFeelPainter::ButtonFocusBounds(TkcCanvas*, const TRect& R) const {
  // One pixel closer to the edge than in the base. The full rect is used when nothing is left.
  const TRect F = Shrunk(R, 3);
  return Empty(F) ? R : F;
}

TRect TkcUltraFlatLookAndFeelPainter::ButtonGroupFrameWidths(int32_t AButtonCount, int32_t AButtonIndex) const {
  // Left, top, right and bottom widths. With three buttons the first gets 2, 2, 1, 2, the middle
  // one 1, 2, 1, 2 and the last 1, 2, 2, 2. A single button adds the extra pixel on the left.
  TRect W{1, 2, 1, 2};
  if (AButtonIndex == 0) ++W.left;
  if (AButtonIndex == AButtonCount - 1 && AButtonCount > 1) ++W.right;
  return W;
}

TColor TkcUltraFlatLookAndFeelPainter::ButtonSymbolColor(TkcPainterButtonState AState) const {
  // A pressed face is tinted with the highlight colour, so the symbol takes the matching text
  // colour.
  return AState == pbsPressed ? clHighlightText : inherited::ButtonSymbolColor(AState);
}

void TkcUltraFlatLookAndFeelPainter::DrawButtonInGroup(TkcCanvas* ACanvas, const TRect& ARect, TColor AColor,
                                                       int32_t AButtonIndex, int32_t AButtonCount,
                                                       TkcPainterButtonState AState) const {
  TRect R = ARect;
  // One pixel is given up at the top, the bottom and the outer ends of the group. That leaves the
  // line free that DrawButtonGroupBorder draws around the whole.
  ++R.top;
  --R.bottom;
  if (AButtonIndex == 0) ++R.left;
  if (AButtonIndex == AButtonCount - 1) --R.right;
  if (Empty(R)) return;
  // At rest the button gets a full frame in the group's colour, which separates it quietly from
  // its neighbours.
  if (AState == pbsNormal || AState == pbsDisabled) {
    Frame(ACanvas, R, AColor, AColor);
  } else {
    // In the other states lines appear only on sides that face another button; at the outer ends
    // the group border already closes the shape.
    if (AButtonIndex != 0) {
      ACanvas->FillSolid(Rect(R.left, R.top, R.left + 1, R.bottom), HotFrameColor());
      ++R.left;
    }
    if (AButtonIndex != AButtonCount - 1) {
      ACanvas->FillSolid(Rect(R.right - 1, R.top, R.right, R.bottom), HotFrameColor());
      --R.right;
    }
  }
  // R has been reduced by whatever lines were drawn, so the face does not cover them.
  ACanvas->FillSolid(R, ButtonFaceColor(AState));
}

void TkcUltraFlatLookAndFeelPainter::DrawButtonBorder(TkcCanvas* ACanvas, const TRect& ARect,
                                                      TkcPainterButtonState AState) const {
  if (Empty(ARect)) return;
  TRect R = ARect;
  switch (AState) {
    case pbsDefault:
      // Two rings in one colour make the default button stand out by a thicker line.
      Frame(ACanvas, R, clWindowFrame, clWindowFrame);
      Frame(ACanvas, R, clWindowFrame, clWindowFrame);
      break;
    case pbsNormal: Frame(ACanvas, R, clBtnText, clBtnText); break;
    // One ring like the normal state, so moving the mouse over the button changes the colour and
    // not the size.
    default: Frame(ACanvas, R, clHighlight, clHighlight);
  }
}

void TkcUltraFlatLookAndFeelPainter::DrawButtonGroupBorder(TkcCanvas* ACanvas, const TRect& R, bool AHighlighted,
                                                           bool ADark) const {
  if (Empty(R)) return;
  // ADark decides first, and the highlight counts only when it is off.
  ACanvas->FrameSolid(R, ADark ? clBtnText : AHighlighted ? HotFrameColor() : clBtnShadow);
}

void TkcUltraFlatLookAndFeelPainter::DrawExpandButton(TkcCanvas* ACanvas, const TRect& R, TColor AColor,
                                                      bool AExpanded) const {
  inherited::DrawExpandButton(ACanvas, R, AColor, AExpanded);
}

void TkcUltraFlatLookAndFeelPainter::DrawCheckBorder(TkcCanvas* ACanvas, const TRect& ARect,
                                                     TkcPainterButtonState AState) const {
  TRect R = ARect;
  Frame(ACanvas, R, clBtnText, clBtnText);
  // As in the flat style, the inner ring is painted in the box colour, so the visible line is one
  // pixel thick.
  Frame(ACanvas, R, CheckButtonColor(AState), CheckButtonColor(AState));
}

void TkcUltraFlatLookAndFeelPainter::DrawHeaderAlternative(
    TkcCanvas* ACanvas, const TRect& ABounds, const TRect& ATextRect, TkcNeighbors ANeighbors, TkcBorders ABorders,
    TkcPainterButtonState AState, TAlignment AAlignHorz, TkcAlignmentVert AAlignVert, bool AMultiLine,
    bool AShowEndEllipsis, std::string_view AText, TFont* AFont, TColor ATextColor, TColor ABkColor,
    const TkcCellBackgroundEvent& OnDrawBackground) const {
  if (Empty(ABounds)) return;
  // Background and text share one rect here, the text rect less one pixel, while the normal header
  // gives the background its own bounds.
  DrawCellContent(ACanvas, Shrunk(ATextRect, 1), Shrunk(ATextRect, 1), OnDrawBackground, ABkColor, ATextColor, AFont,
                  AText, AAlignHorz, AAlignVert, AMultiLine, AShowEndEllipsis);
  // Drawn after the content, so the fill cannot cover the lines.
  DrawHeaderBorder(ACanvas, Shrunk(ABounds, 1), ANeighbors, ABorders);
}

void TkcUltraFlatLookAndFeelPainter::DrawHeaderBorder(TkcCanvas* ACanvas, const TRect& R, TkcNeighbors,
                                                      TkcBorders ABorders) const {
  if (Empty(R)) return;
  // Left and top lines are optional, right and bottom ones are not. A header's right line thus
  // also serves as the left line of the next one.
  if (ABorders.Contains(bLeft)) ACanvas->FillSolid(Rect(R.left, R.top, R.left + 1, R.bottom), clBtnText);
  if (ABorders.Contains(bTop)) ACanvas->FillSolid(Rect(R.left, R.top, R.right, R.top + 1), clBtnText);
  ACanvas->FillSolid(Rect(R.right - 1, R.top, R.right, R.bottom), clBtnText);
  ACanvas->FillSolid(Rect(R.left, R.bottom - 1, R.right, R.bottom), clBtnText);
}

void TkcUltraFlatLookAndFeelPainter::DrawSortMark(TkcCanvas* ACanvas, const TRect& R, bool AAscendingSorting) const {
  // Equal colours for both slopes give a flat mark.
  SortTriangle(ACanvas, R, SortMarkExtent(), AAscendingSorting, clBtnShadow, clBtnShadow);
}

// Leaves out left and top where a neighbour's right or bottom line already marks the border, so
// the line is not doubled.
TkcBorders TkcUltraFlatLookAndFeelPainter::HeaderEdges(TkcNeighbors ANeighbors) const {
  TkcBorders B = kcAllBorders;
  if (ANeighbors.Contains(bLeft)) B.Exclude(bLeft);
  if (ANeighbors.Contains(bTop)) B.Exclude(bTop);
  return B;
}

void TkcUltraFlatLookAndFeelPainter::DrawFooterBorder(TkcCanvas* ACanvas, const TRect& R) const {
  if (Empty(R)) return;
  // Right and bottom lines only; the top and left sides stay open.
  ACanvas->FillSolid(Rect(R.right - 1, R.top, R.right, R.bottom), FooterSeparatorColor());
  ACanvas->FillSolid(Rect(R.left, R.bottom - 1, R.right, R.bottom), FooterSeparatorColor());
}

void TkcUltraFlatLookAndFeelPainter::DrawFooterCellBorder(TkcCanvas* ACanvas, const TRect& R) const {
  if (!Empty(R)) ACanvas->FrameSolid(R, FooterSeparatorColor());
}

void TkcUltraFlatLookAndFeelPainter::DrawDropDownButton(TkcCanvas* ACanvas, const TRect& ARect,
                                                        TkcPainterButtonState AState, bool AHighlighted) const {
  if (Empty(ARect)) return;
  TRect R = ARect;
  // The state shows in the frame and face colours; the arrow does not move.
  const TColor F = FrameColorOfState(AState);
  Frame(ACanvas, R, F, F);
  ACanvas->FillSolid(R, ButtonFaceColor(AState));
  DrawDropDownArrow(ACanvas, R, AHighlighted ? 0x00FF0000 : clBtnText);
}

void TkcUltraFlatLookAndFeelPainter::DrawTabEdge(TkcCanvas* ACanvas, const TRect& ARect, int32_t ASide, TkcBorders,
                                                 bool AVertical) const {
  TRect R = ARect;
  // Picks the right side of a horizontal tab and the bottom side of a vertical one, which get the
  // darker colour.
  const bool Dark = (!AVertical && ASide == 2) || (AVertical && ASide == 3);
  // Ends the line above the strip's own frame, so the two do not overlap.
  if (!AVertical && ASide == 2) R.bottom -= TabFrameWidth(false);
  ACanvas->FillSolid(R, Dark ? TabDarkEdgeColor() : TabEdgeColor());
}

void TkcUltraFlatLookAndFeelPainter::DrawTabStripBackground(TkcCanvas* ACanvas, const TRect& R, bool AVertical,
                                                            TkcBorders ABorders) const {
  // The frame width depends on the direction, where the other two styles use one pixel.
  ACanvas->DrawComplexFrame(R, TabEdgeColor(), TabEdgeColor(), ABorders, TabFrameWidth(AVertical));
}

void TkcUltraFlatLookAndFeelPainter::DrawScrollBarPart(TkcCanvas* ACanvas, bool AHorizontal, const TRect& R,
                                                       TkcPainterScrollBarPart APart,
                                                       TkcPainterButtonState AState) const {
  if (Empty(R) || (APart == pspThumb && AState == pbsDisabled) || APart == pspNone) return;
  if (APart == pspPageUp || APart == pspPageDown) {
    DrawTrack(ACanvas, R, AState);
    return;
  }
  DrawButton(ACanvas, R, "", AState);
  // The arrow gets the full rect, not the inside of the frame as in the base, so it comes out a
  // little larger.
  if (APart != pspThumb) DrawButtonArrow(ACanvas, R, LineArrow(AHorizontal, APart), AState);
}

// The large button and its view.
#include "bars/kdBarExtItems_Large.h"

#include <algorithm>

#include "bars/kdBarExtItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarWindows.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "platform/Keyboard.h"
#include "platform/win32.h"

// Measures and draws a toolbar button with a large glyph and an optional caption on one of its
// four sides. The item keeps the settings and reports changes through TellViews, after which a
// view realigns or repaints. FindGlyph chooses the picture for both measuring and painting, and
// the size is worked out for an upright button, then swapped where the bar turns its captions.
// Outside a toolbar the view behaves as an ordinary button. The small and large image indexes can
// follow each other: FSyncing stops the circle, and the Read flags record which of the properties
// have been set during loading.
KLV_CLASS_IMPL(TkdBarLargeButton)
KLV_CLASS_IMPL(TkdBarLargeButtonControl)

// ---- item ------------------------------------------------------------------------------

TkdBarLargeButton::TkdBarLargeButton(TComponent* AOwner) : TkdBarButton(AOwner) {
  ExtItemsInitialization();
  FHotGlyph = std::make_unique<TBitmap>();
  // The event also catches changes made directly on the bitmap that the item hands out, not only
  // those through SetHotGlyph.
  FHotGlyph->OnChange = TNotifyEvent([this](TObject*) { HotImageChanged(); });
  FLargeGlyph = std::make_unique<TBitmap>();
  FLargeGlyph->OnChange = TNotifyEvent([this](TObject*) { LargeImageChanged(); });
}

TkdBarLargeButton::~TkdBarLargeButton() {
  // The handlers capture this object, so they are removed before the bitmaps are destroyed.
  FHotGlyph->OnChange = nullptr;
  FLargeGlyph->OnChange = nullptr;
}

// Kind 0 means that the layout changed; any other value means a picture, and 1 and 2 are treated
// alike. Links without a view of this type are skipped by the cast.
void TkdBarLargeButton::TellViews(int32_t Kind) {
  if (IsLoadingItem()) return;
  for (int32_t I = 0; I < GetLinkCount(); ++I)
    if (auto* V = dynamic_cast<TkdBarLargeButtonControl*>(GetLink(I)->GetControl())) {
      if (Kind == 0)
        V->LayoutChanged();
      else
        V->ImageChanged();
    }
}

void TkdBarLargeButton::SetAutoGrayScale(bool Value) {
  if (FAutoGrayScale == Value) return;
  FAutoGrayScale = Value;
  // Graying doesn't alter the size, so the views are updated without TellViews.
  if (!IsLoadingItem()) UpdateViews();
}

void TkdBarLargeButton::SetGlyphLayout(TkdBarGlyphLayout Value) {
  if (FGlyphLayout == Value) return;
  FGlyphLayout = Value;
  TellViews(0);
}

void TkdBarLargeButton::SetHeight(int32_t Value) {
  // 0 is allowed and means that the view measures itself; negative values are ignored.
  if (Value < 0 || FHeight == Value) return;
  FHeight = Value;
  TellViews(0);
}

void TkdBarLargeButton::SetWidth(int32_t Value) {
  if (Value < 0 || FWidth == Value) return;
  FWidth = Value;
  TellViews(0);
}

void TkdBarLargeButton::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  TellViews(0);
}

// Assigns into the item's own bitmap instead of replacing it, so the OnChange handler stays
// attached.
void TkdBarLargeButton::SetHotGlyph(TBitmap* Value) { FHotGlyph->Assign(Value); }

void TkdBarLargeButton::SetLargeGlyph(TBitmap* Value) { FLargeGlyph->Assign(Value); }

void TkdBarLargeButton::SetHotImageIndex(int32_t Value) {
  if (FHotImageIndex == Value) return;
  FHotImageIndex = Value;
  HotImageChanged();
}

void TkdBarLargeButton::SetLargeImageIndex(int32_t Value) {
  // Set before the test for equality, so a loaded value equal to the default counts as read too. A
  // value that only follows the small index doesn't count.
  if (IsLoadingItem() && !FSyncing) FLargeImageIndexRead = true;
  if (FLargeImageIndex == Value) return;
  FLargeImageIndex = Value;
  LargeImageChanged();
}

void TkdBarLargeButton::SetSyncImageIndex(bool Value) {
  if (IsLoadingItem() && !FSyncing) FSyncImageIndexRead = true;
  if (FSyncImageIndex == Value) return;
  FSyncImageIndex = Value;
  // Turning syncing on carries the large index over to the small one; turning it off leaves both
  // as they are.
  if (Value) LargeImageChanged();
}

void TkdBarLargeButton::SetImageIndex(int32_t Value) {
  const bool Loading = IsLoadingItem();
  if (Loading && !FSyncing) FImageIndexRead = true;
  TkdBarButton::SetImageIndex(Value);
  // A call from LargeImageChanged ends here, or it would switch off the very syncing it serves.
  if (FSyncing) return;
  // When only ImageIndex 5 is loaded, the large index is still -1 and becomes 5 as well. A syncing
  // property already loaded as false prevents this.
  if (Loading && FLargeImageIndex == -1 && (FSyncImageIndex || !FSyncImageIndexRead)) {
    TScopedValue Following(FSyncing, true);
    SetLargeImageIndex(Value);
  } else if (!FSyncImageIndexRead) {
    // A small image of its own: the large one no longer sets it.
    FSyncImageIndex = false;
  }
}

void TkdBarLargeButton::LargeImageChanged() {
  if (!FSyncing && FSyncImageIndex) {
    // With both indexes given by the form, neither is overwritten; equality decides whether
    // syncing goes on. ImageIndex 4 followed by LargeImageIndex 7 switches it off and keeps both
    // values.
    if (IsLoadingItem() && FImageIndexRead) {
      FSyncImageIndex = FLargeImageIndex == GetImageIndex();
    } else {
      // The flag makes SetImageIndex stop after setting the small index.
      TScopedValue Following(FSyncing, true);
      SetImageIndex(FLargeImageIndex);
    }
  }
  TellViews(2);
}

void TkdBarLargeButton::HotImageChanged() { TellViews(1); }

bool TkdBarLargeButton::CanAccelerate(const TkdBarItemLink* Link) const {
  TCustomkdBarControl* W = Link ? Link->GetBarControl() : nullptr;
  // A hidden caption shows no accelerator mark on a toolbar. In a menu the setting is ignored.
  if (!FShowCaption && W && !W->IsMenuWindow()) return false;
  return TkdBarButton::CanAccelerate(Link);
}

void TkdBarLargeButton::Loaded() {
  TkdBarButton::Loaded();
  // The flags describe one loading only. FSyncImageIndexRead left set would keep a later
  // SetImageIndex from ending the syncing.
  FImageIndexRead = FLargeImageIndexRead = FSyncImageIndexRead = false;
}

// ---- view ------------------------------------------------------------------------------

namespace {

// The height of a text in the bar window's font.
int32_t LargeButtonTextHeight(TCustomkdBarControl* Window, const char* Text) {
  // The screen's device context is enough for measuring, so the bar needs no window handle yet.
  // The old font goes back in before the context is released.
  HDC DC = GetDC(nullptr);
  HFONT Font = Window ? Window->TextFont() : nullptr;
  HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
  SIZE S{0, 0};
  GetTextExtentPoint32(DC, Text, static_cast<int>(std::char_traits<char>::length(Text)), &S);
  if (Old) SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return S.cy;
}

}  // namespace

TkdBarLargeButton* TkdBarLargeButtonControl::Large() const { return dynamic_cast<TkdBarLargeButton*>(Item()); }

TkdBarControl* TkdBarLargeButtonControl::Toolbar() const {
  // Null unless the item is a large button and the window a toolbar. The measuring and painting
  // methods test this first, which is why they can use Large() afterwards without a check.
  return Large() ? dynamic_cast<TkdBarControl*>(FParent) : nullptr;
}

bool TkdBarLargeButtonControl::Rotated() const { return Toolbar() && Toolbar()->Rotates(); }

bool TkdBarLargeButtonControl::DrawsBorder() const { return Large() && Large()->GetLowered(); }

TCustomImageList* TkdBarLargeButtonControl::LargeImagesOfState() const {
  TkdBarManager* M = GetBarManager();
  if (!M) return nullptr;
  // The disabled list is used only if the manager has one; otherwise a disabled button shows its
  // normal large image.
  if (!GetEnabled() && M->GetDisabledLargeImages()) return M->GetDisabledLargeImages();
  return M->GetLargeImages();
}

TkdBarLargeGlyph TkdBarLargeButtonControl::FindGlyph(bool HotFirst) const {
  TkdBarLargeGlyph G;
  TkdBarLargeButton* B = Large();
  TkdBarManager* M = GetBarManager();
  if (!B) return G;
  // An index outside the list counts as no image, so the search goes on to the next source.
  auto Valid = [](TCustomImageList* L, int32_t I) { return L && I >= 0 && I < L->GetCount(); };
  auto TryLarge = [&] {
    if (!B->GetLargeGlyph()->GetEmpty()) {
      G.Bitmap = B->GetLargeGlyph();
    } else if (TCustomImageList* L = LargeImagesOfState(); Valid(L, B->GetLargeImageIndex())) {
      G.Images = L;
      G.Index = B->GetLargeImageIndex();
    }
    return G.Bitmap || G.Images;
  };
  auto TryHot = [&] {
    if (!B->GetHotGlyph()->GetEmpty()) {
      G.Bitmap = B->GetHotGlyph();
    } else if (TCustomImageList* L = M ? M->GetHotImages() : nullptr; Valid(L, B->GetHotImageIndex())) {
      G.Images = L;
      G.Index = B->GetHotImageIndex();
    }
    return G.Bitmap || G.Images;
  };
  // The second source is tried only if the first gave nothing, so the result comes from one of
  // them. Within a source the bitmap goes before the image list.
  G.Found = HotFirst ? (TryHot() || TryLarge()) : (TryLarge() || TryHot());
  if (G.Bitmap) {
    G.Size = SIZE{G.Bitmap->GetWidth(), G.Bitmap->GetHeight()};
    G.HasSize = true;
  } else {
    // No picture was found, but the size of an image list is still reported, so a button without
    // an image measures like its neighbours. Found stays false.
    TCustomImageList* L = G.Images ? G.Images : LargeImagesOfState();
    if (!L && M) L = M->GetHotImages();
    if (L) {
      G.Size = SIZE{L->GetWidth(), L->GetHeight()};
      G.HasSize = true;
    }
  }
  return G;
}

int32_t TkdBarLargeButtonControl::GetArrowWidth() const {
  if (!Toolbar()) return TkdBarButtonControl::GetArrowWidth();
  return PainterOfWindow(FParent)->LargeButtonArrowSize(GetBarManager());
}

int32_t TkdBarLargeButtonControl::GetThickness() {
  TkdBarLargeButton* B = Large();
  if (!Toolbar()) return TkdBarButtonControl::GetThickness();
  if (B->GetHeight() != 0) return B->GetHeight();
  int32_t H = 26;
  // Measured with the normal glyph first, as in GetLength, so that the size doesn't depend on
  // whether the button is hot.
  const TkdBarLargeGlyph G = FindGlyph(false);
  // The glyph itself isn't turned, so its width counts across a turned button. A glyph of 32 by 32
  // gives 38; text 13 high adds 14 when above or below it, making 52, and fits within the 38 when
  // beside it.
  if (G.HasSize) H = (Rotated() && B->GetShowCaption() ? G.Size.cx : G.Size.cy) + 6;
  if (B->GetShowCaption()) {
    const int32_t Text = LargeButtonTextHeight(FParent, "Qq");
    if (B->GetGlyphLayout() == glLeft || B->GetGlyphLayout() == glRight)
      H = std::max(H, Text + 6);
    else
      H += Text + 1;
  }
  if (DrawsBorder()) H += 2 * PainterOfWindow(FParent)->ButtonBorderSize();
  return H;
}

int32_t TkdBarLargeButtonControl::GetLength() {
  TkdBarLargeButton* B = Large();
  if (!Toolbar()) return TkdBarButtonControl::GetLength();
  if (B->GetWidth() != 0) return B->GetWidth();
  int32_t W = 30;
  const TkdBarLargeGlyph G = FindGlyph(false);
  // A glyph 32 wide gives 42. A caption of 60 above or below needs max(42, 76) = 76; beside the
  // glyph it adds 66, making 108.
  if (G.HasSize) W = (Rotated() && B->GetShowCaption() ? G.Size.cy : G.Size.cx) + 10;
  if (B->GetShowCaption()) {
    const int32_t Text = ShownCaptionWidth(FParent, GetCaption());
    if (B->GetGlyphLayout() == glTop || B->GetGlyphLayout() == glBottom)
      W = std::max(W, Text + 16);
    else
      W += Text + 6;
  }
  if (DrawsBorder()) W += 2 * PainterOfWindow(FParent)->ButtonBorderSize();
  return W;
}

int32_t TkdBarLargeButtonControl::GetHeight() {
  if (!Toolbar()) return TkdBarButtonControl::GetHeight();
  // Only a button with a caption is turned; without one it stays upright on a turning bar as well.
  return Rotated() && Large()->GetShowCaption() ? GetLength() : GetThickness();
}

int32_t TkdBarLargeButtonControl::GetWidth() {
  if (!Toolbar()) return TkdBarButtonControl::GetWidth();
  int32_t W = Rotated() && Large()->GetShowCaption() ? GetThickness() : GetLength();
  // Added to the width even when the button is turned, because Paint cuts the arrow off the right
  // edge in both cases.
  if (Large()->GetButtonStyle() == bsDropDown) W += GetArrowWidth();
  return W;
}

void TkdBarLargeButtonControl::LayoutChanged() {
  if (Toolbar()) Realign();
}

void TkdBarLargeButtonControl::ImageChanged() {
  TkdBarLargeButton* B = Large();
  if (!Toolbar()) return;
  // A fixed size stays: only the face changes.
  if (B->GetWidth() != 0 && B->GetHeight() != 0)
    Repaint();
  else
    Realign();
}

void TkdBarLargeButtonControl::Paint(HDC DC, const RECT& R, int32_t PaintType) {
  TkdBarLargeButton* B = Large();
  // In a menu the ordinary button painting applies, just as the measuring methods fall back
  // without a toolbar.
  if (!Toolbar() || PaintType == 1) {
    TkdBarButtonControl::Paint(DC, R, PaintType);
    return;
  }
  if (R.right <= R.left || R.bottom <= R.top) return;
  TkdBarViewPaint P(this, DC, PaintType);
  TkdBarPaintView& V = P.View;
  const bool Turned = PaintType == 2;
  const bool Caption = B->GetShowCaption();
  V.Down = B->GetDown();
  V.DroppedDown = DroppedDown();
  V.ButtonStyle = B->GetButtonStyle();
  V.PaintStyle = psStandard;
  RECT View = R;
  if (DrawsBorder()) P.Painter->DrawViewFrame(V, DC, View);
  RECT Face = View, Arrow{};
  if (V.ButtonStyle == bsDropDown) {
    Arrow = View;
    // The same width that GetWidth added, so the face keeps its measured size.
    Arrow.left = View.right - GetArrowWidth();
    Face.right = Arrow.left;
  }
  RECT C = Face;
  InflateRect(&C, -1, -1);
  TkdBarButtonState S;
  S.Hot = V.Hot;
  S.Down = V.Down;
  S.DroppedDown = V.DroppedDown;
  // Pressed while held under the cursor on an active bar with nothing dropped down, while hot as
  // the window's pressed control, while down, or while executing. The last two don't count for
  // checked buttons, whose Down goes to the painter separately.
  S.Pressed = (V.Hot && FParent->IsActive() && IsPressedUnderCursor() && !V.DroppedDown) ||
              (FParent->GetPressedControl() == this && V.Hot) || (V.Down && V.ButtonStyle != bsChecked) ||
              (IsExecuting() && V.ButtonStyle != bsChecked);
  P.Painter->ShiftPressedContent(V, S.Pressed, C);

  // A hot button looks for its hot picture first and falls back on the large one.
  const TkdBarLargeGlyph G = FindGlyph(V.Hot);
  V.Glyph = G.Bitmap;
  V.Images = G.Bitmap ? nullptr : G.Images;
  V.ImageIndex = G.Index;
  V.GrayScale = !V.Hot && V.Enabled && B->GetAutoGrayScale();
  // Without a picture a space of 20 by 20 is kept, so the caption still finds its place beside it.
  const LONG W = G.Found ? G.Size.cx : 20, H = G.Found ? G.Size.cy : 20;
  const LONG MidX = (C.left + C.right - W) / 2, MidY = (C.top + C.bottom - H) / 2;
  // The place used without a caption. In a borderless button of 42 by 38, a glyph of 32 by 32
  // starts at (5, 3) and leaves the same 5 and 3 on the far sides, since C lies 1 inside the face.
  POINT At{C.left + 4, C.top + 2};
  if (Caption) {
    const TkdBarGlyphLayout L = B->GetGlyphLayout();
    if (!Turned) {
      At = L == glTop      ? POINT{MidX, C.top + 2}
           : L == glBottom ? POINT{MidX, C.bottom - 2 - H}
           : L == glLeft   ? POINT{C.left + 4, MidY}
                           : POINT{C.right - 4 - W, MidY};
    } else {
      // The layout turns a quarter clockwise with the text: top goes to the right edge, bottom to
      // the left, left to the top and right to the bottom.
      At = L == glTop      ? POINT{C.right - 2 - W, MidY}
           : L == glBottom ? POINT{C.left + 2, MidY}
           : L == glLeft   ? POINT{MidX, C.top + 4}
                           : POINT{MidX, C.bottom - 4 - H};
    }
  }
  const RECT GlyphRect{At.x, At.y, At.x + W, At.y + H};
  P.Painter->DrawButton(V, Face, S, G.Found, GlyphRect);

  if (Caption) {
    RECT T = C;
    // Stays 1 for a glyph above or below the text; a glyph at the left or right changes it to 0 or
    // 2.
    int32_t Align = 1;
    switch (B->GetGlyphLayout()) {
      case glLeft:
        (Turned ? T.top : T.left) = (Turned ? GlyphRect.bottom : GlyphRect.right) + 3;
        Align = 0;
        break;
      case glRight:
        (Turned ? T.bottom : T.right) = (Turned ? GlyphRect.top : GlyphRect.left) - 3;
        Align = 2;
        break;
      case glTop:
        // The text gets what the glyph leaves over, on the side facing it after the turn.
        if (Turned)
          T.right = GlyphRect.left;
        else
          T.top = GlyphRect.bottom;
        break;
      case glBottom:
        if (Turned)
          T.left = GlyphRect.right;
        else
          T.bottom = GlyphRect.top;
        break;
    }
    P.Painter->DrawItemText(V, DC, false, false, Turned, IsCaptionHighlighted(S.Pressed), V.Enabled, Align, T,
                            P.Caption);
  }
  if (V.ButtonStyle == bsDropDown) {
    TkdBarButtonState ArrowState = S;
    // The arrow looks pressed only while the menu is dropped down, not when the face is being
    // clicked.
    ArrowState.Pressed = V.DroppedDown;
    // The arrow can be disabled by itself while the face stays enabled, but not the other way
    // round.
    const bool ArrowEnabled = V.Enabled && B->GetDropDownEnabled();
    P.Painter->DrawButtonArrowPart(V, DC, Arrow, P.Painter->ButtonBackgroundBrush(V, ArrowState), COLOR_BTNTEXT, V.Hot,
                                   V.DroppedDown, V.DroppedDown, V.DroppedDown, ArrowEnabled);
  }
}

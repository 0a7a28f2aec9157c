// The shared drawing routines of the command bars (see kdBarDraw.h).
//
// The glyph drawer works on 32-bit DIB sections and changes their pixels directly: the
// transparent colour is decided on the untouched glyph, so tinting, greying or fading
// can never turn a glyph pixel into a "transparent" one, and compositing by hand keeps a
// glyph right on a black button face, where mask raster operations would need their
// order swapped.
#include "bars/kdBarDraw.h"

#include <algorithm>
#include <vector>

#include "bars/kdBarDib.h"
#include "bars/kdBarPaintersUtil.h"
#include "classlib/DropShadow.h"
#include "lookandfeel/kdCommon.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/win32_uxtheme.h"
#include "platform/win32_kernel.h"

using kdbar::TDibStore;

namespace {

// Null means the brush has not been made yet. CheckedPatternBrush hands out this very handle, so
// callers must not delete it or keep it across FreeCheckedPatternBrush or RefreshDeviceConsts.
HBRUSH GCheckedPatternBrush = nullptr;

// Glyph painting runs for every button of every paint: its two surfaces (the face and
// the glyph) are kept between calls and grown when a bigger one is asked for, so a paint
// makes no bitmap, DC or heap block of its own. Surfaces beyond the bound are made for
// the call alone (a huge face is not kept for the life of the program).
constexpr int64_t kKeptSurfacePixels = 512 * 512;
// DrawItemGlyph uses slot 0 for the face and slot 1 for the glyph. Two surfaces alive at once need
// different slots, or they would write into the same pixels.
TDibStore& KeptSurface(int Slot) {
  static TDibStore Slots[2];
  return Slots[Slot];
}

// A 32-bit top-down surface of W x H (inside a kept store of at least that size, or its
// own), with direct pixel access.
class TDibSurface {
 public:
  // A kept store grows in each dimension separately: one of 16 x 100 asked for 100 x 16 becomes
  // 100 x 100, so it serves both shapes afterwards. Its pixels are left over from the previous
  // use, so the caller has to paint the surface before reading it.
  TDibSurface(int W, int H, int Slot) : FW(W), FH(H) {
    if (int64_t(W) * H <= kKeptSurfacePixels) {
      TDibStore& K = KeptSurface(Slot);
      if (K.W < W || K.H < H) {
        const int NW = std::max(K.W, W), NH = std::max(K.H, H);
        K.Free();
        if (!K.Make(NW, NH)) K.Free();
      }
      FStore = &K;
    } else {
      if (!FOwn.Make(W, H)) FOwn.Free();
      FStore = &FOwn;
    }
    // Rows are spaced by the width of the store, not of the surface: a 16-pixel surface in a
    // 64-pixel store has its second row at index 64.
    FStride = FStore->W;
  }
  // A surface of its own, freed with it.
  TDibSurface(int W, int H) : FW(W), FH(H) {
    if (!FOwn.Make(W, H)) FOwn.Free();
    FStore = &FOwn;
    FStride = FStore->W;
  }
  // Only an own store is released here; a kept one has to outlive the surface.
  ~TDibSurface() { FOwn.Free(); }
  TDibSurface(const TDibSurface&) = delete;
  TDibSurface& operator=(const TDibSurface&) = delete;

  // Get, Set and Fill use Bits without a check, so this must be tested after construction and
  // before any of them.
  bool Valid() const { return FStore->Bits && FStore->DC && FStore->Old; }
  HDC DC() const { return FStore->DC; }
  // The top byte of a pixel is no part of its colour; masking it off lets two pixels be compared
  // directly, as the glyph mask does.
  uint32_t Get(int X, int Y) const { return FStore->Bits[Y * FStride + X] & 0xFFFFFF; }
  void Set(int X, int Y, uint32_t P) { FStore->Bits[Y * FStride + X] = P & 0xFFFFFF; }
  // Tests against the requested size, since a kept store may be larger and a write beyond FW or FH
  // would go unnoticed. Get and Set do not check for themselves.
  bool Inside(int X, int Y) const { return X >= 0 && Y >= 0 && X < FW && Y < FH; }
  void Fill(uint32_t P) {
    for (int Y = 0; Y < FH; ++Y) std::fill(FStore->Bits + Y * FStride, FStore->Bits + Y * FStride + FW, P & 0xFFFFFF);
  }

 private:
  int FW, FH, FStride = 0;
  TDibStore FOwn;
  TDibStore* FStore = nullptr;
};

// A COLORREF holds red in its low byte, a DIB pixel holds blue there, so the outer bytes change
// places: RGB(255, 128, 0) is 0x0080FF and becomes 0xFF8000.
constexpr uint32_t PixelOf(COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); }
constexpr int Red(uint32_t P) { return (P >> 16) & 0xFF; }
constexpr int Green(uint32_t P) { return (P >> 8) & 0xFF; }
constexpr int Blue(uint32_t P) { return P & 0xFF; }
// Nothing is clamped: a channel outside 0..255 would spill into its neighbour.
constexpr uint32_t MakePixel(int R, int G, int B) {
  return (static_cast<uint32_t>(R) << 16) | (static_cast<uint32_t>(G) << 8) | static_cast<uint32_t>(B);
}

// LineTo leaves out the end point, which the coordinates in DrawArrowOfSize count on.
void Line(HDC DC, int X1, int Y1, int X2, int Y2) {
  MoveToEx(DC, X1, Y1, nullptr);
  LineTo(DC, X2, Y2);
}

}  // namespace

// ---- Shared state ----------------------------------------------------------------------

HBRUSH CheckedPatternBrush() {
  if (!GCheckedPatternBrush) {
    const uint32_t Face = PixelOf(GetSysColor(COLOR_BTNFACE));
    const uint32_t Light = PixelOf(GetSysColor(COLOR_BTNHIGHLIGHT));
    uint32_t Pattern[64];
    for (int Y = 0; Y < 8; ++Y)
      for (int X = 0; X < 8; ++X) Pattern[Y * 8 + X] = ((X + Y) % 2 == 0) ? Face : Light;
    HBITMAP Bitmap = CreateBitmap(8, 8, 1, 32, Pattern);
    GCheckedPatternBrush = CreatePatternBrush(Bitmap);
    // The brush keeps its own copy of the pattern, so the bitmap can go at once.
    DeleteObject(Bitmap);
  }
  return GCheckedPatternBrush;
}

void FreeCheckedPatternBrush() {
  if (GCheckedPatternBrush) DeleteObject(GCheckedPatternBrush);
  GCheckedPatternBrush = nullptr;
}

// The pattern brush has the system colours baked into its pixels, so it is stale once they change.
// It must be freed first, because CheckedPatternBrush returns an existing brush as it is.
void RefreshDeviceConsts() {
  RefreshScreenColourBits();
  FreeCheckedPatternBrush();
  CheckedPatternBrush();
}

// One depth for the glyphs and the shadows.
int32_t ScreenBitsPerPixel() { return ScreenColourBits(); }

// Changes the depth that DrawItemGlyph reads, and so whether idle flat glyphs are faded (only
// above 8 bits).
void SetScreenBitsPerPixelForTest(int32_t Bits) { SetScreenColourBitsForTest(Bits); }

// ---- Clipping and colours --------------------------------------------------------------

void SaveClipRgn(HDC DC, HRGN& Rgn, bool& Exists) {
  // GetClipRgn copies into a region that must already exist, hence the empty one. It returns 1
  // only when the DC has a clip region; for 0 (none) and -1 (error) Exists is false and the
  // restore removes clipping altogether.
  Rgn = CreateRectRgn(0, 0, 0, 0);
  Exists = GetClipRgn(DC, Rgn) == 1;
}

// Ends what SaveClipRgn began and frees its region. SelectClipRgn works with a copy, so deleting
// the handle right afterwards is allowed.
void RestoreClipRgn(HDC DC, HRGN& Rgn, bool Exists) {
  SelectClipRgn(DC, Exists ? Rgn : nullptr);
  if (Rgn) DeleteObject(Rgn);
  Rgn = nullptr;
}

// Can only narrow the current clipping, never widen it; callers here put it between SaveClipRgn
// and RestoreClipRgn.
void AddClipRect(HDC DC, const RECT& R) { IntersectClipRect(DC, R.left, R.top, R.right, R.bottom); }

// Changes the caller's region in place; CombineRgn allows the target to be one of its sources.
void ExcludeRectFromRegion(HRGN Rgn, const RECT& R) {
  HRGN Cut = CreateRectRgnIndirect(&R);
  CombineRgn(Rgn, Rgn, Cut, RGN_DIFF);
  DeleteObject(Cut);
}

// ColorToRGB resolves system colours first, then the screen DC gives the nearest colour it can
// show, which differs from the input only on a display with limited colours.
TColor GetRealColor(TColor Color) {
  HDC Screen = GetDC(nullptr);
  const COLORREF Result = GetNearestColor(Screen, ColorToRGB(Color));
  ReleaseDC(nullptr, Screen);
  return static_cast<TColor>(Result);
}

void FrameHighlight(HDC DC, const RECT& R) { FrameRect(DC, &R, GetSysColorBrush(COLOR_HIGHLIGHT)); }

// ---- Glyphs ----------------------------------------------------------------------------

uint32_t TintGlyphPixel(uint32_t Pixel, COLORREF Tint) {
  // The weights add up to 256, so the shift brings the brightness back to 0..255.
  const int G = (77 * Red(Pixel) + 151 * Green(Pixel) + 28 * Blue(Pixel)) >> 8;
  // K is the grey share, already multiplied by its weight of 64; the tint has the other 192 of
  // 256. The grey is lightened first: brightness 0 gives 63 and 255 stays 255. With a black tint a
  // black pixel becomes 15 and a white one 63; a white tint on a white pixel gives exactly 255, so
  // no channel overflows.
  const int K = ((G * 192 + 16320) >> 8) * 64;
  const int TR = Tint & 0xFF, TG = (Tint >> 8) & 0xFF, TB = (Tint >> 16) & 0xFF;
  return MakePixel((TR * 192 + K) >> 8, (TG * 192 + K) >> 8, (TB * 192 + K) >> 8);
}

uint32_t GreyGlyphPixel(uint32_t Pixel) {
  // A plain average without brightness weights: pure red, green and blue all become 85.
  const int V = (Red(Pixel) + Green(Pixel) + Blue(Pixel)) / 3;
  return MakePixel(V, V, V);
}

uint32_t FadeGlyphPixel(uint32_t Pixel) {
  // Moves each channel three tenths of the way to white: 0 becomes 77 (76.5 rounded) and 255
  // stays.
  auto Fade = [](int C) { return C + MulDiv(255 - C, 3, 10); };
  return MakePixel(Fade(Red(Pixel)), Fade(Green(Pixel)), Fade(Blue(Pixel)));
}

// Builds the item off screen and copies it to the DC in one step, so no half-painted state shows.
// The face goes into one surface and the glyph into another; the mask is taken from the glyph, the
// glyph is recoloured for its state, and then it is composited onto the face pixel by pixel.
void DrawItemGlyph(const TkdGlyphDrawParams& P) {
  if (RectWidth(P.FaceRect) <= 0 || RectHeight(P.FaceRect) <= 0 || !P.DC) return;
  // Only the part of the face the DC can show is worked on: a huge face (a row as high as
  // a screen turned into a glyph square) costs no more than what is visible of it.
  RECT Clip{}, Face = P.FaceRect;
  // From here on surface coordinates count from the corner of the clipped Face, not of P.FaceRect.
  if (GetClipBox(P.DC, &Clip) == NULLREGION || !IntersectRect(&Face, &P.FaceRect, &Clip)) return;
  const int FW = RectWidth(Face), FH = RectHeight(Face);
  TDibSurface Surface(FW, FH, 0);
  if (!Surface.Valid()) return;
  RECT FaceLocal{0, 0, FW, FH};
  // The kept surface still shows an earlier item, so the face has to cover it completely: either
  // with what the DC shows now or with the brush. A caller that does not set TransparentFace must
  // therefore supply FaceBrush.
  if (P.TransparentFace)
    BitBlt(Surface.DC(), 0, 0, FW, FH, P.DC, Face.left, Face.top, SRCCOPY);
  else if (P.FaceBrush)
    FillRect(Surface.DC(), &FaceLocal, P.FaceBrush);

  const bool HasBitmap = P.Bitmap && !P.Bitmap->GetEmpty();
  // A non-empty bitmap wins over the image list. With an index out of range there is no glyph, and
  // the face alone is painted.
  const bool HasImage = !HasBitmap && P.ImageList && P.ImageIndex >= 0 && P.ImageIndex < P.ImageList->GetCount();
  int GW = 0, GH = 0;
  if (HasBitmap) {
    GW = P.Bitmap->GetWidth();
    GH = P.Bitmap->GetHeight();
  } else if (HasImage) {
    GW = P.ImageList->GetWidth();
    GH = P.ImageList->GetHeight();
  }
  if (GW > 0 && GH > 0) {
    TDibSurface Glyph(GW, GH, 1);
    if (Glyph.Valid()) {
      // A disabled glyph without a tint is not shown in its own colours, only as a silhouette made
      // from the mask.
      const bool ColourPath = P.Enabled || P.TintColor != clNone;
      if (HasImage) {
        // The image is drawn over a known colour so that the pixels it leaves uncovered can be
        // recognised. With white under a disabled image, its own white pixels drop out of the
        // silhouette as well.
        Glyph.Fill(PixelOf(ColorToRGB(ColourPath ? P.ImageBkColor : clWhite)));
        ImageList_Draw(P.ImageList->GetHandle(), P.ImageIndex, Glyph.DC(), 0, 0, ILD_NORMAL);
      } else {
        BitBlt(Glyph.DC(), 0, 0, GW, GH, P.Bitmap->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
      }
      // The mask: what is not the transparent colour (the bottom-left pixel; white under
      // a disabled image-list image) is glyph.
      const uint32_t Transparent = (HasImage && !ColourPath) ? 0xFFFFFFu : Glyph.Get(0, GH - 1);
      static std::vector<uint8_t> Opaque;  // kept between calls, as the surfaces are
      Opaque.resize(static_cast<size_t>(GW) * GH);
      // This has to run before the recolouring below, which overwrites the glyph's pixels.
      for (int Y = 0; Y < GH; ++Y)
        for (int X = 0; X < GW; ++X) Opaque[Y * GW + X] = Glyph.Get(X, Y) != Transparent;

      // Both can be negative when clipping cut off the left or top of the face, so the painting
      // below checks its bounds.
      int X0 = P.GlyphRect.left - Face.left, Y0 = P.GlyphRect.top - Face.top;
      // Paints Colour where the mask is glyph, at glyph size, offset by (DX, DY).
      auto PaintMask = [&](int DX, int DY, uint32_t Colour) {
        for (int Y = 0; Y < GH; ++Y)
          for (int X = 0; X < GW; ++X)
            if (Opaque[Y * GW + X] && Surface.Inside(DX + X, DY + Y)) Surface.Set(DX + X, DY + Y, Colour);
      };

      if (ColourPath) {
        // The tint applies to disabled items only and takes precedence over Greyed; an enabled
        // item ignores it.
        if (P.TintColor != clNone && !P.Enabled) {
          const COLORREF Tint = ColorToRGB(P.TintColor);
          for (int Y = 0; Y < GH; ++Y)
            for (int X = 0; X < GW; ++X) Glyph.Set(X, Y, TintGlyphPixel(Glyph.Get(X, Y), Tint));
        } else if (P.Greyed) {
          for (int Y = 0; Y < GH; ++Y)
            for (int X = 0; X < GW; ++X) Glyph.Set(X, Y, GreyGlyphPixel(Glyph.Get(X, Y)));
        }
        // Only an idle item of the flat look is faded; being hot, down or greyed keeps the glyph
        // as it is.
        if (P.Enabled && P.FlatLook && !P.Hot && !P.Down && !P.Greyed && ScreenBitsPerPixel() > 8) {
          for (int Y = 0; Y < GH; ++Y)
            for (int X = 0; X < GW; ++X) Glyph.Set(X, Y, FadeGlyphPixel(Glyph.Get(X, Y)));
        }
        // Only this path scales to GlyphRect; the silhouettes below use its corner but keep the
        // glyph's own size.
        const int DW = RectWidth(P.GlyphRect), DH = RectHeight(P.GlyphRect);
        if (DW > 0 && DH > 0) {
          // Stretched to the glyph rectangle (nearest pixel), the mask with it.
          auto Composite = [&](int DX, int DY, bool ShadowOnly, uint32_t Colour) {
            // Only the rows and columns that land on the surface.
            const int YA = std::max(0, -DY), YB = std::min(DH, FH - DY);
            // With DX = -5, DW = 16 and FW = 20 the loop runs over columns 5 to 15, skipping the
            // five that lie left of the surface.
            const int XA = std::max(0, -DX), XB = std::min(DW, FW - DX);
            for (int Y = YA; Y < YB; ++Y)
              for (int X = XA; X < XB; ++X) {
                // X stays below DW, so SX stays below GW: a 16-pixel glyph stretched to 32 reads
                // column 15 for X = 31.
                const int SX = X * GW / DW, SY = Y * GH / DH;
                if (!Opaque[SY * GW + SX] || !Surface.Inside(DX + X, DY + Y)) continue;
                Surface.Set(DX + X, DY + Y, ShadowOnly ? Colour : Glyph.Get(SX, SY));
              }
          };
          // The hot glyph looks lifted: its shadow lies one pixel down and right, and the glyph
          // moves one pixel up and left. The shadow must come first, since the glyph has to cover
          // it and X0 and Y0 change in between.
          if (P.FlatLook && P.ShadowOnHot && P.Hot && !P.Pressed) {
            Composite(X0 + 1, Y0 + 1, true, PixelOf(GetSysColor(COLOR_BTNSHADOW)));
            --X0;
            --Y0;
          }
          Composite(X0, Y0, false, 0);
        }
      } else {
        // The engraved look: a light copy offset by one pixel, then the dark one over it. In the
        // other order the light copy would cut into the dark shape.
        if (!P.FlatLook) PaintMask(X0 + 1, Y0 + 1, PixelOf(GetSysColor(COLOR_BTNHIGHLIGHT)));
        PaintMask(X0, Y0, PixelOf(GetSysColor(COLOR_BTNSHADOW)));
      }
    }
  }
  BitBlt(P.DC, Face.left, Face.top, FW, FH, Surface.DC(), 0, 0, SRCCOPY);
}

// ---- Arrows ----------------------------------------------------------------------------

void DrawArrowOfSize(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, bool Flat, int32_t Size) {
  if (Size <= 0) return;
  int Colour;
  if (!Enabled)
    Colour = COLOR_BTNSHADOW;
  else if (Hot)
    Colour = ButtonFaceIsWhite() ? COLOR_BTNFACE : COLOR_HIGHLIGHTTEXT;
  else
    Colour = COLOR_BTNTEXT;
  // Row by row (column by column for a right arrow): 2 * Size - 1 pixels narrowing by
  // two to the one-pixel tip, exactly what a filled and outlined triangle covers.
  int X, Y;
  if (PointsDown) {
    // Centres a base of 2 * Size - 1 pixels. For a rectangle from 0 to 20 and Size 4, X is 6 and
    // the rows are 7, 5, 3 and 1 pixels wide, the first covering 6 to 12.
    X = (R.left + R.right - 2 * Size + 1) / 2;
    Y = (R.top + R.bottom - Size) / 2;
  } else {
    X = (R.left + R.right - Size) / 2;
    Y = (R.top + R.bottom - 2 * Size + 1) / 2;
  }
  {
    klv::bars::paintutil::TBrushScope Brush(DC, GetSysColor(Colour));
    for (int I = 0; I < Size; ++I) {
      const RECT Strip = PointsDown ? RECT{X + I, Y + I, X + 2 * Size - 1 - I, Y + I + 1}
                                    : RECT{X + I, Y + I, X + I + 1, Y + 2 * Size - 1 - I};
      FillRect(DC, &Strip, Brush.Brush());
    }
  }
  // Two light diagonals along the lower right edge give the disabled arrow its engraved look. They
  // lie just outside the filled strips: with Size 4 the first runs through X + 4, X + 5 and X + 6,
  // rising from the tip's row.
  if (!Enabled && !Flat) {
    klv::bars::paintutil::TPenScope Pen(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
    if (PointsDown) {
      Line(DC, X + Size, Y + Size - 1, X + 2 * Size - 1, Y);
      Line(DC, X + Size, Y + Size, X + 2 * Size, Y);
    } else {
      Line(DC, X + Size - 1, Y + Size, X, Y + 2 * Size - 1);
      Line(DC, X + Size, Y + Size, X, Y + 2 * Size);
    }
  }
}

int32_t ArrowSizeInRect(const RECT& R, bool PointsDown) {
  // E is the length available for the arrow's base after the margins. An odd E is filled exactly:
  // a width of 17 gives E = 9 and Size 5, a base of 9. An even E gives a smaller arrow: width 16,
  // E = 8, Size 3, a base of 5. The minimum of 3 also catches a zero or negative E, so in a tiny
  // rectangle the arrow can be larger than its space.
  const int E = PointsDown ? RectWidth(R) - 8 : RectHeight(R) - 6;
  int Size = (E - 1) / 2;
  if (E % 2 != 0) ++Size;
  return std::max(Size, 3);
}

void DrawArrowInRect(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, bool Flat) {
  DrawArrowOfSize(DC, R, PointsDown, Enabled, Hot, Flat, ArrowSizeInRect(R, PointsDown));
}

// ---- Backgrounds -----------------------------------------------------------------------

void TileBitmap(HDC DC, const RECT& R, const RECT& OriginRect, TBitmap* Bitmap) {
  // OriginRect says which part of an endless tiled plane appears in R, so neighbouring areas with
  // matching origins join without a seam. With 32-pixel tiles, OriginRect.left = 40 and R.left =
  // 10, tile column 1 is drawn at 2 and R begins 8 pixels into it.
  if (!Bitmap) return;
  const int W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
  // Besides skipping empty work, this keeps the divisions by W and H from dividing by zero.
  if (W <= 0 || H <= 0 || OriginRect.right <= OriginRect.left || OriginRect.bottom <= OriginRect.top) return;
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  // Whole tiles are drawn, and those at the edges reach beyond R.
  AddClipRect(DC, R);
  HDC Source = Bitmap->GetCanvas()->GetHandle();
  for (int Row = OriginRect.top / H; Row <= (OriginRect.bottom - 1) / H; ++Row)
    for (int Col = OriginRect.left / W; Col <= (OriginRect.right - 1) / W; ++Col)
      BitBlt(DC, Col * W + R.left - OriginRect.left, Row * H + R.top - OriginRect.top, W, H, Source, 0, 0, SRCCOPY);
  RestoreClipRgn(DC, Saved, Exists);
}

void FillBarBackground(HDC DC, const RECT& R, const RECT& OriginRect, TBitmap* Bitmap, TColor Color, HBRUSH Brush) {
  if (Bitmap && !Bitmap->GetEmpty()) {
    TileBitmap(DC, R, OriginRect, Bitmap);
  } else if (Brush) {
    FillRect(DC, &R, Brush);
  } else {
    // The DC's own brush in the colour: nothing made or freed.
    HGDIOBJ Old = SelectObject(DC, GetStockObject(DC_BRUSH));
    // The brush colour belongs to the DC, so the old one is put back for whoever draws with it
    // next.
    const COLORREF OldColour = SetDCBrushColor(DC, ColorToRGB(Color));
    FillRect(DC, &R, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    SetDCBrushColor(DC, OldColour);
    SelectObject(DC, Old);
  }
}

void FillGradientBands(HDC DC, const RECT& R, int32_t RedFrom, int32_t RedTo, int32_t GreenFrom, int32_t GreenTo,
                       int32_t BlueFrom, int32_t BlueTo) {
  const int Height = RectHeight(R);
  int Top = R.top;
  for (int I = 0; I < 256; ++I) {
    // Each edge is computed from the top of R, so rounding errors do not add up and the last band
    // ends exactly at the bottom. At a height of 100, band 0 rounds to nothing and is skipped, and
    // band 1 paints the first row.
    const int Bottom = R.top + MulDiv(I + 1, Height, 256);
    if (Bottom > Top && R.right > R.left) {
      // I / 255 is the share of the way, so band 0 has exactly the From colour and band 255 the To
      // colour.
      const COLORREF C = RGB(RedFrom + MulDiv(I, RedTo - RedFrom, 255), GreenFrom + MulDiv(I, GreenTo - GreenFrom, 255),
                             BlueFrom + MulDiv(I, BlueTo - BlueFrom, 255));
      HBRUSH Band = CreateSolidBrush(C);
      const RECT B{R.left, Top, R.right, Bottom};
      FillRect(DC, &B, Band);
      DeleteObject(Band);
    }
    Top = std::max(Top, Bottom);
  }
}

// ---- Size grips and drop-down windows --------------------------------------------------

void DrawTransparentSizeGrip(HDC DC, const RECT& R) {
  const int W = RectWidth(R), H = RectHeight(R);
  if (W <= 0 || H <= 0) return;
  TDibSurface Grip(W, H);
  if (!Grip.Valid()) return;
  const COLORREF Face = GetSysColor(COLOR_BTNFACE);
  // The face colour serves as the key: TransparentBlt below leaves out every pixel that has it, so
  // only the lines of the grip reach the DC. Fill wants the pixel order and TransparentBlt the
  // COLORREF, hence the conversion in one place only.
  Grip.Fill(PixelOf(Face));
  RECT Local{0, 0, W, H};
  DrawFrameControl(Grip.DC(), &Local, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  TransparentBlt(DC, R.left, R.top, W, H, Grip.DC(), 0, 0, W, H, Face);
}

// Corner names the corner with the size grip: 0 top left, 1 top right, 2 bottom left, 3 bottom
// right. The button goes to the opposite end of the band. The result is the button's outer
// rectangle, which the caller keeps out of its background fill.
RECT DrawDropDownCloseButton(HDC DC, const RECT& R, bool SizableFlat, int32_t Corner, bool Pressed, bool Hot) {
  const int W = GetSystemMetrics(SM_CXSIZE), H = W + 1;
  const bool GripAtRight = Corner == 1 || Corner == 3;
  const int X = GripAtRight ? R.left : R.right - W;
  int Y = R.top + (RectHeight(R) - H) / 2;
  if (Corner == 2 || Corner == 3) ++Y;
  RECT B{X, Y, X + W, Y + H};
  // A system width of 18 gives a box of 18 x 19 and a button of 16 x 15.
  InflateRect(&B, -1, -2);
  const RECT Button = B;
  RECT Inner = B;
  if (SizableFlat && !(Pressed && Hot))
    DrawEdge(DC, &Inner, Hot ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  else
    FrameRect(DC, &Inner, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&Inner, -1, -1);
  FrameRect(DC, &Inner, GetSysColorBrush(COLOR_BTNFACE));
  InflateRect(&Inner, -1, -1);
  HRGN Saved;
  bool Exists;
  SaveClipRgn(DC, Saved, Exists);
  // The glyph rectangle may be shifted down by a pixel below; the clip keeps it off the two frames
  // just drawn.
  AddClipRect(DC, Inner);
  RECT Glyph = Inner;
  if (W != 22) OffsetRect(&Glyph, 0, 1);
  // The pushed look needs both flags, so a pressed button springs back while it is not hot.
  DrawFrameControl(DC, &Glyph, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_FLAT | (Pressed && Hot ? DFCS_PUSHED : 0));
  RestoreClipRgn(DC, Saved, Exists);
  return Button;
}

void PaintDropDownFrame(HWND Wnd, bool Sizable, bool Flat, int32_t Corner, RECT& CloseButtonRect, RECT& GripRect,
                        bool Pressed, bool Hot) {
  // Cleared before anything can return, so a window that is not sizable, or that gives no DC,
  // reports empty rectangles instead of old ones.
  CloseButtonRect = RECT{};
  GripRect = RECT{};
  HDC DC = GetWindowDC(Wnd);
  if (!DC) return;
  RECT W;
  GetWindowRect(Wnd, &W);
  // A window DC has its origin at the window's outer corner, so the screen rectangle is reduced to
  // its size.
  RECT R{0, 0, RectWidth(W), RectHeight(W)};
  const int FrameColour = Flat ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME;
  FrameRect(DC, &R, GetSysColorBrush(FrameColour));
  if (Sizable) {
    InflateRect(&R, -1, -1);
    // One pixel of the frame height belongs to the separator line between the band and the
    // contents.
    const int BandHeight = DropDownFrameHeight() - 1;
    const bool BandAtTop = Corner == 0 || Corner == 1;
    RECT Band = R, Sep = R;
    if (BandAtTop) {
      Band.bottom = Band.top + BandHeight;
      Sep.top = Band.bottom;
      Sep.bottom = Sep.top + 1;
    } else {
      Band.top = Band.bottom - BandHeight;
      Sep.bottom = Band.top;
      Sep.top = Sep.bottom - 1;
    }
    FillRect(DC, &Sep, GetSysColorBrush(FrameColour));
    HRGN Saved;
    bool Exists;
    SaveClipRgn(DC, Saved, Exists);
    GripRect = Band;
    PaintSizeGrip(DC, GripRect, Corner);
    // The grip and then the button are painted and cut out of the clipping, so the fill that
    // follows reaches only the rest of the band and nothing is painted twice and flickers.
    ExcludeClipRect(DC, GripRect.left, GripRect.top, GripRect.right, GripRect.bottom);
    CloseButtonRect = DrawDropDownCloseButton(DC, Band, Flat, Corner, Pressed, Hot);
    ExcludeClipRect(DC, CloseButtonRect.left, CloseButtonRect.top, CloseButtonRect.right, CloseButtonRect.bottom);
    FillRect(DC, &Band, GetSysColorBrush(COLOR_BTNFACE));
    RestoreClipRgn(DC, Saved, Exists);
    const LONG Style = GetWindowLong(Wnd, GWL_STYLE);
    // With both scroll bars and the band at the bottom, the square where the bars meet is filled
    // here. It lies above the band, in window coordinates.
    if (!BandAtTop && (Style & WS_VSCROLL) && (Style & WS_HSCROLL)) {
      const RECT Corner2{Sep.right - GetSystemMetrics(SM_CXVSCROLL), Sep.top - GetSystemMetrics(SM_CYHSCROLL),
                         Sep.right, Sep.top};
      FillRect(DC, &Corner2, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  ReleaseDC(Wnd, DC);
}

// ---- Mouse-leave tracking ----------------------------------------------------------------
// The platform always offers TrackMouseEvent, so the timer-polling fallback of systems
// without it is not needed here.

bool IsTrackingMouseLeave(HWND Wnd) {
  TRACKMOUSEEVENT T{};
  T.cbSize = sizeof(T);
  T.dwFlags = TME_QUERY;
  // The query overwrites T with the tracking currently in force, so the flags tested next are the
  // system's answer, not the TME_QUERY set above.
  if (!TrackMouseEvent(&T)) return false;
  return T.hwndTrack == Wnd && (T.dwFlags & TME_LEAVE) != 0;
}

void TrackMouseLeave(HWND Wnd) {
  // One request lasts until the leave message arrives or it is cancelled, so tracking has to be
  // requested again after each leave.
  if (!Wnd || IsTrackingMouseLeave(Wnd)) return;
  TRACKMOUSEEVENT T{};
  T.cbSize = sizeof(T);
  T.dwFlags = TME_LEAVE;
  T.hwndTrack = Wnd;
  TrackMouseEvent(&T);
}

// Ends the tracking as if the mouse had left: SendMessage runs the window's leave handling before
// this returns. Without active tracking nothing is sent, so the handling does not run a second
// time.
void CancelMouseLeave(HWND Wnd) {
  if (!Wnd || !IsTrackingMouseLeave(Wnd)) return;
  TRACKMOUSEEVENT T{};
  T.cbSize = sizeof(T);
  T.dwFlags = TME_CANCEL | TME_LEAVE;
  T.hwndTrack = Wnd;
  TrackMouseEvent(&T);
  SendMessage(Wnd, WM_MOUSELEAVE, 0, 0);
}

// ---- Visual styles ------------------------------------------------------------------------

void DrawThemedCloseButton(HDC DC, const RECT& R, bool Hot, int32_t Corner, bool Pressed) {
  // Comes before the theme is looked up, so without a theme the area is still left with a plain
  // face.
  FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
  HTHEME Theme = AcquireThemeHandle(tcWindow);
  if (!Theme) return;
  const int State = Pressed ? 3 : Hot ? 2 : 1;
  SIZE S{};
  if (GetThemePartSize(Theme, DC, kdWP_SMALLCLOSEBUTTON, State, nullptr, TS_TRUE, &S) != S_OK) return;
  RECT B = R;
  // The button sits at the end away from the grip, as in DrawDropDownCloseButton.
  if (Corner == 1 || Corner == 3)
    B.right = B.left + S.cx;
  else
    B.left = B.right - S.cx;
  // A part as tall as R or taller takes the full height of R instead of sticking out.
  if (S.cy < RectHeight(R)) {
    B.top = R.top + (RectHeight(R) - S.cy) / 2;
    B.bottom = B.top + S.cy;
  }
  DrawThemeBackground(Theme, DC, kdWP_SMALLCLOSEBUTTON, State, &B, nullptr);
}

// The part is drawn once and mirrored for the other corners; for corner 3 it is used as it comes.
void DrawThemedSizeBox(HDC DC, const RECT& R, int32_t Corner) {
  HTHEME Theme = AcquireThemeHandle(tcScrollBar);
  if (!Theme) return;
  SIZE S{};
  if (GetThemePartSize(Theme, DC, kdSBP_SIZEBOX, 1, nullptr, TS_TRUE, &S) != S_OK) return;
  const int W = S.cx + 2, H = S.cy + 2;
  TDibSurface Box(W, H);
  if (!Box.Valid()) return;
  Box.Fill(PixelOf(GetSysColor(COLOR_BTNFACE)));
  // The two spare pixels at the left and top stay in the face colour; after mirroring they again
  // lie on the side away from the corner.
  const RECT Part{2, 2, W, H};
  DrawThemeBackground(Theme, Box.DC(), kdSBP_SIZEBOX, 1, &Part, nullptr);
  const bool Left = Corner == 0 || Corner == 2, Top = Corner == 0 || Corner == 1;
  // A second surface is needed because mirroring in place would overwrite pixels still to be read.
  // With W = 18 and a left corner, column 0 takes column 17.
  TDibSurface Turned(W, H);
  if (!Turned.Valid()) return;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) Turned.Set(X, Y, Box.Get(Left ? W - 1 - X : X, Top ? H - 1 - Y : Y));
  const int X = Left ? R.left : R.right - W, Y = Top ? R.top : R.bottom - H;
  BitBlt(DC, X, Y, W, H, Turned.DC(), 0, 0, SRCCOPY);
}

int EditThemeState(bool Enabled, bool ReadOnly) {
  // Disabled takes precedence over read-only.
  if (!Enabled) return kdETS_DISABLED;
  return ReadOnly ? kdETS_READONLY : kdETS_NORMAL;
}

COLORREF ThemeEditColor(HTHEME Theme, int State) {
  COLORREF C = GetSysColor(COLOR_WINDOW);
  COLORREF Fill;
  // The theme is asked only for the disabled state; otherwise, and when it has no such colour, the
  // system window colour stands.
  if (State == kdETS_DISABLED && GetThemeColor(Theme, kdEP_EDITTEXT, State, TMT_FILLCOLOR, &Fill) == S_OK) C = Fill;
  return C;
}

// The theme's colour is preferred in each state; the system colours step in when it defines none.
COLORREF ThemeEditTextColor(HTHEME Theme, int State) {
  COLORREF C;
  if (GetThemeColor(Theme, kdEP_EDITTEXT, State, TMT_TEXTCOLOR, &C) == S_OK) return C;
  return GetSysColor(State == kdETS_DISABLED ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
}

// Part and state 0 ask for the fill colour of the toolbar class as a whole. Without a theme, or
// without that colour in it, the fixed value at the end is returned, so callers get no sign of
// failure.
TColor ToolbarThemeFillColor() {
  COLORREF C;
  HTHEME Theme = AcquireThemeHandle(tcToolBar);
  if (Theme && GetThemeColor(Theme, 0, 0, TMT_FILLCOLOR, &C) == S_OK) return static_cast<TColor>(C);
  return static_cast<TColor>(15);
}

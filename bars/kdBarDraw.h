// The drawing routines every bar painter and bar window shares: the glyph drawer (tint,
// grey, fade, disabled emboss), arrows, background fill and bitmap tiling, the checked
// pattern brush, the 256-band gradient, size grips, the drop-down window frame and its
// close button, and the small clipping and colour services around them.
//
// None of them keeps a GDI object past its return, except the checked pattern brush,
// which is shared by all bars and rebuilt when the system colours change.
#pragma once

#include <cstdint>

#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "platform/win32_gdi.h"
#include "platform/win32_user.h"
#include "platform/win32_uxtheme.h"

// ---- Shared state ----------------------------------------------------------------------

// The 8x8 dither of checked buttons: button highlight, with button face where row and
// column are both even or both odd. Made on first use; callers never delete it.
HBRUSH CheckedPatternBrush();
// Rebuilds the checked pattern brush and re-reads the screen depth (system colour change).
void RefreshDeviceConsts();
// Deletes the checked pattern brush (unit shut-down); the next use makes it again.
void FreeCheckedPatternBrush();
// Bits per pixel of the screen, as read by RefreshDeviceConsts (or on first use).
int32_t ScreenBitsPerPixel();
// Tests only: pretends another screen depth until RefreshDeviceConsts.
void SetScreenBitsPerPixelForTest(int32_t Bits);

// ---- Clipping and colours --------------------------------------------------------------

// Saves the DC's clip region into a new region; Exists tells whether it had one.
void SaveClipRgn(HDC DC, HRGN& Rgn, bool& Exists);
// Puts back what SaveClipRgn saved (no clip region when there was none) and deletes Rgn.
void RestoreClipRgn(HDC DC, HRGN& Rgn, bool Exists);
void AddClipRect(HDC DC, const RECT& R);
void ExcludeRectFromRegion(HRGN Rgn, const RECT& R);
// The nearest colour the screen can show.
TColor GetRealColor(TColor Color);
// A one-pixel frame in the COLOR_HIGHLIGHT brush.
void FrameHighlight(HDC DC, const RECT& R);

// ---- Glyphs ----------------------------------------------------------------------------

// Everything the glyph drawer needs. The glyph is Bitmap when it is given and not empty,
// else image ImageIndex of ImageList; nothing is drawn without either.
struct TkdGlyphDrawParams {
  HDC DC = nullptr;
  HBRUSH FaceBrush = nullptr;
  RECT FaceRect{};
  RECT GlyphRect{};
  TBitmap* Bitmap = nullptr;
  TCustomImageList* ImageList = nullptr;
  int32_t ImageIndex = -1;
  bool Enabled = true;
  bool Greyed = false;
  bool FlatLook = false;
  bool Hot = false;
  bool Down = false;
  bool Pressed = false;
  bool ShadowOnHot = false;
  // Keep what the DC already shows under the face instead of filling it with FaceBrush.
  bool TransparentFace = false;
  // clNone: no tint. A tint colours a disabled glyph instead of embossing it.
  TColor TintColor = clNone;
  // What an image-list image is drawn over before its transparent colour is taken.
  TColor ImageBkColor = clWhite;
};

// Draws the face and the glyph through an off-screen bitmap of the face's size.
void DrawItemGlyph(const TkdGlyphDrawParams& P);

// The per-pixel colour changes of the glyph drawer (0x00RRGGBB pixels), exposed so the
// arithmetic can be checked on its own.
uint32_t TintGlyphPixel(uint32_t Pixel, COLORREF Tint);
uint32_t GreyGlyphPixel(uint32_t Pixel);
uint32_t FadeGlyphPixel(uint32_t Pixel);

// ---- Arrows ----------------------------------------------------------------------------

// A filled triangle of height Size and base 2 * Size - 1 centred in R, pointing down or
// (PointsDown false) right; disabled and not flat adds the highlight etch below it.
void DrawArrowOfSize(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, bool Flat, int32_t Size);
// The arrow size DrawArrowInRect derives from R (at least 3).
int32_t ArrowSizeInRect(const RECT& R, bool PointsDown);
void DrawArrowInRect(HDC DC, const RECT& R, bool PointsDown, bool Enabled, bool Hot, bool Flat);

// ---- Backgrounds -----------------------------------------------------------------------

// Tiles Bitmap over R on the grid anchored at OriginRect's (0, 0); nothing for an empty
// bitmap or origin.
void TileBitmap(HDC DC, const RECT& R, const RECT& OriginRect, TBitmap* Bitmap);
// The bitmap tiled when there is one, else Brush, else a solid fill of Color.
void FillBarBackground(HDC DC, const RECT& R, const RECT& OriginRect, TBitmap* Bitmap, TColor Color,
                       HBRUSH Brush = nullptr);
// 256 horizontal bands from top to bottom, each channel running from its From to its To.
void FillGradientBands(HDC DC, const RECT& R, int32_t RedFrom, int32_t RedTo, int32_t GreenFrom, int32_t GreenTo,
                       int32_t BlueFrom, int32_t BlueTo);

// ---- Size grips and drop-down windows --------------------------------------------------

// The system size grip over what R already shows (its button-face pixels left out).
void DrawTransparentSizeGrip(HDC DC, const RECT& R);
// The close button in a drop-down window's grip band R; returns the button's rectangle.
RECT DrawDropDownCloseButton(HDC DC, const RECT& R, bool SizableFlat, int32_t Corner, bool Pressed, bool Hot);
// The non-client frame of a drop-down window, through its window DC.
void PaintDropDownFrame(HWND Wnd, bool Sizable, bool Flat, int32_t Corner, RECT& CloseButtonRect, RECT& GripRect,
                        bool Pressed, bool Hot);

// ---- Mouse-leave tracking ----------------------------------------------------------------

// Asks for WM_MOUSELEAVE when the mouse leaves Wnd, unless that is already asked for.
void TrackMouseLeave(HWND Wnd);
// Stops a tracking of Wnd and sends it WM_MOUSELEAVE at once.
void CancelMouseLeave(HWND Wnd);
bool IsTrackingMouseLeave(HWND Wnd);

// ---- Visual styles ------------------------------------------------------------------------
// Only called while the visual styles are usable; a class that does not open draws or
// answers the classic way.

constexpr int kdWP_SMALLCLOSEBUTTON = 19;
constexpr int kdSBP_SIZEBOX = 10;
constexpr int kdEP_EDITTEXT = 1;
constexpr int kdETS_NORMAL = 1, kdETS_DISABLED = 4, kdETS_READONLY = 6;

// The visual-styles small close button at its theme size over a button-face fill of R:
// at the left end for corners 1 and 3, else at the right end; pressed, hot or normal.
void DrawThemedCloseButton(HDC DC, const RECT& R, bool Hot, int32_t Corner, bool Pressed);
// The visual-styles size box (its size plus 2 each way) at the corner of R, mirrored so
// that it points into the corner.
void DrawThemedSizeBox(HDC DC, const RECT& R, int32_t Corner);
int EditThemeState(bool Enabled, bool ReadOnly);
COLORREF ThemeEditColor(HTHEME Theme, int State);
COLORREF ThemeEditTextColor(HTHEME Theme, int State);
// The toolbar class's fill colour, or the colour value 15 when the theme gives none.
TColor ToolbarThemeFillColor();

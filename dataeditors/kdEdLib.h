// kdEdLib: drawing and settings routines shared by the data editors and the tree list:
// text drawing and measuring in a rectangle under a flag word (every editor cell and
// tree-list cell goes through DrawTextInRect), transparent blits, image-list drawing, the
// checkerboard brush, the editor shadow, the popup frame and region, popup placement on
// the monitor's work area, and TkdRegIniWrapper (one interface over the registry and ini
// files).
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Graphics.h"
#include "classlib/Object.h"
#include "platform/win32_gdi.h"
#include "platform/win32_user.h"

class TBitmap;
class TCustomImageList;
class TStrings;

// How a popup window is framed (the drop-down windows of the editors).
enum TkdPopupBorder { pbDefault, pbSingle, pbFrame3D, pbFlat };

// DrawTextInRect's flag word.
constexpr uint16_t KDDT_LEFT = 0x0000, KDDT_CENTER = 0x0001, KDDT_RIGHT = 0x0002, KDDT_HALIGN_MASK = 0x0003,
                   KDDT_VCENTER = 0x0004, KDDT_BOTTOM = 0x0008, KDDT_WORDBREAK = 0x0010, KDDT_END_ELLIPSIS = 0x0100,
                   KDDT_PATH_ELLIPSIS = 0x0200, KDDT_FOCUSRECT = 0x0400, KDDT_FOCUS_TEXTONLY = 0x0800,
                   KDDT_TRANSPARENT = 0x1000, KDDT_PREFIX = 0x2000, KDDT_CALCRECT = 0x4000, KDDT_KEEP_BKMODE = 0x8000;

// Widens and heightens Bitmap to at least Width x Height; never shrinks it.
void EnsureBitmapSize(TBitmap* Bitmap, int32_t Width, int32_t Height);
// Paints Color on the black cells of the 8 x 8 checkerboard over R; the other pixels stay.
void DrawCheckerPattern(HDC DC, const TRect& R, TColor Color);
// The checkerboard brush (one for the program).
HBRUSH CheckerBrush();
// Copies Bitmap to R's top-left, cut to R, its transparent colour replaced by Brush.
void DrawTransparentBitmap(HDC DC, HBRUSH Brush, const TRect& R, TBitmap* Bitmap);
// The same through a buffer the size of ClipRect first filled with Brush; nothing outside
// ClipRect is touched.
void DrawTransparentBitmapClipped(HDC DC, HBRUSH Brush, const TRect& ClipRect, const TRect& TargetRect,
                                  TBitmap* Bitmap);
// Draws (or with KDDT_CALCRECT measures) Text in TextRect, filling FillRect with Brush.
// Returns the fill height the text needs in measure mode, else 0. TextHeight (may be
// nullptr) receives the text's height in measure mode.
int32_t DrawTextInRect(HDC DC, const char* Text, int32_t Len, const TRect& FillRect, const TRect& TextRect,
                       uint16_t Flags, HBRUSH Brush, HFONT Font, COLORREF BkColor, COLORREF TextColor,
                       int32_t* TextHeight);
// clNone -> CLR_NONE, clDefault -> CLR_DEFAULT, any other colour its RGB value.
COLORREF ColorToImageListColor(TColor Color);
void DrawImageListImage(HDC DC, int32_t X, int32_t Y, int32_t Index, TCustomImageList* Images);
// The bottom and right strips of ShadowRect, ShadowSize thick, filled with Brush.
void DrawEditShadow(HDC DC, const TRect& ShadowRect, int32_t ShadowSize, HBRUSH Brush);
// The brush of the editors' shadows (button-shadow colour; one for the program).
HBRUSH EditShadowBrush();
void DrawPopupFrame(HDC DC, TRect& R, TkdPopupBorder Border, bool BothScrollBars, bool Shadow, int32_t ShadowSize);
void DrawPopupWindowFrame(HWND Wnd, TkdPopupBorder Border, bool BothScrollBars, bool Shadow, int32_t ShadowSize);
void SetPopupWindowRegion(HWND Wnd, bool Shadow, int32_t ShadowSize);

// The work area of the monitor nearest to P.
TRect GetMonitorWorkArea(const TPoint& P);
// Keeps a popup of Width x Height whose top-left is P (just below an anchor AnchorHeight
// high) on the work area, opening it above the anchor when there is more room there.
void ClampPopupToWorkArea(TPoint& P, int32_t Width, int32_t Height, int32_t AnchorHeight);

// One read/write interface over a TIniFile, a TMemIniFile or a TRegIniFile. The wrapper
// does not own the object.
class TkdRegIniWrapper : public TObject {
  KLV_CLASS(TkdRegIniWrapper, TObject)
 public:
  TkdRegIniWrapper() = default;
  explicit TkdRegIniWrapper(TObject* AIniObject) : FIniObject(AIniObject) {}
  TObject* GetIniObject() const { return FIniObject; }
  void SetIniObject(TObject* Value) { FIniObject = Value; }

  int32_t ReadInteger(const std::string& Section, const std::string& Name, int32_t Default);
  void WriteInteger(const std::string& Section, const std::string& Name, int32_t Value);
  bool ReadBool(const std::string& Section, const std::string& Name, bool Default);
  void WriteBool(const std::string& Section, const std::string& Name, bool Value);
  void ReadSections(TStrings* Strings);
  void EraseSection(const std::string& Section);
  // Ini files only: erases every section whose name starts with Prefix (case-sensitive).
  void EraseSectionsWithPrefix(const std::string& Prefix);

 private:
  TObject* FIniObject = nullptr;
};

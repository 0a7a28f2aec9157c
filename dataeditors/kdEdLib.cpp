// Drawing and settings routines shared by the data editors and the tree list.
#include "dataeditors/kdEdLib.h"

KLV_CLASS_IMPL(TkdRegIniWrapper)

void EnsureBitmapSize(TBitmap*, int32_t, int32_t) {}
void DrawCheckerPattern(HDC, const TRect&, TColor) {}
HBRUSH CheckerBrush() { return nullptr; }
void DrawTransparentBitmap(HDC, HBRUSH, const TRect&, TBitmap*) {}
void DrawTransparentBitmapClipped(HDC, HBRUSH, const TRect&, const TRect&, TBitmap*) {}
int32_t DrawTextInRect(HDC, const char*, int32_t, const TRect&, const TRect&, uint16_t, HBRUSH, HFONT, COLORREF,
                       COLORREF, int32_t*) {
  return 0;
}
COLORREF ColorToImageListColor(TColor Color) { return static_cast<COLORREF>(Color); }
void DrawImageListImage(HDC, int32_t, int32_t, int32_t, TCustomImageList*) {}
void DrawEditShadow(HDC, const TRect&, int32_t, HBRUSH) {}
HBRUSH EditShadowBrush() { return nullptr; }
void DrawPopupFrame(HDC, TRect&, TkdPopupBorder, bool, bool, int32_t) {}
void DrawPopupWindowFrame(HWND, TkdPopupBorder, bool, bool, int32_t) {}
void SetPopupWindowRegion(HWND, bool, int32_t) {}
TRect GetMonitorWorkArea(const TPoint&) { return TRect{0, 0, 0, 0}; }
void ClampPopupToWorkArea(TPoint&, int32_t, int32_t, int32_t) {}

int32_t TkdRegIniWrapper::ReadInteger(const std::string&, const std::string&, int32_t Default) { return Default; }
void TkdRegIniWrapper::WriteInteger(const std::string&, const std::string&, int32_t) {}
bool TkdRegIniWrapper::ReadBool(const std::string&, const std::string&, bool Default) { return Default; }
void TkdRegIniWrapper::WriteBool(const std::string&, const std::string&, bool) {}
void TkdRegIniWrapper::ReadSections(TStrings*) {}
void TkdRegIniWrapper::EraseSection(const std::string&) {}
void TkdRegIniWrapper::EraseSectionsWithPrefix(const std::string&) {}

// Device-context extras: origin, layout, mapper flags, text justification, viewport
// and window scaling, arc direction.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gdi_bitmap.h"

using namespace klv::platform::gdi;
using klv::platform::Region;
using klv::platform::Surface;

// ---- DC extras -------------------------------------------------------------------

BOOL GetDCOrgEx(HDC hdc, LPPOINT pt) {
  // DCOf also yields null for a window DC that belongs to another thread, so that case fails here
  // like a bad handle.
  DCObj* dc = DCOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->origin;
  return TRUE;
}

DWORD SetLayout(HDC hdc, DWORD layout) {
  DCObj* dc = DCOf(hdc);
  // GDI_ERROR marks failure because 0 is itself a valid layout value.
  if (!dc) return GDI_ERROR;
  // Right-to-left mirroring is not drawn; the value is kept for GetLayout.
  DWORD old = dc->st.layout;
  dc->st.layout = layout;
  return old;
}
DWORD GetLayout(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.layout : GDI_ERROR;
}

DWORD SetMapperFlags(HDC hdc, DWORD flags) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return GDI_ERROR;
  DWORD old = dc->st.mapperFlags;
  dc->st.mapperFlags = flags;
  return old;
}

BOOL SetTextJustification(HDC hdc, int breakExtra, int breakCount) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  // Without a positive break count there is nothing to spread the extra over, so both fields are
  // reset: (10, 0) stores 0 and 0, as does (10, -3).
  dc->st.breakExtra = breakCount > 0 ? breakExtra : 0;
  dc->st.breakCount = std::max(0, breakCount);
  return TRUE;
}

BOOL ScaleViewportExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
  DCObj* dc = DCOf(hdc);
  // Both divisors are checked before anything is written, so on failure the caller's old size is
  // left untouched.
  if (!dc || !xd || !yd) return FALSE;
  SIZE e;
  GetViewportExtEx(hdc, &e);
  // The current extent is reported even when the mapping mode below makes the call a no-op.
  if (old) *old = e;
  if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
  // The product is formed in 64 bits because extent times numerator can exceed an int, as 100000 *
  // 50000 does. The division comes last and truncates toward zero: 100 scaled by 1/3 gives 33.
  return SetViewportExtEx(hdc, static_cast<int>(int64_t{e.cx} * xn / xd), static_cast<int>(int64_t{e.cy} * yn / yd),
                          nullptr);
}
BOOL ScaleWindowExtEx(HDC hdc, int xn, int xd, int yn, int yd, LPSIZE old) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !xd || !yd) return FALSE;
  SIZE e;
  GetWindowExtEx(hdc, &e);
  if (old) *old = e;
  if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
  return SetWindowExtEx(hdc, static_cast<int>(int64_t{e.cx} * xn / xd), static_cast<int>(int64_t{e.cy} * yn / yd),
                        nullptr);
}

int SetArcDirection(HDC hdc, int dir) {
  DCObj* dc = DCOf(hdc);
  // 0 serves as the error result because neither direction constant has that value.
  if (!dc || (dir != AD_COUNTERCLOCKWISE && dir != AD_CLOCKWISE)) return 0;
  int old = dc->st.arcDirection;
  dc->st.arcDirection = dir;
  return old;
}
int GetArcDirection(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.arcDirection : 0;
}

// Device contexts: surfaces, memory and surface DCs, attributes, coordinate mapping,
// saved states and clipping.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/gdi_internal.h"
#include "platform/gdi_printer.h"

namespace klv::platform {

// Settles what a drawing call needs before it touches a pixel: which surface it goes to, where a
// logical point lands and which part may be painted. Apart from printers, a DC draws on a surface
// lent to it or on the bitmap selected into it. Window and viewport settings turn logical points
// into device coordinates, and adding the DC's origin gives surface coordinates. Attributes sit in
// one state struct that SaveDC copies and RestoreDC brings back, with object references counted
// per copy. The combined clip is cached, so code that changes the clip or origin must invalidate
// it.
Surface::Surface(int width, int height) { Resize(width, height); }

// Skips the zeroing that Resize does, because each pixel is written here anyway. At least one
// element is allocated, so an empty surface still has a valid pixel pointer.
Surface::Surface(int width, int height, uint32_t rgb) : width_(std::max(0, width)), height_(std::max(0, height)) {
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  owned_.reset(new uint32_t[n ? n : 1]);
  pixels_ = owned_.get();
  stride_ = width_;
  FillPixels(pixels_, n ? n : 1, rgb);
}

// Wraps pixels that belong to someone else: owned_ stays empty, so the caller has to keep the
// memory alive while the surface is in use. The stride counts pixels, not bytes.
Surface::Surface(uint32_t* pixels, int width, int height, ptrdiff_t stride)
    : pixels_(pixels), width_(width), height_(height), stride_(stride) {}

// Puts a zeroed buffer in place; the old picture is lost, and pointers into a previously owned
// buffer become invalid. Negative sizes count as 0.
void Surface::Resize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  owned_.reset(new uint32_t[n ? n : 1]());
  pixels_ = owned_.get();
  stride_ = width_;
}

void Surface::Fill(uint32_t rgb) {
  // Goes row by row, since a wrapped surface may have a stride that differs from its width.
  for (int y = 0; y < height_; ++y) FillPixels(Row(y), static_cast<size_t>(width_), rgb);
}

namespace {
std::atomic<int> g_screenW{1280}, g_screenH{1024};
}
void SetScreenSize(int width, int height) {
  if (width > 0 && height > 0) {
    g_screenW = width;
    g_screenH = height;
  }
}
SIZE ScreenSize() { return SIZE{g_screenW.load(), g_screenH.load()}; }

}  // namespace klv::platform

namespace klv::platform::gdi {

namespace {
// Stands for an unlimited extent, yet stays well below the LONG maximum to leave room for adding
// origins and offsets.
constexpr LONG kHuge = 1 << 27;

// Computes v * num / den in 64 bits and rounds to nearest: 5 * 96 / 254 is 1.89 and gives 2, and
// -5 gives -2. A zero divisor returns v unchanged.
LONG MulDivRound(int64_t v, int64_t num, int64_t den) {
  if (den == 0) return static_cast<LONG>(v);
  int64_t p = v * num;
  // round half away from zero
  int64_t q = (p >= 0) == (den > 0) ? (std::llabs(p) + std::llabs(den) / 2) / std::llabs(den)
                                    : -((std::llabs(p) + std::llabs(den) / 2) / std::llabs(den));
  return static_cast<LONG>(q);
}

int RegionType(const Region& r) {
  if (r.IsEmpty()) return NULLREGION;
  return r.IsRect() ? SIMPLEREGION : COMPLEXREGION;
}

void FixIsotropic(DCState& st) {
  if (st.mapMode != MM_ISOTROPIC) return;
  // Keep one scale in both directions: shrink the larger viewport extent.
  double sx = std::fabs(static_cast<double>(st.vpExt.cx) / st.winExt.cx);
  double sy = std::fabs(static_cast<double>(st.vpExt.cy) / st.winExt.cy);
  // A window of 100 x 100 with a viewport of 300 x -200 has scales 3 and 2, so cx becomes 200 and
  // the viewport 200 x -200. Signs are kept because they hold the axis directions.
  if (sx > sy) {
    LONG v = static_cast<LONG>(std::lround(std::fabs(static_cast<double>(st.winExt.cx)) * sy));
    st.vpExt.cx = st.vpExt.cx < 0 ? -v : v;
  } else if (sy > sx) {
    LONG v = static_cast<LONG>(std::lround(std::fabs(static_cast<double>(st.winExt.cy)) * sx));
    st.vpExt.cy = st.vpExt.cy < 0 ? -v : v;
  }
  // An extent rounded down to 0 would collapse that axis to a single point.
  if (st.vpExt.cx == 0) st.vpExt.cx = 1;
  if (st.vpExt.cy == 0) st.vpExt.cy = 1;
}

// Every state (live or saved) holds a reference on the objects it names, so an
// object is deletable exactly when no state of any DC names it.
void RefState(const DCState& st, bool add) {
  // The clip region is not listed, as each state holds its own copy by value. Calls must pair up:
  // one add when a state comes into being, one release when it is dropped.
  for (HGDIOBJ h : {static_cast<HGDIOBJ>(st.pen), static_cast<HGDIOBJ>(st.brush), static_cast<HGDIOBJ>(st.font),
                    static_cast<HGDIOBJ>(st.palette), static_cast<HGDIOBJ>(st.bitmap)}) {
    if (add)
      AddRef(h);
    else
      Release(h);
  }
}
}  // namespace

// Subtracts the window origin, scales by viewport over window extent and adds the viewport origin.
// With MM_LOENGLISH and zero origins, (100, 100) becomes (96, -96). The DC's own origin is not
// included; callers that need surface coordinates add it.
POINT LPtoDPPoint(const DCState& st, POINT p) {
  if (st.mapMode == MM_TEXT) return POINT{p.x - st.winOrg.x + st.vpOrg.x, p.y - st.winOrg.y + st.vpOrg.y};
  return POINT{MulDivRound(p.x - st.winOrg.x, st.vpExt.cx, st.winExt.cx) + st.vpOrg.x,
               MulDivRound(p.y - st.winOrg.y, st.vpExt.cy, st.winExt.cy) + st.vpOrg.y};
}

// Inverse of LPtoDPPoint up to rounding: in MM_LOMETRIC with zero origins, x = 4 maps to device 2,
// which maps back to 5.
POINT DPtoLPPoint(const DCState& st, POINT p) {
  if (st.mapMode == MM_TEXT) return POINT{p.x - st.vpOrg.x + st.winOrg.x, p.y - st.vpOrg.y + st.winOrg.y};
  return POINT{MulDivRound(p.x - st.vpOrg.x, st.winExt.cx, st.vpExt.cx) + st.winOrg.x,
               MulDivRound(p.y - st.vpOrg.y, st.winExt.cy, st.vpExt.cy) + st.winOrg.y};
}

// Converts a length, not a position: origins play no part and the sign is dropped, so a mapping
// with y pointing up still gives a positive size.
int ScaleX(const DCState& st, int v) {
  if (st.mapMode == MM_TEXT) return std::abs(v);
  return std::abs(MulDivRound(v, st.vpExt.cx, st.winExt.cx));
}
int ScaleY(const DCState& st, int v) {
  if (st.mapMode == MM_TEXT) return std::abs(v);
  return std::abs(MulDivRound(v, st.vpExt.cy, st.winExt.cy));
}

// Concerns scale alone; the origins may still shift points.
bool IsIdentityMapping(const DCState& st) {
  return st.mapMode == MM_TEXT || (st.vpExt.cx == st.winExt.cx && st.vpExt.cy == st.winExt.cy);
}

// The corners are sorted again because a negative extent swaps top with bottom or left with right.
RECT LPtoDPRect(const DCState& st, const RECT& r) {
  POINT a = LPtoDPPoint(st, POINT{r.left, r.top});
  POINT b = LPtoDPPoint(st, POINT{r.right, r.bottom});
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

Surface* TargetSurface(DCObj* dc, const char* call) {
  if (!dc) return nullptr;
  if (dc->printer) RefusePrinterCall(call);
  // A memory DC draws on the bitmap selected into it, or on the default bitmap when its state
  // names none.
  if (!dc->memory) return dc->surface;
  HBITMAP b = dc->st.bitmap ? dc->st.bitmap : DefaultBitmap();
  BitmapObj* bm = GetBitmap(b);
  return bm ? &bm->surf : nullptr;
}

bool TargetIsMono(DCObj* dc) {
  if (!dc || !dc->memory) return false;
  BitmapObj* bm = GetBitmap(dc->st.bitmap ? dc->st.bitmap : DefaultBitmap());
  return bm && bm->bpp == 1;
}

// Returns the paintable region in surface coordinates, recomputing it when the target surface or
// its size differs from the cached one or the cache was invalidated. The reference points into the
// DC, so its content changes with the next recomputation.
const Region& EffectiveClip(DCObj* dc) {
  // Printer DCs are kept away from TargetSurface, which refuses them; sysClip is their base
  // region.
  Surface* s = dc->printer ? nullptr : TargetSurface(dc);
  int w = s ? s->Width() : -1, h = s ? s->Height() : -1;
  if (dc->clipValid && dc->clipSurface == s && dc->clipW == w && dc->clipH == h) return dc->effClip;
  dc->clipSurface = s;
  dc->clipW = w;
  dc->clipH = h;
  Region r = s ? Region(s->Bounds()) : dc->printer ? dc->sysClip : Region();
  if (!dc->memory) r &= dc->sysClip;
  if (dc->st.hasClip) {
    // The application's clip is stored relative to the DC's origin, so a copy is shifted to
    // surface coordinates and the stored one stays as it is.
    Region app = dc->st.clip;
    app.Offset(dc->origin.x, dc->origin.y);
    r &= app;
  }
  dc->effClip = std::move(r);
  dc->clipValid = true;
  return dc->effClip;
}

// Brackets drawing on a bitmap whose bits are kept apart from its surface: the constructor copies
// the bits to the surface, and the destructor copies the result back. Surface DCs, and bitmaps
// that need no sync, skip both steps.
SyncGuard::SyncGuard(DCObj* dc) {
  if (!dc || !dc->memory) return;
  BitmapObj* bm = GetBitmap(dc->st.bitmap);
  if (bm && bm->NeedsSync()) {
    bmp_ = bm;
    bmp_->BitsToSurface();
  }
}
SyncGuard::~SyncGuard() {
  if (bmp_) bmp_->SurfaceToBits();
}

}  // namespace klv::platform::gdi

using namespace klv::platform::gdi;
using klv::platform::Region;
using klv::platform::Surface;

// ---- surface DCs for the window layer -----------------------------------------

namespace klv::platform {

// The surface is borrowed by raw pointer, so it has to outlive the DC. RefState runs after
// InitStockState has filled in the handles it counts.
HDC CreateSurfaceDC(Surface* surface, POINT origin, const Region& clip) {
  auto dc = std::make_unique<DCObj>();
  dc->memory = false;
  dc->owner = std::this_thread::get_id();
  dc->surface = surface;
  dc->origin = origin;
  dc->sysClip = clip;
  InitStockState(dc->st);
  RefState(dc->st, true);
  return static_cast<HDC>(AddObject(std::move(dc)));
}

void SetSurfaceDCClip(HDC hdc, POINT origin, const Region& clip) {
  DCObj* dc = DCOf(hdc);
  if (!dc || dc->memory) return;
  dc->origin = origin;
  dc->sysClip = clip;
  // Origin and system clip both feed the cached region, which would otherwise keep describing the
  // old position.
  InvalidateClip(dc);
}

BOOL ReleaseSurfaceDC(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  if (!dc || dc->memory) return FALSE;
  return DeleteDC(hdc);
}

Surface* SurfaceOfDC(HDC hdc) { return TargetSurface(DCOf(hdc)); }

Surface* SurfaceOfBitmap(HBITMAP bitmap) {
  BitmapObj* bm = GetBitmap(bitmap);
  if (!bm) return nullptr;
  if (bm->NeedsSync()) bm->BitsToSurface();
  return &bm->surf;
}

}  // namespace klv::platform

// ---- creation -----------------------------------------------------------------

HDC CreateCompatibleDC(HDC) {
  // The reference DC is ignored: whatever is passed, the new memory DC starts with the stock state
  // and the default bitmap.
  auto dc = std::make_unique<DCObj>();
  dc->memory = true;
  InitStockState(dc->st);
  dc->st.bitmap = DefaultBitmap();
  RefState(dc->st, true);
  return static_cast<HDC>(AddObject(std::move(dc)));
}

BOOL DeleteDC(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  // The live state and each saved one hold references, so all are released here, or their objects
  // would stay marked as in use. RemoveObject comes last because dc is still needed until then.
  RefState(dc->st, false);
  for (const DCState& s : dc->saved) RefState(s, false);
  if (BitmapObj* bm = GetBitmap(dc->st.bitmap))
    if (bm->selectedIn == dc) bm->selectedIn = nullptr;
  RemoveObject(hdc);
  return TRUE;
}

int SaveDC(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return 0;
  dc->saved.push_back(dc->st);
  RefState(dc->st, true);
  // The returned depth counts from 1 and is the level that RestoreDC accepts.
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  int n = static_cast<int>(dc->saved.size());
  // With three saved states, -1 gives 3 and -3 gives 1. Restoring level 2 drops states 2 and 3 and
  // leaves one.
  int target = level < 0 ? n + level + 1 : level;  // -1 = the most recent
  if (target < 1 || target > n) return FALSE;
  // Copied out first, because the loop destroys the entry it came from.
  DCState st = dc->saved[static_cast<size_t>(target - 1)];
  while (static_cast<int>(dc->saved.size()) >= target) {
    RefState(dc->saved.back(), false);
    dc->saved.pop_back();
  }
  // Objects deleted meanwhile cannot come back; keep the current ones instead.
  if (!GetPen(st.pen)) st.pen = dc->st.pen;
  if (!GetBrush(st.brush)) st.brush = dc->st.brush;
  if (!GetFont(st.font)) st.font = dc->st.font;
  // A bitmap belongs to one DC at a time. If the saved one is gone or has since moved to another
  // DC, the current bitmap stays; otherwise selectedIn passes from the old bitmap to the new,
  // except that the default bitmap is never marked.
  if (dc->memory && st.bitmap != dc->st.bitmap) {
    BitmapObj* nb = GetBitmap(st.bitmap);
    if (!nb || (nb->selectedIn && nb->selectedIn != dc)) {
      st.bitmap = dc->st.bitmap;
    } else {
      if (BitmapObj* ob = GetBitmap(dc->st.bitmap))
        if (ob->selectedIn == dc) ob->selectedIn = nullptr;
      if (st.bitmap != DefaultBitmap()) nb->selectedIn = dc;
    }
  }
  // References are added before the live state's are released, so an object named by both never
  // drops to zero in between.
  RefState(st, true);
  RefState(dc->st, false);
  dc->st = std::move(st);
  InvalidateClip(dc);
  return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return 0;
  if (dc->printer) return PrinterDeviceCaps(*dc->printer, index);
  SIZE scr = klv::platform::ScreenSize();
  switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 pixels per inch: 1280 pixels give 338.67, rounded to 339.
    case HORZSIZE: return static_cast<int>(std::lround(scr.cx * 25.4 / 96));
    case VERTSIZE: return static_cast<int>(std::lround(scr.cy * 25.4 / 96));
    case HORZRES:
    case DESKTOPHORZRES: return scr.cx;
    case VERTRES:
    case DESKTOPVERTRES: return scr.cy;
    case BITSPIXEL: return TargetIsMono(dc) ? 1 : 32;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS:
    case NUMCOLORS: return -1;
    case NUMMARKERS: return 0;
    case NUMFONTS: return 0;
    case CURVECAPS: return 0xFF;
    case LINECAPS: return 0xFE;
    case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7807;
    case CLIPCAPS: return 1;
    case RASTERCAPS:
      return RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_FLOODFILL |
             RC_STRETCHDIB;
    case ASPECTX:
    case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE:
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH:
    case PHYSICALHEIGHT:
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
    case SCALINGFACTORX:
    case SCALINGFACTORY: return 0;
    case VREFRESH: return 60;
    case BLTALIGNMENT: return 0;
    case SHADEBLENDCAPS: return 0x3F;
    default: return 0;
  }
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->st.cur;
  return TRUE;
}

// ---- simple attributes -----------------------------------------------------------

COLORREF SetBkColor(HDC hdc, COLORREF c) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.bk;
  dc->st.bk = c & 0x00FFFFFF;
  return old;
}
COLORREF GetBkColor(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.bk : CLR_INVALID;
}
COLORREF SetTextColor(HDC hdc, COLORREF c) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.text;
  dc->st.text = c & 0x00FFFFFF;
  return old;
}
COLORREF GetTextColor(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.text : CLR_INVALID;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF c) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcBrush;
  dc->st.dcBrush = c & 0x00FFFFFF;
  return old;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF c) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->st.dcPen;
  dc->st.dcPen = c & 0x00FFFFFF;
  return old;
}

int SetBkMode(HDC hdc, int mode) {
  DCObj* dc = DCOf(hdc);
  // A result of 0 signals failure, which is unambiguous because neither valid mode is 0.
  if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
  int old = dc->st.bkMode;
  dc->st.bkMode = mode;
  return old;
}
int GetBkMode(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int rop2) {
  DCObj* dc = DCOf(hdc);
  if (!dc || rop2 < R2_BLACK || rop2 > R2_WHITE) return 0;
  int old = dc->st.rop2;
  dc->st.rop2 = rop2;
  return old;
}
int GetROP2(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.rop2 : 0;
}
int SetStretchBltMode(HDC hdc, int mode) {
  DCObj* dc = DCOf(hdc);
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->st.stretch;
  dc->st.stretch = mode;
  return old;
}
int GetStretchBltMode(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.stretch : 0;
}
int SetPolyFillMode(HDC hdc, int mode) {
  DCObj* dc = DCOf(hdc);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  int old = dc->st.polyFill;
  dc->st.polyFill = mode;
  return old;
}
int GetPolyFillMode(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.polyFill : 0;
}
UINT SetTextAlign(HDC hdc, UINT align) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return GDI_ERROR;
  UINT old = dc->st.textAlign;
  dc->st.textAlign = align & TA_MASK;
  return old;
}
UINT GetTextAlign(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.textAlign : GDI_ERROR;
}
int SetTextCharacterExtra(HDC hdc, int extra) {
  DCObj* dc = DCOf(hdc);
  // Zero and negative spacings are usable values, so an extreme one marks failure.
  if (!dc) return static_cast<int>(0x80000000);
  int old = dc->st.charExtra;
  dc->st.charExtra = extra;
  return old;
}
int GetTextCharacterExtra(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.charExtra : static_cast<int>(0x80000000);
}
int SetGraphicsMode(HDC hdc, int mode) {
  DCObj* dc = DCOf(hdc);
  if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  int old = dc->st.graphicsMode;
  dc->st.graphicsMode = mode;
  return old;
}
int GetGraphicsMode(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.graphicsMode : 0;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.brushOrg;
  dc->st.brushOrg = POINT{x, y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC hdc, LPPOINT pt) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->st.brushOrg;
  return TRUE;
}

COLORREF GetNearestColor(HDC hdc, COLORREF c) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return CLR_INVALID;
  // On a monochrome target the colour is reduced to a value the bitmap can hold and then converted
  // back.
  if (TargetIsMono(dc)) return klv::platform::PixelToColorRef(MonoQuantize(klv::platform::ColorRefToPixel(c)));
  return c & 0x00FFFFFF;
}

// ---- mapping ---------------------------------------------------------------------

int SetMapMode(HDC hdc, int mode) {
  DCObj* dc = DCOf(hdc);
  if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  DCState& st = dc->st;
  int old = st.mapMode;
  st.mapMode = mode;
  switch (mode) {
    case MM_TEXT:
      st.winExt = SIZE{1, 1};
      st.vpExt = SIZE{1, 1};
      break;
    case MM_LOMETRIC:
      // The metric, English and twips modes set logical units per inch against 96 pixels per inch:
      // 254 tenths of a millimetre here, 1440 twips below. The negative viewport height makes y
      // grow upwards.
      st.winExt = SIZE{254, 254};
      st.vpExt = SIZE{96, -96};
      break;
    case MM_HIMETRIC:
      st.winExt = SIZE{2540, 2540};
      st.vpExt = SIZE{96, -96};
      break;
    case MM_LOENGLISH:
      st.winExt = SIZE{100, 100};
      st.vpExt = SIZE{96, -96};
      break;
    case MM_HIENGLISH:
      st.winExt = SIZE{1000, 1000};
      st.vpExt = SIZE{96, -96};
      break;
    case MM_TWIPS:
      st.winExt = SIZE{1440, 1440};
      st.vpExt = SIZE{96, -96};
      break;
    case MM_ISOTROPIC:
      // Windows starts isotropic mode from the metric mapping's extents.
      if (old != MM_ANISOTROPIC) {
        st.winExt = SIZE{254, 254};
        st.vpExt = SIZE{96, -96};
      }
      FixIsotropic(st);
      break;
    case MM_ANISOTROPIC: break;  // keeps the current extents
  }
  return old;
}
int GetMapMode(HDC hdc) {
  DCObj* dc = DCOf(hdc);
  return dc ? dc->st.mapMode : 0;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.vpOrg;
  dc->st.vpOrg = POINT{x, y};
  return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT pt) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->st.vpOrg;
  return TRUE;
}
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.vpOrg;
  dc->st.vpOrg.x += dx;
  dc->st.vpOrg.y += dy;
  return TRUE;
}
BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.winOrg;
  dc->st.winOrg = POINT{x, y};
  return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT pt) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !pt) return FALSE;
  *pt = dc->st.winOrg;
  return TRUE;
}
BOOL OffsetWindowOrgEx(HDC hdc, int dx, int dy, LPPOINT old) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.winOrg;
  dc->st.winOrg.x += dx;
  dc->st.winOrg.y += dy;
  return TRUE;
}
BOOL SetViewportExtEx(HDC hdc, int x, int y, LPSIZE old) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.vpExt;
  // Modes with a fixed scale ignore new extents but report success. Zero is rejected because
  // extents act as divisors.
  if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->st.vpExt = SIZE{x, y};
  FixIsotropic(dc->st);
  return TRUE;
}
BOOL GetViewportExtEx(HDC hdc, LPSIZE sz) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !sz) return FALSE;
  *sz = dc->st.vpExt;
  return TRUE;
}
BOOL SetWindowExtEx(HDC hdc, int x, int y, LPSIZE old) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return FALSE;
  if (old) *old = dc->st.winExt;
  if (dc->st.mapMode != MM_ISOTROPIC && dc->st.mapMode != MM_ANISOTROPIC) return TRUE;
  if (x == 0 || y == 0) return FALSE;
  dc->st.winExt = SIZE{x, y};
  // FixIsotropic shrinks the viewport to fit the window, so in isotropic mode set the window
  // extent first and the viewport extent after it, or the viewport may already have lost size.
  FixIsotropic(dc->st);
  return TRUE;
}
BOOL GetWindowExtEx(HDC hdc, LPSIZE sz) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !sz) return FALSE;
  *sz = dc->st.winExt;
  return TRUE;
}
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count) {
  DCObj* dc = DCOf(hdc);
  if (!dc || (count > 0 && !pts)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = LPtoDPPoint(dc->st, pts[i]);
  return TRUE;
}
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count) {
  DCObj* dc = DCOf(hdc);
  if (!dc || (count > 0 && !pts)) return FALSE;
  for (int i = 0; i < count; ++i) pts[i] = DPtoLPPoint(dc->st, pts[i]);
  return TRUE;
}

// ---- clipping ----------------------------------------------------------------------

namespace {
// Having no clip is treated as a huge rectangle, so that subtracting, intersecting or combining
// has something to start from.
Region CurrentAppClip(DCObj* dc) {
  if (dc->st.hasClip) return dc->st.clip;
  return Region(-kHuge, -kHuge, kHuge, kHuge);
}
int ClipResult(DCObj* dc) { return RegionType(EffectiveClip(dc)); }
RECT DeviceRect(DCObj* dc, int l, int t, int r, int b) { return LPtoDPRect(dc->st, RECT{l, t, r, b}); }
}  // namespace

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return ERROR;
  // A null region is valid with RGN_COPY alone and removes the application's clip; a surface DC's
  // system clip still applies.
  if (!hrgn) {
    if (mode != RGN_COPY) return ERROR;
    dc->st.hasClip = false;
    dc->st.clip.Clear();
    InvalidateClip(dc);
    return ClipResult(dc);
  }
  RegionObj* ro = GetRegion(hrgn);
  if (!ro) return ERROR;
  Region cur = CurrentAppClip(dc);
  Region res;
  switch (mode) {
    // The region is copied, so the caller keeps hrgn and may change or delete it. Its coordinates
    // are taken as device units, without the logical mapping.
    case RGN_COPY: res = ro->rgn; break;
    case RGN_AND: res = cur.Intersect(ro->rgn); break;
    case RGN_OR: res = cur.Union(ro->rgn); break;
    case RGN_XOR: res = cur.Xor(ro->rgn); break;
    case RGN_DIFF: res = cur.Subtract(ro->rgn); break;
    default: return ERROR;
  }
  dc->st.hasClip = true;
  dc->st.clip = std::move(res);
  InvalidateClip(dc);
  return ClipResult(dc);
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return ERROR;
  // Unlike the region calls, this takes logical units, which are mapped to device units first.
  dc->st.clip = CurrentAppClip(dc).Subtract(Region(DeviceRect(dc, l, t, r, b)));
  dc->st.hasClip = true;
  InvalidateClip(dc);
  return ClipResult(dc);
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return ERROR;
  dc->st.clip = CurrentAppClip(dc).Intersect(Region(DeviceRect(dc, l, t, r, b)));
  dc->st.hasClip = true;
  InvalidateClip(dc);
  return ClipResult(dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return ERROR;
  if (dc->st.hasClip) {
    // ScaleX would drop the sign, so the signed conversion is used; in MM_LOENGLISH a dy of 100
    // moves the clip up by 96 pixels.
    int sx = dc->st.mapMode == MM_TEXT ? dx : MulDivRound(dx, dc->st.vpExt.cx, dc->st.winExt.cx);
    int sy = dc->st.mapMode == MM_TEXT ? dy : MulDivRound(dy, dc->st.vpExt.cy, dc->st.winExt.cy);
    dc->st.clip.Offset(sx, sy);
    InvalidateClip(dc);
  }
  return ClipResult(dc);
}

int GetClipBox(HDC hdc, LPRECT r) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !r) return ERROR;
  const Region& eff = EffectiveClip(dc);
  RECT b = eff.Bounds();
  if (eff.IsEmpty()) {
    *r = RECT{0, 0, 0, 0};
    return NULLREGION;
  }
  // Subtracting the origin goes from surface back to device coordinates, and the mapping then
  // gives logical ones. The corners are sorted because y may be flipped.
  POINT a = DPtoLPPoint(dc->st, POINT{b.left - dc->origin.x, b.top - dc->origin.y});
  POINT c = DPtoLPPoint(dc->st, POINT{b.right - dc->origin.x, b.bottom - dc->origin.y});
  *r = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  return RegionType(eff);
}

int GetClipRgn(HDC hdc, HRGN hrgn) {
  DCObj* dc = DCOf(hdc);
  RegionObj* ro = GetRegion(hrgn);
  if (!dc || !ro) return -1;
  // Reports the application's clip alone; a result of 0 leaves the caller's region untouched.
  if (!dc->st.hasClip) return 0;
  ro->rgn = dc->st.clip;
  return 1;
}

BOOL PtVisible(HDC hdc, int x, int y) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return -1;
  POINT p = LPtoDPPoint(dc->st, POINT{x, y});
  return EffectiveClip(dc).Contains(p.x + dc->origin.x, p.y + dc->origin.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* r) {
  DCObj* dc = DCOf(hdc);
  if (!dc || !r) return FALSE;
  RECT d = LPtoDPRect(dc->st, *r);
  // The clip is held in surface coordinates, so the mapped rectangle needs the DC's origin added
  // before the two can be compared.
  OffsetRect(&d, dc->origin.x, dc->origin.y);
  return EffectiveClip(dc).Intersects(d) ? TRUE : FALSE;
}

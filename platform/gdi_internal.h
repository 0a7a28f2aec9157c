// Internal objects behind the gdi handles, shared by the gdi_*.cpp files only.
//
// Threads. The handle table is shared by every thread and locked inside; what a handle
// stands for may cross threads as follows:
// - Pens, brushes, fonts, bitmaps, regions, palettes and icons are process-wide: a worker
//   may make one (a bitmap, an icon) and hand it to the window thread. One thread uses an
//   object at a time, except stock objects and realized fonts, which all threads select
//   and draw with at once (the selection count is atomic, glyph caches are locked).
// - Selecting and deleting race safely: SelectObject counts the object under the table
//   lock, DeleteObject checks the count and removes under the same lock, so a delete on
//   one thread either refuses an object another thread selected or the select fails on
//   the deleted handle. Deleting an object that another thread draws with without
//   selecting it (FillRect's brush) is the caller's fault, as on Windows.
// - A memory DC belongs to one thread at a time and may be handed over with its bitmap.
// - A window's DC (GetDC, BeginPaint) belongs to the thread that got it: on any other
//   thread DCOf() refuses it (the call fails as for an invalid handle).
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "platform/LargeBuffer.h"
#include "platform/Region.h"
#include "platform/Surface.h"
#include "platform/win32_gdi.h"

namespace klv::platform::gdi {

enum class Kind { Pen, Brush, Font, Bitmap, Region, Palette, DC, Icon };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
  // Selections (live and saved DC states, on any thread) that hold this object.
  std::atomic<int> refs{0};
};

struct PenObj : Object {
  PenObj() : Object(Kind::Pen) {}
  int style = PS_SOLID;  // PS_STYLE_MASK part
  int width = 1;         // device pixels; 0 and 1 both draw one pixel
  COLORREF color = 0;
  bool ext = false;
  bool geometric = false;
  int endcap = PS_ENDCAP_ROUND;
  int join = PS_JOIN_ROUND;
  UINT brushStyle = BS_SOLID;
  ULONG_PTR hatch = 0;
  std::vector<DWORD> userStyle;
  bool dcPen = false;  // the DC_PEN stock object: colour comes from the DC
};

struct BrushObj : Object {
  BrushObj() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  // Pattern brushes: 8x8 pixels (0x00RRGGBB); for a monochrome pattern each entry
  // is 0 (text colour) or 1 (background colour).
  bool monoPattern = false;
  std::array<uint32_t, 64> pattern{};
  int patW = 8, patH = 8;
  std::vector<uint32_t> bigPattern;  // pattern bitmaps larger than 8x8
  bool dcBrush = false;
  bool sysColor = false;  // GetSysColorBrush brushes are never deleted
};

class FontInstance;
struct FontObj : Object {
  FontObj() : Object(Kind::Font) {}
  LOGFONTA lf{};
  // The device font for the unscaled mapping (cached; set by whichever thread draws first).
  std::atomic<FontInstance*> realized{nullptr};
};

struct BitmapObj : Object {
  BitmapObj() : Object(Kind::Bitmap) {}
  Surface surf;
  int bpp = 32;  // 1 for monochrome bitmaps; the DIB's bit count for DIB sections
  bool dib = false;
  BITMAPINFOHEADER bih{};
  std::vector<RGBQUAD> colors;             // DIB colour table
  klv::platform::ZeroedBuffer dibBits;     // storage of a DIB section (non-32 bpp or 32 bpp)
  uint32_t masks[3]{};                     // BI_BITFIELDS masks
  std::atomic<void*> selectedIn{nullptr};  // the DC holding it (only one DC at a time)
  SIZE dimension{0, 0};
  // For DIB sections whose format is not the surface's own: pixels are converted
  // from the bits before drawing and written back after.
  bool NeedsSync() const { return dib && bpp != 32; }
  void BitsToSurface();
  void SurfaceToBits();
};

struct RegionObj : Object {
  RegionObj() : Object(Kind::Region) {}
  klv::platform::Region rgn;
};

struct PaletteObj : Object {
  PaletteObj() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct IconObj : Object {
  IconObj() : Object(Kind::Icon) {}
  HBITMAP color = nullptr;  // private copies
  HBITMAP mask = nullptr;
  BOOL isIcon = TRUE;
  DWORD hotX = 0, hotY = 0;
  ~IconObj() override;
};

struct DCState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  COLORREF bk = RGB(255, 255, 255);
  COLORREF text = RGB(0, 0, 0);
  COLORREF dcBrush = RGB(255, 255, 255);
  COLORREF dcPen = RGB(0, 0, 0);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFill = ALTERNATE;
  int stretch = BLACKONWHITE;
  int graphicsMode = GM_COMPATIBLE;
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int charExtra = 0;
  int breakExtra = 0;  // SetTextJustification
  int breakCount = 0;
  int arcDirection = AD_COUNTERCLOCKWISE;
  DWORD layout = 0;
  DWORD mapperFlags = 0;
  POINT brushOrg{0, 0};
  POINT cur{0, 0};
  int mapMode = MM_TEXT;
  POINT winOrg{0, 0};
  POINT vpOrg{0, 0};
  SIZE winExt{1, 1};
  SIZE vpExt{1, 1};
  bool hasClip = false;
  klv::platform::Region clip;  // application clip, device coordinates
};

struct PrinterDevice;  // gdi_printer.h

struct DCObj : Object {
  DCObj() : Object(Kind::DC) {}
  bool memory = true;
  std::thread::id owner;          // window DCs: the thread that may use it
  Surface* surface = nullptr;     // surface DCs
  POINT origin{0, 0};             // device (0,0) in surface coordinates
  klv::platform::Region sysClip;  // surface coordinates (surface DCs)
  DCState st;
  std::vector<DCState> saved;
  // Printer DCs: the device and its document. Their drawing goes to it; a call it does
  // not serve raises instead of drawing nothing (TargetSurface, MakePainter).
  std::shared_ptr<PrinterDevice> printer;
  // The desktop's DC: inverting blits toggle the screen overlay (platform/ScreenOverlay.h)
  // instead of drawing into the surface.
  bool screenOverlay = false;
  // Cached effective clip in surface coordinates, with the surface size it was
  // computed for (a surface resized under the DC invalidates it).
  bool clipValid = false;
  klv::platform::Region effClip;
  const Surface* clipSurface = nullptr;
  int clipW = -1, clipH = -1;
};

// ---- handle table -------------------------------------------------------
HGDIOBJ AddObject(std::unique_ptr<Object> obj);
// Objects in the handle table (stock objects included).
DWORD ObjectCount();
Object* Lookup(HGDIOBJ h);
template <class T>
T* LookupAs(HGDIOBJ h, Kind k) {
  Object* o = Lookup(h);
  return (o && o->kind == k) ? static_cast<T*>(o) : nullptr;
}
// The DC behind a handle; nullptr for a window's DC asked for on another thread than the
// one that got it.
DCObj* DCOf(HDC h);
inline PenObj* GetPen(HGDIOBJ h) { return LookupAs<PenObj>(h, Kind::Pen); }
inline BrushObj* GetBrush(HGDIOBJ h) { return LookupAs<BrushObj>(h, Kind::Brush); }
inline FontObj* GetFont(HGDIOBJ h) { return LookupAs<FontObj>(h, Kind::Font); }
inline BitmapObj* GetBitmap(HGDIOBJ h) { return LookupAs<BitmapObj>(h, Kind::Bitmap); }
inline RegionObj* GetRegion(HGDIOBJ h) { return LookupAs<RegionObj>(h, Kind::Region); }
inline IconObj* GetIcon(HGDIOBJ h) { return LookupAs<IconObj>(h, Kind::Icon); }
void RemoveObject(HGDIOBJ h);
void AddRef(HGDIOBJ h);
void Release(HGDIOBJ h);
// Looks the object up and counts one more selection of it, both under the table lock
// (nullptr: no such object, nothing counted).
Object* LookupAndAddRef(HGDIOBJ h);
HBITMAP DefaultBitmap();  // the 1x1 monochrome stock bitmap of fresh memory DCs
void InitStockState(DCState& st);

// ---- DC helpers ---------------------------------------------------------
// A blit on the desktop's DC (screenOverlay): inverting operations toggle the overlay
// region; gdi_overlay.cpp.
bool OverlayBrushRect(DCObj* dc, const RECT& logical, HBRUSH brush, uint8_t rop);
// The surface of the DC (nullptr for a DC with nothing to draw into). On a printer DC
// it raises printing::UnsupportedPrinterCall naming `call`: raster drawing never
// reaches a printer.
Surface* TargetSurface(DCObj* dc, const char* call = __builtin_FUNCTION());
bool TargetIsMono(DCObj* dc);
// Effective clip in surface coordinates: system clip ∩ app clip ∩ surface bounds.
const klv::platform::Region& EffectiveClip(DCObj* dc);
inline void InvalidateClip(DCObj* dc) { dc->clipValid = false; }
// Logical -> device (relative to the DC origin) mapping.
POINT LPtoDPPoint(const DCState& st, POINT p);
POINT DPtoLPPoint(const DCState& st, POINT p);
// Scales a logical width/height to device units (absolute value).
int ScaleX(const DCState& st, int v);
int ScaleY(const DCState& st, int v);
RECT LPtoDPRect(const DCState& st, const RECT& r);  // normalized
bool IsIdentityMapping(const DCState& st);

// Keeps a DIB section's bits and surface in step around a drawing operation.
class SyncGuard {
 public:
  explicit SyncGuard(DCObj* dc);
  ~SyncGuard();
  SyncGuard(const SyncGuard&) = delete;
  SyncGuard& operator=(const SyncGuard&) = delete;

 private:
  BitmapObj* bmp_ = nullptr;
};

// ---- painting primitives (surface coordinates) ---------------------------
// A paint source: a colour with a ROP2 mix, or a brush with a ternary ROP.
struct Painter {
  Surface* s = nullptr;
  const klv::platform::Region* clip = nullptr;
  bool mono = false;
  POINT origin{0, 0};  // device origin in surface coordinates (brush alignment)
};

uint32_t MonoQuantize(uint32_t px);
uint32_t Rop2Apply(int rop2, uint32_t pen, uint32_t dst);
uint32_t Rop3Apply(uint8_t rop, uint32_t pat, uint32_t src, uint32_t dst);

// Fills [x0, x1) of row y with a solid colour combined through rop2.
void SolidSpan(const Painter& p, LONG y, LONG x0, LONG x1, uint32_t color, int rop2);
// Brush spans: the brush pattern aligned to brushOrg (device coordinates).
struct BrushSource {
  const BrushObj* brush = nullptr;
  uint32_t solid = 0;       // pixel colour for solid brushes
  uint32_t fg = 0, bk = 0;  // text/background colours (pixels) for hatches and mono patterns
  bool opaqueBk = true;     // hatch background drawn (OPAQUE) or left (TRANSPARENT)
  POINT org{0, 0};          // brush origin in surface coordinates
  bool IsNull() const { return brush == nullptr; }
  // Pattern pixel at surface (x, y); returns false for a transparent hatch gap.
  bool At(LONG x, LONG y, uint32_t* out) const;
};
BrushSource MakeBrushSource(DCObj* dc, HBRUSH brush);
void BrushSpanRop2(const Painter& p, LONG y, LONG x0, LONG x1, const BrushSource& b, int rop2);
void BrushSpanRop3(const Painter& p, LONG y, LONG x0, LONG x1, const BrushSource& b, uint8_t rop);
Painter MakePainter(DCObj* dc, const char* call = __builtin_FUNCTION());
// Fills a region given in surface coordinates (clipped) with a brush, rop3.
void FillRegionRop3(const Painter& p, const klv::platform::Region& r, const BrushSource& b, uint8_t rop);
void FillRectRop3(const Painter& p, const RECT& r, const BrushSource& b, uint8_t rop);

// Row spans of a shape (for Ellipse, RoundRect, polygons, regions).
using Rows = std::vector<std::pair<LONG, LONG>>;
void EllipseRows(LONG l, LONG t, LONG r, LONG b, Rows& rows);
// Rows outside [clipTop, clipBottom) are left out.
klv::platform::Region PolygonRegion(const POINT* pts, const INT* counts, int polys, int mode, LONG clipTop = INT32_MIN,
                                    LONG clipBottom = INT32_MAX);
klv::platform::Region RoundRectRegion(LONG l, LONG t, LONG r, LONG b, LONG w, LONG h);

// Colour of the DC's pen (handles DC_PEN).
COLORREF PenColor(DCObj* dc, const PenObj* pen);

// Text colours of the system scheme.
COLORREF SysColor(int index);

// ---- code page helper ----------------------------------------------------
// Windows-1251 (and 1252 for ANSI_CHARSET) bytes to UTF-16 code units.
char16_t ByteToUnicode(unsigned char c, BYTE charset);

}  // namespace klv::platform::gdi

// The gdi handle table, stock objects, pens, brushes, fonts, selection and deletion.
#include <cstring>
#include <unordered_map>

#include "platform/ThreadSafety.h"
#include "platform/gdi_internal.h"

namespace klv::platform::gdi {

namespace {

// Owns each object made through AddObject; handles are just keys into this map. The mutex guards
// the map and the id counter, not the contents of the objects.
struct Table {
  klv::Mutex mu;
  std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects KLV_GUARDED_BY(mu);
  // Only ever rises, by 4 for each object (0x10000, 0x10004, ...), so the value of a deleted
  // handle is not handed out again and a stale handle finds nothing.
  uintptr_t next KLV_GUARDED_BY(mu) = 0x10000;
};

Table& table() {
  static Table* t = new Table;  // never destroyed: handles may be released during exit
  return *t;
}

// Handles of the shared objects, indexed by the stock constants. An index that stock() does not
// fill stays null, and GetStockObject returns that null.
struct Stock {
  HGDIOBJ obj[DC_PEN + 1]{};
  HBITMAP defaultBitmap = nullptr;
};

// The stock flag is what makes RemoveIfUnused keep the pen. With dcPen set the colour stored here
// is not the one drawn: PenColor takes it from the DC.
HGDIOBJ MakeStockPen(int style, COLORREF c, bool dcPen = false) {
  auto p = std::make_unique<PenObj>();
  p->style = style;
  p->width = 1;
  p->color = c;
  p->dcPen = dcPen;
  p->stock = true;
  return AddObject(std::move(p));
}

HGDIOBJ MakeStockBrush(UINT style, COLORREF c, bool dcBrush = false) {
  auto b = std::make_unique<BrushObj>();
  b->style = style;
  b->color = c;
  b->dcBrush = dcBrush;
  b->stock = true;
  return AddObject(std::move(b));
}

HGDIOBJ MakeStockFont(const char* face, LONG height, LONG weight, BYTE pitch, BYTE charset) {
  auto f = std::make_unique<FontObj>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = weight;
  f->lf.lfPitchAndFamily = pitch;
  f->lf.lfCharSet = charset;
  std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
  f->stock = true;
  return AddObject(std::move(f));
}

// Builds the stock objects on first use; initialization of a function-local static runs once even
// when threads race for it. Each AddObject inside takes the table lock, so no caller may hold that
// lock when calling this.
Stock& stock() {
  static Stock* s = [] {
    auto* st = new Stock;
    st->obj[WHITE_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255));
    st->obj[LTGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(192, 192, 192));
    st->obj[GRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(128, 128, 128));
    st->obj[DKGRAY_BRUSH] = MakeStockBrush(BS_SOLID, RGB(64, 64, 64));
    st->obj[BLACK_BRUSH] = MakeStockBrush(BS_SOLID, RGB(0, 0, 0));
    st->obj[NULL_BRUSH] = MakeStockBrush(BS_NULL, 0);
    st->obj[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    st->obj[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    st->obj[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    st->obj[OEM_FIXED_FONT] = MakeStockFont("Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN, OEM_CHARSET);
    st->obj[ANSI_FIXED_FONT] = MakeStockFont("Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN, ANSI_CHARSET);
    st->obj[ANSI_VAR_FONT] = MakeStockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, ANSI_CHARSET);
    st->obj[SYSTEM_FONT] = MakeStockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, DEFAULT_CHARSET);
    st->obj[DEVICE_DEFAULT_FONT] = MakeStockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, DEFAULT_CHARSET);
    st->obj[SYSTEM_FIXED_FONT] = MakeStockFont("Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN, DEFAULT_CHARSET);
    // The negative height asks for a character height of 11, while the positive heights above are
    // cell heights that include internal leading.
    st->obj[DEFAULT_GUI_FONT] =
        MakeStockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, DEFAULT_CHARSET);
    {
      auto p = std::make_unique<PaletteObj>();
      p->stock = true;
      // The 20 static colours of the system palette.
      static const uint8_t kStatic[20][3] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                             {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                             {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                             {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                             {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
      for (const auto& c : kStatic) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
      st->obj[DEFAULT_PALETTE] = AddObject(std::move(p));
    }
    st->obj[DC_BRUSH] = MakeStockBrush(BS_SOLID, RGB(255, 255, 255), true);
    st->obj[DC_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0), true);
    {
      // The 1x1 monochrome bitmap stands for "nothing selected" in memory DCs. Many DCs may hold
      // it at once, which is why SelectObject exempts it from the one-DC rule.
      auto b = std::make_unique<BitmapObj>();
      b->surf = Surface(1, 1);
      b->surf.Fill(0);
      b->bpp = 1;
      b->stock = true;
      st->defaultBitmap = static_cast<HBITMAP>(AddObject(std::move(b)));
    }
    return st;
  }();
  return *s;
}

}  // namespace

// Counts the whole table, so DCs, icons and, once stock() has run, the stock objects are included.
DWORD ObjectCount() {
  Table& t = table();
  klv::LockGuard lock(t.mu);
  return static_cast<DWORD>(t.objects.size());
}

// Takes ownership and returns the new handle. From here on the object is destroyed only through
// RemoveObject or RemoveIfUnused.
HGDIOBJ AddObject(std::unique_ptr<Object> obj) {
  Table& t = table();
  klv::LockGuard lock(t.mu);
  uintptr_t id = t.next;
  t.next += 4;
  t.objects.emplace(id, std::move(obj));
  return reinterpret_cast<HGDIOBJ>(id);
}

// Returns a borrowed pointer. The lock is released on return, so the pointer is good only as long
// as nothing removes the handle; a caller that needs it to survive a DeleteObject on another
// thread uses LookupAndAddRef.
Object* Lookup(HGDIOBJ h) {
  if (!h) return nullptr;
  Table& t = table();
  klv::LockGuard lock(t.mu);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  return it == t.objects.end() ? nullptr : it->second.get();
}

// Finds and counts in one locked step. RemoveIfUnused checks the count under the same lock, so a
// deletion either comes first and this returns null, or comes later and sees a count above zero.
Object* LookupAndAddRef(HGDIOBJ h) {
  if (!h) return nullptr;
  Table& t = table();
  klv::LockGuard lock(t.mu);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.objects.end()) return nullptr;
  it->second->refs.fetch_add(1, std::memory_order_relaxed);
  return it->second.get();
}

DCObj* DCOf(HDC h) {
  DCObj* dc = LookupAs<DCObj>(h, Kind::DC);
  // A window DC works only on the thread that owns it; elsewhere its handle acts as invalid.
  // Memory DCs may be used from other threads.
  if (dc && !dc->memory && dc->owner != std::this_thread::get_id()) return nullptr;
  return dc;
}

// Removes without looking at the stock flag, the reference count or the kind. It is meant for
// owners that know the object is finished with; DeleteObject takes the checked path through
// RemoveIfUnused.
void RemoveObject(HGDIOBJ h) {
  std::unique_ptr<Object> victim;
  {
    Table& t = table();
    klv::LockGuard lock(t.mu);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end()) return;
    victim = std::move(it->second);
    t.objects.erase(it);
  }
  // destroyed outside the lock: an icon's destructor removes its bitmaps
}

void AddRef(HGDIOBJ h) {
  if (Object* o = Lookup(h)) o->refs.fetch_add(1, std::memory_order_relaxed);
}
void Release(HGDIOBJ h) {
  Object* o = Lookup(h);
  if (!o) return;
  int n = o->refs.load(std::memory_order_relaxed);
  // The count stops at zero instead of going negative. This matters for stock objects:
  // InitStockState puts them into a DC without counting them, yet SelectObject releases them when
  // they are replaced. A failed exchange reloads n, so the test runs again on the fresh value.
  while (n > 0 && !o->refs.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {}
}

namespace {

// Kept and Removed both become TRUE in DeleteObject, NoObject and Refused become FALSE.
enum class DeleteOutcome { NoObject, Kept, Refused, Removed };

// The checks and the removal of DeleteObject under the table lock, so that a selection
// on another thread (counted under the same lock) cannot slip in between.
DeleteOutcome RemoveIfUnused(HGDIOBJ h) {
  // Declared outside the locked block so that it is destroyed after the lock has been released.
  std::unique_ptr<Object> victim;
  DeleteOutcome outcome;
  {
    Table& t = table();
    klv::LockGuard lock(t.mu);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    if (it == t.objects.end()) return DeleteOutcome::NoObject;
    Object* o = it->second.get();
    // The order of the tests matters: a stock object is reported as kept even while it is
    // selected, before the reference count can turn it into a refusal.
    if (o->stock) {
      outcome = DeleteOutcome::Kept;  // stock objects are never deleted; Windows reports success
    } else if (o->kind == Kind::DC || o->kind == Kind::Icon) {
      outcome = DeleteOutcome::Refused;
    } else if (o->kind == Kind::Brush && static_cast<BrushObj*>(o)->sysColor) {
      outcome = DeleteOutcome::Kept;
    } else if (o->refs.load(std::memory_order_relaxed) > 0 ||
               (o->kind == Kind::Bitmap && static_cast<BitmapObj*>(o)->selectedIn.load() != nullptr)) {
      outcome = DeleteOutcome::Refused;  // still selected: refuse and keep it valid
    } else {
      victim = std::move(it->second);
      t.objects.erase(it);
      outcome = DeleteOutcome::Removed;
    }
  }
  return outcome;  // a removed object is destroyed here, outside the lock
}

}  // namespace

HBITMAP DefaultBitmap() { return stock().defaultBitmap; }

// Resets a DC state to its defaults. The stock handles are stored without raising their counts,
// which works because stock objects cannot be deleted and Release does not go below zero.
void InitStockState(DCState& st) {
  Stock& s = stock();
  st = DCState{};
  st.pen = static_cast<HPEN>(s.obj[BLACK_PEN]);
  st.brush = static_cast<HBRUSH>(s.obj[WHITE_BRUSH]);
  st.font = static_cast<HFONT>(s.obj[SYSTEM_FONT]);
  st.palette = static_cast<HPALETTE>(s.obj[DEFAULT_PALETTE]);
  // A null bitmap is a valid starting state: the first SelectObject then returns null as the old
  // object and releases nothing.
  st.bitmap = nullptr;
}

// An icon owns its two bitmaps. RemoveObject takes the table lock, so an icon must never be
// destroyed while that lock is held.
IconObj::~IconObj() {
  if (color) RemoveObject(color);
  if (mask) RemoveObject(mask);
}

// The DC pen has no colour of its own; it is read at each use, so a change in the DC state takes
// effect without selecting the pen again.
COLORREF PenColor(DCObj* dc, const PenObj* pen) {
  if (pen->dcPen) return dc->st.dcPen;
  return pen->color;
}

}  // namespace klv::platform::gdi

using namespace klv::platform::gdi;
using klv::platform::Region;

// The process handle is ignored: the count is for this process, and a request other than
// GR_GDIOBJECTS gets 0.
DWORD GetGuiResources(HANDLE, DWORD flags) { return flags == GR_GDIOBJECTS ? klv::platform::gdi::ObjectCount() : 0; }

HGDIOBJ GetStockObject(int index) {
  // The array has DC_PEN + 1 slots, so DC_PEN itself is the last valid index.
  if (index < 0 || index > DC_PEN) return nullptr;
  return stock().obj[index];
}

DWORD GetObjectType(HGDIOBJ h) {
  Object* o = Lookup(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: return static_cast<PenObj*>(o)->ext ? OBJ_EXTPEN : OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::Region: return OBJ_REGION;
    case Kind::Palette: return OBJ_PAL;
    case Kind::DC: return static_cast<DCObj*>(o)->memory ? OBJ_MEMDC : OBJ_DC;
    // Icons share the table but are not GDI objects to the caller, so they give the same 0 as an
    // unknown handle.
    case Kind::Icon: return 0;
  }
  return 0;
}

// ---- pens -----------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
  int s = style & PS_STYLE_MASK;
  // Styles above PS_INSIDEFRAME, such as PS_USERSTYLE, need data that only ExtCreatePen accepts,
  // so they become solid.
  if (s > PS_INSIDEFRAME) s = PS_SOLID;
  auto p = std::make_unique<PenObj>();
  p->style = s;
  // Width 0 is kept as given and counts as thin in the test below, as does a negative width, which
  // becomes 0.
  p->width = width < 0 ? 0 : width;
  // Styled lines exist only for thin pens; a wide dashed pen draws solid.
  if (p->width > 1 && (s == PS_DASH || s == PS_DOT || s == PS_DASHDOT || s == PS_DASHDOTDOT)) p->style = PS_SOLID;
  p->color = color & 0x00FFFFFF;
  return static_cast<HPEN>(AddObject(std::move(p)));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) return nullptr;
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* lb, DWORD styleCount, const DWORD* styles) {
  if (!lb) return nullptr;
  int s = static_cast<int>(style & PS_STYLE_MASK);
  bool geometric = (style & PS_TYPE_MASK) == static_cast<DWORD>(PS_GEOMETRIC);
  if (!geometric && width != 1) return nullptr;  // cosmetic pens are one pixel wide
  // A user style needs between 1 and 16 dash lengths. Checking this first means the copy below
  // never reads through a null pointer.
  if (s == PS_USERSTYLE && (styleCount == 0 || styleCount > 16 || !styles)) return nullptr;
  auto p = std::make_unique<PenObj>();
  p->ext = true;
  p->geometric = geometric;
  // A null brush makes the whole pen invisible, whatever line style was asked for.
  p->style = lb->lbStyle == BS_NULL ? PS_NULL : s;
  p->width = static_cast<int>(width);
  p->color = lb->lbColor & 0x00FFFFFF;
  p->brushStyle = lb->lbStyle;
  p->hatch = lb->lbHatch;
  p->endcap = static_cast<int>(style & PS_ENDCAP_MASK);
  p->join = static_cast<int>(style & PS_JOIN_MASK);
  // The lengths are copied, so the caller's array need not outlive the call.
  if (s == PS_USERSTYLE) p->userStyle.assign(styles, styles + styleCount);
  return static_cast<HPEN>(AddObject(std::move(p)));
}

// ---- brushes --------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_unique<BrushObj>();
  b->style = BS_SOLID;
  b->color = color & 0x00FFFFFF;
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // The hatch value later indexes the pattern table in BrushSource::At without another check, so
  // values outside the six hatch styles must be stopped here.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_unique<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color & 0x00FFFFFF;
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

// Copies the pixels into the brush, so the bitmap can be changed or deleted afterwards without
// affecting it.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  BitmapObj* bm = GetBitmap(bitmap);
  if (!bm) return nullptr;
  // The bitmap's own bits may be ahead of its surface; they are brought over first because the
  // pattern is read from the surface.
  if (bm->NeedsSync()) bm->BitsToSurface();
  auto b = std::make_unique<BrushObj>();
  b->style = BS_PATTERN;
  b->monoPattern = bm->bpp == 1;
  int w = bm->surf.Width(), h = bm->surf.Height();
  if (w <= 0 || h <= 0) return nullptr;
  b->patW = w;
  b->patH = h;
  // Monochrome pixels are reduced to 0 or 1 rather than kept as colours, because the brush takes
  // its two colours from the DC at the time of painting.
  auto value = [&](int x, int y) -> uint32_t {
    uint32_t px = bm->surf.At(x, y) & 0xFFFFFF;
    return b->monoPattern ? (px ? 1u : 0u) : px;
  };
  // The usual 8x8 size fits the fixed array. Other sizes go into bigPattern, and readers tell the
  // two cases apart by whether bigPattern is empty.
  if (w == 8 && h == 8) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) b->pattern[y * 8 + x] = value(x, y);
  } else {
    b->bigPattern.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b->bigPattern[static_cast<size_t>(y) * w + x] = value(x, y);
  }
  return static_cast<HBRUSH>(AddObject(std::move(b)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) return nullptr;
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
    // For pattern styles lbHatch carries a bitmap handle, not a hatch number.
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_NULL: {
      auto b = std::make_unique<BrushObj>();
      b->style = BS_NULL;
      return static_cast<HBRUSH>(AddObject(std::move(b)));
    }
    default: return nullptr;
  }
}

// ---- fonts ----------------------------------------------------------------

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  auto f = std::make_unique<FontObj>();
  f->lf = *lf;
  // The caller's face name may fill the whole array without a terminator, so the last character is
  // forced to zero.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(AddObject(std::move(f)));
}
HFONT CreateFontIndirect(const LOGFONTA* lf) { return CreateFontIndirectA(lf); }

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  LOGFONTA a{};
  // The A and W structures have the same layout up to the face name, so the part before it is
  // copied in one piece and only the name needs converting.
  std::memcpy(&a, lf, offsetof(LOGFONTA, lfFaceName));
  // Face names are ASCII in practice; other characters cannot name an installed face.
  for (int i = 0; i < LF_FACESIZE - 1 && lf->lfFaceName[i]; ++i)
    a.lfFaceName[i] = lf->lfFaceName[i] < 0x80 ? static_cast<char>(lf->lfFaceName[i]) : '?';
  return CreateFontIndirectA(&a);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // At most 31 characters are copied into the zeroed structure, so the name always ends in a zero.
  // A null face leaves it empty.
  if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR face) {
  return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                     outPrecision, clipPrecision, quality, pitchAndFamily, face);
}

// ---- GetObject --------------------------------------------------------------

namespace {
// Follows the GetObject convention: a null buffer asks for the size needed, and a short buffer
// gets the leading bytes. With a 4-byte buffer and a larger T, 4 bytes are copied and 4 is
// returned; a size of zero or less copies nothing and returns 0.
template <class T>
int CopyOut(const T& v, int size, LPVOID out) {
  if (!out) return static_cast<int>(sizeof(T));
  int n = size < static_cast<int>(sizeof(T)) ? size : static_cast<int>(sizeof(T));
  if (n <= 0) return 0;
  std::memcpy(out, &v, static_cast<size_t>(n));
  return n;
}
}  // namespace

int GetObjectA(HGDIOBJ h, int size, LPVOID out) {
  Object* o = Lookup(h);
  if (!o) return 0;
  switch (o->kind) {
    case Kind::Pen: {
      auto* p = static_cast<PenObj*>(o);
      if (p->ext) {
        EXTLOGPEN e{};
        // Puts the style word back together from the parts ExtCreatePen split it into.
        e.elpPenStyle = static_cast<DWORD>(p->style | p->endcap | p->join | (p->geometric ? PS_GEOMETRIC : 0));
        e.elpWidth = static_cast<DWORD>(p->width);
        e.elpBrushStyle = p->brushStyle;
        e.elpColor = p->color;
        e.elpHatch = p->hatch;
        e.elpNumEntries = static_cast<DWORD>(p->userStyle.size());
        return CopyOut(e, size, out);
      }
      LOGPEN lp{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
      return CopyOut(lp, size, out);
    }
    case Kind::Brush: {
      auto* b = static_cast<BrushObj*>(o);
      // Only a hatched brush reports a hatch value. A pattern brush reports 0 for both colour and
      // hatch, since it holds a copy of the pixels and not the bitmap handle.
      LOGBRUSH lb{b->style, b->style == BS_PATTERN ? 0 : b->color,
                  static_cast<ULONG_PTR>(b->style == BS_HATCHED ? b->hatch : 0)};
      return CopyOut(lb, size, out);
    }
    case Kind::Font: return CopyOut(static_cast<FontObj*>(o)->lf, size, out);
    case Kind::Bitmap: {
      auto* b = static_cast<BitmapObj*>(o);
      BITMAP bm{};
      bm.bmType = 0;
      bm.bmWidth = b->surf.Width();
      bm.bmHeight = b->surf.Height();
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b->bpp);
      if (b->dib) {
        // DIB rows are padded to 4 bytes, rows of other bitmaps to 2. A 24-bit DIB 5 pixels wide
        // needs 120 bits, so (120 + 31) / 32 * 4 = 16 bytes; a 1-bit bitmap 10 pixels wide takes
        // (10 + 15) / 16 * 2 = 2 bytes.
        bm.bmWidthBytes = ((bm.bmWidth * b->bpp + 31) / 32) * 4;
        // Points straight into the bitmap's own storage, so it must not be used after the bitmap
        // is deleted.
        bm.bmBits = b->dibBits.data();
      } else {
        bm.bmWidthBytes = ((bm.bmWidth * b->bpp + 15) / 16) * 2;
        bm.bmBits = nullptr;
      }
      // The caller's buffer size chooses the structure: a DIB fills a DIBSECTION when there is
      // room for one, and otherwise just the BITMAP part.
      if (b->dib && (size >= static_cast<int>(sizeof(DIBSECTION)) || !out)) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b->bih;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(bm.bmWidthBytes) * static_cast<DWORD>(bm.bmHeight);
        return CopyOut(ds, size, out);
      }
      return CopyOut(bm, size, out);
    }
    case Kind::Palette: {
      WORD entries = static_cast<WORD>(static_cast<PaletteObj*>(o)->entries.size());
      return CopyOut(entries, size, out);
    }
    default: return 0;
  }
}
int GetObject(HGDIOBJ h, int size, LPVOID out) { return GetObjectA(h, size, out); }

// ---- selection and deletion --------------------------------------------------

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return nullptr;
  // Counted before use: a DeleteObject on another thread now refuses it.
  Object* o = LookupAndAddRef(h);
  if (!o) return nullptr;
  // Gives back the reference taken above on every early return. Only when a selection completes is
  // keep set, and the reference then belongs to the DC state.
  struct Count {
    HGDIOBJ h;
    bool keep = false;
    ~Count() {
      if (!keep) Release(h);
    }
  } count{h};
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case Kind::Pen:
      old = dc->st.pen;
      dc->st.pen = static_cast<HPEN>(h);
      break;
    case Kind::Brush:
      old = dc->st.brush;
      dc->st.brush = static_cast<HBRUSH>(h);
      break;
    case Kind::Font:
      old = dc->st.font;
      dc->st.font = static_cast<HFONT>(h);
      break;
    case Kind::Bitmap: {
      // Bitmaps can be selected into memory DCs only; a window DC draws to its own surface.
      if (!dc->memory) return nullptr;
      auto* bm = static_cast<BitmapObj*>(o);
      old = dc->st.bitmap;
      // Selecting the same bitmap again changes nothing; the guard drops the extra reference,
      // leaving the one the DC already holds.
      if (old == h) return old;
      if (h != DefaultBitmap()) {
        // One DC at a time, also when two threads select the same bitmap at once.
        void* expected = nullptr;
        // The new bitmap is claimed before the old one is let go, so a refusal leaves the DC as it
        // was. A claim already held by this same DC is accepted.
        if (!bm->selectedIn.compare_exchange_strong(expected, dc) && expected != dc) return nullptr;
      }
      // Frees the old bitmap for other DCs; until then RemoveIfUnused refuses to delete it.
      if (BitmapObj* ob = GetBitmap(old)) ob->selectedIn = nullptr;
      dc->st.bitmap = static_cast<HBITMAP>(h);
      // The new bitmap may differ in size, so a clip worked out for the old one no longer holds.
      InvalidateClip(dc);
      break;
    }
    // The reference taken above covers only the duration of this call; it is dropped on return
    // because keep stays false.
    case Kind::Palette: return SelectPalette(hdc, static_cast<HPALETTE>(h), FALSE);
    case Kind::Region: {
      // Selecting a region sets a copy of it as the clip; the result is the region type.
      int r = SelectClipRgn(hdc, static_cast<HRGN>(h));
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
    }
    default: return nullptr;
  }
  count.keep = true;
  // Drops the count the DC held on the old object. The handle is still returned, so the caller can
  // select it back or, if nothing else uses it, delete it.
  Release(old);
  return old;
}

BOOL DeleteObject(HGDIOBJ h) {
  switch (RemoveIfUnused(h)) {
    case DeleteOutcome::Kept:
    case DeleteOutcome::Removed: return TRUE;
    case DeleteOutcome::NoObject:
    case DeleteOutcome::Refused: return FALSE;
  }
  return FALSE;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  DCObj* dc = DCOf(hdc);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    // A window DC has no selected bitmap to report, so it gives null.
    case OBJ_BITMAP: return dc->memory ? static_cast<HGDIOBJ>(dc->st.bitmap) : nullptr;
    case OBJ_PAL: return dc->st.palette;
    default: return nullptr;
  }
}

namespace klv::platform::test {
// Reads the same table as ObjectCount. Stock objects are created on first use, so a test comparing
// two counts should make sure they exist before taking the first.
int LiveGdiObjectCount() {
  auto& t = klv::platform::gdi::table();
  klv::LockGuard lock(t.mu);
  return static_cast<int>(t.objects.size());
}
}  // namespace klv::platform::test

// System colours of the classic standard scheme, DrawEdge and DrawFrameControl.
#include <algorithm>
#include <mutex>

#include "platform/gdi_internal.h"

namespace klv::platform::gdi {
namespace {

// Keeps a table of system colours that can change at run time and draws edges, buttons, check
// marks, arrows and caption glyphs with it. The colours and their lazily made brushes live in one
// mutex-guarded object that GetSysColor and GetSysColorBrush read and SetSysColors writes.
// DrawFrameControl picks a shape by type and state; its button frames go through ButtonFrame into
// DrawEdge, which paints rings from the outside in and can hand back the shrunken interior for the
// glyph. Plain rectangles pass through FillSolid, while triangles and round shapes use pens,
// brushes and regions made for the moment.
constexpr int kColorCount = 31;

// The classic "Windows Standard" scheme, as COLORREF (0x00BBGGRR) values.
constexpr COLORREF kStandardScheme[kColorCount] = {
    RGB(212, 208, 200),  // COLOR_SCROLLBAR
    RGB(58, 110, 165),   // COLOR_BACKGROUND
    RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(212, 208, 200),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
    RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(10, 36, 106),    // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),     // COLOR_3DDKSHADOW
    RGB(212, 208, 200),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
    RGB(181, 181, 181),  // 25: alternate button face
    RGB(0, 0, 128),      // COLOR_HOTLIGHT
    RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),    // COLOR_MENUHILIGHT
    RGB(212, 208, 200),  // COLOR_MENUBAR
};

// One lock covers the colours and the brushes made from them, so a brush stays in step with its
// colour. A null brush slot means that brush has not been requested yet.
struct SysColors {
  std::mutex mu;
  COLORREF colors[kColorCount];
  HBRUSH brushes[kColorCount]{};
  SysColors() { std::copy(std::begin(kStandardScheme), std::end(kStandardScheme), colors); }
};
// The local static is initialised once even if several threads arrive together. The object is
// never deleted, so colours can still be read while other statics are destroyed at exit.
SysColors& sys() {
  static SysColors* s = new SysColors;
  return *s;
}

}  // namespace

// An index outside 0 to 30 yields 0, the same value as black. The lock is not recursive, so code
// that already holds it must read the colors array directly.
COLORREF SysColor(int index) {
  if (index < 0 || index >= kColorCount) return 0;
  SysColors& s = sys();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.colors[index];
}

}  // namespace klv::platform::gdi

using namespace klv::platform::gdi;
using klv::platform::Region;

DWORD GetSysColor(int index) { return SysColor(index); }

// Hands out one shared brush per index: the first request creates it under the lock, later ones
// get the same handle. SetSysColors recolours that brush in place, so callers may keep the handle
// across a scheme change.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kColorCount) return nullptr;
  SysColors& s = sys();
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.brushes[index]) {
    auto b = std::make_unique<BrushObj>();
    b->style = BS_SOLID;
    // Read straight from the array, because SysColor would lock the same non-recursive mutex
    // again.
    b->color = s.colors[index];
    b->sysColor = true;
    b->stock = true;
    s.brushes[index] = static_cast<HBRUSH>(AddObject(std::move(b)));
  }
  return s.brushes[index];
}

BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors) {
  if (count < 0 || (count > 0 && (!indices || !colors))) return FALSE;
  SysColors& s = sys();
  std::lock_guard<std::mutex> lock(s.mu);
  for (int i = 0; i < count; ++i) {
    int k = indices[i];
    // A bad index is skipped and the rest of the list still applies, so TRUE does not mean that
    // each entry was used. If an index occurs twice, the later entry wins.
    if (k < 0 || k >= kColorCount) continue;
    s.colors[k] = colors[i] & 0x00FFFFFF;
    // The shared brushes follow the scheme, as GetSysColorBrush's brushes do.
    if (BrushObj* b = GetBrush(s.brushes[k])) b->color = s.colors[k];
  }
  return TRUE;
}

// ---- DrawEdge -------------------------------------------------------------------------

namespace {

// Through the DC brush: frames are drawn for every cell of a list, and a brush object
// per line would cost an allocation each.
void FillSolid(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // The DC brush colour is part of the caller's state, so the old value goes back after the fill.
  const COLORREF old = SetDCBrushColor(dc, c);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SetDCBrushColor(dc, old);
}

// One one-pixel border ring: top and left in `tl`, bottom and right in `br`
// (the bottom-right lines own the top-right and bottom-left corner pixels).
void Ring(HDC dc, const RECT& r, UINT flags, COLORREF tl, COLORREF br, bool drawTl, bool drawBr) {
  // With r = (0,0,4,4) the top line covers x 0 to 2 and the left line y 0 to 2, while the bottom
  // line covers x 0 to 3 and the right line y 0 to 3.
  if (drawTl && (flags & BF_TOP)) FillSolid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
  if (drawTl && (flags & BF_LEFT)) FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
  if (drawBr && (flags & BF_BOTTOM)) FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
  if (drawBr && (flags & BF_RIGHT)) FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
}

// Moves in just the sides that have their border flag set, so the next layer starts right beside
// the painted lines and still reaches the full extent on sides without a border.
void Deflate(RECT& r, UINT flags) {
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

void DiagonalEdge(HDC dc, RECT& rc, UINT edge, UINT flags) {
  // A diagonal line (two for a double edge) across the rectangle's square part.
  COLORREF c =
      (edge & (BDR_SUNKENOUTER | BDR_SUNKENINNER)) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT);
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  int n = std::min(rc.right - rc.left, rc.bottom - rc.top);
  // Removing BF_DIAGONAL leaves the two side bits: top plus right, or bottom plus left, selects
  // the rising line, and other combinations get the one falling from the top-left corner.
  bool up = (flags & (BF_DIAGONAL_ENDTOPRIGHT & ~BF_DIAGONAL)) == (BF_TOP | BF_RIGHT) ||
            (flags & (BF_DIAGONAL_ENDBOTTOMLEFT & ~BF_DIAGONAL)) == (BF_BOTTOM | BF_LEFT);
  if (up) {
    MoveToEx(dc, rc.left, rc.top + n - 1, nullptr);
    // LineTo leaves out its end point, so the end lies one step beyond the last pixel: with n = 12
    // the last one painted is (left + 11, top).
    LineTo(dc, rc.left + n, rc.top - 1);
  } else {
    MoveToEx(dc, rc.left, rc.top, nullptr);
    LineTo(dc, rc.left + n, rc.top + n);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
  if (flags & BF_MIDDLE) {
    // nothing more: the triangle fill of diagonal edges is left to the caller
  }
}

}  // namespace

// Works on a copy of the rectangle: the outer ring is drawn and the copy shrunk, then the same for
// the inner ring, then the optional fill. The caller's rectangle changes only with BF_ADJUST;
// EDGE_RAISED with BF_RECT turns (0,0,20,20) into (2,2,18,18).
BOOL DrawEdge(HDC hdc, LPRECT r, UINT edge, UINT flags) {
  if (!DCOf(hdc) || !r) return FALSE;
  RECT rc = *r;
  if (flags & BF_DIAGONAL) {
    DiagonalEdge(hdc, rc, edge, flags);
    return TRUE;
  }
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  if (flags & BF_MONO) {
    if (outer) {
      Ring(hdc, rc, flags, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME), true, true);
      Deflate(rc, flags);
    }
    if (inner) {
      Ring(hdc, rc, flags, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW), true, true);
      Deflate(rc, flags);
    }
    face = GetSysColor(COLOR_WINDOW);
  } else if (flags & BF_FLAT) {
    if (outer) {
      Ring(hdc, rc, flags, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW), true, true);
      Deflate(rc, flags);
    }
    if (inner) {
      // The flat inner ring has the face colour and looks like padding, but it still takes its
      // pixel, so the interior is as large as with a raised or sunken edge.
      Ring(hdc, rc, flags, face, face, true, true);
      Deflate(rc, flags);
    }
  } else {
    // BF_SOFT swaps the top-left colours between the layers and leaves the bottom-right ones
    // alone. A raised edge normally has 3DLIGHT outside and BTNHIGHLIGHT inside, a sunken one
    // BTNSHADOW outside and 3DDKSHADOW inside; soft reverses each pair.
    bool soft = (flags & BF_SOFT) != 0;
    // Top-left / bottom-right colours of each layer.
    auto colours = [&](UINT bits, bool isOuter, COLORREF* tl, COLORREF* br) {
      bool raised = bits & (BDR_RAISEDOUTER | BDR_RAISEDINNER);
      if (raised) {
        *tl = isOuter ? (soft ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_3DLIGHT))
                      : (soft ? GetSysColor(COLOR_3DLIGHT) : GetSysColor(COLOR_BTNHIGHLIGHT));
        *br = isOuter ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_BTNSHADOW);
      } else {
        *tl = isOuter ? (soft ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_BTNSHADOW))
                      : (soft ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_3DDKSHADOW));
        *br = isOuter ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_3DLIGHT);
      }
    };
    COLORREF tl, br;
    if (outer) {
      // BDR_RAISEDOUTER | BDR_SUNKENOUTER together: both colours of both halves apply;
      // the raised half wins, matching the bit test order.
      UINT o = (outer & BDR_RAISEDOUTER) ? BDR_RAISEDOUTER : BDR_SUNKENOUTER;
      colours(o, true, &tl, &br);
      Ring(hdc, rc, flags, tl, br, true, true);
      Deflate(rc, flags);
    }
    if (inner) {
      UINT i = (inner & BDR_RAISEDINNER) ? BDR_RAISEDINNER : BDR_SUNKENINNER;
      colours(i, false, &tl, &br);
      Ring(hdc, rc, flags, tl, br, true, true);
      Deflate(rc, flags);
    }
  }
  if (flags & BF_MIDDLE) FillSolid(hdc, rc, face);
  if (flags & BF_ADJUST) *r = rc;
  return TRUE;
}

// ---- DrawFrameControl ----------------------------------------------------------------

namespace {

// Outline and fill share one colour, so the pixels on the polygon's edge belong to the shape. The
// old pen and brush return to the DC before the temporary ones are deleted.
void Poly(HDC dc, std::initializer_list<POINT> pts, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HBRUSH br = CreateSolidBrush(c);
  HGDIOBJ op = SelectObject(dc, pen), ob = SelectObject(dc, br);
  std::vector<POINT> v(pts);
  Polygon(dc, v.data(), static_cast<int>(v.size()));
  SelectObject(dc, op);
  SelectObject(dc, ob);
  DeleteObject(pen);
  DeleteObject(br);
}

// A filled triangle arrow of height n centred in r.
void Arrow(HDC dc, const RECT& r, int dir, COLORREF c, int n) {
  // For n = 3 the up arrow has its base from cx - 2 to cx + 2 on row cy + 1 and its tip at (cx, cy
  // - 1), five pixels by three. The sideways cases swap the axes.
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  switch (dir) {
    case 0: Poly(dc, {{cx - n + 1, cy + n / 2}, {cx + n - 1, cy + n / 2}, {cx, cy - n / 2}}, c); break;   // up
    case 1: Poly(dc, {{cx - n + 1, cy - n / 2}, {cx + n - 1, cy - n / 2}, {cx, cy + n / 2}}, c); break;   // down
    case 2: Poly(dc, {{cx + n / 2, cy - n + 1}, {cx + n / 2, cy + n - 1}, {cx - n / 2, cy}}, c); break;   // left
    default: Poly(dc, {{cx - n / 2, cy - n + 1}, {cx - n / 2, cy + n - 1}, {cx + n / 2, cy}}, c); break;  // right
  }
}

void CheckMark(HDC dc, int x, int y, COLORREF c) {
  // The classic 7x7 check: a short stroke down then a long one up, three pixels thick.
  for (int i = 0; i < 7; ++i) {
    // The column tops for i = 0 to 6 are y + 2, 3, 4, 3, 2, 1 and 0, so the stroke turns at i = 2
    // and the mark fills rows y to y + 6.
    int top = i < 3 ? y + 2 + i : y + 4 - (i - 2);
    FillSolid(dc, RECT{x + i, top, x + i + 1, top + 3}, c);
  }
}

// Shrinks r to the interior through BF_ADJUST, so a caller can centre a glyph in it or return it
// as the content area. Mono takes precedence over flat.
void ButtonFrame(HDC dc, RECT& r, UINT state, bool mono, bool flat) {
  UINT flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
  if (mono)
    flags |= BF_MONO;
  else if (flat)
    flags |= BF_FLAT;
  UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
  if (!(state & (DFCS_PUSHED | DFCS_CHECKED))) flags |= BF_SOFT;
  DrawEdge(dc, &r, edge, flags);
}

}  // namespace

BOOL DrawFrameControl(HDC dc, LPRECT r, UINT type, UINT state) {
  if (!DCOf(dc) || !r) return FALSE;
  RECT rc = *r;
  bool mono = state & DFCS_MONO, flat = state & DFCS_FLAT, inactive = state & DFCS_INACTIVE;
  COLORREF glyph = inactive ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int size = std::min(w, h);
  switch (type) {
    case DFC_BUTTON: {
      UINT kind = state & 0x1F;
      if (kind & DFCS_BUTTONPUSH) {
        ButtonFrame(dc, rc, state, mono, flat);
        if (state & DFCS_ADJUSTRECT) *r = rc;
        return TRUE;
      }
      // Check boxes and radio buttons sit in a square at the left, centred vertically.
      int s = std::min(size, 13);
      // In a rectangle 21 pixels high s is 13 and the box starts 4 pixels below the top; a smaller
      // control reduces the box to its shorter side.
      RECT box{rc.left, rc.top + (h - s) / 2, rc.left + s, rc.top + (h - s) / 2 + s};
      COLORREF fill = (inactive || (state & DFCS_PUSHED)) ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW);
      if (kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        if (kind & DFCS_BUTTONRADIOMASK) {
          FillSolid(dc, box, RGB(255, 255, 255));
          HBRUSH b = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
          HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, GetStockObject(NULL_PEN));
          Ellipse(dc, box.left, box.top, box.right + 1, box.bottom + 1);
          SelectObject(dc, ob);
          SelectObject(dc, op);
          return TRUE;
        }
        // Fills an ellipse in two colours, split along the diagonal from bottom left to top right.
        // The triangle over the top-left corner is intersected with the ellipse for the upper part
        // and subtracted from it for the lower one.
        auto disc = [&](RECT e, COLORREF upper, COLORREF lower) {
          HRGN whole = CreateEllipticRgn(e.left, e.top, e.right, e.bottom);
          HRGN half = CreatePolygonRgn(std::vector<POINT>{{e.left, e.bottom}, {e.left, e.top}, {e.right, e.top}}.data(),
                                       3, ALTERNATE);
          HRGN up = CreateRectRgn(0, 0, 0, 0), low = CreateRectRgn(0, 0, 0, 0);
          CombineRgn(up, whole, half, RGN_AND);
          CombineRgn(low, whole, half, RGN_DIFF);
          HBRUSH bu = CreateSolidBrush(upper), bl = CreateSolidBrush(lower);
          FillRgn(dc, up, bu);
          FillRgn(dc, low, bl);
          for (HGDIOBJ o : {static_cast<HGDIOBJ>(whole), static_cast<HGDIOBJ>(half), static_cast<HGDIOBJ>(up),
                            static_cast<HGDIOBJ>(low), static_cast<HGDIOBJ>(bu), static_cast<HGDIOBJ>(bl)})
            DeleteObject(o);
        };
        if (mono || flat) {
          disc(box, GetSysColor(mono ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW),
               GetSysColor(mono ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
        } else {
          // Discs are painted from large to small, each covering all but the rim of the one
          // before. The insets 0, 1 and 2 leave two thin rings around the fill, like the layers of
          // a sunken edge.
          disc(box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
          disc(RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, GetSysColor(COLOR_3DDKSHADOW),
               GetSysColor(COLOR_3DLIGHT));
        }
        disc(RECT{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, fill, fill);
        if (state & DFCS_CHECKED) {
          int c = (box.left + box.right) / 2, m = (box.top + box.bottom) / 2;
          disc(RECT{c - 2, m - 2, c + 2, m + 2}, glyph, glyph);
        }
        return TRUE;
      }
      UINT flags = BF_RECT | BF_ADJUST;
      if (mono)
        flags |= BF_MONO;
      else if (flat)
        flags |= BF_FLAT;
      // BF_ADJUST takes both rings off box, so 13 pixels leave a 9-pixel interior for the fill and
      // the check.
      DrawEdge(dc, &box, EDGE_SUNKEN, flags);
      // A checked three-state box shows the indeterminate state: a grey check on the face.
      bool indeterminate = (kind & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
      if (indeterminate) {
        fill = GetSysColor(COLOR_BTNFACE);
        glyph = GetSysColor(COLOR_BTNSHADOW);
      }
      FillSolid(dc, box, fill);
      if (state & DFCS_CHECKED)
        CheckMark(dc, box.left + (box.right - box.left - 7) / 2, box.top + (box.bottom - box.top - 7) / 2 - 1, glyph);
      return TRUE;
    }
    case DFC_SCROLL: {
      UINT kind = state & 0x1F;
      if (kind == DFCS_SCROLLSIZEGRIP || kind == DFCS_SCROLLSIZEGRIPRIGHT) {
        FillSolid(dc, rc, GetSysColor(COLOR_BTNFACE));
        HPEN hi = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        HPEN sh = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old = SelectObject(dc, sh);
        // The grip's diagonal lines point into the bottom-right corner, or into the
        // bottom-left one for the right-to-left variant.
        bool left = kind == DFCS_SCROLLSIZEGRIPRIGHT;
        // Counts columns from the corner the grip belongs to, so one set of line coordinates
        // serves both variants by mirroring.
        auto X = [&](int fromRight) { return left ? rc.left + fromRight : rc.right - 1 - fromRight; };
        auto line = [&](int x0, int y0, int x1, int y1) {
          MoveToEx(dc, X(x0), y0, nullptr);
          LineTo(dc, X(x1), y1);
        };
        // Each group spans four diagonals: for k = 1, shadow lines start 2 and 3 pixels above the
        // bottom and a highlight 4 above; the diagonal at 5 keeps the face colour before the next
        // group starts at 6.
        for (int k = 1; k < size - 1; k += 4) {
          SelectObject(dc, sh);
          for (int j = 0; j < 2; ++j) line(0, rc.bottom - k - 1 - j, k + 1 + j, rc.bottom);
          SelectObject(dc, hi);
          line(0, rc.bottom - k - 3, k + 3, rc.bottom);
        }
        SelectObject(dc, old);
        DeleteObject(hi);
        DeleteObject(sh);
        return TRUE;
      }
      // Unless mono is set, a pushed scroll button is drawn flat, with one shadow ring around a
      // face-coloured one, instead of with a sunken edge.
      ButtonFrame(dc, rc, state & DFCS_PUSHED ? (state | DFCS_FLAT) : state, mono, flat || (state & DFCS_PUSHED));
      int dir = kind == DFCS_SCROLLUP ? 0 : kind == DFCS_SCROLLLEFT ? 2 : kind == DFCS_SCROLLRIGHT ? 3 : 1;
      int n = std::max(2, (size - 4) / 3);
      RECT g = rc;
      if (state & DFCS_PUSHED) OffsetRect(&g, 1, 1);
      // The highlight copy lies one pixel down and right and is drawn first, so the grey arrow on
      // top leaves a light rim that looks engraved.
      if (inactive) {
        RECT g2 = g;
        OffsetRect(&g2, 1, 1);
        Arrow(dc, g2, dir, GetSysColor(COLOR_BTNHIGHLIGHT), n);
      }
      Arrow(dc, g, dir, glyph, n);
      return TRUE;
    }
    case DFC_CAPTION: {
      // The glyphs keep the classic proportions of the whole button (16 x 14 at the usual
      // caption height): an 8 x 7 cross with strokes two pixels wide, a 9 x 9 window with a
      // thick top, two 6 x 6 windows for restore, a 6 x 2 bar for minimize.
      RECT g = rc;
      // g was copied before this call because ButtonFrame shrinks rc, and the glyph sizes come
      // from the whole button.
      ButtonFrame(dc, rc, state, mono, flat);
      if (state & DFCS_PUSHED) OffsetRect(&g, 1, 1);
      int gw = g.right - g.left, gh = g.bottom - g.top;
      // With the usual 16 x 14 button gh is 14, which gives box = 9, cw = 8, ch = 7 and q = 6. The
      // lower limits keep the glyphs from vanishing in tiny buttons.
      int box = std::max(4, gh - 5);  // the maximize window's side
      int bx = g.left + (gw - box) / 2, by = g.top + (gh - box) / 2;
      int cw = std::max(4, gh - 6), ch = cw - 1;  // the close cross
      int cx = g.left + (gw - cw) / 2, cy = g.top + (gh - ch) / 2;
      int q = std::max(3, gh - 8);  // each restore window
      auto window = [&](COLORREF c, int x, int y, int side) {
        FillSolid(dc, RECT{x, y, x + side, y + 2}, c);
        FillSolid(dc, RECT{x, y, x + 1, y + side}, c);
        FillSolid(dc, RECT{x + side - 1, y, x + side, y + side}, c);
        FillSolid(dc, RECT{x, y + side - 1, x + side, y + side}, c);
      };
      auto draw = [&](COLORREF c, int ox, int oy) {
        switch (state & 0xF) {
          case DFCS_CAPTIONCLOSE:
            for (int i = 0; i < ch; ++i) {
              // d runs 0, 1, 2, 3, 2, 1, 0 over seven rows: the strokes approach each other,
              // coincide at columns 3 and 4 in the middle row, and part again.
              int d = std::min(i, ch - 1 - i);
              FillSolid(dc, RECT{cx + ox + d, cy + oy + i, cx + ox + d + 2, cy + oy + i + 1}, c);
              FillSolid(dc, RECT{cx + ox + cw - 2 - d, cy + oy + i, cx + ox + cw - d, cy + oy + i + 1}, c);
            }
            break;
          case DFCS_CAPTIONMIN:
            FillSolid(dc, RECT{bx + ox + 1, by + oy + box - 2, bx + ox + box - 2, by + oy + box}, c);
            break;
          case DFCS_CAPTIONMAX: window(c, bx + ox, by + oy, box); break;
          case DFCS_CAPTIONRESTORE:
            // Paint order matters: the back window at the top right comes first, then a
            // face-coloured patch clears what the front window hides, then the front outline is
            // drawn.
            window(c, bx + ox + box - q, by + oy, q);
            // The front window covers the back one where they overlap.
            FillSolid(dc, RECT{bx + ox + 1, by + oy + box - q + 2, bx + ox + q - 1, by + oy + box - 1},
                      GetSysColor(COLOR_BTNFACE));
            window(c, bx + ox, by + oy + box - q, q);
            break;
          default: {
            // help: a question mark built from strokes
            int s = box - 1;
            int m = bx + ox + s / 2, y = by + oy;
            FillSolid(dc, RECT{m - 2, y, m + 2, y + 1}, c);
            FillSolid(dc, RECT{m + 2, y + 1, m + 3, y + s / 2}, c);
            FillSolid(dc, RECT{m, y + s / 2, m + 2, y + s / 2 + 1}, c);
            FillSolid(dc, RECT{m, y + s / 2, m + 1, y + s - 3}, c);
            FillSolid(dc, RECT{m, y + s - 2, m + 1, y + s}, c);
          }
        }
      };
      if (inactive) draw(GetSysColor(COLOR_BTNHIGHLIGHT), 1, 1);
      draw(glyph, 0, 0);
      return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
      // Menu glyphs are masks: black glyph on white, for the caller to combine.
      FillSolid(dc, rc, RGB(255, 255, 255));
      COLORREF black = RGB(0, 0, 0);
      switch (state & 0xF) {
        case DFCS_MENUARROW: Arrow(dc, rc, 3, black, std::max(2, size / 3)); break;
        // Points left despite its name, as submenu arrows do in right-to-left menus.
        case DFCS_MENUARROWRIGHT: Arrow(dc, rc, 2, black, std::max(2, size / 3)); break;
        case DFCS_MENUCHECK: CheckMark(dc, rc.left + (w - 7) / 2, rc.top + (h - 7) / 2 - 1, black); break;
        case DFCS_MENUBULLET: {
          int c = (rc.left + rc.right) / 2, m = (rc.top + rc.bottom) / 2;
          HGDIOBJ ob = SelectObject(dc, GetStockObject(BLACK_BRUSH)), op = SelectObject(dc, GetStockObject(NULL_PEN));
          Ellipse(dc, c - 3, m - 3, c + 4, m + 4);
          SelectObject(dc, ob);
          SelectObject(dc, op);
          break;
        }
        // An unknown glyph code leaves the plain white rectangle, and the call still returns TRUE.
        default: break;
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

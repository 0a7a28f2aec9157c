// Toolbar layout arithmetic: lines of views, dock rows, floating sizing.
#include "bars/kdBarLayout.h"

#include <algorithm>

#include "platform/Keyboard.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"

namespace kdbar {

namespace {

// Turns lengths into positions for toolbars: views on the lines of a bar, bars in the rows of a
// dock, and the size and place of floating windows. The code thinks in two directions, along a bar
// and across it, and small helpers map these to x and y so that horizontal and vertical bars share
// the same steps. WrapItems decides where lines break and stores this in wrapBefore, which
// PlaceItems reads when it makes the rectangles, so it has to run first if its breaks are to
// count. RowAt and SnapTo use the same bands of DockRows, one from a position to a row, the other
// back.
RECT AlongAcross(bool vertical, int along, int across, int length, int thickness) {
  if (vertical) return RECT{across, along, across + thickness, along + length};
  return RECT{along, across, along + length, across + thickness};
}
int AlongStart(const RECT& r, bool vertical) { return vertical ? r.top : r.left; }
int AlongEnd(const RECT& r, bool vertical) { return vertical ? r.bottom : r.right; }
void MoveAlong(RECT& r, bool vertical, int by) {
  if (vertical) {
    r.top += by;
    r.bottom += by;
  } else {
    r.left += by;
    r.right += by;
  }
}
// Moving across a bar is the same as moving along a bar of the other orientation.
void MoveAcross(RECT& r, bool vertical, int by) { MoveAlong(r, !vertical, by); }
void SetAlongEnd(RECT& r, bool vertical, int end) { (vertical ? r.bottom : r.right) = end; }

}  // namespace

// ---- views on lines ---------------------------------------------------------------------

LineLayout PlaceItems(const std::vector<LayoutItem>& items, const LineParams& p) {
  LineLayout out;
  out.items.resize(items.size());
  const bool v = p.vertical;
  const int clientLength = v ? p.clientHeight : p.clientWidth;
  const int clientThickness = v ? p.clientWidth : p.clientHeight;
  // Room for views on a line. A bar that cannot wrap gives up the close area at once; a wrapping
  // bar does so only when it meets an item that is not left aligned.
  int lineLength = clientLength;
  if (p.dockedWithMark) lineLength -= kMarkSize;
  if (!p.canWrap && p.closeArea) lineLength -= p.mdiAreaLength;

  // A wrapping bar learns a line's thickness from its items, so it starts at 0 and closeLine
  // centres them later. Without wrapping the single line is as thick as the client area and items
  // are centred as they are placed.
  int pos = 0, finished = 0, lineThick = p.canWrap ? 0 : clientThickness, lineFirst = 0;
  int last = -1;
  // Centres a finished line across its thickness; lines of a vertical bar run from the right.
  auto closeLine = [&](int first, int end) {
    for (int k = first; k < end; ++k) {
      PlacedItem& it = out.items[size_t(k)];
      int own = v ? it.rect.right - it.rect.left : it.rect.bottom - it.rect.top;
      int shift = (lineThick - own) / 2;
      MoveAcross(it.rect, v, v ? -shift : shift);
      it.lineSize = lineThick;
    }
  };
  for (int i = 0; i < int(items.size()); ++i) {
    const LayoutItem& item = items[size_t(i)];
    int sep = item.beginGroup && pos > 0 ? p.separatorSize : 0;
    // The first view of a line is placed even if it is too long; without the test for pos a view
    // longer than the line would wrap again and again.
    bool overflow = pos > 0 && pos + sep + item.length > lineLength;
    if (overflow || (p.canWrap && item.wrapBefore && i > 0)) {
      // Without wrapping, the views from here on stay unplaced, and lastPlaced tells the caller
      // where it stopped.
      if (!p.canWrap) break;
      out.items[size_t(i - 1)].lineEnd = true;
      closeLine(lineFirst, i);
      lineFirst = i;
      // A group that opens a new line has its separator between the lines instead of before the
      // view, so sep is added here and then cleared.
      finished += lineThick + sep;
      pos = 0;
      sep = 0;
      lineThick = 0;
    }
    RECT r;
    if (p.canWrap && !v)
      r = AlongAcross(false, pos + sep, finished, item.length, item.thickness);
    else if (p.canWrap)
      r = RECT{p.clientWidth - finished - item.thickness, pos + sep, p.clientWidth - finished, pos + sep + item.length};
    else
      r = AlongAcross(v, pos + sep, (clientThickness - item.thickness) / 2, item.length, item.thickness);

    if (p.canWrap && item.align != iaLeft && p.closeArea && lineLength >= p.mdiAreaLength + AlongEnd(r, v))
      lineLength -= p.mdiAreaLength;
    // Centre, right and client items take the rest of the line. In a line of 200, a centred view
    // first put at 40 to 100 moves by (200 - 100) / 2 = 50, to 90 to 150.
    bool filled = false;
    switch (item.align) {
      case iaLeft: pos += sep + item.length; break;
      case iaCenter:
        MoveAlong(r, v, (lineLength - AlongEnd(r, v)) / 2);
        filled = true;
        break;
      case iaRight:
        MoveAlong(r, v, lineLength - AlongEnd(r, v));
        filled = true;
        break;
      case iaClient:
        SetAlongEnd(r, v, std::max(lineLength, AlongStart(r, v) + item.minLength));
        filled = true;
        break;
    }
    if (filled) {
      // Marks the line as full, so a following view of positive length overflows: it wraps, or
      // ends the loop if the bar cannot wrap.
      pos = lineLength;
      if (i + 1 < int(items.size())) out.truncated = true;
    }
    if (p.canWrap) lineThick = std::max(lineThick, item.thickness);
    out.items[size_t(i)].rect = r;
    out.items[size_t(i)].lineSize = lineThick;
    last = i;
  }
  if (last >= 0) {
    out.items[size_t(last)].lineEnd = true;
    if (p.canWrap) closeLine(lineFirst, last + 1);
  }
  out.lastPlaced = last;
  return out;
}

RECT StretchAcrossLine(const RECT& rect, int lineSize, bool vertical) {
  // Undoes the centring to cover the full line: a horizontal view 20 high in a line of 26 was
  // moved down by 3, so its top goes up by 3 and its height becomes 26.
  RECT r = rect;
  if (vertical) {
    r.left -= (lineSize - (rect.right - rect.left)) / 2;
    r.right = r.left + lineSize;
  } else {
    r.top -= (lineSize - (rect.bottom - rect.top)) / 2;
    r.bottom = r.top + lineSize;
  }
  return r;
}

void WrapItems(std::vector<LayoutItem>& items, const WrapParams& p, SIZE& size) {
  // c is the length of the current line and g its thickness; t adds up the finished lines and f is
  // the longest of them. The width passed in through size also counts as room.
  int L = std::max(p.length, int(size.cx));
  if (p.docked && p.hasMark) L -= kMarkSize;
  int c = 0, g = 0, t = 0, f = 0;
  int groupStart = -1, groupC = 0, groupG = 0;
  bool rewrap = false, groupsFit = true;
  for (int i = 0; i < int(items.size()); ++i) {
    LayoutItem& item = items[size_t(i)];
    int sep = 0;
    if (item.beginGroup && c > 0) {
      sep = p.separatorSize;
      // Remembers the line as it was before this group, so that the loop can return here if the
      // group does not fit.
      groupStart = i;
      groupC = c;
      groupG = g;
    }
    int n = c + sep + item.length;
    if ((c > 0 && n > L) || rewrap || (sep > 0 && !groupsFit)) {
      item.wrapBefore = true;
      groupsFit = false;
      if (groupStart >= 0) {
        // First overflow of a group that began in mid-line: go back and break before the group.
        // With room for 100, a separator of 6 and views of 40, 30 (new group) and 40, the third
        // would reach 116, so the lines become 40 and 30 + 40 = 70.
        if (!rewrap) {
          // Back to the group's first view: the whole group goes to the next line.
          i = groupStart;
          c = groupC;
          g = groupG;
          groupsFit = true;
          rewrap = true;
          // Cancels the loop's own increment, so the next pass starts at the group's first view.
          --i;
          continue;
        }
        groupsFit = true;
        rewrap = false;
      }
      n = item.length;
      // The group now starts its line, so there is nothing to go back to. If it is too long even
      // there, it breaks at the view that overflows, and groupsFit stays false to push the next
      // group to a new line.
      groupStart = -1;
      f = std::max(f, c);
      t += sep + g;
      g = 0;
    } else {
      // Also clears the flag left on the view that overflowed before the loop went back.
      item.wrapBefore = false;
    }
    c = n;
    g = std::max(g, item.thickness);
  }
  if (!items.empty()) size.cy = g + t;
  if (p.closeArea) {
    // The close area goes behind the last line if it fits there, otherwise it adds its own
    // thickness to the height.
    if (L >= c + p.mdiAreaLength)
      c += p.mdiAreaLength;
    else
      size.cy += p.mdiAreaThickness;
  }
  size.cx = std::max({int(size.cx), f, c});
}

Fit FitLine(const std::vector<LayoutItem>& items, int room, int separatorSize) {
  Fit fit;
  for (const LayoutItem& item : items) {
    int sep = item.beginGroup && fit.count > 0 ? separatorSize : 0;
    // At least one view is counted, even if it is longer than the room; only an empty list gives a
    // count of 0.
    if (fit.count > 0 && fit.length + sep + item.length > room) break;
    fit.length += sep + item.length;
    fit.thickness = std::max(fit.thickness, item.thickness);
    ++fit.count;
  }
  return fit;
}

int SumLengths(const std::vector<LayoutItem>& items, int separatorSize) {
  int sum = 0;
  for (size_t i = 0; i < items.size(); ++i) sum += items[i].length + (items[i].beginGroup && i > 0 ? separatorSize : 0);
  return sum;
}

// ---- dock rows --------------------------------------------------------------------------

int DockRows::RowsSize() const {
  int sum = 0;
  for (int t : thickness) sum += t;
  return sum;
}

std::pair<int, int> DockRows::RowExtent(int n) const {
  if (n < 0 || n >= int(thickness.size())) return {0, 0};
  // While dragging at the right or bottom side, rows are measured back from the far edge. With
  // rows of 20 and 30 in a client of 100 they lie at 50 to 70 and 70 to 100, otherwise at 0 to 20
  // and 20 to 50.
  bool far = dragging && (side == dsRight || side == dsBottom);
  if (far) {
    int after = 0;
    for (size_t k = size_t(n); k < thickness.size(); ++k) after += thickness[k];
    int start = clientAcross - after;
    return {start, start + thickness[size_t(n)]};
  }
  int start = 0;
  for (int k = 0; k < n; ++k) start += thickness[size_t(k)];
  return {start, start + thickness[size_t(n)]};
}

std::pair<int, int> DockRows::Band(int r, int part) const {
  // Splits a row into the part before the new-row strip, the strip itself and the part after it.
  // Row -1 and the row after the last do not exist and get a zone of kDockingZone outside the real
  // ones. On far sides the strip is measured from the row's end.
  const int Z = kDockingZone, count = int(thickness.size());
  const bool nearSide = side == dsLeft || side == dsTop || side == dsNone;
  const int R = RowsSize(), S = clientAcross;
  std::pair<int, int> e;
  if (r < 0)
    e = nearSide ? std::pair{-Z, 0} : std::pair{S - R - Z, S - R};
  else if (r >= count)
    e = nearSide ? std::pair{R, R + Z} : std::pair{S, S + Z};
  else
    e = RowExtent(r);
  int b = nearSide ? e.first + (Z - kNewRowStrip) / 2 : e.second - (Z - kNewRowStrip) / 2 - kNewRowStrip;
  if (part == 0) return {e.first, b};
  if (part == 1) return {b, b + kNewRowStrip};
  return {b + kNewRowStrip, e.second};
}

int DockRows::RowAt(int across, bool& newRow) const {
  const int count = int(thickness.size());
  newRow = true;
  if (count == 0) return 0;
  int result = -1;
  bool found = false;
  // Bands of neighbouring rows can overlap when a row is thin, so the scan order matters: the
  // first match wins.
  for (int r = -1; r < count && !found; ++r)
    for (int part = 0; part < 3 && !found; ++part) {
      auto [lo, hi] = Band(r, part);
      if (across >= lo && across < hi) {
        found = true;
        newRow = part == 1;
        // The first part of a row means that row. The strip and the part after it both mean the
        // next index, as a new row and as an existing one.
        result = part == 0 ? r : r + 1;
      }
    }
  // Outside the bands, or before the strip of row -1, the bar gets a new row at the nearer end.
  if (!found || result < 0) {
    newRow = true;
    return across >= RowsSize() ? count : 0;
  }
  if (result >= count) newRow = true;
  return result;
}

int DockRows::SnapTo(int row, bool newRow) const {
  // Past the last row there is no strip to aim at, so the position is worked out as for joining a
  // row.
  if (newRow && row >= int(thickness.size())) newRow = false;
  if (newRow) {
    auto [lo, hi] = Band(row - 1, 1);
    return (lo + hi) / 2;
  }
  // The zone for joining a row runs from the last part of the row before it to the end of its own
  // first part, matching RowAt.
  int s = Band(row - 1, 2).first;
  auto [c, d] = Band(row, 0);
  // Keeps the result from falling before the row's start c: with s = 40, c = 70 and d = 80, s
  // becomes 60 and the middle is 70.
  if (d - c < c - s) s = c - (d - c);
  return (s + d) / 2;
}

std::vector<DockColumnResult> AlignRow(std::vector<DockColumn> cols, int D) {
  const int n = int(cols.size());
  std::vector<DockColumnResult> out(static_cast<size_t>(n));
  if (n == 0) return out;
  // A bar that can shrink will show the mark when it does, so its minimum has to include it.
  for (DockColumn& c : cols)
    if (!c.hasMark && c.minLength != c.fullLength) c.minLength += kMarkSize;
  std::vector<int> sumMin(size_t(n) + 1, 0), sumFull(size_t(n) + 1, 0);
  for (int i = 0; i < n; ++i) {
    sumMin[size_t(i) + 1] = sumMin[size_t(i)] + cols[size_t(i)].minLength;
    sumFull[size_t(i) + 1] = sumFull[size_t(i)] + cols[size_t(i)].fullLength;
  }
  auto thicknessFor = [&](int i, int length, bool truncated) {
    const DockColumn& c = cols[size_t(i)];
    return c.thicknessFor ? c.thicknessFor(length, truncated) : c.fullThickness;
  };
  // Bounds a position so that the columns before it keep at least their minimum lengths and leave
  // no gap beyond their full ones.
  auto clampPos = [&](int i, int pos) { return std::min(std::max(pos, sumMin[size_t(i)]), sumFull[size_t(i)]); };

  if (cols[0].wholeRow) {
    DockColumnResult& r = out[0];
    r.pos = 0;
    r.length = std::max(D, cols[0].minLength);
    r.truncated = !cols[0].canWrap && r.length < cols[0].fullLength;
    r.thickness = thicknessFor(0, r.length, r.truncated);
  } else if (D < sumFull[size_t(n)]) {
    // Not all bars fit at full length, so the row is filled from its end and E is where the next
    // one must stop. With D = 200, full lengths of 150, minimums of 50 and positions 0 and 120,
    // the second gets 80 and the first 120.
    int E = D;
    for (int i = n - 1; i >= 0; --i) {
      DockColumn& c = cols[size_t(i)];
      DockColumnResult& r = out[size_t(i)];
      int want = clampPos(i, c.pos);
      // A bar pulled back by the user draws its right-hand neighbour along; the neighbour's new
      // position is reported in storedPos.
      if (i > 0 && cols[size_t(i) - 1].dragged) {
        int prevWant = std::max(cols[size_t(i) - 1].pos, sumMin[size_t(i) - 1]) + cols[size_t(i) - 1].fullLength;
        if (prevWant < want) {
          want = prevWant;
          r.storedPos = want;
        }
      }
      int room = E - want;
      if (room < c.fullLength) {
        r.truncated = !c.canWrap && c.minLength != c.fullLength;
        r.length = std::max(c.minLength, room);
        r.thickness = thicknessFor(i, r.length, r.truncated);
      } else {
        r.length = c.fullLength;
        r.thickness = c.canWrap ? thicknessFor(i, r.length, false) : c.fullThickness;
      }
      if (i == 0) r.length = std::max(r.length, E);
      r.pos = clampPos(i, E - r.length);
      E -= r.length;
    }
  } else {
    int E = D;
    for (int i = n - 1; i >= 0; --i) {
      DockColumn& c = cols[size_t(i)];
      DockColumnResult& r = out[size_t(i)];
      r.length = c.fullLength;
      r.thickness = c.canWrap ? thicknessFor(i, r.length, false) : c.fullThickness;
      // All bars fit: each keeps its position unless it would run into the one after it. With D =
      // 300, lengths 100 and 80 and positions 150 and 200, the first moves back to 100. The bound
      // by sumFull leaves room for those before it.
      int pos = c.pos + r.length <= E ? c.pos : E - r.length;
      r.pos = std::max(pos, sumFull[size_t(i)]);
      E = r.pos;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (!cols[size_t(i)].useRestSpace) continue;
    DockColumnResult& r = out[size_t(i)];
    // Goes from left to right, because the start depends on the final end of the column before.
    r.pos = i == 0 ? 0 : out[size_t(i) - 1].pos + out[size_t(i) - 1].length;
    int end = i + 1 < n ? out[size_t(i) + 1].pos : D;
    r.length = std::max(end - r.pos, cols[size_t(i)].minLength);
  }
  if (out[size_t(n) - 1].truncated)
    out[size_t(n) - 1].length = std::max(D - out[size_t(n) - 1].pos, cols[size_t(n) - 1].minLength);
  // Bars in a row share its thickness, so the thickest one sets it for all.
  int thick = 0;
  for (const DockColumnResult& r : out) thick = std::max(thick, r.thickness);
  for (DockColumnResult& r : out) r.thickness = thick;
  return out;
}

// ---- floating windows -------------------------------------------------------------------

POINT GrabPoint(SIZE natural, int grabX, int grabWidth, int grabY, int grabHeight) {
  POINT p;
  // Scales the grab offset to the new size: 30 of 100 becomes 60 of 200. MulDiv cannot divide by
  // 0, so an empty extent takes the middle.
  p.x = grabWidth != 0 ? MulDiv(int(natural.cx), grabX, grabWidth) : int(natural.cx) / 2;
  p.y = grabHeight != 0 ? MulDiv(int(natural.cy), grabY, grabHeight) : int(natural.cy) / 2;
  return p;
}

void KeepReachable(const RECT& work, int& x, int& y, int cx, int cy) {
  // Acts only when the window lies wholly outside the work area; one that still shows a single
  // pixel stays put.
  if (x + cx <= work.left)
    x = work.left;
  else if (x >= work.right)
    x = work.right - cx;
  if (y + cy <= work.top)
    y = work.top;
  else if (y >= work.bottom)
    y = work.bottom - cy;
}

void SizingStep(int edge, RECT& rect, const RECT& current, SIZE nc, const std::function<SIZE(int)>& sizeForWidth,
                const std::function<SIZE(int)>& sizeForHeight) {
  switch (edge) {
    case WMSZ_LEFT:
    case WMSZ_RIGHT: {
      // The callbacks work in client sizes, so the frame nc is taken off before the call and added
      // again after. The edge opposite the dragged one stays fixed.
      SIZE s = sizeForWidth(int(rect.right - rect.left - nc.cx));
      if (edge == WMSZ_LEFT)
        rect.left = rect.right - (s.cx + nc.cx);
      else
        rect.right = rect.left + s.cx + nc.cx;
      rect.bottom = rect.top + s.cy + nc.cy;
      break;
    }
    case WMSZ_TOP:
    case WMSZ_BOTTOM: {
      SIZE s = sizeForHeight(int(rect.bottom - rect.top - nc.cy));
      rect.right = rect.left + s.cx + nc.cx;
      if (edge == WMSZ_TOP)
        rect.top = rect.bottom - (s.cy + nc.cy);
      else
        rect.bottom = rect.top + s.cy + nc.cy;
      break;
    }
    // Corners would change both sizes at once and are refused here; FloatingEdgeHit turns them
    // into plain edges beforehand.
    default: rect = current; break;
  }
  if (rect.top < kFloatingTopLimit) {
    // Shifts the whole window down, bottom first, so that its height is kept.
    rect.bottom += kFloatingTopLimit - rect.top;
    rect.top = kFloatingTopLimit;
  }
}

int FloatingEdgeHit(int hit, int y, int height, int frameHeight) {
  switch (hit) {
    case HTTOPLEFT: return y < frameHeight ? HTTOP : HTLEFT;
    case HTTOPRIGHT: return y < frameHeight ? HTTOP : HTRIGHT;
    case HTBOTTOMLEFT: return y >= height - frameHeight ? HTBOTTOM : HTLEFT;
    case HTBOTTOMRIGHT: return y >= height - frameHeight ? HTBOTTOM : HTRIGHT;
  }
  return hit;
}

unsigned TurnArrowForVertical(unsigned key) {
  // Swaps the two axes, so applying it twice gives the key back; other keys pass unchanged.
  switch (key) {
    case VK_LEFT: return VK_UP;
    case VK_UP: return VK_LEFT;
    case VK_RIGHT: return VK_DOWN;
    case VK_DOWN: return VK_RIGHT;
  }
  return key;
}

}  // namespace kdbar

// Standard scroll bars of WS_VSCROLL/WS_HSCROLL windows and the "ScrollBar" control:
// state, geometry, classic drawing and the mouse tracking loop.
#include <algorithm>
#include <cstring>

#include "platform/ModalLoop.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {

// Keeps range, page and position for a window's scroll bars, draws them and runs the mouse loop
// while one is held. Setters go through SetScrollInfo, which clamps the values and may show or
// hide a standard bar. Drawing, hit testing, dragging and GetScrollBarInfo share one geometry
// calculation, so what is painted and what is clicked agree. During a press the loop only sends
// scroll messages; the position changes when the receiver calls SetScrollInfo or SetScrollPos,
// while a dragged thumb lives in a separate tracking position. Those messages run foreign
// handlers, so the window has to be checked again after them.
enum Part { kNone = -1, kArrowUp = 0, kPageUp = 1, kThumb = 2, kPageDown = 3, kArrowDown = 4 };

// The class procedure is compared too, so a control whose own window procedure has been replaced
// still counts as one.
bool IsCtl(const Window* w) { return w->proc == ScrollBarCtlProc || w->cls->proc == ScrollBarCtlProc; }

// The control keeps its state in slot 0, the slot a window's horizontal bar uses. The result is a
// reference into the window, so it must not be used once the window is gone.
ScrollBarState& State(Window* w, int bar) { return w->sb[bar == SB_CTL ? 0 : bar]; }

bool Vertical(const Window* w, int bar) { return bar == SB_CTL ? (w->style & SBS_VERT) != 0 : bar == SB_VERT; }

struct Geometry {
  int len = 0;       // along the bar
  int arrow = 0;     // arrow button length
  int thumbPos = 0;  // from the start of the bar
  int thumbLen = 0;  // 0: no thumb
  int trackLen = 0;
};

// Both bits must be set. With a single arrow disabled the bar still tracks, and only that arrow is
// refused and drawn inactive.
bool Disabled(const ScrollBarState& s) { return (s.disabled & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH; }

// How far the position can travel above min. The last page must stay full, so range 0..100 with
// page 10 gives 100 - 0 - 9 = 91. A page of 0 or 1 takes nothing off.
int PosRange(const ScrollBarState& s) { return s.max - s.min - std::max<int>(static_cast<int>(s.page) - 1, 0); }

// Turns state into pixels along the bar. With length 200, arrows of 16, range 0..99 and page 25,
// the track is 168 and the thumb 25 * 168 / 100 = 42. Position 30 of 75 then puts the thumb at 16
// + 30 * 126 / 75 = 66. The products are 64-bit because page or position times track length can
// exceed an int.
Geometry Measure(const ScrollBarState& s, const RECT& r, bool vertical, int pos) {
  Geometry g;
  g.len = vertical ? r.bottom - r.top : r.right - r.left;
  int thick = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
  // On a bar too short for two full arrows they share its length, which leaves a track of at most
  // one pixel.
  g.arrow = std::min(thick, g.len / 2);
  g.trackLen = g.len - 2 * g.arrow;
  int minThumb = vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
  // Returning here leaves thumbLen at 0, which callers read as "no thumb"; the arrow and track
  // lengths are already valid.
  if (Disabled(s) || s.max <= s.min || g.trackLen <= 0) return g;
  int range = s.max - s.min + 1;
  int thumb = s.page ? static_cast<int>(static_cast<int64_t>(s.page) * g.trackLen / range) : minThumb;
  thumb = std::max(thumb, std::min(minThumb, g.trackLen));
  if (s.page == 0) thumb = minThumb;
  // A thumb that fills the track is allowed only when a page size asked for it; a fixed-size thumb
  // needs room to move.
  if (thumb > g.trackLen || (thumb == g.trackLen && s.page == 0)) return g;
  g.thumbLen = thumb;
  int pr = PosRange(s);
  int p = std::clamp(pos, s.min, s.min + std::max(pr, 0));
  g.thumbPos = g.arrow + (pr > 0 ? static_cast<int>(static_cast<int64_t>(p - s.min) * (g.trackLen - thumb) / pr) : 0);
  return g;
}

// The arrows are tested first, so they answer even when there is no thumb. Without a thumb the
// track belongs to no part, because there is nothing to page towards.
Part HitPart(const Geometry& g, int along) {
  if (along < 0 || along >= g.len) return kNone;
  if (along < g.arrow) return kArrowUp;
  if (along >= g.len - g.arrow) return kArrowDown;
  if (!g.thumbLen) return kNone;
  if (along < g.thumbPos) return kPageUp;
  if (along < g.thumbPos + g.thumbLen) return kThumb;
  return kPageDown;
}

// The bar's rectangle in the coordinates DrawScrollBar/hit testing use: window
// coordinates for standard bars, client coordinates for the control.
RECT BarRect(Window* w, int bar) {
  if (bar == SB_CTL) return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return ScrollBarRect(w, bar);
}

// The result must be in the same coordinates as BarRect: client for the control, window for
// standard bars.
POINT ScreenToBar(Window* w, int bar, POINT screen) {
  POINT o = bar == SB_CTL ? ClientOriginScreen(w) : WindowOriginScreen(w);
  return POINT{screen.x - o.x, screen.y - o.y};
}

// The brush is made once per thread and kept. Its bitmap is monochrome, so the two colours come
// from the device context at fill time, and DrawScrollBar sets them before using it.
HBRUSH TrackBrush() {
  // The classic checkered track: a 2x2 pattern of the light and face colours.
  static thread_local HBRUSH brush = nullptr;
  if (!brush) {
    static const WORD bits[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
    brush = CreatePatternBrush(bm);
    // A pattern brush does not depend on its bitmap after creation, so the bitmap can go at once.
    DeleteObject(bm);
  }
  return brush;
}

// The control repaints through its own WM_PAINT, forced at once by UpdateWindow. A standard bar
// lies outside the client area, so it is drawn straight into the window DC.
void RedrawBar(Window* w, int bar) {
  if (!IsVisibleChain(w)) return;
  if (bar == SB_CTL) {
    InvalidateRect(w->hwnd, nullptr, FALSE);
    UpdateWindow(w->hwnd);
    return;
  }
  if (!ScrollBarVisible(w, bar)) return;
  HDC dc = GetWindowDC(w->hwnd);
  if (!dc) return;
  DrawScrollBar(w, dc, bar, ScrollBarRect(w, bar), false);
  ReleaseDC(w->hwnd, dc);
}

UINT NotifyMsg(Window* w, int bar) { return Vertical(w, bar) ? WM_VSCROLL : WM_HSCROLL; }

// A standard bar reports to its own window with lParam 0, the control to its parent with its own
// handle. The message carries only 16 bits of position: 70000 arrives as 4464, and a receiver
// needing more reads nTrackPos through GetScrollInfo. The handler may destroy the window before
// this returns.
void Notify(Window* w, int bar, WORD code, int pos) {
  HWND target = w->hwnd;
  LPARAM lp = 0;
  if (bar == SB_CTL) {
    target = w->parent ? w->parent->hwnd : nullptr;
    lp = reinterpret_cast<LPARAM>(w->hwnd);
  }
  if (target) SendMessage(target, NotifyMsg(w, bar), MAKEWPARAM(code, static_cast<WORD>(pos)), lp);
}

}  // namespace

// The style bit alone is not enough: the frame must also have left room for the bar between the
// client area and the window edge.
bool ScrollBarVisible(const Window* w, int bar) {
  if (bar == SB_VERT)
    return (w->style & WS_VSCROLL) && w->client.right - w->client.left >= 0 &&
           w->rect.right - w->client.right >= GetSystemMetrics(SM_CXVSCROLL);
  if (bar == SB_HORZ)
    return (w->style & WS_HSCROLL) && w->rect.bottom - w->client.bottom >= GetSystemMetrics(SM_CYHSCROLL);
  return false;
}

// The client rectangle is shifted to window coordinates and the bar placed just outside its right
// or bottom edge. Both bars stop at the client's edge, so neither covers the corner between them.
RECT ScrollBarRect(const Window* w, int bar) {
  if (!ScrollBarVisible(w, bar)) return RECT{0, 0, 0, 0};
  RECT c = w->client;
  OffsetRect(&c, -w->rect.left, -w->rect.top);
  if (bar == SB_VERT) return RECT{c.right, c.top, c.right + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
  return RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

void DrawScrollBar(Window* w, HDC dc, int bar, const RECT& r, bool ctl) {
  (void)ctl;
  ScrollBarState& s = State(w, bar);
  bool vert = Vertical(w, bar);
  // During a drag the thumb follows the pointer even if the owner has not taken over the new
  // position.
  int pos = s.tracking ? s.trackPos : s.pos;
  Geometry g = Measure(s, r, vert, pos);
  // Maps a span along the bar to a rectangle, so the code below serves both directions.
  auto sub = [&](int a, int b) {
    return vert ? RECT{r.left, r.top + a, r.right, r.top + b} : RECT{r.left + a, r.top, r.left + b, r.bottom};
  };
  bool dis = Disabled(s) || s.max <= s.min;
  RECT a1 = sub(0, g.arrow), a2 = sub(g.len - g.arrow, g.len);
  DrawFrameControl(dc, &a1, DFC_SCROLL,
                   (vert ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) |
                       ((dis || (s.disabled & ESB_DISABLE_LTUP)) ? DFCS_INACTIVE : 0) |
                       (s.pressed == kArrowUp ? (DFCS_PUSHED | DFCS_FLAT) : 0));
  DrawFrameControl(dc, &a2, DFC_SCROLL,
                   (vert ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) |
                       ((dis || (s.disabled & ESB_DISABLE_RTDN)) ? DFCS_INACTIVE : 0) |
                       (s.pressed == kArrowDown ? (DFCS_PUSHED | DFCS_FLAT) : 0));
  COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_3DFACE));
  COLORREF oldBk = SetBkColor(dc, GetSysColor(COLOR_3DHILIGHT));
  auto track = [&](int a, int b, bool pressed) {
    if (b <= a) return;
    RECT t = sub(a, b);
    if (pressed)
      FillRect(dc, &t, GetSysColorBrush(COLOR_3DDKSHADOW));
    else
      FillRect(dc, &t, TrackBrush());
  };
  if (g.thumbLen) {
    track(g.arrow, g.thumbPos, s.pressed == kPageUp);
    track(g.thumbPos + g.thumbLen, g.len - g.arrow, s.pressed == kPageDown);
    RECT th = sub(g.thumbPos, g.thumbPos + g.thumbLen);
    DrawEdge(dc, &th, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  } else {
    track(g.arrow, g.len - g.arrow, false);
  }
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
}

// Runs a nested message loop from the button press until release, Escape, loss of capture or the
// window's end. The point is in screen coordinates, as is the point in each queued message.
void TrackScrollBar(Window* w, int bar, POINT screen, bool ctl) {
  (void)ctl;
  Pin pin(w);
  // The handle is copied so that IsWindow can be asked after a handler may have destroyed the
  // window.
  HWND hwnd = w->hwnd;
  ScrollBarState& s = State(w, bar);
  bool vert = Vertical(w, bar);
  RECT r = BarRect(w, bar);
  POINT p = ScreenToBar(w, bar, screen);
  int along = vert ? p.y - r.top : p.x - r.left;
  Geometry g = Measure(s, r, vert, s.pos);
  Part part = HitPart(g, along);
  if (part == kNone || Disabled(s)) return;
  if ((part == kArrowUp && (s.disabled & ESB_DISABLE_LTUP)) || (part == kArrowDown && (s.disabled & ESB_DISABLE_RTDN)))
    return;
  // With an empty range there is nothing to page or drag, but the arrows still send their
  // messages.
  if (s.max <= s.min && part != kArrowUp && part != kArrowDown) return;
  SetCapture(hwnd);
  auto q = CurrentQueue();
  // The distance from the thumb's start to the pointer is kept through the drag; without it the
  // thumb would jump to put its start under the pointer.
  int grab = along - g.thumbPos;
  WORD code = 0;
  switch (part) {
    case kArrowUp: code = SB_LINEUP; break;
    case kArrowDown: code = SB_LINEDOWN; break;
    case kPageUp: code = SB_PAGEUP; break;
    case kPageDown: code = SB_PAGEDOWN; break;
    default: break;
  }
  s.pressed = part;
  if (part == kThumb) {
    s.tracking = true;
    s.trackPos = s.pos;
  }
  RedrawBar(w, bar);
  // The first step is sent on the press itself. Repeats begin after 400 ms and then come every 50
  // ms; a thumb press sends nothing until it moves.
  if (part != kThumb) Notify(w, bar, code, 0);
  int64_t nextRepeat = NowMs() + 400;
  Part current = part;
  bool done = false;
  while (!done && IsWindow(hwnd) && GetCapture() == hwnd) {
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (part != kThumb) {
        int64_t wait = nextRepeat - NowMs();
        if (wait <= 0) {
          if (current == part) {
            // Page repeats stop once the thumb reaches the pointer.
            Geometry g2 = Measure(s, r, vert, s.pos);
            Part under = HitPart(g2, along);
            if (part == kArrowUp || part == kArrowDown || under == part) Notify(w, bar, code, 0);
          }
          nextRepeat = NowMs() + 50;
          continue;
        }
        WaitForQueue(*q, wait);
      } else {
        WaitForQueue(*q, -1);
      }
      continue;
    }
    // Leaving by break still runs the code after the loop, so capture and pressed state are reset
    // here too.
    if (klv::platform::EndsModalLoop(m)) break;
    if (CallMsgFilter(&m, MSGF_SCROLLBAR)) continue;
    // A release is first handled as a move, so the place where the button came up counts.
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      POINT bp = ScreenToBar(w, bar, m.pt);
      along = vert ? bp.y - r.top : bp.x - r.left;
      if (part == kThumb) {
        Geometry g0 = Measure(s, r, vert, s.trackPos);
        int pr = PosRange(s);
        int room = g0.trackLen - g0.thumbLen;
        int top = std::clamp(along - grab, g0.arrow, g0.arrow + std::max(room, 0));
        // The inverse of Measure. With room 126 and travel 75, a thumb 50 pixels into the track
        // gives (3750 + 63) / 126 = 30, the position drawn there. Without adding half the room it
        // would give 29.
        int np =
            room > 0 ? s.min + static_cast<int>((static_cast<int64_t>(top - g0.arrow) * pr + room / 2) / room) : s.min;
        np = std::clamp(np, s.min, s.min + std::max(pr, 0));
        if (np != s.trackPos) {
          s.trackPos = np;
          RedrawBar(w, bar);
          Notify(w, bar, SB_THUMBTRACK, np);
        }
      } else {
        Geometry g2 = Measure(s, r, vert, s.pos);
        Part under = HitPart(g2, along);
        Part nowPart =
            (part == kPageUp || part == kPageDown) ? (under == part ? part : kNone) : (under == part ? part : kNone);
        if (nowPart != current) {
          current = nowPart;
          // Off the part the button is drawn released and the repeats pause; coming back resumes
          // both.
          s.pressed = current == part ? part : -1;
          RedrawBar(w, bar);
        }
      }
      if (m.message == WM_LBUTTONUP) done = true;
      continue;
    }
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      done = true;
      continue;
    }
    // Other keyboard and mouse input is dropped while the bar is held. Everything else is
    // dispatched, so windows go on painting.
    if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
        (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
      continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The state belongs to the window, so nothing below may touch it once the window is destroyed.
  if (!IsWindow(hwnd)) return;
  if (GetCapture() == hwnd) ReleaseCapture();
  s.pressed = -1;
  if (part == kThumb) {
    int tp = s.trackPos;
    // Sent while tracking is still set, so a handler that asks GetScrollInfo for nTrackPos gets
    // the final position in full.
    Notify(w, bar, SB_THUMBPOSITION, tp);
    if (!IsWindow(hwnd)) return;
    s.tracking = false;
  }
  Notify(w, bar, SB_ENDSCROLL, 0);
  // If the owner did not accept the dragged position, this puts the thumb back at the stored one.
  if (IsWindow(hwnd)) RedrawBar(w, bar);
}

LRESULT ScrollBarCtlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FromHandle(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CREATE:
      w->sb[0].set = true;
      w->sb[0].max = 100;
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r = BarRect(w, SB_CTL);
      if (dc && !(w->style & (SBS_SIZEBOX | SBS_SIZEGRIP)))
        DrawScrollBar(w, dc, SB_CTL, r, true);
      else if (dc)
        FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
      EndPaint(hwnd, &ps);
      return 0;
    }
    // WM_PAINT covers the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    // The second of two quick clicks arrives as a double click and has to scroll like the first.
    case WM_LBUTTONDBLCLK: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      TrackScrollBar(w, SB_CTL, p, true);
      return 0;
    }
    case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, static_cast<int>(wParam), lParam != 0);
    case SBM_GETPOS: return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = w->sb[0].pos;
      SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE:
      return GetScrollRange(hwnd, SB_CTL, reinterpret_cast<LPINT>(wParam), reinterpret_cast<LPINT>(lParam));
    case SBM_ENABLE_ARROWS: return EnableScrollBar(hwnd, SB_CTL, static_cast<UINT>(wParam));
    case SBM_SETSCROLLINFO:
      return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

// Stores the fields named in fMask, then clamps page and position together, and returns the
// resulting position. For standard bars it also decides whether the bar is shown.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw) {
  Window* w = FromHandle(hwnd);
  if (!w || !si || bar < SB_HORZ || bar > SB_CTL) return 0;
  if (bar == SB_CTL && !IsCtl(w)) return 0;
  ScrollBarState& s = State(w, bar);
  s.set = true;
  if (si->fMask & SIF_RANGE) {
    s.min = si->nMin;
    s.max = si->nMax;
  }
  if (si->fMask & SIF_PAGE) s.page = si->nPage;
  int range = s.max - s.min + 1;
  if (s.max < s.min) range = 0;
  // The page cannot exceed the number of positions; the limit below relies on this.
  if (static_cast<int64_t>(s.page) > range) s.page = static_cast<UINT>(std::max(range, 0));
  if (si->fMask & SIF_POS) s.pos = si->nPos;
  // The highest position that still shows a full page: range 0..100 with page 10 turns a request
  // for 99 into 91. The test against min comes last, so min wins when the range is empty.
  int hi = s.max - std::max<int>(static_cast<int>(s.page) - 1, 0);
  if (s.pos > hi) s.pos = hi;
  if (s.pos < s.min) s.pos = s.min;
  if (bar != SB_CTL) {
    // A page that covers the whole range, such as 101 on 0..100, leaves nothing to scroll.
    bool needed = s.max > s.min && (s.page == 0 || static_cast<int64_t>(s.page) < range);
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool shown = (w->style & bit) != 0;
    // With this flag the bar stays visible and is disabled instead of hidden.
    if (si->fMask & SIF_DISABLENOSCROLL) {
      s.disabled = needed ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
      if (!shown) {
        w->style |= bit;
        UpdateFrame(w);
        return s.pos;
      }
    } else if (needed != shown && (si->fMask & (SIF_RANGE | SIF_PAGE))) {
      if (needed)
        w->style |= bit;
      else
        w->style &= ~bit;
      UpdateFrame(w);
      return s.pos;
    }
  }
  if (redraw) RedrawBar(w, bar);
  return s.pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si) {
  Window* w = FromHandle(hwnd);
  if (!w || !si || bar < SB_HORZ || bar > SB_CTL) return FALSE;
  if (bar == SB_CTL && !IsCtl(w)) return FALSE;
  ScrollBarState& s = State(w, bar);
  // A bar hidden by SetScrollInfo still answers, because its state has been set. The call fails
  // only when there is neither state nor style.
  if (bar != SB_CTL && !s.set && !(w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) {
    SetLastError(1447);  // ERROR_NO_SCROLLBARS
    return FALSE;
  }
  if (si->fMask & SIF_RANGE) {
    si->nMin = s.min;
    si->nMax = s.max;
  }
  if (si->fMask & SIF_PAGE) si->nPage = s.page;
  if (si->fMask & SIF_POS) si->nPos = s.pos;
  if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.tracking ? s.trackPos : s.pos;
  return TRUE;
}

// Returns the position before the change, unlike SetScrollInfo, which returns the clamped new one.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  Window* w = FromHandle(hwnd);
  if (!w || bar < SB_HORZ || bar > SB_CTL) return 0;
  int old = State(w, bar).pos;
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  Window* w = FromHandle(hwnd);
  if (!w || bar < SB_HORZ || bar > SB_CTL) return 0;
  return State(w, bar).pos;
}

// Page size is kept unless the new range is smaller, and the position is clamped to the new range.
// A standard bar may appear or vanish as a result.
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  if (!IsWindow(hwnd)) return FALSE;
  SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
  Window* w = FromHandle(hwnd);
  if (!w || bar < SB_HORZ || bar > SB_CTL) return FALSE;
  if (minPos) *minPos = State(w, bar).min;
  if (maxPos) *maxPos = State(w, bar).max;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  // The comma discards ShowWindow's result, which tells the previous visibility and not success.
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
  DWORD bits = bar == SB_BOTH ? (WS_VSCROLL | WS_HSCROLL) : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  DWORD old = w->style;
  if (show)
    w->style |= bits;
  else
    w->style &= ~bits;
  // The frame is recalculated only if a style bit really changed.
  if (old != w->style) UpdateFrame(w);
  return TRUE;
}

// The arrows argument holds the parts to disable, so 0 enables both. The result tells whether
// anything changed.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  auto apply = [&](int b) {
    ScrollBarState& s = State(w, b);
    if (s.disabled == arrows) return false;
    s.disabled = arrows;
    RedrawBar(w, b);
    return true;
  };
  bool changed = false;
  if (bar == SB_BOTH) {
    changed = apply(SB_VERT);
    // apply stands first so that it runs even when the vertical bar changed; the other way round,
    // || would skip the horizontal bar.
    changed = apply(SB_HORZ) || changed;
  } else {
    changed = apply(static_cast<int>(bar));
  }
  return changed;
}

BOOL GetScrollBarInfo(HWND hwnd, LONG objectId, SCROLLBARINFO* info) {
  Window* w = FromHandle(hwnd);
  if (!w || !info) return FALSE;
  int bar = objectId == OBJID_VSCROLL ? SB_VERT : objectId == OBJID_HSCROLL ? SB_HORZ : SB_CTL;
  RECT r = BarRect(w, bar);
  ScrollBarState& s = State(w, bar);
  bool vert = Vertical(w, bar);
  Geometry g = Measure(s, r, vert, s.tracking ? s.trackPos : s.pos);
  POINT o = bar == SB_CTL ? ClientOriginScreen(w) : WindowOriginScreen(w);
  OffsetRect(&r, o.x, o.y);
  info->rcScrollBar = r;
  info->dxyLineButton = g.arrow;
  // The thumb's ends count from the start of the bar, while rcScrollBar is in screen coordinates.
  // Both are 0 when there is no thumb.
  info->xyThumbTop = g.thumbPos;
  info->xyThumbBottom = g.thumbPos + g.thumbLen;
  std::memset(info->rgstate, 0, sizeof info->rgstate);
  if (bar != SB_CTL && !ScrollBarVisible(w, bar)) info->rgstate[0] = STATE_SYSTEM_INVISIBLE;
  if (Disabled(s)) info->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
  return TRUE;
}

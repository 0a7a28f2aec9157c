// The caret: one per thread, owned by a window, blinking on a system timer.
#include <algorithm>

#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {

// Draws the caret by XOR straight into the surface of the top-level window, so that a second pass
// over the same pixels removes it. The state lives in the thread's queue: Draw records the region,
// origin and window it used, and Undraw repeats exactly those, even if the caret has moved since.
// It may show only while both hideCount and paintHidden are zero; the blink timer, painting and
// the public calls all keep to that.
uint32_t CaretMask(const CaretState& c, int x, int y) {
  if (c.bitmap == reinterpret_cast<HBITMAP>(1)) return 0x808080;
  if (c.bitmap) {
    Surface* s = SurfaceOfBitmap(c.bitmap);
    if (!s) return 0xFFFFFF;
    uint32_t v = s->Pixel(x, y);
    return v == 0xFFFFFFFFu ? 0 : (v & 0xFFFFFF);
  }
  return 0xFFFFFF;
}

// XORs the caret pattern over its region: drawing and undrawing are the same.
void XorCaret(CaretState& c) {
  Window* top = FromHandle(c.drawnTop);
  if (!top || !top->surface) return;
  Surface& s = *top->surface;
  for (const RECT& r : c.drawnRgn.Rects())
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (x >= 0 && y >= 0 && x < s.Width() && y < s.Height())
          s.At(x, y) ^= CaretMask(c, x - c.drawnOrigin.x, y - c.drawnOrigin.y);
  MarkDirty(top, c.drawnRgn);
}

void Draw(CaretState& c) {
  // A second XOR would erase the caret, so drawing is skipped while it is on.
  if (c.on) return;
  Window* w = FromHandle(c.hwnd);
  Window* top = w ? TopLevelOf(w) : nullptr;
  if (!top || !top->surface) return;
  POINT o = OriginInTop(w, true);
  RECT r{o.x + c.pos.x, o.y + c.pos.y, o.x + c.pos.x + c.width, o.y + c.pos.y + c.height};
  // Clipped to what is visible of the window, so the XOR does not touch windows that cover it.
  c.drawnRgn = VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0, (w->style & WS_CLIPSIBLINGS) != 0) & Region(r);
  c.drawnOrigin = POINT{r.left, r.top};
  c.drawnTop = top->hwnd;
  XorCaret(c);
  c.on = true;
}

void Undraw(CaretState& c) {
  if (!c.on) return;
  XorCaret(c);
  c.on = false;
  // Cleared only after the XOR, which needs the region to find the pixels.
  c.drawnRgn.Clear();
}

void BlinkProc(HWND, UINT, UINT_PTR, DWORD) {
  CaretState& c = CurrentQueue()->caret;
  if (!c.hwnd || c.hideCount > 0 || c.paintHidden > 0) return;
  if (c.on)
    Undraw(c);
  else
    Draw(c);
}

// Passes the former timer id and keeps the one returned, as the state has room for one timer.
void RestartBlink(CaretState& c) { c.timer = SetSystemTimer(nullptr, c.timer, G().caretBlinkTime, BlinkProc); }

}  // namespace

// Must be paired with CaretRestoreAfterPaint. Undrawing first keeps a later XOR from leaving
// traces on freshly painted pixels.
void CaretHideForPaint(Window* w) {
  CaretState& c = w->queue->caret;
  if (c.hwnd != w->hwnd) return;
  Undraw(c);
  ++c.paintHidden;
}

void CaretRestoreAfterPaint(Window* w) {
  CaretState& c = w->queue->caret;
  if (c.hwnd != w->hwnd || c.paintHidden == 0) return;
  // Paints can nest, so only the last restore draws, and not while HideCaret still holds the caret
  // hidden.
  if (--c.paintHidden == 0 && c.hideCount == 0) {
    Draw(c);
    RestartBlink(c);
  }
}

void CaretWindowGone(Window* w) {
  CaretState& c = w->queue->caret;
  if (c.hwnd != w->hwnd) return;
  if (c.timer) KillSystemTimer(nullptr, c.timer);
  c = CaretState{};
}

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  Window* w = FromHandle(hwnd);
  if (!w || w->threadId != CurrentThreadId()) return FALSE;
  // A thread has one caret, so the former one is erased and its timer stopped before the state is
  // overwritten.
  DestroyCaret();
  CaretState& c = w->queue->caret;
  c = CaretState{};
  c.hwnd = hwnd;
  c.bitmap = bitmap;
  // The handle value 1 asks for a grey caret and is no real bitmap; a real one overrides the width
  // and height given.
  if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
    BITMAP bm{};
    if (GetObject(bitmap, sizeof bm, &bm)) {
      width = bm.bmWidth;
      height = bm.bmHeight;
    }
  }
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  // A new caret starts hidden, so the first ShowCaret brings the count to 0 and draws it.
  c.hideCount = 1;
  RestartBlink(c);
  return TRUE;
}

BOOL DestroyCaret() {
  CaretState& c = CurrentQueue()->caret;
  if (!c.hwnd) return FALSE;
  // Has to come before the reset, which wipes the record of what was drawn.
  Undraw(c);
  if (c.timer) KillSystemTimer(nullptr, c.timer);
  c = CaretState{};
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  CaretState& c = CurrentQueue()->caret;
  if (!c.hwnd) return FALSE;
  // An unchanged position returns early, so repeated calls do not disturb the blinking.
  if (c.pos.x == x && c.pos.y == y) return TRUE;
  bool wasOn = c.on;
  Undraw(c);
  c.pos = POINT{x, y};
  if (c.hideCount == 0 && c.paintHidden == 0) {
    (void)wasOn;
    Draw(c);
    RestartBlink(c);
  }
  return TRUE;
}

BOOL GetCaretPos(LPPOINT pt) {
  CaretState& c = CurrentQueue()->caret;
  if (!pt || !c.hwnd) return FALSE;
  *pt = c.pos;
  return TRUE;
}

BOOL GetGUIThreadInfo(DWORD threadId, GUITHREADINFO* info) {
  // Thread 0 means the calling one; any other thread is refused, since only the caller's own queue
  // is read here.
  if (!info || info->cbSize != sizeof(GUITHREADINFO) || (threadId && threadId != GetCurrentThreadId())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = CurrentQueue();
  const CaretState& c = q->caret;
  *info = GUITHREADINFO{};
  info->cbSize = sizeof(GUITHREADINFO);
  info->hwndActive = q->active;
  info->hwndFocus = q->focus;
  info->hwndCapture = q->capture;
  info->hwndCaret = c.hwnd;
  if (c.hwnd) info->rcCaret = RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height};
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  CaretState& c = CurrentQueue()->caret;
  if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
  // The count does not go below zero, so extra calls cannot outweigh a later HideCaret.
  if (c.hideCount == 0) return TRUE;
  if (--c.hideCount == 0 && c.paintHidden == 0) {
    Draw(c);
    RestartBlink(c);
  }
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  CaretState& c = CurrentQueue()->caret;
  if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
  // Calls add up: after two of them, two ShowCaret calls are needed.
  ++c.hideCount;
  Undraw(c);
  return TRUE;
}

UINT GetCaretBlinkTime() { return G().caretBlinkTime; }

BOOL SetCaretBlinkTime(UINT ms) {
  if (ms == 0) return FALSE;
  G().caretBlinkTime = ms;
  CaretState& c = CurrentQueue()->caret;
  // An existing caret takes up the new interval at once.
  if (c.hwnd) RestartBlink(c);
  return TRUE;
}

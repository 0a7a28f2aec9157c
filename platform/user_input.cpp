// Input: the backend's entry points, turning raw events into mouse and key messages,
// key state, focus, activation, capture, mouse tracking, cursors.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/CodePages.h"
#include "platform/ModalLoop.h"
#include "platform/user_internal.h"
#include "platform/win32_imm.h"

namespace klv::platform::user {

namespace {

// The display queue is held weakly, so the result is null once that queue is gone. PushRaw takes a
// null queue and falls back to the calling thread's own.
std::shared_ptr<ThreadQueue> DisplayQueue() {
  std::lock_guard<std::recursive_mutex> lk(G().m);
  return G().displayQueue.lock();
}

// A known window gives its own thread's queue. A null or stale handle gives the display queue,
// which is how events sent with no window, such as those of mouse_event, find a thread. The result
// can still be null when there is no display queue.
std::shared_ptr<ThreadQueue> QueueForWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lk(G().m);
  if (Window* w = FromHandle(hwnd)) return w->queue;
  return G().displayQueue.lock();
}

// Events go in at the back and CookInput takes them from the front, so a thread handles them in
// the order they arrived. The queue's mutex is let go before the thread is signalled.
void PushRaw(std::shared_ptr<ThreadQueue> q, const RawInput& r) {
  if (!q) q = CurrentQueue();
  {
    std::lock_guard<std::mutex> lk(q->m);
    q->rawInput.push_back(r);
  }
  SignalQueue(*q, false);
}

// Each asyncKeys byte holds the live state of one key: 0x80 means down and 0x01 is the toggle. The
// mask keeps the index within 0 to 255 whatever key code is passed.
bool AsyncDown(int vk) { return (G().asyncKeys[vk & 0xFF].load() & 0x80) != 0; }

// Builds the MK_ flags from the live state, which moves as soon as an event arrives. The queue's
// keyState follows later, when InputThreadState applies a message, so the two can differ while
// input is waiting.
DWORD AsyncMk() {
  DWORD mk = 0;
  if (AsyncDown(VK_LBUTTON)) mk |= MK_LBUTTON;
  if (AsyncDown(VK_RBUTTON)) mk |= MK_RBUTTON;
  if (AsyncDown(VK_MBUTTON)) mk |= MK_MBUTTON;
  if (AsyncDown(VK_XBUTTON1)) mk |= MK_XBUTTON1;
  if (AsyncDown(VK_XBUTTON2)) mk |= MK_XBUTTON2;
  if (AsyncDown(VK_SHIFT)) mk |= MK_SHIFT;
  if (AsyncDown(VK_CONTROL)) mk |= MK_CONTROL;
  return mk;
}

// Buttons are numbered 1 left, 2 middle, 3 right, 4 and 5 the extra ones. Any other number gives
// 0, which MouseEvent checks before it touches the key state.
int ButtonVk(int button) {
  switch (button) {
    case 1: return VK_LBUTTON;
    case 2: return VK_MBUTTON;
    case 3: return VK_RBUTTON;
    case 4: return VK_XBUTTON1;
    case 5: return VK_XBUTTON2;
  }
  return 0;
}

// The toggle bit flips only when the key goes from up to down, so auto-repeat leaves it alone.
// From 0x00, a press gives 0x81, a repeat stays 0x81, the release gives 0x01, the next press 0x80
// and its release 0x00.
void SetAsyncKey(int vk, bool down) {
  auto& k = G().asyncKeys[vk & 0xFF];
  uint8_t v = k.load();
  if (down) {
    if (!(v & 0x80)) v ^= 0x01;  // toggled on each press
    v |= 0x80;
  } else {
    v &= ~0x80;
  }
  k.store(v);
}

// The generic and the sided virtual keys of Shift, Ctrl and Alt.
int SidedVk(UINT vk, UINT scan, bool extended) {
  switch (vk) {
    // The right Shift does not come as an extended key, so the two Shifts are told apart by scan
    // code. Ctrl and Alt do use the extended flag for the right-hand key.
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
  }
  return 0;
}

// Works by the layout of the message numbers: each UP follows its DOWN, and the non-client
// messages repeat the client ones at a fixed distance. WM_LBUTTONDOWN is 0x201, so its non-client
// form is 0x201 - 0x200 + 0xA0 = 0xA1, WM_NCLBUTTONDOWN.
UINT ButtonMsg(int button, bool down, bool client) {
  UINT base;
  switch (button) {
    case 1: base = WM_LBUTTONDOWN; break;
    case 3: base = WM_RBUTTONDOWN; break;
    case 2: base = WM_MBUTTONDOWN; break;
    default: base = WM_XBUTTONDOWN; break;
  }
  UINT m = down ? base : base + 1;
  if (!client) m = m - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
  return m;
}

// Ends tracking altogether: the leave message is posted if it was asked for, a pending hover is
// dropped without a message, and the record is cleared. Tracking is therefore good for one leave,
// and a window that wants another must call TrackMouseEvent again.
void PostLeave(ThreadQueue& q) {
  if (!q.track.hwnd) return;
  if (q.track.flags & TME_LEAVE) {
    UINT m = (q.track.flags & TME_NONCLIENT) ? WM_NCMOUSELEAVE : WM_MOUSELEAVE;
    PostMessage(q.track.hwnd, m, 0, 0);
  }
  // The timer must be stopped before the record is reset, since the reset loses its id.
  if (q.track.hoverTimer) KillSystemTimer(nullptr, q.track.hoverTimer);
  q.track = MouseTrack{};
}

// Fires on the tracking thread once the hover time has run out. If the pointer has left the box
// around hoverStart, the box moves to the new place and the timer keeps running for another
// period. Otherwise one hover message is posted and hovering ends, while a pending TME_LEAVE stays
// in force.
void HoverTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  auto q = CurrentQueue();
  MouseTrack& t = q->track;
  if (!t.hwnd || !(t.flags & TME_HOVER)) return;
  POINT p = G().cursorPos;
  // The pointer may stray by half the double-click size in each direction. With a metric of 4 the
  // limit is 2, so a shift of 2 pixels still counts as resting and a shift of 3 starts again.
  int hx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, hy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  if (std::abs(p.x - t.hoverStart.x) > hx || std::abs(p.y - t.hoverStart.y) > hy) {
    t.hoverStart = p;
    return;
  }
  POINT c = p;
  ScreenToClient(t.hwnd, &c);
  UINT m = (t.flags & TME_NONCLIENT) ? WM_NCMOUSEHOVER : WM_MOUSEHOVER;
  PostMessage(t.hwnd, m, AsyncMk(), MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y)));
  t.flags &= ~TME_HOVER;
  KillSystemTimer(nullptr, t.hoverTimer);
  t.hoverTimer = 0;
}

// Turns one raw mouse event into at most one message in cookedInput. It returns true on every
// path, also when the event is dropped, because the raw event is used up either way. The handlers
// and hooks called on the way can destroy windows, so the target is checked again after them
// before going on.
bool CookMouse(ThreadQueue& q, const RawInput& r) {
  Global& g = G();
  Window* target = nullptr;
  LRESULT hit = HTCLIENT;
  bool captured = false;
  // The wheel goes to the focus window, or failing that the active one, whatever lies under the
  // pointer and whoever has the capture. With neither, the event is dropped. The delta travels as
  // a signed 16-bit value in the high word, so -120 becomes 0xFF88, and the point stays in screen
  // coordinates.
  if (r.action == input::MouseAction::Wheel || r.action == input::MouseAction::HWheel) {
    target = FromHandle(q.focus);
    if (!target) target = FromHandle(q.active);
    if (!target) return true;
    UINT msg = r.action == input::MouseAction::Wheel ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
    MSG m{target->hwnd,
          msg,
          MAKEWPARAM(static_cast<WORD>(r.mk), static_cast<WORD>(static_cast<SHORT>(r.wheel))),
          MAKELPARAM(static_cast<WORD>(r.pt.x), static_cast<WORD>(r.pt.y)),
          r.time,
          r.pt};
    q.cookedInput.push_back(m);
    return true;
  }
  // A window with the capture gets the event without any hit test, and hit keeps its starting
  // value HTCLIENT. The message is thus a client one even when the pointer is outside the window,
  // and the activation and cursor steps below are skipped.
  if (Window* c = FromHandle(q.capture)) {
    target = c;
    captured = true;
  } else {
    // The window named by the event may be null, hidden or moved by the time the event is cooked,
    // so it is used only if it is visible and still contains the point. Otherwise the search below
    // decides.
    Window* top = FromHandle(r.over);
    if (top && !top->IsTopLevel()) top = TopLevelOf(top);
    if (!top || !(top->style & WS_VISIBLE) || !PtInRect(&top->rect, r.pt)) {
      // Find the top-level window under the pointer among ours.
      top = nullptr;
      // The lock ends with this block, so this function does not hold it while the messages below
      // are sent.
      std::lock_guard<std::recursive_mutex> lk(g.m);
      // The desktop's children run from the topmost down, so the first match is the window seen at
      // that point.
      for (Window* t : Desktop()->children)
        if ((t->style & WS_VISIBLE) && !(t->style & WS_MINIMIZE) && PtInRect(&t->rect, r.pt) &&
            t->threadId == q.threadId) {
          top = t;
          break;
        }
    }
    // With lastMouseWindow cleared, a later TrackMouseEvent knows that the pointer is over none of
    // the thread's windows and posts the leave at once.
    if (!top || r.action == input::MouseAction::Leave) {
      PostLeave(q);
      q.lastMouseWindow = nullptr;
      return true;
    }
    if (top->style & WS_DISABLED) {
      // A modal window owns the input. The mouse hooks see the message first, as the
      // disabled window's non-client message with hit-test HTERROR (the command bars take
      // presses on a form their customizing dialog disabled this way); unless a hook takes
      // it, a press on the disabled window beeps.
      if (HaveHooks(q, WH_MOUSE)) {
        const UINT ncMsg = r.action == input::MouseAction::Move
                               ? WM_NCMOUSEMOVE
                               : ButtonMsg(r.button, r.action == input::MouseAction::Down, false);
        MOUSEHOOKSTRUCT mh{r.pt, top->hwnd, static_cast<UINT>(HTERROR), 0};
        if (CallHooks(q, WH_MOUSE, HC_ACTION, ncMsg, reinterpret_cast<LPARAM>(&mh))) return true;
      }
      if (r.action == input::MouseAction::Down) MessageBeep(0);
      return true;
    }
    target = WindowFromScreenPoint(top, r.pt, true);
    // A window answering HTTRANSPARENT passes the test on to its parent, and so on up to the
    // top-level window, whose answer is taken as it is. The pin is set before the message because
    // the handler may destroy the window and its destroyed flag is read afterwards.
    for (;;) {
      Pin pin(target);
      hit =
          SendMessage(target->hwnd, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(r.pt.x), static_cast<WORD>(r.pt.y)));
      if (target->destroyed) return true;
      if (hit != HTTRANSPARENT || target->IsTopLevel()) break;
      target = target->parent;
    }
  }
  bool client = hit == HTCLIENT;
  UINT msg = r.action == input::MouseAction::Move ? (client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE)
                                                  : ButtonMsg(r.button, r.action == input::MouseAction::Down, client);
  HWND h = target->hwnd;

  // Leaving the tracked window (or its client area) ends tracking.
  if (q.track.hwnd && (q.track.hwnd != h || client == ((q.track.flags & TME_NONCLIENT) != 0))) PostLeave(q);
  // A move beyond the box sets the same timer again, so the hover time counts from the last large
  // move. Small jitter inside the box leaves the running timer alone.
  if (q.track.hwnd && (q.track.flags & TME_HOVER)) {
    int hx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, hy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (std::abs(r.pt.x - q.track.hoverStart.x) > hx || std::abs(r.pt.y - q.track.hoverStart.y) > hy) {
      q.track.hoverStart = r.pt;
      SetSystemTimer(nullptr, q.track.hoverTimer, q.track.hoverTime, HoverTimerProc);
    }
  }
  // TrackMouseEvent reads these two to tell whether the pointer is over the window, and over the
  // right part of it, when tracking is asked for.
  q.lastMouseWindow = h;
  q.lastMouseClient = client;

  bool eat = false;
  // A press in a window whose top-level window is not active first asks the pressed window whether
  // to activate. The question carries the hit code and the message about to come. If the handler
  // destroys either window, the press is dropped.
  if (!captured && r.action == input::MouseAction::Down) {
    Window* top = TopLevelOf(target);
    if (top && q.active != top->hwnd && !(top->exStyle & WS_EX_NOACTIVATE)) {
      Pin pin(top);
      LRESULT ma = SendMessage(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->hwnd),
                               MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
      if (top->destroyed || !IsWindow(h)) return true;
      if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) ActivateWindow(top, WA_CLICKACTIVE);
      // The two EAT answers discard the press itself. The flag is acted on only after
      // WM_SETCURSOR, so the cursor is still brought up to date for a press that is eaten.
      if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) eat = true;
      if (!IsWindow(h)) return true;
    }
  }
  // Sent before a move or a press, so the window can choose its cursor first. A release does not
  // send it, and while the mouse is captured the cursor is left to the capturing window.
  if (!captured && r.action != input::MouseAction::Up) {
    SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h),
                MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
    if (!IsWindow(h)) return true;
  }
  if (eat) return true;

  if (r.action == input::MouseAction::Down) {
    // The non-client area takes double clicks in any window; the client area does so only when the
    // window class has CS_DBLCLKS.
    bool dblAllowed = !client || (target->cls->style & CS_DBLCLKS);
    int dx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, dy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    // The second press must be the same button message, in the same window, within the
    // double-click time and within half the double-click size of the first. WM_LBUTTONDOWN 0x201
    // then becomes 0x203, WM_LBUTTONDBLCLK. Clearing lastClickMsg makes a third quick press a
    // plain one again, so four presses give down, double, down, double.
    if (dblAllowed && q.lastClickMsg == msg && q.lastClickHwnd == h && r.time - q.lastClickTime <= g.doubleClickTime &&
        std::abs(r.pt.x - q.lastClickPt.x) <= dx && std::abs(r.pt.y - q.lastClickPt.y) <= dy) {
      msg += 2;  // ...DOWN -> ...DBLCLK
      q.lastClickMsg = 0;
    } else {
      q.lastClickMsg = msg;
      q.lastClickHwnd = h;
      q.lastClickTime = r.time;
      q.lastClickPt = r.pt;
    }
  }
  // The hook sees the final message, a double click included. The press has been recorded by now,
  // so one that a hook swallows still counts as the first half of a double click.
  if (HaveHooks(q, WH_MOUSE)) {
    MOUSEHOOKSTRUCT mh{r.pt, h, static_cast<UINT>(hit), 0};
    if (CallHooks(q, WH_MOUSE, HC_ACTION, msg, reinterpret_cast<LPARAM>(&mh))) return true;
    if (!IsWindow(h)) return true;
  }
  WPARAM wp;
  LPARAM lp;
  // Client messages carry the MK_ flags and client coordinates, non-client ones the hit code and
  // screen coordinates. For the extra buttons the high word names the button: 4 gives 1 and 5
  // gives 2.
  if (client) {
    POINT c = r.pt;
    ScreenToClient(h, &c);
    wp = r.mk;
    if (msg >= WM_XBUTTONDOWN && msg <= WM_XBUTTONDBLCLK) wp |= MAKEWPARAM(0, r.button == 4 ? 1 : 2);
    // Under capture the client coordinates can be negative. The WORD cast keeps their low 16 bits,
    // so -3 travels as 0xFFFD and is -3 again when the receiver reads it as a signed short.
    lp = MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
  } else {
    wp = static_cast<WPARAM>(hit);
    lp = MAKELPARAM(static_cast<WORD>(r.pt.x), static_cast<WORD>(r.pt.y));
  }
  q.cookedInput.push_back(MSG{h, msg, wp, lp, r.time, r.pt});
  return true;
}

// Makes the key message for the focus window. Without a focus window the active one gets it as a
// system key, and with neither the key is dropped. The return value is true in every case, as in
// CookMouse.
bool CookKey(ThreadQueue& q, const RawInput& r) {
  Window* target = FromHandle(q.focus);
  // Alt without Ctrl, F10 and the Alt key itself make WM_SYSKEY messages. Ctrl and Alt together,
  // which is how AltGr appears, stay ordinary keys, so the characters typed with it arrive as
  // WM_CHAR.
  bool sys = (r.alt && !r.ctrl) || r.vk == VK_F10 || (r.vk == VK_MENU && !r.ctrl);
  if (!target) {
    target = FromHandle(q.active);
    sys = true;
  }
  if (!target) return true;
  if (r.vk == VK_PACKET) {
    // A synthesized character: the UTF-16 unit rides in the high word, as on Windows.
    LPARAM lp = static_cast<LPARAM>(static_cast<DWORD>(1 | ((r.scan & 0xFFFF) << 16)));
    // Only the press is queued, past the keyboard hooks, and TranslateMessage takes the character
    // back out of the high word. U+0416, for example, travels as 0x04160001.
    if (r.down) q.cookedInput.push_back(MSG{target->hwnd, WM_KEYDOWN, r.vk, lp, r.time, G().cursorPos, r.text});
    return true;
  }
  // Packs lParam in the Windows layout: repeat count 1, the scan code from bit 16, then bit 24
  // extended, bit 29 Alt, bit 30 previously down and bit 31 released. For scan code 0x1E the first
  // press gives 0x001E0001 and the release 0xC01E0001.
  LPARAM lp = 1 | (static_cast<LPARAM>(r.scan & 0xFF) << 16);
  if (r.extended) lp |= 1L << 24;
  if (r.alt) lp |= 1L << 29;
  // A release reports the key as down before it; for a press the bit tells an auto-repeat from the
  // first one.
  if (r.down ? r.prevDown : true) lp |= 1L << 30;
  if (!r.down) lp |= static_cast<LPARAM>(1UL << 31);
  // Going through DWORD leaves only the low 32 bits, so bit 31 is not spread into the upper half
  // where LPARAM is wider.
  lp = static_cast<LPARAM>(static_cast<DWORD>(lp));
  UINT msg = r.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  if (HaveHooks(q, WH_KEYBOARD) && CallHooks(q, WH_KEYBOARD, HC_ACTION, r.vk, lp)) {
    // A key a hook swallows still moves the thread's key state: a swallowed key-up must
    // not leave its key down for GetKeyState.
    InputThreadState(MSG{target->hwnd, msg, r.vk, lp, r.time, G().cursorPos}, q);
    return true;
  }
  // The text the display's layout produced rides in the message's last field, lPrivate, where
  // TranslateMessage looks for it.
  q.cookedInput.push_back(MSG{target->hwnd, msg, r.vk, lp, r.time, G().cursorPos, r.text});
  return true;
}

// Takes activation away from the thread. The active handle is cleared before any message goes out,
// so handlers already find no active window, and a nested call returns at once. The focus goes
// last, with its own WM_KILLFOCUS.
void DeactivateApp(ThreadQueue& q) {
  Window* old = FromHandle(q.active);
  if (!old) return;
  Pin pin(old);
  q.active = nullptr;
  G().ForgetForeground(old->hwnd);
  SendMessage(old->hwnd, WM_NCACTIVATE, FALSE, 0);
  SendMessage(old->hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0), 0);
  // The handles are gathered first because the WM_ACTIVATEAPP handlers may create or destroy
  // windows, which would upset a walk over the live list.
  std::vector<HWND> tops;
  for (Window* t : Desktop()->children)
    if (t->threadId == q.threadId) tops.push_back(t->hwnd);
  for (HWND t : tops) SendMessage(t, WM_ACTIVATEAPP, FALSE, 0);
  if (q.focus) SetFocus(nullptr);
}

}  // namespace

// Takes one raw event from the queue and acts on it in the thread that owns the queue's windows.
// False means that there was nothing to take; true does not promise that a message was queued,
// since many events are handled on the spot or dropped.
bool CookInput(ThreadQueue& q) {
  RawInput r;
  {
    // The lock covers only the removal. The handling below sends messages and pushes new events,
    // and PushRaw locks the same mutex.
    std::lock_guard<std::mutex> lk(q.m);
    if (q.rawInput.empty()) return false;
    r = q.rawInput.front();
    q.rawInput.pop_front();
  }
  switch (r.kind) {
    case RawInput::Mouse: return CookMouse(q, r);
    case RawInput::Key: return CookKey(q, r);
    case RawInput::Text: CookCommittedText(q, r.str, r.time); return true;
    case RawInput::Focus: {
      Window* w = FromHandle(r.over);
      if (r.down) {
        // The window manager has given the focus already: asking it again would answer each
        // late focus event with a request of our own, and two of our windows each with one
        // on its way would pass the focus back and forth for ever.
        if (w && w->IsTopLevel() && q.active != w->hwnd && !(w->style & WS_DISABLED))
          ActivateWindow(w, WA_ACTIVE, /*focusedByNative=*/true);
      } else {
        DeactivateApp(q);
      }
      return true;
    }
    case RawInput::Configure: {
      // A report equal to the known rectangle is ignored, so the echo of a size the program set
      // itself does not cause another round of sizing messages.
      Window* w = FromHandle(r.over);
      if (w && w->IsTopLevel() && !EqualRect(&w->rect, &r.rect))
        SetWindowPos(w->hwnd, nullptr, r.rect.left, r.rect.top, r.rect.right - r.rect.left, r.rect.bottom - r.rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return true;
    }
    case RawInput::State: {
      Window* w = FromHandle(r.over);
      if (!w) return true;
      // StateEvent puts visible in flag1 and minimized in flag2. Nothing happens when the style
      // already agrees, so repeated reports are harmless. Coming back from the minimized state
      // also needs the window to be visible; a hidden window keeps WS_MINIMIZE.
      bool minimized = r.flag2;
      if (minimized && !(w->style & WS_MINIMIZE)) {
        // A maximized window keeps the normal position it had before.
        if (!(w->style & WS_MAXIMIZE)) w->normalRect = w->rect;
        w->style |= WS_MINIMIZE;
        CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
        if (!w->destroyed) ShowOwnedWithOwner(w, false);
      } else if (!minimized && (w->style & WS_MINIMIZE) && r.flag1) {
        w->style &= ~WS_MINIMIZE;
        // Back to what it was before: a maximized window comes back maximized.
        CallProc(w, WM_SIZE, (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                            static_cast<WORD>(w->client.bottom - w->client.top)));
        InvalidateWindow(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        if (!w->destroyed) ShowOwnedWithOwner(w, true);
      }
      return true;
    }
    case RawInput::Maximize: {
      // The window manager maximized or restored the window (its menu, a double click on
      // its title, a key). Already in that state: the program asked for it and sized it.
      Window* w = FromHandle(r.over);
      if (!w || !w->IsTopLevel() || (w->style & WS_MINIMIZE)) return true;
      bool maximized = r.flag1;
      if (maximized == ((w->style & WS_MAXIMIZE) != 0)) return true;
      // The style changes before SetWindowPos, so the handlers it calls see the new state. The
      // normal position comes from the event because the window's own rectangle may already have
      // changed on the way to being maximized.
      if (maximized) {
        w->normalRect = r.rect2;
        w->style |= WS_MAXIMIZE;
      } else {
        w->style &= ~WS_MAXIMIZE;
      }
      // One WM_SIZE with the new kind, and the caption's maximize/restore glyph redrawn.
      SetWindowPos(w->hwnd, nullptr, r.rect.left, r.rect.top, r.rect.right - r.rect.left, r.rect.bottom - r.rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      return true;
    }
    case RawInput::Clipboard: ClipboardNativeChanged(); return true;
    case RawInput::Foreign: CookForeignInput(q, r); return true;
    case RawInput::Screen: {
      // The display mode or the work area changed: every top-level window hears of what
      // changed (WM_DISPLAYCHANGE with the depth and size, WM_SETTINGCHANGE with
      // SPI_SETWORKAREA), as after a change of the display settings.
      // The work area seen at the last change (none before the first: the backend already
      // reports the new one, so a new size counts as a new work area then).
      static RECT lastWork{0, 0, 0, 0};
      static bool known = false;
      // The old size must be read before the desktop rectangle is overwritten, and the new one
      // stored before any message goes out. If the first change is from 1920x1080 to 1280x1024,
      // both messages are sent. If later only the work area shrinks, sized is false and only
      // WM_SETTINGCHANGE goes out.
      const RECT oldRect = Desktop()->rect;
      SIZE s = GetBackend().ScreenSize();
      Desktop()->rect = Desktop()->client = RECT{0, 0, s.cx, s.cy};
      RECT work{};
      SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
      const bool sized = oldRect.right != s.cx || oldRect.bottom != s.cy;
      const bool workChanged = known ? !EqualRect(&work, &lastWork) : sized;
      lastWork = work;
      known = true;
      if (!sized && !workChanged) return true;
      std::vector<HWND> tops;
      EnumWindows(
          [](HWND h, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&tops));
      // The list is a snapshot, and a handler may destroy windows further down it, hence the check
      // on each handle.
      for (HWND h : tops) {
        if (!IsWindow(h)) continue;
        if (sized) SendMessage(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(s.cx, s.cy));
        if (workChanged) SendMessage(h, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
      }
      return true;
    }
  }
  return true;
}

// Applies one message to the queue's key state, which GetKeyState and TranslateMessage read. It
// keeps the same byte layout and toggle rule as SetAsyncKey, but follows the messages instead of
// the live events. CookKey calls it directly for a key that a hook swallows and that therefore
// never becomes a message.
void InputThreadState(const MSG& m, ThreadQueue& q) {
  BYTE* ks = q.keyState;
  auto set = [&](int vk, bool down) {
    if (down) {
      if (!(ks[vk] & 0x80)) ks[vk] ^= 0x01;
      ks[vk] |= 0x80;
    } else {
      ks[vk] &= ~0x80;
    }
  };
  if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
    bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
    bool up = m.message == WM_KEYUP || m.message == WM_SYSKEYUP;
    if (!down && !up) return;
    UINT vk = static_cast<UINT>(m.wParam) & 0xFF;
    set(vk, down);
    // The sided key is worked out again from the scan code and extended bit in lParam, so both
    // VK_CONTROL and VK_RCONTROL move for the right Ctrl.
    int sided = SidedVk(vk, (m.lParam >> 16) & 0xFF, (m.lParam >> 24) & 1);
    if (sided) set(sided, down);
    return;
  }
  if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
      (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCXBUTTONDBLCLK)) {
    bool nc = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCXBUTTONDBLCLK;
    // In a non-client message wParam holds the hit code, not button flags, so the live state
    // stands in for them.
    DWORD mk = nc ? AsyncMk() : static_cast<DWORD>(LOWORD(m.wParam));
    if (m.message == WM_MOUSEWHEEL || m.message == WM_MOUSEHWHEEL) mk = LOWORD(m.wParam);
    set(VK_LBUTTON, mk & MK_LBUTTON);
    set(VK_RBUTTON, mk & MK_RBUTTON);
    set(VK_MBUTTON, mk & MK_MBUTTON);
    set(VK_XBUTTON1, mk & MK_XBUTTON1);
    set(VK_XBUTTON2, mk & MK_XBUTTON2);
  }
}

namespace {
// Tells the foreground window about a new keyboard layout, with the Russian charset for the
// Russian layout and the ANSI one for the others. The message is posted, so it waits its turn in
// the window's queue.
void LayoutChanged(HKL now, HKL, bool) {
  HWND fg = G().foreground;
  if (fg && IsWindow(fg)) {
    WPARAM charset = reinterpret_cast<uintptr_t>(now) == kLayoutRussian ? RUSSIAN_CHARSET : ANSI_CHARSET;
    PostMessage(fg, WM_INPUTLANGCHANGE, charset, reinterpret_cast<LPARAM>(now));
  }
}
}  // namespace

// However often this is called, the hook is added once, and each layout change therefore posts a
// single WM_INPUTLANGCHANGE.
void InstallLayoutHook() {
  static std::once_flag once;
  std::call_once(once, [] { AddLayoutChangeHook(LayoutChanged); });
}

// Activates the top-level window that holds w, if it belongs to the calling thread. The old window
// hears of its loss before the new one hears of its gain. Any of these messages may destroy the
// window or activate another, so the state is checked again between the steps.
void ActivateWindow(Window* w, WORD how, bool focusedByNative) {
  if (!w || w->destroyed) return;
  w = TopLevelOf(w);
  auto q = CurrentQueue();
  if (q->active == w->hwnd) return;
  if (w->threadId != q->threadId) return;
  Pin pin(w);
  HWND oldHwnd = q->active;
  // The hook may refuse, and it is asked before any state changes, so a refusal leaves the old
  // window active with no messages sent.
  if (HaveHooks(*q, WH_CBT)) {
    CBTACTIVATESTRUCT cas{how == WA_CLICKACTIVE, oldHwnd};
    if (CallHooks(*q, WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(w->hwnd), reinterpret_cast<LPARAM>(&cas))) return;
  }
  // Set before the messages go out: a handler asking for the active window gets the new one, and a
  // nested call for the same window returns at the check above.
  q->active = w->hwnd;
  G().foreground = w->hwnd;
  // A click made before another window became active is not the first half of a double
  // click: a row clicked, a dialog shown and closed, and the row clicked again at once
  // would otherwise open it.
  q->lastClickMsg = 0;
  Window* old = FromHandle(oldHwnd);
  if (old) {
    Pin op(old);
    SendMessage(oldHwnd, WM_NCACTIVATE, FALSE, 0);
    SendMessage(oldHwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (old->style & WS_MINIMIZE) ? 1 : 0),
                reinterpret_cast<LPARAM>(w->hwnd));
  } else {
    // With no window active before, the whole application is coming to the front, so each of the
    // thread's top-level windows gets WM_ACTIVATEAPP. This is the counterpart of the FALSE sent by
    // DeactivateApp.
    std::vector<HWND> tops;
    {
      std::lock_guard<std::recursive_mutex> lk(G().m);
      for (Window* t : Desktop()->children)
        if (t->threadId == q->threadId) tops.push_back(t->hwnd);
    }
    for (HWND t : tops) SendMessage(t, WM_ACTIVATEAPP, TRUE, 0);
  }
  // If a handler has already activated some other window, going on would tell this one it is
  // active when it is not.
  if (w->destroyed || q->active != w->hwnd) return;
  // The order is read under the lock, but SetWindowPos is called after it is released, as that
  // call sends messages.
  bool onTop;
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    onTop = !Desktop()->children.empty() && Desktop()->children.front() == w;
  }
  if ((w->style & WS_VISIBLE) && !onTop)
    SetWindowPos(w->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (w->nativeCreated && (w->style & WS_VISIBLE) && !focusedByNative) GetBackend().ActivateNativeWindow(w->hwnd);
  SendMessage(w->hwnd, WM_NCACTIVATE, TRUE, 0);
  if (w->destroyed) return;
  SendMessage(w->hwnd, WM_ACTIVATE, MAKEWPARAM(how, (w->style & WS_MINIMIZE) ? 1 : 0),
              reinterpret_cast<LPARAM>(oldHwnd));
  if (w->destroyed) return;
  // The focus always lies inside the active window.
  Window* f = FromHandle(q->focus);
  if (f && q->active == w->hwnd && f != w && !IsDescendant(w, f)) SetFocus(nullptr);
}

// Finds a successor for a window that is closing: its owner if that can be activated, otherwise
// the topmost suitable window of the thread. When there is none, the thread is left without an
// active window.
void ActivateAnother(Window* closing) {
  auto q = CurrentQueue();
  Window* next = nullptr;
  // The thread first: the states of other threads' windows change under us.
  auto ok = [&](Window* t) {
    return t && t->threadId == q->threadId && t != closing && !t->destroying && (t->style & WS_VISIBLE) &&
           !(t->style & WS_DISABLED) && !(t->style & WS_MINIMIZE) && !(t->exStyle & WS_EX_NOACTIVATE) &&
           !IsDescendant(closing, t);
  };
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    if (closing && ok(closing->owner)) next = closing->owner;
    if (!next) {
      // Tool windows and popups without a caption are passed over, so a menu or tip does not
      // become active by accident. WS_CAPTION is made of two bits and must match whole; a popup
      // with only a border has just one of them.
      for (Window* t : Desktop()->children)
        if (ok(t) && !(t->exStyle & WS_EX_TOOLWINDOW) &&
            ((t->style & WS_CAPTION) == WS_CAPTION || !(t->style & WS_POPUP))) {
          next = t;
          break;
        }
    }
  }
  if (next) {
    ActivateWindow(next, WA_ACTIVE);
    return;
  }
  DeactivateApp(*q);
}

// Removes what the thread's queue remembers about a window being destroyed, and about its children
// where capture and focus are concerned. Neither WM_CAPTURECHANGED nor WM_KILLFOCUS is sent.
// Called from a thread that does not own the window, it does nothing.
void WindowGoingAway(Window* w) {
  auto q = w->queue;
  if (q->threadId != CurrentThreadId()) return;
  Window* c = FromHandle(q->capture);
  if (c && (c == w || IsDescendant(w, c))) {
    q->capture = nullptr;
    GetBackend().GrabPointer(nullptr);
  }
  // The focus is cleared before another window is activated, so that the SetFocus calls made
  // during activation do not send WM_KILLFOCUS to the window going away.
  Window* f = FromHandle(q->focus);
  if (f && (f == w || IsDescendant(w, f))) {
    q->focus = nullptr;
  }
  if (q->active == w->hwnd) ActivateAnother(w);
  // A hook may have refused the new activation, which leaves the old handle in place, so it is
  // cleared here.
  if (q->active == w->hwnd) q->active = nullptr;
  if (q->track.hwnd == w->hwnd) {
    if (q->track.hoverTimer) KillSystemTimer(nullptr, q->track.hoverTimer);
    q->track = MouseTrack{};
  }
  if (q->lastMouseWindow == w->hwnd) q->lastMouseWindow = nullptr;
  if (q->lastClickHwnd == w->hwnd) q->lastClickMsg = 0;
}

// The lock keys as the display last reported them: 1 for Caps Lock, 2 for Num Lock, 4 for Scroll
// Lock. The starting value -1 means nothing has been reported yet, and WithDisplayLock then leaves
// the key state as it is.
std::atomic<int>& DisplayLocks() {
  static std::atomic<int> locks{-1};
  return locks;
}

}  // namespace klv::platform::user

// ---------------------------------------------------------------------------------------
// Entry points

namespace klv::platform::input {

using namespace klv::platform::user;

// Records the pointer position and buttons at once and leaves the rest to CookMouse in the
// target's thread. The flags are stored with the event, so a message cooked later still shows the
// buttons as they were at this moment. A time of 0 means now.
void MouseEvent(HWND over, POINT screenPt, MouseAction action, int button, int wheelDelta, DWORD time) {
  RawInput r;
  r.kind = RawInput::Mouse;
  r.action = action;
  r.over = over;
  r.pt = screenPt;
  r.button = button;
  r.wheel = wheelDelta;
  r.time = time ? time : MsgTime();
  if (action != MouseAction::Leave) G().cursorPos = screenPt;
  // This must come before AsyncMk below: the flags of a press then include the button itself, and
  // those of its release do not.
  if (action == MouseAction::Down || action == MouseAction::Up) {
    int vk = ButtonVk(button);
    if (vk) SetAsyncKey(vk, action == MouseAction::Down);
  }
  r.mk = AsyncMk();
  std::shared_ptr<ThreadQueue> q;
  {
    std::lock_guard<std::recursive_mutex> lk(G().m);
    // While a window of some thread has the capture, its thread gets the mouse.
    for (auto& [id, wq] : G().queues) {
      // The queues are held weakly, so those of ended threads are skipped here. The capture handle
      // is looked up too, as it may name a window that no longer exists.
      auto sq = wq.lock();
      if (sq && sq->capture && FromHandle(sq->capture)) q = sq;
    }
  }
  if (!q) q = QueueForWindow(over);
  PushRaw(q, r);
}

// Updates the live key state and queues the key for the foreground window's thread, where CookKey
// picks the focus window.
void KeyEvent(UINT vk, UINT scan, bool down, bool extended, DWORD time, uint32_t text) {
  RawInput r;
  r.kind = RawInput::Key;
  r.text = text;
  r.vk = vk & 0xFF;
  // A missing scan code is looked up from the virtual key. VK_PACKET is left alone because its
  // scan field carries the character.
  r.scan = scan || vk == VK_PACKET ? scan : MapVirtualKey(vk, MAPVK_VK_TO_VSC);
  r.down = down;
  r.extended = extended;
  r.time = time ? time : MsgTime();
  // Must be read before SetAsyncKey, or each first press would look like an auto-repeat.
  r.prevDown = AsyncDown(r.vk);
  SetAsyncKey(r.vk, down);
  if (int s = SidedVk(r.vk, r.scan, extended)) SetAsyncKey(s, down);
  r.alt = AsyncDown(VK_MENU);
  r.ctrl = AsyncDown(VK_CONTROL);
  // By now the release of Alt has cleared its live state. Using prevDown keeps the Alt flag on the
  // key-up as well, so it matches the press.
  if (r.vk == VK_MENU) r.alt = down || r.prevDown;
  r.mk = AsyncMk();
  HWND fg = G().foreground;
  PushRaw(QueueForWindow(fg), r);
}

// Does not pass through rawInput: the area is marked dirty right here and the window's thread is
// woken to paint it. Child windows are ignored.
void ExposeEvent(HWND hwnd, const RECT& rect) {
  Window* w = FromHandle(hwnd);
  if (!w || !w->IsTopLevel()) return;
  MarkDirty(w, Region(rect));
  SignalQueue(*w->queue, false);
}

// Posted as the system menu's Close command, so the window's own procedure decides whether it
// really closes.
void CloseRequest(HWND hwnd) { PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); }

void FocusEvent(HWND hwnd, bool gained) {
  RawInput r;
  r.kind = RawInput::Focus;
  r.over = hwnd;
  // The Focus event reuses the down field: true for focus gained, false for focus lost.
  r.down = gained;
  PushRaw(QueueForWindow(hwnd), r);
}

// The embedded window's focus requests: take it (move false) or hand it on.
static void ForeignFocusInput(HWND control, bool move, bool next) {
  RawInput r;
  r.kind = RawInput::Foreign;
  r.over = control;
  r.flag1 = move;
  r.flag2 = next;
  PushRaw(QueueForWindow(control), r);
}

void ForeignFocusRequest(HWND control) { ForeignFocusInput(control, false, false); }
void ForeignFocusMove(HWND control, bool next) { ForeignFocusInput(control, true, next); }

void ConfigureEvent(HWND hwnd, const RECT& rect) {
  RawInput r;
  r.kind = RawInput::Configure;
  r.over = hwnd;
  r.rect = rect;
  PushRaw(QueueForWindow(hwnd), r);
}

void StateEvent(HWND hwnd, bool visible, bool minimized) {
  RawInput r;
  r.kind = RawInput::State;
  r.over = hwnd;
  r.flag1 = visible;
  r.flag2 = minimized;
  PushRaw(QueueForWindow(hwnd), r);
}

// rect is the window's new rectangle in both directions. restored is used only when maximized is
// true, and becomes the normal position to return to.
void MaximizeEvent(HWND hwnd, bool maximized, const RECT& rect, const RECT& restored) {
  RawInput r;
  r.kind = RawInput::Maximize;
  r.over = hwnd;
  r.flag1 = maximized;
  r.rect = rect;
  r.rect2 = restored;
  PushRaw(QueueForWindow(hwnd), r);
}

// The qualifier is needed: inside this namespace the plain name would find this very function,
// which takes no argument.
void ServeSentMessages() { user::ServeSentMessages(*CurrentQueue()); }

// The thread of the clipboard viewer handles the change if there is a viewer, otherwise the
// display's thread.
void NativeClipboardChanged() {
  RawInput r;
  r.kind = RawInput::Clipboard;
  HWND viewer = GetClipboardViewer();
  PushRaw(viewer ? QueueForWindow(viewer) : DisplayQueue(), r);
}

// One event on the display queue is enough, since its handling goes through the top-level windows
// itself.
void ScreenChanged() {
  RawInput r;
  r.kind = RawInput::Screen;
  PushRaw(DisplayQueue(), r);
}

// Caps Lock and Scroll Lock on together store 1 + 4 = 5. All three off stores 0, which still
// counts as reported, unlike -1.
void LockKeysEvent(bool capsLock, bool numLock, bool scrollLock) {
  user::DisplayLocks().store((capsLock ? 1 : 0) | (numLock ? 2 : 0) | (scrollLock ? 4 : 0));
}

}  // namespace klv::platform::input

void klv::platform::user::PushRawToForeground(const RawInput& r) { PushRaw(QueueForWindow(G().foreground), r); }

// Asks the foreground window's thread for its focus, which may not be the calling thread. GetFocus
// answers for the caller alone.
HWND klv::platform::user::ForegroundFocus() {
  const std::shared_ptr<ThreadQueue> q = QueueForWindow(G().foreground);
  return q ? q->focus : nullptr;
}

using namespace klv::platform;
using namespace klv::platform::user;

namespace {

// The Windows-1251 byte of a character typed on the keyboard; false (after a beep) when
// the code page cannot hold it: typing never inserts a different character.
bool TypedByte(char32_t c, WORD& byte) {
  std::optional<std::string> b;
  // A character past 0xFFFF does not fit in one UTF-16 unit, so it skips the conversion and ends
  // in the beep.
  if (c <= 0xFFFF) b = Utf16ToCp1251(std::u16string(1, static_cast<char16_t>(c)));
  if (!b || b->size() != 1) {
    MessageBeep(0);
    return false;
  }
  // The cast to unsigned keeps bytes from 0x80 up from being sign-extended: 0xC6 stays 0x00C6
  // instead of becoming 0xFFC6.
  byte = static_cast<unsigned char>((*b)[0]);
  return true;
}

}  // namespace

// Makes character messages from a key press. The character comes from the text the display's
// layout typed, from a VK_PACKET, or else from the layout tables through ToAsciiEx. Every key
// press with a valid message returns TRUE, even when it types nothing.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  auto q = CurrentQueue();
  UINT vk = static_cast<UINT>(msg->wParam);
  UINT scan = (static_cast<DWORD>(msg->lParam) >> 16) & 0xFF;
  WORD ch[2] = {0, 0};
  int n;
  uint32_t text = msg->lPrivate;
  bool ctrl = (q->keyState[VK_CONTROL] & 0x80) != 0, alt = (q->keyState[VK_MENU] & 0x80) != 0;
  // Ctrl held without AltGr types control characters by key, which the tables know; what
  // the display's layout typed counts otherwise (AltGr characters included).
  bool fromDisplay = (text & input::kKeyText) && (!ctrl || (alt && (text & input::kKeyTextLevel3)));
  // A UTF-16 window takes any character as it was typed (two units past the basic plane).
  Window* target = FromHandle(msg->hwnd);
  const bool wide = target && target->unicode;
  std::u16string units;
  if (wide && (fromDisplay || vk == VK_PACKET)) {
    char32_t c = fromDisplay ? (text & input::kKeyTextChar) : HIWORD(static_cast<DWORD>(msg->lParam));
    if (!c) return TRUE;
    // Splits the character into a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper bits
    // 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
    if (c > 0xFFFF) {
      c -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (c >> 10));
      units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
    n = static_cast<int>(units.size());
  } else if (fromDisplay) {
    char32_t c = text & input::kKeyTextChar;
    if (!c) return TRUE;
    if (!TypedByte(c, ch[0])) return TRUE;
    n = 1;
  } else if (vk == VK_PACKET) {
    if (!TypedByte(HIWORD(static_cast<DWORD>(msg->lParam)), ch[0])) return TRUE;
    n = 1;
  } else {
    // A negative result means a dead key, whose accent is in ch[0]. It yields one DEADCHAR message
    // below.
    n = ToAsciiEx(vk, scan, q->keyState, ch, 0, GetKeyboardLayout(0));
  }
  bool sys = msg->message == WM_SYSKEYDOWN;
  if (n == 0) return TRUE;
  UINT m = n < 0 ? (sys ? WM_SYSDEADCHAR : WM_DEADCHAR) : (sys ? WM_SYSCHAR : WM_CHAR);
  int count = n < 0 ? 1 : n;
  if (wide && units.empty())  // the tables' Windows-1251 characters
    for (int i = 0; i < count; ++i) {
      // Converted one byte at a time, because the loop that queues the messages reads units[i] for
      // each of the count characters and so relies on one unit per byte.
      const char b = static_cast<char>(ch[i] & 0xFF);
      units += Cp1251ToUtf16(std::string_view(&b, 1));
    }
  {
    // Each push goes to the front, so the loop runs backwards: for two characters the second is
    // pushed first and the first ends up ahead of it.
    std::lock_guard<std::mutex> lk(q->m);
    // The characters come next, before anything posted earlier.
    for (int i = count - 1; i >= 0; --i)
      q->posted.push_front(
          wide ? MSG{msg->hwnd, m, static_cast<WPARAM>(units[i]), msg->lParam, msg->time, msg->pt, kWideMessage}
               : MSG{msg->hwnd, m, static_cast<WPARAM>(ch[i] & 0xFF), msg->lParam, msg->time, msg->pt});
  }
  return TRUE;
}

namespace {
// The key state byte with the display's lock state in the toggle bit of the lock keys
// (once the display has told it): a lock toggled in another program shows here too.
BYTE WithDisplayLock(int vk, BYTE v) {
  const int locks = DisplayLocks().load();
  if (locks < 0) return v;
  int bit = 0;
  switch (vk) {
    case VK_CAPITAL: bit = 1; break;
    case VK_NUMLOCK: bit = 2; break;
    case VK_SCROLL: bit = 4; break;
    default: return v;
  }
  // Only the toggle bit is replaced; the down bit stays. With locks at 1, a held Caps Lock of 0x80
  // reads 0x81, and a Num Lock byte of 0x01 reads 0x00.
  return static_cast<BYTE>((v & ~0x01) | ((locks & bit) ? 1 : 0));
}
}  // namespace

// Answers from the thread's key state, in step with its messages. A key that is down gives a
// negative value with bit 0x80 set too, so both usual tests work; down and toggled gives 0xFF81.
SHORT GetKeyState(int vk) {
  BYTE v = WithDisplayLock(vk & 0xFF, CurrentQueue()->keyState[vk & 0xFF]);
  return static_cast<SHORT>(((v & 0x80) ? 0xFF80 : 0) | (v & 0x01));
}

// Answers from the live state, ahead of any waiting messages. Only the down bit is reported, and
// the low bit stays 0.
SHORT GetAsyncKeyState(int vk) {
  uint8_t v = G().asyncKeys[vk & 0xFF].load();
  return static_cast<SHORT>((v & 0x80) ? 0x8000 : 0);
}

// The buffer must hold 256 bytes. The display's lock state goes into the caller's copy; the
// queue's own bytes are left unchanged.
BOOL GetKeyboardState(PBYTE state) {
  if (!state) return FALSE;
  std::memcpy(state, CurrentQueue()->keyState, 256);
  for (int vk : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) state[vk] = WithDisplayLock(vk, state[vk]);
  return TRUE;
}

// Changes the thread's state only, not what GetAsyncKeyState sees. Once the display has reported
// its locks, toggle bits set here for the lock keys are overridden on reading.
BOOL SetKeyboardState(PBYTE state) {
  if (!state) return FALSE;
  std::memcpy(CurrentQueue()->keyState, state, 256);
  return TRUE;
}

// Feeds synthetic input through MouseEvent with no window given, so the capture or the search in
// CookMouse finds the target. The move is sent first and the buttons use the point it reached.
void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD data, ULONG_PTR) {
  POINT p = G().cursorPos;
  if (flags & MOUSEEVENTF_MOVE) {
    if (flags & MOUSEEVENTF_ABSOLUTE) {
      // Absolute coordinates divide the screen into 65536 steps, so 32768 on a screen 1920 wide
      // gives 960. The product is taken in 64 bits to have room for large values.
      SIZE s = GetBackend().ScreenSize();
      p = POINT{static_cast<LONG>(static_cast<int64_t>(dx) * s.cx / 65536),
                static_cast<LONG>(static_cast<int64_t>(dy) * s.cy / 65536)};
    } else {
      // The offsets arrive unsigned; the cast brings negative ones back, 0xFFFFFFFF being -1.
      p.x += static_cast<LONG>(dx);
      p.y += static_cast<LONG>(dy);
    }
    input::MouseEvent(nullptr, p, input::MouseAction::Move, 0, 0);
  }
  auto btn = [&](DWORD down, DWORD up, int b) {
    if (flags & down) input::MouseEvent(nullptr, p, input::MouseAction::Down, b, 0);
    if (flags & up) input::MouseEvent(nullptr, p, input::MouseAction::Up, b, 0);
  };
  btn(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 1);
  btn(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 3);
  btn(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 2);
  if (flags & MOUSEEVENTF_WHEEL)
    input::MouseEvent(nullptr, p, input::MouseAction::Wheel, 0, static_cast<int>(static_cast<int32_t>(data)));
}

// ---------------------------------------------------------------------------------------
// Focus, activation, capture

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old = q->focus;
  if (hwnd) {
    Window* w = FromHandle(hwnd);
    // A thread can give the focus to its own windows only.
    if (!w || w->threadId != q->threadId) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (hwnd == old) return old;
    if (HaveHooks(*q, WH_CBT) &&
        CallHooks(*q, WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old)))
      return nullptr;
    Window* top = TopLevelOf(w);
    // Giving the focus to a child activates its top-level window first. The activation handlers
    // may destroy the child or move the focus themselves, so both are looked at again before going
    // on.
    if (top && q->active != top->hwnd) {
      ActivateWindow(top, WA_ACTIVE);
      if (!IsWindow(hwnd)) return nullptr;
      old = q->focus;
      if (old == hwnd) return old;
    }
  } else {
    if (!old) return nullptr;
    if (HaveHooks(*q, WH_CBT) && CallHooks(*q, WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(old))) return nullptr;
  }
  // Stored before the messages, so handlers see the new focus. The WM_KILLFOCUS handler may set
  // the focus elsewhere, which is why each later step checks that this window still has it.
  q->focus = hwnd;
  NoteForeignFocus(*q, hwnd);
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && q->focus == hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  // The input method is open for the window that has the keys now.
  if (hwnd && q->focus == hwnd && IsWindow(hwnd) && GetBackend().InputMethodOpen())
    SendMessage(hwnd, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
  return old;
}

HWND GetFocus() { return CurrentQueue()->focus; }

// Returns the window that was active before. Null can mean that there was none, or that the handle
// is invalid or belongs to another thread.
HWND SetActiveWindow(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old = q->active;
  if (!hwnd) {
    DeactivateApp(*q);
    return old;
  }
  Window* w = FromHandle(hwnd);
  if (!w || w->threadId != q->threadId) return nullptr;
  ActivateWindow(w, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return CurrentQueue()->active; }

// For another thread's window only the foreground handle moves, which is what KeyEvent uses to
// choose the queue for keys. No activation messages are sent from here in that case.
BOOL SetForegroundWindow(HWND hwnd) {
  Window* w = FromHandle(hwnd);
  if (!w) return FALSE;
  if (w->threadId == CurrentThreadId())
    ActivateWindow(w, WA_ACTIVE);
  else
    G().foreground = TopLevelOf(w)->hwnd;
  return TRUE;
}

HWND GetForegroundWindow() { return G().foreground.load(); }

namespace klv::platform {
void ActivateForUserAction(HWND hwnd, uint32_t xTime) {
  Window* w = FromHandle(hwnd);
  if (!w || w->threadId != CurrentThreadId()) return;
  w = TopLevelOf(w);
  if (w->style & WS_MINIMIZE) ShowWindow(w->hwnd, SW_RESTORE);
  // Noted before either activation below, so the backend already knows the time of the user's
  // action when it is asked to bring the window forward.
  if (HaveBackend()) GetBackend().NoteUserTime(xTime);
  // ActivateWindow returns at once for a window that is already active and would not reach the
  // backend, so the request is made here.
  if (CurrentQueue()->active == w->hwnd) {
    // Active for us, maybe not for the window manager: ask it again.
    if (w->nativeCreated && (w->style & WS_VISIBLE) && HaveBackend()) GetBackend().ActivateNativeWindow(w->hwnd);
    return;
  }
  ActivateWindow(w, WA_ACTIVE);
}

uint32_t DisplayTimeNow() { return GetBackend().ServerTime(); }
}  // namespace klv::platform

// Null is returned both on failure and when no window had the capture. The new owner is stored
// before the old one hears of the loss, and the native grab is made on the top-level window.
HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old = q->capture;
  Window* w = FromHandle(hwnd);
  if (!w || w->threadId != q->threadId) return nullptr;
  q->capture = hwnd;
  if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  if (Window* top = TopLevelOf(w)) GetBackend().GrabPointer(top->hwnd);
  return old;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old = q->capture;
  if (!old) return TRUE;
  // Cleared before the message goes out, so a handler that calls ReleaseCapture again finds
  // nothing to release and there is no loop.
  q->capture = nullptr;
  GetBackend().GrabPointer(nullptr);
  if (IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return CurrentQueue()->capture; }

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize < sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = CurrentQueue();
  MouseTrack& t = q->track;
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = t.hwnd ? t.flags : 0;
    tme->hwndTrack = t.hwnd;
    tme->dwHoverTime = t.hoverTime;
    return TRUE;
  }
  if (tme->dwFlags & TME_CANCEL) {
    if (t.hwnd == tme->hwndTrack) {
      // Cancelling touches only the requests named and only for the window being tracked. The
      // timer goes with the hover request, and when neither request is left the whole record is
      // cleared.
      t.flags &= ~(tme->dwFlags & (TME_HOVER | TME_LEAVE));
      if (!(t.flags & TME_HOVER) && t.hoverTimer) {
        KillSystemTimer(nullptr, t.hoverTimer);
        t.hoverTimer = 0;
      }
      if (!(t.flags & (TME_HOVER | TME_LEAVE))) t = MouseTrack{};
    }
    return TRUE;
  }
  Window* w = FromHandle(tme->hwndTrack);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool nc = (tme->dwFlags & TME_NONCLIENT) != 0;
  // Not over the window (or over the wrong part of it): the leave comes at once.
  bool over = q->lastMouseWindow == tme->hwndTrack && q->lastMouseClient == !nc;
  // The window with the capture may start tracking even when the pointer is elsewhere. In the
  // other cases the request is not stored: a leave is answered at once and a hover is dropped.
  if (!over && q->capture != tme->hwndTrack) {
    if (tme->dwFlags & TME_LEAVE) PostMessage(tme->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  // One window per thread is tracked, so a request for another one first ends the old tracking
  // with its leave message.
  if (t.hwnd && t.hwnd != tme->hwndTrack) PostLeave(*q);
  t.hwnd = tme->hwndTrack;
  // A second request for the same window adds to the first: after TME_LEAVE, asking for TME_HOVER
  // leaves both in force. The client or non-client choice comes from the newest request alone.
  t.flags = (t.flags & (TME_HOVER | TME_LEAVE)) | (tme->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT));
  if (tme->dwFlags & TME_HOVER) {
    t.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
    t.hoverStart = G().cursorPos;
    // Passing the existing timer id sets that timer again instead of adding a second one.
    t.hoverTimer = SetSystemTimer(nullptr, t.hoverTimer, t.hoverTime, HoverTimerProc);
  }
  return TRUE;
}

BOOL GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  *pt = G().cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  POINT p{x, y};
  if (GetBackend().Name() != std::string("headless")) GetBackend().SetCursorPos(p);
  // The move is also fed in directly, so the known position and the mouse messages follow with the
  // headless backend too.
  input::MouseEvent(nullptr, p, input::MouseAction::Move, 0, 0);
  return TRUE;
}

namespace {
// An empty rectangle stands for no clipping, and GetClipCursor then reports the whole screen.
RECT g_clipCursor{0, 0, 0, 0};
}

BOOL ClipCursor(const RECT* rect) {
  g_clipCursor = rect ? *rect : RECT{0, 0, 0, 0};
  return TRUE;
}

BOOL GetClipCursor(LPRECT rect) {
  if (!rect) return FALSE;
  if (IsRectEmpty(&g_clipCursor)) {
    SIZE s = GetBackend().ScreenSize();
    *rect = RECT{0, 0, s.cx, s.cy};
  } else {
    *rect = g_clipCursor;
  }
  return TRUE;
}

// Runs its own message loop until the pointer leaves a small box around the point, which is a
// drag, or until a button is released, Escape is pressed, the capture is lost or no more messages
// come, which is not.
BOOL DragDetect(HWND hwnd, POINT pt) {
  if (!IsWindow(hwnd)) return FALSE;
  POINT s = pt;
  ClientToScreen(hwnd, &s);
  int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
  // PtInRect leaves out the right and bottom edges, so the 1 makes the box even on both sides.
  // With dx 4 and x 100 the box runs from 96 to 104, and 105 counts as a drag.
  RECT r{s.x - dx, s.y - dy, s.x + dx + 1, s.y + dy + 1};
  // The capture brings in moves outside the window, without which a fast drag across its edge
  // would be missed.
  SetCapture(hwnd);
  BOOL result = FALSE;
  for (;;) {
    MSG m;
    if (!klv::platform::GetModalMessage(m)) break;
    if (m.message == WM_MOUSEMOVE) {
      if (!PtInRect(&r, m.pt)) {
        result = TRUE;
        break;
      }
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) break;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
    // Other keys are dropped while the button is held; the remaining messages are dispatched, so
    // painting and timers go on.
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) continue;
    DispatchMessage(&m);
    if (GetCapture() != hwnd) break;
  }
  // If a handler gave the capture to another window, it must not be taken from that one.
  if (GetCapture() == hwnd) ReleaseCapture();
  return result;
}

// ---------------------------------------------------------------------------------------
// Test input

namespace klv::platform::test {

// Finds the top-level window at the point, to be passed as the event's window. Over the bare
// desktop it gives null, and the event goes to the display queue unless some window has the
// capture.
static HWND TopAt(int x, int y) {
  HWND h = WindowFromPoint(POINT{x, y});
  Window* w = FromHandle(h);
  if (!w || w == Desktop()) return nullptr;
  Window* t = TopLevelOf(w);
  return t ? t->hwnd : nullptr;
}

void MouseMove(int x, int y) { input::MouseEvent(TopAt(x, y), POINT{x, y}, input::MouseAction::Move, 0, 0); }
void MouseDown(int x, int y, int button) {
  input::MouseEvent(TopAt(x, y), POINT{x, y}, input::MouseAction::Down, button, 0);
}
void MouseUp(int x, int y, int button) {
  input::MouseEvent(TopAt(x, y), POINT{x, y}, input::MouseAction::Up, button, 0);
}
// The move comes first so that hit testing, leave messages and the cursor run before the press, as
// with a real pointer.
void MouseClick(int x, int y, int button) {
  MouseMove(x, y);
  MouseDown(x, y, button);
  MouseUp(x, y, button);
}
void MouseWheel(int x, int y, int delta) {
  input::MouseEvent(TopAt(x, y), POINT{x, y}, input::MouseAction::Wheel, 0, delta);
}
// The scan code 0 makes KeyEvent look up the real one.
void KeyDown(UINT vk) { input::KeyEvent(vk, 0, true, IsExtendedVk(vk), 0); }
void KeyUp(UINT vk) { input::KeyEvent(vk, 0, false, IsExtendedVk(vk), 0); }
void KeyPress(UINT vk) {
  KeyDown(vk);
  KeyUp(vk);
}
// The E key is only a carrier: the character in the text field is what TranslateMessage uses, as
// long as Ctrl is not held. The release carries no text.
void TypeCharacter(char32_t c) {
  input::KeyEvent('E', 0, true, false, 0, input::kKeyText | static_cast<uint32_t>(c));
  input::KeyEvent('E', 0, false, false, 0);
}

void CommitText(const std::string& utf8) { input::TextEvent(utf8); }

// Takes the text byte by byte as VkKeyScan knows it, unlike CommitText, which takes UTF-8. The low
// byte of the result is the key, the high byte the modifiers: on a US layout A gives 0x0141, so
// Shift is held around key 0x41. Characters the layout cannot type are skipped, and modifiers are
// released in reverse order.
void TypeText(const std::string& text) {
  for (unsigned char c : text) {
    SHORT k = VkKeyScan(static_cast<CHAR>(c));
    if (k == -1) continue;
    UINT vk = k & 0xFF;
    int shifts = (k >> 8) & 0xFF;
    if (shifts & 1) KeyDown(VK_SHIFT);
    if (shifts & 2) KeyDown(VK_CONTROL);
    if (shifts & 4) KeyDown(VK_MENU);
    KeyPress(vk);
    if (shifts & 4) KeyUp(VK_MENU);
    if (shifts & 2) KeyUp(VK_CONTROL);
    if (shifts & 1) KeyUp(VK_SHIFT);
  }
}

}  // namespace klv::platform::test

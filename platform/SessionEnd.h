// The end of the user's session as a window message.
//
// A desktop ends its programs with SIGTERM (log-out, shut-down, a service manager), a
// closed terminal with SIGHUP, and a display server that goes away closes the X
// connection. Each becomes WM_ENDSESSION (WParam TRUE) at the window given to
// WatchSessionEnd, so the program can keep what it must (a last auto-save) before it ends:
// - a signal: posted from a watcher thread (the signal handler itself only writes a byte
//   to a pipe); LParam the signal number. The signal's default action is restored first,
//   so a second one ends a program that hangs.
// - a lost display: sent at once on the display thread; LParam kSessionEndDisplayLost.
//   The window procedure must not draw (nothing can be shown); the process ends when it
//   returns.
// The window procedure decides how to end after a signal (the usual way: re-raise it).
//
// A signal must be honoured within seconds whatever the window thread is doing, and a
// posted message waits until the thread takes its next one. So:
// - a long task on the window thread (a big load, a replace-all, a conversion) calls
//   ServeSessionEnd at points where its document is whole, at least every few hundred
//   milliseconds: a pending end is handed to the window there, at once (the window
//   procedure normally ends the process inside it). The message is handled once, by
//   whichever comes first, that call or the message loop.
// - a last resort: when the process still runs SessionEndDeadline after the signal (the
//   thread is stuck where nothing serves the end), the watcher thread ends it with the
//   signal's default action, leaving the copies of the last tick as they are.
#pragma once

#include <atomic>
#include <chrono>

#include "platform/win32_user.h"

namespace klv::platform {

inline constexpr LPARAM kSessionEndDisplayLost = -1;

// Watches SIGTERM and SIGHUP and the display, arming both signals' handlers again; Window
// null stops announcing (the signals keep their handler and are then ignored until the
// default is restored by the next one).
void WatchSessionEnd(HWND Window);
HWND SessionEndWindow();

namespace detail {
// The signal whose WM_ENDSESSION is posted and not yet handled; 0 when none.
extern std::atomic<int> gSessionEndPending;
// Hands it to the window: installed by the windowing layer, so that code linked without
// it (a text buffer's load) can still serve the end.
extern std::atomic<void (*)()> gSessionEndDelivery;
void DeliverSessionEnd();
}  // namespace detail

// True while a signal's end of the session waits to be handled: one relaxed load, so a
// loop may ask per line.
inline bool SessionEndPending() { return detail::gSessionEndPending.load(std::memory_order_relaxed) != 0; }

// Hands a pending end of the session to the watched window now, when called on its thread
// (elsewhere, or with none pending, nothing happens). Call it only where what the window
// procedure reads (the documents) is whole: the procedure runs inside this call.
inline void ServeSessionEnd() {
  if (SessionEndPending()) detail::DeliverSessionEnd();
}

// How long after a signal the watcher thread waits before it ends the process itself
// (default 4.5 s, within the 5 s a desktop gives its programs). Announcing to no window,
// or to another one, calls the wait off.
void SetSessionEndDeadline(std::chrono::milliseconds Deadline);
std::chrono::milliseconds SessionEndDeadline();

}  // namespace klv::platform

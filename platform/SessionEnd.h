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
#pragma once

#include "platform/win32_user.h"

namespace klv::platform {

inline constexpr LPARAM kSessionEndDisplayLost = -1;

// Watches SIGTERM and SIGHUP and the display; Window null stops announcing (the signals
// keep their handler and are then ignored until the default is restored by the next one).
void WatchSessionEnd(HWND Window);
HWND SessionEndWindow();

}  // namespace klv::platform

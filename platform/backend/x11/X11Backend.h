// The x11 display backend (Xlib). CreateX11Backend (declared in Backend.h) opens the
// display named by DISPLAY; it fails with a reason when there is none or it refuses us.
//
// What it does:
// - every top-level and popup window is an X window without window-manager decoration
//   (popups override-redirect; tool windows typed as utility windows, off the task bar);
//   child windows live inside it and are drawn by the window layer;
// - a window manager, when one runs, iconifies, maximizes and places the windows (ICCCM,
//   EWMH); they give it their minimum size, class, UTF-8 title and owner;
// - Present copies the window's surface to the X window (through a shared-memory strip
//   when the server allows); Expose asks for it again;
// - keys are reported by the physical key's US virtual key, with the character the
//   user's XKB layout gives the press (AltGr as Ctrl+Alt); the X keyboard group, named by
//   its XKB layout, is the active keyboard layout, and a layout the program activates
//   locks the matching group;
// - the CLIPBOARD selection carries text both ways (UTF8_STRING, STRING, TEXT), with LF
//   line breaks on the X side (X11Clipboard.cpp);
// - the event pump waits on the X connection, the wake-up descriptor and the timeout.
#pragma once

#include "platform/backend/Backend.h"

#include <cstddef>

namespace klv::platform::x11 {
// Present sends a window's pixels through a shared-memory strip this many rows high,
// band after band, rather than through a copy of the whole window: a full-screen window
// would keep megabytes for it that are used only while it is drawn.
inline constexpr int kShmStripRows = 128;
// For tests: narrower limits (platform/ClipboardRead.h) for the reads from other
// programs of `backend`, when it is the x11 backend.
void SetForeignReadLimits(Backend& backend, size_t maxBytes, int answerMs, int totalMs);
}  // namespace klv::platform::x11

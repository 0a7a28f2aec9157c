// The x11 display backend (Xlib). CreateX11Backend (declared in Backend.h) opens the
// display named by DISPLAY; it fails with a reason when there is none or it refuses us.
//
// What it does:
// - every top-level and popup window is an X window without window-manager decoration
//   (popups override-redirect; tool windows typed as utility windows, off the task bar);
//   child windows live inside it and are drawn by the window layer;
// - Present copies the window's surface to the X window; Expose asks for it again;
// - keys are reported by the physical key's US virtual key; the X keyboard group picks
//   the active keyboard layout (a group whose letters are Cyrillic is Russian), and a
//   layout the program activates locks the matching group;
// - the CLIPBOARD selection carries text both ways (UTF8_STRING, STRING, TEXT);
// - the event pump waits on the X connection, the wake-up descriptor and the timeout.
#pragma once

#include "platform/backend/Backend.h"

// A window of another process shown inside one of ours: the preview page's browser view,
// which a helper process draws.
//
// The host is a child window of the user layer (an ordinary HWND, a control's handle).
// The display backend gives it a real native child window inside the top-level window,
// the window the other process embeds its own into (XEmbed on X11). The backend keeps that
// native window on the control's rectangle, clips it to the part no other window of ours
// covers (other MDI children, dock panels, popups), and unmaps it while the control or its
// top level is hidden or minimized. Focus moves in and out of it like into a child control:
// the embedded window gets the keys while its host has the focus, and Tab at its ends
// moves the focus on among our controls.
//
// On a display that cannot host native children (headless) there is no host: the id is 0
// and the caller shows what it shows without the other process.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

namespace klv::platform {

// Makes Control a host and returns the native window id the other process embeds into;
// 0 when this display has no native child windows (or Control is no child window of this
// thread). Calling it again returns the same id. All three are called on Control's thread.
uint64_t AttachForeignHost(HWND Control);
// Ends hosting (also done when Control is destroyed); the embedded window is released.
void DetachForeignHost(HWND Control);
// True once the other process's window is embedded in Control's host.
bool ForeignWindowEmbedded(HWND Control);

// Our menus never take the focus: they read their thread's keys. While one is open, an
// embedded window that has the keyboard gives it back to our window (it hears it lost the
// focus), and gets it again, where it was, when the last menu closes, unless our focus
// moved meanwhile. Counted per thread: every true is followed by one false.
void HoldKeysForMenus(bool Held);
bool MenusHoldKeys();

// Holds the keys for a menu for as long as it lives.
class MenuKeysHold {
 public:
  MenuKeysHold() { HoldKeysForMenus(true); }
  ~MenuKeysHold() { HoldKeysForMenus(false); }
  MenuKeysHold(const MenuKeysHold&) = delete;
  MenuKeysHold& operator=(const MenuKeysHold&) = delete;
};

}  // namespace klv::platform

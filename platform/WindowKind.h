// What a popup window shows, told to the desktop. A compositing manager or a panel treats
// a menu that drops from a menu bar or a button differently from a context menu (its
// shadow, its fade, where it may appear); a hint (a popup that takes no input) is always
// told as such, and other popups as context menus unless their program says otherwise.
#pragma once

#include <cstdint>

#include "platform/win32_types.h"

namespace klv::platform {

enum class MenuWindowKind : uint8_t {
  Default,   // not said: the window's styles decide
  DropDown,  // dropped from a menu bar or a drop-down button
  Popup,     // a context (popup) menu or a sub-menu of one
};

// Says what a top-level popup window shows; the window keeps it, also across a new native
// window. False for a handle that is no window.
bool SetMenuWindowKind(HWND hwnd, MenuWindowKind kind);
MenuWindowKind GetMenuWindowKind(HWND hwnd);

}  // namespace klv::platform

// Menus by handle shown as the class library's popup menus: TrackPopupMenuEx takes a menu
// built with the window system's menu calls (CreatePopupMenu, InsertMenuItem ...),
// shows it through TPopupMenu and gives the chosen command. The owner window hears of
// the menu as it would of any popup: WM_INITMENUPOPUP before a menu is shown, WM_MENUSELECT
// as the selection moves and once with 0xFFFF when the menu closes, and WM_COMMAND for
// the chosen command unless TPM_RETURNCMD asks for it as the result.
#pragma once

#include "platform/win32_sysmenu.h"

struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

// Shows Menu at X, Y (screen) for Owner. With TPM_RETURNCMD the chosen command number
// (0 when cancelled); otherwise TRUE when a command was chosen (posted to Owner as
// WM_COMMAND). TPM_NONOTIFY keeps every message from Owner. FALSE for an unknown menu.
// Every sub-menu gets its WM_INITMENUPOPUP before the menu is shown, so a sub-menu
// that is filled on that message is complete when it opens.
BOOL TrackPopupMenuEx(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, LPTPMPARAMS Params);
inline BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int X, int Y, int, HWND Owner, const RECT*) {
  return TrackPopupMenuEx(Menu, Flags, X, Y, Owner, nullptr);
}

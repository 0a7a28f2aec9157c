// The command bars' thread hooks: menus never take the keyboard focus, so keys reach the
// open menu, the main menu (Alt, F10), item shortcuts and menu accelerators through a
// keyboard hook; clicks outside close open menus through a mouse hook; and the owner
// forms' messages reach their managers through a call-window hook. The managers install
// the three hooks together (the first one in) and remove them with the last one out.
#pragma once

#include <cstdint>

#include "bars/kdBarTypes.h"
#include "classlib/ShortCuts.h"
#include "platform/win32_types.h"

class TCustomForm;
class TWinControl;

void InstallBarHooks(TkdBarManager* Manager);
void RemoveBarHooks(TkdBarManager* Manager);
// Whether the three hooks are in (for tests: they follow the managers' lifetimes).
bool BarHooksInstalled();

// Shift, Alt and Ctrl from the asynchronous key state.
TShiftState CurrentShiftState();
// Any of the 256 keys (mouse buttons included) is down now.
bool AnyKeyDown();

// The shortcut in the manager's main-menu bar, then in its other visible bars, in bar
// order; true when an item ran it.
bool IsBarShortCut(TkdBarManager* Manager, TkdShortCut ShortCut);
// The first link whose caption has the accelerator (main-menu bar first, then the other
// visible bars).
TkdBarItemLink* FindManagerAccel(TkdBarManager* Manager, uint16_t Key, TShiftState Shift);

// The key-down handling behind the keyboard hook: shortcuts of the focused control's
// popup menus and of the managers, then menu accelerators with Alt. True when it used
// the key.
bool ProcessShortCut(uint16_t Key);

// The mouse is over a window of the open chain of bar windows.
bool MouseOverOpenMenu();
// The item view under the mouse in any bar window, or none.
TkdBarItemControl* ItemViewAtMouse();

// Forms and their windows.
TCustomForm* FormOfWindow(HWND Window);
bool IsFormWindow(HWND Window);
// The form window at the top of the window's parent chain, or none.
HWND TopLevelFormWindow(HWND Window);
TkdBarManager* ManagerOfFormWindow(HWND Window);
bool IsChildWindowOf(HWND Child, HWND Parent);
// The own and the effective manager for the keys of the active window (none, none when it
// is not an enabled form outside design).
void ManagersForKey(TkdBarManager*& Own, TkdBarManager*& Effective);

// Set by a floating toolbar while the mouse holds one of its caption buttons: every key is
// swallowed meanwhile.
void SetBarCaptionButtonHeld(bool Value);
// Set while an edit view hands a key to the keyboard hook itself: the hook then answers
// for itself only and calls no further hook.
void SetBarKeyFromItemView(bool Value);

// The hooks themselves (exposed so that an edit view can pass a key through the chain).
LRESULT BarKeyboardHook(int Code, WPARAM WParam, LPARAM LParam);
LRESULT BarMouseHook(int Code, WPARAM WParam, LPARAM LParam);
LRESULT BarCallWndProcHook(int Code, WPARAM WParam, LPARAM LParam);

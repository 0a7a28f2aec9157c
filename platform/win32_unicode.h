// UTF-16 windows: the wide ("W") entry points of the window system beside the 8-bit ones
// of platform/win32_user.h. A window is a UTF-16 window when its class was registered
// with RegisterClassW or its procedure was last set with SetWindowLongPtrW; its text is
// kept as UTF-16 then. Messages that carry text or characters (WM_SETTEXT, WM_GETTEXT,
// WM_GETTEXTLENGTH, WM_CHAR, WM_SYSCHAR, WM_DEADCHAR, EM_REPLACESEL) are converted between
// Windows-1251 and UTF-16 when an 8-bit caller reaches a UTF-16 window or a wide caller an
// 8-bit one; a character the code page cannot hold becomes '?' on the way to 8 bits.
// TranslateMessage gives a UTF-16 window the character the keyboard typed as UTF-16 (one
// outside the basic plane as two WM_CHAR, high surrogate first), so any character the
// display's layout types reaches it; such a posted message is dispatched in its wide form.
#pragma once

#include "platform/win32_user.h"

struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Class names are held in Windows-1251: a name it cannot hold is refused
// (ERROR_INVALID_PARAMETER).
ATOM RegisterClassW(const WNDCLASSW* wc);
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc);

// The window's procedure gets a CREATESTRUCTW when the window is a UTF-16 one (its class
// is), a CREATESTRUCTA otherwise, whichever entry point made it.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLengthW(HWND hwnd);

// GWLP_WNDPROC set through these makes the window a UTF-16 one; set through the 8-bit
// SetWindowLongPtr it makes it an 8-bit one again.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLongW(HWND hwnd, int index);
LONG SetWindowLongW(HWND hwnd, int index, LONG value);

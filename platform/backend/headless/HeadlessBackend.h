// The headless display backend: top-level windows on a virtual screen in memory, for
// tests and for running without a display. Input comes from the test helpers in
// platform/user_testing.h; the native clipboard is a string in memory.
#pragma once

#include <string>
#include <vector>

#include "platform/Region.h"
#include "platform/backend/Backend.h"

namespace klv::platform::headless {

struct NativeWindowState {
  HWND hwnd = nullptr;
  RECT rect{0, 0, 0, 0};
  bool visible = false;
  bool popup = false;
  bool floatingTool = false;
  bool tooltip = false;
  MenuWindowKind menuKind = MenuWindowKind::Default;  // as the window's program said
  // Made layered while a compositing manager ran: the X backend gives such a window a
  // visual with alpha, so what it presents may be translucent.
  bool translucent = false;
  bool perPixelAlpha = false;  // its pixels carry their alpha (SetNativePerPixelAlpha)
  std::vector<int> opacities;  // every opacity it was given, oldest first
  std::string title;
  int presents = 0;
  bool shaped = false;      // SetNativeShape gave it a shape
  std::vector<RECT> shape;  // the shape's rectangles, window coordinates
};

// The screen size: KLV_HEADLESS_SCREEN=<width>x<height>, else 1280x1024.
SIZE DefaultScreenSize();

// Changes the virtual screen of the headless backend in use (windows stay where they are).
void SetScreenSize(SIZE size);

// State of the headless backend in use (false when another backend runs).
bool IsActive();
bool NativeWindow(HWND hwnd, NativeWindowState* out);
// Pretends another program put text (UTF-8) on the native clipboard; reading it ends
// with `result` (its failures as a hostile or slow program causes them).
void SetForeignClipboardText(const std::string& utf8, ClipboardRead result = ClipboardRead::Ok);
// Pretends another program took the clipboard with these forms by MIME type (and text).
void SetForeignClipboardItems(const std::string* utf8, std::vector<Backend::ClipboardItem> items);
// How many times the user layer read the native clipboard's text.
int NativeClipboardReads();
// The text this program last put on the native clipboard.
std::string NativeClipboardText();
// What this program last offered on the native clipboard under a MIME type other than
// text ("text/html", "text/rtf"); empty when nothing.
std::string NativeClipboardItem(const std::string& mime);
// A pretended clipboard manager: whether it runs and takes copies; what it last took.
void SetClipboardManager(bool running, bool accepts);
std::string ClipboardManagerSaved();
int BeepCount();
// How many times the window layer asked the window manager to focus one of its windows.
int NativeActivationRequests();
// Pretends a compositing manager runs; the opacity given to a native window (255: none).
void SetCompositing(bool on);
// Pretends an input method is open (what the x11 backend says when it opened the locale's).
void SetInputMethodOpen(bool on);
// Gives the virtual display these monitors (none: one, the whole screen).
void SetMonitors(const std::vector<NativeMonitor>& monitors);
int NativeOpacity(HWND hwnd);
// The display's lock keys change (as when another program toggles Caps Lock).
void SetLockKeys(bool capsLock, bool numLock, bool scrollLock);
// The screen overlay as the window layer last showed it (screen coordinates), and how
// many times it was shown.
Region ShownScreenOverlay(int* shows = nullptr);

// What other programs show on the screen, read by GetPixel on the desktop's DC: a picture
// of size.cx x size.cy pixels (0x00BBGGRR, row by row) at the screen's origin; no pixel
// can be read outside it. An empty or mismatched picture leaves none to read.
void SetScreenImage(SIZE size, std::vector<COLORREF> pixels);
// The top-level window holding the pointer grab (null: none) and the cursor last set for it.
HWND PointerGrab(CursorShape* shape);

}  // namespace klv::platform::headless

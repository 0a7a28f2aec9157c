// Test support for the window system: input injection, the clock, pixels of windows
// and answering message boxes, for tests that run on the headless backend.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ClipboardRead.h"
#include "platform/WindowKind.h"
#include "platform/win32_user.h"

// Test support: driving the headless backend and the clock from tests.
namespace klv::platform::test {
void AdvanceClock(int64_t ms);
// Stops the window-system clock (timers, message times) so that only AdvanceClock moves it:
// a test of timed steps then sees the same steps however slowly it runs. FreezeClock(false)
// lets it run on from where it stood.
void FreezeClock(bool frozen);
// Processes everything pending for the calling thread (sent, posted, input, paint, and
// timers that are due) until the queue is idle; returns the number of messages handled.
int PumpMessages();
void MouseMove(int x, int y);
void MouseDown(int x, int y, int button = 1);
void MouseUp(int x, int y, int button = 1);
void MouseClick(int x, int y, int button = 1);
void MouseWheel(int x, int y, int delta);
void KeyDown(UINT vk);
void KeyUp(UINT vk);
void KeyPress(UINT vk);
// Types text (Windows-1251 bytes) with the keys of the active layout.
void TypeText(const std::string& text);
// Presses a key that the display's layout says typed c (any character), as the X backend
// reports a key of the user's layout.
void TypeCharacter(char32_t c);
// Text an input method committed (UTF-8), as the display reports it.
void CommitText(const std::string& utf8);
uint32_t WindowPixel(HWND hwnd, int x, int y);  // window coordinates, 0x00RRGGBB
uint32_t ClientPixel(HWND hwnd, int x, int y);  // client coordinates
// The alpha a layered window keeps at a pixel (window coordinates; -1: no such window).
int WindowAlpha(HWND hwnd, int x, int y);
bool SaveWindowPng(HWND hwnd, const std::string& path);
// Answers the next message boxes without showing them: the function gets the text,
// caption and type and returns the button id (null: show them normally).
using MessageBoxAnswer = int (*)(const char* text, const char* caption, UINT type);
void SetMessageBoxAnswer(MessageBoxAnswer answer);
// Destroys every window of the calling thread and resets focus, capture and timers.
void ResetThreadWindows();
// Another program takes the clipboard with text (UTF-8); reading it ends with `result`
// (Ok, or the failure a slow or hostile program causes). Headless backend only.
void ForeignClipboard(const std::string& utf8, ClipboardRead result = ClipboardRead::Ok);
// Another program takes the clipboard with these forms ({MIME type, bytes}) and, when
// given, text (UTF-8). Headless backend only.
void ForeignClipboardItems(const std::vector<std::pair<std::string, std::string>>& items,
                           const std::string* utf8 = nullptr);
// What this program last offered other programs on the clipboard under a MIME type other
// than text ("text/html", "text/rtf"); empty when nothing. Headless backend only.
std::string NativeClipboardItem(const std::string& mime);
// The GDI objects alive now (pens, brushes, fonts, bitmaps, regions, DCs, icons, stock
// objects included): a test compares the count before and after the code it checks.
int LiveGdiObjectCount();
// How many times the program beeped (MessageBeep and the controls' own beeps), counted
// by the headless backend (0 on other backends).
int BeepCount();
// Headless backend: how many times the window manager was asked to focus one of our
// windows, and the window manager's focus given to (or taken from) a top-level window.
int NativeActivationRequests();
void NativeFocus(HWND hwnd, bool gained);
// The sound-theme events PlaySound asked for, oldest first (kept whether or not a sound
// library is there to play them); Clear empties the list.
std::vector<std::string> PlayedSoundEvents(bool clear = false);
// Headless backend: pretends a compositing manager runs (or not), and the opacity the
// backend was given for a native window (255 when none).
void SetCompositing(bool on);
void SetInputMethodOpen(bool on);
// Headless backend: the monitors as {screen rectangle, work area} pairs, the primary first
// (none: one monitor, the whole screen).
void SetMonitors(const std::vector<std::pair<RECT, RECT>>& monitors);
int NativeOpacity(HWND hwnd);
// Headless backend: the kind of menu the native window of a top-level window was told
// (Default when none was, or it has no native window).
MenuWindowKind NativeMenuKind(HWND hwnd);
// The display's Caps, Num and Scroll Lock states, as if toggled in another program.
// Headless backend only.
void SetLockKeys(bool capsLock, bool numLock, bool scrollLock);
// The shape the native window of a top-level window was given (its rectangles, window
// coordinates); false when it has none (it is its whole rectangle) or has no native
// window. Headless backend only.
bool NativeShape(HWND hwnd, std::vector<RECT>* rects);
// Headless backend: what other programs show on the screen, which GetPixel on the
// desktop's DC reads: width x height pixels (0x00BBGGRR, row by row) from the screen's
// origin; outside it no pixel can be read.
void SetScreenImage(int width, int height, std::vector<COLORREF> pixels);
// Headless backend: the top-level window holding the pointer grab (null when none), and
// whether the cursor set for it last is the crosshair.
HWND PointerGrabWindow(bool* crossCursor = nullptr);
}  // namespace klv::platform::test

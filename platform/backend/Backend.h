// The display backend: what the window system needs from a real (or pretend) display.
//
// The user layer (windows, messages, painting) keeps every window, child window and
// surface itself. A backend only shows top-level and popup windows as native windows,
// shows the pixels the user layer has painted, reports native input and window events,
// and bridges the native clipboard. Two backends exist: x11 (Xlib) and headless
// (memory only, for tests).
//
// Threading rules
// - All Backend methods except WaitAndDispatch() and Wake() are called by the user layer
//   from the thread that owns the window concerned (for the screen, cursor and clipboard
//   calls: any window thread). The user layer never calls them while holding one of its
//   own locks that an entry point (below) would take, but several window threads may
//   call in at once: a backend serialises its own state.
// - WaitAndDispatch() is called by one thread at a time: the thread that owns native
//   windows (the first thread that creates a top-level window, the "display thread"),
//   when its message queue has nothing to do. It waits for native events or for Wake(),
//   at most `timeoutMs` (-1: no limit), turns every pending native event into calls of
//   the entry points in klv::platform::input below on that same thread, and returns.
// - Wake() may be called from any thread at any time (also when nobody is waiting: the
//   next WaitAndDispatch() then returns at once). The user layer calls it whenever it
//   posts or sends something to the display thread.
// - Entry points never call window procedures; they queue input messages, invalidate or
//   post, so a backend may call them with its own locks released or held as it likes,
//   but never from inside a Backend method the user layer called other than
//   WaitAndDispatch(). One exception: ServeSentMessages() (see there).
//
// Geometry: every rectangle is in screen pixels (left, top inclusive; right, bottom
// exclusive). A native window covers the whole window rectangle, frame included: the
// user layer draws captions, borders and scroll bars into the window's surface. A
// backend asks its window manager not to decorate the windows it creates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ClipboardManager.h"
#include "platform/ClipboardRead.h"
#include "platform/WindowKind.h"
#include "platform/win32_types.h"

namespace klv::platform {

class Surface;           // 32-bit pixels, platform/Surface.h
struct ScreenOverlay;    // platform/ScreenOverlay.h
struct ForeignDragData;  // platform/TextDrop.h

// Standard cursor shapes; the user layer maps LoadCursor(NULL, IDC_...) handles to these.
enum class CursorShape {
  Arrow,
  IBeam,
  Wait,
  Cross,
  UpArrow,
  SizeAll,
  SizeNWSE,
  SizeNESW,
  SizeWE,
  SizeNS,
  No,
  Hand,
  AppStarting,
  Help,
  Hidden,
  Custom  // an application cursor: CustomCursor gives its pixels
};

// A cursor made from pixels (CreateCursor, CreateIconIndirect, resources): 32-bit
// 0xAARRGGBB pixels, row by row, with the hot spot.
struct CustomCursor {
  int width = 0, height = 0;
  POINT hotSpot{0, 0};
  const uint32_t* pixels = nullptr;
};

// One size of a window's icon: 0xAARRGGBB pixels, row by row.
struct NativeIconImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// One monitor of the display: its screen rectangle and its work area (without panels).
struct NativeMonitor {
  RECT rect{0, 0, 0, 0};
  RECT work{0, 0, 0, 0};
};

struct NativeWindowInfo {
  HWND hwnd = nullptr;          // the top-level window this native window shows
  RECT rect{0, 0, 0, 0};        // screen rectangle of the whole window
  bool popup = false;           // WS_POPUP without caption: no window-manager involvement
                                // (override-redirect on X), e.g. menus, hints, drop-downs
  bool tooltip = false;         // a popup that takes no input at all (WS_DISABLED): a hint
  bool floatingTool = false;    // WS_POPUP + WS_THICKFRAME without caption (a floating toolbar):
                                // managed but undecorated, a utility window of its owner that
                                // the program places and sizes and that never takes the focus
  bool topmost = false;         // WS_EX_TOPMOST
  bool toolWindow = false;      // WS_EX_TOOLWINDOW: no task-bar entry
  bool noActivate = false;      // WS_EX_NOACTIVATE: must not take the keyboard focus
  HWND owner = nullptr;         // owner top-level window (transient-for), or null
  bool placeByManager = false;  // the program chose no position: the window manager may
  SIZE minSize{0, 0};           // sizeable windows: the limits of the whole window's size
  SIZE maxSize{0, 0};           // (0: none), kept to by a window manager's own sizing
  std::string title;            // UTF-8

  // A popup's kind of menu, as its program said (SetMenuWindowKind).
  MenuWindowKind menuKind = MenuWindowKind::Default;
  // WS_EX_LAYERED at creation: its pixels may carry their own alpha (UpdateLayeredWindow),
  // blended where a compositing manager runs.
  bool layered = false;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual const char* Name() const = 0;  // "x11" or "headless"

  // The screen and its work area (the screen less panels and task bars).
  virtual SIZE ScreenSize() = 0;
  virtual RECT WorkArea() = 0;
  // The monitors, the primary first (RandR on X); none: one monitor, the whole screen with
  // WorkArea().
  virtual std::vector<NativeMonitor> Monitors() { return {}; }

  // Native windows. Create returns false (and says why in `error`) when it cannot.
  // A new native window is hidden; Show makes it visible.
  virtual bool CreateNativeWindow(const NativeWindowInfo& info, std::string& error) = 0;
  virtual void DestroyNativeWindow(HWND hwnd) = 0;
  virtual void MoveNativeWindow(HWND hwnd, const RECT& rect) = 0;
  virtual void ShowNativeWindow(HWND hwnd, bool show, bool activate) = 0;
  virtual void SetNativeTitle(HWND hwnd, const std::string& utf8) = 0;
  // Restacks `hwnd` directly below `above` (null: to the top of its layer).
  virtual void RestackNativeWindow(HWND hwnd, HWND above) = 0;
  virtual void SetNativeTopmost(HWND hwnd, bool topmost) = 0;
  // Asks for the keyboard focus for `hwnd` (activation of a top-level window).
  virtual void ActivateNativeWindow(HWND hwnd) = 0;
  // The time (X server time) of a user action that asked for an activation elsewhere (a
  // second copy started by the user): the next activation request carries it when it is
  // newer than the last input this program saw, so the window manager grants it.
  virtual void NoteUserTime(uint32_t time) { (void)time; }
  // The display server's time now (0 when the display keeps none): what a program started
  // by the user, without a launcher's time of its own, gives as the time of that action.
  virtual uint32_t ServerTime() { return 0; }
  // Minimizes (iconifies) through the window manager. False when there is none to do it
  // (the user layer then hides the window itself); a manager's later restore comes back
  // as input::StateEvent.
  virtual bool MinimizeNativeWindow(HWND hwnd) {
    (void)hwnd;
    return false;
  }
  // Maximizes or restores through the window manager. False when no manager does it (the
  // user layer then sizes the window itself); the manager's new size comes back as
  // input::ConfigureEvent.
  virtual bool SetNativeMaximized(HWND hwnd, bool maximized) {
    (void)hwnd;
    (void)maximized;
    return false;
  }
  // The icon a window manager shows for the window (task bar, switcher): the sizes the
  // window has (empty: none).
  virtual void SetNativeIcon(HWND hwnd, const std::vector<NativeIconImage>& images) {
    (void)hwnd;
    (void)images;
  }
  // Lets the window manager move or size the window interactively, started by a button
  // press on the frame: hitTest is HTCAPTION, HTLEFT ... HTBOTTOMRIGHT. Returns false
  // when the backend cannot (the user layer then runs its own loop).
  virtual bool BeginNativeMoveSize(HWND hwnd, int hitTest, POINT screenPt) = 0;

  // Shows the pixels of `surface` (the whole window, surface origin = window's top-left)
  // inside `dirty` (window coordinates). Called on the window's thread after painting.
  virtual void Present(HWND hwnd, const Surface& surface, const RECT& dirty) = 0;

  // Shows the screen overlay (inverted selections drawn on the desktop) on top of every
  // window, or nothing when its region is empty. It never takes input and is no window
  // of the user layer. May do nothing.
  virtual void ShowScreenOverlay(const ScreenOverlay& overlay) { (void)overlay; }

  // The mouse cursor shown while the pointer is over `hwnd` (a top-level window).
  // `custom` is only used for CursorShape::Custom.
  virtual void SetCursorShape(HWND hwnd, CursorShape shape, const CustomCursor* custom) = 0;
  virtual POINT GetCursorPos() = 0;
  virtual void SetCursorPos(POINT screenPt) = 0;
  // Grabs the pointer for `hwnd` while a mouse button is held or capture is set
  // (null releases), so that moves outside the native window keep arriving.
  virtual void GrabPointer(HWND hwnd) = 0;
  // The colour (0x00BBGGRR) of the screen's pixel at a point, as the display shows it now
  // (x11: the root window's pixel, whatever program drew it). False outside the screen or
  // when the display cannot give it.
  virtual bool ReadScreenPixel(POINT screenPt, COLORREF& color) {
    (void)screenPt;
    (void)color;
    return false;
  }
  // The screen's pixels in r, row by row (CLR_INVALID where none can be read); false when
  // the display gives none. Backends that can read a block at once override it.
  virtual bool ReadScreenRect(RECT r, std::vector<COLORREF>& colors);

  // The native clipboard (X CLIPBOARD) as UTF-8 text with CR LF line breaks (a backend
  // converts to the native system's breaks). SetClipboardText makes this process the
  // owner; GetClipboardText returns false when there is no text.
  // The backend calls input::NativeClipboardChanged() when another program takes it.
  virtual bool SetClipboardText(const std::string& utf8) = 0;
  virtual bool GetClipboardText(std::string& utf8) = 0;
  // GetClipboardText with the reason when no text comes. Another program's text is read
  // within the limits of platform/ClipboardRead.h; while the backend waits for it, it
  // calls input::ServeSentMessages() and ends the wait when the user presses Escape.
  // The user layer may call it holding its (recursive) clipboard lock, and no other.
  virtual ClipboardRead ReadClipboardText(std::string& utf8) {
    return GetClipboardText(utf8) ? ClipboardRead::Ok : ClipboardRead::NoText;
  }
  // Who holds the native clipboard now, asked of the native system at once (not learnt
  // from the change notices, which may still be on their way): a value that changes
  // whenever another holder takes it, 0 for none. A backend that cannot tell gives 0.
  virtual uint64_t ClipboardOwnerId() { return 0; }
  // What this program put on the clipboard in other forms than text, by MIME type
  // ("text/html", "text/rtf"), offered beside the text, or alone when there is none
  // (text null). Makes this process the owner; a backend without such forms offers the
  // text alone.
  struct ClipboardItem {
    std::string mime;
    std::string data;
  };
  virtual bool SetClipboardContent(const std::string* utf8, std::vector<ClipboardItem> items) {
    (void)items;
    return utf8 && SetClipboardText(*utf8);
  }
  // Another program's clipboard in the form of a MIME type ("image/png"), as bytes,
  // within the same limits as its text; NoText when it has no such form.
  // Asks the clipboard manager to copy what this program holds (platform/ClipboardManager.h).
  virtual ClipboardHandOver HandClipboardToManager() { return ClipboardHandOver::NoManager; }
  virtual ClipboardRead ReadClipboardBytes(const std::string& mime, std::string& bytes) {
    (void)mime;
    (void)bytes;
    return ClipboardRead::NoText;
  }

  // The event pump (see the threading rules above). Returns true when at least one
  // native event was dispatched or Wake() was called.
  virtual bool WaitAndDispatch(int timeoutMs) = 0;
  virtual void Wake() = 0;

  // Makes a short sound (MessageBeep); may do nothing.
  virtual void Beep(unsigned type) { (void)type; }
  // Whether a compositing manager blends translucent windows (on X: some client owns the
  // _NET_WM_CM_S<screen> selection).
  virtual bool CompositingActive() { return false; }
  // An input method is open for the program's windows: a window taking the focus is told
  // so (WM_IME_NOTIFY with IMN_SETOPENSTATUS).
  virtual bool InputMethodOpen() { return false; }
  // Where the input method's pre-edit text should stand for the top-level window hwnd
  // (window coordinates), and the height of a line there.
  virtual void SetInputSpot(HWND hwnd, POINT windowPt, int lineHeight) { (void)hwnd, (void)windowPt, (void)lineHeight; }
  // The opacity of a native window (255: opaque); only a compositing manager shows it.
  virtual void SetNativeOpacity(HWND hwnd, uint8_t alpha) {
    (void)hwnd;
    (void)alpha;
  }
  // A popup's kind of menu changed (SetMenuWindowKind) after its native window was made.
  virtual void SetNativeMenuKind(HWND hwnd, MenuWindowKind kind) {
    (void)hwnd;
    (void)kind;
  }
  // Whether the pixels presented for a layered window carry premultiplied alpha in their top
  // byte (UpdateLayeredWindow with per-pixel alpha) or are opaque whatever that byte holds
  // (everything painted). Only a window made layered while a compositing manager runs can
  // show the alpha.
  virtual void SetNativePerPixelAlpha(HWND hwnd, bool perPixel) {
    (void)hwnd;
    (void)perPixel;
  }
  // The window's shape (SetWindowRgn): the rectangles, in window coordinates, that are
  // part of the window; null gives the whole rectangle back. Where the display cannot
  // shape windows, nothing happens (the window stays rectangular).
  virtual void SetNativeShape(HWND hwnd, const std::vector<RECT>* rects) {
    (void)hwnd;
    (void)rects;
  }

  // Hosts for another program's window shown inside one of ours (platform/ForeignWindow.h).
  // The user layer keeps each host on its control and tells the backend where it lies and
  // what shows of it; a display without native child windows makes none (0).
  enum class ForeignFocus { Current, First, Last };  // where the focus enters the other window
  // Makes a native child window for the child window `control` inside the native window of
  // its top-level window `top`, not shown yet; its native id, or 0.
  virtual uint64_t CreateForeignHost(HWND control, HWND top) {
    (void)control, (void)top;
    return 0;
  }
  // Ends the host (the embedded window is handed back to the display's root, not destroyed).
  virtual void DestroyForeignHost(HWND control) { (void)control; }
  // The host's place: the top-level window it lies in now, its rectangle there (window
  // coordinates of `top`), and the parts of it that show, in host coordinates (band order).
  // Nothing shows: the host is hidden.
  virtual void PlaceForeignHost(HWND control, HWND top, const RECT& rect, const std::vector<RECT>& shown) {
    (void)control, (void)top, (void)rect, (void)shown;
  }
  // The host control gained or lost the keyboard focus; its top-level window was activated
  // or deactivated.
  virtual void ForeignHostFocus(HWND control, bool focused, ForeignFocus how) {
    (void)control, (void)focused, (void)how;
  }
  virtual void ForeignHostActive(HWND control, bool active) { (void)control, (void)active; }
  // A menu of ours reads the keys while the host control has our focus (the host was told
  // it lost the focus just before): every key goes to the host's top-level window, wherever
  // the pointer is, until `held` is false again (just before the focus comes back).
  virtual void ForeignHostKeysHeld(HWND control, bool held) { (void)control, (void)held; }
  // The top-level window holding the host is disabled (a modal dialog of ours is up) or
  // enabled again: the embedded window takes no input meanwhile.
  virtual void ForeignHostModal(HWND control, bool modal) { (void)control, (void)modal; }
  // True while another program's window is embedded in the host.
  virtual bool ForeignHostEmbedded(HWND control) {
    (void)control;
    return false;
  }

  // A drag of this program outside its windows (platform/TextDrop.h); none by default.
  virtual bool ForeignDragOver(POINT screenPt, const ForeignDragData& data) {
    (void)screenPt, (void)data;
    return false;
  }
  virtual bool ForeignDragDrop(POINT screenPt) {
    (void)screenPt;
    return false;
  }
  virtual void ForeignDragLeave() {}
  // Whether another program's drop target is what shows at the screen point; none by default.
  virtual bool ForeignDropTargetAt(POINT screenPt) {
    (void)screenPt;
    return false;
  }
};

// The backend in use. Chosen on first use: KLV_BACKEND=x11|headless forces one; else x11
// when DISPLAY is set, headless otherwise. When x11 cannot start, the error is written
// to stderr and headless is used.
Backend& GetBackend();
// True once GetBackend() has chosen (lets shutdown code avoid starting one).
bool HaveBackend();
// Replaces the backend (tests; call before any window exists).
void SetBackend(std::unique_ptr<Backend> backend);

// The x11 backend's factory. It is defined by the x11 backend, which also provides the
// header "platform/backend/x11/X11Backend.h"; while that header does not exist the
// selection code does not reference this function and x11 is unavailable.
std::unique_ptr<Backend> CreateX11Backend(std::string& error);
std::unique_ptr<Backend> CreateHeadlessBackend();

// Entry points a backend calls from WaitAndDispatch (on the display thread).
namespace input {

enum class MouseAction { Move, Down, Up, Wheel, HWheel, Leave };
// Mouse buttons: 1 left, 2 middle, 3 right, 4 X1, 5 X2 (0 for Move/Wheel/Leave).
// `wheelDelta` in WHEEL_DELTA units (120 per notch; up/right positive).
// `over` is the native window under the pointer (null when outside all of ours);
// while a button is held or capture is set, the backend reports the window it grabbed.
// `time` is the event time in ms (0: now).
void MouseEvent(HWND over, POINT screenPt, MouseAction action, int button, int wheelDelta, DWORD time = 0);

// A key went down (also auto-repeat: down again without an up) or up. `vk` is the
// virtual-key code of the physical key (US layout), `scan` the PC scan code (set 1,
// 0 when unknown), `extended` the extended-key flag (right Ctrl/Alt, arrows and the
// editing block, numeric keypad Enter and /). Characters come from TranslateMessage:
// from `text` when the display says what the user's layout typed, else from the active
// layout's tables. A key with no virtual key that types a character comes as VK_PACKET
// with the character (UTF-16) as `scan`.
void KeyEvent(UINT vk, UINT scan, bool down, bool extended, DWORD time = 0, uint32_t text = 0);

// Text an input method committed (a Compose sequence, a dead key with its letter, what an
// input-method server sends), UTF-8: it goes to the window with the keyboard focus as
// WM_IME_COMPOSITION with a result string (platform/win32_imm.h).
void TextEvent(const std::string& utf8, DWORD time = 0);
// Whether keys go through the input method now: not when the window with the keyboard
// focus has its input context closed or taken away (ImmSetOpenStatus, ImmAssociateContext).
bool InputMethodWanted();

// What a key press typed, as the display's own layout says (KeyEvent's `text`): kKeyText
// with the character (Unicode; 0 for a key that types nothing), plus kKeyTextLevel3 when
// the third shift level (AltGr) chose it. 0: the display does not say.
constexpr uint32_t kKeyText = 0x80000000u;
constexpr uint32_t kKeyTextLevel3 = 0x40000000u;
constexpr uint32_t kKeyTextChar = 0x001FFFFFu;

// Part of a native window must be shown again (rect in window coordinates). The user
// layer presents its surface there (and repaints when it has nothing kept).
void ExposeEvent(HWND hwnd, const RECT& rect);

// The window manager asks to close a window (WM_SYSCOMMAND SC_CLOSE is posted).
void CloseRequest(HWND hwnd);

// A native window gained the keyboard focus (activation), or the focus left all of
// this program's native windows (gained false: the application is deactivated). Focus
// moving between two of our windows is reported as a gain only.
void FocusEvent(HWND hwnd, bool gained);

// The window manager moved or sized a native window (rect: screen, whole window).
void ConfigureEvent(HWND hwnd, const RECT& rect);

// The native window was mapped/unmapped or minimized by the window manager.
void StateEvent(HWND hwnd, bool visible, bool minimized);

// The window manager maximized or restored a native window by itself (or confirmed the
// program's request). `rect` is the window's rectangle now (screen, whole window);
// `restored` the one it had before a maximize (its normal position).
void MaximizeEvent(HWND hwnd, bool maximized, const RECT& rect, const RECT& restored);

// Another program took the native clipboard (or changed its contents).
void NativeClipboardChanged();

// The backend waits for another program (its clipboard text, a drop's data): messages
// other threads sent to this thread are served now. The one entry point that may be
// called from inside ReadClipboardText(); it calls window procedures.
void ServeSentMessages();

// The screen size or work area changed.
void ScreenChanged();

// The display's lock keys as it holds them now (also while another program has the
// focus): GetKeyState's toggle bit of Caps, Num and Scroll Lock follows them from here on.
// Insert has no lock on the display and keeps the program's own toggle.
void LockKeysEvent(bool capsLock, bool numLock, bool scrollLock);
// The window embedded in a foreign host asks for the keyboard focus: the host control
// takes it (and its top-level window is activated).
void ForeignFocusRequest(HWND control);
// The embedded window hands the focus on past its last (next true) or first part: the
// focus moves from the host control to our next or previous control, as Tab or Shift+Tab
// pressed there would move it.
void ForeignFocusMove(HWND control, bool next);
// The connection to the display is lost: the session's end is announced at once, on this
// thread (see platform/SessionEnd.h); the backend then ends the process, since nothing
// can be shown any more. May be called from inside the display library's error handler:
// the window procedure it reaches must not draw.
void DisplayLost();

}  // namespace input
}  // namespace klv::platform

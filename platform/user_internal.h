// Internal state of the window system shared by the user_*.cpp files.
//
// Windows live in one tree under the desktop window. Each window belongs to the thread
// that created it and only that thread changes it; the handle table, the class table
// and every message queue are shared and guarded by locks.
//
// Threads and handles. An HWND may be passed to any thread, but on another thread than
// its owner only these use it: IsWindow, GetWindowThreadProcessId, PostMessage and the
// SendMessage family (which run the procedure on the owner's thread), and the calls that
// go through them. They resolve the handle under G().m and keep copies (the thread id, the
// queue's shared_ptr), never the Window pointer: the owner may destroy the window, and
// free its object, at any moment. Everything else that reads or changes a window (its
// procedure, geometry, painting, DestroyWindow) runs on the owner's thread: DestroyWindow
// refuses another thread, CallProc asserts it. Window::pins is therefore owner-only and a
// plain count. Class registration is process-wide and may come from any thread (a
// worker's first MessageBox registers the box classes, once). A window's rectangle is kept
// in its parent's client coordinates (the desktop's client area is the screen), its
// client rectangle in the same coordinates. Top-level windows own a surface of their
// whole window rectangle; child windows draw into their top-level window's surface.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Region.h"
#include "platform/Surface.h"
#include "platform/backend/Backend.h"
#include "platform/win32.h"
#include "platform/user_testing.h"

namespace klv::platform::user {

// The cursor or icon resource of the program's own module, through the class library's
// loader; nullptr when none is installed or the resource is missing.
HANDLE LoadResourceImage(LPCSTR name, ResourceImageKind kind);

inline Region operator&(Region a, const Region& b) { return a &= b; }
inline Region operator|(Region a, const Region& b) { return a |= b; }
inline Region operator-(Region a, const Region& b) { return a -= b; }

struct ThreadQueue;

struct WndClass {
  std::string name;  // as registered
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int cbClsExtra = 0, cbWndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr, iconSm = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<uint8_t> clsExtra;
  bool system = false;                    // predefined class
  bool unicode = false;                   // registered with RegisterClassW: its windows are UTF-16 ones
  std::u16string wideName, wideMenuName;  // GetClassInfoW's copies, made on first use
};

struct ScrollBarState {
  int min = 0, max = 100;
  UINT page = 0;
  int pos = 0, trackPos = 0;
  UINT disabled = 0;  // ESB_DISABLE_* bits
  bool tracking = false;
  int pressed = -1;  // part being pressed (see user_scrollbar.cpp), -1 none
  bool set = false;  // SetScrollInfo was called
};

struct Window {
  HWND hwnd = nullptr;
  WndClass* cls = nullptr;
  std::shared_ptr<ThreadQueue> queue;
  DWORD threadId = 0;
  DWORD style = 0, exStyle = 0;
  WNDPROC proc = nullptr;
  std::string text;
  // A UTF-16 window (platform/win32_unicode.h) keeps its text here; `text` then holds its
  // Windows-1251 form ('?' where the code page has no character) for captions and finds.
  bool unicode = false;
  std::u16string wtext;
  HINSTANCE instance = nullptr;
  LONG_PTR id = 0;  // child id or menu handle
  LONG_PTR userData = 0;
  DWORD helpId = 0;
  std::vector<uint8_t> extra;
  std::vector<std::pair<std::string, HANDLE>> props;

  Window* parent = nullptr;       // the desktop for top-level windows; null for the desktop
  Window* owner = nullptr;        // owner top-level window (top-level windows only)
  std::vector<Window*> children;  // z-order: front() is the top

  RECT rect{0, 0, 0, 0};        // window rectangle, parent client coordinates
  RECT client{0, 0, 0, 0};      // client rectangle, parent client coordinates
  RECT normalRect{0, 0, 0, 0};  // restored position while minimized or maximized

  // Painting: the update region is kept in client coordinates.
  Region update;
  bool erasePending = false;
  bool framePending = false;
  bool internalPaint = false;
  bool inPaint = false;
  bool ncActive = false;  // caption drawn active (WM_NCACTIVATE)

  std::unique_ptr<Region> shape;  // SetWindowRgn, window coordinates (null: the rectangle)

  ScrollBarState sb[2];  // SB_HORZ, SB_VERT (or SB_CTL in [0] for the "ScrollBar" class)
  HFONT font = nullptr;

  // Top-level windows only.
  std::unique_ptr<Surface> surface;
  Region dirty;  // window coordinates, still to be presented
  bool nativeCreated = false;
  bool messageOnly = false;                      // made with HWND_MESSAGE: messages only, never on a display
  bool placeByManager = false;                   // created at CW_USEDEFAULT: a window manager may place it
  bool hiddenWithOwner = false;                  // hidden because its owner was minimized
  POINT minTrack{0, 0}, maxTrack{0, 0};          // sizeable: WM_GETMINMAXINFO's limits at creation
  HICON bigIcon = nullptr, smallIcon = nullptr;  // WM_SETICON (null: the class's)
  // SetMenuWindowKind: what kind of menu it shows.
  MenuWindowKind menuKind = MenuWindowKind::Default;
  // The surface holds UpdateLayeredWindow's premultiplied alpha.
  bool perPixelAlpha = false;

  bool destroying = false;  // DestroyWindow started
  bool destroyed = false;   // WM_NCDESTROY sent; the handle is gone
  int pins = 0;             // window procedure calls and code holding the pointer

  bool IsTopLevel() const;
  bool IsChild() const { return (style & WS_CHILD) != 0; }
};

// Keeps a window object alive (not deleted) while in scope.
class Pin {
 public:
  explicit Pin(Window* w);
  ~Pin();
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  Window* get() const { return w_; }
  explicit operator bool() const { return w_ && !w_->destroyed; }

 private:
  Window* w_;
};

struct SentMessage {
  HWND hwnd = nullptr;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;       // guarded by the sender's queue lock
  bool replied = false;    // target side: ReplyMessage already answered
  bool notify = false;     // SendNotifyMessage: nobody waits
  bool abandoned = false;  // the sender timed out
  bool wide = false;       // SendMessageW: the text messages are in their UTF-16 form
  std::shared_ptr<ThreadQueue> sender;
};

struct RawInput {
  enum Kind { Mouse, Key, Focus, Configure, State, Maximize, Clipboard, Screen, Foreign, Text } kind = Mouse;
  input::MouseAction action = input::MouseAction::Move;
  HWND over = nullptr;
  POINT pt{0, 0};
  int button = 0;
  int wheel = 0;
  UINT vk = 0, scan = 0;
  bool down = false, extended = false;
  bool prevDown = false, alt = false, ctrl = false;  // key state when the event came
  DWORD mk = 0;                                      // MK_* flags after the event
  RECT rect{0, 0, 0, 0};
  RECT rect2{0, 0, 0, 0};
  bool flag1 = false, flag2 = false;
  DWORD time = 0;
  uint32_t text = 0;  // keys: what the display's layout typed (input::kKeyText ...)
  std::string str;    // Text: what an input method committed, UTF-8
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT period = 0;
  int64_t due = 0;
  TIMERPROC proc = nullptr;
  uint64_t seq = 0;     // creation order, breaks ties between equal due times
  bool system = false;  // caret blink, scroll repeat, hover: internal timers
};

struct Hook {
  HHOOK handle = nullptr;
  int type = 0;
  HOOKPROC proc = nullptr;
  bool removed = false;
};

struct CaretState {
  HWND hwnd = nullptr;
  HBITMAP bitmap = nullptr;
  int width = 0, height = 0;
  POINT pos{0, 0};
  int hideCount = 1;        // 0 = shown
  bool on = false;          // currently drawn (inverted)
  Region drawnRgn;          // the pixels inverted, top-level window coordinates
  POINT drawnOrigin{0, 0};  // the caret's top-left there (bitmap carets)
  HWND drawnTop = nullptr;
  UINT_PTR timer = 0;
  int paintHidden = 0;
};

struct MouseTrack {
  HWND hwnd = nullptr;
  DWORD flags = 0;
  DWORD hoverTime = 0;
  POINT hoverStart{0, 0};
  UINT_PTR hoverTimer = 0;
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex m;
  std::condition_variable cv;
  bool signaled = false;
  bool alive = true;
  std::deque<MSG> posted;
  std::deque<RawInput> rawInput;
  std::deque<std::shared_ptr<SentMessage>> sent;

  // Owner thread only from here on.
  std::deque<MSG> cookedInput;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  uint64_t timerSeq = 0;
  HWND focus = nullptr, active = nullptr, capture = nullptr;
  BYTE keyState[256] = {};
  MSG last{};  // the last message retrieved
  std::shared_ptr<SentMessage> currentSend;
  std::vector<std::unique_ptr<Hook>> hooks;
  int hookDepth = 0;
  std::vector<HHOOK> runningHooks;  // the hooks running now, innermost last
  CaretState caret;
  MouseTrack track;
  HWND lastMouseWindow = nullptr;  // for leave tracking
  bool lastMouseClient = false;
  // double clicks
  UINT lastClickMsg = 0;
  HWND lastClickHwnd = nullptr;
  DWORD lastClickTime = 0;
  POINT lastClickPt{0, 0};
  bool pumpsBackend = false;
  int modalDepth = 0;
};

struct Global {
  std::recursive_mutex m;
  std::map<uintptr_t, Window*> handles;
  uintptr_t nextHandle = 0x10010;
  std::vector<std::unique_ptr<WndClass>> classes;
  ATOM nextAtom = 0xC000;
  Window* desktop = nullptr;
  std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
  std::weak_ptr<ThreadQueue> displayQueue;
  std::vector<std::string> registeredMessages;  // id = 0xC000 + index
  // Every thread reads and sets it, not all under m.
  std::atomic<HWND> foreground{nullptr};
  // Clears foreground when it is still hwnd (a newer foreground window stays).
  void ForgetForeground(HWND hwnd) { foreground.compare_exchange_strong(hwnd, nullptr); }
  HWND lockUpdate = nullptr;
  std::atomic<int64_t> clockOffset{0};
  std::atomic<int64_t> clockFrozenAt{-1};  // the steady time the clock stopped at; -1: running
  std::atomic<uint8_t> asyncKeys[256] = {};
  POINT cursorPos{0, 0};
  HCURSOR cursor = nullptr;
  int cursorShowCount = 0;
  UINT doubleClickTime = 500;
  UINT caretBlinkTime = 530;
};

Global& G();
// The display's lock keys (bit 0 Caps, 1 Num, 2 Scroll Lock); -1 until the display tells.
std::atomic<int>& DisplayLocks();

// Clock: monotonic milliseconds, advanced by tests through test::AdvanceClock.
int64_t NowMs();
DWORD MsgTime();

// Threads and queues.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
DWORD CurrentThreadId();
// Signals a queue: something was posted (or sent, `sent` true: also alert kernel waits).
void SignalQueue(ThreadQueue& q, bool sent);

// Handles.
Window* FromHandle(HWND hwnd);  // null for stale or invalid handles (and the desktop: no)
Window* FromHandleOrDesktop(HWND hwnd);
Window* Desktop();
void ReleaseWindowObject(Window* w);  // deletes a destroyed window with no pins

// Calls the window procedure on this thread, with the window-procedure hooks. CallProc
// is the 8-bit callers' way in, CallProcW the wide callers': the text and character
// messages are converted when the window is of the other kind (user_unicode.cpp).
LRESULT CallProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallProcW(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
// The fields every window-class record has (all but the size, the names and the small
// icon), copied between the 8-bit, wide and extended forms.
template <class To, class From>
void CopyClassFields(const From& f, To& t) {
  t.style = f.style;
  t.lpfnWndProc = f.lpfnWndProc;
  t.cbClsExtra = f.cbClsExtra;
  t.cbWndExtra = f.cbWndExtra;
  t.hInstance = f.hInstance;
  t.hIcon = f.hIcon;
  t.hCursor = f.hCursor;
  t.hbrBackground = f.hbrBackground;
}

// CreateWindowEx and CreateWindowExW: wideName, when given, is the window's name as the
// wide caller gave it (windowName then holds its Windows-1251 form).
HWND CreateWindowWith(DWORD exStyle, LPCSTR className, LPCSTR windowName, const std::u16string* wideName, DWORD style,
                      int x, int y, int width, int height, HWND parentHwnd, HMENU menu, HINSTANCE instance,
                      LPVOID param);
// The procedure as it stands, without conversion.
LRESULT CallProcRaw(Window* w, UINT msg, WPARAM wParam, LPARAM lParam);
// Marks a posted message (MSG::lPrivate) whose character is UTF-16 (TranslateMessage for
// a UTF-16 window, PostMessageW): DispatchMessage hands it on in its wide form.
constexpr DWORD kWideMessage = 0x20000000u;
BOOL PostMessageMarked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD mark);
// Marks the WM_ENDSESSION a signal posted (platform/SessionEnd.h): DispatchMessage hands
// it on only when TakeSessionEnd says no long task handed it over already.
constexpr DWORD kSessionEndMessage = 0x10000000u;
// Marks the WM_IME_COMPOSITION cooked from committed text: DispatchMessage makes its text
// the window's current result first (user_ime.cpp).
constexpr DWORD kImeResultMessage = 0x08000000u;
void CookCommittedText(ThreadQueue& q, const std::string& utf8, DWORD time);
void TakeCommittedText(HWND hwnd);
// The default handling of WM_IME_COMPOSITION and WM_IME_CHAR; false for other messages.
bool ImeDefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
// Raw input for the queue of the foreground window (where keys go).
void PushRawToForeground(const RawInput& r);
// The window with the keyboard focus in the foreground window's thread (null for none).
HWND ForegroundFocus();
bool TakeSessionEnd();
// Text and character messages that differ between the 8-bit and the UTF-16 form.
bool IsConvertedMessage(UINT msg);
bool IsCharMessage(UINT msg);
// UTF-16 to Windows-1251, '?' for what the code page cannot hold.
std::string WideToAnsiLossy(std::u16string_view s);
// A window's procedure was set: through a wide entry point it becomes a UTF-16 window.
void SetWindowUnicode(Window* w, bool unicode);
// Message processing helpers (user_message.cpp).
void ServeSentMessages(ThreadQueue& q);
// Makes kernel waits of window threads serve sent messages (done with the first queue).
void InstallWaitHook();
void WaitForQueue(ThreadQueue& q, int64_t timeoutMs);
int64_t NextTimerDelay(ThreadQueue& q);  // ms until the next timer, -1 none
UINT_PTR SetSystemTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc);
void KillSystemTimer(HWND hwnd, UINT_PTR id);
void KillWindowTimers(Window* w);

// Geometry (user_window.cpp).
Window* TopLevelOf(Window* w);
POINT ClientOriginScreen(const Window* w);
POINT WindowOriginScreen(const Window* w);
// Origin of the window (client: its client area) in its top-level window's coordinates.
POINT OriginInTop(const Window* w, bool client);
bool IsVisibleChain(const Window* w);
bool IsDescendant(const Window* ancestor, const Window* w);
void CalcNonClient(Window* w, const RECT& windowRect, RECT* client);  // default NCCALCSIZE
RECT DefaultFrameInsets(DWORD style, DWORD exStyle);                  // borders + caption, no scroll bars
void UpdateFrame(Window* w);                                          // recomputes the client area after a style change
Window* WindowFromScreenPoint(Window* top, POINT screen, bool skipDisabled);

// Painting (user_paint.cpp).
Region VisibleRegion(Window* w, bool client, bool clipChildren, bool clipSiblings);
// Whether visible siblings above a child window, or above one of its ancestors, cover all
// of it where it clips its siblings (WS_CLIPSIBLINGS): none of its painting can show, and
// whatever uncovers it (a sibling hidden, moved or destroyed, the window raised)
// invalidates it again. Its pending paint is dropped instead of done.
bool CoveredBySiblings(Window* w);
// An owner was minimized (show false) or restored: its visible owned windows are hidden
// with it, and the ones so hidden come back.
void ShowOwnedWithOwner(Window* owner, bool show);
// Hands the screen overlay (platform/ScreenOverlay.h) to the display when it changed.
void ShowScreenOverlayNow();
void InvalidateWindow(Window* w, const Region* clientRgn, UINT flags);  // RDW_* semantics
void InvalidateParentArea(Window* w, const RECT& rectInParent);
void MarkDirty(Window* top, const Region& rgnInTop);
// A child window that only moves keeps its pixels, as a move that copies the window's
// bits does: while it is still at its old place, take what is shown of it
// (VisibleRegion(w, false, false, true)) and its origin in the top-level window; once
// moved, CopyMovedWindowPixels copies that to the new place and returns the part of the
// window (window coordinates) that was not shown before and needs painting.
bool CanKeepPixelsOnMove(Window* w);
Region CopyMovedWindowPixels(Window* w, const Region& shownBefore, POINT originBefore);
void PresentDirty(ThreadQueue& q);
Window* FindWindowToPaint(ThreadQueue& q, HWND filter);
// The top-level window's pixels at its current size (those it had are kept where they
// still fit). A window that has not been shown gets them at its first drawing or showing,
// not at its creation: a hidden helper window never pays for a screen of pixels.
void EnsureSurface(Window* top);
void PaintNow(Window* w, bool erase, bool children);
HRGN RegionToHrgn(const Region& r);
bool HrgnToRegion(HRGN h, Region* out);

// Focus and activation (user_input.cpp).
// focusedByNative: the window manager gave the window the focus (it is not asked again).
void ActivateWindow(Window* w, WORD how, bool focusedByNative = false);
void InstallLayoutHook();         // WM_INPUTLANGCHANGE to the foreground window
void WindowGoingAway(Window* w);  // releases focus, capture, activation
void ActivateAnother(Window* closing);
bool CookInput(ThreadQueue& q);                       // converts one raw input event; false when none left
void InputThreadState(const MSG& m, ThreadQueue& q);  // GetKeyState bookkeeping
void SetCursorFromHandle(Window* over, HCURSOR cursor);
// An icon's or cursor's pixels as 0xAARRGGBB (the mask's transparent pixels 0); false
// when `icon` is no icon.
bool IconPixels(HICON icon, int& width, int& height, POINT& hotSpot, std::vector<uint32_t>& px);
// Gives the backend the window's icons (WM_SETICON's, else its class's).
void UpdateNativeIcon(Window* w);

// Hosts of other programs' windows (user_foreign.cpp). Before this thread's windows are
// presented, every host it owns is placed on its control, shown or hidden, and told of
// the focus and activation; a window that goes ends its host; SetFocus notes how the focus
// arrived (Tab, Shift+Tab, otherwise); the embedded window's focus requests come as
// RawInput::Foreign (over: the control, flag1: a move, flag2: to the next control).
void SyncForeignHosts(ThreadQueue& q);
void ForeignWindowGone(Window* w);
void NoteForeignFocus(ThreadQueue& q, HWND focus);
void CookForeignInput(ThreadQueue& q, const RawInput& r);

// Non-client drawing and the scroll bar machinery (user_defproc.cpp, user_scrollbar.cpp).
void DrawNonClient(Window* w, HDC windowDC);
LRESULT NcHitTest(Window* w, POINT screen);
bool ScrollBarVisible(const Window* w, int bar);
RECT ScrollBarRect(const Window* w, int bar);  // window coordinates, empty if hidden
void DrawScrollBar(Window* w, HDC dc, int bar, const RECT& r, bool ctl);
void TrackScrollBar(Window* w, int bar, POINT screen, bool ctl);
LRESULT ScrollBarCtlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Caret (user_caret.cpp).
void CaretHideForPaint(Window* w);
void CaretRestoreAfterPaint(Window* w);
void CaretWindowGone(Window* w);

// Hooks (user_hooks.cpp).
bool HaveHooks(ThreadQueue& q, int type);
LRESULT CallHooks(ThreadQueue& q, int type, int code, WPARAM wParam, LPARAM lParam);

// Clipboard (user_clipboard.cpp).
void ClipboardWindowGone(Window* w);
// Frees the system menu of a window that went (user_menus.cpp).
void SystemMenuWindowGone(HWND hwnd);
void ClipboardNativeChanged();  // another program took the native clipboard

// Cursor handles (user_metrics.cpp).
CursorShape ShapeOfCursor(HCURSOR c);

// Class registration of the predefined classes.
void RegisterSystemClasses();
ATOM RegisterClassWith(const WNDCLASSEXA& wc, bool system);
void RegisterControlClasses();  // "Static", "Edit" (called by RegisterSystemClasses)
void RegisterRichEditClass();   // "RichEdit20A" (called by RegisterSystemClasses)
WndClass* FindClass(LPCSTR name, HINSTANCE instance);

// Text conversion for the backend (window titles).
std::string TitleUtf8(const std::string& cp1251);

}  // namespace klv::platform::user

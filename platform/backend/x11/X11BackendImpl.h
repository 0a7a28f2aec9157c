// The x11 backend's own declarations, shared by its source files (X11Backend.cpp: windows,
// input, drawing; X11Clipboard.cpp: the CLIPBOARD selection). Not for other code: it
// brings Xlib's macros along.
#pragma once

#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Keyboard.h"
#include "platform/TextDrop.h"
#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Keys.h"

// Xlib last: its macros (None, Bool, Status ...) must not reach our other headers.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
// X.h names a query class CursorShape; ours is the enum of cursor shapes.
#undef CursorShape

namespace klv::platform::x11 {

// The limits of a read from another program (platform/ClipboardRead.h); tests narrow them.
struct ForeignReadLimits {
  size_t maxBytes = kForeignTextMaxBytes;
  int answerMs = kForeignAnswerMs;
  int totalMs = kForeignReadMs;
};

// KLV_X11_DEBUG: X errors are written to stderr.
extern std::atomic<bool> gDebug;

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, netWmPing, netWmName, utf8String, netWmWindowType, typeNormal, typeDialog,
      typeUtility, typePopupMenu, typeTooltip, netWmState, stateAbove, stateSkipTaskbar, stateSkipPager, motifWmHints,
      clipboard, targets, text, timestamp, incr, klvSelection, netActiveWindow, netWorkarea, netWmMoveresize, netWmPid,
      netSupportingWmCheck, atomPair, multiple, xkbRulesNames, wmState, netSupported, stateMaxVert, stateMaxHorz, wmS0,
      netWmIcon, netWmWindowOpacity, netWmCmScreen, typeDropdownMenu;
};

// The shared-memory image calls, loaded from libXext when present rather than linked.
struct ShmApi {
  XImage* (*create)(Display*, Visual*, unsigned, int, char*, XShmSegmentInfo*, unsigned, unsigned) = nullptr;
  Bool (*attach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*detach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*put)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool) = nullptr;
};

// The SHAPE extension calls (window regions, the screen overlay), loaded from libXext
// like the shared-memory ones.
struct ShapeApi {
  Bool (*query)(Display*, int*, int*) = nullptr;
  void (*combineRectangles)(Display*, Window, int, int, int, XRectangle*, int, int, int) = nullptr;
  void (*combineMask)(Display*, Window, int, int, int, Pixmap, int) = nullptr;
};

// A window's shared-memory strip: its surface's width, at most kShmStripRows rows.
struct ShmImage {
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
};

class X11Backend final : public Backend {
 public:
  X11Backend(Display* dpy) : dpy_(dpy) {}
  ~X11Backend() override;

  bool Init(std::string& error);

  const char* Name() const override { return "x11"; }
  SIZE ScreenSize() override;
  RECT WorkArea() override;
  bool CreateNativeWindow(const NativeWindowInfo& info, std::string& error) override;
  void DestroyNativeWindow(HWND hwnd) override;
  void MoveNativeWindow(HWND hwnd, const RECT& rect) override;
  void ShowNativeWindow(HWND hwnd, bool show, bool activate) override;
  void SetNativeTitle(HWND hwnd, const std::string& utf8) override;
  void SetNativeIcon(HWND hwnd, const std::vector<NativeIconImage>& images) override;
  void RestackNativeWindow(HWND hwnd, HWND above) override;
  void SetNativeTopmost(HWND hwnd, bool topmost) override;
  void ActivateNativeWindow(HWND hwnd) override;
  void NoteUserTime(uint32_t time) override;
  uint32_t ServerTime() override;
  bool MinimizeNativeWindow(HWND hwnd) override;
  bool SetNativeMaximized(HWND hwnd, bool maximized) override;
  bool BeginNativeMoveSize(HWND hwnd, int hitTest, POINT screenPt) override;
  void Present(HWND hwnd, const Surface& surface, const RECT& dirty) override;
  void SetCursorShape(HWND hwnd, CursorShape shape, const CustomCursor* custom) override;
  POINT GetCursorPos() override;
  void SetCursorPos(POINT screenPt) override;
  void GrabPointer(HWND hwnd) override;
  bool ReadScreenPixel(POINT screenPt, COLORREF& color) override;
  bool ReadScreenRect(RECT r, std::vector<COLORREF>& colors) override;
  bool SetClipboardText(const std::string& utf8) override;
  bool SetClipboardContent(const std::string* utf8, std::vector<ClipboardItem> items) override;
  ClipboardRead ReadClipboardBytes(const std::string& mime, std::string& bytes) override;
  ClipboardHandOver HandClipboardToManager() override;
  bool GetClipboardText(std::string& utf8) override;
  ClipboardRead ReadClipboardText(std::string& utf8) override;
  uint64_t ClipboardOwnerId() override;
  bool WaitAndDispatch(int timeoutMs) override;
  void Wake() override;
  void Beep(unsigned type) override;
  bool CompositingActive() override;
  void SetInputSpot(HWND hwnd, POINT windowPt, int lineHeight) override;
  bool InputMethodOpen() override { return im_ != nullptr; }
  std::vector<NativeMonitor> Monitors() override;
  void SetNativeOpacity(HWND hwnd, uint8_t alpha) override;
  void SetNativeShape(HWND hwnd, const std::vector<RECT>* rects) override;
  void SetNativeMenuKind(HWND hwnd, MenuWindowKind kind) override;
  void SetNativePerPixelAlpha(HWND hwnd, bool perPixel) override;
  // Drags to and from other programs (XDND, X11Dnd.cpp).
  bool ForeignDragOver(POINT screenPt, const ForeignDragData& data) override;
  bool ForeignDragDrop(POINT screenPt) override;
  void ForeignDragLeave() override;
  bool ForeignDropTargetAt(POINT screenPt) override;
  // The screen overlay (X11Overlay.cpp).
  void ShowScreenOverlay(const ScreenOverlay& overlay) override;
  // Hosts of other programs' windows, the embedder side of XEmbed (X11Foreign.cpp).
  uint64_t CreateForeignHost(HWND control, HWND top) override;
  void DestroyForeignHost(HWND control) override;
  void PlaceForeignHost(HWND control, HWND top, const RECT& rect, const std::vector<RECT>& shown) override;
  void ForeignHostFocus(HWND control, bool focused, ForeignFocus how) override;
  void ForeignHostActive(HWND control, bool active) override;
  void ForeignHostKeysHeld(HWND control, bool held) override;
  void ForeignHostModal(HWND control, bool modal) override;
  bool ForeignHostEmbedded(HWND control) override;

  // The program switched layouts itself: follow with the X keyboard group.
  void FollowProgramLayout(HKL now);
  void SetForeignReadLimits(const ForeignReadLimits& limits) { limits_ = limits; }

 private:
  struct Win {
    Window xwin = 0;
    RECT rect{0, 0, 0, 0};
    bool popup = false;
    bool tooltip = false;
    // Made on the visual with alpha (a layered window while a compositing manager ran):
    // what it presents goes with an alpha byte, opaque unless perPixelAlpha.
    bool argb = false;
    bool perPixelAlpha = false;
    bool noActivate = false;
    bool ownMoveSize = false;     // sized by the program's own loop, never by the window manager's
    bool wantMapped = false;      // we asked for it to be shown
    bool mapped = false;          // the server says it is
    bool minimized = false;       // the window manager iconified it
    bool iconifyPending = false;  // we asked it to; its unmap has not come yet
    bool focusOnMap = false;      // activate once mapped (no window manager to do it)
    bool topmost = false;
    Cursor customCursor = 0;
    // Rectangles we asked for and the server has not confirmed yet: their ConfigureNotify
    // events are our own moves coming back, not news for the window layer.
    std::deque<RECT> pendingMoves;
    bool reparented = false;            // inside a window manager's frame
    bool placeByManager = false;        // no position hint: the manager places it
    SIZE minSize{0, 0}, maxSize{0, 0};  // size limits given to the manager (0: none)
    bool maximized = false;             // _NET_WM_STATE as last reported to the window layer
    // We asked the manager to maximize (or restore) and it has not marked that yet: a
    // state read before then is from before our request, not news.
    bool maxRequested = false;
    // The rectangle before the manager's latest own configure, and whether that came
    // after the last maximize/restore: a manager may size a window before it sets the
    // state, and the size before is then the window's normal one.
    RECT beforeManagerMove{0, 0, 0, 0};
    bool managerMovedSinceState = false;
  };

  Window XWindowOf(HWND hwnd);
  HWND HwndOf(Window w);
  // A host of another program's window: our X child window inside a top-level window, and
  // the client window embedded in it.
  struct ForeignHost {
    HWND top = nullptr;
    Window xwin = 0;
    Window client = 0;
    bool embedded = false;      // XEMBED_EMBEDDED_NOTIFY sent to `client`
    bool clientWants = true;    // _XEMBED_INFO's XEMBED_MAPPED (true when it has none)
    bool clientMapped = false;  // we mapped the client
    bool hostMapped = false;    // we mapped the host
    RECT rect{0, 0, 0, 0};      // in the top-level window
    std::vector<RECT> shown;    // what shows of it, host coordinates
    bool focused = false;       // the control has our focus
    bool active = false;        // its top-level window is active
    bool modal = false;         // its top-level window is disabled
    bool keysGrabbed = false;   // our keyboard grab on its top-level window, for a menu
  };
  // The XEmbed events of hosts and their clients; true when `ev` was one.
  bool DispatchForeign(XEvent& ev);
  // Our top-level window got the X focus back: the keys belong to the embedded window of the
  // host that has our focus there.
  void RefocusForeign(HWND top);
  // The hosts inside a top-level window that goes hand their clients back first.
  void ReleaseForeignHostsOf(HWND top);
  // These run with mu_ held.
  void SendXEmbed(Window to, long message, long detail, long data1, long data2);
  void EmbedClient(HWND control, ForeignHost& h, Window client);
  void LoseClient(ForeignHost& h, bool handBack);
  void ReadXEmbedInfo(ForeignHost& h);
  void ApplyForeignMapping(ForeignHost& h);
  void SizeClient(const ForeignHost& h, bool tell);
  void UngrabForeignKeys(ForeignHost& h);
  bool FocusInside(Window ancestor);
  // The X focus on the host's top-level window itself goes on into its client.
  void FocusClientIfOurs(ForeignHost& h);
  ForeignHost* HostOfX(Window w, HWND* control);
  void Dispatch(XEvent& ev);
  void DispatchKey(XKeyEvent& ev, bool down);
  void DispatchButton(XButtonEvent& ev, bool down);
  void ServeSelection(const XSelectionRequestEvent& req);
  bool ConvertTarget(Atom target, Window requestor, Atom property, const std::string& text);
  size_t IncrChunk();
  bool ContinueIncr(const XPropertyEvent& ev);
  using Deadline = std::chrono::steady_clock::time_point;
  // The event a read from another program waits for: the answer to our conversion
  // request (SelectionNotify), or the next piece of an incremental transfer (a new
  // value of the property).
  struct SelectionWait {
    int type;  // SelectionNotify or PropertyNotify
    Window requestor;
    Atom selection, target, property;
    Time time;
  };
  enum class WaitEnd { Got, Timeout, Cancelled };
  static bool MatchesWait(const XEvent& ev, const SelectionWait& want);
  WaitEnd WaitSelectionEvent(const SelectionWait& want, XEvent& out, Deadline deadline);
  // Asks the owner of `selection` for `target` at `time` and reads the answer (whole or
  // in pieces) within the limits: the bytes and their type.
  ClipboardRead ConvertAndRead(Atom selection, Atom target, Time time, std::string& bytes, Atom& type);
  ClipboardRead ReadReply(const SelectionWait& request, std::string& bytes, Atom& type, Deadline end);
  void InitForeignReads();
  void SetWmState(Window w, Atom state, bool on, bool mapped, Atom second = 0);
  void FocusWindow(Window w);
  bool HaveWindowManager();
  bool ManagerSupports(Atom hint);
  bool WmStateIconic(Window w);
  bool NetWmMaximized(Window w);
  static bool MaxStateNews(Win& rec, bool maximized);
  bool ServerRect(Window w, RECT& r);
  void WriteNormalHints(Window w, const Win& rec);
  void ReadKeyboardGroups();
  void WatchClipboardOwner();
  void LoadShm();
  void LoadShape();
  // Sets an X window's bounding shape to rectangles in its coordinates (band order); null
  // gives it its whole rectangle back. Nothing without the SHAPE extension.
  void ShapeXWindow(Window w, const std::vector<RECT>* rects);
  void FreeOverlay();
  bool CreateShmImage(ShmImage& shm, bool argb, int width, int height);
  void FreeShmImage(ShmImage& shm);
  bool PresentShm(HWND hwnd, Window w, const Surface& surface, int x0, int y0, int width, int height);
  // The window type told to the desktop for a popup (a hint, or a menu of its kind).
  Atom PopupType(bool tooltip, MenuWindowKind kind) const;
  // The 32-bit visual with alpha, its colormap and a GC for its depth, made on first use;
  // false when the display has none.
  bool EnsureArgb();
  void GroupChanged(int group);
  // Tells the user layer the display's Caps, Num and Scroll Lock states.
  void ReadLockKeys();
  Cursor ShapeCursor(CursorShape shape);
  void Flush() { XFlush(dpy_); }
  void InitDnd();
  void MakeDndAware(Window w);
  bool DispatchDnd(XEvent& ev);  // true: an XDND event, handled

  Display* dpy_;
  int screen_ = 0;
  Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  GC gc_ = nullptr;
  // The visual with alpha for translucent windows (null: the display has none).
  Visual* argbVisual_ = nullptr;
  Colormap argbColormap_ = 0;
  GC argbGc_ = nullptr;
  Window clipWin_ = 0;
  int wakeFd_ = -1;
  Atoms a_{};
  int xkbEventBase_ = -1;
  int fixesEventBase_ = -1;  // XFixes: told when any program takes the CLIPBOARD
  // Reads from other programs: the properties their answers go to (in turn, so that a
  // late answer to an abandoned request is never taken for the current one), the key
  // that cancels a read, its limits, and the thread that pumps events.
  Atom readProps_[4] = {};
  unsigned nextReadProp_ = 0;
  KeyCode escapeKey_ = 0;
  ForeignReadLimits limits_;
  std::atomic<std::thread::id> pumpThread_{};
  ShmApi shm_;
  ShapeApi shape_;            // empty when the display has no SHAPE extension
  bool shapeUsable_ = false;  // shape_ is loaded
  // The screen overlay: one override-redirect window shaped to the inverted region,
  // taking no input, tiled with the selection pattern (drawn only on the pump's thread).
  Window overlayWin_ = 0;
  Pixmap overlayTile_ = 0;
  RECT overlayRect_{0, 0, 0, 0};
  bool overlayMapped_ = false;
  std::atomic<bool> shmUsable_{false};
  std::atomic<int> rootWidth_{0}, rootHeight_{0};  // the root window after a resize (0: not resized)
  // Another program held the CLIPBOARD when we started: said once the pump first runs.
  std::atomic<bool> announceClipboard_{false};
  unsigned numLockMask_ = 0;
  unsigned level3Mask_ = 0;  // the modifiers that select the third shift level (AltGr)

  std::mutex mu_;  // guards everything below
  std::unordered_map<HWND, Win> wins_;
  std::unordered_map<Window, HWND> byX_;
  std::unordered_map<HWND, ShmImage> shmImages_;
  Time lastTime_ = CurrentTime;
  int group_ = 0;
  std::vector<uintptr_t> groupLayouts_;
  char32_t pendingDead_ = 0;  // the accent of a dead key waiting for the next key

  // The input method of the locale (X11InputMethod.cpp): Compose sequences and dead keys by
  // the locale's tables, or a server (IBus, fcitx) through XIM. One input context per
  // top-level window that had the focus; the spot its pre-edit text stands at.
  XIM im_ = nullptr;
  XIMStyle imStyle_ = 0;
  XFontSet imFontSet_ = nullptr;
  std::unordered_map<Window, XIC> ics_;
  std::unordered_map<Window, XPoint> imSpots_;
  void OpenInputMethod();
  void CloseInputMethod();
  XIC InputContextOf(Window w, bool create);
  void FocusInputContext(Window w, bool focused);
  void ForgetInputContext(Window w);
  // An event the input method takes (the keys of a sequence it is composing): not ours.
  bool FilterInputEvent(XEvent& ev);
  // A key press whose text the input method gives: committed text sent on as such (true),
  // or a key as any other (false).
  bool CommitFromKey(XKeyEvent& ev);
  std::unordered_set<KeyCode> packetKeys_;  // down as VK_PACKET: their release goes so too
  // Keys we reported down, by key code, as reported (the event thread's own).
  std::unordered_map<KeyCode, x11::KeyInfo> downKeys_;
  // Keys we reported down that the server has up now: their releases went to an embedded
  // window (or nowhere) while it had the keyboard. Reported released, but `except` and the
  // modifiers the modifier mask `held` (a handed-back event's state) has down.
  void ReleaseKeysUpOnServer(KeyCode except, unsigned held, DWORD time);
  Cursor cursors_[int(CursorShape::Custom) + 1] = {};
  Window grabbed_ = 0;  // the window holding our active pointer grab (0: none)
  bool ownClipboard_ = false;
  std::string clipText_;
  bool clipHasText_ = false;
  // The other forms of what we hold, by their target (text/html, text/rtf).
  std::vector<std::pair<Atom, std::string>> clipItems_;
  // Selection replies and property changes for clipWin_ taken off the queue by the event
  // pump while another thread waits for them in GetClipboardText.
  std::deque<XEvent> clipEvents_;
  // Texts being handed over in pieces.
  struct IncrTransfer {
    Window requestor;
    Atom property;
    Atom type;
    std::string data;
    size_t offset;
  };
  std::deque<IncrTransfer> incr_;
  // Hosts of other programs' windows, by control.
  std::unordered_map<HWND, ForeignHost> hosts_;
  Atom xembed_ = 0, xembedInfo_ = 0;
};

}  // namespace klv::platform::x11

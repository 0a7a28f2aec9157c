// The headless display backend.
#include "platform/backend/headless/HeadlessBackend.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/ScreenOverlay.h"

namespace klv::platform::headless {

namespace {

// Keeps a whole display in memory by recording what the window layer asks of it. Calls through
// Backend store windows, opacities, cursors, clipboard contents and counters; the free functions
// below read them back or plant outside state, such as another program's text. Those functions
// find the instance with a dynamic_cast, so when another backend runs they do nothing or return a
// neutral value. One mutex guards the shared state, and the input layer is notified from the free
// functions, never from inside a locked method. WaitAndDispatch delivers no events: it sleeps
// until Wake or the timeout.
class HeadlessBackend final : public Backend {
 public:
  // The environment is consulted here, at construction; afterwards the size changes through
  // SetScreen.
  HeadlessBackend() : screen_(DefaultScreenSize()) {}

  const char* Name() const override { return "headless"; }
  SIZE ScreenSize() override { return screen_; }
  RECT WorkArea() override { return RECT{0, 0, screen_.cx, screen_.cy}; }

  bool CreateNativeWindow(const NativeWindowInfo& info, std::string&) override {
    std::lock_guard<std::mutex> lk(m_);
    // A second creation for the same handle reuses its record: the fields assigned here are
    // overwritten, while visibility, present count, opacity history and shape carry over.
    NativeWindowState& s = windows_[info.hwnd];
    s.hwnd = info.hwnd;
    s.rect = info.rect;
    s.popup = info.popup;
    s.floatingTool = info.floatingTool;
    s.tooltip = info.tooltip;
    s.menuKind = info.menuKind;
    // Compositing is sampled at creation, so SetCompositing must come before the window is made;
    // switching it later leaves this flag as it was.
    s.translucent = info.layered && compositing_;
    s.perPixelAlpha = false;
    s.title = info.title;
    return true;
  }
  void SetNativeMenuKind(HWND hwnd, MenuWindowKind kind) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = windows_.find(hwnd);
    // Looked up with find, not operator[], so that a late call for a destroyed window cannot bring
    // an empty record back.
    if (it != windows_.end()) it->second.menuKind = kind;
  }
  void SetNativePerPixelAlpha(HWND hwnd, bool perPixel) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) it->second.perPixelAlpha = perPixel;
  }
  void DestroyNativeWindow(HWND hwnd) override {
    std::lock_guard<std::mutex> lk(m_);
    windows_.erase(hwnd);
    // Opacity lives in a map of its own and must go too, or a new window with the same handle
    // value would report the old one.
    opacity_.erase(hwnd);
  }
  void MoveNativeWindow(HWND hwnd, const RECT& rect) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) it->second.rect = rect;
  }
  void ShowNativeWindow(HWND hwnd, bool show, bool) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) it->second.visible = show;
  }
  void SetNativeTitle(HWND hwnd, const std::string& utf8) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) it->second.title = utf8;
  }
  void RestackNativeWindow(HWND, HWND) override {}
  void SetNativeTopmost(HWND, bool) override {}
  // Counts every request, whether or not the handle is known.
  void ActivateNativeWindow(HWND) override {
    std::lock_guard<std::mutex> lk(m_);
    ++activationRequests_;
  }
  // False says that no window manager takes the drag over, the answer the X11 backend also gives
  // when none runs.
  bool BeginNativeMoveSize(HWND, int, POINT) override { return false; }
  // The pixels are not kept; a test can see only how often a window was presented.
  void Present(HWND hwnd, const Surface&, const RECT&) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) ++it->second.presents;
  }
  void SetCursorShape(HWND hwnd, CursorShape shape, const CustomCursor*) override {
    std::lock_guard<std::mutex> lk(m_);
    cursorShapes_[hwnd] = shape;
  }
  POINT GetCursorPos() override {
    std::lock_guard<std::mutex> lk(m_);
    return cursor_;
  }
  void SetCursorPos(POINT p) override {
    std::lock_guard<std::mutex> lk(m_);
    cursor_ = p;
  }
  void GrabPointer(HWND hwnd) override {
    std::lock_guard<std::mutex> lk(m_);
    grab_ = hwnd;
  }
  bool ReadScreenPixel(POINT p, COLORREF& color) override {
    std::lock_guard<std::mutex> lk(m_);
    // The bounds are the picture's, not the screen's. Without a picture the size is 0 x 0, so
    // every point is refused here.
    if (p.x < 0 || p.y < 0 || p.x >= screenImageSize_.cx || p.y >= screenImageSize_.cy) return false;
    // Rows are stored one after another: in a picture 4 pixels wide, point (1, 2) is index 2 * 4 +
    // 1 = 9. The mask drops the top byte.
    color = screenImage_[size_t(p.y) * size_t(screenImageSize_.cx) + size_t(p.x)] & 0xFFFFFF;
    return true;
  }
  void SetScreenImage(SIZE size, std::vector<COLORREF> pixels) {
    std::lock_guard<std::mutex> lk(m_);
    // The signs are tested before the multiplication because a negative size cast to size_t would
    // become huge. Size and pixels are always replaced or cleared together, which keeps the index
    // in ReadScreenPixel within the vector.
    if (size.cx <= 0 || size.cy <= 0 || pixels.size() != size_t(size.cx) * size_t(size.cy)) {
      screenImageSize_ = SIZE{0, 0};
      screenImage_.clear();
      return;
    }
    screenImageSize_ = size;
    screenImage_ = std::move(pixels);
  }
  HWND Grab(CursorShape* shape) {
    std::lock_guard<std::mutex> lk(m_);
    if (shape) {
      auto it = cursorShapes_.find(grab_);
      *shape = it == cursorShapes_.end() ? CursorShape::Arrow : it->second;
    }
    return grab_;
  }
  // Taking the common path with an empty item list also drops any other forms offered earlier.
  bool SetClipboardText(const std::string& utf8) override { return SetClipboardContent(&utf8, {}); }
  bool SetClipboardContent(const std::string* utf8, std::vector<ClipboardItem> items) override {
    std::lock_guard<std::mutex> lk(m_);
    clipboard_ = utf8 ? *utf8 : std::string();
    // A null pointer means no text at all, whereas an empty string still counts as text and reads
    // back successfully.
    hasClipboard_ = utf8 != nullptr;
    items_ = std::move(items);
    ownClipboard_ = true;
    ownerId_ = 1;
    return true;
  }
  uint64_t ClipboardOwnerId() override {
    std::lock_guard<std::mutex> lk(m_);
    return ownerId_;
  }
  ClipboardHandOver HandClipboardToManager() override {
    std::lock_guard<std::mutex> lk(m_);
    // Ownership is tested first, so a foreign clipboard answers NotOurs whatever the manager's
    // settings are. On success only the text is saved, not the items.
    if (!ownClipboard_) return ClipboardHandOver::NotOurs;
    if (!managerRuns_) return ClipboardHandOver::NoManager;
    if (!managerAccepts_) return ClipboardHandOver::Refused;
    managerSaved_ = clipboard_;
    return ClipboardHandOver::Saved;
  }
  void SetManager(bool runs, bool accepts) {
    std::lock_guard<std::mutex> lk(m_);
    managerRuns_ = runs;
    managerAccepts_ = accepts;
    // Forgetting the old copy ensures that whatever ManagerSaved returns was handed over under the
    // new settings.
    managerSaved_.clear();
  }
  std::string ManagerSaved() {
    std::lock_guard<std::mutex> lk(m_);
    return managerSaved_;
  }
  std::string Item(const std::string& mime) {
    std::lock_guard<std::mutex> lk(m_);
    for (const ClipboardItem& it : items_)
      if (it.mime == mime) return it.data;
    return {};
  }
  bool GetClipboardText(std::string& utf8) override {
    std::lock_guard<std::mutex> lk(m_);
    if (!hasClipboard_) return false;
    utf8 = clipboard_;
    return true;
  }
  // The inner block releases the mutex before GetClipboardText takes it again; holding it across
  // that call would deadlock, as std::mutex is not recursive. The read is counted even when it
  // ends with a planted failure.
  ClipboardRead ReadClipboardText(std::string& utf8) override {
    {
      std::lock_guard<std::mutex> lk(m_);
      ++reads_;
      if (readResult_ != ClipboardRead::Ok) return readResult_;
    }
    return GetClipboardText(utf8) ? ClipboardRead::Ok : ClipboardRead::NoText;
  }
  bool WaitAndDispatch(int timeoutMs) override {
    std::unique_lock<std::mutex> lk(m_);
    // A wake that is already pending returns at once, and a timeout of 0 only polls. A negative
    // timeout waits without limit, a positive one that many milliseconds; the predicate absorbs
    // spurious wake-ups.
    if (!woken_ && timeoutMs != 0) {
      auto ready = [&] { return woken_; };
      if (timeoutMs < 0)
        cv_.wait(lk, ready);
      else
        cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), ready);
    }
    bool was = woken_;
    // The flag is consumed here, so several wakes before one call count as one. The result is true
    // for a wake and false for a timeout.
    woken_ = false;
    return was;
  }
  void Wake() override {
    {
      // The flag is set under the mutex so that a waiter cannot miss it between testing the
      // predicate and going to sleep.
      std::lock_guard<std::mutex> lk(m_);
      woken_ = true;
    }
    cv_.notify_all();
  }
  void Beep(unsigned) override {
    std::lock_guard<std::mutex> lk(m_);
    ++beeps_;
  }
  std::vector<NativeMonitor> Monitors() override {
    std::lock_guard<std::mutex> lk(m_);
    return monitors_;
  }
  void SetMonitors(std::vector<NativeMonitor> m) {
    std::lock_guard<std::mutex> lk(m_);
    monitors_ = std::move(m);
  }
  bool CompositingActive() override {
    std::lock_guard<std::mutex> lk(m_);
    return compositing_;
  }
  void SetNativeOpacity(HWND hwnd, uint8_t alpha) override {
    std::lock_guard<std::mutex> lk(m_);
    // The current opacity is kept even for a handle without a window record; the history grows
    // only when there is one.
    opacity_[hwnd] = alpha;
    if (auto it = windows_.find(hwnd); it != windows_.end()) it->second.opacities.push_back(alpha);
  }
  void SetCompositing(bool on) {
    std::lock_guard<std::mutex> lk(m_);
    compositing_ = on;
  }
  bool InputMethodOpen() override { return imOpen_.load(); }
  void SetInputMethodOpen(bool on) { imOpen_.store(on); }
  int Opacity(HWND hwnd) {
    std::lock_guard<std::mutex> lk(m_);
    auto it = opacity_.find(hwnd);
    return it == opacity_.end() ? 255 : it->second;
  }
  void SetNativeShape(HWND hwnd, const std::vector<RECT>* rects) override {
    std::lock_guard<std::mutex> lk(m_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    // Null removes the shape, while an empty list is still a shape, one with no rectangles.
    it->second.shaped = rects != nullptr;
    it->second.shape = rects ? *rects : std::vector<RECT>();
  }
  // Memory has no native child windows: nothing of another program can be shown here,
  // and the user layer shows what it shows without it.
  uint64_t CreateForeignHost(HWND, HWND) override { return 0; }
  void ShowScreenOverlay(const ScreenOverlay& overlay) override {
    std::lock_guard<std::mutex> lk(m_);
    overlay_ = overlay.region;
    ++overlayShows_;
  }
  Region Overlay(int* shows) {
    std::lock_guard<std::mutex> lk(m_);
    if (shows) *shows = overlayShows_;
    return overlay_;
  }

  bool Window(HWND hwnd, NativeWindowState* out) {
    std::lock_guard<std::mutex> lk(m_);
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return false;
    // The caller gets a copy it can examine without the lock; with a null out the call only tells
    // whether the window exists.
    if (out) *out = it->second;
    return true;
  }
  void SetForeign(const std::string& utf8, ClipboardRead result, std::vector<ClipboardItem> items = {}) {
    std::lock_guard<std::mutex> lk(m_);
    clipboard_ = utf8;
    hasClipboard_ = true;
    items_ = std::move(items);
    readResult_ = result;
    ownClipboard_ = false;
    // The first foreign text gets owner 2, the second 3. The counter is not reset when this
    // program takes the clipboard back, so an id is not used again for a later holder.
    ownerId_ = ++foreignOwners_ + 1;  // each foreign text has a holder of its own; 1 is ours
  }
  ClipboardRead ReadClipboardBytes(const std::string& mime, std::string& bytes) override {
    std::lock_guard<std::mutex> lk(m_);
    for (const ClipboardItem& it : items_)
      if (it.mime == mime) {
        bytes = it.data;
        return ClipboardRead::Ok;
      }
    return ClipboardRead::NoText;
  }
  int Reads() {
    std::lock_guard<std::mutex> lk(m_);
    return reads_;
  }
  std::string Clip() {
    std::lock_guard<std::mutex> lk(m_);
    return clipboard_;
  }
  void SetScreen(SIZE s) {
    std::lock_guard<std::mutex> lk(m_);
    screen_ = s;
  }
  int Beeps() {
    std::lock_guard<std::mutex> lk(m_);
    return beeps_;
  }
  int ActivationRequests() {
    std::lock_guard<std::mutex> lk(m_);
    return activationRequests_;
  }

 private:
  // Not recursive: a method holding it must not call another that locks it.
  std::mutex m_;
  std::condition_variable cv_;
  bool woken_ = false;
  bool compositing_ = false;
  std::atomic<bool> imOpen_{false};
  std::vector<NativeMonitor> monitors_;
  std::map<HWND, int> opacity_;
  std::map<HWND, CursorShape> cursorShapes_;  // the cursor last set for each window
  HWND grab_ = nullptr;                       // the window holding the pointer grab
  SIZE screenImageSize_{0, 0};                // what other programs show on the screen
  std::vector<COLORREF> screenImage_;
  SIZE screen_;
  POINT cursor_{0, 0};
  std::map<HWND, NativeWindowState> windows_;
  std::string clipboard_;
  bool hasClipboard_ = false;
  std::vector<ClipboardItem> items_;  // the other forms of what this program put there
  bool ownClipboard_ = false;         // what the native clipboard holds is ours
  uint64_t ownerId_ = 0;              // ClipboardOwnerId
  uint64_t foreignOwners_ = 0;        // foreign texts set so far
  bool managerRuns_ = false;          // a pretended clipboard manager
  bool managerAccepts_ = true;
  std::string managerSaved_;
  int beeps_ = 0;
  int activationRequests_ = 0;  // the window manager asked to focus one of our windows
  Region overlay_;              // the screen overlay as last shown
  int overlayShows_ = 0;
  int reads_ = 0;
  ClipboardRead readResult_ = ClipboardRead::Ok;
};

// HaveBackend is asked first because GetBackend may choose a backend when there is none, and a
// mere query should not cause that. Null also means that another kind of backend is in use.
HeadlessBackend* Active() {
  if (!HaveBackend()) return nullptr;
  return dynamic_cast<HeadlessBackend*>(&GetBackend());
}

}  // namespace

SIZE DefaultScreenSize() {
  SIZE s{1280, 1024};
  if (const char* e = std::getenv("KLV_HEADLESS_SCREEN")) {
    int w = 0, h = 0;
    // Both numbers must parse and lie in 1..16384: "800x600" is taken, while "800", "0x600" and
    // "20000x600" keep the default.
    if (std::sscanf(e, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384) s = SIZE{w, h};
  }
  return s;
}

bool IsActive() { return Active() != nullptr; }

void SetScreenSize(SIZE size) {
  if (HeadlessBackend* b = Active()) {
    b->SetScreen(size);
    // Sent after the size is stored and the lock released, so a handler that asks for the screen
    // size gets the new one without deadlock.
    input::ScreenChanged();
  }
}

bool NativeWindow(HWND hwnd, NativeWindowState* out) {
  HeadlessBackend* b = Active();
  return b && b->Window(hwnd, out);
}

void SetForeignClipboardText(const std::string& utf8, ClipboardRead result) {
  if (HeadlessBackend* b = Active()) {
    b->SetForeign(utf8, result);
    // The text is in place before the notice goes out, so a listener that reads at once finds it.
    input::NativeClipboardChanged();
  }
}

void SetForeignClipboardItems(const std::string* utf8, std::vector<Backend::ClipboardItem> items) {
  if (HeadlessBackend* b = Active()) {
    // Passing Ok also ends a failure planted by an earlier SetForeignClipboardText.
    b->SetForeign(utf8 ? *utf8 : std::string(), ClipboardRead::Ok, std::move(items));
    input::NativeClipboardChanged();
  }
}

void SetLockKeys(bool capsLock, bool numLock, bool scrollLock) {
  // Before any window exists there is no backend yet; the state is the input layer's, so
  // a test may set it first. Only another display's state is left alone.
  if (!HaveBackend() || Active()) input::LockKeysEvent(capsLock, numLock, scrollLock);
}

int NativeClipboardReads() {
  HeadlessBackend* b = Active();
  return b ? b->Reads() : 0;
}

std::string NativeClipboardText() {
  HeadlessBackend* b = Active();
  return b ? b->Clip() : std::string();
}

std::string NativeClipboardItem(const std::string& mime) {
  HeadlessBackend* b = Active();
  return b ? b->Item(mime) : std::string();
}

void SetClipboardManager(bool running, bool accepts) {
  if (HeadlessBackend* b = Active()) b->SetManager(running, accepts);
}

std::string ClipboardManagerSaved() {
  HeadlessBackend* b = Active();
  return b ? b->ManagerSaved() : std::string();
}

int BeepCount() {
  HeadlessBackend* b = Active();
  return b ? b->Beeps() : 0;
}

int NativeActivationRequests() {
  HeadlessBackend* b = Active();
  return b ? b->ActivationRequests() : 0;
}

// The two settings below are made before any window may exist: they choose the backend
// if nothing has yet, so that a test's first call is not lost.
void SetCompositing(bool on) {
  if (auto* b = dynamic_cast<HeadlessBackend*>(&GetBackend())) b->SetCompositing(on);
}

void SetInputMethodOpen(bool on) {
  if (auto* b = dynamic_cast<HeadlessBackend*>(&GetBackend())) b->SetInputMethodOpen(on);
}

void SetMonitors(const std::vector<NativeMonitor>& monitors) {
  if (auto* b = dynamic_cast<HeadlessBackend*>(&GetBackend())) b->SetMonitors(monitors);
}

int NativeOpacity(HWND hwnd) {
  HeadlessBackend* b = Active();
  return b ? b->Opacity(hwnd) : 255;
}

Region ShownScreenOverlay(int* shows) {
  HeadlessBackend* b = Active();
  if (!b) {
    // The output is written on this path too, so the caller need not initialise it.
    if (shows) *shows = 0;
    return Region();
  }
  return b->Overlay(shows);
}

void SetScreenImage(SIZE size, std::vector<COLORREF> pixels) {
  // Goes through GetBackend rather than Active, like the settings above, so a picture given before
  // the first window is not lost.
  if (auto* b = dynamic_cast<HeadlessBackend*>(&GetBackend())) b->SetScreenImage(size, std::move(pixels));
}

HWND PointerGrab(CursorShape* shape) {
  HeadlessBackend* b = Active();
  if (!b) {
    if (shape) *shape = CursorShape::Arrow;
    return nullptr;
  }
  return b->Grab(shape);
}

}  // namespace klv::platform::headless

namespace klv::platform {
// The class is in an unnamed namespace, so other source files can create it only through this
// function.
std::unique_ptr<Backend> CreateHeadlessBackend() { return std::make_unique<headless::HeadlessBackend>(); }
}  // namespace klv::platform

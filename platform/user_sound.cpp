// Named system sounds through the desktop's sound theme: libcanberra is loaded at run
// time (a program without it stays silent), one context for the process.
#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_internal.h"
#include "platform/user_testing.h"

namespace {

// Turns a sound alias into a sound-theme event and plays it through a library opened at the first
// real need. PlaySound maps the name, then under one mutex records the event and, unless the
// headless backend runs, has LoadCanberra supply the play function. PlayedSoundEvents reads that
// record under the same mutex; the other test functions pass on to the headless backend.
struct Canberra {
  void* lib = nullptr;
  void* context = nullptr;
  int (*play)(void*, uint32_t, ...) = nullptr;
};

std::mutex& SoundMutex() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& Played() {
  // Allocated and not freed, so the list can still be used while static objects are destroyed at
  // exit.
  static auto* v = new std::vector<std::string>;
  return *v;
}

// Loaded once; a missing library or a context that cannot be made leaves it empty.
Canberra* LoadCanberra() {
  static Canberra c;
  // A plain flag with no lock of its own: callers must hold SoundMutex, as PlaySound does.
  static bool tried = false;
  if (tried) return c.play ? &c : nullptr;
  tried = true;
  c.lib = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!c.lib) return nullptr;
  auto create = reinterpret_cast<int (*)(void**)>(dlsym(c.lib, "ca_context_create"));
  c.play = reinterpret_cast<int (*)(void*, uint32_t, ...)>(dlsym(c.lib, "ca_context_play"));
  if (!create || !c.play || create(&c.context) != 0) {
    // Later calls judge success by play alone, so a failed setup has to clear it.
    c.play = nullptr;
    return nullptr;
  }
  return &c;
}

const char* ThemeEvent(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "MenuPopup") == 0) return "menu-popup";
  if (std::strcmp(name, "MenuCommand") == 0) return "menu-click";
  return nullptr;
}

}  // namespace

BOOL PlaySound(LPCSTR name, HMODULE, DWORD flags) {
  if (!(flags & SND_ALIAS)) return FALSE;
  const char* event = ThemeEvent(name);
  if (!event) return FALSE;
  std::lock_guard<std::mutex> lk(SoundMutex());
  Played().push_back(event);
  // The test backend never makes a noise.
  if (std::strcmp(klv::platform::DisplayBackendName(), "headless") == 0) return TRUE;
  // The null pointer ends the variadic list of name and value pairs. A playback error is ignored.
  if (Canberra* c = LoadCanberra()) c->play(c->context, 0, "event.id", event, static_cast<const char*>(nullptr));
  return TRUE;
}

namespace klv::platform::test {
void SetCompositing(bool on) { headless::SetCompositing(on); }
void SetInputMethodOpen(bool on) { headless::SetInputMethodOpen(on); }
void SetMonitors(const std::vector<std::pair<RECT, RECT>>& monitors) {
  std::vector<NativeMonitor> m;
  for (const auto& [rect, work] : monitors) m.push_back(NativeMonitor{rect, work});
  headless::SetMonitors(m);
}
int NativeOpacity(HWND hwnd) { return headless::NativeOpacity(hwnd); }
MenuWindowKind NativeMenuKind(HWND hwnd) {
  headless::NativeWindowState s;
  return headless::NativeWindow(hwnd, &s) ? s.menuKind : MenuWindowKind::Default;
}

std::vector<std::string> PlayedSoundEvents(bool clear) {
  std::lock_guard<std::mutex> lk(SoundMutex());
  // Copied and cleared under one lock, so an event from another thread cannot vanish between the
  // two.
  std::vector<std::string> r = Played();
  if (clear) Played().clear();
  return r;
}
}  // namespace klv::platform::test

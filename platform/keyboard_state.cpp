// The active keyboard layout, the loaded layouts, change hooks and synthesized input.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Keyboard.h"
#include "platform/backend/Backend.h"

namespace klv::platform {
namespace {

// Layouts with tables of their own: the ones a program may load by name.
bool Known(uintptr_t id) { return id == kLayoutUS || id == kLayoutRussian; }
// A layout the window system reports: any language. Its characters come from the window
// system with each key; the tables stand in with the US ones where they are asked.
bool Reportable(uintptr_t id) { return (id & 0xFFFF) != 0 && (id >> 32) == 0; }

// Layout state for the whole process, guarded by its mutex. The loaded list is never empty and
// contains the active layout whenever the lock is free; a null hook is a free slot.
struct LayoutState {
  std::mutex mutex;
  uintptr_t active = kLayoutUS;
  std::vector<uintptr_t> loaded{kLayoutUS, kLayoutRussian};
  LayoutChangeHook hooks[4] = {};
};

LayoutState& State() {
  static LayoutState s;
  return s;
}

// Switches the active layout and tells the hooks (outside the lock, so a hook may call
// back into the keyboard layer). Returns the previous layout.
uintptr_t Switch(uintptr_t to, bool byProgram) {
  LayoutState& s = State();
  uintptr_t before;
  LayoutChangeHook hooks[4];
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    before = s.active;
    s.active = to;
    // Keeps the active layout in the list even when the window system switches to one it has not
    // listed.
    if (std::find(s.loaded.begin(), s.loaded.end(), to) == s.loaded.end()) s.loaded.push_back(to);
    std::copy(std::begin(s.hooks), std::end(s.hooks), hooks);
  }
  if (before != to) {
    for (LayoutChangeHook h : hooks)
      if (h) h(LayoutHandle(to), LayoutHandle(before), byProgram);
  }
  return before;
}

// The unicode field is not forwarded; for a VK_PACKET key, scan carries the same UTF-16 unit.
void DefaultKeySink(const SyntheticKey& k) { input::KeyEvent(k.vk, k.scan, k.down, k.extended, k.time); }

// Never null, because SetSyntheticKeySink replaces null with the default; SendKey calls it without
// a check.
std::atomic<SyntheticKeySink> gKeySink{&DefaultKeySink};
std::atomic<SyntheticMouseSink> gMouseSink{nullptr};

}  // namespace

// A handle with a zero low word or with bits above the lower 32 falls back to US: 0x04070407 is
// kept, 0x04070000 becomes US.
void SetSystemKeyboardLayout(HKL hkl) {
  uintptr_t id = reinterpret_cast<uintptr_t>(hkl);
  Switch(Reportable(id) ? id : kLayoutUS, false);
}

// Replaces the loaded list in the given order, dropping duplicates and handles that name no
// language. It neither switches the layout nor runs hooks. An empty list while Russian is active
// leaves US, then Russian.
void SetSystemKeyboardLayouts(const HKL* list, int count) {
  LayoutState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::vector<uintptr_t> loaded;
  for (int i = 0; i < count; ++i) {
    uintptr_t id = reinterpret_cast<uintptr_t>(list[i]);
    if (Reportable(id) && std::find(loaded.begin(), loaded.end(), id) == loaded.end()) loaded.push_back(id);
  }
  if (loaded.empty()) loaded.push_back(kLayoutUS);
  // The active layout always stays in the list.
  if (std::find(loaded.begin(), loaded.end(), s.active) == loaded.end()) loaded.push_back(s.active);
  s.loaded = std::move(loaded);
}

void AddLayoutChangeHook(LayoutChangeHook hook) {
  LayoutState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Searches every slot before one is taken, because a removal can leave a gap in front of an
  // existing entry.
  for (LayoutChangeHook h : s.hooks)
    if (h == hook) return;
  for (LayoutChangeHook& h : s.hooks) {
    if (!h) {
      h = hook;
      return;
    }
  }
  std::fprintf(stderr, "kelvora: too many keyboard layout hooks; one is ignored\n");
}

void RemoveLayoutChangeHook(LayoutChangeHook hook) {
  LayoutState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (LayoutChangeHook& h : s.hooks)
    if (h == hook) h = nullptr;
}

void SetSyntheticKeySink(SyntheticKeySink sink) { gKeySink.store(sink ? sink : &DefaultKeySink); }

void SetSyntheticMouseSink(SyntheticMouseSink sink) { gMouseSink.store(sink); }

}  // namespace klv::platform

using namespace klv::platform;

// One layout serves the whole process, so the thread is ignored. This takes the state lock and
// must not be called with it held.
HKL GetKeyboardLayout(DWORD idThread) {
  (void)idThread;
  LayoutState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return LayoutHandle(s.active);
}

// Picks the target under the lock but releases it before Switch, which locks the same
// non-recursive mutex. Returns the previous layout, or null if the requested one is not loaded.
HKL ActivateKeyboardLayout(HKL hkl, UINT flags) {
  (void)flags;
  uintptr_t id = reinterpret_cast<uintptr_t>(hkl);
  uintptr_t target;
  {
    LayoutState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = std::find(s.loaded.begin(), s.loaded.end(), s.active);
    size_t pos = it == s.loaded.end() ? 0 : size_t(it - s.loaded.begin());
    size_t n = s.loaded.size();
    if (hkl == HKL_NEXT) {
      target = s.loaded[(pos + 1) % n];
    } else if (hkl == HKL_PREV) {
      // Adding n first keeps the unsigned index from wrapping: at position 0 of 2, (0 + 2 - 1) % 2
      // is 1.
      target = s.loaded[(pos + n - 1) % n];
    } else if (std::find(s.loaded.begin(), s.loaded.end(), id) != s.loaded.end()) {
      target = id;
    } else {
      return nullptr;
    }
  }
  return LayoutHandle(Switch(target, true));
}

HKL LoadKeyboardLayout(LPCSTR klid, UINT flags) {
  // The loop below reads eight characters without looking for the terminator, so the length is
  // settled here.
  if (!klid || std::strlen(klid) != KL_NAMELENGTH - 1) return nullptr;
  uintptr_t value = 0;
  for (int i = 0; i < 8; ++i) {
    char c = klid[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (d < 0) return nullptr;
    value = value * 16 + uintptr_t(d);
  }
  // A layout identifier "0000LLLL" names the primary layout of language LLLL.
  uintptr_t id = (value & 0xFFFF) | ((value & 0xFFFF) << 16);
  // "00000419" gives the id 0x04190419. "00010419" gives the same id, so the upper half is tested
  // separately to refuse it.
  if ((value >> 16) != 0 || !Known(id)) return nullptr;
  if (flags & KLF_ACTIVATE) {
    Switch(id, true);
  } else {
    LayoutState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (std::find(s.loaded.begin(), s.loaded.end(), id) == s.loaded.end()) s.loaded.push_back(id);
  }
  return LayoutHandle(id);
}

// Without a buffer, or with a count of zero or less, returns the number of loaded layouts;
// otherwise the number copied.
int GetKeyboardLayoutList(int count, HKL* list) {
  LayoutState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  int n = static_cast<int>(s.loaded.size());
  if (count <= 0 || !list) return n;
  int m = std::min(n, count);
  for (int i = 0; i < m; ++i) list[i] = LayoutHandle(s.loaded[size_t(i)]);
  return m;
}

// The buffer must hold KL_NAMELENGTH characters. Only the low word is printed, so 0x04190419
// becomes "00000419".
BOOL GetKeyboardLayoutName(LPSTR name) {
  if (!name) return FALSE;
  uintptr_t id = reinterpret_cast<uintptr_t>(GetKeyboardLayout(0));
  std::snprintf(name, KL_NAMELENGTH, "%08X", unsigned(id & 0xFFFF));
  return TRUE;
}

namespace {

// Builds one SyntheticKey and hands it to the sink. The Unicode flag wins over the scan-code flag;
// with neither, the virtual key is used and a zero scan code is looked up on the active layout.
void SendKey(WORD vk, WORD scan, DWORD flags, DWORD time) {
  SyntheticKey k{};
  k.down = !(flags & KEYEVENTF_KEYUP);
  k.time = time;
  if (flags & KEYEVENTF_UNICODE) {
    k.vk = VK_PACKET;
    k.unicode = scan;
    k.scan = scan;
    k.extended = false;
  } else if (flags & KEYEVENTF_SCANCODE) {
    UINT full = (flags & KEYEVENTF_EXTENDEDKEY) ? (0xE000u | (scan & 0xFF)) : (scan & 0xFFu);
    k.vk = MapVirtualKeyEx(full, MAPVK_VSC_TO_VK_EX, GetKeyboardLayout(0));
    k.scan = scan & 0xFF;
    k.extended = (flags & KEYEVENTF_EXTENDEDKEY) != 0;
    // A scan code that maps to no key is dropped before it reaches the sink.
    if (!k.vk) return;
  } else {
    k.vk = vk & 0xFF;
    k.scan = scan ? (scan & 0xFFu) : MapVirtualKeyEx(k.vk, MAPVK_VK_TO_VSC, GetKeyboardLayout(0));
    // Keys such as VK_LEFT count as extended even when the caller omits the flag.
    k.extended = (flags & KEYEVENTF_EXTENDEDKEY) || IsExtendedVk(k.vk);
    if (!k.vk) return;
  }
  gKeySink.load()(k);
}

}  // namespace

void keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo) {
  (void)extraInfo;
  SendKey(vk, scan, flags, 0);
}

// Handles events in order and stops at the first that is neither keyboard nor mouse, or at a mouse
// event while no mouse sink is set. The result counts the events before that point.
UINT SendInput(UINT count, LPINPUT inputs, int size) {
  if (!inputs || size != static_cast<int>(sizeof(INPUT))) return 0;
  UINT sent = 0;
  for (UINT i = 0; i < count; ++i) {
    const INPUT& in = inputs[i];
    if (in.type == INPUT_KEYBOARD) {
      SendKey(in.ki.wVk, in.ki.wScan, in.ki.dwFlags, in.ki.time);
      ++sent;
    } else if (in.type == INPUT_MOUSE) {
      // Loaded once, so the null test and the call use the same sink even if it is replaced
      // meanwhile.
      SyntheticMouseSink sink = gMouseSink.load();
      if (!sink) break;  // nothing takes mouse input yet: report how far we got
      sink(in.mi);
      ++sent;
    } else {
      break;
    }
  }
  return sent;
}

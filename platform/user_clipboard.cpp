// Global memory blocks and the clipboard: formats, text conversions between CF_TEXT
// (Windows-1251), CF_OEMTEXT (866) and CF_UNICODETEXT, the viewer chain, and the bridge
// to the native clipboard of the display backend.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ClipboardRead.h"
#include "platform/CodePages.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_testing.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {

// ---------------------------------------------------------------------------------------
// Global memory

struct GMem {
  std::vector<uint8_t> data;
  UINT flags = 0;
  int locks = 0;
  bool fixed = false;
};

std::mutex g_memMutex;
std::map<void*, GMem*>& Blocks() {
  static auto* m = new std::map<void*, GMem*>;
  return *m;
}

GMem* FindBlock(HGLOBAL h) {
  auto it = Blocks().find(h);
  return it == Blocks().end() ? nullptr : it->second;
}

}  // namespace
}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto* m = new GMem;
  // Blocks reserve at least one byte so that every block has a distinct address.
  m->data.reserve(std::max<SIZE_T>(bytes, 1));
  m->data.assign(bytes, 0);
  m->flags = flags;
  m->fixed = !(flags & GMEM_MOVEABLE);
  std::lock_guard<std::mutex> lk(g_memMutex);
  void* h = m->fixed ? static_cast<void*>(m->data.data()) : static_cast<void*>(m);
  Blocks()[h] = m;
  return h;
}

LPVOID GlobalLock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lk(g_memMutex);
  GMem* m = FindBlock(mem);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!m->fixed) ++m->locks;
  return m->data.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  std::lock_guard<std::mutex> lk(g_memMutex);
  GMem* m = FindBlock(mem);
  if (!m || m->locks == 0) {
    SetLastError(m ? 158 /* ERROR_NOT_LOCKED */ : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return --m->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL mem) {
  std::lock_guard<std::mutex> lk(g_memMutex);
  GMem* m = FindBlock(mem);
  return m ? m->data.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  if (!mem) return nullptr;
  std::lock_guard<std::mutex> lk(g_memMutex);
  auto it = Blocks().find(mem);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  delete it->second;
  Blocks().erase(it);
  return nullptr;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
  std::lock_guard<std::mutex> lk(g_memMutex);
  auto it = Blocks().find(mem);
  if (it == Blocks().end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  GMem* m = it->second;
  if (flags & GMEM_MODIFY) {
    if (m->fixed && (flags & GMEM_MOVEABLE)) {
      // Windows turns a fixed block into a moveable one: it gets a new handle.
      Blocks().erase(it);
      m->fixed = false;
      Blocks()[m] = m;
      return m;
    }
    return mem;
  }
  size_t old = m->data.size();
  if (m->fixed) {
    if (bytes > m->data.capacity() && !(flags & GMEM_MOVEABLE)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (bytes <= m->data.capacity()) {
      m->data.resize(bytes, 0);  // stays in place: the handle is the address
      return mem;
    }
    Blocks().erase(it);
    std::vector<uint8_t> moved;
    moved.reserve(std::max<SIZE_T>(bytes, 1));
    moved.assign(m->data.begin(), m->data.begin() + std::min(old, bytes));
    moved.resize(bytes, 0);
    m->data.swap(moved);
    Blocks()[m->data.data()] = m;
    return m->data.data();
  }
  m->data.resize(bytes, 0);
  (void)old;
  return mem;
}

UINT GlobalFlags(HGLOBAL mem) {
  std::lock_guard<std::mutex> lk(g_memMutex);
  GMem* m = FindBlock(mem);
  if (!m) return GMEM_INVALID_HANDLE;
  return static_cast<UINT>(m->locks) & GMEM_LOCKCOUNT;
}

HGLOBAL GlobalHandle(LPCVOID p) {
  std::lock_guard<std::mutex> lk(g_memMutex);
  for (auto& [h, m] : Blocks())
    if (m->data.data() == p) return h;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Clipboard

namespace klv::platform::user {

namespace {

struct ClipItem {
  UINT format = 0;
  HGLOBAL mem = nullptr;
  bool synthesized = false;
};

struct Clipboard {
  std::recursive_mutex m;
  HWND openWindow = nullptr;
  DWORD openThread = 0;
  bool changed = false;
  HWND owner = nullptr;
  std::vector<ClipItem> items;
  DWORD sequence = 1;
  HWND viewer = nullptr;
  // Another program owns the native clipboard and its text has not been read yet (or
  // the last read failed in a way that a later one may not).
  bool foreign = false;
  // How the read of the current foreign text ended, when it ended for good (no text,
  // too large): said again at each use instead of reading again.
  ClipboardRead foreignResult = ClipboardRead::Ok;
  // The native holder (Backend::ClipboardOwnerId) what is held here came from, and
  // whether a change of holder was found by asking before its notice came: that notice
  // then brings nothing new.
  uint64_t nativeOwner = 0;
  bool ownerAhead = false;
};

// The outcome of this thread's latest read (LastClipboardRead).
thread_local ClipboardRead tLastRead = ClipboardRead::Ok;

Clipboard& CB() {
  static auto* c = new Clipboard;
  return *c;
}

bool IsText(UINT f) { return f == CF_TEXT || f == CF_OEMTEXT || f == CF_UNICODETEXT; }

void FreeAll(Clipboard& c) {
  for (auto& it : c.items) GlobalFree(it.mem);
  c.items.clear();
}

ClipItem* Find(Clipboard& c, UINT f) {
  for (auto& it : c.items)
    if (it.format == f) return &it;
  return nullptr;
}

// The text of a block up to its first NUL (or its end).
std::string BlockBytes(HGLOBAL h) {
  size_t n = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return {};
  size_t len = 0;
  while (len < n && p[len]) ++len;
  std::string s(p, len);
  GlobalUnlock(h);
  return s;
}

std::u16string BlockWide(HGLOBAL h) {
  size_t n = GlobalSize(h) / 2;
  const auto* p = static_cast<const char16_t*>(GlobalLock(h));
  if (!p) return {};
  size_t len = 0;
  while (len < n && p[len]) ++len;
  std::u16string s(p, len);
  GlobalUnlock(h);
  return s;
}

std::u16string WideOf(UINT f, HGLOBAL h) {
  if (f == CF_UNICODETEXT) return BlockWide(h);
  auto w = ToUtf16(f == CF_OEMTEXT ? kCodePageOem866 : kCodePage1251, BlockBytes(h));
  return w ? *w : std::u16string();
}

// A block of the text in format f, with its terminator. Written in place: a clipboard
// text may be hundreds of megabytes, and every copy of it counts.
HGLOBAL TextBlock(UINT f, std::u16string_view w) {
  if (f == CF_UNICODETEXT) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * 2);
    auto* d = static_cast<char16_t*>(GlobalLock(h));
    std::memcpy(d, w.data(), w.size() * 2);
    d[w.size()] = 0;
    GlobalUnlock(h);
    return h;
  }
  // Characters the 8-bit code page lacks become '?', like Windows' default character.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, w.size() + 1);
  char* d = static_cast<char*>(GlobalLock(h));
  unsigned cp = f == CF_OEMTEXT ? kCodePageOem866 : kCodePage1251;
  for (size_t i = 0; i < w.size(); ++i) {
    const char16_t ch = w[i];
    if (ch < 0x80) {
      d[i] = char(ch);  // both code pages keep ASCII as it is
      continue;
    }
    auto b = FromUtf16(cp, std::u16string_view(&ch, 1));
    d[i] = b && b->size() == 1 ? (*b)[0] : '?';
  }
  d[w.size()] = 0;
  GlobalUnlock(h);
  return h;
}

// The text held (any of the three formats), preferring the format the owner gave.
bool SourceText(Clipboard& c, std::u16string* w) {
  for (auto& it : c.items)
    if (IsText(it.format) && !it.synthesized && it.mem) {
      *w = WideOf(it.format, it.mem);
      return true;
    }
  return false;
}

// Reads another program's text once per change of owner, when its data are first asked
// for: every later question is answered from what was read. What this program put there
// before is gone either way, so a failed read never pastes it. A read that may go better
// later (no answer, stalled, cancelled) is tried again at the next GetClipboardData; one
// that cannot (no text, too large) is not.
void ImportForeign(Clipboard& c) {
  if (c.foreign) c.nativeOwner = GetBackend().ClipboardOwnerId();
  if (!c.foreign) {
    tLastRead = c.foreignResult;
    return;
  }
  FreeAll(c);
  c.owner = nullptr;
  std::string utf8;
  const ClipboardRead r = GetBackend().ReadClipboardText(utf8);
  tLastRead = r;
  if (r == ClipboardRead::NoAnswer || r == ClipboardRead::Stalled || r == ClipboardRead::Cancelled) return;
  c.foreign = false;
  c.foreignResult = r;
  if (r != ClipboardRead::Ok) return;
  // The backend gives well-formed UTF-8 (text that was not is read as Windows-1251).
  auto w = Utf8ToUtf16(utf8);
  std::string().swap(utf8);
  if (w) c.items.push_back(ClipItem{CF_UNICODETEXT, TextBlock(CF_UNICODETEXT, *w), false});
}

// The notice that another program took the clipboard is handled in turn with the input,
// and a paste typed right after the other program copied may come first: whoever holds
// the clipboard now is asked, and a new holder's text is read as its notice would have
// had it read.
void CatchUpWithOwner(Clipboard& c) {
  const uint64_t now = GetBackend().ClipboardOwnerId();
  if (c.foreign || now == c.nativeOwner) return;
  c.nativeOwner = now;
  c.foreign = true;
  c.foreignResult = ClipboardRead::Ok;
  c.ownerAhead = true;
}

bool OpenByMe(Clipboard& c) { return c.openThread == CurrentThreadId(); }

// The HTML part of a block in the clipboard's HTML format: from StartHTML to EndHTML of
// its offset envelope (the whole block when the envelope is missing or wrong).
std::string HtmlPart(const std::string& block) {
  auto field = [&](const char* name) -> long {
    const size_t p = block.find(name);
    if (p == std::string::npos || p > 512) return -1;
    return std::strtol(block.c_str() + p + std::strlen(name), nullptr, 10);
  };
  const long start = field("StartHTML:"), end = field("EndHTML:");
  if (start < 0 || end < start || size_t(end) > block.size()) return block;
  return block.substr(size_t(start), size_t(end - start));
}

// The registered formats other programs know by a MIME type: the HTML format (its page,
// as UTF-8) and RTF (its bytes: its 8-bit text is in escapes).
struct MimeFormat {
  const char* name;
  const char* mime;
};
constexpr MimeFormat kMimeFormats[] = {
    {"HTML Format", "text/html"}, {"Rich Text Format", "text/rtf"}, {"PNG", "image/png"}};

}  // namespace

void ClipboardWindowGone(Window* w) {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  if (c.owner == w->hwnd) c.owner = nullptr;
  if (c.openWindow == w->hwnd) c.openWindow = nullptr;
  if (c.viewer == w->hwnd) c.viewer = nullptr;
}

void ClipboardNativeChanged() {
  Clipboard& c = CB();
  HWND viewer, oldOwner = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lk(c.m);
    if (c.ownerAhead)
      c.ownerAhead = false;  // already read, or to be read, at a paste
    else {
      c.foreign = true;
      c.foreignResult = ClipboardRead::Ok;
    }
    // Another program emptied the clipboard for its own data: the window that owned ours
    // hears that its data went, as it would from an EmptyClipboard here.
    oldOwner = c.owner;
    c.owner = nullptr;
    ++c.sequence;
    viewer = c.viewer;
  }
  if (oldOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  if (viewer) SendMessage(viewer, WM_DRAWCLIPBOARD, 0, 0);
}

}  // namespace klv::platform::user

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  if (c.openThread && !OpenByMe(c)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (c.openThread && c.openWindow != owner) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  c.openThread = CurrentThreadId();
  c.openWindow = owner;
  c.changed = false;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = CB();
  HWND viewer = nullptr;
  bool changed;
  std::u16string text;
  bool hasText = false;
  // The ids of the formats offered by MIME type, found before the clipboard's lock is taken
  // (the format table has a lock of its own).
  UINT mimeIds[std::size(kMimeFormats)];
  for (size_t i = 0; i < std::size(kMimeFormats); ++i) mimeIds[i] = RegisterClipboardFormat(kMimeFormats[i].name);
  std::vector<Backend::ClipboardItem> items;
  std::vector<std::pair<UINT, std::string>> registered;  // other registered formats
  bool emptied = false;
  {
    std::lock_guard<std::recursive_mutex> lk(c.m);
    if (!c.openThread || !OpenByMe(c)) {
      SetLastError(1418);  // ERROR_CLIPBOARD_NOT_OPEN
      return FALSE;
    }
    changed = c.changed;
    c.openThread = 0;
    c.openWindow = nullptr;
    c.changed = false;
    if (changed) {
      ++c.sequence;
      viewer = c.viewer;
      hasText = SourceText(c, &text);
      emptied = c.items.empty();
      for (auto& it : c.items)
        for (size_t i = 0; i < std::size(kMimeFormats); ++i)
          if (it.format == mimeIds[i] && it.mem) {
            std::string bytes = BlockBytes(it.mem);
            if (i == 0) bytes = Cp1251ToUtf8(HtmlPart(bytes));
            items.push_back({kMimeFormats[i].mime, std::move(bytes)});
          }
      for (auto& it : c.items)
        if (it.mem && it.format >= 0xC000 &&
            std::find(std::begin(mimeIds), std::end(mimeIds), it.format) == std::end(mimeIds))
          registered.emplace_back(it.format, BlockBytes(it.mem));
    }
  }
  // A format registered under a MIME type's name ("text/uri-list") goes out as it is.
  for (auto& [format, bytes] : registered) {
    char name[256];
    if (GetClipboardFormatName(format, name, sizeof name) && std::strchr(name, '/'))
      items.push_back({name, std::move(bytes)});
  }
  if (changed) {
    std::optional<std::string> utf8;
    if (hasText) utf8 = Utf16ToUtf8(text);
    // An emptied clipboard is emptied for other programs too (a pasted cut is gone).
    if ((utf8 || !items.empty() || emptied) &&
        GetBackend().SetClipboardContent(utf8 ? &*utf8 : nullptr, std::move(items))) {
      const uint64_t owner = GetBackend().ClipboardOwnerId();
      std::lock_guard<std::recursive_mutex> lk(c.m);
      c.nativeOwner = owner;
    }
    if (viewer) SendMessage(viewer, WM_DRAWCLIPBOARD, 0, 0);
  }
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = CB();
  HWND oldOwner;
  {
    std::lock_guard<std::recursive_mutex> lk(c.m);
    if (!c.openThread || !OpenByMe(c)) {
      SetLastError(1418);
      return FALSE;
    }
    oldOwner = c.owner;
  }
  if (oldOwner && IsWindow(oldOwner)) SendMessage(oldOwner, WM_DESTROYCLIPBOARD, 0, 0);
  std::lock_guard<std::recursive_mutex> lk(c.m);
  FreeAll(c);
  c.foreign = false;
  c.foreignResult = ClipboardRead::Ok;
  c.owner = c.openWindow;
  c.changed = true;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  if (!c.openThread || !OpenByMe(c) || format == 0) {
    SetLastError(1418);
    return nullptr;
  }
  if (data && GlobalSize(data) == 0 && format != CF_BITMAP && format != CF_PALETTE && format != CF_ENHMETAFILE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  c.foreign = false;
  c.foreignResult = ClipboardRead::Ok;
  if (ClipItem* it = Find(c, format)) {
    if (it->mem != data) GlobalFree(it->mem);
    it->mem = data;
    it->synthesized = false;
  } else {
    c.items.push_back(ClipItem{format, data, false});
  }
  // Conversions made from older text go stale.
  if (IsText(format)) {
    for (auto it = c.items.begin(); it != c.items.end();)
      if (it->synthesized) {
        GlobalFree(it->mem);
        it = c.items.erase(it);
      } else {
        ++it;
      }
  }
  c.changed = true;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = CB();
  HWND renderer = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lk(c.m);
    if (!c.openThread || !OpenByMe(c)) {
      SetLastError(1418);
      return nullptr;
    }
    tLastRead = ClipboardRead::Ok;
    CatchUpWithOwner(c);
    ImportForeign(c);
    if (ClipItem* it = Find(c, format)) {
      if (it->mem) return it->mem;
      renderer = c.owner;  // delayed rendering
    } else if (IsText(format)) {
      std::u16string w;
      if (!SourceText(c, &w)) return nullptr;
      HGLOBAL h = TextBlock(format, w);
      c.items.push_back(ClipItem{format, h, true});
      return h;
    } else {
      return nullptr;
    }
  }
  if (renderer && IsWindow(renderer)) SendMessage(renderer, WM_RENDERFORMAT, format, 0);
  std::lock_guard<std::recursive_mutex> lk(c.m);
  ClipItem* it = Find(c, format);
  return it ? it->mem : nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  // Another program's clipboard is taken to hold text until a read shows otherwise: the
  // question never waits for that program (it is asked whenever actions update), and
  // the one read a paste makes is GetClipboardData's. What this program held before
  // does not count any more.
  CatchUpWithOwner(c);
  if (c.foreign) {
    tLastRead = ClipboardRead::Ok;
    return IsText(format);
  }
  tLastRead = c.foreignResult;  // a read that ended for good (too large) is said again
  if (Find(c, format)) return TRUE;
  std::u16string w;
  return IsText(format) && SourceText(c, &w);
}

namespace {
std::vector<UINT> AllFormats(Clipboard& c) {
  CatchUpWithOwner(c);
  std::vector<UINT> v;
  if (c.foreign) return {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT};  // not read until asked for
  bool text = false;
  for (auto& it : c.items) {
    v.push_back(it.format);
    text = text || IsText(it.format);
  }
  if (text)
    for (UINT f : {CF_TEXT, CF_UNICODETEXT, CF_OEMTEXT})
      if (std::find(v.begin(), v.end(), f) == v.end()) v.push_back(f);
  return v;
}
}  // namespace

int CountClipboardFormats() {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  tLastRead = ClipboardRead::Ok;
  return static_cast<int>(AllFormats(c).size());
}

UINT EnumClipboardFormats(UINT format) {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  if (!c.openThread || !OpenByMe(c)) {
    SetLastError(1418);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  tLastRead = ClipboardRead::Ok;
  auto v = AllFormats(c);
  if (format == 0) return v.empty() ? 0 : v.front();
  auto it = std::find(v.begin(), v.end(), format);
  if (it == v.end() || it + 1 == v.end()) return 0;
  return *(it + 1);
}

UINT RegisterClipboardFormat(LPCSTR name) {
  // Formats and registered window messages share one table, as on Windows.
  return RegisterWindowMessage(name);
}

int GetClipboardFormatName(UINT format, LPSTR buffer, int size) {
  if (format < 0xC000 || !buffer || size <= 0) return 0;
  Global& g = G();
  std::lock_guard<std::recursive_mutex> lk(g.m);
  size_t i = format - 0xC000;
  if (i >= g.registeredMessages.size()) return 0;
  const std::string& s = g.registeredMessages[i];
  int n = std::min<int>(size - 1, static_cast<int>(s.size()));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
  return n;
}

namespace klv::platform {
ClipboardHandOver HandClipboardToManager() {
  using namespace klv::platform::user;
  {
    Clipboard& c = CB();
    std::lock_guard<std::recursive_mutex> lk(c.m);
    if (c.foreign || !c.owner) return ClipboardHandOver::NotOurs;
  }
  // Not under the clipboard's lock: the manager's requests are served while waiting.
  return GetBackend().HandClipboardToManager();
}

ClipboardRead ReadForeignClipboardBytes(const char* mime, std::string& bytes) {
  using namespace klv::platform::user;
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  if (!c.foreign && c.owner) return ClipboardRead::NoText;  // ours: read through its formats
  return GetBackend().ReadClipboardBytes(mime, bytes);
}
}  // namespace klv::platform

HWND GetClipboardOwner() {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  return c.owner;
}

HWND GetOpenClipboardWindow() {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  return c.openThread ? c.openWindow : nullptr;
}

HWND SetClipboardViewer(HWND viewer) {
  Clipboard& c = CB();
  HWND prev;
  {
    std::lock_guard<std::recursive_mutex> lk(c.m);
    if (!IsWindow(viewer)) return nullptr;
    prev = c.viewer;
    c.viewer = viewer;
  }
  SendMessage(viewer, WM_DRAWCLIPBOARD, 0, 0);
  return prev;
}

HWND GetClipboardViewer() {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  return c.viewer;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
  Clipboard& c = CB();
  HWND first;
  {
    std::lock_guard<std::recursive_mutex> lk(c.m);
    if (c.viewer == remove) {
      c.viewer = next;
      return TRUE;
    }
    first = c.viewer;
  }
  if (first) SendMessage(first, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove), reinterpret_cast<LPARAM>(next));
  return TRUE;
}

DWORD GetClipboardSequenceNumber() {
  Clipboard& c = CB();
  std::lock_guard<std::recursive_mutex> lk(c.m);
  return c.sequence;
}

int GetPriorityClipboardFormat(UINT* formats, int count) {
  if (CountClipboardFormats() == 0) return 0;
  for (int i = 0; i < count; ++i)
    if (IsClipboardFormatAvailable(formats[i])) return static_cast<int>(formats[i]);
  return -1;
}

namespace klv::platform {

ClipboardRead LastClipboardRead() { return tLastRead; }

std::string ClipboardReadMessage(ClipboardRead Result) {
  switch (Result) {
    case ClipboardRead::NoAnswer: return "The program that holds the clipboard did not answer.";
    case ClipboardRead::Stalled: return "The program that holds the clipboard stopped sending its text.";
    case ClipboardRead::TooLarge:
      return "The clipboard text is larger than " + std::to_string(kForeignTextMaxBytes >> 20) + " MB.";
    default: return {};
  }
}

bool ReadClipboardText1251(TCodePageFit& Out) {
  Out = TCodePageFit{};
  // The text format the owner gave is listed first, those made from it after.
  UINT Given = 0;
  for (UINT F = EnumClipboardFormats(0); F != 0 && Given == 0; F = EnumClipboardFormats(F))
    if (F == CF_TEXT || F == CF_UNICODETEXT || F == CF_OEMTEXT) Given = F;
  if (Given == 0) return false;
  if (Given == CF_TEXT) {
    // Windows-1251 already: exact, and a large text of this program's is not copied twice.
    HANDLE H = GetClipboardData(CF_TEXT);
    const char* P = H ? static_cast<const char*>(GlobalLock(H)) : nullptr;
    if (!P) return false;
    Out.Text.assign(P, strnlen(P, GlobalSize(H)));
    GlobalUnlock(H);
    return true;
  }
  HANDLE H = GetClipboardData(CF_UNICODETEXT);
  const auto* P = H ? static_cast<const char16_t*>(GlobalLock(H)) : nullptr;
  if (!P) return false;
  const size_t Units = GlobalSize(H) / sizeof(char16_t);
  size_t Len = 0;
  while (Len < Units && P[Len]) ++Len;
  Out = Utf16ToCodePageCounted(kCodePage1251, std::u16string_view(P, Len));
  GlobalUnlock(H);
  return true;
}

}  // namespace klv::platform

namespace klv::platform::test {
void ForeignClipboard(const std::string& utf8, ClipboardRead result) {
  headless::SetForeignClipboardText(utf8, result);
}
std::string NativeClipboardItem(const std::string& mime) { return headless::NativeClipboardItem(mime); }
void ForeignClipboardItems(const std::vector<std::pair<std::string, std::string>>& items, const std::string* utf8) {
  std::vector<Backend::ClipboardItem> v;
  for (const auto& [mime, data] : items) v.push_back({mime, data});
  headless::SetForeignClipboardItems(utf8, std::move(v));
}
int BeepCount() { return headless::BeepCount(); }
int NativeActivationRequests() { return headless::NativeActivationRequests(); }
void NativeFocus(HWND hwnd, bool gained) { input::FocusEvent(hwnd, gained); }
void SetClipboardManager(bool Running, bool Accepts) { headless::SetClipboardManager(Running, Accepts); }
std::string ClipboardManagerSaved() { return headless::ClipboardManagerSaved(); }
void SetLockKeys(bool capsLock, bool numLock, bool scrollLock) { headless::SetLockKeys(capsLock, numLock, scrollLock); }
bool NativeShape(HWND hwnd, std::vector<RECT>* rects) {
  headless::NativeWindowState s;
  if (!headless::NativeWindow(hwnd, &s) || !s.shaped) return false;
  if (rects) *rects = s.shape;
  return true;
}
}  // namespace klv::platform::test

// Input contexts of windows and the text input methods commit (platform/win32_imm.h): the
// display's committed text becomes WM_IME_COMPOSITION for the focused window, its result
// kept in the window's context while the message is handled; the default handling types
// it as characters. What Windows-1251 cannot hold is never typed as something else.
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/CodePages.h"
#include "platform/backend/Backend.h"
#include "platform/user_internal.h"
#include "platform/win32.h"
#include "platform/win32_imm.h"

using namespace klv::platform;
using namespace klv::platform::user;

namespace {

struct ImeContext {
  std::deque<std::string> pending;  // committed, UTF-8, their messages not yet dispatched
  std::string result;               // UTF-8, the result of the message being handled
  COMPOSITIONFORM form;
  LOGFONTA font{};
  bool hasFont = false;
  bool open = true;       // the input method composes the window's keys
  bool detached = false;  // the context was taken away: no input method for the window
};

std::mutex gImeMu;
std::map<HWND, ImeContext>& Contexts() {
  static std::map<HWND, ImeContext> C;
  return C;
}

// The context of a live window, made on first use; contexts of windows gone are dropped.
ImeContext* ContextOf(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  auto& C = Contexts();
  for (auto It = C.begin(); It != C.end();) It = IsWindow(It->first) ? std::next(It) : C.erase(It);
  return &C[hwnd];
}

HWND HwndOf(HIMC himc) { return reinterpret_cast<HWND>(himc); }

}  // namespace

namespace klv::platform::user {

// Cooks committed text for the focused window of queue q: the start, the composition with
// its result (kImeResultMessage marks it), the end.
void CookCommittedText(ThreadQueue& q, const std::string& utf8, DWORD time) {
  HWND target = q.focus ? q.focus : q.active;
  if (!target || utf8.empty()) return;
  {
    std::lock_guard<std::mutex> lk(gImeMu);
    ImeContext* c = ContextOf(target);
    if (!c) return;
    c->pending.push_back(utf8);
  }
  const TCodePageFit fit = Utf8ToCodePageCounted(1251, utf8);
  const WPARAM first = fit.Text.empty() ? 0 : static_cast<unsigned char>(fit.Text[0]);
  q.cookedInput.push_back(MSG{target, WM_IME_STARTCOMPOSITION, 0, 0, time, G().cursorPos});
  q.cookedInput.push_back(
      MSG{target, WM_IME_COMPOSITION, first, GCS_RESULTSTR, time, G().cursorPos, kImeResultMessage});
  q.cookedInput.push_back(MSG{target, WM_IME_ENDCOMPOSITION, 0, 0, time, G().cursorPos});
}

void TakeCommittedText(HWND hwnd) {
  std::lock_guard<std::mutex> lk(gImeMu);
  ImeContext* c = ContextOf(hwnd);
  if (!c || c->pending.empty()) return;
  c->result = std::move(c->pending.front());
  c->pending.pop_front();
}

bool ImeDefaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  result = 0;
  if (msg == WM_IME_CHAR) {
    // A character of committed text, as a key would have typed it.
    PostMessage(hwnd, WM_CHAR, wParam, lParam);
    return true;
  }
  if (msg != WM_IME_COMPOSITION) return false;
  if (!(lParam & GCS_RESULTSTR)) return true;
  std::string utf8;
  {
    std::lock_guard<std::mutex> lk(gImeMu);
    if (ImeContext* c = ContextOf(hwnd)) utf8 = c->result;
  }
  Window* w = FromHandle(hwnd);
  if (!w) return true;
  if (w->unicode) {
    const std::u16string units = Utf8ToUtf16(utf8).value_or(std::u16string());
    for (char16_t u : units) PostMessageMarked(hwnd, WM_CHAR, WPARAM(u), 1, kWideMessage);
    return true;
  }
  // One character at a time: what the code page lacks is left out with a beep, as a
  // key that types such a character is; the rest is typed.
  bool refused = false;
  for (size_t i = 0; i < utf8.size();) {
    size_t n = 1;
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b >= 0xF0)
      n = 4;
    else if (b >= 0xE0)
      n = 3;
    else if (b >= 0xC0)
      n = 2;
    const TCodePageFit one = Utf8ToCodePageCounted(1251, std::string_view(utf8).substr(i, n));
    i += n;
    if (one.Unfit > 0 || one.Text.size() != 1) {
      refused = true;
      continue;
    }
    PostMessage(hwnd, WM_IME_CHAR, WPARAM(static_cast<unsigned char>(one.Text[0])), 1);
  }
  if (refused) MessageBeep(0);
  return true;
}

}  // namespace klv::platform::user

namespace klv::platform::input {

void TextEvent(const std::string& utf8, DWORD time) {
  RawInput r;
  r.kind = RawInput::Text;
  r.str = utf8;
  r.time = time ? time : MsgTime();
  PushRawToForeground(r);
}

bool InputMethodWanted() {
  const HWND focus = ForegroundFocus();
  if (!focus) return true;
  std::lock_guard<std::mutex> lk(gImeMu);
  const auto& C = Contexts();
  const auto it = C.find(focus);
  return it == C.end() || (!it->second.detached && it->second.open);
}

}  // namespace klv::platform::input

HIMC ImmGetContext(HWND hwnd) {
  std::lock_guard<std::mutex> lk(gImeMu);
  ImeContext* c = ContextOf(hwnd);
  return c && !c->detached ? reinterpret_cast<HIMC>(hwnd) : nullptr;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC himc) {
  std::lock_guard<std::mutex> lk(gImeMu);
  ImeContext* c = ContextOf(hwnd);
  if (!c) return nullptr;
  // A window has its one context: only its own can be given back.
  if (himc && HwndOf(himc) != hwnd) return nullptr;
  HIMC had = c->detached ? nullptr : reinterpret_cast<HIMC>(hwnd);
  c->detached = himc == nullptr;
  return had;
}

BOOL ImmGetOpenStatus(HIMC himc) {
  std::lock_guard<std::mutex> lk(gImeMu);
  ImeContext* c = ContextOf(HwndOf(himc));
  return c && !c->detached && c->open ? TRUE : FALSE;
}

BOOL ImmSetOpenStatus(HIMC himc, BOOL open) {
  const HWND hwnd = HwndOf(himc);
  {
    std::lock_guard<std::mutex> lk(gImeMu);
    ImeContext* c = ContextOf(hwnd);
    if (!c || c->detached) return FALSE;
    if (c->open == (open != FALSE)) return TRUE;
    c->open = open != FALSE;
  }
  SendMessage(hwnd, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
  return TRUE;
}

BOOL ImmReleaseContext(HWND hwnd, HIMC himc) { return hwnd && HwndOf(himc) == hwnd ? TRUE : FALSE; }

namespace {
template <class Form>
LONG CopyOut(const Form& text, LPVOID buf, DWORD size) {
  const DWORD bytes = DWORD(text.size() * sizeof(text[0]));
  if (!buf || size == 0) return LONG(bytes);
  const DWORD n = std::min(bytes, size) / DWORD(sizeof(text[0])) * DWORD(sizeof(text[0]));
  std::memcpy(buf, text.data(), n);
  return LONG(n);
}
std::string ResultOf(HIMC himc, DWORD index, bool& ok) {
  std::lock_guard<std::mutex> lk(gImeMu);
  ImeContext* c = ContextOf(HwndOf(himc));
  ok = c && index == GCS_RESULTSTR;
  return ok ? c->result : std::string();
}
}  // namespace

LONG ImmGetCompositionStringA(HIMC himc, DWORD index, LPVOID buf, DWORD size) {
  bool ok = false;
  const std::string utf8 = ResultOf(himc, index, ok);
  if (!ok) return IMM_ERROR_GENERAL;
  return CopyOut(Utf8ToCodePageCounted(1251, utf8).Text, buf, size);
}

LONG ImmGetCompositionStringW(HIMC himc, DWORD index, LPVOID buf, DWORD size) {
  bool ok = false;
  const std::string utf8 = ResultOf(himc, index, ok);
  if (!ok) return IMM_ERROR_GENERAL;
  return CopyOut(Utf8ToUtf16(utf8).value_or(std::u16string()), buf, size);
}

BOOL ImmSetCompositionWindow(HIMC himc, const COMPOSITIONFORM* form) {
  if (!form) return FALSE;
  const HWND hwnd = HwndOf(himc);
  {
    std::lock_guard<std::mutex> lk(gImeMu);
    ImeContext* c = ContextOf(hwnd);
    if (!c) return FALSE;
    c->form = *form;
  }
  if (form->dwStyle & (CFS_POINT | CFS_RECT)) {
    // The display wants the spot in the terms of the top-level window it knows.
    const HWND top = GetAncestor(hwnd, GA_ROOT);
    POINT pt = form->ptCurrentPos;
    ClientToScreen(hwnd, &pt);
    RECT tr{};
    GetWindowRect(top, &tr);
    int lineHeight = 0;
    {
      std::lock_guard<std::mutex> lk(gImeMu);
      ImeContext* c = ContextOf(hwnd);
      if (c && c->hasFont) lineHeight = c->font.lfHeight < 0 ? -c->font.lfHeight : c->font.lfHeight;
    }
    GetBackend().SetInputSpot(top, POINT{pt.x - tr.left, pt.y - tr.top}, lineHeight);
  }
  return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC himc, COMPOSITIONFORM* form) {
  std::lock_guard<std::mutex> lk(gImeMu);
  ImeContext* c = ContextOf(HwndOf(himc));
  if (!c || !form) return FALSE;
  *form = c->form;
  return TRUE;
}

BOOL ImmSetCompositionFontA(HIMC himc, const LOGFONTA* font) {
  std::lock_guard<std::mutex> lk(gImeMu);
  ImeContext* c = ContextOf(HwndOf(himc));
  if (!c || !font) return FALSE;
  c->font = *font;
  c->hasFont = true;
  return TRUE;
}

BOOL ImmGetCompositionFontA(HIMC himc, LOGFONTA* font) {
  std::lock_guard<std::mutex> lk(gImeMu);
  ImeContext* c = ContextOf(HwndOf(himc));
  if (!c || !font || !c->hasFont) return FALSE;
  *font = c->font;
  return TRUE;
}

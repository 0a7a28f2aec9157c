// UTF-16 windows: the wide entry points (platform/win32_unicode.h) and the conversion of
// text and character messages between an 8-bit caller and a UTF-16 window (and back).
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/CodePages.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

// Lets 8-bit and UTF-16 callers and windows work together by converting text and character
// messages where the two sides differ. CallProc takes the messages of 8-bit callers and CallProcW
// those of wide ones; each compares its side with the window's unicode flag, converts if needed
// and ends in CallProcRaw. The wide entry points below translate names to Windows-1251 and go
// through the 8-bit class and window code. A window keeps its text in Windows-1251, and a UTF-16
// window also keeps the exact text in wtext.
bool IsCharMessage(UINT msg) {
  return msg == WM_CHAR || msg == WM_SYSCHAR || msg == WM_DEADCHAR || msg == WM_SYSDEADCHAR;
}

// AnsiToWide and WideToAnsi treat whatever they have no case for as a character, so a message
// added here needs its own case in both or its wParam is rewritten.
bool IsConvertedMessage(UINT msg) {
  return msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH || msg == EM_REPLACESEL ||
         IsCharMessage(msg);
}

std::string WideToAnsiLossy(std::u16string_view s) { return Utf16ToCp1251Lossy(s); }

void SetWindowUnicode(Window* w, bool unicode) {
  // Returning when nothing changes also protects wtext: rebuilding it from the Windows-1251 copy
  // would lose the characters that code page cannot hold.
  if (!w || w->unicode == unicode) return;
  if (unicode) w->wtext = Cp1251ToUtf16(w->text);
  w->unicode = unicode;
  if (!unicode) w->wtext.clear();
}

namespace {

// The window's whole text as its procedure gives it in the other form.
std::u16string WideTextOf(Window* w) {
  // Asked through CallProcRaw, so the procedure answers in its own form; CallProc would convert
  // again and come back here.
  const LRESULT n = CallProcRaw(w, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0) return {};
  std::u16string buf(static_cast<size_t>(n) + 1, u'\0');
  const LRESULT got = CallProcRaw(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  // The procedure's answer is not relied on: a negative or too large count is clamped. With n = 5
  // the buffer has 6 units, and an answer of 5 cuts off the terminator.
  buf.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, n)));
  return buf;
}

// The 8-bit twin of WideTextOf: lengths here are bytes, and the same clamp applies.
std::string AnsiTextOf(Window* w) {
  const LRESULT n = CallProcRaw(w, WM_GETTEXTLENGTH, 0, 0);
  if (n <= 0) return {};
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  const LRESULT got = CallProcRaw(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, n)));
  return buf;
}

// An 8-bit caller's message for a UTF-16 window.
LRESULT AnsiToWide(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT:
    case EM_REPLACESEL: {
      // A null pointer is passed on as it is, since no string can be built from it.
      if (!lp) return CallProcRaw(w, msg, wp, lp);
      const std::u16string t = Cp1251ToUtf16(reinterpret_cast<const char*>(lp));
      // The converted text lives only until this call returns, so the procedure has to copy what
      // it wants to keep.
      return CallProcRaw(w, msg, wp, reinterpret_cast<LPARAM>(t.c_str()));
    }
    case WM_GETTEXT: {
      // A size of 0 leaves no room even for the terminator, and wp - 1 below would wrap round to a
      // huge count.
      if (!lp || wp == 0) return 0;
      const std::string a = WideToAnsiLossy(WideTextOf(w));
      // The size includes the terminator: for "Hello" and wp = 4, three bytes are copied, the zero
      // goes to index 3 and 3 is returned.
      const size_t n = std::min<size_t>(wp - 1, a.size());
      std::memcpy(reinterpret_cast<char*>(lp), a.data(), n);
      reinterpret_cast<char*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    // Measured on the converted text, the same string WM_GETTEXT copies from, so both agree even
    // if the conversion changes the length.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(WideToAnsiLossy(WideTextOf(w)).size());
    default: {  // characters
      const char b = static_cast<char>(wp & 0xFF);
      const std::u16string c = Cp1251ToUtf16(std::string_view(&b, 1));
      // Only the low 16 bits are replaced by the UTF-16 unit; higher bits stay. The byte 0xC0, for
      // example, becomes 0x0410.
      return CallProcRaw(w, msg, (wp & ~static_cast<WPARAM>(0xFFFF)) | c[0], lp);
    }
  }
}

// A wide caller's message for an 8-bit window.
LRESULT WideToAnsi(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT:
    case EM_REPLACESEL: {
      if (!lp) return CallProcRaw(w, msg, wp, lp);
      const std::string t = WideToAnsiLossy(reinterpret_cast<LPCWSTR>(lp));
      return CallProcRaw(w, msg, wp, reinterpret_cast<LPARAM>(t.c_str()));
    }
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      const std::u16string t = Cp1251ToUtf16(AnsiTextOf(w));
      const size_t n = std::min<size_t>(wp - 1, t.size());
      std::memcpy(reinterpret_cast<char16_t*>(lp), t.data(), n * sizeof(char16_t));
      reinterpret_cast<char16_t*>(lp)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    // Each Windows-1251 byte becomes one UTF-16 unit, so the byte count is already the wide length
    // and no text has to be fetched.
    case WM_GETTEXTLENGTH: return CallProcRaw(w, msg, wp, lp);
    default: {  // characters: the second half of a pair says nothing more
      const char16_t c = static_cast<char16_t>(wp & 0xFFFF);
      // 0xDC00 to 0xDFFF are low surrogates. Dropping them here makes a pair reach the procedure
      // as one character message instead of two.
      if (c >= 0xDC00 && c < 0xE000) return 0;
      const std::string b = WideToAnsiLossy(std::u16string_view(&c, 1));
      // The cast to unsigned char matters for bytes from 0x80 up: where char is signed, 0xC0 would
      // be sign-extended and set all the higher bits of wParam.
      return CallProcRaw(w, msg, (wp & ~static_cast<WPARAM>(0xFFFF)) | static_cast<unsigned char>(b[0]), lp);
    }
  }
}

// A Windows-1251 name of a class, or nothing when the code page cannot hold it.
bool AnsiName(LPCWSTR name, std::string& out) {
  if (!name) return false;
  // An atom has no text to convert: out stays empty and NamePointer later passes the atom through.
  if (IS_INTRESOURCE(name)) return true;
  // The strict conversion, not the lossy one: a name with replaced characters could match a
  // different class.
  const std::optional<std::string> a = Utf16ToCp1251(name);
  if (!a) return false;
  out = *a;
  return true;
}

// For a real name the result points into ansi, so that string must outlive every use of the
// pointer.
LPCSTR NamePointer(LPCWSTR name, const std::string& ansi) {
  return IS_INTRESOURCE(name) ? reinterpret_cast<LPCSTR>(name) : ansi.c_str();
}

}  // namespace

LRESULT CallProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The window's form is looked up for each message, so a change by SetWindowUnicode takes effect
  // with the next one.
  if (w && w->unicode && IsConvertedMessage(msg)) return AnsiToWide(w, msg, wParam, lParam);
  return CallProcRaw(w, msg, wParam, lParam);
}

LRESULT CallProcW(Window* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (w && !w->unicode && IsConvertedMessage(msg)) return WideToAnsi(w, msg, wParam, lParam);
  return CallProcRaw(w, msg, wParam, lParam);
}

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc) return 0;
  std::string name, menu;
  // A menu name is optional and checked only when given; a class name is required, so null fails
  // here.
  if (!AnsiName(wc->lpszClassName, name) || (wc->lpszMenuName && !AnsiName(wc->lpszMenuName, menu))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEXA a{};
  a.cbSize = sizeof a;
  a.style = wc->style;
  a.lpfnWndProc = wc->lpfnWndProc;
  a.cbClsExtra = wc->cbClsExtra;
  a.cbWndExtra = wc->cbWndExtra;
  a.hInstance = wc->hInstance;
  a.hIcon = wc->hIcon;
  a.hCursor = wc->hCursor;
  a.hbrBackground = wc->hbrBackground;
  a.lpszMenuName = wc->lpszMenuName ? NamePointer(wc->lpszMenuName, menu) : nullptr;
  a.lpszClassName = NamePointer(wc->lpszClassName, name);
  a.hIconSm = wc->hIconSm;
  std::lock_guard<std::recursive_mutex> lk(G().m);  // nobody finds the class before it is marked
  const ATOM atom = RegisterClassExA(&a);
  // Atom 0 means the registration failed and there is no class to mark.
  if (atom)
    for (auto& c : G().classes)
      if (c->atom == atom) c->unicode = true;
  return atom;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc) return 0;
  // Zeroed first, so the small icon, which WNDCLASSW does not have, stays null.
  WNDCLASSEXW ex{};
  ex.cbSize = sizeof ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassExW(&ex);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
  std::string name;
  if (!AnsiName(className, name)) {
    SetLastError(1411);  // ERROR_CLASS_DOES_NOT_EXIST
    return FALSE;
  }
  return UnregisterClass(NamePointer(className, name), instance);
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, WNDCLASSW* wc) {
  std::string name;
  // A name Windows-1251 cannot hold is reported like a class that was not found, without a search.
  WndClass* c = AnsiName(className, name) ? FindClass(NamePointer(className, name), instance) : nullptr;
  if (!c || !wc) {
    SetLastError(1411);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lk(G().m);
  // The caller gets pointers into the class, not copies. Converting only while the cached string
  // is empty keeps pointers handed out earlier valid on later calls.
  if (c->wideName.empty()) c->wideName = Cp1251ToUtf16(c->name);
  if (c->wideMenuName.empty()) c->wideMenuName = Cp1251ToUtf16(c->menuName);
  wc->style = c->style;
  wc->lpfnWndProc = c->proc;
  wc->cbClsExtra = c->cbClsExtra;
  wc->cbWndExtra = c->cbWndExtra;
  wc->hInstance = c->instance;
  wc->hIcon = c->icon;
  wc->hCursor = c->cursor;
  wc->hbrBackground = c->background;
  wc->lpszMenuName = c->menuName.empty() ? nullptr : c->wideMenuName.c_str();
  wc->lpszClassName = c->wideName.c_str();
  return TRUE;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  std::string name;
  if (!AnsiName(className, name)) {
    SetLastError(1407);  // ERROR_CANNOT_FIND_WND_CLASS
    return nullptr;
  }
  // A null or integer window name is passed on as null in both forms, which keeps it distinct from
  // an empty title.
  const bool named = windowName && !IS_INTRESOURCE(windowName);
  const std::u16string wideName = named ? std::u16string(windowName) : std::u16string();
  // Loss is acceptable here, unlike in the class name: the exact title travels beside it as
  // wideName.
  const std::string ansiName = WideToAnsiLossy(wideName);
  return CreateWindowWith(exStyle, NamePointer(className, name), named ? ansiName.c_str() : nullptr,
                          named ? &wideName : nullptr, style, x, y, width, height, parent, menu, instance, param);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A queued character is just a number: 0xC0 is U+0410 in Windows-1251 but U+00C0 in UTF-16. The
  // mark tells which form was posted.
  return PostMessageMarked(hwnd, msg, wParam, lParam, IsCharMessage(msg) ? kWideMessage : 0);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  // Called directly, with no conversion: the message must already be in the form proc expects.
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FromHandle(hwnd);
  if (!w) return 0;
  // Used for both the text and its length, so the two agree; an 8-bit window's text is converted
  // on each request.
  const auto wideText = [w] { return w->unicode ? w->wtext : Cp1251ToUtf16(w->text); };
  switch (msg) {
    case WM_NCCREATE:
    case WM_SETTEXT: {
      LPCWSTR text = nullptr;
      if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // With no title there is nothing to store, but the answer must still be TRUE, because
        // FALSE to WM_NCCREATE stops the creation.
        if (!cs || !cs->lpszName || IS_INTRESOURCE(cs->lpszName)) return TRUE;
        text = cs->lpszName;
      } else {
        text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      }
      const std::u16string t(text);
      const std::string a = WideToAnsiLossy(t);
      // During creation the 8-bit text is only stored; a later change goes through DefWindowProc.
      if (msg == WM_NCCREATE)
        w->text = a;
      else
        DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a.c_str()));  // the caption as usual
      if (w->unicode) {
        w->wtext = t;
        // Done after the 8-bit handling, so the exact title is the last one set. Without a native
        // window, or if the text does not convert to UTF-8, this is skipped.
        if (w->nativeCreated) {
          const std::optional<std::string> u = Utf16ToUtf8(t);
          if (u) GetBackend().SetNativeTitle(hwnd, *u);
        }
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      const std::u16string t = wideText();
      // wParam counts UTF-16 units, not bytes: with wParam = 4 and a longer text, 3 units (6
      // bytes) are copied and the terminator goes to index 3.
      const size_t n = std::min<size_t>(wParam - 1, t.size());
      std::memcpy(reinterpret_cast<char16_t*>(lParam), t.data(), n * sizeof(char16_t));
      reinterpret_cast<char16_t*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(wideText().size());
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
  // Null is sent as an empty string, so it clears the text and the procedure gets a valid pointer.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) != 0;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so the caller reads an empty string even if the window is gone or its procedure
  // writes nothing.
  buffer[0] = 0;
  return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetWindowLongPtr(hwnd, index); }

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  const LONG_PTR old = SetWindowLongPtr(hwnd, index, value);
  // A procedure set through the wide call is taken to expect UTF-16, so from now on messages from
  // 8-bit callers are converted for it.
  if (index == GWLP_WNDPROC) SetWindowUnicode(FromHandle(hwnd), true);
  return old;
}

LONG GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
  // Sent through SetWindowLongPtrW because only that path switches the window to UTF-16; other
  // indexes need no such step.
  if (index == GWLP_WNDPROC) return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
  return SetWindowLong(hwnd, index, value);
}

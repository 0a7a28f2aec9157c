// The X input method of the locale for the x11 backend: XOpenIM of the locale's method
// (the local Compose tables and dead keys with no server; IBus or fcitx through XIM when
// one runs), an input context per top-level window that has the focus, XFilterEvent for
// the keys of a sequence, and Xutf8LookupString for what it commits, which goes to the
// window layer as committed text (input::TextEvent).
#include <clocale>
#include <cstring>
#include <string>

#include "platform/backend/x11/X11BackendImpl.h"

namespace klv::platform::x11 {

namespace {
bool IsUtf8Locale(const char* name) {
  if (!name) return false;
  const std::string n(name);
  return n.find("UTF-8") != std::string::npos || n.find("utf8") != std::string::npos ||
         n.find("UTF8") != std::string::npos || n.find("utf-8") != std::string::npos;
}
}  // namespace

void X11Backend::OpenInputMethod() {
  // The method is chosen by the locale of the environment: the program itself keeps the
  // locale it runs in, so the character type locale is only lent for the opening. A locale
  // with no Unicode (the bare C locale) would compose Latin-1 alone: the Unicode form of
  // the C locale stands in for it.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr) ? std::setlocale(LC_CTYPE, nullptr) : "C";
  const char* env = std::setlocale(LC_CTYPE, "");
  if (!IsUtf8Locale(env) || !XSupportsLocale()) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8") || !XSupportsLocale()) std::setlocale(LC_CTYPE, env ? env : "C");
  }
  if (XSupportsLocale()) {
    XSetLocaleModifiers("");
    im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
    if (!im_) {
      // The server XMODIFIERS names does not run: the local tables still compose.
      XSetLocaleModifiers("@im=none");
      im_ = XOpenIM(dpy_, nullptr, nullptr, nullptr);
    }
  }
  if (im_) {
    XIMStyles* styles = nullptr;
    if (!XGetIMValues(im_, XNQueryInputStyle, &styles, nullptr) && styles) {
      // Over the spot when the method draws pre-edit text at a place we give, else the
      // method's own window, else no pre-edit at all.
      const XIMStyle wanted[] = {XIMPreeditPosition | XIMStatusNothing, XIMPreeditNothing | XIMStatusNothing,
                                 XIMPreeditNone | XIMStatusNone, XIMPreeditNothing | XIMStatusNone,
                                 XIMPreeditNone | XIMStatusNothing};
      for (XIMStyle w : wanted) {
        for (unsigned short i = 0; i < styles->count_styles && !imStyle_; ++i)
          if (styles->supported_styles[i] == w) imStyle_ = w;
        if (imStyle_) break;
      }
      XFree(styles);
    }
    if (imStyle_ & XIMPreeditPosition) {
      char** missing = nullptr;
      int missingCount = 0;
      char* def = nullptr;
      imFontSet_ = XCreateFontSet(dpy_, "-*-*-medium-r-normal--*-120-*-*-*-*-*-*,*", &missing, &missingCount, &def);
      if (missing) XFreeStringList(missing);
      if (!imFontSet_) imStyle_ = XIMPreeditNothing | XIMStatusNothing;
    }
    if (!imStyle_) {
      XCloseIM(im_);
      im_ = nullptr;
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

void X11Backend::CloseInputMethod() {
  for (auto& [w, ic] : ics_) XDestroyIC(ic);
  ics_.clear();
  if (imFontSet_) XFreeFontSet(dpy_, imFontSet_);
  imFontSet_ = nullptr;
  if (im_) XCloseIM(im_);
  im_ = nullptr;
}

XIC X11Backend::InputContextOf(Window w, bool create) {
  if (!im_ || !w) return nullptr;
  auto it = ics_.find(w);
  if (it != ics_.end()) return it->second;
  if (!create) return nullptr;
  XIC ic = nullptr;
  if (imStyle_ & XIMPreeditPosition) {
    const XPoint spot = imSpots_.count(w) ? imSpots_[w] : XPoint{0, 0};
    XVaNestedList pre = XVaCreateNestedList(0, XNSpotLocation, &spot, XNFontSet, imFontSet_, nullptr);
    ic = XCreateIC(im_, XNInputStyle, imStyle_, XNClientWindow, w, XNFocusWindow, w, XNPreeditAttributes, pre, nullptr);
    XFree(pre);
  } else {
    ic = XCreateIC(im_, XNInputStyle, imStyle_, XNClientWindow, w, XNFocusWindow, w, nullptr);
  }
  if (!ic) return nullptr;
  // The events the method wants of the window besides ours.
  unsigned long filter = 0;
  if (!XGetICValues(ic, XNFilterEvents, &filter, nullptr) && filter) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy_, w, &a)) XSelectInput(dpy_, w, a.your_event_mask | long(filter));
  }
  ics_[w] = ic;
  return ic;
}

void X11Backend::FocusInputContext(Window w, bool focused) {
  std::lock_guard<std::mutex> lock(mu_);
  if (XIC ic = InputContextOf(w, focused)) focused ? XSetICFocus(ic) : XUnsetICFocus(ic);
}

void X11Backend::ForgetInputContext(Window w) {
  std::lock_guard<std::mutex> lock(mu_);
  imSpots_.erase(w);
  auto it = ics_.find(w);
  if (it == ics_.end()) return;
  XDestroyIC(it->second);
  ics_.erase(it);
}

bool X11Backend::FilterInputEvent(XEvent& ev) {
  if (!im_) return false;
  // Keys of a window whose input method is closed or taken away go on as they are.
  if ((ev.type == KeyPress || ev.type == KeyRelease) && !input::InputMethodWanted()) return false;
  return XFilterEvent(&ev, None) == True;
}

bool X11Backend::CommitFromKey(XKeyEvent& ev) {
  if (!input::InputMethodWanted()) return false;
  XIC ic = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ic = InputContextOf(ev.window, false);
  }
  if (!ic) return false;
  char buf[256];
  KeySym sym = NoSymbol;
  Status status = 0;
  int n = Xutf8LookupString(ic, &ev, buf, int(sizeof buf) - 1, &sym, &status);
  std::string text;
  if (status == XBufferOverflow && n > 0) {
    text.resize(size_t(n));
    n = Xutf8LookupString(ic, &ev, text.data(), n, &sym, &status);
    text.resize(n > 0 ? size_t(n) : 0);
  } else if (n > 0) {
    text.assign(buf, size_t(n));
  }
  // What the method made of several keys (a Compose sequence, a dead key and its letter)
  // or sent from a server comes on a key event of no physical key, or as text alone; a
  // key that types what it always does goes on as a key.
  const bool committed = (ev.keycode == 0 && status != XLookupNone) || status == XLookupChars;
  if (!committed) return false;
  if (!text.empty()) input::TextEvent(text, DWORD(ev.time));
  return true;
}

void X11Backend::SetInputSpot(HWND hwnd, POINT windowPt, int lineHeight) {
  const Window w = XWindowOf(hwnd);
  if (!w) return;
  std::lock_guard<std::mutex> lock(mu_);
  // The spot is the baseline's start: below the caret's top by a line.
  XPoint spot{short(windowPt.x), short(windowPt.y + (lineHeight > 0 ? lineHeight : 0))};
  imSpots_[w] = spot;
  XIC ic = InputContextOf(w, false);
  if (!ic || !(imStyle_ & XIMPreeditPosition)) return;
  XVaNestedList pre = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  XSetICValues(ic, XNPreeditAttributes, pre, nullptr);
  XFree(pre);
  XFlush(dpy_);
}

}  // namespace klv::platform::x11

// The predefined "Static" and "Edit" (single line) window classes.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "platform/CodePages.h"
#include "platform/TextEditCore.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {

HWND ParentOf(HWND h) { return GetParent(h); }

// Sends WM_COMMAND with the control ID in the low word and the code in the high word. SendMessage
// is synchronous, so the parent's handler has run by the time this returns. Windows without
// WS_CHILD are skipped because they have no control ID to report.
void Notify(HWND h, WORD code) {
  HWND p = ParentOf(h);
  if (p && (GetWindowLong(h, GWL_STYLE) & WS_CHILD))
    SendMessage(p, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Asks the parent for the colours (WM_CTLCOLOR...); DefWindowProc answers when it does not.
HBRUSH CtlColor(HWND h, HDC dc, UINT msg) {
  HWND p = ParentOf(h);
  LRESULT r = p ? SendMessage(p, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h))
                : DefWindowProc(h, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h));
  // A parent that answers 0 has given no brush, so the default colours are used.
  if (!r) r = DefWindowProc(h, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h));
  return reinterpret_cast<HBRUSH>(r);
}

// ---------------------------------------------------------------------------------------
// Static

struct StaticData {
  // Borrowed handles: WM_NCDESTROY frees the StaticData but neither the image nor the font, which
  // stay with whoever set them.
  HANDLE image = nullptr;
  HFONT font = nullptr;
};

LRESULT StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_NCCREATE has stored the data and again after WM_NCDESTROY, hence the checks of d
  // below.
  auto* d = reinterpret_cast<StaticData*>(GetWindowLongPtr(h, 0));
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  DWORD type = style & SS_TYPEMASK;
  switch (msg) {
    // Breaks out to DefWindowProc, whose result lets the creation go on.
    case WM_NCCREATE: SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(new StaticData)); break;
    case WM_NCDESTROY:
      delete d;
      SetWindowLongPtr(h, 0, 0);
      break;
    // HTTRANSPARENT passes the mouse on to the window underneath, so without SS_NOTIFY a click on
    // the label reaches the parent as its own.
    case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (style & SS_NOTIFY) Notify(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) Notify(h, STN_DBLCLK);
      return 0;
    case WM_SETFONT:
      if (d) d->font = reinterpret_cast<HFONT>(wp);
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProc(h, msg, wp, lp);
      InvalidateRect(h, nullptr, TRUE);
      return r;
    }
    case STM_SETIMAGE:
    case STM_SETICON: {
      HANDLE old = d ? d->image : nullptr;
      // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The previous handle is
      // returned so that the caller can free it.
      if (d) d->image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : lp);
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON: return d ? reinterpret_cast<LRESULT>(d->image) : 0;
    case WM_ERASEBKGND: return 1;  // painted with the text
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      // The parent may set the text colour of dc while it answers, so this has to come before the
      // text is drawn. The grey for a disabled control is set later and overrides it.
      HBRUSH bg = CtlColor(h, dc, WM_CTLCOLORSTATIC);
      switch (type) {
        case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
        case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW)); break;
        case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DHILIGHT)); break;
        case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); break;
        case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW)); break;
        case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DHILIGHT)); break;
        case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
        case SS_OWNERDRAW: {
          DRAWITEMSTRUCT di{};
          di.CtlType = ODT_STATIC;
          di.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
          di.itemAction = ODA_DRAWENTIRE;
          di.hwndItem = h;
          di.hDC = dc;
          di.rcItem = r;
          SendMessage(ParentOf(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
          break;
        }
        case SS_ICON:
        case SS_BITMAP: {
          if (bg) FillRect(dc, &r, bg);
          if (d && d->image) {
            if (type == SS_ICON) {
              // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
              DrawIconEx(dc, 0, 0, static_cast<HICON>(d->image), 0, 0, 0, nullptr, DI_NORMAL);
            } else {
              HDC mem = CreateCompatibleDC(dc);
              // A bitmap can be selected into one DC at a time, so it is deselected again before
              // the memory DC is deleted.
              HGDIOBJ old = SelectObject(mem, d->image);
              BITMAP bm{};
              GetObject(d->image, sizeof bm, &bm);
              // A 40 pixel wide bitmap in a 100 pixel client area starts at (100 - 40) / 2 = 30. A
              // bitmap larger than the client area gets a negative start and is cropped on both
              // sides.
              int x = (style & SS_CENTERIMAGE) ? (r.right - bm.bmWidth) / 2 : 0;
              int y = (style & SS_CENTERIMAGE) ? (r.bottom - bm.bmHeight) / 2 : 0;
              BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
              SelectObject(mem, old);
              DeleteDC(mem);
            }
          }
          break;
        }
        default: {
          if (bg) FillRect(dc, &r, bg);
          // SS_LEFT has no branch of its own: it ends in the last else and wraps at words.
          // SS_CENTERIMAGE adds DT_SINGLELINE because DT_VCENTER has no effect on multi-line text.
          UINT fmt = DT_EXPANDTABS;
          if (type == SS_CENTER)
            fmt |= DT_CENTER | DT_WORDBREAK;
          else if (type == SS_RIGHT)
            fmt |= DT_RIGHT | DT_WORDBREAK;
          else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP)
            fmt |= DT_SINGLELINE;
          else
            fmt |= DT_WORDBREAK;
          if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
          if (style & SS_CENTERIMAGE) fmt |= DT_VCENTER | DT_SINGLELINE;
          if (style & SS_ENDELLIPSIS) fmt |= DT_END_ELLIPSIS;
          HGDIOBJ old = SelectObject(dc, d && d->font ? d->font : GetStockObject(DEFAULT_GUI_FONT));
          SetBkMode(dc, TRANSPARENT);
          if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
          Window* w = FromHandle(h);
          if (w) DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &r, fmt);
          SelectObject(dc, old);
        }
      }
      // Drawn last, so that the fill above does not cover the edge.
      if (style & SS_SUNKEN) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
  }
  return DefWindowProc(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------------------
// Edit (single line)

constexpr size_t kDefaultEditLimit = 0x7FFFFFFE;

// The caret, selection, undo and limit are the shared editing core's; the text lives
// in the window (WM_GETTEXT reads it) and is copied there after every change.
struct EditData {
  // Holds a second copy of the window's text, and the two must stay equal. Edits go from the core
  // to the window in Changed; WM_NCCREATE and WM_SETTEXT go from the window to the core.
  TextEditCore core;
  int scroll = 0;  // pixels scrolled off to the left
  bool modified = false;
  // 0 shows the text itself. Another value is drawn in place of each character and also stops the
  // text from being copied or cut.
  char password = 0;
  HFONT font = nullptr;
  int leftMargin = 1, rightMargin = 1;
  bool tracking = false;
  bool settingText = false;
  EditData() { core.SetLimit(kDefaultEditLimit); }
};

EditData* EditOf(HWND h) { return reinterpret_cast<EditData*>(GetWindowLongPtr(h, 0)); }
std::string& TextOf(HWND h) { return FromHandle(h)->text; }

size_t SelMin(const EditData* d) { return d->core.SelStart(); }
size_t SelMax(const EditData* d) { return d->core.SelEnd(); }

// What is shown: the text or the password characters.
std::string Shown(HWND h, const EditData* d) {
  const std::string& t = TextOf(h);
  return d->password ? std::string(t.size(), d->password) : t;
}

// Measures the part of the shown text before `pos`, in the control's font. The result counts from
// the start of the text: callers add leftMargin and subtract scroll to get a client x. A `pos`
// past the end gives the full width.
int TextX(HWND h, EditData* d, size_t pos) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, d->font ? d->font : GetStockObject(DEFAULT_GUI_FONT));
  std::string s = Shown(h, d);
  SIZE sz{0, 0};
  GetTextExtentPoint32(dc, s.data(), static_cast<int>(std::min(pos, s.size())), &sz);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return sz.cx;
}

int LineHeight(HWND h, EditData* d) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectObject(dc, d->font ? d->font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return tm.tmHeight;
}

// Finds the gap between characters nearest to client x, by comparing with the middle of each
// character. With characters 10 pixels wide, a margin of 1 and no scroll, x = 14 gives target 13:
// it passes the middle of the first (5) but not of the second (15), so the result is 1. An x left
// of the text gives 0, one beyond it the text size.
size_t PosFromX(HWND h, EditData* d, int x) {
  const std::string& t = TextOf(h);
  int target = x - d->leftMargin + d->scroll;
  size_t best = 0;
  for (size_t i = 1; i <= t.size(); ++i) {
    int prev = TextX(h, d, i - 1), cur = TextX(h, d, i);
    if (target >= (prev + cur) / 2)
      best = i;
    else
      break;
  }
  return best;
}

void UpdateCaret(HWND h, EditData* d) {
  RECT r;
  GetClientRect(h, &r);
  int width = r.right - d->leftMargin - d->rightMargin;
  int cx = TextX(h, d, d->core.Caret());
  // Scrolls a quarter of the width further than needed, so that the view does not shift at every
  // key. With width 200 and scroll 0, a caret at 210 gives scroll 210 - 200 + 50 = 60. Moving back
  // to 40 then gives max(0, 40 - 50) = 0.
  if (cx - d->scroll > width) d->scroll = cx - width + width / 4;
  if (cx < d->scroll) d->scroll = std::max(0, cx - width / 4);
  if (!(GetWindowLong(h, GWL_STYLE) & ES_AUTOHSCROLL)) d->scroll = 0;
  // The caret is shared by the windows of the thread, so it is moved only while this control has
  // the focus.
  if (GetFocus() == h) {
    int lh = LineHeight(h, d);
    SetCaretPos(d->leftMargin + cx - d->scroll, std::max<int>(0, (r.bottom - lh) / 2));
  }
}

// Finishes an edit the core has already made. The window text is written before the notifications
// because the parent may read it with WM_GETTEXT while handling EN_UPDATE or EN_CHANGE.
void Changed(HWND h, EditData* d) {
  TextOf(h) = d->core.Text();
  d->modified = true;
  InvalidateRect(h, nullptr, TRUE);
  UpdateCaret(h, d);
  if (!d->settingText) {
    Notify(h, EN_UPDATE);
    Notify(h, EN_CHANGE);
  }
}

// Replaces the selection with `s` (filtered by the style) as typing does; false when
// nothing fits.
bool ReplaceSel(HWND h, EditData* d, std::string s, bool undoable) {
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  // One line: the text stops at the first line break.
  s = d->core.PasteText(s);
  // These conversions map one byte to one byte, so the length stays the same. The OEM round trip
  // comes first, and the case styles work on its result.
  for (char& c : s) {
    if (style & ES_OEMCONVERT) c = static_cast<char>(Cp1251ThroughOem(static_cast<unsigned char>(c)));
    if (style & ES_UPPERCASE) c = static_cast<char>(Cp1251Upper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE) c = static_cast<char>(Cp1251Lower(static_cast<unsigned char>(c)));
  }
  // One wrong character refuses the whole string: pasting "12a" inserts nothing and leaves the
  // selection as it was. An empty string passes, so deleting still works in a numeric field.
  if (style & ES_NUMBER) {
    for (char c : s)
      if (c < '0' || c > '9') {
        MessageBeep(0);
        return false;
      }
  }
  const TextEditCore::Typed r = d->core.TypeText(std::move(s), undoable);
  if (r.changed) Changed(h, d);
  // Sent whether or not part of the text went in. When both happen, EN_UPDATE and EN_CHANGE come
  // first.
  if (r.truncated) Notify(h, EN_MAXTEXT);
  return r.changed;
}

// The core is told whether this is a password field. An empty result returns before the clipboard
// is opened, so its present contents survive.
void CopySel(HWND h, EditData* d) {
  const std::string s = d->core.CopyText(d->password != 0);
  if (s.empty()) return;
  if (!OpenClipboard(h)) return;
  EmptyClipboard();
  // One byte more than the text, for the terminating zero that CF_TEXT requires.
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  std::memcpy(GlobalLock(m), s.c_str(), s.size() + 1);
  GlobalUnlock(m);
  // From here on the clipboard owns the memory, so it must not be freed or written to.
  SetClipboardData(CF_TEXT, m);
  CloseClipboard();
}

void Paste(HWND h, EditData* d) {
  // Checked here because ReplaceSel itself does not look at ES_READONLY.
  if (GetWindowLong(h, GWL_STYLE) & ES_READONLY) return;
  if (!OpenClipboard(h)) return;
  std::string s;
  if (HANDLE m = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(m));
    size_t n = GlobalSize(m);
    // The block may be larger than its text, or lack the terminating zero, so the search for the
    // end stops at the size of the block.
    if (p) s.assign(p, strnlen(p, n));
    GlobalUnlock(m);
  }
  // Closed before the edit, since ReplaceSel notifies the parent, and a handler there may want to
  // open the clipboard itself.
  CloseClipboard();
  ReplaceSel(h, d, s, true);
}

void MoveCaret(HWND h, EditData* d, size_t to, bool extend) {
  d->core.MoveCaret(to, extend);
  InvalidateRect(h, nullptr, TRUE);
  UpdateCaret(h, d);
}

// Selects from `anchor` to the caret (a key or a click that deletes or picks a range).
void SelectTo(HWND h, EditData* d, size_t anchor, size_t caret) {
  d->core.SetSel(anchor, caret);
  InvalidateRect(h, nullptr, TRUE);
  UpdateCaret(h, d);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  EditData* d = EditOf(h);
  DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
  // Read again from the window style for each message, so EM_SETREADONLY takes effect from the
  // next message on.
  bool readOnly = (style & ES_READONLY) != 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* nd = new EditData;
      if (style & ES_PASSWORD) nd->password = '*';
      SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(nd));
      LRESULT r = DefWindowProc(h, msg, wp, lp);  // takes the window name as the text
      // Without this the core would start empty, and the first edit would replace the initial text
      // through Changed.
      nd->core.SetText(TextOf(h));
      return r;
    }
    case WM_NCDESTROY:
      delete d;
      SetWindowLongPtr(h, 0, 0);
      break;
    // Asks a dialog to leave arrow keys and characters to the control. Tab and Enter are not
    // claimed and stay with the dialog. DLGC_HASSETSEL marks it as a control that understands
    // EM_SETSEL.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETTEXT: {
      if (!d) break;
      d->settingText = true;
      DefWindowProc(h, msg, wp, lp);
      std::string& t = TextOf(h);
      // DefWindowProc has stored the text as it came. `t` refers to that stored text, so cutting
      // it here corrects the window, and the core then receives the same string: "one\r\ntwo"
      // becomes "one" in both.
      t = d->core.PasteText(t);
      if (t.size() > d->core.Limit()) t.resize(d->core.Limit());
      d->core.SetText(t);
      d->scroll = 0;
      // Text set by the program does not count as a change by the user, although the parent is
      // still notified below.
      d->modified = false;
      InvalidateRect(h, nullptr, TRUE);
      UpdateCaret(h, d);
      d->settingText = false;
      Notify(h, EN_UPDATE);
      Notify(h, EN_CHANGE);
      return TRUE;
    }
    case WM_SETFONT:
      if (d) d->font = reinterpret_cast<HFONT>(wp);
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      // A read-only or disabled edit asks for the colours of a static, so the parent sees a
      // different message for it.
      bool gray = readOnly || !IsWindowEnabled(h);
      HBRUSH bg = CtlColor(h, dc, gray ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
      if (bg) FillRect(dc, &r, bg);
      if (d) {
        HGDIOBJ old = SelectObject(dc, d->font ? d->font : GetStockObject(DEFAULT_GUI_FONT));
        std::string s = Shown(h, d);
        int lh = LineHeight(h, d);
        int y = std::max<int>(0, (r.bottom - lh) / 2);
        int x0 = d->leftMargin - d->scroll;
        SetBkMode(dc, TRANSPARENT);
        if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        TextOut(dc, x0, y, s.data(), static_cast<int>(s.size()));
        bool showSel = GetFocus() == h || (style & ES_NOHIDESEL);
        // The full line is already drawn; the selected part is painted again over a highlight bar
        // and clipped to it. Shown returns as many characters as the text has, so the selection
        // offsets fit the password characters too.
        if (showSel && SelMin(d) != SelMax(d)) {
          int a = TextX(h, d, SelMin(d)), b = TextX(h, d, SelMax(d));
          RECT sr{x0 + a, y, x0 + b, y + lh};
          FillRect(dc, &sr, GetSysColorBrush(COLOR_HIGHLIGHT));
          SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
          ExtTextOut(dc, x0 + a, y, ETO_CLIPPED, &sr, s.data() + SelMin(d), static_cast<UINT>(SelMax(d) - SelMin(d)),
                     nullptr);
        }
        SelectObject(dc, old);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFOCUS:
      // A new caret starts hidden, so it is created, put in place and then shown. Its height comes
      // from the current font.
      CreateCaret(h, nullptr, 1, d ? LineHeight(h, d) : 13);
      if (d) UpdateCaret(h, d);
      ShowCaret(h);
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!d) break;
      // SetFocus runs WM_SETFOCUS before it returns, so the caret exists when the code below moves
      // it.
      if (GetFocus() != h) SetFocus(h);
      size_t p = PosFromX(h, d, GET_X_LPARAM(lp));
      if (msg == WM_LBUTTONDBLCLK) {
        // The search to the left starts one past the click, so that a click at the first letter of
        // a word stays in that word. In " word" with p = 1 it starts from 2. The minimum keeps p +
        // 1 within the text.
        SelectTo(h, d, d->core.WordLeft(std::min(p + 1, d->core.Size())), d->core.WordEnd(p));
        return 0;
      }
      MoveCaret(h, d, p, (wp & MK_SHIFT) != 0);
      // With the capture, mouse moves keep arriving when the pointer leaves the control, so a drag
      // can go on past either end of the text.
      SetCapture(h);
      d->tracking = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d && d->tracking && GetCapture() == h) MoveCaret(h, d, PosFromX(h, d, GET_X_LPARAM(lp)), true);
      return 0;
    case WM_LBUTTONUP:
      if (d && d->tracking) {
        // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED back to this
        // procedure.
        d->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window may take the capture in the middle of a drag; later moves must then no
      // longer extend the selection.
      if (d) d->tracking = false;
      return 0;
    case WM_KEYDOWN: {
      if (!d) break;
      bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000;
      const TextEditCore& e = d->core;
      switch (wp) {
        case VK_LEFT: {
          size_t p = ctrl ? e.WordLeft(e.Caret()) : e.CharLeft(e.Caret());
          // Left without Shift or Ctrl collapses a selection to its start instead of moving by a
          // character: with 3 to 5 selected, the caret goes to 3. Right does the same towards the
          // end.
          if (!shift && !ctrl && e.HasSelection()) p = e.SelStart();
          MoveCaret(h, d, p, shift);
          return 0;
        }
        case VK_RIGHT: {
          size_t p = ctrl ? e.WordRight(e.Caret()) : e.CharRight(e.Caret());
          if (!shift && !ctrl && e.HasSelection()) p = e.SelEnd();
          MoveCaret(h, d, p, shift);
          return 0;
        }
        case VK_HOME: MoveCaret(h, d, 0, shift); return 0;
        case VK_END: MoveCaret(h, d, e.Size(), shift); return 0;
        case VK_DELETE:
          if (readOnly) return 0;
          if (shift) {
            SendMessage(h, WM_CUT, 0, 0);
            return 0;
          }
          if (!e.HasSelection()) {
            if (e.Caret() >= e.Size()) return 0;
            // Deleting without a selection first selects what is to go, so that ReplaceSel handles
            // both cases. The caret's own position is passed second, as the caret end of the
            // range.
            d->core.SetSel(ctrl ? e.WordRight(e.Caret()) : e.CharRight(e.Caret()), e.Caret());
          }
          ReplaceSel(h, d, "", true);
          return 0;
        case VK_INSERT:
          if (ctrl)
            SendMessage(h, WM_COPY, 0, 0);
          else if (shift)
            SendMessage(h, WM_PASTE, 0, 0);
          return 0;
      }
      break;
    }
    case WM_CHAR: {
      if (!d) break;
      unsigned char c = static_cast<unsigned char>(wp);
      switch (c) {
        case 0x03: SendMessage(h, WM_COPY, 0, 0); return 0;   // Ctrl+C
        case 0x16: SendMessage(h, WM_PASTE, 0, 0); return 0;  // Ctrl+V
        case 0x18: SendMessage(h, WM_CUT, 0, 0); return 0;    // Ctrl+X
        case 0x1A: SendMessage(h, WM_UNDO, 0, 0); return 0;   // Ctrl+Z
        case 0x01: SelectTo(h, d, 0, d->core.Size()); return 0;
        case '\b':
          if (readOnly) {
            MessageBeep(0);
            return 0;
          }
          if (!d->core.HasSelection()) {
            const size_t caret = d->core.Caret();
            if (caret == 0) return 0;
            d->core.SetSel((GetKeyState(VK_CONTROL) & 0x8000) ? d->core.WordLeft(caret) : d->core.CharLeft(caret),
                           caret);
          }
          ReplaceSel(h, d, "", true);
          return 0;
      }
      // Enter, Escape and the other control characters not handled above are dropped without a
      // beep; a tab is inserted as text.
      if (c < ' ' && c != '\t') return 0;
      if (readOnly) {
        MessageBeep(0);
        return 0;
      }
      ReplaceSel(h, d, std::string(1, static_cast<char>(c)), true);
      return 0;
    }
    case WM_CUT:
      // A password field refuses the cut altogether: CopySel would put nothing on the clipboard,
      // and the text would be deleted all the same.
      if (d && !readOnly && !d->password) {
        CopySel(h, d);
        ReplaceSel(h, d, "", true);
      }
      return 0;
    case WM_COPY:
      if (d) CopySel(h, d);
      return 0;
    case WM_PASTE:
      if (d) Paste(h, d);
      return 0;
    case WM_CLEAR:
      if (d && !readOnly) ReplaceSel(h, d, "", true);
      return 0;
    case WM_UNDO:
    case EM_UNDO:
      if (d && !readOnly && d->core.Undo()) {
        // An undo counts as an edit: it copies the text to the window, sets the modified flag and
        // notifies the parent.
        Changed(h, d);
        return TRUE;
      }
      return FALSE;
    case EM_CANUNDO: return d && d->core.CanUndo();
    case EM_EMPTYUNDOBUFFER:
      if (d) d->core.EmptyUndo();
      return 0;
    case EM_GETSEL:
      if (!d) return 0;
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(SelMin(d));
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(SelMax(d));
      // The result has 16 bits for each end, so larger positions are reported as 0xFFFF: 70000
      // reads as 65535. The values stored through wp and lp are not cut this way.
      return MAKELONG(static_cast<WORD>(std::min<size_t>(SelMin(d), 0xFFFF)),
                      static_cast<WORD>(std::min<size_t>(SelMax(d), 0xFFFF)));
    case EM_SETSEL: {
      if (!d) return 0;
      size_t n = TextOf(h).size();
      // A negative end means the end of the text, so (0, -1) selects everything. Larger values are
      // cut to the length: (4, 100) in a text of 9 selects 4 to 9.
      auto clamp = [n](LONG_PTR v) { return v < 0 ? n : std::min<size_t>(static_cast<size_t>(v), n); };
      // Narrowed to 32 bits first, so that -1 is recognised whether or not the caller extended its
      // sign to 64 bits.
      LONG_PTR a = static_cast<LONG>(wp), b = static_cast<LONG>(lp);
      if (a == -1)  // no selection: the caret stays
        d->core.MoveCaret(d->core.Caret(), false);
      else
        d->core.SetSel(clamp(a), clamp(b));
      InvalidateRect(h, nullptr, TRUE);
      UpdateCaret(h, d);
      return 0;
    }
    case EM_REPLACESEL:
      // Works on a read-only control too, since that style restricts the user and not the program.
      // A null string deletes the selection.
      if (d) ReplaceSel(h, d, lp ? reinterpret_cast<const char*>(lp) : "", wp != 0);
      return 0;
    case EM_LIMITTEXT:
      // 0 restores the default limit instead of forbidding input.
      if (d) d->core.SetLimit(wp ? static_cast<size_t>(wp) : kDefaultEditLimit);
      return 0;
    case EM_GETLIMITTEXT: return d ? static_cast<LRESULT>(d->core.Limit()) : 0;
    case EM_SETREADONLY:
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(wp ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case EM_GETMODIFY: return d && d->modified;
    case EM_SETMODIFY:
      if (d) d->modified = wp != 0;
      return 0;
    case EM_SETPASSWORDCHAR:
      if (d) {
        d->password = static_cast<char>(wp);
        SetWindowLong(h, GWL_STYLE, static_cast<LONG>(wp ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case EM_GETPASSWORDCHAR: return d ? static_cast<unsigned char>(d->password) : 0;
    case EM_SETMARGINS:
      if (d) {
        // EC_USEFONTINFO has both margin bits set, so it passes both tests; it sets 1 pixel for
        // each side and ignores lp.
        if (wp & EC_LEFTMARGIN) d->leftMargin = wp == EC_USEFONTINFO ? 1 : LOWORD(lp);
        if (wp & EC_RIGHTMARGIN) d->rightMargin = wp == EC_USEFONTINFO ? 1 : HIWORD(lp);
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case EM_GETMARGINS: return d ? MAKELONG(static_cast<WORD>(d->leftMargin), static_cast<WORD>(d->rightMargin)) : 0;
    case EM_GETLINECOUNT: return 1;
    case EM_GETFIRSTVISIBLELINE: return 0;
    case EM_LINEINDEX: return 0;
    case EM_LINEFROMCHAR: return 0;
    case EM_LINELENGTH: return static_cast<LRESULT>(TextOf(h).size());
    case EM_GETLINE: {
      if (!lp) return 0;
      // The caller puts the buffer size in its first WORD, which has to be read before the copy
      // overwrites it. No terminating zero is added: a size of 3 with the text "hello" copies
      // "hel" and returns 3.
      WORD max = *reinterpret_cast<WORD*>(lp);
      const std::string& t = TextOf(h);
      size_t n = std::min<size_t>(max, t.size());
      std::memcpy(reinterpret_cast<char*>(lp), t.data(), n);
      return static_cast<LRESULT>(n);
    }
    case EM_POSFROMCHAR: {
      if (!d) return -1;
      size_t p = static_cast<size_t>(wp);
      // A position equal to the length is valid and gives the place after the last character. The
      // x returned may be negative when the text is scrolled, so callers should read it as a
      // signed 16-bit value.
      if (p > TextOf(h).size()) return -1;
      RECT r;
      GetClientRect(h, &r);
      int lh = LineHeight(h, d);
      return MAKELONG(static_cast<WORD>(d->leftMargin + TextX(h, d, p) - d->scroll),
                      static_cast<WORD>(std::max<int>(0, (r.bottom - lh) / 2)));
    }
    case EM_CHARFROMPOS: return d ? static_cast<LRESULT>(PosFromX(h, d, GET_X_LPARAM(lp))) : 0;
    case EM_SCROLLCARET:
      if (d) UpdateCaret(h, d);
      return TRUE;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

void RegisterControlClasses() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // Without CS_DBLCLKS the windows would get no WM_LBUTTONDBLCLK, which both procedures handle.
  wc.style = CS_DBLCLKS | CS_PARENTDC;
  // Room for the one pointer each procedure keeps at offset 0. The structure is reused for both
  // classes, so this applies to "Edit" as well.
  wc.cbWndExtra = sizeof(void*);
  wc.lpfnWndProc = StaticProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "Static";
  RegisterClassWith(wc, true);
  wc.lpfnWndProc = EditProc;
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = "Edit";
  RegisterClassWith(wc, true);
}

}  // namespace klv::platform::user

/*
 * Shows a DemoText in a frame window whose single child view fills the client area. The view's
 * procedure turns keyboard, mouse, scroll bar and clipboard messages into calls on the text. Its
 * state is a View object made in WM_CREATE, kept in the window's user data and deleted in
 * WM_DESTROY. Changes to the text or caret end in Refresh, which scrolls the caret into view,
 * while plain scrolling goes through ScrollView and may leave the caret outside. RunDemo creates
 * and shows the frame, then serves messages until the frame's destruction posts the quit message.
 */
#include "app/demo_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/demo_text.h"
#include "classlib/SysUtils.h"
#include "platform/backend/Backend.h"
#include "platform/win32.h"

namespace klv::app {
namespace {

constexpr char kFrameClass[] = "KelvoraDemoFrame";
constexpr char kViewClass[] = "KelvoraDemoText";
// Child id of the view; FrameProc and DemoTextView find the view by it through GetDlgItem.
constexpr int kViewId = 1;
constexpr int kMargin = 4;
constexpr int kWheelLines = 3;

// Set by RunDemo before the window exists, so that edits are reported from the first one on.
bool gReport = false;

std::vector<std::string> InitialLines() {
  std::vector<std::string> lines = {
      "Kelvora: a text editor for web developers.",
      Cp1251("Русский текст: съешь же ещё этих мягких французских булок."),
      "Type here; Backspace deletes, arrows move, the wheel scrolls.",
      "<html><body><p class=\"note\">Hello</p></body></html>",
  };
  for (int i = static_cast<int>(lines.size()) + 1; i <= 60; ++i)
    lines.push_back("Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog");
  return lines;
}

// The line height and character width are divisors in the layout code and must stay at least 1;
// the values here serve when the font cannot be measured. `focused` also records that this view
// has created the system caret and has to destroy it.
struct View {
  View() : text(InitialLines()) {}
  DemoText text;
  HFONT font = nullptr;
  int lineHeight = 16;
  int charWidth = 8;
  bool focused = false;
};

// Null until WM_CREATE has stored the View and again once WM_DESTROY has cleared it, so message
// handlers test the result.
View* ViewOf(HWND hwnd) { return reinterpret_cast<View*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)); }

// Counts whole lines only: 330 pixels at 16 per line give 20. A window lower than one line still
// counts as 1, so paging and scrolling have a usable page size.
int VisibleLines(HWND hwnd, const View& v) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return std::max(1, int(rc.bottom - rc.top) / v.lineHeight);
}

// nMax is the index of the last line, not the line count. The bar's highest position is nMax -
// nPage + 1, so 60 lines with 20 visible end at 59 - 20 + 1 = 40, the top that shows a full last
// page. SIF_DISABLENOSCROLL greys the bar when all lines fit instead of hiding it, which would
// change the client width.
void UpdateScrollBar(HWND hwnd, const View& v) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = v.text.LineCount() - 1;
  si.nPage = UINT(VisibleLines(hwnd, v));
  si.nPos = v.text.Top();
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Without the focus this view has no caret to place. The row limit is one above the whole visible
// lines, so the caret also shows on a line cut off by the bottom edge: with 20 whole lines, row 20
// is still drawn and row 21 is parked.
void PlaceCaret(HWND hwnd, const View& v) {
  if (!v.focused) return;
  TextPos c = v.text.Caret();
  int row = c.line - v.text.Top();
  // A caret scrolled out of view is parked above the window, where it is not drawn.
  int y = row >= 0 && row < VisibleLines(hwnd, v) + 1 ? row * v.lineHeight : -4 * v.lineHeight;
  SetCaretPos(kMargin + c.col * v.charWidth, y);
}

// Prints the caret's line after an edit, numbered from 0 and converted to UTF-8. The flush lets a
// program reading through a pipe see it at once.
void Report(const View& v) {
  if (!gReport) return;
  TextPos c = v.text.Caret();
  std::printf("edit %d: %s\n", c.line,
              klv::classlib::Cp1251ToUtf8(v.text.Lines()[size_t(c.line)]).c_str());
  std::fflush(stdout);
}

// After the text, the caret or the scroll position changed.
void Refresh(HWND hwnd, View& v, bool edited) {
  // Must come first: it may change the top line, which the scroll bar and the caret position are
  // computed from.
  v.text.EnsureCaretVisible(VisibleLines(hwnd, v));
  UpdateScrollBar(hwnd, v);
  InvalidateRect(hwnd, nullptr, FALSE);
  PlaceCaret(hwnd, v);
  if (edited) Report(v);
}

// Takes any `top`, since ScrollTo clamps it. The caret is not brought into view here, or the wheel
// and scroll bar could not move away from it.
void ScrollView(HWND hwnd, View& v, int top) {
  v.text.ScrollTo(top, VisibleLines(hwnd, v));
  UpdateScrollBar(hwnd, v);
  InvalidateRect(hwnd, nullptr, FALSE);
  PlaceCaret(hwnd, v);
}

// The clipboard holds the text as CF_TEXT (Windows-1251); the window system offers it to
// other programs too.
void CopySelection(HWND hwnd, const View& v) {
  std::string text = v.text.SelectedText();
  // With nothing selected the clipboard keeps its contents.
  if (text.empty() || !OpenClipboard(hwnd)) return;
  EmptyClipboard();
  // One byte more than the text, for the terminating zero that CF_TEXT needs.
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    if (char* p = static_cast<char*>(GlobalLock(mem))) {
      std::memcpy(p, text.data(), text.size());
      p[text.size()] = '\0';
      GlobalUnlock(mem);
      // Once SetClipboardData succeeds the system owns the block, so it is freed here only on
      // failure.
      if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

// False means there was no text to be had, and the caller then leaves its selection alone. Empty
// clipboard text still returns true.
bool ClipboardText(HWND hwnd, std::string& text) {
  if (!OpenClipboard(hwnd)) return false;
  bool ok = false;
  if (HANDLE mem = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(mem))) {
      // The block may be larger than the text, so reading stops at the first zero or at the
      // block's end. The text is copied out because the block still belongs to the clipboard.
      text.assign(p, strnlen(p, GlobalSize(mem)));
      GlobalUnlock(mem);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}

// Draws row by row, each across the full client width with its background, because WM_ERASEBKGND
// erases nothing. Selected cells are drawn a second time over the normal text.
void Paint(HWND hwnd, View& v) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT rc;
  GetClientRect(hwnd, &rc);
  HGDIOBJ oldFont = SelectObject(dc, v.font);
  SetBkMode(dc, OPAQUE);
  const COLORREF window = GetSysColor(COLOR_WINDOW), windowText = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  const auto& lines = v.text.Lines();
  // Goes on to the bottom edge, so a partly visible last row is painted too.
  for (int row = 0; row * v.lineHeight < rc.bottom; ++row) {
    int i = v.text.Top() + row;
    int y = row * v.lineHeight;
    RECT lineRect{0, y, rc.right, y + v.lineHeight};
    if (lineRect.bottom <= ps.rcPaint.top || lineRect.top >= ps.rcPaint.bottom) continue;
    SetTextColor(dc, windowText);
    SetBkColor(dc, window);
    // Rows below the end of the text are still filled, or old pixels would stay there.
    if (i >= v.text.LineCount()) {
      ExtTextOut(dc, 0, y, ETO_OPAQUE, &lineRect, "", 0, nullptr);
      continue;
    }
    const std::string& s = lines[size_t(i)];
    ExtTextOut(dc, kMargin, y, ETO_OPAQUE | ETO_CLIPPED, &lineRect, s.data(), UINT(s.size()),
               nullptr);
    int from = 0, to = 0;
    if (v.text.SelectedColumns(i, from, to)) {
      // substr throws when its start is past the end, hence the min. For "gh" selected with its
      // line break the columns are 0 to 3, and the part is padded to "gh" plus one space.
      std::string part = s.substr(size_t(std::min<int>(from, int(s.size()))));
      part.resize(size_t(to - from), ' ');  // a selected line break shows as a blank cell
      RECT sel{kMargin + from * v.charWidth, y, kMargin + to * v.charWidth, y + v.lineHeight};
      SetTextColor(dc, highlightText);
      SetBkColor(dc, highlight);
      ExtTextOut(dc, sel.left, y, ETO_OPAQUE | ETO_CLIPPED, &sel, part.data(), UINT(part.size()),
                 nullptr);
    }
  }
  // The view's font must not stay selected in the device context, since WM_DESTROY deletes it.
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// The result may lie outside the text; SetCaret clamps it. A point above the window needs its own
// case because -5 / 16 is 0 in C++, and giving the line above the top lets a drag scroll upwards.
// Adding half a character picks the nearest gap between characters: at width 8, x = 47 gives
// column 5 and x = 48 gives column 6.
TextPos PosFromPoint(HWND hwnd, const View& v, int x, int y) {
  int line = v.text.Top() + (y < 0 ? -1 : y / v.lineHeight);
  int col = (x - kMargin + v.charWidth / 2) / v.charWidth;
  (void)hwnd;
  return TextPos{line, std::max(0, col)};
}

LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  View* v = ViewOf(hwnd);
  switch (msg) {
    case WM_CREATE: {
      auto view = std::make_unique<View>();
      HDC dc = GetDC(hwnd);
      // A negative height asks for the character height without internal leading. Adding 36, half
      // of 72, rounds to the nearest pixel: at 96 dpi, 996 / 72 gives 13.
      int height = -(10 * GetDeviceCaps(dc, LOGPIXELSY) + 36) / 72;  // 10 points
      view->font = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              FIXED_PITCH | FF_MODERN, "Courier New");
      HGDIOBJ old = SelectObject(dc, view->font);
      TEXTMETRIC tm{};
      if (GetTextMetrics(dc, &tm)) {
        view->lineHeight = std::max<int>(1, tm.tmHeight);
        view->charWidth = std::max<int>(1, tm.tmAveCharWidth);
      }
      SelectObject(dc, old);
      ReleaseDC(hwnd, dc);
      // Something selected from the start, so the selection colours show.
      view->text.Select(TextPos{2, 0}, TextPos{2, 4});
      // From here on the window owns the View, and WM_DESTROY deletes it.
      SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.release()));
      // `v` was read before the View was stored and is still null, so it is fetched again.
      UpdateScrollBar(hwnd, *ViewOf(hwnd));
      return 0;
    }
    case WM_DESTROY:
      if (v) {
        if (v->focused) DestroyCaret();
        DeleteObject(v->font);
        // Cleared before the delete, so messages that arrive during the rest of the destruction
        // find null and not a dangling pointer.
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        delete v;
      }
      return 0;
    case WM_SIZE:
      // Passing the current top again clamps it to the new height, so a window made taller at the
      // end of the text still shows a full page, and the scroll bar gets its new page size.
      if (v) ScrollView(hwnd, *v, v->text.Top());
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting covers every pixel
    case WM_PAINT:
      if (v) {
        Paint(hwnd, *v);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      if (v) {
        // Set before PlaceCaret, which does nothing while it is false. A new caret is hidden until
        // ShowCaret.
        v->focused = true;
        CreateCaret(hwnd, nullptr, 2, v->lineHeight);
        PlaceCaret(hwnd, *v);
        ShowCaret(hwnd);
      }
      return 0;
    case WM_KILLFOCUS:
      if (v && v->focused) {
        v->focused = false;
        DestroyCaret();
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      if (v) {
        SetFocus(hwnd);
        // The capture keeps mouse moves coming while a drag is outside the view; WM_LBUTTONUP ends
        // it.
        SetCapture(hwnd);
        v->text.SetCaret(PosFromPoint(hwnd, *v, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)),
                         (wParam & MK_SHIFT) != 0);
        Refresh(hwnd, *v, false);
      }
      return 0;
    case WM_MOUSEMOVE:
      // The capture test ignores moves with a button that was pressed in some other window.
      if (v && (wParam & MK_LBUTTON) && GetCapture() == hwnd) {
        v->text.SetCaret(PosFromPoint(hwnd, *v, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
        Refresh(hwnd, *v, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_MOUSEWHEEL:
      if (v) {
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        // Turning the wheel away from the user gives a positive delta, which has to lower the top
        // line. One notch towards the user moves it from 1 to 1 + 3 = 4.
        ScrollView(hwnd, *v, v->text.Top() - notches * kWheelLines);
      }
      return 0;
    case WM_VSCROLL:
      if (v) {
        int top = v->text.Top(), page = VisibleLines(hwnd, *v);
        switch (LOWORD(wParam)) {
          case SB_LINEUP: --top; break;
          case SB_LINEDOWN: ++top; break;
          case SB_PAGEUP: top -= page; break;
          case SB_PAGEDOWN: top += page; break;
          case SB_TOP: top = 0; break;
          // Past the last possible top; ScrollTo brings it back to the last full page.
          case SB_BOTTOM: top = v->text.LineCount(); break;
          case SB_THUMBTRACK:
          case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            // The thumb position is asked for because the message itself carries only 16 bits of
            // it.
            if (GetScrollInfo(hwnd, SB_VERT, &si)) top = si.nTrackPos;
            break;
          }
          default: break;
        }
        ScrollView(hwnd, *v, top);
      }
      return 0;
    case WM_KEYDOWN:
      if (v) {
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        int page = VisibleLines(hwnd, *v);
        using M = DemoText::Move;
        bool edited = false;
        if (ctrl && !shift) {
          std::string pasted;
          switch (wParam) {
            case 'A': v->text.SelectAll(); break;
            case 'C': case VK_INSERT: CopySelection(hwnd, *v); return 0;
            case 'X':
              CopySelection(hwnd, *v);
              // Without a selection Backspace would delete the character before the caret, so
              // cutting stops here.
              if (!v->text.HasSelection()) return 0;
              v->text.Backspace();
              edited = true;
              break;
            case 'V':
              if (!ClipboardText(hwnd, pasted)) return 0;
              v->text.InsertText(pasted);
              edited = true;
              break;
            default: break;
          }
          // Other keys held with Ctrl go on to the switch below, where Ctrl+Home and Ctrl+End are
          // handled. Copying has already returned, as it changes nothing on screen.
          if (wParam == 'A' || wParam == 'X' || wParam == 'V') {
            Refresh(hwnd, *v, edited);
            return 0;
          }
        }
        switch (wParam) {
          case VK_LEFT: v->text.MoveCaret(M::Left, shift, page); break;
          case VK_RIGHT: v->text.MoveCaret(M::Right, shift, page); break;
          case VK_UP: v->text.MoveCaret(M::Up, shift, page); break;
          case VK_DOWN: v->text.MoveCaret(M::Down, shift, page); break;
          case VK_PRIOR: v->text.MoveCaret(M::PageUp, shift, page); break;
          case VK_NEXT: v->text.MoveCaret(M::PageDown, shift, page); break;
          case VK_HOME: v->text.MoveCaret(ctrl ? M::DocStart : M::Home, shift, page); break;
          case VK_END: v->text.MoveCaret(ctrl ? M::DocEnd : M::End, shift, page); break;
          case VK_DELETE: v->text.Delete(); edited = true; break;
          // Keys that type something are left to WM_CHAR, so nothing is redrawn for them here.
          default: return 0;
        }
        Refresh(hwnd, *v, edited);
      }
      return 0;
    // Backspace and Enter arrive here as characters and so are missing from WM_KEYDOWN; handling
    // them in both would edit twice. Codes above 0x7F are typed as they are, as Windows-1251
    // letters.
    case WM_CHAR:
      if (v) {
        unsigned char ch = static_cast<unsigned char>(wParam & 0xFF);
        if (ch == '\b') v->text.Backspace();
        else if (ch == '\r') v->text.NewLine();
        else if (ch >= 0x20 && ch != 0x7F) v->text.Type(static_cast<char>(ch));
        else return 0;  // other control characters (Ctrl+letter, Esc, Tab) type nothing
        Refresh(hwnd, *v, true);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      RECT rc;
      GetClientRect(hwnd, &rc);
      HWND view = CreateWindowEx(0, kViewClass, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0,
                                 rc.right, rc.bottom, hwnd,
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(kViewId)),
                                 nullptr, nullptr);
      // Returning -1 makes the creation of the frame fail, so CreateDemoWindow returns null when
      // there is no view.
      return view ? 0 : -1;
    }
    case WM_SIZE:
      if (HWND view = GetDlgItem(hwnd, kViewId))
        MoveWindow(view, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_SETFOCUS:
      // The frame takes no typing itself; activating it hands the focus to the view, which then
      // creates its caret.
      if (HWND view = GetDlgItem(hwnd, kViewId)) SetFocus(view);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the text view covers the client area
    case WM_DESTROY:
      // Ends the message loop in RunDemo with exit code 0.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool RegisterClasses() {
  static bool done = false;
  if (done) return true;
  WNDCLASS wc{};
  wc.lpfnWndProc = &FrameProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A class brush may be a system colour index plus one; the one keeps index 0 apart from a null
  // brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kFrameClass;
  if (!RegisterClass(&wc)) return false;
  // The same structure is reused for the view, so fields not set again keep the frame's values.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &ViewProc;
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kViewClass;
  if (!RegisterClass(&wc)) return false;
  // Set only after both classes are registered, so a failure is not remembered as success.
  done = true;
  return true;
}

RECT ScreenRectOfClient(HWND hwnd, RECT r) {
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ClientToScreen(hwnd, &a);
  ClientToScreen(hwnd, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

}  // namespace

HWND CreateDemoWindow(const RECT& rect) {
  if (!RegisterClasses()) return nullptr;
  // CreateWindowEx takes a size, not the right and bottom edges. WS_CLIPCHILDREN keeps the frame
  // from drawing over the view.
  return CreateWindowEx(0, kFrameClass, "Kelvora", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                        rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                        nullptr, nullptr, nullptr, nullptr);
}

HWND DemoTextView(HWND frame) { return GetDlgItem(frame, kViewId); }

// The text belongs to the view, so the pointer is valid only until that window is destroyed.
DemoText* DemoTextOf(HWND view) {
  View* v = ViewOf(view);
  return v ? &v->text : nullptr;
}

DemoGeometry GetDemoGeometry(HWND frame) {
  DemoGeometry g{};
  GetWindowRect(frame, &g.frame);
  HWND view = DemoTextView(frame);
  // Without a view just the frame rectangle is filled in; the rest stays zero.
  if (!view) return g;
  RECT rc;
  GetClientRect(view, &rc);
  g.text = ScreenRectOfClient(view, rc);
  // The vertical scroll bar sits right of the client area; its down arrow is the
  // bottom square of the bar.
  int bar = GetSystemMetrics(SM_CXVSCROLL), arrow = GetSystemMetrics(SM_CYVSCROLL);
  g.downArrow = RECT{g.text.right, g.text.bottom - arrow, g.text.right + bar, g.text.bottom};
  if (View* v = ViewOf(view)) {
    g.lineHeight = v->lineHeight;
    g.charWidth = v->charWidth;
  }
  g.margin = kMargin;
  return g;
}

int RunDemo(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--report") == 0) gReport = true;
  }
  // Without a display the window would be shown nowhere and nothing could close it.
  const char* forced = std::getenv("KLV_BACKEND");
  // The x11 backend is accepted as it is, the headless one only when KLV_BACKEND names it.
  if (std::strcmp(klv::platform::GetBackend().Name(), "x11") != 0 &&
      !(forced && std::strcmp(forced, "headless") == 0)) {
    std::fprintf(stderr, "kelvora: no X display to show the window on (is DISPLAY set?)\n");
    return 1;
  }
  HWND frame = CreateDemoWindow(RECT{40, 40, 40 + 640, 40 + 420});
  if (!frame) {
    std::fprintf(stderr, "kelvora: cannot create the demo window\n");
    return 1;
  }
  ShowWindow(frame, SW_SHOWNORMAL);
  // Paints at once instead of waiting for the message loop, so the window has its content before
  // the geometry is printed.
  UpdateWindow(frame);
  if (gReport) {
    DemoGeometry g = GetDemoGeometry(frame);
    std::printf("geometry frame=%d,%d,%d,%d text=%d,%d,%d,%d down=%d,%d,%d,%d line=%d char=%d "
                "margin=%d\n",
                int(g.frame.left), int(g.frame.top), int(g.frame.right), int(g.frame.bottom),
                int(g.text.left), int(g.text.top), int(g.text.right), int(g.text.bottom),
                int(g.downArrow.left), int(g.downArrow.top), int(g.downArrow.right),
                int(g.downArrow.bottom), g.lineHeight, g.charWidth, g.margin);
    std::fflush(stdout);
  }
  MSG msg;
  // GetMessage returns 0 for the quit message and -1 on an error; both end the loop.
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    // Makes WM_CHAR out of key messages; without it the view would move its caret but type
    // nothing.
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace klv::app

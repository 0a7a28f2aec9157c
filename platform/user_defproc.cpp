// The default window procedure and the non-client area: frame, caption, edges.
#include <algorithm>
#include <cstring>

#include "platform/CodePages.h"
#include "platform/ModalLoop.h"
#include "platform/user_internal.h"
#include "platform/win32_sysmenu.h"

namespace klv::platform::user {

namespace {

// Supplies the default answers to window messages, and draws and hit-tests the frame, caption and
// edges. DefWindowProc finds the Window for the handle, lets ImeDefaultProc take the message first
// and then switches on it. Painting goes through DrawNonClient, while NcHitTest names the part
// under the pointer; that code comes back as wParam of WM_NCLBUTTONDOWN and leads to scroll bar
// tracking, a WM_SYSCOMMAND or MoveSizeLoop. Drawing and hit testing share CaptionRect and
// CaptionButton, measured from the window's top left corner, so a change to either moves both the
// picture and the place that reacts.
RECT ClientInWindow(const Window* w) {
  RECT c = w->client;
  OffsetRect(&c, -w->rect.left, -w->rect.top);
  return c;
}

int FrameWidth(const Window* w) {
  // The order matters because the style bits overlap: WS_CAPTION is made of WS_BORDER and
  // WS_DLGFRAME, so a captioned window without a thick frame gets the dialog width and never
  // reaches the border test. The one horizontal metric serves all four sides.
  if (w->style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (w->style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

// WS_CAPTION is two bits, so both must be set; a plain test for nonzero would take a window with
// only WS_BORDER for a captioned one.
bool HasCaption(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }
bool HasCaptionStyle(DWORD s) { return (s & WS_CAPTION) == WS_CAPTION; }

RECT CaptionRect(const Window* w) {
  int f = FrameWidth(w);
  int h = (w->exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  int width = w->rect.right - w->rect.left;
  // The rectangle is one row shorter than the metric, and DrawNonClient fills that last row as a
  // separating line. With a frame of 4, a caption metric of 19 and a width of 200 it is {4, 4,
  // 196, 22}, and row 22 is the line.
  return RECT{f, f, width - f, f + h - 1};
}

// Caption buttons from the right: close, then maximize and minimize.
RECT CaptionButton(const Window* w, int index) {
  // For a caption of {4, 4, 196, 22} the buttons are 14 high and 16 wide. Index 0 spans x from 178
  // to 194, index 1 from 160 to 176 after the gap, and index 2 from 144 to 160.
  RECT c = CaptionRect(w);
  int bh = c.bottom - c.top - 4;
  int bw = bh + 2;
  int right = c.right - 2;
  if (index >= 1) right -= 2;  // a gap after the close button
  right -= index * bw;
  return RECT{right - bw, c.top + 2, right, c.top + 2 + bh};
}

HBRUSH SysBrush(int index) { return GetSysColorBrush(index); }

void Fill(HDC dc, const RECT& r, int color) { FillRect(dc, &r, SysBrush(color)); }

}  // namespace

// Expects a dc whose origin is the window's top left corner and works from the outside in. It
// leaves the client area cut out of the dc's clip region, so a caller that goes on drawing with
// the same dc must reset the clip, as WM_PRINT does.
void DrawNonClient(Window* w, HDC dc) {
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  RECT r{0, 0, width, height};
  RECT client = ClientInWindow(w);
  bool active = w->ncActive;
  // Keep the client area untouched.
  ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
  int f = FrameWidth(w);
  if (w->style & WS_THICKFRAME) {
    RECT e = r;
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // The raised edge has taken two pixels and BF_ADJUST has moved e inside it, so the rings of
    // one pixel start at 2. A frame of 4 gets two of them.
    for (int i = 2; i < f; ++i) {
      FrameRect(dc, &e, SysBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
      InflateRect(&e, -1, -1);
    }
  } else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    RECT e = r;
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT | BF_ADJUST);
    for (int i = 2; i < f; ++i) {
      FrameRect(dc, &e, SysBrush(COLOR_3DFACE));
      InflateRect(&e, -1, -1);
    }
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, &r, SysBrush(COLOR_WINDOWFRAME));
  }
  // From here on r is what remains inside the frame; the caption and the edges each shrink it
  // further.
  InflateRect(&r, -f, -f);
  if (HasCaption(w)) {
    RECT c = CaptionRect(w);
    Fill(dc, c, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    RECT line{c.left, c.bottom, c.right, c.bottom + 1};
    Fill(dc, line, COLOR_3DFACE);
    // Counts the buttons drawn, so that the last index used, the leftmost button, can later limit
    // the caption text.
    int buttons = 0;
    if (w->style & WS_SYSMENU) {
      RECT b = CaptionButton(w, buttons++);
      DrawFrameControl(dc, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE);
      // Either box style brings both buttons, the one without its style drawn inactive. This keeps
      // maximize at index 1 and minimize at index 2, the places NcHitTest tests.
      if (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        RECT mx = CaptionButton(w, buttons++);
        DrawFrameControl(dc, &mx, DFC_CAPTION,
                         ((w->style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                             ((w->style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
        RECT mn = CaptionButton(w, buttons++);
        DrawFrameControl(dc, &mn, DFC_CAPTION, DFCS_CAPTIONMIN | ((w->style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
      }
    }
    RECT tr = c;
    tr.left += 4;
    // A window with a system menu and an icon of its own shows it before its text.
    if (HICON icon = (w->style & WS_SYSMENU) ? (w->smallIcon ? w->smallIcon : w->bigIcon) : nullptr) {
      // The icon shrinks to fit a low caption and is left out when no room remains. In a caption
      // 18 high a 16 pixel icon keeps its size, sits one row below the top, and the text starts 21
      // pixels from the caption's left.
      const int side = std::min<int>(GetSystemMetrics(SM_CXSMICON), c.bottom - c.top - 2);
      if (side > 0) {
        const int top = c.top + (c.bottom - c.top - side) / 2;
        DrawIconEx(dc, c.left + 2, top, icon, side, side, 0, nullptr, DI_NORMAL);
        tr.left = c.left + 2 + side + 3;
      }
    }
    if (buttons) tr.right = CaptionButton(w, buttons - 1).left - 2;
    LOGFONTA lf{};
    // A negative height asks GDI for the height of the characters themselves, without the internal
    // leading.
    lf.lfHeight = -11;
    lf.lfWeight = 700;
    lf.lfCharSet = 204;  // RUSSIAN_CHARSET
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &tr,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The font must be out of the dc before it is deleted, since GDI objects are not to be deleted
    // while selected.
    SelectObject(dc, old);
    DeleteObject(font);
    // Skips the caption and its separating line, so the edges below surround only the rest of the
    // window.
    r.top = c.bottom + 1;
  }
  // A window may have both edges. BF_ADJUST moves r inside the first one, so the second nests
  // within it.
  if (w->exStyle & WS_EX_CLIENTEDGE) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  }
  if (w->exStyle & WS_EX_STATICEDGE) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  bool v = ScrollBarVisible(w, SB_VERT), h = ScrollBarVisible(w, SB_HORZ);
  if (v) DrawScrollBar(w, dc, SB_VERT, ScrollBarRect(w, SB_VERT), false);
  if (h) DrawScrollBar(w, dc, SB_HORZ, ScrollBarRect(w, SB_HORZ), false);
  // With both bars shown, neither covers the square where they would meet, so it is filled here.
  if (v && h) {
    RECT corner{client.right, client.bottom, client.right + GetSystemMetrics(SM_CXVSCROLL),
                client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    Fill(dc, corner, COLOR_3DFACE);
  }
}

// Takes a screen point and tests from the most specific area to the least. The sizing border comes
// before the caption, and whatever is left over falls to the plain border at the end.
LRESULT NcHitTest(Window* w, POINT screen) {
  POINT o = WindowOriginScreen(w);
  POINT p{screen.x - o.x, screen.y - o.y};
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  RECT all{0, 0, width, height};
  if (!PtInRect(&all, p)) return HTNOWHERE;
  if (w->shape && !w->shape->Contains(p.x, p.y)) return HTNOWHERE;
  RECT client = ClientInWindow(w);
  if (PtInRect(&client, p)) return HTCLIENT;
  if (ScrollBarVisible(w, SB_VERT)) {
    RECT r = ScrollBarRect(w, SB_VERT);
    if (PtInRect(&r, p)) return HTVSCROLL;
  }
  if (ScrollBarVisible(w, SB_HORZ)) {
    RECT r = ScrollBarRect(w, SB_HORZ);
    if (PtInRect(&r, p)) return HTHSCROLL;
  }
  if (ScrollBarVisible(w, SB_VERT) && ScrollBarVisible(w, SB_HORZ)) {
    RECT corner{client.right, client.bottom, client.right + GetSystemMetrics(SM_CXVSCROLL),
                client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    // The square between the scroll bars serves as a size grip on a resizable window that is not a
    // child; elsewhere it is dead space.
    if (PtInRect(&corner, p)) return (w->style & WS_THICKFRAME) && !w->IsChild() ? HTBOTTOMRIGHT : HTNOWHERE;
  }
  int f = FrameWidth(w);
  // A maximized window offers no sizing edges, so its frame pixels fall through to HTBORDER.
  if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
    // The corners reach further along the edges than the frame is thick, which makes them easier
    // to catch. With a frame of 4 and a caption metric of 19 the reach is 23: the point (10, 2) is
    // HTTOPLEFT, and (100, 2) in a window 200 wide is HTTOP.
    int corner = GetSystemMetrics(SM_CYCAPTION) + f;
    bool left = p.x < f, right = p.x >= width - f, top = p.y < f, bottom = p.y >= height - f;
    if (left || right || top || bottom) {
      if (top) return p.x < corner ? HTTOPLEFT : p.x >= width - corner ? HTTOPRIGHT : HTTOP;
      if (bottom) return p.x < corner ? HTBOTTOMLEFT : p.x >= width - corner ? HTBOTTOMRIGHT : HTBOTTOM;
      if (left) return p.y < corner ? HTTOPLEFT : p.y >= height - corner ? HTBOTTOMLEFT : HTLEFT;
      return p.y < corner ? HTTOPRIGHT : p.y >= height - corner ? HTBOTTOMRIGHT : HTRIGHT;
    }
  }
  if (HasCaption(w)) {
    RECT c = CaptionRect(w);
    if (PtInRect(&c, p)) {
      if (w->style & WS_SYSMENU) {
        RECT b = CaptionButton(w, 0);
        if (PtInRect(&b, p)) return HTCLOSE;
        if (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
          RECT mx = CaptionButton(w, 1), mn = CaptionButton(w, 2);
          if (PtInRect(&mx, p)) return HTMAXBUTTON;
          if (PtInRect(&mn, p)) return HTMINBUTTON;
        }
      }
      return HTCAPTION;
    }
  }
  if (f || (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) return HTBORDER;
  return HTNOWHERE;
}

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

namespace {

// Paints the frame at once, without sending WM_NCPAINT, so the window's own procedure does not see
// this redraw. Hidden and covered windows are skipped.
void RedrawFrameNow(Window* w) {
  if (!IsVisibleChain(w) || CoveredBySiblings(w)) return;
  HDC dc = GetWindowDC(w->hwnd);
  if (!dc) return;
  DrawNonClient(w, dc);
  ReleaseDC(w->hwnd, dc);
}

HBRUSH ClassBrush(Window* w) {
  HBRUSH b = w->cls->background;
  uintptr_t v = reinterpret_cast<uintptr_t>(b);
  // A class may give a system colour index plus one in place of a brush handle: COLOR_WINDOW + 1
  // is 6 and yields the brush for index 5. The added one keeps index 0 apart from a null brush,
  // which is returned as it is.
  if (v > 0 && v <= static_cast<uintptr_t>(COLOR_MENUBAR + 1)) return GetSysColorBrush(static_cast<int>(v - 1));
  return b;
}

// Opposite edges and opposite corners share a cursor, since they are dragged along the same line.
// Every other hit code, the caption included, gets the arrow.
LPCSTR StdCursorFor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return IDC_SIZENESW;
  }
  return IDC_ARROW;
}

// Moves or sizes a top-level or document window with the mouse (when the backend leaves it
// to us): the frame follows the pointer until the button is released; Esc puts it back.
// The rectangle is in the parent's client coordinates and moves by the pointer's distance,
// so a child's works as a top-level window's does.
void MoveSizeLoop(Window* w, int hit, POINT start) {
  // Handlers run by the messages below may destroy the window, so after this point only the handle
  // and the copied rectangle are used, never w.
  HWND hwnd = w->hwnd;
  RECT orig = w->rect;
  MINMAXINFO mmi{};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  // The system limits are filled in first, so a window that ignores the message still has usable
  // ones, and one that answers it changes only the fields it cares about.
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  bool cancel = false;
  for (;;) {
    // Besides the button and Esc, the loop ends when the window is destroyed or loses the capture,
    // as happens when WM_CANCELMODE reaches the default procedure.
    if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
    MSG m;
    if (!klv::platform::GetModalMessage(m)) break;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      cancel = true;
      break;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      // Each step is worked out from the starting rectangle and the whole distance moved, so
      // clamping at one step leaves no error in the next. A caption drag from (100, 100) to (130,
      // 90) turns {10, 10, 210, 110} into {40, 0, 240, 100}.
      int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
      RECT r = orig;
      if (hit == HTCAPTION) {
        OffsetRect(&r, dx, dy);
      } else {
        if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.left += dx;
        if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.right += dx;
        if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.top += dy;
        if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.bottom += dy;
        // HTLEFT .. HTBOTTOMRIGHT map in order onto WMSZ_LEFT .. WMSZ_BOTTOMRIGHT.
        SendMessage(hwnd, WM_SIZING, WPARAM(hit - HTLEFT + WMSZ_LEFT), reinterpret_cast<LPARAM>(&r));
        int cw = std::clamp<int>(r.right - r.left, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
        int ch = std::clamp<int>(r.bottom - r.top, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
        // The side that was not dragged stays put when the size is clamped. If the left edge goes
        // from 100 to 250 with the right at 300 and a minimum width of 112, the left becomes 188;
        // moving the right edge instead would push the window along.
        if (r.left != orig.left)
          r.left = r.right - cw;
        else
          r.right = r.left + cw;
        if (r.top != orig.top)
          r.top = r.bottom - ch;
        else
          r.bottom = r.top + ch;
      }
      // The window may adjust the rectangle here before it is applied, for instance to snap it to
      // something.
      if (hit == HTCAPTION) SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
      SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      // The release is checked after the move, so the position where the button came up is applied
      // too.
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    // Other keys and mouse messages are swallowed so that nothing else reacts during the drag.
    // Everything else, such as painting and timers, is dispatched to keep the windows alive.
    if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
        (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
      continue;
    DispatchMessage(&m);
  }
  // The capture may already belong to another window, and that one must not lose it.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!IsWindow(hwnd)) return;
  if (cancel)
    SetWindowPos(hwnd, nullptr, orig.left, orig.top, orig.right - orig.left, orig.bottom - orig.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = FromHandle(hwnd);
  if (!w) return 0;
  // A true result means the input method code handled the message, and r is then the answer.
  if (LRESULT r = 0; ImeDefaultProc(hwnd, msg, wParam, lParam, r)) return r;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // A name that is really an integer resource is not a string pointer and must not be read as
      // one.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      // For a Unicode window wtext is a converted copy of text; WM_SETTEXT renews it the same way,
      // and the two must change together.
      if (w->unicode) w->wtext = Cp1251ToUtf16(w->text);
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      if (!lParam) return 0;
      // The message has two forms: with wParam set, lParam points to NCCALCSIZE_PARAMS and its
      // first rectangle counts, otherwise to a single RECT. Either way the window rectangle comes
      // in and the client rectangle goes out in the same place.
      RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
      RECT c;
      CalcNonClient(w, *r, &c);
      *r = c;
      return 0;
    }
    // The macros keep the sign, so points left of or above the screen origin stay negative.
    case WM_NCHITTEST: return NcHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: {
      if (!IsVisibleChain(w) || CoveredBySiblings(w)) return 0;
      // The update region in wParam is not used: the whole frame is drawn each time.
      HDC dc = GetDCEx(hwnd, nullptr, DCX_WINDOW | ((w->style & WS_CLIPSIBLINGS) ? DCX_CLIPSIBLINGS : 0));
      if (dc) {
        DrawNonClient(w, dc);
        ReleaseDC(hwnd, dc);
      }
      return 0;
    }
    case WM_NCACTIVATE:
      w->ncActive = wParam != 0;
      if (HasCaptionStyle(w->style)) RedrawFrameNow(w);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair validates the update region; without it WM_PAINT would keep coming back.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = ClassBrush(w);
      // Zero tells the sender that the background was not erased.
      if (!b) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, b);
      return 1;
    }
    case WM_PRINT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
      POINT old{0, 0};
      bool shifted = false;
      if (lParam & PRF_NONCLIENT) {
        DrawNonClient(w, dc);
        RECT c = ClientInWindow(w);
        // DrawNonClient has cut the client area out of the clip region, and without this reset the
        // client drawing below would not show.
        SelectClipRgn(dc, nullptr);
        OffsetViewportOrgEx(dc, c.left, c.top, &old);
        shifted = true;
      }
      if (lParam & PRF_ERASEBKGND) SendMessage(hwnd, WM_ERASEBKGND, wParam, 0);
      if (lParam & PRF_CLIENT) SendMessage(hwnd, WM_PRINTCLIENT, wParam, lParam);
      if (lParam & PRF_CHILDREN) {
        // The list is walked from its end, so the first child is printed last and lies on top.
        // Walking a copy keeps the loop valid if a handler changes the list.
        std::vector<Window*> kids(w->children.rbegin(), w->children.rend());
        for (Window* c : kids) {
          if (!(c->style & WS_VISIBLE)) continue;
          POINT o2;
          OffsetViewportOrgEx(dc, c->rect.left, c->rect.top, &o2);
          // The origin now lies at the child's window corner, and only the non-client branch moves
          // it on to the child's client area. The flag is therefore added even if the caller left
          // it out.
          SendMessage(c->hwnd, WM_PRINT, wParam, lParam | PRF_NONCLIENT);
          SetViewportOrgEx(dc, o2.x, o2.y, nullptr);
        }
      }
      if (shifted) SetViewportOrgEx(dc, old.x, old.y, nullptr);
      return 0;
    }
    case WM_SETCURSOR: {
      // The parents are asked first, and a nonzero answer means one of them has set the cursor.
      if (w->IsChild() && w->parent && SendMessage(w->parent->hwnd, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The cast restores the sign of negative hit codes: HTERROR arrives as 0xFFFE and must
      // compare equal to -2.
      LRESULT hit = static_cast<SHORT>(LOWORD(lParam));
      if (hit == HTCLIENT) {
        // A parent asked on behalf of a child leaves the client cursor to the child.
        if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
        if (w->cls->cursor) {
          SetCursor(w->cls->cursor);
          return TRUE;
        }
        return FALSE;
      }
      if (hit == HTERROR) {
        UINT m = HIWORD(lParam);
        if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) MessageBeep(0);
        return TRUE;
      }
      SetCursor(LoadCursor(nullptr, StdCursorFor(hit)));
      return TRUE;
    }
    case WM_MOUSEACTIVATE:
      if (w->IsChild() && w->parent) {
        LRESULT r = SendMessage(w->parent->hwnd, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // Only a window that is really the active one takes the focus: an activation notice
      // passed on to another window (a tool window showing its owner's caption active) must
      // not move the activation there, or the two windows hand it back and forth for ever.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && !(w->style & WS_MINIMIZE) && GetActiveWindow() == hwnd)
        SetFocus(hwnd);
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
    case WM_HELP:
      // A parent that leaves the message to this procedure passes it on in turn, so it climbs
      // until a window handles it or a top-level window is reached.
      if (w->IsChild() && w->parent) return SendMessage(w->parent->hwnd, msg, wParam, lParam);
      return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SETTEXT: {
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      if (w->unicode) w->wtext = Cp1251ToUtf16(w->text);
      if (w->nativeCreated) GetBackend().SetNativeTitle(hwnd, TitleUtf8(w->text));
      if (HasCaptionStyle(w->style)) RedrawFrameNow(w);
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // The size in wParam includes the terminating zero. A buffer of 5 receives "Capt" from
      // "Caption", and the result is 4.
      size_t n = std::min<size_t>(wParam - 1, w->text.size());
      std::memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETICON: {
      if (wParam != ICON_SMALL && wParam != ICON_BIG) return 0;
      HICON& slot = wParam == ICON_SMALL ? w->smallIcon : w->bigIcon;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      UpdateNativeIcon(w);
      // The caption shows the icon.
      if (old != slot && HasCaptionStyle(w->style) && IsWindowVisible(hwnd)) RedrawFrameNow(w);
      // The previous icon goes back to the sender and is not destroyed here.
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(w->bigIcon);
      if (wParam == ICON_SMALL) return reinterpret_cast<LRESULT>(w->smallIcon);
      if (wParam == ICON_SMALL2) {
        // The icon the caption would show: the small one, else the class's.
        HICON icon = w->smallIcon ? w->smallIcon : w->cls ? w->cls->iconSm : nullptr;
        if (!icon) icon = w->bigIcon ? w->bigIcon : w->cls ? w->cls->icon : nullptr;
        return reinterpret_cast<LRESULT>(icon);
      }
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!wp) return 0;
      // WM_SIZE and WM_MOVE come only from this case, so a window that handles WM_WINDOWPOSCHANGED
      // without passing it on here gets neither from it. A changed frame counts as a new size
      // because the client area may differ.
      if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED)) {
        WPARAM kind = (w->style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                 : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind,
                    MAKELPARAM(static_cast<WORD>(w->client.right - w->client.left),
                               static_cast<WORD>(w->client.bottom - w->client.top)));
      }
      // The WM_SIZE handler may have destroyed the window, and then w must not be read.
      if (IsWindow(hwnd) && !(wp->flags & SWP_NOMOVE))
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(w->client.left), static_cast<WORD>(w->client.top)));
      return 0;
    }
    case WM_SETREDRAW:
      // Like Windows: the visible bit is switched without any redrawing.
      if (wParam)
        w->style |= WS_VISIBLE;
      else
        w->style &= ~WS_VISIBLE;
      return 0;
    case WM_NCLBUTTONDOWN: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      switch (wParam) {
        case HTVSCROLL: TrackScrollBar(w, SB_VERT, pt, false); return 0;
        case HTHSCROLL: TrackScrollBar(w, SB_HORZ, pt, false); return 0;
        // The buttons go through WM_SYSCOMMAND, which lets a window intercept the command before
        // anything happens.
        case HTCLOSE: SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam); return 0;
        case HTMINBUTTON: SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam); return 0;
        case HTMAXBUTTON:
          SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
          return 0;
        case HTCAPTION:
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTBOTTOM:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
          // A document window (MDI child) has a frame of its own: it moves and sizes inside
          // its parent, not the top-level window it lives in.
          if (Window* top = (w->exStyle & WS_EX_MDICHILD) ? w : TopLevelOf(w); top && !(top->style & WS_MAXIMIZE)) {
            if (wParam != HTCAPTION && !(top->style & WS_THICKFRAME)) return 0;
            // The backend gets the first chance to move a window it created natively; the loop
            // here runs when it declines or there is no native window.
            if (!top->nativeCreated || !GetBackend().BeginNativeMoveSize(top->hwnd, static_cast<int>(wParam), pt))
              MoveSizeLoop(top, static_cast<int>(wParam), pt);
          }
          return 0;
      }
      return 0;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      else if (wParam == HTVSCROLL || wParam == HTHSCROLL)
        return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command for itself, so 0xF032 must still match
      // SC_MAXIMIZE, 0xF030.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
      }
      return 0;
    case WM_KEYDOWN:
      // F1 alone asks for help on the window with the focus; WM_HELP goes up the parents.
      if (wParam == VK_F1 && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        HELPINFO info{};
        info.cbSize = sizeof(info);
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = GetDlgCtrlID(hwnd);
        info.hItemHandle = hwnd;
        info.dwContextId = GetWindowContextHelpId(hwnd);
        GetCursorPos(&info.MousePos);
        SendMessage(hwnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      }
      return 0;
    case WM_KEYUP:
      // The menu key, once released, asks for the context menu at no point (-1, -1): the
      // window places it.
      if (wParam == VK_APPS)
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(0xFFFF, 0xFFFF));
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(0xFFFF, 0xFFFF));
      // Bit 29 is set when Alt was down as the key was pressed.
      if (wParam == VK_F4 && (lParam & (1L << 29))) {
        // Posted rather than sent, so the key message is finished before the window can be
        // destroyed.
        if (Window* top = TopLevelOf(w)) PostMessage(top->hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      // The text colours put in the dc must agree with the brush returned, or the text would stand
      // on patches of another colour.
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
    }
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_NOTIFYFORMAT: return NFR_ANSI;
    case WM_VKEYTOITEM:
    // Minus one asks the list box to carry out its own default action for the key.
    case WM_CHARTOITEM: return -1;
    // Only the handle is kept, so the font must outlive its use by the window. Nothing is redrawn
    // here.
    case WM_SETFONT: w->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_INPUTLANGCHANGEREQUEST: ActivateKeyboardLayout(reinterpret_cast<HKL>(lParam), 0); return 0;
  }
  return 0;
}

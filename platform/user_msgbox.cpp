// The message box: a modal window with an icon, the text and push buttons, drawn with
// the ordinary window and drawing calls; the standard icons; IsDialogMessage.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/InterfaceTexts.h"
#include "platform/ModalLoop.h"
#include "platform/user_internal.h"

namespace klv::platform::user {

namespace {

// Set by a test on its thread, read by message boxes on any thread.
std::atomic<klv::platform::test::MessageBoxAnswer> g_answer{nullptr};

// ---------------------------------------------------------------------------------------
// Standard icons, drawn once into 32x32 icons.

enum class IconKind { Application, Error, Question, Warning, Information };

// Draws the same shape twice with the same coordinates, into the mask and then into the colour
// bitmap, so that the edges of both match.
HICON MakeIcon(IconKind kind) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one compatible
  // with that would have no colours.
  HBITMAP color = CreateCompatibleBitmap(screen, 32, 32);
  HBITMAP mask = CreateBitmap(32, 32, 1, 1, nullptr);
  ReleaseDC(nullptr, screen);
  // The mask: white (transparent) outside the shape, black inside.
  HGDIOBJ old = SelectObject(dc, mask);
  RECT all{0, 0, 32, 32};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  POINT tri[3] = {{16, 1}, {31, 30}, {1, 30}};
  if (kind == IconKind::Warning)
    Polygon(dc, tri, 3);
  else if (kind == IconKind::Application)
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  else
    Ellipse(dc, 1, 1, 31, 31);
  SelectObject(dc, color);
  // The colour stays black outside the shape, so the transparent part adds nothing to the
  // background it is drawn over.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  COLORREF face = kind == IconKind::Error         ? RGB(255, 0, 0)
                  : kind == IconKind::Warning     ? RGB(255, 255, 0)
                  : kind == IconKind::Application ? RGB(255, 255, 255)
                                                  : RGB(0, 0, 255);
  HBRUSH b = CreateSolidBrush(face);
  SelectObject(dc, b);
  if (kind == IconKind::Warning)
    Polygon(dc, tri, 3);
  else if (kind == IconKind::Application) {
    // One pixel less on each side leaves the black fill visible as a border.
    RECT inner{1, 1, 31, 31};
    FillRect(dc, &inner, b);
  } else {
    Ellipse(dc, 1, 1, 31, 31);
  }
  // Question and Information share the blue disc, so the glyph alone tells them apart; Application
  // has none.
  const char* glyph = kind == IconKind::Error         ? "X"
                      : kind == IconKind::Question    ? "?"
                      : kind == IconKind::Warning     ? "!"
                      : kind == IconKind::Information ? "i"
                                                      : "";
  LOGFONTA lf{};
  lf.lfHeight = -20;
  lf.lfWeight = FW_BOLD;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT font = CreateFontIndirect(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kind == IconKind::Warning ? RGB(0, 0, 0) : RGB(255, 255, 255));
  // A top of 6 instead of 2 puts the centre of the text at 19 rather than 17, towards the wider
  // part of the triangle.
  RECT tr{0, kind == IconKind::Warning ? 6 : 2, 32, 32};
  DrawText(dc, glyph, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  // Takes the colour bitmap out of the DC before it is used for the icon and deleted; a bitmap
  // can't be deleted while selected.
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
  ICONINFO ii{TRUE, 16, 16, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

// Any thread may ask first (a worker's message box): each icon is drawn once.
HICON StdIcon(IconKind kind) {
  // Indexed by IconKind, so both arrays must grow with the enum. The icons are kept for the life
  // of the process and shared by all callers.
  static HICON icons[5] = {};
  static std::once_flag drawn[5];
  const int i = static_cast<int>(kind);
  // A second thread asking for the same icon waits here until the first has finished drawing it.
  std::call_once(drawn[i], [&] { icons[i] = MakeIcon(kind); });
  return icons[i];
}

// ---------------------------------------------------------------------------------------
// The box

struct Button {
  // Serves as the control id of the button window and as the result of the message box.
  int id;
  std::string text;  // in the interface language
};

Button Labelled(int id, int32_t textId) { return {id, InterfaceText(textId)}; }

// Lives on the stack of MessageBoxEx, while the window procedures reach it through GWLP_USERDATA,
// so the box must be gone before that function returns. buttons and buttonWindows run in parallel:
// the same index means the same button.
struct BoxState {
  std::string text;
  HICON icon = nullptr;
  std::vector<Button> buttons;
  // Filled only after the box window exists, so messages that arrive during creation find it empty
  // or incomplete.
  std::vector<HWND> buttonWindows;
  // An index into buttons, not a button id.
  int defaultIndex = 0;
  int result = 0;
  // The modal loop runs until this is set; result holds the answer from then on.
  bool done = false;
  int cancelId = 0;  // what Esc and the close box give (0: nothing)
  // In client coordinates; measured once before the window is made and used again at each paint.
  RECT textRect{0, 0, 0, 0};
  HFONT font = nullptr;
};

constexpr int kButtonW = 75, kButtonH = 23, kGap = 6, kMargin = 12;

// Returns a new font that the caller must delete.
HFONT MessageFont() {
  NONCLIENTMETRICSA m{};
  m.cbSize = sizeof m;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0);
  return CreateFontIndirect(&m.lfMessageFont);
}

// Null until WM_NCCREATE has stored the pointer, which is why the window procedures test it.
BoxState* StateOf(HWND h) { return reinterpret_cast<BoxState*>(GetWindowLongPtr(h, GWLP_USERDATA)); }

// Only records the answer. The loop in MessageBoxEx notices done and destroys the window, so this
// may be called from inside a window procedure.
void Finish(BoxState* s, int id) {
  s->result = id;
  s->done = true;
}

// Gives -1 when the focus is on none of the buttons; callers then fall back to defaultIndex.
int FocusedButton(BoxState* s) {
  HWND f = GetFocus();
  for (size_t i = 0; i < s->buttonWindows.size(); ++i)
    if (s->buttonWindows[i] == f) return static_cast<int>(i);
  return -1;
}

// Two things make up a click: the capture says a press is under way, and the KlvPressed property
// says the pointer is still over the button. A command goes out only if both hold on release.
LRESULT ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      RECT r;
      GetClientRect(h, &r);
      bool pressed = GetProp(h, "KlvPressed") != nullptr;
      HWND box = GetParent(h);
      BoxState* s = StateOf(box);
      bool focused = GetFocus() == h;
      bool isDefault = s && focused;
      // When no button has the focus, the one at defaultIndex wears the default frame, which is
      // also the one Enter would choose.
      if (!focused && s && FocusedButton(s) < 0 && s->buttonWindows[s->defaultIndex] == h) isDefault = true;
      RECT face = r;
      if (isDefault) {
        FrameRect(dc, &face, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The frame takes one pixel on each side, so the face is drawn inside it.
        InflateRect(&face, -1, -1);
      }
      DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
      char text[64];
      GetWindowText(h, text, sizeof text);
      HGDIOBJ old = SelectObject(dc, s && s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      RECT tr = face;
      // The label moves with the pushed face.
      if (pressed) OffsetRect(&tr, 1, 1);
      DrawText(dc, text, -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      SelectObject(dc, old);
      if (focused) {
        RECT fr = face;
        InflateRect(&fr, -4, -4);
        DrawFocusRect(dc, &fr);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The default frame follows the focus among the buttons.
      HWND box = GetParent(h);
      if (BoxState* s = StateOf(box))
        for (HWND b : s->buttonWindows) InvalidateRect(b, nullptr, TRUE);
      return 0;
    }
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click;
    // treating it as a press keeps it from being lost.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(h);
      // The capture keeps moves and the release coming here after the pointer has left the button.
      SetCapture(h);
      SetProp(h, "KlvPressed", reinterpret_cast<HANDLE>(1));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_MOUSEMOVE:
      if (GetCapture() == h) {
        RECT r;
        GetClientRect(h, &r);
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        bool in = PtInRect(&r, p);
        // Dragging out releases the look and dragging back in restores it; it repaints only when
        // the state changes.
        if (in != (GetProp(h, "KlvPressed") != nullptr)) {
          if (in)
            SetProp(h, "KlvPressed", reinterpret_cast<HANDLE>(1));
          else
            RemoveProp(h, "KlvPressed");
          InvalidateRect(h, nullptr, TRUE);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == h) {
        // Must be read before ReleaseCapture, because the WM_CAPTURECHANGED that follows removes
        // the property and the click would be lost.
        bool pressed = RemoveProp(h, "KlvPressed") != nullptr;
        ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        // Posted rather than sent, so the button finishes its own handling before the box receives
        // the command.
        if (pressed)
          PostMessage(GetParent(h), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(h));
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture in the middle of a press cancels it. After an ordinary release the
      // property is already gone and nothing is repainted.
      if (RemoveProp(h, "KlvPressed")) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_NCDESTROY: RemoveProp(h, "KlvPressed"); break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

LRESULT BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Null for messages that come before WM_NCCREATE has stored the pointer, hence the checks below.
  BoxState* s = StateOf(h);
  switch (msg) {
    case WM_NCCREATE:
      // The creation parameter is the BoxState that MessageBoxEx passed to CreateWindowEx. The
      // message still goes on to DefWindowProc so that creation continues.
      SetWindowLongPtr(h, GWLP_USERDATA,
                       reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT*>(lp)->lpCreateParams));
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      if (s) {
        if (s->icon) DrawIconEx(dc, kMargin, kMargin, s->icon, 32, 32, 0, nullptr, DI_NORMAL);
        HGDIOBJ old = SelectObject(dc, s->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT tr = s->textRect;
        DrawText(dc, s->text.c_str(), static_cast<int>(s->text.size()), &tr,
                 DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(dc, old);
      }
      EndPaint(h, &ps);
      return 0;
    }
    case WM_COMMAND:
      // The low word is the id of the clicked button and becomes the answer as it stands.
      if (s) Finish(s, LOWORD(wp));
      return 0;
    case WM_CLOSE:
      // Abort/Retry/Ignore and Yes/No have no cancelId, so the close box only beeps and the user
      // has to choose.
      if (s && s->cancelId)
        Finish(s, s->cancelId);
      else
        MessageBeep(0);
      return 0;
    case WM_ACTIVATE:
      // Returning to the box puts the focus on a button again, so that the keyboard works. The
      // list is empty while the box is being created, and then the default handling applies.
      if (LOWORD(wp) != WA_INACTIVE && s && !s->buttonWindows.empty()) {
        int f = FocusedButton(s);
        SetFocus(s->buttonWindows[f >= 0 ? f : s->defaultIndex]);
        return 0;
      }
      break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

void RegisterBoxClassesOnce() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = BoxProc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A class background may be a system colour index plus one in place of a brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_3DFACE + 1));
  wc.lpszClassName = "#32770";
  RegisterClass(&wc);
  // The same structure is reused, so the button class takes over the cursor and background set
  // above.
  wc.lpfnWndProc = ButtonProc;
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = "KlvMessageBoxButton";
  RegisterClass(&wc);
}

// Once per process, whichever thread shows the first box (workers may).
void RegisterBoxClasses() {
  static std::once_flag once;
  std::call_once(once, RegisterBoxClassesOnce);
}

// The upper case of a Windows-1251 letter (the Russian buttons' letters too).
char Upper(char c) {
  CharUpperBuff(&c, 1);
  return c;
}

char Mnemonic(const std::string& text) {
  const size_t a = text.find('&');
  // "&Yes" gives Y. A label without an ampersand, or with one at the very end, gives 0.
  return a != std::string::npos && a + 1 < text.size() ? Upper(text[a + 1]) : 0;
}

// Keys the box handles itself (like a dialog box does); true when eaten.
bool BoxKey(HWND box, BoxState* s, const MSG& m) {
  if (m.message == WM_KEYDOWN) {
    int f = FocusedButton(s);
    int n = static_cast<int>(s->buttonWindows.size());
    switch (m.wParam) {
      // The focused button takes Enter ahead of the default one.
      case VK_RETURN: Finish(s, s->buttons[f >= 0 ? f : s->defaultIndex].id); return true;
      case VK_ESCAPE:
        if (s->cancelId)
          Finish(s, s->cancelId);
        else
          MessageBeep(0);
        return true;
      case VK_TAB:
      case VK_RIGHT:
      case VK_DOWN:
      case VK_LEFT:
      case VK_UP: {
        bool back =
            m.wParam == VK_LEFT || m.wParam == VK_UP || (m.wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
        int cur = f >= 0 ? f : s->defaultIndex;
        // Adding n - 1 steps back without going negative: with three buttons, back from 0 gives (0
        // + 2) % 3 = 2, and forward from 2 gives 0.
        int next = (cur + (back ? n - 1 : 1)) % n;
        SetFocus(s->buttonWindows[next]);
        return true;
      }
      case VK_SPACE: return true;  // acts on release
    }
    return false;
  }
  if (m.message == WM_KEYUP && m.wParam == VK_SPACE) {
    int f = FocusedButton(s);
    // With the focus on no button the space is eaten and nothing is chosen.
    if (f >= 0) Finish(s, s->buttons[f].id);
    return true;
  }
  if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
    const char c = Upper(static_cast<char>(m.wParam & 0xFF));
    for (size_t i = 0; i < s->buttons.size(); ++i)
      if (Mnemonic(s->buttons[i].text) == c) {
        Finish(s, s->buttons[i].id);
        return true;
      }
    // A plain character without a match is eaten, while an Alt combination is passed on so that
    // the window's system keys still work.
    return m.message == WM_CHAR;
  }
  (void)box;
  return false;
}

}  // namespace

}  // namespace klv::platform::user

using namespace klv::platform;
using namespace klv::platform::user;

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  // Named icons and those of a given instance come from the resource loader; a null instance with
  // an integer id means one of the drawn standard icons.
  if (instance || !IS_INTRESOURCE(name))
    return static_cast<HICON>(klv::platform::user::LoadResourceImage(name, klv::platform::ResourceImageKind::Icon));
  switch (reinterpret_cast<uintptr_t>(name)) {
    case 32512:
    case 32517: return StdIcon(IconKind::Application);
    case 32513: return StdIcon(IconKind::Error);
    case 32514: return StdIcon(IconKind::Question);
    case 32515: return StdIcon(IconKind::Warning);
    case 32516: return StdIcon(IconKind::Information);
  }
  return nullptr;
}

int MessageBoxEx(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD) {
  if (!text) text = "";
  // The window system's own texts follow the interface language.
  const std::string errorCaption = InterfaceText(itError);
  // The caption borrows the buffer of errorCaption, so that string must live as long as the
  // caption is used.
  if (!caption) caption = errorCaption.c_str();
  // An installed test answer replaces the whole box: no window is made and no loop runs.
  if (auto answer = g_answer.load()) return answer(text, caption, type);
  RegisterBoxClasses();

  BoxState s;
  s.text = text;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      s.buttons = {Labelled(IDOK, itOK), Labelled(IDCANCEL, itCancel)};
      s.cancelId = IDCANCEL;
      break;
    case MB_ABORTRETRYIGNORE:
      s.buttons = {Labelled(IDABORT, itAbort), Labelled(IDRETRY, itRetry), Labelled(IDIGNORE, itIgnore)};
      // No cancelId is set here, so Esc and the close box can't dismiss this kind; the same holds
      // for Yes/No below.
      break;
    case MB_YESNOCANCEL:
      s.buttons = {Labelled(IDYES, itYes), Labelled(IDNO, itNo), Labelled(IDCANCEL, itCancel)};
      s.cancelId = IDCANCEL;
      break;
    case MB_YESNO: s.buttons = {Labelled(IDYES, itYes), Labelled(IDNO, itNo)}; break;
    case MB_RETRYCANCEL:
      s.buttons = {Labelled(IDRETRY, itRetry), Labelled(IDCANCEL, itCancel)};
      s.cancelId = IDCANCEL;
      break;
    case MB_CANCELTRYCONTINUE:
      s.buttons = {Labelled(IDCANCEL, itCancel), Labelled(IDTRYAGAIN, itTryAgain), Labelled(IDCONTINUE, itContinue)};
      s.cancelId = IDCANCEL;
      break;
    // Plain OK and unknown types end up here; with a single button, Esc can only mean OK.
    default:
      s.buttons = {Labelled(IDOK, itOK)};
      s.cancelId = IDOK;
      break;
  }
  // The default button bits count in steps of 0x100: MB_DEFBUTTON2 gives 1. MB_DEFBUTTON4 gives 3,
  // which is cut to 2 when there are three buttons.
  s.defaultIndex = std::min<int>(static_cast<int>((type & MB_DEFMASK) >> 8), static_cast<int>(s.buttons.size()) - 1);
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: s.icon = LoadIcon(nullptr, IDI_ERROR); break;
    case MB_ICONQUESTION: s.icon = LoadIcon(nullptr, IDI_QUESTION); break;
    case MB_ICONWARNING: s.icon = LoadIcon(nullptr, IDI_WARNING); break;
    case MB_ICONINFORMATION: s.icon = LoadIcon(nullptr, IDI_INFORMATION); break;
  }
  s.font = MessageFont();

  // Layout: the text wraps at about two thirds of the screen.
  HDC dc = GetDC(nullptr);
  // The text must be measured in the font and with the wrapping flags that BoxProc paints with, or
  // it would not fit textRect.
  HGDIOBJ old = SelectObject(dc, s.font);
  SIZE screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // Only the width limits the text, 1280 on a screen 1920 wide; DT_CALCRECT then sets the real
  // size.
  RECT tr{0, 0, screen.cx * 2 / 3, 0};
  DrawText(dc, s.text.c_str(), static_cast<int>(s.text.size()), &tr,
           DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  int iconW = s.icon ? 32 + kMargin : 0;
  int textTop = kMargin;
  int textH = tr.bottom - tr.top;
  if (s.icon && textH < 32) textTop += (32 - textH) / 2;
  s.textRect = RECT{kMargin + iconW, textTop, kMargin + iconW + (tr.right - tr.left), textTop + textH};
  int n = static_cast<int>(s.buttons.size());
  // Three buttons need 3 * 75 + 2 * 6 = 237, so with the margins the client area is at least 261
  // wide.
  int buttonsW = n * kButtonW + (n - 1) * kGap;
  int clientW = std::max<int>(s.textRect.right + kMargin, buttonsW + 2 * kMargin);
  int contentH = std::max<int>(s.textRect.bottom, s.icon ? kMargin + 32 : 0);
  // With an icon and one line of 13 the content ends at 44, and the height becomes 44 + 12 + 23 +
  // 12 = 91.
  int clientH = contentH + kMargin + kButtonH + kMargin;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  DWORD ex = WS_EX_DLGMODALFRAME | ((type & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
  RECT wr{0, 0, clientW, clientH};
  AdjustWindowRectEx(&wr, style, FALSE, ex);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  RECT area;
  // The owner may be a child control; its root window is the one to centre on and to disable.
  HWND ownerTop = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (ownerTop && IsWindowVisible(ownerTop))
    GetWindowRect(ownerTop, &area);
  else
    SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
  int x = area.left + ((area.right - area.left) - w) / 2;
  int y = area.top + ((area.bottom - area.top) - h) / 2;
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  // Keeps the box inside the work area. The inner max stops the upper bound falling below the
  // lower one, which std::clamp doesn't allow; a box that is too large starts at the left or top
  // edge.
  x = std::clamp<int>(x, work.left, std::max<int>(work.left, work.right - w));
  y = std::clamp<int>(y, work.top, std::max<int>(work.top, work.bottom - h));

  // The address of s reaches BoxProc through WM_NCCREATE.
  HWND box = CreateWindowEx(ex, "#32770", caption, style, x, y, w, h, ownerTop, nullptr, nullptr, &s);
  if (!box) {
    DeleteObject(s.font);
    return 0;
  }
  // The row of buttons is centred: in a client area 261 wide, three buttons start at 12, 93 and
  // 174.
  int bx = (clientW - buttonsW) / 2, by = clientH - kMargin - kButtonH;
  for (int i = 0; i < n; ++i) {
    HWND b = CreateWindowEx(0, "KlvMessageBoxButton", s.buttons[i].text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                            bx + i * (kButtonW + kGap), by, kButtonW, kButtonH, box,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(s.buttons[i].id)), nullptr, nullptr);
    s.buttonWindows.push_back(b);
  }
  // An owner that was already disabled, say by an outer modal window, must stay so afterwards;
  // only one disabled here is enabled again.
  bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
  if (ownerWasEnabled) EnableWindow(ownerTop, FALSE);
  MessageBeep(type & MB_ICONMASK);
  // Shown only after the buttons exist, because activation sets the focus on one of them.
  ShowWindow(box, SW_SHOW);
  auto q = CurrentQueue();
  ++q->modalDepth;
  bool quit = false;
  // The IsWindow test ends the loop when the box is destroyed without an answer; the result is
  // then 0.
  while (!s.done && IsWindow(box)) {
    MSG m;
    // False means WM_QUIT came. GetModalMessage has already posted it again for the outer loop, so
    // this one only has to leave.
    if (!klv::platform::GetModalMessage(m)) {
      quit = true;
      break;
    }
    if (CallMsgFilter(&m, MSGF_MESSAGEBOX)) continue;
    bool forBox = m.hwnd == box || IsChild(box, m.hwnd);
    // The box's keys are taken before dispatch, otherwise they would go to the focused button's
    // window procedure.
    if (forBox && BoxKey(box, &s, m)) continue;
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      // Key presses for other windows are dropped while the box is open; their other messages,
      // such as painting, are still dispatched.
      if (!forBox) continue;  // keys of other windows wait
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  --q->modalDepth;
  // The owner is enabled before the box is destroyed; a disabled owner could not take the
  // activation, which would pass to some other window.
  if (ownerWasEnabled) EnableWindow(ownerTop, TRUE);
  if (IsWindow(box)) DestroyWindow(box);
  if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
  DeleteObject(s.font);
  if (quit) {
    // On quit no button was pressed, so the caller gets the cancel answer if there is one, else
    // the default button's id.
    return s.cancelId ? s.cancelId : s.buttons[s.defaultIndex].id;
  }
  return s.result;
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  return MessageBoxEx(owner, text, caption, type, 0);
}

// TRUE means the message has been dealt with, dispatching included, and the caller must not
// dispatch it again. FALSE means it belongs to another window.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
  if (!dialog || !msg || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB) {
    // Moves the focus to the next (or previous) WS_TABSTOP child.
    std::vector<HWND> stops;
    // Only direct children are looked at; hidden and disabled ones are passed over.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if ((GetWindowLong(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c)) stops.push_back(c);
    if (stops.empty()) return TRUE;
    // Children are kept top first; tab order is creation order, bottom first.
    std::reverse(stops.begin(), stops.end());
    auto it = std::find(stops.begin(), stops.end(), GetFocus());
    bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    size_t i = it == stops.end() ? 0 : static_cast<size_t>(it - stops.begin());
    // Wraps at both ends: with three stops, back from 0 gives 2. If the focus is on none of them,
    // the first stop gets it in either direction.
    size_t next = it == stops.end() ? 0 : back ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    SetFocus(stops[next]);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    // The control is asked first whether it wants Enter or Esc for itself; if so, the key is
    // dispatched to it like any other message below.
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
      SendMessage(dialog, WM_COMMAND, msg->wParam == VK_RETURN ? IDOK : IDCANCEL, 0);
      return TRUE;
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return TRUE;
}

namespace klv::platform::test {
// Null brings back the real message box.
void SetMessageBoxAnswer(MessageBoxAnswer answer) { klv::platform::user::g_answer.store(answer); }
}  // namespace klv::platform::test

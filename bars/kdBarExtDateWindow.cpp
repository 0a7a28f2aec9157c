// The calendar's window.
#include "bars/kdBarExtDateWindow.h"

#include <string>

#include "bars/kdBarTexts.h"
#include "classlib/Graphics.h"
#include "classlib/LocaleFormat.h"
#include "platform/win32.h"

// Shows a month calendar, either as a popup that leaves the focus alone or as a child of a dialog,
// and a month list that opens over its title. Dispatch turns mouse and key messages into calls on
// the navigator, which owns the dates and the geometry; Paint then redraws from that state. An
// arrow, a pressed button, a day drag and the open list are tracked in fields that Dispatch sets,
// Paint partly reads and CancelTracking resets. While the list is open the calendar keeps the
// mouse capture and forwards the moves, and releasing the button takes the hot month.
KLV_CLASS_IMPL(TkdBarDateNavigatorWindow)
KLV_CLASS_IMPL(TkdBarMonthListBox)

namespace {

// Timer ids belong to a window, so this 1 doesn't collide with kScrollUpTimer: this one runs on
// the calendar's window, the scroll timers on the list's.
constexpr UINT_PTR kArrowTimer = 1;
// Scrolling up and down have timers of their own, so a change of direction restarts it.
constexpr UINT_PTR kScrollUpTimer = 1;
constexpr UINT_PTR kScrollDownTimer = 2;
// In milliseconds, so a held arrow turns nearly six months a second.
constexpr UINT kArrowRepeat = 170;
// The frame around today's cell.
constexpr COLORREF kTodayFrame = RGB(128, 0, 0);

// The right and bottom edges are outside, so neighbouring rectangles don't both claim a point and
// an empty rectangle holds none.
bool Inside(const RECT& R, POINT P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }

// Fills a local copy with the thread locale's names and formats, so the settings FormatSettings()
// hands out stay as they were.
TFormatSettings ThreadSettings() {
  TFormatSettings S = FormatSettings();
  GetLocaleFormatSettings(GetThreadLocale(), S);
  return S;
}

void FillSolid(HDC DC, const RECT& R, TColor Color) {
  HBRUSH B = CreateSolidBrush(ColorToRGB(Color));
  FillRect(DC, &R, B);
  DeleteObject(B);
}

// DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX keeps an ampersand from
// turning into an underline.
void Text(HDC DC, const std::string& S, RECT R, UINT Format, TColor Color) {
  SetTextColor(DC, ColorToRGB(Color));
  SetBkMode(DC, TRANSPARENT);
  DrawText(DC, S.c_str(), static_cast<int>(S.size()), &R, Format | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

// The navigator is borrowed: the window keeps the plain pointer and doesn't delete it, so it has
// to outlive the window. A dialog's calendar writes style 0 into that shared navigator, and does
// it before FitToFont because the header's height depends on the style.
TkdBarDateNavigatorWindow::TkdBarDateNavigatorWindow(TComponent* AOwner, TkdBarDateNavigator* Navigator, bool Popup)
    : TCustomControl(AOwner), FNavigator(Navigator), FPopup(Popup) {
  FVisible = !Popup;
  if (!Popup) FNavigator->Style = 0;
  FTabStop = false;
  GetFont()->SetColor(clWindowText);
  FitToFont();
}

TkdBarDateNavigatorWindow::~TkdBarDateNavigatorWindow() = default;

void TkdBarDateNavigatorWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (!FPopup) {
    Params.ExStyle |= WS_EX_CLIENTEDGE;
    // Without this class style Windows sends no WM_LBUTTONDBLCLK, and OnDayDoubleClick would not
    // fire.
    Params.WindowClass.style |= CS_DBLCLKS;
    return;
  }
  // Assigned, not added: the inherited child style has to go for a top-level popup. With no
  // parent, the position given to SetBounds is in screen coordinates.
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  Params.WndParent = nullptr;
}

// Measures with the screen's DC, so it works before the window has a handle. SetMetrics has to
// come before NaturalClientSize, which builds on the measured sizes. Call it again after a font
// change, or cells and texts no longer match.
void TkdBarDateNavigatorWindow::FitToFont() {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  auto Width = [&](const std::string& S) {
    SIZE Z{0, 0};
    GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &Z);
    return Z;
  };
  const SIZE Zero = Width("0");
  FNavigator->SetMetrics(Zero.cx, Zero.cy, GetFont()->GetSize(), Width(GetResourceText(SkdDateToday)).cx,
                         Width(GetResourceText(SkdDateClear)).cx);
  // The old font goes back in before the DC is released, as the DC is shared and must not keep
  // ours.
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  const SIZE Natural = FNavigator->NaturalClientSize(FPopup);
  // The frame on each side: a border for the popup, the client edge in a dialog.
  const int32_t Frame = FPopup ? 1 : 2;
  // A popup with a natural client of 175 by 155 becomes 177 by 157.
  SetBounds(GetLeft(), GetTop(), Natural.cx + 2 * Frame, Natural.cy + 2 * Frame);
}

// Turns 1 into 2 for drawing only; the navigator's own Style is left alone, and without a painter
// it is returned as it is.
int32_t TkdBarDateNavigatorWindow::EffectiveStyle() const {
  return FNavigator->Style == 1 && Painter && Painter->HotDateButtonAsPressed() ? 2 : FNavigator->Style;
}

// Gives 0 by 0 while there is no handle, so asking for the size doesn't create the window. A
// client rectangle starts at 0,0, so right and bottom are its size.
SIZE TkdBarDateNavigatorWindow::ClientSize() const {
  RECT R{0, 0, 0, 0};
  if (HandleAllocated()) ::GetClientRect(const_cast<TkdBarDateNavigatorWindow*>(this)->GetHandle(), &R);

  return SIZE{R.right, R.bottom};
}

TkdBarDateNavigatorWindow::TButton TkdBarDateNavigatorWindow::ButtonAt(POINT P) const {
  if (Inside(FNavigator->TodayButtonRect(ClientSize()), P)) return TButton::Today;
  if (Inside(FNavigator->ClearButtonRect(ClientSize()), P)) return TButton::Clear;
  return TButton::None;
}

// Also runs when nothing is tracked, since each step copes with the idle state. It doesn't release
// the capture, and a day drag keeps the selection it had reached: FDragDate is not put back.
void TkdBarDateNavigatorWindow::CancelTracking() {
  if (FArrow != 0 && HandleAllocated()) KillTimer(GetHandle(), kArrowTimer);
  FArrow = 0;
  FTracked = TButton::None;
  FTrackedInside = false;
  FNavigator->MonthListOpen = false;
  FMonthList.reset();
  if (HandleAllocated()) Invalidate();
}

void TkdBarDateNavigatorWindow::OpenMonthList() {
  // Six day columns wide inside the border: with 21-pixel days the client area is 126.
  const int32_t Width = 2 * GetSystemMetrics(SM_CXBORDER) + 6 * FNavigator->DayWidth;
  FMonthList =
      std::make_unique<TkdBarMonthListBox>(nullptr, FNavigator->GetFirstDate(), FNavigator->HeaderHeight - 2, Width);
  FMonthList->GetFont()->Assign(GetFont());
  const RECT T = FNavigator->TitleRect(ClientSize());
  // The list is centred on the title. Its middle row is the shown month, unless the list starts
  // near the first month, so that month lands over its own name.
  POINT Centre{(T.left + T.right) / 2, (T.top + T.bottom) / 2};
  ::ClientToScreen(GetHandle(), &Centre);
  FMonthList->HandleNeeded();
  // The list is created with FVisible false, so this call is what shows it, without activating it.
  // SWP_NOSIZE makes the two zeros meaningless.
  SetWindowPos(FMonthList->GetHandle(), HWND_TOPMOST, Centre.x - FMonthList->GetWidth() / 2,
               Centre.y - FMonthList->GetHeight() / 2, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FNavigator->MonthListOpen = true;
}

// IncMonth carries into the year, and a result outside years 1 to 9999 leaves the month as it is:
// one back from January of year 1 gives year 0 and is dropped. The range is tested before the
// casts to 16 bits, which could wrap a bad year into a good one.
void TkdBarDateNavigatorWindow::StepMonth(int32_t N) {
  int32_t Y = DatePart(1, FNavigator->GetFirstDate()), M = DatePart(2, FNavigator->GetFirstDate());
  IncMonth(Y, M, N);
  TDateTime D = 0;
  if (Y >= 1 && Y <= 9999 && TryEncodeDate(static_cast<uint16_t>(Y), static_cast<uint16_t>(M), 1, D))
    FNavigator->SetFirstDate(D);
  Invalidate();
}

void TkdBarDateNavigatorWindow::Dispatch(TMessage& M) {
  // With the capture held the pointer can be left of or above the client area. The signed casts
  // keep -5 as -5; as an unsigned word it would be 65531.
  const POINT P{static_cast<int16_t>(LOWORD(M.LParam)), static_cast<int16_t>(HIWORD(M.LParam))};
  const SIZE Client = ClientSize();
  switch (M.Msg) {
    case WM_LBUTTONDBLCLK:
      // Returns right after the callback, which may close the dialog. Any other double click goes
      // on as a plain press, so quick clicks on an arrow all count.
      if (!FPopup && FNavigator->DateAtPoint(P, Client) != kNullDate && OnDayDoubleClick) {
        OnDayDoubleClick();
        return;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN: {
      const TButton B = FPopup ? ButtonAt(P) : TButton::None;
      if (B != TButton::None) {
        FTracked = B;
        FTrackedInside = true;
        SetCapture(GetHandle());
        Invalidate();
        return;
      }
      // A press in the button band but beside the buttons does nothing, and the capture isn't
      // taken.
      if (FPopup && (FNavigator->ShowTodayButton || FNavigator->ShowClearButton))
        if (P.y >= Client.cy - FNavigator->ButtonBandHeight) return;
      // Keeps the selection from before the press, so that dragging out of the window or releasing
      // off the days can bring it back.
      FDragDate = FNavigator->SelStart();
      SetCapture(GetHandle());
      if (const TDateTime D = FNavigator->DateAtPoint(P, Client); D != kNullDate) {
        FNavigator->SelectDate(D);
        Invalidate();
      }
      const int32_t Arrow = Inside(FNavigator->LeftArrowRect(Client), P)    ? -1
                            : Inside(FNavigator->RightArrowRect(Client), P) ? 1
                                                                            : 0;
      // The capture taken above stays with the calendar, which is how it gets the moves and the
      // release meant for the list.
      if (Arrow == 0 && Inside(FNavigator->TitleRect(Client), P)) {
        OpenMonthList();
        return;
      }
      if (Arrow != 0) {
        // The first step comes at once and the timer only adds the repeats.
        StepMonth(Arrow);
        if (FArrow == 0) SetTimer(GetHandle(), kArrowTimer, kArrowRepeat, nullptr);
        FArrow = Arrow;
      }
      return;
    }
    case WM_TIMER:
      if (M.WParam == kArrowTimer && FArrow != 0) {
        // WM_TIMER carries no mouse position, so the cursor is asked for. Off the arrow the timer
        // runs on without stepping, and the months turn again when the pointer comes back.
        POINT Cur{};
        GetCursorPos(&Cur);
        ::ScreenToClient(GetHandle(), &Cur);
        if (Inside(FArrow < 0 ? FNavigator->LeftArrowRect(Client) : FNavigator->RightArrowRect(Client), Cur))
          StepMonth(FArrow);
      }
      return;
    case WM_MOUSEMOVE:
      if (FArrow != 0) return;
      if (FMonthList) {
        POINT S = P;
        ::ClientToScreen(GetHandle(), &S);
        ::ScreenToClient(FMonthList->GetHandle(), &S);
        FMonthList->MouseAt(S);
        return;
      }
      if (FTracked != TButton::None) {
        const bool In = ButtonAt(P) == FTracked;
        if (In != FTrackedInside) {
          FTrackedInside = In;
          Invalidate();
        }
        return;
      }
      // Dragging selects the day under the pointer. Outside the client area the selection from
      // before the press returns; inside but off the days D is null and the current one stays.
      if ((M.WParam & MK_LBUTTON) && GetCapture() == GetHandle()) {
        const bool InClient = P.x >= 0 && P.y >= 0 && P.x < Client.cx && P.y < Client.cy;
        const TDateTime D = InClient ? FNavigator->DateAtPoint(P, Client) : FDragDate;
        if (D != kNullDate && D != FNavigator->SelStart()) {
          FNavigator->SelectDate(D);
          Invalidate();
        }
      }
      return;
    case WM_LBUTTONUP: {
      // Giving the mouse back ends the tracking: what was tracked is read first.
      const bool Arrow = FArrow != 0;
      if (FMonthList) {
        // The hot month becomes the one shown.
        const TDateTime Hot = FMonthList->List().HotMonth();
        FMonthList.reset();
        FNavigator->MonthListOpen = false;
        if (Hot != kNullDate) FNavigator->SetFirstDate(Hot);
        if (GetCapture() == GetHandle()) ReleaseCapture();
        Invalidate();
        return;
      }
      const TButton B = FTracked;
      const bool In = B != TButton::None && ButtonAt(P) == B;
      if (Arrow) KillTimer(GetHandle(), kArrowTimer);
      FArrow = 0;
      FTracked = TButton::None;
      FTrackedInside = false;
      // ReleaseCapture sends WM_CAPTURECHANGED before it returns, and that runs CancelTracking. B,
      // In and Arrow are therefore locals, and the fields are already cleared.
      if (GetCapture() == GetHandle()) ReleaseCapture();
      Invalidate();
      if (Arrow) return;
      // A button acts only if released over itself, so sliding off before letting go calls it off.
      if (B != TButton::None) {
        if (!In) return;
        if (B == TButton::Today)
          FNavigator->PressToday();
        else
          FNavigator->PressClear();
        return;
      }
      // Releasing on a day chooses it; anywhere else the selection from before the press is put
      // back, unless there was none.
      if (FNavigator->DateAtPoint(P, Client) != kNullDate)
        FNavigator->DateChosen();
      else if (FDragDate != kNullDate)
        FNavigator->SelectDate(FDragDate);
      return;
    }
    case WM_CAPTURECHANGED:
      // LParam is the window that gains the capture. Taking it again while holding it reports our
      // own handle and must not end the tracking.
      if (reinterpret_cast<HWND>(M.LParam) != GetHandle()) CancelTracking();
      return;
    case WM_CANCELMODE: CancelTracking(); return;
    case WM_KEYDOWN:
      // A negative key state means the key is down. The handle is checked again afterwards because
      // Enter may run the date-chosen callback. Keys the navigator refuses go on to the inherited
      // handler.
      if (FPopup && FNavigator->KeyDown(static_cast<uint16_t>(M.WParam), GetKeyState(VK_CONTROL) < 0)) {
        if (HandleAllocated()) Invalidate();
        M.Result = 0;
        return;
      }
      break;
    case WM_MOUSEACTIVATE:
      if (!FPopup) break;
      M.Result = MA_NOACTIVATE;
      return;
    default: break;
  }
  TCustomControl::Dispatch(M);
}

void TkdBarDateNavigatorWindow::Paint() {
  HDC DC = GetCanvas()->GetHandle();
  SelectObject(DC, GetFont()->GetHandle());
  const SIZE Client = ClientSize();
  const TkdBarDateNavigator& N = *FNavigator;
  const TFormatSettings Settings = ThreadSettings();
  FillSolid(DC, RECT{0, 0, Client.cx, Client.cy}, clWindow);

  // Header: the month's name and year between the arrows.
  RECT Header{0, 0, Client.cx, N.HeaderHeight};
  const int32_t Style = EffectiveStyle();
  FillSolid(DC, Header, Painter ? Painter->DateNavigatorColor() : clBtnFace);
  if (Style == 2)
    FillSolid(DC, RECT{0, Header.bottom - 1, Header.right, Header.bottom}, clBtnShadow);
  else if (Style != 0)
    DrawEdge(DC, &Header, BDR_RAISEDINNER, BF_RECT);
  const TDateTime First = N.GetFirstDate();
  Text(DC, FormatDateTime("mmmm yyyy", First, Settings), N.TitleRect(Client), DT_CENTER | DT_VCENTER, clBtnText);
  // Setting the lowest bit makes the height odd, so the arrow is even about its tip. A header of
  // 18 gives H 9 and Mid 9: the base runs from y 5 to 14 and the tip lies five pixels further out.
  const int32_t H = (N.HeaderHeight / 2) | 1;
  const int32_t Mid = N.HeaderHeight / 2;
  HBRUSH Arrow = CreateSolidBrush(ColorToRGB(clBtnText));
  HGDIOBJ OldBrush = SelectObject(DC, Arrow);
  HGDIOBJ OldPen = SelectObject(DC, GetStockObject(NULL_PEN));
  const int32_t L = N.SideMargin - 2, R = Client.cx - (N.SideMargin - 1);
  const POINT Left[3] = {{L, Mid - H / 2}, {L, Mid + H / 2 + 1}, {L - H / 2 - 1, Mid}};
  const POINT Right[3] = {{R, Mid - H / 2}, {R, Mid + H / 2 + 1}, {R + H / 2 + 1, Mid}};
  Polygon(DC, Left, 3);
  Polygon(DC, Right, 3);
  // Pen and brush are put back first, since a brush still selected into a DC can't be deleted. The
  // null pen is a stock object and needs no deleting.
  SelectObject(DC, OldPen);
  SelectObject(DC, OldBrush);
  DeleteObject(Arrow);

  // Day names: the first letter of each short name, from the locale's first day on.
  const RECT Grid = N.DayGridRect();
  for (int32_t C = 0; C < 7; ++C) {
    // With FirstDayOfWeek 1 the index runs 1 to 6 and then wraps to 0 for the last column.
    const std::string& Name = Settings.ShortDayNames[(N.FirstDayOfWeek + C) % 7];
    RECT Cell{Grid.left + C * N.DayWidth, Grid.top - N.DayNameHeight, Grid.left + (C + 1) * N.DayWidth - 3,
              Grid.top - 1};
    Text(DC, Name.substr(0, 1), Cell, DT_RIGHT | DT_VCENTER, clBtnText);
  }
  RECT Line{Grid.left, Grid.top - 2, Grid.right, Grid.top - 1};
  FillSolid(DC, Line, clBtnShadow);

  // Days.
  const TDateTime FirstShown = N.FirstDisplayedDate(), Today0 = Today();
  const int32_t Month = DatePart(2, First);
  // Six weeks of seven days: cell 8, for example, is column 1 of row 1.
  for (int32_t I = 0; I < 42; ++I) {
    const TDateTime D = FirstShown + I;
    RECT Cell{Grid.left + (I % 7) * N.DayWidth, Grid.top + (I / 7) * N.RowHeight, Grid.left + (I % 7 + 1) * N.DayWidth,
              Grid.top + (I / 7 + 1) * N.RowHeight};
    // The null test keeps a cleared selection from marking a cell.
    const bool Selected = D >= N.SelStart() && D <= N.SelFinish() && N.SelStart() != kNullDate;
    if (D == Today0) {
      HBRUSH Frame = CreateSolidBrush(kTodayFrame);
      FrameRect(DC, &Cell, Frame);
      DeleteObject(Frame);
      // Shrinks the cell so that the background fill below doesn't paint over the frame.
      InflateRect(&Cell, -1, -1);
    }
    const TColor Back = Selected ? (N.Style == 0 ? clHighlight : clBtnFace) : clWindow;
    FillSolid(DC, Cell, Back);
    // A selected day of a neighbouring month isn't greyed, so it stays readable on its fill.
    const TColor Fore = Selected && N.Style == 0              ? clHighlightText
                        : DatePart(2, D) == Month || Selected ? clWindowText
                                                              : clGrayText;
    RECT T = Cell;
    T.right -= 3;
    Text(DC, std::to_string(DatePart(3, D)), T, DT_RIGHT | DT_VCENTER, Fore);
  }

  // The Today and Clear buttons under a line.
  if (FPopup && (N.ShowTodayButton || N.ShowClearButton)) {
    const int32_t Top = Client.cy - N.ButtonBandHeight;
    FillSolid(DC, RECT{N.SideMargin, Top, Client.cx - N.SideMargin, Top + 1}, clBtnShadow);
    auto Button = [&](RECT B, const std::string& Caption, TButton Which) {
      // Looks pressed only while the pointer is over the button, which matches when a release
      // would act.
      const bool Pressed = FTracked == Which && FTrackedInside;
      if (Painter) {
        Painter->DrawPushButton(DC, B, Pressed, Caption);
        return;
      }
      FillSolid(DC, B, clBtnFace);
      DrawEdge(DC, &B, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
      if (Pressed) OffsetRect(&B, 1, 1);
      Text(DC, Caption, B, DT_CENTER | DT_VCENTER, clBtnText);
    };
    if (N.ShowTodayButton) Button(N.TodayButtonRect(Client), GetResourceText(SkdDateToday), TButton::Today);
    if (N.ShowClearButton) Button(N.ClearButtonRect(Client), GetResourceText(SkdDateClear), TButton::Clear);
  }
}

// ---------------------------------------------------------------------------------------
// Month list

TkdBarMonthListBox::TkdBarMonthListBox(TComponent* AOwner, TDateTime Shown, int32_t ItemHeight, int32_t Width)
    : TCustomControl(AOwner), FList(Shown) {
  FVisible = false;
  FTabStop = false;
  // A header of two pixels or less would give rows without height, hence the floor of 1.
  FList.ItemHeight = ItemHeight > 0 ? ItemHeight : 1;
  SetBounds(0, 0, Width, 2 * GetSystemMetrics(SM_CYBORDER) + TkdBarMonthList::kRows * FList.ItemHeight);
}

// Runs before the base class is destroyed, while the handle the timer hangs on can still be used.
TkdBarMonthListBox::~TkdBarMonthListBox() { StopScroll(); }

void TkdBarMonthListBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP | WS_BORDER;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  Params.WndParent = nullptr;
}

void TkdBarMonthListBox::StopScroll() {
  if (FTimer != 0 && HandleAllocated()) KillTimer(GetHandle(), FTimer);
  FTimer = 0;
  FInterval = 0;
}

// Moves the hot row and sets the scroll pace by the distance from the list. If S.Keep is set, the
// running scroll goes on untouched.
void TkdBarMonthListBox::MouseAt(POINT P) {
  const int32_t OldHot = FList.HotRow;
  RECT R{0, 0, 0, 0};
  if (HandleAllocated()) ::GetClientRect(GetHandle(), &R);
  const TkdBarMonthList::TScroll S = FList.MouseAt(P, SIZE{R.right, R.bottom});
  if (FList.HotRow != OldHot) Invalidate();
  if (S.Keep) return;
  const UINT_PTR Want = S.Direction < 0 ? kScrollUpTimer : S.Direction > 0 ? kScrollDownTimer : 0;
  // Restarting at the same pace on each mouse move would keep putting off the next tick.
  if (Want == FTimer && S.Interval == FInterval) return;
  StopScroll();
  // The fields are set only if the timer really started, so a nonzero FTimer means one is running.
  if (Want != 0 && HandleAllocated() && SetTimer(GetHandle(), Want, static_cast<UINT>(S.Interval), nullptr)) {
    FTimer = Want;
    FInterval = S.Interval;
  }
}

void TkdBarMonthListBox::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_TIMER:
      // A tick already queued when its timer was stopped or swapped no longer matches FTimer and
      // is dropped.
      if (M.WParam == FTimer && FTimer != 0) {
        FList.Scroll(FTimer == kScrollUpTimer ? -1 : 1);
        Invalidate();
      }
      return;
    // Paint fills the rows itself, so erasing first would only flicker.
    case WM_ERASEBKGND: M.Result = 1; return;
    case WM_MOUSEACTIVATE: M.Result = MA_NOACTIVATE; return;
    default: break;
  }
  TCustomControl::Dispatch(M);
}

void TkdBarMonthListBox::Paint() {
  HDC DC = GetCanvas()->GetHandle();
  SelectObject(DC, GetFont()->GetHandle());
  const TFormatSettings Settings = ThreadSettings();
  const int32_t Width = GetClientWidth();
  for (int32_t Row = 0; Row < TkdBarMonthList::kRows; ++Row) {
    const RECT R{0, Row * FList.ItemHeight, Width, (Row + 1) * FList.ItemHeight};
    const bool Hot = Row == FList.HotRow;
    FillSolid(DC, R, Hot ? clWindowText : clWindow);
    const TDateTime Month = FList.RowMonth(Row);
    // A row without a month keeps just its background.
    if (Month != kNullDate)
      Text(DC, FormatDateTime("mmmm yyyy", Month, Settings), R, DT_CENTER | DT_VCENTER, Hot ? clWindow : clWindowText);
  }
}

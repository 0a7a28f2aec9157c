// The drop-down window and its size grip (see VxDropDown.h).
#include "shell/VxDropDown.h"

#include <algorithm>
#include <vector>

#include "classlib/Forms.h"
#include "platform/ModalLoop.h"
#include "platform/WindowKind.h"
#include "platform/win32_imagelist.h"
#include "treeview/ThemeSrv.h"

// Implements a popup that hangs above or below a control, with a scroll bar and a draggable size
// grip as its children. RollDown picks the side and size, shows the window and stays in its own
// message loop until RollUp clears dsShown, so the caller gets control back after closing. The
// state set is shared: the popup records the grip's side and the hanging direction there, and the
// grip reads them to draw itself, choose its cursor and turn a drag into new bounds. Keyboard
// focus stays with the focus control throughout, and a life watch tells running code when the
// popup was destroyed by something it called.
KLV_CLASS_IMPL(TSizeGrabber)
KLV_CLASS_IMPL(TDropDownWnd)

namespace {

// Part and state numbers of the "scrollbar" theme class that ThemeChanged opens; DrawGrip passes
// them to the theme.
constexpr int SBP_SIZEBOX = 10, SZB_RIGHTALIGN = 1, SZB_LEFTALIGN = 2;

TCustomForm* FormOf(TControl* C) { return C ? GetParentForm(C) : nullptr; }

// The bottom-left corner of a control on the screen, and its height.
TPoint ScreenBottomLeft(TControl* C) {
  // Left and top are relative to the parent's client area, so the parent converts them; without a
  // parent they are taken as screen coordinates already.
  const TPoint TopLeft = C->GetParent() ? C->GetParent()->ClientToScreen(TPoint{C->GetLeft(), C->GetTop()})
                                        : TPoint{C->GetLeft(), C->GetTop()};
  return TPoint{TopLeft.x, TopLeft.y + C->GetHeight()};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TSizeGrabber

TSizeGrabber::TSizeGrabber(TComponent* AOwner, TDropDownWnd* ADropDown) : TCustomControl(AOwner), FDropDown(ADropDown) {
  SetTabStop(false);
}

// DestroyWnd clears FTheme when it closes the handle, so the theme is not closed twice here.
TSizeGrabber::~TSizeGrabber() {
  if (FTheme) CloseThemeData(FTheme);
}

// The flag decides who draws the grip: while it is set Paint draws nothing, and PaintGrabberOver
// composes the grip together with the list's background.
void TSizeGrabber::SetOverList(bool Value) {
  if (FOverList == Value) return;
  FOverList = Value;
  if (HandleAllocated()) Invalidate();
}

void TSizeGrabber::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Assigned rather than added to, so whatever style bits the base class chose are dropped.
  Params.Style = WS_CHILD | (GetVisible() ? WS_VISIBLE : 0);
  // No double clicks: two quick presses on the grip are two drags.
  Params.WindowClass.style = CS_SAVEBITS | CS_HREDRAW | CS_VREDRAW;
}

// A theme handle belongs to a window, so each newly made window sends itself the theme message and
// opens its own through ThemeChanged.
void TSizeGrabber::CreateWindowDone() {
  TCustomControl::CreateWindowDone();
  SendMessage(FHandle, WM_THEMECHANGED, 0, 0);
}

// The theme goes before the window it was opened for; CreateWindowDone opens another if the window
// is made again.
void TSizeGrabber::DestroyWnd() {
  if (FTheme) CloseThemeData(FTheme);
  FTheme = nullptr;
  TCustomControl::DestroyWnd();
}

// Reopens the theme from scratch, so it serves a system theme change as well as a change of
// poThemeAware. If the theme cannot be opened, FThemed falls back to false and DrawGrip uses the
// classic frame control.
void TSizeGrabber::ThemeChanged() {
  if (FTheme) CloseThemeData(FTheme);
  FTheme = nullptr;
  FThemed = FDropDown && FDropDown->GetOptions().Contains(poThemeAware) && ThemesEnabled();
  if (FThemed && HandleAllocated()) {
    FTheme = OpenThemeData(FHandle, u"scrollbar");
    FThemed = FTheme != nullptr;
    RedrawWindow(FHandle, nullptr, nullptr, RDW_FRAME | RDW_NOCHILDREN | RDW_NOERASE | RDW_INVALIDATE);
  }
}

void TSizeGrabber::Paint() {
  if (!FOverList) DrawGrip(GetCanvas()->GetHandle());
}

// Draws into a memory bitmap first and copies the finished picture to DC at 0,0, so the caller's
// origin decides where it lands. It is used for normal painting, for WM_PRINTCLIENT and by
// PaintGrabberOver.
void TSizeGrabber::DrawGrip(HDC DC) {
  const int W = GetWidth(), H = GetHeight();
  if (W < 1 || H < 1) return;
  const bool Left = FDropDown && FDropDown->GetDropState().Contains(dsGripLeft);
  const bool Above = FDropDown && FDropDown->GetDropState().Contains(dsAbove);
  HDC Mem = CreateCompatibleDC(DC);
  // Made compatible with DC, not Mem: a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would lose the colours.
  HBITMAP Picture = CreateCompatibleBitmap(DC, W, H);
  HGDIOBJ OldPicture = SelectObject(Mem, Picture);
  RECT R{0, 0, W, H};
  if (FThemed && FTheme)
    DrawThemeBackground(FTheme, Mem, SBP_SIZEBOX, Left ? SZB_LEFTALIGN : SZB_RIGHTALIGN, &R, nullptr);
  else
    DrawFrameControl(Mem, &R, DFC_SCROLL, Left ? DFCS_SCROLLSIZEGRIPRIGHT : DFCS_SCROLLSIZEGRIP);
  if (Above) {
    // Hanging above its control, the grip sits at the top: its picture upside down.
    HDC Flip = CreateCompatibleDC(DC);
    HBITMAP Flipped = CreateCompatibleBitmap(DC, W, H);
    HGDIOBJ OldFlipped = SelectObject(Flip, Flipped);
    // Copies row by row in reverse order: with H = 17, row 0 takes row 16 and row 16 takes row 0.
    for (int Y = 0; Y < H; ++Y) BitBlt(Flip, 0, Y, W, 1, Mem, 0, H - 1 - Y, SRCCOPY);
    BitBlt(Mem, 0, 0, W, H, Flip, 0, 0, SRCCOPY);
    // A bitmap must be out of its DC before it is deleted, hence the old one is put back first,
    // here and for Picture below.
    SelectObject(Flip, OldFlipped);
    DeleteObject(Flipped);
    DeleteDC(Flip);
  }
  if (FOverList) {
    // Over the list only the grip's lines show: its background (the top-left pixel's
    // colour) stays transparent.
    const COLORREF Transparent = GetPixel(Mem, 0, 0);
    // The image list needs a bitmap that is not selected into any DC, so Picture is released
    // before it is added.
    SelectObject(Mem, OldPicture);
    HIMAGELIST Images = ImageList_Create(W, H, ILC_COLOR32 | ILC_MASK, 1, 1);
    ImageList_AddMasked(Images, Picture, Transparent);
    ImageList_Draw(Images, 0, DC, 0, 0, ILD_TRANSPARENT);
    ImageList_Destroy(Images);
  } else {
    BitBlt(DC, 0, 0, W, H, Mem, 0, 0, SRCCOPY);
    SelectObject(Mem, OldPicture);
  }
  DeleteObject(Picture);
  DeleteDC(Mem);
}

void TSizeGrabber::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_THEMECHANGED: ThemeChanged(); return;
    case WM_PRINTCLIENT:
      TCustomControl::Dispatch(Message);
      DrawGrip(reinterpret_cast<HDC>(Message.WParam));
      return;
    // Reports the background as erased, so nothing is filled before Paint and the grip does not
    // flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    // A press on the grip must not activate the popup, or the focus control's form would lose its
    // activation.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    case WM_LBUTTONDOWN:
      TCustomControl::Dispatch(Message);
      FDragging = true;
      // The start is kept in the grip's own client coordinates. The macros read signed values, so
      // a pointer 3 pixels left of the grip gives -3, not 65533.
      FDragStart = TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      return;
    case WM_LBUTTONUP:
      TCustomControl::Dispatch(Message);
      FDragging = false;
      return;
    case WM_MOUSEMOVE: {
      TCustomControl::Dispatch(Message);
      if (!FDragging || !FDropDown) return;
      // The grip travels with the window, so the offset is measured against the same start every
      // time. Pressed at x = 5 and moved to 12, DX is 7; the window grows by 7, the grip moves 7
      // to the right, and the pointer is at 5 in it again.
      const int DX = GET_X_LPARAM(Message.LParam) - FDragStart.x, DY = GET_Y_LPARAM(Message.LParam) - FDragStart.y;
      if (DX == 0 && DY == 0) return;
      const TDropDownStates S = FDropDown->GetDropState();
      const bool Left = S.Contains(dsGripLeft), Below = S.Contains(dsBelow);
      int L = FDropDown->GetLeft(), T = FDropDown->GetTop(), W = FDropDown->GetWidth(), H = FDropDown->GetHeight();
      // The grip's side moves with it: left or right, and the bottom below or the top above.
      if (Left) {
        // The left edge moves and the width makes up for it, which keeps the right edge still:
        // left 100, width 200 and DX = -10 give 90 and 210, both ending at 300.
        L += DX;
        W -= DX;
      } else {
        W += DX;
      }
      if (Below) {
        H += DY;
      } else {
        T += DY;
        H -= DY;
      }
      FDropDown->SetBounds(L, T, W, H);
      FDropDown->Repaint();
      // The form behind is redrawn at once, as a shrinking popup uncovers parts of it.
      if (TCustomForm* Form = FormOf(FDropDown->FocusControl())) Form->Repaint();
      // Holds the drag to at most about 100 resizes a second.
      Sleep(10);
      return;
    }
    case WM_SETCURSOR: {
      const TDropDownStates S = FDropDown ? FDropDown->GetDropState() : TDropDownStates{};
      const bool Left = S.Contains(dsGripLeft), Top = !S.Contains(dsBelow);
      // Bottom right and top left share one diagonal, bottom left and top right the other.
      ::SetCursor(LoadCursor(nullptr, Left == Top ? IDC_SIZENWSE : IDC_SIZENESW));
      Message.Result = 1;
      return;
    }
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------------------
// TDropDownWnd: construction and properties

TDropDownWnd::TDropDownWnd(TComponent* AOwner) : TCustomControl(AOwner) {
  // Set directly, as the popup starts hidden and is shown by AnimateShow, not through the usual
  // visibility property.
  FVisible = false;
  const int32_t C = GetSystemMetrics(SM_CYVSCROLL);
  FScrollBar = new TOwnerDrawScrollbar(this);
  FScrollBar->SetParent(this);
  FScrollBar->SetOwnerWindow(this);
  FScrollBar->SetBounds(0, 0, C, 200);
  FGrabber = new TSizeGrabber(this, this);
  FGrabber->SetParent(this);
  FGrabber->SetBounds(0, 0, C, C);
}

TDropDownWnd::~TDropDownWnd() = default;

void TDropDownWnd::SetOptions(TPopupOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  if (FScrollBar) {
    TScrollOptions O = FScrollBar->GetOptions();
    if (FOptions.Contains(poThemeAware))
      O.Include(soThemeAware);
    else
      O.Exclude(soThemeAware);
    FScrollBar->SetOptions(O);
  }
  // The grip reads poThemeAware from this window, so it is told to look again and open or close
  // its theme.
  if (FGrabber && FGrabber->HandleAllocated()) SendMessage(FGrabber->GetHandle(), WM_THEMECHANGED, 0, 0);
  // poSizeable decides whether the grip has any height, so the children are laid out again.
  if (HandleAllocated()) LayoutChildren(GetWidth(), GetHeight());
}

void TDropDownWnd::SetDropDownCount(int32_t Value) {
  if (FDropDownCount == Value) return;
  FDropDownCount = Value;
  SyncScrollBar();
}

// The list is not owned here. The free notification makes Notification clear FList when the list
// is destroyed, so no stale pointer stays behind.
void TDropDownWnd::SetList(TWinControl* Value) {
  if (FList == Value) return;
  if (FList) FList->RemoveFreeNotification(this);
  FList = Value;
  if (FList) FList->FreeNotification(this);
}

void TDropDownWnd::SetGripLeft(bool Value) {
  if (Value)
    FDropState.Include(dsGripLeft);
  else
    FDropState.Exclude(dsGripLeft);
  if (HandleAllocated()) LayoutChildren(GetWidth(), GetHeight());
}

// Any value other than the two directions clears both, and then the timer's ticks scroll nothing.
void TDropDownWnd::SetScrollDirection(TDropDownState Direction) {
  FDropState.Exclude(dsScrollUp);
  FDropState.Exclude(dsScrollDown);
  if (Direction == dsScrollUp || Direction == dsScrollDown) FDropState.Include(Direction);
}

void TDropDownWnd::ClearFocusControl() {
  if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = nullptr;
}

void TDropDownWnd::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FList) FList = nullptr;
  if (AComponent == FFocusControl) FFocusControl = nullptr;
  if (AComponent == FScrollBar) FScrollBar = nullptr;
  if (AComponent == FGrabber) FGrabber = nullptr;
}

void TDropDownWnd::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // A popup style makes WndParent below an owner, not a parent: the window floats above that form
  // and is not clipped to it.
  Params.Style = WS_POPUP | WS_BORDER | WS_CLIPCHILDREN;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOPARENTNOTIFY;
  // The platform always has AnimateWindow: the saved bits serve its slide.
  Params.WindowClass.style |= CS_SAVEBITS;
  // FFocusControl must be set before the window is made; RollDown does so, and remakes the window
  // when the owner differs.
  TCustomForm* Form = FormOf(FFocusControl);
  Params.WndParent = Form && Form->HandleAllocated() ? Form->GetHandle() : nullptr;
}

// The desktop is told it drops from a button (its effects and placement for such menus).
void TDropDownWnd::CreateWindowDone() {
  TCustomControl::CreateWindowDone();
  klv::platform::SetMenuWindowKind(FHandle, klv::platform::MenuWindowKind::DropDown);
}

void TDropDownWnd::DestroyWnd() {
  // The timer is tied to the window handle, so it is killed while the handle still exists. The
  // direction flags are left as they are.
  StopAutoScroll(false);
  TCustomControl::DestroyWnd();
}

// Never narrower or lower than the grip, so the grip can always be reached.
void TDropDownWnd::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  if (FGrabber) {
    AWidth = std::max(AWidth, FGrabber->GetWidth() + 2);
    AHeight = std::max(AHeight, FGrabber->GetHeight() + 2);
  }
  // Compared before the base call, which replaces the old size.
  const bool Resized = AWidth != GetWidth() || AHeight != GetHeight();
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (Resized) LayoutChildren(GetWidth(), GetHeight());
  SyncScrollBar();
}

// Width and Height are the whole window's, and the 2 taken off is the one-pixel border on both
// sides. With 17-pixel metrics, a 200 by 150 window hanging below puts the grip at 181,131 and the
// bar above it, 131 high. Without poSizeable the grip has no height and the bar takes its room.
void TDropDownWnd::LayoutChildren(int32_t Width, int32_t Height) {
  if (!FScrollBar || !FGrabber) return;
  const int32_t C = GetSystemMetrics(SM_CXVSCROLL);
  const int32_t G = FOptions.Contains(poSizeable) ? GetSystemMetrics(SM_CYVSCROLL) : 0;
  const int32_t X = FDropState.Contains(dsGripLeft) ? 0 : Width - C - 2;
  if (FDropState.Contains(dsBelow)) {
    FGrabber->SetBounds(X, Height - G - 2, C, G);
    FScrollBar->SetBounds(X, 0, C, Height - FGrabber->GetHeight() - 2);
  } else {
    // Hanging above, the grip takes the top edge and the bar starts under it: with G = 17 the bar
    // runs from 16 to 148 in a window 150 high.
    FGrabber->SetBounds(X, -1, C, G);
    FScrollBar->SetBounds(X, FGrabber->GetHeight() - 1, C, Height - FGrabber->GetHeight() - 1);
  }
}

// ---------------------------------------------------------------------------------------
// Opening, the loop and closing

void TDropDownWnd::DoRollDown(bool& Allow) {
  if (OnRollDown) OnRollDown(this, Allow);
}

void TDropDownWnd::DoRollUp(bool Selected) {
  StopAutoScroll(true);
  if (OnRollUp) OnRollUp(this, Selected);
}

// Does not return until the popup has closed, except when opening is refused or at design time. A
// size of zero or less in either direction means the default from PositionUnder.
void TDropDownWnd::RollDown(TWinControl* AFocusControl, TControl* PlaceAt, TPoint Size) {
  if (!AFocusControl || FDropState.Contains(dsShown) || !FOptions.Contains(poEnabled)) return;
  bool Allow = true;
  DoRollDown(Allow);
  if (!Allow) return;
  if (FFocusControl != AFocusControl) {
    ClearFocusControl();
    FFocusControl = AFocusControl;
    FFocusControl->FreeNotification(this);
  }
  // Set before the window appears, so a second RollDown during the opening returns at once. At
  // design time this flag is all that changes.
  FDropState.Include(dsShown);
  if (ComponentState().Contains(csDesigning)) return;
  // Handlers running inside the loop may destroy this object; the watch lets the code after it
  // find out without touching a member.
  const TLifeFlag::TWatch Life = FLife.Watch();
  try {
    {
      const TCursor Saved = Screen ? Screen->GetCursor() : crDefault;
      TScopeExit RestoreCursor([&] {
        if (Screen) Screen->SetCursor(Saved);
      });
      if (Screen) Screen->SetCursor(crHourGlass);
      // The window's owner is the focus control's form: made anew when that changed.
      TCustomForm* Form = FormOf(FFocusControl);
      HWND Owner = Form && Form->HandleAllocated() ? Form->GetHandle() : nullptr;
      // The owner is fixed when a window is created, so a popup that moved to a control on another
      // form needs a new window.
      if (HandleAllocated() && GetWindow(FHandle, GW_OWNER) != Owner) RecreateWnd();
      HandleNeeded();
      PositionUnder(PlaceAt ? PlaceAt : FFocusControl, Size);
      AnimateShow();
      // From now on poPersistentSizing keeps the present size, including one the user dragged,
      // instead of measuring the control again.
      FDropState.Include(dsSizedOnce);
    }
    RunModalLoop();
  } catch (...) {
    // A failure closes the window and goes no further.
    if (!Life.Alive()) return;
    RollUp(false);
    for (TDropDownState S : {dsShown, dsAbove, dsBelow, dsSizedOnce}) FDropState.Exclude(S);
  }
}

TRect TDropDownWnd::WorkAreaAt(TPoint P) const {
  MONITORINFO Info{};
  Info.cbSize = sizeof Info;
  if (GetMonitorInfo(MonitorFromPoint(POINT{P.x, P.y}, MONITOR_DEFAULTTONEAREST), &Info)) return Info.rcWork;
  return TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The window stays inside the work area of the monitor its control is on: a side that has
// not the room makes it shrink, and it is moved (and narrowed) into the area sideways.
void TDropDownWnd::PositionUnder(TControl* Control, TPoint Size) {
  FDropState.Exclude(dsAbove);
  FDropState.Exclude(dsBelow);
  int32_t W = GetWidth(), H = GetHeight();
  // The default is the control's width and FDropDownCount rows plus a frame; a positive Size
  // replaces either value.
  if (!(FOptions.Contains(poPersistentSizing) && FDropState.Contains(dsSizedOnce))) {
    W = Control->GetWidth();
    H = GetSystemMetrics(SM_CYFRAME) + RowHeight() * FDropDownCount;
    if (Size.x > 0) W = Size.x;
    if (Size.y > 0) H = Size.y;
  }
  const TPoint P = ScreenBottomLeft(Control);
  const TRect Work = WorkAreaAt(P);
  const int32_t ControlHeight = Control->GetHeight();
  // P is the control's bottom-left corner, so the room above leaves out the control itself. With
  // P.y = 1000, a control 24 high, H = 200 and a work area from 0 to 1040, below would end at
  // 1200; above has 976 free, so the top becomes 776.
  const int32_t RoomAbove = P.y - ControlHeight - Work.top, RoomBelow = Work.bottom - P.y;
  int32_t Top;
  if (P.y + H <= Work.bottom) {
    FDropState.Include(dsBelow);
    Top = P.y;
  } else if (RoomAbove >= H) {
    FDropState.Include(dsAbove);
    Top = P.y - ControlHeight - H;
  } else if (RoomBelow < RoomAbove) {
    H = RoomAbove;
    FDropState.Include(dsAbove);
    Top = P.y - ControlHeight - H;
  } else {
    H = RoomBelow;
    FDropState.Include(dsBelow);
    Top = P.y;
  }
  // Limiting W first also keeps the upper bound of the clamp from falling under the lower one.
  W = std::min(W, RectWidth(Work));
  const int32_t Left = std::clamp(P.x, Work.left, Work.right - W);
  SetBounds(Left, Top, W, H);
  // SetBounds lays out the children only on a change of size, but the side may have changed with
  // the size the same.
  LayoutChildren(GetWidth(), GetHeight());
  if (!HandleAllocated()) return;
  // Shown once below every monitor, so that the list is filled and laid out before it
  // can be seen.
  const int32_t Below = GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  SetWindowPos(FHandle, nullptr, Left, std::max(Below, Work.bottom), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  PrepareShow();
  // Hidden again at its real place, so the animation starts from a window not yet seen.
  SetWindowPos(FHandle, nullptr, Left, Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // The window was moved by direct system calls, so the stored bounds are read back.
  UpdateBounds();
}

void TDropDownWnd::AnimateShow() {
  BOOL SystemAnimates = FALSE;
  // The system setting counts only under poRespectSysAnimationFlag; if it cannot be read, the
  // answer is no animation.
  const bool Allowed = !FOptions.Contains(poRespectSysAnimationFlag) ||
                       (SystemParametersInfo(SPI_GETCOMBOBOXANIMATION, 0, &SystemAnimates, 0) && SystemAnimates);
  if (FOptions.Contains(poAnimated) && Allowed && FAnimationSpeed > 0)
    AnimateWindow(FHandle, static_cast<DWORD>(FAnimationSpeed),
                  AW_SLIDE | (FDropState.Contains(dsAbove) ? AW_VER_NEGATIVE : AW_VER_POSITIVE));
  // Shows the window when the animation was skipped, and puts it on top in both cases without
  // activating it.
  SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FVisible = true;
  FDropState.Include(dsShown);
}

void TDropDownWnd::RunModalLoop() {
  // The keys stay with the focus control (the combo box's edit keeps its caret and never
  // sees an exit); the loop hands them to HandleKey, which gives the list what it takes.
  const TLifeFlag::TWatch Life = FLife.Watch();
  bool Selected = false;
  MSG Msg;
  while (Life.Alive() && FDropState.Contains(dsShown)) {
    if (!klv::platform::GetModalMessage(Msg)) {
      // The quit goes on to the program's loop (posted again); the window closes.
      RollUp(false);
      return;
    }
    bool Consumed = false, CloseAfter = false, Sync = false;
    switch (Msg.message) {
      case WM_CANCELMODE:
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONDBLCLK:
      case WM_NCMBUTTONDOWN:
      case WM_NCMBUTTONDBLCLK:
      // The message is not consumed: the popup closes, the message is still dispatched, so a press
      // on a title bar has its usual effect, and then the loop ends.
      case WM_SYSKEYDOWN: RollUp(Selected); break;
      case WM_KEYDOWN:
      case WM_CHAR: {
        bool Handled = false;
        HandleKey(Msg, Handled);
        if (!Life.Alive()) return;
        if (Handled) Consumed = true;
        // Works for WM_CHAR too, since Enter and Escape have the same values as characters, 13 and
        // 27. Enter reports a selection and Escape none, and neither key reaches the focus
        // control.
        if (Msg.wParam == VK_RETURN || Msg.wParam == VK_ESCAPE) {
          Selected = Msg.wParam == VK_RETURN;
          Consumed = true;
          CloseAfter = true;
        }
        break;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN: {
        RECT Client;
        ::GetClientRect(FHandle, &Client);
        // Msg.pt is in screen coordinates, so both corners of the client rectangle are converted
        // before the test.
        MapWindowPoints(FHandle, nullptr, reinterpret_cast<POINT*>(&Client), 2);
        if (!PtInRect(&Client, Msg.pt)) {
          RollUp(Selected);
          // A press outside closes the popup and is swallowed, so it does not also act on what
          // lies under the pointer.
          Consumed = true;
        }
        break;
      }
      // The list scrolls first; then the bar follows it.
      case WM_MOUSEWHEEL: Sync = true; break;
      default: break;
    }
    if (!Life.Alive()) return;
    if (!Consumed) {
      TranslateMessage(&Msg);
      DispatchMessage(&Msg);
      if (!Life.Alive()) return;
    }
    if (Sync) SyncScrollBar();
    // Closing waits until the key has been dealt with, as RollUp runs handlers that may do
    // anything, even destroy this object.
    if (CloseAfter) RollUp(Selected);
  }
}

// May be called from any point while open; when the popup is not shown it does nothing, so
// OnRollUp fires once for an opening.
void TDropDownWnd::RollUp(bool Selected) {
  if (!FDropState.Contains(dsShown)) return;
  const TLifeFlag::TWatch Life = FLife.Watch();
  // Capture is released only if this window or a child of it holds it, so another window's capture
  // is left alone.
  if (HWND Captured = GetCapture();
      Captured && HandleAllocated() && (Captured == FHandle || IsChild(FHandle, Captured)))
    ReleaseCapture();
  // Cleared before the steps that can send messages or run handlers: a nested RollUp then returns
  // at once, and the modal loop sees that it must end.
  FDropState.Exclude(dsShown);
  if (HandleAllocated())
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  FVisible = false;
  if (TCustomForm* Form = FormOf(FFocusControl)) {
    Form->Invalidate();
    Form->Update();
    if (FFocusControl->CanFocus()) Form->SetActiveControl(FFocusControl);
  }
  if (FFocusControl && FFocusControl->CanFocus()) FFocusControl->SetFocus();
  DoRollUp(Selected);
  // The OnRollUp handler may have destroyed this object.
  if (!Life.Alive()) return;
  // DoRollUp stopped the timer before the event; this catches scrolling that the handler started
  // again.
  StopAutoScroll(true);
}

// ---------------------------------------------------------------------------------------
// Automatic scrolling

void TDropDownWnd::StartAutoScroll(bool Fast) {
  FDropState.Include(Fast ? dsScrollFast : dsScrollSlow);
  FDropState.Exclude(Fast ? dsScrollSlow : dsScrollFast);
  if (!HandleAllocated()) return;
  if (FTimerId) KillTimer(FHandle, FTimerId);
  FTimerId = SetTimer(FHandle, kDropDownAutoScrollTimer,
                      static_cast<UINT>(Fast ? FAutoScrollTimeFast : FAutoScrollTimeSlow), nullptr);
}

void TDropDownWnd::StopAutoScroll(bool ClearDirection) {
  if (FTimerId && HandleAllocated()) KillTimer(FHandle, FTimerId);
  FTimerId = 0;
  if (ClearDirection)
    for (TDropDownState S : {dsScrollUp, dsScrollDown, dsScrollFast, dsScrollSlow}) FDropState.Exclude(S);
}

// Scrolls the list one line as if its own bar had been clicked, then brings the popup's bar in
// line with the new position.
void TDropDownWnd::AutoScrollTick() {
  if (!FList) return;
  if (FDropState.Contains(dsScrollUp))
    SendMessage(FList->GetHandle(), WM_VSCROLL, SB_LINEUP, 0);
  else if (FDropState.Contains(dsScrollDown))
    SendMessage(FList->GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
  SyncScrollBar();
}

// ---------------------------------------------------------------------------------------
// The grip over the list

HRGN TDropDownWnd::GrabberRegion(TSizeGrabber* AGrabber) const {
  const TRect B = AGrabber->GetBoundsRect();
  const LONG L = B.left, T = B.top, R = B.right, Bt = B.bottom;
  const bool Left = FDropState.Contains(dsGripLeft), Below = FDropState.Contains(dsBelow);
  POINT Pts[3];
  if (Left && Below) {
    Pts[0] = {L, T}, Pts[1] = {R, Bt}, Pts[2] = {L, Bt};
  } else if (Left) {
    Pts[0] = {L, T}, Pts[1] = {R, T}, Pts[2] = {L, Bt};
  } else if (Below) {
    Pts[0] = {L, Bt}, Pts[1] = {R, T}, Pts[2] = {R, Bt};
  } else {
    Pts[0] = {R, T}, Pts[1] = {R, Bt}, Pts[2] = {L, T};
  }
  return CreatePolygonRgn(Pts, 3, WINDING);
}

// Builds the grip's patch off screen from the fill colour, the list's own background and the grip,
// then copies it in one step so that it does not flicker.
void TDropDownWnd::PaintGrabberOver(TCanvas* Canvas, TWinControl* AList, TColor Color) {
  if (!FGrabber || !AList) return;
  const int32_t W = FGrabber->GetWidth(), H = FGrabber->GetHeight();
  if (W < 1 || H < 1) return;
  const bool Left = FDropState.Contains(dsGripLeft);
  const int32_t X = Left ? 0 : AList->GetWidth() - W;
  const int32_t Y = FDropState.Contains(dsBelow) ? AList->GetHeight() - H : Left ? 0 : -1;
  HDC Target = Canvas->GetHandle();
  HDC Mem = CreateCompatibleDC(Target);
  HBITMAP Picture = CreateCompatibleBitmap(Target, W, H);
  HGDIOBJ OldPicture = SelectObject(Mem, Picture);
  HBRUSH Brush = CreateSolidBrush(ColorToRGB(Color));
  HGDIOBJ OldBrush = SelectObject(Mem, Brush);
  RECT All{0, 0, W, H};
  FillRect(Mem, &All, Brush);
  POINT OldOrigin;
  // Shifts the list's drawing so that the part under the grip lands in the small bitmap: with a
  // list 200 wide and a grip 17 wide, X is 183 and the list's pixel 183 falls on 0.
  SetViewportOrgEx(Mem, -X, -Y, &OldOrigin);
  SendMessage(AList->GetHandle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(Mem), PRF_ERASEBKGND);
  SetViewportOrgEx(Mem, OldOrigin.x, OldOrigin.y, nullptr);
  FGrabber->DrawGrip(Mem);
  BitBlt(Target, X, Y, W, H, Mem, 0, 0, SRCCOPY);
  SelectObject(Mem, OldBrush);
  SelectObject(Mem, OldPicture);
  DeleteObject(Brush);
  DeleteObject(Picture);
  DeleteDC(Mem);
}

// ---------------------------------------------------------------------------------------
// Messages

void TDropDownWnd::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_WINDOWPOSCHANGING: {
      TCustomControl::Dispatch(Message);
      auto* Pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
      // With SWP_NOSIZE the size fields carry no meaning. Otherwise the minimum is applied here
      // too, for sizes set without SetBounds, and the children are laid out for the size about to
      // come.
      if (!(Pos->flags & SWP_NOSIZE)) {
        if (FGrabber) {
          Pos->cx = std::max(Pos->cx, FGrabber->GetWidth() + 2);
          Pos->cy = std::max(Pos->cy, FGrabber->GetHeight() + 2);
        }
        LayoutChildren(Pos->cx, Pos->cy);
      }
      SyncScrollBar();
      return;
    }
    case WM_ACTIVATE:
      TCustomControl::Dispatch(Message);
      // LParam is the window losing activation; its title bar is told to stay drawn as active, so
      // the form does not appear to lose focus to its popup.
      if (LOWORD(Message.WParam) != WA_INACTIVE && Message.LParam)
        SendMessage(reinterpret_cast<HWND>(Message.LParam), WM_NCACTIVATE, TRUE, 0);
      return;
    case WM_ACTIVATEAPP:
      TCustomControl::Dispatch(Message);
      // Another application came to the front, so the popup closes without a selection.
      if (!Message.WParam) RollUp(false);
      return;
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    // AnimateWindow has the window draw itself through WM_PRINT, so the children are printed here
    // one by one for the slide to show them.
    case WM_PRINT: {
      TCustomControl::Dispatch(Message);
      if (!(Message.LParam & PRF_CHILDREN)) return;
      HDC DC = reinterpret_cast<HDC>(Message.WParam);
      for (int32_t I = 0; I < GetControlCount(); ++I) {
        auto* Child = dynamic_cast<TWinControl*>(GetControl(I));
        if (!Child || !Child->GetVisible() || !Child->HandleAllocated()) continue;
        POINT Old;
        GetViewportOrgEx(DC, &Old);
        // Child positions count from the client area but the print starts at the window's corner,
        // so 1 is added for the border: a child at 181,0 prints at 182,1.
        SetViewportOrgEx(DC, Old.x + Child->GetLeft() + 1, Old.y + Child->GetTop() + 1, nullptr);
        SendMessage(Child->GetHandle(), WM_PRINT, Message.WParam, Message.LParam);
        SetViewportOrgEx(DC, Old.x, Old.y, nullptr);
      }
      return;
    }
    case WM_TIMER:
      // Timers with another id go on to the base class.
      if (Message.WParam == kDropDownAutoScrollTimer) {
        AutoScrollTick();
        return;
      }
      break;
    case WM_VSCROLL:
      // The bar's reports carry the bar object, not a window: the drop-downs answer them.
      if (Message.LParam == reinterpret_cast<LPARAM>(FScrollBar)) return;
      break;
    case WM_DROPDOWN_SYNCSCROLLBAR: SyncScrollBar(); return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

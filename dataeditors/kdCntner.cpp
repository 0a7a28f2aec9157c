// The editor container, the container hint window and the popup control.
#include "dataeditors/kdCntner.h"

#include <algorithm>

#include "classlib/Forms.h"

// Hosts in-place editors, floats hint text over the screen and runs the popup of a drop-down
// editor. The container gives its editors default answers and turns the wheel into WM_VSCROLL
// messages to itself. The hint window measures its text, places itself on the screen and later
// repaints from the stored text and canvas font. The popup leaves activation with the owner edit's
// form and reports closing by a posted kdWM_CLOSEUP. Its border and shadow hold together only
// while the client inset, the frame drawing and the window region use the same sizes.
KLV_CLASS_IMPL(TCustomkdContainer)
KLV_CLASS_IMPL(TkdContainerHintWindow)
KLV_CLASS_IMPL(TkdInplacePopupControl)

// ---------------------------------------------------------------------------------------
// TCustomkdContainer

TCustomkdContainer::TCustomkdContainer(TComponent* AOwner) : TCustomControl(AOwner) {}

TCustomkdContainer::~TCustomkdContainer() = default;

// Refuses every change, as CanEditAcceptKey below refuses every character, so a container that
// allows editing has to override both.
bool TCustomkdContainer::CanEditModify() { return false; }

bool TCustomkdContainer::CanEditAcceptKey(char) { return false; }

std::unique_ptr<TkdEditStyle> TCustomkdContainer::CreateEditStyle(TkdInplaceEdit* Edit) {
  return std::make_unique<TkdEditStyle>(Edit);
}

// Sends one message per line, so three lines up are three SB_LINEUP messages handled before the
// call returns. A count of zero or less sends nothing.
void TCustomkdContainer::WheelScroll(bool Up, int32_t LineCount) {
  if (!HandleAllocated()) return;
  for (int32_t I = 0; I < LineCount; ++I) SendMessage(GetHandle(), WM_VSCROLL, Up ? SB_LINEUP : SB_LINEDOWN, 0);
}

TColor TCustomkdContainer::GetEditColor() { return GetColor(); }

TFont* TCustomkdContainer::GetEditFont() { return GetFont(); }

void TCustomkdContainer::EditKeyEvent(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TCustomkdContainer::SetFlatScrollBarMode(int32_t Value) {
  if (FFlatScrollBarMode == Value) return;
  FFlatScrollBarMode = Value;
  if (HandleAllocated()) RecreateWnd();
}

// The flat scroll bars are the platform's own scroll bars (one look for every mode).
bool TCustomkdContainer::GetFlatScrollInfo(int32_t Bar, SCROLLINFO& Info) {
  // The caller fills in cbSize and fMask first. Without a window the result is false and Info
  // stays untouched.
  return HandleAllocated() && GetScrollInfo(GetHandle(), Bar, &Info);
}

int32_t TCustomkdContainer::SetFlatScrollInfo(int32_t Bar, const SCROLLINFO& Info, bool Redraw) {
  if (!HandleAllocated()) return 0;
  return SetScrollInfo(GetHandle(), Bar, &Info, Redraw);
}

void TCustomkdContainer::CreateWindowHandle(const TCreateParams& Params) { TCustomControl::CreateWindowHandle(Params); }

bool TCustomkdContainer::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  const bool Handled = TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  // Three lines remain in force if the system setting can't be read.
  UINT Lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
  WheelScroll(WheelDelta > 0, static_cast<int32_t>(Lines));
  return Handled;
}

// ---------------------------------------------------------------------------------------
// TkdContainerHintWindow

TkdContainerHintWindow::TkdContainerHintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FVisible = false;
  SetParentColor(false);
  SetColor(clInfoBk);
  GetCanvas()->GetBrush()->SetStyle(bsClear);
}

void TkdContainerHintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP;
  Params.WindowClass.style |= CS_SAVEBITS;
  Params.ExStyle = WS_EX_TOOLWINDOW;
  // With no parent the hint is a top-level window, so no form's edges clip it.
  Params.WndParent = nullptr;
}

void TkdContainerHintWindow::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_NCHITTEST) {
    // The mouse passes through to the window beneath, so a hint under the pointer doesn't take its
    // messages.
    Message.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::Dispatch(Message);
}

void TkdContainerHintWindow::ShowHintText(const TPoint& P, const std::string& Text, TFont* Font) {
  ShowHint(P, 0, false, Font, Text);
}

void TkdContainerHintWindow::ShowHint(const TPoint& P, int32_t MaxWidth, bool TakeSize, TFont* Font,
                                      const std::string& Text) {
  // Kept because Paint runs later, when the caller's string may be gone.
  FText = Text;
  TFont* F = GetCanvas()->GetFont();
  NONCLIENTMETRICS NCM{};
  NCM.cbSize = sizeof(NCM);
  if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(NCM), &NCM, 0)) {
    F->SetHandle(CreateFontIndirect(&NCM.lfStatusFont));
  } else {
    F->SetSize(8);
  }
  F->SetColor(clInfoText);
  // Font gives only its name and character set. The size stays that of the status font unless
  // TakeSize is set.
  if (Font) {
    F->SetName(Font->GetName());
    F->SetCharset(Font->GetCharset());
    if (TakeSize) F->SetSize(Font->GetSize());
  }
  const int32_t ScreenW = GetSystemMetrics(SM_CXSCREEN), ScreenH = GetSystemMetrics(SM_CYSCREEN);
  if (MaxWidth <= 0) MaxWidth = ScreenW;
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, F->GetHandle());
  // DT_CALCRECT draws nothing and sets R to the size of the wrapped text. Paint must use the same
  // font and wrapping flags, or its lines would break elsewhere.
  RECT R{0, 0, MaxWidth, 0};
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  // Three pixels on each side, matching where Paint starts the text: 100 x 13 of text gives a 106
  // x 19 window.
  const int32_t WW = R.right - R.left + 6, WH = R.bottom - R.top + 6;
  int32_t X = P.x, Y = P.y;
  if (Y + WH > ScreenH) Y = ScreenH - WH;
  if (X + WW > ScreenW) X = ScreenW - WW;
  // Zero is applied last, so a hint larger than the screen keeps its top-left corner visible.
  X = std::max(X, 0);
  Y = std::max(Y, 0);
  HandleNeeded();
  SetWindowText(GetHandle(), Text.c_str());
  SetWindowPos(GetHandle(), HWND_TOPMOST, X, Y, WW, WH, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  FVisible = true;
  UpdateBounds();
  Invalidate();
}

void TkdContainerHintWindow::Paint() {
  RECT R = GetClientRect();
  HDC DC = GetCanvas()->GetHandle();
  FillRect(DC, &R, GetBrush()->GetHandle());
  DrawEdge(DC, &R, BDR_RAISEDOUTER, BF_RECT);
  InflateRect(&R, -1, -1);
  // One pixel for the edge and two of padding put the text at (3, 3).
  R.left += 2;
  R.top += 2;
  HGDIOBJ Old = SelectObject(DC, GetCanvas()->GetFont()->GetHandle());
  SetTextColor(DC, ColorToRGB(GetCanvas()->GetFont()->GetColor()));
  SetBkMode(DC, TRANSPARENT);
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &R, DT_WORDBREAK | DT_NOPREFIX | DT_NOCLIP);
  SelectObject(DC, Old);
}

// ---------------------------------------------------------------------------------------
// TkdInplacePopupControl

TkdInplacePopupControl::TkdInplacePopupControl(TComponent* AOwner) : TCustomControl(AOwner) { FVisible = false; }

namespace {
// Null when there is no control, no parent form or no form window yet, so callers test the result
// before sending to it.
HWND FormHandleOf(TControl* C) {
  TCustomForm* Form = C ? ::GetParentForm(C) : nullptr;
  return Form && Form->HandleAllocated() ? Form->GetHandle() : nullptr;
}
}  // namespace

void TkdInplacePopupControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // The flag is read when the window is created and SetIsPopup only stores it, so it has to be set
  // before the handle exists.
  if (!FIsPopup) return;
  // A drop-down never takes the activation: the form keeps its active caption and the
  // editor its focus.
  Params.Style = WS_POPUP | WS_CLIPCHILDREN;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  Params.WindowClass.style |= CS_SAVEBITS;
  // For a WS_POPUP window this names the owner, which keeps the popup above the form.
  Params.WndParent = FormHandleOf(FOwnerEdit);
}

void TkdInplacePopupControl::ClosePopup() {
  if (HandleAllocated() && IsWindowVisible(GetHandle())) {
    SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    FVisible = false;
    // Focus returns to the editor only while this thread has an active window, so closing doesn't
    // pull the user back from another program.
    if (FOwnerEdit && GetActiveWindow() && FOwnerEdit->CanFocus()) FOwnerEdit->SetFocus();
  }
  // Sent even if the popup was already hidden. Posting lets the editor react after the current
  // message is finished.
  if (FOwnerEdit && FOwnerEdit->HandleAllocated()) PostMessage(FOwnerEdit->GetHandle(), kdWM_CLOSEUP, 0, 0);
}

void TkdInplacePopupControl::ShowPopup() {
  HandleNeeded();
  // The shape is set before the window appears, so the corners beside the shadow are never shown
  // filled.
  if (FIsPopup) SetPopupWindowRegion(GetHandle(), FShadow, FShadowSize);
  FVisible = true;
  SetWindowPos(GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Redraws the form's caption as active while its popup is open.
  if (HWND Form = FormHandleOf(FOwnerEdit)) SendMessage(Form, WM_NCACTIVATE, TRUE, 0);
}

void TkdInplacePopupControl::SetPopupBorder(TkdPopupBorder Value) {
  if (FPopupBorder == Value) return;
  FPopupBorder = Value;
  // The border decides the client inset, which is worked out for the window, so an existing window
  // is rebuilt.
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplacePopupControl::SetShadow(bool Value) {
  if (FShadow == Value) return;
  FShadow = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplacePopupControl::SetShadowSize(int32_t Value) {
  if (FShadowSize == Value) return;
  FShadowSize = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplacePopupControl::Dispatch(TMessage& Message) {
  if (FIsPopup) {
    switch (Message.Msg) {
      case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
      case WM_ACTIVATE:
        if (LOWORD(Message.WParam) == WA_INACTIVE) {
          HWND Form = FormHandleOf(FOwnerEdit);
          // When activation moves to a window other than the form, the caption kept active by
          // ShowPopup has to be drawn inactive.
          if (Form && reinterpret_cast<HWND>(Message.LParam) != Form) SendMessage(Form, WM_NCACTIVATE, FALSE, 0);
        }
        break;
      case WM_KILLFOCUS:
        // The base class sees the loss first, then the popup hides, and the editor last learns
        // which window got the focus.
        TCustomControl::Dispatch(Message);
        ClosePopup();
        if (FOwnerEdit) FOwnerEdit->DoFocusLost(reinterpret_cast<HWND>(Message.WParam));
        return;
      case WM_NCCALCSIZE: {
        // LParam can be read as a RECT in both forms of the message, since NCCALCSIZE_PARAMS
        // begins with the proposed window rectangle.
        RECT* R = reinterpret_cast<RECT*>(Message.LParam);
        static const int32_t Insets[] = {0, 1, 4, 2};  // pbDefault, pbSingle, pbFrame3D, pbFlat
        // These widths must equal the edges DrawPopupFrame draws. pbFrame3D draws 2 + 1 + 1
        // pixels, hence 4.
        const int32_t I = Insets[FPopupBorder];
        InflateRect(R, -I, -I);
        if (FShadow) {
          R->right -= FShadowSize;
          R->bottom -= FShadowSize;
        }
        // A popup smaller than its borders gets an empty client area, not an inverted one.
        R->right = std::max(R->right, R->left);
        R->bottom = std::max(R->bottom, R->top);
        Message.Result = 0;
        return;
      }
      case WM_NCPAINT:
        if (FDrawFrame && HandleAllocated()) {
          const LONG Style = GetWindowLong(GetHandle(), GWL_STYLE);
          DrawPopupWindowFrame(GetHandle(), FPopupBorder, (Style & WS_HSCROLL) && (Style & WS_VSCROLL), FShadow,
                               FShadowSize);
        }
        Message.Result = 0;
        return;
      default: break;
    }
  }
  TCustomControl::Dispatch(Message);
}

void TkdInplacePopupControl::BoundsChanged(bool Resized) {
  TCustomControl::BoundsChanged(Resized);
  // The region has fixed coordinates, so after a size change the old one would cut the window
  // wrongly.
  if (FIsPopup && Resized && HandleAllocated()) SetPopupWindowRegion(GetHandle(), FShadow, FShadowSize);
}

// The standard controls, one file per family: labels, group boxes and scroll bars here;
// buttons in StdCtrls_Buttons.cpp, text fields in StdCtrls_Edit.cpp, lists in
// StdCtrls_Lists.cpp.
#include "classlib/StdCtrls.h"

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Menus.h"

KLV_CLASS_IMPL(TLabel)
KLV_CLASS_IMPL(TGroupBox)
KLV_CLASS_IMPL(TScrollBar)

// ---------------------------------------------------------------------------------------
// TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
  FParentColor = true;
  FControlStyle.Include(csReplicatable);
}

void TLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

// Switching it off leaves the current size, since AdjustBounds then returns at once.
void TLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  // With AutoSize off the bounds stay as they are, but the line breaks still change, so a repaint
  // is needed.
  Invalidate();
}

void TLabel::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Invalidate();
}

void TLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}

// The label does not own the control. It registers for the control's removal so that Notification
// can clear the pointer before CM_DIALOGCHAR would use a destroyed control.
void TLabel::SetFocusControl(TWinControl* Value) {
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// Measuring and drawing both take their flags from here, so the size AdjustBounds computes matches
// what Paint draws.
UINT TLabel::TextFlags() const {
  UINT Flags = DT_EXPANDTABS;
  if (FWordWrap) Flags |= DT_WORDBREAK;
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  if (FAlignment == taCenter) Flags |= DT_CENTER;
  if (FAlignment == taRightJustify) Flags |= DT_RIGHT;
  return Flags;
}

void TLabel::AdjustBounds() {
  if (!FAutoSize) return;
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  // DT_CALCRECT keeps a given width when breaking words and extends the bottom; without word
  // breaks it sets the right edge to the text's width, so 0 is enough.
  RECT R{0, 0, FWordWrap ? FWidth : 0, 0};
  // A blank stands in for empty text, so the label keeps the height of one line.
  std::string Text = FText.empty() ? std::string(" ") : FText;
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, TextFlags() | DT_CALCRECT);
  // The font must be out of the DC before the DC is released.
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  // A wrapping label keeps its width and fits its height: shrunk to its text, an empty one
  // would wrap every word of a later text on a line of its own.
  if (FWordWrap) {
    SetBounds(FLeft, FTop, FWidth, R.bottom);
    return;
  }
  int32_t X = FLeft;
  // Keeps the right edge in place: with left 10, width 65 and a text 40 wide, X becomes 35 and the
  // edge stays at 75.
  if (FAlignment == taRightJustify) X = FLeft + FWidth - R.right;
  SetBounds(X, FTop, R.right, R.bottom);
}

void TLabel::Paint() {
  TRect R = GetClientRect();
  if (!FTransparent) {
    FCanvas->GetBrush()->SetColor(FColor);
    FCanvas->GetBrush()->SetStyle(bsSolid);
    FCanvas->FillRect(R);
  }
  FCanvas->GetBrush()->SetStyle(bsClear);
  FCanvas->SetFont(FFont.get());
  if (!FEnabled) FCanvas->GetFont()->SetColor(clGrayText);
  HDC DC = FCanvas->GetHandle();
  FCanvas->TextRect(R, 0, 0, "");  // selects the font and brush
  // DrawText aligns vertically only for single lines, so the text is measured and the top moved
  // down. In a height of 40 with text 17 high, Dy is 23: tlCenter moves it by 11, tlBottom by 23.
  if (FLayout != tlTop) {
    RECT Calc = R;
    DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &Calc, TextFlags() | DT_CALCRECT);
    const int Dy = RectHeight(R) - RectHeight(Calc);
    R.top += FLayout == tlCenter ? Dy / 2 : Dy;
  }
  SetBkMode(DC, TRANSPARENT);
  // The text is drawn straight on the DC, so the color, gray when disabled, is set there too.
  SetTextColor(DC, ColorToRGB(FCanvas->GetFont()->GetColor()));
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &R, TextFlags());
}

void TLabel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      // The label names its control: the letter moves the focus there.
      if (FShowAccelChar && FFocusControl && IsAccel(static_cast<char>(Message.WParam), GetCaption()) &&
          FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        Message.Result = 1;
      }
      return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      AdjustBounds();
      Invalidate();
      return;
    default: TGraphicControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  // Assigns the whole style set, so nothing from the base constructor's set remains unless listed
  // here.
  FControlStyle =
      TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
  // Paint fills the gap behind the caption with this brush, so it starts in the same color as the
  // background.
  FBrush->SetColor(FColor);
}

int32_t TGroupBox::CaptionHeight() const {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  TEXTMETRICA Tm{};
  GetTextMetrics(DC, &Tm);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Tm.tmHeight;
}

// Leaves room for the caption, even an empty one, and then 2 pixels on each side for the etched
// frame. With a caption height of 16, a rectangle from 0 to 105 becomes 18 to 103 vertically.
void TGroupBox::AdjustClientRect(TRect& Rect) {
  Rect.top += CaptionHeight();
  InflateRect(&Rect, -2, -2);
}

void TGroupBox::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->FillRect(C);
  const int32_t H = CaptionHeight();
  // The frame's top line runs through the middle of the caption row.
  RECT Frame{C.left, C.top + H / 2, C.right, C.bottom};
  DrawEdge(DC, &Frame, EDGE_ETCHED, BF_RECT);
  if (FText.empty()) return;
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  RECT T{8, 0, C.right - 8, H};
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &T, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  // T now fits the text. It is widened by 2 pixels on both sides to blank out the frame line
  // around the caption, then narrowed again for drawing.
  InflateRect(&T, 2, 0);
  FillRect(DC, &T, FBrush->GetHandle());
  InflateRect(&T, -2, 0);
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &T, DT_LEFT | DT_SINGLELINE);
}

// ---------------------------------------------------------------------------------------
// TScrollBar

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 121;
  FHeight = GetSystemMetrics(SM_CYHSCROLL);
  FTabStop = true;
  FControlStyle.Exclude(csSetCaption);
}

void TScrollBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // The window system's scroll bar does the work; its window is subclassed.
  Params.WinClassName = "ScrollBar";
  Params.Style |= FKind == sbVertical ? SBS_VERT : SBS_HORZ;
}

// Range, page and position set before the window existed are only in the fields; this hands them
// to the new window.
void TScrollBar::CreateWindowDone() { UpdateWindow(); }

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
  // Width and height trade places, so a 121 by 17 bar becomes 17 by 121. The direction is a window
  // style chosen in CreateParams, hence the new window.
  SetBounds(FLeft, FTop, FHeight, FWidth);
  RecreateWnd();
}

void TScrollBar::UpdateWindow() {
  if (!FHandle) return;
  SCROLLINFO Si{};
  Si.cbSize = sizeof(Si);
  Si.fMask = SIF_RANGE | SIF_POS | SIF_PAGE;
  Si.nMin = FMin;
  Si.nMax = FMax;
  Si.nPage = static_cast<UINT>(FPageSize);
  Si.nPos = FPosition;
  SetScrollInfo(FHandle, SB_CTL, &Si, TRUE);
}

// The Min, Max and Position setters all end here. The range is checked before any field changes,
// so a raised exception leaves the bar as it was. Fields and window are updated before Change, so
// a handler sees the new values. Narrowing the range can fire it too: SetMax(50) at position 80
// moves the position to 50.
void TScrollBar::SetParams(int32_t APosition, int32_t AMin, int32_t AMax) {
  if (AMax < AMin) throw EInvalidOperation("Property value out of range");
  APosition = std::clamp(APosition, AMin, AMax);
  const bool Changed = APosition != FPosition;
  FMin = AMin;
  FMax = AMax;
  FPosition = APosition;
  UpdateWindow();
  if (Changed) Change();
}

void TScrollBar::SetPageSize(int32_t Value) {
  // A negative size would turn into a huge one in UpdateWindow's cast to UINT.
  FPageSize = std::max(Value, 0);
  UpdateWindow();
}

void TScrollBar::Change() { OnChange(this); }

void TScrollBar::Dispatch(TMessage& Message) {
  // The window system's scroll bar paints itself.
  if (Message.Msg == WM_PAINT) {
    DefaultHandler(Message);
    return;
  }
  if (Message.Msg != CN_HSCROLL && Message.Msg != CN_VSCROLL) {
    TWinControl::Dispatch(Message);
    return;
  }
  const WORD Code = LOWORD(static_cast<DWORD_PTR>(Message.WParam));
  int32_t Pos = FPosition;
  // Codes without a case below keep this value and the current position, and still reach OnScroll.
  TScrollCode Sc = scEndScroll;
  switch (Code) {
    case SB_LINEUP:
      Sc = scLineUp;
      Pos -= FSmallChange;
      break;
    case SB_LINEDOWN:
      Sc = scLineDown;
      Pos += FSmallChange;
      break;
    case SB_PAGEUP:
      Sc = scPageUp;
      Pos -= FLargeChange;
      break;
    case SB_PAGEDOWN:
      Sc = scPageDown;
      Pos += FLargeChange;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      Sc = Code == SB_THUMBTRACK ? scTrack : scPosition;
      // The message carries only 16 bits of the thumb position, so the full value is asked from
      // the bar.
      SCROLLINFO Si{};
      Si.cbSize = sizeof(Si);
      Si.fMask = SIF_TRACKPOS;
      GetScrollInfo(FHandle, SB_CTL, &Si);
      Pos = Si.nTrackPos;
      break;
    }
    case SB_TOP:
      Sc = scTop;
      Pos = FMin;
      break;
    case SB_BOTTOM:
      Sc = scBottom;
      Pos = FMax;
      break;
    default: break;
  }
  // The last position still shows a full page: with a range of 0 to 100 and a page of 10 it is 91.
  // The inner max keeps the upper bound from falling below FMin, which std::clamp requires.
  Pos = std::clamp(Pos, FMin, std::max(FMin, FMax - std::max(FPageSize - 1, 0)));
  // Pos is passed by reference, so a handler can change it. SetPosition then clamps it to the
  // range, updates the window even when nothing moved, and fires OnChange only for a new position.
  OnScroll(this, Sc, Pos);
  SetPosition(Pos);
}

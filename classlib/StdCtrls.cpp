#include "classlib/StdCtrls.h"

#include "classlib/Forms.h"

KLV_CLASS_IMPL(TLabel)
KLV_CLASS_IMPL(TButton)
KLV_CLASS_IMPL(TCheckBox)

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

void TLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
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

void TLabel::SetFocusControl(TWinControl* Value) {
  FFocusControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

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
  RECT R{0, 0, FWordWrap ? FWidth : 0, 0};
  std::string Text = FText.empty() ? std::string(" ") : FText;
  DrawText(DC, Text.c_str(), static_cast<int>(Text.size()), &R, TextFlags() | DT_CALCRECT);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  int32_t X = FLeft;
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
  if (FLayout != tlTop) {
    RECT Calc = R;
    DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &Calc, TextFlags() | DT_CALCRECT);
    const int Dy = RectHeight(R) - RectHeight(Calc);
    R.top += FLayout == tlCenter ? Dy / 2 : Dy;
  }
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(FCanvas->GetFont()->GetColor()));
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &R, TextFlags());
}

void TLabel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      AdjustBounds();
      Invalidate();
      return;
    default:
      TGraphicControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 75;
  FHeight = 25;
  FTabStop = true;
  FColor = clBtnFace;
  FBrush->SetColor(FColor);
}

void TButton::SetDefault(bool Value) {
  if (FDefault == Value) return;
  FDefault = Value;
  Invalidate();
}

void TButton::Click() {
  if (TCustomForm* Form = GetParentForm(); Form && FModalResult != mrNone) Form->SetModalResult(FModalResult);
  TCustomControl::Click();
}

void TButton::Paint() {
  HDC DC = FCanvas->GetHandle();
  RECT R = GetClientRect();
  if (FDefault || Focused()) {
    FCanvas->GetBrush()->SetStyle(bsClear);
    FCanvas->GetPen()->SetColor(clWindowFrame);
    FCanvas->Rectangle(R);
    InflateRect(&R, -1, -1);
  }
  UINT State = DFCS_BUTTONPUSH;
  if (FPressed) State |= DFCS_PUSHED;
  if (!FEnabled) State |= DFCS_INACTIVE;
  DrawFrameControl(DC, &R, DFC_BUTTON, State);
  FCanvas->SetFont(FFont.get());
  FCanvas->GetBrush()->SetStyle(bsClear);
  FCanvas->TextRect(R, R.left, R.top, "");
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  RECT T = R;
  if (FPressed) OffsetRect(&T, 1, 1);
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &T, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    RECT F = R;
    InflateRect(&F, -4, -4);
    DrawFocusRect(DC, &F);
  }
}

void TButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGKEY:
      if (((Message.WParam == VK_RETURN && FDefault) || (Message.WParam == VK_ESCAPE && FCancel)) &&
          GetKeyState(VK_MENU) >= 0 && CanFocus()) {
        Click();
        Message.Result = 1;
      }
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    default:
      TCustomControl::Dispatch(Message);
  }
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    FPressed = true;
    Invalidate();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && FPressed) {
    FPressed = false;
    Invalidate();
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_SPACE) {
    FSpaceDown = true;
    FPressed = true;
    Invalidate();
  }
}

void TButton::KeyUp(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    FPressed = false;
    Invalidate();
    Click();
  }
}

LRESULT TButton::DialogCode() { return DLGC_BUTTON | (FDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON); }

// ---------------------------------------------------------------------------------------
// TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
  FTabStop = true;
  FColor = clBtnFace;
  FBrush->SetColor(FColor);
}

void TCheckBox::SetState(TCheckBoxState Value) {
  if (Value == cbGrayed && !FAllowGrayed) Value = cbUnchecked;
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  TCustomControl::Click();
}

void TCheckBox::Toggle() {
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCheckBox::Click() {
  if (CanFocus() && !Focused()) SetFocus();
  Toggle();
}

void TCheckBox::KeyUp(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE) Toggle();
}

void TCheckBox::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  const int Box = 13;
  RECT B{0, (RectHeight(C) - Box) / 2, Box, (RectHeight(C) - Box) / 2 + Box};
  UINT State = DFCS_BUTTONCHECK;
  if (FState == cbChecked) State |= DFCS_CHECKED;
  if (FState == cbGrayed) State |= DFCS_CHECKED | DFCS_INACTIVE;
  if (!FEnabled) State |= DFCS_INACTIVE;
  DrawFrameControl(DC, &B, DFC_BUTTON, State);
  FCanvas->SetFont(FFont.get());
  FCanvas->GetBrush()->SetStyle(bsClear);
  FCanvas->TextRect(C, 0, 0, "");
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  RECT T{Box + 4, 0, C.right, C.bottom};
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &T, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    RECT F = T;
    DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &F, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
    F.top = (RectHeight(C) - RectHeight(F)) / 2;
    F.bottom = F.top + (T.bottom - T.top > 0 ? RectHeight(F) : 0);
    InflateRect(&F, 1, 0);
    DrawFocusRect(DC, &F);
  }
}

void TCheckBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    default:
      TCustomControl::Dispatch(Message);
  }
}

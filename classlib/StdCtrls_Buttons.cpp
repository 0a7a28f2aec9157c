// Push buttons, check boxes and radio buttons.
#include "classlib/StdCtrls.h"

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Menus.h"

// Draws push buttons, check boxes and radio buttons with DrawFrameControl and turns space, hotkeys
// and clicks into actions or state changes. For check boxes and radio buttons the state setter
// itself calls the inherited Click, so a change made by the program is reported like one made by
// the user. Paint reads the state fields and the focus, which is why focus messages go to the base
// class first and then invalidate the control.
KLV_CLASS_IMPL(TButton)
KLV_CLASS_IMPL(TCheckBox)
KLV_CLASS_IMPL(TRadioButton)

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
  // The modal result is set before the inherited Click, so code run from there finds it in place
  // and can still change it. With mrNone the form is left alone.
  if (TCustomForm* Form = GetParentForm(); Form && FModalResult != mrNone) Form->SetModalResult(FModalResult);
  TCustomControl::Click();
}

void TButton::Paint() {
  HDC DC = FCanvas->GetHandle();
  RECT R = GetClientRect();
  // The default or focused button gets a one-pixel outer frame and the rest moves inside it: a
  // client area of 75 by 25 leaves R as 1, 1, 74, 24.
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

namespace {
// Alt and the control's hotkey letter: it takes the focus and answers the message.
bool TakesHotkey(TWinControl* Control, TMessage& Message) {
  // Unless both tests pass, Result stays as it was and the caller does not act. When they pass,
  // the callers act only after the focus has been moved here.
  if (!IsAccel(static_cast<char>(Message.WParam), Control->GetCaption()) || !Control->CanFocus()) return false;
  Control->SetFocus();
  Message.Result = 1;
  return true;
}
}  // namespace

void TButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      if (TakesHotkey(this, Message)) Click();
      return;
    case CM_DIALOGKEY:
      // Enter works for the default button and Escape for the cancel button, but not while Alt is
      // held: GetKeyState is negative for a key that is down. A key not taken leaves Result
      // untouched.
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
    default: TCustomControl::Dispatch(Message);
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
  // Only a release whose press this button saw counts, as FSpaceDown records. Both flags are
  // cleared before Click, so the button is already up whatever Click leads to.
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
  // Grayed becomes unchecked unless it is allowed. This comes before the comparison, so asking an
  // unchecked box for it changes nothing and raises no click.
  if (Value == cbGrayed && !FAllowGrayed) Value = cbUnchecked;
  if (FState == Value) return;
  FState = Value;
  Invalidate();
  // The inherited Click is called, not this class's own, which would toggle the state again.
  TCustomControl::Click();
}

void TCheckBox::Toggle() {
  // Without grayed the box swaps between two states; with it the cycle is unchecked, grayed,
  // checked, unchecked.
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
  // The 13-pixel box is centred vertically: a client height of 17 puts it from 2 to 15.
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
    // With DT_CALCRECT nothing is drawn; F shrinks to the measured text, so the focus rectangle
    // follows the caption's width and not the control's.
    DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &F, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_CALCRECT);
    F.top = (RectHeight(C) - RectHeight(F)) / 2;
    F.bottom = F.top + (T.bottom - T.top > 0 ? RectHeight(F) : 0);
    InflateRect(&F, 1, 0);
    DrawFocusRect(DC, &F);
  }
}

void TCheckBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      if (TakesHotkey(this, Message)) Toggle();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    default: TCustomControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 113;
  FHeight = 17;
  FColor = clBtnFace;
  FBrush->SetColor(FColor);
}

void TRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // The tab stop follows the check, so Tab goes to the checked button of a group and not to each
  // one in turn.
  FTabStop = Value;
  Invalidate();
  // Unchecking stops here, which ends the recursion: the loop below calls SetChecked(false) on the
  // siblings, and those calls neither search the parent nor click.
  if (!Value) return;
  // Radio buttons directly under the same parent form one group. The others are cleared before the
  // click, so code run by it finds this one alone checked.
  if (FParent)
    for (int32_t I = 0; I < FParent->GetControlCount(); ++I)
      if (auto* R = dynamic_cast<TRadioButton*>(FParent->GetControl(I)); R && R != this) R->SetChecked(false);
  TCustomControl::Click();
}

void TRadioButton::Click() {
  if (CanFocus() && !Focused()) SetFocus();
  SetChecked(true);
}

void TRadioButton::KeyUp(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE) SetChecked(true);
}

void TRadioButton::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  const int Box = 13;
  RECT B{0, (RectHeight(C) - Box) / 2, Box, (RectHeight(C) - Box) / 2 + Box};
  UINT State = DFCS_BUTTONRADIO;
  if (FChecked) State |= DFCS_CHECKED;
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
    InflateRect(&F, 0, -1);
    DrawFocusRect(DC, &F);
  }
}

void TRadioButton::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    if (TakesHotkey(this, Message)) SetChecked(true);
    return;
  }
  TCustomControl::Dispatch(Message);
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
}

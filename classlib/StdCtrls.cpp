#include "classlib/StdCtrls.h"

#include <algorithm>

#include "classlib/Actions.h"
#include "classlib/Clipbrd.h"
#include "classlib/Forms.h"
#include "classlib/Strings.h"
#include "classlib/Threads.h"

KLV_CLASS_IMPL(TLabel)
KLV_CLASS_IMPL(TButton)
KLV_CLASS_IMPL(TCheckBox)
KLV_CLASS_IMPL(TCustomEdit)
KLV_CLASS_IMPL(TEdit)
KLV_CLASS_IMPL(TGroupBox)
KLV_CLASS_IMPL(TRadioButton)
KLV_CLASS_IMPL(TScrollBar)
KLV_CLASS_IMPL(TListBox)
KLV_CLASS_IMPL(TComboBox)
KLV_CLASS_IMPL(TMemo)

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

// ---------------------------------------------------------------------------------------
// TCustomEdit

namespace {
constexpr int32_t kEditMargin = 2;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 121;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FCursor = crIBeam;
  FControlStyle.Exclude(csSetCaption);
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  Invalidate();
}

void TCustomEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  Invalidate();
  UpdateCaret();
}

std::string TCustomEdit::Shown() const {
  return FPasswordChar ? std::string(FText.size(), FPasswordChar) : FText;
}

int32_t TCustomEdit::TextWidth(int32_t Count) const {
  if (Count <= 0) return 0;
  const std::string S = Shown().substr(0, static_cast<size_t>(Count));
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  SIZE Sz{};
  GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Sz.cx;
}

int32_t TCustomEdit::PosAt(int32_t X) const {
  const int32_t Target = X - kEditMargin + FScroll;
  const auto N = static_cast<int32_t>(FText.size());
  int32_t Prev = 0;
  for (int32_t I = 1; I <= N; ++I) {
    const int32_t W = TextWidth(I);
    if (Target < (Prev + W + 1) / 2) return I - 1;
    Prev = W;
  }
  return N;
}

void TCustomEdit::UpdateCaret() {
  const int32_t CaretX = TextWidth(FCaret);
  const int32_t Visible = std::max(GetClientWidth() - 2 * kEditMargin, 1);
  if (CaretX - FScroll > Visible) FScroll = CaretX - Visible;
  if (CaretX < FScroll) FScroll = CaretX;
  if (Focused()) SetCaretPos(kEditMargin + CaretX - FScroll, kEditMargin);
}

void TCustomEdit::MoveCaret(int32_t Pos, bool Extend) {
  Pos = std::clamp<int32_t>(Pos, 0, static_cast<int32_t>(FText.size()));
  FCaret = Pos;
  if (!Extend) FAnchor = Pos;
  UpdateCaret();
  Invalidate();
}

void TCustomEdit::SetSelStart(int32_t Value) { MoveCaret(Value, false); }

void TCustomEdit::SetSelLength(int32_t Value) {
  FAnchor = FCaret;
  MoveCaret(FCaret + std::max(Value, 0), true);
  std::swap(FAnchor, FCaret);  // SelStart stays where it was
  UpdateCaret();
}

std::string TCustomEdit::GetSelText() const {
  const int32_t A = std::min(FCaret, FAnchor), B = std::max(FCaret, FAnchor);
  return FText.substr(static_cast<size_t>(A), static_cast<size_t>(B - A));
}

void TCustomEdit::Edited(const std::string& NewText, int32_t NewCaret) {
  if (NewText == FText) {
    MoveCaret(NewCaret, false);
    return;
  }
  FUndoText = FText;
  FUndoCaret = FCaret;
  FCanUndo = true;
  FSettingText = true;
  TControl::SetText(NewText);
  FSettingText = false;
  FModified = true;
  MoveCaret(NewCaret, false);
  Change();
}

void TCustomEdit::SetSelText(const std::string& Value) {
  const int32_t A = std::min(FCaret, FAnchor), B = std::max(FCaret, FAnchor);
  std::string T = FText;
  T.replace(static_cast<size_t>(A), static_cast<size_t>(B - A), Value);
  Edited(T, A + static_cast<int32_t>(Value.size()));
}

void TCustomEdit::TypeText(const std::string& Value) {
  if (FReadOnly) {
    MessageBeep(0);
    return;
  }
  std::string V = Value;
  if (FMaxLength > 0) {
    const auto Room = static_cast<int64_t>(FMaxLength) - static_cast<int64_t>(FText.size()) + GetSelLength();
    if (Room < static_cast<int64_t>(V.size())) {
      V.resize(static_cast<size_t>(std::max<int64_t>(Room, 0)));
      MessageBeep(0);
    }
  }
  if (V.empty() && GetSelLength() == 0) return;
  SetSelText(V);
}

void TCustomEdit::SelectAll() {
  FAnchor = 0;
  MoveCaret(static_cast<int32_t>(FText.size()), true);
}

void TCustomEdit::ClearSelection() {
  if (GetSelLength() > 0) SetSelText("");
}

void TCustomEdit::CopyToClipboard() {
  if (GetSelLength() > 0 && !FPasswordChar) Clipboard()->SetAsText(GetSelText());
}

void TCustomEdit::CutToClipboard() {
  if (FReadOnly || FPasswordChar) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
  std::string T = Clipboard()->GetAsText();
  // One line: the text up to its first line break.
  const size_t Eol = T.find_first_of("\r\n");
  if (Eol != std::string::npos) T.resize(Eol);
  TypeText(T);
}

void TCustomEdit::Undo() {
  if (!FCanUndo || FReadOnly) return;
  const std::string Redo = FText;
  const int32_t RedoCaret = FCaret;
  FSettingText = true;
  TControl::SetText(FUndoText);
  FSettingText = false;
  FUndoText = Redo;
  FModified = true;
  MoveCaret(std::min<int32_t>(FUndoCaret, static_cast<int32_t>(FText.size())), false);
  FUndoCaret = RedoCaret;
  Change();
}

void TCustomEdit::Change() { OnChange(this); }

bool TCustomEdit::ExecuteAction(TBasicAction* Action) {
  if (dynamic_cast<TEditCut*>(Action)) CutToClipboard();
  else if (dynamic_cast<TEditCopy*>(Action)) CopyToClipboard();
  else if (dynamic_cast<TEditPaste*>(Action)) PasteFromClipboard();
  else if (dynamic_cast<TEditSelectAll*>(Action)) SelectAll();
  else if (dynamic_cast<TEditUndo*>(Action)) Undo();
  else if (dynamic_cast<TEditDelete*>(Action)) { if (!FReadOnly) ClearSelection(); }
  else return false;
  return true;
}

bool TCustomEdit::UpdateAction(TBasicAction* Action) {
  auto* A = dynamic_cast<TCustomAction*>(Action);
  if (!A || !dynamic_cast<TEditAction*>(Action)) return false;
  const bool Sel = GetSelLength() > 0;
  if (dynamic_cast<TEditCut*>(Action)) A->SetEnabled(Sel && !FReadOnly && !FPasswordChar);
  else if (dynamic_cast<TEditCopy*>(Action)) A->SetEnabled(Sel && !FPasswordChar);
  else if (dynamic_cast<TEditPaste*>(Action)) A->SetEnabled(!FReadOnly && Clipboard()->HasFormat(CF_TEXT));
  else if (dynamic_cast<TEditSelectAll*>(Action)) A->SetEnabled(GetSelLength() < static_cast<int32_t>(FText.size()));
  else if (dynamic_cast<TEditUndo*>(Action)) A->SetEnabled(FCanUndo && !FReadOnly);
  else if (dynamic_cast<TEditDelete*>(Action)) A->SetEnabled(Sel && !FReadOnly);
  else return false;
  return true;
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const bool Ext = Shift.Contains(ssShift);
  const bool Ctrl = Shift.Contains(ssCtrl);
  auto WordStep = [&](int32_t From, int Dir) {
    int32_t P = From;
    const auto N = static_cast<int32_t>(FText.size());
    auto Blank = [&](int32_t I) { return FText[static_cast<size_t>(I)] == ' '; };
    if (Dir < 0) {
      while (P > 0 && Blank(P - 1)) --P;
      while (P > 0 && !Blank(P - 1)) --P;
    } else {
      while (P < N && !Blank(P)) ++P;
      while (P < N && Blank(P)) ++P;
    }
    return P;
  };
  switch (Key) {
    case VK_LEFT:
      if (!Ext && GetSelLength() > 0 && !Ctrl)
        MoveCaret(std::min(FCaret, FAnchor), false);
      else
        MoveCaret(Ctrl ? WordStep(FCaret, -1) : FCaret - 1, Ext);
      break;
    case VK_RIGHT:
      if (!Ext && GetSelLength() > 0 && !Ctrl)
        MoveCaret(std::max(FCaret, FAnchor), false);
      else
        MoveCaret(Ctrl ? WordStep(FCaret, 1) : FCaret + 1, Ext);
      break;
    case VK_HOME: MoveCaret(0, Ext); break;
    case VK_END: MoveCaret(static_cast<int32_t>(FText.size()), Ext); break;
    case VK_DELETE:
      if (Ext) {
        CutToClipboard();
      } else if (!FReadOnly) {
        if (GetSelLength() == 0) MoveCaret(FCaret + 1, true);
        ClearSelection();
      }
      break;
    case VK_INSERT:
      if (Ctrl) CopyToClipboard();
      else if (Ext) PasteFromClipboard();
      break;
    default: return;
  }
  Key = 0;
}

void TCustomEdit::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  const auto K = static_cast<uint8_t>(Key);
  switch (K) {
    case 0: return;
    case 1: SelectAll(); break;
    case 3: CopyToClipboard(); break;
    case 22: PasteFromClipboard(); break;
    case 24: CutToClipboard(); break;
    case 26: Undo(); break;
    case 8:
      if (FReadOnly) break;
      if (GetSelLength() == 0) MoveCaret(FCaret - 1, true);
      ClearSelection();
      break;
    default:
      if (K >= 32) TypeText(std::string(1, Key));
      else return;  // other control characters are not text
  }
  Key = 0;
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    MoveCaret(PosAt(X), Shift.Contains(ssShift));
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FControlState.Contains(csLButtonDown)) MoveCaret(PosAt(X), true);
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomEdit::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FEnabled ? FColor : clBtnFace);
  FCanvas->GetBrush()->SetStyle(bsSolid);
  FCanvas->FillRect(C);
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  SetBkMode(DC, TRANSPARENT);
  const std::string S = Shown();
  const int32_t X0 = kEditMargin - FScroll;
  SetTextColor(DC, ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  TextOut(DC, X0, kEditMargin, S.c_str(), static_cast<int>(S.size()));
  const int32_t A = std::min(FCaret, FAnchor), B = std::max(FCaret, FAnchor);
  if (B > A && Focused()) {
    const int32_t L = X0 + TextWidth(A), R = X0 + TextWidth(B);
    TEXTMETRICA Tm{};
    GetTextMetrics(DC, &Tm);
    RECT Sel{L, kEditMargin, R, kEditMargin + Tm.tmHeight};
    FillRect(DC, &Sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
    const std::string Part = S.substr(static_cast<size_t>(A), static_cast<size_t>(B - A));
    TextOut(DC, L, kEditMargin, Part.c_str(), static_cast<int>(Part.size()));
  }
}

void TCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS: {
      TCustomControl::Dispatch(Message);
      HDC DC = GetDC(nullptr);
      HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
      TEXTMETRICA Tm{};
      GetTextMetrics(DC, &Tm);
      SelectObject(DC, Old);
      ReleaseDC(nullptr, DC);
      CreateCaret(FHandle, nullptr, 1, Tm.tmHeight);
      if (FAutoSelect && GetKeyState(VK_LBUTTON) >= 0) SelectAll();
      UpdateCaret();
      ShowCaret(FHandle);
      Invalidate();
      return;
    }
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      DestroyCaret();
      Invalidate();
      return;
    case CM_TEXTCHANGED:
      TCustomControl::Dispatch(Message);
      if (!FSettingText) {
        // Text set by the program: caret to the start, nothing to undo.
        FCanUndo = false;
        FCaret = FAnchor = 0;
        FScroll = 0;
        UpdateCaret();
        Change();
      }
      return;
    default:
      TCustomControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks,
                                csReplicatable};
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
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
  RECT Frame{C.left, C.top + H / 2, C.right, C.bottom};
  DrawEdge(DC, &Frame, EDGE_ETCHED, BF_RECT);
  if (FText.empty()) return;
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  RECT T{8, 0, C.right - 8, H};
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &T, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  InflateRect(&T, 2, 0);
  FillRect(DC, &T, FBrush->GetHandle());
  InflateRect(&T, -2, 0);
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  DrawText(DC, FText.c_str(), static_cast<int>(FText.size()), &T, DT_LEFT | DT_SINGLELINE);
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
  FTabStop = Value;
  Invalidate();
  if (!Value) return;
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
  TCustomControl::Dispatch(Message);
  if (Message.Msg == WM_SETFOCUS || Message.Msg == WM_KILLFOCUS) Invalidate();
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

void TScrollBar::CreateWindowDone() { UpdateWindow(); }

void TScrollBar::SetKind(TScrollBarKind Value) {
  if (FKind == Value) return;
  FKind = Value;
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
  FPageSize = std::max(Value, 0);
  UpdateWindow();
}

void TScrollBar::Change() { OnChange(this); }

void TScrollBar::Dispatch(TMessage& Message) {
  if (Message.Msg != CN_HSCROLL && Message.Msg != CN_VSCROLL) {
    TWinControl::Dispatch(Message);
    return;
  }
  const WORD Code = LOWORD(static_cast<DWORD_PTR>(Message.WParam));
  int32_t Pos = FPosition;
  TScrollCode Sc = scEndScroll;
  switch (Code) {
    case SB_LINEUP: Sc = scLineUp; Pos -= FSmallChange; break;
    case SB_LINEDOWN: Sc = scLineDown; Pos += FSmallChange; break;
    case SB_PAGEUP: Sc = scPageUp; Pos -= FLargeChange; break;
    case SB_PAGEDOWN: Sc = scPageDown; Pos += FLargeChange; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      Sc = Code == SB_THUMBTRACK ? scTrack : scPosition;
      SCROLLINFO Si{};
      Si.cbSize = sizeof(Si);
      Si.fMask = SIF_TRACKPOS;
      GetScrollInfo(FHandle, SB_CTL, &Si);
      Pos = Si.nTrackPos;
      break;
    }
    case SB_TOP: Sc = scTop; Pos = FMin; break;
    case SB_BOTTOM: Sc = scBottom; Pos = FMax; break;
    default: break;
  }
  Pos = std::clamp(Pos, FMin, std::max(FMin, FMax - std::max(FPageSize - 1, 0)));
  OnScroll(this, Sc, Pos);
  SetPosition(Pos);
}

// ---------------------------------------------------------------------------------------
// TListBox

TListBox::TListBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FWidth = 121;
  FHeight = 97;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FItems->OnChange = MakeEvent(this, &TListBox::ItemsChanged);
}

TListBox::~TListBox() { FItems->OnChange = nullptr; }

TStrings* TListBox::GetItems() const { return FItems.get(); }

void TListBox::SetItems(TStrings* Value) { FItems->Assign(Value); }

bool TListBox::GetSorted() const { return FItems->GetSorted(); }
void TListBox::SetSorted(bool Value) { FItems->SetSorted(Value); }

void TListBox::Clear() { FItems->Clear(); }

void TListBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_VSCROLL;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWindowDone() { UpdateScrollBar(); }

void TListBox::ItemsChanged(TObject*) {
  const int32_t N = FItems->GetCount();
  FSelected.resize(static_cast<size_t>(N), false);
  if (FItemIndex >= N) FItemIndex = N - 1;
  if (FTopIndex > std::max(N - 1, 0)) FTopIndex = std::max(N - 1, 0);
  UpdateScrollBar();
  Invalidate();
}

int32_t TListBox::VisibleRows() const { return std::max(GetClientHeight() / std::max(FItemHeight, 1), 1); }

void TListBox::UpdateScrollBar() {
  if (!FHandle) return;
  SCROLLINFO Si{};
  Si.cbSize = sizeof(Si);
  Si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  Si.nMin = 0;
  Si.nMax = std::max(FItems->GetCount() - 1, 0);
  Si.nPage = static_cast<UINT>(VisibleRows());
  Si.nPos = FTopIndex;
  SetScrollInfo(FHandle, SB_VERT, &Si, TRUE);
}

void TListBox::Resize() {
  UpdateScrollBar();
  TCustomControl::Resize();
}

void TListBox::SetTopIndex(int32_t Value) {
  const int32_t MaxTop = std::max(FItems->GetCount() - VisibleRows(), 0);
  Value = std::clamp(Value, 0, MaxTop);
  if (Value == FTopIndex) return;
  FTopIndex = Value;
  UpdateScrollBar();
  Invalidate();
}

void TListBox::SetItemHeight(int32_t Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  UpdateScrollBar();
  Invalidate();
}

void TListBox::SetStyle(TListBoxStyle Value) {
  FStyle = Value;
  Invalidate();
}

void TListBox::MakeVisible(int32_t Index) {
  if (Index < 0) return;
  if (Index < FTopIndex)
    SetTopIndex(Index);
  else if (Index >= FTopIndex + VisibleRows())
    SetTopIndex(Index - VisibleRows() + 1);
}

void TListBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
  if (!FMultiSelect) {
    std::fill(FSelected.begin(), FSelected.end(), false);
    if (Value >= 0) FSelected[static_cast<size_t>(Value)] = true;
  }
  FItemIndex = Value;
  MakeVisible(Value);
  Invalidate();
}

void TListBox::SetMultiSelect(bool Value) {
  FMultiSelect = Value;
  std::fill(FSelected.begin(), FSelected.end(), false);
  if (FItemIndex >= 0) FSelected[static_cast<size_t>(FItemIndex)] = true;
  Invalidate();
}

bool TListBox::GetSelected(int32_t Index) const {
  if (Index < 0 || Index >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FSelected[static_cast<size_t>(Index)];
}

void TListBox::SetSelected(int32_t Index, bool Value) {
  GetSelected(Index);  // checks the index
  if (!FMultiSelect) {
    SetItemIndex(Value ? Index : (FItemIndex == Index ? -1 : FItemIndex));
    return;
  }
  FSelected[static_cast<size_t>(Index)] = Value;
  Invalidate();
}

int32_t TListBox::GetSelCount() const {
  return static_cast<int32_t>(std::count(FSelected.begin(), FSelected.end(), true));
}

int32_t TListBox::ItemAtPos(const TPoint& Pos, bool Existing) const {
  if (Pos.x < 0 || Pos.x >= GetClientWidth() || Pos.y < 0) return -1;
  const int32_t I = FTopIndex + Pos.y / std::max(FItemHeight, 1);
  if (I < FItems->GetCount()) return I;
  return Existing ? -1 : FItems->GetCount();
}

TRect TListBox::ItemRect(int32_t Index) const {
  const int32_t Y = (Index - FTopIndex) * FItemHeight;
  return Rect(0, Y, GetClientWidth(), Y + FItemHeight);
}

void TListBox::UserSelect(int32_t Index, bool Toggle) {
  if (Index < 0 || Index >= FItems->GetCount()) return;
  if (FMultiSelect && Toggle) {
    FSelected[static_cast<size_t>(Index)] = !FSelected[static_cast<size_t>(Index)];
    FItemIndex = Index;
    MakeVisible(Index);
    Invalidate();
  } else {
    if (FMultiSelect) std::fill(FSelected.begin(), FSelected.end(), false);
    const bool Same = Index == FItemIndex && !FMultiSelect;
    if (FMultiSelect) FSelected[static_cast<size_t>(Index)] = true;
    SetItemIndex(Index);
    if (Same) return;
  }
  Click();
}

void TListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const int32_t N = FItems->GetCount();
  if (N == 0) return;
  int32_t To = FItemIndex;
  switch (Key) {
    case VK_UP: To = FItemIndex - 1; break;
    case VK_DOWN: To = FItemIndex + 1; break;
    case VK_HOME: To = 0; break;
    case VK_END: To = N - 1; break;
    case VK_PRIOR: To = FItemIndex - (VisibleRows() - 1); break;
    case VK_NEXT: To = FItemIndex + (VisibleRows() - 1); break;
    default: return;
  }
  if (FItemIndex < 0 && (Key == VK_UP || Key == VK_DOWN)) To = 0;
  UserSelect(std::clamp(To, 0, N - 1), false);
  Key = 0;
}

void TListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    UserSelect(ItemAtPos(TPoint{X, Y}, true), Shift.Contains(ssCtrl));
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TListBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  SetTopIndex(FTopIndex - WheelDelta / WHEEL_DELTA * 3);
  return true;
}

void TListBox::DrawItem(int32_t Index, const TRect& R, TOwnerDrawState State) {
  if (FStyle == lbOwnerDrawFixed && OnDrawItem) {
    OnDrawItem(this, Index, R, State);
    return;
  }
  HDC DC = FCanvas->GetHandle();
  const bool Sel = State.Contains(odSelected);
  FillRect(DC, &R, GetSysColorBrush(Sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, Sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  const std::string S = FItems->Get(Index);
  RECT T{R.left + 2, R.top, R.right, R.bottom};
  DrawText(DC, S.c_str(), static_cast<int>(S.size()), &T, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TListBox::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FColor);
  FCanvas->FillRect(C);
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  const int32_t Last = std::min(FItems->GetCount(), FTopIndex + VisibleRows() + 1);
  for (int32_t I = FTopIndex; I < Last; ++I) {
    TOwnerDrawState State;
    if (FSelected[static_cast<size_t>(I)]) State.Include(odSelected);
    if (I == FItemIndex && Focused()) State.Include(odFocused);
    if (!FEnabled) State.Include(odDisabled);
    const TRect R = ItemRect(I);
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, R.left, R.top, R.right, R.bottom);
    DrawItem(I, R, State);
    RestoreDC(DC, Saved);
    if (State.Contains(odFocused) && DrawsItemFocusRect()) DrawFocusRect(DC, &R);
  }
}

void TListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL: {
      switch (LOWORD(static_cast<DWORD_PTR>(Message.WParam))) {
        case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
        case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
        case SB_PAGEUP: SetTopIndex(FTopIndex - VisibleRows()); break;
        case SB_PAGEDOWN: SetTopIndex(FTopIndex + VisibleRows()); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO Si{};
          Si.cbSize = sizeof(Si);
          Si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &Si);
          SetTopIndex(Si.nTrackPos);
          break;
        }
        case SB_TOP: SetTopIndex(0); break;
        case SB_BOTTOM: SetTopIndex(FItems->GetCount()); break;
        default: break;
      }
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    default:
      TCustomControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TComboBox and its parts

// The edit of a csDropDown box: no frame of its own, navigation keys go to the box.
class TComboEdit : public TCustomEdit {
 public:
  TComboEdit(TComponent* AOwner, TComboBox* Combo) : TCustomEdit(AOwner), FCombo(Combo) {}

 protected:
  void CreateParams(TCreateParams& Params) override {
    TCustomEdit::CreateParams(Params);
    Params.ExStyle &= ~WS_EX_CLIENTEDGE;
  }
  void KeyDown(uint16_t& Key, TShiftState Shift) override {
    if (FCombo->HandleKey(Key, Shift)) {
      Key = 0;
      return;
    }
    TCustomEdit::KeyDown(Key, Shift);
  }
  LRESULT DialogCode() override {
    return TCustomEdit::DialogCode() | (FCombo->GetDroppedDown() ? DLGC_WANTALLKEYS : 0);
  }

 private:
  TComboBox* FCombo;
};

// The dropped list: a topmost window that follows the mouse while it has the capture.
class TComboListBox : public TListBox {
 public:
  TComboListBox(TComponent* AOwner, TComboBox* Combo) : TListBox(AOwner), FCombo(Combo) {
    FTabStop = false;
    FVisible = false;
  }

 protected:
  void CreateParams(TCreateParams& Params) override {
    TListBox::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER | WS_VSCROLL;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
  }
  void Dispatch(TMessage& M) override {
    const int X = GET_X_LPARAM(M.LParam), Y = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(M.LParam)));
    const bool Inside = X >= 0 && Y >= 0 && X < GetClientWidth() && Y < GetClientHeight();
    switch (M.Msg) {
      case WM_MOUSEMOVE:
        if (Inside) FCombo->ListHover(ItemAtPos(TPoint{X, Y}, true));
        return;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        if (!Inside) FCombo->CloseUp(false);  // pressed elsewhere
        return;
      case WM_LBUTTONUP:
        if (Inside && ItemAtPos(TPoint{X, Y}, true) >= 0) {
          FCombo->ListHover(ItemAtPos(TPoint{X, Y}, true));
          FCombo->CloseUp(true);
        }
        return;
      case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(M.LParam) != FHandle && FCombo->GetDroppedDown()) FCombo->CloseUp(false);
        return;
      default:
        TListBox::Dispatch(M);
    }
  }

 private:
  TComboBox* FCombo;
};

TComboBox::TComboBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()) {
  FWidth = 145;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FItems->OnChange = MakeEvent(this, &TComboBox::ItemsChanged);
  SetStyle(csDropDown);
}

TComboBox::~TComboBox() {
  FItems->OnChange = nullptr;
  if (FList) {
    TComboListBox* L = FList;
    FList = nullptr;
    TObject::Free(L);
  }
}

TStrings* TComboBox::GetItems() const { return FItems.get(); }
void TComboBox::SetItems(TStrings* Value) { FItems->Assign(Value); }
bool TComboBox::GetSorted() const { return FItems->GetSorted(); }
void TComboBox::SetSorted(bool Value) { FItems->SetSorted(Value); }
int32_t TComboBox::GetMaxLength() const { return FEdit ? FEdit->GetMaxLength() : 0; }
void TComboBox::SetMaxLength(int32_t Value) {
  if (FEdit) FEdit->SetMaxLength(Value);
}

void TComboBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
  Params.Style |= WS_CLIPCHILDREN;
}

void TComboBox::SetStyle(TComboBoxStyle Value) {
  FStyle = Value;
  if (Value == csDropDown && !FEdit) {
    FEdit = new TComboEdit(this, this);
    FEdit->SetParent(this);
    FEdit->SetTabStop(false);
    FEdit->OnChange = MakeEvent(this, &TComboBox::EditChanged);
    FEdit->OnKeyPress = [this](TObject*, char& Key) { OnKeyPress(this, Key); };
    PlaceEdit();
  } else if (Value == csDropDownList && FEdit) {
    TCustomEdit* E = FEdit;
    FEdit = nullptr;
    TObject::Free(E);
  }
  Invalidate();
}

TRect TComboBox::ButtonRect() const {
  const TRect C = GetClientRect();
  const int32_t W = GetSystemMetrics(SM_CXVSCROLL);
  return Rect(C.right - W, C.top, C.right, C.bottom);
}

void TComboBox::PlaceEdit() {
  if (!FEdit) return;
  const TRect C = GetClientRect();
  FEdit->SetBounds(1, 1, std::max<int32_t>(RectWidth(C) - RectWidth(ButtonRect()) - 2, 0), std::max(RectHeight(C) - 2, 0));
}

void TComboBox::Resize() {
  PlaceEdit();
  TCustomControl::Resize();
}

std::string TComboBox::GetText() const {
  if (FEdit) return FEdit->GetText();
  return FItemIndex >= 0 ? FItems->Get(FItemIndex) : std::string();
}

void TComboBox::SetFocus() {
  if (FEdit && CanFocus()) {
    HandleNeeded();
    FEdit->SetFocus();
    return;
  }
  TCustomControl::SetFocus();
}

bool TComboBox::Focused() const { return TCustomControl::Focused() || (FEdit && FEdit->Focused()); }

void TComboBox::SetItemIndex(int32_t Value) {
  if (Value < -1 || Value >= FItems->GetCount())
    throw EListError("List index out of bounds (" + std::to_string(Value) + ")");
  FItemIndex = Value;
  if (FEdit) {
    FSettingEdit = true;
    FEdit->SetText(Value >= 0 ? FItems->Get(Value) : std::string());
    FEdit->SelectAll();
    FSettingEdit = false;
  }
  Invalidate();
}

void TComboBox::Choose(int32_t Index) {
  if (Index < 0 || Index >= FItems->GetCount() || Index == FItemIndex) return;
  SetItemIndex(Index);
  OnSelect(this);
  OnChange(this);
}

void TComboBox::EditChanged(TObject*) {
  if (FSettingEdit) return;
  FItemIndex = FItems->IndexOf(FEdit->GetText());
  OnChange(this);
}

void TComboBox::ItemsChanged(TObject*) {
  if (FItemIndex >= FItems->GetCount()) FItemIndex = -1;
  Invalidate();
}

void TComboBox::ListHover(int32_t Index) {
  if (FList && Index >= 0) FList->SetItemIndex(Index);
}

void TComboBox::SetDroppedDown(bool Value) {
  if (Value == GetDroppedDown()) return;
  if (!Value) {
    CloseUp(false);
    return;
  }
  OnDropDown(this);
  auto* L = new TComboListBox(nullptr, this);
  FList = L;
  L->GetItems()->Assign(FItems.get());
  L->SetItemHeight(16);
  const int32_t Rows = std::clamp<int32_t>(FItems->GetCount(), 1, FDropDownCount);
  const TPoint P = ClientToScreen(TPoint{0, 0});
  const TRect W = Rect(P.x - 2, P.y + FHeight - 2, P.x - 2 + FWidth, P.y + FHeight - 2 + Rows * 16 + 2);
  L->SetBounds(W.left, W.top, RectWidth(W), RectHeight(W));
  L->HandleNeeded();
  if (FItemIndex >= 0) L->SetItemIndex(FItemIndex);
  SetWindowPos(L->Handle(), HWND_TOPMOST, W.left, W.top, RectWidth(W), RectHeight(W), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetCapture(L->Handle());
  Invalidate();
}

void TComboBox::CloseUp(bool Accept) {
  if (!FList) return;
  TComboListBox* L = FList;
  FList = nullptr;
  const int32_t Chosen = L->GetItemIndex();
  if (GetCapture() == L->Handle()) ReleaseCapture();
  // The list may be inside its own message handler: free it from the loop.
  ShowWindow(L->Handle(), SW_HIDE);
  TThread::Queue(nullptr, [L] { TObject::Free(L); });
  if (Accept) Choose(Chosen);
  OnCloseUp(this);
  Invalidate();
}

bool TComboBox::HandleKey(uint16_t Key, TShiftState Shift) {
  const bool Alt = Shift.Contains(ssAlt);
  if (Key == VK_F4 || (Alt && (Key == VK_DOWN || Key == VK_UP))) {
    SetDroppedDown(!GetDroppedDown());
    return true;
  }
  if (FList) {
    switch (Key) {
      case VK_UP: ListHover(std::max(FList->GetItemIndex() - 1, 0)); return true;
      case VK_DOWN: ListHover(std::min(FList->GetItemIndex() + 1, FItems->GetCount() - 1)); return true;
      case VK_RETURN: CloseUp(true); return true;
      case VK_ESCAPE: CloseUp(false); return true;
      default: return false;
    }
  }
  const int32_t N = FItems->GetCount();
  if (N == 0) return false;
  switch (Key) {
    case VK_UP: Choose(std::max(FItemIndex - 1, 0)); return true;
    case VK_DOWN: Choose(std::min(FItemIndex + 1, N - 1)); return true;
    case VK_HOME: if (!FEdit) { Choose(0); return true; } return false;
    case VK_END: if (!FEdit) { Choose(N - 1); return true; } return false;
    default: return false;
  }
}

void TComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key && HandleKey(Key, Shift)) Key = 0;
}

void TComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    const TRect B = ButtonRect();
    if (!FEdit || (X >= B.left && X < B.right)) SetDroppedDown(!GetDroppedDown());
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TComboBox::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FEnabled ? FColor : clBtnFace);
  FCanvas->FillRect(C);
  RECT B = ButtonRect();
  DrawFrameControl(DC, &B, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (FList ? DFCS_PUSHED : 0) | (FEnabled ? 0 : DFCS_INACTIVE));
  if (FEdit) return;
  RECT T{C.left + 1, C.top + 1, B.left - 1, C.bottom - 1};
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(T, T.left, T.top, "");
  const bool Sel = TCustomControl::Focused() && !FList;
  if (Sel) FillRect(DC, &T, GetSysColorBrush(COLOR_HIGHLIGHT));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, Sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  const std::string S = GetText();
  RECT Tx{T.left + 2, T.top, T.right, T.bottom};
  DrawText(DC, S.c_str(), static_cast<int>(S.size()), &Tx, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (Sel) DrawFocusRect(DC, &T);
}

void TComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
      TCustomControl::Dispatch(Message);
      if (FEdit && FEdit->CanFocus()) FEdit->SetFocus();
      Invalidate();
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    case WM_GETDLGCODE:
      TCustomControl::Dispatch(Message);
      if (FList) Message.Result |= DLGC_WANTALLKEYS;
      return;
    default:
      TCustomControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TComponent* AOwner) : TCustomControl(AOwner), FLines(std::make_unique<TStringList>()) {
  FWidth = 185;
  FHeight = 89;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FCursor = crIBeam;
  FControlStyle.Exclude(csSetCaption);
  FLines->OnChange = MakeEvent(this, &TMemo::LinesChanged);
}

TMemo::~TMemo() { FLines->OnChange = nullptr; }

TStrings* TMemo::GetLines() const { return FLines.get(); }
void TMemo::SetLines(TStrings* Value) { FLines->Assign(Value); }

std::string TMemo::GetText() const {
  std::string T;
  for (int32_t I = 0; I < FLines->GetCount(); ++I) {
    if (I) T += "\r\n";
    T += FLines->Get(I);
  }
  return T;
}

void TMemo::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  RecreateWnd();
}

LRESULT TMemo::DialogCode() {
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (FWantTabs ? DLGC_WANTTAB : 0) | (FWantReturns ? DLGC_WANTALLKEYS : 0);
}

void TMemo::LinesChanged(TObject*) {
  if (FEditing) return;
  // Lines changed by the program: keep the caret inside them.
  const int32_t N = std::max(FLines->GetCount(), 1);
  FRow = std::min(FRow, N - 1);
  FAnchorRow = std::min(FAnchorRow, N - 1);
  const auto Len = [&](int32_t R) { return R < FLines->GetCount() ? static_cast<int32_t>(FLines->Get(R).size()) : 0; };
  FCol = std::min(FCol, Len(FRow));
  FAnchorCol = std::min(FAnchorCol, Len(FAnchorRow));
  UpdateScrollBars();
  Invalidate();
  OnChange(this);
}

int32_t TMemo::OffsetOf(int32_t Row, int32_t Col) const {
  int32_t Off = 0;
  for (int32_t I = 0; I < Row && I < FLines->GetCount(); ++I) Off += static_cast<int32_t>(FLines->Get(I).size()) + 2;
  return Off + Col;
}

void TMemo::PosOf(int32_t Offset, int32_t& Row, int32_t& Col) const {
  Row = 0;
  const int32_t N = FLines->GetCount();
  while (Row < N - 1 && Offset > static_cast<int32_t>(FLines->Get(Row).size()) + 1) {
    Offset -= static_cast<int32_t>(FLines->Get(Row).size()) + 2;
    ++Row;
  }
  const int32_t Len = N ? static_cast<int32_t>(FLines->Get(Row).size()) : 0;
  Col = std::clamp(Offset, 0, Len);
}

int32_t TMemo::GetSelStart() const { return std::min(OffsetOf(FRow, FCol), OffsetOf(FAnchorRow, FAnchorCol)); }
int32_t TMemo::GetSelLength() const {
  return std::abs(OffsetOf(FRow, FCol) - OffsetOf(FAnchorRow, FAnchorCol));
}
void TMemo::SetSelStart(int32_t Value) {
  int32_t R, C;
  PosOf(std::max(Value, 0), R, C);
  MoveTo(R, C, false);
}
void TMemo::SetSelLength(int32_t Value) {
  const int32_t Start = GetSelStart();
  int32_t R, C;
  PosOf(Start, FAnchorRow, FAnchorCol);
  PosOf(Start + std::max(Value, 0), R, C);
  MoveTo(R, C, true);
}

std::string TMemo::GetSelText() const {
  const std::string T = GetText();
  return T.substr(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelLength()));
}

void TMemo::SetCaretPos(const TPoint& Value) { MoveTo(Value.y, Value.x, false); }

int32_t TMemo::LineHeight() const {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  TEXTMETRICA Tm{};
  GetTextMetrics(DC, &Tm);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return std::max<int32_t>(Tm.tmHeight, 1);
}

int32_t TMemo::TextWidth(const std::string& S, int32_t Count) const {
  if (Count <= 0) return 0;
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  SIZE Sz{};
  GetTextExtentPoint32(DC, S.c_str(), std::min(Count, static_cast<int32_t>(S.size())), &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Sz.cx;
}

int32_t TMemo::VisibleLines() const { return std::max(GetClientHeight() / LineHeight(), 1); }

int32_t TMemo::ColAt(int32_t Row, int32_t X) const {
  if (Row >= FLines->GetCount()) return 0;
  const std::string S = FLines->Get(Row);
  const int32_t Target = X - 2 + FLeftPixel;
  int32_t Prev = 0;
  for (int32_t I = 1; I <= static_cast<int32_t>(S.size()); ++I) {
    const int32_t W = TextWidth(S, I);
    if (Target < (Prev + W + 1) / 2) return I - 1;
    Prev = W;
  }
  return static_cast<int32_t>(S.size());
}

void TMemo::UpdateScrollBars() {
  if (!FHandle || FScrollBars == ssNone) return;
  SCROLLINFO Si{};
  Si.cbSize = sizeof(Si);
  Si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  Si.nMax = std::max(FLines->GetCount() - 1, 0);
  Si.nPage = static_cast<UINT>(VisibleLines());
  Si.nPos = FTopLine;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) SetScrollInfo(FHandle, SB_VERT, &Si, TRUE);
}

void TMemo::ScrollToCaret() {
  const int32_t Rows = VisibleLines();
  if (FRow < FTopLine) FTopLine = FRow;
  if (FRow >= FTopLine + Rows) FTopLine = FRow - Rows + 1;
  const std::string Line = FRow < FLines->GetCount() ? FLines->Get(FRow) : std::string();
  const int32_t X = TextWidth(Line, FCol);
  const int32_t W = std::max(GetClientWidth() - 4, 1);
  if (X - FLeftPixel > W) FLeftPixel = X - W;
  if (X < FLeftPixel) FLeftPixel = X;
  if (Focused()) ::SetCaretPos(2 + X - FLeftPixel, (FRow - FTopLine) * LineHeight());
  UpdateScrollBars();
}

void TMemo::MoveTo(int32_t Row, int32_t Col, bool Extend) {
  const int32_t N = std::max(FLines->GetCount(), 1);
  Row = std::clamp(Row, 0, N - 1);
  const int32_t Len = Row < FLines->GetCount() ? static_cast<int32_t>(FLines->Get(Row).size()) : 0;
  FRow = Row;
  FCol = std::clamp(Col, 0, Len);
  if (!Extend) {
    FAnchorRow = FRow;
    FAnchorCol = FCol;
  }
  ScrollToCaret();
  Invalidate();
}

void TMemo::SetSelText(const std::string& Value) {
  const int32_t Start = GetSelStart();
  std::string T = GetText();
  T.replace(static_cast<size_t>(Start), static_cast<size_t>(GetSelLength()), Value);
  FEditing = true;
  FLines->SetText(T);
  // A text that ends with a line break has an empty last line.
  if (T.size() >= 2 && T.compare(T.size() - 2, 2, "\r\n") == 0) FLines->Add("");
  FEditing = false;
  FModified = true;
  int32_t R, C;
  PosOf(Start + static_cast<int32_t>(Value.size()), R, C);
  MoveTo(R, C, false);
  UpdateScrollBars();
  OnChange(this);
}

void TMemo::Replace(const std::string& Value) {
  if (FReadOnly) {
    MessageBeep(0);
    return;
  }
  std::string V = Value;
  if (FMaxLength > 0) {
    const auto Room = static_cast<int64_t>(FMaxLength) - static_cast<int64_t>(GetText().size()) + GetSelLength();
    if (Room < static_cast<int64_t>(V.size())) {
      V.resize(static_cast<size_t>(std::max<int64_t>(Room, 0)));
      // Never half a line break.
      if (!V.empty() && V.back() == '\r') V.pop_back();
      MessageBeep(0);
    }
  }
  if (V.empty() && GetSelLength() == 0) return;
  SetSelText(V);
}

void TMemo::SelectAll() {
  FAnchorRow = 0;
  FAnchorCol = 0;
  const int32_t Last = std::max(FLines->GetCount() - 1, 0);
  MoveTo(Last, Last < FLines->GetCount() ? static_cast<int32_t>(FLines->Get(Last).size()) : 0, true);
}

void TMemo::CopyToClipboard() {
  if (GetSelLength() > 0) Clipboard()->SetAsText(GetSelText());
}

void TMemo::CutToClipboard() {
  if (FReadOnly) return;
  CopyToClipboard();
  ClearSelection();
}

void TMemo::PasteFromClipboard() {
  // Any line breaks become CR LF.
  const std::string In = Clipboard()->GetAsText();
  std::string T;
  for (size_t I = 0; I < In.size(); ++I) {
    if (In[I] == '\r' || In[I] == '\n') {
      T += "\r\n";
      if (In[I] == '\r' && I + 1 < In.size() && In[I + 1] == '\n') ++I;
    } else {
      T += In[I];
    }
  }
  Replace(T);
}

bool TMemo::ExecuteAction(TBasicAction* Action) {
  if (dynamic_cast<TEditCut*>(Action)) CutToClipboard();
  else if (dynamic_cast<TEditCopy*>(Action)) CopyToClipboard();
  else if (dynamic_cast<TEditPaste*>(Action)) PasteFromClipboard();
  else if (dynamic_cast<TEditSelectAll*>(Action)) SelectAll();
  else if (dynamic_cast<TEditDelete*>(Action)) { if (!FReadOnly) ClearSelection(); }
  else return false;
  return true;
}

bool TMemo::UpdateAction(TBasicAction* Action) {
  auto* A = dynamic_cast<TCustomAction*>(Action);
  if (!A || !dynamic_cast<TEditAction*>(Action)) return false;
  const bool Sel = GetSelLength() > 0;
  if (dynamic_cast<TEditCut*>(Action)) A->SetEnabled(Sel && !FReadOnly);
  else if (dynamic_cast<TEditCopy*>(Action)) A->SetEnabled(Sel);
  else if (dynamic_cast<TEditPaste*>(Action)) A->SetEnabled(!FReadOnly && Clipboard()->HasFormat(CF_TEXT));
  else if (dynamic_cast<TEditSelectAll*>(Action)) A->SetEnabled(FLines->GetCount() > 0);
  else if (dynamic_cast<TEditDelete*>(Action)) A->SetEnabled(Sel && !FReadOnly);
  else return false;
  return true;
}

void TMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  const bool Ext = Shift.Contains(ssShift), Ctrl = Shift.Contains(ssCtrl);
  const int32_t N = std::max(FLines->GetCount(), 1);
  const auto Len = [&](int32_t R) { return R < FLines->GetCount() ? static_cast<int32_t>(FLines->Get(R).size()) : 0; };
  switch (Key) {
    case VK_LEFT:
      if (FCol > 0) MoveTo(FRow, FCol - 1, Ext);
      else if (FRow > 0) MoveTo(FRow - 1, Len(FRow - 1), Ext);
      else MoveTo(0, 0, Ext);
      break;
    case VK_RIGHT:
      if (FCol < Len(FRow)) MoveTo(FRow, FCol + 1, Ext);
      else if (FRow < N - 1) MoveTo(FRow + 1, 0, Ext);
      else MoveTo(FRow, FCol, Ext);
      break;
    case VK_UP: MoveTo(FRow - 1, FCol, Ext); break;
    case VK_DOWN: MoveTo(FRow + 1, FCol, Ext); break;
    case VK_PRIOR: MoveTo(FRow - VisibleLines(), FCol, Ext); break;
    case VK_NEXT: MoveTo(FRow + VisibleLines(), FCol, Ext); break;
    case VK_HOME: MoveTo(Ctrl ? 0 : FRow, 0, Ext); break;
    case VK_END: MoveTo(Ctrl ? N - 1 : FRow, Ctrl ? Len(N - 1) : Len(FRow), Ext); break;
    case VK_DELETE:
      if (Ext) {
        CutToClipboard();
      } else if (!FReadOnly) {
        if (GetSelLength() == 0) {
          if (FCol < Len(FRow)) MoveTo(FRow, FCol + 1, true);
          else if (FRow < N - 1) MoveTo(FRow + 1, 0, true);
        }
        ClearSelection();
      }
      break;
    case VK_INSERT:
      if (Ctrl) CopyToClipboard();
      else if (Ext) PasteFromClipboard();
      break;
    default: return;
  }
  Key = 0;
}

void TMemo::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  const auto K = static_cast<uint8_t>(Key);
  switch (K) {
    case 0: return;
    case 1: SelectAll(); break;
    case 3: CopyToClipboard(); break;
    case 22: PasteFromClipboard(); break;
    case 24: CutToClipboard(); break;
    case 13:
      if (!FWantReturns) return;
      Replace("\r\n");
      break;
    case 9:
      if (!FWantTabs) return;
      Replace("\t");
      break;
    case 8:
      if (FReadOnly) break;
      if (GetSelLength() == 0) {
        if (FCol > 0) MoveTo(FRow, FCol - 1, true);
        else if (FRow > 0) MoveTo(FRow - 1, static_cast<int32_t>(FLines->Get(FRow - 1).size()), true);
      }
      ClearSelection();
      break;
    default:
      if (K >= 32) Replace(std::string(1, Key));
      else return;
  }
  Key = 0;
}

void TMemo::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    const int32_t Row = std::clamp(FTopLine + Y / LineHeight(), 0, std::max(FLines->GetCount() - 1, 0));
    MoveTo(Row, ColAt(Row, X), Shift.Contains(ssShift));
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TMemo::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FControlState.Contains(csLButtonDown)) {
    const int32_t Row = std::clamp(FTopLine + Y / LineHeight(), 0, std::max(FLines->GetCount() - 1, 0));
    MoveTo(Row, ColAt(Row, X), true);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TMemo::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FEnabled ? FColor : clBtnFace);
  FCanvas->FillRect(C);
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  SetBkMode(DC, TRANSPARENT);
  const int32_t H = LineHeight();
  const int32_t SelA = GetSelStart(), SelB = SelA + GetSelLength();
  for (int32_t R = FTopLine; R < FLines->GetCount() && (R - FTopLine) * H < C.bottom; ++R) {
    const std::string S = FLines->Get(R);
    const int32_t Y = (R - FTopLine) * H, X0 = 2 - FLeftPixel;
    SetTextColor(DC, ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
    TabbedTextOut(DC, X0, Y, S.c_str(), static_cast<int>(S.size()), 0, nullptr, X0);
    if (SelB > SelA && Focused()) {
      const int32_t LineStart = OffsetOf(R, 0);
      const int32_t A = std::clamp(SelA - LineStart, 0, static_cast<int32_t>(S.size()));
      const int32_t B = std::clamp(SelB - LineStart, 0, static_cast<int32_t>(S.size()));
      if (B > A) {
        RECT Sel{X0 + TextWidth(S, A), Y, X0 + TextWidth(S, B), Y + H};
        FillRect(DC, &Sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
        const std::string Part = S.substr(static_cast<size_t>(A), static_cast<size_t>(B - A));
        TextOut(DC, Sel.left, Y, Part.c_str(), static_cast<int>(Part.size()));
      }
    }
  }
}

void TMemo::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
      TCustomControl::Dispatch(Message);
      CreateCaret(FHandle, nullptr, 1, LineHeight());
      ScrollToCaret();
      ShowCaret(FHandle);
      Invalidate();
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      DestroyCaret();
      Invalidate();
      return;
    case WM_VSCROLL: {
      const int32_t Rows = VisibleLines();
      int32_t Top = FTopLine;
      switch (LOWORD(static_cast<DWORD_PTR>(Message.WParam))) {
        case SB_LINEUP: --Top; break;
        case SB_LINEDOWN: ++Top; break;
        case SB_PAGEUP: Top -= Rows; break;
        case SB_PAGEDOWN: Top += Rows; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO Si{};
          Si.cbSize = sizeof(Si);
          Si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &Si);
          Top = Si.nTrackPos;
          break;
        }
        default: break;
      }
      FTopLine = std::clamp(Top, 0, std::max(FLines->GetCount() - Rows, 0));
      UpdateScrollBars();
      Invalidate();
      return;
    }
    default:
      TCustomControl::Dispatch(Message);
  }
}

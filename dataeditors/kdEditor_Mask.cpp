// The mask editor: a text editor whose input follows an edit mask (kdMaskText.h holds
// the mask language). The input position is shown as a one-character selection that is
// set directly on the window.
#include <algorithm>

#include "classlib/Clipbrd.h"
#include "classlib/Scopes.h"
#include "dataeditors/kdEditor.h"
#include "platform/win32_richedit.h"

KLV_CLASS_IMPL(EDBEditError)
KLV_CLASS_IMPL(TkdInplaceMaskEdit)

const char* const SkdMaskInvalidInput = "Invalid input value.  Use escape key to abandon changes";

TkdInplaceMaskEdit::TkdInplaceMaskEdit(TComponent* AOwner) : TkdInplaceTextEdit(AOwner) {}

// Calls the base GetText by name: the virtual one would come back here through the override below
// and recurse.
std::string TkdInplaceMaskEdit::GetEditText() const { return TkdInplaceTextEdit::GetText(); }

std::string TkdInplaceMaskEdit::GetText() const {
  if (!IsMasked()) return TkdInplaceTextEdit::GetText();
  // With mask 000-0000;0;_ the window text "123-4567" gives "1234567".
  return FMask.TextOf(GetEditText());
}

void TkdInplaceMaskEdit::PutEditText(const std::string& EditText) {
  // Equal text returns early, so no CM_TEXTCHANGED goes out for it.
  if (GetEditText() == EditText) return;
  FText = EditText;
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TkdInplaceMaskEdit::SetText(const std::string& Value) {
  if (!IsMasked()) {
    TkdInplaceTextEdit::SetText(Value);
    return;
  }
  PutEditText(FMask.EditTextOf(Value));
}

void TkdInplaceMaskEdit::SetEditMask(const std::string& Value) {
  // The flag is set even when the mask is unchanged. ApplyEditMask called directly leaves it
  // alone.
  FStoredValues |= kdsvEditMask;
  ApplyEditMask(Value);
}

void TkdInplaceMaskEdit::ApplyEditMask(const std::string& Value) {
  if (Value == FMask.Mask()) return;
  // The value has to be taken out with the old mask before FMask is replaced; the new mask then
  // formats it. "12345" under 00-000;0;* becomes "12-345".
  const std::string Raw = IsMasked() ? FMask.Unformat(GetEditText()) : TkdInplaceTextEdit::GetText();
  int32_t OldStart = 0, OldEnd = 0;
  GetSel(OldStart, OldEnd);
  FMask = TkdEditMaskText(Value);
  {
    TScopedValue<bool> Assigning(FAssigningText, true);
    PutEditText(IsMasked() ? FMask.Format(Raw, FMask.Blank()) : Raw);
  }
  ApplyLengthLimit(0);
  // The limit counts literals too: 00-000 allows 6 characters.
  if (IsMasked() && FMask.MaxChars() > 0) ApplyLengthLimit(FMask.MaxChars());
  if (HasRichEditWindow()) {
    SendMessage(GetHandle(), EM_SETREFUSEDROP, RefusesDroppedText(), 0);
    if (Focused()) SetCaret(OldStart);
  }
}

void TkdInplaceMaskEdit::GetSel(int32_t& Start, int32_t& End) {
  Start = End = 0;
  if (!HasRichEditWindow()) return;
  CHARRANGE R{};
  SendMessage(GetHandle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&R));
  Start = R.cpMin;
  End = R.cpMax;
}

void TkdInplaceMaskEdit::LoadValue(const Variant& Value) {
  if (!IsMasked()) {
    TkdInplaceTextEdit::LoadValue(Value);
    return;
  }
  {
    TScopedValue<bool> Assigning(FAssigningText, true);
    SetText(Value.IsNullOrEmpty() ? std::string() : Value.AsString());
  }
  // Drops the undo history, so that an undo cannot bring back the text from before the load.
  ClearUndo();
}

std::string TkdInplaceMaskEdit::GetDisplayText() {
  // This test comes first, so an unfilled mask shows as "___-____" when blanks are ignored, and as
  // an empty string otherwise.
  if (FIgnoreMaskBlank) return GetEditText();
  if (IsMasked() && GetEditText() == FMask.EmptyEditText()) return std::string();
  return GetText();
}

void TkdInplaceMaskEdit::ApplyMaxLength(int32_t Value) {
  if (!IsMasked()) {
    TkdInplaceTextEdit::ApplyMaxLength(Value);
    return;
  }
  // The requested length is only remembered here, with negatives stored as 0. The window keeps the
  // mask's length as its limit.
  FMaxLength = std::max(Value, 0);
  ApplyLengthLimit(FMask.MaxChars());
}

void TkdInplaceMaskEdit::RevertValue() {
  if (!GetModified() || !CanRevert()) return;
  SetText(FPrevText);
  // Restored after the text, so that the flag ends up as it was before the edit, whatever SetText
  // did to it.
  SetModified(FPrevModified);
}

void TkdInplaceMaskEdit::Clear() {
  if (!IsMasked()) {
    TkdInplaceTextEdit::Clear();
    return;
  }
  HandleNeeded();
  PutEditText(FMask.EmptyEditText());
}

void TkdInplaceMaskEdit::ValidateEdit() {
  if (!IsMasked()) {
    TkdInplaceTextEdit::ValidateEdit();
    return;
  }
  // A negative result means that nothing is invalid. An unmodified value passes below even when
  // positions are unfilled. For mask 000-0 and the text "12_-_" the result is 2, so position 2 is
  // selected and the exception is raised with the text kept for correcting.
  const int32_t Bad = FMask.FirstInvalidPos(GetEditText(), FIgnoreMaskBlank);
  if (!GetModified() || Bad < 0) {
    CheckCaret();
    TkdInplaceTextEdit::ValidateEdit();
    return;
  }
  // A closing container must not be stopped by an exception, so the edit is dropped instead.
  if (FClosing) {
    RevertValue();
    return;
  }
  if (!ComponentState().Contains(csDesigning)) {
    // Makes the DoEnter that SetFocus brings about go straight to TkdInplaceEdit, leaving out the
    // text editor's own entry step.
    FReEnter = true;
    if (GetVisible() && CanFocus() && !Focused()) SetFocus();
  }
  SetCaret(Bad);
  MessageBeep(0);
  throw EDBEditError(SkdMaskInvalidInput);
}

// ---------------------------------------------------------------------------------------
// Input position and state.

TkdMaskEditState TkdInplaceMaskEdit::ReadState() {
  TkdMaskEditState S;
  S.Text = GetEditText();
  GetSel(S.SelStart, S.SelEnd);
  return S;
}

void TkdInplaceMaskEdit::WriteState(const TkdMaskEditState& S) {
  // Without a window only the text can be kept; the selection in S is dropped.
  if (!HasRichEditWindow()) {
    FText = S.Text;
    return;
  }
  const std::string Old = GetEditText();
  if (Old != S.Text) {
    // One undoable replacement of the changed span: the window marks itself modified
    // and reports the change.
    size_t From = 0, To = std::min(Old.size(), S.Text.size());
    while (From < To && Old[From] == S.Text[From]) ++From;
    // The tail scan stops at From, so a repeated character is not counted in both the common head
    // and the common tail. From "1_-__" to "12-__" the head ends at 1 and both tails at 2, so only
    // "2" replaces the span 1 to 2.
    size_t OldEnd = Old.size(), NewEnd = S.Text.size();
    while (OldEnd > From && NewEnd > From && Old[OldEnd - 1] == S.Text[NewEnd - 1]) --OldEnd, --NewEnd;
    // The changed span must be selected first: under a mask, Dispatch drops an EM_REPLACESEL whose
    // text differs in length from the selection. Old and new text of equal length always give
    // spans of equal length.
    SendMessage(GetHandle(), EM_SETSEL, From, static_cast<LPARAM>(OldEnd));
    const std::string Part = S.Text.substr(From, NewEnd - From);
    SendMessage(GetHandle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Part.c_str()));
    SetModified(true);
  }
  // A single selected character is the input position, so it goes through SetCaret, which also
  // updates FCaretPos and reverses the selection's direction.
  if (S.SelEnd - S.SelStart == 1)
    SetCaret(S.SelStart);
  else
    SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(S.SelStart), S.SelEnd);
}

void TkdInplaceMaskEdit::SetCaret(int32_t Pos) {
  FCaretPos = Pos;
  if (!HasRichEditWindow()) return;
  TkdMaskEditState S{GetEditText(), 0, 0};
  kdMaskEdit::SetCaret(FMask, S, Pos);
  // The anchor on the right, the caret on the left of the one-character selection.
  SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(S.SelEnd), S.SelStart);
}

void TkdInplaceMaskEdit::CheckCaret() {
  if (!IsMasked() || !HasRichEditWindow()) return;
  TkdMaskEditState S = ReadState();
  // A range the user selected is left alone; only an empty selection is moved to an input
  // position.
  if (S.SelStart != S.SelEnd) return;
  SetCaret(FMask.NextInputPos(S.SelStart));
}

// ---------------------------------------------------------------------------------------
// Keys, mouse and messages.

void TkdInplaceMaskEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Cleared for each key. If it is set during the base call below, the mask handling is skipped.
  FStopKey = false;
  const bool Ctrl = Shift.Contains(ssCtrl), ShiftDown = Shift.Contains(ssShift);
  if ((Key == 'V' && Ctrl) || (Key == VK_INSERT && ShiftDown)) {
    // Posted, so the paste runs after this key message is done. This comes before the mask test
    // and so serves unmasked editors too.
    if (HandleAllocated()) PostMessage(GetHandle(), WM_PASTE, 0, 0);
    Key = 0;
    return;
  }
  TkdInplaceTextEdit::KeyDown(Key, Shift);
  if (Key == 0 || FStopKey || !IsMasked() || Shift.Contains(ssAlt) || !HasRichEditWindow()) return;
  TkdMaskEditState S = ReadState();
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
      if (Ctrl) return;  // the window moves by words; the caret is checked on release
      if (Key == VK_LEFT)
        kdMaskEdit::MoveLeft(FMask, S, ShiftDown);
      else
        kdMaskEdit::MoveRight(FMask, S, ShiftDown);
      WriteState(S);
      Key = 0;
      return;
    case VK_UP:
    // Consumed, so that the window does not move the caret by itself.
    case VK_DOWN: Key = 0; return;
    case VK_HOME:
    case VK_END:
      // Shift extends one end and keeps the other: in 000-000 with 2 to 3 selected, End gives 2 to
      // 7 and Home gives 0 to 3.
      if (ShiftDown) {
        if (Key == VK_HOME)
          S.SelStart = 0;
        else
          S.SelEnd = FMask.MaxChars();
        SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(S.SelStart), S.SelEnd);
      } else {
        // End goes behind the last position, where there is no character to select: 00-00 gives
        // the empty selection 5 to 5.
        SetCaret(Key == VK_HOME ? FMask.NextInputPos(0) : FMask.MaxChars());
      }
      Key = 0;
      return;
    case VK_DELETE:
    case VK_BACK:
      // These combinations keep their Key value and are left to the window.
      if (Key == VK_DELETE && (ShiftDown || Ctrl)) return;
      if (CanModify()) {
        kdMaskEdit::DeleteKey(FMask, S, Key == VK_BACK);
        WriteState(S);
      }
      // Consumed even when nothing may be modified, or the window would delete a character and
      // break the mask's shape.
      Key = 0;
      return;
    case 'A':
      if (Ctrl) {
        SelectAll();
        MSG M;
        // The WM_CHAR for Ctrl+A is already queued when the key-down is handled; removing it keeps
        // it from arriving in KeyPress.
        PeekMessage(&M, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
        Key = 0;
      }
      return;
    default: return;
  }
}

void TkdInplaceMaskEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  TkdInplaceTextEdit::KeyUp(Key, Shift);
  if (IsMasked()) CheckCaret();
}

void TkdInplaceMaskEdit::KeyPress(char& Key) {
  if (!IsMasked()) {
    if (Key == 0x16) Key = 0;  // Ctrl+V pasted on its key-down already
    TkdInplaceTextEdit::KeyPress(Key);
    return;
  }
  // Ctrl+C and Ctrl+X go to the base without passing through the mask.
  if (Key == 0x03 || Key == 0x18) {
    TkdInplaceTextEdit::KeyPress(Key);
    return;
  }
  if (Key == 0x16 || Key == '\b') {  // pasted and deleted on key-down
    Key = 0;
    return;
  }
  if (Key == 27) {
    RevertValue();
    Key = 0;
    return;
  }
  if (Key == '\r') {
    if (!IsInplace()) ValidateEdit();
    Key = 0;
    return;
  }
  // The base sees the character first and can cancel it by setting Key to 0.
  TkdInplaceTextEdit::KeyPress(Key);
  if (Key == 0) return;
  const char C = Key;
  Key = 0;  // the character never reaches the window by itself
  if (static_cast<unsigned char>(C) < ' ' || !CanModify() || !IsTextEditable() || !HasRichEditWindow()) return;
  TkdMaskEditState S = ReadState();
  // A refused character leaves text and selection alone: typing "1x2" into 00-00 beeps once and
  // gives "12-__".
  if (!kdMaskEdit::TypeChar(FMask, S, C)) {
    MessageBeep(0);
    return;
  }
  WriteState(S);
}

void TkdInplaceMaskEdit::DoEnter() {
  if (FReEnter) {
    FReEnter = false;
    TkdInplaceEdit::DoEnter();
  } else {
    TkdInplaceTextEdit::DoEnter();
  }
  CheckCaret();
}

void TkdInplaceMaskEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Kept for WM_LBUTTONUP, which compares it with the release point to tell the direction of a
  // drag.
  if (Button == mbLeft) FMouseDownX = X;
  TkdInplaceTextEdit::MouseDown(Button, Shift, X, Y);
}

void TkdInplaceMaskEdit::Dispatch(TMessage& Message) {
  if (!IsMasked()) {
    TkdInplaceTextEdit::Dispatch(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_PASTE: {
      if (!CanModify() || !IsTextEditable() || !HasRichEditWindow()) return;
      TkdMaskEditState S = ReadState();
      std::string Clip = Clipboard()->GetAsText();
      // Only the first line of the clipboard text is used.
      if (const size_t Br = Clip.find_first_of("\r\n"); Br != std::string::npos) Clip.resize(Br);
      kdMaskEdit::Paste(FMask, S, Clip);
      WriteState(S);
      // Needed before ValidateEdit, which lets an unmodified value pass. Pasting "12345" into
      // 000-000 leaves "123-45_" in the window, and the validation then raises with position 6
      // selected.
      SetModified(true);
      ValidateEdit();
      return;
    }
    case WM_CUT:
    case WM_CLEAR: {
      // The selected input positions become blanks; the literals and the value to revert
      // to stay.
      if (!CanModify() || !HasRichEditWindow()) return;
      if (Message.Msg == WM_CUT) SendMessage(GetHandle(), WM_COPY, 0, 0);  // the selection only
      TkdMaskEditState S = ReadState();
      if (S.SelStart == S.SelEnd) return;
      // Saved before the helpers below get S to change. Clearing 1 to 5 in "123-456" gives
      // "1__-_56" and puts the caret back at 1.
      const int32_t From = S.SelStart;
      kdMaskEdit::BlankRange(FMask, S, S.SelStart, S.SelEnd);
      kdMaskEdit::SetCaret(FMask, S, FMask.NextInputPos(From));
      WriteState(S);
      SetModified(true);
      CheckCaret();
      return;
    }
    case EM_REPLACESEL: {
      // Only a replacement of the selection's own length keeps the text's shape.
      int32_t Start = 0, End = 0;
      GetSel(Start, End);
      const char* P = reinterpret_cast<const char*>(Message.LParam);
      // A null text counts as length 0. Replacing one selected character with "99" is dropped.
      if (static_cast<int32_t>(P ? std::char_traits<char>::length(P) : 0) != End - Start) return;
      break;
    }
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == EN_CHANGE && HasRichEditWindow() &&
          static_cast<int32_t>(GetWindowTextLength(GetHandle())) != FMask.MaxChars()) {
        // Something (an undo in the window) broke the text's shape: back into the mask.
        const std::string Value = FMask.TextOf(GetEditText());
        // The base handles the change first, then SetText formats the value read above back to the
        // full mask length.
        TkdInplaceTextEdit::Dispatch(Message);
        SetText(Value);
        SetModified(true);
        return;
      }
      if (HIWORD(Message.WParam) == EN_CHANGE) {
        TkdInplaceTextEdit::Dispatch(Message);
        if (Focused()) CheckCaret();  // off a literal after the change
        return;
      }
      break;
    case CM_WANTSPECIALKEY:
      // Escape reverts a changed value here instead of closing the dialog.
      if (Message.WParam == VK_ESCAPE && GetModified()) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_LBUTTONUP: {
      // The base goes first, so that the selection read below is the one the window settled on.
      TkdInplaceTextEdit::Dispatch(Message);
      int32_t Start = 0, End = 0;
      GetSel(Start, End);
      if (Start == End) {
        SetCaret(FMask.NextInputPos(Start));
      } else if (End - Start == 1) {
        // One selected character can be a short drag. A release to the right of the press moves on
        // to the next input position; otherwise the caret stays on that character.
        SetCaret(GET_X_LPARAM(Message.LParam) > FMouseDownX ? FMask.NextInputPos(End) : Start);
      }
      return;
    }
    default: break;
  }
  TkdInplaceTextEdit::Dispatch(Message);
}

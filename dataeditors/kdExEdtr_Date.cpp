// The date editor: reading and validating typed dates, and the calendar popup.
#include "dataeditors/kdExEdtr.h"

#include <cmath>

#include "classlib/Format.h"
#include "classlib/LocaleFormat.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdGrDate.h"
#include "platform/win32_kernel.h"

KLV_CLASS_IMPL(TkdInplaceDateEdit)
KLV_CLASS_IMPL(TkdDateEdit)

TkdDateEdit::TkdDateEdit(TComponent* AOwner) : TkdInplaceDateEdit(AOwner) { InitStandalone(); }

// The destructor below is defined here and not in the header, because destroying FCalendar needs
// the full TkdGridDatePopup type, which the header merely declares.
TkdInplaceDateEdit::TkdInplaceDateEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) {
  TControlStyle S = GetControlStyle();
  S.Exclude(csSetCaption);
  SetControlStyle(S);
}

TkdInplaceDateEdit::~TkdInplaceDateEdit() = default;

bool TkdInplaceDateEdit::IsBlankText(const std::string& EditText) const {
  return IsMasked() ? EditText == MaskText().EmptyEditText() : EditText.empty();
}

void TkdInplaceDateEdit::ValidateInput(const std::string& Text, double& Date, std::string& Message, bool& Error) {
  if (OnDateValidateInput) OnDateValidateInput(this, Text, Date, Message, Error);
}

// Stores the date and rewrites the text from it without asking CanModify; ChangeDate is the entry
// that asks. OnDateChange runs for a different value outside an internal change, and by then
// GetDate and the text already agree.
void TkdInplaceDateEdit::SetDate(double Value) {
  const double Old = FDate;
  FDate = Value;
  SetText(DateToEditText(IsMasked(), Value));
  // Cleared after SetText, because a Change raised by the new text would set it again.
  FTextChanged = false;
  if (!FInternalChange && Value != Old && OnDateChange) OnDateChange(this);
}

void TkdInplaceDateEdit::ChangeDate(double Value) {
  // An equal date still goes on after typing, so that the text is rewritten in the editor's own
  // form. A container that is initialising the editor may set a date even where CanModify refuses.
  if (Value == FDate && !FTextChanged) return;
  const bool Initialising = FContainer && FContainer->IsInitializingEditor();
  if (Initialising || CanModify()) SetDate(Value);
}

void TkdInplaceDateEdit::SetUseEditMask(bool Value) {
  if (FUseEditMask == Value) return;
  FUseEditMask = Value;
  UpdateEditMask();
}

void TkdInplaceDateEdit::UpdateEditMask() {
  // The old text means nothing under the new mask; rebuilding reports no change.
  TScopedValue<bool> Internal(FInternalChange, true);
  SetText(std::string());
  if (FUseEditMask) {
    SetEditMask(GetDateEditMask());
  } else {
    SetEditMask(std::string());
    SetStoredValues(GetStoredValues() & ~kdsvEditMask);
  }
  // Formats the kept FDate under the new mask, so the value outlives the text cleared above.
  SetDate(FDate);
}

// Null and an empty string both become kdNullDate, which GetEditValue turns back into Null. The
// internal flag keeps Change and OnDateChange quiet, so loading does not count as typing.
void TkdInplaceDateEdit::LoadValue(const Variant& Value) {
  TScopedValue<bool> Internal(FInternalChange, true);
  if (Value.IsNull() || (Value.Type() == varString && Value.AsString().empty()))
    SetDate(kdNullDate);
  else
    SetDate(Value.AsDouble());
}

Variant TkdInplaceDateEdit::GetEditValue() { return FDate == kdNullDate ? Variant::Null() : Variant::Date(FDate); }

void TkdInplaceDateEdit::Change() {
  if (FInternalChange) return;
  TkdInplaceDropDownEdit::Change();
  FTextChanged = true;
}

std::string TkdInplaceDateEdit::GetDisplayText() {
  std::string S = TkdInplaceDropDownEdit::GetDisplayText();
  if (IsMasked() && S == MaskText().EmptyEditText()) S.clear();
  return S;
}

// Turns modified text into a date and hands it to ChangeDate. Blank text gives kdNullDate and is
// no failure. Unreadable text takes the fallback: with deNull and no FDateValidation, "abc" in an
// editor that is not closing becomes kdNullDate, ValidateInput is asked, and no exception follows
// unless a handler sets Error.
void TkdInplaceDateEdit::ValidateEdit() {
  const double Fallback = FDateOnError == deNull ? kdNullDate : Today();
  if (GetModified()) {
    const std::string T = GetEditText();
    double D = kdNullDate;
    bool Failed = false;
    if (!IsBlankText(T)) {
      D = Fallback;
      Failed = !TextToDate(T, D);
      if (Failed) D = Fallback;
    }
    if (FDateValidation || Failed) {
      if (FClosing) {
        RevertValue();
        SetText(std::string());
        return;
      }
      bool Error = FDateValidation && Failed;
      TkdExEdtrResources* R = kdExEdtrResources();
      std::string Message = R ? R->InvalidDate : "Invalid Date";
      // D, Message and Error go by reference: a handler can supply another date, reword the
      // message, or clear Error to let D through.
      ValidateInput(T, D, Message, Error);
      if (Error) {
        if (!ComponentState().Contains(csDesigning)) {
          FReEnter = true;
          if (HandleAllocated() && IsWindowVisible(GetHandle()) && CanFocus()) SetFocus();
        }
        MessageBeep(0);
        throw Exception(Message);
      }
    }
    ChangeDate(D);
    SetModified(true);
  }
  TkdInplaceDropDownEdit::ValidateEdit();
}

void TkdInplaceDateEdit::DropDown() {
  if (FPopupOpen || !IsTextEditable()) return;
  if (!FCalendar) {
    FCalendar = std::make_unique<TkdGridDatePopup>(nullptr);
  } else if (FCalendar->HandleAllocated()) {
    FCalendar->ReleaseWindow();
  }
  FCalendar->SetOwnerEdit(this);
  SetActivePopup(FCalendar.get());
  DoDropDown();
  FCalendar->SetPopupBorder(EffectivePopupBorder());
  FCalendar->SetShadow(GetStyle()->GetShadow());
  FCalendar->GetFont()->Assign(GetFont());
  FCalendar->SetShowTodayButton(FDateButtons.Contains(btnToday));
  FCalendar->SetShowClearButton(FDateButtons.Contains(btnClear));
  double S;
  if (IsMasked() && IsBlankText(GetEditText())) {
    S = Today();
  } else {
    double Read;
    if (TextToDate(GetText(), Read)) {
      FDropDownDate = Read;
      S = Read;
    } else {
      S = Today();
    }
  }
  if (FDropDownDate != kdNullDate) S = kdWholeDays(FDropDownDate);
  // Every opening shows the day read (a popup kept from an earlier opening would
  // otherwise show the day chosen then, whatever the text says now).
  FCalendar->SetFirstDate(S);
  FCalendar->SetSelStart(S);
  FCalendar->OnDateSelected = TNotifyEvent(this, &TkdInplaceDateEdit::DateSelected);
  FCalendar->UpdateSize();
  PlacePopup(FCalendar.get(), false);
  FPopupOpen = true;
  FCalendar->ShowPopup();
}

void TkdInplaceDateEdit::DateSelected(TObject* Sender) {
  double D = FCalendar ? FCalendar->GetSelStart() : kdNullDate;
  // The time of day from the date read at opening is put back on the chosen day. Before day zero
  // the fraction counts away from zero: day -2 with time 0.25 gives -2.25, while day 2 gives 2.25.
  if (FSaveTime && D != kdNullDate && FDropDownDate != kdNullDate) {
    const double Time = kdTimeOfDay(FDropDownDate);
    D = D < 0 ? D - Time : D + Time;
  }
  ChangeDate(D);
  SetModified(true);
}

bool TkdInplaceDateEdit::DropDownKey(uint16_t& Key, TShiftState Shift) {
  // While the calendar is open its own keys decide (Enter chooses, Alt+arrows close).
  if (IsPopupOpen() && FCalendar && FCalendar->HandleAllocated() &&
      (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_F4 || Key == VK_UP || Key == VK_DOWN)) {
    SendMessage(FCalendar->GetHandle(), Shift.Contains(ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, Key,
                Shift.Contains(ssAlt) ? 0x20000000 : 0);
    if (Key == VK_RETURN && HandleAllocated()) {
      // Enter also leaves a WM_CHAR in the message queue; it is taken out so that the key that
      // chose a day is not handled a second time as typed input.
      MSG M;
      PeekMessage(&M, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    }
    Key = 0;
    return true;
  }
  return TkdInplaceDropDownEdit::DropDownKey(Key, Shift);
}

void TkdInplaceDateEdit::CloseUp(bool Accept) {
  if (FCalendar && FCalendar->HandleAllocated() && IsWindowVisible(FCalendar->GetHandle())) FCalendar->ClosePopup();
}

void TkdInplaceDateEdit::Dispatch(TMessage& Message) {
  TkdInplaceDropDownEdit::Dispatch(Message);
  // The base sees the message first. The mask and text are then rebuilt from FDate, since both
  // depend on the locale's date form.
  if (Message.Msg == WM_WININICHANGE && UpdateFormatSettings()) {
    GetLocaleFormatSettings(LOCALE_USER_DEFAULT, FormatSettings());
    ReadFirstDayOfWeek();
    UpdateEditMask();
  }
}

// The date combo item and its view.
#include "bars/kdBarExtDateCombo.h"

#include "bars/kdBarExtDateWindow.h"
#include "bars/kdBarExtItems.h"
#include "bars/kdBarWindows.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarTexts.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "classlib/LocaleFormat.h"
#include "platform/win32.h"

// Keeps a date in the combo's text and nowhere else: reading parses the text, and each assignment
// parses, clamps and formats it again. The navigator holds the calendar's state and is shared with
// the drop-down window; a choice made there comes back through NavigatorDateChosen, which closes
// the menus before it writes the date. FOwnChange separates the combo's own rewrites from dates
// chosen outside, which turn FDateOnStart into bdsCustom. The dialog works on a navigator of its
// own and changes the combo only after OK.
KLV_CLASS_IMPL(TkdBarDateCombo)
KLV_CLASS_IMPL(TkdBarDateComboControl)
KLV_CLASS_IMPL(TkdBarDateDialog)

TkdBarDateCombo::TkdBarDateCombo(TComponent* AOwner)
    : TCustomkdBarCombo(AOwner),
      FNavigator(std::make_unique<TkdBarDateNavigator>()),
      FWindow(std::make_unique<TkdBarDateNavigatorWindow>(nullptr, FNavigator.get())) {
  ExtItemsInitialization();
  // Made at run time, the combo shows today's date without the day name until something
  // writes its text again.
  SetOwnText(DateToText(Today()));
  FNavigator->OnDateChosen = [this] { NavigatorDateChosen(); };
  // Set after the text is written, because DateToText reads the flag and would otherwise put the
  // day name in already.
  FShowDayText = true;
}

// Defined here, where the window's class is complete, as the unique_ptr needs. FWindow is declared
// last and so destroyed first, while the navigator it points to still exists.
TkdBarDateCombo::~TkdBarDateCombo() = default;

TDateTime TkdBarDateCombo::GetDate() const { return TextToDate(GetText()); }

void TkdBarDateCombo::SetDate(TDateTime Value) { SetText(DateToText(Clamp(Value))); }

// The null date is simply a very low number here, so a lower bound lifts it to FMinDate, while an
// upper bound alone leaves it.
TDateTime TkdBarDateCombo::Clamp(TDateTime Value) const {
  if (FMinDate != 0 && Value < FMinDate) Value = FMinDate;
  if (FMaxDate != 0 && Value > FMaxDate) Value = FMaxDate;
  return Value;
}

// The blank after the day name is what TextToDate cuts at, as in "Sat 12/31/2005". The locale is
// asked on each call, so a changed thread locale shows at the next write.
std::string TkdBarDateCombo::DateToText(TDateTime Value) const {
  if (Value == kNullDate) return {};
  const std::string Short = DateToShortText(Value);
  if (Short.empty()) return {};
  if (!FShowDayText) return Short;
  TFormatSettings Settings = FormatSettings();
  GetLocaleFormatSettings(GetThreadLocale(), Settings);
  return FormatDateTime("ddd ", Value, Settings) + Short;
}

TDateTime TkdBarDateCombo::TextToDate(const std::string& Value) const {
  const size_t Blank = Value.find(' ');
  // The :: is needed, or the member would call itself. "Sat 12/31/2005" is cut after position 3
  // and parsed as "12/31/2005".
  return ::TextToDate(Blank == std::string::npos ? Value : Value.substr(Blank + 1));
}

std::string TkdBarDateCombo::SteppedText(const std::string& Value, int32_t Days) const {
  const TDateTime D = TextToDate(Value);
  if (D == kNullDate) return Value;
  const std::string Stepped = DateToText(D + Days);
  return Stepped.empty() ? Value : Stepped;
}

void TkdBarDateCombo::SetText(const std::string& Value) {
  const std::string Normal = DateToText(Clamp(TextToDate(Value)));
  // While loading, FDateOnStart must stay as it was read; otherwise a stored text would turn it
  // into bdsCustom and Loaded would no longer apply today or the null date.
  if (!FOwnChange && !IsLoadingItem()) FDateOnStart = bdsCustom;
  TCustomkdBarCombo::SetText(Normal);
}

void TkdBarDateCombo::SetOwnText(const std::string& Value) {
  // The old value is restored rather than false, so a nested call does not end the outer one's
  // protection.
  const bool Saved = FOwnChange;
  FOwnChange = true;
  SetText(Value);
  FOwnChange = Saved;
}

void TkdBarDateCombo::SetMinDate(TDateTime Value) {
  Value = DateOnly(Value);
  // With a maximum of 30 June, a minimum of 1 August becomes 30 June. Zero skips the test, so a
  // limit can be lifted.
  if (FMaxDate != 0 && Value != 0 && Value > FMaxDate) Value = FMaxDate;
  if (Value == FMinDate) return;
  FMinDate = Value;
  const TDateTime D = GetDate();
  // The text is rewritten only when the date has to move. An empty combo moves too: its null date
  // lies below a new lower bound and becomes that bound.
  if (Clamp(D) != D) SetOwnText(DateToText(Clamp(D)));
}

void TkdBarDateCombo::SetMaxDate(TDateTime Value) {
  Value = DateOnly(Value);
  if (FMinDate != 0 && Value != 0 && Value < FMinDate) Value = FMinDate;
  if (Value == FMaxDate) return;
  FMaxDate = Value;
  const TDateTime D = GetDate();
  if (Clamp(D) != D) SetOwnText(DateToText(Clamp(D)));
}

void TkdBarDateCombo::SetDateOnStart(TkdBarDateOnStart Value) {
  if (Value == FDateOnStart) return;
  // The choice takes effect at once, not just on loading.
  FDateOnStart = Value;
  ApplyDateOnStart();
}

void TkdBarDateCombo::SetShowDayText(bool Value) {
  if (Value == FShowDayText) return;
  const TDateTime D = GetDate();
  FShowDayText = Value;
  // Writing the date again adds or removes the day name at once and leaves FDateOnStart alone.
  SetOwnText(DateToText(D));
}

void TkdBarDateCombo::ApplyDateOnStart() {
  switch (FDateOnStart) {
    case bdsToday: SetOwnText(DateToText(Clamp(Today()))); break;
    case bdsNullDate: SetOwnText(DateToText(Clamp(kNullDate))); break;
    // Rewriting the text brings it in line with the present bounds, locale and day name setting.
    case bdsCustom: SetOwnText(GetText()); break;
  }
}

void TkdBarDateCombo::Loaded() {
  ApplyDateOnStart();
  TCustomkdBarCombo::Loaded();
}

bool TkdBarDateCombo::CheckKeyForDropDownWindow(uint16_t Key, TShiftState Shift) {
  // The calendar takes Enter as choosing the selected day, so the key has to reach it.
  return Key == VK_RETURN || TCustomkdBarCombo::CheckKeyForDropDownWindow(Key, Shift);
}

void TkdBarDateCombo::DropDown(int32_t X, int32_t Y) {
  TDateTime D = GetDate();
  if (D == kNullDate) D = Today();
  FNavigator->SetFirstDate(D);
  FNavigator->SelectDate(D);
  FNavigator->OnDateChosen = [this] { NavigatorDateChosen(); };
  FNavigator->ShowTodayButton = FShowTodayButton;
  FNavigator->ShowClearButton = FShowClearButton;
  // The calendar window is dressed only when it is the one to be shown, not when the base combo
  // already has a window.
  if (!TCustomkdBarCombo::GetDropDownWindow()) {
    if (TkdBarManager* M = GetBarManager()) {
      if (M->GetFont()) FWindow->GetFont()->Assign(M->GetFont());
      FWindow->Painter = M->PainterClass();
    }
    // Set after the Assign, so that this colour has the last word; FitToFont follows because the
    // layout is measured from the font.
    FWindow->GetFont()->SetColor(clWindowText);
    FWindow->FitToFont();
  }
  TCustomkdBarCombo::DropDown(X, Y);
}

HWND TkdBarDateCombo::GetDropDownWindow() {
  if (HWND W = TCustomkdBarCombo::GetDropDownWindow()) return W;
  FWindow->HandleNeeded();
  return FWindow->GetHandle();
}

void TkdBarDateCombo::CloseUp() {
  // Capture is released only if the calendar holds it, leaving another window's alone.
  if (FWindow->HandleAllocated() && GetCapture() == FWindow->GetHandle()) ReleaseCapture();
  FWindow->CancelTracking();
  TCustomkdBarCombo::CloseUp();
}

void TkdBarDateCombo::NavigatorDateChosen() {
  // Copied before anything closes, so that nothing done on the way can change the date that gets
  // written.
  const TDateTime Chosen = FNavigator->SelStart();
  for (int32_t I = 0; I < GetLinkCount(); ++I) {
    TkdBarItemLink* L = GetLink(I);
    if (L && L->GetControl()) {
      L->GetOriginalLink()->MarkUsed(true);
      break;
    }
  }
  // The field that dropped the calendar closes it (its text is written below).
  if (TkdBarItemLink* L = GetFocusedItemLink())
    if (auto* V = dynamic_cast<TCustomkdBarComboControl*>(L->GetControl())) {
      V->SetDroppedDown(false);
      if (TCustomkdBarControl* W = V->Parent()) {
        W->SetSelectedControl(nullptr);
        if (IsLiveBarControl(W)) W->CloseAll();
      }
    }
  if (TkdBarManager* M = GetBarManager()) M->CloseMenus();
  // Goes through SetText, so the choice is clamped and becomes the date the form keeps. Clear with
  // a lower bound gives that bound.
  SetDate(Chosen);
}

LRESULT TkdBarDateComboControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) {
  auto* C = dynamic_cast<TkdBarDateCombo*>(Item());
  if (C && Msg == WM_CHAR && (WParam == '+' || WParam == '-')) {
    Handled = true;
    // Only the field's text changes; the range is applied when that text is committed through
    // SetText.
    C->SetCurText(C->SteppedText(C->GetCurText(), WParam == '+' ? 1 : -1));
    return 0;
  }
  return TCustomkdBarComboControl::WndProc(Msg, WParam, LParam, Handled);
}

// ---------------------------------------------------------------------------------------
// The "Select the date" dialog

TkdBarDateDialog::TkdBarDateDialog(TComponent* AOwner, TkdBarDateCombo* Combo)
    : TForm(AOwner), FCombo(Combo), FNavigator(std::make_unique<TkdBarDateNavigator>()) {
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetCaption(GetResourceText(SkdDateSelect));
  if (TkdBarManager* M = Combo->GetBarManager(); M && M->GetFont()) GetFont()->Assign(M->GetFont());
  Edit = new TEdit(this);
  Edit->SetParent(this);
  Calendar = new TkdBarDateNavigatorWindow(this, FNavigator.get(), false);
  Calendar->GetFont()->Assign(GetFont());
  Calendar->FitToFont();
  Calendar->SetParent(this);
  FNavigator->OnDateChosen = [this] { Edit->SetText(FCombo->DateToText(FNavigator->SelStart())); };
  Calendar->OnDayDoubleClick = [this] { SetModalResult(mrOk); };
  // Sizes from the calendar's own buttons, so the dialog scales with its font.
  const int32_t A = MulDiv(FNavigator->TodayWidth, 3, 2), B = MulDiv(FNavigator->ButtonHeight, 7, 6),
                C = FNavigator->ButtonHeight / 4;
  // With a TodayWidth of 60 and a ButtonHeight of 24, A is 90, B is 28 and C is 6.
  const int32_t NavW = Calendar->GetWidth(), NavH = Calendar->GetHeight();
  Edit->SetBounds(C, C, NavW, Edit->GetHeight());
  Calendar->SetBounds(C, C + Edit->GetHeight() + C, NavW, NavH);
  // Three gaps each way: for a NavW of 200 the client is 308 wide, the buttons start at 212 and
  // end at 302, one gap from the edge.
  SetClientSize(NavW + A + 3 * C, 3 * C + Edit->GetHeight() + NavH);
  const int32_t Column = C + NavW + C;
  auto Button = [&](const TResStringRec& Text, int32_t Top) {
    auto* Btn = new TButton(this);
    Btn->SetParent(this);
    Btn->SetCaption(GetResourceText(Text));
    Btn->SetBounds(Column, Top, A, B);
    return Btn;
  };
  BOK = Button(SkdDateOK, C);
  BOK->SetDefault(true);
  BOK->SetModalResult(mrOk);
  BCancel = Button(SkdDateCancel, C + B + C);
  BCancel->SetCancel(true);
  BCancel->SetModalResult(mrCancel);
  const int32_t Bottom = GetClientHeight();
  if (Combo->GetShowTodayButton()) {
    // Leaves one gap above the place of Clear, and stays there when Clear is not shown.
    BToday = Button(SkdDateToday, Bottom - (2 * C + B) - B);
    BToday->OnClick = [this](TObject*) {
      FNavigator->SelectDate(Today());
      Edit->SetText(FCombo->DateToText(Today()));
    };
  }
  if (Combo->GetShowClearButton()) {
    BClear = Button(SkdDateClear, Bottom - C - B);
    BClear->OnClick = [this](TObject*) {
      FNavigator->SelectDate(kNullDate);
      Edit->SetText("");
    };
  }
  const TDateTime D = Combo->GetDate();
  Edit->SetText(Combo->DateToText(D));
  // Without a date the month of today is shown but no day is selected, unlike in DropDown, which
  // selects today.
  FNavigator->SetFirstDate(D == kNullDate ? Today() : D);
  FNavigator->SelectDate(D);
  // Hooked up last, so that filling the field does not run EditChange before the navigator has its
  // month and selection.
  Edit->OnChange = MakeEvent(this, &TkdBarDateDialog::EditChange);
}

TkdBarDateDialog::~TkdBarDateDialog() = default;

void TkdBarDateDialog::EditChange(TObject*) {
  const std::string T = Edit->GetText();
  const TDateTime D = FCombo->TextToDate(T);
  // A date half typed leaves the calendar as it is.
  if (D == kNullDate && !T.empty()) return;
  // Not clamped: the calendar follows the field even outside the range, which applies only on OK.
  // An empty field gets here with the null date and clears the selection.
  FNavigator->SelectDate(D);
  if (Calendar->HandleAllocated()) Calendar->Invalidate();
}

void TkdBarDateCombo::DoClick() {
  // Read before the inherited call, so a handler that unhooks itself still counts as one.
  const bool Handled = static_cast<bool>(OnClick);
  TCustomkdBarCombo::DoClick();
  if (Handled || GetReadOnly()) return;
  auto* Dialog = new TkdBarDateDialog(nullptr, this);
  TScopeExit Free([Dialog] { TObject::Free(Dialog); });
  // The field decides, not the calendar's selection. A text that is no date gives the null date,
  // which empties the combo or, with a lower bound, sets it to that bound.
  if (Dialog->ShowModal() == mrOk) SetDate(TextToDate(Dialog->Edit->GetText()));
}

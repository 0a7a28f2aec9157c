// The date combo item: a combo whose text is a date (the short day name, then the locale's
// short date), normalised on every assignment and kept inside an optional range, with the
// calendar as its drop-down. "+" and "-" typed in its field step the shown date by a day.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bars/kdBarEditItems.h"
#include "bars/kdBarExtDate.h"
#include "classlib/Forms.h"

enum TkdBarDateOnStart : uint8_t { bdsToday, bdsNullDate, bdsCustom };

class TkdBarDateNavigatorWindow;
class TButton;
class TEdit;

// The "Select the date" dialog: a field with the date's text, a month calendar that follows
// it, OK and Cancel, and the Today and Clear buttons the combo shows.
class TkdBarDateDialog : public TForm {
  KLV_CLASS(TkdBarDateDialog, TForm)
 public:
  TkdBarDateDialog(TComponent* AOwner, class TkdBarDateCombo* Combo);
  ~TkdBarDateDialog() override;
  TEdit* Edit = nullptr;
  TkdBarDateNavigatorWindow* Calendar = nullptr;
  TButton* BOK = nullptr;
  TButton* BCancel = nullptr;
  TButton* BToday = nullptr;
  TButton* BClear = nullptr;
  TkdBarDateNavigator* Navigator() const { return FNavigator.get(); }

 private:
  void EditChange(TObject* Sender);
  TkdBarDateCombo* FCombo;
  std::unique_ptr<TkdBarDateNavigator> FNavigator;
};

class TkdBarDateCombo : public TCustomkdBarCombo {
  KLV_CLASS(TkdBarDateCombo, TCustomkdBarCombo)
 public:
  explicit TkdBarDateCombo(TComponent* AOwner);
  ~TkdBarDateCombo() override;

  // The date the text shows (the null date for an empty text); setting it keeps it in
  // the range.
  TDateTime GetDate() const;
  void SetDate(TDateTime Value);

  TkdBarDateOnStart GetDateOnStart() const { return FDateOnStart; }
  void SetDateOnStart(TkdBarDateOnStart Value);
  // 0 is no limit on that side; a bound is never set across the other one.
  TDateTime GetMinDate() const { return FMinDate; }
  void SetMinDate(TDateTime Value);
  TDateTime GetMaxDate() const { return FMaxDate; }
  void SetMaxDate(TDateTime Value);
  bool GetShowTodayButton() const { return FShowTodayButton; }
  void SetShowTodayButton(bool Value) { FShowTodayButton = Value; }
  bool GetShowClearButton() const { return FShowClearButton; }
  void SetShowClearButton(bool Value) { FShowClearButton = Value; }
  bool GetShowDayText() const { return FShowDayText; }
  void SetShowDayText(bool Value);
  // Whether the text is one the form must keep (only a date the user or program chose).
  bool IsTextStored() const { return FDateOnStart == bdsCustom; }

  // The date inside the range (unchanged without one; the null date too goes to MinDate).
  TDateTime Clamp(TDateTime Value) const;
  std::string DateToText(TDateTime Value) const;
  // The text's date; a leading day name (up to the first blank) is skipped.
  TDateTime TextToDate(const std::string& Value) const;
  // The field's text after "+" (Days 1) or "-" (-1): the next or previous day, not yet
  // clamped; the text as it was when it shows no date.
  std::string SteppedText(const std::string& Value, int32_t Days) const;

  // Parsed, clamped and written again; a text the program or user gives makes the date
  // the form keeps.
  void SetText(const std::string& Value) override;
  void Loaded() override;
  // A click with no handler of its own opens the "Select the date" dialog (not when read-only).
  void DoClick() override;

  TkdBarDateNavigator* Navigator() const { return FNavigator.get(); }
  TkdBarDateNavigatorWindow* NavigatorWindow() const { return FWindow.get(); }
  // The window the application supplies, else the calendar's.
  HWND GetDropDownWindow() override;
  bool CheckKeyForDropDownWindow(uint16_t Key, TShiftState Shift) override;
  void DropDown(int32_t X, int32_t Y) override;
  void CloseUp() override;
  // The calendar's choice: the menus close and the date becomes the calendar's selection.
  void NavigatorDateChosen();

 private:
  void ApplyDateOnStart();
  // Sets the text as the combo's own change (the date the form keeps stays as it is).
  void SetOwnText(const std::string& Value);

  TkdBarDateOnStart FDateOnStart = bdsToday;
  TDateTime FMinDate = 0;
  TDateTime FMaxDate = 0;
  bool FShowTodayButton = true;
  bool FShowClearButton = true;
  bool FShowDayText = false;
  bool FOwnChange = false;
  std::unique_ptr<TkdBarDateNavigator> FNavigator;
  std::unique_ptr<TkdBarDateNavigatorWindow> FWindow;
};

class TkdBarDateComboControl : public TCustomkdBarComboControl {
  KLV_CLASS(TkdBarDateComboControl, TCustomkdBarComboControl)
 public:
  using TCustomkdBarComboControl::TCustomkdBarComboControl;

 protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) override;
};

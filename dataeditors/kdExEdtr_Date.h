// The date editor: a date typed in the locale's short form or as a keyword, or picked in
// the calendar popup (kdGrDate.h). Included by kdExEdtr.h.
#pragma once

class TkdGridDatePopup;
class TCustomkdCalendar;

enum TDateButton { btnToday, btnClear };
using TDateButtons = TSet<TDateButton>;
enum TDateOnError { deToday, deNull };

using TkdDateValidateInput =
    TDelegate<void(TObject* Sender, const std::string& AText, double& ADate, std::string& AMessage, bool& AError)>;

class TkdInplaceDateEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceDateEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceDateEdit(TComponent* AOwner);
  ~TkdInplaceDateEdit() override;

  // The editor's own overridable operation.
  virtual void ValidateInput(const std::string& Text, double& Date, std::string& Message, bool& Error);

  double GetDate() const { return FDate; }
  void SetDate(double Value);
  void ChangeDate(double Value);
  void UpdateEditMask();
  void DateSelected(TObject* Sender);

  TDateButtons GetDateButtons() const { return FDateButtons; }
  void SetDateButtons(TDateButtons Value) { FDateButtons = Value; }
  TDateOnError GetDateOnError() const { return FDateOnError; }
  void SetDateOnError(TDateOnError Value) { FDateOnError = Value; }
  bool GetDateValidation() const { return FDateValidation; }
  void SetDateValidation(bool Value) { FDateValidation = Value; }
  bool GetSaveTime() const { return FSaveTime; }
  void SetSaveTime(bool Value) { FSaveTime = Value; }
  bool GetUseEditMask() const { return FUseEditMask; }
  void SetUseEditMask(bool Value);
  double GetDropDownDate() const { return FDropDownDate; }
  TkdGridDatePopup* GetCalendar() const { return FCalendar.get(); }

  // Overrides of the editor base and the drop-down editor.
  void LoadValue(const Variant& Value) override;
  Variant GetEditValue() override;
  void Change() override;
  bool IsCloseSuppressed() override { return false; }
  std::string GetDisplayText() override;
  bool ValidatesOnEnter() override { return true; }
  void ValidateEdit() override;
  void DropDown() override;
  void CloseUp(bool Accept) override;
  bool DropDownKey(uint16_t& Key, TShiftState Shift) override;

  TkdDateValidateInput OnDateValidateInput;
  TNotifyEvent OnDateChange;

 protected:
  void Dispatch(TMessage& Message) override;
  // A text with nothing typed (the empty mask, or no text without one).
  bool IsBlankText(const std::string& EditText) const;

  TkdExEdtrScope FResourceScope;
  TDateButtons FDateButtons{btnToday, btnClear};
  TDateOnError FDateOnError = deNull;
  bool FDateValidation = false;
  bool FSaveTime = true;
  bool FUseEditMask = false;
  double FDate = kdNullDate;
  double FDropDownDate = kdNullDate;
  bool FTextChanged = false;
  bool FInternalChange = false;
  std::unique_ptr<TkdGridDatePopup> FCalendar;
};

// The standalone date editor of forms (121 x 21, a tab stop).
class TkdDateEdit : public TkdInplaceDateEdit {
  KLV_CLASS(TkdDateEdit, TkdInplaceDateEdit)
 public:
  explicit TkdDateEdit(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }
};

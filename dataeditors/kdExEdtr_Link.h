// The hyperlink, time and currency editors. Included by kdExEdtr.h.
#pragma once

class TkdHyperLinkEditViewData : public TkdTextEditViewData {
  KLV_CLASS(TkdHyperLinkEditViewData, TkdTextEditViewData)
 public:
  TkdHyperLinkEditViewData() = default;
  bool LinkActive = false;
};

// Shows its text as an underlined link; Start opens it with the desktop's handler
// (OnStartClick, when assigned, replaces that).
class TkdInplaceHyperLinkEdit : public TkdInplaceTextEdit {
  KLV_CLASS(TkdInplaceHyperLinkEdit, TkdInplaceTextEdit)
 public:
  explicit TkdInplaceHyperLinkEdit(TComponent* AOwner);
  ~TkdInplaceHyperLinkEdit() override;

  // Overrides, in slot order.
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  void ContainerClick() override;
  void SelectAfterShow() override;
  static HCURSOR GetViewCursor(int32_t X, int32_t Y, TkdEditViewData* ViewData);
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdHyperLinkEditViewData>(); }
  // New operation.
  virtual void Start();

  // The link opens on a click (single-click mode, in place, or a text that cannot be edited).
  bool LinkActive();
  TFont* LinkFont();
  TColor GetEditFontColor() const { return FEditFontColor; }
  void SetEditFontColor(TColor Value);
  bool GetSingleClick() const { return FSingleClick; }
  void SetSingleClick(bool Value) { FSingleClick = Value; }
  uint16_t GetStartKey() const { return FStartKey; }
  void SetStartKey(uint16_t Value) { FStartKey = Value; }

  TNotifyEvent OnStartClick;

 protected:
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  void RefreshLinkFont();

  TColor FEditFontColor = clBlue;
  bool FSingleClick = false;
  uint16_t FStartKey = 16397;  // Ctrl+Enter
  std::unique_ptr<TFont> FLinkFont;
};

enum TkdTimeEditFormat { tfHourMinSec, tfHourMin, tfHour };

// A time of day through an edit mask; the spin steps change the hour, minute or second
// under the caret and stop at 00:00:00 and 23:59:59. The date part of a loaded value is
// kept and returned with the edited time.
class TkdInplaceTimeEdit : public TkdInplaceSpinEdit {
  KLV_CLASS(TkdInplaceTimeEdit, TkdInplaceSpinEdit)
 public:
  explicit TkdInplaceTimeEdit(TComponent* AOwner);

  // Overrides, in slot order.
  void LoadValue(const Variant& Value) override;
  Variant GetEditValue() override;
  void SelectAfterShow() override { SelectAll(); }
  double GetIncrement() override;
  double GetValue() override;
  bool IsValidChar(char Key) override;
  void SetValue(double Value) override;

  // The format letter under the caret: 'H', 'N' or 'S'.
  char SectionAtCaret();
  double GetTime() const { return FTime; }
  TkdTimeEditFormat GetTimeEditFormat() const { return FTimeEditFormat; }
  void SetTimeEditFormat(TkdTimeEditFormat Value);
  static const char* DisplayFormatOf(TkdTimeEditFormat Format);
  static const char* EditMaskOf(TkdTimeEditFormat Format);

 protected:
  TkdTimeEditFormat FTimeEditFormat = tfHourMinSec;
  double FTime = 0;
  double FSavedDate = 0;
};

// A number with at most DecimalPlaces decimals while typing, shown through DisplayFormat
// while inactive.
class TkdInplaceCurrencyEdit : public TkdInplaceMaskEdit {
  KLV_CLASS(TkdInplaceCurrencyEdit, TkdInplaceMaskEdit)
 public:
  explicit TkdInplaceCurrencyEdit(TComponent* AOwner);

  // Overrides, in slot order.
  Variant GetDisplayValue(bool PaintCopy) override;
  Variant GetEditValue() override { return Variant(GetValue()); }
  bool RepaintsOnActivation() override;
  void RestoreDefaults() override;
  void ValidateEdit() override;
  bool IsDataBound() override { return true; }
  void ApplyEditMask(const std::string&) override {}
  // New operations.
  virtual bool IsValidChar(char Key) override;
  virtual void SetMaxValue(double Value);
  virtual void SetMinValue(double Value);
  virtual void ApplyMinMaxValues(double AMin, double AMax);

  double GetValue();
  void SetValue(double Value);
  void SetMinMaxValues(double AMin, double AMax);
  uint32_t GetDecimalPlaces() const { return FDecimalPlaces; }
  void SetDecimalPlaces(uint32_t Value) { FDecimalPlaces = Value; }
  const std::string& GetDisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& Value);
  double GetMaxValue() const { return FMaxValue; }
  double GetMinValue() const { return FMinValue; }
  bool GetUseThousandSeparator() const { return FUseThousandSeparator; }
  void SetUseThousandSeparator(bool Value) { FUseThousandSeparator = Value; }
  // Whether Key, typed over the selection [SelStart, SelStart + SelLength) of Text, is taken.
  bool AcceptsChar(const std::string& Text, int32_t SelStart, int32_t SelLength, char Key) const;

 protected:
  void KeyPress(char& Key) override;
  void Dispatch(TMessage& Message) override;

  uint32_t FDecimalPlaces = 2;
  std::string FDisplayFormat;
  double FMaxValue = 0;
  double FMinValue = 0;
  bool FUseThousandSeparator = false;
};

// The standalone forms.
class TkdHyperLinkEdit : public TkdInplaceHyperLinkEdit {
  KLV_CLASS(TkdHyperLinkEdit, TkdInplaceHyperLinkEdit)
 public:
  explicit TkdHyperLinkEdit(TComponent* AOwner) : TkdInplaceHyperLinkEdit(AOwner) { InitStandalone(); }
  static bool IsInplaceClass() { return false; }
};
class TkdTimeEdit : public TkdInplaceTimeEdit {
  KLV_CLASS(TkdTimeEdit, TkdInplaceTimeEdit)
 public:
  explicit TkdTimeEdit(TComponent* AOwner) : TkdInplaceTimeEdit(AOwner) { InitStandalone(); }
  static bool IsInplaceClass() { return false; }
};
class TkdCurrencyEdit : public TkdInplaceCurrencyEdit {
  KLV_CLASS(TkdCurrencyEdit, TkdInplaceCurrencyEdit)
 public:
  explicit TkdCurrencyEdit(TComponent* AOwner) : TkdInplaceCurrencyEdit(AOwner) { InitStandalone(); }
  static bool IsInplaceClass() { return false; }
};

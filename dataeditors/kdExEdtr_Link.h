// The hyperlink, time and currency editors. Included by kdExEdtr.h.
#pragma once

class TkdHyperLinkEditViewData : public TkdTextEditViewData {
  KLV_CLASS(TkdHyperLinkEditViewData, TkdTextEditViewData)
 public:
  TkdHyperLinkEditViewData() = default;
  bool LinkActive = false;
};

class TkdInplaceHyperLinkEdit : public TkdInplaceTextEdit {
  KLV_CLASS(TkdInplaceHyperLinkEdit, TkdInplaceTextEdit)
 public:
  explicit TkdInplaceHyperLinkEdit(TComponent* AOwner);
  ~TkdInplaceHyperLinkEdit() override;

  virtual void Start();

  TNotifyEvent OnStartClick;

 protected:
  TColor FEditFontColor = clBlue;
  bool FSingleClick = false;
  uint16_t FStartKey = 16397;  // Ctrl+Enter
  std::unique_ptr<TFont> FLinkFont;
};

enum TkdTimeEditFormat { tfHourMinSec, tfHourMin, tfHour };

class TkdInplaceTimeEdit : public TkdInplaceSpinEdit {
  KLV_CLASS(TkdInplaceTimeEdit, TkdInplaceSpinEdit)
 public:
  explicit TkdInplaceTimeEdit(TComponent* AOwner);

 protected:
  TkdTimeEditFormat FTimeEditFormat = tfHourMinSec;
  double FTime = 0;
  double FSavedDate = 0;
};

class TkdInplaceCurrencyEdit : public TkdInplaceMaskEdit {
  KLV_CLASS(TkdInplaceCurrencyEdit, TkdInplaceMaskEdit)
 public:
  explicit TkdInplaceCurrencyEdit(TComponent* AOwner);

 protected:
  uint32_t FDecimalPlaces = 2;
  std::string FDisplayFormat;
  double FMaxValue = 0;
  double FMinValue = 0;
  bool FUseThousandSeparator = false;
};

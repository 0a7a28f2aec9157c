// The calculator control, its drop-down variant and the calculator editor. Included by
// kdExEdtr.h.
#pragma once

enum TkdButtonStyle { bsStandard, bsFlat, bsExtraFlat };

// Button codes 0..26; kdcbNone is no button.
enum TkdCalcButton : int32_t {
  kdcbBack, kdcbCE, kdcbC, kdcbMC, kdcbMR, kdcbMS, kdcbMP,
  kdcb0, kdcb1, kdcb2, kdcb3, kdcb4, kdcb5, kdcb6, kdcb7, kdcb8, kdcb9,
  kdcbNegate, kdcbDecimal, kdcbDiv, kdcbMul, kdcbSub, kdcbAdd, kdcbSqrt, kdcbPercent, kdcbRev, kdcbEq,
  kdcbNone
};
constexpr int32_t kdCalcButtonCount = 27;

enum TkdCalcState { csStart, csEntering, csError };

struct TkdCalcButtonInfo {
  int32_t Code = kdcbNone;
  std::string Caption;
  TColor Color = clBlack;
  TRect Bounds{0, 0, 0, 0};
  bool Down = false;
  bool Grayed = false;
};

using TkdCalcButtonClickEvent = TDelegate<void(TObject* Sender, int32_t& Button)>;

class TCustomkdCalculator : public TkdInplacePopupControl {
  KLV_CLASS(TCustomkdCalculator, TkdInplacePopupControl)
 public:
  explicit TCustomkdCalculator(TComponent* AOwner);
  ~TCustomkdCalculator() override;

  // Overridable operations added, in slot order.
  virtual std::string GetDisplayText() { return std::string(); }
  virtual void SetDisplayText(const std::string& Value) {}

  void PressButton(int32_t Code);
  double DisplayValue();
  void SetDisplayValue(double Value);
  void CopyToClipboard();
  void PasteFromClipboard();
  void Reset();
  void LayoutButtons();

  const TkdCalcButtonInfo& Button(int32_t Code) const { return FButtons[Code]; }
  TkdCalcState GetState() const { return FState; }
  double GetMemory() const { return FMemory; }
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool Value) { FBeepOnError = Value; }
  TkdButtonStyle GetButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TkdButtonStyle Value);
  bool GetShowButtonFrame() const { return FShowButtonFrame; }
  void SetShowButtonFrame(bool Value);
  bool GetShowFocusRect() const { return FShowFocusRect; }
  void SetShowFocusRect(bool Value);
  uint8_t GetPrecision() const { return FPrecision; }
  void SetPrecision(uint8_t Value) { FPrecision = Value; }

  TkdCalcButtonClickEvent OnCalcButtonClick;
  TNotifyEvent OnDisplayChanged, OnCalcError, OnCalcResult;

 protected:
  TkdCalcButtonInfo FButtons[kdCalcButtonCount];
  bool FBeepOnError = true;
  TkdButtonStyle FButtonStyle = bsStandard;
  bool FShowButtonFrame = false;
  bool FShowFocusRect = true;
  uint8_t FPrecision = 13;
  TkdCalcState FState = csStart;
  int32_t FOperator = kdcbEq;
  long double FOperand = 0;
  long double FMemory = 0;
  int32_t FButtonHeight = 22, FButtonWidth = 28, FHorzGap = 4, FVertGap = 4, FLargeWidth = 47, FFontSize = 8;
  int32_t FCalcWidth = 207, FCalcHeight = 137;
  int32_t FDownButton = kdcbNone;
  int32_t FHotButton = kdcbNone;
  bool FTracking = false;
};

class TkdInplaceCalcEdit;

class TkdPopupCalculator : public TCustomkdCalculator {
  KLV_CLASS(TkdPopupCalculator, TCustomkdCalculator)
 public:
  explicit TkdPopupCalculator(TComponent* AOwner);
  void ClosePopup() override;
  std::string GetDisplayText() override;
  void SetDisplayText(const std::string& Value) override;
  TkdInplaceCalcEdit* GetEdit() const { return FEdit; }
  void SetEdit(TkdInplaceCalcEdit* Value) { FEdit = Value; }
  bool GetQuickClose() const { return FQuickClose; }
  void SetQuickClose(bool Value) { FQuickClose = Value; }

 protected:
  TkdInplaceCalcEdit* FEdit = nullptr;
  bool FQuickClose = false;
};

class TkdInplaceCalcEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceCalcEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceCalcEdit(TComponent* AOwner);
  ~TkdInplaceCalcEdit() override;

  TkdPopupCalculator* GetCalculator() const { return FCalculator.get(); }
  bool GetBeepOnError() const { return FBeepOnError; }
  void SetBeepOnError(bool Value) { FBeepOnError = Value; }
  TkdButtonStyle GetButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TkdButtonStyle Value) { FButtonStyle = Value; }
  uint8_t GetPrecision() const { return FPrecision; }
  void SetPrecision(uint8_t Value) { FPrecision = Value; }
  bool GetQuickClose() const { return FQuickClose; }
  void SetQuickClose(bool Value) { FQuickClose = Value; }
  bool GetShowButtonFrame() const { return FShowButtonFrame; }
  void SetShowButtonFrame(bool Value) { FShowButtonFrame = Value; }

 protected:
  std::unique_ptr<TkdPopupCalculator> FCalculator;
  bool FBeepOnError = true;
  TkdButtonStyle FButtonStyle = bsStandard;
  uint8_t FPrecision = 13;
  bool FQuickClose = false;
  bool FShowButtonFrame = false;
};

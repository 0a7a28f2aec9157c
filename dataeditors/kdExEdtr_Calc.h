// The calculator control, its drop-down variant and the calculator editor. Included by
// kdExEdtr.h.
#pragma once

enum TkdButtonStyle { bsStandard, bsFlat, bsExtraFlat };

// Button codes 0..26; kdcbNone is no button.
enum TkdCalcButton : int32_t {
  kdcbBack,
  kdcbCE,
  kdcbC,
  kdcbMC,
  kdcbMR,
  kdcbMS,
  kdcbMP,
  // The ten digit codes are consecutive, so the code of digit d is kdcb0 + d: kdcb0 is 7, which
  // makes kdcb5 equal to 12.
  kdcb0,
  kdcb1,
  kdcb2,
  kdcb3,
  kdcb4,
  kdcb5,
  kdcb6,
  kdcb7,
  kdcb8,
  kdcb9,
  kdcbNegate,
  kdcbDecimal,
  kdcbDiv,
  kdcbMul,
  kdcbSub,
  kdcbAdd,
  kdcbSqrt,
  kdcbPercent,
  kdcbRev,
  kdcbEq,
  kdcbNone
};
// Equals the value of kdcbNone and sizes FButtons. A button added to the enum before kdcbNone
// needs this raised with it, or the last code indexes past the array.
constexpr int32_t kdCalcButtonCount = 27;

// While the state is csError a digit is refused and counts as a further error; C or CE ends it. So
// 1, /, 0, =, 5 leaves "Error" displayed, and a CE followed by 7 then shows 7.
enum TkdCalcState { csStart, csEntering, csError };

// Down is the pressed look, not the press itself: it goes false when the pointer leaves the button
// with the mouse still held, and a grayed button does not take it.
struct TkdCalcButtonInfo {
  int32_t Code = kdcbNone;
  std::string Caption;
  TColor Color = clBlack;
  TRect Bounds{0, 0, 0, 0};
  bool Down = false;
  bool Grayed = false;
};

using TkdCalcButtonClickEvent = TDelegate<void(TObject* Sender, int32_t& Button)>;

// A calculator whose current number lives outside the class, as text behind GetDisplayText and
// SetDisplayText. The engine keeps only the left operand, the pending operator, the memory and the
// entry state, and reads the right operand back from that text. Mouse and keyboard handlers turn
// input into button codes for PressButton. The button rectangles follow from metrics that are
// recomputed on each size change, so none of them may be treated as constant.
class TCustomkdCalculator : public TkdInplacePopupControl {
  KLV_CLASS(TCustomkdCalculator, TkdInplacePopupControl)
 public:
  explicit TCustomkdCalculator(TComponent* AOwner);
  ~TCustomkdCalculator() override;

  // Overridable operations added, in slot order.
  virtual std::string GetDisplayText() { return std::string(); }
  // Drops the value, as its partner returns an empty text. A descendant that is to calculate has
  // to override both, over the same storage.
  virtual void SetDisplayText(const std::string& Value) {}

  void PressButton(int32_t Code);
  // Text that is no number, such as "Error" or "abc", reads as 0.
  double DisplayValue();
  void SetDisplayValue(double Value);
  void CopyToClipboard();
  // A currency symbol is dropped, so "12.5$" gives 12.5, and text without a number gives 0. The
  // entry stays open: a digit typed next is appended.
  void PasteFromClipboard();
  void Reset();
  void LayoutButtons();

  // The index is not checked. Code must be 0 to 26; kdcbNone is one past the end.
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
  // Stores the limit only; the text already displayed is not rewritten to fit.
  void SetPrecision(uint8_t Value) { FPrecision = Value; }

  // The metrics now (button height and width, gap, large width, font size).
  int32_t GetButtonHeight() const { return FButtonHeight; }
  int32_t GetButtonWidth() const { return FButtonWidth; }
  int32_t GetGap() const { return FHorzGap; }
  int32_t GetLargeWidth() const { return FLargeWidth; }
  int32_t GetFontSize() const { return FFontSize; }
  int32_t GetPressedButton() const { return FDownButton; }
  int32_t ButtonAt(int32_t X, int32_t Y) const;
  // The metrics and the size follow the client size (run by every size change).
  void UpdateMetrics();

  TkdCalcButtonClickEvent OnCalcButtonClick;
  TNotifyEvent OnDisplayChanged, OnCalcError, OnCalcResult;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void BoundsChanged(bool Resized) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  LRESULT DialogCode() override;
  void Paint() override;
  void PaintButton(HDC DC, int32_t Code, TRect R);
  // The metrics for a client size.
  void Rescale(int32_t ClientWidth, int32_t ClientHeight);
  void UpdateMemoryButtons();
  void InvalidateButton(int32_t Code);
  void BeginEntry();
  void Error();
  // A key of the key-down or character column: pressed, shown and (once) performed.
  void PressByKeyboard(int32_t Code);
  void ReleaseKeyboardButton();

  TkdExEdtrScope FResourceScope;
  bool FScaling = false;
  TkdCalcButtonInfo FButtons[kdCalcButtonCount];
  bool FBeepOnError = true;
  TkdButtonStyle FButtonStyle = bsStandard;
  bool FShowButtonFrame = false;
  bool FShowFocusRect = true;
  // Also limits typing: at 13 a further digit is refused. The decimal separator uses up one place,
  // a leading minus none.
  uint8_t FPrecision = 13;
  TkdCalcState FState = csStart;
  // kdcbEq stands for no pending operation, so 7 followed by = simply shows 7.
  int32_t FOperator = kdcbEq;
  long double FOperand = 0;
  // Zero doubles as "empty": MC and MR are grayed for it, even when a 0 was stored on purpose.
  long double FMemory = 0;
  // Starting values until the first rescale. Five rows need 5 * height + 6 * gap, so 22 and 4 give
  // 134.
  int32_t FButtonHeight = 22, FButtonWidth = 28, FHorzGap = 4, FVertGap = 4, FLargeWidth = 47, FFontSize = 8;
  int32_t FCalcWidth = 207, FCalcHeight = 137;
  int32_t FDownButton = kdcbNone;
  int32_t FHotButton = kdcbNone;
  bool FTracking = false;
};

// Declared ahead because the popup points back to its editor, whose class in turn holds the popup.
class TkdInplaceCalcEdit;

// The calculator shown under an editor. It has no number of its own: the display is the editor's
// text, so each intermediate result appears in the field at once.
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
  // Destroys the window; the next show creates it afresh.
  void ReleaseWindow() { DestroyHandle(); }

 protected:
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;

  // Not owned; the editor owns this calculator through FCalculator. Null until SetEdit is called.
  TkdInplaceCalcEdit* FEdit = nullptr;
  bool FQuickClose = false;
};

// The settings are stored here as well as in the calculator, so they can be set while FCalculator
// is still null. Their setters do not touch a calculator that already exists.
class TkdInplaceCalcEdit : public TkdInplaceDropDownEdit {
  KLV_CLASS(TkdInplaceCalcEdit, TkdInplaceDropDownEdit)
 public:
  explicit TkdInplaceCalcEdit(TComponent* AOwner);
  ~TkdInplaceCalcEdit() override;

  // Null as long as no calculator has been created, so callers test it first.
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

  void DropDown() override;
  void CloseUp(bool Accept) override;
  bool DropDownKey(uint16_t& Key, TShiftState Shift) override;

 protected:
  void WndProc(TMessage& Message) override;

  TkdExEdtrScope FResourceScope;
  std::unique_ptr<TkdPopupCalculator> FCalculator;
  bool FBeepOnError = true;
  TkdButtonStyle FButtonStyle = bsStandard;
  uint8_t FPrecision = 13;
  bool FQuickClose = false;
  bool FShowButtonFrame = false;
};

// The standalone calculator editor of forms (121 x 21, a tab stop).
class TkdCalcEdit : public TkdInplaceCalcEdit {
  KLV_CLASS(TkdCalcEdit, TkdInplaceCalcEdit)
 public:
  explicit TkdCalcEdit(TComponent* AOwner);
  static bool IsInplaceClass() { return false; }
};

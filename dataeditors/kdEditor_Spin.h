// The spin editor: a number held as text, kept between bounds, stepped by the up and
// down buttons (with auto-repeat on timer KD_SPIN_TIMER), the Up and Down keys and the
// wheel. Included by kdEditor.h.
#pragma once

enum TkdValueType { vtInt, vtFloat };

// The spin editor's repeat timer.
constexpr UINT_PTR KD_SPIN_TIMER = 100;

// Spin parts: none, the up button, the down button.
enum TkdSpinPart { spNone = 0, spUp = 1, spDown = 2 };

class TkdSpinEditViewData : public TkdTextEditViewData {
  KLV_CLASS(TkdSpinEditViewData, TkdTextEditViewData)
 public:
  TkdSpinEditViewData() = default;
  bool ButtonShown = true;
  TkdSpinPart HotPart = spNone;
  TkdSpinPart PressedPart = spNone;
};

class TkdInplaceSpinEdit : public TkdInplaceMaskEdit {
  KLV_CLASS(TkdInplaceSpinEdit, TkdInplaceMaskEdit)
 public:
  explicit TkdInplaceSpinEdit(TComponent* AOwner);
  ~TkdInplaceSpinEdit() override;

  // Added operations, in slot order.
  virtual double GetIncrement() { return FIncrement; }       // 1
  virtual double GetValue();                                 // 2
  virtual bool IsValidChar(char Key) override;               // 3
  virtual void SetMaxValue(double Value);                    // 4
  virtual void SetMinValue(double Value);                    // 5
  virtual void ApplyMinMaxValues(double AMin, double AMax);  // 6
  virtual void SetValueType(TkdValueType Value);             // 7
  virtual void SetValue(double Value);                       // 8
  static int32_t GetButtonWidth(TkdEditViewData* ViewData);  // 9
  virtual double BindingMaxValue() { return 0; }             // 10
  virtual double BindingMinValue() { return 0; }             // 11
  virtual bool BindingIsFloat() { return false; }            // 12

  // The integer part (toward zero), saturated to 32 bits.
  int32_t GetIntValue();
  void SetMinMaxValues(double AMin, double AMax);
  // One step of the pressed part (or of Part).
  void StepPart(TkdSpinPart Part);

  bool KeepsWheel() override { return true; }
  bool IsCloseSuppressed() override { return false; }
  void SetMouseInside(bool Value) override;
  void RestoreDefaults() override;
  void ValidateEdit() override;
  void ContainerMouseDown(int32_t X, int32_t Y) override;
  std::unique_ptr<TkdEditViewData> CreateViewData(bool PaintCopy) override;
  static std::unique_ptr<TkdEditViewData> NewViewData() { return std::make_unique<TkdSpinEditViewData>(); }
  static void CalcLayout(TkdEditViewData* ViewData, bool AutoSize, TkdEditLayout& Layout);
  static void DrawBorder(HDC DC, const TkdEditLayout& Layout, TkdEditViewData* ViewData);
  // The two halves' rectangles (window coordinates) for a layout.
  static void SpinRects(const TkdEditLayout& Layout, TkdEditViewData* ViewData, TRect& Up, TRect& Down);

  bool GetEditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool Value) { FEditorEnabled = Value; }
  double GetIncrementValue() const { return FIncrement; }
  void SetIncrement(double Value) { FIncrement = Value; }
  double GetMaxValue() const { return FMaxValue; }
  double GetMinValue() const { return FMinValue; }
  TkdValueType GetValueType() const { return FValueType; }
  bool GetUseCtrlIncrement() const { return FUseCtrlIncrement; }
  void SetUseCtrlIncrement(bool Value) { FUseCtrlIncrement = Value; }
  TkdSpinPart GetHotPart() const { return FHotPart; }
  TkdSpinPart GetPressedPart() const { return FPressedPart; }

 protected:
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  TkdSpinPart PartAt(const TPoint& WindowPoint);
  void ReleasePart();
  void StopTimer();
  void RepaintFrame();
  // The value as text for the value type.
  std::string FormatValue(double Value) const;

  bool FEditorEnabled = true;
  double FIncrement = 1;
  double FMaxValue = 0;
  double FMinValue = 0;
  TkdSpinPart FHotPart = spNone;
  TkdSpinPart FPressedPart = spNone;
  UINT_PTR FTimer = 0;
  bool FUseCtrlIncrement = false;
  TkdValueType FValueType = vtInt;
};

// The spin edit item: a number field with up and down buttons at the right end of its
// view, an optional range, an increment, integer or floating-point values and a unit text
// (prefix or suffix). Its value lives in its text, and every text it takes is checked and
// written back in one normal form.
#pragma once

#include <cstdint>
#include <string>

#include "bars/kdBarEditItems.h"

enum TkdBarSpinEditValueType { svtInteger, svtFloat };
enum TkdBarSpinEditPrefixPlace { ppStart, ppEnd };
// 0 stands for none in the views.
enum TkdBarSpinEditButton : int32_t { sebNone = 0, sebUp = 1, sebDown = 2 };

class TkdBarSpinEdit;
class TkdBarSpinEditControl;
using TkdBarSpinEditButtonClickEvent = TDelegate<void(TkdBarSpinEdit* Sender, TkdBarSpinEditButton Button)>;

class TkdBarSpinEdit : public TkdBarEdit {
  KLV_CLASS(TkdBarSpinEdit, TkdBarEdit)
 public:
  explicit TkdBarSpinEdit(TComponent* AOwner);

  TkdBarSpinEditValueType GetValueType() const { return FValueType; }
  // Integers truncate the increment and the bounds; the value and the field keep theirs.
  void SetValueType(TkdBarSpinEditValueType Value);
  double GetIncrement() const { return FIncrement; }
  // Integers: below 1 becomes 1; floats: not above 0 becomes 1.
  void SetIncrement(double Value);
  double GetMaxValue() const { return FMaxValue; }
  void SetMaxValue(double Value);
  double GetMinValue() const { return FMinValue; }
  void SetMinValue(double Value);
  const std::string& GetPrefix() const { return FPrefix; }
  void SetPrefix(const std::string& Value);
  TkdBarSpinEditPrefixPlace GetPrefixPlace() const { return FPrefixPlace; }
  void SetPrefixPlace(TkdBarSpinEditPrefixPlace Value);
  double GetValue() const { return TextToValue(FText); }
  void SetValue(double Value);
  // A text that does not convert (after its prefix is taken off) is ignored; any other
  // becomes the text of its value brought into the range.
  void SetText(const std::string& Value) override;

  // The value of the field being edited (else Value); setting it writes the field.
  double GetEditValue() const;
  void SetEditValue(double Value);

  // Range: active unless both bounds are 0; integers are truncated first.
  double Clamp(double Value) const;
  std::string ValueToText(double Value) const;
  // A text that does not convert gives MinValue.
  double TextToValue(const std::string& Text) const;
  // Whether the text without its prefix converts as the value type.
  bool IsValidText(const std::string& Text) const;

  // The up button adds Increment to the edit value, the down button takes it off.
  virtual void ButtonClick(TkdBarSpinEditButton Button);

  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;

  TkdBarSpinEditButtonClickEvent OnButtonClick;

 private:
  // Integers are truncated towards zero (and held to the 64-bit range); floats stay, but
  // never infinite or not a number.
  double Truncate(double Value) const;
  std::string WithoutPrefix(const std::string& Text) const;
  // The text of the view's value while it edits; Text otherwise.
  void WriteValue(double Value);
  TkdBarSpinEditControl* EditingSpinView() const;

  TkdBarSpinEditValueType FValueType = svtInteger;
  double FIncrement = 1;
  double FMaxValue = 0;
  double FMinValue = 0;
  std::string FPrefix;
  TkdBarSpinEditPrefixPlace FPrefixPlace = ppEnd;
};

class TkdBarSpinEditControl : public TkdBarEditControl {
  KLV_CLASS(TkdBarSpinEditControl, TkdBarEditControl)
 public:
  using TkdBarEditControl::TkdBarEditControl;
  ~TkdBarSpinEditControl() override;
  TkdBarSpinEdit* SpinEdit() const;

  // The repeat of a held button: the first step waits the double-click time less 100 ms,
  // the next ones come every 100 ms.
  static constexpr UINT_PTR kFirstRepeatTimer = 1;
  static constexpr UINT_PTR kRepeatTimer = 2;
  static constexpr UINT kRepeatInterval = 100;

  TkdBarSpinEditButton GetPressedButton() const { return FPressedButton; }
  bool IsDrawnPressed() const { return FDrawnPressed; }
  UINT_PTR GetTimer() const { return FTimer; }
  const RECT& GetButtonsRect() const { return FButtonsRect; }
  // The button under a point of the edit window (none outside the buttons or when the item
  // is read-only).
  TkdBarSpinEditButton ButtonAt(POINT P) const;
  // The arrow size and the buttons' width for a view of Height (no buttons when they take
  // half of Width or more: 0).
  static int32_t ArrowSize(int32_t Height) { return ((Height / 2) - 2) / 2; }
  static int32_t ButtonsWidth(int32_t Height, int32_t Width);

  // A key pressing a button (no mouse capture, no timer) and its release.
  void PressButton(TkdBarSpinEditButton Button);
  void ReleaseButton();

  void Press(bool ByMouse) override;
  void Deactivate() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;

 protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam, bool& Handled) override;

 private:
  // A press of the mouse on a button: the edit window takes the mouse, the button steps
  // once and the repeat starts.
  void StartMousePress(TkdBarSpinEditButton Button);
  void StopTimer();
  void SetDrawnPressed(bool Value);

  TkdBarSpinEditButton FPressedButton = sebNone;
  bool FDrawnPressed = false;
  RECT FButtonsRect{0, 0, 0, 0};
  UINT_PTR FTimer = 0;
};

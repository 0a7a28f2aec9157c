// Edit masks and the mask editor. Included by kdEditor.h.
#pragma once

#include "dataeditors/kdMaskText.h"

// Input that does not fit the edit mask.
KLV_EXCEPTION(EDBEditError, Exception);

// "Invalid input value.  Use escape key to abandon changes" (two blanks after the stop).
extern const char* const SkdMaskInvalidInput;

class TkdInplaceMaskEdit : public TkdInplaceTextEdit {
  KLV_CLASS(TkdInplaceMaskEdit, TkdInplaceTextEdit)
 public:
  explicit TkdInplaceMaskEdit(TComponent* AOwner);

  // Overridable operations added, in slot order.
  virtual void GetSel(int32_t& Start, int32_t& End);
  virtual void ApplyEditMask(const std::string& Value);
  virtual std::string DataBoundMask() { return std::string(); }

  // Overrides.
  void LoadValue(const Variant& Value) override;
  Variant GetEditValue() override { return Variant(GetText()); }
  std::string GetDisplayText() override;
  void ValidateEdit() override;
  bool IsCloseSuppressed() override { return GetModified(); }
  void ApplyMaxLength(int32_t Value) override;
  int32_t DefaultMaxLength() override { return IsMasked() ? FMask.MaxChars() : 0; }
  void RevertValue() override;
  void Clear() override;

  // Text: without a mask the window text; with one, the value the mask describes.
  std::string GetText() const override;
  void SetText(const std::string& Value);
  // The window text, literals and blanks included.
  std::string GetEditText() const;

  const std::string& GetEditMask() const { return FMask.Mask(); }
  void SetEditMask(const std::string& Value);
  bool GetIgnoreMaskBlank() const { return FIgnoreMaskBlank; }
  void SetIgnoreMaskBlank(bool Value) { FIgnoreMaskBlank = Value; }
  bool IsMasked() const { return !FMask.Empty(); }
  int32_t GetMaxChars() const { return FMask.MaxChars(); }
  const TkdEditMaskText& MaskText() const { return FMask; }
  // Set by a container that is closing the editor: an invalid value reverts instead.
  void SetClosing(bool Value) { FClosing = Value; }
  bool GetStopKey() const { return FStopKey; }
  void SetStopKey(bool Value) { FStopKey = Value; }

  // The input position: a one-character selection set directly on the window.
  void SetCaret(int32_t Pos);
  int32_t GetCaret() const { return FCaretPos; }
  // Re-applies the input position when the selection is empty.
  void CheckCaret();

 protected:
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DoEnter() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool RefusesDroppedText() override { return IsMasked() || IsDataBound(); }
  int32_t WindowLimit() override { return IsMasked() ? FMask.MaxChars() : FMaxLength; }
  // The window's text and selection as a mask state, and back (changes go in as one
  // undoable replacement, so the editor is marked modified and notified).
  TkdMaskEditState ReadState();
  void WriteState(const TkdMaskEditState& S);
  // Puts the edit text into the window as the program does.
  void PutEditText(const std::string& EditText);

  TkdEditMaskText FMask;
  bool FIgnoreMaskBlank = false;
  bool FReEnter = false;
  int32_t FCaretPos = 0;
  int32_t FMouseDownX = 0;
  bool FClosing = false;
  bool FStopKey = false;
};

// The list that drops down under a list combo item in a toolbar or menu: a borderless,
// topmost list hovering over the screen that follows the mouse like a menu and hands the
// chosen row back to its combo. The combo owns, fills, sizes and places it.
#pragma once

#include "bars/kdBarTypes.h"
#include "classlib/StdCtrls.h"

class TkdBarCustomCombo;

class TkdBarDropDownListBox : public TListBox {
  KLV_CLASS(TkdBarDropDownListBox, TListBox)
 public:
  TkdBarDropDownListBox(TComponent* AOwner, TkdBarCustomCombo* Combo);

  TkdBarCustomCombo* GetCombo() const { return FCombo; }
  // The mouse button that opened the list is still held and the list holds the mouse:
  // releasing over a row chooses it in one gesture.
  bool IsDraggingIn() const { return FDragIn; }
  // Before the list is shown: its rows are measured and drawn by the combo, in the font
  // of the bar window that shows the combo.
  void PrepareForDrop();
  // Takes the mouse after the drop (a held button sets the drag-in state).
  void CaptureForDragIn();
  // After close-up: the mouse goes back.
  void ReleaseAfterDrop();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void MeasureItem(int32_t Index, int32_t& Height) override;
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;

 private:
  // The row chosen: the combo's link is marked used, the list closes, the row becomes
  // the combo's ItemIndex (none chosen: it stays).
  void Choose(int32_t Index);
  TkdBarCustomCombo* FCombo;
  bool FDragIn = false;
};

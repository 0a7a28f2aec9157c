// The standalone editors of the dialogs.
#include "dataeditors/kdEditor.h"

KLV_CLASS_IMPL(TCustomkdEdit)
KLV_CLASS_IMPL(TkdEdit)
KLV_CLASS_IMPL(TCustomkdMaskEdit)
KLV_CLASS_IMPL(TkdMaskEdit)
KLV_CLASS_IMPL(TCustomkdMemo)
KLV_CLASS_IMPL(TkdMemo)
KLV_CLASS_IMPL(TCustomkdButtonEdit)
KLV_CLASS_IMPL(TkdButtonEdit)
KLV_CLASS_IMPL(TCustomkdSpinEdit)
KLV_CLASS_IMPL(TkdSpinEdit)
KLV_CLASS_IMPL(TCustomkdPickEdit)
KLV_CLASS_IMPL(TkdPickEdit)

TCustomkdEdit::TCustomkdEdit(TComponent* AOwner) : TkdInplaceTextEdit(AOwner) { InitStandalone(); }

TCustomkdMaskEdit::TCustomkdMaskEdit(TComponent* AOwner) : TkdInplaceMaskEdit(AOwner) { InitStandalone(); }

// A form's memo is 185 x 89 (not the one-line size of the other editors) and does not
// select its text on entering; set here, so that a size set before its first parent stays.
TCustomkdMemo::TCustomkdMemo(TComponent* AOwner) : TkdInplaceMemoEdit(AOwner) {
  InitStandalone();
  SetBounds(FLeft, FTop, 185, 89);
  SetAutoSelect(false);
}

TCustomkdButtonEdit::TCustomkdButtonEdit(TComponent* AOwner) : TkdInplaceButtonEdit(AOwner) { InitStandalone(); }

TCustomkdSpinEdit::TCustomkdSpinEdit(TComponent* AOwner) : TkdInplaceSpinEdit(AOwner) { InitStandalone(); }

TCustomkdPickEdit::TCustomkdPickEdit(TComponent* AOwner) : TkdInplacePickEdit(AOwner) { InitStandalone(); }

void TCustomkdSpinEdit::SetMaxValueProperty(double Value) {
  FStoredValues |= kdsvMaxValue;
  SetMaxValue(Value);
}

void TCustomkdSpinEdit::SetMinValueProperty(double Value) {
  FStoredValues |= kdsvMinValue;
  SetMinValue(Value);
}

void TCustomkdSpinEdit::SetValueTypeProperty(TkdValueType Value) {
  FStoredValues |= kdsvValueType;
  SetValueType(Value);
}

// The spin editor.
#include "dataeditors/kdEditor.h"

KLV_CLASS_IMPL(TkdSpinEditViewData)
KLV_CLASS_IMPL(TkdInplaceSpinEdit)

TkdInplaceSpinEdit::TkdInplaceSpinEdit(TComponent* AOwner) : TkdInplaceMaskEdit(AOwner) {}

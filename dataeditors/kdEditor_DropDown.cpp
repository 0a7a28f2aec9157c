// The drop-down editor base.
#include "dataeditors/kdEditor.h"

KLV_CLASS_IMPL(TkdDropDownEditViewData)
KLV_CLASS_IMPL(TkdInplaceDropDownEdit)

TkdInplaceDropDownEdit::TkdInplaceDropDownEdit(TComponent* AOwner) : TkdInplaceMaskEdit(AOwner) {}

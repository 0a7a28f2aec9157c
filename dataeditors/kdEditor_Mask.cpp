// Edit masks and the mask editor.
#include "dataeditors/kdEditor.h"

KLV_CLASS_IMPL(EDBEditError)
KLV_CLASS_IMPL(TkdInplaceMaskEdit)

TkdInplaceMaskEdit::TkdInplaceMaskEdit(TComponent* AOwner) : TkdInplaceTextEdit(AOwner) {}

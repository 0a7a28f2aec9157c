// The memo editor.
#include "dataeditors/kdEditor.h"

KLV_CLASS_IMPL(TkdInplaceMemoEdit)

TkdInplaceMemoEdit::TkdInplaceMemoEdit(TComponent* AOwner) : TkdInplaceTextEdit(AOwner) {}

// The single-line text editor.
#include "dataeditors/kdEditor.h"

KLV_CLASS_IMPL(TkdTextEditViewData)
KLV_CLASS_IMPL(TkdInplaceTextEdit)

TkdInplaceTextEdit::TkdInplaceTextEdit(TComponent* AOwner) : TkdInplaceEdit(AOwner) {}

void TkdInplaceTextEdit::Clear() { SetText(""); }

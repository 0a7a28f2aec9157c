#include "dataeditors/kdExEdtr.h"

KLV_CLASS_IMPL(TkdHyperLinkEditViewData)
KLV_CLASS_IMPL(TkdInplaceHyperLinkEdit)
KLV_CLASS_IMPL(TkdInplaceTimeEdit)
KLV_CLASS_IMPL(TkdInplaceCurrencyEdit)

TkdInplaceHyperLinkEdit::TkdInplaceHyperLinkEdit(TComponent* AOwner) : TkdInplaceTextEdit(AOwner) {}
TkdInplaceHyperLinkEdit::~TkdInplaceHyperLinkEdit() = default;
void TkdInplaceHyperLinkEdit::Start() {}
TkdInplaceTimeEdit::TkdInplaceTimeEdit(TComponent* AOwner) : TkdInplaceSpinEdit(AOwner) {}
TkdInplaceCurrencyEdit::TkdInplaceCurrencyEdit(TComponent* AOwner) : TkdInplaceMaskEdit(AOwner) {}

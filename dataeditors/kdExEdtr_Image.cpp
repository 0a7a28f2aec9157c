#include "dataeditors/kdExEdtr.h"

KLV_CLASS_IMPL(TkdImageEditViewData)
KLV_CLASS_IMPL(TkdPopupImageListBox)
KLV_CLASS_IMPL(TkdInplaceImageEdit)

TkdPopupImageListBox::TkdPopupImageListBox(TComponent* AOwner) : TCustomkdPopupListBox(AOwner) {}
TkdInplaceImageEdit::TkdInplaceImageEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) {}
TkdInplaceImageEdit::~TkdInplaceImageEdit() = default;
void TkdInplaceImageEdit::SetValueText(const std::string& Text) {}

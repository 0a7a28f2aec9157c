#include "dataeditors/kdExEdtr.h"

KLV_CLASS_IMPL(TkdBlobEditViewData)
KLV_CLASS_IMPL(TCustomkdBlobPopup)
KLV_CLASS_IMPL(TkdInplaceBlobEdit)

TCustomkdBlobPopup::TCustomkdBlobPopup(TComponent* AOwner) : TkdInplacePopupControl(AOwner) {}
TCustomkdBlobPopup::~TCustomkdBlobPopup() = default;
TkdInplaceBlobEdit::TkdInplaceBlobEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) {}
TkdInplaceBlobEdit::~TkdInplaceBlobEdit() = default;

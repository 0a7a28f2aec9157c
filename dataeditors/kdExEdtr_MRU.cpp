#include "dataeditors/kdExEdtr.h"

KLV_CLASS_IMPL(TkdMRUEditViewData)
KLV_CLASS_IMPL(TkdInplaceMRUEdit)

TkdInplaceMRUEdit::TkdInplaceMRUEdit(TComponent* AOwner) : TkdInplacePickEdit(AOwner) {}
void TkdInplaceMRUEdit::DoEllipsisClick() {}
void TkdInplaceMRUEdit::AddItem(const std::string& Text) {}

// Popup list boxes and the pick editor.
#include "dataeditors/kdEditor.h"

KLV_CLASS_IMPL(TCustomkdPopupListBox)
KLV_CLASS_IMPL(TCustomkdPopupPickListBox)
KLV_CLASS_IMPL(TkdPopupPickListBox)
KLV_CLASS_IMPL(TkdInplacePickEdit)

TCustomkdPopupListBox::TCustomkdPopupListBox(TComponent* AOwner) : TListBox(AOwner) {}

TkdInplacePickEdit::TkdInplacePickEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) {}

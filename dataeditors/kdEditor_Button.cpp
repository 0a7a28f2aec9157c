// The button editor and its edit buttons.
#include "dataeditors/kdEditor.h"

KLV_CLASS_IMPL(TkdEditButton)
KLV_CLASS_IMPL(TkdEditButtons)
KLV_CLASS_IMPL(TkdInplaceEditButtons)
KLV_CLASS_IMPL(TkdInplaceButtonEdit)

TkdEditButton::TkdEditButton(TCollection* ACollection) : TCollectionItem(ACollection) {}

TkdEditButtons::TkdEditButtons(TkdInplaceEdit* AEdit) : TCollection(TkdEditButton::StaticClass()), FEdit(AEdit) {}

TkdInplaceButtonEdit::TkdInplaceButtonEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) {}

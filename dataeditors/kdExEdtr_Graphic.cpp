#include "dataeditors/kdExEdtr.h"

#include "classlib/Forms.h"

KLV_CLASS_IMPL(TMemoryStreamReadOnly)
KLV_CLASS_IMPL(TkdGraphicEditViewData)
KLV_CLASS_IMPL(TkdPopupToolBarWindow)
KLV_CLASS_IMPL(TkdPopupToolBar)
KLV_CLASS_IMPL(TkdInplaceGraphicEdit)

TMemoryStreamReadOnly::TMemoryStreamReadOnly(const void* Ptr, int64_t Size) {
  SetPointer(const_cast<void*>(Ptr), Size);
}
bool IsEmptyPicture(TPicture* Picture) { return true; }
TkdPopupToolBarWindow::TkdPopupToolBarWindow() = default;
TkdPopupToolBarWindow::~TkdPopupToolBarWindow() = default;
TkdPopupToolBar::TkdPopupToolBar(TComponent* AOwner) : TForm(AOwner) {}
TkdInplaceGraphicEdit::TkdInplaceGraphicEdit(TComponent* AOwner) : TkdInplaceEdit(AOwner) {}
TkdInplaceGraphicEdit::~TkdInplaceGraphicEdit() = default;

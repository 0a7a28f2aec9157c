#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdGrDate.h"

KLV_CLASS_IMPL(TkdInplaceDateEdit)

TkdInplaceDateEdit::TkdInplaceDateEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) {}
TkdInplaceDateEdit::~TkdInplaceDateEdit() = default;
void TkdInplaceDateEdit::ValidateInput(const std::string& Text, double& Date, std::string& Message, bool& Error) {}
void TkdInplaceDateEdit::SetDate(double Value) { FDate = Value; }
void TkdInplaceDateEdit::ChangeDate(double Value) {}
void TkdInplaceDateEdit::UpdateEditMask() {}
void TkdInplaceDateEdit::DateSelected(TObject* Sender) {}
void TkdInplaceDateEdit::SetUseEditMask(bool Value) { FUseEditMask = Value; }

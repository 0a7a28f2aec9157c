#include "dataeditors/kdExEdtr.h"

KLV_CLASS_IMPL(TCustomkdCalculator)
KLV_CLASS_IMPL(TkdPopupCalculator)
KLV_CLASS_IMPL(TkdInplaceCalcEdit)

TCustomkdCalculator::TCustomkdCalculator(TComponent* AOwner) : TkdInplacePopupControl(AOwner) {}
TCustomkdCalculator::~TCustomkdCalculator() = default;
void TCustomkdCalculator::PressButton(int32_t Code) {}
double TCustomkdCalculator::DisplayValue() { return 0; }
void TCustomkdCalculator::SetDisplayValue(double Value) {}
void TCustomkdCalculator::CopyToClipboard() {}
void TCustomkdCalculator::PasteFromClipboard() {}
void TCustomkdCalculator::Reset() {}
void TCustomkdCalculator::LayoutButtons() {}
void TCustomkdCalculator::SetButtonStyle(TkdButtonStyle Value) { FButtonStyle = Value; }
void TCustomkdCalculator::SetShowButtonFrame(bool Value) { FShowButtonFrame = Value; }
void TCustomkdCalculator::SetShowFocusRect(bool Value) { FShowFocusRect = Value; }
TkdPopupCalculator::TkdPopupCalculator(TComponent* AOwner) : TCustomkdCalculator(AOwner) {}
void TkdPopupCalculator::ClosePopup() { TCustomkdCalculator::ClosePopup(); }
std::string TkdPopupCalculator::GetDisplayText() { return "0"; }
void TkdPopupCalculator::SetDisplayText(const std::string& Value) {}
TkdInplaceCalcEdit::TkdInplaceCalcEdit(TComponent* AOwner) : TkdInplaceDropDownEdit(AOwner) {}
TkdInplaceCalcEdit::~TkdInplaceCalcEdit() = default;

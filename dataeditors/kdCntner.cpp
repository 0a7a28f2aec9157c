// The editor container, the container hint window and the popup control.
#include "dataeditors/kdCntner.h"

KLV_CLASS_IMPL(TCustomkdContainer)
KLV_CLASS_IMPL(TkdContainerHintWindow)
KLV_CLASS_IMPL(TkdInplacePopupControl)

TCustomkdContainer::TCustomkdContainer(TComponent* AOwner) : TCustomControl(AOwner) {}
TCustomkdContainer::~TCustomkdContainer() = default;
bool TCustomkdContainer::CanEditModify() { return false; }
bool TCustomkdContainer::CanEditAcceptKey(char) { return false; }
std::unique_ptr<TkdEditStyle> TCustomkdContainer::CreateEditStyle(TkdInplaceEdit* Edit) {
  return std::make_unique<TkdEditStyle>(Edit);
}
void TCustomkdContainer::WheelScroll(bool, int32_t) {}
TColor TCustomkdContainer::GetEditColor() { return GetColor(); }
TFont* TCustomkdContainer::GetEditFont() { return GetFont(); }
void TCustomkdContainer::EditKeyEvent(uint16_t& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TCustomkdContainer::SetFlatScrollBarMode(int32_t Value) { FFlatScrollBarMode = Value; }
bool TCustomkdContainer::GetFlatScrollInfo(int32_t, SCROLLINFO&) { return false; }
int32_t TCustomkdContainer::SetFlatScrollInfo(int32_t, const SCROLLINFO&, bool) { return 0; }
void TCustomkdContainer::CreateWindowHandle(const TCreateParams& Params) { TCustomControl::CreateWindowHandle(Params); }
bool TCustomkdContainer::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  return TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
}

TkdContainerHintWindow::TkdContainerHintWindow(TComponent* AOwner) : TCustomControl(AOwner) {}
void TkdContainerHintWindow::ShowHintText(const TPoint&, const std::string&, TFont*) {}
void TkdContainerHintWindow::ShowHint(const TPoint&, int32_t, bool, TFont*, const std::string&) {}
void TkdContainerHintWindow::CreateParams(TCreateParams& Params) { TCustomControl::CreateParams(Params); }
void TkdContainerHintWindow::Dispatch(TMessage& Message) { TCustomControl::Dispatch(Message); }
void TkdContainerHintWindow::Paint() {}

TkdInplacePopupControl::TkdInplacePopupControl(TComponent* AOwner) : TCustomControl(AOwner) {}
void TkdInplacePopupControl::ClosePopup() {}
void TkdInplacePopupControl::ShowPopup() {}
void TkdInplacePopupControl::SetPopupBorder(TkdPopupBorder Value) { FPopupBorder = Value; }
void TkdInplacePopupControl::SetShadow(bool Value) { FShadow = Value; }
void TkdInplacePopupControl::SetShadowSize(int32_t Value) { FShadowSize = Value; }
void TkdInplacePopupControl::CreateParams(TCreateParams& Params) { TCustomControl::CreateParams(Params); }
void TkdInplacePopupControl::Dispatch(TMessage& Message) { TCustomControl::Dispatch(Message); }
void TkdInplacePopupControl::BoundsChanged(bool Resized) { TCustomControl::BoundsChanged(Resized); }

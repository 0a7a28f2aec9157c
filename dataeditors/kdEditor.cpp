// The editor base: state, validation, stored values, keys and focus, frame and layout,
// class-level painting from view data.
#include "dataeditors/kdEditor.h"

#include "dataeditors/kdCntner.h"

KLV_CLASS_IMPL(EkdEditInvalidInput)
KLV_CLASS_IMPL(TkdEditViewData)
KLV_CLASS_IMPL(TkdInplaceEdit)

const char* const SkdEditInvalidInput = "Invalid input value. Use escape key to abandon changes";

const TkdEditClassOps* EditClassOps(TClass Class) { return dynamic_cast<const TkdEditClassOps*>(Class); }

TkdInplaceEdit::TkdInplaceEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  FStyle = std::make_unique<TkdEditStyle>(this);
}
TkdInplaceEdit::~TkdInplaceEdit() = default;
const TkdEditClassOps& TkdInplaceEdit::EditClass() const { return *EditClassOps(ClassType()); }

void TkdInplaceEdit::LoadValue(const Variant& Value) { SetText(Value.AsString()); }
void TkdInplaceEdit::RefreshDataBinding() {}
Variant TkdInplaceEdit::GetDisplayValue(bool) { return Variant(GetText()); }
Variant TkdInplaceEdit::GetEditValue() { return Variant(GetText()); }
void TkdInplaceEdit::LoadFromDataBinding() { SetModified(false); }
bool TkdInplaceEdit::RequestFocus() { return false; }
void TkdInplaceEdit::FullRefresh() {}
void TkdInplaceEdit::PostToDataBinding() {}
bool TkdInplaceEdit::IsValidChar(char) { return true; }
void TkdInplaceEdit::Change() {}
std::unique_ptr<TkdEditViewData> TkdInplaceEdit::CreateViewData(bool) { return EditClass().NewViewData(); }
void TkdInplaceEdit::UpdateFocusState() {}
bool TkdInplaceEdit::CanModify() { return true; }
std::unique_ptr<TkdEditStyle> TkdInplaceEdit::CreateStyleOfClass() { return std::make_unique<TkdEditStyle>(this); }
bool TkdInplaceEdit::IsTextChangingKey(uint16_t, TShiftState) { return false; }
bool TkdInplaceEdit::IsCtrlDown() { return false; }
void TkdInplaceEdit::NavigateContainer(bool) {}
void TkdInplaceEdit::RevertValue() {}
void TkdInplaceEdit::SetActive(bool Value) { FActive = Value; }
void TkdInplaceEdit::ApplyAlignment(TAlignment Value) { FAlignment = Value; }
void TkdInplaceEdit::ApplyReadOnly(bool Value) { FReadOnly = Value; }
void TkdInplaceEdit::SetMouseInside(bool Value) { FMouseInside = Value; }
void TkdInplaceEdit::StyleChanged() {}
void TkdInplaceEdit::DoFocusLost(HWND) {}
void TkdInplaceEdit::HideEditor() {}
bool TkdInplaceEdit::RepaintsOnActivation() { return false; }
bool TkdInplaceEdit::IsHot() { return false; }
bool TkdInplaceEdit::ContainerOption() { return false; }
void TkdInplaceEdit::RestoreDefaults() {}
void TkdInplaceEdit::SetTextByUser(const std::string& Value) { SetText(Value); }
void TkdInplaceEdit::ShowEditor() {}
void TkdInplaceEdit::ValidateEdit() {}

void TkdInplaceEdit::CalcLayout(TkdEditViewData*, bool, TkdEditLayout&) {}
void TkdInplaceEdit::PaintViewData(HDC, HRGN, TkdEditViewData*) {}
void TkdInplaceEdit::DrawBorder(HDC, const TkdEditLayout&, TkdEditViewData*) {}
bool TkdInplaceEdit::DrawContent(HDC, const TRect&, bool, TkdEditViewData*) { return true; }
HCURSOR TkdInplaceEdit::GetViewCursor(int32_t, int32_t, TkdEditViewData*) { return nullptr; }
int32_t TkdInplaceEdit::GetAutoHeight(TkdEditViewData*) { return 0; }

void TkdInplaceEdit::ShowEditorAt(const TRect&) {}
void TkdInplaceEdit::SetTextOffsets(const TRect& Value) { FTextOffsets = Value; }
void TkdInplaceEdit::SetAlignment(TAlignment Value) { ApplyAlignment(Value); }
void TkdInplaceEdit::SetAutoSize(bool Value) { FAutoSize = Value; }
bool TkdInplaceEdit::GetReadOnly() const { return FReadOnly; }
void TkdInplaceEdit::SetReadOnly(bool Value) { ApplyReadOnly(Value); }
void TkdInplaceEdit::SetStyle(TkdEditStyle* Value) { FStyle->Assign(Value); }
void TkdInplaceEdit::SetStyleController(TkdEditStyleController* Value) { FStyleController = Value; }
void TkdInplaceEdit::SetTransparent(bool Value) { FTransparent = Value; }
void TkdInplaceEdit::ReadStoredValuesProperty(int32_t Value) {
  FStoredValues = static_cast<uint16_t>((FStoredValues & 0xFF00) | (Value & 0xFF));
}
bool TkdInplaceEdit::StoresHeightProperty() const { return !FAutoSize; }
void TkdInplaceEdit::UpdateFrameAndRegion() {}

void TkdInplaceEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
}
void TkdInplaceEdit::InitStandalone() {}
void TkdInplaceEdit::Loaded() { TCustomControl::Loaded(); }
void TkdInplaceEdit::CreateParams(TCreateParams& Params) { TCustomControl::CreateParams(Params); }
void TkdInplaceEdit::CreateWnd() { TCustomControl::CreateWnd(); }
void TkdInplaceEdit::Dispatch(TMessage& Message) { TCustomControl::Dispatch(Message); }
void TkdInplaceEdit::WndProc(TMessage& Message) { TCustomControl::WndProc(Message); }
void TkdInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift) { TCustomControl::KeyDown(Key, Shift); }
void TkdInplaceEdit::KeyUp(uint16_t& Key, TShiftState Shift) { TCustomControl::KeyUp(Key, Shift); }
void TkdInplaceEdit::KeyPress(char& Key) { TCustomControl::KeyPress(Key); }
void TkdInplaceEdit::DoEnter() { TCustomControl::DoEnter(); }
void TkdInplaceEdit::DoExit() { TCustomControl::DoExit(); }
void TkdInplaceEdit::Paint() {}
void TkdInplaceEdit::PaintWindow(HDC DC) { TCustomControl::PaintWindow(DC); }
void TkdInplaceEdit::BoundsChanged(bool Resized) { TCustomControl::BoundsChanged(Resized); }
void TkdInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
}
bool TkdInplaceEdit::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  return TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
}
LRESULT TkdInplaceEdit::DialogCode() { return 0; }
bool TkdInplaceEdit::ConsumesTextChangingKey(uint16_t&, TShiftState) { return false; }
void TkdInplaceEdit::PaintNonClient() {}

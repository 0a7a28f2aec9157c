// Stub bodies of the tree core, replaced part by part by the real operations.
#include <type_traits>

#include "classlib/ImageList.h"
#include "classlib/Strings.h"
#include "treeview/VxTrees.h"

// Each body here is a full definition to the linker, so a definition of the same method elsewhere
// needs this one removed, or linking reports a duplicate.
void TBaseVxTree::SetExpanded(PVxNode Node, bool Value) {}
void TBaseVxTree::SetSelected(PVxNode Node, bool Value) {}
void TBaseVxTree::AddNodeToSelection(PVxNode Node) {}
void TBaseVxTree::AddNodesToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert) {}
// DeleteAllNodes calls this before it removes the nodes; the empty body leaves the selection
// fields as they were.
void TBaseVxTree::UnselectAll() {}
void TBaseVxTree::SelectAll(bool VisibleOnly) {}
void TBaseVxTree::FlipSelection(bool VisibleOnly) {}
void TBaseVxTree::HandleClickSelection(PVxNode LastFocused, PVxNode NewNode, TShiftState Shift, bool DragPending) {}
// Empty braces value-initialize the result, which for bool is false.
bool TBaseVxTree::UpdateRubberBandSelection() { return {}; }
bool TBaseVxTree::IsRubberBandSelecting() const { return {}; }
// Returns 0 and leaves Array as it was, although it is passed by reference.
int32_t TBaseVxTree::PackNodeArray(TNodeArray& Array, int32_t Count) { return {}; }
void TBaseVxTree::RemoveNodeFromSelection(PVxNode Node) {}
void TBaseVxTree::SelectRange(PVxNode StartNode, PVxNode EndNode, bool AddOnly) {}
void TBaseVxTree::AnchorAtFocus() {}
void TBaseVxTree::SetFocusedNode(PVxNode Node) {}
void TBaseVxTree::SetFocusedColumn(TColumnIndex Column) {}
// The result is a value-initialized TCheckState and does not depend on the node.
TCheckState TBaseVxTree::GetCheckState(PVxNode Node) const { return {}; }
void TBaseVxTree::SetCheckState(PVxNode Node, TCheckState Value) {}
TCheckType TBaseVxTree::GetCheckType(PVxNode Node) const { return {}; }
void TBaseVxTree::SetCheckType(PVxNode Node, TCheckType Value) {}
// The false result is the same for every node and state.
bool TBaseVxTree::ApplyCheckState(PVxNode Node, TCheckState Value) { return {}; }
void TBaseVxTree::PressCheckImage(PVxNode Node, bool ByMouse) {}
void TBaseVxTree::ReleaseCheckImage(bool ByMouse, PVxNode NodeUnderMouse) {}
void TBaseVxTree::CancelCheckKey() {}
// InitializeNode calls this when the init event asks for ivsExpanded. With no body nsExpanded
// stays unset and no children are created, so the node remains collapsed.
void TBaseVxTree::ToggleExpansion(PVxNode Node) {}
void TBaseVxTree::FullExpand(PVxNode Node) {}
void TBaseVxTree::FullCollapse(PVxNode Node) {}
// Callback is not called, so nothing that depends on its steps takes place.
void TBaseVxTree::Animate(uint32_t Steps, uint32_t Duration, TAnimateCallback Callback, void* Data) {}
bool TBaseVxTree::AnimateToggleStep(int32_t Step, int32_t StepSize, void* Data) { return {}; }
void TBaseVxTree::EraseToggleBand(HDC DC, const TRect& Band) {}
void TBaseVxTree::ComputeHeaderRect() {}
// Returns a value-initialized TRect by value; no member of the tree is read.
TRect TBaseVxTree::BorderInsets() { return {}; }
// DisconnectNode passes nullptr when the focused node leaves, then fires the focus event with
// whatever FFocusedNode holds. This body does not alter that field.
void TBaseVxTree::ChangeFocusedNode(PVxNode Node, bool Ask) {}
void TBaseVxTree::UpdateHotNode(int32_t X, int32_t Y) {}
void TBaseVxTree::SetHotNode(PVxNode Node) {}
void TBaseVxTree::EndWheelPanning() {}
void TBaseVxTree::StartWheelPanning(const TPoint& Position) {}
void TBaseVxTree::HandleMouseDown(TMessage& Message, THitInfo& HitInfo) {}
void TBaseVxTree::HandleMouseUp(TMessage& Message, const THitInfo& HitInfo) {}
void TBaseVxTree::HandleMouseDblClick(TMessage& Message, const THitInfo& HitInfo) {}
void TBaseVxTree::TrackMouseMove(TShiftState Shift, int32_t X, int32_t Y) {}
bool TBaseVxTree::ShouldCenterOnFocus() const { return {}; }
// Params goes back exactly as the caller filled it, and no inherited method is called.
void TBaseVxTree::CreateParams(TCreateParams& Params) {}
void TBaseVxTree::CreateWnd() {}
void TBaseVxTree::DestroyWnd() {}
void TBaseVxTree::Dispatch(TMessage& Message) {}
// Nothing is passed on to Dispatch or to an inherited handler, and Message is left unchanged.
void TBaseVxTree::WndProc(TMessage& Message) {}
void TBaseVxTree::Paint() {}
void TBaseVxTree::Resize() {}
// Value-initialized, so the LRESULT is 0.
LRESULT TBaseVxTree::DialogCode() { return {}; }
void TBaseVxTree::HandleKeyDown(TMessage& Message) {}
void TBaseVxTree::HandleKeyUp(TMessage& Message) {}
void TBaseVxTree::HandleChar(TMessage& Message) {}
// Does not consult DialogCode; the message keeps the result it arrived with.
void TBaseVxTree::HandleGetDlgCode(TMessage& Message) {}
void TBaseVxTree::HandleLButtonDown(TMessage& Message) {}
void TBaseVxTree::HandleLButtonUp(TMessage& Message) {}
void TBaseVxTree::HandleLButtonDblClk(TMessage& Message) {}
void TBaseVxTree::HandleRButtonDown(TMessage& Message) {}
void TBaseVxTree::HandleRButtonUp(TMessage& Message) {}
void TBaseVxTree::HandleRButtonDblClk(TMessage& Message) {}
void TBaseVxTree::HandleMButtonDown(TMessage& Message) {}
void TBaseVxTree::HandleMButtonUp(TMessage& Message) {}
void TBaseVxTree::HandleMButtonDblClk(TMessage& Message) {}
void TBaseVxTree::HandleMouseMove(TMessage& Message) {}
void TBaseVxTree::HandleMouseLeave(TMessage& Message) {}
void TBaseVxTree::HandleMouseWheel(TMessage& Message) {}
void TBaseVxTree::HandleContextMenu(TMessage& Message) {}
void TBaseVxTree::HandleSetCursor(TMessage& Message) {}
void TBaseVxTree::HandleSetFocus(TMessage& Message) {}
void TBaseVxTree::HandleKillFocus(TMessage& Message) {}
void TBaseVxTree::HandleCancelMode(TMessage& Message) {}
void TBaseVxTree::HandleTimer(TMessage& Message) {}
void TBaseVxTree::HandleVScroll(TMessage& Message) {}
void TBaseVxTree::HandleHScroll(TMessage& Message) {}
void TBaseVxTree::HandleColorChange(TMessage& Message) {}
void TBaseVxTree::HandleFontChange(TMessage& Message) {}
void TBaseVxTree::HandleCtl3DChange(TMessage& Message) {}
void TBaseVxTree::HandleEnabledChange(TMessage& Message) {}
void TBaseVxTree::HandleSysColorChange(TMessage& Message) {}
void TBaseVxTree::HandleDenySubclassing(TMessage& Message) {}
void TBaseVxTree::HandleThemeChange(TMessage& Message) {}
void TBaseVxTree::HandleEnable(TMessage& Message) {}
void TBaseVxTree::HandleEraseBackground(TMessage& Message) {}
void TBaseVxTree::HandleNCCalcSize(TMessage& Message) {}
void TBaseVxTree::HandleNCHitTest(TMessage& Message) {}
void TBaseVxTree::HandleNCPaint(TMessage& Message) {}
void TBaseVxTree::HandlePaint(TMessage& Message) {}
void TBaseVxTree::HandlePrint(TMessage& Message) {}
void TBaseVxTree::HandlePrintClient(TMessage& Message) {}
void TBaseVxTree::HandleSize(TMessage& Message) {}
void TBaseVxTree::HandleNCDestroy(TMessage& Message) {}
void TBaseVxTree::HandleValidationState(TMessage& Message) {}
// This and the two handlers after it write nothing back, so a sender sees only what was in the
// message before.
void TBaseVxTree::HandleGetNextItem(TMessage& Message) {}
void TBaseVxTree::HandleGetItemRect(TMessage& Message) {}
void TBaseVxTree::HandleGetItem(TMessage& Message) {}
void TBaseVxTree::HandleNavigationKey(uint16_t Key, TShiftState Shift) {}
void TBaseVxTree::HandleOtherKey(uint16_t Key, TShiftState Shift) {}
void TBaseVxTree::ShowHelpFor(PVxNode Node) {}
void TBaseVxTree::InternalSetSelectedState(PVxNode Node, bool Selected) {}
// InitializeNode passes FSingletonNodeArray, a one-element array that it fills again for each
// node, so a body that keeps the entries has to copy them.
void TBaseVxTree::InternalAddToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert, bool Notify) {}
// False for every node, null included.
bool TBaseVxTree::CanAddToSelection(PVxNode Node) const { return {}; }
// RemoveNode passes Notify as false during an update and true otherwise, and checks its watch
// after the second case because handlers may run. No event is fired from here.
void TBaseVxTree::InternalRemoveFromSelection(PVxNode Node, bool Notify) {}
void TBaseVxTree::PackSelection() {}
// Called from DisconnectNode when the leaving node is FRangeAnchor, while its links are still
// intact.
void TBaseVxTree::ResetRangeAnchor() {}
// Callers have to be ready for nullptr, the only result.
PVxNode TBaseVxTree::NodeAtTopOfClient() { return nullptr; }
// Result is passed by reference and not written, so the caller must give it a value beforehand.
void TBaseVxTree::RecomputeTriState(PVxNode Node, TCheckState NodeValue, bool& Result) {}
void TBaseVxTree::ScrollByKeyboard(int64_t DX, int64_t DY) {}


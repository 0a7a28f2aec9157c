// Stub bodies of the tree core, replaced part by part by the real operations.
#include <type_traits>

#include "classlib/ImageList.h"
#include "classlib/Strings.h"
#include "treeview/VxTrees.h"

uint32_t TBaseVxTree::GetRootNodeCount() const { return {}; }
void TBaseVxTree::SetRootNodeCount(uint32_t Value) {}
uint32_t TBaseVxTree::GetChildCount(PVxNode Node) const { return {}; }
void TBaseVxTree::SetChildCount(PVxNode Node, uint32_t NewCount) {}
bool TBaseVxTree::GetChildrenInitialized(PVxNode Node) const { return {}; }
bool TBaseVxTree::GetHasChildren(PVxNode Node) const { return {}; }
void TBaseVxTree::SetHasChildren(PVxNode Node, bool Value) {}
PVxNode TBaseVxTree::AppendChild(PVxNode Parent, void* UserDatum) { return nullptr; }
void TBaseVxTree::SetNodeDataSize(int32_t Value) {}
void* TBaseVxTree::UserDataOf(PVxNode Node) { return nullptr; }
void TBaseVxTree::InitializeNode(PVxNode Node) {}
void TBaseVxTree::InitChildren(PVxNode Node) {}
void TBaseVxTree::InitializeChildren(PVxNode Node, bool Recursive) {}
void TBaseVxTree::InitializeSubtree(PVxNode Node, bool Recursive) {}
void TBaseVxTree::ReinitNode(PVxNode Node, bool Recursive) {}
void TBaseVxTree::ReinitChildren(PVxNode Node, bool Recursive) {}
void TBaseVxTree::ResetNode(PVxNode Node) {}
int32_t TBaseVxTree::GetNodeHeight(PVxNode Node) { return {}; }
void TBaseVxTree::SetNodeHeight(PVxNode Node, int32_t Value) {}
void TBaseVxTree::MeasureItemHeight(TCanvas* Canvas, PVxNode Node) {}
void TBaseVxTree::PropagateTotalCount(PVxNode Node, int64_t Value, bool Relative) {}
void TBaseVxTree::PropagateTotalHeight(PVxNode Node, int64_t Value, bool Relative) {}
uint32_t TBaseVxTree::CountDisplayedBelow(PVxNode Node) const { return {}; }
void TBaseVxTree::RecomputeHiddenChildren(PVxNode Node) {}
void TBaseVxTree::RecomputeHiddenChildren() {}
bool TBaseVxTree::GetExpanded(PVxNode Node) const { return {}; }
void TBaseVxTree::SetExpanded(PVxNode Node, bool Value) {}
bool TBaseVxTree::IsNodeVisible(PVxNode Node) { return {}; }
bool TBaseVxTree::HasVisiblePath(PVxNode Node) const { return {}; }
bool TBaseVxTree::IsFullyVisible(PVxNode Node) const { return {}; }
void TBaseVxTree::SetDisabled(PVxNode Node, bool Value) {}
void TBaseVxTree::SetMultiline(PVxNode Node, bool Value) {}
uint32_t TBaseVxTree::GetTotalCount() const { return {}; }
int32_t TBaseVxTree::ReserveInternalNodeData(int32_t Size) { return {}; }
size_t TBaseVxTree::NodeRecordSize() const { return {}; }
void TBaseVxTree::ConnectNode(PVxNode Node, PVxNode Destination, TVxNodeAttachMode Mode, TBaseVxTree* TargetTree) {}
void TBaseVxTree::DisconnectNode(PVxNode Node, bool KeepFocus, bool Reindex) {}
void TBaseVxTree::RemoveNode(PVxNode Node, bool Reindex) {}
void TBaseVxTree::RemoveChildren(PVxNode Node, bool ResetHasChildren) {}
void TBaseVxTree::DeleteAllNodes() {}
void TBaseVxTree::DeleteSelectedNodes() {}
PVxNode TBaseVxTree::FirstNode() { return nullptr; }
PVxNode TBaseVxTree::FirstNodeUninitialized() const { return nullptr; }
PVxNode TBaseVxTree::FirstInitializedNode() const { return nullptr; }
PVxNode TBaseVxTree::FirstChildOf(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::FirstVisibleNode() { return nullptr; }
PVxNode TBaseVxTree::FirstVisibleNodeUninitialized() const { return nullptr; }
PVxNode TBaseVxTree::FirstVisibleChildOf(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::FirstSelectedNode() { return nullptr; }
PVxNode TBaseVxTree::FirstCutCopyNode() { return nullptr; }
PVxNode TBaseVxTree::LastChildOf(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::LastChildOfUninitialized(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::LastNode(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::LastNodeUninitialized(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::LastVisibleChildOf(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::LastVisibleChildOfUninitialized(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::LastVisibleNode(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::LastVisibleNodeUninitialized(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::NextNode(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::NextNodeUninitialized(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::NextInitializedNode(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::NextSelectedNode(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::NextCutCopyNode(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::NextSiblingOf(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::NextVisibleSiblingOf(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::NextVisibleNode(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::NextVisibleNodeUninitialized(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::PreviousNode(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::PreviousNodeUninitialized(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::PreviousSiblingOf(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::PreviousVisibleSiblingOf(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::PreviousVisibleSiblingOfUninitialized(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::PreviousVisibleNode(PVxNode Node) { return nullptr; }
PVxNode TBaseVxTree::PreviousVisibleNodeUninitialized(PVxNode Node) const { return nullptr; }
uint32_t TBaseVxTree::NodeLevel(PVxNode Node) const { return {}; }
int32_t TBaseVxTree::LevelDistance(PVxNode Node1, PVxNode Node2) const { return {}; }
bool TBaseVxTree::IsDescendantOf(PVxNode Node, PVxNode PotentialParent) const { return {}; }
PVxNode TBaseVxTree::VisibleParentOf(PVxNode Node) const { return nullptr; }
int32_t TBaseVxTree::CompareNodePositions(PVxNode Node1, PVxNode Node2) const { return {}; }
TNodeArray TBaseVxTree::SortedSelection(bool Resolve) { return {}; }
TNodeArray TBaseVxTree::CutCopyNodes(bool Resolve) { return {}; }
PVxNode TBaseVxTree::NodeParent(PVxNode Node) const { return nullptr; }
PVxNode TBaseVxTree::NodeAtPosition(int32_t X, int64_t Y, bool Relative, int64_t* NodeTop) { return nullptr; }
PVxNode TBaseVxTree::GetTopNode() { return nullptr; }
void TBaseVxTree::SetTopNode(PVxNode Node) {}
TRect TBaseVxTree::NodeDisplayRect(PVxNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped) { return {}; }
int64_t TBaseVxTree::NodeTopAbsolute(PVxNode Node) { return {}; }
void TBaseVxTree::HitTestAt(int32_t X, int32_t Y, THitInfo& HitInfo, bool Relative) {}
TRect TBaseVxTree::TreeExtentRect() { return {}; }
int32_t TBaseVxTree::WidestCellInColumn(TColumnIndex Column) { return {}; }
bool TBaseVxTree::BringNodeIntoView(PVxNode Node, bool Center, bool Horizontally) { return {}; }
void TBaseVxTree::SetOffsetX(int64_t Value) {}
bool TBaseVxTree::SetOffsetY(int64_t Value) { return {}; }
void TBaseVxTree::RefreshScrollBars(bool DoRepaint) {}
void TBaseVxTree::UpdateHorizontalScrollBar(bool DoRepaint) {}
void TBaseVxTree::UpdateVerticalScrollBar(bool DoRepaint) {}
TRect TBaseVxTree::InvalidateNodeRect(PVxNode Node) { return {}; }
void TBaseVxTree::InvalidateFromNode(PVxNode Node) {}
void TBaseVxTree::InvalidateColumnRect(TColumnIndex Column) {}
void TBaseVxTree::RepaintNode(PVxNode Node) {}
uint32_t TBaseVxTree::CacheEntryCount() const { return {}; }
void TBaseVxTree::InvalidateCache() {}
void TBaseVxTree::StartCacheValidation() {}
bool TBaseVxTree::ValidateCacheInThread() { return {}; }
void TBaseVxTree::HaltCacheValidation() {}
int32_t TBaseVxTree::HorzTrackPosition() { return {}; }
int32_t TBaseVxTree::VertTrackPosition() { return {}; }
bool TBaseVxTree::WaitForCacheValidation(uint32_t TimeoutMs) { return {}; }
void TBaseVxTree::SetSelected(PVxNode Node, bool Value) {}
void TBaseVxTree::AddNodeToSelection(PVxNode Node) {}
void TBaseVxTree::AddNodesToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert) {}
void TBaseVxTree::UnselectAll() {}
void TBaseVxTree::SelectAll(bool VisibleOnly) {}
void TBaseVxTree::FlipSelection(bool VisibleOnly) {}
void TBaseVxTree::HandleClickSelection(PVxNode LastFocused, PVxNode NewNode, TShiftState Shift, bool DragPending) {}
bool TBaseVxTree::UpdateRubberBandSelection() { return {}; }
bool TBaseVxTree::IsRubberBandSelecting() const { return {}; }
int32_t TBaseVxTree::PackNodeArray(TNodeArray& Array, int32_t Count) { return {}; }
void TBaseVxTree::RemoveNodeFromSelection(PVxNode Node) {}
void TBaseVxTree::SelectRange(PVxNode StartNode, PVxNode EndNode, bool AddOnly) {}
void TBaseVxTree::AnchorAtFocus() {}
void TBaseVxTree::SetFocusedNode(PVxNode Node) {}
void TBaseVxTree::SetFocusedColumn(TColumnIndex Column) {}
TCheckState TBaseVxTree::GetCheckState(PVxNode Node) const { return {}; }
void TBaseVxTree::SetCheckState(PVxNode Node, TCheckState Value) {}
TCheckType TBaseVxTree::GetCheckType(PVxNode Node) const { return {}; }
void TBaseVxTree::SetCheckType(PVxNode Node, TCheckType Value) {}
bool TBaseVxTree::ApplyCheckState(PVxNode Node, TCheckState Value) { return {}; }
void TBaseVxTree::PressCheckImage(PVxNode Node, bool ByMouse) {}
void TBaseVxTree::ReleaseCheckImage(bool ByMouse, PVxNode NodeUnderMouse) {}
void TBaseVxTree::CancelCheckKey() {}
void TBaseVxTree::ToggleExpansion(PVxNode Node) {}
void TBaseVxTree::FullExpand(PVxNode Node) {}
void TBaseVxTree::FullCollapse(PVxNode Node) {}
void TBaseVxTree::Animate(uint32_t Steps, uint32_t Duration, TAnimateCallback Callback, void* Data) {}
bool TBaseVxTree::AnimateToggleStep(int32_t Step, int32_t StepSize, void* Data) { return {}; }
void TBaseVxTree::EraseToggleBand(HDC DC, const TRect& Band) {}
TVxTreeStates TBaseVxTree::GetTreeStates() const { return {}; }
void TBaseVxTree::ChangeTreeStates(TVxTreeStates EnterStates, TVxTreeStates LeaveStates) {}
void TBaseVxTree::SuspendUpdates() {}
void TBaseVxTree::ResumeUpdates() {}
void TBaseVxTree::SwitchRedraw(bool Updating) {}
void TBaseVxTree::KillTreeTimer(UINT_PTR ID) {}
void TBaseVxTree::CopyPropertiesFrom(TPersistent* Source) {}
void TBaseVxTree::ReadOldOptions(const std::vector<std::string>& ElementNames, bool IsSet) {}
bool TBaseVxTree::PerformEditAction(TVxEditAction Action) { return {}; }
bool TBaseVxTree::RefreshEditAction(TVxEditAction Action, bool& Enabled) { return {}; }
bool TBaseVxTree::AcceptsFocus() const { return {}; }
void TBaseVxTree::ImageListChanged(TObject* Sender) {}
bool TBaseVxTree::EditNodeCell(PVxNode Node, TColumnIndex Column) { return {}; }
bool TBaseVxTree::CancelEditing() { return {}; }
bool TBaseVxTree::EndEditing() { return {}; }
void TBaseVxTree::SetAlignment(TAlignment Value) {}
void TBaseVxTree::SetAnimationDuration(uint32_t Value) {}
void TBaseVxTree::SetBackground(TPicture* Value) {}
void TBaseVxTree::SetBackgroundOffset(int32_t Index, int32_t Value) {}
void TBaseVxTree::SetBorderStyle(TBorderStyle Value) {}
void TBaseVxTree::SetButtonFillMode(TVxButtonFillMode Value) {}
void TBaseVxTree::SetButtonStyle(TVxButtonStyle Value) {}
void TBaseVxTree::SetCheckImageKind(TCheckImageKind Value) {}
void TBaseVxTree::SetClipboardFormats(TStrings* Value) {}
void TBaseVxTree::SetColors(TVxColors* Value) {}
void TBaseVxTree::SetCustomCheckImages(TCustomImageList* Value) {}
void TBaseVxTree::SetDefaultNodeHeight(uint32_t Value) {}
void TBaseVxTree::SetHeader(TVxHeader* Value) {}
void TBaseVxTree::SetImages(TCustomImageList* Value) {}
void TBaseVxTree::SetIncrementalSearch(TVxIncrementalSearch Value) {}
void TBaseVxTree::SetIndent(uint32_t Value) {}
void TBaseVxTree::SetLineMode(TVxLineMode Value) {}
void TBaseVxTree::SetLineStyle(TVxLineStyle Value) {}
void TBaseVxTree::SetMargin(int32_t Value) {}
void TBaseVxTree::SetNodeAlignment(TVxNodeAlignment Value) {}
void TBaseVxTree::SetScrollBarOptions(TScrollBarOptions* Value) {}
void TBaseVxTree::SetSelectionCurveRadius(uint32_t Value) {}
void TBaseVxTree::SetStateImages(TCustomImageList* Value) {}
void TBaseVxTree::SetTextMargin(int32_t Value) {}
void TBaseVxTree::SetTreeOptions(TCustomVxTreeOptions* Value) {}
void TBaseVxTree::SetBiDiModeOverride(TBiDiMode Value) {}
void TBaseVxTree::SetCtl3D(bool Value) {}
void TBaseVxTree::SetBorderWidth(int32_t Value) {}
TVxPaintOptions TBaseVxTree::PaintOptions() const { return {}; }
TVxAnimationOptions TBaseVxTree::AnimationOptions() const { return {}; }
TVxAutoOptions TBaseVxTree::AutoOptions() const { return {}; }
TVxSelectionOptions TBaseVxTree::SelectionOptions() const { return {}; }
TVxMiscOptions TBaseVxTree::MiscOptions() const { return {}; }
void TBaseVxTree::ComputeHeaderRect() {}
TRect TBaseVxTree::BorderInsets() { return {}; }
TColumnIndex TBaseVxTree::MainColumn() const { return {}; }
bool TBaseVxTree::UsesColumns() const { return {}; }
bool TBaseVxTree::EditAllowed(PVxNode Node, TColumnIndex Column) { return {}; }
bool TBaseVxTree::FireOnGetCellIsEmpty(PVxNode Node, TColumnIndex Column) { return {}; }
void TBaseVxTree::HitZonesLeftToRight(THitInfo& HitInfo, int32_t Offset, int32_t Right, TAlignment Alignment) {}
void TBaseVxTree::HitZonesRightToLeft(THitInfo& HitInfo, int32_t Offset, int32_t Right, TAlignment Alignment) {}
TCheckState TBaseVxTree::NextCheckState(TCheckType CheckType, TCheckState CheckState) { return {}; }
void TBaseVxTree::FireOnAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, uint32_t Elements) {}
void TBaseVxTree::FireOnAfterCellPaint(TCanvas* Canvas, PVxNode Node, TColumnIndex Column, const TRect& CellRect) {}
void TBaseVxTree::FireOnAfterItemErase(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect) {}
void TBaseVxTree::FireOnAfterItemPaint(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect) {}
void TBaseVxTree::FireOnAfterPaint(TCanvas* Canvas) {}
bool TBaseVxTree::FireOnDragAllowed(PVxNode Node, TColumnIndex Column) { return {}; }
void TBaseVxTree::FireOnBeforeCellPaint(TCanvas* Canvas, PVxNode Node, TColumnIndex Column, const TRect& CellRect) {}
void TBaseVxTree::FireOnBeforeItemErase(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect, TColor& Color, TItemEraseAction& EraseAction) {}
bool TBaseVxTree::FireOnBeforeItemPaint(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect) { return {}; }
void TBaseVxTree::FireOnBeforePaint(TCanvas* Canvas) {}
void TBaseVxTree::FireOnEditing(PVxNode Node, TColumnIndex Column, bool& Allowed) {}
void TBaseVxTree::FireOnChange(PVxNode Node) {}
void TBaseVxTree::ApplyCheckStateAndNotify(PVxNode Node, TCheckState NewState) {}
void TBaseVxTree::FireOnChecked(PVxNode Node) {}
bool TBaseVxTree::FireOnChecking(PVxNode Node, TCheckState& NewState) { return {}; }
void TBaseVxTree::FireOnCollapsed(PVxNode Node) {}
bool TBaseVxTree::FireOnCollapsing(PVxNode Node) { return {}; }
void TBaseVxTree::FireOnColumnClick(TColumnIndex Column, TShiftState Shift) {}
void TBaseVxTree::FireOnColumnDblClick(TColumnIndex Column, TShiftState Shift) {}
void TBaseVxTree::ColumnResized(TColumnIndex Column) {}
int32_t TBaseVxTree::FireOnCompareNodes(PVxNode Node1, PVxNode Node2, TColumnIndex Column) { return {}; }
void TBaseVxTree::FireOnCreateDataObject(IDataObject*& DataObject) {}
void TBaseVxTree::FireOnCreateDragManager(IVxDragManager*& DragManager) {}
void TBaseVxTree::FireOnCreateEditor(PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink) {}
bool TBaseVxTree::FireOnDragOver(TObject* Source, TShiftState Shift, TDragState State, const TPoint& Pt, TDropMode Mode, int32_t& Effect) { return {}; }
void TBaseVxTree::FireOnDragDrop(TObject* Source, IDataObject* DataObject, const TFormatArray& Formats, TShiftState Shift, const TPoint& Pt, int32_t& Effect, TDropMode Mode) {}
void TBaseVxTree::FireOnExpanded(PVxNode Node) {}
bool TBaseVxTree::FireOnExpanding(PVxNode Node) { return {}; }
void TBaseVxTree::FireOnFocusChanged(PVxNode Node, TColumnIndex Column) {}
bool TBaseVxTree::FireOnFocusChanging(PVxNode OldNode, PVxNode NewNode, TColumnIndex OldColumn, TColumnIndex NewColumn) { return {}; }
void TBaseVxTree::ChangeFocusedNode(PVxNode Node, bool Ask) {}
void TBaseVxTree::FreeNodeMemory(PVxNode Node) {}
THintAnimationType TBaseVxTree::EffectiveHintAnimation() { return {}; }
void TBaseVxTree::FireOnGetCursor(TCursor& Cursor) {}
void TBaseVxTree::FireOnGetHeaderCursor(HCURSOR& Cursor) {}
void TBaseVxTree::FireOnGetImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted, int32_t& Index) {}
void TBaseVxTree::FireOnGetLineStyle(const void*& Bits) {}
int32_t TBaseVxTree::NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas) { return {}; }
TPopupMenu* TBaseVxTree::FireOnGetPopupMenu(PVxNode Node, TColumnIndex Column, const TPoint& Position) { return nullptr; }
void TBaseVxTree::FireOnGetUserClipboardFormats(TFormatEtcArray& Formats) {}
void TBaseVxTree::FireOnHeaderClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {}
void TBaseVxTree::FireOnHeaderDblClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {}
void TBaseVxTree::FireOnHeaderDragged(TColumnIndex Column, int32_t OldPosition) {}
void TBaseVxTree::FireOnHeaderDraggedOut(TColumnIndex Column, const TPoint& DropPosition) {}
bool TBaseVxTree::FireOnHeaderDragging(TColumnIndex Column) { return {}; }
void TBaseVxTree::FireOnHeaderDraw(TCanvas* Canvas, TVxTreeColumn* Column, const TRect& R, bool Hover, bool Pressed, TVxDropMarkMode DropMark) {}
void TBaseVxTree::FireOnHeaderDrawQueryElements(THeaderPaintInfo& PaintInfo, uint32_t& Elements) {}
void TBaseVxTree::FireOnHeaderMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {}
void TBaseVxTree::FireOnHeaderMouseMove(TShiftState Shift, int32_t X, int32_t Y) {}
void TBaseVxTree::FireOnHeaderMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {}
void TBaseVxTree::FireOnHotChange(PVxNode OldNode, PVxNode NewNode) {}
int32_t TBaseVxTree::FireOnIncrementalSearch(PVxNode Node, const std::u16string& SearchText) { return {}; }
void TBaseVxTree::FireOnInitChildren(PVxNode Node, uint32_t& ChildCount) {}
void TBaseVxTree::FireOnInitNode(PVxNode ParentNode, PVxNode Node, TVxNodeInitStates& InitialStates) {}
bool TBaseVxTree::FireOnKeyAction(uint16_t& CharCode, TShiftState& Shift) { return {}; }
void TBaseVxTree::FireOnLoadNode(PVxNode Node, TStream* Stream) {}
void TBaseVxTree::FireOnMeasureItem(TCanvas* Canvas, PVxNode Node, int32_t& NodeHeight) {}
void TBaseVxTree::FireOnNodeCopied(PVxNode Node) {}
bool TBaseVxTree::FireOnNodeCopying(PVxNode Node, PVxNode Target) { return {}; }
void TBaseVxTree::FireOnNodeMoved(PVxNode Node) {}
bool TBaseVxTree::FireOnNodeMoving(PVxNode Node, PVxNode Target) { return {}; }
bool TBaseVxTree::FireOnPaintBackground(TCanvas* Canvas, const TRect& R) { return {}; }
void TBaseVxTree::ShowNodePopupMenu(PVxNode Node, TColumnIndex Column, const TPoint& Position) {}
HRESULT TBaseVxTree::FireOnRenderOLEData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard) { return {}; }
void TBaseVxTree::FireOnResetNode(PVxNode Node) {}
void TBaseVxTree::FireOnSaveNode(PVxNode Node, TStream* Stream) {}
void TBaseVxTree::FireOnScroll(int64_t DeltaX, int64_t DeltaY) {}
bool TBaseVxTree::SetScrollOffset(int64_t X, int64_t Y, TVxScrollFlags Options, const TRect* ClipRect) { return {}; }
void TBaseVxTree::FireOnStructureChange(PVxNode Node, TChangeReason Reason) {}
void TBaseVxTree::FireOnUpdating(TVxUpdateState State) {}
TClass TBaseVxTree::ColumnClass() { return nullptr; }
TClass TBaseVxTree::HeaderClass() { return nullptr; }
TClass TBaseVxTree::OptionsClass() { return nullptr; }
void TBaseVxTree::TextInfo(PVxNode Node, TColumnIndex Column, TFont* Font, TRect& R, std::u16string& Text) {}
bool TBaseVxTree::HasPopupFor(PVxNode Node, TColumnIndex Column, const TPoint& Position) { return {}; }
void TBaseVxTree::NotifyMainColumnChanged() {}
void TBaseVxTree::FireOnGetNodeDataSize(int32_t& NodeDataSize) {}
void TBaseVxTree::NoteChange(PVxNode Node) {}
void TBaseVxTree::NoteStructureChange(PVxNode Node, TChangeReason Reason) {}
void TBaseVxTree::RecordPendingChange(PVxNode Node, TChangeReason Reason, bool Structure) {}
void TBaseVxTree::MarkSelectionCutOrCopy() {}
void TBaseVxTree::UnmarkCutOrCopy() {}
void TBaseVxTree::UpdateHotNode(int32_t X, int32_t Y) {}
void TBaseVxTree::SetHotNode(PVxNode Node) {}
void TBaseVxTree::EndWheelPanning() {}
void TBaseVxTree::StartWheelPanning(const TPoint& Position) {}
void TBaseVxTree::HandleMouseDown(TMessage& Message, THitInfo& HitInfo) {}
void TBaseVxTree::HandleMouseUp(TMessage& Message, const THitInfo& HitInfo) {}
void TBaseVxTree::HandleMouseDblClick(TMessage& Message, const THitInfo& HitInfo) {}
void TBaseVxTree::TrackMouseMove(TShiftState Shift, int32_t X, int32_t Y) {}
bool TBaseVxTree::ShouldCenterOnFocus() const { return {}; }
PVxNode TBaseVxTree::AllocateNode() { return nullptr; }
void TBaseVxTree::SetUpRootNode(size_t KeepBytes) {}
void TBaseVxTree::CompleteConstruction() {}
void TBaseVxTree::FreeNodeRecord(PVxNode Node) {}
void TBaseVxTree::CreateParams(TCreateParams& Params) {}
void TBaseVxTree::CreateWnd() {}
void TBaseVxTree::DestroyWnd() {}
void TBaseVxTree::Dispatch(TMessage& Message) {}
void TBaseVxTree::WndProc(TMessage& Message) {}
void TBaseVxTree::Paint() {}
void TBaseVxTree::Loaded() {}
void TBaseVxTree::Notification(TComponent* AComponent, TOperation Operation) {}
void TBaseVxTree::Resize() {}
LRESULT TBaseVxTree::DialogCode() { return {}; }
void TBaseVxTree::ChangeScaleOverride(int32_t M, int32_t D) {}
void TBaseVxTree::HandleKeyDown(TMessage& Message) {}
void TBaseVxTree::HandleKeyUp(TMessage& Message) {}
void TBaseVxTree::HandleChar(TMessage& Message) {}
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
void TBaseVxTree::HandleGetNextItem(TMessage& Message) {}
void TBaseVxTree::HandleGetItemRect(TMessage& Message) {}
void TBaseVxTree::HandleGetItem(TMessage& Message) {}
void TBaseVxTree::HandleNavigationKey(uint16_t Key, TShiftState Shift) {}
void TBaseVxTree::HandleOtherKey(uint16_t Key, TShiftState Shift) {}
void TBaseVxTree::ShowHelpFor(PVxNode Node) {}
bool TBaseVxTree::CacheEntryAtPosition(int64_t Y, PVxNode& Node, int64_t& Top) const { return {}; }
bool TBaseVxTree::CacheEntryForNode(PVxNode Node, PVxNode& Found, int64_t& Top) const { return {}; }
int32_t TBaseVxTree::ScrollPosToBar(int64_t Pos, int64_t Range) const { return {}; }
int64_t TBaseVxTree::BarToScrollPos(int32_t Bar, int64_t Range) const { return {}; }
void TBaseVxTree::InternalSetSelectedState(PVxNode Node, bool Selected) {}
void TBaseVxTree::InternalAddToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert, bool Notify) {}
bool TBaseVxTree::CanAddToSelection(PVxNode Node) const { return {}; }
void TBaseVxTree::InternalRemoveFromSelection(PVxNode Node, bool Notify) {}
void TBaseVxTree::PackSelection() {}
void TBaseVxTree::ResetRangeAnchor() {}
PVxNode TBaseVxTree::NodeAtTopOfClient() { return nullptr; }
void TBaseVxTree::RecomputeTriState(PVxNode Node, TCheckState NodeValue, bool& Result) {}
int32_t TBaseVxTree::ContentLeft(PVxNode Node, TColumnIndex Column) { return {}; }
void TBaseVxTree::ScrollByKeyboard(int64_t DX, int64_t DY) {}
void TCustomVxTreeOptions::SetAnimationOptions(TVxAnimationOptions Value) {}
void TCustomVxTreeOptions::SetAutoOptions(TVxAutoOptions Value) {}
void TCustomVxTreeOptions::SetMiscOptions(TVxMiscOptions Value) {}
void TCustomVxTreeOptions::SetPaintOptions(TVxPaintOptions Value) {}
void TCustomVxTreeOptions::SetSelectionOptions(TVxSelectionOptions Value) {}
void TCustomVxTreeOptions::AssignTo(TPersistent* Dest) {}
void TCustomStringTreeOptions::SetStringOptions(TVxStringOptions Value) {}
void TCustomStringTreeOptions::AssignTo(TPersistent* Dest) {}
void TVxColors::Assign(TPersistent* Source) {}
void TVxColors::SetIndexedColor(int32_t Index, TColor Value) {}
TColor TVxColors::DefaultColor(int32_t Index) { return {}; }
void TScrollBarOptions::Assign(TPersistent* Source) {}
TPersistent* TScrollBarOptions::GetOwner() const { return nullptr; }
void TScrollBarOptions::SetAlwaysVisible(bool Value) {}
void TScrollBarOptions::SetHorizontalIncrement(TVxScrollIncrement Value) {}
void TScrollBarOptions::SetScrollBars(TScrollStyle Value) {}
void TScrollBarOptions::SetScrollBarStyle(TScrollBarStyle Value) {}
void TScrollBarOptions::SetVerticalIncrement(TVxScrollIncrement Value) {}
void TBufferedString::Append(const std::string& S) {}
void TBufferedString::AppendLineBreak() {}
void TWideBufferedString::Append(const std::u16string& S) {}
void TWideBufferedString::AppendLineBreak() {}
TBaseVxTree::TStructureGuard::TStructureGuard(TBaseVxTree* Tree) : FTree(Tree) {}
TBaseVxTree::TStructureGuard::~TStructureGuard() {}

void AttachWorkerThread() {}
void DetachWorkerThread(TBaseVxTree* Tree) {}
TBaseVxTree* WorkerCurrentTree() { return nullptr; }
void SetUpTreeGlobals() {}
void TearDownTreeGlobals() {}
TCustomImageList* CheckImagesOf(TCheckImageKind Kind) { return nullptr; }
TRect NormalizeRect(const TRect& R) { return R; }
void SortNodeArray(TNodeArray& Array, int32_t Low, int32_t High) {}
COLORREF ColorToColorRef(TColor Color) { return 0; }
void BlendBitmaps(HDC Source, HDC Destination, const TRect& R, const TPoint& Target, int32_t Mode,
                  int32_t ConstantAlpha, int32_t Bias) {}
void BlendRowConstantAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count, int32_t ConstantAlpha,
                           int32_t Bias) {}
void BlendRowSourceAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count) {}
void BlendRowScaledAlpha(const uint8_t* Source, uint8_t* Destination, int32_t Count, int32_t ConstantAlpha) {}
void TintRow(uint8_t* Destination, int32_t Count, int32_t ConstantAlpha, uint32_t Color) {}
void DrawWideText(HDC DC, const char16_t* Text, int32_t Length, TRect& Bounds, uint32_t Format,
                  bool AdjustWidth) {}
std::u16string ShortenWideString(HDC DC, const std::u16string& S, int32_t Width, int32_t EllipsisWidth,
                                 bool RightToLeft) { return {}; }

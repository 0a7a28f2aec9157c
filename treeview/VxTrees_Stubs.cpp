// Stub bodies of the tree core, replaced part by part by the real operations.
#include <type_traits>

#include "classlib/ImageList.h"
#include "classlib/Strings.h"
#include "treeview/VxTrees.h"

void TBaseVxTree::SetExpanded(PVxNode Node, bool Value) {}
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
bool TBaseVxTree::EditAllowed(PVxNode Node, TColumnIndex Column) { return {}; }
bool TBaseVxTree::FireOnGetCellIsEmpty(PVxNode Node, TColumnIndex Column) { return {}; }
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
void TBaseVxTree::InternalSetSelectedState(PVxNode Node, bool Selected) {}
void TBaseVxTree::InternalAddToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert, bool Notify) {}
bool TBaseVxTree::CanAddToSelection(PVxNode Node) const { return {}; }
void TBaseVxTree::InternalRemoveFromSelection(PVxNode Node, bool Notify) {}
void TBaseVxTree::PackSelection() {}
void TBaseVxTree::ResetRangeAnchor() {}
PVxNode TBaseVxTree::NodeAtTopOfClient() { return nullptr; }
void TBaseVxTree::RecomputeTriState(PVxNode Node, TCheckState NodeValue, bool& Result) {}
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

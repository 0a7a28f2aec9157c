// Events: every event fires through one overridable operation; the delayed change
// notifications; the tree-state changes.
#include "classlib/Menus.h"
#include "platform/win32_uxtheme.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

// Holds the tree's states as bits of one atomic mask, collects change notifications and passes
// events to the handlers. NoteChange and NoteStructureChange record what changed through
// RecordPendingChange, then fire at once, start a timer or, during an update, leave the change
// pending; FireOnChange and FireOnStructureChange end the pending state. ForgetNode must run
// before a node's memory goes, so that no recorded pointer outlives it. Most firing operations set
// a default answer, call the handler if one is assigned and return what it left there.
uint64_t StatesToMask(const TVxTreeStates& S) {
  uint64_t M = 0;
  for (int I = 0; I <= tsCreatingWindow; ++I)
    if (S.Contains(static_cast<TVxTreeState>(I))) M |= uint64_t(1) << I;
  return M;
}

TVxTreeStates MaskToStates(uint64_t Mask) {
  TVxTreeStates S;
  for (int I = 0; I <= tsCreatingWindow; ++I)
    if (Mask & (uint64_t(1) << I)) S.Include(static_cast<TVxTreeState>(I));
  return S;
}

// The set is decoded from a single atomic load, so it is a consistent snapshot. Changing the
// returned copy does not change the tree.
TVxTreeStates TBaseVxTree::GetTreeStates() const { return MaskToStates(FStates.load(std::memory_order_acquire)); }

// Enters and leaves states in one step. The handler runs before the mask is written, so it still
// reads the old states, and it runs only if some bit really changes: entering a state that is
// already set reports nothing. A state named in both sets ends up cleared, because Leave is
// applied after Enter.
void TBaseVxTree::ChangeTreeStates(TVxTreeStates EnterStates, TVxTreeStates LeaveStates) {
  const uint64_t Enter = StatesToMask(EnterStates), Leave = StatesToMask(LeaveStates);
  const uint64_t Current = FStates.load(std::memory_order_acquire);
  // A tree being destroyed reports nothing but the freeing of its nodes.
  if (OnStateChange && !FDestroying && ((Enter & ~Current) | (Leave & Current)) != 0)
    OnStateChange(this, EnterStates, LeaveStates);
  // Only the window thread writes the states; the worker reads tsStopValidation.
  uint64_t Old = FStates.load(std::memory_order_acquire);
  // Old is loaded afresh because the handler above may have changed states itself; reusing Current
  // would undo that. A failed exchange puts the present mask into Old, and the new value is
  // computed again from it.
  while (!FStates.compare_exchange_weak(Old, (Old | Enter) & ~Leave, std::memory_order_acq_rel)) {}
}

// ---------------------------------------------------------------------------------------
// Change notifications.

void TBaseVxTree::RecordPendingChange(PVxNode Node, TChangeReason Reason, bool Structure) {
  if (Structure) {
    // A change is already waiting, so the two are merged. Stopping the timer makes the delay count
    // from the latest change.
    if (HasState(tsStructureChangePending)) {
      KillTreeTimer(StructureChangeTimer);
      // Two merged changes have no single reason, so a second real reason gives crAccumulated. A
      // change with crNoReason leaves the earlier reason standing.
      if (Reason != crNoReason) FLastStructureChangeReason = crAccumulated;
    } else {
      ChangeTreeStates({tsStructureChangePending}, {});
      FLastStructureChangeReason = Reason;
    }
    // The latest node wins; nodes of earlier merged changes are not kept.
    FLastStructureChangeNode = Node;
  } else {
    // Selection changes merge the same way but carry no reason: the pending state is entered once,
    // and later changes only stop the timer and replace the node.
    if (HasState(tsChangeEventPending))
      KillTreeTimer(ChangeTimer);
    else
      ChangeTreeStates({tsChangeEventPending}, {});
    FLastChangedNode = Node;
  }
}

// Reports a selection change, at once or after FChangeDelay. Each call restarts the delay: with 50
// ms, changes at 0 and 30 ms leave one timer, due at 80 ms instead of 50.
void TBaseVxTree::NoteChange(PVxNode Node) {
  if (FDestroying) return;
  RecordPendingChange(Node, crNoReason, false);
  // During an update the change is only recorded and stays pending; no timer is started.
  if (FUpdateCount > 0) return;
  // A zero delay or tsSynchronousChanges fires directly. So does a tree without a window handle,
  // since the timer is tied to the window.
  if (FChangeDelay == 0 || HasState(tsSynchronousChanges))
    FireOnChange(Node);
  else if (HandleAllocated())
    SetTimer(GetHandle(), ChangeTimer, FChangeDelay, nullptr);
  else
    FireOnChange(Node);
}

// Works like NoteChange, but fires with the recorded node and reason instead of the arguments. If
// a change with a reason was already pending, the handler therefore gets crAccumulated and not
// just the latest reason.
void TBaseVxTree::NoteStructureChange(PVxNode Node, TChangeReason Reason) {
  if (FDestroying) return;
  RecordPendingChange(Node, Reason, true);
  if (FUpdateCount > 0) return;
  if (FChangeDelay == 0 || HasState(tsSynchronousChanges))
    FireOnStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
  else if (HandleAllocated())
    SetTimer(GetHandle(), StructureChangeTimer, FChangeDelay, nullptr);
  else
    FireOnStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
}

// Clears each field here that still points to Node. Call it while Node->Parent can still be read,
// because the structure case climbs from there.
void TBaseVxTree::ForgetNode(PVxNode Node) {
  // A pending change that names a freed node reports the nearest surviving ancestor
  // (structure) or nothing in particular (selection) instead.
  if (FLastStructureChangeNode == Node) {
    // Ancestors marked nsDeleting are about to go as well and are skipped. If a node and its
    // parent are both being deleted, the grandparent is reported; reaching the root gives null.
    PVxNode P = Node->Parent;
    while (P != FRoot && P->Has(nsDeleting)) P = P->Parent;
    FLastStructureChangeNode = P == FRoot ? nullptr : P;
  }
  if (FLastChangedNode == Node) FLastChangedNode = nullptr;
  if (FDropTargetNode == Node) FDropTargetNode = nullptr;
  if (FLastSearchNode == Node) FLastSearchNode = nullptr;
  // The pending check states refer to FCheckNode, so they are dropped with it; otherwise a later
  // key or mouse release would act on a check with no node.
  if (FCheckNode == Node) {
    FCheckNode = nullptr;
    ChangeTreeStates({}, {tsCheckKeyPending, tsMouseCheckPending});
  }
  if (FRangeAnchor == Node) ResetRangeAnchor();
  // The focus is cleared directly, without firing a focus event for a node that is going away.
  if (FFocusedNode == Node) FFocusedNode = nullptr;
}

// Stops the timer first so that the same change is not reported twice. The handler still sees
// tsChangeEventPending, which is cleared together with the recorded node after it returns.
void TBaseVxTree::FireOnChange(PVxNode Node) {
  KillTreeTimer(ChangeTimer);
  if (OnChange) OnChange(this, Node);
  ChangeTreeStates({}, {tsChangeEventPending});
  FLastChangedNode = nullptr;
}

// Node and Reason are copies, so the record can be reset before the handler runs. A structure
// change made inside the handler then starts a new record instead of being merged into this one or
// wiped afterwards.
void TBaseVxTree::FireOnStructureChange(PVxNode Node, TChangeReason Reason) {
  KillTreeTimer(StructureChangeTimer);
  ChangeTreeStates({}, {tsStructureChangePending});
  FLastStructureChangeNode = nullptr;
  FLastStructureChangeReason = crNoReason;
  if (OnStructureChange) OnStructureChange(this, Node, Reason);
}

// ---------------------------------------------------------------------------------------
// Firing operations.

bool TBaseVxTree::EditAllowed(PVxNode Node, TColumnIndex Column) {
  // The tree's own conditions give the starting value, which then goes to OnEditing by reference.
  // The handler is asked even when the value is already false, and what it leaves is the result.
  bool Allowed = HasMiscOption(toEditable) && GetEnabled() && !IsReadOnly();
  FireOnEditing(Node, Column, Allowed);
  return Allowed;
}
// Without a handler a cell counts as empty.
bool TBaseVxTree::FireOnGetCellIsEmpty(PVxNode Node, TColumnIndex Column) {
  bool IsEmpty = true;
  if (OnGetCellIsEmpty) OnGetCellIsEmpty(this, Node, Column, IsEmpty);
  return IsEmpty;
}
// Gives the state that follows a user's check action. Both kinds of check box only toggle:
// chsMixed goes to chsChecked, and the user never reaches chsMixed this way. A radio button can
// only become checked, since another one has to be chosen to clear it, and a button springs back
// to unchecked.
TCheckState TBaseVxTree::NextCheckState(TCheckType CheckType, TCheckState CheckState) {
  switch (CheckType) {
    case chtTriStateCheckBox:
    case chtCheckBox: return CheckState == chsChecked ? chsUnchecked : chsChecked;
    case chtRadioButton: return chsChecked;
    case chtButton: return chsUnchecked;
    default: return chsMixed;
  }
}
// Header events pass the header as the sender, not the tree.
void TBaseVxTree::FireOnAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, uint32_t Elements) {
  if (OnAdvancedHeaderDraw) OnAdvancedHeaderDraw(FHeader.get(), PaintInfo, Elements);
}
void TBaseVxTree::FireOnAfterCellPaint(TCanvas* Canvas, PVxNode Node, TColumnIndex Column, const TRect& CellRect) {
  if (OnAfterCellPaint) OnAfterCellPaint(this, Canvas, Node, Column, CellRect);
}
void TBaseVxTree::FireOnAfterItemErase(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect) {
  if (OnAfterItemErase) OnAfterItemErase(this, Canvas, Node, ItemRect);
}
void TBaseVxTree::FireOnAfterItemPaint(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect) {
  if (OnAfterItemPaint) OnAfterItemPaint(this, Canvas, Node, ItemRect);
}
void TBaseVxTree::FireOnAfterPaint(TCanvas* Canvas) {
  if (OnAfterPaint) OnAfterPaint(this, Canvas);
}
// Dragging is refused unless a handler allows it, unlike the expand, collapse, copy and move
// questions, which default to yes.
bool TBaseVxTree::FireOnDragAllowed(PVxNode Node, TColumnIndex Column) {
  bool Allowed = false;
  if (OnDragAllowed) OnDragAllowed(this, Node, Column, Allowed);
  return Allowed;
}
void TBaseVxTree::FireOnBeforeCellPaint(TCanvas* Canvas, PVxNode Node, TColumnIndex Column, const TRect& CellRect) {
  if (OnBeforeCellPaint) OnBeforeCellPaint(this, Canvas, Node, Column, CellRect);
}
// Color and EraseAction are purely results: whatever the caller put there is overwritten with the
// tree's color and the default action before the handler sees them.
void TBaseVxTree::FireOnBeforeItemErase(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect, TColor& Color,
                                        TItemEraseAction& EraseAction) {
  Color = GetColor();
  EraseAction = eaDefault;
  if (OnBeforeItemErase) OnBeforeItemErase(this, Canvas, Node, ItemRect, Color, EraseAction);
}
bool TBaseVxTree::FireOnBeforeItemPaint(TCanvas* Canvas, PVxNode Node, const TRect& ItemRect) {
  bool CustomDraw = false;
  if (OnBeforeItemPaint) OnBeforeItemPaint(this, Canvas, Node, ItemRect, CustomDraw);
  return CustomDraw;
}
void TBaseVxTree::FireOnBeforePaint(TCanvas* Canvas) {
  if (OnBeforePaint) OnBeforePaint(this, Canvas);
}
void TBaseVxTree::FireOnEditing(PVxNode Node, TColumnIndex Column, bool& Allowed) {
  if (OnEditing) OnEditing(this, Node, Column, Allowed);
}
void TBaseVxTree::ApplyCheckStateAndNotify(PVxNode Node, TCheckState NewState) {
  // Node can be freed while its new state is being applied. The watch is therefore set up
  // beforehand and asked before Node is handed to OnChecked.
  TNodeWatch Watch(this, Node);
  if (ApplyCheckState(Node, NewState) && Watch.Alive()) FireOnChecked(Node);
}
void TBaseVxTree::FireOnChecked(PVxNode Node) {
  if (OnChecked) OnChecked(this, Node);
}
bool TBaseVxTree::FireOnChecking(PVxNode Node, TCheckState& NewState) {
  // A read-only tree refuses the check change without asking the handler.
  if (IsReadOnly()) return false;
  bool Allowed = true;
  if (OnChecking) OnChecking(this, Node, NewState, Allowed);
  return Allowed;
}
void TBaseVxTree::FireOnCollapsed(PVxNode Node) {
  if (OnCollapsed) OnCollapsed(this, Node);
}
bool TBaseVxTree::FireOnCollapsing(PVxNode Node) {
  bool Allowed = true;
  if (OnCollapsing) OnCollapsing(this, Node, Allowed);
  return Allowed;
}
void TBaseVxTree::FireOnColumnClick(TColumnIndex Column, TShiftState Shift) {
  if (OnColumnClick) OnColumnClick(this, Column, Shift);
}
void TBaseVxTree::FireOnColumnDblClick(TColumnIndex Column, TShiftState Shift) {
  if (OnColumnDblClick) OnColumnDblClick(this, Column, Shift);
}
void TBaseVxTree::ColumnResized(TColumnIndex Column) {
  // While loading or without a window there is nothing to measure, scroll or repaint, and
  // OnColumnResize is not fired either.
  if (GetComponentState().Contains(csLoading) || !HandleAllocated()) return;
  // The wrapping of multiline nodes depends on the column width, so their measured heights are
  // marked stale. Single-line nodes keep theirs.
  for (PVxNode Run = FirstInitializedNode(); Run; Run = NextInitializedNode(Run))
    if (Run->Has(nsMultiline)) Run->Exclude(nsHeightMeasured);
  UpdateHorizontalScrollBar(true);
  // With auto-spanning, text from a column further left can reach into this one, so a partial
  // repaint would not be enough. An invalid column gives no left edge to start from.
  if (HasAutoOption(toAutoSpanColumns) || !FHeader->GetColumns()->IsValidColumn(Column)) {
    Invalidate();
  } else {
    TRect R = GetClientRect();
    // Everything from the column's left edge to the right border moves. A column at 100 in a tree
    // scrolled by an FOffsetX of -30 is repainted from client position 70.
    R.left = static_cast<LONG>(FHeader->GetColumns()->Items(Column)->GetLeft() + FOffsetX);
    InvalidateRect(GetHandle(), &R, FALSE);
  }
  if (FHeader->GetColumns()->IsValidColumn(Column)) FHeader->Invalidate(FHeader->GetColumns()->Items(Column));
  // While a column is dragged wider the tree follows at once.
  if (FHeader->IsTrackingColumnWidth()) UpdateWindow(GetHandle());
  if (OnColumnResize) OnColumnResize(FHeader.get(), Column);
  // The editor is placed last, after the scroll bar update and the handler, both of which can move
  // the cell.
  if (HasState(tsEditorActive)) PositionEditor();
}
int32_t TBaseVxTree::FireOnCompareNodes(PVxNode Node1, PVxNode Node2, TColumnIndex Column) {
  int32_t Result = 0;
  if (OnCompareNodes) OnCompareNodes(this, Node1, Node2, Column, Result);
  return Result;
}
// The pointer is cleared first, so without a handler the caller gets null and not a stale value.
void TBaseVxTree::FireOnCreateDataObject(IDataObject*& DataObject) {
  DataObject = nullptr;
  if (OnCreateDataObject) OnCreateDataObject(this, DataObject);
}
void TBaseVxTree::FireOnCreateDragManager(IVxDragManager*& DragManager) {
  DragManager = nullptr;
  if (OnCreateDragManager) OnCreateDragManager(this, DragManager);
}
void TBaseVxTree::FireOnCreateEditor(PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink) {
  EditLink = nullptr;
  if (OnCreateEditor) {
    OnCreateEditor(this, Node, Column, EditLink);
    // A null link is an error only when a handler is assigned, because assigning one takes over
    // the choice of editor. Without a handler null is a normal answer.
    if (!EditLink) ReportTreeError(SEditLinkIsNil, hcTFEditLinkIsNil);
  }
}
// Accept starts as false, so a drop is refused until a handler agrees. Effect is not given a
// default here and keeps the caller's value unless the handler changes it.
bool TBaseVxTree::FireOnDragOver(TObject* Source, TShiftState Shift, TDragState State, const TPoint& Pt, TDropMode Mode,
                                 int32_t& Effect) {
  bool Accept = false;
  if (OnDragOver) OnDragOver(this, Source, Shift, State, Pt, Mode, Effect, Accept);
  return Accept;
}
void TBaseVxTree::FireOnDragDrop(TObject* Source, IDataObject* DataObject, const TFormatArray& Formats,
                                 TShiftState Shift, const TPoint& Pt, int32_t& Effect, TDropMode Mode) {
  if (OnDragDrop) OnDragDrop(this, Source, DataObject, Formats, Shift, Pt, Effect, Mode);
}
void TBaseVxTree::FireOnExpanded(PVxNode Node) {
  if (OnExpanded) OnExpanded(this, Node);
}
bool TBaseVxTree::FireOnExpanding(PVxNode Node) {
  bool Allowed = true;
  if (OnExpanding) OnExpanding(this, Node, Allowed);
  return Allowed;
}
void TBaseVxTree::FireOnFocusChanged(PVxNode Node, TColumnIndex Column) {
  if (OnFocusChanged) OnFocusChanged(this, Node, Column);
}
bool TBaseVxTree::FireOnFocusChanging(PVxNode OldNode, PVxNode NewNode, TColumnIndex OldColumn,
                                      TColumnIndex NewColumn) {
  bool Allowed = true;
  if (OnFocusChanging) OnFocusChanging(this, OldNode, NewNode, OldColumn, NewColumn, Allowed);
  return Allowed;
}
// Resolves hatSystemDefault to a concrete animation. Both flags start as FALSE, so a failed query
// ends as hatNone; animation on with fading off gives hatSlide.
THintAnimationType TBaseVxTree::EffectiveHintAnimation() {
  THintAnimationType Result = FHintAnimation;
  if (Result == hatSystemDefault) {
    BOOL Animation = FALSE, Fade = FALSE;
    SystemParametersInfo(SPI_GETTOOLTIPANIMATION, 0, &Animation, 0);
    SystemParametersInfo(SPI_GETTOOLTIPFADE, 0, &Fade, 0);
    Result = !Animation ? hatNone : Fade ? hatFade : hatSlide;
  }
  // This applies to a fade set explicitly as well as to one taken from the system: without MMX it
  // becomes a slide.
  if (Result == hatFade && !MMXAvailable) Result = hatSlide;
  return Result;
}
void TBaseVxTree::FireOnGetCursor(TCursor& Cursor) {
  if (OnGetCursor) OnGetCursor(this, Cursor);
}
void TBaseVxTree::FireOnGetHeaderCursor(HCURSOR& Cursor) {
  if (OnGetHeaderCursor) OnGetHeaderCursor(FHeader.get(), Cursor);
}
// Ghosted and Index get no default here. The caller must set them beforehand, since without a
// handler they come back unchanged.
void TBaseVxTree::FireOnGetImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted,
                                      int32_t& Index) {
  if (OnGetImageIndex) OnGetImageIndex(this, Node, Kind, Column, Ghosted, Index);
}
void TBaseVxTree::FireOnGetLineStyle(const void*& Bits) {
  if (OnGetLineStyle) OnGetLineStyle(this, Bits);
}
// The base tree has no content to measure, in line with TextInfo below, which returns empty text
// and an empty rectangle.
int32_t TBaseVxTree::NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas) { return 0; }
TPopupMenu* TBaseVxTree::FireOnGetPopupMenu(PVxNode Node, TColumnIndex Column, const TPoint& Position) {
  TPopupMenu* Menu = nullptr;
  if (!OnGetPopupMenu) return nullptr;
  // Outside any node the handler is asked once, with a null node and NoColumn, and there is no
  // parent to go on to.
  if (!Node || Node == FRoot) {
    bool AskParent = true;
    OnGetPopupMenu(this, nullptr, NoColumn, Position, AskParent, Menu);
    return Menu;
  }
  bool AskParent = true;
  // Climbs from the node towards the root until a menu is found or the handler clears AskParent.
  // If a node and its parent give none but the grandparent does, the grandparent's menu is
  // returned.
  for (PVxNode Run = Node; Run && Run != FRoot && !Menu && AskParent; Run = Run->Parent) {
    TNodeWatch Watch(this, Run);
    OnGetPopupMenu(this, Run, Column, Position, AskParent, Menu);
    // The handler may have freed Run, and the loop step would then read Run->Parent from freed
    // memory. A menu it supplied before that is still returned.
    if (!Watch.Alive()) break;
  }
  return Menu;
}
void TBaseVxTree::FireOnGetUserClipboardFormats(TFormatEtcArray& Formats) {
  if (OnGetUserClipboardFormats) OnGetUserClipboardFormats(this, Formats);
}
void TBaseVxTree::FireOnHeaderClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnHeaderClick) OnHeaderClick(FHeader.get(), Column, Button, Shift, X, Y);
}
void TBaseVxTree::FireOnHeaderDblClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int32_t X,
                                       int32_t Y) {
  if (OnHeaderDblClick) OnHeaderDblClick(FHeader.get(), Column, Button, Shift, X, Y);
}
void TBaseVxTree::FireOnHeaderDragged(TColumnIndex Column, int32_t OldPosition) {
  if (OnHeaderDragged) OnHeaderDragged(FHeader.get(), Column, OldPosition);
}
void TBaseVxTree::FireOnHeaderDraggedOut(TColumnIndex Column, const TPoint& DropPosition) {
  if (OnHeaderDraggedOut) OnHeaderDraggedOut(FHeader.get(), Column, DropPosition);
}
bool TBaseVxTree::FireOnHeaderDragging(TColumnIndex Column) {
  bool Allowed = true;
  if (OnHeaderDragging) OnHeaderDragging(FHeader.get(), Column, Allowed);
  return Allowed;
}
void TBaseVxTree::FireOnHeaderDraw(TCanvas* Canvas, TVxTreeColumn* Column, const TRect& R, bool Hover, bool Pressed,
                                   TVxDropMarkMode DropMark) {
  if (OnHeaderDraw) OnHeaderDraw(FHeader.get(), Canvas, Column, R, Hover, Pressed, DropMark);
}
void TBaseVxTree::FireOnHeaderDrawQueryElements(THeaderPaintInfo& PaintInfo, uint32_t& Elements) {
  if (OnHeaderDrawQueryElements) OnHeaderDrawQueryElements(FHeader.get(), PaintInfo, Elements);
}
void TBaseVxTree::FireOnHeaderMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnHeaderMouseDown) OnHeaderMouseDown(FHeader.get(), Button, Shift, X, Y);
}
void TBaseVxTree::FireOnHeaderMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnHeaderMouseMove) OnHeaderMouseMove(FHeader.get(), Shift, X, Y);
}
void TBaseVxTree::FireOnHeaderMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnHeaderMouseUp) OnHeaderMouseUp(FHeader.get(), Button, Shift, X, Y);
}
void TBaseVxTree::FireOnHotChange(PVxNode OldNode, PVxNode NewNode) {
  if (OnHotChange) OnHotChange(this, OldNode, NewNode);
}
// The result is 0 when no handler compares the node with the search text.
int32_t TBaseVxTree::FireOnIncrementalSearch(PVxNode Node, const std::u16string& SearchText) {
  int32_t Result = 0;
  if (OnIncrementalSearch) OnIncrementalSearch(this, Node, SearchText, Result);
  return Result;
}
// ChildCount goes in as the caller set it and stays so without a handler.
void TBaseVxTree::FireOnInitChildren(PVxNode Node, uint32_t& ChildCount) {
  if (OnInitChildren) OnInitChildren(this, Node, ChildCount);
}
void TBaseVxTree::FireOnInitNode(PVxNode ParentNode, PVxNode Node, TVxNodeInitStates& InitialStates) {
  if (OnInitNode) OnInitNode(this, ParentNode, Node, InitialStates);
}
bool TBaseVxTree::FireOnKeyAction(uint16_t& CharCode, TShiftState& Shift) {
  bool DoDefault = true;
  if (OnKeyAction) OnKeyAction(this, CharCode, Shift, DoDefault);
  return DoDefault;
}
void TBaseVxTree::FireOnLoadNode(PVxNode Node, TStream* Stream) {
  // The internal root is never shown to handlers: data belonging to the tree as a whole is
  // announced with a null node, here and in FireOnSaveNode.
  if (OnLoadNode) OnLoadNode(this, Node == FRoot ? nullptr : Node, Stream);
}
void TBaseVxTree::FireOnMeasureItem(TCanvas* Canvas, PVxNode Node, int32_t& NodeHeight) {
  if (OnMeasureItem) OnMeasureItem(this, Canvas, Node, NodeHeight);
}
void TBaseVxTree::FireOnNodeCopied(PVxNode Node) {
  if (OnNodeCopied) OnNodeCopied(this, Node);
}
bool TBaseVxTree::FireOnNodeCopying(PVxNode Node, PVxNode Target) {
  bool Allowed = true;
  if (OnNodeCopying) OnNodeCopying(this, Node, Target, Allowed);
  return Allowed;
}
void TBaseVxTree::FireOnNodeMoved(PVxNode Node) {
  if (OnNodeMoved) OnNodeMoved(this, Node);
}
bool TBaseVxTree::FireOnNodeMoving(PVxNode Node, PVxNode Target) {
  bool Allowed = true;
  if (OnNodeMoving) OnNodeMoving(this, Node, Target, Allowed);
  return Allowed;
}
bool TBaseVxTree::FireOnPaintBackground(TCanvas* Canvas, const TRect& R) {
  bool Handled = false;
  if (OnPaintBackground) OnPaintBackground(this, Canvas, R, Handled);
  return Handled;
}
void TBaseVxTree::ShowNodePopupMenu(PVxNode Node, TColumnIndex Column, const TPoint& Position) {
  TPopupMenu* Menu = FireOnGetPopupMenu(Node, Column, Position);
  if (!Menu) return;
  // The state is entered before Popup, so that it already holds while the menu is open.
  ChangeTreeStates({tsPopupMenuShown}, {});
  // A click may have started the delayed edit; left running, its timer could open an editor while
  // the menu is showing.
  KillTreeTimer(EditTimer);
  Menu->SetPopupComponent(this);
  // Position is in client coordinates, as the handler got it, but Popup expects screen
  // coordinates.
  const TPoint P = ClientToScreen(Position);
  Menu->Popup(P.x, P.y);
}
HRESULT TBaseVxTree::FireOnRenderOLEData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard) {
  // Without a handler the format counts as not rendered, so the caller sees a failure.
  HRESULT Result = E_FAIL;
  if (OnRenderOLEData) OnRenderOLEData(this, FormatEtcIn, Medium, ForClipboard, Result);
  return Result;
}
void TBaseVxTree::FireOnResetNode(PVxNode Node) {
  if (OnResetNode) OnResetNode(this, Node);
}
void TBaseVxTree::FireOnSaveNode(PVxNode Node, TStream* Stream) {
  if (OnSaveNode) OnSaveNode(this, Node == FRoot ? nullptr : Node, Stream);
}
void TBaseVxTree::FireOnScroll(int64_t DeltaX, int64_t DeltaY) {
  if (OnScroll) OnScroll(this, DeltaX, DeltaY);
}
void TBaseVxTree::FireOnUpdating(TVxUpdateState State) {
  if (OnUpdating) OnUpdating(this, State);
}
TClass TBaseVxTree::ColumnClass() { return TVxTreeColumn::StaticClass(); }
TClass TBaseVxTree::HeaderClass() { return TVxHeader::StaticClass(); }
TClass TBaseVxTree::OptionsClass() { return TCustomVxTreeOptions::StaticClass(); }
// Text and R are always reset, so the caller never keeps values from another cell. Font may be
// null when only the text is wanted.
void TBaseVxTree::TextInfo(PVxNode Node, TColumnIndex Column, TFont* Font, TRect& R, std::u16string& Text) {
  Text.clear();
  R = TRect{0, 0, 0, 0};
  if (Font) Font->Assign(GetFont());
}
bool TBaseVxTree::HasPopupFor(PVxNode Node, TColumnIndex Column, const TPoint& Position) {
  // A menu assigned to the tree settles the question without firing an event. Otherwise
  // OnGetPopupMenu runs just to find out, so its handler can be called again when the menu is
  // really shown.
  return GetPopupMenu() != nullptr || FireOnGetPopupMenu(Node, Column, Position) != nullptr;
}
void TBaseVxTree::NotifyMainColumnChanged() { AbortEditing(); }
void TBaseVxTree::FireOnGetNodeDataSize(int32_t& NodeDataSize) {
  // Zero means that nodes carry no user data unless a handler asks for some.
  NodeDataSize = 0;
  if (OnGetNodeDataSize) OnGetNodeDataSize(this, NodeDataSize);
}
void TBaseVxTree::MarkSelectionCutOrCopy() {
  // Spares the walk over the whole tree when nothing is selected.
  if (FSelectionCount == 0) return;
  for (PVxNode Run = FRoot->FirstChild; Run; Run = NextNodeUninitialized(Run))
    if (Run->Has(nsSelected) && !Run->Has(nsDisabled)) Run->Include(nsCutOrCopy);
}
void TBaseVxTree::UnmarkCutOrCopy() {
  // Every node is visited, not just the selected ones, because the selection may have changed
  // since the nodes were marked.
  for (PVxNode Run = FRoot->FirstChild; Run; Run = NextNodeUninitialized(Run)) Run->Exclude(nsCutOrCopy);
  ChangeTreeStates({}, {tsCutPending, tsCopyPending});
  Invalidate();
}

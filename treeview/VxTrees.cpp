// The tree view: construction and destruction, settings, update suspension and the
// option, colour and scroll-bar objects.
#include "treeview/VxTrees.h"

#include <algorithm>

#include "classlib/ImageList.h"
#include "classlib/Strings.h"
#include "platform/win32_user.h"
#include "treeview/ThemeSrv.h"
#include "treeview/VxTrees_Internal.h"

// Builds and tears down the tree control, applies its settings and brackets bulk changes. A
// typical setter leaves early on an unchanged value, stores a new one, and then repaints, rebuilds
// bitmaps or recreates the window only as far as the tree is loaded and has a window. The option,
// colour and scroll-bar objects belong to the tree and act on it through FOwner. SuspendUpdates
// and ResumeUpdates nest through FUpdateCount, and the outermost resume catches up on postponed
// work. ShutDown runs once per tree and sets FDestroying, which other methods test before they
// repaint or fire events.
KLV_CLASS_IMPL(TBaseVxTree)
KLV_CLASS_IMPL(TCustomVxTreeOptions)
KLV_CLASS_IMPL(TCustomStringTreeOptions)
KLV_CLASS_IMPL(TStringTreeOptions)
KLV_CLASS_IMPL(TVxColors)
KLV_CLASS_IMPL(TScrollBarOptions)
KLV_CLASS_IMPL(EVxTreeError)

// ---------------------------------------------------------------------------------------
// Construction and destruction.

TBaseVxTree::TBaseVxTree(TComponent* AOwner) : TCustomControl(AOwner) {
  // The first tree in the process sets up the shared resources, before CheckImagesOf is asked for
  // an image list below.
  if (!TreeGlobalsReady) SetUpTreeGlobals();
  FControlStyle.Exclude(csSetCaption);
  FControlStyle += TControlStyle{csCaptureMouse, csOpaque, csReplicatable, csDisplayDragImage, csReflector};
  // The fields are written directly because there is no window yet on which the setters could act.
  FWidth = 200;
  FHeight = 100;
  FTabStop = true;
  FParentColor = false;
  FColor = clWindow;
  FScrollBarOptions = std::make_unique<TScrollBarOptions>(this);
  FHeader = std::make_unique<TVxHeader>(this);
  FColors = std::make_unique<TVxColors>(this);
  FBackground = std::make_unique<TPicture>();
  FPlusBM = std::make_unique<TBitmap>();
  FMinusBM = std::make_unique<TBitmap>();
  FClipboardFormats = std::make_unique<TClipboardFormats>(this);
  // The option queries read through FOptions without a null check, so nothing before this line may
  // call them.
  FOptions = std::make_unique<TCustomVxTreeOptions>(this);
  FFocusedColumn = NoColumn;
  FLastSelectionLevel = -1;
  FCheckImages = CheckImagesOf(ckLightCheck);
  FTempNodeCache.reserve(1);
  // Paired with DetachWorkerThread in ShutDown.
  AttachWorkerThread();
  CompleteConstruction();
}

TBaseVxTree::~TBaseVxTree() {
  // BeforeDestruction ran for a tree freed through Free; a plain delete lands here.
  if (!FDestroying) ShutDown();
  // The root record is a raw memory block, hence free instead of delete. It goes last, after
  // ShutDown has removed the nodes below it.
  std::free(FRoot);
  FRoot = nullptr;
}

// Runs while the object is still complete, so the virtual calls made by ShutDown, such as
// DeleteAllNodes, reach the overrides of derived trees. From the destructor they would reach only
// this class's versions.
void TBaseVxTree::BeforeDestruction() {
  ShutDown();
  TCustomControl::BeforeDestruction();
}

void TBaseVxTree::ShutDown() {
  if (FDestroying) return;
  // Set before the other steps, so that whatever they call already sees a dying tree:
  // SuspendUpdates and ResumeUpdates, for example, then leave out their painting work.
  FDestroying = true;
  // Lifted so that a read-only setting cannot stand in the way of deleting the nodes.
  FOptions->FMiscOptions.Exclude(toReadOnly);
  // The worker thread walks the node records, so it has to stop before DeleteAllNodes frees them.
  HaltCacheValidation();
  EndWheelPanning();
  CancelEditing();
  DeleteAllNodes();
  DetachWorkerThread(this);
  if (HandleAllocated()) {
    KillTreeTimer(ChangeTimer);
    KillTreeTimer(StructureChangeTimer);
  }
  FValidationWindow.store(nullptr, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------
// Option queries.

TVxPaintOptions TBaseVxTree::PaintOptions() const { return FOptions->GetPaintOptions(); }
TVxAnimationOptions TBaseVxTree::AnimationOptions() const { return FOptions->GetAnimationOptions(); }
TVxAutoOptions TBaseVxTree::AutoOptions() const { return FOptions->GetAutoOptions(); }
TVxSelectionOptions TBaseVxTree::SelectionOptions() const { return FOptions->GetSelectionOptions(); }
TVxMiscOptions TBaseVxTree::MiscOptions() const { return FOptions->GetMiscOptions(); }

// ---------------------------------------------------------------------------------------
// Update suspension.

void TBaseVxTree::SuspendUpdates() {
  if (!FDestroying) {
    // Only the outermost call stops painting and reports usBegin; nested calls report usUpdate.
    // The event fires before the count goes up, so a handler of the outermost call still reads an
    // update count of 0.
    if (FUpdateCount > 0) {
      FireOnUpdating(usUpdate);
    } else {
      FireOnUpdating(usBegin);
      SwitchRedraw(true);
    }
  }
  // Counted for a dying tree too, which keeps each ResumeUpdates matched with its SuspendUpdates.
  ++FUpdateCount;
  ChangeTreeStates({tsUpdating}, {});
}

void TBaseVxTree::ResumeUpdates() {
  // The count never falls below 0. A surplus call finds tsUpdating already left, so it skips the
  // catch-up work but still reports usEnd.
  if (FUpdateCount > 0) --FUpdateCount;
  if (FDestroying) return;
  if (FUpdateCount == 0 && HasState(tsUpdating)) {
    // Operations inside the bracket may only have marked the hidden-children flags as stale; they
    // are recomputed once here, before the steps that follow.
    if (HasState(tsHiddenFlagsPending)) {
      RecomputeHiddenChildren();
      ChangeTreeStates({}, {tsHiddenFlagsPending});
    }
    ChangeTreeStates({}, {tsUpdating});
    PackSelection();
    StartCacheValidation();
    if (HandleAllocated()) RefreshScrollBars(true);
    // Changes held back during the bracket are reported once, with the node and reason recorded
    // last, instead of once per change.
    if (HasState(tsStructureChangePending)) FireOnStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
    if (HasState(tsChangeEventPending)) FireOnChange(FLastChangedNode);
    // The count is tested again because a handler of the events above may have called
    // SuspendUpdates.
    if (HasAutoOption(toAutoSort) && FUpdateCount == 0)
      SortAllNodes(FHeader->GetSortColumn(), FHeader->GetSortDirection(), true);
    // Painting comes back only after sorting, so no half-sorted state shows. Turning redraw on
    // does not repaint by itself, hence the Invalidate that follows.
    SwitchRedraw(false);
    if (HandleAllocated()) Invalidate();
  }
  FireOnUpdating(FUpdateCount == 0 ? usEnd : usUpdate);
}

void TBaseVxTree::SwitchRedraw(bool Updating) {
  // A hidden tree is left out because the default handling of WM_SETREDRAW with TRUE gives the
  // window its visible style, which would make the tree appear.
  if (GetVisible() && HandleAllocated()) SendMessage(GetHandle(), WM_SETREDRAW, Updating ? FALSE : TRUE, 0);
}

void TBaseVxTree::KillTreeTimer(UINT_PTR ID) {
  if (HandleAllocated()) KillTimer(GetHandle(), ID);
}

// ---------------------------------------------------------------------------------------
// Copying settings, legacy options, edit actions.

void TBaseVxTree::CopyPropertiesFrom(TPersistent* Source) {
  auto* S = dynamic_cast<TBaseVxTree*>(Source);
  // A source that is not a tree goes to the class library's assignment, and so does any source
  // when this tree is read-only.
  if (!S || IsReadOnly()) {
    TCustomControl::Assign(Source);
    return;
  }
  // Going through the setters gives each changed value its usual effects, such as a repaint or a
  // new window.
  SetAlign(S->GetAlign());
  SetAnchors(S->GetAnchors());
  SetAutoScrollDelay(S->GetAutoScrollDelay());
  SetAutoScrollInterval(S->GetAutoScrollInterval());
  SetBackground(S->GetBackground());
  SetBiDiModeOverride(S->GetBiDiMode());
  SetBorderStyle(S->GetBorderStyle());
  SetBorderWidth(S->GetBorderWidth());
  SetChangeDelay(S->GetChangeDelay());
  SetCheckImageKind(S->GetCheckImageKind());
  SetColor(S->GetColor());
  SetColors(S->GetColors());
  SetCtl3D(S->GetCtl3D());
  SetDefaultNodeHeight(S->GetDefaultNodeHeight());
  SetDefaultPasteMode(static_cast<TVxNodeAttachMode>(S->GetDefaultPasteMode()));
  SetDragImageKind(S->GetDragImageKind());
  SetDragMode(S->GetDragMode());
  SetEnabled(S->GetEnabled());
  SetFont(S->GetFont());
  SetHeader(S->GetHeader());
  SetHintAnimation(S->GetHintAnimation());
  SetHintMode(S->GetHintMode());
  SetHotCursor(S->GetHotCursor());
  // The image list is shared with the source, not copied: SetImages stores the pointer and asks to
  // be told when the list is freed.
  SetImages(S->GetImages());
  SetIndent(S->GetIndent());
  SetMargin(S->GetMargin());
  SetNodeAlignment(S->GetNodeAlignment());
  // The data size comes before the root node count below, so that nodes created for that count
  // have room for their user data.
  SetNodeDataSize(S->GetNodeDataSize());
  SetTreeOptions(S->GetTreeOptions());
  SetParentColor(S->GetParentColor());
  SetParentFont(S->GetParentFont());
  SetParentShowHint(S->GetParentShowHint());
  SetPopupMenu(S->GetPopupMenu());
  SetRootNodeCount(S->GetRootNodeCount());
  SetScrollBarOptions(S->GetScrollBarOptions());
  SetShowHint(S->GetShowHint());
  SetStateImages(S->GetStateImages());
  SetTabStop(S->GetTabStop());
  SetVisible(S->GetVisible());
  SetSelectionCurveRadius(S->GetSelectionCurveRadius());
  SetSelectionBlendFactor(S->GetSelectionBlendFactor());
}

void TBaseVxTree::ReadOldOptions(const std::vector<std::string>& ElementNames, bool IsSet) {
  // With nothing to read, the current options stay untouched.
  if (!IsSet) return;
  struct TMap {
    const char* Name;
    int Set;  // 0 animation, 1 auto, 2 misc, 3 paint, 4 selection
    int Bit;
  };
  // Bit is a position within the enumeration that Set selects, so it means nothing alone: 4 is
  // toAutoSort in set 1 but toMiddleClickSelect in set 4.
  static const TMap Map[] = {
      {"voAcceptOLEDrop", 2, toAcceptOLEDrop},
      {"voAnimatedToggle", 0, toAnimatedToggle},
      {"voAutoDropExpand", 1, toAutoDropExpand},
      {"voAutoExpand", 1, toAutoExpand},
      {"voAutoScroll", 1, toAutoScroll},
      {"voAutoSort", 1, toAutoSort},
      {"voAutoSpanColumns", 1, toAutoSpanColumns},
      {"voAutoTristateTracking", 1, toAutoTristateTracking},
      {"voCheckSupport", 2, toCheckSupport},
      {"voDisableDrawSelection", 4, toDisableDrawSelection},
      {"voEditable", 2, toEditable},
      {"voExtendedFocus", 4, toExtendedFocus},
      {"voFullRowSelect", 4, toFullRowSelect},
      {"voGridExtensions", 2, toGridExtensions},
      {"voHideFocusRect", 3, toHideFocusRect},
      {"voHideSelection", 3, toHideSelection},
      {"voHotTrack", 3, toHotTrack},
      {"voInitOnSave", 2, toInitOnSave},
      {"voLevelSelectConstraint", 4, toLevelSelectConstraint},
      {"voMiddleClickSelect", 4, toMiddleClickSelect},
      {"voMultiSelect", 4, toMultiSelect},
      {"voPopupMode", 3, toPopupMode},
      {"voRightClickSelect", 4, toRightClickSelect},
      {"voShowBackground", 3, toShowBackground},
      {"voShowButtons", 3, toShowButtons},
      {"voShowDropmark", 3, toShowDropmark},
      {"voShowHorzGridLines", 3, toShowHorzGridLines},
      {"voShowRoot", 3, toShowRoot},
      {"voShowTreeLines", 3, toShowTreeLines},
      {"voShowVertGridLines", 3, toShowVertGridLines},
      {"voSiblingSelectConstraint", 4, toSiblingSelectConstraint},
      {"voToggleOnDblClick", 2, toToggleOnDblClick},
  };
  // The sets start empty, so an option that the list does not name ends up off, even one that the
  // options constructor had switched on.
  TVxAnimationOptions Animation;
  TVxAutoOptions Auto;
  TVxMiscOptions Misc;
  TVxPaintOptions Paint;
  TVxSelectionOptions Selection;
  for (const std::string& Name : ElementNames) {
    // An empty name ends the list; names after it are ignored. A name that is not in the table is
    // skipped without an error.
    if (Name.empty()) break;
    for (const TMap& M : Map) {
      if (Name != M.Name) continue;
      switch (M.Set) {
        case 0: Animation.Include(static_cast<TVxAnimationOption>(M.Bit)); break;
        case 1: Auto.Include(static_cast<TVxAutoOption>(M.Bit)); break;
        case 2: Misc.Include(static_cast<TVxMiscOption>(M.Bit)); break;
        case 3: Paint.Include(static_cast<TVxPaintOption>(M.Bit)); break;
        default: Selection.Include(static_cast<TVxSelectionOption>(M.Bit)); break;
      }
    }
  }
  // Written past the setters, so reading old options neither repaints, recreates the window nor
  // clears the selection.
  FOptions->FAnimationOptions = Animation;
  FOptions->FAutoOptions = Auto;
  FOptions->FMiscOptions = Misc;
  FOptions->FPaintOptions = Paint;
  FOptions->FSelectionOptions = Selection;
}

bool TBaseVxTree::PerformEditAction(TVxEditAction Action) {
  switch (Action) {
    case eaSelectAll: SelectAll(false); return true;
    case eaCopy: CopySelectionToClipboard(); return true;
    default: break;
  }
  // Selecting and copying were dealt with above because they leave the nodes alone. The remaining
  // actions alter the tree; when it is read-only they do nothing but still count as handled.
  if (IsReadOnly()) return true;
  switch (Action) {
    case eaCut: CutSelectionToClipboard(); break;
    case eaPaste: PasteFromOleClipboard(); break;
    case eaDelete: DeleteSelectedNodes(); break;
    default: break;
  }
  return true;
}

bool TBaseVxTree::RefreshEditAction(TVxEditAction Action, bool& Enabled) {
  // Without the focus the tree does not answer for the action: the result is false and Enabled
  // keeps its value.
  if (!Focused()) return false;
  switch (Action) {
    case eaCut:
    // Copying takes both a selected node and at least one clipboard format to offer.
    case eaCopy: Enabled = FSelectionCount > 0 && FClipboardFormats->GetCount() > 0; return true;
    case eaDelete: Enabled = FSelectionCount > 0; return true;
    case eaPaste: Enabled = true; return true;
    case eaSelectAll: Enabled = HasSelectionOption(toMultiSelect) && FVisibleCount > 0; return true;
  }
  return false;
}

bool TBaseVxTree::AcceptsFocus() const {
  if (GetComponentState().Contains(csDesigning)) return true;
  // Only the enclosing form is examined; the enabled and visible settings of the tree itself are
  // not consulted.
  TCustomForm* Form = GetParentForm();
  if (Form) {
    auto* C = reinterpret_cast<TControl*>(Form);
    if (!C->GetEnabled() || !C->GetVisible()) return false;
  }
  return true;
}

void TBaseVxTree::ImageListChanged(TObject* Sender) {
  if (!FDestroying) Invalidate();
}

bool TBaseVxTree::EditNodeCell(PVxNode Node, TColumnIndex Column) {
  Assert(Node != nullptr, "Node must not be nil.");
  Assert(Column >= NoColumn && Column < FHeader->GetColumns()->Count(),
         "Column must be a valid column index (-1 if no header is shown).");
  // An editor that is already open stays on its node and gives true, whatever cell was asked for.
  // A read-only tree without an open editor gives false.
  if (HasState(tsEditorActive) || IsReadOnly()) return HasState(tsEditorActive);
  SetFocusedNode(Node);
  // The focus change can be refused, so editing goes on only if the node really received the
  // focus.
  if (FFocusedNode == Node && EditAllowed(Node, Column)) {
    FEditColumn = Column;
    if (!Node->Has(nsInitialized)) InitializeNode(Node);
    StartEditing();
  }
  // Read from the state instead of assumed, since StartEditing may end without an open editor.
  return HasState(tsEditorActive);
}

// True means that no edit stands in the way any more, which includes a tree without a window or
// without an edit. An edit still waiting to start counts as well, so it is dropped before its
// editor appears.
bool TBaseVxTree::CancelEditing() {
  if (!HandleAllocated()) return true;
  if (HasState(tsEditorActive) || HasState(tsEditStartPending)) return AbortEditing();
  return true;
}

// The counterpart of CancelEditing: it finishes the edit through FinishEditing, where the other
// gives it up through AbortEditing.
bool TBaseVxTree::EndEditing() {
  if (HasState(tsEditorActive) || HasState(tsEditStartPending)) return FinishEditing();
  return true;
}

// ---------------------------------------------------------------------------------------
// Setters.

namespace {
// While the form is being read, most setters only store their value, since further settings are
// still to come.
bool IsLoading(const TComponent* C) { return C->GetComponentState().Contains(csLoading); }
}  // namespace

void TBaseVxTree::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  if (!IsLoading(this)) Invalidate();
}

void TBaseVxTree::SetAnimationDuration(uint32_t Value) {
  FAnimationDuration = Value;
  TVxAnimationOptions A = FOptions->GetAnimationOptions();
  // The duration and toAnimatedToggle are kept in step: 0 switches the option off, and any other
  // value, such as 200, switches it on.
  if (Value == 0)
    A.Exclude(toAnimatedToggle);
  else
    A.Include(toAnimatedToggle);
  FOptions->SetAnimationOptions(A);
}

void TBaseVxTree::SetBackground(TPicture* Value) {
  // The tree keeps its own picture object and takes over the contents of Value.
  FBackground->Assign(Value);
  Invalidate();
}

void TBaseVxTree::SetBackgroundOffset(int32_t Index, int32_t Value) {
  // Index 0 is the horizontal offset; any other index is taken as the vertical one.
  int32_t& Field = Index == 0 ? FBackgroundOffsetX : FBackgroundOffsetY;
  if (Field == Value) return;
  Field = Value;
  Invalidate();
}

void TBaseVxTree::SetBorderStyle(TBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The border is settled when the window is created, so an existing window has to be made anew.
  if (HandleAllocated()) RecreateWnd();
}

void TBaseVxTree::SetBorderWidth(int32_t Value) {
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TBaseVxTree::SetCtl3D(bool Value) {
  if (Value == FCtl3D) return;
  FCtl3D = Value;
  // The 3D look matters only for a single-line border, so without one the window can stay.
  if (FBorderStyle == bsSingle && HandleAllocated()) RecreateWnd();
}

void TBaseVxTree::SetButtonFillMode(TVxButtonFillMode Value) {
  if (Value == FButtonFillMode) return;
  FButtonFillMode = Value;
  if (!IsLoading(this)) {
    // Only the button pictures depend on the fill mode, so the line pattern is not rebuilt.
    // SetLineStyle does the reverse.
    PrepareBitmaps(true, false);
    if (HandleAllocated()) Invalidate();
  }
}

void TBaseVxTree::SetButtonStyle(TVxButtonStyle Value) {
  if (Value == FButtonStyle) return;
  FButtonStyle = Value;
  if (!IsLoading(this)) {
    PrepareBitmaps(true, false);
    if (HandleAllocated()) Invalidate();
  }
}

void TBaseVxTree::SetCheckImageKind(TCheckImageKind Value) {
  if (Value == FCheckImageKind) return;
  FCheckImageKind = Value;
  // With ckCustom this may be null, until SetCustomCheckImages supplies a list.
  FCheckImages = Value == ckCustom ? FCustomCheckImages : CheckImagesOf(Value);
  // During a suspended update the repaint is left out, because the outermost ResumeUpdates
  // invalidates the tree anyway.
  if (HandleAllocated() && FUpdateCount == 0 && !IsLoading(this)) InvalidateRect(GetHandle(), nullptr, FALSE);
}

void TBaseVxTree::SetClipboardFormats(TStrings* Value) {
  FClipboardFormats->Clear();
  // A null Value simply leaves the list empty.
  if (Value)
    for (int32_t I = 0; I < Value->GetCount(); ++I) FClipboardFormats->Add(Value->Get(I));
}

// This setter and the next three copy into objects the tree owns; the object passed in stays with
// the caller.
void TBaseVxTree::SetColors(TVxColors* Value) { FColors->Assign(Value); }
void TBaseVxTree::SetHeader(TVxHeader* Value) { FHeader->Assign(Value); }
void TBaseVxTree::SetScrollBarOptions(TScrollBarOptions* Value) { FScrollBarOptions->Assign(Value); }
void TBaseVxTree::SetTreeOptions(TCustomVxTreeOptions* Value) { FOptions->Assign(Value); }

void TBaseVxTree::SetCustomCheckImages(TCustomImageList* Value) {
  if (Value == FCustomCheckImages) return;
  if (FCustomCheckImages) {
    // The tree does not own the list. The free notification lets Notification drop the pointer
    // when the list is destroyed, so the old registration ends before another list is stored.
    FCustomCheckImages->RemoveFreeNotification(this);
    // FCheckImages can point to the same list and must not outlive the reference.
    if (FCheckImages == FCustomCheckImages) FCheckImages = nullptr;
  }
  FCustomCheckImages = Value;
  if (Value) {
    Value->FreeNotification(this);
    // For any other kind the custom list is only remembered; SetCheckImageKind picks it up when
    // the kind becomes ckCustom.
    if (FCheckImageKind == ckCustom) FCheckImages = Value;
  }
  if (!IsLoading(this)) Invalidate();
}

void TBaseVxTree::SetDefaultNodeHeight(uint32_t Value) {
  // 0 stands for the standard height of 18.
  if (Value == 0) Value = 18;
  if (Value == FDefaultNodeHeight) return;
  // Holds back cache validation while the heights change, so the worker thread does not add up a
  // mixture of old and new values.
  TStructureGuard Guard(this);
  // Signed, because the height can shrink: going from 24 to 18 gives -6, which unsigned arithmetic
  // would turn into a huge number.
  const int64_t Delta = static_cast<int64_t>(Value) - FDefaultNodeHeight;
  FDefaultNodeHeight = Value;
  // ChangeScaleOverride reads this mark: while loading, it scales only a tree whose default height
  // was set.
  ChangeTreeStates({tsScaleNeeded}, {});
  // The root's own row is part of its total, so the total moves by the same difference. Existing
  // nodes keep their heights; going from 18 to 24 adds 6 in all, not 6 per node.
  FRoot->TotalHeight = static_cast<uint64_t>(static_cast<int64_t>(FRoot->TotalHeight) + Delta);
  // The record holds the row height in 16 bits, so 70000 is stored as 65535 instead of wrapping to
  // 4464.
  FRoot->NodeHeight = static_cast<uint16_t>(std::min<uint32_t>(Value, 65535));
  InvalidateCache();
  if (FUpdateCount == 0 && HandleAllocated() && !IsLoading(this)) {
    StartCacheValidation();
    RefreshScrollBars(true);
    if (FFocusedNode) BringNodeIntoView(FFocusedNode, HasSelectionOption(toCenterScrollIntoView), true);
    Invalidate();
  }
}

void TBaseVxTree::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (Value) Value->FreeNotification(this);
  if (!IsLoading(this)) Invalidate();
}

void TBaseVxTree::SetStateImages(TCustomImageList* Value) {
  if (Value == FStateImages) return;
  if (FStateImages) FStateImages->RemoveFreeNotification(this);
  FStateImages = Value;
  if (Value) Value->FreeNotification(this);
  if (HandleAllocated() && !IsLoading(this)) Invalidate();
}

void TBaseVxTree::SetIncrementalSearch(TVxIncrementalSearch Value) {
  if (Value == FIncrementalSearch) return;
  FIncrementalSearch = Value;
  // Switching the search off also ends one in progress: without its timer, typed text and last
  // hit, a later search starts afresh.
  if (Value == isNone) {
    KillTreeTimer(SearchTimer);
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
  }
}

void TBaseVxTree::SetIndent(uint32_t Value) {
  if (Value == FIndent) return;
  FIndent = Value;
  if (!IsLoading(this) && FUpdateCount == 0 && HandleAllocated()) {
    // The indent shifts the nodes sideways and so changes the width to scroll over, which is why
    // the scroll bars are refreshed before the repaint.
    RefreshScrollBars(true);
    Invalidate();
  }
}

void TBaseVxTree::SetLineMode(TVxLineMode Value) {
  if (Value == FLineMode) return;
  FLineMode = Value;
  if (HandleAllocated() && !IsLoading(this)) Invalidate();
}

void TBaseVxTree::SetSelectionCurveRadius(uint32_t Value) {
  if (Value == FSelectionCurveRadius) return;
  FSelectionCurveRadius = Value;
  if (HandleAllocated() && !IsLoading(this)) Invalidate();
}

void TBaseVxTree::SetMargin(int32_t Value) {
  if (Value == FMargin) return;
  FMargin = Value;
  if (HandleAllocated() && !IsLoading(this)) Invalidate();
}

void TBaseVxTree::SetLineStyle(TVxLineStyle Value) {
  if (Value == FLineStyle) return;
  FLineStyle = Value;
  if (!IsLoading(this)) {
    PrepareBitmaps(false, true);
    if (HandleAllocated()) Invalidate();
  }
}

void TBaseVxTree::SetNodeAlignment(TVxNodeAlignment Value) {
  if (Value == FNodeAlignment) return;
  FNodeAlignment = Value;
  if (HandleAllocated() && !GetComponentState().Contains(csReading)) Invalidate();
}

void TBaseVxTree::SetTextMargin(int32_t Value) {
  if (Value == FTextMargin) return;
  FTextMargin = Value;
  if (!IsLoading(this)) Invalidate();
}

void TBaseVxTree::SetBiDiModeOverride(TBiDiMode Value) {
  if (Value == FBiDiMode) return;
  FBiDiMode = Value;
  // The columns take over the tree's new direction before the window is created again.
  for (int32_t I = 0; I < FHeader->GetColumns()->Count(); ++I) FHeader->GetColumns()->Items(I)->TakeParentBiDiMode();
  if (HandleAllocated()) RecreateWnd();
}

void TBaseVxTree::ChangeScaleOverride(int32_t M, int32_t D) {
  if (M == D || !HasAutoOption(toAutoChangeScale)) return;
  // While loading, only a default height that was actually set is scaled (see
  // SetDefaultNodeHeight).
  if (IsLoading(this) && !HasState(tsScaleNeeded)) return;
  // Adding half of D rounds to the nearest pixel: 18 scaled by 120/96 is 22.5, computed as (2160 +
  // 48) / 96 = 23. The product is formed in 64 bits so that it cannot overflow.
  SetDefaultNodeHeight(static_cast<uint32_t>((static_cast<int64_t>(FDefaultNodeHeight) * M + D / 2) / D));
  FHeader->ApplyScale(M, D);
}

void TBaseVxTree::Loaded() {
  TCustomControl::Loaded();
  // The root count read from the form was only noted as a number in the root; the node records are
  // made here, once the other settings are known.
  if (HasState(tsRootCountPending) && FRoot->ChildCount > 0) {
    ChangeTreeStates({}, {tsRootCountPending});
    const bool WasReadOnly = IsReadOnly();
    // A read-only tree must still receive its initial nodes, so the option is lifted for the
    // moment and put back below.
    FOptions->FMiscOptions.Exclude(toReadOnly);
    const uint32_t Count = FRoot->ChildCount;
    // Back to 0, the number of records that really exist, so that SetChildCount sees a difference
    // and creates all Count nodes.
    FRoot->ChildCount = 0;
    SuspendUpdates();
    {
      // Ends the suspension when the block is left, also by an exception.
      TUpdateResumer Resume(this);
      SetChildCount(FRoot, Count);
    }
    if (WasReadOnly) FOptions->FMiscOptions.Include(toReadOnly);
  }
  // The count is raised by hand, not through SuspendUpdates, so laying out the header fires no
  // OnUpdating event and does not switch painting off.
  ++FUpdateCount;
  {
    TCountRestorer Restore(FUpdateCount);
    FHeader->ClampMainColumn();
    FHeader->GetColumns()->RebuildPositions();
    FHeader->RecalculateLayout();
    if (FHeader->GetOptions().Contains(hoAutoResize)) FHeader->FitAutoSizeColumn();
  }
}

void TBaseVxTree::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    // These tests are separate instead of an else chain because one list may serve in several
    // roles, and each pointer to it has to be cleared.
    if (AComponent == FImages) {
      FImages = nullptr;
      if (!FDestroying) Invalidate();
    }
    if (AComponent == FStateImages) {
      FStateImages = nullptr;
      if (!FDestroying) Invalidate();
    }
    if (AComponent == FCustomCheckImages) {
      if (FCheckImages == FCustomCheckImages) FCheckImages = nullptr;
      FCustomCheckImages = nullptr;
      // Makes sure the kind differs from ckLightCheck; otherwise SetCheckImageKind would return
      // early and leave FCheckImages null.
      FCheckImageKind = ckCustom;
      SetCheckImageKind(ckLightCheck);
      if (!FDestroying) Invalidate();
    }
  }
  TCustomControl::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------------------------------
// Options.

TCustomVxTreeOptions::TCustomVxTreeOptions(TBaseVxTree* AOwner)
    : FOwner(AOwner),
      FPaintOptions{toShowButtons, toShowDropmark, toShowRoot, toShowTreeLines, toThemeAware, toUseBlendedImages},
      FAutoOptions{toAutoDropExpand, toAutoScrollOnExpand, toAutoTristateTracking, toAutoDeleteMovedNodes},
      FMiscOptions{toAcceptOLEDrop, toFullRepaintOnResize, toInitOnSave, toToggleOnDblClick, toWheelPanning} {}
TCustomVxTreeOptions::~TCustomVxTreeOptions() {}

namespace {
// Tells whether a changed setting has a visible effect now. Options without a tree, a loading form
// or a tree without a window only store the value.
bool TreeLive(TBaseVxTree* T) { return T && !T->GetComponentState().Contains(csLoading) && T->HandleAllocated(); }
}  // namespace

void TCustomVxTreeOptions::SetAnimationOptions(TVxAnimationOptions Value) { FAnimationOptions = Value; }

void TCustomVxTreeOptions::SetAutoOptions(TVxAutoOptions Value) {
  if (Value == FAutoOptions) return;
  // Of these options only column spanning alters what is already painted, so the others cause no
  // repaint.
  const bool SpanChanged = Value.Contains(toAutoSpanColumns) != FAutoOptions.Contains(toAutoSpanColumns);
  FAutoOptions = Value;
  if (SpanChanged && TreeLive(FOwner)) FOwner->Invalidate();
}

void TCustomVxTreeOptions::SetMiscOptions(TVxMiscOptions Value) {
  if (Value == FMiscOptions) return;
  const TVxMiscOptions Old = FMiscOptions;
  FMiscOptions = Value;
  if (!TreeLive(FOwner)) return;
  if (Old.Contains(toCheckSupport) != Value.Contains(toCheckSupport)) FOwner->Invalidate();
  // In the form designer the tree neither gets a new window nor changes its registration as a drop
  // target.
  if (FOwner->GetComponentState().Contains(csDesigning)) return;
  if (Old.Contains(toFullRepaintOnResize) != Value.Contains(toFullRepaintOnResize)) FOwner->RecreateWnd();
  if (Old.Contains(toAcceptOLEDrop) != Value.Contains(toAcceptOLEDrop))
    FOwner->DropTargetChanged(Value.Contains(toAcceptOLEDrop));
}

void TCustomVxTreeOptions::SetPaintOptions(TVxPaintOptions Value) {
  if (Value == FPaintOptions) return;
  const TVxPaintOptions Old = FPaintOptions;
  FPaintOptions = Value;
  if (!TreeLive(FOwner)) return;
  if (Old.Contains(toThemeAware) != Value.Contains(toThemeAware)) {
    // The option alone is not enough: the tree paints themed only while the system's themes are
    // active too.
    if (Value.Contains(toThemeAware) && ThemeServices()->ThemedControlsEnabled())
      FOwner->ChangeTreeStates({tsUseThemes}, {});
    else
      FOwner->ChangeTreeStates({}, {tsUseThemes});
    // The button pictures differ between themed and plain drawing, so they are rebuilt after the
    // state has changed.
    FOwner->PrepareBitmaps(true, false);
    RedrawWindow(FOwner->GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_VALIDATE | RDW_INVALIDATE);
  } else {
    FOwner->Invalidate();
  }
}

void TCustomVxTreeOptions::SetSelectionOptions(TVxSelectionOptions Value) {
  if (Value == FSelectionOptions) return;
  const TVxSelectionOptions Old = FSelectionOptions;
  FSelectionOptions = Value;
  // A missing window is no reason to stop here, because the selection and the focused column must
  // obey the new options even before anything is shown.
  if (!FOwner) return;
  // The selection is dropped when multi-selection changes either way or a constraint is newly
  // switched on, since the selected nodes may break the new rule. Switching a constraint off keeps
  // them.
  if (Old.Contains(toMultiSelect) != Value.Contains(toMultiSelect) ||
      (!Old.Contains(toLevelSelectConstraint) && Value.Contains(toLevelSelectConstraint)) ||
      (!Old.Contains(toSiblingSelectConstraint) && Value.Contains(toSiblingSelectConstraint)))
    FOwner->UnselectAll();
  // This branch exists for the repaint: a column other than the first may be showing the focus.
  // The field is written directly, so no focus event fires.
  if (Old.Contains(toExtendedFocus) && !Value.Contains(toExtendedFocus) && FOwner->GetFocusedColumn() > 0 &&
      FOwner->HandleAllocated()) {
    FOwner->FFocusedColumn = FOwner->GetHeader()->GetMainColumn();
    FOwner->Invalidate();
  }
  // Without extended focus the focused column is the main column, whether or not there is a
  // window.
  if (!Value.Contains(toExtendedFocus)) FOwner->FFocusedColumn = FOwner->GetHeader()->GetMainColumn();
}

void TCustomVxTreeOptions::AssignTo(TPersistent* Dest) {
  auto* D = dynamic_cast<TCustomVxTreeOptions*>(Dest);
  if (!D) {
    TPersistent::AssignTo(Dest);
    return;
  }
  // The target's setters are used so that the tree behind it reacts to each change.
  D->SetPaintOptions(FPaintOptions);
  D->SetAnimationOptions(FAnimationOptions);
  D->SetAutoOptions(FAutoOptions);
  D->SetSelectionOptions(FSelectionOptions);
  D->SetMiscOptions(FMiscOptions);
}

TCustomStringTreeOptions::TCustomStringTreeOptions(TBaseVxTree* AOwner) : TCustomVxTreeOptions(AOwner) {}
void TCustomStringTreeOptions::SetStringOptions(TVxStringOptions Value) {
  if (Value == FStringOptions) return;
  FStringOptions = Value;
  if (FOwner && FOwner->HandleAllocated()) FOwner->Invalidate();
}
void TCustomStringTreeOptions::AssignTo(TPersistent* Dest) {
  // A target without string options skips this step and still receives the five common sets from
  // the base class.
  if (auto* D = dynamic_cast<TCustomStringTreeOptions*>(Dest)) D->SetStringOptions(FStringOptions);
  TCustomVxTreeOptions::AssignTo(Dest);
}

// ---------------------------------------------------------------------------------------
// Colours.

TColor TVxColors::DefaultColor(int32_t Index) {
  // The order follows the colour indexes of TVxColors: index 5, TreeLineColorIndex, gives
  // clBtnShadow and index 8, HotColorIndex, gives clWindowText. An index outside 0 to 14 gives
  // clNone.
  static const TColor Defaults[ColorCount] = {clBtnShadow, clHighlight, clHighlight, clHighlight,  clBtnFace,
                                              clBtnShadow, clBtnFace,   clBtnFace,   clWindowText, clHighlight,
                                              clBtnFace,   clHighlight, clHighlight, clHighlight,  clBtnShadow};
  return Index >= 0 && Index < ColorCount ? Defaults[Index] : clNone;
}

TVxColors::TVxColors(TBaseVxTree* AOwner) : FOwner(AOwner) {
  for (int32_t I = 0; I < ColorCount; ++I) FColors[I] = DefaultColor(I);
}

void TVxColors::SetIndexedColor(int32_t Index, TColor Value) {
  if (Index < 0 || Index >= ColorCount || FColors[Index] == Value) return;
  FColors[Index] = Value;
  if (!TreeLive(FOwner)) return;
  // The line colour is drawn into the prepared bitmaps, so a repaint alone would still show the
  // old one.
  if (Index == TreeLineColorIndex) {
    FOwner->PrepareBitmaps(true, true);
    FOwner->Invalidate();
  } else if (Index == BorderColorIndex) {
    // The border lies outside the client area, which Invalidate does not reach; RDW_FRAME includes
    // it.
    RedrawWindow(FOwner->GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_NOCHILDREN | RDW_NOERASE | RDW_INVALIDATE);
  } else {
    FOwner->Invalidate();
  }
}

void TVxColors::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TVxColors*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  // Copied as a block instead of through SetIndexedColor, which could ask for a repaint per
  // colour.
  std::copy(std::begin(S->FColors), std::end(S->FColors), std::begin(FColors));
  // During a suspended update ResumeUpdates sees to the repaint.
  if (FOwner && FOwner->GetUpdateCount() == 0) FOwner->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Scroll-bar options.

TScrollBarOptions::TScrollBarOptions(TBaseVxTree* AOwner) : FOwner(AOwner) {}
TPersistent* TScrollBarOptions::GetOwner() const { return FOwner; }

void TScrollBarOptions::SetAlwaysVisible(bool Value) {
  if (Value == FAlwaysVisible) return;
  FAlwaysVisible = Value;
  // Which scroll bars a window has is settled when it is created, hence the new window here and in
  // SetScrollBars.
  if (TreeLive(FOwner)) FOwner->RecreateWnd();
}
void TScrollBarOptions::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  if (TreeLive(FOwner)) FOwner->RecreateWnd();
}
void TScrollBarOptions::SetScrollBarStyle(TScrollBarStyle Value) {
  if (Value != sbmRegular)
    Assert(false,
           "Flat scrollbars styles are disabled. Enable UseFlatScrollbars in VxTrees forflat scrollbar support.");
  FScrollBarStyle = Value;
}
// Values outside the range are brought to its nearest end without an error: 0 becomes 1 and 20000
// becomes 10000.
void TScrollBarOptions::SetHorizontalIncrement(TVxScrollIncrement Value) { FIncrementX = std::clamp(Value, 1, 10000); }
void TScrollBarOptions::SetVerticalIncrement(TVxScrollIncrement Value) { FIncrementY = std::clamp(Value, 1, 10000); }

void TScrollBarOptions::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TScrollBarOptions*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  SetAlwaysVisible(S->FAlwaysVisible);
  // The increments are copied directly because the source's setters have already limited them.
  FIncrementX = S->FIncrementX;
  SetScrollBars(S->FScrollBars);
  SetScrollBarStyle(S->FScrollBarStyle);
  FIncrementY = S->FIncrementY;
}

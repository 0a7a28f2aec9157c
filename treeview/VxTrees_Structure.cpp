// Node records: allocation, the hidden root, creation by count, initialization on
// demand, heights and counts kept along the path to the root, linking, unlinking and
// deletion.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "classlib/Scopes.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

namespace {
// Adding 7 and clearing the low three bits gives the next multiple of 8: 13 becomes 20, then 16,
// while 16 becomes 23, then 16 again.
constexpr size_t RoundUp8(size_t N) { return (N + 7) & ~size_t(7); }
}  // namespace

// A record holds the fixed header, the reserved internal area and the user data, in that order. An
// FNodeDataSize of -1 counts as no user data here.
size_t TBaseVxTree::NodeRecordSize() const {
  return RoundUp8(sizeof(TVxNodeRec) + static_cast<size_t>(FTotalInternalDataSize) +
                  static_cast<size_t>(std::max(FNodeDataSize, 0)));
}

PVxNode TBaseVxTree::AllocateNode() {
  // A size of -1 means it is still unknown, so the event is asked before the first record is cut.
  // If the handler leaves -1, the next allocation asks again.
  if (FNodeDataSize == -1) {
    int32_t Size = FNodeDataSize;
    FireOnGetNodeDataSize(Size);
    FNodeDataSize = std::max(Size, -1);
  }
  size_t Size = NodeRecordSize();
  // At design time the record is cut without the user data area.
  if (GetComponentState().Contains(csDesigning))
    Size = RoundUp8(sizeof(TVxNodeRec) + static_cast<size_t>(FTotalInternalDataSize));
  if (!FPool) FPool = std::make_unique<TNodePool>();
  FPool->SetRecordSize(Size);
  auto* Node = static_cast<PVxNode>(FPool->Allocate());
  // A new node counts itself, and being collapsed its total height is just its own height.
  // SetChildCount relies on both when it adds up a batch.
  Node->TotalCount = 1;
  Node->NodeHeight = static_cast<uint16_t>(FDefaultNodeHeight);
  Node->TotalHeight = FDefaultNodeHeight;
  Node->States = static_cast<uint16_t>(1u << nsVisible);
  Node->Align = 50;
  return Node;
}

void TBaseVxTree::FreeNodeRecord(PVxNode Node) {
  // The size passed is the pool's current one, not one stored with the node, so a record must go
  // back before the record size changes.
  if (FPool) FPool->Free(Node, FPool->RecordSize);
}

// Allocates a new root record and carries over the first KeepBytes bytes of the old one. The
// record may move, so nodes whose Parent is the old root would be left pointing to freed memory;
// there must be none.
void TBaseVxTree::SetUpRootNode(size_t KeepBytes) {
  const size_t Size = RoundUp8(sizeof(TVxNodeRec) + static_cast<size_t>(FTotalInternalDataSize));
  // calloc zeroes the record, so whatever lies beyond the copied bytes starts as zero.
  auto* NewRoot = static_cast<PVxNode>(std::calloc(1, Size));
  if (!NewRoot) throw std::bad_alloc();
  if (FRoot) {
    std::memcpy(NewRoot, FRoot, std::min(KeepBytes, Size));
    std::free(FRoot);
  }
  FRoot = NewRoot;
  // The root's Parent is the tree object and not a node, so climbing code has to stop at the root.
  // Both sibling links point to the root itself, which is the mark OwnerTreeOf looks for.
  FRoot->Parent = reinterpret_cast<PVxNode>(this);
  FRoot->PrevSibling = FRoot;
  FRoot->NextSibling = FRoot;
  // The flags are assigned whole, replacing those copied from an old root. Being expanded and
  // visible lets heights and visibility checks reach the root.
  FRoot->States =
      static_cast<uint16_t>((1u << nsInitialized) | (1u << nsExpanded) | (1u << nsHasChildren) | (1u << nsVisible));
  FRoot->NodeHeight = static_cast<uint16_t>(FDefaultNodeHeight);
  // The totals get defaults only if the copied bytes did not cover them completely; with KeepBytes
  // 0 both are set here.
  if (KeepBytes < offsetof(TVxNodeRec, TotalHeight) + sizeof(uint64_t)) FRoot->TotalHeight = FDefaultNodeHeight;
  if (KeepBytes < offsetof(TVxNodeRec, TotalCount) + sizeof(uint32_t)) FRoot->TotalCount = 1;
  FRoot->Align = 50;
}

void TBaseVxTree::CompleteConstruction() {
  // ReserveInternalNodeData may have made the root already, and that one is kept.
  if (!FRoot) SetUpRootNode(0);
}

// Returns the offset from the start of a node record to the reserved bytes. A first request for 6
// bytes gets sizeof(TVxNodeRec) and raises the total to 8, so the next request gets
// sizeof(TVxNodeRec) + 8.
int32_t TBaseVxTree::ReserveInternalNodeData(int32_t Size) {
  // Records that exist already have no room for the new area, and replacing the root would orphan
  // its children.
  if (FRoot && FRoot->ChildCount > 0)
    Assert(false, "Internal data allocation must be done before any node is created.");
  const int32_t Offset = static_cast<int32_t>(sizeof(TVxNodeRec)) + FTotalInternalDataSize;
  FTotalInternalDataSize += (Size + 3) & ~3;
  // The bytes to keep work out equal to Offset, the end of the area used so far, so earlier
  // reservations in the root survive and the new one starts zeroed.
  SetUpRootNode(FRoot ? sizeof(TVxNodeRec) + static_cast<size_t>(Offset - static_cast<int32_t>(sizeof(TVxNodeRec)))
                      : 0);
  return Offset;
}

TBaseVxTree* OwnerTreeOf(PVxNode Node) {
  // The climb ends at the one node that is its own next sibling, the root, whose Parent holds the
  // tree. The node must therefore be linked up to a root.
  Assert(Node != nullptr, "Node must not be nil.");
  while (Node->NextSibling != Node) Node = Node->Parent;
  return reinterpret_cast<TBaseVxTree*>(Node->Parent);
}

void* TBaseVxTree::UserDataOf(PVxNode Node) {
  // The root is allocated without a user data area, so it has no address to give.
  if (!Node || Node == FRoot) return nullptr;
  if (FNodeDataSize <= 0) Assert(false, "NodeDataSize not initialized.");
  return reinterpret_cast<uint8_t*>(Node) + sizeof(TVxNodeRec) + FTotalInternalDataSize;
}

void TBaseVxTree::SetNodeDataSize(int32_t Value) {
  if (Value < -1) Value = -1;
  if (Value == FNodeDataSize) return;
  const TComponentState S = GetComponentState();
  // While loading or designing only the number is stored; no nodes are deleted or created.
  if (S.Contains(csLoading) || S.Contains(csDesigning)) {
    FNodeDataSize = Value;
    return;
  }
  // The count is read first because deletion brings it to zero. Only the number of top-level nodes
  // is carried over, not their contents or children.
  const uint32_t Count = GetRootNodeCount();
  DeleteAllNodes();
  FNodeDataSize = Value;
  SetRootNodeCount(Count);
}

// ---------------------------------------------------------------------------------------
// Counts and heights.

uint32_t TBaseVxTree::GetRootNodeCount() const { return FRoot ? FRoot->ChildCount : 0; }
// The root counts itself in TotalCount, hence the minus one.
uint32_t TBaseVxTree::GetTotalCount() const { return FRoot ? FRoot->TotalCount - 1 : 0; }

void TBaseVxTree::SetRootNodeCount(uint32_t Value) {
  // During loading only the number is put into the root, with no child records behind it;
  // tsRootCountPending marks that state.
  if (GetComponentState().Contains(csLoading)) {
    FRoot->ChildCount = Value;
    ChangeTreeStates({tsRootCountPending}, {});
    return;
  }
  if (Value == GetRootNodeCount()) return;
  SuspendUpdates();
  TUpdateResumer Resume(this);
  HaltCacheValidation();
  // A null node stands for the root in SetChildCount.
  SetChildCount(nullptr, Value);
}

uint32_t TBaseVxTree::GetChildCount(PVxNode Node) const {
  if (!Node) Node = FRoot;
  return Node ? Node->ChildCount : 0;
}

bool TBaseVxTree::GetChildrenInitialized(PVxNode Node) const {
  if (!Node) Node = FRoot;
  // False only for a node that announces children but has none yet, the case in which InitChildren
  // still has to ask for their number.
  return !(Node->Has(nsHasChildren) && Node->ChildCount == 0);
}

bool TBaseVxTree::GetHasChildren(PVxNode Node) const {
  if (!Node) Node = FRoot;
  return Node->Has(nsHasChildren);
}

void TBaseVxTree::SetHasChildren(PVxNode Node, bool Value) {
  if (!Node || Node == FRoot || IsReadOnly()) return;
  if (Value) {
    Node->Include(nsHasChildren);
  } else {
    Node->Exclude(nsHasChildren);
    // The flag is already cleared above, so RemoveChildren need not reset it.
    RemoveChildren(Node, false);
  }
}

// Adds a difference to the node and every ancestor up to and including the root. An absolute value
// is first turned into a difference: setting 1 on a node with a total of 5 takes 4 off each level.
// The node must be linked below FRoot, or the climb never meets its end.
void TBaseVxTree::PropagateTotalCount(PVxNode Node, int64_t Value, bool Relative) {
  if (!Relative) Value -= Node->TotalCount;
  if (Value == 0) return;
  for (PVxNode Run = Node;; Run = Run->Parent) {
    Run->TotalCount = static_cast<uint32_t>(static_cast<int64_t>(Run->TotalCount) + Value);
    if (Run == FRoot) break;
  }
}

// Like PropagateTotalCount, but the climb stops early, because a hidden node or a collapsed parent
// keeps the height from reaching the levels above. The node's own total changes in either case.
void TBaseVxTree::PropagateTotalHeight(PVxNode Node, int64_t Value, bool Relative) {
  if (!Relative) Value -= static_cast<int64_t>(Node->TotalHeight);
  if (Value == 0) return;
  PVxNode Run = Node;
  Run->TotalHeight = static_cast<uint64_t>(static_cast<int64_t>(Run->TotalHeight) + Value);
  while (Run->Has(nsVisible) && Run != FRoot) {
    PVxNode P = Run->Parent;
    // A collapsed parent's total holds only its own height, so nothing is added there or above.
    if (!P || !P->Has(nsExpanded)) break;
    P->TotalHeight = static_cast<uint64_t>(static_cast<int64_t>(P->TotalHeight) + Value);
    Run = P;
  }
}

// Counts the displayed nodes under Node without Node itself, and does not check whether Node is
// displayed. With two visible children, one of them expanded over two visible leaves, the result
// is 4.
uint32_t TBaseVxTree::CountDisplayedBelow(PVxNode Node) const {
  uint32_t Count = 0;
  if (!Node->Has(nsExpanded)) return 0;
  // Iterative walk over the displayed part of the subtree.
  PVxNode Run = Node->FirstChild;
  while (Run) {
    if (Run->Has(nsVisible)) {
      ++Count;
      // A hidden or collapsed node is not descended into, so its whole subtree is passed over.
      if (Run->Has(nsExpanded) && Run->FirstChild) {
        Run = Run->FirstChild;
        continue;
      }
    }
    // Climbs until some level has a next sibling. Coming back to Node means the subtree is done;
    // going on from there would count Node's own siblings.
    while (Run && !Run->NextSibling) {
      Run = Run->Parent;
      if (Run == Node) return Count;
    }
    if (Run) Run = Run->NextSibling;
  }
  return Count;
}

// Derives nsAllChildrenHidden from the direct children alone, stopping at the first visible one.
void TBaseVxTree::RecomputeHiddenChildren(PVxNode Node) {
  bool AnyVisible = false;
  for (PVxNode C = Node->FirstChild; C; C = C->NextSibling)
    if (C->Has(nsVisible)) {
      AnyVisible = true;
      break;
    }
  // Only a node that has children can have them all hidden.
  if (AnyVisible || !Node->FirstChild)
    Node->Exclude(nsAllChildrenHidden);
  else
    Node->Include(nsAllChildrenHidden);
}

void TBaseVxTree::RecomputeHiddenChildren() {
  // The walk takes nodes as they are, so refreshing the flags does not trigger initialization.
  for (PVxNode Run = FirstNodeUninitialized(); Run; Run = NextNodeUninitialized(Run)) RecomputeHiddenChildren(Run);
}

bool TBaseVxTree::GetExpanded(PVxNode Node) const { return Node && Node->Has(nsExpanded); }

bool TBaseVxTree::IsNodeVisible(PVxNode Node) {
  if (!Node) Node = FRoot;
  // The init event may run here, which is why this query is not const.
  if (!Node->Has(nsInitialized)) InitializeNode(Node);
  return Node->Has(nsVisible);
}

// Looks at the ancestors only: each must be expanded and visible. The node's own nsVisible is left
// to IsFullyVisible, and the root is not tested.
bool TBaseVxTree::HasVisiblePath(PVxNode Node) const {
  Assert(Node && Node != FRoot, "Invalid parameters.");
  for (PVxNode P = Node->Parent; P != FRoot; P = P->Parent)
    if (!P->Has(nsExpanded) || !P->Has(nsVisible)) return false;
  return true;
}

bool TBaseVxTree::IsFullyVisible(PVxNode Node) const {
  Assert(Node != nullptr, "Invalid parameter.");
  if (!Node->Has(nsVisible)) return false;
  return Node == FRoot || HasVisiblePath(Node);
}

void TBaseVxTree::SetDisabled(PVxNode Node, bool Value) {
  if (!Node || Node == FRoot || Node->Has(nsDisabled) == Value) return;
  if (Value)
    Node->Include(nsDisabled);
  else
    Node->Exclude(nsDisabled);
  InvalidateNodeRect(Node);
}

void TBaseVxTree::SetMultiline(PVxNode Node, bool Value) {
  if (!Node || Node == FRoot || Node->Has(nsMultiline) == Value) return;
  if (Value)
    Node->Include(nsMultiline);
  else
    Node->Exclude(nsMultiline);
  // The measured height may no longer fit, so the next GetNodeHeight with toVariableNodeHeight
  // measures again.
  Node->Exclude(nsHeightMeasured);
  InvalidateNodeRect(Node);
}

int32_t TBaseVxTree::GetNodeHeight(PVxNode Node) {
  if (!Node || Node == FRoot) return 0;
  // Measuring is put off until the height is first asked for, and MeasureItemHeight may change
  // NodeHeight before it is returned below.
  if (HasMiscOption(toVariableNodeHeight) && !Node->Has(nsHeightMeasured)) MeasureItemHeight(Canvas(), Node);
  return Node->NodeHeight;
}

void TBaseVxTree::SetNodeHeight(PVxNode Node, int32_t Value) {
  if (!Node || Node == FRoot || IsReadOnly()) return;
  Value = std::clamp(Value, 0, 65535);  // the record holds 16 bits
  if (Value == Node->NodeHeight) return;
  TStructureGuard Guard(this);
  const int32_t Old = Node->NodeHeight;
  Node->NodeHeight = static_cast<uint16_t>(Value);
  // Only the difference travels upwards: going from 18 to 30 adds 12 to the node's total and to
  // each ancestor that shows it.
  PropagateTotalHeight(Node, Value - Old, true);
  // For a node inside a collapsed or hidden branch the totals are enough; nothing on screen
  // depends on it yet.
  if (IsFullyVisible(Node)) {
    InvalidateCache();
    if (FUpdateCount == 0) {
      StartCacheValidation();
      InvalidateFromNode(Node);
      RefreshScrollBars(true);
    }
  }
}

void TBaseVxTree::MeasureItemHeight(TCanvas* Canvas, PVxNode Node) {
  if (!Node || Node == FRoot || Node->Has(nsHeightMeasured)) return;
  // Marked before the event, so a handler that asks for this node's height gets the current value
  // instead of starting another measurement.
  Node->Include(nsHeightMeasured);
  if (!OnMeasureItem) return;
  int32_t Height = Node->NodeHeight;
  FireOnMeasureItem(Canvas, Node, Height);
  // Going through SetNodeHeight keeps the totals in step; writing NodeHeight directly would not.
  if (Height != Node->NodeHeight) SetNodeHeight(Node, Height);
}

// ---------------------------------------------------------------------------------------
// Creating children.

void TBaseVxTree::SetChildCount(PVxNode Node, uint32_t NewCount) {
  if (IsReadOnly()) return;
  if (!Node) Node = FRoot;
  if (NewCount == 0) {
    // With false, nsHasChildren survives, so the children can be asked for again later.
    RemoveChildren(Node, false);
    return;
  }
  const uint32_t Count = Node->ChildCount;
  if (NewCount == Count) return;
  TStructureGuard Guard(this);
  if (NewCount < Count) {
    while (Node->ChildCount > NewCount) RemoveNode(Node->LastChild, true);
  } else {
    // Numbering goes on after the last child: with indexes 0 to 2 present, the next node gets 3.
    uint32_t Index;
    if (Node->LastChild)
      Index = Node->LastChild->Index + 1;
    else {
      Index = 0;
      Node->Include(nsHasChildren);
    }
    const uint32_t Added = NewCount - Count;
    int64_t HeightSum = 0;
    const bool Variable = HasMiscOption(toVariableNodeHeight);
    for (uint32_t I = 0; I < Added; ++I) {
      PVxNode Child = AllocateNode();
      Child->Index = Index++;
      Child->PrevSibling = Node->LastChild;
      if (Node->LastChild) Node->LastChild->NextSibling = Child;
      Child->Parent = Node;
      Node->LastChild = Child;
      if (!Node->FirstChild) Node->FirstChild = Child;
      HeightSum += Variable ? GetNodeHeight(Child) : Child->NodeHeight;
    }
    if (Node->Has(nsExpanded)) {
      PropagateTotalHeight(Node, HeightSum, true);
      // Each new node is visible and collapsed, so it adds exactly one displayed row.
      if (IsFullyVisible(Node)) FVisibleCount += Added;
    }
    // Every new node has a TotalCount of 1, so the number added is also the change in the total.
    PropagateTotalCount(Node, Added, true);
    Node->ChildCount = NewCount;
    Node->Exclude(nsAllChildrenHidden);  // the new children are visible
    // Sorting waits while updates are suspended; AppendChild uses this to sort only after the user
    // data is in place.
    if (FUpdateCount == 0 && HasAutoOption(toAutoSort) && FHeader->GetSortColumn() >= NoColumn)
      SortChildren(Node, FHeader->GetSortColumn(), FHeader->GetSortDirection(), true);
    InvalidateCache();
  }
  if (FUpdateCount == 0) {
    StartCacheValidation();
    RefreshScrollBars(true);
    Invalidate();
  }
  NoteStructureChange(Node == FRoot ? nullptr : Node, crChildAdded);
}

// Adds one child at the end and returns it, or nullptr in a read-only tree. A null Parent means
// the root. A non-null UserDatum is stored as a pointer at the start of the node's user data.
PVxNode TBaseVxTree::AppendChild(PVxNode Parent, void* UserDatum) {
  if (IsReadOnly()) return nullptr;
  CancelEditing();
  if (!Parent) Parent = FRoot;
  // Initializing the parent first lets its init event settle its child count before one is added.
  if (!Parent->Has(nsInitialized)) InitializeNode(Parent);
  {
    // The raised count keeps SetChildCount from sorting and redrawing; both follow below, once the
    // user data is stored.
    ++FUpdateCount;
    TCountRestorer Restore(FUpdateCount);
    SetChildCount(Parent, Parent->ChildCount + 1);
    Parent->Exclude(nsAllChildrenHidden);
  }
  // Taken before sorting, which may move the new node away from the end.
  PVxNode Result = Parent->LastChild;
  if (UserDatum) {
    // The user data area must hold at least one pointer, 8 bytes on a 64-bit build.
    if (FNodeDataSize < static_cast<int32_t>(sizeof(void*))) ReportTreeError(SCannotSetUserData, hcTFCannotSetUserData);
    std::memcpy(UserDataOf(Result), &UserDatum, sizeof(void*));
    // Makes FreeNodeMemory call OnFreeNode even if this node is never initialized, so the stored
    // pointer can be released.
    Result->Include(nsInitialUserData);
  }
  if (FUpdateCount == 0) {
    StartCacheValidation();
    if (HasState(tsStructureChangePending)) NoteStructureChange(Parent == FRoot ? nullptr : Parent, crChildAdded);
    if (HasAutoOption(toAutoSort) && FHeader->GetSortColumn() >= NoColumn)
      SortChildren(Parent, FHeader->GetSortColumn(), FHeader->GetSortDirection(), true);
    InvalidateFromNode(Parent);
    RefreshScrollBars(true);
  }
  return Result;
}

// ---------------------------------------------------------------------------------------
// Initialization on demand.

void TBaseVxTree::InitializeNode(PVxNode Node) {
  if (!Node || Node == FRoot || Node->Has(nsInitialized)) return;
  // Set before the event, so a handler that touches the node does not start its initialization
  // again.
  Node->Include(nsInitialized);
  TVxNodeInitStates InitStates;
  PVxNode Parent = Node->Parent == FRoot ? nullptr : Node->Parent;
  // The handler may delete the node; FreeNodeMemory then clears the watch, and the node must not
  // be touched any more.
  TNodeWatch Watch(this, Node);
  FireOnInitNode(Parent, Node, InitStates);
  if (!Watch.Alive()) return;
  // The init states only add flags. One that the handler leaves out does not clear a flag set
  // before, which matters when ReinitNode comes through here.
  if (InitStates.Contains(ivsDisabled)) Node->Include(nsDisabled);
  if (InitStates.Contains(ivsHasChildren)) Node->Include(nsHasChildren);
  if (InitStates.Contains(ivsSelected)) {
    FSingletonNodeArray[0] = Node;
    InternalAddToSelection(FSingletonNodeArray, 1, false, false);
  }
  if (InitStates.Contains(ivsMultiline)) Node->Include(nsMultiline);
  const bool WantExpanded = InitStates.Contains(ivsExpanded);
  // A collapsed node that was not asked to expand needs nothing, and its children stay uncounted.
  // One already expanded stays so, and its child count is asked for again.
  if (Node->Has(nsExpanded) != WantExpanded) {
    if (WantExpanded)
      ToggleExpansion(Node);
    else if (Node->Has(nsHasChildren))
      InitChildren(Node);
  }
}

void TBaseVxTree::InitChildren(PVxNode Node) {
  if (!Node || Node == FRoot || !Node->Has(nsHasChildren)) return;
  // The event starts with the present count, so a handler that leaves it alone changes nothing.
  uint32_t Count = Node->ChildCount;
  TNodeWatch Watch(this, Node);
  FireOnInitChildren(Node, Count);
  if (!Watch.Alive()) return;
  if (Count == 0) {
    RemoveChildren(Node, false);
    // RemoveChildren left the flag in place; clearing it stops the node from being asked for
    // children again.
    Node->Exclude(nsHasChildren);
  } else {
    SetChildCount(Node, Count);
  }
}

// Initializes the direct children, and with Recursive everything below them, asking for child
// counts on the way down.
void TBaseVxTree::InitializeChildren(PVxNode Node, bool Recursive) {
  if (!Node) Node = FRoot;
  if (Node->Has(nsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
  for (PVxNode C = Node->FirstChild; C; C = C->NextSibling) InitializeSubtree(C, Recursive);
}

void TBaseVxTree::InitializeSubtree(PVxNode Node, bool Recursive) {
  if (!Node) Node = FRoot;
  // The root is set up as initialized and has no init event.
  if (Node != FRoot && !Node->Has(nsInitialized)) InitializeNode(Node);
  if (!Recursive) return;
  if (Node->Has(nsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
  for (PVxNode C = Node->FirstChild; C; C = C->NextSibling) InitializeSubtree(C, true);
}

// Runs the init event again on a node that stays in place. Its children, expansion and user data
// are not cleared here; InitializeNode would return at once if nsInitialized stayed set.
void TBaseVxTree::ReinitNode(PVxNode Node, bool Recursive) {
  if (Node && Node != FRoot) {
    Node->Exclude(nsChecking);
    Node->Exclude(nsCutOrCopy);
    Node->Exclude(nsDeleting);
    Node->Exclude(nsHeightMeasured);
    Node->Exclude(nsInitialized);
    InitializeNode(Node);
    if (Recursive) ReinitChildren(Node, true);
  } else if (Recursive) {
    ReinitChildren(nullptr, true);
  }
}

void TBaseVxTree::ReinitChildren(PVxNode Node, bool Recursive) {
  if (Node && Node != FRoot)
    InitChildren(Node);
  else
    Node = FRoot;
  for (PVxNode C = Node->FirstChild; C;) {
    // Read ahead, because the init event may delete this child.
    PVxNode Next = C->NextSibling;
    ReinitNode(C, Recursive);
    C = Next;
  }
}

void TBaseVxTree::ResetNode(PVxNode Node) {
  CancelEditing();
  if (!Node || Node == FRoot) {
    DeleteAllNodes();
    return;
  }
  // The event comes before the removal, so the handler still sees the children.
  FireOnResetNode(Node);
  RemoveChildren(Node, false);
  // RemoveChildren returns early for a node without children, so nsExpanded and nsHasChildren are
  // cleared here for that case too.
  for (TVxNodeState S :
       {nsInitialized, nsChecking, nsCutOrCopy, nsDeleting, nsExpanded, nsHasChildren, nsHeightMeasured})
    Node->Exclude(S);
  InvalidateNodeRect(Node);
}

// ---------------------------------------------------------------------------------------
// Linking and unlinking.

void TBaseVxTree::ConnectNode(PVxNode Node, PVxNode Destination, TVxNodeAttachMode Mode, TBaseVxTree* TargetTree) {
  if (!TargetTree) TargetTree = this;
  if (Mode != amNoWhere) {
    TStructureGuard Guard(TargetTree);
    PVxNode Parent = nullptr;
    switch (Mode) {
      case amInsertBefore: {
        Parent = Destination->Parent;
        Node->PrevSibling = Destination->PrevSibling;
        Destination->PrevSibling = Node;
        Node->NextSibling = Destination;
        Node->Parent = Parent;
        Node->Index = Destination->Index;
        if (Node->PrevSibling)
          Node->PrevSibling->NextSibling = Node;
        else
          Parent->FirstChild = Node;
        // The new node took Destination's index, so Destination and its followers move up: before
        // index 2, the new node is 2 and the old 2 becomes 3. Under FDeferReindex the indexes stay
        // stale until renumbered elsewhere.
        if (!TargetTree->FDeferReindex)
          for (PVxNode Run = Destination; Run; Run = Run->NextSibling) ++Run->Index;
        break;
      }
      case amInsertAfter: {
        Parent = Destination->Parent;
        Node->NextSibling = Destination->NextSibling;
        Destination->NextSibling = Node;
        Node->PrevSibling = Destination;
        Node->Parent = Parent;
        if (Node->NextSibling)
          Node->NextSibling->PrevSibling = Node;
        else
          Parent->LastChild = Node;
        Node->Index = Destination->Index;
        // The run starts at the new node itself, which turns the index copied from Destination
        // into the one after it.
        if (!TargetTree->FDeferReindex)
          for (PVxNode Run = Node; Run; Run = Run->NextSibling) ++Run->Index;
        break;
      }
      case amAddChildFirst: {
        Parent = Destination;
        Node->NextSibling = Destination->FirstChild;
        Node->PrevSibling = nullptr;
        if (Destination->FirstChild)
          Destination->FirstChild->PrevSibling = Node;
        else
          Destination->LastChild = Node;
        Destination->FirstChild = Node;
        Node->Parent = Destination;
        Node->Index = 0;
        if (!TargetTree->FDeferReindex)
          for (PVxNode Run = Node->NextSibling; Run; Run = Run->NextSibling) ++Run->Index;
        break;
      }
      case amAddChildLast: {
        Parent = Destination;
        Node->PrevSibling = Destination->LastChild;
        Node->NextSibling = nullptr;
        if (Destination->LastChild)
          Destination->LastChild->NextSibling = Node;
        else
          Destination->FirstChild = Node;
        Destination->LastChild = Node;
        Node->Parent = Destination;
        Node->Index = Node->PrevSibling ? Node->PrevSibling->Index + 1 : 0;
        break;
      }
      default: break;
    }
    ++Parent->ChildCount;
    Parent->Include(nsHasChildren);
    TargetTree->PropagateTotalCount(Parent, Node->TotalCount, true);
    // A hidden node takes no room in its parent.
    if (Parent->Has(nsExpanded) && Node->Has(nsVisible))
      TargetTree->PropagateTotalHeight(Parent, static_cast<int64_t>(Node->TotalHeight), true);
    // Needs the links set above, since the check climbs through Parent. The node brings itself and
    // its displayed descendants.
    if (TargetTree->IsFullyVisible(Node)) TargetTree->FVisibleCount += 1 + TargetTree->CountDisplayedBelow(Node);
    if (Parent != TargetTree->FRoot) {
      if (Node->Has(nsVisible))
        Parent->Exclude(nsAllChildrenHidden);
      else if (Parent->ChildCount == 1)
        Parent->Include(nsAllChildrenHidden);
    }
    TargetTree->InvalidateCache();
  }
  for (TVxNodeState S : {nsChecking, nsCutOrCopy, nsDeleting, nsClearing}) Node->Exclude(S);
}

// Takes the node out of its parent and corrects counts, heights and sibling links. The record is
// not freed, and its own Parent and sibling fields keep their old values.
void TBaseVxTree::DisconnectNode(PVxNode Node, bool KeepFocus, bool Reindex) {
  Assert(Node && Node != FRoot, "Node must neither be nil nor the root node.");
  TStructureGuard Guard(this);
  if (Node == FFocusedNode && !KeepFocus) {
    ChangeFocusedNode(nullptr, false);
    FireOnFocusChanged(FFocusedNode, FFocusedColumn);
  }
  if (Node == FRangeAnchor) ResetRangeAnchor();
  PVxNode Parent = Node->Parent;
  if (Parent != FRoot && !Parent->Has(nsClearing)) {
    // The node still counts here; the flag is fixed below once it has left.
    bool AnyOtherVisible = false;
    for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling)
      if (C != Node && C->Has(nsVisible)) {
        AnyOtherVisible = true;
        break;
      }
    if (AnyOtherVisible || Parent->ChildCount <= 1)
      RecomputeHiddenChildren(Parent);
    else
      Parent->Include(nsAllChildrenHidden);
  }
  // RemoveChildren has already unlinked a node with this flag and lowered the child count; doing
  // it again would corrupt both.
  if (Node->Has(nsDeleting)) return;
  Node->Exclude(nsChecking);
  // These three are read before anything changes, because losing the last child collapses the
  // parent and would hide what the node took up.
  const bool ParentExpanded = Parent->Has(nsExpanded);
  const bool WasDisplayed = IsFullyVisible(Node);
  const uint32_t DisplayedBelow = WasDisplayed ? CountDisplayedBelow(Node) : 0;
  --Parent->ChildCount;
  if (Parent->ChildCount == 0) {
    Parent->Exclude(nsHasChildren);
    Parent->Exclude(nsAllChildrenHidden);
    // The root stays expanded even when empty, so heights keep reaching it.
    if (Parent != FRoot) Parent->Exclude(nsExpanded);
  }
  PropagateTotalCount(Parent, -static_cast<int64_t>(Node->TotalCount), true);
  if (ParentExpanded && Node->Has(nsVisible))
    PropagateTotalHeight(Parent, -static_cast<int64_t>(Node->TotalHeight), true);
  if (WasDisplayed) FVisibleCount -= 1 + DisplayedBelow;
  if (Node->PrevSibling)
    Node->PrevSibling->NextSibling = Node->NextSibling;
  else
    Parent->FirstChild = Node->NextSibling;
  if (Node->NextSibling) {
    Node->NextSibling->PrevSibling = Node->PrevSibling;
    // Followers move down by one: taking out index 1 of 0 to 3 turns 2 into 1 and 3 into 2. A
    // caller passing false must see to a later renumbering.
    if (Reindex) {
      uint32_t Index = Node->Index;
      for (PVxNode Run = Node->NextSibling; Run; Run = Run->NextSibling) Run->Index = Index++;
    }
  } else {
    Parent->LastChild = Node->PrevSibling;
  }
  InvalidateCache();
}

// ---------------------------------------------------------------------------------------
// Deletion.

void TBaseVxTree::FreeNodeMemory(PVxNode Node) {
  if (Node == FCurrentHotNode) FCurrentHotNode = nullptr;
  ForgetNode(Node);
  // A node that was neither initialized nor given data by AppendChild goes without an event.
  if (Node->Has(nsInitialized) || Node->Has(nsInitialUserData)) {
    if (OnFreeNode) OnFreeNode(this, Node);
  }
  for (TNodeWatch* W : FWatches)
    if (W->FNode == Node) W->FNode = nullptr;
  FreeNodeRecord(Node);
}

namespace {
// Marks a node as being deleted for the scope.
class TRemovingScope {
 public:
  TRemovingScope(std::vector<PVxNode>& List, PVxNode Node) : FList(List) { FList.push_back(Node); }
  // Removing the last entry is right because the scopes nest: an inner deletion ends before the
  // outer one.
  ~TRemovingScope() { FList.pop_back(); }

 private:
  std::vector<PVxNode>& FList;
};
}  // namespace

// Deletes a node and its subtree. Events can run at several points and may delete the node or its
// parent, so the watches are checked after each such step before either is used again.
void TBaseVxTree::RemoveNode(PVxNode Node, bool Reindex) {
  if (!Node || Node == FRoot || IsReadOnly()) return;
  if (HasState(tsIterating)) Assert(false, "Deleting nodes during tree iteration leads to invalid pointers.");
  // An event of this very deletion asking to delete the node again: it goes anyway.
  if (std::find(FRemoving.begin(), FRemoving.end(), Node) != FRemoving.end()) return;
  TStructureGuard Guard(this);
  TNodeWatch Watch(this, Node);
  PVxNode Parent = Node->Parent;
  TNodeWatch ParentWatch(this, Parent);
  // Set while RemoveChildren is emptying the parent. That call sends the notification and fixes
  // the parent's totals itself, so both are skipped here.
  const bool ParentClearing = Parent->Has(nsClearing);
  if (!ParentClearing) NoteStructureChange(Parent == FRoot ? nullptr : Parent, crChildDeleted);
  // Handlers of the change events may have deleted the node (or its parent) already.
  if (!Watch.Alive()) return;
  const int64_t OldX = FOffsetX, OldY = FOffsetY;
  if (!Node->Has(nsSelected)) {
    InvalidateFromNode(Parent);
  } else if (FUpdateCount > 0) {
    InternalRemoveFromSelection(Node, false);
  } else {
    {
      TStateScope Synchronous(this, tsSynchronousChanges);
      InternalRemoveFromSelection(Node, true);
    }
    if (!Watch.Alive()) return;
    InvalidateFromNode(Parent);
  }
  if (HasState(tsHintShown)) {
    Application_CancelHint();
    ChangeTreeStates({}, {tsHintShown});
  }
  TRemovingScope Removing(FRemoving, Node);
  // The descendants go first; a node removed on its own then has only its own count and height
  // left for DisconnectNode to subtract.
  RemoveChildren(Node, false);
  if (!Watch.Alive()) return;
  Parent = Node->Parent;  // an event may have moved it
  DisconnectNode(Node, false, Reindex);
  if (!Watch.Alive()) return;
  FreeNodeMemory(Node);
  // Parent may be dangling by now, so its watch is tested before the flag is read.
  if (ParentClearing || !ParentWatch.Alive() || Parent->Has(nsClearing)) return;
  if (Parent != FRoot) RecomputeHiddenChildren(Parent);
  InvalidateCache();
  if (FUpdateCount == 0) {
    StartCacheValidation();
    RefreshScrollBars(true);
    if (OldX != FOffsetX || OldY != FOffsetY) Invalidate();
  }
}

// Deletes all children from the last to the first; a null node means the root. ResetHasChildren
// decides whether the node still announces children afterwards.
void TBaseVxTree::RemoveChildren(PVxNode Node, bool ResetHasChildren) {
  if (!Node) Node = FRoot;
  if (IsReadOnly()) return;
  if (Node->ChildCount == 0) {
    if (ResetHasChildren) Node->Exclude(nsHasChildren);
    return;
  }
  if (HasState(tsIterating)) Assert(false, "Deleting nodes during tree iteration leads to invalid pointers.");
  TNodeWatch Watch(this, Node);
  {
    // Keeps the nested RemoveNode calls from redrawing after each child.
    ++FUpdateCount;
    TCountRestorer Restore(FUpdateCount);
    TStructureGuard Guard(this);
    const int64_t OldX = FOffsetX, OldY = FOffsetY;
    const bool Displayed = Node == FRoot || (IsFullyVisible(Node) && Node->Has(nsExpanded));
    // Tells RemoveNode and DisconnectNode to leave this node's flags and notifications to this
    // method.
    Node->Include(nsClearing);
    // The last child is read anew each round: a handler of a deletion event may have
    // deleted further children (or this node) meanwhile.
    while (PVxNode Child = Node->LastChild) {
      // The child is unlinked before RemoveNode runs, so event handlers meet a complete, shorter
      // list. nsDeleting tells DisconnectNode that this is done.
      PVxNode Prev = Child->PrevSibling;
      if (Displayed && Child->Has(nsVisible)) --FVisibleCount;
      Child->Include(nsDeleting);
      if (Prev) Prev->NextSibling = nullptr;
      Node->LastChild = Prev;
      if (!Prev) Node->FirstChild = nullptr;
      if (Node->ChildCount > 0) --Node->ChildCount;
      RemoveNode(Child, true);
      if (!Watch.Alive()) return;
    }
    Node->Exclude(nsClearing);
    Node->Exclude(nsAllChildrenHidden);  // no children left to be hidden
    if (ResetHasChildren) Node->Exclude(nsHasChildren);
    if (Node != FRoot) Node->Exclude(nsExpanded);
    Node->ChildCount = 0;
    Node->FirstChild = Node->LastChild = nullptr;
    if (Node == FRoot) {
      FRoot->TotalHeight = FDefaultNodeHeight;
      FRoot->TotalCount = 1;
    } else if (!Node->Has(nsDeleting)) {
      PropagateTotalHeight(Node, Node->NodeHeight, false);
      PropagateTotalCount(Node, 1, false);
    }
    InvalidateCache();
    // The count was raised by one above, so 1 means that no outer update is running.
    if (FUpdateCount == 1) {
      StartCacheValidation();
      RefreshScrollBars(true);
      if (OldX == FOffsetX && OldY == FOffsetY)
        InvalidateFromNode(Node);
      else
        Invalidate();
    }
  }
  // Sent after the block, when the update count is back to its former value.
  NoteStructureChange(Node == FRoot ? nullptr : Node, crChildDeleted);
}

void TBaseVxTree::DeleteAllNodes() {
  // A read-only tree must still be able to free its nodes when it is destroyed.
  if (IsReadOnly() && !FDestroying) return;
  if (!FRoot) return;
  SuspendUpdates();
  TUpdateResumer Resume(this);
  HaltCacheValidation();
  if (HasState(tsEditorActive) || HasState(tsEditStartPending)) CancelEditing();
  if (HasState(tsCopyPending) || HasState(tsCutPending)) ChangeTreeStates({}, {tsCopyPending, tsCutPending});
  UnselectAll();
  FFocusedNode = nullptr;
  FCurrentHotNode = nullptr;
  {
    const bool WasReadOnly = IsReadOnly();
    // RemoveChildren and RemoveNode refuse to work on a read-only tree, so the option is lifted
    // for the call and put back on leaving the scope, even by an exception.
    if (WasReadOnly) FOptions->FMiscOptions.Exclude(toReadOnly);
    TScopeExit ReadOnlyAgain([&] {
      if (WasReadOnly) FOptions->FMiscOptions.Include(toReadOnly);
    });
    RemoveChildren(FRoot, true);
  }
  FVisibleCount = 0;
  // With no nodes left, a scroll offset would point at nothing.
  FOffsetX = FOffsetY = 0;
}

void TBaseVxTree::DeleteSelectedNodes() {
  if (FSelectionCount == 0 || IsReadOnly()) return;
  SuspendUpdates();
  TUpdateResumer Resume(this);
  TNodeArray Nodes = SortedSelection(true);
  // Runs from the end and renumbers only when the previous entry has another parent. For selected
  // siblings 1, 2 and 3, removing 3 and 2 skips the renumbering and removing 1 does it once for
  // all followers.
  for (size_t I = Nodes.size(); I-- > 1;) RemoveNode(Nodes[I], Nodes[I]->Parent != Nodes[I - 1]->Parent);
  if (!Nodes.empty()) RemoveNode(Nodes[0], true);
}

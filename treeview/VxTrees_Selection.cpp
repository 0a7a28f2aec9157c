// Selection (the sorted selection list, click and range rules, the selection
// rectangle), the focused node and column, and check states with their propagation.
#include <algorithm>
#include <functional>

#include "classlib/ImageList.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

namespace {
// Entries of the selection list are node addresses (always even); an entry marked as
// removed has 1 added.
inline uintptr_t Addr(PVxNode N) { return reinterpret_cast<uintptr_t>(N); }
// Marking uses the lowest bit, which is free because node addresses are even.
inline bool IsMarked(PVxNode N) { return Addr(N) & 1u; }
// A marked entry has to pass through here before it is compared with a node; as it stands it is
// not a valid pointer.
inline PVxNode Unmarked(PVxNode N) { return reinterpret_cast<PVxNode>(Addr(N) & ~uintptr_t(1)); }
}  // namespace

// ---------------------------------------------------------------------------------------
// The selection list.

int32_t TBaseVxTree::PackNodeArray(TNodeArray& Array, int32_t Count) {
  // An empty array gives -1 and not 0, which PackSelection evens out with std::max. Otherwise the
  // live entries move forward in their old order and their number is returned: A, marked B, C
  // becomes A, C with result 2.
  if (Count == 0) return -1;
  int32_t Out = 0;
  for (int32_t I = 0; I < Count; ++I)
    if (!IsMarked(Array[I])) Array[Out++] = Array[I];
  return Out;
}

// Drops the entries that InternalRemoveFromSelection has only marked. FRemovedInSelection counts
// them, so without any the call costs nothing.
void TBaseVxTree::PackSelection() {
  if (FRemovedInSelection == 0) return;
  const int32_t N = PackNodeArray(FSelection, static_cast<int32_t>(FSelection.size()));
  FSelection.resize(static_cast<size_t>(std::max(N, 0)));
  FRemovedInSelection = 0;
}

bool TBaseVxTree::CanAddToSelection(PVxNode Node) const {
  if (Node->Has(nsDisabled) || Node->Has(nsSelected)) return false;
  // FLastSelectionLevel is -1 while no level is fixed, and then nodes of any level pass.
  if (HasSelectionOption(toLevelSelectConstraint) && FLastSelectionLevel >= 0 &&
      static_cast<int32_t>(NodeLevel(Node)) != FLastSelectionLevel)
    return false;
  if (HasSelectionOption(toSiblingSelectConstraint) && FSelectionCount > 0) {
    // The first live entry stands for the whole selection; its parent alone decides.
    for (PVxNode S : FSelection)
      if (!IsMarked(S)) return S->Parent == Node->Parent;
  }
  return true;
}

// Keeps three things in step: the nsSelected flag, the list sorted by address and FSelectionCount.
// ForceInsert passes over the disabled state and the level and sibling rules, but null, the root
// and nodes already selected are skipped in any case.
void TBaseVxTree::InternalAddToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert, bool Notify) {
  TNodeArray Added;
  Added.reserve(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    PVxNode N = Nodes[I];
    if (!N || N == FRoot || N->Has(nsSelected)) continue;
    if (!ForceInsert && !CanAddToSelection(N)) continue;
    if (FLastSelectionLevel < 0) FLastSelectionLevel = static_cast<int32_t>(NodeLevel(N));
    // The flag is set at once, so a node that occurs twice in Nodes is skipped the second time and
    // enters the list once.
    N->Include(nsSelected);
    Added.push_back(N);
  }
  if (Added.empty()) return;
  std::sort(Added.begin(), Added.end(), [](PVxNode A, PVxNode B) { return Addr(A) < Addr(B); });
  TNodeArray Merged;
  Merged.reserve(FSelection.size() + Added.size());
  // Both inputs have to be sorted. A marked entry does not disturb the order, as adding 1 to an
  // even address never passes the next node: 100, 201, 300 merged with 150, 250 gives 100, 150,
  // 201, 250, 300. One merge also costs less than inserting the nodes one by one.
  std::merge(FSelection.begin(), FSelection.end(), Added.begin(), Added.end(), std::back_inserter(Merged),
             [](PVxNode A, PVxNode B) { return Addr(A) < Addr(B); });
  FSelection.swap(Merged);
  FSelectionCount += static_cast<uint32_t>(Added.size());
  // A single added node is reported by itself; null stands for a change of several nodes.
  if (Notify) NoteChange(Added.size() == 1 ? Added[0] : nullptr);
}

// Clears the flag and takes the node out of the list. A node that is not selected is left alone
// and nothing is reported.
void TBaseVxTree::InternalRemoveFromSelection(PVxNode Node, bool Notify) {
  Assert(Node != nullptr, "Node must not be nil!");
  if (!Node->Has(nsSelected)) return;
  Node->Exclude(nsSelected);
  // The search compares addresses without the mark, so marked entries do not upset it. A node
  // removed and added again within one update can have marked entries beside its live one; the
  // loop after the search steps over them.
  auto It = std::lower_bound(FSelection.begin(), FSelection.end(), Node,
                             [](PVxNode A, PVxNode B) { return Addr(Unmarked(A)) < Addr(B); });
  while (It != FSelection.end() && Unmarked(*It) == Node && IsMarked(*It)) ++It;
  if (It != FSelection.end() && *It == Node) {
    // During an update the entry is only marked, which spares moving the rest of the list for each
    // removal. Whoever raises FUpdateCount for this calls PackSelection afterwards.
    if (FUpdateCount > 0) {
      *It = reinterpret_cast<PVxNode>(Addr(Node) + 1);
      ++FRemovedInSelection;
    } else {
      FSelection.erase(It);
    }
  }
  if (FSelectionCount > 0) --FSelectionCount;
  // With the last node gone the level is free again, and the anchor returns to the focused node.
  if (FSelectionCount == 0) ResetRangeAnchor();
  if (Notify) NoteChange(Node);
}

void TBaseVxTree::RemoveNodeFromSelection(PVxNode Node) { InternalRemoveFromSelection(Node, true); }

void TBaseVxTree::ResetRangeAnchor() {
  FRangeAnchor = FFocusedNode;
  FLastSelectionLevel = -1;
}

void TBaseVxTree::AnchorAtFocus() {
  FRangeAnchor = FFocusedNode;
  FLastSelectionLevel = -1;
}

// Unlike UnselectAll, it neither repaints nor reports the change; both are left to the caller.
void TBaseVxTree::ClearSelectionList() {
  PackSelection();
  for (auto It = FSelection.rbegin(); It != FSelection.rend(); ++It)
    if (!IsMarked(*It)) (*It)->Exclude(nsSelected);
  FSelection.clear();
  FSelectionCount = 0;
  AnchorAtFocus();
  ChangeTreeStates({}, {tsClearSelectionOnRelease});
}

// Returns whether the node was really added. The result is false for a node already selected or
// refused by the rules. No change is reported.
bool TBaseVxTree::SelectNode(PVxNode Node, bool ForceInsert) {
  Assert(Node != nullptr, "Node must not be nil!");
  const uint32_t Before = FSelectionCount;
  FSingletonNodeArray[0] = Node;
  InternalAddToSelection(FSingletonNodeArray, 1, ForceInsert, false);
  return FSelectionCount != Before;
}

// Sets the flag only. FSelection and FSelectionCount stay as they are, so the caller has to keep
// them in step.
void TBaseVxTree::InternalSetSelectedState(PVxNode Node, bool Selected) {
  if (Selected)
    Node->Include(nsSelected);
  else
    Node->Exclude(nsSelected);
}

void TBaseVxTree::AddNodeToSelection(PVxNode Node) {
  Assert(Node != nullptr, "Node must not be nil!");
  FSingletonNodeArray[0] = Node;
  InternalAddToSelection(FSingletonNodeArray, 1, false, true);
}

void TBaseVxTree::AddNodesToSelection(const PVxNode* Nodes, int32_t Count, bool ForceInsert) {
  InternalAddToSelection(Nodes, Count, ForceInsert, true);
}

// Does nothing if the node already has the wanted state. Selecting may first clear the old
// selection and may also choose a focused column.
void TBaseVxTree::SetSelected(PVxNode Node, bool Value) {
  if (!Node || Node == FRoot || Node->Has(nsSelected) == Value) return;
  // The calls below report changes, and a handler may delete the node. Alive is therefore asked
  // after each of them before Node is used again.
  TNodeWatch Watch(this, Node);
  if (Value) {
    // The first selected node becomes the anchor for later ranges. If there is a selection and
    // multiple selection is off, the old one has to go first.
    if (FSelectionCount == 0)
      FRangeAnchor = Node;
    else if (!HasSelectionOption(toMultiSelect))
      UnselectAll();
    if (!Watch.Alive()) return;
    AddNodeToSelection(Node);
    if (!Watch.Alive()) return;
    if (UsesColumns()) {
      TVxTreeColumns* Columns = FHeader->GetColumns();
      // The focused column has to exist and be visible. If not, the main column takes its place,
      // or the first visible column when the main one is hidden.
      const bool FocusedOk = FFocusedColumn >= 0 && Columns->IsValidColumn(FFocusedColumn) &&
                             Columns->Items(FFocusedColumn)->GetOptions().Contains(coVisible);
      if (!FocusedOk) {
        const TColumnIndex Main = FHeader->GetMainColumn();
        if (Columns->IsValidColumn(Main) && Columns->Items(Main)->GetOptions().Contains(coVisible))
          FFocusedColumn = Main;
        else
          FFocusedColumn = Columns->GetFirstVisibleColumn();
      }
    }
    // UnselectAll sets the anchor to the focused node, which may be null; the node itself then
    // serves as anchor.
    if (!FRangeAnchor) FRangeAnchor = Node;
  } else {
    InternalRemoveFromSelection(Node, true);
    if (!Watch.Alive()) return;
  }
  if (IsFullyVisible(Node)) InvalidateNodeRect(Node);
}

PVxNode TBaseVxTree::NodeAtTopOfClient() { return NodeAtPosition(0, 0, true, nullptr); }

void TBaseVxTree::UnselectAll() {
  if (FSelectionCount == 0 || FDestroying) return;
  // The rows have to be found while their flags are still set, since afterwards nothing tells
  // which ones need repainting. Only rows in the client area are walked: with a height of 100,
  // rows of 20 and the first at 0, five at most. Left ends the walk early once all selected nodes
  // have been met.
  if (FUpdateCount == 0 && HandleAllocated() && FVisibleCount > 0) {
    int64_t Top = 0;
    PVxNode Run = NodeAtPosition(0, 0, true, &Top);
    uint32_t Left = FSelectionCount;
    const int32_t CH = GetClientHeight();
    while (Run && Left > 0 && Top < CH) {
      if (Run->Has(nsSelected)) {
        InvalidateNodeRect(Run);
        --Left;
      }
      Top += Run->NodeHeight;
      Run = NextVisibleNodeUninitialized(Run);
    }
  }
  for (PVxNode N : FSelection)
    if (!IsMarked(N)) N->Exclude(nsSelected);
  FSelection.clear();
  FSelectionCount = 0;
  FRemovedInSelection = 0;
  ResetRangeAnchor();
  ChangeTreeStates({}, {tsClearSelectionOnRelease});
  NoteChange(nullptr);
}

// Nodes are gathered first and added in one call, so the list is merged once and the change
// reported once. The level and sibling rules still hold, as ForceInsert is false.
void TBaseVxTree::SelectAll(bool VisibleOnly) {
  if (!HasSelectionOption(toMultiSelect)) return;
  FTempNodeCache.clear();
  PVxNode Run = VisibleOnly ? FirstVisibleNode() : FirstNode();
  while (Run) {
    if (!Run->Has(nsSelected)) FTempNodeCache.push_back(Run);
    Run = VisibleOnly ? NextVisibleNode(Run) : NextNode(Run);
  }
  if (!FTempNodeCache.empty()) {
    TNodeArray Nodes;
    // The nodes move into a local array, so the shared cache is already empty when the change is
    // reported.
    Nodes.swap(FTempNodeCache);
    InternalAddToSelection(Nodes.data(), static_cast<int32_t>(Nodes.size()), false, true);
  }
  Invalidate();
}

void TBaseVxTree::FlipSelection(bool VisibleOnly) {
  if (!HasSelectionOption(toMultiSelect)) return;
  TNodeArray Collected;
  bool Removed = false;
  PVxNode Run = VisibleOnly ? FirstVisibleNodeUninitialized() : FRoot->FirstChild;
  // Collect first, then change: removing marks entries, adding merges once.
  TNodeArray ToRemove;
  while (Run) {
    if (Run->Has(nsSelected))
      ToRemove.push_back(Run);
    else
      Collected.push_back(Run);
    Run = VisibleOnly ? NextVisibleNodeUninitialized(Run) : NextNodeUninitialized(Run);
  }
  // The raised count makes InternalRemoveFromSelection mark entries instead of erasing them one by
  // one.
  ++FUpdateCount;
  {
    TCountRestorer Restore(FUpdateCount);
    for (PVxNode N : ToRemove) {
      InternalRemoveFromSelection(N, false);
      Removed = true;
    }
  }
  PackSelection();
  const uint32_t Before = FSelectionCount;
  InternalAddToSelection(Collected.data(), static_cast<int32_t>(Collected.size()), false, true);
  Invalidate();
  // InternalAddToSelection reports the change itself when it adds something. Only if nodes were
  // removed and none added is a report still due here.
  if (FSelectionCount == Before && Removed) NoteChange(nullptr);
}

// Selects the visible nodes between the two, in either order. With AddOnly the rest of the
// selection stays, otherwise nodes outside the range are deselected.
void TBaseVxTree::SelectRange(PVxNode StartNode, PVxNode EndNode, bool AddOnly) {
  Assert(EndNode != nullptr, "EndNode must not be nil!");
  if (!StartNode) StartNode = FirstVisibleNode();
  // A start node that is not fully visible, for instance under a collapsed parent, is replaced by
  // the visible node before it, or by the first visible one.
  if (StartNode && !IsFullyVisible(StartNode)) {
    if (!StartNode->Has(nsInitialized)) InitializeNode(StartNode);
    PVxNode P = PreviousVisibleNode(StartNode);
    StartNode = P ? P : FirstVisibleNode();
  }
  if (!StartNode) return;
  PVxNode First = StartNode, Last = EndNode;
  if (CompareNodePositions(First, Last) > 0) std::swap(First, Last);
  TNodeArray Range;
  for (PVxNode Run = First; Run; Run = NextVisibleNode(Run)) {
    Range.push_back(Run);
    if (Run == Last) break;
  }
  bool Changed = false;
  if (!AddOnly) {
    ++FUpdateCount;
    {
      TCountRestorer Restore(FUpdateCount);
      // The loop runs over a copy, because each removal changes entries of FSelection.
      TNodeArray Current = FSelection;
      for (PVxNode N : Current) {
        if (IsMarked(N)) continue;
        if (std::find(Range.begin(), Range.end(), N) == Range.end()) {
          InternalRemoveFromSelection(N, false);
          Changed = true;
        }
      }
    }
    PackSelection();
  }
  PVxNode Anchor = FRangeAnchor;
  const uint32_t Before = FSelectionCount;
  InternalAddToSelection(Range.data(), static_cast<int32_t>(Range.size()), false, false);
  FRangeAnchor = Anchor ? Anchor : StartNode;
  // Removing and adding were both done silently, so the caller's handler sees one report for the
  // whole step.
  if (Changed || FSelectionCount != Before) NoteChange(nullptr);
}

// Turns the state of the nodes between the old and the new position while the anchor stays
// selected. With the anchor at row 5, going from 5 to 8 selects 6, 7 and 8; going back from 8 to 6
// turns 7 and 8 off and leaves 5 and 6.
void TBaseVxTree::FlipVisibleRange(PVxNode StartNode, PVxNode EndNode) {
  Assert(EndNode != nullptr, "EndNode must not be nil!");
  PVxNode Start = StartNode;
  if (Start && !IsFullyVisible(Start)) Start = PreviousVisibleNode(Start);
  if (!Start) Start = FRoot->FirstChild;
  if (!Start) return;
  const int32_t D = CompareNodePositions(Start, EndNode);
  if (D == 0) return;
  PVxNode From = D < 0 ? Start : EndNode, To = D < 0 ? EndNode : Start;
  PVxNode A = FRangeAnchor;
  TNodeArray Added;
  bool Removed = false;
  // Removals only mark their entries; the list is packed once at the end.
  ++FUpdateCount;
  {
    TCountRestorer Restore(FUpdateCount);
    auto Flip = [&](PVxNode N) {
      if (N == A) return;
      if (N->Has(nsSelected)) {
        InternalRemoveFromSelection(N, false);
        Removed = true;
      } else {
        Added.push_back(N);
      }
    };
    // An end of the range is turned only if it lies on the far side of the anchor. In the step
    // from 8 to 6, row 6 is From and comes after the anchor, so it keeps its state; row 8 is To
    // and is turned off.
    if (!A || CompareNodePositions(From, A) < 0) Flip(From);
    for (PVxNode Run = NextVisibleNode(From); Run && Run != To; Run = NextVisibleNode(Run)) Flip(Run);
    if (!A || CompareNodePositions(To, A) > 0) Flip(To);
  }
  PackSelection();
  // The anchor belongs to the selection, so it is added if it was not selected.
  if (A && !A->Has(nsSelected)) Added.push_back(A);
  const uint32_t Before = FSelectionCount;
  if (!Added.empty()) InternalAddToSelection(Added.data(), static_cast<int32_t>(Added.size()), false, true);
  if (FSelectionCount == Before && Removed) NoteChange(nullptr);
  // Removing the last selected node resets the anchor, so the one saved at the start is put back.
  FRangeAnchor = A;
}

// Ctrl with Shift adds a range, Ctrl toggles one node, Shift replaces the selection with a range
// and a plain click adds the node. The plain case does not clear older selections; a caller that
// wants NewNode alone has to do so before.
void TBaseVxTree::HandleClickSelection(PVxNode LastFocused, PVxNode NewNode, TShiftState Shift, bool DragPending) {
  const bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift);
  if (Ctrl && ShiftKey) {
    SelectRange(FRangeAnchor, NewNode, true);
    Invalidate();
  } else if (Ctrl) {
    // Under the sibling rule the anchor stays where it was; otherwise it moves to the clicked
    // node.
    if (!HasSelectionOption(toSiblingSelectConstraint)) FRangeAnchor = NewNode;
    // While a drag may still follow, the toggle is only noted as a state, so the selection stays
    // whole for the drag.
    if (DragPending) {
      ChangeTreeStates({tsToggleSelectionOnRelease}, {});
    } else if (NewNode->Has(nsSelected)) {
      InternalRemoveFromSelection(NewNode, true);
      InvalidateNodeRect(NewNode);
    } else {
      AddNodeToSelection(NewNode);
      InvalidateNodeRect(NewNode);
    }
  } else if (ShiftKey) {
    if (!FRangeAnchor) FRangeAnchor = FirstNode();
    // SelectRange may empty the selection for a moment, which moves the anchor to the focused
    // node. It is saved and put back so that the next Shift click starts from the same node.
    PVxNode Anchor = FRangeAnchor;
    SelectRange(Anchor, NewNode, false);
    FRangeAnchor = Anchor;
    Invalidate();
  } else {
    if (!NewNode->Has(nsSelected)) {
      AddNodeToSelection(NewNode);
      InvalidateNodeRect(NewNode);
    }
    FRangeAnchor = NewNode;
  }
}

bool TBaseVxTree::IsRubberBandSelecting() const {
  return HasState(tsRubberBandPending) || HasState(tsRubberBandActive);
}

bool TBaseVxTree::UpdateRubberBandSelection() {
  if (GetRootNodeCount() == 0) return false;
  // The rectangles may have been drawn upwards or to the left; the tests further on need left
  // before right and top before bottom.
  const TRect NewRect = NormalizeRect(FNewSelRect), OldRect = NormalizeRect(FLastSelRect);
  const TColumnIndex Main = FHeader->GetMainColumn();
  TAlignment Alignment = FAlignment;
  TBiDiMode BiDi = FBiDiMode;
  // Without a valid main column the whole client width and the tree's own alignment and direction
  // apply.
  int32_t ColumnLeft = 0, ColumnRight = GetClientWidth();
  if (UsesColumns() && FHeader->GetColumns()->IsValidColumn(Main)) {
    TVxTreeColumn* Col = FHeader->GetColumns()->Items(Main);
    Alignment = Col->GetAlignment();
    BiDi = Col->GetBiDiMode();
    FHeader->GetColumns()->GetColumnBounds(Main, ColumnLeft, ColumnRight);
  }
  if (BiDi == bdLeftToRight) return CollectRubberBandNodes(Main, ColumnLeft, NewRect, OldRect, Alignment, ColumnRight);
  return CollectRubberBandNodesRTL(Main, ColumnLeft, NewRect, OldRect, Alignment, ColumnRight);
}

// Returns the outer edge of the cell: the right edge, or the left one when RTL is set. For RTL the
// caller passes the column's left edge in ColumnRight, as that is where the search for empty
// neighbours starts.
int32_t TBaseVxTree::RubberBandCellEnd(PVxNode Node, TColumnIndex Column, int32_t ColumnRight, bool RTL) {
  if (!HasAutoOption(toAutoSpanColumns) || !UsesColumns() || !FHeader->GetColumns()->IsValidColumn(Column))
    return ColumnRight;
  // The cell reaches over the empty columns that follow it in the writing direction.
  TVxTreeColumns* Cols = FHeader->GetColumns();
  int32_t Edge = ColumnRight;
  // The first column with content ends the loop. If a cell ends at 100 and the next two columns
  // are empty and end at 150 and 220, the result is 220.
  for (TColumnIndex Next = RTL ? Cols->GetPreviousVisibleColumn(Column) : Cols->GetNextVisibleColumn(Column);
       Next > NoColumn && FireOnGetCellIsEmpty(Node, Next);
       Next = RTL ? Cols->GetPreviousVisibleColumn(Next) : Cols->GetNextVisibleColumn(Next)) {
    int32_t L, R;
    Cols->GetColumnBounds(Next, L, R);
    Edge = RTL ? L : R;
  }
  return Edge;
}

// Compares the old and the new rectangle and changes only nodes that entered or left the selection
// area. Overlaps decides on the horizontal extent. The result is false if no node changed sides.
bool TBaseVxTree::ApplyRubberBandNodes(const TRect& NewRect, const TRect& OldRect,
                                       const std::function<bool(PVxNode, const TRect&)>& Overlaps) {
  // Rows outside both rectangles cannot have changed, so the walk covers just the span of the two.
  const int64_t Top = std::min(NewRect.top, OldRect.top), Bottom = std::max(NewRect.bottom, OldRect.bottom);
  TNodeArray Collected, Removed;
  int64_t NodeTop = 0;
  PVxNode Run = NodeAtPosition(0, Top, false, &NodeTop);
  const bool Toggle = FDrawSelShiftState.Contains(ssCtrl);
  while (Run && NodeTop < Bottom) {
    // Initializing and measuring come before the test, because the row's height decides whether it
    // is touched.
    if (!Run->Has(nsInitialized)) InitializeNode(Run);
    MeasureItemHeight(Canvas(), Run);
    const int64_t H = Run->NodeHeight;
    auto Inside = [&](const TRect& R) {
      // Edges that only touch do not count: a row from 40 to 60 lies outside a rectangle that
      // starts at 60. A rectangle without width contains nothing.
      if (NodeTop + H <= R.top || NodeTop >= R.bottom || R.right <= R.left) return false;
      return HasSelectionOption(toSimpleDrawSelection) || Overlaps(Run, R);
    };
    const bool InNew = Inside(NewRect), InOld = Inside(OldRect);
    // With Ctrl the node's present state is turned both on entering and on leaving, so a node that
    // leaves the rectangle regains its earlier state. Without Ctrl, entering selects and leaving
    // deselects.
    if (InNew != InOld) {
      if (Toggle)
        (Run->Has(nsSelected) ? Removed : Collected).push_back(Run);
      else
        (InNew ? Collected : Removed).push_back(Run);
    }
    NodeTop += GetNodeHeight(Run);
    Run = NextVisibleNode(Run);
  }
  if (Collected.empty() && Removed.empty()) return false;
  ++FUpdateCount;
  {
    TCountRestorer Restore(FUpdateCount);
    for (PVxNode N : Removed) InternalRemoveFromSelection(N, false);
  }
  PackSelection();
  InternalAddToSelection(Collected.data(), static_cast<int32_t>(Collected.size()), false, false);
  // Removals and additions above were silent, so a single report covers them all.
  NoteChange(nullptr);
  return true;
}

bool TBaseVxTree::CollectRubberBandNodes(TColumnIndex MainColumn, int32_t ColumnLeft, const TRect& NewRect,
                                         const TRect& OldRect, TAlignment Alignment, int32_t ColumnRight) {
  return ApplyRubberBandNodes(NewRect, OldRect, [&](PVxNode N, const TRect& R) {
    const int32_t Left = ColumnLeft + ContentLeft(N, MainColumn);
    const int32_t Right = RubberBandCellEnd(N, MainColumn, ColumnRight, false);
    const int32_t W = NodeWidth(N, MainColumn, Canvas());
    int32_t L = Left, RR = Right;
    // Content narrower than its cell is hit only where it is drawn. With Left 20, Right 120 and W
    // 40 it spans 20 to 60 left aligned, 50 to 90 centred and 80 to 120 right aligned. Wider
    // content fills the whole cell.
    if (W < Right - Left) {
      switch (Alignment) {
        case taRightJustify: L = Right - W; break;
        case taCenter:
          L = (Left + Right - W) / 2;
          RR = L + W;
          break;
        default: RR = Left + W; break;
      }
    }
    return RR > R.left && L < R.right;
  });
}

bool TBaseVxTree::CollectRubberBandNodesRTL(TColumnIndex MainColumn, int32_t ColumnLeft, const TRect& NewRect,
                                            const TRect& OldRect, TAlignment Alignment, int32_t ColumnRight) {
  // Right to left the content starts at the column's right edge; left alignment there
  // is the mirror of right alignment.
  return ApplyRubberBandNodes(NewRect, OldRect, [&](PVxNode N, const TRect& R) {
    const int32_t Right = ColumnRight - ContentLeft(N, MainColumn);
    // The column's left edge goes in as the starting edge, because right to left the cell grows
    // towards smaller X.
    const int32_t Left = RubberBandCellEnd(N, MainColumn, ColumnLeft, true);
    const int32_t W = NodeWidth(N, MainColumn, Canvas());
    int32_t L = Left, RR = Right;
    if (W < Right - Left) {
      // With Left 100, Right 180 and W 30, the default case gives 150 to 180 and taRightJustify
      // 100 to 130.
      switch (Alignment) {
        case taRightJustify: RR = Left + W; break;
        case taCenter:
          L = (Left + Right - W) / 2;
          RR = L + W;
          break;
        default: L = Right - W; break;
      }
    }
    return RR > R.left && L < R.right;
  });
}

// ---------------------------------------------------------------------------------------
// Focus.

bool TBaseVxTree::ShouldCenterOnFocus() const {
  // No centring while a mouse button is down, so a clicked row does not move away from under the
  // pointer.
  return HasSelectionOption(toCenterScrollIntoView) && !HasState(tsLeftButtonDown) && !HasState(tsMiddleButtonDown) &&
         !HasState(tsRightButtonDown);
}

// Moves the focus without FireOnFocusChanged, which SetFocusedNode adds. An editor that refuses to
// end, or with Ask a handler that objects, leaves the focus where it was.
void TBaseVxTree::ChangeFocusedNode(PVxNode Node, bool Ask) {
  if (HasState(tsEditorActive) && !EndEditing()) return;
  // The hidden root cannot have the focus; asking for it means no focus.
  if (Node == FRoot) Node = nullptr;
  if (Node != FFocusedNode && Ask && !FireOnFocusChanging(FFocusedNode, Node, FFocusedColumn, FFocusedColumn)) return;
  if (Node == FFocusedNode) return;
  PVxNode Old = FFocusedNode;
  TNodeWatch NodeWatch(this, Node);
  if (Old) {
    // With auto expansion, the old node collapses when the focus moves to a sibling.
    // ToggleExpansion may run handlers that delete the new node, hence the watch on it and the
    // check before it is stored.
    if (HasAutoOption(toAutoExpand) && Node && Node->Parent == Old->Parent && Old->Has(nsExpanded))
      ToggleExpansion(Old);
    else
      InvalidateNodeRect(Old);
  }
  if (Node && !NodeWatch.Alive()) Node = nullptr;
  FFocusedNode = Node;
  if (FFocusedNode) {
    if (UsesColumns() && FFocusedColumn < 0) FFocusedColumn = 0;
    if (HasAutoOption(toAutoExpand) && !FFocusedNode->Has(nsExpanded)) ToggleExpansion(FFocusedNode);
    // Expanding the node may have changed the focus again, so the field is read anew.
    if (FFocusedNode) {
      InvalidateNodeRect(FFocusedNode);
      if (FUpdateCount == 0)
        BringNodeIntoView(FFocusedNode, ShouldCenterOnFocus(), !HasAutoOption(toDisableAutoscrollOnFocus));
    }
  }
  // Without a selection the anchor follows the focus, so a later range starts at the focused node.
  if (FSelectionCount == 0) AnchorAtFocus();
}

void TBaseVxTree::SetFocusedNode(PVxNode Node) {
  PVxNode Old = FFocusedNode;
  ChangeFocusedNode(Node, true);
  // Comparing with the old node keeps refused changes and repeated calls from being reported.
  if (FFocusedNode != Old) FireOnFocusChanged(FFocusedNode, FFocusedColumn);
}

void TBaseVxTree::SetFocusedColumn(TColumnIndex Column) {
  if (Column == FFocusedColumn) return;
  // The node is passed twice, as only the column changes. Editing is cancelled after the handler
  // has agreed, so a refusal leaves the editor open.
  if (!FireOnFocusChanging(FFocusedNode, FFocusedNode, FFocusedColumn, Column)) return;
  CancelEditing();
  FFocusedColumn = Column;
  if (FFocusedNode) {
    BringNodeIntoView(FFocusedNode, HasSelectionOption(toCenterScrollIntoView),
                      !HasAutoOption(toDisableAutoscrollOnFocus));
    InvalidateNodeRect(FFocusedNode);
  }
  FireOnFocusChanged(FFocusedNode, FFocusedColumn);
}

// ---------------------------------------------------------------------------------------
// Check states.

TCheckState TBaseVxTree::GetCheckState(PVxNode Node) const {
  return Node ? static_cast<TCheckState>(Node->CheckState) : chsUnchecked;
}
TCheckType TBaseVxTree::GetCheckType(PVxNode Node) const {
  return Node ? static_cast<TCheckType>(Node->CheckType) : chtNone;
}

// The asking way to change a state: a handler may refuse, and disabled nodes keep theirs.
// ApplyCheckState uses it for children, so each child can hold out against its parent.
void TBaseVxTree::SetCheckState(PVxNode Node, TCheckState Value) {
  if (!Node || Node == FRoot || Node->CheckState == Value || Node->Has(nsDisabled)) return;
  TNodeWatch Watch(this, Node);
  if (FireOnChecking(Node, Value) && Watch.Alive()) ApplyCheckStateAndNotify(Node, Value);
}

void TBaseVxTree::SetCheckType(PVxNode Node, TCheckType Value) {
  if (!Node || Node == FRoot || Node->CheckType == Value || IsReadOnly()) return;
  Node->CheckType = Value;
  // The old state may not suit the new type, so it goes back to unchecked. Below, a box under a
  // tri-state parent takes over the parent's state if that is plainly checked or unchecked; a
  // mixed parent says nothing about a single child.
  Node->CheckState = chsUnchecked;
  if (HasAutoOption(toAutoTristateTracking) && (Value == chtTriStateCheckBox || Value == chtCheckBox) &&
      Node->Parent != FRoot) {
    PVxNode Parent = Node->Parent;
    if (!Parent->Has(nsInitialized)) InitializeNode(Parent);
    if (Parent->CheckType == chtTriStateCheckBox &&
        (Parent->CheckState == chsUnchecked || Parent->CheckState == chsChecked))
      SetCheckState(Node, static_cast<TCheckState>(Parent->CheckState));
  }
  InvalidateNodeRect(Node);
}

// Counts the check boxes among the siblings; other check types have no say. Of three boxes, three
// checked give checked, one or two give mixed and none gives unchecked, unless one of them is
// mixed itself, which makes the parent mixed.
void TBaseVxTree::RecomputeTriState(PVxNode Node, TCheckState NodeValue, bool& Result) {
  // Node has just received NodeValue; its parent's state follows its children.
  PVxNode Parent = Node->Parent;
  uint32_t Boxes = 0, Checked = 0;
  bool Mixed = false;
  for (PVxNode S = Parent->FirstChild; S; S = S->NextSibling) {
    if (S->CheckType != chtTriStateCheckBox && S->CheckType != chtCheckBox) continue;
    const TCheckState State = S == Node ? NodeValue : static_cast<TCheckState>(S->CheckState);
    ++Boxes;
    if (State == chsChecked || State == chsCheckedPressed) ++Checked;
    if (State == chsMixed) Mixed = true;
  }
  TCheckState NewState;
  if (Checked == 0 && !Mixed)
    NewState = chsUnchecked;
  else if (Checked == Boxes)
    NewState = chsChecked;
  else
    NewState = chsMixed;
  TNodeWatch Watch(this, Parent);
  // A handler may refuse the parent's new state. The child keeps its value then, and Result tells
  // the caller.
  if (!FireOnChecking(Parent, NewState) || !Watch.Alive()) {
    Result = false;
    return;
  }
  ApplyCheckStateAndNotify(Parent, NewState);
  Result = true;
}

// Sets a state without asking for Node itself, passes it down to the children and then has the
// parent follow. The result is false if the node is already being changed, was deleted on the way
// or its parent refused.
bool TBaseVxTree::ApplyCheckState(PVxNode Node, TCheckState Value) {
  if (Node->Has(nsChecking)) return false;
  TNodeWatch Watch(this, Node);
  // The flag stops the two directions from chasing each other. While a parent hands its value
  // down, its children see the flag and do not recompute it. The early returns leave the flag as
  // it is, because the node no longer exists there.
  Node->Include(nsChecking);
  if (!Node->Has(nsInitialized)) InitializeNode(Node);
  if (!Watch.Alive()) return false;
  TStateScope Propagating(this, tsCheckPropagating);
  bool Result = true;
  if (Node->CheckType == chtTriStateCheckBox && HasAutoOption(toAutoTristateTracking) &&
      (Value == chsUnchecked || Value == chsChecked) && (Node->ChildCount > 0 || Node->Has(nsHasChildren))) {
    // Only plain checked and unchecked go down; a mixed state comes from the children and is not
    // forced on them.
    PVxNode Child = FirstChildOf(Node);
    uint32_t Boxes = 0, Checked = 0, Unchecked = 0;
    bool Mixed = false;
    while (Child && Watch.Alive()) {
      TNodeWatch ChildWatch(this, Child);
      if (Child->CheckType == chtTriStateCheckBox || Child->CheckType == chtCheckBox) {
        SetCheckState(Child, Value);
        if (!ChildWatch.Alive()) break;
        ++Boxes;
        // The child's state is read after the attempt, since a disabled child or a handler may
        // have kept the old one.
        if (Child->CheckState == chsMixed) Mixed = true;
        if (Child->CheckState == chsChecked) ++Checked;
        if (Child->CheckState == chsUnchecked) ++Unchecked;
      }
      Child = NextSiblingOf(Child);
    }
    if (!Watch.Alive()) return false;
    // The children's real states decide. If checking three children leaves one disabled child
    // unchecked, Checked is 2 and Unchecked 1, and the node becomes mixed.
    if (Mixed)
      Value = chsMixed;
    else if (Checked > 0)
      Value = Unchecked == 0 ? chsChecked : chsMixed;
  }
  // Only one radio button among siblings may be checked. The loop clears Node too, so it has to
  // run before the new value is stored. The siblings change without an event.
  if (Node->CheckType == chtRadioButton && Value == chsChecked) {
    for (PVxNode S = Node->Parent->FirstChild; S; S = S->NextSibling)
      if (S->CheckType == chtRadioButton) S->CheckState = chsUnchecked;
    Invalidate();
  }
  Node->CheckState = Value;
  PVxNode Parent = Node->Parent;
  if (Parent != FRoot && !Parent->Has(nsInitialized)) InitializeNode(Parent);
  if (!Watch.Alive()) return false;
  if (HasAutoOption(toAutoTristateTracking) && Parent != FRoot && !Parent->Has(nsChecking) &&
      !Parent->Has(nsDisabled) && (Node->CheckType == chtTriStateCheckBox || Node->CheckType == chtCheckBox) &&
      Parent->CheckType == chtTriStateCheckBox)
    RecomputeTriState(Node, Value, Result);
  if (!Watch.Alive()) return Result;
  InvalidateNodeRect(Node);
  Node->Exclude(nsChecking);
  return Result;
}

// Shows the pressed image and remembers the state to set on release. Only one press, by mouse or
// key, can be pending at a time.
void TBaseVxTree::PressCheckImage(PVxNode Node, bool ByMouse) {
  if (HasState(tsCheckKeyPending) || HasState(tsMouseCheckPending) || !Node || Node->Has(nsDisabled)) return;
  // The next state has to be worked out before the node's state turns into a pressed one. The
  // handler is asked here as well, so ReleaseCheckImage applies the result without asking again.
  TCheckState NewState =
      NextCheckState(static_cast<TCheckType>(Node->CheckType), static_cast<TCheckState>(Node->CheckState));
  TNodeWatch Watch(this, Node);
  if (!FireOnChecking(Node, NewState) || !Watch.Alive()) return;
  ChangeTreeStates({ByMouse ? tsMouseCheckPending : tsCheckKeyPending}, {});
  FCheckNode = Node;
  FPendingCheckState = NewState;
  // The index is capped at 5, so a larger state value does not read beyond that entry.
  Node->CheckState = PressedState[std::min<uint8_t>(Node->CheckState, 5)];
  RepaintNode(Node);
}

void TBaseVxTree::ReleaseCheckImage(bool ByMouse, PVxNode NodeUnderMouse) {
  const TVxTreeState S = ByMouse ? tsMouseCheckPending : tsCheckKeyPending;
  if (!HasState(S)) return;
  // The pending state and FCheckNode are cleared before the change is applied, so a handler that
  // runs meanwhile finds no press in progress.
  ChangeTreeStates({}, {S});
  PVxNode Node = FCheckNode;
  FCheckNode = nullptr;
  if (!Node) return;
  // A mouse press counts only if the button is released over the same node, a key press only if
  // the node still has the focus.
  const bool Apply = ByMouse ? NodeUnderMouse == Node : Node == FFocusedNode;
  TNodeWatch Watch(this, Node);
  if (Apply) {
    // The pressed image has to go first, so that ApplyCheckStateAndNotify starts from a normal
    // state.
    Node->CheckState = UnpressedState[std::min<uint8_t>(Node->CheckState, 5)];
    ApplyCheckStateAndNotify(Node, FPendingCheckState);
  } else {
    Node->CheckState = UnpressedState[std::min<uint8_t>(Node->CheckState, 5)];
  }
  if (Watch.Alive()) RepaintNode(Node);
}

// Takes back the pressed image only; FPendingCheckState is never applied and no handler is asked.
// A press by mouse is not touched.
void TBaseVxTree::CancelCheckKey() {
  if (!HasState(tsCheckKeyPending)) return;
  ChangeTreeStates({}, {tsCheckKeyPending});
  if (PVxNode Node = FCheckNode) {
    FCheckNode = nullptr;
    Node->CheckState = UnpressedState[std::min<uint8_t>(Node->CheckState, 5)];
    RepaintNode(Node);
  }
}

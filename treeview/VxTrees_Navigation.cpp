// Walking the tree: tree order, display order and sibling order, each with a member that
// creates and initializes on the way and one that follows existing records only.
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

namespace {
void AssertNotRoot(bool Ok) { Assert(Ok, "Node must not be the hidden root node."); }

// For a node that is not displayed: the topmost ancestor-or-self that is not displayed
// (hidden itself, or below a collapsed parent). Everything in its subtree is out of
// display, so the display-order neighbours of the node are those of that subtree.
PVxNode TopmostHidden(PVxNode Node, PVxNode Root) {
  // The climb goes on to the root instead of stopping at the first hit, so the highest match wins.
  // If C lies in the expanded B and B in the collapsed A, the result for C is B. A node that is
  // displayed comes back unchanged.
  PVxNode Result = Node;
  for (PVxNode Run = Node; Run != Root; Run = Run->Parent)
    if (!Run->Has(nsVisible) || (Run->Parent != Root && !Run->Parent->Has(nsExpanded))) Result = Run;
  return Result;
}
// Top-level nodes never count as collapsed away, whatever flags the root has.
bool ParentCollapsed(PVxNode Node, PVxNode Root) { return Node->Parent != Root && !Node->Parent->Has(nsExpanded); }
}  // namespace

PVxNode TBaseVxTree::NodeParent(PVxNode Node) const {
  if (!Node || Node == FRoot || Node->Parent == FRoot) return nullptr;
  return Node->Parent;
}

// Initializes a node handed out; false when a handler of its initialization deleted it
// (the caller then looks again).
bool TBaseVxTree::Survives(PVxNode Node) {
  // Null counts as surviving, so the callers' retry loops end when a list has run empty.
  if (!Node || Node->Has(nsInitialized)) return true;
  // The watch has to be in place before the handlers run; afterwards a freed node could no longer
  // be told from a live one.
  TNodeWatch Watch(this, Node);
  InitializeNode(Node);
  return Watch.Alive();
}

PVxNode TBaseVxTree::FirstNode() {
  PVxNode Result;
  do {
    // The link is read again on each round, because after a deletion it names the node that moved
    // up into first place.
    Result = FRoot->FirstChild;
  } while (!Survives(Result));
  return Result;
}

PVxNode TBaseVxTree::FirstNodeUninitialized() const { return FRoot ? FRoot->FirstChild : nullptr; }

PVxNode TBaseVxTree::FirstInitializedNode() const {
  PVxNode Result = FRoot->FirstChild;
  if (Result && !Result->Has(nsInitialized)) Result = NextInitializedNode(Result);
  return Result;
}

PVxNode TBaseVxTree::FirstChildOf(PVxNode Node) {
  if (!Node) Node = FRoot;
  if (!Node->Has(nsHasChildren)) return nullptr;
  // Children are created on first demand. If none come of it, FirstChild is still null and so is
  // the result.
  if (Node->ChildCount == 0) InitChildren(Node);
  PVxNode Result;
  do {
    Result = Node->FirstChild;
  } while (!Survives(Result));
  return Result;
}

PVxNode TBaseVxTree::FirstVisibleNode() {
  if (!FRoot->Has(nsHasChildren)) return nullptr;
  PVxNode Result = FirstNode();
  // The first node is already initialized here, so its visible flag is tested after its
  // initialization has run.
  if (Result && !Result->Has(nsVisible)) Result = NextVisibleSiblingOf(Result);
  return Result;
}

PVxNode TBaseVxTree::FirstVisibleNodeUninitialized() const {
  if (!FRoot || !FRoot->Has(nsHasChildren)) return nullptr;
  // Neither creates nor initializes nodes, so it judges visibility by the flags the records carry
  // now.
  PVxNode Result = FRoot->FirstChild;
  while (Result && !Result->Has(nsVisible)) Result = Result->NextSibling;
  return Result;
}

PVxNode TBaseVxTree::FirstVisibleChildOf(PVxNode Node) {
  PVxNode Result = FirstChildOf(Node);
  if (Result && !Result->Has(nsVisible)) Result = NextVisibleSiblingOf(Result);
  return Result;
}

PVxNode TBaseVxTree::FirstSelectedNode() { return NextSelectedNode(nullptr); }
PVxNode TBaseVxTree::FirstCutCopyNode() { return NextCutCopyNode(nullptr); }

PVxNode TBaseVxTree::LastChildOf(PVxNode Node) {
  if (!Node) Node = FRoot;
  if (!Node->Has(nsHasChildren)) return nullptr;
  if (Node->ChildCount == 0) InitChildren(Node);
  PVxNode Result;
  do {
    Result = Node->LastChild;
  } while (!Survives(Result));
  return Result;
}

PVxNode TBaseVxTree::LastChildOfUninitialized(PVxNode Node) const {
  if (!Node || Node == FRoot) return FRoot->LastChild;
  return Node->Has(nsHasChildren) ? Node->LastChild : nullptr;
}

// Follows last children down to the deepest one, creating children on the way and ignoring whether
// nodes are expanded. A node without children gives null, not the node itself, and PreviousNode
// relies on that.
PVxNode TBaseVxTree::LastNode(PVxNode Node) {
  PVxNode Result = nullptr;
  for (PVxNode Next = LastChildOf(Node); Next; Next = LastChildOf(Next)) Result = Next;
  return Result;
}

PVxNode TBaseVxTree::LastNodeUninitialized(PVxNode Node) const {
  PVxNode Result = nullptr;
  for (PVxNode Next = LastChildOfUninitialized(Node); Next; Next = LastChildOfUninitialized(Next)) Result = Next;
  return Result;
}

PVxNode TBaseVxTree::LastVisibleChildOf(PVxNode Node) {
  PVxNode Result;
  if (!Node || Node == FRoot) {
    Result = LastChildOf(nullptr);
  } else {
    // Children of a collapsed or undisplayed node are out of display, so the answer is null and no
    // children are created for it.
    if (!(IsFullyVisible(Node) && Node->Has(nsExpanded))) return nullptr;
    Result = LastChildOf(Node);
  }
  if (Result && !Result->Has(nsVisible)) Result = PreviousVisibleSiblingOf(Result);
  return Result;
}

PVxNode TBaseVxTree::LastVisibleChildOfUninitialized(PVxNode Node) const {
  PVxNode Result;
  if (!Node || Node == FRoot) {
    Result = FRoot->LastChild;
  } else {
    if (!(IsFullyVisible(Node) && Node->Has(nsExpanded))) return nullptr;
    Result = Node->Has(nsHasChildren) ? Node->LastChild : nullptr;
  }
  if (Result && !Result->Has(nsVisible)) Result = PreviousVisibleSiblingOfUninitialized(Result);
  return Result;
}

// Ends at the last displayed row below Node, or of the whole tree for null. It is null when
// nothing is displayed below Node, so callers fall back to the node itself.
PVxNode TBaseVxTree::LastVisibleNode(PVxNode Node) {
  PVxNode Result = nullptr;
  for (PVxNode Next = LastVisibleChildOf(Node); Next; Next = LastVisibleChildOf(Next)) Result = Next;
  return Result;
}

PVxNode TBaseVxTree::LastVisibleNodeUninitialized(PVxNode Node) const {
  PVxNode Result = nullptr;
  for (PVxNode Next = LastVisibleChildOfUninitialized(Node); Next; Next = LastVisibleChildOfUninitialized(Next))
    Result = Next;
  return Result;
}

PVxNode TBaseVxTree::NextNode(PVxNode Node) {
  if (!Node) return nullptr;
  AssertNotRoot(Node != FRoot);
  PVxNode Result = nullptr;
  // Children are created even when the node is collapsed, as tree order takes no notice of
  // expansion.
  if (Node->Has(nsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
  do {
    Result = nullptr;
    if (Node->FirstChild) {
      Result = Node->FirstChild;
    } else {
      // Without children, the successor is the next sibling of the nearest ancestor-or-self that
      // has one. After the last leaf of the tree the climb reaches the root and the result is
      // null.
      for (PVxNode Run = Node; Run != FRoot; Run = Run->Parent)
        if (Run->NextSibling) {
          Result = Run->NextSibling;
          break;
        }
    }
  } while (!Survives(Result));
  return Result;
}

PVxNode TBaseVxTree::NextNodeUninitialized(PVxNode Node) const {
  if (!Node) return nullptr;
  if (Node->FirstChild) return Node->FirstChild;
  for (PVxNode Run = Node; Run != FRoot; Run = Run->Parent)
    if (Run->NextSibling) return Run->NextSibling;
  return nullptr;
}

PVxNode TBaseVxTree::NextInitializedNode(PVxNode Node) const {
  PVxNode Result = NextNodeUninitialized(Node);
  while (Result && !Result->Has(nsInitialized)) Result = NextNodeUninitialized(Result);
  return Result;
}

PVxNode TBaseVxTree::NextSelectedNode(PVxNode Node) {
  // The counter spares a walk over the whole tree when nothing is selected.
  if (FSelectionCount == 0) return nullptr;
  PVxNode Run = Node ? NextNodeUninitialized(Node) : FRoot->FirstChild;
  while (Run && !Run->Has(nsSelected)) Run = NextNodeUninitialized(Run);
  if (Run && !Run->Has(nsInitialized)) InitializeNode(Run);
  return Run;
}

PVxNode TBaseVxTree::NextCutCopyNode(PVxNode Node) {
  // Without a pending copy or cut the walk is skipped altogether.
  if (!HasState(tsCopyPending) && !HasState(tsCutPending)) return nullptr;
  PVxNode Run = Node ? NextNodeUninitialized(Node) : FRoot->FirstChild;
  while (Run && !Run->Has(nsCutOrCopy)) Run = NextNodeUninitialized(Run);
  if (Run && !Run->Has(nsInitialized)) InitializeNode(Run);
  return Run;
}

PVxNode TBaseVxTree::NextSiblingOf(PVxNode Node) {
  if (!Node) return nullptr;
  AssertNotRoot(Node != FRoot);
  PVxNode Result;
  do {
    Result = Node->NextSibling;
  } while (!Survives(Result));
  return Result;
}

PVxNode TBaseVxTree::NextVisibleSiblingOf(PVxNode Node) {
  Assert(Node && Node != FRoot, "Invalid parameter.");
  PVxNode Result = Node;
  do {
    // Hidden siblings are initialized too while they are passed over, since NextSiblingOf does
    // that before the flag is looked at.
    Result = NextSiblingOf(Result);
  } while (Result && !Result->Has(nsVisible));
  return Result;
}

PVxNode TBaseVxTree::NextVisibleNode(PVxNode Node) {
  if (!Node) return nullptr;
  AssertNotRoot(Node != FRoot);
  if (!IsFullyVisible(Node)) {
    // Continue behind the part of the tree that is out of display.
    Node = TopmostHidden(Node, FRoot);
    // Under a collapsed parent the siblings are out of display as well, so the search goes on
    // behind the parent. A node hidden by its own flag keeps its place, because its next sibling
    // may well be displayed.
    if (ParentCollapsed(Node, FRoot)) Node = Node->Parent;
  } else {
    if (Node->Has(nsExpanded) && Node->Has(nsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
    if (Node->Has(nsExpanded) && Node->FirstChild) {
      PVxNode Result = FirstChildOf(Node);
      if (!Result) return nullptr;
      if (Result->Has(nsVisible)) return Result;
      // The first child is hidden, but a later one may be visible, so the loop below goes on along
      // its siblings.
      Node = Result;
    }
  }
  // Forward: the next sibling, climbing to the parent when a sibling list ends.
  for (;;) {
    PVxNode Result = Node->NextSibling;
    if (Result) {
      // When the sibling was deleted by its own initialization, Node's link is read afresh on the
      // next round.
      if (!Survives(Result)) continue;
      if (Result->Has(nsVisible)) return Result;
      Node = Result;
      continue;
    }
    // The parent comes before its children in display order and was already passed, so only its
    // following siblings are candidates.
    Node = Node->Parent;
    if (Node == FRoot) return nullptr;
  }
}

// Takes the same route as NextVisibleNode over existing records. An expanded node whose children
// were not created yet is treated as a leaf.
PVxNode TBaseVxTree::NextVisibleNodeUninitialized(PVxNode Node) const {
  if (!Node) return nullptr;
  if (!IsFullyVisible(Node)) {
    Node = TopmostHidden(Node, FRoot);
    if (ParentCollapsed(Node, FRoot)) Node = Node->Parent;
  } else if (Node->Has(nsExpanded) && Node->FirstChild) {
    if (Node->FirstChild->Has(nsVisible)) return Node->FirstChild;
    Node = Node->FirstChild;
  }
  for (;;) {
    PVxNode Result = Node->NextSibling;
    if (Result) {
      if (Result->Has(nsVisible)) return Result;
      Node = Result;
      continue;
    }
    Node = Node->Parent;
    if (Node == FRoot) return nullptr;
  }
}

PVxNode TBaseVxTree::PreviousNode(PVxNode Node) {
  if (!Node) return nullptr;
  AssertNotRoot(Node != FRoot);
  Assert(Node->Has(nsInitialized), "Node must already be initialized.");
  PVxNode Result;
  if (Node->PrevSibling) {
    Result = Node->PrevSibling;
    if (!Result->Has(nsInitialized)) InitializeNode(Result);
    // In tree order the last descendant of the previous sibling comes directly before Node; when
    // that sibling has no children, it is the sibling itself.
    if (PVxNode Last = LastNode(Result)) Result = Last;
  } else {
    // The first child of a node comes directly after its parent. The very first node has no
    // predecessor, as the root is not handed out.
    Result = Node->Parent == FRoot ? nullptr : Node->Parent;
  }
  if (Result && !Result->Has(nsInitialized)) InitializeNode(Result);
  return Result;
}

PVxNode TBaseVxTree::PreviousNodeUninitialized(PVxNode Node) const {
  if (!Node) return nullptr;
  if (Node->PrevSibling) {
    PVxNode Last = LastNodeUninitialized(Node->PrevSibling);
    return Last ? Last : Node->PrevSibling;
  }
  return Node->Parent == FRoot ? nullptr : Node->Parent;
}

PVxNode TBaseVxTree::PreviousSiblingOf(PVxNode Node) {
  if (!Node) return nullptr;
  AssertNotRoot(Node != FRoot);
  PVxNode Result;
  do {
    Result = Node->PrevSibling;
  } while (!Survives(Result));
  return Result;
}

PVxNode TBaseVxTree::PreviousVisibleSiblingOf(PVxNode Node) {
  Assert(Node && Node != FRoot, "Invalid parameter.");
  PVxNode Result = Node;
  do {
    Result = PreviousSiblingOf(Result);
  } while (Result && !Result->Has(nsVisible));
  return Result;
}

PVxNode TBaseVxTree::PreviousVisibleSiblingOfUninitialized(PVxNode Node) const {
  PVxNode Result = Node ? Node->PrevSibling : nullptr;
  while (Result && !Result->Has(nsVisible)) Result = Result->PrevSibling;
  return Result;
}

PVxNode TBaseVxTree::PreviousVisibleNode(PVxNode Node) {
  if (!Node) return nullptr;
  AssertNotRoot(Node != FRoot);
  Assert(Node->Has(nsInitialized), "Node must already be initialized.");
  if (!IsFullyVisible(Node)) {
    Node = TopmostHidden(Node, FRoot);
    // The collapsed parent is itself the last displayed row before the hidden part, so it is the
    // answer.
    if (ParentCollapsed(Node, FRoot)) return Node->Parent;
  }
  for (PVxNode Run = Node;;) {
    PVxNode Prev = Run->PrevSibling;
    // No visible sibling comes before the node, so the parent's row is directly above it.
    if (!Prev) return Run->Parent == FRoot ? nullptr : Run->Parent;
    if (!Survives(Prev)) continue;
    if (Prev->Has(nsVisible)) {
      // LastVisibleNode gives null for a collapsed or childless sibling, and then the sibling's
      // own row is the one above.
      PVxNode Last = LastVisibleNode(Prev);
      return Last ? Last : Prev;
    }
    Run = Prev;
  }
}

PVxNode TBaseVxTree::PreviousVisibleNodeUninitialized(PVxNode Node) const {
  if (!Node) return nullptr;
  if (!IsFullyVisible(Node)) {
    Node = TopmostHidden(Node, FRoot);
    if (ParentCollapsed(Node, FRoot)) return Node->Parent;
  }
  for (PVxNode Run = Node;;) {
    PVxNode Prev = Run->PrevSibling;
    if (!Prev) return Run->Parent == FRoot ? nullptr : Run->Parent;
    if (Prev->Has(nsVisible)) {
      PVxNode Last = LastVisibleNodeUninitialized(Prev);
      return Last ? Last : Prev;
    }
    Run = Prev;
  }
}

// Top-level nodes have level 0. Null and the root also answer 0, so the level alone does not tell
// them apart.
uint32_t TBaseVxTree::NodeLevel(PVxNode Node) const {
  uint32_t Level = 0;
  if (!Node || Node == FRoot) return 0;
  for (PVxNode Run = Node->Parent; Run != FRoot; Run = Run->Parent) ++Level;
  return Level;
}

int32_t TBaseVxTree::LevelDistance(PVxNode Node1, PVxNode Node2) const {
  Assert(Node1 && Node2, "Both nodes must be Assigned.");
  // Positive when Node2 lies deeper: levels 1 and 3 give 2. The casts come before the subtraction,
  // which would wrap around in unsigned arithmetic.
  return static_cast<int32_t>(NodeLevel(Node2)) - static_cast<int32_t>(NodeLevel(Node1));
}

// A node is not its own descendant, and every other node in the tree descends from the root.
bool TBaseVxTree::IsDescendantOf(PVxNode Node, PVxNode PotentialParent) const {
  if (!Node || !PotentialParent || Node == PotentialParent || Node == FRoot) return false;
  if (PotentialParent == FRoot) return true;
  for (PVxNode Run = Node->Parent; Run != FRoot; Run = Run->Parent)
    if (Run == PotentialParent) return true;
  return false;
}

PVxNode TBaseVxTree::VisibleParentOf(PVxNode Node) const {
  Assert(Node != nullptr, "Node must not be nil.");
  PVxNode Run = Node->Parent;
  for (;;) {
    while (Run != FRoot && !Run->Has(nsExpanded)) Run = Run->Parent;
    // An expanded ancestor may itself lie below a collapsed or hidden one, so the climb goes on
    // until one is also displayed. The root is the fallback.
    if (Run == FRoot || IsFullyVisible(Run)) return Run;
    Run = Run->Parent;
  }
}

int32_t TBaseVxTree::CompareNodePositions(PVxNode Node1, PVxNode Node2) const {
  Assert(Node1 && Node2, "Nodes must never be nil.");
  if (Node1 == Node2) return 0;
  // Ancestors are settled first, and the parent sorts before its descendants. The climb below
  // would otherwise bring both sides to the same node and report them as equal.
  if (IsDescendantOf(Node1, Node2)) return 1;
  if (IsDescendantOf(Node2, Node1)) return -1;
  PVxNode A = Node1, B = Node2;
  uint32_t L1 = NodeLevel(A), L2 = NodeLevel(B);
  while (L1 > L2) {
    A = A->Parent;
    --L1;
  }
  while (L2 > L1) {
    B = B->Parent;
    --L2;
  }
  // Both nodes are now on one level and climb together until they are siblings, whose indexes
  // decide.
  while (A->Parent != B->Parent) {
    A = A->Parent;
    B = B->Parent;
  }
  // Only the sign matters to a comparison: indexes 2 and 5 give -3. The 64-bit subtraction keeps
  // the unsigned indexes from wrapping.
  return static_cast<int32_t>(static_cast<int64_t>(A->Index) - static_cast<int64_t>(B->Index));
}

namespace {
// The next record in tree order that is not inside Node's subtree.
PVxNode SkipSubtree(PVxNode Node, PVxNode Root) {
  for (PVxNode Run = Node; Run != Root; Run = Run->Parent)
    if (Run->NextSibling) return Run->NextSibling;
  return nullptr;
}
}  // namespace

// The walk follows tree order, so the result needs no sorting, and no node is initialized on the
// way. With Resolve, selected nodes inside a selected node's subtree are left out, as the ancestor
// stands for them.
TNodeArray TBaseVxTree::SortedSelection(bool Resolve) {
  TNodeArray Result;
  Result.reserve(FSelectionCount);
  PVxNode Run = FRoot->FirstChild;
  // The walk stops as soon as all selected nodes are found. With Resolve and nested selections
  // that count is not reached, so it runs to the end of the tree.
  while (Run && Result.size() < FSelectionCount) {
    if (Run->Has(nsSelected)) {
      Result.push_back(Run);
      if (Resolve) {
        Run = SkipSubtree(Run, FRoot);
        continue;
      }
    }
    Run = NextNodeUninitialized(Run);
  }
  return Result;
}

// No count of flagged nodes is consulted, so the walk covers the tree to its end, apart from the
// subtrees Resolve skips.
TNodeArray TBaseVxTree::CutCopyNodes(bool Resolve) {
  TNodeArray Result;
  if (!HasState(tsCopyPending) && !HasState(tsCutPending)) return Result;
  Result.reserve(100);
  PVxNode Run = FRoot->FirstChild;
  while (Run) {
    if (Run->Has(nsCutOrCopy)) {
      // Grows by a tenth plus one, so a full array of 100 gets room for 111; the one added keeps
      // small arrays growing too.
      if (Result.size() == Result.capacity()) Result.reserve(Result.size() + Result.size() / 10 + 1);
      Result.push_back(Run);
      if (Resolve) {
        Run = SkipSubtree(Run, FRoot);
        continue;
      }
    }
    Run = NextNodeUninitialized(Run);
  }
  return Result;
}

// TCustomkdTreeList: the node-added and node-deleted notifications and the node events.
#include "treelist/kdTL_Core.h"

#include "classlib/Scopes.h"

// Keeps the tree's top row, focused node, selection anchor and visible lists consistent as nodes
// come and go, and passes node events to the application's handlers. Adding fills an empty top row
// or focus, then refreshes the lists and repaints unless an update is in progress. Deleting calls
// OnDeletion first, then moves each role off the node, and only then makes the calls that may
// raise further events. Focus is written straight to its field in both paths, so neither raises
// OnChangeNode.
void TCustomkdTreeList::NodeAdded(TkdTreeListNode* Node) {
  ResetEditing();
  if (!FTopVisibleNode) SetTopVisibleNode(Node);
  if (!FFocusedNode) FFocusedNode = FTopVisibleNode;
  if (IsUpdating()) return;
  TkdTreeListNode* Prev = Node->GetPrevSiblingOrParent();
  if (!IsLoading() && !IsDestroying()) UpdateVisibleListsForNode(Node, false);
  InvalidateNode(Prev ? Prev : Node, true);
}

// The anchor moves to the replacement so a range selection can continue; the other references are
// only cleared, since another node cannot stand in for them.
void TCustomkdTreeList::ForgetNodeReferences(TkdTreeListNode* Node, TkdTreeListNode* Replacement) {
  if (FSelectionAnchor == Node) FSelectionAnchor = Replacement;
  if (FRangeStartNode == Node) FRangeStartNode = nullptr;
  if (FChangingNode == Node && !FChangingRemoval) FChangingNode = nullptr;
  // The mouse's nodes of a press in progress.
  if (FDragNode == Node) FDragNode = nullptr;
  if (FExpandHoverNode == Node) FExpandHoverNode = nullptr;
  if (FPrevFocused == Node) FPrevFocused = nullptr;
  if (FDownHit.Node == Node) FDownHit.Node = nullptr;
}

void TCustomkdTreeList::NodeDeleted(TkdTreeListNode* Node, TkdTreeListNode* Prev, TkdTreeListNode* NextVisible,
                                    bool WasLast, bool WasVisible) {
  // OnDeletion may raise; the bookkeeping below still runs, so no reference to the node
  // survives it, and the exception goes on afterwards.
  std::exception_ptr Pending;
  try {
    if (OnDeletion) OnDeletion(this, Node);
  } catch (...) {
    Pending = std::current_exception();
  }
  if (!FClearing) {
    // Every reference moves off the node before any other handler runs, so whatever a
    // handler does (or raises), nothing refers to the freed node.
    bool NoRoots = FRoots.Empty();
    // Taken before FTopVisibleNode is overwritten below, because the later SetTopVisibleNode call
    // depends on it.
    bool TopChanged = Node == FTopVisibleNode;
    TkdTreeListNode* T = nullptr;
    if (NoRoots) {
      if (!IsDestroying() && !FListsFrozen) ClearCaches();
      FTopVisibleNode = nullptr;
      FFocusedNode = nullptr;
      FSelectionAnchor = nullptr;
      FRangeStartNode = nullptr;
      FKeyboardExtending = false;
    } else {
      // With roots a, b, c and b on top, Prev is a and becomes the top row; deleting a first root
      // leaves Prev null, so NextVisible is used.
      if (TopChanged) FTopVisibleNode = T = Prev ? Prev : NextVisible;
      if (Node == FFocusedNode) {
        FFocusedNode = Prev ? Prev : NextVisible;
        // T is where repainting starts; the new top row takes precedence over the new focus.
        if (!T) T = FFocusedNode;
      }
      ForgetNodeReferences(Node, Prev ? Prev : NextVisible);
      if (FRemovedNodeWasVisible && !IsUpdating() && !IsDestroying()) UpdateVisibleListsForNode(Node, true);
    }
    ResetEditing();
    if (IsOptionOn(aoMultiSelect) && IsNodeSelected(Node)) SetNodeSelected(Node, false);
    // The field already holds the new node; this call reports the change, with null once the last
    // root is gone.
    if (TopChanged) SetTopVisibleNode(FTopVisibleNode);
    if (NoRoots) {
      if (!IsUpdating() && !IsDestroying()) {
        UpdateScrollBars();
        Invalidate();
      }
    } else if (WasVisible) {
      InvalidateNode(T ? T : Prev ? Prev : NextVisible, true);
    }
  }
  if (Pending) std::rethrow_exception(Pending);
}

void TCustomkdTreeList::DeleteNodeValue(TkdTreeListNode* Node, int32_t ValueIndex) {}

void TCustomkdTreeList::DoCollapsed(TkdTreeListNode* Node) { OnCollapsed(this, Node); }
void TCustomkdTreeList::DoExpanded(TkdTreeListNode* Node) { OnExpanded(this, Node); }
void TCustomkdTreeList::DoCollapsing(TkdTreeListNode* Node, bool& Allow) { OnCollapsing(this, Node, Allow); }
void TCustomkdTreeList::DoExpanding(TkdTreeListNode* Node, bool& Allow) { OnExpanding(this, Node, Allow); }
void TCustomkdTreeList::DoChangeColumn(TkdTreeListNode* Node, int32_t Column) { OnChangeColumn(this, Node, Column); }
void TCustomkdTreeList::DoChangeLeftCoord() { OnChangeLeftCoord(this); }
void TCustomkdTreeList::DoChangeNode(TkdTreeListNode* OldNode, TkdTreeListNode* Node) {
  OnChangeNode(this, OldNode, Node);
}

// Sorting of sibling lists and the clipboard operations of the tree.
#include <algorithm>

#include "treeview/VxTrees_Internal.h"

void TBaseVxTree::RelinkChildren(PVxNode Node, const TNodeArray& Order) {
  if (Order.empty()) return;
  TStructureGuard Guard(this);
  PVxNode Prev = nullptr;
  uint32_t Index = 0;
  for (PVxNode N : Order) {
    N->PrevSibling = Prev;
    N->Index = Index++;
    if (Prev) Prev->NextSibling = N;
    Prev = N;
  }
  Prev->NextSibling = nullptr;
  Node->FirstChild = Order.front();
  Node->LastChild = Order.back();
  InvalidateCache();
}

void TBaseVxTree::SortChildren(PVxNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit) {
  HaltCacheValidation();
  if (HasState(tsEditStartPending)) {
    KillTreeTimer(EditTimer);
    ChangeTreeStates({}, {tsEditStartPending});
  }
  if (HasState(tsEditorActive) && !EndEditing()) return;
  if (!Node) Node = FRoot;
  if (!Node->Has(nsHasChildren)) return;
  if (DoInit) {
    if (Node->ChildCount == 0) InitChildren(Node);
    InitializeChildren(Node, false);
  }
  if (Node->ChildCount > 1) {
    TNodeArray Order;
    Order.reserve(Node->ChildCount);
    for (PVxNode C = Node->FirstChild; C; C = C->NextSibling) Order.push_back(C);
    // A later node goes before an earlier one only when the comparison says so, so
    // equal nodes keep their order in both directions.
    if (Direction == sdAscending)
      std::stable_sort(Order.begin(), Order.end(),
                       [&](PVxNode A, PVxNode B) { return FireOnCompareNodes(B, A, Column) > 0; });
    else
      std::stable_sort(Order.begin(), Order.end(),
                       [&](PVxNode A, PVxNode B) { return FireOnCompareNodes(B, A, Column) < 0; });
    RelinkChildren(Node, Order);
  }
  if (FUpdateCount == 0) {
    StartCacheValidation();
    Invalidate();
  }
}

void TBaseVxTree::SortAllNodes(TColumnIndex Column, TSortDirection Direction, bool DoInit) {
  if (Column < NoColumn) return;
  ++FUpdateCount;
  {
    TCountRestorer Restore(FUpdateCount);
    // Walk without recursion: a work list of nodes whose children are to be sorted.
    std::vector<PVxNode> Work{FRoot};
    while (!Work.empty()) {
      PVxNode N = Work.back();
      Work.pop_back();
      SortChildren(N, Column, Direction, DoInit);
      for (PVxNode C = N->LastChild; C; C = C->PrevSibling) {
        if (DoInit && !C->Has(nsInitialized)) InitializeNode(C);
        if (C->Has(nsInitialized) && C->Has(nsHasChildren)) Work.push_back(C);
      }
    }
  }
  InvalidateCache();
  if (FUpdateCount == 0) {
    StartCacheValidation();
    Invalidate();
  }
}

void TBaseVxTree::CollectClipboardFormats(TFormatEtcArray& Formats) {}
void TBaseVxTree::CopySelectionToClipboard() {}
void TBaseVxTree::CutSelectionToClipboard() {}
bool TBaseVxTree::PasteFromOleClipboard() { return false; }
void TBaseVxTree::HandleClipboardMessage(TMessage& Message) {}
HRESULT TBaseVxTree::RenderTreeData(const tagFORMATETC& FormatEtcIn, tagSTGMEDIUM& Medium, bool ForClipboard) {
  return static_cast<HRESULT>(0x80004005u);  // E_FAIL: no data object formats on this platform yet
}

// Selection: the core's rules (which nodes may be selected together, ranges, the batching
// of OnSelectedCountChange) and TkdTreeList's selection list, kept in address order.
#include "treelist/kdTL_Control.h"

#include <algorithm>
#include <functional>

#include "classlib/Scopes.h"

namespace {
// Address order through std::less, the one total order on pointers the language defines.
bool AddressLess(const TkdTreeListNode* A, const TkdTreeListNode* B) {
  return std::less<const TkdTreeListNode*>()(A, B);
}
}  // namespace

// Both ends count and may come in either order: indexes 5 and 2 select 2, 3, 4 and 5. A node
// without an absolute index cancels the whole call. Each node passes through SetNodeSelected, so
// its checks apply one by one.
void TCustomkdTreeList::SelectRange(TkdTreeListNode* A, TkdTreeListNode* B) {
  int32_t IA = GetAbsoluteIndex(A), IB = GetAbsoluteIndex(B);
  if (IA < 0 || IB < 0) return;
  for (int32_t I = std::min(IA, IB); I <= std::max(IA, IB); ++I) SetNodeSelected(GetAbsoluteNode(I), true);
}

void TCustomkdTreeList::InvalidateSelection() {
  InvalidateNode(FFocusedNode, false);
  int32_t Count = GetSelectedCount();
  // Up to ten nodes are repainted one by one; from eleven on, a single repaint of the whole
  // control replaces the loop.
  if (Count > 10) {
    Invalidate();
    return;
  }
  for (int32_t I = 0; I < Count; ++I) InvalidateNode(GetSelectedItem(I), false);
}

// The handler decides first. Without aoExtMultiSelect the node must also share its parent with the
// first selected node, so a selection stays among siblings. With nothing selected and no range
// start, the handler's answer stands.
bool TCustomkdTreeList::CanSelectNode(TkdTreeListNode* Node) {
  bool Allow = true;
  OnCanNodeSelected(this, Node, Allow);
  if (Allow && !IsOptionOn(aoExtMultiSelect)) {
    if (TkdTreeListNode* First = GetFirstSelectedNode()) Allow = First->GetParent() == Node->GetParent();
  }
  return Allow;
}

int32_t TCustomkdTreeList::CompareWithSelectionAnchor(TkdTreeListNode* Node) {
  int32_t A = GetAbsoluteIndex(FSelectionAnchor), N = GetAbsoluteIndex(Node);
  return N < A ? -1 : N > A ? 1 : 0;
}

TkdTreeListNode* TCustomkdTreeList::GetFirstSelectedNode() const {
  // SelectRange fills the list only at its end, so on an empty selection FRangeStartNode stands in
  // as the sibling that CanSelectNode compares with.
  return GetSelectedCount() > 0 ? GetSelectedItem(0) : FRangeStartNode;
}

void TCustomkdTreeList::BeginSelection() {
  // Calls nest, and only the outermost one records the count that EndSelection compares with.
  if (FSelectionDepth++ == 0) FSelectionCountAtStart = GetSelectedCount();
}

void TCustomkdTreeList::EndSelection() {
  if (FSelectionDepth == 0) return;
  // Just the counts are compared: a batch that swaps one selected node for another raises no
  // event.
  if (--FSelectionDepth == 0 && GetSelectedCount() != FSelectionCountAtStart) DoSelectedCountChange();
}

void TCustomkdTreeList::DoSelectedCountChange() {
  if (IsDestroying() || FSelectionDepth > 0) return;
  OnSelectedCountChange(this);
}

bool TCustomkdTreeList::CanMultiSort() const { return IsOptionExOn(aoMultiSort); }

// --- TkdTreeList ---

TkdTreeListNode* TkdTreeList::GetSelectedItem(int32_t Index) const {
  return Index >= 0 && static_cast<size_t>(Index) < FSelection.size() ? FSelection[static_cast<size_t>(Index)]
                                                                      : nullptr;
}

bool TkdTreeList::IsNodeSelected(const TkdTreeListNode* Node) const {
  // The binary search works only while FSelection stays sorted by AddressLess, so every insertion
  // has to keep that order.
  return std::binary_search(FSelection.begin(), FSelection.end(), Node, AddressLess);
}

void TkdTreeList::SetNodeSelected(TkdTreeListNode* Node, bool Value) {
  if (!Node || !IsOptionOn(aoMultiSelect)) return;
  auto It = std::lower_bound(FSelection.begin(), FSelection.end(), Node, AddressLess);
  bool Present = It != FSelection.end() && *It == Node;
  if (Value) {
    if (!CanSelectNode(Node)) return;
    // The handler may have changed the list: look again.
    It = std::lower_bound(FSelection.begin(), FSelection.end(), Node, AddressLess);
    if (!(It != FSelection.end() && *It == Node)) FSelection.insert(It, Node);
  } else if (Present) {
    // No handler has run on this path, so the iterator found above is still valid.
    FSelection.erase(It);
  }
  InvalidateNode(Node, false);
  DoSelectedCountChange();
}

void TkdTreeList::SelectRange(TkdTreeListNode* A, TkdTreeListNode* B) {
  if (!A || !B) return;
  BeginSelection();
  // Declared before the update scope, this closes after it, when the merged list is already in
  // place and its count can be compared.
  TScopeExit CloseSelection([this] { EndSelection(); });
  // Tree order equals visible order for visible nodes; absolute indexes give both.
  int32_t IA = GetAbsoluteIndex(A), IB = GetAbsoluteIndex(B);
  if (IA < 0 || IB < 0) return;
  TkdTreeListNode* N = IA <= IB ? A : B;
  if (IA > IB) std::swap(IA, IB);
  TUpdateScope<TCustomkdTreeList> Update(this);
  std::vector<TkdTreeListNode*> Collected;
  FRangeStartNode = N;
  TScopeExit ClearRangeStart([this] { FRangeStartNode = nullptr; });
  for (int32_t I = IA; N && I <= IB; ++I, N = GetNextVisible(N))
    if (CanSelectNode(N)) Collected.push_back(N);
  // set_union needs both inputs in the same order. It also drops duplicates: nodes already
  // selected and collected again appear once.
  std::sort(Collected.begin(), Collected.end(), AddressLess);
  std::vector<TkdTreeListNode*> Merged;
  Merged.reserve(FSelection.size() + Collected.size());
  std::set_union(FSelection.begin(), FSelection.end(), Collected.begin(), Collected.end(), std::back_inserter(Merged),
                 AddressLess);
  FSelection.swap(Merged);
}

void TkdTreeList::ClearSelection() {
  if (FSelection.empty()) return;
  // The repaint reads FSelection, so it must come before the clear.
  if (!IsDestroying() && !IsClearingNodes()) InvalidateSelection();
  FSelection.clear();
  FKeyboardExtending = false;
  DoSelectedCountChange();
}

void TkdTreeList::DeleteSelection() {
  {
    TUpdateScope<TCustomkdTreeList> Update(this);
    // A selected node may lie inside another selected node's branch: free only the
    // selected nodes no selected ancestor frees with it.
    std::vector<TkdTreeListNode*> Roots;
    for (TkdTreeListNode* N : FSelection) {
      bool Inside = false;
      for (TkdTreeListNode* P = N->GetParent(); P && !Inside; P = P->GetParent()) Inside = IsNodeSelected(P);
      if (!Inside) Roots.push_back(N);
    }
    // Roots is complete before the first Free, so the walk up the parents above never meets a
    // freed node.
    for (TkdTreeListNode* N : Roots) N->Free();
  }
  FSelection.clear();
  FKeyboardExtending = false;
}

// Tree list nodes: sibling lists, structure queries, inserting and freeing nodes, and the
// tree list's node operations (adding roots, clearing, update brackets, expanding all).
#include "treelist/kdTL_Core.h"

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "classlib/Scopes.h"

KLV_CLASS_IMPL(EInvalidkdTreeListOperation)
KLV_CLASS_IMPL(TkdTreeListNode)
KLV_CLASS_IMPL(TCustomkdTreeList)

// --- TkdTreeListNodeList ---

void TkdTreeListNodeList::Renumber() const {
  for (size_t I = static_cast<size_t>(FValidEnd); I < static_cast<size_t>(Count()); ++I)
    FSlots[FHead + I]->FSlot = FBase + static_cast<int32_t>(I);
  FValidEnd = Count();
}

int32_t TkdTreeListNodeList::IndexOf(const TkdTreeListNode* Node) const {
  if (!Node) return -1;
  for (int Pass = 0; Pass < 2; ++Pass) {
    int64_t Index = int64_t(Node->FSlot) - FBase;
    if (Index >= 0 && Index < FValidEnd && FSlots[FHead + static_cast<size_t>(Index)] == Node)
      return static_cast<int32_t>(Index);
    if (FValidEnd == Count()) return -1;
    Renumber();
  }
  return -1;
}

void TkdTreeListNodeList::Insert(int32_t Index, TkdTreeListNode* Node) {
  KeepBaseInRange();
  int32_t N = Count();
  Index = std::clamp(Index, 0, N);
  if (Index == N) {
    FSlots.push_back(Node);
    Node->FSlot = FBase + N;
    if (FValidEnd == N) FValidEnd = N + 1;
  } else if (Index == 0 && FHead > 0) {
    FSlots[--FHead] = Node;
    Node->FSlot = --FBase;
    ++FValidEnd;
  } else {
    FSlots.insert(FSlots.begin() + static_cast<ptrdiff_t>(FHead) + Index, Node);
    if (Index == 0) {
      Node->FSlot = --FBase;
      ++FValidEnd;
    } else {
      Node->FSlot = FBase + Index;
      FValidEnd = FValidEnd >= Index ? Index + 1 : FValidEnd;
    }
  }
}

void TkdTreeListNodeList::Remove(TkdTreeListNode* Node) {
  int32_t Index = IndexOf(Node);
  if (Index < 0) return;
  KeepBaseInRange();
  int32_t N = Count();
  if (Index == 0) {
    FSlots[FHead++] = nullptr;
    ++FBase;
    FValidEnd = std::max(FValidEnd - 1, 0);
    // The gap never outgrows the entries for long.
    if (FHead == FSlots.size()) {
      FSlots.clear();
      FHead = 0;
    } else if (FHead > 32 && FHead > FSlots.size() / 2) {
      FSlots.erase(FSlots.begin(), FSlots.begin() + static_cast<ptrdiff_t>(FHead));
      FHead = 0;
    }
  } else if (Index == N - 1) {
    FSlots.pop_back();
    FValidEnd = std::min(FValidEnd, N - 1);
  } else {
    FSlots.erase(FSlots.begin() + static_cast<ptrdiff_t>(FHead) + Index);
    FValidEnd = std::min(FValidEnd, Index);
  }
}

void TkdTreeListNodeList::ReserveMore(int32_t Entries) {
  if (Entries <= 0) return;
  const size_t Need = FSlots.size() + static_cast<size_t>(Entries);
  if (Need <= FSlots.capacity()) return;
  FSlots.reserve(Empty() ? Need : std::max(Need, FSlots.capacity() + FSlots.capacity() / 2));
}

void TkdTreeListNodeList::Reorder(const std::vector<TkdTreeListNode*>& Nodes) {
  FSlots.assign(Nodes.begin(), Nodes.end());
  FHead = 0;
  FValidEnd = 0;
}

void TkdTreeListNodeList::Clear() {
  FSlots.clear();
  FHead = 0;
  FValidEnd = 0;
}

// --- TkdTreeListNodePool ---

void* TkdTreeListNodePool::Allocate(size_t Size) {
  Size = (std::max(Size, sizeof(TFreeSlot)) + kAlign - 1) & ~(kAlign - 1);
  if (Size != FSlotSize) {
    if (FLive != 0) return nullptr;
    ReleaseBlocksIfEmpty();
    FSlotSize = Size;
  }
  ++FLive;
  if (FFree) return std::exchange(FFree, FFree->Next);
  if (FCursor == FEnd) {
    const size_t Bytes = FNextBlockSlots * FSlotSize;
    TBlock Block{std::make_unique_for_overwrite<std::byte[]>(Bytes), Bytes};
    FCursor = Block.Memory.get();
    FEnd = FCursor + Bytes;
    const auto At = std::upper_bound(FBlocks.begin(), FBlocks.end(), FCursor,
                                     [](const std::byte* P, const TBlock& B) { return P < B.Memory.get(); });
    FBlocks.insert(At, std::move(Block));
    FNextBlockSlots = std::min(FNextBlockSlots * 2, kMaxBlockBytes / FSlotSize);
  }
  return std::exchange(FCursor, FCursor + FSlotSize);
}

void TkdTreeListNodePool::Release(void* Slot) {
  --FLive;
  FFree = new (Slot) TFreeSlot{FFree};
}

bool TkdTreeListNodePool::Owns(const void* P) const {
  const auto* B = static_cast<const std::byte*>(P);
  auto At = std::upper_bound(FBlocks.begin(), FBlocks.end(), B,
                             [](const std::byte* X, const TBlock& Block) { return X < Block.Memory.get(); });
  if (At == FBlocks.begin()) return false;
  --At;
  return B < At->Memory.get() + At->Bytes;
}

void TkdTreeListNodePool::ReleaseBlocksIfEmpty() {
  if (FLive != 0) return;
  FBlocks.clear();
  FCursor = FEnd = nullptr;
  FFree = nullptr;
  FNextBlockSlots = 16;
}

// --- TkdTreeListNode ---

// A big tree has millions of nodes: what one holds is counted.
static_assert(sizeof(void*) != 8 || sizeof(TkdTreeListNode) <= 64);

TkdTreeListNode::TkdTreeListNode(TCustomkdTreeList* AOwner, bool AIsTextNode)
    : FOwnerList(AOwner), FIsTextNode(AIsTextNode) {
  if (!AOwner) throw EInvalidkdTreeListOperation("Invalid Owner TkdTreeListNode");
  FSerial = AOwner->NextSerial();
}

TkdTreeListNode::~TkdTreeListNode() = default;

void TkdTreeListNode::Free() { Owner()->DestroySubtree(this); }

TkdTreeListNode* TkdTreeListNode::AddChild() { return InsertChild(nullptr); }

TkdTreeListNode* TkdTreeListNode::InsertChild(TkdTreeListNode* BeforeNode) {
  TkdTreeListNode* N = Owner()->CreateNode();
  N->FParent = this;
  if (!FChildren) {
    FChildren = std::make_unique<TkdTreeListNodeList>();
    FChildren->Reserve(8);  // a parent seldom has one child: fewer steps of growth
    FChildren->Append(N);
  } else {
    int32_t Index = BeforeNode ? FChildren->IndexOf(BeforeNode) : -1;
    FChildren->Insert(Index < 0 ? FChildren->Count() : Index, N);
  }
  SetHasChildren(true);
  Owner()->NodeAdded(N);
  return N;
}

void TkdTreeListNode::ReserveChildren(int32_t Count) {
  if (Count <= GetCount()) return;
  if (!FChildren) FChildren = std::make_unique<TkdTreeListNodeList>();
  FChildren->ReserveMore(Count - FChildren->Count());
}

void TkdTreeListNode::DeleteChildren() { Owner()->DeleteChildrenOf(this); }

int32_t TkdTreeListNode::IndexOf(const TkdTreeListNode* Child) const {
  return FChildren ? FChildren->IndexOf(Child) : -1;
}

int32_t TkdTreeListNode::GetIndex() const {
  const TkdTreeListNode* P = GetParent();
  return P ? P->IndexOf(this) : Owner()->FRoots.IndexOf(this);
}

int32_t TkdTreeListNode::GetLevel() const {
  int32_t Level = 0;
  for (const TkdTreeListNode* P = GetParent(); P; P = P->GetParent()) ++Level;
  return Level;
}

bool TkdTreeListNode::GetIsLast() const {
  const TkdTreeListNode* P = GetParent();
  return P ? P->GetLastChild() == this : Owner()->FRoots.Last() == this;
}

bool TkdTreeListNode::HasAsParent(const TkdTreeListNode* Node) const {
  if (!Node) return false;
  for (const TkdTreeListNode* P = GetParent(); P; P = P->GetParent())
    if (P == Node) return true;
  return false;
}

bool TkdTreeListNode::GetIsVisible() const {
  for (const TkdTreeListNode* P = GetParent(); P; P = P->GetParent())
    if (!P->FExpanded) return false;
  return true;
}

TkdTreeListNode* TkdTreeListNode::GetNextSibling() const {
  const TkdTreeListNode* P = GetParent();
  const TkdTreeListNodeList& List = P ? *P->FChildren : Owner()->FRoots;
  int32_t Index = List.IndexOf(this);
  return Index < 0 ? nullptr : List.Item(Index + 1);
}

TkdTreeListNode* TkdTreeListNode::GetPrevSibling() const {
  const TkdTreeListNode* P = GetParent();
  const TkdTreeListNodeList& List = P ? *P->FChildren : Owner()->FRoots;
  int32_t Index = List.IndexOf(this);
  return Index <= 0 ? nullptr : List.Item(Index - 1);
}

TkdTreeListNode* TkdTreeListNode::GetPrevSiblingOrParent() const {
  TkdTreeListNode* Prev = GetPrevSibling();
  return Prev ? Prev : GetParent();
}

TkdTreeListNode* TkdTreeListNode::GetNext() const {
  if (TkdTreeListNode* Child = GetFirstChild()) return Child;
  for (const TkdTreeListNode* N = this; N; N = N->GetParent())
    if (TkdTreeListNode* Sibling = N->GetNextSibling()) return Sibling;
  return nullptr;
}

TkdTreeListNode* TkdTreeListNode::GetPrev() const {
  TkdTreeListNode* Prev = GetPrevSibling();
  if (!Prev) return GetParent();
  while (Prev->GetCount() > 0) Prev = Prev->GetLastChild();
  return Prev;
}

TkdTreeListNode* TkdTreeListNode::GetNextVisible() const { return Owner()->GetNextVisible(this); }

TkdTreeListNode* TkdTreeListNode::GetPrevVisible() const {
  if (Owner()->VisibleListsValid()) {
    int32_t Pos = Owner()->FindVisiblePosition(this);
    return Pos > 0 ? Owner()->FVisible[static_cast<size_t>(Pos - 1)] : nullptr;
  }
  TkdTreeListNode* Prev = GetPrevSibling();
  return Prev ? Prev->GetLastVisibleDescendant() : GetParent();
}

TkdTreeListNode* TkdTreeListNode::GetLastVisibleDescendant() const {
  const TkdTreeListNode* N = this;
  while (N->FExpanded && N->GetCount() > 0) N = N->GetLastChild();
  return const_cast<TkdTreeListNode*>(N);
}

int32_t TkdTreeListNode::GetAbsoluteIndex() const { return Owner()->GetAbsoluteIndex(this); }

void TkdTreeListNode::MakeVisible() { Owner()->MakeNodeVisible(this); }

void TkdTreeListNode::SetHasChildren(bool Value) {
  if (Value == FHasChildren) return;
  FHasChildren = Value || GetCount() > 0;
  FRowHeight = 0;  // the indent of an outlook row depends on it
  Owner()->InvalidateNode(this, false);
}

bool TkdTreeListNode::GetFocused() const { return Owner()->GetFocusedNode() == this; }

void TkdTreeListNode::SetFocused(bool Value) {
  if (Value == GetFocused()) return;
  Owner()->SetFocusedNodeAndColumn(Value ? this : nullptr, Owner()->GetFocusedColumn(), true);
}

bool TkdTreeListNode::GetSelected() const {
  return Owner()->IsOptionOn(aoMultiSelect) ? Owner()->IsNodeSelected(this) : GetFocused();
}

void TkdTreeListNode::SetSelected(bool Value) { Owner()->SetNodeSelected(this, Value); }

std::string TkdTreeListNode::GetString(int32_t ValueIndex) const { return Owner()->GetNodeString(this, ValueIndex); }
void TkdTreeListNode::SetString(int32_t ValueIndex, const std::string& Value) {
  Owner()->SetNodeString(this, ValueIndex, Value);
}
Variant TkdTreeListNode::GetValue(int32_t ValueIndex) const { return Owner()->GetNodeValue(this, ValueIndex); }
void TkdTreeListNode::SetValue(int32_t ValueIndex, const Variant& Value) {
  Owner()->SetNodeValue(this, ValueIndex, Value);
}
int32_t TkdTreeListNode::GetImageIndex() const { return Owner()->GetNodeImageIndex(this); }
int32_t TkdTreeListNode::GetSelectedIndex() const { return Owner()->GetNodeSelectedIndex(this); }
int32_t TkdTreeListNode::GetStateIndex() const { return Owner()->GetNodeStateIndex(this); }
void TkdTreeListNode::SetImageIndex(int32_t Value) { Owner()->SetNodeImageIndex(this, Value); }
void TkdTreeListNode::SetSelectedIndex(int32_t Value) { Owner()->SetNodeSelectedIndex(this, Value); }
void TkdTreeListNode::SetStateIndex(int32_t Value) { Owner()->SetNodeStateIndex(this, Value); }

void TkdTreeListNode::SetData(intptr_t Value) {
  if (Owner()->CanSetData(this)) FData = Value;
}

void TkdTreeListNode::SetExpanded(bool Value) { Owner()->ChangeExpanded(this, Value); }

void TkdTreeListNode::Expand(bool Recurse) { Owner()->ExpandBranch(this, true, Recurse); }
void TkdTreeListNode::Collapse(bool Recurse) { Owner()->ExpandBranch(this, false, Recurse); }

// --- TCustomkdTreeList: node operations ---

TCustomkdTreeList::TCustomkdTreeList(TComponent* AOwner) : TCustomkdContainer(AOwner) {
  FOptions = {aoColumnSizing, aoColumnMoving, aoEditing, aoTabThrough, aoRowSelect};
  FOptionsEx = {aoUseBitmap,  aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing, aoBandMoving,
                aoDragScroll, aoDragExpand};
}

TCustomkdTreeList::~TCustomkdTreeList() {
  // Handlers may run while the nodes go; they see a tree list that is being destroyed.
  Destroying();
  ClearNodes();
}

uint32_t TCustomkdTreeList::NextSerial() {
  if (FNextSerial == UINT32_MAX) RenumberSerials();
  return FNextSerial++;
}

void TCustomkdTreeList::RenumberSerials() {
  std::vector<TkdTreeListNode*> Nodes;
  ForEachNode([&](TkdTreeListNode* N) { Nodes.push_back(N); });
  // Nodes cleared but not yet freed are compared with nothing again.
  std::sort(Nodes.begin(), Nodes.end(),
            [](const TkdTreeListNode* A, const TkdTreeListNode* B) { return A->FSerial < B->FSerial; });
  FNextSerial = 0;
  for (TkdTreeListNode* N : Nodes) N->FSerial = FNextSerial++;
}

TkdTreeListNode* TCustomkdTreeList::CreateNode() { return NewPooledNode<TkdTreeListNode>(); }

TkdTreeListNode* TCustomkdTreeList::Add() {
  TkdTreeListNode* N = CreateNode();
  FRoots.Append(N);
  NodeAdded(N);
  return N;
}

void TCustomkdTreeList::DestroyNodeObject(TkdTreeListNode* Node) {
  // A descendant's CreateNode may make its nodes with new.
  if (!FNodePool.Owns(Node)) {
    delete Node;
    return;
  }
  Node->~TkdTreeListNode();
  FNodePool.Release(Node);
}

// Frees a node and its subtree, children before their parent and in child order, with an
// explicit path instead of recursion. An exception from a handler is kept until every node
// of the subtree is freed and accounted for, then the first one goes on.
void TCustomkdTreeList::DestroySubtree(TkdTreeListNode* Root) {
  std::exception_ptr Pending;
  DestroySubtreeKeeping(Root, Pending);
  if (Pending) std::rethrow_exception(Pending);
}

void TCustomkdTreeList::DestroySubtreeKeeping(TkdTreeListNode* Root, std::exception_ptr& Pending) {
  // A visible branch leaves the visible list in one piece: its descendants report
  // themselves as not visible, so their own notifications do not touch the list.
  if (!FClearing && !IsUpdating() && VisibleListsValid()) RemoveVisibleBranch(Root);
  std::vector<TkdTreeListNode*> Path{Root};
  Root->FDeleting = true;
  while (!Path.empty()) {
    TkdTreeListNode* N = Path.back();
    if (TkdTreeListNode* Child = N->GetFirstChild()) {
      Child->FDeleting = true;
      Path.push_back(Child);
      continue;
    }
    Path.pop_back();
    RetireNode(N, Pending);
  }
}

void TCustomkdTreeList::DeleteChildrenOf(TkdTreeListNode* Node) {
  std::exception_ptr Pending;
  while (TkdTreeListNode* Child = Node->GetFirstChild()) DestroySubtreeKeeping(Child, Pending);
  if (Pending) std::rethrow_exception(Pending);
}

void TCustomkdTreeList::RetireNode(TkdTreeListNode* N, std::exception_ptr& Pending) {
  TkdTreeListNode* Prev = nullptr;
  TkdTreeListNode* NextVisible = nullptr;
  bool WasLast = false, WasVisible = false;
  if (FClearing) {
    FRemovedNodeWasVisible = false;
  } else {
    Prev = N->GetPrevSiblingOrParent();
    // The next visible node only stands in for a missing previous one, which only the
    // first root lacks; its children are gone by now, so that is the next root. (A walk
    // for any node could climb every ancestor, which a deep branch must not pay per node.)
    if (!Prev) NextVisible = NodeAfterSubtree(N);
    WasLast = N->GetIsLast();
    const TkdTreeListNode* P = N->GetParent();
    WasVisible = !(P && P->FDeleting) && N->GetIsVisible();
    FRemovedNodeWasVisible = WasVisible;
  }
  if (TkdTreeListNode* Parent = N->GetParent()) {
    Parent->FChildren->Remove(N);
    if (Parent->FChildren->Empty()) {
      Parent->FChildren.reset();
      Parent->FHasChildren = NodeHasChildren(Parent);
      Parent->FExpanded = false;
    }
  } else if (!FClearing) {
    FRoots.Remove(N);
  }
  try {
    NodeDeleted(N, Prev, NextVisible, WasLast, WasVisible);
  } catch (...) {
    // Kept, not dropped: DestroySubtree throws it once the subtree is gone.
    if (!Pending) Pending = std::current_exception();
  }
  DestroyNodeObject(N);
}

void TCustomkdTreeList::ClearNodes() {
  bool Destroying = IsDestroying();
  if (!Destroying) BeginUpdate();
  TScopeExit CloseUpdate([&] {
    FListsFrozen = false;
    FClearing = false;
    if (!Destroying) EndUpdate();
  });
  FClearing = true;
  FVisible.clear();
  FVisibleValidEnd = 0;
  FListsBuilt = false;
  FListsFrozen = true;
  ClearSelection();
  FRangeStartNode = nullptr;
  FSelectionAnchor = nullptr;
  FFocusedNode = nullptr;
  std::exception_ptr Pending;
  if (FTopVisibleNode) SetTopVisibleNode(nullptr);
  // Roots stay in the list while they go (a freed one is never looked at again); the
  // list is emptied once at the end.
  for (int32_t I = 0; I < FRoots.Count(); ++I) DestroySubtreeKeeping(FRoots.Item(I), Pending);
  FRoots.Clear();
  FreeClearedKeeping(INT32_MAX, Pending);
  FNodePool.ReleaseBlocksIfEmpty();
  if (Pending) std::rethrow_exception(Pending);
}

void TCustomkdTreeList::ClearNodesInSteps() {
  if (FRoots.Empty()) return;
  // As in ClearNodes: while the tree empties nothing rebuilds its visible list or empties
  // the nodes' caches (each a walk over every node the clear was meant to spare; the
  // update's opening would do the second).
  const bool WasClearing = std::exchange(FClearing, true), WasFrozen = std::exchange(FListsFrozen, true);
  bool Opened = false;
  TScopeExit CloseUpdate([&] {
    FListsFrozen = WasFrozen;
    FClearing = WasClearing;
    if (Opened) EndUpdate();
  });
  BeginUpdate();
  Opened = true;
  FVisible.clear();
  FVisibleValidEnd = 0;
  FListsBuilt = false;
  ClearSelection();
  // Nothing of the tree may point to a node that has left it.
  FRangeStartNode = nullptr;
  FSelectionAnchor = nullptr;
  FFocusedNode = nullptr;
  FPrevFocused = nullptr;
  FDragNode = nullptr;
  FExpandHoverNode = nullptr;
  FDownHit.Node = nullptr;
  if (!FChangingRemoval) FChangingNode = nullptr;
  if (FTopVisibleNode) SetTopVisibleNode(nullptr);
  // Last root first: the path frees from its end.
  for (int32_t I = FRoots.Count() - 1; I >= 0; --I) {
    TkdTreeListNode* R = FRoots.Item(I);
    R->FDeleting = true;
    FClearedPath.push_back(R);
  }
  FRoots.Clear();
}

bool TCustomkdTreeList::FreeClearedNodes(int32_t Budget) {
  std::exception_ptr Pending;
  FreeClearedKeeping(Budget, Pending);
  if (FClearedPath.empty()) FNodePool.ReleaseBlocksIfEmpty();
  if (Pending) std::rethrow_exception(Pending);
  return FClearedPath.empty();
}

void TCustomkdTreeList::FreeClearedKeeping(int32_t Budget, std::exception_ptr& Pending) {
  if (FClearedPath.empty()) return;
  // These nodes are in no list of the tree: their deletion touches none of its state.
  const bool WasClearing = std::exchange(FClearing, true);
  TScopeExit Restore([&] { FClearing = WasClearing; });
  while (Budget > 0 && !FClearedPath.empty()) {
    TkdTreeListNode* N = FClearedPath.back();
    if (TkdTreeListNode* Child = N->GetFirstChild()) {
      Child->FDeleting = true;
      FClearedPath.push_back(Child);
      continue;
    }
    FClearedPath.pop_back();
    RetireNode(N, Pending);
    --Budget;
  }
}

void TCustomkdTreeList::BeginUpdate() {
  ++FUpdateCount;
  DropEditing();
  // The outermost bracket empties the caches; nothing refills them while it is open, so a
  // nested one (a sort inside a fill) need not walk every node again.
  if (FUpdateCount == 1) ClearCaches();
  BeginSelection();
}

void TCustomkdTreeList::EndUpdate() {
  // The selection bracket closes even when the relayout fails.
  TScopeExit CloseSelection([this] { EndSelection(); });
  if (FUpdateCount > 0) --FUpdateCount;
  RequestLayout();
  if (FUpdateCount == 0) UpdateClosed();
}

void TCustomkdTreeList::FullExpand() {
  if (FRoots.Empty()) return;
  TUpdateScope<TCustomkdTreeList> Update(this);
  for (int32_t I = 0; I < FRoots.Count(); ++I) FRoots.Item(I)->Expand(true);
}

void TCustomkdTreeList::FullCollapse() {
  if (FRoots.Empty()) return;
  TUpdateScope<TCustomkdTreeList> Update(this);
  for (int32_t I = 0; I < FRoots.Count(); ++I) FRoots.Item(I)->Collapse(true);
}

bool TCustomkdTreeList::IsNodeVisible(const TkdTreeListNode* Node) const { return Node && Node->GetIsVisible(); }

TkdTreeListNode* TCustomkdTreeList::GetNextVisible(const TkdTreeListNode* Node) const {
  if (!Node) return nullptr;
  if (VisibleListsValid()) {
    int32_t Pos = FindVisiblePosition(Node);
    if (Pos < 0 || static_cast<size_t>(Pos) + 1 >= FVisible.size()) return nullptr;
    return FVisible[static_cast<size_t>(Pos) + 1];
  }
  if (Node->FExpanded && Node->GetCount() > 0) return Node->GetFirstChild();
  return NodeAfterSubtree(Node);
}

TkdTreeListNode* TCustomkdTreeList::NodeAfterSubtree(const TkdTreeListNode* Node) const {
  for (const TkdTreeListNode* N = Node; N; N = N->GetParent())
    if (TkdTreeListNode* Sibling = N->GetNextSibling()) return Sibling;
  return nullptr;
}

void TCustomkdTreeList::ChangeExpanded(TkdTreeListNode* Node, bool Value) {
  if (!Node->FHasChildren || Node->FExpanded == Value) return;
  bool Allow = true;
  if (Value)
    DoExpanding(Node, Allow);
  else
    DoCollapsing(Node, Allow);
  if (!Allow) return;
  if (!Value) {
    if (FTopVisibleNode && FTopVisibleNode->HasAsParent(Node)) SetTopVisibleNode(Node);
    if (FFocusedNode && FFocusedNode->HasAsParent(Node) && !FocusCollapsingNode(Node)) return;
  }
  bool Splice = !IsUpdating() && !IsDestroying() && VisibleListsValid() && FindVisiblePosition(Node) >= 0;
  if (Splice && !Value) RemoveVisibleDescendants(Node);
  Node->FExpanded = Value;
  if (!IsUpdating() && !IsDestroying()) {
    // A row's height depends on its own texts and indent and on the layout's widths, never
    // on whether a parent is expanded: only the rows that come into or go out of view are
    // measured again (theirs may have been cached while they were hidden). A rebuild
    // forgets them all.
    if (Splice && Value)
      InsertVisibleDescendants(Node);
    else if (!Splice)
      RebuildVisibleNodes();
  }
  InvalidateNode(Node, true);
  if (Value)
    DoExpanded(Node);
  else
    DoCollapsed(Node);
  FollowEditedRow();
}

void TCustomkdTreeList::ExpandBranch(TkdTreeListNode* Node, bool Expand, bool Recurse) {
  if (!Node->FHasChildren) return;
  std::optional<TUpdateScope<TCustomkdTreeList>> Update;
  if (!IsUpdating()) Update.emplace(this);
  // Parents before children, without recursion: a path of (node, next child) pairs.
  ChangeExpanded(Node, Expand);
  if (!Recurse) return;
  std::vector<std::pair<TkdTreeListNode*, int32_t>> Path{{Node, 0}};
  while (!Path.empty()) {
    auto& [N, Next] = Path.back();
    if (Next >= N->GetCount()) {
      Path.pop_back();
      continue;
    }
    TkdTreeListNode* Child = N->GetItem(Next++);
    if (!Child->FHasChildren) continue;
    ChangeExpanded(Child, Expand);
    Path.push_back({Child, 0});
  }
}

void TCustomkdTreeList::MakeNodeVisible(TkdTreeListNode* Node) {
  if (!Node) return;
  bool Expanded = false;
  {
    std::optional<TUpdateScope<TCustomkdTreeList>> Update;
    if (!Node->GetIsVisible()) {
      Update.emplace(this);
      for (TkdTreeListNode* P = Node->GetParent(); P; P = P->GetParent())
        if (!P->FExpanded) {
          P->SetExpanded(true);
          Expanded = true;
        }
    }
    int32_t T = GetTopIndex(), P = GetAbsoluteIndex(Node);
    if (P < 0) return;
    CalcPageRows();
    int32_t R = FPageRows;
    if (T >= 0 && P >= T && P <= T + R - 1 && !Expanded) return;
    if (T < 0 || P < T)
      SetTopIndex(P);
    else if (P > T + R - 1)
      SetTopIndex(GetTopIndexForLastRow(P));
  }
}

// Helpers shared by the tree's .cpp files (not part of the tree's interface).
#pragma once

#include <algorithm>
#include <cstdint>

#include "treeview/VxTrees.h"

// Watches a node across event calls: Alive() turns false once the node was freed.
class TNodeWatch {
 public:
  TNodeWatch(TBaseVxTree* Tree, PVxNode Node) : FTree(Tree), FNode(Node) { FTree->FWatches.push_back(this); }
  ~TNodeWatch() {
    auto& W = FTree->FWatches;
    auto It = std::find(W.rbegin(), W.rend(), this);
    if (It != W.rend()) W.erase(std::next(It).base());
  }
  TNodeWatch(const TNodeWatch&) = delete;
  TNodeWatch& operator=(const TNodeWatch&) = delete;
  bool Alive() const { return FNode != nullptr; }
  PVxNode Node() const { return FNode; }

 private:
  friend class TBaseVxTree;
  TBaseVxTree* FTree;
  PVxNode FNode;
};

// Calls ResumeUpdates when the scope ends (also when an event handler throws).
class TUpdateResumer {
 public:
  explicit TUpdateResumer(TBaseVxTree* Tree) : FTree(Tree) {}
  ~TUpdateResumer() { FTree->ResumeUpdates(); }
  TUpdateResumer(const TUpdateResumer&) = delete;
  TUpdateResumer& operator=(const TUpdateResumer&) = delete;

 private:
  TBaseVxTree* FTree;
};

// Lowers a counter raised by the caller when the scope ends.
class TCountRestorer {
 public:
  explicit TCountRestorer(int32_t& Count) : FCount(Count) {}
  ~TCountRestorer() {
    if (FCount > 0) --FCount;
  }
  TCountRestorer(const TCountRestorer&) = delete;
  TCountRestorer& operator=(const TCountRestorer&) = delete;

 private:
  int32_t& FCount;
};

// Enters a tree state for a scope and leaves it again (unless it was set before).
class TStateScope {
 public:
  TStateScope(TBaseVxTree* Tree, TVxTreeState State) : FTree(Tree), FState(State), FWasSet(Tree->HasState(State)) {
    if (!FWasSet) FTree->ChangeTreeStates({FState}, {});
  }
  ~TStateScope() {
    if (!FWasSet) FTree->ChangeTreeStates({}, {FState});
  }
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;

 private:
  TBaseVxTree* FTree;
  TVxTreeState FState;
  bool FWasSet;
};

// The application's hint, cancelled when nodes move under it.
void Application_CancelHint();

// Bit masks of tree states.
constexpr uint64_t StateBit(TVxTreeState S) { return uint64_t(1) << S; }
uint64_t StatesToMask(const TVxTreeStates& S);
TVxTreeStates MaskToStates(uint64_t Mask);

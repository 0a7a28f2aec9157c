// Shared by the tree list fuzz targets: the input read as a program, and the check of a
// tree list's bookkeeping against a fresh walk of its nodes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include "treelist/kdTL.h"

namespace klv::fuzz {

// The input read as a program; reads past the end give zeros.
class TTreeListProgram {
 public:
  TTreeListProgram(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  bool AtEnd() const { return FPos >= FSize; }
  uint8_t U8() { return FPos < FSize ? FData[FPos++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

[[noreturn]] inline void TreeListFault(const char* What) {
  std::fprintf(stderr, "tree list bookkeeping: %s\n", What);
  std::abort();
}

// Every node in tree order, by an explicit walk of the child lists.
inline std::vector<TkdTreeListNode*> AllNodes(TCustomkdTreeList& Tree) {
  std::vector<TkdTreeListNode*> Result, Stack;
  for (int32_t I = Tree.GetCount() - 1; I >= 0; --I) Stack.push_back(Tree.GetItem(I));
  while (!Stack.empty()) {
    TkdTreeListNode* N = Stack.back();
    Stack.pop_back();
    Result.push_back(N);
    for (int32_t I = N->GetCount() - 1; I >= 0; --I) Stack.push_back(N->GetItem(I));
  }
  return Result;
}

// The visible order equals a fresh walk; indexes, parents and flags agree with the lists;
// the selection is in address order without duplicates and holds live nodes only; the
// focused and top nodes are alive (the top one visible).
inline void CheckTreeList(TCustomkdTreeList& Tree) {
  std::vector<TkdTreeListNode*> Nodes = AllNodes(Tree);
  std::set<TkdTreeListNode*> Live(Nodes.begin(), Nodes.end());
  std::vector<TkdTreeListNode*> Visible;
  for (TkdTreeListNode* N : Nodes)
    if (N->GetIsVisible()) Visible.push_back(N);
  if (Tree.GetAbsoluteCount() != static_cast<int32_t>(Visible.size())) TreeListFault("absolute count");
  for (size_t I = 0; I < Visible.size(); ++I) {
    if (Tree.GetAbsoluteNode(static_cast<int32_t>(I)) != Visible[I]) TreeListFault("absolute node");
    if (Tree.GetAbsoluteIndex(Visible[I]) != static_cast<int32_t>(I)) TreeListFault("absolute index");
  }
  for (TkdTreeListNode* N : Nodes) {
    if (!N->GetIsVisible() && Tree.GetAbsoluteIndex(N) != -1) TreeListFault("hidden node has an index");
    for (int32_t I = 0; I < N->GetCount(); ++I) {
      TkdTreeListNode* C = N->GetItem(I);
      if (C->GetParent() != N || C->GetIndex() != I) TreeListFault("child link or index");
      if (C->GetNextSibling() != N->GetItem(I + 1)) TreeListFault("next sibling");
    }
    if (N->GetCount() > 0 && !N->GetHasChildren()) TreeListFault("children without HasChildren");
    if (N->GetLastChild() != N->GetItem(N->GetCount() - 1)) TreeListFault("last child");
  }
  for (int32_t I = 0; I < Tree.GetCount(); ++I)
    if (Tree.GetItem(I)->GetIndex() != I || Tree.GetItem(I)->GetParent()) TreeListFault("root index");
  for (int32_t I = 0; I < Tree.GetSelectedCount(); ++I) {
    TkdTreeListNode* S = Tree.GetSelectedItem(I);
    if (!Live.count(S)) TreeListFault("selected node is not alive");
    if (I > 0 && !std::less<TkdTreeListNode*>()(Tree.GetSelectedItem(I - 1), S))
      TreeListFault("selection not in address order");
  }
  if (Tree.GetFocusedNode() && !Live.count(Tree.GetFocusedNode())) TreeListFault("focused node is not alive");
  if (Tree.GetTopVisibleNode() && (!Live.count(Tree.GetTopVisibleNode()) || !Tree.GetTopVisibleNode()->GetIsVisible()))
    TreeListFault("top node is not alive and visible");
  if (Tree.GetSelectionAnchor() && !Live.count(Tree.GetSelectionAnchor())) TreeListFault("anchor is not alive");
  if (Nodes.empty() && (Tree.GetFocusedNode() || Tree.GetTopVisibleNode()))
    TreeListFault("references in an empty tree");
}

}  // namespace klv::fuzz

// Test helpers for the tree list: a recorder of the node events and a tree built from a
// short outline.
#pragma once

#include <string>
#include <vector>

#include "treelist/kdTL.h"

namespace kdtl_test {

// Names a node by its first text ("-" for nil).
inline std::string Name(TkdTreeListNode* Node) { return Node ? Node->GetString(0) : "-"; }

// Logs the tree list's node events as short lines ("Deletion a", "ChangeNode a>b").
struct TEventLog {
  std::vector<std::string> Lines;

  explicit TEventLog(TCustomkdTreeList& Tree) : FTree(Tree) {
    Tree.OnExpanding = [this](TObject*, TkdTreeListNode* N, bool&) { Lines.push_back("Expanding " + Name(N)); };
    Tree.OnCollapsing = [this](TObject*, TkdTreeListNode* N, bool&) { Lines.push_back("Collapsing " + Name(N)); };
    Tree.OnExpanded = [this](TObject*, TkdTreeListNode* N) { Lines.push_back("Expanded " + Name(N)); };
    Tree.OnCollapsed = [this](TObject*, TkdTreeListNode* N) { Lines.push_back("Collapsed " + Name(N)); };
    Tree.OnDeletion = [this](TObject*, TkdTreeListNode* N) { Lines.push_back("Deletion " + Name(N)); };
    Tree.OnChangeNode = [this](TObject*, TkdTreeListNode* Old, TkdTreeListNode* N) {
      Lines.push_back("ChangeNode " + Name(Old) + ">" + Name(N));
    };
    Tree.OnChangeColumn = [this](TObject*, TkdTreeListNode*, int32_t C) {
      Lines.push_back("ChangeColumn " + std::to_string(C));
    };
    Tree.OnChangeTopVisibleNode = [this, &Tree](TObject*) {
      Lines.push_back("ChangeTop " + Name(Tree.GetTopVisibleNode()));
    };
    Tree.OnSelectedCountChange = [this](TObject*) { Lines.push_back("SelectedCount"); };
  }
  // The tree list may outlive the log (its destructor frees nodes): the handlers go first.
  ~TEventLog() {
    FTree.OnExpanding = nullptr;
    FTree.OnCollapsing = nullptr;
    FTree.OnExpanded = nullptr;
    FTree.OnCollapsed = nullptr;
    FTree.OnDeletion = nullptr;
    FTree.OnChangeNode = nullptr;
    FTree.OnChangeColumn = nullptr;
    FTree.OnChangeTopVisibleNode = nullptr;
    FTree.OnSelectedCountChange = nullptr;
  }
  std::vector<std::string> Take() { return std::exchange(Lines, {}); }

 private:
  TCustomkdTreeList& FTree;
};

// Sizes the control so that its rows area holds Rows rows of the default height.
inline void SizeForRows(TCustomkdTreeList& Tree, int32_t Rows) {
  Tree.SetBounds(0, 0, 250, 150);
  Tree.SetClientHeight(Rows * Tree.GetDefaultRowHeight());
}

// Builds nodes from an outline: one entry per node, its depth as leading spaces, its text
// after them ("a", " a1", " a2", "b"). Returns the nodes in outline order.
inline std::vector<TkdTreeListNode*> Build(TCustomkdTreeList& Tree, const std::vector<std::string>& Outline) {
  std::vector<TkdTreeListNode*> Nodes, Path;
  for (const std::string& Line : Outline) {
    size_t Depth = Line.find_first_not_of(' ');
    Path.resize(Depth);
    TkdTreeListNode* N = Depth == 0 ? Tree.Add() : Path.back()->AddChild();
    N->SetString(0, Line.substr(Depth));
    Path.push_back(N);
    Nodes.push_back(N);
  }
  return Nodes;
}

// The visible order by a fresh walk of the nodes (roots, then expanded children).
inline std::vector<TkdTreeListNode*> WalkVisible(TCustomkdTreeList& Tree) {
  std::vector<TkdTreeListNode*> Result;
  std::vector<TkdTreeListNode*> Stack;
  for (int32_t I = Tree.GetCount() - 1; I >= 0; --I) Stack.push_back(Tree.GetItem(I));
  while (!Stack.empty()) {
    TkdTreeListNode* N = Stack.back();
    Stack.pop_back();
    Result.push_back(N);
    if (N->GetExpanded())
      for (int32_t I = N->GetCount() - 1; I >= 0; --I) Stack.push_back(N->GetItem(I));
  }
  return Result;
}

// The texts of a node list, joined by spaces.
inline std::string Names(const std::vector<TkdTreeListNode*>& Nodes) {
  std::string S;
  for (TkdTreeListNode* N : Nodes) S += (S.empty() ? "" : " ") + Name(N);
  return S;
}

// The selected visible nodes in visible order, their texts joined by spaces.
inline std::string SelectedNames(TCustomkdTreeList& Tree) {
  std::string S;
  for (TkdTreeListNode* N = Tree.GetFirstNode(); N; N = N->GetNextVisible())
    if (Tree.IsNodeSelected(N)) S += (S.empty() ? "" : " ") + Name(N);
  return S;
}

// The texts of the children of a node (or of the roots), joined by spaces.
inline std::string ChildNames(TCustomkdTreeList& Tree, TkdTreeListNode* Parent) {
  std::vector<TkdTreeListNode*> Nodes;
  int32_t Count = Parent ? Parent->GetCount() : Tree.GetCount();
  for (int32_t I = 0; I < Count; ++I) Nodes.push_back(Parent ? Parent->GetItem(I) : Tree.GetItem(I));
  return Names(Nodes);
}

}  // namespace kdtl_test

// Sorting a tree list with an OnCompare that answers from the input: any answers, however
// inconsistent, must end the sort with every list holding the same nodes, and answers of
// 0 everywhere must leave creation order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "fuzz/treelist_fuzz_util.h"
#include "treelist/kdTL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  setenv("KLV_BACKEND", "headless", 1);
  klv::fuzz::TTreeListProgram P(Data, Size);
  TkdTreeList Tree(nullptr);
  // A shape from the first bytes: roots and children per root.
  int32_t Roots = 1 + P.U8() % 64, Children = P.U8() % 16;
  for (int32_t R = 0; R < Roots; ++R) {
    TkdTreeListNode* Root = Tree.Add();
    for (int32_t C = 0; C < Children; ++C) Root->AddChild();
  }
  Tree.FullExpand();
  std::vector<TkdTreeListNode*> Before = klv::fuzz::AllNodes(Tree);
  Tree.OnCompare = [&](TObject*, TkdTreeListNode*, TkdTreeListNode*, int32_t& Compare) {
    static const int32_t Answers[] = {INT32_MIN, -2, -1, 0, 1, 2, INT32_MAX, 0};
    Compare = P.AtEnd() ? 0 : Answers[P.U8() % 8];
  };
  Tree.SortNodes(static_cast<int32_t>(P.U8() % 3) - 1, 0, P.U8() & 1);
  std::vector<TkdTreeListNode*> After = klv::fuzz::AllNodes(Tree);
  if (std::set<TkdTreeListNode*>(Before.begin(), Before.end()) !=
      std::set<TkdTreeListNode*>(After.begin(), After.end()))
    klv::fuzz::TreeListFault("the sort lost or invented a node");
  klv::fuzz::CheckTreeList(Tree);
  // All answers 0: the tie-break alone restores creation order.
  Tree.OnCompare = [](TObject*, TkdTreeListNode*, TkdTreeListNode*, int32_t& Compare) { Compare = 0; };
  Tree.SortNodes(-1, 0, false);
  if (klv::fuzz::AllNodes(Tree) != Before) klv::fuzz::TreeListFault("equal answers did not give creation order");
  return 0;
}

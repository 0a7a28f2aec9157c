// Random operation sequences on a tree list, read from the input as a program: adding,
// inserting, freeing, expanding, collapsing (one node or a branch), focusing, selecting
// (one node, a range, all cleared, the selection deleted), sorting, scrolling and nested
// updates. After every step the visible order must equal a fresh walk, the selection be
// in address order without duplicates, and the focused and top nodes be alive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/per_input_limit.h"
#include "fuzz/treelist_fuzz_util.h"
#include "treelist/kdTL.h"

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  klv::fuzz::AppendFlag(Argc, Argv, "-timeout=10");
  return 0;
}

namespace {

using namespace klv::fuzz;

constexpr size_t MaxNodes = 400;

TkdTreeListNode* Pick(const std::vector<TkdTreeListNode*>& Nodes, uint16_t K) {
  return Nodes.empty() ? nullptr : Nodes[K % Nodes.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  setenv("KLV_BACKEND", "headless", 1);
  TTreeListProgram P(Data, Size);
  TkdTreeList Tree(nullptr);
  Tree.SetBounds(0, 0, 200, 120);
  uint8_t Flags = P.U8();
  Tree.SetOptions(Tree.GetOptions() + aoMultiSelect);
  if (Flags & 1) Tree.SetOptions(Tree.GetOptions() + aoExtMultiSelect);
  if (Flags & 2) Tree.SetOptions(Tree.GetOptions() - aoRowSelect);
  int32_t Updates = 0;
  int Steps = 0;
  while (!P.AtEnd() && Steps++ < 300) {
    std::vector<TkdTreeListNode*> Nodes = AllNodes(Tree);
    uint8_t Op = P.U8();
    TkdTreeListNode* N = Pick(Nodes, P.U16());
    bool Room = Nodes.size() < MaxNodes;
    switch (Op % 18) {
      case 0:
        if (Room) Tree.Add()->SetString(0, std::to_string(P.U8()));
        break;
      case 1:
        if (Room && N) N->AddChild()->SetString(0, std::to_string(P.U8()));
        break;
      case 2:
        if (Room && N) N->InsertChild(Pick(Nodes, P.U16()))->SetString(0, std::to_string(P.U8()));
        break;
      case 3:
        if (N) N->Free();
        break;
      case 4:
        if (N) N->SetExpanded(true);
        break;
      case 5:
        if (N) N->SetExpanded(false);
        break;
      case 6:
        if (N) (P.U8() & 1) ? N->Expand(true) : N->Collapse(true);
        break;
      case 7:
        if (N) Tree.SetFocusedNode(N);
        break;
      case 8:
        if (N) N->SetSelected(!N->GetSelected());
        break;
      case 9:
        if (N) Tree.SelectRange(N, Pick(Nodes, P.U16()));
        break;
      case 10: Tree.ClearSelection(); break;
      case 11:
        if (P.U8() % 4 == 0) Tree.DeleteSelection();
        break;
      case 12: Tree.SortNodes(static_cast<int32_t>(P.U8() % 4) - 1, 0, P.U8() & 1); break;
      case 13:
        if (Updates < 4) {
          Tree.BeginUpdate();
          ++Updates;
        }
        break;
      case 14:
        if (Updates > 0) {
          Tree.EndUpdate();
          --Updates;
        }
        break;
      case 15: Tree.SetTopIndex(static_cast<int32_t>(P.U16() % 600) - 20); break;
      case 16:
        if (N) N->SetHasChildren(P.U8() & 1);
        break;
      case 17:
        if (P.U8() % 8 == 0) Tree.ClearNodes();
        break;
    }
    CheckTreeList(Tree);
  }
  while (Updates-- > 0) Tree.EndUpdate();
  CheckTreeList(Tree);
  return 0;
}

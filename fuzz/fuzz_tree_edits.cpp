// Random edits of two trees, read from the input as a program: adding, deleting, moving
// (inside a tree and into the other), copying, cut and paste, expanding and collapsing,
// node heights, nodes that arrive hidden or with any stored states, sorting, resetting
// and stream round trips. After every step each tree's bookkeeping must match its records
// (links, indexes, counts, the total height as the sum of the visible rows, the displayed
// count, the selection), and cut and paste inside one tree must never lose a node.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/Streams.h"
#include "fuzz/per_input_limit.h"
#include "fuzz/tree_fuzz_util.h"
#include "treeview/VxTrees.h"

// A program of up to a few hundred steps, each followed by a walk over every record of
// both trees: a few tenths of a second under the sanitizers, more on a busy machine.
extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  klv::fuzz::AppendFlag(Argc, Argv, "-timeout=10");
  return 0;
}

namespace {

using namespace klv::fuzz;

// Enough nodes for deep and wide shapes, few enough that a step stays cheap.
constexpr uint32_t MaxNodes = 600;

class TEditTree : public TBaseVxTree {
 public:
  TEditTree() : TBaseVxTree(nullptr) {
    SetNodeDataSize(0);
    GetTreeOptions()->SetSelectionOptions({toMultiSelect});
    // Sorting by height, so that sorts move nodes.
    OnCompareNodes = [](TBaseVxTree*, PVxNode A, PVxNode B, TColumnIndex, int32_t& R) {
      R = static_cast<int32_t>(A->NodeHeight) - static_cast<int32_t>(B->NodeHeight);
    };
  }
};

struct TFixture {
  TEditTree* Trees[2];
  TFixture() {
    setenv("KLV_BACKEND", "headless", 1);
    Trees[0] = new TEditTree();
    Trees[1] = new TEditTree();
  }
};

void Step(TProgram& P, TEditTree* Tree, TEditTree* Other) {
  const uint8_t Op = P.U8();
  const bool Room = Tree->GetTotalCount() < MaxNodes && Other->GetTotalCount() < MaxNodes;
  PVxNode N = PickNode(Tree, P.U16());
  try {
    switch (Op % 20) {
      case 0:
        if (Room) Tree->AppendChild(N);
        break;
      case 1:
        if (Room) Tree->SetChildCount(N, P.U8() % 8);
        break;
      case 2: Tree->DeleteNode(N); break;
      case 3: Tree->DeleteChildren(N, P.U8() & 1); break;
      case 4:
        if (N) Tree->SetExpanded(N, !Tree->GetExpanded(N));
        break;
      case 5:
        if (N) Tree->ToggleExpansion(N);
        break;
      case 6: Tree->SetNodeHeight(N, P.U8()); break;
      case 7: {
        PVxNode Target = PickNode(Tree, P.U16());
        const uint8_t B = P.U8();
        if (N) Tree->MoveNodeTo(N, Target, PickMode(B), (B & 0x10) != 0);
        break;
      }
      case 8: {
        PVxNode Target = PickNode(Other, P.U16());
        const uint8_t B = P.U8();
        if (N && Room) Tree->MoveNodeTo(N, Target ? Target : Other->GetRootNode(), PickMode(B), (B & 0x10) != 0);
        break;
      }
      case 9:
        if (N) Tree->SetSelected(N, !Tree->GetSelected(N));
        break;
      case 10: Tree->DeleteSelectedNodes(); break;
      case 11: {
        Tree->CopySelectionToClipboard();
        Tree->SetFocusedNode(PickNode(Tree, P.U16()));
        Tree->SetDefaultPasteMode(PickMode(P.U8()));
        if (Room) Tree->PasteFromOleClipboard();
        break;
      }
      case 12: {
        // Cut, then paste inside the same tree: the nodes move, none is lost. (Only when
        // this cut put the clipboard's nodes there and marked some: otherwise the clipboard
        // holds nodes of an earlier copy, perhaps of the other tree, and they are copied.)
        const bool Cutting = Tree->GetSelectedCount() > 0;
        Tree->CutSelectionToClipboard();
        Tree->SetFocusedNode(PickNode(Tree, P.U16()));
        Tree->SetDefaultPasteMode(PickMode(P.U8()));
        const bool Moves = Cutting && Tree->HasState(tsCutPending) && !Tree->CutCopyNodes(true).empty();
        const uint32_t Before = Tree->GetTotalCount();
        Tree->PasteFromOleClipboard();
        if (Moves) Require(Tree->GetTotalCount() == Before, "cut and paste inside a tree keeps every node");
        break;
      }
      case 13: {
        // A node that arrives with any stored states (hidden, expanded, selected, ...).
        const uint16_t States = P.U16();
        const uint16_t Height = P.U8();
        const uint8_t B = P.U8();
        TStringStream S(NodeChunk(States, Height, B & 7, (B >> 3) & 7));
        if (Room) Tree->InsertNodeChunks(&S, N, PickMode(P.U8()));
        break;
      }
      case 14: Tree->SortChildren(N, NoColumn, (P.U8() & 1) ? sdAscending : sdDescending, false); break;
      case 15:
        if (N) Tree->ResetNode(N);
        break;
      case 16: {
        TMemoryStream S;
        Tree->SaveToStream(&S);
        const std::string Saved(static_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize()));
        S.SetPosition(0);
        Tree->LoadFromStream(&S);
        TMemoryStream Again;
        Tree->SaveToStream(&Again);
        const std::string Resaved(static_cast<const char*>(Again.GetMemory()), static_cast<size_t>(Again.GetSize()));
        Require(Saved == Resaved, "a saved tree loads back to the same bytes");
        break;
      }
      case 17:
        if (Room && Tree->GetTotalCount() < MaxNodes / 2) Tree->FullExpand(N);
        break;
      case 18: Tree->FullCollapse(N); break;
      case 19: Tree->SetFocusedNode(N); break;
    }
  } catch (const EVxTreeError&) {
    // Refused operations (a move into the node's own subtree) change nothing.
  }
  const std::string After = "edit " + std::to_string(Op % 20);
  CheckTree(Tree, After.c_str());
  // The other tree changes only by a move into it or a paste of its cut nodes.
  if (Op % 20 == 8 || Op % 20 == 11 || Op % 20 == 12) CheckTree(Other, (After + " (the other tree)").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFixture F;
  for (TEditTree* T : F.Trees) {
    T->Clear();
    T->SetRootNodeCount(3);
    T->SetChildCount(T->GetRootNode()->FirstChild, 2);
  }
  TProgram P(Data, Size);
  for (int Steps = 0; Steps < 150 && !P.AtEnd(); ++Steps) {
    const bool Second = P.U8() & 1;
    Step(P, F.Trees[Second], F.Trees[!Second]);
  }
  return 0;
}

// The walk behind TreeBookkeepingFault: every record is visited once, children before
// their parent is judged (post-order without recursion), so deep trees need no stack.
#include "treeview/VxTrees_Invariants.h"

#include <cstdint>
#include <vector>

#include "treeview/VxTrees.h"

namespace {

// Joins the stored Index values from the node up to the root, so the second child of the first
// top-level node reads "/0/1". The climb ends only at Root, so Node has to be linked below it.
std::string Where(PVxNode Node, PVxNode Root) {
  if (Node == Root) return "root";
  std::string Path;
  for (PVxNode Run = Node; Run != Root; Run = Run->Parent) Path = "/" + std::to_string(Run->Index) + Path;
  return Path;
}

}  // namespace

std::string TreeBookkeepingFault(TBaseVxTree* Tree) {
  const PVxNode Root = Tree->GetRootNode();
  // Flags that only an operation in progress may hold.
  const uint16_t Transient = (1u << nsChecking) | (1u << nsDeleting) | (1u << nsClearing);
  uint64_t Displayed = 0, Selected = 0;
  // Post-order walk: a node is judged once all its children were.
  struct TFrame {
    PVxNode Node;
    PVxNode Next;        // the next child to visit
    bool ChildrenShown;  // the node is the root or displayed, and expanded
  };
  std::vector<TFrame> Stack{{Root, Root->FirstChild, Root->Has(nsExpanded)}};
  while (!Stack.empty()) {
    TFrame& F = Stack.back();
    if (F.Next) {
      PVxNode C = F.Next;
      // Both the step to the next sibling and Shown are settled before push_back, which may move
      // the frames and leave F dangling.
      F.Next = C->NextSibling;
      const bool Shown = F.ChildrenShown && C->Has(nsVisible);
      if (Shown) ++Displayed;
      Stack.push_back({C, C->FirstChild, Shown && C->Has(nsExpanded)});
      continue;
    }
    const PVxNode N = F.Node;
    Stack.pop_back();
    auto At = [&] { return Where(N, Root); };
    uint32_t Count = 0;
    // The node counts itself, so one with two leaf children has a total of 3. A child adds its
    // height only if it is visible and the node is expanded: 18 for the node, with one visible and
    // one hidden child of 18 each, makes 36.
    uint64_t TotalCount = 1, Height = N->NodeHeight;
    bool AnyVisible = false;
    PVxNode Prev = nullptr;
    for (PVxNode C = N->FirstChild; C; Prev = C, C = C->NextSibling) {
      if (C->Parent != N) return At() + ": child " + std::to_string(Count) + " names another parent";
      if (C->PrevSibling != Prev) return At() + ": child " + std::to_string(Count) + " has a wrong previous sibling";
      if (C->Index != Count)
        return At() + ": child " + std::to_string(Count) + " has index " + std::to_string(C->Index);
      ++Count;
      TotalCount += C->TotalCount;
      if (C->Has(nsVisible)) {
        AnyVisible = true;
        if (N->Has(nsExpanded)) Height += C->TotalHeight;
      }
    }
    // Prev is now the last child reached, or null for an empty list, so a childless node must have
    // a null LastChild.
    if (N->LastChild != Prev) return At() + ": last child link is wrong";
    if (N->ChildCount != Count)
      return At() + ": child count " + std::to_string(N->ChildCount) + " but " + std::to_string(Count) + " children";
    // The reverse is no fault: the flag without children marks a node whose children are still to
    // be created on demand.
    if (Count > 0 && !N->Has(nsHasChildren)) return At() + ": children without the has-children flag";
    if (N->TotalCount != TotalCount)
      return At() + ": total count " + std::to_string(N->TotalCount) + " instead of " + std::to_string(TotalCount);
    if (N->TotalHeight != Height)
      return At() + ": total height " + std::to_string(N->TotalHeight) + " instead of " + std::to_string(Height);
    // A childless node must not carry the flag, and the root is exempt from the comparison.
    if (N != Root && N->Has(nsAllChildrenHidden) != (Count > 0 && !AnyVisible))
      return At() + ": all-children-hidden flag is wrong";
    if (N->States & Transient) return At() + ": a transient state is left over";
    if (N == Root) continue;
    if (N->Has(nsSelected)) ++Selected;
  }
  // The root names itself as both siblings, while ordinary sibling lists end in null.
  if (Root->PrevSibling != Root || Root->NextSibling != Root) return "root: sibling links are wrong";
  if (Tree->GetVisibleCount() != Displayed)
    return "visible count " + std::to_string(Tree->GetVisibleCount()) + " instead of " + std::to_string(Displayed);
  if (Tree->GetSelectedCount() != Selected)
    return "selected count " + std::to_string(Tree->GetSelectedCount()) + " but " + std::to_string(Selected) +
           " nodes selected";
  return std::string();
}

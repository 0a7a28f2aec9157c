// Taking an explorer tree's state out before a rebuild and putting it back afterwards:
// the deepest expanded folders, the selection, the focus, the top node and the root; and
// the named views that keep such states.
#include "shell/VxExplorerTree.h"

#include "classlib/Scopes.h"
#include "shell/VxPIDLTools.h"

namespace {

// A null list gives an empty owner, so callers can copy without testing and later read null as
// "not saved".
TOwnedPIDL CopyOf(LPCITEMIDLIST P) { return TOwnedPIDL(P ? PIDLMgr()->CopyPIDL(P) : nullptr); }

}  // namespace

// Initializing once here, before the flag goes up, spares SaveNodes its own pass over StartNode;
// called outside SaveTree, SaveNodes finds the flag down and does it itself.
void TKETPersistent::SetSaving(TCustomVxExplorerTree* Tree, bool On) {
  if (On) Tree->InitializeSubtree(nullptr);
  Saving = On;
}

void TKETPersistent::SaveTree(TCustomVxExplorerTree* Tree, bool SaveSelection, bool SaveFocus) {
  SetSaving(Tree, true);
  // The flag is dropped on every way out, exceptions included; left up, it would make later
  // SaveNodes calls skip their initializing.
  TScopeExit Done([&] { SetSaving(Tree, false); });
  // Cleared before the tests below, so that a tree without a focused or top node, or a save
  // without the focus, does not keep the paths of an earlier save.
  FocusPIDL.reset();
  SavedTopNodePIDL.reset();
  if (TNamespace* NS = Tree->NamespaceOf(Tree->GetTopNode())) SavedTopNodePIDL = CopyOf(NS->AbsolutePIDL());
  if (SaveFocus)
    if (TNamespace* NS = Tree->NamespaceOf(Tree->GetFocusedNode())) FocusPIDL = CopyOf(NS->AbsolutePIDL());
  // With the root hidden, the invisible root node stands for the root folder; otherwise its first
  // child does.
  PVxNode Start = Tree->HasFolderOption(toHideRootFolder) ? Tree->GetRootNode() : Tree->GetRootNode()->FirstChild;
  SaveNodes(Tree, Start, SaveSelection);
  TNamespace* Top = Tree->NamespaceOf(Tree->GetTopNode());
  // The top node is kept twice for RestoreTree: SavedTopNodePIDL serves a restore that asks for
  // the top node, TopNodePIDL is the fallback when neither it nor the focus is asked for.
  TopNodePIDL = Top ? CopyOf(Top->AbsolutePIDL()) : nullptr;
  RootFolderCustomPIDL = CopyOf(Tree->GetRootFolderCustomPIDL());
  RootFolder = static_cast<uint8_t>(Tree->GetRootFolder());
  RootFolderCustomPath = Tree->GetRootFolderCustomPath();
}

// With SaveSelection off the paths of an earlier selection stay as they are; the leaf list is
// rebuilt in either case.
void TKETPersistent::SaveNodes(TCustomVxExplorerTree* Tree, PVxNode StartNode, bool SaveSelection) {
  if (!Saving && StartNode) Tree->InitializeSubtree(StartNode);
  if (SaveSelection) SaveSelectedNodes(Tree);
  SaveLeafNodes(Tree, StartNode);
}

void TKETPersistent::SaveLeafNodes(TCustomVxExplorerTree* Tree, PVxNode StartNode) {
  LeafNodes.Clear();
  if (!StartNode) return;
  // A folder is recorded when it is expanded and none of its children is: the path to
  // it opens its ancestors again.
  struct TWalker {
    TCustomVxExplorerTree* Tree;
    TLeafNodeList& Leaves;
    // Walk returns N itself when N is open with no open child, and null when N is closed or
    // something below it is open. The caller records a child only when it gets that child back.
    // With a, a/b and e open, b is recorded while a's children are walked, a returns null, and e
    // is recorded: the list is a/b, e.
    PVxNode Walk(PVxNode N) {
      if (N != Tree->GetRootNode() && !Tree->GetExpanded(N)) return nullptr;
      bool AnyExpanded = false;
      for (PVxNode C = N->FirstChild; C; C = C->NextSibling) {
        if (!Tree->GetExpanded(C)) continue;
        AnyExpanded = true;
        if (Walk(C) == C)
          if (TNamespace* NS = Tree->NamespaceOf(C)) Leaves.AddLeafNode(NS->AbsolutePIDL(), true);
      }
      return AnyExpanded ? nullptr : N;
    }
  } W{Tree, LeafNodes};
  W.Walk(StartNode);
  // Walk records children only, never the node it starts from. If nothing below is open, the start
  // node is recorded with its own state, so the list still says whether to open it.
  if (LeafNodes.Count() == 0)
    if (TNamespace* NS = Tree->NamespaceOf(StartNode))
      LeafNodes.AddLeafNode(NS->AbsolutePIDL(), StartNode == Tree->GetRootNode() || Tree->GetExpanded(StartNode));
}

void TKETPersistent::SaveSelectedNodes(TCustomVxExplorerTree* Tree) {
  SelectedPIDLs.clear();
  SelectionFolderPIDL.reset();
  PVxNode First = Tree->FirstSelectedNode();
  // The desktop has no parent to strip down to. SelectionFolderPIDL then stays null, which
  // RestoreSelectedNodes reads as "select the first node".
  if (TNamespace* NS = Tree->NamespaceOf(First); NS && !TPIDLManager::IsDesktopPIDL(NS->AbsolutePIDL())) {
    SelectionFolderPIDL = CopyOf(NS->AbsolutePIDL());
    TPIDLManager::StripLastItem(SelectionFolderPIDL.get());
  }
  // The items are kept relative to their parent, and one parent is kept for the whole selection,
  // that of the first selected node.
  for (PVxNode N = First; N; N = Tree->NextSelectedNode(N))
    if (TNamespace* NS = Tree->NamespaceOf(N)) SelectedPIDLs.push_back(CopyOf(NS->RelativePIDL()));
}

void TKETPersistent::RestoreTree(TCustomVxExplorerTree* Tree, bool RestoreSelection, bool RestoreFocus,
                                 bool RestoreTopNode) {
  PVxNode Candidate = nullptr;
  Tree->SuspendUpdates();
  {
    // This block ends before the top node is set, so updates run again by the time SetTopNode
    // scrolls the tree.
    TScopeExit Resume([Tree] { Tree->ResumeUpdates(); });
    Tree->UnselectAll();
    // A path wins over a custom PIDL, and that over the numbered root folder. A number above
    // rfCustomPIDL is out of range and becomes the desktop.
    if (!RootFolderCustomPath.empty())
      Tree->SetRootFolderCustomPath(RootFolderCustomPath);
    else if (RootFolderCustomPIDL)
      Tree->SetRootFolderCustomPIDL(RootFolderCustomPIDL.get());
    else
      Tree->SetRootFolder(RootFolder <= rfCustomPIDL ? static_cast<TRootFolder>(RootFolder) : rfDesktop);
    RestoreNodes(Tree, RestoreSelection);
    Candidate = TopNodePIDL ? Tree->FindOrCreateNodeByPIDL(TopNodePIDL.get(), false, true) : nullptr;
    // The focus is set after RestoreNodes because RestoreSelectedNodes ends by focusing the first
    // selected node. The focused node also replaces the top node as candidate for scrolling, even
    // when it is null.
    if (RestoreFocus) {
      Candidate = FocusPIDL ? Tree->FindOrCreateNodeByPIDL(FocusPIDL.get(), false, true) : nullptr;
      Tree->SetFocusedNode(Candidate);
    }
  }
  if (RestoreTopNode && SavedTopNodePIDL) {
    PVxNode Top = Tree->FindOrCreateNodeByPIDL(SavedTopNodePIDL.get(), false, true);
    if (Top && Top != Tree->GetRootNode()) Tree->SetTopNode(Top);
  } else if (Candidate && Candidate != Tree->GetRootNode()) {
    Tree->SetTopNode(Candidate);
  }
}

void TKETPersistent::RestoreNodes(TCustomVxExplorerTree* Tree, bool RestoreSelection) {
  // Folders are opened before the selection is put back among their children.
  RestoreLeafNodes(Tree);
  if (RestoreSelection) RestoreSelectedNodes(Tree);
}

void TKETPersistent::RestoreLeafNodes(TCustomVxExplorerTree* Tree) {
  TUpdateScope Update(Tree);
  for (int32_t I = 0; I < LeafNodes.Count(); ++I) {
    TLeafNode* Leaf = LeafNodes.Item(I);
    PVxNode N = Tree->FindOrCreateNodeByPIDL(Leaf->PIDL.get(), false, true);
    // The invisible root node has no expanded state to set; listing its children takes the place
    // of opening it.
    if (N && N != Tree->GetRootNode())
      Tree->SetExpanded(N, Leaf->Expanded);
    else if (N && Leaf->Expanded)
      Tree->EnumerateFolder(N);
  }
}

void TKETPersistent::RestoreSelectedNodes(TCustomVxExplorerTree* Tree) {
  Tree->UnselectAll();
  Tree->SetFocusedNode(nullptr);
  Tree->SuspendUpdates();
  // This runs on the early returns below as well, so whatever got selected also gets the focus,
  // and updates are resumed in every case.
  TScopeExit Finally([Tree] {
    Tree->ResumeUpdates();
    if (PVxNode First = Tree->FirstSelectedNode()) Tree->SetFocusedNode(First);
  });
  if (SelectedPIDLs.empty()) return;
  if (!SelectionFolderPIDL) {
    if (PVxNode First = Tree->GetRootNode()->FirstChild) Tree->SetSelected(First, true);
    return;
  }
  PVxNode Folder = Tree->FindOrCreateNodeByPIDL(SelectionFolderPIDL.get(), false, true);
  TNamespace* FolderNS = Tree->NamespaceOf(Folder);
  IShellFolder* SF = FolderNS ? FolderNS->Folder() : nullptr;
  if (!SF) return;
  TNodeSearchArray Pairs;
  int32_t Count = 0;
  if (!Tree->CollectChildNodes(Folder, Pairs, Count, true)) return;
  // CompareIDs packs its signed answer into the low bits of an HRESULT. The low byte read as
  // signed gives it back: 0x0000FFFF becomes 0xFF, which is -1.
  auto Order = [SF](LPCITEMIDLIST A, LPCITEMIDLIST B) {
    return static_cast<int8_t>(static_cast<uint32_t>(SF->CompareIDs(0, A, B)) & 0xFF);
  };
  // These pointers are borrowed; SelectedPIDLs keeps the ownership and must not change while Saved
  // is in use.
  std::vector<LPCITEMIDLIST> Saved;
  for (auto& P : SelectedPIDLs) Saved.push_back(P.get());
  std::sort(Saved.begin(), Saved.end(), [&](LPCITEMIDLIST A, LPCITEMIDLIST B) { return Order(A, B) < 0; });
  size_t I = 0, J = 0;
  while (I < Pairs.size() && J < Saved.size()) {
    if (!Pairs[I].NS) {
      ++I;
      continue;
    }
    const int C = Order(Pairs[I].NS->RelativePIDL(), Saved[J]);
    if (C == 0) {
      Tree->SetSelected(Pairs[I].Node, true);
      ++I;
      ++J;
    } else if (C < 0) {
      ++I;
    } else {
      ++J;
    }
  }
}

// --- Views of a live tree --------------------------------------------------------------------

void TViewManager::Snapshot(const std::u16string& Name, TCustomVxExplorerTree* Tree) {
  TView* View = GetView(Name);
  // Made owns a new view until it has been filled. If SaveTree throws, the half-filled view is
  // freed and never gets into Views; an existing view is refilled in place.
  std::unique_ptr<TView> Made;
  if (!View) {
    Made = std::make_unique<TView>(Name);
    View = Made.get();
  }
  View->SaveTree(Tree, true, true);
  if (Made) Views.Add(std::move(Made));
}

void TViewManager::ShowView(const std::u16string& Name, TCustomVxExplorerTree* Tree) {
  Tree->ShowWaitCursor(true);
  TScopeExit Hide([Tree] { Tree->ShowWaitCursor(false); });
  // The focus is asked for and the top node is not, so RestoreTree scrolls the view's focused node
  // to the top.
  if (TView* View = GetView(Name)) View->RestoreTree(Tree, true, true, false);
}

void TGlobalViewManager::Snapshot(const std::u16string& Name, TCustomVxExplorerTree* Tree) {
  TView* View = GetView(Name);
  std::unique_ptr<TView> Made;
  if (!View) {
    Made = std::make_unique<TView>(Name);
    View = Made.get();
  }
  View->Clear();
  View->SaveTree(Tree, true, true);
  // A global view also takes a copy of the root node storage, where the column layouts per folder
  // are kept.
  View->RootNodeStorage->Assign(Tree->Persistent()->RootNodeStorage.get());
  if (Made) Views.Add(std::move(Made));
}

void TGlobalViewManager::ShowView(const std::u16string& Name, TCustomVxExplorerTree* Tree) {
  Tree->ShowWaitCursor(true);
  TScopeExit Hide([Tree] { Tree->ShowWaitCursor(false); });
  TView* View = GetView(Name);
  if (!View) return;
  // The storage goes in before RestoreTree, so that what the restore builds for the new root
  // already finds the view's data and not the tree's earlier one.
  Tree->Persistent()->RootNodeStorage->Assign(View->RootNodeStorage.get());
  View->RestoreTree(Tree, true, true, false);
  Tree->InitializeSubtree(nullptr);
}

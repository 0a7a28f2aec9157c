// Keeping the explorer tree current: registration with the change notifier and the icon
// thread, the change lists the notifier posts, re-reading a folder against the shell,
// refreshing one node or the whole tree, icon results and the request to edit again.
#include "shell/VxExplorerTree.h"

#include "classlib/Registry.h"
#include "classlib/Scopes.h"
#include "shell/VxIconThread.h"
#include "shell/VxPIDLTools.h"
#include "shell/VxSystemImageLists.h"

// --- Registration ---------------------------------------------------------------------------

void TCustomVxExplorerTree::SetNotifierRegistration(bool Register) {
  const TComponentState State = GetComponentState();
  if (State.Contains(csDesigning) || State.Contains(csLoading) || FCreating || FNotifierRegistered == Register) return;
  if (Register) {
    if (!HasMiscOption(toChangeNotifierThread)) return;
    ChangeNotifier()->RegisterShellChangeNotify(this);
    FNotifierRegistered = true;
  } else {
    DrainShellNotifyMessages();
    ChangeNotifier()->UnRegisterShellChangeNotify(this);
    FNotifierRegistered = false;
  }
}

void TCustomVxExplorerTree::DrainShellNotifyMessages() {
  if (!HandleAllocated()) return;
  // Every queued list is handled (and so released) before the tree leaves.
  MSG Msg;
  while (PeekMessage(&Msg, Handle(), WM_SHELLNOTIFY, WM_SHELLNOTIFY, PM_REMOVE)) DispatchMessage(&Msg);
}

void TCustomVxExplorerTree::SetImageThreadRegistration(bool Register) {
  const TComponentState State = GetComponentState();
  if (State.Contains(csDesigning) || State.Contains(csLoading) || FCreating || FImageThreadRegistered == Register)
    return;
  if (Register) {
    ImageThreadManager()->Register(this);
    FImageThreadRegistered = true;
  } else {
    ImageThreadManager()->ClearControlItems(this, WM_ICONTHREADRESULT, PIDLMgr()->Allocator());
    ImageThreadManager()->Unregister(this);
    FImageThreadRegistered = false;
  }
}

// --- Change lists ---------------------------------------------------------------------------

void TCustomVxExplorerTree::HandleShellNotify(TVxShellEventList* List) {
  if (!List) return;
  if (FContextMenuManager->ShowingMenu || IsDragging()) {
    ReleaseEventList(List);
    FRefreshDeferred = true;
    return;
  }
  TList* Events = List->LockList();
  TScopeExit Release([List] {
    List->UnlockList();
    ReleaseEventList(List);
  });
  // One update of the tree for the whole list, however many events it holds.
  TUpdateScope Update(this);
  std::unordered_set<PVxNode> Fresh;
  FFreshNodes = &Fresh;
  TScopeExit ForgetFresh([this] { FFreshNodes = nullptr; });
  const bool Resort = !FFileObjects.Contains(foNonFolders);
  for (int32_t I = 0; I < Events->Count(); ++I) {
    auto* Event = static_cast<TVxShellEvent*>(Events->Get(I));
    if (!Event) continue;
    FireOnShellNotify(Event);
    if (Event->Handled || IsEditing()) continue;
    if (HasMiscOption(toTrackChangesInMappedDrives) && Event->Kind == ckUpdateDir && Event->PIDL1) {
      TNamespace NS(Event->PIDL1, nullptr);
      NS.SetFreePIDLOnDestroy(false);
      if (NS.IsFolder() && WideIsDriveRoot(NS.NameForParsing()) &&
          GetDriveTypeW(reinterpret_cast<LPCWSTR>(NS.NameForParsing().c_str())) == DRIVE_REMOTE) {
        RefreshNode(FindNodeNoExpand(Event->PIDL1));
        continue;
      }
    }
    switch (Event->Kind) {
      case ckAssocChanged: RebuildIconCache(); break;
      case ckAttributes: InvalidateChildNamespaces(FindNodeByPIDL(Event->ParentPIDL1), false); break;
      case ckCreate:
      case ckDelete:
      case ckMkDir:
      case ckRmDir: break;  // the notifier reports these as an update of the folder
      case ckDriveAdd:
      case ckDriveAddGUI:
      case ckDriveRemoved:
      case ckRenameFolder:
      case ckRenameItem:
        if (PVxNode N = FindNodeByPIDL(Event->ParentPIDL1)) RereadFolder(N, Resort);
        break;
      case ckFreeSpace:
        if (DrivesFolder()) InvalidateChildNamespaces(FindNodeByPIDL(DrivesFolder()->AbsolutePIDL()), false);
        break;
      case ckMediaInserted:
      case ckMediaRemoved: {
        if (!Event->PIDL1) break;
        TNamespace NS(Event->PIDL1, nullptr);
        NS.SetFreePIDLOnDestroy(false);
        NS.HasAttributes(SFGAO_VALIDATE);
        if (PVxNode N = FindNodeByPIDL(Event->PIDL1))
          RefreshNode(N);
        else if (FRootNamespace &&
                 WideExtractDrive(NS.NameForParsing()) == WideExtractDrive(FRootNamespace->NameForParsing()))
          RefreshTree(HasMiscOption(toRestoreTopNodeOnRefresh));
        break;
      }
      case ckNetShare:
      case ckNetUnShare:
      case ckServerDisconnect:
      case ckUpdateItem:
        if (PVxNode N = FindNodeByPIDL(Event->PIDL1); N && !Fresh.count(N))
          if (TNamespace* NS = NamespaceOf(N)) {
            NS->ReacquirePIDL(FFileObjects.Contains(foFolders), FFileObjects.Contains(foNonFolders),
                              FFileObjects.Contains(foHidden));
            RepaintNode(N);
          }
        break;
      case ckUpdateDir:
        if (!Event->PIDL1) break;
        if (PIDLMgr()->IsDesktopPIDL(Event->PIDL1))
          RefreshTree(HasMiscOption(toRestoreTopNodeOnRefresh));
        else if (PVxNode N = FindNodeByPIDL(Event->PIDL1))
          RereadFolder(N, Resort);
        break;
      case ckUpdateImage: InvalidateImageIndex(static_cast<int32_t>(Event->DoubleWord1)); break;
    }
  }
}

void TCustomVxExplorerTree::RereadFolder(PVxNode Node, bool Resort) {
  TNamespace* NS = NamespaceOf(Node);
  if (!NS) return;
  // A folder never opened keeps its children unlisted: only whether it has any (its
  // button) can have changed; opening it lists them as they are then.
  if (!GetExpanded(Node) && Node->ChildCount == 0) {
    RefreshNode(Node);
    return;
  }
  TNodeSearchArray Pairs;
  int32_t N = 0;
  CollectChildNodes(Node, Pairs, N, true);
  NS->Refresh();
  TPIDLArray PIDLs;
  int32_t M = 0;
  if (!EnumerateFolderPIDLs(NS->Folder(), PIDLs, M, true)) {
    RefreshNode(Node);
    return;
  }
  // The listed PIDLs not taken over by a new node are freed on the way out.
  TScopeExit FreeRest([&] {
    for (int32_t J = 0; J < M; ++J)
      if (PIDLs[static_cast<size_t>(J)]) PIDLMgr()->FreePIDL(PIDLs[static_cast<size_t>(J)]);
  });
  IShellFolder* Folder = NS->Folder();
  auto Compare = [Folder](LPCITEMIDLIST A, LPCITEMIDLIST B) {
    return static_cast<int8_t>(static_cast<uint32_t>(Folder->CompareIDs(0, A, B)) & 0xFF);
  };
  SuspendUpdates();
  TScopeExit Resume([this] { ResumeUpdates(); });
  int32_t Removed = 0, Added = 0;
  auto AddNew = [&](int32_t J) {
    LPITEMIDLIST P = PIDLs[static_cast<size_t>(J)];
    PIDLs[static_cast<size_t>(J)] = nullptr;
    auto Child = std::make_unique<TNamespace>(P, NS);
    bool Allow = true;
    if (OnEnumFolder) OnEnumFolder(this, Child.get(), Allow);
    if (!Allow) return;
    PVxNode New = AddCustomNode(Node, Child.release(), HasTreeMiscOption(toCheckSupport), chtTriStateCheckBox);
    if (!New) return;
    ++Added;
    if (FFreshNodes) FFreshNodes->insert(New);
  };
  auto RemoveOld = [&](int32_t I) {
    const TNodeSearchRec& R = Pairs[static_cast<size_t>(I)];
    if (R.NS) {
      if (HasTreeMiscOption(toCheckSupport))
        FPersistent->RootNodeStorage->Delete(R.NS->AbsolutePIDL(), TStorageKinds{}, true, false);
      FireOnNamespaceStructureChange(R.Node, R.NS, nscDelete);
    }
    RemoveNodeKeepingFocus(R.Node, Removed == 0);
    ++Removed;
  };
  int32_t I = 0, J = 0;
  while (I < N && J < M) {
    const TNodeSearchRec& R = Pairs[static_cast<size_t>(I)];
    const int C = R.NS ? Compare(PIDLs[static_cast<size_t>(J)], R.NS->RelativePIDL()) : 1;
    if (C == 0) {
      ++I;
      ++J;
    } else if (C < 0) {
      AddNew(J++);
    } else {
      RemoveOld(I++);
    }
  }
  while (J < M) AddNew(J++);
  while (I < N) RemoveOld(I++);
  if (Removed > 1) {
    uint32_t Index = 0;
    for (PVxNode C = Node->FirstChild; C; C = C->NextSibling) C->Index = Index++;
  }
  // New nodes come in at the end: they go to their places in the order the tree shows
  // (the folder's, or its sort column's), as a fresh listing would have put them.
  if (Resort || Added > 0) SortChildren(Node, GetHeader()->GetSortColumn(), GetHeader()->GetSortDirection(), false);
  if (Node->ChildCount > 0 && HasFolderOption(toFoldersExpandable)) SetHasChildren(Node, true);
}

void TCustomVxExplorerTree::RefreshNode(PVxNode Node) {
  TNamespace* NS = NamespaceOf(Node);
  if (!NS) return;
  TUpdateScope Update(this);
  FPersistent->SaveNodes(this, Node, true);
  if (GetChildrenInitialized(Node)) RemoveChildren(Node, true);
  NS->InvalidateCache();
  SetHasChildren(Node, NodeHasChildren(NS, Node->Parent == GetRootNode() ? nullptr : Node->Parent));
  FPersistent->RestoreNodes(this, true);
  if (Node != GetRootNode()) RepaintNode(Node);
}

void TCustomVxExplorerTree::RefreshTree(bool RestoreTopNode) {
  ShowWaitCursor(true);
  SuspendUpdates();
  TScopeExit Finally([this] {
    ShowWaitCursor(false);
    ResumeUpdates();
  });
  FPersistent->SaveTree(this, true, true);
  FPersistent->RestoreTree(this, true, true, RestoreTopNode);
}

void TCustomVxExplorerTree::RebuildIconCache() {
  if (HasMiscOption(toNoRebuildIconListOnAssocChange)) return;
  try {
    // Switching the images off and on rebuilds the tree on freshly loaded icons.
    TScopeExit Finally([this] { RefreshTree(HasMiscOption(toRestoreTopNodeOnRefresh)); });
    TVxExplorerTreeOptions* O = GetTreeOptions();
    O->SetKETImageOptions(O->GetKETImageOptions() - toImages);
    FileIconInit(TRUE);
    SyncSysImages(true);
    O->SetKETImageOptions(O->GetKETImageOptions() + toImages);
  } catch (const Exception&) {
    // Failures of the rebuild are not the user's business; the refresh above still ran.
  }
  // toImages always comes back, whatever failed.
  if (!HasImageOption(toImages)) {
    TVxExplorerTreeOptions* O = GetTreeOptions();
    O->SetKETImageOptions(O->GetKETImageOptions() + toImages);
  }
}

void TCustomVxExplorerTree::InvalidateChildNamespaces(PVxNode Node, bool DropIcons) {
  if (!Node) return;
  ShowWaitCursor(true);
  TScopeExit Hide([this] { ShowWaitCursor(false); });
  TUpdateScope Update(this);
  for (PVxNode C = Node->FirstChild; C; C = C->NextSibling)
    if (TNamespace* NS = NamespaceOf(C)) {
      NS->Refresh(!DropIcons);
      RepaintNode(C);
    }
}

void TCustomVxExplorerTree::InvalidateImageIndex(int32_t ImageIndex) {
  ShowWaitCursor(true);
  TScopeExit Hide([this] { ShowWaitCursor(false); });
  for (PVxNode N = GetRootNode() ? FirstNodeUninitialized() : nullptr; N; N = NextNodeUninitialized(N))
    if (TNamespace* NS = NamespaceOf(N))
      if (NS->Cache().Data.IconIndex == ImageIndex || NS->Cache().Data.OpenIconIndex == ImageIndex) {
        NS->Refresh(false);
        RepaintNode(N);
      }
}

// --- Icon results and edit requests ------------------------------------------------------------

void TCustomVxExplorerTree::HandleImageResult(void* Result) {
  auto* Item = static_cast<TImageThreadItem*>(Result);
  if (!Item) return;
  // The node may have gone since the request: take the result only for a live node of ours.
  auto* Node = static_cast<PVxNode>(Item->Node);
  if (FIconPendingNodes.erase(Node) > 0)
    if (TNamespace* NS = NamespaceOf(Node)) {
      NS->SetIconIndexFromThread(Item->ImageIndex, true);
      RepaintNode(Node);
    }
  if (FImageThreadRegistered) ImageThreadManager()->FreeItem(Item, PIDLMgr()->Allocator());
}

void TCustomVxExplorerTree::HandleEditRequest(PVxNode Node) {
  // Only a node that still exists is edited again.
  const bool Alive = Node && Node == FEditAgainNode;
  FEditAgainNode = nullptr;
  MessageBeep(0);
  if (!Alive) return;
  EditNodeCell(Node, GetHeader()->GetColumns()->Count() > 0 ? 0 : NoColumn);
}

bool TCustomVxExplorerTree::FinishEditing() {
  // Lists that arrived while editing are skipped: the tree is still editing here.
  DrainShellNotifyMessages();
  return TCustomVxStringTree::FinishEditing();
}

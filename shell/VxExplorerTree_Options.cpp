// The explorer tree's option object (its five option sets and how the tree reacts when
// one changes), its text colours, and the process-wide change dispatch through which
// explorer controls follow each other.
#include "shell/VxExplorerTree.h"

#include <algorithm>

#include "classlib/Exceptions.h"

// Holds the options and text colours of the explorer tree and passes a folder change from one
// control to others linked to it. The KET option setters store the new set, compare it with the
// old one and call the owning tree for a rebuild, new images or a registration; the two inherited
// sets are adjusted and handed to the base class. Copying options goes through those same setters,
// so the target's tree reacts as well. The dispatcher keeps a list of client-to-server links under
// a lock. A first dispatch calls the sender's own links, and dispatches made from inside those
// handlers go through a second, filtered list.
KLV_CLASS_IMPL(TCustomVxExplorerTreeOptions)
KLV_CLASS_IMPL(TVxExplorerTreeOptions)
KLV_CLASS_IMPL(TKETColors)

// --- Option object ------------------------------------------------------------------------

TCustomVxExplorerTreeOptions::TCustomVxExplorerTreeOptions(TBaseVxTree* AOwner) : TStringTreeOptions(AOwner) {}

// Null when the owner is not an explorer tree; the setters then store the value and skip the
// reaction.
TCustomVxExplorerTree* TCustomVxExplorerTreeOptions::ExplorerOwner() const {
  return dynamic_cast<TCustomVxExplorerTree*>(FOwner);
}

void TCustomVxExplorerTreeOptions::SetAutoOptions(TVxAutoOptions Value) {
  // The explorer tree sorts by itself.
  Value.Exclude(toAutoSort);
  TStringTreeOptions::SetAutoOptions(Value);
}

// For example, {toMultiSelect, toLevelSelectConstraint} becomes {toMultiSelect,
// toSiblingSelectConstraint}; a set without toMultiSelect passes unchanged.
void TCustomVxExplorerTreeOptions::SetSelectionOptions(TVxSelectionOptions Value) {
  // A multiple selection stays within one folder.
  if (Value.Contains(toMultiSelect)) {
    Value.Exclude(toLevelSelectConstraint);
    Value.Include(toSiblingSelectConstraint);
  }
  TStringTreeOptions::SetSelectionOptions(Value);
}

void TCustomVxExplorerTreeOptions::SetKETFolderOptions(TKETFolderOptions Value) {
  const TKETFolderOptions Old = FKETFolderOptions;
  FKETFolderOptions = Value;
  TCustomVxExplorerTree* Tree = ExplorerOwner();
  if (!Tree || Tree->GetComponentState().Contains(csLoading)) return;
  // One rebuild covers any number of changed options, hence the return after the first difference.
  for (TKETFolderOption O : {toFoldersExpandable, toHideRootFolder, toForceShowMyDocuments, toForceHideRecycleBin})
    if (Old.Contains(O) != Value.Contains(O)) {
      Tree->RebuildFromRoot();
      return;
    }
}

void TCustomVxExplorerTreeOptions::SetKETImageOptions(TKETImageOptions Value) {
  const TKETImageOptions Old = FKETImageOptions;
  FKETImageOptions = Value;
  TCustomVxExplorerTree* Tree = ExplorerOwner();
  if (!Tree) return;
  auto Changed = [&](TKETImageOption O) { return Old.Contains(O) != Value.Contains(O); };
  if (Changed(toImages)) Tree->ApplySystemImages();
  if (Changed(toLargeImages)) Tree->ApplySystemImages();
  // Runs even when the set is unchanged, so assigning the same value still rebuilds the tree.
  if (!Tree->GetComponentState().Contains(csLoading)) Tree->RebuildFromRoot();
  if (Changed(toThreadedImages)) Tree->SetImageThreadRegistration(Value.Contains(toThreadedImages));
}

void TCustomVxExplorerTreeOptions::SetKETMiscOptions(TKETMiscOptions Value) {
  const TKETMiscOptions Old = FKETMiscOptions;
  // Tracking mapped drives relies on the notifier: going from {} to {toTrackChangesInMappedDrives}
  // stores both options.
  if (Value.Contains(toTrackChangesInMappedDrives) && !Old.Contains(toTrackChangesInMappedDrives) &&
      !Old.Contains(toChangeNotifierThread))
    Value.Include(toChangeNotifierThread);
  // Turning the notifier off takes drive tracking with it, even if Value still asks for it.
  if (Old.Contains(toChangeNotifierThread) && !Value.Contains(toChangeNotifierThread))
    Value.Exclude(toTrackChangesInMappedDrives);
  // Stored before the tree is called, because SetNotifierRegistration(true) does nothing unless
  // toChangeNotifierThread is set.
  FKETMiscOptions = Value;
  TCustomVxExplorerTree* Tree = ExplorerOwner();
  if (Tree && Old.Contains(toChangeNotifierThread) != Value.Contains(toChangeNotifierThread))
    Tree->SetNotifierRegistration(Value.Contains(toChangeNotifierThread));
}

void TCustomVxExplorerTreeOptions::SetKETShellOptions(TKETShellOptions Value) {
  const TKETShellOptions Old = FKETShellOptions;
  FKETShellOptions = Value;
  TCustomVxExplorerTree* Tree = ExplorerOwner();
  if (!Tree) return;
  if (Old.Contains(toContextMenus) != Value.Contains(toContextMenus))
    Tree->ContextMenuManager()->ContextMenusEnabled = Value.Contains(toContextMenus);
  if (Old.Contains(toRightAlignSizeColumn) != Value.Contains(toRightAlignSizeColumn)) Tree->RebuildFromRoot();
}

void TCustomVxExplorerTreeOptions::Assign(TPersistent* Source) {
  // The copy is written once, in AssignTo; the colours below do it the other way round, with
  // AssignTo calling Assign.
  if (auto* Src = dynamic_cast<TCustomVxExplorerTreeOptions*>(Source)) {
    Src->AssignTo(this);
    return;
  }
  TStringTreeOptions::Assign(Source);
}

void TCustomVxExplorerTreeOptions::AssignTo(TPersistent* Dest) {
  TStringTreeOptions::AssignTo(Dest);
  if (auto* D = dynamic_cast<TCustomVxExplorerTreeOptions*>(Dest)) {
    D->SetAutoOptions(GetAutoOptions());
    D->SetSelectionOptions(GetSelectionOptions());
    D->SetKETFolderOptions(FKETFolderOptions);
    D->SetKETImageOptions(FKETImageOptions);
    D->SetKETMiscOptions(FKETMiscOptions);
    D->SetKETShellOptions(FKETShellOptions);
    // Copied straight to the field, so the target's tree is not told.
    D->FKETSyncOptions = FKETSyncOptions;
  }
}

// --- Colours ------------------------------------------------------------------------------

void TKETColors::SetColor(int32_t Index, TColor Value) {
  // Valid indexes are 0 to 2; others are ignored, and an equal value causes no repaint.
  if (Index < 0 || Index > 2 || FColors[Index] == Value) return;
  FColors[Index] = Value;
  if (FOwner && FOwner->HandleAllocated()) FOwner->Invalidate();
}

void TKETColors::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKETColors*>(Source)) {
    for (int32_t I = 0; I < 3; ++I) SetColor(I, Src->FColors[I]);
    return;
  }
  TPersistent::Assign(Source);
}

void TKETColors::AssignTo(TPersistent* Dest) {
  if (auto* D = dynamic_cast<TKETColors*>(Dest)) {
    D->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// --- Change dispatch ------------------------------------------------------------------------

void TKETChangeDispatch::RegisterChangeLink(TObject* Client, TObject* Server, TKETLinkChangeEvent OnLinkChange,
                                            TKETLinkFreeEvent OnLinkFree) {
  std::lock_guard Lock(FLock);
  auto Link = std::make_shared<TKETChangeLink>();
  Link->LinkClient = Client;
  Link->LinkServer = Server;
  Link->OnLinkChange = OnLinkChange;
  Link->OnLinkFree = OnLinkFree;
  // Duplicates are not filtered: the same pair registered twice is called twice per change.
  FLinks.push_back(std::move(Link));
}

bool TKETChangeDispatch::UnRegisterChangeLink(TObject* Client, TObject* Server, int32_t Kind) {
  std::lock_guard Lock(FLock);
  // Walks from the newest link down, so erasing one does not shift those still to be visited.
  for (size_t I = FLinks.size(); I-- > 0;) {
    if (I >= FLinks.size()) continue;  // a free handler removed links meanwhile
    std::shared_ptr<TKETChangeLink> Link = FLinks[I];
    bool Match = false;
    switch (Kind) {
      case 0: Match = Link->LinkClient == Client; break;
      case 1: Match = Link->LinkServer == Server; break;
      case 2: Match = Link->LinkClient == Client && Link->LinkServer == Server; break;
      case 3: Match = Link->LinkClient == Client || Link->LinkServer == Server; break;
      default: break;
    }
    if (!Match) continue;
    // Called while the link still names its client and server, which are cleared just after.
    if (Link->OnLinkFree) Link->OnLinkFree(Link.get());
    // A dispatch in progress may hold its own reference to this link; the emptied fields make it
    // skip the call.
    Link->LinkClient = nullptr;
    Link->LinkServer = nullptr;
    Link->OnLinkChange = nullptr;
    Link->OnLinkFree = nullptr;
    // Searched for again rather than erased by index, since the free handler may have changed the
    // list.
    auto It = std::find(FLinks.begin(), FLinks.end(), Link);
    if (It != FLinks.end()) FLinks.erase(It);
    auto Sec = std::find(FSecondaryLinks.begin(), FSecondaryLinks.end(), Link);
    if (Sec != FSecondaryLinks.end()) FSecondaryLinks.erase(Sec);
    // Kinds 0 to 2 remove only the newest match; kind 3 goes on through the whole list.
    if (Kind != 3) return true;
  }
  return false;
}

int32_t TKETChangeDispatch::Count() {
  std::lock_guard Lock(FLock);
  return static_cast<int32_t>(FLinks.size());
}

void TKETChangeDispatch::DispatchChange(TObject* Sender, LPCITEMIDLIST PIDL) {
  if (!FDispatchingControl) {
    FDispatchingControl = Sender;
    // Resets the field even if a handler throws; otherwise later dispatches would be taken for
    // nested ones.
    struct TClearDispatching {
      TObject*& Field;
      ~TClearDispatching() { Field = nullptr; }
    } Clear{FDispatchingControl};
    std::vector<std::shared_ptr<TKETChangeLink>> Direct;
    {
      std::lock_guard Lock(FLock);
      FSecondaryLinks.clear();
      for (auto& L : FLinks)
        if (L->LinkClient == Sender) Direct.push_back(L);
      for (auto& L : FLinks) {
        if (L->LinkClient == Sender) continue;
        bool ServerReachedDirectly = false;
        for (auto& D : Direct)
          if (D->LinkServer == L->LinkServer) ServerReachedDirectly = true;
        // With links A-B, A-C, B-C and B-D (client first), a change from A calls B and C directly.
        // B-C is dropped because C is already reached, and B-D is kept for when B dispatches in
        // turn.
        if (!ServerReachedDirectly) FSecondaryLinks.push_back(L);
      }
    }
    // Handlers run on a copy with the lock released; the client is tested again because an earlier
    // handler may have unregistered this link.
    for (auto& L : Direct)
      if (L->LinkClient == Sender && L->OnLinkChange && L->LinkServer != Sender) L->OnLinkChange(Sender, PIDL);
    return;
  }
  std::vector<std::shared_ptr<TKETChangeLink>> Secondary;
  {
    std::lock_guard Lock(FLock);
    Secondary = FSecondaryLinks;
  }
  // Reached when a handler dispatches during another dispatch. Skipping links back to
  // FDispatchingControl keeps the change from returning to the control that started it.
  for (auto& L : Secondary)
    if (L->LinkClient == Sender && L->OnLinkChange && L->LinkServer != FDispatchingControl)
      L->OnLinkChange(Sender, PIDL);
}

TKETChangeDispatch* ChangeDispatch() {
  static TKETChangeDispatch Dispatch;
  return &Dispatch;
}

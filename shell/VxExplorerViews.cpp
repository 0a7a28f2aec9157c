// The explorer list view and tree view: their defaults, the list's browsing inside its
// limiting root, its keys and executing, and the links between the two views.
#include "shell/VxExplorerViews.h"

#include "classlib/Scopes.h"
#include "shell/VxPIDLTools.h"

// Both views set their options and file kinds in their constructors under a rebuild lock. The list
// moves only through BrowseTo: Enter on a folder and Backspace end there, and it tests the limit,
// works out the folder, re-roots and then selects. What cannot be browsed falls back to the base
// class's execution. The setters hand a changed partner to FollowControl, and ForgetLinkedControl
// drops the plain pointer when that link goes.
KLV_CLASS_IMPL(TVxExplorerViews)
KLV_CLASS_IMPL(TVxExplorerListview)
KLV_CLASS_IMPL(TVxExplorerTreeview)

TVxExplorerViews::TVxExplorerViews(TComponent* AOwner) : TCustomVxExplorerTree(AOwner) {
  SetFileObjects(TFileObjects{foFolders, foHidden});
}

// --- List view ----------------------------------------------------------------------------------

TVxExplorerListview::TVxExplorerListview(TComponent* AOwner) : TVxExplorerViews(AOwner) {
  // The base constructor ran its own defaults; the list's replace them.
  LockRebuild();
  SetDefaultOptions();
  GetHeader()->SetHeight(17);
  GetHeader()->SetOptions(TVxHeaderOptions{hoColumnResize, hoDblClickResize, hoDrag, hoShowSortGlyphs});
  SetIndent(0);
  SetMargin(4);
  // Unlike the common base and the tree view, the list adds foNonFolders, so files appear beside
  // the folders.
  SetFileObjects(TFileObjects{foFolders, foNonFolders, foHidden});
  SetColumnDetails(cdShellColumns);
  UnlockRebuild();
}

TVxExplorerListview::~TVxExplorerListview() {
  // The links go while this object is still a list view, so a partner forgets it.
  ChangeDispatch()->UnRegisterChangeLink(this, this, 3);
}

// The inherited version is not called, so each option group the list cares about is written here
// in full. An option left out of a set is off, even if the base class had turned it on.
void TVxExplorerListview::SetDefaultOptions() {
  TVxExplorerTreeOptions* O = GetTreeOptions();
  O->SetAutoOptions(TVxAutoOptions{toAutoScroll});
  O->SetMiscOptions(TVxMiscOptions{toAcceptOLEDrop, toEditable, toReportMode, toToggleOnDblClick});
  O->SetPaintOptions(TVxPaintOptions{toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused});
  // This group reads back with toSiblingSelectConstraint in place of toLevelSelectConstraint, as
  // the defaults test expects.
  O->SetSelectionOptions(TVxSelectionOptions{toLevelSelectConstraint, toMultiSelect, toRightClickSelect});
  O->SetKETFolderOptions(TKETFolderOptions{toHideRootFolder});
  O->SetKETShellOptions(TKETShellOptions{toRightAlignSizeColumn, toContextMenus, toShellColumnMenu});
  O->SetKETMiscOptions(TKETMiscOptions{toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder,
                                       toChangeNotifierThread, toExecuteOnDblClk});
  O->SetKETImageOptions(TKETImageOptions{toImages, toThreadedImages, toMarkCutAndCopy});
  O->SetKETSyncOptions(TKETSyncOptions{toCollapseTargetFirst, toExpandTarget, toSelectTarget});
}

// The limit is copied, so each list owns its own; a source list without one clears it. Any other
// kind of source leaves the limit as it was. The link to a tree view is not taken over here.
void TVxExplorerListview::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TVxExplorerListview*>(Source))
    FLimitRoot.reset(Src->FLimitRoot ? Src->FLimitRoot->Duplicate(true) : nullptr);
  TVxExplorerViews::Assign(Source);
}

void TVxExplorerListview::CreateWnd() {
  TVxExplorerViews::CreateWnd();
  // The copy is taken once the base has made the window, so later browsing does not move the
  // limit. Making the window again takes whatever root the list has then.
  FLimitRoot.reset(RootNamespace() ? RootNamespace()->Duplicate(true) : nullptr);
}

void TVxExplorerListview::SetVxExplorerTreeview(TVxExplorerTreeview* Value) {
  // Setting the same partner again must not touch the links.
  if (Value == FVxExplorerTreeview) return;
  TVxExplorerTreeview* Old = FVxExplorerTreeview;
  FVxExplorerTreeview = Value;
  FollowControl(Old, Value);
}

void TVxExplorerListview::ForgetLinkedControl(TKETChangeLink* Link) {
  TVxExplorerViews::ForgetLinkedControl(Link);
  // Only the link from this list to its present partner clears the pointer; a link to an earlier
  // partner, arriving after a change, leaves the new one in place.
  if (Link && Link->LinkServer == this && Link->LinkClient == FVxExplorerTreeview) FVxExplorerTreeview = nullptr;
}

// Without a limit or the option every target passes, even null. Otherwise the target must be the
// limit itself or lie at any depth below it: with the home as limit, a/d passes and the file
// system root does not.
bool TVxExplorerListview::AcceptBrowseTarget(LPCITEMIDLIST PIDL) {
  if (!FLimitRoot || !HasMiscOption(toListviewLimitBrowseToRoot)) return true;
  TNamespace* Limit = FLimitRoot.get();
  if (FVxExplorerTreeview) {
    // A linked tree view's present root takes the place of the list's own copy, so re-rooting the
    // tree moves the limit at once.
    Limit = FVxExplorerTreeview->RootNamespace();
    if (!Limit) return true;
  }
  return PIDL && (PIDLsEqual(Limit->AbsolutePIDL(), PIDL) || PIDLIsParent(Limit->AbsolutePIDL(), PIDL, false));
}

// The unnamed parameters have no effect on a list. For a/f1.txt, Target stays the file while
// Folder is cut to a; the list re-roots at a and then looks for the file there.
bool TVxExplorerListview::BrowseTo(LPCITEMIDLIST PIDL, bool, bool SelectTarget, bool, bool, bool ExpandPath) {
  if (!PIDL || !AcceptBrowseTarget(PIDL)) return false;
  // The list re-roots (its nodes go): the target is held in copies of its own.
  TOwnedPIDL Target(PIDLMgr()->CopyPIDL(PIDL));
  TOwnedPIDL Folder(PIDLMgr()->CopyPIDL(PIDL));
  bool IsFolder = true;
  {
    TNamespace Probe(PIDLMgr()->CopyPIDL(PIDL), nullptr);
    IsFolder = Probe.IsFolder();
  }
  if (!IsFolder && !TPIDLManager::IsDesktopPIDL(Folder.get())) TPIDLManager::StripLastItem(Folder.get());
  TNamespace* Before = RootNamespace();
  // Settled before re-rooting, since Before points at the namespace of the root about to be
  // replaced.
  const bool SameRoot = Before && PIDLsEqual(Before->AbsolutePIDL(), Folder.get());
  if (!SameRoot) SetRootFolderCustomPIDL(Folder.get());
  // A folder target is now the hidden root itself, so there is no row to select.
  if (SelectTarget && !IsFolder) {
    if (PVxNode Node = FindOrCreateNodeByPIDL(Target.get(), false, ExpandPath)) {
      UnselectAll();
      SetSelected(Node, true);
      SetFocusedNode(Node);
      BringNodeIntoView(Node, false, HasMiscOption(toAutoScrollHorz));
    }
  }
  // Re-rooting reported the new folder already; the same folder again is reported once.
  if (SameRoot) DispatchSelectionChange();
  // The result tells the kind of root, not whether the item was found and selected.
  return GetRootFolder() == rfCustom || GetRootFolder() == rfCustomPIDL;
}

// A folder is browsed, except one named .zip while toBrowseExecuteZipFolder is off; everything
// else goes to the base class, as does a folder that BrowseTo turns down.
void TVxExplorerListview::ExecuteNode(PVxNode Node) {
  TNamespace* NS = NamespaceOf(Node);
  if (!NS) return;
  if (HasMiscOption(toBrowseExecuteFolder) && NS->IsFolder() &&
      (NS->Extension() != u".zip" || HasMiscOption(toBrowseExecuteZipFolder))) {
    TNamespace* First = NamespaceOf(FirstSelectedNode());
    // The first selected folder wins over the executed node; with no selection, or a file selected
    // first, Node itself is browsed.
    if (!First || !First->IsFolder()) First = NS;
    // Browsing frees the node and its namespace: only the copy is used afterwards.
    TOwnedPIDL Target(PIDLMgr()->CopyPIDL(First->AbsolutePIDL()));
    if (BrowseTo(Target.get(), false, false, false, false, true)) return;
  }
  TVxExplorerViews::ExecuteNode(Node);
}

void TVxExplorerListview::RereadFolder(PVxNode Node, bool Resort) {
  // The list shows one folder: only its hidden root is read again.
  if (Node == GetRootNode()) TVxExplorerViews::RereadFolder(Node, Resort);
}

void TVxExplorerListview::RebuildFromRoot() {
  // A rebuild asked for while one is running is dropped; the scoped value clears the flag on every
  // way out.
  if (FRebuilding) return;
  TScopedValue<bool> Rebuilding(FRebuilding, true);
  TVxExplorerViews::RebuildFromRoot();
}

void TVxExplorerListview::FireOnGetImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted,
                                              int32_t& Index) {
  // A selected item keeps its normal image: an open folder would suggest it is browsed.
  TVxExplorerViews::FireOnGetImageIndex(Node, Kind == ikSelected ? ikNormal : Kind, Column, Ghosted, Index);
}

// False means the key is consumed. Backspace always is, even at the desktop or when the limit
// refuses the parent; Enter goes on to the base class after executing.
bool TVxExplorerListview::FireOnKeyAction(uint16_t& CharCode, TShiftState& Shift) {
  if (CharCode == VK_BACK) {
    TNamespace* Root = RootNamespace();
    if (Root && !TPIDLManager::IsDesktopPIDL(Root->AbsolutePIDL())) {
      // StripLastItem cuts in place, so it works on a copy and leaves the root's own PIDL whole.
      TOwnedPIDL Parent(PIDLMgr()->CopyPIDL(Root->AbsolutePIDL()));
      TPIDLManager::StripLastItem(Parent.get());
      BrowseTo(Parent.get(), false, false, false, false, true);
    }
    return false;
  }
  if (CharCode == VK_RETURN && GetSelectedCount() == 1) {
    if (FVxExplorerTreeview) FVxExplorerTreeview->RefreshNode(FVxExplorerTreeview->GetFocusedNode());
    ExecuteNode(FirstSelectedNode());
  }
  return TVxExplorerViews::FireOnKeyAction(CharCode, Shift);
}

// --- Tree view ----------------------------------------------------------------------------------

TVxExplorerTreeview::TVxExplorerTreeview(TComponent* AOwner) : TVxExplorerViews(AOwner) {
  LockRebuild();
  SetDefaultOptions();
  SetFileObjects(TFileObjects{foFolders, foHidden});
  UnlockRebuild();
}

// Here the TCustomVxExplorerTree defaults come first, so groups not set below, such as the paint
// and folder options, keep its values.
void TVxExplorerTreeview::SetDefaultOptions() {
  TCustomVxExplorerTree::SetDefaultOptions();
  TVxExplorerTreeOptions* O = GetTreeOptions();
  O->SetAutoOptions(TVxAutoOptions{toAutoScroll});
  O->SetSelectionOptions(TVxSelectionOptions{toLevelSelectConstraint, toMultiSelect});
  O->SetMiscOptions(TVxMiscOptions{toAcceptOLEDrop, toEditable, toToggleOnDblClick});
  O->SetKETShellOptions(TKETShellOptions{toContextMenus});
  O->SetKETMiscOptions(TKETMiscOptions{toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder,
                                       toChangeNotifierThread, toRemoveContextMenuShortCut});
  O->SetKETImageOptions(TKETImageOptions{toImages, toThreadedImages, toMarkCutAndCopy});
}

void TVxExplorerTreeview::SetVxExplorerListview(TVxExplorerListview* Value) {
  if (Value == FVxExplorerListview) return;
  TVxExplorerListview* Old = FVxExplorerListview;
  FVxExplorerListview = Value;
  FollowControl(Old, Value);
}

// The mirror of the list's version: only the link from this tree to its present list clears the
// pointer.
void TVxExplorerTreeview::ForgetLinkedControl(TKETChangeLink* Link) {
  TVxExplorerViews::ForgetLinkedControl(Link);
  if (Link && Link->LinkServer == this && Link->LinkClient == FVxExplorerListview) FVxExplorerListview = nullptr;
}

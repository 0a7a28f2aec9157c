/*
 * Applies one fixed set of properties, option sets and colours to an explorer tree that the caller
 * has already created. The tree is made inactive first and stays so on return, so the caller has
 * to activate it once its own set-up is done. Each option setter gets a complete set, so an option
 * is turned on by adding it to the list here.
 */
#include "app/parts/ExplorerPanel.h"

namespace klv::app {

void ConfigureExplorerTree(TVxExplorerTree* Tree) {
  // As the main window's explorer panel is described: switched on after set-up.
  Tree->SetActive(false);
  Tree->SetRootFolder(rfDesktop);
  Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
  Tree->SetFileSort(fsFileType);
  Tree->SetFileSizeFormat(fsfExplorer);
  Tree->SetColumnDetails(cdUser);
  Tree->GetHeader()->SetOptions(TVxHeaderOptions{hoColumnResize, hoDrag});
  Tree->GetHeader()->SetMainColumn(NoColumn);
  Tree->SetColumnMenuItemCount(8);
  Tree->SetDefaultNodeHeight(17);
  Tree->SetDragWidth(150);
  Tree->SetDragHeight(250);
  Tree->SetHintMode(hmHint);
  Tree->SetIncrementalSearch(isVisibleOnly);
  Tree->SetShowHint(true);
  // The options object is reached through the tree and changed in place; nothing here frees it.
  TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
  O->SetMiscOptions(TVxMiscOptions{toAcceptOLEDrop, toEditable, toFullRepaintOnResize, toInitOnSave, toToggleOnDblClick,
                                   toWheelPanning});
  O->SetPaintOptions(TVxPaintOptions{toShowButtons, toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused});
  O->SetSelectionOptions(TVxSelectionOptions{toMultiSelect, toSiblingSelectConstraint});
  O->SetKETShellOptions(TKETShellOptions{toRightAlignSizeColumn, toContextMenus, toDragDrop, toShellHints});
  O->SetKETSyncOptions(TKETSyncOptions{toCollapseTargetFirst, toExpandTarget, toSelectTarget});
  // No execution through the shell on a double-click: the window opens files itself.
  O->SetKETMiscOptions(TKETMiscOptions{toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder,
                                       toChangeNotifierThread, toRightButtonSelect, toRestoreTopNodeOnRefresh});
  O->SetKETImageOptions(TKETImageOptions{toImages, toMarkCutAndCopy});
  // Folders and files share the system's window text colour, so colour does not tell them apart.
  Tree->GetKETColors()->SetFolderTextColor(clWindowText);
  Tree->GetKETColors()->SetFileTextColor(clWindowText);
}

}  // namespace klv::app

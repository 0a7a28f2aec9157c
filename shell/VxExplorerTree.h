// The explorer tree: a string tree whose nodes are shell items, listed lazily folder by
// folder, with the shell's icons and texts, following the change notifier, keeping its
// expanded folders and selection across refreshes. Its option object, text colours and
// the process-wide change dispatch that links explorer controls are here too.
//
// The unit is split by topic: VxExplorerTree.cpp (class, options, building),
// VxExplorerTree_Shell.cpp (texts, icons, execute, rename), VxExplorerTree_Notify.cpp
// (change notification and refresh), VxExplorerTree_Input.cpp (mouse and keys),
// VxExplorerTree_Browse.cpp (finding nodes by PIDL, browsing, links),
// VxExplorerTree_State.cpp (saving and restoring a live tree), VxExplorerTree_Options.cpp
// (option object, colours, change dispatch), VxExplorerTree_Columns.cpp (the column,
// header, column manager and menu classes the tree is built with),
// VxExplorerTree_Sort.cpp (building the header's columns, their layout per folder,
// comparing nodes by a column, header clicks).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "classlib/Events.h"
#include "classlib/Graphics.h"
#include "classlib/Menus.h"
#include "classlib/Set.h"
#include "platform/win32_shell.h"
#include "shell/VxContextMenu.h"
#include "shell/VxExplorerTree_Persistent.h"
#include "shell/VxFileOperations.h"
#include "shell/VxShellNotifier.h"
#include "shell/VxShellUtilities.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Columns.h"
#include "treeview/VxTrees_StringTree.h"

class TCustomVxExplorerTree;
namespace klv::platform {
enum class FileDragStep;
}

// --- Value types ------------------------------------------------------------------------

enum TRootFolder : uint8_t {
  rfAdminTools,
  rfAltStartup,
  rfAppData,
  rfBitBucket,
  rfCommonAdminTools,
  rfCommonAltStartup,
  rfCommonAppData,
  rfCommonDesktopDirectory,
  rfCommonDocuments,
  rfCommonFavorties,
  rfCommonPrograms,
  rfCommonStartMenu,
  rfCommonStartup,
  rfCommonTemplates,
  rfControlPanel,
  rfCookies,
  rfDesktop,
  rfDesktopDirectory,
  rfDrives,
  rfFavorites,
  rfFonts,
  rfHistory,
  rfInternet,
  rfInternetCache,
  rfLocalAppData,
  rfMyPictures,
  rfNetHood,
  rfNetwork,
  rfPersonal,
  rfPrinters,
  rfPrintHood,
  rfProfile,
  rfProgramFiles,
  rfCommonProgramFiles,
  rfPrograms,
  rfRecent,
  rfSendTo,
  rfStartMenu,
  rfStartUp,
  rfSystem,
  rfTemplate,
  rfWindows,
  rfCustom,
  rfCustomPIDL
};
// Sorts child PIDLs of a folder into the folder's own order of its items.
void SortInFolderOrder(IShellFolder* Folder, std::vector<LPITEMIDLIST>& Items);

// The CSIDL of each of the first 42 root folders.
int32_t RootFolderCSIDL(TRootFolder Value);

enum TFileObject : uint8_t { foFolders, foNonFolders, foHidden };
using TFileObjects = TSet<TFileObject>;
enum TFileSizeFormat : uint8_t { fsfExplorer, fsfActual, fsfDiskUsage };
enum TColumnDetailType : uint8_t { cdUser, cdKETColumns, cdShellColumns };
enum TColumnDetails : uint8_t {
  cdFileName,
  cdSize,
  cdType,
  cdModified,
  cdAccessed,
  cdCreated,
  cdAttributes,
  cdPath,
  cdDOSName,
  cdCustom
};
enum TNamespaceStructureChange : uint8_t { nscDelete, nscAdd };

enum TKETFolderOption : uint8_t {
  toFoldersExpandable,
  toHideRootFolder,
  toForceHideRecycleBin,
  toForceShowMyDocuments,
  toShowOpenIconOnSelect,
  toDisableGhostedFolders,
  toNoUseKETColorsProp
};
enum TKETImageOption : uint8_t { toHideOverlay, toImages, toThreadedImages, toLargeImages, toMarkCutAndCopy };
enum TKETMiscOption : uint8_t {
  toBrowseExecuteFolder,
  toBrowseExecuteFolderShortcut,
  toBrowseExecuteZipFolder,
  toChangeNotifierThread,
  toListviewLimitBrowseToRoot,
  toNoRebuildIconListOnAssocChange,
  toTrackChangesInMappedDrives,
  toPersistentColumns,
  toExecuteOnDblClk,
  toRightButtonSelect,
  toRemoveContextMenuShortCut,
  toUserSort,
  toAutoScrollHorz,
  toKETReadOnly,
  toRestoreTopNodeOnRefresh
};
enum TKETShellOption : uint8_t { toRightAlignSizeColumn, toContextMenus, toDragDrop, toShellHints, toShellColumnMenu };
enum TKETSyncOption : uint8_t { toCollapseTargetFirst, toExpandTarget, toSelectTarget };
using TKETFolderOptions = TSet<TKETFolderOption>;
using TKETImageOptions = TSet<TKETImageOption>;
using TKETMiscOptions = TSet<TKETMiscOption>;
using TKETShellOptions = TSet<TKETShellOption>;
using TKETSyncOptions = TSet<TKETSyncOption>;

// --- Option object ----------------------------------------------------------------------

class TCustomVxExplorerTreeOptions : public TStringTreeOptions {
  KLV_CLASS(TCustomVxExplorerTreeOptions, TStringTreeOptions)
 public:
  explicit TCustomVxExplorerTreeOptions(TBaseVxTree* AOwner);
  void Assign(TPersistent* Source) override;

  // These hide the tree view's setters of the same sets: the explorer adjusts them.
  void SetAutoOptions(TVxAutoOptions Value);
  void SetSelectionOptions(TVxSelectionOptions Value);

  TKETFolderOptions GetKETFolderOptions() const { return FKETFolderOptions; }
  void SetKETFolderOptions(TKETFolderOptions Value);
  TKETImageOptions GetKETImageOptions() const { return FKETImageOptions; }
  void SetKETImageOptions(TKETImageOptions Value);
  TKETMiscOptions GetKETMiscOptions() const { return FKETMiscOptions; }
  void SetKETMiscOptions(TKETMiscOptions Value);
  TKETShellOptions GetKETShellOptions() const { return FKETShellOptions; }
  void SetKETShellOptions(TKETShellOptions Value);
  TKETSyncOptions GetKETSyncOptions() const { return FKETSyncOptions; }
  void SetKETSyncOptions(TKETSyncOptions Value) { FKETSyncOptions = Value; }

 protected:
  void AssignTo(TPersistent* Dest) override;
  TCustomVxExplorerTree* ExplorerOwner() const;

  TKETFolderOptions FKETFolderOptions{toFoldersExpandable};
  TKETImageOptions FKETImageOptions;
  TKETMiscOptions FKETMiscOptions;
  TKETShellOptions FKETShellOptions;
  TKETSyncOptions FKETSyncOptions;
};

class TVxExplorerTreeOptions : public TCustomVxExplorerTreeOptions {
  KLV_CLASS(TVxExplorerTreeOptions, TCustomVxExplorerTreeOptions)
 public:
  using TCustomVxExplorerTreeOptions::TCustomVxExplorerTreeOptions;
};

// Text colours of compressed items, folders and files.
class TKETColors : public TPersistent {
  KLV_CLASS(TKETColors, TPersistent)
 public:
  explicit TKETColors(TCustomVxExplorerTree* AOwner) : FOwner(AOwner) {}
  void Assign(TPersistent* Source) override;
  TColor GetColor(int32_t Index) const { return FColors[static_cast<size_t>(Index)]; }
  void SetColor(int32_t Index, TColor Value);
  TColor GetCompressedTextColor() const { return FColors[0]; }
  void SetCompressedTextColor(TColor Value) { SetColor(0, Value); }
  TColor GetFolderTextColor() const { return FColors[1]; }
  void SetFolderTextColor(TColor Value) { SetColor(1, Value); }
  TColor GetFileTextColor() const { return FColors[2]; }
  void SetFileTextColor(TColor Value) { SetColor(2, Value); }

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  TCustomVxExplorerTree* FOwner;
  TColor FColors[3] = {static_cast<TColor>(0x00FF0000), static_cast<TColor>(0), static_cast<TColor>(0)};
};

// --- Change links between explorer controls ----------------------------------------------

using TKETLinkChangeEvent = TDelegate<void(TObject* Sender, LPCITEMIDLIST PIDL)>;
class TKETChangeLink;
using TKETLinkFreeEvent = TDelegate<void(TKETChangeLink* Link)>;

class TKETChangeLink {
 public:
  TObject* LinkClient = nullptr;  // the control whose changes are reported
  TObject* LinkServer = nullptr;  // the control that follows
  TKETLinkChangeEvent OnLinkChange;
  TKETLinkFreeEvent OnLinkFree;
};

class TKETChangeDispatch {
 public:
  void RegisterChangeLink(TObject* Client, TObject* Server, TKETLinkChangeEvent OnLinkChange,
                          TKETLinkFreeEvent OnLinkFree);
  // Kind 0: links of Client; 1: links to Server; 2: both; 3: either (all of them).
  bool UnRegisterChangeLink(TObject* Client, TObject* Server, int32_t Kind);
  void DispatchChange(TObject* Sender, LPCITEMIDLIST PIDL);
  int32_t Count();

 private:
  std::recursive_mutex FLock;
  std::vector<std::shared_ptr<TKETChangeLink>> FLinks;
  std::vector<std::shared_ptr<TKETChangeLink>> FSecondaryLinks;
  TObject* FDispatchingControl = nullptr;
};

// The process-wide change dispatch.
TKETChangeDispatch* ChangeDispatch();

// --- Columns, header, column memory, menus (the pieces the tree is built with) ---------

// The width a column of the shell's details takes by its index, in any folder (37
// entries, 120 beyond), and in Folder, whose own columns ColumnCount counts.
int32_t DefaultColumnWidth(int32_t Index);
int32_t ShellColumnWidth(TNamespace* Folder, int32_t Index, int32_t ColumnCount);

class TKETColumn : public TVxTreeColumn {
  KLV_CLASS(TKETColumn, TVxTreeColumn)
 public:
  explicit TKETColumn(TCollection* ACollection);
  TColumnDetails GetColumnDetails() const { return FColumnDetails; }
  void SetColumnDetails(TColumnDetails Value);
  // Makes the column show Value with its kind's text, width and alignment.
  void SetUpAs(TColumnDetails Value);
  // The kind alone, for a column read back from the header's stream (which holds
  // every setting of a column but its kind).
  void RestoreColumnDetails(TColumnDetails Value) { FColumnDetails = Value; }

 private:
  TCustomVxExplorerTree* ExplorerTree() const;
  TColumnDetails FColumnDetails = cdFileName;
};

class TKETHeader : public TVxHeader {
  KLV_CLASS(TKETHeader, TVxHeader)
 public:
  using TVxHeader::TVxHeader;
};

// What a node remembers of each header column: the width before it was fitted to its
// content or collapsed, so that a second Ctrl+click or Shift+click gives it back.
class TColumnManager {
 public:
  struct TColumnWidth {
    int32_t SavedWidth = 0;
    uint8_t WidthState = 0;  // 0 normal, 1 fitted, 2 collapsed
  };
  explicit TColumnManager(TCustomVxExplorerTree* ATree) : Tree(ATree) {}
  void StoreColumnWidth(TColumnIndex Column);
  void ToggleWidthToFit(TColumnIndex Column);
  void ToggleWidthCollapsed(TColumnIndex Column);
  std::vector<TColumnWidth> ColumnWidths;
  TCustomVxExplorerTree* Tree;

 private:
  // Grows ColumnWidths to the header's column count; false for a column not there.
  bool Grow(TColumnIndex Column);
  void Toggle(TColumnIndex Column, uint8_t State, int32_t Width);
};

// One entry of the column menu: a header column, or "More ..." (ColumnIndex -2).
class TColumnMenuItem : public TMenuItem {
  KLV_CLASS(TColumnMenuItem, TMenuItem)
 public:
  explicit TColumnMenuItem(TComponent* AOwner) : TMenuItem(AOwner) {}
  int32_t ColumnIndex = -1;
  void Click() override;
  // The names list's order, visibility and widths onto the tree's columns.
  static void ApplyColumnSettings(TCustomVxExplorerTree* Tree, TBaseVxTree* NamesTree);
  // The settings form's apply event: the open form's list onto the tree.
  void ApplyLive(TObject* Sender);

 private:
  TCustomVxExplorerTree* Tree() const;
  void ShowColumnSettings(TCustomVxExplorerTree* ATree);
};

// The header's popup menu: the columns to switch on and off, and "More ..." for the
// settings form when not every column has an entry.
class TColumnMenu : public TPopupMenu {
  KLV_CLASS(TColumnMenu, TPopupMenu)
 public:
  explicit TColumnMenu(TCustomVxExplorerTree* ATree);
  TCustomVxExplorerTree* Tree() const { return FTree; }
  // Fills the menu for the tree's columns as they are now.
  void RebuildItems();
  // Fills the menu and shows it at X, Y (screen).
  TMenuItem* Popup(int32_t X, int32_t Y);

 private:
  TCustomVxExplorerTree* FTree;
};

// --- Node data --------------------------------------------------------------------------

struct TExplorerNodeData {
  TNamespace* Namespace;
  TColumnManager* ColumnManager;
};

struct TNodeSearchRec {
  PVxNode Node;
  TNamespace* NS;
};
using TNodeSearchArray = std::vector<TNodeSearchRec>;

// --- Events -----------------------------------------------------------------------------

using TKETEnumFolderEvent = TDelegate<void(TCustomVxExplorerTree* Sender, TNamespace* NS, bool& AllowAsChild)>;
using TKETNotifyEvent = TDelegate<void(TCustomVxExplorerTree* Sender)>;
using TKETCustomNamespaceEvent = TDelegate<void(TCustomVxExplorerTree* Sender, PVxNode AParentNode)>;
using TKETGetTextEvent = TDelegate<void(TCustomVxExplorerTree* Sender, TColumnIndex Column, PVxNode Node,
                                        TNamespace* NS, std::u16string& Text)>;
using TKETStructureChangeEvent =
    TDelegate<void(TCustomVxExplorerTree* Sender, PVxNode Node, TNamespace* NS, TNamespaceStructureChange Change)>;
using TKETRootChangingEvent = TDelegate<void(TCustomVxExplorerTree* Sender, TRootFolder NewValue,
                                             TNamespace* CurrentNamespace, TNamespace* Namespace, bool& Allow)>;
using TKETShellExecuteEvent = TDelegate<void(TCustomVxExplorerTree* Sender, TNamespace* NS, std::u16string& WorkingDir,
                                             std::u16string& CmdLineArgument, bool& Allow)>;
using TKETShellNotifyEvent = TDelegate<void(TCustomVxExplorerTree* Sender, TVxShellEvent* ShellEvent)>;
using TKETTreeDblClickEvent =
    TDelegate<void(TCustomVxExplorerTree* Sender, PVxNode Node, TMouseButton Button, const TPoint& Point)>;
using TKETClipboardEvent = TDelegate<void(TCustomVxExplorerTree* Sender, bool& Handled)>;
using TKETClipboardCutEvent = TDelegate<void(TCustomVxExplorerTree* Sender, bool& MarkSelectedCut, bool& Handled)>;
// A file command the tree started (its keys, its context menu, a drop on it, a paste into
// it) has ended: what it was asked to do and how it went.
using TKETFileTransferDoneEvent =
    TDelegate<void(TCustomVxExplorerTree* Sender, const TFileOpRequest& Request, const TFileTransferOutcome& Outcome)>;
using TKETAddCustomShellColumnEvent =
    TDelegate<void(TCustomVxExplorerTree* Sender, int32_t FirstAvailableIndex, TVxHeader* Header)>;
using TKETCustomColumnCompareEvent =
    TDelegate<void(TCustomVxExplorerTree* Sender, TColumnIndex Column, PVxNode Node1, PVxNode Node2, int32_t& Result)>;

// --- The tree ---------------------------------------------------------------------------

class TCustomVxExplorerTree : public TCustomVxStringTree {
  KLV_CLASS(TCustomVxExplorerTree, TCustomVxStringTree)
 public:
  explicit TCustomVxExplorerTree(TComponent* AOwner);
  ~TCustomVxExplorerTree() override;
  void BeforeDestruction() override;

  // The tree view's settings, and from (or to) another explorer tree also its columns,
  // file objects, sizes and sorting, root, options, colours and last Active.
  void CopyPropertiesFrom(TPersistent* Source) override;
  void CopyPropertiesTo(TPersistent* Dest);

  // Published properties.
  bool GetActive() const { return FActive; }
  void SetActive(bool Value);
  TRootFolder GetRootFolder() const { return FRootFolder; }
  void SetRootFolder(TRootFolder Value);
  const std::u16string& GetRootFolderCustomPath() const { return FRootFolderCustomPath; }
  void SetRootFolderCustomPath(const std::u16string& Path);
  LPCITEMIDLIST GetRootFolderCustomPIDL() const { return FRootFolderCustomPIDL.get(); }
  void SetRootFolderCustomPIDL(LPCITEMIDLIST PIDL);
  TFileObjects GetFileObjects() const { return FFileObjects; }
  void SetFileObjects(TFileObjects Value);
  TFileSort GetFileSort() const { return FFileSort; }
  void SetFileSort(TFileSort Value);
  TFileSizeFormat GetFileSizeFormat() const { return FFileSizeFormat; }
  void SetFileSizeFormat(TFileSizeFormat Value);
  TColumnDetailType GetColumnDetails() const { return FColumnDetails; }
  void SetColumnDetails(TColumnDetailType Value);
  int32_t GetColumnMenuItemCount() const { return FColumnMenuItemCount; }
  void SetColumnMenuItemCount(int32_t Value) { FColumnMenuItemCount = Value; }
  TVxExplorerTreeOptions* GetTreeOptions() const;
  void SetTreeOptions(TVxExplorerTreeOptions* Value);
  TKETColors* GetKETColors() const { return FKETColors.get(); }
  int32_t GetExplorerNodeDataSize() const { return GetNodeDataSize(); }
  void SetExplorerNodeDataSize(int32_t Value);

  // Shortcuts to the option sets.
  bool HasFolderOption(TKETFolderOption O) const;
  bool HasImageOption(TKETImageOption O) const;
  bool HasMiscOption(TKETMiscOption O) const;
  bool HasShellOption(TKETShellOption O) const;
  bool HasSyncOption(TKETSyncOption O) const;
  bool HasTreeMiscOption(TVxMiscOption O) const;

  // Node data.
  TExplorerNodeData* NodeDataOf(PVxNode Node);
  bool NamespaceOf(PVxNode Node, TNamespace*& NS);
  TNamespace* NamespaceOf(PVxNode Node);
  bool ColumnManagerOf(PVxNode Node, TColumnManager*& CM);

  // Building.
  void ApplyActive(bool Value);
  virtual void RebuildFromRoot();
  void LockRebuild() { ++FRebuildLock; }
  void UnlockRebuild();
  TNamespace* NamespaceForRootFolder(TRootFolder Value);
  virtual int32_t EnumerateFolder(PVxNode Node);
  bool CanEnumerate(PVxNode Node);
  bool NodeHasChildren(TNamespace* NS, PVxNode Parent);
  PVxNode AddCustomNode(PVxNode Parent, TNamespace* NS, bool UseCheckBox, TCheckType CheckType = chtTriStateCheckBox);
  virtual void AddCustomNamespaces(PVxNode Node);
  void AddMyDocumentsNode(PVxNode Node, bool DesktopOnly);
  uint32_t EnumerationFlags(bool WithNonFolders = true) const;
  bool CollectChildNodes(PVxNode Node, TNodeSearchArray& Pairs, int32_t& Count, bool Sorted);
  bool EnumerateFolderPIDLs(IShellFolder* Folder, TPIDLArray& PIDLs, int32_t& Count, bool Sorted);
  void RemoveNodeKeepingFocus(PVxNode Node, bool Reindex = true);
  void InitializeSubtree(PVxNode StartNode);

  // Selection.
  TStrings* SelectedFilePaths();
  void SelectionNamespaces(std::vector<TNamespace*>& Namespaces);

  // Wait cursor and dispatch.
  void ShowWaitCursor(bool Show);
  void SetWaitCursorDisabled(bool Value);
  void SuspendDispatch();
  void ResumeDispatch();
  virtual void DispatchSelectionChange();
  // The item a change of this tree reports to its followers: the first selected node's,
  // else the focused node's (a list view reports the folder it shows).
  virtual TNamespace* ReportedFolder();

  // Shell actions (VxExplorerTree_Shell.cpp).
  virtual void ExecuteNode(PVxNode Node);
  virtual void BrowseOrExecute(TNamespace* NS, std::u16string& WorkingDir, std::u16string& CmdLineArgument);
  virtual void FollowFolderShortcut(TNamespace* NS, const std::u16string& WorkingDir,
                                    const std::u16string& CmdLineArgument);
  virtual bool IsEditing();
  // Makes a folder in the folder ParentPIDL (named NewName, else "New Folder", numbered
  // when taken), adds its node and starts editing its name; NewFolderPath is its path,
  // empty when nothing was made.
  virtual void CreateNewFolder(LPCITEMIDLIST ParentPIDL, const std::u16string& NewName, std::u16string& NewFolderPath);
  // The absolute PIDL (a new copy) of the child of NS whose parsing name is Path, or null.
  LPITEMIDLIST FindChildByParsingName(TNamespace* NS, const std::u16string& Path);

  // Change notification and refresh (VxExplorerTree_Notify.cpp).
  void SetNotifierRegistration(bool Register);
  void SetImageThreadRegistration(bool Register);
  void HandleShellNotify(TVxShellEventList* List);
  void HandleImageResult(void* Result);
  void HandleEditRequest(PVxNode Node);
  virtual void RereadFolder(PVxNode Node, bool Resort);
  void RefreshNode(PVxNode Node);
  void RefreshTree(bool RestoreTopNode);
  void RebuildIconCache();
  void InvalidateChildNamespaces(PVxNode Node, bool DropIcons);
  void InvalidateImageIndex(int32_t ImageIndex);
  bool NotifierRegistered() const { return FNotifierRegistered; }
  bool RefreshDeferred() const { return FRefreshDeferred; }

  // Finding and browsing (VxExplorerTree_Browse.cpp).
  PVxNode FindOrCreateNodeByPIDL(LPCITEMIDLIST PIDL, bool SelectTarget, bool ExpandPath);
  PVxNode FindNodeNoExpand(LPCITEMIDLIST PIDL) { return FindOrCreateNodeByPIDL(PIDL, false, false); }
  PVxNode FindNodeByPIDL(LPCITEMIDLIST PIDL);
  virtual bool BrowseTo(LPCITEMIDLIST PIDL, bool ExpandTarget, bool SelectTarget, bool SetFocusToTree,
                        bool CollapseAllFirst, bool ExpandPath);
  virtual bool AcceptBrowseTarget(LPCITEMIDLIST PIDL) { return true; }
  void FollowLinkedSelection(TObject* Server, LPCITEMIDLIST PIDL);
  // The folder a linked change is compared with: the first selected node's (a list view
  // compares with the folder it shows).
  virtual TNamespace* FollowedFolder();
  // Lookups by display name (regardless of case) for the explorer combo box: NS (whatever
  // it held is freed) becomes a new namespace of the item found, null when none is.
  // The desktop itself or one of its children:
  static bool FindSpecialFolderByName(const std::u16string& Text, TNamespace*& NS);
  // A folder on the desktop, else a folder of the computer:
  static bool FindDesktopOrDriveItemByName(const std::u16string& Text, TNamespace*& NS);
  virtual void ForgetLinkedControl(TKETChangeLink* Link);
  // The explorer combo box this tree follows (its folder changes are dispatched to it).
  TObject* GetExplorerComboBox() const { return FExplorerComboBox; }
  void SetExplorerComboBox(TObject* Value);
  // Moves this tree's link from the control Old to the control New (either may be none):
  // from then on the tree follows New's changes.
  void FollowControl(TObject* Old, TObject* New);

  // The system image list (small or large) as the tree's images, or none without toImages.
  // The system lists load the icon theme, so a tree not shown yet (a panel behind another
  // since start-up) takes them when it is first painted.
  void ApplySystemImages();

  // Input helpers (VxExplorerTree_Input.cpp).
  PVxNode LastFullyVisibleNode();

  // Context menu, right button and the menu keys (VxExplorerTree_ContextMenu.cpp).
  // A popup menu of the application merged into the shell menu as its last submenu.
  TPopupMenu* GetShellContextSubMenu() const { return FShellContextSubMenu; }
  void SetShellContextSubMenu(TPopupMenu* Value);
  const std::string& GetShellContextSubMenuCaption() const { return FShellContextSubMenuCaption; }
  void SetShellContextSubMenuCaption(const std::string& Value) { FShellContextSubMenuCaption = Value; }
  bool HandleContextMenuCommand(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID);
  void InvokeContextMenuCommand(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID, bool Successful);
  virtual bool FireOnContextMenuShow(TNamespace* NS, HMENU Menu);
  virtual void FireOnContextMenuItemChange(TNamespace* NS, int32_t MenuItemID, HMENU SubMenuID, bool MouseSelect);
  void ShowSelectedProperties();
  bool AltKeyDown() const { return FAltKeyDown; }
  // Header columns and sorting (VxExplorerTree_Sort.cpp).
  void BuildColumns(TNamespace* NS);
  void BuildShellColumns(TNamespace* NS);
  void BuildKETColumns();
  // The layout of shell columns kept per folder in the node storage (only with
  // toPersistentColumns and toHideRootFolder).
  virtual void RestoreColumnLayout();
  virtual void StoreColumnLayout();
  int32_t ShellColumnCount() const { return FShellColumnCount; }
  bool BuildingColumns() const { return FBuildingColumns; }
  TShellSortHelper* SortHelper() const { return FSortHelper.get(); }
  // A right-button release over the header's band (a non-client message) goes to the
  // header's mouse-up handling, which shows the column menu; true when it was there.
  bool HeaderRightButtonUp(TMessage& Message);

  TKETPersistent* Persistent() const { return FPersistent.get(); }
  TViewManager* ViewManager() const { return FViewManager.get(); }
  TContextMenuManager* ContextMenuManager() const { return FContextMenuManager.get(); }
  TColumnMenu* ColumnMenu() const { return FColumnMenu; }
  TNamespace* RootNamespace() const { return FRootNamespace; }
  // The system list's folder and file icons, asked for when first drawn: asking loads the
  // icon theme, which a tree that stays hidden need not pay for at start-up.
  int32_t FolderImageIndex() const;
  int32_t FileImageIndex() const;
  bool ImageThreadRegistered() const { return FImageThreadRegistered; }

  // Events.
  TKETEnumFolderEvent OnEnumFolder;
  TKETCustomNamespaceEvent OnCustomNamespace;
  TKETGetTextEvent OnGetKETText;
  TKETStructureChangeEvent OnNamespaceStructureChange;
  TKETNotifyEvent OnRootChange;
  TKETRootChangingEvent OnRootChanging;
  TKETNotifyEvent OnRootRebuild;
  TKETShellExecuteEvent OnShellExecute;
  TKETShellNotifyEvent OnShellNotify;
  TKETTreeDblClickEvent OnTreeDblClick;
  TKETContextMenuShowEvent OnContextMenuShow;
  TKETContextMenuCmdEvent OnContextMenuCmd;
  TKETContextMenuAfterCmdEvent OnContextMenuAfterCmd;
  TKETContextMenuItemChangeEvent OnContextMenuItemChange;
  TKETAddCustomShellColumnEvent OnAddCustomShellColumn;
  TKETCustomColumnCompareEvent OnCustomColumnCompare;

  // The operations that fire events.
  virtual void FireOnAddCustomShellColumn(int32_t FirstAvailableIndex);
  virtual void FireOnCustomColumnCompare(TColumnIndex Column, PVxNode Node1, PVxNode Node2, int32_t& Result);
  virtual void FireOnEnumFolder(TNamespace* NS, bool& AllowAsChild);
  virtual void FireOnNamespaceStructureChange(PVxNode Node, TNamespace* NS, TNamespaceStructureChange Change);
  virtual void FireOnRootChange();
  virtual void FireOnRootChanging(TRootFolder NewValue, TNamespace* NS, bool& Allow);
  virtual void FireOnRootRebuild();
  virtual void FireOnShellNotify(TVxShellEvent* Event);
  virtual void FireOnTreeDblClick(PVxNode Node, TMouseButton Button, const TPoint& Point);
  virtual void SetDefaultOptions();

  // Overrides of the tree view.
  TClass ColumnClass() override;
  TClass HeaderClass() override;
  TClass OptionsClass() override;
  void DeleteAllNodes() override;
  void FreeNodeMemory(PVxNode Node) override;
  void FireOnInitNode(PVxNode ParentNode, PVxNode Node, TVxNodeInitStates& InitialStates) override;
  void FireOnInitChildren(PVxNode Node, uint32_t& ChildCount) override;
  bool FireOnExpanding(PVxNode Node) override;
  bool FireOnCollapsing(PVxNode Node) override;
  void FireOnCollapsed(PVxNode Node) override;
  void FireOnChecked(PVxNode Node) override;
  void FireOnChange(PVxNode Node) override;
  void FireOnUpdating(TVxUpdateState State) override;
  void FireOnStructureChange(PVxNode Node, TChangeReason Reason) override;
  void ForgetLookupIndex() {
    FLookupParent = nullptr;
    FLookupIndex.clear();
  }
  int32_t FireOnCompareNodes(PVxNode Node1, PVxNode Node2, TColumnIndex Column) override;
  void ColumnResized(TColumnIndex Column) override;
  void FireOnHeaderClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void FireOnHeaderMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void FireOnGetText(PVxNode Node, TColumnIndex Column, TVSTTextType TextType, std::u16string& Text) override;
  void FireOnGetHint(PVxNode Node, TColumnIndex Column, std::u16string& Text) override;
  void FireOnGetImageIndex(PVxNode Node, TVxImageKind Kind, TColumnIndex Column, bool& Ghosted,
                           int32_t& Index) override;
  void FireOnPaintText(PVxNode Node, TCanvas* Canvas, TColumnIndex Column, TVSTTextType TextType) override;
  // Ghosted items blended toward the background; overlays as their system-list images.
  void DrawNodeImage(TVxPaintInfo& PaintInfo, TVxImageKind Which, bool DoOverlay, TCustomImageList* Images) override;
  void FireOnEditing(PVxNode Node, TColumnIndex Column, bool& Allowed) override;
  // A wide edit (VxExplorerTree_Edit.cpp): any character the keyboard types can name an item.
  void FireOnCreateEditor(PVxNode Node, TColumnIndex Column, IVxEditLink*& EditLink) override;
  void FireOnNewText(PVxNode Node, TColumnIndex Column, const std::u16string& NewText) override;
  bool FinishEditing() override;
  bool FireOnKeyAction(uint16_t& CharCode, TShiftState& Shift) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream, PVxNode Node = nullptr) override;
  void SetUpWindow() override;
  // Every window the tree gets (the first and each re-created one) renews its
  // registrations and makes its namespaces ask the shell again.
  void CreateWnd() override;
  void FinishLoading() override;
  void Dispatch(TMessage& Message) override;
  // Takes the system image lists put off until the first painting (see ApplySystemImages).
  void PaintTreeArea(TCanvas* TargetCanvas, const TRect& Window, const TPoint& Target, uint32_t PaintOptions) override;
  // The right button's release runs the inherited handling (which raises the context
  // menu) before the context menu manager's release step.
  void WndProc(TMessage& Message) override;
  bool HasPopupFor(PVxNode Node, TColumnIndex Column, const TPoint& Position) override;
  TPopupMenu* FireOnGetPopupMenu(PVxNode Node, TColumnIndex Column, const TPoint& Position) override;

  // Clipboard, delete and the file keys (VxExplorerTree_Clipboard.cpp): the selection's
  // files through shell/VxFileTransfer.h.
  TKETClipboardEvent OnClipboardCopy;
  TKETClipboardCutEvent OnClipboardCut;
  TKETClipboardEvent OnClipboardPaste;
  // Each file command that ran on the tree's window, once it ended (WM_FILETRANSFERDONE):
  // the program learns which of its files the user moved or deleted here.
  TKETFileTransferDoneEvent OnFileTransferDone;
  virtual void FireOnClipboardCopy(bool& Handled);
  virtual void FireOnClipboardCut(bool& MarkSelectedCut, bool& Handled);
  virtual void FireOnClipboardPaste(bool& Handled);
  void CopySelectionToClipboard() override;
  void CutSelectionToClipboard() override;
  bool PasteFromOleClipboard() override;
  void PasteIntoSelected(bool AllSelected);
  // ForGood (Shift+Delete) deletes for good instead of moving to the Trash.
  void DeleteSelected(bool ForGood = false);
  void MarkCopied();
  void MarkCut();
  // The native paths of the selected file-system items, in selection order.
  std::vector<std::string> SelectedNativePaths();
  // The folder a paste or drop onto Node goes into: the node's own folder, or the folder
  // that holds a file node; empty for items outside the file system.
  std::string TargetFolderOf(PVxNode Node);
  // Where a paste from the clipboard goes: the one selected node's folder (a list view
  // pastes into the folder it shows); empty: nowhere.
  virtual std::string PasteTargetFolder();
  // Ctrl+C/X/V, Ctrl+Insert, Shift+Insert, Delete and Shift+Delete; true when the key was one.
  bool HandleFileKey(uint16_t CharCode, TShiftState Shift);

  // Drag and drop of files (VxExplorerTree_DragDrop.cpp).
  bool FireOnDragAllowed(PVxNode Node, TColumnIndex Column) override;
  void AddDragFormats(IDataObject& Data) override;
  int32_t ProposeDropEffect(TObject* Source, TShiftState Shift, const TPoint& Pt, int32_t AllowedEffects) override;
  HRESULT HandleOleDragEnter(uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) override;
  bool FireOnDragOver(TObject* Source, TShiftState Shift, TDragState State, const TPoint& Pt, TDropMode Mode,
                      int32_t& Effect) override;
  void FireOnDragDrop(TObject* Source, IDataObject* DataObject, const TFormatArray& Formats, TShiftState Shift,
                      const TPoint& Pt, int32_t& Effect, TDropMode Mode) override;
  // The files a drag from Source inside the program carries (none from other trees).
  static std::vector<std::string> DraggedPaths(TObject* Source);
  // Files dragged from other programs: the tree's window takes them onto folder nodes.
  void AcceptFileDrags();
  uint32_t ForeignFileDrag(klv::platform::FileDragStep Step, POINT Screen, uint32_t Proposed,
                           const std::vector<std::string>& Paths);

  // Building blocks of the explorer tree's own operations.
  virtual void FireOnGetKETText(TColumnIndex Column, PVxNode Node, std::u16string& Text, TNamespace* NS);
  void SelectCollapsingNode(PVxNode Node);
  void AddChildForEnumeration(LPITEMIDLIST ChildPIDL, TNamespace* ParentNamespace, bool& Terminate, PVxNode Node);
  PVxNode AddNode(PVxNode Parent);
  int CompareChildPIDLs(PVxNode Parent, LPCITEMIDLIST A, LPCITEMIDLIST B);

 protected:
  void AssignTo(TPersistent* Dest) override { CopyPropertiesTo(Dest); }
  void HandleLeftButtonDown(TMessage& Message);
  void HandleLeftButtonDblClick(TMessage& Message);
  // The context menu's messages, the right button and the Alt keys; true when handled.
  bool DispatchContextMenuMessage(TMessage& Message);
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DrainShellNotifyMessages();
  void ReleaseTreeResources();

 private:
  void AskSpecialIcons() const;
  void TakeSystemImages();
  friend class TCustomVxExplorerTreeOptions;
  friend class TKETPersistent;

  bool FActive = false;
  bool FReleased = false;
  bool FActiveApplied = false;
  bool FCreating = false;
  int32_t FRebuildLock = 0;
  TRootFolder FRootFolder = rfDesktop;
  std::u16string FRootFolderCustomPath;
  TOwnedPIDL FRootFolderCustomPIDL;
  TNamespace* FRootNamespace = nullptr;         // owned
  TNamespace* FPendingRootNamespace = nullptr;  // owned while a root change runs
  TFileObjects FFileObjects{foFolders};
  TFileSort FFileSort = fsFileType;
  TFileSizeFormat FFileSizeFormat = fsfExplorer;
  TColumnDetailType FColumnDetails = cdUser;
  int32_t FColumnMenuItemCount = 8;
  int32_t FShellColumnCount = 0;
  bool FBuildingColumns = false;
  mutable int32_t FFolderImageIndex = -1;
  mutable int32_t FFileImageIndex = -1;
  mutable bool FSpecialIconsAsked = false;
  bool FSystemImagesPending = false;
  int32_t FNodeDataOffset = -1;
  std::unique_ptr<TKETColors> FKETColors;
  std::unique_ptr<TKETPersistent> FPersistent;
  std::unique_ptr<TViewManager> FViewManager;
  std::unique_ptr<TShellSortHelper> FSortHelper;
  TColumnMenu* FColumnMenu = nullptr;  // owned through the component owner model
  std::unique_ptr<TContextMenuManager> FContextMenuManager;
  std::unique_ptr<TStringList> FSelectedPaths;
  bool FBrowsing = false;
  bool FSyncing = false;
  bool FDispatchSuspended = false;
  int32_t FPendingDispatch = 0;
  bool FNotifierRegistered = false;
  bool FRefreshDeferred = false;
  bool FImageThreadRegistered = false;
  int32_t FWaitCursorCount = 0;
  bool FWaitCursorDisabled = false;
  TCursor FSavedCursor = 0;
  bool FExpandButtonHit = false;
  bool FAltKeyDown = false;
  bool FForeignFileDrag = false;  // files from another program are dragged over the tree
  TObject* FExplorerComboBox = nullptr;
  TPopupMenu* FShellContextSubMenu = nullptr;
  std::string FShellContextSubMenuCaption;
  // Nodes with an icon request out, and the node a failed rename edits again: a posted
  // result or request is taken only for a node still listed here.
  std::unordered_set<PVxNode> FIconPendingNodes;
  // While a change list is handled: the nodes its re-reads made, read whole just now, so
  // the list's updates of their items are not read again.
  std::unordered_set<PVxNode>* FFreshNodes = nullptr;
  // FindNodeByPIDL's index of one folder's children by their item IDs, kept until the
  // tree's structure changes.
  PVxNode FLookupParent = nullptr;
  std::unordered_map<std::string, PVxNode> FLookupIndex;
  PVxNode FEditAgainNode = nullptr;
};

class TVxExplorerTree : public TCustomVxExplorerTree {
  KLV_CLASS(TVxExplorerTree, TCustomVxExplorerTree)
 public:
  explicit TVxExplorerTree(TComponent* AOwner) : TCustomVxExplorerTree(AOwner) {}
  TCustomVxExplorerTree* GetVxExplorerTree() const { return FVxExplorerTree; }
  void SetVxExplorerTree(TCustomVxExplorerTree* Value);
  // The link went away (the linked control was freed or relinked).
  void ForgetVxExplorerTree() { FVxExplorerTree = nullptr; }

 private:
  TCustomVxExplorerTree* FVxExplorerTree = nullptr;
};

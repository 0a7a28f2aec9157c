// TBrowseFolder: picks a folder in the system's folder-browse dialog. It chooses the
// tree's root, preselects a folder, shows the selected path in the status line, enables OK
// only for folders of the file system, places the dialog over the window in front and
// reports the folder chosen with a final separator.
#pragma once

#include <string>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Set.h"
#include "platform/win32_browse.h"

enum TBrowseViewFlag {
  bvBrowseForComputer,
  bvBrowseForPrinter,
  bvDontGoBelowDomain,
  bvFileSysAncestors,
  bvFileSysDirsOnly,
  bvStatusText
};
using TBrowseViewFlags = TSet<TBrowseViewFlag>;

// The roots, each standing for a special folder of the shell. On this system the user's
// folders are the XDG ones (Documents, Desktop, Templates), "My Computer" is the mounts,
// the recycle bin the Trash; a root the system has no counterpart for (control panel,
// printers, network ...) shows the whole namespace.
enum TBrowseFolders {
  bfControlPanel,
  bfDesktop,
  bfDesktopExpanded,
  bfDesktopDirectory,
  bfFavorites,
  bfFonts,
  bfMyComputer,
  bfNetwork,
  bfNetworkNeighborhood,
  bfPersonal,
  bfPrograms,
  bfPrinters,
  bfRecent,
  bfRecycleBin,
  bfSendto,
  bfStartMenu,
  bfStartup,
  bfTemplates
};

// The BROWSEINFO flags of a set of view flags, and the special folder of a root (-1: none).
UINT BrowseFlagsOf(TBrowseViewFlags Flags);
int SpecialFolderOf(TBrowseFolders Root);

using TChangedEvent = TDelegate<void(TObject* Sender, LPCITEMIDLIST ItemIDList, const std::string& DirName)>;

class TBrowseFolder : public TComponent {
  KLV_CLASS(TBrowseFolder, TComponent)
 public:
  explicit TBrowseFolder(TComponent* AOwner);

  // Shows the dialog modally: true when the user chose a folder (Directory then holds it
  // with a final separator), false when cancelled (Directory stays).
  bool Execute();

  const std::string& GetDirectory() const { return FDirectory; }
  void SetDirectory(const std::string& Value) { FDirectory = Value; }
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& Value) { FTitle = Value; }
  TBrowseViewFlags GetViewFlags() const { return FViewFlags; }
  void SetViewFlags(TBrowseViewFlags Value) { FViewFlags = Value; }
  bool GetPathInStatus() const { return FPathInStatus; }
  void SetPathInStatus(bool Value) { FPathInStatus = Value; }
  TBrowseFolders GetRootFolder() const { return FRootFolder; }
  void SetRootFolder(TBrowseFolders Value) { FRootFolder = Value; }
  // The window the dialog belongs to (before the owner's and the main form's).
  HWND GetOwnerHandle() const { return FOwnerHandle; }
  void SetOwnerHandle(HWND Value) { FOwnerHandle = Value; }
  // While shown: the dialog's window.
  HWND GetDialogHandle() const { return FDialogHandle; }
  // The path of the current selection ("" for an item that is no folder of the file system).
  const std::string& GetSelection() const { return FSelection; }
  int32_t GetImageIndex() const { return FImageIndex; }

  TNotifyEvent OnInitialized;
  TChangedEvent OnChange;

  // The dialog's callback; Data is the component.
  static int BrowseFolderCallback(HWND Wnd, UINT Msg, LPARAM Param, LPARAM Data);

 protected:
  virtual void DoInitialized();
  virtual void DoChange(LPCITEMIDLIST ItemIDList, const std::string& DirName);
  // Preselects a folder (sent without its final separator).
  void SetSelection(const std::string& Path);
  void EnableOK(bool Value);

 private:
  std::string FDirectory, FTitle;
  TBrowseViewFlags FViewFlags{bvFileSysDirsOnly, bvStatusText};
  bool FPathInStatus = true;
  TBrowseFolders FRootFolder = bfDesktopExpanded;
  HWND FOwnerHandle = nullptr;
  HWND FDialogHandle = nullptr;
  char FDisplayName[MAX_PATH] = {};
  int32_t FImageIndex = 0;
  std::string FSelection;
};

// Moves Wnd, without sizing, activating or changing its place in the stack, so that it is
// centred across the window in front and its top lies a quarter of that window's height
// below that window's top.
void CenterOverForegroundWindow(HWND Wnd);

/*
 * Runs the shell's folder-browse dialog for a component and keeps the folder it returns. Execute
 * turns the component's settings into a BROWSEINFOA, with two tables translating view flags and
 * roots into shell constants, and passes the component itself as the callback's data. While the
 * dialog is up, BrowseFolderCallback places it, preselects the directory and follows each change
 * of selection. The dialog handle stored at initialization is what SetSelection and EnableOK send
 * to, so they work only while the dialog is shown.
 */
#include "app/dialogs/uSelFolder.h"

#include "classlib/Controls.h"
#include "classlib/FolderDialog.h"
#include "classlib/Forms.h"
#include "classlib/SysUtils.h"

KLV_CLASS_IMPL(TBrowseFolder)

namespace {

// Lets a unique_ptr release an item list with ILFree; a null pointer never reaches it.
struct TPidlFree {
  void operator()(ITEMIDLIST* P) const { ILFree(P); }
};
using TPidl = std::unique_ptr<ITEMIDLIST, TPidlFree>;

// The file-system path of an item; "" when it has none.
std::string PathOfItem(LPCITEMIDLIST Pidl) {
  char Path[MAX_PATH] = {};
  if (!Pidl || !SHGetPathFromIDListA(Pidl, Path)) return {};
  return Path;
}

}  // namespace

UINT BrowseFlagsOf(TBrowseViewFlags Flags) {
  // Indexed by the enum value, so the order must match TBrowseViewFlag. The default pair
  // bvFileSysDirsOnly and bvStatusText gives 1 | 4 = 5.
  static constexpr UINT kBits[] = {BIF_BROWSEFORCOMPUTER, BIF_BROWSEFORPRINTER, BIF_DONTGOBELOWDOMAIN,
                                   BIF_RETURNFSANCESTORS, BIF_RETURNONLYFSDIRS, BIF_STATUSTEXT};
  UINT Out = 0;
  for (int I = bvBrowseForComputer; I <= bvStatusText; ++I)
    if (Flags.Contains(TBrowseViewFlag(I))) Out |= kBits[I];
  return Out;
}

int SpecialFolderOf(TBrowseFolders Root) {
  // Indexed by TBrowseFolders, whose order it must follow. The -1 stands at bfDesktopExpanded,
  // which gets no root item and so shows the whole namespace.
  static constexpr int kFolders[] = {CSIDL_CONTROLS,         CSIDL_DESKTOP,   -1,
                                     CSIDL_DESKTOPDIRECTORY, CSIDL_FAVORITES, CSIDL_FONTS,
                                     CSIDL_DRIVES,           CSIDL_NETWORK,   CSIDL_NETHOOD,
                                     CSIDL_PERSONAL,         CSIDL_PROGRAMS,  CSIDL_PRINTERS,
                                     CSIDL_RECENT,           CSIDL_BITBUCKET, CSIDL_SENDTO,
                                     CSIDL_STARTMENU,        CSIDL_STARTUP,   CSIDL_TEMPLATES};
  return Root >= bfControlPanel && Root <= bfTemplates ? kFolders[Root] : -1;
}

void CenterOverForegroundWindow(HWND Wnd) {
  HWND Front = GetForegroundWindow();
  RECT Over{}, Mine{};
  if (!Front || Front == Wnd || !GetWindowRect(Front, &Over) || !GetWindowRect(Wnd, &Mine)) return;
  // With a front window at left 100 and 600 wide, a dialog 200 wide goes to 100 + 400 / 2 = 300.
  const int X = Over.left + ((Over.right - Over.left) - (Mine.right - Mine.left)) / 2;
  const int Y = Over.top + (Over.bottom - Over.top) / 4;
  SetWindowPos(Wnd, nullptr, X, Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
}

TBrowseFolder::TBrowseFolder(TComponent* AOwner) : TComponent(AOwner) {}

bool TBrowseFolder::Execute() {
  klv::classlib::InstallFolderDialog();
  HWND Owner = nullptr;
  // IsWindow lets a handle whose window has been destroyed fall through to the owner's window and
  // then to the main form's.
  if (FOwnerHandle && IsWindow(FOwnerHandle)) {
    Owner = FOwnerHandle;
  } else if (auto* W = dynamic_cast<TWinControl*>(GetOwner())) {
    Owner = W->GetHandle();
  } else if (Application && Application->GetMainForm()) {
    Owner = Application->GetMainForm()->GetHandle();
  }

  LPITEMIDLIST RootItem = nullptr;
  if (const int Csidl = SpecialFolderOf(FRootFolder);
      Csidl >= 0 && FAILED(SHGetSpecialFolderLocation(Owner, Csidl, &RootItem)))
    RootItem = nullptr;  // no such folder here: the whole namespace
  // The dialog only borrows the root item through pidlRoot, so this owner must live until the
  // browse call has returned.
  const TPidl Root(RootItem);

  BROWSEINFOA Info;
  Info.hwndOwner = Owner;
  Info.pidlRoot = Root.get();
  Info.pszDisplayName = FDisplayName;
  Info.lpszTitle = FTitle.c_str();
  Info.ulFlags = BrowseFlagsOf(FViewFlags);
  Info.lpfn = &TBrowseFolder::BrowseFolderCallback;
  Info.lParam = reinterpret_cast<LPARAM>(this);
  Info.iImage = 0;

  const TPidl Chosen(SHBrowseForFolderA(&Info));
  // The dialog is gone by now, so its handle is cleared on both paths, chosen or cancelled.
  FDialogHandle = nullptr;
  if (!Chosen) return false;
  std::string Path = PathOfItem(Chosen.get());
  // An empty path stays empty, since a separator added to it would name the root folder.
  if (!Path.empty()) Path = IncludeTrailingPathDelimiter(Path);
  FDirectory = Path;
  FSelection = Path;
  FImageIndex = Info.iImage;
  return true;
}

int TBrowseFolder::BrowseFolderCallback(HWND Wnd, UINT Msg, LPARAM Param, LPARAM Data) {
  auto* Self = reinterpret_cast<TBrowseFolder*>(Data);
  if (!Self) return 0;
  switch (Msg) {
    case BFFM_INITIALIZED:
      // The handle has to be stored first: SetSelection below sends its message to it.
      Self->FDialogHandle = Wnd;
      CenterOverForegroundWindow(Wnd);
      SetWindowLongPtr(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Self));
      if (!Self->FDirectory.empty() && DirectoryExists(Self->FDirectory)) Self->SetSelection(Self->FDirectory);
      // The event comes last, so its handler finds the dialog placed and an existing directory
      // already preselected.
      Self->DoInitialized();
      break;
    case BFFM_SELCHANGED: {
      const auto Item = reinterpret_cast<LPCITEMIDLIST>(Param);
      Self->FSelection = PathOfItem(Item);
      if (Self->FPathInStatus)
        SendMessage(Wnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(Self->FSelection.c_str()));
      // OK is set before DoChange runs, so an override of DoChange can still decide otherwise.
      Self->EnableOK(!Self->FSelection.empty());
      Self->DoChange(Item, Self->FSelection);
      break;
    }
    default: break;
  }
  return 0;
}

void TBrowseFolder::DoInitialized() {
  if (OnInitialized) OnInitialized(this);
}

void TBrowseFolder::DoChange(LPCITEMIDLIST ItemIDList, const std::string& DirName) {
  if (OnChange) OnChange(this, ItemIDList, DirName);
}

void TBrowseFolder::SetSelection(const std::string& Path) {
  // The root folder itself keeps its one separator.
  const std::string Bare = Path.size() > 1 ? ExcludeTrailingPathDelimiter(Path) : Path;
  // TRUE tells the dialog that the last argument is a path string and not an item list.
  SendMessage(FDialogHandle, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(Bare.c_str()));
}

// This message takes the state in its last parameter.
void TBrowseFolder::EnableOK(bool Value) { SendMessage(FDialogHandle, BFFM_ENABLEOK, 0, Value ? 1 : 0); }

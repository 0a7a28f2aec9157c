// VxShellUtilities: the shared special-folder objects (made on first use, freed by
// FreeShellUtilities), a namespace object's identity among them, and the routines between
// paths, PIDLs and namespace objects. The namespace object itself is in
// VxShellUtilities_Namespace.cpp, the sorting helper in _Sort, the shortcut reader in _Link,
// the streamable bases in _Streams.
#include "shell/VxShellUtilities.h"

#include <cstdio>
#include <cstring>

#include "classlib/Scopes.h"
#include "shell/VxSystemImageLists.h"

KLV_CLASS_IMPL(TNamespace)
KLV_CLASS_IMPL(EVSTInvalidFileName)

namespace {

// State behind the shared accessors. Made says that building has begun, not that each object
// exists: an entry stays nullptr when the shell gives no location for its folder.
struct TShared {
  TPIDLManager* Manager = nullptr;
  TNamespace* Objects[11] = {};
  bool Made = false;
};
TShared GShared;

// Indexes into both GShared.Objects and SharedCSIDLs, so the order here and there must match:
// soDrives is 3, and SharedCSIDLs[3] is CSIDL_DRIVES. A new folder also needs the array sizes and
// the loop bound of 11 raised.
enum {
  soDesktop,
  soRecycleBin,
  soDesktopDir,
  soDrives,
  soPrinters,
  soHistory,
  soControls,
  soNetwork,
  soTemplates,
  soPersonal,
  soFavorites
};
constexpr int SharedCSIDLs[11] = {CSIDL_DESKTOP,   CSIDL_BITBUCKET, CSIDL_DESKTOPDIRECTORY, CSIDL_DRIVES,
                                  CSIDL_PRINTERS,  CSIDL_HISTORY,   CSIDL_CONTROLS,         CSIDL_NETWORK,
                                  CSIDL_TEMPLATES, CSIDL_PERSONAL,  CSIDL_FAVORITES};

// The first request for any folder builds the whole set. The result may be nullptr.
TNamespace* Shared(int Which) {
  InitShellUtilities();
  return GShared.Objects[Which];
}

// Compares by PIDL, so a separate object for the same item matches too. It does not build the
// shared objects: until they are made the answer is false.
bool SameShared(const TNamespace* Self, int Which) {
  TNamespace* S = GShared.Made ? GShared.Objects[Which] : nullptr;
  return S && PIDLsEqual(S->AbsolutePIDL(), Self->AbsolutePIDL());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared objects

void InitShellIconCache() {
  FileIconInit(TRUE);
  SyncSysImages(true);
}

void InitShellUtilities() {
  if (GShared.Made) return;
  // Set before the work starts, so a call that comes back here during the building returns at once
  // instead of recursing.
  GShared.Made = true;
  FileIconInit(TRUE);
  GShared.Manager = TPIDLManager::Create();
  for (int I = 0; I < 11; ++I) GShared.Objects[I] = CreateSpecialFolderNamespace(SharedCSIDLs[I]);
}

// The manager goes after the objects, so PIDLMgr() still gives the same one while they are
// destroyed. Made is cleared last, which keeps the accessors from rebuilding the set midway.
// Pointers handed out earlier are invalid afterwards; the next accessor call builds a new set.
void FreeShellUtilities() {
  if (!GShared.Made) return;
  for (auto*& O : GShared.Objects) {
    delete O;
    O = nullptr;
  }
  delete GShared.Manager;
  GShared.Manager = nullptr;
  GShared.Made = false;
}

// When Made is set but there is no manager, InitShellUtilities would return without making one, so
// only the manager is created here.
TPIDLManager* PIDLMgr() {
  if (!GShared.Manager) {
    if (!GShared.Made)
      InitShellUtilities();
    else
      GShared.Manager = TPIDLManager::Create();
  }
  return GShared.Manager;
}

// These accessors lend out objects owned by GShared: callers must not delete them or keep them
// past FreeShellUtilities.
TNamespace* DesktopFolder() { return Shared(soDesktop); }
TNamespace* RecycleBinFolder() { return Shared(soRecycleBin); }
TNamespace* PhysicalDesktopFolder() { return Shared(soDesktopDir); }
TNamespace* DrivesFolder() { return Shared(soDrives); }
TNamespace* PrintersFolder() { return Shared(soPrinters); }
TNamespace* HistoryFolder() { return Shared(soHistory); }
TNamespace* ControlPanelFolder() { return Shared(soControls); }
TNamespace* NetworkNeighborHoodFolder() { return Shared(soNetwork); }
TNamespace* TemplatesFolder() { return Shared(soTemplates); }
TNamespace* MyDocumentsFolder() { return Shared(soPersonal); }
TNamespace* FavoritesFolder() { return Shared(soFavorites); }

// The caller owns the result, and the new object takes over the PIDL. Any answer but S_OK, or S_OK
// without a PIDL, counts as no such folder.
TNamespace* CreateSpecialFolderNamespace(int CSIDL) {
  LPITEMIDLIST P = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, CSIDL, &P) != S_OK || !P) return nullptr;
  auto* N = new TNamespace(P, nullptr);
  // Called for its effect: the object keeps the parent's interface once it has been fetched.
  N->ParentFolder();
  return N;
}

std::vector<std::u16string> RecycleFolderPaths() {
  std::string Trash = klv::platform::shell::TrashDir();
  if (Trash.empty()) return {};
  // With a trash directory of /t the single entry is /t/files.
  return {klv::platform::shell::NameToWide(Trash + "/files")};
}

TPIDLArray NamespacesToRelativePIDLs(const TNamespaceArray& Namespaces) {
  TPIDLArray R;
  // A null entry stays as nullptr, so positions match the input. The PIDLs still belong to their
  // namespace objects and must not be freed through the array.
  for (TNamespace* N : Namespaces) R.push_back(N ? N->RelativePIDL() : nullptr);
  return R;
}

TPIDLArray NamespacesToAbsolutePIDLs(const TNamespaceArray& Namespaces) {
  TPIDLArray R;
  for (TNamespace* N : Namespaces) R.push_back(N ? N->AbsolutePIDL() : nullptr);
  return R;
}

// The caller frees the result, as WideCreateDirectory does through PIDLMgr(). A path that does not
// parse gives nullptr.
LPITEMIDLIST PathToPIDL(const std::u16string& Path) {
  IShellFolder* Desktop = nullptr;
  if (SHGetDesktopFolder(&Desktop) != S_OK || !Desktop) return nullptr;
  TScopeExit Release([&] { Desktop->Release(); });
  // ParseDisplayName takes a writable buffer, so it gets a copy of the path.
  std::u16string Buffer = Path;
  LPITEMIDLIST P = nullptr;
  ULONG Eaten = 0;
  if (Desktop->ParseDisplayName(nullptr, nullptr, Buffer.data(), &Eaten, &P, nullptr) != S_OK) return nullptr;
  return P;
}

std::u16string PIDLToPath(LPCITEMIDLIST PIDL) {
  if (!PIDL) return {};
  TNamespace N(const_cast<LPITEMIDLIST>(PIDL), nullptr);
  // A TNamespace normally frees its PIDL; this one is only borrowed from the caller.
  N.SetFreePIDLOnDestroy(false);
  return N.NameForParsing();
}

bool FileTimeIsSet(const FILETIME& Time) { return Time.dwLowDateTime || Time.dwHighDateTime; }

std::u16string FileTimeToText(const FILETIME& Time) {
  if (!FileTimeIsSet(Time)) return {};
  FILETIME Local;
  SYSTEMTIME S;
  if (!FileTimeToLocalFileTime(&Time, &Local) || !FileTimeToSystemTime(&Local, &S)) return {};
  char Buf[64];
  // Tested on the local time. Midnight on 5 March 2024 gives 05.03.2024, while seven past nine
  // that day gives 05.03.2024 9:07:00, the hour unpadded. A file stamped exactly at midnight
  // therefore shows no time.
  if (S.wHour == 0 && S.wMinute == 0 && S.wSecond == 0)
    std::snprintf(Buf, sizeof Buf, "%02u.%02u.%04u", S.wDay, S.wMonth, S.wYear);
  else
    std::snprintf(Buf, sizeof Buf, "%02u.%02u.%04u %u:%02u:%02u", S.wDay, S.wMonth, S.wYear, S.wHour, S.wMinute,
                  S.wSecond);
  return AnsiToWide(Buf);
}

int32_t SpecialIconIndex(int32_t Kind) {
  SHFILEINFOW Info;
  auto Ask = [&](const char16_t* Name, DWORD Attr, UINT Flags) -> int32_t {
    // The call's own result is not looked at, so clearing Info makes an index it leaves unset read
    // as 0.
    std::memset(&Info, 0, sizeof Info);
    SHGetFileInfoW(Name, Attr, &Info, sizeof Info, Flags);
    return Info.iIcon;
  };
  switch (Kind) {
    case 0: return Ask(u"*.*", FILE_ATTRIBUTE_DIRECTORY, 0x4014);
    case 1: return Ask(u"*.*", FILE_ATTRIBUTE_DIRECTORY, 0x4016);
    case 2: return Ask(u"*.zyxwv", FILE_ATTRIBUTE_NORMAL, 0x4014);
    case 3: return 29;
    case 4: {
      // Without a desktop object this falls back to the icon of kind 0.
      if (!DesktopFolder()) return SpecialIconIndex(0);
      LPITEMIDLIST P = PathToPIDL(u"::{450d8fba-ad25-11d0-98a8-0800361b1103}");
      if (!P) return -1;
      // N takes P over and frees it on return.
      TNamespace N(P, nullptr);
      return N.IconIndex(false, 0, true);
    }
    default: return -1;
  }
}

// ---------------------------------------------------------------------------------------
// TNamespace: identity among the shared objects

bool TNamespace::IsDesktop() const { return TPIDLManager::IsDesktopPIDL(FAbsolutePIDL); }

bool TNamespace::IsRecycleBin() {
  // Once known, the answer is kept in the state bits and the PIDLs are not compared again.
  if (FState & nsRecycleBinKnown) return FState & nsRecycleBin;
  TNamespace* Bin = GShared.Made ? GShared.Objects[soRecycleBin] : nullptr;
  // Not remembered: the bin object may be made later, and a stored false would then be wrong.
  if (!Bin) return false;
  FState |= nsRecycleBinKnown;
  if (PIDLsEqual(Bin->AbsolutePIDL(), FAbsolutePIDL)) FState |= nsRecycleBin;
  return FState & nsRecycleBin;
}

bool TNamespace::IsControlPanel() const { return SameShared(this, soControls); }
bool TNamespace::IsMyComputer() const { return SameShared(this, soDrives); }
bool TNamespace::IsNetwork() const { return SameShared(this, soNetwork); }

bool TNamespace::IsInNetwork() const {
  TNamespace* Net = GShared.Made ? GShared.Objects[soNetwork] : nullptr;
  // Asks whether the network folder is a parent of this item, where IsNetwork asks whether they
  // are equal.
  return Net && PIDLIsParent(Net->AbsolutePIDL(), FAbsolutePIDL, false);
}

// ---------------------------------------------------------------------------------------
// Wide routines that need the namespace

bool WideCreateDirectory(const std::u16string& Path) {
  // A directory that already exists makes this fail, so the answer is false and no notice is sent.
  if (!CreateDirectoryW(Path.c_str(), nullptr)) return false;
  // Announces the new directory to the shell. If its path does not parse, the notice is skipped
  // but the answer is still true, since the directory was created.
  if (LPITEMIDLIST P = PathToPIDL(Path)) {
    SHChangeNotify(SHCNE_MKDIR, SHCNF_IDLIST, P, P);
    PIDLMgr()->FreePIDL(P);
  }
  return true;
}

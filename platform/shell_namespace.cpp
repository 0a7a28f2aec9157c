// The namespace's folders: the desktop, Home, Computer, Trash and file-system folders,
// their enumerators, display names, attributes, parsing, comparison and renaming.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/CodePages.h"
#include "platform/NativeFiles.h"
#include "platform/shell_internal.h"

namespace klv::platform::shell {
namespace {

// ---------------------------------------------------------------------------------------
// Small helpers.

LPWSTR TaskText(std::u16string_view Text) {
  // The buffer comes from the task allocator because its receiver releases it with CoTaskMemFree,
  // as StrRetToStrW does. The extra unit is the terminator, so an empty Text still gives a real
  // one-unit buffer and null can only mean that the allocation failed.
  auto* P = static_cast<LPWSTR>(CoTaskMemAlloc((Text.size() + 1) * sizeof(char16_t)));
  if (!P) return nullptr;
  std::copy(Text.begin(), Text.end(), P);
  P[Text.size()] = 0;
  return P;
}

// Hands a fresh copy of Text to the caller, who then owns pOleStr. When memory runs out the type
// is still STRRET_WSTR and pOleStr is null, a state StrRetToStrW reads as an empty string.
HRESULT SetStrRet(STRRET* Out, std::u16string_view Text) {
  if (!Out) return E_POINTER;
  Out->uType = STRRET_WSTR;
  Out->pOleStr = TaskText(Text);
  return Out->pOleStr ? S_OK : E_OUTOFMEMORY;
}

// Widens byte by byte with no decoding, so it fits 7-bit text only; GetDetailsOf uses it for
// digits, dates and "KB".
std::u16string Ascii(std::string_view S) { return std::u16string(S.begin(), S.end()); }

// "/a/b" gives "b" and a name without a slash is returned as it is. A path ending in '/' gives an
// empty string, which is why TrashOriginalName strips closing slashes first; the root is the one
// path that stays whole.
std::string BaseName(const std::string& Path) {
  if (Path == "/") return "/";
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// stat with a time limit, for places (remote mounts) that may not answer: the probe runs
// on a thread of its own and is abandoned when it takes too long.
bool ProbeStat(const std::string& Path, struct stat* St, int TimeoutMs) {
  // Result and Task are shared, and captured by value below, because the detached thread may still
  // sit in stat after this function has given up and returned. It must never be handed St or a
  // reference to Path, which belong to the caller. St is written only on success.
  auto Result = std::make_shared<std::pair<int, struct stat>>();
  auto Task = std::make_shared<std::promise<void>>();
  std::future<void> Done = Task->get_future();
  std::thread([Path, Result, Task] {
    Result->first = stat(Path.c_str(), &Result->second);
    Task->set_value();
  }).detach();
  if (Done.wait_for(std::chrono::milliseconds(TimeoutMs)) != std::future_status::ready) return false;
  if (Result->first != 0) return false;
  *St = Result->second;
  return true;
}

// Names has to be in ascending order, since Listed looks names up by binary search. Mtime is the
// modification time of the .hidden file the names were read from.
struct HiddenCacheEntry {
  struct timespec Mtime {};
  std::vector<std::string> Names;
};
// Guards GHidden. It is held for the lookup and for the store but not while the file is read, so a
// slow disk does not block other folders; two threads may then read the same file and the later
// store wins.
std::mutex GHiddenLock;
std::map<std::string, HiddenCacheEntry> GHidden;

// The names a folder's .hidden lists (cached until the file changes).
std::vector<std::string> HiddenNames(const std::string& Folder) {
  // The root is special-cased to get "/.hidden" rather than "//.hidden".
  const std::string File = (Folder == "/" ? "" : Folder) + "/.hidden";
  struct stat St;
  // No list file means nothing is listed; the cached entry goes too, so names from a deleted
  // .hidden do not linger.
  if (stat(File.c_str(), &St) != 0) {
    std::lock_guard<std::mutex> G(GHiddenLock);
    GHidden.erase(Folder);
    return {};
  }
  {
    std::lock_guard<std::mutex> G(GHiddenLock);
    auto It = GHidden.find(Folder);
    if (It != GHidden.end() && It->second.Mtime.tv_sec == St.st_mtim.tv_sec &&
        It->second.Mtime.tv_nsec == St.st_mtim.tv_nsec)
      return It->second.Names;
  }
  std::string Text;
  // A failed read stores nothing, so the next call tries the file again instead of finding an
  // empty list in the cache.
  if (!ReadSmallFile(File, &Text, 1u << 20)) return {};
  HiddenCacheEntry E;
  // This is the time taken before the read. If the file is changed between the two, the entry
  // carries the older time, the next call sees a mismatch and reads again; a time taken afterwards
  // could hide that change.
  E.Mtime = St.st_mtim;
  E.Names = ParseHiddenList(Text);
  std::lock_guard<std::mutex> G(GHiddenLock);
  // A crude bound: once the map has grown past 4096 folders it is emptied whole and refilled on
  // demand, which costs rereads but needs no record of use.
  if (GHidden.size() > 4096) GHidden.clear();
  // Names is copied into the result while the lock is still held, so the caller's list stays good
  // if another thread replaces or clears the entry.
  return (GHidden[Folder] = std::move(E)).Names;
}

bool Listed(const std::vector<std::string>& Sorted, std::string_view Name) {
  return std::binary_search(Sorted.begin(), Sorted.end(), Name);
}

// Display name of a Trash entry: the base name of its original path, else its own name.
std::string TrashOriginalName(std::string_view Name) {
  // The record is found by the entry's name in the Trash: "a.2" is described by
  // info/a.2.trashinfo. An original path of "/home/u/a/" loses its slash and gives "a". A missing
  // or unreadable record, or one that leads to the root, falls back to the entry's own name.
  std::string Text, Path;
  if (ReadSmallFile(TrashDir() + "/info/" + std::string(Name) + ".trashinfo", &Text, 65536) &&
      ParseTrashInfo(Text, &Path, nullptr)) {
    while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
    const std::string B = BaseName(Path);
    if (!B.empty() && B != "/") return B;
  }
  return std::string(Name);
}

// Gives a link to a folder both kItemLink and kItemFolder, so it lists and opens as a folder yet
// keeps its emblem. A broken link, or one whose target cannot be read, gets kItemLink alone.
uint8_t FlagsFromDirent(int DirFd, const struct dirent* E, bool Hidden) {
  uint8_t F = Hidden ? kItemHidden : 0;
  unsigned char Type = E->d_type;
  // Some file systems do not fill in d_type, so the entry itself is examined without following
  // links. Whatever is neither a folder nor a link counts as a plain file here; if the call fails,
  // neither flag is set.
  if (Type == DT_UNKNOWN) {
    struct stat St;
    if (fstatat(DirFd, E->d_name, &St, AT_SYMLINK_NOFOLLOW) == 0)
      Type = S_ISDIR(St.st_mode) ? DT_DIR : S_ISLNK(St.st_mode) ? DT_LNK : DT_REG;
  }
  if (Type == DT_DIR) F |= kItemFolder;
  if (Type == DT_LNK) {
    F |= kItemLink;
    struct stat St;  // a link's kind is its target's: one stat, for links only
    if (fstatat(DirFd, E->d_name, &St, 0) == 0 && S_ISDIR(St.st_mode)) F |= kItemFolder;
  }
  return F;
}

// The children of a file-system folder as items of Kind, added to Out.
void ListFolder(const std::string& Path, ItemKind Kind, DWORD Flags, ChildList& Out) {
  // A folder that cannot be opened adds nothing, so callers cannot tell it from an empty one by
  // looking at Out.
  DIR* D = opendir(Path.c_str());
  if (!D) return;
  const std::vector<std::string> Hidden = HiddenNames(Path);
  const int Fd = dirfd(D);
  while (struct dirent* E = readdir(D)) {
    const std::string_view Name = E->d_name;
    if (Name == "." || Name == ".." || Name.size() > 4096) continue;
    const bool IsHidden = Name[0] == '.' || Listed(Hidden, Name);
    // Tested before the flags are worked out, which saves a possible stat for entries that are
    // dropped anyway.
    if (IsHidden && !(Flags & SHCONTF_INCLUDEHIDDEN)) continue;
    const uint8_t F = FlagsFromDirent(Fd, E, IsHidden);
    // An entry passes by its own half of the filter: folders, links to folders included, need
    // SHCONTF_FOLDERS and the rest need SHCONTF_NONFOLDERS. With neither flag set the listing is
    // empty.
    if ((F & kItemFolder) ? !(Flags & SHCONTF_FOLDERS) : !(Flags & SHCONTF_NONFOLDERS)) continue;
    Out.Add(Kind, F, Name);
  }
  closedir(D);
}

// Only Entry and TrashEntry carry their nature in Flags; items of the other kinds are folders
// whatever their flags say.
bool IsFolderItem(const ItemView& V) {
  return V.Kind != ItemKind::Entry && V.Kind != ItemKind::TrashEntry ? true : (V.Flags & kItemFolder) != 0;
}

// These fixed names do not depend on the language. ParseFromDesktop recognises the same constants,
// so a name given out for parsing can be read back. Other kinds give an empty string.
std::u16string VirtualParseName(ItemKind K) {
  switch (K) {
    case ItemKind::Home: return kShellNameHome;
    case ItemKind::Computer: return kShellNameComputer;
    case ItemKind::Trash: return kShellNameTrash;
    default: return {};
  }
}

// The names people read, in the program's interface language (its parsing names stay).
std::u16string VirtualName(ItemKind K) {
  // The low ten bits of a Windows language identifier are the primary language, the rest the
  // regional variant: 0x0419 & 0x3FF is 0x19.
  const bool Russian = (InterfaceLanguage() & 0x3FF) == 0x19;
  switch (K) {
    case ItemKind::Home: return Russian ? u"Домашняя папка" : u"Home";
    case ItemKind::Computer: return Russian ? u"Компьютер" : u"Computer";
    case ItemKind::Trash: return Russian ? u"Корзина" : u"Trash";
    default: return {};
  }
}

// Sets the order on the desktop: Home, Computer, Trash, then everything else. CompareItems treats
// two items of equal rank below 3 as the same item, so a rank below 3 must not be shared by two
// kinds.
int KindRank(ItemKind K) {
  switch (K) {
    case ItemKind::Home: return 0;
    case ItemKind::Computer: return 1;
    case ItemKind::Trash: return 2;
    default: return 3;
  }
}

// Packs a comparison into the low 16 bits of a success code, where callers read it back as a
// signed short. -1 becomes 0x0000FFFF, which is not negative as an HRESULT and so is not taken for
// a failure; 0 and 1 stay as they are.
HRESULT CodeResult(int Code) { return static_cast<HRESULT>(static_cast<uint16_t>(static_cast<int16_t>(Code))); }

// ---------------------------------------------------------------------------------------
// The enumerator: the children are read once, when it is made.

class EnumImpl final : public IEnumIDList {
 public:
  // The object starts with no references, so whoever creates it has to call AddRef before passing
  // it on, as EnumObjects and Clone do.
  explicit EnumImpl(ChildList Items) : FItems(std::move(Items)) {}
  HRESULT QueryInterface(REFIID Iid, void** Obj) override {
    if (!Obj) return E_POINTER;
    if (Iid == IEnumIDList::IID || Iid == IUnknown::IID) {
      *Obj = static_cast<IEnumIDList*>(this);
      AddRef();
      return S_OK;
    }
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++FRef; }
  // The decision rests on the value this decrement returned. Reading FRef again could let two
  // threads both see zero, or touch an object another thread has already deleted.
  ULONG Release() override {
    const ULONG R = --FRef;
    if (R == 0) delete this;
    return R;
  }
  // Each item handed out is a clone for the caller to free. The position moves only after a clone
  // succeeded, so when memory runs out the call returns S_FALSE with what it has and the next call
  // resumes at the same item.
  HRESULT Next(ULONG Count, LPITEMIDLIST* Items, ULONG* Fetched) override {
    if (!Items) return E_POINTER;
    ULONG N = 0;
    while (N < Count && FLeft > 0) {
      LPITEMIDLIST P = ILClone(FItems.At(FPos));
      if (!P) break;
      Items[N++] = P;
      FItems.Next(FPos);
      --FLeft;
    }
    if (Fetched) *Fetched = N;
    return N == Count ? S_OK : S_FALSE;
  }
  // Stops at the end instead of failing: Skip(5) with three items left moves past those three and
  // returns S_FALSE.
  HRESULT Skip(ULONG Count) override {
    const size_t Skipped = std::min<size_t>(Count, FLeft);
    for (size_t I = 0; I < Skipped; ++I) FItems.Next(FPos);
    FLeft -= Skipped;
    return Skipped == Count ? S_OK : S_FALSE;
  }
  // Starts again over the list read at creation; the folder is not read anew. After TakeRest that
  // list is empty, so nothing comes back.
  HRESULT Reset() override {
    FPos = {};
    FLeft = FItems.Count();
    return S_OK;
  }
  // The copy gets its own item list and the same position, so the two advance independently from
  // here on. FPos must therefore denote the same place in a copied list.
  HRESULT Clone(IEnumIDList** Copy) override {
    if (!Copy) return E_POINTER;
    auto* C = new EnumImpl(FItems);
    C->FPos = FPos;
    C->FLeft = FLeft;
    C->AddRef();
    *Copy = C;
    return S_OK;
  }

  // What is left, moved out whole when nothing was handed out yet.
  void TakeRest(ChildList& Out) {
    // The whole list may be moved only if no item has been consumed and Out holds nothing that the
    // move would overwrite. Otherwise the remaining items are appended one by one behind what Out
    // already has.
    if (FLeft == FItems.Count() && Out.Count() == 0) {
      Out = std::move(FItems);
    } else {
      for (; FLeft > 0; --FLeft, FItems.Next(FPos)) Out.Add(FItems.At(FPos));
    }
    // After a move the list's state is unspecified, so it is cleared explicitly. With the position
    // and the count reset as well, later Next calls report the end.
    FItems.Clear();
    FPos = {};
    FLeft = 0;
  }

 private:
  std::atomic<ULONG> FRef{0};
  ChildList FItems;
  ChildList::Cursor FPos;
  // Initialised from FItems, so it has to stay declared after it: members are set up in the order
  // of declaration.
  size_t FLeft = FItems.Count();
};

}  // namespace

// ---------------------------------------------------------------------------------------
// The folder object: one class for every folder, told apart by its absolute PIDL.

class FolderImpl final : public IShellFolder2, public IShellIcon, public IShellIconOverlay {
 public:
  // Pidl: a valid absolute PIDL naming a folder; copied.
  explicit FolderImpl(LPCITEMIDLIST Pidl) : FPidl(ILClone(Pidl)) {
    // No items at all means the desktop. FFirstKind is then only a filler, which is why IsComputer
    // and IsTrash test the depth along with the kind. A Trash item below the first level would not
    // take the Trash branch either.
    const auto Items = ItemsOf(FPidl);
    FDepth = Items.size();
    FFirstKind = Items.empty() ? ItemKind::Entry : Items[0].Kind;
    if (Items.empty())
      FPath = UserDir("DESKTOP");
    else if (Items.size() == 1 && FFirstKind == ItemKind::Trash)
      FPath = TrashDir() + "/files";
    else
      FPath = PathOfItems(Items);
    // Every entry's parsing name starts with it: converted once, not once per entry.
    FPathPrefixWide = NameToWide(FPath);
    // The root already ends in '/', so its children become "/etc" and not "//etc". An empty FPath
    // turns into "/" here, but EntryNameParts refuses the Computer folder before the prefix could
    // be used.
    if (FPathPrefixWide.empty() || FPathPrefixWide.back() != u'/') FPathPrefixWide += u'/';
  }
  // The watch was given this pointer in EnumObjects, so it is told first, while the object and its
  // PIDL are still whole.
  ~FolderImpl() override {
    WatchFolderReleased(this);
    ILFree(FPidl);
  }

  bool IsDesktop() const { return FDepth == 0; }
  bool IsComputer() const { return FDepth == 1 && FFirstKind == ItemKind::Computer; }
  bool IsTrash() const { return FDepth == 1 && FFirstKind == ItemKind::Trash; }
  DetailSet Details() const {
    return IsComputer() ? DetailSet::Computer : IsTrash() ? DetailSet::Trash : DetailSet::Files;
  }
  const std::string& Path() const { return FPath; }
  // Borrowed: the folder keeps ownership, so the pointer is good only while the folder lives and
  // must not be freed.
  LPCITEMIDLIST Pidl() const { return FPidl; }
  // Before a child's details are read from the disk: changes to them are then reported.
  void Cover() {
    // The exchange lets just one caller through after each listing, even if several threads ask
    // for details together. FCovered starts out true, so a folder that was never listed makes no
    // call here.
    if (!FCovered.exchange(true)) WatchFolderCovered(this);
  }

  // The path of a child (a relative PIDL of one or more items), empty for virtual ones.
  std::string ChildPath(LPCITEMIDLIST Child) const {
    // The path is built as a string of its own before Abs is freed, because the items are views
    // into that PIDL.
    LPITEMIDLIST Abs = ILCombine(FPidl, Child);
    std::string P = ValidatePidl(Abs) ? PathOfItems(ItemsOf(Abs)) : std::string();
    ILFree(Abs);
    return P;
  }

  // IUnknown
  HRESULT QueryInterface(REFIID Iid, void** Obj) override {
    if (!Obj) return E_POINTER;
    *Obj = nullptr;
    // The casts matter: each interface is a separate base with its own address, and storing plain
    // this in a void pointer would give the wrong table. IUnknown goes through IShellFolder2 each
    // time, so that comparing IUnknown pointers tells whether two objects are the same.
    if (Iid == IUnknown::IID || Iid == IShellFolder::IID || Iid == IShellFolder2::IID)
      *Obj = static_cast<IShellFolder2*>(this);
    else if (Iid == IShellIcon::IID)
      *Obj = static_cast<IShellIcon*>(this);
    else if (Iid == IShellIconOverlay::IID)
      *Obj = static_cast<IShellIconOverlay*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++FRef; }
  ULONG Release() override {
    const ULONG R = --FRef;
    if (R == 0) delete this;
    return R;
  }

  // IShellFolder
  HRESULT ParseDisplayName(HWND, LPBC, LPWSTR DisplayName, ULONG* Eaten, LPITEMIDLIST* Pidl,
                           ULONG* Attributes) override {
    if (!Pidl) return E_POINTER;
    *Pidl = nullptr;
    if (!DisplayName) return E_INVALIDARG;
    const std::u16string Text(DisplayName);
    LPITEMIDLIST Result = nullptr;
    // The desktop takes absolute paths, URLs and the fixed names. The other folders take only
    // relative text, and the Trash and folders without a path take none; whatever is refused
    // leaves Result null and ends as "file not found".
    if (IsDesktop()) {
      Result = ParseFromDesktop(Text);
    } else if (!FPath.empty() && !IsTrash() && !Text.empty() && Text[0] != u'/') {
      // Names relative to this folder: one item per component, each of which must exist.
      const std::string Rel = WideToName(Text);
      std::vector<std::string> Items;
      std::string Walked = FPath;
      size_t Pos = 0;
      bool Ok = true;
      // For "docs/a" the rounds take "docs" (Pos becomes 5) and "a" (Pos becomes 7, past the
      // length of 6). Empty components and "." are skipped, so "docs//./a" gives the same two
      // items. ".." is refused, which keeps the result below this folder.
      while (Ok && Pos <= Rel.size()) {
        const size_t End = std::min(Rel.find('/', Pos), Rel.size());
        const std::string Name = Rel.substr(Pos, End - Pos);
        Pos = End + 1;
        if (Name.empty() || Name == ".") continue;
        struct stat St;
        Walked += "/" + Name;
        // The tests on the name come first, so the disk is not asked about a refused name. lstat
        // looks at the entry itself, so a link whose target is gone can still be named.
        Ok = Name != ".." && Name.size() <= 4096 && lstat(Walked.c_str(), &St) == 0;
        if (Ok) Items.push_back(MakeItem(ItemKind::Entry, FlagsForPath(Walked, Name), Name));
      }
      // Text made only of "." and slashes names no child and fails like a missing file.
      if (Ok && !Items.empty()) Result = PidlFromItems(Items);
    }
    if (!Result) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (Eaten) *Eaten = static_cast<ULONG>(Text.size());
    // Attributes are given for a direct child, or for any result on the desktop. A result several
    // levels down from another folder gets 0, meaning none of the requested attributes is claimed.
    if (Attributes && *Attributes) {
      LPCITEMIDLIST One = Result;
      if (IsDesktop() || ILGetNext(Result) == nullptr) {
        GetAttributesOf(1, &One, Attributes);
      } else {
        *Attributes = 0;
      }
    }
    *Pidl = Result;
    return S_OK;
  }

  HRESULT EnumObjects(HWND, DWORD Flags, IEnumIDList** Enum) override {
    if (!Enum) return E_POINTER;
    *Enum = nullptr;
    ChildList Items;
    if (IsDesktop()) {
      if (Flags & SHCONTF_FOLDERS) {
        Items.Add(ItemKind::Home, kItemFolder, {});
        Items.Add(ItemKind::Computer, kItemFolder, {});
        Items.Add(ItemKind::Trash, kItemFolder, {});
      }
      // The desktop folder's own entries; a desktop folder that is $HOME lists nothing
      // more (Home already stands for it). Watched before it is read: nothing made
      // meanwhile goes unreported.
      WatchFolderListed(FPath, FPidl, this);
      // A new listing needs its children covered again, so the next Cover call gets through.
      FCovered = false;
      if (FPath != HomeDir()) ListFolder(FPath, ItemKind::Entry, Flags, Items);
    } else if (IsComputer()) {
      if (Flags & SHCONTF_FOLDERS)
        for (const MountEntry& M : ReadMounts())
          if (M.MountPoint.size() < 4000) Items.Add(ItemKind::Mount, kItemFolder, M.MountPoint);
      WatchFolderListed(MountInfoPath(), FPidl, this);
    } else {
      // Opening a dead remote mount could block the caller with no limit, so it gets 1.5 seconds
      // to answer first. On timeout no watch is set up and Enum stays null under a success code:
      // callers have to check the pointer, not only the result.
      if (IsRemoteMountRoot()) {
        struct stat St;
        if (!ProbeStat(FPath, &St, 1500)) return S_FALSE;  // a mount that does not answer lists nothing
      }
      WatchFolderListed(FPath, FPidl, this);
      FCovered = false;
      ListFolder(FPath, IsTrash() ? ItemKind::TrashEntry : ItemKind::Entry, Flags, Items);
    }
    auto* E = new EnumImpl(std::move(Items));
    E->AddRef();
    *Enum = E;
    return S_OK;
  }

  HRESULT BindToObject(LPCITEMIDLIST Pidl, LPBC, REFIID Iid, void** Out) override {
    if (!Out) return E_POINTER;
    *Out = nullptr;
    if (!Pidl || Pidl->mkid.cb == 0) return E_INVALIDARG;
    LPITEMIDLIST Abs = ILCombine(FPidl, Pidl);
    if (!ValidatePidl(Abs)) {
      ILFree(Abs);
      return E_INVALIDARG;
    }
    // The items are views into Abs, so the kind is checked before Abs is freed. Items.back()
    // exists because the empty child was refused above. The new folder then takes its own copy of
    // the PIDL.
    const auto Items = ItemsOf(Abs);
    if (!IsFolderItem(Items.back())) {
      ILFree(Abs);
      return E_FAIL;
    }
    auto* F = new FolderImpl(Abs);
    ILFree(Abs);
    // Holds the folder across QueryInterface. If the interface is not supported, the Release below
    // drops the last reference and deletes the folder, so nothing leaks on that path.
    F->AddRef();
    const HRESULT Hr = F->QueryInterface(Iid, Out);
    F->Release();
    return Hr;
  }

  HRESULT BindToStorage(LPCITEMIDLIST, LPBC, REFIID, void** Out) override {
    if (Out) *Out = nullptr;
    return E_NOTIMPL;
  }

  HRESULT CompareIDs(LPARAM Param, LPCITEMIDLIST Pidl1, LPCITEMIDLIST Pidl2) override {
    if (Param & 0xFFFF) Cover();  // the columns above the name read the files
    // Both are combined before the checks so that one exit frees them for every outcome; IA and IB
    // point into them until then.
    LPITEMIDLIST A = ILCombine(FPidl, Pidl1), B = ILCombine(FPidl, Pidl2);
    HRESULT Hr;
    if (!Pidl1 || !Pidl2 || !ValidatePidl(A) || !ValidatePidl(B)) {
      Hr = E_INVALIDARG;
    } else {
      const auto IA = ItemsOf(A), IB = ItemsOf(B);
      int Code = 0;
      // Both PIDLs begin with this folder's own items, so comparison starts at the first level
      // below it.
      size_t I = FDepth;
      for (; I < IA.size() && I < IB.size() && Code == 0; ++I) {
        // The asked column counts only where both lists end at this level. On the way down items
        // are compared by name, so that deeper items group under their parents.
        const bool Last = I + 1 == IA.size() && I + 1 == IB.size();
        const int Column = Last ? static_cast<int>(Param & 0xFFFF) : 0;
        // Paths only for the columns that read the file: sorting by name stats nothing.
        const bool NeedPaths = Column == 1 || Column >= 3 || (Column > 0 && Details() != DetailSet::Files);
        Code = CompareItems(IA[I], IB[I], Column, NeedPaths ? PathOfItems(IA) : std::string(),
                            NeedPaths ? PathOfItems(IB) : std::string());
      }
      // With all shared levels equal the shorter list comes first: "a" sorts before "a/b".
      if (Code == 0 && IA.size() != IB.size()) Code = IA.size() < IB.size() ? -1 : 1;
      Hr = CodeResult(Code);
    }
    ILFree(A);
    ILFree(B);
    return Hr;
  }

  HRESULT CreateViewObject(HWND, REFIID, void** Out) override {
    if (Out) *Out = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT GetAttributesOf(UINT Count, LPCITEMIDLIST* Pidls, ULONG* InOut) override {
    if (!InOut) return E_POINTER;
    const ULONG Asked = *InOut;
    // The folder itself; the desktop also answers for itself when asked about the empty
    // item list (it is its own parent).
    if (Count == 0 || (IsDesktop() && Count == 1 && Pidls && Pidls[0] && ILIsEmpty(Pidls[0]))) {
      *InOut = Asked & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR |
                        (FPath.empty() || IsTrash() ? 0 : SFGAO_FILESYSTEM));
      return S_OK;
    }
    if (!Pidls) {
      *InOut = 0;
      return E_INVALIDARG;
    }
    // The attributes may come from the disk, so the children are covered before the first is read.
    Cover();
    // Starts with all bits set, and each child removes those it lacks. For a folder and a file the
    // result keeps SFGAO_CANCOPY, which both have, but neither SFGAO_FOLDER nor SFGAO_STREAM. One
    // invalid child fails the call with 0.
    ULONG Common = ~0u;
    for (UINT I = 0; I < Count; ++I) {
      ULONG A = 0;
      if (!AttributesOf(Pidls[I], Asked, &A)) {
        *InOut = 0;
        return E_INVALIDARG;
      }
      Common &= A;
    }
    *InOut = Asked & Common;
    return S_OK;
  }

  HRESULT GetUIObjectOf(HWND, UINT Count, LPCITEMIDLIST* Pidls, REFIID Iid, UINT*, void** Out) override {
    if (!Out) return E_POINTER;
    *Out = nullptr;
    if (Iid == IContextMenu::IID || Iid == IContextMenu2::IID || Iid == IContextMenu3::IID) {
      // The menu arrives holding one reference. QueryInterface takes another for the caller, and
      // the Release gives up the first whether or not that worked.
      IContextMenu* Menu = NewItemContextMenu(this, Count, Pidls);
      if (!Menu) return E_INVALIDARG;
      const HRESULT Hr = Menu->QueryInterface(Iid, Out);
      Menu->Release();
      return Hr;
    }
    return E_NOINTERFACE;
  }

  // A file-system entry of a file-system folder, the common case of long listings: its
  // name is Prefix (the folder's path for a parsing name, else nothing) and Own's bytes
  // in UTF-16, with no combined PIDL to read.
  bool EntryNameParts(LPCITEMIDLIST Pidl, DWORD Flags, std::u16string_view& Prefix, std::string_view& Own) const {
    // A false return sends the caller to the general route through a combined PIDL. The Trash is
    // left out because its entries may show their original names, the Computer folder because its
    // items are mounts. Prefix is a view into this object, so it must not outlive the folder.
    if (!Pidl || IsComputer() || IsTrash() || !EntryChildName(FDepth, Pidl, &Own)) return false;
    // The full path is for SHGDN_FORPARSING alone; together with SHGDN_INFOLDER the bare name is
    // wanted. DisplayNameOf follows the same rule, and the two have to stay in step.
    const bool Full = (Flags & SHGDN_FORPARSING) && !(Flags & SHGDN_INFOLDER);
    Prefix = Full ? std::u16string_view(FPathPrefixWide) : std::u16string_view();
    return true;
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST Pidl, DWORD Flags, STRRET* Name) override {
    if (!Name) return E_POINTER;
    // Set before anything can fail, so a caller that frees pOleStr after an error finds null there
    // and not a stray pointer.
    Name->uType = STRRET_WSTR;
    Name->pOleStr = nullptr;
    if (!Pidl) return E_INVALIDARG;
    std::u16string Text;
    std::u16string_view Prefix;
    std::string_view Own;
    if (EntryNameParts(Pidl, Flags, Prefix, Own)) {
      // Written straight into the returned buffer: long listings ask this of every entry.
      auto* P = static_cast<LPWSTR>(CoTaskMemAlloc((Prefix.size() + Own.size() + 1) * sizeof(char16_t)));
      if (!P) return E_OUTOFMEMORY;
      std::copy(Prefix.begin(), Prefix.end(), P);
      // The terminator goes after the units actually written, which can be fewer than the bytes
      // reserved. With a prefix of 3 units and a 2-byte name that converts to one unit, 6 units
      // are allocated and the zero lands at index 4.
      P[Prefix.size() + FileNameToWideInto(Own, P + Prefix.size())] = 0;
      Name->pOleStr = P;
      return S_OK;
    }
    LPITEMIDLIST Abs = ILCombine(FPidl, Pidl);
    const bool Ok = ValidatePidl(Abs) && DisplayNameOf(Abs, Flags, &Text);
    ILFree(Abs);
    if (!Ok) return E_INVALIDARG;
    return SetStrRet(Name, Text);
  }

  HRESULT SetNameOf(HWND, LPCITEMIDLIST Pidl, LPCWSTR NewName, DWORD, LPITEMIDLIST* NewPidl) override {
    if (NewPidl) *NewPidl = nullptr;
    ItemView V;
    // Only a single ordinary entry can be renamed. Trash entries, mounts and the virtual items are
    // turned away here, matching AttributesOf, which does not give them SFGAO_CANRENAME.
    if (!NewName || !FirstItem(Pidl, &V) || ILGetNext(Pidl) != nullptr || V.Kind != ItemKind::Entry || FPath.empty())
      return E_INVALIDARG;
    const std::string Name = WideToName(NewName);
    // A '/' would turn the rename into a move to another folder, and a zero byte would cut the
    // path short in the system call. The limit of 255 counts bytes after conversion, so names in
    // non-Latin letters reach it with fewer characters.
    if (Name.empty() || Name == "." || Name == ".." || Name.find('/') != std::string::npos ||
        Name.find('\0') != std::string::npos || Name.size() > 255)
      return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    const std::string From = FPath + "/" + std::string(V.Name);
    const std::string To = FPath + "/" + Name;
    // An unchanged name counts as success without touching the disk, and NewPidl is still filled
    // in below.
    if (From != To) {
      // An existing target is never overwritten, and that case gets its own code so the caller can
      // tell it apart. errno has to be read before any other call can change it.
      if (klv::platform::RenameNoReplace(From, To) != 0)
        return HRESULT_FROM_WIN32(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
    }
    // The flags are worked out anew for the new name, since a rename can change them: "a" to ".a"
    // makes the entry hidden.
    if (NewPidl) {
      *NewPidl = PidlFromItems({MakeItem(ItemKind::Entry, FlagsForPath(To, Name), Name)});
      if (!*NewPidl) return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // IShellFolder2
  HRESULT GetDefaultSearchGUID(GUID*) override { return E_NOTIMPL; }
  HRESULT EnumSearches(IUnknown** Enum) override {
    if (Enum) *Enum = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetDefaultColumn(DWORD, ULONG* Sort, ULONG* Display) override {
    if (Sort) *Sort = 0;
    if (Display) *Display = 0;
    return S_OK;
  }
  HRESULT GetDefaultColumnState(UINT Column, DWORD* Flags) override {
    return DetailColumnState(Details(), Column, Flags);
  }
  HRESULT GetDetailsEx(LPCITEMIDLIST, const SHCOLUMNID*, void*) override { return E_NOTIMPL; }
  HRESULT GetDetailsOf(LPCITEMIDLIST Pidl, UINT Column, SHELLDETAILS* Details) override;
  HRESULT MapColumnToSCID(UINT, SHCOLUMNID*) override { return E_NOTIMPL; }

  // IShellIcon
  HRESULT GetIconOf(LPCITEMIDLIST Pidl, UINT Flags, int* IconIndex) override;

  // IShellIconOverlay
  HRESULT GetOverlayIndex(LPCITEMIDLIST Pidl, int* Index) override {
    ItemView V;
    if (!Index) return E_POINTER;
    *Index = -1;
    if (!FirstItem(Pidl, &V)) return E_INVALIDARG;
    // No overlay is S_FALSE with -1, not an error. The flag comes from the item itself, so the
    // disk is not read.
    if (!(V.Flags & kItemLink)) return S_FALSE;
    *Index = 1;
    return S_OK;
  }
  HRESULT GetOverlayIconIndex(LPCITEMIDLIST Pidl, int* IconIndex) override {
    int Overlay = -1;
    const HRESULT Hr = GetOverlayIndex(Pidl, &Overlay);
    // Tested against S_OK exactly: S_FALSE is a success code too, but means there is no emblem to
    // show.
    if (IconIndex) *IconIndex = Hr == S_OK ? LinkEmblemIconIndex() : -1;
    return Hr;
  }

 private:
  bool IsRemoteMountRoot() const {
    // Depth 2 under the Computer folder is the mount's own top folder. Folders further down are
    // not probed by EnumObjects.
    if (FDepth != 2 || FFirstKind != ItemKind::Computer) return false;
    for (const MountEntry& M : ReadMounts())
      if (M.MountPoint == FPath) return M.DriveType == DRIVE_REMOTE;
    return false;
  }

  int CompareItems(const ItemView& A, const ItemView& B, int Column, const std::string& PathA,
                   const std::string& PathB) const {
    // The order of tests is kind, folders before files, the chosen column, then the name. Each
    // step decides only when the ones before it tie, and folders stay ahead whatever the column.
    const int RA = KindRank(A.Kind), RB = KindRank(B.Kind);
    if (RA != RB) return RA < RB ? -1 : 1;
    if (RA < 3) return 0;
    const bool FA = IsFolderItem(A), FB = IsFolderItem(B);
    if (FA != FB) return FA ? -1 : 1;
    // The columns the files' own order does not know (and every column above the name
    // of the Computer folder and the Trash); ties go by name.
    if (Column > 0 && (Column >= 4 || Details() != DetailSet::Files)) {
      const int C = CompareDetail(Details(), A, B, PathA, PathB, static_cast<UINT>(Column));
      return C ? C : CompareNames(A.Name, B.Name);
    }
    if (Column == 2 || ((Column == 1 || Column == 3) && !PathA.empty() && !PathB.empty())) {
      int C = 0;
      if (Column == 2) {
        auto Ext = [](std::string_view N) {
          const size_t Dot = N.rfind('.');
          // A dot in first place starts a hidden name, not an extension: ".profile" has none,
          // while "a.tar.gz" gives ".gz".
          return Dot == std::string_view::npos || Dot == 0 ? std::string_view() : N.substr(Dot);
        };
        C = CompareNames(Ext(A.Name), Ext(B.Name));
      } else {
        struct stat SA, SB;
        // Follows links, so a link sorts by its target's size or date. If either file cannot be
        // read C stays 0 and the name decides.
        const bool OA = stat(PathA.c_str(), &SA) == 0, OB = stat(PathB.c_str(), &SB) == 0;
        if (OA && OB) {
          if (Column == 1)
            C = SA.st_size < SB.st_size ? -1 : SA.st_size > SB.st_size ? 1 : 0;
          else
            C = SA.st_mtim.tv_sec != SB.st_mtim.tv_sec     ? (SA.st_mtim.tv_sec < SB.st_mtim.tv_sec ? -1 : 1)
                : SA.st_mtim.tv_nsec != SB.st_mtim.tv_nsec ? (SA.st_mtim.tv_nsec < SB.st_mtim.tv_nsec ? -1 : 1)
                                                           : 0;
        }
      }
      if (C) return C;
    }
    return CompareNames(A.Name, B.Name);
  }

  // Attributes of one child; only what was asked is worked out (no stat otherwise).
  bool AttributesOf(LPCITEMIDLIST Child, ULONG Asked, ULONG* Out) const {
    // The names below are views into Abs: it lives until the last of them is read.
    const OwnedPidl Abs(ILCombine(FPidl, Child));
    if (!Child || Child->mkid.cb == 0 || !ValidatePidl(Abs.get())) return false;
    const auto Items = ItemsOf(Abs.get());
    // There is at least one item, because an empty Child was refused above. The last one is the
    // item asked about, also when Child spans several levels, as it can after parsing on the
    // desktop.
    const ItemView V = Items.back();
    const std::string Path = PathOfItems(Items);
    ULONG A = 0;
    const bool Folder = IsFolderItem(V);
    switch (V.Kind) {
      case ItemKind::Home:
        A = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET | SFGAO_CANLINK | SFGAO_CANCOPY |
            SFGAO_HASSUBFOLDER;
        break;
      case ItemKind::Computer: A = SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_HASSUBFOLDER; break;
      case ItemKind::Trash:
        A = SFGAO_FOLDER | SFGAO_DROPTARGET | SFGAO_CANLINK;
        // Looking into the folder costs a disk read, so it is done only when this bit was asked
        // for. In the Trash any entry at all counts, not just folders.
        if (Asked & SFGAO_HASSUBFOLDER) A |= HasSubFolder(TrashDir() + "/files", true) ? SFGAO_HASSUBFOLDER : 0;
        break;
      case ItemKind::Mount: {
        A = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET | SFGAO_CANLINK;
        // The type stays "fixed" if the mount has vanished from the table since it was listed.
        UINT Type = DRIVE_FIXED;
        for (const MountEntry& M : ReadMounts())
          if (M.MountPoint == V.Name) Type = M.DriveType;
        if (Type == DRIVE_REMOVABLE || Type == DRIVE_CDROM) A |= SFGAO_REMOVABLE;
        if (Asked & SFGAO_HASSUBFOLDER) {
          // A remote mount is not probed: it may not answer.
          if (Type == DRIVE_REMOTE || HasSubFolder(Path, false)) A |= SFGAO_HASSUBFOLDER;
        }
        break;
      }
      case ItemKind::TrashEntry:
      case ItemKind::Entry:
        A = SFGAO_FILESYSTEM | SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK | SFGAO_CANRENAME | SFGAO_CANDELETE |
            SFGAO_HASPROPSHEET;
        if (V.Kind == ItemKind::TrashEntry) A &= ~(SFGAO_CANRENAME | SFGAO_CANLINK);
        if (Folder)
          A |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR | SFGAO_DROPTARGET;
        else
          A |= SFGAO_STREAM;
        if (V.Flags & kItemLink) A |= SFGAO_LINK;
        if (V.Flags & kItemHidden) A |= SFGAO_HIDDEN;
        if (Folder && (Asked & SFGAO_HASSUBFOLDER) && HasSubFolder(Path, false)) A |= SFGAO_HASSUBFOLDER;
        // errno is read only after access has failed, and only a refused permission counts: a file
        // that has disappeared is not reported as read-only.
        if ((Asked & SFGAO_READONLY) && access(Path.c_str(), W_OK) != 0 && errno == EACCES) A |= SFGAO_READONLY;
        break;
    }
    *Out = A;
    return true;
  }

  // Whether a folder holds a subfolder: st_nlink counts them where the file system keeps
  // that count (2 + subfolders); elsewhere (nlink 1) the listing is read up to the first
  // folder. AnyEntry: any entry at all counts.
  static bool HasSubFolder(const std::string& Path, bool AnyEntry) {
    struct stat St;
    if (!AnyEntry) {
      if (stat(Path.c_str(), &St) != 0) return false;
      if (St.st_nlink >= 2) return St.st_nlink > 2;
    }
    DIR* D = opendir(Path.c_str());
    if (!D) return false;
    bool Found = false;
    int Seen = 0;
    while (struct dirent* E = readdir(D)) {
      if (!std::strcmp(E->d_name, ".") || !std::strcmp(E->d_name, "..")) continue;
      if (AnyEntry || E->d_type == DT_DIR) {
        Found = true;
        break;
      }
      // Here the link is followed, so a link to a folder counts as a subfolder in this listing. An
      // unknown type is settled by the same call.
      if (E->d_type == DT_UNKNOWN || E->d_type == DT_LNK) {
        if (fstatat(dirfd(D), E->d_name, &St, 0) == 0 && S_ISDIR(St.st_mode)) {
          Found = true;
          break;
        }
      }
      // Bounds the time spent on huge folders of plain files: past 100000 entries without a folder
      // the answer is no.
      if (++Seen > 100000) break;
    }
    closedir(D);
    return Found;
  }

  bool DisplayNameOf(LPCITEMIDLIST Abs, DWORD Flags, std::u16string* Out) const {
    const auto Items = ItemsOf(Abs);
    const bool ForParsing = (Flags & SHGDN_FORPARSING) != 0;
    const bool InFolder = (Flags & SHGDN_INFOLDER) != 0;
    if (Items.empty()) {
      const std::string Desktop = UserDir("DESKTOP");
      *Out = NameToWide(ForParsing ? Desktop : BaseName(Desktop));
      return true;
    }
    const ItemView& V = Items.back();
    // For parsing they give their fixed names. With SHGDN_FORADDRESSBAR added, Home gives its real
    // path while Computer and Trash give the names people read.
    if (V.Kind == ItemKind::Home || V.Kind == ItemKind::Computer || V.Kind == ItemKind::Trash) {
      if (ForParsing && !(Flags & SHGDN_FORADDRESSBAR))
        *Out = VirtualParseName(V.Kind);
      else if (V.Kind == ItemKind::Home && ForParsing)
        *Out = NameToWide(HomeDir());
      else
        *Out = VirtualName(V.Kind);
      return true;
    }
    const std::string Path = PathOfItems(Items);
    if (ForParsing && !InFolder) {
      *Out = NameToWide(Path);
      return true;
    }
    // A mount's own name is its whole mount point, so the label takes the last part: "/media/usb"
    // shows as "usb", and the root stays "/".
    if (V.Kind == ItemKind::Mount) {
      *Out = NameToWide(ForParsing ? Path : BaseName(Path));
      return true;
    }
    // Viewers see the original name; parsing and editing need the name the entry really has in the
    // Trash folder, which can differ.
    if (V.Kind == ItemKind::TrashEntry && !ForParsing && !(Flags & SHGDN_FOREDITING)) {
      *Out = NameToWide(TrashOriginalName(V.Name));
      return true;
    }
    *Out = NameToWide(V.Name);
    return true;
  }

  static LPITEMIDLIST ParseFromDesktop(std::u16string Text) {
    while (!Text.empty() && (Text.back() == u' ' || Text.back() == u'\t' || Text.back() == u'\n')) Text.pop_back();
    if (Text.empty()) return nullptr;
    // Folds only a to z, by subtracting 32 ('a', 97, becomes 'A', 65), so the match does not
    // depend on the locale.
    auto SameAsciiNoCase = [](std::u16string_view A, std::u16string_view B) {
      if (A.size() != B.size()) return false;
      for (size_t I = 0; I < A.size(); ++I) {
        char16_t X = A[I], Y = B[I];
        if (X >= 'a' && X <= 'z') X -= 32;
        if (Y >= 'a' && Y <= 'z') Y -= 32;
        if (X != Y) return false;
      }
      return true;
    };
    // 40 units are the two colons plus the 38 of a GUID in braces. Anything after one of these
    // names is refused, so paths below a virtual folder cannot be written this way.
    if (Text.size() >= 40 && Text[0] == u':' && Text[1] == u':') {
      const std::u16string_view Guid(Text.data(), 40);
      std::u16string_view Rest(Text.data() + 40, Text.size() - 40);
      ItemKind Kind;
      if (SameAsciiNoCase(Guid, kShellNameHome))
        Kind = ItemKind::Home;
      else if (SameAsciiNoCase(Guid, kShellNameComputer))
        Kind = ItemKind::Computer;
      else if (SameAsciiNoCase(Guid, kShellNameTrash))
        Kind = ItemKind::Trash;
      else if (SameAsciiNoCase(Guid, kShellNameDocuments) && Rest.empty()) {
        // Documents has no item kind of its own: the name turns into the PIDL of the real folder,
        // and only if that folder exists.
        const std::string Docs = UserDir("DOCUMENTS");
        struct stat St;
        return stat(Docs.c_str(), &St) == 0 ? PathToPidl(Docs) : nullptr;
      } else
        return nullptr;
      if (!Rest.empty()) return nullptr;
      return PidlFromItems({MakeItem(Kind, kItemFolder, {})});
    }
    std::string Path = WideToName(Text);
    if (Path.compare(0, 7, "file://") == 0) {
      std::string Rest = Path.substr(7);
      if (Rest.compare(0, 9, "localhost") == 0) Rest = Rest.substr(9);
      if (Rest.empty() || Rest[0] != '/') return nullptr;
      std::string Decoded;
      for (size_t I = 0; I < Rest.size(); ++I) {
        // Both digits must be present, so a stray '%' as in "100%" is kept as it stands instead of
        // failing the whole name.
        if (Rest[I] == '%' && I + 2 < Rest.size() && std::isxdigit(static_cast<unsigned char>(Rest[I + 1])) &&
            std::isxdigit(static_cast<unsigned char>(Rest[I + 2]))) {
          Decoded.push_back(static_cast<char>(std::stoi(Rest.substr(I + 1, 2), nullptr, 16)));
          I += 2;
        } else {
          Decoded.push_back(Rest[I]);
        }
      }
      // "%00" would decode to a zero byte, and system calls would then see a shorter path than the
      // one checked here.
      if (Decoded.find('\0') != std::string::npos) return nullptr;
      Path = Decoded;
    } else if (Path == "~" || Path.compare(0, 2, "~/") == 0) {
      Path = HomeDir() + Path.substr(1);
    }
    if (Path.empty() || Path[0] != '/') return nullptr;
    struct stat St;
    // lstat accepts a link whose target is missing, so such a link can still be reached by its
    // path.
    if (lstat(NormalizePath(Path).c_str(), &St) != 0) return nullptr;
    return PathToPidl(Path);
  }

  static int LinkEmblemIconIndex();

  // Starts at zero: NewFolder and BindToObject each take the first reference themselves.
  std::atomic<ULONG> FRef{0};
  std::atomic<bool> FCovered{true};  // false from a listing until its watch covers the children
  LPITEMIDLIST FPidl;
  size_t FDepth = 0;
  ItemKind FFirstKind = ItemKind::Entry;
  std::string FPath;
  std::u16string FPathPrefixWide;  // FPath in UTF-16 with a closing '/'
};

FolderImpl* AsFolder(IShellFolder* F) { return dynamic_cast<FolderImpl*>(F); }

// Lets a caller inside the program take the children without a clone for each. An enumerator of
// another class answers false and leaves Out alone; the caller then has to go through Next.
bool TakeEnumeratedChildren(IEnumIDList* Enum, ChildList& Out) {
  auto* E = dynamic_cast<EnumImpl*>(Enum);
  if (!E) return false;
  E->TakeRest(Out);
  return true;
}

// A folder of another class, or none, leaves the pointer null, and Name then answers false for
// each child.
EntryNamer::EntryNamer(IShellFolder* Folder) : FFolder(Folder ? AsFolder(Folder) : nullptr) {}

bool EntryNamer::Name(LPCITEMIDLIST Child, DWORD Flags, std::u16string& Out) const {
  std::u16string_view Prefix;
  std::string_view Own;
  // False means the quick way does not apply and Out is unchanged; the name has to come from
  // GetDisplayNameOf instead.
  if (!FFolder || !FFolder->EntryNameParts(Child, Flags, Prefix, Own)) return false;
  // Made at its full length in one allocation (a name never takes more units than
  // bytes), then cut to what the conversion wrote without moving.
  std::u16string Name(Prefix.size() + Own.size(), u'\0');
  std::copy(Prefix.begin(), Prefix.end(), Name.begin());
  Name.resize(Prefix.size() + FileNameToWideInto(Own, Name.data() + Prefix.size()));
  Out = std::move(Name);
  return true;
}

}  // namespace klv::platform::shell

using namespace klv::platform::shell;

namespace klv::platform::shell {

// Columns of files: 0 name, 1 size, 2 type, 3 modified, then the set's further ones;
// the Computer folder and the Trash give the name and their own set.
HRESULT FolderImpl::GetDetailsOf(LPCITEMIDLIST Pidl, UINT Column, SHELLDETAILS* Details) {
  if (!Details) return E_POINTER;
  std::u16string Title;
  const HRESULT Hr = DetailColumnTitle(this->Details(), Column, Details, &Title);
  // Any result other than S_OK is passed on, S_FALSE included, so a column without a title never
  // gets to the code below. The parameter hides the method of the same name, hence
  // this->Details().
  if (Hr != S_OK) return Hr;
  if (!Pidl) return SetStrRet(&Details->str, Title);
  if (Column == 0) return GetDisplayNameOf(Pidl, SHGDN_INFOLDER, &Details->str);
  Cover();
  ItemView V;
  if (!FirstItem(Pidl, &V)) return E_INVALIDARG;
  const std::string Path = ChildPath(Pidl);
  if (this->Details() != DetailSet::Files || Column >= 4)
    return SetStrRet(&Details->str, DetailText(this->Details(), V, Path, Column));
  if (Column == 2) {
    SHFILEINFOW Info{};
    std::u16string W = NameToWide(Path);
    if (Path.empty() || !SHGetFileInfoW(W.c_str(), 0, &Info, sizeof Info, SHGFI_TYPENAME))
      return SetStrRet(&Details->str, u"");
    return SetStrRet(&Details->str, Info.szTypeName);
  }
  struct stat St;
  // A file that cannot be read gives an empty cell and S_OK, so one vanished entry does not spoil
  // the row.
  if (Path.empty() || stat(Path.c_str(), &St) != 0) return SetStrRet(&Details->str, u"");
  char Buf[64];
  if (Column == 1) {
    if (S_ISDIR(St.st_mode)) return SetStrRet(&Details->str, u"");
    // Rounds up to whole units: 1 byte shows as 1 KB, 1024 bytes as 1 KB, 1025 bytes as 2 KB and
    // an empty file as 0 KB.
    std::snprintf(Buf, sizeof Buf, "%lld KB", static_cast<long long>((St.st_size + 1023) / 1024));
  } else {
    struct tm Tm;
    localtime_r(&St.st_mtim.tv_sec, &Tm);
    std::strftime(Buf, sizeof Buf, "%Y-%m-%d %H:%M", &Tm);
  }
  return SetStrRet(&Details->str, Ascii(Buf));
}

HRESULT FolderImpl::GetIconOf(LPCITEMIDLIST Pidl, UINT Flags, int* IconIndex) {
  if (!IconIndex) return E_POINTER;
  *IconIndex = 0;
  LPITEMIDLIST Abs = ILCombine(FPidl, Pidl);
  // Pidl is tested before its length is read. On failure the index stays at 0, so a caller
  // ignoring the result still has a defined value.
  const bool Ok = Pidl && Pidl->mkid.cb && ValidatePidl(Abs);
  if (Ok) *IconIndex = IconIndexOfPidl(Abs, (Flags & GIL_OPENICON) != 0);
  ILFree(Abs);
  return Ok ? S_OK : E_INVALIDARG;
}

int FolderImpl::LinkEmblemIconIndex() { return LinkOverlayImageIndex(); }

// Returns the folder with one reference that the caller must release, or null when the PIDL is not
// valid. The PIDL is copied, so the caller keeps its own.
IShellFolder* NewFolder(LPCITEMIDLIST AbsPidl) {
  if (!ValidatePidl(AbsPidl)) return nullptr;
  auto* F = new FolderImpl(AbsPidl);
  F->AddRef();
  return static_cast<IShellFolder2*>(F);
}

// Works only for this program's folders. Path is a copy, but Pidl points into the folder and must
// be neither freed nor used after the folder is released.
bool FolderInfo(IShellFolder* Folder, std::string* Path, LPCITEMIDLIST* Pidl) {
  FolderImpl* F = AsFolder(Folder);
  if (!F) return false;
  if (Path) *Path = F->Path();
  if (Pidl) *Pidl = F->Pidl();
  return true;
}

// Applies the same rule as ListFolder, a leading dot or a line in the folder's .hidden, so a
// single item and a full listing agree.
bool IsHiddenIn(const std::string& Folder, std::string_view Name) {
  if (!Name.empty() && Name[0] == '.') return true;
  return Listed(HiddenNames(Folder), Name);
}

}  // namespace klv::platform::shell

HRESULT StrRetToStrW(STRRET* Str, LPCITEMIDLIST Pidl, LPWSTR* Out) {
  if (!Str || !Out) return E_POINTER;
  *Out = nullptr;
  std::u16string Text;
  switch (Str->uType) {
    case STRRET_WSTR:
      if (Str->pOleStr) {
        Text = Str->pOleStr;
        // The string is used up: freed here and set to null, so converting the same STRRET twice
        // gives an empty text and not a double free.
        CoTaskMemFree(Str->pOleStr);
        Str->pOleStr = nullptr;
      }
      break;
    case STRRET_CSTR:
      // strnlen keeps the read inside the fixed array even if no terminator is there.
      Text = klv::platform::Cp1251ToUtf16(std::string_view(Str->cStr, strnlen(Str->cStr, sizeof Str->cStr)));
      break;
    case STRRET_OFFSET: {
      if (!Pidl) return E_INVALIDARG;
      // The offset counts from the start of the item, and the text must lie within that item. With
      // a length of 10 and an offset of 4 at most 6 bytes are read, terminator or not.
      const UINT Cb = Pidl->mkid.cb;
      if (Str->uOffset >= Cb) return E_INVALIDARG;
      const char* P = reinterpret_cast<const char*>(Pidl) + Str->uOffset;
      Text = klv::platform::Cp1251ToUtf16(std::string_view(P, strnlen(P, Cb - Str->uOffset)));
      break;
    }
    default: return E_INVALIDARG;
  }
  *Out = TaskText(Text);
  return *Out ? S_OK : E_OUTOFMEMORY;
}

HRESULT StrRetToBufW(STRRET* Str, LPCITEMIDLIST Pidl, LPWSTR Buf, UINT Size) {
  if (!Buf || Size == 0) return E_INVALIDARG;
  Buf[0] = 0;
  LPWSTR Text = nullptr;
  const HRESULT Hr = StrRetToStrW(Str, Pidl, &Text);
  if (FAILED(Hr)) return Hr;
  std::u16string_view V(Text);
  // Longer text is cut, not refused: with Size 4, "abcdef" becomes "abc" and the terminator. Size
  // was checked to be at least 1, so the subtraction cannot wrap.
  const size_t N = std::min<size_t>(V.size(), Size - 1);
  std::copy(V.begin(), V.begin() + static_cast<ptrdiff_t>(N), Buf);
  Buf[N] = 0;
  CoTaskMemFree(Text);
  return S_OK;
}

HRESULT SHGetDesktopFolder(IShellFolder** Folder) {
  if (!Folder) return E_POINTER;
  // Two zero bytes are an item length of 0, the end mark alone: an empty list, which stands for
  // the desktop.
  static const uint8_t kEmpty[2] = {0, 0};
  *Folder = NewFolder(reinterpret_cast<LPCITEMIDLIST>(kEmpty));
  return *Folder ? S_OK : E_OUTOFMEMORY;
}

namespace {
std::string SpecialPath(int Csidl) {
  // The mask drops the flag bits that callers may add above the folder number.
  switch (Csidl & 0xFF) {
    case CSIDL_PERSONAL: return UserDir("DOCUMENTS");
    case CSIDL_DESKTOPDIRECTORY: return UserDir("DESKTOP");
    case CSIDL_TEMPLATES: return UserDir("TEMPLATES");
    case CSIDL_MYMUSIC: return UserDir("MUSIC");
    case CSIDL_MYVIDEO: return UserDir("VIDEOS");
    case CSIDL_MYPICTURES: return UserDir("PICTURES");
    case CSIDL_PROFILE: return HomeDir();
    case CSIDL_APPDATA: return ConfigHomeDir();
    case CSIDL_LOCAL_APPDATA: return DataHomeDir();
    default: return {};
  }
}
}  // namespace

HRESULT SHGetSpecialFolderLocation(HWND, int Csidl, LPITEMIDLIST* Pidl) {
  if (!Pidl) return E_POINTER;
  *Pidl = nullptr;
  // The virtual folders are answered as items and need nothing on disk. The profile becomes the
  // Home item here, although SpecialPath knows its path. The other folders must exist as
  // directories.
  switch (Csidl & 0xFF) {
    case CSIDL_DESKTOP: *Pidl = PidlFromItems({}); break;
    case CSIDL_DRIVES: *Pidl = PidlFromItems({MakeItem(ItemKind::Computer, kItemFolder, {})}); break;
    case CSIDL_BITBUCKET: *Pidl = PidlFromItems({MakeItem(ItemKind::Trash, kItemFolder, {})}); break;
    case CSIDL_PROFILE: *Pidl = PidlFromItems({MakeItem(ItemKind::Home, kItemFolder, {})}); break;
    default: {
      const std::string Path = SpecialPath(Csidl);
      struct stat St;
      if (Path.empty() || stat(Path.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) return E_FAIL;
      *Pidl = PathToPidl(Path);
    }
  }
  return *Pidl ? S_OK : E_FAIL;
}

BOOL SHGetSpecialFolderPathW(HWND, LPWSTR Path, int Csidl, BOOL Create) {
  if (!Path) return FALSE;
  Path[0] = 0;
  std::string P = (Csidl & 0xFF) == CSIDL_BITBUCKET ? TrashDir() + "/files" : SpecialPath(Csidl);
  if (P.empty()) return FALSE;
  struct stat St;
  // With Create set a missing folder is made for its owner only. mkdir makes one level, so a
  // missing parent still means FALSE.
  if (stat(P.c_str(), &St) != 0 && !(Create && mkdir(P.c_str(), 0700) == 0)) return FALSE;
  const std::u16string W = NameToWide(P);
  // Path is taken to hold MAX_PATH units, terminator included. A longer result fails and leaves it
  // empty, since a cut path would name a different place.
  if (W.size() >= MAX_PATH) return FALSE;
  std::copy(W.begin(), W.end(), Path);
  Path[W.size()] = 0;
  return TRUE;
}

namespace {
// FILETIME counts steps of 100 ns from 1601, and 11644473600 is the number of seconds from then to
// 1970. Second 0 with 250 ns gives 116444736000000000 + 2; the remaining 50 ns are dropped.
FILETIME ToFileTime(int64_t Sec, uint32_t Nsec) {
  const uint64_t T = static_cast<uint64_t>(Sec + 11644473600LL) * 10000000ull + Nsec / 100;
  return FILETIME{static_cast<DWORD>(T & 0xFFFFFFFFu), static_cast<DWORD>(T >> 32)};
}
}  // namespace

HRESULT SHGetDataFromIDListW(IShellFolder* Folder, LPCITEMIDLIST Pidl, int Format, void* Data, int Size) {
  if (!Data || Format != SHGDFIL_FINDDATA) return E_INVALIDARG;
  if (Size < static_cast<int>(sizeof(WIN32_FIND_DATAW))) return E_INVALIDARG;
  FolderImpl* F = AsFolder(Folder);
  ItemView V;
  if (!F || !FirstItem(Pidl, &V)) return E_INVALIDARG;
  F->Cover();
  const std::string Path = F->ChildPath(Pidl);
  if (Path.empty()) return E_FAIL;
  struct statx Sx;
  // The link itself is examined, so its size and times are its own and not those of its target.
  if (statx(AT_FDCWD, Path.c_str(), AT_SYMLINK_NOFOLLOW,
            STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME | STATX_CTIME, &Sx) != 0)
    return E_FAIL;
  auto* D = static_cast<WIN32_FIND_DATAW*>(Data);
  std::memset(D, 0, sizeof *D);
  DWORD A = 0;
  bool Dir = S_ISDIR(Sx.stx_mode);
  if (S_ISLNK(Sx.stx_mode)) {
    A |= FILE_ATTRIBUTE_REPARSE_POINT;
    struct stat T;
    // Only the question of whether it is a folder goes to the target. A broken link is reported as
    // a reparse point that is not a directory.
    Dir = stat(Path.c_str(), &T) == 0 && S_ISDIR(T.st_mode);
  }
  if (Dir) A |= FILE_ATTRIBUTE_DIRECTORY;
  if ((V.Flags & kItemHidden) || (!V.Name.empty() && V.Name[0] == '.')) A |= FILE_ATTRIBUTE_HIDDEN;
  // Read-only means that nobody has a write bit: mode 0444 sets it, 0644 does not, whoever is
  // running the program.
  if (!(Sx.stx_mode & 0222)) A |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is used just when no other bit was set.
  if (!A) A = FILE_ATTRIBUTE_NORMAL;
  D->dwFileAttributes = A;
  // Not every file system keeps a creation time; stx_mask tells whether one was delivered.
  // Otherwise the time of the last status change stands in.
  const auto& B = (Sx.stx_mask & STATX_BTIME) ? Sx.stx_btime : Sx.stx_ctime;
  D->ftCreationTime = ToFileTime(B.tv_sec, B.tv_nsec);
  D->ftLastAccessTime = ToFileTime(Sx.stx_atime.tv_sec, Sx.stx_atime.tv_nsec);
  D->ftLastWriteTime = ToFileTime(Sx.stx_mtime.tv_sec, Sx.stx_mtime.tv_nsec);
  // Folders report size 0. Sizes are split into two halves: 5 GiB gives 1 in the high part and
  // 0x40000000 in the low one.
  const uint64_t Bytes = Dir ? 0 : Sx.stx_size;
  D->nFileSizeHigh = static_cast<DWORD>(Bytes >> 32);
  D->nFileSizeLow = static_cast<DWORD>(Bytes & 0xFFFFFFFFu);
  const std::u16string W = NameToWide(V.Kind == ItemKind::Mount ? Path : std::string(V.Name));
  // A longer name is cut to fit; the terminator is already there from the memset above.
  const size_t N = std::min<size_t>(W.size(), MAX_PATH - 1);
  std::copy(W.begin(), W.begin() + static_cast<ptrdiff_t>(N), D->cFileName);
  return S_OK;
}

HRESULT SHMultiFileProperties(IUnknown*, DWORD) { return E_NOTIMPL; }

namespace {
std::atomic<UINT> GErrorMode{0};
}
// Returns the previous mode in the same atomic step, so a caller can put it back afterwards.
UINT SetErrorMode(UINT Mode) { return GErrorMode.exchange(Mode); }

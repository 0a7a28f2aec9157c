// VxShellAutoComplete: the shell items a path box offers while the user types (the
// children of a current folder, of the desktop, of Favorites and of My Computer,
// filtered by kind, optionally recursive, each passed through an event that may refuse
// it), handed out as a list of parsing names; and TVxNameSpaceList, the owning list of
// namespace objects that keeps them.
//
// Linux notes: paths are POSIX ones. CurrentDir may be given as "~" or "~/...", as an
// absolute path, or relative to BaseFolder; a relative path without a BaseFolder is
// refused (the process's current folder is never used). A folder is visited once per
// rebuild, known by its device and inode, so symbolic links that loop end. The list is
// made again only when CurrentDir or Contents changed, or the current folder's
// modification time did: typing in a box over a large folder does not list it on every
// key. Forms are built in code here, so the stored "CurrentDir" property has no reader.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/List.h"
#include "classlib/Set.h"
#include "shell/VxShellUtilities.h"
#include "shell/VxWideStrings.h"

class TVxNameSpaceList;
using TVxNameSpaceListNotify = void (*)(TVxNameSpaceList* List, TNamespace* Item, TListNotification Action);

// Owns its namespace objects: they are freed when removed, cleared or with the list.
class TVxNameSpaceList : public TObjectList {
  KLV_CLASS(TVxNameSpaceList, TObjectList)
 public:
  TVxNameSpaceList() : TObjectList(true) {}
  // Empties itself first, so the notification routine hears of every item.
  ~TVxNameSpaceList() override { Clear(); }
  int32_t Add(TNamespace* Item) { return TObjectList::Add(Item); }
  TNamespace* Items(int32_t Index) const { return static_cast<TNamespace*>(GetItem(Index)); }
  TNamespace* operator[](int32_t Index) const { return Items(Index); }
  // Called first on every change of the list (nothing in the program installs one).
  TVxNameSpaceListNotify OnNotify = nullptr;

 protected:
  void Notify(void* Ptr, TListNotification Action) override;
};

enum TAutoCompleteContent : uint8_t {
  accCurrentDir,
  accMyComputer,
  accDesktop,
  accFavorites,
  accFileSysOnly,
  accFileSysDirs,
  accFileSysFiles,
  accHidden,
  accRecursive,
  accSortList
};
using TAutoCompleteContents = TSet<TAutoCompleteContent>;

class TCustomVxShellAutoComplete;
using TVxAutoCompleteAddItem =
    TDelegate<void(TCustomVxShellAutoComplete* Sender, TNamespace* AutoCompleteItem, bool& Allow, bool& Terminate)>;

// "~", "~/rest", an absolute path, or a path relative to Base, made absolute and without
// "." and ".." steps (a ".." at the root stays there); "" for a relative path when Base
// is not absolute, and for "". Both "/" and "\" separate steps. A trailing separator is
// dropped except for the root.
std::u16string ResolvePosixPath(const std::u16string& Path, const std::u16string& Base);

class TCustomVxShellAutoComplete : public TComponent {
  KLV_CLASS(TCustomVxShellAutoComplete, TComponent)
 public:
  explicit TCustomVxShellAutoComplete(TComponent* AOwner);
  ~TCustomVxShellAutoComplete() override;

  // Empties the item list and collects again: current folder, desktop, Favorites, My
  // Computer; only when something changed since the last time (see the file's head).
  void Rebuild();
  // The parsing names of the collected items in list order (sorted with accSortList).
  TWideStringList* NameList();

  // The collected objects; made on first asking when nothing needed them while collecting
  // (no add-item event, no file-system filter, no recursion): a folder of 100,000 entries
  // then costs its names, not 100,000 objects.
  TVxNameSpaceList* Items();
  // True when the last Rebuild listed (false when it found nothing changed).
  bool LastRebuildListed() const { return FLastRebuildListed; }

  TVxAutoCompleteAddItem OnAutoCompleteAddItem;

 protected:
  const std::u16string& GetCurrentDirValue() const { return FCurrentDir; }
  void SetCurrentDirValue(const std::u16string& Value);
  TAutoCompleteContents GetContentsValue() const { return FContents; }
  void SetContentsValue(TAutoCompleteContents Value);
  const std::u16string& GetBaseFolderValue() const { return FBaseFolder; }
  void SetBaseFolderValue(const std::u16string& Value) { FBaseFolder = Value; }
  virtual void DoAutoCompleteAddItem(TNamespace* Item, bool& Allow, bool& Terminate);

 private:
  struct TFolderKey {
    uint64_t Device = 0, Inode = 0;
    int64_t MTimeNs = 0;
    bool operator==(const TFolderKey&) const = default;
  };
  static bool StatFolder(const std::u16string& Path, TFolderKey& Key);
  void Collect(TNamespace* Folder);
  bool Enumerate(TNamespace* Folder, bool& Terminate);

  std::u16string FCurrentDir;
  std::u16string FBaseFolder;
  TAutoCompleteContents FContents;
  std::unique_ptr<TWideStringList> FStrings;
  // The folders the items name as their parents, kept while the items live: the current
  // folder's object, and recursed folders the add-item event refused.
  std::unique_ptr<TNamespace> FCurrentFolder;
  std::vector<std::unique_ptr<TNamespace>> FKeptParents;
  std::unique_ptr<TVxNameSpaceList> FItems;
  // Collected without objects: each folder's children as its listing gave them (one list
  // of PIDLs per folder, no allocation kept per entry; the objects and their own PIDLs
  // are made when Items() is asked for).
  struct TPendingRun {
    TNamespace* Parent;
    klv::platform::shell::ChildList Children;
  };
  std::vector<TPendingRun> FPending;
  size_t PendingCount() const;
  bool FLazy = false;
  void ClearCollected();
  bool FDirty = false;
  bool FNamesStale = true;
  bool FLastRebuildListed = false;
  TFolderKey FListedKey;  // the current folder as it was when last listed
  std::set<std::pair<uint64_t, uint64_t>> FVisited;
};

class TVxShellAutoComplete : public TCustomVxShellAutoComplete {
  KLV_CLASS(TVxShellAutoComplete, TCustomVxShellAutoComplete)
 public:
  explicit TVxShellAutoComplete(TComponent* AOwner) : TCustomVxShellAutoComplete(AOwner) {}

  // Default [accCurrentDir, accMyComputer, accFileSysDirs, accFileSysFiles].
  TAutoCompleteContents GetContents() const { return GetContentsValue(); }
  void SetContents(TAutoCompleteContents Value) { SetContentsValue(Value); }
  const std::u16string& GetCurrentDir() const { return GetCurrentDirValue(); }
  // Taken when it names an existing folder different from CurrentDir (after
  // ResolvePosixPath against BaseFolder); else nothing changes.
  void SetCurrentDir(const std::u16string& Value) { SetCurrentDirValue(Value); }
  // The folder relative paths are resolved against ("" : none).
  const std::u16string& GetBaseFolder() const { return GetBaseFolderValue(); }
  void SetBaseFolder(const std::u16string& Value) { SetBaseFolderValue(Value); }
};

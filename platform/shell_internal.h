// What the shell_*.cpp sources share: item building and reading, the namespace's
// folder objects, the icon caches and the notifier's hooks.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32_shell.h"

namespace klv::platform::shell {

// Files and folders.
bool ReadSmallFile(const std::string& Path, std::string* Out, size_t Limit);
std::string MountInfoPath();
std::string DataHomeDir();
std::string ConfigHomeDir();
void ResetIconCaches();

// Items. An item is built in a std::string of bytes (cb included).
std::string MakeItem(ItemKind Kind, uint8_t Flags, std::string_view Name);
// A PIDL in the task allocator from items (each with its cb) and the terminator.
LPITEMIDLIST PidlFromItems(const std::vector<std::string>& Items);
// Appends an item to a buffer of items.
void AppendItem(std::string* Out, ItemKind Kind, uint8_t Flags, std::string_view Name);
// True when Child is one valid file-system entry that may follow a valid folder PIDL of
// ParentDepth items (not the desktop, the Computer or the Trash); Name is then its name.
bool EntryChildName(size_t ParentDepth, LPCITEMIDLIST Child, std::string_view* Name);
// A PIDL owned by a scope: item views read from it stay good while it lives.
struct PidlFree {
  void operator()(ITEMIDLIST* P) const { ILFree(P); }
};
using OwnedPidl = std::unique_ptr<ITEMIDLIST, PidlFree>;
// The items of a valid PIDL (header view and name); empty for the desktop.
struct ItemView {
  ItemKind Kind;
  uint8_t Flags;
  std::string_view Name;
};
std::vector<ItemView> ItemsOf(LPCITEMIDLIST Pidl);
// One item of a relative PIDL (its first item); false when it is not a valid item.
bool FirstItem(LPCITEMIDLIST Pidl, ItemView* Item);
// Size of the list without its terminator, or 0 for an invalid one.
size_t ItemBytes(LPCITEMIDLIST Pidl);
// Path of a valid item list from the desktop (empty for virtual folders).
std::string PathOfItems(const std::vector<ItemView>& Items);
// Normalizes an absolute path: no "//", no "." or "..", no trailing "/".
std::string NormalizePath(std::string_view Path);
// Type flags from lstat/stat of a path (folder, link); hidden from its name.
uint8_t FlagsForPath(const std::string& Path, std::string_view Name);
// Whether Name is hidden in Folder (a dot name or listed in the folder's .hidden).
bool IsHiddenIn(const std::string& Folder, std::string_view Name);

// Folder objects: a new one on a valid absolute PIDL naming a folder (counted once), and
// what a folder object of this namespace is (false for any other object).
IShellFolder* NewFolder(LPCITEMIDLIST AbsPidl);
bool FolderInfo(IShellFolder* Folder, std::string* Path, LPCITEMIDLIST* Pidl);

// The context menu of Count items of Folder (child PIDLs, relative to it), counted once;
// nullptr without items.
IContextMenu* NewItemContextMenu(IShellFolder* Folder, UINT Count, LPCITEMIDLIST* Pidls);

// Icons: the system image list index of an item (a valid absolute PIDL), and the image
// index of the link emblem in both lists.
int IconIndexOfPidl(LPCITEMIDLIST AbsPidl, bool Open);
int LinkOverlayImageIndex();

// The notifier learns of every folder that is listed (EnumObjects, before it reads the
// folder), with the absolute PIDL it was listed through; the folder object says when it
// ends.
// A listed folder's entries are watched at once; its children's writes and attributes a
// moment later, off the listing's path. Whoever reads a child's details first calls
// WatchFolderCovered, which returns when those are watched too.
void WatchFolderListed(const std::string& Path, LPCITEMIDLIST Pidl, const void* Owner);
void WatchFolderReleased(const void* Owner);
void WatchFolderCovered(const void* Owner);

// Detail columns. Each folder shows one set: files (any file-system folder and the
// desktop), the Computer folder's mounts, or the Trash's entries. Column 0 is the name,
// which the folder itself answers.
enum class DetailSet { Files, Computer, Trash };
UINT DetailColumnCount(DetailSet Set);
HRESULT DetailColumnState(DetailSet Set, UINT Column, DWORD* Flags);
// Alignment, width in characters and title of a column.
HRESULT DetailColumnTitle(DetailSet Set, UINT Column, SHELLDETAILS* Details, std::u16string* Title);
// The text of a column above the name, size, type and modification time of files (and
// of every column above the name in the Computer folder and the Trash); Path is the
// item's own path.
std::u16string DetailText(DetailSet Set, const ItemView& Item, const std::string& Path, UINT Column);
// The order of two items of a folder by such a column: -1, 0 or 1.
int CompareDetail(DetailSet Set, const ItemView& A, const ItemView& B, const std::string& PathA,
                  const std::string& PathB, UINT Column);

}  // namespace klv::platform::shell

// VxShellUtilities: the namespace object TNamespace (one item of the shell namespace,
// its PIDLs, shell interfaces, cached answers and actions), the shared special-folder
// objects, the sorting helper, the shortcut reader and the bases of the explorer's
// stream objects. One header for the unit; its sources by topic: VxShellUtilities.cpp
// (the shared objects and the path and PIDL routines), _Namespace.cpp (TNamespace),
// _Sort.cpp (TShellSortHelper), _Link.cpp (TVxShellLink), _Streams.cpp (the streamable
// bases).
//
// Every shell failure gives false, empty or zero; nothing here is reported to the user
// except misuse of the objects themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Exceptions.h"
#include "classlib/List.h"
#include "classlib/Streams.h"
#include "platform/win32_shell.h"
#include "shell/VxPIDLTools.h"
#include "shell/VxWideStrings.h"

class TNamespace;

KLV_EXCEPTION(EVSTInvalidFileName, Exception);

using TNamespaceArray = std::vector<TNamespace*>;
using TPIDLArray = std::vector<LPITEMIDLIST>;

// Called once per enumerated child: the child PIDL (relative to the folder; the callback
// owns it), the folder's namespace, the caller's node passed through, and a flag the
// callback sets to stop. Answers whether the child was taken.
using TNamespaceEnumCallback = std::function<bool(LPITEMIDLIST Child, TNamespace* Folder, void* Node, bool& Terminate)>;

// State bits of a namespace object.
enum : uint16_t {
  nsFreePIDL = 0x0001,
  nsRecycleBin = 0x0002,
  nsRecycleBinKnown = 0x0004,
  nsOwnsParent = 0x0008,
  nsMayHaveDetails = 0x0010,
  nsMayHaveFolder2 = 0x0020,
  nsMayHaveOverlay = 0x0040,
  nsThreadIconLoaded = 0x0080,
  nsThreadIconPending = 0x0100,
};

// Column states of TNamespace::ColumnState.
enum TNamespaceColumnState : uint8_t {
  csTypeString,
  csTypeInteger,
  csTypeDate,
  csOnByDefault,
  csSlow,
  csExtended,
  csSecondaryUI,
  csHidden
};
using TNamespaceColumnStates = uint8_t;  // bit (1 << TNamespaceColumnState)

struct TShellCacheData {
  uint16_t Answers = 0;
  int32_t IconIndex = -1;
  int32_t OpenIconIndex = -1;
  std::u16string InFolderName, NormalName, ParsedName, CreationTime, AccessTime, WriteTime, Size, SizeKB, FileType;
  int32_t ColumnCount = 0;
  int32_t OverlayIndex = -1;
};

struct TShellCacheRec {
  uint32_t Valid = 0;
  TShellCacheData Data;
};

class TNamespace : public TObject {
  KLV_CLASS(TNamespace, TObject)
 public:
  // Takes the PIDL over. nullptr without parent is the desktop.
  TNamespace(LPITEMIDLIST PIDL, TNamespace* Parent);
  // Raises EVSTInvalidFileName for a path that does not parse.
  static TNamespace* CreateFromPath(const std::u16string& Path);
  ~TNamespace() override;
  TNamespace(const TNamespace&) = delete;
  TNamespace& operator=(const TNamespace&) = delete;

  LPITEMIDLIST AbsolutePIDL() const { return FAbsolutePIDL; }
  LPITEMIDLIST RelativePIDL() const { return FRelativePIDL; }
  TNamespace* Parent() const { return FParent; }
  TNamespace* Duplicate(bool FreePIDL = true) const;
  bool FreePIDLOnDestroy() const { return FState & nsFreePIDL; }
  void SetFreePIDLOnDestroy(bool Value);
  bool IsDesktop() const;
  bool IsRecycleBin();
  bool IsControlPanel() const;
  bool IsMyComputer() const;
  bool IsNetwork() const;
  bool IsInNetwork() const;
  // Signed answer of the parent folder's CompareIDs (other first); -1 for no other PIDL.
  int32_t ComparePIDL(LPCITEMIDLIST Other, int32_t Column);
  bool ThreadIconLoaded() const { return FState & nsThreadIconLoaded; }
  bool ThreadIconPending() const { return FState & nsThreadIconPending; }
  void SetThreadIconPending(bool Value);
  void SetIconIndexFromThread(int32_t Index, bool ClearPending);

  // Shell interfaces, kept once had (the object holds one reference of each).
  IShellFolder* Folder();
  IShellFolder* ParentFolder();
  IShellFolder2* Folder2();
  IShellDetails* ShellDetails();
  IShellDetails* ParentShellDetails();
  IShellFolder2* ParentFolder2();
  IShellIcon* ShellIcon();
  IShellIconOverlay* ShellIconOverlay();
  IUnknown* DropTarget();
  IQueryInfo* QueryInfo();

  // True when the parent folder reports every bit of Mask; a failed query answers false.
  bool HasAttributes(ULONG Mask);
  std::u16string DisplayName(DWORD Flags);

  virtual bool IsArchive();
  virtual std::u16string AttributeText();
  virtual bool CanCopy();
  virtual bool CanDelete();
  virtual bool CanLink();
  virtual bool CanMove();
  virtual bool CanRename();
  virtual bool IsCompressed();
  virtual std::u16string CreationTimeText();
  virtual FILETIME CreationTime();
  virtual bool IsDirectory();
  virtual bool IsDropTarget();
  virtual std::u16string Extension();
  virtual std::u16string FindDataName();
  virtual bool IsFileSystemAncestor();
  virtual bool IsFileSystem();
  virtual std::u16string FileTypeText();
  virtual bool IsFolder();
  virtual bool IsGhosted();
  virtual bool HasPropertySheet();
  virtual bool HasSubFolder();
  virtual bool IsHidden();
  virtual std::u16string InfoTip();
  virtual std::u16string AccessTimeText();
  virtual FILETIME AccessTime();
  virtual std::u16string WriteTimeText();
  virtual FILETIME WriteTime();
  virtual bool IsLink();
  virtual std::u16string NameAddressBar();
  virtual std::u16string NameAddressBarInFolder();
  virtual std::u16string NameForEditing();
  virtual std::u16string NameForEditingInFolder();
  virtual std::u16string NameForParsing();
  virtual std::u16string NameForParsingInFolder();
  virtual std::u16string NameInFolder();
  virtual std::u16string NameNormal();
  virtual std::u16string NameParseAddress();
  virtual std::u16string NameParseAddressInFolder();
  virtual bool HasNewContent();
  virtual bool IsNonEnumerated();
  virtual bool IsNormal();
  virtual bool IsOffline();
  virtual bool IsReadOnlyItem();
  virtual bool IsReadOnly();
  virtual bool IsRemovable();
  virtual std::u16string SizeText();
  virtual std::u16string SizeOnDiskText();
  virtual uint64_t FileSize();
  virtual std::u16string SizeKBText();
  virtual bool IsShared();
  virtual std::u16string ShortFileName();
  virtual bool HasAnyChild();
  virtual bool IsSystem();
  virtual bool IsTemporary();
  virtual std::u16string BuiltInColumnTitle(int32_t Column, const std::u16string& Passed = {});
  virtual std::u16string BuiltInColumnText(int32_t Column);
  virtual int32_t BuiltInColumnCount() { return 5; }
  // Size kind 0 small, 1 large.
  virtual int32_t IconIndex(bool Open, int32_t SizeKind, bool LookUp);

  std::u16string AttributeLetters(bool UpperCase);
  int32_t ColumnCount();
  bool IsValidColumn(int32_t Column) { return Column >= 0 && Column < ColumnCount(); }
  std::u16string ColumnTitle(int32_t Column);
  TNamespaceColumnStates ColumnState(int32_t Column);
  std::u16string DetailsText(int32_t Column);
  int32_t OverlayIndex();

  // Actions.
  int32_t EnumerateChildren(bool Folders, bool NonFolders, bool IncludeHidden, const TNamespaceEnumCallback& Callback,
                            void* Node);
  // The same children added to Out as one list, without a PIDL allocated per child (long
  // listings keep them this way); false when the folder cannot be listed.
  bool ListChildren(bool Folders, bool NonFolders, bool IncludeHidden, klv::platform::shell::ChildList& Out);
  bool HasChildren(DWORD Flags);
  // Opens the item with its default program.
  bool ShellExecute(const std::u16string& WorkingFolder, const std::u16string& Parameters, bool AllowFolders,
                    bool AllowFolderShortcuts);
  // Never replaces an existing item: a name already taken answers false.
  bool Rename(const std::u16string& NewName);
  void InvalidateCache();
  void Refresh(bool KeepIconIndices = false);
  // After a change notice: finds the item's current PIDL in its parent folder.
  void ReacquirePIDL(bool Folders, bool NonFolders, bool IncludeHidden);

  // Test seam: the folder object this item is (taken with a reference of its own), in
  // place of the one the shell would bind.
  void SetFolderForTest(IShellFolder* Folder);
  // For tests: the cache and state as they stand.
  const TShellCacheRec& Cache() const { return FCache; }
  uint16_t State() const { return FState; }

 private:
  // The folder's enumerator for the kinds asked (nullptr when it cannot be listed).
  IEnumIDList* OpenChildren(bool Folders, bool NonFolders, bool IncludeHidden);
  bool CachedAttribute(uint32_t ValidBit, uint16_t AnswerBit, ULONG Mask);
  std::u16string CachedName(uint32_t ValidBit, std::u16string TShellCacheData::*Field, DWORD Flags);
  bool ReadFindData();
  bool FindDataAttribute(DWORD Bit);
  void RefreshFileTimes();
  int32_t LookUpIcon(bool Open, int32_t SizeKind);
  void ReleaseInterfaces();
  bool IsFileObject();

  LPITEMIDLIST FAbsolutePIDL = nullptr;
  LPITEMIDLIST FRelativePIDL = nullptr;
  TNamespace* FParent = nullptr;
  IShellFolder* FFolder = nullptr;
  IShellFolder2* FFolder2 = nullptr;
  IShellDetails* FShellDetails = nullptr;
  IShellIcon* FShellIcon = nullptr;
  IShellIconOverlay* FShellIconOverlay = nullptr;
  IUnknown* FDropTarget = nullptr;
  IQueryInfo* FQueryInfo = nullptr;
  std::u16string* FFileType = nullptr;
  WIN32_FIND_DATAW* FFindData = nullptr;
  uint16_t FState = nsFreePIDL | nsMayHaveDetails | nsMayHaveFolder2 | nsMayHaveOverlay;
  TShellCacheRec FCache;
};

// The shared objects, made on first use (or by InitShellUtilities) and freed by
// FreeShellUtilities. Any of the namespace objects may be nullptr when the platform has
// no such folder.
void InitShellUtilities();
// Reloads the system image lists in place (indexes stay) and the shared image lists with
// them.
void InitShellIconCache();
void FreeShellUtilities();
TPIDLManager* PIDLMgr();
TNamespace* DesktopFolder();
TNamespace* RecycleBinFolder();
TNamespace* PhysicalDesktopFolder();
TNamespace* DrivesFolder();
TNamespace* PrintersFolder();
TNamespace* HistoryFolder();
TNamespace* ControlPanelFolder();
TNamespace* NetworkNeighborHoodFolder();
TNamespace* TemplatesFolder();
TNamespace* MyDocumentsFolder();
TNamespace* FavoritesFolder();

TPIDLArray NamespacesToRelativePIDLs(const TNamespaceArray& Namespaces);
TPIDLArray NamespacesToAbsolutePIDLs(const TNamespaceArray& Namespaces);
LPITEMIDLIST PathToPIDL(const std::u16string& Path);
std::u16string PIDLToPath(LPCITEMIDLIST PIDL);
bool FileTimeIsSet(const FILETIME& Time);
std::u16string FileTimeToText(const FILETIME& Time);
int32_t SpecialIconIndex(int32_t Kind);
TNamespace* CreateSpecialFolderNamespace(int CSIDL);
// The folders whose entries are the recycle bins' contents (the Trash "files" folders).
std::vector<std::u16string> RecycleFolderPaths();

// ---------------------------------------------------------------------------------------

enum TFileSort : uint8_t { fsFileType = 0, fsFileExtension = 1 };

class TShellSortHelper : public TObject {
  KLV_CLASS(TShellSortHelper, TObject)
 public:
  virtual int CompareByShell(int32_t Column, TNamespace* A, TNamespace* B);
  virtual int FoldersFirst(TNamespace* A, TNamespace* B);
  virtual int CompareSize(TNamespace* A, TNamespace* B);
  virtual int CompareTime(const FILETIME& TimeA, const FILETIME& TimeB, TNamespace* A, TNamespace* B);
  virtual int CompareText(const std::u16string& TextA, const std::u16string& TextB, TNamespace* A, TNamespace* B);
  virtual int CompareType(TNamespace* A, TNamespace* B);

  TFileSort FileSort = fsFileType;
};

enum THotKeyModifier : uint8_t { hkmAlt, hkmControl, hkmExtended, hkmShift };

// Reads a shortcut into plain fields. Here the shortcuts are symbolic links: the target
// is the link's target, the other texts stay empty.
class TVxShellLink : public TComponent {
  KLV_CLASS(TVxShellLink, TComponent)
 public:
  explicit TVxShellLink(TComponent* AOwner) : TComponent(AOwner) {}
  ~TVxShellLink() override;
  bool LoadShortcut(const std::u16string& FileName);
  void FreeTargetPIDL();

  std::u16string FileName;
  int32_t IconIndex = 0;
  LPITEMIDLIST TargetPIDL = nullptr;
  uint8_t ShowCmd = 0;
  uint8_t HotKeyModifiers = 0;  // bits (1 << THotKeyModifier)
  std::u16string TargetPath, Arguments, Description, WorkingDirectory, IconLocation;
  uint16_t HotKey = 0;
};

// Bases of the explorer's stream objects, each with an optional leading u32 version.
class TStreamableClass : public TPersistent {
  KLV_CLASS(TStreamableClass, TPersistent)
 public:
  virtual void LoadFromFile(const std::u16string& FileName, int32_t Version = 0, bool ReadVerFromStream = false);
  virtual void LoadFromStream(TStream* S, int32_t Version = 0, bool ReadVerFromStream = false);
  virtual void SaveToFile(const std::u16string& FileName, int32_t Version = 0, bool WriteVerToStream = false);
  virtual void SaveToStream(TStream* S, int32_t Version = 0, bool WriteVerToStream = false);
  int32_t StreamVersion = -1;
};

class TStreamableList : public TList {
  KLV_CLASS(TStreamableList, TList)
 public:
  virtual void LoadFromFile(const std::u16string& FileName);
  virtual void LoadFromStream(TStream* S, int32_t Version = 0, bool ReadVerFromStream = false);
  virtual void SaveToFile(const std::u16string& FileName);
  virtual void SaveToStream(TStream* S, int32_t Version = 0, bool WriteVerToStream = false);
  int32_t StreamVersion = -1;
};

// VxShellUtilities_Namespace: the namespace object TNamespace: its PIDLs and life, the
// shell interfaces it keeps, its cached answers (attributes, names, times, sizes, columns,
// icons) and its actions (listing children, opening, renaming, refreshing).
#include "shell/VxShellUtilities.h"

#include <sys/stat.h>

#include <cstring>

#include "classlib/Controls.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "shell/VxSystemImageLists.h"
#include "shell/VxThread.h"

namespace {

// Find-data attribute bits the kernel header has no name for.
constexpr DWORD kAttributeCompressed = 0x800;
constexpr DWORD kAttributeOffline = 0x1000;

// Cache valid bits.
enum : uint32_t {
  // A set bit says that the matching cached value may be used, not that the answer is yes.
  // Yes-or-no answers sit in FCache.Data.Answers under other bits: IsFolder has valid bit 0x2000
  // here and answer bit 0x0002 there, so a cached no differs from a question not yet asked.
  cvInFolderName = 0x1,
  cvNormalName = 0x2,
  cvParsedName = 0x4,
  cvIconIndex = 0x8,
  cvOpenIconIndex = 0x10,
  cvCreationTime = 0x20,
  cvAccessTime = 0x40,
  cvWriteTime = 0x80,
  cvSize = 0x100,
  cvSizeKB = 0x200,
  cvFileType = 0x400,
  // Records a failure rather than a value: ReadFindData sets it when no source gave find data, and
  // then answers false at once until the cache is cleared.
  cvNoFindData = 0x800,
  cvFileSystem = 0x1000,
  cvFolder = 0x2000,
  cvCanDelete = 0x4000,
  cvCanRename = 0x8000,
  cvGhosted = 0x10000,
  cvCanCopy = 0x20000,
  cvCanMove = 0x40000,
  cvCanLink = 0x80000,
  cvLink = 0x100000,
  cvFileSysAncestor = 0x200000,
  cvCompressed = 0x400000,
  // Covers the one disk lookup of RefreshFileTimes; the texts built from the times have bits of
  // their own.
  cvFileTimes = 0x800000,
  cvColumnCount = 0x1000000
};

template <class I>
void ReleaseAndClear(I*& P) {
  // The getters take a non-null field as ready to use, so a released pointer must not stay behind.
  if (P) P->Release();
  P = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TNamespace: construction and life

TNamespace::TNamespace(LPITEMIDLIST PIDL, TNamespace* Parent) : FParent(Parent) {
  if (!Parent) {
    if (!PIDL) SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &PIDL);
    FAbsolutePIDL = PIDL;
    // FRelativePIDL points into FAbsolutePIDL and is no allocation of its own, so it must be set
    // again whenever the absolute list is replaced.
    FRelativePIDL = TPIDLManager::IsDesktopPIDL(PIDL) ? PIDL : TPIDLManager::LastItem(PIDL);
  } else if (Parent->IsDesktop()) {
    // An item directly below the desktop is one level deep, so its relative list already is its
    // absolute one.
    FAbsolutePIDL = PIDL;
    FRelativePIDL = PIDL;
  } else {
    // Deeper items get a new joined list and the passed one is freed, so the caller must not use
    // PIDL after construction.
    FAbsolutePIDL = PIDLMgr()->AppendPIDL(Parent->AbsolutePIDL(), PIDL);
    FRelativePIDL = TPIDLManager::LastItem(FAbsolutePIDL);
    PIDLMgr()->FreePIDL(PIDL);
  }
}

TNamespace* TNamespace::CreateFromPath(const std::u16string& Path) {
  LPITEMIDLIST P = PathToPIDL(Path);
  // Without this test the constructor would take a null PIDL with no parent as the desktop.
  if (!P) throw EVSTInvalidFileName("Trying to create a TNamespace on a non existant File object");
  return new TNamespace(P, nullptr);
}

TNamespace::~TNamespace() {
  ReleaseInterfaces();
  if ((FState & nsFreePIDL) && FAbsolutePIDL) CoTaskMemFree(FAbsolutePIDL);
  delete FFindData;
  delete FFileType;
  // A parent given by the caller is left alone; only one made by ParentFolder carries
  // nsOwnsParent.
  if (FState & nsOwnsParent) delete FParent;
}

void TNamespace::ReleaseInterfaces() {
  ReleaseAndClear(FFolder);
  ReleaseAndClear(FFolder2);
  ReleaseAndClear(FShellDetails);
  ReleaseAndClear(FShellIcon);
  ReleaseAndClear(FShellIconOverlay);
  ReleaseAndClear(FDropTarget);
  ReleaseAndClear(FQueryInfo);
}

// The copy starts without a parent, even if this object has one. ParentFolder builds it one from
// the copied PIDL when needed, so neither object depends on the life of the other.
TNamespace* TNamespace::Duplicate(bool FreePIDL) const {
  auto* N = new TNamespace(PIDLMgr()->CopyPIDL(FAbsolutePIDL), nullptr);
  N->SetFreePIDLOnDestroy(FreePIDL);
  return N;
}

void TNamespace::SetFreePIDLOnDestroy(bool Value) {
  if (Value)
    FState |= nsFreePIDL;
  else
    FState &= ~nsFreePIDL;
}

// Compares the last item of Other with this object's own, both read relative to this object's
// parent, so it has a meaning only for items of the same folder. A negative result means that
// Other sorts first. A null Other gives -1, and a missing parent folder gives 0, the same as a
// match.
int32_t TNamespace::ComparePIDL(LPCITEMIDLIST Other, int32_t Column) {
  if (!Other) return -1;
  IShellFolder* PF = ParentFolder();
  if (!PF) return 0;
  HRESULT R = PF->CompareIDs(Column, TPIDLManager::LastItem(Other), FRelativePIDL);
  // CompareIDs puts its order in the low 16 bits of the HRESULT, and the cast brings back the
  // sign: 0xFFFF becomes -1, 0x0001 stays 1.
  return static_cast<int16_t>(R & 0xFFFF);
}

void TNamespace::SetThreadIconPending(bool Value) {
  if (Value)
    FState |= nsThreadIconPending;
  else
    FState &= ~nsThreadIconPending;
}

// Stores an icon found elsewhere as if IconIndex had looked it up: with the valid bit set,
// IconIndex returns it for the closed state without asking the shell.
void TNamespace::SetIconIndexFromThread(int32_t Index, bool ClearPending) {
  SyncSysImages();
  FState |= nsThreadIconLoaded;
  FCache.Data.IconIndex = Index;
  FCache.Valid |= cvIconIndex;
  if (ClearPending) FState &= ~nsThreadIconPending;
}

// ---------------------------------------------------------------------------------------
// Shell interfaces

void TNamespace::SetFolderForTest(IShellFolder* Folder) {
  ReleaseAndClear(FFolder);
  // This interface was queried from the old folder, so it must go with it.
  ReleaseAndClear(FFolder2);
  FFolder = Folder;
  if (FFolder) FFolder->AddRef();
}

// Opens the folder on first use and keeps it. The returned pointer is borrowed: the field holds
// the reference until Refresh or ReleaseInterfaces drops it, so callers must not release it. A
// failed bind leaves null and is tried again on the next call.
IShellFolder* TNamespace::Folder() {
  if (FFolder) return FFolder;
  if (IsDesktop()) {
    SHGetDesktopFolder(&FFolder);
    return FFolder;
  }
  IShellFolder* PF = ParentFolder();
  if (!PF) return nullptr;
  // The relative PIDL has a meaning only inside the parent's folder, so the bind has to start
  // there.
  if (PF->BindToObject(FRelativePIDL, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&FFolder)) != S_OK)
    FFolder = nullptr;
  return FFolder;
}

// The desktop acts as its own parent. For another item without a parent, one is made from a copy
// of the PIDL less its last item and marked as owned, so the destructor and Refresh delete it.
// Calling this also fills FParent, which several methods rely on before they read that field.
IShellFolder* TNamespace::ParentFolder() {
  if (IsDesktop()) return Folder();
  if (!FParent) {
    LPITEMIDLIST P = PIDLMgr()->CopyPIDL(FAbsolutePIDL);
    TPIDLManager::StripLastItem(P);
    FParent = new TNamespace(P, nullptr);
    FState |= nsOwnsParent;
  }
  return FParent->Folder();
}

IShellFolder2* TNamespace::Folder2() {
  if (FFolder2 || !(FState & nsMayHaveFolder2)) return FFolder2;
  IShellFolder* F = Folder();
  if (!F) return nullptr;
  HRESULT R = F->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(&FFolder2));
  if (R != S_OK) {
    FFolder2 = nullptr;
    // Only a clear no is remembered. After another kind of failure the next call asks again.
    if (R == E_NOINTERFACE) FState &= ~nsMayHaveFolder2;
  }
  return FFolder2;
}

// Tries two sources: the folder's own view object, then the parent's UI object for this item. When
// both fail the flag is cleared, and later calls return null at once until Refresh sets it again.
IShellDetails* TNamespace::ShellDetails() {
  if (FShellDetails || !(FState & nsMayHaveDetails)) return FShellDetails;
  IShellFolder* F = Folder();
  if (F && F->CreateViewObject(nullptr, IID_IShellDetails, reinterpret_cast<void**>(&FShellDetails)) == S_OK)
    return FShellDetails;
  FShellDetails = nullptr;
  IShellFolder* PF = ParentFolder();
  LPCITEMIDLIST Items[1] = {FRelativePIDL};
  if (PF && PF->GetUIObjectOf(nullptr, 1, Items, IID_IShellDetails, nullptr,
                              reinterpret_cast<void**>(&FShellDetails)) == S_OK)
    return FShellDetails;
  FShellDetails = nullptr;
  FState &= ~nsMayHaveDetails;
  return nullptr;
}

IShellDetails* TNamespace::ParentShellDetails() {
  if (IsDesktop()) return nullptr;
  // Called for its side effect: it creates FParent if there is none yet.
  ParentFolder();
  return FParent ? FParent->ShellDetails() : nullptr;
}

IShellFolder2* TNamespace::ParentFolder2() {
  if (IsDesktop()) return nullptr;
  ParentFolder();
  return FParent ? FParent->Folder2() : nullptr;
}

// IShellIcon takes items relative to the folder that implements it, so it is asked of the parent
// and used with FRelativePIDL.
IShellIcon* TNamespace::ShellIcon() {
  if (FShellIcon) return FShellIcon;
  IShellFolder* PF = ParentFolder();
  if (!PF) return nullptr;
  if (PF->QueryInterface(IID_IShellIcon, reinterpret_cast<void**>(&FShellIcon)) != S_OK) FShellIcon = nullptr;
  return FShellIcon;
}

IShellIconOverlay* TNamespace::ShellIconOverlay() {
  if (FShellIconOverlay || !(FState & nsMayHaveOverlay)) return FShellIconOverlay;
  // The list is built before the loop starts, so both folders are opened even when the first one
  // answers.
  for (IShellFolder* F : {Folder(), ParentFolder()}) {
    if (F && F->QueryInterface(IID_IShellIconOverlay, reinterpret_cast<void**>(&FShellIconOverlay)) == S_OK)
      return FShellIconOverlay;
    FShellIconOverlay = nullptr;
  }
  FState &= ~nsMayHaveOverlay;
  return nullptr;
}

IUnknown* TNamespace::DropTarget() {
  if (FDropTarget) return FDropTarget;
  IShellFolder* PF = ParentFolder();
  LPCITEMIDLIST Items[1] = {FRelativePIDL};
  if (PF &&
      PF->GetUIObjectOf(nullptr, 1, Items, IID_IDropTarget, nullptr, reinterpret_cast<void**>(&FDropTarget)) == S_OK)
    return FDropTarget;
  FDropTarget = nullptr;
  // When the shell gives the desktop no target, the physical desktop folder is asked. The test
  // against this stops that object from asking itself without end.
  if (IsDesktop() && PhysicalDesktopFolder() && PhysicalDesktopFolder() != this) {
    FDropTarget = PhysicalDesktopFolder()->DropTarget();
    // Both objects release their own field, so the shared interface needs a second reference.
    if (FDropTarget) FDropTarget->AddRef();
  }
  return FDropTarget;
}

// Asks the parent about this item first, then the folder's own view object, and last, for the
// desktop, the physical desktop folder. Failure is not remembered, so each call on an item without
// tips repeats the queries.
IQueryInfo* TNamespace::QueryInfo() {
  if (FQueryInfo) return FQueryInfo;
  IShellFolder* PF = ParentFolder();
  LPCITEMIDLIST Items[1] = {FRelativePIDL};
  if (PF &&
      PF->GetUIObjectOf(nullptr, 1, Items, IID_IQueryInfo, nullptr, reinterpret_cast<void**>(&FQueryInfo)) == S_OK)
    return FQueryInfo;
  FQueryInfo = nullptr;
  IShellFolder* F = Folder();
  if (F && F->CreateViewObject(nullptr, IID_IQueryInfo, reinterpret_cast<void**>(&FQueryInfo)) == S_OK)
    return FQueryInfo;
  FQueryInfo = nullptr;
  if (IsDesktop() && PhysicalDesktopFolder() && PhysicalDesktopFolder() != this) {
    FQueryInfo = PhysicalDesktopFolder()->QueryInfo();
    if (FQueryInfo) FQueryInfo->AddRef();
  }
  return FQueryInfo;
}

// ---------------------------------------------------------------------------------------
// Questions

bool TNamespace::HasAttributes(ULONG Mask) {
  IShellFolder* PF = ParentFolder();
  if (!PF) return false;
  LPCITEMIDLIST Items[1] = {FRelativePIDL};
  ULONG Value = Mask;
  // A failed query answers no attribute at all, never every asked one.
  if (PF->GetAttributesOf(1, Items, &Value) != S_OK) return false;
  // The folder may also return bits that were not asked for, so only the masked ones count, and
  // all of them must be set for a yes.
  return (Value & Mask) == Mask;
}

// Asks the parent folder for one form of the name. Failure gives an empty text, which callers
// cannot tell from an empty name.
std::u16string TNamespace::DisplayName(DWORD Flags) {
  IShellFolder* PF = ParentFolder();
  if (!PF) return {};
  STRRET Ret{};
  if (PF->GetDisplayNameOf(FRelativePIDL, Flags, &Ret) != S_OK) return {};
  // The item goes along because a STRRET may hold only an offset into it.
  return StrRetToWide(Ret, FRelativePIDL);
}

// Asks the shell once and keeps the yes or no. A failed query counts as no and is kept as well,
// until the cache is cleared.
bool TNamespace::CachedAttribute(uint32_t ValidBit, uint16_t AnswerBit, ULONG Mask) {
  if (!(FCache.Valid & ValidBit)) {
    if (HasAttributes(Mask))
      FCache.Data.Answers |= AnswerBit;
    else
      FCache.Data.Answers &= ~AnswerBit;
    FCache.Valid |= ValidBit;
  }
  return FCache.Data.Answers & AnswerBit;
}

// ValidBit and Field must belong together, as the callers pair them. An empty name from a failed
// query is cached too.
std::u16string TNamespace::CachedName(uint32_t ValidBit, std::u16string TShellCacheData::*Field, DWORD Flags) {
  if (!(FCache.Valid & ValidBit)) {
    FCache.Data.*Field = DisplayName(Flags);
    FCache.Valid |= ValidBit;
  }
  return FCache.Data.*Field;
}

// Fills FFindData on first need and keeps it until Refresh. Code that reads FFindData has to call
// this first, as the pointer may be null before it succeeds. The desktop is turned away before any
// query.
bool TNamespace::ReadFindData() {
  if (FFindData) return true;
  if (IsDesktop() || (FCache.Valid & cvNoFindData)) return false;
  IShellFolder* PF = ParentFolder();
  if (PF) {
    auto* Data = new WIN32_FIND_DATAW{};
    IShellFolder* Ask = PF;
    // For an item right below the desktop, the directory behind the desktop is asked first.
    // FParent can be read here because ParentFolder has just filled it if it was missing.
    if (FParent && FParent->IsDesktop() && PhysicalDesktopFolder() && PhysicalDesktopFolder()->Folder())
      Ask = PhysicalDesktopFolder()->Folder();
    if (SHGetDataFromIDListW(Ask, FRelativePIDL, SHGDFIL_FINDDATA, Data, sizeof *Data) == S_OK) {
      FFindData = Data;
      return true;
    }
    delete Data;
    // The desktop directory may not hold a desktop child (Home, Computer ...): ask the
    // parent itself too.
    if (Ask != PF) {
      Data = new WIN32_FIND_DATAW{};
      if (SHGetDataFromIDListW(PF, FRelativePIDL, SHGDFIL_FINDDATA, Data, sizeof *Data) == S_OK) {
        FFindData = Data;
        return true;
      }
      delete Data;
    }
  }
  FCache.Valid |= cvNoFindData;
  return false;
}

bool TNamespace::FindDataAttribute(DWORD Bit) {
  // The order matters: a virtual item is stopped by the cached IsFileSystem and never causes a
  // find data query.
  return IsFileSystem() && ReadFindData() && (FFindData->dwFileAttributes & Bit);
}

void TNamespace::RefreshFileTimes() {
  if (FCache.Valid & cvFileTimes) return;
  // Marked before the work, so the disk is asked at most once per cache life even when the lookup
  // below fails.
  FCache.Valid |= cvFileTimes;
  if (!IsFileSystem() || !ReadFindData()) return;
  WIN32_FIND_DATAW D;
  // Reads the entry from its directory, and the times found there replace those from the shell. If
  // the entry is not found, the shell's times stay.
  HANDLE H = FindFirstFileW(NameParseAddress().c_str(), &D);
  if (H == INVALID_HANDLE_VALUE) return;
  FindClose(H);
  FFindData->ftCreationTime = D.ftCreationTime;
  FFindData->ftLastAccessTime = D.ftLastAccessTime;
  FFindData->ftLastWriteTime = D.ftLastWriteTime;
}

bool TNamespace::IsArchive() { return FindDataAttribute(FILE_ATTRIBUTE_ARCHIVE); }
std::u16string TNamespace::AttributeText() { return IsFileSystem() ? AttributeLetters(true) : std::u16string(); }
// The second argument is the answer bit. It must be unique among these questions and IsCompressed,
// or two of them would overwrite each other's cached result.
bool TNamespace::CanCopy() { return CachedAttribute(cvCanCopy, 0x0020, SFGAO_CANCOPY); }
bool TNamespace::CanDelete() { return CachedAttribute(cvCanDelete, 0x0004, SFGAO_CANDELETE); }
bool TNamespace::CanLink() { return CachedAttribute(cvCanLink, 0x0080, SFGAO_CANLINK); }
bool TNamespace::CanMove() { return CachedAttribute(cvCanMove, 0x0040, SFGAO_CANMOVE); }
bool TNamespace::CanRename() { return CachedAttribute(cvCanRename, 0x0008, SFGAO_CANRENAME); }

bool TNamespace::IsCompressed() {
  if (!(FCache.Valid & cvCompressed)) {
    if (FindDataAttribute(kAttributeCompressed))
      FCache.Data.Answers |= 0x0400;
    else
      FCache.Data.Answers &= ~0x0400;
    FCache.Valid |= cvCompressed;
  }
  return FCache.Data.Answers & 0x0400;
}

std::u16string TNamespace::CreationTimeText() {
  if (!(FCache.Valid & cvCreationTime)) {
    // Must run before the text is built, so that the text shows the times read from disk. For an
    // item without find data an empty text is cached.
    RefreshFileTimes();
    FCache.Data.CreationTime = IsFileSystem() && ReadFindData() ? FileTimeToText(FFindData->ftCreationTime) : u"";
    FCache.Valid |= cvCreationTime;
  }
  return FCache.Data.CreationTime;
}

FILETIME TNamespace::CreationTime() {
  RefreshFileTimes();
  return ReadFindData() ? FFindData->ftCreationTime : FILETIME{0, 0};
}

bool TNamespace::IsDirectory() { return FindDataAttribute(FILE_ATTRIBUTE_DIRECTORY); }
bool TNamespace::IsDropTarget() { return IsDesktop() || HasAttributes(SFGAO_DROPTARGET); }

std::u16string TNamespace::Extension() { return WideExtractExtension(NameParseAddress()); }

std::u16string TNamespace::FindDataName() {
  if (!IsFileSystem() || !ReadFindData()) return {};
  return std::u16string(FFindData->cFileName, WideStrLength(FFindData->cFileName));
}

bool TNamespace::IsFileSystemAncestor() { return CachedAttribute(cvFileSysAncestor, 0x0200, SFGAO_FILESYSANCESTOR); }
bool TNamespace::IsFileSystem() { return CachedAttribute(cvFileSystem, 0x0001, SFGAO_FILESYSTEM); }

// Two stores are in play. FFileType holds the looked-up text and survives InvalidateCache, and the
// cache entry is refilled from it, so the shell is asked again only after Refresh has deleted
// FFileType.
std::u16string TNamespace::FileTypeText() {
  if (!(FCache.Valid & cvFileType)) {
    if (!FFileType) {
      FFileType = new std::u16string;
      SHFILEINFOW Info{};
      // With SHGFI_PIDL the first argument is read as an item list, not as a path, hence the cast.
      if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(FAbsolutePIDL), 0, &Info, sizeof Info, SHGFI_TYPENAME | SHGFI_PIDL))
        *FFileType = std::u16string(Info.szTypeName, WideStrLength(Info.szTypeName));
      if (FFileType->size() > 80) FFileType->resize(80);
      if (FFileType->empty()) {
        // When the shell has no type name, the extension serves: .txt loses its dot, is put in
        // upper case and gives "TXT File".
        std::u16string Ext = WideExtractExtension(NameForParsing());
        if (!Ext.empty()) Ext.erase(0, 1);
        for (auto& C : Ext) C = klv::platform::WideUpper(C);
        *FFileType = Ext + u" File";
      }
    }
    FCache.Data.FileType = *FFileType;
    FCache.Valid |= cvFileType;
  }
  return FCache.Data.FileType;
}

bool TNamespace::IsFolder() { return CachedAttribute(cvFolder, 0x0002, SFGAO_FOLDER); }
bool TNamespace::IsGhosted() { return CachedAttribute(cvGhosted, 0x0010, SFGAO_GHOSTED); }
// Not cached, like the other questions that call HasAttributes directly: each call asks the folder
// again.
bool TNamespace::HasPropertySheet() { return HasAttributes(SFGAO_HASPROPSHEET); }
bool TNamespace::HasSubFolder() { return HasAttributes(SFGAO_HASSUBFOLDER); }
bool TNamespace::IsHidden() { return FindDataAttribute(FILE_ATTRIBUTE_HIDDEN); }

std::u16string TNamespace::InfoTip() {
  IQueryInfo* Q = QueryInfo();
  if (!Q) return {};
  LPWSTR Tip = nullptr;
  if (Q->GetInfoTip(0, &Tip) != S_OK || !Tip) return {};
  std::u16string R(Tip, WideStrLength(Tip));
  // GetInfoTip hands its buffer over to the caller, so it is freed here after the copy.
  CoTaskMemFree(Tip);
  return R;
}

std::u16string TNamespace::AccessTimeText() {
  if (!(FCache.Valid & cvAccessTime)) {
    RefreshFileTimes();
    FCache.Data.AccessTime = IsFileSystem() && ReadFindData() ? FileTimeToText(FFindData->ftLastAccessTime) : u"";
    FCache.Valid |= cvAccessTime;
  }
  return FCache.Data.AccessTime;
}

FILETIME TNamespace::AccessTime() {
  RefreshFileTimes();
  return ReadFindData() ? FFindData->ftLastAccessTime : FILETIME{0, 0};
}

std::u16string TNamespace::WriteTimeText() {
  if (!(FCache.Valid & cvWriteTime)) {
    FCache.Data.WriteTime = IsFileSystem() && ReadFindData() ? FileTimeToText(FFindData->ftLastWriteTime) : u"";
    FCache.Valid |= cvWriteTime;
  }
  return FCache.Data.WriteTime;
}

FILETIME TNamespace::WriteTime() { return ReadFindData() ? FFindData->ftLastWriteTime : FILETIME{0, 0}; }

bool TNamespace::IsLink() { return CachedAttribute(cvLink, 0x0100, SFGAO_LINK); }
std::u16string TNamespace::NameAddressBar() { return DisplayName(SHGDN_FORADDRESSBAR); }
std::u16string TNamespace::NameAddressBarInFolder() { return DisplayName(SHGDN_FORADDRESSBAR | SHGDN_INFOLDER); }
std::u16string TNamespace::NameForEditing() { return DisplayName(SHGDN_FOREDITING); }
std::u16string TNamespace::NameForEditingInFolder() { return DisplayName(SHGDN_FOREDITING | SHGDN_INFOLDER); }

std::u16string TNamespace::NameForParsing() {
  // For the desktop the name comes from the physical desktop folder; that object itself goes on to
  // DisplayName, or it would call itself forever.
  if (IsDesktop() && PhysicalDesktopFolder() && PhysicalDesktopFolder() != this)
    return PhysicalDesktopFolder()->NameForParsing();
  return DisplayName(SHGDN_FORPARSING);
}

std::u16string TNamespace::NameForParsingInFolder() {
  if (IsDesktop() && PhysicalDesktopFolder() && PhysicalDesktopFolder() != this)
    return PhysicalDesktopFolder()->NameForParsingInFolder();
  return DisplayName(SHGDN_FORPARSING | SHGDN_INFOLDER);
}

// This name, NameNormal and NameParseAddress are cached; the other forms are asked for on each
// call.
std::u16string TNamespace::NameInFolder() {
  return CachedName(cvInFolderName, &TShellCacheData::InFolderName, SHGDN_INFOLDER);
}
std::u16string TNamespace::NameNormal() { return CachedName(cvNormalName, &TShellCacheData::NormalName, SHGDN_NORMAL); }
std::u16string TNamespace::NameParseAddress() {
  return CachedName(cvParsedName, &TShellCacheData::ParsedName, SHGDN_FORPARSING | SHGDN_FORADDRESSBAR);
}
std::u16string TNamespace::NameParseAddressInFolder() {
  return DisplayName(SHGDN_FORPARSING | SHGDN_FORADDRESSBAR | SHGDN_INFOLDER);
}

bool TNamespace::HasNewContent() { return HasAttributes(SFGAO_NEWCONTENT); }
bool TNamespace::IsNonEnumerated() { return HasAttributes(SFGAO_NONENUMERATED); }
bool TNamespace::IsNormal() { return FindDataAttribute(FILE_ATTRIBUTE_NORMAL); }
bool TNamespace::IsOffline() { return FindDataAttribute(kAttributeOffline); }
// Tests the shell's attribute, while IsReadOnly tests the bit in the file attributes, so the two
// need not agree.
bool TNamespace::IsReadOnlyItem() { return HasAttributes(SFGAO_READONLY); }
bool TNamespace::IsReadOnly() { return FindDataAttribute(FILE_ATTRIBUTE_READONLY); }
bool TNamespace::IsRemovable() { return HasAttributes(SFGAO_REMOVABLE); }

std::u16string TNamespace::SizeText() {
  if (IsFolder()) return {};
  if (!(FCache.Valid & cvSize)) {
    FCache.Data.Size = WideInsertThousandSeparators(WideIntToText(static_cast<int64_t>(FileSize())));
    FCache.Valid |= cvSize;
  }
  return FCache.Data.Size;
}

std::u16string TNamespace::SizeOnDiskText() {
  if (IsFolder()) return {};
  std::u16string Dir = WideExtractDirectory(NameForParsing());
  DWORD Spc = 0, Bps = 0, Free = 0, Total = 0;
  if (!Dir.empty() && WideDirectoryExists(Dir) && GetDiskFreeSpaceW(Dir.c_str(), &Spc, &Bps, &Free, &Total)) {
    uint64_t Cluster = uint64_t(Spc) * Bps;
    if (Cluster > 0) {
      // Rounds up to whole clusters: with 4096-byte clusters, 5000 bytes give (5000 + 4095) / 4096
      // = 2 clusters, so 8192. An empty file stays at 0.
      uint64_t Size = (FileSize() + Cluster - 1) / Cluster * Cluster;
      return WideInsertThousandSeparators(WideIntToText(static_cast<int64_t>(Size)));
    }
  }
  // Without a directory or a known cluster size the plain size is shown.
  return SizeText();
}

uint64_t TNamespace::FileSize() {
  if (!IsFileSystem() || !ReadFindData()) return 0;
  // The high half must be widened before the shift, or its bits would be lost: high 1 and low 5
  // give 4294967301.
  return (uint64_t(FFindData->nFileSizeHigh) << 32) | FFindData->nFileSizeLow;
}

std::u16string TNamespace::SizeKBText() {
  if (IsFolder()) return {};
  if (!(FCache.Valid & cvSizeKB)) {
    // Rounds down but never shows 0: 3000 bytes give 2 KB, while 500 bytes and an empty file both
    // give 1 KB.
    uint64_t KB = FileSize() / 1024;
    if (KB == 0) KB = 1;
    FCache.Data.SizeKB = WideInsertThousandSeparators(WideIntToText(static_cast<int64_t>(KB))) + u" KB";
    FCache.Valid |= cvSizeKB;
  }
  return FCache.Data.SizeKB;
}

bool TNamespace::IsShared() { return HasAttributes(SFGAO_SHARE); }

std::u16string TNamespace::ShortFileName() {
  if (!IsFileSystem() || !ReadFindData()) return {};
  // An empty alternate name means there is no separate short one. The long name in upper case then
  // stands in and may be longer than a short name can be.
  std::u16string S(FFindData->cAlternateFileName, WideStrLength(FFindData->cAlternateFileName));
  if (S.empty()) {
    S = std::u16string(FFindData->cFileName, WideStrLength(FFindData->cFileName));
    for (auto& C : S) C = klv::platform::WideUpper(C);
  }
  return S;
}

bool TNamespace::HasAnyChild() { return HasChildren(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN); }
bool TNamespace::IsSystem() { return FindDataAttribute(FILE_ATTRIBUTE_SYSTEM); }
bool TNamespace::IsTemporary() { return FindDataAttribute(FILE_ATTRIBUTE_TEMPORARY); }

// The letters come in a fixed order, so an archive file that is read-only gives AR, or ar when
// UpperCase is false.
std::u16string TNamespace::AttributeLetters(bool UpperCase) {
  std::u16string R;
  if (IsArchive()) R += u'A';
  if (IsHidden()) R += u'H';
  if (IsReadOnly()) R += u'R';
  if (IsSystem()) R += u'S';
  if (IsCompressed()) R += u'C';
  if (!UpperCase)
    for (auto& C : R) C = klv::platform::WideLower(C);
  return R;
}

std::u16string TNamespace::BuiltInColumnTitle(int32_t Column, const std::u16string& Passed) {
  if (Column == -1) Column = 0;
  // The caption table is read for 0 to 9 only; for other columns the caller gets its own text
  // back.
  if (Column < 0 || Column > 9) return Passed;
  return ShellColumnCaptions[Column];
}

bool TNamespace::IsFileObject() {
  // ReadFindData must stay first, as the tests after it read FFindData.
  return ReadFindData() && FFindData->cFileName[0] != 0 && FFindData->cFileName[0] != 8 && IsFileSystem();
}

std::u16string TNamespace::BuiltInColumnText(int32_t Column) {
  switch (Column) {
    case -1:
    case 0: return NameInFolder();
    case 1: return SizeKBText();
    case 2: return IsFileObject() ? FileTypeText() : u"System Folder";
    case 3: return WriteTimeText();
    case 4: return AttributeText();
    // Columns 5 to 9 have a built-in title but no built-in text.
    default: return {};
  }
}

namespace {
// Counts the columns whose title a details source answers (up to Limit), freeing each
// title the answer carries.
template <class TSource>
int32_t CountDetailColumns(TSource* Source, int32_t Limit) {
  // Stops at the first column that fails, so the index of that column is also the count of those
  // before it.
  int32_t N = 0;
  for (; N < Limit; ++N) {
    SHELLDETAILS D{};
    if (Source->GetDetailsOf(nullptr, N, &D) != S_OK) break;
    if (D.str.uType == STRRET_WSTR && D.str.pOleStr) CoTaskMemFree(D.str.pOleStr);
  }
  return N;
}
}  // namespace

// Goes through the sources in order: default column states, titles from Folder2, titles from
// ShellDetails, then the built-in columns. A zero from one leads on to the next, and the final
// count is cached.
int32_t TNamespace::ColumnCount() {
  if (FCache.Valid & cvColumnCount) return FCache.Data.ColumnCount;
  int32_t N = 0;
  if (IShellFolder2* F2 = Folder2()) {
    DWORD State;
    while (N < 200 && F2->GetDefaultColumnState(N, &State) == S_OK) ++N;
    // A source that answers for all 200 columns has shown no end, so its count is dropped and the
    // next source is tried.
    if (N == 200) N = 0;
    if (N == 0) {
      N = CountDetailColumns(F2, 200);
      if (N == 200) N = 0;
    }
  }
  // A details source that never fails is cut at 1000 columns, beyond any real folder.
  if (N == 0)
    if (IShellDetails* SD = ShellDetails()) N = CountDetailColumns(SD, 1000);
  if (N == 0) N = BuiltInColumnCount();
  FCache.Data.ColumnCount = N;
  FCache.Valid |= cvColumnCount;
  return N;
}

// Titles come from this object's own folder, as its children are the rows below them. DetailsText
// asks the parent, because there this object is the row.
std::u16string TNamespace::ColumnTitle(int32_t Column) {
  if (!IsValidColumn(Column)) return {};
  SHELLDETAILS D{};
  if (IShellFolder2* F2 = Folder2())
    if (F2->GetDetailsOf(nullptr, Column, &D) == S_OK) return StrRetToWide(D.str, nullptr);
  if (IShellDetails* SD = ShellDetails())
    if (SD->GetDetailsOf(nullptr, Column, &D) == S_OK) return StrRetToWide(D.str, nullptr);
  return BuiltInColumnTitle(Column);
}

TNamespaceColumnStates TNamespace::ColumnState(int32_t Column) {
  if (!IsValidColumn(Column)) return 0;
  DWORD S = 0;
  IShellFolder2* F2 = Folder2();
  // Without a state from the folder, a valid column counts as shown by default.
  if (!F2 || F2->GetDefaultColumnState(Column, &S) != S_OK) return 1 << csOnByDefault;
  TNamespaceColumnStates R = 0;
  // The low four bits hold the type as a number, not as flags, so they are compared whole: 3 is a
  // date, not string plus integer. A state of 0x13 gives csTypeDate and csOnByDefault.
  switch (S & 0xF) {
    case 1: R |= 1 << csTypeString; break;
    case 2: R |= 1 << csTypeInteger; break;
    case 3: R |= 1 << csTypeDate; break;
    default: break;
  }
  if (S & 0x10) R |= 1 << csOnByDefault;
  if (S & 0x20) R |= 1 << csSlow;
  if (S & 0x40) R |= 1 << csExtended;
  if (S & 0x80) R |= 1 << csSecondaryUI;
  if (S & 0x100) R |= 1 << csHidden;
  return R;
}

std::u16string TNamespace::DetailsText(int32_t Column) {
  // ParentFolder comes first because it creates FParent, which the later tests read. The column is
  // checked against the parent's columns, not this object's.
  if (!ParentFolder() || IsDesktop() || !FParent || !FParent->IsValidColumn(Column)) return {};
  SHELLDETAILS D{};
  if (IShellFolder2* F2 = ParentFolder2()) {
    if (F2->GetDetailsOf(FRelativePIDL, Column, &D) == S_OK) return StrRetToWide(D.str, FRelativePIDL);
    IShellDetails* SD = ParentShellDetails();
    if (!SD) return {};
    if (SD->GetDetailsOf(FRelativePIDL, Column, &D) == S_OK) return StrRetToWide(D.str, FRelativePIDL);
    return BuiltInColumnText(Column);
  }
  if (IShellDetails* SD = ParentShellDetails())
    return SD->GetDetailsOf(FRelativePIDL, Column, &D) == S_OK ? StrRetToWide(D.str, FRelativePIDL) : u"";
  return BuiltInColumnText(Column);
}

int32_t TNamespace::LookUpIcon(bool Open, int32_t SizeKind) {
  // Both ways lead to an index into the system image list; SHGetFileInfoW is asked only when
  // IShellIcon is missing or declines.
  if (IShellIcon* SI = ShellIcon()) {
    int Index = 0;
    if (SI->GetIconOf(FRelativePIDL, Open ? GIL_OPENICON : 0, &Index) == S_OK) return Index;
  }
  SHFILEINFOW Info{};
  UINT Flags = SHGFI_SYSICONINDEX | SHGFI_SHELLICONSIZE | SHGFI_PIDL;
  // Only SizeKind 1 asks for the large icon; other values give the small one.
  if (SizeKind != 1) Flags |= SHGFI_SMALLICON;
  if (Open) Flags |= SHGFI_OPENICON;
  if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(FAbsolutePIDL), 0, &Info, sizeof Info, Flags)) return Info.iIcon;
  return 0;
}

// With LookUp false the shell is not asked: the result is the cached index, or the initial one if
// none was stored. SizeKind matters only to the call that fills the cache, as later calls return
// that index for any size.
int32_t TNamespace::IconIndex(bool Open, int32_t SizeKind, bool LookUp) {
  if (!Open) {
    if (!(FCache.Valid & cvIconIndex) && LookUp) {
      FCache.Data.IconIndex = LookUpIcon(false, SizeKind);
      FCache.Valid |= cvIconIndex;
      SyncSysImages();
    }
    return FCache.Data.IconIndex;
  }
  if (!(FCache.Valid & cvOpenIconIndex) && LookUp) {
    int32_t I;
    // Children of the control panel use the closed icon for both states.
    if (FParent && FParent->IsControlPanel()) {
      I = LookUpIcon(false, SizeKind);
    } else {
      I = LookUpIcon(true, SizeKind);
      // LookUpIcon returns 0 on failure, so 0 is read as having no open icon and the closed one is
      // used.
      if (I == 0) I = LookUpIcon(false, SizeKind);
    }
    FCache.Data.OpenIconIndex = I;
    FCache.Valid |= cvOpenIconIndex;
    SyncSysImages();
  }
  return FCache.Data.OpenIconIndex;
}

int32_t TNamespace::OverlayIndex() {
  if (IsDesktop()) return FCache.Data.OverlayIndex;
  ParentFolder();
  // A negative index means unknown or none. There is no valid bit for it, so an item without an
  // overlay is asked about again on each call.
  if (FParent && FCache.Data.OverlayIndex < 0) {
    IShellIconOverlay* O = FParent->ShellIconOverlay();
    int Index = -1;
    if (!O || O->GetOverlayIndex(FRelativePIDL, &Index) != S_OK) Index = -1;
    FCache.Data.OverlayIndex = Index;
  }
  return FCache.Data.OverlayIndex;
}

// ---------------------------------------------------------------------------------------
// Actions

IEnumIDList* TNamespace::OpenChildren(bool Folders, bool NonFolders, bool IncludeHidden) {
  // Keeps the system from showing its own error boxes while the folder is opened, such as for a
  // drive without a disk. The old mode is put back on each return.
  UINT OldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  TScopeExit Restore([&] { SetErrorMode(OldMode); });
  IShellFolder* F = Folder();
  if (!F) return nullptr;
  DWORD Flags = (Folders ? SHCONTF_FOLDERS : 0) | (NonFolders ? SHCONTF_NONFOLDERS : 0) |
                (IncludeHidden ? SHCONTF_INCLUDEHIDDEN : 0);
  IEnumIDList* Enum = nullptr;
  // S_FALSE is a success code that comes without an enumerator, so the test is for S_OK exactly.
  // The caller must release the enumerator it gets.
  if (F->EnumObjects(nullptr, Flags, &Enum) != S_OK || !Enum) return nullptr;
  return Enum;
}

bool TNamespace::ListChildren(bool Folders, bool NonFolders, bool IncludeHidden, klv::platform::shell::ChildList& Out) {
  IEnumIDList* Enum = OpenChildren(Folders, NonFolders, IncludeHidden);
  if (!Enum) return false;
  TScopeExit ReleaseEnum([&] { Enum->Release(); });
  // When this succeeds, Out is taken as complete and the loop below is skipped.
  if (klv::platform::shell::TakeEnumeratedChildren(Enum, Out)) return true;
  // Another kind of enumerator: its children one by one.
  LPITEMIDLIST Child = nullptr;
  ULONG Fetched = 0;
  while (Enum->Next(1, &Child, &Fetched) == S_OK && Fetched == 1) {
    Out.Add(Child);
    // Freed in the loop, unlike in EnumerateChildren, where the callback is given the child for
    // good.
    CoTaskMemFree(Child);
  }
  return true;
}

// Hands each child to Callback, which must free or keep it; nothing here frees it, whatever the
// callback returns. The result counts the children for which it returned true, and Node is only
// passed through.
int32_t TNamespace::EnumerateChildren(bool Folders, bool NonFolders, bool IncludeHidden,
                                      const TNamespaceEnumCallback& Callback, void* Node) {
  if (!Callback) return 0;
  IEnumIDList* Enum = OpenChildren(Folders, NonFolders, IncludeHidden);
  if (!Enum) return 0;
  TScopeExit ReleaseEnum([&] { Enum->Release(); });
  int32_t Count = 0;
  bool Terminate = false;
  LPITEMIDLIST Child = nullptr;
  ULONG Fetched = 0;
  // Terminate is tested before Next, so no further child is fetched that would then have no owner.
  while (!Terminate && Enum->Next(1, &Child, &Fetched) == S_OK && Fetched == 1) {
    if (Callback(Child, this, Node, Terminate)) ++Count;
    Child = nullptr;
  }
  return Count;
}

bool TNamespace::HasChildren(DWORD Flags) {
  // Answered without listing, so the bin reports children even when it is empty.
  if (IsRecycleBin()) return true;
  if (!IsFolder()) return false;
  IShellFolder* F = Folder();
  if (!F) return false;
  IEnumIDList* Enum = nullptr;
  if (F->EnumObjects(nullptr, Flags, &Enum) != S_OK || !Enum) return false;
  LPITEMIDLIST Child = nullptr;
  ULONG Fetched = 0;
  // One child is enough for a yes, so the folder is not listed any further.
  bool Any = Enum->Next(1, &Child, &Fetched) == S_OK && Fetched == 1;
  if (Any && Child) CoTaskMemFree(Child);
  Enum->Release();
  return Any;
}

bool TNamespace::ShellExecute(const std::u16string& WorkingFolder, const std::u16string& Parameters, bool AllowFolders,
                              bool AllowFolderShortcuts) {
  if (!AllowFolders && IsFolder()) return false;
  if (!AllowFolderShortcuts && IsLink()) {
    // The shortcut is read to learn its target: one that leads to an existing directory is
    // refused.
    TVxShellLink Link(nullptr);
    Link.LoadShortcut(NameParseAddress());
    if (WideDirectoryExists(Link.TargetPath)) return false;
  }
  // A working folder that does not exist is replaced by the directory of the item itself.
  std::u16string Dir = WideDirectoryExists(WorkingFolder) ? WorkingFolder : WideExtractDirectory(NameParseAddress());
  SHELLEXECUTEINFOW Info{};
  Info.cbSize = sizeof Info;
  // SEE_MASK_INVOKEIDLIST lets the shell start the item from lpIDList, so no path is needed.
  // SEE_MASK_NOCLOSEPROCESS leaves the process handle to this code, which has to close it below.
  Info.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS;
  Info.hwnd = Application ? Application->GetHandle() : nullptr;
  Info.lpIDList = FAbsolutePIDL;
  Info.lpParameters = Parameters.empty() ? nullptr : Parameters.c_str();
  Info.lpDirectory = Dir.empty() ? nullptr : Dir.c_str();
  Info.nShow = SW_SHOWNORMAL;
  BOOL R = ShellExecuteExW(&Info);
  if (Info.hProcess) CloseHandle(Info.hProcess);
  return R != 0;
}

// Renames through the parent folder and, on success, swaps in a PIDL that ends in the new item. A
// failure at any step before the swap leaves the object with its old PIDL.
bool TNamespace::Rename(const std::u16string& NewName) {
  if (!CanRename()) return false;
  IShellFolder* PF = ParentFolder();
  if (!PF) return false;
  // An existing item of that name is never replaced.
  if (NewName.empty() || NewName.find(WidePathDelim) != std::u16string::npos) return false;
  std::u16string Own = NameForParsing();
  // Only a name that starts as an absolute path can be checked on disk; for other items SetNameOf
  // alone decides.
  if (!Own.empty() && Own[0] == WidePathDelim) {
    std::u16string Target = WideExtractDirectory(Own);
    Target = WideAddTrailingBackslash(Target) + NewName;
    // With an unchanged name the check would find the item itself and refuse it as taken.
    if (Target != Own) {
      auto Native = klv::platform::Utf16ToUtf8(Target);
      struct stat St;
      // lstat does not follow links, so a symbolic link whose target is missing still counts as a
      // taken name.
      if (!Native || lstat(Native->c_str(), &St) == 0) return false;
    }
  }
  TCursor Saved = Screen ? Screen->GetCursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  TScopeExit RestoreCursor([&] {
    if (Screen) Screen->SetCursor(Saved);
  });
  LPITEMIDLIST Copy = PIDLMgr()->CopyPIDL(FRelativePIDL);
  LPITEMIDLIST NewPIDL = nullptr;
  HRESULT R = PF->SetNameOf(nullptr, Copy, NewName.c_str(), SHGDN_INFOLDER | SHGDN_FORPARSING, &NewPIDL);
  PIDLMgr()->FreePIDL(Copy);
  if (R != S_OK || !NewPIDL) return false;
  uint16_t CB;
  LPITEMIDLIST Item;
  // Cuts off the last item for a moment, so that the append joins the parent part with the new
  // item: a/b/old is cut to a/b and gives a/b/new.
  TPIDLManager::CutLastItem(FAbsolutePIDL, CB, Item);
  LPITEMIDLIST Joined = PIDLMgr()->AppendPIDL(FAbsolutePIDL, NewPIDL);
  // Puts back the two bytes saved by the cut. This comes before the null test, so a failed append
  // still leaves the old list whole.
  std::memcpy(Item, &CB, 2);
  CoTaskMemFree(NewPIDL);
  if (!Joined) return false;
  if (FState & nsFreePIDL) CoTaskMemFree(FAbsolutePIDL);
  FAbsolutePIDL = Joined;
  FRelativePIDL = TPIDLManager::IsDesktopPIDL(Joined) ? Joined : TPIDLManager::LastItem(Joined);
  // The joined list was allocated here, so this object must free it, even if the earlier list
  // belonged to someone else.
  FState |= nsFreePIDL;
  return true;
}

// Clears values and valid bits together. The find data, FFileType and the interfaces stay; Refresh
// drops those too.
void TNamespace::InvalidateCache() { FCache = TShellCacheRec{}; }

void TNamespace::Refresh(bool KeepIconIndices) {
  int32_t Icon = -1, OpenIcon = -1;
  bool HadIcon = false, HadOpen = false;
  if (!KeepIconIndices) {
    FState &= ~(nsThreadIconPending | nsThreadIconLoaded);
  } else {
    // Saved before InvalidateCache wipes them, and put back at the end only if they were valid.
    // The thread flags also stay in this case, so they still match the kept index.
    HadIcon = FCache.Valid & cvIconIndex;
    HadOpen = FCache.Valid & cvOpenIconIndex;
    Icon = FCache.Data.IconIndex;
    OpenIcon = FCache.Data.OpenIconIndex;
  }
  InvalidateCache();
  // An owned parent may hold a folder opened earlier, so it is deleted and ParentFolder makes a
  // new one when needed. A parent given from outside is kept.
  if (FState & nsOwnsParent) {
    delete FParent;
    FParent = nullptr;
    FState &= ~nsOwnsParent;
  }
  ReleaseAndClear(FDropTarget);
  ReleaseAndClear(FShellDetails);
  ReleaseAndClear(FShellIconOverlay);
  ReleaseAndClear(FFolder);
  ReleaseAndClear(FFolder2);
  // Items right below the desktop take their find data from the physical desktop folder first, so
  // that one is refreshed as well. The test against this ends the recursion there.
  if (FParent && FParent->IsDesktop() && PhysicalDesktopFolder() && PhysicalDesktopFolder() != this)
    PhysicalDesktopFolder()->Refresh(false);
  delete FFindData;
  FFindData = nullptr;
  delete FFileType;
  FFileType = nullptr;
  // An earlier no for these two interfaces is forgotten, so they are asked for again.
  FState |= nsMayHaveDetails | nsMayHaveFolder2;
  ReleaseAndClear(FQueryInfo);
  ReleaseAndClear(FShellIcon);
  if (KeepIconIndices) {
    if (HadIcon) {
      FCache.Data.IconIndex = Icon;
      FCache.Valid |= cvIconIndex;
    }
    if (HadOpen) {
      FCache.Data.OpenIconIndex = OpenIcon;
      FCache.Valid |= cvOpenIconIndex;
    }
  }
}

// Looks the item up again in its parent and takes the PIDL found there. If it is not found, the
// old PIDL and the cached answers stay as they are.
void TNamespace::ReacquirePIDL(bool Folders, bool NonFolders, bool IncludeHidden) {
  if (IsDesktop()) return;
  ParentFolder();
  if (!FParent) return;
  LPITEMIDLIST Found = nullptr;
  if (!IsFolder()) {
    // A file is looked up by its name, not by listing a folder of any size.
    std::u16string Name = DisplayName(SHGDN_INFOLDER | SHGDN_FORPARSING);
    IShellFolder* PF = FParent->Folder();
    ULONG Eaten = 0;
    // The parsed list is relative to the parent folder, like a child from the listing below, so
    // both branches can share the join at the end.
    if (PF && !Name.empty() && PF->ParseDisplayName(nullptr, nullptr, Name.data(), &Eaten, &Found, nullptr) != S_OK)
      Found = nullptr;
  } else {
    FParent->EnumerateChildren(
        Folders, NonFolders, IncludeHidden,
        [&](LPITEMIDLIST Child, TNamespace*, void*, bool& Stop) {
          if (!Found && ComparePIDL(Child, 0) == 0) {
            // The callback owns each child: the match is kept until after the join, and the others
            // are freed at once.
            Found = Child;
            Stop = true;
            return true;
          }
          CoTaskMemFree(Child);
          return false;
        },
        nullptr);
  }
  if (!Found) return;
  // Must come before Refresh, which deletes an owned parent and with it the PIDL used here.
  LPITEMIDLIST Joined = PIDLMgr()->AppendPIDL(FParent->AbsolutePIDL(), Found);
  CoTaskMemFree(Found);
  if (!Joined) return;
  if (FState & nsFreePIDL) CoTaskMemFree(FAbsolutePIDL);
  FAbsolutePIDL = Joined;
  FRelativePIDL = TPIDLManager::LastItem(Joined);
  FState |= nsFreePIDL;
  // The cached answers describe the old PIDL, so all are dropped, the icon indices included.
  Refresh(false);
}

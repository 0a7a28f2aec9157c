// The shell (shell32) over the Linux file system: files dropped on windows, item-identifier lists, the namespace
// folders and their enumerators, display names and attributes, file information and
// icons, shortcuts (symbolic links), change notification, ShellExecuteEx.
//
// The namespace:
//   Desktop (the empty PIDL, a virtual folder named like $XDG_DESKTOP_DIR)
//     Home      ($HOME)
//     Computer  ("/" and the mounts of /proc/self/mountinfo)
//     Trash     ($XDG_DATA_HOME/Trash/files, items under their original names)
//     ... the entries of the desktop folder
// Every item of a PIDL is one shell item (u16 cb, then the layout of
// klv::platform::shell::ItemHeader and the name's raw bytes); a file-system item names
// one component of the path below its parent. Items hold no stat data, so a stored PIDL
// stays valid across runs; every PIDL handed in is validated before use.
//
// Texts are UTF-16. A file name that is not UTF-8 keeps its bytes: each byte that does
// not decode becomes one of U+DC80..U+DCFF (U+DC00 + the byte) and goes back to it. "\" is an ordinary
// name character; the path separator is "/".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32_com.h"
#include "platform/win32_kernel.h"
#include "platform/win32_types.h"

// ---------------------------------------------------------------------------------------
// The shell's part of dropping files on a window: WM_DROPFILES carries an HDROP in its
// WPARAM; the window reads the files with DragQueryFile and releases the drop with
// DragFinish. Windows take dropped files after DragAcceptFiles.

KLV_DECLARE_HANDLE(HDROP);

// Sets or clears WS_EX_ACCEPTFILES on the window.
void DragAcceptFiles(HWND Hwnd, BOOL Accept);
// File Index's name (Windows-1251) into Buffer (at most Size bytes with the NUL); returns
// the length copied without the NUL. Index 0xFFFFFFFF returns the number of files; a null
// Buffer returns the length the name needs (without the NUL). 0 for an unknown drop.
UINT DragQueryFile(HDROP Drop, UINT Index, LPSTR Buffer, UINT Size);
// Where the files were dropped, in the client coordinates of the window; FALSE when that
// is outside its client area.
BOOL DragQueryPoint(HDROP Drop, POINT* Point);
// Releases the drop; its handle is invalid afterwards.
void DragFinish(HDROP Drop);

// ---------------------------------------------------------------------------------------
// Item-identifier lists.

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;     // size of the item, these two bytes included
  BYTE abID[1];  // cb - 2 bytes of the provider's data
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
using LPSHITEMID = SHITEMID*;
using LPCSHITEMID = const SHITEMID*;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using PITEMID_CHILD = ITEMIDLIST*;
using PCUITEMID_CHILD = const ITEMIDLIST*;
using PCUITEMID_CHILD_ARRAY = const ITEMIDLIST* const*;

// The shell's task allocator (the same heap as CoTaskMemAlloc); counted.
HRESULT SHGetMalloc(LPMALLOC* Malloc);

// Identifier-list helpers (blocks from the task allocator).
UINT ILGetSize(LPCITEMIDLIST Pidl);          // with the terminator; 0 for null
LPITEMIDLIST ILGetNext(LPCITEMIDLIST Pidl);  // the next item, null at the terminator
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST Pidl);
BOOL ILRemoveLastID(LPITEMIDLIST Pidl);
LPITEMIDLIST ILClone(LPCITEMIDLIST Pidl);
LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST Pidl);
LPITEMIDLIST ILCombine(LPCITEMIDLIST Parent, LPCITEMIDLIST Child);
void ILFree(LPITEMIDLIST Pidl);
BOOL ILIsEmpty(LPCITEMIDLIST Pidl);
// Both absolute: the same item (names compared byte for byte, kinds and flags too).
BOOL ILIsEqual(LPCITEMIDLIST Pidl1, LPCITEMIDLIST Pidl2);
// Child lies inside Parent (Immediate: directly inside). A PIDL lies inside itself
// only when Immediate is false.
BOOL ILIsParent(LPCITEMIDLIST Parent, LPCITEMIDLIST Child, BOOL Immediate);
LPITEMIDLIST ILCreateFromPathW(LPCWSTR Path);
BOOL SHGetPathFromIDListW(LPCITEMIDLIST Pidl, LPWSTR Path);  // Path holds MAX_PATH
BOOL SHGetPathFromIDListA(LPCITEMIDLIST Pidl, LPSTR Path);   // Windows-1251; fails for names it cannot hold

// ---------------------------------------------------------------------------------------
// Display names.

constexpr UINT STRRET_WSTR = 0;
constexpr UINT STRRET_OFFSET = 1;
constexpr UINT STRRET_CSTR = 2;
struct STRRET {
  UINT uType;
  union {
    LPWSTR pOleStr;  // STRRET_WSTR: task allocator text, freed by the receiver
    UINT uOffset;    // STRRET_OFFSET: 8-bit text at this offset into the item
    char cStr[260];  // STRRET_CSTR: 8-bit text (Windows-1251)
  };
};
using LPSTRRET = STRRET*;
// Takes the text out of a STRRET (freeing pOleStr). Pidl is the item for the offset form.
HRESULT StrRetToBufW(STRRET* Str, LPCITEMIDLIST Pidl, LPWSTR Buf, UINT Size);
HRESULT StrRetToStrW(STRRET* Str, LPCITEMIDLIST Pidl, LPWSTR* Out);  // Out: task allocator

constexpr DWORD SHGDN_NORMAL = 0x0000;
constexpr DWORD SHGDN_INFOLDER = 0x0001;
constexpr DWORD SHGDN_FOREDITING = 0x1000;
constexpr DWORD SHGDN_FORADDRESSBAR = 0x4000;
constexpr DWORD SHGDN_FORPARSING = 0x8000;

// Enumeration flags.
constexpr DWORD SHCONTF_FOLDERS = 0x0020;
constexpr DWORD SHCONTF_NONFOLDERS = 0x0040;
constexpr DWORD SHCONTF_INCLUDEHIDDEN = 0x0080;

// Attributes.
constexpr ULONG SFGAO_CANCOPY = 0x00000001;
constexpr ULONG SFGAO_CANMOVE = 0x00000002;
constexpr ULONG SFGAO_CANLINK = 0x00000004;
constexpr ULONG SFGAO_CANRENAME = 0x00000010;
constexpr ULONG SFGAO_CANDELETE = 0x00000020;
constexpr ULONG SFGAO_HASPROPSHEET = 0x00000040;
constexpr ULONG SFGAO_DROPTARGET = 0x00000100;
constexpr ULONG SFGAO_CAPABILITYMASK = 0x00000177;
constexpr ULONG SFGAO_LINK = 0x00010000;
constexpr ULONG SFGAO_SHARE = 0x00020000;
constexpr ULONG SFGAO_READONLY = 0x00040000;
constexpr ULONG SFGAO_GHOSTED = 0x00080000;
constexpr ULONG SFGAO_HIDDEN = 0x00080000;
constexpr ULONG SFGAO_NONENUMERATED = 0x00100000;
constexpr ULONG SFGAO_NEWCONTENT = 0x00200000;
constexpr ULONG SFGAO_STREAM = 0x00400000;
constexpr ULONG SFGAO_VALIDATE = 0x01000000;
constexpr ULONG SFGAO_REMOVABLE = 0x02000000;
constexpr ULONG SFGAO_COMPRESSED = 0x04000000;
constexpr ULONG SFGAO_BROWSABLE = 0x08000000;
constexpr ULONG SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr ULONG SFGAO_FOLDER = 0x20000000;
constexpr ULONG SFGAO_FILESYSTEM = 0x40000000;
constexpr ULONG SFGAO_HASSUBFOLDER = 0x80000000;

// SetNameOf's flags (0xE0 in the explorer: SHGDN_INFOLDER | SHGDN_FOREDITING variants are
// accepted, the new name is always one component in the same folder).

// ---------------------------------------------------------------------------------------
// Folder and enumeration interfaces.

class IEnumIDList : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{000214F2-0000-0000-C000-000000000046}");
  // Hands out up to Count child PIDLs (single items, task allocator); S_FALSE at the end.
  virtual HRESULT Next(ULONG Count, LPITEMIDLIST* Items, ULONG* Fetched) = 0;
  virtual HRESULT Skip(ULONG Count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumIDList** Copy) = 0;
};
using LPENUMIDLIST = IEnumIDList*;

class IShellFolder : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{000214E6-0000-0000-C000-000000000046}");
  // Names relative to this folder; the desktop also takes absolute paths, "~", file://
  // URIs and "::{GUID}" names. Attributes (when given) is the in-out SFGAO mask.
  virtual HRESULT ParseDisplayName(HWND Owner, LPBC BindCtx, LPWSTR DisplayName, ULONG* Eaten, LPITEMIDLIST* Pidl,
                                   ULONG* Attributes) = 0;
  virtual HRESULT EnumObjects(HWND Owner, DWORD Flags, IEnumIDList** Enum) = 0;
  // Pidl relative to this folder, one or more items; Iid IShellFolder (or IShellFolder2).
  virtual HRESULT BindToObject(LPCITEMIDLIST Pidl, LPBC BindCtx, REFIID Iid, void** Out) = 0;
  virtual HRESULT BindToStorage(LPCITEMIDLIST Pidl, LPBC BindCtx, REFIID Iid, void** Out) = 0;
  // HRESULT whose code (low word, signed) is -1, 0 or 1; lParam's low word the column.
  virtual HRESULT CompareIDs(LPARAM Column, LPCITEMIDLIST Pidl1, LPCITEMIDLIST Pidl2) = 0;
  virtual HRESULT CreateViewObject(HWND Owner, REFIID Iid, void** Out) = 0;
  // The attributes all items share, ANDed into *InOut (which keeps only asked bits).
  // A failure leaves *InOut 0.
  virtual HRESULT GetAttributesOf(UINT Count, LPCITEMIDLIST* Pidls, ULONG* InOut) = 0;
  virtual HRESULT GetUIObjectOf(HWND Owner, UINT Count, LPCITEMIDLIST* Pidls, REFIID Iid, UINT* Reserved,
                                void** Out) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST Pidl, DWORD Flags, STRRET* Name) = 0;
  // Renames the child; never replaces an existing item (fails with
  // HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)). *NewPidl gets the new child item.
  virtual HRESULT SetNameOf(HWND Owner, LPCITEMIDLIST Pidl, LPCWSTR Name, DWORD Flags, LPITEMIDLIST* NewPidl) = 0;
};
using LPSHELLFOLDER = IShellFolder*;

struct SHCOLUMNID {
  GUID fmtid;
  DWORD pid;
};
struct SHELLDETAILS {
  int fmt;
  int cxChar;
  STRRET str;
};
constexpr DWORD SHCOLSTATE_TYPE_STR = 0x1;
constexpr DWORD SHCOLSTATE_TYPE_INT = 0x2;
constexpr DWORD SHCOLSTATE_TYPE_DATE = 0x3;
constexpr DWORD SHCOLSTATE_ONBYDEFAULT = 0x10;
constexpr DWORD SHCOLSTATE_SLOW = 0x20;
constexpr DWORD SHCOLSTATE_EXTENDED = 0x40;
constexpr DWORD SHCOLSTATE_SECONDARYUI = 0x80;
constexpr DWORD SHCOLSTATE_HIDDEN = 0x100;

class IShellFolder2 : public virtual IShellFolder {
 public:
  static constexpr GUID IID = GUID::Parse("{93F2F68C-1D1B-11D3-A30E-00C04F79ABD1}");
  virtual HRESULT GetDefaultSearchGUID(GUID* Guid) = 0;
  virtual HRESULT EnumSearches(IUnknown** Enum) = 0;
  virtual HRESULT GetDefaultColumn(DWORD Reserved, ULONG* Sort, ULONG* Display) = 0;
  virtual HRESULT GetDefaultColumnState(UINT Column, DWORD* Flags) = 0;
  virtual HRESULT GetDetailsEx(LPCITEMIDLIST Pidl, const SHCOLUMNID* Scid, void* Value) = 0;
  // Pidl null: the column's title. Columns: 0 name, 1 size, 2 type, 3 modified.
  virtual HRESULT GetDetailsOf(LPCITEMIDLIST Pidl, UINT Column, SHELLDETAILS* Details) = 0;
  virtual HRESULT MapColumnToSCID(UINT Column, SHCOLUMNID* Scid) = 0;
};

class IShellDetails : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{000214EC-0000-0000-C000-000000000046}");
  virtual HRESULT GetDetailsOf(LPCITEMIDLIST Pidl, UINT Column, SHELLDETAILS* Details) = 0;
  virtual HRESULT ColumnClick(UINT Column) = 0;
};

constexpr UINT GIL_OPENICON = 0x1;
constexpr UINT GIL_FORSHELL = 0x2;
class IShellIcon : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{000214E5-0000-0000-C000-000000000046}");
  // The index in the system image lists (the same index in both sizes).
  virtual HRESULT GetIconOf(LPCITEMIDLIST Pidl, UINT Flags, int* IconIndex) = 0;
};

class IShellIconOverlay : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{7D688A70-C613-11D0-999B-00C04FD655E1}");
  // The overlay index (1-based; 1 is the link emblem); S_FALSE when the item has none.
  virtual HRESULT GetOverlayIndex(LPCITEMIDLIST Pidl, int* Index) = 0;
  virtual HRESULT GetOverlayIconIndex(LPCITEMIDLIST Pidl, int* IconIndex) = 0;
};

class IQueryInfo : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{00021500-0000-0000-C000-000000000046}");
  virtual HRESULT GetInfoTip(DWORD Flags, LPWSTR* Tip) = 0;  // Tip: task allocator
  virtual HRESULT GetInfoFlags(DWORD* Flags) = 0;
};

// Context menus: a folder's GetUIObjectOf gives the menu of its items
// (platform/ShellContextMenu.h says which verbs it holds).
constexpr UINT CMF_NORMAL = 0x0;
constexpr UINT CMF_DEFAULTONLY = 0x1;
constexpr UINT CMF_EXPLORE = 0x4;
constexpr UINT CMF_CANRENAME = 0x10;
constexpr UINT CMF_EXTENDEDVERBS = 0x100;
constexpr UINT GCS_VERBA = 0x0;
constexpr UINT GCS_HELPTEXTA = 0x1;
constexpr UINT GCS_VERBW = 0x4;
constexpr UINT GCS_HELPTEXTW = 0x5;
constexpr DWORD CMIC_MASK_UNICODE = 0x4000;
struct CMINVOKECOMMANDINFO {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  LPCSTR lpVerb;  // an offset (below 0x10000) or a verb
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  DWORD dwHotKey;
  HANDLE hIcon;
};
struct CMINVOKECOMMANDINFOEX {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  DWORD dwHotKey;
  HANDLE hIcon;
  LPCSTR lpTitle;
  LPCWSTR lpVerbW;
  LPCWSTR lpParametersW;
  LPCWSTR lpDirectoryW;
  LPCWSTR lpTitleW;
  POINT ptInvoke;
};
class IContextMenu : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{000214E4-0000-0000-C000-000000000046}");
  virtual HRESULT QueryContextMenu(HMENU Menu, UINT Index, UINT First, UINT Last, UINT Flags) = 0;
  virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* Info) = 0;
  virtual HRESULT GetCommandString(UINT_PTR Command, UINT Type, UINT* Reserved, LPSTR Name, UINT Max) = 0;
};
class IContextMenu2 : public virtual IContextMenu {
 public:
  static constexpr GUID IID = GUID::Parse("{000214F4-0000-0000-C000-000000000046}");
  virtual HRESULT HandleMenuMsg(UINT Msg, WPARAM WParam, LPARAM LParam) = 0;
};
class IContextMenu3 : public virtual IContextMenu2 {
 public:
  static constexpr GUID IID = GUID::Parse("{BCFCE0A0-EC17-11D0-8D10-00A0C90F2719}");
  virtual HRESULT HandleMenuMsg2(UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT* Result) = 0;
};
// Identifiers of the data-object and drop-target interfaces, asked of GetUIObjectOf
// (answered E_NOINTERFACE for now).
inline constexpr GUID IID_IDataObject = GUID::Parse("{0000010E-0000-0000-C000-000000000046}");
inline constexpr GUID IID_IDropTarget = GUID::Parse("{00000122-0000-0000-C000-000000000046}");

inline constexpr GUID IID_IShellFolder = IShellFolder::IID;
inline constexpr GUID IID_IShellFolder2 = IShellFolder2::IID;
inline constexpr GUID IID_IEnumIDList = IEnumIDList::IID;
inline constexpr GUID IID_IShellDetails = IShellDetails::IID;
inline constexpr GUID IID_IShellIcon = IShellIcon::IID;
inline constexpr GUID IID_IShellIconOverlay = IShellIconOverlay::IID;
inline constexpr GUID IID_IQueryInfo = IQueryInfo::IID;
inline constexpr GUID IID_IContextMenu = IContextMenu::IID;
inline constexpr GUID IID_IContextMenu2 = IContextMenu2::IID;
inline constexpr GUID IID_IContextMenu3 = IContextMenu3::IID;
inline constexpr GUID IID_IPersistFile = IPersistFile::IID;

HRESULT SHGetDesktopFolder(IShellFolder** Folder);

// ---------------------------------------------------------------------------------------
// Special folders. The desktop's virtual items answer "::{GUID}" names for parsing.

constexpr int CSIDL_DESKTOP = 0x00;
constexpr int CSIDL_INTERNET = 0x01;
constexpr int CSIDL_PROGRAMS = 0x02;
constexpr int CSIDL_CONTROLS = 0x03;
constexpr int CSIDL_PRINTERS = 0x04;
constexpr int CSIDL_PERSONAL = 0x05;  // XDG Documents
constexpr int CSIDL_FAVORITES = 0x06;
constexpr int CSIDL_STARTUP = 0x07;
constexpr int CSIDL_RECENT = 0x08;
constexpr int CSIDL_SENDTO = 0x09;
constexpr int CSIDL_BITBUCKET = 0x0A;  // the Trash
constexpr int CSIDL_STARTMENU = 0x0B;
constexpr int CSIDL_MYMUSIC = 0x0D;           // XDG Music
constexpr int CSIDL_MYVIDEO = 0x0E;           // XDG Videos
constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;  // XDG Desktop
constexpr int CSIDL_DRIVES = 0x11;            // Computer
constexpr int CSIDL_NETWORK = 0x12;
constexpr int CSIDL_NETHOOD = 0x13;
constexpr int CSIDL_FONTS = 0x14;
constexpr int CSIDL_TEMPLATES = 0x15;      // XDG Templates
constexpr int CSIDL_APPDATA = 0x1A;        // $XDG_CONFIG_HOME
constexpr int CSIDL_LOCAL_APPDATA = 0x1C;  // $XDG_DATA_HOME
constexpr int CSIDL_HISTORY = 0x22;
constexpr int CSIDL_MYPICTURES = 0x27;  // XDG Pictures
constexpr int CSIDL_PROFILE = 0x28;     // $HOME
constexpr int CSIDL_FLAG_CREATE = 0x8000;
// Network, Printers, Control Panel, History, Favorites and the others without a Linux
// counterpart answer E_FAIL and no PIDL.
HRESULT SHGetSpecialFolderLocation(HWND Owner, int Csidl, LPITEMIDLIST* Pidl);
BOOL SHGetSpecialFolderPathW(HWND Owner, LPWSTR Path, int Csidl, BOOL Create);

// "::{GUID}" names of the desktop's virtual items and of the Documents folder.
inline constexpr char16_t kShellNameComputer[] = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";
inline constexpr char16_t kShellNameTrash[] = u"::{645FF040-5081-101B-9F08-00AA002F954E}";
inline constexpr char16_t kShellNameHome[] = u"::{59031A47-3F72-44A7-89C5-5595FE6B30EE}";
inline constexpr char16_t kShellNameDocuments[] = u"::{450D8FBA-AD25-11D0-98A8-0800361B1103}";

// ---------------------------------------------------------------------------------------
// File information and icons.

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[MAX_PATH];
  WCHAR szTypeName[80];
};
struct SHFILEINFOA {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  CHAR szDisplayName[MAX_PATH];
  CHAR szTypeName[80];
};
constexpr UINT SHGFI_LARGEICON = 0x0;
constexpr UINT SHGFI_SMALLICON = 0x1;
constexpr UINT SHGFI_OPENICON = 0x2;
constexpr UINT SHGFI_SHELLICONSIZE = 0x4;
constexpr UINT SHGFI_PIDL = 0x8;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x10;
constexpr UINT SHGFI_ADDOVERLAYS = 0x20;
constexpr UINT SHGFI_OVERLAYINDEX = 0x40;
constexpr UINT SHGFI_ICON = 0x100;
constexpr UINT SHGFI_DISPLAYNAME = 0x200;
constexpr UINT SHGFI_TYPENAME = 0x400;
constexpr UINT SHGFI_ATTRIBUTES = 0x800;
constexpr UINT SHGFI_ICONLOCATION = 0x1000;
constexpr UINT SHGFI_EXETYPE = 0x2000;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;
constexpr UINT SHGFI_LINKOVERLAY = 0x8000;
constexpr UINT SHGFI_SELECTED = 0x10000;
constexpr UINT SHGFI_ATTR_SPECIFIED = 0x20000;
// Path is a PIDL (cast to LPCWSTR) with SHGFI_PIDL. With SHGFI_SYSICONINDEX the answer is
// the handle of the system image list of the asked size (as DWORD_PTR), else non-zero
// on success. SHGFI_USEFILEATTRIBUTES works from the name and FileAttributes alone.
DWORD_PTR SHGetFileInfoW(LPCWSTR Path, DWORD FileAttributes, SHFILEINFOW* Info, UINT InfoSize, UINT Flags);
DWORD_PTR SHGetFileInfoA(LPCSTR Path, DWORD FileAttributes, SHFILEINFOA* Info, UINT InfoSize, UINT Flags);

constexpr int SHGDFIL_FINDDATA = 1;
// Folder: the item's parent folder; Pidl: the child. Data: WIN32_FIND_DATAW of Size bytes
// (sizeof WIN32_FIND_DATAW), filled by statx of the item.
HRESULT SHGetDataFromIDListW(IShellFolder* Folder, LPCITEMIDLIST Pidl, int Format, void* Data, int Size);

// Loads (Restore FALSE) or reloads in place (TRUE) the system image lists: indexes
// handed out stay valid, their images are drawn again from the current icon theme.
BOOL FileIconInit(BOOL Restore);
// The system image lists (16 and 32 pixels). Not owned by the caller.
HIMAGELIST Shell_GetImageLists(HIMAGELIST* Large, HIMAGELIST* Small);

// ---------------------------------------------------------------------------------------
// Shortcuts: symbolic links.

constexpr DWORD SLGP_SHORTPATH = 0x1;
constexpr DWORD SLGP_UNCPRIORITY = 0x2;
constexpr DWORD SLGP_RAWPATH = 0x4;
constexpr WORD HOTKEYF_SHIFT = 0x1;
constexpr WORD HOTKEYF_CONTROL = 0x2;
constexpr WORD HOTKEYF_ALT = 0x4;
constexpr WORD HOTKEYF_EXT = 0x8;

// Over a symbolic link: Load reads the link (readlink, never following further); the
// target path is resolved against the link's folder. Set* calls change the object only;
// Save creates the symbolic link (refusing an existing name).
class IShellLinkW : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{000214F9-0000-0000-C000-000000000046}");
  virtual HRESULT GetPath(LPWSTR File, int Max, WIN32_FIND_DATAW* FindData, DWORD Flags) = 0;
  virtual HRESULT GetIDList(LPITEMIDLIST* Pidl) = 0;
  virtual HRESULT SetIDList(LPCITEMIDLIST Pidl) = 0;
  virtual HRESULT GetDescription(LPWSTR Name, int Max) = 0;
  virtual HRESULT SetDescription(LPCWSTR Name) = 0;
  virtual HRESULT GetWorkingDirectory(LPWSTR Dir, int Max) = 0;
  virtual HRESULT SetWorkingDirectory(LPCWSTR Dir) = 0;
  virtual HRESULT GetArguments(LPWSTR Args, int Max) = 0;
  virtual HRESULT SetArguments(LPCWSTR Args) = 0;
  virtual HRESULT GetHotkey(WORD* HotKey) = 0;
  virtual HRESULT SetHotkey(WORD HotKey) = 0;
  virtual HRESULT GetShowCmd(int* ShowCmd) = 0;
  virtual HRESULT SetShowCmd(int ShowCmd) = 0;
  virtual HRESULT GetIconLocation(LPWSTR IconPath, int Max, int* Icon) = 0;
  virtual HRESULT SetIconLocation(LPCWSTR IconPath, int Icon) = 0;
  virtual HRESULT SetRelativePath(LPCWSTR PathRel, DWORD Reserved) = 0;
  virtual HRESULT Resolve(HWND Owner, DWORD Flags) = 0;
  virtual HRESULT SetPath(LPCWSTR File) = 0;
};
// The 8-bit form: texts in Windows-1251 (a name it cannot hold fails).
class IShellLinkA : public virtual IUnknown {
 public:
  static constexpr GUID IID = GUID::Parse("{000214EE-0000-0000-C000-000000000046}");
  virtual HRESULT GetPath(LPSTR File, int Max, WIN32_FIND_DATA* FindData, DWORD Flags) = 0;
  virtual HRESULT GetIDList(LPITEMIDLIST* Pidl) = 0;
  virtual HRESULT SetIDList(LPCITEMIDLIST Pidl) = 0;
  virtual HRESULT GetDescription(LPSTR Name, int Max) = 0;
  virtual HRESULT SetDescription(LPCSTR Name) = 0;
  virtual HRESULT GetWorkingDirectory(LPSTR Dir, int Max) = 0;
  virtual HRESULT SetWorkingDirectory(LPCSTR Dir) = 0;
  virtual HRESULT GetArguments(LPSTR Args, int Max) = 0;
  virtual HRESULT SetArguments(LPCSTR Args) = 0;
  virtual HRESULT GetHotkey(WORD* HotKey) = 0;
  virtual HRESULT SetHotkey(WORD HotKey) = 0;
  virtual HRESULT GetShowCmd(int* ShowCmd) = 0;
  virtual HRESULT SetShowCmd(int ShowCmd) = 0;
  virtual HRESULT GetIconLocation(LPSTR IconPath, int Max, int* Icon) = 0;
  virtual HRESULT SetIconLocation(LPCSTR IconPath, int Icon) = 0;
  virtual HRESULT SetRelativePath(LPCSTR PathRel, DWORD Reserved) = 0;
  virtual HRESULT Resolve(HWND Owner, DWORD Flags) = 0;
  virtual HRESULT SetPath(LPCSTR File) = 0;
};
inline constexpr GUID IID_IShellLinkW = IShellLinkW::IID;
inline constexpr GUID IID_IShellLinkA = IShellLinkA::IID;
inline constexpr GUID CLSID_ShellLink = GUID::Parse("{00021401-0000-0000-C000-000000000046}");

// ---------------------------------------------------------------------------------------
// Change notification.

constexpr LONG SHCNE_RENAMEITEM = 0x00000001;
constexpr LONG SHCNE_CREATE = 0x00000002;
constexpr LONG SHCNE_DELETE = 0x00000004;
constexpr LONG SHCNE_MKDIR = 0x00000008;
constexpr LONG SHCNE_RMDIR = 0x00000010;
constexpr LONG SHCNE_MEDIAINSERTED = 0x00000020;
constexpr LONG SHCNE_MEDIAREMOVED = 0x00000040;
constexpr LONG SHCNE_DRIVEREMOVED = 0x00000080;
constexpr LONG SHCNE_DRIVEADD = 0x00000100;
constexpr LONG SHCNE_NETSHARE = 0x00000200;
constexpr LONG SHCNE_NETUNSHARE = 0x00000400;
constexpr LONG SHCNE_ATTRIBUTES = 0x00000800;
constexpr LONG SHCNE_UPDATEDIR = 0x00001000;
constexpr LONG SHCNE_UPDATEITEM = 0x00002000;
constexpr LONG SHCNE_SERVERDISCONNECT = 0x00004000;
constexpr LONG SHCNE_UPDATEIMAGE = 0x00008000;
constexpr LONG SHCNE_DRIVEADDGUI = 0x00010000;
constexpr LONG SHCNE_RENAMEFOLDER = 0x00020000;
constexpr LONG SHCNE_FREESPACE = 0x00040000;
constexpr LONG SHCNE_EXTENDED_EVENT = 0x04000000;
constexpr LONG SHCNE_ASSOCCHANGED = 0x08000000;
constexpr LONG SHCNE_DISKEVENTS = 0x0002381F;
constexpr LONG SHCNE_GLOBALEVENTS = 0x0C0581E0;
constexpr LONG SHCNE_ALLEVENTS = 0x7FFFFFFF;
constexpr LONG SHCNE_INTERRUPT = static_cast<LONG>(0x80000000u);

constexpr int SHCNRF_InterruptLevel = 0x0001;
constexpr int SHCNRF_ShellLevel = 0x0002;
constexpr int SHCNRF_RecursiveInterrupt = 0x1000;
constexpr int SHCNRF_NewDelivery = 0x8000;

constexpr UINT SHCNF_IDLIST = 0x0000;
constexpr UINT SHCNF_PATHA = 0x0001;
constexpr UINT SHCNF_DWORD = 0x0003;
constexpr UINT SHCNF_PATHW = 0x0005;
constexpr UINT SHCNF_TYPE = 0x00FF;
constexpr UINT SHCNF_FLUSH = 0x1000;
constexpr UINT SHCNF_FLUSHNOWAIT = 0x2000;

struct SHChangeNotifyEntry {
  LPCITEMIDLIST pidl;  // null: the desktop
  BOOL fRecursive;
};
// Registers Window for the events under the entries' folders. Delivery (new delivery,
// the only one): Message is posted with WParam a lock handle and LParam the process id;
// the receiver calls SHChangeNotification_Lock to read the event and _Unlock after it.
// An unread lock is freed when its message is dropped with the window. Watched folders:
// every folder that was listed (EnumObjects) while its folder object lives, under every
// PIDL it was listed through; the Trash's files folder; the mount table. Answers the
// registration id (0 on failure).
ULONG SHChangeNotifyRegister(HWND Window, int Sources, LONG Events, UINT Message, int Count,
                             const SHChangeNotifyEntry* Entries);
BOOL SHChangeNotifyDeregister(ULONG Id);
// Pidls receives an array of two PIDLs (either may be null) owned by the lock.
HANDLE SHChangeNotification_Lock(HANDLE Change, DWORD ProcessId, LPITEMIDLIST** Pidls, LONG* Event);
BOOL SHChangeNotification_Unlock(HANDLE Lock);
// Reports a change made by this program (SHCNF_IDLIST or SHCNF_PATHW).
void SHChangeNotify(LONG Event, UINT Flags, LPCVOID Item1, LPCVOID Item2);

// ---------------------------------------------------------------------------------------
// Opening documents.

constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;
constexpr ULONG SEE_MASK_CLASSNAME = 0x00000001;
constexpr ULONG SEE_MASK_IDLIST = 0x00000004;
constexpr ULONG SEE_MASK_INVOKEIDLIST = 0x0000000C;
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;
constexpr ULONG SEE_MASK_NOASYNC = 0x00000100;
struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // above 32 on success, else an error code
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;  // always null: the document's program is started by the desktop, not here
};
// Opens lpFile (or the item lpIDList) with the desktop's opener: xdg-open, else gio open,
// started by StartProcess with an argument vector (no shell). Verbs: none, "open".
// lpParameters are ignored (openers take none), and so is lpDirectory once a relative
// lpFile is joined to it (the opener gets absolute paths). Fails for a missing file or
// opener.
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* Info);
HINSTANCE ShellExecuteW(HWND Owner, LPCWSTR Verb, LPCWSTR File, LPCWSTR Parameters, LPCWSTR Directory, int Show);

// Property sheets do not exist here: E_NOTIMPL.
HRESULT SHMultiFileProperties(IUnknown* DataObject, DWORD Flags);

// Error modes (no critical-error dialogs exist; the mode is only kept).
constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;
UINT SetErrorMode(UINT Mode);

// ---------------------------------------------------------------------------------------
// Entry points by name or ordinal (MAKEINTRESOURCE-style values below 0x10000) of the
// functions the shell explorer binds at start: the shell's ordinals 2, 4, 21, 23, 644,
// 645 and 660 and the wide functions by name. Every module handle (GetModuleHandle of
// any name) answers the same table; an unknown entry gives null and ERROR_PROC_NOT_FOUND.
using FARPROC = intptr_t (*)();
FARPROC GetProcAddress(HMODULE Module, LPCSTR Name);

// ---------------------------------------------------------------------------------------
// Linux-side services of the namespace, for the platform's own users and tests.
namespace klv::platform::shell {

// The item layout after cb.
constexpr uint16_t kItemMagic = 0x4B53;  // "SK"
constexpr uint8_t kItemVersion = 1;
enum class ItemKind : uint8_t {
  Home = 1,        // desktop child: $HOME
  Computer = 2,    // desktop child: the mount list
  Trash = 3,       // desktop child: the Trash
  Mount = 4,       // Computer child: a mount point (name: its absolute path)
  Entry = 5,       // a file-system entry (name: one component)
  TrashEntry = 6,  // Trash child: its name in Trash/files
};
enum ItemFlags : uint8_t {
  kItemFolder = 0x01,  // a directory (or a link to one)
  kItemLink = 0x02,    // a symbolic link
  kItemHidden = 0x04,  // dot name or listed in the folder's .hidden
};
#pragma pack(push, 1)
struct ItemHeader {
  uint16_t cb;
  uint16_t magic;
  uint8_t version;
  uint8_t kind;
  uint8_t flags;
  // the name's raw bytes follow (cb - sizeof(ItemHeader) bytes, no terminator)
};
#pragma pack(pop)
static_assert(sizeof(ItemHeader) == 7);

// Checks a PIDL before use: each cb within Limit bytes (from Pidl), a known magic,
// version and kind, a non-empty name without '/' or NUL (a Mount's name is an absolute
// path), kinds where they may stand. Limit 0: no byte limit, at most 4096 items.
bool ValidatePidl(LPCITEMIDLIST Pidl, size_t Limit = 0);
// The file-system path of an absolute PIDL; empty for the virtual items and invalid ones.
std::string PidlToPath(LPCITEMIDLIST Pidl);
// A new absolute PIDL for an absolute path (the anchor is the longest of $HOME and the
// mount points; without one, "/"). Nothing is asked of the disk except link/folder flags.
LPITEMIDLIST PathToPidl(const std::string& Path);
// What ILIsEqual compares of a PIDL (each item's kind and name) as bytes: two valid PIDLs
// are equal exactly when their identities are, so identities can key a hash table.
// Empty for an invalid PIDL (which equals nothing).
std::string PidlIdentity(LPCITEMIDLIST Pidl);

// Texts: UTF-8 file-name bytes to UTF-16 and back; bytes that do not decode become
// U+DC00 + byte (U+DC80..U+DCFF), and such code units become their byte again.
std::u16string NameToWide(std::string_view Bytes);
std::string WideToName(std::u16string_view Text);

// A folder's children's display names as its GetDisplayNameOf gives them, written straight
// into a string where the folder is one of the file system's and the child a plain entry:
// no round trip through a STRRET (an allocation, a length scan and a copy per name), which
// long listings would pay for every entry. Made once per folder, asked per child.
class FolderImpl;
class EntryNamer {
 public:
  explicit EntryNamer(IShellFolder* Folder);
  // False (Out untouched): ask the folder's GetDisplayNameOf.
  bool Name(LPCITEMIDLIST Child, DWORD Flags, std::u16string& Out) const;

 private:
  const FolderImpl* FFolder;
};

// A folder's children as one-item PIDLs laid out one after another in a few blocks that
// never move once written: a listing of 100,000 entries costs its bytes, not an
// allocation per child nor copies as it grows. A PIDL read from the list stays valid
// while the list lives, moves included.
class ChildList {
 public:
  ChildList() = default;
  ChildList(const ChildList& Other) { *this = Other; }
  ChildList& operator=(const ChildList& Other);
  ChildList(ChildList&&) noexcept = default;
  ChildList& operator=(ChildList&&) noexcept = default;

  void Add(ItemKind Kind, uint8_t Flags, std::string_view Name);
  // A copy of Child's first item; false (nothing added) for an empty or null PIDL.
  bool Add(LPCITEMIDLIST Child);
  size_t Count() const { return FCount; }
  void Clear();

  // A place in the list; the first child at {0, 0}.
  struct Cursor {
    size_t Block = 0, Offset = 0;
  };
  // The child at C; nullptr past the last one.
  LPCITEMIDLIST At(const Cursor& C) const {
    return C.Block < FBlocks.size() ? reinterpret_cast<LPCITEMIDLIST>(FBlocks[C.Block].Bytes.get() + C.Offset)
                                    : nullptr;
  }
  // Moves C past the child it is at (C must be at one).
  void Next(Cursor& C) const;

  class Iterator {
   public:
    Iterator(const ChildList* List, Cursor C) : FList(List), FAt(C) {}
    LPCITEMIDLIST operator*() const { return FList->At(FAt); }
    Iterator& operator++() {
      FList->Next(FAt);
      return *this;
    }
    bool operator==(const Iterator& O) const { return FAt.Block == O.FAt.Block && FAt.Offset == O.FAt.Offset; }

   private:
    const ChildList* FList;
    Cursor FAt;
  };
  Iterator begin() const { return {this, {}}; }
  Iterator end() const { return {this, {FBlocks.size(), 0}}; }

 private:
  struct Block {
    std::unique_ptr<uint8_t[]> Bytes;
    size_t Size = 0, Used = 0;
  };
  // Room for Bytes more at the end of the last block (a new block when it is full).
  uint8_t* Room(size_t Bytes);
  std::vector<Block> FBlocks;
  size_t FCount = 0, FTotal = 0;
};

// The children an enumerator of this namespace has not handed out yet, taken from it
// whole (it is at its end afterwards) and added to Out. False, with nothing taken, for
// an enumerator of another kind.
bool TakeEnumeratedChildren(IEnumIDList* Enum, ChildList& Out);

// The natural, case-folded order of the namespace: -1, 0, 1; 0 only for equal bytes.
int CompareNames(std::string_view A, std::string_view B);

// Mounts, as read from the mount table.
struct MountEntry {
  std::string MountPoint;
  std::string FsType;
  std::string Source;
  UINT DriveType = 0;  // DRIVE_*
};
std::vector<MountEntry> ReadMounts();
// Parsers of outside texts (also fuzzed).
std::vector<MountEntry> ParseMountInfo(std::string_view Text);
// user-dirs.dirs: name (DESKTOP, DOCUMENTS ...) to the expanded path; Home expands $HOME.
std::vector<std::pair<std::string, std::string>> ParseUserDirs(std::string_view Text, const std::string& Home);
// .hidden: one name per line.
std::vector<std::string> ParseHiddenList(std::string_view Text);
// .trashinfo: the original path (percent-decoded) and deletion date; false when malformed.
bool ParseTrashInfo(std::string_view Text, std::string* Path, std::string* DeletionDate);
// index.theme: the theme's Inherits and its directories with their Size, Scale, Type,
// MinSize, MaxSize and Threshold.
struct IconThemeDir {
  std::string Path;
  int Size = 0;
  int Scale = 1;
  int MinSize = 0;
  int MaxSize = 0;
  int Threshold = 2;
  std::string Type;  // Fixed, Scalable, Threshold
};
struct IconThemeIndex {
  std::vector<std::string> Inherits;
  std::vector<IconThemeDir> Dirs;
};
IconThemeIndex ParseIconThemeIndex(std::string_view Text);

// The XDG user folders in effect (XDG_DESKTOP_DIR ... from user-dirs.dirs, defaults
// otherwise), keyed by the names of user-dirs.dirs without XDG_ and _DIR.
std::string UserDir(const std::string& Name);
std::string HomeDir();
std::string TrashDir();  // $XDG_DATA_HOME/Trash

// Test seams. Each takes effect for calls made after it; an empty text restores the
// real source. The XDG seam sets $HOME's stand-in and the config/data folders at once.
void SetMountInfoPathForTest(const std::string& Path);
void SetXdgDirsForTest(const std::string& Home, const std::string& ConfigHome, const std::string& DataHome);
void SetIconDirectoryForTest(const std::string& Directory, const std::string& Theme);
// inotify faults: the next watches fail with ENOSPC (a refused watch) while Refuse is set;
// an overflow (IN_Q_OVERFLOW) is delivered as if the kernel queue had filled.
void SetInotifyRefuseWatchesForTest(bool Refuse);
void InjectInotifyOverflowForTest();
// The message naming fs.inotify.max_user_watches, reported once per process when a watch
// is refused (empty when none was). Reporting goes to stderr and to this text.
std::string RefusedWatchReport();
// Number of live inotify watches (for tests).
int WatchCount();
// Drops the namespace's cached XDG dirs, hidden lists and mount list (after a seam change).
void ResetCachesForTest();

}  // namespace klv::platform::shell

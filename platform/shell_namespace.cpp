// The namespace's folders: the desktop, Home, Computer, Trash and file-system folders,
// their enumerators, display names, attributes, parsing, comparison and renaming.
#include "platform/shell_internal.h"

HRESULT StrRetToBufW(STRRET*, LPCITEMIDLIST, LPWSTR, UINT) { return E_NOTIMPL; }
HRESULT StrRetToStrW(STRRET*, LPCITEMIDLIST, LPWSTR*) { return E_NOTIMPL; }
HRESULT SHGetDesktopFolder(IShellFolder** Folder) {
  if (Folder) *Folder = nullptr;
  return E_NOTIMPL;
}
HRESULT SHGetSpecialFolderLocation(HWND, int, LPITEMIDLIST* Pidl) {
  if (Pidl) *Pidl = nullptr;
  return E_NOTIMPL;
}
BOOL SHGetSpecialFolderPathW(HWND, LPWSTR, int, BOOL) { return FALSE; }
HRESULT SHGetDataFromIDListW(IShellFolder*, LPCITEMIDLIST, int, void*, int) { return E_NOTIMPL; }
HRESULT SHMultiFileProperties(IUnknown*, DWORD) { return E_NOTIMPL; }
UINT SetErrorMode(UINT) { return 0; }

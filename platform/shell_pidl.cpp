// Item-identifier lists: the IL* helpers, validation of the namespace's item layout,
// PIDLs from paths and paths from PIDLs.
#include "platform/shell_internal.h"

HRESULT SHGetMalloc(LPMALLOC* Malloc) { return CoGetMalloc(1, Malloc); }
UINT ILGetSize(LPCITEMIDLIST) { return 0; }
LPITEMIDLIST ILGetNext(LPCITEMIDLIST) { return nullptr; }
LPITEMIDLIST ILFindLastID(LPCITEMIDLIST) { return nullptr; }
BOOL ILRemoveLastID(LPITEMIDLIST) { return FALSE; }
LPITEMIDLIST ILClone(LPCITEMIDLIST) { return nullptr; }
LPITEMIDLIST ILCloneFirst(LPCITEMIDLIST) { return nullptr; }
LPITEMIDLIST ILCombine(LPCITEMIDLIST, LPCITEMIDLIST) { return nullptr; }
void ILFree(LPITEMIDLIST Pidl) { CoTaskMemFree(Pidl); }
BOOL ILIsEmpty(LPCITEMIDLIST Pidl) { return !Pidl || Pidl->mkid.cb == 0; }
BOOL ILIsEqual(LPCITEMIDLIST, LPCITEMIDLIST) { return FALSE; }
BOOL ILIsParent(LPCITEMIDLIST, LPCITEMIDLIST, BOOL) { return FALSE; }
LPITEMIDLIST ILCreateFromPathW(LPCWSTR) { return nullptr; }
BOOL SHGetPathFromIDListW(LPCITEMIDLIST, LPWSTR) { return FALSE; }
BOOL SHGetPathFromIDListA(LPCITEMIDLIST, LPSTR) { return FALSE; }

namespace klv::platform::shell {
bool ValidatePidl(LPCITEMIDLIST, size_t) { return false; }
std::string PidlToPath(LPCITEMIDLIST) { return {}; }
LPITEMIDLIST PathToPidl(const std::string&) { return nullptr; }
std::u16string NameToWide(std::string_view) { return {}; }
std::string WideToName(std::u16string_view) { return {}; }
int CompareNames(std::string_view, std::string_view) { return 0; }
}  // namespace klv::platform::shell

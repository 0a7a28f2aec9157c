// File types and icons: content types by name (GIO), the icon-theme look-up, the two
// system image lists and SHGetFileInfo.
#include "platform/shell_internal.h"

DWORD_PTR SHGetFileInfoW(LPCWSTR, DWORD, SHFILEINFOW*, UINT, UINT) { return 0; }
DWORD_PTR SHGetFileInfoA(LPCSTR, DWORD, SHFILEINFOA*, UINT, UINT) { return 0; }
BOOL FileIconInit(BOOL) { return FALSE; }
HIMAGELIST Shell_GetImageLists(HIMAGELIST* Large, HIMAGELIST* Small) {
  if (Large) *Large = nullptr;
  if (Small) *Small = nullptr;
  return nullptr;
}

namespace klv::platform::shell {
int IconIndexOfPidl(LPCITEMIDLIST, bool) { return 0; }
int LinkOverlayImageIndex() { return 0; }
void ResetIconCaches() {}
void SetIconDirectoryForTest(const std::string&, const std::string&) {}
}  // namespace klv::platform::shell

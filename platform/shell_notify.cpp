// Shell change notification over one inotify instance.
#include "platform/shell_internal.h"

ULONG SHChangeNotifyRegister(HWND, int, LONG, UINT, int, const SHChangeNotifyEntry*) { return 0; }
BOOL SHChangeNotifyDeregister(ULONG) { return FALSE; }
HANDLE SHChangeNotification_Lock(HANDLE, DWORD, LPITEMIDLIST** Pidls, LONG* Event) {
  if (Pidls) *Pidls = nullptr;
  if (Event) *Event = 0;
  return nullptr;
}
BOOL SHChangeNotification_Unlock(HANDLE) { return FALSE; }
void SHChangeNotify(LONG, UINT, LPCVOID, LPCVOID) {}

namespace klv::platform::shell {
void SetInotifyRefuseWatchesForTest(bool) {}
void InjectInotifyOverflowForTest() {}
std::string RefusedWatchReport() { return {}; }
int WatchCount() { return 0; }
}  // namespace klv::platform::shell

namespace klv::platform::shell {
void WatchFolderListed(const std::string&, LPCITEMIDLIST, const void*) {}
void WatchFolderReleased(const void*) {}
}  // namespace klv::platform::shell

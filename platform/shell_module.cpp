// Entry points by name or ordinal, for code that binds the shell's functions the way it
// would bind them from a loaded library. The program is one module, so every module
// handle answers the same table.
#include <cstring>

#include "platform/shell_internal.h"
#include "platform/win32.h"

namespace {

struct NamedProc {
  const char* Name;
  WORD Ordinal;  // 0: by name only
  FARPROC Proc;
};

// Through the generic function pointer type, the one cast between function types that
// states it is deliberate.
template <class F>
FARPROC P(F* Function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(Function));
}

const NamedProc kProcs[] = {
    {"SHChangeNotifyRegister", 2, P(&SHChangeNotifyRegister)},
    {"SHChangeNotifyDeregister", 4, P(&SHChangeNotifyDeregister)},
    {"ILIsEqual", 21, P(&ILIsEqual)},
    {"ILIsParent", 23, P(&ILIsParent)},
    {"SHChangeNotification_Lock", 644, P(&SHChangeNotification_Lock)},
    {"SHChangeNotification_Unlock", 645, P(&SHChangeNotification_Unlock)},
    {"FileIconInit", 660, P(&FileIconInit)},
    {"SHGetFileInfoW", 0, P(&SHGetFileInfoW)},
    {"SHGetDataFromIDListW", 0, P(&SHGetDataFromIDListW)},
    {"ShellExecuteExW", 0, P(&ShellExecuteExW)},
    {"SHMultiFileProperties", 0, P(&SHMultiFileProperties)},
    {"GetDriveTypeW", 0, P(&GetDriveTypeW)},
    {"CreateFileW", 0, P(&CreateFileW)},
    {"FindFirstFileW", 0, P(&FindFirstFileW)},
    {"lstrcmpiW", 0, P(&lstrcmpiW)},
    {"CreateDirectoryW", 0, P(&CreateDirectoryW)},
    {"GetFullPathNameW", 0, P(&GetFullPathNameW)},
    {"FindFirstChangeNotificationW", 0, P(&FindFirstChangeNotificationW)},
    {"GetFileAttributesW", 0, P(&GetFileAttributesW)},
    {"DrawTextW", 0, P(&DrawTextW)},
    {"CharLowerBuffW", 0, P(&CharLowerBuffW)},
    {"GetCharABCWidthsW", 0, P(&GetCharABCWidthsW)},
    {"AnimateWindow", 0, P(&AnimateWindow)},
};

}  // namespace

FARPROC GetProcAddress(HMODULE Module, LPCSTR Name) {
  if (!Module || !Name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const auto Value = reinterpret_cast<uintptr_t>(Name);
  for (const NamedProc& E : kProcs)
    if (Value < 0x10000 ? E.Ordinal == Value : std::strcmp(E.Name, Name) == 0) return E.Proc;
  SetLastError(127);  // ERROR_PROC_NOT_FOUND
  return nullptr;
}

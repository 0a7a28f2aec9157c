// Win32 registry interfaces of the platform layer.
//
// Keys and typed values with the Win32 calls. Names are Windows-1251 bytes compared
// without regard to case (Cyrillic included); keys and values enumerate in the order
// they were created. Results are Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE ...).
//
// Storage: one text file per root key, "<root name>.reg" in $XDG_CONFIG_HOME/kelvora/
// (default ~/.config/kelvora/), loaded on first use. Changes are kept in memory and
// written in batches: on RegFlushKey, when the last handle opened with write access
// under a root key is closed, and at process exit. Each write takes an exclusive lock,
// re-reads the file and applies only this process's changes since its last write, so
// several processes sharing the file never erase each other's values; the file is
// replaced atomically (temporary file, fsync, rename). A damaged file is reported once
// (stderr and klv::platform::RegistryLoadProblem()), renamed aside to "*.damaged", and
// the registry starts empty for that root.
#pragma once

#include "platform/win32_types.h"

#include <string>

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000005u)))

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

struct SECURITY_ATTRIBUTES;

// SubKey may be null or empty (a new handle to Key itself) and may hold several levels
// separated by '\' (a leading '\' is refused with ERROR_BAD_PATHNAME, like Windows'). A key
// name is at most 255 bytes, a value name at most 16383.
LONG RegCreateKeyEx(HKEY Key, LPCSTR SubKey, DWORD Reserved, LPSTR Class, DWORD Options, REGSAM Access,
                    SECURITY_ATTRIBUTES* Security, HKEY* Result, DWORD* Disposition);
LONG RegOpenKeyEx(HKEY Key, LPCSTR SubKey, DWORD Options, REGSAM Access, HKEY* Result);
// KEY_ALL_ACCESS forms.
LONG RegCreateKey(HKEY Key, LPCSTR SubKey, HKEY* Result);
LONG RegOpenKey(HKEY Key, LPCSTR SubKey, HKEY* Result);
LONG RegCloseKey(HKEY Key);
// Writes this root's pending changes to its file now (with the file lock).
LONG RegFlushKey(HKEY Key);

// Data is stored exactly as given (REG_SZ keeps the terminating NUL the caller counts,
// as Windows does); REG_DWORD needs exactly 4 bytes (ERROR_INVALID_PARAMETER otherwise).
LONG RegSetValueEx(HKEY Key, LPCSTR ValueName, DWORD Reserved, DWORD Type, const BYTE* Data, DWORD DataSize);
// Data null: only Type and the size. A buffer too small: ERROR_MORE_DATA with *DataSize
// set to the size needed (nothing written). For REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ
// data stored without its terminating NUL, the NUL is added when the buffer has room
// (it is not counted in *DataSize), like Windows.
LONG RegQueryValueEx(HKEY Key, LPCSTR ValueName, DWORD* Reserved, DWORD* Type, BYTE* Data, DWORD* DataSize);
LONG RegDeleteValue(HKEY Key, LPCSTR ValueName);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some, like Windows
// NT). RegDeleteTree deletes SubKey (Key itself when SubKey is null or empty: its
// subkeys and values) with everything below.
LONG RegDeleteKey(HKEY Key, LPCSTR SubKey);
LONG RegDeleteTree(HKEY Key, LPCSTR SubKey);

// *NameLength: in, the buffer size in bytes with room for the NUL; out, the length
// without it. A short buffer gives ERROR_MORE_DATA; past the end ERROR_NO_MORE_ITEMS.
LONG RegEnumKeyEx(HKEY Key, DWORD Index, LPSTR Name, DWORD* NameLength, DWORD* Reserved, LPSTR Class,
                  DWORD* ClassLength, FILETIME* LastWriteTime);
LONG RegEnumKey(HKEY Key, DWORD Index, LPSTR Name, DWORD NameLength);
LONG RegEnumValue(HKEY Key, DWORD Index, LPSTR ValueName, DWORD* ValueNameLength, DWORD* Reserved, DWORD* Type,
                  BYTE* Data, DWORD* DataSize);
LONG RegQueryInfoKey(HKEY Key, LPSTR Class, DWORD* ClassLength, DWORD* Reserved, DWORD* SubKeys, DWORD* MaxSubKeyLength,
                     DWORD* MaxClassLength, DWORD* Values, DWORD* MaxValueNameLength, DWORD* MaxValueLength,
                     DWORD* SecurityDescriptor, FILETIME* LastWriteTime);

constexpr LONG ERROR_BAD_PATHNAME = 161;

namespace klv::platform {

// The folder holding the registry files (created on the first write); tests point it at
// their own temporary folder. Pending changes are written first.
void RegistrySetDirectory(const std::string& NativeDirectory);
std::string RegistryDirectory();
// Forgets the in-memory state of every root without writing it, as if the process had
// restarted (open handles become invalid). Tests use it to check what a restart sees.
void RegistryReset();
// Writes every root's pending changes (also done at exit).
bool RegistryFlushAll();
// For a run of saves that each open, write and close their own key (the settings at
// shut-down): while at least one batch is open, in any thread, closing a root's last
// writing handle and RegFlushKey leave the changes pending, and the end of the outermost
// batch writes each changed root once. A failed write there is said on stderr and kept
// pending (RegistryLastWriteError names it); End gives it back as false.
class RegistryWriteBatch {
 public:
  RegistryWriteBatch();
  ~RegistryWriteBatch();
  RegistryWriteBatch(const RegistryWriteBatch&) = delete;
  RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;
  // Ends the batch now (the destructor then does nothing); false when a write failed.
  bool End();

 private:
  bool FEnded = false;
};
// The number of changes waiting to be written, over all roots (a value set many times
// between writes counts once).
size_t RegistryPendingChanges();
// Why the last registry file write that failed (RegFlushKey, closing the last writer,
// RegistryFlushAll) failed: the file, the Win32 error code (what RegFlushKey returned)
// and a sentence naming both. Code is ERROR_SUCCESS when no write has failed yet.
struct RegistryWriteError {
  std::string File;
  DWORD Code = 0;
  std::string Text;
};
RegistryWriteError RegistryLastWriteError();
// The text describing the damaged or unreadable registry file found by this process,
// "" when none.
std::string RegistryLoadProblem();

}  // namespace klv::platform

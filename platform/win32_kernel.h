// Win32 kernel interfaces of the platform layer: last error, time, synchronisation,
// threads, code pages, character types and case, files and folders.
//
// The plain names are the 8-bit ("A") forms: their texts (file names included) are
// Windows-1251 bytes, converted to the native UTF-8 names at the file-system boundary.
// A name Windows-1251 cannot hold is reported (ERROR_NO_UNICODE_TRANSLATION), never
// mangled. Both '\' and '/' are accepted as separators in names handed in.
//
// Handles (events, threads, files, find handles) are entries of one process-wide handle
// table: a stale or foreign handle gives ERROR_INVALID_HANDLE instead of touching
// memory.
#pragma once

#include "platform/win32_types.h"

#include <optional>
#include <string>
#include <vector>

// Further Win32 error codes reported by the kernel functions.
constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
constexpr LONG ERROR_NEGATIVE_SEEK = 131;
constexpr LONG ERROR_ENVVAR_NOT_FOUND = 203;
constexpr LONG ERROR_FILE_TOO_LARGE = 223;
constexpr LONG ERROR_DIRECTORY = 267;
constexpr LONG ERROR_CANT_RESOLVE_FILENAME = 1921;

// ---------------------------------------------------------------------------
// Last error, process and thread, time

DWORD GetLastError();
void SetLastError(DWORD ErrorCode);  // per thread
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

DWORD GetTickCount();  // milliseconds since an arbitrary start, wraps after 49.7 days
ULONGLONG GetTickCount64();
void Sleep(DWORD Milliseconds);

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;
BOOL QueryPerformanceCounter(LARGE_INTEGER* Count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* Frequency);

// FILETIME: 100-nanosecond intervals since 1601-01-01 UTC.
void GetSystemTime(SYSTEMTIME* Time);  // UTC
void GetLocalTime(SYSTEMTIME* Time);
void GetSystemTimeAsFileTime(FILETIME* Time);
BOOL FileTimeToSystemTime(const FILETIME* FileTime, SYSTEMTIME* SystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* SystemTime, FILETIME* FileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* FileTime, FILETIME* LocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* LocalFileTime, FILETIME* FileTime);
LONG CompareFileTime(const FILETIME* A, const FILETIME* B);

// The system version: the platform reports Windows NT 5.1 (build 2600).
constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;  // must be sizeof(OSVERSIONINFO)
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
using OSVERSIONINFOA = OSVERSIONINFO;
BOOL GetVersionEx(OSVERSIONINFO* Info);
// Low byte major, next byte minor, high word the build (the NT family's high bit clear).
DWORD GetVersion();

// Number * Numerator / Denominator with a 64-bit intermediate, rounded to the nearest
// integer (halves away from zero); -1 when Denominator is 0 or the result does not fit.
int MulDiv(int Number, int Numerator, int Denominator);

// ---------------------------------------------------------------------------
// Interlocked operations

LONG InterlockedIncrement(volatile LONG* Addend);
LONG InterlockedDecrement(volatile LONG* Addend);
LONG InterlockedExchange(volatile LONG* Target, LONG Value);
LONG InterlockedExchangeAdd(volatile LONG* Addend, LONG Value);
LONG InterlockedCompareExchange(volatile LONG* Destination, LONG Exchange, LONG Comparand);

// ---------------------------------------------------------------------------
// Critical sections (recursive, like Windows')

struct CRITICAL_SECTION {
  void* Impl;  // owned by InitializeCriticalSection, freed by DeleteCriticalSection
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(CRITICAL_SECTION* Section);
void EnterCriticalSection(CRITICAL_SECTION* Section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* Section);
void LeaveCriticalSection(CRITICAL_SECTION* Section);
void DeleteCriticalSection(CRITICAL_SECTION* Section);

// ---------------------------------------------------------------------------
// Events, threads, waiting

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 259;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Names are not supported (only unnamed events): a non-empty name gives nullptr with
// ERROR_NOT_SUPPORTED.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES Attributes, BOOL ManualReset, BOOL InitialState, LPCSTR Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);
BOOL CloseHandle(HANDLE Object);
// A handle copy of the same object for the same process (for threads and events).
BOOL DuplicateHandle(HANDLE SourceProcess, HANDLE Source, HANDLE TargetProcess, HANDLE* Target, DWORD Access,
                     BOOL Inherit, DWORD Options);
constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;
HANDLE GetCurrentProcess();  // a pseudo handle, like Windows' (HANDLE)-1

DWORD WaitForSingleObject(HANDLE Object, DWORD Milliseconds);
DWORD WaitForMultipleObjects(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds);

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID Parameter);
constexpr DWORD CREATE_SUSPENDED = 0x4;
// The thread handle becomes signalled when the routine returns; GetExitCodeThread gives
// its result (STILL_ACTIVE before). CREATE_SUSPENDED holds the start until ResumeThread.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES Attributes, size_t StackSize, LPTHREAD_START_ROUTINE Start, LPVOID Parameter,
                    DWORD Flags, DWORD* ThreadId);
DWORD ResumeThread(HANDLE Thread);
BOOL GetExitCodeThread(HANDLE Thread, DWORD* ExitCode);

namespace klv::platform {

// Waiting and the window thread. A thread that owns windows must keep serving messages
// other threads send it while it waits (else a worker's SendMessage would deadlock it).
// The windowing layer installs one hook for that:
//   - SetWaitHook(Hook): Hook is called by a waiting thread (inside WaitForSingleObject,
//     WaitForMultipleObjects and Sleep) when that thread has been alerted, outside of
//     any kernel lock; it serves whatever sent messages are pending for the calling
//     thread and returns. It may be called spuriously.
//   - AlertThread(ThreadId): the windowing layer calls it after queueing a sent message
//     for that thread; if the thread is waiting it wakes up, runs the hook and goes on
//     waiting (the timeout still counts from the start of the wait). If the thread is
//     not waiting, the alert is kept and served at its next wait.
// An alert that arrives while no hook is installed is kept until a wait with a hook.
using WaitHook = void (*)();
void SetWaitHook(WaitHook Hook);
void AlertThread(DWORD ThreadId);

// A wait that also ends when Ready(Context) says so: Ready is checked (outside of any
// kernel lock) when the wait starts and after every alert of the waiting thread, after
// the hook ran. The result is the lowest signalled object's WAIT_OBJECT_0 + i, else
// WAIT_OBJECT_0 + Count when Ready returned true, else WAIT_TIMEOUT (or WAIT_FAILED).
// Count may be 0. The windowing layer builds MsgWaitForMultipleObjects on it: Ready
// looks at the thread's queue, and whoever posts input to that thread alerts it.
using WaitReady = bool (*)(void* Context);
DWORD WaitForObjectsOrReady(DWORD Count, const HANDLE* Objects, BOOL WaitAll, DWORD Milliseconds, WaitReady Ready,
                            void* Context);

}  // namespace klv::platform

// ---------------------------------------------------------------------------
// Code pages

constexpr UINT CP_ACP = 0;    // the program's code page: 1251
constexpr UINT CP_OEMCP = 1;  // 866
constexpr UINT CP_MACCP = 2;  // 10007
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x1;
constexpr DWORD MB_COMPOSITE = 0x2;
constexpr DWORD MB_USEGLYPHCHARS = 0x4;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
constexpr DWORD WC_COMPOSITECHECK = 0x200;
constexpr DWORD WC_DISCARDNS = 0x10;
constexpr DWORD WC_SEPCHARS = 0x20;
constexpr DWORD WC_DEFAULTCHAR = 0x40;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

UINT GetACP();    // 1251
UINT GetOEMCP();  // 866
BOOL IsValidCodePage(UINT CodePage);

// Win32 conventions: SrcLength -1 means NUL-terminated (the NUL is converted and
// counted); DstLength 0 asks for the needed size; a short buffer gives 0 with
// ERROR_INSUFFICIENT_BUFFER. Malformed UTF-8 becomes U+FFFD, or fails with
// ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS. Characters a single-byte code
// page cannot hold become DefaultChar ('?' when null) and set *UsedDefaultChar; for
// CP_UTF8 DefaultChar and UsedDefaultChar must be null (ERROR_INVALID_PARAMETER).
// MB_USEGLYPHCHARS is accepted and changes nothing for the ANSI code pages.
int MultiByteToWideChar(UINT CodePage, DWORD Flags, LPCSTR Src, int SrcLength, LPWSTR Dst, int DstLength);
int WideCharToMultiByte(UINT CodePage, DWORD Flags, LPCWSTR Src, int SrcLength, LPSTR Dst, int DstLength,
                        LPCSTR DefaultChar, BOOL* UsedDefaultChar);

// ---------------------------------------------------------------------------
// Locales, character types, case, comparison

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_RUSSIAN = 0x0419;  // what the user and system defaults stand for
LCID GetUserDefaultLCID();               // 0x0419
LCID GetSystemDefaultLCID();             // 0x0419
LCID GetThreadLocale();                  // 0x0419 until SetThreadLocale
// The calling thread's locale: what locale 0 stands for in the calls below (tests switch
// it to English and back).
BOOL SetThreadLocale(LCID Locale);
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();

using LCTYPE = DWORD;
constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_SLIST = 0x000C;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
constexpr LCTYPE LOCALE_ICURRDIGITS = 0x0019;
constexpr LCTYPE LOCALE_ICURRENCY = 0x001B;
constexpr LCTYPE LOCALE_INEGCURR = 0x001C;
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
// Day names run Monday (..DAYNAME1) to Sunday (..DAYNAME7); months January to December.
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
// Locale facts for Russian (0x0419) and English (0x0409) locales and the defaults (which
// are Russian): list separator ";", first day Monday ("0"), ANSI code page "1251" (1252
// for English); dates dd.MM.yyyy and times H:mm:ss (English M/d/yyyy, h:mm:ss tt), the
// month and day names, the currency ("р." after the number with a blank; English "$"
// before it), 2 currency decimals. Unknown types give 0 with ERROR_INVALID_FLAGS. Size conventions as
// MultiByteToWideChar (0 asks the size with the NUL).
int GetLocaleInfo(LCID Locale, LCTYPE Type, LPSTR Data, int DataLength);
int GetLocaleInfoW(LCID Locale, LCTYPE Type, LPWSTR Data, int DataLength);
constexpr LONG ERROR_INVALID_FLAGS = 1004;

// A date as the locale writes it: Format is a picture (d dd ddd dddd, M MM MMM MMMM, y yy
// yyyy, text in '...' as it stands, other characters as they stand), or null for the
// locale's short date (DATE_LONGDATE: its long date). Time null means today. Size
// conventions as GetLocaleInfo.
constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;
int GetDateFormat(LCID Locale, DWORD Flags, const SYSTEMTIME* Time, LPCSTR Format, LPSTR Date, int DateLength);
int GetDateFormatW(LCID Locale, DWORD Flags, const SYSTEMTIME* Time, LPCWSTR Format, LPWSTR Date, int DateLength);

constexpr DWORD CT_CTYPE1 = 0x1;
constexpr DWORD CT_CTYPE2 = 0x2;
constexpr DWORD CT_CTYPE3 = 0x4;
constexpr WORD C1_UPPER = 0x0001;
constexpr WORD C1_LOWER = 0x0002;
constexpr WORD C1_DIGIT = 0x0004;
constexpr WORD C1_SPACE = 0x0008;
constexpr WORD C1_PUNCT = 0x0010;
constexpr WORD C1_CNTRL = 0x0020;
constexpr WORD C1_BLANK = 0x0040;
constexpr WORD C1_XDIGIT = 0x0080;
constexpr WORD C1_ALPHA = 0x0100;
constexpr WORD C1_DEFINED = 0x0200;
constexpr WORD C3_NONSPACING = 0x0001;
constexpr WORD C3_DIACRITIC = 0x0002;
constexpr WORD C3_VOWELMARK = 0x0004;
constexpr WORD C3_SYMBOL = 0x0008;
constexpr WORD C3_KATAKANA = 0x0010;
constexpr WORD C3_HIRAGANA = 0x0020;
constexpr WORD C3_HALFWIDTH = 0x0040;
constexpr WORD C3_FULLWIDTH = 0x0080;
constexpr WORD C3_IDEOGRAPH = 0x0100;
constexpr WORD C3_KASHIDA = 0x0200;
constexpr WORD C3_LEXICAL = 0x0400;
constexpr WORD C3_HIGHSURROGATE = 0x0800;
constexpr WORD C3_LOWSURROGATE = 0x1000;
constexpr WORD C3_ALPHA = 0x8000;
constexpr WORD C3_NOTAPPLICABLE = 0x0000;

// Classification of 8-bit text (converted through the locale's code page, 1251 for the
// Russian defaults, 1252 for English locales). Count -1 = NUL-terminated (the NUL is
// classified too); Count 0 fails with ERROR_INVALID_PARAMETER, as on Windows. CT_CTYPE2
// is not supported (ERROR_INVALID_FLAGS).
// Classes: ASCII letters, Latin-1 letters and Cyrillic letters are C1_ALPHA + C3_ALPHA;
// printable ASCII is C3_HALFWIDTH; punctuation and symbols are C1_PUNCT + C3_SYMBOL;
// combining and spacing accents are C3_DIACRITIC (combining ones C3_NONSPACING too);
// '-', '=', ª and º are C3_LEXICAL; the C1 controls (including the undefined 0x98) are
// C1_CNTRL. Every character except an unpaired surrogate is C1_DEFINED.
BOOL GetStringTypeEx(LCID Locale, DWORD InfoType, LPCSTR Src, int Count, WORD* CharType);
BOOL GetStringTypeA(LCID Locale, DWORD InfoType, LPCSTR Src, int Count, WORD* CharType);
BOOL GetStringTypeW(DWORD InfoType, LPCWSTR Src, int Count, WORD* CharType);
BOOL GetStringTypeExW(LCID Locale, DWORD InfoType, LPCWSTR Src, int Count, WORD* CharType);

// Case of Windows-1251 text. The single-character forms follow Win32: when the high
// bits of the pointer are zero, its low byte is the character and the result holds the
// converted character the same way; otherwise the NUL-terminated text is converted in
// place and the pointer returned.
DWORD CharUpperBuff(LPSTR Text, DWORD Length);
DWORD CharLowerBuff(LPSTR Text, DWORD Length);
DWORD CharUpperBuffA(LPSTR Text, DWORD Length);
DWORD CharLowerBuffA(LPSTR Text, DWORD Length);
LPSTR CharUpper(LPSTR Text);
LPSTR CharLower(LPSTR Text);
DWORD CharUpperBuffW(LPWSTR Text, DWORD Length);
DWORD CharLowerBuffW(LPWSTR Text, DWORD Length);
LPWSTR CharUpperW(LPWSTR Text);
LPWSTR CharLowerW(LPWSTR Text);
BOOL IsCharAlpha(CHAR C);
BOOL IsCharAlphaNumeric(CHAR C);
BOOL IsCharUpper(CHAR C);
BOOL IsCharLower(CHAR C);
BOOL IsCharAlphaW(WCHAR C);
BOOL IsCharAlphaNumericW(WCHAR C);
BOOL IsCharUpperW(WCHAR C);
BOOL IsCharLowerW(WCHAR C);

// Windows-1251 has no double-byte characters: no byte is ever a lead byte.
BOOL IsDBCSLeadByte(BYTE C);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE C);

constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr DWORD NORM_IGNORENONSPACE = 0x00000002;
constexpr DWORD NORM_IGNORESYMBOLS = 0x00000004;
constexpr DWORD SORT_STRINGSORT = 0x00001000;
constexpr DWORD NORM_IGNOREKANATYPE = 0x00010000;
constexpr DWORD NORM_IGNOREWIDTH = 0x00020000;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Collation (the same for every locale): characters compare by their primary weight
// first (controls, then blanks, punctuation and symbols, then digits, then Latin
// letters a..z (accented Latin-1 letters with their base letter), then Cyrillic letters
// in Russian alphabetical order, the Ukrainian, Belarusian and Serbian letters placed
// after the Russian letter they are built on; Ё with Е), a shorter text that is a prefix
// of the other first. When all primary weights are equal, accents decide (Е before Ё),
// then case (lower case first) unless NORM_IGNORECASE. NORM_IGNORENONSPACE drops the
// accent level; NORM_IGNORESYMBOLS skips punctuation and symbols. Lengths -1 mean
// NUL-terminated. Returns 0 with ERROR_INVALID_PARAMETER for null text or unknown flags.
int CompareString(LCID Locale, DWORD Flags, LPCSTR A, int LengthA, LPCSTR B, int LengthB);
int CompareStringA(LCID Locale, DWORD Flags, LPCSTR A, int LengthA, LPCSTR B, int LengthB);
int CompareStringW(LCID Locale, DWORD Flags, LPCWSTR A, int LengthA, LPCWSTR B, int LengthB);
// CompareString of NUL-terminated texts minus 2 (-1, 0, 1); lstrcmpi ignores case.
int lstrcmp(LPCSTR A, LPCSTR B);
int lstrcmpi(LPCSTR A, LPCSTR B);
int lstrcmpA(LPCSTR A, LPCSTR B);
int lstrcmpiA(LPCSTR A, LPCSTR B);
int lstrcmpW(LPCWSTR A, LPCWSTR B);
int lstrcmpiW(LPCWSTR A, LPCWSTR B);
int lstrlen(LPCSTR Text);
int lstrlenW(LPCWSTR Text);

// ---------------------------------------------------------------------------
// Files and folders

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_EXECUTE = 0x20000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

struct OVERLAPPED;  // overlapped input/output is not supported: pass nullptr

// FILE_SHARE_* are accepted and not enforced (POSIX has no mandatory sharing modes).
// FILE_ATTRIBUTE_READONLY on a new file creates it without write permissions.
HANDLE CreateFile(LPCSTR FileName, DWORD Access, DWORD ShareMode, LPSECURITY_ATTRIBUTES Security, DWORD Disposition,
                  DWORD FlagsAndAttributes, HANDLE Template);
HANDLE CreateFileW(LPCWSTR FileName, DWORD Access, DWORD ShareMode, LPSECURITY_ATTRIBUTES Security, DWORD Disposition,
                   DWORD FlagsAndAttributes, HANDLE Template);
BOOL ReadFile(HANDLE File, LPVOID Buffer, DWORD ToRead, DWORD* Read, OVERLAPPED* Overlapped);
BOOL WriteFile(HANDLE File, LPCVOID Buffer, DWORD ToWrite, DWORD* Written, OVERLAPPED* Overlapped);
DWORD SetFilePointer(HANDLE File, LONG Distance, LONG* DistanceHigh, DWORD Method);
BOOL SetFilePointerEx(HANDLE File, LARGE_INTEGER Distance, LARGE_INTEGER* NewPosition, DWORD Method);
DWORD GetFileSize(HANDLE File, DWORD* SizeHigh);
BOOL GetFileSizeEx(HANDLE File, LARGE_INTEGER* Size);
BOOL SetEndOfFile(HANDLE File);
BOOL FlushFileBuffers(HANDLE File);
BOOL GetFileTime(HANDLE File, FILETIME* Creation, FILETIME* LastAccess, FILETIME* LastWrite);
BOOL SetFileTime(HANDLE File, const FILETIME* Creation, const FILETIME* LastAccess, const FILETIME* LastWrite);

BOOL DeleteFile(LPCSTR FileName);
BOOL MoveFile(LPCSTR ExistingName, LPCSTR NewName);
BOOL MoveFileEx(LPCSTR ExistingName, LPCSTR NewName, DWORD Flags);
// Copies contents and permission bits; FailIfExists refuses an existing target with
// ERROR_FILE_EXISTS. The copy is written to a temporary name and renamed into place.
BOOL CopyFile(LPCSTR ExistingName, LPCSTR NewName, BOOL FailIfExists);
BOOL CreateDirectory(LPCSTR PathName, LPSECURITY_ATTRIBUTES Security);
BOOL CreateDirectoryW(LPCWSTR PathName, LPSECURITY_ATTRIBUTES Security);
BOOL RemoveDirectory(LPCSTR PathName);
// DIRECTORY for folders, READONLY when the owner may not write, HIDDEN for names that
// start with a dot, NORMAL for a plain file with no other bit.
DWORD GetFileAttributes(LPCSTR FileName);
DWORD GetFileAttributesW(LPCWSTR FileName);
// Only READONLY changes anything: it removes or restores the write permissions.
BOOL SetFileAttributes(LPCSTR FileName, DWORD Attributes);

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA*;
struct WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
};
// Pattern: a folder and a last component with the wildcards * and ? (letter case
// matters, as on Linux; "*.*" matches every name, also those without a dot). "." and
// ".." are reported like Windows does. Entries whose names Windows-1251 cannot hold, or
// that do not fit MAX_PATH, are skipped by the 8-bit form (the W form reports them).
HANDLE FindFirstFile(LPCSTR Pattern, WIN32_FIND_DATA* Data);
BOOL FindNextFile(HANDLE Find, WIN32_FIND_DATA* Data);
HANDLE FindFirstFileW(LPCWSTR Pattern, WIN32_FIND_DATAW* Data);
BOOL FindNextFileW(HANDLE Find, WIN32_FIND_DATAW* Data);
BOOL FindClose(HANDLE Find);

// Buffer conventions as Win32: the result is the length without the NUL when it fits,
// else the size needed with the NUL (and nothing written).
DWORD GetCurrentDirectory(DWORD BufferLength, LPSTR Buffer);
BOOL SetCurrentDirectory(LPCSTR PathName);
// Absolute form of Name, '\' turned into '/', "." and ".." resolved without touching
// the disk. FilePart (if not null) points at the last component inside Buffer.
DWORD GetFullPathName(LPCSTR Name, DWORD BufferLength, LPSTR Buffer, LPSTR* FilePart);
DWORD GetFullPathNameW(LPCWSTR Name, DWORD BufferLength, LPWSTR Buffer, LPWSTR* FilePart);
// $TMPDIR or /tmp, with a trailing '/'.
DWORD GetTempPath(DWORD BufferLength, LPSTR Buffer);
// Buffer must hold MAX_PATH bytes. Unique = 0: a name is chosen and the file created
// (empty) so that it stays unique; else the name uses Unique and nothing is created.
UINT GetTempFileName(LPCSTR PathName, LPCSTR Prefix, UINT Unique, LPSTR TempFileName);
// Module nullptr: the program file (/proc/self/exe).
DWORD GetModuleFileName(HMODULE Module, LPSTR FileName, DWORD Size);
// The program is one module: nullptr (or any name) gives its one non-null handle, the
// instance handle that resource calls such as LoadCursor take.
HMODULE GetModuleHandle(LPCSTR ModuleName);
DWORD GetEnvironmentVariable(LPCSTR Name, LPSTR Buffer, DWORD Size);
BOOL SetEnvironmentVariable(LPCSTR Name, LPCSTR Value);

// Folder change notifications (over inotify). The handle is signalled when something
// the filter names changes in the folder (and below it with WatchSubtree) and stays
// signalled until FindNextChangeNotification; it can be waited on together with events.
constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x040;
constexpr DWORD FILE_NOTIFY_CHANGE_SECURITY = 0x100;
HANDLE FindFirstChangeNotification(LPCSTR PathName, BOOL WatchSubtree, DWORD Filter);
HANDLE FindFirstChangeNotificationW(LPCWSTR PathName, BOOL WatchSubtree, DWORD Filter);
BOOL FindNextChangeNotification(HANDLE Change);
BOOL FindCloseChangeNotification(HANDLE Change);

namespace klv::platform {
// A change group: one waitable handle over any number of folder watches (one inotify
// instance, one thread), so a watcher waits on one handle instead of one per folder.
// The handle is signalled while members have fired; ChangeGroupTakeFired hands them out
// (each once) and rearms it. An overflow of the kernel's queue fires every member.
// CloseHandle ends the group.
HANDLE CreateChangeGroup();
// Watches Folder (not its subfolders) for the FILE_NOTIFY_CHANGE_* of Filter; the
// member's id, or 0 (GetLastError: ERROR_NOT_ENOUGH_QUOTA (1816) when the system's watch
// limit, fs.inotify.max_user_watches, is reached; ERROR_PATH_NOT_FOUND ...).
DWORD ChangeGroupAdd(HANDLE Group, LPCWSTR Folder, DWORD Filter);
BOOL ChangeGroupRemove(HANDLE Group, DWORD Member);
std::vector<DWORD> ChangeGroupTakeFired(HANDLE Group);
}  // namespace klv::platform

// Drives are mount points: GetDriveType classifies the file system that holds RootPath
// (nfs, cifs, sshfs and other FUSE file systems are remote; iso9660 and udf CD-ROM;
// tmpfs and ramfs RAM disks; vfat and exfat below /media or /run/media removable;
// other file systems fixed). DRIVE_NO_ROOT_DIR when RootPath is not an existing folder.
constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;
UINT GetDriveType(LPCSTR RootPath);
UINT GetDriveTypeW(LPCWSTR RootPath);
// Sizes of the file system holding Directory; the counts of the old form are clamped to
// 32 bits, with 512-byte sectors.
BOOL GetDiskFreeSpaceEx(LPCSTR Directory, ULONGLONG* FreeToCaller, ULONGLONG* Total, ULONGLONG* Free);
BOOL GetDiskFreeSpace(LPCSTR RootPath, DWORD* SectorsPerCluster, DWORD* BytesPerSector, DWORD* FreeClusters,
                      DWORD* TotalClusters);
BOOL GetDiskFreeSpaceW(LPCWSTR RootPath, DWORD* SectorsPerCluster, DWORD* BytesPerSector, DWORD* FreeClusters,
                       DWORD* TotalClusters);

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x00002000;
// Only FORMAT_MESSAGE_FROM_SYSTEM: the text of a Win32 error code in LanguageId (Russian
// for a Russian language id, else English; 0: the interface language), ending in ".\r\n"
// like Windows'; 0 with ERROR_MR_MID_NOT_FOUND for an unknown code.
DWORD FormatMessage(DWORD Flags, LPCVOID Source, DWORD MessageId, DWORD LanguageId, LPSTR Buffer, DWORD Size,
                    void* Arguments);
constexpr LONG ERROR_MR_MID_NOT_FOUND = 317;

namespace klv::platform {

// A Windows-1251 file name as the native UTF-8 path ('\' becomes '/'); nullopt when the
// name holds a NUL. (0x98 becomes U+0098, so every name survives the trip back.)
std::optional<std::string> NativePath(const std::string& Name1251);
// A native path as Windows-1251; nullopt when it is not UTF-8 or holds a character
// Windows-1251 cannot hold.
std::optional<std::string> PathFromNative(const std::string& NativeUtf8);
// The Win32 error code for a POSIX errno value (ERROR_ACCESS_DENIED for EACCES ...).
DWORD ErrorFromErrno(int Errno);
// The language of the texts the platform gives the program for the system's errors: the
// program's interface language, which it sets at its start (Russian 0x0419); English
// (0x0409) until then. 0 sets English again.
LANGID InterfaceLanguage();
void SetInterfaceLanguage(LANGID Language);
// The text of a Win32 error code in the interface language (Windows-1251), without the
// trailing ".\r\n" ("" if unknown); every system error text comes from this one table.
std::string ErrorText(DWORD ErrorCode);
std::string ErrorText(DWORD ErrorCode, LANGID Language);
// For a code the table does not know: "System error code N" in the interface language.
std::string UnknownErrorText(DWORD ErrorCode);

}  // namespace klv::platform

// Last error, process and thread ids, the system version, clocks and calendar time.
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "platform/Calendar.h"
#include "platform/win32_kernel.h"

namespace {

using klv::platform::CivilFromDays;
using klv::platform::DaysFromCivil;
using klv::platform::DaysInMonth;

// One value per thread, so a failure in one thread does not overwrite the code another is about to
// read.
thread_local DWORD tLastError = ERROR_SUCCESS;

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 116444736000000000LL;

// The halves are joined unsigned, so the shift cannot overflow. A high half of 0x80000000 or more
// comes out negative, which FileTimeToSystemTime refuses.
int64_t ToInt(const FILETIME& F) {
  return static_cast<int64_t>((static_cast<uint64_t>(F.dwHighDateTime) << 32) | F.dwLowDateTime);
}

FILETIME FromInt(int64_t V) {
  FILETIME F;
  F.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(V) & 0xFFFFFFFFu);
  F.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(V) >> 32);
  return F;
}

// Seconds east of UTC for the local time at the given UTC second.
int64_t LocalOffsetAt(time_t Utc) {
  struct tm Local;
  if (!localtime_r(&Utc, &Local)) return 0;
  // Includes daylight saving time as it stood at that second, not as it stands now.
  return Local.tm_gmtoff;
}

}  // namespace

DWORD GetLastError() { return tLastError; }
void SetLastError(DWORD ErrorCode) { tLastError = ErrorCode; }

BOOL GetVersionEx(OSVERSIONINFO* Info) {
  // The caller has to fill in the size field before the call; otherwise nothing is written.
  if (!Info || Info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Info->dwMajorVersion = 5;
  Info->dwMinorVersion = 1;
  Info->dwBuildNumber = 2600;
  Info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(Info->szCSDVersion, 0, sizeof Info->szCSDVersion);
  return TRUE;
}

// Rounds to the nearest integer, halves away from zero, by working on magnitudes and restoring the
// sign last. MulDiv(-7, 1, 2) has P = 7 and D = 2, so Q = (7 + 1) / 2 = 4 and the result is -4. A
// zero denominator or a result that does not fit gives -1, which can also be a genuine result.
int MulDiv(int Number, int Numerator, int Denominator) {
  if (Denominator == 0) return -1;
  const int64_t Product = static_cast<int64_t>(Number) * Numerator;
  const bool Negative = (Product < 0) != (Denominator < 0);
  const uint64_t P = Product < 0 ? 0 - static_cast<uint64_t>(Product) : static_cast<uint64_t>(Product);
  const uint64_t D = Denominator < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(Denominator))
                                     : static_cast<uint64_t>(Denominator);
  const uint64_t Q = (P + D / 2) / D;
  // The negative side reaches one further: 0x80000000 is the magnitude of the smallest int.
  if (Q > (Negative ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
  return Negative ? static_cast<int>(-static_cast<int64_t>(Q)) : static_cast<int>(Q);
}

// Major version in the low byte, minor in the next, build in the high word: 0x0A280105. It must
// agree with GetVersionEx.
DWORD GetVersion() { return 5u | (1u << 8) | (2600u << 16); }

namespace {

// The kernel's id of the calling thread, asked once per thread: the window and message
// layer asks for it on nearly every call, and each ask is a system call. The one thread
// of a forked child has an id of its own and asks again.
thread_local DWORD CachedThreadId = 0;

void ForgetThreadIdInChild() { CachedThreadId = 0; }

}  // namespace

DWORD GetCurrentThreadId() {
  // The static registers the fork handler once per process, before the first id is cached.
  static const int AtFork = pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild);
  (void)AtFork;
  // Zero can mark "not asked yet" because no thread has the id 0.
  if (CachedThreadId == 0) CachedThreadId = static_cast<DWORD>(syscall(SYS_gettid));
  return CachedThreadId;
}
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// Uses the monotonic clock, so setting the wall clock does not move it. Parts of a millisecond are
// cut off.
ULONGLONG GetTickCount64() {
  struct timespec Ts;
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  return static_cast<ULONGLONG>(Ts.tv_sec) * 1000u + static_cast<ULONGLONG>(Ts.tv_nsec) / 1000000u;
}

// Wraps to 0 after 2^32 ms, about 49.7 days; an unsigned difference of two values stays right
// across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* Count) {
  if (!Count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct timespec Ts;
  clock_gettime(CLOCK_MONOTONIC, &Ts);
  // Counts nanoseconds, so QueryPerformanceFrequency must go on reporting 1000000000 per second.
  Count->QuadPart = static_cast<LONGLONG>(Ts.tv_sec) * 1000000000LL + Ts.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* Frequency) {
  if (!Frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Frequency->QuadPart = 1000000000LL;
  return TRUE;
}

void GetSystemTimeAsFileTime(FILETIME* Time) {
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  *Time = FromInt(static_cast<int64_t>(Ts.tv_sec) * 10000000LL + Ts.tv_nsec / 100 + kEpochDifference);
}

void GetSystemTime(SYSTEMTIME* Time) {
  FILETIME F;
  GetSystemTimeAsFileTime(&F);
  FileTimeToSystemTime(&F, Time);
}

void GetLocalTime(SYSTEMTIME* Time) {
  FILETIME F, L;
  GetSystemTimeAsFileTime(&F);
  FileTimeToLocalFileTime(&F, &L);
  FileTimeToSystemTime(&L, Time);
}

BOOL FileTimeToSystemTime(const FILETIME* FileTime, SYSTEMTIME* SystemTime) {
  if (!FileTime || !SystemTime || ToInt(*FileTime) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t V = ToInt(*FileTime);
  const int64_t Ms = V / 10000;
  // For 116444736000000000, Ms is 11644473600000 and the day number 134774, so CivilFromDays gets
  // 0, which is 1970-01-01. The weekday is 134775 % 7 = 4, a Thursday with Sunday as 0.
  const int64_t DaysSince1601 = Ms / 86400000;
  const int64_t MsOfDay = Ms % 86400000;
  // 1601-01-01 is 134774 days before 1970-01-01.
  int64_t Y;
  unsigned M, D;
  CivilFromDays(DaysSince1601 - 134774, Y, M, D);
  // The same last year as SystemTimeToFileTime accepts; nothing has been written to SystemTime
  // yet.
  if (Y > 30827) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SystemTime->wYear = static_cast<WORD>(Y);
  SystemTime->wMonth = static_cast<WORD>(M);
  SystemTime->wDay = static_cast<WORD>(D);
  SystemTime->wDayOfWeek = static_cast<WORD>((DaysSince1601 + 1) % 7);  // 1601-01-01 was a Monday
  SystemTime->wHour = static_cast<WORD>(MsOfDay / 3600000);
  SystemTime->wMinute = static_cast<WORD>(MsOfDay / 60000 % 60);
  SystemTime->wSecond = static_cast<WORD>(MsOfDay / 1000 % 60);
  SystemTime->wMilliseconds = static_cast<WORD>(MsOfDay % 1000);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* S, FILETIME* FileTime) {
  // The month is checked before DaysInMonth is asked about it. wDayOfWeek is not looked at. Year
  // 30827 is the last whole year whose count of 100 ns units fits int64_t.
  if (!S || !FileTime || S->wYear < 1601 || S->wYear > 30827 || S->wMonth < 1 || S->wMonth > 12 || S->wDay < 1 ||
      S->wDay > DaysInMonth(S->wYear, S->wMonth) || S->wHour > 23 || S->wMinute > 59 || S->wSecond > 59 ||
      S->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t Days = DaysFromCivil(S->wYear, S->wMonth, S->wDay) + 134774;
  const int64_t Ms =
      Days * 86400000LL + S->wHour * 3600000LL + S->wMinute * 60000LL + S->wSecond * 1000LL + S->wMilliseconds;
  *FileTime = FromInt(Ms * 10000);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* FileTime, FILETIME* LocalFileTime) {
  if (!FileTime || !LocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t V = ToInt(*FileTime);
  const time_t Utc = static_cast<time_t>((V - kEpochDifference) / 10000000);
  *LocalFileTime = FromInt(V + LocalOffsetAt(Utc) * 10000000LL);
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* LocalFileTime, FILETIME* FileTime) {
  if (!FileTime || !LocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t V = ToInt(*LocalFileTime);
  const time_t Guess = static_cast<time_t>((V - kEpochDifference) / 10000000);
  // The offset at the local time read as UTC, corrected once (exact except in the hour a
  // clock change skips or repeats).
  int64_t Offset = LocalOffsetAt(Guess);
  // Say the offset drops from +2 to +1 hours at 01:00 UTC, and the local time is 01:30 that night.
  // Read as UTC it gives +1; one hour earlier, 00:30 UTC, gives +2, so the result is 23:30 UTC the
  // evening before.
  Offset = LocalOffsetAt(Guess - Offset);
  *FileTime = FromInt(V - Offset * 10000000LL);
  return TRUE;
}

LONG CompareFileTime(const FILETIME* A, const FILETIME* B) {
  const int64_t X = ToInt(*A), Y = ToInt(*B);
  return X < Y ? -1 : X > Y ? 1 : 0;
}

// Increment and decrement return the new value, while InterlockedExchange and
// InterlockedExchangeAdd return the old one.
LONG InterlockedIncrement(volatile LONG* Addend) { return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedDecrement(volatile LONG* Addend) { return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST); }
LONG InterlockedExchange(volatile LONG* Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchangeAdd(volatile LONG* Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* Destination, LONG Exchange, LONG Comparand) {
  LONG Expected = Comparand;
  __atomic_compare_exchange_n(Destination, &Expected, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  // The old value in both cases: a failed exchange stores the current value in Expected, and a
  // successful one leaves it equal to Comparand. The caller learns whether it swapped by comparing
  // the result with Comparand.
  return Expected;
}

// Files and folders with Windows-1251 names, converted to the native UTF-8 names at this
// boundary; Win32 error codes from errno; error texts.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/NativeFiles.h"
#include "platform/kernel_internal.h"

namespace klv::platform {

// Gives nothing for a name with a NUL inside, because the C calls would silently use the part
// before it. Backslashes are replaced after the conversion; in UTF-8 that byte does not occur
// inside a longer character.
std::optional<std::string> NativePath(const std::string& Name1251) {
  if (Name1251.find('\0') != std::string::npos) return std::nullopt;
  std::string Utf8 = FileNameFrom1251(Name1251);
  std::replace(Utf8.begin(), Utf8.end(), '\\', '/');
  return Utf8;
}

// The result can be empty, as not every native name has a Windows-1251 form; callers turn that
// into an error, a skipped entry or a default.
std::optional<std::string> PathFromNative(const std::string& NativeUtf8) { return FileNameTo1251(NativeUtf8); }

// Several errno values share one Win32 code, so the mapping cannot be turned back. ENOENT becomes
// "file not found" here; where the path is known, SetPathError tells a missing folder apart.
// Unlisted values end as ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int Errno) {
  switch (Errno) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace klv::platform

using namespace klv::platform;
using namespace klv::platform::kernel;

namespace {

constexpr DWORD kErrorNegativeSeek = ERROR_NEGATIVE_SEEK;
constexpr DWORD kErrorBufferOverflow = ERROR_BUFFER_OVERFLOW;
constexpr DWORD kErrorEnvvarNotFound = ERROR_ENVVAR_NOT_FOUND;

void SetErrno(int E) { SetLastError(ErrorFromErrno(E)); }

// A Windows-1251 name as a native path; reports and returns false when it cannot be one.
bool ToNative(LPCSTR Name, std::string& Out) {
  if (!Name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!*Name) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // The result can be used unchecked: NativePath refuses only a NUL inside the name, and a C
  // string has none.
  Out = *NativePath(Name);
  return true;
}

bool ToNativeW(LPCWSTR Name, std::string& Out) {
  if (!Name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Names may carry bytes that are not UTF-8 as U+DC80..U+DCFF (FileNameToWide);
  // any other lone surrogate names no file.
  const std::u16string_view Text(Name);
  for (size_t I = 0; I < Text.size(); ++I) {
    const char16_t U = Text[I];
    // A proper pair is stepped over as a whole, so its low half is not judged alone. D83D DE00
    // passes, D83D alone is refused, and DC80 alone passes as an escaped byte.
    if (U >= 0xD800 && U <= 0xDBFF && I + 1 < Text.size() && Text[I + 1] >= 0xDC00 && Text[I + 1] <= 0xDFFF) {
      ++I;
    } else if (U >= 0xD800 && U <= 0xDFFF && !(U >= 0xDC80 && U <= 0xDCFF)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return false;
    }
  }
  std::string Native = WideToFileName(Text);
  if (Native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::replace(Native.begin(), Native.end(), '\\', '/');
  Out = std::move(Native);
  return true;
}

// ENOENT on a path whose folder is missing is "path not found" on Windows.
void SetNotFoundError(const std::string& Native) {
  // A name without a slash, or with its last one at the start, lies in the current folder or the
  // root, so no folder is looked up. For "/a/b/c.txt" the folder tested is "/a/b".
  const auto Slash = Native.find_last_of('/');
  if (Slash != std::string::npos && Slash > 0) {
    struct stat St;
    if (stat(Native.substr(0, Slash).c_str(), &St) != 0) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
}

// E is passed in rather than read from errno, since the lookup of the folder may change errno.
void SetPathError(int E, const std::string& Native) {
  if (E == ENOENT)
    SetNotFoundError(Native);
  else
    SetErrno(E);
}

// Copies Text into a buffer with the Win32 conventions: length without NUL when it fits,
// else the size needed with the NUL.
template <typename Ch>
DWORD DeliverPath(const std::basic_string<Ch>& Text, DWORD BufferLength, Ch* Buffer) {
  // For "abc" a buffer of 4 is filled and 3 returned; a buffer of 3 stays untouched and 4 is
  // returned. Callers therefore know the text was copied when the result is less than
  // BufferLength.
  if (!Buffer || Text.size() + 1 > BufferLength) return static_cast<DWORD>(Text.size() + 1);
  std::memcpy(Buffer, Text.data(), Text.size() * sizeof(Ch));
  Buffer[Text.size()] = 0;
  return static_cast<DWORD>(Text.size());
}

// FILETIME counts steps of 100 ns from 1601 and Unix time starts at 1970; the constant is the
// distance between them in such steps. Anything finer than 100 ns is cut off.
FILETIME FileTimeFrom(const struct timespec& Ts) {
  const int64_t V = static_cast<int64_t>(Ts.tv_sec) * 10000000LL + Ts.tv_nsec / 100 + 116444736000000000LL;
  FILETIME F;
  F.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(V) & 0xFFFFFFFFu);
  F.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(V) >> 32);
  return F;
}

struct timespec TimespecFrom(const FILETIME& F) {
  const int64_t V =
      static_cast<int64_t>((static_cast<uint64_t>(F.dwHighDateTime) << 32) | F.dwLowDateTime) - 116444736000000000LL;
  struct timespec Ts;
  Ts.tv_sec = static_cast<time_t>(V / 10000000LL);
  Ts.tv_nsec = static_cast<long>((V % 10000000LL) * 100);
  // Division rounds toward zero, so times before 1970 leave a negative remainder, which tv_nsec
  // must not hold. V = -1 gives 0 s and -100 ns, corrected to -1 s and 999999900 ns.
  if (Ts.tv_nsec < 0) {
    Ts.tv_nsec += 1000000000L;
    Ts.tv_sec -= 1;
  }
  return Ts;
}

// Slashes at the end are ignored: "/a/b//" gives "b". The root keeps its single slash in the loop
// and so yields an empty name.
std::string LastComponent(const std::string& Native) {
  std::string S = Native;
  while (S.size() > 1 && S.back() == '/') S.pop_back();
  const auto Slash = S.find_last_of('/');
  return Slash == std::string::npos ? S : S.substr(Slash + 1);
}

// A file is read-only when no one has a write bit, whoever is asking. Names with a leading dot are
// hidden, except "." and "..". FILE_ATTRIBUTE_NORMAL is given only when no other attribute
// applies.
DWORD AttributesOf(const struct stat& St, const std::string& Name) {
  DWORD A = 0;
  if (S_ISDIR(St.st_mode)) A |= FILE_ATTRIBUTE_DIRECTORY;
  if ((St.st_mode & 0222) == 0) A |= FILE_ATTRIBUTE_READONLY;
  if (Name.size() > 1 && Name[0] == '.' && Name != "..") A |= FILE_ATTRIBUTE_HIDDEN;
  return A ? A : FILE_ATTRIBUTE_NORMAL;
}

// Owns the descriptor and closes it with the last reference. A call that holds the shared pointer
// keeps the descriptor open even if the handle is removed meanwhile.
class FileObject : public KernelObject {
 public:
  explicit FileObject(int Fd) : Fd(Fd) {}
  ~FileObject() override {
    if (Fd >= 0) close(Fd);
  }
  int Fd;
};

// Sets the error itself, so callers just return their failure value on a null result.
std::shared_ptr<FileObject> FileOf(HANDLE H) {
  auto F = FindHandleAs<FileObject>(H);
  if (!F) SetLastError(ERROR_INVALID_HANDLE);
  return F;
}

// Shared end of both CreateFile forms: turns Win32 access and disposition into open flags and puts
// the descriptor behind a new handle. The last error is set on success as well.
HANDLE OpenNative(const std::string& Native, DWORD Access, DWORD Disposition, DWORD Flags) {
  int OFlags = O_CLOEXEC;
  const bool Read = (Access & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool Write = (Access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  OFlags |= Read && Write ? O_RDWR : Write ? O_WRONLY : O_RDONLY;
  struct stat St;
  // Asked before open, because a successful open does not tell whether it created the file; the
  // answer is needed for the last error at the end.
  const bool Existed = stat(Native.c_str(), &St) == 0;
  if (Existed && S_ISDIR(St.st_mode)) {
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS and without write access; GENERIC_ALL
    // counts as write access here.
    if (!(Flags & FILE_FLAG_BACKUP_SEMANTICS) || Write) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    OFlags = O_RDONLY | O_CLOEXEC | O_DIRECTORY;
  }
  switch (Disposition) {
    // O_EXCL makes the check and the creation one step, so two callers cannot both create the same
    // name.
    case CREATE_NEW: OFlags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: OFlags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: OFlags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      // Truncating needs write access, so a read-only request is refused before the file is
      // touched.
      if (!Write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      OFlags |= O_TRUNC;
      break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // The mode takes effect only if open creates the file, and the process's umask is taken off it.
  // A read-only file can still be written through the handle that created it.
  const mode_t Mode = (Flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  int Fd;
  do {
    Fd = open(Native.c_str(), OFlags, Mode);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) {
    // CREATE_NEW on a taken name reports ERROR_FILE_EXISTS instead of the table's
    // ERROR_ALREADY_EXISTS; GetTempFileName relies on this code to try the next name.
    if (errno == EEXIST && Disposition == CREATE_NEW)
      SetLastError(ERROR_FILE_EXISTS);
    else
      SetPathError(errno, Native);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE H = AddHandle(std::make_shared<FileObject>(Fd));
  // These two dispositions succeed on an existing file too; the last error is how the caller
  // learns which case it was.
  SetLastError(Existed && (Disposition == CREATE_ALWAYS || Disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                       : ERROR_SUCCESS);
  return H;
}

}  // namespace

// Share mode, security attributes and the template handle are unnamed parameters and have no
// effect.
HANDLE CreateFile(LPCSTR FileName, DWORD Access, DWORD, LPSECURITY_ATTRIBUTES, DWORD Disposition, DWORD Flags, HANDLE) {
  std::string Native;
  if (!ToNative(FileName, Native)) return INVALID_HANDLE_VALUE;
  return OpenNative(Native, Access, Disposition, Flags);
}

HANDLE CreateFileW(LPCWSTR FileName, DWORD Access, DWORD, LPSECURITY_ATTRIBUTES, DWORD Disposition, DWORD Flags,
                   HANDLE) {
  std::string Native;
  if (!ToNativeW(FileName, Native)) return INVALID_HANDLE_VALUE;
  return OpenNative(Native, Access, Disposition, Flags);
}

// Reads on until ToRead bytes have come or the file ends. At the end the call succeeds with a
// count of 0, so a loop must watch the count and not the result alone.
BOOL ReadFile(HANDLE File, LPVOID Buffer, DWORD ToRead, DWORD* Read, OVERLAPPED* Overlapped) {
  if (Read) *Read = 0;
  // A null Buffer is accepted when nothing is to be read.
  if (Overlapped || (!Buffer && ToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto F = FileOf(File);
  if (!F) return FALSE;
  DWORD Done = 0;
  auto* P = static_cast<char*>(Buffer);
  while (Done < ToRead) {
    const ssize_t N = read(F->Fd, P + Done, ToRead - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      SetErrno(errno);
      // The count tells what had arrived before the error, although the call as a whole fails.
      if (Read) *Read = Done;
      return FALSE;
    }
    if (N == 0) break;
    Done += static_cast<DWORD>(N);
  }
  if (Read) *Read = Done;
  return TRUE;
}

BOOL WriteFile(HANDLE File, LPCVOID Buffer, DWORD ToWrite, DWORD* Written, OVERLAPPED* Overlapped) {
  if (Written) *Written = 0;
  if (Overlapped || (!Buffer && ToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto F = FileOf(File);
  if (!F) return FALSE;
  DWORD Done = 0;
  const auto* P = static_cast<const char*>(Buffer);
  // write may take less than it was given, so the rest is offered again from where it stopped;
  // after an error Written holds what was taken so far.
  while (Done < ToWrite) {
    const ssize_t N = write(F->Fd, P + Done, ToWrite - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      SetErrno(errno);
      if (Written) *Written = Done;
      return FALSE;
    }
    Done += static_cast<DWORD>(N);
  }
  if (Written) *Written = Done;
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE File, LARGE_INTEGER Distance, LARGE_INTEGER* NewPosition, DWORD Method) {
  auto F = FileOf(File);
  if (!F) return FALSE;
  // The -1 marks an unknown Method and is caught before it can reach lseek.
  int Whence = Method == FILE_BEGIN ? SEEK_SET : Method == FILE_CURRENT ? SEEK_CUR : Method == FILE_END ? SEEK_END : -1;
  if (Whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A target before the start is looked for in advance, since lseek would answer it with EINVAL,
  // which maps to the general parameter error. From position 10 a distance of -11 gives -1. An
  // absolute distance of 0 or more needs no such test.
  if (Whence != SEEK_SET || Distance.QuadPart < 0) {
    const off_t Base = Whence == SEEK_SET ? 0 : lseek(F->Fd, 0, Whence);
    if (Base + Distance.QuadPart < 0) {
      SetLastError(kErrorNegativeSeek);
      return FALSE;
    }
  }
  const off_t R = lseek(F->Fd, static_cast<off_t>(Distance.QuadPart), Whence);
  if (R < 0) {
    SetErrno(errno);
    return FALSE;
  }
  if (NewPosition) NewPosition->QuadPart = R;
  return TRUE;
}

DWORD SetFilePointer(HANDLE File, LONG Distance, LONG* DistanceHigh, DWORD Method) {
  LARGE_INTEGER D, R;
  // With DistanceHigh the two halves form one signed 64-bit number, the low one taken as unsigned:
  // high -1 and low -10 give -10, high 1 and low 0 give 4294967296. Without it Distance is a
  // signed 32-bit number.
  D.QuadPart = DistanceHigh
                   ? static_cast<LONGLONG>((static_cast<uint64_t>(static_cast<uint32_t>(*DistanceHigh)) << 32) |
                                           static_cast<uint32_t>(Distance))
                   : Distance;
  if (!SetFilePointerEx(File, D, &R, Method)) return INVALID_SET_FILE_POINTER;
  if (DistanceHigh)
    *DistanceHigh = static_cast<LONG>(R.QuadPart >> 32);
  else if (R.QuadPart > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // A low half of 0xFFFFFFFF equals INVALID_SET_FILE_POINTER, so a caller has to ask the last
  // error to tell a position from a failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(R.QuadPart & 0xFFFFFFFF);
}

BOOL GetFileSizeEx(HANDLE File, LARGE_INTEGER* Size) {
  auto F = FileOf(File);
  if (!F) return FALSE;
  struct stat St;
  if (fstat(F->Fd, &St) != 0) {
    SetErrno(errno);
    return FALSE;
  }
  Size->QuadPart = St.st_size;
  return TRUE;
}

// The low half of the size is returned and the high half goes to SizeHigh, if given. A file of
// 4294967301 bytes gives 5 and a high half of 1.
DWORD GetFileSize(HANDLE File, DWORD* SizeHigh) {
  LARGE_INTEGER S;
  if (!GetFileSizeEx(File, &S)) return INVALID_FILE_SIZE;
  if (SizeHigh) *SizeHigh = static_cast<DWORD>(static_cast<uint64_t>(S.QuadPart) >> 32);
  // Cleared because a valid low half can equal INVALID_FILE_SIZE; the last error then decides.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(S.QuadPart & 0xFFFFFFFF);
}

// Cuts the file at the current position, or extends it with zero bytes when the position lies past
// the end.
BOOL SetEndOfFile(HANDLE File) {
  auto F = FileOf(File);
  if (!F) return FALSE;
  const off_t Pos = lseek(F->Fd, 0, SEEK_CUR);
  if (Pos < 0 || ftruncate(F->Fd, Pos) != 0) {
    SetErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE File) {
  auto F = FileOf(File);
  if (!F) return FALSE;
  if (fsync(F->Fd) != 0) {
    SetErrno(errno);
    return FALSE;
  }
  return TRUE;
}

// Linux keeps no creation time we can rely on: the last write time stands in for it.
BOOL GetFileTime(HANDLE File, FILETIME* Creation, FILETIME* LastAccess, FILETIME* LastWrite) {
  auto F = FileOf(File);
  if (!F) return FALSE;
  struct stat St;
  if (fstat(F->Fd, &St) != 0) {
    SetErrno(errno);
    return FALSE;
  }
  // Both times come from st_mtim, so a write to the file moves its reported creation time as well.
  if (Creation) *Creation = FileTimeFrom(St.st_mtim);
  if (LastAccess) *LastAccess = FileTimeFrom(St.st_atim);
  if (LastWrite) *LastWrite = FileTimeFrom(St.st_mtim);
  return TRUE;
}

BOOL SetFileTime(HANDLE File, const FILETIME*, const FILETIME* LastAccess, const FILETIME* LastWrite) {
  auto F = FileOf(File);
  if (!F) return FALSE;
  struct timespec Times[2];
  // UTIME_OMIT leaves a time as it is, so a null pointer changes nothing for that time. The
  // creation time is accepted and ignored.
  Times[0].tv_nsec = UTIME_OMIT;
  Times[1].tv_nsec = UTIME_OMIT;
  Times[0].tv_sec = Times[1].tv_sec = 0;
  if (LastAccess) Times[0] = TimespecFrom(*LastAccess);
  if (LastWrite) Times[1] = TimespecFrom(*LastWrite);
  if (futimens(F->Fd, Times) != 0) {
    SetErrno(errno);
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFile(LPCSTR FileName) {
  std::string Native;
  if (!ToNative(FileName, Native)) return FALSE;
  struct stat St;
  // lstat looks at the name itself: a symbolic link to a folder is no folder here and is deleted
  // as a link.
  if (lstat(Native.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(Native.c_str()) != 0) {
    SetPathError(errno, Native);
    return FALSE;
  }
  return TRUE;
}

namespace {

// Makes RenameNoReplace skip the kernel's own call, so that tests can reach the fallback on a
// system that supports it.
std::atomic<bool> gRenameFallbackForced{false};

// Moves From to To where the file system has no rename that refuses a taken name. Each
// way claims To with a call that itself fails on a taken name, so a file created there
// meanwhile is never replaced: a file becomes a second link (then loses its old name); a
// folder (which cannot be linked) first claims To with an empty folder of its own, which
// a folder rename may replace; where links are refused too, an empty file nobody may
// open claims the name the same way.
int RenameByClaimingTarget(const std::string& From, const std::string& To) {
  struct stat St;
  // lstat again, so that a symbolic link is moved as a link even if it points to a folder.
  if (lstat(From.c_str(), &St) != 0) return -1;
  if (!S_ISDIR(St.st_mode)) {
    // A hard link fails on a taken name. From here until the unlink the file has both names.
    if (linkat(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), 0) == 0) {
      if (unlink(From.c_str()) == 0) return 0;
      // The old name could not be removed, so the new one is taken back and the file is as before.
      // errno is saved because the cleanup may change it.
      const int E = errno;
      unlink(To.c_str());
      errno = E;
      return -1;
    }
    // These errors say that no link can be made here, which the placeholder can get round. Others,
    // EEXIST above all, are the real answer and go to the caller.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return -1;
    // O_EXCL fails on a taken name, a symbolic link included. The mode 0 keeps ordinary users from
    // opening the placeholder while it stands.
    const int Fd = open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0);
    if (Fd < 0) return -1;
    close(Fd);
  } else if (mkdir(To.c_str(), 0) != 0) {
    return -1;
  }
  // To is now our own empty placeholder, so an ordinary rename, which replaces it, overwrites
  // nothing of anyone else's.
  if (rename(From.c_str(), To.c_str()) == 0) return 0;
  const int E = errno;
  // The placeholder is removed again after a failed rename, or To would stay taken by an empty
  // entry.
  if (S_ISDIR(St.st_mode))
    rmdir(To.c_str());
  else
    unlink(To.c_str());
  errno = E;
  return -1;
}

}  // namespace

// Returns 0, or -1 with errno set, like rename; a taken To gives EEXIST.
int klv::platform::RenameNoReplace(const std::string& From, const std::string& To) {
  if (!gRenameFallbackForced.load(std::memory_order_relaxed)) {
    // Called through syscall: the C library may lack the wrapper.
    const long R = syscall(SYS_renameat2, AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), 1 /* RENAME_NOREPLACE */);
    if (R == 0) return 0;
    // EINVAL comes from a file system without this flag and ENOSYS from a kernel without the call.
    // Any other error is final and must not lead to a second try.
    if (errno != EINVAL && errno != ENOSYS) return -1;
  }
  return RenameByClaimingTarget(From, To);
}

void klv::platform::ForceRenameNoReplaceFallbackForTest(bool Force) {
  // Relaxed order is enough, as the flag guards no other data.
  gRenameFallbackForced.store(Force, std::memory_order_relaxed);
}

namespace {

// A new name outlasts a power loss only once its folder is synced too. "file" syncs ".", "/file"
// syncs "/", and "/a/b" syncs "/a".
bool FsyncDirectoryOf(const std::string& Path) {
  const auto Slash = Path.find_last_of('/');
  const std::string Dir = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Path.substr(0, Slash);
  const int Fd = open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return false;
  const bool Ok = fsync(Fd) == 0;
  close(Fd);
  return Ok;
}

}  // namespace

klv::platform::ReplacementFile::ReplacementFile(const std::string& Target, uint32_t Mode)
    : target_(Target), mode_(Mode & 07777) {
  // The temporary file lies beside Target, so the later rename stays within one file system and
  // swaps the name in one step. mkostemp writes the chosen letters into Name itself.
  std::string Name = Target + ".tmpXXXXXX";
  const int Fd = mkostemp(Name.data(), O_CLOEXEC);
  // tempName_ stays empty after a failure, so the destructor has nothing to delete.
  if (Fd < 0) return;
  fd_ = Fd;
  tempName_ = std::move(Name);
}

klv::platform::ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) close(fd_);
  // Without a successful Commit the temporary file is removed here; Target was not touched.
  if (!tempName_.empty()) unlink(tempName_.c_str());
}

// Runs its work once and remembers the outcome, so calling it before Commit is allowed. The
// descriptor is closed afterwards, so writes and time changes must come first.
bool klv::platform::ReplacementFile::Finish() {
  if (finished_) return synced_;
  finished_ = true;
  if (fd_ < 0) return false;
  // The mode is set only now, so until this point the file keeps the owner-only access mkostemp
  // gave it.
  synced_ = fchmod(fd_, static_cast<mode_t>(mode_)) == 0 && fsync(fd_) == 0;
  const int E = errno;
  // close can fail too and then turns a good sync into a failure with its own errno. If the sync
  // had already failed, the earlier errno is put back.
  if (close(fd_) != 0 && synced_) {
    synced_ = false;
  } else if (!synced_) {
    errno = E;
  }
  fd_ = -1;
  return synced_;
}

bool klv::platform::ReplacementFile::Commit(bool NoReplace) {
  // The data must be on disk before the rename; otherwise a crash could leave the target's name on
  // a file without its contents.
  if (!Finish()) return false;
  const int R = NoReplace ? RenameNoReplace(tempName_, target_) : rename(tempName_.c_str(), target_.c_str());
  if (R != 0) return false;
  // The temporary name no longer exists; clearing it keeps the destructor from unlinking a name
  // that may by then belong to someone else.
  tempName_.clear();
  // The result is not used: the new file is in place by now, and reporting failure would suggest
  // the old one still is.
  FsyncDirectoryOf(target_);
  return true;
}

uint32_t klv::platform::ModeForNewFile() {
  // Read from the process's status, as umask() cannot be asked without being changed
  // (which another thread creating a file at that moment would feel).
  if (FILE* F = fopen("/proc/self/status", "re")) {
    char Line[256];
    unsigned Mask = 0;
    bool Found = false;
    while (!Found && fgets(Line, sizeof Line, F)) Found = sscanf(Line, "Umask: %o", &Mask) == 1;
    fclose(F);
    // The mask is read as octal: with 0022 the result is 0666 & ~0022 = 0644.
    if (Found) return 0666 & ~Mask;
  }
  // Reached when the status file cannot be read or has no such line. The mask is changed for a
  // moment and put back by the next call.
  const mode_t Mask = umask(022);
  umask(Mask);
  return 0666 & ~Mask;
}

namespace {

// Copies From to To through a temporary file beside To (never a half-written To).
bool CopyNative(const std::string& From, const std::string& To, bool FailIfExists) {
  const int In = open(From.c_str(), O_RDONLY | O_CLOEXEC);
  if (In < 0) {
    SetPathError(errno, From);
    return false;
  }
  struct stat St;
  // open accepts a folder for reading, so it has to be turned away here.
  if (fstat(In, &St) != 0 || S_ISDIR(St.st_mode)) {
    SetLastError(S_ISDIR(St.st_mode) ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    close(In);
    return false;
  }
  // The copy gets the permission bits of the source. On each failure below, the destructor of Out
  // removes the unfinished file.
  klv::platform::ReplacementFile Out(To, St.st_mode & 07777);
  if (!Out.Opened()) {
    // Read before close(In), which could change errno.
    SetPathError(errno, To);
    close(In);
    return false;
  }
  bool Ok = true;
  int Err = 0;
  std::vector<char> Buf(1 << 16);
  for (;;) {
    const ssize_t N = read(In, Buf.data(), Buf.size());
    if (N < 0) {
      if (errno == EINTR) continue;
      Ok = false;
      Err = errno;
      break;
    }
    if (N == 0) break;
    ssize_t Done = 0;
    // One write may take part of the block; Done moves on until all N bytes are out.
    while (Done < N) {
      const ssize_t W = write(Out.Fd(), Buf.data() + Done, static_cast<size_t>(N - Done));
      if (W < 0) {
        if (errno == EINTR) continue;
        Ok = false;
        Err = errno;
        break;
      }
      Done += W;
    }
    // The break after a failed write leaves the inner loop only; this one ends the copying.
    if (!Ok) break;
  }
  close(In);
  if (Ok) {
    // The times are set after the last write, which would change them again, and before Commit,
    // which closes the descriptor. A failure to set them does not fail the copy.
    const struct timespec Times[2] = {St.st_atim, St.st_mtim};
    futimens(Out.Fd(), Times);
    if (!Out.Commit(FailIfExists)) {
      Ok = false;
      Err = errno;
    }
  }
  if (!Ok) {
    // The name was taken and must not be replaced: Commit reports that as EEXIST, which becomes
    // the code CopyFile users expect.
    if (Err == EEXIST)
      SetLastError(ERROR_FILE_EXISTS);
    else
      SetPathError(Err, To);
    return false;
  }
  return true;
}

}  // namespace

BOOL MoveFileEx(LPCSTR ExistingName, LPCSTR NewName, DWORD Flags) {
  std::string From, To;
  if (!ToNative(ExistingName, From) || !ToNative(NewName, To)) return FALSE;
  const bool Replace = (Flags & MOVEFILE_REPLACE_EXISTING) != 0;
  // Without MOVEFILE_REPLACE_EXISTING the rename itself has to refuse a taken name; a check
  // beforehand would leave a gap for another process.
  const int R = Replace ? rename(From.c_str(), To.c_str()) : RenameNoReplace(From, To);
  if (R != 0) {
    const int E = errno;
    // A rename cannot cross file systems. With MOVEFILE_COPY_ALLOWED the file is copied under the
    // same rule for a taken name, and the source is removed after the copy is complete.
    if (E == EXDEV && (Flags & MOVEFILE_COPY_ALLOWED)) {
      if (!CopyNative(From, To, !Replace)) return FALSE;
      unlink(From.c_str());
      return TRUE;
    }
    // For ENOENT the source is looked up once more: if it exists, the folder of the target is what
    // is missing, and the error is worked out from that path.
    if (E == EEXIST)
      SetLastError(ERROR_ALREADY_EXISTS);
    else if (E == ENOENT)
      SetPathError(E, access(From.c_str(), F_OK) == 0 ? To : From);
    else
      SetErrno(E);
    return FALSE;
  }
  // The new name is forced to disk by syncing the folder that now holds it.
  if (Flags & MOVEFILE_WRITE_THROUGH) FsyncDirectoryOf(To);
  return TRUE;
}

BOOL MoveFile(LPCSTR ExistingName, LPCSTR NewName) { return MoveFileEx(ExistingName, NewName, 0); }

BOOL CopyFile(LPCSTR ExistingName, LPCSTR NewName, BOOL FailIfExists) {
  std::string From, To;
  if (!ToNative(ExistingName, From) || !ToNative(NewName, To)) return FALSE;
  // Spares copying a whole file in vain. The final word is with Commit, which refuses a name that
  // appeared during the copy. lstat counts a dangling link as taken.
  if (FailIfExists) {
    struct stat St;
    if (lstat(To.c_str(), &St) == 0) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
  }
  return CopyNative(From, To, FailIfExists != FALSE) ? TRUE : FALSE;
}

namespace {
BOOL MakeDirectory(const std::string& Native) {
  if (mkdir(Native.c_str(), 0777) != 0) {
    // For mkdir, ENOENT means that a parent folder is missing, so the general "file not found"
    // would mislead.
    if (errno == ENOENT)
      SetLastError(ERROR_PATH_NOT_FOUND);
    else
      SetErrno(errno);
    return FALSE;
  }
  return TRUE;
}
}  // namespace

BOOL CreateDirectory(LPCSTR PathName, LPSECURITY_ATTRIBUTES) {
  std::string Native;
  return ToNative(PathName, Native) ? MakeDirectory(Native) : FALSE;
}

BOOL CreateDirectoryW(LPCWSTR PathName, LPSECURITY_ATTRIBUTES) {
  std::string Native;
  return ToNativeW(PathName, Native) ? MakeDirectory(Native) : FALSE;
}

BOOL RemoveDirectory(LPCSTR PathName) {
  std::string Native;
  if (!ToNative(PathName, Native)) return FALSE;
  if (rmdir(Native.c_str()) != 0) {
    // The name exists but is not a folder; the general table would call this a path that was not
    // found.
    if (errno == ENOTDIR)
      SetLastError(ERROR_DIRECTORY);
    else
      SetPathError(errno, Native);
    return FALSE;
  }
  return TRUE;
}

namespace {
// stat follows links, so type and write bits are those of the target, while the hidden attribute
// comes from the link's own name.
DWORD AttributesOfNative(const std::string& Native) {
  struct stat St;
  if (stat(Native.c_str(), &St) != 0) {
    SetPathError(errno, Native);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(St, LastComponent(Native));
}
}  // namespace

DWORD GetFileAttributes(LPCSTR FileName) {
  std::string Native;
  return ToNative(FileName, Native) ? AttributesOfNative(Native) : INVALID_FILE_ATTRIBUTES;
}

DWORD GetFileAttributesW(LPCWSTR FileName) {
  std::string Native;
  return ToNativeW(FileName, Native) ? AttributesOfNative(Native) : INVALID_FILE_ATTRIBUTES;
}

// Only the read-only attribute can be stored, as write bits; others are accepted without effect.
BOOL SetFileAttributes(LPCSTR FileName, DWORD Attributes) {
  std::string Native;
  if (!ToNative(FileName, Native)) return FALSE;
  struct stat St;
  if (stat(Native.c_str(), &St) != 0) {
    SetPathError(errno, Native);
    return FALSE;
  }
  mode_t Mode = St.st_mode & 07777;
  // Setting it clears all three write bits; clearing it gives the owner's bit back, and only if
  // none is set. So 0664 becomes 0444 and then 0644, not 0664 again.
  if (Attributes & FILE_ATTRIBUTE_READONLY)
    Mode &= ~static_cast<mode_t>(0222);
  else if ((Mode & 0222) == 0)
    Mode |= S_IWUSR;
  // chmod is left out when nothing changes, so such a call succeeds even on a file whose mode the
  // process may not change.
  if (Mode != (St.st_mode & 07777) && chmod(Native.c_str(), Mode) != 0) {
    SetErrno(errno);
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Finding files

namespace {

// '*' any run of characters, '?' one character; "*.*" matches every name.
bool WildcardMatch(std::u16string_view Pattern, std::u16string_view Name) {
  // "*.*" needs its own test because the loop would ask for a dot, and a name like "README" has
  // none.
  if (Pattern == u"*.*" || Pattern == u"*") return true;
  // StarP and StarN remember the last star and where the text after it was last tried. Going back
  // to that star alone is enough, which avoids recursion. Letters are compared exactly, so case
  // matters.
  size_t P = 0, N = 0, StarP = std::u16string_view::npos, StarN = 0;
  while (N < Name.size()) {
    if (P < Pattern.size() && (Pattern[P] == u'?' || Pattern[P] == Name[N])) {
      ++P;
      ++N;
    } else if (P < Pattern.size() && Pattern[P] == u'*') {
      StarP = P++;
      StarN = N;
    } else if (StarP != std::u16string_view::npos) {
      // On a mismatch the last star swallows one more character. "a*b" on "axbb": the star takes
      // "x", then "b" matches too early with one letter left, so it takes "xb" and the last "b"
      // matches.
      P = StarP + 1;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (P < Pattern.size() && Pattern[P] == u'*') ++P;
  // Stars left at the end match an empty rest; anything else left over means the name was too
  // short.
  return P == Pattern.size();
}

struct FoundEntry {
  std::string Native;  // the entry's name
  struct stat St;
};

// A snapshot of the matching entries, made by the first call. Next is the index to deliver next,
// so changes in the folder do not disturb a running search.
class FindObject : public KernelObject {
 public:
  std::vector<FoundEntry> Entries;
  size_t Next = 0;
};

// Fills a find record (8-bit or UTF-16) with the entry and its name; false when the
// name cannot be given in that form.
template <typename TData, typename TName>
bool FillData(const FoundEntry& E, TData* D, const std::optional<TName>& Name) {
  // The name and its NUL must fit into MAX_PATH units, so a name of exactly MAX_PATH is refused.
  if (!Name || Name->size() >= MAX_PATH) return false;
  // Clearing the record first also supplies the NUL after the name, which is copied without one.
  std::memset(D, 0, sizeof(*D));
  D->dwFileAttributes = AttributesOf(E.St, E.Native);
  D->ftCreationTime = FileTimeFrom(E.St.st_mtim);
  D->ftLastAccessTime = FileTimeFrom(E.St.st_atim);
  D->ftLastWriteTime = FileTimeFrom(E.St.st_mtim);
  // Folders report size 0, not the space their list takes on disk. The 64-bit size is then split
  // into two halves.
  const auto Size = static_cast<uint64_t>(S_ISDIR(E.St.st_mode) ? 0 : E.St.st_size);
  D->nFileSizeHigh = static_cast<DWORD>(Size >> 32);
  D->nFileSizeLow = static_cast<DWORD>(Size & 0xFFFFFFFF);
  std::memcpy(D->cFileName, Name->data(), Name->size() * sizeof((*Name)[0]));
  return true;
}

// An entry without a Windows-1251 form gives an empty name here and is passed over; the UTF-16
// search can still deliver it.
bool FillData(const FoundEntry& E, WIN32_FIND_DATA* D) { return FillData(E, D, PathFromNative(E.Native)); }

bool FillData(const FoundEntry& E, WIN32_FIND_DATAW* D) {
  return FillData(E, D, std::optional<std::u16string>(FileNameToWide(E.Native)));
}

template <typename Data>
bool NextEntry(FindObject& F, Data* D) {
  while (F.Next < F.Entries.size())
    if (FillData(F.Entries[F.Next++], D)) return true;
  return false;
}

template <typename Data>
HANDLE FindFirstNative(const std::string& Pattern, Data* D) {
  if (!D) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const auto Slash = Pattern.find_last_of('/');
  const std::string Dir = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Pattern.substr(0, Slash);
  const std::string Mask = Slash == std::string::npos ? Pattern : Pattern.substr(Slash + 1);
  // A pattern ending in a slash names no entry.
  if (Mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Matching is done in UTF-16 so that '?' stands for one letter: a Cyrillic letter takes two
  // bytes in UTF-8 and would need two question marks.
  const std::optional<std::u16string> WideMask = FileNameToWide(Mask);
  DIR* Dp = opendir(Dir.c_str());
  if (!Dp) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto F = std::make_shared<FindObject>();
  while (struct dirent* E = readdir(Dp)) {
    const std::string Name = E->d_name;
    const std::optional<std::u16string> WideName = FileNameToWide(Name);
    const bool Match = WideMask && WideName ? WildcardMatch(*WideMask, *WideName) : Name == Mask;
    if (!Match) continue;
    FoundEntry Entry;
    Entry.Native = Name;
    // The first call follows links; the second describes the link itself when its target is gone.
    // An entry that vanished since it was read fails both and is left out.
    if (fstatat(dirfd(Dp), E->d_name, &Entry.St, 0) != 0 &&
        fstatat(dirfd(Dp), E->d_name, &Entry.St, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    F->Entries.push_back(std::move(Entry));
  }
  closedir(Dp);
  // A stable order: "." and ".." first, then by name.
  std::sort(F->Entries.begin(), F->Entries.end(), [](const FoundEntry& A, const FoundEntry& B) {
    // readdir gives no useful order. Within both groups the names are compared byte by byte, so
    // capitals come before small Latin letters.
    const bool DotA = A.Native == "." || A.Native == "..", DotB = B.Native == "." || B.Native == "..";
    if (DotA != DotB) return DotA;
    return A.Native < B.Native;
  });
  // This covers both no match at all and matches whose names cannot be delivered in this form. No
  // handle has been made yet, so the object simply goes away.
  if (!NextEntry(*F, D)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return AddHandle(F);
}

template <typename Data>
BOOL FindNextImpl(HANDLE Find, Data* D) {
  auto F = FindHandleAs<FindObject>(Find);
  if (!F || !D) {
    // The handle is judged first, so a wrong handle together with a null record reports the
    // handle.
    SetLastError(!F ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!NextEntry(*F, D)) {
    // This code marks the normal end of the list, which callers tell from a real failure by it.
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HANDLE FindFirstFile(LPCSTR Pattern, WIN32_FIND_DATA* Data) {
  std::string Native;
  if (!ToNative(Pattern, Native)) return INVALID_HANDLE_VALUE;
  return FindFirstNative(Native, Data);
}

HANDLE FindFirstFileW(LPCWSTR Pattern, WIN32_FIND_DATAW* Data) {
  std::string Native;
  if (!ToNativeW(Pattern, Native)) return INVALID_HANDLE_VALUE;
  return FindFirstNative(Native, Data);
}

BOOL FindNextFile(HANDLE Find, WIN32_FIND_DATA* Data) { return FindNextImpl(Find, Data); }
BOOL FindNextFileW(HANDLE Find, WIN32_FIND_DATAW* Data) { return FindNextImpl(Find, Data); }

BOOL FindClose(HANDLE Find) {
  // Handles of other kinds are refused, so a file handle passed by mistake stays open.
  if (!FindHandleAs<FindObject>(Find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RemoveHandle(Find);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Paths and environment

namespace {

bool NativeCwd(std::string& Out) {
  std::vector<char> Buf(PATH_MAX + 1);
  if (!getcwd(Buf.data(), Buf.size())) {
    SetErrno(errno);
    return false;
  }
  Out = Buf.data();
  return true;
}

// Absolute form with "." and ".." resolved lexically; Path uses '/'.
std::string Normalize(const std::string& Path) {
  std::vector<std::string> Parts;
  size_t I = 0;
  while (I <= Path.size()) {
    const size_t J = std::min(Path.find('/', I), Path.size());
    const std::string Part = Path.substr(I, J - I);
    if (Part == "..") {
      // At the root ".." has nothing to remove and is ignored.
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != ".") {
      Parts.push_back(Part);
    }
    I = J + 1;
  }
  std::string Out;
  for (const auto& P : Parts) Out += "/" + P;
  if (Out.empty()) Out = "/";
  // A slash at the end is kept, since GetFullPathName decides by it whether there is a file part.
  if (Path.size() > 1 && Path.back() == '/' && Out != "/") Out += '/';
  return Out;
}

}  // namespace

// Returns 0 on an error; otherwise the DeliverPath rule applies, and a result of BufferLength or
// more means the buffer was too small.
DWORD GetCurrentDirectory(DWORD BufferLength, LPSTR Buffer) {
  std::string Native;
  if (!NativeCwd(Native)) return 0;
  auto Name = PathFromNative(Native);
  if (!Name) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return DeliverPath(*Name, BufferLength, Buffer);
}

BOOL SetCurrentDirectory(LPCSTR PathName) {
  std::string Native;
  if (!ToNative(PathName, Native)) return FALSE;
  if (chdir(Native.c_str()) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// Works on the text alone, so the path need not exist. The name stays in Windows-1251, where both
// slashes are single bytes.
DWORD GetFullPathName(LPCSTR Name, DWORD BufferLength, LPSTR Buffer, LPSTR* FilePart) {
  if (!Name || !*Name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string Path(Name);
  std::replace(Path.begin(), Path.end(), '\\', '/');
  if (Path[0] != '/') {
    std::string Cwd(MAX_PATH * 4, '\0');
    const DWORD N = GetCurrentDirectory(static_cast<DWORD>(Cwd.size()), Cwd.data());
    // A result as large as the buffer is the size needed, not a length, so there is no text to
    // use.
    if (N == 0 || N >= Cwd.size()) return 0;
    Cwd.resize(N);
    Path = Cwd + "/" + Path;
  }
  const std::string Full = Normalize(Path);
  const DWORD R = DeliverPath(Full, BufferLength, Buffer);
  if (FilePart) {
    *FilePart = nullptr;
    // FilePart points into Buffer, so it is set only if the text was copied. For "/a/b" the last
    // slash is at 2 and the part starts at 3; a path ending in a slash has none.
    if (R < BufferLength && Buffer && Full.back() != '/') *FilePart = Buffer + Full.find_last_of('/') + 1;
  }
  return R;
}

DWORD GetFullPathNameW(LPCWSTR Name, DWORD BufferLength, LPWSTR Buffer, LPWSTR* FilePart) {
  std::string Native;
  if (!Name || !*Name) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  // The steps are done in the native form, and only the finished path is turned back into UTF-16.
  if (!ToNativeW(Name, Native)) return 0;
  if (Native[0] != '/') {
    std::string Cwd;
    if (!NativeCwd(Cwd)) return 0;
    Native = Cwd + "/" + Native;
  }
  const std::optional<std::u16string> Full = FileNameToWide(Normalize(Native));
  if (!Full) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  const DWORD R = DeliverPath(*Full, BufferLength, Buffer);
  if (FilePart) {
    *FilePart = nullptr;
    if (R < BufferLength && Buffer && Full->back() != u'/') *FilePart = Buffer + Full->find_last_of(u'/') + 1;
  }
  return R;
}

DWORD GetTempPath(DWORD BufferLength, LPSTR Buffer) {
  const char* Env = getenv("TMPDIR");
  std::string Native = Env && *Env ? Env : "/tmp";
  // The result ends in a slash, so callers can append a file name directly.
  if (Native.back() != '/') Native += '/';
  auto Name = PathFromNative(Native);
  if (!Name) Name = "/tmp/";
  return DeliverPath(*Name, BufferLength, Buffer);
}

UINT GetTempFileName(LPCSTR PathName, LPCSTR Prefix, UINT Unique, LPSTR TempFileName) {
  if (!PathName || !TempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string Dir(PathName);
  // Either kind of slash is accepted at the end. An empty folder name gets none, which would turn
  // it into the root.
  if (!Dir.empty() && Dir.back() != '/' && Dir.back() != '\\') Dir += '/';
  // At most three bytes of the prefix are used, and a null prefix counts as empty.
  const std::string Pre = std::string(Prefix ? Prefix : "").substr(0, 3);
  auto NameFor = [&](UINT U) {
    char Hex[16];
    // Only the low 16 bits enter the name, without leading zeros: 0x1001A gives "1A".
    snprintf(Hex, sizeof Hex, "%X", U & 0xFFFF);
    return Dir + Pre + Hex + ".tmp";
  };
  auto Deliver = [&](const std::string& Name) {
    if (Name.size() >= MAX_PATH) {
      SetLastError(kErrorBufferOverflow);
      return false;
    }
    std::memcpy(TempFileName, Name.c_str(), Name.size() + 1);
    return true;
  };
  // With a number given, the name is only put together; no file is created and no check is made
  // whether it is taken.
  if (Unique != 0) return Deliver(NameFor(Unique)) ? (Unique & 0xFFFF) : 0;
  // The start depends on time and process, so that programs running together seldom try the same
  // names. The loop then goes through the 16-bit numbers at most once, wrapping past 0xFFFF.
  UINT Start = static_cast<UINT>((GetTickCount() ^ (GetCurrentProcessId() << 4)) & 0xFFFF);
  for (UINT K = 0; K < 0x10000; ++K) {
    UINT U = (Start + K) & 0xFFFF;
    // 0 is the failure result and cannot stand for a name.
    if (U == 0) continue;
    const std::string Name = NameFor(U);
    // CREATE_NEW tests and takes the name in one step. The empty file is left in place for the
    // caller, which keeps the name taken.
    HANDLE H = CreateFile(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H != INVALID_HANDLE_VALUE) {
      CloseHandle(H);
      if (!Deliver(Name)) {
        DeleteFile(Name.c_str());
        return 0;
      }
      return U;
    }
    // A taken name leads to the next number; any other error, such as a missing folder, would meet
    // the rest too, so the search ends.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

HMODULE GetModuleHandle(LPCSTR) {
  // Its address serves as a handle that is not null and stays the same over all calls; it leads to
  // no module data.
  static int TheProgram;
  return reinterpret_cast<HMODULE>(&TheProgram);
}

DWORD GetModuleFileName(HMODULE, LPSTR FileName, DWORD Size) {
  std::vector<char> Buf(PATH_MAX + 1);
  // readlink adds no NUL, so the name is built from the length N.
  const ssize_t N = readlink("/proc/self/exe", Buf.data(), Buf.size() - 1);
  if (N < 0) {
    SetErrno(errno);
    return 0;
  }
  auto Name = PathFromNative(std::string(Buf.data(), static_cast<size_t>(N)));
  if (!Name) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (!FileName || Size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Like Windows: a short buffer receives the truncated name and the call reports it.
  if (Name->size() + 1 > Size) {
    // Size - 1 bytes and the NUL fill the buffer exactly. The result equals Size, which a complete
    // name cannot reach, so callers can tell the two apart.
    std::memcpy(FileName, Name->data(), Size - 1);
    FileName[Size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return Size;
  }
  std::memcpy(FileName, Name->c_str(), Name->size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(Name->size());
}

DWORD GetEnvironmentVariable(LPCSTR Name, LPSTR Buffer, DWORD Size) {
  if (!Name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto NativeName = NativePath(Name);
  const char* Value = NativeName ? getenv(NativeName->c_str()) : nullptr;
  if (!Value) {
    SetLastError(kErrorEnvvarNotFound);
    return 0;
  }
  auto Text = Utf8ToCp1251(Value);
  if (!Text) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // An empty variable returns 0 like a failure does; the cleared last error shows that it exists.
  SetLastError(ERROR_SUCCESS);
  return DeliverPath(*Text, Size, Buffer);
}

BOOL SetEnvironmentVariable(LPCSTR Name, LPCSTR Value) {
  // A '=' separates name and value in the environment, so it cannot be part of a name.
  if (!Name || !*Name || std::strchr(Name, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string N = Cp1251ToUtf8(Name);
  // A null Value removes the variable, while an empty string keeps it with an empty value. Name
  // and value are stored as UTF-8, the form GetEnvironmentVariable converts back.
  const int R = Value ? setenv(N.c_str(), Cp1251ToUtf8(Value).c_str(), 1) : unsetenv(N.c_str());
  if (R != 0) {
    SetErrno(errno);
    return FALSE;
  }
  return TRUE;
}

// Serves system messages into a caller's buffer only; the source and the arguments for inserts are
// ignored.
DWORD FormatMessage(DWORD Flags, LPCVOID, DWORD MessageId, DWORD LanguageId, LPSTR Buffer, DWORD Size, void*) {
  if (!(Flags & FORMAT_MESSAGE_FROM_SYSTEM) || !Buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // LanguageId 0 means no choice, and the interface language is used instead.
  const std::string Text = ErrorText(MessageId, LanguageId ? LANGID(LanguageId) : InterfaceLanguage());
  if (Text.empty()) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const std::string Full = Text + ".\r\n";
  // A text that does not fit is not cut: the buffer stays untouched and 0 is returned. Size must
  // cover the text, the three added characters and the NUL, while the result leaves the NUL out.
  if (Full.size() + 1 > Size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(Buffer, Full.c_str(), Full.size() + 1);
  return static_cast<DWORD>(Full.size());
}

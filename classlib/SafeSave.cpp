// Safe saving: a temporary file put in place only when complete, by rename or, where a
// rename cannot serve, written into the file itself behind a backup.
#include "classlib/SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"
#include "platform/win32_types.h"

using klv::platform::ErrorFromErrno;

KLV_CLASS_IMPL(TSafeFileStream)

namespace {

constexpr const char* SFWriteError = "Cannot write file \"%s\". %s";
constexpr const char* kTempTag = ".klv-";  // .<name>.klv-<pid>-XXXXXX
constexpr const char* kBackupTag = ".klv-backup-";

std::atomic<bool> GAllowAnonymous{true};

// A native name for a message (the program's texts are Windows-1251).
std::string ForMessage(const std::string& Native) {
  std::string Name;
  return klv::classlib::Utf8ToCp1251(Native, Name) ? Name : Native;
}

std::string DirOf(const std::string& Native) {
  size_t p = Native.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return Native.substr(0, p);
}

std::string BaseOf(const std::string& Native) { return Native.substr(Native.rfind('/') + 1); }

mode_t CurrentUmask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

uint32_t ErrorOf(int Errno) { return Errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(Errno); }

bool MakeFolders(const std::string& Dir) {
  for (size_t Pos = 1; Pos != std::string::npos;) {
    Pos = Dir.find('/', Pos + 1);
    const std::string Part = Dir.substr(0, Pos);
    if (::mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(Dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "<Dir>/.<Base>.klv-<pid>-" with Base shortened so the whole name stays a legal one.
std::string TempPrefix(const std::string& Dir, const std::string& Base, const char* Tag) {
  const std::string Pid = std::to_string(::getpid());
  const size_t Room = NAME_MAX - 1 - std::strlen(Tag) - Pid.size() - 1 - 6;
  return Dir + "/." + Base.substr(0, Room) + Tag + Pid + "-";
}

std::string RandomSuffix() {
  static std::atomic<uint64_t> Counter{0};
  uint64_t V = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (Counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  std::string S;
  for (int I = 0; I < 6; ++I, V /= 36) S.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[V % 36]);
  return S;
}

// The pid in a temporary's name ".<name>.klv-<pid>-XXXXXX", or 0 when the name is not one.
pid_t TemporaryWriter(const char* Name) {
  if (Name[0] != '.') return 0;
  const char* Tag = nullptr;
  for (const char* P = std::strstr(Name, kTempTag); P; P = std::strstr(P + 1, kTempTag)) Tag = P;
  if (!Tag) return 0;
  const char* P = Tag + std::strlen(kTempTag);
  long Pid = 0;
  const char* Digits = P;
  while (*P >= '0' && *P <= '9' && Pid < INT_MAX / 10) Pid = Pid * 10 + (*P++ - '0');
  if (P == Digits || *P != '-' || std::strlen(P + 1) != 6) return 0;
  return static_cast<pid_t>(Pid);
}

// Removes the temporaries in Dir that this user's writers left when they died. A writer
// holds a lock on its temporary while it lives, so one whose pid is gone from this
// machine and whose lock is free is debris.
void RemoveStaleTemporaries(const std::string& Dir) {
  DIR* D = ::opendir(Dir.c_str());
  if (!D) return;
  while (dirent* E = ::readdir(D)) {
    const pid_t Pid = TemporaryWriter(E->d_name);
    if (Pid <= 0 || Pid == ::getpid()) continue;
    if (::kill(Pid, 0) == 0 || errno != ESRCH) continue;  // alive (or not ours to ask)
    const int Fd = ::openat(::dirfd(D), E->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) continue;
    struct stat st;
    if (::fstat(Fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(Fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(D), E->d_name, 0);
    ::close(Fd);
  }
  ::closedir(D);
}

// A temporary in Dir, locked for the life of its descriptor: anonymous when the file
// system allows it (Name stays ""), named after the writer's pid otherwise. -1 with errno.
int OpenTemporary(const std::string& Dir, const std::string& Base, std::string& Name) {
  Name.clear();
  // An anonymous file is linked in through /proc/self/fd, so it needs /proc.
  static const bool HaveProc = ::access("/proc/self/fd", X_OK) == 0;
  if (GAllowAnonymous && HaveProc) {
    const int Fd = ::open(Dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (Fd >= 0) return Fd;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  }
  std::string Template = TempPrefix(Dir, Base, kTempTag) + "XXXXXX";
  const int Fd = ::mkostemp(Template.data(), O_CLOEXEC);
  if (Fd < 0) return -1;
  (void)::flock(Fd, LOCK_EX | LOCK_NB);
  Name = Template;
  return Fd;
}

// Copies all of From (from its start) over To from its start; 0 or an errno.
int CopyContents(int From, int To, off_t& Size) {
  std::vector<char> Buf(1 << 16);
  Size = 0;
  for (;;) {
    const ssize_t N = ::pread(From, Buf.data(), Buf.size(), Size);
    if (N < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (N == 0) return 0;
    for (ssize_t Done = 0; Done < N;) {
      const ssize_t W = ::pwrite(To, Buf.data() + Done, static_cast<size_t>(N - Done), Size + Done);
      if (W < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      Done += W;
    }
    Size += N;
  }
}

// Copies From over To, cuts To to that length and forces it to the disk; 0 or an errno.
int ReplaceContents(int From, int To) {
  off_t Size = 0;
  if (int E = CopyContents(From, To, Size)) return E;
  if (::ftruncate(To, Size) != 0 || ::fsync(To) != 0) return errno;
  return 0;
}

void SyncFolder(const std::string& Dir) {
  const int Fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  (void)::fsync(Fd);
  ::close(Fd);
}

// Closes a descriptor when it goes out of scope.
struct FdGuard {
  int Fd;
  ~FdGuard() {
    if (Fd >= 0) ::close(Fd);
  }
};

}  // namespace

namespace klv::classlib {

std::string UserCacheFolder() {
  const char* Xdg = std::getenv("XDG_CACHE_HOME");
  if (Xdg && *Xdg == '/') return std::string(Xdg) + "/kelvora";
  const char* Home = std::getenv("HOME");
  return std::string(Home && *Home ? Home : "/tmp") + "/.cache/kelvora";
}

void SafeSaveAllowAnonymousTemporaries(bool Allow) { GAllowAnonymous = Allow; }

}  // namespace klv::classlib

TSafeFileStream::TSafeFileStream(const std::string& FileName) : THandleStream(-1), FFileName(FileName) {
  if (FileName.empty() || FileName.find('\0') != std::string::npos) Fail(ERROR_INVALID_NAME, true);
  std::string native = klv::classlib::NativePath(FileName);
  // Follow a link to the file it names, so the link itself survives the rename.
  FTargetName = native;
  struct stat lst;
  if (::lstat(native.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char* real = ::realpath(native.c_str(), nullptr);
    if (real) {
      FTargetName = real;
      std::free(real);
    } else {
      // A dangling link: write the file it points at when its folder exists.
      char buf[PATH_MAX];
      ssize_t n = ::readlink(native.c_str(), buf, sizeof buf - 1);
      if (n > 0) {
        buf[n] = 0;
        std::string to(buf, static_cast<size_t>(n));
        FTargetName = to[0] == '/' ? to : DirOf(native) + "/" + to;
      }
    }
  }
  const std::string dir = DirOf(FTargetName);
  struct stat st;
  if (::stat(FTargetName.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) Fail(ERROR_ACCESS_DENIED, true);
    // A file nobody may write is read-only: replacing it by a rename would slip past
    // that, so it is refused as writing into it would be.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(FTargetName.c_str(), W_OK) != 0)
      Fail(ERROR_ACCESS_DENIED, true);
    FMode = st.st_mode & 07777;
    FExists = true;
    // A rename would break a hard link, and cannot happen in a folder that refuses new
    // files although the file itself is writable.
    FInPlace = st.st_nlink > 1 || ::access(dir.c_str(), W_OK | X_OK) != 0;
  } else {
    FMode = 0666 & ~CurrentUmask();
  }
  FTempDir = dir;
  if (FInPlace) {
    FTempDir = klv::classlib::UserCacheFolder();
    if (!MakeFolders(FTempDir))
      Fail(ErrorOf(errno), true, " (the folder \"" + ForMessage(FTempDir) + "\" cannot be made)");
  }
  RemoveStaleTemporaries(FTempDir);
  const int fd = OpenTemporary(FTempDir, BaseOf(FTargetName), FTempName);
  if (fd < 0) Fail(ErrorOf(errno), true);
  FFd = fd;
}

TSafeFileStream::~TSafeFileStream() { Discard(); }

int32_t TSafeFileStream::Write(const void* Buffer, int32_t Count) {
  int32_t n = THandleStream::Write(Buffer, Count);
  if (n != Count) FWriteFailed = true;
  return n;
}

void TSafeFileStream::WriteAll(const void* Buffer, int32_t Count) {
  if (Write(Buffer, Count) != Count) Fail(FLastError ? FLastError : ERROR_WRITE_FAULT, false);
}

void TSafeFileStream::Discard() {
  if (!FTempName.empty()) ::unlink(FTempName.c_str());  // while still locked
  FTempName.clear();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

void TSafeFileStream::Fail(uint32_t Code, bool Create, const std::string& Detail) {
  Discard();
  const std::string Reason = SysErrorMessage(Code) + Detail;
  if (Create) throw EFCreateError(SFCreateError, {FFileName, Reason});
  throw EWriteError(SFWriteError, {FFileName, Reason});
}

bool TSafeFileStream::KeepIdentity() {
  struct stat st;
  if (FExists && ::stat(FTargetName.c_str(), &st) == 0) {
    if (::fchown(FFd, st.st_uid, st.st_gid) != 0) return false;
    ssize_t size = ::listxattr(FTargetName.c_str(), nullptr, 0);
    if (size < 0 && errno != ENOTSUP) return false;
    if (size > 0) {
      std::vector<char> names(static_cast<size_t>(size));
      size = ::listxattr(FTargetName.c_str(), names.data(), names.size());
      if (size < 0) return false;
      for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        const ssize_t len = ::getxattr(FTargetName.c_str(), name, nullptr, 0);
        if (len < 0) return false;
        std::vector<char> value(static_cast<size_t>(len) + 1);
        const ssize_t got = ::getxattr(FTargetName.c_str(), name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(FFd, name, value.data(), static_cast<size_t>(got), 0) != 0) return false;
      }
    }
  }
  if (::fchmod(FFd, static_cast<mode_t>(FMode)) != 0) Fail(ErrorFromErrno(errno), false);
  return true;
}

void TSafeFileStream::Commit() {
  if (FFd < 0) Fail(ERROR_INVALID_HANDLE, false);
  if (FWriteFailed) Fail(FLastError ? FLastError : ERROR_WRITE_FAULT, false);
  // Where the old file's owner, group or attributes cannot be given to a new file, the
  // file itself is written instead.
  if (!FInPlace && !KeepIdentity()) FInPlace = true;
  if (FInPlace)
    CommitInPlace();
  else
    CommitByRename();
}

void TSafeFileStream::CommitByRename() {
  if (::fsync(FFd) != 0) Fail(ErrorFromErrno(errno), false);
  if (FTempName.empty()) {
    // The anonymous temporary gets a name (still locked) only to be renamed from.
    const std::string fdPath = "/proc/self/fd/" + std::to_string(FFd);
    const std::string prefix = TempPrefix(FTempDir, BaseOf(FTargetName), kTempTag);
    for (int attempt = 0;; ++attempt) {
      std::string name = prefix + RandomSuffix();
      int r = ::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
      if (r != 0 && errno == ENOENT) r = ::linkat(FFd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
      if (r == 0) {
        FTempName = name;
        break;
      }
      if (errno != EEXIST || attempt > 100) Fail(ErrorFromErrno(errno), true);
    }
  }
  if (::rename(FTempName.c_str(), FTargetName.c_str()) != 0) Fail(ErrorFromErrno(errno), true);
  FTempName.clear();
  const int fd = FFd;
  FFd = -1;
  ::close(fd);  // the bytes are on the disk already
  // The rename is durable only once the folder itself is on the disk.
  SyncFolder(DirOf(FTargetName));
}

void TSafeFileStream::CommitInPlace() {
  FdGuard target{::open(FTargetName.c_str(), O_RDWR | O_CLOEXEC)};
  if (target.Fd < 0) Fail(ErrorFromErrno(errno), true);
  // The old content first goes to a backup on the disk, so no moment leaves only a
  // half-written file.
  const std::string cache = klv::classlib::UserCacheFolder();
  if (!MakeFolders(cache)) Fail(ErrorOf(errno), false, " (the folder \"" + ForMessage(cache) + "\" cannot be made)");
  std::string backupName = TempPrefix(cache, BaseOf(FTargetName), kBackupTag) + "XXXXXX";
  backupName.erase(backupName.find('/', cache.size()) + 1, 1);  // the backup is not hidden
  FdGuard backup{::mkostemp(backupName.data(), O_CLOEXEC)};
  if (backup.Fd < 0) Fail(ErrorFromErrno(errno), false, " (no backup can be made in \"" + ForMessage(cache) + "\")");
  off_t oldSize = 0;
  int err = CopyContents(target.Fd, backup.Fd, oldSize);
  if (!err && ::fsync(backup.Fd) != 0) err = errno;
  if (err) {
    ::unlink(backupName.c_str());
    Fail(ErrorFromErrno(err), false, " (no backup can be made in \"" + ForMessage(cache) + "\")");
  }
  SyncFolder(cache);
  err = ReplaceContents(FFd, target.Fd);
  if (err) {
    if (ReplaceContents(backup.Fd, target.Fd) != 0)
      Fail(ErrorFromErrno(err), false, " The old contents are kept in \"" + ForMessage(backupName) + "\".");
    ::unlink(backupName.c_str());
    Fail(ErrorFromErrno(err), false);
  }
  ::unlink(backupName.c_str());
  Discard();
}

void SafeSaveFile(const std::string& FileName, const std::function<void(TStream&)>& Writer) {
  TSafeFileStream s(FileName);
  try {
    Writer(s);
  } catch (const EWriteError&) {
    if (!s.GetWriteFailed()) throw;  // the stream's destructor throws the temporary away
    const uint32_t code = s.GetLastErrorCode() ? s.GetLastErrorCode() : ERROR_WRITE_FAULT;
    s.Discard();
    throw EWriteError(SFWriteError, {FileName, SysErrorMessage(code)});
  }
  s.Commit();
}

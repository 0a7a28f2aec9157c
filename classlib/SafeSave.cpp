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

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "classlib/Checksum.h"
#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/NativeFiles.h"
#include "platform/win32_kernel.h"
#include "platform/win32_types.h"

using klv::platform::ErrorFromErrno;

KLV_CLASS_IMPL(TSafeFileStream)

namespace {

using klv::classlib::TSaveStep;

constexpr const char* SFWriteError = "Cannot write file \"%s\". %s";
constexpr const char* kTempTag = ".klv-";         // .<name>.klv-<pid>-XXXXXX
constexpr const char* kBackupTag = ".klv-save-";  // <name>.klv-save-XXXXXX in the cache folder
constexpr const char* kKeptTag = ".kept-";        // <name>.kept-XXXXXX: old content set aside
constexpr const char* kMagic = "KLVSAVE1\n";
constexpr off_t kBlock = 4096;

std::atomic<bool> GAllowAnonymous{true};

klv::classlib::TSaveFaultHook& FaultHook() {
  static klv::classlib::TSaveFaultHook Hook;
  return Hook;
}

// Asks the test hook about a step: 0 lets it run, an errno fails it.
int Ask(TSaveStep Step, size_t& Count) {
  const auto& Hook = FaultHook();
  return Hook ? Hook(Step, Count) : 0;
}
int Ask(TSaveStep Step) {
  size_t Count = 0;
  return Ask(Step, Count);
}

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

// "<Dir>/<Lead><Base><Tag><Middle>" with Base shortened so that the name, with the six
// characters that follow it, stays a legal one.
std::string NameIn(const std::string& Dir, const char* Lead, const std::string& Base, const char* Tag,
                   const std::string& Middle) {
  const size_t Room = NAME_MAX - std::strlen(Lead) - std::strlen(Tag) - Middle.size() - 6;
  return Dir + "/" + Lead + Base.substr(0, Room) + Tag + Middle;
}

// "<Dir>/.<Base>.klv-<pid>-": the prefix of a named temporary.
std::string TempPrefix(const std::string& Dir, const std::string& Base) {
  return NameIn(Dir, ".", Base, kTempTag, std::to_string(::getpid()) + "-");
}

std::string RandomSuffix() {
  static std::atomic<uint64_t> Counter{0};
  uint64_t V = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (Counter.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(::getpid()) << 40);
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
    if (Fd >= 0) {
      (void)::flock(Fd, LOCK_EX | LOCK_NB);
      return Fd;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  }
  std::string Template = TempPrefix(Dir, Base) + "XXXXXX";
  const int Fd = ::mkostemp(Template.data(), O_CLOEXEC);
  if (Fd < 0) return -1;
  (void)::flock(Fd, LOCK_EX | LOCK_NB);
  Name = Template;
  return Fd;
}

// Gives a temporary a new name Prefix + six characters without replacing anything: an
// anonymous one (TempName "") is linked in, a named one linked and its old name removed.
// 0 or an errno.
int GiveName(int Fd, std::string& TempName, const std::string& Prefix) {
  const std::string FdPath = "/proc/self/fd/" + std::to_string(Fd);
  for (int Attempt = 0;; ++Attempt) {
    if (int E = Ask(TSaveStep::Rename)) return E;
    const std::string Name = Prefix + RandomSuffix();
    int R;
    if (TempName.empty()) {
      R = ::linkat(AT_FDCWD, FdPath.c_str(), AT_FDCWD, Name.c_str(), AT_SYMLINK_FOLLOW);
      if (R != 0 && errno == ENOENT) R = ::linkat(Fd, "", AT_FDCWD, Name.c_str(), AT_EMPTY_PATH);
    } else {
      R = ::link(TempName.c_str(), Name.c_str());
      if (R == 0) ::unlink(TempName.c_str());
    }
    if (R == 0) {
      TempName = Name;
      return 0;
    }
    if (errno != EEXIST || Attempt > 100) return errno;
  }
}

// Writes all of Count bytes at Offset; 0 or an errno.
int WriteAt(int Fd, const char* Data, size_t Count, off_t Offset, TSaveStep Step) {
  while (Count > 0) {
    size_t N = Count;
    if (int E = Ask(Step, N)) return E;
    const ssize_t W = ::pwrite(Fd, Data, std::min(N, Count), Offset);
    if (W < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (W == 0) return ENOSPC;
    Data += W;
    Count -= static_cast<size_t>(W);
    Offset += W;
  }
  return 0;
}

int SyncFd(int Fd) {
  if (int E = Ask(TSaveStep::Sync)) return E;
  return ::fsync(Fd) == 0 ? 0 : errno;
}

int TruncateFd(int Fd, off_t Size) {
  if (int E = Ask(TSaveStep::Truncate)) return E;
  return ::ftruncate(Fd, Size) == 0 ? 0 : errno;
}

// Closes a written file's descriptor (Fd becomes -1); 0 or the error the close reports.
int CloseFd(int& Fd) {
  const int E = Ask(TSaveStep::Close);
  const int R = ::close(Fd);
  Fd = -1;
  if (E) return E;
  return R == 0 || errno == EINTR ? 0 : errno;
}

// Forces a folder's entries to the disk; 0 or an errno.
int SyncFolder(const std::string& Dir) {
  const int Fd = ::open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return errno;
  const int E = SyncFd(Fd);
  ::close(Fd);
  return E;
}

using klv::classlib::TChecksum;

// Copies Size bytes of From (from FromOffset; all up to its end when Size < 0) to To at
// ToOffset; Copied gets how many, Sum (when given) sums them. 0 or an errno; EIO when
// From ends before Size bytes.
int CopyBytes(int From, off_t FromOffset, int To, off_t ToOffset, int64_t Size, TSaveStep Step, int64_t& Copied,
              TChecksum* Sum) {
  std::vector<char> Buf(1 << 16);
  Copied = 0;
  while (Size < 0 || Copied < Size) {
    const size_t Want = Size < 0 ? Buf.size() : static_cast<size_t>(std::min<int64_t>(Size - Copied, Buf.size()));
    const ssize_t N = ::pread(From, Buf.data(), Want, FromOffset + Copied);
    if (N < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (N == 0) return Size < 0 ? 0 : EIO;
    if (Sum) Sum->Add(Buf.data(), static_cast<size_t>(N));
    if (To >= 0)
      if (int E = WriteAt(To, Buf.data(), static_cast<size_t>(N), ToOffset + Copied, Step)) return E;
    Copied += N;
  }
  return 0;
}

// Size and checksum of all of a file; 0 or an errno.
int SumFile(int Fd, int64_t& Size, uint64_t& Value) {
  TChecksum Sum;
  const int E = CopyBytes(Fd, 0, -1, 0, -1, TSaveStep::WriteTarget, Size, &Sum);
  Value = Sum.Value();
  return E;
}

// Copies Size bytes of From (from FromOffset) over To, cuts To to that length and forces
// it to the disk; 0 or an errno.
int ReplaceContents(int From, off_t FromOffset, int To, int64_t Size, TSaveStep Step) {
  int64_t Copied = 0;
  if (int E = CopyBytes(From, FromOffset, To, 0, Size, Step, Copied, nullptr)) return E;
  if (int E = TruncateFd(To, static_cast<off_t>(Size))) return E;
  return SyncFd(To);
}

// Closes a descriptor when it goes out of scope.
struct FdGuard {
  int Fd;
  ~FdGuard() {
    if (Fd >= 0) ::close(Fd);
  }
};

// --- The backup of an in-place save ----------------------------------------------------
//
// One file in the cache folder: a text header, then (from ContentOffset, a multiple of
// 4096) the old content.
//   KLVSAVE1
//   target <length>
//   <native name of the file, that many bytes>
//   device <n>
//   inode <n>
//   old <size> <checksum>
//   new <size> <checksum>
//   content <offset>
//   check <checksum of every byte above this line>
// The numbers have a fixed width, so the header's length is known before the old content
// (and its checksum) is.
struct TBackupHeader {
  std::string Target;
  uint64_t Device = 0, Inode = 0;
  int64_t OldSize = 0, NewSize = 0;
  uint64_t OldSum = 0, NewSum = 0;
  int64_t ContentOffset = 0;
};

std::string Hex(uint64_t V) {
  char B[17];
  std::snprintf(B, sizeof B, "%016llx", static_cast<unsigned long long>(V));
  return B;
}
std::string Dec(uint64_t V) {
  char B[21];
  std::snprintf(B, sizeof B, "%020llu", static_cast<unsigned long long>(V));
  return B;
}

std::string FormatHeader(TBackupHeader& H) {
  std::string S = kMagic;
  S += "target " + std::to_string(H.Target.size()) + "\n" + H.Target + "\n";
  S += "device " + Dec(H.Device) + "\ninode " + Dec(H.Inode) + "\n";
  S += "old " + Dec(static_cast<uint64_t>(H.OldSize)) + " " + Hex(H.OldSum) + "\n";
  S += "new " + Dec(static_cast<uint64_t>(H.NewSize)) + " " + Hex(H.NewSum) + "\n";
  const size_t Length = S.size() + std::strlen("content ") + 21 + std::strlen("check ") + 17;
  H.ContentOffset = static_cast<int64_t>((Length + kBlock) / kBlock * kBlock);
  S += "content " + Dec(static_cast<uint64_t>(H.ContentOffset)) + "\n";
  TChecksum Sum;
  Sum.Add(S.data(), S.size());
  S += "check " + Hex(Sum.Value()) + "\n";
  return S;
}

// Reads a header; false when the file is not a whole backup.
bool ParseHeader(int Fd, TBackupHeader& H) {
  std::string S(2 * PATH_MAX + 512, '\0');
  const ssize_t N = ::pread(Fd, S.data(), S.size(), 0);
  if (N <= 0) return false;
  S.resize(static_cast<size_t>(N));
  size_t Pos = 0;
  const auto Expect = [&](const char* Word) {
    const size_t L = std::strlen(Word);
    if (S.compare(Pos, L, Word) != 0) return false;
    Pos += L;
    return true;
  };
  const auto Number = [&](uint64_t& V, int Base, char End) {
    char* Stop = nullptr;
    if (Pos >= S.size() || !std::isxdigit(static_cast<unsigned char>(S[Pos]))) return false;
    errno = 0;
    V = std::strtoull(S.c_str() + Pos, &Stop, Base);
    if (errno || !Stop || *Stop != End) return false;
    Pos = static_cast<size_t>(Stop - S.c_str()) + 1;
    return true;
  };
  uint64_t Length = 0, OldSize = 0, NewSize = 0, Offset = 0, Check = 0;
  if (!Expect(kMagic) || !Expect("target ") || !Number(Length, 10, '\n') || Length > PATH_MAX ||
      Pos + Length + 1 > S.size() || S[Pos + Length] != '\n')
    return false;
  H.Target = S.substr(Pos, Length);
  Pos += Length + 1;
  if (!Expect("device ") || !Number(H.Device, 10, '\n') || !Expect("inode ") || !Number(H.Inode, 10, '\n') ||
      !Expect("old ") || !Number(OldSize, 10, ' ') || !Number(H.OldSum, 16, '\n') || !Expect("new ") ||
      !Number(NewSize, 10, ' ') || !Number(H.NewSum, 16, '\n') || !Expect("content ") || !Number(Offset, 10, '\n'))
    return false;
  TChecksum Sum;
  Sum.Add(S.data(), Pos);
  if (!Expect("check ") || !Number(Check, 16, '\n') || Check != Sum.Value()) return false;
  if (OldSize > INT64_MAX / 2 || NewSize > INT64_MAX / 2 || Offset < Pos || Offset > INT64_MAX / 2) return false;
  H.OldSize = static_cast<int64_t>(OldSize);
  H.NewSize = static_cast<int64_t>(NewSize);
  H.ContentOffset = static_cast<int64_t>(Offset);
  return true;
}

// Records the backup of the file open as Target: the old content and the header are
// written to a locked temporary in Cache, forced to the disk, then given the backup's
// name, and the folder forced. Fd (kept open, so the backup stays locked) and Name get
// the backup. 0 or an errno; on failure nothing is left.
int WriteBackup(int Target, const std::string& Cache, TBackupHeader& H, int& Fd, std::string& Name) {
  RemoveStaleTemporaries(Cache);
  const std::string Base = BaseOf(H.Target);
  Fd = OpenTemporary(Cache, Base, Name);
  if (Fd < 0) return errno;
  std::string Header = FormatHeader(H);
  TChecksum Sum;
  int E = CopyBytes(Target, 0, Fd, static_cast<off_t>(H.ContentOffset), -1, TSaveStep::WriteBackup, H.OldSize, &Sum);
  if (!E) {
    H.OldSum = Sum.Value();
    Header = FormatHeader(H);
    E = WriteAt(Fd, Header.data(), Header.size(), 0, TSaveStep::WriteBackup);
  }
  if (!E) E = SyncFd(Fd);
  // Only a backup that is whole on the disk gets the name the recovery looks for.
  if (!E) E = GiveName(Fd, Name, NameIn(Cache, "", Base, kBackupTag, ""));
  if (!E) E = SyncFolder(Cache);
  if (E) {
    if (!Name.empty()) ::unlink(Name.c_str());
    ::close(Fd);
    Fd = -1;
    Name.clear();
  }
  return E;
}

// Removes a backup that is done with. A failure leaves it for the recovery, which then
// finds the file whole.
void RemoveBackup(const std::string& Name) {
  if (Ask(TSaveStep::Unlink) == 0 && ::unlink(Name.c_str()) == 0) (void)SyncFolder(DirOf(Name));
}

// Follows symbolic links from Native to the name of the file they lead to (or that a save
// would create); 0 or an errno (ELOOP for a loop).
int ResolveLinks(const std::string& Native, std::string& Target) {
  Target = Native;
  for (int Hops = 0; Hops <= 40; ++Hops) {
    struct stat st;
    if (::lstat(Target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;  // a new file
    if (!S_ISLNK(st.st_mode)) {
      if (Hops > 0)
        if (char* Real = ::realpath(Target.c_str(), nullptr)) {
          Target = Real;
          std::free(Real);
        }
      return 0;
    }
    std::vector<char> Buf(PATH_MAX + 1);
    const ssize_t N = ::readlink(Target.c_str(), Buf.data(), Buf.size() - 1);
    if (N <= 0) return N < 0 ? errno : ENOENT;
    const std::string To(Buf.data(), static_cast<size_t>(N));
    Target = To[0] == '/' ? To : DirOf(Target) + "/" + To;
  }
  return ELOOP;
}

// The recovery of one backup, open and locked as Fd.
bool RecoverOne(int Fd, const std::string& BackupName, const TBackupHeader& H, klv::classlib::TSaveRecovery& R) {
  using namespace klv::classlib;
  R.FileName = ForMessage(H.Target);
  struct stat Own;
  if (::fstat(Fd, &Own) != 0 || Own.st_size != H.ContentOffset + H.OldSize) return false;
  FdGuard Target{::open(H.Target.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)};
  struct stat st;
  int E = 0;
  if (Target.Fd < 0)
    E = errno;
  else if (::fstat(Target.Fd, &st) != 0)
    E = errno;
  else if (!S_ISREG(st.st_mode) || st.st_dev != H.Device || st.st_ino != H.Inode)
    E = EEXIST;  // another file has taken the name
  if (!E) {
    int64_t Size = 0;
    uint64_t Sum = 0;
    if (SumFile(Target.Fd, Size, Sum) == 0 && Size == H.NewSize && Sum == H.NewSum) {
      R.Outcome = sroNewKept;
    } else {
      R.Outcome = sroOldRestored;
      if (!(Size == H.OldSize && Sum == H.OldSum))
        E = ReplaceContents(Fd, static_cast<off_t>(H.ContentOffset), Target.Fd, H.OldSize, TSaveStep::Restore);
      if (!E) E = CloseFd(Target.Fd);
    }
    if (!E) {
      RemoveBackup(BackupName);
      return true;
    }
  }
  // The old content cannot go back: it is set aside in a file of its own (the backup's
  // header would only be in the way), or, failing that, the backup stays for a later try.
  R.Outcome = sroBackupKept;
  R.Reason = SysErrorMessage(E == EEXIST ? ERROR_ALREADY_EXISTS : ErrorOf(E));
  R.BackupName = ForMessage(BackupName);
  if (E == EEXIST || E == ENOENT) {
    std::string Kept = NameIn(DirOf(BackupName), "", BaseOf(H.Target), kKeptTag, "") + "XXXXXX";
    FdGuard Out{::mkostemp(Kept.data(), O_CLOEXEC)};
    int64_t Copied = 0;
    if (Out.Fd >= 0 &&
        CopyBytes(Fd, static_cast<off_t>(H.ContentOffset), Out.Fd, 0, H.OldSize, TSaveStep::Restore, Copied, nullptr) ==
            0 &&
        SyncFd(Out.Fd) == 0 && CloseFd(Out.Fd) == 0) {
      R.BackupName = ForMessage(Kept);
      RemoveBackup(BackupName);
    } else if (Out.Fd >= 0 || !Kept.empty()) {
      ::unlink(Kept.c_str());
    }
  }
  return true;
}

// Recovers the backups in the cache folder whose writers died and whose header Match
// accepts.
std::vector<klv::classlib::TSaveRecovery> Recover(const std::function<bool(const TBackupHeader&)>& Match) {
  std::vector<klv::classlib::TSaveRecovery> Found;
  const std::string Cache = klv::classlib::UserCacheFolder();
  RemoveStaleTemporaries(Cache);
  DIR* D = ::opendir(Cache.c_str());
  if (!D) return Found;
  std::vector<std::string> Names;
  while (dirent* E = ::readdir(D))
    if (E->d_name[0] != '.' && std::strstr(E->d_name, kBackupTag)) Names.push_back(E->d_name);
  ::closedir(D);
  std::sort(Names.begin(), Names.end());
  for (const std::string& Name : Names) {
    const std::string Path = Cache + "/" + Name;
    FdGuard Fd{::open(Path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    struct stat st;
    if (Fd.Fd < 0 || ::fstat(Fd.Fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::flock(Fd.Fd, LOCK_EX | LOCK_NB) != 0) continue;  // its writer is still at work
    TBackupHeader H;
    klv::classlib::TSaveRecovery R;
    if (ParseHeader(Fd.Fd, H)) {
      if (!Match(H)) continue;
      if (RecoverOne(Fd.Fd, Path, H, R)) {
        Found.push_back(R);
        continue;
      }
    } else if (!Match(TBackupHeader{})) {
      continue;  // a damaged backup is reported by the recovery of all files only
    }
    // Not a whole backup: a writer never names one before it is complete, so this one
    // was damaged afterwards. It is reported and left for the user to look at.
    R.Outcome = klv::classlib::sroBackupKept;
    R.BackupName = ForMessage(Path);
    R.Reason = "The backup is damaged.";
    Found.push_back(R);
  }
  return Found;
}

}  // namespace

namespace klv::classlib {

std::string UserCacheFolder() {
  const char* Xdg = std::getenv("XDG_CACHE_HOME");
  if (Xdg && *Xdg == '/') return std::string(Xdg) + "/kelvora";
  const char* Home = std::getenv("HOME");
  return std::string(Home && *Home ? Home : "/tmp") + "/.cache/kelvora";
}

void SafeSaveAllowAnonymousTemporaries(bool Allow) { GAllowAnonymous = Allow; }

void SetSafeSaveFaultHook(TSaveFaultHook Hook) { FaultHook() = std::move(Hook); }

TSaveFaultHook FailNthSaveStep(TSaveFaultKind Kind, int N, int Errno, int* Hits) {
  auto Seen = std::make_shared<int>(0);
  return [=](TSaveStep Step, size_t&) {
    bool Match = false;
    switch (Kind) {
      case TSaveFaultKind::Write:
        Match = Step == TSaveStep::WriteTemporary || Step == TSaveStep::WriteBackup || Step == TSaveStep::WriteTarget ||
                Step == TSaveStep::Restore;
        break;
      case TSaveFaultKind::Sync: Match = Step == TSaveStep::Sync; break;
      case TSaveFaultKind::Rename: Match = Step == TSaveStep::Rename; break;
    }
    if (!Match) return 0;
    ++*Seen;
    if (Hits) *Hits = *Seen;
    return *Seen == N ? Errno : 0;
  };
}

std::vector<TSaveRecovery> RecoverInterruptedSaves() {
  return Recover([](const TBackupHeader&) { return true; });
}

std::vector<TSaveRecovery> RecoverInterruptedSaves(const std::string& FileName) {
  std::string Target;
  if (FileName.empty() || ResolveLinks(NativePath(FileName), Target) != 0) return {};
  struct stat st;
  const bool Exists = ::stat(Target.c_str(), &st) == 0;
  if (char* Real = ::realpath(Target.c_str(), nullptr)) {
    Target = Real;
    std::free(Real);
  }
  return Recover([&](const TBackupHeader& H) {
    if (H.Target.empty()) return false;
    return H.Target == Target || (Exists && H.Device == st.st_dev && H.Inode == st.st_ino);
  });
}

}  // namespace klv::classlib

TSafeFileStream::TSafeFileStream(const std::string& FileName) : THandleStream(-1), FFileName(FileName) {
  if (FileName.empty() || FileName.find('\0') != std::string::npos) Fail(ERROR_INVALID_NAME, true);
  // Follow links to the file they name, so the links themselves survive the rename.
  if (int E = ResolveLinks(klv::classlib::NativePath(FileName), FTargetName)) Fail(ErrorOf(E), true);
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
  } else if (errno != ENOENT) {
    Fail(ErrorOf(errno), true);
  } else {
    FMode = klv::platform::ModeForNewFile();
  }
  FTempDir = dir;
  if (FInPlace) {
    FTempDir = klv::classlib::UserCacheFolder();
    FTempInCache = true;
    if (!MakeFolders(FTempDir))
      Fail(ErrorOf(errno), true, " (the folder \"" + ForMessage(FTempDir) + "\" cannot be made)");
  }
  RemoveStaleTemporaries(FTempDir);
  const int fd = OpenTemporary(FTempDir, BaseOf(FTargetName), FTempName);
  if (fd < 0) {
    if (FTempInCache) FailInCache(errno, true);
    Fail(ErrorOf(errno), true);
  }
  FFd = fd;
}

TSafeFileStream::TSafeFileStream(const std::string& FileName, TOwnFile Own)
    : THandleStream(-1), FFileName(FileName), FOwnFile(true) {
  if (FileName.empty() || FileName.find('\0') != std::string::npos) Fail(ERROR_INVALID_NAME, true);
  // The path itself, never what a link there names: the rename replaces the link.
  FTargetName = klv::classlib::NativePath(FileName);
  struct stat st;
  if (::lstat(FTargetName.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Fail(ERROR_ACCESS_DENIED, true);
  FMode = Own.Mode & 07777;
  FTempDir = DirOf(FTargetName);
  RemoveStaleTemporaries(FTempDir);
  const int fd = OpenTemporary(FTempDir, BaseOf(FTargetName), FTempName);
  if (fd < 0) Fail(ErrorOf(errno), true);
  FFd = fd;
}

TSafeFileStream::~TSafeFileStream() { Discard(); }

int32_t TSafeFileStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const auto* P = static_cast<const char*>(Buffer);
  int32_t Done = 0;
  int E = FFd < 0 ? EBADF : 0;
  while (!E && Done < Count) {
    size_t N = static_cast<size_t>(Count - Done);
    if ((E = Ask(klv::classlib::TSaveStep::WriteTemporary, N)) != 0) break;
    const ssize_t W = ::write(FFd, P + Done, std::min(N, static_cast<size_t>(Count - Done)));
    if (W < 0 && errno == EINTR) continue;
    if (W < 0) E = errno;
    if (W == 0) E = ENOSPC;
    if (W > 0) Done += static_cast<int32_t>(W);
  }
  if (E) {
    FWriteFailed = true;
    if (!FWriteErrno) FWriteErrno = E;
    FLastError = ErrorFromErrno(E);
  }
  return Done;
}

void TSafeFileStream::WriteAll(const void* Buffer, int32_t Count) {
  if (Write(Buffer, Count) != Count) RaiseWriteError();
}

void TSafeFileStream::RaiseWriteError() {
  const int E = FWriteErrno ? FWriteErrno : EIO;
  if (FTempInCache) FailInCache(E, false);
  Fail(ErrorFromErrno(E), false);
}

void TSafeFileStream::Discard() {
  if (!FTempName.empty()) ::unlink(FTempName.c_str());  // while still locked
  FTempName.clear();
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

void TSafeFileStream::Fail(uint32_t Code, bool Create, const std::string& Detail) {
  FailWithReason(Create, SysErrorMessage(Code) + Detail);
}

void TSafeFileStream::FailWithReason(bool Create, const std::string& Reason) {
  Discard();
  const std::string Shown = klv::platform::FileNameShown(FFileName);  // as a person reads it
  if (Create) throw EFCreateError(SFCreateError, {Shown, Reason});
  throw EWriteError(SFWriteError, {Shown, Reason});
}

void TSafeFileStream::FailInCache(int Errno, bool Create) {
  const std::string Cache = ForMessage(klv::classlib::UserCacheFolder());
  if (Errno == ENOSPC || Errno == EDQUOT)
    FailWithReason(Create, "There is not enough space on the disk of the backup folder \"" + Cache + "\".");
  Fail(ErrorOf(Errno), Create, " (in the backup folder \"" + Cache + "\")");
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
  if (FWriteFailed) RaiseWriteError();
  // Where the old file's owner, group or attributes cannot be given to a new file, the
  // file itself is written instead (never a file of the program's own: FExists is false
  // for it, and nothing of what lies at its path is kept).
  if (!FInPlace && !KeepIdentity() && !FOwnFile) FInPlace = true;
  if (FInPlace)
    CommitInPlace();
  else
    CommitByRename();
}

void TSafeFileStream::CommitByRename() {
  if (int E = SyncFd(FFd)) Fail(ErrorFromErrno(E), false);
  // An anonymous temporary gets a name (still locked) only to be renamed from.
  if (FTempName.empty())
    if (int E = GiveName(FFd, FTempName, TempPrefix(FTempDir, BaseOf(FTargetName)))) Fail(ErrorFromErrno(E), true);
  if (int E = CloseFd(FFd)) Fail(ErrorFromErrno(E), false);
  int E = Ask(klv::classlib::TSaveStep::Rename);
  if (!E && ::rename(FTempName.c_str(), FTargetName.c_str()) != 0) E = errno;
  if (E) Fail(ErrorFromErrno(E), true);
  FTempName.clear();
  // The rename is durable only once the folder itself is on the disk. The old content is
  // gone by then; the user is told so, and saves again.
  if (int E = SyncFolder(DirOf(FTargetName)))
    Fail(ErrorFromErrno(E), false, " The new contents are in the file but may not survive a crash.");
}

void TSafeFileStream::CommitInPlace() {
  using klv::classlib::TSaveStep;
  FdGuard target{::open(FTargetName.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK)};
  if (target.Fd < 0) Fail(ErrorFromErrno(errno), true);
  struct stat st;
  if (::fstat(target.Fd, &st) != 0 || !S_ISREG(st.st_mode)) Fail(ERROR_ACCESS_DENIED, true);
  TBackupHeader header;
  header.Target = FTargetName;
  if (char* real = ::realpath(FTargetName.c_str(), nullptr)) {
    header.Target = real;
    std::free(real);
  }
  header.Device = st.st_dev;
  header.Inode = st.st_ino;
  if (int E = SumFile(FFd, header.NewSize, header.NewSum)) Fail(ErrorFromErrno(E), false);
  const std::string cache = klv::classlib::UserCacheFolder();
  if (!MakeFolders(cache)) Fail(ErrorOf(errno), false, " (the folder \"" + ForMessage(cache) + "\" cannot be made)");
  FdGuard backup{-1};
  std::string backupName;
  if (int E = WriteBackup(target.Fd, cache, header, backup.Fd, backupName)) FailInCache(E, false);
  // From here on a kill leaves the backup, and the recovery puts the file right.
  int err = ReplaceContents(FFd, 0, target.Fd, header.NewSize, TSaveStep::WriteTarget);
  if (!err) err = CloseFd(target.Fd);
  if (err) {
    if (target.Fd < 0) target.Fd = ::open(FTargetName.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    int put = target.Fd < 0 ? errno : 0;
    if (!put)
      put = ReplaceContents(backup.Fd, static_cast<off_t>(header.ContentOffset), target.Fd, header.OldSize,
                            TSaveStep::Restore);
    if (!put) put = CloseFd(target.Fd);
    if (put) Fail(ErrorFromErrno(err), false, " The old contents are kept in \"" + ForMessage(backupName) + "\".");
    RemoveBackup(backupName);
    Fail(ErrorFromErrno(err), false);
  }
  RemoveBackup(backupName);
  Discard();
}

void SafeSaveOwnFile(const std::string& FileName, TOwnFile Own, const std::function<void(TStream&)>& Writer) {
  TSafeFileStream s(FileName, Own);
  try {
    Writer(s);
  } catch (const EWriteError&) {
    if (!s.GetWriteFailed()) throw;
    s.RaiseWriteError();
  }
  s.Commit();
}

void SafeSaveFile(const std::string& FileName, const std::function<void(TStream&)>& Writer) {
  TSafeFileStream s(FileName);
  try {
    Writer(s);
  } catch (const EWriteError&) {
    if (!s.GetWriteFailed()) throw;  // the stream's destructor throws the temporary away
    s.RaiseWriteError();
  }
  s.Commit();
}

// The file operations behind the explorer's commands (shell/VxFileOperations.h).
//
// A copy is made under a hidden partial name in the target folder and takes its name
// only when whole, with a rename that refuses to overwrite; so a cancelled or failed copy
// leaves nothing but what was there, and a name that became taken meanwhile is asked
// about like any other. A move across mounts is such a copy followed by removing the
// source. Every hidden name is recorded before it is made (SetPartialRecordFolder), so
// that what a killed run left is removed at the next start.
#include "shell/VxFileOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/FileClipboard.h"
#include "platform/NativeFiles.h"
#include "platform/ShellTrash.h"

namespace {

std::string ErrnoText(int Code) { return std::strerror(Code); }

std::string JoinPath(const std::string& Folder, const std::string& Name) {
  if (Folder.empty()) return Name;
  if (Folder.back() == '/') return Folder + Name;
  return Folder + "/" + Name;
}

using klv::platform::RenameNoReplace;

bool Exists(const std::string& Path) {
  struct stat St;
  return lstat(Path.c_str(), &St) == 0;
}

// Removes a file, link or whole folder; false (errno set) at the first failure.
bool RemoveTree(const std::string& Path) {
  struct stat St;
  if (lstat(Path.c_str(), &St) != 0) return errno == ENOENT;
  if (!S_ISDIR(St.st_mode)) return unlink(Path.c_str()) == 0 || errno == ENOENT;
  DIR* D = opendir(Path.c_str());
  if (!D) return false;
  bool Ok = true;
  while (dirent* E = readdir(D)) {
    const char* N = E->d_name;
    if (std::strcmp(N, ".") == 0 || std::strcmp(N, "..") == 0) continue;
    if (!RemoveTree(JoinPath(Path, N))) {
      Ok = false;
      break;
    }
  }
  const int Saved = errno;
  closedir(D);
  if (!Ok) {
    errno = Saved;
    return false;
  }
  return rmdir(Path.c_str()) == 0;
}

// Bytes of regular files below Path (links not followed).
uint64_t TreeBytes(const std::string& Path) {
  struct stat St;
  if (lstat(Path.c_str(), &St) != 0) return 0;
  if (S_ISREG(St.st_mode)) return uint64_t(St.st_size);
  if (!S_ISDIR(St.st_mode)) return 0;
  uint64_t Sum = 0;
  if (DIR* D = opendir(Path.c_str())) {
    while (dirent* E = readdir(D)) {
      if (std::strcmp(E->d_name, ".") == 0 || std::strcmp(E->d_name, "..") == 0) continue;
      Sum += TreeBytes(JoinPath(Path, E->d_name));
    }
    closedir(D);
  }
  return Sum;
}

std::string AbsolutePath(const std::string& Path) {
  if (!Path.empty() && Path[0] == '/') return Path;
  char Buf[4096];
  if (!getcwd(Buf, sizeof Buf)) return Path;
  return JoinPath(Buf, Path);
}

// Removes "." and "..", doubled and trailing slashes (no links resolved).
std::string NormalPath(const std::string& Path) {
  std::vector<std::string> Parts;
  size_t I = 0;
  const std::string P = AbsolutePath(Path);
  while (I < P.size()) {
    size_t J = P.find('/', I);
    if (J == std::string::npos) J = P.size();
    const std::string Part = P.substr(I, J - I);
    if (Part == "..") {
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != ".") {
      Parts.push_back(Part);
    }
    I = J + 1;
  }
  std::string Out;
  for (const std::string& Part : Parts) Out += "/" + Part;
  return Out.empty() ? "/" : Out;
}

std::atomic<uint64_t> gPartialCounter{0};

constexpr const char* kPartialPrefix = ".klv-partial-";
constexpr const char* kAsidePrefix = ".klv-aside-";

// A hidden name in Folder for a copy in the making (Prefix kPartialPrefix) or an old item
// stepped aside (kAsidePrefix): the prefix, this process's id, a counter, the base name.
std::string HiddenName(const char* Prefix, const std::string& Folder, const std::string& Base) {
  return JoinPath(
      Folder, Prefix + std::to_string(getpid()) + "-" + std::to_string(++gPartialCounter) + "-" + Base.substr(0, 100));
}
std::string PartialName(const std::string& Folder, const std::string& Base) {
  return HiddenName(kPartialPrefix, Folder, Base);
}
std::string AsideName(const std::string& Folder, const std::string& Base) {
  return HiddenName(kAsidePrefix, Folder, Base);
}

std::mutex gRecordMu;
std::string gRecordFolder;

// The record of one hidden name, written before the name is made and deleted with this
// object, once the name is gone: so a killed run leaves a record of every hidden name it
// left, and nothing else.
class TPartialRecord {
 public:
  TPartialRecord(const std::string& Kind, const std::string& Path, const std::string& Original = {}) {
    std::string Folder;
    {
      std::lock_guard<std::mutex> Lock(gRecordMu);
      Folder = gRecordFolder;
    }
    if (Folder.empty()) return;
    std::string Line = Kind + "\t" + Path;
    if (!Original.empty()) Line += "\t" + Original;
    Line += '\n';  // a record without its end was cut short and is not acted on
    const std::string File =
        JoinPath(Folder, std::to_string(getpid()) + "-" + std::to_string(++gPartialCounter) + ".rec");
    const int Fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (Fd < 0) return;  // unrecorded: the operation goes on as without a record folder
    const bool Written = ::write(Fd, Line.data(), Line.size()) == ssize_t(Line.size());
    ::close(Fd);
    if (Written)
      FFile = File;
    else
      ::unlink(File.c_str());
  }
  TPartialRecord(const TPartialRecord&) = delete;
  TPartialRecord& operator=(const TPartialRecord&) = delete;
  ~TPartialRecord() {
    if (!FFile.empty()) ::unlink(FFile.c_str());
  }

 private:
  std::string FFile;
};

// Whether Pid is a live process of the program this one is (a pid reused by another
// program after a restart is not).
bool SameProgramRuns(pid_t Pid) {
  if (Pid <= 0 || (::kill(Pid, 0) != 0 && errno != EPERM)) return false;
  auto Comm = [](const std::string& Of) {
    std::ifstream In("/proc/" + Of + "/comm");
    std::string Name;
    std::getline(In, Name);
    return Name;
  };
  const std::string Theirs = Comm(std::to_string(Pid));
  return Theirs.empty() || Theirs == Comm("self");
}

// A path percent-encoded for a .trashinfo: as in a file URI, without the scheme.
std::string EncodeTrashPath(const std::string& Path) { return klv::platform::FileUriOf(Path).substr(7); }

}  // namespace

void SetPartialRecordFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> Lock(gRecordMu);
  gRecordFolder = Folder;
}

TLeftoverCleanup RemoveLeftoverPartials(const std::string& Folder) {
  TLeftoverCleanup Result;
  DIR* D = opendir(Folder.c_str());
  if (!D) return Result;
  std::vector<std::string> Records;
  while (dirent* E = readdir(D)) {
    const std::string Name = E->d_name;
    if (Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".rec") == 0) Records.push_back(Name);
  }
  closedir(D);
  std::sort(Records.begin(), Records.end());
  for (const std::string& Name : Records) {
    const std::string File = JoinPath(Folder, Name);
    const pid_t Pid = pid_t(std::strtol(Name.c_str(), nullptr, 10));
    if (Pid == getpid() || SameProgramRuns(Pid)) continue;  // its operations may still run
    std::ifstream In(File, std::ios::binary);
    std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // "kind<TAB>path[<TAB>original]\n", the path a hidden name of that run.
    std::vector<std::string> Fields;
    bool Whole = !Text.empty() && Text.back() == '\n';
    if (Whole) {
      Text.pop_back();
      for (size_t B = 0;;) {
        const size_t Tab = Text.find('\t', B);
        Fields.push_back(Text.substr(B, Tab == std::string::npos ? std::string::npos : Tab - B));
        if (Tab == std::string::npos) break;
        B = Tab + 1;
      }
    }
    auto HiddenOfThatRun = [&](const std::string& Path, const char* Prefix) {
      const std::string Mark = Prefix + std::to_string(Pid) + "-";
      return !Path.empty() && Path[0] == '/' && PathBaseName(Path).rfind(Mark, 0) == 0;
    };
    const bool Partial =
        Whole && Fields.size() == 2 && Fields[0] == "partial" && HiddenOfThatRun(Fields[1], kPartialPrefix);
    const bool Aside = Whole && Fields.size() == 3 && Fields[0] == "aside" &&
                       HiddenOfThatRun(Fields[1], kAsidePrefix) && PathFolder(Fields[2]) == PathFolder(Fields[1]);
    if (!Partial && !Aside) {
      Result.Unread.push_back(File);
      continue;
    }
    bool Done = true;
    if (Partial) {
      if (Exists(Fields[1])) {
        Done = RemoveTree(Fields[1]);
        if (Done) ++Result.Removed;
      }
    } else if (Exists(Fields[1])) {
      // The old item: back to its name when its replacement never took it; else the
      // replacement is whole and the old item was about to go.
      if (!Exists(Fields[2])) {
        Done = RenameNoReplace(Fields[1], Fields[2]) == 0;  // kept for the next start if not
        if (Done) ++Result.Restored;
      } else {
        Done = RemoveTree(Fields[1]);
        if (Done) ++Result.Removed;
      }
    }
    if (Done) unlink(File.c_str());
  }
  return Result;
}

std::string PathBaseName(const std::string& Path) {
  std::string P = Path;
  while (P.size() > 1 && P.back() == '/') P.pop_back();
  const size_t Slash = P.rfind('/');
  return Slash == std::string::npos ? P : P.substr(Slash + 1);
}

std::string PathFolder(const std::string& Path) {
  std::string P = Path;
  while (P.size() > 1 && P.back() == '/') P.pop_back();
  const size_t Slash = P.rfind('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : P.substr(0, Slash);
}

bool PathIsWithin(const std::string& Inner, const std::string& Outer) {
  const std::string I = NormalPath(Inner), O = NormalPath(Outer);
  if (I == O) return true;
  if (O == "/") return true;
  return I.size() > O.size() && I.compare(0, O.size(), O) == 0 && I[O.size()] == '/';
}

uint64_t DeviceOfPath(const std::string& Path) {
  struct stat St;
  std::string P = Path;
  for (int Depth = 0; Depth < 256; ++Depth) {
    if (stat(P.c_str(), &St) == 0) return uint64_t(St.st_dev);
    if (P == "/" || P == ".") return 0;
    P = PathFolder(P);
  }
  return 0;
}

std::string FreeNameIn(const std::string& Folder, const std::string& Name, bool IsFolder) {
  std::string Stem = Name, Ext;
  const size_t Dot = Name.rfind('.');
  if (!IsFolder && Dot != std::string::npos && Dot > 0) {
    Stem = Name.substr(0, Dot);
    Ext = Name.substr(Dot);
  }
  for (unsigned N = 2;; ++N) {
    std::string Candidate = Stem + " (" + std::to_string(N) + ")" + Ext;
    if (!Exists(JoinPath(Folder, Candidate))) return Candidate;
  }
}

TFileOperation::TFileOperation(TFileOpRequest Request, TFileOpCallbacks& Callbacks)
    : FRequest(std::move(Request)), FCallbacks(Callbacks) {}

void TFileOperation::Fail(const std::string& Path, const std::string& Reason) {
  FOutcome.Failed.push_back(Path + ": " + Reason);
}

void TFileOperation::Tick(uint64_t Bytes) {
  FProgress.BytesDone += Bytes;
  FCallbacks.Progress(FProgress);
}

void TFileOperation::Run() {
  FOutcome.Started = true;
  FProgress.ItemsTotal = FRequest.Sources.size();
  if (FRequest.Kind == TFileOpKind::Copy || FRequest.Kind == TFileOpKind::Move)
    for (const std::string& S : FRequest.Sources) FProgress.BytesTotal += TreeBytes(S);
  for (const std::string& Source : FRequest.Sources) {
    if (FCancel.load()) break;
    FProgress.Current = Source;
    FCallbacks.Progress(FProgress);
    RunOne(Source);
    ++FProgress.ItemsDone;
  }
  FOutcome.Cancelled = FCancel.load();
  FCallbacks.Progress(FProgress);
}

bool TFileOperation::ResolveTarget(const std::string& Source, std::string& Target, bool& Replace) {
  Replace = false;
  if (!Exists(Target)) return true;
  TFileOpAnswer A;
  if (FConflictForAll) {
    A = FConflictAll;
  } else {
    const TFileOpChoice C = FCallbacks.AskConflict(Source, Target);
    A = C.Answer;
    if (C.ForAll && A != TFileOpAnswer::Cancel) {
      FConflictForAll = true;
      FConflictAll = A;
    }
  }
  switch (A) {
    case TFileOpAnswer::Replace: Replace = true; return true;
    case TFileOpAnswer::KeepBoth: {
      struct stat St;
      const bool Dir = lstat(Source.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
      Target = JoinPath(PathFolder(Target), FreeNameIn(PathFolder(Target), PathBaseName(Target), Dir));
      return true;
    }
    case TFileOpAnswer::Skip: return false;
    case TFileOpAnswer::Cancel: FCancel.store(true); return false;
  }
  return false;
}

void TFileOperation::RunOne(const std::string& Source) {
  struct stat SrcSt;
  if (lstat(Source.c_str(), &SrcSt) != 0) {
    Fail(Source, ErrnoText(errno));
    return;
  }
  switch (FRequest.Kind) {
    case TFileOpKind::Trash: TrashOne(Source); return;
    case TFileOpKind::DeleteForGood:
      if (RemoveTree(Source))
        FOutcome.Done.push_back(Source);
      else
        Fail(Source, ErrnoText(errno));
      return;
    case TFileOpKind::Link: {
      const std::string Folder = FRequest.TargetFolder.empty() ? PathFolder(Source) : FRequest.TargetFolder;
      const std::string Base = PathBaseName(Source);
      std::string Target = JoinPath(Folder, Base);
      const std::string Absolute = NormalPath(Source);
      for (int Try = 0; Try < 1000; ++Try) {
        if (Exists(Target)) Target = JoinPath(Folder, FreeNameIn(Folder, Base, S_ISDIR(SrcSt.st_mode)));
        if (symlink(Absolute.c_str(), Target.c_str()) == 0) {
          FOutcome.Done.push_back(Source);
          return;
        }
        if (errno != EEXIST) break;
      }
      Fail(Source, ErrnoText(errno));
      return;
    }
    case TFileOpKind::Copy:
    case TFileOpKind::Move: break;
  }

  const bool IsMove = FRequest.Kind == TFileOpKind::Move;
  const std::string Folder = FRequest.TargetFolder;
  std::string Target = JoinPath(Folder, PathBaseName(Source));
  struct stat FolderSt;
  if (stat(Folder.c_str(), &FolderSt) != 0 || !S_ISDIR(FolderSt.st_mode)) {
    Fail(Folder, Exists(Folder) ? "not a folder" : ErrnoText(ENOENT));
    return;
  }
  if (NormalPath(Target) == NormalPath(Source)) {
    // Already there: a move has nothing to do, a copy becomes "name (2)".
    if (IsMove) {
      FOutcome.Done.push_back(Source);
      return;
    }
    Target = JoinPath(Folder, FreeNameIn(Folder, PathBaseName(Source), S_ISDIR(SrcSt.st_mode)));
  } else if (S_ISDIR(SrcSt.st_mode) && PathIsWithin(Folder, Source)) {
    Fail(Source, "a folder cannot go into itself");
    return;
  }

  for (int Try = 0; Try < 1000 && !FCancel.load(); ++Try) {
    bool Replace = false;
    if (!ResolveTarget(Source, Target, Replace)) return;  // skipped or cancelled
    if (Replace && S_ISDIR(SrcSt.st_mode) && PathIsWithin(Source, Target)) {
      Fail(Source, "it lies inside the folder it would replace");
      return;
    }

    // Same mount, a move: one rename, nothing copied.
    if (IsMove && !Replace) {
      if (RenameNoReplace(Source, Target) == 0) {
        FOutcome.Done.push_back(Source);
        Tick(TreeBytes(Target));
        return;
      }
      if (errno == EEXIST) continue;  // taken meanwhile: ask again
      if (errno != EXDEV) {
        Fail(Source, ErrnoText(errno));
        return;
      }
    }
    if (IsMove && Replace) {
      // Same mount: the old item steps aside, the source takes its name, and the old
      // one comes back when that fails.
      const std::string Aside = AsideName(Folder, PathBaseName(Target));
      TPartialRecord Record("aside", Aside, Target);
      if (rename(Target.c_str(), Aside.c_str()) == 0) {
        if (RenameNoReplace(Source, Target) == 0) {
          RemoveTree(Aside);
          FOutcome.Done.push_back(Source);
          Tick(TreeBytes(Target));
          return;
        }
        const int Saved = errno;
        rename(Aside.c_str(), Target.c_str());
        if (Saved != EXDEV) {
          Fail(Source, ErrnoText(Saved));
          return;
        }
      } else if (errno != ENOENT) {
        Fail(Target, ErrnoText(errno));
        return;
      }
    }

    // Copy under a partial name; it takes its name only when whole.
    const std::string Partial = PartialName(Folder, PathBaseName(Source));
    TPartialRecord Record("partial", Partial);
    std::string Reason;
    if (!CopyTree(Source, Partial, Reason)) {
      const int Saved = errno;
      RemoveTree(Partial);
      errno = Saved;
      if (!FCancel.load()) Fail(Source, Reason);
      return;
    }
    if (Replace) {
      // The old item gives way only once the new one is whole, and comes back when the
      // new one cannot take its place.
      const std::string Aside = AsideName(Folder, PathBaseName(Target));
      TPartialRecord AsideRecord("aside", Aside, Target);
      if (rename(Target.c_str(), Aside.c_str()) != 0 && errno != ENOENT) {
        Reason = ErrnoText(errno);
        RemoveTree(Partial);
        Fail(Target, Reason);
        return;
      }
      if (RenameNoReplace(Partial, Target) != 0) {
        Reason = ErrnoText(errno);
        rename(Aside.c_str(), Target.c_str());
        RemoveTree(Partial);
        Fail(Source, Reason);
        return;
      }
      RemoveTree(Aside);
    } else if (RenameNoReplace(Partial, Target) != 0) {
      const int Saved = errno;
      if (Saved == EEXIST) {
        RemoveTree(Partial);
        continue;  // taken meanwhile: ask again
      }
      RemoveTree(Partial);
      Fail(Source, ErrnoText(Saved));
      return;
    }
    if (IsMove && !RemoveTree(Source)) {
      Fail(Source, "copied, but the original could not be removed: " + ErrnoText(errno));
      return;
    }
    FOutcome.Done.push_back(Source);
    return;
  }
}

bool TFileOperation::CopyRegular(const std::string& Source, const std::string& Target, std::string& Reason) {
  const int In = open(Source.c_str(), O_RDONLY | O_CLOEXEC);
  if (In < 0) {
    Reason = ErrnoText(errno);
    return false;
  }
  struct stat St;
  fstat(In, &St);
  const int Out = open(Target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (Out < 0) {
    Reason = ErrnoText(errno);
    close(In);
    return false;
  }
  bool Ok = true;
  bool Plain = false;  // copy_file_range refused: read and write
  constexpr size_t kChunk = size_t(4) << 20;
  std::vector<char> Buffer;
  for (;;) {
    if (FCancel.load()) {
      Ok = false;
      Reason = "cancelled";
      break;
    }
    ssize_t N = -1;
    if (!Plain) {
      N = copy_file_range(In, nullptr, Out, nullptr, kChunk, 0);
      if (N < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        Plain = true;
        continue;
      }
    } else {
      if (Buffer.empty()) Buffer.resize(size_t(1) << 20);
      N = read(In, Buffer.data(), Buffer.size());
      for (ssize_t Off = 0; N > 0 && Off < N;) {
        const ssize_t W = write(Out, Buffer.data() + Off, size_t(N - Off));
        if (W < 0) {
          if (errno == EINTR) continue;
          N = -1;
          break;
        }
        Off += W;
      }
    }
    if (N < 0) {
      if (errno == EINTR) continue;
      Ok = false;
      Reason = ErrnoText(errno);
      break;
    }
    if (N == 0) break;
    Tick(uint64_t(N));
  }
  if (Ok) {
    fchmod(Out, St.st_mode & 07777);
    const timespec Times[2] = {St.st_atim, St.st_mtim};
    futimens(Out, Times);
  }
  if (close(Out) != 0 && Ok) {
    Ok = false;
    Reason = ErrnoText(errno);
  }
  close(In);
  return Ok;
}

bool TFileOperation::CopyTree(const std::string& Source, const std::string& Target, std::string& Reason) {
  if (FCancel.load()) {
    Reason = "cancelled";
    return false;
  }
  struct stat St;
  if (lstat(Source.c_str(), &St) != 0) {
    Reason = ErrnoText(errno);
    return false;
  }
  if (S_ISREG(St.st_mode)) {
    if (CopyRegular(Source, Target, Reason)) return true;
    if (!FCancel.load() && Source != FProgress.Current) Reason = PathBaseName(Source) + ": " + Reason;
    return false;
  }
  if (S_ISLNK(St.st_mode)) {
    std::string Dest(size_t(St.st_size > 0 ? St.st_size : 4096) + 1, '\0');
    const ssize_t N = readlink(Source.c_str(), Dest.data(), Dest.size());
    if (N < 0 || symlink(Dest.substr(0, size_t(N)).c_str(), Target.c_str()) != 0) {
      Reason = ErrnoText(errno);
      return false;
    }
    return true;
  }
  if (!S_ISDIR(St.st_mode)) {
    Reason = PathBaseName(Source) + ": a special file (device, pipe or socket) is not copied";
    return false;
  }
  if (mkdir(Target.c_str(), 0700) != 0) {
    Reason = ErrnoText(errno);
    return false;
  }
  DIR* D = opendir(Source.c_str());
  if (!D) {
    Reason = PathBaseName(Source) + ": " + ErrnoText(errno);
    return false;
  }
  bool Ok = true;
  while (dirent* E = readdir(D)) {
    if (std::strcmp(E->d_name, ".") == 0 || std::strcmp(E->d_name, "..") == 0) continue;
    if (!CopyTree(JoinPath(Source, E->d_name), JoinPath(Target, E->d_name), Reason)) {
      Ok = false;
      break;
    }
  }
  closedir(D);
  if (Ok) {
    chmod(Target.c_str(), St.st_mode & 07777);
    const timespec Times[2] = {St.st_atim, St.st_mtim};
    utimensat(AT_FDCWD, Target.c_str(), Times, 0);
  }
  return Ok;
}

void TFileOperation::TrashOne(const std::string& Source) {
  std::string Reason;
  bool Trashed = false;
  if (FRequest.TrashRoot.empty()) {
    Trashed = klv::platform::MoveToTrash(Source, Reason);
  } else {
    // Our own Trash in the freedesktop layout: the item under files/, its original
    // place and time in info/<name>.trashinfo, written first so that no item lies in
    // the Trash without its record.
    const std::string Files = JoinPath(FRequest.TrashRoot, "files"), Info = JoinPath(FRequest.TrashRoot, "info");
    mkdir(FRequest.TrashRoot.c_str(), 0700);
    mkdir(Files.c_str(), 0700);
    mkdir(Info.c_str(), 0700);
    const std::string Base = PathBaseName(Source);
    for (unsigned N = 1; N < 100000 && !Trashed; ++N) {
      const std::string Name = N == 1 ? Base : Base + "." + std::to_string(N);
      const std::string InfoPath = JoinPath(Info, Name + ".trashinfo");
      const int Fd = open(InfoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (Fd < 0) {
        if (errno == EEXIST) continue;
        Reason = ErrnoText(errno);
        break;
      }
      char When[32];
      const time_t Now = time(nullptr);
      tm Local{};
      localtime_r(&Now, &Local);
      strftime(When, sizeof When, "%Y-%m-%dT%H:%M:%S", &Local);
      const std::string Text =
          "[Trash Info]\nPath=" + EncodeTrashPath(NormalPath(Source)) + "\nDeletionDate=" + When + "\n";
      const bool Written = write(Fd, Text.data(), Text.size()) == ssize_t(Text.size());
      close(Fd);
      const std::string Dest = JoinPath(Files, Name);
      if (Written && !Exists(Dest) && RenameNoReplace(Source, Dest) == 0) {
        Trashed = true;
        break;
      }
      const int Saved = errno;
      unlink(InfoPath.c_str());
      if (Exists(Dest)) continue;
      Reason = Saved == EXDEV ? "the Trash is on another mount" : ErrnoText(Saved);
      break;
    }
  }
  if (Trashed) {
    FOutcome.Done.push_back(Source);
    return;
  }
  TFileOpAnswer A;
  if (FTrashForAll) {
    A = FTrashAll;
  } else {
    const TFileOpChoice C = FCallbacks.AskDeleteForGood(Source, Reason);
    A = C.Answer;
    if (C.ForAll && A != TFileOpAnswer::Cancel) {
      FTrashForAll = true;
      FTrashAll = A;
    }
  }
  if (A == TFileOpAnswer::Cancel) {
    FCancel.store(true);
    return;
  }
  if (A != TFileOpAnswer::Replace) return;
  if (RemoveTree(Source))
    FOutcome.Done.push_back(Source);
  else
    Fail(Source, ErrnoText(errno));
}

// Folder change notifications over inotify, and drive (mount point) facts.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/CodePages.h"
#include "platform/kernel_internal.h"

using namespace klv::platform;
using namespace klv::platform::kernel;

namespace {

// Tells a null name from an empty one by the last error. Out is written only on success.
bool NativeOf(LPCSTR Name, std::string& Out) {
  if (!Name || !*Name) {
    SetLastError(!Name ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return false;
  }
  Out = *NativePath(Name);
  return true;
}

bool NativeOfW(LPCWSTR Name, std::string& Out) {
  if (!Name || !*Name) {
    SetLastError(!Name ? ERROR_INVALID_PARAMETER : ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string Native = WideToFileName(Name);
  std::replace(Native.begin(), Native.end(), '\\', '/');
  Out = std::move(Native);
  return true;
}

// ---------------------------------------------------------------------------
// Change notifications

uint32_t InotifyMask(DWORD Filter) {
  // The folder's own deletion or move is watched whatever the filter says. The mask can be wider
  // than the filter: a filter for file names alone also brings in new folders, and Wanted sorts
  // those out afterwards.
  uint32_t M = IN_DELETE_SELF | IN_MOVE_SELF;
  if (Filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    M |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (Filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) M |= IN_ATTRIB;
  if (Filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) M |= IN_MODIFY | IN_CLOSE_WRITE;
  if (Filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) M |= IN_ACCESS;
  if (Filter & FILE_NOTIFY_CHANGE_CREATION) M |= IN_CREATE;
  return M;
}

// Whether an event is one the filter asked for (inotify cannot tell files from folders
// in its mask, only in the event).
bool Wanted(DWORD Filter, const struct inotify_event& E) {
  // The watched folder itself is gone or moved, or the kernel's queue overflowed and events were
  // lost. Each counts as a change under every filter.
  if (E.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) return true;
  const bool Dir = (E.mask & IN_ISDIR) != 0;
  if (E.mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
    // With a filter for file names alone, a new folder fails here and at the creation test below,
    // so it is not reported.
    if (Dir ? (Filter & FILE_NOTIFY_CHANGE_DIR_NAME) : (Filter & FILE_NOTIFY_CHANGE_FILE_NAME)) return true;
    if ((E.mask & IN_CREATE) && (Filter & FILE_NOTIFY_CHANGE_CREATION)) return true;
    return false;
  }
  // IN_IGNORED, which the kernel sends when a watch ends, has none of these bits and gives false.
  return (E.mask & (IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_ACCESS)) != 0;
}

bool IsEmptyFolder(const std::string& Native) {
  DIR* D = opendir(Native.c_str());
  // A folder that cannot be opened, perhaps because it is already gone, counts as empty, so Run
  // reports no change of names on its account.
  if (!D) return true;
  bool Empty = true;
  while (struct dirent* E = readdir(D))
    if (std::strcmp(E->d_name, ".") && std::strcmp(E->d_name, "..")) {
      Empty = false;
      break;
    }
  closedir(D);
  return Empty;
}

// One folder, with or without its subtree, behind one waitable handle. AddWatches has to run
// before Start, as it fills Folders without a lock. Run then turns events into Signaled, which
// stays set until Rearm. The object owns all three descriptors, and the thread holds a plain this,
// so it does not keep the object alive.
class ChangeObject : public KernelObject {
 public:
  ChangeObject(int Fd, int StopRead, int StopWrite, DWORD Filter, bool Subtree)
      : Fd(Fd), StopRead(StopRead), StopWrite(StopWrite), Filter(Filter), Subtree(Subtree) {}
  ~ChangeObject() override {
    // The byte in the stop pipe wakes the poll in Run. The join must come before the closes, or
    // the thread could still be using descriptors that are gone. If Start never succeeded there is
    // no thread, and only the closes remain.
    if (Watcher.joinable()) {
      const char B = 1;
      if (write(StopWrite, &B, 1) < 0) {}
      Watcher.join();
    }
    close(Fd);
    close(StopRead);
    close(StopWrite);
  }
  bool Waitable() const override { return true; }
  // Takes no lock itself: the caller must hold the wait lock.
  bool IsSignaled() const override { return Signaled; }

  // Watches Native (and, for a subtree, the folders below it, up to a sane number).
  void AddWatches(const std::string& Native, int Depth) {
    // A subtree needs IN_CREATE whatever the filter, because Run learns of new folders from it;
    // Wanted still drops those events if they were not asked for. IN_ONLYDIR makes the call fail
    // if the path is no longer a folder.
    const int W = inotify_add_watch(Fd, Native.c_str(), InotifyMask(Filter) | (Subtree ? IN_CREATE : 0) | IN_ONLYDIR);
    if (W < 0) return;
    // Events carry only the watch descriptor and a bare name, so the path is kept to build the
    // full path of a new subfolder. Watching the same folder again yields the same descriptor and
    // just overwrites the entry.
    Folders[W] = Native;
    // The limits stop the descent, not the watch: a folder beyond them is watched itself, but its
    // subfolders are not searched.
    if (!Subtree || Depth > 64 || Folders.size() > 10000) return;
    // The names are collected and the folder closed before the recursion, so a deep tree does not
    // hold one open directory per level.
    std::vector<std::string> Subs;
    if (DIR* D = opendir(Native.c_str())) {
      while (struct dirent* E = readdir(D)) {
        if (!std::strcmp(E->d_name, ".") || !std::strcmp(E->d_name, "..")) continue;
        // A link to a folder has another type and is not followed, so links cannot lead the
        // recursion in a circle.
        if (E->d_type == DT_DIR) Subs.push_back(Native + "/" + E->d_name);
      }
      closedir(D);
    }
    for (const auto& S : Subs) AddWatches(S, Depth + 1);
  }

  void Run() {
    // Aligned because event structures are read in place from the buffer.
    alignas(struct inotify_event) char Buf[8192];
    for (;;) {
      struct pollfd P[2] = {{Fd, POLLIN, 0}, {StopRead, POLLIN, 0}};
      if (poll(P, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // The stop pipe is looked at before the events, so a steady stream of changes cannot delay
      // closing.
      if (P[1].revents) return;
      const ssize_t N = read(Fd, Buf, sizeof Buf);
      if (N <= 0) {
        if (N < 0 && errno == EINTR) continue;
        return;
      }
      bool Fire = false;
      for (ssize_t Off = 0; Off < N;) {
        const auto* E = reinterpret_cast<const struct inotify_event*>(Buf + Off);
        // Events vary in length: the header is followed by len bytes, which cover the name and its
        // padding.
        Off += static_cast<ssize_t>(sizeof(struct inotify_event) + E->len);
        if (Subtree && (E->mask & IN_CREATE) && (E->mask & IN_ISDIR) && E->len) {
          auto It = Folders.find(E->wd);
          if (It != Folders.end()) {
            // Names made in the new folder before its watch existed were not seen: a
            // folder that is not empty counts as a change of names.
            const std::string Folder = It->second + "/" + E->name;
            // The watch is added before the folder is checked. Names made after it arrive as
            // events and earlier ones are found by the check; the other way round would leave a
            // gap. Folder is a copy because AddWatches inserts into Folders and may invalidate It.
            AddWatches(Folder, 0);
            if ((Filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) && !IsEmptyFolder(Folder))
              Fire = true;
          }
        }
        Fire = Fire || Wanted(Filter, *E);
      }
      // Many events in one read give one signal. The flag is set and the waiters are notified
      // under the same lock, so a waiter holding it cannot miss the change between its check and
      // its sleep.
      if (Fire) {
        std::lock_guard<std::mutex> G(WaitLockForObjects());
        Signaled = true;
        NotifyWaiters();
      }
    }
  }

  void Start() {
    Watcher = std::thread([this] { Run(); });
  }
  // Changes that arrive before this call merge into the signal already given. Rearm first and read
  // the folder afterwards, so that a change during the reading signals again.
  void Rearm() {
    std::lock_guard<std::mutex> G(WaitLockForObjects());
    Signaled = false;
  }

 private:
  const int Fd, StopRead, StopWrite;
  const DWORD Filter;
  const bool Subtree;
  bool Signaled = false;                         // guarded by the wait lock
  std::unordered_map<int, std::string> Folders;  // used by the watcher thread only after Start
  std::thread Watcher;
};

HANDLE StartNotification(const std::string& Native, BOOL WatchSubtree, DWORD Filter) {
  // A filter with no bits, or with one outside 0x17F such as 0x80, is refused before any
  // descriptor is opened.
  if (Filter == 0 || (Filter & ~0x17Fu)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  struct stat St;
  if (stat(Native.c_str(), &St) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  if (!S_ISDIR(St.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }
  const int Fd = inotify_init1(IN_CLOEXEC);
  int Stop[2];
  // If inotify fails, no pipe is made; if the pipe fails, only Fd has to be closed. The error is
  // taken from errno before close can change it.
  if (Fd < 0 || pipe2(Stop, O_CLOEXEC) != 0) {
    SetLastError(ErrorFromErrno(errno));
    if (Fd >= 0) close(Fd);
    return INVALID_HANDLE_VALUE;
  }
  // From here the object owns the three descriptors, so the failure return below needs no closes
  // of its own.
  auto C = std::make_shared<ChangeObject>(Fd, Stop[0], Stop[1], Filter, WatchSubtree != FALSE);
  // The watches exist before the caller gets its handle, so a change made right after the return
  // is already seen.
  C->AddWatches(Native, 0);
  try {
    C->Start();
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return AddHandle(C);
}

}  // namespace

HANDLE FindFirstChangeNotification(LPCSTR PathName, BOOL WatchSubtree, DWORD Filter) {
  std::string Native;
  return NativeOf(PathName, Native) ? StartNotification(Native, WatchSubtree, Filter) : INVALID_HANDLE_VALUE;
}

HANDLE FindFirstChangeNotificationW(LPCWSTR PathName, BOOL WatchSubtree, DWORD Filter) {
  std::string Native;
  return NativeOfW(PathName, Native) ? StartNotification(Native, WatchSubtree, Filter) : INVALID_HANDLE_VALUE;
}

BOOL FindNextChangeNotification(HANDLE Change) {
  auto C = FindHandleAs<ChangeObject>(Change);
  if (!C) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  C->Rearm();
  return TRUE;
}

BOOL FindCloseChangeNotification(HANDLE Change) {
  // The type check keeps a handle of another kind from being removed here.
  if (!FindHandleAs<ChangeObject>(Change)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RemoveHandle(Change);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Change groups: many folders behind one handle, one inotify instance and one thread.

namespace {

// Run puts the ids of changed members into Fired, the handle is signaled while that list is not
// empty, and Take empties it, so no rearming is needed. Several members can share a watch
// descriptor, because inotify returns the same one for a folder it already watches; ByWd leads
// from it back to the ids. Where both locks are needed, Lock comes first, or two threads could
// block each other.
class ChangeGroupObject : public KernelObject {
 public:
  ChangeGroupObject(int Fd, int StopRead, int StopWrite) : Fd(Fd), StopRead(StopRead), StopWrite(StopWrite) {}
  ~ChangeGroupObject() override {
    if (Watcher.joinable()) {
      const char B = 1;
      if (write(StopWrite, &B, 1) < 0) {}
      Watcher.join();
    }
    close(Fd);
    close(StopRead);
    close(StopWrite);
  }
  bool Waitable() const override { return true; }
  bool IsSignaled() const override { return !Fired.empty(); }

  DWORD Add(const std::string& Native, DWORD Filter) {
    // Held until the member is registered, so Run cannot look up an event of the new watch before
    // ByWd knows it.
    std::lock_guard<std::mutex> G(Lock);
    const int Wd = inotify_add_watch(Fd, Native.c_str(), InotifyMask(Filter) | IN_ONLYDIR);
    if (Wd < 0) {
      // ENOSPC from inotify means that the limit on watches is reached, not that a disk is full.
      SetLastError(errno == ENOSPC                       ? 1816 /* ERROR_NOT_ENOUGH_QUOTA */
                   : errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : ErrorFromErrno(errno));
      return 0;
    }
    // Ids start at 1, which leaves 0 free to mean failure.
    const DWORD Id = ++NextId;
    Members[Id] = {Wd, Filter};
    ByWd[Wd].push_back(Id);
    return Id;
  }

  bool Remove(DWORD Id) {
    std::lock_guard<std::mutex> G(Lock);
    auto It = Members.find(Id);
    if (It == Members.end()) return false;
    auto& Ids = ByWd[It->second.first];
    std::erase(Ids, Id);
    // The watch goes only with its last member, as others may still depend on it. Ids refers into
    // ByWd and must not be used after the erase.
    if (Ids.empty()) {
      inotify_rm_watch(Fd, It->second.first);
      ByWd.erase(It->second.first);
    }
    Members.erase(It);
    // A change still waiting is dropped with its member, so a later Take does not return an id the
    // caller has given up.
    std::lock_guard<std::mutex> W(WaitLockForObjects());
    std::erase(Fired, Id);
    return true;
  }

  std::vector<DWORD> Take() {
    std::lock_guard<std::mutex> W(WaitLockForObjects());
    std::vector<DWORD> Out;
    // Handing over the list also clears the signal, in one step under the lock; a change that
    // comes later starts a new list and signals again.
    Out.swap(Fired);
    return Out;
  }

  void Start() {
    Watcher = std::thread([this] { Run(); });
  }

 private:
  // The caller must hold the wait lock. An id is listed once however often its folder changes, in
  // the order of first changes.
  void FireLocked(DWORD Id) {
    if (std::find(Fired.begin(), Fired.end(), Id) == Fired.end()) Fired.push_back(Id);
  }

  void Run() {
    alignas(struct inotify_event) char Buf[16384];
    for (;;) {
      struct pollfd P[2] = {{Fd, POLLIN, 0}, {StopRead, POLLIN, 0}};
      if (poll(P, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (P[1].revents) return;
      const ssize_t N = read(Fd, Buf, sizeof Buf);
      if (N <= 0) {
        // The group's descriptor does not block, so a read that finds nothing gives EAGAIN and
        // goes back to the poll.
        if (N < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return;
      }
      // Both locks are held for the whole batch: Add and Remove cannot alter the maps during the
      // walk, and Fired grows under the lock that waiters use.
      std::lock_guard<std::mutex> G(Lock);
      std::lock_guard<std::mutex> W(WaitLockForObjects());
      const size_t Before = Fired.size();
      for (ssize_t Off = 0; Off < N;) {
        const auto* E = reinterpret_cast<const struct inotify_event*>(Buf + Off);
        Off += static_cast<ssize_t>(sizeof(struct inotify_event) + E->len);
        // An overflow event belongs to no watch, so it has to be handled before the lookup by
        // descriptor, which would discard it.
        if (E->mask & IN_Q_OVERFLOW) {
          for (const auto& [Id, M] : Members) FireLocked(Id);  // something was lost: all may have changed
          continue;
        }
        auto It = ByWd.find(E->wd);
        // Events still queued for a watch already removed end up here.
        if (It == ByWd.end()) continue;
        for (DWORD Id : It->second)
          if (Wanted(Members[Id].second, *E)) FireLocked(Id);
      }
      // If each id was already listed, the handle was signaled before and there is nothing new to
      // announce.
      if (Fired.size() != Before) NotifyWaiters();
    }
  }

  const int Fd, StopRead, StopWrite;
  std::mutex Lock;                                 // members; taken before the wait lock
  std::map<DWORD, std::pair<int, DWORD>> Members;  // id -> watch descriptor, filter
  std::unordered_map<int, std::vector<DWORD>> ByWd;
  DWORD NextId = 0;
  std::vector<DWORD> Fired;  // guarded by the wait lock
  std::thread Watcher;
};

}  // namespace

namespace klv::platform {

HANDLE CreateChangeGroup() {
  const int Fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  int Stop[2];
  if (Fd < 0 || pipe2(Stop, O_CLOEXEC) != 0) {
    SetLastError(ErrorFromErrno(errno));
    if (Fd >= 0) close(Fd);
    return INVALID_HANDLE_VALUE;
  }
  auto G = std::make_shared<ChangeGroupObject>(Fd, Stop[0], Stop[1]);
  // The thread starts with no folder to watch; Add can put in watches while it is polling.
  G->Start();
  return AddHandle(G);
}

// Returns the new member's id, or 0 with the last error set. The handle is checked first, then the
// name, then the filter.
DWORD ChangeGroupAdd(HANDLE Group, LPCWSTR Folder, DWORD Filter) {
  auto G = FindHandleAs<ChangeGroupObject>(Group);
  if (!G) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::string Native;
  if (!NativeOfW(Folder, Native)) return 0;
  if (Filter == 0 || (Filter & ~0x17Fu)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return G->Add(Native, Filter);
}

BOOL ChangeGroupRemove(HANDLE Group, DWORD Member) {
  auto G = FindHandleAs<ChangeGroupObject>(Group);
  return G && G->Remove(Member) ? TRUE : FALSE;
}

std::vector<DWORD> ChangeGroupTakeFired(HANDLE Group) {
  auto G = FindHandleAs<ChangeGroupObject>(Group);
  // A handle that is no group gives the same empty list as a group without changes.
  return G ? G->Take() : std::vector<DWORD>();
}

}  // namespace klv::platform

// ---------------------------------------------------------------------------
// Drives

namespace {

// Undoes the octal escapes (\040 for a blank) of /proc/self/mountinfo.
std::string Unescape(const std::string& S) {
  std::string Out;
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == '\\' && I + 3 < S.size() && std::isdigit(static_cast<unsigned char>(S[I + 1])) &&
        std::isdigit(static_cast<unsigned char>(S[I + 2])) && std::isdigit(static_cast<unsigned char>(S[I + 3]))) {
      // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank. The loop's own step then passes the
      // backslash and the jump below the three digits.
      Out.push_back(static_cast<char>((S[I + 1] - '0') * 64 + (S[I + 2] - '0') * 8 + (S[I + 3] - '0')));
      I += 3;
    } else {
      Out.push_back(S[I]);
    }
  }
  return Out;
}

struct TMountEntry {
  std::string Mount, FsType;
};

std::vector<TMountEntry> ParseMountTable(const std::string& Text) {
  std::vector<TMountEntry> Table;
  size_t LineStart = 0;
  std::vector<std::string> F;
  while (LineStart < Text.size()) {
    // A last line without a line feed ends at the end of the text.
    const size_t LineEnd = std::min(Text.find('\n', LineStart), Text.size());
    // id parent major:minor root mountpoint options [optional fields] - fstype source super
    F.clear();
    for (size_t Pos = LineStart; Pos < LineEnd;) {
      const size_t End = std::min(Text.find(' ', Pos), LineEnd);
      F.push_back(Text.substr(Pos, End - Pos));
      Pos = End + 1;
    }
    LineStart = LineEnd + 1;
    // The number of optional fields varies, so the file system type is found by the lone dash
    // before it and not by position. A line without a dash, or with nothing after it, is skipped.
    auto Dash = std::find(F.begin(), F.end(), "-");
    if (F.size() < 5 || Dash == F.end() || Dash + 1 == F.end()) continue;
    // The mount point is unescaped only after the split, since a blank in its name would otherwise
    // cut it in two. From "36 35 98:0 / /mnt/a\040b rw - ext4 /dev/sdb1 rw" come "/mnt/a b" and
    // "ext4".
    Table.push_back(TMountEntry{Unescape(F[4]), *(Dash + 1)});
  }
  return Table;
}

// The mount table, read once and read again only when the kernel reports a change: an
// open mountinfo polls with POLLPRI after a mount or an unmount. Opening a hundred files
// asks for the drive of each, which would otherwise parse the whole table every time.
class TMountTableCache {
 public:
  ~TMountTableCache() {
    if (FFd >= 0) ::close(FFd);
  }

  // Each runs with the lock held, so it must not call Visit again, and references to entries must
  // not outlive the call.
  template <typename Fn>
  void Visit(Fn&& Each) {
    std::lock_guard<std::mutex> Lock(FLock);
    if (Stale()) Reload();
    for (const TMountEntry& E : FTable) Each(E);
  }

 private:
  bool Stale() {
    if (FFd < 0) return true;  // no watch: read every time
    if (!FLoaded) return true;
    // The timeout of 0 makes this a quick question that does not wait.
    pollfd P{FFd, POLLPRI, 0};
    return ::poll(&P, 1, 0) > 0 && (P.revents & (POLLPRI | POLLERR)) != 0;
  }

  void Reload() {
    // The descriptor stays open between reloads, because the kernel tracks changes per open file.
    // If opening fails, the next Visit tries again.
    if (FFd < 0) FFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    std::string Text;
    if (FFd >= 0 && ::lseek(FFd, 0, SEEK_SET) == 0) {
      // Reading the table to its end through the watched descriptor clears the change.
      char Buf[16384];
      for (ssize_t N; (N = ::read(FFd, Buf, sizeof Buf)) != 0;) {
        if (N < 0) {
          if (errno == EINTR) continue;
          // Half a table is thrown away, not cached: the empty text leaves FLoaded false, so the
          // next Visit reads again.
          Text.clear();
          break;
        }
        Text.append(Buf, size_t(N));
      }
    }
    FTable = ParseMountTable(Text);
    FLoaded = FFd >= 0 && !FTable.empty();
  }

  std::mutex FLock;
  int FFd = -1;
  bool FLoaded = false;
  std::vector<TMountEntry> FTable;
};

TMountTableCache& MountTable() {
  static TMountTableCache Cache;
  return Cache;
}

// The mount point and file system type holding Native (an existing path).
bool MountOf(const std::string& Native, std::string& MountPoint, std::string& FsType) {
  char Real[PATH_MAX];
  // Links are resolved first, so the answer is for the place a link leads to. A path that does not
  // exist gives false.
  if (!realpath(Native.c_str(), Real)) return false;
  const std::string Path = Real;
  size_t Best = 0;
  bool Found = false;
  MountTable().Visit([&](const TMountEntry& E) {
    const std::string& Mount = E.Mount;
    // The slash test keeps "/home2/x" out of "/home", where the character after the prefix is '2'.
    // The root needs its own case because its slash is already part of the prefix.
    const bool Inside =
        Mount == "/" || Path == Mount || (Path.compare(0, Mount.size(), Mount) == 0 && Path[Mount.size()] == '/');
    // The longest mount point wins. On equal length the later entry wins, so a file system mounted
    // over another at the same point is the one reported.
    if (Inside && Mount.size() >= Best) {
      Best = Mount.size();
      MountPoint = Mount;
      FsType = E.FsType;
      Found = true;
    }
  });
  return Found;
}

UINT DriveTypeOf(const std::string& Native) {
  struct stat St;
  if (stat(Native.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) return DRIVE_NO_ROOT_DIR;
  std::string Mount, Type;
  if (!MountOf(Native, Mount, Type)) return DRIVE_UNKNOWN;
  static const char* const kRemote[] = {"nfs", "nfs4", "cifs", "smb3",      "smbfs", "ncpfs",
                                        "afs", "ceph", "9p",   "glusterfs", "davfs"};
  for (const char* R : kRemote)
    if (Type == R) return DRIVE_REMOTE;
  // Tests for a prefix, so types such as fuse.sshfs match as well.
  if (Type.rfind("fuse", 0) == 0) return DRIVE_REMOTE;
  if (Type == "iso9660" || Type == "udf") return DRIVE_CDROM;
  if (Type == "tmpfs" || Type == "ramfs") return DRIVE_RAMDISK;
  // FAT counts as removable only below the two media folders; a vfat partition at /boot/efi stays
  // fixed.
  if ((Type == "vfat" || Type == "exfat" || Type == "msdos") &&
      (Mount.rfind("/media/", 0) == 0 || Mount.rfind("/run/media/", 0) == 0))
    return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

bool Statvfs(const std::string& Native, struct statvfs& V) {
  if (statvfs(Native.c_str(), &V) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return false;
  }
  return true;
}

BOOL OldFreeSpace(const std::string& Native, DWORD* SectorsPerCluster, DWORD* BytesPerSector, DWORD* FreeClusters,
                  DWORD* TotalClusters) {
  struct statvfs V;
  if (!Statvfs(Native, V)) return FALSE;
  const unsigned long Unit = V.f_frsize ? V.f_frsize : V.f_bsize;
  // A unit of 4096 bytes gives 8 sectors of 512. A unit of 256 would give 0 and is raised to 1, so
  // 1000 such blocks are then counted as 1000 * 256 / 512 = 500 clusters.
  const DWORD Sectors = static_cast<DWORD>(std::max<unsigned long>(1, Unit / 512));
  const uint64_t ClusterSize = uint64_t{Sectors} * 512;
  const uint64_t Free = uint64_t{V.f_bavail} * Unit / ClusterSize, Total = uint64_t{V.f_blocks} * Unit / ClusterSize;
  if (SectorsPerCluster) *SectorsPerCluster = Sectors;
  if (BytesPerSector) *BytesPerSector = 512;
  // The old interface has 32-bit counts, so larger values are capped instead of wrapping to a
  // small number. With 4 KiB clusters the cap is reached at about 16 TiB.
  if (FreeClusters) *FreeClusters = static_cast<DWORD>(std::min<uint64_t>(Free, 0xFFFFFFFFu));
  if (TotalClusters) *TotalClusters = static_cast<DWORD>(std::min<uint64_t>(Total, 0xFFFFFFFFu));
  return TRUE;
}

}  // namespace

UINT GetDriveType(LPCSTR RootPath) {
  if (!RootPath) {
    std::string Cwd(PATH_MAX, '\0');
    // A null path means the current folder. Passing c_str() cuts the buffer at its first zero,
    // which drops the unused rest of PATH_MAX.
    return getcwd(Cwd.data(), Cwd.size()) ? DriveTypeOf(Cwd.c_str()) : DRIVE_UNKNOWN;
  }
  std::string Native;
  return NativeOf(RootPath, Native) ? DriveTypeOf(Native) : DRIVE_NO_ROOT_DIR;
}

UINT GetDriveTypeW(LPCWSTR RootPath) {
  if (!RootPath) return GetDriveType(nullptr);
  std::string Native;
  return NativeOfW(RootPath, Native) ? DriveTypeOf(Native) : DRIVE_NO_ROOT_DIR;
}

BOOL GetDiskFreeSpaceEx(LPCSTR Directory, ULONGLONG* FreeToCaller, ULONGLONG* Total, ULONGLONG* Free) {
  std::string Native;
  if (!NativeOf(Directory ? Directory : ".", Native)) return FALSE;
  struct statvfs V;
  if (!Statvfs(Native, V)) return FALSE;
  const unsigned long Unit = V.f_frsize ? V.f_frsize : V.f_bsize;
  // f_bavail leaves out blocks reserved for privileged users and f_bfree includes them, so the
  // caller's share can be smaller than Free. Each output pointer may be null.
  if (FreeToCaller) *FreeToCaller = ULONGLONG{V.f_bavail} * Unit;
  if (Total) *Total = ULONGLONG{V.f_blocks} * Unit;
  if (Free) *Free = ULONGLONG{V.f_bfree} * Unit;
  return TRUE;
}

BOOL GetDiskFreeSpace(LPCSTR RootPath, DWORD* SectorsPerCluster, DWORD* BytesPerSector, DWORD* FreeClusters,
                      DWORD* TotalClusters) {
  std::string Native;
  // Null stands for the current folder, while an empty string fails in NativeOf with
  // ERROR_PATH_NOT_FOUND.
  if (!NativeOf(RootPath ? RootPath : ".", Native)) return FALSE;
  return OldFreeSpace(Native, SectorsPerCluster, BytesPerSector, FreeClusters, TotalClusters);
}

BOOL GetDiskFreeSpaceW(LPCWSTR RootPath, DWORD* SectorsPerCluster, DWORD* BytesPerSector, DWORD* FreeClusters,
                       DWORD* TotalClusters) {
  std::string Native;
  if (!NativeOfW(RootPath ? RootPath : u".", Native)) return FALSE;
  return OldFreeSpace(Native, SectorsPerCluster, BytesPerSector, FreeClusters, TotalClusters);
}

// Shell change notification over one inotify instance.
//
// Every folder that a folder object lists is watched while that object lives; its events
// are reported under every PIDL it was listed through. The watch on a folder's entries is
// set before it is read, so nothing made while it is read goes unreported. Watching its
// children's writes and attributes as well makes the kernel visit every child it has in
// its caches (some 14 ms for 100,000), so that part is added on the notifier's thread,
// off the listing's path; anyone who reads a child's details first waits for it
// (WatchFolderCovered), and a change of the folder's own attributes in between is
// reported when it is in place. One thread reads the inotify
// descriptor (and the mount table's change signal) and hands each event to the
// registrations whose entries hold it: the message is posted with a lock handle (an id,
// never a pointer) that SHChangeNotification_Lock turns into the two PIDLs and the event.
// Renames are paired by cookie; an unpaired half is a delete or a create. A queue overflow
// becomes SHCNE_UPDATEDIR of every watched folder.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/eventfd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "platform/shell_internal.h"
#include "platform/win32_user.h"

namespace klv::platform::shell {
namespace {

using PidlBytes = std::string;  // a PIDL with its terminator

PidlBytes BytesOf(LPCITEMIDLIST P) {
  return P ? PidlBytes(reinterpret_cast<const char*>(P), ILGetSize(P)) : PidlBytes();
}
LPCITEMIDLIST AsPidl(const PidlBytes& B) { return B.empty() ? nullptr : reinterpret_cast<LPCITEMIDLIST>(B.data()); }

// Whether a folder's watch covers its children's writes and attributes yet.
enum class ChildWatch : uint8_t { Waiting, Adding, Added };

struct Watch {
  std::string Path;
  bool IsMountTable = false;
  std::multimap<const void*, PidlBytes> Owners;  // folder object -> PIDL listed through
  ChildWatch Children = ChildWatch::Added;
  // The folder's own attributes when its entries' watch was set.
  mode_t Mode = 0;
  uid_t Uid = 0;
  gid_t Gid = 0;
};

struct Registration {
  HWND Window;
  UINT Message;
  LONG Events;
  std::vector<std::pair<PidlBytes, bool>> Entries;  // PIDL (empty: desktop), recursive
};

struct LockRecord {
  HWND Window = nullptr;  // the receiver: its records go when it does
  PidlBytes Pidl1, Pidl2;
  LPITEMIDLIST Pidls[2] = {nullptr, nullptr};
  LONG Event = 0;
  bool Locked = false;
};

// The first half of a rename, waiting for its other half.
struct MovedHalf {
  int Wd;
  std::string Name;
  bool Dir;
};

// A folder's entries and itself: cheap to set whatever the folder holds.
constexpr uint32_t kFolderMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// Its children's writes and attributes (and its own attributes), added to the above.
constexpr uint32_t kChildrenMask = IN_MASK_ADD | IN_ATTRIB | IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW;
// Locks not taken within this many newer ones are dropped (their message was lost with
// its window); a lock is a few hundred bytes, so this bounds the table.
constexpr size_t kMaxLocks = 65536;

class Notifier {
 public:
  static Notifier& Get() {
    static Notifier* N = new Notifier;  // lives to the end of the process; its thread may still run then
    return *N;
  }

  void Listed(const std::string& Path, LPCITEMIDLIST Pidl, const void* Owner) {
    std::lock_guard<std::mutex> G(FLock);
    if (!Start()) return;
    const bool MountTable = Path == MountInfoPath();
    int Wd;
    auto It = FByPath.find(Path);
    if (It != FByPath.end()) {
      Wd = It->second;
    } else {
      if (MountTable && Path == "/proc/self/mountinfo") {
        Wd = kMountTableWd;
        FMounts = ReadMounts();
      } else {
        const bool Refuse = FRefuse.load();
        Wd = Refuse ? -1
                    : inotify_add_watch(FFd, Path.c_str(),
                                        MountTable ? (IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY) : kFolderMask);
        if (Wd < 0) {
          if (Refuse || errno == ENOSPC) ReportRefused(Path);
          return;
        }
        if (MountTable) FMounts = ReadMounts();
      }
      FByPath[Path] = Wd;
      Watch& W = FWatches[Wd];
      W.Path = Path;
      W.IsMountTable = MountTable;
      struct stat St;
      if (!MountTable && Wd != kMountTableWd && stat(Path.c_str(), &St) == 0) {
        W.Children = ChildWatch::Waiting;
        W.Mode = St.st_mode;
        W.Uid = St.st_uid;
        W.Gid = St.st_gid;
        FToCover.push_back(Wd);
        const uint64_t One = 1;
        if (write(FWake, &One, sizeof One) < 0) {
          // The thread looks at the queue within a second anyway.
        }
      }
    }
    Watch& W = FWatches[Wd];
    const PidlBytes B = BytesOf(Pidl);
    auto Range = W.Owners.equal_range(Owner);
    for (auto I = Range.first; I != Range.second; ++I)
      if (I->second == B) return;
    W.Owners.emplace(Owner, B);
    FOwnerWds[Owner].insert(Wd);
  }

  // Waits until every folder Owner was listed through has its children watched (adding
  // that here when the notifier's thread has not begun it).
  void Covered(const void* Owner) {
    std::unique_lock<std::mutex> G(FLock);
    auto It = FOwnerWds.find(Owner);
    if (It == FOwnerWds.end()) return;
    const std::set<int> Wds = It->second;
    for (int Wd : Wds) {
      for (;;) {
        auto W = FWatches.find(Wd);
        if (W == FWatches.end() || W->second.Children == ChildWatch::Added) break;
        if (W->second.Children == ChildWatch::Waiting) {
          CoverChildren(G, Wd);
          break;
        }
        FCovered.wait(G);
      }
    }
  }

  void Released(const void* Owner) {
    std::lock_guard<std::mutex> G(FLock);
    auto It = FOwnerWds.find(Owner);
    if (It == FOwnerWds.end()) return;
    for (int Wd : It->second) {
      auto W = FWatches.find(Wd);
      if (W == FWatches.end()) continue;
      W->second.Owners.erase(Owner);
      if (W->second.Owners.empty()) {
        if (Wd != kMountTableWd) inotify_rm_watch(FFd, Wd);
        FByPath.erase(W->second.Path);
        FWatches.erase(W);
      }
    }
    FOwnerWds.erase(It);
  }

  ULONG Register(HWND Window, UINT Message, LONG Events, int Count, const SHChangeNotifyEntry* Entries) {
    if (!Window || Count < 0 || (Count > 0 && !Entries)) return 0;
    Registration R{Window, Message, Events, {}};
    for (int I = 0; I < Count; ++I) {
      if (Entries[I].pidl && !ILIsEmpty(Entries[I].pidl) && !ValidatePidl(Entries[I].pidl)) return 0;
      R.Entries.emplace_back(ILIsEmpty(Entries[I].pidl) ? PidlBytes() : BytesOf(Entries[I].pidl),
                             Entries[I].fRecursive != FALSE);
    }
    std::lock_guard<std::mutex> G(FLock);
    if (!Start()) return 0;
    const ULONG Id = ++FNextId;
    FRegs[Id] = std::move(R);
    return Id;
  }

  bool Deregister(ULONG Id) {
    std::lock_guard<std::mutex> G(FLock);
    return FRegs.erase(Id) != 0;
  }

  HANDLE Lock(HANDLE Change, LPITEMIDLIST** Pidls, LONG* Event) {
    std::lock_guard<std::mutex> G(FLock);
    auto It = FLocks.find(reinterpret_cast<uintptr_t>(Change));
    if (It == FLocks.end() || It->second->Locked) return nullptr;
    LockRecord& R = *It->second;
    R.Locked = true;
    R.Pidls[0] = R.Pidl1.empty() ? nullptr : reinterpret_cast<LPITEMIDLIST>(R.Pidl1.data());
    R.Pidls[1] = R.Pidl2.empty() ? nullptr : reinterpret_cast<LPITEMIDLIST>(R.Pidl2.data());
    if (Pidls) *Pidls = R.Pidls;
    if (Event) *Event = R.Event;
    return Change;
  }

  bool Unlock(HANDLE Lock) {
    std::lock_guard<std::mutex> G(FLock);
    return FLocks.erase(reinterpret_cast<uintptr_t>(Lock)) != 0;
  }

  // Hands one event to every registration that wants it.
  void Deliver(LONG Event, const PidlBytes& P1, const PidlBytes& P2) {
    std::lock_guard<std::mutex> G(FLock);
    DeliverLocked(Event, P1, P2);
  }

  void SetRefuse(bool Refuse) { FRefuse = Refuse; }
  void InjectOverflow() {
    std::lock_guard<std::mutex> G(FLock);
    Overflowed();
  }
  std::string Report() {
    std::lock_guard<std::mutex> G(FLock);
    return FReport;
  }
  int Count() {
    std::lock_guard<std::mutex> G(FLock);
    return static_cast<int>(FWatches.size());
  }

 private:
  static constexpr int kMountTableWd = -100;

  Notifier() = default;

  bool Start() {
    if (FFd >= 0) return true;
    FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (FFd < 0) return false;
    FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::thread([this] { Run(); }).detach();
    return true;
  }

  // Adds the children's part of watch Wd (Waiting): the lock is let go meanwhile, as the
  // kernel may take a while over a large folder. A folder released in between has its
  // new watch taken away again; a change of the folder's own attributes since its
  // entries' watch was set is reported.
  void CoverChildren(std::unique_lock<std::mutex>& G, int Wd) {
    Watch& W = FWatches[Wd];
    W.Children = ChildWatch::Adding;
    const std::string Path = W.Path;
    G.unlock();
    const int Got = inotify_add_watch(FFd, Path.c_str(), kChildrenMask);
    struct stat St;
    const bool Stated = stat(Path.c_str(), &St) == 0;
    G.lock();
    auto Now = FWatches.find(Got);
    if (Got >= 0 && Got != Wd && Now == FWatches.end()) inotify_rm_watch(FFd, Got);
    auto It = FWatches.find(Wd);
    if (It != FWatches.end()) {
      It->second.Children = ChildWatch::Added;
      const Watch& Same = It->second;
      if (Stated && (St.st_mode != Same.Mode || St.st_uid != Same.Uid || St.st_gid != Same.Gid))
        for (const PidlBytes& P : FolderPidls(Same)) DeliverLocked(SHCNE_UPDATEDIR, P, {});
    }
    FCovered.notify_all();
  }

  void CoverQueued() {
    std::unique_lock<std::mutex> G(FLock);
    while (!FToCover.empty()) {
      const int Wd = FToCover.front();
      FToCover.erase(FToCover.begin());
      auto W = FWatches.find(Wd);
      if (W != FWatches.end() && W->second.Children == ChildWatch::Waiting) CoverChildren(G, Wd);
    }
  }

  void ReportRefused(const std::string& Path) {
    if (!FReport.empty()) return;  // once per process
    FReport = "The folder \"" + Path +
              "\" cannot be watched for changes: the limit of inotify watches is reached. Raise "
              "fs.inotify.max_user_watches (sysctl) to follow more folders.";
    std::fprintf(stderr, "kelvora: %s\n", FReport.c_str());
  }

  bool Covers(const Registration& R, const PidlBytes& P) const {
    for (const auto& [Entry, Recursive] : R.Entries) {
      if (Entry.empty()) {
        if (Recursive || P.empty() || ItemsOf(AsPidl(P)).size() <= 1) return true;
        continue;
      }
      if (P.empty()) continue;
      if (ILIsParent(AsPidl(Entry), AsPidl(P), Recursive ? FALSE : TRUE) || ILIsEqual(AsPidl(Entry), AsPidl(P)))
        return true;
    }
    return false;
  }

  void DeliverLocked(LONG Event, const PidlBytes& P1, const PidlBytes& P2) {
    // A registration whose window is gone receives nothing more, and the locks posted to
    // it (lost with its queue) are freed.
    for (auto It = FRegs.begin(); It != FRegs.end();) {
      if (IsWindow(It->second.Window)) {
        ++It;
        continue;
      }
      const HWND Dead = It->second.Window;
      std::erase_if(FLocks, [&](const auto& L) { return L.second->Window == Dead; });
      It = FRegs.erase(It);
    }
    for (auto& [Id, R] : FRegs) {
      if (!(R.Events & Event) || !(Covers(R, P1) || (!P2.empty() && Covers(R, P2)))) continue;
      auto Rec = std::make_unique<LockRecord>();
      Rec->Window = R.Window;
      Rec->Pidl1 = P1;
      Rec->Pidl2 = P2;
      Rec->Event = Event;
      const uintptr_t Handle = (++FNextLock << 4) | 0x8;
      FLocks[Handle] = std::move(Rec);
      if (!PostMessage(R.Window, R.Message, static_cast<WPARAM>(Handle), static_cast<LPARAM>(getpid())))
        FLocks.erase(Handle);
    }
    while (FLocks.size() > kMaxLocks) FLocks.erase(FLocks.begin());
  }

  // The PIDL of Name under each PIDL the watch was listed through.
  std::vector<PidlBytes> ChildPidls(const Watch& W, const std::string& Name, bool Dir) {
    std::set<PidlBytes> Parents;
    for (const auto& [Owner, P] : W.Owners) Parents.insert(P);
    std::vector<PidlBytes> Out;
    for (const PidlBytes& P : Parents) {
      const auto Items = ItemsOf(AsPidl(P));
      const bool InTrash = Items.size() == 1 && Items[0].Kind == ItemKind::Trash;
      uint8_t Flags = Dir ? kItemFolder : 0;
      struct stat St;
      if (lstat((W.Path + "/" + Name).c_str(), &St) == 0 && S_ISLNK(St.st_mode)) Flags |= kItemLink;
      if (IsHiddenIn(W.Path, Name)) Flags |= kItemHidden;
      const std::string Item = MakeItem(InTrash ? ItemKind::TrashEntry : ItemKind::Entry, Flags, Name);
      LPITEMIDLIST Rel = PidlFromItems({Item});
      LPITEMIDLIST Abs = ILCombine(AsPidl(P), Rel);
      Out.push_back(BytesOf(Abs));
      ILFree(Rel);
      ILFree(Abs);
    }
    return Out;
  }

  std::vector<PidlBytes> FolderPidls(const Watch& W) {
    std::set<PidlBytes> S;
    for (const auto& [Owner, P] : W.Owners) S.insert(P);
    return {S.begin(), S.end()};
  }

  void Overflowed() {
    for (auto& [Wd, W] : FWatches)
      for (const PidlBytes& P : FolderPidls(W)) DeliverLocked(SHCNE_UPDATEDIR, P, {});
  }

  void MountTableChanged() {
    auto Now = ReadMounts();
    auto Has = [](const std::vector<MountEntry>& V, const std::string& M) {
      for (const auto& E : V)
        if (E.MountPoint == M) return true;
      return false;
    };
    auto MountPidl = [](const std::string& M) {
      LPITEMIDLIST P =
          PidlFromItems({MakeItem(ItemKind::Computer, kItemFolder, {}), MakeItem(ItemKind::Mount, kItemFolder, M)});
      PidlBytes B = BytesOf(P);
      ILFree(P);
      return B;
    };
    for (const auto& E : FMounts)
      if (!Has(Now, E.MountPoint)) DeliverLocked(SHCNE_DRIVEREMOVED, MountPidl(E.MountPoint), {});
    for (const auto& E : Now)
      if (!Has(FMounts, E.MountPoint)) DeliverLocked(SHCNE_DRIVEADD, MountPidl(E.MountPoint), {});
    FMounts = std::move(Now);
  }

  void Handle(const struct inotify_event& E, std::map<uint32_t, MovedHalf>& MovedFrom) {
    if (E.mask & IN_Q_OVERFLOW) {
      Overflowed();
      return;
    }
    auto It = FWatches.find(E.wd);
    if (It == FWatches.end()) return;
    Watch& W = It->second;
    if (W.IsMountTable) {
      MountTableChanged();
      return;
    }
    const bool Dir = (E.mask & IN_ISDIR) != 0;
    const std::string Name = E.len ? std::string(E.name) : std::string();
    if (E.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      for (const PidlBytes& P : FolderPidls(W)) DeliverLocked(SHCNE_RMDIR, P, {});
      return;
    }
    if (Name.empty()) {
      if (E.mask & IN_ATTRIB)
        for (const PidlBytes& P : FolderPidls(W)) DeliverLocked(SHCNE_UPDATEDIR, P, {});
      return;
    }
    if (E.mask & IN_MOVED_FROM) {
      MovedFrom[E.cookie] = {E.wd, Name, Dir};
      return;
    }
    LONG Kind = 0;
    if (E.mask & IN_MOVED_TO) {
      auto From = MovedFrom.find(E.cookie);
      if (E.cookie && From != MovedFrom.end()) {
        auto Old = FWatches.find(From->second.Wd);
        const LONG Rename = Dir ? SHCNE_RENAMEFOLDER : SHCNE_RENAMEITEM;
        if (Old != FWatches.end()) {
          const auto OldPidls = ChildPidls(Old->second, From->second.Name, Dir);
          const auto NewPidls = ChildPidls(W, Name, Dir);
          for (size_t I = 0; I < OldPidls.size() || I < NewPidls.size(); ++I)
            DeliverLocked(Rename,
                          I < OldPidls.size() ? OldPidls[I]
                          : OldPidls.empty()  ? PidlBytes()
                                              : OldPidls[0],
                          I < NewPidls.size() ? NewPidls[I]
                          : NewPidls.empty()  ? PidlBytes()
                                              : NewPidls[0]);
        }
        MovedFrom.erase(From);
        return;
      }
      Kind = Dir ? SHCNE_MKDIR : SHCNE_CREATE;
    } else if (E.mask & IN_CREATE) {
      Kind = Dir ? SHCNE_MKDIR : SHCNE_CREATE;
    } else if (E.mask & IN_DELETE) {
      Kind = Dir ? SHCNE_RMDIR : SHCNE_DELETE;
    } else if (E.mask & IN_ATTRIB) {
      Kind = SHCNE_ATTRIBUTES;
    } else if (E.mask & IN_CLOSE_WRITE) {
      Kind = SHCNE_UPDATEITEM;
    }
    if (!Kind) return;
    for (const PidlBytes& P : ChildPidls(W, Name, Dir)) DeliverLocked(Kind, P, {});
  }

  void FlushMovedFrom(std::map<uint32_t, MovedHalf>& MovedFrom) {
    // The other half never came: the item left the watched folders.
    for (const auto& [Cookie, From] : MovedFrom) {
      auto W = FWatches.find(From.Wd);
      if (W == FWatches.end()) continue;
      for (const PidlBytes& P : ChildPidls(W->second, From.Name, From.Dir))
        DeliverLocked(From.Dir ? SHCNE_RMDIR : SHCNE_DELETE, P, {});
    }
    MovedFrom.clear();
  }

  void Run() {
    const int MountFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    alignas(struct inotify_event) char Buf[65536];
    std::map<uint32_t, MovedHalf> MovedFrom;
    for (;;) {
      struct pollfd P[3] = {{FFd, POLLIN, 0}, {FWake, POLLIN, 0}, {MountFd, POLLPRI, 0}};
      // Half of a rename waits at most this long for its other half.
      const int Timeout = MovedFrom.empty() ? 1000 : 20;
      const int N = poll(P, MountFd >= 0 ? 3 : 2, Timeout);
      if (N < 0 && errno != EINTR) return;
      if (N > 0 && (P[1].revents & POLLIN)) {
        uint64_t Count;
        if (read(FWake, &Count, sizeof Count) < 0) {
          // Nothing was waiting after all.
        }
      }
      CoverQueued();
      if (N > 0 && (P[2].revents & (POLLPRI | POLLERR))) {
        std::lock_guard<std::mutex> G(FLock);
        if (FByPath.count("/proc/self/mountinfo")) MountTableChanged();
        lseek(MountFd, 0, SEEK_SET);
      }
      if (N > 0 && (P[0].revents & POLLIN)) {
        const ssize_t Got = read(FFd, Buf, sizeof Buf);
        if (Got > 0) {
          std::lock_guard<std::mutex> G(FLock);
          for (ssize_t Off = 0; Off + static_cast<ssize_t>(sizeof(struct inotify_event)) <= Got;) {
            const auto* E = reinterpret_cast<const struct inotify_event*>(Buf + Off);
            Handle(*E, MovedFrom);
            Off += static_cast<ssize_t>(sizeof(struct inotify_event) + E->len);
          }
          if (MovedFrom.size() < 4096) continue;  // more may follow; unpaired halves wait for a quiet poll
        }
      }
      if (!MovedFrom.empty()) {
        std::lock_guard<std::mutex> G(FLock);
        FlushMovedFrom(MovedFrom);
      }
    }
  }

  std::mutex FLock;
  std::condition_variable FCovered;  // a watch's children's part was added
  int FFd = -1;
  int FWake = -1;             // tells the thread of watches to cover
  std::vector<int> FToCover;  // watches whose children's part is still to add
  std::atomic<bool> FRefuse{false};
  std::unordered_map<int, Watch> FWatches;
  std::map<std::string, int> FByPath;
  std::map<const void*, std::set<int>> FOwnerWds;
  std::map<ULONG, Registration> FRegs;
  std::map<uintptr_t, std::unique_ptr<LockRecord>> FLocks;
  std::vector<MountEntry> FMounts;
  ULONG FNextId = 0;
  uintptr_t FNextLock = 0;
  std::string FReport;
};

}  // namespace

void WatchFolderListed(const std::string& Path, LPCITEMIDLIST Pidl, const void* Owner) {
  if (!Path.empty()) Notifier::Get().Listed(Path, Pidl, Owner);
}
void WatchFolderReleased(const void* Owner) { Notifier::Get().Released(Owner); }
void WatchFolderCovered(const void* Owner) { Notifier::Get().Covered(Owner); }
void SetInotifyRefuseWatchesForTest(bool Refuse) { Notifier::Get().SetRefuse(Refuse); }
void InjectInotifyOverflowForTest() { Notifier::Get().InjectOverflow(); }
std::string RefusedWatchReport() { return Notifier::Get().Report(); }
int WatchCount() { return Notifier::Get().Count(); }

}  // namespace klv::platform::shell

using namespace klv::platform::shell;

ULONG SHChangeNotifyRegister(HWND Window, int, LONG Events, UINT Message, int Count,
                             const SHChangeNotifyEntry* Entries) {
  return Notifier::Get().Register(Window, Message, Events, Count, Entries);
}

BOOL SHChangeNotifyDeregister(ULONG Id) { return Notifier::Get().Deregister(Id) ? TRUE : FALSE; }

HANDLE SHChangeNotification_Lock(HANDLE Change, DWORD, LPITEMIDLIST** Pidls, LONG* Event) {
  if (Pidls) *Pidls = nullptr;
  if (Event) *Event = 0;
  return Notifier::Get().Lock(Change, Pidls, Event);
}

BOOL SHChangeNotification_Unlock(HANDLE Lock) { return Notifier::Get().Unlock(Lock) ? TRUE : FALSE; }

void SHChangeNotify(LONG Event, UINT Flags, LPCVOID Item1, LPCVOID Item2) {
  auto ToBytes = [&](LPCVOID Item) -> std::string {
    if (!Item) return {};
    if ((Flags & SHCNF_TYPE) == SHCNF_IDLIST) {
      auto P = static_cast<LPCITEMIDLIST>(Item);
      return ILIsEmpty(P) || ValidatePidl(P) ? std::string(reinterpret_cast<const char*>(P), ILGetSize(P))
                                             : std::string();
    }
    if ((Flags & SHCNF_TYPE) == SHCNF_PATHW) {
      LPITEMIDLIST P = PathToPidl(WideToName(static_cast<LPCWSTR>(Item)));
      std::string B = P ? std::string(reinterpret_cast<const char*>(P), ILGetSize(P)) : std::string();
      ILFree(P);
      return B;
    }
    return {};
  };
  const std::string P1 = ToBytes(Item1), P2 = ToBytes(Item2);
  if (Item1 && P1.empty()) return;  // an event that names no valid item is dropped
  Notifier::Get().Deliver(Event & ~SHCNE_INTERRUPT, P1, P2);
}

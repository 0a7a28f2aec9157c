// Change records of folders over inotify (see DirChanges.h).
#include "platform/DirChanges.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace klv::platform {

namespace {

// How long a move-from that ended a read waits for its move-to. The kernel queues the two
// halves together, so the partner is either in the next read at once or never comes.
constexpr int kMovePartnerMs = 50;

// IN_ONLYDIR makes the watch fail on anything but a folder, and IN_EXCL_UNLINK ends the events of
// a file that was deleted while still open.
uint32_t InotifyMask(DWORD Filter) {
  // The folder itself going away (or its file system) is always told: what was seen of
  // its files is no longer to be trusted.
  uint32_t M = IN_ONLYDIR | IN_EXCL_UNLINK | IN_DELETE_SELF | IN_MOVE_SELF;
  // inotify has no separate events for file names and folder names, so any of these flags asks for
  // all four. Both move halves are needed to pair a rename.
  if (Filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_CREATION))
    M |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  // A write is told when the file is closed, not per write call: a thousand small writes before
  // one close give one record.
  if (Filter & (FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE)) M |= IN_CLOSE_WRITE;
  if (Filter & (FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY)) M |= IN_ATTRIB;
  if (Filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) M |= IN_ACCESS;
  return M;
}

}  // namespace

bool DirChangeTranslator::Feed(const void* Data, size_t Size, std::vector<DirChangeRecord>& Out) {
  const auto* Bytes = static_cast<const uint8_t*>(Data);
  constexpr size_t kHead = sizeof(struct inotify_event);
  bool Overflow = false;
  size_t Offset = 0;
  // Size is tested first because Size - kHead would wrap around for a read shorter than one
  // header.
  while (Size >= kHead && Offset <= Size - kHead) {
    struct inotify_event E;
    std::memcpy(&E, Bytes + Offset, kHead);
    // An event whose name runs past the data ends the walk; what came before it stays in Out, and
    // the cut alone does not count as an overflow.
    if (E.len > Size - Offset - kHead) break;
    // The name is padded with NULs up to len.
    const char* NameStart = reinterpret_cast<const char*>(Bytes + Offset + kHead);
    std::string Name(NameStart, strnlen(NameStart, E.len));
    Offset += kHead + E.len;

    // Any event but the matching move-to settles the held half as a removal, before its own record
    // is added, which keeps the order. Past this line a held half belongs to the current event, so
    // the move-to branch need not compare cookies again.
    if (FPending && !((E.mask & IN_MOVED_TO) && E.cookie == FPending->Cookie)) FlushPending(Out);
    // The walk goes on after such an event, so Out still receives the records that follow; the
    // caller learns of it through the false result.
    if (E.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
      Overflow = true;
      continue;
    }
    // A change of the folder itself (no name) is no record: the names inside it are.
    if ((E.mask & IN_IGNORED) || Name.empty()) continue;
    if (E.mask & IN_MOVED_FROM) {
      FPending = TPendingMove{E.wd, E.cookie, std::move(Name)};
      continue;
    }
    if (E.mask & IN_MOVED_TO) {
      if (FPending) {
        Out.push_back({FPending->Watch, FILE_ACTION_RENAMED_OLD_NAME, std::move(FPending->Name)});
        Out.push_back({E.wd, FILE_ACTION_RENAMED_NEW_NAME, std::move(Name)});
        FPending.reset();
      } else {
        Out.push_back({E.wd, FILE_ACTION_ADDED, std::move(Name)});
      }
      continue;
    }
    // Bits are tested rather than the whole mask, since the kernel may add others such as
    // IN_ISDIR. With none of these bits Action stays 0 and no record is made.
    DWORD Action = 0;
    if (E.mask & IN_CREATE)
      Action = FILE_ACTION_ADDED;
    else if (E.mask & IN_DELETE)
      Action = FILE_ACTION_REMOVED;
    else if (E.mask & (IN_CLOSE_WRITE | IN_ATTRIB | IN_ACCESS))
      Action = FILE_ACTION_MODIFIED;
    if (Action) Out.push_back({E.wd, Action, std::move(Name)});
  }
  return !Overflow;
}

void DirChangeTranslator::FlushPending(std::vector<DirChangeRecord>& Out) {
  if (!FPending) return;
  Out.push_back({FPending->Watch, FILE_ACTION_REMOVED, std::move(FPending->Name)});
  FPending.reset();
}

// Writes records from index First on and returns the index to go on from. A record is three DWORDs
// (distance to the next record, action, name length in bytes) and the UTF-16 name without a NUL.
// Skipped names count as done.
size_t PackNotifyRecords(const std::vector<DirChangeRecord>& Records, size_t First, std::vector<uint8_t>& Buffer,
                         size_t Capacity) {
  constexpr size_t kHeader = 3 * sizeof(DWORD);
  Buffer.clear();
  size_t LastStart = SIZE_MAX;
  size_t I = First;
  for (; I < Records.size(); ++I) {
    const auto Name = Utf8ToUtf16(Records[I].Name);
    if (!Name || Name->empty()) continue;
    // Rounds up to a multiple of 4: after a first record of 14 bytes (12 and one UTF-16 unit) the
    // next starts at (14 + 3) & ~3 = 16.
    const size_t Start = (Buffer.size() + 3) & ~size_t{3};
    const size_t Bytes = Name->size() * 2;
    if (Start + kHeader + Bytes > Capacity) {
      // Returning I + 1 with an empty buffer lets a caller's loop move past the record instead of
      // meeting it again without end.
      if (LastStart == SIZE_MAX) return I + 1;  // not even this one fits: it is lost
      break;
    }
    if (LastStart != SIZE_MAX) {
      // The distance is patched in once a follower is known to fit; the last record keeps 0, the
      // end mark.
      const DWORD Next = static_cast<DWORD>(Start - LastStart);
      std::memcpy(Buffer.data() + LastStart, &Next, sizeof Next);
    }
    Buffer.resize(Start + kHeader + Bytes, 0);
    const DWORD Head[3] = {0, Records[I].Action, static_cast<DWORD>(Bytes)};
    std::memcpy(Buffer.data() + Start, Head, sizeof Head);
    std::memcpy(Buffer.data() + Start + kHeader, Name->data(), Bytes);
    LastStart = Start;
  }
  return I;
}

// ---------------------------------------------------------------------------

DirChangeWatch::DirChangeWatch() {
  int Pipe[2];
  // Neither end may block: Wait reads the pipe until it is empty, and Wake may write to a full
  // one.
  if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return;
  }
  FWakeRead = Pipe[0];
  FWakeWrite = Pipe[1];
  FFd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (FFd < 0) SetLastError(ErrorFromErrno(errno));
}

DirChangeWatch::~DirChangeWatch() {
  if (FFd >= 0) close(FFd);
  if (FWakeRead >= 0) close(FWakeRead);
  if (FWakeWrite >= 0) close(FWakeWrite);
}

// Returns the watch number, or -1 with the last error set. Adding a folder again gives the same
// number, and the new Filter replaces the earlier one in the kernel.
int DirChangeWatch::AddFolder(const std::string& Native, DWORD Filter) {
  if (FFd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  struct stat St;
  if (stat(Native.c_str(), &St) != 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return -1;
  }
  if (!S_ISDIR(St.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return -1;
  }
  const int W = inotify_add_watch(FFd, Native.c_str(), InotifyMask(Filter));
  if (W < 0) {
    SetLastError(ErrorFromErrno(errno));
    return -1;
  }
  std::lock_guard<std::mutex> G(FLock);
  FFolders[W] = Native;
  return W;
}

void DirChangeWatch::RemoveFolder(int Watch) {
  {
    // The entry goes first, so that Wait drops records of this watch even while the kernel's queue
    // still holds some. An unknown number ends here.
    std::lock_guard<std::mutex> G(FLock);
    if (!FFolders.erase(Watch)) return;
  }
  inotify_rm_watch(FFd, Watch);
}

std::string DirChangeWatch::FolderOf(int Watch) const {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FFolders.find(Watch);
  return It == FFolders.end() ? std::string() : It->second;
}

bool DirChangeWatch::IsWatched(int Watch) const {
  std::lock_guard<std::mutex> G(FLock);
  return FFolders.count(Watch) != 0;
}

bool DirChangeWatch::HasPending() const {
  if (FFd < 0) return false;
  // A held half was already read from the kernel, so poll alone would miss it.
  if (FTranslator.HasPendingMove()) return true;
  struct pollfd P = {FFd, POLLIN, 0};
  return poll(&P, 1, 0) > 0 && (P.revents & POLLIN);
}

void DirChangeWatch::Wake() {
  const char B = 1;
  if (write(FWakeWrite, &B, 1) < 0) {}  // a full pipe already wakes the reader
}

// Blocks until there are records, an overflow, a wake or the time limit, which holds for one poll
// and not for the whole call. Records of several reads may gather in Batch while a move waits for
// its partner.
DirChangeWatch::TBatch DirChangeWatch::Wait(int TimeoutMs) {
  TBatch Batch;
  if (FFd < 0) {
    Batch.Result = TWait::Failed;
    return Batch;
  }
  alignas(struct inotify_event) char Buf[16 * 1024];
  bool Overflow = false;
  for (;;) {
    const int Limit = FTranslator.HasPendingMove() ? kMovePartnerMs : TimeoutMs;
    struct pollfd P[2] = {{FFd, POLLIN, 0}, {FWakeRead, POLLIN, 0}};
    const int N = poll(P, 2, Limit);
    if (N < 0) {
      if (errno == EINTR) continue;
      Batch.Result = TWait::Failed;
      return Batch;
    }
    // The wake is handled before the event queue; events not read yet stay queued for the next
    // call. Several wakes drained together count as one.
    if (P[1].revents & POLLIN) {
      char Drain[64];
      while (read(FWakeRead, Drain, sizeof Drain) > 0) {}
      // What was read already is not lost: a held move's first half goes as a removal.
      FTranslator.FlushPending(Batch.Records);
      {
        std::lock_guard<std::mutex> G(FLock);
        std::erase_if(Batch.Records, [&](const DirChangeRecord& R) { return !FFolders.count(R.Watch); });
      }
      // An overflow outranks records, and records outrank the wake, so a woken call can return
      // Records.
      Batch.Result = Overflow ? TWait::Overflow : Batch.Records.empty() ? TWait::Woken : TWait::Records;
      return Batch;
    }
    if (N == 0) {
      if (!FTranslator.HasPendingMove()) return Batch;  // Woken: the time ran out
      FTranslator.FlushPending(Batch.Records);
    } else {
      const ssize_t Got = read(FFd, Buf, sizeof Buf);
      if (Got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        Batch.Result = TWait::Failed;
        return Batch;
      }
      if (!FTranslator.Feed(Buf, static_cast<size_t>(Got), Batch.Records)) Overflow = true;
      if (FTranslator.HasPendingMove()) continue;  // see whether its partner follows
    }
    {
      std::lock_guard<std::mutex> G(FLock);
      std::erase_if(Batch.Records, [&](const DirChangeRecord& R) { return !FFolders.count(R.Watch); });
    }
    if (Overflow) {
      Batch.Result = TWait::Overflow;
      return Batch;
    }
    // With nothing left after the filter, for instance when the read held events of a removed
    // folder alone, the loop polls again with the full TimeoutMs.
    if (!Batch.Records.empty()) {
      Batch.Result = TWait::Records;
      return Batch;
    }
  }
}

}  // namespace klv::platform

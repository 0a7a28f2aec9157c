// Change records of folders over inotify: what happened to which name, in order, in the
// record layout of a directory-change read (FILE_NOTIFY_INFORMATION), so code written
// against that layout walks them unchanged.
//
// One DirChangeWatch is one inotify instance holding any number of folder watches (one
// folder each, no subtree). A worker thread waits in Wait for the next batch; the window
// thread adds and removes folders meanwhile and wakes the worker with Wake.
//
// Translation rules (DirChangeTranslator, pure, so the walk can be fuzzed):
//   created, or moved in from an unwatched place     -> FILE_ACTION_ADDED
//   deleted, or moved out to an unwatched place      -> FILE_ACTION_REMOVED
//   written and closed, or attributes changed        -> FILE_ACTION_MODIFIED
//   moved within or between watched folders          -> FILE_ACTION_RENAMED_OLD_NAME,
//                                                       then FILE_ACTION_RENAMED_NEW_NAME
// A move's two halves are paired by their cookie; a move-from that ends a read is held
// until the next read shows whether its move-to follows. A change counts when the writer
// closes the file (not at each write), so nobody reacts to a file that is half-written.
// A kernel queue overflow, or a watched folder itself deleted, moved or unmounted, makes
// the batch an Overflow: changes were lost and the reader must look at the files again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32_types.h"

constexpr DWORD FILE_ACTION_ADDED = 1;
constexpr DWORD FILE_ACTION_REMOVED = 2;
constexpr DWORD FILE_ACTION_MODIFIED = 3;
constexpr DWORD FILE_ACTION_RENAMED_OLD_NAME = 4;
constexpr DWORD FILE_ACTION_RENAMED_NEW_NAME = 5;

// One record: the offset of the next one (0 for the last), the action, the name's length
// in bytes and the name (UTF-16, not terminated), relative to the watched folder. Records
// start on 4-byte boundaries.
struct FILE_NOTIFY_INFORMATION {
  DWORD NextEntryOffset;
  DWORD Action;
  DWORD FileNameLength;
  WCHAR FileName[1];
};

namespace klv::platform {

// A change as the translator sees it: the watch it came from and the name (UTF-8, as the
// file system holds it) relative to that watch's folder.
struct DirChangeRecord {
  int Watch = -1;
  DWORD Action = 0;
  std::string Name;
  bool operator==(const DirChangeRecord&) const = default;
};

// Turns the bytes of inotify reads into records. Feed each read in turn; a malformed or
// truncated event ends that read's walk (nothing past it is trusted).
class DirChangeTranslator {
 public:
  // Appends the records of Data to Out. A move-from left without its move-to at the end
  // of Data is held (HasPendingMove). Returns false when the kernel reported an overflow
  // or a watched folder itself went away.
  bool Feed(const void* Data, size_t Size, std::vector<DirChangeRecord>& Out);
  bool HasPendingMove() const { return FPending.has_value(); }
  // The held move-from had no partner: it left the watched folders (a removal).
  void FlushPending(std::vector<DirChangeRecord>& Out);

 private:
  struct TPendingMove {
    int Watch;
    uint32_t Cookie;
    std::string Name;
  };
  std::optional<TPendingMove> FPending;
};

// Packs records into Buffer (at most Capacity bytes) as FILE_NOTIFY_INFORMATION records,
// starting with Records[First]. Returns the index of the first record left out (Records'
// size when all fit). A record whose name is not UTF-8 or that is empty is skipped. When
// not even one record fits the buffer is left empty and First + 1 is returned.
size_t PackNotifyRecords(const std::vector<DirChangeRecord>& Records, size_t First, std::vector<uint8_t>& Buffer,
                         size_t Capacity);

// Walks packed records (at most Size bytes) and calls Visit(Action, Name) for each whole
// one in order. Stops at the record whose NextEntryOffset is 0, and at anything that does
// not fit the buffer (an offset past its end, a name longer than what is left, an offset
// that does not move forward). Returns the number of records visited.
template <typename F>
size_t WalkNotifyRecords(const uint8_t* Buffer, size_t Size, F&& Visit);

// One inotify instance with its folder watches.
class DirChangeWatch {
 public:
  enum class TWait { Records, Overflow, Woken, Failed };
  struct TBatch {
    TWait Result = TWait::Woken;
    std::vector<DirChangeRecord> Records;  // Records: in order; watches removed meanwhile dropped
  };

  // Raises nothing: check Ok (GetLastError tells why it failed).
  DirChangeWatch();
  ~DirChangeWatch();
  DirChangeWatch(const DirChangeWatch&) = delete;
  DirChangeWatch& operator=(const DirChangeWatch&) = delete;
  bool Ok() const { return FFd >= 0; }

  // Watches the folder Native (UTF-8) for Filter (FILE_NOTIFY_CHANGE_* bits). Returns the
  // watch id, or -1 with the last error set (ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY, ...).
  // Adding a folder already watched returns its id again.
  int AddFolder(const std::string& Native, DWORD Filter);
  void RemoveFolder(int Watch);
  // The folder of a watch ("" once it is removed).
  std::string FolderOf(int Watch) const;
  bool IsWatched(int Watch) const;

  // Waits (without a limit when TimeoutMs is negative) for the next batch, or for Wake.
  // Called by one thread at a time.
  TBatch Wait(int TimeoutMs = -1);
  // Makes the waiting (or the next) Wait return Woken; any thread. Records read before
  // the wake are returned first.
  void Wake();
  // Whether changes are waiting to be read (or a move's first half is held): called by
  // the thread that waits, after it handled a batch.
  bool HasPending() const;

 private:
  int FFd = -1;
  int FWakeRead = -1, FWakeWrite = -1;
  mutable std::mutex FLock;
  std::map<int, std::string> FFolders;  // guarded by FLock
  DirChangeTranslator FTranslator;      // used by the waiting thread only
};

// ---------------------------------------------------------------------------

template <typename F>
size_t WalkNotifyRecords(const uint8_t* Buffer, size_t Size, F&& Visit) {
  constexpr size_t kHeader = 3 * sizeof(DWORD);
  size_t Offset = 0, Count = 0;
  while (Size >= kHeader && Offset <= Size - kHeader) {
    DWORD Head[3];
    __builtin_memcpy(Head, Buffer + Offset, sizeof Head);
    const DWORD Next = Head[0], Action = Head[1], Length = Head[2];
    if (Length > Size - Offset - kHeader || Length % 2) break;
    std::u16string Name(Length / 2, u'\0');
    if (Length) __builtin_memcpy(Name.data(), Buffer + Offset + kHeader, Length);
    Visit(Action, Name);
    ++Count;
    if (Next == 0 || Next > Size - Offset) break;
    if (Next < kHeader + Length) break;  // would step back into this record
    Offset += Next;
  }
  return Count;
}

}  // namespace klv::platform

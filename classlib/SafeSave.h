// Writing a file so that it is never left truncated or half-written.
//
// The bytes go to a temporary file; only when all of them are written and forced to the
// disk does the temporary take the target's place. Two ways:
// - Replace (the usual one): the temporary is made in the target's folder, anonymous where
//   the file system allows it (it has no name until it is complete, so a save killed
//   mid-write leaves nothing), and renamed over the target; the folder is forced to the
//   disk too. The new file keeps the old one's owner, group, permission bits and extended
//   attributes (a new file gets the usual bits for the umask).
// - In place, where a rename cannot serve: the folder refuses new files although the
//   file itself is writable, the file has more than one hard link (a rename would break
//   the link), or the old owner, group or attributes cannot be given to a new file. The
//   temporary is then made in the user's cache folder. At commit a backup is recorded
//   there first: one file holding a small header (the target's name, device and inode,
//   the old and the new size and a checksum of each) followed by the old content, forced
//   to the disk and only then given its name, and the folder forced too. Then the new
//   bytes are written into the file itself and forced to the disk, and the backup goes.
//   Owner, group, mode, attributes and links stay as they are. Should the write into the
//   file fail, the old content is put back from the backup; should even that fail, the
//   backup is kept and the error names it.
//   A writer killed in between leaves its backup; RecoverInterruptedSaves (run at the
//   next start and when that file is next opened) finds it and makes the file whole
//   again: the new content when all of it had reached the file, the old one otherwise.
// A symbolic link is followed: its final target is written and the link stays a link. A
// loop of links is refused. The program's own files (auto-save copies, the session) are
// written as TOwnFile instead: whatever lies at the path (a link, a file with other hard
// links) is replaced by the rename, never followed or written into, and the new file gets
// the mode asked for.
//
// A temporary or backup that is being written is locked while its writer lives; the next
// save into the same folder removes temporaries left by writers that died (killed, or
// stopped by the file-size limit), and the recovery takes over their backups.
//
// Every write, flush and close is checked. On any failure (no room, no inode, a write or
// flush error, a folder that refuses files, an exception thrown by the writer) the old
// file is left as it was or put back, and the error names the file and the cause; when
// the disk of the cache folder is the full one, it names that folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Streams.h"

// A file of the program's own: always replaced by rename, with Mode.
struct TOwnFile {
  uint32_t Mode = 0600;
};

// A stream over the temporary file. Commit puts it in place; destroying the stream
// without a successful Commit throws the temporary away.
class TSafeFileStream : public THandleStream {
  KLV_CLASS(TSafeFileStream, THandleStream)
 public:
  // A file of the program's own at FileName (see TOwnFile above): nothing at the path is
  // followed, kept or written into; only a folder there is refused.
  TSafeFileStream(const std::string& FileName, TOwnFile Own);
  // FileName is a Windows-1251 name. Raises EFCreateError "Cannot create file \"%s\". %s"
  // when the temporary cannot be made, FileName names a folder, or the file is read-only
  // (nobody may write it, or this process may not).
  explicit TSafeFileStream(const std::string& FileName);
  ~TSafeFileStream() override;
  TSafeFileStream(const TSafeFileStream&) = delete;
  TSafeFileStream& operator=(const TSafeFileStream&) = delete;

  int32_t Write(const void* Buffer, int32_t Count) override;
  // Write exactly Count bytes or raise EWriteError "Cannot write file \"%s\". %s" naming
  // the file and the cause (the temporary is thrown away).
  void WriteAll(const void* Buffer, int32_t Count);
  // Forces the bytes to the disk and puts them in place. Raises EWriteError "Cannot write
  // file \"%s\". %s" when a write, flush or close failed, EFCreateError when the rename
  // or the backup cannot be made; the old file stays intact (or is put back) and the
  // temporary is removed.
  void Commit();
  // Throws the temporary away (also done by the destructor when not committed).
  void Discard();

  const std::string& GetFileName() const { return FFileName; }
  // True once a write to the temporary came up short.
  bool GetWriteFailed() const { return FWriteFailed; }
  // Raises the EWriteError of the write that failed (naming the file and the cause, and
  // the cache folder when its disk is the full one) and throws the temporary away.
  [[noreturn]] void RaiseWriteError();
  // True while a temporary is open (until committed or discarded).
  bool GetPending() const { return FFd >= 0; }
  // The native (UTF-8) name of the temporary file; empty while it is anonymous, and once
  // committed or discarded.
  const std::string& GetTempName() const { return FTempName; }
  // True when Commit writes into the file itself instead of renaming over it (decided at
  // construction; Commit may still fall back to it).
  bool GetInPlace() const { return FInPlace; }

 private:
  [[noreturn]] void Fail(uint32_t Code, bool Create, const std::string& Detail = {});
  [[noreturn]] void FailWithReason(bool Create, const std::string& Reason);
  // Fail for an errno met in the cache folder: a full disk there is named as that folder's.
  [[noreturn]] void FailInCache(int Errno, bool Create);
  bool KeepIdentity();  // owner, group, mode, attributes of the old file on the temporary
  void CommitByRename();
  void CommitInPlace();

  std::string FFileName;    // as given (Windows-1251)
  std::string FTargetName;  // native name of the file to replace (links resolved)
  std::string FTempDir;     // native folder of the temporary
  std::string FTempName;    // native name of the temporary, "" while anonymous
  uint32_t FMode = 0;
  bool FExists = false;
  bool FInPlace = false;
  bool FTempInCache = false;  // the temporary lies in the cache folder, not the target's
  bool FWriteFailed = false;
  bool FOwnFile = false;  // replaced by rename whatever lies there (TOwnFile)
  int FWriteErrno = 0;    // why the write to the temporary failed
};

// Runs Writer on a TSafeFileStream for FileName and commits it. A stream error raised by
// the writer's writes is raised again as EWriteError naming the file; any other
// exception from the writer passes up unchanged. Either way the old file is untouched.
void SafeSaveFile(const std::string& FileName, const std::function<void(TStream&)>& Writer);
// The same for a file of the program's own (TOwnFile): a link or a hard link at the path is
// replaced, never written through.
void SafeSaveOwnFile(const std::string& FileName, TOwnFile Own, const std::function<void(TStream&)>& Writer);

namespace klv::classlib {
// The folder for this user's backups and temporaries: $XDG_CACHE_HOME/kelvora (default
// ~/.cache/kelvora), native.
std::string UserCacheFolder();

// What the recovery did with one interrupted in-place save.
enum TSaveRecoveryOutcome {
  sroOldRestored,  // the write had not finished: the old content is back in the file
  sroNewKept,      // all of the new content had reached the file: it stays
  sroBackupKept,   // the file is gone, was replaced or cannot be written: the old content
                   // is kept in BackupName
};
struct TSaveRecovery {
  std::string FileName;  // the file (Windows-1251)
  TSaveRecoveryOutcome Outcome = sroOldRestored;
  std::string BackupName;  // sroBackupKept: where the old content is (Windows-1251)
  std::string Reason;      // sroBackupKept: why it could not go back
};
// Finds the backups of in-place saves whose writer died (a live writer's backup is
// locked and left alone) and makes each file whole again, old or new; a backup that is
// done with is removed, so none piles up. Run at start.
std::vector<TSaveRecovery> RecoverInterruptedSaves();
// The same for the saves of one file only (by its name or, through another hard link,
// by its device and inode). Run before a file is read.
std::vector<TSaveRecovery> RecoverInterruptedSaves(const std::string& FileName);

// Tests only: false makes every temporary a named one, as on a file system without
// anonymous files.
void SafeSaveAllowAnonymousTemporaries(bool Allow);

// Tests only: the steps of a save that touch the disk, asked about in order through a
// hook before each is done.
enum class TSaveStep {
  WriteTemporary,  // new bytes into the temporary
  WriteBackup,     // the backup's header and old content
  WriteTarget,     // new bytes into the file itself (in place)
  Restore,         // old bytes back into the file (after a failure, or in the recovery)
  Truncate,        // the file cut to its new (or restored) length
  Sync,            // a file or folder forced to the disk
  Close,           // a descriptor of a written file closed
  Rename,          // the temporary or the backup given its final name
  Unlink,          // a backup removed
};
// Count is the size of a write (a hook may lower it to make the write short); the hook
// returns 0 to let the step run, or an errno the step then fails with.
using TSaveFaultHook = std::function<int(TSaveStep Step, size_t& Count)>;
void SetSafeSaveFaultHook(TSaveFaultHook Hook);

// Tests only: the kinds of step a fault is aimed at.
enum class TSaveFaultKind {
  Write,   // any write of bytes (temporary, backup, target, restore)
  Sync,    // a flush to the disk
  Rename,  // a temporary or backup given its name
};
// A hook that fails the Nth step of Kind (counting from 1, across saves) with Errno
// (ENOSPC, EIO, EACCES ...) and lets every other step run. Hits counts the steps of Kind
// seen so far, when given.
TSaveFaultHook FailNthSaveStep(TSaveFaultKind Kind, int N, int Errno, int* Hits = nullptr);
// Installs a hook for its life and removes it at the end.
class TSaveFaultScope {
 public:
  explicit TSaveFaultScope(TSaveFaultHook Hook) { SetSafeSaveFaultHook(std::move(Hook)); }
  ~TSaveFaultScope() { SetSafeSaveFaultHook(nullptr); }
  TSaveFaultScope(const TSaveFaultScope&) = delete;
  TSaveFaultScope& operator=(const TSaveFaultScope&) = delete;
};
}  // namespace klv::classlib

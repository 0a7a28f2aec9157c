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
//   temporary is then made in the user's cache folder; at commit the old content is first
//   copied to a backup there (forced to the disk), then the new bytes are written into the
//   file itself and forced to the disk, and the backup is removed. Owner, group, mode,
//   attributes and links stay as they are. Should the write into the file fail, the old
//   content is put back from the backup; should even that fail, the backup is kept and
//   the error names it.
// A symbolic link is followed: its final target is written and the link stays a link.
//
// A temporary that needs a name carries the writer's process id and is locked while its
// writer lives; the next save into the same folder removes those left by writers that
// died (killed, or stopped by the file-size limit).
//
// On any failure (no room, a write error, a folder that refuses files, an exception
// thrown by the writer) the temporary goes and the old file is left exactly as it was;
// the error names the file and the cause.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "classlib/Streams.h"

// A stream over the temporary file. Commit puts it in place; destroying the stream
// without a successful Commit throws the temporary away.
class TSafeFileStream : public THandleStream {
  KLV_CLASS(TSafeFileStream, THandleStream)
 public:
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
  // file \"%s\". %s" when a write failed or the bytes cannot be forced to the disk,
  // EFCreateError when the rename fails; the old file stays intact and the temporary is
  // removed.
  void Commit();
  // Throws the temporary away (also done by the destructor when not committed).
  void Discard();

  const std::string& GetFileName() const { return FFileName; }
  // True once a write to the temporary came up short.
  bool GetWriteFailed() const { return FWriteFailed; }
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
  bool FWriteFailed = false;
};

// Runs Writer on a TSafeFileStream for FileName and commits it. A stream error raised by
// the writer's writes is raised again as EWriteError naming the file; any other
// exception from the writer passes up unchanged. Either way the old file is untouched.
void SafeSaveFile(const std::string& FileName, const std::function<void(TStream&)>& Writer);

namespace klv::classlib {
// The folder for this user's backups and temporaries: $XDG_CACHE_HOME/kelvora (default
// ~/.cache/kelvora), native.
std::string UserCacheFolder();
// Tests only: false makes every temporary a named one, as on a file system without
// anonymous files.
void SafeSaveAllowAnonymousTemporaries(bool Allow);
}  // namespace klv::classlib

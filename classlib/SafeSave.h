// Writing a file so that it is never left truncated or half-written.
//
// The bytes go to a temporary file with a unique name in the target's folder; only when
// all of them are written and forced to the disk is the temporary renamed over the
// target (and the folder forced to the disk too). The new file keeps the old one's
// permission bits (a new file gets the usual ones for the umask). A symbolic link is
// followed: its final target is replaced and the link stays a link.
//
// On any failure (no room, a write error, a folder that refuses files, an exception
// thrown by the writer) the temporary file is removed and the old file is left exactly
// as it was.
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
  // Forces the bytes to the disk and renames the temporary over the target. Raises
  // EWriteError "Cannot write file \"%s\". %s" when a write failed or the bytes cannot be
  // forced to the disk, EFCreateError when the rename fails; the old file stays intact
  // and the temporary is removed.
  void Commit();
  // Throws the temporary away (also done by the destructor when not committed).
  void Discard();

  const std::string& GetFileName() const { return FFileName; }
  // True once a write to the temporary came up short.
  bool GetWriteFailed() const { return FWriteFailed; }
  // The native (UTF-8) name of the temporary file, empty once committed or discarded.
  const std::string& GetTempName() const { return FTempName; }

 private:
  std::string FFileName;    // as given (Windows-1251)
  std::string FTargetName;  // native name of the file to replace (links resolved)
  std::string FTempName;    // native name of the temporary
  uint32_t FMode = 0;
  bool FWriteFailed = false;
};

// Runs Writer on a TSafeFileStream for FileName and commits it. A stream error raised by
// the writer's writes is raised again as EWriteError naming the file; any other
// exception from the writer passes up unchanged. Either way the old file is untouched.
void SafeSaveFile(const std::string& FileName, const std::function<void(TStream&)>& Writer);

// File calls on native (UTF-8) paths that the Win32 vocabulary has no word for.
#pragma once

#include <cstdint>
#include <string>

namespace klv::platform {

// rename(2) that never replaces an existing name: 0, or -1 with errno (EEXIST when To is
// taken). Atomic on every file system: where it cannot refuse a taken name in the rename
// itself, To is claimed first by a call that fails on a taken name (a hard link, or a
// folder or file of its own that the rename then replaces), never checked then renamed.
int RenameNoReplace(const std::string& From, const std::string& To);

// A file written under a temporary name beside Target and put in its place only when
// complete, so that Target is never seen half-written: the temporary
// (Target + ".tmpXXXXXX", private while written, then given Mode) takes the bytes through
// Fd(); Commit forces them to the disk, renames the temporary over Target and forces the
// folder too. Whatever is not committed is removed when the object goes.
class ReplacementFile {
 public:
  ReplacementFile(const std::string& Target, uint32_t Mode);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // False (errno set) when the temporary could not be made.
  bool Opened() const { return !tempName_.empty(); }
  // The temporary's descriptor, open until Finish or Commit.
  int Fd() const { return fd_; }
  const std::string& TempName() const { return tempName_; }
  // Forces the bytes to the disk and closes the temporary: the first step of Commit, for
  // a caller that has something to do between. False with errno when that failed.
  bool Finish();
  // Finish, then the rename over Target (NoReplace: only while Target's name is free, see
  // RenameNoReplace) and the folder forced to the disk. False with errno on failure: the
  // temporary is removed and Target is as it was.
  bool Commit(bool NoReplace = false);

 private:
  std::string target_, tempName_;
  uint32_t mode_;
  int fd_ = -1;
  bool finished_ = false, synced_ = false;
};

// The permission bits a new file gets: 0666 less the process's umask.
uint32_t ModeForNewFile();

// Tests only: true makes RenameNoReplace take the way of file systems without the
// no-replace rename.
void ForceRenameNoReplaceFallbackForTest(bool Force);

}  // namespace klv::platform

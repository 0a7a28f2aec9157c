// The clipboard history's folder on disk (see ClipboardHistory.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/services/CbdFile.h"
#include "app/services/ClipboardHistory.h"
#include "platform/NativeFiles.h"
#include "platform/win32_kernel.h"

namespace {

// The folder's native path; nothing for a name that cannot be one.
std::optional<std::string> Native(const std::string& Folder) { return klv::platform::NativePath(Folder); }

// A file name the history could have given: nothing else is opened or removed through it.
bool Plain(const std::string& Name) {
  // Without separators the joined path stays directly inside the folder. A NUL would end the path
  // early in c_str() and name another file.
  return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
         Name.find('\\') == std::string::npos && Name.find('\0') == std::string::npos;
}

// One write may take only part of the bytes, so the rest is offered again until none is left. A
// call interrupted by a signal is repeated.
bool WriteAll(int Fd, std::string_view Bytes) {
  while (!Bytes.empty()) {
    const ssize_t N = write(Fd, Bytes.data(), Bytes.size());
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Bytes.remove_prefix(size_t(N));
  }
  return true;
}

}  // namespace

TClipboardHistoryFolder::TClipboardHistoryFolder(std::string Folder) : FFolder(std::move(Folder)) {}

bool TClipboardHistoryFolder::Write(const std::string& Name, std::string_view Bytes) {
  // Refused before the folder is made, so a write failed by WriteFault leaves the disk untouched.
  if (!Plain(Name) || (WriteFault && WriteFault(Name))) return false;
  const std::optional<std::string> Dir = Native(FFolder);
  if (!Dir) return false;
  // Making the folder each time needs no check beforehand: one already there gives EEXIST, which
  // is accepted.
  if (mkdir(Dir->c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Never seen half-written: a temporary beside it takes its place only when complete, and
  // is removed when anything fails.
  klv::platform::ReplacementFile File(*Dir + "/" + Name, 0600);
  // The order matters: Commit is reached only when the temporary is open and holds all the bytes.
  return File.Opened() && WriteAll(File.Fd(), Bytes) && File.Commit();
}

std::optional<std::string> TClipboardHistoryFolder::Read(const std::string& Name) {
  const std::optional<std::string> Dir = Native(FFolder);
  if (!Plain(Name) || !Dir) return std::nullopt;
  // O_NOFOLLOW makes the open fail when a link stands at the name; O_CLOEXEC keeps the descriptor
  // out of programs started by exec.
  const int Fd = open((*Dir + "/" + Name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (Fd < 0) return std::nullopt;
  std::string Bytes;
  struct stat St {};
  // Asked of the open descriptor, so the answer concerns the very file read below. The size is
  // tested before any memory is taken for it.
  bool Ok = fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && size_t(St.st_size) <= kCbdMaxBytes;
  if (Ok) {
    Bytes.resize(size_t(St.st_size));
    size_t Got = 0;
    while (Got < Bytes.size()) {
      const ssize_t N = read(Fd, Bytes.data() + Got, Bytes.size() - Got);
      if (N < 0 && errno == EINTR) continue;
      // Zero means the file ended before the size fstat gave, as when it was shortened meanwhile;
      // the resize below then cuts off the part that was never filled.
      if (N <= 0) break;
      Got += size_t(N);
    }
    Bytes.resize(Got);
  }
  close(Fd);
  if (!Ok) return std::nullopt;
  return Bytes;
}

bool TClipboardHistoryFolder::Remove(const std::string& Name) {
  const std::optional<std::string> Dir = Native(FFolder);
  // A file that does not exist gives false as well.
  return Plain(Name) && Dir && unlink((*Dir + "/" + Name).c_str()) == 0;
}

std::vector<std::string> TClipboardHistoryFolder::List() {
  std::vector<std::string> Names;
  const std::optional<std::string> Dir = Native(FFolder);
  if (!Dir) return Names;
  DIR* D = opendir(Dir->c_str());
  // A folder not made yet, as before the first write, lists as empty.
  if (!D) return Names;
  while (const dirent* E = readdir(D)) {
    const std::string Name = E->d_name;
    if (!Plain(Name)) continue;
    struct stat St {};
    // lstat looks at the link itself, so links are left out along with directories, even when they
    // point to a regular file.
    if (lstat((*Dir + "/" + Name).c_str(), &St) == 0 && S_ISREG(St.st_mode)) Names.push_back(Name);
  }
  closedir(D);
  return Names;
}

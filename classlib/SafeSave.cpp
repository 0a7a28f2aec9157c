#include "classlib/SafeSave.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"
#include "platform/win32_types.h"

using klv::platform::ErrorFromErrno;

KLV_CLASS_IMPL(TSafeFileStream)

namespace {

constexpr const char* SFWriteError = "Cannot write file \"%s\". %s";

[[noreturn]] void CreateFailed(const std::string& FileName, uint32_t Code) {
  throw EFCreateError(SFCreateError, {FileName, SysErrorMessage(Code)});
}

[[noreturn]] void WriteFailed(const std::string& FileName, uint32_t Code) {
  throw EWriteError(SFWriteError, {FileName, SysErrorMessage(Code)});
}

std::string DirOf(const std::string& Native) {
  size_t p = Native.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return Native.substr(0, p);
}

mode_t CurrentUmask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& FileName)
    : THandleStream(-1), FFileName(FileName) {
  if (FileName.empty() || FileName.find('\0') != std::string::npos)
    CreateFailed(FileName, ERROR_INVALID_NAME);
  std::string native = klv::classlib::NativePath(FileName);
  // Follow a link to the file it names, so the link itself survives the rename.
  FTargetName = native;
  struct stat lst;
  if (::lstat(native.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char* real = ::realpath(native.c_str(), nullptr);
    if (real) {
      FTargetName = real;
      std::free(real);
    } else {
      // A dangling link: write the file it points at when its folder exists.
      char buf[PATH_MAX];
      ssize_t n = ::readlink(native.c_str(), buf, sizeof buf - 1);
      if (n > 0) {
        buf[n] = 0;
        std::string to(buf, static_cast<size_t>(n));
        FTargetName = to[0] == '/' ? to : DirOf(native) + "/" + to;
      }
    }
  }
  struct stat st;
  if (::stat(FTargetName.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) CreateFailed(FileName, ERROR_ACCESS_DENIED);
    // A file nobody may write is read-only: replacing it by a rename would slip past
    // that, so it is refused as writing into it would be.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(FTargetName.c_str(), W_OK) != 0)
      CreateFailed(FileName, ERROR_ACCESS_DENIED);
    FMode = st.st_mode & 07777;
  } else {
    FMode = 0666 & ~CurrentUmask();
  }
  std::string base = FTargetName.substr(FTargetName.rfind('/') + 1);
  std::string tmpl = DirOf(FTargetName) + "/." + base + ".klv-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) CreateFailed(FileName, errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
  FFd = fd;
  FTempName = name.data();
}

TSafeFileStream::~TSafeFileStream() { Discard(); }

int32_t TSafeFileStream::Write(const void* Buffer, int32_t Count) {
  int32_t n = THandleStream::Write(Buffer, Count);
  if (n != Count) FWriteFailed = true;
  return n;
}

void TSafeFileStream::Discard() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTempName.empty()) ::unlink(FTempName.c_str());
  FTempName.clear();
}

void TSafeFileStream::Commit() {
  if (FFd < 0) WriteFailed(FFileName, ERROR_INVALID_HANDLE);
  auto fail = [this](uint32_t Code, bool Create) {
    Discard();
    if (Create) CreateFailed(FFileName, Code);
    WriteFailed(FFileName, Code);
  };
  if (FWriteFailed) fail(FLastError ? FLastError : ERROR_WRITE_FAULT, false);
  // Owner and group of the old file (possible only with the right to do so).
  struct stat st;
  if (::stat(FTargetName.c_str(), &st) == 0) (void)::fchown(FFd, st.st_uid, st.st_gid);
  if (::fchmod(FFd, static_cast<mode_t>(FMode)) != 0) fail(ErrorFromErrno(errno), false);
  if (::fsync(FFd) != 0) fail(ErrorFromErrno(errno), false);
  int fd = FFd;
  FFd = -1;
  if (::close(fd) != 0) fail(ErrorFromErrno(errno), false);
  if (::rename(FTempName.c_str(), FTargetName.c_str()) != 0) fail(ErrorFromErrno(errno), true);
  FTempName.clear();
  // The rename is durable only once the folder itself is on the disk.
  int dir = ::open(DirOf(FTargetName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

void SafeSaveFile(const std::string& FileName, const std::function<void(TStream&)>& Writer) {
  TSafeFileStream s(FileName);
  try {
    Writer(s);
  } catch (const EWriteError&) {
    if (!s.GetWriteFailed()) {
      s.Discard();
      throw;
    }
    uint32_t code = s.GetLastErrorCode() ? s.GetLastErrorCode() : ERROR_WRITE_FAULT;
    s.Discard();
    WriteFailed(FileName, code);
  } catch (...) {
    s.Discard();
    throw;
  }
  s.Commit();
}

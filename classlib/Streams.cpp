/*
 * Each concrete stream supplies Read, Write and Seek, and the base class builds exact-count
 * transfers, size queries and copying between streams on those calls. Handle and file streams pass
 * the work to the operating system, through a platform handle if one is set and otherwise through
 * a descriptor, and keep the last error code. Memory and string streams hold their own position
 * and move bytes with memcpy. Read and Write report trouble as a short count, which ReadBuffer and
 * WriteBuffer turn into exceptions; loading, saving and copying go through those two.
 */
#include "classlib/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/SafeSave.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"
#include "platform/win32_types.h"

using klv::platform::ErrorFromErrno;

KLV_CLASS_IMPL(TStream)
KLV_CLASS_IMPL(THandleStream)
KLV_CLASS_IMPL(TFileStream)
KLV_CLASS_IMPL(TCustomMemoryStream)
KLV_CLASS_IMPL(TMemoryStream)
KLV_CLASS_IMPL(TStringStream)

// ---------------------------------------------------------------------------
// TStream

int64_t TStream::GetSize() {
  // Measures by seeking to the end and back, so the stream must be seekable. Memory and string
  // streams override this with the size they already hold.
  int64_t pos = Seek(0, soFromCurrent);
  int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t) { throw EStreamError("The stream cannot change its size"); }

void TStream::ReadBuffer(void* Buffer, int32_t Count) {
  if (Count <= 0) return;
  // Taken before the read, because a short read has already advanced the position. A handle stream
  // that cannot seek reports -1 here; the rewind is then skipped and only the exception remains.
  int64_t start = GetPosition();
  int32_t got = Read(Buffer, Count);
  if (got != Count) {
    if (start >= 0) Seek(start, soFromBeginning);
    throw EReadError(SReadError);
  }
}

void TStream::WriteBuffer(const void* Buffer, int32_t Count) {
  if (Count <= 0) return;
  // A short write is not rolled back: the bytes already written stay written.
  if (Write(Buffer, Count) != Count) throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
  // Rewinding before GetSize matters, since GetSize returns to the position it found, here 0. An
  // empty source leaves Count at 0 and the loop does not run.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  const int64_t total = Count;
  constexpr int32_t kChunk = 64 * 1024;
  // The buffer holds between 1 byte and 64 KB. A Count of 150000 moves as 65536, 65536 and 18928
  // bytes. The lower bound keeps a zero or negative Count from becoming an invalid vector size.
  std::vector<char> buf(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(Count, 1), kChunk)));
  while (Count > 0) {
    auto n = static_cast<int32_t>(std::min<int64_t>(Count, static_cast<int64_t>(buf.size())));
    // Raises when Source runs out before Count bytes; chunks copied earlier are already in this
    // stream.
    Source->ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    Count -= n;
  }
  return total;
}

// ---------------------------------------------------------------------------
// THandleStream

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (FWinHandle) {
    DWORD got = 0;
    if (!ReadFile(FWinHandle, Buffer, static_cast<DWORD>(Count), &got, nullptr)) FLastError = GetLastError();
    return static_cast<int32_t>(got);
  }
  // A descriptor may deliver fewer bytes than asked, so the loop goes on until Count is reached,
  // the file ends or an error occurs. Bytes read before an error are still counted, and the error
  // is left in FLastError.
  int32_t done = 0;
  auto* p = static_cast<char*>(Buffer);
  while (done < Count) {
    ssize_t n = ::read(FFd, p + done, static_cast<size_t>(Count - done));
    if (n < 0) {
      // A signal interrupted the call before any data moved, so it is simply tried again.
      if (errno == EINTR) continue;
      FLastError = ErrorFromErrno(errno);
      break;
    }
    // Zero means end of file, which is not an error, so FLastError keeps its value.
    if (n == 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (FWinHandle) {
    DWORD put = 0;
    if (!WriteFile(FWinHandle, Buffer, static_cast<DWORD>(Count), &put, nullptr)) FLastError = GetLastError();
    return static_cast<int32_t>(put);
  }
  int32_t done = 0;
  const auto* p = static_cast<const char*>(Buffer);
  while (done < Count) {
    ssize_t n = ::write(FFd, p + done, static_cast<size_t>(Count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      FLastError = ErrorFromErrno(errno);
      break;
    }
    // No progress and no errno to translate: a fixed code is recorded and the loop ends instead of
    // spinning.
    if (n == 0) {
      FLastError = ERROR_WRITE_FAULT;
      break;
    }
    done += static_cast<int32_t>(n);
  }
  return done;
}

int64_t THandleStream::Seek(int64_t Offset, uint16_t Origin) {
  if (FWinHandle) {
    LARGE_INTEGER distance, result;
    distance.QuadPart = Offset;
    result.QuadPart = -1;
    // An origin that is neither current nor end counts as the beginning, here and in the
    // descriptor branch.
    DWORD method = Origin == soFromCurrent ? FILE_CURRENT : Origin == soFromEnd ? FILE_END : FILE_BEGIN;
    if (!SetFilePointerEx(FWinHandle, distance, &result, method)) {
      FLastError = GetLastError();
      return -1;
    }
    return result.QuadPart;
  }
  int whence = Origin == soFromCurrent ? SEEK_CUR : Origin == soFromEnd ? SEEK_END : SEEK_SET;
  off_t r = ::lseek(FFd, static_cast<off_t>(Offset), whence);
  if (r < 0) {
    FLastError = ErrorFromErrno(errno);
    return -1;
  }
  return static_cast<int64_t>(r);
}

void THandleStream::SetSize(int64_t NewSize) {
  // The position is kept unless it falls past the new end. At position 80, cutting to 50 leaves it
  // at 50, while growing to 200 leaves it at 80.
  const int64_t pos = GetPosition();
  bool ok = NewSize >= 0;
  if (!ok) {
    FLastError = ERROR_INVALID_PARAMETER;
  } else if (FWinHandle) {
    // SetEndOfFile cuts or extends at the current position, so the pointer must first go to
    // NewSize. The error is fetched before the seek back, which could replace it.
    ok = Seek(NewSize, soFromBeginning) == NewSize && SetEndOfFile(FWinHandle);
    if (!ok) FLastError = GetLastError();
    Seek(std::min(pos, NewSize), soFromBeginning);
  } else if (::ftruncate(FFd, static_cast<off_t>(NewSize)) != 0) {
    ok = false;
    FLastError = ErrorFromErrno(errno);
  } else if (pos > NewSize) {
    // ftruncate does not move the file offset, so only a position beyond the new end needs
    // correcting.
    Seek(NewSize, soFromBeginning);
  }
  if (!ok) throw EStreamError("Cannot change the stream size. " + SysErrorMessage(FLastError));
}

// ---------------------------------------------------------------------------
// TFileStream

namespace {

// What a file that is not a regular one is, for a message ("" for a regular file).
std::string KindOf(mode_t Mode) {
  if (S_ISREG(Mode)) return "";
  if (S_ISFIFO(Mode)) return "a named pipe";
  if (S_ISCHR(Mode)) return "a character device";
  if (S_ISBLK(Mode)) return "a block device";
  if (S_ISSOCK(Mode)) return "a socket";
  return "not a regular file";
}

// Opens a file stream's descriptor; -1 with Error, or with Reason when the name is not a
// regular file. The open itself never waits: a named pipe without a writer would hold
// it for ever, so it is made without blocking and what is not a file is refused.
int OpenFile(const std::string& FileName, uint16_t Mode, uint32_t Rights, uint32_t& Error, std::string& Reason) {
  std::string native;
  // A NUL inside the name would end it early in c_str(), and a different file would be opened.
  if (FileName.empty() || FileName.find('\0') != std::string::npos) {
    Error = ERROR_INVALID_NAME;
    return -1;
  }
  native = klv::classlib::NativePath(FileName);
  // Compared as a whole value before any masking: fmCreate is 0xFFFF, so its low bits would read
  // as access 3, which the switch below rejects.
  bool create = Mode == fmCreate;
  int flags = O_CLOEXEC | O_NONBLOCK;
  // Bits 4 to 7 carry the share mode and the low two bits the access. fmOpenReadWrite |
  // fmShareDenyWrite is 0x22, giving share 0x20 and access 2.
  uint16_t share = create ? fmShareExclusive : static_cast<uint16_t>(Mode & 0xF0);
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (Mode & 3) {
      case fmOpenRead: flags |= O_RDONLY; break;
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: Error = ERROR_INVALID_PARAMETER; return -1;
    }
    if (share > fmShareDenyNone) {
      Error = ERROR_INVALID_PARAMETER;
      return -1;
    }
  }
  int fd = ::open(native.c_str(), flags, static_cast<mode_t>(Rights));
  if (fd < 0) {
    struct stat st;
    if (errno == ENXIO && ::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      // A pipe without a reader, a device that is not there.
      Error = ERROR_ACCESS_DENIED;
      Reason = "It is " + KindOf(st.st_mode) + ", not a file.";
      return -1;
    }
    Error = ErrorFromErrno(errno);
    if (errno == ENOENT) {
      // Tell a missing folder from a missing file, as Windows does.
      size_t slash = native.rfind('/');
      // For /data/x/a.txt this asks about /data/x. A name without a slash, or directly under the
      // root, keeps the missing-file error.
      struct stat dir;
      if (slash != std::string::npos && slash > 0 && ::stat(native.substr(0, slash).c_str(), &dir) != 0)
        Error = ERROR_PATH_NOT_FOUND;
    }
    return -1;
  }
  struct stat st;
  // A directory can be opened for reading, so it has to be caught after the open. Reason stays
  // empty, and the caller uses the system's text for the error code.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Error = ERROR_ACCESS_DENIED;
    return -1;
  }
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    Error = ERROR_ACCESS_DENIED;
    Reason = "It is " + KindOf(st.st_mode) + ", not a file.";
    return -1;
  }
  // A file being written waits as files do; one being read keeps the flag, so a kernel
  // file that has nothing to give yet (/proc/kmsg) ends the read instead of holding it.
  if (create || (Mode & 3) != fmOpenRead) (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Shared locks coexist with each other and conflict only with an exclusive one. fmShareCompat
  // and fmShareDenyNone give 0 and take no lock. The lock lasts until the descriptor is closed.
  int lock = share == fmShareExclusive                                 ? LOCK_EX
             : (share == fmShareDenyWrite || share == fmShareDenyRead) ? LOCK_SH
                                                                       : 0;
  // Creation truncates on opening, so a lock refused afterwards could not undo it:
  // creating takes the exclusive lock without waiting for others.
  if (lock && !create && ::flock(fd, lock | LOCK_NB) != 0) {
    ::close(fd);
    Error = ERROR_SHARING_VIOLATION;
    return -1;
  }
  if (lock && create) (void)::flock(fd, LOCK_EX | LOCK_NB);
  Error = 0;
  return fd;
}

}  // namespace

// 0666 is the limit before the umask: with a umask of 022 a new file gets 0644.
TFileStream::TFileStream(const std::string& AFileName, uint16_t Mode) : TFileStream(AFileName, Mode, 0666) {}

TFileStream::TFileStream(const std::string& AFileName, uint16_t Mode, uint32_t Rights)
    : THandleStream(-1), FFileName(AFileName) {
  uint32_t err = 0;
  std::string reason;
  // When this fails no descriptor is held, so the throws below leave nothing to close, although
  // the destructor does not run for an object whose constructor threw.
  FFd = OpenFile(AFileName, Mode, Rights, err, reason);
  if (FFd < 0) {
    if (reason.empty()) reason = SysErrorMessage(err);
    // The name as a person reads it: one Windows-1251 cannot write shows a '?' for each
    // character it lacks, not the escapes that carry it.
    const std::string Shown = klv::platform::FileNameShown(AFileName);
    if (Mode == fmCreate) throw EFCreateError(SFCreateError, {Shown, reason});
    throw EFOpenError(SFOpenError, {Shown, reason});
  }
}

TFileStream::~TFileStream() {
  // The base class leaves its file open; this class opened the descriptor itself and so must close
  // it.
  if (FFd >= 0) ::close(FFd);
}

bool TFileStream::Flush() {
  // Write keeps no buffer of its own, so only data held by the system has to be forced out.
  if (::fsync(FFd) != 0) {
    FLastError = ErrorFromErrno(errno);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Memory streams

int32_t TCustomMemoryStream::Read(void* Buffer, int32_t Count) {
  // Seek does not limit the position, so it may lie before the start or past the end; both read as
  // nothing.
  if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  // With FSize 10 and position 7, a request for 8 bytes yields 3.
  auto n = static_cast<int32_t>(std::min<int64_t>(Count, FSize - FPosition));
  std::memcpy(Buffer, static_cast<char*>(FMemory) + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TCustomMemoryStream::Seek(int64_t Offset, uint16_t Origin) {
  switch (Origin) {
    case soFromCurrent: FPosition += Offset; break;
    // Offsets from the end are normally negative: -4 on a size of 10 gives position 6.
    case soFromEnd: FPosition = FSize + Offset; break;
    default: FPosition = Offset; break;
  }
  return FPosition;
}

// Neither frees the former block nor adjusts FPosition; both are left to the caller.
void TCustomMemoryStream::SetPointer(void* Ptr, int64_t Size) {
  FMemory = Ptr;
  FSize = Size;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  int64_t left = FSize, at = 0;
  while (left > 0) {
    // WriteBuffer takes a 32-bit count, so larger blocks go out in pieces of at most 1 GB. The
    // whole block is saved from its start, and FPosition is neither used nor changed.
    auto n = static_cast<int32_t>(std::min<int64_t>(left, 1 << 30));
    Stream->WriteBuffer(static_cast<char*>(FMemory) + at, n);
    at += n;
    left -= n;
  }
}

void TCustomMemoryStream::SaveToFile(const std::string& FileName) {
  SafeSaveFile(FileName, [this](TStream& S) { SaveToStream(&S); });
}

// The block comes from realloc in SetCapacity, so it must be released with free, not delete.
TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void TMemoryStream::SetCapacity(int64_t NewCapacity) {
  if (NewCapacity == FCapacity) return;
  // Zero is handled apart because realloc with size 0 is not portable. This path also resets
  // FSize, which the realloc path leaves to the caller.
  if (NewCapacity <= 0) {
    std::free(FMemory);
    SetPointer(nullptr, 0);
    FCapacity = 0;
    return;
  }
  void* p = std::realloc(FMemory, static_cast<size_t>(NewCapacity));
  if (!p) throw EStreamError(SMemoryStreamError);  // the old block stays as it was
  FMemory = p;
  FCapacity = NewCapacity;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Cannot change the stream size. " + SysErrorMessage(ERROR_INVALID_PARAMETER));
  int64_t old = FSize;
  // Rounds up to a multiple of 8192: 8192 stays 8192 and 8193 becomes 16384. Shrinking keeps the
  // block, so later growth within the capacity needs no allocation.
  if (NewSize > FCapacity) SetCapacity((NewSize + 0x1FFF) & ~static_cast<int64_t>(0x1FFF));
  // Clears the added range, which may hold uninitialised memory or bytes left from before an
  // earlier shrink.
  if (NewSize > old) std::memset(static_cast<char*>(FMemory) + old, 0, static_cast<size_t>(NewSize - old));
  FSize = NewSize;
  if (FPosition > NewSize) FPosition = NewSize;
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  int64_t end = FPosition + Count;
  // Writing past the end grows the stream, and a gap is zero-filled by SetSize. With size 4 and
  // position 10, writing 2 bytes gives size 12 with bytes 4 to 9 zero.
  if (end > FSize) {
    int64_t pos = FPosition;
    try {
      SetSize(end);
    } catch (const EStreamError&) {
      return 0;
    }
    FPosition = pos;
  }
  std::memcpy(static_cast<char*>(FMemory) + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  Stream->SetPosition(0);
  int64_t count = Stream->GetSize();
  // Sized first so that the bytes can be read straight into FMemory. An exception during the
  // reading therefore does not bring the old contents back.
  SetSize(count);
  int64_t at = 0;
  while (at < count) {
    auto n = static_cast<int32_t>(std::min<int64_t>(count - at, 1 << 30));
    Stream->ReadBuffer(static_cast<char*>(FMemory) + at, n);
    at += n;
  }
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  // The shared lock makes the open fail while another stream holds the file exclusively. The local
  // stream closes the file even when loading throws.
  TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&f);
}

// ---------------------------------------------------------------------------
// TStringStream

int32_t TStringStream::Read(void* Buffer, int32_t Count) {
  auto size = static_cast<int64_t>(FDataString.size());
  if (Count <= 0 || FPosition < 0 || FPosition >= size) return 0;
  auto n = static_cast<int32_t>(std::min<int64_t>(Count, size - FPosition));
  std::memcpy(Buffer, FDataString.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TStringStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  auto end = static_cast<size_t>(FPosition + Count);
  // Grows only when the write passes the end; inside the string it overwrites. Writing XY at
  // position 2 of abcdef gives abXYef.
  if (end > FDataString.size()) FDataString.resize(end);
  std::memcpy(FDataString.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

int64_t TStringStream::Seek(int64_t Offset, uint16_t Origin) {
  switch (Origin) {
    case soFromCurrent: FPosition += Offset; break;
    case soFromEnd: FPosition = static_cast<int64_t>(FDataString.size()) + Offset; break;
    default: FPosition = Offset; break;
  }
  return FPosition;
}

void TStringStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Cannot change the stream size. " + SysErrorMessage(ERROR_INVALID_PARAMETER));
  // Growth appends NUL bytes, matching the zero fill of a memory stream.
  FDataString.resize(static_cast<size_t>(NewSize));
  if (FPosition > NewSize) FPosition = NewSize;
}

std::string TStringStream::ReadString(int32_t Count) {
  auto size = static_cast<int64_t>(FDataString.size());
  // Unlike ReadBuffer, running short is no error here: the result is shorter, or empty outside the
  // string.
  if (Count <= 0 || FPosition < 0 || FPosition >= size) return std::string();
  int64_t n = std::min<int64_t>(Count, size - FPosition);
  std::string r = FDataString.substr(static_cast<size_t>(FPosition), static_cast<size_t>(n));
  FPosition += n;
  return r;
}

// Overwrites from the current position rather than appending, and adds no length or terminator.
void TStringStream::WriteString(const std::string& S) { WriteBuffer(S.data(), static_cast<int32_t>(S.size())); }

namespace klv::classlib {
bool ReadRestOf(TStream* Stream, std::string& Copy, std::string_view& Bytes) {
  const int64_t Position = Stream->GetPosition();
  const int64_t Left = Stream->GetSize() - Position;
  // Cleared first, so every early return leaves an empty view and nothing from an earlier call.
  Bytes = std::string_view();
  // The limit is 2147483647, the largest count a single Read can take.
  if (Left > (int64_t{1} << 31) - 1) return false;
  if (Left <= 0) return true;
  // Avoids a copy, but the view dies when the stream's memory is resized or freed. A negative
  // position takes the general path, where Read returns 0 and the result is empty.
  if (auto* Memory = dynamic_cast<TCustomMemoryStream*>(Stream); Memory && Position >= 0) {
    Bytes = std::string_view(static_cast<const char*>(Memory->GetMemory()) + Position, static_cast<size_t>(Left));
    // Moves the position to the end, as reading the bytes would have done.
    Memory->Seek(0, soFromEnd);
    return true;
  }
  Copy.resize(static_cast<size_t>(Left));
  const int32_t Got = Stream->Read(Copy.data(), static_cast<int32_t>(Left));
  // Read may return less than GetSize promised; Copy is trimmed to what arrived, and this still
  // counts as success. Bytes then points into Copy, so Copy must stay alive and unchanged while
  // the view is used.
  Copy.resize(static_cast<size_t>(std::max(Got, 0)));
  Bytes = Copy;
  return true;
}
}  // namespace klv::classlib

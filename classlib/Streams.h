// Streams of the class library: the abstract TStream, file streams, memory streams and
// string streams.
//
// Positions and sizes are 64-bit; one Read/Write call moves at most 2 GB (its count is
// a 32-bit integer, as the class library has it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/Object.h"
#include "platform/win32_types.h"

// Seek origins.
constexpr uint16_t soFromBeginning = 0;
constexpr uint16_t soFromCurrent = 1;
constexpr uint16_t soFromEnd = 2;
enum TSeekOrigin : uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// File stream modes: one access value, or-ed with one share value; fmCreate makes the
// file anew (an existing file is truncated).
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
  KLV_CLASS(TStream, TObject)
 public:
  // Moves up to Count bytes; returns how many moved (0 at the end or on an error).
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // Returns the new position. Origin: soFromBeginning, soFromCurrent or soFromEnd.
  virtual int64_t Seek(int64_t Offset, uint16_t Origin) = 0;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) { return Seek(Offset, static_cast<uint16_t>(Origin)); }

  int64_t GetPosition() { return Seek(0, soFromCurrent); }
  void SetPosition(int64_t Pos) { Seek(Pos, soFromBeginning); }
  virtual int64_t GetSize();
  // Raises EStreamError when the stream cannot take the size.
  virtual void SetSize(int64_t NewSize);

  // Read exactly Count bytes or raise EReadError "Stream read error". A short read puts
  // the position back where it was, so a failed read consumes nothing.
  void ReadBuffer(void* Buffer, int32_t Count);
  // Write exactly Count bytes or raise EWriteError "Stream write error".
  void WriteBuffer(const void* Buffer, int32_t Count);
  // Copies Count bytes from Source's current position; Count 0 copies the whole of
  // Source from its start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream* Source, int64_t Count);
};

// A stream over an open file it does not close: a platform file handle (from CreateFile
// or CreateFileW) or a POSIX file descriptor.
class THandleStream : public TStream {
  KLV_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(HANDLE AHandle) : FWinHandle(AHandle) {}
  explicit THandleStream(int AFileDescriptor) : FFd(AFileDescriptor) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  void SetSize(int64_t NewSize) override;
  // The platform handle (nullptr for a stream over a descriptor).
  HANDLE GetHandle() const { return FWinHandle; }
  // The descriptor (-1 for a stream over a platform handle).
  int GetFileDescriptor() const { return FFd; }
  // The Win32 error code of the last failed Read, Write, Seek or SetSize (0 when none).
  uint32_t GetLastErrorCode() const { return FLastError; }

 protected:
  HANDLE FWinHandle = nullptr;
  int FFd = -1;
  uint32_t FLastError = 0;
};

// A file opened by its Windows-1251 name. Raises EFCreateError
// "Cannot create file \"%s\". %s" or EFOpenError "Cannot open file \"%s\". %s" with the
// name and the system's reason. Only regular files are opened: a named pipe, a device or
// a socket is refused ("It is a named pipe, not a file."), and opening never waits for
// another program. A file opened for reading reads without waiting, so a kernel file
// with nothing to give ends the read. Share modes are advisory locks among the program's own
// streams: fmShareExclusive refuses when another stream holds the file, and
// fmShareDenyWrite / fmShareDenyRead take a shared lock that an exclusive opener
// respects.
// fmCreate empties an existing file at once: documents and settings files are written
// through TSafeFileStream / SafeSaveFile (classlib/SafeSave.h) instead, so a failure
// never leaves them truncated.
class TFileStream : public THandleStream {
  KLV_CLASS(TFileStream, THandleStream)
 public:
  TFileStream(const std::string& AFileName, uint16_t Mode);
  // fmCreate with Unix permission bits for a new file (the umask applies).
  TFileStream(const std::string& AFileName, uint16_t Mode, uint32_t Rights);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  const std::string& GetFileName() const { return FFileName; }
  // Forces the written bytes to the disk; false (with GetLastErrorCode) on failure.
  bool Flush();

 private:
  std::string FFileName;
};

// A stream over a block of memory. Read, Seek and saving are here; a descendant
// provides the memory with SetPointer and decides about writing.
class TCustomMemoryStream : public TStream {
  KLV_CLASS(TCustomMemoryStream, TStream)
 public:
  int32_t Read(void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  void* GetMemory() const { return FMemory; }
  int64_t GetSize() override { return FSize; }
  void SaveToStream(TStream* Stream);
  // Through SafeSaveFile: the old file stays whole when writing fails.
  void SaveToFile(const std::string& FileName);

 protected:
  void SetPointer(void* Ptr, int64_t Size);
  void* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// Memory owned by the stream, grown in 8 KB steps.
class TMemoryStream : public TCustomMemoryStream {
  KLV_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;
  int32_t Write(const void* Buffer, int32_t Count) override;
  void SetSize(int64_t NewSize) override;
  void Clear();
  // Replace the contents with all of Stream (read from its start) or of the file.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const std::string& FileName);
  int64_t GetCapacity() const { return FCapacity; }

 protected:
  void SetCapacity(int64_t NewCapacity);

 private:
  int64_t FCapacity = 0;
};

// A stream over an 8-bit string (bytes, NUL included).
class TStringStream : public TStream {
  KLV_CLASS(TStringStream, TStream)
 public:
  TStringStream() = default;
  explicit TStringStream(std::string AString) : FDataString(std::move(AString)) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, uint16_t Origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(FDataString.size()); }
  void SetSize(int64_t NewSize) override;
  // Up to Count bytes from the position on.
  std::string ReadString(int32_t Count);
  void WriteString(const std::string& S);
  const std::string& GetDataString() const { return FDataString; }

 private:
  std::string FDataString;
  int64_t FPosition = 0;
};

namespace klv::classlib {
// The bytes from Stream's position to its end, the position left at the end: the memory
// itself for a memory stream (valid while that memory is), otherwise read into Copy.
// False, with nothing read, for more than one Read call can move (2 GB).
bool ReadRestOf(TStream* Stream, std::string& Copy, std::string_view& Bytes);
}  // namespace klv::classlib

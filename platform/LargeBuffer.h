// Memory for big pictures: tens of megabytes written once from end to end. Every fresh page
// from the system costs a fault on first write, and at 4 KB a page that is thousands of
// faults for one photograph; large (2 MB) pages make it a few dozen.
#pragma once

#include <cstddef>
#include <cstdint>

namespace klv::platform {

// Zero-filled bytes, as calloc gives them: a big block is mapped straight from the system
// (already zero, so nothing is written up front) with large pages asked for; a small one
// comes from the heap. data() is nullptr when the memory could not be had.
class ZeroedBuffer {
 public:
  ZeroedBuffer() = default;
  explicit ZeroedBuffer(size_t Bytes);
  ~ZeroedBuffer();
  ZeroedBuffer(ZeroedBuffer&& Other) noexcept;
  ZeroedBuffer& operator=(ZeroedBuffer&& Other) noexcept;
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;

  uint8_t* data() const { return FData; }
  size_t size() const { return FSize; }

 private:
  void Release();
  uint8_t* FData = nullptr;
  size_t FSize = 0;
  bool FMapped = false;
};

// Asks for large pages over the whole 2 MB pages inside [Data, Data + Bytes): for a big
// block from elsewhere (a string's reserved room) that is about to be written. Only advice:
// nothing changes where it is not taken.
void AdviseLargePages(void* Data, size_t Bytes);

}  // namespace klv::platform

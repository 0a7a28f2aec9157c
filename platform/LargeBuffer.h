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

// The heap's rule for big blocks, set once as a program starts (before its threads): a block
// of a megabyte or more is mapped on its own, so freeing it gives its memory back at once,
// as the heap the program was designed on does with big blocks. (The C library's own rule
// raises that bound to the biggest block freed so far, up to 32 MB; after the first such
// free, the lists of megabytes that a big document's rescan makes and lets go stayed in the
// heap, resident: 31 MB after one edit in the middle of 40 MB of PHP.)
void SetBigBlockHeapRule();

}  // namespace klv::platform

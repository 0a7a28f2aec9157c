#include "platform/LargeBuffer.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <utility>

namespace klv::platform {

namespace {
constexpr size_t kLargePage = size_t{2} << 20;
// Below this a block is not worth a mapping of its own.
constexpr size_t kMapAtLeast = size_t{4} << 20;
// Heap blocks from this size on are mappings of their own.
constexpr size_t kOwnMappingFrom = size_t{1} << 20;
}  // namespace

void SetBigBlockHeapRule() { mallopt(M_MMAP_THRESHOLD, int(kOwnMappingFrom)); }

void AdviseLargePages(void* Data, size_t Bytes) {
#ifdef MADV_HUGEPAGE
  if (Data == nullptr || Bytes < kLargePage) return;
  const auto Begin = reinterpret_cast<uintptr_t>(Data);
  const uintptr_t First = (Begin + kLargePage - 1) & ~(kLargePage - 1);
  const uintptr_t Last = (Begin + Bytes) & ~(kLargePage - 1);
  if (Last > First) madvise(reinterpret_cast<void*>(First), Last - First, MADV_HUGEPAGE);
#else
  (void)Data;
  (void)Bytes;
#endif
}

ZeroedBuffer::ZeroedBuffer(size_t Bytes) {
  if (Bytes == 0) return;
  if (Bytes < kMapAtLeast) {
    FData = static_cast<uint8_t*>(std::calloc(Bytes, 1));
    FSize = FData ? Bytes : 0;
    return;
  }
  // Mapped one large page longer, then trimmed to start on a large-page boundary, so that
  // every page of the block can be a large one.
  const size_t Length = (Bytes + 4095) & ~size_t{4095};
  void* Map = mmap(nullptr, Length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Map == MAP_FAILED) return;
  const auto Raw = reinterpret_cast<uintptr_t>(Map);
  const uintptr_t Start = (Raw + kLargePage - 1) & ~(kLargePage - 1);
  if (Start > Raw) munmap(Map, Start - Raw);
  const size_t Tail = Raw + Length + kLargePage - (Start + Length);
  if (Tail > 0) munmap(reinterpret_cast<void*>(Start + Length), Tail);
  FData = reinterpret_cast<uint8_t*>(Start);
  FSize = Bytes;
  FMapped = true;
  AdviseLargePages(FData, Length);
}

ZeroedBuffer::~ZeroedBuffer() { Release(); }

ZeroedBuffer::ZeroedBuffer(ZeroedBuffer&& Other) noexcept
    : FData(std::exchange(Other.FData, nullptr)),
      FSize(std::exchange(Other.FSize, 0)),
      FMapped(std::exchange(Other.FMapped, false)) {}

ZeroedBuffer& ZeroedBuffer::operator=(ZeroedBuffer&& Other) noexcept {
  if (this != &Other) {
    Release();
    FData = std::exchange(Other.FData, nullptr);
    FSize = std::exchange(Other.FSize, 0);
    FMapped = std::exchange(Other.FMapped, false);
  }
  return *this;
}

void ZeroedBuffer::Release() {
  if (FData == nullptr) return;
  if (FMapped)
    munmap(FData, (FSize + 4095) & ~size_t{4095});
  else
    std::free(FData);
  FData = nullptr;
  FSize = 0;
  FMapped = false;
}

}  // namespace klv::platform

// A text held in pages of its own, mapped untouched: a copy of a big document whose
// stretches are given back to the system once it is known that nothing will read them
// (they read as zeros after), so that the copy takes only what is read of it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

namespace klv::aids {

// Memory of its own: Bytes of zeros, mapped untouched, in whole pages (MappedSize of them).
// From kBigPageFrom bytes on it is mapped on big-page bounds and asked for big pages: a page
// fault per two megabytes instead of per four kilobytes (a fresh page's fault cost what
// copying into it did). UnmapPages takes it back, told the same Bytes.
inline constexpr size_t kBigPageFrom = size_t{2} << 20;
size_t MappedSize(size_t Bytes);
char* MapPages(size_t Bytes);
void UnmapPages(char* Data, size_t Bytes);

// An allocator for the big arrays a rescan fills once and frees (a big document's are tens of
// megabytes, every page of them fresh): those of kBigPageFrom bytes or more in pages of their
// own, the rest as usual.
template <class T>
struct TBigPageAllocator {
  using value_type = T;
  TBigPageAllocator() = default;
  template <class U>
  TBigPageAllocator(const TBigPageAllocator<U>&) {}
  T* allocate(size_t N) {
    if (N * sizeof(T) < kBigPageFrom) return std::allocator<T>().allocate(N);
    return reinterpret_cast<T*>(MapPages(N * sizeof(T)));
  }
  void deallocate(T* P, size_t N) {
    if (N * sizeof(T) < kBigPageFrom) return std::allocator<T>().deallocate(P, N);
    UnmapPages(reinterpret_cast<char*>(P), N * sizeof(T));
  }
  template <class U>
  bool operator==(const TBigPageAllocator<U>&) const {
    return true;
  }
};

class TTextPages {
 public:
  // The granule of what is given back: pages of this size (or a multiple of them).
  static constexpr size_t kPage = 4096;

  TTextPages() = default;
  // Size bytes, all zero, none of them resident until written.
  explicit TTextPages(size_t Size);
  TTextPages(TTextPages&& Other) noexcept
      : FData(std::exchange(Other.FData, nullptr)),
        FSize(std::exchange(Other.FSize, 0)),
        FMapped(std::exchange(Other.FMapped, 0)) {}
  TTextPages& operator=(TTextPages&& Other) noexcept {
    std::swap(FData, Other.FData);
    std::swap(FSize, Other.FSize);
    std::swap(FMapped, Other.FMapped);
    return *this;
  }
  TTextPages(const TTextPages&) = delete;
  TTextPages& operator=(const TTextPages&) = delete;
  ~TTextPages();

  char* data() { return FData; }
  const char* data() const { return FData; }
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  std::string_view view() const { return {FData, FSize}; }
  // Gives back the whole pages within [From, To): they read as zeros after.
  void Discard(size_t From, size_t To);
  // Writes a byte of each page of [From, To) that was never written: whoever copies into
  // them next writes into memory already given (the window thread copies the text).
  void Touch(size_t From, size_t To);

 private:
  char* FData = nullptr;
  size_t FSize = 0;
  size_t FMapped = 0;
};

}  // namespace klv::aids

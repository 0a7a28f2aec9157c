// A text held in pages of its own, mapped untouched: a copy of a big document whose
// stretches are given back to the system once it is known that nothing will read them
// (they read as zeros after), so that the copy takes only what is read of it.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

namespace klv::aids {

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

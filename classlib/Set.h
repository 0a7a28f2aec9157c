// TSet<E>: a set over an enumeration (values 0..255; or over char, all 256 bytes), the C++ form of a Pascal-style
// set. Values outside 0..255 are ignored by Include and never contained.
//
//   TSet<TFontStyle> Style{fsBold, fsItalic};
//   Style.Include(fsUnderline);
//   if (Style.Contains(fsBold)) ...
//   Style = Style - TSet<TFontStyle>{fsItalic};
//
// Raw bits: bit n of the set is bit (n % 8) of byte (n / 8), as stored formats keep a set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

template <class E>
class TSet {
  static_assert(std::is_enum_v<E> || std::is_integral_v<E>, "TSet needs an enumeration");

 public:
  static constexpr int MaxValues = 256;

  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Values) {
    for (E V : Values) Include(V);
  }

  constexpr TSet& Include(E V) {
    const int N = Index(V);
    if (N >= 0) FBits[N / 64] |= uint64_t(1) << (N % 64);
    return *this;
  }
  constexpr TSet& Exclude(E V) {
    const int N = Index(V);
    if (N >= 0) FBits[N / 64] &= ~(uint64_t(1) << (N % 64));
    return *this;
  }
  constexpr bool Contains(E V) const {
    const int N = Index(V);
    return N >= 0 && (FBits[N / 64] >> (N % 64)) & 1;
  }
  constexpr bool empty() const { return (FBits[0] | FBits[1] | FBits[2] | FBits[3]) == 0; }
  constexpr bool Empty() const { return empty(); }
  constexpr void Clear() { FBits[0] = FBits[1] = FBits[2] = FBits[3] = 0; }
  constexpr int Count() const {
    int C = 0;
    for (uint64_t W : FBits)
      for (; W; W &= W - 1) ++C;
    return C;
  }

  // Union, difference, intersection.
  friend constexpr TSet operator+(TSet A, const TSet& B) { return A += B; }
  friend constexpr TSet operator-(TSet A, const TSet& B) { return A -= B; }
  friend constexpr TSet operator*(TSet A, const TSet& B) { return A *= B; }
  constexpr TSet& operator+=(const TSet& B) {
    for (int i = 0; i < 4; ++i) FBits[i] |= B.FBits[i];
    return *this;
  }
  constexpr TSet& operator-=(const TSet& B) {
    for (int i = 0; i < 4; ++i) FBits[i] &= ~B.FBits[i];
    return *this;
  }
  constexpr TSet& operator*=(const TSet& B) {
    for (int i = 0; i < 4; ++i) FBits[i] &= B.FBits[i];
    return *this;
  }
  // Single elements.
  friend constexpr TSet operator+(TSet A, E V) { return A.Include(V); }
  friend constexpr TSet operator-(TSet A, E V) { return A.Exclude(V); }
  constexpr TSet& operator+=(E V) { return Include(V); }
  constexpr TSet& operator-=(E V) { return Exclude(V); }

  friend constexpr bool operator==(const TSet& A, const TSet& B) {
    for (int i = 0; i < 4; ++i)
      if (A.FBits[i] != B.FBits[i]) return false;
    return true;
  }
  // A <= B: A is a subset of B; A >= B: A is a superset of B.
  friend constexpr bool operator<=(const TSet& A, const TSet& B) {
    for (int i = 0; i < 4; ++i)
      if (A.FBits[i] & ~B.FBits[i]) return false;
    return true;
  }
  friend constexpr bool operator>=(const TSet& A, const TSet& B) { return B <= A; }

  // Raw access for stored formats: the low 32 bits, or ByteCount bytes (at most 32).
  constexpr uint32_t ToInt() const { return static_cast<uint32_t>(FBits[0]); }
  static constexpr TSet FromInt(uint32_t Bits) {
    TSet S;
    S.FBits[0] = Bits;
    return S;
  }
  constexpr uint64_t ToInt64() const { return FBits[0]; }
  static constexpr TSet FromInt64(uint64_t Bits) {
    TSet S;
    S.FBits[0] = Bits;
    return S;
  }
  void ToBytes(uint8_t* Dest, size_t ByteCount) const {
    for (size_t i = 0; i < ByteCount && i < 32; ++i) Dest[i] = static_cast<uint8_t>(FBits[i / 8] >> (8 * (i % 8)));
  }
  static TSet FromBytes(const uint8_t* Src, size_t ByteCount) {
    TSet S;
    for (size_t i = 0; i < ByteCount && i < 32; ++i) S.FBits[i / 8] |= uint64_t(Src[i]) << (8 * (i % 8));
    return S;
  }
  // The whole range Low..High (inclusive), as Pascal's [Low..High].
  static constexpr TSet Range(E Low, E High) {
    TSet S;
    for (int N = Index(Low), Hi = Index(High); N >= 0 && N <= Hi; ++N) S.Include(static_cast<E>(N));
    return S;
  }

 private:
  static constexpr int Index(E V) {
    // A set of characters covers all 256 byte values, whatever the signedness of char.
    if constexpr (std::is_same_v<E, char>) return static_cast<unsigned char>(V);
    const auto N = static_cast<long long>(V);
    return (N >= 0 && N < MaxValues) ? static_cast<int>(N) : -1;
  }
  uint64_t FBits[4] = {0, 0, 0, 0};
};

// A quick hash of a stretch of text, for telling the lines or blocks of a text that changed
// from those that did not (a comparison of two files, the code explorer's rescans): it runs
// over every line of a big document, so as fast as the bytes can be read. Not keyed: no
// table an outsider fills should be placed by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace klv::classlib {

namespace text_hash_detail {
inline uint64_t Load64(const char* P) {
  uint64_t W;
  std::memcpy(&W, P, 8);
  return W;
}

inline uint64_t Load32(const char* P) {
  uint32_t W;
  std::memcpy(&W, P, 4);
  return W;
}

// A lane takes a word: the multiply carries each bit up over all those above it, then the
// rotation brings the high bits down, where the next multiply carries them up again (a
// multiply alone never moves a bit down, so a change in the high bits of one word and one
// in the next word could cancel).
inline uint64_t Step(uint64_t Lane, uint64_t Word, uint64_t K) {
  const uint64_t X = (Lane + Word) * K;
  return (X << 29) | (X >> 35);
}

// Every bit of X carried to every other.
inline uint64_t Mix(uint64_t X, uint64_t K) {
  X ^= X >> 32;
  X *= K;
  X ^= X >> 29;
  X *= K;
  return X ^ (X >> 32);
}

}  // namespace text_hash_detail

// Sixteen bytes at a time in two independent lanes. The bytes after the last whole sixteen
// are read as the text's last eight (and four), which may overlap bytes already taken: equal
// texts still hash alike, and no call for a few bytes is made.
inline uint64_t TextHash(std::string_view S) {
  constexpr uint64_t K1 = 0x9E3779B97F4A7C15ull, K2 = 0xBF58476D1CE4E5B9ull, K3 = 0x94D049BB133111EBull;
  const char* P = S.data();
  const size_t Size = S.size();
  uint64_t A = Size * K1, B = ~Size;
  if (Size >= 8) {
    size_t N = Size;
    for (; N > 16; P += 16, N -= 16) {
      A = text_hash_detail::Step(A, text_hash_detail::Load64(P), K1);
      B = text_hash_detail::Step(B, text_hash_detail::Load64(P + 8), K2);
    }
    if (N > 8) A = text_hash_detail::Step(A, text_hash_detail::Load64(P), K1);
    B = text_hash_detail::Step(B, text_hash_detail::Load64(P + N - 8), K2);
  } else if (Size >= 4) {
    B = text_hash_detail::Step(B, text_hash_detail::Load32(P) | text_hash_detail::Load32(P + Size - 4) << 32, K2);
  } else if (Size > 0) {
    const auto Byte = [P](size_t I) { return uint64_t(uint8_t(P[I])); };
    B = text_hash_detail::Step(B, Byte(0) | Byte(Size / 2) << 8 | Byte(Size - 1) << 16, K2);
  }
  // Each lane's last word has moved only a few of its bits: one lane is mixed through
  // before the other joins it (else a change in the last word of each could cancel), then
  // the two.
  return text_hash_detail::Mix(A ^ text_hash_detail::Mix(B, K3), K1);
}

}  // namespace klv::classlib

// Numbers in bytes of seven bits each (the high bit: more follow), and signed ones folded so
// that small distances either way take few of them: the packed lists of the code explorer's
// matches and occurrences.
#pragma once

#include <cstdint>
#include <vector>

namespace klv::aids {

inline uint64_t ZigZag(int64_t V) { return (uint64_t(V) << 1) ^ uint64_t(V >> 63); }
inline int64_t UnZigZag(uint64_t V) { return int64_t(V >> 1) ^ -int64_t(V & 1); }

template <class TBytes = std::vector<uint8_t>>
inline void PutVarint(TBytes& Bytes, uint64_t V) {
  while (V >= 0x80) {
    Bytes.push_back(uint8_t(V | 0x80));
    V >>= 7;
  }
  Bytes.push_back(uint8_t(V));
}

// Reads one number at At and moves At past it.
inline uint64_t GetVarint(const uint8_t*& At) {
  uint64_t V = 0;
  for (int Shift = 0;; Shift += 7) {
    const uint8_t B = *At++;
    V |= uint64_t(B & 0x7F) << Shift;
    if (!(B & 0x80)) return V;
  }
}

}  // namespace klv::aids

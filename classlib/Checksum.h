// A checksum that tells a file cut short or damaged from a whole one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace klv::classlib {

// A 64-bit checksum of a byte stream, fed in pieces of any size: four lanes over 8-byte
// words, so a large file is summed at memory speed. It tells a file whose write was cut
// short from the whole one; it is no defence against forgery.
class TChecksum {
 public:
  void Add(const char* P, size_t N) {
    FTotal += N;
    if (FTailLen > 0) {
      const size_t Take = std::min(N, sizeof FTail - FTailLen);
      std::memcpy(FTail + FTailLen, P, Take);
      FTailLen += Take;
      P += Take;
      N -= Take;
      if (FTailLen < sizeof FTail) return;
      Block(FTail);
      FTailLen = 0;
    }
    for (; N >= sizeof FTail; P += sizeof FTail, N -= sizeof FTail) Block(P);
    std::memcpy(FTail, P, N);
    FTailLen = N;
  }
  uint64_t Value() const {
    uint64_t H = FTotal * kP3;
    for (uint64_t L : FLane) H = (H ^ Round(0, L)) * kP1 + kP4;
    for (size_t I = 0; I < FTailLen; ++I) H = (H ^ static_cast<unsigned char>(FTail[I])) * 0x100000001B3ull;
    H ^= H >> 33;
    H *= kP2;
    H ^= H >> 29;
    H *= kP3;
    return H ^ (H >> 32);
  }

 private:
  static constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull,
                            kP4 = 0x85EBCA77C2B2AE63ull;
  static uint64_t Round(uint64_t Acc, uint64_t Word) {
    Acc += Word * kP2;
    Acc = (Acc << 31) | (Acc >> 33);
    return Acc * kP1;
  }
  void Block(const char* P) {
    for (int I = 0; I < 4; ++I) {
      uint64_t W;
      std::memcpy(&W, P + 8 * I, 8);
      FLane[I] = Round(FLane[I], W);
    }
  }
  uint64_t FLane[4] = {kP1 + kP2, kP2, 0, 0 - kP1};
  char FTail[32];
  size_t FTailLen = 0;
  uint64_t FTotal = 0;
};

}  // namespace klv::classlib

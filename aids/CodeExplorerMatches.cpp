#include "aids/CodeExplorerMatches.h"

namespace klv::aids {

namespace {

uint64_t ZigZag(int64_t V) { return (uint64_t(V) << 1) ^ uint64_t(V >> 63); }
int64_t UnZigZag(uint64_t V) { return int64_t(V >> 1) ^ -int64_t(V & 1); }

void Put(std::vector<uint8_t>& Bytes, uint64_t V) {
  while (V >= 0x80) {
    Bytes.push_back(uint8_t(V | 0x80));
    V >>= 7;
  }
  Bytes.push_back(uint8_t(V));
}

uint64_t Get(const uint8_t*& At) {
  uint64_t V = 0;
  for (int Shift = 0;; Shift += 7) {
    const uint8_t B = *At++;
    V |= uint64_t(B & 0x7F) << Shift;
    if (!(B & 0x80)) return V;
  }
}

}  // namespace

TFound TFoundList::TReader::Next() {
  const uint64_t Head = Get(FAt);
  const int64_t P = FLastP + UnZigZag(Head >> 1);
  const int64_t Extent = P + UnZigZag(Get(FAt));
  FLastP = P;
  --FLeft;
  TFound F;
  F.P = int32_t(P);
  F.Extent = uint32_t(Extent);
  F.Yields = uint32_t(Head & 1);
  return F;
}

void TFoundList::push_back(const TFound& F) {
  Put(FBytes, ZigZag(int64_t(F.P) - FLastP) << 1 | F.Yields);
  Put(FBytes, ZigZag(int64_t(F.Extent) - F.P));
  FLastP = F.P;
  ++FCount;
}

void TFoundList::Append(TRun Matches) {
  for (const TFound F : Matches) push_back(F);
}

void TFoundList::EraseFrom(int64_t From) {
  TReader Reader(FBytes.data(), FCount);
  int64_t LastP = 0;
  for (size_t Kept = 0; !Reader.Done(); ++Kept) {
    const uint8_t* Before = Reader.At();
    const TFound F = Reader.Next();
    if (F.P >= From) {
      FBytes.resize(size_t(Before - FBytes.data()));
      FCount = Kept;
      FLastP = LastP;
      return;
    }
    LastP = F.P;
  }
}

size_t YieldingCount(TFoundList::TRun Matches) {
  size_t N = 0;
  for (const TFound F : Matches) N += F.Yields;
  return N;
}

}  // namespace klv::aids

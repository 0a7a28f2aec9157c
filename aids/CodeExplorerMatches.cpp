#include "aids/CodeExplorerMatches.h"

#include "aids/Varint.h"

namespace klv::aids {

TFound TFoundList::TReader::Next() {
  const uint64_t Head = GetVarint(FAt);
  const int64_t P = FLastP + UnZigZag(Head >> 1);
  const int64_t Extent = P + UnZigZag(GetVarint(FAt));
  FLastP = P;
  --FLeft;
  TFound F;
  F.P = int32_t(P);
  F.Extent = uint32_t(Extent);
  F.Yields = uint32_t(Head & 1);
  return F;
}

void TFoundList::push_back(const TFound& F) {
  PutVarint(FBytes, ZigZag(int64_t(F.P) - FLastP) << 1 | F.Yields);
  PutVarint(FBytes, ZigZag(int64_t(F.Extent) - F.P));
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

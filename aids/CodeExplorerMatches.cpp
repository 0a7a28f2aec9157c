/*
 * Packs matches into bytes as differences and decodes them again in order. A match makes sense
 * only after the one before it, so reading begins at the list's start, at a Restart or at a mark,
 * which carries the place to go on from. push_back lays the marks and keeps the counts; cuts and
 * searches choose a stretch by its mark, then decode match by match.
 */
#include "aids/CodeExplorerMatches.h"

#include <algorithm>
#include <cassert>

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
  assert(!FRunEnded);
  if (!FRestarted) {
    // Laid before the match's bytes go in, so it holds the byte they start at and the place they
    // are coded from.
    if (FCount % kMarkEvery == 0) FMarks.push_back({uint32_t(FBytes.size()), int32_t(FLastP), uint32_t(FYields), 0});
    FMarks.back().MaxExtent = std::max<uint32_t>(FMarks.back().MaxExtent, F.Extent);
  }
  // The yielding flag takes the lowest bit: after place 100, a yielding match at 130 with extent
  // 160 gives 30 * 2 * 2 + 1 = 121, then 60, one byte each.
  PutVarint(FBytes, ZigZag(int64_t(F.P) - FLastP) << 1 | F.Yields);
  PutVarint(FBytes, ZigZag(int64_t(F.Extent) - F.P));
  FLastP = F.P;
  ++FCount;
  FYields += F.Yields;
}

void TFoundList::Append(TRun Matches) {
  for (const TFound F : Matches) push_back(F);
}

void TFoundList::AppendRun(const uint8_t* Bytes, size_t Size, size_t Count, size_t Yields, int64_t By, bool ToTheEnd) {
  assert(FRestarted && FLastP == 0 && !FRunEnded);
  if (Count == 0) return;
  TReader Reader(Bytes, Count);
  // An extent of INT32_MAX stays while its place moves, so its coded distance changes and the
  // bytes can't be copied.
  if (By != 0 && ToTheEnd) {
    while (!Reader.Done()) push_back(MovedBy(Reader.Next(), By));
  } else {
    const TFound First = Reader.Next();
    push_back(MovedBy(First, By));
    // FLastP is left at the first match's place, not the last's, so nothing more can be coded
    // after these bytes until a Restart.
    FBytes.insert(FBytes.end(), Reader.At(), Bytes + Size);
    FCount += Count - 1;
    FYields += Yields - First.Yields;
  }
  FRunEnded = true;
}

void TFoundList::EraseFrom(int64_t From) {
  // The stretch the cut falls in: the last whose match before it stands before From (the
  // places rise), read from there.
  size_t Mark = 0;
  if (!FRestarted && !FMarks.empty()) {
    // Strictly before: when equal places straddle two stretches, a mark whose LastP equals From
    // would pass by a match that must go too.
    const auto It = std::partition_point(FMarks.begin() + 1, FMarks.end(),
                                         [From](const TMark& M) { return int64_t(M.LastP) < From; });
    Mark = size_t(It - FMarks.begin()) - 1;
  }
  const bool Marked = !FRestarted && Mark < FMarks.size();
  size_t Kept = Marked ? Mark * kMarkEvery : 0;
  size_t Yields = Marked ? FMarks[Mark].YieldsBefore : 0;
  int64_t LastP = Marked ? FMarks[Mark].LastP : 0;
  TReader Reader(FBytes.data() + (Marked ? FMarks[Mark].Byte : 0), FCount - Kept, LastP);
  uint32_t MaxExtent = 0;
  for (; !Reader.Done(); ++Kept) {
    const uint8_t* Before = Reader.At();
    const TFound F = Reader.Next();
    if (F.P >= From) {
      FBytes.resize(size_t(Before - FBytes.data()));
      FCount = Kept;
      FYields = Yields;
      FLastP = LastP;
      if (Marked) {
        // (A stretch left empty goes: the next match begins it again.)
        FMarks.resize(Kept % kMarkEvery == 0 ? Mark : Mark + 1);
        // The cut may have taken the match with the furthest extent, so the maximum becomes that
        // of the matches kept.
        if (!FMarks.empty() && Kept % kMarkEvery != 0) FMarks.back().MaxExtent = MaxExtent;
      }
      return;
    }
    LastP = F.P;
    Yields += F.Yields;
    MaxExtent = std::max<uint32_t>(MaxExtent, F.Extent);
  }
}

bool TFoundList::FirstReaching(int64_t Changed, TFound& Found) const {
  size_t Mark = 0;
  // Extents need not rise as places do, so the marks are walked in order rather than searched by
  // halves.
  if (!FRestarted)
    while (Mark < FMarks.size() && int64_t(FMarks[Mark].MaxExtent) <= Changed) ++Mark;
  const bool Marked = !FRestarted && Mark < FMarks.size();
  if (!FRestarted && !Marked) return false;
  const size_t Skipped = Marked ? Mark * kMarkEvery : 0;
  TReader Reader(FBytes.data() + (Marked ? FMarks[Mark].Byte : 0), FCount - Skipped, Marked ? FMarks[Mark].LastP : 0);
  while (!Reader.Done()) {
    const TFound F = Reader.Next();
    if (int64_t(F.Extent) > Changed) {
      Found = F;
      return true;
    }
  }
  return false;
}

bool TFoundList::SkipNotReaching(int64_t Changed, size_t& Read, TReader& Reader) const {
  if (FRestarted) return false;
  size_t Mark = Read / kMarkEvery;
  while (Mark < FMarks.size() && int64_t(FMarks[Mark].MaxExtent) <= Changed) ++Mark;
  // With Read at 300 the walk begins at stretch 1: if that reaches past Changed, its start, 256,
  // is already behind and the reader stays; if stretch 2 is the first to, the reader jumps to 512.
  if (Mark * kMarkEvery <= Read) return false;
  if (Mark == FMarks.size()) {
    Read = FCount;
    Reader = TReader(FBytes.data() + FBytes.size(), 0);
    return true;
  }
  Read = Mark * kMarkEvery;
  Reader = TReader(FBytes.data() + FMarks[Mark].Byte, FCount - Read, FMarks[Mark].LastP);
  return true;
}

TFoundList::TRun TFoundList::RunFrom(int64_t From) const {
  if (FRestarted || FMarks.empty()) return All();
  // Leaving the first mark out of the search means there is one to step back to, even for From 0.
  const auto It = std::partition_point(FMarks.begin() + 1, FMarks.end(),
                                       [From](const TMark& M) { return int64_t(M.LastP) < From; });
  const size_t Mark = size_t(It - FMarks.begin()) - 1;
  return TRun(FBytes.data() + FMarks[Mark].Byte, FCount - Mark * kMarkEvery, FMarks[Mark].LastP);
}

uint32_t FurthestExtent(TFoundList::TRun Matches) {
  uint32_t Most = 0;
  for (const TFound F : Matches) Most = std::max<uint32_t>(Most, F.Extent);
  return Most;
}

size_t YieldingCount(TFoundList::TRun Matches) {
  size_t N = 0;
  for (const TFound F : Matches) N += F.Yields;
  return N;
}

}  // namespace klv::aids

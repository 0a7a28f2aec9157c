// The matches a code-explorer scan keeps for the next scan of the same document, packed:
// a big document has millions of them, and at eight bytes each they were the largest
// thing the scanner held between scans after its findings. Each match is coded as the
// distance from the one before it and its extent past its place, in bytes of seven bits
// each; a pass's matches are a few dozen bytes apart and read a few dozen, so a match
// takes two or three bytes. The list is read front to back, but every 256 matches it keeps
// a mark (the byte, the place before, the yielding matches before and the furthest extent
// so far), so that a rescan finds the first match past a change and cuts the list there,
// and the watch of a copy passes by the stretches that read nothing near it, without reading
// it whole.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "aids/TextPages.h"

namespace klv::aids {

// A match of a pass: where it is, one past the last byte its finding read (INT32_MAX: to
// the end of the text) and whether it yields an entry. Offsets are 32-bit throughout the
// scan.
struct TFound {
  int32_t P = 0;
  uint32_t Extent : 31 = 0;
  uint32_t Yields : 1 = 0;
  friend bool operator==(const TFound& A, const TFound& B) {
    return A.P == B.P && A.Extent == B.Extent && A.Yields == B.Yields;
  }
};

class TFoundList {
 public:
  // Reads Count matches coded from byte At on (At must be where a run began: the list's
  // start or a Restart).
  class TReader {
   public:
    TReader(const uint8_t* At, size_t Count, int64_t LastP = 0) : FAt(At), FLeft(Count), FLastP(LastP) {}
    bool Done() const { return FLeft == 0; }
    TFound Next();
    // The byte the next match is coded at.
    const uint8_t* At() const { return FAt; }

   private:
    const uint8_t* FAt;
    size_t FLeft;
    int64_t FLastP;
  };
  // A run of matches, for range-for (the matches come by value).
  class TRun {
   public:
    TRun(const uint8_t* At, size_t Count, int64_t LastP = 0) : FAt(At), FCount(Count), FLastP(LastP) {}
    class iterator {
     public:
      iterator(const uint8_t* At, size_t Count, int64_t LastP = 0) : FReader(At, Count, LastP), FLeft(Count) {
        if (FLeft) FNow = FReader.Next();
      }
      TFound operator*() const { return FNow; }
      iterator& operator++() {
        if (--FLeft) FNow = FReader.Next();
        return *this;
      }
      friend bool operator==(const iterator& A, const iterator& B) { return A.FLeft == B.FLeft; }

     private:
      TReader FReader;
      size_t FLeft;
      TFound FNow;
    };
    iterator begin() const { return {FAt, FCount, FLastP}; }
    iterator end() const { return {FAt, 0}; }
    size_t size() const { return FCount; }

   private:
    const uint8_t* FAt;
    size_t FCount;
    int64_t FLastP;
  };

  void push_back(const TFound& F);
  // The next match is coded from place 0, so that a run from here reads alone; gives the
  // byte it starts at.
  size_t Restart() {
    FLastP = 0;
    FRestarted = true;
    FRunEnded = false;
    std::vector<TMark>().swap(FMarks);
    return FBytes.size();
  }
  // Count matches from byte At (a Restart's) on.
  TRun Run(size_t At, size_t Count) const { return {FBytes.data() + At, Count}; }
  TRun All() const { return {FBytes.data(), FCount}; }
  TReader Reader() const { return {FBytes.data(), FCount}; }
  TRun::iterator begin() const { return All().begin(); }
  TRun::iterator end() const { return All().end(); }
  // Appends a run read from another list (or this one's, before a Restart).
  void Append(TRun Matches);
  // Right after a Restart, appends the run of Count matches (Yields of them yielding) coded
  // in the Size bytes at Bytes (a run of a list of runs), each By bytes further, and ends the
  // run (the next match must follow a Restart). Only the first match is coded anew: the
  // others are coded from the one before them and their extents from their places, so their
  // bytes are copied as they stand, unless one reads to the end (ToTheEnd) and moves.
  void AppendRun(const uint8_t* Bytes, size_t Size, size_t Count, size_t Yields, int64_t By, bool ToTheEnd);
  const uint8_t* Data() const { return FBytes.data(); }
  // Drops the matches from the first whose place is From or more on (the list must have
  // no Restart: its places then rise).
  void EraseFrom(int64_t From);
  // The first match that reads past Changed (its extent beyond it); false when none does.
  bool FirstReaching(int64_t Changed, TFound& Found) const;
  // A reader of the list that has read Read matches passes by the stretches of matches
  // after them none of which reads past Changed: true when it did (Reader then reads from
  // the first match after them, Read counting those passed by). The list must have no
  // Restart.
  bool SkipNotReaching(int64_t Changed, size_t& Read, TReader& Reader) const;
  // The matches from some before the first whose place is From or more to the end (the
  // list must have no Restart); the caller passes by those before From.
  TRun RunFrom(int64_t From) const;
  // How many of the matches yield an entry.
  size_t Yielding() const { return FYields; }
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  size_t Bytes() const { return FBytes.size(); }
  size_t Capacity() const { return FBytes.capacity(); }
  void reserve(size_t Bytes) { FBytes.reserve(Bytes); }
  void clear() {
    FBytes.clear();
    FMarks.clear();
    FCount = FYields = 0;
    FLastP = 0;
    FRestarted = false;
    FRunEnded = false;
  }
  // Frees its storage too.
  void Release() {
    TBytes().swap(FBytes);
    std::vector<TMark>().swap(FMarks);
    FCount = FYields = 0;
    FLastP = 0;
    FRestarted = false;
    FRunEnded = false;
  }
  void swap(TFoundList& Other) noexcept {
    FBytes.swap(Other.FBytes);
    FMarks.swap(Other.FMarks);
    std::swap(FCount, Other.FCount);
    std::swap(FYields, Other.FYields);
    std::swap(FLastP, Other.FLastP);
    std::swap(FRestarted, Other.FRestarted);
    std::swap(FRunEnded, Other.FRunEnded);
  }

 private:
  // Where each stretch of kMarkEvery matches begins, so that a rescan that changed the end
  // of a big document finds where it changed without reading millions of matches: the byte,
  // the place of the match before it (0 for the first), the yielding matches before it, and
  // the furthest extent in the stretch. Sixteen bytes a stretch; none in a list of runs.
  struct TMark {
    uint32_t Byte;
    int32_t LastP;
    uint32_t YieldsBefore;
    uint32_t MaxExtent;
  };
  static constexpr size_t kMarkEvery = 256;
  // (A big document's lists are tens of megabytes, made anew at each rescan: in big pages.)
  using TBytes = std::vector<uint8_t, TBigPageAllocator<uint8_t>>;
  TBytes FBytes;
  std::vector<TMark> FMarks;
  size_t FCount = 0;
  size_t FYields = 0;
  int64_t FLastP = 0;
  bool FRestarted = false;
  bool FRunEnded = false;  // an AppendRun ended the run: a Restart must come first
};

// A match By bytes further (an edit before it moved it); one that read to the end still does.
inline TFound MovedBy(TFound F, int64_t By) {
  F.P = int32_t(F.P + By);
  if (F.Extent != uint32_t(INT32_MAX)) F.Extent = uint32_t(F.Extent + By);
  return F;
}

// How many matches of Matches yield an entry.
size_t YieldingCount(TFoundList::TRun Matches);
// The furthest extent of Matches (0: none).
uint32_t FurthestExtent(TFoundList::TRun Matches);

}  // namespace klv::aids

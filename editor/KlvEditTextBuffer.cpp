#include "editor/KlvEditTextBuffer.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/SafeSave.h"
#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "platform/SessionEnd.h"

KLV_CLASS_IMPL(EKlvEditStringList)

KLV_CLASS_IMPL(TKlvEditStringList)

namespace {

// Bytes A and B share at their start / at their end, compared a block at a time.
size_t CommonPrefix(std::string_view A, std::string_view B) {
  constexpr size_t Block = 4096;
  const size_t N = std::min(A.size(), B.size());
  size_t I = 0;
  while (I + Block <= N && std::memcmp(A.data() + I, B.data() + I, Block) == 0) I += Block;
  while (I < N && A[I] == B[I]) ++I;
  return I;
}

size_t CommonSuffix(std::string_view A, std::string_view B) {
  constexpr size_t Block = 4096;
  const size_t N = std::min(A.size(), B.size());
  size_t I = 0;
  while (I + Block <= N && std::memcmp(A.data() + A.size() - I - Block, B.data() + B.size() - I - Block, Block) == 0)
    I += Block;
  while (I < N && A[A.size() - 1 - I] == B[B.size() - 1 - I]) ++I;
  return I;
}

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr const char* SCapacityBelowCount = "Stringlist capacity cannot be smaller than count";

// Runs Body between BeginUpdate and EndUpdate; the pair is closed also on failure.
template <class F>
void WithUpdate(TStrings& L, F&& Body) {
  TUpdateScope Update(&L);
  Body();
}

using klv::editor::AllocBig;
using klv::editor::FreeBig;
using klv::editor::ReallocBig;

// Bit i of LF / CR tells whether byte i of a 64-byte block is a line feed / carriage
// return. The block is read whole; a shorter tail is copied into a padded block first.
struct TBreakMasks {
  uint64_t LF, CR;
};

[[gnu::always_inline]] inline TBreakMasks Masks64(const char* P) {
#if defined(__SSE2__)
  const __m128i NL = _mm_set1_epi8('\n'), CR = _mm_set1_epi8('\r');
  // Written out: a loop here is not unrolled, and its shifts by a variable cost.
  const __m128i V0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
  const __m128i V1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16));
  const __m128i V2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 32));
  const __m128i V3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 48));
  auto Bits = [](__m128i V, __m128i C) {
    return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(V, C)))};
  };
  const uint64_t Lf = Bits(V0, NL) | Bits(V1, NL) << 16 | Bits(V2, NL) << 32 | Bits(V3, NL) << 48;
  const uint64_t Cr = Bits(V0, CR) | Bits(V1, CR) << 16 | Bits(V2, CR) << 32 | Bits(V3, CR) << 48;
  return {Lf, Cr};
#else
  uint64_t Lf = 0, Cr = 0;
  for (int I = 0; I < 64; ++I) {
    Lf |= uint64_t{P[I] == '\n'} << I;
    Cr |= uint64_t{P[I] == '\r'} << I;
  }
  return {Lf, Cr};
#endif
}

// The slots a loaded list gets: a quarter more than its lines, so that the first edits
// after a load move no array (a large array's growth remaps huge pages, which takes
// long). Slots not yet used are address space only: no page of them is touched.
size_t LoadCapacity(size_t Lines) { return Lines == 0 ? 0 : std::min<size_t>(kMaxInt, Lines + Lines / 4 + 16); }

[[noreturn]] void TooManyLines();

// Texts from this size on are read and split on two threads.
constexpr size_t kParallelLoad = size_t{32} << 20;

// Maps the pages of a large block ahead of the reads that fill it, on a further thread:
// the kernel clears each new page before first use, which otherwise costs the reading
// thread about as long as the read itself. Mapping does not change what a page holds,
// so it may overlap the reads; a read that gets ahead finds the pages as before.

class TPrefault {
 public:
  TPrefault(char* Block, size_t Size) {
#if defined(MADV_POPULATE_WRITE)
    if (Size < kParallelLoad) return;
    // madvise wants a page-aligned start: the page holding the block's first byte.
    const uintptr_t First = reinterpret_cast<uintptr_t>(Block) & ~uintptr_t{4095};
    const uintptr_t End = reinterpret_cast<uintptr_t>(Block) + Size;
    FThread = std::jthread([First, End](std::stop_token Stop) {
      for (uintptr_t P = First; P < End && !Stop.stop_requested(); P += kStep)
        if (madvise(reinterpret_cast<void*>(P), std::min<uintptr_t>(kStep, End - P), MADV_POPULATE_WRITE) != 0) return;
    });
#else
    (void)Block;
    (void)Size;
#endif
  }

 private:
  static constexpr size_t kStep = size_t{2} << 20;
  std::jthread FThread;  // stopped and joined before the block can go
};

// Splits Data[0, N) into line records as the bytes arrive: Feed(Have) takes the 64-byte
// blocks of which every byte and the byte after it are in, Finish the rest. A line runs
// up to the next CR or LF; CR LF is one break, a lone CR or LF is one, and LF CR is two
// (with an empty line between). A final break ends the last line. The records go to an
// array that grows as it fills (a large array grows by remapping, not by copying); an
// empty line gets no text pointer. Each line's end is noted as runs of lines that end
// alike: a file with one kind of end makes one run, whatever its size.
class TRecordSplitter {
 public:
  TRecordSplitter(const char* Data, size_t N) : FData(Data), FN(N) {}
  ~TRecordSplitter() { FreeBig(FRecords); }
  TRecordSplitter(const TRecordSplitter&) = delete;
  TRecordSplitter& operator=(const TRecordSplitter&) = delete;

  void Feed(size_t Have) {
    if (Have == 0) return;
    const size_t Limit = Have >= FN ? FN : Have - 1;
    if (FCap == 0) Guess(Limit);
    // The hot state in locals, so that the record stores need not write it back.
    const char* const D = FData;
    const size_t N = FN;
    size_t Start = FLineStart, Off = FDone;
    TKlvEditStringRec* Out = FRecords + FLines;
    TKlvEditStringRec* End = FRecords + FCap;
    uint64_t AnyLF = 0, AnyCR = 0;
    size_t Empty = 0;
    uint8_t Last = FLastBreak;
    for (; Off + 64 <= Limit; Off += 64) {
      const TBreakMasks M = Masks64(D + Off);
      AnyLF |= M.LF;
      AnyCR |= M.CR;
      for (uint64_t B = M.LF | M.CR; B != 0; B &= B - 1) {
        const size_t At = Off + static_cast<size_t>(__builtin_ctzll(B));
        if (At < Start) continue;  // the LF of a CR LF already taken
        if (Out == End) {
          FLines = static_cast<size_t>(Out - FRecords);
          Grow();
          Out = FRecords + FLines;
          End = FRecords + FCap;
        }
        const size_t Len = At - Start;
        const uint8_t Kind = D[At] == '\n' ? lbsLF : (At + 1 < N && D[At + 1] == '\n') ? lbsCRLF : lbsCR;
        if (Kind != Last) {
          Last = Kind;
          Runs.push_back({static_cast<size_t>(Out - FRecords), Kind});
        }
        *Out++ = TKlvEditStringRec{Len != 0 ? D + Start : nullptr, static_cast<int32_t>(Len)};
        Empty += Len == 0;
        Start = Kind == lbsCRLF ? At + 2 : At + 1;
      }
    }
    FLastBreak = Last;
    FLines = static_cast<size_t>(Out - FRecords);
    FEmpty += Empty;
    FLineStart = Start;
    FDone = Off;
    SawLF |= AnyLF != 0;
    SawCR |= AnyCR != 0;
  }
  void Finish() {
    Feed(FN);
    // Fewer than 64 bytes are left: byte by byte.
    for (size_t At = FDone; At < FN; ++At) {
      const char Ch = FData[At];
      if (Ch != '\r' && Ch != '\n') continue;
      (Ch == '\n' ? SawLF : SawCR) = true;
      if (At < FLineStart) continue;
      const uint8_t Kind = Ch == '\n' ? lbsLF : (At + 1 < FN && FData[At + 1] == '\n') ? lbsCRLF : lbsCR;
      if (Kind != FLastBreak) {
        FLastBreak = Kind;
        Runs.push_back({FLines, Kind});
      }
      Add(FData + FLineStart, At - FLineStart);
      FLineStart = Kind == lbsCRLF ? At + 2 : At + 1;
    }
    FDone = FN;
    FBroken = FLines;
    if (FLineStart < FN) Add(FData + FLineStart, FN - FLineStart);
  }
  // The style most lines end with (a tie goes to CR LF, then LF; CR LF when none ends).
  TKlvLineBreakStyle Dominant() const {
    size_t Count[3] = {0, 0, 0};
    for (size_t R = 0; R < Runs.size(); ++R)
      Count[Runs[R].Kind] += (R + 1 < Runs.size() ? Runs[R + 1].First : FBroken) - Runs[R].First;
    if (Count[lbsCRLF] >= Count[lbsLF] && Count[lbsCRLF] >= Count[lbsCR]) return lbsCRLF;
    return Count[lbsLF] >= Count[lbsCR] ? lbsLF : lbsCR;
  }
  // Marks in Flags the end of every line that ends otherwise than Style.
  void MarkOwnBreaks(TKlvLineFlags* Flags, TKlvLineBreakStyle Style) const {
    for (size_t R = 0; R < Runs.size(); ++R) {
      if (Runs[R].Kind == Style) continue;
      const size_t End = R + 1 < Runs.size() ? Runs[R + 1].First : FBroken;
      for (size_t L = Runs[R].First; L < End; ++L) Flags[L].SetBreakCode(static_cast<uint8_t>(Runs[R].Kind + 1));
    }
  }
  void Add(const char* Text, size_t Length) {
    if (FLines == FCap) Grow();
    FRecords[FLines++] = TKlvEditStringRec{Length != 0 ? Text : nullptr, static_cast<int32_t>(Length)};
    FEmpty += Length == 0;
  }
  // Resizes the array to Slots records (at least the lines); a failed shrink keeps it. An
  // array that holds them with less than a fifth to spare stays as it is.
  void Fit(size_t Slots) {
    if (Slots == 0) {
      FreeBig(FRecords);
      FRecords = nullptr;
      FCap = 0;
      return;
    }
    if (FCap >= Slots && FCap - Slots <= FCap / 5) return;
    if (void* P = std::realloc(FRecords, Slots * sizeof(TKlvEditStringRec))) {
      FRecords = static_cast<TKlvEditStringRec*>(P);
      FCap = Slots;
    } else if (Slots > FCap) {
      throw std::bad_alloc();
    }
  }
  // The slots past the lines hold nothing yet: the part of them the last huge page in
  // use brought in goes back.
  void TrimTail() {
    klv::editor::TrimBig(FRecords, FCap * sizeof(TKlvEditStringRec), FLines * sizeof(TKlvEditStringRec));
  }
  TKlvEditStringRec* Release() { return std::exchange(FRecords, nullptr); }
  size_t Lines() const { return FLines; }
  size_t LinesInBlock() const { return FLines - FEmpty; }

  bool SawCR = false, SawLF = false;
  // From line First on, the lines end with Kind (up to the next run, or the last line
  // that ends with a break).
  struct TBreakRun {
    size_t First;
    uint8_t Kind;
  };
  std::vector<TBreakRun> Runs;

 private:
  // The first array's size: the breaks in the first bytes in (Limit of them, at most a
  // megabyte, counted 64 at a time) scaled to the whole text, with the slack a loaded list
  // keeps. In the usual file the array then neither grows nor shrinks, and the array of an
  // earlier load of the same file, kept, fits again: the load touches no fresh page for
  // it. A guess too small grows by half at a time.
  void Guess(size_t Limit) {
    const size_t Sample = std::min<size_t>(Limit, size_t{1} << 20) & ~size_t{63};
    size_t LF = 0, CR = 0;
    for (size_t Off = 0; Off < Sample; Off += 64) {
      const TBreakMasks M = Masks64(FData + Off);
      LF += static_cast<size_t>(__builtin_popcountll(M.LF));
      CR += static_cast<size_t>(__builtin_popcountll(M.CR));
    }
    const size_t Breaks = std::max(LF, CR);  // CR LF counts once
    // At most a record per 16 bytes of text: a head of short lines before long ones would
    // otherwise ask for address space of many times the text's size, which may be refused.
    FFirstCap = Sample == 0 ? 64 : std::min(LoadCapacity(Breaks * (FN / Sample) + Breaks + 64), FN / 16 + 64);
  }
  void Grow() {
    if (FLines >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) TooManyLines();
    const size_t NewCap = std::min<size_t>(std::numeric_limits<int32_t>::max(),
                                           FCap == 0 ? FFirstCap : std::max<size_t>(FCap + FCap / 2, 64));
    // The first array may be a block kept from an earlier load; a large array grows by
    // remapping its pages, not by copying them.
    void* P = ReallocBig(FRecords, NewCap * sizeof(TKlvEditStringRec));
    if (P == nullptr) throw std::bad_alloc();
    FRecords = static_cast<TKlvEditStringRec*>(P);
    FCap = NewCap;
  }

  const char* FData;
  size_t FN;
  size_t FDone = 0, FLineStart = 0;
  TKlvEditStringRec* FRecords = nullptr;
  size_t FLines = 0, FCap = 0, FEmpty = 0;
  size_t FFirstCap = 64;
  uint8_t FLastBreak = 0xFF;  // the kind of the last run
  size_t FBroken = 0;         // lines that end with a break
};

// Reads N bytes into Data a piece at a time and splits each piece once it is in. A large
// text is split on a second thread while the reading thread reads on (and the block's
// pages are mapped on a third), so that the load takes about as long as the read. A
// failure on either side stops both and passes up from here.
void ReadAndSplit(TStream* Stream, char* Data, size_t N, TRecordSplitter& Split) {
  if (N < kParallelLoad) {
    constexpr size_t Piece = size_t{4} << 20;
    for (size_t Have = 0; Have < N;) {
      const size_t Want = std::min(Piece, N - Have);
      Stream->ReadBuffer(Data + Have, static_cast<int32_t>(Want));
      Have += Want;
      Split.Feed(Have);
      klv::platform::ServeSessionEnd();  // the list is still as it was
    }
    return;
  }
  TPrefault Prefault(Data, N);
  // The bytes read so far; the high bit stops the splitter.
  constexpr uint64_t Abort = uint64_t{1} << 62;
  std::atomic<uint64_t> Have{0};
  std::atomic<bool> SplitFailed{false};
  std::exception_ptr Failure;
  std::jthread Splitter([&] {
    try {
      for (uint64_t Seen = 0; Seen < N;) {
        Have.wait(Seen, std::memory_order_acquire);
        const uint64_t Now = Have.load(std::memory_order_acquire);
        if (Now & Abort) return;
        Split.Feed(static_cast<size_t>(Now));
        Seen = Now;
      }
    } catch (...) {
      // Handed to the reading thread, which raises it.
      Failure = std::current_exception();
      SplitFailed.store(true);
    }
  });
  TScopeExit Stop([&] {
    Have.fetch_or(Abort, std::memory_order_release);
    Have.notify_one();
  });
  // Small pieces: the splitter starts early and ends soon after the last read.
  constexpr size_t Piece = size_t{512} << 10;
  for (size_t Got = 0; Got < N && !SplitFailed.load();) {
    const size_t Want = std::min(Piece, N - Got);
    Stream->ReadBuffer(Data + Got, static_cast<int32_t>(Want));
    Got += Want;
    Have.store(Got, std::memory_order_release);
    Have.notify_one();
    // A gigabyte takes a second or more: the end of the session is served meanwhile, the
    // list still as it was.
    klv::platform::ServeSessionEnd();
  }
  Splitter.join();
  Stop.Dismiss();
  if (Failure) std::rethrow_exception(Failure);
}

[[noreturn]] void TooManyLines() {
  throw EKlvEditStringList("The text has too many lines to load (at most " + std::to_string(kMaxInt) + ")");
}

int32_t BreakLength(TKlvLineBreakStyle S) { return S == lbsCRLF ? 2 : 1; }

char* AppendBreak(char* P, TKlvLineBreakStyle S) {
  if (S != lbsLF) *P++ = '\r';
  if (S != lbsCR) *P++ = '\n';
  return P;
}

}  // namespace

// --- TKlvEditStringList ------------------------------------------------------

static_assert(sizeof(TKlvEditStringRec) == 12 && alignof(TKlvEditStringRec) == 4, "a line record is 12 bytes");

namespace {

constexpr TKlvLineFlags FreshFlags() {
  TKlvLineFlags F;
  F.Include(lfLengthUnknown);
  return F;
}

// Resizes one of the per-line arrays to Count slots. A failed growth throws and leaves
// the array as it was; a failed shrink keeps the larger block, which serves as well.
template <class T>
void ResizeArray(T*& A, int32_t OldCount, int32_t Count) {
  if (Count == 0) {
    FreeBig(A);
    A = nullptr;
    return;
  }
  const size_t Bytes = static_cast<size_t>(Count) * sizeof(T);
  void* P = ReallocBig(A, Bytes);
  if (P == nullptr) {
    if (Count > OldCount) throw std::bad_alloc();
    return;
  }
  A = static_cast<T*>(P);
}

template <class T>
void MoveSlots(T* A, int32_t To, int32_t From, int32_t Count) {
  if (A != nullptr && Count > 0)
    std::memmove(static_cast<void*>(A + To), A + From, static_cast<size_t>(Count) * sizeof(T));
}

template <class T>
void FreeArray(T*& A) {
  FreeBig(A);
  A = nullptr;
}

}  // namespace

namespace {
// Shared by every list, so that no two lists ever hold the same stamp.
std::atomic<uint64_t> LastTextStamp{0};
}  // namespace

TKlvEditStringList::TKlvEditStringList() : FTextStamp(++LastTextStamp) { SetTabWidth(8); }

void TKlvEditStringList::TextChanged(int32_t FromLine, int32_t LinesAfter) {
  FChangeMarks[FChangeMarkCount % kChangeMarks] =
      TChangeMark{FTextStamp, std::max(FromLine, 0), std::clamp(LinesAfter, 0, FCount)};
  ++FChangeMarkCount;
  FTextStamp = ++LastTextStamp;
}

namespace {

// The least of one field of the changes since Stamp, the newest first up to the one that
// changed Stamp (a ring of MarkCount so far): Count when Stamp is the text's own, 0 when it
// is not among them.
template <class TMarks, class TField>
int32_t LeastSince(const TMarks& Marks, size_t MarkCount, uint64_t Stamp, uint64_t Now, int32_t Count, TField Field) {
  if (Stamp == Now) return Count;
  int32_t Least = Count;
  for (size_t K = 1; K <= std::min(MarkCount, Marks.size()); ++K) {
    const auto& M = Marks[(MarkCount - K) % Marks.size()];
    Least = std::min(Least, M.*Field);
    if (M.Before == Stamp) return Least;
  }
  return 0;
}

}  // namespace

int32_t TKlvEditStringList::LinesSameAtEndSince(uint64_t Stamp) const {
  // Each change left its last lines alone, and those are the last lines of the lists after
  // it too, whatever later changes before them inserted or deleted.
  return LeastSince(FChangeMarks, FChangeMarkCount, Stamp, FTextStamp, FCount, &TChangeMark::LinesAfter);
}

int32_t TKlvEditStringList::FirstLineChangedSince(uint64_t Stamp) const {
  return LeastSince(FChangeMarks, FChangeMarkCount, Stamp, FTextStamp, FCount, &TChangeMark::FromLine);
}

TKlvEditStringList::~TKlvEditStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  ReleaseRecords(0, FCount);
  FreeArray(FList);
  FreeArray(FFlags);
  FreeArray(FNarrowRanges);
  FreeArray(FRanges);
  FreeArray(FWideRanges);
  FreeArray(FObjects);
}

void TKlvEditStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= FCount) throw EKlvEditStringList(SStringListIndexError, {Index});
}

TKlvEditStringList::TSharedBlock* TKlvEditStringList::BlockOf(const char* P) const {
  const auto At = reinterpret_cast<uintptr_t>(P);
  // Few blocks: the first (the load's) is looked at before any search.
  auto It = std::upper_bound(FBlocks.begin(), FBlocks.end(), At,
                             [](uintptr_t A, const TSharedBlock& B) { return A < B.Begin; });
  if (It == FBlocks.begin()) return nullptr;
  --It;
  return At - It->Begin < It->Size ? &*It : nullptr;
}

void TKlvEditStringList::AddBlock(std::unique_ptr<char, klv::editor::TFreeDeleter> Block, size_t Size, int64_t Users) {
  TSharedBlock B;
  B.Begin = reinterpret_cast<uintptr_t>(Block.get());
  B.Size = Size;
  B.Users = Users;
  B.Data = std::move(Block);
  auto It = std::upper_bound(FBlocks.begin(), FBlocks.end(), B.Begin,
                             [](uintptr_t A, const TSharedBlock& X) { return A < X.Begin; });
  FBlocks.insert(It, std::move(B));
}

void TKlvEditStringList::DropUser(TSharedBlock* B) {
  if (--B->Users == 0) FBlocks.erase(FBlocks.begin() + (B - FBlocks.data()));  // its last line went
}

void TKlvEditStringList::ShareBlock(std::unique_ptr<char, klv::editor::TFreeDeleter> Block, size_t Size) {
  if (Block == nullptr || Size == 0) return;
  AddBlock(std::move(Block), Size, 1);
}

void TKlvEditStringList::UnpinBlock(const char* Block) {
  if (TSharedBlock* B = Block != nullptr ? BlockOf(Block) : nullptr) DropUser(B);
}

bool TKlvEditStringList::CanSwapLines(const TKlvEditStringList& Other) const {
  auto Loading = [](const TKlvEditStringList& L) { return L.FPendingLoad.Count != 0 || L.FPendingLoad.Reporting; };
  return &Other != this && !Loading(*this) && !Loading(Other);
}

void TKlvEditStringList::SwapLines(TKlvEditStringList& Other) {
  const int32_t OwnTab = FTabWidth, OtherTab = Other.FTabWidth;
  using std::swap;
  swap(FList, Other.FList);
  swap(FFlags, Other.FFlags);
  swap(FNarrowRanges, Other.FNarrowRanges);
  swap(FRanges, Other.FRanges);
  swap(FWideRanges, Other.FWideRanges);
  swap(FObjects, Other.FObjects);
  swap(FHeads, Other.FHeads);
  swap(FChunkShift, Other.FChunkShift);
  swap(FRotated, Other.FRotated);
  swap(FCount, Other.FCount);
  swap(FCapacity, Other.FCapacity);
  swap(FTextStamp, Other.FTextStamp);
  swap(FChangeMarks, Other.FChangeMarks);
  swap(FChangeMarkCount, Other.FChangeMarkCount);
  swap(FBlockStarts, Other.FBlockStarts);
  swap(FBlockShifts, Other.FBlockShifts);
  swap(FBlockStartsValid, Other.FBlockStartsValid);
  swap(FShiftsPending, Other.FShiftsPending);
  swap(FIndexOfLongestLine, Other.FIndexOfLongestLine);
  swap(FLongestBound, Other.FLongestBound);
  swap(FMeasureNext, Other.FMeasureNext);
  swap(FMeasuredLongest, Other.FMeasuredLongest);
  swap(FBlocks, Other.FBlocks);
  // The measured lengths came with the lines: measured again where the width differs.
  swap(FTabWidth, Other.FTabWidth);
  swap(FConvertTabsProc, Other.FConvertTabsProc);
  SetTabWidth(OwnTab);
  Other.SetTabWidth(OtherTab);
  // Each list keeps its style; lines that came from a list of another style keep the ends
  // they had (in practice both lists have the same style, and this costs nothing).
  if (FLineBreakStyle != Other.FLineBreakStyle) {
    RestyleBreaks(Other.FLineBreakStyle);
    Other.RestyleBreaks(FLineBreakStyle);
  }
  FPutChange = TPutChange();
  Other.FPutChange = TPutChange();
}

void TKlvEditStringList::RestyleBreaks(TKlvLineBreakStyle From) {
  for (int32_t I = 0; I < FCount; ++I) {
    TKlvLineFlags& F = FFlags[I];
    const uint8_t Code = F.BreakCode();
    const TKlvLineBreakStyle Kind = Code == 0 ? From : static_cast<TKlvLineBreakStyle>(Code - 1);
    F.SetBreakCode(Kind == FLineBreakStyle ? 0 : static_cast<uint8_t>(Kind + 1));
  }
}

bool TKlvEditStringList::ExchangeLines(TKlvEditStringList& Other) {
  if (!CanSwapLines(Other)) return false;
  const int32_t Before = FCount, After = Other.FCount;
  WithUpdate(*this, [&] {
    SwapLines(Other);
    const int32_t Common = std::min(Before, After);
    if (Common > 0) OnPut(this, 0, Common);
    if (After > Before) OnInserted(this, Before, After - Before);
    if (Before > After) OnDeleted(this, After, Before - After);
  });
  return true;
}

bool TKlvEditStringList::ExchangeLinesQuietly(TKlvEditStringList& Other) {
  if (FTabWidth != Other.FTabWidth || !CanSwapLines(Other)) return false;
  SwapLines(Other);
  return true;
}

std::unique_ptr<char, klv::editor::TFreeDeleter> TKlvEditStringList::DetachBlock(int32_t Index, int32_t Count,
                                                                                 std::vector<uint32_t>& Ends,
                                                                                 size_t& Bytes, size_t& Cap) {
  if (FBlocks.empty() || Index < 0 || Count <= 0 || int64_t{Index} + Count > FCount) return nullptr;
  TSharedBlock* B = nullptr;
  const size_t Mark = Ends.size();
  uintptr_t At = 0;
  int64_t Users = 0;
  for (int32_t I = Index; I < Index + Count; ++I) {
    const TKlvEditStringRec& R = Rec(I);
    if (R.FLength != 0) {
      if (B == nullptr) {
        B = BlockOf(R.FText);
        if (B == nullptr || reinterpret_cast<uintptr_t>(R.FText) != B->Begin) break;
        At = B->Begin;
      }
      if (reinterpret_cast<uintptr_t>(R.FText) != At) {
        B = nullptr;
        break;
      }
      At += size_t(R.FLength);
      ++Users;
    }
    Ends.push_back(static_cast<uint32_t>(At - (B != nullptr ? B->Begin : 0)));
  }
  if (B == nullptr || B->Users != Users) {
    Ends.resize(Mark);
    return nullptr;
  }
  Bytes = size_t(At - B->Begin);
  Cap = B->Size;
  std::unique_ptr<char, klv::editor::TFreeDeleter> Block = std::move(B->Data);
  FBlocks.erase(FBlocks.begin() + (B - FBlocks.data()));
  ForEachRun(Index, Count, [&](int32_t FirstSlot, int32_t, int32_t N) {
    for (int32_t K = 0; K < N; ++K) FList[FirstSlot + K].FText = nullptr, FList[FirstSlot + K].FLength = 0;
  });
  TextChanged(Index, FCount - Index - Count);
  return Block;
}

int64_t TKlvEditStringList::GetLoadBlockSize() const {
  int64_t N = 0;
  for (const TSharedBlock& B : FBlocks) N += int64_t(B.Size);
  return N;
}

// A text outside the shared blocks is the line's own allocation.
void TKlvEditStringList::ReleaseText(TKlvEditStringRec& Rec) {
  if (Rec.FText != nullptr) {
    if (TSharedBlock* B = FBlocks.empty() ? nullptr : BlockOf(Rec.FText))
      DropUser(B);
    else
      std::free(const_cast<char*>(Rec.FText));
  }
  Rec.FText = nullptr;
  Rec.FLength = 0;
}

void TKlvEditStringList::ReleaseRecords(int32_t First, int32_t Count) {
  for (int32_t I = First; I < First + Count; ++I) ReleaseText(Rec(I));
}

// Allocates first and only then touches the record, so a failed allocation leaves it
// as it was.
void TKlvEditStringList::SetRecText(TKlvEditStringRec& Rec, std::string_view S) {
  if (S.size() > static_cast<size_t>(kMaxInt))
    throw EKlvEditStringList("Line too long: " + std::to_string(S.size()) + " bytes (at most " +
                             std::to_string(kMaxInt) + ")");
  char* P = nullptr;
  if (!S.empty() && !FBlocks.empty()) {
    if (TSharedBlock* B = BlockOf(S.data()); B != nullptr && S.size() <= B->Size - (uintptr_t(S.data()) - B->Begin)) {
      // A text in a shared block: the line points there.
      ++B->Users;  // first, so that releasing the old text cannot free the block
      ReleaseText(Rec);
      Rec.FText = S.data();
      Rec.FLength = static_cast<int32_t>(S.size());
      return;
    }
  }
  if (!S.empty() && Rec.FText != nullptr && !InSharedBlock(Rec.FText) && S.size() >= size_t(PutChangeMinLength)) {
    // A long line written again (a keystroke in it) keeps its block: no new pages to
    // touch. S never points into the record's own text here (callers pass a copy).
    P = static_cast<char*>(std::realloc(const_cast<char*>(Rec.FText), S.size()));
    if (P == nullptr) throw std::bad_alloc();
    std::memcpy(P, S.data(), S.size());
    Rec.FText = P;
    Rec.FLength = static_cast<int32_t>(S.size());
    return;
  }
  if (!S.empty()) {
    P = static_cast<char*>(std::malloc(S.size()));
    if (P == nullptr) throw std::bad_alloc();
    std::memcpy(P, S.data(), S.size());
  }
  ReleaseText(Rec);
  Rec.FText = P;
  Rec.FLength = static_cast<int32_t>(S.size());
}

void TKlvEditStringList::Grow() {
  if (FCapacity == kMaxInt) throw EKlvEditStringList("Too many lines (at most 2147483647)");
  const int64_t Delta = FCapacity > 64 ? FCapacity / 4 : 16;
  SetCapacity(static_cast<int32_t>(std::min<int64_t>(int64_t{FCapacity} + Delta, kMaxInt)));
}

void TKlvEditStringList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < FCount) throw EListError(SCapacityBelowCount);
  if (NewCapacity == FCapacity) return;
  SpillPendingLoad();
  if (NewCapacity == 0) {
    FreeArray(FList);
    FreeArray(FFlags);
    FreeArray(FNarrowRanges);
    FreeArray(FRanges);
    FreeArray(FWideRanges);  // an empty list starts over with 16-bit ranges
    FreeArray(FObjects);
    FHeads.clear();
    FRotated = false;
  } else {
    ResizeHeads(NewCapacity);
    // An array that grew before a later one failed is only larger than needed.
    ResizeArray(FList, FCapacity, NewCapacity);
    ResizeArray(FFlags, FCapacity, NewCapacity);
    if (FWideRanges != nullptr)
      ResizeArray(FWideRanges, FCapacity, NewCapacity);
    else if (FRanges != nullptr)
      ResizeArray(FRanges, FCapacity, NewCapacity);
    else
      ResizeArray(FNarrowRanges, FCapacity, NewCapacity);
    if (FObjects != nullptr) ResizeArray(FObjects, FCapacity, NewCapacity);
  }
  FCapacity = NewCapacity;
}

void TKlvEditStringList::AdoptRecords(TKlvEditStringRec* Records, TKlvLineFlags* Flags, int16_t* Ranges,
                                      int32_t Capacity) {
  FreeArray(FList);
  FreeArray(FFlags);
  FreeArray(FNarrowRanges);
  FreeArray(FRanges);
  FreeArray(FWideRanges);
  FreeArray(FObjects);
  FList = Records;
  FFlags = Flags;
  FNarrowRanges = Ranges;
  FCapacity = Records != nullptr ? Capacity : 0;
  FHeads.clear();
  FRotated = false;
  ResizeHeads(FCapacity);
}

namespace {

// The moves of one change of the chunked slot layout, applied alike to every per-line
// array (records, flags, ranges, objects) before the heads change.
struct TSlotShift {
  int32_t Shift, C, M;  // chunk size C = 1 << Shift, M = C - 1
  const int32_t* Heads;
  static constexpr int32_t kAhead = 8;

  template <class T>
  T* At(T* A, int32_t Chunk, int32_t Head, int32_t Pos) const {
    return A + (size_t(Chunk) << Shift) + size_t((Head + Pos) & M);
  }
  // N lines from position SrcPos of chunk Src (head SrcHead) to position DstPos of chunk
  // Dst (head DstHead); the two chunks differ. A run ends where either chunk wraps.
  template <class T>
  void Copy(T* A, int32_t Dst, int32_t DstHead, int32_t DstPos, int32_t Src, int32_t SrcHead, int32_t SrcPos,
            int32_t N) const {
    if (N == 1) {  // a single line, the usual case: no call
      *At(A, Dst, DstHead, DstPos) = *At(A, Src, SrcHead, SrcPos);
      return;
    }
    while (N > 0) {
      const int32_t D = (DstHead + DstPos) & M, S = (SrcHead + SrcPos) & M;
      const int32_t Run = std::min({N, C - D, C - S});
      std::memcpy(static_cast<void*>(At(A, Dst, DstHead, DstPos)), At(A, Src, SrcHead, SrcPos),
                  size_t(Run) * sizeof(T));
      DstPos += Run;
      SrcPos += Run;
      N -= Run;
    }
  }
  // Turns a full chunk so that its first line is in its first slot.
  template <class T>
  void Unrotate(T* A, int32_t Chunk, int32_t Head) const {
    if (Head == 0) return;
    T* B = A + (size_t(Chunk) << Shift);
    std::rotate(B, B + Head, B + C);
  }
  template <class T>
  static void Move(T* A, int64_t To, int64_t From, int64_t N) {
    if (N > 0) std::memmove(static_cast<void*>(A + To), A + From, size_t(N) * sizeof(T));
  }

  // K < C slots open at line Index of N lines; chunk J = Index >> Shift lies before the
  // first chunk that is not full, Tail = N >> Shift.
  template <class T>
  void Open(T* A, int32_t Index, int32_t K, int32_t N) const {
    if (A == nullptr) return;
    const int32_t J = Index >> Shift, P = Index & M, Tail = N >> Shift;
    // The lines of the tail (not rotated) move up; the tail's first K slots take the
    // last K lines of the chunk before it, and so on down to chunk J.
    Move(A, int64_t{Tail} * C + K, int64_t{Tail} * C, N - int64_t{Tail} * C);
    for (int32_t R = Tail; R > J; --R) {
      // The chunks lie far apart: the slots a few chunks on are asked for ahead.
      if (R - kAhead > J) {
        __builtin_prefetch(At(A, R - kAhead - 1, Heads[R - kAhead - 1], C - 1), 0);
        __builtin_prefetch(At(A, R - kAhead, Heads[R - kAhead], C - 1), 1);
      }
      const int32_t NewHead = R < Tail ? (Heads[R] - K) & M : 0;
      const int32_t From = R - 1 == J ? std::max(P, C - K) : C - K;  // before P nothing moves
      Copy(A, R, NewHead, From - (C - K), R - 1, Heads[R - 1], From, C - From);
    }
    // Inside chunk J the lines from P move up by K, within the chunk.
    Unrotate(A, J, Heads[J]);
    Move(A, int64_t{J} * C + P + K, int64_t{J} * C + P, int64_t{C} - K - P);
  }

  // K < C slots close at line Index of N lines, chunk J before the tail as for Open. The
  // lines after the gap move down: the end of chunk J takes the first lines of chunk
  // J + 1, whose head turns by K, and so on into the tail. NewLast is the chunk that
  // ends up holding the last line when it is no longer full: it is unrotated.
  template <class T>
  void Close(T* A, int32_t Index, int32_t K, int32_t N) const {
    if (A == nullptr) return;
    const int32_t J = Index >> Shift, P = Index & M, Tail = N >> Shift;
    const int32_t TailCount = N & M;
    Unrotate(A, J, Heads[J]);
    Move(A, int64_t{J} * C + P, int64_t{J} * C + P + K, int64_t{C} - K - P);
    for (int32_t R = J; R < Tail; ++R) {
      if (R + kAhead + 1 < Tail) {
        __builtin_prefetch(At(A, R + kAhead + 1, Heads[R + kAhead + 1], 0), 0);
        __builtin_prefetch(At(A, R + kAhead, Heads[R + kAhead], 0), 1);
      }
      const int32_t Head = R == J ? 0 : (Heads[R] + K) & M;
      const int32_t Lo = R == J ? std::max(P, C - K) : C - K;
      const int32_t SrcCount = R + 1 < Tail ? C : TailCount;
      const int32_t SrcFrom = Lo + K - C;
      const int32_t Num = std::min(C, SrcCount + C - K) - Lo;
      if (Num > 0) Copy(A, R, Head, Lo, R + 1, R + 1 < Tail ? Heads[R + 1] : 0, SrcFrom, Num);
    }
    Move(A, int64_t{Tail} * C, int64_t{Tail} * C + K, int64_t{TailCount} - K);
    const int32_t NewTail = (N - K) >> Shift;
    if (NewTail < Tail && NewTail > J) Unrotate(A, NewTail, (Heads[NewTail] + K) & M);
  }
};

}  // namespace

template <class F>
void TKlvEditStringList::ForEachRun(int32_t First, int32_t Count, F&& Fn) const {
  const int32_t End = First + Count;
  if (!FRotated) {
    if (Count > 0) Fn(First, First, Count);
    return;
  }
  const int32_t C = int32_t{1} << FChunkShift, M = C - 1, Tail = FCount >> FChunkShift;
  for (int32_t I = First; I < End;) {
    const int32_t Chunk = I >> FChunkShift;
    if (Chunk >= Tail) {
      Fn(I, I, End - I);
      return;
    }
    const int32_t Pos = (FHeads[size_t(Chunk)] + (I & M)) & M;
    const int32_t Run = std::min({End - I, C - Pos, C - (I & M)});
    Fn((I & ~M) | Pos, I, Run);
    I += Run;
  }
}

void TKlvEditStringList::ResizeHeads(int32_t Capacity) {
  const size_t Chunks = (size_t(Capacity) + (size_t{1} << FChunkShift) - 1) >> FChunkShift;
  if (Chunks > FHeads.size()) FHeads.resize(Chunks, 0);
}

void TKlvEditStringList::SetChunkShift(int32_t Shift) {
  if (FCapacity != 0) throw EKlvEditStringList("The chunk size can change only while the list is empty");
  if (Shift < 1 || Shift > 24) throw EKlvEditStringList("Chunk shift out of range: " + std::to_string(Shift));
  FChunkShift = Shift;
  FHeads.clear();
  FRotated = false;
}

void TKlvEditStringList::Unrotate() {
  if (!FRotated) return;
  const TSlotShift S{FChunkShift, int32_t{1} << FChunkShift, (int32_t{1} << FChunkShift) - 1, FHeads.data()};
  const int32_t Tail = FCount >> FChunkShift;
  for (int32_t Chunk = 0; Chunk < Tail; ++Chunk) {
    const int32_t H = FHeads[size_t(Chunk)];
    if (H == 0) continue;
    S.Unrotate(FList, Chunk, H);
    S.Unrotate(FFlags, Chunk, H);
    if (FNarrowRanges != nullptr) S.Unrotate(FNarrowRanges, Chunk, H);
    if (FRanges != nullptr) S.Unrotate(FRanges, Chunk, H);
    if (FWideRanges != nullptr) S.Unrotate(FWideRanges, Chunk, H);
    if (FObjects != nullptr) S.Unrotate(FObjects, Chunk, H);
  }
  std::fill(FHeads.begin(), FHeads.end(), 0);
  FRotated = false;
}

void TKlvEditStringList::OpenSlots(int32_t Index, int32_t Count) {
  if (Index >= FCount || Count <= 0) return;
  // The lines measured stay measured where they move to (the new ones are measured as
  // they are written).
  if (Index < FMeasureNext) FMeasureNext += Count;
  const int32_t C = int32_t{1} << FChunkShift, M = C - 1;
  const int32_t J = Index >> FChunkShift, Tail = FCount >> FChunkShift;
  if (Count >= C) Unrotate();
  if (Count >= C || J >= Tail) {
    // A block of a chunk or more, or a change in the tail: the slots after Index are in
    // line order (the tail is never rotated), and move as one.
    const int32_t N = FCount - Index;
    TSlotShift::Move(FList, Index + Count, Index, N);
    TSlotShift::Move(FFlags, Index + Count, Index, N);
    if (FNarrowRanges != nullptr) TSlotShift::Move(FNarrowRanges, Index + Count, Index, N);
    if (FRanges != nullptr) TSlotShift::Move(FRanges, Index + Count, Index, N);
    if (FWideRanges != nullptr) TSlotShift::Move(FWideRanges, Index + Count, Index, N);
    if (FObjects != nullptr) TSlotShift::Move(FObjects, Index + Count, Index, N);
    return;
  }
  const TSlotShift S{FChunkShift, C, M, FHeads.data()};
  S.Open(FList, Index, Count, FCount);
  S.Open(FFlags, Index, Count, FCount);
  S.Open(FNarrowRanges, Index, Count, FCount);
  S.Open(FRanges, Index, Count, FCount);
  S.Open(FWideRanges, Index, Count, FCount);
  S.Open(FObjects, Index, Count, FCount);
  FHeads[size_t(J)] = 0;
  for (int32_t R = J + 1; R < Tail; ++R) FHeads[size_t(R)] = (FHeads[size_t(R)] - Count) & M;
  FRotated = true;
}

void TKlvEditStringList::CloseSlots(int32_t Index, int32_t Count) {
  if (Count <= 0) return;
  if (Index < FMeasureNext) FMeasureNext -= std::min(Count, FMeasureNext - Index);
  const int32_t C = int32_t{1} << FChunkShift, M = C - 1;
  const int32_t J = Index >> FChunkShift, Tail = FCount >> FChunkShift;
  if (Count >= C) Unrotate();
  if (Count >= C || J >= Tail) {
    const int32_t N = FCount - Index - Count;
    TSlotShift::Move(FList, Index, Index + Count, N);
    TSlotShift::Move(FFlags, Index, Index + Count, N);
    if (FNarrowRanges != nullptr) TSlotShift::Move(FNarrowRanges, Index, Index + Count, N);
    if (FRanges != nullptr) TSlotShift::Move(FRanges, Index, Index + Count, N);
    if (FWideRanges != nullptr) TSlotShift::Move(FWideRanges, Index, Index + Count, N);
    if (FObjects != nullptr) TSlotShift::Move(FObjects, Index, Index + Count, N);
    return;
  }
  const TSlotShift S{FChunkShift, C, M, FHeads.data()};
  S.Close(FList, Index, Count, FCount);
  S.Close(FFlags, Index, Count, FCount);
  S.Close(FNarrowRanges, Index, Count, FCount);
  S.Close(FRanges, Index, Count, FCount);
  S.Close(FWideRanges, Index, Count, FCount);
  S.Close(FObjects, Index, Count, FCount);
  const int32_t NewTail = (FCount - Count) >> FChunkShift;
  FHeads[size_t(J)] = 0;
  for (int32_t R = J + 1; R < Tail; ++R) FHeads[size_t(R)] = R >= NewTail ? 0 : (FHeads[size_t(R)] + Count) & M;
  FRotated = true;
}

void TKlvEditStringList::InitSlot(int32_t Index, const TKlvEditStringRec& Rec, TKlvLineFlags Flags, intptr_t Range,
                                  TObject* AObject) {
  const int32_t At = Slot(Index);
  FList[At] = Rec;
  FFlags[At] = Flags;
  if (FWideRanges != nullptr)
    FWideRanges[At] = Range;
  else if (FRanges != nullptr)
    FRanges[At] = static_cast<int32_t>(Range);  // callers give -1 or 0
  else
    FNarrowRanges[At] = static_cast<int16_t>(Range);
  if (FObjects != nullptr) FObjects[At] = AObject;
}

void TKlvEditStringList::NeedObjects() {
  if (FObjects != nullptr || FCapacity == 0) return;
  FObjects = static_cast<TObject**>(std::calloc(static_cast<size_t>(FCapacity), sizeof(TObject*)));
  if (FObjects == nullptr) throw std::bad_alloc();
}

namespace {
// A copy of the FCount used slots of From in a new array of Capacity wider slots.
template <class To, class From>
To* WidenArray(From*& Src, int32_t Count, int32_t Capacity) {
  auto* Wide = static_cast<To*>(AllocBig(static_cast<size_t>(Capacity) * sizeof(To)));
  for (int32_t I = 0; I < Count; ++I) Wide[I] = Src[I];
  FreeArray(Src);
  return Wide;
}
}  // namespace

// Ranges start in 16-bit slots (the highlighters' states mostly fit) and move to 32-bit,
// then 64-bit slots at the first one that the narrower slots do not hold.
void TKlvEditStringList::WidenRangesFor(intptr_t Range) {
  if (FCapacity == 0) return;
  if (FNarrowRanges != nullptr && Range != static_cast<int16_t>(Range)) {
    if (Range == static_cast<int32_t>(Range))
      FRanges = WidenArray<int32_t>(FNarrowRanges, FCount, FCapacity);
    else
      FWideRanges = WidenArray<intptr_t>(FNarrowRanges, FCount, FCapacity);
  } else if (FRanges != nullptr && Range != static_cast<int32_t>(Range)) {
    FWideRanges = WidenArray<intptr_t>(FRanges, FCount, FCapacity);
  }
}

void TKlvEditStringList::InsertItem(int32_t Index, std::string_view S, TObject* AObject) {
  SpillPendingLoad();
  TKlvEditStringRec Rec{nullptr, 0};
  SetRecText(Rec, S);
  {
    TScopeExit Release([&] { ReleaseText(Rec); });
    if (FCount == FCapacity) Grow();
    if (AObject != nullptr) NeedObjects();
    Release.Dismiss();
  }
  if (Index < FCount) OpenSlots(Index, 1);
  InitSlot(Index, Rec, FreshFlags(), -1, AObject);
  ++FCount;
  TextChanged(Index, FCount - Index - 1);
  FIndexOfLongestLine = -1;
  RaiseLongestBound(Index);
}

std::string TKlvEditStringList::Get(int32_t Index) const { return std::string(GetLineView(Index)); }

std::string_view TKlvEditStringList::GetLineView(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return {};
  const TKlvEditStringRec& R = Rec(Index);
  return R.FText != nullptr ? std::string_view(R.FText, static_cast<size_t>(R.FLength)) : std::string_view();
}

int32_t TKlvEditStringList::GetLineLength(int32_t Index) const {
  return Index < 0 || Index >= FCount ? 0 : Rec(Index).FLength;
}

int64_t TKlvEditStringList::GetCharIndexOfLine(int32_t Index) const {
  Index = std::clamp(Index, 0, FCount);
  auto Sum = [this](int32_t First, int32_t Last) {
    int64_t N = int64_t{Last - First} * 2;
    ForEachRun(First, Last - First, [&](int32_t Slot, int32_t, int32_t Run) {
      for (int32_t I = 0; I < Run; ++I) N += FList[Slot + I].FLength;
    });
    return N;
  };
  const size_t K = size_t(Index) >> kStartsShift;
  FoldStartShifts();
  if (FBlockStarts.size() <= K) {
    FBlockStarts.resize(K + 1);
    FBlockShifts.resize(K + 1);
  }
  if (FBlockStartsValid == 0) {
    FBlockStarts[0] = 0;
    FBlockStartsValid = 1;
  }
  for (; FBlockStartsValid <= K; ++FBlockStartsValid) {
    const size_t J = FBlockStartsValid;
    FBlockStarts[J] = FBlockStarts[J - 1] + Sum(int32_t((J - 1) << kStartsShift), int32_t(J << kStartsShift));
  }
  return FBlockStarts[K] + Sum(int32_t(K << kStartsShift), Index);
}

void TKlvEditStringList::StartsChangeFrom(int32_t Index) const {
  const size_t Valid = std::min(FBlockStartsValid, (size_t(std::max(Index, 0)) >> kStartsShift) + 1);
  // The shifts waiting for starts that go are dropped with them.
  if (FShiftsPending)
    for (size_t K = Valid; K < FBlockStartsValid; ++K) FBlockShifts[K] = 0;
  FBlockStartsValid = Valid;
}

void TKlvEditStringList::StartsShift(int32_t Index, int64_t Delta) const {
  // Noted, not applied: a replace-all writes millions of lines, and each would move
  // thousands of kept starts.
  const size_t K = (size_t(Index) >> kStartsShift) + 1;
  if (K >= FBlockStartsValid || Delta == 0) return;
  FBlockShifts[K] += Delta;
  FShiftsPending = true;
}

void TKlvEditStringList::FoldStartShifts() const {
  if (!FShiftsPending) return;
  int64_t Run = 0;
  for (size_t K = 0; K < FBlockStartsValid; ++K) {
    Run += std::exchange(FBlockShifts[K], 0);
    FBlockStarts[K] += Run;
  }
  FShiftsPending = false;
}

int32_t TKlvEditStringList::Add(const std::string& S) {
  const int32_t Index = FCount;
  if (OnBeforeChange) OnBeforeChange(this, Index, 0, 1);
  StartsChangeFrom(Index);
  WithUpdate(*this, [&] {
    InsertItem(Index, S, nullptr);
    OnInserted(this, Index, 1);
  });
  return Index;
}

void TKlvEditStringList::AddStrings(TStrings* Strings) {
  if (Strings == nullptr) return;
  const int32_t N = Strings->GetCount();
  if (N <= 0) return;
  if (OnBeforeChange) OnBeforeChange(this, FCount, 0, N);
  StartsChangeFrom(FCount);
  WithUpdate(*this, [&] {
    FIndexOfLongestLine = -1;
    const int32_t First = FCount;
    const int64_t Need = int64_t{FCount} + N;
    if (Need > kMaxInt) throw EKlvEditStringList("Too many lines (at most 2147483647)");
    if (FCapacity < Need) SetCapacity(static_cast<int32_t>(std::min<int64_t>((Need + 15) / 16 * 16, kMaxInt)));
    try {
      for (int32_t I = 0; I < N; ++I) InsertItem(FCount, Strings->Get(I), Strings->GetObject(I));
    } catch (...) {
      // Report what did arrive before passing the failure on.
      if (FCount > First) OnInserted(this, First, FCount - First);
      throw;
    }
    OnInserted(this, First, N);
  });
}

void TKlvEditStringList::Insert(int32_t Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TKlvEditStringList::InsertObject(int32_t Index, const std::string& S, TObject* AObject) {
  if (Index < 0 || Index > FCount) throw EKlvEditStringList(SStringListIndexError, {Index});
  if (OnBeforeChange) OnBeforeChange(this, Index, 0, 1);
  StartsChangeFrom(Index);
  WithUpdate(*this, [&] {
    InsertItem(Index, S, AObject);
    OnInserted(this, Index, 1);
  });
}

void TKlvEditStringList::InsertLines(int32_t Index, int32_t NumLines) {
  if (Index < 0 || Index > FCount) throw EKlvEditStringList(SStringListIndexError, {Index});
  if (NumLines <= 0) return;
  if (int64_t{FCount} + NumLines > kMaxInt) throw EKlvEditStringList("Too many lines (at most 2147483647)");
  if (OnBeforeChange) OnBeforeChange(this, Index, 0, NumLines);
  StartsChangeFrom(Index);
  WithUpdate(*this, [&] {
    SpillPendingLoad();
    // Room set aside beforehand (a text put in a step at a time) is kept.
    if (FCapacity < FCount + NumLines) SetCapacity(FCount + NumLines);
    if (Index < FCount) OpenSlots(Index, NumLines);
    for (int32_t I = Index; I < Index + NumLines; ++I) InitSlot(I, TKlvEditStringRec{nullptr, 0}, {}, 0, nullptr);
    FCount += NumLines;
    TextChanged(Index, FCount - Index - NumLines);
    FIndexOfLongestLine = -1;
    OnInserted(this, Index, NumLines);
  });
}

void TKlvEditStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  if (OnBeforeChange) OnBeforeChange(this, Index, 1, 0);
  StartsChangeFrom(Index);
  WithUpdate(*this, [&] {
    ReleaseText(Rec(Index));
    CloseSlots(Index, 1);
    --FCount;
    TextChanged(Index, FCount - Index);
    FIndexOfLongestLine = -1;
    OnDeleted(this, Index, 1);
  });
}

void TKlvEditStringList::DeleteLines(int32_t Index, int32_t NumLines) {
  if (NumLines <= 0) return;
  if (Index < 0 || Index > FCount) throw EKlvEditStringList(SStringListIndexError, {Index});
  // A block running past the last line is refused too, instead of releasing records
  // that do not exist.
  if (int64_t{Index} + NumLines > FCount)
    throw EKlvEditStringList(SStringListIndexError,
                             {static_cast<int32_t>(std::min<int64_t>(int64_t{Index} + NumLines, kMaxInt))});
  const int32_t After = FCount - (Index + NumLines);
  if (OnBeforeChange) OnBeforeChange(this, Index, NumLines, 0);
  StartsChangeFrom(Index);
  auto Remove = [&] {
    ReleaseRecords(Index, NumLines);
    CloseSlots(Index, NumLines);
    FCount -= NumLines;
    TextChanged(Index, FCount - Index);
    FIndexOfLongestLine = -1;
  };
  // Only a move of following lines is wrapped in an update: deleting a block that
  // reaches the last line reports OnDeleted alone.
  if (After > 0)
    WithUpdate(*this, Remove);
  else
    Remove();
  OnDeleted(this, Index, NumLines);
}

void TKlvEditStringList::Exchange(int32_t Index1, int32_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  if (Index1 != Index2 && OnBeforeChange) {
    const int32_t Span = std::abs(Index1 - Index2) + 1;
    OnBeforeChange(this, std::min(Index1, Index2), Span, Span);
  }
  StartsChangeFrom(std::min(Index1, Index2));
  WithUpdate(*this, [&] {
    const int32_t A = Slot(Index1), B = Slot(Index2);
    std::swap(FList[A], FList[B]);
    std::swap(FFlags[A], FFlags[B]);
    if (FWideRanges != nullptr)
      std::swap(FWideRanges[A], FWideRanges[B]);
    else if (FRanges != nullptr)
      std::swap(FRanges[A], FRanges[B]);
    else
      std::swap(FNarrowRanges[A], FNarrowRanges[B]);
    if (FObjects != nullptr) std::swap(FObjects[A], FObjects[B]);
    if (A != B) TextChanged(std::min(Index1, Index2), FCount - std::max(Index1, Index2) - 1);
    if (FIndexOfLongestLine == Index1)
      FIndexOfLongestLine = Index2;
    else if (FIndexOfLongestLine == Index2)
      FIndexOfLongestLine = Index1;
    // A line not yet measured may have come into the measured part.
    RaiseLongestBound(Index1);
    RaiseLongestBound(Index2);
  });
}

void TKlvEditStringList::Put(int32_t Index, const std::string& S) { PutView(Index, S); }

void TKlvEditStringList::PutView(int32_t Index, std::string_view S) {
  if ((Index == 0 && FCount == 0) || Index == FCount) {
    Add(std::string(S));
    return;
  }
  CheckIndex(Index);
  if (OnBeforeChange) OnBeforeChange(this, Index, 1, 1);
  WithUpdate(*this, [&] {
    TKlvEditStringRec& R = Rec(Index);
    TKlvLineFlags& F = Flags(Index);
    // A long line without tabs that gets none: where it changed, and its length is
    // known without measuring it again.
    const std::string_view Old(R.FText != nullptr ? R.FText : "", size_t(R.FLength));
    bool Known = false;
    if (std::max(Old.size(), S.size()) >= size_t(PutChangeMinLength) && F.Contains(lfHasNoTabs) &&
        !F.Contains(lfLengthUnknown)) {
      const size_t Prefix = CommonPrefix(Old, S);
      const size_t Suffix = CommonSuffix(Old.substr(Prefix), std::string_view(S).substr(Prefix));
      if (std::string_view(S).substr(Prefix, S.size() - Suffix - Prefix).find('\t') == std::string_view::npos) {
        Known = true;
        FPutChange = TPutChange{Index, int32_t(Prefix), int32_t(Old.size() - Suffix), int32_t(S.size() - Suffix)};
      }
    }
    const int32_t OldLength = R.FLength;
    SetRecText(R, S);
    TextChanged(Index, FCount - Index - 1);
    StartsShift(Index, int64_t{R.FLength} - OldLength);
    LineWritten(Index, Known);
  });
}

// A line got a new text (without a tab where StillNoTabs, so its length is its expanded
// length): its tab state, the longest-line bound, then the report.
void TKlvEditStringList::LineWritten(int32_t Index, bool StillNoTabs) {
  if (!StillNoTabs) {
    TKlvLineFlags& F = Flags(Index);
    F.Exclude(lfHasTabs);
    F.Exclude(lfHasNoTabs);
    F.Include(lfLengthUnknown);
  }
  FIndexOfLongestLine = -1;
  RaiseLongestBound(Index);
  TScopeExit Forget([this] { FPutChange.Index = -1; });
  OnPut(this, Index, 1);
}

void TKlvEditStringList::PutPart(int32_t Index, int32_t Pos, int32_t Count, std::string_view Ins) {
  CheckIndex(Index);
  TKlvEditStringRec& R = Rec(Index);
  TKlvLineFlags& F = Flags(Index);
  if (Pos < 0 || Count < 0 || Pos + int64_t{Count} > R.FLength)
    throw EKlvEditStringList("Part out of the line: " + std::to_string(Pos) + "+" + std::to_string(Count));
  const size_t Old = size_t(R.FLength), Tail = Old - size_t(Pos) - size_t(Count);
  const size_t New = Old - size_t(Count) + Ins.size();
  if (New > static_cast<size_t>(kMaxInt))
    throw EKlvEditStringList("Line too long: " + std::to_string(New) + " bytes (at most " + std::to_string(kMaxInt) +
                             ")");
  if (OnBeforePartChange)
    OnBeforePartChange(this, Index, Pos, Count);
  else if (OnBeforeChange)
    OnBeforeChange(this, Index, 1, 1);
  WithUpdate(*this, [&] {
    const bool Known =
        F.Contains(lfHasNoTabs) && !F.Contains(lfLengthUnknown) && Ins.find('\t') == std::string_view::npos;
    if (New == 0) {
      ReleaseText(R);
    } else if (!InSharedBlock(R.FText)) {
      char* P = const_cast<char*>(R.FText);
      if (New > Old) {
        P = static_cast<char*>(std::realloc(P, New));
        if (P == nullptr) throw std::bad_alloc();
        R.FText = P;
      }
      std::memmove(P + Pos + Ins.size(), P + Pos + Count, Tail);
      if (!Ins.empty()) std::memcpy(P + Pos, Ins.data(), Ins.size());
    } else {
      char* P = static_cast<char*>(std::malloc(New));
      if (P == nullptr) throw std::bad_alloc();
      if (Pos > 0) std::memcpy(P, R.FText, size_t(Pos));
      if (!Ins.empty()) std::memcpy(P + Pos, Ins.data(), Ins.size());
      if (Tail > 0) std::memcpy(P + Pos + Ins.size(), R.FText + Pos + Count, Tail);
      ReleaseText(R);
      R.FText = P;
    }
    R.FLength = int32_t(New);
    TextChanged(Index, FCount - Index - 1);
    StartsShift(Index, int64_t(New) - int64_t(Old));
    if (Known && std::max(Old, New) >= size_t(PutChangeMinLength))
      FPutChange = TPutChange{Index, Pos, Pos + Count, Pos + int32_t(Ins.size())};
    LineWritten(Index, Known);
  });
}

bool TKlvEditStringList::GetPutChange(int32_t Index, int32_t& Prefix, int32_t& OldEnd, int32_t& NewEnd) const {
  if (Index < 0 || Index != FPutChange.Index) return false;
  Prefix = FPutChange.Prefix;
  OldEnd = FPutChange.OldEnd;
  NewEnd = FPutChange.NewEnd;
  return true;
}

TObject* TKlvEditStringList::GetObject(int32_t Index) const {
  return Index < 0 || Index >= FCount || FObjects == nullptr ? nullptr : FObjects[Slot(Index)];
}

void TKlvEditStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  WithUpdate(*this, [&] {
    if (AObject != nullptr) NeedObjects();
    if (FObjects != nullptr) FObjects[Slot(Index)] = AObject;
  });
}

intptr_t TKlvEditStringList::GetRange(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return 0;
  const int32_t At = Slot(Index);
  return FWideRanges != nullptr ? FWideRanges[At] : FRanges != nullptr ? FRanges[At] : FNarrowRanges[At];
}

void TKlvEditStringList::PutRange(int32_t Index, intptr_t ARange) {
  CheckIndex(Index);
  WithUpdate(*this, [&] {
    WidenRangesFor(ARange);
    if (FWideRanges != nullptr)
      FWideRanges[Slot(Index)] = ARange;
    else if (FRanges != nullptr)
      FRanges[Slot(Index)] = static_cast<int32_t>(ARange);
    else
      FNarrowRanges[Slot(Index)] = static_cast<int16_t>(ARange);
  });
}

TKlvLineFlags TKlvEditStringList::GetLineFlags(int32_t Index) const {
  return Index < 0 || Index >= FCount ? TKlvLineFlags{} : Flags(Index);
}

void TKlvEditStringList::Clear() {
  StartsChangeFrom(0);
  if (FCount > 0) {
    if (OnBeforeChange) OnBeforeChange(this, 0, FCount, 0);
    WithUpdate(*this, [&] {
      ReleaseRecords(0, FCount);
      FCount = 0;
      TextChanged(0);
      SetCapacity(0);
      OnCleared(this);
    });
  }
  FIndexOfLongestLine = -1;
  LoseLongestBound();
}

std::string TKlvEditStringList::GetTextStr() const {
  if (FCount == 0) return std::string();
  size_t Size = 2 * static_cast<size_t>(FCount - 1);
  for (int32_t I = 0; I < FCount; ++I) Size += static_cast<size_t>(FList[I].FLength);
  std::string R(Size, '\0');
  char* P = R.data();
  for (int32_t I = 0; I < FCount; ++I) {
    if (I > 0) P = AppendBreak(P, lbsCRLF);
    const TKlvEditStringRec& L = Rec(I);
    if (L.FLength > 0) std::memcpy(P, L.FText, static_cast<size_t>(L.FLength));
    P += L.FLength;
  }
  return R;
}

void TKlvEditStringList::SetUpdateState(bool Updating) {
  if (Updating)
    OnChanging(this);
  else
    OnChange(this);
}

// --- Tab expansion cache -----------------------------------------------------

namespace {

void SetTabState(TKlvLineFlags& Flags, bool HasTabs) {
  Flags.Exclude(lfLengthUnknown);
  Flags.Exclude(lfHasTabs);
  Flags.Exclude(lfHasNoTabs);
  Flags.Include(HasTabs ? lfHasTabs : lfHasNoTabs);
}

}  // namespace

std::string TKlvEditStringList::ExpandLine(int32_t Index) const {
  TKlvEditStringRec& L = Rec(Index);
  if (L.FLength == 0) {
    SetTabState(Flags(Index), false);
    return std::string();
  }
  bool HasTabs = false;
  std::string R = FConvertTabsProc(std::string_view(L.FText, static_cast<size_t>(L.FLength)), FTabWidth, HasTabs);
  SetTabState(Flags(Index), HasTabs);
  return R;
}

// The same state as ExpandLine without building the expanded text.
int32_t TKlvEditStringList::UpdateExpandedLength(int32_t Index) const {
  TKlvEditStringRec& L = Rec(Index);
  bool HasTabs = false;
  const int32_t Len = klv::editor::ExpandedLengthAnyWidth(
      std::string_view(L.FText != nullptr ? L.FText : "", static_cast<size_t>(L.FLength)), FTabWidth, HasTabs);
  SetTabState(Flags(Index), HasTabs);
  return Len;
}

int32_t TKlvEditStringList::ExpandedLengthOf(int32_t Index) const {
  const TKlvLineFlags F = Flags(Index);
  if (F.Contains(lfLengthUnknown)) return UpdateExpandedLength(Index);
  const TKlvEditStringRec& L = Rec(Index);
  if (F.Contains(lfHasNoTabs) || L.FLength == 0) return L.FLength;
  bool HasTabs = false;
  return klv::editor::ExpandedLengthAnyWidth(std::string_view(L.FText, static_cast<size_t>(L.FLength)), FTabWidth,
                                             HasTabs);
}

std::string TKlvEditStringList::GetExpandedString(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return std::string();
  if (Flags(Index).Contains(lfHasNoTabs)) return std::string(GetLineView(Index));
  return ExpandLine(Index);
}

int32_t TKlvEditStringList::GetExpandedLength(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return 0;
  return ExpandedLengthOf(Index);
}

int32_t TKlvEditStringList::GetLongestLineLength() const {
  if (FIndexOfLongestLine < 0) {
    int32_t Best = 0;
    for (int32_t I = 0; I < FCount; ++I) {
      const int32_t Len = ExpandedLengthOf(I);
      if (Len > Best) {
        Best = Len;
        FIndexOfLongestLine = I;
      }
    }
  }
  const int32_t Longest =
      FIndexOfLongestLine >= 0 && FIndexOfLongestLine < FCount ? ExpandedLengthOf(FIndexOfLongestLine) : 0;
  FLongestBound = Longest;  // exact now
  return Longest;
}

int32_t TKlvEditStringList::GetLongestLineBound() const {
  if (FLongestBound < 0) GetLongestLineLength();
  return FLongestBound;
}

void TKlvEditStringList::LoseLongestBound() {
  FLongestBound = -1;
  FMeasureNext = 0;
  FMeasuredLongest = 0;
}

bool TKlvEditStringList::MeasureLongestStep(std::chrono::steady_clock::time_point Deadline, int32_t MaxLines) {
  int64_t Since = 0;
  for (; FLongestBound < 0 && FMeasureNext < FCount && MaxLines > 0; --MaxLines) {
    FMeasuredLongest = std::max(FMeasuredLongest, ExpandedLengthOf(FMeasureNext));
    // The clock is read every few thousand lines, or after a long line.
    Since += 1 + Rec(FMeasureNext++).FLength / 256;
    if (Since >= 4096) {
      Since = 0;
      if (std::chrono::steady_clock::now() >= Deadline) break;
    }
  }
  if (FLongestBound < 0 && FMeasureNext >= FCount) FLongestBound = FMeasuredLongest;
  return FLongestBound >= 0;
}

void TKlvEditStringList::RaiseLongestBound(int32_t Index) const {
  if (FLongestBound < 0) {
    // While the lines are measured a step at a time: one written in the measured part.
    if (Index < FMeasureNext) FMeasuredLongest = std::max(FMeasuredLongest, ExpandedLengthOf(Index));
    return;
  }
  const int32_t Len = ExpandedLengthOf(Index);
  if (Len > FLongestBound) FLongestBound = Len;
}

void TKlvEditStringList::SetTabWidth(int32_t Value) {
  if (Value == FTabWidth) return;
  FTabWidth = Value;
  FConvertTabsProc = ChooseTabConverterEx(Value);
  FIndexOfLongestLine = -1;
  LoseLongestBound();
  for (int32_t I = 0; I < FCount; ++I) {
    FFlags[I].Exclude(lfHasNoTabs);
    FFlags[I].Include(lfLengthUnknown);
  }
}

// --- Loading and saving --------------------------------------------------------

// While a load reports its lines, those not yet in the list wait in the slots after the
// list's lines. A change that could move or free those slots (an insert, a new capacity)
// made by a handler meanwhile first moves them aside.
void TKlvEditStringList::SpillPendingLoad() {
  if (FPendingLoad.Count == 0 || FPendingLoad.Spilled) return;
  const TKlvEditStringRec* First = FList + FPendingLoad.At;
  FPendingLoad.Aside.assign(First, First + FPendingLoad.Count);
  FPendingLoad.AsideFlags.assign(FFlags + FPendingLoad.At, FFlags + FPendingLoad.At + FPendingLoad.Count);
  FPendingLoad.At = 0;
  FPendingLoad.Spilled = true;
}

TKlvEditStringRec TKlvEditStringList::TakePendingLine(TKlvLineFlags& LineFlags) {
  --FPendingLoad.Count;
  const size_t At = size_t(FPendingLoad.At++);
  LineFlags = FPendingLoad.Spilled ? FPendingLoad.AsideFlags[At] : FFlags[At];
  return FPendingLoad.Spilled ? FPendingLoad.Aside[At] : FList[At];
}

// Lines a load did not get to report (a handler failed) are dropped.
void TKlvEditStringList::DropPendingLoad() {
  while (FPendingLoad.Count > 0) {
    TKlvLineFlags Unused;
    TKlvEditStringRec R = TakePendingLine(Unused);
    ReleaseText(R);
  }
  FPendingLoad = TPendingLoad{};
}

// The loaded lines are reported as one insertion (one before-change report, one
// insertion report), not line by line: a file of millions of lines would otherwise cost
// every listener two calls per line. Before the lines go in, a before-change handler may
// still change the list; the lines then follow what it left.
void TKlvEditStringList::ReportLoadedLines() {
  TScopeExit Drop([this] { DropPendingLoad(); });
  FPendingLoad.Reporting = true;
  const int32_t N = FPendingLoad.Count;
  if (OnBeforeChange) OnBeforeChange(this, FCount, 0, N);
  StartsChangeFrom(FCount);
  if (!FPendingLoad.Spilled && FPendingLoad.At == FCount && FNarrowRanges != nullptr) {
    // Nobody moved the lines: the records already lie where the lines go, with fresh
    // flags and ranges.
    FPendingLoad.At += N;
    FPendingLoad.Count = 0;
    FCount += N;
  } else {
    if (int64_t{FCount} + N > kMaxInt) throw EKlvEditStringList("Too many lines (at most 2147483647)");
    if (FCapacity < FCount + N) SetCapacity(FCount + N);  // only when a handler added lines
    while (FPendingLoad.Count > 0) {
      TKlvLineFlags LineFlags;
      const TKlvEditStringRec R = TakePendingLine(LineFlags);
      TKlvLineFlags Fresh = FreshFlags();
      Fresh.SetBreakCode(LineFlags.BreakCode());  // the end the file gave it
      InitSlot(FCount, R, Fresh, -1, nullptr);
      ++FCount;
    }
  }
  TextChanged(0);
  FIndexOfLongestLine = -1;
  LoseLongestBound();
  if (OnInserted) OnInserted(this, FCount - N, N);
}

void TKlvEditStringList::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
  if (Stream.GetSize() > 0) {
    LoadFromStream(&Stream);
    return;
  }
  // The kernel's files (/proc, /sys) report no size however much they hold, and some
  // never end: what they give is read up to a bound. An empty file reads nothing here.
  TMemoryStream Prefix;
  std::vector<char> Buf(1 << 16);
  for (int32_t N; Prefix.GetSize() < kPseudoFileLimit &&
                  (N = Stream.Read(Buf.data(), static_cast<int32_t>(std::min<int64_t>(
                                                   Buf.size(), kPseudoFileLimit - Prefix.GetSize())))) > 0;)
    Prefix.WriteBuffer(Buf.data(), N);
  LoadFromStream(&Prefix);
}

void TKlvEditStringList::LoadFromStream(TStream* Stream) {
  if (FPendingLoad.Reporting) throw EKlvEditStringList("A text cannot be loaded while a load reports its lines");
  WithUpdate(*this, [&] {
    const int64_t Size = Stream->GetSize();
    if (Size < 0) throw EKlvEditStringList("The size of the text to load cannot be determined");
    if (Size > MaxTextSize)
      throw EKlvEditStringList("The text is too large to load: " + std::to_string(Size) + " bytes (at most " +
                               std::to_string(MaxTextSize) + ")");
    Stream->SetPosition(0);
    const auto N = static_cast<size_t>(Size);
    std::unique_ptr<char, klv::editor::TFreeDeleter> Block;
    if (Size > 0) Block.reset(static_cast<char*>(AllocBig(N)));
    char* const Data = Block.get();

    // One pass: each piece is split as soon as it is read, while it is still in the
    // cache, into records that will be the list's own. Nothing changes until all is in.
    TRecordSplitter Split(Data, N);
    ReadAndSplit(Stream, Data, N, Split);
    Split.Finish();
    if (!FAppendFinalBreak && N > 0 && (Data[N - 1] == '\r' || Data[N - 1] == '\n')) Split.Add(nullptr, 0);
    const size_t Lines = Split.Lines();
    const size_t Slots = LoadCapacity(Lines);
    Split.Fit(Slots);
    Split.TrimTail();
    const TKlvLineBreakStyle Style = Split.Dominant();
    std::unique_ptr<TKlvLineFlags, klv::editor::TFreeDeleter> Flags;
    std::unique_ptr<int16_t, klv::editor::TFreeDeleter> Ranges;
    // Watched, the lines are reported as one insertion; unwatched, they arrive silently.
    const bool Watched = OnInserted || OnBeforeChange;
    if (Lines > 0) {
      Flags.reset(static_cast<TKlvLineFlags*>(AllocBig(Slots * sizeof(TKlvLineFlags))));
      Ranges.reset(static_cast<int16_t*>(AllocBig(Slots * sizeof(int16_t))));
      std::memset(static_cast<void*>(Flags.get()), FreshFlags().Bits, Lines * sizeof(TKlvLineFlags));
      Split.MarkOwnBreaks(Flags.get(), Style);
      std::memset(Ranges.get(), 0xFF, Lines * sizeof(int16_t));  // -1: not scanned
      klv::editor::TrimBig(Flags.get(), Slots * sizeof(TKlvLineFlags), Lines * sizeof(TKlvLineFlags));
      klv::editor::TrimBig(Ranges.get(), Slots * sizeof(int16_t), Lines * sizeof(int16_t));
    }
    // Everything is in hand: only now do the old lines go.
    Clear();
    AdoptRecords(Split.Release(), Flags.release(), Ranges.release(), static_cast<int32_t>(Slots));
    if (Split.LinesInBlock() > 0) AddBlock(std::move(Block), N, int64_t(Split.LinesInBlock()));
    FIndexOfLongestLine = -1;
    LoseLongestBound();
    FLineBreakStyle = Style;
    if (!Watched) {
      FCount = static_cast<int32_t>(Lines);
      TextChanged(0);
    } else {
      FPendingLoad.Count = static_cast<int32_t>(Lines);
      ReportLoadedLines();
    }
  });
  // The line starts are counted now, as part of the load (a few hundredths of a second
  // for a gigabyte): else the first Ctrl+End would count 30 million lines for the
  // caret's position in the status line.
  GetCharIndexOfLine(FCount);
}

int64_t TKlvEditStringList::GetSaveSize() const {
  if (FCount == 0) return 0;
  const int64_t Own[4] = {BreakLength(FLineBreakStyle), 2, 1, 1};  // by break code
  int64_t Size = 0;
  for (int32_t I = 0; I < FCount; ++I) Size += FList[I].FLength + Own[FFlags[I].BreakCode()];
  if (!FAppendFinalBreak) Size -= BreakLength(GetLineBreak(FCount - 1));
  // A lone CR before an empty line that ends with LF goes out as CR LF.
  if (FLineBreakStyle == lbsCR || GetHasOwnBreaks())
    for (int32_t I = 0; I + 1 < FCount; ++I)
      if (GetLineBreak(I) == lbsCR && GetWrittenBreak(I) == lbsCRLF) ++Size;
  return Size;
}

TKlvLineBreakStyle TKlvEditStringList::GetLineBreak(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return FLineBreakStyle;
  const uint8_t Code = Flags(Index).BreakCode();
  return Code == 0 ? FLineBreakStyle : static_cast<TKlvLineBreakStyle>(Code - 1);
}

void TKlvEditStringList::SetLineBreak(int32_t Index, TKlvLineBreakStyle Value) {
  CheckIndex(Index);
  if (GetLineBreak(Index) == Value) return;
  if (OnBeforeChange) OnBeforeChange(this, Index, 1, 1);
  WithUpdate(*this, [&] {
    Flags(Index).SetBreakCode(Value == FLineBreakStyle ? 0 : static_cast<uint8_t>(Value + 1));
    TextChanged(Index, FCount - Index - 1);
  });
}

TKlvLineBreakStyle TKlvEditStringList::GetWrittenBreak(int32_t Index) const {
  const TKlvLineBreakStyle Own = GetLineBreak(Index);
  if (Own != lbsCR || Index + 1 >= FCount || GetLineLength(Index + 1) != 0) return Own;
  const bool NextBroken = Index + 1 < FCount - 1 || FAppendFinalBreak;
  return NextBroken && GetLineBreak(Index + 1) == lbsLF ? lbsCRLF : Own;
}

bool TKlvEditStringList::GetHasOwnBreaks() const {
  for (int32_t I = 0; I < FCount; ++I)
    if (FFlags[I].BreakCode() != 0) return true;
  return false;
}

void TKlvEditStringList::SaveToStream(TStream* Stream) {
  for (int32_t Line = 0; !SaveStep(Stream, Line, INT64_MAX);) {}
}

bool TKlvEditStringList::SaveStep(TStream* Stream, int32_t& Line, int64_t Budget) {
  // Lines are gathered into pieces of FSavePiece, so that a gigabyte's save asks for no
  // gigabyte of memory besides the lines; a longer line goes out alone, from its record.
  const size_t Piece = FSavePiece;
  const int32_t LastBreak = FAppendFinalBreak ? FCount : FCount - 1;  // lines followed by a break
  // The breaks by code: the document's style, then CR LF, LF and CR for lines of their own.
  char Brks[4][2];
  size_t BrkLens[4];
  BrkLens[0] = size_t(AppendBreak(Brks[0], FLineBreakStyle) - Brks[0]);
  for (uint8_t C = 1; C < 4; ++C)
    BrkLens[C] = size_t(AppendBreak(Brks[C], static_cast<TKlvLineBreakStyle>(C - 1)) - Brks[C]);
  std::string Buf;
  int64_t Written = 0;
  auto Flush = [&] {
    if (Buf.empty()) return;
    Stream->WriteBuffer(Buf.data(), static_cast<int32_t>(Buf.size()));
    Written += int64_t(Buf.size());
    Buf.clear();
  };
  while (Line < FCount && Written < Budget) {
    if (Buf.capacity() < Piece) Buf.reserve(Piece + 2);
    // A run of lines in consecutive slots at most as long as the rest of the piece.
    const int32_t Count = std::min(FCount - Line, int32_t{1} << FChunkShift);
    int32_t Done = Line;
    ForEachRun(Line, Count, [&](int32_t First, int32_t Index, int32_t N) {
      if (Done != Index) return;  // the piece filled up in an earlier run
      for (int32_t I = 0; I < N; ++I) {
        const TKlvEditStringRec& R = FList[First + I];
        const size_t Len = static_cast<size_t>(R.FLength);
        const uint8_t Code = FFlags[First + I].BreakCode();
        const size_t BrkLen = BrkLens[Code];
        if (Buf.size() + Len + BrkLen > Piece) {
          if (!Buf.empty() || Len + BrkLen <= Piece) return;
          // Alone it is longer than a piece: written straight from the line.
          Stream->WriteBuffer(R.FText, R.FLength);
          Written += R.FLength;
        } else if (Len > 0) {
          Buf.append(R.FText, Len);
        }
        if (Index + I < LastBreak) {
          if (BrkLen == 1 && Brks[Code][0] == '\r' && GetWrittenBreak(Index + I) == lbsCRLF)
            Buf.append("\r\n", 2);
          else
            Buf.append(Brks[Code], BrkLen);
        }
        Done = Index + I + 1;
        if (Buf.size() >= Piece) return;
      }
    });
    const bool Full = Done < Line + Count;  // a line that did not fit stopped the run
    Line = Done;
    if (Full || Buf.size() >= Piece || Line >= FCount) Flush();
  }
  Flush();
  return Line >= FCount;
}

void TKlvEditStringList::SaveToFile(const std::string& FileName) {
  TKlvEditFileWriter Writer(FileName);
  Writer.SetLineBreakStyle(FLineBreakStyle);
  for (int32_t I = 0; I < FCount; ++I) {
    if (I == FCount - 1 && !FAppendFinalBreak)
      Writer.Write(GetLineView(I));
    else
      Writer.WriteLine(GetLineView(I), GetWrittenBreak(I));
  }
  Writer.Commit();
}

// --- TKlvEditFiler / TKlvEditFileWriter ----------------------------------------

TKlvEditFiler::TKlvEditFiler() : FBuffer(new char[16384]), FBufferSize(16384) {}

TKlvEditFiler::~TKlvEditFiler() = default;

void TKlvEditFiler::SetBufferSize(int32_t Value) {
  if (Value < FBufferPos) Value = FBufferPos;  // never drop bytes already written
  if (Value == FBufferSize) return;
  std::unique_ptr<char[]> B(new char[static_cast<size_t>(Value)]);
  if (FBufferPos > 0) std::memcpy(B.get(), FBuffer.get(), static_cast<size_t>(FBufferPos));
  FBuffer = std::move(B);
  FBufferSize = Value;
}

void TKlvEditFiler::Reserve(int64_t Count) {
  if (FBufferPos + Count <= FBufferSize) return;
  Flush();
  // The base class flushes nothing: it grows instead of waiting for room forever.
  const int64_t Need = FBufferPos + Count;
  if (Need > FBufferSize) {
    if (Need > kMaxInt) throw EWriteError(SWriteError);
    SetBufferSize(static_cast<int32_t>(Need));
  }
}

void TKlvEditFiler::Append(const char* Data, size_t Count) {
  if (Count > 0) std::memcpy(FBuffer.get() + FBufferPos, Data, Count);
  FBufferPos += static_cast<int32_t>(Count);
}

void TKlvEditFiler::Write(std::string_view S) {
  Reserve(static_cast<int64_t>(S.size()));
  Append(S.data(), S.size());
}

void TKlvEditFiler::WriteLine(std::string_view S) { WriteLine(S, FLineBreakStyle); }

void TKlvEditFiler::WriteLine(std::string_view S, TKlvLineBreakStyle Style) {
  Reserve(static_cast<int64_t>(S.size()) + BreakLength(Style));
  Append(S.data(), S.size());
  char Brk[2];
  const char* E = AppendBreak(Brk, Style);
  Append(Brk, static_cast<size_t>(E - Brk));
}

TKlvEditFileWriter::TKlvEditFileWriter(const std::string& FileName) : FSafeStream(new TSafeFileStream(FileName)) {
  FStream.reset(FSafeStream);
}

// Not committed: the temporary goes and the old file stays as it was.
TKlvEditFileWriter::~TKlvEditFileWriter() = default;

void TKlvEditFileWriter::Flush() {
  if (FBufferPos == 0) return;
  // A failed write names the file and the cause (a full disk, the size limit ...).
  FSafeStream->WriteAll(FBuffer.get(), FBufferPos);
  FBufferPos = 0;
}

void TKlvEditFileWriter::Commit() {
  Flush();
  FSafeStream->Commit();
}

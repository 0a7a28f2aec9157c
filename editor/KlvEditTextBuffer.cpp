#include "editor/KlvEditTextBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/SafeSave.h"
#include "classlib/Scopes.h"
#include "classlib/Streams.h"

KLV_CLASS_IMPL(EKlvEditStringList)

void klv::editor::TFreeDeleter::operator()(char* P) const { std::free(P); }
KLV_CLASS_IMPL(TKlvEditStringList)

namespace {

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr const char* SCapacityBelowCount = "Stringlist capacity cannot be smaller than count";

// Runs Body between BeginUpdate and EndUpdate; the pair is closed also on failure.
template <class F>
void WithUpdate(TStrings& L, F&& Body) {
  TUpdateScope Update(&L);
  Body();
}

// Large blocks (a loaded file, its line records) ask for transparent huge pages:
// filling them then takes a few hundred page faults instead of tens of thousands.
void AdviseHugePages(void* P, size_t Size) {
#if defined(MADV_HUGEPAGE)
  constexpr uintptr_t Huge = uintptr_t{2} << 20;
  if (P == nullptr || Size < 2 * Huge) return;
  const uintptr_t B = (reinterpret_cast<uintptr_t>(P) + Huge - 1) & ~(Huge - 1);
  const uintptr_t E = (reinterpret_cast<uintptr_t>(P) + Size) & ~(Huge - 1);
  if (E > B) madvise(reinterpret_cast<void*>(B), E - B, MADV_HUGEPAGE);  // advice only
#else
  (void)P;
  (void)Size;
#endif
}

void* AllocBig(size_t Size) {
  void* P = std::malloc(Size);
  if (P == nullptr) throw std::bad_alloc();
  AdviseHugePages(P, Size);
  return P;
}

// Bit i of LF / CR tells whether byte i of a 64-byte block is a line feed / carriage
// return. The block is read whole; a shorter tail is copied into a padded block first.
struct TBreakMasks {
  uint64_t LF, CR;
};

TBreakMasks Masks64(const char* P) {
#if defined(__SSE2__)
  const __m128i NL = _mm_set1_epi8('\n'), CR = _mm_set1_epi8('\r');
  uint64_t Lf = 0, Cr = 0;
  for (int I = 0; I < 4; ++I) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * I));
    Lf |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(V, NL)))} << (16 * I);
    Cr |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(V, CR)))} << (16 * I);
  }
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

// Calls Visit(Offset, Masks) for every 64-byte block of Data.
template <class F>
void ForEachBlock(const char* Data, size_t Size, F&& Visit) {
  size_t Off = 0;
  for (; Off + 64 <= Size; Off += 64) Visit(Off, Masks64(Data + Off));
  if (Off < Size) {
    char Tail[64] = {};
    std::memcpy(Tail, Data + Off, Size - Off);
    Visit(Off, Masks64(Tail));
  }
}

int32_t BreakLength(TKlvLineBreakStyle S) { return S == lbsCRLF ? 2 : 1; }

char* AppendBreak(char* P, TKlvLineBreakStyle S) {
  if (S != lbsLF) *P++ = '\r';
  if (S != lbsCR) *P++ = '\n';
  return P;
}

}  // namespace

// --- TKlvEditStringList ------------------------------------------------------

TKlvEditStringList::TKlvEditStringList() { SetTabWidth(8); }

TKlvEditStringList::~TKlvEditStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  ReleaseRecords(0, FCount);
  std::free(FList);
}

void TKlvEditStringList::CheckIndex(int32_t Index) const {
  if (Index < 0 || Index >= FCount) throw EKlvEditStringList(SStringListIndexError, {Index});
}

void TKlvEditStringList::ReleaseText(TKlvEditStringRec& Rec) {
  if (Rec.FOwnsText) {
    std::free(const_cast<char*>(Rec.FText));
  } else if (Rec.FText != nullptr && --FLinesInLoadBlock == 0) {
    FLoadBlock.reset();  // no line uses the loaded block any more
  }
  Rec.FText = nullptr;
  Rec.FLength = 0;
  Rec.FOwnsText = 0;
}

void TKlvEditStringList::ReleaseRecords(int32_t First, int32_t Count) {
  for (int32_t I = First; I < First + Count; ++I) ReleaseText(FList[I]);
}

// Allocates first and only then touches the record, so a failed allocation leaves it
// as it was.
void TKlvEditStringList::SetRecText(TKlvEditStringRec& Rec, std::string_view S) {
  if (S.size() > static_cast<size_t>(kMaxInt))
    throw EKlvEditStringList("Line too long: " + std::to_string(S.size()) + " bytes (at most " +
                             std::to_string(kMaxInt) + ")");
  char* P = nullptr;
  if (!S.empty()) {
    P = static_cast<char*>(std::malloc(S.size()));
    if (P == nullptr) throw std::bad_alloc();
    std::memcpy(P, S.data(), S.size());
  }
  ReleaseText(Rec);
  Rec.FText = P;
  Rec.FLength = static_cast<int32_t>(S.size());
  Rec.FOwnsText = P != nullptr ? 1 : 0;
}

void TKlvEditStringList::MarkFresh(TKlvEditStringRec& Rec) {
  Rec.FFlags = TKlvLineFlags{};
  Rec.FFlags.Include(lfLengthUnknown);
  Rec.FExpandedLength = -1;
}

void TKlvEditStringList::Grow() {
  if (FCapacity == kMaxInt) throw EKlvEditStringList("Too many lines (at most 2147483647)");
  const int64_t Delta = FCapacity > 64 ? FCapacity / 4 : 16;
  SetCapacity(static_cast<int32_t>(std::min<int64_t>(int64_t{FCapacity} + Delta, kMaxInt)));
}

void TKlvEditStringList::SetCapacity(int32_t NewCapacity) {
  if (NewCapacity < FCount) throw EListError(SCapacityBelowCount);
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    std::free(FList);
    FList = nullptr;
  } else {
    void* P = std::realloc(FList, static_cast<size_t>(NewCapacity) * sizeof(TKlvEditStringRec));
    if (P == nullptr) throw std::bad_alloc();  // the old array stays
    FList = static_cast<TKlvEditStringRec*>(P);
    AdviseHugePages(P, static_cast<size_t>(NewCapacity) * sizeof(TKlvEditStringRec));
  }
  FCapacity = NewCapacity;
}

void TKlvEditStringList::AdoptRecords(TKlvEditStringRec* Records, int32_t Capacity) {
  std::free(FList);
  FList = Records;
  FCapacity = Records != nullptr ? Capacity : 0;
}

void TKlvEditStringList::InsertItem(int32_t Index, std::string_view S, TObject* AObject) {
  TKlvEditStringRec Rec{nullptr, 0, -1, AObject, -1, TKlvLineFlags{}, 0};
  SetRecText(Rec, S);
  MarkFresh(Rec);
  if (FCount == FCapacity) {
    TScopeExit Release([&] { ReleaseText(Rec); });
    Grow();
    Release.Dismiss();
  }
  if (Index < FCount)
    std::memmove(FList + Index + 1, FList + Index, static_cast<size_t>(FCount - Index) * sizeof(TKlvEditStringRec));
  FList[Index] = Rec;
  ++FCount;
  FIndexOfLongestLine = -1;
}

std::string TKlvEditStringList::Get(int32_t Index) const { return std::string(GetLineView(Index)); }

std::string_view TKlvEditStringList::GetLineView(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return {};
  const TKlvEditStringRec& R = FList[Index];
  return R.FText != nullptr ? std::string_view(R.FText, static_cast<size_t>(R.FLength)) : std::string_view();
}

int32_t TKlvEditStringList::GetLineLength(int32_t Index) const {
  return Index < 0 || Index >= FCount ? 0 : FList[Index].FLength;
}

int32_t TKlvEditStringList::Add(const std::string& S) {
  const int32_t Index = FCount;
  if (OnBeforeChange) OnBeforeChange(this, Index, 0, 1);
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
  WithUpdate(*this, [&] {
    SetCapacity(FCount + NumLines);
    if (Index < FCount)
      std::memmove(FList + Index + NumLines, FList + Index,
                   static_cast<size_t>(FCount - Index) * sizeof(TKlvEditStringRec));
    std::memset(static_cast<void*>(FList + Index), 0, static_cast<size_t>(NumLines) * sizeof(TKlvEditStringRec));
    FCount += NumLines;
    FIndexOfLongestLine = -1;
    OnInserted(this, Index, NumLines);
  });
}

void TKlvEditStringList::Delete(int32_t Index) {
  CheckIndex(Index);
  if (OnBeforeChange) OnBeforeChange(this, Index, 1, 0);
  WithUpdate(*this, [&] {
    ReleaseText(FList[Index]);
    --FCount;
    if (Index < FCount)
      std::memmove(FList + Index, FList + Index + 1, static_cast<size_t>(FCount - Index) * sizeof(TKlvEditStringRec));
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
  auto Remove = [&] {
    ReleaseRecords(Index, NumLines);
    if (After > 0)
      std::memmove(FList + Index, FList + Index + NumLines, static_cast<size_t>(After) * sizeof(TKlvEditStringRec));
    FCount -= NumLines;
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
  WithUpdate(*this, [&] {
    std::swap(FList[Index1], FList[Index2]);
    if (FIndexOfLongestLine == Index1)
      FIndexOfLongestLine = Index2;
    else if (FIndexOfLongestLine == Index2)
      FIndexOfLongestLine = Index1;
  });
}

void TKlvEditStringList::Put(int32_t Index, const std::string& S) {
  if ((Index == 0 && FCount == 0) || Index == FCount) {
    Add(S);
    return;
  }
  CheckIndex(Index);
  if (OnBeforeChange) OnBeforeChange(this, Index, 1, 1);
  WithUpdate(*this, [&] {
    TKlvEditStringRec& R = FList[Index];
    SetRecText(R, S);
    R.FFlags.Exclude(lfHasTabs);
    R.FFlags.Exclude(lfHasNoTabs);
    R.FFlags.Include(lfLengthUnknown);
    R.FExpandedLength = -1;
    FIndexOfLongestLine = -1;
    OnPut(this, Index, 1);
  });
}

TObject* TKlvEditStringList::GetObject(int32_t Index) const {
  return Index < 0 || Index >= FCount ? nullptr : FList[Index].FObject;
}

void TKlvEditStringList::PutObject(int32_t Index, TObject* AObject) {
  CheckIndex(Index);
  WithUpdate(*this, [&] { FList[Index].FObject = AObject; });
}

intptr_t TKlvEditStringList::GetRange(int32_t Index) const {
  return Index < 0 || Index >= FCount ? 0 : FList[Index].FRange;
}

void TKlvEditStringList::PutRange(int32_t Index, intptr_t ARange) {
  CheckIndex(Index);
  WithUpdate(*this, [&] { FList[Index].FRange = ARange; });
}

TKlvLineFlags TKlvEditStringList::GetLineFlags(int32_t Index) const {
  return Index < 0 || Index >= FCount ? TKlvLineFlags{} : FList[Index].FFlags;
}

void TKlvEditStringList::Clear() {
  if (FCount > 0) {
    if (OnBeforeChange) OnBeforeChange(this, 0, FCount, 0);
    WithUpdate(*this, [&] {
      ReleaseRecords(0, FCount);
      FCount = 0;
      SetCapacity(0);
      OnCleared(this);
    });
  }
  FIndexOfLongestLine = -1;
}

std::string TKlvEditStringList::GetTextStr() const {
  if (FCount == 0) return std::string();
  size_t Size = 2 * static_cast<size_t>(FCount - 1);
  for (int32_t I = 0; I < FCount; ++I) Size += static_cast<size_t>(FList[I].FLength);
  std::string R(Size, '\0');
  char* P = R.data();
  for (int32_t I = 0; I < FCount; ++I) {
    if (I > 0) P = AppendBreak(P, lbsCRLF);
    if (FList[I].FLength > 0) std::memcpy(P, FList[I].FText, static_cast<size_t>(FList[I].FLength));
    P += FList[I].FLength;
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

void SetTabState(TKlvEditStringRec& Rec, int32_t Length, bool HasTabs) {
  Rec.FExpandedLength = Length;
  Rec.FFlags.Exclude(lfLengthUnknown);
  Rec.FFlags.Exclude(lfHasTabs);
  Rec.FFlags.Exclude(lfHasNoTabs);
  Rec.FFlags.Include(HasTabs ? lfHasTabs : lfHasNoTabs);
}

}  // namespace

std::string TKlvEditStringList::ExpandLine(TKlvEditStringRec& Rec) const {
  if (Rec.FLength == 0) {
    SetTabState(Rec, 0, false);
    return std::string();
  }
  bool HasTabs = false;
  std::string R = FConvertTabsProc(std::string_view(Rec.FText, static_cast<size_t>(Rec.FLength)), FTabWidth, HasTabs);
  SetTabState(Rec, static_cast<int32_t>(std::min<size_t>(R.size(), kMaxInt)), HasTabs);
  return R;
}

// The same state as ExpandLine without building the expanded text.
int32_t TKlvEditStringList::UpdateExpandedLength(TKlvEditStringRec& Rec) const {
  bool HasTabs = false;
  const int32_t Len = klv::editor::ExpandedLengthAnyWidth(
      std::string_view(Rec.FText != nullptr ? Rec.FText : "", static_cast<size_t>(Rec.FLength)), FTabWidth, HasTabs);
  SetTabState(Rec, Len, HasTabs);
  return Len;
}

std::string TKlvEditStringList::GetExpandedString(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return std::string();
  TKlvEditStringRec& R = FList[Index];
  if (R.FFlags.Contains(lfHasNoTabs)) return std::string(GetLineView(Index));
  return ExpandLine(R);
}

int32_t TKlvEditStringList::GetExpandedLength(int32_t Index) const {
  if (Index < 0 || Index >= FCount) return 0;
  TKlvEditStringRec& R = FList[Index];
  if (R.FFlags.Contains(lfLengthUnknown)) return UpdateExpandedLength(R);
  return R.FExpandedLength;
}

int32_t TKlvEditStringList::GetLongestLineLength() const {
  if (FIndexOfLongestLine < 0) {
    int32_t Best = 0;
    for (int32_t I = 0; I < FCount; ++I) {
      TKlvEditStringRec& R = FList[I];
      const int32_t Len = R.FFlags.Contains(lfLengthUnknown) ? UpdateExpandedLength(R) : R.FExpandedLength;
      if (Len > Best) {
        Best = Len;
        FIndexOfLongestLine = I;
      }
    }
  }
  return FIndexOfLongestLine >= 0 && FIndexOfLongestLine < FCount ? FList[FIndexOfLongestLine].FExpandedLength : 0;
}

void TKlvEditStringList::SetTabWidth(int32_t Value) {
  if (Value == FTabWidth) return;
  FTabWidth = Value;
  FConvertTabsProc = ChooseTabConverterEx(Value);
  FIndexOfLongestLine = -1;
  for (int32_t I = 0; I < FCount; ++I) {
    TKlvEditStringRec& R = FList[I];
    R.FExpandedLength = -1;
    R.FFlags.Exclude(lfHasNoTabs);
    R.FFlags.Include(lfLengthUnknown);
  }
}

// --- Loading and saving --------------------------------------------------------

void TKlvEditStringList::AppendLoadedLine(const char* Text, int32_t Length) {
  if (OnBeforeChange) OnBeforeChange(this, FCount, 0, 1);
  if (FCount == FCapacity) Grow();  // only when a handler added lines meanwhile
  TKlvEditStringRec& R = FList[FCount];
  R = TKlvEditStringRec{Length > 0 ? Text : nullptr, Length, -1, nullptr, -1, TKlvLineFlags{}, 0};
  R.FFlags.Include(lfLengthUnknown);
  if (Length > 0) ++FLinesInLoadBlock;
  ++FCount;
  if (OnInserted) OnInserted(this, FCount - 1, 1);
}

void TKlvEditStringList::LoadFromFile(const std::string& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&Stream);
}

void TKlvEditStringList::LoadFromStream(TStream* Stream) {
  bool SawCR = false, SawLF = false;
  WithUpdate(*this, [&] {
    const int64_t Size = Stream->GetSize();
    if (Size < 0) throw EKlvEditStringList("The size of the text to load cannot be determined");
    if (Size > MaxTextSize)
      throw EKlvEditStringList("The text is too large to load: " + std::to_string(Size) + " bytes (at most " +
                               std::to_string(MaxTextSize) + ")");
    Stream->SetPosition(0);
    const auto N = static_cast<size_t>(Size);
    std::unique_ptr<char, klv::editor::TFreeDeleter> Block;
    if (Size > 0) {
      Block.reset(static_cast<char*>(AllocBig(N)));
      Stream->ReadBuffer(Block.get(), static_cast<int32_t>(Size));
    }
    const char* const Data = Block.get();

    // Count the lines first so that the record array is allocated once.
    int64_t NumLF = 0, NumCR = 0, NumCRLF = 0;
    ForEachBlock(Data, N, [&](size_t Off, TBreakMasks M) {
      NumLF += __builtin_popcountll(M.LF);
      NumCR += __builtin_popcountll(M.CR);
      for (uint64_t C = M.CR; C != 0; C &= C - 1) {
        const size_t At = Off + static_cast<size_t>(__builtin_ctzll(C));
        if (At + 1 < N && Data[At + 1] == '\n') ++NumCRLF;
      }
    });
    const int64_t Breaks = NumLF + NumCR - NumCRLF;
    const bool EndsWithBreak = Size > 0 && (Data[N - 1] == '\r' || Data[N - 1] == '\n');
    const int64_t Lines = Size == 0 ? 0 : Breaks + ((FAppendFinalBreak && EndsWithBreak) ? 0 : 1);
    if (Lines > kMaxInt)
      throw EKlvEditStringList("The text has too many lines to load: " + std::to_string(Lines) + " (at most " +
                               std::to_string(kMaxInt) + ")");
    TKlvEditStringRec* Records = nullptr;
    if (Lines > 0) {
      Records = static_cast<TKlvEditStringRec*>(AllocBig(static_cast<size_t>(Lines) * sizeof(TKlvEditStringRec)));
    }

    // Everything is in hand: only now do the old lines go.
    TScopeExit FreeRecords([Records] { std::free(Records); });
    Clear();
    FreeRecords.Dismiss();
    AdoptRecords(Records, static_cast<int32_t>(Lines));
    FLoadBlock = std::move(Block);
    FLinesInLoadBlock = 0;
    SawCR = NumCR > 0;
    SawLF = NumLF > 0;

    // A line runs up to the next CR or LF; CR LF is one break, a lone CR or LF is one,
    // and LF CR is two (with an empty line between).
    size_t LineStart = 0;
    ForEachBlock(Data, N, [&](size_t Off, TBreakMasks M) {
      for (uint64_t B = M.LF | M.CR; B != 0; B &= B - 1) {
        const size_t At = Off + static_cast<size_t>(__builtin_ctzll(B));
        if (At < LineStart) continue;  // the LF of a CR LF already taken
        AppendLoadedLine(Data + LineStart, static_cast<int32_t>(At - LineStart));
        LineStart = (Data[At] == '\r' && At + 1 < N && Data[At + 1] == '\n') ? At + 2 : At + 1;
      }
    });
    if (LineStart < N) AppendLoadedLine(Data + LineStart, static_cast<int32_t>(N - LineStart));
    if (!FAppendFinalBreak && EndsWithBreak) AppendLoadedLine(nullptr, 0);
    if (FLinesInLoadBlock == 0) FLoadBlock.reset();
  });
  if (SawCR && !SawLF)
    FLineBreakStyle = lbsCR;
  else if (SawLF && !SawCR)
    FLineBreakStyle = lbsLF;
  else
    FLineBreakStyle = lbsCRLF;
}

int64_t TKlvEditStringList::GetSaveSize() const {
  if (FCount == 0) return 0;
  const int64_t Brk = BreakLength(FLineBreakStyle);
  int64_t Size = Brk * FCount - (FAppendFinalBreak ? 0 : Brk);
  for (int32_t I = 0; I < FCount; ++I) Size += FList[I].FLength;
  return Size;
}

void TKlvEditStringList::SaveToStream(TStream* Stream) {
  const int64_t Size = GetSaveSize();
  std::string S(static_cast<size_t>(Size), '\0');
  char* P = S.data();
  for (int32_t I = 0; I < FCount; ++I) {
    const TKlvEditStringRec& R = FList[I];
    if (R.FLength > 0) std::memcpy(P, R.FText, static_cast<size_t>(R.FLength));
    P += R.FLength;
    if (I < FCount - 1 || FAppendFinalBreak) P = AppendBreak(P, FLineBreakStyle);
  }
  // One write; a text beyond what one stream call moves goes in 1 GB pieces.
  constexpr int64_t Piece = int64_t{1} << 30;
  for (int64_t Done = 0; Done < Size; Done += Piece)
    Stream->WriteBuffer(S.data() + Done, static_cast<int32_t>(std::min(Piece, Size - Done)));
}

void TKlvEditStringList::SaveToFile(const std::string& FileName) {
  TKlvEditFileWriter Writer(FileName);
  Writer.SetLineBreakStyle(FLineBreakStyle);
  for (int32_t I = 0; I < FCount; ++I) {
    if (I == FCount - 1 && !FAppendFinalBreak)
      Writer.Write(GetLineView(I));
    else
      Writer.WriteLine(GetLineView(I));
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

void TKlvEditFiler::WriteLine(std::string_view S) {
  Reserve(static_cast<int64_t>(S.size()) + BreakLength(FLineBreakStyle));
  Append(S.data(), S.size());
  char Brk[2];
  const char* E = AppendBreak(Brk, FLineBreakStyle);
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

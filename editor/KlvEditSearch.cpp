#include "editor/KlvEditSearch.h"

#include "classlib/Exceptions.h"
#include "platform/win32_kernel.h"

KLV_CLASS_IMPL(TKlvEditSearchCustom)
KLV_CLASS_IMPL(TKlvEditSearch)

TKlvEditSearch::TKlvEditSearch(TComponent* AOwner) : TKlvEditSearchCustom(AOwner) {
  MakeCompTable(false);
  MakeDelimiterTable();
  for (auto& S : FShift) S = 0;
}

void TKlvEditSearch::MakeCompTable(bool Sensitive) {
  for (int C = 0; C < 256; ++C) {
    char Ch = char(C);
    if (!Sensitive) CharLowerBuff(&Ch, 1);
    FCompTable[C] = uint8_t(Ch);
  }
}

void TKlvEditSearch::MakeDelimiterTable() {
  for (int C = 0; C < 256; ++C) FDelimTable[C] = !IsCharAlphaNumeric(char(C));
  FDelimTable[uint8_t('_')] = false;
}

void TKlvEditSearch::SetPattern(const std::string& Value) {
  if (Value == FPattern) return;
  FPattern = Value;
  FPatLen = int32_t(Value.size());
  FShiftInitialized = false;
}

void TKlvEditSearch::SetSensitive(bool Value) {
  if (Value == FSensitive) return;
  FSensitive = Value;
  MakeCompTable(Value);
  FShiftInitialized = false;
}

void TKlvEditSearch::SetOptions(TKlvSearchOptions Value) {
  SetSensitive(Value.Contains(ssoMatchCase));
  SetWhole(Value.Contains(ssoWholeWord));
}

int32_t TKlvEditSearch::GetMatchPos(int32_t Index) const {
  if (Index < 0 || Index >= int32_t(FResults.size())) return 0;
  return FResults[size_t(Index)];
}

void TKlvEditSearch::InitShiftTable() {
  if (FPatLen == 0) throw Exception("Pattern is empty");
  const int32_t M = FPatLen;
  const uint8_t* P = reinterpret_cast<const uint8_t*>(FPattern.data());
  for (auto& S : FShift) S = M + 1;
  for (int32_t J = 0; J < M; ++J) FShift[FCompTable[P[J]]] = M - J;
  // How far the window may move after a failed comparison: to the previous occurrence
  // of its last character within the pattern.
  const uint8_t Last = FCompTable[P[M - 1]];
  FLookAt = M;
  for (int32_t D = 1; D < M; ++D) {
    if (FCompTable[P[M - 1 - D]] == Last) {
      FLookAt = D;
      break;
    }
  }
  FShiftInitialized = true;
}

// The window [Start, End) is a whole word: delimiters (or the line's ends) around it.
bool TKlvEditSearch::TestWholeWord(size_t Start, size_t End) const {
  const bool Before = Start == 0 || FDelimTable[FOrigin[Start - 1]];
  const bool After = End >= FTextLen || FDelimTable[FOrigin[End]];
  return Before && After;
}

int32_t TKlvEditSearch::FindAll(std::string_view NewText) {
  FResults.clear();
  if (!FShiftInitialized) InitShiftTable();
  FOrigin = reinterpret_cast<const uint8_t*>(NewText.data());
  FTextLen = NewText.size();
  const size_t M = size_t(FPatLen), N = FTextLen;
  if (N < M) return 0;
  const uint8_t* T = FOrigin;
  const uint8_t* P = reinterpret_cast<const uint8_t*>(FPattern.data());
  const uint8_t* F = FCompTable;
  const uint8_t Last = F[P[M - 1]];
  // Run is the index of the window's last character. Every step that reads ahead
  // first checks that the character exists, so nothing past the line is read.
  size_t Run = M - 1;
  while (Run < N) {
    if (F[T[Run]] != Last) {
      if (Run + 1 >= N) break;
      Run += size_t(FShift[F[T[Run + 1]]]);
      continue;
    }
    const size_t Start = Run + 1 - M;
    size_t I = 0;
    while (I < M && F[T[Start + I]] == F[P[I]]) ++I;
    if (I == M && (!FWhole || TestWholeWord(Start, Run + 1))) {
      FResults.push_back(int32_t(Start + 1));
      Run += M;
      continue;
    }
    Run += size_t(FLookAt);
    if (Run >= N) break;
    Run += size_t(FShift[F[T[Run]]] - 1);
  }
  return int32_t(FResults.size());
}

#include "editor/KlvEditMiscProcs.h"

#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"

namespace {

constexpr char kTab = '\t';

const TKlvCharSet* GLeadBytes = nullptr;

int32_t Saturate(int64_t V) {
  return V > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(V);
}

const char* FindTab(const char* P, const char* End) {
  return static_cast<const char*>(std::memchr(P, kTab, static_cast<size_t>(End - P)));
}

// Width 1 or less: every tab becomes one blank.
std::string ConvertTabs1Ex(std::string_view Line, int32_t, bool& HasTabs) {
  const char* First = FindTab(Line.data(), Line.data() + Line.size());
  HasTabs = First != nullptr;
  std::string R(Line);
  if (!HasTabs) return R;
  for (size_t I = static_cast<size_t>(First - Line.data()); I < R.size(); ++I)
    if (R[I] == kTab) R[I] = ' ';
  return R;
}

// Widths of 2 or more: every tab becomes as many tab characters as there are cells
// left to the next tab stop, so the tabs stay in the text but fill their columns.
// PowerOfTwo selects the masking form of the remainder.
template <bool PowerOfTwo>
std::string ConvertTabsWideEx(std::string_view Line, int32_t TabWidth, bool& HasTabs) {
  const char* P = Line.data();
  const char* End = P + Line.size();
  const char* Tab = FindTab(P, End);
  HasTabs = Tab != nullptr;
  if (!HasTabs) return std::string(Line);
  const auto W = static_cast<size_t>(TabWidth);
  std::string R;
  R.reserve(static_cast<size_t>(ExpandedLength(Line, TabWidth)));
  while (Tab != nullptr) {
    R.append(P, static_cast<size_t>(Tab - P));
    const size_t Col = R.size();
    const size_t Rem = PowerOfTwo ? (Col & (W - 1)) : (Col % W);
    R.append(W - Rem, kTab);
    P = Tab + 1;
    Tab = FindTab(P, End);
  }
  R.append(P, static_cast<size_t>(End - P));  // the text after the last tab in one piece
  return R;
}

std::string ConvertTabs1(std::string_view Line, int32_t W) {
  bool H;
  return ConvertTabs1Ex(Line, W, H);
}
std::string ConvertTabs2n(std::string_view Line, int32_t W) {
  bool H;
  return ConvertTabsWideEx<true>(Line, W, H);
}
std::string ConvertTabs(std::string_view Line, int32_t W) {
  bool H;
  return ConvertTabsWideEx<false>(Line, W, H);
}

// Is the 1-based position Pos of Line the trail byte of a double-byte character?
bool IsTrailPosition(std::string_view Line, int32_t Pos) {
  int32_t I = 1;
  while (I < Pos) I += klv::editor::IsLeadByte(Line[static_cast<size_t>(I - 1)]) ? 2 : 1;
  return I > Pos;
}

}  // namespace

int32_t MinMax(int32_t X, int32_t Low, int32_t High) {
  const int32_t V = X < High ? X : High;
  return V > Low ? V : Low;
}

void SwapInt(int32_t& L, int32_t& R) {
  const int32_t T = L;
  L = R;
  R = T;
}

TBufferCoord EarlierCoord(const TBufferCoord& A, const TBufferCoord& B) {
  if (B.Line > A.Line || (B.Line == A.Line && B.Char >= A.Char)) return A;
  return B;
}

int32_t FindFirstTab(std::string_view Line, bool& HasTabs) {
  const char* Tab = FindTab(Line.data(), Line.data() + Line.size());
  HasTabs = Tab != nullptr;
  return Saturate(HasTabs ? Tab - Line.data() : static_cast<int64_t>(Line.size()));
}

TConvertTabsProc ChooseTabConverter(int32_t TabWidth) {
  if (TabWidth <= 1) return &ConvertTabs1;
  if (IsPowerOfTwo(TabWidth)) return &ConvertTabs2n;
  return &ConvertTabs;
}

TConvertTabsProcEx ChooseTabConverterEx(int32_t TabWidth) {
  if (TabWidth <= 1) return &ConvertTabs1Ex;
  if (IsPowerOfTwo(TabWidth)) return &ConvertTabsWideEx<true>;
  return &ConvertTabsWideEx<false>;
}

bool IsPowerOfTwo(int32_t Value) {
  int32_t I = 2;
  while (I < Value && I < 65535) I *= 2;
  return I == Value;
}

int32_t ExpandedLength(std::string_view Line, int32_t TabWidth) {
  bool HasTabs;
  if (TabWidth < 1) TabWidth = 1;  // a zero width would divide by zero
  return klv::editor::ExpandedLengthAnyWidth(Line, TabWidth, HasTabs);
}

int32_t CharIndexToCaretColumn(int32_t Index, int32_t TabWidth, std::string_view Line) {
  if (Index < 2) return 1;
  if (TabWidth <= 1) return Index;
  bool HasTabs;
  const int32_t BeforeTab = FindFirstTab(Line, HasTabs);
  if (!HasTabs || Index <= BeforeTab + 1) return Index;
  // Expanded length of the first Index - 1 characters; positions past the end of
  // the line count one column each.
  const auto N = static_cast<size_t>(Index - 1);
  const std::string_view Head = Line.substr(0, N);
  int64_t Len = ExpandedLength(Head, TabWidth);
  if (N > Line.size()) Len += static_cast<int64_t>(N - Line.size());
  return Saturate(1 + Len);
}

int32_t ScanForCharInSet(std::string_view Line, int32_t Start, const TKlvCharSet& Chars) {
  const auto Len = static_cast<int64_t>(Line.size());
  if (Start < 1 || Start > Len) return 0;
  if (klv::editor::GetLeadByteTable() == nullptr) {
    for (int64_t P = Start; P <= Len; ++P)
      if (Chars.Contains(Line[static_cast<size_t>(P - 1)])) return static_cast<int32_t>(P);
    return 0;
  }
  int64_t P = Start;
  if (IsTrailPosition(Line, Start)) {
    ++P;
    if (P > Len) return 0;
  }
  while (P <= Len) {
    const char C = Line[static_cast<size_t>(P - 1)];
    if (klv::editor::IsLeadByte(C)) {
      if (P == Len) return 0;  // a lead byte without its trail byte ends the scan
      P += 2;
    } else {
      if (Chars.Contains(C)) return static_cast<int32_t>(P);
      ++P;
    }
  }
  return 0;
}

int32_t ReverseScanForCharInSet(std::string_view Line, int32_t Start, const TKlvCharSet& Chars) {
  const auto Len = static_cast<int64_t>(Line.size());
  if (Start < 1 || Start > Len) return 0;
  if (klv::editor::GetLeadByteTable() == nullptr) {
    for (int32_t P = Start; P >= 1; --P)
      if (Chars.Contains(Line[static_cast<size_t>(P - 1)])) return P;
    return 0;
  }
  int32_t Found = 0;
  int32_t P = 1;
  while (P <= Start) {
    const char C = Line[static_cast<size_t>(P - 1)];
    if (klv::editor::IsLeadByte(C)) {
      P += 2;
    } else {
      if (Chars.Contains(C)) Found = P;
      ++P;
    }
  }
  return Found;
}

int32_t ScanForLeadByte(std::string_view Line, int32_t Start) {
  const auto Len = static_cast<int64_t>(Line.size());
  if (klv::editor::GetLeadByteTable() == nullptr || Start < 1 || Start > Len) return 0;
  int64_t P = Start;
  if (IsTrailPosition(Line, Start)) ++P;
  for (; P <= Len; ++P)
    if (klv::editor::IsLeadByte(Line[static_cast<size_t>(P - 1)])) return static_cast<int32_t>(P);
  return 0;
}

int32_t ReverseScanForLeadByte(std::string_view Line, int32_t Start) {
  const auto Len = static_cast<int64_t>(Line.size());
  if (klv::editor::GetLeadByteTable() == nullptr || Start < 1 || Start > Len) return 0;
  int32_t Found = 0;
  int32_t P = 1;
  while (P <= Start) {
    if (klv::editor::IsLeadByte(Line[static_cast<size_t>(P - 1)])) {
      Found = P;
      P += 2;
    } else {
      ++P;
    }
  }
  return Found;
}

size_t FindLineEnd(std::string_view Text, size_t From) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: a pasted block of megabytes is walked line by line.
  const __m128i Cr = _mm_set1_epi8('\r'), Lf = _mm_set1_epi8('\n');
  for (; From + 16 <= Text.size(); From += 16) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + From));
    const int M = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(V, Cr), _mm_cmpeq_epi8(V, Lf)));
    if (M != 0) return From + size_t(__builtin_ctz(unsigned(M)));
  }
#endif
  for (size_t I = From; I < Text.size(); ++I)
    if (Text[I] == '\r' || Text[I] == '\n') return I;
  return Text.size();
}

int32_t CharKindOf(uint16_t F) {
  constexpr uint16_t Symbol = C3_SYMBOL, Katakana = C3_KATAKANA, Hiragana = C3_HIRAGANA, HalfWidth = C3_HALFWIDTH,
                     FullWidth = C3_FULLWIDTH, Ideograph = C3_IDEOGRAPH, Lexical = C3_LEXICAL, Alpha = C3_ALPHA;
  if (F == Symbol) return 9;
  if (F & HalfWidth) {
    if (F == HalfWidth || F == (HalfWidth | Alpha)) return 1;
    if (F & (Symbol | Lexical)) return 2;
    if (F & Katakana) return 3;
    return 0;
  }
  if (F == FullWidth || F == (FullWidth | Alpha)) return 4;
  if (F & (Symbol | Lexical)) return 5;
  if (F & Katakana) return 6;
  if (F & Hiragana) return 7;
  if (F & Ideograph) return 8;
  return 0;
}

namespace klv::editor {

void SetLeadByteTable(const TKlvCharSet* LeadBytes) { GLeadBytes = LeadBytes; }
const TKlvCharSet* GetLeadByteTable() { return GLeadBytes; }

int32_t ExpandedLengthAnyWidth(std::string_view Line, int32_t TabWidth, bool& HasTabs) {
  const char* P = Line.data();
  const char* End = P + Line.size();
  const char* Tab = FindTab(P, End);
  HasTabs = Tab != nullptr;
  if (!HasTabs || TabWidth <= 1) return Saturate(static_cast<int64_t>(Line.size()));
  const int64_t W = TabWidth;
  int64_t Col = 0;
  while (Tab != nullptr) {
    Col += Tab - P;
    Col += W - Col % W;
    P = Tab + 1;
    Tab = FindTab(P, End);
  }
  return Saturate(Col + (End - P));
}

bool SameTextAnsi(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (A[I] != B[I] && ::AnsiUpperChar(A[I]) != ::AnsiUpperChar(B[I])) return false;
  return true;
}

}  // namespace klv::editor

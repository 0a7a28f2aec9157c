// Scans over a line's bytes that never stop inside a double-byte character (character
// sets, lead bytes), line ends, the character kinds of word boundaries, comparison
// without regard to case, and the small coordinate helpers.
#include "editor/KlvEditMiscProcs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"

namespace {

// Not owned. Null means single-byte mode, in which the character-set scans test every byte and the
// lead-byte scans return 0.
const TKlvCharSet* GLeadBytes = nullptr;

// Is the 1-based position Pos of Line the trail byte of a double-byte character?
bool IsTrailPosition(std::string_view Line, int32_t Pos) {
  int32_t I = 1;
  while (I < Pos) I += klv::editor::IsLeadByte(Line[static_cast<size_t>(I - 1)]) ? 2 : 1;
  return I > Pos;
}

}  // namespace

int32_t MinMax(int32_t X, int32_t Low, int32_t High) {
  // The lower limit is applied last and therefore wins: X 5 with Low 8 and High 3 gives first 3,
  // then 8.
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

int32_t ScanForCharInSet(std::string_view Line, int32_t Start, const TKlvCharSet& Chars) {
  const auto Len = static_cast<int64_t>(Line.size());
  if (Start < 1 || Start > Len) return 0;
  if (klv::editor::GetLeadByteTable() == nullptr) {
    for (int64_t P = Start; P <= Len; ++P)
      if (Chars.Contains(Line[static_cast<size_t>(P - 1)])) return static_cast<int32_t>(P);
    return 0;
  }
  // 64 bits wide, so that stepping by 2 near the end of a very long line cannot overflow.
  int64_t P = Start;
  // A Start on a trail byte moves on to the next character; otherwise that byte could be taken for
  // a member of Chars.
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
  // Character borders are known only from the start of the line, so the scan runs forward and
  // keeps the last match. With "a", a lead byte and its trail, Start 3 gives 1 even if the trail
  // byte's value is in Chars.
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
  // Single steps are enough: the first lead byte ends the scan, so no trail byte is met on the
  // way.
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
      // Skips the trail byte, which could otherwise pass for a lead byte. A lead byte at Start
      // itself still counts.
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
  // The bound keeps each 16-byte load inside the text; the remaining bytes are left to the plain
  // loop below.
  for (; From + 16 <= Text.size(); From += 16) {
    const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + From));
    const int M = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(V, Cr), _mm_cmpeq_epi8(V, Lf)));
    // Bit k of the mask stands for the byte at From + k, so the lowest set bit is the first line
    // end. CR and LF at offsets 2 and 3 give mask 12 and result From + 2. The builtin is undefined
    // for 0, hence the test.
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
  // An exact comparison: a symbol flag combined with others falls through to the tests below.
  if (F == Symbol) return 9;
  // The order of the tests settles mixed flags: half-width katakana that is also a symbol gets 2,
  // not 3.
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

bool SameTextAnsi(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  // Equal bytes skip the conversion, so upper-casing is done only where the texts differ.
  for (size_t I = 0; I < A.size(); ++I)
    if (A[I] != B[I] && ::AnsiUpperChar(A[I]) != ::AnsiUpperChar(B[I])) return false;
  return true;
}

}  // namespace klv::editor

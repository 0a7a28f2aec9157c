// The scanner machinery shared by the language highlighters.
#include "highlight/KlvHighlighterBase.h"

#include <algorithm>

#include "platform/win32_kernel.h"

namespace klv::highlight {

// Builds the 256-entry byte tables and keyword buckets that scanners look bytes and words up in,
// and holds the common steps of scanning a line. SetLine and ResumeLine both go through StartLine,
// which sets the line and zeroes the positions, and then call NextToken for the first token. The
// token procedures set FTokenKind and move FRun forward, while FTokenPos stays at the token's
// start.
TByteTable LetterHashTable() {
  TByteTable T{};
  for (int C = 'A'; C <= 'Z'; ++C) {
    // Both cases share a value: 'A' (65) and 'a' (97) give 1, 'Z' and 'z' give 26. Bytes that are
    // not letters stay 0, which IdentFlags relies on.
    T[static_cast<size_t>(C)] = C - 64;
    T[static_cast<size_t>(C + 32)] = C - 64;
  }
  return T;
}

TByteFlags FlagsOf(std::string_view Chars) {
  TByteFlags F{};
  // Where char is signed, a byte above 127 would be a negative index without the cast.
  for (char C : Chars) F[static_cast<uint8_t>(C)] = true;
  return F;
}

void AddRange(TByteFlags& Flags, uint8_t First, uint8_t Last) {
  // The counter is wider than a byte: with Last at 255 a uint8_t would wrap to 0 and the loop
  // would not end.
  for (unsigned C = First; C <= Last; ++C) Flags[C] = true;
}

TKlvCharSet WordChars(bool WithHighLetters, std::string_view Extra) {
  TKlvCharSet S;
  S.IncludeRange('0', '9');
  S.IncludeRange('A', 'Z');
  S.IncludeRange('a', 'z');
  S.Include('_');
  if (WithHighLetters) S.IncludeRange(192, 255);
  for (char C : Extra) S.Include(C);
  return S;
}

const TByteFlags& LeadBytes() {
  // Filled at the first call and kept for the rest of the run, so a later change in what counts as
  // a lead byte is not seen.
  static const TByteFlags Table = [] {
    TByteFlags T{};
    for (int C = 0; C < 256; ++C) T[static_cast<size_t>(C)] = IsDBCSLeadByte(static_cast<BYTE>(C)) != 0;
    return T;
  }();
  return Table;
}

TByteTable IdentHashTable() {
  TByteTable T = LetterHashTable();
  // Outside the letters' 1 to 26, and not 0, so that IdentFlags takes the underscore as part of an
  // identifier.
  T['_'] = 31;
  return T;
}

TByteFlags IdentFlags(const TByteTable& Hash) {
  TByteFlags F{};
  // Digits have hash 0 and must be named here.
  for (size_t C = 0; C < 256; ++C) F[C] = (C >= '0' && C <= '9') || Hash[C] != 0;
  return F;
}

TByteClasses ByteClasses(std::initializer_list<TByteRule> Rules, uint8_t Other) {
  TByteClasses T{};
  for (size_t C = 0; C < 256; ++C) {
    uint8_t K = Other;
    // These fixed classes come before the rules, so a rule that flags byte 9 has no effect: it
    // stays bcBlank.
    if (C == 0)
      K = bcNul;
    else if (C == 10)
      K = bcLF;
    else if (C == 13)
      K = bcCR;
    else if (C <= 32)
      K = bcBlank;
    else
      for (const TByteRule& R : Rules)
        if (R.Flags[C]) {
          // The first rule that flags the byte wins, so the order of Rules matters where their
          // flags overlap.
          K = R.Class;
          break;
        }
    T[C] = K;
  }
  return T;
}

const TByteFlags& Digits() {
  static const TByteFlags Flags = FlagsOf("0123456789");
  return Flags;
}

const TByteFlags& HighBytes() {
  static const TByteFlags Flags = [] {
    TByteFlags F{};
    AddRange(F, 127, 255);
    return F;
  }();
  return Flags;
}

TKeywordTable::TKeywordTable(int32_t Size, TCompare Compare, const TByteTable* Hash)
    : FBuckets(static_cast<size_t>(Size)), FCompare(Compare), FHash(Hash) {}

void TKeywordTable::Add(std::string_view Word, int32_t Key, int32_t Kind) {
  // A key outside the buckets drops the word without notice; with Size 10, the keys 0 to 9 are
  // kept.
  if (Key < 0 || Key >= Size()) return;
  FWords.emplace_back(Word);
  // The bucket points into the string held by FWords, so FWords must not move its strings as it
  // grows.
  FBuckets[static_cast<size_t>(Key)].push_back({FWords.back().c_str(), static_cast<int32_t>(Word.size()), Kind});
}

TKlvScanHighlighter::TKlvScanHighlighter(TComponent* AOwner, int32_t EolKind)
    : TKlvCustomHighlighter(AOwner), FEolKind(EolKind) {}

TKlvHighlighterAttributes* TKlvScanHighlighter::NewAttri(const std::string& Name, TFontStyles Style, TColor Fore,
                                                         TColor Back) {
  auto* A = new TKlvHighlighterAttributes(Name);
  A->SetStyle(Style);
  A->SetForeground(Fore);
  A->SetBackground(Back);
  return A;
}

TKlvHighlighterAttributes* TKlvScanHighlighter::PickDefaultAttribute(int32_t Index, const TDefaultAttris& A) {
  switch (Index) {
    case DefaultAttrComment: return A.Comment;
    case DefaultAttrIdentifier: return A.Identifier;
    case DefaultAttrKeyword: return A.Keyword;
    case DefaultAttrString: return A.String;
    case DefaultAttrWhitespace: return A.Whitespace;
    case DefaultAttrSymbol: return A.Symbol;
    default: return nullptr;
  }
}

void TKlvScanHighlighter::AddAttributes(std::initializer_list<TKlvHighlighterAttributes*> Attrs) {
  for (TKlvHighlighterAttributes* A : Attrs) AddAttribute(A);
  SetAttributesOnChange(MakeEvent(static_cast<TKlvCustomHighlighter*>(this), &TKlvCustomHighlighter::NotifyAttrChange));
}

void TKlvScanHighlighter::StartLine(std::string_view NewValue, int32_t LineNumber) {
  // The highlighter's own copy, ended by a NUL byte (its buffer only grows while pieces
  // of lines come in), or the caller's text where the multi-language highlighter lends
  // the end of its own copy of a long line.
  const std::string_view Line = KeepLine(NewValue);
  // Unsigned bytes can index the 256-entry tables directly.
  FLine = reinterpret_cast<const uint8_t*>(Line.data());
  FLen = static_cast<int32_t>(Line.size());
  FLineNumber = LineNumber;
  FRun = 0;
  FTokenPos = 0;
}

void TKlvScanHighlighter::SetLine(std::string_view NewValue, int32_t LineNumber) {
  StartLine(NewValue, LineNumber);
  NextToken();
}

// Starts in the middle of a line from a saved state. Pos is applied last because StartLine zeroes
// the positions; it is clamped, so 12 in a line of 10 bytes becomes 10 and a negative one 0.
void TKlvScanHighlighter::ResumeLine(std::string_view NewValue, int32_t LineNumber, int32_t Pos,
                                     const TKlvScanPoint& P) {
  StartLine(NewValue, LineNumber);
  RestoreScanState(P);
  if (P.Fresh) LineStarted();
  FRun = std::clamp(Pos, 0, FLen);
  FTokenPos = FRun;
  NextToken();
}

void TKlvScanHighlighter::MultiByteProc(int32_t Kind) {
  FTokenKind = Kind;
  const bool Lead = LeadBytes()[Cur()];
  ++FRun;
  // A lead byte takes the next byte with it, but one that ends the line stands alone, so FRun does
  // not pass FLen.
  if (Lead && FRun < FLen) ++FRun;
}

// Takes the first byte unchecked, so the caller must have seen a digit there. "0x1F" and "1.5" are
// each one token, while "12ab" stops after "12".
void TKlvScanHighlighter::HexNumberProc(int32_t Kind) {
  FTokenKind = Kind;
  bool Hex = false;
  ++FRun;
  for (;;) {
    const uint8_t C = Cur();
    if (C >= '0' && C <= '9') {
    } else if (C == '.') {
      // Two dots end the number: "1..5" gives "1" and leaves the dots.
      if (At(FRun + 1) == '.') return;
    } else if (C == 'x' || C == 'X') {
      // The x counts only as the second byte, after a 0 and before a hex digit: "10x2" stops after
      // "10" and "0xg" after "0".
      if (FRun - FTokenPos != 1 || At(FTokenPos) != '0' || !IsHexDigit(At(FRun + 1))) return;
      Hex = true;
    } else if ((C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f')) {
      if (!Hex) return;
    } else {
      return;
    }
    ++FRun;
  }
}

const TByteFlags& TKlvScanHighlighter::Blanks() {
  static const TByteFlags T = [] {
    TByteFlags F{};
    AddRange(F, 1, 32);
    // Line breaks are left out, as is NUL by the range's start at 1, so a run of blanks stops at
    // each of them.
    F[10] = F[13] = false;
    return F;
  }();
  return T;
}

const TByteFlags& TKlvScanHighlighter::BlanksNoTab() {
  static const TByteFlags T = [] {
    TByteFlags F = Blanks();
    F[9] = false;
    return F;
  }();
  return T;
}

}  // namespace klv::highlight

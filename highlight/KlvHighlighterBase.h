// The scanner machinery the language highlighters share: the line and token cursor,
// the token-kind to attribute table, the blank runs and the end of the line, the
// keyword tables indexed by a key hash, and character classes built once per class.
//
// A line is scanned from the highlighter's own copy, which always ends in a NUL byte.
// The true end of the line is its length: a NUL byte inside the line is a one-byte
// whitespace token, so that any bytes tile the line and every scan ends.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "editor/KlvEditHighlighter.h"

namespace klv::highlight {

// One value per byte.
using TByteTable = std::array<int32_t, 256>;
using TByteFlags = std::array<bool, 256>;

// Letters of both cases give 1..26; the other bytes 0 until the caller adds its own.
TByteTable LetterHashTable();
// The flags of the bytes in Chars.
TByteFlags FlagsOf(std::string_view Chars);
inline bool IsHexDigit(uint8_t C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f'); }
// Whether the byte C is one of Set.
inline bool IsOneOf(std::string_view Set, int C) {
  return C > 0 && C < 256 && Set.find(static_cast<char>(C)) != std::string_view::npos;
}
// Adds the bytes First..Last to Flags.
void AddRange(TByteFlags& Flags, uint8_t First, uint8_t Last);
// "0".."9", "A".."Z", "_", "a".."z" (and, when asked, the bytes 192..255) as a set.
TKlvCharSet WordChars(bool WithHighLetters, std::string_view Extra = {});
// Lead bytes of the system's double-byte code page (none in a single-byte one).
const TByteFlags& LeadBytes();

// The key values of a C-like identifier: letters of both cases 1..26, "_" 31.
TByteTable IdentHashTable();
// Digits and the bytes Hash gives a value: the bytes of such an identifier.
TByteFlags IdentFlags(const TByteTable& Hash);
// The key of Word: the sum of its bytes' values.
inline int32_t KeyOf(const TByteTable& Value, std::string_view Word) {
  int32_t Key = 0;
  for (char C : Word) Key += Value[static_cast<uint8_t>(C)];
  return Key;
}

// The byte classes every scanner's dispatch tells apart in the same way; a scanner's own
// classes are numbered from bcOwn.
enum TBreakClass : uint8_t { bcNul, bcBlank, bcLF, bcCR, bcOwn };
// One of a scanner's own byte classes: the bytes named, or those a flag table holds.
struct TByteRule {
  TByteRule(std::string_view Bytes, uint8_t AClass) : Flags(FlagsOf(Bytes)), Class(AClass) {}
  TByteRule(const TByteFlags& AFlags, uint8_t AClass) : Flags(AFlags), Class(AClass) {}
  TByteFlags Flags;
  uint8_t Class;
};
using TByteClasses = std::array<uint8_t, 256>;
// The class of every byte: NUL, LF, CR and the other bytes up to 32 their TBreakClass;
// any other byte the class of the first rule that holds it, else Other.
TByteClasses ByteClasses(std::initializer_list<TByteRule> Rules, uint8_t Other);
// "0".."9".
const TByteFlags& Digits();
// 127..255: DEL and the bytes beyond ASCII.
const TByteFlags& HighBytes();

// Keywords grouped by their key: the words of one key are compared in the order they
// were added, each only when its length equals the identifier's.
class TKeywordTable {
 public:
  // Exact: byte for byte. ByHash: by equal character hash values (case-insensitive
  // where both cases share a value).
  enum TCompare { kcExact, kcByHash };
  TKeywordTable(int32_t Size, TCompare Compare, const TByteTable* Hash = nullptr);

  int32_t Size() const { return static_cast<int32_t>(FBuckets.size()); }
  // Adds Word under Key (a key outside the table is never looked up, so it is dropped).
  void Add(std::string_view Word, int32_t Key, int32_t Kind);
  // The kind of the first word of bucket Key that matches the Len bytes at P, or
  // Default; OutOfRange when Key lies beyond the table.
  int32_t Find(int32_t Key, const char* P, int32_t Len, int32_t Default, int32_t OutOfRange) const {
    if (Key < 0 || Key >= Size()) return OutOfRange;
    for (const TEntry& E : FBuckets[static_cast<size_t>(Key)])
      if (E.Len == Len && Equal(E.Word, P, Len)) return E.Kind;
    return Default;
  }

 private:
  struct TEntry {
    const char* Word;
    int32_t Len;
    int32_t Kind;
  };
  bool Equal(const char* Word, const char* P, int32_t Len) const {
    if (FCompare == kcExact) {
      for (int32_t i = 0; i < Len; ++i)
        if (Word[i] != P[i]) return false;
      return true;
    }
    for (int32_t i = 0; i < Len; ++i)
      if ((*FHash)[static_cast<uint8_t>(Word[i])] != (*FHash)[static_cast<uint8_t>(P[i])]) return false;
    return true;
  }

  std::vector<std::vector<TEntry>> FBuckets;
  std::deque<std::string> FWords;  // keeps the texts the entries point into (never moved)
  TCompare FCompare;
  const TByteTable* FHash;
};

// The common part of the nine language highlighters: the cursor over the current
// line, the token kind, its attribute by kind, and the shared scan procedures.
class TKlvScanHighlighter : public TKlvCustomHighlighter {
 public:
  bool IsEndOfLine() const override { return FTokenKind == FEolKind; }
  std::string GetTokenText() const override {
    return std::string(reinterpret_cast<const char*>(FLine) + FTokenPos, static_cast<size_t>(FRun - FTokenPos));
  }
  int32_t GetTokenLength() const override { return FRun - FTokenPos; }
  TKlvHighlighterAttributes* GetTokenAttribute() const override { return FKindAttri[FTokenKind]; }
  int32_t GetTokenKind() const override { return FTokenKind; }
  int32_t GetTokenPos() const override { return FTokenPos; }
  // Keeps a copy of the line, starts at 0 and scans the first token.
  void SetLine(std::string_view NewValue, int32_t LineNumber) override;

  // Every scanner keeps its state between tokens in its own members, which SaveScanState
  // and RestoreScanState carry (none for a scanner without state).
  bool CanResume() const override { return true; }
  void ResumeLine(std::string_view NewValue, int32_t LineNumber, int32_t Pos, const TKlvScanPoint& P) override;

  // The attribute a token kind is drawn with.
  TKlvHighlighterAttributes* GetKindAttribute(int32_t Kind) const {
    return Kind >= 0 && Kind < static_cast<int32_t>(FKindAttri.size()) ? FKindAttri[static_cast<size_t>(Kind)]
                                                                       : nullptr;
  }

  // The current token without building a string.
  std::string_view GetTokenView() const {
    return {reinterpret_cast<const char*>(FLine) + FTokenPos, static_cast<size_t>(FRun - FTokenPos)};
  }

 protected:
  TKlvScanHighlighter(TComponent* AOwner, int32_t EolKind);

  // A new attribute with its default style and colours (added by the caller).
  static TKlvHighlighterAttributes* NewAttri(const std::string& Name, TFontStyles Style = {}, TColor Fore = clNone,
                                             TColor Back = clNone);
  // Adds the attributes in this order and gives them the change handler.
  void AddAttributes(std::initializer_list<TKlvHighlighterAttributes*> Attrs);
  // Starts a line without scanning its first token.
  void StartLine(std::string_view NewValue, int32_t LineNumber);
  // What SetLine does to the state besides starting the line.
  virtual void LineStarted() {}

  uint8_t At(int32_t Pos) const { return FLine[Pos]; }
  uint8_t Cur() const { return FLine[FRun]; }
  static bool IsBreakOrEnd(uint8_t C) { return C == 0 || C == 10 || C == 13; }

  // The shared procedures. NUL: the end of the line, or a NUL byte inside it (a
  // one-byte token of SpaceKind).
  void NulProc(int32_t SpaceKind) {
    if (FRun < FLen) {
      FTokenKind = SpaceKind;
      ++FRun;
    } else {
      FTokenKind = FEolKind;
    }
  }
  void CRProc(int32_t SpaceKind) {
    FTokenKind = SpaceKind;
    ++FRun;
    if (Cur() == 10) ++FRun;
  }
  void LFProc(int32_t SpaceKind) {
    FTokenKind = SpaceKind;
    ++FRun;
  }
  // A blank, then the following bytes 1..9, 11, 12, 14..32 (without TAB when
  // TabBreaks: a TAB starts a new token).
  void SpaceProc(int32_t SpaceKind, bool TabBreaks) {
    FTokenKind = SpaceKind;
    ++FRun;
    const TByteFlags& Set = TabBreaks ? BlanksNoTab() : Blanks();
    while (Set[Cur()]) ++FRun;
  }
  // A symbol of one byte, or of two when one of Seconds follows.
  void SymbolProc(int32_t Kind, std::string_view Seconds) {
    FTokenKind = Kind;
    ++FRun;
    if (Cur() != 0 && Seconds.find(static_cast<char>(Cur())) != std::string_view::npos) ++FRun;
  }
  // The first of Longer that stands at the run position (longest listed first), else
  // the one byte there; a symbol of Kind.
  void OperatorProc(int32_t Kind, std::initializer_list<std::string_view> Longer) {
    FTokenKind = Kind;
    for (std::string_view S : Longer)
      if (FLen - FRun >= static_cast<int32_t>(S.size()) &&
          std::string_view(reinterpret_cast<const char*>(FLine) + FRun, S.size()) == S) {
        FRun += static_cast<int32_t>(S.size());
        return;
      }
    ++FRun;
  }
  // An identifier from the run position: its key adds the Value of each byte while Ident
  // holds; the kind is the keyword's of that key, or Default.
  void KeywordProc(const TByteFlags& Ident, const TByteTable& Value, const TKeywordTable& Keys, int32_t Default) {
    int32_t Key = 0;
    const int32_t Start = FRun;
    while (Ident[Cur()]) Key += Value[FLine[FRun++]];
    FTokenKind = Keys.Find(Key, reinterpret_cast<const char*>(FLine) + Start, FRun - Start, Default, Default);
  }
  // A number from the digit at the run position: digits, a "." unless another follows,
  // and, in hexadecimal, "A".."F" and "a".."f"; an "X" or "x" right after a leading "0"
  // and before a hexadecimal digit makes it hexadecimal.
  void HexNumberProc(int32_t Kind);
  // A number from the run position: the first byte, then the bytes of Chars, stopping
  // before a "." that another "." follows.
  void NumberRunProc(int32_t Kind, const TByteFlags& Chars) {
    FTokenKind = Kind;
    ++FRun;
    while (Chars[Cur()] && !(Cur() == '.' && At(FRun + 1) == '.')) ++FRun;
  }
  // The rest of the line up to a line break (a NUL byte inside the line included).
  void ToLineEnd() {
    while (FRun < FLen && Cur() != 10 && Cur() != 13) ++FRun;
  }
  // The body of a comment or other token that runs until the two bytes First Second (the
  // closing "*/" of a block comment): true when they end it on this line (the run stands
  // after them), false when the line ends first (the run stands at the break).
  bool SkipPast(uint8_t First, uint8_t Second) {
    for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
      ++FRun;
      if (C == First && Cur() == Second) {
        ++FRun;
        return true;
      }
    }
    return false;
  }
  // What a "/" at the run position starts in the C-like languages: "/*" a block comment
  // up to its "*/" on this line (slBlockClosed) or to the line's end (slBlockOpen), "//"
  // a comment to the line's end, else the symbol "/=" or "/".
  enum TSlashToken { slSymbol, slLineComment, slBlockOpen, slBlockClosed };
  TSlashToken CStyleSlashProc(int32_t CommentKind, int32_t SymbolKind) {
    ++FRun;
    switch (Cur()) {
      case '*':
        ++FRun;
        FTokenKind = CommentKind;
        return SkipPast('*', '/') ? slBlockClosed : slBlockOpen;
      case '/':
        FTokenKind = CommentKind;
        ToLineEnd();
        return slLineComment;
      case '=': ++FRun; break;
      default: break;
    }
    FTokenKind = SymbolKind;
    return slSymbol;
  }
  // The next token of a comment an earlier line left open: a line break at the run
  // position is whitespace (a comment token there would be empty and the scan would not
  // move), else the comment up to First Second (true: it ends here) or the line's end.
  bool OpenCommentProc(int32_t CommentKind, int32_t SpaceKind, uint8_t First, uint8_t Second) {
    if (IsBreakOrEnd(Cur())) {
      BreakProc(SpaceKind);
      return false;
    }
    FTokenKind = CommentKind;
    return SkipPast(First, Second);
  }
  // The attribute of a default slot, picked from the scanner's own of each role.
  struct TDefaultAttris {
    TKlvHighlighterAttributes *Comment, *Identifier, *Keyword, *String, *Whitespace, *Symbol;
  };
  static TKlvHighlighterAttributes* PickDefaultAttribute(int32_t Index, const TDefaultAttris& A);
  // One byte, or two when it is a lead byte of the system's double-byte code page.
  void MultiByteProc(int32_t Kind);
  // Whatever a NUL, LF or CR at the run position starts.
  void BreakProc(int32_t SpaceKind) {
    switch (Cur()) {
      case 0: NulProc(SpaceKind); break;
      case 10: LFProc(SpaceKind); break;
      default: CRProc(SpaceKind); break;
    }
  }
  static const TByteFlags& Blanks();
  static const TByteFlags& BlanksNoTab();

  const uint8_t* FLine = reinterpret_cast<const uint8_t*>("");
  int32_t FLen = 0;
  int32_t FRun = 0;
  int32_t FTokenPos = 0;
  int32_t FTokenKind = 0;
  int32_t FLineNumber = 0;
  const int32_t FEolKind;
  std::array<TKlvHighlighterAttributes*, 32> FKindAttri{};
};

// The code highlighters (JavaScript, Java, Perl, PHP, VBScript): the attributes they all
// have, made with their common names and styles in the constructor. Each highlighter
// makes its own besides and lists them all, in its own order, to AddAttributes.
class TKlvCodeHighlighter : public TKlvScanHighlighter {
 public:
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override {
    return PickDefaultAttribute(Index,
                                {FCommentAttri, FIdentifierAttri, FKeyAttri, FStringAttri, FSpaceAttri, FSymbolAttri});
  }
  TKlvHighlighterAttributes* GetCommentAttri() const { return FCommentAttri; }
  TKlvHighlighterAttributes* GetIdentifierAttri() const { return FIdentifierAttri; }
  TKlvHighlighterAttributes* GetKeyAttri() const { return FKeyAttri; }
  TKlvHighlighterAttributes* GetNumberAttri() const { return FNumberAttri; }
  TKlvHighlighterAttributes* GetSpaceAttri() const { return FSpaceAttri; }
  TKlvHighlighterAttributes* GetStringAttri() const { return FStringAttri; }
  TKlvHighlighterAttributes* GetSymbolAttri() const { return FSymbolAttri; }

 protected:
  // SpaceFore: the foreground of the "Space" attribute.
  TKlvCodeHighlighter(TComponent* AOwner, int32_t EolKind, TColor SpaceFore = clNone)
      : TKlvScanHighlighter(AOwner, EolKind),
        FCommentAttri(NewAttri("Comment", {fsItalic})),
        FIdentifierAttri(NewAttri("Identifier")),
        FKeyAttri(NewAttri("Reserved Word", {fsBold})),
        FNumberAttri(NewAttri("Number")),
        FSpaceAttri(NewAttri("Space", {}, SpaceFore)),
        FStringAttri(NewAttri("String")),
        FSymbolAttri(NewAttri("Symbol")) {}

  TKlvHighlighterAttributes* FCommentAttri;
  TKlvHighlighterAttributes* FIdentifierAttri;
  TKlvHighlighterAttributes* FKeyAttri;
  TKlvHighlighterAttributes* FNumberAttri;
  TKlvHighlighterAttributes* FSpaceAttri;
  TKlvHighlighterAttributes* FStringAttri;
  TKlvHighlighterAttributes* FSymbolAttri;
};

}  // namespace klv::highlight

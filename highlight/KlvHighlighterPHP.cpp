// The PHP highlighter.
#include "highlight/KlvHighlighterPHP.h"

#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using namespace klv::highlight;

// Cuts PHP source into tokens, with FRange choosing the scanner that continues a string, comment,
// embedded variable or here-document. A here-document ends at its own terminator, so that text has
// to travel with the range: LessProc interns it in a table shared by all instances, GetRange packs
// the slot number above the state bits, and SetRange looks the text up again. An instance also
// holds the text through FTerminator, so it can finish scanning, and be given a new slot, after
// the old one went to another text.
KLV_CLASS_IMPL(TKlvPHPKlv)

namespace {

const char* const ReservedWords[] = {
    "__FILE__",
    "__LINE__",
    "and",
    "array",
    "break",
    "case",
    "cfunction",
    "class",
    "const",
    "continue",
    "default",
    "die",
    "do",
    "double",
    "echo",
    "else",
    "elseif",
    "empty",
    "endfor",
    "endif",
    "endswitch",
    "endwhile",
    "eval",
    "exit",
    "extends",
    "false",
    "float",
    "for",
    "foreach",
    "function",
    "global",
    "highlight_file",
    "highlight_string",
    "if",
    "include",
    "int",
    "integer",
    "isset",
    "list",
    "new",
    "object",
    "old_function",
    "or",
    "print",
    "real",
    "require",
    "return",
    "show_source",
    "static",
    "string",
    "switch",
    "true",
    "unset",
    "var",
    "while",
    "xor",
};

enum TCharClass : uint8_t {
  ccIdent = bcOwn,
  ccDigit,
  ccDollar,
  ccQuote,
  ccDoubleQuote,
  ccHash,
  ccSlash,
  ccLess,
  ccAnd,
  ccOr,
  ccPlus,
  ccMinus,
  ccEquals,
  ccGreater,
  ccOpEquals,
  ccSymbol,
  ccUnknown
};

struct TTables {
  // Ident, Class and Keys are built from Hash, directly or through Ident, so it must stay the
  // first member. Keys also receives its address, which holds because the one TTables is a
  // function static that is not moved.
  TByteTable Hash = IdentHashTable();
  TByteFlags Ident = IdentFlags(Hash);
  TByteClasses Class = ByteClasses({{Digits(), ccDigit},
                                    {Ident, ccIdent},
                                    {"$", ccDollar},
                                    {"'", ccQuote},
                                    {"\"", ccDoubleQuote},
                                    {"#", ccHash},
                                    {"/", ccSlash},
                                    {"<", ccLess},
                                    {"&", ccAnd},
                                    {"|", ccOr},
                                    {"+", ccPlus},
                                    {"-", ccMinus},
                                    {"=", ccEquals},
                                    {">", ccGreater},
                                    {"!%*^", ccOpEquals},
                                    {"(),.:;?@[]{}~", ccSymbol}},
                                   ccUnknown);
  TByteFlags NumberChar = FlagsOf("-.0123456789ABCDEFLXabcdeflx");
  TKeywordTable Keys{207, TKeywordTable::kcByHash, &Hash};

  TTables() {
    for (const char* W : ReservedWords) Keys.Add(W, KeyOf(Hash, W), ptkKey);
  }
};

const TTables& Tables() {
  static const TTables T;
  return T;
}
const TTables& InitTables = Tables();

}  // namespace

// The here-document terminators that ranges name, by slot. The table is bounded: when
// it is full, the terminator used least recently (opened, or named by a range handed
// in) leaves it and its slot serves the next one. A range that names a terminator in
// use keeps naming it; only one not used while the table filled up again could find
// its slot taken.
class TKlvPHPKlv::TTerminators {
 public:
  // The slot of Text, taking one when it has none.
  int32_t Intern(std::string_view Text) {
    if (auto It = FIndex.find(Text); It != FIndex.end()) {
      Touch(It->second);
      return It->second;
    }
    // Makes room under both limits before adding. At 16384 entries one eviction leaves 16383, and
    // the new text restores the count. The test for an empty index ends the loop when a single
    // text exceeds HereDocBytes, which is then admitted alone.
    while (!FIndex.empty() &&
           (static_cast<int32_t>(FIndex.size()) >= HereDocSlots || FBytes + Text.size() > HereDocBytes))
      Evict(FOldest);
    int32_t Slot;
    // Vacated slots are reused before the vector grows, so slot numbers stay below HereDocSlots.
    if (!FFree.empty()) {
      Slot = FFree.back();
      FFree.pop_back();
    } else {
      Slot = static_cast<int32_t>(FSlots.size());
      FSlots.emplace_back();
    }
    TSlot& S = FSlots[static_cast<size_t>(Slot)];
    // The string gets its own heap object, so the view stored in FIndex stays valid when FSlots
    // reallocates.
    S.Text = std::make_shared<const std::string>(Text);
    ++S.Stamp;
    FBytes += Text.size();
    FIndex.emplace(std::string_view(*S.Text), Slot);
    Link(Slot);
    return Slot;
  }
  // The terminator in a slot (nullptr for an empty or unknown one); it counts as used.
  std::shared_ptr<const std::string> Use(int64_t Slot) {
    if (Slot < 0 || Slot >= static_cast<int64_t>(FSlots.size()) || !FSlots[static_cast<size_t>(Slot)].Text)
      return nullptr;
    Touch(static_cast<int32_t>(Slot));
    return FSlots[static_cast<size_t>(Slot)].Text;
  }
  // Changes each time the slot takes another terminator.
  uint32_t Stamp(int32_t Slot) const { return FSlots[static_cast<size_t>(Slot)].Stamp; }
  int32_t Count() const { return static_cast<int32_t>(FIndex.size()); }
  size_t Bytes() const { return FBytes; }

 private:
  // A slot is also a node in a list ordered by use. Links are indexes rather than pointers because
  // FSlots may reallocate, and -1 marks an end. A null Text means the slot is free; Stamp is kept
  // then, so it goes on counting across reuse.
  struct TSlot {
    std::shared_ptr<const std::string> Text;
    uint32_t Stamp = 0;
    int32_t Older = -1, Newer = -1;
  };
  void Unlink(int32_t Slot) {
    TSlot& S = FSlots[static_cast<size_t>(Slot)];
    (S.Older >= 0 ? FSlots[static_cast<size_t>(S.Older)].Newer : FOldest) = S.Newer;
    (S.Newer >= 0 ? FSlots[static_cast<size_t>(S.Newer)].Older : FNewest) = S.Older;
    S.Older = S.Newer = -1;
  }
  // Appends at the newest end; the slot must not be in the list already. In an empty list it
  // becomes the oldest too.
  void Link(int32_t Slot) {
    TSlot& S = FSlots[static_cast<size_t>(Slot)];
    S.Older = FNewest;
    S.Newer = -1;
    (FNewest >= 0 ? FSlots[static_cast<size_t>(FNewest)].Newer : FOldest) = Slot;
    FNewest = Slot;
  }
  void Touch(int32_t Slot) {
    if (Slot == FNewest) return;
    Unlink(Slot);
    Link(Slot);
  }
  void Evict(int32_t Slot) {
    TSlot& S = FSlots[static_cast<size_t>(Slot)];
    // The index key is a view of this text, so the entry has to go before the text is released.
    FIndex.erase(std::string_view(*S.Text));
    FBytes -= S.Text->size();
    S.Text.reset();  // an instance scanning inside this here-document keeps its own reference
    Unlink(Slot);
    FFree.push_back(Slot);
  }

  std::vector<TSlot> FSlots;
  std::unordered_map<std::string_view, int32_t> FIndex;  // views of the slots' texts
  std::vector<int32_t> FFree;
  int32_t FOldest = -1, FNewest = -1;
  size_t FBytes = 0;
};

namespace {

TKlvPHPKlv::TTerminators& Terminators() {
  static TKlvPHPKlv::TTerminators T;
  return T;
}

const bool Registered = (RegisterHighlighterClass(TKlvPHPKlv::StaticClass()), true);

}  // namespace

TKlvPHPKlv::TKlvPHPKlv(TComponent* AOwner) : TKlvCodeHighlighter(AOwner, ptkNull) {
  FVariableAttri = NewAttri("Variable");
  AddAttributes({FCommentAttri, FIdentifierAttri, FKeyAttri, FNumberAttri, FSpaceAttri, FStringAttri, FSymbolAttri,
                 FVariableAttri});
  FKindAttri = {FCommentAttri, FIdentifierAttri, FKeyAttri,    nullptr,          FNumberAttri,
                FSpaceAttri,   FStringAttri,     FSymbolAttri, FIdentifierAttri, FVariableAttri};
  SetDefaultFilter("PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc");
}

TKlvCharSet TKlvPHPKlv::GetIdentifierChars() const { return WordChars(true); }

std::string TKlvPHPKlv::GetSampleSource() const {
  return "// Syntax highlighting\r\n"
         "function printNumber()\r\n"
         "{\r\n"
         "  $number = 1234;\r\n"
         "  print \"The number is $number\";\r\n"
         "  for ($i = 0; $i <= $number; $i++)\r\n"
         "  {\r\n"
         "    $x++;\r\n"
         "    $x--;\r\n"
         "    $x += 1.0;\r\n"
         "  }\r\n"
         "}";
}

// Naming a slot is delayed until the range is wanted, which is why FSlot and FStamp are mutable:
// after RestoreScanState only the text is known.
TKlvRange TKlvPHPKlv::GetRange() const {
  if (FRange != prsHereDoc) return static_cast<TKlvRange>(FRange);
  if (!FTerminator) return prsHereDoc;
  // The slot may have served another terminator since this one was opened or handed in.
  if (FSlot < 0 || Terminators().Stamp(FSlot) != FStamp) {
    FSlot = Terminators().Intern(*FTerminator);
    FStamp = Terminators().Stamp(FSlot);
  }
  // Slot 0 gives 5 + 8 = 13 and slot 2 gives 5 + 24 = 29. The added 1 keeps slot 0 apart from a
  // plain 5, which means no terminator.
  return static_cast<TKlvRange>(prsHereDoc | ((FSlot + 1) << 3));
}

void TKlvPHPKlv::SetRange(TKlvRange Value) {
  FRange = static_cast<int32_t>(Value & 7);
  FTerminator.reset();
  FSlot = -1;
  if (FRange == prsHereDoc) {
    // Undoes the packing of GetRange: 13 gives state 5 and slot 0, while a plain 5 gives slot -1,
    // for which Use returns nullptr.
    const int64_t Slot = static_cast<int64_t>(Value >> 3) - 1;
    FTerminator = Terminators().Use(Slot);
    if (FTerminator) {
      FSlot = static_cast<int32_t>(Slot);
      FStamp = Terminators().Stamp(FSlot);
    }
  }
}

void TKlvPHPKlv::ResetRange() {
  FRange = prsNormal;
  FTerminator.reset();
  FSlot = -1;
}

std::string_view TKlvPHPKlv::GetHereDocTerminator() const {
  return FTerminator ? std::string_view(*FTerminator) : std::string_view();
}

int32_t TKlvPHPKlv::HereDocTerminatorCount() { return Terminators().Count(); }
size_t TKlvPHPKlv::HereDocTerminatorBytes() { return Terminators().Bytes(); }

void TKlvPHPKlv::NextToken() {
  FTokenPos = FRun;
  switch (FRange) {
    case prsNormal: Dispatch(); break;
    case prsSingleQuote:
    case prsDoubleQuote: StringScan(); break;
    case prsComment: CommentScan(); break;
    case prsStringVariable: StringVariableScan(); break;
    case prsHereDoc: HereDocScan(); break;
    // The values 6 and 7 fit the three bits SetRange keeps but name no state, so they scan as
    // normal.
    default:
      FRange = prsNormal;
      Dispatch();
      break;
  }
}

void TKlvPHPKlv::Dispatch() {
  const TTables& T = Tables();
  switch (T.Class[Cur()]) {
    case bcNul: NulProc(ptkSpace); break;
    case bcBlank: SpaceProc(ptkSpace, false); break;
    case bcLF: LFProc(ptkSpace); break;
    case bcCR: CRProc(ptkSpace); break;
    case ccIdent: KeywordProc(T.Ident, T.Hash, T.Keys, ptkIdentifier); break;
    case ccDigit: NumberRunProc(ptkNumber, T.NumberChar); break;
    case ccDollar:
      FTokenKind = ptkVariable;
      ++FRun;
      while (T.Ident[Cur()]) ++FRun;
      break;
    case ccQuote:
      // FRange comes first because StringScan derives the closing quote from it, and stepping past
      // the opening quote keeps StringScan from taking it for the end.
      FRange = prsSingleQuote;
      ++FRun;
      StringScan();
      break;
    case ccDoubleQuote:
      FRange = prsDoubleQuote;
      ++FRun;
      StringScan();
      break;
    case ccHash:
      FTokenKind = ptkComment;
      ToLineEnd();
      break;
    case ccSlash: SlashProc(); break;
    case ccLess: LessProc(); break;
    case ccAnd: SymbolProc(ptkSymbol, "&="); break;
    case ccOr: SymbolProc(ptkSymbol, "|="); break;
    case ccPlus: SymbolProc(ptkSymbol, "+="); break;
    case ccMinus: SymbolProc(ptkSymbol, "-=>"); break;
    case ccEquals: SymbolProc(ptkSymbol, "=>"); break;
    case ccGreater: SymbolProc(ptkSymbol, "=>"); break;
    case ccOpEquals: SymbolProc(ptkSymbol, "="); break;
    case ccSymbol: SymbolProc(ptkSymbol, ""); break;
    default:
      FTokenKind = ptkUnknown;
      ++FRun;
      break;
  }
}

void TKlvPHPKlv::SlashProc() {
  const TSlashToken T = CStyleSlashProc(ptkComment, ptkSymbol);
  if (T == slBlockOpen) FRange = prsComment;
  if (T == slBlockClosed) FRange = prsNormal;
}

void TKlvPHPKlv::CommentScan() {
  if (OpenCommentProc(ptkComment, ptkSpace, '*', '/')) FRange = prsNormal;
}

void TKlvPHPKlv::LessProc() {
  FTokenKind = ptkSymbol;
  ++FRun;
  if (Cur() == '=') {
    ++FRun;
    return;
  }
  if (Cur() != '<') return;
  ++FRun;
  const TByteFlags& Ident = Tables().Ident;
  // Three '<' open a here-document only with an identifier character right after them; otherwise
  // << is the token and the third '<' is scanned next.
  if (Cur() == '<' && Ident[At(FRun + 1)]) {
    ++FRun;
    const int32_t Start = FRun;
    while (Ident[Cur()]) ++FRun;
    FSlot = Terminators().Intern(
        std::string_view(reinterpret_cast<const char*>(FLine) + Start, static_cast<size_t>(FRun - Start)));
    FStamp = Terminators().Stamp(FSlot);
    FTerminator = Terminators().Use(FSlot);
    FTokenKind = ptkString;
    FRange = prsHereDoc;
    return;
  }
  if (Cur() == '=') ++FRun;
}

void TKlvPHPKlv::HereDocScan() {
  if (IsBreakOrEnd(Cur())) {
    BreakProc(ptkSpace);
    return;
  }
  FTokenKind = ptkString;
  const std::string_view Term = GetHereDocTerminator();
  const auto Len = static_cast<int32_t>(Term.size());
  // The strict comparison leaves room for the semicolon: a line EOT; has length 4 against a
  // terminator of 3. Only the terminator is consumed here, and the semicolon becomes a symbol of
  // its own.
  if (Len > 0 && FLen - FRun > Len && std::memcmp(FLine + FRun, Term.data(), Term.size()) == 0 &&
      At(FRun + Len) == ';') {
    FRun += Len;
    FTerminator.reset();
    FSlot = -1;
  } else {
    // One byte per token, so that the next call can test for the terminator at the following
    // position.
    ++FRun;
  }
  // Covers the terminator just found and also a here-document range that came without one, which
  // ends after a single byte.
  if (!FTerminator) FRange = prsNormal;
}

// An odd run of backslashes before Pos escapes it: one before a quote does, while two are an
// escaped backslash and do not. The count stops at the start of the line.
bool TKlvPHPKlv::IsEscaped(int32_t Pos) const {
  int32_t Count = 0;
  while (Pos - Count - 1 >= 0 && At(Pos - Count - 1) == '\\') ++Count;
  return Count % 2 == 1;
}

void TKlvPHPKlv::StringScan() {
  // At the start of a token, a line end inside an open string becomes a token of its own; FRange
  // is kept, so the string goes on in the next line.
  if (FRun == FTokenPos && IsBreakOrEnd(Cur())) {
    BreakProc(ptkSpace);
    return;
  }
  FTokenKind = ptkString;
  const uint8_t Quote = FRange == prsSingleQuote ? '\'' : '"';
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    if (C == Quote && !IsEscaped(FRun)) {
      ++FRun;
      FRange = prsNormal;
      return;
    }
    if (C == '$' && FRange == prsDoubleQuote && (At(FRun + 1) == '{' || Tables().Ident[At(FRun + 1)])) {
      // In "n {$x}" the variable is noticed at '$', so FRun goes back one to leave the brace to
      // StringVariableScan, and the string token ends before it.
      if (FRun > FTokenPos && At(FRun - 1) == '{') {
        if (!IsEscaped(FRun - 1)) {
          --FRun;
          FRange = prsStringVariable;
          return;
        }
      } else if (!IsEscaped(FRun)) {
        FRange = prsStringVariable;
        return;
      }
    }
    ++FRun;
  }
}

void TKlvPHPKlv::StringVariableScan() {
  const TTables& T = Tables();
  FRange = prsDoubleQuote;
  const bool Brace = Cur() == '{' && At(FRun + 1) == '$';
  if (Brace || (Cur() == '$' && At(FRun + 1) == '{')) {
    FTokenKind = ptkVariable;
    FRun += 2;
    // Depth counts the opening brace already passed. ${a{b}c} goes 1, 2, 1, 0 and ends at the last
    // brace; without a match the token runs to the zero byte.
    for (int32_t Depth = 1; Cur() != 0;) {
      const uint8_t C = Cur();
      ++FRun;
      if (C == '{') ++Depth;
      if (C == '}' && --Depth == 0) break;
    }
    return;
  }
  if (Cur() != '$' || !T.Ident[At(FRun + 1)]) {
    // No variable stands here (a range handed in from outside): go on with the string.
    StringScan();
    return;
  }
  FTokenKind = ptkVariable;
  ++FRun;
  while (T.Ident[Cur()]) ++FRun;
  // Takes a chain of suffixes, so $a->b['k'][i] is one token. An index is probed with P first, and
  // FRun moves only when its closing bracket is found, so an unfinished one stays string text.
  for (;;) {
    if (Cur() == '[' && At(FRun + 1) == '\'') {
      int32_t P = FRun + 2;
      while (At(P) != 0 && !(At(P) == '\'' && At(P + 1) == ']')) ++P;
      if (At(P) == 0) return;
      FRun = P + 2;
    } else if (Cur() == '-' && At(FRun + 1) == '>' && T.Ident[At(FRun + 2)]) {
      FRun += 2;
      while (T.Ident[Cur()]) ++FRun;
    } else if (Cur() == '[' && T.Ident[At(FRun + 1)]) {
      int32_t P = FRun + 1;
      while (T.Ident[At(P)]) ++P;
      if (At(P) != ']') return;
      FRun = P + 1;
    } else {
      return;
    }
  }
}

void TKlvPHPKlv::SaveScanState(TKlvScanPoint& P) const {
  P.Lang[0] = FRange;
  // The text is saved instead of the slot, as the slot may serve another terminator by the time
  // this point is restored.
  P.Text = FTerminator;
}

void TKlvPHPKlv::RestoreScanState(const TKlvScanPoint& P) {
  FRange = P.Lang[0];
  FTerminator = P.Text;
  FSlot = -1;  // named again when the range is asked for
}

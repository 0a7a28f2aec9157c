// The JavaScript highlighter.
#include "highlight/KlvHighlighterJScript.h"

#include <cstring>

#include "highlight/KlvHighlighterEcmaWords.h"

using namespace klv::highlight;

// Splits JavaScript lines into tokens by the class of the byte at the run position. NextToken
// first settles whether a cut string or an open block comment goes on; otherwise Dispatch looks
// the byte up in the shared tables and picks the routine for its class. FRange carries an open
// comment from line to line, while FInString carries a string across a cut made through
// SplitTokenAt. FBlockComment and FStringFrom describe the current token and tell SplitTokenAt
// where it may be cut.
KLV_CLASS_IMPL(TKlvJScriptKlv)

namespace {

// Numbering starts at bcOwn because the same table also yields the base classes such as bcNul and
// bcLF, and one switch in Dispatch handles both.
enum TCharClass : uint8_t {
  ccIdent = bcOwn,
  ccDigit,
  ccQuote,
  ccSlash,
  ccAnd,
  ccOr,
  ccPlus,
  ccMinus,
  ccStar,
  ccPercent,
  ccDot,
  ccSymbol,
  ccUnknown
};

// The order of the members matters: Ident is built from Hash, and Class from Ident.
struct TTables {
  TByteTable Hash = IdentHashTable();
  TByteFlags Ident = IdentFlags(Hash);
  TByteClasses Class = ByteClasses({{Digits(), ccDigit},
                                    {Ident, ccIdent},
                                    {"\"'", ccQuote},
                                    {"/", ccSlash},
                                    {"&", ccAnd},
                                    {"|", ccOr},
                                    {"+", ccPlus},
                                    {"-", ccMinus},
                                    {"*", ccStar},
                                    {"%", ccPercent},
                                    {".", ccDot},
                                    {"!(),:;<=>?[]{}~", ccSymbol}},
                                   ccUnknown);
  TKeywordTable Keys{253, TKeywordTable::kcExact};

  // The keys must come from the same Hash that Dispatch gives to KeywordProc, or lookups would
  // miss the words.
  TTables() {
    for (const char* W : EcmaReservedWords) Keys.Add(W, KeyOf(Hash, W), jstkKey);
    for (const char* W : EcmaEventNames) Keys.Add(W, KeyOf(Hash, W), jstkEvent);
    for (const char* W : EcmaObjectModelNames) Keys.Add(W, KeyOf(Hash, W), jstkNonReservedKey);
  }
};

const TTables& Tables() {
  static const TTables T;
  return T;
}
// Builds the tables during static initialisation instead of at the first scan.
const TTables& InitTables = Tables();

const bool Registered = (RegisterHighlighterClass(TKlvJScriptKlv::StaticClass()), true);

}  // namespace

TKlvJScriptKlv::TKlvJScriptKlv(TComponent* AOwner) : TKlvCodeHighlighter(AOwner, jstkNull) {
  FNonReservedKeyAttri = NewAttri("Non-reserved Keyword");
  FEventAttri = NewAttri("Event");
  AddAttributes({FCommentAttri, FIdentifierAttri, FKeyAttri, FNonReservedKeyAttri, FEventAttri, FNumberAttri,
                 FSpaceAttri, FStringAttri, FSymbolAttri});
  // Indexed by TKlvJScriptTokenKind, so the order must follow that enum. jstkNull has no
  // attribute, and jstkUnknown shares the identifier's.
  FKindAttri = {FCommentAttri,    FIdentifierAttri,     FKeyAttri,    nullptr,
                FNumberAttri,     FSpaceAttri,          FStringAttri, FSymbolAttri,
                FIdentifierAttri, FNonReservedKeyAttri, FEventAttri};
  SetDefaultFilter("Javascript Files (*.js)|*.js");
}

TKlvCharSet TKlvJScriptKlv::GetIdentifierChars() const { return WordChars(true); }

std::string TKlvJScriptKlv::GetSampleSource() const {
  return "// Syntax highlighting\r\n"
         "function printNumber()\r\n"
         "{\r\n"
         "  var number = 1234;\r\n"
         "  var x;\r\n"
         "  document.write(\"The number is \" + number);\r\n"
         "  for (var i = 0; i <= number; i++)\r\n"
         "  {\r\n"
         "    x++;\r\n"
         "    x--;\r\n"
         "    x += 1.0;\r\n"
         "  }\r\n"
         "  i += @; // illegal character\r\n"
         "}\r\n"
         "body.onLoad = printNumber;";
}

void TKlvJScriptKlv::NextToken() {
  FTokenPos = FRun;
  FBlockComment = false;
  FStringFrom = -1;
  if (FInString) {
    const uint8_t Quote = FInString;
    // Cleared at once, so the string is resumed for one token.
    FInString = 0;
    FTokenKind = jstkString;
    StringLoop(Quote);
  } else if (FRange == jsrsComment)
    CommentScan();
  else
    Dispatch();
}

void TKlvJScriptKlv::Dispatch() {
  switch (Tables().Class[Cur()]) {
    case bcNul: NulProc(jstkSpace); break;
    case bcBlank: SpaceProc(jstkSpace, false); break;
    case bcLF: LFProc(jstkSpace); break;
    case bcCR: CRProc(jstkSpace); break;
    case ccIdent: KeywordProc(Tables().Ident, Tables().Hash, Tables().Keys, jstkIdentifier); break;
    case ccDigit: HexNumberProc(jstkNumber); break;
    case ccQuote: StringProc(); break;
    case ccSlash: SlashProc(); break;
    case ccAnd: SymbolProc(jstkSymbol, "&="); break;
    case ccOr: SymbolProc(jstkSymbol, "|="); break;
    case ccPlus: SymbolProc(jstkSymbol, "+="); break;
    case ccMinus: SymbolProc(jstkSymbol, "-=>"); break;
    case ccStar:
    case ccPercent: SymbolProc(jstkSymbol, "="); break;
    case ccDot:
      FTokenKind = jstkSymbol;
      // Three dots form one symbol; two give two single dots, as in "1..5".
      FRun += At(FRun + 1) == '.' && At(FRun + 2) == '.' ? 3 : 1;
      break;
    case ccSymbol: SymbolProc(jstkSymbol, ""); break;
    default: MultiByteProc(jstkUnknown); break;
  }
}

void TKlvJScriptKlv::StringProc() {
  FTokenKind = jstkString;
  const uint8_t Quote = Cur();
  // Three quotes in a row open the string at the third: for """a" the loop starts at offset 3 and
  // ends after the quote at 4.
  if (At(FRun + 1) == Quote && At(FRun + 2) == Quote) FRun += 2;
  ++FRun;
  StringLoop(Quote);
}

void TKlvJScriptKlv::StringLoop(uint8_t Quote) {
  FStringFrom = FRun;
  FQuote = Quote;
  for (uint8_t C = Cur(); C != 0; C = Cur()) {
    ++FRun;
    // FRun is already past C, so FRun - 2 is the byte before it. In "a\"b" the quote at offset 3
    // follows a backslash and the loop goes on to the one at 5. A line break ends the string but
    // stays in the token.
    if (C == 10 || C == 13 || (C == Quote && At(FRun - 2) != '\\')) return;
  }
}

void TKlvJScriptKlv::SlashProc() {
  const TSlashToken T = CStyleSlashProc(jstkComment, jstkSymbol);
  FBlockComment = T == slBlockOpen || T == slBlockClosed;
  // A line comment or a plain slash leaves FRange as it is.
  if (FBlockComment) FRange = T == slBlockOpen ? jsrsComment : jsrsNormal;
}

void TKlvJScriptKlv::CommentScan() {
  if (OpenCommentProc(jstkComment, jstkSpace, '*', '/')) FRange = jsrsNormal;
  // A line break inside the comment comes out as jstkSpace and must not be cut as comment text.
  FBlockComment = FTokenKind == jstkComment;
}

bool TKlvJScriptKlv::SplitComment(int32_t At, TKlvScanPoint& P) const {
  // Past the opening "/*", not inside the closing "*/": the loop of SkipPast goes on
  // from there as it went.
  if (!FBlockComment || At < FTokenPos + 2 || At >= FRun - 1 || this->At(At - 1) == '*' || IsBreakOrEnd(this->At(At)))
    return false;
  P.Lang = {jsrsComment, 0, 0};
  P.Text.reset();
  return true;
}

bool TKlvJScriptKlv::SplitTokenAt(int32_t At, TKlvScanPoint& P) const {
  if (FBlockComment) return SplitComment(At, P);
  // Each byte of a string is looked at by the loop of StringLoop alone (and the one
  // before it), so a string goes on from any byte of it up to its end.
  if (FStringFrom < 0 || At < FStringFrom || At >= FRun || this->At(At) == 0) return false;
  // The quote goes into Lang[1], from which RestoreScanState sets FInString.
  P.Lang = {FRange, FQuote, 0};
  P.Text.reset();
  return true;
}

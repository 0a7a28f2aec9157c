// The Java highlighter.
#include "highlight/KlvHighlighterJava.h"

using namespace klv::highlight;

// Cuts Java source into tokens, one per NextToken call. The class of the byte at FRun picks a
// scanner in Dispatch, and that scanner sets FTokenKind and moves FRun past the token. Only
// comments carry over to the next line: FRange remembers an open one, so the range that one line
// ends with has to be in place when the next is scanned. The lookup tables are built once and
// shared by all instances.
KLV_CLASS_IMPL(TKlvJavaKlv)

namespace {

const char* const Keywords[] = {
    "abstract",  "assert",    "boolean", "break",    "byte",   "case",       "catch",        "char",       "class",
    "const",     "continue",  "default", "do",       "double", "else",       "extends",      "false",      "final",
    "finally",   "float",     "for",     "goto",     "if",     "implements", "import",       "instanceof", "int",
    "interface", "long",      "native",  "new",      "null",   "package",    "private",      "protected",  "public",
    "return",    "short",     "static",  "strictfp", "super",  "switch",     "synchronized", "this",       "throw",
    "throws",    "transient", "true",    "try",      "void",   "volatile",   "while",
};

// Numbering starts at bcOwn so that these values can share one switch in Dispatch with bcNul,
// bcBlank, bcLF and bcCR.
enum TCharClass : uint8_t { ccSymbol = bcOwn, ccIdent, ccDigit, ccDot, ccQuote, ccSlash, ccInvalid, ccUnknown };

struct TTables {
  TByteTable Value{};
  TByteFlags Ident = FlagsOf("$_");
  // With '-' in the set 1e-5 stays one number, and so does 1-x; '+' is absent, so 1e+5 breaks up
  // at the plus.
  TByteFlags NumberChar = FlagsOf("0123456789.-ABCDEFabcdefLlXx");
  TByteClasses Class{};
  TKeywordTable Keys{173, TKeywordTable::kcExact};

  TTables() {
    AddRange(Ident, '0', '9');
    AddRange(Ident, 'A', 'Z');
    AddRange(Ident, 'a', 'z');
    AddRange(Ident, 192, 255);
    for (int C = 'A'; C <= 'Z'; ++C) Value[static_cast<size_t>(C)] = C - 64;
    for (int C = 'a'; C <= 'z'; ++C) Value[static_cast<size_t>(C)] = C - 95;
    for (int C = 192; C <= 255; ++C) Value[static_cast<size_t>(C)] = C - 95;
    // The order of the entries matters where the sets overlap: digits are also in Ident yet must
    // start numbers, and bytes 192 to 255 must stay identifier characters, which leaves ccUnknown
    // the other high bytes such as 0xB8.
    Class = ByteClasses({{Digits(), ccDigit},
                         {Ident, ccIdent},
                         {".", ccDot},
                         {"\"'", ccQuote},
                         {"/", ccSlash},
                         {"@#", ccInvalid},
                         {"\\`", ccUnknown},
                         {HighBytes(), ccUnknown}},
                        ccSymbol);
    // Runs after Value is filled, since KeyOf reads it. KeywordProc is given the same table, so
    // scanned words and stored keywords get matching keys.
    for (const char* W : Keywords) Keys.Add(W, KeyOf(Value, W), jtkKeyword);
  }
};

const TTables& Tables() {
  static const TTables T;
  return T;
}
// Forces the build during static initialization instead of at the first token.
const TTables& InitTables = Tables();

const bool Registered = (RegisterHighlighterClass(TKlvJavaKlv::StaticClass()), true);

}  // namespace

TKlvJavaKlv::TKlvJavaKlv(TComponent* AOwner) : TKlvCodeHighlighter(AOwner, jtkLineEnd, clWindow) {
  FDocumentAttri = NewAttri("Documentation", {fsItalic});
  FInvalidAttri = NewAttri("Invalid Symbol");
  AddAttributes({FCommentAttri, FDocumentAttri, FIdentifierAttri, FInvalidAttri, FKeyAttri, FNumberAttri, FSpaceAttri,
                 FStringAttri, FSymbolAttri});
  // Indexed by TKlvJavaTokenKind, so the order must follow that enum: slot 5 is jtkLineEnd, which
  // has no attribute, and slot 10 is jtkUnknown, which borrows the invalid one.
  FKindAttri = {FCommentAttri, FDocumentAttri, FIdentifierAttri, FInvalidAttri, FKeyAttri,    nullptr,
                FNumberAttri,  FSpaceAttri,    FStringAttri,     FSymbolAttri,  FInvalidAttri};
  FRange = jrsNormal;
  SetDefaultFilter("Java Files (*.java)|*.java");
}

TKlvCharSet TKlvJavaKlv::GetIdentifierChars() const { return WordChars(true, "$"); }

std::string TKlvJavaKlv::GetSampleSource() const {
  return "/* Java syntax highlighting */\r\n"
         "import java.util.*;\r\n"
         "\r\n"
         "/** Example class */\r\n"
         "public class Sample {\r\n"
         "  public static void main(String[] args) {\r\n"
         "    int i = 0;\r\n"
         "    for(i = 0; i < 10; i++)\r\n"
         "      System.out.println(\"Hello world\");\r\n"
         "  }\r\n"
         "}";
}

void TKlvJavaKlv::NextToken() {
  FTokenPos = FRun;
  if (FRange == jrsComment || FRange == jrsDocumentation) {
    if (OpenCommentProc(FRange == jrsComment ? jtkComment : jtkDocumentation, jtkSpace, '*', '/')) FRange = jrsNormal;
    return;
  }
  // Any other value, such as 0, falls back to normal here.
  FRange = jrsNormal;
  Dispatch();
}

void TKlvJavaKlv::Dispatch() {
  switch (Tables().Class[Cur()]) {
    case bcNul: NulProc(jtkSpace); break;
    case bcBlank: SpaceProc(jtkSpace, false); break;
    case bcLF: LFProc(jtkSpace); break;
    case bcCR: CRProc(jtkSpace); break;
    case ccIdent: KeywordProc(Tables().Ident, Tables().Value, Tables().Keys, jtkIdentifier); break;
    case ccDigit: NumberRunProc(jtkNumber, Tables().NumberChar); break;
    case ccDot:
      if (At(FRun + 1) >= '0' && At(FRun + 1) <= '9') {
        NumberRunProc(jtkNumber, Tables().NumberChar);
      } else {
        FTokenKind = jtkSymbol;
        ++FRun;
      }
      break;
    case ccQuote: StringProc(); break;
    case ccSlash: SlashProc(); break;
    case ccInvalid:
      FTokenKind = jtkInvalid;
      ++FRun;
      break;
    case ccUnknown: MultiByteProc(jtkUnknown); break;
    default: SymbolProc(); break;
  }
}

void TKlvJavaKlv::StringProc() {
  FTokenKind = jtkString;
  const uint8_t Quote = Cur();
  // Three double quotes open as a unit: two are passed here and the third below; otherwise the
  // second would close an empty string.
  if (Quote == '"' && At(FRun + 1) == '"' && At(FRun + 2) == '"') FRun += 2;
  ++FRun;
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    if (C == '\\') {
      // The byte after a backslash cannot close the string, but a line end is left alone so that
      // the token stays on its line.
      if (!IsBreakOrEnd(Cur())) ++FRun;
    } else if (C == Quote) {
      return;
    }
  }
}

void TKlvJavaKlv::SlashProc() {
  const uint8_t Next = At(FRun + 1);
  if (Next == '/') {
    FTokenKind = jtkComment;
    ToLineEnd();
  } else if (Next == '*') {
    if (At(FRun + 2) == '*') {
      FRange = jrsDocumentation;
      FTokenKind = jtkDocumentation;
      FRun += 3;
    } else {
      FRange = jrsComment;
      FTokenKind = jtkComment;
      FRun += 2;
    }
    CommentBody();
  } else {
    FTokenKind = jtkSymbol;
    FRun += Next == '=' ? 2 : 1;
  }
}

void TKlvJavaKlv::CommentBody() {
  if (SkipPast('*', '/')) FRange = jrsNormal;
}

void TKlvJavaKlv::SymbolProc() {
  switch (Cur()) {
    case '&': OperatorProc(jtkSymbol, {"&&", "&="}); break;
    case '|': OperatorProc(jtkSymbol, {"||", "|="}); break;
    case '+': OperatorProc(jtkSymbol, {"++", "+="}); break;
    case '-': OperatorProc(jtkSymbol, {"--", "-="}); break;
    case '*': OperatorProc(jtkSymbol, {"*="}); break;
    case '%': OperatorProc(jtkSymbol, {"%="}); break;
    case '^': OperatorProc(jtkSymbol, {"^="}); break;
    case '!': OperatorProc(jtkSymbol, {"!="}); break;
    case '=': OperatorProc(jtkSymbol, {"=="}); break;
    case '<': OperatorProc(jtkSymbol, {"<<=", "<<", "<="}); break;
    // Longer spellings precede their prefixes; >>>=>>>> comes out as >>>=, >>> and >.
    case '>': OperatorProc(jtkSymbol, {">>>=", ">>>", ">>=", ">>", ">="}); break;
    default: OperatorProc(jtkSymbol, {}); break;
  }
}

// The Perl highlighter.
#include "highlight/KlvHighlighterPerl.h"

using namespace klv::highlight;

// Splits one line of Perl into coloured tokens. NextToken marks the start of a token, looks up the
// class of its first byte and hands over to the scanner for that class, which moves FRun past the
// token and sets FTokenKind. The constructor ties each kind to its display attribute, so the enum,
// FKindAttri and the scanners have to agree. The byte classes and the keyword table are built once
// and shared by the instances. No state passes from one line to the next, so an open string ends
// with its line.
KLV_CLASS_IMPL(TKlvPerlKlv)

namespace {

// Words such as m, q and qw are coloured on their own. The delimited text after them is scanned as
// ordinary code, so m/a#b/ ends in a comment.
const char* const Keywords[] = {
    "abs",
    "accept",
    "alarm",
    "atan2",
    "bind",
    "binmode",
    "bless",
    "caller",
    "chdir",
    "chmod",
    "chomp",
    "chop",
    "chown",
    "chr",
    "chroot",
    "close",
    "closedir",
    "connect",
    "cos",
    "crypt",
    "dbmclose",
    "dbmopen",
    "defined",
    "delete",
    "die",
    "do",
    "dump",
    "each",
    "else",
    "elsif",
    "endgrent",
    "endhostent",
    "endnetent",
    "endprotoent",
    "endpwent",
    "endservent",
    "eof",
    "eval",
    "exec",
    "exists",
    "exit",
    "exp",
    "fcntl",
    "fileno",
    "flock",
    "for",
    "foreach",
    "fork",
    "format",
    "formline",
    "getc",
    "getgrent",
    "getgrgid",
    "getgrnam",
    "gethostbyaddr",
    "gethostbyname",
    "gethostent",
    "getlogin",
    "getnetbyaddr",
    "getnetbyname",
    "getnetent",
    "getpeername",
    "getpgrp",
    "getppid",
    "getpriority",
    "getprotobyname",
    "getprotobynumber",
    "getprotoent",
    "getpwent",
    "getpwnam",
    "getpwuid",
    "getservbyname",
    "getservbyport",
    "getservent",
    "getsockname",
    "getsockopt",
    "glob",
    "gmtime",
    "goto",
    "grep",
    "hex",
    "if",
    "import",
    "index",
    "int",
    "ioctl",
    "join",
    "keys",
    "kill",
    "last",
    "lc",
    "lcfirst",
    "length",
    "link",
    "listen",
    "local",
    "localtime",
    "log",
    "lstat",
    "m",
    "map",
    "mkdir",
    "msgctl",
    "msgget",
    "msgrcv",
    "msgsnd",
    "my",
    "next",
    "no",
    "oct",
    "open",
    "opendir",
    "ord",
    "pack",
    "package",
    "pipe",
    "pop",
    "pos",
    "print",
    "push",
    "q",
    "qq",
    "quotemeta",
    "qw",
    "qx",
    "rand",
    "read",
    "readdir",
    "readlink",
    "recv",
    "redo",
    "ref",
    "rename",
    "require",
    "reset",
    "return",
    "reverse",
    "rewinddir",
    "rindex",
    "rmdir",
    "scalar",
    "seek",
    "seekdir",
    "select",
    "semctl",
    "semget",
    "semop",
    "send",
    "setgrent",
    "sethostent",
    "setnetent",
    "setpgrp",
    "setpriority",
    "setprotoent",
    "setpwent",
    "setservent",
    "setsockopt",
    "shift",
    "shmctl",
    "shmget",
    "shmread",
    "shmwrite",
    "shutdown",
    "sin",
    "sleep",
    "socket",
    "socketpair",
    "sort",
    "splice",
    "split",
    "sprintf",
    "sqrt",
    "srand",
    "stat",
    "study",
    "sub",
    "substr",
    "symlink",
    "syscall",
    "sysread",
    "system",
    "syswrite",
    "tell",
    "telldir",
    "tie",
    "time",
    "times",
    "tr",
    "truncate",
    "uc",
    "ucfirst",
    "umask",
    "undef",
    "unless",
    "unlink",
    "unpack",
    "unshift",
    "untie",
    "use",
    "utime",
    "values",
    "vec",
    "wait",
    "waitpid",
    "wantarray",
    "warn",
    "while",
    "write",
};

const char* const WordOperators[] = {
    "and", "cmp", "eq", "ge", "gt", "le", "lt", "ne", "not", "or", "xor",
};

const char* const Pragmas[] = {
    "constant", "diagnostics", "integer", "less", "locale", "sigtrap", "strict", "subs", "vars",
};

// The sigil is part of an entry because sigils are word characters. $ENV is listed and %ENV is
// not, so the latter comes out as an identifier.
const char* const Variables[] = {
    "$ACCUMULATOR",
    "$ARG",
    "$ARGV",
    "$BASETIME",
    "$CHILD_ERROR",
    "$DEBUGGING",
    "$EFFECTIVE_GROUP_ID",
    "$EFFECTIVE_USER_ID",
    "$EGID",
    "$ENV",
    "$ERRNO",
    "$EUID",
    "$EVAL_ERROR",
    "$EXECUTABLE_NAME",
    "$FORMAT_FORMFEED",
    "$FORMAT_LINES_LEFT",
    "$FORMAT_LINES_PER_PAGE",
    "$FORMAT_LINE_BREAK_CHARACTERS",
    "$FORMAT_NAME",
    "$FORMAT_PAGE_NUMBER",
    "$FORMAT_TOP_NAME",
    "$GID",
    "$INPLACE_EDIT",
    "$INPUT_LINE_NUMBER",
    "$INPUT_RECORD_SEPARATOR",
    "$LAST_PAREN_MATCH",
    "$LIST_SEPARATOR",
    "$MATCH",
    "$MULTILINE_MATCHING",
    "$NR",
    "$OFMT",
    "$ORS",
    "$OS_ERROR",
    "$OUTPUT_AUTOFLUSH",
    "$OUTPUT_FIELD_SEPARATOR",
    "$PERLDB",
    "$PERL_VERSION",
    "$PID",
    "$POSTMATCH",
    "$PREMATCH",
    "$PROCESS_ID",
    "$PROGRAM_NAME",
    "$REAL_GROUP_ID",
    "$REAL_USER_ID",
    "$RS",
    "$SIG",
    "$SUBSCRIPT_SEPARATOR",
    "$SUBSEP",
    "$SYSTEM_FD_MAX",
    "$UID",
    "$WARNING",
    "%INC",
    "@ARGV",
    "@INC",
};

// Starts at bcOwn so that these values stay apart from bcNul, bcBlank, bcLF and bcCR, which
// NextToken handles in the same switch.
enum TCharClass : uint8_t { ccSymbol = bcOwn, ccWord, ccNumber, ccHash, ccDoubleQuote, ccQuote, ccUnknown };

struct TTables {
  TByteFlags WordChar = FlagsOf("$%@_");
  // A dollar followed by one of these bytes is a two-byte variable. The caret is absent because
  // WordProc has to look at a third byte for it.
  TByteFlags SpecialAfterDollar = FlagsOf("!\"#$%&'()*+-./0123456789:;<=>?@[\\]_`|~");
  // The letter e is covered as a hex digit. NumberProc puts further conditions on the dot and the
  // minus.
  TByteFlags NumberChar = FlagsOf("0123456789.-_ABCDEFabcdefXx");
  TByteClasses Class{};
  TByteTable ByteValue{};  // the key adds the bytes themselves
  // The largest key in the lists is 2167, from $FORMAT_LINE_BREAK_CHARACTERS, one below the number
  // given here. Look at it again when adding a longer word.
  TKeywordTable Keys{2168, TKeywordTable::kcExact};

  TTables() {
    for (int C = 0; C < 256; ++C) ByteValue[static_cast<size_t>(C)] = C;
    // The ranges must be in WordChar before Class is built from it, or letters would not be
    // classed as word characters.
    AddRange(WordChar, '0', '9');
    AddRange(WordChar, 'A', 'Z');
    AddRange(WordChar, 'a', 'z');
    // Digits stand before WordChar, which holds them too; a token that starts with a digit has to
    // be classed as a number.
    Class = ByteClasses({{Digits(), ccNumber},
                         {".", ccNumber},
                         {WordChar, ccWord},
                         {"#", ccHash},
                         {"\"", ccDoubleQuote},
                         {"'", ccQuote},
                         {"`", ccUnknown},
                         {HighBytes(), ccUnknown}},
                        ccSymbol);
    // The sum ignores the order of bytes, and different words can share it: "if" and "lc" both
    // give 207. The key alone therefore does not identify a word.
    auto Add = [this](const char* W, int32_t Kind) { Keys.Add(W, KeyOf(ByteValue, W), Kind); };
    for (const char* W : Keywords) Add(W, ptlkKeyword);
    for (const char* W : WordOperators) Add(W, ptlkOperator);
    for (const char* W : Pragmas) Add(W, ptlkPragma);
    for (const char* W : Variables) Add(W, ptlkVariable);
  }
};

const TTables& Tables() {
  static const TTables T;
  return T;
}
// Builds the tables at start-up rather than during the first token.
const TTables& InitTables = Tables();

bool IsLetter(uint8_t C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

// The comma expression runs the registration while globals are initialised and yields true for the
// constant.
const bool Registered = (RegisterHighlighterClass(TKlvPerlKlv::StaticClass()), true);

}  // namespace

TKlvPerlKlv::TKlvPerlKlv(TComponent* AOwner) : TKlvCodeHighlighter(AOwner, ptlkLineEnd, clWindow) {
  FInvalidAttri = NewAttri("Illegal Char");
  FOperatorAttri = NewAttri("Operator");
  FPragmaAttri = NewAttri("Pragma", {fsBold});
  FVariableAttri = NewAttri("Variable", {fsBold});
  AddAttributes({FCommentAttri, FIdentifierAttri, FInvalidAttri, FKeyAttri, FNumberAttri, FOperatorAttri, FPragmaAttri,
                 FSpaceAttri, FStringAttri, FSymbolAttri, FVariableAttri});
  // Indexed by token kind, so the order must follow TKlvPerlTokenKind. Entry 3 is ptlkLineEnd,
  // which has no attribute, and entry 10 gives ptlkUnknown the Illegal Char attribute.
  FKindAttri = {FCommentAttri, FIdentifierAttri, FKeyAttri,    nullptr,      FNumberAttri,  FOperatorAttri,
                FPragmaAttri,  FSpaceAttri,      FStringAttri, FSymbolAttri, FInvalidAttri, FVariableAttri};
  SetDefaultFilter("Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi");
}

TKlvCharSet TKlvPerlKlv::GetIdentifierChars() const { return WordChars(true, "$%@"); }

std::string TKlvPerlKlv::GetSampleSource() const {
  return "#!/bin/perl\r\n"
         "require \"cgi-lib.pl\";\r\n"
         "use sigtrap;\r\n"
         "do 'envars.pl';\r\n"
         "$_ = $password1;\r\n"
         "sub WriteBack {\r\n"
         "        while ($_ ne \"fred\")    {\r\n"
         "                sleep 5;\r\n"
         "        }\r\n"
         "}";
}

void TKlvPerlKlv::NextToken() {
  FTokenPos = FRun;
  switch (Tables().Class[Cur()]) {
    case bcNul: NulProc(ptlkSpace); break;
    case bcBlank: SpaceProc(ptlkSpace, false); break;
    case bcLF: LFProc(ptlkSpace); break;
    case bcCR: CRProc(ptlkSpace); break;
    case ccWord: WordProc(); break;
    case ccNumber: NumberProc(); break;
    // A # right after a dollar does not get here, because WordProc has already taken $# as a
    // variable.
    case ccHash:
      FTokenKind = ptlkComment;
      ToLineEnd();
      break;
    case ccDoubleQuote: StringProc(); break;
    // A backslash has no special meaning here: 'a\'b' gives the string 'a\', the identifier b and
    // a new string that runs to the line end.
    case ccQuote:
      FTokenKind = ptlkString;
      ++FRun;
      for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
        ++FRun;
        if (C == '\'') break;
      }
      break;
    case ccUnknown: MultiByteProc(ptlkUnknown); break;
    default: SymbolProc(); break;
  }
}

void TKlvPerlKlv::WordProc() {
  const uint8_t C = Cur(), Next = At(FRun + 1);
  const bool NextEnds = IsBreakOrEnd(Next);
  // Takes exactly two bytes, before any keyword lookup: $_foo gives $_ and foo, and $10 gives $1
  // and the number 0.
  if (C == '$' && Tables().SpecialAfterDollar[Next]) {
    FTokenKind = ptlkVariable;
    FRun += 2;
    return;
  }
  if (C == '$' && Next == '^') {
    const uint8_t Third = At(FRun + 2);
    if (IsOneOf("ADFILPTWX", Third)) {
      FTokenKind = ptlkVariable;
      FRun += 3;
      return;
    }
    // A $^ at the line end is a variable of two bytes. With another third byte, as in $^H, control
    // falls through to KeywordProc, which takes just the dollar.
    if (IsBreakOrEnd(Third)) {
      FTokenKind = ptlkVariable;
      FRun += 2;
      return;
    }
  }
  // At the line end one byte is taken, so the break stays for the next token; before = the pair is
  // taken. In "$a % 2" neither holds, and % goes on to KeywordProc as an identifier.
  if ((C == '%' || C == 'x') && (NextEnds || Next == '=')) {
    FTokenKind = ptlkSymbol;
    FRun += NextEnds ? 1 : 2;
    return;
  }
  KeywordProc(Tables().WordChar, Tables().ByteValue, Tables().Keys, ptlkIdentifier);
}

void TKlvPerlKlv::NumberProc() {
  if (Cur() == '.') {
    const uint8_t Next = At(FRun + 1);
    if (Next == '.') {
      FTokenKind = ptlkSymbol;
      FRun += At(FRun + 2) == '.' ? 3 : 2;
      return;
    }
    if (Next == '=') {
      FTokenKind = ptlkSymbol;
      FRun += 2;
      return;
    }
    // In $a.b the dot joins two names, so it is a symbol of its own.
    if (IsLetter(Next) || Next == '_') {
      FTokenKind = ptlkSymbol;
      ++FRun;
      return;
    }
  }
  FTokenKind = ptlkNumber;
  ++FRun;
  for (uint8_t C = Cur(); Tables().NumberChar[C]; C = Cur()) {
    // Stops before a range operator: 1..10 gives 1, then .., then 10.
    if (C == '.' && At(FRun + 1) == '.') return;
    if (C == '-' && At(FRun + 1) != 'e' && At(FRun + 1) != 'E') return;
    ++FRun;
  }
}

void TKlvPerlKlv::StringProc() {
  FTokenKind = ptlkString;
  // Three quotes in a row count as one opening, so the second is not taken for the closing quote.
  if (At(FRun + 1) == '"' && At(FRun + 2) == '"') FRun += 2;
  ++FRun;
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    if (C == '"') {
      // The quote is now at FRun - 1, so the count runs back from FRun - 2. An even number of
      // backslashes escape each other and the quote closes the string; an odd number leaves it
      // escaped.
      int32_t Slashes = 0;
      while (FRun - 2 - Slashes >= 0 && At(FRun - 2 - Slashes) == '\\') ++Slashes;
      if (Slashes % 2 == 0) return;
    }
  }
}

void TKlvPerlKlv::SymbolProc() {
  switch (Cur()) {
    // Longer operators stand before their own prefixes, here and below, so that &&= is not split
    // into && and =.
    case '&': OperatorProc(ptlkSymbol, {"&&=", "&&", "&="}); break;
    case '|': OperatorProc(ptlkSymbol, {"||=", "||", "|="}); break;
    case '*': OperatorProc(ptlkSymbol, {"**=", "**", "*="}); break;
    case '<': OperatorProc(ptlkSymbol, {"<<=", "<=>", "<<", "<="}); break;
    case '>': OperatorProc(ptlkSymbol, {">>=", ">>", ">="}); break;
    case '=': OperatorProc(ptlkSymbol, {"==", "=>", "=~"}); break;
    case '!': OperatorProc(ptlkSymbol, {"!=", "!~"}); break;
    case '+': OperatorProc(ptlkSymbol, {"++", "+="}); break;
    case '-': OperatorProc(ptlkSymbol, {"--", "-=", "->"}); break;
    case '/': OperatorProc(ptlkSymbol, {"/="}); break;
    case '^': OperatorProc(ptlkSymbol, {"^="}); break;
    case ':': OperatorProc(ptlkSymbol, {"::"}); break;
    default: OperatorProc(ptlkSymbol, {}); break;
  }
}

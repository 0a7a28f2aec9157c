// The VBScript highlighter.
#include "highlight/KlvHighlighterVBScript.h"

using namespace klv::highlight;

// Splits a line of VBScript into tokens by looking up the class of the byte at FRun and running
// the rule for that class, which sets the token kind and moves FRun past the token. The lookup
// tables are built once and shared by all instances. No rule carries state to the next line, so an
// open string or date simply stops at the line ending.
KLV_CLASS_IMPL(TKlvVBScriptKlv)

namespace {

const char* const Keywords[] = {
    "And",      "As",         "Boolean",  "ByRef",    "Byte",     "ByVal",  "Call",       "Case",      "Class",
    "Const",    "Currency",   "Debug",    "Dim",      "Do",       "Double", "Each",       "Else",      "ElseIf",
    "Empty",    "End",        "EndIf",    "Enum",     "Eqv",      "Erase",  "Error",      "Event",     "Exit",
    "Explicit", "False",      "For",      "Function", "Get",      "GoTo",   "If",         "Imp",       "Implements",
    "In",       "Integer",    "Is",       "Let",      "Like",     "Long",   "Loop",       "LSet",      "Me",
    "Mod",      "New",        "Next",     "Not",      "Nothing",  "Null",   "On",         "Option",    "Optional",
    "Or",       "ParamArray", "Preserve", "Private",  "property", "Public", "RaiseEvent", "Randomize", "ReDim",
    "Rem",      "Resume",     "RSet",     "Select",   "Set",      "Shared", "Single",     "Static",    "Stop",
    "Sub",      "Then",       "To",       "True",     "Type",     "TypeOf", "Until",      "Variant",   "Wend",
    "While",    "With",       "Xor",
};

// Numbering starts at bcOwn so that these classes cannot collide with the shared bcNul, bcBlank,
// bcLF and bcCR, which the same switch handles.
enum TCharClass : uint8_t {
  ccIdent = bcOwn,
  ccDigit,
  ccComment,
  ccString,
  ccDate,
  ccLess,
  ccGreater,
  ccSymbol,
  ccOther
};

// Members are initialised in declaration order, and the order matters: Value feeds Ident, Ident
// feeds Class, and Keys is given the address of Value. Matching through Value is what lets "end",
// "END" and "End" all find the one entry.
struct TTables {
  TByteTable Value = IdentHashTable();
  TByteFlags Ident = IdentFlags(Value);
  TByteFlags NumberChar = FlagsOf(".0123456789Ee");
  TByteClasses Class = ByteClasses({{Digits(), ccDigit},
                                    {Ident, ccIdent},
                                    {"'", ccComment},
                                    {"\"", ccString},
                                    {"#", ccDate},
                                    {"<", ccLess},
                                    {">", ccGreater},
                                    {"&()*+,-./:;=^{}", ccSymbol}},
                                   ccOther);
  TKeywordTable Keys{134, TKeywordTable::kcByHash, &Value};

  TTables() {
    for (const char* W : Keywords) Keys.Add(W, KeyOf(Value, W), vtkKeyword);
  }
};

const TTables& Tables() {
  static const TTables T;
  return T;
}
// Forces the tables to be built during start-up instead of at the first token.
const TTables& InitTables = Tables();

const bool Registered = (RegisterHighlighterClass(TKlvVBScriptKlv::StaticClass()), true);

}  // namespace

TKlvVBScriptKlv::TKlvVBScriptKlv(TComponent* AOwner) : TKlvCodeHighlighter(AOwner, vtkLineEnd) {
  AddAttributes({FCommentAttri, FIdentifierAttri, FKeyAttri, FNumberAttri, FSpaceAttri, FStringAttri, FSymbolAttri});
  // Indexed by TKlvVBScriptTokenKind; the null at position 3 is vtkLineEnd, which has no
  // attribute.
  FKindAttri = {FCommentAttri, FIdentifierAttri, FKeyAttri,    nullptr,
                FNumberAttri,  FSpaceAttri,      FStringAttri, FSymbolAttri};
  SetDefaultFilter("VBScript Files (*.vbs)|*.vbs");
}

TKlvCharSet TKlvVBScriptKlv::GetIdentifierChars() const { return WordChars(true); }

std::string TKlvVBScriptKlv::GetSampleSource() const {
  return "' Syntax highlighting\r\n"
         "function printNumber()\r\n"
         "  number = 12345\r\n"
         "  document.write(\"The number is \" + number)\r\n"
         "  for i = 0 to 10\r\n"
         "    x = x + 1.0\r\n"
         "  next\r\n"
         "end function";
}

void TKlvVBScriptKlv::NextToken() {
  FTokenPos = FRun;
  switch (Tables().Class[Cur()]) {
    case bcNul: NulProc(vtkSpace); break;
    case bcBlank: SpaceProc(vtkSpace, false); break;
    case bcLF: LFProc(vtkSpace); break;
    case bcCR: CRProc(vtkSpace); break;
    case ccIdent: KeywordProc(Tables().Ident, Tables().Value, Tables().Keys, vtkIdentifier); break;
    case ccDigit:
      FTokenKind = vtkNumber;
      // Signs are not number bytes, so 1.5E-3 becomes the number 1.5E, the symbol - and the number
      // 3.
      ++FRun;
      while (Tables().NumberChar[Cur()]) ++FRun;
      break;
    case ccComment:
      FTokenKind = vtkComment;
      ToLineEnd();
      break;
    case ccString:
    case ccDate: {
      const uint8_t Close = Cur();
      FTokenKind = vtkString;
      // Three quotes in a row open a string that begins with a doubled quote: """a" is one token
      // of five bytes, where otherwise "" would end as an empty string.
      if (Close == '"' && At(FRun + 1) == '"' && At(FRun + 2) == '"') FRun += 2;
      ++FRun;
      for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
        ++FRun;
        if (C == Close) break;
      }
      break;
    }
    // The last argument lists the bytes that may join the first: <> and <= are one token.
    case ccLess: SymbolProc(vtkSymbol, "=>"); break;
    case ccGreater: SymbolProc(vtkSymbol, "="); break;
    case ccSymbol: SymbolProc(vtkSymbol, ""); break;
    default: MultiByteProc(vtkIdentifier); break;
  }
}

// The JavaScript highlighter.
#include "highlight/KlvHighlighterJScript.h"

#include <cstring>

using namespace klv::highlight;

KLV_CLASS_IMPL(TKlvJScriptKlv)

namespace {

const char* const ReservedWords[] = {
    "abstract",   "boolean", "break",       "byte",         "callee",   "case",       "catch",  "char",
    "class",      "const",   "constructor", "continue",     "debugger", "default",    "delete", "do",
    "double",     "else",    "enum",        "export",       "extends",  "false",      "final",  "finally",
    "float",      "for",     "function",    "goto",         "if",       "implements", "import", "in",
    "instanceof", "int",     "interface",   "long",         "NaN",      "native",     "new",    "null",
    "package",    "private", "protected",   "prototype",    "public",   "return",     "short",  "start",
    "static",     "super",   "switch",      "synchronized", "this",     "throw",      "throws", "transient",
    "true",       "try",     "typeof",      "var",          "void",     "while",      "with",
};

const char* const EventNames[] = {
    "onAbort",     "onBlur",     "onChange", "onClick",  "onDblClick",  "onError",     "onFocus",
    "onKeyDown",   "onKeyPress", "onKeyUp",  "onLoad",   "onMouseDown", "onMouseMove", "onMouseOut",
    "onMouseOver", "onMouseUp",  "onReset",  "onSelect", "onSubmit",    "onUnload",
};

const char* const ObjectModelNames[] = {
    "abs",
    "acos",
    "action",
    "alert",
    "align",
    "alinkColor",
    "All",
    "all",
    "Anchor",
    "anchor",
    "anchors",
    "appCodeName",
    "Applet",
    "applets",
    "appName",
    "appVersion",
    "Area",
    "Arguments",
    "arguments",
    "Array",
    "asin",
    "atan",
    "atan2",
    "back",
    "background",
    "bgColor",
    "big",
    "blink",
    "blur",
    "body",
    "bold",
    "Boolean",
    "border",
    "bottom",
    "Button",
    "call",
    "caller",
    "captureEvents",
    "ceil",
    "charAt",
    "charCodeAt",
    "Checkbox",
    "checked",
    "clear",
    "clearInterval",
    "clearTimeout",
    "click",
    "close",
    "closed",
    "color",
    "complete",
    "concat",
    "confirm",
    "cookie",
    "cos",
    "current",
    "Date",
    "defaultChecked",
    "defaultSelected",
    "defaultStatus",
    "defaultValue",
    "description",
    "display",
    "document",
    "domain",
    "E",
    "elements",
    "Embed",
    "embeds",
    "enabledPlugin",
    "encoding",
    "escape",
    "eval",
    "event",
    "exp",
    "fgColor",
    "filename",
    "FileUpload",
    "find",
    "fixed",
    "Float",
    "floor",
    "focus",
    "fontcolor",
    "fontsize",
    "Form",
    "form",
    "forms",
    "forward",
    "Frame",
    "frames",
    "fromCharCode",
    "Function",
    "getDate",
    "getDay",
    "getElementById",
    "getFullYear",
    "getHours",
    "getMilliseconds",
    "getMinutes",
    "getMonth",
    "getSeconds",
    "getTime",
    "getTimezoneOffset",
    "getUTCDate",
    "getUTCDay",
    "getUTCFullYear",
    "getUTCHours",
    "getUTCMilliseconds",
    "getUTCMinutes",
    "getUTCMonth",
    "getUTCSeconds",
    "getYear",
    "Global",
    "go",
    "handleEvent",
    "hash",
    "height",
    "Hidden",
    "History",
    "history",
    "home",
    "host",
    "hostname",
    "href",
    "hspace",
    "Image",
    "images",
    "index",
    "indexOf",
    "Infinity",
    "innerHeight",
    "innerWidth",
    "input",
    "isFinite",
    "isNaN",
    "italics",
    "java",
    "javaEnabled",
    "join",
    "lastIndexOf",
    "lastModified",
    "Layer",
    "layers",
    "left",
    "length",
    "Link",
    "link",
    "linkColor",
    "links",
    "LN10",
    "LN2",
    "Location",
    "location",
    "locationbar",
    "log",
    "LOG10E",
    "LOG2E",
    "logon",
    "lowsrc",
    "match",
    "Math",
    "max",
    "MAX_VALUE",
    "menubar",
    "method",
    "MimeType",
    "mimeTypes",
    "min",
    "MIN_VALUE",
    "moveBy",
    "moveTo",
    "name",
    "Navigator",
    "navigator",
    "NEGATIVE_INFINITY",
    "netscape",
    "next",
    "Null",
    "Number",
    "Object",
    "open",
    "opener",
    "Option",
    "options",
    "outerHeight",
    "outerWidth",
    "Packages",
    "pageX",
    "pageXOffset",
    "pageY",
    "pageYOffset",
    "parent",
    "parse",
    "parseFloat",
    "parseInt",
    "Password",
    "pathname",
    "personalbar",
    "PI",
    "platform",
    "Plugin",
    "plugins",
    "port",
    "POSITIVE_INFINITY",
    "pow",
    "previous",
    "print",
    "prompt",
    "protocol",
    "Radio",
    "random",
    "referrer",
    "refresh",
    "RegExp",
    "releaseEvents",
    "reload",
    "replace",
    "Reset",
    "reset",
    "resizeBy",
    "resizeTo",
    "reverse",
    "right",
    "round",
    "routeEvent",
    "screen",
    "scroll",
    "scrollbars",
    "scrollBy",
    "scrollTo",
    "search",
    "Select",
    "select",
    "selected",
    "selectedIndex",
    "self",
    "setDate",
    "setFullYear",
    "setHours",
    "setInterval",
    "setMilliseconds",
    "setMinutes",
    "setMonth",
    "setSeconds",
    "setTime",
    "setTimeout",
    "setUTCDate",
    "setUTCFullYear",
    "setUTCHours",
    "setUTCMilliseconds",
    "setUTCMinutes",
    "setUTCMonth",
    "setUTCSeconds",
    "setYear",
    "sin",
    "slice",
    "small",
    "sort",
    "split",
    "sqrt",
    "SQRT1_2",
    "SQRT2",
    "src",
    "status",
    "statusbar",
    "stop",
    "strike",
    "String",
    "style",
    "sub",
    "Submit",
    "submit",
    "substr",
    "substring",
    "suffixes",
    "sup",
    "tags",
    "taint",
    "taintEnabled",
    "tan",
    "target",
    "Text",
    "text",
    "Textarea",
    "title",
    "toGMTString",
    "toLocaleString",
    "toLowerCase",
    "toolbar",
    "top",
    "toSource",
    "toString",
    "toUpperCase",
    "toUTCString",
    "type",
    "Undefined",
    "undefined",
    "unescape",
    "untaint",
    "unwatch",
    "URL",
    "userAgent",
    "UTC",
    "value",
    "valueOf",
    "visibility",
    "vlinkColor",
    "vspace",
    "watch",
    "width",
    "Window",
    "window",
    "write",
    "writeln",
    "zIndex",
};

enum TCharClass : uint8_t {
  ccUnknown,
  ccNul,
  ccBlank,
  ccLF,
  ccCR,
  ccIdent,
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
  ccSymbol
};

struct TTables {
  TByteTable Hash = LetterHashTable();
  TByteFlags Ident{};
  std::array<uint8_t, 256> Class{};
  TKeywordTable Keys{253, TKeywordTable::kcExact};

  TTables() {
    Hash['_'] = 31;
    for (int C = 0; C < 256; ++C) {
      Ident[static_cast<size_t>(C)] = (C >= '0' && C <= '9') || Hash[static_cast<size_t>(C)] != 0;
      uint8_t K = ccUnknown;
      if (C == 0)
        K = ccNul;
      else if (C == 10)
        K = ccLF;
      else if (C == 13)
        K = ccCR;
      else if (C <= 32)
        K = ccBlank;
      else if (C >= '0' && C <= '9')
        K = ccDigit;
      else if (Hash[static_cast<size_t>(C)] != 0)
        K = ccIdent;
      else if (C == '"' || C == '\'')
        K = ccQuote;
      else if (C == '/')
        K = ccSlash;
      else if (C == '&')
        K = ccAnd;
      else if (C == '|')
        K = ccOr;
      else if (C == '+')
        K = ccPlus;
      else if (C == '-')
        K = ccMinus;
      else if (C == '*')
        K = ccStar;
      else if (C == '%')
        K = ccPercent;
      else if (C == '.')
        K = ccDot;
      else if (IsOneOf("!(),:;<=>?[]{}~", C))
        K = ccSymbol;
      Class[static_cast<size_t>(C)] = K;
    }
    auto Add = [this](const char* W, int32_t Kind) {
      int32_t Key = 0;
      for (const char* P = W; *P; ++P) Key += Hash[static_cast<uint8_t>(*P)];
      Keys.Add(W, Key, Kind);
    };
    for (const char* W : ReservedWords) Add(W, jstkKey);
    for (const char* W : EventNames) Add(W, jstkEvent);
    for (const char* W : ObjectModelNames) Add(W, jstkNonReservedKey);
  }
};

const TTables& Tables() {
  static const TTables T;
  return T;
}
const TTables& InitTables = Tables();

const bool Registered = (RegisterHighlighterClass(TKlvJScriptKlv::StaticClass()), true);

}  // namespace

TKlvJScriptKlv::TKlvJScriptKlv(TComponent* AOwner) : TKlvScanHighlighter(AOwner, jstkNull) {
  FCommentAttri = NewAttri("Comment", {fsItalic});
  FIdentifierAttri = NewAttri("Identifier");
  FKeyAttri = NewAttri("Reserved Word", {fsBold});
  FNonReservedKeyAttri = NewAttri("Non-reserved Keyword");
  FEventAttri = NewAttri("Event");
  FNumberAttri = NewAttri("Number");
  FSpaceAttri = NewAttri("Space");
  FStringAttri = NewAttri("String");
  FSymbolAttri = NewAttri("Symbol");
  AddAttributes({FCommentAttri, FIdentifierAttri, FKeyAttri, FNonReservedKeyAttri, FEventAttri, FNumberAttri,
                 FSpaceAttri, FStringAttri, FSymbolAttri});
  FKindAttri = {FCommentAttri,    FIdentifierAttri,     FKeyAttri,    nullptr,
                FNumberAttri,     FSpaceAttri,          FStringAttri, FSymbolAttri,
                FIdentifierAttri, FNonReservedKeyAttri, FEventAttri};
  SetDefaultFilter("Javascript Files (*.js)|*.js");
}

TKlvHighlighterAttributes* TKlvJScriptKlv::GetDefaultAttribute(int32_t Index) const {
  switch (Index) {
    case DefaultAttrComment: return FCommentAttri;
    case DefaultAttrIdentifier: return FIdentifierAttri;
    case DefaultAttrKeyword: return FKeyAttri;
    case DefaultAttrString: return FStringAttri;
    case DefaultAttrWhitespace: return FSpaceAttri;
    case DefaultAttrSymbol: return FSymbolAttri;
    default: return nullptr;
  }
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
    case ccNul: NulProc(jstkSpace); break;
    case ccBlank: SpaceProc(jstkSpace, false); break;
    case ccLF: LFProc(jstkSpace); break;
    case ccCR: CRProc(jstkSpace); break;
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
      FRun += At(FRun + 1) == '.' && At(FRun + 2) == '.' ? 3 : 1;
      break;
    case ccSymbol: SymbolProc(jstkSymbol, ""); break;
    default: MultiByteProc(jstkUnknown); break;
  }
}

void TKlvJScriptKlv::StringProc() {
  FTokenKind = jstkString;
  const uint8_t Quote = Cur();
  if (At(FRun + 1) == Quote && At(FRun + 2) == Quote) FRun += 2;
  ++FRun;
  StringLoop(Quote);
}

void TKlvJScriptKlv::StringLoop(uint8_t Quote) {
  FStringFrom = FRun;
  FQuote = Quote;
  for (uint8_t C = Cur(); C != 0; C = Cur()) {
    ++FRun;
    if (C == 10 || C == 13 || (C == Quote && At(FRun - 2) != '\\')) return;
  }
}

void TKlvJScriptKlv::SlashProc() {
  ++FRun;
  switch (Cur()) {
    case '*':
      ++FRun;
      FTokenKind = jstkComment;
      FRange = jsrsComment;
      FBlockComment = true;
      for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
        ++FRun;
        if (C == '*' && Cur() == '/') {
          ++FRun;
          FRange = jsrsNormal;
          return;
        }
      }
      break;
    case '/':
      FTokenKind = jstkComment;
      ToLineEnd();
      break;
    case '=':
      ++FRun;
      FTokenKind = jstkSymbol;
      break;
    default: FTokenKind = jstkSymbol; break;
  }
}

void TKlvJScriptKlv::CommentScan() {
  // A line break at the start of a token is whitespace, as everywhere else: a comment
  // token there would be empty and the scan would not move.
  if (IsBreakOrEnd(Cur())) {
    BreakProc(jstkSpace);
    return;
  }
  FTokenKind = jstkComment;
  FBlockComment = true;
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    if (C == '*' && Cur() == '/') {
      ++FRun;
      FRange = jsrsNormal;
      return;
    }
  }
}

bool TKlvJScriptKlv::SplitComment(int32_t At, TKlvScanPoint& P) const {
  // Past the opening "/*", not inside the closing "*/": the loop of CommentScan goes on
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
  P.Lang = {FRange, FQuote, 0};
  P.Text.reset();
  return true;
}

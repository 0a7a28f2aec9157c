// The HTML highlighter.
#include "highlight/KlvHighlighterHtml.h"

#include <cstring>

using namespace klv::highlight;

// Splits HTML into tokens one line at a time as a state machine: FRange says how the next byte is
// to be read, and the scan methods change it as they pass a token. SetLine finds the first token
// of a line and NextToken each later one. An open comment or quoted value stays in FRange at the
// line's end, so the next line goes on inside it. FAndCode is a second piece of state, which
// passes a reference found by TextScan on to AmpersandProc. The lookup tables are built once and
// shared by the instances.
KLV_CLASS_IMPL(TKlvHTMLKlv)

namespace {

// Closing tags are entries of their own, slash included, so "/BR", which is not listed, counts as
// an unknown word. An entry must have the shape KeyOf reads: "!", "/" or letters first, digits
// only at the end, as in "/H1".
const char* const TagNames[] = {
    "!DOCTYPE",    "A",        "ABBR",      "ACRONYM",   "ADDRESS",  "APPLET",    "AREA",       "B",
    "BASE",        "BASEFONT", "BDO",       "BGSOUND",   "BIG",      "BLINK",     "BLOCKQUOTE", "BODY",
    "BR",          "BUTTON",   "CAPTION",   "CENTER",    "CITE",     "CODE",      "COL",        "COLGROUP",
    "COMMENT",     "DD",       "DEL",       "DFN",       "DIR",      "DIV",       "DL",         "DT",
    "EM",          "EMBED",    "FIELDSET",  "FONT",      "FORM",     "FRAME",     "FRAMESET",   "H1",
    "H2",          "H3",       "H4",        "H5",        "H6",       "HEAD",      "HR",         "HTML",
    "I",           "IFRAME",   "ILAYER",    "IMG",       "INPUT",    "INS",       "ISINDEX",    "KBD",
    "KEYGEN",      "LABEL",    "LAYER",     "LEGEND",    "LI",       "LINK",      "LISTING",    "MAP",
    "MARQUEE",     "MENU",     "META",      "MULTICOL",  "NEXTID",   "NOBR",      "NOEMBED",    "NOFRAMES",
    "NOLAYER",     "NOSCRIPT", "OBJECT",    "OL",        "OPTGROUP", "OPTION",    "P",          "PARAM",
    "PLAINTEXT",   "PRE",      "Q",         "S",         "SAMP",     "SCRIPT",    "SELECT",     "SERVER",
    "SMALL",       "SPACER",   "SPAN",      "STRIKE",    "STRONG",   "STYLE",     "SUB",        "SUP",
    "TABLE",       "TBODY",    "TD",        "TEXTAREA",  "TFOOT",    "TH",        "THEAD",      "TITLE",
    "TR",          "TT",       "U",         "UL",        "VAR",      "WBR",       "XMP",        "/A",
    "/ABBR",       "/ACRONYM", "/ADDRESS",  "/APPLET",   "/B",       "/BDO",      "/BIG",       "/BLINK",
    "/BLOCKQUOTE", "/BODY",    "/BUTTON",   "/CAPTION",  "/CENTER",  "/CITE",     "/CODE",      "/COLGROUP",
    "/COMMENT",    "/DD",      "/DEL",      "/DFN",      "/DIR",     "/DIV",      "/DL",        "/DT",
    "/EM",         "/EMBED",   "/FIELDSET", "/FONT",     "/FORM",    "/FRAMESET", "/H1",        "/H2",
    "/H3",         "/H4",      "/H5",       "/H6",       "/HEAD",    "/HTML",     "/I",         "/IFRAME",
    "/ILAYER",     "/INS",     "/KBD",      "/LABEL",    "/LAYER",   "/LEGEND",   "/LI",        "/LISTING",
    "/MAP",        "/MARQUEE", "/MENU",     "/MULTICOL", "/NOBR",    "/NOEMBED",  "/NOFRAMES",  "/NOLAYER",
    "/NOSCRIPT",   "/OBJECT",  "/OL",       "/OPTGROUP", "/OPTION",  "/P",        "/PRE",       "/Q",
    "/S",          "/SAMP",    "/SCRIPT",   "/SELECT",   "/SERVER",  "/SMALL",    "/SPAN",      "/STRIKE",
    "/STRONG",     "/STYLE",   "/SUB",      "/SUP",      "/TABLE",   "/TBODY",    "/TD",        "/TEXTAREA",
    "/TFOOT",      "/TH",      "/THEAD",    "/TITLE",    "/TR",      "/TT",       "/U",         "/UL",
    "/VAR",        "/XMP",
};

// Complete references from "&" to ";". None is a prefix of another, so at most one
// matches at a position and the order of comparison does not matter.
const char* const ReferenceNames[] = {
    "&Alpha;",  "&Beta;",    "&Gamma;",   "&Delta;",  "&Epsilon;",  "&Zeta;",    "&Eta;",    "&Theta;",  "&Iota;",
    "&Kappa;",  "&Lambda;",  "&Mu;",      "&Nu;",     "&Xi;",       "&Omicron;", "&Pi;",     "&Rho;",    "&Sigma;",
    "&Tau;",    "&Upsilon;", "&Phi;",     "&Chi;",    "&Psi;",      "&Omega;",   "&alpha;",  "&beta;",   "&gamma;",
    "&delta;",  "&epsilon;", "&zeta;",    "&eta;",    "&theta;",    "&iota;",    "&kappa;",  "&lambda;", "&mu;",
    "&nu;",     "&xi;",      "&omicron;", "&pi;",     "&rho;",      "&sigmaf;",  "&sigma;",  "&tau;",    "&upsilon;",
    "&phi;",    "&chi;",     "&psi;",     "&omega;",  "&thetasym;", "&upsih;",   "&piv;",    "&bull;",   "&hellip;",
    "&prime;",  "&Prime;",   "&oline;",   "&frasl;",  "&weierp;",   "&image;",   "&real;",   "&trade;",  "&alefsym;",
    "&larr;",   "&uarr;",    "&rarr;",    "&darr;",   "&harr;",     "&crarr;",   "&lArr;",   "&uArr;",   "&rArr;",
    "&dArr;",   "&hArr;",    "&forall;",  "&part;",   "&exist;",    "&empty;",   "&nabla;",  "&isin;",   "&notin;",
    "&ni;",     "&prod;",    "&sum;",     "&minus;",  "&lowast;",   "&radic;",   "&prop;",   "&infin;",  "&ang;",
    "&and;",    "&or;",      "&cap;",     "&cup;",    "&int;",      "&there4;",  "&sim;",    "&cong;",   "&asymp;",
    "&ne;",     "&equiv;",   "&le;",      "&ge;",     "&sub;",      "&sup;",     "&nsub;",   "&sube;",   "&supe;",
    "&oplus;",  "&otimes;",  "&perp;",    "&sdot;",   "&lceil;",    "&rceil;",   "&lfloor;", "&rfloor;", "&lang;",
    "&rang;",   "&loz;",     "&spades;",  "&clubs;",  "&hearts;",   "&diams;",   "&lsquo;",  "&rsquo;",  "&sbquo;",
    "&ldquo;",  "&rdquo;",   "&bdquo;",   "&dagger;", "&Dagger;",   "&permil;",  "&lsaquo;", "&rsaquo;", "&quot;",
    "&amp;",    "&lt;",      "&gt;",      "&ndash;",  "&mdash;",    "&nbsp;",    "&thinsp;", "&ensp;",   "&emsp;",
    "&iexcl;",  "&cent;",    "&pound;",   "&curren;", "&yen;",      "&brvbar;",  "&brkbar;", "&sect;",   "&uml;",
    "&die;",    "&copy;",    "&ordf;",    "&laquo;",  "&not;",      "&shy;",     "&reg;",    "&macr;",   "&hibar;",
    "&deg;",    "&plusmn;",  "&sup2;",    "&sup3;",   "&acute;",    "&micro;",   "&para;",   "&middot;", "&cedil;",
    "&sup1;",   "&ordm;",    "&raquo;",   "&frac14;", "&frac12;",   "&frac34;",  "&iquest;", "&Agrave;", "&Aacute;",
    "&Acirc;",  "&Atilde;",  "&Auml;",    "&Aring;",  "&AElig;",    "&Ccedil;",  "&Egrave;", "&Eacute;", "&Ecirc;",
    "&Euml;",   "&Igrave;",  "&Iacute;",  "&Icirc;",  "&Iuml;",     "&ETH;",     "&Ntilde;", "&Ograve;", "&Oacute;",
    "&Ocirc;",  "&Otilde;",  "&Ouml;",    "&times;",  "&Oslash;",   "&Ugrave;",  "&Uacute;", "&Ucirc;",  "&Uuml;",
    "&Yacute;", "&THORN;",   "&szlig;",   "&agrave;", "&aacute;",   "&acirc;",   "&atilde;", "&auml;",   "&aring;",
    "&aelig;",  "&ccedil;",  "&egrave;",  "&eacute;", "&ecirc;",    "&euml;",    "&igrave;", "&iacute;", "&icirc;",
    "&iuml;",   "&eth;",     "&ntilde;",  "&ograve;", "&oacute;",   "&ocirc;",   "&otilde;", "&ouml;",   "&divide;",
    "&oslash;", "&ugrave;",  "&uacute;",  "&ucirc;",  "&uuml;",     "&yacute;",  "&thorn;",  "&yuml;",   "&euro;",
    "&OElig;",  "&oelig;",   "&scaron;",  "&Scaron;", "&fnof;",     "&circ;",
};
// Taken from the array itself, so RefLen and the loops over the names follow when a reference is
// added.
constexpr int32_t ReferenceCount = static_cast<int32_t>(sizeof(ReferenceNames) / sizeof(ReferenceNames[0]));

// Numbered from bcOwn upwards because the same table also holds the shared bc classes, and
// Dispatch switches over both.
enum TCharClass : uint8_t { ccName = bcOwn, ccLess, ccGreater, ccEquals, ccQuote, ccAmpersand };

}  // namespace

struct TKlvHTMLKlv::TTables {
  TByteTable Hash = LetterHashTable();
  TByteClasses Class{};
  TByteFlags TextStop{};     // ends a text run: below 32, "&", "<"
  TByteFlags TagNameChar{};  // "!", "/" and letters
  std::array<int32_t, ReferenceCount> RefLen{};
  // Reference indexes by the byte after the "&".
  std::array<std::vector<int32_t>, 256> RefsBySecond;
  // Gets the address of Hash, which is therefore declared, and so initialized, before it.
  TKeywordTable Tags{251, TKeywordTable::kcByHash, &Hash};

  TTables() {
    // Both values must be in place before the loops below: TagNameChar and KeyOf read Hash. They
    // make the key of "/P" 122 larger than that of "P".
    Hash['/'] = 122;
    Hash['!'] = 123;
    Class =
        ByteClasses({{"<", ccLess}, {">", ccGreater}, {"=", ccEquals}, {"\"'", ccQuote}, {"&", ccAmpersand}}, ccName);
    for (int C = 0; C < 256; ++C) {
      // Zero is below 32, so the loop over a text run also stops at the end of the line without a
      // length check. A space does not stop it: "Sample HTML code " is one token.
      TextStop[static_cast<size_t>(C)] = C < 32 || C == '&' || C == '<';
      TagNameChar[static_cast<size_t>(C)] = C == '!' || C == '/' || Hash[static_cast<size_t>(C)] != 0;
    }
    for (const char* Name : TagNames) {
      int32_t Key = 0, Len = 0;
      KeyOf(reinterpret_cast<const uint8_t*>(Name), Key, Len);
      // The key comes from the same KeyOf that TagNameKind uses on the scanned line; computing it
      // differently in one place would make the lookups fail.
      Tags.Add(Name, Key, htkKey);
    }
    for (int32_t i = 0; i < ReferenceCount; ++i)
      RefLen[static_cast<size_t>(i)] = static_cast<int32_t>(std::strlen(ReferenceNames[i]));
    // Upper and lower case go to different lists: "&Alpha;" is filed under "A", "&alpha;" under
    // "a". MatchReference then compares only the names of one list.
    for (int32_t i = 0; i < ReferenceCount; ++i) RefsBySecond[static_cast<uint8_t>(ReferenceNames[i][1])].push_back(i);
  }

  // The key hash of a tag name: "!", "/" and letters, then the digit values of the
  // digits after them; Len counts them all.
  void KeyOf(const uint8_t* P, int32_t& Key, int32_t& Len) const {
    // For "H1>" the key is Hash['H'] + 1 and Len is 2; for "/H1" the key is 122 more and Len is 3.
    // A letter after a digit ends the name, so "H1B" is read as "H1". Len is 0 when no name starts
    // here.
    const uint8_t* S = P;
    Key = 0;
    while (TagNameChar[*P]) Key += Hash[*P++];
    while (*P >= '0' && *P <= '9') Key += *P++ - '0';
    Len = static_cast<int32_t>(P - S);
  }
};

namespace {

const TKlvHTMLKlv::TTables& Tables() {
  // Built on the first call, so a highlighter created while other static objects are still being
  // initialized also finds complete tables.
  static const TKlvHTMLKlv::TTables T;
  return T;
}
// Calls Tables() during static initialization, which moves the cost of building to program start.
const TKlvHTMLKlv::TTables& InitTables = Tables();

bool IsDigit(uint8_t C) { return C >= '0' && C <= '9'; }

// The comma expression runs the registration for its effect and yields true as the value to store.
const bool Registered = (RegisterHighlighterClass(TKlvHTMLKlv::StaticClass()), true);

}  // namespace

TKlvHTMLKlv::TKlvHTMLKlv(TComponent* AOwner) : TKlvScanHighlighter(AOwner, htkNull), FTables(&Tables()) {
  FCommentAttri = NewAttri("Comment");
  FIdentifierAttri = NewAttri("Identifier", {fsBold});
  FKeyAttri = NewAttri("Reserved Word", {fsBold}, 0x00FF0080);
  FSpaceAttri = NewAttri("Space");
  FSymbolAttri = NewAttri("Symbol", {fsBold});
  FTextAttri = NewAttri("Text");
  FUndefKeyAttri = NewAttri("Unknown Word", {fsBold}, clRed);
  FValueAttri = NewAttri("Value", {}, 0x00FF8000);
  FAndAttri = NewAttri("Escape Ampersand", {fsBold}, clLime);
  AddAttributes({FCommentAttri, FIdentifierAttri, FKeyAttri, FSpaceAttri, FSymbolAttri, FTextAttri, FUndefKeyAttri,
                 FValueAttri, FAndAttri});
  // Indexed by token kind, so the order has to match that of the htk kinds. The empty entry
  // belongs to htkNull, which has no attribute.
  FKindAttri = {FAndAttri,   FCommentAttri, FIdentifierAttri, FKeyAttri,      nullptr,
                FSpaceAttri, FSymbolAttri,  FTextAttri,       FUndefKeyAttri, FValueAttri};
  FRange = hrsText;
  SetDefaultFilter("HTML Documents (*.htm;*.html)|*.htm;*.html");
}

TKlvHighlighterAttributes* TKlvHTMLKlv::GetDefaultAttribute(int32_t Index) const {
  // The fourth slot is empty because no attribute here fits that default kind; quoted and unquoted
  // values have the separate FValueAttri.
  return PickDefaultAttribute(Index, {FCommentAttri, FIdentifierAttri, FKeyAttri, nullptr, FSpaceAttri, FSymbolAttri});
}

TKlvCharSet TKlvHTMLKlv::GetIdentifierChars() const { return WordChars(true); }

std::string TKlvHTMLKlv::GetSampleSource() const {
  // Exercises the less common paths too: the value 'any ... value' runs over a line break,
  // "invalid" is not a known tag, and "&copy;" splits a text run.
  return "<!-- Syntax highlighting -->\r\n"
         "\r\n"
         "<html>\r\n"
         "<body bgcolor=\"red\">\r\n"
         "  <form name=\"frmLogin\" action=\"doSomething.asp\">\r\n"
         "    <input name=\"user\" value='any\r\n"
         "      value'>\r\n"
         "  </form>\r\n"
         "  <invalid>Sample HTML code &copy; 2001</invalid>\r\n"
         "</body>\r\n"
         "</html>";
}

void TKlvHTMLKlv::SetLine(std::string_view NewValue, int32_t LineNumber) {
  // A pending reference belongs to the line it was found on.
  FAndCode = -1;
  StartLine(NewValue, LineNumber);
  // The first token is ready as soon as the line is set, so a caller reads it before calling
  // NextToken. FRange is left as it stands, which lets a comment or value from the line before go
  // on.
  NextToken();
}

void TKlvHTMLKlv::NextToken() {
  FTokenPos = FRun;
  // Cleared for each token; only TextScan and CommentScan set it again, and SplitTokenAt refuses
  // tokens without it.
  FRunKind = trNone;
  switch (FRange) {
    case hrsComment: CommentScan(); break;
    case hrsText: TextScan(); break;
    case hrsQuote:
    case hrsDoubleQuote:
      // QuotedValueProc returns at a line break without moving, so the break has to go to Dispatch
      // or the scan would stand still. FRange stays quoted for the next line.
      if (IsBreakOrEnd(Cur()))
        Dispatch();
      else
        QuotedValueProc();
      break;
    default: Dispatch(); break;
  }
}

void TKlvHTMLKlv::Dispatch() {
  switch (FTables->Class[Cur()]) {
    case bcNul: NulProc(htkSpace); break;
    case bcBlank: SpaceProc(htkSpace, true); break;
    case bcLF: LFProc(htkSpace); break;
    case bcCR: CRProc(htkSpace); break;
    case ccLess: TagOpenProc(); break;
    // TextScan passes on just control bytes and "<", so in plain text ">" and "=" remain text;
    // they become symbols inside a tag.
    case ccGreater:
      FTokenKind = htkSymbol;
      ++FRun;
      FRange = hrsText;
      break;
    case ccEquals:
      FTokenKind = htkSymbol;
      ++FRun;
      FRange = hrsValue;
      break;
    case ccQuote: QuotedValueProc(); break;
    case ccAmpersand: AmpersandProc(); break;
    default: NameOrValueProc(); break;
  }
}

// Expects FRun on the "&" of "&#" and leaves it on the first byte after the digits. For "&#169;"
// and "&#xA9;" that is the ";", which the caller has to check.
void TKlvHTMLKlv::SkipNumericReference() {
  FRun += 2;
  if (Cur() == 'x' || Cur() == 'X') {
    ++FRun;
    while (IsHexDigit(Cur())) ++FRun;
  } else {
    while (IsDigit(Cur())) ++FRun;
  }
}

int32_t TKlvHTMLKlv::MatchReference() const {
  // The length test against the bytes left comes before memcmp, so the comparison stays inside the
  // line. An "&" at the very end finds no names in its list and gives -1. The names include the
  // ";", so "&copy 2001" does not match.
  const int32_t Left = FLen - FRun;
  for (int32_t i : FTables->RefsBySecond[At(FRun + 1)]) {
    const int32_t Len = FTables->RefLen[static_cast<size_t>(i)];
    if (Len <= Left && std::memcmp(FLine + FRun, ReferenceNames[i], static_cast<size_t>(Len)) == 0) return i;
  }
  return -1;
}

// Collects text up to a "<", a control byte or a reference. The reference is left for the next
// call, with FRange set to hrsAmpersand. When it stands at the very start, as in "&copy;" right
// after a tag, this token is empty, so callers must expect tokens without text. An "&" that starts
// no reference is passed as text, which keeps "a & b" in one token.
void TKlvHTMLKlv::TextScan() {
  const uint8_t C0 = Cur();
  if (C0 < 32 || C0 == '<') {
    Dispatch();
    return;
  }
  FTokenKind = htkText;
  FRunKind = trText;
  const TByteFlags& Stop = FTables->TextStop;
  for (;;) {
    while (!Stop[Cur()]) ++FRun;
    if (Cur() != '&') return;
    if (At(FRun + 1) == '#') {
      FAndCode = -1;
      // Looks ahead for the ";" and, if it is there, steps back so that the text ends before the
      // "&". Without it the digits stay in the text: "a&#65 b" gives "a&#65" and then " b".
      const int32_t Amp = FRun;
      SkipNumericReference();
      if (Cur() == ';') {
        FRun = Amp;
        FRange = hrsAmpersand;
      }
      return;
    }
    const int32_t Index = MatchReference();
    if (Index >= 0) {
      FAndCode = Index;
      FRange = hrsAmpersand;
      return;
    }
    ++FRun;
  }
}

void TKlvHTMLKlv::AmpersandProc() {
  switch (FRange) {
    case hrsAmpersand:
      // Matches again instead of relying on FAndCode alone, since the line or range may have been
      // set anew; a stale index would skip a wrong number of bytes.
      if (FAndCode >= 0 && MatchReference() == FAndCode) {
        FTokenKind = htkAmpersand;
        FRun += FTables->RefLen[static_cast<size_t>(FAndCode)];
      } else if (At(FRun + 1) == '#') {
        SkipNumericReference();
        if (Cur() == ';') {
          ++FRun;
          FTokenKind = htkAmpersand;
        } else {
          FTokenKind = htkText;
        }
      } else {
        // No reference stands here (a range handed in from outside): the "&" is text.
        FTokenKind = htkText;
        ++FRun;
      }
      FAndCode = -1;
      FRange = hrsText;
      break;
    case hrsTagName:
      // In "<&" no tag name follows, so the "&" is text and the scan returns to the text range.
      FTokenKind = htkText;
      ++FRun;
      FRange = hrsText;
      break;
    default: NameOrValueProc(); break;
  }
}

void TKlvHTMLKlv::TagOpenProc() {
  ++FRun;
  // The whole "<!--" becomes one comment token, and CommentScan takes over on the next call.
  // "<!DOCTYPE" fails this test and gives the symbol "<" followed by a tag name.
  if (Cur() == '!' && At(FRun + 1) == '-' && At(FRun + 2) == '-') {
    FRun += 3;
    FTokenKind = htkComment;
    FRange = hrsComment;
  } else {
    FTokenKind = htkSymbol;
    FRange = hrsTagName;
  }
}

// Runs to "-->" or to the line's end, where FRange stays hrsComment so that the next line
// continues the comment. The closing dashes must be on the same line as the ">": with "-->" at the
// line's start FRun is 3 after the ">", and bytes 1 and 0 are looked at.
void TKlvHTMLKlv::CommentScan() {
  if (IsBreakOrEnd(Cur())) {
    Dispatch();
    return;
  }
  FTokenKind = htkComment;
  FRunKind = trComment;
  for (;;) {
    const uint8_t C = Cur();
    if (IsBreakOrEnd(C)) return;
    ++FRun;
    // The two dashes may stand before the token (those of "<!--" among them).
    if (C == '>' && FRun >= 3 && At(FRun - 2) == '-' && At(FRun - 3) == '-') {
      FRange = hrsText;
      return;
    }
  }
}

int32_t TKlvHTMLKlv::TagNameKind() {
  int32_t Key = 0, Len = 0;
  FTables->KeyOf(FLine + FRun, Key, Len);
  const int32_t Kind =
      FTables->Tags.Find(Key, reinterpret_cast<const char*>(FLine) + FRun, Len, htkUndefKey, htkIdentifier);
  // Moves by the length KeyOf counted, which may be 0.
  FRun += Len;
  return Kind;
}

void TKlvHTMLKlv::NameOrValueProc() {
  switch (FRange) {
    case hrsTagName:
      // Set even if no name follows. In "<$" the name is empty and FRun does not move, but in
      // hrsTag the next call takes the branch that passes at least one byte.
      FRange = hrsTag;
      FTokenKind = TagNameKind();
      break;
    case hrsValue:
      FRange = hrsTag;
      FTokenKind = htkValue;
      // An unquoted value ends at a blank, a control byte or ">". An "=" does not end it, so after
      // "href=" the text "x=1" is one value.
      ++FRun;
      while (Cur() > 32 && Cur() != '>') ++FRun;
      break;
    default:
      FTokenKind = htkIdentifier;
      // The first byte is passed without a test, so a stray quote in the tag, sent here by
      // QuotedValueProc, still moves the scan on.
      ++FRun;
      for (uint8_t C = Cur(); C > 32 && C != '"' && C != '=' && C != '>'; C = Cur()) ++FRun;
      break;
  }
}

void TKlvHTMLKlv::QuotedValueProc() {
  uint8_t Quote;
  switch (FRange) {
    case hrsValue:
      Quote = Cur();
      // FRange records which quote opened the value, and the cases below recover it on later
      // lines. A different quote inside, as in "it's", does not close the value.
      FRange = Quote == '"' ? hrsDoubleQuote : hrsQuote;
      ++FRun;
      break;
    case hrsQuote: Quote = '\''; break;
    case hrsDoubleQuote: Quote = '"'; break;
    default: NameOrValueProc(); return;
  }
  FTokenKind = htkValue;
  for (;;) {
    const uint8_t C = Cur();
    // Returns with the quoted range unchanged, so the value continues on the next line.
    if (IsBreakOrEnd(C)) return;
    ++FRun;
    if (C == Quote) {
      FRange = hrsTag;
      return;
    }
  }
}

bool TKlvHTMLKlv::SplitTokenAt(int32_t At, TKlvScanPoint& P) const {
  // A split has to fall strictly inside the token; its first byte and the byte after its end are
  // refused.
  if (At <= FTokenPos || At >= FRun) return false;
  // Inside a run of text every byte was passed by the loop of TextScan, which a scan
  // started at one that stops no run enters the same way (the pending reference means
  // nothing in text). The loop of CommentScan passes every byte of a comment up to its
  // end the same from anywhere (it looks back at most two bytes, which a resumed scan
  // has).
  if (FRunKind == trText && !FTables->TextStop[this->At(At)]) {
    P.Lang = {hrsText, -1, 0};
  } else if (FRunKind == trComment) {
    P.Lang = {hrsComment, -1, 0};
  } else {
    // Names, symbols, values and the "<!--" token cannot be split, nor can text at an "&", where a
    // resumed scan would begin by looking for a reference.
    return false;
  }
  P.Text.reset();
  return true;
}

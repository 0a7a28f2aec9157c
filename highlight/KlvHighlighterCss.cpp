// The CSS highlighter.
#include "highlight/KlvHighlighterCss.h"

using namespace klv::highlight;

// Splits CSS lines into coloured tokens with a small state machine. NextToken looks at FRange: an
// open comment goes to CommentScan, a selector to SelectorScan, and the rest to Dispatch, which
// acts on the class of the next byte. Braces, semicolons, commas and colons set FRange for what
// follows, and that decides whether a bare word is a property name or a value. FRange and
// FSavedRange carry over from line to line through GetRange and SetRange, so the range must be set
// before SetLine, which already scans the first token.
KLV_CLASS_IMPL(TKlvCssKlv)

namespace {

const char* const DefaultFilter = "Cascading Stylesheets (*.css)|*.css";

// The property names, separated by commas (and, within a few items, by blanks).
const char* const Properties =
    "azimuth, background, background-attachment, background-color, background-image, background-position, "
    "background-repeat, border, border-collapse, border-color, border-spacing, border-style, "
    "border-top border-right border-bottom border-left, "
    "border-top-color border-right-color border-bottom-color border-left-color, "
    "border-top-style border-right-style border-bottom-style border-left-style, "
    "border-top-width border-right-width border-bottom-width border-left-width, border-width, bottom, "
    "caption-side, clear, clip, color, content, counter-increment, counter-reset, cue, cue-after, cue-before, "
    "cursor, direction, display, elevation, empty-cells, float, font, font-family, font-size, font-size-adjust, "
    "font-stretch, font-style, font-variant, font-weight, height, left, letter-spacing, line-height, list-style, "
    "list-style-image, list-style-position, list-style-type, margin, "
    "margin-top margin-right margin-bottom margin-left, marker-offset, marks, max-height, max-width, "
    "min-height, min-width, orphans, outline, outline-color, outline-style, outline-width, overflow, padding, "
    "padding-top, padding-right, padding-bottom padding-left, page, page-break-after, page-break-before, "
    "page-break-inside, pause, pause-after, pause-before, pitch, pitch-range, play-during, position, quotes, "
    "richness, right, size, speak, speak-header, speak-numeral, speak-punctuation, speech-rate, stress, "
    "table-layout, text-align, text-decoration, text-indent, text-shadow, text-transform, top, unicode-bidi, "
    "vertical-align, visibility, voice-family, volume, white-space, widows, width, word-spacing, z-index";

enum TCharClass : uint8_t {
  ccName = bcOwn,
  ccOpenBrace,
  ccCloseBrace,
  ccSemicolon,
  ccComma,
  ccQuote,
  ccHash,
  ccNumber,
  ccSlash
};

struct TTables {
  TByteTable Hash = LetterHashTable();
  TByteClasses Class{};
  TByteFlags SelectorStop{};
  // The explicit length 6 is needed because the text begins with a NUL, at which a plain literal
  // would end. Blanks are no stop, so "Times New Roman" is one value.
  TByteFlags ValueStop = FlagsOf(std::string_view("\0\n\r,;}", 6));
  TByteFlags NameStop{};

  TTables() {
    Hash['/'] = 122;
    Hash['!'] = 123;
    Class = ByteClasses({{"{", ccOpenBrace},
                         {"}", ccCloseBrace},
                         {";", ccSemicolon},
                         {",:", ccComma},
                         {"\"", ccQuote},
                         {"#", ccHash},
                         {".0123456789", ccNumber},
                         {"/", ccSlash}},
                        ccName);
    for (int C = 0; C < 256; ++C) {
      // A space (32) is no stop here, unlike in NameStop, so a selector keeps its inner and
      // trailing blanks. "/" stops it so that a comment can be recognised.
      SelectorStop[static_cast<size_t>(C)] = C < 32 || C == '/' || C == '{';
      NameStop[static_cast<size_t>(C)] = C <= 32 || C == '"' || C == ':' || C == ';' || C == '}';
    }
  }

  // The key hash of a property name: "-" and letters, then the digit values of the
  // digits after them; Len counts them all.
  void KeyOf(const uint8_t* P, int32_t& Key, int32_t& Len) const {
    // For "z-index" the sum is 26+0+9+14+4+5+24 = 82 and Len is 7. "-" is tested by itself because
    // its hash value is 0, the value that otherwise ends the run, as it does at the closing NUL.
    const uint8_t* S = P;
    Key = 0;
    while (*P == '-' || (Hash[*P] != 0 && *P != '/' && *P != '!')) Key += Hash[*P++];
    while (*P >= '0' && *P <= '9') Key += *P++ - '0';
    Len = static_cast<int32_t>(P - S);
  }
};

const TTables& Tables() {
  static const TTables T;
  return T;
}
// Builds the tables while the program loads instead of at the first scan.
const TTables& InitTables = Tables();

// The comment-return ranges 2, 4 and 5 are carried as 8 + the range; 3 as plain 0.
constexpr int32_t CommentRangeBase = 8;

const bool Registered = (RegisterHighlighterClass(TKlvCssKlv::StaticClass()), true);

}  // namespace

TKlvCssKlv::TKlvCssKlv(TComponent* AOwner)
    : TKlvScanHighlighter(AOwner, ctkNull), FKeywords(std::make_unique<TKlvHashEntryList>()) {
  FCommentAttri = NewAttri("Comment");
  FPropertyAttri = NewAttri("Property", {fsBold});
  FKeyAttri = NewAttri("Reserved Word", {fsBold}, 0x00FF0080);
  FUndefPropertyAttri = NewAttri("Undefined Property", {fsBold}, 0x00FF0080);
  FSpaceAttri = NewAttri("Space");
  FColourAttri = NewAttri("Color Value");
  FNumberAttri = NewAttri("Number");
  FStringAttri = NewAttri("String");
  FSymbolAttri = NewAttri("Symbol");
  FTextAttri = NewAttri("Text");
  FValueAttri = NewAttri("Value", {}, 0x00FF8000);
  AddAttributes({FCommentAttri, FPropertyAttri, FKeyAttri, FUndefPropertyAttri, FSpaceAttri, FColourAttri, FNumberAttri,
                 FStringAttri, FSymbolAttri, FTextAttri, FValueAttri});
  // Indexed by TKlvCssTokenKind, so the order must follow that enum; the nullptr at index 3 is
  // ctkNull.
  FKindAttri = {FCommentAttri, FPropertyAttri, FKeyAttri,           nullptr,     FSpaceAttri,  FStringAttri,
                FSymbolAttri,  FTextAttri,     FUndefPropertyAttri, FValueAttri, FColourAttri, FNumberAttri};
  EnumerateKeywords(ctkProperty, Properties, GetIdentifierChars(),
                    [this](const std::string& AKeyword, int32_t AKind) { AddProperty(AKeyword, AKind); });
  FRange = crsSelector;
  SetDefaultFilter(DefaultFilter);
}

TKlvCssKlv::~TKlvCssKlv() = default;

// Uses the same KeyOf as PropertyKind, so a stored name and a scanned one get the same key.
void TKlvCssKlv::AddProperty(const std::string& AKeyword, int32_t AKind) {
  int32_t Key = 0, Len = 0;
  Tables().KeyOf(reinterpret_cast<const uint8_t*>(AKeyword.c_str()), Key, Len);
  FKeywords->PutEntry(Key, new TKlvHashEntry(AKeyword, AKind));
}

TKlvHighlighterAttributes* TKlvCssKlv::GetDefaultAttribute(int32_t Index) const {
  return PickDefaultAttribute(Index, {FCommentAttri, nullptr, FKeyAttri, FStringAttri, FSpaceAttri, nullptr});
}

TKlvCharSet TKlvCssKlv::GetIdentifierChars() const { return WordChars(false, "-"); }

std::string TKlvCssKlv::GetSampleSource() const {
  return "/* Syntax Highlighting */\r\n"
         "body { font-family: Tahoma, Verdana, Arial, Helvetica, sans-serif; font-size: 8pt }\r\n"
         "H1 { font-size: 18pt; color: #000099; made-up-property: 1 }";
}

bool TKlvCssKlv::IsDefaultFilterStored() const { return GetDefaultFilter() != DefaultFilter; }

// A comment opened where a value was expected gives 8 + 5 = 13. One opened in a selector gives 0,
// which equals crsComment, so SetRange restores it through its plain branch with the selector as
// the saved range.
TKlvRange TKlvCssKlv::GetRange() const {
  if (FRange != crsComment) return static_cast<TKlvRange>(FRange);
  return FSavedRange == crsSelector ? 0 : static_cast<TKlvRange>(CommentRangeBase + FSavedRange);
}

void TKlvCssKlv::SetRange(TKlvRange Value) {
  const auto V = static_cast<int32_t>(Value & 0xFF);
  // Reset first, so that no return range from an earlier scan survives.
  FSavedRange = crsSelector;
  if (V == CommentRangeBase + crsBlock || V == CommentRangeBase + crsAfterSemicolon ||
      V == CommentRangeBase + crsValue) {
    FRange = crsComment;
    FSavedRange = V - CommentRangeBase;
  } else {
    FRange = V;
  }
}

void TKlvCssKlv::ResetRange() {
  FRange = crsSelector;
  FSavedRange = crsSelector;
}

void TKlvCssKlv::NextToken() {
  FTokenPos = FRun;
  // Stays -1 unless CommentScan enters its loop, which makes SplitTokenAt refuse other tokens.
  FCommentFrom = -1;
  switch (FRange) {
    case crsComment: CommentScan(); break;
    case crsSelector: SelectorScan(); break;
    default: Dispatch(); break;
  }
}

void TKlvCssKlv::Dispatch() {
  auto Symbol = [this](int32_t NewRange) {
    FTokenKind = ctkSymbol;
    ++FRun;
    FRange = NewRange;
  };
  switch (Tables().Class[Cur()]) {
    case bcNul: NulProc(ctkSpace); break;
    case bcBlank: SpaceProc(ctkSpace, true); break;
    case bcLF: LFProc(ctkSpace); break;
    case bcCR: CRProc(ctkSpace); break;
    case ccOpenBrace: Symbol(crsBlock); break;
    case ccCloseBrace: Symbol(crsSelector); break;
    case ccSemicolon: Symbol(crsAfterSemicolon); break;
    // Serves ":" as well. NameOrValueProc falls back to crsBlock after one value, so the comma has
    // to ask for the next one in a list such as "Tahoma, Verdana".
    case ccComma: Symbol(crsValue); break;
    // An unclosed string ends at the line break and leaves FRange alone, so the next line does not
    // continue it.
    case ccQuote:
      FTokenKind = ctkString;
      ++FRun;
      for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
        ++FRun;
        if (C == '"') break;
      }
      break;
    case ccHash:
      FTokenKind = ctkColor;
      ++FRun;
      while (IsHexDigit(Cur())) ++FRun;
      break;
    // A "." before another "." ends the number: "1..2" gives "1", then "..2".
    case ccNumber:
      FTokenKind = ctkNumber;
      ++FRun;
      while ((Cur() >= '0' && Cur() <= '9') || (Cur() == '.' && At(FRun + 1) != '.')) ++FRun;
      break;
    case ccSlash: SlashProc(); break;
    default: NameOrValueProc(); break;
  }
}

// For "body {" the first call takes "body " with its blank as ctkKey, and the next hands "{" to
// Dispatch.
void TKlvCssKlv::SelectorScan() {
  const TByteFlags& Stop = Tables().SelectorStop;
  if (Stop[Cur()]) {
    Dispatch();
    return;
  }
  FTokenKind = ctkKey;
  while (!Stop[Cur()]) ++FRun;
}

void TKlvCssKlv::CommentScan() {
  // At the line's end this reports the end and keeps crsComment, so the next line goes on in the
  // comment. A NUL inside the line becomes a one-byte space token.
  if (Cur() == 0) {
    NulProc(ctkSpace);
    return;
  }
  FTokenKind = ctkComment;
  FCommentFrom = FRun;
  for (uint8_t C = Cur(); C != 0; C = Cur()) {
    ++FRun;
    if (C == '*' && Cur() == '/') {
      ++FRun;
      // Scanning resumes in the state the comment interrupted, so a value may still follow it.
      FRange = FSavedRange;
      return;
    }
  }
}

void TKlvCssKlv::SlashProc() {
  ++FRun;
  if (Cur() != '*') {
    FTokenKind = ctkSymbol;
    return;
  }
  FTokenKind = ctkComment;
  // Ranges that dispatch like a declaration block return to one.
  FSavedRange = FRange == crsSelector || FRange == crsAfterSemicolon || FRange == crsValue ? FRange : crsBlock;
  FRange = crsComment;
  ++FRun;
  if (!IsBreakOrEnd(Cur())) CommentScan();
}

// Must run while FRun is still at the name's first byte. Letters compare by hash value, so "Color"
// matches "color", both with key 63.
int32_t TKlvCssKlv::PropertyKind() const {
  int32_t Key = 0, Len = 0;
  Tables().KeyOf(FLine + FRun, Key, Len);
  const TByteTable& Hash = Tables().Hash;
  for (TKlvHashEntry* E = FKeywords->GetEntry(Key); E != nullptr; E = E->GetNext()) {
    // Relies on the entries of one key being chained from shorter to longer words.
    if (E->GetKeywordLen() > Len) break;
    if (E->GetKeywordLen() < Len) continue;
    const std::string& W = E->GetKeyword();
    int32_t i = 0;
    while (i < Len && Hash[static_cast<uint8_t>(W[static_cast<size_t>(i)])] == Hash[At(FRun + i)]) ++i;
    if (i == Len) return E->GetKind();
  }
  return ctkUndefProperty;
}

void TKlvCssKlv::NameOrValueProc() {
  if (FRange == crsValue) {
    FTokenKind = ctkValue;
    // Set before the value is consumed: one value token uses up the value state.
    FRange = crsBlock;
    ++FRun;
    while (!Tables().ValueStop[Cur()]) ++FRun;
    return;
  }
  FTokenKind = PropertyKind();
  ++FRun;
  while (!Tables().NameStop[Cur()]) ++FRun;
}

// Refuses a position just after a "*", since a scan starting there could miss that a "/" closes
// the comment.
bool TKlvCssKlv::SplitTokenAt(int32_t At, TKlvScanPoint& P) const {
  // Inside the loop of CommentScan and not inside the closing "*/": a scan in the comment
  // range goes on from there as it went.
  if (FCommentFrom < 0 || At < FCommentFrom || At >= FRun - 1 || (At > 0 && this->At(At - 1) == '*') ||
      this->At(At) == 0)
    return false;
  // Names crsComment outright because FRange has already moved on when the comment closed within
  // this token. The slots match those of RestoreScanState.
  P.Lang = {crsComment, FSavedRange, 0};
  P.Text.reset();
  return true;
}

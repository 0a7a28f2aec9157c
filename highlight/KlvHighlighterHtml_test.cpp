// The HTML highlighter: tokens and ranges of lines, the sample source, attributes and defaults.
#include "highlight/KlvHighlighterHtml.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// Runs the HTML highlighter over short lines and over its own sample source, and compares tokens,
// end ranges, attributes and defaults with fixed expectations. Googletest builds a new fixture,
// and with it a new H, for each test, so no scan state or changed colour carries over from one
// test to the next. Between lines the range is the link: a line is scanned from a given range, and
// the range it ends in is where the following line starts. The scanning tests pass H to shared
// helpers, while the attribute tests query it directly.
class HtmlHighlighter : public ::testing::Test {
 protected:
  TKlvHTMLKlv H{nullptr};
};

// The opening "<!--" is a token of its own, and the rest of the comment is scanned after it. So in
// "<!-->x" the second token is just ">", which already closes the comment, and "x" is text again.
// The case with a NUL passes the length 3 to std::string, because the constructor from a plain
// literal would stop at the NUL and leave just "a".
TEST_F(HtmlHighlighter, LinesGiveTheirTokensAndRanges) {
  // A case holds its name, the range at the start of the line, the line, the tokens in order and
  // the range at the end. Tokens may be empty: "&copy; 2001" begins with an empty htkText, and
  // "<#x>" has an empty htkUndefKey before "#x", so zero length does not mean the end of the line.
  // Some cases pair up across a line break: "x <" ends in hrsTagName, and "b>" started from there
  // gives htkKey "b", where hrsText would make it plain text.
  const std::vector<TLineCase> Cases = {
      {"known tags and text",
       hrsText,
       "<b>bold</b>",
       {{htkSymbol, "<"},
        {htkKey, "b"},
        {htkSymbol, ">"},
        {htkText, "bold"},
        {htkSymbol, "<"},
        {htkKey, "/b"},
        {htkSymbol, ">"}},
       hrsText},
      {"attribute with a quoted value",
       hrsText,
       "<body bgcolor=\"red\">",
       {{htkSymbol, "<"},
        {htkKey, "body"},
        {htkSpace, " "},
        {htkIdentifier, "bgcolor"},
        {htkSymbol, "="},
        {htkValue, "\"red\""},
        {htkSymbol, ">"}},
       hrsText},
      {"tag names ignore case, digits count",
       hrsText,
       "<H1></h6>",
       {{htkSymbol, "<"}, {htkKey, "H1"}, {htkSymbol, ">"}, {htkSymbol, "<"}, {htkKey, "/h6"}, {htkSymbol, ">"}},
       hrsText},
      {"unknown tag name", hrsText, "<BLINKY>", {{htkSymbol, "<"}, {htkUndefKey, "BLINKY"}, {htkSymbol, ">"}}, hrsText},
      {"tag name beyond the keyword table",
       hrsText,
       "<zzzzzzzzzz>",
       {{htkSymbol, "<"}, {htkIdentifier, "zzzzzzzzzz"}, {htkSymbol, ">"}},
       hrsText},
      {"no name after the bracket",
       hrsText,
       "<#x>",
       {{htkSymbol, "<"}, {htkUndefKey, ""}, {htkIdentifier, "#x"}, {htkSymbol, ">"}},
       hrsText},
      {"reference right after a tag",
       hrsText,
       "&copy; 2001",
       {{htkText, ""}, {htkAmpersand, "&copy;"}, {htkText, " 2001"}},
       hrsText},
      {"numeric references",
       hrsText,
       "a &#65; b &#x1F; c",
       {{htkText, "a "}, {htkAmpersand, "&#65;"}, {htkText, " b "}, {htkAmpersand, "&#x1F;"}, {htkText, " c"}},
       hrsText},
      {"numeric reference without semicolon stays text",
       hrsText,
       "a &#123 b",
       {{htkText, "a &#123"}, {htkText, " b"}},
       hrsText},
      {"bare &# with semicolon", hrsText, "&#;", {{htkText, ""}, {htkAmpersand, "&#;"}}, hrsText},
      {"unknown reference name is text", hrsText, "&foo; &Copy;", {{htkText, "&foo; &Copy;"}}, hrsText},
      {"comment on one line",
       hrsText,
       "<!-- a --> b",
       {{htkComment, "<!--"}, {htkComment, " a -->"}, {htkText, " b"}},
       hrsText},
      {"comment opened and closed at once",
       hrsText,
       "<!-->x",
       {{htkComment, "<!--"}, {htkComment, ">"}, {htkText, "x"}},
       hrsText},
      {"comment left open", hrsText, "<!-- a", {{htkComment, "<!--"}, {htkComment, " a"}}, hrsComment},
      {"comment continued", hrsComment, "b", {{htkComment, "b"}}, hrsComment},
      {"comment closed on a later line", hrsComment, "b --> c", {{htkComment, "b -->"}, {htkText, " c"}}, hrsText},
      {"single-quoted value left open",
       hrsText,
       "<input value='any",
       {{htkSymbol, "<"},
        {htkKey, "input"},
        {htkSpace, " "},
        {htkIdentifier, "value"},
        {htkSymbol, "="},
        {htkValue, "'any"}},
       hrsQuote},
      {"quoted value continued", hrsQuote, "  value'>", {{htkValue, "  value'"}, {htkSymbol, ">"}}, hrsText},
      {"unquoted value ends at a blank or >",
       hrsText,
       "<a href=x.htm id=b>",
       {{htkSymbol, "<"},
        {htkKey, "a"},
        {htkSpace, " "},
        {htkIdentifier, "href"},
        {htkSymbol, "="},
        {htkValue, "x.htm"},
        {htkSpace, " "},
        {htkIdentifier, "id"},
        {htkSymbol, "="},
        {htkValue, "b"},
        {htkSymbol, ">"}},
       hrsText},
      {"a line ending in <", hrsText, "x <", {{htkText, "x "}, {htkSymbol, "<"}}, hrsTagName},
      {"tag name on the next line", hrsTagName, "b>", {{htkKey, "b"}, {htkSymbol, ">"}}, hrsText},
      {"a TAB starts a new blank token",
       hrsText,
       "<b \t >",
       {{htkSymbol, "<"}, {htkKey, "b"}, {htkSpace, " "}, {htkSpace, "\t "}, {htkSymbol, ">"}},
       hrsText},
      {"CR LF inside the text", hrsText, "a\r\nb", {{htkText, "a"}, {htkSpace, "\r\n"}, {htkText, "b"}}, hrsText},
      {"NUL inside the text",
       hrsText,
       std::string("a\0b", 3),
       {{htkText, "a"}, {htkSpace, std::string(1, '\0')}, {htkText, "b"}},
       hrsText},
      {"Windows-1251 text and value",
       hrsText,
       Cp1251("Привет &amp; <p title=мир>"),
       {{htkText, Cp1251("Привет ")},
        {htkAmpersand, "&amp;"},
        {htkText, " "},
        {htkSymbol, "<"},
        {htkKey, "p"},
        {htkSpace, " "},
        {htkIdentifier, "title"},
        {htkSymbol, "="},
        {htkValue, Cp1251("мир")},
        {htkSymbol, ">"}},
       hrsText},
      {"empty line keeps the range", hrsComment, "", {}, hrsComment},
  };
  // One H serves the whole table, so a case must depend on its own start range and not on what the
  // case before it left behind.
  CheckCases(H, Cases);
}

TEST_F(HtmlHighlighter, SampleSourceTilesAndRescansFromStoredRanges) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  // The fixed indexes below count from 0 and rely on these 11 lines, so a changed sample stops the
  // test here.
  ASSERT_EQ(Lines.size(), 11u);
  const std::vector<TLineScan> Scans = ScanDocument(H, Lines);
  // The sixth line leaves a single-quoted value open. The seventh must go on with it, so its first
  // token is the rest of the value, leading blanks and closing quote included.
  EXPECT_EQ(Scans[5].EndRange, static_cast<TKlvRange>(hrsQuote));
  EXPECT_EQ(Scans[6].Tokens.front(), (TTok{htkValue, "      value'"}));
  EXPECT_EQ(Scans[8].Tokens[2], (TTok{htkUndefKey, "invalid"}));
  TKlvHTMLKlv Other(nullptr);
  // Scanned from hrsText, the noise line ends in hrsComment, so state left over from it would not
  // match the ranges stored for the sample.
  CheckRescanFromStoredRange(H, Other, Lines, "<!-- noise");
}

TEST_F(HtmlHighlighter, AttributesCarryTheirNamesAndDefaults) {
  struct {
    TKlvHighlighterAttributes* Attr;
    const char* Name;
    TFontStyles Style;
    TColor Fore;
  } const Rows[] = {
      {H.GetCommentAttri(), "Comment", {}, clNone},
      {H.GetIdentifierAttri(), "Identifier", {fsBold}, clNone},
      {H.GetKeyAttri(), "Reserved Word", {fsBold}, 0x00FF0080},
      {H.GetSpaceAttri(), "Space", {}, clNone},
      {H.GetSymbolAttri(), "Symbol", {fsBold}, clNone},
      {H.GetTextAttri(), "Text", {}, clNone},
      {H.GetUndefKeyAttri(), "Unknown Word", {fsBold}, clRed},
      {H.GetValueAttri(), "Value", {}, 0x00FF8000},
      {H.GetAndAttri(), "Escape Ampersand", {fsBold}, clLime},
  };
  // The count equals the number of rows above, so a new attribute needs a row as well.
  EXPECT_EQ(H.GetAttributeCount(), 9);
  for (const auto& R : Rows) {
    SCOPED_TRACE(R.Name);
    EXPECT_EQ(R.Attr->GetName(), R.Name);
    EXPECT_EQ(R.Attr->GetStyle(), R.Style);
    EXPECT_EQ(R.Attr->GetForeground(), R.Fore);
    EXPECT_EQ(R.Attr->GetBackground(), clNone);
    // Bold rows pass this too: the bold set at construction is the default style itself, not a
    // departure from it.
    EXPECT_FALSE(R.Attr->IsStyleNonDefault());
  }
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrComment), H.GetCommentAttri());
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrKeyword), H.GetKeyAttri());
  // Quoted values have htkValue and no string attribute exists, so a caller asking for the string
  // default must be ready for nullptr.
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrString), nullptr);
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrSymbol), H.GetSymbolAttri());
  EXPECT_EQ(H.LanguageName(), "HTML");
  EXPECT_EQ(H.GetDefaultFilter(), "HTML Documents (*.htm;*.html)|*.htm;*.html");
  // 0xC0 is a Cyrillic capital letter in Windows-1251, so letters beyond ASCII belong to
  // identifiers here.
  EXPECT_TRUE(H.GetIdentifierChars().Contains('\xC0'));
  EXPECT_FALSE(H.GetIdentifierChars().Contains('-'));
  // Any index from 0 up will do; the place in the list is not pinned.
  EXPECT_EQ(GetPlaceableHighlighters()->IndexOf(TKlvHTMLKlv::StaticClass()) >= 0, true);
}

TEST_F(HtmlHighlighter, AttributeChangeReachesTheChain) {
  int Fired = 0;
  struct TCounter : TObject {
    int* N;
    void Changed(TObject*) { ++*N; }
  } Counter;
  Counter.N = &Fired;
  H.HookAttrChange(MakeEvent(&Counter, &TCounter::Changed));
  H.GetKeyAttri()->SetForeground(clBlue);
  EXPECT_EQ(Fired, 1);
  // Counter is a local and dies before the fixture's H, so it must be unhooked while it still
  // exists. The event is built from the same object and method as the hooked one.
  H.UnhookAttrChange(MakeEvent(&Counter, &TCounter::Changed));
}

}  // namespace

// The CSS highlighter: tokens and ranges of lines, comments carrying their return range, defaults.
#include "highlight/KlvHighlighterCss.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// Pins how the CSS highlighter cuts lines into tokens and which range it leaves at a line's end. A
// table of single lines comes first, then a document rescanned from its stored ranges, then the
// sample source and the attribute defaults. The range ties the lines together: the end range of
// one line is the start range of the next, so an open comment has to encode in it where the scan
// goes on. The fixture gives each test a new highlighter H without an owner.
class CssHighlighter : public ::testing::Test {
 protected:
  TKlvCssKlv H{nullptr};
};

TEST_F(CssHighlighter, LinesGiveTheirTokensAndRanges) {
  // A case holds a name, the start range, the line, the expected tokens and the expected end
  // range. The token texts joined together give back the line. A comment opened in a value ends in
  // 8 + crsValue, and the next case starts from that same number to prove that "red" is a value
  // again; one opened in a selector ends in 0. A line ending in a value word ends in crsBlock, one
  // ending in a number or a string stays in crsValue.
  const std::vector<TLineCase> Cases = {
      {"a rule on one line",
       crsSelector,
       "body { color: red; }",
       {{ctkKey, "body "},
        {ctkSymbol, "{"},
        {ctkSpace, " "},
        {ctkProperty, "color"},
        {ctkSymbol, ":"},
        {ctkSpace, " "},
        {ctkValue, "red"},
        {ctkSymbol, ";"},
        {ctkSpace, " "},
        {ctkSymbol, "}"}},
       crsSelector},
      {"unknown property and a number",
       crsBlock,
       "made-up-property: 1",
       {{ctkUndefProperty, "made-up-property"}, {ctkSymbol, ":"}, {ctkSpace, " "}, {ctkNumber, "1"}},
       crsValue},
      {"number and unit",
       crsBlock,
       "font-size: 8pt }",
       {{ctkProperty, "font-size"},
        {ctkSymbol, ":"},
        {ctkSpace, " "},
        {ctkNumber, "8"},
        {ctkValue, "pt "},
        {ctkSymbol, "}"}},
       crsSelector},
      {"property names ignore case", crsAfterSemicolon, "COLOR:", {{ctkProperty, "COLOR"}, {ctkSymbol, ":"}}, crsValue},
      {"value list",
       crsValue,
       "Tahoma, sans-serif",
       {{ctkValue, "Tahoma"}, {ctkSymbol, ","}, {ctkSpace, " "}, {ctkValue, "sans-serif"}},
       crsBlock},
      {"comment before a value left open",
       crsBlock,
       "color: /* a",
       {{ctkProperty, "color"}, {ctkSymbol, ":"}, {ctkSpace, " "}, {ctkComment, "/* a"}},
       8 + crsValue},
      {"comment closed returns to the value",
       8 + crsValue,
       "b */ red;",
       {{ctkComment, "b */"}, {ctkSpace, " "}, {ctkValue, "red"}, {ctkSymbol, ";"}},
       crsAfterSemicolon},
      {"comment after a value word belongs to the value",
       crsBlock,
       "color: red /* x */;",
       {{ctkProperty, "color"}, {ctkSymbol, ":"}, {ctkSpace, " "}, {ctkValue, "red /* x */"}, {ctkSymbol, ";"}},
       crsAfterSemicolon},
      {"selector comment", crsSelector, "/* c */ p", {{ctkComment, "/* c */"}, {ctkKey, " p"}}, crsSelector},
      {"selector comment left open", crsSelector, "/* c", {{ctkComment, "/* c"}}, 0},
      {"selector stops at a slash",
       crsSelector,
       "a/b {",
       {{ctkKey, "a"}, {ctkSymbol, "/"}, {ctkKey, "b "}, {ctkSymbol, "{"}},
       crsBlock},
      {"colour values",
       crsBlock,
       "color: #000099; x: #;",
       {{ctkProperty, "color"},
        {ctkSymbol, ":"},
        {ctkSpace, " "},
        {ctkColor, "#000099"},
        {ctkSymbol, ";"},
        {ctkSpace, " "},
        {ctkUndefProperty, "x"},
        {ctkSymbol, ":"},
        {ctkSpace, " "},
        {ctkColor, "#"},
        {ctkSymbol, ";"}},
       crsAfterSemicolon},
      {"strings never span lines",
       crsValue,
       "\"a;b\" \"c",
       {{ctkString, "\"a;b\""}, {ctkSpace, " "}, {ctkString, "\"c"}},
       crsValue},
      {"numbers stop before two dots", crsValue, "1.5..2", {{ctkNumber, "1.5"}, {ctkNumber, "..2"}}, crsValue},
      {"Windows-1251 selector and value",
       crsSelector,
       Cp1251("Заголовок { font-family: Шрифт }"),
       {{ctkKey, Cp1251("Заголовок ")},
        {ctkSymbol, "{"},
        {ctkSpace, " "},
        {ctkProperty, "font-family"},
        {ctkSymbol, ":"},
        {ctkSpace, " "},
        {ctkValue, Cp1251("Шрифт ")},
        {ctkSymbol, "}"}},
       crsSelector},
      {"a TAB starts a new blank token", crsBlock, " \t", {{ctkSpace, " "}, {ctkSpace, "\t"}}, crsBlock},
  };
  CheckCases(H, Cases);
}

TEST_F(CssHighlighter, CommentReturnRangeTravelsInTheRange) {
  // The instance scans a comment opened elsewhere in between; a line of the first
  // document rescanned from its stored range still returns to its own range.
  const std::vector<std::string> Doc = {
      "p {", "color: /* open", "still */ red }", "h1 /* sel", "*/ { top: 0 }", "em { x: 1 } /*", "*/ b"};
  // A second instance scans the noise line to catch state that instances might share; the call
  // that passes H twice covers state kept inside one instance.
  TKlvCssKlv Other(nullptr);
  CheckRescanFromStoredRange(H, H, Doc, "x { a: /* noise");
  CheckRescanFromStoredRange(H, Other, Doc, "y { /* noise");
  const std::vector<TLineScan> S = ScanDocument(H, Doc);
  EXPECT_EQ(S[2].Tokens[2], (TTok{ctkValue, "red "}));
  // Back in a selector a blank is selector text, hence ctkKey; in a block it would be ctkSpace.
  EXPECT_EQ(S[4].Tokens[1], (TTok{ctkKey, " "}));
  EXPECT_EQ(S[4].Tokens[2], (TTok{ctkSymbol, "{"}));
  EXPECT_EQ(S[6].Tokens[1], (TTok{ctkKey, " b"}));
}

TEST_F(CssHighlighter, SampleSourceTilesAndAttributesHaveTheirDefaults) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  // Fatal on a wrong count, since S[2] is read below.
  ASSERT_EQ(Lines.size(), 3u);
  const std::vector<TLineScan> S = ScanDocument(H, Lines);
  EXPECT_EQ(S[2].Tokens[0], (TTok{ctkKey, "H1 "}));
  EXPECT_TRUE(std::find(S[2].Tokens.begin(), S[2].Tokens.end(), TTok{ctkUndefProperty, "made-up-property"}) !=
              S[2].Tokens.end());
  ASSERT_EQ(H.GetAttributeCount(), 11);
  EXPECT_EQ(H.GetAttribute(0)->GetName(), "Color Value");
  // TColor keeps blue in the high byte: 0x00FF0080 is red 128, green 0, blue 255.
  EXPECT_EQ(H.GetKeyAttri()->GetForeground(), 0x00FF0080);
  EXPECT_EQ(H.GetUndefPropertyAttri()->GetStyle(), TFontStyles{fsBold});
  EXPECT_EQ(H.GetValueAttri()->GetForeground(), 0x00FF8000);
  // There is no identifier attribute for CSS, so the request is answered with null.
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrIdentifier), nullptr);
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrKeyword), H.GetKeyAttri());
  EXPECT_EQ(H.LanguageName(), "Cascading Style Sheet");
  EXPECT_FALSE(H.IsDefaultFilterStored());
  H.SetDefaultFilter("CSS|*.css");
  EXPECT_TRUE(H.IsDefaultFilterStored());
  EXPECT_TRUE(H.GetIdentifierChars().Contains('-'));
  // 0xC0 is a Cyrillic letter in Windows-1251. The scanner takes such letters into selectors and
  // values, as the table above shows, yet they are not identifier characters.
  EXPECT_FALSE(H.GetIdentifierChars().Contains('\xC0'));
}

}  // namespace

// The JavaScript highlighter: tokens and ranges of lines, the sample source, defaults.
#include "highlight/KlvHighlighterJScript.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// Checks the tokens and ranges the JavaScript highlighter gives for short lines, then its sample
// source, attributes and defaults. A new H is built for each test. The line cases start from a
// stated range, so the later lines of a block comment are tested without scanning the line that
// opened it. The second test scans the sample with two highlighters, to see that a stored range is
// enough to take up a line again.
class JScriptHighlighter : public ::testing::Test {
 protected:
  TKlvJScriptKlv H{nullptr};
};

TEST_F(JScriptHighlighter, LinesGiveTheirTokensAndRanges) {
  const std::vector<TLineCase> Cases = {
      {"case counts",
       jsrsNormal,
       "Boolean boolean BOOLEAN",
       {{jstkNonReservedKey, "Boolean"},
        {jstkSpace, " "},
        {jstkKey, "boolean"},
        {jstkSpace, " "},
        {jstkIdentifier, "BOOLEAN"}},
       jsrsNormal},
      {"event handler name",
       jsrsNormal,
       "body.onLoad = f;",
       {{jstkNonReservedKey, "body"},
        {jstkSymbol, "."},
        {jstkEvent, "onLoad"},
        {jstkSpace, " "},
        {jstkSymbol, "="},
        {jstkSpace, " "},
        {jstkIdentifier, "f"},
        {jstkSymbol, ";"}},
       jsrsNormal},
      {"hexadecimal number", jsrsNormal, "0x1F", {{jstkNumber, "0x1F"}}, jsrsNormal},
      {"0x without a hexadecimal digit", jsrsNormal, "0xg", {{jstkNumber, "0"}, {jstkIdentifier, "xg"}}, jsrsNormal},
      {"two dots end a number",
       jsrsNormal,
       "1..5",
       {{jstkNumber, "1"}, {jstkSymbol, "."}, {jstkSymbol, "."}, {jstkNumber, "5"}},
       jsrsNormal},
      {"letters end a decimal number",
       jsrsNormal,
       "12abc 1.5",
       {{jstkNumber, "12"}, {jstkIdentifier, "abc"}, {jstkSpace, " "}, {jstkNumber, "1.5"}},
       jsrsNormal},
      {"escaped quote stays inside",
       jsrsNormal,
       "\"a\\\"b\" 'c'",
       {{jstkString, "\"a\\\"b\""}, {jstkSpace, " "}, {jstkString, "'c'"}},
       jsrsNormal},
      {"unclosed string ends with its line", jsrsNormal, "'abc", {{jstkString, "'abc"}}, jsrsNormal},
      {"three quotes open at the third", jsrsNormal, "\"\"\"a\"", {{jstkString, "\"\"\"a\""}}, jsrsNormal},
      {"block comment left open",
       jsrsNormal,
       "x /* a",
       {{jstkIdentifier, "x"}, {jstkSpace, " "}, {jstkComment, "/* a"}},
       jsrsComment},
      {"block comment continued", jsrsComment, "b", {{jstkComment, "b"}}, jsrsComment},
      {"block comment closed, line goes on",
       jsrsComment,
       "b */ y",
       {{jstkComment, "b */"}, {jstkSpace, " "}, {jstkIdentifier, "y"}},
       jsrsNormal},
      {"line break inside a block comment",
       jsrsComment,
       "a\r\nb",
       {{jstkComment, "a"}, {jstkSpace, "\r\n"}, {jstkComment, "b"}},
       jsrsComment},
      {"line comment and operators",
       jsrsNormal,
       "a&&b||c+=1->d... // e",
       {{jstkIdentifier, "a"},
        {jstkSymbol, "&&"},
        {jstkIdentifier, "b"},
        {jstkSymbol, "||"},
        {jstkIdentifier, "c"},
        {jstkSymbol, "+="},
        {jstkNumber, "1"},
        {jstkSymbol, "->"},
        {jstkIdentifier, "d"},
        {jstkSymbol, "..."},
        {jstkSpace, " "},
        {jstkComment, "// e"}},
       jsrsNormal},
      {"unknown characters", jsrsNormal, "@#", {{jstkUnknown, "@"}, {jstkUnknown, "#"}}, jsrsNormal},
      {"identifier beyond the keyword table", jsrsNormal, "zzzzzzzzzz", {{jstkIdentifier, "zzzzzzzzzz"}}, jsrsNormal},
      {"Windows-1251 letters are unknown bytes",
       jsrsNormal,
       Cp1251("x='мир'; ы"),
       {{jstkIdentifier, "x"},
        {jstkSymbol, "="},
        {jstkString, Cp1251("'мир'")},
        {jstkSymbol, ";"},
        {jstkSpace, " "},
        {jstkUnknown, Cp1251("ы")}},
       jsrsNormal},
  };
  CheckCases(H, Cases);
  // Unknown bytes have a kind but no attribute of their own. With jstkNull also without one, the
  // 11 kinds need just 9 attributes.
  EXPECT_EQ(H.GetKindAttribute(jstkUnknown), H.GetIdentifierAttri());
}

TEST_F(JScriptHighlighter, SampleSourceTilesAndAttributesHaveTheirDefaults) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  ASSERT_EQ(Lines.size(), 15u);
  TKlvJScriptKlv Other(nullptr);
  // The noise line leaves a block comment open, so a highlighter that kept this state instead of
  // taking the stored range would give comment tokens for code.
  CheckRescanFromStoredRange(H, Other, Lines, "/* noise");
  // Sorted by name, not in the order the constructor adds them: there "Reserved Word" comes before
  // "Non-reserved Keyword" and "Event". A new attribute therefore shifts the indexes of those
  // sorted after it.
  const char* Names[] = {"Comment", "Event",  "Identifier", "Non-reserved Keyword", "Number", "Reserved Word",
                         "Space",   "String", "Symbol"};
  ASSERT_EQ(H.GetAttributeCount(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(H.GetAttribute(i)->GetName(), Names[i]);
  EXPECT_EQ(H.GetCommentAttri()->GetStyle(), TFontStyles{fsItalic});
  EXPECT_EQ(H.GetKeyAttri()->GetStyle(), TFontStyles{fsBold});
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrSymbol), H.GetSymbolAttri());
  EXPECT_EQ(H.LanguageName(), "JavaScript");
  EXPECT_EQ(H.GetDefaultFilter(), "Javascript Files (*.js)|*.js");
}

}  // namespace

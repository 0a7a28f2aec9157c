// The Java highlighter: tokens and ranges of lines, the sample source, defaults.
#include "highlight/KlvHighlighterJava.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// Checks the highlighter from outside: lines go in with a starting range, and the tokens and the
// ending range are compared with what is expected. Each test gets its own fixture, so H starts in
// jrsNormal with nothing left over from another test. The first test is a table of independent
// lines; the second takes the sample source, a second instance and the defaults set by the
// constructor.
class JavaHighlighter : public ::testing::Test {
 protected:
  TKlvJavaKlv H{nullptr};
};

TEST_F(JavaHighlighter, LinesGiveTheirTokensAndRanges) {
  // Each case gives a name, the range handed in, the line, the expected tokens with their text,
  // and the range left behind. The listed tokens, joined, spell the line exactly, so a new case
  // has to account for blanks too.
  const std::vector<TLineCase> Cases = {
      {"case counts",
       jrsNormal,
       "class Class",
       {{jtkKeyword, "class"}, {jtkSpace, " "}, {jtkIdentifier, "Class"}},
       jrsNormal},
      {"/**/ opens a documentation comment", jrsNormal, "/**/", {{jtkDocumentation, "/**/"}}, jrsDocumentation},
      {"comment closed on the line",
       jrsNormal,
       "x /* a */ b",
       {{jtkIdentifier, "x"}, {jtkSpace, " "}, {jtkComment, "/* a */"}, {jtkSpace, " "}, {jtkIdentifier, "b"}},
       jrsNormal},
      {"comment left open",
       jrsNormal,
       "x /* a",
       {{jtkIdentifier, "x"}, {jtkSpace, " "}, {jtkComment, "/* a"}},
       jrsComment},
      {"documentation left open",
       jrsNormal,
       "x /** a",
       {{jtkIdentifier, "x"}, {jtkSpace, " "}, {jtkDocumentation, "/** a"}},
       jrsDocumentation},
      {"documentation continued and closed",
       jrsDocumentation,
       " b */ c",
       {{jtkDocumentation, " b */"}, {jtkSpace, " "}, {jtkIdentifier, "c"}},
       jrsNormal},
      {"comment line without a close", jrsComment, "still", {{jtkComment, "still"}}, jrsComment},
      {"numbers",
       jrsNormal,
       "1..2 .5f 0x1F 100L 1e5 1e-5",
       {{jtkNumber, "1"},
        {jtkSymbol, "."},
        {jtkNumber, ".2"},
        {jtkSpace, " "},
        {jtkNumber, ".5f"},
        {jtkSpace, " "},
        {jtkNumber, "0x1F"},
        {jtkSpace, " "},
        {jtkNumber, "100L"},
        {jtkSpace, " "},
        {jtkNumber, "1e5"},
        {jtkSpace, " "},
        {jtkNumber, "1e-5"}},
       jrsNormal},
      {"minus after a number joins it",
       jrsNormal,
       "y-1 1-y 1-x",
       {{jtkIdentifier, "y"},
        {jtkSymbol, "-"},
        {jtkNumber, "1"},
        {jtkSpace, " "},
        {jtkNumber, "1-"},
        {jtkIdentifier, "y"},
        {jtkSpace, " "},
        {jtkNumber, "1-x"}},
       jrsNormal},
      {"shift operators",
       jrsNormal,
       ">>>=>>>>",
       {{jtkSymbol, ">>>="}, {jtkSymbol, ">>>"}, {jtkSymbol, ">"}},
       jrsNormal},
      {"escaped quote inside a string",
       jrsNormal,
       "\"a\\\"b\" 'c'",
       {{jtkString, "\"a\\\"b\""}, {jtkSpace, " "}, {jtkString, "'c'"}},
       jrsNormal},
      {"unterminated string", jrsNormal, "\"abc", {{jtkString, "\"abc"}}, jrsNormal},
      {"annotation and hash are invalid",
       jrsNormal,
       "@Override #",
       {{jtkInvalid, "@"}, {jtkIdentifier, "Override"}, {jtkSpace, " "}, {jtkInvalid, "#"}},
       jrsNormal},
      {"Windows-1251 letters are identifier characters (not yo, 0xB8)",
       jrsNormal,
       Cp1251("int Счёт = 1;"),
       {{jtkKeyword, "int"},
        {jtkSpace, " "},
        {jtkIdentifier, Cp1251("Сч")},
        {jtkUnknown, Cp1251("ё")},
        {jtkIdentifier, Cp1251("т")},
        {jtkSpace, " "},
        {jtkSymbol, "="},
        {jtkSpace, " "},
        {jtkNumber, "1"},
        {jtkSymbol, ";"}},
       jrsNormal},
      {"range 0 scans as normal", 0, "a", {{jtkIdentifier, "a"}}, jrsNormal},
      {"empty line keeps the comment", jrsComment, "", {}, jrsComment},
  };
  CheckCases(H, Cases);
}

TEST_F(JavaHighlighter, SampleSourceTilesAndAttributesHaveTheirDefaults) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  // Ten line breaks make eleven lines, as the last line ends without one.
  ASSERT_EQ(Lines.size(), 11u);
  TKlvJavaKlv Other(nullptr);
  // The extra line opens a documentation comment and leaves it open, so an instance that scanned
  // it stands in jrsDocumentation. The sample's tokens must depend on the stored range and not on
  // such a leftover.
  CheckRescanFromStoredRange(H, Other, Lines, "/** noise");
  // These are in name order, not in the constructor's order, which passes the keyword attribute
  // before the number one.
  const char* Names[] = {"Comment",       "Documentation", "Identifier", "Invalid Symbol", "Number",
                         "Reserved Word", "Space",         "String",     "Symbol"};
  // Eleven token kinds need only nine attributes: jtkLineEnd has none and jtkUnknown reuses the
  // invalid one.
  ASSERT_EQ(H.GetAttributeCount(), 9);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(H.GetAttribute(i)->GetName(), Names[i]);
  // clWindow is the colour that the constructor hands to the base class.
  EXPECT_EQ(H.GetSpaceAttri()->GetForeground(), clWindow);
  EXPECT_EQ(H.GetDocumentAttri()->GetStyle(), TFontStyles{fsItalic});
  EXPECT_EQ(H.GetKindAttribute(jtkUnknown), H.GetInvalidAttri());
  EXPECT_EQ(H.LanguageName(), "Java");
  EXPECT_EQ(H.GetDefaultFilter(), "Java Files (*.java)|*.java");
}

}  // namespace

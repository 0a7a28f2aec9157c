// The VBScript highlighter: tokens of lines, the sample source, defaults.
#include "highlight/KlvHighlighterVBScript.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// Checks the VBScript highlighter from outside: single lines against the exact tokens they must
// give, then the sample source and the defaults set by the constructor. The fixture holds a
// highlighter without an owner, and the test framework builds a new fixture for each test, so
// nothing carries over between the two tests.
class VBScriptHighlighter : public ::testing::Test {
 protected:
  TKlvVBScriptKlv H{nullptr};
};

TEST_F(VBScriptHighlighter, LinesGiveTheirTokens) {
  // The expected tokens include the blanks and join up to the whole input line, so a skipped or
  // doubled byte shows as a mismatch. The cases also pin down limits of the scanner: =< gives two
  // symbols because only < and > accept a second byte.
  const std::vector<TLineCase> Cases = {
      {"keywords in any case",
       0,
       "end if END IF EndIf",
       {{vtkKeyword, "end"},
        {vtkSpace, " "},
        {vtkKeyword, "if"},
        {vtkSpace, " "},
        {vtkKeyword, "END"},
        {vtkSpace, " "},
        {vtkKeyword, "IF"},
        {vtkSpace, " "},
        {vtkKeyword, "EndIf"}},
       0},
      {"Rem is a keyword, not a comment",
       0,
       "Rem note ' c",
       {{vtkKeyword, "Rem"}, {vtkSpace, " "}, {vtkIdentifier, "note"}, {vtkSpace, " "}, {vtkComment, "' c"}},
       0},
      {"numbers",
       0,
       "1.5E3 1.5E-3",
       {{vtkNumber, "1.5E3"}, {vtkSpace, " "}, {vtkNumber, "1.5E"}, {vtkSymbol, "-"}, {vtkNumber, "3"}},
       0},
      {"hexadecimal prefix", 0, "&H1F", {{vtkSymbol, "&"}, {vtkIdentifier, "H1F"}}, 0},
      {"date literal", 0, "#1/1/2000# #open", {{vtkString, "#1/1/2000#"}, {vtkSpace, " "}, {vtkString, "#open"}}, 0},
      {"doubled quote makes two strings", 0, "\"a\"\"b\"", {{vtkString, "\"a\""}, {vtkString, "\"b\""}}, 0},
      {"unterminated string", 0, "\"abc", {{vtkString, "\"abc"}}, 0},
      {"comparison symbols",
       0,
       "a <> b =< c >=",
       {{vtkIdentifier, "a"},
        {vtkSpace, " "},
        {vtkSymbol, "<>"},
        {vtkSpace, " "},
        {vtkIdentifier, "b"},
        {vtkSpace, " "},
        {vtkSymbol, "="},
        {vtkSymbol, "<"},
        {vtkSpace, " "},
        {vtkIdentifier, "c"},
        {vtkSpace, " "},
        {vtkSymbol, ">="}},
       0},
      {"national letters one byte each",
       0,
       Cp1251("x_1 мир"),
       {{vtkIdentifier, "x_1"},
        {vtkSpace, " "},
        {vtkIdentifier, Cp1251("м")},
        {vtkIdentifier, Cp1251("и")},
        {vtkIdentifier, Cp1251("р")}},
       0},
      {"other punctuation is an identifier byte",
       0,
       "a!b",
       {{vtkIdentifier, "a"}, {vtkIdentifier, "!"}, {vtkIdentifier, "b"}},
       0},
  };
  CheckCases(H, Cases);
}

TEST_F(VBScriptHighlighter, SampleSourceTilesAndAttributesHaveTheirDefaults) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  // Seven line breaks separate eight lines, since the last one has no ending; the assertion also
  // guards the index used below.
  ASSERT_EQ(Lines.size(), 8u);
  const std::vector<TLineScan> S = ScanDocument(H, Lines);
  // In "  for i = 0 to 10" the blanks count as tokens: the leading blank is 0, "for" is 1, "0" is
  // 7 and "to" is 9.
  EXPECT_EQ(S[4].Tokens[9], (TTok{vtkKeyword, "to"}));
  // The expected order is by name, not by registration: "Reserved Word" follows "Number" although
  // the constructor passes the key attribute first.
  const char* Names[] = {"Comment", "Identifier", "Number", "Reserved Word", "Space", "String", "Symbol"};
  ASSERT_EQ(H.GetAttributeCount(), 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(H.GetAttribute(i)->GetName(), Names[i]);
  EXPECT_EQ(H.GetCommentAttri()->GetStyle(), TFontStyles{fsItalic});
  EXPECT_EQ(H.LanguageName(), "MS VBScript");
  EXPECT_EQ(H.GetDefaultFilter(), "VBScript Files (*.vbs)|*.vbs");
}

}  // namespace

// The PHP highlighter: tokens and ranges of lines, here-documents carried in the range, defaults.
#include "highlight/KlvHighlighterPHP.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// Drives a PHP highlighter over single lines and whole documents and compares the tokens and the
// range left at the end of a line. A line is scanned from a given start range, so strings, block
// comments and here-documents that span lines are tested by feeding one line's end range to the
// next. The low three bits of a range hold the state; for a here-document the rest leads back to
// its terminator through a table that the highlighter instances share. The here-document tests
// therefore check that stored ranges survive other documents, a full table and a change of
// instance.
class PhpHighlighter : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so H starts fresh, while the terminator table
  // is reached through static calls and outlives it.
  TKlvPHPKlv H{nullptr};
};

TEST_F(PhpHighlighter, LinesGiveTheirTokensAndRanges) {
  // A row gives a name, the start range, the line, the expected tokens and the end range. Rows
  // that start in prsSingleQuote or prsComment continue what an earlier line left open.
  // Backslashes before a quote are counted: after one the string goes on, after two it closes and
  // b becomes an identifier. In "1-2 1..2" the minus stays inside the number, but the double dot
  // splits into two symbols.
  const std::vector<TLineCase> Cases = {
      {"variable inside a double-quoted string",
       prsNormal,
       "print \"The number is $number\";",
       {{ptkKey, "print"},
        {ptkSpace, " "},
        {ptkString, "\"The number is "},
        {ptkVariable, "$number"},
        {ptkString, "\""},
        {ptkSymbol, ";"}},
       prsNormal},
      {"brace form is one variable",
       prsNormal,
       "\"a {$obj->name} b\"",
       {{ptkString, "\"a "}, {ptkVariable, "{$obj->name}"}, {ptkString, " b\""}},
       prsNormal},
      {"dollar-brace form",
       prsNormal,
       "\"${a}x\"",
       {{ptkString, "\""}, {ptkVariable, "${a}"}, {ptkString, "x\""}},
       prsNormal},
      {"index and member after a simple variable",
       prsNormal,
       "\"$a['k']$b->c$d[e] \"",
       {{ptkString, "\""},
        {ptkVariable, "$a['k']"},
        {ptkString, ""},
        {ptkVariable, "$b->c"},
        {ptkString, ""},
        {ptkVariable, "$d[e]"},
        {ptkString, " \""}},
       prsNormal},
      {"escaped dollar stays in the string", prsNormal, "\"\\$a\"", {{ptkString, "\"\\$a\""}}, prsNormal},
      {"single-quoted string has no variables", prsNormal, "'a $b'", {{ptkString, "'a $b'"}}, prsNormal},
      {"quote after one backslash does not close", prsNormal, "\"a\\\"b\"", {{ptkString, "\"a\\\"b\""}}, prsNormal},
      {"quote after two backslashes closes",
       prsNormal,
       "\"a\\\\\"b",
       {{ptkString, "\"a\\\\\""}, {ptkIdentifier, "b"}},
       prsNormal},
      {"string left open", prsNormal, "'abc", {{ptkString, "'abc"}}, prsSingleQuote},
      {"string continued", prsSingleQuote, "d';", {{ptkString, "d'"}, {ptkSymbol, ";"}}, prsNormal},
      {"numbers",
       prsNormal,
       "1-2 1..2",
       {{ptkNumber, "1-2"}, {ptkSpace, " "}, {ptkNumber, "1"}, {ptkSymbol, "."}, {ptkSymbol, "."}, {ptkNumber, "2"}},
       prsNormal},
      {"reserved words in any case",
       prsNormal,
       "ECHO Foo __FILE__",
       {{ptkKey, "ECHO"}, {ptkSpace, " "}, {ptkIdentifier, "Foo"}, {ptkSpace, " "}, {ptkKey, "__FILE__"}},
       prsNormal},
      {"identifier beyond the keyword table", prsNormal, "zzzzzzzzzz", {{ptkIdentifier, "zzzzzzzzzz"}}, prsNormal},
      {"line comments",
       prsNormal,
       "$a; # c",
       {{ptkVariable, "$a"}, {ptkSymbol, ";"}, {ptkSpace, " "}, {ptkComment, "# c"}},
       prsNormal},
      {"block comment left open",
       prsNormal,
       "x /* a",
       {{ptkIdentifier, "x"}, {ptkSpace, " "}, {ptkComment, "/* a"}},
       prsComment},
      {"block comment closed",
       prsComment,
       "b */ // d",
       {{ptkComment, "b */"}, {ptkSpace, " "}, {ptkComment, "// d"}},
       prsNormal},
      {"operators",
       prsNormal,
       "&&|=->=>>=<<=<=!=/=",
       {{ptkSymbol, "&&"},
        {ptkSymbol, "|="},
        {ptkSymbol, "->"},
        {ptkSymbol, "=>"},
        {ptkSymbol, ">="},
        {ptkSymbol, "<<="},
        {ptkSymbol, "<="},
        {ptkSymbol, "!="},
        {ptkSymbol, "/="}},
       prsNormal},
      {"unknown characters", prsNormal, "\\`", {{ptkUnknown, "\\"}, {ptkUnknown, "`"}}, prsNormal},
      {"Windows-1251 letters",
       prsNormal,
       Cp1251("$я='текст';"),
       {{ptkVariable, "$"},
        {ptkUnknown, Cp1251("я")},
        {ptkSymbol, "="},
        {ptkString, Cp1251("'текст'")},
        {ptkSymbol, ";"}},
       prsNormal},
      {"tabs join a blank run", prsNormal, " \t x", {{ptkSpace, " \t "}, {ptkIdentifier, "x"}}, prsNormal},
  };
  CheckCases(H, Cases);
}

TEST_F(PhpHighlighter, HereDocumentSpansLinesUntilItsTerminatorAndSemicolon) {
  // The second line names EOT without a semicolon and must not end the here-document; the third
  // has both and does.
  const std::vector<std::string> Lines = {"$a = <<<EOT", "x EOT", "EOT;", "echo 1;"};
  const std::vector<TLineScan> S = ScanDocument(H, Lines);
  EXPECT_EQ(S[0].Tokens.back(), (TTok{ptkString, "<<<EOT"}));
  // The mask leaves the state; the bits above it belong to the terminator.
  EXPECT_EQ(S[0].EndRange & 7, static_cast<TKlvRange>(prsHereDoc));
  // Once EOT fails to match for lack of a semicolon, its letters come out as separate string
  // tokens.
  EXPECT_EQ(
      S[1].Tokens,
      (std::vector<TTok>{{ptkString, "x"}, {ptkString, " "}, {ptkString, "E"}, {ptkString, "O"}, {ptkString, "T"}}));
  // An unchanged range means that the next line still waits for the same terminator.
  EXPECT_EQ(S[1].EndRange, S[0].EndRange);
  EXPECT_EQ(S[2].Tokens, (std::vector<TTok>{{ptkString, "EOT"}, {ptkSymbol, ";"}}));
  // Compared without the mask, because a closed here-document must leave no terminator bits
  // behind.
  EXPECT_EQ(S[2].EndRange, static_cast<TKlvRange>(prsNormal));
  EXPECT_EQ(S[3].Tokens.front(), (TTok{ptkKey, "echo"}));
}

TEST_F(PhpHighlighter, HereDocumentTerminatorTravelsInTheRange) {
  // One shared instance serves two documents: the one scanned last opened another
  // here-document, yet a line of the first rescanned from its stored range still ends
  // at its own terminator.
  const std::vector<std::string> Doc = {"<?php", "$s = <<<FIRST", "body FIRST; more", "x = 1;", "$t = <<<X", "X;"};
  TKlvPHPKlv Other(nullptr);
  CheckRescanFromStoredRange(H, H, Doc, "$z = <<<SECOND");
  // Repeated with a second instance, since a range stored from one must be readable by another.
  CheckRescanFromStoredRange(H, Other, Doc, "$z = <<<THIRD");
  const std::vector<TLineScan> S = ScanDocument(H, Doc);
  // The scan of Doc last opened a here-document ended by X, so FIRST can come only from the range
  // restored here.
  H.SetRange(S[1].EndRange);
  EXPECT_EQ(H.GetHereDocTerminator(), "FIRST");
  EXPECT_EQ(S[2].EndRange, static_cast<TKlvRange>(prsNormal));
}

TEST_F(PhpHighlighter, HereDocumentTerminatorsKeptForRangesAreBounded) {
  // A line that opens a here-document whose terminator stays in use: its range is handed
  // in again now and then, as repainting its document does.
  const TKlvRange Keep = ScanLine(H, "$k = <<<KEEP", prsNormal).EndRange;
  // A second instance is left inside a here-document while the table turns over.
  TKlvPHPKlv Left(nullptr);
  // The returned range is not kept. Left holds on to its terminator itself and is asked for a
  // range again at the end.
  ScanLine(Left, "$m = <<<MINE", prsNormal);
  // Three tables' worth of distinct terminators, and long ones beyond the byte bound.
  const int32_t Many = 3 * TKlvPHPKlv::HereDocSlots;
  for (int32_t i = 0; i < Many; ++i) {
    const TLineScan S = ScanLine(H, "$a = <<<T" + std::to_string(i), prsNormal);
    // ASSERT stops at the first bad range instead of repeating the failure for the remaining
    // terminators.
    ASSERT_EQ(S.EndRange & 7, static_cast<TKlvRange>(prsHereDoc));
    // Handing Keep in again is what keeps its terminator in use; getting the same value back shows
    // that it was not displaced.
    if (i % 1000 == 0) EXPECT_EQ(ScanLine(H, "body", Keep).EndRange, Keep);
  }
  // An upper bound and not an exact count, as the table may also hold terminators from other
  // tests.
  EXPECT_LE(TKlvPHPKlv::HereDocTerminatorCount(), TKlvPHPKlv::HereDocSlots);
  // Forty terminators of 65,536 letters plus a number come to 2,621,510 bytes, and the number
  // makes each one distinct.
  const std::string Long(64 * 1024, 'L');
  for (int32_t i = 0; i < 40; ++i) {
    ScanLine(H, "<<<" + Long + std::to_string(i), prsNormal);
    EXPECT_EQ(ScanLine(H, "body", Keep).EndRange, Keep);
  }
  EXPECT_LE(TKlvPHPKlv::HereDocTerminatorBytes(), TKlvPHPKlv::HereDocBytes);
  EXPECT_LE(TKlvPHPKlv::HereDocTerminatorCount(), TKlvPHPKlv::HereDocSlots);

  // The terminator in use still round-trips through its range and closes its document.
  H.SetRange(Keep);
  EXPECT_EQ(H.GetHereDocTerminator(), "KEEP");
  EXPECT_EQ(ScanLine(H, "x KEEP;", Keep).EndRange, static_cast<TKlvRange>(prsNormal));
  // The instance left inside its here-document still knows its terminator, and the
  // range it reports names it again.
  EXPECT_EQ(Left.GetHereDocTerminator(), "MINE");
  // Asked for now, after the table has turned over; the value from Left's first scan might no
  // longer lead to MINE.
  const TKlvRange Mine = Left.GetRange();
  H.SetRange(Mine);
  EXPECT_EQ(H.GetHereDocTerminator(), "MINE");
  EXPECT_EQ(ScanLine(H, "MINE;", Mine).EndRange, static_cast<TKlvRange>(prsNormal));
}

TEST_F(PhpHighlighter, SampleSourceTilesAndAttributesHaveTheirDefaults) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  ASSERT_EQ(Lines.size(), 12u);
  TKlvPHPKlv Other(nullptr);
  CheckRescanFromStoredRange(H, Other, Lines, "/* noise");
  const char* Names[] = {"Comment", "Identifier", "Number", "Reserved Word", "Space", "String", "Symbol", "Variable"};
  // ASSERT guards the loop below, which asks for the attributes 0 to 7.
  ASSERT_EQ(H.GetAttributeCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(H.GetAttribute(i)->GetName(), Names[i]);
  EXPECT_EQ(H.GetCommentAttri()->GetStyle(), TFontStyles{fsItalic});
  EXPECT_EQ(H.GetKeyAttri()->GetStyle(), TFontStyles{fsBold});
  EXPECT_EQ(H.GetVariableAttri()->GetForeground(), clNone);
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrString), H.GetStringAttri());
  EXPECT_EQ(H.GetDefaultAttribute(6), nullptr);
  EXPECT_EQ(H.LanguageName(), "PHP");
  EXPECT_EQ(H.GetDefaultFilter(), "PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc");
}

TEST_F(PhpHighlighter, UnknownRangeIsTreatedAsNormal) {
  // The value 6 fits into the three state bits but names no state. Ending in prsNormal keeps it
  // from spreading to the following lines.
  const TLineScan S = ScanLine(H, "a", 6);
  EXPECT_EQ(S.Tokens, (std::vector<TTok>{{ptkIdentifier, "a"}}));
  EXPECT_EQ(S.EndRange, static_cast<TKlvRange>(prsNormal));
}

}  // namespace

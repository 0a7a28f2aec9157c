// The Perl highlighter: tokens of lines, the sample source, defaults.
#include "highlight/KlvHighlighterPerl.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// Checks the Perl highlighter line by line and over its own sample source. Lines go through the
// shared test helpers, which return the tokens and the range at the end of the line, and the
// results are compared with literal lists. As Perl keeps no range, the rows start and end with 0.
// The second test also fixes the attribute names, their order and the default styles, so a change
// in the constructor shows up there.
class PerlHighlighter : public ::testing::Test {
 protected:
  TKlvPerlKlv H{nullptr};
};

TEST_F(PerlHighlighter, LinesGiveTheirTokens) {
  // Several rows pin down how the order of tests in the scanners works out. A special variable
  // wins over a longer name, so $_foo splits after $_. The caret row shows both outcomes: $^W is
  // one variable, while $^H breaks into three tokens. In the repetition row, x is an identifier
  // before a blank and a symbol at the end of the line. The operator row has no blanks, so it
  // passes only if the longest operator is taken each time.
  const std::vector<TLineCase> Cases = {
      {"pragma",
       0,
       "use strict;",
       {{ptlkKeyword, "use"}, {ptlkSpace, " "}, {ptlkPragma, "strict"}, {ptlkSymbol, ";"}},
       0},
      {"special two-byte variables",
       0,
       "$_foo $10",
       {{ptlkVariable, "$_"}, {ptlkIdentifier, "foo"}, {ptlkSpace, " "}, {ptlkVariable, "$1"}, {ptlkNumber, "0"}},
       0},
      {"named variables with their sigils",
       0,
       "$ARGV @ARGV %INC $ENV $argv %ENV $count",
       {{ptlkVariable, "$ARGV"},
        {ptlkSpace, " "},
        {ptlkVariable, "@ARGV"},
        {ptlkSpace, " "},
        {ptlkVariable, "%INC"},
        {ptlkSpace, " "},
        {ptlkVariable, "$ENV"},
        {ptlkSpace, " "},
        {ptlkIdentifier, "$argv"},
        {ptlkSpace, " "},
        {ptlkIdentifier, "%ENV"},
        {ptlkSpace, " "},
        {ptlkIdentifier, "$count"}},
       0},
      {"caret variables",
       0,
       "$^W $^H",
       {{ptlkVariable, "$^W"}, {ptlkSpace, " "}, {ptlkIdentifier, "$"}, {ptlkSymbol, "^"}, {ptlkIdentifier, "H"}},
       0},
      {"word operator",
       0,
       "if ($a eq $b)",
       {{ptlkKeyword, "if"},
        {ptlkSpace, " "},
        {ptlkSymbol, "("},
        {ptlkIdentifier, "$a"},
        {ptlkSpace, " "},
        {ptlkOperator, "eq"},
        {ptlkSpace, " "},
        {ptlkIdentifier, "$b"},
        {ptlkSymbol, ")"}},
       0},
      {"percent alone and percent-equals",
       0,
       "$a % 2 %=",
       {{ptlkIdentifier, "$a"},
        {ptlkSpace, " "},
        {ptlkIdentifier, "%"},
        {ptlkSpace, " "},
        {ptlkNumber, "2"},
        {ptlkSpace, " "},
        {ptlkSymbol, "%="}},
       0},
      {"repetition x",
       0,
       "$x x 3 x",
       {{ptlkIdentifier, "$x"},
        {ptlkSpace, " "},
        {ptlkIdentifier, "x"},
        {ptlkSpace, " "},
        {ptlkNumber, "3"},
        {ptlkSpace, " "},
        {ptlkSymbol, "x"}},
       0},
      {"numbers",
       0,
       "1e-5 1-e5 0x1F 1_000",
       {{ptlkNumber, "1e"},
        {ptlkSymbol, "-"},
        {ptlkNumber, "5"},
        {ptlkSpace, " "},
        {ptlkNumber, "1-e5"},
        {ptlkSpace, " "},
        {ptlkNumber, "0x1F"},
        {ptlkSpace, " "},
        {ptlkNumber, "1_000"}},
       0},
      {"dots",
       0,
       "$a . $a.$b $a.b 1..10",
       {{ptlkIdentifier, "$a"},
        {ptlkSpace, " "},
        {ptlkNumber, "."},
        {ptlkSpace, " "},
        {ptlkIdentifier, "$a"},
        {ptlkNumber, "."},
        {ptlkIdentifier, "$b"},
        {ptlkSpace, " "},
        {ptlkIdentifier, "$a"},
        {ptlkSymbol, "."},
        {ptlkIdentifier, "b"},
        {ptlkSpace, " "},
        {ptlkNumber, "1"},
        {ptlkSymbol, ".."},
        {ptlkNumber, "10"}},
       0},
      {"escaped quotes",
       0,
       "\"a\\\"b\" \"c\\\\\"d",
       {{ptlkString, "\"a\\\"b\""}, {ptlkSpace, " "}, {ptlkString, "\"c\\\\\""}, {ptlkIdentifier, "d"}},
       0},
      {"single quotes have no escapes",
       0,
       "'a\\'b'",
       {{ptlkString, "'a\\'"}, {ptlkIdentifier, "b"}, {ptlkString, "'"}},
       0},
      {"comment inside a pattern",
       0,
       "m/a#b/",
       {{ptlkKeyword, "m"}, {ptlkSymbol, "/"}, {ptlkIdentifier, "a"}, {ptlkComment, "#b/"}},
       0},
      {"longest operators",
       0,
       "<=>**=||=&&==~!~->=>::",
       {{ptlkSymbol, "<=>"},
        {ptlkSymbol, "**="},
        {ptlkSymbol, "||="},
        {ptlkSymbol, "&&="},
        {ptlkSymbol, "=~"},
        {ptlkSymbol, "!~"},
        {ptlkSymbol, "->"},
        {ptlkSymbol, "=>"},
        {ptlkSymbol, "::"}},
       0},
      {"Windows-1251 letters are unknown bytes",
       0,
       Cp1251("print 'мир'; $я"),
       {{ptlkKeyword, "print"},
        {ptlkSpace, " "},
        {ptlkString, Cp1251("'мир'")},
        {ptlkSymbol, ";"},
        {ptlkSpace, " "},
        {ptlkIdentifier, "$"},
        {ptlkUnknown, Cp1251("я")}},
       0},
      {"backquote is unknown", 0, "`ls`", {{ptlkUnknown, "`"}, {ptlkIdentifier, "ls"}, {ptlkUnknown, "`"}}, 0},
  };
  CheckCases(H, Cases);
}

TEST_F(PerlHighlighter, SampleSourceTilesAndAttributesHaveTheirDefaults) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  // ASSERT, because the checks below index into the lines.
  ASSERT_EQ(Lines.size(), 10u);
  const std::vector<TLineScan> S = ScanDocument(H, Lines);
  EXPECT_EQ(S[2].Tokens[2], (TTok{ptlkPragma, "sigtrap"}));
  EXPECT_EQ(S[4].Tokens[0], (TTok{ptlkVariable, "$_"}));
  const char* Names[] = {"Comment",       "Identifier", "Illegal Char", "Number", "Operator", "Pragma",
                         "Reserved Word", "Space",      "String",       "Symbol", "Variable"};
  // Guards the loop below against asking for an attribute that does not exist.
  ASSERT_EQ(H.GetAttributeCount(), 11);
  // The order is that of the displayed names and not that of the AddAttributes call: Reserved Word
  // is passed fourth but comes out at index 6.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(H.GetAttribute(i)->GetName(), Names[i]);
  // This is the clWindow that the constructor hands to its base class.
  EXPECT_EQ(H.GetSpaceAttri()->GetForeground(), clWindow);
  EXPECT_EQ(H.GetVariableAttri()->GetStyle(), TFontStyles{fsBold});
  EXPECT_EQ(H.GetPragmaAttri()->GetStyle(), TFontStyles{fsBold});
  // Read after a whole document has been scanned, so it also shows that no line left a state
  // behind.
  EXPECT_EQ(H.GetRange(), 0u);
  EXPECT_EQ(H.LanguageName(), "Perl");
  EXPECT_EQ(H.GetDefaultFilter(), "Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi");
  // The sigils belong to identifiers, in line with the word characters the scanner uses.
  EXPECT_TRUE(H.GetIdentifierChars().Contains('@'));
}

}  // namespace

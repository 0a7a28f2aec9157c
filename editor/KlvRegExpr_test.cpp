/*
 * Checks a backtracking regular expression engine from the outside: an expression and an input go
 * in, and the tests compare match positions and lengths, error codes and texts, the bytes of the
 * compiled program and the search shortcuts kept beside it. Many tests are tables run through one
 * TRegExpr, so modifiers and separators set before a table stay in force for its rows, while the
 * expression is replaced row by row. Setting an expression does not compile it; a search or an
 * explicit CompileExpression does, and matches can be read after a search has succeeded. Positions
 * of matches are 1-based bytes, whereas positions of compile errors are 0-based. The later tests
 * bound the engine's cost: steps, backtrack stack, long inputs and very large expressions.
 */
#include "editor/KlvRegExpr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"

using namespace klv::editor::rx;

namespace {

// Input is a std::string so that a row can carry zero bytes. Expr is a plain C string and would
// end at the first one, so an expression holding a real zero byte has to be tested outside these
// tables.
struct MatchCase {
  const char* Expr;
  std::string Input;
  int32_t Pos;  // 1-based start of the first match, -1 for none
  int32_t Len;
};

// Runs one search and returns "pos,len" (or "none"), so a failing row prints both.
std::string FirstMatch(TRegExpr& R, const std::string& Expr, const std::string& Input) {
  // Replaces just the expression; modifiers set on R earlier still apply. ExecInput then compiles
  // the text if needed, so a faulty expression surfaces as an exception from the search and not as
  // "none".
  R.SetExpressionText(Expr);
  if (!R.ExecInput(Input)) return "none";
  return std::to_string(R.GetMatchPos(0)) + "," + std::to_string(R.GetMatchLen(0));
}

// A negative Pos drops Len, which makes a row such as {"a.c", "ac", -1, 0} expect the same "none"
// that FirstMatch returns for a failed search.
std::string Expect(int32_t Pos, int32_t Len) {
  return Pos < 0 ? "none" : std::to_string(Pos) + "," + std::to_string(Len);
}

// Uses EXPECT, so one wrong row does not hide the rows after it.
void CheckTable(TRegExpr& R, const std::vector<MatchCase>& Cases) {
  for (const auto& C : Cases)
    EXPECT_EQ(FirstMatch(R, C.Expr, C.Input), Expect(C.Pos, C.Len))
        << "expression " << C.Expr << " on \"" << C.Input << "\"";
}

// Gathers the successive matches as "pos:text"; an empty match shows as "2:". The loop ends
// because ExecNext moves on by one character after an empty match and returns false past the end.
// Without a first match the result is an empty vector.
std::vector<std::string> AllMatches(TRegExpr& R, const std::string& Expr, const std::string& Input) {
  std::vector<std::string> Out;
  R.SetExpressionText(Expr);
  if (R.ExecInput(Input)) {
    do Out.push_back(std::to_string(R.GetMatchPos(0)) + ":" + R.GetMatch(0));
    while (R.ExecNext());
  }
  return Out;
}

}  // namespace

TEST(TRegExpr, EachConstructOfTheSyntaxMatchesWhatItDescribes) {
  TRegExpr R;
  // The leftmost start wins, then the order of choices: a(b|c|d)e on "acde ade" takes "ac" at 1,
  // finds d where e is needed, and so first matches at 6. In the class rows, a ] right after [ or
  // [^ is a member, a hyphen at the end is literal, and an escaped one makes no range: [a\-z]+ on
  // "b-az" skips b and takes "-az". A brace that does not form a valid quantifier, as in a{3 or
  // a{,2}, is matched as text.
  CheckTable(R, {
                    // literals and the dot
                    {"abc", "xxabcxx", 3, 3},
                    {"a.c", "a\nc", 1, 3},  // s is on by default: the dot takes line breaks
                    {"a.c", "ac", -1, 0},
                    // anchors and \A \Z
                    {"^ab", "abab", 1, 2},
                    {"^b", "ab", -1, 0},
                    {"ab$", "abab", 3, 2},
                    {"\\Aab", "abab", 1, 2},
                    {"ab\\Z", "abab", 3, 2},
                    // alternation and groups
                    {"cat|dog", "hotdog", 4, 3},
                    {"(a|b)c", "xbc", 2, 2},
                    {"a(b|c|d)e", "acde ade", 6, 3},
                    {"a|", "xyz", 1, 0},  // the empty alternative matches the empty string
                    {"()x", "ax", 2, 1},
                    // classes
                    {"[abc]+", "xxcabz", 3, 3},
                    {"[^abc]+", "abxyc", 3, 2},
                    {"[a-f0-9]+", "zz3fa9g", 3, 4},
                    {"[]a]+", "x]a]", 2, 3},
                    {"[^]a]+", "]ax", 3, 1},
                    {"[a-]+", "x-a-", 2, 3},
                    {"[\\d.]+", "v1.25;", 2, 4},
                    {"[\\w]+", "  ab_9 ", 3, 4},
                    {"[\\s]+", "a \t b", 2, 3},
                    {"[a\\-z]+", "b-az", 2, 3},
                    {"[\\x41-\\x43]+", "zABCD", 2, 3},
                    {"[\\n]", "a\nb", 2, 1},
                    // escapes
                    {"\\d+", "ab123c", 3, 3},
                    {"\\D+", "12ab3", 3, 2},
                    {"\\w+", "  foo_1 bar", 3, 5},
                    {"\\W+", "ab, cd", 3, 2},
                    {"\\s+", "ab \t\r\ncd", 3, 4},
                    {"\\S+", "   xy  ", 4, 2},
                    {"\\bcat\\b", "concat cat", 8, 3},
                    {"\\Bcat", "cat concat", 8, 3},
                    {"\\t", "a\tb", 2, 1},
                    {"\\x41\\x{42}", "zAB", 2, 2},
                    {"\\x{7}\\a", "\a\a", 1, 2},
                    {"\\e", "a\x1b", 2, 1},
                    {"\\f\\r\\n", "x\f\r\n", 2, 3},
                    {"\\.\\*\\$", "a.*$", 2, 3},
                    {"\\q", "q", 1, 1},  // any other character stands for itself
                    // quantifiers
                    {"ab*", "abbbc", 1, 4},
                    {"ab+", "acabb", 3, 3},
                    {"ab?c", "ac abc", 1, 2},
                    {"a{3}", "aaaa", 1, 3},
                    {"a{2,}", "a aaaa", 3, 4},
                    {"a{2,3}", "aaaaa", 1, 3},
                    {"(ab){2}", "ababab", 1, 4},
                    {"(ab){2,}", "abababx", 1, 6},
                    {"(ab)*c", "ababc", 1, 5},
                    {"(ab)+c", "xabc", 2, 3},
                    {"(ab)?c", "xabc", 2, 3},
                    {"a{3", "aa{3", 2, 3},  // not a quantifier: literal text
                    {"a{,2}", "a{,2}", 1, 5},
                    {"x{", "x{", 1, 2},
                    // comments, modifiers and the empty group
                    {"a(?#note)b", "ab", 1, 2},
                    {"(?i)abc", "xABC", 2, 3},
                    {"(a(?i)b)c", "aBc aBC", 1, 3},
                    {"(?i)a(?-i)b", "Ab AB", 1, 2},
                });
}

TEST(TRegExpr, ModifiersSwitchByPropertyAndInline) {
  // Mods is the complete modifier set for the row, not a change to the previous one, so rows can
  // be moved or removed freely.
  struct Row {
    const char* Expr;
    uint32_t Mods;
    std::string Input;
    int32_t Pos, Len;
  };
  const uint32_t D = kDefaultModifiers;
  // Each modifier is tried through the property and through an inline switch, and the inline
  // switch wins: (?-i)abc finds nothing in "ABC" even with modI set. Under x, blanks and a #
  // comment vanish before parsing, so in "(?x)ab *" the star applies to b and the match on "abbb"
  // is 4 long.
  const std::vector<Row> Rows = {
      // i
      {"abc", D, "ABC", -1, 0},
      {"abc", D | modI, "ABC", 1, 3},
      {"(?i)abc", D, "ABC", 1, 3},
      {"(?-i)abc", D | modI, "ABC", -1, 0},
      {"[a-c]+", D | modI, "xBcA", 2, 3},
      {"(a)\\1", D | modI, "aA", 1, 2},
      // s
      {"a.b", D, "a\nb", 1, 3},
      {"a.b", D & ~modS, "a\nb", -1, 0},
      {"(?-s)a.b", D, "a\rb", -1, 0},
      {"(?s)a.b", D & ~modS, "a\rb", 1, 3},
      {"a.b", D & ~modS, "axb", 1, 3},
      // g
      {"a.*b", D, "aXbXb", 1, 5},
      {"a.*b", D & ~modG, "aXbXb", 1, 3},
      {"(?-g)a.*b", D, "aXbXb", 1, 3},
      {"(?g)a.*b", D & ~modG, "aXbXb", 1, 5},
      // m
      {"^b", D, "a\nb", -1, 0},
      {"^b", D | modM, "a\nb", 3, 1},
      {"(?m)^b", D, "a\nb", 3, 1},
      {"a$", D | modM, "a\nb", 1, 1},
      {"(?-m)a$", D | modM, "a\nb", -1, 0},
      // x
      {"a b # comment", D, "ab", -1, 0},
      {"a b # comment", D | modX, "ab", 1, 2},
      {"(?x) a b c", D, "abc", 1, 3},
      {"(?x)ab *", D, "abbb", 1, 4},
      {"(?-x)a b", D | modX, "a b", 1, 3},
  };
  TRegExpr R;
  for (const auto& Row : Rows) {
    R.SetModifiers(Row.Mods);
    EXPECT_EQ(FirstMatch(R, Row.Expr, Row.Input), Expect(Row.Pos, Row.Len))
        << Row.Expr << " with modifiers " << Row.Mods;
  }
}

TEST(TRegExpr, ModifiersByIndexAndParsing) {
  TRegExpr R;
  // Modifier indexes run from 1 to 6, hence the i - 1 into this zero-based array. Other tests rely
  // on this numbering when they call SetModifierByIndex with 1 for i up to 5 for m.
  const bool Defaults[] = {false, true, true, true, false, false};  // i r s g m x
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(R.GetModifierByIndex(i), Defaults[i - 1]) << i;
  R.SetModifierByIndex(1, true);
  R.SetModifierByIndex(3, false);
  // From the defaults r, s and g, switching on i and switching off s leaves i, r and g.
  EXPECT_EQ(R.GetModifiers(), uint32_t(modI | modR | modG));
  // The values just outside 1..6 and a negative one must throw; returning false would be taken for
  // a modifier that is off.
  for (int Bad : {0, 7, -1}) {
    try {
      R.GetModifierByIndex(Bad);
      ADD_FAILURE() << "index " << Bad << " accepted";
    } catch (const ERegExpr& E) {
      // Code 1013 has no text of its own, so the message falls back to the general one, and no
      // position is added to it.
      EXPECT_EQ(E.ErrorCode, 1013);
      EXPECT_EQ(E.Message(), "Unknown error");
    }
  }
  uint32_t M = kDefaultModifiers;
  // M is both input and output: parsing starts from r, s and g, adds i and m, and the minus turns
  // what follows it off, here g. Letters not named keep their state, so r and s remain.
  EXPECT_TRUE(TRegExpr::ParseModifiers("im-g", M));
  EXPECT_EQ(M, uint32_t(modI | modM | modR | modS));
  EXPECT_FALSE(TRegExpr::ParseModifiers("iq", M));

  // A program compiled under other modifiers is compiled again before it runs.
  R.SetModifiers(kDefaultModifiers);
  // The expression is set once for both searches. The second one differs by its modifiers alone,
  // so ExecInput has to notice that the program it holds no longer fits them.
  R.SetExpressionText("abc");
  EXPECT_FALSE(R.ExecInput("ABC"));
  R.SetModifierByIndex(1, true);
  EXPECT_TRUE(R.ExecInput("ABC"));
}

TEST(TRegExpr, RussianRangesTakeYoOnlyWithModifierR) {
  // In code page 1251 the small ё (B8) and the capital Ё (A8) lie outside the blocks А-Я (C0..DF)
  // and а-я (E0..FF), so a plain byte range misses them. The engine matches single bytes, which is
  // why the literals are converted first.
  const std::string LowerYo = Cp1251("ё"), UpperYo = Cp1251("Ё");
  struct Row {
    std::string Expr;
    bool R;
    std::string Input;
    bool Found;
  };
  // With r on, the full ranges also take ё or Ё, but the partial range а-д does not. The range а-Я
  // is accepted with r although its first byte (E0) is above its last (DF), and it then covers
  // both cases.
  const std::vector<Row> Rows = {
      {Cp1251("[а-я]"), true, LowerYo, true},      {Cp1251("[а-я]"), false, LowerYo, false},
      {Cp1251("[А-Я]"), true, UpperYo, true},      {Cp1251("[А-Я]"), false, UpperYo, false},
      {Cp1251("[а-Я]"), true, UpperYo, true},      {Cp1251("[а-Я]"), true, LowerYo, true},
      {Cp1251("[а-Я]"), true, Cp1251("Ж"), true},  {Cp1251("[а-я]"), true, Cp1251("ж"), true},
      {Cp1251("[а-я]"), true, Cp1251("Ж"), false}, {Cp1251("[а-д]"), true, LowerYo, false},
  };
  TRegExpr R;
  for (const auto& Row : Rows) {
    R.SetModifierByIndex(2, Row.R);
    R.SetExpressionText(Row.Expr);
    // The expression is turned back into UTF-8 for the failure text, since its 1251 bytes would be
    // unreadable there.
    EXPECT_EQ(R.ExecInput(Row.Input), Row.Found) << klv::classlib::Cp1251ToUtf8(Row.Expr) << " r=" << Row.R;
  }
  // Inline switches.
  R.SetModifierByIndex(2, true);
  // The inline switch has to override the property in both directions, so the property is set to
  // the opposite value each time.
  R.SetExpressionText(Cp1251("(?-r)[а-я]"));
  EXPECT_FALSE(R.ExecInput(LowerYo));
  R.SetModifierByIndex(2, false);
  R.SetExpressionText(Cp1251("(?r)[а-я]"));
  EXPECT_TRUE(R.ExecInput(LowerYo));
  // Without r the range а-Я runs backwards.
  R.SetModifierByIndex(2, false);
  R.SetExpressionText(Cp1251("[а-Я]"));
  EXPECT_THROW(R.CompileExpression(), ERegExpr);

  // Case-insensitive Russian text through the system's case conversion.
  R.SetModifiers(kDefaultModifiers | modI);
  R.SetExpressionText(Cp1251("привет"));
  ASSERT_TRUE(R.ExecInput(Cp1251("Скажи ПРИВЕТ")));
  // "Скажи " is six characters and one byte each in this encoding, so the word begins at 7.
  EXPECT_EQ(R.GetMatchPos(0), 7);
  R.SetExpressionText(Cp1251("[ё]+"));
  ASSERT_TRUE(R.ExecInput(Cp1251("еЁё")));
  // The first letter is the plain е, which is no case partner of ё; the run is therefore Ё and ё
  // at 2 and 3.
  EXPECT_EQ(R.GetMatchPos(0), 2);
  EXPECT_EQ(R.GetMatchLen(0), 2);
}

TEST(TRegExpr, LineSeparatorsAndThePairedSeparatorWithModifierM) {
  TRegExpr R;
  // Index 5 is m, which lets ^ and $ match at line breaks and not just at the ends of the input.
  R.SetModifierByIndex(5, true);
  // ^ after every CR LF pair, after a lone CR or LF, never between CR and LF.
  EXPECT_EQ(AllMatches(R, "^", "a\r\nb\rc\nd"), (std::vector<std::string>{"1:", "4:", "6:", "8:"}));
  // In this input CR and LF stand at 2 and 3. $ matches before the pair at 2 and not at 3 inside
  // it; the 9 is one past the last character, the end of the input.
  EXPECT_EQ(AllMatches(R, "$", "a\r\nb\rc\nd"), (std::vector<std::string>{"2:", "5:", "7:", "9:"}));
  // The empty line between the two LFs has a line start at 8 too, but \w fails on the LF there, so
  // the next match is e at 9.
  EXPECT_EQ(AllMatches(R, "^\\w", "ab\r\ncd\n\nef"), (std::vector<std::string>{"1:a", "5:c", "9:e"}));
  // With s off the dot stops at line breaks.
  R.SetModifierByIndex(3, false);
  EXPECT_EQ(AllMatches(R, ".+", "ab\r\ncd\rx"), (std::vector<std::string>{"1:ab", "5:cd", "8:x"}));

  // No paired separator: CR and LF are each a line break of their own.
  R.SetLinePairedSeparator("");
  // Now the place between CR and LF counts as a line start of its own, which adds the 3.
  EXPECT_EQ(AllMatches(R, "^", "a\r\nb"), (std::vector<std::string>{"1:", "3:", "4:"}));
  // Other separators.
  R.SetLineSeparators(";");
  // The new separator replaces the old set: ; opens a line at 4, while the LF at 6 no longer does,
  // so e at 7 is not found.
  EXPECT_EQ(AllMatches(R, "^\\w", "ab;cd\ne"), (std::vector<std::string>{"1:a", "4:c"}));
  R.SetLinePairedSeparator("<>");
  // Just the two characters together, in this order, break a line. The single < at 5 and the
  // single > at 7 do not, so the x at 6 and the x at 8 are passed over.
  EXPECT_EQ(AllMatches(R, "^x", "x<>x<x>x"), (std::vector<std::string>{"1:x", "4:x"}));
  EXPECT_EQ(R.GetLinePairedSeparator(), "<>");

  // Two equal characters, one character and three characters: the accepted forms are two different
  // characters or an empty string.
  for (const char* Bad : {"aa", "a", "abc"}) {
    try {
      R.SetLinePairedSeparator(Bad);
      ADD_FAILURE() << Bad;
    } catch (const ERegExpr& E) {
      EXPECT_EQ(E.ErrorCode, 128);
      EXPECT_EQ(E.Message(),
                "TRegExpr(comp): LinePairedSeparator must countain two different chars or no "
                "chars at all (pos 0)");
    }
  }
  EXPECT_EQ(R.GetLinePairedSeparator(), "<>");  // a rejected value changes nothing
}

TEST(TRegExpr, GreedyNonGreedyAndCountedLoops) {
  TRegExpr R;
  // Non-greedy loops try the smallest count first and grow only when the rest fails, but the start
  // stays leftmost: a.+?b on "abab" lets the dot take "b", sees a where b is needed, takes "ba"
  // and matches all 4. Alternatives are taken in order as well: (a|ab)(c|bcd)(d*) on "abcd" keeps
  // a, because bcd then fits, and leaves d* empty.
  CheckTable(R, {
                    {"a.*b", "aXbXb", 1, 5},
                    {"a.*?b", "aXbXb", 1, 3},
                    {"a.+?b", "abab", 1, 4},
                    {"a.??b", "ab", 1, 2},
                    {"a{2,4}?", "aaaa", 1, 2},
                    {"a{2,}?b", "aaaab", 1, 5},
                    {"<.+?>", "<a><b>", 1, 3},
                    {"(ab)*?c", "ababc", 1, 5},
                    {"(ab)+?", "ababab", 1, 2},
                    {"(ab)??a", "aba", 1, 1},
                    {"(ab){1,3}?", "ababab", 1, 2},
                    {"(ab){2,3}", "ababababab", 1, 6},
                    {"(a|ab)(c|bcd)(d*)", "abcd", 1, 4},
                    {"((ab){2}c){2}", "ababcababc", 1, 10},
                    {"((a){1,2}b){2}", "aabab", 1, 5},
                    {"(x(ab)*?y){2}", "xabyxy", 1, 6},
                    {"(a|b)*?b(c)", "aabbc", 1, 5},
                    {"(\\d{1,3}\\.){3}\\d{1,3}", "ip 192.168.10.1!", 4, 12},
                    // A non-greedy loop inside a counted loop: leaving the inner loop hands the
                    // count back to the outer one.
                    {"((a)*?b){2}", "abaab", 1, 5},
                    {"((a)*?b){3}", "ababab", 1, 6},
                    {"((a)*?b){3}", "abab", -1, 0},
                    {"(x(a|ab){1,2}?c){2}", "xabcxaac", 1, 8},
                    {"a{0}b", "ab", 2, 1},
                    {"(ab){0}c", "abc", 3, 1},
                });
  // With g off, (a|b)* is non-greedy too.
  R.SetModifierByIndex(4, false);
  // Turning g off changes which count is tried first, not what can match: (a|b)* stops at nothing
  // and a+ at one a, yet (a|b)*c still grows to 3 to reach its c.
  CheckTable(R, {{"(a|b)*", "abab", 1, 0}, {"(a|b)*c", "abc", 1, 3}, {"a+", "aaa", 1, 1}});
}

TEST(TRegExpr, GroupsAndBackReferences) {
  TRegExpr R;
  R.SetExpressionText("(\\w+)=(\\d+)?;(x)?");
  ASSERT_TRUE(R.ExecInput("  key=;"));
  // The two leading blanks cannot begin \w+, so group 1 starts at 3.
  EXPECT_EQ(R.GetMatchPos(1), 3);
  EXPECT_EQ(R.GetMatchLen(1), 3);
  // A group that took no part reports -1 for position and length, which keeps it apart from a
  // group that matched the empty string. Numbers outside the range of groups answer the same way
  // and do not throw.
  EXPECT_EQ(R.GetMatchPos(2), -1);  // did not take part
  EXPECT_EQ(R.GetMatchLen(2), -1);
  EXPECT_EQ(R.GetMatchPos(15), -1);
  EXPECT_EQ(R.GetMatchPos(-1), -1);
  // In a template a group that took no part yields empty text, so callers need not test for it
  // first.
  EXPECT_EQ(R.Substitute("[$1|$2|$3]"), "[key||]");

  // A back reference compares with what the group holds on the current path: for (a+)b\1 on
  // "aaba", group 1 as "aa" would need "aa" after the b, and the shorter "a" at 1 is not followed
  // by b, so the match starts at 2. An unset group makes a plain \1 fail, but \1* can still take
  // zero rounds. An empty group satisfies even \1{3,} without consuming input.
  CheckTable(R, {
                    {"(a+)b\\1", "aabaa", 1, 5},
                    {"(a+)b\\1", "aaba", 2, 3},
                    {"(\\w)\\1", "abccd", 3, 2},
                    {"(ab)\\1", "abAB", -1, 0},
                    {"(ab)\\1+", "abababx", 1, 6},
                    {"(ab)\\1*c", "ababc", 1, 5},
                    {"(a)|\\1b", "b", -1, 0},  // reference to a group without a match fails
                    {"(x)?\\1*y", "y", 1, 1},  // repeated reference to an unset group: zero times
                    {"(a*)\\1*b", "b", 1, 1},  // repeated reference to an empty group
                    {"(a*)\\1{3,}b", "b", 1, 1},
                    {"<(\\w+)>.*?</\\1>", "<b>x</i></b>", 1, 12},
                });
  R.SetModifierByIndex(1, true);
  // With i on, the text of the back reference is compared without regard to case too: after "ab",
  // both "AB" and "aB" count as \1, giving 6 characters.
  CheckTable(R, {{"(ab)\\1", "abAB", 1, 4}, {"(ab)\\1+", "abABaBx", 1, 6}});
}

TEST(TRegExpr, SearchPositionsAndExecNext) {
  TRegExpr R;
  R.SetExpressionText("a\\d+");
  ASSERT_TRUE(R.ExecInput("xa12y"));
  EXPECT_EQ(R.GetMatchPos(0), 2);
  EXPECT_EQ(R.GetMatchLen(0), 3);

  // After an empty match the next search starts one character further, and the place after the
  // last character, 4, still counts as a start.
  EXPECT_EQ(AllMatches(R, "x*", "abc"), (std::vector<std::string>{"1:", "2:", "3:", "4:"}));
  EXPECT_EQ(AllMatches(R, "\\d+", "1 22 333"), (std::vector<std::string>{"1:1", "3:22", "6:333"}));
  // ^ means the start of the input, not the offset a search begins at; otherwise ExecNext would
  // report the a at 2 and at 3 as well.
  EXPECT_EQ(AllMatches(R, "^a", "aaa"), (std::vector<std::string>{"1:a"}));
  // An empty match at the very end: nothing further.
  R.SetExpressionText("$");
  ASSERT_TRUE(R.ExecInput("ab"));
  EXPECT_EQ(R.GetMatchPos(0), 3);
  EXPECT_FALSE(R.ExecNext());

  R.SetExpressionText("b");
  // Stores the input without searching, so ExecFrom can be called with different offsets on it.
  R.SetInputString("abcb");
  EXPECT_TRUE(R.ExecFrom(3));
  EXPECT_EQ(R.GetMatchPos(0), 4);
  // The input has 4 characters, so 5 is the last valid start. Going beyond it is an ordinary "no
  // match", unlike offset 0, which raises an error, and the input stays usable for the next call.
  EXPECT_FALSE(R.ExecFrom(6));  // beyond the end + 1
  EXPECT_TRUE(R.ExecFrom(1));
}

TEST(TRegExpr, NulBytesAreOrdinaryCharacters) {
  TRegExpr R;
  // The explicit length is needed: built from the literal alone, the string would end at the first
  // zero byte. The zeros stand at 3 and 6.
  const std::string Line("ab\0cd\0ef", 8);
  CheckTable(R, {
                    {"ef", Line, 7, 2},
                    {"d.e", Line, 5, 3},
                    {"\\x00c", Line, 3, 2},
                    {"[\\x00]+", Line, 3, 1},
                    {"\\x{0}+", Line, 3, 1},
                    {"f$", Line, 8, 1},
                    {"[^a-z]", Line, 3, 1},
                });
  // The zero bytes are not word characters, so they separate ab, cd and ef.
  EXPECT_EQ(AllMatches(R, "\\w+", Line).size(), 3u);
  R.SetExpressionText(std::string("c\0d", 3));  // a zero byte inside the expression
  ASSERT_TRUE(R.ExecInput(std::string("xc\0d", 4)));
  EXPECT_EQ(R.GetMatchPos(0), 2);
  EXPECT_EQ(R.GetMatchLen(0), 3);
}

TEST(TRegExpr, EveryCompileErrorHasItsCodeMessageAndPosition) {
  // Pos counts from 0, the number of characters of the expression before the place where the
  // parser gave up.
  struct Row {
    std::string Expr;
    int32_t Code;
    int32_t Pos;
    const char* Text;
  };
  std::string Fifteen;
  // The limit is 14 groups. The fifteenth "(" follows 14 * 3 = 42 characters and has been read
  // when the error is raised, which gives position 43 in the first row.
  for (int i = 0; i < 15; ++i) Fifteen += "(a)";
  // Error 106 is decided while parsing, from whether the operand could match nothing: a* and the
  // empty alternative in (a|) can, and so can ^. An unfinished (?i gets the same code as an
  // unknown letter, and (?: is not part of this syntax. For \x{123} the error comes at the third
  // digit, at position 5, because two hex digits already fill a byte.
  const std::vector<Row> Rows = {
      {Fifteen, 102, 43, "TRegExpr(comp): ParseReg Too Many ()"},
      {"(ab", 103, 3, "TRegExpr(comp): ParseReg Unmatched ()"},
      {"ab)", 104, 2, "TRegExpr(comp): ParseReg Unmatched ()"},
      {"(a*)*", 106, 4, "TRegExpr(comp): *+ Operand Could Be Empty"},
      {"(a|)+", 106, 4, "TRegExpr(comp): *+ Operand Could Be Empty"},
      {"^*", 106, 1, "TRegExpr(comp): *+ Operand Could Be Empty"},
      {"a**", 107, 2, "TRegExpr(comp): Nested *?+"},
      {"a{2}+", 107, 4, "TRegExpr(comp): Nested *?+"},
      {"a*??", 107, 3, "TRegExpr(comp): Nested *?+"},
      {"\\xg1", 108, 2, "TRegExpr(comp): Bad Hex Digit"},
      {"\\x{4z}", 108, 4, "TRegExpr(comp): Bad Hex Digit"},
      {"[z-a]", 109, 4, "TRegExpr(comp): Invalid [] Range"},
      {"[a\\", 110, 3, "TRegExpr(comp): Parse Atom Trailing \\"},
      {"\\x", 111, 2, "TRegExpr(comp): No Hex Code After \\x"},
      {"\\x4", 111, 3, "TRegExpr(comp): No Hex Code After \\x"},
      {"\\x{41", 111, 5, "TRegExpr(comp): No Hex Code After \\x"},
      {"\\x{123}", 112, 5, "TRegExpr(comp): Hex Code After \\x Is Too Big"},
      {"[abc", 113, 4, "TRegExpr(comp): Unmatched []"},
      {"*a", 115, 0, "TRegExpr(comp): ?+*{ Follows Nothing"},
      {"a|?", 115, 2, "TRegExpr(comp): ?+*{ Follows Nothing"},
      {"(+)", 115, 1, "TRegExpr(comp): ?+*{ Follows Nothing"},
      {"ab\\", 116, 3, "TRegExpr(comp): Trailing \\"},
      {"a{123456789}", 122, 2, "TRegExpr(comp): BRACES Argument Too Big"},
      {"a{1,123456789}", 122, 4, "TRegExpr(comp): BRACES Argument Too Big"},
      {"a{3,2}", 124, 4, "TRegExpr(comp): BRACE Min Param Greater then Max"},
      {"a(?#comment", 125, 11, "TRegExpr(comp): Unclosed (?#Comment)"},
      {"(?q)", 127, 2, "TRegExpr(comp): Urecognized Modifier"},
      {"(?i", 127, 2, "TRegExpr(comp): Urecognized Modifier"},
      {"(?:a)", 127, 2, "TRegExpr(comp): Urecognized Modifier"},
      {"a(?I)", 127, 3, "TRegExpr(comp): Urecognized Modifier"},
  };
  TRegExpr R;
  for (const auto& Row : Rows) {
    R.SetExpressionText(Row.Expr);
    try {
      R.CompileExpression();
      ADD_FAILURE() << Row.Expr << " compiled";
    } catch (const ERegExpr& E) {
      EXPECT_EQ(E.ErrorCode, Row.Code) << Row.Expr;
      EXPECT_EQ(E.CompilerErrorPos, Row.Pos) << Row.Expr;
      EXPECT_EQ(E.Message(), std::string(Row.Text) + " (pos " + std::to_string(Row.Pos) + ")") << Row.Expr;
      // The engine keeps the code and position after the exception, so a caller that has already
      // handled it can still ask for them.
      EXPECT_EQ(R.GetCompilerErrorPos(), Row.Pos);
      EXPECT_EQ(R.GetLastError(), Row.Code);
      EXPECT_FALSE(R.IsCompiled());
      EXPECT_TRUE(R.GetProgram().empty());  // nothing of the failed program survives
    }
  }
  // 14 groups are accepted.
  std::string Fourteen;
  for (int i = 0; i < 14; ++i) Fourteen += "(a)";
  // R still carries the error of the last failing row, so the check below also proves that a
  // successful compilation resets the position to 0.
  R.SetExpressionText(Fourteen);
  EXPECT_NO_THROW(R.CompileExpression());
  EXPECT_EQ(R.GetCompilerErrorPos(), 0);
}

TEST(TRegExpr, ExecutionErrors) {
  struct Row {
    int32_t Code;
    const char* Text;
  };
  // Runs the call and returns the code of the exception it raised, or 0 if it raised none. It also
  // checks that errors not tied to a place in the expression report position 0.
  auto Code = [](auto&& F) {
    try {
      F();
    } catch (const ERegExpr& E) {
      EXPECT_EQ(E.CompilerErrorPos, 0);
      return E.ErrorCode;
    }
    return 0;
  };
  TRegExpr R;
  // The order of these calls matters, since each relies on what has not been set yet: first no
  // expression, then an expression but no input. Later an empty expression counts as not assigned,
  // and it is reported even though an input is given.
  EXPECT_EQ(Code([&] { R.CompileExpression(); }), 1003);
  R.SetExpressionText("a");
  EXPECT_EQ(Code([&] { R.ExecFrom(1); }), 1005);
  EXPECT_EQ(Code([&] { R.Substitute("$1"); }), 1005);
  EXPECT_EQ(Code([&] { R.GetInputString(); }), 1008);
  R.SetExpressionText("");
  EXPECT_EQ(Code([&] { R.ExecInput("x"); }), 1003);
  R.SetExpressionText("a");
  // Supplying an input is not a search: ExecNext below still has no match to continue from. The
  // rejected offset 0 in between does not create one either.
  R.SetInputString("a");
  EXPECT_EQ(Code([&] { R.ExecFrom(0); }), 1006);
  EXPECT_EQ(Code([&] { R.ExecNext(); }), 1007);
  // Counted loops nested eleven deep exceed the loop stack.
  std::string Deep;
  // Builds eleven groups around one a, each repeated {1,2}. Each level needs a loop of its own at
  // run time, and the stack for them holds ten.
  for (int i = 0; i < 11; ++i) Deep += "(";
  Deep += "a";
  for (int i = 0; i < 11; ++i) Deep += "){1,2}";
  // Only 14 groups are allowed, so nesting eleven is fine for the compiler.
  R.SetExpressionText(Deep);
  EXPECT_EQ(Code([&] { R.ExecInput("aa"); }), 1014);
  // Drops the first "(" and the last "){1,2}": of 78 characters, 78 - 7 = 71 remain from index 1
  // on, which is the same expression with ten levels.
  std::string Ten = Deep.substr(1, Deep.size() - 7);
  R.SetExpressionText(Ten);
  EXPECT_TRUE(R.ExecInput("a"));

  const std::vector<Row> Texts = {
      {0, "No errors"},
      {100, "TRegExpr(comp): Null Argument"},
      {101, "TRegExpr(comp): Regexp Too Big"},
      {105, "TRegExpr(comp): ParseReg Junk On End"},
      {114, "TRegExpr(comp): Internal Urp"},
      {119, "TRegExpr(comp): RarseAtom Internal Disaster"},
      {126,
       "TRegExpr(comp): If you want take part in beta-testing BRACES '{min,max}' and "
       "non-greedy ops '*?', '+?', '?"
       "?' for complex cases - remove '.' from "
       "{.$DEFINE ComplexBraces}"},
      {1000, "TRegExpr(exec): RegRepeat Called Inappropriately"},
      {1001, "TRegExpr(exec): MatchPrim Memory Corruption"},
      {1002, "TRegExpr(exec): MatchPrim Corrupted Pointers"},
      {1004, "TRegExpr(exec): Corrupted Program"},
      {1005, "TRegExpr(exec): No Input String Specified"},
      {1006, "TRegExpr(exec): Offset Must Be Greater Then 0"},
      {1007, "TRegExpr(exec): ExecNext Without Exec[Pos]"},
      {1008, "TRegExpr(exec): GetInputString Without InputString"},
      {1011, "TRegExpr(dump): Corrupted Opcode"},
      {1003, "TRegExpr(exec): Not Assigned Expression Property"},
      {1014, "TRegExpr(exec): Loop Stack Exceeded"},
      {1015, "TRegExpr(exec): Loop Without LoopEntry !"},
      {2000, "TRegExpr(misc): Bad p-code imported"},
      {1013, "Unknown error"},
      {42, "Unknown error"},
  };
  for (const auto& Row : Texts) EXPECT_EQ(R.ErrorMsg(Row.Code), Row.Text) << Row.Code;
  try {
    R.Error(1015);
  } catch (const ERegExpr& E) {
    EXPECT_EQ(E.Message(), "TRegExpr(exec): Loop Without LoopEntry !");  // no position
  }
}

TEST(TRegExpr, SubstitutionTemplates) {
  TRegExpr R;
  R.SetExpressionText("(\\w+)-(\\w+)");
  // "see" is followed by a blank and not by a hyphen, so the match is "left-right" with "left" in
  // group 1 and "right" in group 2. The whole table reads from this one match.
  ASSERT_TRUE(R.ExecInput("see left-right here"));
  struct Row {
    const char* Template;
    const char* Result;
  };
  // After $ as many digits as follow are taken, so $12 means group 12 and not group 1 followed by
  // a 2; ${1} sets the end of the number. A backslash makes the next character literal. Incomplete
  // or unknown forms such as ${1, $x or a final backslash are copied unchanged and raise no error.
  const std::vector<Row> Rows = {
      {"", ""},
      {"$2-$1", "right-left"},
      {"${2}x${1}", "rightxleft"},
      {"[$&]", "[left-right]"},
      {"[${&}]", "[left-right]"},
      {"[$0]", "[left-right]"},
      {"[${}]", "[left-right]"},
      {"$12", ""},  // group 12 did not take part
      {"${15}|$99", "|"},
      {"\\$1 \\\\", "$1 \\"},
      {"cost $", "cost $"},
      {"$x", "$x"},
      {"${1", "${1"},
      {"${a}", "${a}"},
      {"end\\", "end\\"},
  };
  for (const auto& Row : Rows) EXPECT_EQ(R.Substitute(Row.Template), Row.Result) << Row.Template;

  R.SetExpressionText("(\\w+);");
  EXPECT_EQ(R.Replace("a; b;", "$1!", true), "a! b!");
  // The last argument decides whether the template is expanded. With false the text goes in as it
  // stands, dollar signs included.
  EXPECT_EQ(R.Replace("a; b;", "$1!", false), "$1! $1!");
  EXPECT_EQ(R.Replace("none", "x", true), "none");
  R.SetExpressionText("x*");
  EXPECT_EQ(R.Replace("abc", "-", false), "-a-b-c-");
}

// A replacement never takes an empty match right where the last match ended: each found
// text is replaced once. The results are those of sed -E 's/P/<&>/g' on the subject.
TEST(TRegExpr, ReplaceTakesNoEmptyMatchRightAfterAMatch) {
  struct Row {
    const char* Pattern;
    const char* Subject;
    const char* Result;
  };
  // In "abbc", b* matches empty at 1 and "bb" at 2; the empty match at 4 touches the end of "bb"
  // and is refused, so c is copied and the last one comes at 5. Non-empty neighbours are fine, as
  // c? shows with <c><c>. Refusing does not mean skipping the place: for b*|c on "abc" the empty
  // b* at 3 is rejected and the engine goes on to the alternative c there.
  const Row Rows[] = {
      {"b*", "abbc", "<>a<bb>c<>"},
      {"x*", "abc", "<>a<>b<>c<>"},
      {"b*", "bbb", "<bbb>"},
      {"[ab]*", "abcab", "<ab>c<ab>"},
      {"a", "banana", "b<a>n<a>n<a>"},
      {"(an)*", "banana", "<>b<anan>a<>"},
      {"c?", "abcc", "<>a<>b<c><c>"},
      {"\\b", "ab cd", "<>ab<> <>cd<>"},
      {"\\B", "ab cd", "a<>b c<>d"},
      {"^", "abc", "<>abc"},
      {"$", "abc", "abc<>"},
      {"a*$", "baaa", "b<aaa>"},
      {"[0-9]*", "a1b22c", "<>a<1>b<22>c<>"},
      {".*", "abc", "<abc>"},
      {"b*|c", "abc", "<>a<b><c>"},
      {"x*", "", "<>"},
  };
  TRegExpr R;
  for (const Row& Row : Rows) {
    R.SetExpressionText(Row.Pattern);
    EXPECT_EQ(R.Replace(Row.Subject, "<$&>", true), Row.Result) << Row.Pattern << " on " << Row.Subject;
  }
  // ExecNext keeps its own rule: one character on after an empty match, whatever came before.
  R.SetExpressionText("b*");
  ASSERT_TRUE(R.ExecInput("abbc"));
  ASSERT_TRUE(R.ExecNext());
  // The first search matched empty at 1, so this one starts at 2 and finds "bb". The next is the
  // empty match at 4, which Replace would have refused.
  EXPECT_EQ(R.GetMatchPos(0), 2);
  ASSERT_TRUE(R.ExecNext());
  EXPECT_EQ(R.GetMatchPos(0), 4);
  EXPECT_EQ(R.GetMatchLen(0), 0);
  // ExecNextGlobal goes past it; a non-empty match right at the offset still counts.
  ASSERT_TRUE(R.ExecFrom(2));
  // The ExecFrom above leaves "bb" as the last match, ending at 4. The global variant refuses the
  // empty match there and moves on to the one at the end, 5.
  ASSERT_TRUE(R.ExecNextGlobal());
  EXPECT_EQ(R.GetMatchPos(0), 5);
  R.SetExpressionText("b*|c");
  // The second argument refuses an empty match at the offset itself. Here b* can take the b at 3,
  // so the match is not empty and stands.
  ASSERT_TRUE(R.ExecFrom(3, true));
  EXPECT_EQ(R.GetMatchPos(0), 3);
  EXPECT_EQ(R.GetMatchLen(0), 1);
  // A new input discards the previous match, so there is nothing to continue from although the
  // expression is unchanged.
  R.SetInputString("abc");
  EXPECT_THROW(R.ExecNextGlobal(), ERegExpr);  // no match yet: error 1007

  // A search may start before the last one did (a match found again to fill its
  // template): what the last search learnt about the required literal must not hide it.
  R.SetExpressionText("a(.c){0,2}\\B");
  // The a at 7 matches alone, since it is followed by c and thus lies inside a word. The a at 9
  // ends the word and the input, so \B fails there and ExecNext finds nothing.
  ASSERT_TRUE(R.ExecInput("b b A aca"));
  EXPECT_EQ(R.GetMatchPos(0), 7);
  EXPECT_FALSE(R.ExecNext());
  // ExecNext has just searched from beyond 7 without success. Both offsets go back before that
  // search, so what it remembered about the place of the literal must not be reused.
  for (int32_t Offset : {7, 1}) {
    ASSERT_TRUE(R.ExecFrom(Offset)) << Offset;
    EXPECT_EQ(R.GetMatchPos(0), 7);
  }
}

TEST(TRegExpr, ProgramBytesFollowTheFixedFormat) {
  // Numbers in the program are four bytes, lowest byte first, whatever the byte order of the
  // machine.
  auto Le = [](int32_t V) {
    return std::vector<uint8_t>{uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
  };
  // A node is one opcode byte, a four-byte distance to the next node and then its operand, so the
  // header takes 5 bytes. The distance counts from the start of the node itself, and 0 means that
  // nothing follows.
  auto Node = [&](uint8_t Op, int32_t Next, std::vector<uint8_t> Operand = {}) {
    std::vector<uint8_t> N{Op};
    auto L = Le(Next);
    N.insert(N.end(), L.begin(), L.end());
    N.insert(N.end(), Operand.begin(), Operand.end());
    return N;
  };
  auto Join = [](std::initializer_list<std::vector<uint8_t>> Parts) {
    // One byte comes before the first node, which is why nodes begin at index 1.
    std::vector<uint8_t> Out{216};
    for (const auto& P : Parts) Out.insert(Out.end(), P.begin(), P.end());
    return Out;
  };
  TRegExpr R;
  // ab*: BRANCH, EXACTLY "a", STAR over EXACTLY "b", END.
  R.SetExpressionText("ab*");
  R.CompileExpression();
  // With the nodes at 1, 6, 13, 18 and 25, BRANCH leads to END by 24 and STAR by 12, past its
  // operand. The literal b has distance 0 because it belongs to STAR and is not a step in the
  // chain.
  EXPECT_EQ(R.GetProgram(), Join({Node(opBRANCH, 24), Node(opEXACTLY, 7, {'a', 0}), Node(opSTAR, 12),
                                  Node(opEXACTLY, 0, {'b', 0}), Node(opEND, 0)}));
  // abc+: the + applies to c only.
  R.SetExpressionText("abc+");
  R.CompileExpression();
  // The literal run has to give back its last character when a quantifier follows: "ab" stays one
  // node of 5 + 3 = 8 bytes and c becomes the operand of PLUS.
  EXPECT_EQ(R.GetProgram(), Join({Node(opBRANCH, 25), Node(opEXACTLY, 8, {'a', 'b', 0}), Node(opPLUS, 12),
                                  Node(opEXACTLY, 0, {'c', 0}), Node(opEND, 0)}));
  // [abc] and [^ab] are three-character nodes, [abcd] a set.
  R.SetExpressionText("[abc]");
  R.CompileExpression();
  EXPECT_EQ(R.GetProgram(), Join({Node(opBRANCH, 13), Node(opANYOF3, 8, {'a', 'b', 'c'}), Node(opEND, 0)}));
  R.SetExpressionText("[^ab]");
  R.CompileExpression();
  // The node has a fixed size of three characters, so a class with two members repeats the last
  // one, which changes nothing in what it matches.
  EXPECT_EQ(R.GetProgram(), Join({Node(opBRANCH, 13), Node(opANYBUT3, 8, {'a', 'b', 'b'}), Node(opEND, 0)}));
  for (bool Negated : {false, true}) {
    R.SetExpressionText(Negated ? "[^abcd]" : "[abcd]");
    R.CompileExpression();
    const auto& P = R.GetProgram();
    // The leading byte, BRANCH, the header of the set node, 256 bits for the set and END. The set
    // node therefore starts at 6 and its bits at 11.
    ASSERT_EQ(P.size(), 1u + 5 + 5 + 32 + 5);
    EXPECT_EQ(P[6], opANYOFSET);
    // Characters 96..103 share byte 12 of the set, and a..d are bits 1 to 4 in it: 2 + 4 + 8 + 16
    // = 0x1E.
    const uint8_t Expected = Negated ? uint8_t(~0x1E) : uint8_t(0x1E);  // a..d are 97..100
    EXPECT_EQ(P[11 + 12], Expected);
    EXPECT_EQ(P[11 + 0], Negated ? 0xFF : 0x00);
  }
  // (a|b)*: BRANCH and BACK; (a|b)*?: LOOPENTRY and LOOPNG; g off: also LOOPNG.
  auto Ops = [&](const char* Expr) {
    R.SetExpressionText(Expr);
    R.CompileExpression();
    std::vector<uint8_t> Seen;
    const auto& P = R.GetProgram();
    // walk every node in layout order (operands are known per opcode)
    size_t I = 1;
    while (I < P.size()) {
      const uint8_t Op = P[I];
      Seen.push_back(Op);
      size_t Size = 5;
      // The text of a literal ends with a zero byte, which is counted as part of the node.
      if (Op == opEXACTLY || Op == opEXACTLYCI) Size += std::strlen(reinterpret_cast<const char*>(&P[I + 5])) + 1;
      if (Op == opANYOF3 || Op == opANYBUT3) Size += 3;
      if (Op == opANYOFSET) Size += 32;
      if (Op == opBACKREF || Op == opBACKREFCI) Size += 1;
      if (Op == opBRACES || Op == opBRACESNG) Size += 8;
      // Twelve bytes are min, max and the distance back, four each.
      if (Op == opLOOP || Op == opLOOPNG) Size += 12;
      I += Size;
    }
    return Seen;
  };
  // The group number is part of the opcode itself, so these nodes have no operand.
  const uint8_t Open1 = opOPEN + 1, Close1 = opCLOSE + 1;
  EXPECT_EQ(Ops("(a|b)*"), (std::vector<uint8_t>{opBRANCH, opBRANCH, Open1, opBRANCH, opEXACTLY, opBRANCH, opEXACTLY,
                                                 Close1, opBACK, opBRANCH, opNOTHING, opEND}));
  EXPECT_EQ(Ops("(a|b)*?"), (std::vector<uint8_t>{opBRANCH, opLOOPENTRY, Open1, opBRANCH, opEXACTLY, opBRANCH,
                                                  opEXACTLY, Close1, opLOOPNG, opEND}));
  R.SetModifierByIndex(4, false);
  EXPECT_EQ(Ops("(a|b)*")[1], opLOOPENTRY);
  R.SetModifierByIndex(4, true);
  EXPECT_EQ(Ops("(ab){2,5}"),
            (std::vector<uint8_t>{opBRANCH, opLOOPENTRY, Open1, opBRANCH, opEXACTLY, Close1, opLOOP, opEND}));
  // A single-character operand gets the compact BRACES node; the group in the row above needs
  // LOOPENTRY and LOOP around its body.
  EXPECT_EQ(Ops("a{2,5}"), (std::vector<uint8_t>{opBRANCH, opBRACES, opEXACTLY, opEND}));
  EXPECT_EQ(Ops("a??"), (std::vector<uint8_t>{opBRANCH, opBRACESNG, opEXACTLY, opEND}));
  EXPECT_EQ(Ops("a?"), (std::vector<uint8_t>{opBRANCH, opBRANCH, opEXACTLY, opBRANCH, opNOTHING, opEND}));
  // The inline switch leaves a COMMENT node behind, and a reference to group 1 compiles although
  // the expression has no group.
  EXPECT_EQ(Ops("(?i)a\\b\\1"), (std::vector<uint8_t>{opBRANCH, opCOMMENT, opEXACTLYCI, opBOUND, opBACKREFCI, opEND}));
  // Loop operand layout: min, max, back offset to the body.
  R.SetExpressionText("(ab){2,}");
  R.CompileExpression();
  const auto& P = R.GetProgram();
  // Adds up to 34, the index of the LOOP node; "ab" takes 5 + 3 bytes with its closing zero.
  const size_t Loop = 1 + 5 + 5 + 5 + 5 + 8 + 5;  // BRANCH LOOPENTRY OPEN BRANCH EXACTLY"ab" CLOSE
  ASSERT_EQ(P[Loop], opLOOP);
  EXPECT_EQ(ReadInt(&P[Loop + 5]), 2);
  EXPECT_EQ(ReadInt(&P[Loop + 9]), kInfiniteMax);
  // The distance back is stored as a positive number and subtracted: 34 - 23 = 11, where the body
  // begins.
  EXPECT_EQ(Loop - size_t(ReadInt(&P[Loop + 13])), size_t(1 + 5 + 5));  // the OPEN node
}

TEST(TRegExpr, SearchShortcutsOfTheCompiledProgram) {
  // StartChar is -1 when no single character is certain to begin a match. FirstChars is the wider
  // set of characters a match can begin with.
  struct Row {
    const char* Expr;
    int StartChar;
    bool Anchored;
    const char* Must;
    std::string FirstChars;  // members of the first-character set ("*" all)
  };
  // An optional beginning widens the set and leaves StartChar open: a*bcd may begin with a or b,
  // but "bcd" must occur. An alternative that lacks the text rules it out, so [0-2]x|y has no
  // Must. For (?i)k both cases are in the set. x*$ can match at the very end, and its set holds
  // the zero character besides x.
  const std::vector<Row> Rows = {
      {"abc", 'a', false, "", "a"},          {"^abc", -1, true, "", "a"},
      {"a*bcd", -1, false, "bcd", "ab"},     {".*xyz", -1, false, "xyz", "*"},
      {"[0-2]x|y", -1, false, "", "012y"},   {"(?i)k", -1, false, "", "Kk"},
      {"\\d+", -1, false, "", "0123456789"}, {"a?b", -1, false, "b", "ab"},
      {"(ab){0,2}c", -1, false, "c", "ac"},  {"x*$", -1, false, "", std::string("\0x", 2)},
  };
  TRegExpr R;
  for (const auto& Row : Rows) {
    R.SetExpressionText(Row.Expr);
    R.CompileExpression();
    const auto& C = R.GetCompiled();
    EXPECT_EQ(C.StartChar, Row.StartChar) << Row.Expr;
    EXPECT_EQ(C.Anchored, Row.Anchored) << Row.Expr;
    EXPECT_EQ(C.Must, Row.Must) << Row.Expr;
    // Collected in ascending order of character code, so the expected strings must be sorted the
    // same way: "Kk", not "kK".
    std::string Members;
    for (int Ch = 0; Ch < 256; ++Ch)
      if (C.FirstChars.Has(uint8_t(Ch))) Members.push_back(char(Ch));
    if (Row.FirstChars == "*")
      EXPECT_EQ(Members.size(), 256u) << Row.Expr;
    else
      EXPECT_EQ(Members, Row.FirstChars) << Row.Expr;
  }
}

TEST(TRegExpr, PathologicalExpressionsEndInAnErrorInsteadOfHanging) {
  TRegExpr R;
  R.SetStepLimit(2'000'000);
  // Forty letters can be divided among the rounds of (a+)+ in 2^39 ways, far beyond two million
  // steps, so a search that tries them one by one has to hit the limit.
  const std::string Run(40, 'a');
  struct Row {
    const char* Expr;
    std::string Input;
  };
  // The last letter is present (so the search cannot be skipped) but out of reach.
  const std::vector<Row> Rows = {
      {"(a+)+b", Run + "!b"},
      {"(a|aa)+c", Run + "!c"},
      {"(a|a)+b", Run + "!b"},
      {"((a+)(a+))+b", Run + "!b"},
  };
  for (const auto& Row : Rows) {
    R.SetExpressionText(Row.Expr);
    try {
      R.ExecInput(Row.Input);
      ADD_FAILURE() << Row.Expr << " finished within the budget";
    } catch (const ERegExpr& E) {
      // Running out of steps is an error of its own and not "no match", since the engine has not
      // found out whether there is one.
      EXPECT_EQ(E.ErrorCode, kErrStepLimit) << Row.Expr;
      EXPECT_NE(E.Message().find("step limit"), std::string::npos);
    }
  }
  // The same expressions still find their matches when there is one.
  R.SetExpressionText("(a+)+b");
  // The limit is still set. Here the first greedy attempt succeeds, so few steps are needed, and
  // the match is the 40 letters plus b.
  EXPECT_TRUE(R.ExecInput(Run + "b"));
  EXPECT_EQ(R.GetMatchLen(0), 41);
}

TEST(TRegExpr, LongLinesDoNotExhaustTheStack) {
  TRegExpr R;
  // An engine that called itself once per repetition would need up to 300,000 nested calls for
  // this line.
  const std::string Long = std::string(300000, 'a') + "b";
  struct Row {
    const char* Expr;
    int32_t Len;
  };
  const std::vector<Row> Rows = {
      {"(a|c)*b", 300001},                                // one choice frame per repetition of a group
      {"(a)+b", 300001},          {"(aa|a)*?b", 300001},  // counted non-greedy loop
      {"(a){1,400000}b", 300001}, {"(?-s)(.)*b", 300001},
  };
  for (const auto& Row : Rows) {
    R.SetExpressionText(Row.Expr);
    ASSERT_TRUE(R.ExecInput(Long)) << Row.Expr;
    EXPECT_EQ(R.GetMatchLen(0), Row.Len) << Row.Expr;
  }
  // The backtrack stack is bounded too.
  R.SetStackLimit(1000);
  R.SetExpressionText("(a|c)*b");
  try {
    R.ExecInput(Long);
    ADD_FAILURE();
  } catch (const ERegExpr& E) {
    EXPECT_EQ(E.ErrorCode, kErrStackLimit);
  }
}

TEST(TRegExpr, ExpressionAndPairedSeparatorStateChanges) {
  TRegExpr R;
  EXPECT_EQ(R.GetExpression(), "");
  R.SetExpressionText("ab");
  R.CompileExpression();
  EXPECT_TRUE(R.IsCompiled());
  // Keeping the program for an unchanged text lets callers set the expression before each search
  // without paying for a new compilation.
  R.SetExpressionText("ab");  // the same text keeps the program
  EXPECT_TRUE(R.IsCompiled());
  R.SetExpressionText("abc");
  EXPECT_FALSE(R.IsCompiled());
  R.CompileExpression();
  R.SetLinePairedSeparator("\r\n");  // unchanged
  EXPECT_TRUE(R.IsCompiled());
  // A changed separator makes the existing program invalid, while setting the value already in
  // force, as above, does not.
  R.SetLinePairedSeparator("");
  EXPECT_FALSE(R.IsCompiled());
  // A failed compilation leaves no program; a later good text compiles again.
  R.SetExpressionText("(");
  EXPECT_THROW(R.ExecInput("x"), ERegExpr);
  EXPECT_FALSE(R.IsCompiled());
  R.SetExpressionText("x");
  EXPECT_TRUE(R.ExecInput("x"));
}

TEST(TRegExpr, CustomCaseInversionAndWordCharacters) {
  TRegExpr R;
  // Treat only x and X as a case pair.
  R.SetInvertCase([](char C) -> char { return C == 'x' ? 'X' : C == 'X' ? 'x' : C; });
  R.SetModifierByIndex(1, true);
  EXPECT_EQ(FirstMatch(R, "ax", "AX aX"), "4,2");
  // Null restores the built-in conversion. The next search uses the same expression text as the
  // last one, so the change has to take effect without a new text.
  R.SetInvertCase(nullptr);
  EXPECT_EQ(FirstMatch(R, "ax", "AX aX"), "1,2");
  // Replaces the set behind \w and \b. The digit 1 and the letter c are now outside it, so \w+
  // takes just "ab".
  R.SetWordChars("ab");
  EXPECT_EQ(FirstMatch(R, "\\w+", "cab1"), "2,2");
  // Neither x nor c is a word character here, so there is no boundary between them at 2; the one
  // between a and c makes 5 the match.
  EXPECT_EQ(FirstMatch(R, "\\bc", "xc ac"), "5,1");
}

TEST(TRegExpr, RequiredLiteralSkipsLinesWithoutIt) {
  struct Row {
    const char* Expr;
    const char* Required;
  };
  // Required is literal text that a match must contain. Where several parts qualify, these rows
  // expect the longer one (yz, not x), or the later of equal ones (cd, not ab). With alternatives
  // of which either may match, or with i on, none is kept.
  const std::vector<Row> Rows = {
      {"[0-9]+px", "px"}, {"x(a|b)yz", "yz"}, {"(ab)+cd", "cd"}, {"a|bc", ""}, {"(?i)abc", ""}, {"a*bcd", "bcd"},
  };
  TRegExpr R;
  for (const auto& Row : Rows) {
    R.SetExpressionText(Row.Expr);
    R.CompileExpression();
    EXPECT_EQ(R.GetCompiled().Required, Row.Required) << Row.Expr;
  }
  // The literal's last known place is kept per input; a new input starts over.
  R.SetExpressionText("\\d+px");
  EXPECT_EQ(AllMatches(R, "\\d+px", "1px 22 3px 4"), (std::vector<std::string>{"1:1px", "8:3px"}));
  // Without "px" in the input the answer is no. The next input does contain it, so that result
  // must not carry over.
  EXPECT_FALSE(R.ExecInput("12 34"));
  EXPECT_TRUE(R.ExecInput("12 34px"));
  EXPECT_EQ(R.GetMatchPos(0), 4);
}

TEST(TRegExpr, RepeatedGroupsThatMatchNothingThroughABackReferenceStop) {
  TRegExpr R;
  // Each row's group can match empty only through a back reference; a repetition of it
  // stops at a round that consumed nothing, and the match is found at once.
  CheckTable(R, {
                    {"()(\\1)*x", "abx", 3, 1},
                    {"a(a?)(\\1)+", "aab", 1, 1},
                    {"()(\\1)*?x", "abx", 3, 1},
                    {"a(a?)(\\1)+?", "aab", 1, 1},
                    {"(a?)(\\1)*b", "aab", 1, 3},  // non-empty rounds still repeat
                });
  R.SetExpressionText("a(a?)(\\1)+");
  ASSERT_TRUE(R.ExecInput("aab"));
  EXPECT_EQ(R.GetMatch(1), "");
  // A low count proves that the empty round was taken about once and not repeated until some limit
  // stopped it.
  EXPECT_LT(R.GetStepCount(), 100);
  // Rounds that consume text go on as usual: after the first a come a, b, b and a, then c.
  R.SetExpressionText("(a)(\\1|b)*c");
  ASSERT_TRUE(R.ExecInput("aabbac"));
  EXPECT_EQ(R.GetMatch(0), "aabbac") << "rounds of \\1 and b alternate";
}

TEST(TRegExpr, BackReferenceComparisonsCountInTheStepBudget) {
  // An odd run: no split of it is \1\1, so every length of group 1 is compared before
  // the search moves on; at the second position the run splits evenly.
  const std::string Run(65537, 'a');
  TRegExpr R;
  // From position 1 the 65537 letters cannot be split into two equal halves. From position 2 there
  // are 65536, so group 1 takes 32768 and \1 the rest.
  R.SetExpressionText("(a+)\\1$");
  ASSERT_TRUE(R.ExecInput(Run));
  EXPECT_EQ(R.GetMatchPos(0), 2);
  EXPECT_EQ(R.GetMatchLen(0), 65536);
  // About 32768^2 / 2 bytes compared, at one step per 16: far more than the nodes visited.
  EXPECT_GT(R.GetStepCount(), 20'000'000);
  // The same search that just succeeded must now fail with the step error, so long comparisons
  // cannot slip past the budget.
  R.SetStepLimit(1'000'000);
  try {
    R.ExecInput(Run);
    ADD_FAILURE() << "the comparisons were not counted";
  } catch (const ERegExpr& E) {
    EXPECT_EQ(E.ErrorCode, kErrStepLimit);
  }
}

TEST(TRegExpr, HundredThousandAlternativesCompileAndMatch) {
  std::string Expr;
  // Builds w0z|w1z| and so on up to w99999z. The closing z matters: without it the earlier
  // alternative w9 would already match the start of w99999 and win.
  for (int I = 0; I < 100000; ++I) Expr += (I ? "|w" : "w") + std::to_string(I) + "z";
  TRegExpr R;
  R.SetExpressionText(Expr);
  R.CompileExpression();
  // The word sought is the last alternative, so the search has to get past the 99,999 before it.
  ASSERT_TRUE(R.ExecInput("xx w99999z yy"));
  EXPECT_EQ(R.GetMatchPos(0), 4);
  EXPECT_EQ(R.GetMatch(0), "w99999z");
}

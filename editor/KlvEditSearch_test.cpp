/*
 * Checks both search engines through their common interface. The plain engine is run on a table of
 * hand-counted positions and then compared with a slow reference search on random lines. The regex
 * engine is checked for positions, for replacements that depend on the surrounding line, and for
 * its errors. An engine keeps the matches of its last FindAll, so each test searches a line before
 * it asks for positions or calls GetReplacementAt.
 */
#include "editor/KlvEditSearch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEditRegexSearch.h"
#include "platform/win32_kernel.h"

namespace {

std::vector<int32_t> Positions(TKlvEditSearchCustom& S, std::string_view Line) {
  std::vector<int32_t> Out;
  const int32_t N = S.FindAll(Line);
  EXPECT_EQ(N, S.GetMatchCount());
  for (int32_t i = 0; i < N; ++i) Out.push_back(S.GetMatchPos(i));
  return Out;
}

// Non-overlapping matches by plain comparison, the reference for the shift-table search.
std::vector<int32_t> Naive(const std::string& Pat, const std::string& Text, bool Sensitive, bool Whole) {
  // C is a copy, so folding changes neither the pattern nor the text.
  auto Fold = [&](char C) {
    if (Sensitive) return C;
    CharLowerBuff(&C, 1);
    return C;
  };
  auto Delim = [](char C) { return C != '_' && !IsCharAlphaNumeric(C); };
  std::vector<int32_t> Out;
  size_t I = 0;
  // Written as a sum because Text.size() - Pat.size() would wrap around for a pattern longer than
  // the text.
  while (I + Pat.size() <= Text.size()) {
    bool Same = true;
    for (size_t k = 0; k < Pat.size() && Same; ++k) Same = Fold(Text[I + k]) == Fold(Pat[k]);
    if (Same && Whole) {
      const size_t E = I + Pat.size();
      Same = (I == 0 || Delim(Text[I - 1])) && (E == Text.size() || Delim(Text[E]));
    }
    if (Same) {
      Out.push_back(int32_t(I + 1));
      // A match is skipped whole, so "aa" in "aaaa" gives 1 and 3, not 2. A candidate refused by
      // the whole-word test moves on by one character only.
      I += Pat.size();
    } else {
      ++I;
    }
  }
  return Out;
}

}  // namespace

TEST(TKlvEditSearch, FindsNonOverlappingMatchesWithItsOptions) {
  struct Row {
    std::string Pattern;
    TKlvSearchOptions Options;
    std::string Line;
    std::vector<int32_t> Expected;
  };
  // Longer than 255 characters, so the shifts, up to 301 here, would not fit in a byte. In its row
  // the first copy fills positions 2 to 301 and ">" is 302, which puts the second at 303.
  const std::string Long300 = [] {
    std::string S;
    for (int i = 0; i < 300; ++i) S.push_back(char('a' + (i * 7) % 26));
    return S;
  }();
  // Positions count bytes, and Cp1251 gives one byte per Cyrillic letter: the second word after
  // "ПРИВЕТ, " starts at 9. The "abab" row needs the short step after a failed comparison: the
  // window ending at the fifth character fails, moves by 2 to the previous b of the pattern, and
  // finds the match at 4.
  const std::vector<Row> Rows = {
      {"abc", {}, "xABCyabc", {2, 6}},
      {"abc", {ssoMatchCase}, "xABCyabc", {6}},
      {"aa", {}, "aaaa", {1, 3}},
      {"cat", {ssoWholeWord}, "cat concat cat_x cat.", {1, 18}},
      {"cat", {}, "cat concat cat_x cat.", {1, 8, 12, 18}},
      {"ab", {ssoWholeWord}, "ab1 ab", {5}},
      {"abcd", {}, "abc", {}},
      {"abab", {}, "abaabab", {4}},
      {"ab", {}, "xxab", {3}},
      {"ab", {}, "xxa", {}},
      {"x", {}, std::string("a\0x\0x", 5), {3, 5}},
      {std::string("\0x", 2), {}, std::string("a\0x\0x", 5), {2, 4}},
      {Cp1251("привет"), {}, Cp1251("ПРИВЕТ, привет"), {1, 9}},
      {Cp1251("кот"), {ssoWholeWord}, Cp1251("кот котёнок кот"), {1, 13}},
      {Long300, {}, "<" + Long300 + ">" + Long300, {2, 303}},
  };
  // One engine serves all rows, so a shift or case table left over from the row before would show
  // as wrong positions.
  TKlvEditSearch S(nullptr);
  for (const auto& Row : Rows) {
    S.SetPattern(Row.Pattern);
    S.SetOptions(Row.Options);
    EXPECT_EQ(Positions(S, Row.Line), Row.Expected) << klv::classlib::Cp1251ToUtf8(Row.Pattern.substr(0, 20)) << " in "
                                                    << klv::classlib::Cp1251ToUtf8(Row.Line.substr(0, 40));
    EXPECT_EQ(S.GetMatchLength(7), int32_t(Row.Pattern.size()));
  }
  // The plain engine answers 0 for a bad index, where the regex engine raises EListError.
  EXPECT_EQ(S.GetMatchPos(-1), 0);
  EXPECT_EQ(S.GetMatchPos(99), 0);
  EXPECT_EQ(S.GetReplacement("found", "new"), "new");
}

TEST(TKlvEditSearch, AgreesWithPlainComparisonOnRandomLines) {
  // A fixed seed gives the same rounds in each run, so a failure can be repeated.
  std::mt19937 Rng(20261212);
  // Few characters make matches and near misses frequent. They include case pairs in both
  // alphabets, and the underscore and digit that count as parts of a word.
  const std::string Alphabet = "aAb_ 1" + Cp1251("яЯ");
  TKlvEditSearch S(nullptr);
  for (int Round = 0; Round < 3000; ++Round) {
    auto Make = [&](size_t Len) {
      std::string T;
      for (size_t i = 0; i < Len; ++i) T.push_back(Alphabet[Rng() % Alphabet.size()]);
      return T;
    };
    const std::string Pat = Make(1 + Rng() % 4);
    // Exactly sized heap buffer, so a read past the line's end shows under ASan.
    const std::string Text = Make(Rng() % 40);
    // A std::string has a readable terminator after its text, which would hide a read one byte too
    // far.
    std::vector<char> Buffer(Text.begin(), Text.end());
    const bool Sensitive = Rng() % 2, Whole = Rng() % 2;
    TKlvSearchOptions Opt;
    if (Sensitive) Opt.Include(ssoMatchCase);
    if (Whole) Opt.Include(ssoWholeWord);
    S.SetPattern(Pat);
    S.SetOptions(Opt);
    ASSERT_EQ(Positions(S, std::string_view(Buffer.data(), Buffer.size())), Naive(Pat, Text, Sensitive, Whole))
        << "pattern \"" << Pat << "\" text \"" << Text << "\" sensitive " << Sensitive << " whole " << Whole;
  }
}

TEST(TKlvEditSearch, EmptyPatternIsAnError) {
  TKlvEditSearch S(nullptr);
  try {
    // No pattern was set, so building the shift table raises before the line is looked at.
    S.FindAll("text");
    ADD_FAILURE() << "no error";
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Pattern is empty");
  }
  // The failed search left the shift table marked as not built, so the same engine works once it
  // has a pattern.
  S.SetPattern("t");
  EXPECT_EQ(S.FindAll("text"), 2);
  EXPECT_EQ(S.GetPattern(), "t");
}

TEST(TKlvEditRegexSearch, FindsMatchesAndBuildsReplacements) {
  TKlvEditRegexSearch S(nullptr);
  S.SetPattern("(\\d+)px");
  EXPECT_EQ(S.GetPattern(), "(\\d+)px");
  ASSERT_EQ(S.FindAll("a: 12px; b: 3px"), 2);
  EXPECT_EQ(S.GetMatchPos(0), 4);
  EXPECT_EQ(S.GetMatchLength(0), 4);
  EXPECT_EQ(S.GetMatchPos(1), 13);
  EXPECT_EQ(S.GetMatchLength(1), 3);
  // GetReplacement searches the text it is given, so it needs no earlier FindAll.
  EXPECT_EQ(S.GetReplacement("12px", "$1em"), "12em");
  // $0 and $& both stand for the whole match, and the backslash keeps $1 as plain text.
  EXPECT_EQ(S.GetReplacement("12px", "[$0|$&|\\$1]"), "[12px|12px|$1]");

  S.SetPattern("x*");
  // An empty match is found before each character and once more at the end of the line, so three
  // characters give four matches.
  EXPECT_EQ(Positions(S, "abc"), (std::vector<int32_t>{1, 2, 3, 4}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(S.GetMatchLength(i), 0);

  // With four matches, 4 is the first index past the end.
  for (int32_t Bad : {4, -1}) {
    try {
      S.GetMatchPos(Bad);
      ADD_FAILURE() << Bad;
    } catch (const EListError& E) {
      EXPECT_EQ(E.Message(), "List index out of bounds (" + std::to_string(Bad) + ")");
    }
    EXPECT_THROW(S.GetMatchLength(Bad), EListError);
  }
}

// Each match is found once and replaced once, its template filled from the match as it
// stands in its line.
TEST(TKlvEditRegexSearch, EachMatchIsReplacedOnceInTheContextOfItsLine) {
  TKlvEditRegexSearch S(nullptr);
  S.SetPattern("b*");
  // The matches are an empty one at 1, "bb" at 2 and an empty one at 5. The empty match at 4 is
  // refused because it directly follows "bb".
  ASSERT_EQ(S.FindAll("abbc"), 3);
  EXPECT_EQ(S.GetMatchPos(0), 1);
  EXPECT_EQ(S.GetMatchPos(1), 2);
  EXPECT_EQ(S.GetMatchLength(1), 2);
  EXPECT_EQ(S.GetMatchPos(2), 5);
  EXPECT_EQ(S.GetReplacementAt(1, "bb", "X"), "X");
  EXPECT_EQ(S.GetReplacement("bb", "X"), "X");  // not XX: the empty match at its end is no second match
  EXPECT_EQ(S.GetReplacement("", "X"), "X");

  struct Row {
    const char* Pattern;
    const char* Line;
    int32_t Index;
    const char* Template;
    const char* Result;
  };
  // The found text alone would give other results: for "(b*|c)" a search in "c" first finds the
  // empty match, and the replacement would be "{}c" instead of "{c}".
  const Row Rows[] = {
      {"x\\B", "xy", 0, "[$&]", "[x]"},          // alone, x ends a word and \B fails
      {"(\\w)\\b", "ab cd", 1, "<$1>", "<d>"},   // the group of the second match
      {"^(\\w+)", "one two", 0, "$1!", "one!"},  // anchored at the line start
      {"(b*|c)", "abc", 2, "{$1}", "{c}"},       // right after a match: the non-empty branch
      {"(\\d+)px", "a: 12px; b: 3px", 1, "$1em", "3em"},
  };
  for (const Row& R : Rows) {
    S.SetPattern(R.Pattern);
    // Stops the test if the match is absent, since reading its position would raise EListError.
    ASSERT_GT(S.FindAll(R.Line), R.Index) << R.Pattern;
    const std::string Found =
        std::string(R.Line).substr(size_t(S.GetMatchPos(R.Index) - 1), size_t(S.GetMatchLength(R.Index)));
    EXPECT_EQ(S.GetReplacementAt(R.Index, Found, R.Template), R.Result) << R.Pattern << " in " << R.Line;
  }
  // The plain engine replaces by the text as it stands.
  TKlvEditSearch P(nullptr);
  P.SetPattern("a");
  ASSERT_EQ(P.FindAll("banana"), 3);
  EXPECT_EQ(P.GetReplacementAt(2, "a", "$1"), "$1");
}

TEST(TKlvEditRegexSearch, MatchCaseOptionAndErrors) {
  TKlvEditRegexSearch S(nullptr);
  S.SetPattern(Cp1251("ёж"));
  EXPECT_EQ(S.FindAll(Cp1251("ЁЖ ёж")), 1);  // case-sensitive until options say otherwise
  // An empty option set lacks ssoMatchCase, which turns the ignore-case modifier on.
  S.SetOptions({});
  EXPECT_EQ(S.FindAll(Cp1251("ЁЖ ёж")), 2);
  S.SetOptions({ssoMatchCase, ssoWholeWord});
  EXPECT_EQ(Positions(S, Cp1251("ЁЖ ёж")), (std::vector<int32_t>{4}));

  // Setting a malformed expression raises nothing; the error comes with the first search, so only
  // FindAll stands inside the try.
  S.SetPattern("(");
  try {
    S.FindAll("x");
    ADD_FAILURE();
  } catch (const ERegExpr& E) {
    EXPECT_EQ(E.ErrorCode, 103);
    EXPECT_EQ(E.Message(), "TRegExpr(comp): ParseReg Unmatched () (pos 1)");
  }
  // A search too complex for the line is an error the driver can show, not a hang.
  S.SetPattern("(a+)+b");
  // The nested repeats can split a run of 60 letters in about 2^59 ways before failing at "!". The
  // low limit ends the attempt quickly.
  S.RegExpr().SetStepLimit(100000);
  EXPECT_THROW(S.FindAll(std::string(60, 'a') + "!b"), ERegExpr);
  // A line with zero bytes is searched to its end.
  S.SetPattern("z");
  // The explicit length is needed because a string built from the bare literal would end at its
  // first zero byte.
  EXPECT_EQ(Positions(S, std::string("\0z\0z", 4)), (std::vector<int32_t>{2, 4}));
}

TEST(TKlvEditSearch, EnginesAreComponentsFreedByTheirOwner) {
  TComponent Owner(nullptr);
  // Neither engine is deleted here: the owner frees both when it goes out of scope.
  auto* Plain = new TKlvEditSearch(&Owner);
  auto* Regex = new TKlvEditRegexSearch(&Owner);
  EXPECT_EQ(Owner.GetComponentCount(), 2);
  EXPECT_EQ(Plain->ClassType()->ClassName(), "TKlvEditSearch");
  EXPECT_EQ(Regex->ClassType()->ClassName(), "TKlvEditRegexSearch");
  EXPECT_TRUE(Regex->InheritsFrom(TKlvEditSearchCustom::StaticClass()));
}

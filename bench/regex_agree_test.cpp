// Our engines against PCRE2 (and std::regex) on a fixture: for expressions inside the
// syntax all of them share, every engine must count the same matches.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "bench/regex_engines.h"
#include "editor/KlvEditRegexSearch.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"

namespace {

// The file is read once, on the first call, and kept for the life of the process. That lifetime
// matters because SplitLines returns views into this string. A file that can't be opened gives an
// empty string, not an error.
const std::string& Fixture() {
  static const std::string Data = [] {
    std::ifstream In(std::string(klv::testing::SourceDir()) + "/testdata/regex/mixed.txt", std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }();
  return Data;
}

// Pattern holds Windows-1251 bytes, as the Cp1251 rows show, so it is converted to UTF-8 when
// printed in a failure message.
struct Row {
  std::string Pattern;
  bool IgnoreCase;
  bool WithStd;  // std::regex shares this syntax too
};

// The rows without std use what ECMAScript lacks or defines differently. It has no inline (?i),
// and it lets a back reference to an unset group match empty text, where PCRE2 fails. With
// (\w)(\w)?\2 on "ab", ECMAScript would thus accept "a" and PCRE2 nothing.
std::vector<Row> Table() {
  return {
      {"class", false, true},
      {"CLASS", true, true},
      {"function", true, true},
      {Cp1251("поиск"), false, true},
      {Cp1251("страница|документ"), false, true},
      {"<(\\w+)[^>]*>[^<]*</\\1>", false, true},
      {"\\$[a-z]+\\[\\d+\\]", false, true},
      {"#[0-9a-f]{6}", false, true},
      {"\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}", false, true},
      {"^\\s*<", false, true},
      {"[.!?]$", false, true},
      {"\\b(\\w+) \\1\\b", false, true},
      {Cp1251("(\\S+) \\1"), false, true},
      {"\"[^\"]*\"", false, true},
      {"href=\"(.*?)\"", false, true},
      {"<[a-z]+.*?>", false, true},
      {"(a|e|i|o|u)+", false, true},
      {"[A-Z][a-z]+", false, true},
      {"(ab|cd)*x", false, true},
      {"\\d+px", false, true},
      {"x*", false, true},
      {"\\w+@?", true, true},
      {"(return|echo) [a-z$]+", false, true},
      {Cp1251("[\xc0-\xdf][\xe0-\xff]+"), false, false},
      {"(?i)SESSION", false, false},
      {"e{2,}", false, true},
      {"(\\w)\\1", false, true},
      {"(\\w)(\\w)?\\2", false, false},
  };
}

}  // namespace

TEST(RegexAgreement, KlvCountsWhatPcre2AndStdCount) {
  // Without this check a missing fixture would give zero lines, and all engines would agree on a
  // count of 0.
  ASSERT_FALSE(Fixture().empty());
  const auto Lines = klv::bench::SplitLines(Fixture());
  for (const Row& R : Table()) {
    const int64_t Klv = klv::bench::CountKlv(R.Pattern, Lines, R.IgnoreCase);
    EXPECT_EQ(Klv, klv::bench::CountPcre2(R.Pattern, Lines, R.IgnoreCase))
        << klv::classlib::Cp1251ToUtf8(R.Pattern) << (R.IgnoreCase ? " (-i)" : "");
    if (R.WithStd) {
      EXPECT_EQ(Klv, klv::bench::CountStd(R.Pattern, Lines, R.IgnoreCase))
          << klv::classlib::Cp1251ToUtf8(R.Pattern) << (R.IgnoreCase ? " (-i)" : "") << " std";
    }
  }
}

TEST(RegexAgreement, PlainEngineCountsWhatTheLiteralExpressionCounts) {
  const auto Lines = klv::bench::SplitLines(Fixture());
  for (const char* Literal : {"class", "div", "$", "."}) {
    for (bool IgnoreCase : {false, true}) {
      std::string Escaped;
      for (const char* P = Literal; *P; ++P) {
        // The dollar sign and the dot are operators in an expression, so they get a backslash to
        // stand for themselves: "$" becomes "\$", while "div" is unchanged. The loop ends before
        // the terminating zero, which strchr would otherwise find as well.
        if (std::strchr("$.", *P)) Escaped.push_back('\\');
        Escaped.push_back(*P);
      }
      EXPECT_EQ(klv::bench::CountPlain(Literal, Lines, IgnoreCase), klv::bench::CountKlv(Escaped, Lines, IgnoreCase))
          << Literal << " ignore case " << IgnoreCase;
    }
  }
  const std::string Ru = Cp1251("Поиск");
  EXPECT_EQ(klv::bench::CountPlain(Ru, Lines, true), klv::bench::CountKlv(Ru, Lines, true));
  // A strictly larger count shows that case folding works for Cyrillic letters too. It needs a
  // fixture that has the word in another case as well.
  EXPECT_GT(klv::bench::CountPlain(Ru, Lines, true), klv::bench::CountPlain(Ru, Lines, false));
}

TEST(RegexAgreement, SplitLinesDropsTheCarriageReturnBeforeLineFeed) {
  // Covers a CR dropped before LF, a lone CR kept inside a line, an empty line that still counts,
  // and a last line without LF. The views point into Text, so it must outlive Lines.
  const std::string Text = "a\r\nb\rc\n\nd";
  const auto Lines = klv::bench::SplitLines(Text);
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], "a");
  EXPECT_EQ(Lines[1], "b\rc");
  EXPECT_EQ(Lines[2], "");
  EXPECT_EQ(Lines[3], "d");
}

namespace {

// A random expression inside the syntax both engines share: literals, the dot,
// classes, groups, alternation, greedy and non-greedy quantifiers, counted loops,
// anchors, word boundaries, and back references to a group closed before them.
class ExprGen {
 public:
  explicit ExprGen(uint32_t Seed) : Rng(Seed) {}
  // The counters restart because group numbers are local to one expression. Depth 3 is the top
  // level. Each group lowers it by one and depth 0 opens no groups, so they nest at most three
  // deep.
  std::string Make() {
    Groups = 0;
    Closed = 0;
    return Alt(3);
  }

 private:
  std::mt19937 Rng;
  // Groups is the last group number given out. Closed is the highest number that a back reference
  // may name, 0 while there is none.
  int Groups = 0, Closed = 0;
  int Pick(int N) { return int(Rng() % uint32_t(N)); }

  std::string Alt(int Depth) {
    std::string S = Seq(Depth);
    while (Pick(4) == 0) S += "|" + Seq(Depth);
    return S;
  }
  // At least one piece is produced, so no branch of an alternation is left empty.
  std::string Seq(int Depth) {
    std::string S;
    const int N = 1 + Pick(3);
    for (int i = 0; i < N; ++i) S += Piece(Depth);
    return S;
  }
  std::string Piece(int Depth) {
    std::string A = Atom(Depth);
    // Anchors, word boundaries and back references go out without a quantifier. "\w" and "\s" pass
    // this test and can be repeated.
    if (A == "^" || A == "$" || A == "\\b" || A == "\\B" || (A[0] == '\\' && A[1] >= '1' && A[1] <= '9')) return A;
    static const char* Quant[] = {"",   "",   "",    "*",     "+",     "?",    "*?",
                                  "+?", "??", "{2}", "{1,2}", "{0,2}", "{2,}", "{1,3}?"};
    // The 14 must equal the number of entries in Quant; three of them are empty and leave the atom
    // single. After a two-letter atom the quantifier binds to the last letter, so "ab" with "*"
    // repeats just the b.
    return A + Quant[Pick(14)];
  }
  std::string Atom(int Depth) {
    // Values 7 to 9 open a group, three chances in ten. At depth 0 the pick stops at 6, which ends
    // the recursion.
    switch (Pick(Depth > 0 ? 10 : 7)) {
      case 0: return std::string(1, "abc"[Pick(3)]);
      case 1: return std::string(1, "ab "[Pick(3)]);
      case 2: return ".";
      case 3: return std::string(Pick(2) ? "[ab]" : Pick(2) ? "[^a]" : "[a-c ]");
      case 4: {
        static const char* Z[] = {"^", "$", "\\b", "\\B", "\\w", "\\s"};
        return Z[Pick(6)];
      }
      case 5:
        // Closed also counts groups from earlier branches of the alternation, so a reference may
        // name a group that took no part in the match. Both engines must treat that alike.
        if (Closed > 0 && Depth == 3) return "\\" + std::to_string(1 + Pick(Closed));
        return "a";
      case 6: return std::string(1, "abc"[Pick(3)]) + std::string(1, "abc"[Pick(3)]);
      default: {
        // Nine groups at most keep a back reference to one digit, the form that Piece recognizes.
        if (Groups >= 9) return "b";
        // The number is taken before the body is built, because groups are numbered by their
        // opening parenthesis. In "((ac)c)" the outer group is 1 and the inner 2, and Closed
        // becomes 2 when the outer one ends.
        ++Groups;
        const std::string Body = Alt(Depth - 1);
        // A group that can match the empty string cannot be repeated here; make it
        // non-empty by a trailing letter.
        const std::string G = "(" + Body + "c)";
        if (Depth == 3) Closed = Groups;  // top-level groups may be referred to
        return G;
      }
    }
  }
};

// Byte offsets from 0 with the end exclusive, for the whole match and for group 1. An unset group
// is -1, -1, which keeps it distinct from a group that matched empty text.
struct Span {
  int64_t Start, End, G1Start, G1End;
  bool operator==(const Span&) const = default;
};

// TRegExpr counts positions from 1, so they are shifted to PCRE2's base: position 3 with length 2
// becomes 2 to 4. The list stops at 100 matches, the same limit as in Pcre2Spans, so that cut
// lists still compare equal.
std::vector<Span> KlvSpans(TRegExpr& R, const std::string& Input) {
  std::vector<Span> Out;
  if (R.ExecInput(Input)) {
    do {
      const int32_t P1 = R.GetMatchPos(1);
      Out.push_back({R.GetMatchPos(0) - 1, R.GetMatchPos(0) - 1 + R.GetMatchLen(0), P1 < 0 ? -1 : P1 - 1,
                     P1 < 0 ? -1 : P1 - 1 + R.GetMatchLen(1)});
    } while (Out.size() < 100 && R.ExecNext());
  }
  return Out;
}

std::vector<Span> Pcre2Spans(pcre2_code* Code, pcre2_match_data* Md, const std::string& Input) {
  std::vector<Span> Out;
  PCRE2_SIZE Off = 0;
  // An offset equal to the size is still searched, since an empty match can stand at the end of
  // the input.
  while (Off <= Input.size() && Out.size() < 100) {
    const int Rc = pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(Input.data()), Input.size(), Off, 0, Md, nullptr);
    if (Rc < 0) break;
    const PCRE2_SIZE* V = pcre2_get_ovector_pointer(Md);
    // The return code is one more than the highest group that was set. Group 1 can still be unset
    // when a later group matched, hence the second test.
    const bool G1 = Rc > 1 && V[2] != PCRE2_UNSET;
    Out.push_back({int64_t(V[0]), int64_t(V[1]), G1 ? int64_t(V[2]) : -1, G1 ? int64_t(V[3]) : -1});
    // After an empty match the search moves one byte on, or it would find the same place again.
    // "x*" on "ab" matches at 0, 1 and 2, and offset 3 ends the loop.
    Off = V[1] == V[0] ? V[1] + 1 : V[1];
  }
  return Out;
}

}  // namespace

namespace {

// Returns how many pairs of match lists were compared, at most 3000 * 5, so the caller can tell
// that refusals did not empty the test. Inputs come from a second generator, so drawing them does
// not change the series of expressions.
int CompareRandom(uint32_t Seed, bool IgnoreCase) {
  ExprGen Gen(Seed);
  std::mt19937 Rng(Seed + 1);
  int Compared = 0;
  for (int Round = 0; Round < 3000; ++Round) {
    const std::string Expr = Gen.Make();
    TRegExpr R;
    R.SetModifierByIndex(1, IgnoreCase);
    R.SetExpressionText(Expr);
    try {
      R.CompileExpression();
    } catch (const ERegExpr& E) {
      // Only the classic refusals: a repeated operand that could be empty.
      EXPECT_EQ(E.ErrorCode, 106) << Expr << ": " << E.Message();
      if (E.ErrorCode != 106) return Compared;
      // A refusal is expected now and then: a group such as "(^|ac)" can match empty text and may
      // then get a quantifier.
      continue;
    }
    int Err = 0;
    PCRE2_SIZE ErrOff = 0;
    pcre2_code* Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Expr.data()), Expr.size(),
                                     PCRE2_DOTALL | (IgnoreCase ? PCRE2_CASELESS : 0), &Err, &ErrOff, nullptr);
    EXPECT_NE(Code, nullptr) << Expr;
    // EXPECT_NE records the failure but does not stop, so the null code must be kept from the
    // calls below.
    if (!Code) return Compared;
    pcre2_match_data* Md = pcre2_match_data_create_from_pattern(Code, nullptr);
    for (int k = 0; k < 5; ++k) {
      std::string Input;
      // Lengths run from 0 to 11, so the empty input is tried too.
      const size_t Len = Rng() % 12;
      const char* Alphabet = IgnoreCase ? "abcAC " : "abc  ";
      for (size_t i = 0; i < Len; ++i) Input.push_back(Alphabet[Rng() % 5]);
      const auto A = KlvSpans(R, Input);
      const auto B = Pcre2Spans(Code, Md, Input);
      // The first matches are printed when both lists have one; indexing an empty list would be
      // out of range.
      EXPECT_TRUE(A == B) << "expression " << Expr << " on \"" << Input << "\": klv " << A.size() << " matches, pcre2 "
                          << B.size()
                          << (A.empty() || B.empty()
                                  ? std::string()
                                  : " first " + std::to_string(A[0].Start) + "-" + std::to_string(A[0].End) + "/" +
                                        std::to_string(A[0].G1Start) + "-" + std::to_string(A[0].G1End) + " vs " +
                                        std::to_string(B[0].Start) + "-" + std::to_string(B[0].End) + "/" +
                                        std::to_string(B[0].G1Start) + "-" + std::to_string(B[0].G1End));
      ++Compared;
    }
    pcre2_match_data_free(Md);
    pcre2_code_free(Code);
    // One failing expression ends the run after its PCRE2 objects are freed.
    if (::testing::Test::HasFailure()) break;
  }
  return Compared;
}

}  // namespace

TEST(RegexAgreement, RandomExpressionsFindTheSameMatchesAndGroupsAsPcre2) {
  EXPECT_GT(CompareRandom(1251, false), 5000);
}

TEST(RegexAgreement, RandomCaseInsensitiveExpressionsAgreeWithPcre2) { EXPECT_GT(CompareRandom(866, true), 5000); }

namespace {

// Replace-all of one line the way sed's s///g takes matches, with PCRE2 finding them:
// after the first match each search starts where the last match ended and may not take
// an empty match right there. Each match becomes "<" + the match + "|" + group 1 + ">".
std::string Pcre2ReplaceAll(pcre2_code* Code, pcre2_match_data* Md, std::string_view Input) {
  std::string Out;
  // Off is where the next search starts, Copy the first input byte not yet written to Out.
  PCRE2_SIZE Off = 0, Copy = 0;
  uint32_t Flags = 0;
  while (Off <= Input.size()) {
    const int Rc = pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(Input.data()), Input.size(), Off, Flags, Md, nullptr);
    if (Rc < 0) break;
    const PCRE2_SIZE* V = pcre2_get_ovector_pointer(Md);
    Out.append(Input.substr(Copy, V[0] - Copy));
    Out += "<" + std::string(Input.substr(V[0], V[1] - V[0])) + "|";
    if (Rc > 1 && V[2] != PCRE2_UNSET) Out.append(Input.substr(V[2], V[3] - V[2]));
    Out += ">";
    Copy = Off = V[1];
    // Bars an empty match at the new start, which also keeps the loop moving. "b*" on "abbc" takes
    // the empty text at 0, "bb" at 1 and the empty text at 4, but none at 3 where "bb" ended,
    // giving "<|>a<bb|>c<|>".
    Flags = PCRE2_NOTEMPTY_ATSTART;
  }
  Out.append(Input.substr(Copy));
  return Out;
}

// Must produce the same text that Pcre2ReplaceAll builds by hand, so the two change together.
constexpr const char* kTemplate = "<$&|$1>";

// The same through the search engine of the edit control, as its replace-all does: all
// matches of the line, each replaced by its own replacement.
std::string EngineReplaceAll(TKlvEditRegexSearch& S, std::string_view Input) {
  const int32_t N = S.FindAll(Input);
  std::string Out;
  // Copy counts from 1 like the engine's positions, hence the -1 in each substr. After a match
  // that reaches the end of the line it is size + 1, and the last substr yields an empty string.
  int32_t Copy = 1;
  for (int32_t I = 0; I < N; ++I) {
    const int32_t Pos = S.GetMatchPos(I), Len = S.GetMatchLength(I);
    Out.append(Input.substr(size_t(Copy - 1), size_t(Pos - Copy)));
    Out += S.GetReplacementAt(I, std::string(Input.substr(size_t(Pos - 1), size_t(Len))), kTemplate);
    Copy = Pos + Len;
  }
  Out.append(Input.substr(size_t(Copy - 1)));
  return Out;
}

// Holds one expression in all three engines. Check may be called only after Set has returned true,
// because a refused Set leaves the engines with different expressions. The PCRE2 objects belong to
// this struct and are replaced by the next successful Set.
struct ReplaceCompare {
  TRegExpr R;
  TKlvEditRegexSearch S{nullptr};
  pcre2_code* Code = nullptr;
  pcre2_match_data* Md = nullptr;
  // False when ours refuses the expression (an operand that could be empty, repeated).
  bool Set(const std::string& Expr, bool IgnoreCase) {
    R.SetModifierByIndex(1, IgnoreCase);
    R.SetExpressionText(Expr);
    S.SetPattern(Expr);
    // The option has the opposite sense of the modifier above: it is given when case matters.
    S.SetOptions(IgnoreCase ? TKlvSearchOptions{} : TKlvSearchOptions{ssoMatchCase});
    try {
      R.CompileExpression();
    } catch (const ERegExpr& E) {
      EXPECT_EQ(E.ErrorCode, 106) << Expr << ": " << E.Message();
      return false;
    }
    Free();
    int Err = 0;
    PCRE2_SIZE ErrOff = 0;
    Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Expr.data()), Expr.size(),
                         PCRE2_DOTALL | (IgnoreCase ? PCRE2_CASELESS : 0), &Err, &ErrOff, nullptr);
    EXPECT_NE(Code, nullptr) << Expr;
    if (!Code) return false;
    Md = pcre2_match_data_create_from_pattern(Code, nullptr);
    return true;
  }
  // Compares the three on one line; true when they agree.
  bool Check(const std::string& Expr, std::string_view Line) {
    const std::string Peer = Pcre2ReplaceAll(Code, Md, Line);
    const std::string Ours = R.Replace(Line, kTemplate, true);
    const std::string Engine = EngineReplaceAll(S, Line);
    EXPECT_EQ(Ours, Peer) << "TRegExpr.Replace, expression " << Expr << " on \"" << Line << "\"";
    EXPECT_EQ(Engine, Peer) << "search engine, expression " << Expr << " on \"" << Line << "\"";
    return Ours == Peer && Engine == Peer;
  }
  void Free() {
    if (Md) pcre2_match_data_free(Md);
    if (Code) pcre2_code_free(Code);
    // Cleared pointers make a second Free harmless, as when a Set that failed to compile is
    // followed by the destructor.
    Md = nullptr;
    Code = nullptr;
  }
  ~ReplaceCompare() { Free(); }
};

}  // namespace

// Expressions that match empty texts beside other matches, and the fixture's patterns,
// on the fixture's lines and on short subjects.
TEST(RegexAgreement, ReplaceAllReplacesWhatPcre2FindsUnderTheSedRule) {
  const auto Lines = klv::bench::SplitLines(Fixture());
  std::vector<Row> Rows = Table();
  // The std flag is false here just to fill the field; this test does not read it.
  for (const char* Extra : {"b*", "x*", "(an)*", "c?", "\\b", "\\B", "^", "$", "a*$", "[0-9]*", ".*", "b*|c", "(x|)",
                            "\\s*", "(\\w*)", "<[^>]*>|", "[aeiou]*?"})
    Rows.push_back({Extra, false, false});
  const char* Subjects[] = {"abbc", "banana", "", "a1b22c", "ab cd", "  x  ", "<p>a</p>", "aaa bbb"};
  ReplaceCompare C;
  int Compared = 0;
  for (const Row& R : Rows) {
    if (!C.Set(R.Pattern, R.IgnoreCase)) continue;
    for (std::string_view L : Lines) {
      // The first mismatch ends the lines for this expression, which keeps the output short; the
      // short subjects are still tried.
      if (!C.Check(R.Pattern, L)) break;
      ++Compared;
    }
    for (const char* L : Subjects) {
      if (!C.Check(R.Pattern, L)) break;
      ++Compared;
    }
  }
  EXPECT_GT(Compared, 1000);
}

TEST(RegexAgreement, RandomReplaceAllAgreesWithPcre2UnderTheSedRule) {
  int Compared = 0;
  for (uint32_t Seed : {22u, 1251u}) {
    ExprGen Gen(Seed);
    std::mt19937 Rng(Seed + 7);
    ReplaceCompare C;
    for (int Round = 0; Round < 2000 && !::testing::Test::HasFailure(); ++Round) {
      const std::string Expr = Gen.Make();
      // Every third expression is run without regard to case, starting with the first.
      const bool IgnoreCase = Round % 3 == 0;
      if (!C.Set(Expr, IgnoreCase)) continue;
      for (int k = 0; k < 5; ++k) {
        std::string Input;
        const size_t Len = Rng() % 12;
        for (size_t i = 0; i < Len; ++i) Input.push_back("abcA  "[Rng() % 6]);
        if (!C.Check(Expr, Input)) break;
        ++Compared;
      }
    }
  }
  // Both seeds together allow at most 2 * 2000 * 5 = 20000 comparisons, so more than half must
  // really take place.
  EXPECT_GT(Compared, 10000);
}

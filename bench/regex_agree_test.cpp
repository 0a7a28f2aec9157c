// Our engines against PCRE2 (and std::regex) on a fixture: for expressions inside the
// syntax all of them share, every engine must count the same matches.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "bench/regex_engines.h"
#include "classlib/SysUtils.h"

namespace {

const std::string& Fixture() {
  static const std::string Data = [] {
    std::ifstream In(std::string(KLV_SOURCE_DIR) + "/testdata/regex/mixed.txt", std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }();
  return Data;
}

struct Row {
  std::string Pattern;
  bool IgnoreCase;
  bool WithStd;  // std::regex shares this syntax too
};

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
        if (std::strchr("$.", *P)) Escaped.push_back('\\');
        Escaped.push_back(*P);
      }
      EXPECT_EQ(klv::bench::CountPlain(Literal, Lines, IgnoreCase),
                klv::bench::CountKlv(Escaped, Lines, IgnoreCase))
          << Literal << " ignore case " << IgnoreCase;
    }
  }
  const std::string Ru = Cp1251("Поиск");
  EXPECT_EQ(klv::bench::CountPlain(Ru, Lines, true), klv::bench::CountKlv(Ru, Lines, true));
  EXPECT_GT(klv::bench::CountPlain(Ru, Lines, true), klv::bench::CountPlain(Ru, Lines, false));
}

TEST(RegexAgreement, SplitLinesDropsTheCarriageReturnBeforeLineFeed) {
  const std::string Text = "a\r\nb\rc\n\nd";
  const auto Lines = klv::bench::SplitLines(Text);
  ASSERT_EQ(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], "a");
  EXPECT_EQ(Lines[1], "b\rc");
  EXPECT_EQ(Lines[2], "");
  EXPECT_EQ(Lines[3], "d");
}

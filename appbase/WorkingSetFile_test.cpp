// The working-set file: lines read from the right, written back as they were read.
#include "appbase/WorkingSetFile.h"

#include <gtest/gtest.h>

#include "platform/CodePages.h"

namespace {

using Enc = klv::platform::TTextFileEncoding;

TEST(WorkingSetFile, LinesAreReadFromTheRight) {
  const struct {
    const char* Line;
    TWorkingSetEntry Want;
  } Cases[] = {
      {"/site/index.html|120|5", {"/site/index.html", 120, 5}},
      {"/site/a|b|c.html|7|0", {"/site/a|b|c.html", 7, 0}},  // "|" inside the path
      {"/site/index.html", {"/site/index.html", 0, 0}},      // no selection fields
      {"/site/index.html|9", {"/site/index.html", 9, 0}},
      {"/site/index.html|x|y", {"/site/index.html", 0, 0}},  // not numbers
      {"/site/index.html||", {"/site/index.html", 0, 0}},
      {"/site/index.html|-4|3", {"/site/index.html", 0, 3}},           // negative
      {"/site/index.html|99999999999|1", {"/site/index.html", 0, 1}},  // past 32 bits
      {"  /site/my file.html | 12 | 3 ", {"/site/my file.html", 12, 3}},
      // The file's encoding after the selection; lines without it know none.
      {"/site/ru.php|120|5|utf8", {"/site/ru.php", 120, 5, Enc::Utf8}},
      {"/site/a|b.php|1|2| utf8bom ", {"/site/a|b.php", 1, 2, Enc::Utf8Bom}},
      {"/site/cp.php|0|0|bytes", {"/site/cp.php", 0, 0, Enc::Bytes}},
      {"/site/utf8|3|4", {"/site/utf8", 3, 4}},
      {"/site/x.php|3|utf16", {"/site/x.php", 3, 0}},  // no encoding of ours: a number field
      // After the two numbers, an encoding this version cannot read: kept for the report.
      {"/site/x.php|3|4|utf16", {"/site/x.php", 3, 4, std::nullopt, "utf16"}},
      {"/site/a|b.php|-1|4| utf-16 ", {"/site/a|b.php", 0, 4, std::nullopt, "utf-16"}},
      {"/site/x.php|3|4|", {"/site/x.php|3", 4, 0}},  // an empty last field: as before
      // The active document's line ends in "active", after the encoding when one is known.
      {"/site/front.php|4|1|utf8|active", {"/site/front.php", 4, 1, Enc::Utf8, "", true}},
      {"/site/front.php|4|1| active ", {"/site/front.php", 4, 1, std::nullopt, "", true}},
      {"/site/active|2|3", {"/site/active", 2, 3}},
      {"/site/a.php|active|5", {"/site/a.php", 0, 5}},  // only the last field marks
  };
  for (const auto& C : Cases) {
    TWorkingSetEntry E;
    ASSERT_TRUE(ParseWorkingSetLine(C.Line, E)) << C.Line;
    EXPECT_EQ(E, C.Want) << C.Line;
  }
  TWorkingSetEntry E;
  EXPECT_FALSE(ParseWorkingSetLine(" \t ", E));
  EXPECT_FALSE(ParseWorkingSetLine("", E));
}

TEST(WorkingSetFile, WrittenSetsReadBackWithCrLfAndPathsHoldingBars) {
  const std::vector<TWorkingSetEntry> Set = {
      {"/site/index.html", 0, 0}, {"/site/odd|name|1|2.txt", 40, 12}, {Cp1251("/сайт/страница.php"), 3, 1}};
  const std::string Text = FormatWorkingSet(Set);
  EXPECT_EQ(Text.substr(0, 20), "/site/index.html|0|0");
  EXPECT_EQ(Text.substr(20, 2), "\r\n");
  EXPECT_EQ(ParseWorkingSet(Text), Set);
}

TEST(WorkingSetFile, EncodingsAreWrittenWhenKnownAndReadBack) {
  const std::vector<TWorkingSetEntry> Set = {{"/site/ru.php", 1, 2, Enc::Utf8},
                                             {"/site/odd|utf8|3|4.php", 5, 6, Enc::Utf8Bom},
                                             {"/site/cp.php", 0, 0, Enc::Bytes},
                                             {"/site/old.php", 7, 8}};
  const std::string Text = FormatWorkingSet(Set);
  EXPECT_EQ(Text.substr(0, Text.find('\n') + 1), "/site/ru.php|1|2|utf8\r\n");
  EXPECT_NE(Text.find("/site/old.php|7|8\r\n"), std::string::npos) << "nothing known, nothing written";
  EXPECT_EQ(ParseWorkingSet(Text), Set);
}

TEST(WorkingSetFile, TheActiveEntryIsMarkedAndOlderFilesBringTheirFirstToTheFront) {
  const std::vector<TWorkingSetEntry> Set = {
      {"/site/a.php", 0, 0, Enc::Bytes}, {"/site/b.php", 1, 2, Enc::Utf8, "", true}, {"/site/c.php", 3, 4}};
  const std::string Text = FormatWorkingSet(Set);
  EXPECT_NE(Text.find("/site/b.php|1|2|utf8|active\r\n"), std::string::npos) << Text;
  EXPECT_EQ(Text.find("/site/a.php|0|0|bytes|"), std::string::npos) << "one line marked";
  EXPECT_EQ(ParseWorkingSet(Text), Set);
  EXPECT_EQ(ActiveWorkingSetEntry(ParseWorkingSet(Text)), 1u);
  EXPECT_EQ(ActiveWorkingSetEntry(ParseWorkingSet("/site/c.php|3|4\r\n/site/a.php|0|0\r\n")), 0u);
  EXPECT_EQ(ActiveWorkingSetEntry({}), 0u);
  // The first in front needs no mark: the file reads as before the mark existed.
  EXPECT_EQ(FormatWorkingSet({{"/site/a.php", 1, 2, Enc::Utf8, "", true}, {"/site/b.php", 0, 0}}),
            "/site/a.php|1|2|utf8\r\n/site/b.php|0|0\r\n");
}

TEST(WorkingSetFile, BlankLinesAndOtherBreaksAreAccepted) {
  const auto Got = ParseWorkingSet("\r\n/a|1|2\n\n/b|3|4\r/c\r\n  \r\n");
  const std::vector<TWorkingSetEntry> Want = {{"/a", 1, 2}, {"/b", 3, 4}, {"/c", 0, 0}};
  EXPECT_EQ(Got, Want);
  EXPECT_TRUE(ParseWorkingSet("").empty());
}

TEST(WorkingSetFile, SetNamesAllowOnlyTheirCharacters) {
  const struct {
    std::string Name;
    bool Valid;
  } Cases[] = {
      {"My set 2", true}, {Cp1251("Мой рабочий набор"), true},
      {"a-b_c!", true},   {Cp1251("Ёлка ёж"), true},
      {"", false},        {"   ", false},
      {"a.b", false},     {"a/b", false},
      {"a\\b", false},    {"tab\there", false},
      {"a|b", false},     {"semi;colon", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(IsValidSetName(C.Name), C.Valid) << C.Name;
}

}  // namespace

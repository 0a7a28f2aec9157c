/*
 * Checks how os-release text becomes a system label, and how a locale's UTF-8 thousands separator
 * becomes one code page character. Each table of case structs feeds a parameterized test. Two
 * plain tests add what the label table cannot show: single field values, and what the machine
 * running the tests reports about itself.
 */
#include <gtest/gtest.h>

#include "platform/SystemInfo.h"

namespace klv::platform {
namespace {

// Name becomes part of the test's name, so it must be unique in its table and hold only letters,
// digits and underscores.
struct LabelCase {
  const char* Name;
  const char* Text;
  const char* Label;
};

class OsReleaseLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(OsReleaseLabel, ReadsTheNameAPersonKnows) {
  EXPECT_EQ(OsLabelOf(ParseOsRelease(GetParam().Text)), GetParam().Label);
}

// The first six cases give the order of choice: PRETTY_NAME, NAME with VERSION_ID, NAME with
// VERSION, NAME alone, then Linux. A malformed line is dropped whole and the next still counts:
// the unclosed quote before Broken does not swallow NAME=Void.
INSTANTIATE_TEST_SUITE_P(
    Files, OsReleaseLabel,
    ::testing::Values(
        LabelCase{"PrettyNameQuoted",
                  "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                  "Debian GNU/Linux 12 (bookworm)"},
        LabelCase{"NameAndVersionId", "NAME=Fedora\nVERSION_ID=39\n", "Fedora 39"},
        LabelCase{"NameAndVersionWhenNoId", "NAME='Arch Linux'\nVERSION=rolling\n", "Arch Linux rolling"},
        LabelCase{"NameAlone", "NAME=Gentoo\n", "Gentoo"}, LabelCase{"NothingKnown", "ID=foo\n", "Linux"},
        LabelCase{"EmptyFile", "", "Linux"},
        LabelCase{"CommentsAndBlanksSkipped",
                  "# PRETTY_NAME=\"no\"\n\n  \nNAME=\"Alpine Linux\"\r\nVERSION_ID=3.19.1\r\n", "Alpine Linux 3.19.1"},
        LabelCase{"EscapesInDoubleQuotes", "PRETTY_NAME=\"My \\\"Best\\\" OS \\$HOME \\\\ x\"\n",
                  "My \"Best\" OS $HOME \\ x"},
        LabelCase{"UnclosedQuoteLineSkipped", "PRETTY_NAME=\"Broken\nNAME=Void\n", "Void"},
        LabelCase{"TextAfterClosingQuoteSkipped", "PRETTY_NAME=\"A\" B\nNAME=Void\n", "Void"},
        LabelCase{"BadKeySkipped", "pretty name=x\nNAME=Void\n", "Void"},
        LabelCase{"LaterKeyWins", "NAME=One\nNAME=Two\n", "Two"},
        LabelCase{"BlankPrettyNameFallsBack", "PRETTY_NAME=\"  \"\nNAME=Void\n", "Void"}),
    [](const ::testing::TestParamInfo<LabelCase>& Info) { return std::string(Info.param.Name); });

TEST(OsRelease, SingleQuotesKeepBackslashes) {
  const auto Fields = ParseOsRelease("NAME='a\\b'\nEMPTY=\n");
  EXPECT_EQ(Fields.at("NAME"), "a\\b");
  // EMPTY= stays in the result with an empty value instead of being dropped.
  EXPECT_EQ(Fields.at("EMPTY"), "");
}

TEST(OsRelease, RunningSystemGivesALabelAndAKernel) {
  EXPECT_FALSE(ReadOsLabel().empty());
  EXPECT_FALSE(KernelRelease().empty());
  // Machines differ, so only a floor is checked: 16 * 1024 * 1024 is 16777216 bytes.
  EXPECT_GT(PhysicalMemoryBytes(), uint64_t(16) * 1024 * 1024);
}

struct SepCase {
  const char* Name;
  const char* Utf8;
  char Expected;
};

class ThousandsSeparator : public ::testing::TestWithParam<SepCase> {};

TEST_P(ThousandsSeparator, BecomesOneWindows1251Character) {
  EXPECT_EQ(ThousandsSeparatorOf(GetParam().Utf8, '#'), GetParam().Expected);
}

// '#' is the fallback passed in, expected for an empty separator, for one the code page lacks and
// for two characters. The three-byte narrow space shares byte A0 with the ordinary no-break space.
INSTANTIATE_TEST_SUITE_P(Locales, ThousandsSeparator,
                         ::testing::Values(SepCase{"English", ",", ','}, SepCase{"German", ".", '.'},
                                           SepCase{"RussianNoBreakSpace", "\xC2\xA0", '\xA0'},
                                           SepCase{"FrenchNarrowNoBreakSpace", "\xE2\x80\xAF", '\xA0'},
                                           SepCase{"SwissApostrophe", "'", '\''},
                                           SepCase{"CLocaleGroupsWithNothing", "", '#'},
                                           SepCase{"NotInWindows1251", "\xE3\x80\x81", '#'},
                                           SepCase{"TwoCharacters", "ab", '#'}),
                         [](const ::testing::TestParamInfo<SepCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace klv::platform

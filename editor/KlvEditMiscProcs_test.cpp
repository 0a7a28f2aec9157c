/*
 * Checks the edit control's small helper functions against tables of inputs and expected results:
 * tab expansion, caret columns, character scans, line ends, character kinds and case folding. The
 * tab table goes through both converter forms, and a second test works out the column rule by
 * itself and compares sizes. Strings with NUL bytes carry the s suffix, since a plain literal
 * would end at the first NUL. The double-byte scans run in a fixture that installs a lead-byte
 * table and removes it again.
 */
#include "editor/KlvEditMiscProcs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Line at tab width Width must become Expanded, with HasTabs reported. Above width 1 the cells of
// a tab are filled with tab characters, so a, tab, b at width 4 becomes a, three tabs, b; at width
// 1 and below a tab becomes one blank.
struct TabCase {
  std::string Line;
  int32_t Width;
  std::string Expanded;
  bool HasTabs;
};

const TabCase kTabCases[] = {
    {"\tX", 4, "\t\t\t\tX", true},  // tab at column 0 fills four cells
    {"abc\tX", 4, "abc\tX", true},  // tab at column 3 fills one
    {"a\tb", 4, "a\t\t\tb", true},  // length 5
    {"a\tb", 3, "a\t\tb", true},    // division form
    {"\t\t", 3, "\t\t\t\t\t\t", true},
    {"ab\tc\td", 3, "ab\tc\t\td", true},
    {"\ta\t", 2, "\t\ta\t", true},
    {"ab\tc", 8, "ab\t\t\t\t\t\tc", true},
    {"abcdefg\t", 8, "abcdefg\t", true},
    {"a\tb", 1, "a b", true},  // width 1: one blank per tab
    {"\t\t", 0, "  ", true},
    {"x\t", -3, "x ", true},
    {"a\0\tb"s, 4, "a\0\t\tb"s, true},  // a NUL byte is a column like any other
    {"\0\0"s, 4, "\0\0"s, false},
    {"plain", 4, "plain", false},
    {"", 8, "", false},
    {"12345\t", 5, "12345\t\t\t\t\t", true},
};

TEST(TabConverters, ExpandEveryWidthForm) {
  for (const TabCase& C : kTabCases) {
    SCOPED_TRACE(testing::Message() << "width " << C.Width << " line size " << C.Line.size());
    // Starts as the opposite of the expected value, so a converter that leaves the flag unwritten
    // fails.
    bool HasTabs = !C.HasTabs;
    EXPECT_EQ(ChooseTabConverterEx(C.Width)(C.Line, C.Width, HasTabs), C.Expanded);
    EXPECT_EQ(HasTabs, C.HasTabs);
    EXPECT_EQ(ChooseTabConverter(C.Width)(C.Line, C.Width), C.Expanded);
    if (C.Width >= 1) {
      EXPECT_EQ(ExpandedLength(C.Line, C.Width), static_cast<int32_t>(C.Expanded.size()));
    }
  }
}

TEST(TabConverters, MaskAndDivisionFormsAgreeWithTheColumnRule) {
  // Every tab ends exactly on a multiple of the width, for widths that use either form.
  const std::string Lines[] = {"\t", "a\tbb\tccc\tdddd\t", "\t\tx\t\t", "abcdefghijklmnop\tq"};
  for (int32_t W : {2, 3, 4, 5, 6, 7, 8, 16, 256}) {
    for (const std::string& L : Lines) {
      const std::string E = ChooseTabConverter(W)(L, W);
      int32_t Col = 0;
      for (char C : L) {
        if (C == '\t') {
          // The step comes before the test, so a tab standing on a multiple still fills a whole
          // width: at width 4 a tab at column 1 goes to 4, and a second one there goes to 8.
          do ++Col;
          while (Col % W != 0);
        } else {
          ++Col;
        }
      }
      EXPECT_EQ(static_cast<int32_t>(E.size()), Col) << "width " << W;
      EXPECT_EQ(ExpandedLength(L, W), Col);
    }
  }
}

// In this table 1 and 131072 are expected false although both are powers of two; the powers
// expected true run from 2 to 65536.
TEST(TabConverters, ChoiceFollowsPowersOfTwo) {
  const struct {
    int32_t Value;
    bool Power;
  } Cases[] = {{-2, false}, {0, false}, {1, false},   {2, true},     {3, false},     {4, true},
               {6, false},  {8, true},  {1024, true}, {65536, true}, {65535, false}, {131072, false}};
  for (const auto& C : Cases) EXPECT_EQ(IsPowerOfTwo(C.Value), C.Power) << C.Value;
}

TEST(MiscProcs, MinMaxLetsLowWin) {
  EXPECT_EQ(MinMax(5, 1, 10), 5);
  EXPECT_EQ(MinMax(-4, 1, 10), 1);
  EXPECT_EQ(MinMax(11, 1, 10), 10);
  // Bounds the wrong way round: min(5, 1) is 1 and max(1, 10) is 10, so the low bound has the last
  // word.
  EXPECT_EQ(MinMax(5, 10, 1), 10);
  int32_t A = 3, B = 7;
  SwapInt(A, B);
  EXPECT_EQ(A, 7);
  EXPECT_EQ(B, 3);
}

TEST(MiscProcs, EarlierCoord) {
  EXPECT_EQ(EarlierCoord(BufferCoord(5, 1), BufferCoord(1, 2)), BufferCoord(5, 1));
  EXPECT_EQ(EarlierCoord(BufferCoord(1, 2), BufferCoord(5, 1)), BufferCoord(5, 1));
  EXPECT_EQ(EarlierCoord(BufferCoord(4, 3), BufferCoord(2, 3)), BufferCoord(2, 3));
  EXPECT_EQ(EarlierCoord(BufferCoord(2, 3), BufferCoord(4, 3)), BufferCoord(2, 3));
}

TEST(MiscProcs, FindFirstTab) {
  bool Has = true;
  EXPECT_EQ(FindFirstTab("", Has), 0);
  EXPECT_FALSE(Has);
  EXPECT_EQ(FindFirstTab("ab\0c\td"s, Has), 4);
  EXPECT_TRUE(Has);
}

// Index and Column count from 1. With a, tab, b at width 8 the tab fills columns 2 to 8, b stands
// in column 9, and index 4, one past the end, gives 10.
TEST(MiscProcs, CharIndexToCaretColumn) {
  const struct {
    int32_t Index, Width;
    std::string Line;
    int32_t Column;
  } Cases[] = {
      {2, 4, "\tX", 5},                                            // the character after a leading tab
      {0, 4, "\tX", 1},                                            // below 2
      {1, 4, "\tX", 1},    {5, 4, "ab", 5},                        // past the end of a line without tabs
      {3, 4, "ab\tc", 3},                                          // at the first tab
      {4, 4, "ab\tc", 5},  {5, 4, "ab\tc", 6},   {4, 4, "\t", 7},  // past the end: each missing position counts one
      {4, 1, "\t\t\t", 4}, {3, 3, "a\0\tb"s, 3}, {4, 3, "a\0\tb"s, 4}, {5, 3, "a\0\tb"s, 5}, {4, 8, "a\tb", 10},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(CharIndexToCaretColumn(C.Index, C.Width, C.Line), C.Column)
        << "index " << C.Index << " width " << C.Width;
}

// Positions count from 1 and 0 means not found. The start itself is included: from 4, the comma,
// both directions give 4, while from 5 the scans reach 6 and 4.
TEST(MiscProcs, ScansForCharactersWithoutDoubleByteMode) {
  const TKlvCharSet Seps(",;");
  const std::string L = "a\0b,c;"s;
  const struct {
    int32_t Start, Forward, Backward;
  } Cases[] = {{0, 0, 0}, {1, 4, 0}, {2, 4, 0}, {4, 4, 4}, {5, 6, 4}, {6, 6, 6}, {7, 0, 0}};
  for (const auto& C : Cases) {
    EXPECT_EQ(ScanForCharInSet(L, C.Start, Seps), C.Forward) << C.Start;
    EXPECT_EQ(ReverseScanForCharInSet(L, C.Start, Seps), C.Backward) << C.Start;
  }
  EXPECT_EQ(ScanForLeadByte("\x81\x82", 1), 0);
  EXPECT_EQ(ReverseScanForLeadByte("\x81\x82", 2), 0);
}

// The scans are handed the address of Lead, a member, so TearDown must clear it before the fixture
// is destroyed; otherwise later tests would scan with a dead table.
class DoubleByteScans : public testing::Test {
 protected:
  void SetUp() override {
    Lead.IncludeRange(0x81, 0x9F);
    klv::editor::SetLeadByteTable(&Lead);
  }
  void TearDown() override { klv::editor::SetLeadByteTable(nullptr); }
  TKlvCharSet Lead;
};

TEST_F(DoubleByteScans, NeverReportATrailByte) {
  const TKlvCharSet Comma(",");
  // Positions: 1 lead, 2 trail ',', 3 'a', 4 ','.
  const std::string L = "\x81,a,";
  EXPECT_EQ(ScanForCharInSet(L, 1, Comma), 4);
  EXPECT_EQ(ScanForCharInSet(L, 2, Comma), 4);  // started on the trail byte
  EXPECT_EQ(ReverseScanForCharInSet(L, 3, Comma), 0);
  EXPECT_EQ(ReverseScanForCharInSet(L, 4, Comma), 4);
  // A lead byte at the very end stops the scan.
  EXPECT_EQ(ScanForCharInSet("ab\x81", 1, TKlvCharSet("z")), 0);
  // A start on the last byte that is a trail byte gives 0.
  EXPECT_EQ(ScanForCharInSet("\x81,", 2, Comma), 0);
}

TEST_F(DoubleByteScans, FindLeadBytes) {
  const std::string L = "ab\x81,c\x82x";  // leads at 3 and 6
  EXPECT_EQ(ScanForLeadByte(L, 1), 3);
  EXPECT_EQ(ScanForLeadByte(L, 4), 6);  // 4 is a trail byte: moves on
  EXPECT_EQ(ScanForLeadByte(L, 7), 0);
  EXPECT_EQ(ScanForLeadByte(L, 8), 0);
  EXPECT_EQ(ReverseScanForLeadByte(L, 2), 0);
  EXPECT_EQ(ReverseScanForLeadByte(L, 5), 3);
  EXPECT_EQ(ReverseScanForLeadByte(L, 7), 6);
  // The byte after a lead is its trail even when it is a lead code itself.
  EXPECT_EQ(ReverseScanForLeadByte("\x81\x81x", 3), 1);
}

// Indexes count from 0. A carriage return or a line feed ends a line by itself, so a start at 5,
// the line feed of the pair, gives 5; with no line end left the result is the size, 9.
TEST(MiscProcs, FindLineEndPassesOverNulBytes) {
  const std::string T = "ab\0c\r\nd\ne"s;
  EXPECT_EQ(FindLineEnd(T), 4u);
  EXPECT_EQ(FindLineEnd(T, 5), 5u);
  EXPECT_EQ(FindLineEnd(T, 6), 7u);
  EXPECT_EQ(FindLineEnd(T, 8), T.size());
  EXPECT_EQ(FindLineEnd(""), 0u);
}

// The flags are judged in combination: 8 alone gives 9, with 64 it gives 2, and with 128 or 1 it
// gives 5. Adding 32768 to 64 or 128 changes nothing.
TEST(MiscProcs, CharKindOf) {
  const struct {
    uint16_t Flags;
    int32_t Kind;
  } Cases[] = {
      {8, 9},        {64, 1},        {64 | 32768, 1},  {64 | 8, 2},  {64 | 1024, 2}, {64 | 16, 3},
      {64 | 256, 0}, {128, 4},       {128 | 32768, 4}, {128 | 8, 5}, {1024, 5},      {128 | 16, 6},
      {128 | 32, 7}, {128 | 256, 8}, {0, 0},           {1, 0},       {8 | 1, 5},
  };
  for (const auto& C : Cases) EXPECT_EQ(CharKindOf(C.Flags), C.Kind) << C.Flags;
}

TEST(MiscProcs, AnsiCaseFoldCoversCyrillic) {
  EXPECT_TRUE(klv::editor::SameTextAnsi("Color", "cOLOR"));
  // The first four byte pairs lie 0x20 apart but the last, B8 and A8, only 0x10, so one fixed
  // offset would not fold them all.
  EXPECT_TRUE(klv::editor::SameTextAnsi("\xF6\xE2\xE5\xF2\xB8", "\xD6\xC2\xC5\xD2\xA8"));
  EXPECT_FALSE(klv::editor::SameTextAnsi("a\0b"s, "a\0c"s));
  EXPECT_FALSE(klv::editor::SameTextAnsi("ab", "abc"));
}

}  // namespace

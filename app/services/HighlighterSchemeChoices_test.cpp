// The key "HLSchemas": the nine choices written and read back, and what a damaged key
// gives: a missing or non-integer value costs only its own list, an index outside a list
// leaves it without a selection.
#include "app/services/HighlighterSchemeChoices.h"

#include <gtest/gtest.h>

#include "classlib/Registry.h"
#include "platform/TestSupport.h"

namespace {

using klv::app::ReadSchemeChoices;
using klv::app::SchemeChoicesKey;
using klv::app::TSchemeIndexes;
using klv::app::WriteSchemeChoices;

const TSchemeIndexes kCounts = {12, 4, 4, 4, 4, 4, 4, 4, 4};

class SchemeChoices : public ::testing::Test {
 protected:
  klv::testing::PrivateRegistry Registry{"hlschemas"};
};

TEST_F(SchemeChoices, WithoutTheKeyEveryListShowsItsFirstItemAndNothingIsCreated) {
  const auto Read = ReadSchemeChoices(kCounts);
  EXPECT_EQ(Read.Indexes, TSchemeIndexes{});
  EXPECT_TRUE(Read.Damaged.empty());
  TRegistry Reg;
  EXPECT_FALSE(Reg.KeyExists(SchemeChoicesKey()));
}

TEST_F(SchemeChoices, NineIntegersWrittenAreReadBackAfterARestart) {
  const TSchemeIndexes Written = {11, 3, 2, 1, 0, 3, 2, 1, 0};
  ASSERT_TRUE(WriteSchemeChoices(Written));
  ASSERT_TRUE(Registry.Restart());
  TRegistry Reg(KEY_READ);
  ASSERT_TRUE(Reg.OpenKeyReadOnly(SchemeChoicesKey()));
  EXPECT_EQ(Reg.GetDataType("HTML"), rdInteger);
  EXPECT_EQ(Reg.ReadInteger("VBS"), 0);
  EXPECT_EQ(Reg.ReadInteger("Vrml"), 2);
  const auto Read = ReadSchemeChoices(kCounts);
  EXPECT_EQ(Read.Indexes, Written);
  EXPECT_TRUE(Read.Damaged.empty());
}

TEST_F(SchemeChoices, ADamagedValueCostsOnlyItsOwnList) {
  ASSERT_TRUE(WriteSchemeChoices({5, 1, 1, 1, 1, 1, 1, 1, 1}));
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(SchemeChoicesKey(), false));
    Reg.WriteString("XML", "2");  // a text, not an integer
    Reg.DeleteValue("PHP");       // missing
    Reg.WriteInteger("CSS", 4);   // beyond "Настраиваемый" (3)
    Reg.WriteInteger("JS", -1);   // no selection, as an earlier close wrote it
    const uint8_t Short[2] = {1, 0};
    Reg.WriteBinaryData("Java", Short, 2);
  }
  const auto Read = ReadSchemeChoices(kCounts);
  EXPECT_EQ(Read.Indexes, (TSchemeIndexes{5, 0, 1, -1, 0, 1, 0, -1, 1}));
  EXPECT_EQ(Read.Damaged, (std::vector<std::string>{"XML", "PHP", "Java"}));
}

}  // namespace

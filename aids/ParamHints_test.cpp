// Parameter hints: the function search on the caret line, the signature sources in
// order, the formatted line and the no-parameters line.
#include "aids/ParamHints.h"

#include <gtest/gtest.h>

#include <set>

#include "aids/CodeExplorerTree.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "refbase/uBase.h"

using namespace klv::aids;

namespace {
bool Known(const std::string& Name) {
  static const std::set<std::string> Names = {"substr", "strlen", "max", "abs", "\xEF\xF0\xE8\xE2"};
  return Names.count(Name) > 0;
}
}  // namespace

TEST(ParamHints, FindParamsFunction) {
  struct Case {
    const char* Line;
    int CaretX;
    bool Found;
    const char* Name;
    int Commas;
  };
  const Case Cases[] = {
      {"x = substr(", 12, true, "substr", 0},
      {"x = substr($s, 1", 17, true, "substr", 1},
      {"max(strlen($a", 14, true, "strlen", 0},
      {"max(strlen($a), 2, ", 20, true, "max", 2},
      {"if (substr($s, ", 16, true, "substr", 1},
      // A group left of the caret is skipped and the character before it is examined.
      {"substr($s,(1+2),", 17, true, "substr", 2},
      {"substr($s, foo(1,", 18, true, "substr", 2},
      {"SUBSTR(", 8, true, "substr", 0},
      {"x = substr(", 40, true, "substr", 0},  // beyond the end of the line
      {"x = foo(1, 2", 13, false, "foo", 1},
      {"plain text", 11, false, "", 0},
      {"(", 2, false, "", 0},
      {"", 1, false, "", 0},
      {"\xCF\xD0\xC8\xC2(", 6, true, "\xEF\xF0\xE8\xE2", 0},  // Cyrillic names are names
  };
  for (const auto& C : Cases) {
    TParamsFunction F = FindParamsFunction(C.Line, C.CaretX, Known);
    EXPECT_EQ(F.Found, C.Found) << C.Line;
    EXPECT_EQ(F.Name, C.Name) << C.Line;
    EXPECT_EQ(F.Commas, C.Commas) << C.Line;
  }
}

TEST(ParamHints, FormatParamsHint) {
  EXPECT_EQ(FormatParamsHint("string str, int len"), "\"string str,\" \" int len\"");
  EXPECT_EQ(FormatParamsHint("\"a\",\"b\""), "\"a,\" \"b\"");
  EXPECT_EQ(FormatParamsHint("a,"), "\"a\"");
  EXPECT_EQ(FormatParamsHint(""), "");
  EXPECT_EQ(RemoveChars("a\"b\"", "\""), "ab");
  EXPECT_EQ(RemoveChars("abc", ""), "abc");
}

namespace {
class ParamHintsRef : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FillPHPFunctions(); }
  static void TearDownTestSuite() { FreePHPFunctions(); }
};
}  // namespace

TEST_F(ParamHintsRef, SignatureSourcesAndLines) {
  TStringList Items;
  Items.Add("previous");
  EXPECT_FALSE(BuildParamsHint("nosuchfunctionanywhere", &Items, nullptr));
  EXPECT_EQ(Items.GetText(), "previous\r\n");
  ASSERT_TRUE(BuildParamsHint("strlen", &Items, nullptr));
  EXPECT_EQ(Items.GetText(), "\"string str\"\r\n");
  // "void flush(void)": no parameters.
  ASSERT_TRUE(BuildParamsHint("flush", &Items, nullptr));
  EXPECT_EQ(Items[0], NoParamsLine());
  EXPECT_EQ(klv::classlib::Cp1251ToUtf8(NoParamsLine()), "\"* параметры отсутствуют *\"");
  // The document's own function comes before the tables.
  TCodeExplorerModel M;
  M.Rebuild({{TExplCategory(Cp1251("Функции")), TCompactText("strlen()"),
              TCompactText("function strlen($mine, $other)"), 0, "", "doc", 1, 1}},
            "doc", false);
  ASSERT_TRUE(BuildParamsHint("strlen", &Items, &M));
  EXPECT_EQ(Items[0], "\"$mine,\" \" $other\"");
  EXPECT_EQ(FindFunctionDeclaration(&M, "STRLEN()"), "function strlen($mine, $other)");
  // A document function without a declaration: the tables are asked next.
  M.Rebuild({{TExplCategory(Cp1251("Функции")), TCompactText("mine()"), TCompactText(""), 0, "", "doc", 1, 1}}, "doc",
            false);
  EXPECT_FALSE(BuildParamsHint("mine", &Items, &M));
}

// Tests of the VBScript tables: types and functions in their order, the call forms and
// their result types, the quoted rows, the line counts and the lists' lifecycle.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/SysUtils.h"
#include "refbase/RefBaseTestUtil.h"
#include "refbase/uBase.h"

namespace {

using namespace klv::refbase::testing;

// Checks the two VBScript tables against expected names, call forms, texts and totals. The suite
// setup fills both tables once, with a counting message pump installed, and the tests then only
// read them. The pass counts of the two fills are kept apart in static members, because the shared
// counter Passes runs on across both. The lifecycle test at the end stands outside the fixture,
// since it frees the lists and has to fill them again.
class Vbs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetReferenceMessagePump(&CountPass);
    Passes = 0;
    // The types go first so that the count can be read before FillVBS adds its own passes;
    // FillPasses is then the difference.
    FillVBSTypes();
    TypePasses = Passes;
    FillVBS();
    FillPasses = Passes - TypePasses;
  }
  static void TearDownTestSuite() { SetReferenceMessagePump(nullptr); }
  static int TypePasses, FillPasses;
};
int Vbs::TypePasses = 0;
int Vbs::FillPasses = 0;

TEST_F(Vbs, TypesInOrderWithQuotedRows) {
  // A type's description is a plain string, so this fill creates no lists and the pump is not
  // called.
  EXPECT_EQ(TypePasses, 0);
  const std::vector<std::string> Names =
      Words("boolean byte char date decimal double integer long object short single string");
  // Has to be an ASSERT: the loop below indexes Names up to VBSTypeCount and would run past its
  // end if the sizes differed.
  ASSERT_EQ(Names.size(), size_t(VBSTypeCount));
  for (int I = 0; I < VBSTypeCount; ++I) {
    EXPECT_EQ(VBSTypeTable[I].Name, Names[I]);
    EXPECT_FALSE(VBSTypeTable[I].Description.empty());
  }
  EXPECT_EQ(VBSTypeTable[0].Description,
            Cp1251("Логический тип. Для хранения переменной отводятся два байта. Переменная может принимать только два "
                   "значения: True (Истина) И False (Ложь)"));
  EXPECT_EQ(
      VBSTypeTable[6].Description,
      Cp1251("Предназначен для обработки целочисленных значений. Переменная подобного типа занимает четыре байта. "
             "Возможные значения находятся в промежутке от -2 147 483 648 до 2 147 483 647"));
  EXPECT_EQ(IndexOfVBSType("Integer"), 6);
}

TEST_F(Vbs, FunctionsInOrderWithTheirCallForms) {
  // One pass for each function row, as its Description list is created.
  EXPECT_EQ(FillPasses, VBSCount);
  const std::vector<std::string> Names = Words(
      "abs array asc atn cbool cbyte ccur cdate cdbl chr cint clng cos createobject csng cstr date dateadd datediff "
      "datepart dateserial datevalue day eval filter formatcurrency formatdatetime formatnumber formatpercent "
      "getlocale getobject getref hex hour instr instrrev fix int isarray isdate isempty isnull isnumeric isobject "
      "join lbound lcase left len loadpicture log ltrim rtrim trim mid minute month monthname msgbox now oct replace "
      "rgb right rnd round scriptengine second sgn sin space split sqr strcomp strreverse string tan time timeserial "
      "timevalue typename ubound ucase vartype weekday weekdayname year");
  ASSERT_EQ(Names.size(), size_t(VBSCount));
  const std::set<std::string> Results = {"string",  "long",     "number", "boolean", "date",  "object",
                                         "time",    "byte",     "double", "integer", "array", "result",
                                         "variant", "currency", "single", "any"};
  std::set<std::string> Used;
  int Lines = 0;
  for (int I = 0; I < VBSCount; ++I) {
    const TVBS& F = VBSTable[I];
    EXPECT_EQ(F.Name, Names[I]);
    // The first blank ends the result type. In "result abs(number)" it is at 6, so the name is
    // read from 7 and the bracket expected at 10.
    const size_t Blank = F.Syntax.find(' ');
    ASSERT_NE(Blank, std::string::npos) << F.Syntax;
    Used.insert(F.Syntax.substr(0, Blank));
    EXPECT_EQ(F.Syntax.substr(Blank + 1, F.Name.size()), F.Name) << F.Syntax;
    // "date now" has no brackets and "number rnd[(number)]" has optional ones, so neither fits the
    // pattern; both are compared in full below.
    if (F.Name != "now" && F.Name != "rnd") {
      EXPECT_EQ(F.Syntax.substr(Blank + 1 + F.Name.size(), 1), "(") << F.Syntax;
      EXPECT_EQ(F.Syntax.back(), ')') << F.Syntax;
    }
    const int N = F.Description->GetCount();
    EXPECT_GE(N, 1);
    EXPECT_LE(N, 4);
    Lines += N;
  }
  // Comparing whole sets works both ways: an unknown result type fails, and so does a listed one
  // that no function uses.
  EXPECT_EQ(Used, Results);
  EXPECT_EQ(Lines, 123);
  EXPECT_EQ(VBSTable[IndexOfVBS("now")].Syntax, "date now");
  EXPECT_EQ(VBSTable[IndexOfVBS("rnd")].Syntax, "number rnd[(number)]");
  EXPECT_EQ(VBSTable[IndexOfVBS("instr")].Syntax, "long instr([start], string1, string2, [compare])");
  // Not strictly alphabetical: "fix" between "instrrev" and "int"; "ltrim", "rtrim", "trim" before "mid".
  EXPECT_EQ(IndexOfVBS("fix"), IndexOfVBS("instrrev") + 1);
  EXPECT_EQ(IndexOfVBS("int"), IndexOfVBS("fix") + 1);
  EXPECT_EQ(IndexOfVBS("mid"), IndexOfVBS("trim") + 1);
  EXPECT_EQ(IndexOfVBS("trim"), IndexOfVBS("rtrim") + 1);
  EXPECT_EQ(IndexOfVBS("rtrim"), IndexOfVBS("ltrim") + 1);
}

TEST_F(Vbs, QuotedFunctionRows) {
  struct Row {
    int Index;
    const char* Name;
    const char* Syntax;
    const char* Line;
  };
  const Row Rows[] = {
      {0, "abs", "result abs(number)",
       "Данная функция возвращает абсолютное значение (модуль) числа, переданного функции в качестве аргумента. Если "
       "функции передан Null, то функция возвращает Null. Если функции передана неинициализированная переменная, то "
       "функция возвращает 0"},
      {47, "left", "string left(string, length)", "Возвращает определенное количество символов от начала строки"},
      {58, "msgbox", "long msgbox(prompt, [buttons], [title], [helpfile, context])",
       "Отображает диалоговое окно с сообщением"},
  };
  for (const Row& R : Rows) {
    const TVBS& F = VBSTable[R.Index];
    EXPECT_EQ(F.Name, R.Name);
    EXPECT_EQ(F.Syntax, R.Syntax);
    // Stops the test before Get(0) if the list is empty, and shows that the quoted line is the
    // entire description.
    ASSERT_EQ(F.Description->GetCount(), 1) << R.Name;
    EXPECT_EQ(F.Description->Get(0), Cp1251(R.Line));
  }
  // Mixed case on purpose: the table holds "msgbox", so the word is found only because the lookup
  // folds it.
  EXPECT_EQ(IndexOfVBS("MsgBox"), 58);
}

// A plain TEST, so it installs the pump itself and does not rely on the fixture's fill having run.
TEST(VbsLifecycle, FreeReleasesTheListsWithOnePassEach) {
  SetReferenceMessagePump(&CountPass);
  FillVBS();
  // Reset after the fill, so that only the passes of FreeVBS are counted.
  Passes = 0;
  FreeVBS();
  EXPECT_EQ(Passes, VBSCount);
  int Lists = 0;
  for (const auto& F : VBSTable) Lists += F.Description ? 1 : 0;
  EXPECT_EQ(Lists, 0);
  // Freeing touches only the lists; the names stay in the table.
  EXPECT_EQ(VBSTable[0].Name, "abs");
  // Fills the table again, so a test that runs later in the same process finds its lists.
  FillVBS();
  SetReferenceMessagePump(nullptr);
}

}  // namespace

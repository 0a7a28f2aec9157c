/*
 * Turns a word and a kind into a caption, display name, colour and description, and holds each of
 * these to expected values. The RefKindTable case needs only the fixed captions and colours, while
 * the cases on the RefKinds fixture read global tables that are filled once, before the first of
 * them runs. Many cases call Describe, which keeps match reporting off, and several rebuild the
 * expected description from the table entry that the matching IndexOf function finds. Others call
 * DescribeReferenceItem directly to watch the match sink, or DescribeWordInAllKinds to check which
 * kind wins.
 */
#include "aids/RefKinds.h"

#include <gtest/gtest.h>

#include <vector>

#include "aids/AidsTestUtil.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

namespace {

// The tables are globals shared by the cases of this fixture, so a case must only read them; a
// changed entry would alter what later cases find.
class RefKinds : public ::testing::Test {
 protected:
  // googletest calls this once for the suite, not before each case.
  static void SetUpTestSuite() { aids_test::FillReferenceBase(); }
};

// Color starts as clNone and keeps that value when the kind has no colour, because the lookup
// leaves it alone then.
struct TDescribed {
  std::string Caption, Name, Description;
  TColor Color = clNone;
};

// Show is false and no sink is passed, so only the output parameters carry the result.
TDescribed Describe(std::string_view Word, int32_t Kind) {
  TDescribed D;
  DescribeReferenceItem(Word, D.Caption, D.Name, D.Color, Kind, false, D.Description);
  return D;
}

// A string shorter than the prefix gives false: compare stops at the end of S, and the shorter
// piece differs from P.
bool StartsWith(const std::string& S, const std::string& P) { return S.compare(0, P.size(), P) == 0; }
// The size test must come first. The subtraction is unsigned, so a short S would wrap to a huge
// position and compare would throw.
bool EndsWith(const std::string& S, const std::string& P) {
  return S.size() >= P.size() && S.compare(S.size() - P.size(), P.size(), P) == 0;
}

}  // namespace

// A plain TEST is enough here, since captions and colours do not depend on the filled reference
// tables.
TEST(RefKindTable, CaptionsAndColoursOfTheReferenceKinds) {
  struct Case {
    int32_t Kind;
    const char* Caption;
    const char* Color;
  } Cases[] = {
      {1, "HTML тег", "$000000DF"},
      {2, "Событие", "$0000C400"},
      {3, "Атрибут", "$000080FF"},
      {4, "Значение атрибута", "$0000B3B3"},
      {5, "PHP функция", "$00FF8000"},
      {6, "PHP переменная", "$00D9D900"},
      {7, "PHP опция компилятора", "$000DC8AC"},
      {8, "PHP директива", "$00C08000"},
      {9, "JS объект", "$007200AE"},
      {10, "JS свойство", "$000099FF"},
      {11, "JS метод", "$00E100E1"},
      {12, "JS событие", "$0000D500"},
      {13, "VBS тип данных", "$008A008A"},
      {14, "VBS функция", "$00C600C6"},
      {15, "CSS свойство", "$000C4ED6"},
      {16, "CSS значение", "$0000C1C1"},
      {17, "Perl функция", "$00FF0080"},
      {18, "Perl переменная", "$00CACA00"},
      {19, "Perl API", "$00F510B7"},
      {20, "Perl ключевое слово", "$002291AC"},
      {21, "ASP", "$00A67000"},
      {22, "SSI", "$00FF8080"},
      {23, "Curl опция", "$000CAF97"},
      {24, "VRML элемент", "$007300E6"},
      {36, "WML тег", "$00000082"},
  };
  for (const auto& C : Cases) {
    EXPECT_TRUE(IsReferenceKind(C.Kind));
    // Captions are Windows-1251 bytes, so the literal is converted before the comparison.
    EXPECT_EQ(RefKindCaption(C.Kind), Cp1251(C.Caption)) << C.Kind;
    EXPECT_EQ(RefKindColorText(C.Kind), C.Color) << C.Kind;
  }
  EXPECT_EQ(RefKindColor(1), TColor(0x000000DF));  // red: BBGGRR
  // The text "$00FF8000" read as a hexadecimal number gives blue FF, green 80, red 00.
  EXPECT_EQ(RefKindColor(5), TColor(0x00FF8000));
  // 0 is the group node, 25, 30 and 35 are explorer pictures, and 37 and -1 lie just outside the
  // range 0 to 36. None has a colour, so the fallback comes back.
  for (int32_t Kind : {0, 25, 30, 35, 37, -1}) {
    EXPECT_FALSE(IsReferenceKind(Kind));
    EXPECT_EQ(RefKindCaption(Kind), "");
    EXPECT_EQ(RefKindColor(Kind, clRed), clRed);
  }
}

// The typed form need not be the stored one: "align=" finds align, "strlen" is shown as strlen()
// and "php_self" as $PHP_SELF. Letter case is ignored for tags, functions and VRML names, but "-A"
// and "-a" of kind 23 stay apart.
TEST_F(RefKinds, MatchingRulesAndDisplayNames) {
  struct Case {
    const char* Word;
    int32_t Kind;
    const char* Name;  // "" when nothing is found
  } Cases[] = {
      {"table", 1, "<table>"},
      {"<table>", 1, "<table>"},
      {"TaBlE", 1, "<table>"},
      {"</table>", 1, ""},
      {"onclick", 2, "onclick"},
      {"ONCLICK", 12, "onclick"},
      {"checked", 3, "checked"},
      {"align=", 3, "align"},
      {"strlen()", 5, "strlen()"},
      {"strlen", 5, "strlen()"},
      {"STRLEN", 5, "strlen()"},
      {"php_self", 6, "$PHP_SELF"},
      {"$PHP_SELF", 6, "$PHP_SELF"},
      {"argv", 6, ""},
      {"--enable-bcmath", 7, "--enable-bcmath"},
      {"asp_tags", 8, "asp_tags"},
      {"Math", 9, "math"},
      {"color", 15, "color"},
      {"COLOR", 15, "color"},
      {"--append", 23, "--append"},
      {"-A", 23, "-A"},
      {"-a", 23, "-a"},
      {"Box", 24, "Box"},
      {"box", 24, "Box"},
      {"nosuchword", 5, ""},
      {"", 1, ""},
  };
  for (const auto& C : Cases) {
    const TDescribed D = Describe(C.Word, C.Kind);
    EXPECT_EQ(D.Name, C.Name) << C.Word << " as " << C.Kind;
    // The right side is true when no name is expected, so a description must be present exactly
    // when an entry is found.
    EXPECT_EQ(D.Description.empty(), *C.Name == 0) << C.Word << " as " << C.Kind;
    // The caption depends on the kind alone and is set even when the word finds nothing.
    EXPECT_EQ(D.Caption, RefKindCaption(C.Kind));
  }
}

// A display name may be fed back as a search word. For instance "A" of kind 23 is shown as "-A",
// and looking up "-A" must clean it back to the same entry.
TEST_F(RefKinds, DisplayNameGivenBackFindsTheSameEntry) {
  for (auto [Word, Kind] : std::vector<std::pair<std::string, int32_t>>{
           {"php_self", 6}, {"table", 1}, {"strlen", 5}, {"enable-bcmath", 7}, {"A", 23}, {"align", 3}}) {
    const TDescribed First = Describe(Word, Kind);
    // Without this stop, two failed lookups would compare equal and pass.
    ASSERT_FALSE(First.Name.empty()) << Word;
    const TDescribed Again = Describe(First.Name, Kind);
    EXPECT_EQ(Again.Name, First.Name);
    EXPECT_EQ(Again.Description, First.Description);
  }
}

TEST_F(RefKinds, CurlOptionsKeepTheirCase) {
  const TDescribed Upper = Describe("-A", 23), Lower = Describe("-a", 23);
  EXPECT_EQ(Upper.Name, "-A");
  EXPECT_EQ(Lower.Name, "-a");
  // Differing descriptions prove that two entries were found, not one entry shown in the typed
  // case.
  EXPECT_NE(Upper.Description, Lower.Description);
  // The index function takes the option without its dash.
  const int32_t i = IndexOfCurlOption("A");
  ASSERT_GE(i, 0);
  EXPECT_EQ(Upper.Description, CurlTable[i].Syntax + "\r\r" + CurlTable[i].Description);
}

TEST_F(RefKinds, DescriptionsJoinWithCarriageReturnsOnly) {
  const int32_t Br = IndexOfHTMLTag("BR");
  ASSERT_GE(Br, 0);
  // After a list's text the join is one \r, as here; after a plain string, such as an attribute's
  // description, it is \r\r.
  EXPECT_EQ(Describe("BR", 1).Description,
            HTMLTagTable[Br].Description->GetTextStr() + "\r" + Cp1251("Закрывающий тег не нужен!"));

  const TDescribed Checked = Describe("checked", 3);
  EXPECT_TRUE(EndsWith(Checked.Description, "\r\r" + Cp1251("Значение атрибуту задавать не нужно!")));

  const int32_t Align = IndexOfAttribute("align");
  ASSERT_GE(Align, 0);
  // With no values the description would have no value list, and the text expected below would not
  // apply.
  ASSERT_GT(AttributeTable[Align].Values->GetCount(), 0);
  EXPECT_EQ(Describe("align", 3).Description, AttributeTable[Align].Description + "\r\r" +
                                                  Cp1251("Возможные значения: ") + "\r" +
                                                  AttributeTable[Align].Values->GetTextStr());

  const int32_t Strlen = IndexOfPHPFunction("strlen");
  EXPECT_EQ(Describe("strlen", 5).Description,
            PHPFunctionTable[Strlen].Syntax + "\r\r" + PHPFunctionTable[Strlen].Description->GetTextStr());

  const TDescribed Bcmath = Describe("--enable-bcmath", 7);
  EXPECT_TRUE(StartsWith(Bcmath.Description, "--enable-bcmath\r\r")) << Bcmath.Description;

  const TDescribed Box = Describe("box", 24);
  const int32_t BoxIndex = IndexOfVRMLName("box");
  EXPECT_TRUE(EndsWith(Box.Description, "\r" + Cp1251("Поля: ") + "\r" + VRMLTable[BoxIndex].Fields->GetTextStr()));

  // No join is ever CR LF: the only CR LFs are the list texts' own line ends.
  for (auto [Word, Kind] : std::vector<std::pair<std::string, int32_t>>{{"checked", 3}, {"onclick", 2}, {"Math", 9}}) {
    // None of these three descriptions contains a list text's line end, so a CR LF found here
    // could only come from a join.
    const std::string D = Describe(Word, Kind).Description;
    EXPECT_EQ(D.find("\r\n"), std::string::npos) << Word;
  }
}

TEST_F(RefKinds, WmlTagsShowTheirSyntaxThenTheirDescription) {
  int32_t Empty = -1;
  // Takes the first tag flagged Empty instead of relying on a name; -1 remains if there is none,
  // and the assertion then stops before the table is indexed.
  for (int32_t i = 0; i < WMLTagCount && Empty < 0; ++i)
    if (WMLTagTable[i].Empty) Empty = i;
  ASSERT_GE(Empty, 0);
  const TWMLTags& E = WMLTagTable[Empty];
  const TDescribed D = Describe(E.Name, 36);
  EXPECT_EQ(D.Name, "<" + AnsiLowerCase(E.Name) + ">");
  EXPECT_EQ(D.Description,
            E.Syntax->GetTextStr() + "\r" + E.Description->GetTextStr() + "\r" + Cp1251("Закрывающий тег не нужен!"));
}

TEST_F(RefKinds, ALongWordIsLookedUpByItsFirstHundredCharacters) {
  // Whole, this word ends in "()" and would lose just that; cut to 100 characters it
  // begins with "<table>" and no longer ends in "()", so the tag rule gives "table".
  const std::string Word = "<table>" + std::string(141, 'x') + "()";
  ASSERT_EQ(Word.size(), 150u);
  EXPECT_EQ(Describe(Word, 1).Name, "<table>");
  // 101 is the shortest length that is cut: the tag's 7 characters and 94 x go in, and 93 x
  // remain.
  EXPECT_EQ(Describe(Word.substr(0, 101), 1).Name, "<table>");
}

TEST_F(RefKinds, LengthWithParenthesesFindsTheEntryAfterTheOneSoNamed) {
  int32_t Stored = -1;
  for (int32_t i = 0; i < VRMLCount && Stored < 0; ++i)
    if (VRMLTable[i].Name == "length()") Stored = i;
  ASSERT_GE(Stored, 0);
  // Cleaning strips the "()", so the search runs for "length" and passes over the entry stored
  // with parentheses.
  const TDescribed D = Describe("length()", 24);
  EXPECT_EQ(D.Name, "length");
  EXPECT_EQ(IndexOfVRMLName("length"), Stored + 1);
}

TEST_F(RefKinds, ShowListsEveryFindButTheJavaScriptEvent) {
  std::vector<std::pair<std::string, int32_t>> Matches;
  auto Sink = [&](const std::string& Name, const std::string& Caption, int32_t Kind) {
    EXPECT_EQ(Caption, RefKindCaption(Kind));
    Matches.emplace_back(Name, Kind);
  };
  for (int32_t Kind : ReferenceKindOrder) {
    std::string Caption, Name, Description;
    TColor Color = clNone;
    DescribeReferenceItem("onclick", Caption, Name, Color, Kind, true, Description, Sink);
  }
  ASSERT_EQ(Matches.size(), 1u);  // kind 2 lists it, kind 12 finds it too but does not
  EXPECT_EQ(Matches[0], std::make_pair(std::string("onclick"), 2));
  Matches.clear();
  std::string Caption, Name, Description;
  TColor Color = clNone;
  // A sink alone is not enough: with Show off it is not called.
  DescribeReferenceItem("onclick", Caption, Name, Color, 2, false, Description, Sink);
  EXPECT_TRUE(Matches.empty());
}

TEST_F(RefKinds, KindsWithoutATableGiveNothingAndKeepTheColour) {
  for (int32_t Kind : {0, 30, 25, 35}) {
    // The texts start filled to show that they are cleared, and the colour starts red to show that
    // it is kept.
    std::string Caption = "x", Name = "y", Description = "z";
    TColor Color = clRed;
    DescribeReferenceItem("table", Caption, Name, Color, Kind, true, Description,
                          [](const std::string&, const std::string&, int32_t) { ADD_FAILURE(); });
    EXPECT_EQ(Caption, "");
    EXPECT_EQ(Name, "");
    EXPECT_EQ(Description, "");
    EXPECT_EQ(Color, clRed);
  }
}

TEST_F(RefKinds, LookupsProcessNoWindowMessages) {
  // Compared with its earlier value, since the counter is shared with other code.
  const int Before = aids_test::MessagePasses;
  for (int32_t Kind : ReferenceKindOrder) Describe("nosuchwordanywhere", Kind);
  EXPECT_EQ(aids_test::MessagePasses, Before);
}

TEST_F(RefKinds, DescribingThroughAllKindsShowsTheFirstFindAndListsEachOnce) {
  std::vector<TReferenceDescription> Matches;
  const TReferenceDescription D = DescribeWordInAllKinds("onclick", &Matches);
  EXPECT_EQ(D.Kind, 2);
  EXPECT_EQ(D.Name, "onclick");
  EXPECT_EQ(D.Color, RefKindColor(2));
  ASSERT_EQ(Matches.size(), 1u);  // an event counts once although kinds 2 and 12 both find it

  Matches.clear();
  const TReferenceDescription Abs = DescribeWordInAllKinds("abs()", &Matches);
  EXPECT_EQ(Abs.Kind, 5);  // PHP comes first
  EXPECT_EQ(Abs.Name, "abs()");
  std::vector<int32_t> Kinds;
  for (const auto& M : Matches) Kinds.push_back(M.Kind);
  // Matches follow ReferenceKindOrder, and the first of them is also the returned result.
  EXPECT_EQ(Kinds, (std::vector<int32_t>{5, 11, 14, 17}));  // PHP, JS, VBS, Perl

  // Matches may be left out; the default null pointer just means that no list is kept.
  const TReferenceDescription None = DescribeWordInAllKinds("zzqqxxnowhere");
  EXPECT_EQ(None.Kind, 0);
  EXPECT_EQ(None.Description, "");
}

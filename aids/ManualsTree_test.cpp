/*
 * Checks the reference tree, built whole and with filters, and its text and pruning helpers
 * against captions and counts written out here. One unfiltered tree, built once the reference
 * tables are filled, is shared by the fixture's tests, which only read it; tests of a filter, of
 * progress or of pruning make trees of their own. Small helpers walk the nodes and turn them into
 * caption lists for comparison. Expected Russian texts go through Cp1251 because the captions are
 * Windows-1251 bytes.
 */
#include "aids/ManualsTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "aids/AidsTestUtil.h"
#include "classlib/SysUtils.h"
#include "refbase/uBase.h"

namespace {

class ManualsTree : public ::testing::Test {
 protected:
  // GoogleTest runs this once, before the suite's first test. The tables have to be filled ahead
  // of the build, which reads them; the filtered builds in later tests rely on the same filling.
  static void SetUpTestSuite() {
    aids_test::FillReferenceBase();
    Full = new TManualsTree;
    BuildManualsTree(*Full, "");
  }
  static void TearDownTestSuite() {
    delete Full;
    Full = nullptr;
  }
  // Shared by the whole suite, so a test that changed it would alter what the later ones see.
  static TManualsTree* Full;
};
TManualsTree* ManualsTree::Full = nullptr;

std::vector<std::string> Captions(const std::vector<std::unique_ptr<TManualNode>>& Nodes) {
  std::vector<std::string> V;
  for (const auto& N : Nodes) V.push_back(N->Caption);
  return V;
}

const TManualNode* Root(const TManualsTree& T, const std::string& Caption) {
  for (const auto& R : T.Roots)
    if (R->Caption == Caption) return R.get();
  return nullptr;
}

// The first node of the given caption and kind anywhere below the nodes, depth first.
const TManualNode* Find(const std::vector<std::unique_ptr<TManualNode>>& Nodes, const std::string& Caption,
                        int32_t Kind) {
  // A node is tested before its children, and its subtree before its next sibling, so of several
  // matches the first in the tree's order is returned. The kind tells equal captions apart:
  // "abs()" is 11 under the JS object math and 17 among the Perl functions.
  for (const auto& N : Nodes) {
    if (N->Caption == Caption && N->Kind == Kind) return N.get();
    if (const TManualNode* F = Find(N->Children, Caption, Kind)) return F;
  }
  return nullptr;
}

void ForEach(const std::vector<std::unique_ptr<TManualNode>>& Nodes,
             const std::function<void(const TManualNode&)>& Fn) {
  for (const auto& N : Nodes) {
    Fn(*N);
    ForEach(N->Children, Fn);
  }
}

// Items of the first level: reference items with no reference item above them.
int32_t FirstLevelItems(const TManualsTree& T) {
  int32_t N = 0;
  // Looks upward from each item: the HTML table tag (kind 1) has only kind-0 groups above it and
  // counts; its attribute align (kind 3) meets a group, then the tag, and does not.
  ForEach(T.Roots, [&](const TManualNode& Node) {
    if (Node.Kind == 0) return;
    for (const TManualNode* P = Node.Parent; P; P = P->Parent)
      if (P->Kind != 0) return;
    ++N;
  });
  return N;
}

std::vector<std::string> ChildCaptions(const TManualNode* N) {
  return N ? Captions(N->Children) : std::vector<std::string>{};
}

}  // namespace

TEST_F(ManualsTree, WholeReferenceHas2705ItemsSortedAtEveryLevel) {
  EXPECT_EQ(Full->Count, 2705);
  EXPECT_EQ(Full->Total, 2705);
  EXPECT_EQ(Full->CountText, Cp1251("2705 из 2705"));
  EXPECT_EQ(FirstLevelItems(*Full), 2705);
  EXPECT_EQ(Full->NotFoundMessage, "");
  // Case is ignored in this order: Perl stands before PHP, where a plain byte comparison would put
  // the capital H ahead of the small e.
  EXPECT_EQ(Captions(Full->Roots),
            (std::vector<std::string>{"ASP", "CSS", "Curl", "HTML", "JS", "Perl", "PHP", "SSI", "VBS", "VRML", "WML"}));
  // Equal neighbours pass. A failed ASSERT leaves only the lambda, so the walk goes on with the
  // remaining nodes. The roots are nobody's children and are covered by the list above instead.
  ForEach(Full->Roots, [](const TManualNode& N) {
    for (size_t i = 1; i < N.Children.size(); ++i)
      ASSERT_LE(AnsiCompareText(N.Children[i - 1]->Caption, N.Children[i]->Caption), 0) << N.Caption;
  });
  for (const auto& R : Full->Roots) EXPECT_EQ(R->Kind, 0);
}

TEST_F(ManualsTree, ShapeOfEachRoot) {
  // PHP and Perl: their sections; VBS: its two
  EXPECT_EQ(ChildCaptions(Root(*Full, "PHP")),
            (std::vector<std::string>{Cp1251("PHP директивы"), Cp1251("PHP опции компилятора"),
                                      Cp1251("PHP переменные"), Cp1251("PHP функции")}));
  EXPECT_EQ(ChildCaptions(Root(*Full, "Perl")),
            (std::vector<std::string>{"Perl API", Cp1251("Perl ключевые слова"), Cp1251("Perl переменные"),
                                      Cp1251("Perl функции")}));
  EXPECT_EQ(ChildCaptions(Root(*Full, "VBS")), (std::vector<std::string>{Cp1251("VBS типы"), Cp1251("VBS функции")}));

  // an HTML tag: its category, then its attributes (with values) and events
  const TManualNode* Table = Find(Full->Roots, "<table>", 1);
  ASSERT_TRUE(Table);
  EXPECT_EQ(Table->Parent->Kind, 0);
  EXPECT_EQ(Table->Parent->Parent->Caption, "HTML");
  EXPECT_EQ(ChildCaptions(Table), (std::vector<std::string>{Cp1251("Атрибуты"), Cp1251("События")}));
  // Children[0] is the attributes group, sorted ahead of the events. The cast is needed because
  // FindChildNode takes a non-const node.
  const TManualNode* Align = FindChildNode(const_cast<TManualNode*>(Table->Children[0].get()), "align");
  ASSERT_TRUE(Align);
  EXPECT_EQ(Align->Kind, 3);
  ASSERT_FALSE(Align->Children.empty());
  EXPECT_EQ(Align->Children[0]->Kind, 4);

  // a PHP function under its category; a variable with "$"
  const TManualNode* Strlen = Find(Full->Roots, "strlen()", 5);
  ASSERT_TRUE(Strlen);
  EXPECT_EQ(Strlen->Parent->Parent->Caption, Cp1251("PHP функции"));
  EXPECT_TRUE(Find(Full->Roots, "$PHP_SELF", 6));
  EXPECT_TRUE(Find(Full->Roots, "--enable-bcmath", 7));

  // a JS object with its three groups
  const TManualNode* Window = Find(Full->Roots, "window", 9);
  ASSERT_TRUE(Window);
  EXPECT_EQ(Window->Parent->Caption, "JS");
  const std::vector<std::string> JSGroups = ChildCaptions(Window);
  EXPECT_NE(std::find(JSGroups.begin(), JSGroups.end(), Cp1251("Методы")), JSGroups.end());
  const TManualNode* Math = Find(Full->Roots, "math", 9);
  ASSERT_TRUE(Math);
  EXPECT_TRUE(Find(Math->Children, "abs()", 11));

  // VRML: node entries only, fields under "Поля", a method line with "()"
  const TManualNode* Transform = Find(Full->Roots, "Transform", 24);
  ASSERT_TRUE(Transform);
  // An ASSERT, since the next check takes Children[0]. The group's size must equal the table's
  // field count, so a dropped or doubled field line would show.
  ASSERT_EQ(ChildCaptions(Transform), std::vector<std::string>{Cp1251("Поля")});
  EXPECT_EQ(Transform->Children[0]->Children.size(),
            size_t(VRMLTable[IndexOfVRMLName("Transform")].Fields->GetCount()));
  const TManualNode* Browser = Find(Full->Roots, "Browser", 24);
  ASSERT_TRUE(Browser);
  EXPECT_TRUE(Find(Browser->Children, "getName()", 24));
  // The bare name must be absent: with the check before, this shows that the parentheses are part
  // of the one caption and not a second node.
  EXPECT_FALSE(Find(Browser->Children, "getName", 24));

  // CSS: values directly under the property; the copied font list shows none
  const TManualNode* Color = Find(Full->Roots, "color", 15);
  ASSERT_TRUE(Color);
  EXPECT_EQ(Color->Children.size(), 16u);
  EXPECT_EQ(Color->Children[0]->Kind, 16);
  const TManualNode* FontFamily = Find(Full->Roots, "font-family", 15);
  ASSERT_TRUE(FontFamily);
  EXPECT_TRUE(FontFamily->Children.empty());

  // WML: attributes directly under the element
  const TManualNode* Wml = Root(*Full, "WML");
  ASSERT_TRUE(Wml);
  EXPECT_EQ(int32_t(Wml->Children.size()), WMLTagCount);
  for (const auto& E : Wml->Children) {
    EXPECT_EQ(E->Kind, 36);
    for (const auto& A : E->Children) EXPECT_EQ(A->Kind, 3);
  }
  // Curl options as stored
  EXPECT_TRUE(Find(Full->Roots, "-A", 23));
  EXPECT_TRUE(Find(Full->Roots, "--append", 23));
}

TEST_F(ManualsTree, ItemsUnderTheirSectionsAndCategories) {
  // (caption, kind, the captions above it from the root down)
  struct Case {
    const char* Caption;
    int32_t Kind;
    std::vector<std::string> Path;
  } Cases[] = {
      {"$DOCUMENT_ROOT", 6, {"PHP", Cp1251("PHP переменные"), Cp1251("Переменные Apache")}},
      {"--with-mysql", 7, {"PHP", Cp1251("PHP опции компилятора")}},
      {"asp_tags", 8, {"PHP", Cp1251("PHP директивы")}},
      {"abs()", 17, {"Perl", Cp1251("Perl функции"), Cp1251("Числовые функции")}},
      {"$ARG", 18, {"Perl", Cp1251("Perl переменные")}},
      {"avfill()", 19, {"Perl", "Perl API"}},
      {"CLASS", 19, {"Perl", "Perl API"}},  // a variable: no "()"
      {"MODULE", 20, {"Perl", Cp1251("Perl ключевые слова")}},
      {"left()", 14, {"VBS", Cp1251("VBS функции")}},
      {"boolean", 13, {"VBS", Cp1251("VBS типы")}},
      {"codepage", 21, {"ASP", Cp1251("Директивы")}},
      {"break", 22, {"SSI", Cp1251("Команды")}},
  };
  for (const auto& C : Cases) {
    const TManualNode* N = Find(Full->Roots, C.Caption, C.Kind);
    ASSERT_TRUE(N) << C.Caption;
    std::vector<std::string> Path;
    // Goes from the item up to the root and puts each caption in front, so the path reads from the
    // root down: for the Perl "abs()" the steps are category, section, language. Every node above
    // must be a group.
    for (const TManualNode* P = N->Parent; P; P = P->Parent) {
      EXPECT_EQ(P->Kind, 0) << C.Caption;
      Path.insert(Path.begin(), P->Caption);
    }
    EXPECT_EQ(Path, C.Path) << C.Caption;
    EXPECT_TRUE(N->Children.empty()) << C.Caption;
  }
}

TEST_F(ManualsTree, AttributeValues) {
  TStringList L;
  EXPECT_FALSE(CollectAttributeValues("face", &L));  // its values are the copied font list
  EXPECT_EQ(L.GetCount(), 0);
  ASSERT_TRUE(CollectAttributeValues("checked", &L));
  ASSERT_EQ(L.GetCount(), 1);
  EXPECT_EQ(L.Get(0), Cp1251("<значение не требуется>"));
  // The list still holds the line for "checked"; equality with the table's whole text shows that a
  // call replaces old lines instead of appending to them.
  ASSERT_TRUE(CollectAttributeValues("align", &L));
  EXPECT_EQ(L.GetTextStr(), AttributeTable[IndexOfAttribute("align")].Values->GetTextStr());
  EXPECT_FALSE(CollectAttributeValues("", &L));
  EXPECT_FALSE(CollectAttributeValues("ALIGN", &L));  // names compare exactly
  EXPECT_FALSE(CollectAttributeValues("align", nullptr));

  const TManualNode* Face = Find(Full->Roots, "face", 3);
  ASSERT_TRUE(Face);
  EXPECT_TRUE(Face->Children.empty());
  const TManualNode* Checked = Find(Full->Roots, "checked", 3);
  ASSERT_TRUE(Checked);
  ASSERT_EQ(Checked->Children.size(), 1u);
  EXPECT_EQ(Checked->Children[0]->Caption, Cp1251("<значение не требуется>"));
}

TEST_F(ManualsTree, FilterPassesWholeItemsWhoseOneFieldHoldsEveryWord) {
  struct Case {
    std::string Filter;
    bool CodepageFound;
  } Cases[] = {
      {"codepage", true},
      {Cp1251("страница кодовая"), true},   // both in the description, any order
      {Cp1251("codepage кодовая"), false},  // spread over name and description
      {Cp1251("  CODEPAGE  "), true},       // trimmed, case ignored
  };
  for (const auto& C : Cases) {
    TManualsTree T;
    BuildManualsTree(T, C.Filter);
    EXPECT_EQ(bool(Find(T.Roots, "codepage", 21)), C.CodepageFound) << C.Filter;
    // Total does not shrink with the filter, while Count must equal the first-level items still in
    // the tree after pruning.
    EXPECT_EQ(T.Total, 2705);
    EXPECT_EQ(T.Count, FirstLevelItems(T));
  }
}

TEST_F(ManualsTree, PruningLeavesOnlyBranchesWithItems) {
  TManualsTree T;
  BuildManualsTree(T, "levenshtein");
  EXPECT_EQ(Captions(T.Roots), std::vector<std::string>{"PHP"});
  EXPECT_EQ(ChildCaptions(T.Roots[0].get()), std::vector<std::string>{Cp1251("PHP функции")});
  EXPECT_EQ(T.Count, 1);
  EXPECT_EQ(T.CountText, Cp1251("1 из 2705"));
  EXPECT_EQ(T.NotFoundMessage, "");
}

TEST_F(ManualsTree, NothingFoundGivesTheMessageAndAnEmptyTree) {
  TManualsTree T;
  // A word that occurs in no field leaves every group without items, so the roots have to go too.
  BuildManualsTree(T, "zzqqxxnowhere");
  EXPECT_TRUE(T.Roots.empty());
  EXPECT_EQ(T.Count, 0);
  EXPECT_EQ(T.CountText, Cp1251("0 из 2705"));
  EXPECT_EQ(T.NotFoundMessage, Cp1251("Не найдено ни одного элемента,\n\rсодержащего слова: \"zzqqxxnowhere\"!"));

  TManualsTree Blank;
  BuildManualsTree(Blank, "  ");  // an empty filter after trimming: the whole tree
  EXPECT_EQ(Blank.Count, 2705);
  EXPECT_EQ(Blank.NotFoundMessage, "");
}

TEST_F(ManualsTree, BuildReportsProgressAndProcessesNoMessages) {
  const int Before = aids_test::MessagePasses;
  std::vector<std::pair<int32_t, int32_t>> Steps;
  TManualsTree T;
  BuildManualsTree(T, "", [&](int32_t Pos, int32_t Max) { Steps.emplace_back(Pos, Max); });
  EXPECT_EQ(aids_test::MessagePasses, Before);
  ASSERT_FALSE(Steps.empty());
  // Positions count from 0, and Max is the last index, not the size. The HTML tags are reported
  // first and the SSI commands last, ending exactly on the last index.
  EXPECT_EQ(Steps.front(), std::make_pair(0, HTMLTagCount - 1));
  EXPECT_EQ(Steps.back(), std::make_pair(SSICount - 1, SSICount - 1));
}

TEST(ManualsText, MatchesAllWords) {
  // Words are looked for independently: in "len", "en" starts at index 1 and "le" at 0, and both
  // use the same e. A filter without words matches any text, even an empty one, and a doubled
  // blank makes no difference.
  struct Case {
    const char* Filter;
    const char* Text;
    bool Match;
  } Cases[] = {
      {"", "anything", true},      {"  ", "", true},        {"str len", "strlen", true},
      {"len str", "strlen", true}, {"STR", "strlen", true}, {"str x", "strlen", false},
      {"a  b", "ab", true},        {"ab", "a b", false},    {"en le", "len", true},  // overlap
  };
  for (const auto& C : Cases) EXPECT_EQ(MatchesAllWords(C.Filter, C.Text), C.Match) << C.Filter << " in " << C.Text;
  // Case folding has to cover the Windows-1251 letters as well; only the last word of the text
  // holds the filter word in full.
  EXPECT_TRUE(MatchesAllWords(Cp1251("СТРОКА"), Cp1251("возвращает строку и строка")));
}

TEST(ManualsText, SplitString) {
  // Two delimiters in a row give an empty line between them, but one at the end adds none: "a b "
  // has two lines, and an empty text has no lines. The delimiter may be longer than one character.
  struct Case {
    const char* Text;
    const char* Delim;
    std::vector<std::string> Lines;
  } Cases[] = {
      {"a b", " ", {"a", "b"}},           {"a  b", " ", {"a", "", "b"}}, {"a b ", " ", {"a", "b"}}, {"", " ", {}},
      {"a, b, c", ", ", {"a", "b", "c"}}, {"abc", ",", {"abc"}},
  };
  for (const auto& C : Cases) {
    TStringList L;
    // A line left from before must be gone after the call, since the result is compared whole.
    L.Add("old");
    ASSERT_TRUE(SplitString(C.Text, C.Delim, &L));
    std::vector<std::string> Got;
    for (int32_t i = 0; i < L.GetCount(); ++i) Got.push_back(L.Get(i));
    EXPECT_EQ(Got, C.Lines) << C.Text;
  }
  EXPECT_FALSE(SplitString("a", " ", nullptr));
}

TEST(ManualsText, StripSurroundingQuotes) {
  // Single quotes count as well, and the two ends need not be the same kind. Both ends must be
  // quotes, though, and a lone quote, being one character, is no pair and stays.
  struct Case {
    const char* In;
    const char* Out;
  } Cases[] = {{"\"a\"", "a"}, {"'a\"", "a"}, {"\"", "\""}, {"''", ""}, {"a\"", "a\""}, {"\"a", "\"a"}, {"", ""}};
  for (const auto& C : Cases) EXPECT_EQ(StripSurroundingQuotes(C.In), C.Out) << C.In;
}

TEST(ManualsModel, PruneKeepsEveryBranchWithAnItem) {
  TManualsTree T;
  TManualNode* R = T.AddRoot("R");
  R->Add("empty group", 0);
  // Add returns the new node, so the calls chain downward: the item lies in "full group", and
  // "deeper" two levels below "nested".
  R->Add("full group", 0)->Add("item", 5);
  R->Add("nested", 0)->Add("empty inner", 0)->Add("deeper", 0);
  T.AddRoot("bare");
  PruneEmptyTreeNodes(T, 0);
  ASSERT_EQ(Captions(T.Roots), std::vector<std::string>{"R"});
  // a childless group goes; a group whose groups were emptied below it stays as a leaf
  EXPECT_EQ(ChildCaptions(T.Roots[0].get()), (std::vector<std::string>{"full group", "nested"}));
  // Children[1] is "nested"; its "empty inner" has lost "deeper" and is now a leaf itself, as a
  // single pass does not come back to a group it has just emptied.
  EXPECT_TRUE(T.Roots[0]->Children[1]->Children[0]->Children.empty());
}

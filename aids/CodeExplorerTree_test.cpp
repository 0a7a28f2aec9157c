// The code explorer's tree model: categories, entries, class members and line nodes, the
// kinds, the sort, the open state kept by text, and the lookup of an entry by word.
#include "aids/CodeExplorerTree.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"

using namespace klv::aids;

namespace {

std::string U(const std::string& S) { return klv::classlib::Cp1251ToUtf8(S); }

void DumpNode(const TExplorerNode& N, int Depth, std::string& Out) {
  Out += std::string(size_t(Depth) * 2, ' ') + U(N.Text()) + " #" + std::to_string(N.Kind) +
         (N.Expanded ? " +" : " -") + "\n";
  for (const auto& C : N.Children) DumpNode(*C, Depth + 1, Out);
}

std::string Dump(const TCodeExplorerModel& M) {
  std::string Out;
  for (const auto& R : M.Roots()) DumpNode(*R, 0, Out);
  return Out;
}

TCodeExplRec Rec(const char* CatUtf8, const char* Name, int Line, int Col, const char* Add = "",
                 const char* Class = "", const char* File = "doc") {
  return {Cp1251(CatUtf8), Name, Add, Class, File, Line, Col};
}

}  // namespace

TEST(CodeExplorerTree, GroupsSortsAndKinds) {
  const std::vector<TCodeExplRec> Entries = {
      Rec("Переменные", "$x", 9, 1), Rec("Переменные", "$X", 10, 3), Rec("Переменные", "count", 2, 1),
      Rec("Функции", "f()", 3, 1, "function f()"), Rec("Функции", "s()", 4, 1, "sub s()"),
      Rec("Классы", "A", 5, 1, "10|40"), Rec("Классы", "A", 6, 1),
      Rec("Переменные", "$m", 7, 2, "", "A"), Rec("Функции", "g()", 8, 1, "", "Orphan"),
      Rec("Файлы", "\"p.png\"", 1, 1, "", "", "/t/lib.php"), Rec("Файлы", "\"a.zip\"", 1, 5),
      Rec("Файлы", "\"lib.php\"", 1, 9), Rec("Адреса", "\"mailto:a@b.c\"", 1, 2), Rec("Адреса", "\"http://b.c\"", 1, 3),
  };
  TCodeExplorerModel M;
  M.Rebuild(Entries, "doc", false);
  // Entry nodes are not opened by the rebuild, only their parents; a member whose class
  // has no node goes under a second root named after its category.
  EXPECT_EQ(Dump(M),
            "Адреса #0 +\n"
            "  \"http://b.c\" #29 -\n    Строка 1 #30 -\n"
            "  \"mailto:a@b.c\" #33 -\n    Строка 1 #30 -\n"
            "Классы #0 +\n"
            "  A #27 +\n"
            "    $m #25 -\n      Строка 7 #30 -\n"
            "Переменные #0 +\n"
            "  $x #25 -\n    Строка 10 #30 -\n    Строка 9 #30 -\n"
            "  count #31 -\n    Строка 2 #30 -\n"
            "Файлы #0 +\n"
            "  \"a.zip\" #35 -\n    Строка 1 #30 -\n"
            "  \"lib.php\" #28 -\n    Строка 1 #30 -\n"
            "  \"p.png\" #34 -\n    Строка 1 - (lib.php) #30 -\n"
            "Функции #0 +\n"
            "  f() #26 -\n    Строка 3 #30 -\n"
            "  s() #32 -\n    Строка 4 #30 -\n"
            "Функции #0 +\n"
            "  g() #26 -\n    Строка 8 #30 -\n");
  EXPECT_EQ(M.EntryCount(), 12);
}

TEST(CodeExplorerTree, OpenStateSurvivesARebuildByText) {
  TCodeExplorerModel M;
  const std::vector<TCodeExplRec> Entries = {Rec("Переменные", "$x", 1, 1), Rec("Функции", "f()", 2, 1)};
  M.Rebuild(Entries, "doc", true);
  EXPECT_FALSE(M.Roots()[0]->Expanded);
  M.Roots()[0]->Expanded = true;  // the user opens "Переменные"
  std::vector<TCodeExplRec> More = Entries;
  More.push_back(Rec("Переменные", "$y", 3, 1));
  M.Rebuild(More, "doc", true);
  EXPECT_TRUE(M.Roots()[0]->Expanded);
  EXPECT_FALSE(M.Roots()[1]->Expanded);
  // A suppressed rebuild keeps the nodes once.
  M.SuppressRebuild = true;
  M.Rebuild({}, "doc", true);
  EXPECT_EQ(M.Roots().size(), 2u);
  M.Rebuild({}, "doc", true);
  EXPECT_TRUE(M.Roots().empty());
}

TEST(CodeExplorerTree, StoppingEndsTheAdding) {
  std::atomic<bool> Stopping{true};
  TCodeExplorerModel M;
  M.Rebuild({Rec("Переменные", "$x", 1, 1)}, "doc", false, &Stopping);
  EXPECT_TRUE(M.Roots().empty());
}

TEST(CodeExplorerTree, FindCodeExplorerEntry) {
  TCodeExplorerModel M;
  M.Rebuild({Rec("Функции", "strlenx()", 3, 4, "function strlenx($s)"), Rec("Классы", "A", 5, 1, "1|9"),
             Rec("Переменные", "$m", 7, 2, "", "A"), Rec("Файлы", "\"a/b.php\"", 2, 6, "/x/a/b.php")},
            "doc", false);
  std::string Cat, File, Add;
  int32_t Line = -1, Col = -1;
  ASSERT_TRUE(M.FindCodeExplorerEntry("STRLENX()", Cat, File, Add, Line, Col));
  EXPECT_EQ(U(Cat), "Функции");
  EXPECT_EQ(Line, 3);
  EXPECT_EQ(Col, 4);
  EXPECT_EQ(Add, "function strlenx($s)");
  EXPECT_EQ(File, "doc");
  EXPECT_TRUE(M.FindCodeExplorerEntry("\"a\\b.php\"", Cat, File, Add, Line, Col));
  EXPECT_EQ(Add, "/x/a/b.php");
  // Members of classes and line nodes are not searched; an empty word finds nothing.
  EXPECT_FALSE(M.FindCodeExplorerEntry("$m", Cat, File, Add, Line, Col));
  EXPECT_FALSE(M.FindCodeExplorerEntry("", Cat, File, Add, Line, Col));
  EXPECT_TRUE(Cat.empty());
}

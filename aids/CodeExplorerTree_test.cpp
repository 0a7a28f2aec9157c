// The code explorer's tree model: categories, entries, class members and line nodes, the
// kinds, the sort, the open state kept by text, and the lookup of an entry by word.
#include "aids/CodeExplorerTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "classlib/SysUtils.h"

using namespace klv::aids;

namespace {

std::string U(const std::string& S) { return klv::classlib::Cp1251ToUtf8(S); }

// A node's children, an entry's line nodes made first (as the tree makes them when it opens).
const TExplorerNodes& Kids(const TExplorerNode& N) {
  const_cast<TExplorerNode&>(N).MakeLineNodes();
  return N.Children;
}

void DumpNode(const TExplorerNode& N, int Depth, std::string& Out) {
  Out += std::string(size_t(Depth) * 2, ' ') + U(N.Text()) + " #" + std::to_string(N.Kind) +
         (N.Expanded ? " +" : " -") + "\n";
  for (const auto& C : Kids(N)) DumpNode(*C, Depth + 1, Out);
}

std::string Dump(const TCodeExplorerModel& M) {
  std::string Out;
  for (const auto& R : M.Roots()) DumpNode(*R, 0, Out);
  return Out;
}

TCodeExplRec Rec(const char* CatUtf8, const char* Name, int Line, int Col, const char* Add = "", const char* Class = "",
                 const char* File = "doc") {
  return {TExplCategory(Cp1251(CatUtf8)), TCompactText(Name), TCompactText(Add), 0, Class, File, Line, Col};
}

}  // namespace

TEST(CodeExplorerTree, GroupsSortsAndKinds) {
  const std::vector<TCodeExplRec> Entries = {
      Rec("Переменные", "$x", 9, 1),
      Rec("Переменные", "$X", 10, 3),
      Rec("Переменные", "count", 2, 1),
      Rec("Функции", "f()", 3, 1, "function f()"),
      Rec("Функции", "s()", 4, 1, "sub s()"),
      Rec("Классы", "A", 5, 1, "10|40"),
      Rec("Классы", "A", 6, 1),
      Rec("Переменные", "$m", 7, 2, "", "A"),
      Rec("Функции", "g()", 8, 1, "", "Orphan"),
      Rec("Файлы", "\"p.png\"", 1, 1, "", "", "/t/lib.php"),
      Rec("Файлы", "\"a.zip\"", 1, 5),
      Rec("Файлы", "\"lib.php\"", 1, 9),
      Rec("Адреса", "\"mailto:a@b.c\"", 1, 2),
      Rec("Адреса", "\"http://b.c\"", 1, 3),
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

// An entry keeps its occurrences as plain records; its line nodes are made when asked (the
// tree asks when the entry opens), once, in the records' order.
TEST(CodeExplorerTree, AnEntrysLineNodesAreMadeWhenAsked) {
  TCodeExplorerModel M;
  M.Rebuild({Rec("Переменные", "$x", 9, 1), Rec("Переменные", "$X", 10, 3),
             Rec("Переменные", "$x", 2, 4, "", "", "/t/lib.php"), Rec("Классы", "A", 5, 1),
             Rec("Переменные", "$m", 7, 2, "", "A")},
            "doc", false);
  ASSERT_EQ(M.Roots().size(), 2u);
  TExplorerNode& X = *M.Roots()[1]->Children[0];
  EXPECT_TRUE(X.Children.empty()) << "no line node before it is asked for";
  ASSERT_TRUE(X.HasLineNodes());
  EXPECT_FALSE(M.Roots()[0]->Children[0]->HasLineNodes()) << "a class has members, not lines";
  X.MakeLineNodes();
  X.MakeLineNodes();
  ASSERT_EQ(X.Children.size(), 3u) << "made once";
  EXPECT_EQ(U(X.Children[0]->Text()), "Строка 10");
  EXPECT_EQ(U(X.Children[1]->Text()), "Строка 2 - (lib.php)");
  EXPECT_EQ(U(X.Children[2]->Text()), "Строка 9");
  EXPECT_EQ(X.Children[1]->Value(4), "/t/lib.php");
  EXPECT_EQ(X.Children[1]->Value(2), "4");
  EXPECT_EQ(X.Children[1]->Parent, &X);
  EXPECT_EQ(M.EntryCount(), 3) << "line nodes are no entries";
}

// An entry's occurrences ride in its children's block: they read the same while the line
// nodes are made a part at a time (the block grows under them), after the children are
// trimmed or emptied, and in a node given a list's nodes by a move.
TEST(CodeExplorerTree, OccurrencesStayWithTheirEntryWhileItsChildrenChange) {
  std::vector<TCodeExplRec> Recs;
  constexpr int kLines = 1000;
  for (int I = 0; I < kLines; ++I) Recs.push_back(Rec("Функции", "f()", 5 * I + 1, I % 7 + 1));
  TCodeExplorerModel M;
  M.Rebuild(Recs, "doc", false);
  TExplorerNode& F = *M.Roots()[0]->Children[0];
  ASSERT_EQ(F.Lines().size(), size_t(kLines));
  EXPECT_TRUE(F.Lines().Packed()) << "packed once built: read by index once unpacked";
  F.EditLines().Unpack();
  std::vector<std::string> Expected;
  for (size_t I = 0; I < F.Lines().size(); ++I) Expected.push_back(F.Lines().Text(I));
  const auto Read = [&](const TExplorerNode& N) {
    std::vector<std::string> Got;
    for (size_t I = 0; I < N.Lines().size(); ++I) Got.push_back(N.Lines().Text(I));
    return Got;
  };
  for (size_t Count : {size_t(1), size_t(3), size_t(64), size_t(kLines)}) {
    EXPECT_EQ(F.MakeLineNodes(Count), Count == size_t(kLines));
    ASSERT_EQ(F.Children.size(), Count);
    EXPECT_EQ(Read(F), Expected) << "after " << Count << " line nodes";
    EXPECT_EQ(F.Children.back()->Text(), Expected[Count - 1]);
  }
  F.Children.clear();
  F.Children.shrink_to_fit();
  EXPECT_EQ(Read(F), Expected) << "the children emptied and trimmed";
  TExplorerNode Moved;
  Moved.Children = std::move(F.Children);
  EXPECT_EQ(Read(Moved), Expected);
  EXPECT_TRUE(F.Lines().empty());
  EXPECT_EQ(Moved.MakeLineNodes(5), false);
  EXPECT_EQ(Moved.Children[4]->Text(), Expected[4]);
}

// An entry's occurrences, packed once ordered, read back as they were: lines far apart
// either way, the widest column, others' files beside the document's; packing that saves
// nothing leaves them as they are.
TEST(CodeExplorerTree, PackedOccurrencesReadBackAsTheyWere) {
  struct TOccurrence {
    int32_t Line;
    uint32_t Column;
    bool Foreign;
  };
  struct TCase {
    const char* Name;
    std::vector<TOccurrence> Lines;
    bool Packs;
  };
  const uint32_t kWidest = (uint32_t(1) << 31) - 1;
  const TCase Cases[] = {
      {"rising lines", {{1, 1, false}, {2, 5, false}, {40, 3, false}, {41, 1, false}}, true},
      {"the lines' texts' order", {{1000123, 9, false}, {100013, 2, false}, {2, 1, false}, {20000000, 4, false}}, true},
      {"a line of its file, files beside", {{7, 1, false}, {3, 2, true}, {9, 4, false}, {1, 1, true}}, true},
      {"saves nothing", {{0, kWidest, false}, {INT32_MAX, kWidest, true}}, false},
      {"one", {{5, 5, false}}, false},
  };
  const TSharedText Document("doc.php"), Other("/t/lib.php");
  for (const TCase& C : Cases) {
    TExplorerLines Lines;
    for (const TOccurrence& O : C.Lines) {
      TExplorerLine L;
      L.Line = O.Line;
      L.Column = O.Column;
      L.Foreign = O.Foreign;
      Lines.push_back(L, O.Foreign ? &Other : &Document);
    }
    Lines.ShrinkToFit();
    const size_t Unpacked = Lines.Bytes();
    Lines.Pack();
    EXPECT_EQ(Lines.Packed(), C.Packs) << C.Name;
    if (C.Packs) EXPECT_LT(Lines.Bytes(), Unpacked) << C.Name;
    EXPECT_EQ(Lines.size(), C.Lines.size()) << C.Name;
    Lines.Unpack();
    ASSERT_EQ(Lines.size(), C.Lines.size()) << C.Name;
    for (size_t I = 0; I < C.Lines.size(); ++I) {
      EXPECT_EQ(Lines[I].Line, C.Lines[I].Line) << C.Name << " " << I;
      EXPECT_EQ(Lines[I].Column, C.Lines[I].Column) << C.Name << " " << I;
      EXPECT_EQ(bool(Lines[I].Foreign), C.Lines[I].Foreign) << C.Name << " " << I;
      EXPECT_EQ(Lines.FileOf(I), C.Lines[I].Foreign ? &Other : &Document) << C.Name << " " << I;
    }
    // Added to once packed: unpacked first, the new one after the rest.
    Lines.Pack();
    TExplorerLine More;
    More.Line = 3;
    Lines.push_back(More, &Document);
    EXPECT_FALSE(Lines.Packed()) << C.Name;
    ASSERT_EQ(Lines.size(), C.Lines.size() + 1) << C.Name;
    EXPECT_EQ(Lines[0].Line, C.Lines[0].Line) << C.Name;
    EXPECT_EQ(Lines[C.Lines.size()].Line, 3) << C.Name;
  }
}

// Occurrences moved by edits before them read as moved, in the order of their texts, whether
// the moves were made at once (unpacked) or held until the list is next read (packed),
// against the moves made one by one on a plain list and sorted by the texts.
TEST(CodeExplorerTree, MovedOccurrencesReadAsTheMovesMadeOneByOne) {
  using TMove = std::pair<int32_t, int32_t>;
  struct TCase {
    const char* Name;
    std::vector<TMove> Moves;
  };
  const TCase Cases[] = {
      {"a line inserted in the middle", {{50, 1}}},
      {"lines removed before all", {{1, -3}}},
      {"past the last", {{5000, 7}}},
      {"two edits, the second inside the first's stretch", {{10, 2}, {60, -1}}},
      {"across a power of ten", {{99, 1}, {100, 900}}},
  };
  const std::vector<std::pair<int32_t, bool>> Start = {{9, false},  {99, false}, {100, false}, {5, true},
                                                       {60, false}, {61, true},  {999, false}, {12, false}};
  const TSharedText Document("doc.php"), Other("/t/lib.php");
  const auto Text = [](int32_t Line, bool Foreign) {
    return "Строка " + std::to_string(Line) + (Foreign ? " - (lib.php)" : "");
  };
  for (const TCase& C : Cases)
    for (const bool Pack : {false, true}) {
      const std::string Row = std::string(C.Name) + (Pack ? " (packed)" : "");
      // In the order of their texts, as a build leaves them.
      TExplorerLines Lines;
      std::vector<std::pair<int32_t, bool>> Model = Start;
      std::stable_sort(Model.begin(), Model.end(), [&](const auto& A, const auto& B) {
        return AnsiCompareText(Text(A.first, A.second), Text(B.first, B.second)) < 0;
      });
      for (const auto& [Line, Foreign] : Model) {
        TExplorerLine L;
        L.Line = Line;
        L.Column = uint32_t(Line % 7 + 1);
        L.Foreign = Foreign;
        Lines.push_back(L, Foreign ? &Other : &Document);
      }
      if (Pack) Lines.Pack();
      ASSERT_EQ(Lines.Packed(), Pack) << Row;
      for (const auto& [From, By] : C.Moves) {
        Lines.Move(From, By);
        for (auto& [Line, Foreign] : Model)
          if (!Foreign && Line >= From) Line += By;
      }
      EXPECT_EQ(Lines.Packed(), Pack) << Row << ": held until read";
      std::stable_sort(Model.begin(), Model.end(), [&](const auto& A, const auto& B) {
        return AnsiCompareText(Text(A.first, A.second), Text(B.first, B.second)) < 0;
      });
      Lines.Unpack();
      ASSERT_EQ(Lines.size(), Model.size()) << Row;
      for (size_t I = 0; I < Model.size(); ++I) {
        EXPECT_EQ(Lines[I].Line, Model[I].first) << Row << " " << I;
        EXPECT_EQ(bool(Lines[I].Foreign), Model[I].second) << Row << " " << I;
        EXPECT_EQ(Lines.FileOf(I), Model[I].second ? &Other : &Document) << Row << " " << I;
      }
    }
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
  // A rebuild answers from its own entries (the words are looked up by an index made
  // once per model).
  M.Rebuild({Rec("Функции", "other()", 8, 1, "function other()")}, "doc", false);
  EXPECT_FALSE(M.FindCodeExplorerEntry("strlenx()", Cat, File, Add, Line, Col));
  ASSERT_TRUE(M.FindCodeExplorerEntry("Other()", Cat, File, Add, Line, Col));
  EXPECT_EQ(Line, 8);
}

// Thousands of entries, some words in two categories and some twice in one (in another
// case of letters, or with the other slash), each looked up against a walk of the roots:
// the last root in order that holds the word, its first entry of that word there; in a
// tree built whole, taken over, or patched in place.
TEST(CodeExplorerTree, FindCodeExplorerEntryAgreesWithAWalkOverManyEntries) {
  std::vector<TCodeExplRec> Recs;
  for (int32_t I = 0; I < 3000; ++I) Recs.push_back(Rec("Функции", ("f" + std::to_string(I) + "()").c_str(), I + 1, 1));
  for (int32_t I = 0; I < 3000; I += 7)
    Recs.push_back(Rec("Классы", ("F" + std::to_string(I) + "()").c_str(), 5000 + I, 2, "1|9"));
  for (int32_t I = 0; I < 3000; I += 11)
    Recs.push_back(Rec("Функции", ("F" + std::to_string(I) + "()").c_str(), 9000 + I, 3));
  for (int32_t I = 0; I < 300; I += 3) {
    const std::string Dir = "\"d" + std::to_string(I);
    Recs.push_back(
        Rec("Файлы", (Dir + "/x.php\"").c_str(), 12000 + I, 4, ("/srv/d" + std::to_string(I) + "/x.php").c_str()));
    if (I % 2 == 0)
      Recs.push_back(
          Rec("Файлы", (Dir + "\\X.php\"").c_str(), 13000 + I, 5, ("/srv/d" + std::to_string(I) + "/X.php").c_str()));
  }
  const auto WordOf = [](const std::string& Text) {
    std::string W = AnsiLowerCase(Text);
    std::replace(W.begin(), W.end(), '\\', '/');
    return W;
  };
  enum class TWay { Rebuilt, TakenOver, Patched };
  const std::pair<TWay, const char*> Ways[] = {
      {TWay::Rebuilt, "built whole"}, {TWay::TakenOver, "taken over"}, {TWay::Patched, "patched in place"}};
  for (const auto& [Way, Name] : Ways) {
    TCodeExplorerModel M;
    if (Way == TWay::Rebuilt) {
      M.Rebuild(Recs, "doc", false);
    } else {
      // The first tree lacks an entry (the patch makes it) and holds one no more found.
      std::vector<TCodeExplRec> First;
      for (const TCodeExplRec& R : Recs)
        if (R.Name != "f17()") First.push_back(R);
      First.push_back(Rec("Функции", "gone()", 20000, 1));
      M.Rebuild(First, "doc", false);
      std::unique_ptr<TCodeExplorerModel> Next =
          Way == TWay::Patched ? M.SplitPrints() : std::make_unique<TCodeExplorerModel>();
      ASSERT_TRUE(Next) << Name;
      Next->Build(Recs, "doc");
      ASSERT_EQ(Next->IsPatch(), Way == TWay::Patched) << Name;
      M.TakeOver(std::move(*Next), false);
      ASSERT_FALSE(Next->PatchRefused()) << Name;
    }
    std::string Cat, File, Add;
    int32_t Line = -1, Col = -1;
    size_t Looked = 0;
    for (const auto& R : M.Roots())
      for (const auto& C : R->Children) {
        const std::string Word = WordOf(C->Text());
        std::string WantCat;
        int32_t WantLine = 0;
        for (const auto& R2 : M.Roots())
          for (const auto& C2 : R2->Children)
            if (WordOf(C2->Text()) == Word) {
              WantCat = R2->Text();
              WantLine = C2->Line;
              break;
            }
        ++Looked;
        ASSERT_TRUE(M.FindCodeExplorerEntry(C->Text(), Cat, File, Add, Line, Col)) << Name << ": " << C->Text();
        EXPECT_EQ(Cat, WantCat) << Name << ": " << C->Text();
        EXPECT_EQ(Line, WantLine) << Name << ": " << C->Text();
      }
    EXPECT_GT(Looked, 3500u) << Name;
    EXPECT_FALSE(M.FindCodeExplorerEntry("f3000()", Cat, File, Add, Line, Col)) << Name;
    EXPECT_FALSE(M.FindCodeExplorerEntry("gone()", Cat, File, Add, Line, Col)) << Name;
    ASSERT_TRUE(M.FindCodeExplorerEntry("F17()", Cat, File, Add, Line, Col)) << Name;
    EXPECT_EQ(Line, 18) << Name;
    ASSERT_TRUE(M.FindCodeExplorerEntry("\"D6\\x.PHP\"", Cat, File, Add, Line, Col)) << Name;
    EXPECT_EQ(Line, 12006) << Name << ": the first of the two in order";
  }
}

// ---------------------------------------------------------------------------------------
// The build by hashed keys against the plain one it replaces: every lookup compared with
// each sibling, the open states found in a list of every old node.

namespace {

using TNodes = TExplorerNodes;

class TPlainModel {
 public:
  TNodes Roots;

  void Rebuild(const std::vector<TCodeExplRec>& Entries, const std::string& Key, bool CollapseCats) {
    std::vector<std::pair<std::string, bool>> States;
    Remember(Roots, States);
    Roots.clear();
    for (const auto& E : Entries) Add(E, Key, CollapseCats, States);
    Sort(Roots);
  }

 private:
  static void Remember(const TNodes& Nodes, std::vector<std::pair<std::string, bool>>& States) {
    for (const auto& N : Nodes) {
      States.emplace_back(N->Text(), bool(N->Expanded));
      Remember(N->Children, States);
    }
  }
  static void Apply(TExplorerNode& N, bool CollapseCats, const std::vector<std::pair<std::string, bool>>& States) {
    for (const auto& S : States)
      if (S.first == N.Text()) {
        N.Expanded = S.second;
        return;
      }
    N.Expanded = !CollapseCats;
  }
  static TExplorerNode* Child(TNodes& List, TExplorerNode* Parent) {
    List.push_back(std::make_unique<TExplorerNode>());
    List.back()->Parent = Parent;
    return List.back().get();
  }
  static void Sort(TNodes& List) {
    std::stable_sort(List.begin(), List.end(),
                     [](const auto& A, const auto& B) { return AnsiCompareText(A->Text(), B->Text()) < 0; });
    for (auto& N : List) Sort(N->Children);
  }
  void Add(const TCodeExplRec& E, const std::string& Key, bool CollapseCats,
           const std::vector<std::pair<std::string, bool>>& States) {
    TExplorerNode* P = nullptr;
    for (auto& R : Roots)
      if (R->Text() == (E.ClassName.empty() ? E.Category : CatClasses())) {
        P = R.get();
        break;
      }
    if (P && !E.ClassName.empty()) {
      TExplorerNode* Class = nullptr;
      for (auto& C : P->Children)
        if (C->Text() == E.ClassName) {
          Class = C.get();
          break;
        }
      P = Class;
    }
    TExplorerNode* N = nullptr;
    if (P)
      for (auto& C : P->Children)
        if (AnsiSameText(C->Text(), E.Name)) {
          N = C.get();
          break;
        }
    if (!P) {
      P = Child(Roots, nullptr);
      P->Caption = E.Category.str();
    }
    const bool Found = N != nullptr;
    if (!Found) {
      N = Child(P->Children, P);
      N->Set(E.Name, E.Line, E.Column, E.Additional, std::make_shared<const std::string>(E.FileName));
      N->Kind = CodeExplorerEntryKind(E);
    }
    if (E.Category != CatClasses()) {
      TExplorerNode* L = Child(N->Children, N);
      std::string Text = Cp1251("Строка ") + std::to_string(E.Line);
      if (E.FileName != Key) Text += " - (" + ExtractFileName(E.FileName) + ")";
      L->Set(Text, E.Line, E.Column, "", std::make_shared<const std::string>(E.FileName));
      L->Kind = 30;
    }
    if (!Found) Apply(*P, CollapseCats, States);
  }
};

void DumpFull(const TNodes& Nodes, int Depth, std::string& Out) {
  for (const auto& N : Nodes) {
    Out += std::string(size_t(Depth) * 2, ' ');
    for (int32_t V = 0; V < 5; ++V) Out += U(N->Value(V)) + "|";
    Out += " #" + std::to_string(N->Kind) + (N->Expanded ? " +" : " -") + "\n";
    DumpFull(Kids(*N), Depth + 1, Out);
  }
}

std::string DumpFull(const TNodes& Nodes) {
  std::string Out;
  DumpFull(Nodes, 0, Out);
  return Out;
}

// The user opens or closes branches between rebuilds: every third node with children
// changes its state, in both trees alike.
void Toggle(TNodes& Nodes, int& Counter) {
  for (auto& N : Nodes) {
    if (!Kids(*N).empty() && ++Counter % 3 == 0) N->Expanded = !N->Expanded;
    Toggle(N->Children, Counter);
  }
}

// A byte the collation weighs on its own terms (no hashed key); none when every byte has one.
std::string UnkeyedByte() {
  std::string Key;
  for (int B = 1; B < 256; ++B)
    if (!AnsiSameTextKey(std::string(1, char(B)), Key)) return std::string(1, char(B));
  return "";
}

struct TBuildCase {
  const char* Name;
  std::vector<TCodeExplRec> Entries;
};

}  // namespace

TEST(CodeExplorerTree, TheHashedBuildGivesThePlainOnesNodesOrderKindsAndStates) {
  const std::string Odd = UnkeyedByte();
  std::vector<TCodeExplRec> Many;
  // Names that repeat with other cases (Latin and Cyrillic, Ё beside Е), members of two
  // classes whose names differ in case only, and entries of a referenced file.
  const char* const Stems[] = {"$Alpha", "$alpha", "$ALPHA", "beta", "Beta()", "гамма", "ГАММА", "ёж", "еж", "Ёж"};
  for (int I = 0; I < 300; ++I) {
    const std::string Stem = Cp1251(Stems[I % 10]);
    Many.push_back(Rec(I % 3 ? "Переменные" : "Функции", (Stem + std::to_string(I % 37)).c_str(), I + 1, I % 7 + 1));
    if (I % 11 == 0) Many.push_back(Rec("Классы", I % 22 ? "Box" : "box", I + 1, 1, "1|9"));
    if (I % 5 == 0) Many.push_back(Rec("Переменные", ("$m" + std::to_string(I % 4)).c_str(), I + 2, 3, "", "Box"));
    if (I % 13 == 0) Many.push_back(Rec("Функции", "x()", I + 3, 1, "", "box", "/lib/other.php"));
  }
  // Enough classes for the lookup of the states by text to index its table: each with a
  // member, some named as a variable is (which comes first in the tree's order).
  std::vector<TCodeExplRec> Classes;
  for (int I = 0; I < 700; ++I) {
    const std::string Name = (I % 2 ? "K" : "k") + std::to_string(I % 400);
    Classes.push_back(Rec("Классы", Name.c_str(), I + 1, 1, "1|9"));
    Classes.push_back(Rec("Переменные", ("$p" + std::to_string(I % 5)).c_str(), I + 1, 3, "", Name.c_str()));
    if (I % 7 == 0) Classes.push_back(Rec("Переменные", Name.c_str(), I + 1, 5));
  }
  // The members of a class whose name differs from the first class's in case only: each
  // finds no class of its exact name and makes a root of its own, all of one text (states
  // by text then meet a run of equal siblings).
  std::vector<TCodeExplRec> Twins = {Rec("Классы", "Box", 1, 1, "1|9"), Rec("Классы", "BOX", 2, 1, "1|9")};
  for (int I = 0; I < 60; ++I)
    Twins.push_back(Rec(I % 4 ? "Переменные" : "Функции", ("$m" + std::to_string(I)).c_str(), I + 3, 3, "", "BOX"));
  const std::vector<TBuildCase> Cases = {
      {"empty", {}},
      {"roots of one text for the members of a class with no node", Twins},
      {"case-insensitive names share a node",
       {Rec("Переменные", "$a", 1, 1), Rec("Переменные", "$A", 2, 1), Rec("Переменные", Cp1251("$я").c_str(), 3, 1),
        Rec("Переменные", Cp1251("$Я").c_str(), 4, 1)}},
      {"a member of a missing class makes a second root",
       {Rec("Функции", "f()", 1, 1), Rec("Функции", "g()", 2, 1, "", "Nowhere"), Rec("Функции", "f()", 3, 1)}},
      {"the first class of an exact name takes the members",
       {Rec("Классы", "K", 1, 1), Rec("Классы", "k", 2, 1), Rec("Переменные", "$p", 3, 1, "", "k"),
        Rec("Переменные", "$q", 4, 1, "", "K")}},
      {"names the collation weighs itself",
       {Rec("Переменные", ("$a" + Odd + "b").c_str(), 1, 1), Rec("Переменные", "$AB", 2, 1),
        Rec("Переменные", ("$A" + Odd + "B").c_str(), 3, 1), Rec("Переменные", "$ab", 4, 1)}},
      {"an entry's line nodes sort by their texts, equal ones as found",
       {Rec("Переменные", "$n", 9, 1), Rec("Переменные", "$n", 10, 5), Rec("Переменные", "$n", 2, 1),
        Rec("Переменные", "$n", 100, 1), Rec("Переменные", "$n", 10, 3), Rec("Переменные", "$n", 1, 1),
        Rec("Переменные", "$n", 0, 2), Rec("Переменные", "$n", 2147483647, 1), Rec("Переменные", "$n", 10, 1)}},
      {"an entry found in the document and in two other files",
       {Rec("Функции", "f()", 5, 1), Rec("Функции", "f()", 3, 2, "", "", "/a/one.php"), Rec("Функции", "f()", 12, 1),
        Rec("Функции", "f()", 3, 1, "", "", "/b/two.php"), Rec("Функции", "f()", 1, 4, "", "", "/a/one.php"),
        Rec("Функции", "f()", 30, 1)}},
      {"many mixed findings", Many},
      {"hundreds of classes", Classes},
  };
  for (const auto& C : Cases) {
    for (bool CollapseCats : {false, true}) {
      TCodeExplorerModel M;
      TPlainModel P;
      // A first build, the user's changes of states, then a second build with more.
      std::vector<TCodeExplRec> First(C.Entries.begin(), C.Entries.begin() + ptrdiff_t(C.Entries.size() / 2));
      M.Rebuild(First, "doc", CollapseCats);
      P.Rebuild(First, "doc", CollapseCats);
      ASSERT_EQ(DumpFull(M.Roots()), DumpFull(P.Roots)) << C.Name;
      int MCount = 0, PCount = 0;
      Toggle(M.Roots(), MCount);
      Toggle(P.Roots, PCount);
      M.Rebuild(C.Entries, "doc", CollapseCats);
      P.Rebuild(C.Entries, "doc", CollapseCats);
      EXPECT_EQ(DumpFull(M.Roots()), DumpFull(P.Roots)) << C.Name << (CollapseCats ? " (collapsed)" : "");
    }
  }
}

TEST(CodeExplorerTree, ABuildOnAnotherThreadIsTakenOverWithTheShownStates) {
  TCodeExplorerModel Shown;
  Shown.Rebuild({Rec("Переменные", "$x", 1, 1), Rec("Функции", "f()", 2, 1)}, "doc", false);
  Shown.Roots()[0]->Expanded = false;  // the user closes "Переменные"
  TCodeExplorerModel Prepared;
  std::thread Worker([&] {
    Prepared.Build({Rec("Переменные", "$y", 3, 1), Rec("Адреса", "\"http://a.b\"", 4, 1)}, "doc2");
  });
  Worker.join();
  Shown.TakeOver(std::move(Prepared), false);
  EXPECT_EQ(Dump(Shown),
            "Адреса #0 +\n  \"http://a.b\" #29 -\n    Строка 4 - (doc) #30 -\n"
            "Переменные #0 -\n  $y #25 -\n    Строка 3 - (doc) #30 -\n");
  EXPECT_EQ(Shown.DocumentKey(), "doc2");
  ASSERT_EQ(Prepared.Roots().size(), 2u) << "the replaced nodes, for the worker to free";
  EXPECT_EQ(U(Prepared.Roots()[0]->Text()), "Переменные");
}

// Every node names its file by a number: equal names (however many copies) give one
// number, and each number gives its name back, across the blocks the table grows by, while
// four threads ask for the same names in different orders.
TEST(CodeExplorerTree, FileNamesByNumberAgreeWithAPlainMapAcrossThreads) {
  EXPECT_EQ(TExplorerFiles::Number(TSharedText()), 0u);
  EXPECT_EQ(TExplorerFiles::Name(0).str(), "");
  // More names than the first three blocks hold (256, 512, 1024), each a fresh copy.
  constexpr int kNames = 2000, kThreads = 4;
  const auto NameOf = [](int I) { return "/srv/site/files_test_" + std::to_string(I) + ".php"; };
  std::vector<std::vector<uint32_t>> Numbers(kThreads, std::vector<uint32_t>(kNames));
  std::vector<std::thread> Threads;
  for (int T = 0; T < kThreads; ++T)
    Threads.emplace_back([&, T] {
      for (int K = 0; K < kNames; ++K) {
        const int I = T % 2 ? kNames - 1 - K : K;
        Numbers[size_t(T)][size_t(I)] = TExplorerFiles::Number(TSharedText(NameOf(I)));
      }
    });
  for (auto& T : Threads) T.join();
  std::map<uint32_t, int> Owner;
  for (int I = 0; I < kNames; ++I) {
    const uint32_t No = Numbers[0][size_t(I)];
    ASSERT_NE(No, 0u);
    for (int T = 1; T < kThreads; ++T) ASSERT_EQ(Numbers[size_t(T)][size_t(I)], No) << "thread " << T << ", name " << I;
    ASSERT_TRUE(Owner.emplace(No, I).second) << "two names share number " << No;
    ASSERT_EQ(TExplorerFiles::Name(No).str(), NameOf(I));
  }
  // The same copy asked twice in a row, and a node's file read back through its number.
  const TSharedText Doc(NameOf(7));
  EXPECT_EQ(TExplorerFiles::Number(Doc), Numbers[0][7]);
  EXPECT_EQ(TExplorerFiles::Number(Doc), Numbers[0][7]);
  TExplorerNode N;
  N.Set("$x", 3, 4, std::string(), Doc);
  EXPECT_EQ(N.File(), NameOf(7));
  EXPECT_EQ(N.Value(4), NameOf(7));
}

// A whole build keeps its nodes' long texts side by side and the nodes borrow them: they
// read the same in the model that took the nodes over once the builder is gone, and in the
// model the replaced nodes go back to, until it goes.
TEST(CodeExplorerTree, LongTextsReadTheSameWhereverTheNodesGo) {
  const auto Findings = [](const std::string& Stem) {
    std::vector<TCodeExplRec> Recs;
    for (int I = 0; I < 300; ++I) {
      const std::string Name = Stem + std::to_string(I) + "()";
      Recs.push_back(
          Rec("Функции", Name.c_str(), I + 1, 1, ("function " + Name + " with ($long, $arguments)").c_str()));
    }
    return Recs;
  };
  // Each entry node's name and additional text as the findings give them.
  const auto Reads = [](const TCodeExplorerModel& M, const std::string& Stem) {
    size_t Right = 0;
    for (const auto& Root : M.Roots())
      for (const auto& N : Root->Children)
        Right += N->Text().rfind(Stem, 0) == 0 && N->Value(3) == "function " + N->Text() + " with ($long, $arguments)";
    return Right;
  };
  TCodeExplorerModel Shown;
  {
    TCodeExplorerModel Builder;
    Builder.Build(Findings("a_long_function_name_"), "doc");
    Shown.TakeOver(std::move(Builder), false);
  }
  EXPECT_EQ(Reads(Shown, "a_long_function_name_"), 300u);
  TCodeExplorerModel Next;
  Next.Build(Findings("another_long_function_name_"), "doc");
  Shown.TakeOver(std::move(Next), false);
  EXPECT_EQ(Reads(Shown, "another_long_function_name_"), 300u);
  EXPECT_EQ(Reads(Next, "a_long_function_name_"), 300u) << "the nodes given back";
  Next = TCodeExplorerModel();
  EXPECT_EQ(Reads(Shown, "another_long_function_name_"), 300u);
}

// A tree built from a scan borrows the scanner's long texts rather than copying them, and
// keeps them readable after the scanner has let them go: a rescan of other text, then the
// scanner gone altogether.
TEST(CodeExplorerTree, NodesBorrowTheScannersLongTextsAndOutliveThem) {
  std::string Php = "<?php\n";
  for (int I = 0; I < 200; ++I)
    Php += "function a_rather_long_function_name_" + std::to_string(I) + "($first_argument) {}\n";
  auto Scanner = std::make_unique<TCodeExplorerScanner>();
  Scanner->Scan(Php, "/tmp/doc.php");
  TCodeExplorerModel Model;
  Model.Build(Scanner->Entries(), "/tmp/doc.php");
  const auto Reads = [&] {
    size_t Right = 0;
    for (const auto& Root : Model.Roots())
      for (const auto& N : Root->Children)
        Right += N->Text().rfind("a_rather_long_function_name_", 0) == 0 &&
                 N->Value(3) == "function " + N->Text().substr(0, N->Text().size() - 2) + "($first_argument)";
    return Right;
  };
  ASSERT_EQ(Reads(), 200u);
  // Borrowed: the node's name is the scanner's own copy.
  const TCodeExplFindings Found = Scanner->Entries();
  const TExplorerNode* First = nullptr;
  for (const auto& Root : Model.Roots())
    for (const auto& N : Root->Children)
      if (!First && N->Text() == "a_rather_long_function_name_0()") First = N.get();
  ASSERT_NE(First, nullptr);
  bool Same = false;
  for (size_t I = 0; I < Found.size(); ++I)
    if (Found.EntryOf(I)->Name.view() == First->View()) Same = Found.EntryOf(I)->Name.data() == First->View().data();
  EXPECT_TRUE(Same);
  Scanner->Scan("<?php\nfunction other() {}\n", "/tmp/other.php");
  EXPECT_EQ(Reads(), 200u) << "after a rescan of other text";
  Scanner.reset();
  EXPECT_EQ(Reads(), 200u) << "after the scanner went";
}

// ---------------------------------------------------------------------------------------
// A build from the nodes a takeover gave back (as the worker keeps them) against a whole
// rebuild, edit by edit: the same nodes, values, order, kinds and open states.

namespace {

// Findings in the order a scan gives them: variables, functions, classes, links, then the
// members of each class.
std::vector<TCodeExplRec> Document(int Blocks) {
  std::vector<TCodeExplRec> V, F, C, L, M;
  for (int I = 0; I < Blocks; ++I) {
    const int Line = 5 * I + 2;
    const std::string N = std::to_string(I);
    V.push_back(Rec("Переменные", ("$value" + N).c_str(), Line, 1, "17"));
    V.push_back(Rec("Переменные", "$arg", Line + 1, 18, "40"));
    F.push_back(Rec("Функции", ("compute" + N + "()").c_str(), Line + 1, 1, "function compute()"));
    C.push_back(Rec("Классы", ("Holder" + N).c_str(), Line + 3, 1, "1|9"));
    L.push_back(Rec("Файлы", ("\"page" + N + ".php\"").c_str(), Line + 2, 30, "/x/page.php"));
    if (I % 3 != 2) M.push_back(Rec("Переменные", "$this", Line + 4, 20, "", ("Holder" + N).c_str()));
    if (I % 3 == 0) M.push_back(Rec("Функции", ("get" + N + "()").c_str(), Line + 4, 3, "", ("Holder" + N).c_str()));
  }
  for (auto* Part : {&F, &C, &L, &M}) V.insert(V.end(), Part->begin(), Part->end());
  return V;
}

using TEdit = std::function<void(std::vector<TCodeExplRec>&)>;

// Where the variables end (the functions follow them).
size_t VariablesEnd(const std::vector<TCodeExplRec>& E) {
  size_t I = 0;
  while (I < E.size() && E[I].Category == Cp1251("Переменные") && E[I].ClassName.empty()) ++I;
  return I;
}

struct TEditCase {
  const char* Name;
  TEdit Edit;
  bool Whole;  // the change is one a build from the old nodes leaves to a whole one
};

// The user's clicks on the shown tree, through the model as the tree tells it.
void ToggleShown(TCodeExplorerModel& M, TNodes& Nodes, int& Counter) {
  for (auto& N : Nodes) {
    if (!Kids(*N).empty() && ++Counter % 3 == 0) M.SetExpanded(*N, !N->Expanded);
    ToggleShown(M, N->Children, Counter);
  }
}

// The same clicks on the shown model and on one rebuilt whole.
void ClickBoth(TCodeExplorerModel& Shown, TCodeExplorerModel& Whole) {
  int A = 0, B = 0;
  ToggleShown(Shown, Shown.Roots(), A);
  ToggleShown(Whole, Whole.Roots(), B);
}

// The shown model, fed as the worker feeds it (the nodes given back are built on), beside
// one rebuilt whole each time; both see the same clicks.
class TTwoModels {
 public:
  explicit TTwoModels(bool CollapseCats) : FCollapse(CollapseCats) {}
  TCodeExplorerModel Shown, Whole;
  bool LastWhole = true;
  size_t LastChanges = 0;

  void Show(const std::vector<TCodeExplRec>& Entries, const std::string& Key = "doc") {
    auto Prepared = FSpare ? std::move(FSpare) : std::make_unique<TCodeExplorerModel>();
    Prepared->Build(Entries, Key);
    LastWhole = Prepared->LastBuildWasWhole();
    LastChanges = Prepared->LastBuildChanges();
    Shown.TakeOver(std::move(*Prepared), FCollapse);
    if (Prepared->Taken()) FSpare = std::move(Prepared);
    Whole.Rebuild(Entries, Key, FCollapse);
  }
  void Click() { ClickBoth(Shown, Whole); }

 private:
  bool FCollapse;
  std::unique_ptr<TCodeExplorerModel> FSpare;
};

// Edits of Document's findings; Whole: the change is one a build from the old nodes
// leaves to a whole one.
std::vector<TEditCase> EditCases() {
  return {
      {"nothing changed", [](auto&) {}, false},
      {"a variable added after the others",
       [](auto& E) { E.insert(E.begin() + ptrdiff_t(VariablesEnd(E)), Rec("Переменные", "$new", 400, 1, "9000")); },
       false},
      {"a variable added first in the order",
       [](auto& E) { E.insert(E.begin() + ptrdiff_t(VariablesEnd(E)), Rec("Переменные", "$aaa", 400, 1, "9000")); },
       false},
      {"a name found once more gains a line node",
       [](auto& E) { E.insert(E.begin() + ptrdiff_t(VariablesEnd(E)), Rec("Переменные", "$arg", 1, 3, "5")); }, false},
      {"a variable gone", [](auto& E) { E.erase(E.begin() + 2); }, false},
      {"one finding of a repeated name gone", [](auto& E) { E.erase(E.begin() + 3); }, false},
      {"the first finding of a name now in another case",
       [](auto& E) { E.insert(E.begin(), Rec("Переменные", "$ARG", 1, 1, "0")); }, false},
      {"a function changes its signature", [](auto& E) { E[VariablesEnd(E)].Additional = "function compute($x)"; },
       false},
      {"a member added to a class without members",
       [](auto& E) { E.push_back(Rec("Переменные", "$late", 14, 5, "", "Holder2")); }, false},
      {"the last member of a class gone",
       [](auto& E) {
         E.erase(std::remove_if(E.begin(), E.end(), [](const TCodeExplRec& R) { return R.ClassName == "Holder1"; }),
                 E.end());
       },
       false},
      {"every line after the edit one further",
       [](auto& E) {
         for (auto& R : E)
           if (R.Line > 30) ++R.Line;
       },
       false},
      // The class (with members) then takes its state from the member, shown before it.
      {"a member named as a later class",
       [](auto& E) { E.push_back(Rec("Переменные", "Holder4", 14, 5, "", "Holder0")); }, false},
      {"a new category", [](auto& E) { E.push_back(Rec("Адреса", "\"http://a.b\"", 3, 1)); }, true},
      {"a class added", [](auto& E) { E.push_back(Rec("Классы", "Zeta", 99, 1, "1|2")); }, true},
      {"a category emptied",
       [](auto& E) {
         E.erase(
             std::remove_if(E.begin(), E.end(), [](const TCodeExplRec& R) { return R.Category == Cp1251("Файлы"); }),
             E.end());
       },
       true},
      {"a member of a class with no node", [](auto& E) { E.push_back(Rec("Функции", "lost()", 7, 1, "", "Nowhere")); },
       true},
  };
}

}  // namespace

TEST(CodeExplorerTree, ABuildFromTheNodesGivenBackEqualsAWholeOneForEachEdit) {
  for (const auto& C : EditCases())
    for (bool CollapseCats : {false, true}) {
      const std::string Row = std::string(C.Name) + (CollapseCats ? " (collapsed)" : "");
      TTwoModels T(CollapseCats);
      std::vector<TCodeExplRec> Entries = Document(24);
      T.Show(Entries);
      T.Click();
      T.Show(Entries);  // the first build from nodes given back: they show the clicks
      ASSERT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << Row;
      T.Click();
      C.Edit(Entries);
      T.Show(Entries);
      EXPECT_EQ(T.LastWhole, C.Whole) << Row;
      EXPECT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << Row;
      EXPECT_EQ(T.Shown.BuiltEntryCount(), T.Whole.BuiltEntryCount()) << Row;
      // And once more after it, from the other set of nodes.
      T.Click();
      Entries.push_back(Rec("Функции", "after()", 500, 1, "function after()"));
      T.Show(Entries);
      EXPECT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << Row << ", then one more";
    }
}

TEST(CodeExplorerTree, TenLettersTypedOneByOneChangeOneNodeEach) {
  TTwoModels T(false);
  std::vector<TCodeExplRec> Entries = Document(300);
  T.Show(Entries);
  T.Show(Entries);
  const std::string Word = "$typedname";
  const size_t At = VariablesEnd(Entries);
  Entries.insert(Entries.begin() + ptrdiff_t(At), Rec("Переменные", "$", 1600, 1, "99999"));
  for (size_t Typed = 2; Typed <= Word.size(); ++Typed) {
    Entries[At].Name = Word.substr(0, Typed);
    T.Show(Entries);
    EXPECT_FALSE(T.LastWhole) << Typed;
    EXPECT_LE(T.LastChanges, 2u) << Typed << ": the name gone and the longer one made";
    ASSERT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << Typed;
    T.Click();
  }
}

// How many findings changed, not how far apart the changes lie, decides between a patch and
// a whole build: over an eighth of them changed (each finding gone or come counted) is
// built whole.
TEST(CodeExplorerTree, HowManyFindingsChangedDecidesBetweenAPatchAndAWholeBuild) {
  const auto LinesFrom = [](int Line) {
    return [Line](std::vector<TCodeExplRec>& E) {
      for (auto& R : E)
        if (R.Line >= Line) ++R.Line;
    };
  };
  struct TRow {
    const char* Name;
    TEdit Edit;
    bool Whole;
  };
  // 400 blocks of five lines, about 2,400 findings: the patch takes up to 300 changes.
  const TRow Rows[] = {
      {"a line break at the top moves every finding", LinesFrom(1), true},
      {"one before the last 40 blocks moves 480 findings", LinesFrom(5 * 360), true},
      {"one before the last 20 blocks moves 240", LinesFrom(5 * 380), false},
      {"two variables far apart swap places (none changed)", [](auto& E) { std::swap(E[0], E[2 * 398]); }, false},
  };
  for (const TRow& R : Rows) {
    TTwoModels T(false);
    std::vector<TCodeExplRec> Entries = Document(400);
    T.Show(Entries);
    T.Show(Entries);
    R.Edit(Entries);
    T.Show(Entries);
    EXPECT_EQ(T.LastWhole, R.Whole) << R.Name;
    EXPECT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << R.Name;
  }
}

// ---------------------------------------------------------------------------------------
// The worker's way with a tree shown: the prints of its findings kept apart from it, each
// edit's patch planned from them and applied to the shown nodes in place (or, refused,
// built whole), beside a whole rebuild each time.

namespace {

class TPatchedInPlace {
 public:
  explicit TPatchedInPlace(bool CollapseCats, std::string Key = "doc")
      : FCollapse(CollapseCats), FKey(std::move(Key)) {}
  TCodeExplorerModel Shown, Whole;
  bool Patched = false;  // the last build planned a patch of the shown nodes
  bool Refused = false;  // and the takeover refused it
  size_t Changes = 0;    // the entry nodes the last patch made anew or dropped
  // Nodes a part, when a patch's moves are made ahead of its takeover (as the worker does);
  // 0: the takeover makes them.
  size_t MoveSlice = 0;
  size_t MoveParts = 0;  // the parts the last patch's moves took
  // As the worker keeps them: a whole build makes no prints, and those kept go while it
  // waits; they are made again from the findings shown before the next build.
  bool PrintsLater = false;

  void Show(const TCodeExplFindings& Entries) {
    if (FPrints && FPrints->PrintsGone()) EXPECT_TRUE(FPrints->MakePrints(FShownEntries));
    auto Prepared = FPrints ? std::move(FPrints) : std::make_unique<TCodeExplorerModel>();
    Prepared->PrintsLater = PrintsLater;
    Prepared->Build(Entries, FKey);
    Patched = Prepared->IsPatch();
    Changes = Prepared->LastBuildChanges();
    Refused = false;
    MoveParts = 0;
    if (Patched) {
      EXPECT_EQ(Prepared->EntryCount(), 0) << "a patch brings no nodes";
      if (MoveSlice > 0 && Prepared->PatchMoves())
        for (bool Done = false; !Done && MoveParts < 100000; ++MoveParts) Done = Shown.MovePart(*Prepared, MoveSlice);
      Shown.TakeOver(std::move(*Prepared), FCollapse);
      Refused = Prepared->PatchRefused();
      EXPECT_NE(Prepared->Taken(), Refused);
      if (!Refused)
        FPrints = std::move(Prepared);
      else {
        Prepared = std::make_unique<TCodeExplorerModel>();
        Prepared->PrintsLater = PrintsLater;
        Prepared->Build(Entries, FKey);
      }
    }
    if (!Patched || Refused) {
      FPrints = Prepared->SplitPrints();
      Shown.TakeOver(std::move(*Prepared), FCollapse);
    }
    if (FPrints && PrintsLater) {
      FPrints->LetPrintsGo();
      EXPECT_TRUE(FPrints->PrintsGone());
      FShownEntries = Entries.Copy();
    }
    Whole.Rebuild(Entries, FKey, FCollapse);
  }
  void Click() { ClickBoth(Shown, Whole); }

 private:
  bool FCollapse;
  std::string FKey;
  std::unique_ptr<TCodeExplorerModel> FPrints;
  std::vector<TCodeExplRec> FShownEntries;
};

}  // namespace

TEST(CodeExplorerTree, APatchOfTheShownNodesInPlaceEqualsAWholeBuildForEachEdit) {
  // 24 blocks: the lookup by text searched whole; 80: through its index of hashes.
  for (const auto& C : EditCases())
    for (const int Blocks : {24, 80})
      for (bool CollapseCats : {false, true})
        for (bool PrintsLater : {false, true}) {
          const std::string Row = std::string(C.Name) + (CollapseCats ? " (collapsed)" : "") + ", " +
                                  std::to_string(Blocks) + " blocks" + (PrintsLater ? ", prints made later" : "");
          TPatchedInPlace T(CollapseCats);
          T.PrintsLater = PrintsLater;
          std::vector<TCodeExplRec> Entries = Document(Blocks);
          T.Show(Entries);
          ASSERT_FALSE(T.Patched) << Row << ": the first tree is whole";
          T.Click();
          T.Show(Entries);
          ASSERT_TRUE(T.Patched && !T.Refused) << Row;
          ASSERT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << Row;
          T.Click();
          C.Edit(Entries);
          T.Show(Entries);
          // (a bigger document's moves of every later line are a big change: built whole)
          EXPECT_TRUE(T.Patched || Blocks > 24) << Row;
          EXPECT_EQ(T.Refused, T.Patched && C.Whole) << Row;
          EXPECT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << Row;
          EXPECT_EQ(T.Shown.BuiltEntryCount(), T.Whole.BuiltEntryCount()) << Row;
          std::string Category, File, Additional;
          int32_t Line = 0, Column = 0;
          EXPECT_EQ(T.Shown.FindCodeExplorerEntry("after()", Category, File, Additional, Line, Column), false) << Row;
          // And once more after it, from the prints of the tree patched (or built whole).
          T.Click();
          Entries.push_back(Rec("Функции", "after()", 500, 1, "function after()"));
          T.Show(Entries);
          // (patched unless the edit left findings a patch cannot follow, then whole)
          EXPECT_FALSE(T.Refused) << Row << ", then one more";
          EXPECT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << Row << ", then one more";
          EXPECT_TRUE(T.Shown.FindCodeExplorerEntry("after()", Category, File, Additional, Line, Column)) << Row;
          EXPECT_EQ(Line, 500) << Row;
        }
}

TEST(CodeExplorerTree, APatchPlannedFromATreeNoLongerShownIsRefusedAndChangesNothing) {
  const std::vector<TCodeExplRec> First = Document(6);
  std::vector<TCodeExplRec> Second = Document(6);
  Second.push_back(Rec("Функции", "other()", 90, 1));
  TCodeExplorerModel Shown;
  auto Built = std::make_unique<TCodeExplorerModel>();
  Built->Build(First, "doc");
  std::unique_ptr<TCodeExplorerModel> Prints = Built->SplitPrints();
  ASSERT_TRUE(Prints);
  Shown.TakeOver(std::move(*Built), false);
  // Another tree of the same document takes its place (a rebuild on the window thread).
  Shown.Rebuild(Second, "doc", false);
  const std::string Before = DumpFull(Shown.Roots());
  std::vector<TCodeExplRec> Edited = First;
  Edited.push_back(Rec("Переменные", "$typed", 95, 1));
  Prints->Build(Edited, "doc");
  ASSERT_TRUE(Prints->IsPatch());
  Shown.TakeOver(std::move(*Prints), false);
  EXPECT_TRUE(Prints->PatchRefused());
  EXPECT_FALSE(Prints->Taken());
  EXPECT_EQ(DumpFull(Shown.Roots()), Before);
}

// The prints a patch leaves are those of the findings it patched to: each edit of a chain
// (findings come, go and move, before, after and between the others) is patched in place as
// a whole build gives it, and the same findings once more change nothing.
TEST(CodeExplorerTree, ThePrintsAPatchLeavesAreThoseOfTheFindingsShown) {
  const auto Insert = [](size_t At, const char* Name, int Line) {
    return [=](std::vector<TCodeExplRec>& E) {
      E.insert(E.begin() + ptrdiff_t(std::min(At, E.size())), Rec("Переменные", Name, Line, 1, "7"));
    };
  };
  const auto Erase = [](size_t At, size_t Count) {
    return [=](std::vector<TCodeExplRec>& E) { E.erase(E.begin() + ptrdiff_t(At), E.begin() + ptrdiff_t(At + Count)); };
  };
  struct TRow {
    const char* Name;
    std::vector<TEdit> Chain;
  };
  const TRow Rows[] = {
      {"findings come at the end, one by one", {Insert(9999, "$a1", 900), Insert(9999, "$a2", 901)}},
      {"findings come near the start (the rest move along)", {Insert(2, "$b1", 2), Insert(3, "$b2", 2)}},
      {"findings go near the start, then one comes", {Erase(1, 3), Erase(1, 1), Insert(1, "$c1", 1)}},
      {"a finding changes in the middle, then more come after it",
       {[](auto& E) { E[VariablesEnd(E) / 2].Name = "$renamed"; }, Insert(200, "$d1", 40), Insert(200, "$d2", 40)}},
      {"as many go as come, in two places", {Erase(5, 2), Insert(100, "$e1", 30), Insert(100, "$e2", 30)}},
  };
  for (const TRow& R : Rows)
    for (bool PrintsLater : {false, true}) {
      const std::string Name = R.Name + std::string(PrintsLater ? ", prints made later" : "");
      TPatchedInPlace T(false);
      T.PrintsLater = PrintsLater;
      std::vector<TCodeExplRec> Entries = Document(40);
      T.Show(Entries);
      T.Show(Entries);
      for (size_t K = 0; K < R.Chain.size(); ++K) {
        R.Chain[K](Entries);
        T.Show(Entries);
        ASSERT_TRUE(T.Patched && !T.Refused) << Name << ", edit " << K;
        ASSERT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())) << Name << ", edit " << K;
      }
      T.Show(Entries);
      EXPECT_TRUE(T.Patched && !T.Refused) << Name;
      EXPECT_EQ(T.Changes, 0u) << Name << ": the same findings again";
    }
  // Prints to be made again from more findings than the tree shown was built from are not
  // made, and the next build is whole.
  std::vector<TCodeExplRec> Entries = Document(40);
  auto Built = std::make_unique<TCodeExplorerModel>();
  Built->PrintsLater = true;
  Built->Build(Entries, "doc");
  std::unique_ptr<TCodeExplorerModel> Prints = Built->SplitPrints();
  ASSERT_TRUE(Prints && Prints->PrintsGone());
  Entries.push_back(Rec("Переменные", "$more", 999, 1));
  EXPECT_FALSE(Prints->MakePrints(Entries));
  Prints->Build(Entries, "doc");
  EXPECT_FALSE(Prints->IsPatch()) << "built whole";
}

// A tree of tens of thousands of entries: a name typed letter by letter, patched in place,
// against a whole rebuild.
TEST(CodeExplorerTree, ABigTreeIsPatchedInPlaceAsAWholeBuildGivesIt) {
  TPatchedInPlace T(false);
  std::vector<TCodeExplRec> Entries = Document(15000);
  T.Show(Entries);
  ASSERT_GT(T.Shown.BuiltEntryCount(), 70000u);
  T.Click();
  const size_t At = VariablesEnd(Entries);
  Entries.insert(Entries.begin() + ptrdiff_t(At), Rec("Переменные", "$t", 90000, 1, "1"));
  T.Show(Entries);
  ASSERT_TRUE(T.Patched && !T.Refused);
  Entries[At].Name = "$ty";
  T.Show(Entries);
  ASSERT_TRUE(T.Patched && !T.Refused);
  EXPECT_EQ(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots()));
  EXPECT_EQ(T.Shown.BuiltEntryCount(), T.Whole.BuiltEntryCount());
}

// The first line where two dumps differ, with its number (a big tree's dump is long).
std::string FirstDifference(const std::string& A, const std::string& B) {
  size_t Line = 1, At = 0;
  while (At < A.size() && At < B.size()) {
    const size_t EndA = A.find('\n', At), EndB = B.find('\n', At);
    if (A.compare(At, EndA - At, B, At, EndB - At) != 0)
      return "line " + std::to_string(Line) + ": " + A.substr(At, EndA - At) + " / " + B.substr(At, EndB - At);
    if (EndA == std::string::npos || EndB == std::string::npos) break;
    At = EndA + 1;
    ++Line;
  }
  return A.size() == B.size() ? "" : "one ends first at line " + std::to_string(Line);
}

// Text typed before much of a document moves the findings after it: a scan after the edit
// tells the stretch that only moved, and the patch moves the shown nodes' places (lines,
// offsets, occurrences, line nodes) rather than making them anew, as a whole build gives them.
TEST(CodeExplorerTree, TextTypedBeforeTheRestMovesTheShownNodesAsAWholeBuildGivesThem) {
  std::string Base = "<?php\r\n";
  for (int I = 0; I < 300; ++I) {
    const std::string N = std::to_string(I);
    Base += "$value" + N + " = compute" + N + "($input);\r\nfunction compute" + N +
            "($arg) {\r\n  return $arg + 1; // */\r\n}\r\nclass Holder" + N + " {\r\n  var $item" + N +
            ";\r\n  function get" + N + "() { return $this->item" + N + "; }\r\n}\r\n";
  }
  const size_t Mid = Base.find("$value150 ");
  const size_t Top = Base.find("\r\n") + 2;
  const size_t Class = Base.find("class Holder150");
  struct TRow {
    const char* Name;
    std::function<void(std::string&)> Edit;
    bool Moves;  // the findings after the edit only moved: patched without remaking them
  };
  // (A comment opened moves the text after it, whose findings are gone.)
  const TRow Rows[] = {
      {"a letter typed in a name in the middle", [&](std::string& T) { T.insert(Mid + 6, "x"); }, true},
      {"a line break typed in the middle", [&](std::string& T) { T.insert(Mid, "\r\n"); }, true},
      {"a line deleted in the middle", [&](std::string& T) { T.erase(Mid, T.find("\r\n", Mid) + 2 - Mid); }, true},
      {"a variable typed near the top", [&](std::string& T) { T.insert(Top, "$early = 1;\r\n"); }, true},
      {"a line break at the top", [&](std::string& T) { T.insert(Top, "\r\n"); }, true},
      {"a member added to a class in the middle",
       [&](std::string& T) { T.insert(T.find("{\r\n", Class) + 3, "  var $added;\r\n"); }, true},
      {"a comment opened that runs to the end", [&](std::string& T) { T.insert(Mid, "/*"); }, false},
      // The line typed is the next one and opens a comment that the next "*/" closes: the
      // next line's findings are gone, and those of the line typed print as they did.
      {"a copy of the next line typed that opens a comment",
       [&](std::string& T) { T.insert(Mid, T.substr(Mid, T.find("\r\n", Mid) - Mid) + " /*\r\n"); }, false},
  };
  const size_t Entries = [&] {
    TCodeExplorerScanner Scanner;
    Scanner.ScanTaken(std::string(Base), "page.php");
    TCodeExplorerModel Model;
    Model.Build(Scanner.Entries(), "page.php");
    return Model.BuiltEntryCount();
  }();
  ASSERT_GT(Entries, 1500u);
  for (const TRow& R : Rows)
    for (bool CollapseCats : {false, true})
      for (size_t Slice : {size_t(0), size_t(7)}) {
        const std::string Row =
            std::string(R.Name) + (CollapseCats ? " (collapsed)" : "") + (Slice ? ", moved ahead in parts" : "");
        TCodeExplorerScanner Scanner;
        TPatchedInPlace T(CollapseCats, "page.php");
        T.MoveSlice = Slice;
        Scanner.ScanTaken(std::string(Base), "page.php");
        T.Show(Scanner.Entries());
        // Every entry's line nodes made (the dump makes them), some branches opened.
        ASSERT_EQ(FirstDifference(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())), "") << Row;
        T.Click();
        std::string Text = Base;
        R.Edit(Text);
        Scanner.ScanTaken(std::string(Text), "page.php");
        EXPECT_TRUE(Scanner.Entries().Shift().Moves()) << Row;
        T.Show(Scanner.Entries());
        if (R.Moves) {
          EXPECT_TRUE(T.Patched && !T.Refused) << Row;
          // 1,500 nodes and more, seven a part.
          if (Slice) EXPECT_GT(T.MoveParts, Entries / Slice) << Row;
          // Those of the names found near the edit, a few of over 1,500 (each counted gone
          // and made).
          EXPECT_LE(T.Changes, 40u) << Row;
        }
        EXPECT_EQ(FirstDifference(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())), "") << Row;
        // And back, once more from the prints the patch left.
        T.Click();
        Scanner.ScanTaken(std::string(Base), "page.php");
        T.Show(Scanner.Entries());
        EXPECT_EQ(FirstDifference(DumpFull(T.Shown.Roots()), DumpFull(T.Whole.Roots())), "") << Row << ", and back";
      }
}

// Once a patch's moves were begun on the shown nodes ahead of its takeover, no other patch
// applies to them (it was planned from the places before the moves): it is refused, and
// the tree built whole that follows shows what it must.
TEST(CodeExplorerTree, NodesMovedAheadForOnePatchTakeNoOther) {
  std::string Base = "<?php\r\n";
  for (int I = 0; I < 100; ++I)
    Base += "$value" + std::to_string(I) + " = 1;\r\nfunction f" + std::to_string(I) + "() {}\r\n";
  TCodeExplorerScanner Scanner;
  Scanner.ScanTaken(std::string(Base), "page.php");
  TCodeExplorerModel Shown;
  {
    TCodeExplorerModel First;
    First.Build(Scanner.Entries(), "page.php");
    auto Prints = First.SplitPrints();
    ASSERT_TRUE(Prints);
    Shown.TakeOver(std::move(First), false);
    // One line typed at the top: planned, and a part of its moves made.
    const std::string Typed = "<?php\r\n$early = 1;\r\n" + Base.substr(7);
    Scanner.ScanTaken(std::string(Typed), "page.php");
    Prints->Build(Scanner.Entries(), "page.php");
    ASSERT_TRUE(Prints->IsPatch() && Prints->PatchMoves());
    EXPECT_FALSE(Shown.MovePart(*Prints, 5));
    // The line taken back and another typed at the end by the time it is planned again, from
    // the same prints: a patch that moves nothing.
    Scanner.ScanTaken(std::string(Base), "page.php");
    Scanner.ScanTaken(Base + "$late = 1;\r\n", "page.php");
    Prints->Build(Scanner.Entries(), "page.php");
    ASSERT_TRUE(Prints->IsPatch());
    EXPECT_TRUE(Shown.MovePart(*Prints, 5)) << "nothing to move for it";
    Shown.TakeOver(std::move(*Prints), false);
    EXPECT_TRUE(Prints->PatchRefused());
  }
  TCodeExplorerModel Whole, Again;
  Whole.Build(Scanner.Entries(), "page.php");
  Shown.TakeOver(std::move(Whole), false);
  Again.Rebuild(Scanner.Entries(), "page.php", false);
  EXPECT_EQ(DumpFull(Shown.Roots()), DumpFull(Again.Roots()));
}

// A build from the scanner's findings goes to a name's node once per distinct entry, where
// one from the same findings read as records looks every finding up: both give the same
// tree, every node's five values and every line node. The page repeats its names (so that
// the findings outnumber the distinct entries), letter case aside too, and has classes of
// one name, members of each, and a referenced file whose names the page has as well.
TEST(CodeExplorerTree, ABuildByTheFindingsEntriesGivesWhatAReadingOfEachFindingGives) {
  const auto DumpValues = [](const TCodeExplorerModel& M) {
    std::string Out;
    const auto Walk = [&](const TExplorerNode& N, int Depth, const auto& Self) -> void {
      Out += std::string(size_t(Depth) * 2, ' ');
      for (int32_t V = 0; V < 5; ++V) Out += U(N.Value(V)) + "|";
      Out += std::to_string(N.Kind) + "\n";
      for (const auto& C : Kids(N)) Self(*C, Depth + 1, Self);
    };
    for (const auto& R : M.Roots()) Walk(*R, 0, Walk);
    return Out;
  };
  std::string Page = "<?php\r\ninclude \"lib.php\";\r\n";
  for (int I = 0; I < 60; ++I) {
    const std::string N = std::to_string(I % 4);
    Page += "$count = $Count + $total" + N + ";\r\nfunction step" + N + "($arg) { return $arg; }\r\n";
    if (I % 10 == 0)
      Page += "class Holder" + N + " {\r\n  var $item;\r\n  function get() { return $this->item; }\r\n}\r\n";
  }
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("klv_explorer_entries_" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  std::ofstream(Dir / "lib.php", std::ios::binary)
      << "<?php\r\n$count = 1;\r\nfunction step0($arg) {}\r\nclass Holder0 { var $item; }\r\n";
  const std::string Key = (Dir / "page.php").string();
  TCodeExplorerScanner Scanner;
  Scanner.Scan(Page, Key);
  fs::remove_all(Dir);
  const TCodeExplFindings Found = Scanner.Entries();
  std::set<size_t> Distinct;
  bool Foreign = false;
  for (size_t I = 0; I < Found.size(); ++I) {
    Distinct.insert(Found.EntryIndex(I));
    Foreign = Foreign || Found[I].FileName != Key;
  }
  ASSERT_GE(Found.size(), 2 * Distinct.size()) << "the names must repeat";
  EXPECT_TRUE(Foreign) << "the referenced file's findings";
  TCodeExplorerModel ByEntry, ByFinding;
  ByEntry.Build(Found, Key);
  ByFinding.Build(Found.Copy(), Key);
  const std::string Want = DumpValues(ByFinding);
  EXPECT_NE(Want.find("Holder0"), std::string::npos);
  EXPECT_EQ(DumpValues(ByEntry), Want);
}

// Roots of one text (the members of a class whose name differs from the first class's in
// case only find no class of their exact name, and each makes a root of its own) all take
// the state of the first of them in the tree's order, whichever of them the user opened.
TEST(CodeExplorerTree, RootsOfOneTextTakeTheStateOfTheFirstOfThem) {
  std::vector<TCodeExplRec> Page = {Rec("Классы", "Box", 1, 1, "1|9"), Rec("Классы", "BOX", 2, 1, "1|9")};
  for (int I = 0; I < 40; ++I)
    Page.push_back(Rec("Переменные", ("$m" + std::to_string(I)).c_str(), I + 3, 3, "", "BOX"));
  const std::string Caption = Cp1251("Переменные");
  const auto Roots = [&](TCodeExplorerModel& M) {
    std::vector<TExplorerNode*> Of;
    for (auto& R : M.Roots())
      if (R->Text() == Caption) Of.push_back(R.get());
    return Of;
  };
  for (bool FirstOpen : {true, false}) {
    TCodeExplorerModel M;
    M.Rebuild(Page, "doc", false);
    ASSERT_EQ(Roots(M).size(), 40u);
    for (TExplorerNode* R : Roots(M)) M.SetExpanded(*R, R == Roots(M).front() ? FirstOpen : !FirstOpen);
    std::vector<TCodeExplRec> More = Page;
    More.push_back(Rec("Переменные", "$late", 60, 3, "", "BOX"));
    M.Rebuild(More, "doc", false);
    ASSERT_EQ(Roots(M).size(), 41u);
    for (const TExplorerNode* R : Roots(M))
      EXPECT_EQ(R->Expanded, FirstOpen) << (FirstOpen ? "first open" : "first closed");
  }
}

// A big document's tree built without its entries has the roots, order and states a whole
// build gives, each waiting for its entries; where the roots follow from more than the
// categories (a member of a class named otherwise gets a root of its own) the build is whole.
TEST(CodeExplorerTree, ATreeOfItsCategoriesAloneHasTheRootsOfAWholeBuild) {
  struct TRow {
    const char* Name;
    std::string Page;
    bool RootsOnly;
  };
  const std::vector<TRow> Rows = {
      {"functions and variables", "<?php\n$a = 1;\nfunction f($x) {}\n$b = f(2);\nfunction g() {}\n", true},
      {"classes and members",
       "<?php\nclass Holder {\n  var $item;\n  function get() { return $this->item; }\n}\nclass holder2 {}\n"
       "function loose() {}\n$v = new Holder();\n",
       true},
      {"two classes of one name but for case", "<?php\nclass Box {}\nclass BOX {\n  var $m;\n}\n", false},
      {"members of the first of two classes of one name but for case",
       "<?php\nclass Box {\n  var $m;\n}\nclass BOX {}\nfunction f() {}\n", true},
      {"members of many classes",
       [] {
         std::string Page = "<?php\nfunction f() {}\n";
         for (int I = 0; I < 12; ++I)
           Page += "class Holder" + std::to_string(I) + " {\n  var $item" + std::to_string(I) + ";\n  function get" +
                   std::to_string(I) + "() {}\n}\nfunction f" + std::to_string(I) + "() {}\n";
         return Page;
       }(),
       true},
      {"nothing found", "<?php\n// only a comment\n", false},
  };
  const auto DumpRoots = [](const TCodeExplorerModel& M) {
    std::string Out;
    for (const auto& R : M.Roots())
      Out += U(R->Text()) + " #" + std::to_string(R->Kind) + (R->Expanded ? " +" : " -") + (R->TakesState ? " t" : "") +
             (R->HasPlace ? " p" : "") + "\n";
    return Out;
  };
  for (const TRow& Row : Rows) {
    TCodeExplorerScanner Scanner;
    Scanner.Scan(Row.Page, "/tmp/page.php");
    for (bool CollapseCats : {true, false}) {
      const auto Make = [&](bool EntriesLater) {
        TCodeExplorerModel Prepared, Shown;
        Prepared.EntriesLater = EntriesLater;
        Prepared.Build(Scanner.Entries(), "/tmp/page.php");
        Shown.TakeOver(std::move(Prepared), CollapseCats);
        return Shown;
      };
      TCodeExplorerModel Whole = Make(false), Later = Make(true);
      EXPECT_EQ(Later.WaitsForEntries(), Row.RootsOnly) << Row.Name;
      if (!Row.RootsOnly) {
        EXPECT_EQ(Dump(Later), Dump(Whole)) << Row.Name;
        continue;
      }
      EXPECT_EQ(DumpRoots(Later), DumpRoots(Whole)) << Row.Name;
      for (const auto& R : Later.Roots()) {
        EXPECT_TRUE(R->EntriesWait && R->Children.empty()) << Row.Name;
        EXPECT_FALSE(R->HasLineNodes()) << Row.Name;
      }
      // Nothing to look up, nothing to patch from.
      std::string Category, File, Additional;
      int32_t Line = 0, Column = 0;
      EXPECT_TRUE(Whole.FindCodeExplorerEntry("f()", Category, File, Additional, Line, Column) ||
                  Whole.FindCodeExplorerEntry("Holder", Category, File, Additional, Line, Column))
          << Row.Name;
      EXPECT_FALSE(Later.FindCodeExplorerEntry("f()", Category, File, Additional, Line, Column)) << Row.Name;
      EXPECT_FALSE(Later.BuiltFor("/tmp/page.php")) << Row.Name;
      EXPECT_EQ(Later.SplitPrints(), nullptr) << Row.Name;
    }
  }
}

// The states go both ways: a category opened on the roots alone opens in the whole tree
// built next, and one open in a whole tree stays open on the roots built after it.
TEST(CodeExplorerTree, ACategoryOpenedBeforeItsEntriesCameIsOpenWhenTheyCome) {
  TCodeExplorerScanner Scanner;
  Scanner.Scan("<?php\nclass Holder {\n  var $item;\n}\nfunction f() {}\n$v = 1;\n", "doc");
  const std::string Functions = Cp1251("Функции");
  const auto Root = [&](TCodeExplorerModel& M, const std::string& Caption) -> TExplorerNode* {
    for (auto& R : M.Roots())
      if (R->Text() == Caption) return R.get();
    return nullptr;
  };
  TCodeExplorerModel Shown;
  {
    TCodeExplorerModel Later;
    Later.EntriesLater = true;
    Later.Build(Scanner.Entries(), "doc");
    Shown.TakeOver(std::move(Later), true);
  }
  ASSERT_TRUE(Shown.WaitsForEntries());
  ASSERT_NE(Root(Shown, Functions), nullptr) << Dump(Shown);
  Shown.SetExpanded(*Root(Shown, Functions), true);
  {
    TCodeExplorerModel Whole;
    Whole.Build(Scanner.Entries(), "doc");
    Shown.TakeOver(std::move(Whole), true);
  }
  EXPECT_FALSE(Shown.WaitsForEntries());
  TCodeExplorerModel Want;
  Want.Rebuild(Scanner.Entries(), "doc", true);
  Want.SetExpanded(*Root(Want, Functions), true);
  EXPECT_EQ(Dump(Shown), Dump(Want));
  {
    TCodeExplorerModel Later;
    Later.EntriesLater = true;
    Later.Build(Scanner.Entries(), "doc");
    Shown.TakeOver(std::move(Later), true);
  }
  ASSERT_TRUE(Shown.WaitsForEntries());
  for (const auto& R : Shown.Roots()) EXPECT_EQ(R->Expanded, R->Text() == Functions) << U(R->Text());
}

// An entry the user opened is open again after the tree is made anew, whether it is rebuilt
// whole, patched in place, or built after a tree of its category alone; one closed again
// stays closed, and an entry nobody opened stays closed.
TEST(CodeExplorerTree, AnOpenedEntryStaysOpenAcrossRebuilds) {
  const std::string Functions = Cp1251("Функции");
  const auto Entry = [&](TCodeExplorerModel& M, const char* Name) -> TExplorerNode* {
    for (auto& R : M.Roots())
      if (R->Text() == Functions)
        for (auto& N : R->Children)
          if (N->Text() == Name) return N.get();
    return nullptr;
  };
  const auto RootOf = [&](TCodeExplorerModel& M) -> TExplorerNode* {
    for (auto& R : M.Roots())
      if (R->Text() == Functions) return R.get();
    return nullptr;
  };
  const std::vector<TCodeExplRec> Before = {Rec("Переменные", "$x", 1, 1), Rec("Функции", "f()", 2, 1),
                                            Rec("Функции", "f()", 7, 1),   Rec("Функции", "g()", 3, 1),
                                            Rec("Функции", "h()", 4, 1),   Rec("Функции", "h()", 9, 1)};
  // A character typed on line 5: the places after it move, the names stay.
  std::vector<TCodeExplRec> After = Before;
  for (auto& R : After)
    if (R.Line > 5) ++R.Line;
  struct TCase {
    const char* Name;
    std::function<void(TTwoModels&)> Rebuild;
    bool Patched;
  };
  const TCase Cases[] = {
      {"rebuilt whole", [&](TTwoModels& T) { T.Shown.Rebuild(After, "doc", true); }, false},
      {"patched in place", [&](TTwoModels& T) { T.Show(After); }, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Built as the worker builds: the next build is made on the nodes given back.
    TTwoModels T(true);
    T.Show(Before);
    T.Show(Before);
    TCodeExplorerModel& Shown = T.Shown;
    ASSERT_NE(RootOf(Shown), nullptr) << Dump(Shown);
    Shown.SetExpanded(*RootOf(Shown), true);
    Shown.SetExpanded(*Entry(Shown, "f()"), true);
    Shown.SetExpanded(*Entry(Shown, "h()"), true);
    Shown.SetExpanded(*Entry(Shown, "h()"), false);
    C.Rebuild(T);
    if (C.Patched) EXPECT_FALSE(T.LastWhole);
    ASSERT_NE(Entry(Shown, "f()"), nullptr) << Dump(Shown);
    EXPECT_TRUE(RootOf(Shown)->Expanded);
    EXPECT_TRUE(Entry(Shown, "f()")->Expanded) << Dump(Shown);
    EXPECT_FALSE(Entry(Shown, "g()")->Expanded);
    EXPECT_FALSE(Entry(Shown, "h()")->Expanded);
    // And through one more rebuild of the same kind.
    C.Rebuild(T);
    ASSERT_NE(Entry(Shown, "f()"), nullptr) << Dump(Shown);
    EXPECT_TRUE(Entry(Shown, "f()")->Expanded) << Dump(Shown);
  }
  // A tree of the categories alone comes between: the entry opens again once its
  // category's entries are built.
  TCodeExplorerScanner Scanner;
  Scanner.Scan("<?php\nfunction f() {}\nfunction g() {}\nf();\n", "doc");
  TCodeExplorerModel Shown;
  const auto WholeBuild = [&] {
    TCodeExplorerModel Whole;
    Whole.Build(Scanner.Entries(), "doc");
    Shown.TakeOver(std::move(Whole), true);
  };
  WholeBuild();
  ASSERT_NE(Entry(Shown, "f()"), nullptr) << Dump(Shown);
  Shown.SetExpanded(*RootOf(Shown), true);
  Shown.SetExpanded(*Entry(Shown, "f()"), true);
  {
    TCodeExplorerModel Later;
    Later.EntriesLater = true;
    Later.Build(Scanner.Entries(), "doc");
    Shown.TakeOver(std::move(Later), true);
  }
  ASSERT_TRUE(Shown.WaitsForEntries());
  WholeBuild();
  ASSERT_NE(Entry(Shown, "f()"), nullptr) << Dump(Shown);
  EXPECT_TRUE(Entry(Shown, "f()")->Expanded) << Dump(Shown);
  EXPECT_FALSE(Entry(Shown, "g()")->Expanded);
}

// The tree list's layout store: the sections and values it writes, reading them back
// through the registry and an ini file, what a damaged or hostile store does (nothing
// beyond the property's own range), sections of other tree lists left alone, and
// destruction going on when the store cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/IniFiles.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "platform/TestSupport.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace {

using klv::classlib::testutil::TOwned;

// A form F holding tree list T: bands with identifiers 0 and 1, columns A and B in band 0
// and C in band 1, and nodes a1/b1/c1 (with the child a3/b3/c3) and a2 (one text only).
struct TFixture {
  TOwned<TForm> Form;
  TkdTreeList* Tree;

  explicit TFixture(const std::string& TreeName = "T", TkdTreeListOptionsEx Ex = {}) : Form(new TForm(nullptr)) {
    Form->SetName("F");
    Tree = new TkdTreeList(Form.get());
    Tree->SetName(TreeName);
    Tree->SetParent(Form.get());
    Tree->SetDefaultLayout(false);
    Tree->GetBands()->Add();
    Tree->SetOptionsEx(Ex);
    for (const char* Name : {"A", "B", "C"}) Tree->CreateColumn()->SetName(Name);
    Tree->GetColumn(2)->SetBandIndex(1);
    TkdTreeListNode* R1 = Tree->Add();
    for (int32_t I = 0; I < 3; ++I) R1->SetString(I, std::string(1, static_cast<char>('a' + I)) + "1");
    TkdTreeListNode* Child = R1->AddChild();
    for (int32_t I = 0; I < 3; ++I) Child->SetString(I, std::string(1, static_cast<char>('a' + I)) + "3");
    Tree->Add()->SetString(0, "a2");
  }
  TkdTreeListColumn* Column(const std::string& Name) const { return Tree->ColumnByName(Name); }
  void Load() { static_cast<TComponent*>(Tree)->Loaded(); }
};

// Columns in order ("-" before a hidden one; width, band, row, sort), bands in collection
// order (identifier, "-" when hidden, width), then the general values.
std::string Arrangement(TkdTreeList* T) {
  std::string S;
  for (int32_t I = 0; I < T->GetColumnCount(); ++I) {
    TkdTreeListColumn* C = T->GetColumn(I);
    S += (C->GetVisible() ? "" : "-") + C->GetName() + " w" + std::to_string(C->GetWidth()) + " b" +
         std::to_string(C->GetBandIndex()) + " r" + std::to_string(C->GetRowIndex());
    if (C->GetSorted() != csNone) S += C->GetSorted() == csUp ? " up" : " down";
    S += "|";
  }
  S += " bands";
  for (int32_t I = 0; I < T->GetBandCount(); ++I) {
    TkdTreeListBand* B = T->GetBands()->GetItem(I);
    S += " " + std::string(B->GetVisible() ? "" : "-") + std::to_string(B->GetID()) + ":w" +
         std::to_string(B->GetWidth());
  }
  S += "; rows " + std::to_string(T->GetHeaderPanelRowCount()) + " bandrows " + std::to_string(T->GetBandRowCount()) +
       " height " + std::to_string(T->GetDefaultRowHeight()) + " grid " + std::to_string(T->GetShowGrid()) + " pgrid " +
       std::to_string(T->GetShowPreviewGrid()) + (T->IsOptionExOn(aoAutoHeaderPanelHeight) ? " auto" : "");
  return S;
}

// Each node's texts of the three columns in tree order.
std::string Texts(TkdTreeList* T) {
  std::string S;
  T->ForEachNode([&](TkdTreeListNode* N) {
    if (!S.empty()) S += " ";
    S += N->GetString(0) + "/" + N->GetString(1) + "/" + N->GetString(2);
  });
  return S;
}

const std::string kDefault =
    "A w100 b0 r0|B w100 b0 r0|C w100 b1 r0| bands 0:w250 1:w250; rows 1 bandrows 1 height 18 grid 0 pgrid 1";

class LayoutStoreTest : public ::testing::Test {
 protected:
  klv::testing::PrivateRegistry Registry{"tlstore"};
  klv::testing::TempFolder Dir{"tlstore"};
};

TEST_F(LayoutStoreTest, PathsGetOneLeadingSeparatorAndNoTrailingOnes) {
  struct TCase {
    const char* Name;
    const char* Path;
    const char* Expected;
  } Cases[] = {
      {"empty stays empty", "", ""},
      {"relative gets a separator", "Software\\Kelvora", "\\Software\\Kelvora"},
      {"absolute stays", "\\Software\\Kelvora", "\\Software\\Kelvora"},
      {"every trailing separator goes", "Software\\Kelvora\\\\\\", "\\Software\\Kelvora"},
      {"separators alone leave nothing", "\\\\", ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(TCustomkdTreeListControl::NormalizeLayoutPath(C.Path), C.Expected) << C.Name;
}

TEST_F(LayoutStoreTest, WritesEverySectionAndValueInOrder) {
  TFixture F("T", {aoAutoHeaderPanelHeight});
  F.Column("B")->SetWidth(60);
  F.Column("B")->SetVisible(false);
  F.Column("C")->SetRowIndex(1);
  F.Tree->SetShowGrid(true);
  TMemIniFile Ini("");
  F.Tree->SaveLayout(&Ini, F.Tree->GetWritingIniSection());
  std::string Text = Ini.GetText();
  std::erase(Text, '\r');
  // Under automatic header rows the count is written as -1.
  EXPECT_EQ(Text,
            "[\\F_T]\nShowGrid=1\nShowPreviewGrid=1\nBandRowCount=1\nDefaultRowHeight=18\nHeaderPanelRowCount=-1\n"
            "[\\F_T\\Band\\Band0]\nID=0\nVisible=1\nIndex=0\nWidth=250\n"
            "[\\F_T\\Band\\Band1]\nID=1\nVisible=1\nIndex=1\nWidth=250\n"
            "[\\F_T\\Columns\\A]\nBandIndex=0\nRowIndex=0\nColIndex=0\nVisible=1\nIndex=0\nWidth=100\nSorted=0\n"
            "SortedOrder=-1\nStoredRowIndex=0\n"
            "[\\F_T\\Columns\\B]\nBandIndex=0\nRowIndex=0\nColIndex=0\nVisible=0\nIndex=1\nWidth=60\nSorted=0\n"
            "SortedOrder=-1\nStoredRowIndex=0\n"
            "[\\F_T\\Columns\\C]\nBandIndex=1\nRowIndex=0\nColIndex=0\nVisible=1\nIndex=2\nWidth=100\nSorted=0\n"
            "SortedOrder=-1\nStoredRowIndex=1\n");
}

// A layout written by one tree list as it is destroyed comes back into a new one when the
// form has loaded it, through each store; the registry path is spelled differently.
TEST_F(LayoutStoreTest, ALayoutWrittenAtDestructionIsReadWhenTheFormHasLoaded) {
  struct TCase {
    const char* Name;
    TkdTreeListOption Option;
  } Cases[] = {{"registry", aoStoreToRegistry}, {"ini file", aoStoreToIniFile}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir.Path() + "/layout.ini";
    {
      TFixture F;
      F.Tree->SetOptions(F.Tree->GetOptions() + C.Option);
      F.Tree->SetRegistryPath("Software\\Kelvora\\Layout");
      F.Tree->SetIniFileName(File);
      F.Column("A")->MoveTo(2);
      F.Column("C")->SetWidth(140);
      F.Column("B")->SetVisible(false);
      F.Tree->GetBands()->GetItem(1)->SetWidth(90);
      F.Tree->SetBandMaxRowCount(3);
      F.Tree->SetBandRowCount(2);
      F.Tree->SetDefaultRowHeight(30);
      F.Tree->SetHeaderPanelRowCount(2);
    }  // the form frees the tree list, which writes its layout
    TFixture G;
    G.Tree->SetOptions(G.Tree->GetOptions() + C.Option);
    G.Tree->SetRegistryPath("\\Software\\Kelvora\\Layout\\");
    G.Tree->SetIniFileName(File);
    G.Tree->SetBandMaxRowCount(3);
    EXPECT_EQ(Arrangement(G.Tree), kDefault) << "a tree list reads nothing until its form has loaded it";
    G.Load();
    EXPECT_EQ(Arrangement(G.Tree),
              "-B w100 b0 r0|C w140 b1 r0|A w100 b0 r0| bands 0:w250 1:w90; rows 2 bandrows 2 height 30 grid 0 "
              "pgrid 1");
    EXPECT_EQ(Texts(G.Tree), "b1/c1/a1 b3/c3/a3 //a2");
    // Loading runs once in the control's life.
    G.Column("C")->SetWidth(50);
    G.Tree->LoadLayoutFromStorage();
    EXPECT_EQ(G.Column("C")->GetWidth(), 50);
  }
}

// Stored texts read into the fixture (sections of \F_T), each row one case of the reader.
TEST_F(LayoutStoreTest, ReadingStoredTexts) {
  struct TCase {
    const char* Name;
    TkdTreeListOptionsEx Ex;
    const char* Ini;
    std::string Arrangement;
    const char* Texts;
  } Cases[] = {
      {"nothing stored changes nothing", {}, "", kDefault, "a1/b1/c1 a3/b3/c3 a2//"},
      {"columns stored 2, 0, 1 come back in that order with their texts",
       {},
       "[\\F_T\\Columns\\A]\nIndex=2\n[\\F_T\\Columns\\B]\nIndex=0\n[\\F_T\\Columns\\C]\nIndex=1\n",
       "B w100 b0 r0|C w100 b1 r0|A w100 b0 r0| bands 0:w250 1:w250; rows 1 bandrows 1 height 18 grid 0 pgrid 1",
       "b1/c1/a1 b3/c3/a3 //a2"},
      {"bands 0 and 1 stored at indexes 1 and 0 swap, their columns with them",
       {},
       "[\\F_T\\Band\\Band0]\nID=0\nIndex=1\n[\\F_T\\Band\\Band1]\nID=1\nIndex=0\nWidth=77\nVisible=0\n",
       "A w100 b1 r0|B w100 b1 r0|C w100 b0 r0| bands -1:w77 0:w250; rows 1 bandrows 1 height 18 grid 0 pgrid 1",
       "a1/b1/c1 a3/b3/c3 a2//"},
      {"a band of an unknown identifier and a band section without one change nothing",
       {},
       "[\\F_T\\Band\\Band0]\nID=7\nIndex=1\nWidth=60\n[\\F_T\\Band\\Band1]\nIndex=0\nWidth=60\n",
       kDefault,
       "a1/b1/c1 a3/b3/c3 a2//"},
      {"a renamed column's old section is ignored",
       {},
       "[\\F_T\\Columns\\Old]\nIndex=0\nWidth=33\nVisible=0\n[\\F_T\\Columns\\C]\nIndex=-1\n",
       "C w100 b1 r0|A w100 b0 r0|B w100 b0 r0| bands 0:w250 1:w250; rows 1 bandrows 1 height 18 grid 0 pgrid 1",
       "c1/a1/b1 c3/a3/b3 /a2/"},
      {"values that are not integers read as the current ones",
       {},
       "[\\F_T]\nShowGrid=yes\nBandRowCount=two\nDefaultRowHeight=\n[\\F_T\\Columns\\A]\nIndex=x\nWidth=1e3\n"
       "Visible=\nSorted=up\n[\\F_T\\Band\\Band0]\nID=0\nWidth=12px\n",
       kDefault,
       "a1/b1/c1 a3/b3/c3 a2//"},
      {"widths and a row height beyond any screen keep the current ones; a small width is raised to the minimum",
       {},
       "[\\F_T]\nDefaultRowHeight=2147483647\n[\\F_T\\Columns\\A]\nWidth=2147483647\n[\\F_T\\Columns\\B]\nWidth=-5\n"
       "[\\F_T\\Columns\\C]\nWidth=3\n[\\F_T\\Band\\Band0]\nID=0\nWidth=99999999\n[\\F_T\\Band\\Band1]\nID=1\n"
       "Width=-2147483648\n",
       "A w100 b0 r0|B w100 b0 r0|C w20 b1 r0| bands 0:w250 1:w250; rows 1 bandrows 1 height 18 grid 0 pgrid 1",
       "a1/b1/c1 a3/b3/c3 a2//"},
      {"counts, bands and rows out of range are clamped to what the tree list can hold",
       {},
       "[\\F_T]\nBandRowCount=2147483647\nHeaderPanelRowCount=2147483647\n[\\F_T\\Columns\\A]\nBandIndex=99\n"
       "RowIndex=2147483647\nStoredRowIndex=2147483647\n[\\F_T\\Columns\\B]\nBandIndex=-2147483648\nRowIndex=-7\n"
       "[\\F_T\\Columns\\C]\nRowIndex=3\nStoredRowIndex=3\n",
       "A w100 b1 r1|B w100 b-1 r0|C w100 b1 r0| bands 0:w250 1:w250; rows 5 bandrows 5 height 18 grid 0 pgrid 1",
       "a1/b1/c1 a3/b3/c3 a2//"},
      {"extreme indexes only order: the lowest first, the highest last",
       {},
       "[\\F_T\\Columns\\A]\nIndex=2147483647\n[\\F_T\\Columns\\B]\nIndex=-2147483648\n[\\F_T\\Columns\\C]\n"
       "Index=5\n[\\F_T\\Band\\Band0]\nID=0\nIndex=2147483647\n[\\F_T\\Band\\Band1]\nID=1\nIndex=-1\n",
       "B w100 b1 r0|C w100 b0 r0|A w100 b1 r0| bands 1:w250 0:w250; rows 1 bandrows 1 height 18 grid 0 pgrid 1",
       "b1/c1/a1 b3/c3/a3 //a2"},
      {"a sort value outside the three kinds keeps the current one",
       {},
       "[\\F_T\\Columns\\A]\nSorted=7\n[\\F_T\\Columns\\B]\nSorted=-1\n[\\F_T\\Columns\\C]\nSorted=2\n",
       "A w100 b0 r0|B w100 b0 r0|C w100 b1 r0 up| bands 0:w250 1:w250; rows 1 bandrows 1 height 18 grid 0 pgrid 1",
       "a1/b1/c1 a3/b3/c3 a2//"},
      {"-1 header rows under automatic header rows leave the option and the rows",
       {aoAutoHeaderPanelHeight},
       "[\\F_T]\nHeaderPanelRowCount=-1\n",
       kDefault + " auto",
       "a1/b1/c1 a3/b3/c3 a2//"},
      {"3 header rows under automatic header rows end them and give three rows",
       {aoAutoHeaderPanelHeight},
       "[\\F_T]\nHeaderPanelRowCount=3\n",
       "A w100 b0 r0|B w100 b0 r0|C w100 b1 r0| bands 0:w250 1:w250; rows 3 bandrows 1 height 18 grid 0 pgrid 1",
       "a1/b1/c1 a3/b3/c3 a2//"},
      {"general values",
       {},
       "[\\F_T]\nShowGrid=1\nShowPreviewGrid=0\nBandRowCount=3\nDefaultRowHeight=25\n",
       "A w100 b0 r0|B w100 b0 r0|C w100 b1 r0| bands 0:w250 1:w250; rows 1 bandrows 3 height 25 grid 1 pgrid 0",
       "a1/b1/c1 a3/b3/c3 a2//"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TFixture F("T", C.Ex);
    TMemIniFile Ini("");
    Ini.SetText(C.Ini);
    F.Tree->LoadLayout(&Ini, F.Tree->GetReadingIniSection());
    EXPECT_EQ(Arrangement(F.Tree), C.Arrangement);
    EXPECT_EQ(Texts(F.Tree), C.Texts);
  }
}

// A new column order moves each node's texts with their columns: nodes holding fewer
// texts than columns, none, or more than there are columns.
TEST_F(LayoutStoreTest, ReorderingColumnsMovesTheTextsWithThem) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Texts, Expected;
  } Cases[] = {
      {"no texts", {}, {}},
      {"one text", {"a"}, {"", "a"}},
      {"one empty text", {""}, {"", ""}},
      {"every column", {"a", "b", "c"}, {"c", "a", "b"}},
      {"an empty first text", {"", "b"}, {"", "", "b"}},
      {"texts past the columns stay", {"a", "b", "c", "x", "y"}, {"c", "a", "b", "x", "y"}},
  };
  TkdTreeList Tree(nullptr);
  for (int32_t I = 0; I < 3; ++I) Tree.CreateColumn();
  std::vector<TkdTreeListNode*> Nodes;
  for (const TCase& C : Cases) {
    Nodes.push_back(Tree.Add());
    for (size_t I = 0; I < C.Texts.size(); ++I) Nodes.back()->SetString(static_cast<int32_t>(I), C.Texts[I]);
  }
  TkdTreeListColumn *A = Tree.GetColumn(0), *B = Tree.GetColumn(1), *C = Tree.GetColumn(2);
  // Not a new order of the same columns: nothing moves.
  Tree.ReorderColumns({C, A, A});
  Tree.ReorderColumns({C, A});
  EXPECT_EQ(Tree.GetColumn(0), A);
  Tree.ReorderColumns({C, A, B});
  EXPECT_EQ(Tree.GetColumn(0), C);
  EXPECT_EQ(Tree.GetColumn(1), A);
  for (size_t I = 0; I < std::size(Cases); ++I) {
    std::vector<std::string> Texts;
    for (int32_t K = 0; K < 5; ++K) Texts.push_back(Nodes[I]->GetString(K));
    std::vector<std::string> Expected = Cases[I].Expected;
    Expected.resize(5);
    EXPECT_EQ(Texts, Expected) << Cases[I].Name;
    EXPECT_EQ(static_cast<TkdTreeListTextNode*>(Nodes[I])->FStrings.size(), Cases[I].Expected.size())
        << Cases[I].Name << ": no texts are made beyond the last one that holds something";
  }
}

// The reader hands a stored header row count to the setter, which keeps it within what
// the tree list can hold.
TEST_F(LayoutStoreTest, HeaderRowsStayWithinOneAndTheirMaximum) {
  struct TCase {
    int32_t Value, Expected;
  } Cases[] = {{0, 1}, {-2147483647 - 1, 1}, {3, 3}, {9, 5}, {2147483647, 5}};
  TkdTreeList Tree(nullptr);
  for (const TCase& C : Cases) {
    Tree.SetHeaderPanelRowCount(C.Value);
    EXPECT_EQ(Tree.GetHeaderPanelRowCount(), C.Expected) << C.Value;
  }
}

// Columns made in code are named after their tree list, each its own: stored and read
// back, each keeps its own width (with one shared section, all took the last one's).
TEST_F(LayoutStoreTest, ColumnsMadeInCodeGetNamesOfTheirOwnAndKeepTheirWidths) {
  auto Make = [](TForm* Form) {
    Form->SetName("F");
    auto* Tree = new TkdTreeList(Form);
    Tree->SetName("T");
    Tree->SetParent(Form);
    return Tree;
  };
  TOwned<TForm> Form(new TForm(nullptr));
  TkdTreeList* Tree = Make(Form.get());
  (new TComponent(Form.get()))->SetName("TColumn2");  // a name the form already has
  const std::vector<int32_t> Widths = {40, 70, 90};
  for (int32_t W : Widths) Tree->CreateColumn()->SetWidth(W);
  std::vector<std::string> Names;
  for (int32_t I = 0; I < Tree->GetColumnCount(); ++I) Names.push_back(Tree->GetColumn(I)->GetName());
  EXPECT_EQ(Names, (std::vector<std::string>{"TColumn1", "TColumn3", "TColumn4"}));
  TMemIniFile Ini("");
  Tree->SaveLayout(&Ini, Tree->GetWritingIniSection());

  TOwned<TForm> Again(new TForm(nullptr));
  TkdTreeList* Other = Make(Again.get());
  (new TComponent(Again.get()))->SetName("TColumn2");
  // Built the same way at the next start, the columns get the same names.
  for (size_t I = 0; I < Widths.size(); ++I) Other->CreateColumn()->SetWidth(10);
  ASSERT_EQ(Other->GetColumn(2)->GetName(), "TColumn4");
  Other->LoadLayout(&Ini, Other->GetReadingIniSection());
  for (int32_t I = 0; I < Other->GetColumnCount(); ++I)
    EXPECT_EQ(Other->GetColumn(I)->GetWidth(), Widths[static_cast<size_t>(I)]) << Names[static_cast<size_t>(I)];
}

// More than one header row is not the default layout any more, and a count set by hand
// ends automatic header rows; one row again leaves the default layout off.
TEST_F(LayoutStoreTest, HeaderRowsSetByHandEndTheDefaultLayoutAndAutomaticRows) {
  TkdTreeList Tree(nullptr);
  Tree.SetOptionsEx(TkdTreeListOptionsEx{aoAutoHeaderPanelHeight});
  ASSERT_TRUE(Tree.GetDefaultLayout());
  Tree.SetHeaderPanelRowCount(2);
  EXPECT_FALSE(Tree.GetDefaultLayout());
  EXPECT_FALSE(Tree.IsOptionExOn(aoAutoHeaderPanelHeight));
  Tree.SetHeaderPanelRowCount(1);
  EXPECT_FALSE(Tree.GetDefaultLayout());
  Tree.SetDefaultLayout(true);
  EXPECT_TRUE(Tree.GetDefaultLayout());
  EXPECT_EQ(Tree.GetHeaderPanelRowCount(), 1);
}

// A tree list that can be put in design mode.
class TDesignedTreeList : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  void MarkDesigning() { FComponentState.Include(csDesigning); }
};

TEST_F(LayoutStoreTest, EachDirectionRunsOnceAndNeverInDesignMode) {
  struct TCase {
    const char* Name;
    bool Designing;
    int32_t StoredWidth;  // 0: nothing written
  } Cases[] = {{"run time", false, 70}, {"design mode", true, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir.Path() + "/" + C.Name + ".ini";
    auto Make = [&] {
      auto* T = new TDesignedTreeList(nullptr);
      T->SetName("T");
      T->CreateColumn()->SetName("A");
      T->SetOptions(T->GetOptions() + aoStoreToIniFile);
      T->SetIniFileName(File);
      if (C.Designing) T->MarkDesigning();
      return TOwned<TDesignedTreeList>(T);
    };
    auto Tree = Make();
    Tree->GetColumn(0)->SetWidth(70);
    Tree->SaveLayoutToStorage();
    Tree->GetColumn(0)->SetWidth(90);
    Tree.reset();  // destruction does not write a second time
    TMemIniFile Ini(File);
    EXPECT_EQ(Ini.ReadInteger("\\_T\\Columns\\A", "Width", 0), C.StoredWidth);
    if (C.StoredWidth == 0) continue;
    Ini.WriteInteger("\\_T\\Columns\\A", "Width", 40);
    Ini.UpdateFile();
    auto Again = Make();
    Again->LoadLayoutFromStorage();
    EXPECT_EQ(Again->GetColumn(0)->GetWidth(), 40);
    Again->GetColumn(0)->SetWidth(50);
    Again->LoadLayoutFromStorage();
    EXPECT_EQ(Again->GetColumn(0)->GetWidth(), 50) << "read once";
  }
}

TEST_F(LayoutStoreTest, UnderMultiSortTheStoredSortOrderDecides) {
  TFixture F;
  F.Tree->SetOptions(F.Tree->GetOptions() + aoAutoSort);
  F.Tree->SetOptionsEx(F.Tree->GetOptionsEx() + aoMultiSort);
  F.Tree->ClearNodes();
  // Sorted by B first, then by A: b1 a2, b1 a3, b2 a1.
  for (auto [A, B] : {std::pair{"a1", "b2"}, {"a3", "b1"}, {"a2", "b1"}}) {
    TkdTreeListNode* N = F.Tree->Add();
    N->SetString(0, A);
    N->SetString(1, B);
  }
  TMemIniFile Ini("");
  Ini.SetText("[\\F_T\\Columns\\A]\nSorted=2\nSortedOrder=1\n[\\F_T\\Columns\\B]\nSorted=2\nSortedOrder=0\n");
  F.Tree->LoadLayout(&Ini, "F_T");
  ASSERT_EQ(F.Tree->GetSortedColumnCount(), 2);
  EXPECT_EQ(F.Tree->GetSortedColumn(0), F.Column("B"));
  EXPECT_EQ(F.Tree->GetSortedColumn(1), F.Column("A"));
  EXPECT_EQ(Texts(F.Tree), "a2/b1/ a3/b1/ a1/b2/");
}

// Writing twice leaves one set of sections; a tree list whose name extends this one's
// (T2), a section that merely starts with the same letters (\F_TX) and other sections
// stay; the section of a column that no longer exists goes.
TEST_F(LayoutStoreTest, WritingReplacesOnlyThisTreeListsSections) {
  const std::string File = Dir.Path() + "/layout.ini";
  {
    TMemIniFile Ini(File);
    Ini.SetText(
        "; kept\n[Other]\nX=1\n[\\F_T2]\nShowGrid=1\n[\\F_T2\\Columns\\A]\nWidth=5\n[\\F_TX]\nY=2\n"
        "[\\F_T\\Columns\\Old]\nWidth=7\n");
    Ini.UpdateFile();
  }
  TFixture F;
  F.Tree->SaveToIniFile(File);
  F.Tree->SaveToIniFile(File);
  TMemIniFile Ini(File);
  TStringList Sections;
  Ini.ReadSections(&Sections);
  std::vector<std::string> Names;
  for (int32_t I = 0; I < Sections.GetCount(); ++I) Names.push_back(Sections.Get(I));
  EXPECT_EQ(Names, (std::vector<std::string>{"Other", "\\F_T2", "\\F_T2\\Columns\\A", "\\F_TX", "\\F_T",
                                             "\\F_T\\Band\\Band0", "\\F_T\\Band\\Band1", "\\F_T\\Columns\\A",
                                             "\\F_T\\Columns\\B", "\\F_T\\Columns\\C"}));
  EXPECT_EQ(Ini.ReadInteger("\\F_T2\\Columns\\A", "Width", 0), 5);
}

TEST_F(LayoutStoreTest, IniSectionNames) {
  TFixture F;
  EXPECT_EQ(F.Tree->GetReadingIniSection(), "F_T");
  EXPECT_EQ(F.Tree->GetWritingIniSection(), "F_T");
  // Off its form, reading finds no form; writing keeps the form it was last placed on.
  F.Tree->SetParent(nullptr);
  EXPECT_EQ(F.Tree->GetReadingIniSection(), "_T");
  EXPECT_EQ(F.Tree->GetWritingIniSection(), "F_T");
  F.Tree->SetIniSectionName("Own\\Place\\");
  EXPECT_EQ(F.Tree->GetReadingIniSection(), "Own\\Place\\");
  TMemIniFile Ini("");
  F.Tree->SaveLayout(&Ini, F.Tree->GetWritingIniSection());
  EXPECT_TRUE(Ini.SectionExists("\\Own\\Place\\Columns\\A"));
  F.Tree->SetParent(F.Form.get());
}

TEST_F(LayoutStoreTest, AMissingRegistryKeyReadsNothingAndCreatesNothing) {
  TFixture F;
  F.Column("A")->SetWidth(70);
  F.Tree->LoadFromRegistry("Software\\Kelvora\\Nowhere");
  EXPECT_EQ(F.Column("A")->GetWidth(), 70);
  TRegistry Reg;
  EXPECT_FALSE(Reg.KeyExists("\\Software\\Kelvora\\Nowhere"));
  // A path of separators alone would be the user's root: nothing is written there.
  F.Tree->SaveToRegistry("\\\\");
  Reg.OpenKey("\\", false);
  EXPECT_FALSE(Reg.ValueExists("ShowGrid"));
  EXPECT_FALSE(Reg.KeyExists("\\Columns"));
}

TEST_F(LayoutStoreTest, RegistryKeysOfVanishedColumnsStayAndValuesAreOverwritten) {
  TFixture F;
  F.Tree->SaveToRegistry("Software\\Kelvora\\Layout");
  F.Column("C")->SetName("D");
  F.Column("A")->SetWidth(55);
  F.Tree->SaveToRegistry("Software\\Kelvora\\Layout");
  TRegIniFile Reg("Software\\Kelvora\\Layout");
  EXPECT_EQ(Reg.ReadInteger("Columns\\A", "Width", 0), 55);
  EXPECT_EQ(Reg.ReadInteger("Columns\\C", "Width", 0), 100) << "the old key stays";
  EXPECT_EQ(Reg.ReadInteger("Columns\\D", "Width", 0), 100);
  EXPECT_EQ(Reg.ReadString("Columns\\A", "Visible", ""), "1") << "every value is text";
}

// A store that cannot be written fails the explicit save with the platform's error; at
// destruction the error is reported and the tree list still goes, with its columns.
TEST_F(LayoutStoreTest, AFailingStoreIsReportedAndDestructionGoesOn) {
  std::vector<std::string> Reported;
  Application->OnException = [&](TObject*, Exception* E) { Reported.push_back(E->Message()); };
  const std::string File = Dir.Path() + "/missing/folder/layout.ini";
  {
    TFixture F;
    F.Tree->SetOptions(F.Tree->GetOptions() + aoStoreToIniFile);
    F.Tree->SetIniFileName(File);
    EXPECT_THROW(F.Tree->SaveToIniFile(File), Exception);
    TkdTreeListColumn* A = F.Column("A");
    TObject::Free(F.Tree);
    EXPECT_EQ(A->GetTreeList(), nullptr) << "the destruction went on";
    EXPECT_EQ(F.Form->ComponentCount(), 3);
    EXPECT_EQ(Reported.size(), 1u);
  }
  Application->OnException = nullptr;
}

}  // namespace

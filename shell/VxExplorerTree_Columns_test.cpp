// The explorer tree's header columns on a temporary home: the column kinds and their
// widths, shell columns of files, the Computer folder and the Trash, sorting by a
// column and header clicks, the column menu with "More ..." and the settings form, and
// the layout kept per folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Streams.h"
#include "platform/CodePages.h"
#include "shell/ColumnForm.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxExplorerTree.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::IdleScript;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
using klv::shell::testing::TTemporaryHome;
namespace pt = klv::platform::test;

namespace {

// Text that cannot be converted becomes "?", so a bad title or cell shows up as a mismatch in the
// compared string.
std::string Utf8Of(const std::u16string& S) { return klv::platform::Utf16ToUtf8(S).value_or("?"); }

// Each test gets a shown but still inactive tree over a fresh home, so it can set options and
// handlers before calling Open. The helpers flatten the header and the top level into short
// strings, so one comparison covers the whole set of columns or nodes.
class ExplorerColumns : public ControlTest {
 protected:
  // Declared before the form, so it is destroyed after it and the directory outlives the tree that
  // shows it.
  TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(600, 300);
  // Created in SetUp with the form as owner and parent; the fixture holds only a plain pointer and
  // does not delete it.
  TVxExplorerTree* Tree = nullptr;

  void SetUp() override {
    // "inner" gives "folder" exactly one child, which the click test counts after expanding. The
    // Trash directories must exist before a test puts a deleted file into them.
    Home.MakeDirs({"folder/inner", ".local/share/Trash/files", ".local/share/Trash/info"});
    // The sizes run against the names: by name the files go big, mid, small, by size 1, 3000, 5000
    // bytes, which is small, mid, big. A sort by the wrong column therefore gives a different
    // order.
    Write("big.txt", std::string(5000, 'x'));
    Write("mid.html", std::string(3000, 'x'));
    Write("small.css", "x");
    Tree = new TVxExplorerTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 600, 300);
    Form->Show();
  }
  void TearDown() override {
    // The form goes first, while the base fixture is still set up and the home still exists.
    Form.reset();
    ControlTest::TearDown();
  }
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk when the method returns.
  void Write(const std::string& Rel, const std::string& Text) { std::ofstream(Home.Path(Rel)) << Text; }
  // The files of the home at the top level, switched on.
  void Open(TRootFolder Root = rfCustom) {
    TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
    // With the root folder hidden, its contents are the top-level nodes, which is where Order and
    // Node look. Adding the option again on a later call changes nothing, as it is a set.
    O->SetKETFolderOptions(O->GetKETFolderOptions() + toHideRootFolder);
    Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
    if (Root == rfCustom)
      Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
    else
      Tree->SetRootFolder(Root);
    // Activation comes last, once the options and the root are in place. A test that changes the
    // root of an open tree switches it off first.
    Tree->SetActive(true);
  }
  TVxTreeColumns* Columns() { return Tree->GetHeader()->GetColumns(); }
  // Goes by column index, not by position on screen, so moving a column leaves this string as it
  // was; ColumnAtPosition tells the order on screen.
  std::string Titles() {
    std::string R;
    for (int32_t I = 0; I < Columns()->Count(); ++I) R += (I ? "," : "") + Utf8Of(Columns()->Items(I)->GetText());
    return R;
  }
  std::string Widths() {
    std::string R;
    for (int32_t I = 0; I < Columns()->Count(); ++I)
      R += (I ? "," : "") + std::to_string(Columns()->Items(I)->GetWidth());
    return R;
  }
  // One digit per column in index order: "110111" means that only the third of six columns is
  // hidden.
  std::string Shown() {
    std::string R;
    for (int32_t I = 0; I < Columns()->Count(); ++I)
      R += Columns()->Items(I)->GetOptions().Contains(coVisible) ? "1" : "0";
    return R;
  }
  // The top-level names in tree order.
  std::string Order() {
    // Follows the siblings of the first level only, so the children of an expanded folder do not
    // appear.
    std::string R;
    for (PVxNode N = Tree->GetRootNode()->FirstChild; N; N = N->NextSibling)
      R += (R.empty() ? "" : ",") + Utf8Of(Tree->CellText(N, 0));
    return R;
  }
  PVxNode Node(const std::string& Name) {
    for (PVxNode N = Tree->GetRootNode()->FirstChild; N; N = N->NextSibling)
      if (Utf8Of(Tree->CellText(N, 0)) == Name) return N;
    // ADD_FAILURE records the failure but does not leave the function, so null still has to be
    // returned.
    ADD_FAILURE() << "no node " << Name;
    return nullptr;
  }
  // A left click on the header over a column, with the keys held.
  void ClickHeader(TColumnIndex Column, std::initializer_list<UINT> Keys = {}) {
    // The middle of the column keeps the click away from its edges: a column from 180 to 276 is
    // clicked at 228.
    int32_t Left = 0, Right = 0;
    Columns()->GetColumnBounds(Column, Left, Right);
    // The header lies above the client area, so its points have a negative y: half of a header 20
    // pixels high is -10.
    const TPoint P = Tree->ClientToScreen(TPoint{(Left + Right) / 2, -Tree->GetHeader()->GetHeight() / 2});
    // Apart in time, so that two clicks are never a double click.
    pt::AdvanceClock(1000);
    // The keys stay down until the first Pump has handled the click; released earlier, they could
    // be up by the time the header looks at them.
    for (UINT K : Keys) pt::KeyDown(K);
    pt::MouseClick(P.x, P.y);
    Pump();
    for (UINT K : Keys) pt::KeyUp(K);
    Pump();
  }
  // Reads the entries as they were last built, so a test calls RebuildItems first unless it checks
  // that showing the menu does so. A separator appears as "-".
  std::vector<std::string> MenuCaptions() {
    std::vector<std::string> R;
    TMenuItem* Items = Tree->ColumnMenu()->GetItems();
    for (int32_t I = 0; I < Items->GetCount(); ++I) R.push_back(Items->GetItem(I)->GetCaption());
    return R;
  }
  // Finds the first entry with this caption. The cast relies on the column menu filling itself
  // with TColumnMenuItem entries.
  TColumnMenuItem* MenuItem(const std::string& Caption) {
    TMenuItem* Items = Tree->ColumnMenu()->GetItems();
    for (int32_t I = 0; I < Items->GetCount(); ++I)
      if (Items->GetItem(I)->GetCaption() == Caption) return static_cast<TColumnMenuItem*>(Items->GetItem(I));
    ADD_FAILURE() << "no entry " << Caption;
    return nullptr;
  }
  // Compares everything the header stores, not just what the other helpers show. The length is
  // passed along because the bytes may contain zeros, which would end a plain C string early.
  std::string HeaderBytes() {
    TMemoryStream S;
    Tree->GetHeader()->WriteToStream(&S);
    return std::string(static_cast<const char*>(S.GetMemory()), static_cast<size_t>(S.GetSize()));
  }
};

}  // namespace

// Needs no tree, hence no fixture. The rows sit on both sides of the edges: index 36 is the last
// in the general table and 37 already gets 120, while Computer has its own widths for indexes 0 to
// 3 and uses the general table from 4 on.
TEST(ColumnWidths, ShellColumnsTakeTheirFoldersWidths) {
  TTemporaryHome Home;
  InitShellUtilities();
  LPITEMIDLIST P = nullptr;
  // An assertion rather than an expectation, because the namespace below is built from this list.
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &P), S_OK);
  TNamespace Computer(P, nullptr);
  struct TCase {
    const char* Name;
    TNamespace* Folder;
    int32_t Index;
    int32_t Width;
  } Cases[] = {
      {"any folder, first", nullptr, 0, 180},
      {"any folder, size", nullptr, 1, 96},
      {"any folder, fifth", nullptr, 4, 60},
      {"any folder, twenty-first", nullptr, 20, 72},
      {"any folder, twenty-fourth", nullptr, 23, 30},
      {"any folder, last of the table", nullptr, 36, 180},
      {"any folder, beyond the table", nullptr, 37, 120},
      {"any folder, far beyond", nullptr, 500, 120},
      {"computer, first", &Computer, 0, 180},
      {"computer, second", &Computer, 1, 120},
      {"computer, third", &Computer, 2, 96},
      {"computer, fourth", &Computer, 3, 96},
      {"computer, fifth from the general table", &Computer, 4, 60},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ShellColumnWidth(C.Folder, C.Index, 5), C.Width) << C.Name;
}

// The tree is not opened: the defaults belong to the column itself. Setting a kind replaces title,
// width and alignment together. The cast relies on this header creating TKETColumn objects.
TEST_F(ExplorerColumns, ANewDetailColumnIsANameColumn) {
  auto* C = static_cast<TKETColumn*>(Columns()->AddColumn());
  EXPECT_EQ(C->GetColumnDetails(), cdFileName);
  EXPECT_EQ(C->GetText(), u"Name");
  EXPECT_EQ(C->GetWidth(), 200);
  C->SetColumnDetails(cdSize);
  EXPECT_EQ(C->GetText(), u"Size");
  EXPECT_EQ(C->GetWidth(), 96);
  EXPECT_EQ(C->GetAlignment(), taRightJustify) << "toRightAlignSizeColumn is on by default";
}

TEST_F(ExplorerColumns, FixedDetailColumnsAreNineWithFiveShown) {
  Open();
  Tree->SetColumnDetails(cdKETColumns);
  EXPECT_TRUE(Tree->GetHeader()->GetOptions().Contains(hoVisible));
  EXPECT_EQ(Titles(), "Name,Size,Type,Modified,Attributes,Accessed,Created,DOS Name,Path");
  EXPECT_EQ(Widths(), "180,96,120,120,60,180,120,80,150");
  EXPECT_EQ(Shown(), "111110000");
  // Compared with the namespace's own text, so the test does not depend on how a size is written
  // out.
  EXPECT_EQ(Utf8Of(Tree->CellText(Node("big.txt"), 1)), Utf8Of(Tree->NamespaceOf(Node("big.txt"))->SizeKBText()));
  // cdUser removes the columns and hides the header. Other tests use this as a reset, so that the
  // next kind builds its columns from scratch.
  Tree->SetColumnDetails(cdUser);
  EXPECT_EQ(Columns()->Count(), 0);
  EXPECT_FALSE(Tree->GetHeader()->GetOptions().Contains(hoVisible));
}

TEST_F(ExplorerColumns, ShellColumnsAreTheRootFoldersOwn) {
  // A deleted file consists of two parts with matching names: the content under "files" and the
  // record under "info". The record supplies the other columns: the directory part of its Path is
  // the original place, and its deletion time is shown to the minute.
  std::ofstream(Home.Path(".local/share/Trash/files/gone.txt")) << "x";
  std::ofstream(Home.Path(".local/share/Trash/info/gone.txt.trashinfo"))
      << "[Trash Info]\nPath=/somewhere/else/gone.txt\nDeletionDate=2026-11-30T08:15:00\n";
  // An empty Text2 means that the text of column 2 is not checked for that root.
  struct TCase {
    const char* Name;
    TRootFolder Root;
    std::string Titles, Widths, Shown;
    bool SecondRight;
    std::string Item;  // a node and its texts in columns 1 and 2
    std::string Text1, Text2;
  } Cases[] = {
      {"files", rfCustom, "Name,Size,Type,Modified,Permissions,Owner", "180,96,120,120,60,180", "111110", true,
       "small.css", "1 KB", ""},
      {"computer", rfDrives, "Name,Type,Total,Free,File system", "180,120,96,96,60", "11111", false, "/", "Local disk",
       ""},
      {"trash", rfBitBucket, "Name,Original place,Deleted", "180,96,120", "111", false, "gone.txt", "/somewhere/else",
       "2026-11-30 08:15"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The tree is switched off and its columns cleared before the root changes, so the columns
    // that follow are built for the new root and nothing carries over from the previous row.
    Tree->SetActive(false);
    Tree->SetColumnDetails(cdUser);
    Open(C.Root);
    Tree->SetColumnDetails(cdShellColumns);
    EXPECT_EQ(Titles(), C.Titles);
    EXPECT_EQ(Widths(), C.Widths);
    EXPECT_EQ(Shown(), C.Shown);
    // Equal here because no application columns are added; with OnAddCustomShellColumn the header
    // may hold more columns than the shell supplied.
    EXPECT_EQ(Tree->ShellColumnCount(), Columns()->Count());
    EXPECT_EQ(Columns()->Items(1)->GetAlignment() == taRightJustify, C.SecondRight);
    // Shell columns are cdCustom even when titled "Size", since their meaning comes from the
    // folder and not from the tree's fixed kinds.
    EXPECT_EQ(static_cast<TKETColumn*>(Columns()->Items(1))->GetColumnDetails(), cdCustom);
    PVxNode N = Node(C.Item);
    ASSERT_TRUE(N);
    EXPECT_EQ(Utf8Of(Tree->CellText(N, 1)), C.Text1);
    if (!C.Text2.empty()) EXPECT_EQ(Utf8Of(Tree->CellText(N, 2)), C.Text2);
  }
}

// Column 2 keeps its title "Type" and its width of 120; a fixed column given cdSize would become
// "Size" at 96.
TEST_F(ExplorerColumns, ADetailKindSetOnAShellColumnOnlyMakesItCustom) {
  Open();
  Tree->SetColumnDetails(cdShellColumns);
  auto* C = static_cast<TKETColumn*>(Columns()->Items(2));
  C->SetColumnDetails(cdSize);
  EXPECT_EQ(C->GetColumnDetails(), cdCustom);
  EXPECT_EQ(C->GetText(), u"Type");
  EXPECT_EQ(C->GetWidth(), 120);
}

TEST_F(ExplorerColumns, AFolderOfManyColumnsGivesTheLaterOnes120) {
  Open();
  // Set before the columns are built, as that is when it is called. First is the index after the
  // shell's last column: with six of them the loop adds 6 to 39, which makes 40 in all, while
  // ShellColumnCount stays at 6.
  Tree->OnAddCustomShellColumn = [](TCustomVxExplorerTree*, int32_t First, TVxHeader* Header) {
    for (int32_t I = First; I < 40; ++I) Header->GetColumns()->AddColumn()->SetText(u"Extra");
  };
  Tree->SetColumnDetails(cdShellColumns);
  ASSERT_EQ(Columns()->Count(), 40);
  EXPECT_EQ(Tree->ShellColumnCount(), 6);
  // The application's own columns keep their own width; the builder's width rule for
  // indexes past the table is the one the shell's columns would get.
  EXPECT_EQ(ShellColumnWidth(Tree->RootNamespace(), 38, 40), 120);
}

TEST_F(ExplorerColumns, HeaderClicksSortFlipFitAndCollapse) {
  Open();
  Tree->SetColumnDetails(cdShellColumns);
  // The rows build on each other: each click starts from the sort direction and widths the row
  // before left, so they cannot be reordered or run alone. "fit" stands for the measured width,
  // which is known only at run time.
  struct TCase {
    const char* Name;
    TColumnIndex Column;
    std::initializer_list<UINT> Keys;
    std::string Order;
    std::string Widths;
  } Cases[] = {
      {"size ascending", 1, {}, "folder,small.css,mid.html,big.txt", "180,96,120,120,60,180"},
      // The direction turns the whole order round, folders included.
      {"size again: descending", 1, {}, "big.txt,mid.html,small.css,folder", "180,96,120,120,60,180"},
      {"name keeps the direction", 0, {}, "small.css,mid.html,big.txt,folder", "180,96,120,120,60,180"},
      {"ctrl: fitted", 1, {VK_CONTROL}, "small.css,mid.html,big.txt,folder", "180,fit,120,120,60,180"},
      {"ctrl again: restored", 1, {VK_CONTROL}, "small.css,mid.html,big.txt,folder", "180,96,120,120,60,180"},
      // As narrow as the column may get, so that it can still be clicked.
      {"shift: collapsed", 2, {VK_SHIFT}, "small.css,mid.html,big.txt,folder", "180,96,10,120,60,180"},
      {"shift again: restored", 2, {VK_SHIFT}, "small.css,mid.html,big.txt,folder", "180,96,120,120,60,180"},
      // Each toggle saves the width it leaves: a fitted column collapsed comes back fitted.
      {"ctrl: fitted once more", 1, {VK_CONTROL}, "small.css,mid.html,big.txt,folder", "180,fit,120,120,60,180"},
      {"shift on the fitted column", 1, {VK_SHIFT}, "small.css,mid.html,big.txt,folder", "180,10,120,120,60,180"},
      {"shift again: fitted as left", 1, {VK_SHIFT}, "small.css,mid.html,big.txt,folder", "180,fit,120,120,60,180"},
  };
  // Measured once before the clicks. It must differ from 96, or a fitted column could not be told
  // from a restored one.
  const std::string Fit = std::to_string(Tree->WidestCellInColumn(1));
  ASSERT_NE(Fit, "96");
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClickHeader(C.Column, C.Keys);
    EXPECT_EQ(Order(), C.Order);
    std::string W = C.Widths;
    if (const size_t At = W.find("fit"); At != std::string::npos) W.replace(At, 3, Fit);
    EXPECT_EQ(Widths(), W);
  }
  // The folder takes part in the sorting without being read; its one child appears only when it is
  // expanded.
  EXPECT_EQ(Node("folder")->ChildCount, 0u) << "sorting lists no folder";
  Tree->SetExpanded(Node("folder"), true);
  EXPECT_EQ(Node("folder")->ChildCount, 1u);
}

TEST_F(ExplorerColumns, WithoutColumnsChildrenFollowTheFoldersOwnOrder) {
  Write("Alpha.txt", "1");
  Open();
  // With no column to compare by, the order comes from the folder itself, which puts its subfolder
  // before the files. Sorting this way adds no columns either.
  Tree->SortAllNodes(NoColumn, sdAscending);
  EXPECT_EQ(Order(), "folder,Alpha.txt,big.txt,mid.html,small.css");
  EXPECT_EQ(Tree->GetHeader()->GetColumns()->Count(), 0);
}

TEST_F(ExplorerColumns, ChangingFileSortResortsOnlyWhileSortedByType) {
  // Two files whose names and extensions run in opposite orders: by name "a.zzz" comes before
  // "z.aaa", by extension after it.
  Write("a.zzz", "1");
  Write("z.aaa", "1");
  Open();
  Tree->SetColumnDetails(cdKETColumns);
  Tree->GetTreeOptions()->SetKETShellOptions(TKETShellOptions{});
  Tree->GetHeader()->SetSortColumn(0);
  Tree->SortAllNodes(0, sdAscending);
  const std::string ByName = Order();
  Tree->SetFileSort(fsFileExtension);
  EXPECT_EQ(Order(), ByName) << "sorted by name: nothing moves";
  // Set back first, so that the same call below is a real change again, this time with column 2,
  // "Type", as the sort column.
  Tree->SetFileSort(fsFileType);
  Tree->GetHeader()->SetSortColumn(2);
  Tree->SetFileSort(fsFileExtension);
  const std::string ByExtension = Order();
  // Only relative places are compared: aaa before css before zzz.
  EXPECT_LT(ByExtension.find("z.aaa"), ByExtension.find("small.css"));
  EXPECT_LT(ByExtension.find("small.css"), ByExtension.find("a.zzz"));
}

TEST_F(ExplorerColumns, TheMenuListsColumnsUpToItsLimitThenMore) {
  // With a limit of 3, fixed columns still list all nine, while shell columns stop after three and
  // add a separator and "More ...". A repeated or empty title gets no entry of its own but brings
  // "More ..." even below the limit: seven columns, limit 8, six entries.
  struct TCase {
    const char* Name;
    TColumnDetailType Kind;
    int32_t Limit;
    std::function<void(TVxHeader*)> Extra;  // the application's own columns
    std::vector<std::string> Captions;
  } Cases[] = {
      {"fixed columns: all of them, never More",
       cdKETColumns,
       3,
       nullptr,
       {"Name", "Size", "Type", "Modified", "Attributes", "Accessed", "Created", "DOS Name", "Path"}},
      {"shell columns within the limit",
       cdShellColumns,
       8,
       nullptr,
       {"Name", "Size", "Type", "Modified", "Permissions", "Owner"}},
      {"shell columns beyond the limit", cdShellColumns, 3, nullptr, {"Name", "Size", "Type", "-", "More ..."}},
      {"a title twice",
       cdShellColumns,
       8,
       [](TVxHeader* H) { H->GetColumns()->AddColumn()->SetText(u"Size"); },
       {"Name", "Size", "Type", "Modified", "Permissions", "Owner", "-", "More ..."}},
      {"an empty title",
       cdShellColumns,
       8,
       [](TVxHeader* H) { H->GetColumns()->AddColumn()->SetText(u""); },
       {"Name", "Size", "Type", "Modified", "Permissions", "Owner", "-", "More ..."}},
  };
  Open();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Clears the columns so that neighbouring rows of the same kind are built anew, with their own
    // limit and extra columns.
    Tree->SetColumnDetails(cdUser);
    Tree->SetColumnMenuItemCount(C.Limit);
    // Installed for every row; a row without extra columns holds an empty function, which must not
    // be called.
    Tree->OnAddCustomShellColumn = [&C](TCustomVxExplorerTree*, int32_t, TVxHeader* H) {
      if (C.Extra) C.Extra(H);
    };
    Tree->SetColumnDetails(C.Kind);
    Tree->ColumnMenu()->RebuildItems();
    EXPECT_EQ(MenuCaptions(), C.Captions);
    // The index -2 marks the entry as standing for no column.
    if (C.Captions.back() == "More ...") EXPECT_EQ(MenuItem("More ...")->ColumnIndex, -2);
  }
}

TEST_F(ExplorerColumns, AMenuEntrySwitchesItsColumn) {
  Open();
  Tree->SetColumnDetails(cdShellColumns);
  Tree->ColumnMenu()->RebuildItems();
  EXPECT_TRUE(MenuItem("Type")->GetChecked());
  EXPECT_FALSE(MenuItem("Owner")->GetChecked());
  MenuItem("Type")->Click();
  MenuItem("Owner")->Click();
  EXPECT_EQ(Shown(), "110111");
  // Check marks are set when the entries are built, so the menu is rebuilt before they are read
  // again.
  Tree->ColumnMenu()->RebuildItems();
  EXPECT_FALSE(MenuItem("Type")->GetChecked());
  MenuItem("Type")->Click();
  EXPECT_EQ(Shown(), "111111");
}

TEST_F(ExplorerColumns, ARightClickOnTheHeaderShowsTheMenuOnlyWhenAsked) {
  Open();
  Tree->SetColumnDetails(cdShellColumns);
  // Counts the showings; inside this test the name hides the fixture's Shown().
  int Shown = 0;
  Tree->ColumnMenu()->OnPopup = [&](TObject*) {
    ++Shown;
    // Escape closes the menu as soon as it opens; otherwise it would stay open and hold up the
    // test.
    pt::KeyPress(VK_ESCAPE);
  };
  const TPoint P = Tree->ClientToScreen(TPoint{30, -Tree->GetHeader()->GetHeight() / 2});
  // Button 3 is the right button. The point, 30 pixels from the left, lies within the first
  // column.
  pt::MouseClick(P.x, P.y, 3);
  Pump();
  EXPECT_EQ(Shown, 0) << "without toShellColumnMenu";
  Tree->GetTreeOptions()->SetKETShellOptions(Tree->GetTreeOptions()->GetKETShellOptions() + toShellColumnMenu);
  pt::MouseClick(P.x, P.y, 3);
  Pump();
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(MenuCaptions().size(), 6u) << "the entries were made for the showing";
}

TEST_F(ExplorerColumns, MoreOpensTheSettingsAndOkAppliesThem) {
  Open();
  Tree->SetColumnMenuItemCount(2);
  Tree->SetColumnDetails(cdShellColumns);
  Tree->ColumnMenu()->RebuildItems();
  std::vector<std::string> Listed;
  // Set up before the click, because the click on "More ..." returns only after the form has
  // closed; the step runs while the form is open and must close it.
  IdleScript Script({[&] {
    ASSERT_TRUE(FormColumnSettings);
    TBaseVxTree* Names = FormColumnSettings->VSTColumnNames;
    for (PVxNode N = Names->GetRootNode()->FirstChild; N; N = N->NextSibling)
      Listed.push_back(Utf8Of(FormColumnSettings->ColumnDataOf(N)->Title));
    // Owner shown at 77 pixels and moved to the front; Type hidden.
    PVxNode Owner = Names->GetRootNode()->LastChild;
    FormColumnSettings->ColumnDataOf(Owner)->Visible = true;
    FormColumnSettings->ColumnDataOf(Owner)->Width = 77;
    FormColumnSettings->DragNode = Owner;
    FormColumnSettings->MoveDragNode(Names->GetRootNode()->FirstChild);
    // Counted after the move: the list now starts Owner, Name, Size, Type, so the fourth node is
    // "Type".
    FormColumnSettings->ColumnDataOf(Names->GetRootNode()->FirstChild->NextSibling->NextSibling->NextSibling)->Visible =
        false;
    FormColumnSettings->ButtonOk->Click();
  }});
  MenuItem("More ...")->Click();
  EXPECT_EQ(Script.Done(), 1u);
  EXPECT_EQ(FormColumnSettings, nullptr);
  // The form lists all six columns although the menu is limited to two.
  EXPECT_EQ(Listed, (std::vector<std::string>{"Name", "Size", "Type", "Modified", "Permissions", "Owner"}));
  EXPECT_EQ(Shown(), "110111");
  EXPECT_EQ(Columns()->Items(5)->GetWidth(), 77);
  // Moving changes positions, not indexes: "Owner" is still Items(5) but stands first, and "Name",
  // index 0, follows it.
  EXPECT_EQ(Columns()->ColumnAtPosition(0), 5);
  EXPECT_EQ(Columns()->ColumnAtPosition(1), 0);
}

TEST_F(ExplorerColumns, CancelAfterLiveChangesPutsTheHeaderBack) {
  Open();
  Tree->SetColumnMenuItemCount(2);
  Tree->SetColumnDetails(cdShellColumns);
  Tree->ColumnMenu()->RebuildItems();
  const std::string Before = HeaderBytes();
  std::string Live;
  TColumnIndex LiveFirst = -1;
  IdleScript Script({[&] {
    TFormColumnSettings* F = FormColumnSettings;
    F->CheckBoxLiveUpdate->SetChecked(true);
    TBaseVxTree* Names = F->VSTColumnNames;
    PVxNode First = Names->GetRootNode()->FirstChild;
    F->DragNode = First;
    // The dragged node goes in front of the target: "Name" dropped on "Type" gives Size, Name,
    // Type, so column 1 becomes the first.
    F->MoveDragNode(First->NextSibling->NextSibling);
    PVxNode Size = Names->GetRootNode()->FirstChild;
    // The width field applies to the node chosen in the list, so "Size" is focused and selected
    // before the text is entered.
    Names->SetFocusedNode(Size);
    Names->SetSelected(Size, true);
    F->EditPixelWidth->SetText("33");
    // Enter commits the typed width. The handler takes the key by reference, so it needs a
    // variable.
    char Enter = '\r';
    F->EditPixelWidthKeyPress(F->EditPixelWidth, Enter);
    // Read while the form is still open, since Cancel undoes these changes at once.
    Live = Widths();
    LiveFirst = Columns()->ColumnAtPosition(0);
    F->ButtonCancel->Click();
  }});
  MenuItem("More ...")->Click();
  EXPECT_EQ(Script.Done(), 1u);
  EXPECT_EQ(Live, "180,33,120,120,60,180") << "the live changes reached the tree";
  EXPECT_EQ(LiveFirst, 1);
  EXPECT_EQ(HeaderBytes(), Before);
  EXPECT_EQ(Widths(), "180,96,120,120,60,180");
  EXPECT_EQ(Columns()->ColumnAtPosition(0), 0);
  for (int32_t I = 0; I < Columns()->Count(); ++I)
    EXPECT_EQ(static_cast<TKETColumn*>(Columns()->Items(I))->GetColumnDetails(), cdCustom) << "kinds kept: " << I;
}

TEST_F(ExplorerColumns, ShellColumnLayoutIsKeptPerFolder) {
  TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
  O->SetKETMiscOptions(O->GetKETMiscOptions() + toPersistentColumns);
  Open();
  Tree->SetColumnDetails(cdShellColumns);
  Columns()->Items(3)->SetPosition(0);
  Columns()->Items(1)->SetWidth(55);
  // Leaving the shell columns stores their layout under the root folder, and building them again
  // reads it back: the width of 55 and column 3 in front.
  Tree->SetColumnDetails(cdUser);
  Tree->SetColumnDetails(cdShellColumns);
  EXPECT_EQ(Widths(), "180,55,120,120,60,180");
  EXPECT_EQ(Columns()->ColumnAtPosition(0), 3);
  // A layout made for another set of columns is dropped, not applied.
  Tree->OnAddCustomShellColumn = [](TCustomVxExplorerTree*, int32_t, TVxHeader* H) {
    H->GetColumns()->AddColumn()->SetText(u"Mine");
  };
  Tree->SetColumnDetails(cdUser);
  Tree->SetColumnDetails(cdShellColumns);
  // The stored layout was for six columns and now there are seven, so "Size" is back at 96 instead
  // of 55 and "Mine" has the 200 of a new column.
  EXPECT_EQ(Widths(), "180,96,120,120,60,180,200");
  TNodeStorage* S = nullptr;
  // The outdated entry is gone from the storage as well, not merely skipped.
  EXPECT_FALSE(Tree->Persistent()->RootNodeStorage->TryFind(Tree->RootNamespace()->AbsolutePIDL(),
                                                            TStorageKinds{skColumnLayout}, S));
  // Without a hidden root folder there is no folder to keep a layout for.
  Tree->OnAddCustomShellColumn = nullptr;
  Tree->SetActive(false);
  O->SetKETFolderOptions(O->GetKETFolderOptions() - toHideRootFolder);
  Tree->SetActive(true);
  Tree->SetColumnDetails(cdUser);
  Tree->SetColumnDetails(cdShellColumns);
  Columns()->Items(1)->SetWidth(44);
  EXPECT_FALSE(Tree->Persistent()->RootNodeStorage->TryFind(Tree->RootNamespace()->AbsolutePIDL(),
                                                            TStorageKinds{skColumnLayout}, S));
}

TEST_F(ExplorerColumns, EachColumnComparesByItsOwnValue) {
  Open();
  // The two handlers answer 7 and -9, values that a plain comparison is not expected to give, so
  // the result shows which of them was asked.
  Tree->OnCustomColumnCompare = [](TCustomVxExplorerTree*, TColumnIndex, PVxNode, PVxNode, int32_t& Result) {
    Result = 7;
  };
  Tree->OnCompareNodes = [](TBaseVxTree*, PVxNode, PVxNode, TColumnIndex, int32_t& Result) { Result = -9; };
  auto Sign = [](int32_t V) { return V < 0 ? -1 : V > 0 ? 1 : 0; };
  struct TCase {
    const char* Name;
    TColumnDetailType Kind;
    std::function<void()> Arrange;
    TColumnIndex Column;
    // "big.txt" against "small.css": by name the first is smaller, -1; by size 5000 bytes against
    // 1 gives 1.
    int32_t BigVsSmall;  // a sign, or the handler's value
  } Cases[] = {
      {"no columns: the folder's order of names", cdUser, nullptr, NoColumn, -1},
      {"fixed: name", cdKETColumns, nullptr, 0, -1},
      {"fixed: size", cdKETColumns, nullptr, 1, 1},
      {"fixed: custom asks the application", cdKETColumns,
       [&] { static_cast<TKETColumn*>(Columns()->Items(8))->SetColumnDetails(cdCustom); }, 8, 7},
      {"shell: name", cdShellColumns, nullptr, 0, -1},
      {"shell: size", cdShellColumns, nullptr, 1, 1},
      {"shell: an application's column asks the application", cdShellColumns,
       [&] { Columns()->AddColumn()->SetText(u"Mine"); }, 6, 7},
      {"user sort: the tree view's handler decides", cdShellColumns,
       [&] {
         TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
         O->SetKETMiscOptions(O->GetKETMiscOptions() + toUserSort);
       },
       1, -9},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Tree->SetColumnDetails(cdUser);
    Tree->SetColumnDetails(C.Kind);
    // Runs after the columns are built, as some rows change a column or add one: index 8 is the
    // last fixed column, and 6 is the first after the six shell columns.
    if (C.Arrange) C.Arrange();
    const int32_t R = Tree->FireOnCompareNodes(Node("big.txt"), Node("small.css"), C.Column);
    // A handler's value must match exactly; for the other rows only the sign counts, as the size
    // of a comparison's result has no meaning.
    EXPECT_EQ(std::abs(C.BigVsSmall) > 1 ? R : Sign(R), C.BigVsSmall);
  }
  // The last row leaves toUserSort on, so it has to stay last. The handler then decides even for
  // the root node.
  EXPECT_EQ(Tree->FireOnCompareNodes(Node("big.txt"), Tree->GetRootNode(), 0), -9) << "the user sort still on";
  TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
  O->SetKETMiscOptions(O->GetKETMiscOptions() - toUserSort);
  // With the user sort off again, a missing node compares as equal.
  EXPECT_EQ(Tree->FireOnCompareNodes(Node("big.txt"), nullptr, 0), 0) << "a node without a namespace";
}

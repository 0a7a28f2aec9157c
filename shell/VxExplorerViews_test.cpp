// The explorer list and tree views on a temporary home: their defaults, a list view
// browsing, limited to its root, executing its items, and the two views following each
// other through their links.
#include "shell/VxExplorerViews.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"
#include "shell/ShellTestSupport.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::TOwned;
using klv::shell::testing::TTemporaryHome;

namespace {

// The tests run a real tree view and list view, side by side on one form, over a small folder tree
// in a temporary home. Each test drives them by browsing, executing, selecting or sending keys,
// then compares plain text: the list's folder as a path relative to the home, and rows joined by
// commas. The fixture builds everything anew for each test, with both views rooted at the home and
// not yet linked. Text that cannot be converted to UTF-8 shows as "?", so a comparison fails
// instead of the helper.
std::string ViewUtf8(const std::u16string& S) { return klv::platform::Utf16ToUtf8(S).value_or("?"); }

class ExplorerViews : public ControlTest {
 protected:
  // Declared before the form, so the folders on disk outlive the controls that show them.
  TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(600, 400);
  // Both views belong to the form, which frees them; a test may free one earlier, and the pointer
  // here is then stale.
  TVxExplorerListview* List = nullptr;
  TVxExplorerTreeview* Folders = nullptr;

  void SetUp() override {
    // pack.zip is made as a directory, so it counts as a folder with the extension .zip, the case
    // ExecuteNode treats apart.
    Home.MakeDirs({"a/b/c", "a/d", "e", "pack.zip"});
    Home.MakeFiles({"a/f1.txt", "top.txt"});
    Folders = new TVxExplorerTreeview(Form.get());
    Folders->SetParent(Form.get());
    Folders->SetBounds(0, 0, 200, 400);
    List = new TVxExplorerListview(Form.get());
    List->SetParent(Form.get());
    List->SetBounds(200, 0, 400, 400);
    const std::u16string Root = klv::platform::Utf8ToUtf16(Home.Path("")).value();
    // The roots are set before the form is shown, so the home becomes the list's limiting root.
    Folders->SetRootFolderCustomPath(Root);
    List->SetRootFolderCustomPath(Root);
    Form->Show();
    Folders->SetActive(true);
    List->SetActive(true);
  }
  void TearDown() override {
    // The form and its views go first, while the base fixture and the home are still there.
    Form.reset();
    ControlTest::TearDown();
  }
  // The path the list shows, relative to the home ("" for the home itself).
  std::string Shown() {
    TNamespace* Root = List->RootNamespace();
    if (!Root) return "<none>";
    return Relative(Root);
  }
  // A namespace's path relative to the home ("" for the home itself, a folder of the desktop).
  std::string Relative(TNamespace* NS) {
    if (PIDLsEqual(NS->AbsolutePIDL(), Home.PIDL("").get())) return "";
    std::string P = ViewUtf8(PIDLToPath(NS->AbsolutePIDL()));
    const std::string H = Home.Path("");
    // With H as /tmp/x, the path /tmp/x/a/b matches its first seven characters and gives a/b. The
    // added slash keeps a neighbour such as /tmp/xy from matching; a path outside the home comes
    // back whole.
    return P.compare(0, H.size() + 1, H + "/") == 0 ? P.substr(H.size() + 1) : P;
  }
  // Only the direct children of Parent are listed, in display order; a null Parent gives the
  // top-level rows.
  std::string Rows(TCustomVxExplorerTree* T, PVxNode Parent) {
    std::string R;
    for (PVxNode C = T->FirstChildOf(Parent); C; C = T->NextSiblingOf(C))
      R += (R.empty() ? "" : ",") + ViewUtf8(T->CellText(C, 0));
    return R;
  }
  // Gives null when no row has that name, so callers assert on the result before using it.
  PVxNode Row(TCustomVxExplorerTree* T, PVxNode Parent, const std::string& Name) {
    for (PVxNode C = T->FirstChildOf(Parent); C; C = T->NextSiblingOf(C))
      if (ViewUtf8(T->CellText(C, 0)) == Name) return C;
    return nullptr;
  }
  // The code is a by-value parameter and the shift state a local because FireOnKeyAction takes
  // both by reference and may change them. The result is false when the key was consumed.
  bool Key(TCustomVxExplorerTree* T, uint16_t Code) {
    TShiftState None;
    return T->FireOnKeyAction(Code, None);
  }
};

}  // namespace

TEST_F(ExplorerViews, EachViewTakesItsClassDefaults) {
  TVxExplorerTreeOptions* L = List->GetTreeOptions();
  EXPECT_EQ(L->GetAutoOptions(), TVxAutoOptions{toAutoScroll});
  EXPECT_EQ(L->GetMiscOptions(), (TVxMiscOptions{toAcceptOLEDrop, toEditable, toReportMode, toToggleOnDblClick}));
  EXPECT_EQ(L->GetPaintOptions(), (TVxPaintOptions{toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused}));
  // The constructors ask for toLevelSelectConstraint, yet the option read back is
  // toSiblingSelectConstraint; the tree view's check below expects the same.
  EXPECT_EQ(L->GetSelectionOptions(),
            (TVxSelectionOptions{toMultiSelect, toRightClickSelect, toSiblingSelectConstraint}))
      << "a multiple selection stays within one folder";
  EXPECT_EQ(L->GetKETFolderOptions(), TKETFolderOptions{toHideRootFolder});
  EXPECT_EQ(L->GetKETShellOptions(), (TKETShellOptions{toRightAlignSizeColumn, toContextMenus, toShellColumnMenu}));
  EXPECT_EQ(L->GetKETMiscOptions(),
            (TKETMiscOptions{toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder,
                             toChangeNotifierThread, toExecuteOnDblClk}));
  EXPECT_EQ(L->GetKETImageOptions(), (TKETImageOptions{toImages, toThreadedImages, toMarkCutAndCopy}));
  EXPECT_EQ(L->GetKETSyncOptions(), (TKETSyncOptions{toCollapseTargetFirst, toExpandTarget, toSelectTarget}));
  EXPECT_EQ(List->GetHeader()->GetHeight(), 17);
  // hoVisible is not among the options the list sets, so it is taken out before comparing.
  EXPECT_EQ(List->GetHeader()->GetOptions() - hoVisible,
            (TVxHeaderOptions{hoColumnResize, hoDblClickResize, hoDrag, hoShowSortGlyphs}));
  EXPECT_EQ(List->GetIndent(), 0u);
  EXPECT_EQ(List->GetMargin(), 4);
  EXPECT_EQ(List->GetFileObjects(), (TFileObjects{foFolders, foNonFolders, foHidden}));
  EXPECT_EQ(List->GetColumnDetails(), cdShellColumns);
  ASSERT_GT(List->GetHeader()->GetColumns()->Count(), 1) << "the shown folder's own columns";
  EXPECT_EQ(ViewUtf8(List->GetHeader()->GetColumns()->Items(0)->GetText()), "Name");
  EXPECT_EQ(List->GetColumnMenuItemCount(), 8);

  TVxExplorerTreeOptions* T = Folders->GetTreeOptions();
  EXPECT_EQ(T->GetAutoOptions(), TVxAutoOptions{toAutoScroll});
  EXPECT_EQ(T->GetSelectionOptions(), (TVxSelectionOptions{toMultiSelect, toSiblingSelectConstraint}));
  EXPECT_EQ(T->GetMiscOptions(), (TVxMiscOptions{toAcceptOLEDrop, toEditable, toToggleOnDblClick}));
  // The tree view sets neither its paint nor its folder options itself; these values come from the
  // TCustomVxExplorerTree defaults it calls first.
  EXPECT_EQ(T->GetPaintOptions(),
            (TVxPaintOptions{toShowButtons, toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused}));
  EXPECT_EQ(T->GetKETFolderOptions(), TKETFolderOptions{toFoldersExpandable});
  EXPECT_EQ(T->GetKETShellOptions(), TKETShellOptions{toContextMenus});
  EXPECT_EQ(T->GetKETMiscOptions(),
            (TKETMiscOptions{toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder,
                             toChangeNotifierThread, toRemoveContextMenuShortCut}));
  EXPECT_EQ(T->GetKETImageOptions(), (TKETImageOptions{toImages, toThreadedImages, toMarkCutAndCopy}));
  EXPECT_EQ(Folders->GetFileObjects(), (TFileObjects{foFolders, foHidden}));
}

TEST_F(ExplorerViews, TheListBrowsesFoldersAndSelectsAnItemInItsFolder) {
  EXPECT_EQ(Shown(), "");
  // SetUp makes neither .config nor .local; they come with the temporary home and show that
  // foHidden works.
  EXPECT_EQ(Rows(List, nullptr), ".config,.local,a,e,pack.zip,top.txt") << "hidden items are listed too";
  // Selection is asked for here too, but a folder target becomes the root and no row is selected.
  ASSERT_TRUE(List->BrowseTo(Home.PIDL("a/b").get(), false, true, false, false, true));
  EXPECT_EQ(Shown(), "a/b");
  EXPECT_EQ(Rows(List, nullptr), "c");

  // An item that is no folder: its folder is shown and the item selected.
  ASSERT_TRUE(List->BrowseTo(Home.PIDL("a/f1.txt").get(), false, true, false, false, true));
  EXPECT_EQ(Shown(), "a");
  PVxNode F1 = Row(List, nullptr, "f1.txt");
  ASSERT_NE(F1, nullptr);
  EXPECT_TRUE(List->GetSelected(F1));
  EXPECT_EQ(List->GetSelectedCount(), 1u);

  // Backspace goes up one folder and is consumed.
  EXPECT_FALSE(Key(List, VK_BACK));
  EXPECT_EQ(Shown(), "");
}

TEST_F(ExplorerViews, ALimitedListStaysInsideItsRoot) {
  ASSERT_NE(List->GetLimitRoot(), nullptr);
  EXPECT_EQ(Relative(List->GetLimitRoot()), "");
  // The setter replaces the whole group, so the option is added to the present set to keep the
  // others.
  List->GetTreeOptions()->SetKETMiscOptions(List->GetTreeOptions()->GetKETMiscOptions() + toListviewLimitBrowseToRoot);
  // The home's parent lies outside the limit, so BrowseTo refuses it, yet the key still counts as
  // consumed.
  EXPECT_FALSE(Key(List, VK_BACK));
  EXPECT_EQ(Shown(), "") << "Backspace at the limiting root does nothing";
  TOwnedPIDL Outside(PathToPIDL(u"/"));
  EXPECT_FALSE(List->BrowseTo(Outside.get(), false, true, false, false, true));
  EXPECT_EQ(Shown(), "");
  ASSERT_TRUE(List->BrowseTo(Home.PIDL("a/d").get(), false, true, false, false, true));
  EXPECT_EQ(Shown(), "a/d");
  // From a/d the parent is a, still below the home, so the same key now moves the list.
  EXPECT_FALSE(Key(List, VK_BACK));
  EXPECT_EQ(Shown(), "a");

  // Linked to a tree view, the tree view's root is the limit.
  List->SetVxExplorerTreeview(Folders);
  // Folder e lies inside the list's own limit, the home, but outside a. The refusal therefore
  // shows that the tree view's new root is the one being tested.
  Folders->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("a")).value());
  EXPECT_FALSE(List->BrowseTo(Home.PIDL("e").get(), false, true, false, false, true));
  EXPECT_EQ(Shown(), "a");
}

TEST_F(ExplorerViews, ExecutingAnItemBrowsesFoldersAndHandsTheRestToTheShell) {
  struct TCase {
    const char* Name;
    const char* Item;
    bool ZipBrowsed;
    const char* ShownAfter;  // the list's folder afterwards
    bool ToShell;            // handed to the shell
  };
  // The two pack.zip rows differ only in the option, so they show that it alone decides between
  // browsing and the shell.
  const TCase Cases[] = {
      {"FolderIsBrowsed", "a", true, "a", false},
      {"FileGoesToTheShell", "top.txt", true, "", true},
      {"ZipFolderIsBrowsedWithTheOption", "pack.zip", true, "pack.zip", false},
      {"ZipFolderGoesToTheShellWithoutIt", "pack.zip", false, "", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case starts from the home again, since an earlier one may have left the list in another
    // folder.
    ASSERT_TRUE(List->BrowseTo(Home.PIDL("").get(), false, false, false, false, true));
    TKETMiscOptions M = List->GetTreeOptions()->GetKETMiscOptions();
    List->GetTreeOptions()->SetKETMiscOptions(C.ZipBrowsed ? M + toBrowseExecuteZipFolder
                                                           : M - toBrowseExecuteZipFolder);
    std::vector<std::string> Executed;
    // The handler notes what reaches the shell. A browsed folder returns from ExecuteNode before
    // the base class is called, so the list of names stays empty.
    List->OnShellExecute = [&](TCustomVxExplorerTree*, TNamespace* NS, std::u16string&, std::u16string&, bool& Allow) {
      Executed.push_back(ViewUtf8(NS->NameNormal()));
      Allow = false;  // no program is started by the test
    };
    PVxNode N = Row(List, nullptr, C.Item);
    ASSERT_NE(N, nullptr);
    // Enter acts only when exactly one item is selected, so anything left from before is cleared
    // first.
    List->UnselectAll();
    List->SetSelected(N, true);
    // Enter executes the single selected item and goes on to the tree's own handling.
    EXPECT_TRUE(Key(List, VK_RETURN));
    EXPECT_EQ(Shown(), C.ShownAfter);
    EXPECT_EQ(Executed, C.ToShell ? std::vector<std::string>{C.Item} : std::vector<std::string>{});
  }
}

TEST_F(ExplorerViews, LinkedViewsFollowEachOtherAndTheChangeNeverComesBack) {
  List->SetVxExplorerTreeview(Folders);  // the list shows the tree's selected folder
  Folders->SetVxExplorerListview(List);  // the tree selects the list's folder
  // Counts the tree's own change reports; a change echoed back by the list would raise it above
  // one.
  int TreeChanges = 0;
  Folders->OnChange = [&](TBaseVxTree*, PVxNode) { ++TreeChanges; };

  // The tree's hidden root has the home as its first child, and the folders hang below that node.
  PVxNode Top = Folders->GetRootNode()->FirstChild;
  Folders->SetExpanded(Top, true);
  PVxNode A = Row(Folders, Top, "a");
  ASSERT_NE(A, nullptr);
  Folders->SetSelected(A, true);
  EXPECT_EQ(Shown(), "a");
  EXPECT_EQ(Rows(List, nullptr), "b,d,f1.txt");
  EXPECT_EQ(TreeChanges, 1) << "the list's re-rooting did not come back to the tree";

  // The list browses into a folder: the tree selects it.
  PVxNode B = Row(List, nullptr, "b");
  ASSERT_NE(B, nullptr);
  // Nothing is selected in the list, so ExecuteNode browses B itself. The re-rooting frees B,
  // which must not be used after this call.
  List->ExecuteNode(B);
  EXPECT_EQ(Shown(), "a/b");
  ASSERT_NE(Folders->FirstSelectedNode(), nullptr);
  // Node a was never expanded in the tree, so following the list also has to reach a folder not
  // yet shown there.
  EXPECT_EQ(Relative(Folders->NamespaceOf(Folders->FirstSelectedNode())), "a/b");
  EXPECT_EQ(Folders->GetSelectedCount(), 1u);
  EXPECT_EQ(Shown(), "a/b") << "the tree's following did not re-root the list again";
  // The handler holds a reference to TreeChanges, a local that ends with this test, while the tree
  // lives on until TearDown.
  Folders->OnChange = nullptr;
}

TEST_F(ExplorerViews, DestroyingALinkedViewClearsThePartnersLink) {
  List->SetVxExplorerTreeview(Folders);
  Folders->SetVxExplorerListview(List);
  // Two links join the pair, one for each direction, and freeing either view must remove both.
  const int32_t Before = ChangeDispatch()->Count();
  TObject::Free(Folders);
  EXPECT_EQ(List->GetVxExplorerTreeview(), nullptr);
  EXPECT_EQ(ChangeDispatch()->Count(), Before - 2);
  // This time only the tree links to the list. The list has no pointer back, yet its destruction
  // must still clear the tree's.
  auto* Other = new TVxExplorerTreeview(Form.get());
  Other->SetVxExplorerListview(List);
  TObject::Free(List);
  EXPECT_EQ(Other->GetVxExplorerListview(), nullptr);
}

TEST_F(ExplorerViews, ACutNodeIsDrawnGhostedAndACopiedOneIsNot) {
  // How far a row's icon lies from the window colour: a ghosted icon lies nearer.
  auto Ink = [&](PVxNode N) {
    const TRect R = List->GetDisplayRect(N, 0, false);
    const uint32_t Back = List->GetColor() == clWindow ? 0xFFFFFF : 0;
    int64_t Sum = 0;
    for (int X = R.left; X < R.left + 24; ++X)
      for (int Y = R.top; Y < R.bottom; ++Y) {
        const uint32_t P = klv::platform::test::ClientPixel(List->GetHandle(), X, Y);
        // Adds up the distance in each of the three colour channels. On a white background a white
        // pixel adds 0 and a mid-grey 0x808080 adds 3 * 127 = 381, so a paler icon gives a smaller
        // sum.
        for (int Shift : {0, 8, 16}) Sum += std::abs(int((P >> Shift) & 0xFF) - int((Back >> Shift) & 0xFF));
      }
    return Sum;
  };
  // The icons are taken at once, not from the icon thread.
  List->GetTreeOptions()->SetKETImageOptions(TKETImageOptions{toImages, toMarkCutAndCopy});
  PVxNode A = Row(List, nullptr, "a");
  PVxNode E = Row(List, nullptr, "e");
  ASSERT_TRUE(A && E);
  List->Repaint();
  // Pending messages are handled before any pixel is read, so the sums come from the finished
  // drawing.
  klv::classlib::testutil::Pump();
  // E is never selected, copied or cut, so its sum serves as the measure for the whole test.
  const int64_t Plain = Ink(E);
  ASSERT_GT(Plain, 0);
  EXPECT_EQ(Ink(A), Plain) << "two folders look alike";

  List->SetSelected(A, true);
  List->CopySelectionToClipboard();
  // The selection is cleared before measuring, or its highlight would change the pixels as well as
  // the ghosting.
  List->UnselectAll();
  List->Repaint();
  klv::classlib::testutil::Pump();
  EXPECT_EQ(Ink(A), Plain) << "a copied node keeps its look";

  List->SetSelected(A, true);
  List->CutSelectionToClipboard();
  List->UnselectAll();
  List->Repaint();
  klv::classlib::testutil::Pump();
  // The margin asks for a clear difference: with a plain sum of 4000 the cut icon must stay below
  // 3000.
  EXPECT_LT(Ink(A), Plain * 3 / 4) << "a cut node is ghosted";
  // The untouched row must keep its sum, which shows that only the cut node was drawn differently.
  EXPECT_EQ(Ink(E), Plain);
  klv::platform::test::SaveWindowPng(Form->GetHandle(), testing::TempDir() + "explorer_cut.png");
}

// The explorer tree on a temporary home: defaults and options, building and listing,
// re-reading a folder after changes, finding and browsing, the selection's paths,
// renaming, keys and saving/restoring the tree's state; and the change dispatch.
#include "shell/VxExplorerTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Exceptions.h"
#include "classlib/Strings.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxShellNotifier.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
using klv::shell::testing::TTemporaryHome;

namespace {

// Text that cannot be converted becomes "?", so a bad name shows up as a failed comparison and not
// as an exception.
std::string Utf8(const std::u16string& S) { return klv::platform::Utf16ToUtf8(S).value_or("?"); }

// Each test gets its own temporary home and a tree on a shown form. The tree starts inactive: a
// test calls Open to root it at the home and build it, which leaves room to change options first.
class ExplorerTree : public ControlTest {
 protected:
  TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(300, 400);
  TVxExplorerTree* Tree = nullptr;

  void SetUp() override {
    // Folder a holds subfolders and files, e is empty, and .hid is there for the hidden-files
    // case. The expected lists in the tests follow from these names, so a change here changes them
    // too.
    Home.MakeDirs({"a/b/c", "a/d", "e", ".hid"});
    Home.MakeFiles({"a/f1.txt", "a/f2.txt", "top.txt"});
    Tree = new TVxExplorerTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 400);
    Form->Show();
  }
  void TearDown() override {
    // The form, and with it the tree, goes before the base class takes down what controls need.
    Form.reset();
    ControlTest::TearDown();
  }
  // Rooted at the temporary home with the given objects, switched on.
  void Open(TFileObjects Objects) {
    // The objects and the root are set while the tree is inactive, so the build started by
    // SetActive already uses both.
    Tree->SetFileObjects(Objects);
    Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
    Tree->SetActive(true);
  }
  PVxNode Top() { return Tree->GetRootNode()->FirstChild; }
  // Reads the node links directly, in tree order, so it shows the nodes that exist at this moment.
  // A folder without child nodes gives an empty string.
  std::string Children(PVxNode N) {
    std::string R;
    for (PVxNode C = N->FirstChild; C; C = C->NextSibling)
      R += (R.empty() ? "" : ",") + Utf8(Tree->CellText(C, NoColumn));
    return R;
  }
  // Walks through the tree's own accessors and compares display names exactly, case included. The
  // null for "not there" is what the notifier tests wait for or wait to see end.
  PVxNode Child(PVxNode N, const std::string& Name) {
    for (PVxNode C = Tree->FirstChildOf(N); C; C = Tree->NextSiblingOf(C))
      if (Utf8(Tree->CellText(C, NoColumn)) == Name) return C;
    return nullptr;
  }
};

}  // namespace

// Pins the values a new tree starts with. Other tests lean on some of them, such as foFolders
// alone and the 8 column menu items, when they set something different on purpose.
TEST_F(ExplorerTree, ConstructionGivesTheExplorerDefaults) {
  TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
  EXPECT_FALSE(Tree->GetActive());
  EXPECT_EQ(Tree->GetRootFolder(), rfDesktop);
  EXPECT_EQ(Tree->GetFileObjects(), TFileObjects{foFolders});
  EXPECT_EQ(Tree->GetDefaultNodeHeight(), 17u);
  EXPECT_EQ(Tree->GetHeader()->GetHeight(), 17);
  EXPECT_EQ(Tree->GetDragHeight(), 250);
  EXPECT_EQ(Tree->GetDragWidth(), 150);
  EXPECT_EQ(Tree->GetHintMode(), hmHint);
  EXPECT_EQ(Tree->GetColumnMenuItemCount(), 8);
  // The reference is no registered format (every copy carries it anyway): the list
  // refuses it.
  EXPECT_EQ(Tree->GetClipboardFormats()->GetText(), "Kelvora Tree Data\r\n");
  EXPECT_EQ(O->GetKETFolderOptions(), TKETFolderOptions{toFoldersExpandable});
  EXPECT_EQ(O->GetKETShellOptions(), (TKETShellOptions{toRightAlignSizeColumn, toContextMenus}));
  EXPECT_EQ(O->GetKETMiscOptions(), (TKETMiscOptions{toBrowseExecuteFolder, toBrowseExecuteFolderShortcut,
                                                     toBrowseExecuteZipFolder, toExecuteOnDblClk}));
  EXPECT_EQ(O->GetKETImageOptions(), (TKETImageOptions{toImages, toMarkCutAndCopy}));
  EXPECT_EQ(O->GetKETSyncOptions(), (TKETSyncOptions{toCollapseTargetFirst, toExpandTarget, toSelectTarget}));
  EXPECT_EQ(O->GetPaintOptions(),
            (TVxPaintOptions{toShowButtons, toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused}));
  // A TColor has blue in its highest colour byte, so 0x00FF0000 is pure blue; 0 for the folder
  // text is black.
  EXPECT_EQ(Tree->GetKETColors()->GetCompressedTextColor(), static_cast<TColor>(0x00FF0000));
  EXPECT_EQ(Tree->GetKETColors()->GetFolderTextColor(), static_cast<TColor>(0));
  EXPECT_TRUE(Tree->ContextMenuManager()->ContextMenusEnabled);
}

TEST_F(ExplorerTree, OptionSettersAdjustWhatTheyAreGiven) {
  TVxExplorerTreeOptions* O = Tree->GetTreeOptions();
  // The level constraint is not kept: the setter puts the sibling constraint in its place, and the
  // getter reports what was really set.
  O->SetSelectionOptions(TVxSelectionOptions{toMultiSelect, toLevelSelectConstraint});
  EXPECT_EQ(O->GetSelectionOptions(), (TVxSelectionOptions{toMultiSelect, toSiblingSelectConstraint}));
  // toAutoSort is dropped from the set, while the other automatic options pass through.
  O->SetAutoOptions(TVxAutoOptions{toAutoSort, toAutoScroll});
  EXPECT_EQ(O->GetAutoOptions(), TVxAutoOptions{toAutoScroll});
  // Tracking mapped drives depends on the notifier thread, so asking for the first switches the
  // second on and registers the tree.
  O->SetKETMiscOptions(O->GetKETMiscOptions() + toTrackChangesInMappedDrives);
  EXPECT_TRUE(O->GetKETMiscOptions().Contains(toChangeNotifierThread));
  EXPECT_TRUE(Tree->NotifierRegistered());
  // The same tie the other way round: without the thread, tracking cannot stay on, and the
  // registration ends with it.
  O->SetKETMiscOptions(O->GetKETMiscOptions() - toChangeNotifierThread);
  EXPECT_FALSE(O->GetKETMiscOptions().Contains(toTrackChangesInMappedDrives));
  EXPECT_FALSE(Tree->NotifierRegistered());
  // Leaving toContextMenus out of the set must reach the context menu manager as well, not just
  // the stored options.
  O->SetKETShellOptions(TKETShellOptions{});
  EXPECT_FALSE(Tree->ContextMenuManager()->ContextMenusEnabled);
}

TEST_F(ExplorerTree, RefusedOperationsFailWithTheirTexts) {
  // Each case holds an action that must be refused and the start of its message, so a new refusal
  // needs one more row only.
  struct TCase {
    const char* Name;
    std::function<void()> Do;
    std::string Text;
  } Cases[] = {
      {"tree-view read-only option",
       [&] {
         TVxExplorerTreeOptions Other(Tree);
         Other.SetMiscOptions(TVxMiscOptions{toReadOnly});
         Tree->SetTreeOptions(&Other);
       },
       "Please use the TreeOptions.KETMiscOptions ReadOnly property and not the TreeOptions.MiscOptions ReadOnly "
       "property"},
      {"loading a tree stream",
       [&] {
         TStringStream S{std::string()};
         Tree->LoadFromStream(&S);
       },
       "LoadFromStream is not supported in KET. Use the ViewManager Property"},
      {"saving a tree stream",
       [&] {
         TStringStream S{std::string()};
         Tree->SaveToStream(&S);
       },
       "SaveToStream is not supported in KET. Use the ViewManager Property"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    try {
      C.Do();
      // Reached only when the action returned normally. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << "not refused";
    } catch (const EAssertionFailed& E) {
      // rfind with position 0 can match at the very start only, so this tests for a prefix. The
      // message may go on after the text, for instance with the place where it was raised.
      EXPECT_EQ(std::string(E.what()).rfind(C.Text, 0), 0u) << E.what();
    }
  }
}

TEST_F(ExplorerTree, TheTopNodeOpensAtOnceAndListsWhatFileObjectsAsk) {
  // The same home is listed with three filters: folders alone, folders with files, and folders
  // with hidden ones. SetUp makes .hid but not .config and .local, which the expected list has to
  // name all the same.
  struct TCase {
    TFileObjects Objects;
    const char* Listed;
  } Cases[] = {
      {TFileObjects{foFolders}, "a,e"},
      {TFileObjects{foFolders, foNonFolders}, "a,e,top.txt"},
      {TFileObjects{foFolders, foHidden}, ".config,.hid,.local,a,e"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Listed);
    Open(C.Objects);
    ASSERT_NE(Top(), nullptr);
    // One node under the invisible root: the home itself, with the listed items as its children.
    EXPECT_EQ(Tree->GetRootNodeCount(), 1u);
    EXPECT_TRUE(Tree->GetExpanded(Top()));
    EXPECT_EQ(Children(Top()), C.Listed);
    // Switching off must drop all nodes. It also lets the next case build from nothing, so no node
    // of the previous filter can pass for a new one.
    Tree->SetActive(false);
    EXPECT_EQ(Tree->GetRootNode()->FirstChild, nullptr);
  }
}

TEST_F(ExplorerTree, ACustomRootPathMustNameAnExistingFolder) {
  // A path that does not exist is not kept: the root stays at the desktop and the path reads back
  // empty.
  Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("missing")).value());
  EXPECT_EQ(Tree->GetRootFolder(), rfDesktop);
  EXPECT_TRUE(Tree->GetRootFolderCustomPath().empty());
  Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("a")).value());
  EXPECT_EQ(Tree->GetRootFolder(), rfCustom);
  // The path reads back with a closing slash that was not given, so code comparing paths must
  // allow for it.
  EXPECT_EQ(Utf8(Tree->GetRootFolderCustomPath()), Home.Path("a") + "/");
}

TEST_F(ExplorerTree, AnotherExplorerTreeTakesTheSettingsBothWays) {
  Open(TFileObjects{foFolders, foNonFolders});
  // The settings below are moved away from a new tree's defaults, such as 5 menu items against 8
  // and 0x000080 against 0 for the folder colour. A setting the copy missed would show its default
  // and fail.
  Tree->SetColumnDetails(cdKETColumns);
  Tree->SetColumnMenuItemCount(5);
  Tree->SetFileSizeFormat(fsfActual);
  Tree->SetFileSort(fsFileExtension);
  Tree->GetKETColors()->SetFolderTextColor(static_cast<TColor>(0x000080));
  Tree->GetTreeOptions()->SetKETImageOptions(TKETImageOptions{toImages});
  // Assign pulls the settings into the copy, CopyPropertiesTo pushes them out of the source. Both
  // run against the same expectations, so the two ways cannot drift apart.
  struct TCase {
    const char* Name;
    std::function<void(TVxExplorerTree* Copy)> Take;
  } const Cases[] = {
      {"assigned from the tree", [&](TVxExplorerTree* Copy) { Copy->Assign(Tree); }},
      {"copied to by the tree", [&](TVxExplorerTree* Copy) { Tree->CopyPropertiesTo(Copy); }},
  };
  for (const TCase& C : Cases) {
    // A fresh tree per case; one reused from the first case would already hold the values the
    // second has to bring.
    auto* Copy = new TVxExplorerTree(Form.get());
    Copy->SetParent(Form.get());
    Copy->SetBounds(0, 0, 300, 400);
    C.Take(Copy);
    EXPECT_EQ(Copy->GetColumnDetails(), cdKETColumns) << C.Name;
    EXPECT_EQ(Copy->GetColumnMenuItemCount(), 5) << C.Name;
    EXPECT_EQ(Copy->GetFileObjects(), (TFileObjects{foFolders, foNonFolders})) << C.Name;
    EXPECT_EQ(Copy->GetFileSizeFormat(), fsfActual) << C.Name;
    EXPECT_EQ(Copy->GetFileSort(), fsFileExtension) << C.Name;
    EXPECT_EQ(Copy->GetRootFolder(), rfCustom) << C.Name;
    EXPECT_EQ(Copy->GetRootFolderCustomPath(), Tree->GetRootFolderCustomPath()) << C.Name;
    EXPECT_EQ(Copy->GetKETColors()->GetFolderTextColor(), static_cast<TColor>(0x000080)) << C.Name;
    EXPECT_EQ(Copy->GetTreeOptions()->GetKETImageOptions(), TKETImageOptions{toImages}) << C.Name;
    EXPECT_TRUE(Copy->GetActive()) << C.Name;
    // Reads the children of the top node of either tree, and copes with a tree that has no top
    // node by giving an empty string.
    auto Listed = [](TVxExplorerTree* T) {
      std::string R;
      PVxNode N = T->GetRootNode()->FirstChild;
      for (PVxNode Ch = N ? N->FirstChild : nullptr; Ch; Ch = Ch->NextSibling)
        R += (R.empty() ? "" : ",") + Utf8(T->CellText(Ch, NoColumn));
      return R;
    };
    // Checked before the comparison, since two empty lists would be equal and hide a copy that
    // never built its nodes.
    EXPECT_FALSE(Listed(Copy).empty()) << C.Name;  // built from the copied root
    EXPECT_EQ(Listed(Copy), Listed(Tree)) << C.Name;
    TObject::Free(Copy);
  }
  // Anything but a tree is refused as before.
  TStringList Other;
  // A string list is no tree, and the refusal has to come as EConvertError.
  EXPECT_THROW(Tree->Assign(&Other), EConvertError);
}

TEST_F(ExplorerTree, RereadingAFolderAddsAndRemovesOnlyWhatChanged) {
  Open(TFileObjects{foFolders, foNonFolders});
  PVxNode A = Child(Top(), "a");
  ASSERT_NE(A, nullptr);
  Tree->SetExpanded(A, true);
  PVxNode B = Child(A, "b");
  ASSERT_NE(B, nullptr);
  // b is opened before the changes so that the checks after each reread can tell whether the node
  // was kept or made anew: a new node would be closed.
  Tree->SetExpanded(B, true);
  EXPECT_EQ(Children(A), "b,d,f1.txt,f2.txt");
  PVxNode F1 = Child(A, "f1.txt");
  Tree->SetSelected(F1, true);
  // f1.txt gets the focus because it is the file removed further down.
  Tree->SetFocusedNode(F1);

  // A new file takes its place in the folder's order; what stayed keeps its state.
  Home.MakeFiles({"a/0new.txt"});
  // With false the existing nodes are not sorted again, yet the new file must still land in its
  // place: after the folders, and before f1.txt because 0 sorts before f.
  Tree->RereadFolder(A, false);
  EXPECT_EQ(Children(A), "b,d,0new.txt,f1.txt,f2.txt");
  EXPECT_TRUE(Tree->GetExpanded(B));
  EXPECT_EQ(Children(B), "c");
  // Sorted again (as with folders only): the same order.
  Tree->RereadFolder(A, true);
  EXPECT_EQ(Children(A), "b,d,0new.txt,f1.txt,f2.txt");

  // The focused file goes: the focus moves to its next sibling.
  std::filesystem::remove(Home.Path("a/f1.txt"));
  Tree->RereadFolder(A, false);
  EXPECT_EQ(Children(A), "b,d,0new.txt,f2.txt");
  // f1.txt stood between 0new.txt and f2.txt, so f2.txt is the sibling that takes over.
  EXPECT_EQ(Tree->GetFocusedNode(), Child(A, "f2.txt"));
  uint32_t Index = 0;
  // The indexes must run on without a gap after a removal: b 0, d 1, 0new.txt 2, f2.txt 3.
  for (PVxNode C = A->FirstChild; C; C = C->NextSibling) EXPECT_EQ(C->Index, Index++);
}

// What appears in an open folder takes its place in the order the tree shows (folders
// first, then by name), as a fresh listing would put it, never the end of the list.
TEST_F(ExplorerTree, ItemsAddedToAnOpenFolderGoToTheirSortedPlaces) {
  Open(TFileObjects{foFolders, foNonFolders});
  PVxNode A = Child(Top(), "a");
  ASSERT_NE(A, nullptr);
  Tree->SetExpanded(A, true);
  const std::string Before = "b,d,f1.txt,f2.txt";
  ASSERT_EQ(Children(A), Before);
  // The cases put new items at the start, in the middle and at the end of the files, among the
  // folders, and in several places in one go. In the last one a0 goes before b among the folders
  // while 0new.txt still follows d.
  struct Case {
    const char* Name;
    std::vector<std::string> Dirs, Files;  // below a/
    const char* Shown;
  } const Cases[] = {
      {"a file sorting first", {}, {"0new.txt"}, "b,d,0new.txt,f1.txt,f2.txt"},
      {"a file sorting in the middle", {}, {"f1x.txt"}, "b,d,f1.txt,f1x.txt,f2.txt"},
      {"a file sorting last", {}, {"zz.txt"}, "b,d,f1.txt,f2.txt,zz.txt"},
      {"a folder among the folders", {"c"}, {}, "b,c,d,f1.txt,f2.txt"},
      {"several at once", {"a0"}, {"0new.txt", "zz.txt"}, "a0,b,d,0new.txt,f1.txt,f2.txt,zz.txt"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const std::string& D : C.Dirs) std::filesystem::create_directory(Home.Path("a/" + D));
    for (const std::string& F : C.Files) std::ofstream(Home.Path("a/" + F)) << "new";
    Tree->RereadFolder(A, false);
    EXPECT_EQ(Children(A), C.Shown);
    // Each case takes its items away again and rereads, so all start from the same four children.
    // The ASSERT stops the loop if that fails, since the later expectations would mean nothing.
    for (const std::string& D : C.Dirs) std::filesystem::remove(Home.Path("a/" + D));
    for (const std::string& F : C.Files) std::filesystem::remove(Home.Path("a/" + F));
    Tree->RereadFolder(A, false);
    ASSERT_EQ(Children(A), Before);
  }
}

// A folder that was never opened gets no child nodes when its contents change: its button
// shows that it has children now, and opening it lists them.
TEST_F(ExplorerTree, ANeverOpenedFolderThatChangesGetsItsButtonNotItsNodes) {
  Open(TFileObjects{foFolders, foNonFolders});
  PVxNode E = Child(Top(), "e");
  ASSERT_NE(E, nullptr);
  // The point of the test depends on e being closed and empty at the start; SetUp makes nothing in
  // it.
  ASSERT_FALSE(Tree->GetExpanded(E));
  Home.MakeFiles({"e/new.txt"});
  Tree->RereadFolder(E, true);
  // The raw count is read, not Child or FirstChildOf, so the check itself has no part in making
  // nodes.
  EXPECT_EQ(E->ChildCount, 0u) << Children(E);
  EXPECT_TRUE(Tree->GetHasChildren(E)) << "the button shows there is something inside";
  // Opening is what lists the folder, and the file made earlier is found then.
  Tree->SetExpanded(E, true);
  EXPECT_EQ(Children(E), "new.txt");
}

TEST_F(ExplorerTree, LookupsFindExistingNodesWithoutListingAndBrowseListsTheWay) {
  Open(TFileObjects{foFolders});
  TOwnedPIDL Deep = Home.PIDL("a/b/c");
  PVxNode A = Child(Top(), "a");
  ASSERT_NE(A, nullptr);
  // The folder a has not been listed, so there is no node for a/b/c yet. The lookup must answer
  // null and must not list the way down to find out.
  EXPECT_EQ(Tree->FindNodeByPIDL(Deep.get()), nullptr);
  EXPECT_EQ(A->ChildCount, 0u) << "nothing was listed by the lookup";
  EXPECT_EQ(Tree->FindNodeByPIDL(Home.PIDL("").get()), Top());

  // Browsing does what the lookup refuses to do: it lists a and a/b on the way and ends with c
  // focused and selected. The same lookup then finds that very node.
  EXPECT_TRUE(Tree->BrowseTo(Deep.get(), false, true, false, true, true));
  PVxNode C = Tree->GetFocusedNode();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(Utf8(Tree->CellText(C, NoColumn)), "c");
  EXPECT_TRUE(Tree->GetSelected(C));
  EXPECT_EQ(Tree->FindNodeByPIDL(Deep.get()), C);
  // The root of the file system lies above the tree's own root, so no path of nodes can lead to it
  // and BrowseTo reports false.
  TOwnedPIDL Outside(klv::platform::shell::PathToPidl("/"));
  EXPECT_FALSE(Tree->BrowseTo(Outside.get(), false, true, false, false, true));
}

TEST_F(ExplorerTree, SelectedFilePathsFollowTreeOrderAndEscapeUnwritableNames) {
  // The two bytes are the UTF-8 form of the Cyrillic letter zhe, which Windows-1251 can hold.
  Home.MakeFiles({"a/\xd0\xb6.txt"});
  Open(TFileObjects{foFolders, foNonFolders});
  Tree->GetTreeOptions()->SetSelectionOptions(TVxSelectionOptions{toMultiSelect});
  PVxNode A = Child(Top(), "a");
  Tree->SetExpanded(A, true);
  // Selected in reverse, f2 before f1, so that a list in the order of selection would fail the
  // checks below.
  Tree->SetSelected(Child(A, "f2.txt"), true);
  Tree->SetSelected(Child(A, "f1.txt"), true);
  TStrings* First = Tree->SelectedFilePaths();
  ASSERT_EQ(First->GetCount(), 2);
  EXPECT_EQ(First->Get(0), Home.Path("a/f1.txt"));
  EXPECT_EQ(First->Get(1), Home.Path("a/f2.txt"));
  // The tree hands out one list and refills it, so a caller who needs the paths beyond the next
  // call must copy them.
  EXPECT_EQ(Tree->SelectedFilePaths(), First) << "the same list, refilled";

  // A name Windows-1251 holds is converted; one it cannot hold is escaped, never mangled.
  Home.MakeFiles({"a/\xe4\xb8\xad.txt"});
  Tree->RereadFolder(A, false);
  Tree->UnselectAll();
  Tree->SetSelected(Child(A, "\xd0\xb6.txt"), true);
  ASSERT_EQ(Tree->SelectedFilePaths()->GetCount(), 1);
  // Zhe is the single byte E6 in Windows-1251, so two bytes on disk become one in the list.
  EXPECT_EQ(Tree->SelectedFilePaths()->Get(0), Home.Path("a/") + "\xe6.txt");
  Tree->UnselectAll();
  Tree->SetSelected(Child(A, "\xe4\xb8\xad.txt"), true);
  ASSERT_EQ(Tree->SelectedFilePaths()->GetCount(), 1);
  // The name's character is the three UTF-8 bytes E4 B8 AD. Each is written as the byte 98
  // followed by its two hex digits; Windows-1251 assigns no character to 98, so the mark cannot be
  // confused with a converted letter. The literal is split because a hex escape would otherwise
  // swallow the digits after it.
  EXPECT_EQ(Tree->SelectedFilePaths()->Get(0), Home.Path("a/") +
                                                   "\x98"
                                                   "E4\x98"
                                                   "B8\x98"
                                                   "AD.txt");
}

TEST_F(ExplorerTree, ARenameOntoAnExistingNameReplacesNothingAndEditsAgain) {
  Open(TFileObjects{foFolders, foNonFolders});
  PVxNode A = Child(Top(), "a");
  Tree->SetExpanded(A, true);
  PVxNode F1 = Child(A, "f1.txt");
  Tree->FireOnNewText(F1, NoColumn, u"f2.txt");
  // MakeFiles writes each file's own relative path into it, so this content proves that f2.txt is
  // still the old file and was not replaced by f1.txt.
  EXPECT_EQ(klv::testing::ReadFileBytes(Home.Path("a/f2.txt")), "a/f2.txt\n");
  EXPECT_TRUE(std::filesystem::exists(Home.Path("a/f1.txt")));
  MSG Msg;
  // Editing again is asked for by a posted message and not done inside the call. The filter looks
  // for that message alone, and PM_NOREMOVE leaves it in the queue.
  ASSERT_TRUE(PeekMessage(&Msg, Tree->Handle(), WM_EDITNODEAGAIN, WM_EDITNODEAGAIN, PM_NOREMOVE));
  EXPECT_EQ(reinterpret_cast<PVxNode>(Msg.wParam), F1);

  // A free name renames the file.
  Tree->FireOnNewText(F1, NoColumn, u"g.txt");
  EXPECT_TRUE(std::filesystem::exists(Home.Path("a/g.txt")));
  EXPECT_FALSE(std::filesystem::exists(Home.Path("a/f1.txt")));
}

TEST_F(ExplorerTree, NewFoldersAreNumberedAddedAndEdited) {
  Open(TFileObjects{foFolders});
  std::u16string Path;
  try {
    // Creating a folder ends in editing its name, so without toEditable the call is refused before
    // anything is made. The whole message is compared here, with the place it names.
    Tree->CreateNewFolder(Home.PIDL("e").get(), u"", Path);
    FAIL() << "made a folder without toEditable";
  } catch (const EAssertionFailed& E) {
    EXPECT_EQ(E.Message(), "You must set the toEditable option to Edit paths (VxExplorerTree, line 5466)");
  }
  Tree->GetTreeOptions()->SetMiscOptions(Tree->GetTreeOptions()->GetMiscOptions() + toEditable);
  // The first round finds the plain name free; the second finds it taken by the first and goes on
  // to (1). substr(2) cuts the leading "e/", since nodes and Path carry the bare name.
  for (const char* Want : {"e/New Folder", "e/New Folder (1)"}) {
    Tree->CreateNewFolder(Home.PIDL("e").get(), u"", Path);
    EXPECT_EQ(Utf8(Path), std::string(Want).substr(2)) << "the new node's name for editing";
    EXPECT_TRUE(std::filesystem::is_directory(Home.Path(Want)));
    PVxNode Made = Tree->GetFocusedNode();
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Utf8(Tree->CellText(Made, NoColumn)), std::string(Want).substr(2));
    EXPECT_TRUE(Tree->GetSelected(Made));
    EXPECT_TRUE(Tree->IsEditing());
    // The edit started by the creation is ended before the next folder is made, so that IsEditing
    // in the next round speaks of the new node.
    Tree->CancelEditing();
  }
  Tree->CreateNewFolder(Home.PIDL("e").get(), u"named", Path);
  EXPECT_EQ(Utf8(Path), "named");
  EXPECT_TRUE(std::filesystem::is_directory(Home.Path("e/named")));
  Tree->CancelEditing();
  // With New Folder and (1) to (19) taken nothing is made, though (20) is free.
  for (int N = 2; N <= 19; ++N) Home.MakeDirs({"e/New Folder (" + std::to_string(N) + ")"});
  Tree->CreateNewFolder(Home.PIDL("e").get(), u"", Path);
  EXPECT_TRUE(Path.empty());
  EXPECT_FALSE(std::filesystem::exists(Home.Path("e/New Folder (20)")));
}

TEST_F(ExplorerTree, ItemsAreFoundByTheirDisplayNameInAnyCase) {
  Open(TFileObjects{foFolders});
  // The lookups take NS by reference and exchange it: found, it is the new item; not found, it is
  // null. The first one needs some item to replace, which is why it starts at folder a.
  TNamespace* NS = new TNamespace(Home.PIDL("a").release(), nullptr);  // freed by the lookup
  ASSERT_NE(DesktopFolder(), nullptr);
  std::u16string DesktopName = DesktopFolder()->NameNormal();
  // Raises the ASCII letters a to z by taking 32 off, so that d (100) becomes D (68); other
  // characters are left alone. The name then differs from the stored one in case only.
  for (char16_t& C : DesktopName) C = (C >= u'a' && C <= u'z') ? C - 32 : C;
  ASSERT_TRUE(Tree->FindSpecialFolderByName(DesktopName, NS));
  EXPECT_TRUE(NS->IsDesktop());
  ASSERT_TRUE(Tree->FindSpecialFolderByName(u"cOMPUTER", NS));
  EXPECT_TRUE(PIDLsEqual(NS->AbsolutePIDL(), DrivesFolder()->AbsolutePIDL()));
  EXPECT_FALSE(Tree->FindSpecialFolderByName(u"no such item", NS));
  EXPECT_EQ(NS, nullptr);
  // A folder of the desktop, else of the computer (here the root of the file system).
  ASSERT_TRUE(Tree->FindDesktopOrDriveItemByName(u"home", NS));
  EXPECT_EQ(Utf8(NS->NameNormal()), "Home");
  ASSERT_TRUE(Tree->FindDesktopOrDriveItemByName(u"/", NS));
  EXPECT_EQ(Utf8(NS->NameForParsing()), "/");
  // A failed search leaves null behind, so the test ends with nothing of its own to free.
  EXPECT_FALSE(Tree->FindDesktopOrDriveItemByName(u"nothing", NS));
  EXPECT_EQ(NS, nullptr);
}

TEST_F(ExplorerTree, KeysRefreshCollapseAndMoveTheFocusAlone) {
  Open(TFileObjects{foFolders});
  PVxNode A = Child(Top(), "a");
  Tree->SetExpanded(A, true);
  PVxNode B = Child(A, "b");
  Tree->SetExpanded(B, true);
  Tree->SetSelected(B, true);
  Tree->SetFocusedNode(B);

  // Ctrl+Down: the focus goes to the next sibling, the selection stays.
  uint16_t Key = VK_DOWN;
  TShiftState Ctrl{ssCtrl};
  // False here, although the focus has moved, while F5 and Divide below give true.
  EXPECT_FALSE(Tree->FireOnKeyAction(Key, Ctrl));
  EXPECT_EQ(Tree->GetFocusedNode(), Child(A, "d"));
  EXPECT_TRUE(Tree->GetSelected(B));

  // F5 rebuilds the tree: expanded folders and the selection come back.
  Home.MakeDirs({"a/b/new"});
  Key = VK_F5;
  TShiftState None;
  EXPECT_TRUE(Tree->FireOnKeyAction(Key, None));
  // The rebuild makes new nodes, so A and B must be looked up again; the old pointers must not be
  // used.
  A = Child(Top(), "a");
  ASSERT_NE(A, nullptr);
  B = Child(A, "b");
  ASSERT_NE(B, nullptr);
  EXPECT_TRUE(Tree->GetExpanded(A));
  EXPECT_TRUE(Tree->GetExpanded(B));
  EXPECT_EQ(Children(B), "c,new");
  EXPECT_TRUE(Tree->GetSelected(B));

  // Divide collapses everything below the focused node.
  Tree->SetFocusedNode(A);
  Key = VK_DIVIDE;
  EXPECT_TRUE(Tree->FireOnKeyAction(Key, None));
  // The key is set to 0 to mark it as used up, so nothing further handles it.
  EXPECT_EQ(Key, 0);
  // B is still a node after the collapse: its branch is closed, not thrown away, so it can be
  // asked for its state.
  EXPECT_FALSE(Tree->GetExpanded(B));
}

TEST_F(ExplorerTree, SavingRecordsTheDeepestExpandedFolders) {
  // e gets a subfolder because an open folder is what the test needs, and with folders only e
  // would have nothing in it to show.
  Home.MakeDirs({"e/x"});
  Open(TFileObjects{foFolders});
  PVxNode A = Child(Top(), "a");
  PVxNode E = Child(Top(), "e");
  Tree->SetExpanded(A, true);
  Tree->SetExpanded(Child(A, "b"), true);
  Tree->SetExpanded(E, true);
  TKETPersistent State;
  State.SaveTree(Tree, true, true);
  // Four folders are open: the home, a, a/b and e. The home and a have an open folder below them
  // and are left out, as opening a/b opens them again. The two that remain come in tree order.
  ASSERT_EQ(State.LeafNodes.Count(), 2);
  EXPECT_TRUE(PIDLsEqual(State.LeafNodes.Item(0)->PIDL.get(), Home.PIDL("a/b").get()));
  EXPECT_TRUE(PIDLsEqual(State.LeafNodes.Item(1)->PIDL.get(), Home.PIDL("e").get()));
}

TEST_F(ExplorerTree, CollapsingAFolderThatHoldsTheSelectionSelectsIt) {
  Open(TFileObjects{foFolders});
  PVxNode A = Child(Top(), "a");
  Tree->SetExpanded(A, true);
  PVxNode B = Child(A, "b");
  Tree->SetSelected(B, true);
  Tree->SetFocusedNode(B);
  // Closing a hides b, which has both the selection and the focus. Both move up to a, so that
  // neither stays on a node out of sight.
  Tree->SetExpanded(A, false);
  EXPECT_TRUE(Tree->GetSelected(A));
  EXPECT_FALSE(Tree->GetSelected(B));
  EXPECT_EQ(Tree->GetFocusedNode(), A);
}

// --- Change dispatch ---------------------------------------------------------------------------

TEST(ChangeDispatch, AChangeReachesFollowersOnceAndNeverComesBack) {
  TKETChangeDispatch D;
  TObject A, B, C;
  std::vector<std::string> Log;
  // Builds a follower that logs its name and then sends the change on as its own, which is how a
  // chain or a ring of linked controls comes about.
  auto Follow = [&](const char* Name, TObject* Self) {
    return TKETLinkChangeEvent([&D, &Log, Name, Self](TObject* Sender, LPCITEMIDLIST P) {
      Log.push_back(Name);
      D.DispatchChange(Self, P);  // a follower passes the change on
    });
  };
  // The three links form a chain A, B, C with a way back from B to A. Without a guard, A's change
  // would run round between A and B without end.
  D.RegisterChangeLink(&A, &B, Follow("B", &B), nullptr);  // B follows A
  D.RegisterChangeLink(&B, &C, Follow("C", &C), nullptr);  // C follows B
  D.RegisterChangeLink(&B, &A, Follow("A", &A), nullptr);  // A follows B
  D.DispatchChange(&A, nullptr);
  // B is told by A, and C by B. A gets nothing although it follows B, because the change began
  // with it.
  EXPECT_EQ(Log, (std::vector<std::string>{"B", "C"}));

  std::vector<TKETChangeLink*> Freed;
  auto Free = TKETLinkFreeEvent([&](TKETChangeLink* L) { Freed.push_back(L); });
  // Just these two links carry a free handler, so Freed counts them alone however many others are
  // removed.
  D.RegisterChangeLink(&C, &A, nullptr, Free);
  D.RegisterChangeLink(&C, &B, nullptr, Free);
  EXPECT_TRUE(D.UnRegisterChangeLink(&C, &B, 2));
  EXPECT_EQ(Freed.size(), 1u);
  // Four links remain before this call: A to B, B to C, B to A and C to A. Naming A on both sides
  // takes away the three that have A at either end. One of them, C to A, has the free handler, so
  // Freed goes from 1 to 2.
  EXPECT_FALSE(D.UnRegisterChangeLink(&A, &A, 3)) << "kind 3 removes every match";
  EXPECT_EQ(Freed.size(), 2u);
  EXPECT_EQ(D.Count(), 1);  // B -> C is all that is left
}

TEST_F(ExplorerTree, DestroyingALinkedTreeClearsTheLink) {
  auto* Other = new TVxExplorerTree(Form.get());
  Tree->SetVxExplorerTree(Other);
  EXPECT_EQ(Tree->GetVxExplorerTree(), Other);
  // The tree that is pointed at goes first. The link must read null afterwards, as a pointer to
  // the destroyed tree would be used on the next change.
  TObject::Free(Other);
  EXPECT_EQ(Tree->GetVxExplorerTree(), nullptr);
}

TEST_F(ExplorerTree, TheFolderOrderWorkedOutFromItemsIsTheFoldersOwn) {
  // The names are picked to pull orderings apart: upper against lower case, 10 against 2, two
  // files that differ in case only, and a letter outside ASCII.
  Home.MakeDirs({"mix/Zdir", "mix/adir", "mix/dir10", "mix/dir2"});
  Home.MakeFiles({"mix/file10.txt", "mix/File2.txt", "mix/file2.txt", "mix/\xd0\xb6.txt", "mix/B.txt", "mix/a.txt"});
  TNamespace Mix(Home.PIDL("mix").release(), nullptr);
  IShellFolder* Folder = Mix.Folder();
  ASSERT_NE(Folder, nullptr);
  std::vector<LPITEMIDLIST> Fast, ByFolder;
  Mix.EnumerateChildren(
      true, true, true,
      [&](LPITEMIDLIST Child, TNamespace*, void*, bool&) {
        // The callback keeps the list it is handed and a copy of it, so both vectors hold the same
        // items and the test must free both at the end. Returning true goes on to the next item.
        Fast.push_back(Child);
        ByFolder.push_back(PIDLMgr()->CopyPIDL(Child));
        return true;
      },
      nullptr);
  // Four folders and six files. The check also guards the loop below, which would compare nothing
  // if the listing were empty.
  ASSERT_EQ(Fast.size(), 10u);
  SortInFolderOrder(Folder, Fast);
  std::sort(ByFolder.begin(), ByFolder.end(), [Folder](LPITEMIDLIST A, LPITEMIDLIST B) {
    // The folder's own comparison is the yardstick; its signed answer sits in the low byte, so
    // 0xFF counts as -1, "less".
    return static_cast<int8_t>(static_cast<uint32_t>(Folder->CompareIDs(0, A, B)) & 0xFF) < 0;
  });
  for (size_t I = 0; I < Fast.size(); ++I) EXPECT_TRUE(PIDLsEqual(Fast[I], ByFolder[I])) << "at " << I;
  for (LPITEMIDLIST P : Fast) PIDLMgr()->FreePIDL(P);
  for (LPITEMIDLIST P : ByFolder) PIDLMgr()->FreePIDL(P);
}

TEST_F(ExplorerTree, FilesMadeAndRemovedOnDiskFollowThroughTheNotifier) {
  // Set before the tree is opened, so the registration is already there when the nodes are built.
  Tree->GetTreeOptions()->SetKETMiscOptions(Tree->GetTreeOptions()->GetKETMiscOptions() + toChangeNotifierThread);
  Open(TFileObjects{foFolders, foNonFolders});
  ASSERT_TRUE(Tree->NotifierRegistered());
  PVxNode A = Child(Top(), "a");
  Tree->SetExpanded(A, true);
  Home.MakeFiles({"a/made.txt"});
  // The change reaches the tree through the message queue of this thread, so each try must pump
  // before it looks. If the node never comes, the wait gives up and the failure shows what the
  // folder lists.
  EXPECT_TRUE(klv::testing::WaitUntil([&] {
    Pump();
    return Child(A, "made.txt") != nullptr;
  })) << Children(A);
  std::filesystem::remove(Home.Path("a/made.txt"));
  // The removal is waited for separately, after the node was seen, so that making and removing the
  // file cannot cancel out unnoticed.
  EXPECT_TRUE(klv::testing::WaitUntil([&] {
    Pump();
    return Child(A, "made.txt") == nullptr;
  })) << Children(A);
}

// A tree registered with the change notifier before it has a window (as a form sets it up)
// keeps its registration when the window is made: the notifier's threads and hub go on
// without a stop and a start, and changes made on disk reach the tree through the window.
TEST_F(ExplorerTree, MakingTheWindowKeepsTheNotifierRunningAndItsChangesArriving) {
  // The fixture's tree already has its window, so it is replaced by one without a parent. Tree
  // must point to the new one, as Open and Child work through it.
  delete Tree;
  Tree = new TVxExplorerTree(Form.get());
  Tree->GetTreeOptions()->SetKETMiscOptions(Tree->GetTreeOptions()->GetKETMiscOptions() + toChangeNotifierThread);
  ASSERT_TRUE(Tree->NotifierRegistered());
  ASSERT_FALSE(Tree->HandleAllocated());
  auto* Impl = dynamic_cast<TVxChangeNotifier*>(ChangeNotifier());
  ASSERT_NE(Impl, nullptr);
  // The hub window's handle serves as a marker: a stop and a start would make another window, so
  // finding the same handle later shows that the notifier kept running.
  const HWND Hub = Impl->HubWindow();
  ASSERT_NE(Hub, nullptr);
  Tree->SetParent(Form.get());
  Tree->SetBounds(0, 0, 300, 400);
  // Asks for the window outright, so the checks that follow do not depend on whether setting the
  // parent has already made it.
  Tree->HandleNeeded();
  ASSERT_TRUE(Tree->HandleAllocated());
  EXPECT_TRUE(Tree->NotifierRegistered());
  EXPECT_TRUE(Impl->ShellWatcherRunning());
  EXPECT_EQ(Impl->HubWindow(), Hub);
  Open(TFileObjects{foFolders, foNonFolders});
  PVxNode A = Child(Top(), "a");
  ASSERT_NE(A, nullptr);
  Tree->SetExpanded(A, true);
  // The registration surviving is not enough by itself: a real change on disk must still find its
  // way to the new window.
  Home.MakeFiles({"a/made.txt"});
  EXPECT_TRUE(klv::testing::WaitUntil([&] {
    Pump();
    return Child(A, "made.txt") != nullptr;
  })) << Children(A);
}

TEST_F(ExplorerTree, NodesOfABigFolderAreFoundAsItChanges) {
  for (int I = 0; I < 40; ++I) Home.MakeFiles({"e/f" + std::to_string(I) + ".txt"});
  Open(TFileObjects{foFolders, foNonFolders});
  PVxNode E = Child(Top(), "e");
  Tree->SetExpanded(E, true);
  ASSERT_EQ(E->ChildCount, 40u);
  // A lookup before the change, so that anything remembered for finding nodes quickly is already
  // in place when the folder changes.
  PVxNode F17 = Tree->FindNodeByPIDL(Home.PIDL("e/f17.txt").get());
  ASSERT_NE(F17, nullptr);
  EXPECT_EQ(Utf8(Tree->CellText(F17, NoColumn)), "f17.txt");
  // One file goes and one comes, so the folder has 40 items before and after (40 - 1 + 1). A
  // lookup that noticed changes by the count alone would miss this one.
  std::filesystem::remove(Home.Path("e/f17.txt"));
  Home.MakeFiles({"e/new.txt"});
  Tree->RereadFolder(E, false);
  // The removed file must no longer be found, not even as a leftover of the earlier lookup, and
  // the new one must lead to its own node.
  EXPECT_EQ(Tree->FindNodeByPIDL(Home.PIDL("e/f17.txt").get()), nullptr);
  PVxNode New = Tree->FindNodeByPIDL(Home.PIDL("e/new.txt").get());
  ASSERT_NE(New, nullptr);
  EXPECT_EQ(Utf8(Tree->CellText(New, NoColumn)), "new.txt");
}

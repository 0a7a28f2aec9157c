// The explorer tree's context menu on a temporary home: the menu key and the right button
// open the shell menu of the selection or of the clicked node, the chosen verb reaches
// the file verbs (or the tree's own rename), the temporary right-click selection, the
// merged application submenu, the removed "link" entry, Alt+Enter, the group rules of
// the namespace's verbs, and the properties dialog's rows.
#include "shell/VxContextMenu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"
#include "platform/ShellContextMenu.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/ShellTestUtil.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxFileTransfer.h"
#include "shell/VxPropertiesDialog.h"

using klv::classlib::testutil::ControlTest;
using klv::classlib::testutil::PlainForm;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
using klv::shell::testing::TTemporaryHome;
namespace pt = klv::platform::test;

namespace {

// A text that does not convert to UTF-8 comes out as "?", so a bad label shows up as a failed
// comparison in the test instead of stopping it.
std::string NodeName(TCustomVxExplorerTree* T, PVxNode N) {
  return klv::platform::Utf16ToUtf8(T->CellText(N, NoColumn)).value_or("?");
}

// The verbs of a shell menu by position ("-" for a separator, "[sub]" for a submenu).
std::vector<std::string> MenuVerbs(TNamespace* NS, HMENU Menu) {
  // NS must be the namespace whose menu is on screen, because VerbOfCommand answers an empty text
  // at other times. That is why the tests call this from inside a show callback.
  std::vector<std::string> Out;
  for (int I = 0; I < GetMenuItemCount(Menu); ++I) {
    const UINT State = GetMenuState(Menu, static_cast<UINT>(I), MF_BYPOSITION);
    // The submenu test has to come before the separator test. For a submenu GetMenuState puts the
    // number of its items in the high byte, so one with 8 items answers 8 << 8 = 0x800, which is
    // the MF_SEPARATOR bit.
    if (State & MF_POPUP)
      Out.push_back("[sub]");
    else if (State & MF_SEPARATOR)
      Out.push_back("-");
    else
      Out.push_back(
          klv::platform::Utf16ToUtf8(VerbOfCommand(NS, static_cast<int32_t>(GetMenuItemID(Menu, I)))).value_or("?"));
  }
  return Out;
}

// Builds a tree on a temporary home and swaps the file verbs for recorders, so a test queues key
// presses, opens a menu and then compares what was recorded. The keys must be queued before the
// menu opens: a tracked menu runs its own message loop and takes them from there.
class ExplorerContextMenu : public ControlTest {
 protected:
  TTemporaryHome Home;
  TOwned<TForm> Form = PlainForm(300, 400);
  // Created with the form as owner and parent; the fixture never deletes it itself, and the
  // pointer is of no use after TearDown resets the form.
  TVxExplorerTree* Tree = nullptr;
  // The verb table as it was before the recorders went in. FileVerbs() hands out one shared table,
  // so TearDown must put this back or later tests would call lambdas holding a dead fixture.
  TFileVerbTable Saved;
  std::vector<std::string> Calls;  // "verb: name name ..."
  int MenusShown = 0;
  std::vector<std::string> ShownVerbs;
  // Copied at the moment the menu shows, because a right click may select a node just for that
  // time and the selection afterwards would not tell.
  std::vector<std::string> SelectedWhileShown;

  void SetUp() override {
    // Folder "a" holds one file so that a test can reach an item with another parent folder; "e"
    // stays empty and serves as the paste target.
    Home.MakeDirs({"a", "e"});
    Home.MakeFiles({"a/f1.txt", "top.txt", "two.txt"});
    klv::platform::SetContextMenuLanguage(0x0409);
    Tree = new TVxExplorerTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 300, 400);
    Form->Show();
    // Taken after the tree is created, since a TContextMenuManager installs the program's own
    // verbs when it is constructed. A copy made earlier in the process could still lack them.
    Saved = FileVerbs();
    // Makes a recorder for one verb. It logs a single line per call however many paths come in,
    // for example "cut: top.txt two.txt", and answers true so that the command counts as
    // successful.
    auto Record = [this](const char* Verb) {
      return [this, Verb](HWND, const std::vector<std::string>& Paths) {
        std::string L = Verb;
        L += ":";
        // Keeps what follows the last slash. Without a slash rfind answers npos, and npos + 1
        // wraps to 0, so the whole text is kept.
        for (const std::string& P : Paths) L += " " + P.substr(P.rfind('/') + 1);
        Calls.push_back(L);
        return true;
      };
    };
    FileVerbs().Copy = Record("copy");
    FileVerbs().Cut = Record("cut");
    FileVerbs().Link = Record("link");
    FileVerbs().Delete = Record("delete");
    FileVerbs().Paste = [this](HWND, const std::string& Target) {
      Calls.push_back("paste: " + Target.substr(Target.rfind('/') + 1));
      return true;
    };
    FileVerbs().Properties = [this](HWND, const TNamespaceArray& Items) {
      std::string L = "properties:";
      for (TNamespace* NS : Items) L += " " + klv::platform::Utf16ToUtf8(NS->NameNormal()).value_or("?");
      Calls.push_back(L);
      return true;
    };
    // Leaves the Allow argument as the tree passed it and just takes notes. A test that sets its
    // own handler here loses the MenusShown count and the selection snapshot.
    Tree->OnContextMenuShow = [this](TCustomVxExplorerTree*, TNamespace* NS, HMENU Menu, bool&) {
      ++MenusShown;
      ShownVerbs = MenuVerbs(NS, Menu);
      SelectedWhileShown.clear();
      for (PVxNode N = Tree->FirstSelectedNode(); N; N = Tree->NextSelectedNode(N))
        SelectedWhileShown.push_back(NodeName(Tree, N));
    };
    Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
    Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
    Tree->SetActive(true);
    // Replaces the whole set of selection options, while the next two calls add to what is there.
    // Multiple selection is needed for the two-item cases, toEditable for rename in place, and
    // toMarkCutAndCopy for the nsCutOrCopy marks.
    Tree->GetTreeOptions()->SetSelectionOptions(TVxSelectionOptions{toMultiSelect});
    Tree->GetTreeOptions()->SetMiscOptions(Tree->GetTreeOptions()->GetMiscOptions() + toEditable);
    Tree->GetTreeOptions()->SetKETImageOptions(Tree->GetTreeOptions()->GetKETImageOptions() +
                                               TKETImageOptions{toMarkCutAndCopy});
    Pump();
  }
  // The form, and the tree with it, goes while the fixture's members still exist, because the
  // tree's handlers capture this fixture. The base class is torn down last.
  void TearDown() override {
    FileVerbs() = Saved;
    klv::platform::SetContextMenuLanguage(0);
    Form.reset();
    ControlTest::TearDown();
  }
  // Searches one level: the children of the first node below the root node, which stands for the
  // home folder. "top.txt" is found, "f1.txt" inside "a" is not, and an unknown name answers null.
  PVxNode Node(const std::string& Name) {
    for (PVxNode C = Tree->FirstChildOf(Tree->GetRootNode()->FirstChild); C; C = Tree->NextSiblingOf(C))
      if (NodeName(Tree, C) == Name) return C;
    return nullptr;
  }
  // Replaces the selection and focuses the first name. The list must not be empty, as its first
  // element is read unconditionally, and each name must be one Node can find.
  void Select(std::initializer_list<const char*> Names) {
    Tree->UnselectAll();
    for (const char* N : Names) Tree->SetSelected(Node(N), true);
    Tree->SetFocusedNode(Node(*Names.begin()));
  }
  std::vector<std::string> Selected() {
    std::vector<std::string> Out;
    for (PVxNode N = Tree->FirstSelectedNode(); N; N = Tree->NextSelectedNode(N)) Out.push_back(NodeName(Tree, N));
    return Out;
  }
  // The middle of a node's label, in client coordinates.
  TPoint LabelPoint(PVxNode N) {
    // Just the height is the middle; x lies 4 pixels inside the left edge, so that the point falls
    // on the text of a short name too.
    const TRect R = Tree->NodeDisplayRect(N, -1, true);
    return TPoint{R.left + 4, (R.top + R.bottom) / 2};
  }
  // SendMessage returns once the tree has handled the message, so the press, which notes the old
  // selection, is complete before the release that gives it back.
  void RightClick(TPoint P) {
    const LPARAM L = MAKELPARAM(static_cast<WORD>(P.x), static_cast<WORD>(P.y));
    SendMessage(Tree->GetHandle(), WM_RBUTTONDOWN, MK_RBUTTON, L);
    SendMessage(Tree->GetHandle(), WM_RBUTTONUP, 0, L);
  }
  void MenuKey() {
    SendMessage(Tree->GetHandle(), WM_KEYDOWN, VK_APPS, 0);
    SendMessage(Tree->GetHandle(), WM_KEYUP, VK_APPS, 0);
  }
};

}  // namespace

// The key sequences count menu entries, and separators are skipped. For a file the entries are
// open, cut, copy, link, delete, rename, properties: three times down is copy, five times is
// delete, while up from nothing selected wraps to properties and a second up reaches rename. A
// folder has paste as its fourth entry.
TEST_F(ExplorerContextMenu, TheMenuKeyRunsTheChosenVerbOnTheSelection) {
  struct Case {
    const char* Name;
    std::vector<const char*> Selection;
    std::vector<UINT> Keys;
    std::vector<std::string> Calls;
    bool Marked;   // the selection drawn as cut or copied afterwards
    bool Editing;  // the in-place editor started
  } const Cases[] = {
      {"copy", {"top.txt"}, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {"copy: top.txt"}, true, false},
      {"cut of two", {"top.txt", "two.txt"}, {VK_DOWN, VK_DOWN, VK_RETURN}, {"cut: top.txt two.txt"}, true, false},
      {"delete",
       {"top.txt"},
       {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN},
       {"delete: top.txt"},
       false,
       false},
      {"paste into a folder", {"e"}, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, {"paste: e"}, false, false},
      {"properties", {"top.txt"}, {VK_UP, VK_RETURN}, {"properties: top.txt"}, false, false},
      {"rename edits in place", {"top.txt"}, {VK_UP, VK_UP, VK_RETURN}, {}, false, true},
      {"cancelled", {"top.txt"}, {VK_DOWN, VK_ESCAPE}, {}, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Calls.clear();
    Tree->UnselectAll();
    for (const char* N : C.Selection) Tree->SetSelected(Node(N), true);
    Tree->SetFocusedNode(Node(C.Selection.front()));
    std::vector<std::string> After;
    // Set anew in each round because it captures that round's After by reference.
    Tree->OnContextMenuAfterCmd = [&After](TCustomVxExplorerTree*, TNamespace*, const std::u16string& Verb, int32_t,
                                           bool Ok) {
      After.push_back(klv::platform::Utf16ToUtf8(Verb).value_or("?") + (Ok ? " ok" : " failed"));
    };
    const int Before = MenusShown;
    for (UINT K : C.Keys) pt::KeyPress(K);
    MenuKey();
    Pump();
    EXPECT_EQ(MenusShown, Before + 1);
    EXPECT_EQ(Calls, C.Calls);
    // Cut of two files is one call and one event, not two. Rename and a cancelled menu leave both
    // lists empty: the tree takes rename itself, so the shell runs no command for it.
    EXPECT_EQ(After.size(), C.Calls.size()) << "the after-command event follows each verb the shell ran";
    PVxNode First = Node(C.Selection.front());
    EXPECT_EQ(First->Has(nsCutOrCopy), C.Marked);
    EXPECT_EQ(Tree->IsEditing(), C.Editing);
    if (Tree->IsEditing()) Tree->CancelEditing();
    // Copy and cut leave top.txt marked. Without this the "delete" case, which expects an unmarked
    // node, would still see the mark of the cut before it.
    Tree->UnmarkCutOrCopy();
  }
  // The last round's After no longer exists, while the tree lives on until TearDown and must not
  // call into it.
  Tree->OnContextMenuAfterCmd = nullptr;
}

// Each case starts with "a" and "e" selected. A click on an unselected node selects it alone while
// the menu shows and then restores both, without a change event; with toRightButtonSelect the new
// selection stays and counts as one change.
TEST_F(ExplorerContextMenu, ARightClickSelectsTheClickedNodeOnlyWhileItsMenuShows) {
  struct Case {
    const char* Name;
    bool RightButtonSelect;
    const char* Clicked;
    std::vector<std::string> During, After;
    int Changes;  // selection change events from the click
    int Menus;
  } const Cases[] = {
      {"an unselected file", false, "top.txt", {"top.txt"}, {"a", "e"}, 0, 1},
      {"an unselected file, right button selects", true, "top.txt", {"top.txt"}, {"top.txt"}, 1, 1},
      {"a selected one keeps the selection", false, "e", {"a", "e"}, {"a", "e"}, 0, 1},
      {"empty space", false, nullptr, {}, {"a", "e"}, 0, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKETMiscOptions Misc = Tree->GetTreeOptions()->GetKETMiscOptions();
    if (C.RightButtonSelect)
      Misc.Include(toRightButtonSelect);
    else
      Misc.Exclude(toRightButtonSelect);
    Tree->GetTreeOptions()->SetKETMiscOptions(Misc);
    Select({"a", "e"});
    int Changes = 0;
    // Hooked after Select, so that the changes made while preparing the case are not counted as
    // the click's.
    Tree->OnChange = [&Changes](TBaseVxTree*, PVxNode) { ++Changes; };
    const int Before = MenusShown;
    // A click on empty space shows no menu and so never overwrites this list; it would otherwise
    // still hold the selection of the case before.
    SelectedWhileShown.clear();
    pt::KeyPress(VK_ESCAPE);
    // The tree is 300 by 400, so this point lies near its lower right corner, well below the few
    // nodes.
    const TPoint P = C.Clicked ? LabelPoint(Node(C.Clicked)) : TPoint{250, 390};
    RightClick(P);
    Pump();
    Tree->OnChange = nullptr;
    EXPECT_EQ(MenusShown - Before, C.Menus);
    EXPECT_EQ(SelectedWhileShown, C.During);
    EXPECT_EQ(Selected(), C.After);
    EXPECT_EQ(Changes, C.Changes);
    // No menu was there to take the queued Escape. Whatever is left of it is removed here so that
    // it cannot close the menu of a later case.
    if (C.Menus == 0) {
      MSG M;
      while (PeekMessage(&M, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
    }
    EXPECT_FALSE(Tree->ContextMenuManager()->RightClickSelecting);
    EXPECT_FALSE(Tree->ContextMenuManager()->ShowingMenu);
  }
}

TEST_F(ExplorerContextMenu, TheApplicationsPopupIsMergedAsALastSubmenu) {
  TOwned<TPopupMenu> Popup(new TPopupMenu(nullptr));
  std::string Clicked;
  for (const char* Caption : {"First", "-", "Third"}) {
    auto* I = new TMenuItem(Popup.get());
    I->SetCaption(Caption);
    // Appends instead of assigning, so a second click or a click on another item would also show
    // in the final comparison.
    I->OnClick = [&Clicked, I](TObject*) { Clicked += I->GetCaption(); };
    Popup->GetItems()->Add(I);
  }
  Tree->SetShellContextSubMenu(Popup.get());
  Tree->SetShellContextSubMenuCaption("Program");
  HMENU Sub = nullptr;
  Tree->OnContextMenuShow = [&](TCustomVxExplorerTree*, TNamespace* NS, HMENU Menu, bool&) {
    ShownVerbs = MenuVerbs(NS, Menu);
    // The merged submenu is the last entry, hence the count less one. The handle is used while the
    // menu shows.
    Sub = GetSubMenu(Menu, GetMenuItemCount(Menu) - 1);
    ShownVerbs.push_back("sub " + std::to_string(GetMenuItemCount(Sub)));
    ShownVerbs.push_back(GetMenuState(Sub, 1, MF_BYPOSITION) & MF_SEPARATOR ? "line" : "no line");
  };
  Select({"top.txt"});
  // Up wraps from nothing selected to the last entry, the merged submenu; right opens it on its
  // first item, and return picks that item.
  for (UINT K : {VK_UP, VK_RIGHT, VK_RETURN}) pt::KeyPress(K);
  MenuKey();
  Pump();
  EXPECT_EQ(ShownVerbs, (std::vector<std::string>{"open", "-", "cut", "copy", "-", "link", "delete", "rename", "-",
                                                  "properties", "-", "[sub]", "sub 3", "line"}));
  EXPECT_EQ(Clicked, "First") << "the application's item is clicked";
  EXPECT_TRUE(Calls.empty()) << "and the shell is not invoked";
  // Freeing the merged popup beeps once and the tree forgets it.
  const int Beeps = pt::BeepCount();
  Popup.reset();
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);
  // The tree does not own the popup, so it has to drop its pointer when the popup is freed first,
  // as here.
  EXPECT_EQ(Tree->GetShellContextSubMenu(), nullptr);
}

TEST_F(ExplorerContextMenu, TheLinkEntryIsRemovedWithASeparatorThatWouldStandDoubled) {
  Tree->GetTreeOptions()->SetKETMiscOptions(Tree->GetTreeOptions()->GetKETMiscOptions() +
                                            TKETMiscOptions{toRemoveContextMenuShortCut});
  Select({"top.txt"});
  pt::KeyPress(VK_ESCAPE);
  MenuKey();
  Pump();
  // Link stands between a separator and delete. Taking it out leaves that one separator between
  // copy and delete, so no second one has to go with it here.
  EXPECT_EQ(ShownVerbs,
            (std::vector<std::string>{"open", "-", "cut", "copy", "-", "delete", "rename", "-", "properties"}));
}

TEST_F(ExplorerContextMenu, AltEnterAndAltDoubleClickShowTheSelectionsProperties) {
  Select({"top.txt", "two.txt"});
  // Bit 29 of the LPARAM is the context code, which says that Alt is down. The last message of
  // this test lacks it and comes after the Alt release, so it must add no third entry.
  SendMessage(Tree->GetHandle(), WM_SYSKEYDOWN, VK_MENU, 1L << 29);
  SendMessage(Tree->GetHandle(), WM_SYSCHAR, VK_RETURN, 1L << 29);
  const TPoint P = LabelPoint(Node("top.txt"));
  // The double click hits top.txt alone, yet both files are expected: the dialog is for the
  // selection, not for the node under the mouse.
  SendMessage(Tree->GetHandle(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(P.x, P.y));
  SendMessage(Tree->GetHandle(), WM_SYSKEYUP, VK_MENU, 1L << 29);
  SendMessage(Tree->GetHandle(), WM_SYSCHAR, VK_RETURN, 0);
  EXPECT_EQ(Calls, (std::vector<std::string>{"properties: top.txt two.txt", "properties: top.txt two.txt"}))
      << "only while Alt is held";
}

TEST_F(ExplorerContextMenu, VerbsOfItemsFromTwoFoldersAreRefusedWithAWarning) {
  // Static, so the answer lambda can write to it without a capture.
  static std::string Warned;
  pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
    Warned = Text;
    return IDOK;
  });
  TNamespace* Top = Tree->NamespaceOf(Node("top.txt"));
  PVxNode A = Node("a");
  // Expanding gives the file inside "a" a node. Its parent folder is "a" while top.txt lies
  // directly in the home, so the two are not siblings.
  Tree->SetExpanded(A, true);
  TNamespace* Inner = Tree->NamespaceOf(Tree->FirstChildOf(A));
  ASSERT_NE(Inner, nullptr);
  EXPECT_FALSE(NamespaceCopy(Top, {Top, Inner}));
  EXPECT_EQ(Warned, "PIDLs to operate on are not siblings of the Namespace doing the operation.");
  EXPECT_TRUE(Calls.empty());
  Warned.clear();
  EXPECT_TRUE(NamespaceCopy(Top, {Top, Tree->NamespaceOf(Node("two.txt"))}));
  EXPECT_EQ(Calls, (std::vector<std::string>{"copy: top.txt two.txt"}));
  EXPECT_TRUE(Warned.empty());
  // No entry answers this verb, so ExecuteVerb falls back to the verb text itself, and that fails
  // as well.
  EXPECT_FALSE(ExecuteVerb(Top, u"explore", {Top->RelativePIDL()})) << "a verb no menu knows";
}

TEST_F(ExplorerContextMenu, TheMenuKeyPlacesTheMenuAtTheFirstSelectedNodesText) {
  Select({"two.txt", "top.txt"});
  PVxNode First = Tree->FirstSelectedNode();
  TPoint P;
  Tree->ContextMenuManager()->NodeMenuPoint(First, P);
  const TRect R = Tree->NodeDisplayRect(First, -1, true);
  const TPoint Corner = Tree->ClientToScreen(TPoint{R.left, R.top});
  // The point is moved right by half an image width, so 16 pixel images would give 8; a tree
  // without images gets no shift.
  const int32_t Half = Tree->GetImages() ? Tree->GetImages()->GetWidth() / 2 : 0;
  EXPECT_EQ(P.x, Corner.x + Half);
  EXPECT_EQ(P.y, Corner.y + (R.bottom - R.top) / 2);
  // P still holds the point computed above, so the zeros prove that a null node writes the result
  // and does not leave the old one.
  Tree->ContextMenuManager()->NodeMenuPoint(nullptr, P);
  EXPECT_EQ(P.x, 0);
  EXPECT_EQ(P.y, 0);
}

TEST(PropertiesDialog, RowsDescribeOneItemOrSeveral) {
  TTemporaryHome Home;
  Home.MakeDirs({"docs", "docs/inner"});
  // The stream is a temporary that closes at the end of the statement, so the 5 bytes are on disk
  // before any size is read.
  std::ofstream(Home.Path("docs/one.txt")) << "12345";
  std::ofstream(Home.Path("docs/inner/two.txt")) << "1234567";
  std::ofstream(Home.Path("note.txt")) << "hello";
  // Set explicitly, since the mode of a new file depends on the umask of the process; octal 0640
  // reads as -rw-r-----.
  chmod(Home.Path("note.txt").c_str(), 0640);
  auto Make = [&](const std::string& Rel) {
    return std::unique_ptr<TNamespace>(TNamespace::CreateFromPath(klv::platform::Utf8ToUtf16(Home.Path(Rel)).value()));
  };
  auto Row = [](const std::vector<TPropertyRow>& Rows, const std::string& Caption) {
    for (const TPropertyRow& R : Rows)
      if (R.first == Caption) return R.second;
    return std::string("<none>");
  };
  // These pointers own the namespaces; the case table below holds plain pointers to them, so they
  // have to outlive it.
  auto Note = Make("note.txt"), Docs = Make("docs"), One = Make("docs/one.txt");
  // The expected sums follow from the files above. "docs" holds 5 + 7 = 12 bytes in 3 entries:
  // one.txt, inner and inner/two.txt. Together with note.txt that makes 12 + 5 = 17 bytes, while
  // Items counts just the 2 objects passed in.
  struct Case {
    const char* Name;
    TNamespaceArray Items;
    LANGID Lang;
    std::vector<std::pair<std::string, std::string>> Expected;
  } const Cases[] = {
      {"a file",
       {Note.get()},
       0x0409,
       {{"Name:", "note.txt"}, {"Place:", Home.Path("")}, {"Size:", "5 bytes"}, {"Permissions:", "-rw-r----- (0640)"}}},
      {"a folder counts what it holds",
       {Docs.get()},
       0x0409,
       {{"Type:", "<keep>"}, {"Size:", "12 bytes"}, {"Contains:", "3"}}},
      {"several items",
       {Note.get(), Docs.get()},
       0x0409,
       {{"Items:", "2"}, {"Size:", "17 bytes"}, {"Place:", Home.Path("")}}},
      {"in Russian", {Note.get()}, 0x0419, {{Cp1251("Размер:"), Cp1251("5 байт")}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<TPropertyRow> Rows = PropertyRowsOf(C.Items, C.Lang);
    for (const auto& [Caption, Value] : C.Expected) {
      // "<keep>" asks for the row to be present with whatever text it has.
      if (Value == "<keep>")
        EXPECT_NE(Row(Rows, Caption), "<none>") << Caption;
      else
        EXPECT_EQ(Row(Rows, Caption), Value) << Caption;
    }
  }
  EXPECT_TRUE(PropertyRowsOf({}, 0x0409).empty());
  // A file that went away keeps its name and place; nothing else is made up.
  std::remove(Home.Path("docs/one.txt").c_str());
  // The namespace was made while the file existed, so it can still tell the name. The size row is
  // absent, not zero.
  const std::vector<TPropertyRow> Gone = PropertyRowsOf({One.get()}, 0x0409);
  EXPECT_EQ(Row(Gone, "Name:"), "one.txt");
  EXPECT_EQ(Row(Gone, "Size:"), "<none>");
}

TEST_F(ExplorerContextMenu, RenameIsOfferedForOneItemOnlyWhenTheCallerTakesCommands) {
  TNamespace* Top = Tree->NamespaceOf(Node("top.txt"));
  TNamespace* Two = Tree->NamespaceOf(Node("two.txt"));
  struct Case {
    const char* Name;
    TNamespaceArray Items;
    bool WithCommand;
    bool Rename;
  } const Cases[] = {
      {"one item with a command callback", {Top}, true, true},
      {"one item without", {Top}, false, false},
      {"two items with", {Top, Two}, true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    bool Offered = false;
    // Hides the fixture's Calls inside the loop. The check after the loop means the fixture's list
    // again, where the recorders would have logged a verb that ran.
    TContextMenuCallbacks Calls;
    Calls.Show = [&Offered](TNamespace* NS, HMENU Menu) {
      for (const std::string& V : MenuVerbs(NS, Menu)) Offered = Offered || V == "rename";
      return true;
    };
    bool Commanded = false;
    // Without this callback nobody could carry out a rename, so the menu must not offer it; with
    // two items it is left out even though the callback is set.
    if (C.WithCommand)
      Calls.Command = [&Commanded](TNamespace*, const std::u16string&, int32_t) {
        Commanded = true;
        return true;
      };
    pt::KeyPress(VK_ESCAPE);
    const TPoint At{20, 20};
    EXPECT_FALSE(RunGroupContextMenu(Top, Tree->GetHandle(), C.Items, false, "", nullptr, &At, Calls))
        << "a cancelled menu answers false";
    EXPECT_EQ(Offered, C.Rename);
    EXPECT_FALSE(Commanded) << "and runs nothing";
    EXPECT_FALSE(HasLiveContextMenu(Top)) << "the live menu is gone with it";
  }
  EXPECT_TRUE(Calls.empty());
}

TEST_F(ExplorerContextMenu, MovingThroughTheMenuReportsEachItemAndCtrlShiftAFlipsTheSelection) {
  std::vector<std::string> Changes;
  Tree->OnContextMenuItemChange = [&](TCustomVxExplorerTree*, TNamespace*, int32_t Id, HMENU Sub, bool Mouse) {
    Changes.push_back(std::to_string(Id) + (Sub ? " sub" : "") + (Mouse ? " mouse" : ""));
  };
  Select({"top.txt"});
  // The first down lands on open, the second on cut. Escape closes the menu, and that is reported
  // as item 0.
  for (UINT K : {VK_DOWN, VK_DOWN, VK_ESCAPE}) pt::KeyPress(K);
  MenuKey();
  Pump();
  Tree->OnContextMenuItemChange = nullptr;
  // open (command 1), cut (2) by key; the close is no item.
  EXPECT_EQ(Changes, (std::vector<std::string>{"1", "2", "0"}));

  Select({"top.txt"});
  pt::KeyDown(VK_CONTROL);
  pt::KeyDown(VK_SHIFT);
  // WM_KEYDOWN carries no state of Ctrl or Shift, so both key presses have to be processed before
  // the "A" is sent.
  pt::PumpMessages();
  SendMessage(Tree->GetHandle(), WM_KEYDOWN, 'A', 0);
  pt::KeyUp(VK_SHIFT);
  pt::KeyUp(VK_CONTROL);
  pt::PumpMessages();
  std::vector<std::string> S = Selected();
  // Flipping drops the selected top.txt and picks up two.txt. Counting names leaves the order and
  // the other nodes out of the check.
  EXPECT_EQ(std::count(S.begin(), S.end(), "top.txt"), 0);
  EXPECT_EQ(std::count(S.begin(), S.end(), "two.txt"), 1);
}

// The tree's own popup menu: never after a shown shell menu; with shell menus off the
// menu key shows it at the first selected node.
TEST_F(ExplorerContextMenu, TheTreesOwnPopupShowsOnlyWhereNoShellMenuDid) {
  TOwned<TPopupMenu> Own(new TPopupMenu(nullptr));
  auto* Item = new TMenuItem(Own.get());
  Item->SetCaption("Own");
  Own->GetItems()->Add(Item);
  int OwnShown = 0;
  Own->OnPopup = [&](TObject*) { ++OwnShown; };
  Tree->SetPopupMenu(Own.get());
  Select({"top.txt"});
  pt::KeyPress(VK_ESCAPE);
  MenuKey();
  Pump();
  EXPECT_EQ(MenusShown, 1);
  EXPECT_EQ(OwnShown, 0) << "the shell menu was the answer";

  Tree->GetTreeOptions()->SetKETShellOptions(Tree->GetTreeOptions()->GetKETShellOptions() -
                                             TKETShellOptions{toContextMenus});
  TPoint Expected;
  Tree->ContextMenuManager()->NodeMenuPoint(Tree->FirstSelectedNode(), Expected);
  RECT At{};
  // Where the menu's window stands once an item is selected in it.
  Own->OnItemSelect = [&](TMenuItem*, bool) { GetWindowRect(Own->GetWindowHandle(), &At); };
  // Selecting an item is what fires the handler that records the window's rectangle. With Escape
  // alone At would stay all zero; Escape then closes the menu without a click.
  pt::KeyPress(VK_DOWN);
  pt::KeyPress(VK_ESCAPE);
  MenuKey();
  Pump();
  EXPECT_EQ(MenusShown, 1) << "no shell menu with shell menus off";
  EXPECT_EQ(OwnShown, 1);
  EXPECT_EQ(At.left, Expected.x);
  EXPECT_EQ(At.top, Expected.y);
  // Own is destroyed at the end of this test, before TearDown frees the tree, so the tree is
  // detached from it first.
  Tree->SetPopupMenu(nullptr);
}

// The menu's file verbs reach the program's file transfer: "cut" puts the file on the
// clipboard and marks its node; "paste" on a folder moves it there, and the tree tells
// its owner what moved once the move ended.
TEST_F(ExplorerContextMenu, TheMenusCutAndPasteMoveAFileThroughTheClipboard) {
  FileVerbs() = Saved;  // the program's own verbs
  std::vector<std::string> Told;
  // The request tells the kind of the transfer and the outcome lists the paths that were done; for
  // a move these are the source paths, as the last comparison shows.
  Tree->OnFileTransferDone = [&Told](TCustomVxExplorerTree*, const TFileOpRequest& R, const TFileTransferOutcome& O) {
    for (const std::string& P : O.Done) Told.push_back((R.Kind == TFileOpKind::Move ? "moved " : "other ") + P);
  };
  Select({"top.txt"});
  for (UINT K : {VK_DOWN, VK_DOWN, VK_RETURN}) pt::KeyPress(K);  // cut
  MenuKey();
  Pump();
  EXPECT_TRUE(FileTransferCanPaste());
  EXPECT_TRUE(Node("top.txt")->Has(nsCutOrCopy));
  Select({"e"});
  for (UINT K : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) pt::KeyPress(K);  // paste
  MenuKey();
  // The transfer goes on after the menu has closed, so messages are pumped until it ends. Both
  // halves are needed: nothing running could also mean not yet started, and a file in place could
  // still belong to an unfinished move.
  ASSERT_TRUE(klv::shelltest::PumpUntil(
      [this] { return FileTransfersRunning() == 0 && std::ifstream(Home.Path("e/top.txt")).good(); }));
  EXPECT_FALSE(std::ifstream(Home.Path("top.txt")).good()) << "a pasted cut moves";
  EXPECT_FALSE(FileTransferCanPaste()) << "and empties the clipboard";
  EXPECT_EQ(Told, std::vector<std::string>{"moved " + Home.Path("top.txt")});
  Tree->OnFileTransferDone = nullptr;
}

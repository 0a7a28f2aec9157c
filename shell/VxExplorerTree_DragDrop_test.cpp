// Files dragged in the explorer tree on a temporary home: a drag of the selection onto a
// folder node moves on the same mount, copies with Ctrl and links with Ctrl+Shift; files
// from another program are taken onto folder nodes with the action it proposes, its
// user asked when it asks; a read-only tree takes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileClipboard.h"
#include "platform/FileDrop.h"
#include "platform/user_testing.h"
#include "shell/ExplorerFilesTestUtil.h"
#include "treeview/VxTrees_DragDrop.h"

namespace fs = std::filesystem;
namespace kt = klv::platform::test;

namespace {

class DropMenuPrompts : public TFileTransferPrompts {
 public:
  std::vector<std::string> Log;
  uint32_t MenuAnswer = fteLink;
  bool ConfirmDelete(HWND, const std::vector<std::string>&, bool) override { return false; }
  TFileOpChoice AskConflict(HWND, const std::string&, const std::string&) override {
    return {TFileOpAnswer::Skip, false};
  }
  TFileOpChoice AskDeleteForGood(HWND, const std::string&, const std::string&) override {
    return {TFileOpAnswer::Skip, false};
  }
  void ReportFailures(HWND, const std::vector<std::string>& Failed) override {
    for (const std::string& F : Failed) Log.push_back("failed " + F);
  }
  uint32_t AskDropEffect(HWND, POINT, uint32_t Allowed) override {
    Log.push_back("drop menu " + std::to_string(Allowed));
    return MenuAnswer;
  }
};

class ExplorerDrag : public klv::shelltest::ExplorerFilesTest {
 protected:
  DropMenuPrompts Prompts;

  void SetUp() override {
    Open({"a", "e"}, {"a/f1.txt", "top.txt"}, Prompts);
    Tree->SetExpanded(Node("a"), true);
  }
  // The screen point on a node's text.
  TPoint On(const std::string& Path) {
    const TRect R = Tree->NodeDisplayRect(Node(Path), NoColumn, true);
    return Tree->ClientToScreen(TPoint{R.left + 4, (R.top + R.bottom) / 2});
  }
  // Drags the node Source onto the node at Target with the keys held.
  uint32_t DragOnto(const std::string& Source, const std::string& Target, const std::vector<UINT>& Keys) {
    Tree->ClearSelection();
    Tree->SetSelected(Node(Source), true);
    for (UINT K : Keys) kt::KeyDown(K);
    const TPoint Over = On(Target);
    kt::MouseMove(Over.x, Over.y);
    kt::MouseMove(Over.x, Over.y + 1);
    kt::MouseUp(Over.x, Over.y + 1);
    // The press on the node allows the drag (and its effects), as the mouse does.
    const uint32_t Effect =
        Tree->FireOnDragAllowed(Node(Source), NoColumn) ? RunTreeDrag(Tree, On(Source)) : DROPEFFECT_NONE;
    for (UINT K : Keys) kt::KeyUp(K);
    return Effect;
  }
};

}  // namespace

TEST_F(ExplorerDrag, TheDragCarriesTheSelectedFilesAsAUriList) {
  Tree->SetSelected(Node("a/f1.txt"), true);
  IDataObject Data;
  Tree->AddDragFormats(Data);
  EXPECT_EQ(Data.Formats[RegisterClipboardFormat("text/uri-list")],
            klv::platform::MakeUriList({Home.Path("a/f1.txt")}));
  EXPECT_FALSE(Tree->FireOnDragAllowed(nullptr, NoColumn));
  EXPECT_TRUE(Tree->FireOnDragAllowed(Node("a/f1.txt"), NoColumn));
}

TEST_F(ExplorerDrag, DropsInsideTheProgramFollowMountAndKeys) {
  struct Case {
    const char* Name;
    std::string Source, Target;
    std::vector<UINT> Keys;
    uint32_t Effect;
    std::string Lands;  // where f1.txt is afterwards, below the home
    bool SourceStays, IsLink;
  } Cases[] = {
      {"same mount: move", "a/f1.txt", "e", {}, DROPEFFECT_MOVE, "e/f1.txt", false, false},
      {"Ctrl: copy", "a/f1.txt", "e", {VK_CONTROL}, DROPEFFECT_COPY, "e/f1.txt", true, false},
      {"Ctrl+Shift: link", "a/f1.txt", "e", {VK_CONTROL, VK_SHIFT}, DROPEFFECT_LINK, "e/f1.txt", true, true},
      {"onto a file: into its folder", "a/f1.txt", "top.txt", {}, DROPEFFECT_MOVE, "f1.txt", false, false},
      {"a folder into itself: refused", "a", "a/f1.txt", {}, DROPEFFECT_NONE, "a/f1.txt", true, false},
  };
  for (const Case& C : Cases) {
    fs::remove_all(Home.Path("e"));
    fs::remove(Home.Path("f1.txt"));
    fs::create_directories(Home.Path("e"));
    Home.MakeFiles({"a/f1.txt"});
    Tree->RefreshTree(false);
    Tree->SetExpanded(Node("a"), true);
    ASSERT_NE(Node("a/f1.txt"), nullptr) << C.Name;
    const uint32_t Effect = DragOnto(C.Source, C.Target, C.Keys);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Effect, C.Effect) << C.Name;
    EXPECT_TRUE(fs::exists(Home.Path(C.Lands))) << C.Name;
    EXPECT_EQ(fs::is_symlink(Home.Path(C.Lands)), C.IsLink) << C.Name;
    EXPECT_EQ(fs::exists(Home.Path("a/f1.txt")), C.SourceStays) << C.Name;
  }
}

// A drag with the right button asks with the drop menu when it drops on a folder, whatever
// the keys would have chosen, and does what was picked; "cancel" leaves every file where it
// was. The release is the drop's, so no context menu follows it.
TEST_F(ExplorerDrag, RightButtonDropAsksWithTheDropMenu) {
  struct Case {
    const char* Name;
    uint32_t Picked;
    std::string Lands;  // where f1.txt is afterwards, below the home ("" for nowhere new)
    bool SourceStays, IsLink;
  } Cases[] = {
      {"move here", fteMove, "e/f1.txt", false, false},
      {"copy here", fteCopy, "e/f1.txt", true, false},
      {"link here", fteLink, "e/f1.txt", true, true},
      {"cancel", fteNone, "", true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    fs::remove_all(Home.Path("e"));
    fs::create_directories(Home.Path("e"));
    Home.MakeFiles({"a/f1.txt"});
    Tree->RefreshTree(false);
    Tree->SetExpanded(Node("a"), true);
    ASSERT_NE(Node("a/f1.txt"), nullptr);
    Prompts.Log.clear();
    Prompts.MenuAnswer = C.Picked;
    const TPoint Press = On("a/f1.txt"), Over = On("e");
    kt::AdvanceClock(2000);  // not a double click
    kt::MouseDown(Press.x, Press.y, 3);
    kt::MouseMove(Over.x, Over.y);
    kt::MouseMove(Over.x, Over.y + 1);
    kt::MouseUp(Over.x, Over.y + 1, 3);
    kt::PumpMessages();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Prompts.Log, std::vector<std::string>{"drop menu 7"});
    EXPECT_EQ(fs::exists(Home.Path("e/f1.txt")), !C.Lands.empty());
    EXPECT_EQ(fs::is_symlink(Home.Path("e/f1.txt")), C.IsLink);
    EXPECT_EQ(fs::exists(Home.Path("a/f1.txt")), C.SourceStays);
    EXPECT_FALSE(Tree->HasState(tsOLEDragging));
    EXPECT_FALSE(Tree->HasState(tsRightButtonDown));
    EXPECT_FALSE(Tree->ContextMenuManager()->RightClickSelecting);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(ExplorerDrag, FilesFromAnotherProgramTakeTheProposedAction) {
  Home.MakeDirs({"out"});
  Home.MakeFiles({"out/x.txt"});
  const std::vector<std::string> Paths = {Home.Path("out/x.txt")};
  const TPoint E = On("e");
  const POINT At{E.x, E.y};
  // Over a folder: the proposed action; an unknown one is a copy.
  EXPECT_EQ(klv::platform::FileDragAt(At, 2, nullptr), 2u);
  EXPECT_EQ(klv::platform::FileDragAt(At, 0x40, nullptr), 1u);
  // Dropped with a copy, then with a move over the copy's name (skipped as answered).
  EXPECT_EQ(klv::platform::FileDragAt(At, 1, &Paths), 1u);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(fs::exists(Home.Path("e/x.txt")));
  EXPECT_TRUE(fs::exists(Home.Path("out/x.txt")));
  fs::remove(Home.Path("e/x.txt"));
  EXPECT_EQ(klv::platform::FileDragAt(At, 2, &Paths), 2u);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(fs::exists(Home.Path("e/x.txt")));
  EXPECT_FALSE(fs::exists(Home.Path("out/x.txt")));
  // Asked: the drop menu comes from the message loop, and its choice is made.
  Home.MakeFiles({"out/y.txt"});
  const std::vector<std::string> Y = {Home.Path("out/y.txt")};
  EXPECT_EQ(klv::platform::FileDragAt(At, 8, nullptr), 8u);
  klv::platform::FileDragAt(At, 8, &Y);
  EXPECT_TRUE(Prompts.Log.empty());
  EXPECT_TRUE(klv::shelltest::PumpUntil([&] { return !Prompts.Log.empty(); }));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Prompts.Log, std::vector<std::string>{"drop menu 7"});
  EXPECT_TRUE(fs::is_symlink(Home.Path("e/y.txt")));
}

TEST_F(ExplorerDrag, AReadOnlyTreeTakesNoFiles) {
  SetReadOnly();
  Home.MakeDirs({"out"});
  Home.MakeFiles({"out/x.txt"});
  const std::vector<std::string> Paths = {Home.Path("out/x.txt")};
  const TPoint E = On("e");
  EXPECT_EQ(klv::platform::FileDragAt(POINT{E.x, E.y}, 1, &Paths), 0u);
  EXPECT_FALSE(Tree->FireOnDragAllowed(Node("a/f1.txt"), NoColumn));
  ASSERT_TRUE(Finish());
  EXPECT_FALSE(fs::exists(Home.Path("e/x.txt")));
}

// A drag that enters holding neither button is no drag of files: refused, the tree
// untouched (no drop mark, no namespace asked); either button starts one.
TEST_F(ExplorerDrag, ADragEnteringWithNoButtonIsRefused) {
  struct Case {
    const char* Name;
    uint32_t Keys;
    bool Refused;
  } Cases[] = {{"no button", 0, true}, {"left button", MK_LBUTTON, false}, {"right button", MK_RBUTTON, false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    uint32_t Effect = DROPEFFECT_COPY;
    const HRESULT R = Tree->HandleOleDragEnter(C.Keys, On("e"), Effect);
    EXPECT_EQ(R == E_INVALIDARG, C.Refused);
    if (C.Refused) EXPECT_EQ(Tree->GetDropTargetNode(), nullptr);
    Tree->HandleOleDragLeave();
  }
  ASSERT_TRUE(Finish());
}

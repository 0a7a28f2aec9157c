// The explorer tree's file keys on a temporary home: Ctrl+C and Ctrl+X put the selected
// files on the clipboard and mark their nodes, Ctrl+V pastes into the one selected folder
// (a cut moves), Delete and Shift+Delete ask first; a read-only tree only copies.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileClipboard.h"
#include "shell/ExplorerFilesTestUtil.h"

namespace fs = std::filesystem;

namespace {

// Sends key presses to a tree over a small set of files and checks the clipboard, the node marks
// and the disk. The prompts answer without a window: they agree to deletions, cancel conflicts,
// and log delete questions and failures for the tests to compare. The fixture opens the tree with
// these prompts; a test selects nodes, sends a key and calls Finish() before it looks for the
// results of a transfer on disk.
class CountingPrompts : public TFileTransferPrompts {
 public:
  std::vector<std::string> Log;
  bool ConfirmDelete(HWND, const std::vector<std::string>& Paths, bool ForGood) override {
    std::string L = ForGood ? "for good:" : "trash:";
    // Base names keep the log independent of the temporary folder, giving lines such as "trash:
    // f1.txt f2.txt".
    for (const std::string& P : Paths) L += " " + PathBaseName(P);
    Log.push_back(L);
    return true;
  }
  TFileOpChoice AskConflict(HWND, const std::string&, const std::string&) override {
    // A conflict that gets this far cancels the operation, so a test expecting a finished paste
    // would fail instead of overwriting a file.
    return {TFileOpAnswer::Cancel, false};
  }
  TFileOpChoice AskDeleteForGood(HWND, const std::string&, const std::string&) override {
    return {TFileOpAnswer::Skip, false};
  }
  void ReportFailures(HWND, const std::vector<std::string>& Failed) override {
    for (const std::string& F : Failed) Log.push_back("failed " + F);
  }
  uint32_t AskDropEffect(HWND, POINT, uint32_t) override { return fteNone; }
};

class ExplorerFileKeys : public klv::shelltest::ExplorerFilesTest {
 protected:
  CountingPrompts Prompts;

  void SetUp() override {
    Open({"a", "e"}, {"a/f1.txt", "a/f2.txt", "top.txt"}, Prompts);
    // The tests look up nodes inside "a", so that folder is opened first.
    Tree->SetExpanded(Node("a"), true);
  }
  bool Key(uint16_t Code, TShiftState Shift) {
    uint16_t K = Code;
    return Tree->FireOnKeyAction(K, Shift);
  }
  klv::platform::ClipboardFiles Clip() {
    // Starts empty on every call, so a clipboard without files shows up as empty Paths.
    klv::platform::ClipboardFiles F;
    klv::platform::GetClipboardFiles(F);
    return F;
  }
};

}  // namespace

TEST_F(ExplorerFileKeys, CopyAndCutMarkTheNodesAndFillTheClipboard) {
  struct Case {
    const char* Name;
    uint16_t Key;
    TShiftState Shift;
    bool Cut;
  } Cases[] = {
      {"Ctrl+C", 'C', TShiftState{ssCtrl}, false},
      {"Ctrl+Insert", VK_INSERT, TShiftState{ssCtrl}, false},
      {"Ctrl+X", 'X', TShiftState{ssCtrl}, true},
  };
  // The cases share one tree, so each also shows that the marks follow a new command after an
  // earlier one.
  for (const Case& C : Cases) {
    Select({"a/f1.txt", "a/f2.txt"});
    Key(C.Key, C.Shift);
    const auto F = Clip();
    EXPECT_EQ(F.Cut, C.Cut) << C.Name;
    EXPECT_EQ(F.Paths.size(), 2u) << C.Name;
    EXPECT_TRUE(Node("a/f1.txt")->Has(nsCutOrCopy)) << C.Name;
    EXPECT_TRUE(Node("a/f2.txt")->Has(nsCutOrCopy)) << C.Name;
    EXPECT_FALSE(Node("top.txt")->Has(nsCutOrCopy)) << C.Name;
    // Copy and cut set the same nsCutOrCopy mark on a node; this state is what tells them apart.
    EXPECT_EQ(Tree->HasState(tsCutPending), C.Cut) << C.Name;
  }
}

TEST_F(ExplorerFileKeys, PasteGoesIntoTheOneSelectedFolderAndACutMoves) {
  Select({"a/f1.txt"});
  Key('X', TShiftState{ssCtrl});
  // Two selected nodes: no paste.
  Select({"a", "e"});
  Key('V', TShiftState{ssCtrl});
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(fs::exists(Home.Path("a/f1.txt")));
  // A file node pastes into its folder; a folder node into itself.
  Select({"e"});
  Key('V', TShiftState{ssCtrl});
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(fs::exists(Home.Path("e/f1.txt")));
  // A finished move takes the file from its old folder, ends the pending cut and empties the
  // clipboard.
  EXPECT_FALSE(fs::exists(Home.Path("a/f1.txt")));
  EXPECT_FALSE(Tree->HasState(tsCutPending));
  EXPECT_TRUE(Clip().Paths.empty());
  Select({"a/f2.txt"});
  Key('C', TShiftState{ssCtrl});
  // The selected node is the copied file itself, so the paste goes into "a", where f2.txt exists.
  // The copy gets the free name "f2 (2).txt" without a conflict question, which the prompts would
  // have cancelled.
  Key(VK_INSERT, TShiftState{ssShift});
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(fs::exists(Home.Path("a/f2 (2).txt")));
}

TEST_F(ExplorerFileKeys, DeleteAsksThenTrashesAndShiftDeleteDeletesForGood) {
  Select({"a/f1.txt", "a/f2.txt"});
  EXPECT_TRUE(Key(VK_DELETE, TShiftState{}));
  ASSERT_TRUE(Finish());
  // The trash keeps the file under files and its record under info; one half is checked for each
  // of the two deleted files.
  EXPECT_TRUE(fs::exists(Home.Path("Trash/files/f1.txt")));
  EXPECT_TRUE(fs::exists(Home.Path("Trash/info/f2.txt.trashinfo")));
  Select({"top.txt"});
  Key(VK_DELETE, TShiftState{ssShift});
  ASSERT_TRUE(Finish());
  EXPECT_FALSE(fs::exists(Home.Path("top.txt")));
  // Deleting for good must not leave a copy in the trash.
  EXPECT_FALSE(fs::exists(Home.Path("Trash/files/top.txt")));
  EXPECT_EQ(Prompts.Log, (std::vector<std::string>{"trash: f1.txt f2.txt", "for good: top.txt"}));
}

TEST_F(ExplorerFileKeys, AReadOnlyTreeOnlyCopies) {
  SetReadOnly();
  Select({"top.txt"});
  Key('X', TShiftState{ssCtrl});
  // Shows that the cut wrote nothing, so the single path found further down comes from Ctrl+C.
  EXPECT_TRUE(Clip().Paths.empty());
  Key(VK_DELETE, TShiftState{});
  Key('C', TShiftState{ssCtrl});
  EXPECT_EQ(Clip().Paths.size(), 1u);
  Select({"e"});
  Key('V', TShiftState{ssCtrl});
  ASSERT_TRUE(Finish());
  // An empty log proves that Delete stopped before the question, and not because of its answer.
  EXPECT_TRUE(Prompts.Log.empty());
  EXPECT_FALSE(fs::exists(Home.Path("e/top.txt")));
  EXPECT_TRUE(fs::exists(Home.Path("top.txt")));
}

// The explorer's file commands end to end on the window thread: clipboard copy and cut
// pasted into a folder (a cut moves and empties the clipboard), files another program
// put on the clipboard, the questions before and during an operation, the private Trash,
// the drop effects the keys choose, and the progress window of a long operation.
#include "shell/VxFileTransfer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/FileClipboard.h"
#include "platform/user_testing.h"
#include "shell/ShellTestUtil.h"
#include "shell/VxContextMenu.h"

namespace fs = std::filesystem;
namespace kt = klv::platform::test;
using klv::testing::ReadFileBytes;
using klv::testing::TempFolder;

namespace {

// Creates missing parent folders and overwrites an existing file. The temporary stream is
// destroyed at the end of its statement, so the bytes are written out and the file is closed
// before the caller goes on.
void PutFile(const std::string& Path, const std::string& Bytes) {
  fs::create_directories(fs::path(Path).parent_path());
  std::ofstream(Path, std::ios::binary) << Bytes;
}

// Answers every question from fields and records what was asked, in order.
class TestPrompts : public TFileTransferPrompts {
 public:
  bool Confirm = true;
  TFileOpChoice Conflict{TFileOpAnswer::KeepBoth, false};
  // Runs inside AskConflict, while the operation waits for the answer, so a test can move the
  // clock or click at a moment when the operation is certainly still running.
  std::function<void()> DuringConflict;
  std::vector<std::string> Log;

  bool ConfirmDelete(HWND, const std::vector<std::string>& Paths, bool ForGood) override {
    Log.push_back(std::string(ForGood ? "delete for good " : "trash ") + std::to_string(Paths.size()));
    return Confirm;
  }
  TFileOpChoice AskConflict(HWND, const std::string&, const std::string& Target) override {
    Log.push_back("conflict " + PathBaseName(Target));
    if (DuringConflict) DuringConflict();
    return Conflict;
  }
  TFileOpChoice AskDeleteForGood(HWND, const std::string& Path, const std::string&) override {
    Log.push_back("no trash " + PathBaseName(Path));
    return {TFileOpAnswer::Skip, false};
  }
  void ReportFailures(HWND, const std::vector<std::string>& Failed) override {
    for (const std::string& F : Failed) Log.push_back("failed " + F);
  }
  // Answers link whatever Allowed says, so a test can see whether the caller masks the answer:
  // with Allowed 1, 4 & 1 gives 0, which is fteNone.
  uint32_t AskDropEffect(HWND, POINT, uint32_t Allowed) override {
    Log.push_back("drop menu " + std::to_string(Allowed));
    return fteLink;
  }
};

// Puts the scripted prompts and a Trash below the temporary folder in place for each test, so
// neither dialogs nor the user's Trash are involved. A test starts an operation, waits with Finish
// and then looks at the files, Prompts.Log and Last.
class FileTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Old = SetFileTransferPrompts(&Prompts);
    SetFileTransferTrashRoot(T.Path() + "/Trash");
    Owner = CreateWindowEx(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The former prompts go back before Prompts, a member of this fixture, is destroyed; otherwise
    // the file commands would keep a dangling pointer.
    SetFileTransferPrompts(Old);
    SetFileTransferTrashRoot({});
    kt::ResetThreadWindows();
  }
  // Waits for every operation to end; the outcome of the last one that reported.
  bool Finish() {
    // Messages have to be pumped while waiting, since Done is called on this thread; a plain
    // blocking wait would keep the operation from reporting its end.
    return klv::shelltest::PumpUntil([] { return FileTransfersRunning() == 0; });
  }
  TFileTransferDone Keep() {
    return [this](const TFileTransferOutcome& O) { Last = O; };
  }

  TempFolder T{"filetransfer"};
  TestPrompts Prompts;
  TFileTransferPrompts* Old = nullptr;
  HWND Owner = nullptr;
  TFileTransferOutcome Last;
};

TEST_F(FileTransferTest, CopyThenPasteCopiesAndKeepsTheClipboard) {
  PutFile(T.Path() + "/src/a.txt", "A");
  fs::create_directories(T.Path() + "/dst");
  ASSERT_TRUE(FileTransferCopy(Owner, {T.Path() + "/src/a.txt"}));
  ASSERT_TRUE(FileTransferCanPaste());
  ASSERT_TRUE(FileTransferPaste(Owner, T.Path() + "/dst", Keep()));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ReadFileBytes(T.Path() + "/dst/a.txt"), "A");
  EXPECT_EQ(ReadFileBytes(T.Path() + "/src/a.txt"), "A");
  EXPECT_TRUE(FileTransferCanPaste());
  // A second paste meets the first copy: asked, and kept both as told.
  ASSERT_TRUE(FileTransferPaste(Owner, T.Path() + "/dst", Keep()));
  ASSERT_TRUE(Finish());
  // One entry in all: the first paste found an empty folder and asked nothing.
  EXPECT_EQ(Prompts.Log, std::vector<std::string>{"conflict a.txt"});
  EXPECT_EQ(ReadFileBytes(T.Path() + "/dst/a (2).txt"), "A");
}

TEST_F(FileTransferTest, PastedCutMovesAndEmptiesTheClipboard) {
  PutFile(T.Path() + "/src/a.txt", "A");
  fs::create_directories(T.Path() + "/dst");
  ASSERT_TRUE(FileTransferCut(Owner, {T.Path() + "/src/a.txt"}));
  ASSERT_TRUE(FileTransferPaste(Owner, T.Path() + "/dst", Keep()));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ReadFileBytes(T.Path() + "/dst/a.txt"), "A");
  EXPECT_FALSE(fs::exists(T.Path() + "/src/a.txt"));
  EXPECT_FALSE(FileTransferCanPaste());
  EXPECT_FALSE(FileTransferPaste(Owner, T.Path() + "/dst"));
}

TEST_F(FileTransferTest, AnotherProgramsCutIsMoved) {
  PutFile(T.Path() + "/src/b c.txt", "B");
  fs::create_directories(T.Path() + "/dst");
  // The first line of this format names the action and the URIs follow. The space in the file name
  // checks that the path survives the way into a URI and back.
  kt::ForeignClipboardItems(
      {{klv::platform::kMimeGnomeCopiedFiles, "cut\n" + klv::platform::FileUriOf(T.Path() + "/src/b c.txt")}});
  kt::PumpMessages();
  ASSERT_TRUE(FileTransferPaste(Owner, T.Path() + "/dst", Keep()));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Last.Done, std::vector<std::string>{T.Path() + "/src/b c.txt"});
  EXPECT_EQ(ReadFileBytes(T.Path() + "/dst/b c.txt"), "B");
  EXPECT_FALSE(fs::exists(T.Path() + "/src/b c.txt"));
}

TEST_F(FileTransferTest, DeleteAsksFirstThenUsesTheTrash) {
  PutFile(T.Path() + "/d/a", "a");
  PutFile(T.Path() + "/d/b", "b");
  struct Case {
    const char* Name;
    bool ForGood, Confirm;
    std::string Asked;
    bool Gone, InTrash;
  } Cases[] = {
      {"declined", false, false, "trash 1", false, false},
      {"to the Trash", false, true, "trash 1", true, true},
      {"for good declined", true, false, "delete for good 1", false, false},
      {"for good", true, true, "delete for good 1", true, false},
  };
  for (const Case& C : Cases) {
    // Each round starts with a fresh x and no Trash. Without this the x trashed in the second row
    // would still be there in the last one, which expects none.
    PutFile(T.Path() + "/d/x", "x");
    fs::remove_all(T.Path() + "/Trash");
    Prompts.Log.clear();
    Prompts.Confirm = C.Confirm;
    EXPECT_EQ(FileTransferDelete(Owner, {T.Path() + "/d/x"}, C.ForGood, Keep()), C.Confirm) << C.Name;
    ASSERT_TRUE(Finish());
    EXPECT_EQ(Prompts.Log, std::vector<std::string>{C.Asked}) << C.Name;
    EXPECT_EQ(!fs::exists(T.Path() + "/d/x"), C.Gone) << C.Name;
    EXPECT_EQ(fs::exists(T.Path() + "/Trash/files/x"), C.InTrash) << C.Name;
    EXPECT_EQ(fs::exists(T.Path() + "/Trash/info/x.trashinfo"), C.InTrash) << C.Name;
  }
  Prompts.Log.clear();
  // Two paths bring one question with the count. Confirm is still true from the last row, and Done
  // is left out because only the log matters here.
  FileTransferDelete(Owner, {T.Path() + "/d/a", T.Path() + "/d/b"}, false);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Prompts.Log, std::vector<std::string>{"trash 2"});
}

TEST_F(FileTransferTest, FailuresAreReportedOnceTheOperationEnds) {
  fs::create_directories(T.Path() + "/dst");
  // The drop still answers true for a missing source: the failure turns up only while the
  // operation runs, and reaches ReportFailures as path, colon and system error text.
  ASSERT_TRUE(FileTransferDrop(Owner, {T.Path() + "/gone"}, T.Path() + "/dst", fteCopy, Keep()));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(Prompts.Log, std::vector<std::string>{"failed " + T.Path() + "/gone: No such file or directory"});
}

TEST_F(FileTransferTest, KeysAndMountsChooseTheDropEffect) {
  PutFile(T.Path() + "/a", "a");
  const std::vector<std::string> Same = {T.Path() + "/a"};
  struct Case {
    const char* Name;
    std::string Target;
    // Shift holds key bits (1 Shift, 4 Ctrl, 5 both) and Allowed the effect bits, 7 being copy,
    // move and link together. /proc serves as the other mount because it is a file system of its
    // own on Linux. In the sixth row no key and the same mount would give move (2), but the mask 5
    // lacks it, so copy is left.
    uint32_t Shift, Allowed, Expected;
  } Cases[] = {
      {"same mount moves", T.Path(), 0, 7, fteMove},
      {"another mount copies", "/proc", 0, 7, fteCopy},
      {"Ctrl copies", T.Path(), 4, 7, fteCopy},
      {"Shift moves across mounts", "/proc", 1, 7, fteMove},
      {"Ctrl+Shift links", T.Path(), 5, 7, fteLink},
      {"move not allowed: copy", T.Path(), 0, fteCopy | fteLink, fteCopy},
      {"only link allowed", T.Path(), 4, fteLink, fteLink},
      {"nothing allowed", T.Path(), 0, 0, fteNone},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(FileTransferDefaultEffect(Same, C.Target, C.Shift, C.Allowed), C.Expected) << C.Name;
  // The drop menu offers only what is allowed, and its answer is kept to that.
  EXPECT_EQ(FileTransferAskDropEffect(Owner, POINT{5, 5}, fteCopy | fteLink), uint32_t(fteLink));
  EXPECT_EQ(FileTransferAskDropEffect(Owner, POINT{5, 5}, fteCopy), uint32_t(fteNone));
  EXPECT_EQ(Prompts.Log, (std::vector<std::string>{"drop menu 5", "drop menu 1"}));
}

// A question keeps the operation running past the delay: the progress window is shown
// meanwhile, and goes when the operation ends.
TEST_F(FileTransferTest, ProgressWindowShowsAfterTheDelay) {
  PutFile(T.Path() + "/src/a", "new");
  PutFile(T.Path() + "/dst/a", "old");
  // Both start at the opposite of what is expected, so the test fails if the question is never
  // asked.
  bool ShownBefore = true, ShownAfter = false;
  Prompts.DuringConflict = [&] {
    ShownBefore = FindWindow(nullptr, "Copying") != nullptr;
    // Moves the test clock 1050 ms on, just past the delay of 1000, and pumps so that whatever
    // became due can run.
    kt::AdvanceClock(kFileTransferProgressDelayMs + 50);
    kt::PumpMessages();
    ShownAfter = FindWindow(nullptr, "Copying") != nullptr;
  };
  Prompts.Conflict = {TFileOpAnswer::Replace, false};
  ASSERT_TRUE(FileTransferDrop(Owner, {T.Path() + "/src/a"}, T.Path() + "/dst", fteCopy, Keep()));
  ASSERT_TRUE(Finish());
  EXPECT_FALSE(ShownBefore);
  EXPECT_TRUE(ShownAfter);
  EXPECT_EQ(FindWindow(nullptr, "Copying"), nullptr);
  EXPECT_EQ(ReadFileBytes(T.Path() + "/dst/a"), "new");
}

// Cancel in the progress window stops the operation: what was not yet done stays undone.
TEST_F(FileTransferTest, CancelInTheProgressWindowStopsTheRest) {
  PutFile(T.Path() + "/src/a", "new");
  PutFile(T.Path() + "/src/b", "b");
  // Only a exists in dst, so only a raises the question in which Cancel is clicked; b would be
  // copied without asking if the operation went on.
  PutFile(T.Path() + "/dst/a", "old");
  bool Clicked = false;
  Prompts.DuringConflict = [&] {
    kt::AdvanceClock(kFileTransferProgressDelayMs + 50);
    kt::PumpMessages();
    const HWND Window = FindWindow(nullptr, "Copying");
    const HWND Cancel = Window ? FindWindowEx(Window, nullptr, nullptr, "Cancel") : nullptr;
    // Without the window or its button Clicked stays false and the check below fails, instead of a
    // click landing somewhere else.
    if (!Cancel) return;
    RECT R{};
    GetWindowRect(Cancel, &R);
    kt::MouseClick((R.left + R.right) / 2, (R.top + R.bottom) / 2);
    kt::PumpMessages();
    Clicked = true;
  };
  // Skip leaves the old a in place, so the operation could still go on to b; that b is missing
  // afterwards is due to Cancel.
  Prompts.Conflict = {TFileOpAnswer::Skip, false};
  ASSERT_TRUE(FileTransferDrop(Owner, {T.Path() + "/src/a", T.Path() + "/src/b"}, T.Path() + "/dst", fteCopy, Keep()));
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(Clicked);
  EXPECT_TRUE(Last.Cancelled);
  EXPECT_FALSE(fs::exists(T.Path() + "/dst/b"));
  EXPECT_EQ(ReadFileBytes(T.Path() + "/dst/a"), "old");
}

// The shell menus' file verbs are these commands.
TEST_F(FileTransferTest, TheContextMenuVerbsRunTheFileCommands) {
  PutFile(T.Path() + "/d/a.txt", "A");
  InstallContextMenuVerbs();
  const TFileVerbTable& V = FileVerbs();
  ASSERT_TRUE(V.Copy && V.Cut && V.Paste && V.Link && V.Delete);
  ASSERT_TRUE(V.Copy(Owner, {T.Path() + "/d/a.txt"}));
  ASSERT_TRUE(V.Paste(Owner, T.Path()));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ReadFileBytes(T.Path() + "/a.txt"), "A");
  // Without a target folder the link goes beside its source, whose own name is taken, so it
  // becomes a (2).txt.
  ASSERT_TRUE(V.Link(Owner, {T.Path() + "/a.txt"}));
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(fs::is_symlink(T.Path() + "/a (2).txt"));
  ASSERT_TRUE(V.Delete(Owner, {T.Path() + "/a.txt"}));
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(fs::exists(T.Path() + "/Trash/files/a.txt"));
  // The single entry shows that neither the paste nor the link asked anything.
  EXPECT_EQ(Prompts.Log, std::vector<std::string>{"trash 1"});
}

}  // namespace

// The main window's questions about documents changed outside: deleted, changed, renamed,
// renamed onto; our own saves asking nothing; changes seen while active asked at the next
// activation; lost changes making every document be looked at again; the question before
// saving over a file changed since it was read.
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/DirMonitor.h"
#include "app/main/uDocsTestUtil.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Threads.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/win32_user.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxFileTransfer.h"
#include "shell/VxShellUtilities.h"

namespace {

using klv::app::testutil::Answer;
using klv::app::testutil::Shown;

class MonitorPromptTest : public klv::app::testutil::DocsTest {
 protected:
  void SetUp() override {
    DocsTest::SetUp();
    Doc = Make("index.html", "one");
    Other = Make("other.css", "other");
    ASSERT_NE(Main->OpenDocument(false, Doc, 0, false, ""), nullptr);
    ASSERT_NE(Main->OpenDocument(false, Other, 0, false, ""), nullptr);
    ASSERT_TRUE(Main->DirMonitor && Main->DirMonitor->GetActive());
    Main->SetAppActive(false);
    Shown.clear();
  }
  // The document windows go before the main window: freeing the main window with
  // document windows still open reads its freed MDI client (seen under AddressSanitizer),
  // which is no part of what these tests check.
  void TearDown() override {
    CloseAllQuietly();
    DocsTest::TearDown();
  }
  // Runs the window thread until Count questions were asked (or the time is up), each
  // answered by the next of Answers (Cancel once they run out).
  bool WaitForPrompts(size_t Count) {
    return klv::testing::WaitUntil([&] {
      klv::classlib::CheckSynchronize(5);
      Pump();
      return Shown.size() >= Count;
    });
  }
  void Answers(std::vector<int> List) {
    Queue = std::move(List);
    klv::platform::test::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      Shown.push_back(Text);
      const size_t N = Shown.size();
      return N <= Queue.size() ? Queue[N - 1] : IDCANCEL;
    });
  }
  // Another program changes the second document; once its question came, everything that
  // happened before it has been seen too. (Each time to another size: two writes of one
  // size within one tick of the file system's clock cannot be told apart.)
  void ChangeOtherAndWait(size_t Count) {
    Write(Other, "changed " + std::string(Count, '+'));
    ASSERT_TRUE(WaitForPrompts(Count));
    EXPECT_EQ(Shown.back(), Modified(Other));
  }
  void Write(const std::string& Name, const std::string& Text) {
    std::ofstream(*klv::platform::NativePath(Name), std::ios::binary) << Text;
  }
  static int Rename(const std::string& From, const std::string& To) {
    return rename(klv::platform::NativePath(From)->c_str(), klv::platform::NativePath(To)->c_str());
  }
  TfmEditor* Editor(const std::string& Key) const {
    TfmEditor* E = Main->FindEditorByName(Key);
    return E && !E->Closed ? E : nullptr;
  }
  bool ListedModified(const std::string& Key) const {
    const int I = Main->lbFilesList->GetItems()->IndexOf(Key);
    return I >= 0 && Editor(Key)->seEditor->GetModified();
  }
  static std::string Modified(const std::string& Path) {
    return Cp1251("Текст в файле \"") + Path + Cp1251("\" был изменен из другой программы!\n\rЗагрузить текст заново?");
  }
  static std::string Removed(const std::string& Path) {
    return Cp1251("Файл \"") + Path +
           Cp1251("\" был удален!\n\rСохранить под этим же именем оставшийся в открытой форме текст?");
  }
  static std::string Renamed(const std::string& Old, const std::string& New) {
    return Cp1251("Файл \"") + Old + Cp1251("\" был переименован на \"") + New +
           Cp1251("\"!\n\rСохранить под прежним именем оставшийся в открытой форме текст?");
  }

  static inline std::vector<int> Queue;
  std::string Doc, Other;
};

TEST_F(MonitorPromptTest, AChangedFileIsReloadedOnOkAndStaysModifiedOnCancel) {
  Answers({IDOK, IDCANCEL});
  Write(Doc, "two");
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Shown[0], Modified(Doc));
  EXPECT_EQ(Editor(Doc)->seEditor->GetAllText(), "two");
  EXPECT_FALSE(Editor(Doc)->seEditor->GetModified());

  Write(Doc, "three");
  ASSERT_TRUE(WaitForPrompts(2));
  EXPECT_EQ(Shown[1], Modified(Doc));
  EXPECT_EQ(Editor(Doc)->seEditor->GetAllText(), "two");
  EXPECT_TRUE(ListedModified(Doc));  // closing it later asks to save
  ChangeOtherAndWait(3);             // and that state of the file is not asked about again
}

TEST_F(MonitorPromptTest, ADeletedFileIsWrittenBackOnOk) {
  Answers({IDOK});
  ASSERT_EQ(unlink(klv::platform::NativePath(Doc)->c_str()), 0);
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Shown[0], Removed(Doc));
  EXPECT_EQ(Read(Doc), "one");
  ChangeOtherAndWait(2);  // writing it back asked nothing
}

TEST_F(MonitorPromptTest, ARenamedFileIsSavedUnderItsOldNameOrOpenedUnderItsNewOne) {
  const std::string New = D() + "renamed.html";
  Answers({IDOK});
  ASSERT_EQ(Rename(Doc, New), 0);
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Shown[0], Renamed(Doc, New));
  EXPECT_EQ(Read(Doc), "one");
  ChangeOtherAndWait(2);  // writing it back asked nothing

  // Cancel, then take the text from the new file: the window now holds the new file.
  Answers({IDOK, IDCANCEL, IDCANCEL, IDOK});
  ASSERT_EQ(Rename(New, D() + "elsewhere.txt"), 0);  // not a document: asks nothing
  ASSERT_EQ(Rename(Doc, New), 0);
  ASSERT_TRUE(WaitForPrompts(4));
  EXPECT_EQ(Shown[2], Renamed(Doc, New));
  EXPECT_EQ(Shown[3], Cp1251("Загрузить текст из нового файла \"") + New + "\"?");
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    Pump();
    return Editor(Doc) == nullptr;
  }));
  ASSERT_NE(Editor(New), nullptr);
  EXPECT_EQ(Editor(New)->seEditor->GetAllText(), "one");
  EXPECT_EQ(ListItems(), (std::vector<std::string>{Other, New}));
}

TEST_F(MonitorPromptTest, CancelOnAnyQuestionLeavesTheDocumentMarkedModified) {
  const std::string Changed = Make("changed.txt", "a"), Deleted = Make("deleted.txt", "b"),
                    Moved = Make("moved.txt", "c");
  for (const std::string& Name : {Changed, Deleted, Moved})
    ASSERT_NE(Main->OpenDocument(false, Name, 0, false, ""), nullptr);
  Answers({});  // Cancel to every question, the rename's second one included
  Write(Changed, "changed elsewhere");
  ASSERT_EQ(unlink(klv::platform::NativePath(Deleted)->c_str()), 0);
  ASSERT_EQ(Rename(Moved, Moved + ".old"), 0);
  ASSERT_TRUE(WaitForPrompts(4));
  for (const std::string& Name : {Changed, Deleted, Moved}) EXPECT_TRUE(ListedModified(Name)) << Name;
  EXPECT_FALSE(ListedModified(Doc));
  EXPECT_EQ(Read(Moved + ".old"), "c");  // nothing written on Cancel
}

TEST_F(MonitorPromptTest, AnotherEditorsRenameOntoADocumentIsAChange) {
  Answers({IDCANCEL});
  const std::string Swap = Make(".index.html.swp", "from another editor");
  ASSERT_EQ(Rename(Swap, Doc), 0);
  ASSERT_TRUE(WaitForPrompts(1));
  ChangeOtherAndWait(2);
  EXPECT_EQ(Shown, (std::vector<std::string>{Modified(Doc), Modified(Other)}));
}

TEST_F(MonitorPromptTest, OurOwnSavesAskNothingWhetherActiveOrNot) {
  for (bool Active : {false, true}) {
    SCOPED_TRACE(Active ? "active" : "inactive");
    Main->SetAppActive(Active);
    TfmEditor* E = Editor(Doc);
    Type(E, Active ? "while active " : "saved here ");
    Main->SaveDocument(E, false);
    ASSERT_TRUE(E->LastSaveSucceeded);
    // The save's own changes are taken for the state read here as they arrive...
    ASSERT_TRUE(klv::testing::WaitUntil([&] {
      klv::classlib::CheckSynchronize(5);
      return E->DiskStamp == TFileStamp::Of(Doc);
    }));
    Type(E, "typed after the save ");  // ...so text typed later does not make them a question
    Main->SetAppActive(false);
    const size_t Asked = Active ? 2 : 1;
    ChangeOtherAndWait(Asked);
    EXPECT_EQ(Shown.size(), Asked) << Shown.front();
  }
}

TEST_F(MonitorPromptTest, AChangeSeenWhileActiveIsAskedAtTheNextActivation) {
  Answers({IDCANCEL});
  // The application's activation reaches the main window's procedure.
  SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(Main->AppActive);
  Write(Doc, "two");
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    klv::classlib::CheckSynchronize(5);
    return !Main->ExternalChanges.empty();
  }));
  Pump();
  EXPECT_TRUE(Shown.empty());
  SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_FALSE(Main->AppActive);
  Pump();
  EXPECT_TRUE(Shown.empty());  // going inactive asks nothing by itself
  SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, TRUE, 0);
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Shown, std::vector<std::string>{Modified(Doc)});
}

TEST_F(MonitorPromptTest, ARenameInTheExplorerPanelIsNeverAskedAboutLater) {
  Answers({IDCANCEL});
  // The user, in the program, renames the open document's file in the explorer panel (F2,
  // the new name, Enter).
  SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, TRUE, 0);
  TVxExplorerTree* Tree = Main->vtExplorer;
  ASSERT_NE(Tree, nullptr);
  Tree->SetActive(true);  // as the window's set-up at a start does
  LPITEMIDLIST PIDL = PathToPIDL(klv::platform::Utf8ToUtf16(*klv::platform::NativePath(Doc)).value());
  ASSERT_NE(PIDL, nullptr);
  PVxNode Node = Tree->FindOrCreateNodeByPIDL(PIDL, false, true);
  CoTaskMemFree(PIDL);
  ASSERT_NE(Node, nullptr);
  Tree->SetFocus();
  Tree->SetFocusedNode(Node);
  ASSERT_TRUE(Tree->EditNodeCell(Node, NoColumn));
  Pump();
  ASSERT_TRUE(Tree->IsEditing());
  for (char32_t C : std::u32string_view(U"moved.html")) klv::platform::test::TypeCharacter(C);  // over the whole name
  klv::platform::test::KeyPress(VK_RETURN);
  Pump();
  const std::string New = D() + "moved.html";
  ASSERT_EQ(Read(New), "one");
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    klv::classlib::CheckSynchronize(5);
    return !Main->ExternalChanges.empty();
  }));
  // The user leaves the program and comes back: the program's own rename asks nothing,
  // while another program's change made after it still does.
  SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, FALSE, 0);
  SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, TRUE, 0);
  klv::classlib::CheckSynchronize(5);
  Pump();
  SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, FALSE, 0);
  ChangeOtherAndWait(1);
  EXPECT_EQ(Shown, std::vector<std::string>{Modified(Other)});
}

// The explorer panel's file commands for a test: their own questions answered here
// (every delete confirmed, a taken name skipped, WhileAsked run first), a Trash of the
// test's own.
class PanelPrompts : public TFileTransferPrompts {
 public:
  explicit PanelPrompts(const std::string& Trash) : Old(SetFileTransferPrompts(this)) {
    SetFileTransferTrashRoot(Trash);
  }
  ~PanelPrompts() override {
    SetFileTransferPrompts(Old);
    SetFileTransferTrashRoot({});
  }
  bool ConfirmDelete(HWND, const std::vector<std::string>&, bool) override { return true; }
  TFileOpChoice AskConflict(HWND, const std::string&, const std::string&) override {
    if (WhileAsked) WhileAsked();
    return {TFileOpAnswer::Skip, false};
  }
  TFileOpChoice AskDeleteForGood(HWND, const std::string&, const std::string&) override {
    return {TFileOpAnswer::Replace, false};
  }
  void ReportFailures(HWND, const std::vector<std::string>& F) override {
    Failures.insert(Failures.end(), F.begin(), F.end());
  }
  uint32_t AskDropEffect(HWND, POINT, uint32_t) override { return fteNone; }
  std::vector<std::string> Failures;
  std::function<void()> WhileAsked;

 private:
  TFileTransferPrompts* Old;
};

// What the user moves or deletes with the explorer panel's own file commands (the Delete
// key, Shift+Delete, its context menu, cut and paste, a drop) is the program's doing: the
// open document whose file went is not asked about at the next activation, while another
// program's change made after it still is.
TEST_F(MonitorPromptTest, AMoveOrDeleteInTheExplorerPanelIsNeverAskedAboutLater) {
  Answers({});
  PanelPrompts Prompts(*klv::platform::NativePath(D() + "Trash"));
  Make("dest/keep.txt");
  SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, TRUE, 0);
  TVxExplorerTree* Tree = Main->vtExplorer;
  ASSERT_NE(Tree, nullptr);
  Tree->SetActive(true);  // as the window's set-up at a start does
  auto NodeOf = [&](const std::string& Path) {
    LPITEMIDLIST PIDL = PathToPIDL(klv::platform::Utf8ToUtf16(*klv::platform::NativePath(Path)).value());
    PVxNode Node = PIDL ? Tree->FindOrCreateNodeByPIDL(PIDL, false, true) : nullptr;
    CoTaskMemFree(PIDL);
    return Node;
  };
  auto Select = [&](const std::string& Path) {
    PVxNode Node = NodeOf(Path);
    ASSERT_NE(Node, nullptr) << Path;
    Tree->ClearSelection();
    Tree->SetSelected(Node, true);
    Tree->SetFocusedNode(Node);
  };
  const std::string Dest = *klv::platform::NativePath(D() + "dest");
  struct Case {
    const char* Name;
    const char* Item;      // what the command takes, below the folder
    const char* Document;  // the open document, at or below the item
    std::function<void(const std::string& Item)> Act;
  } const Cases[] = {
      {"the Delete key: to the Trash", "trashed.html", "trashed.html",
       [&](const std::string& Item) {
         Select(Item);
         Tree->DeleteSelected(false);
       }},
      {"Shift+Delete: for good", "gone.html", "gone.html",
       [&](const std::string& Item) {
         Select(Item);
         Tree->DeleteSelected(true);
       }},
      {"the context menu's delete verb", "menu.html", "menu.html",
       [&](const std::string& Item) {
         ASSERT_TRUE(FileVerbs().Delete(Tree->GetHandle(), {*klv::platform::NativePath(Item)}));
       }},
      {"cut, then paste into another folder", "cut.html", "cut.html",
       [&](const std::string& Item) {
         Select(Item);
         Tree->CutSelectionToClipboard();
         Select(D() + "dest");
         ASSERT_TRUE(Tree->PasteFromOleClipboard());
       }},
      {"a drop moving it into another folder", "dropped.html", "dropped.html",
       [&](const std::string& Item) {
         ASSERT_TRUE(FileTransferDrop(Tree->GetHandle(), {*klv::platform::NativePath(Item)}, Dest, fteMove));
       }},
      {"a drop moving the folder that holds it", "site", "site/inner.html",
       [&](const std::string& Item) {
         ASSERT_TRUE(FileTransferDrop(Tree->GetHandle(), {*klv::platform::NativePath(Item)}, Dest, fteMove));
       }},
  };
  // Every file is there before the panel lists the folder.
  for (const Case& C : Cases) Make(C.Document, "text");
  Tree->RefreshTree(false);
  size_t Asked = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Document = D() + C.Document;
    ASSERT_NE(Main->OpenDocument(false, Document, 0, false, ""), nullptr);
    Main->SetAppActive(true);
    C.Act(D() + C.Item);
    ASSERT_TRUE(klv::testing::WaitUntil([&] {
      klv::classlib::CheckSynchronize(5);
      Pump();
      return FileTransfersRunning() == 0 && !TFileStamp::Of(Document).Exists && !Main->ExternalChanges.empty();
    }));
    EXPECT_EQ(Prompts.Failures, std::vector<std::string>{});
    // The user leaves the program and comes back: nothing is asked about the document;
    // another program's change made after it is.
    SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, FALSE, 0);
    SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, TRUE, 0);
    klv::classlib::CheckSynchronize(5);
    Pump();
    SendMessage(Main->GetHandle(), WM_ACTIVATEAPP, FALSE, 0);
    ChangeOtherAndWait(++Asked);
    EXPECT_EQ(Shown, std::vector<std::string>(Asked, Modified(Other)));
  }
}

// A move of the panel still running when the program is left: the document it took away
// is not asked about while the move runs (before the move could tell it was its own), nor
// after it ended.
TEST_F(MonitorPromptTest, AMoveOfThePanelStillRunningIsNotAskedAboutMeanwhile) {
  Answers({});
  PanelPrompts Prompts(*klv::platform::NativePath(D() + "Trash"));
  const std::string Moving = Make("moving.html", "text"), Clash = Make("clash.html");
  Make("dest/clash.html");
  ASSERT_NE(Main->OpenDocument(false, Moving, 0, false, ""), nullptr);
  Main->SetAppActive(false);
  // What the set-up itself did is told first: a call of the monitor still waiting behind
  // the move's question could not be served from inside it.
  for (int Quiet = 0; Quiet < 5;) Quiet = klv::classlib::CheckSynchronize(50) ? 0 : Quiet + 1;
  // The second file's taken name stops the move after the first went: the question on
  // its window waits until the change monitor has seen the first one go and gone idle.
  bool Asked = false;
  size_t ShownMeanwhile = 0;
  Prompts.WhileAsked = [&] {
    Asked = true;
    EXPECT_TRUE(klv::testing::WaitUntil([&] {
      klv::classlib::CheckSynchronize(5);
      Pump();
      return !Main->ExternalChanges.empty() && !Main->AskWhenMonitorIdle;
    })) << Main->ExternalChanges.size()
        << " " << Main->AskWhenMonitorIdle;
    ShownMeanwhile = Shown.size();
  };
  TVxExplorerTree* Tree = Main->vtExplorer;
  ASSERT_NE(Tree, nullptr);
  ASSERT_TRUE(FileTransferDrop(Tree->GetHandle(),
                               {*klv::platform::NativePath(Moving), *klv::platform::NativePath(Clash)},
                               *klv::platform::NativePath(D() + "dest"), fteMove));
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    klv::classlib::CheckSynchronize(5);
    Pump();
    return FileTransfersRunning() == 0;
  }));
  ASSERT_TRUE(Asked);
  ASSERT_FALSE(TFileStamp::Of(Moving).Exists);
  EXPECT_EQ(ShownMeanwhile, 0u) << Shown.front();
  ChangeOtherAndWait(1);
  EXPECT_EQ(Shown, std::vector<std::string>{Modified(Other)});
}

TEST_F(MonitorPromptTest, AChangeStillWaitingIsAskedWhenTheSameFileChangesAgainWhileInactive) {
  Answers({IDCANCEL});
  Main->SetAppActive(true);
  Write(Doc, "two");
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    klv::classlib::CheckSynchronize(5);
    return !Main->ExternalChanges.empty();
  }));
  Main->SetAppActive(false);
  Write(Doc, "three!");
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Shown, std::vector<std::string>{Modified(Doc)});
}

TEST_F(MonitorPromptTest, LostChangesMakeEveryDocumentBeLookedAtAgain) {
  Answers({IDCANCEL});
  Main->DirMonitor->SetActive(false);  // the change below is never reported
  Write(Doc, "unseen");
  Main->DirMonitor->SetActive(true);
  Main->DirMonitorOverflow(Main->DirMonitor);  // as the worker calls them
  Main->DirMonitorIdle(Main->DirMonitor);
  ASSERT_TRUE(WaitForPrompts(1));
  Pump();
  EXPECT_EQ(Shown, std::vector<std::string>{Modified(Doc)});
}

TEST_F(MonitorPromptTest, TheFoldersOfOpenDocumentsAreWatchedEachAlone) {
  const std::string Sub = Make("site/css/deep.css", "deep");
  ASSERT_NE(Main->OpenDocument(false, Sub, 0, false, ""), nullptr);
  const auto& Folders = Main->DirMonitor->GetDirectories();
  EXPECT_EQ(Folders.size(), 2u);
  EXPECT_FALSE(Main->DirMonitor->GetWatchSubtree());
  EXPECT_EQ(Folders.front(), D() + "site/css");
  Answers({IDCANCEL});
  Write(Sub, "changed deep");
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Shown[0], Modified(Sub));
}

TEST_F(MonitorPromptTest, SavingOverAFileChangedSinceItWasReadAsksFirst) {
  TfmEditor* E = Editor(Doc);
  Type(E, "mine ");
  Main->SaveDocument(E, false);  // unchanged on disk: no question
  EXPECT_TRUE(E->LastSaveSucceeded);
  EXPECT_TRUE(Shown.empty());
  Main->SetAppActive(true);  // the monitor's own question waits
  Write(Doc, "theirs");
  Type(E, "more ");
  struct TCase {
    int Reply;
    bool Saved;
    std::string OnDisk;
  } Cases[] = {{IDCANCEL, false, "theirs"}, {IDOK, true, "more mine one"}};
  for (const auto& C : Cases) {
    Answer = C.Reply;
    Shown.clear();
    Main->SaveDocument(E, false);
    EXPECT_EQ(E->LastSaveSucceeded, C.Saved);
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_NE(Shown[0].find(Doc), std::string::npos);
    EXPECT_EQ(Read(Doc), C.OnDisk);
  }
}

}  // namespace

// Closing a document drops its folder's watch; closing the last one stops watching.
TEST_F(MonitorPromptTest, ClosingDocumentsLetsTheirFoldersGo) {
  const std::string Sub = Make("site/css/deep.css", "deep");
  ASSERT_NE(Main->OpenDocument(false, Sub, 0, false, ""), nullptr);
  ASSERT_EQ(Main->DirMonitor->GetDirectories().size(), 2u);
  Editor(Sub)->Close();
  Pump();
  std::string Top = D();
  Top.pop_back();  // the folder without its closing slash
  EXPECT_EQ(Main->DirMonitor->GetDirectories(), std::vector<std::string>{Top});
  EXPECT_TRUE(Main->DirMonitor->GetActive());
  CloseAllQuietly();
  EXPECT_FALSE(Main->DirMonitor->GetActive());
}

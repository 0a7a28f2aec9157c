// The main window's single-instance hand-off, auto-save with crash recovery, and working
// sets, on the headless display with a private registry and data folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <chrono>
#include <optional>

#include "app/parts/AppTestUtil.h"
#include "app/main/MainRunTestUtil.h"
#include "app/services/AutoSaveStore.h"
#include "app/document/uEditor.h"
#include "app/services/uConsts.h"
#include "app/dialogs/uFilesRestore.h"
#include "app/dialogs/uWGLoad.h"
#include "dataeditors/dximctrl.h"
#include "app/dialogs/uWGSave.h"
#include "editor/KlvEditFileText.h"
#include "app/main/uKLVMain.h"
#include "classlib/AppEvnts.h"
#include "classlib/Checksum.h"
#include "classlib/SafeSave.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/SingleInstance.h"
#include "platform/SessionEnd.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "platform/win32_kernel.h"
#include "platform/win32_registry.h"

namespace {

namespace fs = std::filesystem;
namespace test = klv::platform::test;

using klv::app::testutil::Pump;

class SafeTest : public klv::app::testutil::MainRunTest {
 protected:
  SafeTest() : MainRunTest("safe", "run-") {}

  void Type(TfmEditor* E, const std::string& Text) {
    E->seEditor->SetSelStart(0);
    E->seEditor->SetSelText(Text);
    Pump();
  }
  // A file OnDisk opened, Typed at its start and auto-saved: a changed document with its copy.
  std::string ChangedAndCopied(const std::string& Name, const std::string& OnDisk, const std::string& Typed) {
    const std::string P = File(Name, OnDisk);
    TfmEditor* Ed = Main->OpenDocument(false, P, 0, false, "");
    EXPECT_TRUE(Ed);
    if (Ed) Type(Ed, Typed);
    Main->AutoSaveDocuments();
    return P;
  }
};

TEST_F(SafeTest, HandedOffPathsResolveInTheSendersFolderJoinedTextFirst) {
  const std::string A = File("a.html", "a"), B = File("b.html", "b"), Blank = File("my page.html", "m");
  const std::string Site = Dir.Path() + "/site";
  File("a.html b.html", "joined");
  const struct {
    const char* Why;
    std::string Folder;
    std::vector<std::string> Args;
    std::vector<std::string> Want;
  } Cases[] = {
      {"a relative path", Site, {"a.html"}, {A}},
      {"relative with a step up", Site + "/sub", {"../a.html"}, {A}},
      {"an unquoted path holding a blank", Site, {"my", "page.html"}, {Blank}},
      {"the joined text names a file", Site, {"a.html", "b.html"}, {Site + "/a.html b.html"}},
      {"several files", Site, {"b.html", "a.html", "missing.html"}, {B, A}},
      {"an absolute path", "/", {A}, {A}},
      {"nothing that exists", Site, {"x", "y"}, {}},
      {"no arguments", Site, {}, {}},
  };
  fs::create_directories(Site + "/sub");
  for (const auto& C : Cases) EXPECT_EQ(HandOffPaths(C.Folder, C.Args), C.Want) << C.Why;
  // What names no file, for the message: none when the joined text names one.
  EXPECT_EQ(HandOffPaths(Site, {"b.html", "missing.html", "sub"}, true),
            (std::vector<std::string>{Site + "/missing.html", Site + "/sub"}));
  EXPECT_EQ(HandOffPaths(Site, {"my", "page.html"}, true), std::vector<std::string>{});
}

TEST_F(SafeTest, HandOffsOpenOnlyBetweenTheFirstShowingAndShutDown) {
  const std::string A = File("a.html", "<p>a");
  auto Send = [&](const std::string& P) {
    return SendMessage(Main->Handle(), WM_FILESTOOPEN, 0, reinterpret_cast<LPARAM>(P.c_str()));
  };
  Main->StartupComplete = false;
  EXPECT_EQ(Send(A), 1);
  EXPECT_EQ(Main->EditorCount(), 0) << "opened before start-up completed";
  Main->StartupComplete = true;
  EXPECT_EQ(TakeFileToOpen(), A) << "held back in FilesToOpen";
  EXPECT_EQ(TakeFileToOpen(), "");

  EXPECT_EQ(Send(A), 1);
  ASSERT_EQ(Main->EditorCount(), 1);
  EXPECT_EQ(Main->Editors(0)->GetDocumentName(), A);
  EXPECT_EQ(Send(Dir.Path() + "/site/none.html"), 1);  // names no file: dropped
  EXPECT_EQ(Main->EditorCount(), 1);

  Main->ShutdownStarted = true;
  const std::string B = File("b.html", "b");
  EXPECT_EQ(Send(B), 1);
  EXPECT_EQ(Main->EditorCount(), 1) << "opened after shut-down began";
  EXPECT_EQ(TakeFileToOpen(), B) << "kept for the next copy";
  Main->ShutdownStarted = false;
}

TEST_F(SafeTest, APathQueuedTwiceIsTakenOnce) {
  WriteFilesToOpen("/x/a.html");
  WriteFilesToOpen("/x/b.html");
  WriteFilesToOpen("/x/a.html");
  EXPECT_EQ(TakeFileToOpen(), "/x/a.html");
  EXPECT_EQ(TakeFileToOpen(), "/x/b.html");
  EXPECT_EQ(TakeFileToOpen(), "");
}

TEST_F(SafeTest, ChangedDocumentsGetCopiesInTheDataFolderOnly) {
  const std::string A = File("index.html", "<p>saved");
  TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
  ASSERT_TRUE(Ed);
  TfmEditor* Untitled = Main->OpenDocument(false, "", 0, false, "");
  ASSERT_TRUE(Untitled);
  Main->AutoSaveDocuments();
  // Only the list of open documents is kept; no copy.
  std::vector<std::string> Kept;
  if (fs::exists(Dir.Path() + "/prog/KLV_Main/KLV_Save"))
    for (const auto& E : fs::directory_iterator(Dir.Path() + "/prog/KLV_Main/KLV_Save"))
      if (E.path().extension() != ".kws") Kept.push_back(E.path().filename().string());
  EXPECT_TRUE(Kept.empty()) << "nothing changed, nothing written: " << Kept.front();

  Type(Ed, "<h1>");
  Type(Untitled, "draft!");
  Main->AutoSaveDocuments();
  EXPECT_EQ(CopyText(A), "<h1><p>saved");
  EXPECT_EQ(CopyText(Untitled->GetDocumentName()), "draft!");
  EXPECT_EQ(fs::path(*klv::platform::NativePath(AutoSaveName(A))).parent_path(),
            Dir.Path() + "/prog/KLV_Main/KLV_Save");
  std::vector<std::string> SiteFiles;
  for (const auto& E : fs::directory_iterator(Dir.Path() + "/site")) SiteFiles.push_back(E.path().filename().string());
  EXPECT_EQ(SiteFiles, std::vector<std::string>{"index.html"}) << "nothing beside the user's file";

  // Only documents changed since their copy are written: a copy removed behind the store's
  // back stays away until its document changes again.
  fs::remove(*klv::platform::NativePath(AutoSaveName(A)));
  Main->AutoSaveDocuments();
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(AutoSaveName(A)))) << "rewritten without a change";
  Type(Ed, "<!-- -->");
  Main->AutoSaveDocuments();
  EXPECT_EQ(CopyText(A), "<!-- --><h1><p>saved");

  Main->ProgramFolderWritable = false;  // a data folder that cannot be written: no copies at all
  Type(Ed, "x");
  Main->AutoSaveDocuments();
  EXPECT_EQ(CopyText(A), "<!-- --><h1><p>saved");
}

// The timer's tick writes a big document's copy in steps between the window's messages:
// the previous copy stands until the last step puts the new one in place, the same bytes a
// tick at once writes; an edit between steps drops the unfinished copy, and the next tick
// writes the new text.
TEST_F(SafeTest, TheTimersTickWritesACopyInStepsThatAnEditBetweenThemBeginsAgain) {
  std::string Text;
  for (int I = 0; I < 2000; ++I) Text += "<p>line " + std::to_string(I) + "</p>\r\n";
  const std::string A = File("big.html", Text);
  TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
  ASSERT_TRUE(Ed);
  Ed->seEditor->GetLines()->SetSavePiece(1000);  // many steps from a small document
  Main->AutoSaveStepBytes = 1000;
  Type(Ed, "1");
  Main->AutoSaveDocuments();  // at once
  const std::string Copy = *klv::platform::NativePath(AutoSaveName(A));
  const std::string AtOnce = klv::testing::ReadFileBytes(Copy);
  ASSERT_EQ(CopyText(A), "1" + Text);

  auto Steps = [&](int Count) {
    for (int I = 0; I < Count && Main->tmAutoSaveStep->GetEnabled(); ++I) Main->tmAutoSaveStepTimer(nullptr);
  };
  // The same text, as if changed since the copy: the timer's tick begins a copy in steps.
  ++Ed->ChangeStamp;
  Main->tmAutoSaveTimer(nullptr);
  ASSERT_TRUE(Main->tmAutoSaveStep && Main->tmAutoSaveStep->GetEnabled());
  Steps(3);
  EXPECT_TRUE(Main->tmAutoSaveStep->GetEnabled()) << "more than three steps";
  EXPECT_EQ(klv::testing::ReadFileBytes(Copy), AtOnce) << "the old copy stands meanwhile";
  Steps(1000);
  EXPECT_FALSE(Main->tmAutoSaveStep->GetEnabled());
  EXPECT_EQ(klv::testing::ReadFileBytes(Copy), AtOnce) << "in steps as at once";

  // An edit between steps: the copy begins again from the new text at once (the old one
  // standing meanwhile), not at the next tick.
  Type(Ed, "3");
  Main->tmAutoSaveTimer(nullptr);
  Steps(2);
  Type(Ed, "4");
  Steps(1);
  EXPECT_TRUE(Main->tmAutoSaveStep->GetEnabled());
  EXPECT_EQ(klv::testing::ReadFileBytes(Copy), AtOnce);
  Steps(1000);
  EXPECT_FALSE(Main->tmAutoSaveStep->GetEnabled());
  EXPECT_EQ(CopyText(A), "431" + Text) << "finished from the new text without another tick";
  // A small document is written whole by the tick itself: no step a key could overtake.
  Ed->seEditor->GetLines()->SetSavePiece(1 << 20);
  Main->AutoSaveStepBytes = 1 << 20;
  Type(Ed, "2");
  Main->tmAutoSaveTimer(nullptr);
  EXPECT_FALSE(Main->tmAutoSaveStep->GetEnabled());
  EXPECT_EQ(CopyText(A), "2431" + Text);
  Main->AutoSaveStepBytes = 1000;
  Ed->seEditor->GetLines()->SetSavePiece(1000);

  // Begun by the timer and ended by the last tick (the end of the session): written at once.
  Type(Ed, "5");
  Main->tmAutoSaveTimer(nullptr);
  Steps(1);
  Main->AutoSaveDocuments();
  EXPECT_EQ(CopyText(A), "52431" + Text);
  Steps(1);  // nothing left to write: the steps stop
  EXPECT_FALSE(Main->tmAutoSaveStep->GetEnabled());
}

TEST_F(SafeTest, AfterACrashTheNoticeListsTheDocumentsAndTheirTextsComeBackModified) {
  const std::string A = File("index.html", "<p>saved");
  const std::string Gone = File("gone.html", "gone");
  TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
  TfmEditor* G = Main->OpenDocument(false, Gone, 0, false, "");
  Main->OpenDocument(false, "", 0, false, "");
  TfmEditor* Untitled = Main->OpenDocument(false, "", 0, false, "");  // number 2
  ASSERT_TRUE(Ed && G && Untitled);
  const std::string UntitledKey = Untitled->GetDocumentName();
  Type(Ed, "changed-");
  Type(G, "lost-");
  Type(Untitled, "draft 2");
  Main->AutoSaveDocuments();
  StopMain();  // killed
  ASSERT_TRUE(Registry.Restart());
  fs::remove(Gone);

  StartMain();
  std::vector<std::string> Listed;
  TApplicationEvents Watch(nullptr);
  Watch.OnIdle = [&](TObject*, bool& Done) {
    Done = false;  // come back until the notice shows
    for (int32_t I = 0; I < Screen->GetFormCount(); ++I)
      if (auto* N = dynamic_cast<TfmFilesRestore*>(Screen->GetForms(I)); N && N->GetVisible() && Listed.empty()) {
        for (int32_t J = 0; J < N->lbRestoreFiles->GetItems()->GetCount(); ++J)
          Listed.push_back(N->lbRestoreFiles->GetItems()->Get(J));
        N->SetModalResult(mrOk);
      }
  };
  Main->RestoreAfterCrash();
  std::vector<std::string> Want = {A, Gone, UntitledKey};
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Listed, Want);

  TfmEditor* RA = Main->FindEditorByName(A);
  ASSERT_TRUE(RA);
  EXPECT_EQ(RA->seEditor->GetAllText(), "changed-<p>saved");
  EXPECT_TRUE(RA->seEditor->GetModified());
  TfmEditor* RU = Main->FindEditorByName(UntitledKey);
  ASSERT_TRUE(RU) << "the untitled document keeps its number";
  EXPECT_EQ(RU->seEditor->GetAllText(), "draft 2");
  // The document whose file is gone comes back untitled, its text kept.
  bool FoundLost = false;
  for (int32_t I = 0; I < Main->EditorCount(); ++I)
    FoundLost |= Main->IsUntitled(Main->Editors(I)->GetDocumentName()) &&
                 Main->Editors(I)->seEditor->GetAllText() == "lost-gone";
  EXPECT_TRUE(FoundLost);

  // The first tick after recovery keeps a copy of every restored document, and drops the
  // copy of the file that is gone (its text lives on in the untitled document's copy).
  Main->AutoSaveDocuments();
  EXPECT_EQ(CopyText(A), "changed-<p>saved");
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(AutoSaveName(Gone))));
  // What is typed into a restored document afterwards reaches the next tick's copy, as it
  // would the copy of any other document.
  Type(RA, "again-");
  Main->AutoSaveDocuments();
  EXPECT_EQ(CopyText(A), "again-changed-<p>saved") << "a restored document's later changes are copied";
  // A normal end deletes every copy and the list.
  Main->DeleteAutoSaveFiles();
  EXPECT_TRUE(fs::is_empty(Dir.Path() + "/prog/KLV_Main/KLV_Save"));
}

// The message boxes shown, and the answer to questions.
std::vector<std::string> gBoxes;
int gQuestionAnswer = IDNO;
UINT gLastBoxType = 0;
int RecordBox(const char* Text, const char*, UINT Type) {
  gBoxes.push_back(Text);
  gLastBoxType = Type;
  return (Type & MB_YESNO) == MB_YESNO ? gQuestionAnswer : IDOK;
}
bool BoxSaid(const std::string& Words) {
  return std::any_of(gBoxes.begin(), gBoxes.end(),
                     [&](const std::string& B) { return B.find(Cp1251(Words.c_str())) != std::string::npos; });
}

// Closes the restore notice when it shows, and keeps the documents it listed.
class TNoticeWatch {
 public:
  TNoticeWatch() {
    FWatch.OnIdle = [this](TObject*, bool& Done) {
      Done = false;
      for (int32_t I = 0; I < Screen->GetFormCount(); ++I)
        if (auto* N = dynamic_cast<TfmFilesRestore*>(Screen->GetForms(I)); N && N->GetVisible()) {
          for (int32_t J = 0; J < N->lbRestoreFiles->GetItems()->GetCount(); ++J)
            Listed.push_back(N->lbRestoreFiles->GetItems()->Get(J));
          N->SetModalResult(mrOk);
        }
    };
  }
  std::vector<std::string> Listed;

 private:
  TApplicationEvents FWatch{nullptr};
};

// Killed right after Ctrl+S, the older text must never come back over the saved file.
TEST_F(SafeTest, CtrlSRetiresTheCopyAndAStartNeverLoadsACopyOlderThanItsFileUnasked) {
  const std::string A = ChangedAndCopied("a.txt", "", "AAAA");
  TfmEditor* Ed = Main->FindEditorByName(A);
  ASSERT_TRUE(Ed);
  ASSERT_EQ(CopyText(A), "AAAA");
  const std::string CopyPath = AutoSaveName(A);
  const std::string OlderCopy = klv::testing::ReadFileBytes(*klv::platform::NativePath(CopyPath));
  Ed->seEditor->SetSelStart(4);
  Ed->seEditor->SetSelText("BBBB");
  Main->SaveDocument(Ed, false);
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(CopyPath))) << "the copy outlived the save";
  StopMain();  // killed at once
  ASSERT_TRUE(Registry.Restart());
  EXPECT_TRUE(
      TAutoSaveStore(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\AutoSave", AutoSaveFolder()).ReadEntries().empty())
      << "the save left its copy listed";

  // Even a copy left behind (as by a save killed between its write and the copy's
  // deletion) never comes back unasked: the question says the file is the newer, and its
  // ready answer (No) keeps the file.
  std::ofstream(*klv::platform::NativePath(CopyPath), std::ios::binary) << OlderCopy;
  fs::last_write_time(*klv::platform::NativePath(CopyPath), fs::last_write_time(A) - std::chrono::seconds(5));
  gBoxes.clear();
  gQuestionAnswer = IDNO;
  test::SetMessageBoxAnswer(RecordBox);
  StartMain();
  TNoticeWatch Notice;
  Main->RestoreAfterCrash();
  EXPECT_TRUE(Notice.Listed.empty());
  ASSERT_EQ(Main->EditorCount(), 1) << "the set reopens the saved document";
  EXPECT_EQ(Main->Editors(0)->seEditor->GetAllText(), "AAAABBBB") << "the older copy came back";
  EXPECT_FALSE(Main->Editors(0)->seEditor->GetModified());
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_TRUE(BoxSaid("Файл новее резервной копии")) << gBoxes[0];
  EXPECT_EQ(gLastBoxType & MB_DEFMASK, UINT(MB_DEFBUTTON2)) << "No is the ready answer where the file is newer";
  Main->AutoSaveDocuments();  // the first tick removes what the recovery took over
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(CopyPath)));
  EXPECT_EQ(klv::testing::ReadFileBytes(A), "AAAABBBB");
}

// The file was changed by another program after the document read it, and the document
// was changed too: the user is asked, told which is newer, and only a Yes loads the copy.
TEST_F(SafeTest, WhereTheFileAndTheCopyBothChangedTheUserChoosesToldWhichIsNewer) {
  const std::string A = File("a.txt", "read");
  fs::last_write_time(A, fs::file_time_type::clock::now() - std::chrono::seconds(100));
  TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
  ASSERT_TRUE(Ed);
  Type(Ed, "mine-");
  Main->AutoSaveDocuments();
  StopMain();  // killed
  // Another program wrote the file before the copy's time.
  File("a.txt", "theirs");
  fs::last_write_time(A, fs::file_time_type::clock::now() - std::chrono::seconds(50));

  for (const int Answer : {IDNO, IDYES}) {
    gBoxes.clear();
    gQuestionAnswer = Answer;
    test::SetMessageBoxAnswer(RecordBox);
    StartMain();
    TNoticeWatch Notice;
    Main->RestoreAfterCrash();
    ASSERT_EQ(gBoxes.size(), 1u) << Answer;
    EXPECT_TRUE(BoxSaid("Резервная копия новее файла")) << gBoxes[0];
    EXPECT_NE(gBoxes[0].find(A), std::string::npos);
    if (Answer == IDNO) {
      // The set still reopens the document, from its file as it is now.
      ASSERT_EQ(Main->EditorCount(), 1);
      EXPECT_EQ(Main->Editors(0)->seEditor->GetAllText(), "theirs");
      EXPECT_FALSE(Main->Editors(0)->seEditor->GetModified());
      StopMain();  // and again: asked again, since nothing was decided for good
      continue;
    }
    EXPECT_EQ(Notice.Listed, std::vector<std::string>{A});
    TfmEditor* R = Main->FindEditorByName(A);
    ASSERT_TRUE(R);
    EXPECT_EQ(R->seEditor->GetAllText(), "mine-read");
    EXPECT_TRUE(R->seEditor->GetModified());
  }
  EXPECT_EQ(klv::testing::ReadFileBytes(A), "theirs") << "nothing written by the recovery";
}

// After a crash the file was touched, appended to or replaced (another program, a
// checkout, a sync): the copy is newer than nothing, yet holds text the file lacks. It is
// offered with the question, the file said to be the newer; only the user's answer decides.
TEST_F(SafeTest, AFileChangedAfterACrashNeverCostsTheUnsavedTextTheUserChooses) {
  const struct {
    const char* Name;
    std::function<void(const std::string&)> Change;
    std::string FileAfter;
  } Cases[] = {
      {"touched", [](const std::string&) {}, "read"},
      {"appended to", [](const std::string& P) { std::ofstream(P, std::ios::binary | std::ios::app) << "+more"; },
       "read+more"},
      {"replaced", [](const std::string& P) { std::ofstream(P, std::ios::binary | std::ios::trunc) << "checked out"; },
       "checked out"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string A = File("a.txt", "read");
    fs::last_write_time(A, fs::file_time_type::clock::now() - std::chrono::seconds(100));
    TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
    ASSERT_TRUE(Ed);
    Type(Ed, "mine-");
    Main->AutoSaveDocuments();
    StopMain();  // killed
    C.Change(A);
    fs::last_write_time(A, fs::file_time_type::clock::now() + std::chrono::seconds(2));  // after the copy
    for (const int Answer : {IDNO, IDYES}) {
      gBoxes.clear();
      gQuestionAnswer = Answer;
      test::SetMessageBoxAnswer(RecordBox);
      StartMain();
      TNoticeWatch Notice;
      Main->RestoreAfterCrash();
      ASSERT_EQ(gBoxes.size(), 1u) << Answer;
      EXPECT_TRUE(BoxSaid("Файл новее резервной копии")) << gBoxes[0];
      EXPECT_NE(gBoxes[0].find(A), std::string::npos) << gBoxes[0];
      TfmEditor* R = Main->FindEditorByName(A);
      ASSERT_TRUE(R) << Answer;
      if (Answer == IDNO) {
        EXPECT_EQ(R->seEditor->GetAllText(), C.FileAfter);
        EXPECT_FALSE(R->seEditor->GetModified());
        StopMain();  // killed before a tick: nothing chosen for good, asked again
        continue;
      }
      EXPECT_EQ(Notice.Listed, std::vector<std::string>{A});
      EXPECT_EQ(R->seEditor->GetAllText(), "mine-read");
      EXPECT_TRUE(R->seEditor->GetModified());
    }
    EXPECT_EQ(klv::testing::ReadFileBytes(A), C.FileAfter) << "nothing written by the recovery";
    // The copy goes once chosen: the next tick writes the restored document's own.
    Main->AutoSaveDocuments();
    EXPECT_EQ(CopyText(A), "mine-read");
    Main->DeleteAutoSaveFiles();
    StopMain();
    ASSERT_TRUE(Registry.Restart());
    StartMain();
  }
}

// Whatever lies in a copy's place, the file's own bytes change only by a copy that proves
// itself whole: one that starts like a copy and fails is set aside and said; one without a
// header opens apart, as an untitled document, when the user wants it.
TEST_F(SafeTest, OnlyAVerifiedCopyIsEverSavedOverItsFile) {
  const std::string A = File("a.txt", "saved text");
  struct stat St {};
  ASSERT_EQ(stat(A.c_str(), &St), 0);
  TAutoSaveHeader H;
  H.DocumentKey = A;
  H.HasStamp = true;
  H.FileSize = St.st_size;
  H.FileModifiedNs = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  H.Owner = "crashed 1 1 :0";
  const std::string Whole = FormatAutoSaveCopy(H, "typed-saved text");
  const std::string Header = FormatAutoSaveHeader(H);
  std::string Random(1 << 20, '\0');
  uint64_t X = 88172645463325252ull;
  for (char& B : Random) {
    X ^= X << 13, X ^= X >> 7, X ^= X << 17;
    B = char(X);
  }
  enum TWant { Loaded, Damaged, Apart };
  struct TCase {
    std::string Name, Bytes;
    TWant Want;
  };
  std::vector<TCase> Cases = {{"intact", Whole, Loaded},
                              {"header only", Header, Damaged},
                              {"random bytes", Random, Apart},
                              {"empty", "", Damaged},
                              {"headerless old-format text", "old text", Apart}};
  for (size_t N = 1; N < Header.size(); ++N)
    Cases.push_back({"cut at " + std::to_string(N), Header.substr(0, N), Damaged});
  const std::string Folder = AutoSaveFolder();
  const std::string CopyPath = Folder + "/" + AutoSaveOwnedCopyName(A, AutoSaveOwnerTag(H.Owner));
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    StopMain();
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    std::ofstream(CopyPath, std::ios::binary) << C.Bytes;
    HKEY K = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\AutoSave", &K), ERROR_SUCCESS);
    RegSetValueEx(K, CopyPath.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(A.c_str()), DWORD(A.size() + 1));
    RegCloseKey(K);
    gBoxes.clear();
    gQuestionAnswer = IDYES;  // the user wants whatever is offered
    test::SetMessageBoxAnswer(RecordBox);
    StartMain();
    {
      TNoticeWatch Notice;
      Main->RestoreAfterCrash();
    }
    EXPECT_EQ(BoxSaid("Резервные копии повреждены"), C.Want == Damaged);
    EXPECT_EQ(BoxSaid("Резервные копии без описания"), C.Want == Apart);
    if (C.Want == Damaged) EXPECT_TRUE(fs::exists(CopyPath + ".damaged")) << "set aside for the user";
    TfmEditor* Own = Main->FindEditorByName(A);
    if (C.Want == Apart) {
      // Beside the file's own document, as the file is: an untitled one with the text.
      ASSERT_TRUE(Own);
      EXPECT_EQ(Own->seEditor->GetAllText(), "saved text");
      int Untitled = 0;
      for (TfmEditor* E : Main->EditorsInTabOrder())
        if (Main->IsUntitled(E->GetDocumentName()) && E->seEditor->GetModified()) ++Untitled;
      EXPECT_EQ(Untitled, 1);
    }
    if (!Own) Own = Main->OpenDocument(false, A, 0, false, "");
    ASSERT_TRUE(Own);
    Main->SaveDocument(Own, false);  // Ctrl+S on the file's document
    EXPECT_EQ(klv::testing::ReadFileBytes(A), C.Want == Loaded ? "typed-saved text" : "saved text");
    std::ofstream(A, std::ios::binary | std::ios::trunc) << "saved text";
    const struct timespec Times[2] = {St.st_atim, St.st_mtim};  // as the copy's description has it
    ASSERT_EQ(utimensat(AT_FDCWD, A.c_str(), Times, 0), 0);
    Main->DeleteAutoSaveFiles();
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\AutoSave");
  }
}

// Links planted at the paths of the program's own files (the copies, the session, the
// registry file) are replaced by the writes, never written through: the user's file they
// name keeps its bytes and mode through ticks, a save and an exit.
TEST_F(SafeTest, TheProgramsOwnFilesAreNeverWrittenThroughALink) {
  const std::string A = File("a.txt", "saved a"), B = File("b.txt", "saved b");
  TfmEditor* EA = Main->OpenDocument(false, A, 0, false, "");
  TfmEditor* EB = Main->OpenDocument(false, B, 0, false, "");
  ASSERT_TRUE(EA && EB);
  Type(EA, "a1-");
  Type(EB, "b1-");
  Main->AutoSaveDocuments();
  const std::string Victim = File("victim.txt", "the user's text");
  ASSERT_EQ(chmod(Victim.c_str(), 0644), 0);
  const std::vector<std::string> Own = {*klv::platform::NativePath(AutoSaveName(A)),
                                        *klv::platform::NativePath(AutoSaveName(B)),
                                        *klv::platform::NativePath(AutoSaveFolder()) + "/session." +
                                            AutoSaveOwnerTag("run-" + std::to_string(Runs) + " 1 1 :0") + ".kws",
                                        Registry.Path() + "/HKEY_CURRENT_USER.reg"};
  for (const std::string& P : Own) {
    ASSERT_TRUE(fs::exists(P)) << P;
    fs::remove(P);
    fs::create_symlink(Victim, P);
  }
  auto VictimIntact = [&](const char* When) {
    struct stat St {};
    ASSERT_EQ(stat(Victim.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 07777, 0644u) << When;
    EXPECT_EQ(klv::testing::ReadFileBytes(Victim), "the user's text") << When;
  };
  // Ticks: both copies written again, the session (the selections moved), a new copy listed
  // in the registry.
  Type(EA, "a2-");
  Type(EB, "b2-");
  TfmEditor* EC = Main->OpenDocument(false, File("c.txt", "saved c"), 0, false, "");
  ASSERT_TRUE(EC);
  Type(EC, "c1-");
  Main->AutoSaveDocuments();
  Main->AutoSaveDocuments();
  VictimIntact("after the ticks");
  for (size_t I = 0; I < 3; ++I) EXPECT_FALSE(fs::is_symlink(Own[I])) << Own[I] << " still a link";
  EXPECT_EQ(CopyText(A), "a2-a1-saved a");
  Main->SaveDocument(EA, false);
  VictimIntact("after a save");
  Main->DeleteAutoSaveFiles();  // the exit's own deletions and registry writes
  ASSERT_TRUE(Registry.Restart());
  VictimIntact("after the exit");
  EXPECT_FALSE(fs::is_symlink(Own[3])) << "the registry file is written by rename over the link";
}

TEST_F(SafeTest, ADamagedCopyIsReportedAndNeverLoaded) {
  const std::string A = ChangedAndCopied("a.txt", "saved text", "typed-");
  const std::string CopyPath = *klv::platform::NativePath(AutoSaveName(A));
  StopMain();
  std::ofstream(CopyPath, std::ios::binary | std::ios::trunc) << "";  // emptied
  gBoxes.clear();
  test::SetMessageBoxAnswer(RecordBox);
  StartMain();
  TNoticeWatch Notice;
  Main->RestoreAfterCrash();
  EXPECT_TRUE(BoxSaid("Резервные копии повреждены")) << (gBoxes.empty() ? "" : gBoxes[0]);
  EXPECT_TRUE(Notice.Listed.empty());
  // The set reopens the document from its file; the damaged copy's bytes never reach it.
  ASSERT_EQ(Main->EditorCount(), 1);
  EXPECT_EQ(Main->Editors(0)->seEditor->GetAllText(), "saved text");
  EXPECT_FALSE(Main->Editors(0)->seEditor->GetModified());
  EXPECT_TRUE(fs::exists(CopyPath + ".damaged")) << "kept for the user";
  Main->AutoSaveDocuments();
  Main->DeleteAutoSaveFiles();
  EXPECT_TRUE(fs::exists(CopyPath + ".damaged")) << "never deleted by the program";
  EXPECT_EQ(klv::testing::ReadFileBytes(A), "saved text");
}

TEST_F(SafeTest, AFailedTickIsSaidOnceAndTriedAgain) {
  const std::string A = File("a.txt", "saved");
  TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
  ASSERT_TRUE(Ed);
  gBoxes.clear();
  test::SetMessageBoxAnswer(RecordBox);
  {
    klv::classlib::TSaveFaultScope Full(
        [](klv::classlib::TSaveStep S, size_t&) { return S == klv::classlib::TSaveStep::WriteTemporary ? ENOSPC : 0; });
    for (const char* Text : {"a", "b", "c"}) {
      Type(Ed, Text);
      Main->AutoSaveDocuments();
    }
  }
  ASSERT_EQ(gBoxes.size(), 1u) << "said once, not at every tick";
  EXPECT_TRUE(BoxSaid("Не удается записать резервные копии")) << gBoxes[0];
  EXPECT_NE(gBoxes[0].find(A), std::string::npos);
  EXPECT_TRUE(Main->AutoSaveFailureTold);
  Main->AutoSaveDocuments();  // the disk has room again
  EXPECT_EQ(CopyText(A), "cbasaved");
  EXPECT_FALSE(Main->AutoSaveFailureTold);
  {
    klv::classlib::TSaveFaultScope Full(
        [](klv::classlib::TSaveStep S, size_t&) { return S == klv::classlib::TSaveStep::WriteTemporary ? ENOSPC : 0; });
    Type(Ed, "d");
    Main->AutoSaveDocuments();
  }
  EXPECT_EQ(gBoxes.size(), 2u) << "a new failure after a good tick is said again";
}

TEST_F(SafeTest, BackupsTakeTheFilesModeAndTheDataFoldersArePrivate) {
  const std::string A = File("private.txt", "secret");
  chmod(A.c_str(), 0600);
  std::ofstream(A + ".bkp") << "an older backup";
  chmod((A + ".bkp").c_str(), 0644);
  const std::string B = File("shared.txt", "open");
  chmod(B.c_str(), 0664);
  Main->AppOptions.SaveBKP = true;
  for (const std::string& P : {A, B}) {
    TfmEditor* Ed = Main->OpenDocument(false, P, 0, false, "");
    ASSERT_TRUE(Ed);
    Type(Ed, "x");
    Main->SaveDocument(Ed, false);
  }
  struct stat St {};
  ASSERT_EQ(stat((A + ".bkp").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u) << "an existing wider backup";
  EXPECT_EQ(klv::testing::ReadFileBytes(A + ".bkp"), "secret");
  ASSERT_EQ(stat((B + ".bkp").c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0664u) << "a new backup";

  const std::string Set = WorkingSetsFolder() + "/Mine.wg";
  ASSERT_TRUE(Main->SaveWorkingSet(Set, true));
  ASSERT_EQ(stat(klv::platform::NativePath(Set)->c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u) << "a working set";

  const std::string Data = Dir.Path() + "/prog/KLV_Main";
  fs::create_directories(Data + "/WG");
  for (const std::string& F : {Dir.Path() + "/prog", Data, Data + "/WG"}) chmod(F.c_str(), 0755);
  EnsureDataFolder(true);
  for (const std::string& F : {Dir.Path() + "/prog", Data, Data + "/WG"}) {
    ASSERT_EQ(stat(F.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u) << F;
  }
}

// Five documents open, two changed, one untitled, when the program is killed: the next
// start restores the changed texts and reopens the others of the set, in their order, with
// the active one and the caret places; the recent files survive too.
TEST_F(SafeTest, AfterACrashTheWholeWorkingSetComesBack) {
  const std::string A = File("a.html", "aaaa"), B = File("b.html", "bbbb"), C = File("c.html", "cccc"),
                    D = File("d.html", "dddd"), E = File("e.html", "eeee");
  TfmEditor* EE = Main->OpenDocument(false, E, 0, false, "");
  ASSERT_TRUE(EE);
  EE->Close();  // closed: a recent file
  Pump();
  TfmEditor* EA = Main->OpenDocument(false, A, 0, false, "");
  TfmEditor* EB = Main->OpenDocument(false, B, 0, false, "");
  TfmEditor* EU = Main->OpenDocument(false, "", 0, false, "");
  TfmEditor* EC = Main->OpenDocument(false, C, 0, false, "");
  TfmEditor* ED = Main->OpenDocument(false, D, 0, false, "");
  ASSERT_TRUE(EA && EB && EU && EC && ED);
  Type(EA, "A-");
  Type(EB, "B-");
  Type(EU, "draft");
  EC->seEditor->SetSelStart(3);
  EC->seEditor->SetSelLength(0);
  Main->ActivateEditor(C, false);
  Pump();
  const std::string UntitledKey = EU->GetDocumentName();
  Main->AutoSaveDocuments();
  StopMain();  // killed
  ASSERT_TRUE(Registry.Restart());

  StartMain();
  Main->LoadRecentFiles();
  EXPECT_NE(std::find(Main->RecentFiles.begin(), Main->RecentFiles.end(), E), Main->RecentFiles.end())
      << "the recent files were lost with the crash";
  TNoticeWatch Notice;
  Main->RestoreAfterCrash();
  Pump();
  std::vector<std::string> Want = {A, B, UntitledKey};
  std::sort(Want.begin(), Want.end());
  EXPECT_EQ(Notice.Listed, Want) << "the notice lists the changed ones";
  std::vector<std::string> Tabs;
  for (int32_t I = 0; I < Main->lbFilesList->GetItems()->GetCount(); ++I)
    Tabs.push_back(Main->lbFilesList->GetItems()->Get(I));
  EXPECT_EQ(Tabs, (std::vector<std::string>{A, B, UntitledKey, C, D}));
  ASSERT_TRUE(Main->FindEditorByName(A) && Main->FindEditorByName(UntitledKey) && Main->FindEditorByName(D));
  EXPECT_EQ(Main->FindEditorByName(A)->seEditor->GetAllText(), "A-aaaa");
  EXPECT_TRUE(Main->FindEditorByName(A)->seEditor->GetModified());
  EXPECT_EQ(Main->FindEditorByName(UntitledKey)->seEditor->GetAllText(), "draft");
  EXPECT_FALSE(Main->FindEditorByName(D)->seEditor->GetModified());
  ASSERT_TRUE(Main->ActiveEditor());
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), C);
  EXPECT_EQ(Main->FindEditorByName(C)->seEditor->GetSelStart(), 3);
}

// A damaged settings file is set aside with the list of copies in it: the user is told the
// settings were reset, and the copies are found and offered all the same.
TEST_F(SafeTest, ADamagedSettingsFileIsToldAndTheCopiesAreStillRecovered) {
  const std::string A = ChangedAndCopied("a.txt", "saved", "typed-");
  StopMain();
  ASSERT_TRUE(Registry.Restart());
  const std::string RegFile = Registry.Path() + "/HKEY_CURRENT_USER.reg";
  ASSERT_TRUE(fs::exists(RegFile));
  std::ofstream(RegFile, std::ios::binary | std::ios::trunc) << "\x01garbage";
  gBoxes.clear();
  test::SetMessageBoxAnswer(RecordBox);
  StartMain();
  RegKeyExists("Software\\Varmund\\KLV");  // the start reads its settings
  TNoticeWatch Notice;
  Main->RestoreAfterCrash();
  EXPECT_TRUE(BoxSaid("настройки сброшены")) << (gBoxes.empty() ? "no message" : gBoxes[0]);
  EXPECT_EQ(Notice.Listed, std::vector<std::string>{A});
  TfmEditor* R = Main->FindEditorByName(A);
  ASSERT_TRUE(R);
  EXPECT_EQ(R->seEditor->GetAllText(), "typed-saved");
  EXPECT_TRUE(fs::exists(RegFile + ".damaged")) << "set aside, not emptied";
}

TEST_F(SafeTest, WorkingSetsKeepPathsAndSelectionsAndLeaveUntitledOut) {
  const std::string A = File("a.html", "0123456789");
  const std::string Bar = File("odd|name.txt", "abcdef");
  TfmEditor* EA = Main->OpenDocument(false, A, 0, false, "");
  TfmEditor* EB = Main->OpenDocument(false, Bar, 0, false, "");
  Main->OpenDocument(false, "", 0, false, "");
  ASSERT_TRUE(EA && EB);
  EA->seEditor->SetSelStart(3);
  EA->seEditor->SetSelLength(4);
  EB->seEditor->SetSelStart(1);
  EB->seEditor->SetSelLength(0);
  const std::string Set = WorkingSetsFolder() + "/Test.wg";
  ASSERT_TRUE(Main->SaveWorkingSet(Set, true));
  const std::string Text = klv::testing::ReadFileBytes(*klv::platform::NativePath(Set));
  EXPECT_NE(Text.find(A + "|3|4|"), std::string::npos) << Text;
  EXPECT_NE(Text.find(Bar + "|1|0|"), std::string::npos) << Text;
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 2) << "the untitled document is left out";

  TStringList Names;
  WriteFilesToOpen("unused");  // (the registry is not the set list)
  std::ofstream(*klv::platform::NativePath(LastWorkingSetFile())) << "";
  ListWorkingSets(&Names);
  ASSERT_EQ(Names.GetCount(), 1);
  EXPECT_EQ(Names.Get(0), "Test") << "the last working set is not listed";

  for (int32_t I = Main->EditorCount() - 1; I >= 0; --I) Main->Editors(I)->seEditor->SetModified(false);
  Main->LoadWorkingSet(Set);
  Pump();
  ASSERT_EQ(Main->EditorCount(), 2);
  TfmEditor* LA = Main->FindEditorByName(A);
  TfmEditor* LB = Main->FindEditorByName(Bar);
  ASSERT_TRUE(LA && LB);
  EXPECT_EQ(LA->seEditor->GetSelStart(), 3);
  EXPECT_EQ(LA->seEditor->GetSelLength(), 4);
  EXPECT_EQ(LB->seEditor->GetSelStart(), 1);
}

// A set comes back with its tabs in the order they stood and the document that was in
// front in front again; a set of an older version (front to back, no mark) brings its
// first document to the front.
TEST_F(SafeTest, WorkingSetsReopenTheTabOrderAndTheFrontDocument) {
  const std::string A = File("a.html", "a"), B = File("b.html", "b"), C = File("c.html", "c");
  for (const std::string& F : {A, B, C}) ASSERT_TRUE(Main->OpenDocument(false, F, 0, false, ""));
  Main->ActivateEditor(B, false);
  Pump();
  auto Tabs = [&] {
    std::vector<std::string> T;
    for (int32_t I = 0; I < Main->lbFilesList->GetItems()->GetCount(); ++I)
      T.push_back(Main->lbFilesList->GetItems()->Get(I));
    return T;
  };
  auto Front = [&] { return Main->ActiveEditor() ? Main->ActiveEditor()->GetDocumentName() : std::string(); };
  ASSERT_EQ(Tabs(), (std::vector<std::string>{A, B, C}));
  ASSERT_EQ(Front(), B);
  const std::string Set = WorkingSetsFolder() + "/Order.wg";
  ASSERT_TRUE(Main->SaveWorkingSet(Set, true));
  const std::string Text = klv::testing::ReadFileBytes(*klv::platform::NativePath(Set));
  EXPECT_LT(Text.find(A + "|"), Text.find(B + "|")) << Text;
  EXPECT_LT(Text.find(B + "|"), Text.find(C + "|")) << Text;

  const struct {
    const char* Name;
    std::string FileText;  // empty: the set just saved
    std::vector<std::string> WantTabs;
    std::string WantFront;
  } Cases[] = {
      {"saved by this version", "", {A, B, C}, B},
      {"older version, front to back", C + "|0|0\r\n" + A + "|0|0\r\n" + B + "|0|0\r\n", {C, A, B}, C},
      {"marked line with its encoding", A + "|0|0\r\n" + C + "|0|0|bytes|active\r\n", {A, C}, C},
      {"the front document's file is gone", A + "|0|0\r\n" + B + "|0|0\r\n/gone/x.html|0|0|active\r\n", {A, B}, B},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (!Case.FileText.empty()) std::ofstream(*klv::platform::NativePath(Set), std::ios::binary) << Case.FileText;
    Main->LoadWorkingSet(Set);
    Pump();
    EXPECT_EQ(Tabs(), Case.WantTabs);
    EXPECT_EQ(Front(), Case.WantFront);
  }
}

// "日本_index.php": its 8-bit name escapes what Windows-1251 lacks, and that name opens,
// saves, comes from a second copy and goes into a working set as the same file.
TEST_F(SafeTest, ANameOutsideWindows1251OpensSavesAndTravelsThroughHandOffsAndSets) {
  const std::string Native = File("日本_index.php", "<?php\n");
  const std::string Name = *klv::platform::PathFromNative(Native);
  const std::string Site = *klv::platform::PathFromNative(Dir.Path() + "/site");
  EXPECT_EQ(HandOffPaths(Site, {klv::platform::FileNameTo1251("日本_index.php")}), std::vector<std::string>{Name});
  SendMessage(Main->Handle(), WM_FILESTOOPEN, 0, reinterpret_cast<LPARAM>(Name.c_str()));
  Pump();
  TfmEditor* E = Main->FindEditorByName(Name);
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->GetCaption(), "??_index.php") << "a '?' for each character the code page lacks";
  Type(E, "x");
  Main->SaveDocument(E, false);
  EXPECT_TRUE(E->LastSaveSucceeded);
  EXPECT_EQ(klv::testing::ReadFileBytes(Native), "x<?php\n");

  const std::string Set = WorkingSetsFolder() + "/Names.wg";
  ASSERT_TRUE(Main->SaveWorkingSet(Set, true));
  E->Close();
  Pump();
  ASSERT_EQ(Main->FindEditorByName(Name), nullptr);
  Main->LoadWorkingSet(Set);
  Pump();
  TfmEditor* Again = Main->FindEditorByName(Name);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->seEditor->GetLines()->Get(0), "x<?php");
}

// A file of ASCII alone reads the same in every encoding: the set keeps the one its
// document was saved in, and gives it back whatever the locale is at the next load.
TEST_F(SafeTest, AWorkingSetKeepsTheEncodingOfAnAsciiFile) {
  const char* Old = std::getenv("LC_ALL");
  const std::string Kept = Old ? Old : "";
  const std::string A = File("plain.php", "<?php\n");
  setenv("LC_ALL", "C.utf8", 1);
  TfmEditor* E = Main->OpenDocument(false, A, 0, false, "");
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->FileEncoding, klv::platform::TTextFileEncoding::Utf8);
  const std::string Set = WorkingSetsFolder() + "/Enc.wg";
  ASSERT_TRUE(Main->SaveWorkingSet(Set, true));
  EXPECT_NE(klv::testing::ReadFileBytes(*klv::platform::NativePath(Set)).find(A + "|0|0|utf8\r\n"), std::string::npos);
  setenv("LC_ALL", "C", 1);
  Main->LoadWorkingSet(Set);
  Pump();
  TfmEditor* Again = Main->FindEditorByName(A);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(Again->FileEncoding, klv::platform::TTextFileEncoding::Utf8) << "the set's, not the 8-bit locale's";
  if (Old)
    setenv("LC_ALL", Kept.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST_F(SafeTest, OnlyUntitledDocumentsLeftDeleteTheLastWorkingSet) {
  fs::create_directories(*klv::platform::NativePath(WorkingSetsFolder()));
  std::ofstream(*klv::platform::NativePath(LastWorkingSetFile())) << "/old|0|0\r\n";
  Main->OpenDocument(false, "", 0, false, "");
  EXPECT_FALSE(Main->SaveWorkingSet(LastWorkingSetFile(), true));
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(LastWorkingSetFile())));
}

}  // namespace

namespace {

// The end of the session (here a lost display; SIGTERM and SIGHUP arrive as the same
// message, see the end-to-end test) makes a last tick: the changed document's copy is
// written and listed, and nothing is deleted.
TEST_F(SafeTest, TheSessionsEndMakesALastTickKeepingTheCopies) {
  const std::string A = File("a.html", "saved");
  TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
  ASSERT_TRUE(Ed);
  Type(Ed, "unsaved-");
  {
    TFilesToOpen Listener(Main->Handle());  // watches the session's end
    // As the display layer announces a lost display: at once, on the window thread.
    SendMessage(klv::platform::SessionEndWindow(), WM_ENDSESSION, TRUE, klv::platform::kSessionEndDisplayLost);
  }
  EXPECT_EQ(CopyText(A), "unsaved-saved");
  ASSERT_TRUE(Registry.Restart());  // what the next start reads
  const auto Entries =
      TAutoSaveStore(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\AutoSave", AutoSaveFolder()).ReadEntries();
  ASSERT_EQ(Entries.size(), 1u);
  EXPECT_EQ(Entries[0].DocumentKey, A);
}

// A copy that cannot be written at the end of the session asks nothing (a message box
// would hold the end until the desktop's last resort): the previous copy stays listed with
// its text, and the failure goes to stderr. A tick of the timer still asks (above).
TEST_F(SafeTest, TheSessionsEndAsksNothingWhenACopyFailsAndKeepsThePreviousOne) {
  const std::string A = File("a.html", "saved");
  TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
  ASSERT_TRUE(Ed);
  Type(Ed, "first-");
  Main->AutoSaveDocuments();
  ASSERT_EQ(CopyText(A), "first-saved");
  Type(Ed, "second-");
  gBoxes.clear();
  test::SetMessageBoxAnswer(RecordBox);
  ::testing::internal::CaptureStderr();
  {
    klv::classlib::TSaveFaultScope Full(
        [](klv::classlib::TSaveStep S, size_t&) { return S == klv::classlib::TSaveStep::WriteTemporary ? ENOSPC : 0; });
    TFilesToOpen Listener(Main->Handle());
    SendMessage(klv::platform::SessionEndWindow(), WM_ENDSESSION, TRUE, klv::platform::kSessionEndDisplayLost);
  }
  const std::string Said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(gBoxes, std::vector<std::string>{}) << "nothing asked at the end";
  EXPECT_NE(Said.find("a.html"), std::string::npos) << Said;
  EXPECT_EQ(CopyText(A), "first-saved") << "the previous copy is kept";
  ASSERT_TRUE(Registry.Restart());
  const auto Entries =
      TAutoSaveStore(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\AutoSave", AutoSaveFolder()).ReadEntries();
  ASSERT_EQ(Entries.size(), 1u);
  EXPECT_EQ(Entries[0].DocumentKey, A);
}

// A private runtime folder and display for one test of the single-instance hand-off; the
// environment is given back however the test ends.
class TInstanceEnvironment {
 public:
  TInstanceEnvironment(const char* Folder, const char* Display) : FRuntime(Folder) {
    chmod(FRuntime.Path().c_str(), 0700);
    for (auto& [Name, Old] : FOld)
      if (const char* V = std::getenv(Name)) Old = V;
    setenv("XDG_RUNTIME_DIR", FRuntime.Path().c_str(), 1);
    setenv("DISPLAY", Display, 1);
  }
  ~TInstanceEnvironment() {
    for (const auto& [Name, Old] : FOld) Old ? setenv(Name, Old->c_str(), 1) : unsetenv(Name);
  }
  TInstanceEnvironment(const TInstanceEnvironment&) = delete;
  TInstanceEnvironment& operator=(const TInstanceEnvironment&) = delete;

 private:
  klv::testing::TempFolder FRuntime;
  std::pair<const char*, std::optional<std::string>> FOld[2] = {{"XDG_RUNTIME_DIR", {}}, {"DISPLAY", {}}};
};

// With the lock held by a copy that no longer listens (it hangs, or is shutting down), a
// second copy gives up after five seconds and leaves its paths for the next start.
TEST_F(SafeTest, WithNoLiveFirstCopyTheSecondQueuesItsPathsAndEnds) {
  klv::testing::TempFolder Runtime("safe-rt");
  chmod(Runtime.Path().c_str(), 0700);
  const char* OldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const char* OldDisplay = std::getenv("DISPLAY");
  const std::string SavedRuntime = OldRuntime ? OldRuntime : "", SavedDisplay = OldDisplay ? OldDisplay : "";
  setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
  setenv("DISPLAY", ":73", 1);
  std::string Error;
  const std::string Folder = klv::platform::InstanceFolder(Error);
  auto Hung = klv::platform::SingleInstance::Claim(Folder, klv::platform::InstanceKey(":73"), Error);
  ASSERT_TRUE(Hung && Hung->IsFirst()) << Error;
  Hung->StopServing();
  const std::string A = File("a.html", "a");
  const std::string Cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(Dir.Path() + "/site");
  SetProgramArguments({"kelvora", "a.html"});
  const bool RunOn = CheckSingleInstance();
  std::filesystem::current_path(Cwd);
  SetProgramArguments({});
  OldRuntime ? setenv("XDG_RUNTIME_DIR", SavedRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  OldDisplay ? setenv("DISPLAY", SavedDisplay.c_str(), 1) : unsetenv("DISPLAY");
  EXPECT_FALSE(RunOn) << "a second copy must end";
  EXPECT_EQ(TakeFileToOpen(), A) << "resolved in the second copy's folder and queued";

  // The hung copy is killed: its lock goes with it and the next start runs.
  Hung.reset();
  setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
  setenv("DISPLAY", ":73", 1);
  EXPECT_TRUE(CheckSingleInstance());
  OldRuntime ? setenv("XDG_RUNTIME_DIR", SavedRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  OldDisplay ? setenv("DISPLAY", SavedDisplay.c_str(), 1) : unsetenv("DISPLAY");
}

}  // namespace

namespace {

// Message boxes answered by the test: each text is recorded, the answer is the next one
// queued (IDOK when none).
std::vector<std::string> GAsked;
std::vector<int> GAnswers;
int RecordAndAnswer(const char* Text, const char*, UINT) {
  GAsked.push_back(Text);
  if (GAnswers.empty()) return IDOK;
  const int A = GAnswers.front();
  GAnswers.erase(GAnswers.begin());
  return A;
}

// Runs Act on the first visible form of class T once the modal loop idles.
template <class T>
class TOnDialog {
 public:
  explicit TOnDialog(std::function<void(T*)> Act) {
    FEvents.OnIdle = [this, Act](TObject*, bool& Done) {
      Done = false;
      for (int32_t I = 0; I < Screen->GetFormCount() && !FDone; ++I)
        if (auto* D = dynamic_cast<T*>(Screen->GetForms(I)); D && D->GetVisible()) {
          FDone = true;
          Act(D);
        }
    };
  }
  bool Done() const { return FDone; }

 private:
  TApplicationEvents FEvents{nullptr};
  bool FDone = false;
};

TEST_F(SafeTest, SavingASetByNameRefusesBadNamesAndAsksBeforeReplacing) {
  Main->OpenDocument(false, File("a.html", "a"), 0, false, "");
  GAsked.clear();
  test::SetMessageBoxAnswer(RecordAndAnswer);
  auto SaveAs = [&](const std::string& Name) {
    TOnDialog<TfmWGSave> Answer([&](TfmWGSave* D) {
      D->SetSetName(Name);
      D->SetModalResult(mrOk);
    });
    Main->kdSaveWGClick(nullptr);
    EXPECT_TRUE(Answer.Done());
  };
  SaveAs("bad.name");
  ASSERT_EQ(GAsked.size(), 1u);
  EXPECT_EQ(GAsked[0], Cp1251("Использовались неверные символы!"));
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(WorkingSetsFolder() + "/bad.name.wg")));

  SaveAs(Cp1251("Мой набор"));
  const std::string Set = *klv::platform::NativePath(WorkingSetsFolder() + "/" + Cp1251("Мой набор") + ".wg");
  ASSERT_TRUE(fs::exists(Set));
  const std::string Before = klv::testing::ReadFileBytes(Set);

  Main->Editors(0)->seEditor->SetSelStart(1);  // the set would change
  GAsked.clear();
  GAnswers = {IDCANCEL};
  SaveAs(Cp1251("Мой набор"));
  ASSERT_EQ(GAsked.size(), 1u);
  EXPECT_EQ(GAsked[0], Cp1251("Элемент с таким названием уже существует! Перезаписать?"));
  EXPECT_EQ(klv::testing::ReadFileBytes(Set), Before) << "replaced after Cancel";
  GAnswers = {IDOK};
  SaveAs(Cp1251("Мой набор"));
  EXPECT_NE(klv::testing::ReadFileBytes(Set), Before);
}

TEST_F(SafeTest, TheLoadDialogListsDeletesAndLoadsSets) {
  const std::string A = File("a.html", "aaa"), B = File("b.html", "bbbb");
  fs::create_directories(*klv::platform::NativePath(WorkingSetsFolder()));
  auto Write = [](const std::string& Name, const std::string& Text) {
    std::ofstream(*klv::platform::NativePath(WorkingSetsFolder() + "/" + Name + ".wg"), std::ios::binary) << Text;
  };
  Write("first", A + "|1|1\r\n");
  Write("second", B + "|2|2\r\n");
  Write(Cp1251("Последний рабочий набор"), A + "|0|0\r\n");
  test::SetMessageBoxAnswer(RecordAndAnswer);
  GAnswers = {IDOK};
  std::vector<std::string> Listed, AfterDelete;
  TOnDialog<TfmWGLoad> Act([&](TfmWGLoad* D) {
    for (int32_t I = 0; I < D->GetSets()->GetCount(); ++I) Listed.push_back(D->GetSets()->Get(I));
    D->btDelMacroClick(nullptr);  // the first, selected at creation
    for (int32_t I = 0; I < D->GetSets()->GetCount(); ++I) AfterDelete.push_back(D->GetSets()->Get(I));
    D->btCloseClick(nullptr);  // loads what is selected now
    D->SetModalResult(mrOk);
  });
  Main->kdLoadWGClick(nullptr);
  ASSERT_TRUE(Act.Done());
  EXPECT_EQ(Listed, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(AfterDelete, std::vector<std::string>{"second"});
  EXPECT_FALSE(fs::exists(*klv::platform::NativePath(WorkingSetsFolder() + "/first.wg")));
  ASSERT_EQ(Main->EditorCount(), 1);
  EXPECT_EQ(Main->Editors(0)->GetDocumentName(), B);
  EXPECT_EQ(Main->Editors(0)->seEditor->GetSelStart(), 2);
}

}  // namespace

namespace {

// The whole hand-off: a second copy's message over the socket reaches the listener
// thread, which sends the resolved path to the window; the file opens in the running copy.
TEST_F(SafeTest, ASecondCopysMessageOpensItsFileInTheRunningCopy) {
  const std::string Blank = File("my page.html", "<p>");
  const TInstanceEnvironment Environment("safe-rt2", ":74");
  ASSERT_TRUE(CheckSingleInstance()) << "this process is the first copy";
  {
    TFilesToOpen Listener(Main->Handle());
    std::atomic<bool> Sent{false};
    std::thread Second([&] {
      std::string E;
      auto S =
          klv::platform::SingleInstance::Claim(klv::platform::InstanceFolder(E), klv::platform::InstanceKey(":74"), E);
      Sent = S && !S->IsFirst() &&
             S->Send(klv::platform::HandOff{Dir.Path() + "/site", {"my", "page.html"}, 0}, klv::testing::kWaitMs);
    });
    EXPECT_TRUE(klv::testing::WaitUntil([&] {
      Pump();
      return Main->FindEditorByName(Blank) != nullptr;
    })) << "the handed file did not open";
    // The second copy is acknowledged as soon as its message was read.
    EXPECT_TRUE(klv::testing::WaitUntil([&] {
      Pump();
      return Sent.load();
    })) << "the second copy was not acknowledged";
    Second.join();
  }
}

// A running copy busy with its window (a message box up, a long task) answers a second
// copy at once: the second copy is acknowledged when its message is read, and the window
// opens the file when it next serves its messages.
TEST_F(SafeTest, ASecondCopyIsAnsweredAtOnceWhileTheWindowIsBusy) {
  const std::string Page = File("busy.html", "<p>");
  const TInstanceEnvironment Environment("safe-rt4", ":76");
  ASSERT_TRUE(CheckSingleInstance()) << "this process is the first copy";
  {
    TFilesToOpen Listener(Main->Handle());
    bool Sent = false;
    // The window thread serves nothing while the second copy waits for its answer.
    std::thread Second([&] {
      std::string E;
      auto S =
          klv::platform::SingleInstance::Claim(klv::platform::InstanceFolder(E), klv::platform::InstanceKey(":76"), E);
      Sent = S && !S->IsFirst() && S->Send(klv::platform::HandOff{Dir.Path() + "/site", {"busy.html"}, 0}, 3000);
    });
    Second.join();
    EXPECT_TRUE(Sent) << "the second copy was kept waiting for the busy window";
    EXPECT_TRUE(klv::testing::WaitUntil([&] {
      Pump();
      return Main->FindEditorByName(Page) != nullptr;
    })) << "the handed file did not open once the window was free";
  }
}

}  // namespace

namespace {

// Paths queued in FilesToOpen (by a second copy that found no live first copy, or held
// back during start-up) are taken by the listener once the window is ready, in order.
TEST_F(SafeTest, QueuedPathsAreOpenedOnceTheWindowIsReady) {
  const std::string A = File("a.html", "a"), B = File("b.html", "b");
  WriteFilesToOpen(A);
  WriteFilesToOpen(B);
  TFilesToOpen Listener(Main->Handle());
  EXPECT_TRUE(klv::testing::WaitUntil([&] {
    Pump();
    return Main->FindEditorByName(A) && Main->FindEditorByName(B);
  })) << "the queued paths were not opened";
  EXPECT_EQ(TakeFileToOpen(), "") << "the queue is empty";
}

}  // namespace

namespace {

// Sets LC_ALL for the life of the object, and puts back what it was.
class TLocale {
 public:
  explicit TLocale(const char* Locale) {
    if (const char* Old = std::getenv("LC_ALL")) FOld = Old;
    setenv("LC_ALL", Locale, 1);
  }
  ~TLocale() { FOld ? setenv("LC_ALL", FOld->c_str(), 1) : unsetenv("LC_ALL"); }
  TLocale(const TLocale&) = delete;
  TLocale& operator=(const TLocale&) = delete;

 private:
  std::optional<std::string> FOld;
};

// A document recovered after a crash is saved in the encoding its file had, not in the one
// the file on the disk (or the locale, for a file that is gone) would give it now: a UTF-8
// file with or without the mark comes back byte for byte, and an ASCII file typed into
// under a UTF-8 locale stays UTF-8 when the next start runs in an 8-bit one.
TEST_F(SafeTest, ARecoveredDocumentIsSavedInItsFilesEncoding) {
  const struct {
    const char* Why;
    std::string OnDisk;
    std::string Typed;  // Windows-1251, at the start; "" types a letter and takes it back
    bool FileGone;      // the file is gone at the start: the document comes back untitled
    std::string Saved;  // the file after the recovered document is saved
  } Cases[] = {
      {"UTF-8", "<?php echo \"Привет\"; ?>\n", "", true, "<?php echo \"Привет\"; ?>\n"},
      {"UTF-8 with the mark", "\xEF\xBB\xBF$lang['a'] = 'Анализ';\r\n", "", true,
       "\xEF\xBB\xBF$lang['a'] = 'Анализ';\r\n"},
      {"UTF-8 edited", "Привет\n", Cp1251("Жук "), true, "Жук Привет\n"},
      {"ASCII typed into under UTF-8", "<?php\n", Cp1251("Жук"), false, "Жук<?php\n"},
  };
  int N = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Why);
    const std::string F = File("doc" + std::to_string(++N) + ".php", C.OnDisk);
    {
      TLocale Utf8("C.utf8");
      TfmEditor* Ed = Main->OpenDocument(false, F, 0, false, "");
      ASSERT_TRUE(Ed);
      if (C.Typed.empty()) {
        Type(Ed, "x");
        Ed->seEditor->SetSelStart(0);
        Ed->seEditor->SetSelLength(1);
        Ed->seEditor->SetSelText("");
      } else {
        Type(Ed, C.Typed);
      }
      ASSERT_TRUE(Ed->seEditor->GetModified());
      Main->AutoSaveDocuments();
    }
    StopMain();  // killed
    ASSERT_TRUE(Registry.Restart());
    if (C.FileGone) fs::remove(F);
    TLocale EightBit("C");
    StartMain();
    TNoticeWatch Notice;
    Main->RestoreAfterCrash();
    TfmEditor* R = nullptr;
    for (int32_t I = 0; I < Main->EditorCount(); ++I)
      if (Main->Editors(I)->seEditor->GetModified()) R = Main->Editors(I);
    ASSERT_TRUE(R) << "nothing recovered";
    if (C.FileGone) {
      EXPECT_TRUE(Main->IsUntitled(R->GetDocumentName()));
      klv::editor::SaveTextFile(*R->seEditor->GetLines(), F, R->FileEncoding);  // as Save As writes it
    } else {
      Main->SaveDocument(R, false);
      EXPECT_TRUE(R->LastSaveSucceeded);
    }
    EXPECT_EQ(klv::testing::ReadFileBytes(F), C.Saved);
    Main->DeleteAutoSaveFiles();
    StopMain();
    StartMain();
  }
}

// A copy written before the encoding was kept still loads (the document then takes its
// file's encoding as read); one whose encoding field cannot be read loads its text and
// the start says which document will be saved in which encoding.
TEST_F(SafeTest, OlderCopiesStillLoadAndAnUnreadableEncodingIsTold) {
  const std::string Old = File("old.php", "Привет\n"), Odd = File("odd.php", "\xCF\xF0\xE8\n");
  for (const std::string& F : {Old, Odd})
    fs::last_write_time(F, fs::file_time_type::clock::now() - std::chrono::seconds(100));
  StopMain();
  auto WriteCopy = [&](const std::string& Key, const std::string& Field, const std::string& Text) {
    TAutoSaveHeader H;
    H.DocumentKey = Key;
    H.Owner = "run-1 1 1 :0";  // the run that crashed
    std::string Bytes = FormatAutoSaveHeader(H);
    if (!Field.empty()) Bytes.insert(Bytes.size() - 1, Field + "\n");
    Bytes += Text;
    klv::classlib::TChecksum Sum;
    Sum.Add(Bytes.data(), Bytes.size());
    Bytes += FormatAutoSaveTrailer(Text.size(), Sum.Value());
    fs::create_directories(*klv::platform::NativePath(AutoSaveFolder()));
    std::ofstream(*klv::platform::NativePath(AutoSaveName(Key)), std::ios::binary) << Bytes;
  };
  WriteCopy(Old, "", Cp1251("Жук Привет\n"));
  WriteCopy(Odd, "file-encoding 9", Cp1251("Жук При\n"));
  gBoxes.clear();
  test::SetMessageBoxAnswer(RecordBox);
  StartMain();
  TNoticeWatch Notice;
  Main->RestoreAfterCrash();
  EXPECT_EQ(Notice.Listed.size(), 2u);
  TfmEditor* RO = Main->FindEditorByName(Old);
  TfmEditor* RD = Main->FindEditorByName(Odd);
  ASSERT_TRUE(RO && RD);
  EXPECT_EQ(RO->seEditor->GetLines()->Get(0), Cp1251("Жук Привет"));
  EXPECT_EQ(RO->FileEncoding, klv::platform::TTextFileEncoding::Utf8) << "the file's, as read";
  EXPECT_EQ(RD->seEditor->GetLines()->Get(0), Cp1251("Жук При"));
  EXPECT_EQ(RD->FileEncoding, klv::platform::TTextFileEncoding::Bytes);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_TRUE(BoxSaid("Не удается прочитать кодировку файла")) << gBoxes[0];
  EXPECT_NE(gBoxes[0].find("odd.php (\"file-encoding 9\"): Windows-1251"), std::string::npos) << gBoxes[0];
  EXPECT_EQ(gBoxes[0].find("old.php"), std::string::npos) << "a copy without the field is no fault";
  Main->SaveDocument(RO, false);
  EXPECT_EQ(klv::testing::ReadFileBytes(Old), "Жук Привет\n");
}

}  // namespace

namespace {

// A second copy hands over files of which some cannot be opened (missing, a folder, a
// pipe): the running copy opens the others, says the rest in one message box, and the
// second copy has its answer without waiting for that box. A queued path that names no
// file is said the same way.
// Fifty entries that are there but cannot be opened (pipes: no files to read), in a
// working set and in the session of a crashed run: one notice names them all, and the
// file that can be opened opens.
TEST_F(SafeTest, EntriesThatCannotBeOpenedAreNamedInOneNotice) {
  const std::string A = File("a.html", "<p>");
  std::vector<std::string> Pipes;
  for (int I = 0; I < 50; ++I) {
    Pipes.push_back(Dir.Path() + "/site/pipe" + std::to_string(I) + ".html");
    ASSERT_EQ(::mkfifo(Pipes.back().c_str(), 0600), 0);
  }
  auto OneNoticeNamingAll = [&](const char* Words) {
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_TRUE(BoxSaid(Words)) << gBoxes[0];
    for (const std::string& P : Pipes) EXPECT_NE(gBoxes[0].find(P), std::string::npos) << P;
    ASSERT_TRUE(Main->FindEditorByName(A));
  };
  // A working set.
  std::string Set;
  for (const std::string& P : Pipes) Set += P + "|0|0\r\n";
  Set += A + "|0|0\r\n";
  fs::create_directories(*klv::platform::NativePath(WorkingSetsFolder()));
  const std::string SetFile = WorkingSetsFolder() + "/Pipes.wg";
  std::ofstream(*klv::platform::NativePath(SetFile), std::ios::binary) << Set;
  gBoxes.clear();
  test::SetMessageBoxAnswer(RecordBox);
  Main->LoadWorkingSet(SetFile);
  OneNoticeNamingAll("Не удается открыть файлы рабочего набора");
  // The session of a crashed run.
  std::vector<TSessionDocument> Session;
  for (const std::string& P : Pipes) Session.push_back({P, false, 0, 0});
  Session.push_back({A, true, 0, 0});
  std::string Message;
  TAutoSaveStore Crashed(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\AutoSave", AutoSaveFolder(), "crashed 1 1 :0");
  ASSERT_TRUE(Crashed.WriteSession(Session, Message)) << Message;
  StopMain();
  gBoxes.clear();
  StartMain();
  Main->RestoreAfterCrash();
  OneNoticeNamingAll("Не удается открыть файлы, открытые до сбоя");
}

TEST_F(SafeTest, HandedOverFilesThatCannotBeOpenedAreSaidInOneMessageBox) {
  const std::string A = File("a.html", "<p>");
  const std::string Site = Dir.Path() + "/site";
  fs::create_directories(Site + "/sub");
  ASSERT_EQ(::mkfifo((Site + "/pipe.html").c_str(), 0600), 0);
  EXPECT_EQ(HandOffPaths(Site, {"a.html", "pipe.html"}), std::vector<std::string>{A}) << "a pipe is no file to open";
  EXPECT_EQ(HandOffPaths(Site, {"a.html", "pipe.html"}, true), std::vector<std::string>{Site + "/pipe.html"});
  const TInstanceEnvironment Environment("safe-rt3", ":75");
  gBoxes.clear();
  test::SetMessageBoxAnswer(RecordBox);
  ASSERT_TRUE(CheckSingleInstance()) << "this process is the first copy";
  {
    TFilesToOpen Listener(Main->Handle());
    std::atomic<bool> Sent{false};
    std::thread Second([&] {
      std::string E;
      auto S =
          klv::platform::SingleInstance::Claim(klv::platform::InstanceFolder(E), klv::platform::InstanceKey(":75"), E);
      Sent = S && !S->IsFirst() &&
             S->Send(klv::platform::HandOff{Site, {"missing.html", "a.html", "sub", "pipe.html"}, 0},
                     klv::testing::kWaitMs);
    });
    EXPECT_TRUE(klv::testing::WaitUntil([&] {
      Pump();
      return Sent.load() && !gBoxes.empty();
    })) << "no answer, or nothing said";
    Second.join();
    ASSERT_EQ(gBoxes.size(), 1u) << "one message box for all of them";
    EXPECT_TRUE(BoxSaid("Не удается открыть файлы")) << gBoxes[0];
    for (const char* Name : {"/site/missing.html", "/site/sub", "/site/pipe.html"})
      EXPECT_NE(gBoxes[0].find(Name), std::string::npos) << Name << " in " << gBoxes[0];
    EXPECT_EQ(gBoxes[0].find("a.html"), std::string::npos) << gBoxes[0];
    EXPECT_NE(Main->FindEditorByName(A), nullptr) << "the file that could be opened was opened";
    EXPECT_EQ(Main->EditorCount(), 1);

    // A queued path (from a copy that found no live first copy) that names no file.
    gBoxes.clear();
    const std::string Gone =
        *klv::platform::PathFromNative(Site) + "/" + klv::platform::FileNameTo1251("日本_gone.php");
    WriteFilesToOpen(Gone);
    EXPECT_TRUE(klv::testing::WaitUntil([&] {
      Pump();
      return !gBoxes.empty();
    })) << "the queued path that opens nothing was not said";
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_NE(gBoxes[0].find("??_gone.php"), std::string::npos) << "shown as a person reads it: " << gBoxes[0];
  }
}

}  // namespace

namespace {

// A working set whose encoding field this version cannot read (written by a later one, or
// damaged): the file still opens, as its file says, and the user is told.
TEST_F(SafeTest, AWorkingSetsUnreadableEncodingIsToldAndTheFileStillOpens) {
  const std::string A = File("a.php", "Привет\n"), B = File("b.php", "<?php\n");
  const std::string Set = WorkingSetsFolder() + "/Later.wg";
  fs::create_directories(*klv::platform::NativePath(WorkingSetsFolder()));
  std::ofstream(*klv::platform::NativePath(Set), std::ios::binary) << A + "|1|0|utf16\r\n" + B + "|0|0|utf8\r\n";
  gBoxes.clear();
  test::SetMessageBoxAnswer(RecordBox);
  Main->LoadWorkingSet(Set);
  Pump();
  TfmEditor* EA = Main->FindEditorByName(A);
  ASSERT_NE(EA, nullptr) << "the path was read whole";
  EXPECT_EQ(EA->seEditor->GetSelStart(), 1);
  EXPECT_EQ(EA->FileEncoding, klv::platform::TTextFileEncoding::Utf8) << "as the file says";
  ASSERT_NE(Main->FindEditorByName(B), nullptr);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_TRUE(BoxSaid("Не удается прочитать кодировку файла")) << gBoxes[0];
  EXPECT_NE(gBoxes[0].find("a.php (\"utf16\"): UTF-8"), std::string::npos) << gBoxes[0];
  EXPECT_EQ(gBoxes[0].find("b.php"), std::string::npos) << gBoxes[0];
}

}  // namespace

namespace {

// A document without a copy comes back from the kept session with its file's encoding too:
// an ASCII file opened under a UTF-8 locale stays UTF-8 when the next start runs in an
// 8-bit one (its file alone cannot tell).
TEST_F(SafeTest, TheKeptSessionGivesAnAsciiFileItsEncodingBack) {
  const std::string A = File("plain.php", "<?php\n");
  {
    TLocale Utf8("C.utf8");
    TfmEditor* Ed = Main->OpenDocument(false, A, 0, false, "");
    ASSERT_TRUE(Ed);
    ASSERT_EQ(Ed->FileEncoding, klv::platform::TTextFileEncoding::Utf8);
    Main->AutoSaveDocuments();  // the session, no copy
  }
  StopMain();
  ASSERT_TRUE(Registry.Restart());
  TLocale EightBit("C");
  StartMain();
  Main->RestoreAfterCrash();
  TfmEditor* Again = Main->FindEditorByName(A);
  ASSERT_NE(Again, nullptr) << "the session reopens it";
  EXPECT_FALSE(Again->seEditor->GetModified());
  EXPECT_EQ(Again->FileEncoding, klv::platform::TTextFileEncoding::Utf8) << "the session's, not the 8-bit locale's";
}

}  // namespace

namespace {

// The restore notice names a recovered document whose name Windows-1251 cannot write as a
// person reads it, and the text comes back into that very file's document.
TEST_F(SafeTest, TheRestoreNoticeShowsANameOutsideTheCodePageWithReplacements) {
  const std::string Native = File("日本_index.php", "<?php\n");
  const std::string Name = *klv::platform::PathFromNative(Native);
  TfmEditor* Ed = Main->OpenDocument(false, Name, 0, false, "");
  ASSERT_TRUE(Ed);
  Type(Ed, "x");
  Main->AutoSaveDocuments();
  StopMain();
  ASSERT_TRUE(Registry.Restart());
  StartMain();
  TNoticeWatch Notice;
  Main->RestoreAfterCrash();
  ASSERT_EQ(Notice.Listed.size(), 1u);
  EXPECT_EQ(Notice.Listed[0], *klv::platform::PathFromNative(Dir.Path() + "/site") + "/??_index.php");
  TfmEditor* R = Main->FindEditorByName(Name);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->seEditor->GetLines()->Get(0), "x<?php");
}

}  // namespace

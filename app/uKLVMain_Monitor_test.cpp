// The main window's questions about documents changed outside: deleted, changed, renamed,
// renamed onto; our own saves asking nothing; changes seen while active asked at the next
// activation; lost changes making every document be looked at again; the question before
// saving over a file changed since it was read.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/DirMonitor.h"
#include "app/uEditor.h"
#include "app/uKLVMain.h"
#include "classlib/Forms.h"
#include "classlib/Threads.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "platform/win32_user.h"

namespace {

using klv::platform::Cp1251;

std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

void WriteFile(const std::string& Path, const std::string& Text) { std::ofstream(Path, std::ios::binary) << Text; }

// The answers the message boxes get, in order, and the texts they showed.
struct TPrompts {
  std::vector<std::string> Texts;
  std::vector<int> Answers;
};
TPrompts* gPrompts = nullptr;

int Answer(const char* Text, const char*, UINT) {
  gPrompts->Texts.push_back(Text);
  const size_t N = gPrompts->Texts.size();
  return N <= gPrompts->Answers.size() ? gPrompts->Answers[N - 1] : IDCANCEL;
}

class MonitorPromptTest : public testing::Test {
 protected:
  void SetUp() override {
    gPrompts = &Prompts;
    klv::platform::test::SetMessageBoxAnswer(&Answer);
    Main = std::make_unique<TfmKLVMain>(nullptr);
    WriteFile(Doc, "one");
    WriteFile(Other, "other");
    ASSERT_NE(Main->OpenDocument(false, Doc, 0, false, ""), nullptr);
    ASSERT_NE(Main->OpenDocument(false, Other, 0, false, ""), nullptr);
    ASSERT_TRUE(Main->DirMonitor && Main->DirMonitor->GetActive());
    Main->SetAppActive(false);
  }
  void TearDown() override {
    Main->DeactivateDirMonitor();
    Main.reset();
    klv::platform::test::SetMessageBoxAnswer(nullptr);
    gPrompts = nullptr;
  }
  // Runs the window thread's calls until Count questions were asked (or the time is up).
  bool WaitForPrompts(size_t Count) {
    return klv::testing::WaitUntil([&] {
      klv::classlib::CheckSynchronize(5);
      Application->ProcessMessages();
      return Prompts.Texts.size() >= Count;
    });
  }
  // Something another program did to the second document: once its question came, what
  // came before it has been seen too.
  void ChangeOtherAndWait(size_t Count) {
    WriteFile(Other, "changed " + std::to_string(Count));
    ASSERT_TRUE(WaitForPrompts(Count));
    EXPECT_EQ(Prompts.Texts.back(), Modified(Other));
  }
  TfmEditor* Editor(const std::string& Key) const { return Main->FindEditorByName(Key); }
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

  TPrompts Prompts;
  klv::testing::TempFolder FFolder{"monitor-prompts"};
  const std::string Root = FFolder.Path();
  const std::string Doc = Root + "/index.html", Other = Root + "/other.css";
  std::unique_ptr<TfmKLVMain> Main;
};

TEST_F(MonitorPromptTest, AChangedFileIsReloadedOnOkAndLeftModifiedOnCancel) {
  Prompts.Answers = {IDOK, IDCANCEL};
  WriteFile(Doc, "two");
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Prompts.Texts[0], Modified(Doc));
  EXPECT_EQ(Editor(Doc)->seEditor->GetText(), "two");

  WriteFile(Doc, "three");
  ASSERT_TRUE(WaitForPrompts(2));
  EXPECT_EQ(Prompts.Texts[1], Modified(Doc));
  EXPECT_EQ(Editor(Doc)->seEditor->GetText(), "two");
  EXPECT_TRUE(Editor(Doc)->seEditor->GetModified());  // closing it later asks to save
  ChangeOtherAndWait(3);                               // and the same state is not asked again
}

TEST_F(MonitorPromptTest, ADeletedFileIsWrittenBackOnOk) {
  Prompts.Answers = {IDOK};
  ASSERT_EQ(unlink(Doc.c_str()), 0);
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Prompts.Texts[0], Removed(Doc));
  EXPECT_EQ(ReadFile(Doc), "one");
  ChangeOtherAndWait(2);  // our own save of it asked nothing
}

TEST_F(MonitorPromptTest, ARenamedFileIsSavedUnderItsOldNameOrOpenedUnderItsNewOne) {
  const std::string New = Root + "/renamed.html";
  Prompts.Answers = {IDOK};
  ASSERT_EQ(std::rename(Doc.c_str(), New.c_str()), 0);
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Prompts.Texts[0], Renamed(Doc, New));
  EXPECT_EQ(ReadFile(Doc), "one");

  // Cancel, then load the text from the new file: the window now holds the new file.
  Prompts.Answers = {IDOK, IDCANCEL, IDOK};
  ASSERT_EQ(unlink(New.c_str()), 0);
  ASSERT_EQ(std::rename(Doc.c_str(), New.c_str()), 0);
  ASSERT_TRUE(WaitForPrompts(3));
  EXPECT_EQ(Prompts.Texts[2], Cp1251("Загрузить текст из нового файла \"") + New + "\"?");
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return Editor(Doc) == nullptr;
  }));
  ASSERT_NE(Editor(New), nullptr);
  EXPECT_EQ(Editor(New)->seEditor->GetText(), "one");
}

TEST_F(MonitorPromptTest, AnotherEditorsRenameOntoADocumentIsAChange) {
  WriteFile(Root + "/.index.html.swp", "from another editor");
  ASSERT_EQ(std::rename((Root + "/.index.html.swp").c_str(), Doc.c_str()), 0);
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Prompts.Texts, std::vector<std::string>{Modified(Doc)});
}

TEST_F(MonitorPromptTest, OurOwnSavesAskNothing) {
  TfmEditor* E = Editor(Doc);
  E->seEditor->SetText("saved here");
  E->seEditor->SetModified(true);
  Main->SaveDocument(E, false);
  ASSERT_TRUE(E->LastSaveSucceeded);
  EXPECT_EQ(ReadFile(Doc), "saved here");
  ChangeOtherAndWait(1);
  EXPECT_EQ(Prompts.Texts.size(), 1u);
}

TEST_F(MonitorPromptTest, AChangeSeenWhileActiveIsAskedAtTheNextActivation) {
  Main->SetAppActive(true);
  WriteFile(Doc, "two");
  ASSERT_TRUE(klv::testing::WaitUntil([&] {
    klv::classlib::CheckSynchronize(5);
    return !Main->ExternalChanges.empty();
  }));
  klv::classlib::CheckSynchronize(0);
  EXPECT_TRUE(Prompts.Texts.empty());
  Main->SetAppActive(false);
  Main->SetAppActive(true);
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Prompts.Texts[0], Modified(Doc));
}

TEST_F(MonitorPromptTest, LostChangesMakeEveryDocumentBeLookedAtAgain) {
  Main->DirMonitor->SetActive(false);  // the change below is never reported
  WriteFile(Doc, "unseen");
  Main->DirMonitorOverflow(Main->DirMonitor);
  ASSERT_TRUE(WaitForPrompts(1));
  EXPECT_EQ(Prompts.Texts, std::vector<std::string>{Modified(Doc)});
}

TEST_F(MonitorPromptTest, SavingOverAFileChangedSinceItWasReadAsksFirst) {
  TfmEditor* E = Editor(Doc);
  EXPECT_TRUE(Main->ConfirmSaveOverChanged(E));  // unchanged: no question
  EXPECT_TRUE(Prompts.Texts.empty());
  Main->SetAppActive(true);  // the monitor's own question waits
  WriteFile(Doc, "theirs");
  Prompts.Answers = {IDCANCEL};
  EXPECT_FALSE(Main->ConfirmSaveOverChanged(E));
  ASSERT_EQ(Prompts.Texts.size(), 1u);
  EXPECT_NE(Prompts.Texts[0].find(Doc), std::string::npos);
  EXPECT_EQ(ReadFile(Doc), "theirs");
}

}  // namespace

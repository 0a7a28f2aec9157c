// A program killed (SIGKILL) at every step that touches the disk while it saves a document,
// makes an auto-save tick, writes the last working set at shut-down or flushes the
// registry: the next start finds every file whole, the old text or the new one, and the
// newest complete text of each document in its file or its listed copy.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "app/services/AutoSaveStore.h"
#include "appbase/WorkingSetFile.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/SafeSave.h"
#include "platform/RegistryStore.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "platform/win32_kernel.h"
#include "platform/win32_registry.h"

namespace {

namespace fs = std::filesystem;
namespace test = klv::platform::test;

// Gives each test its own registry, its own folder and a shown main window. KillAtEachStep forks,
// so whatever a child does to the window and its documents is lost with it, while what it put on
// disk stays. The parent checks that disk state after each child and forks the next one from its
// own unchanged documents.
class FaultTest : public testing::Test {
 protected:
  // TearDown frees Main before the destructors of these members run, so the window never outlives
  // its registry or folder.
  klv::testing::PrivateRegistry Registry{"faults-reg"};
  klv::testing::TempFolder Dir{"faults"};
  TfmKLVMain* Main = nullptr;

  void SetUp() override {
    fs::create_directories(Dir.Path() + "/prog/KLV_Main");
    fs::create_directories(Dir.Path() + "/site");
    SetProgramFolderForTests(Dir.Path() + "/prog/");
    test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDNO; });
    Main = new TfmKLVMain(Application);
    Application->SetMainForm(Main);
    // The show handler is taken off before Show, and the start-up flags are set by hand above and
    // below.
    Main->OnShow = nullptr;
    Main->ProgramFolderWritable = true;
    Main->StartupComplete = true;
    Main->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    Main->StartupComplete = false;
    for (int32_t I = Main->EditorCount() - 1; I >= 0; --I) Main->Editors(I)->seEditor->SetModified(false);
    // Detached first, so that Application keeps no pointer to a freed window.
    Application->SetMainForm(nullptr);
    TObject::Free(Main);
    test::SetMessageBoxAnswer(nullptr);
    SetProgramFolderForTests("");
    test::ResetThreadWindows();
    Application->ProcessMessages();
    test::PumpMessages();
  }

  std::string Native(const std::string& Name) { return *klv::platform::NativePath(Name); }
  std::string Read(const std::string& Name) { return klv::testing::ReadFileBytes(Native(Name)); }
  TfmEditor* Open(const std::string& Name, const std::string& Text) {
    const std::string P = Dir.Path() + "/site/" + Name;
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // OpenDocument reads it.
    std::ofstream(P, std::ios::binary) << Text;
    return Main->OpenDocument(false, P, 0, false, "");
  }
  static void Replace(TfmEditor* E, const std::string& Text) {
    E->seEditor->SelectAll();
    E->seEditor->SetSelText(Text);
  }

  // Runs Action in a child that is killed at its N-th disk step, for N = 0, 1, ... until a
  // child runs to its end; Check then looks at what the next start would find.
  void KillAtEachStep(const std::function<void()>& Action, const std::function<void(int KilledAt)>& Check) {
    // Flushed before the first fork: otherwise values still waiting in memory would add steps that
    // are not the action's, and the RegistryReset below would lose them.
    ASSERT_TRUE(klv::platform::RegistryFlushAll());
    bool Finished = false;
    int KillAt = 0;
    // The disk is not put back between rounds: each child starts from what the last one left. The
    // limit of 200 ends a run whose action never finishes, and the check of Finished then fails.
    for (; !Finished && KillAt < 200; ++KillAt) {
      const pid_t Child = fork();
      ASSERT_GE(Child, 0);
      if (Child == 0) {
        int Step = 0;
        auto Count = [&] {
          // Compared before counting, so KillAt 0 dies at the first step and KillAt 3 lets three
          // steps pass and dies at the fourth. An action of three steps therefore finishes in the
          // round with KillAt 3.
          if (Step++ == KillAt) raise(SIGKILL);
        };
        // Both hooks are set after the fork, in the child only, and share one counter: file steps
        // and registry steps form a single sequence.
        klv::classlib::SetSafeSaveFaultHook([&](klv::classlib::TSaveStep, size_t&) {
          Count();
          return 0;
        });
        klv::platform::registry::SetWriteStepHookForTests([&](int) { Count(); });
        Action();
        // Registry changes the action left in memory are written here, so their steps are counted
        // and killed too.
        klv::platform::RegistryFlushAll();
        // Skips destructors and exit handlers, which would otherwise run in the child on the
        // folder and registry the parent still uses.
        _exit(0);
      }
      int Status = 0;
      ASSERT_EQ(waitpid(Child, &Status, 0), Child);
      Finished = WIFEXITED(Status);
      ASSERT_TRUE(Finished || (WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL)) << "died otherwise";
      klv::platform::RegistryReset();  // what the next start reads
      Check(KillAt);
    }
    EXPECT_TRUE(Finished);
    // The loop adds one more after the finishing round: an action without steps ends with KillAt
    // at 1, one with two steps at 3. At least two steps are needed to pass.
    EXPECT_GT(KillAt, 2) << "the action never reached the disk";
  }

  // The site folder's files, a killed save's own temporaries (dot names) left out.
  std::set<std::string> SiteFiles() {
    std::set<std::string> Out;
    for (const auto& E : fs::directory_iterator(Dir.Path() + "/site"))
      if (E.path().filename().string()[0] != '.') Out.insert(E.path().filename().string());
    return Out;
  }
};

TEST_F(FaultTest, ADocumentSaveKilledAtAnyStepLeavesTheOldTextOrTheNew) {
  // Different letters and lengths (50000 against 70003 bytes), so a cut or mixed file equals
  // neither.
  const std::string Old(50000, 'o'), New = std::string(70000, 'n') + "end";
  TfmEditor* Ed = Open("index.html", Old);
  ASSERT_TRUE(Ed);
  Replace(Ed, New);
  const std::string Path = Ed->FileName;
  // The parent's editor never saves, so every child has the same new text to write.
  KillAtEachStep([&] { Main->SaveDocument(Ed, false); },
                 [&](int At) {
                   const std::string Now = Read(Path);
                   EXPECT_TRUE(Now == Old || Now == New) << "torn: " << Now.size() << " bytes, killed at " << At;
                   EXPECT_EQ(SiteFiles(), std::set<std::string>{"index.html"}) << "killed at " << At;
                 });
  EXPECT_EQ(Read(Path), New);
}

TEST_F(FaultTest, AnAutoSaveTickKilledAtAnyStepKeepsTheNewestWholeTextListed) {
  TfmEditor* Ed = Open("a.html", "file text");
  ASSERT_TRUE(Ed);
  Replace(Ed, "first copy");
  // Made in the parent, so one whole copy is already listed before the first kill.
  Main->AutoSaveDocuments();
  Replace(Ed, std::string(60000, 's') + " second copy");
  const std::string Second = Ed->seEditor->GetAllText();
  const std::string Key = Ed->GetDocumentName();
  KillAtEachStep([&] { Main->AutoSaveDocuments(); },
                 [&](int At) {
                   // A new store reads the list from the registry, as a new start would, without
                   // the window's own store.
                   TAutoSaveStore After(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\AutoSave", AutoSaveFolder());
                   const auto Entries = After.ReadEntries();
                   ASSERT_EQ(Entries.size(), 1u) << "killed at " << At;
                   EXPECT_EQ(Entries[0].DocumentKey, Key);
                   // The copy's text, through its proof: a torn copy gives none.
                   TAutoSaveHeader Header;
                   std::string Copy, Why;
                   // The result is not looked at: a copy that fails its proof leaves Copy equal to
                   // neither text.
                   ParseAutoSaveCopy(Read(Entries[0].CopyPath), Header, Copy, Why);
                   EXPECT_TRUE(Copy == "first copy" || Copy == Second)
                       << "torn copy: " << Copy.size() << " bytes, killed at " << At;
                   EXPECT_EQ(Read(Key), "file text") << "the user's file is never touched";
                 });
}

TEST_F(FaultTest, TheShutDownWorkingSetKilledAtAnyStepIsTheOldSetOrTheNew) {
  TfmEditor* A = Open("a.html", "aaaa");
  ASSERT_TRUE(A);
  const std::string Set = LastWorkingSetFile();
  fs::create_directories(Native(WorkingSetsFolder()));
  // Names files that are not open here, so the old set cannot be taken for the new one.
  const std::string OldSet = FormatWorkingSet({{"/old/one.html", 1, 2}, {"/old/two.html", 3, 4}});
  std::ofstream(Native(Set), std::ios::binary) << OldSet;
  Open("b.html", "bbbb");
  std::string NewSet;
  KillAtEachStep([&] { Main->SaveWorkingSet(Set, true); },
                 [&](int At) {
                   const std::string Now = Read(Set);
                   // The new set is learned from the first read that differs from the old. Later
                   // reads must match it byte for byte, so a set cut in the middle would clash
                   // with the complete one from the finishing run.
                   if (NewSet.empty() && Now != OldSet) NewSet = Now;
                   EXPECT_TRUE(Now == OldSet || Now == NewSet) << "torn set, killed at " << At << ":\n" << Now;
                 });
  EXPECT_EQ(ParseWorkingSet(Read(Set)).size(), 2u);
}

TEST_F(FaultTest, ARegistryFlushKilledAtAnyStepKeepsAllOldValuesOrAllNew) {
  auto Write = [](int V) {
    HKEY K = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\Application", &K), ERROR_SUCCESS);
    // Three values set before a single flush: a flush that stored only some of them would show as
    // a mix such as 20, 10, 10.
    for (const char* Name : {"FontSize", "Indent", "AutoSaveInt"}) {
      const DWORD D = DWORD(V);
      RegSetValueEx(K, Name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&D), 4);
    }
    RegFlushKey(K);
    RegCloseKey(K);
  };
  auto ReadAll = [] {
    std::vector<DWORD> Out;
    HKEY K = nullptr;
    if (RegOpenKey(HKEY_CURRENT_USER, "Software\\Varmund\\KLV\\Application", &K) != ERROR_SUCCESS) return Out;
    for (const char* Name : {"FontSize", "Indent", "AutoSaveInt"}) {
      // Set again for each value, because the query overwrites Size.
      DWORD D = 0, Size = 4, Type = 0;
      // A missing value is left out, so the list comes back shorter than three and matches neither
      // expected list.
      if (RegQueryValueEx(K, Name, nullptr, &Type, reinterpret_cast<BYTE*>(&D), &Size) == ERROR_SUCCESS)
        Out.push_back(D);
    }
    RegCloseKey(K);
    return Out;
  };
  Write(10);
  KillAtEachStep([&] { Write(20); },
                 [&](int At) {
                   const auto Now = ReadAll();
                   // Round brackets matter: (3, 10) is three tens, while braces would make a list
                   // of 3 and 10.
                   EXPECT_TRUE(Now == std::vector<DWORD>(3, 10) || Now == std::vector<DWORD>(3, 20))
                       << "mixed or lost values, killed at " << At;
                 });
  EXPECT_EQ(ReadAll(), std::vector<DWORD>(3, 20));
}

}  // namespace

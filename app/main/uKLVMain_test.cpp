// The main window's life cycle on the headless backend, with a private registry and a
// scratch program folder: the orders of creation, settings, first showing, shut-down and
// destruction; the reference base built and freed; the write probe, first run and new
// version; the close rules; the application settings and the address list; the
// placement; the status line; the splash and the dialog base.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "aids/ManualsTree.h"
#include "app/parts/AppTestUtil.h"
#include "app/dialogs/uAbout.h"
#include "app/services/uConsts.h"
#include "appbase/uDialog.h"
#include "app/document/uEditor.h"
#include "app/services/uFilesAssociate.h"
#include "appbase/uFuncs.h"
#include "app/dialogs/uHelp.h"
#include "app/main/uKLVMain.h"
#include "app/parts/HostStatusBar.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/ComCtrls.h"
#include "classlib/Registry.h"
#include "docking/kdDockControl.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "shell/VxExplorerTree.h"
#include "editor/KlvAutoComplete.h"
#include "editor/KlvAutoCorrect.h"
#include "editor/KlvCompletionProposal.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "refbase/uBase.h"

namespace {

namespace test = klv::platform::test;
using klv::classlib::NativeFileName;
using klv::testing::PrivateRegistry;
using klv::testing::TempFolder;

using klv::app::testutil::Pump;

std::vector<std::string> Messages;  // message boxes shown, by text

int RecordMessage(const char* Text, const char*, UINT Type) {
  Messages.push_back(Text);
  return (Type & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
}

std::vector<std::string> Trace;

std::string Key(const char* Sub) { return std::string(KLVRegKey) + "\\" + Sub; }

bool KeyExists(const char* Sub) { return RegKeyExists(Key(Sub)); }

void WriteKey(const char* Sub, const std::function<void(TRegistry&)>& Fill) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(Key(Sub), true));
  Fill(Reg);
  Reg.CloseKey();
}

class MainWindow : public testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTests(Program.Path());
    Messages.clear();
    Trace.clear();
    test::SetMessageBoxAnswer(&RecordMessage);
    SetAppTraceSink([](std::string_view Step) { Trace.emplace_back(Step); });
  }
  void TearDown() override {
    Free();
    SetAppTraceSink(nullptr);
    SetReferenceMessagePump(nullptr);
    SetProgramFolderForTests("");
    test::SetMessageBoxAnswer(nullptr);
    test::ResetThreadWindows();
    test::PumpMessages();
  }

  // The window as the main block makes it: constructed, then its creation handler.
  TfmKLVMain* Create() {
    Form = new TfmKLVMain(Application);
    Application->SetMainForm(Form);
    Form->AfterConstruction();
    return Form;
  }
  void Show() {
    Form->Show();
    Pump();
    // The timers the first showing sets (the help pages of a first start) come too.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Pump();
  }
  // Closes as the user does; the application stays (no quit message for the test run).
  void Close() {
    Application->SetMainForm(nullptr);
    Form->Close();
    Application->SetMainForm(Form);
  }
  void Free() {
    if (!Form) return;
    Application->SetMainForm(nullptr);
    TObject::Free(Form);
    Form = nullptr;
  }
  // The steps traced from the first one named First on.
  std::vector<std::string> TraceFrom(const std::string& First) const {
    auto It = std::find(Trace.begin(), Trace.end(), First);
    return std::vector<std::string>(It, Trace.end());
  }

  PrivateRegistry Registry{"appmain-reg"};
  TempFolder Program{"appmain-prog"};
  TfmKLVMain* Form = nullptr;
};

// ---------------------------------------------------------------------------------------
// Orders.

const std::vector<std::string> kCreateOrder = {
    "FormCreate",
    "CheckProgramFolder",
    "EnsureDataFolder",
    "FirstRunOrNewVersion",
    "RegisterFilePropsExtension",
    "StoreAppVersion",
    "InitMainForm",
    "InitMainForm.Counters",
    "InitMainForm.ScreenAndClipboardChain",
    "InitMainForm.Explorer",
    "InitMainForm.DialogFilters",
    "InitMainForm.HookDockPanels",
    "InitMainForm.FilesToOpenThread",
    "InitMainForm.AutoComplete",
    "InitMainForm.HintText",
    "InitMainForm.CodeTemplates",
    "InitMainForm.BracketPairs",
    "InitMainForm.AcceptDroppedFiles",
    "LoadSettings",
    "LoadSettings.1 LoadAutoCorrect",
    "LoadSettings.2 LoadRecentFiles",
    "LoadSettings.3 LoadLayout",
    "LoadSettings.4 LoadPageSetup",
    "LoadSettings.5 LoadHighlighters",
    "LoadSettings.6 LoadApplicationSettings",
    "LoadSettings.7 LoadOptimizeLayout",
    "LoadSettings.8 RestackBottom",
    "InitMainForm.CodeExplorerThread",
    "BuildReferenceData",
    "CreateValueLists",
    "FillHTMLTags",
    "FillWMLTags",
    "FillAttributes",
    "FillAttrValues",
    "FillEvents",
    "FillPHPFunctions",
    "FillPHPVars",
    "FillCompileOptions",
    "FillDirectives",
    "FillASP",
    "FillSSI",
    "FillCSS",
    "FillCSSVals",
    "FillJS",
    "FillJSProps",
    "FillJSMethods",
    "FillPerlFuncs1",
    "FillPerlFuncs2",
    "FillPerlVars",
    "FillPerlKeywords",
    "FillPerlAPI",
    "FillVBSTypes",
    "FillVBS",
    "FillCurl",
    "FillVRML",
    "AddGlobalCompletionItems",
    "InitCompletion",
};

const std::vector<std::string> kShowOrder = {
    "FormShow",
    "OpenAtStartup",
    "OpenAtStartup.1 RestoreAfterCrash",
    "OpenAtStartup.2 CommandLine",
    "OpenAtStartup.3 LastWorkingSet",
    "OpenAtStartup.4 NewDocument",
    "FormShow.FactoryLayout",
    "FormShow.AutoSaveTimer",
    "FormShow.RefreshTabContainers",
    "FormShow.StartupComplete",
    // From a timer set at the first showing's end (the fixture's showing waits for it):
    // the help pages on a first start, the desktop's open-in entry on every start, both
    // written once the window is painted.
    "InstallHelpFiles",
    "OpenInVerb",
};

const std::vector<std::string> kCloseOrder = {
    "FormClose",
    "ShutdownMainForm",
    "Shutdown.1 LastWorkingSet",
    "Shutdown.2 CodeExplorerThread",
    "Shutdown.3 ScreenDC",
    "Shutdown.4 MacroHook",
    "Shutdown.5 ClipboardChain",
    "Shutdown.6 BigClipboardText",
    "Shutdown.7 Explorer",
    "Shutdown.8 DirMonitor",
    "Shutdown.9 AutoSaveTimer",
    "Shutdown.10 DeleteAutoSaveFiles",
    "Shutdown.11 RecentFiles",
    "Shutdown.12 ClipboardHistory",
    "Shutdown.13 CodePageConvertor",
    "SaveSettings",
    "SaveSettings.1 SaveOptimizeLayout",
    "SaveSettings.2 SaveMainFormPlacement",
    "SaveSettings.3 SaveRecentFiles",
    "SaveSettings.4 SaveLayout",
    "SaveSettings.5 SavePageSetup",
    "SaveSettings.6 SaveHighlighters",
    "SaveSettings.7 SaveApplicationSettings",
    "SaveSettings.8 SaveAutoCorrect",
    "FreeReferenceData",
    "FreePHPFunctions",
    "FreeHTMLTags",
    "FreeWMLTags",
    "FreePHPVars",
    "FreeAttributes",
    "FreeCompileOptions",
    "FreeDirectives",
    "FreeCSS",
    "FreeJS",
    "FreePerlFuncs",
    "FreePerlVars",
    "FreePerlKeywords",
    "FreePerlAPI",
    "FreeVBS",
    "FreeVRML",
    "FreeValueLists",
};

const std::vector<std::string> kDestroyOrder = {
    "FormDestroy",
    "FormDestroy.CompletionLists",
    "FormDestroy.FilesToOpenThread",
    "FormDestroy.AutoComplete",
};

TEST_F(MainWindow, RunsCreationShowingShutdownAndDestructionInTheirOrders) {
  Create();
  EXPECT_EQ(Trace, kCreateOrder);
  EXPECT_FALSE(Form->StartupComplete);

  Trace.clear();
  Show();
  EXPECT_EQ(Trace, kShowOrder);
  EXPECT_TRUE(Form->StartupComplete);

  Trace.clear();
  Close();
  EXPECT_EQ(Trace, kCloseOrder);

  Trace.clear();
  Free();
  EXPECT_EQ(Trace, kDestroyOrder);
}

// A first start writes the help pages after its first showing, from a timer set at its end
// (it comes after the window's painting); a window closed before the timer came writes them
// at its close, since the next start, no longer the first, would not. A later start writes
// none.
TEST_F(MainWindow, AFirstStartWritesTheHelpPagesAfterItsFirstShowingOrAtItsClose) {
  const std::string Index = HelpIndexFileIn(DataFolder());
  Create();
  Form->Show();
  EXPECT_FALSE(FileExists(Index)) << "not during the first showing";
  Trace.clear();
  Show();
  EXPECT_EQ(Trace, (std::vector<std::string>{"InstallHelpFiles", "OpenInVerb"}));
  EXPECT_TRUE(FileExists(Index));
  Close();
  Free();

  ASSERT_TRUE(DeleteFile(Index));
  Trace.clear();
  Create();
  Show();
  Close();
  EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "InstallHelpFiles"), 0) << "a later start";
  EXPECT_FALSE(FileExists(Index));
  Free();

  // A new version, closed before its loop handled anything.
  {
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(KLVRegKey, true));
    Reg.WriteString("AppVersion", "0.0.0.1");
  }
  Create();
  Form->Show();
  Trace.clear();
  Close();
  EXPECT_EQ(TraceFrom("ShutdownMainForm").at(1), "InstallHelpFiles");
  EXPECT_TRUE(FileExists(Index));
  Trace.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Pump();
  EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "InstallHelpFiles"), 0) << "written once";
}

// The explorer reads the file system and the icon themes when its panel first shows (in
// the factory layout it is behind the list of open windows), not at every start.
TEST_F(MainWindow, TheExplorerGoesActiveWhenItsPanelFirstShows) {
  Create();
  Show();
  ASSERT_NE(Form->vtExplorer, nullptr);
  EXPECT_FALSE(Form->vtExplorer->GetActive()) << "its panel is behind another at a start";
  Form->kdFilesManagerClick(nullptr);
  Pump();
  EXPECT_TRUE(Form->vtExplorer->GetActive());
  EXPECT_GT(Form->vtExplorer->GetRootNodeCount(), 0u) << "its folders are there";
  Close();
  Free();
}

// The painted window reaches the screen only when the queue runs dry, so the writes after
// the first showing wait while anything else waits in the queue (here a message posted
// each time their timer comes, Busy times), and no longer than a bounded number of turns
// when the queue never runs dry.
TEST_F(MainWindow, TheWritesAfterTheFirstShowingWaitForTheQueueToRunDry) {
  struct TCase {
    const char* Name;
    int Busy;
    int Waits;  // the timer's turns before the writes
  } Cases[] = {
      {"a queue that runs dry", 5, 5},
      {"a queue that never runs dry", 1000, TfmKLVMain::AfterShowMaxWaits},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Create();
    Form->Show();
    Trace.clear();
    int Left = C.Busy;
    Application->OnMessage = [&](MSG& Msg, bool&) {
      if (Msg.message != WM_TIMER || Msg.wParam != TfmKLVMain::AfterShowTimer || Left == 0) return;
      --Left;
      Trace.emplace_back("busy");
      PostMessage(Form->Handle(), WM_NULL, 0, 0);
    };
    TScopeExit NoHook([] { Application->OnMessage = nullptr; });
    const auto Written = [] { return std::count(Trace.begin(), Trace.end(), "OpenInVerb"); };
    for (int Turn = 0; Turn < 1000 && Written() == 0; ++Turn) {
      // The application's own loop only: a timer's turn taken by a plain pump would pass
      // the hook by, and the writes would find the queue dry before their time.
      Application->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto Writes = std::find(Trace.begin(), Trace.end(), "OpenInVerb");
    ASSERT_NE(Writes, Trace.end());
    // The turn that writes is no wait.
    EXPECT_EQ(std::count(Trace.begin(), Writes, "busy"), std::min(C.Waits + 1, C.Busy));
    Close();
    EXPECT_EQ(Written(), 1) << "written once";
    Free();
  }
}

// Every start writes the desktop's open-in entry once the window is painted, from the timer
// set at the first showing's end; a window closed before the timer came writes it at its
// close.
TEST_F(MainWindow, EveryStartWritesTheOpenInEntryAfterItsFirstShowingOrAtItsClose) {
  TempFolder Desktop("appmain-desktop");
  struct TEnv {
    const char* Name;
    std::string Old;
    bool Had = false;
  } Saved[] = {{"XDG_DATA_HOME"}, {"XDG_CONFIG_HOME"}};
  for (auto& E : Saved)
    if (const char* V = getenv(E.Name)) E.Had = true, E.Old = V;
  TScopeExit Restore([&] {
    for (const auto& E : Saved) E.Had ? setenv(E.Name, E.Old.c_str(), 1) : unsetenv(E.Name);
  });
  setenv("XDG_DATA_HOME", (Desktop.Path() + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (Desktop.Path() + "/config").c_str(), 1);
  auto Registered = [] {
    return klv::app::TFileAssociations(klv::app::TAssocPlaces::FromEnvironment()).IsOpenInVerbRegistered();
  };

  struct TCase {
    const char* Name;
    bool LoopRunsAfterShowing;
  } Cases[] = {{"timer after the first showing", true}, {"closed before the timer", false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::filesystem::remove_all(Desktop.Path() + "/data");
    std::filesystem::remove_all(Desktop.Path() + "/config");
    Create();
    EXPECT_FALSE(Registered()) << "not during the creation";
    Form->Show();
    EXPECT_FALSE(Registered()) << "not during the first showing";
    Trace.clear();
    if (C.LoopRunsAfterShowing) {
      Show();
      EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "OpenInVerb"), 1);
      EXPECT_TRUE(Registered());
    }
    Close();
    EXPECT_TRUE(Registered());
    EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "OpenInVerb"), 1) << "written once";
    Free();
  }
}

// What a first start stores in the registry (the version, the factory layout's snapshots)
// is there for the program from its step on, and reaches the registry file in one write
// after the first painting, or at the close when the window closes before that.
TEST_F(MainWindow, AStartWritesTheRegistryFileOnceAfterItsFirstShowingOrAtItsClose) {
  for (const bool LoopRunsAfterShowing : {true, false}) {
    SCOPED_TRACE(LoopRunsAfterShowing ? "timer after the first showing" : "closed before the timer");
    ASSERT_TRUE(Registry.Restart());
    TRegistry(KEY_ALL_ACCESS).DeleteKey(KLVRegKey);
    ASSERT_TRUE(Registry.Restart());
    Create();
    Form->Show();
    EXPECT_TRUE(KeyExists("Layout_first")) << "stored at the first showing";
    EXPECT_GT(klv::platform::RegistryPendingChanges(), 0u) << "not yet written";
    if (LoopRunsAfterShowing) {
      Show();
    } else {
      Close();
    }
    EXPECT_EQ(klv::platform::RegistryPendingChanges(), 0u);
    // What the file holds, as the next start reads it.
    klv::platform::RegistryReset();
    EXPECT_TRUE(KeyExists("Layout_first"));
    EXPECT_TRUE(KeyExists("Toolbars_first"));
    TRegistry Reg(KEY_READ);
    ASSERT_TRUE(Reg.OpenKeyReadOnly(KLVRegKey));
    EXPECT_FALSE(Reg.ReadString("AppVersion").empty());
    Free();
  }
}

// The main block ends the application's loop for good, so it runs in a process of its own.
void RunMainBlockAndCheckItsOrder(const std::vector<std::string>& Scratch) {
  // A lock of its own: a copy running elsewhere on this machine is not this one's first.
  TempFolder Runtime("appmain-runtime");
  chmod(Runtime.Path().c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", Runtime.Path().c_str(), 1);
  // The loop runs until the first showing is over; then the window is closed.
  Application->OnIdle = [](TObject*, bool&) {
    if (fmKLVMain && fmKLVMain->StartupComplete) fmKLVMain->Close();
  };
  char Name[] = "kelvora";
  char* Argv[] = {Name, nullptr};
  const int Result = KelvoraMain(1, Argv);
  std::vector<std::string> Main;
  std::copy_if(Trace.begin(), Trace.end(), std::back_inserter(Main), [](const std::string& S) {
    return S.rfind("Main.", 0) == 0 || S == "FormCreate" || S == "FormShow" || S == "FormClose";
  });
  const std::vector<std::string> Expected = {"Main.Initialize",
                                             "Main.CheckSingleInstance",
                                             "Main.Splash",
                                             "Main.CreateMainForm",
                                             "FormCreate",
                                             "Main.CloseSplash",
                                             "Main.LoadMainFormPlacement",
                                             "Main.Run",
                                             "FormShow",
                                             "FormClose",
                                             "Main.End"};
  bool Ok = Result == 0 && Main == Expected && ParamCount() == 0 && Application->GetTitle().rfind("Kelvora", 0) == 0 &&
            fmKLVMain && fmKLVMain->GetWindowState() == wsMaximized;  // no placement stored
  if (!Ok) {
    std::fprintf(stderr, "result %d, %d parameters, title %s, state %d\n", Result, int(ParamCount()),
                 Application->GetTitle().c_str(), fmKLVMain ? int(fmKLVMain->GetWindowState()) : -1);
    for (const std::string& S : Main) std::fprintf(stderr, "%s\n", S.c_str());
  }
  // _Exit runs no destructor: the scratch folders go here.
  std::error_code Ignored;
  std::filesystem::remove_all(Runtime.Path(), Ignored);
  for (const std::string& Folder : Scratch) std::filesystem::remove_all(Folder, Ignored);
  std::_Exit(Ok ? 0 : 1);
}

TEST_F(MainWindow, MainBlockShowsTheSplashAroundCreationAndPlacesTheWindowBeforeTheLoop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunMainBlockAndCheckItsOrder({Program.Path(), Registry.Path()}), testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------
// The reference base.

int32_t OwnedListCount() {
  int32_t N = 0;
  auto Count = [&](const auto& Table, auto... Lists) {
    for (const auto& Entry : Table) N += ((Entry.*Lists != nullptr) + ...);
  };
  Count(HTMLTagTable, &THTMLTags::Description, &THTMLTags::Attributes, &THTMLTags::Events);
  Count(WMLTagTable, &TWMLTags::Syntax, &TWMLTags::Description, &TWMLTags::Attributes);
  Count(AttributeTable, &TAttributes::Values);
  Count(PHPFunctionTable, &TPHPFunctions::Description);
  Count(PHPVarTable, &TPHPVars::Description);
  Count(CompileOptionTable, &TCompileOptions::Description);
  Count(DirectiveTable, &TDirectives::Description);
  Count(CSSTable, &TCSS::Values);
  Count(JSObjectTable, &TJS::Properties, &TJS::Methods, &TJS::Events);
  Count(PerlFuncTable, &TPerlFuncs::Description);
  Count(PerlVarTable, &TPerlVars::Description);
  Count(PerlKeywordTable, &TPerlKeywords::Description);
  Count(PerlAPITable, &TPerlAPI::Description);
  Count(VBSTable, &TVBS::Description);
  Count(VRMLTable, &TVRML::Fields, &TVRML::Description);
  return N;
}

int32_t PumpPasses = 0;

// A window whose messages leave a mark in the trace: what it handled, and when.
class TMarker : public TWinControl {
 public:
  TMarker() : TWinControl(nullptr) {}
  static constexpr UINT kMark = WM_USER + 77;

 protected:
  void Dispatch(TMessage& Message) override {
    if (Message.Msg == kMark) {
      AppTrace("marker message");
      return;
    }
    TWinControl::Dispatch(Message);
  }
};

TEST_F(MainWindow, BuildsTheReferenceBaseAndFreesEachOfItsListsOnceWithoutHandlingMessages) {
  // Building keeps the window system answering: one pass per entry of a table with lists.
  PumpPasses = 0;
  SetReferenceMessagePump([] {
    ++PumpPasses;
    Application->ProcessMessages();
  });
  Create();
  EXPECT_EQ(PumpPasses, 2881);
  EXPECT_EQ(OwnedListCount(), 3654);
  EXPECT_NE(ColorList, nullptr);
  EXPECT_GT(Form->KlvCP->GetItemList()->GetCount(), 0);
  // The reference tree waits for its panel, hidden at the first start.
  EXPECT_EQ(Form->ManualsTree, nullptr);
  Show();

  // Freeing handles no message: one posted before the close waits for the loop.
  PumpPasses = 0;
  TMarker Marker;
  Marker.HandleNeeded();
  PostMessage(Marker.Handle(), TMarker::kMark, 0, 0);
  Trace.clear();
  Close();
  Pump();
  EXPECT_EQ(PumpPasses, 0);
  EXPECT_EQ(OwnedListCount(), 0);
  EXPECT_EQ(ColorList, nullptr);
  ASSERT_FALSE(Trace.empty());
  EXPECT_EQ(Trace.back(), "marker message");
  // A second close frees nothing twice.
  Form->FreeReferenceData();
  EXPECT_EQ(OwnedListCount(), 0);
}

TEST_F(MainWindow, AFailingCreationStepIsShownAndEndsTheSetUpThere) {
  SetAppTraceSink([](std::string_view Step) {
    Trace.emplace_back(Step);
    if (Step == "FillPHPFunctions") throw EOutOfMemory("Out of memory");
  });
  Create();
  EXPECT_EQ(Messages, std::vector<std::string>{"Out of memory"});
  EXPECT_EQ(Trace.back(), "FillPHPFunctions");
  EXPECT_FALSE(Form->ReferenceBuilt);
  // The window runs on with what was made.
  Show();
  EXPECT_TRUE(Form->StartupComplete);
  Close();
  EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "FormClose"), 1);
}

// ---------------------------------------------------------------------------------------
// The write probe, the data folder, first run and new version.

const std::string kReadOnlyWarning = Cp1251(
    "Вы не сможете полноценно работать в программе\n\rпод пользователем с ограниченными правами\n\rили при "
    "запуске программы с CD-носителя!");
const std::string kNewVersionMessage = Cp1251(
    "Обнаружен запуск новой версии программы KLV!\n\rНекоторые установки будут загружены в первоначальном виде!");

TEST_F(MainWindow, WritableProgramFolderGetsItsDataFolderAndKeepsNoProbeFile) {
  Create();
  EXPECT_TRUE(Form->ProgramFolderWritable);
  EXPECT_TRUE(DirectoryExists(DataFolder()));
  EXPECT_EQ(DataFolder(), IncludeTrailingPathDelimiter(Program.Path()) + "KLV_Main");
  std::vector<std::string> Left;
  // The test's own desktop folders ("xdg-data", "xdg-config") stand beside the data folder.
  for (const auto& E : std::filesystem::directory_iterator(Program.Path()))
    if (E.path().filename().string().rfind("xdg-", 0) != 0) Left.push_back(E.path().filename());
  EXPECT_EQ(Left, std::vector<std::string>{"KLV_Main"});
  EXPECT_TRUE(Messages.empty());
  Show();
  EXPECT_TRUE(Form->tmAutoSave->GetEnabled());
}

// The explorer's copy in the making that a killed run left in a target folder is gone
// after the next start, with its record; the file beside it stays.
TEST_F(MainWindow, AStartRemovesTheExplorersCopiesInTheMakingAKilledRunLeft) {
  TempFolder Target("appmain-partial");
  const pid_t Gone = fork();  // a run that has ended
  if (Gone == 0) _exit(0);
  ASSERT_GT(Gone, 0);
  waitpid(Gone, nullptr, 0);
  const std::string Partial = Target.Path() + "/.klv-partial-" + std::to_string(Gone) + "-7-site.zip";
  std::ofstream(Partial) << "half";
  std::ofstream(Target.Path() + "/kept.txt") << "kept";
  const std::string Records = Program.Path() + "/KLV_Main/KLV_Part";
  std::filesystem::create_directories(Records);
  const std::string Record = Records + "/" + std::to_string(Gone) + "-7.rec";
  std::ofstream(Record) << "partial\t" << Partial << "\n";
  Create();
  EXPECT_FALSE(std::filesystem::exists(Partial));
  EXPECT_FALSE(std::filesystem::exists(Record));
  EXPECT_TRUE(std::filesystem::exists(Target.Path() + "/kept.txt"));
}

TEST_F(MainWindow, UnwritableProgramFolderWarnsOnceAndGatesEveryDataFolderWrite) {
  // A folder below a regular file can be neither made nor written (even by root).
  const std::string Blocker = Program.Path() + "/file";
  { std::ofstream(Blocker) << "x"; }
  SetProgramFolderForTests(Blocker + "/kelvora");
  Create();
  EXPECT_FALSE(Form->ProgramFolderWritable);
  EXPECT_EQ(Messages, std::vector<std::string>{kReadOnlyWarning});
  EXPECT_FALSE(DirectoryExists(DataFolder()));
  Show();
  EXPECT_FALSE(Form->tmAutoSave->GetEnabled());
  Close();
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_FALSE(DirectoryExists(DataFolder()));
}

TEST_F(MainWindow, FirstRunShowsNoMessageAndStoresTheVersion) {
  ASSERT_TRUE(IsFirstRun());
  Create();
  EXPECT_TRUE(Messages.empty());
  TRegistry Reg(KEY_READ);
  ASSERT_TRUE(Reg.OpenKeyReadOnly(KLVRegKey));
  EXPECT_EQ(Reg.ReadString("AppVersion"), GetFileVersion());
  EXPECT_FALSE(IsFirstRun());
  EXPECT_FALSE(IsNewVersion());
}

TEST_F(MainWindow, NewVersionInformsAndResetsTheSixLayoutKeysOnly) {
  struct TCase {
    const char* Name;
    bool WriteVersion;
    const char* Version;
  };
  const TCase Cases[] = {
      {"another version", true, "0.9.0.0"},
      {"version value missing", false, ""},
      {"version of another type", false, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Messages.clear();
    WriteKey("", [&](TRegistry& Reg) {
      if (C.WriteVersion)
        Reg.WriteString("AppVersion", C.Version);
      else if (std::string(C.Name) == "version of another type")
        Reg.WriteInteger("AppVersion", 7);
      else
        Reg.DeleteValue("AppVersion");
    });
    for (const char* K : {"Toolbars", "Toolbars_first", "Layout", "Layout_first", "OptimizeLayout", "Application",
                          "RecentFiles", "MainForm"})
      WriteKey(K, [](TRegistry& Reg) { Reg.WriteInteger("Kept", 1); });
    ASSERT_TRUE(IsNewVersion());
    Create();
    EXPECT_EQ(Messages, std::vector<std::string>{kNewVersionMessage});
    for (const char* K : {"Toolbars", "Toolbars_first", "Layout", "Layout_first", "OptimizeLayout", "Application"})
      EXPECT_FALSE(KeyExists(K)) << K;
    EXPECT_TRUE(KeyExists("RecentFiles"));
    EXPECT_TRUE(KeyExists("MainForm"));
    EXPECT_FALSE(IsNewVersion());
    Free();
  }
}

TEST_F(MainWindow, FilePropertiesRegistrationNeverStartsAndSaysSoOnlyWhenAskedAloud) {
  Create();
  Messages.clear();
  Form->RegisterFilePropsExtension(false, true);
  EXPECT_TRUE(Messages.empty());
  Form->RegisterFilePropsExtension(true, false);
  EXPECT_EQ(Messages, std::vector<std::string>{Cp1251("Возможность не поддерживается данной операционной системой!")});
  EXPECT_FALSE(FileExists(DataFolder() + "/command.bat"));
  EXPECT_FALSE(FileExists(DataFolder() + "/file_props.dll"));
  EXPECT_FALSE(FileExists(DataFolder() + "/KLV.hlp"));
}

// ---------------------------------------------------------------------------------------
// The start-up documents.

TEST_F(MainWindow, OpensTheCommandLineAsOnePathFirstThenEachParameterElseOneUntitledDocument) {
  TempFolder Files("appmain-files");
  const std::string Dir = Files.Path() + "/";
  for (const char* Name : {"a.html", "b.css", "my page.html", "rel.txt"}) std::ofstream(Dir + Name) << "x";
  const std::string Before = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(Files.Path()));
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    std::vector<std::string> Keys;  // the open documents, the active one first
  };
  const TCase Cases[] = {
      {"none", {}, {Cp1251("Документ 1")}},
      {"two files", {Dir + "a.html", Dir + "b.css"}, {Dir + "b.css", Dir + "a.html"}},
      {"an unquoted path with a blank", {Dir + "my", "page.html"}, {Dir + "my page.html"}},
      {"a relative path", {"rel.txt"}, {Dir + "rel.txt"}},
      {"a missing file beside one that exists", {Dir + "gone.txt", Dir + "a.html"}, {Dir + "a.html"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<std::string> Args = {"kelvora"};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    SetProgramArguments(Args);
    Create();
    Show();
    std::vector<std::string> Keys;
    for (int32_t I = 0; I < Form->EditorCount(); ++I) Keys.push_back(Form->Editors(I)->GetDocumentName());
    EXPECT_EQ(Keys, C.Keys);
    Free();
  }
  SetProgramArguments({});
  SetCurrentDir(Before);
}

// Files the start opens read-only (characters Windows-1251 lacks) are told of in one
// notice naming them all, once the window is on the screen, not one box each before it.
TEST_F(MainWindow, TheStartTellsOfItsReadOnlyDocumentsInOneNoticeAfterTheWindowShows) {
  TempFolder Files("appmain-unfit");
  std::vector<std::string> Args = {"kelvora"};
  for (const char* Name : {"a.php", "b.php", "c.php"}) {
    const std::string Path = Files.Path() + "/" + Name;
    std::ofstream(Path) << "<?php\necho '日本';\n";
    Args.push_back(Path);
  }
  SetProgramArguments(Args);
  Create();
  Form->Show();
  EXPECT_TRUE(Messages.empty()) << "nothing said before the window is painted";
  Show();
  ASSERT_EQ(Messages.size(), 1u);
  for (const char* Name : {"a.php", "b.php", "c.php"}) EXPECT_NE(Messages[0].find(Name), std::string::npos) << Name;
  EXPECT_EQ(Form->EditorCount(), 3);
  for (int32_t I = 0; I < Form->EditorCount(); ++I) EXPECT_TRUE(Form->Editors(I)->seEditor->GetReadOnly());
  SetProgramArguments({});
}

// A big file the start opens shows its first lines before the rest is read; once the
// window is on the screen the document holds exactly the file's bytes, unmodified and with
// nothing to undo. A key typed meanwhile is refused (the document is read-only with a note
// saying why), not put somewhere in a text that is still coming; typed after, it goes in.
TEST_F(MainWindow, ABigFileTheStartOpensShowsItsFirstLinesThenHoldsExactlyTheFile) {
  TempFolder Files("appmain-firstscreen");
  std::string Lines;
  for (int I = 0; Lines.size() < size_t(TfmKLVMain::kFirstScreenMinSize) + 1000; ++I)
    Lines += "<?php echo 'line " + std::to_string(I) + "'; ?>\n";
  std::string Crlf;
  for (char C : Lines) C == '\n' ? Crlf += "\r\n" : Crlf += C;
  // A CR LF cut between its bytes where the first lines end: the first line made longer
  // until a CR is the last of those bytes.
  const size_t LastOfFirst = size_t(TfmKLVMain::kFirstScreenBytes) - 1;
  const std::string Cut = std::string(LastOfFirst - Crlf.rfind('\r', LastOfFirst), 'x') + Crlf;
  ASSERT_EQ(Cut.substr(LastOfFirst, 2), "\r\n");
  struct TCase {
    const char* Name;
    std::string Text;
    bool FirstScreen;      // shown before the rest is read
    std::string Document;  // the document's bytes when not the file's
  } Cases[] = {
      {"lines ending with LF", Lines, true},
      {"lines ending with CR LF, one cut where the first lines end", Cut, true},
      {"bytes of the code page", Cp1251("// Привет\n") + Lines, true},
      {"no final line break", Lines + "tail", true},
      {"UTF-8 letters (decoded as a whole)", "// \xD0\x9F\xD1\x80\xD0\xB8\n" + Lines, false,
       Cp1251("// При\n") + Lines},
      {"a small file", "<?php echo 1; ?>\n", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Path = Files.Path() + "/big.php";
    std::ofstream(Path, std::ios::binary) << C.Text;
    SetProgramArguments({"kelvora", Path});
    Create();
    Form->Show();
    ASSERT_EQ(Form->EditorCount(), 1);
    TfmEditor* E = Form->Editors(0);
    const auto Text = [E] {
      TStringStream Out;
      E->seEditor->GetLines()->SaveToStream(&Out);
      return Out.GetDataString();
    };
    EXPECT_EQ(Form->IsLoadPending(E), C.FirstScreen);
    if (C.FirstScreen) {
      EXPECT_LT(Text().size(), size_t(TfmKLVMain::kFirstScreenBytes) + 1);
      EXPECT_EQ(C.Text.substr(0, Text().size()), Text()) << "the first lines as they are in the file";
      EXPECT_TRUE(E->seEditor->GetReadOnly());
      EXPECT_NE(Form->GetStatusText(TfmKLVMain::StatusOperation).find("big.php"), std::string::npos);
    }
    if (C.FirstScreen) test::TypeText("k");  // before the window is on the screen
    Show();
    EXPECT_FALSE(Form->IsLoadPending(E));
    EXPECT_TRUE(Text() == (C.Document.empty() ? C.Text : C.Document)) << "the file's bytes, no more, no less";
    EXPECT_FALSE(E->seEditor->GetModified());
    EXPECT_FALSE(E->seEditor->GetReadOnly());
    EXPECT_FALSE(E->seEditor->CanUndo());
    EXPECT_EQ(Form->GetStatusText(TfmKLVMain::StatusOperation), "");
    if (C.FirstScreen) {
      test::TypeText("y");
      Pump();
      EXPECT_EQ(E->seEditor->GetLines()->Get(0).substr(0, 2), "y" + C.Text.substr(0, 1)) << "typed after the load";
    }
    Free();
  }
  SetProgramArguments({});
}

TEST_F(MainWindow, CompletionFollowsTheActiveDocumentAndListsWhatFitsTheCaret) {
  TempFolder Files("appmain-aids");
  const std::string Page = Files.Path() + "/page.html", Style = Files.Path() + "/style.css";
  std::ofstream(Page) << "<html>\n<body>\n\n</body>\n</html>\n";
  std::ofstream(Style) << "p {\n\n}\n";
  SetProgramArguments({"kelvora", Style, Page});
  Create();
  Show();
  SetProgramArguments({});
  ASSERT_EQ(Form->EditorCount(), 2);
  TfmEditor* Css = Form->Editors(1);
  ASSERT_EQ(Css->GetDocumentName(), Style);
  Form->ActivateEditor(Style, true);
  Pump();
  ASSERT_EQ(Form->ActiveEditor(), Css);
  // Inside a rule, the style sheet's properties: a list only the context gives.
  Css->seEditor->SetCaretXY(BufferCoord(1, 2));
  test::TypeText("  col");
  Pump();
  test::KeyDown(VK_CONTROL);
  test::KeyPress(VK_SPACE);
  test::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Form->KlvCP->GetActiveEditor(), Css->seEditor);
  TStringList* Inserts = Form->KlvCP->GetInsertList();
  bool Color = false;
  for (int32_t I = 0; I < Inserts->GetCount(); ++I) Color = Color || Inserts->Get(I).rfind("color", 0) == 0;
  EXPECT_TRUE(Color) << Inserts->GetCount() << " items";
}

TEST_F(MainWindow, TypingAfterTheStartGoesIntoTheActiveDocument) {
  TempFolder Files("appmain-focus");
  const std::string Page = Files.Path() + "/page.html";
  std::ofstream(Page) << "<p></p>\n";
  SetProgramArguments({"kelvora", Page});
  Create();
  Show();
  SetProgramArguments({});
  ASSERT_NE(Form->ActiveEditor(), nullptr);
  EXPECT_EQ(GetFocus(), Form->ActiveEditor()->seEditor->Handle());
  test::TypeText("x");
  Pump();
  EXPECT_EQ(Form->ActiveEditor()->seEditor->GetLines()->Get(0), "x<p></p>");
}

// ---------------------------------------------------------------------------------------
// Closing.

TEST_F(MainWindow, RefusesToCloseBeforeTheFirstShowingEnds) {
  Create();
  Close();
  EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "FormClose"), 0);
}

TEST_F(MainWindow, AsksEveryDocumentWindowFirstAndAnyOfThemCanRefuse) {
  Create();
  Show();
  std::vector<std::string> Asked;
  auto Child = [&](const char* Name, bool Allow) {
    auto* F = new TForm(Form);
    F->SetFormStyle(fsMDIChild);
    F->SetCaption(Name);
    F->OnCloseQuery = [&Asked, Name, Allow](TObject*, bool& CanClose) {
      Asked.push_back(Name);
      CanClose = Allow;
    };
    F->Show();
    return F;
  };
  Child("back", true);
  Child("middle", false);
  Child("front", true);
  Pump();
  Close();
  EXPECT_EQ(Asked, (std::vector<std::string>{"front", "middle"}));
  EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "FormClose"), 0);
}

// ---------------------------------------------------------------------------------------
// Settings.

TEST_F(MainWindow, WritesTheFortySixApplicationValuesWithTheirDefaultsAndColourTexts) {
  Create();
  Show();
  Close();
  TRegistry Reg(KEY_READ);
  ASSERT_TRUE(Reg.OpenKeyReadOnly(Key("Application")));
  TStringList Names;
  Reg.GetValueNames(&Names);
  ASSERT_EQ(Names.GetCount(), 46);
  EXPECT_EQ(Names[0], "HideInterval");
  EXPECT_EQ(Names[45], "ParamsPerl");
  const std::pair<const char*, const char*> Texts[] = {
      {"FontName", "Courier New"},  {"SelBG", "clHighlight"},
      {"SelFG", "clHighlightText"}, {"CSSbg", "$00B0EDFF"},
      {"CSSfg", "clNone"},          {"JSbg", "$00B5FDB0"},
      {"PHPbg", "$00FFC488"},       {"CurRow", "clNone"},
      {"LastColor", "clWhite"},     {"ParamsPHP", "-n -l -d display_errors=1 -d html_errors=1"},
      {"ParamsPerl", "-c"},         {"SearchTextHistory", ""},
  };
  for (const auto& [Name, Text] : Texts) EXPECT_EQ(Reg.ReadString(Name), Text) << Name;
  const std::pair<const char*, int32_t> Numbers[] = {
      {"HideInterval", 100},  {"HideMovingInterval", 1},
      {"HideMovingSize", 20}, {"FontSize", 10},
      {"Tabs2Spaces", 1},     {"bHidden", 0},
      {"LoadLastWG", 1},      {"Indent", 2},
      {"CodeDelay", 2000},    {"AutoSaveInt", 10000},
      {"Duplicate", 0},       {"SaveBKP", 0},
      {"InfoAftPaste", 0},    {"ReplaceAddrs", 1},
  };
  for (const auto& [Name, Number] : Numbers) EXPECT_EQ(Reg.ReadInteger(Name), Number) << Name;
}

TEST_F(MainWindow, ReadsWhatIsValidAndKeepsTheDefaultOfWhatIsNot) {
  WriteKey("", [](TRegistry& Reg) { Reg.WriteString("AppVersion", GetFileVersion()); });
  WriteKey("Application", [](TRegistry& Reg) {
    Reg.WriteString("FontSize", "12");      // a number as text: wrong type
    Reg.WriteInteger("CSSbg", 0x00112233);  // a colour as a number: wrong type
    Reg.WriteString("JSbg", "clNoSuchColour");
    Reg.WriteString("JSfg", "$zz");
    Reg.WriteString("PHPbg", "$000000FF");
    Reg.WriteString("SelFG", "clRed");
    Reg.WriteString("CurRow", "255");
    Reg.WriteInteger("Indent", 4);
    Reg.WriteInteger("Duplicate", 7);  // any non-zero is on
    Reg.WriteInteger("FontName", 3);
    Reg.WriteString("PathPerl", "/opt/perl");
    Reg.WriteInteger("AutoSaveInt", 2500);
  });
  Create();
  const TAppOptions D = DefaultAppOptions();
  const TAppOptions& O = Form->AppOptions;
  EXPECT_EQ(O.FontSize, D.FontSize);
  EXPECT_EQ(O.CSSbg, D.CSSbg);
  EXPECT_EQ(O.JSbg, D.JSbg);
  EXPECT_EQ(O.JSfg, D.JSfg);
  EXPECT_EQ(O.FontName, D.FontName);
  EXPECT_EQ(O.PHPbg, TColor(0x000000FF));
  EXPECT_EQ(O.SelFG, clRed);
  EXPECT_EQ(O.CurRow, TColor(255));
  EXPECT_EQ(O.Indent, 4);
  EXPECT_TRUE(O.Duplicate);
  EXPECT_EQ(O.PathPerl, "/opt/perl");
  EXPECT_EQ(Form->tmAutoSave->GetInterval(), 2500u);
  EXPECT_TRUE(Messages.empty());
}

// The stored docking delays and the hiding of an unfocused rolled-out panel hold from the
// start, not only once the options dialog closed with OK.
TEST_F(MainWindow, TheDockingSettingsTakeEffectAtTheStart) {
  WriteKey("", [](TRegistry& Reg) { Reg.WriteString("AppVersion", GetFileVersion()); });
  WriteKey("Application", [](TRegistry& Reg) {
    Reg.WriteInteger("HideInterval", 310);
    Reg.WriteInteger("ShowInterval", 420);
    Reg.WriteInteger("TabScrollInterval", 530);
    Reg.WriteInteger("HideMovingInterval", 7);
    Reg.WriteInteger("HideMovingSize", 33);
    Reg.WriteInteger("DisRoll", 1);
  });
  Create();
  TkdDockingManager* M = Form->kdDockingManager;
  EXPECT_EQ(M->GetAutoHideInterval(), 310);
  EXPECT_EQ(M->GetAutoShowInterval(), 420);
  EXPECT_EQ(M->GetTabsScrollInterval(), 530);
  EXPECT_EQ(M->GetAutoHideMovingInterval(), 7);
  EXPECT_EQ(M->GetAutoHideMovingSize(), 33);
  EXPECT_TRUE(M->GetOptions().Contains(doHideAutoHideIfActive));
  // Stored off, the option is taken away at the next start.
  Free();
  WriteKey("Application", [](TRegistry& Reg) { Reg.WriteInteger("DisRoll", 0); });
  Create();
  EXPECT_FALSE(Form->kdDockingManager->GetOptions().Contains(doHideAutoHideIfActive));
}

TEST_F(MainWindow, SettingsComeBackAsTheyWereStored) {
  Create();
  TAppOptions& O = Form->AppOptions;
  O.FontName = "DejaVu Sans Mono";
  O.FontSize = 13;
  O.bHidden = true;
  O.CSSbg = clNone;
  O.CurRow = TColor(0x00ABCDEF);
  O.LastColor = clHighlight;
  O.AutoSaveInt = 30000;
  O.PathPHP = Cp1251("/home/пользователь/php");
  Form->AppExtras.SearchTextHistory = "one\r\ntwo";
  Form->AppExtras.HideMovingSize = 7;
  const TAppOptions Stored = O;
  const TAppExtras StoredExtras = Form->AppExtras;
  Show();
  Close();
  Free();
  ASSERT_TRUE(Registry.Restart());
  Create();
  EXPECT_EQ(Form->AppOptions, Stored);
  EXPECT_EQ(Form->AppExtras, StoredExtras);
}

TEST(AppSettings, InterpretersAndAddressesDefaultToWhatThisSystemHas) {
  const TAppOptions O = DefaultAppOptions();
  const std::string Php = FileExists("/usr/bin/php")         ? "/usr/bin/php"
                          : FileExists("/usr/local/bin/php") ? "/usr/local/bin/php"
                                                             : "";
  EXPECT_EQ(O.PathPHP, Php);
  EXPECT_EQ(O.PathPerl, FileExists("/usr/bin/perl") ? "/usr/bin/perl" : "");
  const auto L = DefaultReplaceAddrsList();
  ASSERT_EQ(L.size(), 3u);
  EXPECT_EQ(L[0], (TReplaceAddrsList{"/var/www/html/", "http://localhost/"}));
  EXPECT_EQ(L[1], (TReplaceAddrsList{"/srv/www/htdocs/", "http://localhost/"}));
  EXPECT_EQ(L[2].From, IncludeTrailingPathDelimiter(std::getenv("HOME")) + "public_html/");
  EXPECT_EQ(L[2].To.rfind("http://localhost/~", 0), 0u);
  EXPECT_EQ(L[2].To.back(), '/');
}

TEST_F(MainWindow, MapsPathsThroughTheFirstMatchingAddressEntry) {
  Create();
  Form->ReplaceAddrsList = {{"C:\\inetpub\\wwwroot\\", "http://localhost/"},
                            {"/var/www/", "http://www/"},
                            {"/var/www/html/", "http://html/"},
                            {"", "http://never/"},
                            {"/srv/strip/", ""}};
  struct TCase {
    const char* Path;
    const char* Url;
  };
  const TCase Cases[] = {
      {"c:\\Inetpub\\wwwroot\\site\\index.php", "http://localhost/site/index.php"},
      {"/var/www/html/a.html", "http://www/html/a.html"},  // the earlier entry wins
      {"/VAR/WWW/Site/A.html", "http://www/Site/A.html"},  // case ignored in the prefix only
      {"/srv/strip/x/y.php", "x/y.php"},                   // an empty address strips the prefix
      {"/home/u\\b.html", "/home/u\\b.html"},              // no match: unchanged, backslash kept
      {"", ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Form->MapPathToURL(C.Path), C.Url) << C.Path;
  Form->AppOptions.ReplaceAddrs = false;
  EXPECT_EQ(Form->MapPathToURL("/var/www/a.html"), "/var/www/a.html");
}

TEST_F(MainWindow, AnEmptiedAddressListBringsTheDefaultsBackAtTheNextStart) {
  Create();
  EXPECT_EQ(Form->ReplaceAddrsList, DefaultReplaceAddrsList());
  Form->ReplaceAddrsList = {{"/b/", "http://b/"}, {"/a/", "http://a/"}};
  Show();
  Close();
  Free();
  ASSERT_TRUE(Registry.Restart());
  Create();
  EXPECT_EQ(Form->ReplaceAddrsList, (std::vector<TReplaceAddrsList>{{"/b/", "http://b/"}, {"/a/", "http://a/"}}));
  Form->ReplaceAddrsList.clear();
  Show();
  Close();
  Free();
  ASSERT_TRUE(Registry.Restart());
  EXPECT_TRUE(KeyExists("ReplaceAddrsList"));
  Create();
  EXPECT_EQ(Form->ReplaceAddrsList, DefaultReplaceAddrsList());
}

// ---------------------------------------------------------------------------------------
// Placement.

TEST(AppPlacement, BoundsThatShowNowhereMoveOntoTheNearestMonitor) {
  const std::vector<TRect> Two = {{0, 0, 1920, 1040}, {1920, 0, 3200, 1024}};
  struct TCase {
    const char* Name;
    TRect Bounds;
    TRect Placed;
  };
  const TCase Cases[] = {
      {"on the first", {100, 100, 900, 700}, {100, 100, 900, 700}},
      {"on the second", {2000, 50, 2600, 500}, {2000, 50, 2600, 500}},
      {"across both", {1500, 100, 2500, 700}, {1500, 100, 2500, 700}},
      {"right of both", {5000, 100, 5800, 700}, {2400, 100, 3200, 700}},
      {"above both", {100, -900, 900, -100}, {100, 0, 900, 800}},
      {"only a corner shows", {1900, 1030, 2700, 1600}, {1920, 454, 2720, 1024}},
      {"off and larger than a monitor", {-6000, -3000, -1000, 0}, {0, 0, 1920, 1040}},
      {"a strip of its top shows", {-4000, 0, 400, 3000}, {-4000, 0, 400, 3000}},
  };
  for (const TCase& C : Cases) {
    const TRect P = PlaceOnAMonitor(C.Bounds, Two);
    EXPECT_TRUE(EqualRect(&P, &C.Placed))
        << C.Name << ": " << P.left << "," << P.top << "," << P.right << "," << P.bottom;
  }
}

TEST_F(MainWindow, PlacementIsRestoredAndNeverOffEveryMonitor) {
  Create();
  Form->LoadMainFormPlacement();
  EXPECT_EQ(Form->GetWindowState(), wsMaximized);

  WriteKey("MainForm", [](TRegistry& Reg) {
    Reg.WriteInteger("Left", 30000);
    Reg.WriteInteger("Top", 20000);
    Reg.WriteInteger("Height", 500);
    Reg.WriteInteger("Width", 700);
    Reg.WriteInteger("State", 0);
  });
  Form->SetWindowState(wsNormal);
  Form->LoadMainFormPlacement();
  EXPECT_EQ(Form->GetWindowState(), wsNormal);
  EXPECT_EQ(Form->GetWidth(), 700);
  EXPECT_EQ(Form->GetHeight(), 500);
  const TRect B = Form->GetBoundsRect();
  bool Shows = false;
  for (const TRect& W : MonitorWorkAreas()) {
    TRect I{};
    Shows = Shows || IntersectRect(&I, &B, &W);
  }
  EXPECT_TRUE(Shows);

  Form->SetBounds(40, 50, 640, 480);
  Form->SaveMainFormPlacement();
  Form->SetBounds(0, 0, 100, 100);
  Form->LoadMainFormPlacement();
  EXPECT_EQ(Form->GetLeft(), 40);
  EXPECT_EQ(Form->GetTop(), 50);
  EXPECT_EQ(Form->GetWidth(), 640);
  EXPECT_EQ(Form->GetHeight(), 480);
}

// The document in front comes back maximized when it was at the last close, and in its own
// state when it was not.
TEST_F(MainWindow, TheDocumentsMaximizedStateComesBackAtTheNextStart) {
  for (const bool Maximized : {true, false}) {
    SCOPED_TRACE(Maximized ? "maximized" : "restored");
    Create();
    Show();
    ASSERT_NE(Form->ActiveEditor(), nullptr);
    Form->ActiveEditor()->SetWindowState(Maximized ? wsMaximized : wsNormal);
    Pump();
    Close();
    Free();
    Create();
    Form->LoadMainFormPlacement();  // as the main block places the window before showing it
    Show();
    ASSERT_NE(Form->ActiveEditor(), nullptr);
    EXPECT_EQ(Form->ActiveEditor()->GetWindowState() == wsMaximized, Maximized);
    Close();
    Free();
  }
}

// ---------------------------------------------------------------------------------------
// The status line, the commands, the splash and the dialog base.

TEST_F(MainWindow, StatusLineHasTenPanelsAndShowsAnOperationWithItsProgress) {
  Create();
  Show();
  ASSERT_EQ(Form->kdStatusBar->GetPanels()->Count(), 10);  // the host bar's nine and the encoding
  EXPECT_EQ(Form->GetStatusPanelWidth(TfmKLVMain::StatusOperation), 0);
  Form->SetStatusProgress(Cp1251("Сканирование"), 40);
  EXPECT_EQ(Form->GetStatusText(TfmKLVMain::StatusOperation), Cp1251("Сканирование"));
  EXPECT_GT(Form->GetStatusPanelWidth(TfmKLVMain::StatusOperation), 0);
  EXPECT_EQ(Form->GetStatusPanelWidth(TfmKLVMain::StatusProgress), 150);
  EXPECT_TRUE(Form->pbStatus->GetVisible());
  Form->SetStatusProgress("  ", 0);
  EXPECT_EQ(Form->GetStatusText(TfmKLVMain::StatusOperation), "");
  EXPECT_EQ(Form->GetStatusPanelWidth(TfmKLVMain::StatusOperation), 0);
  EXPECT_EQ(Form->GetStatusPanelWidth(TfmKLVMain::StatusProgress), 0);
  EXPECT_FALSE(Form->pbStatus->GetVisible());
  // The status line stays at the bottom of the window.
  EXPECT_EQ(Form->kdStatusBar->GetTop() + Form->kdStatusBar->GetHeight(), Form->GetClientHeight());
}

TEST_F(MainWindow, EveryCommandIsAnActionOnTheMenuWithItsShortcut) {
  Create();
  int32_t Actions = 0;
  // The links under an item of the menu bar that show the action, in every submenu.
  std::function<int32_t(TkdBarItemLinks*, TBasicAction*)> Count = [&](TkdBarItemLinks* Links, TBasicAction* A) {
    int32_t N = 0;
    for (int32_t I = 0; I < Links->GetCount(); ++I) {
      TkdBarItem* Item = Links->GetItem(I)->GetItem();
      N += Item->GetAction() == A;
      if (TkdBarItemLinks* Sub = Item->GetSubItemLinks()) N += Count(Sub, A);
    }
    return N;
  };
  ASSERT_EQ(Form->barMainMenu->GetCaption(), Cp1251("Главное меню"));
  for (int32_t I = 0; I < Form->alMain->GetActionCount(); ++I) {
    TBasicAction* A = Form->alMain->GetAction(I);
    // The find results' two commands are in that list's popup menu only, the address
    // command in the code explorer's, the panel trees' five in their shared popup, and the
    // line marks' kinds and their deletion in the drop-down of "&Метки".
    const bool Popup = A == Form->kdClearSearchList || A == Form->kdSaveSearchList || A == Form->kdGoToAddr ||
                       A == Form->kdExpandManual || A == Form->kdCollapseManual || A == Form->kdInsFromManual ||
                       A == Form->kdGoToEntered || A == Form->kdOpenFile || A == Form->kdMarkArr ||
                       A == Form->kdMarkQues || A == Form->kdMarkWar || A == Form->kdMarkBug || A == Form->kdMarkErr ||
                       A == Form->kdDelMark;
    EXPECT_EQ(Count(Form->barMainMenu->ItemLinks(), A), Popup ? 0 : 1) << A->GetName();
    ++Actions;
  }
  // "Сервис": the text tools (five on the selection, comment, three copy-as) and the syntax check
  // the edit commands (16), the other five panels, the restore and interface commands and
  // the find results' two, the ten of the settings and help dialogs, the description
  // panel's F1, the colour picker and the symbols table, the ten of "П&оиск" with the
  // address and the two preview commands, the reference window and the legend, the five
  // of the panel trees' popup, and the templates, corrections and macros (6), the
  // bookmarks (20), the line marks (8) and the indent (2); printing's four in "&Файл"; the
  // comparison of documents
  EXPECT_EQ(Actions, 25 + 9 + 1 + 16 + 5 + 2 + 2 + 10 + 1 + 2 + 10 + 2 + 5 + 6 + 20 + 8 + 2 + 4 + 1);
  // Alt+X closes the window as "В&ыход" does.
  Show();
  test::KeyDown(VK_MENU);
  test::KeyPress('X');
  test::KeyUp(VK_MENU);
  Application->SetMainForm(nullptr);
  Pump();
  Application->SetMainForm(Form);
  EXPECT_EQ(std::count(Trace.begin(), Trace.end(), "FormClose"), 1);
}

TEST_F(MainWindow, SplashCannotBeClosedUntilAllowedAndShowsTheVersion) {
  auto* Splash = new TfmAbout(Application);
  Splash->AfterConstruction();
  Splash->Show();
  Pump();
  EXPECT_EQ(Splash->lbVerInfo->GetCaption(), GetFileVersion());
  EXPECT_NE(Splash->lbMem->GetCaption().find(" KB"), std::string::npos);
  EXPECT_EQ(Splash->lbWin->GetCaption().rfind("Linux ", 0), 0u);
  Splash->Close();
  test::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_TRUE(Splash->GetVisible());
  Splash->AllowClose = true;
  test::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(Splash->GetVisible());
  TObject::Free(Splash);
}

TEST(AppAbout, GroupsThousands) {
  const std::pair<uint64_t, const char*> Cases[] = {
      {0, "0"}, {999, "999"}, {1000, "1 000"}, {16318464, "16 318 464"}, {123456, "123 456"}};
  for (const auto& [Value, Text] : Cases) EXPECT_EQ(GroupThousands(Value), Text);
}

TEST(AppConsts, ExtensionTablesIgnoreCaseBlanksAndALeadingDot) {
  struct TCase {
    const char* Ext;
    bool Web, Image, Archive, Editable;
  };
  const TCase Cases[] = {
      {"html", true, false, false, true}, {".HTM", true, false, false, true}, {" x3d ", true, false, false, true},
      {"php", false, false, false, true}, {"PNG", false, true, false, false}, {".jpeg", false, true, false, false},
      {"zip", false, false, true, false}, {"exe", false, false, true, false}, {"txt", false, false, false, true},
      {"", false, false, false, false},   {".", false, false, false, false},  {"htmlx", false, false, false, false},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(IsWebExtension(C.Ext), C.Web) << C.Ext;
    EXPECT_EQ(IsImageExtension(C.Ext), C.Image) << C.Ext;
    EXPECT_EQ(IsArchiveExtension(C.Ext), C.Archive) << C.Ext;
    EXPECT_EQ(IsEditableExtension(C.Ext), C.Editable) << C.Ext;
  }
  // The table the path helpers use agrees with the one the associations offer.
  for (std::string_view E : EditableExts) EXPECT_TRUE(IsEditableExt(E)) << E;
}

TEST_F(MainWindow, AutoCorrectPairsAndTemplatesComeFromTheDataFolderAndPairsGoBack) {
  ASSERT_TRUE(ForceDirectories(DataFolder()));
  std::ofstream(NativeFileName(DataFolder() + "/ACor.dci"), std::ios::binary) << "teh\tthe\r\nadn\tand\n";
  std::ofstream(NativeFileName(DataFolder() + "/AC.dci"), std::ios::binary)
      << "[tbl | table]\r\n<table>|</table>\r\n\r\n";
  Create();
  EXPECT_EQ(Form->KlvAutoCorrect->GetItems()->GetTextStr(), "teh\tthe\r\nadn\tand\r\n");
  EXPECT_EQ(Form->AutoComplete->GetAutoCompleteList()->GetTextStr(), "[tbl | table]\r\n<table>|</table>\r\n\r\n");
  Form->KlvAutoCorrect->GetItems()->Add("recieve\treceive");
  Show();
  Close();
  EXPECT_EQ(klv::testing::ReadFileBytes(NativeFileName(DataFolder() + "/ACor.dci")),
            "teh\tthe\r\nadn\tand\r\nrecieve\treceive\r\n");
}

// Without "ACor.dci" the main window corrects with the built-in pairs, and shut-down
// writes them out as the first file.
TEST_F(MainWindow, WithoutAFileTheBuiltInAutoCorrectPairsServe) {
  ASSERT_TRUE(ForceDirectories(DataFolder()));
  Create();
  ASSERT_EQ(Form->KlvAutoCorrect->GetItems()->GetCount(), 39);
  EXPECT_EQ(Form->KlvAutoCorrect->GetItems()->Get(8), "ture\ttrue");
  Show();
  Close();
  const std::string Written = klv::testing::ReadFileBytes(NativeFileName(DataFolder() + "/ACor.dci"));
  EXPECT_EQ(std::count(Written.begin(), Written.end(), '\n'), 39);
}

class TTwoPageDialog : public TfmDialog {
 public:
  explicit TTwoPageDialog(TComponent* AOwner) : TfmDialog(AOwner) {
    Pages = new TkcPageControl(this);
    Pages->SetParent(this);
    for (int I = 0; I < 2; ++I) {
      auto* Sheet = new TkcTabSheet(this);
      Sheet->SetPageControl(Pages);
    }
    Pages->SetActivePageIndex(1);
  }
  TkcPageControl* Pages;
};

TEST_F(MainWindow, DialogsOpenOnTheirFirstPageAndCloseWithEnterOrEsc) {
  std::unique_ptr<TTwoPageDialog> Dialog(new TTwoPageDialog(Application));
  ASSERT_EQ(Dialog->Pages->GetActivePageIndex(), 1);
  Dialog->AfterConstruction();
  EXPECT_EQ(Dialog->Pages->GetActivePageIndex(), 0);
  EXPECT_EQ(Dialog->btClose->GetCaption(), Cp1251("&Закрыть"));
  EXPECT_EQ(Dialog->btClose->GetModalResult(), mrOk);
  EXPECT_TRUE(Dialog->btClose->GetDefault());
  EXPECT_TRUE(Dialog->btClose->GetCancel());
  EXPECT_EQ(Dialog->btHelp->GetCaption(), Cp1251("&Справка"));
  for (UINT Key : {VK_RETURN, VK_ESCAPE}) {
    Application->OnIdle = [Key](TObject*, bool&) { test::KeyPress(Key); };
    EXPECT_EQ(Dialog->ShowModal(), mrOk);
    Application->OnIdle = nullptr;
  }
}

}  // namespace

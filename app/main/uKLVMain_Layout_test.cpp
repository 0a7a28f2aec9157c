// The main window's layout across starts, with a private registry and a scratch program
// folder: the first start's hidden panels and factory snapshot, the style key and its
// values out of range, the panels' auto-hide kept apart from the dock layout, the restore
// command, the "Вид" menu's panel commands, showing and hiding a panel, and the order at
// the bottom of the window.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/parts/AppTestUtil.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/parts/HostStatusBar.h"
#include "app/services/uConsts.h"
#include "appbase/uDialog.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "dataeditors/dximctrl.h"
#include "docking/kdDockControl.h"
#include "editor/KlvCompletionProposal.h"
#include "editor/KlvHighlighterMulti.h"
#include "lookandfeel/kcPC.h"
#include "docking/kdDockPanel.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::app::testutil::Pump;

std::vector<std::string> Asked;  // message boxes shown, by text
int Answer = IDOK;

std::string Key(const char* Sub) { return std::string(KLVRegKey) + "\\" + Sub; }

void WriteValues(const char* Sub, const std::vector<std::pair<const char*, int32_t>>& Values) {
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(Key(Sub), true));
  for (const auto& [Name, Value] : Values) Reg.WriteInteger(Name, Value);
  Reg.CloseKey();
}

std::vector<std::pair<std::string, int32_t>> ReadValues(const char* Sub) {
  TRegistry Reg(KEY_READ);
  std::vector<std::pair<std::string, int32_t>> Out;
  if (!Reg.OpenKeyReadOnly(Key(Sub))) return Out;
  TStringList Names;
  Reg.GetValueNames(&Names);
  for (int32_t I = 0; I < Names.GetCount(); ++I) Out.emplace_back(Names.Get(I), Reg.ReadInteger(Names.Get(I)));
  return Out;
}

class LayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTests(Program.Path());
    Asked.clear();
    Answer = IDOK;
    test::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      Asked.push_back(Text);
      return Answer;
    });
  }
  void TearDown() override {
    Free();
    SetProgramFolderForTests("");
    test::SetMessageBoxAnswer(nullptr);
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  void Start() { Main = Run.Start(); }
  void Stop() {
    Run.Stop();
    Main = nullptr;
  }
  void Free() {
    Run.Free();
    Main = nullptr;
  }

  klv::testing::PrivateRegistry Registry{"layout-reg"};
  klv::testing::TempFolder Program{"layout-prog"};
  klv::app::testutil::TMainWindowRun Run;
  TfmKLVMain* Main = nullptr;
};

const std::vector<std::pair<std::string, int32_t>> kFactoryStyle = {
    {"ToolbarsStyle", 5},    {"ToolbarsNativeStyle", 1}, {"ToolbarsKind", 1},      {"RollsStyle", 4},
    {"RollsNativeStyle", 1}, {"RollsKind", 1},           {"TabsStyle", 0},         {"TabsNativeStyle", 1},
    {"TabsKind", 1},         {"StatusStyle", 4},         {"StatusNativeStyle", 1}, {"StatusKind", 1}};

// What the options dialog's OK changes takes effect at once on the window's parts: the
// panels' timings, the proposals' delay, auto-save, the script markers' colours and the
// code explorer's folding.
TEST_F(LayoutTest, AppliedOptionsReachTheDockPanelsTheProposalsAndTheAutoSave) {
  Start();
  for (const bool DisRoll : {true, false}) {
    SCOPED_TRACE(DisRoll ? "hide an active auto-hidden panel" : "keep it");
    Main->AppExtras.HideInterval = 210;
    Main->AppExtras.ShowInterval = 220;
    Main->AppExtras.TabScrollInterval = 230;
    Main->AppExtras.HideMovingInterval = 3;
    Main->AppExtras.HideMovingSize = 40;
    Main->AppOptions.DisRoll = DisRoll;
    Main->AppOptions.CodeDelay = 700;
    Main->AppOptions.AutoSaveInt = 15000;
    Main->AppOptions.CSSbg = DisRoll ? clRed : clNavy;
    Main->AppOptions.JSfg = DisRoll ? clGreen : clOlive;
    Main->AppOptions.PHPbg = DisRoll ? clBlue : clTeal;
    Main->AppOptions.CollapseCats = DisRoll;
    Main->ApplyParams();
    TSchemes* Schemes = Main->KlvMultiKlv->GetSchemes();
    EXPECT_EQ(Schemes->GetScheme(0)->GetMarkerAttri()->GetBackground(), Main->AppOptions.CSSbg) << "CSS marker";
    EXPECT_EQ(Schemes->GetScheme(1)->GetMarkerAttri()->GetForeground(), Main->AppOptions.JSfg) << "script marker";
    EXPECT_EQ(Schemes->GetScheme(2)->GetMarkerAttri()->GetBackground(), Main->AppOptions.PHPbg) << "PHP marker";
    ASSERT_TRUE(Main->CodeExplorerThread);
    EXPECT_EQ(Main->CodeExplorerThread->GetCollapseCats(), DisRoll);
    TkdDockingManager* D = Main->kdDockingManager;
    EXPECT_EQ(D->GetAutoHideInterval(), 210);
    EXPECT_EQ(D->GetAutoShowInterval(), 220);
    EXPECT_EQ(D->GetTabsScrollInterval(), 230);
    EXPECT_EQ(D->GetAutoHideMovingInterval(), 3);
    EXPECT_EQ(D->GetAutoHideMovingSize(), 40);
    EXPECT_EQ(D->GetOptions().Contains(doHideAutoHideIfActive), DisRoll);
    EXPECT_EQ(Main->KlvCP->GetTimerInterval(), 700);
    EXPECT_EQ(Main->tmAutoSave->GetInterval(), 15000u);
  }
}

TEST_F(LayoutTest, AFirstStartHidesThreePanelsAndItsShowingTakesTheFactorySnapshotOnce) {
  Start();
  for (TkdDockPanel* P : {Main->dpClipboards, Main->dpFindInFiles, Main->dpManuals})
    EXPECT_FALSE(P->GetVisible()) << P->GetName();
  for (TkdDockPanel* P : {Main->dpCodeExplorer, Main->dpFilesManager, Main->dpFilesList, Main->dpDescriptionHint})
    EXPECT_TRUE(P->GetVisible()) << P->GetName();
  EXPECT_EQ(Main->dpDescriptionHint->GetDockSite(), Main->kdDockSiteBottom);
  EXPECT_EQ(Main->dpFilesList->GetDockSite(), Main->kdDockSiteLeft);
  EXPECT_EQ(ReadValues("Style_first"), kFactoryStyle) << "twelve values in their order";
  EXPECT_TRUE(RegKeyExists(Key("Toolbars_first")));
  EXPECT_TRUE(RegKeyExists(Key("Layout_first")));
  EXPECT_FALSE(RegKeyExists(Key("Layout"))) << "the arrangement is stored at the close";
  Stop();
  EXPECT_EQ(ReadValues("Style"), kFactoryStyle);
  EXPECT_TRUE(RegKeyExists(Key("Toolbars")));
  EXPECT_TRUE(RegKeyExists(Key("Layout")));

  // The snapshot stays as the first start took it.
  WriteValues("Style_first", {{"ToolbarsStyle", 2}});
  Start();
  EXPECT_FALSE(Main->dpManuals->GetVisible()) << "hidden in the stored arrangement too";
  EXPECT_TRUE(Main->dpFilesList->GetVisible());
  EXPECT_EQ(ReadValues("Style_first")[0].second, 2);
}

TEST_F(LayoutTest, StylesComeBackAndValuesOutOfRangeLeaveTheirPropertyAsItWas) {
  Start();
  Main->kdBarManager->SetStyle(bmsXP);
  Main->kdBarManager->GetLookAndFeel()->SetNativeStyle(false);
  Main->kdDockingManager->SetViewStyle(vsNET);
  Main->kdDockingManager->GetLookAndFeel()->SetKind(lfUltraFlat);
  Main->kdStatusBar->SetPaintStyle(stpsOffice11);
  Main->tcChildrenTabs->SetStyle(3);
  Main->tcChildrenTabs->GetLookAndFeel()->SetKind(lfFlat);
  Stop();
  Start();
  EXPECT_EQ(Main->tcChildrenTabs->GetStyle(), 3);
  EXPECT_EQ(Main->tcChildrenTabs->GetLookAndFeel()->GetKind(), lfFlat);
  EXPECT_EQ(Main->kdBarManager->GetStyle(), bmsXP);
  EXPECT_FALSE(Main->kdBarManager->GetLookAndFeel()->GetNativeStyle());
  EXPECT_EQ(Main->kdDockingManager->GetViewStyle(), vsNET);
  EXPECT_EQ(Main->kdDockingManager->GetLookAndFeel()->GetKind(), lfUltraFlat);
  EXPECT_EQ(Main->kdStatusBar->GetPaintStyleProperty(), stpsOffice11);
  Stop();

  // Every value out of its owner's range at once; each leaves its property at the start's.
  WriteValues("Style", {{"ToolbarsStyle", 6},
                        {"ToolbarsKind", 3},
                        {"RollsStyle", 5},
                        {"RollsKind", -1},
                        {"TabsStyle", 4},
                        {"TabsKind", 9},
                        {"StatusStyle", 5},
                        {"StatusKind", 3}});
  Start();
  struct TRow {
    const char* Name;
    int32_t Got, Expected;
  };
  const TRow Rows[] = {
      {"ToolbarsStyle", Main->kdBarManager->GetStyle(), bmsUseLookAndFeel},
      {"ToolbarsKind", Main->kdBarManager->GetLookAndFeel()->GetKind(), lfStandard},
      {"RollsStyle", Main->kdDockingManager->GetViewStyle(), vsUseLookAndFeel},
      {"RollsKind", Main->kdDockingManager->GetLookAndFeel()->GetKind(), lfStandard},
      {"TabsStyle", Main->tcChildrenTabs->GetStyle(), 0},
      {"TabsKind", Main->tcChildrenTabs->GetLookAndFeel()->GetKind(), lfStandard},
      {"StatusStyle", Main->kdStatusBar->GetPaintStyleProperty(), stpsUseLookAndFeel},
      {"StatusKind", Main->kdStatusBar->GetLookAndFeel()->GetKind(), lfStandard},
  };
  for (const TRow& R : Rows) EXPECT_EQ(R.Got, R.Expected) << R.Name;
}

TEST_F(LayoutTest, AutoHideIsStoredApartAndTheDockLayoutWithoutIt) {
  Start();
  Main->dpFilesList->SetAutoHide(true);
  ASSERT_TRUE(Main->dpFilesList->GetAutoHide());
  Stop();
  const auto Flags = ReadValues("OptimizeLayout");
  const std::vector<std::pair<std::string, int32_t>> Expected = {
      {"CodeExplorer", 0}, {"FilesManager", 0}, {"Manuals", 0},        {"FilesList", 1},
      {"FindInFiles", 0},  {"Clipboards", 0},   {"DescriptionHint", 0}};
  EXPECT_EQ(Flags, Expected);
  Start();
  EXPECT_TRUE(Main->dpFilesList->GetAutoHide()) << "auto-hidden again after the next start";
  Stop();

  // Without the flags the stored dock layout shows the panel docked; a flag that is not 0
  // or 1 is ignored, the others still apply.
  {
    TRegistry Reg;
    Reg.DeleteKey(Key("OptimizeLayout"));
  }
  Start();
  EXPECT_FALSE(Main->dpFilesList->GetAutoHide());
  Stop();
  WriteValues("OptimizeLayout", {{"FilesList", 2}, {"CodeExplorer", 1}});
  Start();
  EXPECT_FALSE(Main->dpFilesList->GetAutoHide());
  EXPECT_TRUE(Main->dpCodeExplorer->GetAutoHide());
}

// A panel left floating is stored as a floating window and shown again, where it was, by the
// next start: the window is read while the main window is still hidden, and shows with it.
// Its command then hides it, and the next shows it again.
TEST_F(LayoutTest, APanelLeftFloatingShowsFloatingWhereItWasAfterARestart) {
  // A docking controller made anew, as at a program's start: the earlier tests' reset of the
  // thread's windows took its window hook, through which the main window's showing reaches
  // the floating windows.
  kdDockingController()->FreeQueued();
  kdFreeDockingController();
  Start();
  Main->dpDescriptionHint->MakeFloating(300, 200);
  Pump();
  TkdFloatDockSite* Site = Main->dpDescriptionHint->GetFloatDockSite();
  ASSERT_NE(Site, nullptr);
  ASSERT_TRUE(Site->GetFloatFormObject()->HandleAllocated());
  const TPoint Was{Site->GetFloatLeft(), Site->GetFloatTop()};
  Stop();

  Start();
  Site = Main->dpDescriptionHint->GetFloatDockSite();
  ASSERT_NE(Site, nullptr) << "floating after the restart";
  TkdFloatForm* Window = Site->GetFloatFormObject();
  ASSERT_NE(Window, nullptr);
  ASSERT_TRUE(Window->HandleAllocated()) << "the floating window was never made";
  EXPECT_TRUE(IsWindowVisible(Window->GetHandle()));
  EXPECT_TRUE(Window->GetVisible());
  EXPECT_EQ(Window->GetLeft(), Was.x);
  EXPECT_EQ(Window->GetTop(), Was.y);
  EXPECT_TRUE(Main->dpDescriptionHint->GetVisible());
  Main->kdDescriptionHint->Execute();
  Pump();
  EXPECT_FALSE(IsWindowVisible(Window->GetHandle())) << "its command hides it";
  Main->kdDescriptionHint->Execute();
  Pump();
  ASSERT_EQ(Main->dpDescriptionHint->GetFloatDockSite(), Site);
  EXPECT_TRUE(IsWindowVisible(Window->GetHandle())) << "and shows it again";
}

// The one shown bottom panel moved to the right edge (its tab container, holding the three
// hidden ones, stays behind): the bottom site takes no room, over a restart too, and takes
// the panels' height again when one of them shows.
TEST_F(LayoutTest, TheEmptiedBottomSiteTakesNoRoom) {
  Start();
  TkdDockSite* Bottom = Main->kdDockSiteBottom;
  Pump();
  const int32_t Height = Bottom->GetHeight();
  ASSERT_GT(Height, 0);
  Main->dpDescriptionHint->DockTo(Main->kdDockSiteRight, dtClient, -1);
  kdDockingController()->FreeQueued();
  Pump();
  EXPECT_EQ(Bottom->GetHeight(), 0) << "moved away";
  EXPECT_EQ(Main->kdStatusBar->GetTop() + Main->kdStatusBar->GetHeight(), Main->GetClientHeight());
  EXPECT_EQ(Main->tcChildrenTabs->GetTop() + Main->tcChildrenTabs->GetHeight(), Main->kdStatusBar->GetTop())
      << "the tab strip right above the status bar";
  Stop();
  Start();
  Pump();
  EXPECT_EQ(Main->dpDescriptionHint->GetDockSite(), Main->kdDockSiteRight);
  EXPECT_EQ(Main->kdDockSiteBottom->GetHeight(), 0) << "after a restart";
  Main->ShowDockPanel(Main->dpManuals, 1);
  kdDockingController()->FreeQueued();
  Pump();
  EXPECT_EQ(Main->kdDockSiteBottom->GetHeight(), Height) << "a bottom panel shown again";
}

// The pin button of a tab container auto-hides the whole container: each of its panels
// counts as auto-hidden in "OptimizeLayout" (the three on the left, and at the bottom the
// four, hidden or not), the dock layout is stored with nothing auto-hidden, and the next
// start auto-hides the containers again, waiting on their hide bars.
TEST_F(LayoutTest, AnAutoHiddenTabContainerCountsForEachOfItsPanels) {
  Start();
  for (TkdDockPanel* P : {Main->dpFilesList, Main->dpDescriptionHint}) {
    TkdTabContainerDockSite* Tabs = P->GetTabContainer();
    ASSERT_NE(Tabs, nullptr) << P->GetName();
    Tabs->DoAutoHide();  // its pin button
    ASSERT_TRUE(Tabs->GetAutoHide()) << P->GetName();
  }
  Stop();
  const std::vector<std::pair<std::string, int32_t>> Expected = {
      {"CodeExplorer", 1}, {"FilesManager", 1}, {"Manuals", 1},        {"FilesList", 1},
      {"FindInFiles", 1},  {"Clipboards", 1},   {"DescriptionHint", 1}};
  EXPECT_EQ(ReadValues("OptimizeLayout"), Expected);
  {
    TRegistryIniFile Layout(Key("Layout"), KEY_READ);
    TStringList Sections;
    Layout.ReadSections(&Sections);
    ASSERT_GT(Sections.GetCount(), 0);
    for (int32_t I = 0; I < Sections.GetCount(); ++I)
      EXPECT_FALSE(Layout.ReadBool(Sections.Get(I), "AutoHide", false))
          << Layout.ReadString(Sections.Get(I), "ClassName", "") << " stored auto-hidden";
  }

  Start();
  for (TkdDockSite* Site : {Main->kdDockSiteLeft, Main->kdDockSiteBottom})
    EXPECT_EQ(Site->ShowingControl(), nullptr) << Site->GetName() << ": nothing slid out at the start";
  for (int32_t I = 0; I < TfmKLVMain::DockPanelCount; ++I) {
    TkdDockPanel* P = Main->DockPanels(I);
    TkdTabContainerDockSite* Tabs = P->GetTabContainer();
    ASSERT_NE(Tabs, nullptr) << P->GetName();
    EXPECT_TRUE(Tabs->GetAutoHide()) << P->GetName() << "'s container auto-hidden again";
    EXPECT_FALSE(P->GetAutoHide()) << P->GetName() << " not on a hide bar of its own";
  }
  // Shown from the menu, a panel leaves the hide bar with its container; the close stores
  // only the other container's panels.
  Main->ShowDockPanel(Main->dpFilesList, 1);
  EXPECT_EQ(Main->dpFilesList->GetAutoHideHostSite(), nullptr);
  Stop();
  const std::vector<std::pair<std::string, int32_t>> Bottom = {
      {"CodeExplorer", 0}, {"FilesManager", 0}, {"Manuals", 1},        {"FilesList", 0},
      {"FindInFiles", 1},  {"Clipboards", 1},   {"DescriptionHint", 1}};
  EXPECT_EQ(ReadValues("OptimizeLayout"), Bottom);
}

TEST_F(LayoutTest, TheRestoreCommandAsksAndBringsTheSnapshotBack) {
  Start();
  Stop();
  Start();
  Main->kdBarManager->SetStyle(bmsFlat);
  Main->ShowDockPanel(Main->dpFilesList, 0);
  Main->ShowDockPanel(Main->dpManuals, 1);
  Answer = IDCANCEL;
  Main->kdLayoutRestore->Execute();
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], Cp1251("Вы действительно хотите восстановить первоначальный\n\rрасклад инструментов и "
                             "параметры отображения?"));
  EXPECT_EQ(Main->kdBarManager->GetStyle(), bmsFlat) << "Cancel changes nothing";
  Answer = IDOK;
  Main->kdLayoutRestore->Execute();
  EXPECT_EQ(Main->kdBarManager->GetStyle(), bmsUseLookAndFeel);
  EXPECT_TRUE(Main->dpFilesList->GetVisible());
  EXPECT_FALSE(Main->dpManuals->GetVisible());

  // Without a snapshot the command asks nothing and does nothing.
  {
    TRegistry Reg;
    Reg.DeleteKey(Key("Layout_first"));
  }
  Asked.clear();
  Main->kdBarManager->SetStyle(bmsFlat);
  Main->kdLayoutRestore->Execute();
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(Main->kdBarManager->GetStyle(), bmsFlat);
}

TEST_F(LayoutTest, ShowDockPanelTogglesHidesAndShows) {
  Start();
  struct TCase {
    const char* Name;
    bool Before;
    int32_t Mode;
    bool After;
  };
  const TCase Cases[] = {
      {"ToggleShown", true, -1, false}, {"ToggleHidden", false, -1, true}, {"HideShown", true, 0, false},
      {"HideHidden", false, 0, false},  {"ShowHidden", false, 1, true},    {"ShowShown", true, 1, true},
  };
  for (const TCase& C : Cases) {
    // Shown is in front of its tabs (one behind them comes to the front, tested below).
    if (C.Before)
      Main->ShowDockPanel(Main->dpFindInFiles, 1);
    else
      Main->dpFindInFiles->SetVisible(false);
    Main->ShowDockPanel(Main->dpFindInFiles, C.Mode);
    EXPECT_EQ(Main->dpFindInFiles->GetVisible(), C.After) << C.Name;
  }
  Main->ShowDockPanel(nullptr, 1);  // no panel: nothing

  // Shown, a panel is no longer auto-hidden and is its tab container's page in front.
  Main->dpFilesList->SetAutoHide(true);
  Main->ShowDockPanel(Main->dpFilesList, 1);
  EXPECT_FALSE(Main->dpFilesList->GetAutoHide());
  Main->ShowDockPanel(Main->dpManuals, 1);
  TkdTabContainerDockSite* Tabs = Main->dpManuals->GetTabContainer();
  ASSERT_NE(Tabs, nullptr);
  EXPECT_EQ(Tabs->GetActiveChild(), Main->dpManuals);
}

// A panel behind another tab of its container: its command brings it to the front, and
// only the next one hides it.
TEST_F(LayoutTest, APanelBehindAnotherTabComesToTheFrontByItsCommand) {
  Start();
  TkdTabContainerDockSite* Tabs = Main->dpManuals->GetTabContainer();
  ASSERT_NE(Tabs, nullptr);
  TkdDockPanel* Other = nullptr;
  for (int32_t I = 0; I < TfmKLVMain::DockPanelCount; ++I)
    if (TkdDockPanel* P = Main->DockPanels(I); P != Main->dpManuals && P->GetTabContainer() == Tabs) Other = P;
  ASSERT_NE(Other, nullptr) << "a container of two panels";
  Main->ShowDockPanel(Other, 1);
  Main->ShowDockPanel(Main->dpManuals, 1);
  Main->ShowDockPanel(Other, 1);
  ASSERT_EQ(Tabs->GetActiveChild(), Other);
  ASSERT_TRUE(Main->dpManuals->GetVisible());
  Main->kdManuals->Execute();
  EXPECT_TRUE(Main->dpManuals->GetVisible());
  EXPECT_EQ(Tabs->GetActiveChild(), Main->dpManuals) << "in front";
  Main->kdManuals->Execute();
  EXPECT_FALSE(Main->dpManuals->GetVisible()) << "in front, the command hides it";
}

// The close button on a tabbed group's caption hides the panel in front only: the group
// stays with its other panels, and the View menu's checks say so.
TEST_F(LayoutTest, AGroupsCloseButtonHidesThePanelInFrontOnly) {
  Start();
  Main->ShowDockPanel(Main->dpDescriptionHint, 1);
  Pump();
  TkdTabContainerDockSite* Tabs = Main->dpDescriptionHint->GetTabContainer();
  ASSERT_NE(Tabs, nullptr);
  std::vector<TkdDockPanel*> Others;
  for (int32_t I = 0; I < TfmKLVMain::DockPanelCount; ++I)
    if (TkdDockPanel* P = Main->DockPanels(I); P != Main->dpDescriptionHint && P->GetTabContainer() == Tabs) {
      Main->ShowDockPanel(P, 1);
      Others.push_back(P);
    }
  ASSERT_FALSE(Others.empty()) << "a group of several panels";
  Main->ShowDockPanel(Main->dpDescriptionHint, 1);
  Pump();
  ASSERT_EQ(Tabs->GetActiveChild(), Main->dpDescriptionHint);
  ASSERT_TRUE(Tabs->HasCloseButton());
  RECT W;
  GetWindowRect(Tabs->GetHandle(), &W);
  const TRect B = Tabs->CloseButtonRect;
  const TPoint At{W.left + (B.left + B.right) / 2, W.top + (B.top + B.bottom) / 2};
  test::MouseMove(At.x, At.y);
  test::MouseClick(At.x, At.y);
  Pump();
  EXPECT_FALSE(Main->dpDescriptionHint->GetVisible());
  EXPECT_TRUE(Tabs->GetVisible()) << "the group stays";
  EXPECT_NE(Tabs->GetActiveChild(), Main->dpDescriptionHint);
  Main->miView->DoPopup();
  EXPECT_FALSE(Main->kdDescriptionHint->GetChecked());
  for (TkdDockPanel* P : Others) EXPECT_TRUE(P->GetVisible()) << P->GetName();
  // Its command shows it again, in front.
  Main->kdDescriptionHint->Execute();
  EXPECT_TRUE(Main->dpDescriptionHint->GetVisible());
  EXPECT_EQ(Tabs->GetActiveChild(), Main->dpDescriptionHint);
}

TEST_F(LayoutTest, TheViewMenuChecksFollowTheSevenPanelsAndItsCommandsToggleThem) {
  Start();
  const std::pair<TAction*, TkdDockPanel*> Rows[] = {{Main->kdFilesManager, Main->dpFilesManager},
                                                     {Main->kdFilesList, Main->dpFilesList},
                                                     {Main->kdClipboards, Main->dpClipboards},
                                                     {Main->kdDescriptionHint, Main->dpDescriptionHint},
                                                     {Main->kdFindInFiles, Main->dpFindInFiles},
                                                     {Main->kdCodeExplorer, Main->dpCodeExplorer},
                                                     {Main->kdManuals, Main->dpManuals}};
  for (const auto& [Command, Panel] : Rows) {
    for (int32_t Mode : {0, 1}) {
      Main->ShowDockPanel(Panel, Mode);
      Main->miView->DoPopup();
      EXPECT_EQ(Command->GetChecked(), Mode == 1) << Panel->GetName();
      TkdBarButton* Item = Main->ButtonOf(Command);
      ASSERT_NE(Item, nullptr);
      EXPECT_EQ(Item->GetButtonStyle(), bsChecked) << Panel->GetName() << ": a check item";
      EXPECT_EQ(Item->GetDown(), Mode == 1) << Panel->GetName() << ": the menu shows the check";
    }
    Command->Execute();
    EXPECT_FALSE(Panel->GetVisible()) << Panel->GetName();
  }
}

TEST_F(LayoutTest, TheBottomIsRestackedOnlyWhenTheStatusBarLeftIt) {
  Start();
  Main->ShowDockPanel(Main->dpDescriptionHint, 1);
  Pump();
  const int32_t Bottom = Main->GetClientHeight();
  ASSERT_EQ(Main->kdStatusBar->GetTop() + Main->kdStatusBar->GetHeight(), Bottom);
  EXPECT_EQ(Main->tcChildrenTabs->GetTop() + Main->tcChildrenTabs->GetHeight(), Main->kdDockSiteBottom->GetTop())
      << "at the start too, the tab strip stands above the bottom dock site";
  // Moved up out of its place, the status bar comes back under the bottom dock site.
  Main->kdStatusBar->SetAlign(alNone);
  Main->kdStatusBar->SetTop(0);
  Main->RestackBottom();
  EXPECT_EQ(Main->kdStatusBar->GetTop() + Main->kdStatusBar->GetHeight(), Bottom);
  EXPECT_EQ(Main->kdDockSiteBottom->GetTop() + Main->kdDockSiteBottom->GetHeight(), Main->kdStatusBar->GetTop());
  EXPECT_GT(Main->kdDockSiteBottom->GetHeight(), 0);
  EXPECT_EQ(Main->tcChildrenTabs->GetTop() + Main->tcChildrenTabs->GetHeight(), Main->kdDockSiteBottom->GetTop())
      << "the tab strip above the bottom dock site";
  // Panels shown and hidden at the bottom keep that order.
  for (TkdDockPanel* P : {Main->dpClipboards, Main->dpFindInFiles, Main->dpManuals}) {
    Main->ShowDockPanel(P, 1);
    Pump();
    EXPECT_EQ(Main->tcChildrenTabs->GetTop() + Main->tcChildrenTabs->GetHeight(), Main->kdDockSiteBottom->GetTop())
        << P->GetName() << " shown";
    EXPECT_EQ(Main->kdStatusBar->GetTop() + Main->kdStatusBar->GetHeight(), Bottom) << P->GetName() << " shown";
  }
  Main->ShowDockPanel(Main->dpClipboards, 0);
  Pump();
  EXPECT_LE(Main->tcChildrenTabs->GetTop() + Main->tcChildrenTabs->GetHeight(), Main->kdDockSiteBottom->GetTop() + 1)
      << "a panel hidden";
}

// A stored layout is read with the window's edges held: the bottom dock site changes
// while its panels are docked again, the window lines its edges up once the toolbars and
// the panels are all read, and the bottom is stacked after that (status bar, bottom dock
// site, tab strip from the bottom up). The restore command reads the snapshot alike.
TEST_F(LayoutTest, AStoredLayoutIsReadWithTheWindowsEdgesHeldAndTheBottomStackedAfter) {
  Start();
  Main->ShowDockPanel(Main->dpDescriptionHint, 1);
  Stop();
  // Made as StartMainWindow makes it, with a watch on the bottom site before the steps of
  // its creation run.
  auto* Form = new TfmKLVMain(Application);
  Run.Main = Main = Form;
  std::vector<bool> HeldAtChange;
  const TkdDockControlNotifyEvent Own = Form->kdDockSiteBottom->OnLayoutChanged;
  Form->kdDockSiteBottom->OnLayoutChanged = [&HeldAtChange, Form, Own](TkdCustomDockControl* Sender) {
    HeldAtChange.push_back(Form->AlignDisabled());
    if (Own) Own(Sender);
  };
  Application->SetMainForm(Form);
  Form->AfterConstruction();
  Form->Show();
  Pump();
  ASSERT_FALSE(HeldAtChange.empty()) << "the bottom site changed while the layout was read";
  EXPECT_TRUE(HeldAtChange.front()) << "the first change came with the window's edges held";
  EXPECT_FALSE(Form->AlignDisabled()) << "and lined up again afterwards";
  auto ExpectStacked = [Form](const char* When) {
    EXPECT_EQ(Form->kdStatusBar->GetTop() + Form->kdStatusBar->GetHeight(), Form->GetClientHeight()) << When;
    EXPECT_GT(Form->kdDockSiteBottom->GetHeight(), 0) << When;
    EXPECT_EQ(Form->kdDockSiteBottom->GetTop() + Form->kdDockSiteBottom->GetHeight(), Form->kdStatusBar->GetTop())
        << When;
    EXPECT_EQ(Form->tcChildrenTabs->GetTop() + Form->tcChildrenTabs->GetHeight(), Form->kdDockSiteBottom->GetTop())
        << When;
  };
  ExpectStacked("after the start");
  HeldAtChange.clear();
  Form->kdLayoutRestore->Execute();
  Pump();
  ASSERT_FALSE(HeldAtChange.empty());
  EXPECT_TRUE(HeldAtChange.front()) << "the snapshot too is read with the edges held";
  EXPECT_FALSE(Form->AlignDisabled());
  ExpectStacked("after the restore command");
}

// The tab strip follows the open-documents list item for item: captions, images, the
// active one; a tab chosen activates its document, and the dialogs take its look.
TEST_F(LayoutTest, TheTabStripHoldsOneTabPerOpenDocumentAndActivatesItsDocument) {
  Start();
  klv::testing::TempFolder Files{"layout-tabs"};
  const std::string A = Files.Path() + "/a&b.html", B = Files.Path() + "/b.css";
  std::ofstream(A, std::ios::binary) << "<p>";
  std::ofstream(B, std::ios::binary) << "p{}";
  Main->OpenDocument(false, A, 0, true, "");
  Main->OpenDocument(false, B, 0, true, "");
  Main->OpenDocument(false, "", 0, true, "");
  Pump();
  TkcTabs* Tabs = Main->tcChildrenTabs->GetTabs();
  TStrings* Items = Main->lbFilesList->GetItems();
  ASSERT_EQ(Tabs->GetCount(), Items->GetCount());
  struct TRow {
    const char* Name;
    std::string Caption;
  };
  const TRow Rows[] = {{"path: the file name part, '&' shown as it stands", "a&&b.html"},
                       {"second path", "b.css"},
                       {"untitled: the key itself", Items->Get(2)}};
  for (int32_t I = 0; I < 3; ++I) EXPECT_EQ(Tabs->GetTab(I)->GetCaption(), Rows[I].Caption) << Rows[I].Name;
  EXPECT_EQ(Main->tcChildrenTabs->GetTabIndex(), 2) << "the new document's tab is active";

  Main->tcChildrenTabs->SetTabIndex(0);
  Pump();
  ASSERT_NE(Main->ActiveEditor(), nullptr);
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), A) << "the tab's document comes to the front";
  EXPECT_EQ(Main->lbFilesList->GetItemIndex(), 0);

  Main->SetDocumentModified(B, true);
  EXPECT_EQ(Tabs->GetTab(1)->GetImageIndex(), 1);
  Main->SetDocumentModified(B, false);
  EXPECT_EQ(Tabs->GetTab(1)->GetImageIndex(), 0);

  const std::string Renamed = Files.Path() + "/renamed.js";
  Main->RenameInFilesList(B, Renamed);
  EXPECT_EQ(Tabs->GetTab(1)->GetCaption(), "renamed.js");
  Main->RemoveFromFilesList(Renamed);
  ASSERT_EQ(Tabs->GetCount(), 2);
  EXPECT_EQ(Tabs->GetTab(1)->GetCaption(), Items->Get(1));

  EXPECT_EQ(GetDialogTabsSource(), Main->tcChildrenTabs);
  Free();
  EXPECT_EQ(GetDialogTabsSource(), nullptr) << "no dialog copies the look of a freed strip";
}

// The interface dialog acts on the window's four owners through the window.
TEST_F(LayoutTest, TheInterfaceDialogsOwnersAreTheBarsThePanelsTheTabsAndTheStatusBar) {
  Start();
  IInterfaceHost& Host = *Main;
  Host.SetOwnerStyle(soToolbars, bmsOffice11);
  Host.SetOwnerStyle(soRolls, vsNET);
  Host.SetOwnerStyle(soTabs, 2);
  Host.SetOwnerStyle(soStatus, stpsFlat);
  EXPECT_EQ(Main->kdBarManager->GetStyle(), bmsOffice11);
  EXPECT_EQ(Main->kdDockingManager->GetViewStyle(), vsNET);
  EXPECT_EQ(Main->tcChildrenTabs->GetStyle(), 2);
  EXPECT_EQ(Main->kdStatusBar->GetPaintStyleProperty(), stpsFlat);
  for (TStyleOwner O : {soToolbars, soRolls, soTabs, soStatus}) {
    EXPECT_EQ(Host.GetOwnerStyle(O), O == soToolbars ? int32_t(bmsOffice11)
                                     : O == soRolls  ? int32_t(vsNET)
                                     : O == soTabs   ? 2
                                                     : int32_t(stpsFlat));
  }
  EXPECT_EQ(Host.GetOwnerLookAndFeel(soToolbars), Main->kdBarManager->GetLookAndFeel());
  EXPECT_EQ(Host.GetOwnerLookAndFeel(soRolls), Main->kdDockingManager->GetLookAndFeel());
  EXPECT_EQ(Host.GetOwnerLookAndFeel(soTabs), Main->tcChildrenTabs->GetLookAndFeel());
  EXPECT_EQ(Host.GetOwnerLookAndFeel(soStatus), Main->kdStatusBar->GetLookAndFeel());
  Stop();
  Start();
  EXPECT_EQ(Main->tcChildrenTabs->GetStyle(), 2) << "kept by the style key";
  EXPECT_EQ(Main->kdBarManager->GetStyle(), bmsOffice11);
}

}  // namespace

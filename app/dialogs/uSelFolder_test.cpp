// TBrowseFolder: what it hands the folder dialog (owner, root, flags, title), what it does
// with the dialog's callback (preselection, status line, OK, placement, events), and the
// folder it reports.
#include "app/dialogs/uSelFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/parts/AppTestUtil.h"
#include "classlib/ComCtrls_Tree.h"
#include "classlib/FolderDialog.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using klv::app::testutil::Pump;
namespace test = klv::platform::test;

// Gives each test a temporary folder holding site/inc and no folder dialog provider. A test then
// either installs a provider, which sees the BROWSEINFOA and answers at once, or sets TestDriver,
// which works the dialog form while Execute is waiting.
class BrowseFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(Root.Path() + "/site/inc");
    klv::platform::SetFolderDialogProvider(nullptr);
  }
  void TearDown() override {
    // The driver is static and the tests' lambdas capture locals by reference, so it must not
    // outlast the test that set it.
    TFolderDialogForm::TestDriver = nullptr;
    klv::platform::SetFolderDialogProvider(nullptr);
    // Windows left by a test are cleared and the queue is drained, so that the next test does not
    // meet a foreign window in front.
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  klv::testing::TempFolder Root{"browsefolder"};
};

TEST(BrowseFolderTables, FlagsAndRootsAsTheShellNumbersThem) {
  EXPECT_EQ(BrowseFlagsOf(TBrowseViewFlags{bvFileSysDirsOnly, bvStatusText}), 0x5u);
  // The four bits are 0x1000 for computers, 0x2000 for printers, 0x2 for the domain limit and 0x8
  // for ancestors, together 0x300A.
  EXPECT_EQ(
      BrowseFlagsOf(TBrowseViewFlags{bvBrowseForComputer, bvBrowseForPrinter, bvDontGoBelowDomain, bvFileSysAncestors}),
      0x300Au);
  EXPECT_EQ(BrowseFlagsOf(TBrowseViewFlags{}), 0u);
  // The shell's numbers are written out instead of the CSIDL names, so a row shifted in the table
  // or a wrong constant shows up.
  const std::pair<TBrowseFolders, int> Roots[] = {{bfControlPanel, 3},
                                                  {bfDesktop, 0},
                                                  {bfDesktopExpanded, -1},
                                                  {bfDesktopDirectory, 0x10},
                                                  {bfFavorites, 6},
                                                  {bfFonts, 0x14},
                                                  {bfMyComputer, 0x11},
                                                  {bfNetwork, 0x12},
                                                  {bfNetworkNeighborhood, 0x13},
                                                  {bfPersonal, 5},
                                                  {bfPrograms, 2},
                                                  {bfPrinters, 4},
                                                  {bfRecent, 8},
                                                  {bfRecycleBin, 0xA},
                                                  {bfSendto, 9},
                                                  {bfStartMenu, 0xB},
                                                  {bfStartup, 7},
                                                  {bfTemplates, 0x15}};
  // The enum value is printed on failure, because the two compared numbers alone do not tell which
  // root is wrong.
  for (const auto& [Root, Csidl] : Roots) EXPECT_EQ(SpecialFolderOf(Root), Csidl) << int(Root);
}

TEST_F(BrowseFolder, DefaultsAndWhatTheDialogIsGiven) {
  std::unique_ptr<TForm> Owner(new TForm(nullptr));
  // The form owns the component and frees it. Being a window control, it also supplies the
  // dialog's owner window as long as no handle has been set.
  auto* B = new TBrowseFolder(Owner.get());
  EXPECT_EQ(B->GetDirectory(), "");
  EXPECT_TRUE(B->GetPathInStatus());
  EXPECT_EQ(B->GetRootFolder(), bfDesktopExpanded);
  EXPECT_TRUE(B->GetViewFlags().Contains(bvFileSysDirsOnly));
  EXPECT_TRUE(B->GetViewFlags().Contains(bvStatusText));
  BROWSEINFOA Seen;
  std::string Title;
  klv::platform::SetFolderDialogProvider([&](BROWSEINFOA& Info) -> LPITEMIDLIST {
    Seen = Info;
    // The title is copied as text because lpszTitle only points into the component's own string.
    Title = Info.lpszTitle;
    // A null item list is what the dialog returns on cancel, so Execute must give false.
    return nullptr;
  });
  B->SetTitle("Where");
  B->SetDirectory("/keep/");
  EXPECT_FALSE(B->Execute());
  EXPECT_EQ(B->GetDirectory(), "/keep/");  // cancelled: as it was
  EXPECT_EQ(Seen.hwndOwner, Owner->GetHandle());
  // The default root, bfDesktopExpanded, has no special folder and therefore leaves the root item
  // null.
  EXPECT_EQ(Seen.pidlRoot, nullptr);
  EXPECT_EQ(Seen.ulFlags, 0x5u);
  EXPECT_EQ(Title, "Where");
  EXPECT_EQ(Seen.lParam, reinterpret_cast<LPARAM>(B));
  // A window handed to the component comes before its owner.
  std::unique_ptr<TForm> Other(new TForm(nullptr));
  B->SetOwnerHandle(Other->GetHandle());
  B->SetRootFolder(bfMyComputer);
  klv::platform::SetFolderDialogProvider([&](BROWSEINFOA& Info) -> LPITEMIDLIST {
    Seen = Info;
    // The root is checked inside the provider because Execute frees the item before it returns;
    // afterwards the copied pointer could only dangle.
    EXPECT_NE(Info.pidlRoot, nullptr);
    return nullptr;
  });
  B->Execute();
  EXPECT_EQ(Seen.hwndOwner, Other->GetHandle());
}

TEST_F(BrowseFolder, PreselectsAnExistingFolderAndReportsTheChoiceWithAFinalSeparator) {
  TBrowseFolder B(nullptr);
  // The final separator is there on purpose: the tree can select "site" only if the path is sent
  // in the form the dialog understands.
  B.SetDirectory(Root.Path() + "/site/");
  int Initialized = 0;
  std::vector<std::string> Changes;
  B.OnInitialized = [&](TObject*) { ++Initialized; };
  B.OnChange = [&](TObject*, LPCITEMIDLIST Item, const std::string& Dir) {
    EXPECT_NE(Item, nullptr);
    Changes.push_back(Dir);
  };
  // The driver runs after the dialog has been initialized, so the preselection, the status line
  // and the stored handle can be checked straight away.
  TFolderDialogForm::TestDriver = [&](TFolderDialogForm& F) {
    ASSERT_NE(F.tvFolders->GetSelected(), nullptr);
    EXPECT_EQ(F.tvFolders->GetSelected()->GetText(), "site");
    // The status text comes from the callback's handling of the selection change, which shows the
    // path without a final separator.
    EXPECT_EQ(F.lbStatus->GetCaption(), Root.Path() + "/site");
    EXPECT_EQ(B.GetDialogHandle(), F.GetHandle());
    EXPECT_EQ(GetWindowLongPtr(F.GetHandle(), GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&B));
    EXPECT_TRUE(F.btOk->GetEnabled());
    // The user goes one folder deeper.
    F.ListChildren(F.tvFolders->GetSelected());
    // The children are listed first so that the node has an item 0; "inc" is the only folder in
    // "site".
    F.tvFolders->SetSelected(F.tvFolders->GetSelected()->GetItem(0));
    EXPECT_EQ(F.lbStatus->GetCaption(), Root.Path() + "/site/inc");
    F.SetModalResult(mrOk);
  };
  ASSERT_TRUE(B.Execute());
  EXPECT_EQ(B.GetDirectory(), Root.Path() + "/site/inc/");
  EXPECT_EQ(Initialized, 1);
  // The preselection counts as a change too, so OnChange reports two paths. Both lack the
  // separator that only the final Directory gets.
  EXPECT_EQ(Changes, (std::vector<std::string>{Root.Path() + "/site", Root.Path() + "/site/inc"}));
}

TEST_F(BrowseFolder, AMissingDirectoryPreselectsNothingAndCancelKeepsIt) {
  TBrowseFolder B(nullptr);
  B.SetDirectory(Root.Path() + "/gone/");
  TFolderDialogForm::TestDriver = [&](TFolderDialogForm& F) {
    // With no preselection sent, the dialog stays on the first node of its tree.
    EXPECT_EQ(F.tvFolders->GetSelected(), F.tvFolders->GetItems()->GetFirstNode());
    F.SetModalResult(mrCancel);
  };
  EXPECT_FALSE(B.Execute());
  EXPECT_EQ(B.GetDirectory(), Root.Path() + "/gone/");
}

TEST_F(BrowseFolder, AnItemThatIsNoFolderDisablesOkAndEmptiesTheStatus) {
  TBrowseFolder B(nullptr);
  B.SetPathInStatus(true);
  TFolderDialogForm::TestDriver = [&](TFolderDialogForm& F) {
    LPITEMIDLIST Computer = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &Computer)));
    // A caption that is not empty beforehand proves that the callback cleared the line, and that
    // it was not merely empty from the start.
    F.lbStatus->SetCaption("before");
    // The computer item has no path in the file system, so the callback gets an empty selection,
    // which disables OK.
    ASSERT_TRUE(F.SelectPidl(Computer));
    ILFree(Computer);
    EXPECT_FALSE(F.btOk->GetEnabled());
    EXPECT_EQ(F.lbStatus->GetCaption(), "");
    EXPECT_EQ(B.GetSelection(), "");
    F.SetModalResult(mrCancel);
  };
  EXPECT_FALSE(B.Execute());
}

TEST_F(BrowseFolder, TheComputerRootStartsAtTheMounts) {
  TBrowseFolder B(nullptr);
  B.SetRootFolder(bfMyComputer);
  B.SetDirectory("/");
  TFolderDialogForm::TestDriver = [&](TFolderDialogForm& F) {
    // With the computer as root the tree has a single top node, and the mounts are its children.
    ASSERT_EQ(F.tvFolders->GetItems()->GetRootCount(), 1);
    const TTreeNode* Top = F.tvFolders->GetItems()->GetFirstNode();
    ASSERT_GT(Top->GetCount(), 0);
    // "/" is preselected (sent as it stands: no separator to take off).
    ASSERT_NE(F.tvFolders->GetSelected(), nullptr);
    EXPECT_EQ(F.tvFolders->GetSelected()->GetParent(), Top);
    F.SetModalResult(mrOk);
  };
  ASSERT_TRUE(B.Execute());
  // The root path already ends in its separator, so the result is "/" and not "//".
  EXPECT_EQ(B.GetDirectory(), "/");
}

TEST_F(BrowseFolder, TheDialogIsPlacedOverTheWindowInFront) {
  std::unique_ptr<TForm> Front(new TForm(nullptr));
  Front->SetBounds(100, 80, 600, 400);
  Front->Show();
  // CenterOverForegroundWindow measures whichever window is in front, so the form is brought there
  // and the messages are pumped before that is asserted.
  SetForegroundWindow(Front->GetHandle());
  Pump();
  ASSERT_EQ(GetForegroundWindow(), Front->GetHandle());
  std::unique_ptr<TForm> Dialog(new TForm(nullptr));
  Dialog->SetBounds(0, 0, 200, 150);
  // Only the handle is created; the dialog is not shown, so the other form stays in front.
  Dialog->HandleNeeded();
  CenterOverForegroundWindow(Dialog->GetHandle());
  RECT R{};
  GetWindowRect(Dialog->GetHandle(), &R);
  // The left edge is 100 + 400 / 2 = 300 and the top is 80 + 100 = 180.
  EXPECT_EQ(R.left, 100 + (600 - 200) / 2);
  EXPECT_EQ(R.top, 80 + 400 / 4);
  // The size must stay as set, since the move is made with SWP_NOSIZE and passes zeros for width
  // and height.
  EXPECT_EQ(R.right - R.left, 200);
  EXPECT_EQ(R.bottom - R.top, 150);
}

}  // namespace

// The folder-browse dialog: the tree of folders under a root, the callback's messages,
// preselection by path, OK only for folders of the file system, the chosen item.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "classlib/ComCtrls_Tree.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/FolderDialog.h"
#include "classlib/StdCtrls.h"
#include "platform/TestSupport.h"

using namespace klv::classlib::testutil;

namespace {

// Drives the folder dialog through its form, with no user at the screen. Browse points a
// BROWSEINFOA at a temporary tree, sets the form's static test driver and calls
// SHBrowseForFolderA; the driver checks the controls and ends the dialog by setting a modal
// result. Meanwhile CALLBACK_Log records what the dialog tells its caller in the fixture's Log,
// which the drivers and tests then read. The last test builds the form itself and runs no dialog.
struct TCallbackLog {
  std::vector<UINT> Messages;
  std::vector<std::string> SelectedPaths;
  std::string Preselect;  // sent on BFFM_INITIALIZED when not empty
};

// Data is the lParam that Browse filled with the address of Log, so the log must outlive the
// dialog.
int CALLBACK_Log(HWND Wnd, UINT Msg, LPARAM Param, LPARAM Data) {
  auto* Log = reinterpret_cast<TCallbackLog*>(Data);
  Log->Messages.push_back(Msg);
  // The path goes out from inside the initialised message, so the choice is in place before the
  // driver looks at the tree. TRUE says that the last argument is a path string and not an item
  // list.
  if (Msg == BFFM_INITIALIZED && !Log->Preselect.empty())
    SendMessage(Wnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(Log->Preselect.c_str()));
  if (Msg == BFFM_SELCHANGED) {
    char Path[MAX_PATH] = {};
    // An item with no path is logged as an empty string, so SelectedPaths keeps one entry for each
    // selection change.
    if (!SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(Param), Path)) Path[0] = 0;
    Log->SelectedPaths.push_back(Path);
    SendMessage(Wnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(Path));
  }
  return 0;
}

std::vector<std::string> ChildTexts(const TTreeNode* Node) {
  std::vector<std::string> Out;
  for (int32_t I = 0; I < Node->GetCount(); ++I) Out.push_back(Node->GetItem(I)->GetText());
  return Out;
}

class FolderDialog : public ControlTest {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    // b is made before a, so the order a, b that the test expects cannot come from the order of
    // creation.
    fs::create_directories(Root.Path() + "/b");
    fs::create_directories(Root.Path() + "/a/c");
    std::ofstream(Root.Path() + "/f.txt") << "x";
    klv::platform::SetFolderDialogProvider(nullptr);
    klv::classlib::InstallFolderDialog();
  }
  void TearDown() override {
    // The driver is static, and its lambda may hold references to a finished test's locals.
    TFolderDialogForm::TestDriver = nullptr;
    klv::platform::SetFolderDialogProvider(nullptr);
  }
  // Runs the dialog over Root with Driver; the chosen path ("" when none).
  std::string Browse(UINT Flags, const std::function<void(TFolderDialogForm&)>& Driver, char* Name = nullptr) {
    LPITEMIDLIST RootPidl = klv::platform::shell::PathToPidl(Root.Path());
    BROWSEINFOA Info;
    Info.pidlRoot = RootPidl;
    Info.lpszTitle = "Pick";
    Info.ulFlags = Flags;
    Info.lpfn = &CALLBACK_Log;
    Info.lParam = reinterpret_cast<LPARAM>(&Log);
    Info.pszDisplayName = Name;
    TFolderDialogForm::TestDriver = Driver;
    LPITEMIDLIST Chosen = SHBrowseForFolderA(&Info);
    // Both item lists belong to the caller: the root is freed once the dialog is over, the chosen
    // one after its path has been read.
    ILFree(RootPidl);
    if (!Chosen) return "";
    char Path[MAX_PATH] = {};
    SHGetPathFromIDListA(Chosen, Path);
    ILFree(Chosen);
    return Path;
  }
  klv::testing::TempFolder Root{"folderdlg"};
  TCallbackLog Log;
};

TEST_F(FolderDialog, ListsTheRootsFoldersInOrderAndReturnsTheChosenOne) {
  char Name[MAX_PATH] = {};
  const std::string Chosen = Browse(
      BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT,
      [&](TFolderDialogForm& F) {
        EXPECT_EQ(F.lbTitle->GetCaption(), "Pick");
        EXPECT_TRUE(F.lbStatus->GetVisible());
        TTreeNode* Top = F.tvFolders->GetItems()->GetFirstNode();
        ASSERT_NE(Top, nullptr);
        EXPECT_EQ(F.tvFolders->GetItems()->GetRootCount(), 1);
        EXPECT_EQ(ChildTexts(Top), (std::vector<std::string>{"a", "b"}));  // the file is no folder
        // The first item is selected once initialised; the callback heard both.
        EXPECT_EQ(F.tvFolders->GetSelected(), Top);
        ASSERT_EQ(Log.Messages.size(), 2u);
        EXPECT_EQ(Log.Messages[0], BFFM_INITIALIZED);
        EXPECT_EQ(Log.Messages[1], BFFM_SELCHANGED);
        EXPECT_EQ(F.lbStatus->GetCaption(), Root.Path());
        // Expanding "a" lists "c".
        TTreeNode* A = Top->GetItem(0);
        F.ListChildren(A);
        ASSERT_EQ(ChildTexts(A), std::vector<std::string>{"c"});
        // Selecting from code takes the whole round: the dialog sends BFFM_SELCHANGED, the
        // callback answers with BFFM_SETSTATUSTEXTA, and the label shows the new path.
        F.tvFolders->SetSelected(A->GetItem(0));
        EXPECT_EQ(F.lbStatus->GetCaption(), Root.Path() + "/a/c");
        EXPECT_TRUE(F.btOk->GetEnabled());
        F.SetModalResult(mrOk);
      },
      Name);
  EXPECT_EQ(Chosen, Root.Path() + "/a/c");
  // The display name is the last part alone, while the item list stands for the full path.
  EXPECT_STREQ(Name, "c");
}

TEST_F(FolderDialog, PreselectsAPathTheCallbackSendsAndIgnoresAMissingOne) {
  Log.Preselect = Root.Path() + "/a/c";
  std::string Chosen = Browse(0, [](TFolderDialogForm& F) {
    EXPECT_FALSE(F.lbStatus->GetVisible());
    EXPECT_EQ(F.tvFolders->GetSelected()->GetText(), "c");
    F.SetModalResult(mrOk);
  });
  EXPECT_EQ(Chosen, Root.Path() + "/a/c");
  // The first selection reported is already the sent path, so the root was not announced before
  // it.
  EXPECT_EQ(Log.SelectedPaths.front(), Root.Path() + "/a/c");

  Log = TCallbackLog{};
  Log.Preselect = Root.Path() + "/nothing";
  Chosen = Browse(0, [&](TFolderDialogForm& F) {
    EXPECT_EQ(F.tvFolders->GetSelected(), F.tvFolders->GetItems()->GetFirstNode());
    F.SetModalResult(mrOk);
  });
  EXPECT_EQ(Chosen, Root.Path());
}

TEST_F(FolderDialog, CancelReturnsNothingAndTheCallbackCanDisableOk) {
  const std::string Chosen = Browse(BIF_RETURNONLYFSDIRS, [](TFolderDialogForm& F) {
    EXPECT_TRUE(F.btOk->GetEnabled());
    SendMessage(F.GetHandle(), BFFM_ENABLEOK, 0, 0);
    EXPECT_FALSE(F.btOk->GetEnabled());
    SendMessage(F.GetHandle(), BFFM_ENABLEOK, 0, 1);
    EXPECT_TRUE(F.btOk->GetEnabled());
    F.SetModalResult(mrCancel);
  });
  EXPECT_EQ(Chosen, "");
}

TEST_F(FolderDialog, OkIsOnlyForFileSystemFoldersWhenAskedSo) {
  BROWSEINFOA Info;
  Info.ulFlags = BIF_RETURNONLYFSDIRS;
  TFolderDialogForm Form(nullptr, Info);
  Form.Initialize();
  LPITEMIDLIST Computer = nullptr;
  // The list of drives is a virtual folder with no path of its own, so selecting it works but OK
  // goes off; the next selection, a real folder, must turn it on again.
  ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &Computer)));
  ASSERT_TRUE(Form.SelectPidl(Computer));
  EXPECT_FALSE(Form.btOk->GetEnabled());
  LPITEMIDLIST Here = klv::platform::shell::PathToPidl(Root.Path());
  ASSERT_TRUE(Form.SelectPidl(Here));
  EXPECT_TRUE(Form.btOk->GetEnabled());
  ILFree(Here);
  ILFree(Computer);
}

}  // namespace

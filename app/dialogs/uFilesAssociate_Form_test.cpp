// The associations dialog in a scratch desktop: the lists it opens with, moving extensions
// both ways, an extension of the user's own, the command for every file, the file-properties
// buttons, and a move that fails half-way.
#include "app/dialogs/uFilesAssociate_Form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/services/AssocTestUtil.h"
#include "app/services/MimeAppsList.h"
#include "app/services/uConsts.h"
#include "classlib/Exceptions.h"
#include "dataeditors/dximctrl.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace fs = std::filesystem;
using klv::app::TAssocPlaces;
using klv::app::TFileAssociations;

namespace {

// Filled by RecordMessage, which has no other place to put its text. It outlives a single test, so
// the fixture's constructor empties it before each one.
std::vector<std::string> Messages;

// Stands in for the user: it keeps the text and answers IDOK, so a test can compare what would
// have been shown.
int RecordMessage(const char* Text, const char*, UINT) {
  Messages.push_back(Text);
  return IDOK;
}

using klv::app::testutil::WriteFile;

std::vector<std::string> Items(TkdImageListBox* L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L->Items()->GetCount(); ++I) R.push_back(L->Items()->Get(I));
  return R;
}

// Walks the list in the same order as Items, so entry N of both results describes the same row.
std::vector<int32_t> Images(TkdImageListBox* L) {
  std::vector<int32_t> R;
  for (int32_t I = 0; I < L->Items()->GetCount(); ++I) R.push_back(L->GetImageIndex(I));
  return R;
}

// Adds to the selection without clearing what was selected before. Each extension has to be in the
// list already, because IndexOf gives -1 for one that is not.
void Select(TkdImageListBox* L, std::initializer_list<const char*> Exts) {
  for (const char* E : Exts) L->SetSelected(L->Items()->IndexOf(E), true);
}

class AssociationsDialog : public ::testing::Test, protected klv::app::testutil::TScratchDesktop {
 protected:
  AssociationsDialog() : TScratchDesktop("assoc-dialog") {
    Messages.clear();
    klv::platform::test::SetMessageBoxAnswer(&RecordMessage);
  }
  // Takes the recorder out again, so a message box in a later test does not end up in Messages.
  ~AssociationsDialog() override { klv::platform::test::SetMessageBoxAnswer(nullptr); }
  std::unique_ptr<TfmFilesAssociate> Open() {
    std::unique_ptr<TfmFilesAssociate> D(new TfmFilesAssociate(nullptr, Places));
    // The tool is set between construction and AfterConstruction, so that the creation step
    // already works with the scratch desktop's tool.
    D->Associations().MimeDatabaseTool = Tool;
    D->AfterConstruction();
    return D;
  }
};

TEST_F(AssociationsDialog, OpensWithTheOfferedExtensionsAndTheAssociatedOnesApart) {
  // These associations are made through a separate object before the dialog exists, so the dialog
  // has to find them on the desktop and cannot rely on its own moves.
  auto A = Make();
  A.RegisterExt("php");
  A.RegisterExt("asp");
  TFileAssociations::AddNewExt("tpl");
  auto D = Open();
  EXPECT_EQ(D->GetCaption(), Cp1251("Ассоциировать файлы"));
  EXPECT_EQ(D->btClose->GetCaption(), "&OK");
  EXPECT_EQ(D->HelpContext, 4);
  std::vector<std::string> Offered(EditableExts.begin(), EditableExts.end());
  // php3 shares php's type, and the desktop associates types.
  for (const char* Taken : {"php", "php3"}) Offered.erase(std::find(Offered.begin(), Offered.end(), Taken));
  // AddNewExt only remembers tpl and associates nothing, so it is expected among the available
  // ones, after the built-in extensions.
  Offered.push_back("tpl");
  EXPECT_EQ(Items(D->lbAvailable), Offered);
  EXPECT_EQ(Images(D->lbAvailable), std::vector<int32_t>(Offered.size(), 0));
  EXPECT_EQ(Items(D->lbRegistered), (std::vector<std::string>{"asp", "php3", "php"})) << "found from the last item up";
  // The image tells the state: 1 for an associated extension, 0 for an available one.
  EXPECT_EQ(Images(D->lbRegistered), (std::vector<int32_t>{1, 1, 1}));
  EXPECT_FALSE(D->cbAnyFile->GetChecked());
}

TEST_F(AssociationsDialog, ExtensionsMoveBothWaysAndTakeEffectAtOnce) {
  auto D = Open();
  Select(D->lbAvailable, {"html", "php"});
  D->sbRegClick(D->sbReg);
  EXPECT_EQ(Items(D->lbRegistered), (std::vector<std::string>{"html", "php"}));
  EXPECT_EQ(D->lbAvailable->Items()->IndexOf("html"), -1);
  EXPECT_EQ(D->lbAvailable->Items()->IndexOf("php"), -1);
  // Asks the associations themselves, since correct lists alone would not show that the move took
  // effect.
  EXPECT_TRUE(D->Associations().IsExtAssociated("html"));
  EXPECT_TRUE(D->Associations().IsExtAssociated("php"));
  D->sbUnRegAllClick(D->sbUnRegAll);
  EXPECT_TRUE(Items(D->lbRegistered).empty());
  EXPECT_EQ(Items(D->lbAvailable).back(), "php") << "appended at the end, not sorted";
  // The image has to change back from 1 to 0 when an extension returns.
  EXPECT_EQ(Images(D->lbAvailable).back(), 0);
  EXPECT_FALSE(D->Associations().IsExtAssociated("html"));
  EXPECT_FALSE(D->Associations().IsExtAssociated("php"));
}

TEST_F(AssociationsDialog, AnOwnExtensionIsAddedOnceAndAnOfferedOneLeavesItsList) {
  auto D = Open();
  // The blanks around the text are dropped: "  asp " is listed and stored as "asp".
  D->edAdd->SetText("  asp ");
  D->sbAddClick(D->sbAdd);
  EXPECT_EQ(Items(D->lbRegistered), std::vector<std::string>{"asp"});
  EXPECT_TRUE(D->lbRegistered->GetSelected(0));
  EXPECT_EQ(D->edAdd->GetText(), "");
  EXPECT_EQ(TFileAssociations::LoadNewExts(), std::vector<std::string>{"asp"});
  // The comparison ignores case, so "ASP" counts as the "asp" already listed: one message, and the
  // list stays as it was.
  D->edAdd->SetText("ASP");
  D->sbAddClick(D->sbAdd);
  EXPECT_EQ(Messages, std::vector<std::string>{Cp1251("Такое расширение уже зарегистрировано!")});
  EXPECT_EQ(Items(D->lbRegistered), std::vector<std::string>{"asp"});
  // txt is an offered extension, so adding it by hand must take it out of the available list;
  // otherwise it would stand in both.
  D->edAdd->SetText("txt");
  D->sbAddClick(D->sbAdd);
  EXPECT_EQ(D->lbAvailable->Items()->IndexOf("txt"), -1);
  EXPECT_EQ(Items(D->lbRegistered), (std::vector<std::string>{"asp", "txt"}));
  // The selection moves to the extension just added, and the earlier one loses it.
  EXPECT_FALSE(D->lbRegistered->GetSelected(0));
  EXPECT_TRUE(D->lbRegistered->GetSelected(1));
  // Blanks alone leave no extension, so the list keeps its two entries.
  D->edAdd->SetText("   ");
  D->sbAddClick(D->sbAdd);
  EXPECT_EQ(Items(D->lbRegistered).size(), 2u);
}

TEST_F(AssociationsDialog, TheCommandForEveryFileFollowsTheBoxAndItsLabel) {
  {
    // Each dialog lives in its own block. The first is gone before the second opens, so the second
    // box can be checked only from what was stored.
    auto D = Open();
    D->Label3Click(D->Label3);
    EXPECT_TRUE(D->cbAnyFile->GetChecked());
    EXPECT_TRUE(D->Associations().IsOpenInVerbRegistered());
  }
  {
    auto D = Open();
    EXPECT_TRUE(D->cbAnyFile->GetChecked());
    D->Label3Click(D->Label3);
    EXPECT_FALSE(D->Associations().IsOpenInVerbRegistered());
    // Switching the command off has to remove its desktop file as well.
    EXPECT_FALSE(fs::exists(Places.DataHome + "/applications/kelvora-open.desktop"));
  }
}

TEST_F(AssociationsDialog, TheFilePropertiesButtonsSayWhichTheyAre) {
  auto D = Open();
  std::vector<bool> Calls;
  D->OnFileProps = [&](bool Unregister) { Calls.push_back(Unregister); };
  // Both buttons go through one handler, which tells them apart by the sender: false for putting
  // in, true for removing.
  D->btPutToFilePropsClick(D->btPutToFileProps);
  D->btPutToFilePropsClick(D->btDelFromFileProps);
  EXPECT_EQ(Calls, (std::vector<bool>{false, true}));
}

TEST_F(AssociationsDialog, AMoveThatFailsHalfWayLeavesEachExtensionInOneList) {
  auto D = Open();
  // The tool is replaced only after Open, so the dialog opens normally and the failure falls into
  // the move.
  D->Associations().MimeDatabaseTool = Root.Path() + "/missing-tool";
  Select(D->lbAvailable, {"html", "shtml", "php"});
  EXPECT_THROW(D->sbRegClick(D->sbReg), Exception) << "shtml needs a type of its own, and the tool is missing";
  // html was moved before the failure and stays moved. shtml raised the exception, and php after
  // it was not reached, so both are still available.
  EXPECT_EQ(Items(D->lbRegistered), std::vector<std::string>{"html"});
  EXPECT_EQ(D->lbAvailable->Items()->IndexOf("html"), -1);
  EXPECT_GE(D->lbAvailable->Items()->IndexOf("shtml"), 0);
  EXPECT_GE(D->lbAvailable->Items()->IndexOf("php"), 0);
  EXPECT_FALSE(D->Associations().IsExtAssociated("php"));
}

}  // namespace

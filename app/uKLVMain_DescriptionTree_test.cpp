// A node of the reference tree dropped on the main window's description panel: the
// selected entry is described and the counter reads "1"; a heading, two selected nodes or
// another tree list describe nothing.
#include <gtest/gtest.h>

#include "aids/RefKinds.h"
#include "app/MainWindowTestUtil.h"
#include "classlib/Forms.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "treelist/kdTL.h"

namespace {

using klv::app::testutil::Pump;

class DescriptionTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolderForTests(Program.Path());
    Main = Run.Start();
  }
  void TearDown() override {
    Run.Free();
    SetProgramFolderForTests("");
    klv::platform::test::ResetThreadWindows();
    klv::platform::test::PumpMessages();
  }
  std::string Counter() const { return Main->sbDescCnt->GetCaption(); }
  TColor CounterColor() const { return Main->sbDescCnt->GetFont()->GetColor(); }
  // The number of matches listed behind the counter, counted by the counter's own rule.
  int32_t ListedMatches() {
    Main->DescribeWordInPanel("color");
    return StrToIntDef(Counter(), 0);
  }
  klv::testing::PrivateRegistry Registry{"desc-tree-reg"};
  klv::testing::TempFolder Program{"desc-tree-prog"};
  klv::app::testutil::TMainWindowRun Run;
  TfmKLVMain* Main = nullptr;
};

TEST_F(DescriptionTreeTest, TheReferenceTreesNodeDroppedOnThePanelIsDescribed) {
  // A tree list with the reference tree's name, filled here: a heading and two entries.
  TOwnedObject<TForm> Host(new TForm(nullptr));
  auto* Tree = new TkdTreeList(Host.get());
  Tree->SetName("tlManuals");
  Tree->SetParent(Host.get());
  Tree->SetOptions(TkdTreeListOptions{aoMultiSelect, aoRowSelect});
  TkdTreeListNode* Heading = Tree->Add();
  Heading->SetString(0, "PHP");
  Heading->SetStateIndex(rkGroup);
  TkdTreeListNode* Strlen = Heading->AddChild();
  Strlen->SetString(0, "strlen()");
  Strlen->SetStateIndex(rkPHPFunction);
  TkdTreeListNode* Table = Heading->AddChild();
  Table->SetString(0, "table");
  Table->SetStateIndex(rkHTMLTag);
  Host->Show();
  Pump();

  ASSERT_GT(ListedMatches(), 1) << "several matches listed before";
  Strlen->SetSelected(true);
  ASSERT_EQ(Tree->GetSelectedCount(), 1);
  bool Accept = false;
  Main->meHintDesc->DragOver(Tree, 5, 5, dsDragMove, Accept);
  EXPECT_TRUE(Accept);
  Main->meHintDesc->DragDrop(Tree, 5, 5);
  EXPECT_EQ(Main->lnHintRazdel->GetCaption(), Cp1251("PHP функция") + ": ");
  EXPECT_EQ(Main->lnHintName->GetCaption(), "strlen()");
  EXPECT_EQ(Counter(), "1");
  EXPECT_EQ(CounterColor(), clBtnShadow);

  // A heading describes nothing; two nodes selected neither.
  for (TkdTreeListNode* Also : {static_cast<TkdTreeListNode*>(nullptr), Table}) {
    Main->ClearDescriptionHint();
    Tree->ClearSelection();
    Heading->SetSelected(true);
    if (Also) Also->SetSelected(true);
    Main->meHintDesc->DragDrop(Tree, 5, 5);
    EXPECT_EQ(Main->lnHintName->GetCaption(), "");
    EXPECT_EQ(Counter(), "1");
  }

  // Another tree list is refused.
  Tree->SetName("tlOther");
  Accept = true;
  Main->meHintDesc->DragOver(Tree, 5, 5, dsDragMove, Accept);
  EXPECT_FALSE(Accept);
}

}  // namespace

// A node of the reference tree dropped on the main window's description panel, through the
// drag interface and by the mouse: the selected entry is described and the counter reads
// "1"; a heading, two selected nodes or another tree list describe nothing.
#include <gtest/gtest.h>

#include "aids/RefKinds.h"
#include "app/main/MainWindowTestUtil.h"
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

// The drag itself, by the mouse: a node of a tree list that drags by itself, let go over
// the panel's memo.
TEST_F(DescriptionTreeTest, ANodeDraggedByTheMouseOntoThePanelIsDescribed) {
  Main->ShowDockPanel(Main->dpDescriptionHint, 1);
  TOwnedObject<TForm> Host(new TForm(nullptr));
  Host->SetBounds(0, 0, 220, 160);
  auto* Tree = new TkdTreeList(Host.get());
  Tree->SetName("tlManuals");
  Tree->SetParent(Host.get());
  Tree->SetAlign(alClient);
  Tree->SetShowHeader(false);
  Tree->SetDragMode(dmAutomatic);
  Tree->SetOptions(TkdTreeListOptions{aoMultiSelect, aoRowSelect});
  TkdTreeListNode* Node = Tree->Add();
  Node->SetString(0, "strlen()");
  Node->SetStateIndex(rkPHPFunction);
  Host->Show();
  Pump();
  const TPoint From = Tree->ClientToScreen(TPoint{30, Tree->GetDefaultRowHeight() / 2});
  const TPoint To = Main->meHintDesc->ClientToScreen(
      TPoint{Main->meHintDesc->GetClientWidth() / 2, Main->meHintDesc->GetClientHeight() / 2});
  ASSERT_GT(Main->meHintDesc->GetClientHeight(), 0);
  namespace pt = klv::platform::test;
  pt::MouseMove(From.x, From.y);
  pt::MouseDown(From.x, From.y);
  pt::MouseMove(From.x + 10, From.y + 10);
  pt::MouseMove(To.x, To.y);
  pt::MouseMove(To.x + 2, To.y + 2);
  pt::MouseUp(To.x + 2, To.y + 2);
  Pump();
  EXPECT_EQ(Main->lnHintRazdel->GetCaption(), Cp1251("PHP функция") + ": ");
  EXPECT_EQ(Main->lnHintName->GetCaption(), "strlen()");
}

}  // namespace

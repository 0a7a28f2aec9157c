// The folder tree demo driven headless: folders read on demand, expanding with the
// mouse and the keys, selecting, scrolling with the wheel, and a picture of the window.
#include "treeview/FolderTreeDemo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Keyboard.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "treeview/VxTreesTestUtil.h"

namespace fs = std::filesystem;
namespace pt = klv::platform::test;
using klv::treeview::TFolderTree;

namespace {

class FolderTreeDemoTest : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    Root = fs::temp_directory_path() / ("klv-folder-tree-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    // alpha (one, two (deep)), beta, gamma (40 folders), and a file that is not shown.
    for (const char* D : {"alpha/one", "alpha/two/deep", "beta"}) fs::create_directories(Root / D);
    for (int I = 0; I < 40; ++I) fs::create_directories(Root / "gamma" / ("g" + std::to_string(100 + I)));
    std::ofstream(Root / "file.txt") << "x";
    Form = klv::classlib::testutil::PlainForm(260, 200);
    Tree = new TFolderTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBorderStyle(bsNone);
    Tree->SetBounds(0, 0, 260, 200);
    Form->Show();
    Tree->SetRootPath(Root.string());
    pt::PumpMessages();
  }
  void TearDown() override {
    Form.reset();
    fs::remove_all(Root);
    ControlTest::TearDown();
  }
  void ClickAt(int X, int Y) {
    const TPoint P = Tree->ClientToScreen(TPoint{X, Y});
    pt::MouseClick(P.x, P.y);
    pt::PumpMessages();
  }
  void Key(UINT Vk) {
    pt::KeyPress(Vk);
    pt::PumpMessages();
  }
  std::string Focused() { return Tree->RelativePathOf(Tree->GetFocusedNode()); }

  fs::path Root;
  klv::classlib::testutil::TOwned<TForm> Form;
  TFolderTree* Tree = nullptr;
};

TEST_F(FolderTreeDemoTest, ReadsFoldersOnDemandAndDrivesByMouseKeysAndWheel) {
  EXPECT_EQ(Tree->GetRootNodeCount(), 3u);
  EXPECT_EQ(Tree->FolderReads(), 1);  // only the root so far
  // A click on alpha's name selects it; a click on its button opens it.
  ClickAt(30, 9);
  EXPECT_EQ(Focused(), "alpha");
  EXPECT_TRUE(Tree->GetSelected(Tree->GetFocusedNode()));
  ClickAt(9, 9);
  EXPECT_TRUE(Tree->GetExpanded(Tree->GetFocusedNode()));
  EXPECT_EQ(Tree->FolderReads(), 2);
  // Down, Right (opens two), Right (into deep).
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), "alpha/one");
  Key(VK_DOWN);
  EXPECT_EQ(Focused(), "alpha/two");
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_EQ(Focused(), "alpha/two/deep");
  // A folder without subfolders loses its button when opened.
  Key(VK_RIGHT);
  EXPECT_FALSE(Tree->GetHasChildren(Tree->GetFocusedNode()));
  // End goes to the last folder; gamma opens and its 40 folders scroll with the wheel.
  Key(VK_END);
  EXPECT_EQ(Focused(), "gamma");
  Key(VK_ADD);
  EXPECT_EQ(Tree->GetVisibleCount(), 3u + 2 + 1 + 40);
  const int64_t Before = Tree->GetOffsetY();
  const TPoint P = Tree->ClientToScreen(TPoint{100, 100});
  pt::MouseWheel(P.x, P.y, -120);
  pt::PumpMessages();
  EXPECT_LT(Tree->GetOffsetY(), Before);
  // Clicking a name after scrolling selects the folder under the mouse.
  int64_t Top = 0;
  PVxNode Under = Tree->NodeAtPosition(0, 100, true, &Top);
  ASSERT_NE(Under, nullptr);
  ClickAt(50, static_cast<int>(Top) + 5);
  EXPECT_EQ(Tree->GetFocusedNode(), Under);
  EXPECT_EQ(Tree->RelativePathOf(Under).rfind("gamma/g1", 0), 0u);
  // Everything on screen was painted; a picture for a person to look at.
  Tree->Repaint();
  pt::PumpMessages();
  pt::SaveWindowPng(Form->GetHandle(),
                    (std::string(klv::testing::BinaryDir()) + "/treeview/folder_tree_demo.png").c_str());
  const TRect R = Tree->GetDisplayRect(Under, NoColumn, false);
  EXPECT_EQ(pt::ClientPixel(Tree->GetHandle(), 2, R.top + 2) & 0xFFFFFF, 0xFFFFFFu);  // background left of it
}

}  // namespace

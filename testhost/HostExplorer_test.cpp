// The host's explorer pane: the tree as the main window's explorer panel is described,
// switched on at set-up and off at close, opening the selected files as documents, and
// hidden files switched from the View menu and kept across a restart.
#include "testhost/HostExplorer.h"

#include <gtest/gtest.h>

#include <string>

#include "testhost/HostDocking.h"
#include "testhost/demo_form.h"
#include "classlib/Registry.h"
#include "docking/kdDockControl.h"
#include "platform/CodePages.h"
#include "platform/FileClipboard.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "platform/win32_registry.h"
#include "shell/ShellTestSupport.h"

namespace {

namespace ptest = klv::platform::test;
using klv::app::TfmDemo;
using klv::app::THostExplorer;

class HostExplorer : public testing::Test {
 protected:
  klv::shell::testing::TTemporaryHome Home;
  klv::testing::TempFolder Registry{"host-explorer-registry"};
  TfmDemo* Form = nullptr;

  void SetUp() override {
    klv::platform::RegistrySetDirectory(Registry.Path());
    Home.MakeDirs({"docs", ".secret"});
    Home.MakeFiles({"docs/one.html", "docs/two.css"});
    Open();
  }
  void TearDown() override {
    Close();
    ptest::ResetThreadWindows();
    ptest::PumpMessages();
  }
  void Open() {
    Form = new TfmDemo(nullptr);
    Form->GetDocking()->LoadLayout();
    Form->GetExplorer()->SetUp();
    Form->Show();
    Pump();
  }
  void Close() {
    if (!Form) return;
    bool CanClose = true;
    Form->OnCloseQuery(Form, CanClose);
    TObject::Free(Form);
    kdDockingController()->FreeQueued();
    Form = nullptr;
  }
  static void Pump() {
    Application->ProcessMessages();
    ptest::PumpMessages();
  }
  TVxExplorerTree* Tree() { return Form->GetExplorer()->Tree(); }
  PVxNode Child(PVxNode N, const std::string& Name) {
    for (PVxNode C = Tree()->FirstChildOf(N); C; C = Tree()->NextSiblingOf(C))
      if (klv::platform::Utf16ToUtf8(Tree()->CellText(C, NoColumn)).value_or("") == Name) return C;
    return nullptr;
  }
  // The node of a folder of the temporary home, listed on the way.
  PVxNode HomeNode(const std::string& Rel) {
    TOwnedPIDL P = Home.PIDL(Rel);
    return Tree()->FindOrCreateNodeByPIDL(P.get(), false, true);
  }
};

}  // namespace

TEST_F(HostExplorer, TheTreeIsTheExplorerPanelAsDescribed) {
  TVxExplorerTree* T = Tree();
  EXPECT_EQ(T->GetParent(), Form->GetDocking()->Panel("dpFilesManager"));
  EXPECT_TRUE(T->GetActive());
  EXPECT_EQ(T->GetFileObjects(), (TFileObjects{foFolders, foNonFolders}));
  const TKETMiscOptions Misc = T->GetTreeOptions()->GetKETMiscOptions();
  EXPECT_FALSE(Misc.Contains(toExecuteOnDblClk)) << "the window opens files itself";
  EXPECT_TRUE(Misc.Contains(toChangeNotifierThread));
  EXPECT_TRUE(Misc.Contains(toRestoreTopNodeOnRefresh));
  EXPECT_TRUE(T->GetTreeOptions()->GetKETShellOptions().Contains(toShellHints));
  EXPECT_EQ(T->GetHeader()->GetColumns()->Count(), 0);
  // The desktop is the top node, open at once.
  PVxNode Top = T->GetRootNode()->FirstChild;
  ASSERT_NE(Top, nullptr);
  EXPECT_TRUE(T->GetExpanded(Top));
  EXPECT_GT(Top->ChildCount, 0u);
}

TEST_F(HostExplorer, SelectedExistingFilesOpenAsDocuments) {
  PVxNode Docs = HomeNode("docs");
  ASSERT_NE(Docs, nullptr);
  Tree()->SetExpanded(Docs, true);
  Tree()->SetSelected(Child(Docs, "one.html"), true);
  Tree()->SetSelected(Child(Docs, "two.css"), true);
  const int32_t Before = Form->DocumentCount();
  EXPECT_EQ(Form->GetExplorer()->OpenSelected(), 2);
  EXPECT_EQ(Form->DocumentCount(), Before + 2);
  // A folder is no file to open.
  Tree()->UnselectAll();
  Tree()->SetSelected(Docs, true);
  EXPECT_EQ(Form->GetExplorer()->OpenSelected(), 0);
}

// The pane's shell menu from the menu key: "open" opens the selected files as documents
// (not through the desktop's opener) and expands a folder.
TEST_F(HostExplorer, TheMenuKeysOpenVerbOpensFilesAsDocumentsAndExpandsFolders) {
  PVxNode Docs = HomeNode("docs");
  ASSERT_NE(Docs, nullptr);
  Tree()->SetExpanded(Docs, true);
  PVxNode One = Child(Docs, "one.html");
  Tree()->UnselectAll();
  Tree()->SetSelected(One, true);
  Tree()->SetFocusedNode(One);
  const int32_t Before = Form->DocumentCount();
  ptest::KeyPress(VK_DOWN);
  ptest::KeyPress(VK_RETURN);  // the first entry: open
  SendMessage(Tree()->GetHandle(), WM_KEYDOWN, VK_APPS, 0);
  SendMessage(Tree()->GetHandle(), WM_KEYUP, VK_APPS, 0);
  Pump();
  EXPECT_EQ(Form->DocumentCount(), Before + 1);

  Tree()->SetExpanded(Docs, false);
  Tree()->UnselectAll();
  Tree()->SetSelected(Docs, true);
  Tree()->SetFocusedNode(Docs);
  ptest::KeyPress(VK_DOWN);
  ptest::KeyPress(VK_RETURN);
  SendMessage(Tree()->GetHandle(), WM_KEYDOWN, VK_APPS, 0);
  SendMessage(Tree()->GetHandle(), WM_KEYUP, VK_APPS, 0);
  Pump();
  EXPECT_TRUE(Tree()->GetExpanded(Docs));
  EXPECT_EQ(Form->DocumentCount(), Before + 1);
}

TEST_F(HostExplorer, HiddenFilesAreSwitchedFromTheMenuAndKeptAcrossARestart) {
  TMenuItem* Item = Form->GetExplorer()->HiddenItem();
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->GetCaption(), Cp1251("Скрытые файлы"));
  PVxNode HomeN = HomeNode("");
  ASSERT_NE(HomeN, nullptr);
  Tree()->SetExpanded(HomeN, true);
  EXPECT_EQ(Child(HomeN, ".secret"), nullptr);
  Item->Click();
  EXPECT_TRUE(Item->GetChecked());
  HomeN = HomeNode("");
  Tree()->SetExpanded(HomeN, true);
  EXPECT_NE(Child(HomeN, ".secret"), nullptr);

  Close();
  {
    TRegistry R;
    ASSERT_TRUE(R.OpenKeyReadOnly(THostExplorer::kSettingsKey));
    EXPECT_TRUE(R.ReadBool("bHidden"));
  }
  Open();
  EXPECT_TRUE(Form->GetExplorer()->ShowHidden());
  EXPECT_TRUE(Form->GetExplorer()->HiddenItem()->GetChecked());
  EXPECT_FALSE(Tree()->GetActive() == false);
}

TEST_F(HostExplorer, FilesMadeInAnOpenFolderShowUp) {
  PVxNode Docs = HomeNode("docs");
  ASSERT_NE(Docs, nullptr);
  Tree()->SetExpanded(Docs, true);
  Home.MakeFiles({"docs/three.js"});
  EXPECT_TRUE(klv::testing::WaitUntil([&] {
    Pump();
    return Child(HomeNode("docs"), "three.js") != nullptr;
  }));
}

// The Edit menu's shortcuts come first: while the tree has the focus they cut, copy and
// paste its files; elsewhere they are the editor's.
TEST_F(HostExplorer, TheEditMenuCopiesFilesWhileTheTreeHasTheFocus) {
  PVxNode Docs = HomeNode("docs");
  ASSERT_NE(Docs, nullptr);
  Tree()->SetExpanded(Docs, true);
  Tree()->SetSelected(Child(Docs, "one.html"), true);
  ::SetFocus(nullptr);
  Pump();
  EXPECT_FALSE(Form->GetExplorer()->FileCommand('C'));
  Tree()->SetFocus();
  Pump();
  ASSERT_TRUE(Form->GetExplorer()->FileCommand('C'));
  klv::platform::ClipboardFiles F;
  ASSERT_TRUE(klv::platform::GetClipboardFiles(F));
  EXPECT_FALSE(F.Cut);
  EXPECT_EQ(F.Paths, std::vector<std::string>{Home.Path("docs/one.html")});
}

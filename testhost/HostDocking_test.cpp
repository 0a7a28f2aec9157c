// The host's dock panels: the seven panels named and captioned, the open documents and
// the active document's folder in their panels, the View menu, and the layout kept in the
// registry (saved at close, read at start; the first arrangement restorable).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "testhost/HostDocking.h"
#include "testhost/demo_form.h"
#include "classlib/Registry.h"
#include "platform/CodePages.h"
#include "docking/DockTreeCheck.h"
#include "platform/user_testing.h"
#include "platform/win32_registry.h"

namespace {

namespace test = klv::platform::test;
using klv::app::TfmDemo;
using klv::app::THostDocking;

class HostDocking : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it must be a writable copy and not a
    // pointer to the literal.
    char Template[] = "/tmp/klv-host-dock-XXXXXX";
    Dir = mkdtemp(Template);
    // The registry goes to the test's own new folder before the form is made, so each test begins
    // with no stored layout.
    klv::platform::RegistrySetDirectory(Dir + "/registry");
    // Each stream is a temporary that closes at the end of the statement, so the files are
    // complete before the form opens them.
    for (const char* N : {"one.html", "two.css"}) std::ofstream(Dir + "/" + N) << "text\n";
    Open();
  }
  void TearDown() override {
    Close();
    test::ResetThreadWindows();
    test::PumpMessages();
    std::system(("rm -rf '" + Dir + "'").c_str());
  }
  // Follows the order of a real start: the layout is loaded before the form shows, and FormShown
  // comes after the pump, once the windows are aligned. D is taken anew because every form has its
  // own docking object.
  void Open() {
    Form = new TfmDemo(nullptr);
    Form->GetDocking()->LoadLayout();
    Form->OpenDocuments({Dir + "/one.html", Dir + "/two.css"});
    Form->Show();
    Pump();
    Form->GetDocking()->FormShown();
    D = Form->GetDocking();
  }
  // Runs the close query by hand, as closing the window would, then frees the form. Form is set to
  // null, so a further call does nothing.
  void Close() {
    if (!Form) return;
    bool CanClose = true;
    Form->OnCloseQuery(Form, CanClose);
    TObject::Free(Form);
    kdDockingController()->FreeQueued();
    Form = nullptr;
  }
  // The queued dock controls are freed last, after the messages that may still concern them.
  static void Pump() {
    Application->ProcessMessages();
    test::PumpMessages();
    kdDockingController()->FreeQueued();
  }
  std::string Dir;
  TfmDemo* Form = nullptr;
  THostDocking* D = nullptr;
};

TEST_F(HostDocking, SevenPanelsNamedAndCaptionedTheSecondaryOnesHiddenAtFirst) {
  struct Case {
    const char *name, *caption;
    bool visible;
  } Cases[] = {
      {"dpCodeExplorer", "Исследование кода", true}, {"dpFilesManager", "Проводник", true},
      {"dpManuals", "Справочники", false},           {"dpFilesList", "Активные окна", true},
      {"dpFindInFiles", "Поиск в файлах", false},    {"dpClipboards", "Буфер обмена", false},
      {"dpDescriptionHint", "Подсказка", true},
  };
  ASSERT_EQ(D->Panels().size(), 7u);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.name);
    TkdDockPanel* P = D->Panel(C.name);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->GetCaption(), ::Cp1251(C.caption));
    EXPECT_EQ(P->GetVisible(), C.visible);
    // This holds for the hidden panels too: hiding does not undock them.
    EXPECT_NE(P->GetDockSite(), nullptr) << "docked in a site on the form's edge";
  }
  EXPECT_EQ(klv::docking::testutil::TreeProblem(), "");
}

TEST_F(HostDocking, OpenDocumentsAndTheActiveFolderAreListed) {
  TListBox* Files = D->FilesList();
  ASSERT_EQ(Files->GetItems()->GetCount(), 2);
  EXPECT_EQ(Files->GetItems()->Get(0), "one.html");
  // The document opened last is the active one, hence index 1 of two.
  EXPECT_EQ(Files->GetItemIndex(), 1) << "the active document";
  // A click on the first activates it.
  Files->SetItemIndex(0);
  // The handler is called directly, after the index it reads has been set.
  Files->OnClick(Files);
  EXPECT_EQ(Form->ActiveDocument(), 0);
  TListBox* Folder = D->FilesManager();
  // At least two, because the registry folder lies beside the files and may be listed as well.
  ASSERT_GE(Folder->GetItems()->GetCount(), 2);
  EXPECT_NE(Folder->GetItems()->IndexOf("one.html"), -1);
  EXPECT_NE(Folder->GetItems()->IndexOf("two.css"), -1);
}

TEST_F(HostDocking, ViewMenuTogglesPanelsAndPicksTheStyle) {
  TMenuItem* View = D->ViewMenu();
  TkdDockPanel* Hint = D->Panel("dpDescriptionHint");
  ASSERT_TRUE(Hint->GetVisible());
  // Items 0 to 6 are the panels in the order they were made, so 6 is the last one, the hint.
  View->GetItem(6)->Click();
  Pump();
  EXPECT_FALSE(Hint->GetVisible());
  // The click on the menu itself brings the check marks up to date; until then the item keeps its
  // old mark.
  View->Click();
  EXPECT_FALSE(View->GetItem(6)->GetChecked());
  View->GetItem(6)->Click();
  EXPECT_TRUE(Hint->GetVisible());
  // "Свитки" > "Стиль NET".
  View->GetItem(8)->GetItem(1)->Click();
  EXPECT_EQ(D->GetManager()->GetViewStyle(), vsNET);
}

TEST_F(HostDocking, LayoutSavedAtCloseComesBackAtStartAndTheFirstOneOnRequest) {
  TRegistry R;
  // The key is there already because the fixture's Open calls FormShown.
  EXPECT_TRUE(R.KeyExists(THostDocking::kFirstLayoutKey)) << "written at the first show";
  // Move the explorer to the right edge and close: the next start shows it there.
  TkdDockPanel* P = D->Panel("dpCodeExplorer");
  P->DockTo(D->GetSite(alRight), dtClient, -1);
  Pump();
  ASSERT_EQ(P->GetDockSite(), D->GetSite(alRight));
  // This frees the form with all its panels, so P and D are stale until Open sets D and P is
  // looked up again.
  Close();
  EXPECT_TRUE(R.KeyExists(THostDocking::kLayoutKey));
  Open();
  P = D->Panel("dpCodeExplorer");
  EXPECT_EQ(P->GetDockSite(), D->GetSite(alRight)) << "the stored arrangement";
  EXPECT_EQ(klv::docking::testutil::TreeProblem(), "");
  // With false there is no question box. The layout moves the existing panels, so P is still good
  // for the check below.
  D->RestoreFirstLayout(false);
  Pump();
  EXPECT_EQ(P->GetDockSite(), D->GetSite(alLeft)) << "the first arrangement";
  EXPECT_EQ(klv::docking::testutil::TreeProblem(), "");
}

}  // namespace

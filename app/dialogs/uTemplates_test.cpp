// The document templates dialog over the key "Templates": the submenu's filling, the
// proposal for the active document, adding (with its checks, and replacing a name of any
// letter case), choosing, deleting with its question, and the command end to end.
#include "app/dialogs/uTemplates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/services/DocumentTemplates.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::classlib::testutil::TOwned;

// Chosen decides the whole answer: while it is empty the call returns false and leaves FileName as
// it was, which is the cancelled path; otherwise the call hands the path over and returns true.
class TFakeTemplatesHost : public ITemplatesHost {
 public:
  std::string Chosen;  // empty: the user cancels
  bool ExecuteOpenDialog(std::string& FileName) override {
    if (Chosen.empty()) return false;
    FileName = Chosen;
    return true;
  }
};

// The message boxes shown, and the answer each gets.
std::vector<std::string> Shown;
int Answer = IDOK;
// The hook is a plain function, so what it records and answers lives in namespace variables that
// outlast a single test.
int Record(const char* Text, const char*, UINT) {
  Shown.push_back(Text);
  return Answer;
}

class TemplatesDialog : public klv::classlib::testutil::ControlTest {
 protected:
  // Shown and Answer keep their values from one test to the next, so both are reset before the
  // hook is installed. Page and Sheet are real files because adding a template demands that its
  // file exist.
  void SetUp() override {
    Shown.clear();
    Answer = IDOK;
    test::SetMessageBoxAnswer(&Record);
    Page = File("page.html");
    Sheet = File("site.css");
  }
  void TearDown() override {
    // The dialog goes first, while the base class's surroundings are still in place.
    Dialog.reset();
    ControlTest::TearDown();
  }
  std::string File(const std::string& Name) {
    const std::string Path = Folder.Path() + "/" + Name;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // when the path is returned.
    std::ofstream(Path) << "x";
    return Path;
  }
  // The first reset destroys an earlier dialog before the next is constructed, so two never exist
  // side by side. AfterConstruction is a separate step after new.
  TfmTemplates* Open() {
    Dialog.reset();
    Dialog.reset(new TfmTemplates(Application, &Host));
    Dialog->AfterConstruction();
    return Dialog.get();
  }
  std::vector<std::string> Items() {
    std::vector<std::string> R;
    for (int32_t I = 0; I < Dialog->lbTemplates->GetItems()->GetCount(); ++I)
      R.push_back(Dialog->lbTemplates->GetItems()->Get(I));
    return R;
  }
  // Both fields are overwritten, so whatever the dialog proposed or an earlier step left there has
  // no influence on the result.
  void Add(const std::string& Name, const std::string& Path) {
    Dialog->edName->SetText(Name);
    Dialog->edFile->SetText(Path);
    Dialog->btAddClick(Dialog->btAdd);
  }
  klv::testing::PrivateRegistry Registry{"templates-dialog"};
  klv::testing::TempFolder Folder{"templates-files"};
  std::string Page, Sheet;
  // Host must stay declared before Dialog: members are destroyed in reverse order, and the dialog
  // needs its host for as long as it lives.
  TFakeTemplatesHost Host;
  TOwned<TfmTemplates> Dialog;
};

// True means the list is empty. The second half stores a path with no file behind it, which shows
// that filling the submenu reads names without looking at the disk.
TEST_F(TemplatesDialog, TheSubmenuShowsNoTemplatesOnlyWhenThereAreNone) {
  TStringList Items;
  EXPECT_TRUE(FillTemplatesSubmenu(&Items));
  EXPECT_EQ(Items.GetCount(), 0);
  klv::app::WriteTemplateFile("gone", "/no/such/file.html");  // listed all the same
  EXPECT_FALSE(FillTemplatesSubmenu(&Items));
  ASSERT_EQ(Items.GetCount(), 1);
  EXPECT_EQ(Items.Get(0), "gone");
}

// A key with a path is split: its last part becomes the name and the whole key the file. A bare
// caption such as that of an untitled document becomes the name alone, with the file left empty.
TEST_F(TemplatesDialog, TheProposalFollowsTheActiveDocument) {
  struct TCase {
    const char* Name;
    std::string Key, ProposedName, ProposedFile;
  } Cases[] = {
      {"none", "", "", ""},
      {"saved", "/home/u/site/index.html", "index.html", "/home/u/site/index.html"},
      {"untitled", Cp1251("Документ 3"), Cp1251("Документ 3"), ""},
  };
  for (const TCase& C : Cases) {
    const TTemplateProposal P = ProposeTemplate(C.Key);
    EXPECT_EQ(P.Name, C.ProposedName) << C.Name;
    EXPECT_EQ(P.File, C.ProposedFile) << C.Name;
  }
}

TEST_F(TemplatesDialog, AddingChecksTheFieldsStoresAtOnceAndReplacesANameOfAnyCase) {
  Open();
  // Each failing call has one bad field only: here a blank name with an existing file, next a good
  // name with a missing file. So each message can be tied to its own check.
  Add("  ", Page);
  EXPECT_EQ(Shown, (std::vector<std::string>{Cp1251("Введите название!")}));
  Add("missing", Folder.Path() + "/nope.html");
  ASSERT_EQ(Shown.size(), 2u);
  EXPECT_EQ(Shown[1], Cp1251("Файл \"") + Folder.Path() + Cp1251("/nope.html\" не найден!"));
  EXPECT_TRUE(Items().empty());

  Add("Page", Page);
  Add("Sheet", Sheet);
  EXPECT_EQ(Items(), (std::vector<std::string>{"Page", "Sheet"}));
  EXPECT_EQ(klv::app::ReadTemplateFile("Page"), Page);  // in the registry already
  EXPECT_EQ(Dialog->lbTemplates->GetItemIndex(), 1);
  // "PAGE" finds the entry "Page" at index 0: the count stays two and the first spelling is kept,
  // while the path changes from Page to Sheet and the selection moves from 1 to 0.
  Add("PAGE", Sheet);
  EXPECT_EQ(Items(), (std::vector<std::string>{"Page", "Sheet"}));
  EXPECT_EQ(Dialog->ItemPaths()[0], Sheet);
  EXPECT_EQ(Dialog->lbTemplates->GetItemIndex(), 0);
  // Still the two messages of the failed checks, so replacing an entry asks no question.
  EXPECT_EQ(Shown.size(), 2u);

  // Choosing an item shows it; the file button takes the open dialog's file.
  Dialog->lbTemplates->SetItemIndex(1);
  Dialog->lbTemplatesClick(Dialog->lbTemplates);
  EXPECT_EQ(Dialog->edName->GetText(), "Sheet");
  EXPECT_EQ(Dialog->edFile->GetText(), Sheet);
  Dialog->edFileButtonClick(Dialog->btFile);  // cancelled
  EXPECT_EQ(Dialog->edFile->GetText(), Sheet);
  Host.Chosen = Page;
  Dialog->edFileButtonClick(Dialog->btFile);
  EXPECT_EQ(Dialog->edFile->GetText(), Page);
}

// One setup serves three attempts: with no selection, with the question cancelled, and with it
// confirmed through the Delete key.
TEST_F(TemplatesDialog, DeletingAsksFirstAndTheDeleteKeyDoesTheSame) {
  klv::app::WriteTemplateFile("one", Page);
  klv::app::WriteTemplateFile("two", Sheet);
  Open();
  ASSERT_EQ(Items(), (std::vector<std::string>{"one", "two"}));
  Dialog->btDeleteClick(Dialog->btDelete);  // nothing selected: no question
  EXPECT_TRUE(Shown.empty());
  Dialog->lbTemplates->SetItemIndex(0);
  Answer = IDCANCEL;
  Dialog->btDeleteClick(Dialog->btDelete);
  EXPECT_EQ(Shown, (std::vector<std::string>{Cp1251("Удалить шаблон \"one\"?")}));
  EXPECT_EQ(Items().size(), 2u);
  Answer = IDOK;
  uint16_t Key = VK_DELETE;
  Dialog->lbTemplatesKeyDown(Dialog->lbTemplates, Key, TShiftState{});
  EXPECT_EQ(Items(), (std::vector<std::string>{"two"}));
  // An empty path is what a name without an entry reads as, so the deletion has reached the
  // registry and not just the list.
  EXPECT_EQ(klv::app::ReadTemplateFile("one"), "");
}

TEST_F(TemplatesDialog, OnePressOfAddOnASavedFileMakesItATemplate) {
  // The script has to exist before the dialog is shown, because that call returns only after the
  // dialog closes. Enter presses the default button on the proposed fields, then Escape closes the
  // dialog.
  klv::classlib::testutil::IdleScript Script({[] { test::KeyPress(VK_RETURN); }, [] { test::KeyPress(VK_ESCAPE); }});
  ShowTemplatesDialog(Application, Host, Page);
  EXPECT_EQ(Script.Done(), 2u);
  EXPECT_TRUE(Shown.empty());
  TStringList Names;
  klv::app::ListTemplates(&Names);
  ASSERT_EQ(Names.GetCount(), 1);
  EXPECT_EQ(Names.Get(0), "page.html");
  EXPECT_EQ(klv::app::ReadTemplateFile("page.html"), Page);
}

}  // namespace

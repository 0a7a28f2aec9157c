// The colour picker and the symbols table in the main window: their commands in "Сервис",
// insertion into the active document that leaves the dialog open, and the last colour kept
// in the settings.
#include <gtest/gtest.h>

#include "aids/uColors.h"
#include "aids/uSymbols.h"
#include "app/main/uDocsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/ExtCtrls_Shape.h"
#include "classlib/Registry.h"
#include "lookandfeel/kcPC.h"

using namespace klv::app::testutil;
using klv::classlib::testutil::IdleScript;

namespace {

// Runs the colour picker and the symbols table from the main window's own commands and checks what
// reaches the document and the settings. Both dialogs are modal, so Execute does not return until
// the dialog closes. Each test therefore prepares an IdleScript first, whose steps find the open
// dialog, work its controls and finally close it. Checks after Execute see the state left once the
// dialog has gone.
class ColorsMainTest : public DocsTest {
 protected:
  // The dialog the command shows (the application owns it).
  template <class TDialog>
  static TDialog* Open() {
    // Searches from the last component down, so the newest dialog of the type is found first. A
    // null result also serves as proof that the dialog has been freed.
    for (int32_t I = Application->GetComponentCount() - 1; I >= 0; --I)
      if (auto* D = dynamic_cast<TDialog*>(Application->GetComponent(I))) return D;
    return nullptr;
  }
  // Closes the open dialog as Esc does.
  template <class TDialog>
  static void Escape() {
    // Does nothing when no such dialog is open. As the last step of a script it is what lets the
    // blocked Execute return.
    if (TDialog* D = Open<TDialog>()) D->btClose->Click();
  }
};

TEST_F(ColorsMainTest, TheCommandsStandInTheServiceMenu) {
  EXPECT_EQ(Main->kdColorsCodes->GetCaption(), Cp1251("&HTML-Код цвета..."));
  EXPECT_EQ(Main->kdColorsCodes->GetHint(), Cp1251("HTML-Код цвета"));
  EXPECT_EQ(Main->kdSymbols->GetCaption(), Cp1251("Си&мволы..."));
  EXPECT_EQ(Main->kdSymbols->GetHint(), Cp1251("Символы"));
  int Found = 0;
  TkdBarItemLinks* Links = Main->miTools->GetSubItemLinks();
  for (int32_t I = 0; I < Links->GetCount(); ++I) {
    TBasicAction* A = Links->GetItem(I)->GetItem()->GetAction();
    // The comparison adds 0 or 1 for each link, so a total of 2 fails if a command is missing and
    // the other stands once.
    Found += A == Main->kdColorsCodes || A == Main->kdSymbols;
  }
  EXPECT_EQ(Found, 2);
}

TEST_F(ColorsMainTest, ThePickerInsertsIntoTheDocumentAndStaysOpenUntilClosed) {
  const std::string Text = "color: X;";
  TfmEditor* E = Main->OpenDocument(false, Make("a.css", Text), 0, true, "");
  ASSERT_NE(E, nullptr);
  TKlvEdit* Edit = E->seEditor;
  // Selects the "X", which the first insertion replaces; the second goes in at the caret left
  // behind it.
  Edit->SetSelStart(7);
  Edit->SetSelLength(1);
  bool StayedOpen = false;
  IdleScript Script({[&] {
                       TfmColors* D = Open<TfmColors>();
                       // A failed ASSERT inside a lambda leaves only that step, not the test.
                       ASSERT_NE(D, nullptr);
                       D->lbColorsNamed->SetItemIndex(2);
                       D->lbColorsNamed->OnDblClick(D->lbColorsNamed);
                     },
                     [&] {
                       TfmColors* D = Open<TfmColors>();
                       ASSERT_NE(D, nullptr);
                       StayedOpen = D->GetVisible();
                       D->pcMain->SetActivePageIndex(2);
                       // TColor holds blue, green, red from the high byte down, so 0x00336699 is
                       // red 99, green 66, blue 33 and is inserted as #996633.
                       D->ShowColor(TColor(0x00336699));
                       D->btOk->Click();
                     },
                     [&] { Escape<TfmColors>(); }});
  Main->kdColorsCodes->Execute();
  EXPECT_TRUE(StayedOpen);
  EXPECT_EQ(Edit->GetAllText(), "color: aqua#996633;");
  EXPECT_EQ(Edit->GetSelLength(), 0);
  // 7 characters before the selection, 4 of "aqua" and 7 of "#996633" make 18.
  EXPECT_EQ(Edit->GetSelStart(), 18) << "the caret after the last insertion";
  EXPECT_EQ(Main->AppOptions.LastColor, TColor(0x00336699)) << "the colour shown at closing";
  EXPECT_EQ(Open<TfmColors>(), nullptr) << "the dialog is freed";
}

TEST_F(ColorsMainTest, TheSymbolsTableInsertsTheEntityAgainAndAgain) {
  TfmEditor* E = Main->OpenDocument(false, Make("a.html", "a b"), 0, true, "");
  ASSERT_NE(E, nullptr);
  E->seEditor->SetSelStart(1);
  E->seEditor->SetSelLength(1);
  IdleScript Script({[&] {
                       TfmSymbols* D = Open<TfmSymbols>();
                       ASSERT_NE(D, nullptr);
                       D->lbSymbols->SetItemIndex(4);
                       D->lbSymbols->OnDblClick(D->lbSymbols);
                       // The first entity replaces the selected space; the second must follow it
                       // rather than overwrite it.
                       D->lbSymbols->OnDblClick(D->lbSymbols);
                     },
                     [&] { Escape<TfmSymbols>(); }});
  Main->kdSymbols->Execute();
  EXPECT_EQ(E->seEditor->GetAllText(), "a&nbsp;&nbsp;b");
}

TEST_F(ColorsMainTest, WithoutADocumentNothingIsInserted) {
  ASSERT_EQ(Main->EditorCount(), 0);
  IdleScript Script({[&] {
                       TfmSymbols* D = Open<TfmSymbols>();
                       ASSERT_NE(D, nullptr);
                       D->lbSymbols->SetItemIndex(0);
                       // With no active editor the host's InsertText returns false and touches
                       // nothing.
                       D->btOk->Click();
                     },
                     [&] { Escape<TfmSymbols>(); }});
  Main->kdSymbols->Execute();
  EXPECT_EQ(Main->EditorCount(), 0);
  EXPECT_TRUE(Shown.empty());
}

TEST_F(ColorsMainTest, TheLastColourGoesToTheSettingsAndADamagedOneIsIgnored) {
  IdleScript Script({[&] { Open<TfmColors>()->ShowColor(TColor(0x000080FF)); }, [&] { Escape<TfmColors>(); }});
  Main->kdColorsCodes->Execute();
  Main->SaveSettings();
  {
    TRegistry Reg(KEY_READ);
    ASSERT_TRUE(Reg.OpenKeyReadOnly(std::string(KLVRegKey) + "\\Application"));
    EXPECT_EQ(Reg.ReadString("LastColor"), "$000080FF");
  }
  const struct {
    const char* Name;
    const char* Stored;
    const char* Shown;
  } Cases[] = {{"stored", "$00336699", "#996633"},
               {"name", "clRed", "#FF0000"},
               {"damaged", "$zz12", "#FFFFFF"},
               {"unknown name", "clNoSuchColour", "#FFFFFF"}};
  for (const auto& C : Cases) {
    {
      TRegistry Reg(KEY_ALL_ACCESS);
      ASSERT_TRUE(Reg.OpenKey(std::string(KLVRegKey) + "\\Application", true));
      Reg.WriteString("LastColor", C.Stored);
    }
    // White is set before each load, so a value that cannot be read shows as #FFFFFF and not as
    // the colour left by the case before.
    Main->AppOptions.LastColor = clWhite;
    Main->LoadSettings();
    std::string Shown;
    // The caption is copied while the dialog is open, because the dialog is freed before Execute
    // returns.
    IdleScript Script2({[&] { Shown = Open<TfmColors>()->lbHTMLColor->GetCaption(); }, [&] { Escape<TfmColors>(); }});
    Main->kdColorsCodes->Execute();
    EXPECT_EQ(Shown, C.Shown) << C.Name;
  }
}

}  // namespace

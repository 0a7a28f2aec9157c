// The recode dialog: its controls, the state it opens in (the page lists, WIN to WIN), a
// list change choosing the list conversion, each option's conversion, and the ways it
// closes.
#include "aids/uRecode.h"

#include "aids/ToolDialogsTestUtil.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::aids;
using tool_dialogs_test::DialogTest;
namespace test = klv::platform::test;

// Checks the dialog's state and its conversions mostly without showing it: Make creates the form,
// the test sets buttons or lists, and Apply is called on a short text. Only the closing test runs
// it modally, through ShowDoing. The converter belongs to the fixture, so within a test it passes
// from one dialog to the next and must carry nothing but its two pages.
class RecodeDialog : public DialogTest {
 protected:
  TCodePageConvertor Convertor{nullptr};
};

TEST_F(RecodeDialog, ControlsCaptionsAndTheOpeningState) {
  auto D = Make<TfmRecode>();
  EXPECT_EQ(D->GetCaption(), Cp1251("Перекодировка"));
  EXPECT_EQ(D->HelpContext, 12);
  EXPECT_EQ(D->lbTitle->GetCaption(), Cp1251("Перекодировка текста"));
  const char* const Captions[9][2] = {{"rbAnsi2Koi8r", "Из Ansi в Koi8R"},      {"rbAnsi2Koi8u", "Из Ansi в Koi8U"},
                                      {"rbKoi8r2Ansi", "Из Koi8R в Ansi"},      {"rbKoi8u2Ansi", "Из Koi8U в Ansi"},
                                      {"rbIso2Ansi", "Из Iso в Ansi"},          {"rbOem2Ansi", "Из Oem в Ansi"},
                                      {"rbRus2Iso8859", "Из Ansi в Iso8859"},   {"rbIso88592Rus", "Из Iso8859 в Ansi"},
                                      {"rbListChoose", "Выбор кодовых страниц"}};
  for (size_t I = 0; I < 9; ++I) {
    EXPECT_EQ(D->Options[I]->GetName(), Captions[I][0]);
    EXPECT_EQ(D->Options[I]->GetCaption(), Cp1251(Captions[I][1]));
    // Position 8 is the list conversion, the last of the nine.
    EXPECT_EQ(D->Options[I]->GetChecked(), I == 8) << Captions[I][0] << ": the list conversion is chosen";
  }
  for (TkdPickEdit* List : {D->peCPageFrom, D->peCPageTo}) {
    EXPECT_TRUE(List->GetDropDownListStyle());
    EXPECT_EQ(List->GetItems()->GetText(), "ALT\r\nISO\r\nKOI\r\nMAC\r\nWIN\r\n");
    EXPECT_EQ(List->GetText(), "WIN");
  }
  EXPECT_EQ(D->lbArrow->GetCaption(), ">>");
  EXPECT_EQ(D->btOk->GetCaption(), "&OK");
  EXPECT_TRUE(D->btOk->GetDefault());
  EXPECT_EQ(D->btClose->GetCaption(), Cp1251("От&мена"));
  EXPECT_EQ(D->btClose->GetModalResult(), mrCancel);
  // OK at once: WIN to WIN gives the text back.
  EXPECT_EQ(D->Apply(Cp1251("Ёжик 1"), Convertor), Cp1251("Ёжик 1"));
}

TEST_F(RecodeDialog, ChangingAListChoosesTheListConversion) {
  for (bool From : {true, false}) {
    auto D = Make<TfmRecode>();
    // Another option is chosen first, since the dialog opens with the list conversion and the
    // check would otherwise pass with no change event at all.
    D->rbOem2Ansi->SetChecked(true);
    (From ? D->peCPageFrom : D->peCPageTo)->SetItemIndex(2);
    EXPECT_TRUE(D->rbListChoose->GetChecked()) << (From ? "from" : "to");
    EXPECT_EQ(D->SelectedOption(), TRecodeOption::ListChoose);
  }
}

TEST_F(RecodeDialog, EachOptionConverts) {
  const struct {
    const char* Name;
    TRecodeOption Option;
    const char* From;  // the two lists, for the list conversion
    const char* To;
    // Raw bytes in the page of each side. Ё is U+0401, 1025 in decimal, so it becomes &#1025;, and
    // ж, U+0436, becomes &#1078;. On the way back only plain decimal references to known letters
    // are replaced: the hexadecimal form, the one with a leading zero and 1106 stay as they are.
    std::string Text, Expected;
  } Cases[] = {
      // Ё goes to its KOI8 letter (0xB3), so that the way back gives it again.
      {"Ansi to KOI8-R", TRecodeOption::Ansi2Koi8r, "", "", Cp1251("Ёё№ ab"), "\xB3\xA3\x97 ab"},
      {"Ansi to KOI8-U (the same table)", TRecodeOption::Ansi2Koi8u, "", "", Cp1251("Ёё№"), "\xB3\xA3\x97"},
      {"KOI8-R to Ansi", TRecodeOption::Koi8r2Ansi, "", "", "\xA4", Cp1251("г")},
      {"KOI8-U to Ansi", TRecodeOption::Koi8u2Ansi, "", "", "\xA4", Cp1251("є")},
      {"CP866 box drawing", TRecodeOption::Oem2Ansi, "", "", "\xC4", "-"},
      {"letters to references", TRecodeOption::Rus2Iso8859, "", "", Cp1251("Ёж"), "&#1025;&#1078;"},
      {"references to letters", TRecodeOption::Iso88592Rus, "", "", "&#1040;&#1041;&#x410;&#01040;&#1106;",
       Cp1251("АБ") + "&#x410;&#01040;&#1106;"},
      {"ALT to ALT", TRecodeOption::ListChoose, "ALT", "ALT", "\xC4\x80z", "\xC4\x80z"},
      {"MAC to WIN gives the numero sign back", TRecodeOption::ListChoose, "MAC", "WIN", "\xDC", "\xB9"},
      {"WIN to MAC", TRecodeOption::ListChoose, "WIN", "MAC", "\xB9", "\xDC"},
      {"WIN to KOI", TRecodeOption::ListChoose, "WIN", "KOI", Cp1251("Привет, 5"), "\xF0\xD2\xC9\xD7\xC5\xD4, 5"},
  };
  for (const auto& C : Cases) {
    // A new dialog for each case, so no choice is left over from the one before.
    auto D = Make<TfmRecode>();
    // Indexing by the option's value also proves that the buttons stand in the order of
    // TRecodeOption.
    D->Options[size_t(C.Option)]->SetChecked(true);
    // An empty From marks a fixed conversion: the lists stay alone, as changing one would check
    // the list conversion instead.
    if (*C.From) {
      D->peCPageFrom->SetText(C.From);
      D->peCPageTo->SetText(C.To);
    }
    EXPECT_EQ(D->Apply(C.Text, Convertor), C.Expected) << C.Name;
    // The converter keeps the pages, never a copy of the text (a whole document's, once
    // all is selected).
    EXPECT_EQ(Convertor.GetInputString(), "") << C.Name;
    EXPECT_EQ(Convertor.GetOutputString(), "") << C.Name;
    if (*C.From) {
      // Apply must have handed over the pages the lists name, from and to not swapped.
      EXPECT_EQ(Convertor.GetInputCodePage(), D->FromPage()) << C.Name;
      EXPECT_EQ(Convertor.GetOutputCodePage(), D->ToPage()) << C.Name;
    }
  }
}

TEST_F(RecodeDialog, AListTextOfNoPageConvertsToNothing) {
  auto D = Make<TfmRecode>();
  // The drop-down list style takes only texts from the list, so it is switched off to let a
  // foreign one in.
  D->peCPageFrom->SetDropDownListStyle(false);
  D->peCPageFrom->SetText("UTF");
  // "UTF" has no position in the list, hence no valid page; the result is empty, not the text
  // unchanged.
  EXPECT_EQ(D->Apply("abc", Convertor), "");
}

TEST_F(RecodeDialog, ADoubleClickedOptionClosesWithOk) {
  auto D = Make<TfmRecode>();
  // The first click of the pair checks the button and the double click presses OK, so the dialog
  // closes with the option already chosen.
  EXPECT_EQ(ShowDoing(D.get(), [&] { DoubleClick(D->rbKoi8r2Ansi); }), mrOk);
  EXPECT_EQ(D->SelectedOption(), TRecodeOption::Koi8r2Ansi);
  // A second dialog, because Esc has to be tried on one that is still open.
  auto E = Make<TfmRecode>();
  EXPECT_EQ(ShowDoing(E.get(), [] { test::KeyPress(VK_ESCAPE); }), mrCancel);
}

}  // namespace

// The case-change dialog: its controls, the choice it opens with, the choice it records on
// confirming (and not on cancelling), and the ways it closes.
#include "aids/uChangeCase.h"

#include "aids/ToolDialogsTestUtil.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::aids;
using tool_dialogs_test::DialogTest;
namespace test = klv::platform::test;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class ChangeCaseDialog : public DialogTest {};

TEST_F(ChangeCaseDialog, ControlsCaptionsAndButtons) {
  auto D = Make<TfmChangeCase>();
  EXPECT_EQ(D->GetCaption(), Cp1251("Изменить регистр"));
  EXPECT_EQ(D->HelpContext, 12);
  EXPECT_EQ(D->lbTitle->GetCaption(), Cp1251("Изменить регистр выделенного текста"));
  // Written out apart from the dialog's own table, in the order of Options, so a swapped pair of
  // options shows up here.
  const char* const Rows[kCaseChangeCount][2] = {
      {"rbUpper", "В ВЕРХНИЙ РЕГИСТР"},          {"rbLower", "перевести в нижний регистр"},
      {"rbReverse", "оБРАТИТЬ рЕГИСТР"},         {"rbWords", "Каждое Слово С Заглавной Буквы"},
      {"rbSentences", "Как в предложениях."},    {"rbTagsUpper", "<ТЕГИ> в верхний регистр"},
      {"rbTagsLower", "<теги> в нижний регистр"}};
  for (size_t I = 0; I < D->Options.size(); ++I) {
    EXPECT_EQ(D->Options[I]->GetName(), Rows[I][0]);
    EXPECT_EQ(D->Options[I]->GetCaption(), Cp1251(Rows[I][1]));
    // Only the first option may be on in a new dialog.
    EXPECT_EQ(D->Options[I]->GetChecked(), I == 0);
  }
  EXPECT_EQ(D->brChange->GetCaption(), Cp1251("&Изменить"));
  EXPECT_TRUE(D->brChange->GetDefault());
  // This result is what a modal showing ends with when the button is pressed; the recording test
  // below expects mrOk for Enter and for a double click.
  EXPECT_EQ(D->brChange->GetModalResult(), mrOk);
  EXPECT_EQ(D->btClose->GetCaption(), Cp1251("От&мена"));
  EXPECT_TRUE(D->btClose->GetCancel());
}

TEST_F(ChangeCaseDialog, OpensWithTheChoiceGivenWhenItNamesAnOption) {
  // Each row gets a fresh dialog, so Upper in a row means that the name left the constructor's
  // choice alone, not that a previous row's choice was kept.
  const struct {
    const char* Choice;
    TCaseChange Way;
  } Cases[] = {{"", TCaseChange::Upper},
               {"rbSentences", TCaseChange::Sentences},
               {"rbTagsLower", TCaseChange::TagsLower},
               {"brChange", TCaseChange::Upper},  // a component, but no option
               {"rbNone", TCaseChange::Upper}};
  for (const auto& C : Cases) {
    auto D = Make<TfmChangeCase>();
    D->SelectChoice(C.Choice);
    EXPECT_EQ(D->SelectedWay(), C.Way) << C.Choice;
  }
}

TEST_F(ChangeCaseDialog, RecordsTheChoiceWhenConfirmedOnly) {
  const struct {
    const char* Name;
    // Run while the dialog is showing. It has to lead to the closing itself, by a key or a double
    // click.
    std::function<void(TfmChangeCase*)> Act;
    TModalResult Result;
    // For Esc this is the starting text "before", which proves that cancelling writes nothing,
    // although another option had been turned on.
    const char* Recorded;
  } Cases[] = {
      {"Enter", [](TfmChangeCase* D) { D->rbWords->SetChecked(true), test::KeyPress(VK_RETURN); }, mrOk, "rbWords"},
      {"double click", [](TfmChangeCase* D) { DoubleClick(D->rbReverse); }, mrOk, "rbReverse"},
      {"Esc", [](TfmChangeCase* D) { D->rbLower->SetChecked(true), test::KeyPress(VK_ESCAPE); }, mrCancel, "before"},
  };
  for (const auto& C : Cases) {
    // Declared before the dialog, which holds its address, and so destroyed after it.
    std::string Last = "before";
    auto D = Make<TfmChangeCase>();
    D->LastChoice = &Last;
    EXPECT_EQ(ShowDoing(D.get(), [&] { C.Act(D.get()); }), C.Result) << C.Name;
    EXPECT_EQ(Last, C.Recorded) << C.Name;
  }
}

}  // namespace

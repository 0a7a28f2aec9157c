// The comment dialog: its controls, the mode and style it proposes for a selection and a
// language, the text it gives back, and the ways it closes.
#include "aids/uComment.h"

#include "aids/ToolDialogsTestUtil.h"
#include "platform/CodePages.h"

namespace {

using tool_dialogs_test::DialogTest;
namespace test = klv::platform::test;

// Compares the comment dialog with tables of expected captions, proposals and ways to close, and
// checks the text it gives back. Propose puts a dialog into a known mode and style; the test may
// then change an option as a user would, and reads the result through GetStyle, Apply or the modal
// result. The table tests make a new dialog for each case, so no choice carries over.
class CommentDialog : public DialogTest {};

TEST_F(CommentDialog, ControlsCaptionsAndButtons) {
  auto D = Make<TfmComment>();
  EXPECT_EQ(D->GetCaption(), Cp1251("Закомментировать блок"));
  EXPECT_EQ(D->HelpContext, 12);
  EXPECT_EQ(D->lbTitle->GetCaption(), Cp1251("Закомментировать блок текста"));
  // Listed in the order of lbMarks, so one index checks an option and the mark beside it.
  const struct {
    TRadioButton* Button;
    const char* Name;
    const char* Caption;
    const char* Mark;
  } Rows[] = {{D->rb1, "rb1", "PHP, Perl, VRML", "#"},
              {D->rb2, "rb2", "PHP, VRML, JScript ", "//"},
              {D->rb3, "rb3", "PHP, CSS, Java", "/* */"},
              {D->rb4, "rb4", "HTML, XML ", "<!-- -->"},
              {D->rb5, "rb5", "VBScript ", "'"}};
  for (size_t I = 0; I < 5; ++I) {
    EXPECT_EQ(Rows[I].Button->GetName(), Rows[I].Name);
    EXPECT_EQ(Rows[I].Button->GetCaption(), Rows[I].Caption);
    EXPECT_EQ(D->lbMarks[I]->GetCaption(), Rows[I].Mark);
  }
  EXPECT_EQ(D->btOk->GetCaption(), "&OK");
  EXPECT_TRUE(D->btOk->GetDefault());
  EXPECT_EQ(D->btOk->GetModalResult(), mrOk);
  EXPECT_TRUE(D->btClose->GetCancel());
  EXPECT_EQ(D->btClose->GetModalResult(), mrCancel);
}

// In the first five cases the mark decides and the highlighter does not count: "<!-- a -->" in a
// KlvCSS document still gives style 4. The others have no mark and follow the language.
TEST_F(CommentDialog, ProposesTheModeAndStyle) {
  const struct {
    const char* Name;
    const char* Selection;
    const char* Highlighter;
    bool IsPHP;
    bool Uncomment;
    int Style;
  } Cases[] = {
      {"hash after blanks", "  #x\r\n", "KlvJS", false, true, 1},
      {"slashes", "// a", "KlvHTML", false, true, 2},
      {"block", "\t/* a */", "", false, true, 3},
      {"markup", "<!-- a -->", "KlvCSS", false, true, 4},
      {"quote", "' a", "", false, true, 5},
      {"no highlighter", "a", "", false, false, 2},
      {"untitled multi-language", "a", "KlvMultiKlv", false, false, 4},
      {"HTML in a PHP file", "a", "KlvHTML", true, false, 3},
      {"XML", "a", "KlvXML", false, false, 4},
      {"Perl", "a", "KlvPerl", false, false, 1},
      {"VBScript", "a", "KlvVBS", false, false, 5},
      {"VRML", "a", "KlvVrml", false, false, 1},
      {"JavaScript", "a", "KlvJS", false, false, 2},
      {"another", "a", "KlvSQL", false, false, 2},
  };
  for (const auto& C : Cases) {
    auto D = Make<TfmComment>();
    D->Propose(C.Selection, C.Highlighter, C.IsPHP);
    EXPECT_EQ(D->IsUncommentMode(), C.Uncomment) << C.Name;
    EXPECT_EQ(D->GetStyle(), C.Style) << C.Name;
    // The title is checked by itself because it is where the mode is stored.
    EXPECT_EQ(D->lbTitle->GetCaption(),
              Cp1251(C.Uncomment ? "Раскомментировать блок текста" : "Закомментировать блок текста"))
        << C.Name;
  }
}

TEST_F(CommentDialog, AppliesTheChosenStyleInItsMode) {
  auto D = Make<TfmComment>();
  // No leading mark and a JavaScript highlighter: comment mode in style 2.
  D->Propose("a\r\n\r\nb", "KlvJS", false);
  // The line mark goes on each line with text; the empty line between them stays empty.
  EXPECT_EQ(D->Apply("a\r\n\r\nb"), "//a\r\n\r\n//b");
  D->rb3->SetChecked(true);  // the user's choice wins over the proposal
  // A block style wraps the text once: the closing mark follows the text's own line break and gets
  // a break after it.
  EXPECT_EQ(D->Apply("a\r\n"), "/*a\r\n*/\r\n");
  // A second proposal on the same dialog replaces both the mode and the option turned on by hand.
  D->Propose("#a\r\n#b", "", false);
  EXPECT_EQ(D->Apply("#a\r\n#b"), "a\r\nb");
}

TEST_F(CommentDialog, ClosesWithOkByEnterOrADoubleClickAndCancelsByEsc) {
  const struct {
    const char* Name;
    std::function<void(TfmComment*)> Act;
    TModalResult Result;
    int Style;
  } Cases[] = {
      {"Enter", [](TfmComment*) { test::KeyPress(VK_RETURN); }, mrOk, 2},
      {"Esc", [](TfmComment*) { test::KeyPress(VK_ESCAPE); }, mrCancel, 2},
      {"double click on an option", [](TfmComment* D) { DoubleClick(D->rb4); }, mrOk, 4},
  };
  for (const auto& C : Cases) {
    auto D = Make<TfmComment>();
    // Without mark and highlighter the style is 2. Enter and Esc must leave it there, while the
    // double click has to turn on rb4 before it closes, giving 4.
    D->Propose("a", "", false);
    // The action runs while the dialog is showing, and the modal result comes back for comparison.
    EXPECT_EQ(ShowDoing(D.get(), [&] { C.Act(D.get()); }), C.Result) << C.Name;
    EXPECT_EQ(D->GetStyle(), C.Style) << C.Name;
  }
}

}  // namespace

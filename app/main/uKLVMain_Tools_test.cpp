// The menu "Сервис" of the main window: each text tool rewrites the selection of the active
// document as one undoable edit and leaves the new text selected, the recode, comment and
// case tools after their dialog; nothing happens without a selection or on cancel. The copy
// commands put the document's markup on the clipboard as text.
#include <gtest/gtest.h>

#include <functional>

#include "aids/uChangeCase.h"
#include "aids/uComment.h"
#include "aids/RecodeTables.h"
#include "aids/uRecode.h"
#include "app/parts/HostHighlighters.h"
#include "app/main/uDocsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Clipbrd.h"
#include "classlib/Menus.h"
#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"

using namespace klv::app::testutil;

namespace {

// Drives the main window's text tools through their actions, as a user would, and checks the
// document, the selection and the clipboard afterwards. A tool with a dialog blocks inside Execute
// until the dialog closes, so the answer has to be in place beforehand: the fixture hangs it on
// the application's idle event, which runs while the dialog waits. The answers press real keys or
// set options and then press them. Document texts are Windows-1251, so literals with Russian
// letters are converted before they are compared.
class ToolsTest : public DocsTest {
 protected:
  // Runs the action; Answer acts once on the dialog it opens (it must close it). False when
  // no dialog came.
  bool RunWithDialog(TAction* Action, const std::function<void(TfmDialog*)>& Answer) {
    // The idle handler captures nothing and reaches its state through these two statics, which are
    // set anew on each run so that nothing is left over from the run before.
    static std::function<void(TfmDialog*)> Pending;
    static bool Seen;
    Pending = Answer;
    Seen = false;
    Application->OnIdle = [](TObject*, bool&) {
      auto* D = dynamic_cast<TfmDialog*>(Screen->GetActiveForm());
      // Idle events also come before the dialog is the active form and after it has been answered;
      // both are passed over.
      if (!D || !Pending) return;
      Seen = true;
      // The answer is taken out and cleared before it runs, so an idle event raised while it acts
      // cannot give it a second time.
      auto Act = std::move(Pending);
      Pending = nullptr;
      Act(D);
    };
    // Takes the handler off on every way out of the function, so it does not meet the dialogs of a
    // later test.
    TScopeExit NoIdle([] { Application->OnIdle = nullptr; });
    Action->Execute();
    Pump();
    return Seen;
  }
  // An answer that turns on the option of that name (none: the proposal) and presses Enter.
  static std::function<void(TfmDialog*)> Choose(const std::string& Option) {
    // The name is captured by value because the answer runs later, from the idle handler, when the
    // argument of Choose may be gone. It has to name a radio button of the dialog.
    return [Option](TfmDialog* D) {
      if (!Option.empty()) dynamic_cast<TRadioButton*>(D->FindComponent(Option))->SetChecked(true);
      klv::platform::test::KeyPress(VK_RETURN);
    };
  }
  static void Esc(TfmDialog*) { klv::platform::test::KeyPress(VK_ESCAPE); }
  // Selected has to occur in Text; its first occurrence is selected. Offsets count bytes, one for
  // each Windows-1251 letter: "Щука" in "x Щука y" starts at 2 and is 4 long. A line break counts
  // as two.
  TfmEditor* OpenSelected(const char* File, const std::string& Text, const std::string& Selected) {
    TfmEditor* E = Main->OpenDocument(false, Make(File, Text), 0, true, "");
    if (!E) return nullptr;
    E->seEditor->SetSelStart(int32_t(Text.find(Selected)));
    E->seEditor->SetSelLength(int32_t(Selected.size()));
    return E;
  }
};

TEST_F(ToolsTest, EachToolRewritesTheSelectionUndoablyAndKeepsItSelected) {
  using M = TfmKLVMain;
  struct TToolCase {
    const char* Name;
    const char* File;    // the document's file name (its extension chooses the highlighter)
    std::string Text;    // Windows-1251 in the document
    std::string Select;  // the part of Text selected (its first occurrence)
    // A pointer to member, so that the table holds no action itself and each case looks its action
    // up in Main when it runs.
    TAction* TfmKLVMain::*Action;
    const char* Option;    // the dialog's choice: an option's name, "" the proposal, null no dialog
    const char* Expected;  // the whole text afterwards (UTF-8)
    const char* Selected;  // the selection afterwards
  };
  // Some rows pin down a finer rule. "UncommentLeavesColour" takes the "#" from "  #x", keeps the
  // indent and leaves the "#" of "#FFF" alone. "RecodeToReferences" writes decimal Unicode
  // numbers, Ё as 1025 and ж as 1078. The two tag rows change tag names only, so "class=x" and the
  // text "t" stay as they are. "CommentInAnotherStyle" overrides the proposal that
  // "CommentHtmlBlock" accepts for the same text.
  const TToolCase Cases[] = {
      {"Translit", "a.txt", Cp1251("x Щука y"), Cp1251("Щука"), &M::kdRus2Eng, nullptr, "x SHuka y", "SHuka"},
      {"LayoutToRussian", "a.txt", "ghbdtn!", "ghbdtn", &M::kdChangeLayout2Rus, nullptr, "привет!", "привет"},
      {"LayoutToEnglish", "a.txt", Cp1251("руддщ"), Cp1251("руддщ"), &M::kdChangeLayout2Eng, nullptr, "hello", "hello"},
      {"CommentJs", "a.js", "a = 1;\r\nb = 2;", "a = 1;\r\nb = 2;", &M::kdComment, "", "//a = 1;\r\n//b = 2;",
       "//a = 1;\r\n//b = 2;"},
      {"CommentPhpBlock", "a.php", "echo 1;", "echo 1;", &M::kdComment, "", "/*echo 1;*/", "/*echo 1;*/"},
      {"CommentHtmlBlock", "a.html", "<p>", "<p>", &M::kdComment, "", "<!--<p>-->", "<!--<p>-->"},
      {"CommentInAnotherStyle", "a.html", "<p>", "<p>", &M::kdComment, "rb1", "#<p>", "#<p>"},
      {"UncommentLeavesColour", "a.pl", "  #x\r\ncolor: #FFF", "  #x\r\ncolor: #FFF", &M::kdComment, "",
       "  x\r\ncolor: #FFF", "  x\r\ncolor: #FFF"},
      {"RecodeKoiBack", "a.txt", "\xF0\xD2\xC9\xD7\xC5\xD4", "\xF0\xD2\xC9\xD7\xC5\xD4", &M::kdRecode, "rbKoi8r2Ansi",
       "Привет", "Привет"},
      {"RecodeToReferences", "a.txt", Cp1251("a Ёж b"), Cp1251("Ёж"), &M::kdRecode, "rbRus2Iso8859",
       "a &#1025;&#1078; b", "&#1025;&#1078;"},
      {"CaseUpper", "a.txt", Cp1251("ёлка tree"), Cp1251("ёлка"), &M::kdChangeTextCase, "", "ЁЛКА tree", "ЁЛКА"},
      {"CaseLower", "a.txt", Cp1251("ЁЛКА"), Cp1251("ЁЛКА"), &M::kdChangeTextCase, "rbLower", "ёлка", "ёлка"},
      {"CaseReverse", "a.txt", Cp1251("Ёлка Tree"), Cp1251("Ёлка Tree"), &M::kdChangeTextCase, "rbReverse", "ёЛКА tREE",
       "ёЛКА tREE"},
      {"CaseWords", "a.txt", Cp1251("привет, мир"), Cp1251("привет, мир"), &M::kdChangeTextCase, "rbWords",
       "Привет, Мир", "Привет, Мир"},
      {"CaseSentences", "a.txt", Cp1251("да. нет"), Cp1251("да. нет"), &M::kdChangeTextCase, "rbSentences", "Да. Нет",
       "Да. Нет"},
      {"CaseTagsUpper", "a.html", "<p class=x>t</p>", "<p class=x>t</p>", &M::kdChangeTextCase, "rbTagsUpper",
       "<P class=x>t</P>", "<P class=x>t</P>"},
      {"CaseTagsLower", "a.html", "<DIV>", "<DIV>", &M::kdChangeTextCase, "rbTagsLower", "<div>", "<div>"},
  };
  for (const TToolCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    TfmEditor* E = OpenSelected(C.File, C.Text, C.Select);
    ASSERT_NE(E, nullptr);
    TKlvEdit* Edit = E->seEditor;
    TAction* A = Main->*C.Action;
    // Null and "" differ here: null runs the action directly, while "" expects a dialog and
    // accepts what it proposes.
    if (C.Option)
      EXPECT_TRUE(RunWithDialog(A, Choose(C.Option)));
    else
      A->Execute();
    Pump();
    EXPECT_EQ(klv::platform::Cp1251ToUtf8(Edit->GetAllText()), C.Expected);
    EXPECT_EQ(klv::platform::Cp1251ToUtf8(Edit->GetSelText()), C.Selected);
    EXPECT_TRUE(Edit->GetModified());
    // A single Undo has to be enough. A tool that deleted and inserted as two separate edits would
    // leave the text half restored and fail the next check.
    Edit->Undo();
    EXPECT_EQ(Edit->GetAllText(), C.Text) << "undo restores the text exactly";
  }
}

TEST_F(ToolsTest, CancelledDialogsChangeNothing) {
  TfmEditor* E = OpenSelected("c.txt", "abc def", "abc");
  // The three tools run in turn on the same document, which works because a cancelled dialog
  // leaves the selection in place for the next one.
  for (TAction* A : {Main->kdComment, Main->kdRecode, Main->kdChangeTextCase}) {
    // Another option turned on (the last one), then Esc.
    EXPECT_TRUE(RunWithDialog(A, [](TfmDialog* D) {
      for (int32_t I = 0; I < D->GetComponentCount(); ++I)
        if (auto* R = dynamic_cast<TRadioButton*>(D->GetComponent(I))) R->SetChecked(true);
      Esc(D);
    })) << A->GetName();
    EXPECT_EQ(E->seEditor->GetAllText(), "abc def") << A->GetName();
    EXPECT_FALSE(E->seEditor->GetModified()) << A->GetName();
  }
  // The command hands the dialog the address of this field before showing it, so the check shows
  // that leaving with Esc does not write through it.
  EXPECT_EQ(Main->FLastCaseChoice, "") << "a cancelled case change records nothing";
}

TEST_F(ToolsTest, TheRecodeDialogOpensOnTheListsAndRecodesThroughKoi8RAndBack) {
  const std::string Text = Cp1251("Ёжик, привет! № 5\r\n");
  // The selection leaves out the last two bytes, the line break, so the checks also show that the
  // text outside the selection is kept.
  TfmEditor* E = OpenSelected("r.txt", Text, Text.substr(0, Text.size() - 2));
  // Opened: "Выбор кодовых страниц" from WIN to WIN; OK at once puts the selection back selected.
  bool ListChosen = false;
  // The dialog is gone once the action returns, so its state is copied into these locals while it
  // is still open.
  std::string From, To;
  ASSERT_TRUE(RunWithDialog(Main->kdRecode, [&](TfmDialog* D) {
    auto* R = dynamic_cast<TfmRecode*>(D);
    ListChosen = R->rbListChoose->GetChecked();
    From = R->FromText();
    To = R->ToText();
    klv::platform::test::KeyPress(VK_RETURN);
  }));
  EXPECT_TRUE(ListChosen);
  EXPECT_EQ(From, "WIN");
  EXPECT_EQ(To, "WIN");
  // Going from WIN to WIN has to give back the same bytes, although the text is still put in place
  // of the selection.
  EXPECT_EQ(E->seEditor->GetAllText(), Text);
  EXPECT_EQ(E->seEditor->GetSelText(), Text.substr(0, Text.size() - 2));
  // WIN to KOI by the lists, then KOI to WIN: the same bytes ("№", no KOI8-R letter, stays).
  auto Pages = [](klv::aids::TCodePage F, klv::aids::TCodePage T) {
    // The pages are captured by value, since this inner answer runs after the call to Pages has
    // returned.
    return [F, T](TfmDialog* D) {
      dynamic_cast<TfmRecode*>(D)->ChoosePages(F, T);
      klv::platform::test::KeyPress(VK_RETURN);
    };
  };
  ASSERT_TRUE(RunWithDialog(Main->kdRecode, Pages(klv::aids::cpWIN, klv::aids::cpKOI)));
  // Five bytes cover "Ёжик,": four recoded letters and the comma, which is the same in both code
  // pages.
  EXPECT_EQ(E->seEditor->GetSelText().substr(0, 5), "\xB3\xD6\xC9\xCB,");
  // No new selection is made between the runs; each one works on the text that the previous one
  // left selected.
  ASSERT_TRUE(RunWithDialog(Main->kdRecode, Pages(klv::aids::cpKOI, klv::aids::cpWIN)));
  EXPECT_EQ(E->seEditor->GetAllText(), Text);
  // By the fixed tables "№" goes to 0x97, which comes back as "?", their one loss.
  ASSERT_TRUE(RunWithDialog(Main->kdRecode, Choose("rbAnsi2Koi8r")));
  // The second fixed table undoes the first for the rest of the text, so the expected string
  // differs from the original in one character only.
  ASSERT_TRUE(RunWithDialog(Main->kdRecode, Choose("rbKoi8r2Ansi")));
  EXPECT_EQ(E->seEditor->GetAllText(), Cp1251("Ёжик, привет! ? 5\r\n"));
}

// Four runs on one selection show that the option confirmed last is the one proposed next,
// including when the proposal itself was simply confirmed.
TEST_F(ToolsTest, TheCaseDialogOpensWithTheWayChosenLast) {
  TfmEditor* E = OpenSelected("k.txt", Cp1251("да. нет"), Cp1251("да. нет"));
  std::vector<std::string> Opened;  // the option on at each opening
  // Makes an answer that first records the option found switched on and then acts as Choose does.
  // The recording has to come first, as Choose changes the option and closes the dialog.
  auto Note = [&](const char* Then) {
    return [&Opened, Then](TfmDialog* D) {
      auto* C = dynamic_cast<TfmChangeCase*>(D);
      for (TRadioButton* R : C->Options)
        if (R->GetChecked()) Opened.push_back(R->GetName());
      Choose(Then)(D);
    };
  };
  ASSERT_TRUE(RunWithDialog(Main->kdChangeTextCase, Note("rbSentences")));
  EXPECT_EQ(Main->FLastCaseChoice, "rbSentences");
  EXPECT_EQ(E->seEditor->GetAllText(), Cp1251("Да. Нет"));
  ASSERT_TRUE(RunWithDialog(Main->kdChangeTextCase, Note("")));
  ASSERT_TRUE(RunWithDialog(Main->kdChangeTextCase, Note("rbLower")));
  ASSERT_TRUE(RunWithDialog(Main->kdChangeTextCase, Note("")));
  // The first opening has nothing remembered and shows "rbUpper". The second shows the sentences
  // just chosen, the third shows them again because the second only confirmed them, and the fourth
  // shows "rbLower" from the third.
  EXPECT_EQ(Opened, (std::vector<std::string>{"rbUpper", "rbSentences", "rbSentences", "rbLower"}));
  // The last two runs both use lower case, which brings the text back to its starting form.
  EXPECT_EQ(E->seEditor->GetAllText(), Cp1251("да. нет"));
}

TEST_F(ToolsTest, WithoutASelectionNothingChangesAndNoDialogOpens) {
  TfmEditor* E = Main->OpenDocument(false, Make("n.txt", "ghbdtn"), 0, true, "");
  // The caret stands inside the word, so the test also shows that no tool falls back on the word
  // around it.
  E->seEditor->SetSelStart(2);
  E->seEditor->SetSelLength(0);
  // These tools do not look for a selection first; they pass an empty text on to be inserted, and
  // that must not mark the document as modified.
  for (TAction* A : {Main->kdRus2Eng, Main->kdChangeLayout2Rus, Main->kdChangeLayout2Eng}) A->Execute();
  // These three return before they make their dialog. Esc is given only so that a dialog opened by
  // mistake would close and the test would fail instead of hanging.
  for (TAction* A : {Main->kdComment, Main->kdRecode, Main->kdChangeTextCase})
    EXPECT_FALSE(RunWithDialog(A, Esc)) << A->GetName();
  EXPECT_EQ(E->seEditor->GetAllText(), "ghbdtn");
  EXPECT_FALSE(E->seEditor->GetModified());
  // And no document at all is no fault either.
  Reset();
  for (TAction* A : {Main->kdRus2Eng, Main->kdComment, Main->kdRecode, Main->kdChangeTextCase, Main->kdCopyAsHTML})
    EXPECT_FALSE(RunWithDialog(A, Esc)) << A->GetName();
}

TEST_F(ToolsTest, CopyAsPutsTheMarkupOnTheClipboardAsText) {
  const struct {
    const char* Name;
    TAction* TfmKLVMain::*Action;
    const char* Begins;
  } Cases[] = {{"HTML", &TfmKLVMain::kdCopyAsHTML, "<?xml"},
               {"RTF", &TfmKLVMain::kdCopyAsRTF, "{\\rtf1"},
               {"TeX", &TfmKLVMain::kdCopyAsTex, "\\documentclass"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    // The selection: from the middle of one line to the middle of the next.
    TfmEditor* E = OpenSelected("page.html", "alpha beta\r\ngamma delta", "beta\r\ngamma");
    // A known text goes in first, so a copy command that did nothing would be noticed by the
    // checks on its beginning.
    Clipboard()->SetAsText("before");
    (Main->*C.Action)->Execute();
    const std::string Got = Clipboard()->GetAsText();
    // Searching backwards from position 0 can match only at the very start, so 0 means that the
    // text begins with the marker.
    EXPECT_EQ(Got.rfind(C.Begins, 0), 0u) << Got.substr(0, 40);
    for (const char* Word : {"beta", "gamma"}) EXPECT_NE(Got.find(Word), std::string::npos) << Word;
    // The words outside the selection lie on the same two lines as the selected ones, so their
    // absence shows that the copy is cut within a line and not at whole lines.
    for (const char* Word : {"alpha", "delta"}) EXPECT_EQ(Got.find(Word), std::string::npos) << Word;
    (Main->*C.Action)->Execute();
    EXPECT_EQ(Clipboard()->GetAsText(), Got) << "copying twice gives the same text";
    EXPECT_FALSE(E->seEditor->GetModified());
    // Nothing selected: the whole document.
    E->seEditor->SetSelLength(0);
    (Main->*C.Action)->Execute();
    // "alpha" was missing from the copy of the selection, so finding it now shows that an empty
    // selection widens the copy to the document.
    EXPECT_NE(Clipboard()->GetAsText().find("alpha"), std::string::npos);
  }
  // A text file has no highlighter: nothing is copied.
  Reset();
  OpenSelected("plain.txt", "plain text", "plain");
  Clipboard()->SetAsText("kept");
  // All three commands run before the one check, so a single copy by one of them would replace
  // "kept" and be caught.
  for (TAction* A : {Main->kdCopyAsHTML, Main->kdCopyAsRTF, Main->kdCopyAsTex}) A->Execute();
  EXPECT_EQ(Clipboard()->GetAsText(), "kept");
}

TEST_F(ToolsTest, TheHtmlCopyOfAnUntitledDocumentIsTitledWithItsCaption) {
  TfmEditor* E = Main->OpenDocument(false, "", 0, true, "");
  ASSERT_TRUE(E);
  // The highlighter is set by hand, as an empty file name has no extension to choose it by, and
  // the copy commands need one.
  E->seEditor->SetHighlighter(klv::app::HostHighlighters().Shared->KlvHTML);
  E->seEditor->SetAllText("<p>x</p>");
  Main->kdCopyAsHTML->Execute();
  // The caption's Russian letters are written as references.
  const std::string Title = klv::aids::TextToCharRefs(E->GetDocumentName());
  // The whole title element is searched for, so a longer title that merely contains the caption
  // would not pass.
  EXPECT_NE(Clipboard()->GetAsText().find("<title>" + Title + "</title>"), std::string::npos)
      << Clipboard()->GetAsText().substr(0, 300);
}

TEST_F(ToolsTest, TheServiceMenuHoldsTheToolsAndTakesMore) {
  ASSERT_NE(Main->miTools, nullptr);
  EXPECT_EQ(Main->miTools->GetCaption(), Cp1251("С&ервис"));
  TkdBarItemLinks* Links = Main->miTools->ItemLinks();
  // The count is taken before anything is added; it later serves as the index of the new link.
  const int32_t Before = Links->GetCount();
  // "Выделенный текст", the comment, the three copies, then the syntax check (other aids
  // follow them)
  ASSERT_GE(Before, 6);
  EXPECT_EQ(Links->GetItem(0)->GetItem(), Main->miSelectedText);
  EXPECT_EQ(Main->miSelectedText->GetCaption(), Cp1251("Выделенный текст"));
  TkdBarItemLinks* Selected = Main->miSelectedText->ItemLinks();
  const TAction* InSelected[] = {Main->kdRecode, Main->kdRus2Eng, Main->kdChangeLayout2Rus, Main->kdChangeLayout2Eng,
                                 Main->kdChangeTextCase};
  ASSERT_GE(Selected->GetCount(), 5) << "the indents follow";
  // The first GetItem gives the link at that position, the second the menu item it shows, whose
  // action is then compared.
  for (int32_t I = 0; I < 5; ++I) EXPECT_EQ(Selected->GetItem(I)->GetItem()->GetAction(), InSelected[I]);
  const TAction* Rest[] = {Main->kdComment, Main->kdCopyAsHTML, Main->kdCopyAsRTF, Main->kdCopyAsTex};
  // Link 0 is the submenu, so the actions start at link 1 and the table is read one position
  // behind.
  for (int32_t I = 1; I < 5; ++I) EXPECT_EQ(Links->GetItem(I)->GetItem()->GetAction(), Rest[I - 1]);
  // Links 0 to 4 are checked above, so the search starts at 5. If the action is not found, Check
  // ends equal to Before and the comparison below fails.
  int32_t Check = 5;
  while (Check < Before && Links->GetItem(Check)->GetItem()->GetAction() != Main->kdCheckCode) ++Check;
  EXPECT_LT(Check, Before) << "the syntax check follows the copies";
  const struct {
    TAction* Action;
    const char* Caption;
    const char* Hint;
    const char* Keys;
  } Commands[] = {{Main->kdComment, "&Закомментировать...", "Закомментировать", "Ctrl+K"},
                  {Main->kdRecode, "Перекодиров&ать...", "Перекодировать", ""},
                  {Main->kdChangeTextCase, "&Изменить регистр...", "Изменить регистр", ""},
                  {Main->kdCopyAsHTML, "Копировать как &HTML", "Копировать как HTML", ""},
                  {Main->kdCopyAsRTF, "Копировать как &RTF", "Копировать как RTF", ""},
                  {Main->kdCopyAsTex, "Копировать как &TeX", "Копировать как TeX", ""}};
  for (const auto& C : Commands) {
    EXPECT_EQ(C.Action->GetCaption(), Cp1251(C.Caption));
    EXPECT_EQ(C.Action->GetHint(), Cp1251(C.Hint));
    // An empty key text stands for no shortcut and is compared with 0 instead of being parsed.
    EXPECT_EQ(C.Action->GetShortCut(), *C.Keys ? TextToShortCut(C.Keys) : TShortCut(0)) << C.Caption;
  }
  auto* More = new TkdBarButton(Main);
  Links->Add()->SetItem(More);
  // Positions start at 0, so with 6 links before, the added one is found at index 6, after all the
  // others.
  EXPECT_EQ(Links->GetItem(Before)->GetItem(), More);
}

}  // namespace

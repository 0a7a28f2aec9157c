// Template expansion: both source forms, which template a token picks, indentation, the
// caret mark, the token rules, one undo step, and the command hook.
#include "editor/KlvAutoComplete.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/KlvCompanionTestUtil.h"

namespace {

class AutoCompleteTest : public KlvCompanionTest {
 protected:
  void SetUp() override {
    KlvCompanionTest::SetUp();
    AC = std::make_unique<TKlvAutoComplete>(nullptr);
    AC->SetEditor(Edit);
  }
  void TearDown() override {
    AC.reset();
    KlvCompanionTest::TearDown();
  }
  void Source(const std::string& Text) { AC->GetAutoCompleteList()->SetText(Text); }
  // Types Line into an empty document, puts the caret at column X (or the end) and
  // runs ecAutoCompletion.
  void Expand(const std::string& Line, int32_t X = 0) {
    SetText(Line);
    Edit->SetCaretXY(BufferCoord(X ? X : int32_t(Line.size()) + 1, 1));
    Cmd(ecAutoCompletion);
  }
  std::unique_ptr<TKlvAutoComplete> AC;
};

TEST_F(AutoCompleteTest, Defaults) {
  TKlvAutoComplete A(nullptr);
  EXPECT_EQ(A.GetEndOfTokenChr(), "()[]{}.");
  EXPECT_FALSE(A.GetCaseSensitive());
  EXPECT_EQ(A.GetEditor(), nullptr);
  EXPECT_EQ(A.TemplateCount(), 0);
}

TEST_F(AutoCompleteTest, BracketSourceFormParsesNamesCommentsAndTexts) {
  Source(
      "[tr | table row]\n"
      "\n"
      "<tr>|</tr>\n"
      "\n"
      "[div|block]\n"
      "<div>\n"
      "[p   paragraph]]\n"
      "<p>\n"
      "[ no name]\n"
      "text\n");
  ASSERT_EQ(AC->TemplateCount(), 3);
  EXPECT_EQ(AC->TemplateName(0), "tr");
  EXPECT_EQ(AC->TemplateComment(0), "table row");
  EXPECT_EQ(AC->TemplateText(0), "<tr>|</tr>\r\n");  // leading empty line dropped, the later one kept
  EXPECT_EQ(AC->TemplateName(1), "div|block]");      // no blank before the bracket: it stays in the name
  EXPECT_EQ(AC->TemplateComment(1), "");
  EXPECT_EQ(AC->TemplateName(2), "p");
  EXPECT_EQ(AC->TemplateComment(2), "paragraph]");  // only one final bracket goes
}

TEST_F(AutoCompleteTest, EqualsSourceFormParsesNamesAndTexts) {
  Source("if\n=if (|) {\n=}\n\nwhile\n=while ()\n=\n");
  ASSERT_EQ(AC->TemplateCount(), 2);
  EXPECT_EQ(AC->TemplateName(0), "if");
  EXPECT_EQ(AC->TemplateText(0), "if (|) {\r\n}");
  EXPECT_EQ(AC->TemplateText(1), "while ()\r\n");
  EXPECT_EQ(AC->TemplateComment(1), "");
}

TEST_F(AutoCompleteTest, WhichTemplateATokenPicks) {
  Source("[table t]\nT\n[tablerow r]\nR\n[tr r]\nr\n[td d]\nd\n[tx x]\nx\n");
  struct Case {
    const char* Typed;
    const char* Result;
  };
  const Case Cases[] = {
      {"table", "T"},   // equal wins over the longer prefix match
      {"tabler", "R"},  // the only prefix match
      {"tab", "tab"},   // two prefix matches: nothing
      {"t", "t"},       // many: nothing
      {"TD", "d"},      // case ignored by default
      {"zzz", "zzz"},
  };
  for (const Case& C : Cases) {
    Expand(C.Typed);
    EXPECT_EQ(Text(), C.Result) << C.Typed;
  }
  AC->SetCaseSensitive(true);
  Expand("TD");
  EXPECT_EQ(Text(), "TD");
}

TEST_F(AutoCompleteTest, TheSearchRunsFromTheLastTemplate) {
  Source("[x first]\none\n[x second]\ntwo\n");
  Expand("x");
  EXPECT_EQ(Text(), "two");
}

TEST_F(AutoCompleteTest, LaterLinesAreIndentedToTheTokenAndTheBarPlacesTheCaret) {
  Source("[table]\n<table>\n  <tr><td>|</td></tr>\n</table>\n");
  Expand("        table");  // the token at column 9
  EXPECT_EQ(Text(), "        <table>\r\n          <tr><td></td></tr>\r\n        </table>");
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(19, 2));
  EXPECT_EQ(Edit->GetSelText(), "");
}

TEST_F(AutoCompleteTest, TheBarInTheFirstLineCountsFromTheTokenStart) {
  Source("[a]\n<a href=\"|\">|</a>\n");
  Expand("x(a");
  EXPECT_EQ(Text(), "x(<a href=\"\">|</a>");  // only the first bar is a mark
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(12, 1));
}

TEST_F(AutoCompleteTest, WithoutABarTheCaretEndsAfterTheText) {
  Source("[hr]\n<hr>\r\n<br>\n");
  Expand("hr");
  EXPECT_EQ(Text(), "<hr>\r\n<br>");
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(5, 2));
}

TEST_F(AutoCompleteTest, OneFinalLineBreakIsDropped) {
  Source("[b]\n<b>\n\n\n");
  Expand("b rest", 2);
  EXPECT_EQ(Text(), "<b>\r\n rest");  // the text "<b>\r\n\r\n" loses one break
}

TEST_F(AutoCompleteTest, TokenRules) {
  Source("[p]\n<p>\n");
  struct Case {
    const char* Line;
    int32_t X;
    const char* Result;
  };
  const Case Cases[] = {
      {"(p", 0, "(<p>"},  // an opening parenthesis ends the token
      {"p", 2, "<p>"},    // right after the line's last character
      {"p", 3, "p"},      // one column further: nothing
      {"xp", 0, "xp"},    // the token is "xp"
      {"p.p", 0, "p.<p>"},
  };
  for (const Case& C : Cases) {
    Expand(C.Line, C.X);
    EXPECT_EQ(Text(), C.Result) << C.Line << " at " << C.X;
  }
}

TEST_F(AutoCompleteTest, AnExpansionIsOneUndoStep) {
  Source("[table]\n<table>\n|\n</table>\n");
  SetText("  table");
  Edit->SetCaretXY(BufferCoord(8, 1));
  Cmd(ecAutoCompletion);
  ASSERT_EQ(Text(), "  <table>\r\n\r\n  </table>");  // trailing blanks trimmed
  Edit->Undo();
  EXPECT_EQ(Text(), "  table");
  EXPECT_FALSE(Edit->CanUndo());
}

TEST_F(AutoCompleteTest, NothingInAReadOnlyControlOrAfterAnotherHookTookTheCommand) {
  Source("[p]\n<p>\n");
  SetText("p");
  Edit->SetCaretXY(BufferCoord(2, 1));
  Edit->SetReadOnly(true);
  Cmd(ecAutoCompletion);
  EXPECT_EQ(Text(), "p");
  Edit->SetReadOnly(false);
  struct Taker {
    void Hook(TObject*, bool After, bool& Handled, TKlvEditorCommand&, char&, void*, void*) {
      if (!After) Handled = true;
    }
  } T;
  // Registered after the component's hook would run after it; so register first anew.
  AC->SetEditor(nullptr);
  Edit->RegisterCommandHandler(MakeEvent(&T, &Taker::Hook), &T);
  AC->SetEditor(Edit);
  Cmd(ecAutoCompletion);
  EXPECT_EQ(Text(), "p");
  Edit->UnregisterCommandHandler(MakeEvent(&T, &Taker::Hook));
}

TEST_F(AutoCompleteTest, AChangedListIsParsedAgainAndAFreedEditorIsLetGo) {
  Source("[p]\n<p>\n");
  EXPECT_EQ(AC->TemplateCount(), 1);
  AC->GetAutoCompleteList()->Add("[q]");
  EXPECT_EQ(AC->TemplateCount(), 2);
  TKlvEdit* Other = NewEdit();
  AC->AddEditor(Other);
  EXPECT_EQ(AC->EditorCount(), 2);
  TObject::Free(Other);
  EXPECT_EQ(AC->EditorCount(), 1);
  TObject::Free(Edit);
  Edit = nullptr;
  EXPECT_EQ(AC->GetEditor(), nullptr);
  EXPECT_EQ(AC->EditorCount(), 0);
}

}  // namespace

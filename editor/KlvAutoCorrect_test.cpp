// Auto-correct: defaults, the key path (before the ending character, one undo step, the
// letter case kept), the mouse path (every occurrence in the line the caret left, no
// undo record), the events, and the bounds where the rules alone would not end.
#include "editor/KlvAutoCorrect.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "editor/KlvCompanionTest.h"
#include "platform/CodePages.h"


namespace {

class AutoCorrectTest : public KlvCompanionTest {
 protected:
  void SetUp() override {
    KlvCompanionTest::SetUp();
    AC = std::make_unique<TKlvAutoCorrect>(nullptr);
    AC->SetEditor(Edit);
    AC->GetItems()->Add("ture\ttrue");
    AC->GetItems()->Add("teh\tthe");
    AC->GetItems()->Add(Cp1251("екгу\ttrue"));
    AC->GetItems()->Add("a\tb\tc");  // split at the last separator: "a\tb" -> "c"
    AC->GetItems()->Add("junk");     // no separator: the word is deleted
    SetText("");
  }
  void TearDown() override {
    AC.reset();
    KlvCompanionTest::TearDown();
  }
  void Click() {
    // The mouse-down handlers run before the control moves its caret.
    klv::classlib::testutil::Click(Edit, Edit->GetGutterWidth() + 4, 4);
    klv::classlib::testutil::Pump();
  }
  std::unique_ptr<TKlvAutoCorrect> AC;
};

TEST_F(AutoCorrectTest, Defaults) {
  TKlvAutoCorrect A(nullptr);
  EXPECT_EQ(A.GetOptions().ToInt(), 6u);
  EXPECT_EQ(A.GetItemSepChar(), '\t');
  EXPECT_TRUE(A.GetEnabled());
  EXPECT_EQ(A.GetEditor(), nullptr);
  EXPECT_EQ(A.GetPrevLine(), -1);
}

TEST_F(AutoCorrectTest, EndingAWordCorrectsItBeforeTheEndingCharacter) {
  struct Case {
    const char* Name;
    std::string Typed;
    std::string Result;
  };
  const Case Cases[] = {
      {"blank", "ture ", "true \r\n"},
      {"full stop", "ture.", "true.\r\n"},
      {"line break", "ture\n", "true\r\n\r\n"},
      {"letter goes on", "tures", "tures\r\n"},
      {"digit goes on", "ture1 ", "ture1 \r\n"},
      {"upper case kept", "TURE ", "TRUE \r\n"},
      {"capitalised kept", "Ture ", "True \r\n"},
      {"mixed case as written", "tUrE ", "true \r\n"},
      {"parenthesis in the run", "(ture ", "(ture \r\n"},
      {"Cyrillic typed for Latin", Cp1251("екгу "), "true \r\n"},
      {"Cyrillic upper case", Cp1251("ЕКГУ "), "TRUE \r\n"},
      {"last separator splits", "a\tb ", "a\tb \r\n"},  // the word before the caret is "b"
      {"no separator deletes", "junk x", " x\r\n"},
      {"second word", "see teh ", "see the \r\n"},
  };
  for (const Case& C : Cases) {
    SetText("");
    Type(C.Typed);
    EXPECT_EQ(Text(), C.Result) << C.Name;
  }
}

TEST_F(AutoCorrectTest, ATabEndsAWordToo) {
  Edit->SetWantTabs(true);
  Type("teh");
  Cmd(ecTab);
  EXPECT_EQ(Text().substr(0, 3), "the");
}

TEST_F(AutoCorrectTest, TheCorrectionIsItsOwnUndoStep) {
  Type("ture ");
  ASSERT_EQ(Text(), "true \r\n");
  std::vector<std::string> Seen;
  for (int I = 0; I < 10 && Edit->CanUndo(); ++I) {
    Edit->Undo();
    Seen.push_back(Text());
  }
  ASSERT_GE(Seen.size(), 2u);
  EXPECT_EQ(Seen[0], "true\r\n");  // the blank
  EXPECT_EQ(Seen[1], "ture\r\n");  // the correction
  EXPECT_EQ(Seen.back(), "");
}

TEST_F(AutoCorrectTest, WithoutIgnoreCaseOnlyTheExactCaseMatches) {
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoMaintainCase});
  Type("TURE ");
  EXPECT_EQ(Text(), "TURE \r\n");
}

TEST_F(AutoCorrectTest, DisabledOrReadOnlyDoesNothing) {
  AC->SetEnabled(false);
  Type("ture ");
  EXPECT_EQ(Text(), "ture \r\n");
  AC->SetEnabled(true);
  std::string Word = "ture";
  Edit->SetReadOnly(true);
  EXPECT_FALSE(AC->CorrectText(Word, "ture", 5, "true"));
}

TEST_F(AutoCorrectTest, TheEventMayCancelAndOnCorrectedFiresForEveryWord) {
  int Corrected = 0;
  std::vector<std::string> Asked;
  AC->OnCorrected = [&](TObject*) { ++Corrected; };
  AC->OnAutoCorrect = [&](TObject*, const std::string& O, const std::string& C, int32_t Line, int32_t Col,
                          TAutoCorrectAction& Action) {
    Asked.push_back(O + ">" + C + "@" + std::to_string(Line) + ":" + std::to_string(Col));
    Action = 1;
  };
  Type("Ture ok ");
  EXPECT_EQ(Text(), "Ture ok \r\n");
  EXPECT_EQ(Asked, std::vector<std::string>{"ture>True@1:5"});
  EXPECT_EQ(Corrected, 2);
}

TEST_F(AutoCorrectTest, WordCharactersAreWindows1251WhateverTheLocale) {
  const std::string Saved = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  EXPECT_TRUE(IsAutoCorrectWordChar(Cp1251("ж")[0]));
  EXPECT_TRUE(IsAutoCorrectWordChar(Cp1251("Ё")[0]));
  EXPECT_TRUE(IsAutoCorrectWordChar('7'));
  EXPECT_FALSE(IsAutoCorrectWordChar('-'));
  EXPECT_FALSE(IsAutoCorrectWordChar(' '));
  EXPECT_FALSE(IsAutoCorrectWordChar(Cp1251("«")[0]));
  std::setlocale(LC_CTYPE, Saved.c_str());
  // A Cyrillic letter continues the word: nothing is corrected.
  Type(Cp1251("tureж "));
  EXPECT_EQ(Text(), Cp1251("tureж \r\n"));
}

TEST_F(AutoCorrectTest, AMousePressCorrectsTheLineTheCaretLeftWithoutUndo) {
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown, ascoIgnoreCase, ascoMaintainCase});
  SetText("first\r\nture x TURE y ture\r\nlast");
  Edit->SetCaretXY(BufferCoord(1, 2));
  Cmd(ecRight);  // remembers line 2
  Edit->ClearUndo();
  int Corrected = 0;
  AC->OnCorrected = [&](TObject*) { ++Corrected; };
  Click();
  EXPECT_EQ(Text(), "first\r\ntrue x TRUE y true\r\nlast\r\n");
  EXPECT_FALSE(Edit->CanUndo());
  EXPECT_EQ(Corrected, 1);
}

TEST_F(AutoCorrectTest, OnlyTheFirstMatchingPairActsOnAMousePress) {
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown, ascoIgnoreCase});
  SetText("teh ture");
  Cmd(ecRight);
  Click();
  EXPECT_EQ(Text(), "teh true\r\n");
}

TEST_F(AutoCorrectTest, ACorrectionHoldingItsMisspellingEndsTheMousePath) {
  AC->GetItems()->Clear();
  AC->GetItems()->Add("go\tgo go");
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown});
  SetText("go x go");
  Cmd(ecRight);
  Click();
  EXPECT_EQ(Text(), "go go x go go\r\n");
}

TEST_F(AutoCorrectTest, ARememberedLineThatIsGoneIsIgnored) {
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown, ascoIgnoreCase});
  SetText("a\r\nb\r\nture");
  Edit->SetCaretXY(BufferCoord(1, 3));
  Cmd(ecRight);
  ASSERT_EQ(AC->GetPrevLine(), 3);
  Edit->GetLines()->SetText("ture");
  Click();
  EXPECT_EQ(Text(), "ture\r\n");
}

TEST_F(AutoCorrectTest, TheMouseEventMayCancel) {
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown, ascoIgnoreCase});
  SetText("x ture");
  Cmd(ecRight);
  std::string Seen;
  AC->OnAutoCorrect = [&](TObject*, const std::string& O, const std::string& C, int32_t, int32_t Col,
                          TAutoCorrectAction& Action) {
    Seen = O + ">" + C + "@" + std::to_string(Col);
    Action = 1;
  };
  Click();
  EXPECT_EQ(Seen, "x ture>x true@0");
  EXPECT_EQ(Text(), "x ture\r\n");
}

TEST_F(AutoCorrectTest, AFreedEditorIsLetGoAndMovingDetaches) {
  TKlvEdit* Other = NewEdit();
  AC->SetEditor(Other);
  EXPECT_EQ(Edit->CommandHookCount(), 0);
  EXPECT_EQ(Other->CommandHookCount(), 1);
  Type("ture ");
  EXPECT_EQ(Text(), "ture \r\n");
  delete Other;
  EXPECT_EQ(AC->GetEditor(), nullptr);
}

}  // namespace

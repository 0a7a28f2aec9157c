// Auto-correct: defaults, the key path (before the ending character, one undo step, the
// letter case kept), the mouse path (every occurrence in the line the caret left, no
// undo record), the events, and the bounds where the rules alone would not end.
#include "editor/KlvAutoCorrect.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "editor/KlvCompanionTestUtil.h"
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
  // The control trims trailing blanks, so each case types one more word.
  const Case Cases[] = {
      {"blank", "ture x", "true x"},
      {"full stop", "ture.", "true."},
      {"line break", "ture\nx", "true\r\nx"},
      {"letter goes on", "tures x", "tures x"},
      {"digit goes on", "ture1 x", "ture1 x"},
      {"upper case kept", "TURE x", "TRUE x"},
      {"capitalised kept", "Ture x", "True x"},
      {"mixed case as written", "tUrE x", "true x"},
      {"parenthesis in the run", "(ture x", "(ture x"},
      {"Cyrillic typed for Latin", Cp1251("екгу x"), "true x"},
      {"Cyrillic upper case", Cp1251("ЕКГУ x"), "TRUE x"},
      {"no separator deletes", "junk x", " x"},
      {"second word", "see teh x", "see the x"},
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

TEST_F(AutoCorrectTest, OneUndoTakesTheCorrectionBack) {
  Type("ture ");
  ASSERT_EQ(Text(), "true");
  // The correction and the blank that ended the word go back together, to the word
  // as typed; the typing itself is the step before.
  Edit->Undo();
  EXPECT_EQ(Text(), "ture");
  Edit->Undo();
  EXPECT_EQ(Text(), "");
  Edit->Redo();
  EXPECT_EQ(Text(), "ture");
  Edit->Redo();
  EXPECT_EQ(Text(), "true");
}

TEST_F(AutoCorrectTest, AControlCharacterAfterAnUndoDoesNotCorrectAgain) {
  Type("ture ");
  Edit->Undo();
  ASSERT_EQ(Text(), "ture");
  Cmd(ecChar, '\x1A');  // what Ctrl+Z types when a menu took the key itself
  EXPECT_EQ(Text(), "ture");
}

TEST_F(AutoCorrectTest, AnEntryIsSplitAtItsLastSeparator) {
  // "a<Tab>b<Tab>c": the wrong word "a<Tab>b" (a whole word only where a line holds it
  // between blanks) becomes "c".
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown});
  SetText("x a\tb y");
  Cmd(ecRight);
  Click();
  EXPECT_EQ(Text(), "x c y");
}

TEST_F(AutoCorrectTest, WithoutIgnoreCaseOnlyTheExactCaseMatches) {
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoMaintainCase});
  Type("TURE x");
  EXPECT_EQ(Text(), "TURE x");
}

TEST_F(AutoCorrectTest, DisabledOrReadOnlyDoesNothing) {
  AC->SetEnabled(false);
  Type("ture x");
  EXPECT_EQ(Text(), "ture x");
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
  Type("Ture ok x");
  EXPECT_EQ(Text(), "Ture ok x");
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
  Type(Cp1251("tureж x"));
  EXPECT_EQ(Text(), Cp1251("tureж x"));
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
  EXPECT_EQ(Text(), "first\r\ntrue x TRUE y true\r\nlast");
  EXPECT_FALSE(Edit->CanUndo());
  EXPECT_EQ(Corrected, 1);
}

TEST_F(AutoCorrectTest, OnlyTheFirstMatchingPairActsOnAMousePress) {
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown, ascoIgnoreCase});
  SetText("teh ture");
  Cmd(ecRight);
  Click();
  EXPECT_EQ(Text(), "teh true");
}

TEST_F(AutoCorrectTest, ACorrectionHoldingItsMisspellingEndsTheMousePath) {
  AC->GetItems()->Clear();
  AC->GetItems()->Add("go\tgo go");
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown});
  SetText("go x go");
  Cmd(ecRight);
  Click();
  EXPECT_EQ(Text(), "go go x go go");
}

TEST_F(AutoCorrectTest, ARememberedLineThatIsGoneIsIgnored) {
  AC->SetOptions(TAsKlvAutoCorrectOptions{ascoCorrectOnMouseDown, ascoIgnoreCase});
  SetText("a\r\nb\r\nture");
  Edit->SetCaretXY(BufferCoord(1, 3));
  Cmd(ecRight);
  ASSERT_EQ(AC->GetPrevLine(), 3);
  Edit->GetLines()->SetText("ture");
  Click();
  EXPECT_EQ(Text(), "ture");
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
  EXPECT_EQ(Text(), "x ture");
}

TEST_F(AutoCorrectTest, AFreedEditorIsLetGoAndMovingDetaches) {
  TKlvEdit* Other = NewEdit();
  AC->SetEditor(Other);
  EXPECT_EQ(Edit->CommandHookCount(), 0);
  EXPECT_EQ(Other->CommandHookCount(), 1);
  Type("ture x");
  EXPECT_EQ(Text(), "ture x");
  TObject::Free(Other);
  EXPECT_EQ(AC->GetEditor(), nullptr);
}

}  // namespace

// The case-change routines on Windows-1251 text.
#include "aids/CaseChange.h"

#include <gtest/gtest.h>

#include "platform/CodePages.h"

using namespace klv::aids;

namespace {

// Runs a table of named cases through ChangeCaseText and checks the edit control's command numbers
// apart from it. Each input is converted from UTF-8 to Windows-1251 before the change and the
// result converted back, so the table and the failure messages both stay readable.
struct TCaseCase {
  const char* Name;
  TCaseChange Way;
  const char* Input;  // UTF-8 here, Windows-1251 when changed
  const char* Expected;
};

// The fixture holds nothing; it only carries the parameter type for the table.
class CaseCases : public ::testing::TestWithParam<TCaseCase> {};

TEST_P(CaseCases, GiveTheExpectedText) {
  const TCaseCase& C = GetParam();
  const std::string Out = ChangeCaseText(Cp1251(C.Input), C.Way);
  EXPECT_EQ(klv::platform::Cp1251ToUtf8(Out), C.Expected);
  // The length is compared in Windows-1251, where a letter is one byte, as the routines promise a
  // text of the same length.
  EXPECT_EQ(Out.size(), Cp1251(C.Input).size());
}

// The last argument names each test after its case, so a new case needs a unique Name of letters
// and digits. Several rows pin down edges: "їжак" gives "їЖак" because "ї" separates words, and
// "hELLO" gives "HELLO" because nothing is lower-cased.
INSTANTIATE_TEST_SUITE_P(
    Table, CaseCases,
    ::testing::Values(
        TCaseCase{"UpperRussianAndUkrainian", TCaseChange::Upper, "ёлка tree їжак", "ЁЛКА TREE ЇЖАК"},
        TCaseCase{"Lower", TCaseChange::Lower, "ЁЛКА Tree Ґ", "ёлка tree ґ"},
        TCaseCase{"ReverseSwapsEachLetter", TCaseChange::Reverse, "Ёлка Tree", "ёЛКА tREE"},
        TCaseCase{"WordsHyphenJoins", TCaseChange::Words, "привет, мир! well-known", "Привет, Мир! Well-known"},
        TCaseCase{"WordsUkrainianLetterSeparates", TCaseChange::Words, "їжак", "їЖак"},
        TCaseCase{"WordsNeverLowerCase", TCaseChange::Words, "HTML hELLO x_y 9a", "HTML HELLO X_y 9a"},
        TCaseCase{"Sentences", TCaseChange::Sentences, "да. нет! что? 5 яблок", "Да. Нет! Что? 5 яблок"},
        TCaseCase{"SentencesAfterDots", TCaseChange::Sentences, "...а", "...А"},
        TCaseCase{"SentencesAcrossLineBreaks", TCaseChange::Sentences, "a.\r\n\tb c", "A.\r\n\tB c"},
        TCaseCase{"TagsUpperOnlyNames", TCaseChange::TagsUpper, "<p class=\"x\">text</p>", "<P class=\"x\">text</P>"},
        TCaseCase{"TagsLower", TCaseChange::TagsLower, "<DIV ID=A><!DOCTYPE HTML>", "<div ID=A><!doctype HTML>"},
        TCaseCase{"TagNameRunsOverLineBreak", TCaseChange::TagsUpper, "<a\nhref x", "<A\nHREF x"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CaseChange, EditorWaysAreTheEditControlsCommands) {
  EXPECT_EQ(EditorCommandOfCaseChange(TCaseChange::Upper), 625);
  EXPECT_EQ(EditorCommandOfCaseChange(TCaseChange::Lower), 626);
  EXPECT_EQ(EditorCommandOfCaseChange(TCaseChange::Reverse), 627);
  // These four have no command of the edit control, so 0 tells a caller to use ChangeCaseText
  // instead.
  for (auto W : {TCaseChange::Words, TCaseChange::Sentences, TCaseChange::TagsUpper, TCaseChange::TagsLower})
    EXPECT_EQ(EditorCommandOfCaseChange(W), 0);
}

}  // namespace

// The one table of the system's texts: each text in the interface language, English until
// the program chooses Russian, every row with both words.
#include "platform/InterfaceTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace {

using namespace klv::platform;

// The language given back whatever a case did.
struct LanguageScope {
  // Runs at every exit from the test body, including the early return of a failed ASSERT, so a
  // language set by one test can't reach the next. 0 brings back the default, which the tests
  // expect to be English.
  ~LanguageScope() { SetInterfaceLanguage(0); }
};

// The language is passed with each lookup, so this test leaves the program's setting alone and
// needs no LanguageScope. The last rows cover the choice of language: MAKELANGID(0x19, 2) is
// 0x0819, whose low ten bits are still 0x19, Russian, while 0x0407 has 0x07 there and gets
// English.
TEST(InterfaceTexts, EachTextInTheLanguageAsked) {
  struct Case {
    const char* Name;
    int32_t Id;
    LANGID Language;
    const char* Expected;  // UTF-8
  } const Cases[] = {
      {"message box Yes, English", itYes, 0x0409, "&Yes"},
      {"message box Yes, Russian", itYes, 0x0419, "&Да"},
      {"message box Cancel, Russian", itCancel, 0x0419, "Отмена"},
      {"message box OK, Russian", itOK, 0x0419, "ОК"},
      {"message box Retry, Russian", itRetry, 0x0419, "&Повтор"},
      {"confirmation title, English", itConfirm, 0x0409, "Confirm"},
      {"confirmation title, Russian", itConfirm, 0x0419, "Подтверждение"},
      {"information title, Russian", itInformation, 0x0419, "Информация"},
      {"warning title, Russian", itWarning, 0x0419, "Предупреждение"},
      {"error title, Russian", itError, 0x0419, "Ошибка"},
      {"open dialog, Russian", itOpenTitle, 0x0419, "Открытие"},
      {"save dialog, English", itSaveAsTitle, 0x0409, "Save As"},
      {"save dialog, Russian", itSaveAsTitle, 0x0419, "Сохранить как"},
      {"overwrite question, Russian", itFileExistsReplace, 0x0419, "%s уже существует.\nЗаменить его?"},
      {"printer list's file device, English", itPdfFile, 0x0409, "PDF file"},
      {"printer list's file device, Russian", itPdfFile, 0x0419, "PDF-файл"},
      {"toolbar popup's Customize (a bars number), Russian", 53010, 0x0419, "&Настройка..."},
      {"Customize dialog caption, English", 53100, 0x0409, "Customize"},
      {"Customize dialog's first category, Russian", 53167, 0x0419, "Общие"},
      {"a system error, Russian", kErrorTextBase + ERROR_ACCESS_DENIED, 0x0419, "Отказано в доступе"},
      {"Russian of another sublanguage is Russian", itNo, MAKELANGID(0x19, 2), "&Нет"},
      {"a language without texts of its own is English", itNo, 0x0407, "&No"},
      {"no such text", 424242, 0x0419, ""},
  };
  for (const Case& C : Cases) {
    // All rows share one EXPECT line, so the name is what tells a failing row from the others.
    SCOPED_TRACE(C.Name);
    // Both sides must be Windows-1251 bytes: "&Да" is five bytes in UTF-8 but three once
    // converted.
    EXPECT_EQ(InterfaceText(C.Id, C.Language), Cp1251(C.Expected));
  }
}

TEST(InterfaceTexts, FollowTheInterfaceLanguageTheProgramSets) {
  LanguageScope Restore;
  // The steps below start from English, so a different language here ends the test at once.
  ASSERT_EQ(InterfaceLanguage(), 0x0409);
  EXPECT_EQ(InterfaceText(itConfirm), "Confirm");
  SetInterfaceLanguage(0x0419);
  EXPECT_EQ(InterfaceText(itConfirm), Cp1251("Подтверждение"));
  EXPECT_EQ(UnknownErrorText(99999), Cp1251("Системная ошибка, код 99999"));
  // Tests that 0 switches a running program back; the destructor's later call then changes
  // nothing.
  SetInterfaceLanguage(0);
  EXPECT_EQ(InterfaceText(itConfirm), "Confirm");
  EXPECT_STREQ(EnglishInterfaceText(itSaveAsTitle), "Save As");
  // An unknown number gives nullptr here, unlike InterfaceText, which returns an empty string for
  // it.
  EXPECT_EQ(EnglishInterfaceText(424242), nullptr);
}

// Every row has both words, each fits Windows-1251, a number is used once, and a text
// with "%s" keeps exactly one in both languages.
TEST(InterfaceTexts, EveryRowHasBothWordsUnderItsOwnNumber) {
  std::set<int32_t> Seen;
  for (const InterfaceTextRow& R : InterfaceTextTable()) {
    SCOPED_TRACE(R.Id);
    // insert() reports false in second when the number is already in the set.
    EXPECT_TRUE(Seen.insert(R.Id).second) << "number used twice";
    // ASSERT rather than EXPECT, because building a std::string from a null pointer below is
    // undefined; the rows after a null one go unchecked.
    ASSERT_NE(R.English, nullptr);
    ASSERT_NE(R.Russian, nullptr);
    EXPECT_NE(std::string(R.English), "");
    EXPECT_NE(std::string(R.Russian), "");
    EXPECT_TRUE(Utf8ToCp1251(R.Russian).has_value()) << R.Russian;
    auto Count = [](const std::string& S) {
      size_t N = 0;
      // Each search resumes two characters on, past the "%s" just found: a text that starts with
      // its only "%s" matches at 0, finds nothing from 2, and counts 1.
      for (size_t P = S.find("%s"); P != std::string::npos; P = S.find("%s", P + 2)) ++N;
      return N;
    };
    // Rows without a placeholder pass as 0 and 0.
    EXPECT_EQ(Count(R.English), Count(R.Russian)) << R.English;
  }
}

}  // namespace

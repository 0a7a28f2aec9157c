// The texts the system shows on its own in the interface language: the message boxes'
// buttons and the message dialogs' titles, the common dialogs (open and save, folder,
// colour, font, input box), the printer list's file device, the command bars' own texts and
// the system's error texts. One table, each text in English and in Russian; the program
// sets the language (SetInterfaceLanguage, platform/win32_kernel.h) and every text follows.
// Texts are handed out in Windows-1251.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/win32_types.h"

namespace klv::platform {

// The identifiers of the texts. The command bars' texts keep their resource-string numbers
// (53001 to 53198, 65197, 65198); the system's error texts are kErrorTextBase + the error
// code; the rest are numbered here.
enum InterfaceTextId : int32_t {
  // The message box's buttons (the numbers the window system gives them).
  itOK = 800,
  itCancel = 801,
  itAbort = 802,
  itRetry = 803,
  itIgnore = 804,
  itYes = 805,
  itNo = 806,
  itTryAgain = 809,
  itContinue = 810,
  // The message dialogs' titles.
  itError = 1000,
  itWarning,
  itInformation,
  itConfirm,
  // The open and save dialogs.
  itOpenTitle = 1100,
  itSaveAsTitle,
  itOpenButton,
  itSaveButton,
  itFileNameLabel,
  itFileTypeLabel,
  itFileNotFound,       // "%s" the name
  itFileExistsReplace,  // "%s" the name
  itFolderUnreadable,   // "%s" the folder
  // The folder dialog.
  itBrowseForFolder = 1200,
  // The colour dialog.
  itColorTitle = 1300,
  itColorPartInvalid,
  itBasicColors,
  itCustomColors,
  itDefineCustomColors,
  itAddToCustomColors,
  itRed,
  itGreen,
  itBlue,
  // The font dialog.
  itFontTitle = 1400,
  itFontNameUnknown,
  itFontSizeInvalid,
  itFontLabel,
  itSizeLabel,
  itBold,
  itItalic,
  itFontSample,
  // The printer list.
  itPdfFile = 1500,
  // A system error code the table does not know ("System error code N").
  itUnknownError = 1600,
};
inline constexpr int32_t kErrorTextBase = 0x10000000;

// The text in the interface language, Windows-1251; "" when the table has no such text.
std::string InterfaceText(int32_t Id);
std::string InterfaceText(int32_t Id, LANGID Language);
// The text in English as the table holds it (a constant), nullptr when it has none: the
// text a library builds in.
const char* EnglishInterfaceText(int32_t Id);
// Whether the language is Russian (any sublanguage).
bool IsRussianLanguage(LANGID Language);

// One row of the table, for the tests that look it through (UTF-8 here).
struct InterfaceTextRow {
  int32_t Id;
  const char* English;
  const char* Russian;
};
std::span<const InterfaceTextRow> InterfaceTextTable();

}  // namespace klv::platform

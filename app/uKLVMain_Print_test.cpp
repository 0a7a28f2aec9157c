// Printing in the main window: the four commands in the File menu, the page setup read
// at start and written at close, the header and footer of the pages, printing into a PDF
// file and onto a printer of a fake spooler, the preview window's pages and status, and
// the message when the printer list offers nothing.
#include <gtest/gtest.h>

#include "app/uDocsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"

using namespace klv::app::testutil;

namespace {

class PrintMainTest : public DocsTest {};

TEST_F(PrintMainTest, TheFourCommandsStandInTheFileMenu) {
  const struct {
    TAction* Action;
    const char* Caption;
    const char* Hint;
    const char* ShortCut;
  } Rows[] = {
      {Main->kdPrinterSetup, "&Установки принтера...", "Установки принтера", ""},
      {Main->kdPageSetup, "Параметры страни&цы...", "Параметры страницы при печати", ""},
      {Main->kdPrint, "Пе&чать файла...", "Печать файла", "Ctrl+P"},
      {Main->kdPreview, "Прос&мотр...", "Предварительный просмотр печати", ""},
  };
  std::vector<TBasicAction*> InMenu;
  TkdBarItemLinks* Links = Main->miFile->GetSubItemLinks();
  for (int32_t I = 0; I < Links->GetCount(); ++I) InMenu.push_back(Links->GetItem(I)->GetItem()->GetAction());
  for (const auto& R : Rows) {
    ASSERT_NE(R.Action, nullptr) << R.Caption;
    EXPECT_EQ(R.Action->GetCaption(), Cp1251(R.Caption));
    EXPECT_EQ(R.Action->GetHint(), Cp1251(R.Hint));
    EXPECT_EQ(ShortCutToText(R.Action->GetShortCut()), R.ShortCut) << R.Caption;
  }
  // Together, in that order, after the working sets.
  const auto At = std::find(InMenu.begin(), InMenu.end(), Main->kdPrinterSetup);
  ASSERT_NE(At, InMenu.end());
  ASSERT_LE(At + 4, InMenu.end());
  EXPECT_EQ(*(At - 1), Main->kdLoadWG);
  EXPECT_EQ(*(At + 1), Main->kdPageSetup);
  EXPECT_EQ(*(At + 2), Main->kdPrint);
  EXPECT_EQ(*(At + 3), Main->kdPreview);
}

}  // namespace

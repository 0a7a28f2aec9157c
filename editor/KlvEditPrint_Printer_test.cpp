// The printing component on a printer: a PDF file written whole with its pages and copies,
// the status events in order, the job's title, an abort that leaves nothing behind, and
// printing without a printer or without a selection.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/Printers.h"
#include "editor/KlvEditPrint.h"
#include "platform/CodePages.h"
#include "platform/PdfTestTools.h"
#include "platform/Printing.h"

namespace fs = std::filesystem;
namespace pr = klv::platform::printing;

namespace {

// Pages of a PDF file: its page objects.
int PdfPages(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  const std::string Pdf = S.str();
  int N = 0;
  // The search text is also the start of "/Type /Pages", the page tree node, so a hit counts only
  // if the twelve characters there differ from that. The count relies on page objects being
  // written uncompressed and with exactly this spacing.
  for (size_t P = Pdf.find("/Type /Page"); P != std::string::npos; P = Pdf.find("/Type /Page", P + 1))
    if (Pdf.compare(P, 12, "/Type /Pages") != 0) ++N;
  return N;
}

class KlvEditPrintPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep the directories of tests running at the same time
    // apart. The abort test also counts the entries in this directory, so nothing else may write
    // here.
    Dir = fs::temp_directory_path() / ("klv-print-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run with the same process id may have left files behind, and they would upset the
    // checks that no file exists.
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Print = std::make_unique<TKlvEditPrint>(nullptr);
    Print->SetPrinter(&Prn);
    TFont F;
    F.SetName("Courier New");
    F.SetSize(10);
    Print->SetFont(&F);
  }
  void TearDown() override { fs::remove_all(Dir); }
  // Lines enough for Pages pages.
  void PagesOfLines(int Pages) {
    TStringList L;
    // Ten lines short of 60 a page puts the end well inside the last page: 3 pages are 170 lines,
    // which fit for any page of 57 to 84 lines. A small change in line height does not alter the
    // page count.
    for (int I = 0; I < Pages * 60 - 10; ++I) L.Add("line " + std::to_string(I + 1));
    Print->SetLines(&L);
    // A failed ASSERT ends only this helper, and the test that called it goes on.
    ASSERT_EQ(Print->GetPageCount(), Pages);
  }
  // The order of these members matters, because they are destroyed in reverse: Print goes before
  // the Prn it points to, and Prn before the fake spooler is uninstalled and destroyed.
  pr::FakeSpooler Spooler;
  pr::ScopedSpooler Installed{Spooler};
  TPrinter Prn;
  fs::path Dir;
  std::unique_ptr<TKlvEditPrint> Print;
};

TEST_F(KlvEditPrintPrinterTest, TwoCopiesOfThreePagesAreSixSheetsWithStatusEventsInOrder) {
  PagesOfLines(3);
  const fs::path Out = Dir / "out.pdf";
  Prn.SetFileName(Out.string());
  Print->SetCopies(2);
  std::vector<std::string> Events;
  Print->OnPrintStatus = [&](TObject*, TKlvPrintStatus S, int32_t Page, bool&) {
    // An event is recorded as the status number and the page, so "1:2" is the page status for page
    // 2.
    Events.push_back(std::to_string(int(S)) + ":" + std::to_string(Page));
  };
  Print->PrintAll();
  // Status 0 comes once before the pages and status 2 once after them, with the last page's
  // number. The pages run 1, 2, 3 and then again, so copies are collated and page numbers restart
  // with each copy.
  EXPECT_EQ(Events, (std::vector<std::string>{"0:1", "1:1", "1:2", "1:3", "1:1", "1:2", "1:3", "2:3"}));
  EXPECT_EQ(PdfPages(Out), 6);
}

TEST_F(KlvEditPrintPrinterTest, APageRangePrintsThosePages) {
  PagesOfLines(3);
  const fs::path Out = Dir / "range.pdf";
  Prn.SetFileName(Out.string());
  std::vector<int32_t> Lines;
  Print->OnPrintLine = [&](TObject*, int32_t Line, int32_t Page) {
    // The event comes for each printed line, so repeats of the same page are folded into one
    // entry. Despite its name, Lines holds page numbers.
    if (Lines.empty() || Lines.back() != Page) Lines.push_back(Page);
  };
  Print->PrintRange(2, 3);
  EXPECT_EQ(Lines, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(PdfPages(Out), 2);
}

TEST_F(KlvEditPrintPrinterTest, AnAbortedPrintToAFileLeavesNoFile) {
  PagesOfLines(3);
  const fs::path Out = Dir / "aborted.pdf";
  Prn.SetFileName(Out.string());
  bool Finished = false;
  Print->OnPrintStatus = [&](TObject*, TKlvPrintStatus S, int32_t Page, bool& Abort) {
    // Page 1 has gone through by now, so the abort hits a job that already has output to throw
    // away.
    if (S == pstPage && Page == 2) Abort = true;
    if (S == pstFinish) Finished = true;
  };
  Print->PrintAll();
  EXPECT_FALSE(Finished);
  EXPECT_FALSE(fs::exists(Out));
  // Counting directory entries also catches a partial file written under some other name than Out.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 0) << "no temporary file left";
  EXPECT_FALSE(Prn.GetPrinting());
  // The printer prints again afterwards.
  Print->OnPrintStatus = nullptr;
  // The same printer and file name are used again, so three pages show that the abort left no
  // state behind that would block or shorten the next job.
  Print->PrintAll();
  EXPECT_EQ(PdfPages(Out), 3);
}

TEST_F(KlvEditPrintPrinterTest, AJobOnASystemPrinterIsNamedAndAnAbortCancelsIt) {
  Spooler.printers.push_back(pr::PrinterInfo{"Office", true, pr::DefaultPaper()});
  // The fake spooler's list was changed behind the printer's back, so the printer has to read it
  // again before index 0 can be selected.
  Prn.Refresh();
  Prn.SetPrinterIndex(0);
  PagesOfLines(2);
  Print->SetTitle("index.html");
  Print->PrintAll();
  // The title set above is still "index.html", so the second job's name shows that the document
  // title takes precedence over it.
  Print->SetDocTitle("Job name");
  // Abort is assigned on every event: false at the start, true at the first page. The job has
  // therefore been opened and ends as Cancelled instead of being absent from the list.
  Print->OnPrintStatus = [&](TObject*, TKlvPrintStatus S, int32_t, bool& Abort) { Abort = S == pstPage; };
  Print->PrintAll();
  const auto Jobs = Spooler.Jobs();
  ASSERT_EQ(Jobs.size(), 2u);
  EXPECT_EQ(Jobs[0].title, "index.html");
  EXPECT_EQ(Jobs[0].state, pr::FakeSpooler::JobState::Printed);
  EXPECT_EQ(Jobs[1].title, "Job name");
  EXPECT_EQ(Jobs[1].state, pr::FakeSpooler::JobState::Cancelled);
}

TEST_F(KlvEditPrintPrinterTest, WithoutAPrinterOrFileThePrinterErrorComesThrough) {
  PagesOfLines(1);
  bool Started = false;
  Print->OnPrintStatus = [&](TObject*, TKlvPrintStatus S, int32_t, bool&) { Started |= S == pstStart; };
  // No file name is set and the fake spooler has no printers, so there is nowhere to print. The
  // exception has to come before the start event, and the printer must not be left in its printing
  // state.
  EXPECT_THROW(Print->PrintAll(), EPrinter);
  EXPECT_FALSE(Started);
  EXPECT_FALSE(Prn.GetPrinting());
  // The metrics are still those of the 300-dpi A4 page.
  TKlvEditPrinterInfo* Info = Print->GetPrinterInfo();
  Info->UpdatePrinter();
  // The paper width is the printable width plus both gutters: 2358 + 65 + 58 = 2481.
  EXPECT_EQ(Info->GetPhysicalWidth(), 2481);
  EXPECT_EQ(Info->GetPrintableHeight(), 3407);
  EXPECT_EQ(Info->GetLeftGutter(), 65);
  EXPECT_EQ(Info->GetRightGutter(), 58);
}

TEST_F(KlvEditPrintPrinterTest, SelectedOnlyWithoutASelectionPrintsNothing) {
  PagesOfLines(1);
  const fs::path Out = Dir / "nothing.pdf";
  Prn.SetFileName(Out.string());
  Print->SetSelectedOnly(true);
  bool Started = false;
  // Any status at all sets the flag, so the test demands complete silence and not just a missing
  // start event.
  Print->OnPrintStatus = [&](TObject*, TKlvPrintStatus S, int32_t, bool&) { Started = true; };
  Print->PrintAll();
  EXPECT_FALSE(Started);
  EXPECT_FALSE(fs::exists(Out));
}

TEST_F(KlvEditPrintPrinterTest, PageAndLineOffsetsReadBackFromThePdf) {
  TStringList L;
  L.Add(Cp1251("Русская строка"));
  for (int I = 2; I <= 70; ++I) L.Add("line " + std::to_string(I));
  Print->SetLines(&L);
  Print->GetHeader()->AddItem("Page $PAGENUM$ of $PAGECOUNT$", nullptr, taRightJustify, 1);
  Print->GetFooter()->AddItem("$TITLE$", nullptr, taLeftJustify, 1);
  Print->SetTitle("offsets.html");
  Print->SetPageOffset(10);
  Print->SetLineNumbers(true);
  Print->SetLineOffset(100);
  const fs::path Out = Dir / "offsets.pdf";
  Prn.SetFileName(Out.string());
  Print->PrintAll();
  // Reading the text back needs an external tool. Without it the test is skipped, though the
  // printing above has already run.
  const std::optional<std::string> Read = klv::testing::PdfText(Out.string(), Dir.string());
  if (!Read) GTEST_SKIP() << "pdftotext is not installed";
  const std::string& Text = *Read;
  EXPECT_NE(Text.find("Page 11 of 2"), std::string::npos) << Text;
  EXPECT_NE(Text.find("Page 12 of 2"), std::string::npos);
  EXPECT_NE(Text.find("101: Русская строка"), std::string::npos);
  EXPECT_NE(Text.find("170: line 70"), std::string::npos);
  EXPECT_NE(Text.find("offsets.html"), std::string::npos);
}

}  // namespace

// TPrinter over a fake spooler and over CUPS without a server: the printer list, the
// metrics of the selected printer, documents to files and to jobs, aborts and errors.
#include "classlib/Printers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/CodePages.h"
#include "platform/PdfTestTools.h"
#include "platform/Printing.h"
#include "platform/TestSupport.h"
#include "platform/win32_kernel.h"

namespace {

namespace pr = klv::platform::printing;
using klv::testing::TempFolder;

// Each test gets its own scratch folder and a fake spooler that stays installed for the test's
// life. Scope refers to Spooler, so it must be declared after it: members are destroyed in
// reverse, and the spooler has to outlive its installation.
class PrinterTest : public ::testing::Test {
 protected:
  // Sizes and margins are in hundredths of a millimetre, and the page metrics expected below
  // follow from them at 300 dpi. Letter is 21590 wide with 635 on each side, so (21590 - 1270) /
  // 2540 * 300 = 2400 pixels. The A4 printer has no margins, so its printable width is the
  // sheet's, 21000 / 2540 * 300 = 2480.
  PrinterTest() {
    Spooler.printers = {
        {"Office", true, pr::PaperFromMedia("na_letter_8.5x11in", 21590, 27940, 635, 635, 423, 423)},
        {"Лаборатория", false, pr::PaperFromMedia("iso_a4_210x297mm", 21000, 29700, 0, 0, 0, 0)},
    };
  }
  // Windows-1251 path of a file in the scratch folder.
  std::string FileName(const char* Utf8Name) const { return Cp1251(Dir.Path() + "/" + Utf8Name); }

  TempFolder Dir{"printers"};
  pr::FakeSpooler Spooler;
  pr::ScopedSpooler Scope{Spooler};
};

// Runs Call and gives the message of the EPrinter it raises, or a marker text when it raises
// nothing, so one comparison checks both that an error came and which one. An exception of another
// type passes through and fails the test.
template <class F>
std::string ErrorOf(F&& Call) {
  try {
    Call();
  } catch (const EPrinter& E) {
    return E.Message();
  }
  return "(no EPrinter)";
}

TEST_F(PrinterTest, ListHoldsTheSystemPrintersDefaultFirstThenThePdfFile) {
  TPrinter P;
  TStrings* List = P.GetPrinters();
  ASSERT_EQ(List->GetCount(), 3);
  EXPECT_EQ(List->Get(0), "Office");
  EXPECT_EQ(List->Get(1), Cp1251("Лаборатория"));
  EXPECT_EQ(List->Get(2), "PDF file");
  EXPECT_EQ(P.GetSystemPrinterCount(), 2);
  EXPECT_EQ(P.GetPdfFileIndex(), 2);
  EXPECT_EQ(P.GetPrinterIndex(), 0) << "the default printer is selected";

  struct Case {
    int32_t index;
    int32_t width, height, physWidth;
  };
  // Index -1 stands for the default printer, so the last row repeats the metrics of row 0. The
  // loop reuses one TPrinter, which shows that the device context follows each change of the
  // selection.
  const Case cases[] = {{0, 2400, 3200, 2550}, {1, 2480, 3508, 2480}, {2, 2358, 3407, 2481}, {-1, 2400, 3200, 2550}};
  for (const Case& C : cases) {
    SCOPED_TRACE(C.index);
    P.SetPrinterIndex(C.index);
    EXPECT_EQ(P.GetPageWidth(), C.width);
    EXPECT_EQ(P.GetPageHeight(), C.height);
    EXPECT_EQ(GetDeviceCaps(P.GetHandle(), PHYSICALWIDTH), C.physWidth);
    EXPECT_EQ(GetDeviceCaps(P.GetHandle(), LOGPIXELSY), 300);
  }
  EXPECT_EQ(ErrorOf([&] { P.SetPrinterIndex(3); }), SPrinterIndexError);
}

// In the Russian interface the file device is listed in Russian and still prints on the
// file device.
TEST_F(PrinterTest, InTheRussianInterfaceThePdfFileIsListedInRussian) {
  // Puts the language back even when an ASSERT leaves the test early; otherwise later tests that
  // look for "PDF file" would meet the Russian name.
  struct Restore {
    ~Restore() { klv::platform::SetInterfaceLanguage(0); }
  } R;
  klv::platform::SetInterfaceLanguage(0x0419);
  TPrinter P;
  ASSERT_EQ(P.GetPrinters()->GetCount(), 3);
  EXPECT_EQ(P.GetPrinters()->Get(P.GetPdfFileIndex()), Cp1251("PDF-файл"));
  P.SetPrinterIndex(P.GetPdfFileIndex());
  EXPECT_EQ(GetDeviceCaps(P.GetHandle(), HORZRES), 2358) << "the A4 sheet of the file device";
  // The path goes in as Windows-1251 and is looked up on disk in UTF-8 below, so the check also
  // covers the conversion of a Cyrillic file name.
  P.SetFileName(FileName("лист.pdf"));
  P.BeginDoc();
  P.EndDoc();
  EXPECT_TRUE(std::filesystem::exists(Dir.Path() + "/лист.pdf"));
}

TEST_F(PrinterTest, PrintsToAPdfFileWithTheCanvasAtThePrinterResolution) {
  TPrinter P;
  P.SetPrinterIndex(P.GetPdfFileIndex());
  P.SetTitle(Cp1251("Печать"));
  P.SetFileName(FileName("отчёт.pdf"));
  P.BeginDoc();
  EXPECT_TRUE(P.GetPrinting());
  EXPECT_EQ(P.GetPageNumber(), 1);
  // The canvas is fetched once and used on both pages: NewPage must keep the same canvas object
  // usable.
  TCanvas* C = P.GetCanvas();
  C->GetFont()->SetName("Courier New");
  C->GetFont()->SetSize(10);
  // 10 * 300 / 72 = 41.7, rounded to 42; the minus sign marks a character height rather than a
  // cell height. The width below fits it: a glyph of this fixed-pitch font takes 0.6 of 42, about
  // 25 pixels, and four make 100.
  EXPECT_EQ(C->GetFont()->GetHeight(), -42) << "10 points at 300 dpi";
  EXPECT_EQ(C->TextWidth("WWWW"), 100);
  C->TextOut(100, 100, "First page");
  C->GetBrush()->SetStyle(bsClear);
  P.NewPage();
  EXPECT_EQ(P.GetPageNumber(), 2);
  C->TextOut(100, 100, Cp1251("Вторая страница"));
  P.EndDoc();
  EXPECT_FALSE(P.GetPrinting());
  EXPECT_FALSE(P.GetAborted());
  EXPECT_EQ(P.GetPageNumber(), 0);

  const std::string Out = Dir.Path() + "/отчёт.pdf";
  ASSERT_TRUE(std::filesystem::exists(Out));
  std::optional<std::string> Text = klv::testing::PdfText(Out, Dir.Path());
  ASSERT_TRUE(Text);
  EXPECT_NE(Text->find("First page"), std::string::npos) << *Text;
  EXPECT_NE(Text->find("Вторая страница"), std::string::npos) << *Text;
  std::optional<std::string> Info = klv::testing::PdfInfo(Out, Dir.Path());
  ASSERT_TRUE(Info);
  // The newline in the pattern ends the number, so a count such as 20 does not match.
  EXPECT_TRUE(std::regex_search(*Info, std::regex("Pages: +2\n"))) << *Info;
  EXPECT_TRUE(std::regex_search(*Info, std::regex("Title: +Печать\n"))) << *Info;
  EXPECT_TRUE(Spooler.Jobs().empty()) << "a file never reaches the spooler";
}

TEST_F(PrinterTest, PrintsToThePrinterAsOneJobAndAbortCancelsIt) {
  TPrinter P;
  P.SetTitle(Cp1251("Документ index.html"));
  P.BeginDoc();
  P.GetCanvas()->TextOut(0, 0, "page one");
  P.NewPage();
  P.GetCanvas()->TextOut(0, 0, "page two");
  P.EndDoc();
  // Jobs is a snapshot, which is why it is read again after the second document. The title was set
  // in Windows-1251 and is expected in UTF-8.
  std::vector<pr::FakeSpooler::Job> Jobs = Spooler.Jobs();
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_EQ(Jobs[0].printer, "Office");
  EXPECT_EQ(Jobs[0].title, "Документ index.html");
  EXPECT_EQ(Jobs[0].state, pr::FakeSpooler::JobState::Printed);

  P.BeginDoc();
  P.GetCanvas()->TextOut(0, 0, "never printed");
  P.Abort();
  EXPECT_TRUE(P.GetAborted());
  EXPECT_FALSE(P.GetPrinting());
  Jobs = Spooler.Jobs();
  ASSERT_EQ(Jobs.size(), 2u);
  EXPECT_EQ(Jobs[1].state, pr::FakeSpooler::JobState::Cancelled);

  // To a file, an abort leaves no file at all.
  P.SetFileName(FileName("aborted.pdf"));
  P.BeginDoc();
  EXPECT_FALSE(P.GetAborted());
  P.GetCanvas()->TextOut(0, 0, "half");
  P.Abort();
  // Checks the whole folder and not just aborted.pdf, so a temporary file left behind would fail
  // the test too.
  EXPECT_TRUE(std::filesystem::is_empty(Dir.Path()));
  EXPECT_EQ(Spooler.Jobs().size(), 2u);
}

TEST_F(PrinterTest, StateErrorsAreThePrinterErrors) {
  TPrinter P;
  EXPECT_EQ(ErrorOf([&] { P.EndDoc(); }), SNotPrinting);
  EXPECT_EQ(ErrorOf([&] { P.NewPage(); }), SNotPrinting);
  EXPECT_EQ(ErrorOf([&] { P.Abort(); }), SNotPrinting);
  // The PDF file entry chosen beside system printers, without a file.
  P.SetPrinterIndex(P.GetPdfFileIndex());
  // With system printers in the list, the missing file name makes the selection invalid; without
  // any, the same call reports SNoDefaultPrinter, as the test without a server shows.
  EXPECT_EQ(ErrorOf([&] { P.BeginDoc(); }), SInvalidPrinter);
  EXPECT_FALSE(P.GetPrinting());
  P.SetPrinterIndex(0);
  P.BeginDoc();
  // The refused calls must leave the running document alone: the Abort after them still has a
  // document to cancel.
  EXPECT_EQ(ErrorOf([&] { P.BeginDoc(); }), SPrinting);
  EXPECT_EQ(ErrorOf([&] { P.SetPrinterIndex(1); }), SPrinting);
  P.Abort();
  // A file that cannot be made: the document does not start, no job is left open.
  P.SetFileName(FileName("no/such/folder.pdf"));
  EXPECT_NE(ErrorOf([&] { P.BeginDoc(); }), "(no EPrinter)");
  EXPECT_FALSE(P.GetPrinting());
  // Also covers the job aborted above. The loop does not depend on whether the failed start made a
  // job, only on none being left open.
  for (const pr::FakeSpooler::Job& J : Spooler.Jobs()) EXPECT_EQ(J.state, pr::FakeSpooler::JobState::Cancelled);
}

// The inner block ends the printer's life in the middle of a document, so the job's state is
// checked after the destructor has run.
TEST_F(PrinterTest, FreedWhilePrintingCancelsTheJob) {
  {
    TPrinter P;
    P.BeginDoc();
    P.GetCanvas()->TextOut(0, 0, "cut short");
  }
  ASSERT_EQ(Spooler.Jobs().size(), 1u);
  EXPECT_EQ(Spooler.Jobs()[0].state, pr::FakeSpooler::JobState::Cancelled);
}

// A plain TEST, because the PrinterTest fixture would install its fake spooler and there would be
// printers again.
TEST(PrinterWithoutServer, OffersThePdfFileWithTheA4MetricsAndRefusesToPrintWithoutAFile) {
  TempFolder Dir("printers-none");
  // libcups pointed at a socket nobody listens on: a system without printers.
  pr::SetCupsServer(Dir.Path() + "/no-cups.sock");
  struct Restore {
    ~Restore() { pr::SetCupsServer(""); }
  } Restore;
  // Declared after Restore, so the spooler is uninstalled first and the server setting is reset
  // after it.
  pr::ScopedSpooler Cups(pr::CupsSpooler());

  TPrinter P;
  ASSERT_EQ(P.GetPrinters()->GetCount(), 1);
  EXPECT_EQ(P.GetPrinters()->Get(0), "PDF file");
  EXPECT_EQ(P.GetSystemPrinterCount(), 0);
  EXPECT_EQ(P.GetPrinterIndex(), 0);
  HDC DC = P.GetHandle();
  struct Cap {
    int index, value;
  };
  // The printable area lies inside the sheet: 65 + 2358 = 2423 of 2481 pixels across and 50 + 3407
  // = 3457 of 3507 down.
  const Cap caps[] = {{PHYSICALWIDTH, 2481}, {PHYSICALHEIGHT, 3507}, {HORZRES, 2358},   {VERTRES, 3407},
                      {PHYSICALOFFSETX, 65}, {PHYSICALOFFSETY, 50},  {LOGPIXELSX, 300}, {LOGPIXELSY, 300}};
  for (const Cap& C : caps) EXPECT_EQ(GetDeviceCaps(DC, C.index), C.value) << C.index;
  EXPECT_EQ(P.GetPageWidth(), 2358);
  EXPECT_EQ(P.GetPageHeight(), 3407);

  EXPECT_EQ(ErrorOf([&] { P.BeginDoc(); }), SNoDefaultPrinter);
  EXPECT_FALSE(P.GetPrinting());
  // The refused BeginDoc leaves the object usable: with a file name set, the same printer
  // completes a document.
  P.SetFileName(Cp1251(Dir.Path() + "/still.pdf"));
  P.BeginDoc();
  P.GetCanvas()->TextOut(0, 0, "still");
  P.EndDoc();
  EXPECT_TRUE(std::filesystem::exists(Dir.Path() + "/still.pdf"));
}

// Old is null when no printer had been made yet. Handing it back then leaves the program without
// one, and the last Printer() call has to make it. Raw serves only for comparing; the object
// itself is owned by Mine, then by the program, then by Back.
TEST(PrinterGlobal, SetPrinterReplacesTheProgramsPrinter) {
  auto Mine = std::make_unique<TPrinter>();
  TPrinter* Raw = Mine.get();
  std::unique_ptr<TPrinter> Old = SetPrinter(std::move(Mine));
  EXPECT_EQ(Printer(), Raw);
  std::unique_ptr<TPrinter> Back = SetPrinter(std::move(Old));
  EXPECT_EQ(Back.get(), Raw);
  EXPECT_NE(Printer(), nullptr) << "made on first use";
}

}  // namespace

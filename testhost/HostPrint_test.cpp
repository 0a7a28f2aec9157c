// The host's printing: the header and footer every page gets, the PDF written beside the
// document, an untitled document refused, and the preview window's status line.
#include "testhost/HostPrint.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/parts/AppTestUtil.h"
#include "testhost/demo_form.h"
#include "classlib/Printers.h"
#include "classlib/SysUtils.h"
#include "platform/Printing.h"
#include "platform/user_testing.h"
#include "platform/win32.h"

namespace {

namespace fs = std::filesystem;
namespace pr = klv::platform::printing;
namespace test = klv::platform::test;
using klv::app::TfmDemo;

using klv::app::testutil::Pump;

// Runs the demo form's printing against a fake spooler and a scratch directory. The tests take the
// print object from Form->GetHostPrint(). Those on the header and on the preview call Prepare
// themselves, while the two PDF tests go straight to PrintToPdf. SetUp builds a fresh form for
// each test, and TearDown frees it before the thread's windows are reset and the directory
// removed.
class HostPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the name, so the directory is emptied before use.
    Dir = fs::temp_directory_path() / ("klv-hostprint-" + std::to_string(::getpid()));
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Form = new TfmDemo(nullptr);
  }
  void TearDown() override {
    // Drops the answer a test may have installed, so that it does not carry over into the next
    // test.
    test::SetMessageBoxAnswer(nullptr);
    TObject::Free(Form);
    test::ResetThreadWindows();
    Pump();
    fs::remove_all(Dir);
  }
  std::string Fixture(const std::string& Name, const std::string& Text) {
    const fs::path P = Dir / Name;
    std::ofstream(P, std::ios::binary) << Text;
    return P.string();
  }
  pr::FakeSpooler Spooler;
  // Declared after Spooler, so it is built from a finished object and destroyed before it.
  pr::ScopedSpooler Installed{Spooler};
  fs::path Dir;
  TfmDemo* Form = nullptr;
};

TEST_F(HostPrintTest, EveryPageGetsTheNameDateAndTimeAboveAndTheProgramAndPageBelow) {
  const std::string Short = Fixture("page.html", "<p>x</p>\n");
  ASSERT_TRUE(Form->OpenDocument(Short));
  klv::app::THostPrint* HP = Form->GetHostPrint();
  HP->Prepare(Form->View, Short);
  THeader* H = HP->GetPrint()->GetHeader();
  TFooter* F = HP->GetPrint()->GetFooter();
  ASSERT_EQ(H->Count(), 2);
  ASSERT_EQ(F->Count(), 2);
  // The temporary directory's length varies by machine, so the expected text is chosen here:
  // /tmp/klv-hostprint-4321/page.html has 33 characters and is shown whole.
  EXPECT_EQ(H->Get(0)->GetText(), Short.size() < 50 ? Short : std::string("page.html"));
  EXPECT_EQ(H->Get(0)->GetAlignment(), taLeftJustify);
  EXPECT_EQ(H->Get(1)->GetText(), "$DATE$ $TIME$");
  EXPECT_EQ(H->Get(1)->GetAlignment(), taRightJustify);
  EXPECT_EQ(F->Get(0)->GetText(), "Kelvora");
  EXPECT_EQ(F->Get(1)->GetText(), Cp1251("Страница $PAGENUM$ из $PAGECOUNT$"));
  EXPECT_EQ(F->Get(1)->GetLineNumber(), 1);
  EXPECT_EQ(H->Get(0)->GetFont()->GetName(), Form->View->GetFont()->GetName());
  // A key of 50 characters or more is named by the file's name.
  HP->Prepare(Form->View, "/" + std::string(60, 'd') + "/long.html");
  // The key has 1 + 60 + 10 = 71 characters. H still points at the same header and item 0 holds
  // the new text, so a second Prepare must replace the items, not append to them.
  EXPECT_EQ(H->Get(0)->GetText(), "long.html");
  HP->Prepare(Form->View, "/short/name.html");
  EXPECT_EQ(H->Get(0)->GetText(), "/short/name.html");
}

TEST_F(HostPrintTest, PrintToPdfWritesTheDocumentBesideItsFile) {
  std::string Text;
  for (int I = 1; I <= 130; ++I) Text += "Line " + std::to_string(I) + Cp1251(" строка") + "\n";
  const std::string Doc = Fixture("doc.txt", Text);
  ASSERT_TRUE(Form->OpenDocument(Doc));
  const std::string Pdf = Form->GetHostPrint()->PrintToPdf();
  EXPECT_EQ(Pdf, Doc + ".pdf");
  std::ifstream In(Pdf, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  EXPECT_EQ(S.str().substr(0, 5), "%PDF-");
  // With no wrapped lines, 130 lines fill three pages only if a page holds 44 to 64 of them; a
  // font or margin change can alter the count.
  EXPECT_EQ(Form->GetHostPrint()->GetPrint()->GetPageCount(), 3);
  // The program's printer is left as it was: no file name.
  EXPECT_EQ(Printer()->GetFileName(), "");
}

TEST_F(HostPrintTest, AnUntitledDocumentIsNotPrinted) {
  Form->NewDocument("text");
  // The lambda captures nothing, so it can write to Told only because Told is static.
  static std::string Told;
  test::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
    Told = Text;
    return IDOK;
  });
  EXPECT_EQ(Form->GetHostPrint()->PrintToPdf(), "");
  EXPECT_NE(Told.find(Cp1251("не связан с файлом")), std::string::npos) << Told;
  // No fixture was written in this test, so a single file here would mean that a PDF was made.
  EXPECT_TRUE(fs::is_empty(Dir));
}

TEST_F(HostPrintTest, ThePreviewWindowShowsPageNOfM) {
  std::string Text;
  for (int I = 1; I <= 130; ++I) Text += "Line " + std::to_string(I) + "\n";
  ASSERT_TRUE(Form->OpenDocument(Fixture("pages.txt", Text)));
  klv::app::THostPrint* HP = Form->GetHostPrint();
  HP->Prepare(Form->View, "pages.txt");
  auto* Preview = new klv::app::TfmPreview(Form);
  Preview->KlvEditPrintPreview->SetKlvEditPrint(HP->GetPrint());
  Preview->Show();
  Pump();
  Preview->KlvEditPrintPreview->UpdatePreview();
  EXPECT_EQ(Preview->pnStatus->GetCaption(), " " + Cp1251("Страница 1 из 3"));
  // Goes from page 1 to 2 unchecked; btLast then reaches 3, and btPrevious returns to 2.
  Preview->btNext->Click();
  Preview->btLast->Click();
  EXPECT_EQ(Preview->pnStatus->GetCaption(), " " + Cp1251("Страница 3 из 3"));
  Preview->btPrevious->Click();
  EXPECT_EQ(Preview->pnStatus->GetCaption(), " " + Cp1251("Страница 2 из 3"));
  Preview->btFirst->Click();
  EXPECT_EQ(Preview->KlvEditPrintPreview->GetPageNumber(), 1);
  // No leading space here: the space in the panel's caption is not part of PreviewStatusText's
  // result.
  EXPECT_EQ(klv::app::PreviewStatusText(4, 12), Cp1251("Страница 4 из 12"));
}

}  // namespace

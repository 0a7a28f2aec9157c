// Printing in the main window: the four commands in the File menu, the page setup read
// at start and written at close, the header and footer of the pages, printing into a PDF
// file and onto a printer of a fake spooler, the preview window's pages and status, and
// the message when the printer list offers nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <memory>

#include "app/parts/HostStatusBar.h"
#include "app/services/PreviewEngineFake.h"
#include "app/main/uDocsTestUtil.h"
#include "app/dialogs/uPageSetup.h"
#include "app/dialogs/uPreview.h"
#include "app/dialogs/uPrintDialog.h"
#include "bars/kdBar.h"
#include "bars/kdBarItems.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdStatusBar.h"
#include "classlib/Printers.h"
#include "classlib/SafeSave.h"
#include "editor/KlvEditPrint.h"
#include "editor/KlvEditPrintPreview.h"
#include "platform/PdfTestTools.h"
#include "platform/Printing.h"
#include "platform/win32_registry.h"

using namespace klv::app::testutil;
using klv::classlib::testutil::IdleScript;
namespace pr = klv::platform::printing;

namespace {

// Fixture for a main window whose printer object sees one fake system printer, "Office", at index
// 0; the PDF device is found through GetPdfFileIndex(). The commands open modal dialogs and return
// only once these are closed, so a test queues an IdleScript that works the dialog first and
// executes the command after it.
class PrintMainTest : public DocsTest {
 protected:
  // The order matters: the spooler's list is filled before a TPrinter is made over it, and that
  // printer is in place before the base class sets up, so Main is never used with the machine's
  // real printers.
  void SetUp() override {
    Spooler.printers = {{"Office", true, pr::DefaultPaper()}};
    // A printer object that lists the fake spooler's printers.
    Saved = SetPrinter(std::make_unique<TPrinter>());
    DocsTest::SetUp();
    // The documents' font as the program sets it: Courier New, 10 points.
    Main->AppOptions = DefaultAppOptions();
  }
  // Undone in reverse: the base class is torn down while the fake printer still stands, and only
  // then does the earlier printer object go back.
  void TearDown() override {
    DocsTest::TearDown();
    SetPrinter(std::move(Saved));
  }
  // Gives null both when no component has this name and when it has one of another class. Tests
  // also use it after a command to see that the form is gone.
  template <class T>
  T* Find(const char* Name) const {
    return dynamic_cast<T*>(Main->FindComponent(Name));
  }
  // A document of Lines numbered lines, active.
  TfmEditor* OpenLines(const std::string& Name, int Lines) {
    std::string Text;
    for (int I = 1; I <= Lines; ++I) Text += "line " + std::to_string(I) + "\n";
    return Main->OpenDocument(false, Make(Name, Text), 0, true, "");
  }
  // The print command with the dialog set by Choose, then OK.
  void PrintWith(const std::function<void(TfmPrint*)>& Choose) {
    // Queued before Execute below, which comes back only when the dialog has closed; the step runs
    // inside the dialog's own message loop. A failed ASSERT leaves this lambda only, not the test
    // that called PrintWith.
    IdleScript Script({[&] {
      TfmPrint* D = Find<TfmPrint>("fmPrint");
      ASSERT_NE(D, nullptr);
      EXPECT_EQ(::GetFocus(), D->cbPrinter->Handle()) << "the keys go to the printer first";
      Choose(D);
      D->btClose->Click();
    }});
    Main->kdPrint->Execute();
  }
  // File is a native path. A file that cannot be read gives "(no text)", so the searches in it
  // fail and the failure message shows why.
  std::string PdfText(const std::string& File) {
    return klv::testing::PdfText(File, FFolder.Path()).value_or("(no text)");
  }
  pr::FakeSpooler Spooler;
  // Holds a reference to Spooler, so it must be declared after it: members are destroyed in
  // reverse, and the fake is uninstalled before it goes away.
  pr::ScopedSpooler Installed{Spooler};
  // The printer object that stood before SetUp, owned here until TearDown hands it back.
  std::unique_ptr<TPrinter> Saved;
};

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
  // One entry for each link in menu order, so that neighbours in this vector are neighbours in the
  // menu.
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
  // Four entries must remain from At on, itself included, before the three after it are read: with
  // At four places from the end, At + 4 is exactly end().
  ASSERT_LE(At + 4, InMenu.end());
  EXPECT_EQ(*(At - 1), Main->kdLoadWG);
  EXPECT_EQ(*(At + 1), Main->kdPageSetup);
  EXPECT_EQ(*(At + 2), Main->kdPrint);
  EXPECT_EQ(*(At + 3), Main->kdPreview);
}

// Three stages that build on each other: the defaults with no key, a full round trip through the
// key, then the same key with one value damaged, one changed and one deleted.
TEST_F(PrintMainTest, ThePageSetupStartsFromItsDefaultsAndComesBackFromTheKey) {
  // No key: the printer object's initial settings.
  EXPECT_EQ(Main->GetPageSetup(), TPageSetupValues{});
  TKlvEditPrint* P = Main->KlvEditPrint;
  EXPECT_EQ(P->GetMargins()->GetLeft(), 25);
  EXPECT_EQ(P->GetMargins()->GetRight(), 15);
  // The header and footer margins are not among the values SetPageSetup hands over, so these two
  // are the printer object's own.
  EXPECT_EQ(P->GetMargins()->GetHeader(), 15);
  EXPECT_EQ(P->GetMargins()->GetFooter(), 15);
  EXPECT_TRUE(P->GetColors() && P->GetHighlight());
  EXPECT_TRUE(P->GetWrap()) << "long lines wrap: nothing is cut at the right margin";
  EXPECT_FALSE(P->GetLineNumbers() || P->GetLineNumbersInMargin());
  EXPECT_TRUE(Main->Colontituls);

  TPageSetupValues Mine{10, 11, 12, 13, 4, true, true, false, false, true, false};
  Main->SetPageSetup(Mine);
  Main->SaveSettings();
  // The window still holds Mine after saving. Putting the defaults back makes sure that the
  // equality below can come only from what was read from the key.
  Main->SetPageSetup(TPageSetupValues{});
  Main->LoadPageSetup();
  EXPECT_EQ(Main->GetPageSetup(), Mine);
  EXPECT_TRUE(Shown.empty());

  // A damaged value is said and leaves its setting; the others are taken.
  HKEY Key = nullptr;
  // The key exists because SaveSettings above wrote it; opening does not create it.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kPageSetupKey, 0, KEY_ALL_ACCESS, &Key), ERROR_SUCCESS);
  // Text where a number is expected, which makes the value a rejected one. The 4 bytes are "abc"
  // with its closing null.
  RegSetValueEx(Key, "Left", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4);
  const DWORD Top = 30;
  RegSetValueEx(Key, "Top", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Top), sizeof(Top));
  RegDeleteValue(Key, "Wrap");
  RegCloseKey(Key);
  // LoadPageSetup starts from the window's current values and keeps them where the key gives
  // nothing usable. With the defaults set first, the rejected Left falls back to 25; without this
  // line it would stay at Mine's 10.
  Main->SetPageSetup(TPageSetupValues{});
  Main->LoadPageSetup();
  TPageSetupValues Expected = Mine;
  Expected.Left = 25, Expected.Top = 30, Expected.Wrap = true;  // missing: the setting before the load
  EXPECT_EQ(Main->GetPageSetup(), Expected);
  // One message for the whole load: LoadPageSetup joins the rejected names into a single text.
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("Left"), std::string::npos) << Shown[0];
}

TEST_F(PrintMainTest, TheHeaderNamesTheDocumentByItsKeyOrItsFileName) {
  // The first case needs this name, folder included, to stay under 50 bytes, as the header takes a
  // key whole only below that limit: 49 is shown whole, 50 already goes by the display name.
  const std::string Short = Make("a.txt");
  // The 60 letters of the folder alone pass the limit, wherever the test folder lies.
  const std::string Long = Make(std::string(60, 'd') + "/b.txt");
  ASSERT_GE(Long.size(), 50u);
  const struct {
    const char* Name;
    std::string File;  // empty: an untitled document; "-": no window
    bool Colontituls;
    std::string HeaderLeft;  // empty: no items at all
  } Cases[] = {
      {"a short key whole", Short, true, Short},          {"a key of 50 or more by its file name", Long, true, "b.txt"},
      {"an untitled one by its caption", "", true, U(1)}, {"with Colontituls off nothing", Short, false, ""},
      {"without a window nothing", "-", true, ""},
  };
  for (const auto& C : Cases) {
    Reset();
    TfmEditor* E = nullptr;
    if (C.File != "-") E = Main->OpenDocument(false, C.File, C.File.empty() ? 1 : 0, true, "");
    // Set after the document is opened and before the call below, which reads it to decide whether
    // any items are added.
    Main->Colontituls = C.Colontituls;
    Main->SetUpPrintHeaderFooter(E);
    THeader* H = Main->KlvEditPrint->GetHeader();
    TFooter* F = Main->KlvEditPrint->GetFooter();
    // The cases before these two did add items, so a count of zero also shows that
    // SetUpPrintHeaderFooter clears the old ones before it returns early.
    if (C.HeaderLeft.empty()) {
      EXPECT_EQ(H->Count() + F->Count(), 0) << C.Name;
      continue;
    }
    ASSERT_EQ(H->Count(), 2) << C.Name;
    ASSERT_EQ(F->Count(), 2) << C.Name;
    const struct {
      THeaderFooterItem* Item;
      std::string Text;
      TAlignment Alignment;
    } Items[] = {{H->Get(0), C.HeaderLeft, taLeftJustify},
                 {H->Get(1), "$DATE$ $TIME$", taRightJustify},
                 {F->Get(0), "Kelvora", taLeftJustify},
                 {F->Get(1), Cp1251("Страница $PAGENUM$ из $PAGECOUNT$"), taRightJustify}};
    for (const auto& I : Items) {
      EXPECT_EQ(I.Item->GetText(), I.Text) << C.Name;
      EXPECT_EQ(I.Item->GetAlignment(), I.Alignment) << C.Name;
      EXPECT_EQ(I.Item->GetLineNumber(), 1) << C.Name;
      EXPECT_EQ(I.Item->GetFont()->GetName(), E->seEditor->GetFont()->GetName()) << C.Name;
    }
  }
}

TEST_F(PrintMainTest, PrintingIntoAPdfFileWritesThePagesWithOrWithoutHeaderAndFooter) {
  OpenLines("doc.txt", 3);
  const struct {
    const char* Name;
    bool Colontituls;
    bool Framed;  // "Kelvora" and the page number on the page
  } Cases[] = {{"with header and footer", true, true}, {"without them", false, false}};
  for (const auto& C : Cases) {
    // Changing the flag between prints is enough: PreparePrint builds the header and footer anew
    // for each print.
    Main->Colontituls = C.Colontituls;
    const std::string Out = D() + C.Name + ".pdf";
    PrintWith([&](TfmPrint* P) {
      P->cbPrinter->SetItemIndex(Printer()->GetPdfFileIndex());
      P->edFileName->SetText(Out);
    });
    // The dialog takes the name as the interface spells it, while the file on disk is found under
    // its native path.
    const std::string Text = PdfText(*klv::platform::NativePath(Out));
    EXPECT_NE(Text.find("line 3"), std::string::npos) << C.Name << ": " << Text;
    EXPECT_EQ(Text.find("Kelvora") != std::string::npos, C.Framed) << C.Name << ": " << Text;
    // Compared without Cp1251, unlike the item texts in the header test, since this is text taken
    // back out of the PDF. Three lines fit on one page, so both placeholders become 1.
    EXPECT_EQ(Text.find("Страница 1 из 1") != std::string::npos, C.Framed) << C.Name << ": " << Text;
  }
  EXPECT_TRUE(Spooler.Jobs().empty()) << "a PDF file never reaches the spooler";
  EXPECT_TRUE(Shown.empty());
}

// A line longer than the page is printed whole by default, wrapped onto the next rows;
// with wrapping turned off in the page setup it is cut at the margin.
TEST_F(PrintMainTest, ALongLineIsPrintedWholeUnlessWrappingIsTurnedOff) {
  // The line has 282 characters: 5 for "start", 60 for word0 to word9, 210 for word10 to word39
  // and 7 for " theend", spaces counted. "start" is printed in either case; "theend" lies past the
  // right margin and appears only when the line wraps.
  std::string Long = "start";
  for (int I = 0; I < 40; ++I) Long += " word" + std::to_string(I);
  Long += " theend\n";
  Main->OpenDocument(false, Make("long.txt", Long), 0, true, "");
  const struct {
    const char* Name;
    bool Wrap;
  } Cases[] = {{"the default", true}, {"wrapping off", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The default case must come first, because the change made here stays in the window's page
    // setup.
    if (!C.Wrap) {
      TPageSetupValues V = Main->GetPageSetup();
      V.Wrap = false;
      Main->SetPageSetup(V);
    }
    const std::string Out = D() + C.Name + ".pdf";
    PrintWith([&](TfmPrint* P) {
      P->cbPrinter->SetItemIndex(Printer()->GetPdfFileIndex());
      P->edFileName->SetText(Out);
    });
    const std::string Text = PdfText(*klv::platform::NativePath(Out));
    EXPECT_NE(Text.find("start"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("theend") != std::string::npos, C.Wrap) << Text;
  }
}

// While a document shows its preview page, both commands go to the browser: the printer or
// the PDF file chosen (as a native path), or a preview into a temporary PDF file.
TEST_F(PrintMainTest, OnThePreviewPageBothCommandsPrintTheBrowsersPage) {
  klv::app::testutil::TPreviewEngineFake Fake;
  klv::app::testutil::TPreviewEngineScope Scope{Fake};
  TfmEditor* E = OpenLines("page.html", 3);
  E->TabSetChange(1);
  Fake.Deliver();
  // Both commands choose their way by ActivePage() == 1; on any other page they would print the
  // document's text through the printer object.
  ASSERT_EQ(E->ActivePage(), 1);
  const std::string Out = D() + "Страница.pdf";
  PrintWith([&](TfmPrint* P) {
    P->cbPrinter->SetItemIndex(Printer()->GetPdfFileIndex());
    P->edFileName->SetText(Out);
  });
  Fake.Deliver();
  // The print before left the PDF device selected, so the printer has to be chosen again. Index 0
  // reaches the browser as the name "Office".
  PrintWith([&](TfmPrint* P) { P->cbPrinter->SetItemIndex(0); });
  Fake.Deliver();
  Fake.PrintOk = false;  // the preview's file is then never opened outside
  Main->kdPreview->Execute();
  Fake.Deliver();
  const auto Prints = Fake.CallsOf("Print");
  // In the order of the commands: the PDF file, the printer, the preview. Text holds the target
  // and Extra tells a preview from a print.
  ASSERT_EQ(Prints.size(), 3u);
  EXPECT_EQ(Prints[0].Text, *klv::platform::NativePath(Out));
  EXPECT_EQ(Prints[0].Extra, "");
  EXPECT_EQ(Prints[1].Text, "Office");
  EXPECT_EQ(Prints[2].Extra, "preview");
  // rfind with position 0 can match only at the very start, so this checks that the path begins
  // with the cache folder.
  EXPECT_EQ(Prints[2].Text.rfind(klv::classlib::UserCacheFolder(), 0), 0u) << Prints[2].Text;
  EXPECT_TRUE(Spooler.Jobs().empty()) << "the document's own text was not printed";
  EXPECT_EQ(Find<TfmPreview>("fmPreview"), nullptr);
  // Back to the text page while the fake engine is still installed; Scope and Fake end with the
  // test.
  E->TabSetChange(0);
}

TEST_F(PrintMainTest, PrintingOnAPrinterSendsOneJobWithTheCopiesAndPagesChosen) {
  TfmEditor* E = OpenLines("long.txt", 400);
  PrintWith([](TfmPrint* P) {
    P->cbPrinter->SetItemIndex(0);
    P->edCopies->SetText("2");
    P->rbPages->SetChecked(true);
    P->edFromPage->SetText("2");
    P->edToPage->SetText("3");
  });
  const auto Jobs = Spooler.Jobs();
  // Two copies are still one job: the repeated pages are inside its PDF.
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_EQ(Jobs[0].printer, "Office");
  EXPECT_EQ(Jobs[0].state, pr::FakeSpooler::JobState::Printed);
  EXPECT_EQ(Jobs[0].title, E->GetCaption());
  const std::string Pdf = FFolder.Path() + "/job.pdf";
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before PdfInfo reads it.
  std::ofstream(Pdf, std::ios::binary) << Jobs[0].pdf;
  const std::string Info = klv::testing::PdfInfo(Pdf, FFolder.Path()).value_or("");
  const size_t At = Info.find("Pages:");
  ASSERT_NE(At, std::string::npos) << Info;
  // "Pages:" is 6 characters long and stoi skips the blanks after it. Pages 2 to 3 are two pages,
  // and two copies make 4.
  EXPECT_EQ(std::stoi(Info.substr(At + 6)), 4) << "pages 2 and 3, twice";
  EXPECT_EQ(Printer()->GetPrinterIndex(), 0) << "the printer chosen stays selected";
}

TEST_F(PrintMainTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft) {
  OpenLines("doc.txt", 3);
  // The folder is deliberately not created, so the write fails on the path.
  const std::string Out = D() + "missing-folder/out.pdf";
  PrintWith([&](TfmPrint* P) {
    P->cbPrinter->SetItemIndex(Printer()->GetPdfFileIndex());
    P->edFileName->SetText(Out);
  });
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].rfind(Cp1251("Не удалось напечатать документ!"), 0), 0u) << Shown[0];
  // The cause is the missing folder, in the interface's Russian.
  EXPECT_NE(Shown[0].find(Cp1251("Системе не удается найти указанный путь.")), std::string::npos) << Shown[0];
  EXPECT_FALSE(std::filesystem::exists(Dir / "missing-folder"));
  // PrintPages clears the name through a scope guard, which also runs on the way out after a
  // failed print.
  EXPECT_EQ(Printer()->GetFileName(), "") << "the next print does not go into that file";
}

TEST_F(PrintMainTest, ThePrintDialogRefusesWhatCannotPrint) {
  OpenLines("doc.txt", 3);
  // Each case spoils one thing in a fresh dialog: a name of a single space counts as none, 0
  // copies is below the least allowed, and 3 to 2 runs backwards.
  const struct {
    const char* Name;
    std::function<void(TfmPrint*)> Set;
    const char* Said;
  } Cases[] = {
      {"a PDF file without a name",
       [](TfmPrint* P) { P->cbPrinter->SetItemIndex(Printer()->GetPdfFileIndex()), P->edFileName->SetText(" "); },
       "Укажите имя файла PDF!"},
      {"no copies", [](TfmPrint* P) { P->edCopies->SetText("0"); }, "Число копий должно быть не меньше 1!"},
      {"pages backwards",
       [](TfmPrint* P) { P->rbPages->SetChecked(true), P->edFromPage->SetText("3"), P->edToPage->SetText("2"); },
       "Неверно указаны страницы!"},
  };
  for (const auto& C : Cases) {
    // Emptied for each case, because the whole list is compared below: exactly one message, and
    // the right one.
    Shown.clear();
    bool StayedOpen = false;
    IdleScript Script({[&] {
                         TfmPrint* P = Find<TfmPrint>("fmPrint");
                         ASSERT_NE(P, nullptr);
                         C.Set(P);
                         P->btClose->Click();
                       },
                       [&] {
                         // Looked up again and not kept from the first step, since the dialog
                         // would be gone if OK had closed it. Cancel then ends the modal loop,
                         // without which Execute would not return.
                         TfmPrint* P = Find<TfmPrint>("fmPrint");
                         StayedOpen = P && P->GetVisible();
                         if (P) P->btCancel->Click();
                       }});
    Main->kdPrint->Execute();
    EXPECT_TRUE(StayedOpen) << C.Name;
    EXPECT_EQ(Shown, std::vector<std::string>{Cp1251(C.Said)}) << C.Name;
  }
  EXPECT_TRUE(Spooler.Jobs().empty());
}

TEST_F(PrintMainTest, ThePreviewShowsThePagesAndTheStatusAndPagesThroughThem) {
  OpenLines("long.txt", 400);
  std::vector<std::string> Status;
  std::string PrintHint;
  TWindowState State = wsNormal;
  bool StylesTaken = false;
  std::vector<int32_t> Zooms;
  // Notes the page text of the status bar's first panel; called after each click, it records the
  // path through the pages.
  auto Page = [&] { Status.push_back(Main->PreviewWindow->kdStatusBarPrint->GetPanels()->GetItem(0)->GetText()); };
  IdleScript Script({[&] {
    // PreviewWindow is set only while the preview's ShowModal runs, so it can be used in the
    // script but is null again after Execute.
    TfmPreview* P = Main->PreviewWindow;
    ASSERT_NE(P, nullptr);
    State = P->GetWindowState();
    PrintHint = P->kdPrint->GetHint();
    StylesTaken = P->kdBarManager_Printer->GetStyle() == Main->kdBarManager->GetStyle() &&
                  P->kdStatusBarPrint->GetPaintStyleProperty() == Main->kdStatusBar->GetPaintStyleProperty();
    for (TkdBarButton* B : P->ZoomItems) Zooms.push_back(B->GetTag());
    Page();
    P->kdNext->Click(), Page();
    P->kdLast->Click(), Page();
    P->kdNext->Click(), Page();
    P->kdPrevious->Click(), Page();
    P->kdFirst->Click(), Page();
    P->kdPrevious->Click(), Page();
    P->kdClose->Click();
  }});
  Main->kdPreview->Execute();
  const int32_t Count = Main->KlvEditPrint->GetPageCount();
  // With fewer than three pages, the second page would already be the last and the clicks could
  // not be told apart.
  ASSERT_GE(Count, 3);
  auto Of = [&](int N) { return Cp1251("Страница ") + std::to_string(N) + Cp1251(" из ") + std::to_string(Count); };
  // With 8 pages the clicks give 1, 2, 8, 8, 7, 1, 1: next on the last page and previous on the
  // first stay where they are.
  EXPECT_EQ(Status, (std::vector<std::string>{Of(1), Of(2), Of(Count), Of(Count), Of(Count - 1), Of(1), Of(1)}));
  EXPECT_EQ(PrintHint, Cp1251("Печатать на (Office)"));
  EXPECT_EQ(State, wsMaximized);
  EXPECT_TRUE(StylesTaken);
  // The negative tags are modes, whole page and then page width; the others are percentages.
  EXPECT_EQ(Zooms, (std::vector<int32_t>{-1, -2, 25, 50, 75, 100, 200, 300, 400}));
  EXPECT_EQ(Main->PreviewWindow, nullptr) << "freed when closed";
  EXPECT_EQ(Find<TfmPreview>("fmPreview"), nullptr);
}

// The preview pages with the keys as with its toolbar, wherever the focus stands in it, and
// Esc closes it.
TEST_F(PrintMainTest, ThePreviewsPageKeysPageThroughItAndEscClosesIt) {
  OpenLines("long.txt", 400);
  // The last page is written as 0, because the number of pages is known only once the document is
  // laid out.
  const struct {
    const char* Name;
    UINT Key;
    int32_t Page;  // 0: the last
  } Keys[] = {{"PgDn", VK_NEXT, 2},
              {"PgDn again", VK_NEXT, 3},
              {"PgUp", VK_PRIOR, 2},
              {"End", VK_END, 0},
              {"PgDn on the last", VK_NEXT, 0},
              {"Home", VK_HOME, 1},
              {"PgUp on the first", VK_PRIOR, 1}};
  std::vector<int32_t> Pages, Want;
  bool OpenAfterEsc = false;
  std::vector<std::function<void()>> Steps;
  // The first step only records the page the preview opens on, matched by the 1 put first into
  // Want.
  Steps.push_back([&] {
    ASSERT_NE(Main->PreviewWindow, nullptr);
    Pages.push_back(Main->PreviewWindow->KlvEditPrintPreview->GetPageNumber());
  });
  for (const auto& K : Keys)
    Steps.push_back([&, Key = K.Key] {
      // If a key closed the preview by mistake, Pages stays shorter than Want and the comparison
      // fails, instead of a null pointer being followed.
      if (!Main->PreviewWindow) return;
      pt::KeyPress(Key);
      // The key must be handled before the page number is read, or the page before it would be
      // recorded.
      pt::PumpMessages();
      Pages.push_back(Main->PreviewWindow->KlvEditPrintPreview->GetPageNumber());
    });
  Steps.push_back([&] {
    if (Main->PreviewWindow) pt::KeyPress(VK_ESCAPE);
  });
  Steps.push_back([&] {
    // Closed by Esc, this step runs back in the main window's loop.
    OpenAfterEsc = Main->PreviewWindow != nullptr;
    // Closes a preview that Esc left open, so that a failure is reported and the test does not
    // hang in the modal loop.
    if (OpenAfterEsc) Main->PreviewWindow->kdClose->Click();
  });
  IdleScript Script(Steps);
  Main->kdPreview->Execute();
  const int32_t Count = Main->KlvEditPrint->GetPageCount();
  // Two PgDn lead to page 3, which must not be the last, or End would have nothing to do. With 8
  // pages Want becomes 1, 2, 3, 2, 8, 8, 1, 1.
  ASSERT_GE(Count, 4);
  Want.push_back(1);
  for (const auto& K : Keys) Want.push_back(K.Page ? K.Page : Count);
  std::string Order = "opened";
  for (const auto& K : Keys) Order += std::string(", ") + K.Name;
  EXPECT_EQ(Pages, Want) << Order;
  EXPECT_FALSE(OpenAfterEsc) << "Esc did not close the preview";
  EXPECT_EQ(Find<TfmPreview>("fmPreview"), nullptr);
}

TEST_F(PrintMainTest, ThePreviewsPrintButtonPrintsEveryPageAndItsHintPanelShowsHints) {
  OpenLines("long.txt", 400);
  std::string HintShown;
  int32_t PagesAfter = 0;
  IdleScript Script({[&] {
    TfmPreview* P = Main->PreviewWindow;
    ASSERT_NE(P, nullptr);
    Application->SetHint(Cp1251("Подсказка"));
    HintShown = P->kdStatusBarPrint->GetPanels()->GetItem(1)->GetText();
    // Prints at once, with no dialog: "Office" is selected, and PrintFromPreview asks only when
    // the PDF device has no file name yet.
    P->kdPrint->Click();
    // Read while the preview is still open, to compare its page count after printing with the
    // printer object's.
    PagesAfter = P->KlvEditPrintPreview->GetPageCount();
    P->kdClose->Click();
  }});
  Main->kdPreview->Execute();
  EXPECT_EQ(HintShown, Cp1251("Подсказка"));
  const auto Jobs = Spooler.Jobs();
  ASSERT_EQ(Jobs.size(), 1u);
  EXPECT_EQ(Jobs[0].state, pr::FakeSpooler::JobState::Printed);
  EXPECT_EQ(PagesAfter, Main->KlvEditPrint->GetPageCount()) << "laid out again after printing";
}

TEST_F(PrintMainTest, ThePdfFileHasThePagesThePreviewShowed) {
  OpenLines("long.txt", 400);
  int32_t InPreview = 0;
  IdleScript Script({[&] {
    InPreview = Main->PreviewWindow->KlvEditPrintPreview->GetPageCount();
    Main->PreviewWindow->kdClose->Click();
  }});
  Main->kdPreview->Execute();
  const std::string Out = D() + "long.pdf";
  PrintWith([&](TfmPrint* P) {
    P->cbPrinter->SetItemIndex(Printer()->GetPdfFileIndex());
    P->edFileName->SetText(Out);
  });
  const std::string Info = klv::testing::PdfInfo(*klv::platform::NativePath(Out), FFolder.Path()).value_or("");
  const size_t At = Info.find("Pages:");
  ASSERT_NE(At, std::string::npos) << Info;
  // Without several pages the equality below would say little, as one page would match one page.
  EXPECT_GE(InPreview, 3);
  EXPECT_EQ(std::stoi(Info.substr(At + 6)), InPreview);
}

// The file size limit stands for a full disk: a write past it fails as ENOSPC would.
class FileSizeLimit {
 public:
  // Lowers the limit for the whole process, so other files written in this scope fall under it
  // too.
  explicit FileSizeLimit(rlim_t Bytes) {
    getrlimit(RLIMIT_FSIZE, &FSaved);
    // By default this signal ends the process. Ignored, it lets the write past the limit return an
    // error that the printing code can report.
    FSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit Limit = FSaved;
    // Only the soft limit is lowered; the hard one stays, so the destructor may raise the soft one
    // again without special rights.
    Limit.rlim_cur = Bytes;
    setrlimit(RLIMIT_FSIZE, &Limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal's handler, so the process is never under the low limit
    // with the old handler in place.
    setrlimit(RLIMIT_FSIZE, &FSaved);
    signal(SIGXFSZ, FSignal);
  }

 private:
  rlimit FSaved{};
  sighandler_t FSignal;
};

TEST_F(PrintMainTest, AFullDiskLeavesNoPartOfThePdfFile) {
  OpenLines("long.txt", 2000);
  // The folder is made here so that the failure comes from the size and not the path, and it
  // starts empty for the check at the end.
  std::filesystem::create_directories(Dir / "out");
  const std::string Out = D() + "out/long.pdf";
  {
    // Lines enough for a PDF well over these 8192 bytes are printed; the inner block lifts the
    // limit before the results are checked.
    FileSizeLimit Full(8192);
    PrintWith([&](TfmPrint* P) {
      P->cbPrinter->SetItemIndex(Printer()->GetPdfFileIndex());
      P->edFileName->SetText(Out);
    });
  }
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].rfind(Cp1251("Не удалось напечатать документ!"), 0), 0u) << Shown[0];
  EXPECT_TRUE(std::filesystem::is_empty(Dir / "out")) << "neither the file nor its temporary copy";
}

TEST_F(PrintMainTest, TheScaleButtonAndTheZoomMenuSetThePreviewsScale) {
  OpenLines("doc.txt", 3);
  struct TSeen {
    TKlvPreviewScale Mode;
    int32_t Percent;
  };
  std::vector<TSeen> Seen;
  IdleScript Script({[&] {
    TfmPreview* P = Main->PreviewWindow;
    ASSERT_NE(P, nullptr);
    TKlvEditPrintPreview* V = P->KlvEditPrintPreview;
    // Records the mode and percentage after each click. The percentage is compared only for the
    // 75% step, where the scale is the user's own.
    auto Note = [&] { Seen.push_back({V->GetScaleMode(), V->GetScalePercent()}); };
    P->kdScale->Click(), Note();       // not page width: page width
    P->kdScale->Click(), Note();       // page width: whole page
    P->ZoomItems[4]->Click(), Note();  // 75%
    P->ZoomItems[1]->Click(), Note();  // page width
    P->ZoomItems[0]->Click(), Note();  // whole page
    P->kdClose->Click();
  }});
  Main->kdPreview->Execute();
  // Guards the indexing below: a script that stopped early would leave fewer entries.
  ASSERT_EQ(Seen.size(), 5u);
  EXPECT_EQ(Seen[0].Mode, pscPageWidth);
  EXPECT_EQ(Seen[1].Mode, pscWholePage);
  EXPECT_EQ(Seen[2].Mode, pscUserScaled);
  EXPECT_EQ(Seen[2].Percent, 75);
  EXPECT_EQ(Seen[3].Mode, pscPageWidth);
  EXPECT_EQ(Seen[4].Mode, pscWholePage);
}

TEST_F(PrintMainTest, WithoutPrintersTheCommandsSaySoAndDoNothingElse) {
  OpenLines("doc.txt", 3);
  Main->PrinterCount = [] { return 0; };
  bool DialogSeen = false;
  // The same dialog class goes under two names, one for printing and one for the set-up, so both
  // are looked for.
  IdleScript Script({[&] { DialogSeen = Find<TfmPrint>("fmPrint") || Find<TfmPrint>("fmPrinterSetup"); }});
  Main->kdPrinterSetup->Execute();
  Main->kdPrint->Execute();
  // Neither command opens a dialog here, so no modal loop has run the script; pumping the messages
  // gives its step a chance to run.
  Pump();
  const std::string Said = Cp1251("В системе не найдено принтера, используемого по умолчанию!");
  EXPECT_EQ(Shown, (std::vector<std::string>{Said, Said}));
  EXPECT_FALSE(DialogSeen);
  EXPECT_TRUE(Spooler.Jobs().empty());
  // With the list offering devices, nothing is said.
  Main->PrinterCount = [] { return 2; };
  Shown.clear();
  // This time the dialog does open, and it has to be cancelled for Execute to return.
  IdleScript Cancel({[&] {
    if (TfmPrint* P = Find<TfmPrint>("fmPrinterSetup")) P->btCancel->Click();
  }});
  Main->kdPrinterSetup->Execute();
  EXPECT_TRUE(Shown.empty());
}

TEST_F(PrintMainTest, ThePageSetupCommandAppliesOnOkOnly) {
  const struct {
    const char* Name;
    bool Ok;
  } Cases[] = {{"OK applies", true}, {"Cancel discards", false}};
  for (const auto& C : Cases) {
    // Each case starts from the defaults, since the OK case leaves its changes in the window.
    Main->SetPageSetup(TPageSetupValues{});
    std::string LeftShown;
    IdleScript Script({[&] {
      auto* D = Find<TfmPageSetup>("fmPageSetup");
      ASSERT_NE(D, nullptr);
      LeftShown = D->edMarginLeft->GetText();
      D->edMarginLeft->SetText("");
      D->cbColontituls->SetChecked(false);
      (C.Ok ? D->btClose : D->btCancel)->Click();
    }});
    Main->kdPageSetup->Execute();
    EXPECT_EQ(LeftShown, "25") << C.Name;
    // An emptied margin field counts as 0, so OK gives 0 and Cancel keeps the default 25.
    EXPECT_EQ(Main->GetPageSetup().Left, C.Ok ? 0 : 25) << C.Name;
    EXPECT_EQ(Main->Colontituls, !C.Ok) << C.Name;
    EXPECT_EQ(Find<TfmPageSetup>("fmPageSetup"), nullptr) << C.Name << ": freed";
  }
}

}  // namespace

// The About box's texts and links, the help pages and their command, and the small
// dialogs: what's new, thanks, tips and fast open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/parts/AppTestUtil.h"
#include "app/dialogs/uAbout.h"
#include "app/dialogs/uAdvices.h"
#include "app/dialogs/uFastOpen.h"
#include "app/dialogs/uHelp.h"
#include "app/services/KLVProgram.h"
#include "app/dialogs/uNewInVer.h"
#include "app/dialogs/uThanks.h"
#include "aids/uAutoComplete.h"
#include "aids/uAutoCorrect.h"
#include "aids/uChangeCase.h"
#include "aids/uColors.h"
#include "aids/uComment.h"
#include "aids/uFindInFilesWait.h"
#include "aids/uGoTo.h"
#include "aids/uLegend.h"
#include "aids/uMacros.h"
#include "aids/uManuals.h"
#include "aids/uNewMacro.h"
#include "aids/uRecode.h"
#include "aids/uSearch.h"
#include "aids/uSymbols.h"
#include "app/dialogs/uCompareFiles.h"
#include "app/dialogs/uFilesAssociate_Form.h"
#include "app/dialogs/uFilesRestore.h"
#include "app/dialogs/uHighlighters.h"
#include "app/dialogs/uInputParams.h"
#include "app/dialogs/uInterface.h"
#include "app/dialogs/uPageSetup.h"
#include "app/dialogs/uParams.h"
#include "app/dialogs/uTemplates.h"
#include "app/dialogs/uUserBuffer.h"
#include "app/dialogs/uWGLoad.h"
#include "app/dialogs/uWGSave.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdEditor.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/Process.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "platform/win32_commdlg.h"

namespace {

using klv::app::testutil::Pump;
using klv::testing::TempFolder;
namespace test = klv::platform::test;

// Every program started goes into Started instead of running.
class Launches : public testing::Test {
 protected:
  // Replaces three process-wide settings: the program starter, the program folder and the dialogs'
  // help handler. Tests in this fixture rely on all three, and TearDown has to undo each of them.
  void SetUp() override {
    // The lambda holds this fixture's pointer, so it must be removed before the fixture is
    // destroyed. Returning true makes the caller believe the start worked, so the code under test
    // goes on as it would after a real one.
    klv::platform::SetProcessStarterForTests([this](const std::vector<std::string>& Argv, std::string*) {
      Started.push_back(Argv);
      return true;
    });
    SetProgramFolderForTests(Program.Path());
    SetDialogHelp(&ShowHelpContext);  // as the main window sets it
  }
  // Clears the hooks so that the next test does not call into a dead fixture. OnIdle is cleared as
  // well, in case a test ended before its own reset, and the messages still queued are pumped out
  // last.
  void TearDown() override {
    SetDialogHelp(nullptr);
    klv::platform::SetProcessStarterForTests(nullptr);
    SetProgramFolderForTests("");
    Application->OnIdle = nullptr;
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  // Shows Dialog modally, pressing Key once it runs; its modal result.
  TModalResult ShowPressing(TForm* Dialog, UINT Key) {
    // ShowModal does not return until the dialog closes, so the key has to come from inside its
    // message loop. The idle handler sends it there, and it is taken away afterwards so that later
    // dialogs get no stray keys.
    Application->OnIdle = [Key](TObject*, bool&) { test::KeyPress(Key); };
    const TModalResult R = Dialog->ShowModal();
    Application->OnIdle = nullptr;
    return R;
  }
  // One entry for each start, in order. Element 0 is the program, such as "xdg-open", and what it
  // should open follows it.
  std::vector<std::vector<std::string>> Started;
  TempFolder Program{"small-dialogs"};
};

// ---------------------------------------------------------------------------------------
// About box.

TEST(AboutTexts, SystemNamedByKernelAndDistribution) {
  // Label is the distribution and Release the kernel. The label goes in brackets after the
  // release; the plain label "Linux" adds no brackets, and an empty release leaves no double
  // space: "Fedora 39" with "" gives "Linux (Fedora 39)".
  struct TCase {
    const char* Name;
    const char* Label;
    const char* Release;
    const char* Text;  // UTF-8
  } Cases[] = {
      {"Both", "Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64",
       "Linux 6.1.0-18-amd64 (Debian GNU/Linux 12 (bookworm))"},
      {"NoDistribution", "Linux", "6.8.0", "Linux 6.8.0"},
      {"NoKernel", "Fedora 39", "", "Linux (Fedora 39)"},
      {"CyrillicLabel", "Альт Линукс 10", "5.10", "Linux 5.10 (Альт Линукс 10)"},
      {"LabelWindows1251CannotHold", "Arch ☃", "6.9", "Linux 6.9 (Arch ?)"},
  };
  // The function's result is compared as Windows-1251, so the expected UTF-8 text is converted
  // first. The snowman does not exist in that code page, which is why its row spells out "?" in
  // Text.
  for (const TCase& C : Cases) EXPECT_EQ(SystemVersionText(C.Label, C.Release), Cp1251(C.Text)) << C.Name;
}

// Digits are grouped in threes from the right with the character passed in, so 999 stays whole and
// 1000 is the first number to get a separator, "1,000 KB".
TEST(AboutTexts, MemoryGroupedByTheLocalesSeparator) {
  EXPECT_EQ(MemoryText(16318464, ' '), "16 318 464 KB");
  // The expected string is cut after each \xA0 because a hex escape takes in every hex digit that
  // follows: "\xA0318" in one literal would be read as a single, too large character code.
  EXPECT_EQ(MemoryText(16318464, '\xA0'),
            "16\xA0"
            "318\xA0"
            "464 KB");
  EXPECT_EQ(MemoryText(999, ','), "999 KB");
  EXPECT_EQ(MemoryText(1000, ','), "1,000 KB");
  EXPECT_EQ(MemoryText(0, ','), "0 KB");
}

TEST_F(Launches, AboutLinksWriteALetterAndOpenTheSite) {
  std::unique_ptr<TfmAbout> About(new TfmAbout(Application));
  About->AfterConstruction();
  EXPECT_EQ(About->lbEmail->GetCursor(), crHandPoint);
  EXPECT_EQ(About->lbSite->GetHint(), Cp1251("Перейти на сайт автора проекта"));
  EXPECT_EQ(About->lbEmail->GetHint(), Cp1251("Написать письмо"));
  // The click handlers are called directly, so no window has to be shown. The two free functions
  // after them must give the same commands as the labels.
  About->lbEmailClick(About->lbEmail);
  About->lbSiteClick(About->lbSite);
  WriteToAuthor();
  OpenProjectSite();
  // The first pair comes from the labels and the second from WriteToAuthor and OpenProjectSite.
  // Comparing the whole list also proves that no click started more than one program.
  const std::vector<std::vector<std::string>> Expected = {
      {"xdg-open", std::string("mailto:") + KelvoraAuthorEmail},
      {"xdg-open", KelvoraSiteUrl},
      {"xdg-open", std::string("mailto:") + KelvoraAuthorEmail},
      {"xdg-open", KelvoraSiteUrl},
  };
  EXPECT_EQ(Started, Expected);
  // The system line names the running kernel.
  EXPECT_EQ(About->lbWin->GetCaption().rfind("Linux ", 0), 0u);
}

// ---------------------------------------------------------------------------------------
// Help.

std::string ReadText(const std::string& Name) {
  // Binary mode keeps the bytes as they are on disk, so a page can be compared exactly with the
  // HTML it was made from. A file that cannot be opened reads as an empty string.
  std::ifstream In(klv::classlib::NativeFileName(Name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Each title is searched for from the place where the one before it was found, so a title that
// stands too early in the index makes the search fail.
TEST(HelpPages, IndexListsTheContentsInOrderAndEveryTopicHasAPage) {
  const std::string Index = HelpIndexHtml();
  size_t At = 0;
  int Topics = 0, Headings = 0;
  for (const THelpContentsLine& L : HelpContents()) {
    const size_t Found = Index.find(L.Title, At);
    ASSERT_NE(Found, std::string::npos) << L.Title;
    At = Found;
    // An empty Id marks a heading, which is only counted. Any other line is a topic and needs a
    // link in the index and a page with a charset, its title and at least one paragraph.
    if (*L.Id) {
      ++Topics;
      EXPECT_NE(Index.find(std::string("href=\"") + L.Id + ".html\""), std::string::npos) << L.Id;
      const std::string Page = HelpPageHtml(L.Id);
      EXPECT_NE(Page.find("<meta charset=\"utf-8\">"), std::string::npos) << L.Id;
      EXPECT_NE(Page.find(L.Title), std::string::npos) << L.Id;
      EXPECT_NE(Page.find("<p>"), std::string::npos) << L.Id << " has no text";
    } else {
      ++Headings;
    }
  }
  // With the line naming the help itself, the contents are 24 lines.
  EXPECT_EQ(Topics + Headings + 1, 24);
  // With 24 lines in all, one of them the help itself, 4 headings leave 19 topics: 24 - 1 - 4.
  EXPECT_EQ(Headings, 4);
  // An unknown topic gives an empty page, and the next test depends on that when it takes a page
  // that is not empty as proof that the topic exists.
  EXPECT_EQ(HelpPageHtml("NoSuchTopic"), "");
}

TEST(HelpPages, EveryHelpContextADialogCarriesNamesATopicPage) {
  // The numbers are the HelpContext values of dialogs, for example 1 for what's new, 2 for thanks,
  // 4 for fast open and 7 for templates. The list skips 3, 6 and 16, and 3 is checked below to
  // have no topic.
  for (int32_t Context : {1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18}) {
    const std::string Topic = HelpTopicOfContext(Context);
    // The loop goes on to look up a page by this name, so an empty topic ends the test here, with
    // the context number in the message.
    ASSERT_FALSE(Topic.empty()) << Context;
    EXPECT_FALSE(HelpPageHtml(Topic).empty()) << Context;
  }
  EXPECT_EQ(HelpTopicOfContext(3), "");
}

// Runs through three states of one data folder: no pages, all pages, and one page deleted. The
// number of starts goes 0, 1, 1, 2, 2, so each step shows whether it opened something.
TEST_F(Launches, InstalledPagesOpenWithTheBrowserAndAMissingPageDoesNothing) {
  const std::string Data = DataFolder();
  // The data folder must exist before the install: InstallHelpPages returns false when it is
  // missing, as a later test checks.
  ASSERT_TRUE(ForceDirectories(Data));
  // Before the pages are installed the help does nothing.
  EXPECT_FALSE(ShowHelpContext(2));
  EXPECT_TRUE(Started.empty());

  ASSERT_TRUE(InstallHelpPages(Data));
  EXPECT_EQ(ReadText(HelpIndexFileIn(Data)), HelpIndexHtml());
  EXPECT_EQ(ReadText(HelpPageFileIn(Data, "Thanks")), HelpPageHtml("Thanks"));
  // Context 2 belongs to the thanks dialog, so this must open the page "Thanks". The same call
  // returned false before the install, which shows that the result depends on the page being
  // there.
  EXPECT_TRUE(ShowHelpContext(2));
  ASSERT_EQ(Started.size(), 1u);
  EXPECT_EQ(Started[0],
            (std::vector<std::string>{"xdg-open", klv::classlib::NativeFileName(HelpPageFileIn(Data, "Thanks"))}));
  // The application's help file is the index, although the page just opened was that of a single
  // topic.
  EXPECT_EQ(Application->GetHelpFile(), HelpIndexFileIn(Data));

  // One page removed: its dialog's help button does nothing, the others still open.
  std::filesystem::remove(klv::classlib::NativeFileName(HelpPageFileIn(Data, "FileOpen")));
  std::unique_ptr<TfmFastOpen> Fast(new TfmFastOpen(Application));
  Fast->AfterConstruction();
  Fast->btHelpClick(Fast->btHelp);
  EXPECT_EQ(Started.size(), 1u);
  std::unique_ptr<TfmThanks> Thanks(new TfmThanks(Application));
  Thanks->AfterConstruction();
  Thanks->btHelpClick(Thanks->btHelp);
  EXPECT_EQ(Started.size(), 2u);
  // Only a button asks for help.
  Thanks->btHelpClick(Thanks.get());
  EXPECT_EQ(Started.size(), 2u);
}

// The main window's styles as the interface dialog reads them when it is made.
class THelpInterfaceHost : public IInterfaceHost {
 public:
  // Every owner reports style 0 and shares one look, and changes are dropped. That is enough for a
  // dialog that is made and asked for its help page but never applied.
  int32_t GetOwnerStyle(TStyleOwner) override { return 0; }
  void SetOwnerStyle(TStyleOwner, int32_t) override {}
  TkcLookAndFeel* GetOwnerLookAndFeel(TStyleOwner) override { return Look.get(); }
  void PropagateStyles() override {}

 private:
  // Callers get a bare pointer while the host keeps ownership, so the host has to outlive any
  // dialog that uses the look.
  std::unique_ptr<TkcLookAndFeel> Look = std::make_unique<TkcLookAndFeel>(nullptr);
};

// The settings the options dialog shows when it is made.
class THelpParamsHost : public IParamsHost {
 public:
  // The options, extras and address list are handed out by reference, so whatever a dialog writes
  // through them lands in this host's fields. The host must therefore live longer than the dialog.
  TAppOptions& ParamsOptions() override { return Options; }
  TAppExtras& ParamsExtras() override { return Extras; }
  std::vector<TReplaceAddrsList>& ParamsAddressList() override { return List; }
  TColor ParamsChooseColor(TColor Color) override { return Color; }
  // There is no file dialog here. Tests that use this host make the options dialog and do not
  // browse for a file.
  TOpenDialog* ParamsOpenDialog() override { return nullptr; }
  std::string ParamsDocumentFilter() override { return {}; }
  void ParamsApplied() override {}

 private:
  // The options start from the program's defaults, while the extras and the address list are
  // simply default-constructed.
  TAppOptions Options = DefaultAppOptions();
  TAppExtras Extras;
  std::vector<TReplaceAddrsList> List;
};

// Every dialog's help button opens the page of the dialog's own topic, not the index.
TEST_F(Launches, EveryDialogsHelpButtonOpensItsOwnPage) {
  const std::string Data = DataFolder();
  ASSERT_TRUE(ForceDirectories(Data));
  ASSERT_TRUE(InstallHelpPages(Data));
  TStringList Words;  // what the word-list dialogs edit
  THelpInterfaceHost Styles;
  THelpParamsHost Settings;
  using TMake = std::function<TfmDialog*()>;
  struct TCase {
    const char* Dialog;
    // A factory rather than a ready dialog: each one is made inside the loop, after the pages are
    // installed, and freed before the next is made.
    TMake Make;
    const char* Topic;
  };
  // The rows that capture by reference use Words, Styles, Settings and Data. These are declared
  // before the table and outlive each dialog made in the loop.
  const TCase Cases[] = {
      {"TfmAdvices", [] { return new TfmAdvices(Application); }, "AboutProgram"},
      {"TfmNewInVer", [] { return new TfmNewInVer(Application); }, "AboutProgram"},
      {"TfmThanks", [] { return new TfmThanks(Application); }, "Thanks"},
      {"TfmFastOpen", [] { return new TfmFastOpen(Application); }, "FileOpen"},
      {"TfmFilesAssociate", [] { return new TfmFilesAssociate(Application); }, "FileOpen"},
      {"TfmWGLoad", [] { return new TfmWGLoad(Application, nullptr); }, "FileOpen"},
      {"TfmWGSave", [] { return new TfmWGSave(Application); }, "FileOpen"},
      {"TfmFilesRestore", [] { return new TfmFilesRestore(Application); }, "FileSave"},
      {"TfmTemplates", [] { return new TfmTemplates(Application, nullptr); }, "InsertIntoEditor"},
      {"TfmPageSetup", [] { return new TfmPageSetup(Application); }, "FilePrint"},
      {"TfmInterface", [&] { return new TfmInterface(Application, &Styles); }, "StructureOfProgram"},
      {"TfmLegend", [] { return new TfmLegend(Application); }, "HelpTopics"},
      {"TfmManuals", [] { return new TfmManuals(Application, TManualsHost{}); }, "HelpTopics"},
      {"TfmInputParams", [] { return new TfmInputParams(Application); }, "Preview"},
      {"TfmChangeCase", [] { return new TfmChangeCase(Application); }, "EditorWork"},
      {"TfmComment", [] { return new TfmComment(Application); }, "EditorWork"},
      {"TfmParams", [&] { return new TfmParams(Application, &Settings); }, "EditorWork"},
      {"TfmRecode", [] { return new TfmRecode(Application); }, "EditorWork"},
      {"TfmUserBuffer", [] { return new TfmUserBuffer(Application); }, "WorkWithClipbrd"},
      {"TfmColors", [] { return new TfmColors(Application, nullptr); }, "InsertIntoEditor"},
      {"TfmSymbols", [] { return new TfmSymbols(Application, nullptr); }, "InsertIntoEditor"},
      {"TfmFindInFilesWait", [] { return new TfmFindInFilesWait(Application); }, "TextSearch"},
      {"TfmGoTo", [] { return new TfmGoTo(Application); }, "TextSearch"},
      {"TfmSearch", [] { return new TfmSearch(Application); }, "TextSearch"},
      {"TfmAutoComplete", [&] { return new TfmAutoComplete(Application, &Words, Data, false, nullptr, nullptr); },
       "DeveloperPossibilities"},
      {"TfmAutoCorrect", [&] { return new TfmAutoCorrect(Application, &Words); }, "DeveloperPossibilities"},
      {"TfmCompareFiles", [] { return new TfmCompareFiles(Application, nullptr); }, "DeveloperPossibilities"},
      {"TfmHighlighters", [] { return new TfmHighlighters(Application, nullptr); }, "DeveloperPossibilities"},
      {"TfmMacros", [&] { return new TfmMacros(Application, nullptr, Data); }, "MacroWork"},
      {"TfmNewMacro", [] { return new TfmNewMacro(Application); }, "MacroWork"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Dialog);
    // AfterConstruction is not called here, so a dialog must know its help topic by the time its
    // constructor returns.
    std::unique_ptr<TfmDialog> Dialog(C.Make());
    // The reference window shows its own help button beside its pages instead of the base one.
    auto* Manuals = dynamic_cast<TfmManuals*>(Dialog.get());
    // The sender matters, because btHelpClick opens a page only when a button asks. The reference
    // window therefore has to pass the button it really shows.
    TButton* Help = Manuals ? Manuals->btHelp2 : Dialog->btHelp;
    // Emptied for each dialog, so the size check below counts this dialog's start alone and
    // Started[0] is its command.
    Started.clear();
    Dialog->btHelpClick(Help);
    ASSERT_EQ(Started.size(), 1u);
    // The last argument is the file to open. Comparing it with the topic's own page rules out both
    // the index and another dialog's page.
    EXPECT_EQ(Started[0].back(), klv::classlib::NativeFileName(HelpPageFileIn(Data, C.Topic)));
  }
}

// How many colours a picture shows (a blank or one-colour picture shows one).
int32_t ColoursIn(TBitmap* Bitmap) {
  // Reads every second pixel in both directions, about a quarter of the picture: for 448 by 230
  // that is 224 * 115 = 25,760 reads. A colour found only on skipped pixels is missed, so the
  // result is a lower bound.
  std::set<TColor> Seen;
  for (int32_t Y = 0; Y < Bitmap->GetHeight(); Y += 2)
    for (int32_t X = 0; X < Bitmap->GetWidth(); X += 2) Seen.insert(Bitmap->GetCanvas()->GetPixel(X, Y));
  return static_cast<int32_t>(Seen.size());
}

// The dialogs' own pictures: each is drawn, at its size, with more than a colour or two.
TEST_F(Launches, TheDialogsShowTheirPictures) {
  struct TCase {
    const char* Name;
    std::function<TForm*()> Make;
    // Receives the form as its base class and casts it to the type that Make returned, without a
    // check, so both lambdas in a row must name the same dialog.
    std::function<TPicture*(TForm*)> Picture;
    int32_t Width, Height;
  };
  const TCase Cases[] = {
      {"the About box's background", [] { return new TfmAbout(Application); },
       [](TForm* F) { return static_cast<TfmAbout*>(F)->Image2->GetPicture(); }, 448, 230},
      {"the About box's second picture", [] { return new TfmAbout(Application); },
       [](TForm* F) { return static_cast<TfmAbout*>(F)->imPhoto->GetPicture(); }, 230, 138},
      {"the tips' picture", [] { return new TfmAdvices(Application); },
       [](TForm* F) { return static_cast<TfmAdvices*>(F)->imPicture->GetPicture(); }, 96, 96},
      {"the restore notice's picture", [] { return new TfmFilesRestore(Application); },
       [](TForm* F) { return static_cast<TfmFilesRestore*>(F)->imIcon->GetPicture(); }, 32, 32},
      {"the find-in-files wait window's picture", [] { return new TfmFindInFilesWait(Application); },
       [](TForm* F) { return static_cast<TfmFindInFilesWait*>(F)->Image1->GetPicture(); }, 32, 32},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TForm> Form(C.Make());
    TPicture* P = C.Picture(Form.get());
    // The size is checked with ASSERT so that a wrong or unloaded picture ends the test before its
    // pixels are read.
    ASSERT_EQ(P->GetWidth(), C.Width);
    ASSERT_EQ(P->GetHeight(), C.Height);
    // At least four sampled colours are needed. A blank picture gives one and a two-tone picture
    // two, so neither would pass.
    EXPECT_GT(ColoursIn(P->GetBitmap()), 3);
  }
  // The About box's picture fills it; the second one waits for Shift.
  std::unique_ptr<TfmAbout> About(new TfmAbout(Application));
  // The align value makes the picture follow the window's client area, so its fixed size checked
  // above does not have to match the window.
  EXPECT_EQ(About->Image2->GetAlign(), alClient);
  EXPECT_FALSE(About->imPhoto->GetVisible());
  EXPECT_EQ(About->lbDeveloper->GetCaption(), Cp1251("Команда Kelvora"));
  EXPECT_EQ(About->lbPlace->GetCaption(), Cp1251(kAboutPlace));
  EXPECT_EQ(About->lbRights->GetCaption(), Cp1251(kAboutRights));
}

// The lists' item pictures: every listed item shows its list's picture.
TEST_F(Launches, TheDialogsListsShowTheirItemPictures) {
  TStringList Unused;
  std::unique_ptr<TfmFilesRestore> Restore(new TfmFilesRestore(Application));
  Restore->lbRestoreFiles->GetItems()->Add("/site/b.html");
  Restore->lbRestoreFiles->GetItems()->Add("/site/a.html");
  // The dialog is never shown in this test, so its show handler is called by hand, after the files
  // were added and before the items' pictures are checked.
  Restore->FormShow(Restore.get());
  ASSERT_NE(Restore->lbRestoreFiles->GetImageList(), nullptr);
  EXPECT_EQ(Restore->lbRestoreFiles->GetImageList()->GetCount(), 1);
  // The list has a single picture, so 0 is the only index that shows one, and both items must have
  // it.
  for (int32_t I = 0; I < 2; ++I) EXPECT_EQ(Restore->lbRestoreFiles->GetImageIndex(I), 0) << I;

  std::unique_ptr<TfmFilesAssociate> Assoc(new TfmFilesAssociate(Application));
  // Both images are fetched by index below, 0 for supported and 1 for registered, so the test
  // stops if the list does not hold exactly these two.
  ASSERT_EQ(Assoc->ilFilesAssociate->GetCount(), 2) << "supported and registered";
  TBitmap Supported, Registered;
  Assoc->ilFilesAssociate->GetBitmap(0, &Supported);
  Assoc->ilFilesAssociate->GetBitmap(1, &Registered);
  // Counts the positions where the two pictures differ, each comparison adding 0 or 1, out of 16 *
  // 16 = 256. At least five must differ, so a stray pixel or two is not enough to tell them apart.
  int32_t Differ = 0;
  for (int32_t Y = 0; Y < 16; ++Y)
    for (int32_t X = 0; X < 16; ++X)
      Differ += Supported.GetCanvas()->GetPixel(X, Y) != Registered.GetCanvas()->GetPixel(X, Y);
  EXPECT_GT(Differ, 4) << "the registered extensions' picture is told from the others'";

  THelpParamsHost Settings;
  std::unique_ptr<TfmParams> Params(new TfmParams(Application, &Settings));
  ASSERT_NE(Params->lbWords->GetImageList(), nullptr);
  EXPECT_EQ(Params->lbWords->GetImageList()->GetCount(), 1);

  // A null host will do here: the templates dialog asks the host only when the "..." button is
  // pressed, and tests the pointer first.
  std::unique_ptr<TfmTemplates> Templates(new TfmTemplates(Application, nullptr));
  ASSERT_NE(Templates->lbTemplates->GetImageList(), nullptr);
  EXPECT_EQ(Templates->lbTemplates->GetImageList()->GetCount(), 1);
}

// Nothing in this test creates the data folder, so the install must refuse and must not create the
// help folder on its way to failing.
TEST_F(Launches, InstallingIntoAMissingDataFolderWritesNothing) {
  EXPECT_FALSE(InstallHelpPages(DataFolder()));
  EXPECT_FALSE(DirectoryExists(HelpFolderIn(DataFolder())));
}

TEST_F(Launches, ReinstallingReplacesAnOlderPage) {
  const std::string Data = DataFolder();
  // Creates the help folder together with the data folder above it, so that an old page can be put
  // there before the install.
  ASSERT_TRUE(ForceDirectories(HelpFolderIn(Data)));
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // install finds a finished file in its way.
  std::ofstream(klv::classlib::NativeFileName(HelpPageFileIn(Data, "RegExp")), std::ios::binary) << "old";
  ASSERT_TRUE(InstallHelpPages(Data));
  EXPECT_EQ(ReadText(HelpPageFileIn(Data, "RegExp")), HelpPageHtml("RegExp"));
}

// ---------------------------------------------------------------------------------------
// Small dialogs.

TEST_F(Launches, NewInVersionListsItsLinesInOrder) {
  std::unique_ptr<TfmNewInVer> Dialog(new TfmNewInVer(Application));
  // Run by hand because the dialog is made with plain new; the checks on its text come after this
  // step.
  Dialog->AfterConstruction();
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Новое в версии"));
  EXPECT_EQ(Dialog->lbProduct->GetCaption(), "Kelvora");
  EXPECT_EQ(Dialog->HelpContext, 1);
  EXPECT_TRUE(Dialog->mmNewInVer->GetReadOnly());
  TStrings* Lines = Dialog->mmNewInVer->GetLines();
  // Lines up to index 19 are read below, so a wrong count ends the test here.
  ASSERT_EQ(Lines->GetCount(), 20);
  EXPECT_EQ(Lines->Get(0), "1.0.10.945");
  EXPECT_EQ(Lines->Get(1), std::string(50, '='));
  EXPECT_EQ(Lines->Get(2), Cp1251("Добавление поддержки и справки по WML"));
  EXPECT_EQ(Lines->Get(4), Cp1251("F1 выводит подсказку, а не справку"));
  EXPECT_EQ(Lines->Get(19), Cp1251("Отображаются по желанию скрытые файлы в свитке проводника"));
  EXPECT_EQ(Dialog->GetLines()->GetCount(), 20);
  // Escape gives mrOk in this dialog, whereas the fast open dialog's close button carries
  // mrCancel.
  EXPECT_EQ(ShowPressing(Dialog.get(), VK_ESCAPE), mrOk);
}

TEST_F(Launches, ThanksOpensOnItsFirstPageAndItsAddressesWriteLetters) {
  std::unique_ptr<TfmThanks> Dialog(new TfmThanks(Application));
  // Moves to the second page first. Without this the check for page 0 would also pass if
  // AfterConstruction left the pages alone.
  Dialog->pcMain->SetActivePageIndex(1);
  Dialog->AfterConstruction();
  EXPECT_EQ(Dialog->pcMain->GetActivePageIndex(), 0);
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Благодарности"));
  EXPECT_EQ(Dialog->tsSpecial->GetCaption(), Cp1251("Особая"));
  EXPECT_EQ(Dialog->tsOthers->GetCaption(), Cp1251("Другие"));
  EXPECT_EQ(Dialog->HelpContext, 2);
  EXPECT_EQ(Dialog->Label2->GetCursor(), crHandPoint);
  EXPECT_EQ(Dialog->lbEmail->GetHint(), Cp1251("Написать письмо"));
  Dialog->Label2Click(Dialog->Label2);
  Dialog->lbEmailClick(Dialog->lbEmail);
  // Both entries are indexed below, so the test must stop here if a click started nothing.
  ASSERT_EQ(Started.size(), 2u);
  // Argument 1 is the link. It is compared with the label's own caption, so the address shown and
  // the address written to cannot drift apart.
  EXPECT_EQ(Started[0][1], "mailto:" + Dialog->Label2->GetCaption());
  EXPECT_EQ(Started[1][1], "mailto:" + Dialog->lbEmail->GetCaption());
}

TEST_F(Launches, DialogsMadeAfterTheDocumentTabsChangedDrawTheirPagesLikeThem) {
  std::unique_ptr<TForm> Main(new TForm(nullptr));
  auto* Strip = new TkcTabControl(Main.get());
  Strip->SetParent(Main.get());
  // Style 2 and the ultra flat look differ from what a dialog starts with, so finding them on the
  // dialog later shows that they were taken from this strip.
  Strip->SetStyle(2);
  Strip->GetLookAndFeel()->SetKind(lfUltraFlat);
  // The source is a global setting and must be in place before the dialog is made. It is cleared
  // straight after AfterConstruction, so no later dialog uses a strip that is gone once Main is
  // freed.
  SetDialogTabsSource(Strip);
  std::unique_ptr<TfmThanks> Dialog(new TfmThanks(Application));
  Dialog->AfterConstruction();
  SetDialogTabsSource(nullptr);
  EXPECT_EQ(Dialog->pcMain->GetStyle(), 2);
  EXPECT_EQ(Dialog->pcMain->GetLookAndFeel()->GetKind(), lfUltraFlat);
  // Without a source a dialog keeps its own.
  Dialog.reset();
  std::unique_ptr<TfmThanks> Plain(new TfmThanks(Application));
  // Read before AfterConstruction, to have something to compare with once that step has run
  // without a source.
  const TkcPCStyleID Own = Plain->pcMain->GetStyle();
  // If the dialog's own style were 2 as well, the last check could not tell a copied style from an
  // untouched one.
  ASSERT_NE(Own, 2);
  Plain->AfterConstruction();
  EXPECT_EQ(Plain->pcMain->GetStyle(), Own);
}

TEST_F(Launches, AdvicesOpenOnTheChosenTipAndCountFromOne) {
  // The hook gets the number of tips and returns the index to open on: 56 tips give 55, shown as
  // "56 из 56". It is static, so it is cleared before the first check, or the random tip test
  // would inherit it.
  TfmAdvices::ChooseFirst = [](int32_t Count) { return Count - 1; };
  std::unique_ptr<TfmAdvices> Dialog(new TfmAdvices(Application));
  Dialog->AfterConstruction();
  TfmAdvices::ChooseFirst = nullptr;
  ASSERT_EQ(Dialog->cbCaptions->GetItems()->GetCount(), 56);
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Полезные советы"));
  EXPECT_EQ(Dialog->cbCaptions->GetItems()->Get(0), Cp1251("Ассоциировать с программой"));
  EXPECT_EQ(Dialog->cbCaptions->GetItems()->Get(4), Cp1251("Выбор цвета"));
  EXPECT_EQ(Dialog->cbCaptions->GetItems()->Get(53), Cp1251("Фото автора проекта"));
  EXPECT_EQ(Dialog->cbCaptions->GetItems()->Get(55), Cp1251("Шаблоны"));
  EXPECT_EQ(Dialog->cbCaptions->GetItemIndex(), 55);
  EXPECT_EQ(Dialog->lbNofM->GetCaption(), Cp1251("56 из 56"));

  // Choosing in code is followed by a direct call of the change handler, which updates the
  // counter. The index counts from 0 and the label from 1, so 4 shows as 5.
  Dialog->cbCaptions->SetItemIndex(4);
  Dialog->cbCaptionsChange(Dialog->cbCaptions);
  EXPECT_EQ(Dialog->lbNofM->GetCaption(), Cp1251("5 из 56"));
  // A tip of two lines shows them joined by a line break.
  const TStringList* Lines = Dialog->GetAdvices()[11].Text.get();
  ASSERT_EQ(Lines->GetCount(), 2);
  Dialog->cbCaptions->SetItemIndex(11);
  Dialog->cbCaptionsChange(Dialog->cbCaptions);
  EXPECT_EQ(Dialog->lbText->GetCaption(), Lines->Get(0) + "\r\n" + Lines->Get(1));
  // Every tip has a text.
  for (const TAdvices& A : Dialog->GetAdvices()) EXPECT_GT(A.Text->GetCount(), 0) << A.Caption;
}

TEST_F(Launches, AdvicesOpenOnARandomTip) {
  std::unique_ptr<TfmAdvices> Dialog(new TfmAdvices(Application));
  Dialog->AfterConstruction();
  const int32_t I = Dialog->cbCaptions->GetItemIndex();
  // With no hook set the tip is not known in advance, so only the range 0 to 55 can be checked.
  ASSERT_GE(I, 0);
  ASSERT_LT(I, 56);
  // The label must agree with whichever tip was picked: index 0 reads "1 из 56" and index 55 reads
  // "56 из 56".
  EXPECT_EQ(Dialog->lbNofM->GetCaption(), Format(Cp1251("%d из %d"), {I + 1, 56}));
}

TEST_F(Launches, TheMenuEntriesShowTheirDialogsModallyAndFreeThem) {
  // Each entry blocks until its dialog closes, so Escape is sent from the idle handler.
  for (void (*Show)(TComponent*) : {&ShowNewInVersion, &ShowThanks, &ShowAdvices}) {
    // The dialog is owned by the application while it is open. An unchanged component count
    // afterwards shows that it was freed and not just hidden.
    const int32_t Before = Application->GetComponentCount();
    Application->OnIdle = [](TObject*, bool&) { test::KeyPress(VK_ESCAPE); };
    Show(Application);
    Application->OnIdle = nullptr;
    EXPECT_EQ(Application->GetComponentCount(), Before);
  }
}

// A name that starts with "/" or "~/" or has a drive colon is kept as typed. Others are joined to
// the folder, with a separator added if the folder lacks one. Typing nothing gives an empty
// target, not the folder.
TEST(FastOpenTargets, FullPathsAsTypedBareNamesFromTheFolder) {
  struct TCase {
    const char* Name;
    const char* Folder;
    const char* File;
    const char* Target;
  } Cases[] = {
      {"BareName", "/home/u/site/", "index.php", "/home/u/site/index.php"},
      {"FolderWithoutSeparator", "/home/u/site", "index.php", "/home/u/site/index.php"},
      {"SubfolderName", "/home/u/site/", "inc/db.php", "/home/u/site/inc/db.php"},
      {"AbsolutePath", "/home/u/site/", "/etc/hosts", "/etc/hosts"},
      {"HomePath", "/home/u/site/", "~/notes.txt", "~/notes.txt"},
      {"DriveColon", "/home/u/site/", "C:\\web\\a.htm", "C:\\web\\a.htm"},
      {"NoFolder", "", "a.htm", "a.htm"},
      {"NothingTyped", "/home/u/", "", ""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(FastOpenTarget(C.Folder, C.File), C.Target) << C.Name;
}

TEST_F(Launches, FastOpenReturnsTheTargetOnOpenAndNothingOnCancel) {
  // Enter presses the default button, btOpen, whose result is mrOk, so the target is built from
  // the folder and the name passed in.
  Application->OnIdle = [](TObject*, bool&) { test::KeyPress(VK_RETURN); };
  EXPECT_EQ(ExecuteFastOpen(Application, nullptr, "/srv/www/", "a.html"), "/srv/www/a.html");
  Application->OnIdle = [](TObject*, bool&) { test::KeyPress(VK_ESCAPE); };
  // After Escape the result is an empty string, although the same folder and name were passed in.
  EXPECT_EQ(ExecuteFastOpen(Application, nullptr, "/srv/www/", "a.html"), "");
  Application->OnIdle = nullptr;
}

TEST_F(Launches, FastOpenLayout) {
  std::unique_ptr<TfmFastOpen> Dialog(new TfmFastOpen(Application));
  Dialog->AfterConstruction();
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Быстрое открытие"));
  EXPECT_EQ(Dialog->HelpContext, 4);
  // The folder is shown for information: it cannot be edited, and Tab passes over it.
  EXPECT_TRUE(Dialog->edPath->GetReadOnly());
  EXPECT_FALSE(Dialog->edPath->GetTabStop());
  EXPECT_EQ(Dialog->btOpen->GetModalResult(), mrOk);
  // Only this button is the default one, so Enter opens the file; the test before this one depends
  // on it.
  EXPECT_TRUE(Dialog->btOpen->GetDefault());
  EXPECT_EQ(Dialog->btClose->GetCaption(), Cp1251("От&мена"));
  EXPECT_EQ(Dialog->btClose->GetModalResult(), mrCancel);
  EXPECT_FALSE(Dialog->btClose->GetDefault());
  EXPECT_EQ(Dialog->beFile->GetButtons()->GetCount(), 1);
}

TEST_F(Launches, FastOpenButtonPicksFromTheShownFolderAndForgetsItAfterwards) {
  // SeenDir and Choose are captured by reference: the provider reports the starting folder through
  // one and is told through the other whether to pick a file or cancel.
  std::string SeenDir;
  bool Choose = true;
  klv::platform::SetFileDialogProvider([&](OPENFILENAMEA& Ofn, bool) -> BOOL {
    // The folder pointer may be null, and a std::string must not be built from a null pointer.
    SeenDir = Ofn.lpstrInitialDir ? Ofn.lpstrInitialDir : "";
    if (!Choose) return FALSE;
    const std::string Picked = "/srv/www/b.php";
    // The write is limited to nMaxFile, the size of the caller's buffer, and is always
    // null-terminated.
    std::snprintf(Ofn.lpstrFile, Ofn.nMaxFile, "%s", Picked.c_str());
    // The offset of the file name within the path: "/srv/www/" has 9 characters, so position 9 is
    // the "b" of "b.php".
    Ofn.nFileOffset = 9;
    return TRUE;
  });
  TOpenDialog Open(nullptr);
  std::unique_ptr<TfmFastOpen> Dialog(new TfmFastOpen(Application));
  Dialog->AfterConstruction();
  Dialog->OpenDialog = &Open;
  Dialog->edPath->SetText("/srv/www/");
  Dialog->beFile->SetText("a.html");
  Dialog->beFileButtonClick(Dialog->beFile, 0);
  EXPECT_EQ(SeenDir, "/srv/www/");
  EXPECT_EQ(Dialog->beFile->GetText(), "/srv/www/b.php");
  // The shown folder is lent to the shared open dialog for one call only. It must be blank again
  // afterwards, both after a choice and after a cancel.
  EXPECT_EQ(Open.GetInitialDir(), "");
  // The second round cancels: the typed name must stay as it was, and the folder must still be
  // forgotten.
  Choose = false;
  Dialog->beFile->SetText("a.html");
  Dialog->beFileButtonClick(Dialog->beFile, 0);
  EXPECT_EQ(Dialog->beFile->GetText(), "a.html");
  EXPECT_EQ(Open.GetInitialDir(), "");
  // The provider refers to this test's local variables, so it must be removed before they go out
  // of scope.
  klv::platform::SetFileDialogProvider(nullptr);
}

}  // namespace

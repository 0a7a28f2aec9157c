// The options dialog on the headless display, driven through a fake main window.
#include "app/dialogs/uParams.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/parts/AppTestUtil.h"
#include "classlib/Dialogs.h"
#include "dataeditors/dximctrl.h"
#include "dataeditors/kdEditor.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::app::testutil::Pump;

// An open dialog that "chooses" a file set beforehand and remembers the filter it had.
class TFakeOpenDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  std::string Choice;  // empty: the user cancels
  // Recorded inside Execute because the dialog's code puts the document filter back afterwards, so
  // by the time a test looks, GetFilter no longer tells what the user would have seen.
  std::string FilterSeen;
  int32_t FilterIndexSeen = 0;
  // The filter is noted before the cancel check, so it is known for both outcomes; on cancel the
  // file name is left untouched.
  bool Execute() override {
    FilterSeen = GetFilter();
    FilterIndexSeen = GetFilterIndex();
    if (Choice.empty()) return false;
    SetFileName(Choice);
    return true;
  }
};

// Holds the settings by value and hands out references to them, so whatever the dialog writes
// lands straight in these members, where a test can compare them with an earlier copy.
class TFakeParamsHost : public IParamsHost {
 public:
  TAppOptions Options = DefaultAppOptions();
  TAppExtras Extras;
  std::vector<TReplaceAddrsList> List{{"/srv/www", "http://localhost"}, {"/home/u/site", "http://site"}};
  TColor NextColor = clRed;
  // The colour each request started from, in order; the answer is NextColor whatever was asked.
  std::vector<TColor> ColorsAsked;
  TFakeOpenDialog OpenDialog{nullptr};
  int Applied = 0;
  // A copy taken at the moment of ParamsApplied. Comparing it with the expected values proves the
  // settings were written before the host was told, which a look at Options after the click could
  // not show.
  TAppOptions OptionsWhenApplied;

  TAppOptions& ParamsOptions() override { return Options; }
  TAppExtras& ParamsExtras() override { return Extras; }
  std::vector<TReplaceAddrsList>& ParamsAddressList() override { return List; }
  TColor ParamsChooseColor(TColor Color) override {
    ColorsAsked.push_back(Color);
    return NextColor;
  }
  TOpenDialog* ParamsOpenDialog() override { return &OpenDialog; }
  std::string ParamsDocumentFilter() override { return "Documents|*.php;*.html|All|*"; }
  void ParamsApplied() override {
    ++Applied;
    OptionsWhenApplied = Options;
  }
};

// The answers given to the confirmations, and the questions asked.
int gAnswer = IDOK;
// Global because the message box hook is a plain function pointer and cannot carry a fixture;
// SetUp resets both variables so that no answer or question leaks into the next test.
std::vector<std::string> gAsked;
int Answer(const char* Text, const char*, UINT) {
  gAsked.push_back(Text);
  return gAnswer;
}

// The dialog keeps a bare pointer to Host, so Host is declared first and outlives it. Dialog is
// null until Open is called, and the helpers below it need an open dialog.
class ParamsTest : public testing::Test {
 protected:
  TFakeParamsHost Host;
  std::unique_ptr<TfmParams> Dialog;

  void SetUp() override {
    gAnswer = IDOK;
    gAsked.clear();
    test::SetMessageBoxAnswer(&Answer);
  }
  void TearDown() override {
    // The dialog goes first, while the host and the message box hook are still in place.
    Dialog.reset();
    test::SetMessageBoxAnswer(nullptr);
    // The modal tests leave a handler here that presses a key on every idle; it must be gone
    // before Pump and before the next test.
    Application->OnIdle = nullptr;
    test::ResetThreadWindows();
    Pump();
  }
  // Builds a fresh dialog from the host's present settings, so a test changes Host before calling
  // it. The old dialog is destroyed in a separate step, otherwise the new one would be constructed
  // while the old still existed.
  TfmParams* Open() {
    Dialog.reset();
    Dialog.reset(new TfmParams(Application, &Host));
    Dialog->AfterConstruction();
    return Dialog.get();
  }
  // Turns the list box back into the settings' form, the item text being the path and the item
  // value the address, so the dialog's list compares directly with Host.List.
  std::vector<TReplaceAddrsList> Entries() const {
    std::vector<TReplaceAddrsList> Out;
    for (int32_t I = 0; I < Dialog->lbWords->GetItems()->GetCount(); ++I)
      Out.push_back({Dialog->lbWords->GetItems()->Get(I), Dialog->lbWords->GetItemValue(I)});
    return Out;
  }
  // Goes through the button rather than the list box, so trimming, the empty check and the search
  // for an existing path all take part.
  void Post(const std::string& From, const std::string& To) {
    Dialog->edReplaceFrom->SetText(From);
    Dialog->edReplaceTo->SetText(To);
    Dialog->sbPost->Click();
  }
};

TEST_F(ParamsTest, OpensOnTheEditorPageWithEveryControlFromItsSetting) {
  Host.Options.GutterShow = false;
  Host.Options.bHidden = true;
  Host.Options.CSSfg = TColor(0x123456);
  Host.Options.Indent = 4;
  Host.Options.PathPerl = "/usr/bin/perl";
  Host.Extras.HideMovingSize = 33;
  Open();
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Параметры приложения"));
  EXPECT_EQ(Dialog->pcParams->GetPageCount(), 6);
  EXPECT_EQ(Dialog->pcParams->GetActivePageIndex(), 0);
  EXPECT_EQ(Dialog->btClose->GetCaption(), Cp1251("От&мена"));
  EXPECT_EQ(Dialog->btClose->GetModalResult(), mrCancel);
  EXPECT_TRUE(Dialog->btOK->GetDefault());
  EXPECT_FALSE(Dialog->cbGutterShow->GetChecked());
  EXPECT_TRUE(Dialog->cbHidden->GetChecked());
  EXPECT_EQ(Dialog->pnCSSfg->GetColor(), TColor(0x123456));
  EXPECT_EQ(Dialog->seIndent->GetIntValue(), 4);
  EXPECT_EQ(Dialog->bePerl->GetText(), "/usr/bin/perl");
  EXPECT_EQ(Dialog->edHideMovingSize->GetText(), "33");
  // Not set by the test, so the text comes from DefaultAppOptions.
  EXPECT_EQ(Dialog->peFontSize->GetText(), "10");
  EXPECT_EQ(Entries(), Host.List);
  for (int32_t I = 0; I < 2; ++I) EXPECT_EQ(Dialog->lbWords->GetImageIndex(I), 0);
}

TEST_F(ParamsTest, OkWithoutChangesAppliesTheSameValuesOnceAndNothingBefore) {
  const TAppOptions Before = Host.Options;
  const TAppExtras ExtrasBefore = Host.Extras;
  const auto ListBefore = Host.List;
  Open();
  // Changed and changed back: the final values are the same, and Applied staying 0 shows that
  // touching a control alone reaches nothing outside the dialog.
  Dialog->cbHidden->SetChecked(!Before.bHidden);
  Dialog->cbHidden->SetChecked(Before.bHidden);
  EXPECT_EQ(Host.Applied, 0);
  Dialog->btOK->Click();
  EXPECT_EQ(Dialog->GetModalResult(), mrOk);
  EXPECT_EQ(Host.Applied, 1);
  EXPECT_EQ(Host.Options, Before);
  EXPECT_EQ(Host.OptionsWhenApplied, Before);
  EXPECT_EQ(Host.Extras, ExtrasBefore);
  EXPECT_EQ(Host.List, ListBefore);
}

TEST_F(ParamsTest, EveryEditReachesTheSettingsOnlyOnOk) {
  Host.Options.Tabs2Spaces = false;
  Host.Options.CtrlC = true;
  Open();
  Dialog->cbTabs2Spaces->SetChecked(true);
  Dialog->cbCtrlC->SetChecked(false);
  Dialog->seCodeDelay->SetIntValue(700);
  Dialog->edTabScrollInterval->SetText("250");
  Dialog->edPHPParams->SetText("-l -n");
  Host.NextColor = TColor(0x00ABCDEF);
  // The handler is called directly with the panel as Sender, which is the panel whose colour has
  // to change.
  Dialog->pnPHPbg->OnClick(Dialog->pnPHPbg);
  // The setting is still the old one here, so it doubles as the expected starting colour; the
  // chosen colour lives only in the panel until OK.
  EXPECT_EQ(Host.ColorsAsked, std::vector<TColor>{Host.Options.PHPbg});
  EXPECT_EQ(Dialog->pnPHPbg->GetColor(), TColor(0x00ABCDEF));
  EXPECT_NE(Host.Options.PHPbg, TColor(0x00ABCDEF));
  EXPECT_FALSE(Host.Options.Tabs2Spaces);
  Dialog->btOK->Click();
  EXPECT_TRUE(Host.Options.Tabs2Spaces);
  EXPECT_FALSE(Host.Options.CtrlC);
  EXPECT_EQ(Host.Options.CodeDelay, 700);
  EXPECT_EQ(Host.Extras.TabScrollInterval, 250);
  EXPECT_EQ(Host.Options.ParamsPHP, "-l -n");
  EXPECT_EQ(Host.Options.PHPbg, TColor(0x00ABCDEF));
  EXPECT_EQ(Host.OptionsWhenApplied.PHPbg, TColor(0x00ABCDEF));
}

TEST_F(ParamsTest, ValuesOutsideTheControlsLimitsAreBroughtToTheNearestBound) {
  struct Row {
    const char* Name;
    // A pointer to member lets one table cover several settings, each row storing into and reading
    // back from the same field.
    int32_t TAppOptions::*Field;
    int32_t Stored, Shown;
  };
  const Row Rows[] = {
      {"auto-save below a second", &TAppOptions::AutoSaveInt, 0, kParamsAutoSaveMin},
      {"auto-save negative", &TAppOptions::AutoSaveInt, -5, kParamsAutoSaveMin},
      {"auto-save within", &TAppOptions::AutoSaveInt, 15000, 15000},
      {"tab width zero", &TAppOptions::Indent, 0, kParamsIndentMin},
      {"tab width past the edit control's", &TAppOptions::Indent, 1000, kParamsIndentMax},
      {"font size zero", &TAppOptions::FontSize, 0, kParamsFontSizeMin},
      {"font size huge", &TAppOptions::FontSize, 5000, kParamsFontSizeMax},
      {"extra lines negative", &TAppOptions::ExtraLines, -3, kParamsExtraLinesMin},
      {"proposal delay negative", &TAppOptions::CodeDelay, -1, kParamsCodeDelayMin},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Starts every row from the defaults, so the value brought into range by the row before cannot
    // influence the next one.
    Host.Options = DefaultAppOptions();
    Host.Options.*R.Field = R.Stored;
    Open();
    // Nothing is edited, so opening and confirming is enough to repair a stored value: an interval
    // of -5 comes back as 1000 and a tab width of 1000 as 256, while 15000 stays as it is.
    Dialog->btOK->Click();
    EXPECT_EQ(Host.Options.*R.Field, R.Shown);
  }
}

TEST_F(ParamsTest, TypedNumbersOutsideTheLimitsAreBroughtToTheNearestBound) {
  Open();
  // OK follows at once, with no focus change in between, so the typed text has to be brought into
  // range by OK itself: 500 becomes 1000 and 900 becomes 256.
  Dialog->seAutoSaveInt->SetText("500");
  Dialog->seIndent->SetText("900");
  Dialog->btOK->Click();
  EXPECT_EQ(Host.Options.AutoSaveInt, kParamsAutoSaveMin);
  EXPECT_EQ(Host.Options.Indent, kParamsIndentMax);
}

TEST_F(ParamsTest, TypedFontSizeIsClampedAndAnEmptyOneIsTen) {
  Open();
  Dialog->peFontSize->SetText("999");
  Dialog->btOK->Click();
  EXPECT_EQ(Host.Options.FontSize, kParamsFontSizeMax);
  Open();
  // Blank text is not treated as zero, which would end at the lower bound 6; it becomes 10, and
  // the field shows it too.
  Dialog->peFontSize->SetText("  ");
  Dialog->btOK->Click();
  EXPECT_EQ(Dialog->peFontSize->GetText(), "10");
  EXPECT_EQ(Host.Options.FontSize, 10);
}

TEST_F(ParamsTest, NumberFieldsTakeDigitsOnlyAndAnEmptiedDelayIsZero) {
  Open();
  // Keystrokes go to the focused control, so the dialog has to be visible and, further down, the
  // field's page has to be the active one.
  Dialog->Show();
  struct Row {
    const char* Name;
    int32_t Page;
    // The common base of the mask edit and the pick edit, so one loop can drive both.
    TkdInplaceMaskEdit* Field;
    const char* Typed;
    const char* Kept;
  };
  const Row Rows[] = {
      {"delay field", 2, Dialog->edHideInterval, "4a-2 x7", "427"},
      {"font size", 0, Dialog->peFontSize, "1q4", "14"},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Dialog->pcParams->SetActivePageIndex(R.Page);
    Pump();
    // Emptied before typing, so the kept text consists of typed characters alone: "4a-2 x7" loses
    // the letters, the minus and the space and leaves "427".
    R.Field->SetText("");
    R.Field->SetFocus();
    Pump();
    test::TypeText(R.Typed);
    Pump();
    EXPECT_EQ(R.Field->GetText(), R.Kept);
  }
  // SetText bypasses the key filter, which is how blanks get into a digits-only field. Unlike the
  // font size, an empty delay is a plain 0.
  Dialog->edShowInterval->SetText("   ");
  Dialog->btOK->Click();
  EXPECT_EQ(Host.Extras.HideInterval, 427);
  EXPECT_EQ(Host.Options.FontSize, 14);
  EXPECT_EQ(Dialog->edShowInterval->GetText(), "0");
  EXPECT_EQ(Host.Extras.ShowInterval, 0);
}

TEST_F(ParamsTest, AnInstalledFontIsSelectedAndAMissingOneIsKeptOnOk) {
  TStrings* Fonts = Screen->GetFonts();
  // The test selects by index 0 and 1, so it needs at least two installed fonts.
  ASSERT_GT(Fonts->GetCount(), 1);
  // The second font rather than the first, so a list that merely starts on its first item would
  // not pass.
  Host.Options.FontName = Fonts->Get(1);
  Open();
  EXPECT_EQ(Dialog->peFontName->GetItems()->GetCount(), Fonts->GetCount());
  EXPECT_EQ(Dialog->peFontName->GetItemIndex(), 1);
  Dialog->peFontName->SetItemIndex(0);
  Dialog->btOK->Click();
  EXPECT_EQ(Host.Options.FontName, Fonts->Get(0));

  // A name missing from the list selects nothing, yet OK must not replace it with an empty or
  // neighbouring name, or settings from a machine with other fonts would be lost.
  Host.Options.FontName = "No Such Family 4711";
  Open();
  EXPECT_EQ(Dialog->peFontName->GetItemIndex(), -1);
  Dialog->btOK->Click();
  EXPECT_EQ(Host.Options.FontName, "No Such Family 4711");
}

TEST_F(ParamsTest, SavingAPathThatDiffersOnlyInCaseUpdatesThatEntry) {
  Open();
  // Trimmed and compared without regard to case, the path matches "/srv/www", so that entry is
  // overwritten in place: it takes the new spelling and address but keeps position 0.
  Post("  /SRV/WWW ", " http://dev.local ");
  EXPECT_EQ(Entries(),
            (std::vector<TReplaceAddrsList>{{"/SRV/WWW", "http://dev.local"}, {"/home/u/site", "http://site"}}));
  EXPECT_EQ(Dialog->lbWords->GetItemIndex(), 0);
  EXPECT_EQ(Dialog->edReplaceFrom->GetText(), "");
  EXPECT_EQ(Dialog->edReplaceTo->GetText(), "");
  // No entry has this path, so it is appended as the third one, with the same picture as the
  // others.
  Post("/var/www", "http://var");
  EXPECT_EQ(Entries().size(), 3u);
  EXPECT_EQ(Entries()[2], (TReplaceAddrsList{"/var/www", "http://var"}));
  EXPECT_EQ(Dialog->lbWords->GetImageIndex(2), 0);
  Dialog->btOK->Click();
  EXPECT_EQ(Host.List, Entries());
}

TEST_F(ParamsTest, SavingWithAnEmptyPathOrAddressDoesNothing) {
  Open();
  Post("  ", "http://x");
  Post("/opt/x", "   ");
  EXPECT_EQ(Entries(), Host.List);
  // The fields hold the trimmed texts even though nothing was saved: the path stays for another
  // try, and the three blanks of the address have become an empty text.
  EXPECT_EQ(Dialog->edReplaceFrom->GetText(), "/opt/x");
  EXPECT_EQ(Dialog->edReplaceTo->GetText(), "");
}

TEST_F(ParamsTest, SelectingAnEntryFillsTheFieldsAndNewEmptiesThem) {
  Open();
  Dialog->lbWords->SetItemIndex(1);
  // The selection is set from code, so the click handler that copies the entry into the fields is
  // called explicitly.
  Dialog->lbWords->OnClick(Dialog->lbWords);
  EXPECT_EQ(Dialog->edReplaceFrom->GetText(), "/home/u/site");
  EXPECT_EQ(Dialog->edReplaceTo->GetText(), "http://site");
  Dialog->sbAdd->Click();
  EXPECT_EQ(Dialog->edReplaceFrom->GetText(), "");
  EXPECT_EQ(Dialog->edReplaceTo->GetText(), "");
}

TEST_F(ParamsTest, MovingAnEntryChangesItsPriorityAndStopsAtTheEnds) {
  // Added before Open so that the dialog loads it as the third entry. Two moves up take it from
  // index 2 to 0, and the steps past either end change nothing.
  Host.List.push_back({"/c", "http://c"});
  Open();
  Dialog->lbWords->SetItemIndex(2);
  Dialog->sbMoveDown->Click();  // already last
  Dialog->sbMoveUp->Click();
  Dialog->sbMoveUp->Click();
  Dialog->sbMoveUp->Click();  // already first
  EXPECT_EQ(Dialog->lbWords->GetItemIndex(), 0);
  EXPECT_EQ(Entries()[0], (TReplaceAddrsList{"/c", "http://c"}));
  EXPECT_EQ(Entries()[1], (TReplaceAddrsList{"/srv/www", "http://localhost"}));
  Dialog->sbMoveDown->Click();
  EXPECT_EQ(Dialog->lbWords->GetItemIndex(), 1);
  EXPECT_EQ(Entries()[1], (TReplaceAddrsList{"/c", "http://c"}));
  // With no selection there is nothing to move, and the index -1 must not reach the list.
  Dialog->lbWords->SetItemIndex(-1);
  const auto Now = Entries();
  Dialog->sbMoveUp->Click();
  EXPECT_EQ(Entries(), Now);
}

TEST_F(ParamsTest, DeleteAndClearAskFirstAndCancelKeepsTheList) {
  Open();
  Dialog->edReplaceFrom->SetText("typed");
  Dialog->sbDel->Click();  // nothing selected: nothing asked
  EXPECT_TRUE(gAsked.empty());
  Dialog->lbWords->SetItemIndex(0);
  gAnswer = IDCANCEL;
  Dialog->sbDel->Click();
  Dialog->sbClear->Click();
  EXPECT_EQ(gAsked, (std::vector<std::string>{Cp1251("Удалить текущий элемент из списка?"),
                                              Cp1251("Вы действительно хотите очистить список?")}));
  EXPECT_EQ(Entries(), Host.List);
  gAnswer = IDOK;
  // The refused deletion left index 0 selected, so this click removes the first entry without
  // selecting again.
  Dialog->sbDel->Click();
  EXPECT_EQ(Entries(), (std::vector<TReplaceAddrsList>{{"/home/u/site", "http://site"}}));
  // Text typed but not yet saved survives both the selection made from code and the deletion.
  EXPECT_EQ(Dialog->edReplaceFrom->GetText(), "typed");
  Dialog->sbClear->Click();
  EXPECT_TRUE(Entries().empty());
  gAsked.clear();
  Dialog->sbClear->Click();  // an empty list: nothing asked
  EXPECT_TRUE(gAsked.empty());
  // An emptied list is a valid result and replaces the host's entries on OK.
  Dialog->btOK->Click();
  EXPECT_TRUE(Host.List.empty());
}

TEST_F(ParamsTest, CancelAfterEditingTheListLeavesItAsItWas) {
  const auto Before = Host.List;
  Open();
  Dialog->lbWords->SetItemIndex(1);
  Dialog->sbMoveUp->Click();
  // The hook answers OK by default, so the entry just moved to the top really is deleted from the
  // dialog's list; the host's list must still not notice.
  Dialog->sbDel->Click();
  Post("/new", "http://new");
  Dialog->cbSaveBKP->SetChecked(!Host.Options.SaveBKP);
  // ShowModal runs its own message loop and does not return until the dialog closes, so the key
  // press has to come from the idle handler inside that loop.
  Application->OnIdle = [](TObject*, bool&) { test::KeyPress(VK_ESCAPE); };
  EXPECT_EQ(Dialog->ShowModal(), mrCancel);
  EXPECT_EQ(Host.List, Before);
  EXPECT_EQ(Host.Applied, 0);
  EXPECT_EQ(Host.Options, DefaultAppOptions());
}

TEST_F(ParamsTest, ExecuteOpensOnTheAskedPageAndEnterIsOk) {
  // Static so that the lambda without captures can write to it.
  static int32_t PageSeen = -1;
  Application->OnIdle = [](TObject*, bool&) {
    // The page is read before Enter is pressed, since ExecuteParams creates and destroys its own
    // dialog and nothing of it is left to inspect afterwards.
    if (auto* D = dynamic_cast<TfmParams*>(Screen->GetActiveForm())) PageSeen = D->pcParams->GetActivePageIndex();
    test::KeyPress(VK_RETURN);
  };
  EXPECT_TRUE(ExecuteParams(Host, kParamsCheckPage));
  EXPECT_EQ(PageSeen, kParamsCheckPage);
  EXPECT_EQ(Host.Applied, 1);
  Application->OnIdle = [](TObject*, bool&) { test::KeyPress(VK_ESCAPE); };
  EXPECT_FALSE(ExecuteParams(Host));
  // Still 1 from the first run: closing with Escape applies nothing.
  EXPECT_EQ(Host.Applied, 1);
}

class InterpreterChoice : public ParamsTest {
 protected:
  klv::testing::TempFolder Dir{"params"};
  std::string MakeFile(const char* Name, mode_t Mode) {
    const std::string Path = Dir.Path() + "/" + Name;
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its mode changes. The mode is set by chmod because a newly created file gets its permissions
    // from the umask.
    std::ofstream(Path) << "#!/bin/sh\n";
    chmod(Path.c_str(), Mode);
    return Path;
  }
};

TEST_F(InterpreterChoice, AnExecutableGoesIntoTheFieldAndTheDocumentFilterComesBack) {
  Open();
  Host.OpenDialog.Choice = MakeFile("php8", 0755);
  Dialog->bePerl->OnButtonClick(Dialog->bePerl, 0);
  EXPECT_EQ(Dialog->bePerl->GetText(), Host.OpenDialog.Choice);
  // The interpreter choice borrows the main window's open dialog, so its own filter is in force
  // only while Execute runs.
  EXPECT_EQ(Host.OpenDialog.FilterSeen, Cp1251("Выполняемые файлы|*"));
  EXPECT_EQ(Host.OpenDialog.FilterIndexSeen, 1);
  EXPECT_EQ(Host.OpenDialog.GetFilter(), Host.ParamsDocumentFilter());
  // Filter indexes count from 1, so 2 is the "All" entry of the document filter.
  EXPECT_EQ(Host.OpenDialog.GetFilterIndex(), 2);
  EXPECT_TRUE(gAsked.empty());
  Dialog->btOK->Click();
  EXPECT_EQ(Host.Options.PathPerl, Host.OpenDialog.Choice);
}

TEST_F(InterpreterChoice, AFileThatCannotRunOrACancelLeavesTheField) {
  Open();
  const std::string Before = Dialog->bePHP->GetText();
  struct Row {
    const char* Name;
    std::string Choice;
    size_t Warnings;
  };
  const Row Rows[] = {
      {"not executable", MakeFile("notes.txt", 0644), 1},
      {"a folder", Dir.Path(), 1},
      {"cancelled", "", 0},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    gAsked.clear();
    Host.OpenDialog.Choice = R.Choice;
    // An index that neither filter has, set anew for each row, so the 2 expected below must have
    // been written by this call, even after a cancel.
    Host.OpenDialog.SetFilterIndex(5);
    Dialog->bePHP->OnButtonClick(Dialog->bePHP, 0);
    EXPECT_EQ(Dialog->bePHP->GetText(), Before);
    // Warnings pass through the same message box hook as questions, so their number is the size of
    // gAsked; a cancelled choice gives none.
    EXPECT_EQ(gAsked.size(), R.Warnings);
    EXPECT_EQ(Host.OpenDialog.GetFilterIndex(), 2);
  }
}

}  // namespace

// Message dialogs: captions, icons and buttons given to the message box, and answers.
#include "classlib/Dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/ControlsTestUtil.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

using namespace klv::classlib::testutil;

namespace {

// Tests the message boxes and the file dialogs without a user. SetUp hooks the platform's message
// box, so a call lands in gShown and returns gAnswer at once. The file dialog tests add a
// temporary folder and a static driver that works on the form's controls and sets the modal
// result, so Execute returns. The same hook then catches the questions and refusals that the file
// form raises.
struct Shown {
  std::string Text, Caption;
  UINT Type = 0;
};
// Holds the last box only; a test that must know whether one appeared needs it empty beforehand.
Shown gShown;
// SetUp does not reset the answer, so a test that depends on it sets it before the call.
int gAnswer = IDOK;

class DialogsTest : public ControlTest {
 protected:
  void SetUp() override {
    gShown = Shown{};
    pt::SetMessageBoxAnswer([](const char* Text, const char* Caption, UINT Type) {
      gShown = Shown{Text, Caption, Type};
      return gAnswer;
    });
  }
};

TEST_F(DialogsTest, MessageDlgShowsTypeCaptionIconAndButtonsAndReturnsTheAnswer) {
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int Answer;
    const char* Caption;
    UINT Flags;
    int32_t Result;
  } const Cases[] = {
      {mtWarning, TMsgDlgButtons{mbOK}, IDOK, "Warning", MB_OK | MB_ICONWARNING, mrOk},
      {mtError, mbOKCancel, IDCANCEL, "Error", MB_OKCANCEL | MB_ICONSTOP, mrCancel},
      {mtConfirmation, mbYesNoCancel, IDNO, "Confirm", MB_YESNOCANCEL | MB_ICONQUESTION, mrNo},
      {mtInformation, mbYesNo, IDYES, "Information", MB_YESNO | MB_ICONINFORMATION, mrYes},
      {mtConfirmation, TMsgDlgButtons{mbRetry, mbCancel, mbHelp}, IDRETRY, "Confirm",
       MB_RETRYCANCEL | MB_HELP | MB_ICONQUESTION, mrRetry},
      {mtWarning, mbAbortRetryIgnore, IDIGNORE, "Warning", MB_ABORTRETRYIGNORE | MB_ICONWARNING, mrIgnore},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Caption);
    gAnswer = C.Answer;
    // The box speaks in ID codes and MessageDlg in mr codes, so each case pairs the two: IDNO must
    // come back as mrNo.
    EXPECT_EQ(MessageDlg("Save changes?", C.Type, C.Buttons, 0), C.Result);
    EXPECT_EQ(gShown.Text, "Save changes?");
    EXPECT_EQ(gShown.Caption, C.Caption);
    // The type gives the icon and the button set one MB_ combination. Help is a flag added to it:
    // Retry, Cancel and Help become MB_RETRYCANCEL with MB_HELP.
    EXPECT_EQ(gShown.Type, C.Flags);
  }
}

// The window system's titles follow the interface language; a caller's caption stays.
TEST_F(DialogsTest, InTheRussianInterfaceTheTypeCaptionsAreRussian) {
  // The language setting outlives the test, so the destructor puts it back however the test ends.
  struct Restore {
    ~Restore() { klv::platform::SetInterfaceLanguage(0); }
  } R;
  klv::platform::SetInterfaceLanguage(0x0419);
  struct Case {
    TMsgDlgType Type;
    const char* Caption;  // UTF-8
  } const Cases[] = {{mtWarning, "Предупреждение"},
                     {mtError, "Ошибка"},
                     {mtInformation, "Информация"},
                     {mtConfirmation, "Подтверждение"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Caption);
    MessageDlg("x", C.Type, TMsgDlgButtons{mbOK}, 0);
    // The table is UTF-8, while the box receives code page 1251.
    EXPECT_EQ(gShown.Caption, Cp1251(C.Caption));
  }
  MessageDlgCaption("Kelvora", "x", mtConfirmation, mbYesNo, 0);
  EXPECT_EQ(gShown.Caption, "Kelvora");
}

TEST_F(DialogsTest, ButtonsTheBoxCannotShowRaiseWithoutShowingAnything) {
  // Neither set matches an MB_ combination: the message box has no to-all buttons, and none of its
  // sets pairs OK with No.
  EXPECT_THROW(MessageDlg("x", mtConfirmation, TMsgDlgButtons{mbYes, mbNo, mbYesToAll, mbNoToAll}, 0),
               EInvalidOperation);
  EXPECT_THROW(MessageDlg("x", mtConfirmation, TMsgDlgButtons{mbOK, mbNo}, 0), EInvalidOperation);
  // SetUp emptied gShown, so empty text means the exception came before any box.
  EXPECT_EQ(gShown.Text, "");
}

TEST_F(DialogsTest, ShowMessageUsesTheApplicationTitle) {
  Application->SetTitle("Kelvora");
  gAnswer = IDOK;
  ShowMessage("Done");
  EXPECT_EQ(gShown.Text, "Done");
  EXPECT_EQ(gShown.Caption, "Kelvora");
  EXPECT_EQ(gShown.Type, static_cast<UINT>(MB_OK));
  // Application is shared by the tests, so the title must not stay behind.
  Application->SetTitle("");
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The open and save dialogs, driven through their form.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"

namespace {

class FileDialogTest : public DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    // The process id and the test's name keep runs side by side out of each other's files.
    Dir = std::filesystem::temp_directory_path() / ("klv_filedlg_" + std::to_string(::getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir / "sub");
    for (const char* N : {"a.html", "b.html", "c.css", "d.php", ".hidden.html", "notes.txt"})
      std::ofstream(Dir / N) << N;
  }
  void TearDown() override {
    TFileDialogForm::TestDriver = nullptr;
    std::filesystem::remove_all(Dir);
    DialogsTest::TearDown();
  }
  std::string D() const { return Dir.string() + "/"; }
  std::vector<std::string> Entries(TFileDialogForm& F) {
    std::vector<std::string> E;
    for (int32_t I = 0; I < F.lbEntries->GetItems()->GetCount(); ++I) E.push_back(F.lbEntries->GetItems()->Get(I));
    return E;
  }
  std::vector<std::string> Files(TOpenDialog& Dlg) {
    std::vector<std::string> F;
    for (int32_t I = 0; I < Dlg.GetFiles()->GetCount(); ++I) F.push_back(Dlg.GetFiles()->Get(I));
    return F;
  }
  std::filesystem::path Dir;
};

TEST_F(FileDialogTest, FiltersIndexHiddenFilesAndTheOrderOfAMultipleChoice) {
  TOpenDialog Dlg(nullptr);
  // Labels and masks alternate between the bars, and a semicolon joins the masks of one entry.
  // Filter indexes count from 1, the combo box's rows from 0: row 2 below is All and comes back as
  // filter index 3.
  Dlg.SetFilter("Web|*.html;*.css|PHP|*.php|All|*.*");
  Dlg.SetFilterIndex(1);
  Dlg.SetInitialDir(Dir.string());
  Dlg.SetOptions(TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
  std::vector<std::string> Shown, AfterFilter;
  TFileDialogForm::TestDriver = [&](TFileDialogForm& F) {
    Shown = Entries(F);
    F.cbFilter->SetItemIndex(2);
    F.FilterChange(F.cbFilter);
    AfterFilter = Entries(F);
    // The user picks c.css, then a.html, then d.php (Ctrl+click): that order stands.
    for (const char* N : {"c.css", "a.html", "d.php"}) {
      // Rows are looked up by name, since ../ and sub/ stand before the files and shift them.
      const int32_t I = F.lbEntries->GetItems()->IndexOf(N);
      F.lbEntries->SetSelected(I, true);
      F.lbEntries->SetItemIndex(I);
      F.EntriesClick(F.lbEntries);
    }
    EXPECT_EQ(F.edName->GetText(), "\"c.css\" \"a.html\" \"d.php\"");
    if (F.Accept()) F.SetModalResult(mrOk);
  };
  ASSERT_TRUE(Dlg.Execute());
  EXPECT_EQ(Shown, (std::vector<std::string>{"../", "sub/", "a.html", "b.html", "c.css"}));
  EXPECT_EQ(AfterFilter, (std::vector<std::string>{"../", "sub/", "a.html", "b.html", "c.css", "d.php", "notes.txt"}))
      << "no hidden file unless asked for";
  // The list shows a.html before c.css, so this order can only come from the clicks; GetFileName
  // gives the first of them.
  EXPECT_EQ(Files(Dlg), (std::vector<std::string>{D() + "c.css", D() + "a.html", D() + "d.php"}));
  EXPECT_EQ(Dlg.GetFileName(), D() + "c.css");
  EXPECT_EQ(Dlg.GetFilterIndex(), 3) << "the filter the user chose last";

  // Replaces the whole set, so the multiple choice and the need for an existing file are off in
  // this second run.
  Dlg.SetOptions(TOpenOptions{ofForceShowHidden});
  TFileDialogForm::TestDriver = [&](TFileDialogForm& F) {
    Shown = Entries(F);
    F.edName->SetText(".hidden.html");
    if (F.Accept()) F.SetModalResult(mrOk);
  };
  ASSERT_TRUE(Dlg.Execute());
  EXPECT_NE(std::find(Shown.begin(), Shown.end(), ".hidden.html"), Shown.end());
  EXPECT_EQ(Files(Dlg), (std::vector<std::string>{D() + ".hidden.html"}));
}

TEST_F(FileDialogTest, OpenRefusesAMissingFileAndANameOfAFolderOpensIt) {
  TOpenDialog Dlg(nullptr);
  Dlg.SetOptions(TOpenOptions{ofFileMustExist});
  Dlg.SetFileName(D() + "a.html");  // presets the folder and the name
  std::string Preset, FolderAfter;
  // Starts as true, so the check after Execute fails unless the driver ran and the entry was
  // refused.
  bool AcceptedMissing = true;
  TFileDialogForm::TestDriver = [&](TFileDialogForm& F) {
    Preset = F.GetFolder() + F.edName->GetText();
    F.edName->SetText("missing.html");
    AcceptedMissing = F.Accept();
    F.edName->SetText("sub");
    // Accept is false here for another reason: a folder's name moves the form into that folder and
    // the dialog goes on.
    EXPECT_FALSE(F.Accept());
    FolderAfter = F.GetFolder();
    F.SetModalResult(mrCancel);
  };
  EXPECT_FALSE(Dlg.Execute());
  EXPECT_EQ(Preset, D() + "a.html");
  EXPECT_FALSE(AcceptedMissing);
  EXPECT_NE(gShown.Text.find("missing.html"), std::string::npos) << gShown.Text;
  EXPECT_EQ(FolderAfter, D() + "sub/");
}

TEST_F(FileDialogTest, SaveAsksBeforeReplacingAndAddsTheDefaultExtension) {
  TSaveDialog Dlg(nullptr);
  Dlg.SetInitialDir(Dir.string());
  Dlg.SetOptions(TOpenOptions{ofOverwritePrompt});
  Dlg.SetDefaultExt("html");
  struct Case {
    const char* Typed;
    int Answer;
    bool Chosen;
    const char* File;
  } const Cases[] = {
      {"a.html", IDNO, false, ""},        // exists, the user keeps it
      {"a.html", IDYES, true, "a.html"},  // exists, the user replaces it
      {"new", IDYES, true, "new.html"},   // the default extension; nothing to ask
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Typed);
    gAnswer = C.Answer;
    // Emptied for each case, or the third would still see the question of the second.
    gShown = Shown{};
    TFileDialogForm::TestDriver = [&](TFileDialogForm& F) {
      F.edName->SetText(C.Typed);
      // A refused Accept ends in Cancel, so the IDNO case makes Execute return false.
      F.SetModalResult(F.Accept() ? mrOk : mrCancel);
    };
    EXPECT_EQ(Dlg.Execute(), C.Chosen);
    if (C.Chosen) EXPECT_EQ(Dlg.GetFileName(), D() + C.File);
    // The entry new becomes new.html, which does not exist, so no question may appear for it.
    EXPECT_EQ(!gShown.Text.empty(), std::string(C.Typed) == "a.html") << "asked only about an existing file";
  }
  gAnswer = IDOK;
}

}  // namespace

namespace {

// In the Russian interface the open and save dialogs, their buttons, labels and their own
// question are Russian.
TEST_F(FileDialogTest, InTheRussianInterfaceItsTextsAndItsQuestionAreRussian) {
  struct Restore {
    ~Restore() { klv::platform::SetInterfaceLanguage(0); }
  } R;
  klv::platform::SetInterfaceLanguage(0x0419);
  auto Texts = [](TFileDialogForm& F) {
    std::string S = F.GetCaption() + "|" + F.btOk->GetCaption() + "|" + F.btCancel->GetCaption();
    // Only labels tied to a control are taken, in the order the form holds its components, and the
    // expected strings rely on that order.
    for (int32_t I = 0; I < F.GetComponentCount(); ++I)
      if (auto* L = dynamic_cast<TLabel*>(F.GetComponent(I)); L && L->GetFocusControl()) S += "|" + L->GetCaption();
    return S;
  };
  std::string Open, Save;
  TOpenDialog OpenDlg(nullptr);
  OpenDlg.SetInitialDir(Dir.string());
  TFileDialogForm::TestDriver = [&](TFileDialogForm& F) {
    Open = Texts(F);
    F.SetModalResult(mrCancel);
  };
  EXPECT_FALSE(OpenDlg.Execute());
  EXPECT_EQ(Open, Cp1251("Открытие|&Открыть|Отмена|&Имя файла:|&Тип файлов:"));

  TSaveDialog SaveDlg(nullptr);
  SaveDlg.SetInitialDir(Dir.string());
  SaveDlg.SetOptions(TOpenOptions{ofOverwritePrompt});
  // No to the replacement makes Accept false, yet the question is still in gShown for the last two
  // checks.
  gAnswer = IDNO;
  TFileDialogForm::TestDriver = [&](TFileDialogForm& F) {
    Save = Texts(F);
    F.edName->SetText("a.html");
    F.SetModalResult(F.Accept() ? mrOk : mrCancel);
  };
  EXPECT_FALSE(SaveDlg.Execute());
  gAnswer = IDOK;
  EXPECT_EQ(Save, Cp1251("Сохранить как|&Сохранить|Отмена|&Имя файла:|&Тип файлов:"));
  EXPECT_EQ(gShown.Caption, Cp1251("Сохранить как"));
  // Only the wording goes through the code page; the path is joined as it stands.
  EXPECT_EQ(gShown.Text, D() + "a.html" + Cp1251(" уже существует.\nЗаменить его?"));
}

TEST_F(FileDialogTest, ShownTheNameBoxHasTheFocusWithThePresetSelected) {
  TFileDialogForm F(nullptr, false);
  F.SetFolder(Dir.string());
  F.edName->SetText("a.html");
  F.Show();
  // Focus and selection are checked only after the messages raised by Show have been handled.
  pt::PumpMessages();
  EXPECT_TRUE(F.edName->Focused());
  EXPECT_EQ(F.edName->GetSelText(), "a.html") << "typing replaces the preset name";
  F.Hide();
}

}  // namespace

// The choice of the current macro: the stored names listed (cut at their first dot), the
// recorder's macro name shown, a chosen file loaded on OK, a file deleted after its
// question, and a damaged file reported while the recorder keeps its macro.
#include "aids/uMacros.h"

#include <sys/stat.h>

#include <memory>

#include "aids/AidsDialogsTestUtil.h"
#include "aids/MacroFiles.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "editor/KlvMacroRecorder.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::aids::testutil;

// Gives each test a macros folder, one recorder and at most one open dialog. The dialog keeps a
// plain pointer to Recorder, so Dialog is declared after it and is destroyed first.
class MacrosDialog : public AidsDialogTest {
 protected:
  void SetUp() override {
    AidsDialogTest::SetUp();
    mkdir(klv::aids::MacrosFolder(Data.Path()).c_str(), 0700);
  }
  void TearDown() override {
    // Frees the dialog before the base fixture takes down what it set up.
    Dialog.reset();
    AidsDialogTest::TearDown();
  }
  // A macro of typed characters stored as Name.
  void Store(const std::string& FileName, const std::string& Typed) {
    // A recorder of its own writes the file, so storing a macro leaves the fixture's Recorder as
    // it was. FileName includes the extension, unlike the bare name MacroFile takes.
    TKlvMacroRecorder R(nullptr);
    for (char Ch : Typed) {
      auto E = std::make_unique<TKlvCharEvent>();
      E->SetKey(Ch);
      R.AddEvent(std::move(E));
    }
    R.SaveToFile(klv::aids::MacrosFolder(Data.Path()) + "/" + FileName);
  }
  TfmMacros* Open() {
    // The separate reset destroys the previous dialog before the next is constructed; the second
    // reset alone would build the new one while the old still existed.
    Dialog.reset();
    Dialog.reset(new TfmMacros(Application, &Recorder, Data.Path()));
    Dialog->AfterConstruction();
    return Dialog.get();
  }
  // Joins the characters of the recorder's character events in order and skips events of other
  // types, so tests can compare the macro held as text.
  std::string Typed() const {
    std::string S;
    for (int32_t I = 0; I < Recorder.EventCount(); ++I)
      if (auto* C = dynamic_cast<TKlvCharEvent*>(Recorder.GetEvent(I))) S += C->GetKey();
    return S;
  }
  TKlvMacroRecorder Recorder{nullptr};
  std::unique_ptr<TfmMacros> Dialog;
};

TEST_F(MacrosDialog, ListsTheStoredNamesAndLoadsTheChosenOne) {
  Store("abc.mcr", "abc");
  Store("x.y.mcr", "xy");
  // Sets the title alone, with no events. The text "abc" found after OK can therefore only come
  // from the file.
  Recorder.SetMacroTitle("abc");
  Open();
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Макросы"));
  EXPECT_EQ(Dialog->btClose->GetCaption(), Cp1251("От&мена"));
  EXPECT_TRUE(Dialog->btOK->GetDefault());
  EXPECT_EQ(Dialog->GetListed()->GetTextStr(), "abc\r\nx\r\n") << "x.y.mcr lists as x";
  EXPECT_EQ(Dialog->GetChosen(), "abc");
  EXPECT_EQ(ShowActing(
                Dialog.get(), [this] { Dialog->btOK->Click(); }, 0),
            mrOk);
  EXPECT_EQ(Typed(), "abc");
  EXPECT_EQ(Recorder.GetMacroTitle(), "abc");

  Open();
  // The listed name x leads to x.mcr, while the stored file is x.y.mcr. Nothing is loaded, and the
  // earlier macro stays.
  Dialog->SetChosen("x");
  EXPECT_EQ(ShowActing(
                Dialog.get(), [this] { Dialog->btOK->Click(); }, 0),
            mrOk)
      << "closes with OK although x.mcr is missing";
  EXPECT_EQ(Typed(), "abc");
}

TEST_F(MacrosDialog, DeleteAsksThenRemovesTheFileButNotTheMacroHeld) {
  Store("gone.mcr", "g");
  Store("kept.mcr", "k");
  // Makes "g" the macro held, so the last check can tell it apart from the file being deleted.
  Recorder.LoadFromFile(klv::aids::MacroFile(Data.Path(), "gone"));
  Open();
  Dialog->SetChosen("gone");
  // First the refusal, which must leave the file in place, then the consent, which removes it.
  Answer = IDCANCEL;
  Dialog->btDelMacro->Click();
  EXPECT_EQ(Shown, std::vector<std::string>{Cp1251("Удалить выделенный элемент?")});
  EXPECT_TRUE(FileExists(klv::aids::MacroFile(Data.Path(), "gone")));
  Answer = IDOK;
  Dialog->SetChosen("gone");
  Dialog->btDelMacro->Click();
  EXPECT_FALSE(FileExists(klv::aids::MacroFile(Data.Path(), "gone")));
  EXPECT_EQ(Dialog->GetListed()->GetTextStr(), "kept\r\n");
  EXPECT_EQ(Typed(), "g") << "the current macro stays playable";
}

TEST_F(MacrosDialog, ADamagedFileIsReportedAndNotLoaded) {
  Store("whole.mcr", "ok");
  Recorder.LoadFromFile(klv::aids::MacroFile(Data.Path(), "whole"));
  // Five events announced, none there.
  Write(klv::aids::MacroFile(Data.Path(), "torn"), std::string("\x05\x00\x00\x00", 4));
  EXPECT_FALSE(IsWholeMacroFile(klv::aids::MacroFile(Data.Path(), "torn")));
  EXPECT_TRUE(IsWholeMacroFile(klv::aids::MacroFile(Data.Path(), "whole")));
  Open();
  Dialog->SetChosen("torn");
  EXPECT_EQ(ShowActing(
                Dialog.get(), [this] { Dialog->btOK->Click(); }, 0),
            mrOk);
  // An assertion that stops the test, because the next line indexes Shown[0].
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("torn.mcr"), std::string::npos);
  EXPECT_EQ(Typed(), "ok");
  // Title and events both still belong to the macro loaded first, as the damaged file was read
  // only by the probing recorder.
  EXPECT_EQ(Recorder.GetMacroTitle(), "whole");
}

}  // namespace

// The fixture of the companion tests: an edit control on a shown form (headless backend)
// with helpers to set its text, run commands and type.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "classlib/ControlsTestUtil.h"
#include "editor/KlvEdit.h"

class KlvCompanionTest : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    Form = klv::classlib::testutil::PlainForm(600, 400);
    Edit = NewEdit();
    Form->Show();
    klv::classlib::testutil::Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  TKlvEdit* NewEdit() {
    auto* E = new TKlvEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(0, 0, 500, 300);
    return E;
  }
  void SetText(const std::string& T, TKlvEdit* E = nullptr) {
    E = E ? E : Edit;
    E->GetLines()->SetText(T);
    E->ClearUndo();
  }
  std::string Text(TKlvEdit* E = nullptr) const { return (E ? E : Edit)->GetLines()->GetTextStr(); }
  void Cmd(TKlvEditorCommand C, char Ch = '\0', void* Data = nullptr) { Edit->CommandProcessor(C, Ch, Data); }
  void Type(const std::string& S) {
    for (char C : S) Cmd(C == '\n' ? ecLineBreak : ecChar, C);
  }
  void UndoAll() {
    for (int I = 0; I < 1000 && Edit->CanUndo(); ++I) Edit->Undo();
  }

  klv::classlib::testutil::TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
};

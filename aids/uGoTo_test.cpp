// The go-to dialog: its fields from the state, the radio buttons following the field
// entered, and what OK gives back for whole numbers and for other texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "aids/uGoTo.h"
#include "aids/DocumentSearch.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::aids;

// Runs the go-to dialog with Fill acting on it once it is up, then OK.
bool RunGoTo(TGoToState& State, TGoToTarget& Target, std::function<void(TfmGoTo*)> Fill, bool Ok = true) {
  static std::function<void(TfmGoTo*)> Act;
  Act = [Fill, Ok](TfmGoTo* D) {
    Fill(D);
    D->SetModalResult(Ok ? mrOk : mrCancel);
  };
  // Acts once the dialog is up in its modal loop.
  Application->OnIdle = [](TObject*, bool& Done) {
    TfmGoTo* D = nullptr;
    for (int32_t I = 0; I < Screen->GetFormCount() && !D; ++I) D = dynamic_cast<TfmGoTo*>(Screen->GetForms(I));
    if (!Act || !D || !D->GetVisible()) return;
    auto A = std::move(Act);
    Act = nullptr;
    A(D);
    Done = false;  // the modal loop looks at the result before it waits again
  };
  TScopeExit NoIdle([] { Application->OnIdle = nullptr; });
  return ExecuteGoTo(Application, State, Target);
}

TEST(GoToDialog, ControlsAndTheRadioButtonOfTheFieldEntered) {
  std::unique_ptr<TfmGoTo> D(new TfmGoTo(Application));
  D->AfterConstruction();
  EXPECT_EQ(D->GetCaption(), Cp1251("Перейти на строку"));
  EXPECT_EQ(D->HelpContext, 15);
  EXPECT_EQ(D->rbOtn->GetCaption(), Cp1251("Координирование"));
  EXPECT_EQ(D->rbAbs->GetCaption(), Cp1251("Абсолютная позиция"));
  EXPECT_EQ(D->lbLine->GetCaption(), Cp1251("Номер строки"));
  EXPECT_EQ(D->lbCol->GetCaption(), Cp1251("Номер столбца"));
  EXPECT_EQ(D->btOK->GetCaption(), "O&K");
  EXPECT_TRUE(D->btOK->GetDefault());
  EXPECT_EQ(D->btClose->GetCaption(), Cp1251("&Отмена"));
  EXPECT_EQ(D->btClose->GetModalResult(), mrCancel);
  EXPECT_TRUE(D->rbOtn->GetChecked());
  EXPECT_EQ(EditText(D->peLine), "1");
  D->seAbsPosEnter(AsControl(D->seAbsPos));
  EXPECT_TRUE(D->rbAbs->GetChecked());
  EXPECT_TRUE(D->GetAbsolute());
  D->peLineEnter(AsControl(D->peCol));
  EXPECT_TRUE(D->rbOtn->GetChecked());
}

// The line number is what a person types first: the dialog opens with its box focused,
// not the close button the base dialog made before it (Enter there would cancel).
TEST(GoToDialog, OpensWithTheLineBoxFocused) {
  TGoToState State;
  TGoToTarget Target;
  RunGoTo(
      State, Target,
      [](TfmGoTo* D) {
        TWinControl* Line = AsControl(D->peLine);
        TWinControl* Active = D->GetActiveControl();
        EXPECT_TRUE(Active == Line || (Active && Active->GetParent() == Line))
            << (Active ? Active->GetName() : std::string("nothing")) << " is focused";
      },
      false);
}

TEST(GoToDialog, OkGoesWhereWholeNumbersSayAndRemembersThem) {
  TGoToState State;
  State.LineHistory = "5\r\n";
  struct {
    const char* Name;
    std::string Line, Column;
    int32_t Position;
    bool Absolute;
    bool Goes;
    TGoToTarget Target;
    std::string LineHistory;
  } Cases[] = {
      {"line and column", "40", "3", 0, false, true, {40, 3, 0}, "5\r\n40\r\n"},
      {"the same number again is listed once", "40", "3", 0, false, true, {40, 3, 0}, "5\r\n40\r\n"},
      {"position ignored without its choice", "7", "1", 99, false, true, {7, 1, 0}, "5\r\n40\r\n7\r\n"},
      {"position with its choice", "7", "1", 99, true, true, {7, 1, 99}, "5\r\n40\r\n7\r\n"},
      {"not a number: stored, nothing moves", "abc", "1", 0, false, false, {}, "5\r\n40\r\n7\r\n"},
  };
  for (const auto& C : Cases) {
    TGoToTarget Target;
    const bool Goes = RunGoTo(State, Target, [&](TfmGoTo* D) {
      EXPECT_EQ(PickItems(D->peLine), HistoryItems(State.LineHistory)) << C.Name;
      SetEditText(D->peLine, C.Line);
      SetEditText(D->peCol, C.Column);
      SetSpinValue(D->seAbsPos, C.Position);
      (C.Absolute ? D->rbAbs : D->rbOtn)->SetChecked(true);
    });
    EXPECT_EQ(Goes, C.Goes) << C.Name;
    if (Goes) {
      EXPECT_EQ(Target.Line, C.Target.Line) << C.Name;
      EXPECT_EQ(Target.Column, C.Target.Column) << C.Name;
      EXPECT_EQ(Target.AbsolutePosition, C.Target.AbsolutePosition) << C.Name;
    }
    EXPECT_EQ(State.LineText, C.Line) << C.Name;
    EXPECT_EQ(State.LineHistory, C.LineHistory) << C.Name;
  }
  // The texts come back at the next opening; cancel keeps the state.
  TGoToTarget Target;
  EXPECT_FALSE(RunGoTo(
      State, Target,
      [](TfmGoTo* D) {
        EXPECT_EQ(EditText(D->peLine), "abc");
        SetEditText(D->peLine, "3");
      },
      false));
  EXPECT_EQ(State.LineText, "abc");
}

}  // namespace

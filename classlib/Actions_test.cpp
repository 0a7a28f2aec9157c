// Actions: linked controls follow and run them, shortcuts reach them through the form,
// idle updates, and the edit actions carried out by the focused control.
#include "classlib/Actions.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"

using namespace klv::classlib::testutil;

namespace {

class ActionsTest : public ControlTest {};

TEST_F(ActionsTest, LinkedButtonFollowsTheActionAndRunsItWhenClicked) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* List = new TActionList(F.get());
  auto* Save = new TAction(F.get());
  Save->SetActionList(List);
  Save->SetCaption("Save");
  Save->SetHint("Save|Saves the file");
  int Runs = 0;
  Save->OnExecute = [&](TObject*) { ++Runs; };
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  B->SetAction(Save);
  EXPECT_EQ(B->GetCaption(), "Save");
  EXPECT_EQ(B->GetHint(), "Save|Saves the file");
  Save->SetEnabled(false);
  EXPECT_FALSE(B->GetEnabled());
  Save->SetCaption("Save as");
  EXPECT_EQ(B->GetCaption(), "Save as");
  F->Show();
  Click(B, 5, 5);
  Pump();
  EXPECT_EQ(Runs, 0);  // disabled
  Save->SetEnabled(true);
  EXPECT_TRUE(B->GetEnabled());
  Click(B, 5, 5);
  Pump();
  EXPECT_EQ(Runs, 1);
  // A control forgets an action that is freed.
  TObject::Free(Save);
  EXPECT_EQ(B->GetAction(), nullptr);
  EXPECT_EQ(List->GetActionCount(), 0);
  Click(B, 5, 5);
  Pump();
  EXPECT_EQ(Runs, 1);
}

TEST_F(ActionsTest, ShortcutRunsTheEnabledActionOfTheFormBeforeTheControlSeesTheKey) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* List = new TActionList(F.get());
  auto* Find = new TAction(F.get());
  Find->SetActionList(List);
  Find->SetShortCut(TextToShortCut("Ctrl+F"));
  int Runs = 0;
  Find->OnExecute = [&](TObject*) { ++Runs; };
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  std::string Keys;
  B->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { Keys += std::to_string(Key) + " "; };
  F->Show();
  B->SetFocus();
  Pump();
  auto CtrlF = [] {
    pt::KeyDown(VK_CONTROL);
    pt::KeyPress('F');
    pt::KeyUp(VK_CONTROL);
    Pump();
  };
  CtrlF();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Keys, "17 ");  // Ctrl reached the button, F did not
  Find->SetEnabled(false);
  Keys.clear();
  CtrlF();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Keys, "17 70 ");
  pt::KeyPress('F');  // without Ctrl it is no shortcut
  Pump();
  EXPECT_EQ(Runs, 1);
}

TEST_F(ActionsTest, IdleLoopUpdatesActionsOfVisibleForms) {
  auto F = PlainForm(300, 200);
  auto* List = new TActionList(F.get());
  auto* A = new TAction(F.get());
  A->SetActionList(List);
  bool Allowed = false;
  int Updates = 0;
  A->OnUpdate = [&](TObject*) {
    ++Updates;
    A->SetEnabled(Allowed);
  };
  bool Stepped = false;
  TIdleEvent Saved = Application->OnIdle;
  Application->OnIdle = [&](TObject*, bool& Done) {
    Done = Stepped;  // one round that does not wait
    Stepped = true;
  };
  Application->HandleMessage();
  EXPECT_EQ(Updates, 0);  // the form is hidden
  F->Show();
  Application->ProcessMessages();
  Stepped = false;
  Application->HandleMessage();
  EXPECT_GE(Updates, 1);
  EXPECT_FALSE(A->GetEnabled());
  Allowed = true;
  Stepped = false;
  Application->HandleMessage();
  EXPECT_TRUE(A->GetEnabled());
  Application->OnIdle = Saved;
}

TEST_F(ActionsTest, CheckingAGroupedActionUnchecksTheOthersAndAutoCheckToggles) {
  TOwned<TActionList> List(new TActionList(nullptr));
  std::vector<TAction*> Acts;
  for (int I = 0; I < 3; ++I) {
    auto* A = new TAction(List.get());
    A->SetActionList(List.get());
    A->SetGroupIndex(I < 2 ? 1 : 0);
    Acts.push_back(A);
  }
  Acts[0]->SetChecked(true);
  Acts[2]->SetChecked(true);
  Acts[1]->SetChecked(true);
  EXPECT_FALSE(Acts[0]->GetChecked());
  EXPECT_TRUE(Acts[1]->GetChecked());
  EXPECT_TRUE(Acts[2]->GetChecked());  // not in the group
  Acts[2]->SetAutoCheck(true);
  Acts[2]->OnExecute = [](TObject*) {};
  Acts[2]->Execute();
  EXPECT_FALSE(Acts[2]->GetChecked());
}

// A control that answers the copy and select-all actions, as an edit control does.
class TCopyingControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  bool HasSelection = false;
  std::string Log;
  bool ExecuteAction(TBasicAction* A) override {
    if (dynamic_cast<TEditCopy*>(A)) {
      Log += "copy ";
      return true;
    }
    if (dynamic_cast<TEditSelectAll*>(A)) {
      Log += "select all ";
      return true;
    }
    return false;
  }
  bool UpdateAction(TBasicAction* A) override {
    if (auto* C = dynamic_cast<TEditCopy*>(A)) {
      C->SetEnabled(HasSelection);
      return true;
    }
    if (auto* S = dynamic_cast<TEditSelectAll*>(A)) {
      S->SetEnabled(true);
      return true;
    }
    return false;
  }
};

TEST_F(ActionsTest, EditActionsAreCarriedOutByTheFocusedControl) {
  auto F = PlainForm(300, 200);
  auto* Copy = new TEditCopy(F.get());
  auto* All = new TEditSelectAll(F.get());
  auto* Paste = new TEditPaste(F.get());
  EXPECT_EQ(Copy->GetShortCut(), TextToShortCut("Ctrl+C"));
  EXPECT_EQ(Copy->GetCaption(), "&Copy");
  auto* Ed = new TCopyingControl(F.get());
  Ed->SetParent(F.get());
  Ed->SetTabStop(true);
  auto* Other = new TButton(F.get());
  Other->SetParent(F.get());
  F->Show();
  Ed->SetFocus();
  Pump();

  EXPECT_FALSE(Copy->Execute());  // nothing selected: disabled
  EXPECT_FALSE(Copy->GetEnabled());
  Ed->HasSelection = true;
  EXPECT_TRUE(Copy->Execute());
  EXPECT_TRUE(All->Execute());
  EXPECT_FALSE(Paste->Execute());  // the control does not paste: disabled
  EXPECT_FALSE(Paste->GetEnabled());
  EXPECT_EQ(Ed->Log, "copy select all ");

  // Focus elsewhere: nobody handles them.
  Other->SetFocus();
  Pump();
  EXPECT_FALSE(Copy->Execute());
  EXPECT_FALSE(Copy->GetEnabled());
  // An explicit Control is used whatever has the focus.
  Copy->SetControl(Ed);
  EXPECT_TRUE(Copy->Execute());
  EXPECT_EQ(Ed->Log, "copy select all copy ");
}

// One link family serves every kind of client: a menu item follows all of the action's
// properties, and a client class of its own (here a tool-button-like object that shows
// Checked as pressed) needs only the setters it cares about.
TEST_F(ActionsTest, MenuItemsAndOtherClientsFollowTheActionThroughOneLinkFamily) {
  struct TPressedLink : TActionLink {
    using TActionLink::TActionLink;
    bool Down = false;
    std::string Caption;
    void SetChecked(bool Value) override { Down = Value; }
    void SetCaption(const std::string& Value) override { Caption = Value; }
  };
  auto F = PlainForm(300, 200, 10, 10);
  auto* Wrap = new TAction(F.get());
  Wrap->SetCaption("&Wrap");
  Wrap->SetShortCut(TextToShortCut("Ctrl+W"));
  Wrap->SetImageIndex(4);
  Wrap->SetAutoCheck(true);
  int Runs = 0;
  Wrap->OnExecute = [&](TObject*) { ++Runs; };

  auto* Item = new TMenuItem(F.get());
  Item->SetAction(Wrap);
  TObject Button;
  TPressedLink Link(&Button);
  Link.SetAction(Wrap);
  EXPECT_EQ(Item->GetCaption(), "&Wrap");
  EXPECT_EQ(Item->GetShortCut(), TextToShortCut("Ctrl+W"));
  EXPECT_EQ(Item->GetImageIndex(), 4);
  EXPECT_EQ(Link.Caption, "&Wrap");
  EXPECT_EQ(Link.GetClient(), &Button);

  // The item's click runs the action once (its OnClick is the action's own handler).
  Item->OnClick = Wrap->OnExecute;
  Item->Click();
  EXPECT_EQ(Runs, 1);
  EXPECT_TRUE(Wrap->GetChecked());
  EXPECT_TRUE(Item->GetChecked());
  EXPECT_TRUE(Link.Down);
  EXPECT_TRUE(Link.Execute());
  EXPECT_EQ(Runs, 2);
  EXPECT_FALSE(Link.Down);

  // Unlinking stops the following; a freed action is forgotten by every link.
  Item->SetAction(nullptr);
  Wrap->SetCaption("Wrap lines");
  EXPECT_EQ(Item->GetCaption(), "&Wrap");
  EXPECT_EQ(Link.Caption, "Wrap lines");
  Item->SetAction(Wrap);
  TObject::Free(Wrap);
  EXPECT_EQ(Item->GetAction(), nullptr);
  EXPECT_EQ(Link.GetAction(), nullptr);
  EXPECT_FALSE(Link.Execute());
  EXPECT_EQ(Runs, 2);
}

}  // namespace

namespace {

// A control that shows hints, as a status bar's hint panel does.
class THintShowingControl : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::string Shown;
  bool ExecuteAction(TBasicAction* A) override {
    if (auto* H = dynamic_cast<THintAction*>(A)) {
      Shown = H->GetHint();
      return true;
    }
    return false;
  }
};

TEST_F(ActionsTest, ApplicationHintGoesToTheControlsUnlessOnHintTakesIt) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* Holder = new TPanel(F.get());
  Holder->SetParent(F.get());
  auto* C = new THintShowingControl(F.get());
  C->SetParent(Holder);  // found below the form's direct children too
  F->Show();
  Application->SetHint("Opens a file");
  EXPECT_EQ(C->Shown, "Opens a file");

  int Handled = 0;
  Application->OnHint = [&Handled](TObject*) { ++Handled; };
  Application->SetHint("Saves the file");
  EXPECT_EQ(Handled, 1);
  EXPECT_EQ(C->Shown, "Opens a file") << "the handler took it";
  Application->OnHint = nullptr;
  Application->SetHint("");
  EXPECT_EQ(C->Shown, "");
}

}  // namespace

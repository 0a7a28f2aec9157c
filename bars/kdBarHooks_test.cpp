// The bar hooks: keys to the main menu and open menus, shortcuts and accelerators, clicks
// outside menus, and the bar hint's timing and placement (all on the test clock).
#include "bars/kdBarHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarHints.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarSubItems.h"
#include "classlib/StdCtrls.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// A key going down (true) or up (false).
using TStroke = std::pair<UINT, bool>;

// Drives the hooks with simulated keys and clicks against a shown form whose edit box holds the
// focus. A test builds a main menu or toolbars, makes its strokes or clicks, pumps the messages so
// that the program takes them, and then looks at where they went: the keys the edit recorded, the
// handlers that ran, and the state of the menus. Since the menus leave the focus in the edit, a
// key missing from its records was taken on the way. The records grow through a test, so they are
// cleared before the strokes that matter.
class BarHookTest : public BarTest {
 protected:
  // The form is shown and its messages pumped before the edit asks for the focus, because a window
  // has to be visible to receive typed keys. The second pump settles the focus before a test
  // starts typing.
  void SetUp() override {
    BarTest::SetUp();
    // The form owns the edit and destroys it, so the fixture keeps a plain pointer and must not
    // delete it.
    Edit = new TEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 150, 200, 24);
    Edit->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) { EditDowns.push_back(Key); };
    Edit->OnKeyUp = [this](TObject*, uint16_t& Key, TShiftState) { EditUps.push_back(Key); };
    Form->Show();
    pt::PumpMessages();
    Edit->SetFocus();
    pt::PumpMessages();
  }
  // Lets the clock run again even for tests that did not freeze it, so that a frozen clock does
  // not leak into the next test. This comes before the base class takes the form down.
  void TearDown() override {
    pt::FreezeClock(false);
    BarTest::TearDown();
  }
  // Each stroke reaches the program before the next is made, as a hand types.
  void Type(std::initializer_list<TStroke> Strokes) {
    for (const TStroke& S : Strokes) {
      if (S.second)
        pt::KeyDown(S.first);
      else
        pt::KeyUp(S.first);
      // Pumping inside the loop is what separates the strokes: without it they would queue up and
      // be taken together, which is the case the typed-ahead test makes on purpose.
      pt::PumpMessages();
    }
  }
  void Press(UINT Key) { Type({{Key, true}, {Key, false}}); }
  TkdBarButton* CaptionButton(const std::string& Caption) {
    TkdBarButton* B = Button(Caption);
    B->SetPaintStyle(psCaption);
    return B;
  }
  // Builds the bar completely, with links, main-menu role and docking, before showing it, and
  // pumps once at the end so that the item views and rectangles the tests ask for exist on return.
  // The indexes used by View follow the order of the captions.
  TkdBar* MainMenu(std::initializer_list<const char*> Captions) {
    TkdBar* M = Bar("Main");
    for (const char* C : Captions) Link(M, CaptionButton(C));
    M->SetIsMainMenu(true);
    M->SetDockingStyle(dsTop);
    M->SetVisible(true);
    pt::PumpMessages();
    return M;
  }
  TkdBarItemControl* View(TkdBar* B, int I) { return B->ItemLinks()->GetItem(I)->GetControl(); }
  // Looks for the key anywhere in the record, so it tells whether the key arrived since the last
  // clear, not when or how often.
  bool EditSawDown(uint16_t Key) const { return std::find(EditDowns.begin(), EditDowns.end(), Key) != EditDowns.end(); }
  bool EditSawUp(uint16_t Key) const { return std::find(EditUps.begin(), EditUps.end(), Key) != EditUps.end(); }

  TEdit* Edit = nullptr;
  std::vector<uint16_t> EditDowns, EditUps;
};

// Form owns the fixture's manager and Second owns the other, so destroying a form destroys its
// manager. Resetting Form leaves one manager and the hooks stay; resetting Second leaves none, and
// both the hooks and the hint window are gone.
TEST_F(BarHookTest, TheHooksComeWithTheFirstManagerAndGoWithTheLast) {
  EXPECT_TRUE(BarHooksInstalled());
  ASSERT_NE(BarHintWindow(), nullptr);
  klv::classlib::testutil::TOwned<TForm> Second = klv::classlib::testutil::PlainForm(100, 100);
  new TkdBarManager(Second.get());
  Form.reset();
  EXPECT_TRUE(BarHooksInstalled()) << "one manager still lives";
  Second.reset();
  EXPECT_FALSE(BarHooksInstalled());
  EXPECT_EQ(BarHintWindow(), nullptr);
}

// Alt enters the menu when it is pressed and released with no other key in between. In the fourth
// case Shift goes down while Alt is held, so releasing Alt first still does not count as Alt
// alone.
TEST_F(BarHookTest, AltAloneAndF10EnterTheMainMenu) {
  struct Case {
    const char* Name;
    std::vector<TStroke> Strokes;
    bool UseF10;
    bool Enters;
  } Cases[] = {
      {"Alt alone", {{VK_MENU, true}, {VK_MENU, false}}, true, true},
      {"Alt+F5", {{VK_MENU, true}, {VK_F5, true}, {VK_F5, false}, {VK_MENU, false}}, true, false},
      {"Alt+letter", {{VK_MENU, true}, {'Q', true}, {'Q', false}, {VK_MENU, false}}, true, false},
      {"Alt released after another key",
       {{VK_MENU, true}, {VK_SHIFT, true}, {VK_MENU, false}, {VK_SHIFT, false}},
       true,
       false},
      {"F10", {{VK_F10, true}, {VK_F10, false}}, true, true},
      {"Ctrl+F10", {{VK_CONTROL, true}, {VK_F10, true}, {VK_F10, false}, {VK_CONTROL, false}}, true, false},
      {"F10 without UseF10ForMenu", {{VK_F10, true}, {VK_F10, false}}, false, false},
  };
  TkdBar* M = MainMenu({"&File", "&Edit", "&View"});
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Manager->UseF10ForMenu = C.UseF10;
    EditUps.clear();
    for (const TStroke& S : C.Strokes) Type({S});
    // Compared as a truth value, so a case that must not enter fails if the menu bar is in
    // keyboard mode, just as an entering case fails if it is not.
    EXPECT_EQ(Manager->GetKeyboardModeBar() == M->GetControl(), C.Enters);
    if (C.Enters) {
      EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 0)) << "the first item is selected";
      // The last stroke of an entering case is the release of its key: VK_MENU for Alt, VK_F10 for
      // F10. The edit must not have seen that release.
      EXPECT_FALSE(EditSawUp(static_cast<uint16_t>(C.Strokes.back().first))) << "the key-up that entered is eaten";
      // Each case has to start with no menu active, or the next one would send its strokes to the
      // menu left open by this one.
      M->GetControl()->LeaveKeyboardMode();
    } else if (!C.UseF10) {
      EXPECT_TRUE(EditSawUp(VK_F10)) << "F10 goes on to the form";
    }
  }
}

TEST_F(BarHookTest, KeysGoToTheOpenMenuAndTheClosingKeysUpIsSwallowed) {
  TkdBar* M = MainMenu({"&File", "&Edit", "&View"});
  Press(VK_F10);
  ASSERT_EQ(Manager->GetKeyboardModeBar(), M->GetControl());
  // Cleared after entering, so that the checks below concern the arrow and the keys after it and
  // not the F10 that opened the menu.
  EditDowns.clear();
  EditUps.clear();
  Press(VK_RIGHT);
  // Entering selected item 0, so one Right moves the selection to item 1.
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 1));
  EXPECT_FALSE(EditSawDown(VK_RIGHT));
  // Input-method keys are the input method's even while a menu is open.
  Type({{VK_PROCESSKEY, true}});
  EXPECT_TRUE(EditSawDown(VK_PROCESSKEY));
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 1));
  Type({{VK_PROCESSKEY, false}});
  // Escape closes the menu with its key-down; its key-up must not reach the form.
  Type({{VK_ESCAPE, true}});
  // Checked between the press and the release: the menu is already closed when the release comes,
  // so the release has to be swallowed although no menu is there to take it.
  EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr);
  Type({{VK_ESCAPE, false}});
  EXPECT_FALSE(EditSawDown(VK_ESCAPE));
  EXPECT_FALSE(EditSawUp(VK_ESCAPE));
  EXPECT_EQ(GetFocus(), Edit->GetHandle()) << "the focus is back where it was";
  // A swallowed key-up still leaves its key up for the program.
  EXPECT_GE(GetKeyState(VK_ESCAPE), 0);
  // The next key goes to the form again.
  Press(VK_RIGHT);
  EXPECT_TRUE(EditSawDown(VK_RIGHT));
}

// While customizing, a click on a sub-item opens its menu for editing and runs nothing;
// keys are not the menu's (they go on to the form) except Esc, which lets go of a capture
// the menu holds; a release outside leaves the menus open, a press outside closes them.
TEST_F(BarHookTest, WhileCustomizingTheHooksLeaveTheOpenMenuToEditing) {
  TkdBar* M = Bar("Main");
  auto* File = new TkdBarSubItem(Form.get());
  File->SetCaption("&File");
  // Both handlers write to one list, so the order and the source of any run can be seen.
  std::vector<std::string> Runs;
  File->OnClick = [&](TObject*) { Runs.push_back("File"); };
  TkdBarButton* New = Button("&New");
  New->OnClick = [&](TObject*) { Runs.push_back("New"); };
  File->ItemLinks()->Add()->SetItem(New);
  Link(M, File);
  M->SetIsMainMenu(true);
  M->SetDockingStyle(dsTop);
  M->SetVisible(true);
  pt::PumpMessages();
  Manager->SetCustomizing(true);
  pt::PumpMessages();
  // The Customize dialog took the focus and disabled the form; the keys here are typed into
  // the form's edit as a program would let them be (the dialog's own keys are its tests).
  ASSERT_NE(CustomizingForm(), nullptr);
  // A disabled window cannot take the focus, so the form has to be enabled before the two SetFocus
  // calls.
  EnableWindow(Form->GetHandle(), TRUE);
  Form->SetFocus();
  Edit->SetFocus();
  pt::PumpMessages();
  // Gives the middle of an item in screen coordinates, which the simulated mouse uses. A rectangle
  // from 100 to 140 across and 20 to 40 down gives the point 120, 30.
  auto Center = [](TCustomkdBarControl* W, TkdBarItemLink* L) {
    const RECT R = W->GetItemScreenRect(L->GetControl());
    return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
  };
  // Asks the sub-item for its menu window afresh at each call. The result is null once the menu
  // has closed, which is how the test tells open from closed without holding a pointer to a
  // destroyed window.
  auto Menu = [&] { return dynamic_cast<TkdBarSubMenuControl*>(File->ItemLinks()->GetBarControl()); };
  const POINT OnFile = Center(M->GetControl(), M->ItemLinks()->GetItem(0));
  pt::MouseClick(OnFile.x, OnFile.y);
  pt::PumpMessages();
  ASSERT_NE(Menu(), nullptr) << "the first click opens the menu";
  EXPECT_EQ(Manager->GetSelectedItem(), M->ItemLinks()->GetItem(0)->GetControl());
  const POINT OnNew = Center(Menu(), File->ItemLinks()->GetItem(0));
  pt::MouseClick(OnNew.x, OnNew.y);
  pt::PumpMessages();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Manager->GetSelectedItem(), File->ItemLinks()->GetItem(0)->GetControl()) << "selected for editing";
  // Entries of the sub-item itself are dropped first, so the next check concerns the command
  // inside the menu, New, which was clicked for editing.
  Runs.erase(std::remove(Runs.begin(), Runs.end(), "File"), Runs.end());
  EXPECT_TRUE(Runs.empty()) << "nothing ran";

  struct Row {
    const char* Name;
    UINT Key;
    bool Capture;     // the menu holds the mouse capture (a command pressed in it)
    bool FormGetsIt;  // the key goes on to the form
  };
  // Escape comes twice, without and with the capture, since the capture alone decides whether the
  // key is used up or goes on to the form. The menu stays open in all four rows.
  for (const Row& R : {Row{"a letter", 'N', false, true}, Row{"down", VK_DOWN, false, true},
                       Row{"escape", VK_ESCAPE, false, true}, Row{"escape with the capture", VK_ESCAPE, true, false}}) {
    SCOPED_TRACE(R.Name);
    // Taken just before the stroke, in the last row alone. The check below that nothing holds the
    // capture therefore proves the release in that row and is plainly true in the others.
    if (R.Capture) SetCapture(Menu()->GetHandle());
    EditDowns.clear();
    Type({{R.Key, true}});
    EXPECT_EQ(EditSawDown(static_cast<uint16_t>(R.Key)), R.FormGetsIt);
    EXPECT_EQ(GetCapture(), nullptr);
    Type({{R.Key, false}});
    ASSERT_NE(Menu(), nullptr) << "the menu stays open";
  }
  EXPECT_EQ(Manager->GetSelectedItem(), File->ItemLinks()->GetItem(0)->GetControl());

  RECT W{};
  GetWindowRect(Menu()->GetHandle(), &W);
  // A point 40 pixels right of and 20 below the menu's lower right corner, so it cannot lie on the
  // menu: a menu ending at 200, 90 gives 240, 110.
  const POINT Outside{W.right + 40, W.bottom + 20};
  // A release without a press before it, so that the reaction to the button going up is seen apart
  // from the reaction to it going down.
  pt::MouseUp(Outside.x, Outside.y);
  pt::PumpMessages();
  EXPECT_NE(Menu(), nullptr) << "a release outside leaves it";
  pt::MouseClick(Outside.x, Outside.y);
  pt::PumpMessages();
  EXPECT_EQ(Menu(), nullptr) << "a press outside closes it";
  Manager->SetCustomizing(false);
}

// While a menu's detach bar is dragged, the drag's own loop takes keys and clicks.
TEST_F(BarHookTest, WhileADetachBarIsDraggedTheHooksLeaveKeysAndClicksAlone) {
  TkdBar* M = MainMenu({"&File", "&Edit"});
  Press(VK_F10);
  ASSERT_EQ(Manager->GetKeyboardModeBar(), M->GetControl());
  // Sets the state by hand, with no drag loop running. A key or click left alone by the hooks thus
  // has nothing else to move the selection or close the menu.
  Manager->SetDetachingMenu(true);
  EditDowns.clear();
  Type({{VK_RIGHT, true}});
  // F10 selected item 0, and a forwarded Right would have moved the selection to item 1.
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 0)) << "not forwarded to the menu";
  Type({{VK_RIGHT, false}});
  pt::MouseClick(300, 250);
  pt::PumpMessages();
  EXPECT_EQ(Manager->GetKeyboardModeBar(), M->GetControl()) << "a press elsewhere closes nothing";
  Manager->SetDetachingMenu(false);
  // With the state reset the hooks serve the menu again, so Escape ends keyboard mode before the
  // fixture is taken down.
  Press(VK_ESCAPE);
}

TEST_F(BarHookTest, ShortcutsRunFromAnywhereInTheFormInTheBarsOrder) {
  TkdBar* M = MainMenu({"&File"});
  TkdBar* Standard = Bar("Standard");
  // Gets its item but is not made visible, which is what the third case relies on.
  TkdBar* Hidden = Bar("Hidden");
  std::vector<std::string> Runs;
  // Makes a button that records its name when it runs. The name is captured by value, because the
  // handler outlives the call that created it.
  auto Command = [&](TkdBar* B, const std::string& Name, TkdShortCut Cut) {
    TkdBarButton* It = Button(Name);
    It->SetShortCut(Cut);
    It->OnClick = [&Runs, Name](TObject*) { Runs.push_back(Name); };
    Link(B, It);
    return It;
  };
  // A shortcut is the key code combined with modifier flags, so two buttons given the same value
  // compete for one stroke, as the two save commands do.
  const TkdShortCut CtrlS = kdscCtrl | 'S', CtrlO = kdscCtrl | 'O', CtrlH = kdscCtrl | 'H';
  // The toolbar comes first in the bar list, the main menu is asked first all the same.
  Command(Standard, "toolbar save", CtrlS);
  Command(Standard, "open", CtrlO);
  Command(M, "menu save", CtrlS);
  Command(Hidden, "hidden", CtrlH);
  TkdBarButton* Disabled = Command(Standard, "disabled", kdscCtrl | 'D');
  Disabled->SetEnabled(false);
  Standard->SetDockingStyle(dsTop);
  Standard->SetVisible(true);
  pt::PumpMessages();
  struct Case {
    const char* Name;
    UINT Key;
    const char* Runs;  // what ran, "" for nothing (the key then reaches the form)
  } Cases[] = {
      {"main menu first", 'S', "menu save"},
      {"then the visible toolbars", 'O', "open"},
      {"not a hidden bar", 'H', ""},
      {"not a disabled item", 'D', ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Runs.clear();
    EditDowns.clear();
    Type({{VK_CONTROL, true}, {C.Key, true}, {C.Key, false}, {VK_CONTROL, false}});
    EXPECT_EQ(Runs.empty() ? std::string() : Runs.front(), C.Runs);
    // Ctrl+S belongs to two visible items; this fails if the second also runs after the first.
    EXPECT_LE(Runs.size(), 1u);
    // For S the list holds one entry and the edit must not have seen the key; for H and D the list
    // is empty and it must have. The two sides are equal in both situations.
    EXPECT_EQ(EditSawDown(static_cast<uint16_t>(C.Key)), Runs.empty()) << "a shortcut that ran is swallowed";
  }
}

// Alt with a letter that one caption has clicks that item at once; with a letter that several have
// it selects and waits, since the key alone does not say which is meant.
TEST_F(BarHookTest, UniqueAcceleratorsClickAndSharedOnesCycle) {
  TkdBar* M = MainMenu({"&File", "&Save", "&Select", "&Off"});
  int Files = 0, Saves = 0, Selects = 0, Offs = 0;
  // Builds a handler that counts into the given variable by reference, so the counters have to
  // outlive the handlers' use.
  auto Count = [](int& N) { return TNotifyEvent([&N](TObject*) { ++N; }); };
  M->ItemLinks()->GetItem(0)->GetItem()->OnClick = Count(Files);
  M->ItemLinks()->GetItem(1)->GetItem()->OnClick = Count(Saves);
  M->ItemLinks()->GetItem(2)->GetItem()->OnClick = Count(Selects);
  M->ItemLinks()->GetItem(3)->GetItem()->OnClick = Count(Offs);
  M->ItemLinks()->GetItem(3)->GetItem()->SetEnabled(false);

  // The F between Alt's press and release also keeps that release from entering the menu, so no
  // keyboard mode is left after the click.
  Type({{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}});
  EXPECT_EQ(Files, 1);
  EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr);

  // Two captions share "S": the first is selected, the next press selects the second.
  Type({{VK_MENU, true}, {'S', true}, {'S', false}});
  ASSERT_EQ(Manager->GetKeyboardModeBar(), M->GetControl());
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 1));
  // Alt has been held since the stroke before, so this is a second Alt+S: the selection goes from
  // Save at index 1 to Select at index 2.
  Type({{'S', true}, {'S', false}, {VK_MENU, false}});
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 2));
  // Cycling only selects; neither of the two items that share the letter has run.
  EXPECT_EQ(Saves + Selects, 0);
  M->GetControl()->LeaveKeyboardMode();

  // A disabled item's accelerator passes to the form.
  EditDowns.clear();
  Type({{VK_MENU, true}, {'O', true}, {'O', false}, {VK_MENU, false}});
  EXPECT_EQ(Offs, 0);
  EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr);
  EXPECT_TRUE(EditSawDown('O'));
}

// Keys typed faster than the program takes them (Alt+E, Down, Enter queued before the menu
// shows) do what they do when each is taken before the next: the thread's key state, not
// the keyboard's state now, tells whether Alt was down.
TEST_F(BarHookTest, KeysTypedAheadActAsKeysTypedOneByOne) {
  auto* EditMenu = new TkdBarSubItem(Form.get());
  EditMenu->SetCaption("&Edit");
  std::vector<std::string> Clicked;
  // The handler keeps the pointer itself, which stays valid because it points to a string literal.
  for (const char* Caption : {"One", "Two", "Three"}) {
    TkdBarButton* B = Button(Caption);
    B->OnClick = [&Clicked, Caption](TObject*) { Clicked.push_back(Caption); };
    EditMenu->ItemLinks()->Add()->SetItem(B);
  }
  TkdBar* M = MainMenu({"&File"});
  Link(M, EditMenu);
  pt::PumpMessages();
  // Alt+E opens the Edit menu, Down moves in it and Enter runs an item. All eight strokes are the
  // same in both runs; the difference is when the program gets to take them.
  const std::vector<TStroke> Strokes = {{VK_MENU, true}, {'E', true},      {'E', false},      {VK_MENU, false},
                                        {VK_DOWN, true}, {VK_DOWN, false}, {VK_RETURN, true}, {VK_RETURN, false}};
  struct Run {
    const char* Name;
    bool Ahead;
  } Runs[] = {{"one by one", false}, {"typed ahead", true}};
  // Filled by the first run and compared in the second, so the run by hand has to stay first in
  // the list.
  std::vector<std::string> ByHand;
  for (const Run& R : Runs) {
    SCOPED_TRACE(R.Name);
    Clicked.clear();
    EditDowns.clear();
    EditUps.clear();
    for (const TStroke& S : Strokes) {
      // Typed ahead, the strokes are queued with no pump between them, and the one after the loop
      // delivers them all. By then the keyboard itself already has Alt up while the queued E still
      // has to count as Alt+E.
      if (R.Ahead)
        S.second ? pt::KeyDown(S.first) : pt::KeyUp(S.first);
      else
        Type({S});
    }
    pt::PumpMessages();
    ASSERT_EQ(Clicked.size(), 1u) << "one command ran";
    if (!R.Ahead) ByHand = Clicked;
    EXPECT_EQ(Clicked, ByHand) << "the same command as typed by hand";
    // Alt's own press goes on to the focused control, as it does without a menu.
    EXPECT_EQ(EditDowns, std::vector<uint16_t>{VK_MENU}) << "no other key reached the focused control";
    // Alt's release is missing here although its press reached the edit, because by then the menu
    // is open and takes it.
    EXPECT_TRUE(EditUps.empty());
    EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr) << "the menus are closed";
  }
}

TEST_F(BarHookTest, ALeftClickOutsideClosesTheChainAndARightClickIsSwallowed) {
  TkdBar* M = MainMenu({"&File", "&Edit"});
  int FormPresses = 0;
  Form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++FormPresses; };
  // A bare spot of the form, right of the edit, which ends at 210, so a press that gets through is
  // counted by the form's own handler.
  const TPoint Outside = klv::classlib::testutil::ScreenPoint(Form.get(), 300, 100);

  Press(VK_F10);
  ASSERT_EQ(Manager->GetKeyboardModeBar(), M->GetControl());
  // The last argument picks the button: 3 is the right one, 1 the left.
  pt::MouseClick(Outside.x, Outside.y, 3);
  pt::PumpMessages();
  EXPECT_EQ(Manager->GetKeyboardModeBar(), M->GetControl()) << "the menu stays open";
  EXPECT_EQ(FormPresses, 0) << "the right click is swallowed";

  // A click on an item of the open menu is the menu's own.
  const RECT Second = M->ItemLinks()->GetItem(1)->ItemRect;
  const TPoint OnEdit = klv::classlib::testutil::ScreenPoint(M->GetControl(), Second.left + 3, Second.top + 3);
  pt::MouseMove(OnEdit.x, OnEdit.y);
  pt::PumpMessages();
  EXPECT_TRUE(MouseOverOpenMenu());
  EXPECT_EQ(ItemViewAtMouse(), View(M, 1));

  pt::MouseClick(Outside.x, Outside.y, 1);
  pt::PumpMessages();
  EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr) << "a left click outside closes the chain";
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
  EXPECT_EQ(FormPresses, 1) << "and reaches the form";
}

TEST_F(BarHookTest, AnOpenMenuTakesTheKeysAndClicksOutsideCloseOrAreSwallowed) {
  // A list of links with no bar or sub-item behind it, enough to open a menu window from. It lives
  // on the stack and goes before the fixture destroys the manager it refers to.
  TkdBarItemLinks Links(Manager, Form.get());
  std::vector<std::string> Clicked;
  for (const char* Caption : {"One", "Two", "Three"}) {
    TkdBarButton* B = Button(Caption);
    B->OnClick = [&Clicked, Caption](TObject*) { Clicked.push_back(Caption); };
    Links.Add()->SetItem(B);
  }
  int FormPresses = 0;
  Form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++FormPresses; };
  // Creates a new menu window from the links each time, places it and shows it. The pump lets it
  // finish opening before the test types or clicks.
  auto Open = [&] {
    auto* M = dynamic_cast<TkdBarSubMenuControl*>(Links.CreateBarControl());
    M->SetBounds(250, 20, M->GetWidth(), M->GetHeight());
    ShowMenuAnimated(M);
    pt::PumpMessages();
    return M;
  };
  auto IsOpen = [&] {
    // The first test is needed: after closing, both the links' window and the active bar window
    // may be null, and comparing them alone would then report an open menu.
    return Links.GetBarControl() && TCustomkdBarControl::ActiveBarControl() == Links.GetBarControl();
  };
  const TPoint Outside = klv::classlib::testutil::ScreenPoint(Form.get(), 20, 250);

  TkdBarSubMenuControl* M = Open();
  ASSERT_TRUE(IsOpen());
  EditDowns.clear();
  EditUps.clear();
  Press(VK_DOWN);
  Press(VK_DOWN);
  // The first Down selects item 0 and the second item 1, which is why Enter then runs "Two".
  EXPECT_EQ(M->GetSelectedControl(), Links.GetItem(1)->GetControl()) << "the keys went to the menu";
  EXPECT_TRUE(EditDowns.empty());
  // Press and release are typed apart, so the test can see that the press alone runs the command
  // and closes the menu before the release comes.
  Type({{VK_RETURN, true}});
  EXPECT_EQ(Clicked, (std::vector<std::string>{"Two"}));
  EXPECT_FALSE(IsOpen());
  Type({{VK_RETURN, false}});
  EXPECT_TRUE(EditUps.empty()) << "the key-up of the key that closed the menu is swallowed";

  Open();
  ASSERT_TRUE(IsOpen());
  pt::MouseClick(Outside.x, Outside.y, 3);
  pt::PumpMessages();
  EXPECT_TRUE(IsOpen()) << "a right click outside leaves the menu open";
  EXPECT_EQ(FormPresses, 0) << "and is swallowed";
  pt::MouseClick(Outside.x, Outside.y, 1);
  pt::PumpMessages();
  EXPECT_FALSE(IsOpen()) << "a left click outside closes it";
  EXPECT_EQ(FormPresses, 1);
}

// A manager that keeps the form messages handed to it.
class TRecordingManager : public TkdBarManager {
 public:
  using TkdBarManager::TkdBarManager;
  std::vector<UINT> Messages;
  // Records and does not call the base class, so this manager does none of its usual work on the
  // form's messages.
  void FormMessage(UINT Msg, WPARAM, LPARAM) override { Messages.push_back(Msg); }
  int Count(UINT Msg) const { return static_cast<int>(std::count(Messages.begin(), Messages.end(), Msg)); }
};

TEST_F(BarHookTest, TheFormsMessagesReachItsManagerAndHelpGoesToTheOpenMenusForm) {
  klv::classlib::testutil::TOwned<TForm> Other = klv::classlib::testutil::PlainForm(200, 150, 450, 0);
  auto* Recording = new TRecordingManager(Other.get());
  Other->Show();
  pt::PumpMessages();
  EXPECT_GT(Recording->Count(WM_SHOWWINDOW), 0);
  EXPECT_GT(Recording->Count(WM_ACTIVATE), 0);
  // Showing the form may already have brought size messages, so the check is for growth and not
  // for a fixed number.
  const int Before = Recording->Count(WM_SIZE);
  // Only the width changes, from 200 to 220. The size message is sent directly and not queued, so
  // no pump is needed before counting.
  Other->SetBounds(450, 0, 220, 150);
  EXPECT_GT(Recording->Count(WM_SIZE), Before);

  // Help asked for in this form while the other form's menu is open is the other form's.
  TkdBar* M = Recording->Bars()->Add();
  auto* File = new TkdBarButton(Other.get());
  File->SetCaption("&File");
  File->SetPaintStyle(psCaption);
  M->ItemLinks()->Add()->SetItem(File);
  M->SetIsMainMenu(true);
  M->SetDockingStyle(dsTop);
  M->SetVisible(true);
  pt::PumpMessages();
  HELPINFO Info{};
  Info.cbSize = sizeof(Info);
  // Sent to the edit of the first form, whose manager is not the recording one. The same message
  // goes out twice, and the open menu alone makes the difference.
  SendMessage(Edit->GetHandle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&Info));
  EXPECT_EQ(Recording->Count(WM_HELP), 0) << "no menu open: the help is this form's";
  M->GetControl()->EnterKeyboardMode(nullptr);
  SendMessage(Edit->GetHandle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&Info));
  EXPECT_GT(Recording->Count(WM_HELP), 0);
  M->GetControl()->LeaveKeyboardMode();
}

// ---------------------------------------------------------------------------------------
// Hints

class BarHintTest : public BarHookTest {
 protected:
  // The clock is frozen after the form is up and its messages are pumped. From then on time passes
  // only through Wait, so delays can be checked to the millisecond; the inherited TearDown lets it
  // run again.
  void SetUp() override {
    BarHookTest::SetUp();
    pt::FreezeClock(true);
  }
  // Links three items in a fixed order that the tests address by index: 0 has a two-part hint and
  // a shortcut, 1 a plain hint and no shortcut, 2 an empty hint.
  TkdBar* HintBar(TkdBarDockingStyle Side = dsTop) {
    TkdBar* B = Bar("Hints");
    Save = CaptionButton("Save");
    Save->SetHint("Save|Saves the document");
    Save->SetShortCut(kdscCtrl | 'S');
    Open = CaptionButton("Open");
    Open->SetHint("Open");
    Bare = CaptionButton("Bare");
    Bare->SetHint("");  // the caption gave it one
    for (TkdBarButton* It : {Save, Open, Bare}) Link(B, It);
    B->SetDockingStyle(Side);
    B->SetVisible(true);
    pt::PumpMessages();
    return B;
  }
  TPoint Over(TkdBar* B, int I) {
    const RECT R = B->ItemLinks()->GetItem(I)->ItemRect;
    return klv::classlib::testutil::ScreenPoint(B->GetControl(), (R.left + R.right) / 2, (R.top + R.bottom) / 2);
  }
  void MoveTo(const TPoint& P) {
    pt::MouseMove(P.x, P.y);
    pt::PumpMessages();
  }
  // Moving the clock makes the timers due and the pump then delivers them; without the pump
  // nothing on screen would change.
  void Wait(int Ms) {
    pt::AdvanceClock(Ms);
    pt::PumpMessages();
  }
  // Empty when no hint is visible, so the tests compare one string and need no separate check for
  // visibility.
  std::string Shown() const { return BarHintVisible() ? BarHintWindow()->GetHintText() : std::string(); }
  RECT HintRect() const {
    RECT R{};
    GetWindowRect(BarHintWindow()->GetHandle(), &R);
    return R;
  }
  TkdBarButton *Save = nullptr, *Open = nullptr, *Bare = nullptr;
};

// Both limits are tested from each side: one millisecond before the show delay nothing is there,
// at the delay the hint appears, and it stays until one millisecond before the hide delay, counted
// from when it appeared.
TEST_F(BarHintTest, AHintShowsAfterASecondAndHidesAfterTen) {
  TkdBar* B = HintBar();
  const TPoint P = Over(B, 0);
  MoveTo(P);
  Wait(kBarHintShowDelay - 1);
  EXPECT_EQ(Shown(), "");
  Wait(1);
  EXPECT_EQ(Shown(), "Save") << "the short part of the hint";
  const RECT R = HintRect();
  // The hint's left edge is at the mouse, and its top is a fixed gap below it, so that the cursor
  // does not cover the text.
  EXPECT_EQ(R.left, P.x);
  EXPECT_EQ(R.top, P.y + kBarHintCursorGap);
  Wait(kBarHintHideDelay - 1);
  EXPECT_EQ(Shown(), "Save");
  Wait(1);
  EXPECT_EQ(Shown(), "");
}

TEST_F(BarHintTest, TheNextHintComesAtOnceWhileOneShowsOrWithinTheReshowPeriod) {
  TkdBar* B = HintBar();
  // The group separator between the first two items: over no item.
  B->ItemLinks()->GetItem(1)->SetBeginGroup(true);
  // The separator shifts the second item, so the bar has to lay itself out again before the
  // rectangles are read.
  pt::PumpMessages();
  const RECT First = B->ItemLinks()->GetItem(0)->ItemRect, Second = B->ItemLinks()->GetItem(1)->ItemRect;
  // Makes sure the midpoint falls strictly between the items: with edges at 40 and 46 it is 43.
  // With no gap the point would lie on an item and the test would prove nothing.
  ASSERT_GT(Second.left - First.right, 2);
  const TPoint Empty = klv::classlib::testutil::ScreenPoint(B->GetControl(), (First.right + Second.left) / 2,
                                                            (First.top + First.bottom) / 2);
  MoveTo(Over(B, 0));
  Wait(kBarHintShowDelay);
  ASSERT_EQ(Shown(), "Save");
  MoveTo(Over(B, 1));
  // No Wait comes before this check, so with the clock frozen the hint has changed in no time at
  // all.
  EXPECT_EQ(Shown(), "Open") << "moving from item to item while a hint shows";
  // Off the items the hint goes; the next item within the period shows its hint at once.
  MoveTo(Empty);
  EXPECT_EQ(Shown(), "");
  // One millisecond short of the period, so the next item still shows its hint without the delay;
  // waiting the full period further down brings the delay back.
  Wait(kBarHintReshowPeriod - 1);
  MoveTo(Over(B, 0));
  EXPECT_EQ(Shown(), "Save");
  // After the period the delay applies again.
  MoveTo(Empty);
  Wait(kBarHintReshowPeriod);
  MoveTo(Over(B, 1));
  EXPECT_EQ(Shown(), "");
  Wait(kBarHintShowDelay);
  EXPECT_EQ(Shown(), "Open");
  // An item with an empty hint shows none.
  MoveTo(Over(B, 2));
  // The hint of the item before was showing, so this also proves that it is taken away and not
  // left standing over an item without one.
  EXPECT_EQ(Shown(), "");
  Wait(kBarHintShowDelay);
  EXPECT_EQ(Shown(), "");
  // Leaving the bar hides the hint.
  MoveTo(Over(B, 0));
  Wait(kBarHintShowDelay);
  ASSERT_EQ(Shown(), "Save");
  MoveTo(klv::classlib::testutil::ScreenPoint(Form.get(), 300, 200));
  EXPECT_EQ(Shown(), "");
}

TEST_F(BarHintTest, ShowShortCutInHintAppendsTheShortcutsText) {
  TkdBar* B = HintBar();
  Manager->SetShowShortCutInHint(true);
  // The item without a shortcut comes first and waits out the delay. The second move follows while
  // its hint shows, so that one needs no wait.
  MoveTo(Over(B, 1));
  Wait(kBarHintShowDelay);
  EXPECT_EQ(Shown(), "Open") << "no shortcut, nothing appended";
  MoveTo(Over(B, 0));
  EXPECT_EQ(Shown(), "Save (Ctrl+S)");
}

TEST_F(BarHintTest, AHintNearTheBottomGoesAboveTheCursor) {
  RECT Area{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Area, 0);
  // Puts the bottom edge of a form 120 pixels high on the bottom of the work area: with the area
  // ending at 1040 the form goes from 920 to 1040, and a bar docked at its bottom is as low as it
  // can be.
  Form->SetBounds(0, Area.bottom - 120, 400, 120);
  pt::PumpMessages();
  TkdBar* B = HintBar(dsBottom);
  const TPoint P = Over(B, 0);
  // Checks the setup, not the hint: placed below the cursor, it would have less than 20 pixels
  // left above the end of the work area.
  ASSERT_GT(P.y + kBarHintCursorGap + 10, Area.bottom - 10);
  MoveTo(P);
  Wait(kBarHintShowDelay);
  ASSERT_EQ(Shown(), "Save");
  const RECT R = HintRect();
  // Above the cursor the hint touches the mouse position, without the gap that is kept when it
  // goes below.
  EXPECT_EQ(R.bottom, P.y) << "just above the cursor";
  EXPECT_LE(R.bottom, Area.bottom);
}

TEST_F(BarHintTest, NoHintWhileTheManagerHidesHints) {
  TkdBar* B = HintBar();
  Manager->SetShowHint(false);
  MoveTo(Over(B, 0));
  // Twice the delay, so a hint that was merely late would be caught too.
  Wait(kBarHintShowDelay * 2);
  EXPECT_EQ(Shown(), "");
}

}  // namespace

// The bar hooks: keys to the main menu and open menus, shortcuts and accelerators, clicks
// outside menus, and the bar hint's timing and placement (all on the test clock).
#include "bars/kdBarHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarHints.h"
#include "classlib/StdCtrls.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// A key going down (true) or up (false).
using TStroke = std::pair<UINT, bool>;

class BarHookTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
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
      pt::PumpMessages();
    }
  }
  void Press(UINT Key) { Type({{Key, true}, {Key, false}}); }
  TkdBarButton* CaptionButton(const std::string& Caption) {
    TkdBarButton* B = Button(Caption);
    B->SetPaintStyle(psCaption);
    return B;
  }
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
  bool EditSawDown(uint16_t Key) const { return std::find(EditDowns.begin(), EditDowns.end(), Key) != EditDowns.end(); }
  bool EditSawUp(uint16_t Key) const { return std::find(EditUps.begin(), EditUps.end(), Key) != EditUps.end(); }

  TEdit* Edit = nullptr;
  std::vector<uint16_t> EditDowns, EditUps;
};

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
    EXPECT_EQ(Manager->GetKeyboardModeBar() == M->GetControl(), C.Enters);
    if (C.Enters) {
      EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 0)) << "the first item is selected";
      EXPECT_FALSE(EditSawUp(static_cast<uint16_t>(C.Strokes.back().first))) << "the key-up that entered is eaten";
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
  EditDowns.clear();
  EditUps.clear();
  Press(VK_RIGHT);
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 1));
  EXPECT_FALSE(EditSawDown(VK_RIGHT));
  // Input-method keys are the input method's even while a menu is open.
  Type({{VK_PROCESSKEY, true}});
  EXPECT_TRUE(EditSawDown(VK_PROCESSKEY));
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 1));
  Type({{VK_PROCESSKEY, false}});
  // Escape closes the menu with its key-down; its key-up must not reach the form.
  Type({{VK_ESCAPE, true}});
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

TEST_F(BarHookTest, ShortcutsRunFromAnywhereInTheFormInTheBarsOrder) {
  TkdBar* M = MainMenu({"&File"});
  TkdBar* Standard = Bar("Standard");
  TkdBar* Hidden = Bar("Hidden");
  std::vector<std::string> Runs;
  auto Command = [&](TkdBar* B, const std::string& Name, TkdShortCut Cut) {
    TkdBarButton* It = Button(Name);
    It->SetShortCut(Cut);
    It->OnClick = [&Runs, Name](TObject*) { Runs.push_back(Name); };
    Link(B, It);
    return It;
  };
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
    EXPECT_LE(Runs.size(), 1u);
    EXPECT_EQ(EditSawDown(static_cast<uint16_t>(C.Key)), Runs.empty()) << "a shortcut that ran is swallowed";
  }
}

TEST_F(BarHookTest, UniqueAcceleratorsClickAndSharedOnesCycle) {
  TkdBar* M = MainMenu({"&File", "&Save", "&Select", "&Off"});
  int Files = 0, Saves = 0, Selects = 0, Offs = 0;
  auto Count = [](int& N) { return TNotifyEvent([&N](TObject*) { ++N; }); };
  M->ItemLinks()->GetItem(0)->GetItem()->OnClick = Count(Files);
  M->ItemLinks()->GetItem(1)->GetItem()->OnClick = Count(Saves);
  M->ItemLinks()->GetItem(2)->GetItem()->OnClick = Count(Selects);
  M->ItemLinks()->GetItem(3)->GetItem()->OnClick = Count(Offs);
  M->ItemLinks()->GetItem(3)->GetItem()->SetEnabled(false);

  Type({{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}});
  EXPECT_EQ(Files, 1);
  EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr);

  // Two captions share "S": the first is selected, the next press selects the second.
  Type({{VK_MENU, true}, {'S', true}, {'S', false}});
  ASSERT_EQ(Manager->GetKeyboardModeBar(), M->GetControl());
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 1));
  Type({{'S', true}, {'S', false}, {VK_MENU, false}});
  EXPECT_EQ(M->GetControl()->GetSelectedControl(), View(M, 2));
  EXPECT_EQ(Saves + Selects, 0);
  M->GetControl()->LeaveKeyboardMode();

  // A disabled item's accelerator passes to the form.
  EditDowns.clear();
  Type({{VK_MENU, true}, {'O', true}, {'O', false}, {VK_MENU, false}});
  EXPECT_EQ(Offs, 0);
  EXPECT_EQ(Manager->GetKeyboardModeBar(), nullptr);
  EXPECT_TRUE(EditSawDown('O'));
}

TEST_F(BarHookTest, ALeftClickOutsideClosesTheChainAndARightClickIsSwallowed) {
  TkdBar* M = MainMenu({"&File", "&Edit"});
  int FormPresses = 0;
  Form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { ++FormPresses; };
  const TPoint Outside = klv::classlib::testutil::ScreenPoint(Form.get(), 300, 100);

  Press(VK_F10);
  ASSERT_EQ(Manager->GetKeyboardModeBar(), M->GetControl());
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

// ---------------------------------------------------------------------------------------
// Hints

class BarHintTest : public BarHookTest {
 protected:
  void SetUp() override {
    BarHookTest::SetUp();
    pt::FreezeClock(true);
  }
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
  void Wait(int Ms) {
    pt::AdvanceClock(Ms);
    pt::PumpMessages();
  }
  std::string Shown() const { return BarHintVisible() ? BarHintWindow()->GetHintText() : std::string(); }
  RECT HintRect() const {
    RECT R{};
    GetWindowRect(BarHintWindow()->GetHandle(), &R);
    return R;
  }
  TkdBarButton *Save = nullptr, *Open = nullptr, *Bare = nullptr;
};

TEST_F(BarHintTest, AHintShowsAfterASecondAndHidesAfterTen) {
  TkdBar* B = HintBar();
  const TPoint P = Over(B, 0);
  MoveTo(P);
  Wait(kBarHintShowDelay - 1);
  EXPECT_EQ(Shown(), "");
  Wait(1);
  EXPECT_EQ(Shown(), "Save") << "the short part of the hint";
  const RECT R = HintRect();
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
  pt::PumpMessages();
  const RECT First = B->ItemLinks()->GetItem(0)->ItemRect, Second = B->ItemLinks()->GetItem(1)->ItemRect;
  ASSERT_GT(Second.left - First.right, 2);
  const TPoint Empty = klv::classlib::testutil::ScreenPoint(B->GetControl(), (First.right + Second.left) / 2,
                                                            (First.top + First.bottom) / 2);
  MoveTo(Over(B, 0));
  Wait(kBarHintShowDelay);
  ASSERT_EQ(Shown(), "Save");
  MoveTo(Over(B, 1));
  EXPECT_EQ(Shown(), "Open") << "moving from item to item while a hint shows";
  // Off the items the hint goes; the next item within the period shows its hint at once.
  MoveTo(Empty);
  EXPECT_EQ(Shown(), "");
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
  MoveTo(Over(B, 1));
  Wait(kBarHintShowDelay);
  EXPECT_EQ(Shown(), "Open") << "no shortcut, nothing appended";
  MoveTo(Over(B, 0));
  EXPECT_EQ(Shown(), "Save (Ctrl+S)");
}

TEST_F(BarHintTest, AHintNearTheBottomGoesAboveTheCursor) {
  RECT Area{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Area, 0);
  Form->SetBounds(0, Area.bottom - 120, 400, 120);
  pt::PumpMessages();
  TkdBar* B = HintBar(dsBottom);
  const TPoint P = Over(B, 0);
  ASSERT_GT(P.y + kBarHintCursorGap + 10, Area.bottom - 10);
  MoveTo(P);
  Wait(kBarHintShowDelay);
  ASSERT_EQ(Shown(), "Save");
  const RECT R = HintRect();
  EXPECT_EQ(R.bottom, P.y) << "just above the cursor";
  EXPECT_LE(R.bottom, Area.bottom);
}

TEST_F(BarHintTest, NoHintWhileTheManagerHidesHints) {
  TkdBar* B = HintBar();
  Manager->SetShowHint(false);
  MoveTo(Over(B, 0));
  Wait(kBarHintShowDelay * 2);
  EXPECT_EQ(Shown(), "");
}

}  // namespace

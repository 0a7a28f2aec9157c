// Sub-items, list items and container items: menus opened from a main menu bar by click
// and keys, hovering with the 400 ms delay, the order of the sub-item's events, list
// entries and their numbers, containers expanding in place, recursive menus refused and
// the searches that stay safe on cycles.
#include "bars/kdBarSubItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarHints.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuOwner.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarPopupMenu.h"
#include "platform/Keyboard.h"
#include "platform/WindowKind.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// Fixture for menus on a bar. MainMenu builds the bar, Open reports which menu is showing, Center
// and KeyTo feed it mouse points and keys, and Log collects what the handlers did, in order. Tests
// drive real windows, so nearly every input is followed by PumpMessages before the result is
// looked at.
class SubItemTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    // With the clock frozen, hover and hint delays run out when a test calls AdvanceClock, which
    // makes checks such as 399 ms against 400 ms exact. Tests whose steps run on a timer have to
    // unfreeze it themselves.
    pt::FreezeClock(true);
    // Tests reach entries by link index and by a fixed number of Down presses, so the menus must
    // show their entries in the order they were added.
    Manager->SetMenusShowRecentItemsFirst(false);
    Form->Show();
    pt::PumpMessages();
  }
  void TearDown() override {
    // Done for every test, including those that already let the clock run, so a frozen clock is
    // not carried into the next test.
    pt::FreezeClock(false);
    BarTest::TearDown();
  }
  // The item gets Form as its owner and no test deletes it. Tests that rebuild their menus free
  // the bars and simply make new sub-items.
  TkdBarSubItem* Sub(const std::string& Caption) {
    auto* S = new TkdBarSubItem(Form.get());
    S->SetCaption(Caption);
    return S;
  }
  TkdBarButton* Cmd(TkdBarItemLinks* Links, const std::string& Caption) {
    TkdBarButton* B = Button(Caption);
    // The caption is read when the click happens, not when the button is made, and it keeps its
    // ampersand: choosing Open logs "click &Open".
    B->OnClick = [this, B](TObject*) { Log.push_back("click " + B->GetCaption()); };
    Links->Add()->SetItem(B);
    return B;
  }
  // A main menu bar with File (New, Open, Recent >) and Edit (Undo).
  void MainMenu() {
    Menu = Bar("Main menu");
    File = Sub("&File");
    Edit = Sub("&Edit");
    Recent = Sub("&Recent");
    Cmd(File->ItemLinks(), "&New");
    Cmd(File->ItemLinks(), "&Open");
    File->ItemLinks()->Add()->SetItem(Recent);
    Cmd(Recent->ItemLinks(), "one.txt");
    Cmd(Edit->ItemLinks(), "&Undo");
    // The order of these two calls fixes the indexes the tests rely on: link 0 of the bar is File
    // and link 1 is Edit.
    Link(Menu, File);
    Link(Menu, Edit);
    Menu->SetDockingStyle(dsTop);
    Menu->SetVisible(true);
    Menu->SetIsMainMenu(true);
    pt::PumpMessages();
  }
  TkdBarControl* MenuBar() { return Menu->GetControl(); }
  // Doubles as the test for "is this menu open": the result is null when the sub-item's links have
  // no bar control, or one of another type. Call it again after each key or click rather than
  // keeping the pointer, since the menu may have closed.
  TkdBarSubMenuControl* Open(TCustomkdBarSubItem* S) {
    return dynamic_cast<TkdBarSubMenuControl*>(S->ItemLinks()->GetBarControl());
  }
  // ItemRect is relative to the client area of W, so W must be the window that shows the link, and
  // it must have laid its items out already. The midpoint is then turned into screen coordinates
  // for the mouse helpers.
  POINT Center(TCustomkdBarControl* W, TkdBarItemLink* L) {
    const RECT R = L->ItemRect;
    POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    ClientToScreen(W->GetHandle(), &P);
    return P;
  }
  // The key goes straight to the given window, whatever has the focus. The caller therefore names
  // the level of the menu chain that is to handle it.
  void KeyTo(TCustomkdBarControl* W, UINT VK) {
    SendMessage(W->GetHandle(), WM_KEYDOWN, VK, 0);
    pt::PumpMessages();
  }
  // The main menu with File detachable into a docked "Tools" bar; File's menu is opened
  // by a click and the cursor rests on its detach bar.
  TkdBarSubMenuControl* DetachableFile(int32_t DetachingBar = -2) {
    MainMenu();
    Tools = Bar("Tools");
    Cmd(Tools->ItemLinks(), "Hammer");
    Tools->SetDockingStyle(dsTop);
    Tools->SetVisible(true);
    File->Detachable = true;
    // -2 stands for the index Tools has at this moment, which cannot be a default argument because
    // the bar is made above. Other values go through unchanged, so -1 means no bar and 0 means the
    // main menu bar, the first one created.
    File->SetDetachingBar(DetachingBar == -2 ? Tools->GetIndex() : DetachingBar);
    File->OnDetaching = [this](TObject*) { Log.push_back("detaching"); };
    pt::PumpMessages();
    const POINT P = Center(MenuBar(), Menu->ItemLinks()->GetItem(0));
    pt::MouseMove(P.x, P.y);
    pt::MouseClick(P.x, P.y);
    pt::PumpMessages();
    TkdBarSubMenuControl* M = Open(File);
    // ASSERT macros need a function returning void, so a failed opening is handed back as null and
    // each caller asserts on it.
    if (!M) return nullptr;
    // Kept in the fixture because the drags are expressed as offsets from this point, and because
    // one test goes back to the same spot over a menu that has no detach bar.
    Grip = DetachBarCenter(M);
    pt::MouseMove(Grip.x, Grip.y);
    pt::PumpMessages();
    return M;
  }
  // The detach bar lies outside the client area and its rectangle is counted from the window's top
  // left corner. That is why the window rectangle is added here, where Center uses ClientToScreen.
  static POINT DetachBarCenter(TkdBarSubMenuControl* M) {
    RECT W{};
    GetWindowRect(M->GetHandle(), &W);
    const RECT D = M->GetDetachBarRect();
    return POINT{W.left + (D.left + D.right) / 2, W.top + (D.top + D.bottom) / 2};
  }
  // Gives an empty rectangle while Tools has no window, so a script step can call it at any moment
  // of a drag.
  RECT ToolsWindow() {
    RECT R{};
    if (Tools->GetControl()) GetWindowRect(Tools->GetControl()->GetHandle(), &R);
    return R;
  }
  // Tests that loop over rows free Menu and Tools at the end of a pass. The pointers are stale
  // from then until MainMenu and DetachableFile assign them again.
  TkdBar* Menu = nullptr;
  TkdBar* Tools = nullptr;
  TkdBarSubItem *File = nullptr, *Edit = nullptr, *Recent = nullptr;
  POINT Grip{};
  std::vector<std::string> Log;
};

using Script = klv::bars::testutil::LoopScript;
// Coordinates are copied into the returned step, because it runs later, when the script reaches
// it, and not while the list of steps is being built.
std::function<void()> MoveTo(LONG X, LONG Y) {
  return [X, Y] { pt::MouseMove(X, Y); };
}

TEST_F(SubItemTest, AClickOnAMenuBarEntryOpensItsMenuBelowAndAClickInsideRunsTheCommand) {
  MainMenu();
  const POINT P = Center(MenuBar(), Menu->ItemLinks()->GetItem(0));
  pt::MouseMove(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  TkdBarSubMenuControl* M = Open(File);
  ASSERT_NE(M, nullptr);
  EXPECT_TRUE(IsWindowVisible(M->GetHandle()));
  // The bar's item is measured in screen coordinates to compare with the menu's window rectangle:
  // the menu's top edge must meet the item's bottom edge, with the left edges in line.
  RECT Item = MenuBar()->GetItemScreenRect(Menu->ItemLinks()->GetItem(0)->GetControl()), W{};
  GetWindowRect(M->GetHandle(), &W);
  EXPECT_EQ(W.top, Item.bottom);
  EXPECT_EQ(W.left, Item.left);
  const POINT Q = Center(M, File->ItemLinks()->GetItem(1));
  pt::MouseMove(Q.x, Q.y);
  pt::MouseClick(Q.x, Q.y);
  pt::PumpMessages();
  EXPECT_EQ(Log, std::vector<std::string>{"click &Open"});
  EXPECT_EQ(Open(File), nullptr);
  // No active bar control means the whole chain has ended, the menu bar's own mode included, and
  // not just File's window.
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
}

TEST_F(SubItemTest, HoveringASubItemInAMenuOpensItAfter400msAndLeavingClosesItAfter400ms) {
  MainMenu();
  // Opening by keys leaves the mouse out of it, so the hover delay measured below starts with the
  // move onto Recent.
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(0)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  TkdBarSubMenuControl* M = Open(File);
  ASSERT_NE(M, nullptr);
  const POINT R = Center(M, File->ItemLinks()->GetItem(2));
  pt::MouseMove(R.x, R.y);
  pt::PumpMessages();
  // Stops one millisecond short: at 399 the sub-menu must still be closed, and the single
  // millisecond added afterwards brings it to 400 and opens it. The way out is measured by the
  // same two steps.
  pt::AdvanceClock(399);
  pt::PumpMessages();
  EXPECT_EQ(Open(Recent), nullptr);
  pt::AdvanceClock(1);
  pt::PumpMessages();
  ASSERT_NE(Open(Recent), nullptr);
  // Away to another entry of the same menu.
  const POINT N = Center(M, File->ItemLinks()->GetItem(0));
  pt::MouseMove(N.x, N.y);
  pt::PumpMessages();
  pt::AdvanceClock(399);
  pt::PumpMessages();
  EXPECT_NE(Open(Recent), nullptr);
  pt::AdvanceClock(1);
  pt::PumpMessages();
  EXPECT_EQ(Open(Recent), nullptr);
  EXPECT_NE(Open(File), nullptr);
}

TEST_F(SubItemTest, KeysWalkTheMenusRightAndLeftAndEscapeGoesBackOneLevel) {
  MainMenu();
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(0)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  TkdBarSubMenuControl* M = Open(File);
  ASSERT_NE(M, nullptr);
  ASSERT_NE(M->GetSelectedControl(), nullptr) << "opened by the keyboard: the first entry is selected";
  EXPECT_EQ(M->GetSelectedControl()->ItemLink(), File->ItemLinks()->GetItem(0));
  // Right on a plain entry: the next top-level menu.
  KeyTo(M, VK_RIGHT);
  EXPECT_EQ(Open(File), nullptr);
  ASSERT_NE(Open(Edit), nullptr);
  // Left from the second top-level menu goes back to the first, so File is open again with a new
  // window. M from above must not be used after this point.
  KeyTo(Open(Edit), VK_LEFT);
  EXPECT_EQ(Open(Edit), nullptr);
  ASSERT_NE(Open(File), nullptr);
  // Down to Recent, Right opens it, Esc closes only it.
  KeyTo(Open(File), VK_DOWN);
  // File opened by keys starts on New, so the first Down reaches Open and this one reaches Recent,
  // the third entry. Right then opens a sub-menu instead of moving on to Edit.
  KeyTo(Open(File), VK_DOWN);
  KeyTo(Open(File), VK_RIGHT);
  ASSERT_NE(Open(Recent), nullptr);
  KeyTo(Open(Recent), VK_ESCAPE);
  EXPECT_EQ(Open(Recent), nullptr);
  ASSERT_NE(Open(File), nullptr);
  KeyTo(Open(File), VK_RETURN);  // on Recent again: opens it
  ASSERT_NE(Open(Recent), nullptr);
  // Recent has a single entry, so Return has to run one.txt whatever was selected before this
  // Down.
  KeyTo(Open(Recent), VK_DOWN);
  KeyTo(Open(Recent), VK_RETURN);
  EXPECT_EQ(Log, std::vector<std::string>{"click one.txt"});
  EXPECT_EQ(Open(File), nullptr);
}

TEST_F(SubItemTest, OpeningRaisesOnPopupThenOnClickAndClosingOnCloseUp) {
  MainMenu();
  // All three handlers write to the same Log, so one comparison checks both the order of the
  // events and that each came exactly once.
  File->OnPopup = [this](TObject*) { Log.push_back("popup"); };
  File->OnClick = [this](TObject*) { Log.push_back("click"); };
  File->OnCloseUp = [this](TObject*) { Log.push_back("closeup"); };
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(0)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  ASSERT_NE(Open(File), nullptr);
  KeyTo(Open(File), VK_ESCAPE);
  EXPECT_EQ(Log, (std::vector<std::string>{"popup", "click", "closeup"}));
}

TEST_F(SubItemTest, RecursiveMenusAreRefusedAndTheSearchesStaySafe) {
  TkdBarSubItem* A = Sub("A");
  TkdBarSubItem* B = Sub("B");
  A->ItemLinks()->Add()->SetItem(B);
  // The shortest cycle, an item placed in its own menu, is refused as well as the one through B
  // below.
  EXPECT_THROW(A->ItemLinks()->Add()->SetItem(A), EkdBarManagerError);
  // Written out as a try block because the message is checked too, which EXPECT_THROW cannot do.
  try {
    B->ItemLinks()->Add()->SetItem(A);
    ADD_FAILURE() << "a cycle through two sub-menus was taken";
  } catch (const EkdBarManagerError& E) {
    EXPECT_EQ(std::string(E.Message()), "You cannot create recursive subitems");
  }
  EXPECT_FALSE(B->CanContain(A));
  EXPECT_TRUE(A->CanContain(Button("x")));
  EXPECT_TRUE(A->ItemLinks()->ContainsItem(B));
  TkdBarButton* Deep = Cmd(B->ItemLinks(), "Deep");
  Deep->SetShortCut(kdscCtrl | 'D');
  EXPECT_TRUE(A->ItemLinks()->ContainsItem(Deep));
  // IsShortCut does more than search: when it finds the key it also runs the command, here one
  // level down inside B, which is where the logged click comes from. The unknown key returns false
  // and adds nothing.
  EXPECT_TRUE(A->ItemLinks()->IsShortCut(kdscCtrl | 'D'));
  EXPECT_EQ(Log, std::vector<std::string>{"click Deep"});
  EXPECT_FALSE(A->ItemLinks()->IsShortCut(kdscCtrl | 'Q'));
}

TEST_F(SubItemTest, ADestroyedBarResetsTheDetachingBarOfSubItemsThatNamedIt) {
  TkdBar* Floating = Bar("Floating");
  // A second bar is needed for the last part: once Floating is gone, index 0 would name this bar,
  // so a sub-item that kept its number would silently point at the wrong one.
  Bar("Other");
  TkdBarSubItem* S = Sub("S");
  S->SetDetachingBar(0);
  EXPECT_EQ(S->GetDetachingBar(), 0);
  // Two bars exist, so the valid indexes are 0 and 1. A number beyond them is stored as -1 and not
  // kept as given.
  S->SetDetachingBar(7);
  EXPECT_EQ(S->GetDetachingBar(), -1) << "out of range";
  S->SetDetachingBar(0);
  TObject::Free(Floating);
  EXPECT_EQ(S->GetDetachingBar(), -1);
  S->SetBarSize(-5);
  EXPECT_EQ(S->GetBarSize(), 0);
}

TEST_F(SubItemTest, ADetachableMenuHasItsDetachBarAboveTheItemsAndTheCursorMakesItHot) {
  struct Row {
    const char* Name;
    bool Detachable;
  };
  for (const Row& R : {Row{"plain menu", false}, Row{"detachable menu", true}}) {
    SCOPED_TRACE(R.Name);
    TkdBarSubMenuControl* M = DetachableFile();
    ASSERT_NE(M, nullptr);
    // The plain row also starts from DetachableFile, because that is what sets Grip. It then
    // closes the menu, turns Detachable off and opens it anew, so the cursor can rest on the same
    // spot with no detach bar there.
    if (!R.Detachable) {
      KeyTo(M, VK_ESCAPE);
      File->Detachable = false;
      const POINT P = Center(MenuBar(), Menu->ItemLinks()->GetItem(0));
      pt::MouseClick(P.x, P.y);
      pt::PumpMessages();
      M = Open(File);
      ASSERT_NE(M, nullptr);
      pt::MouseMove(Grip.x, Grip.y);
      pt::PumpMessages();
    }
    EXPECT_EQ(M->IsDetachable(), R.Detachable);
    RECT W{};
    GetWindowRect(M->GetHandle(), &W);
    POINT Origin{0, 0};
    ClientToScreen(M->GetHandle(), &Origin);
    // The bar takes the top of the non-client area; the items start below it.
    const int32_t Bar = R.Detachable ? M->GetDetachBarHeight() : 0;
    // The distance from the window's top to its client area is one pixel of border plus the detach
    // bar, so a plain menu gives exactly 1.
    EXPECT_EQ(Origin.y - W.top, 1 + Bar);
    if (R.Detachable) {
      const RECT D = M->GetDetachBarRect();
      EXPECT_GE(D.top, 0);
      EXPECT_LE(D.bottom, 1 + Bar);
      EXPECT_EQ(D.bottom - D.top, M->GetDetachMarkHeight());
      // An odd height gives the mark a middle row of pixels.
      EXPECT_EQ(M->GetDetachMarkHeight() % 2, 1);
    }
    EXPECT_EQ(M->GetDetachBarHot(), R.Detachable);
    if (R.Detachable) {
      // A full second is enough for the hint's delay to run out on the frozen clock.
      pt::AdvanceClock(1000);
      pt::PumpMessages();
      ASSERT_TRUE(BarHintVisible());
      EXPECT_EQ(BarHintWindow()->GetHintText(), "Drag to make this menu float");
    }
    const POINT Item = Center(M, File->ItemLinks()->GetItem(0));
    pt::MouseMove(Item.x, Item.y);
    pt::PumpMessages();
    EXPECT_FALSE(M->GetDetachBarHot());
    EXPECT_EQ(M->GetSelectedControl(), File->ItemLinks()->GetItem(0)->GetControl());
    KeyTo(M, VK_ESCAPE);
    Log.clear();
    // Both bars go so that the next row builds its own and the new main menu bar gets index 0
    // again. The menu is closed first, since its window hangs from the bar about to be freed.
    TObject::Free(Tools);
    TObject::Free(Menu);
  }
}

TEST_F(SubItemTest, DraggingTheDetachBarOutFloatsItsBarAtTheCursorAndTheDropClosesTheChain) {
  TkdBarSubMenuControl* M = DetachableFile();
  ASSERT_NE(M, nullptr);
  ASSERT_TRUE(M->GetDetachBarHot());
  pt::FreezeClock(false);  // the script's steps run on a timer
  // Read before the drag starts, because dragging out of the margin closes the menu and M cannot
  // be asked afterwards.
  const int32_t HalfCaption = PainterOfWindow(M)->FloatCaptionHeight() / 2;
  bool OpenWithin = false, DockedWithin = false, Detaching = false;
  RECT First{}, Second{};
  // The first function presses the button and so starts the drag; the listed steps play while it
  // is under way. They store what they see in locals, and the checks follow once the drag has
  // ended.
  Script::Run(
      [&] {
        pt::MouseDown(Grip.x, Grip.y);
        pt::PumpMessages();
      },
      {// Within 15 pixels of the bar nothing happens yet.
       MoveTo(Grip.x + 14, Grip.y + 14),
       [&] {
         // Recorded 14 pixels away in both directions, just inside the margin of 15. The manager
         // already reports a detaching menu here, although the menu is still open and Tools is
         // still in its dock.
         OpenWithin = Open(File) != nullptr;
         DockedWithin = Tools->GetDockingStyle() == dsTop;
         Detaching = Manager->IsDetachingMenu();
       },
       MoveTo(Grip.x + 40, Grip.y + 120), [&] { First = ToolsWindow(); }, MoveTo(Grip.x + 90, Grip.y + 200),
       [&] { Second = ToolsWindow(); }, [&] { pt::MouseUp(Grip.x + 90, Grip.y + 200); }});
  pt::PumpMessages();
  EXPECT_TRUE(OpenWithin);
  EXPECT_TRUE(DockedWithin);
  EXPECT_TRUE(Detaching);
  EXPECT_EQ(Log, std::vector<std::string>{"detaching"});
  // Out of the 15-pixel margin the menu went and the bar floats: first placed by its
  // float position, then carried with its top centre at the cursor.
  EXPECT_EQ(First.left, Grip.x + 40 - 100);
  // First was taken with the cursor at 40 right and 120 down from the grip. The window's left edge
  // lies 100 pixels left of the cursor, at Grip.x - 60, and its top is half a caption above it.
  EXPECT_EQ(First.top, Grip.y + 120 - HalfCaption);
  // Second was taken after the move to 90 right and 200 down. From here on the middle of the
  // window follows the cursor, so its left edge depends on the bar's width and no longer on the
  // fixed 100.
  EXPECT_EQ((Second.left + Second.right) / 2, Grip.x + 90);
  EXPECT_EQ(Second.top, Grip.y + 200 - HalfCaption);
  EXPECT_EQ(Tools->GetDockingStyle(), dsNone);
  EXPECT_TRUE(Tools->GetVisible());
  EXPECT_TRUE(IsWindowVisible(Tools->GetControl()->GetHandle()));
  EXPECT_EQ(Open(File), nullptr);
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
  EXPECT_FALSE(Manager->IsDetachingMenu());
  // The mouse capture must be released when the drag ends, or later clicks would still go to the
  // window that held it.
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SubItemTest, ADetachDragCalledOffPutsTheBarBackAndOpensTheMenuAgain) {
  struct Row {
    const char* Name;
    bool Escape;  // else the cursor goes back over the menu
  };
  for (const Row& R : {Row{"escape", true}, Row{"back inside the margin", false}}) {
    SCOPED_TRACE(R.Name);
    TkdBarSubMenuControl* M = DetachableFile();
    ASSERT_NE(M, nullptr);
    pt::FreezeClock(false);  // the script's steps run on a timer
    // Shows that the bar had really left its dock and the menu had closed before the drag was
    // called off. Without it the checks below would also pass if the drag had never started.
    bool Floated = false;
    Script::Run(
        [&] {
          pt::MouseDown(Grip.x, Grip.y);
          pt::PumpMessages();
        },
        {MoveTo(Grip.x + 60, Grip.y + 150), [&] { Floated = Tools->GetDockingStyle() == dsNone && !Open(File); },
         [&] {
           // Either way ends the drag without a drop: Escape while the cursor is still far out, or
           // a move to 3 pixels from the grip, well inside the margin of 15.
           if (R.Escape)
             pt::KeyPress(VK_ESCAPE);
           else
             pt::MouseMove(Grip.x + 3, Grip.y + 3);
         }});
    pt::PumpMessages();
    EXPECT_TRUE(Floated);
    EXPECT_EQ(Tools->GetDockingStyle(), dsTop) << "a docked bar goes back to its dock";
    EXPECT_TRUE(Tools->GetVisible());
    EXPECT_NE(Open(File), nullptr) << "the menu is open again";
    EXPECT_FALSE(Manager->IsDetachingMenu());
    // The menu that came back is closed before its bar is freed, so the next row starts with no
    // menu open.
    if (TkdBarSubMenuControl* Again = Open(File)) KeyTo(Again, VK_ESCAPE);
    TObject::Free(Tools);
    TObject::Free(Menu);
    Log.clear();
  }
}

TEST_F(SubItemTest, AMenuWithoutABarToBecomeOnlyTellsItsSubItem) {
  struct Row {
    const char* Name;
    int32_t DetachingBar;  // -3: the main menu bar the menu hangs from
  };
  for (const Row& R : {Row{"no detaching bar", -1}, Row{"the bar it hangs from", -3}}) {
    SCOPED_TRACE(R.Name);
    // -3 is turned into 0, the index of the main menu bar because MainMenu creates it first, and
    // -1 goes through as it is. That index holds for the second row because the first one frees
    // its bars.
    TkdBarSubMenuControl* M = DetachableFile(R.DetachingBar == -3 ? 0 : R.DetachingBar);
    ASSERT_NE(M, nullptr);
    EXPECT_FALSE(M->CanDetach());
    pt::MouseDown(Grip.x, Grip.y);
    pt::PumpMessages();
    // Well past the 15-pixel margin, so a menu that could detach would float its bar here. The
    // press starts no drag, so plain calls do and the clock can stay frozen.
    pt::MouseMove(Grip.x + 80, Grip.y + 150);
    pt::MouseUp(Grip.x + 80, Grip.y + 150);
    pt::PumpMessages();
    // The handler is told although there is no bar to float, and just once for the whole press,
    // move and release.
    EXPECT_EQ(Log, std::vector<std::string>{"detaching"});
    EXPECT_EQ(Tools->GetDockingStyle(), dsTop);
    EXPECT_FALSE(Manager->IsDetachingMenu());
    if (TkdBarSubMenuControl* Still = Open(File)) KeyTo(Still, VK_ESCAPE);
    TObject::Free(Tools);
    TObject::Free(Menu);
    Log.clear();
  }
}

struct CaptionCase {
  // Becomes the ending of the test's name, where GoogleTest takes letters, digits and underscores,
  // so no spaces here.
  const char* Name;
  // Position of the entry counted from 0, so K = 0 is shown as number 1.
  int32_t K;
  bool Numbers;
  const char* Text;
  const char* Caption;
};

class ListEntryCaptionTest : public ::testing::TestWithParam<CaptionCase> {};

// Numbers, then letters up to Z, then no accelerator; an "&" of the text shows as itself.
TEST_P(ListEntryCaptionTest, NumbersThenLettersAndTheTextAsItIs) {
  const CaptionCase& C = GetParam();
  EXPECT_EQ(TkdBarListItem::EntryCaption(C.K, C.Text, C.Numbers), C.Caption);
}

// Nine digits and 26 letters make 35 accelerators. K = 8 is the last digit, K = 9 the first
// letter, K = 34 gives the letter at 34 - 9 = 25 after A, which is Z, and K = 35 is the first
// without one. Each ampersand of the text is doubled, so "a&&b&" with two and one becomes four and
// two.
INSTANTIATE_TEST_SUITE_P(Cases, ListEntryCaptionTest,
                         ::testing::Values(CaptionCase{"first", 0, true, "doc.txt", "&1 doc.txt"},
                                           CaptionCase{"ninth", 8, true, "doc.txt", "&9 doc.txt"},
                                           CaptionCase{"tenth", 9, true, "doc.txt", "&A doc.txt"},
                                           CaptionCase{"eleventh", 10, true, "doc.txt", "&B doc.txt"},
                                           CaptionCase{"thirty_fifth_is_Z", 34, true, "doc.txt", "&Z doc.txt"},
                                           CaptionCase{"past_Z_no_accelerator", 35, true, "doc.txt", "doc.txt"},
                                           CaptionCase{"far_past_Z", 200, true, "doc.txt", "doc.txt"},
                                           CaptionCase{"plain", 3, false, "doc.txt", "doc.txt"},
                                           CaptionCase{"ampersand_numbered", 0, true, "Tom & Jerry.html",
                                                       "&1 Tom && Jerry.html"},
                                           CaptionCase{"ampersand_plain", 0, false, "a&&b&", "a&&&&b&&"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(SubItemTest, AListItemExpandsInPlaceNumberedWithAGroupAfterASeparatorAndTakesItsEntriesBack) {
  MainMenu();
  auto* Docs = new TkdBarListItem(Form.get());
  Docs->SetCaption("Documents");
  Docs->Items()->Add("a.txt");
  // A single dash marks a separator. It gets no link of its own, but the entry after it begins a
  // group.
  Docs->Items()->Add("-");
  Docs->Items()->Add("b.txt");
  Docs->SetShowCheck(true);
  Docs->OnClick = [this](TObject*) { Log.push_back("list click"); };
  Edit->ItemLinks()->Add()->SetItem(Docs);
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(1)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  TkdBarSubMenuControl* M = Open(Edit);
  ASSERT_NE(M, nullptr);
  TkdBarItemLinks* L = Edit->ItemLinks();
  ASSERT_EQ(L->GetCount(), 4) << "Undo, the list's own link, two entries";
  EXPECT_EQ(L->GetItem(2)->GetCaption(), "&1 a.txt");
  EXPECT_EQ(L->GetItem(3)->GetCaption(), "&2 b.txt");
  EXPECT_TRUE(L->GetItem(3)->GetBeginGroup());
  EXPECT_TRUE(IsRectEmpty(&L->GetItem(1)->ItemRect)) << "the list's own link takes no room";
  // The 2 is the accelerator in "&2 b.txt". The numbering skips the separator, so this is the
  // second visible entry but the third string: item index 2 and data index 1.
  KeyTo(M, '2');
  EXPECT_EQ(Docs->GetItemIndex(), 2);
  EXPECT_EQ(Docs->GetDataIndex(), 1);
  EXPECT_EQ(Log, std::vector<std::string>{"list click"});
  EXPECT_EQ(Open(Edit), nullptr);
  // What remains is Undo and the list's own link. The entry links exist while the menu is open, so
  // code that keeps an index into these links must not rely on it after closing.
  EXPECT_EQ(L->GetCount(), 2) << "the entries went with the menu";
  // Opened again: the same buttons, the chosen one checked.
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(1)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  ASSERT_NE(Open(Edit), nullptr);
  ASSERT_EQ(L->GetCount(), 4);
  auto* Second = dynamic_cast<TkdBarButton*>(L->GetItem(3)->GetItem());
  ASSERT_NE(Second, nullptr);
  EXPECT_TRUE(Second->GetDown());
}

TEST_F(SubItemTest, DataIndexCountsWithoutSeparatorsAndAMissingEntryChoosesNothing) {
  auto* List = new TkdBarListItem(Form.get());
  for (const char* S : {"a", "-", "b", "c"}) List->Items()->Add(S);
  // The strings are a, separator, b, c at item indexes 0 to 3. Data index 2 is the third real
  // entry, c, which sits at item index 3.
  List->SetDataIndex(2);
  EXPECT_EQ(List->GetItemIndex(), 3);
  List->SetItemIndex(1);
  EXPECT_EQ(List->GetDataIndex(), 0) << "a separator counts as the entry before it";
  // Only data indexes 0 to 2 exist, so 9 clears the choice, and both indexes then read -1.
  List->SetDataIndex(9);
  EXPECT_EQ(List->GetItemIndex(), -1);
  EXPECT_EQ(List->GetDataIndex(), -1);
}

TEST_F(SubItemTest, AContainerShowsItsLinksInPlaceOfItself) {
  MainMenu();
  auto* Box = new TkdBarContainerItem(Form.get());
  Box->SetCaption("Box");
  Cmd(Box->ItemLinks(), "Inner 1");
  Cmd(Box->ItemLinks(), "Inner 2");
  int Data = 0;
  Box->OnGetData = [&](TObject*) { ++Data; };
  Edit->ItemLinks()->Add()->SetItem(Box);
  Cmd(Edit->ItemLinks(), "&Paste");
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(1)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  TkdBarSubMenuControl* M = Open(Edit);
  ASSERT_NE(M, nullptr);
  TkdBarItemLinks* L = Edit->ItemLinks();
  // Undo, the container's own link, its two inner links and Paste. The inner links come directly
  // after the container's, which pushes Paste from index 2 to 4 until the menu closes and the
  // count falls back to 3.
  ASSERT_EQ(L->GetCount(), 5);
  EXPECT_EQ(L->GetItem(2)->GetCaption(), "Inner 1");
  EXPECT_EQ(L->GetItem(3)->GetCaption(), "Inner 2");
  EXPECT_EQ(L->GetItem(4)->GetCaption(), "&Paste");
  // The container asks for its data once per opening, even though it stands for two entries.
  EXPECT_EQ(Data, 1);
  EXPECT_TRUE(L->GetItem(2)->GetBeginGroup());
  // A use of an entry counts for the container's link it stands for.
  EXPECT_EQ(L->GetItem(2)->GetOriginalLink(), L->GetItem(1));
  KeyTo(M, VK_ESCAPE);
  EXPECT_EQ(L->GetCount(), 3);
}

// What a menu window tells the desktop it is: its window's own record and its native
// window's must agree, and its shadow's parts are told the same.
std::pair<klv::platform::MenuWindowKind, klv::platform::MenuWindowKind> KindOf(TkdBarSubMenuControl* M) {
  // A menu that did not open gives a pair of default values instead of a crash, and the comparison
  // at the end of the test decides.
  if (!M || !M->HandleAllocated()) return {};
  const auto Kind = klv::platform::GetMenuWindowKind(M->GetHandle());
  TkdBarShadow* Shadow = M->Shadow();
  // ADD_FAILURE is used because this function returns a value. It records the failure and goes on,
  // so the loop below has to check Shadow again.
  if (!Shadow || Shadow->PartCount() == 0) ADD_FAILURE() << "the menu has no shadow";
  for (int32_t I = 0; Shadow && I < Shadow->PartCount(); ++I)
    if (pt::NativeMenuKind(Shadow->PartHandle(I)) != Kind) ADD_FAILURE() << "shadow part " << I << " told otherwise";
  return {Kind, pt::NativeMenuKind(M->GetHandle())};
}

// Opens the sub-menu of an open menu's entry More by the keys: down to it (a menu opened by
// the keys starts on its first entry, a popup menu on none), then right.
TkdBarSubMenuControl* OpenByKeys(TkdBarSubMenuControl* M, TkdBarSubItem* More) {
  // Both callers need two Downs: from New to Recent, or from no selection over Command to More.
  // The limit of four ends the search if the entry is not reached; Right is then sent anyway and
  // the result shows whether the sub-menu opened.
  for (int I = 0; I < 4; ++I) {
    TkdBarItemControl* At = M->GetSelectedControl();
    if (At && At->ItemLink()->GetItem() == More) break;
    SendMessage(M->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
    pt::PumpMessages();
  }
  SendMessage(M->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
  pt::PumpMessages();
  return dynamic_cast<TkdBarSubMenuControl*>(More->ItemLinks()->GetBarControl());
}

TEST_F(SubItemTest, MenusFromBarsAreDropDownMenusToTheDesktopAndPopupMenusStayPopupMenus) {
  using klv::platform::MenuWindowKind;
  std::vector<std::pair<std::string, std::pair<MenuWindowKind, MenuWindowKind>>> Got;
  // Set before the menus are built and opened, as KindOf reports a failure for a menu that has no
  // shadow.
  Manager->SetStyle(bmsOffice11);  // menus with shadows
  // The main menu bar's File menu and its Recent sub-menu.
  MainMenu();
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(0)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  TkdBarSubMenuControl* M = Open(File);
  ASSERT_NE(M, nullptr);
  Got.push_back({"menu bar's menu", KindOf(M)});
  Got.push_back({"its sub-menu", KindOf(OpenByKeys(M, Recent))});
  M->CloseAll();
  pt::PumpMessages();
  ASSERT_EQ(Open(File), nullptr);

  // A toolbar's drop-down button, then the same menu as a popup menu.
  auto* Popup = new TkdBarPopupMenu(Form.get());
  Cmd(Popup->ItemLinks(), "Command");
  TkdBarSubItem* More = Sub("More");
  Cmd(More->ItemLinks(), "Deeper");
  Popup->ItemLinks()->Add()->SetItem(More);
  // This local hides the fixture's Tools, which stays null in this test.
  TkdBar* Tools = Bar("Tools");
  auto* Drop = Button("Paste special");
  Drop->SetButtonStyle(bsDropDown);
  Drop->SetDropDownMenu(Popup);
  Link(Tools, Drop);
  Tools->SetDockingStyle(dsTop);
  Tools->SetVisible(true);
  pt::PumpMessages();
  Tools->GetControl()->EnterKeyboardMode(Tools->ItemLinks()->GetItem(0)->GetControl());
  KeyTo(Tools->GetControl(), VK_DOWN);
  M = Popup->GetSubMenuControl();
  ASSERT_NE(M, nullptr);
  Got.push_back({"drop-down button's menu", KindOf(M)});
  M->CloseAll();
  pt::PumpMessages();
  ASSERT_EQ(Popup->GetSubMenuControl(), nullptr);
  // A popup menu runs its own loop: looked at from inside it, on a timer (which needs the
  // clock running).
  pt::FreezeClock(false);
  klv::bars::testutil::LoopScript::Run([&] { Popup->PopupAt(200, 200); }, {[&] {
                                         TkdBarSubMenuControl* P = Popup->GetSubMenuControl();
                                         // Leaving early adds nothing to Got, so a popup that did
                                         // not open shows up as a wrong size below.
                                         if (!P) return;
                                         Got.push_back({"popup menu", KindOf(P)});
                                         Got.push_back({"popup's sub-menu", KindOf(OpenByKeys(P, More))});
                                         // Closing the menu from inside ends its loop, which lets
                                         // PopupAt return and the test go on.
                                         P->CloseAll();
                                       }});

  const std::pair<const char*, MenuWindowKind> Want[] = {
      {"menu bar's menu", MenuWindowKind::DropDown},         {"its sub-menu", MenuWindowKind::DropDown},
      {"drop-down button's menu", MenuWindowKind::DropDown}, {"popup menu", MenuWindowKind::Popup},
      {"popup's sub-menu", MenuWindowKind::Popup},
  };
  // Must stop the test on a mismatch, since the loop below uses the same index for both lists. The
  // rows of Want follow the order in which Got was filled.
  ASSERT_EQ(Got.size(), std::size(Want));
  for (size_t I = 0; I < Got.size(); ++I) {
    SCOPED_TRACE(Want[I].first);
    EXPECT_EQ(Got[I].first, Want[I].first);
    EXPECT_EQ(Got[I].second.first, Want[I].second) << "the window's own record";
    EXPECT_EQ(Got[I].second.second, Want[I].second) << "what its native window was told";
  }
}

}  // namespace

namespace {

// In the standard style a second press on an open menu's caption closes it; the release of
// the press that opened it, a unique Alt+letter and Alt alone after that must not.
TEST_F(SubItemTest, InTheStandardStyleClicksAndAltKeysOpenMenusThatStayOpen) {
  Manager->SetStyle(bmsStandard);
  MainMenu();
  // Messages are pumped after every press and every release, so each is handled before the next
  // arrives. The order matters here: letting go of Alt after the letter must not close the menu
  // again.
  auto Stroke = [](UINT Key, bool Down) {
    if (Down)
      pt::KeyDown(Key);
    else
      pt::KeyUp(Key);
    pt::PumpMessages();
  };
  // The cases form one sequence and cannot be reordered: each starts from the state the one before
  // left. The click opens File, the second click closes it, Alt+F opens it again and the last case
  // closes that menu first.
  struct Case {
    const char* Name;
    std::function<void()> Do;
    bool FileOpen;
    const char* Selected;  // in the open menu, else on the bar ("" for none)
  } Cases[] = {
      {"a click on File",
       [&] {
         const POINT P = Center(MenuBar(), Menu->ItemLinks()->GetItem(0));
         pt::MouseMove(P.x, P.y);
         pt::MouseClick(P.x, P.y);
         pt::PumpMessages();
       },
       true, ""},
      {"a second click closes it",
       [&] {
         const POINT P = Center(MenuBar(), Menu->ItemLinks()->GetItem(0));
         pt::MouseClick(P.x, P.y);
         pt::PumpMessages();
       },
       false, nullptr},
      {"Alt+F",
       [&] {
         Stroke(VK_MENU, true);
         Stroke('F', true);
         Stroke('F', false);
         Stroke(VK_MENU, false);
       },
       true, "&New"},
      {"Alt alone after it selects File without opening it",
       [&] {
         // One Escape closes File's menu and goes back to the bar, the second leaves the bar. Alt
         // alone then starts with nothing active.
         KeyTo(Open(File), VK_ESCAPE);
         KeyTo(MenuBar(), VK_ESCAPE);
         Stroke(VK_MENU, true);
         Stroke(VK_MENU, false);
       },
       false, "&File"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Do();
    EXPECT_EQ(Open(File) != nullptr, C.FileOpen);
    // A null Selected skips the check of the selection, while an empty string demands that nothing
    // is selected.
    if (!C.Selected) continue;
    TCustomkdBarControl* W = C.FileOpen ? static_cast<TCustomkdBarControl*>(Open(File)) : MenuBar();
    ASSERT_NE(W, nullptr);
    TkdBarItemControl* S = W->GetSelectedControl();
    EXPECT_EQ(S ? S->ItemLink()->GetCaption() : std::string(), C.Selected);
  }
}

}  // namespace

namespace {

// A submenu whose OnPopup fills its list and hides its "none" entry (a list of templates
// read when it opens) stays open and shows the entries.
TEST_F(SubItemTest, ASubmenuFilledAndTrimmedByItsOnPopupOpens) {
  MainMenu();
  TkdBarSubItem* Templates = Sub("&Templates");
  auto* List = new TkdBarListItem(Form.get());
  List->SetCaption("Templates");
  Templates->ItemLinks()->Add()->SetItem(List);
  TkdBarButton* None = Button("<none>");
  None->SetEnabled(false);
  Templates->ItemLinks()->Add()->SetItem(None);
  // Runs while the submenu is opening and changes the very links it is about to show: it replaces
  // the list's strings and hides a fixed entry. The captured locals live as long as the menu is in
  // use here.
  Templates->OnPopup = [&](TObject*) {
    List->Items()->Clear();
    List->Items()->Add("Page");
    None->SetVisible(ivNever);
  };
  File->ItemLinks()->Add()->SetItem(Templates);
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(0)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  ASSERT_NE(Open(File), nullptr);
  // Templates was added after New, Open and Recent, so it is the fourth entry and three Downs away
  // from the first.
  for (int I = 0; I < 3; ++I) KeyTo(Open(File), VK_DOWN);  // from New to Templates
  KeyTo(Open(File), VK_RIGHT);
  EXPECT_NE(Open(File), nullptr) << "the menu closed";
  TkdBarSubMenuControl* M = Open(Templates);
  ASSERT_NE(M, nullptr) << "the submenu did not open";
  TkdBarItemLinks* L = Templates->ItemLinks();
  bool Listed = false;
  // The caption is searched for "Page" because the list may put a number in front of it. A link
  // alone is not enough: it must also have a control, which shows that the open menu took it in.
  for (int32_t I = 0; I < L->GetCount(); ++I)
    Listed = Listed ||
             (L->GetItem(I)->GetCaption().find("Page") != std::string::npos && L->GetItem(I)->GetControl() != nullptr);
  EXPECT_TRUE(Listed) << "the entry is shown";
  EXPECT_EQ(None->GetVisible(), ivNever);
}

// A drop-down button in a menu (a "View" menu's list of highlighters): its list, opened by
// Right or by a press on the button's arrow, stays open while the mouse goes onto it, and a
// click on one of its entries runs that entry and closes every menu of the chain.
TEST_F(SubItemTest, ADropDownButtonsListOpenedFromAMenuTakesAMouseClick) {
  MainMenu();
  auto* List = new TkdBarPopupMenu(Form.get());
  Cmd(List->ItemLinks(), "HTML");
  Cmd(List->ItemLinks(), "JScript");
  TkdBarButton* Highlighter = Button("&Highlighter");
  Highlighter->SetButtonStyle(bsDropDown);
  Highlighter->SetDropDownMenu(List);
  File->ItemLinks()->Add()->SetItem(Highlighter);  // after New, Open and Recent
  // The cursor onto the button's row, at its caption or at its arrow.
  auto Hover = [&](TkdBarSubMenuControl* M, bool AtArrow) {
    TkdBarItemControl* View = File->ItemLinks()->GetItem(3)->GetControl();
    const RECT R = M->GetItemScreenRect(View);
    // The arrow is at the right end of the row, so 3 pixels from the right edge hits it, while 40
    // pixels from the left lands on the caption.
    const POINT A{AtArrow ? R.right - 3 : R.left + 40, (R.top + R.bottom) / 2};
    pt::MouseMove(A.x, A.y);
    pt::PumpMessages();
    EXPECT_EQ(M->GetSelectedControl(), View) << "the row is not selected under the mouse";
    return A;
  };
  struct Case {
    const char* name;
    std::function<void(TkdBarSubMenuControl*)> open;
  } cases[] = {
      {"right_on_the_row_under_the_mouse",
       [&](TkdBarSubMenuControl* M) {
         // The mouse is put on the row first, so Right acts on the row the mouse selected and the
         // cursor still lies over the parent menu when the list opens.
         Hover(M, false);
         KeyTo(M, VK_RIGHT);
       }},
      {"press_on_its_arrow",
       [&](TkdBarSubMenuControl* M) {
         const POINT A = Hover(M, true);
         pt::MouseClick(A.x, A.y);
         pt::PumpMessages();
       }},
  };
  for (const Case& C : cases) {
    SCOPED_TRACE(C.name);
    Log.clear();
    const POINT F = Center(MenuBar(), Menu->ItemLinks()->GetItem(0));
    pt::MouseMove(F.x, F.y);
    pt::MouseClick(F.x, F.y);
    pt::PumpMessages();
    TkdBarSubMenuControl* M = Open(File);
    ASSERT_NE(M, nullptr);
    C.open(M);
    TkdBarSubMenuControl* L = List->GetSubMenuControl();
    ASSERT_NE(L, nullptr) << "the list did not open";
    // Onto the list: first its edge beside the button, then the entry.
    const POINT J = Center(L, List->ItemLinks()->GetItem(1));
    RECT W{};
    GetWindowRect(L->GetHandle(), &W);
    // Enters the list 2 pixels inside its left edge before going on to the entry, the way a real
    // mouse crosses from one window to the next. A single jump would skip the moment of leaving
    // the button's row.
    pt::MouseMove(W.left + 2, J.y);
    pt::PumpMessages();
    pt::MouseMove(J.x, J.y);
    pt::PumpMessages();
    pt::AdvanceClock(1000);  // hover timers of the menu underneath run out
    pt::PumpMessages();
    // Compared with the earlier pointer, not just with null, so that a list which closed and
    // opened again would normally be noticed as well.
    ASSERT_EQ(List->GetSubMenuControl(), L) << "the list closed under the mouse";
    ASSERT_NE(Open(File), nullptr) << "the menu under the list closed";
    pt::MouseClick(J.x, J.y);
    pt::PumpMessages();
    EXPECT_EQ(Log, std::vector<std::string>{"click JScript"});
    EXPECT_EQ(List->GetSubMenuControl(), nullptr);
    EXPECT_EQ(Open(File), nullptr);
    EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
    // The cursor leaves the menu bar's way before the next case.
    pt::MouseMove(700, 500);
    pt::PumpMessages();
  }
}

// The chain closed while the list is open (a click elsewhere, or by the program) takes the
// list with it, and the list opens again afterwards.
TEST_F(SubItemTest, AMenuClosingWithItsButtonsListOpenClosesTheListToo) {
  MainMenu();
  auto* List = new TkdBarPopupMenu(Form.get());
  Cmd(List->ItemLinks(), "HTML");
  TkdBarButton* Highlighter = Button("&Highlighter");
  Highlighter->SetButtonStyle(bsDropDown);
  Highlighter->SetDropDownMenu(List);
  File->ItemLinks()->Add()->SetItem(Highlighter);
  struct Case {
    const char* name;
    std::function<void()> close;
  } cases[] = {
      {"click_outside_the_menus",
       [&] {
         RECT R{};
         GetWindowRect(Form->GetHandle(), &R);
         // A point 10 pixels inside the form's bottom right corner: still in the program's own
         // window, but away from the menus at the top left.
         const POINT Away{R.right - 10, R.bottom - 10};
         pt::MouseMove(Away.x, Away.y);
         pt::MouseClick(Away.x, Away.y);
       }},
      {"chain_closed", [&] { MenuBar()->CloseAll(); }},
  };
  for (const Case& C : cases) {
    SCOPED_TRACE(C.name);
    // The second round checks that closing left nothing behind that would keep the list from
    // opening again.
    for (int Round = 0; Round < 2; ++Round) {
      MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(0)->GetControl());
      KeyTo(MenuBar(), VK_DOWN);
      ASSERT_NE(Open(File), nullptr);
      for (int I = 0; I < 3; ++I) KeyTo(Open(File), VK_DOWN);  // from New to the button
      KeyTo(Open(File), VK_RIGHT);
      ASSERT_NE(List->GetSubMenuControl(), nullptr) << "round " << Round << ": the list did not open";
      C.close();
      pt::PumpMessages();
      EXPECT_EQ(Open(File), nullptr);
      EXPECT_EQ(List->GetSubMenuControl(), nullptr) << "round " << Round << ": the list stayed";
      EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
    }
  }
}

}  // namespace

namespace {

// Pixels of a menu row unlike its background: the ink of the caption (and glyph) drawn there.
int RowInk(HWND H, const RECT& Row) {
  // The background is sampled 3 pixels from the right edge at half height, so the count holds only
  // for rows with nothing drawn there, such as plain commands. A row with an arrow at its right
  // end could give the wrong colour.
  const uint32_t Background = pt::ClientPixel(H, Row.right - 3, (Row.top + Row.bottom) / 2);
  int N = 0;
  // The outermost pixel on each side is left out, so a frame around the row is not counted as ink.
  for (int Y = Row.top + 1; Y < Row.bottom - 1; ++Y)
    for (int X = Row.left + 1; X < Row.right - 1; ++X)
      if (pt::ClientPixel(H, X, Y) != Background) ++N;
  return N;
}

// The entries an OnPopup adds to a list item of a submenu are drawn with their captions,
// as a fixed command of the same submenu is.
TEST_F(SubItemTest, EntriesFilledByTheSubmenusOnPopupShowTheirCaptions) {
  MainMenu();
  TkdBarSubItem* Templates = Sub("&Templates");
  auto* List = new TkdBarListItem(Form.get());
  List->SetCaption("Templates");
  // Without numbers the ink comes from the entry's text alone. A drawn digit could otherwise hide
  // that the caption is missing.
  List->SetShowNumbers(false);
  Templates->ItemLinks()->Add()->SetItem(List);
  TkdBarButton* None = Button("<none>");
  None->SetEnabled(false);
  Templates->ItemLinks()->Add()->SetItem(None);
  // The yardstick: a normal command in the same menu, drawn with the same font and colours,
  // against which the filled entries are measured.
  Cmd(Templates->ItemLinks(), "Fixed");
  Templates->OnPopup = [&](TObject*) {
    List->Items()->Clear();
    List->Items()->Add("Page");
    List->Items()->Add("Letter");
    None->SetVisible(ivNever);
  };
  File->ItemLinks()->Add()->SetItem(Templates);
  MenuBar()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(0)->GetControl());
  KeyTo(MenuBar(), VK_DOWN);
  ASSERT_NE(Open(File), nullptr);
  for (int I = 0; I < 3; ++I) KeyTo(Open(File), VK_DOWN);
  KeyTo(Open(File), VK_RIGHT);
  TkdBarSubMenuControl* M = Open(Templates);
  ASSERT_NE(M, nullptr) << "the submenu did not open";
  pt::PumpMessages();
  // Forces any pending paint now, because the pixels are read back right after this.
  UpdateWindow(M->Handle());
  pt::PumpMessages();
  TkdBarItemLinks* L = Templates->ItemLinks();
  int FixedInk = -1;
  std::vector<std::pair<std::string, int>> Entries;
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    TkdBarItemLink* Link = L->GetItem(I);
    if (!Link->GetControl() || IsRectEmpty(&Link->ItemRect)) continue;  // the list only holds its place
    const int Ink = RowInk(M->Handle(), Link->ItemRect);
    if (Link->GetCaption() == "Fixed")
      FixedInk = Ink;
    else
      Entries.emplace_back(Link->GetCaption(), Ink);
  }
  // The menu's height must take in the entries added during OnPopup. If it had been measured
  // before them, the menu would have to scroll.
  EXPECT_FALSE(M->CanScrollDown()) << "a menu of its full height scrolls";
  // Checked first because the limit below is derived from it: with no ink here, the entries would
  // have next to nothing to beat.
  ASSERT_GT(FixedInk, 0) << "the fixed command is not drawn";
  ASSERT_EQ(Entries.size(), 2u);
  // A third of the yardstick leaves room for words of different length but not for an empty row.
  // With 100 pixels of ink for the fixed command, 100 / 3 is 33, so an entry needs at least 34.
  for (const auto& [Caption, Ink] : Entries)
    EXPECT_GT(Ink, FixedInk / 3) << "\"" << Caption << "\" is drawn blank (ink " << Ink << ", fixed " << FixedInk
                                 << ")";
}

}  // namespace

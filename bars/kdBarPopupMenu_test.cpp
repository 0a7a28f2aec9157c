// Popup menus: the loop that keeps the caller until the menu closed and delivers the
// commands sent meanwhile, drop-down menus of buttons and their owner rectangle for one
// opening only, drop-down cycles refused, the failures of a program without a manager.
#include "bars/kdBarPopupMenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarViews.h"
#include "classlib/ControlsTestUtil.h"
#include "platform/ForeignWindow.h"
#include "platform/Keyboard.h"
#include "platform/win32.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// What the helper window saw while a popup menu ran its loop; it drives the open menu.
std::vector<std::string>* gSeen = nullptr;
TkdBarPopupMenu* gDriven = nullptr;

LRESULT HelperProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_COMMAND) {
    gSeen->push_back("command " + std::to_string(LOWORD(WParam)));
    return 0;
  }
  if (Msg == WM_APP) {
    gSeen->push_back("drive");
    if (TkdBarSubMenuControl* M = gDriven->GetSubMenuControl()) {
      SendMessage(M->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
      SendMessage(M->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
      SendMessage(M->GetHandle(), WM_KEYDOWN, VK_RETURN, 0);
    }
    return 0;
  }
  if (Msg == WM_APP + 1) {
    // Where the open menu is, a second opening (ignored), then Esc.
    if (TkdBarSubMenuControl* M = gDriven->GetSubMenuControl()) {
      RECT R{};
      GetWindowRect(M->GetHandle(), &R);
      gSeen->push_back("at " + std::to_string(R.left) + "," + std::to_string(R.top) +
                       (IsRectEmpty(&M->OwnerItemRect) ? " free" : " owned"));
      gDriven->PopupAt(10, 10);
      SendMessage(M->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    }
    return 0;
  }
  if (Msg == WM_APP + 2) {
    // Whether the open menu holds the thread's keys, then Esc.
    gSeen->push_back(klv::platform::MenusHoldKeys() ? "keys held" : "keys free");
    if (TkdBarSubMenuControl* M = gDriven->GetSubMenuControl()) SendMessage(M->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    return 0;
  }
  return DefWindowProc(Wnd, Msg, WParam, LParam);
}

class PopupMenuTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    pt::FreezeClock(true);
    Manager->SetMenusShowRecentItemsFirst(false);
    Form->Show();
    pt::PumpMessages();
    Popup = new TkdBarPopupMenu(Form.get());
    for (const char* C : {"Cut", "Copy", "Paste"}) {
      TkdBarButton* B = Button(C);
      B->OnClick = [this, B](TObject*) { Seen.push_back("click " + B->GetCaption()); };
      Popup->ItemLinks()->Add()->SetItem(B);
    }
    Popup->OnPopup = [this](TObject*) { Seen.push_back("popup"); };
    Popup->OnCloseUp = [this](TObject*) { Seen.push_back("closeup"); };
    gSeen = &Seen;
    gDriven = Popup;
  }
  void TearDown() override {
    if (Helper) DestroyWindow(Helper);
    gSeen = nullptr;
    gDriven = nullptr;
    pt::FreezeClock(false);
    BarTest::TearDown();
  }
  // A docked bar whose one button drops the popup menu down: the button's view.
  TkdBarButtonControl* DropDownButton(TkdBar* B, const char* Caption) {
    auto* Drop = Button(Caption);
    Drop->SetButtonStyle(bsDropDown);
    Drop->SetDropDownMenu(Popup);
    Link(B, Drop);
    B->SetDockingStyle(dsTop);
    B->SetVisible(true);
    pt::PumpMessages();
    return dynamic_cast<TkdBarButtonControl*>(B->ItemLinks()->GetItem(0)->GetControl());
  }
  HWND MakeHelper() {
    static bool Registered = false;
    if (!Registered) {
      WNDCLASSA C{};
      C.lpfnWndProc = HelperProc;
      C.hInstance = GetModuleHandle(nullptr);
      C.lpszClassName = "KlvPopupTestHelper";
      Registered = RegisterClassA(&C) != 0;
    }
    Helper = CreateWindowEx(0, "KlvPopupTestHelper", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            GetModuleHandle(nullptr), nullptr);
    return Helper;
  }
  TkdBarPopupMenu* Popup = nullptr;  // owned by the form
  std::vector<std::string> Seen;
  HWND Helper = nullptr;
};

TEST_F(PopupMenuTest, PopupAtCursorReturnsOnlyAfterTheMenuClosedAndCommandsReachTheirWindows) {
  HWND H = MakeHelper();
  pt::MouseMove(300, 200);
  pt::PumpMessages();
  PostMessage(H, WM_COMMAND, 42, 0);
  PostMessage(H, WM_APP, 0, 0);
  Popup->PopupAtCursor();
  // The menu closes before the command it chose runs; both before the call returns.
  EXPECT_EQ(Seen, (std::vector<std::string>{"popup", "command 42", "drive", "closeup", "click Copy"}));
  EXPECT_EQ(Popup->GetSubMenuControl(), nullptr);
  EXPECT_FALSE(Popup->IsPoppedUp());
}

TEST_F(PopupMenuTest, TheMenuOpensAtThePointAndASecondOpeningWhileOpenIsIgnored) {
  PostMessage(MakeHelper(), WM_APP + 1, 0, 0);
  Popup->PopupAt(120, 140);
  EXPECT_EQ(Popup->GetSubMenuControl(), nullptr);
  EXPECT_EQ(Seen, (std::vector<std::string>{"popup", "at 120,140 free", "closeup"}));
}

TEST_F(PopupMenuTest, ADropDownButtonOpensItsMenuBelowWithTheButtonAsOwnerRectangleForThatOpeningOnly) {
  TkdBar* B = Bar("Tools");
  TkdBarButtonControl* View = DropDownButton(B, "Paste special");
  ASSERT_NE(View, nullptr);
  TkdBarControl* W = B->GetControl();
  W->EnterKeyboardMode(View);
  SendMessage(W->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  pt::PumpMessages();
  TkdBarSubMenuControl* M = Popup->GetSubMenuControl();
  ASSERT_NE(M, nullptr) << "a drop-down returns at once with its menu open";
  EXPECT_TRUE(View->DroppedDown());
  const RECT Item = W->GetItemScreenRect(View);
  EXPECT_TRUE(EqualRect(&M->OwnerItemRect, &Item));
  RECT R{};
  GetWindowRect(M->GetHandle(), &R);
  EXPECT_EQ(R.top, Item.bottom);
  EXPECT_EQ(M->DropDownOwner, View);
  SendMessage(M->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  pt::PumpMessages();
  EXPECT_EQ(Popup->GetSubMenuControl(), nullptr);
  EXPECT_FALSE(View->DroppedDown());
  // Opened by the application afterwards: no owner rectangle.
  Seen.clear();
  PostMessage(MakeHelper(), WM_APP + 1, 0, 0);
  Popup->PopupAt(200, 200);
  EXPECT_EQ(Seen, (std::vector<std::string>{"popup", "at 200,200 free", "closeup"}));
}

// An open menu and a bar in keyboard mode read the thread's keys without the focus: the
// chain holds them (an embedded window of another program gives them up) from its first
// window active to its last one closed.
TEST_F(PopupMenuTest, TheActiveChainHoldsTheKeysUntilItsLastWindowCloses) {
  ASSERT_FALSE(klv::platform::MenusHoldKeys());
  PostMessage(MakeHelper(), WM_APP + 2, 0, 0);
  Popup->PopupAt(120, 140);
  EXPECT_EQ(Seen, (std::vector<std::string>{"popup", "keys held", "closeup"}));
  EXPECT_FALSE(klv::platform::MenusHoldKeys()) << "a popup menu closed";

  TkdBar* B = Bar("Tools");
  TkdBarButtonControl* View = DropDownButton(B, "Paste special");
  ASSERT_NE(View, nullptr);
  TkdBarControl* W = B->GetControl();
  struct Step {
    const char* name;
    std::function<void()> act;
    bool held;
  } steps[] = {
      {"bar in keyboard mode", [&] { W->EnterKeyboardMode(View); }, true},
      {"keyboard mode left", [&] { W->LeaveKeyboardMode(); }, false},
      {"in keyboard mode again", [&] { W->EnterKeyboardMode(View); }, true},
      {"its drop-down menu open", [&] { SendMessage(W->GetHandle(), WM_KEYDOWN, VK_DOWN, 0); }, true},
      {"the menu closed, and the bar with it",
       [&] {
         if (TkdBarSubMenuControl* M = Popup->GetSubMenuControl())
           SendMessage(M->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
       },
       false},
  };
  for (const Step& S : steps) {
    SCOPED_TRACE(S.name);
    S.act();
    pt::PumpMessages();
    EXPECT_EQ(klv::platform::MenusHoldKeys(), S.held);
  }
}

// The menu's filling may change an item of a shown bar, which rebuilds the bar and with it
// the button's view: the open menu lets go of the view it dropped from instead of keeping a
// view that is gone, and still closes as usual.
TEST_F(PopupMenuTest, ABarRebuiltWhileItsButtonsMenuOpensLeavesTheMenuWithoutTheOldView) {
  TkdBar* B = Bar("Tools");
  TkdBarButtonControl* View = DropDownButton(B, "New");
  ASSERT_NE(View, nullptr);
  Popup->OnPopup = [this](TObject*) {
    Seen.push_back("popup");
    Manager->SetLockUpdate(true);
    Manager->SetLockUpdate(false);  // every docked bar rebuilt
  };
  View->DropDown(false);
  TkdBarSubMenuControl* M = Popup->GetSubMenuControl();
  ASSERT_NE(M, nullptr);
  EXPECT_NE(B->ItemLinks()->GetItem(0)->GetControl(), nullptr) << "the bar has a new view";
  EXPECT_EQ(M->DropDownOwner, nullptr);
  EXPECT_EQ(Popup->MenuOpenerItem(), nullptr);
  SendMessage(M->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  pt::PumpMessages();
  EXPECT_EQ(Popup->GetSubMenuControl(), nullptr);
  EXPECT_EQ(Seen, (std::vector<std::string>{"popup", "closeup"}));
}

TEST_F(PopupMenuTest, ADropDownButtonInsideItsOwnMenuOrAnyCycleOfDropDownMenusIsRefused) {
  auto* Self = Button("Self");
  Popup->ItemLinks()->Add()->SetItem(Self);
  Self->SetButtonStyle(bsDropDown);
  try {
    Self->SetDropDownMenu(Popup);
    ADD_FAILURE() << "a button opening the menu it lies in was taken";
  } catch (const EkdBarManagerError& E) {
    EXPECT_EQ(std::string(E.Message()), "You cannot create recursive subitems");
  }
  EXPECT_EQ(Self->GetDropDownMenu(), nullptr);
  // Two menus whose buttons open each other.
  auto* Other = new TkdBarPopupMenu(Form.get());
  auto* ToOther = Button("To other");
  ToOther->SetButtonStyle(bsDropDown);
  ToOther->SetDropDownMenu(Other);
  Popup->ItemLinks()->Add()->SetItem(ToOther);
  auto* Back = Button("Back");
  Back->SetButtonStyle(bsDropDown);
  Other->ItemLinks()->Add()->SetItem(Back);
  EXPECT_THROW(Back->SetDropDownMenu(Popup), EkdBarManagerError);
  // Setting the menu first and the style afterwards is refused the same way.
  auto* Later = Button("Later");
  Other->ItemLinks()->Add()->SetItem(Later);
  Later->SetDropDownMenu(Popup);
  EXPECT_THROW(Later->SetButtonStyle(bsDropDown), EkdBarManagerError);
  EXPECT_EQ(Later->GetButtonStyle(), bsDefault);
  // Searches over the menus that do exist stay finite.
  EXPECT_TRUE(Popup->ItemLinks()->ContainsItem(Back));
  Back->SetShortCut(kdscCtrl | 'B');
  Back->OnClick = [this](TObject*) { Seen.push_back("back"); };
  EXPECT_TRUE(Popup->IsShortCut(kdscCtrl | 'B'));
  EXPECT_EQ(Seen, std::vector<std::string>{"back"});
  EXPECT_FALSE(Popup->IsShortCut(kdscCtrl | 'Z'));
}

TEST_F(PopupMenuTest, BarSizeIsNeverNegativeAndTheMenuTakesTheFormsManager) {
  Popup->SetBarSize(-5);
  EXPECT_EQ(Popup->GetBarSize(), 0);
  Popup->SetBarSize(24);
  EXPECT_EQ(Popup->MenuBarSize(), 24);
  EXPECT_EQ(Popup->GetBarManager(), Manager);
  EXPECT_FALSE(Popup->ItemLinks()->GetUseRecentItems());
}

TEST_F(PopupMenuTest, AMenuSpeaksInItsOwnFontOrItsOpenersOrTheManagers) {
  Manager->GetFont()->SetName("Courier New");
  EXPECT_EQ(Popup->GetFont()->GetName(), "Courier New") << "a menu without a font of its own follows the manager's";
  EXPECT_FALSE(Popup->GetUseOwnFont());
  Popup->GetFont()->SetSize(20);
  ASSERT_TRUE(Popup->GetUseOwnFont());
  Manager->GetFont()->SetName("Arial");
  EXPECT_EQ(Popup->GetFont()->GetName(), "Courier New") << "its own font stays";
  EXPECT_EQ(Popup->GetFont()->GetSize(), 20);

  auto* Window = dynamic_cast<TkdBarSubMenuControl*>(Popup->ItemLinks()->CreateBarControl());
  ASSERT_NE(Window, nullptr);
  EXPECT_EQ(Window->TextFont(), Popup->GetOwnFontHandle());
  ASSERT_NE(Window->TextFontObject(), nullptr);
  EXPECT_EQ(Window->TextFontObject()->GetSize(), 20);
  Popup->SetUseOwnFont(false);
  EXPECT_EQ(Window->TextFont(), Manager->GetBarFontHandle());

  // A sub-menu opened from a bar with a font of its own speaks in the bar's.
  TkdBar* Tools = Bar("Tools");
  Tools->GetFont()->SetSize(16);
  ASSERT_TRUE(Tools->GetUseOwnFont());
  auto* Sub = new TkdBarSubItem(Form.get());
  Sub->SetCaption("&More");
  Sub->ItemLinks()->Add()->SetItem(Button("Inside"));
  Link(Tools, Sub);
  Tools->SetDockingStyle(dsTop);
  Tools->SetVisible(true);
  pt::PumpMessages();
  klv::bars::testutil::ClickLink(Tools->GetControl(), Tools->ItemLinks()->GetItem(0));
  auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(Sub->ItemLinks()->GetBarControl());
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(Menu->TextFont(), Tools->GetControl()->TextFont());
  EXPECT_NE(Menu->TextFont(), Manager->GetBarFontHandle());
  Menu->CloseAll();
  pt::PumpMessages();
}

class PopupMenuWithoutManagerTest : public klv::classlib::testutil::ControlTest {};

TEST_F(PopupMenuWithoutManagerTest, AProgramWithoutABarManagerCannotMakeOne) {
  auto Form = klv::classlib::testutil::PlainForm();
  try {
    new TkdBarPopupMenu(Form.get());
    ADD_FAILURE() << "made without a manager";
  } catch (const EkdBarManagerError& E) {
    EXPECT_EQ(std::string(E.Message()), "There are no TkdBarManagers available");
  }
}

}  // namespace

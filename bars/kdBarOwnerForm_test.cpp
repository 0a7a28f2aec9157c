// The manager and its form: floating toolbars with the form's activation, minimizing and
// hiding, the work area, and F1 on items.
#include <gtest/gtest.h>

#include "bars/BarsTestUtil.h"
#include "classlib/ControlsTestUtil.h"
#include "platform/TestSupport.h"
#include "platform/win32.h"

namespace {

using klv::bars::testutil::BarTest;
using klv::classlib::testutil::Pump;
using klv::classlib::testutil::TOwned;
namespace pt = klv::platform::test;

class OwnerFormTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Form->SetBounds(100, 100, 400, 300);
    Form->Show();
    Floating = Bar("Floating");
    Link(Floating, Button("Save"));
    Floating->SetFloatLeft(150);
    Floating->SetFloatTop(150);
    Floating->SetDockingStyle(dsNone);
    Floating->SetVisible(true);
    Docked = Bar("Docked");
    Link(Docked, Button("Open"));
    Docked->SetDockingStyle(dsTop);
    Docked->SetVisible(true);
    Pump();
    ASSERT_NE(Floating->GetControl(), nullptr);
    // The form is the active window.
    Manager->FormMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    ASSERT_TRUE(FloatingShown());
  }
  void TearDown() override {
    SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0);
    BarTest::TearDown();
  }
  bool FloatingShown() const { return IsWindowVisible(Floating->GetControl()->GetHandle()) != 0; }
  bool DockedShown() const { return IsWindowVisible(Docked->GetControl()->GetHandle()) != 0; }
  void Deactivate(HWND To) { Manager->FormMessage(WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(To)); }
  TkdBar* Floating = nullptr;
  TkdBar* Docked = nullptr;
};

TEST_F(OwnerFormTest, FloatingBarsGoWithTheFormsActivation) {
  TOwned<TForm> Other = klv::classlib::testutil::PlainForm(100, 100, 600, 100);
  Other->Show();
  Deactivate(Other->GetHandle());
  EXPECT_FALSE(FloatingShown()) << "another form took the activation";
  EXPECT_TRUE(DockedShown()) << "docked bars are the form's children";
  EXPECT_FALSE(Manager->IsFormActive());
  Manager->FormMessage(WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(Other->GetHandle()));
  EXPECT_TRUE(FloatingShown());
  EXPECT_TRUE(Manager->IsFormActive());

  // Another application: the floating bars go and the selection is dropped.
  Manager->FormMessage(WM_ACTIVATEAPP, 0, 0);
  EXPECT_FALSE(FloatingShown());
  EXPECT_EQ(Manager->GetSelectedItem(), nullptr);
}

TEST_F(OwnerFormTest, OwnWindowsTakingTheActivationKeepTheFloatingBars) {
  // Clicking one of the form's own floating toolbars.
  Deactivate(Floating->GetControl()->GetHandle());
  EXPECT_TRUE(FloatingShown());
  EXPECT_TRUE(Manager->IsFormActive()) << "a bar window of the form is the form";
  // A popup of this program that is not a form (a menu, a hint).
  HWND Popup = CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(Popup, nullptr);
  Deactivate(Popup);
  EXPECT_TRUE(FloatingShown());
  DestroyWindow(Popup);
  // Nothing named: the activation went to another program.
  Deactivate(nullptr);
  EXPECT_FALSE(FloatingShown());
}

TEST_F(OwnerFormTest, WithoutHidingWhenInactiveOnlyHidingTheFormHidesThem) {
  Manager->SetHideFloatingBarsWhenInactive(false);
  Deactivate(nullptr);
  EXPECT_TRUE(FloatingShown());
  WINDOWPOS Pos{};
  Pos.hwnd = Form->GetHandle();
  Pos.flags = SWP_HIDEWINDOW;
  Manager->FormMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&Pos));
  EXPECT_FALSE(FloatingShown()) << "the form is being hidden";
  // Switching the option back on while the form is inactive keeps them hidden; switching
  // it off shows them.
  Manager->SetHideFloatingBarsWhenInactive(true);
  EXPECT_FALSE(FloatingShown());
  Manager->SetHideFloatingBarsWhenInactive(false);
  EXPECT_TRUE(FloatingShown());
}

TEST_F(OwnerFormTest, MinimizingHidesAndRestoringShows) {
  struct Row {
    const char* Name;
    WPARAM Command;
    bool Shown;
  };
  const Row Rows[] = {{"minimize", SC_MINIMIZE, false},
                      {"restore", SC_RESTORE, true},
                      {"close", SC_CLOSE, false},
                      {"maximize", SC_MAXIMIZE, true},
                      {"move (no change)", SC_MOVE, true}};
  for (const Row& R : Rows) {
    Manager->FormMessage(WM_SYSCOMMAND, R.Command, 0);
    EXPECT_EQ(FloatingShown(), R.Shown) << R.Name;
  }
  // A hidden bar is not brought back by a restore.
  Floating->SetVisible(false);
  Manager->FormMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(Floating->GetControl(), nullptr);
}

TEST_F(OwnerFormTest, AMinimizedFormDoesNotShowThemOnActivation) {
  Deactivate(nullptr);
  Form->SetWindowState(wsMinimized);
  Manager->FormMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_FALSE(FloatingShown());
  Form->SetWindowState(wsNormal);
  Manager->FormMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(FloatingShown());
}

TEST_F(OwnerFormTest, FloatingBarsAreKeptInsideAChangedWorkArea) {
  RECT Work{0, 0, 600, 400};
  SystemParametersInfo(SPI_SETWORKAREA, 0, &Work, 0);
  TkdBar* Hidden = Bar("Hidden floating");
  Hidden->SetFloatClientWidth(40);
  Hidden->SetFloatClientHeight(20);
  struct Row {
    const char* Name;
    POINT At;
    POINT Expected;
  };
  RECT WR{};
  GetWindowRect(Floating->GetControl()->GetHandle(), &WR);
  const LONG W = WR.right - WR.left, H = WR.bottom - WR.top;
  const Row Rows[] = {{"inside stays", {150, 150}, {150, 150}},
                      {"past the bottom right", {590, 390}, {600 - W, 400 - H}},
                      {"before the top left", {-30, -20}, {0, 0}}};
  for (const Row& R : Rows) {
    SetWindowPos(Floating->GetControl()->GetHandle(), nullptr, R.At.x, R.At.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Manager->FormMessage(WM_WININICHANGE, SPI_SETWORKAREA, 0);
    GetWindowRect(Floating->GetControl()->GetHandle(), &WR);
    EXPECT_EQ(WR.left, R.Expected.x) << R.Name;
    EXPECT_EQ(WR.top, R.Expected.y) << R.Name;
  }
  // A floating bar without window keeps its place in its float values; a display change
  // does the same as a work-area change.
  Hidden->SetFloatLeft(700);
  Hidden->SetFloatTop(500);
  Manager->FormMessage(WM_DISPLAYCHANGE, 32, 0);
  const int32_t Frame = Manager->FloatFrameWidth();
  EXPECT_EQ(Hidden->GetFloatLeft(), 600 - (40 + 2 * Frame));
  EXPECT_EQ(Hidden->GetFloatTop(), 400 - (20 + 2 * Frame + GetSystemMetrics(SM_CYSMCAPTION) + 1));
  // Larger than the work area: its top left corner stays inside.
  Hidden->SetFloatClientWidth(1000);
  Hidden->SetFloatClientHeight(1000);
  Manager->KeepFloatingBarsOnScreen();
  EXPECT_EQ(Hidden->GetFloatLeft(), 0);
  EXPECT_EQ(Hidden->GetFloatTop(), 0);
}

TEST_F(OwnerFormTest, ANewWindowOfTheFormKeepsItsToolbars) {
  // A new border style makes the form's window again: its toolbars' windows go with the
  // old one and come back with the new one.
  Form->SetBorderStyle(bsSingle);
  Pump();
  ASSERT_NE(Floating->GetControl(), nullptr);
  ASSERT_NE(Docked->GetControl(), nullptr);
  EXPECT_TRUE(Floating->GetControl()->HandleAllocated());
  EXPECT_TRUE(DockedShown());
  Manager->FormMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(FloatingShown());
  EXPECT_EQ(Manager->BarsToShowAgainCount(), 0);
}

TEST_F(OwnerFormTest, TheLayoutIsWrittenOnceWhenTheFormGoes) {
  klv::testing::PrivateRegistry Registry{"bars-owner"};
  const std::string Path = "Software\\Kelvora\\Tests\\OwnerFormLayout";
  Manager->SetName("BarManager");
  Manager->RegistryPath = Path;
  Manager->StoreInRegistry = true;
  // Messages of a form that lives write nothing.
  Manager->FormMessage(WM_DESTROY, 0, 0);
  HKEY Key = nullptr;
  EXPECT_NE(RegOpenKeyEx(HKEY_CURRENT_USER, Path.c_str(), 0, KEY_READ, &Key), ERROR_SUCCESS);
  Form.reset();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, Path.c_str(), 0, KEY_READ, &Key), ERROR_SUCCESS)
      << "written when the form's window went";
  RegCloseKey(Key);
}

class ItemHelpTest : public OwnerFormTest {
 protected:
  void SetUp() override {
    OwnerFormTest::SetUp();
    Helped.clear();
    Application->OnHelp = TDelegate<bool(UINT, ULONG_PTR)>([](UINT Command, ULONG_PTR Data) {
      Helped.push_back({Command, Data});
      return true;
    });
    Floating->ItemLinks()->GetItem(0)->GetItem()->SetHelpContext(77);
  }
  void TearDown() override {
    Application->OnHelp = TDelegate<bool(UINT, ULONG_PTR)>();
    OwnerFormTest::TearDown();
  }
  // F1 with the mouse over the first button of the floating bar.
  HELPINFO OverSave() {
    TkdBarItemControl* View = Floating->ItemLinks()->GetItem(0)->GetControl();
    const RECT R = Floating->GetControl()->GetItemScreenRect(View);
    HELPINFO Info{sizeof(HELPINFO),
                  HELPINFO_WINDOW,
                  0,
                  Floating->GetControl()->GetHandle(),
                  0,
                  POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}};
    Bottom = POINT{(R.left + R.right) / 2, R.bottom};
    return Info;
  }
  static inline std::vector<std::pair<UINT, ULONG_PTR>> Helped;
  POINT Bottom{};
};

TEST_F(ItemHelpTest, F1OverAButtonShowsItsTopic) {
  HELPINFO Info = OverSave();
  Manager->FormMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&Info));
  ASSERT_EQ(Helped.size(), 1u);
  EXPECT_EQ(Helped[0].first, HELP_CONTEXT);
  EXPECT_EQ(Helped[0].second, 77u);
  // Over a button without a help context, or not over a bar: nothing.
  Helped.clear();
  Floating->ItemLinks()->GetItem(0)->GetItem()->SetHelpContext(0);
  Manager->FormMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&Info));
  Info.hItemHandle = Form->GetHandle();
  Manager->FormMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&Info));
  EXPECT_TRUE(Helped.empty());
}

TEST_F(ItemHelpTest, WithTheHelpIconItShowsAsAPopupBelowTheButton) {
  SetWindowLong(Form->GetHandle(), GWL_EXSTYLE, GetWindowLong(Form->GetHandle(), GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  HELPINFO Info = OverSave();
  Manager->FormMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&Info));
  ASSERT_EQ(Helped.size(), 2u);
  EXPECT_EQ(Helped[0].first, HELP_SETPOPUP_POS);
  EXPECT_EQ(static_cast<int16_t>(LOWORD(Helped[0].second)), Bottom.x);
  EXPECT_EQ(static_cast<int16_t>(HIWORD(Helped[0].second)), Bottom.y);
  EXPECT_EQ(Helped[1].first, HELP_CONTEXTPOPUP);
  EXPECT_EQ(Helped[1].second, 77u);
}

}  // namespace

namespace {

// A floating toolbar made visible while its form is not shown yet (a stored layout read
// at start-up) appears once the form is shown and active.
TEST_F(BarTest, AFloatingBarShownBeforeItsFormAppearsWithTheForm) {
  Form->SetBounds(100, 100, 400, 300);
  TkdBar* Floating = Bar("Floating");
  Link(Floating, Button("Save"));
  Floating->SetFloatLeft(150);
  Floating->SetFloatTop(150);
  Floating->SetDockingStyle(dsNone);
  Floating->SetVisible(true);
  Pump();
  Form->Show();
  Pump();
  Manager->FormMessage(WM_ACTIVATE, WA_ACTIVE, 0);
  Pump();
  TkdBarControl* W = Floating->GetControl();
  ASSERT_NE(W, nullptr);
  ASSERT_TRUE(W->HandleAllocated()) << "the bar has no window";
  EXPECT_TRUE(IsWindowVisible(W->GetHandle()));
  RECT R{};
  GetWindowRect(W->GetHandle(), &R);
  EXPECT_EQ(R.left, 150);
  EXPECT_EQ(R.top, 150);
}

}  // namespace

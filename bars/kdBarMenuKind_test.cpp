// The kind of menu each menu window tells the desktop: dropped from a bar (the main menu
// bar, a toolbar's drop-down button, and their sub-menus) or a popup menu (and its
// sub-menus), as the native window records it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarViews.h"
#include "platform/WindowKind.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;
using klv::platform::MenuWindowKind;

namespace {

using klv::bars::testutil::BarTest;

// What a menu window says it is, and what its native window was told (they must agree).
struct SaidKind {
  MenuWindowKind window = MenuWindowKind::Default;
  MenuWindowKind native = MenuWindowKind::Default;
  bool popup = false;
};

SaidKind KindOf(TkdBarSubMenuControl* M) {
  SaidKind K;
  if (!M || !M->HandleAllocated()) return K;
  K.window = klv::platform::GetMenuWindowKind(M->GetHandle());
  klv::platform::headless::NativeWindowState S;
  if (klv::platform::headless::NativeWindow(M->GetHandle(), &S)) {
    K.native = S.menuKind;
    K.popup = S.popup;
  }
  return K;
}

class MenuKindTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    pt::FreezeClock(true);
    Manager->SetMenusShowRecentItemsFirst(false);
    Form->Show();
    pt::PumpMessages();
  }
  void TearDown() override {
    pt::FreezeClock(false);
    BarTest::TearDown();
  }
  TkdBarSubItem* Sub(const std::string& Caption) {
    auto* S = new TkdBarSubItem(Form.get());
    S->SetCaption(Caption);
    return S;
  }
  // Links: a command, then a sub-item "More" with a command of its own.
  TkdBarSubItem* Fill(TkdBarItemLinks* Links) {
    Links->Add()->SetItem(Button("Command"));
    TkdBarSubItem* More = Sub("More");
    More->ItemLinks()->Add()->SetItem(Button("Deeper"));
    Links->Add()->SetItem(More);
    return More;
  }
  static TkdBarSubMenuControl* Open(TCustomkdBarSubItem* S) {
    return dynamic_cast<TkdBarSubMenuControl*>(S->ItemLinks()->GetBarControl());
  }
  // Opens the sub-menu of an open menu's entry "More" by the keys: down to it (a menu opened
  // by the keys starts on its first entry, a popup menu on none), then right.
  static TkdBarSubMenuControl* OpenMore(TkdBarSubMenuControl* M, TkdBarSubItem* More) {
    for (int I = 0; I < 3; ++I) {
      TkdBarItemControl* At = M->GetSelectedControl();
      if (At && At->ItemLink()->GetItem() == More) break;
      SendMessage(M->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
      pt::PumpMessages();
    }
    SendMessage(M->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
    pt::PumpMessages();
    return Open(More);
  }
};

TEST_F(MenuKindTest, MenusFromBarsAreDropDownMenusAndPopupMenusStayPopupMenus) {
  struct Seen {
    std::string name;
    SaidKind kind;
  };
  std::vector<Seen> Got;

  // The main menu bar's menu and its sub-menu.
  TkdBar* Menu = Bar("Main menu");
  TkdBarSubItem* File = Sub("&File");
  TkdBarSubItem* FileMore = Fill(File->ItemLinks());
  Link(Menu, File);
  Menu->SetDockingStyle(dsTop);
  Menu->SetVisible(true);
  Menu->SetIsMainMenu(true);
  pt::PumpMessages();
  Menu->GetControl()->EnterKeyboardMode(Menu->ItemLinks()->GetItem(0)->GetControl());
  SendMessage(Menu->GetControl()->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  pt::PumpMessages();
  TkdBarSubMenuControl* M = Open(File);
  ASSERT_NE(M, nullptr);
  Got.push_back({"menu bar's menu", KindOf(M)});
  Got.push_back({"its sub-menu", KindOf(OpenMore(M, FileMore))});
  M->CloseAll();
  pt::PumpMessages();
  ASSERT_EQ(Open(File), nullptr);

  // A toolbar's drop-down button.
  auto* Popup = new TkdBarPopupMenu(Form.get());
  TkdBarSubItem* PopupMore = Fill(Popup->ItemLinks());
  TkdBar* Tools = Bar("Tools");
  auto* Drop = Button("Paste special");
  Drop->SetButtonStyle(bsDropDown);
  Drop->SetDropDownMenu(Popup);
  Link(Tools, Drop);
  Tools->SetDockingStyle(dsTop);
  Tools->SetVisible(true);
  pt::PumpMessages();
  TkdBarControl* W = Tools->GetControl();
  W->EnterKeyboardMode(Tools->ItemLinks()->GetItem(0)->GetControl());
  SendMessage(W->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  pt::PumpMessages();
  M = Popup->GetSubMenuControl();
  ASSERT_NE(M, nullptr);
  Got.push_back({"drop-down button's menu", KindOf(M)});
  SendMessage(M->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  pt::PumpMessages();
  ASSERT_EQ(Popup->GetSubMenuControl(), nullptr);

  // The same menu as a popup menu, which runs its own loop: looked at from inside it (on
  // a timer, which needs the clock running).
  pt::FreezeClock(false);
  klv::bars::testutil::LoopScript::Run([&] { Popup->PopupAt(200, 200); }, {[&] {
                                         TkdBarSubMenuControl* P = Popup->GetSubMenuControl();
                                         if (!P) return;
                                         Got.push_back({"popup menu", KindOf(P)});
                                         Got.push_back({"popup's sub-menu", KindOf(OpenMore(P, PopupMore))});
                                         P->CloseAll();
                                       }});

  const struct {
    const char* name;
    MenuWindowKind kind;
  } want[] = {
      {"menu bar's menu", MenuWindowKind::DropDown},         {"its sub-menu", MenuWindowKind::DropDown},
      {"drop-down button's menu", MenuWindowKind::DropDown}, {"popup menu", MenuWindowKind::Popup},
      {"popup's sub-menu", MenuWindowKind::Popup},
  };
  ASSERT_EQ(Got.size(), std::size(want));
  for (size_t I = 0; I < Got.size(); ++I) {
    SCOPED_TRACE(want[I].name);
    EXPECT_EQ(Got[I].name, want[I].name);
    EXPECT_EQ(Got[I].kind.window, want[I].kind);
    EXPECT_EQ(Got[I].kind.native, want[I].kind);
    EXPECT_TRUE(Got[I].kind.popup) << "a menu window is a popup the window manager leaves alone";
  }
}

}  // namespace

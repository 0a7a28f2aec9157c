// The system menu of a window, the menu calls that read it, and F1 as WM_HELP.
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;

class MenuTest : public UserTest {};

std::string TextOf(HMENU Menu, UINT Pos) {
  char Buf[64] = {};
  MENUITEMINFOA Info{};
  Info.cbSize = sizeof Info;
  Info.fMask = MIIM_STRING;
  Info.dwTypeData = Buf;
  Info.cch = sizeof Buf;
  if (!GetMenuItemInfo(Menu, Pos, TRUE, &Info)) return "<fail>";
  return Buf;
}

TEST_F(MenuTest, ASystemMenuFollowsTheWindowsState) {
  HWND Doc = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HMENU Menu = GetSystemMenu(Doc, FALSE);
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(GetSystemMenu(Doc, FALSE), Menu) << "one per window";
  ASSERT_EQ(GetMenuItemCount(Menu), 7);
  EXPECT_EQ(TextOf(Menu, 0), "&Restore");
  EXPECT_EQ(TextOf(Menu, 6), "&Close\tAlt+F4");
  EXPECT_EQ(GetMenuDefaultItem(Menu, FALSE, 0), SC_CLOSE);
  EXPECT_EQ(GetMenuDefaultItem(Menu, TRUE, 0), 6u);

  struct Row {
    const char* Name;
    int Show;
    std::vector<UINT> Grayed;
  };
  const Row Rows[] = {{"normal", SW_RESTORE, {SC_RESTORE}},
                      {"maximized", SW_MAXIMIZE, {SC_MOVE, SC_SIZE, SC_MAXIMIZE}},
                      {"minimized", SW_MINIMIZE, {SC_SIZE, SC_MINIMIZE}}};
  for (const Row& R : Rows) {
    ShowWindow(Doc, R.Show);
    Menu = GetSystemMenu(Doc, FALSE);
    for (UINT Id : {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}) {
      MENUITEMINFOA Info{};
      Info.cbSize = sizeof Info;
      Info.fMask = MIIM_STATE | MIIM_ID;
      ASSERT_TRUE(GetMenuItemInfo(Menu, Id, FALSE, &Info));
      const bool Grayed = std::find(R.Grayed.begin(), R.Grayed.end(), Id) != R.Grayed.end();
      EXPECT_EQ((Info.fState & MFS_GRAYED) != 0, Grayed) << R.Name << " " << std::hex << Id;
      EXPECT_EQ(Info.wID, Id);
    }
  }
  // A window without a system menu has none; one that goes takes its menu with it.
  EXPECT_EQ(GetSystemMenu(Top(WS_POPUP), FALSE), nullptr);
  DestroyWindow(Doc);
  EXPECT_FALSE(IsMenu(Menu));
}

TEST_F(MenuTest, ADocumentChildsSystemMenu) {
  HWND Frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND Doc = CreateWindowEx(WS_EX_MDICHILD, "KlvTestWnd", "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 200,
                            100, Frame, nullptr, nullptr, nullptr);
  HMENU Menu = GetSystemMenu(Doc, FALSE);
  ASSERT_EQ(GetMenuItemCount(Menu), 9);
  EXPECT_EQ(TextOf(Menu, 6), "&Close\tCtrl+F4");
  EXPECT_EQ(GetMenuItemID(Menu, 8), SC_NEXTWINDOW);
  MENUITEMINFOA Info{};
  Info.cbSize = sizeof Info;
  Info.fMask = MIIM_FTYPE | MIIM_BITMAP | MIIM_STATE;
  ASSERT_TRUE(GetMenuItemInfo(Menu, 5, TRUE, &Info));
  EXPECT_TRUE(Info.fType & MFT_SEPARATOR);
  ASSERT_TRUE(GetMenuItemInfo(Menu, 6, TRUE, &Info));
  EXPECT_EQ(Info.hbmpItem, HBMMENU_POPUP_CLOSE);
  EXPECT_TRUE(Info.fState & MFS_DEFAULT);
  // A text longer than the buffer is cut and terminated; its whole length is reported.
  char Small[4] = {'x', 'x', 'x', 'x'};
  Info.fMask = MIIM_STRING;
  Info.dwTypeData = Small;
  Info.cch = sizeof Small;
  ASSERT_TRUE(GetMenuItemInfo(Menu, 6, TRUE, &Info));
  EXPECT_STREQ(Small, "&Cl");
  EXPECT_EQ(Info.cch, 14u);
  EXPECT_FALSE(GetMenuItemInfo(Menu, 40, TRUE, &Info)) << "no such entry";
}

TEST_F(MenuTest, PopupMenusOfTheirOwn) {
  HMENU Sub = CreatePopupMenu();
  AppendMenu(Sub, MF_STRING | MF_CHECKED, 11, "Inner");
  HMENU Menu = CreatePopupMenu();
  AppendMenu(Menu, MF_STRING | MF_GRAYED, 10, "Off");
  AppendMenu(Menu, MF_POPUP, reinterpret_cast<UINT_PTR>(Sub), "More");
  EXPECT_EQ(GetMenuState(Menu, 11, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED) << "found in the sub-menu";
  EXPECT_EQ(GetMenuItemID(Menu, 1), static_cast<UINT>(-1)) << "a sub-menu has no command";
  EXPECT_EQ(GetMenuDefaultItem(Menu, FALSE, 0), static_cast<UINT>(-1));
  SetMenuDefaultItem(Menu, 10, FALSE);
  EXPECT_EQ(GetMenuDefaultItem(Menu, FALSE, 0), static_cast<UINT>(-1)) << "a disabled default is not given";
  EXPECT_EQ(GetMenuDefaultItem(Menu, FALSE, GMDI_USEDISABLED), 10u);
  EXPECT_TRUE(DestroyMenu(Menu));
  EXPECT_FALSE(IsMenu(Sub)) << "sub-menus go with their menu";
}

TEST_F(MenuTest, F1AsksForHelpUpTheParentChain) {
  HWND Parent = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND C = Child(Parent, RECT{0, 0, 50, 50}, WS_CHILD | WS_VISIBLE, 7);
  SetWindowContextHelpId(C, 1234);
  HELPINFO Seen{};
  rec.handlers[WM_HELP] = [&](HWND H, UINT, WPARAM, LPARAM L) -> LRESULT {
    if (H == Parent) Seen = *reinterpret_cast<HELPINFO*>(L);
    return DefWindowProc(H, WM_HELP, 0, L);
  };
  SendMessage(C, WM_KEYDOWN, VK_F1, 0);
  EXPECT_EQ(rec.Count(WM_HELP, C), 1);
  EXPECT_EQ(rec.Count(WM_HELP, Parent), 1) << "the child's default handling passes it up";
  EXPECT_EQ(Seen.iContextType, HELPINFO_WINDOW);
  EXPECT_EQ(Seen.hItemHandle, C);
  EXPECT_EQ(Seen.iCtrlId, 7);
  EXPECT_EQ(Seen.dwContextId, 1234u);
  // With Shift it is another key.
  klv::platform::test::KeyDown(VK_SHIFT);
  klv::platform::test::PumpMessages();
  SendMessage(C, WM_KEYDOWN, VK_F1, 0);
  klv::platform::test::KeyUp(VK_SHIFT);
  EXPECT_EQ(rec.Count(WM_HELP, C), 1);
}

}  // namespace

// The system menu of a window, the menu calls that read it, and F1 as WM_HELP.
#include "platform/user_test_util.h"

namespace {

using namespace klv::platform::testutil;

// Drives the menu and key handling through the public Win32 calls on windows and menus made for
// each test, and checks what those calls read back. The menu tests check entry order, grayed and
// default state, text copying, and which sub-menus are freed with their parent. The key tests send
// a key message to a child window and use rec, the fixture's message record, to count the help or
// context-menu messages that follow, and a handler on it to see what reaches the parent.
class MenuTest : public UserTest {};

// Reads by position. A failed call gives a text no entry here has, so a comparison shows it
// plainly; the 64-byte buffer would cut a text at 63 characters.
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
  // The second argument chooses the form of the answer: FALSE gives the command, TRUE the
  // position, and Close is the last of the 7 entries.
  EXPECT_EQ(GetMenuDefaultItem(Menu, TRUE, 0), 6u);

  struct Row {
    const char* Name;
    int Show;
    // The commands expected to be grayed; those looped over below and not listed must be enabled.
    std::vector<UINT> Grayed;
  };
  // The rows run on one window in this order, so the minimized row starts from a maximized window.
  // Maximize must be enabled there and Size still grayed.
  const Row Rows[] = {{"normal", SW_RESTORE, {SC_RESTORE}},
                      {"maximized", SW_MAXIMIZE, {SC_MOVE, SC_SIZE, SC_MAXIMIZE}},
                      {"minimized", SW_MINIMIZE, {SC_SIZE, SC_MINIMIZE}}};
  for (const Row& R : Rows) {
    ShowWindow(Doc, R.Show);
    // Asked for again in each row because the entries are regrayed only inside GetSystemMenu; the
    // handle itself stays the same.
    Menu = GetSystemMenu(Doc, FALSE);
    // SC_CLOSE is in no row's list, which checks that it stays enabled in all three states.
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
  // Menu still holds the handle from the last row, and IsMenu must answer false for it once the
  // window is gone.
  DestroyWindow(Doc);
  EXPECT_FALSE(IsMenu(Menu));
}

TEST_F(MenuTest, ADocumentChildsSystemMenu) {
  HWND Frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // WS_EX_MDICHILD is what selects the longer menu; WS_OVERLAPPEDWINDOW brings WS_SYSMENU, without
  // which GetSystemMenu gives null.
  HWND Doc = CreateWindowEx(WS_EX_MDICHILD, "KlvTestWnd", "Doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 200,
                            100, Frame, nullptr, nullptr, nullptr);
  HMENU Menu = GetSystemMenu(Doc, FALSE);
  // The 7 usual entries, then a separator at 7 and Next at 8.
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
  // Four bytes hold three characters and the terminator. The buffer starts full of 'x', so a
  // missing terminator would show in the comparison.
  Info.cch = sizeof Small;
  ASSERT_TRUE(GetMenuItemInfo(Menu, 6, TRUE, &Info));
  EXPECT_STREQ(Small, "&Cl");
  // "&Close" is 6 characters, the tab 1 and "Ctrl+F4" 7. The call overwrites cch with this length,
  // so it must be set again before another read.
  EXPECT_EQ(Info.cch, 14u);
  EXPECT_FALSE(GetMenuItemInfo(Menu, 40, TRUE, &Info)) << "no such entry";
}

TEST_F(MenuTest, PopupMenusOfTheirOwn) {
  HMENU Sub = CreatePopupMenu();
  AppendMenu(Sub, MF_STRING | MF_CHECKED, 11, "Inner");
  HMENU Menu = CreatePopupMenu();
  AppendMenu(Menu, MF_STRING | MF_GRAYED, 10, "Off");
  // From here Sub belongs to Menu, which is why the test destroys only Menu at the end.
  AppendMenu(Menu, MF_POPUP, reinterpret_cast<UINT_PTR>(Sub), "More");
  EXPECT_EQ(GetMenuState(Menu, 11, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED) << "found in the sub-menu";
  EXPECT_EQ(GetMenuItemID(Menu, 1), static_cast<UINT>(-1)) << "a sub-menu has no command";
  // A new menu has no default until one is set, and that reads as -1.
  EXPECT_EQ(GetMenuDefaultItem(Menu, FALSE, 0), static_cast<UINT>(-1));
  // Entry 10 is grayed, yet setting it as the default is accepted; the state matters only when the
  // default is read.
  SetMenuDefaultItem(Menu, 10, FALSE);
  EXPECT_EQ(GetMenuDefaultItem(Menu, FALSE, 0), static_cast<UINT>(-1)) << "a disabled default is not given";
  EXPECT_EQ(GetMenuDefaultItem(Menu, FALSE, GMDI_USEDISABLED), 10u);
  EXPECT_TRUE(DestroyMenu(Menu));
  EXPECT_FALSE(IsMenu(Sub)) << "sub-menus go with their menu";
}

TEST_F(MenuTest, F1AsksForHelpUpTheParentChain) {
  HWND Parent = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  // The last argument is the control id, expected again in iCtrlId below.
  HWND C = Child(Parent, RECT{0, 0, 50, 50}, WS_CHILD | WS_VISIBLE, 7);
  SetWindowContextHelpId(C, 1234);
  HELPINFO Seen{};
  // Runs for the child and the parent alike but keeps only the parent's copy, so Seen shows what
  // arrives after the request was passed up. The record is copied because the pointer in L need
  // not stay valid after the message.
  rec.handlers[WM_HELP] = [&](HWND H, UINT, WPARAM, LPARAM L) -> LRESULT {
    if (H == Parent) Seen = *reinterpret_cast<HELPINFO*>(L);
    return DefWindowProc(H, WM_HELP, 0, L);
  };
  // Sent and not posted, so the counts can be checked as soon as it returns.
  SendMessage(C, WM_KEYDOWN, VK_F1, 0);
  EXPECT_EQ(rec.Count(WM_HELP, C), 1);
  EXPECT_EQ(rec.Count(WM_HELP, Parent), 1) << "the child's default handling passes it up";
  EXPECT_EQ(Seen.iContextType, HELPINFO_WINDOW);
  // The record reaches the parent still naming the child the request began at, with the child's
  // control id and help id.
  EXPECT_EQ(Seen.hItemHandle, C);
  EXPECT_EQ(Seen.iCtrlId, 7);
  EXPECT_EQ(Seen.dwContextId, 1234u);
  // With Shift it is another key.
  klv::platform::test::KeyDown(VK_SHIFT);
  // Lets the Shift press be processed before F1 is sent, so that the key state is current.
  klv::platform::test::PumpMessages();
  SendMessage(C, WM_KEYDOWN, VK_F1, 0);
  klv::platform::test::KeyUp(VK_SHIFT);
  // Still 1 from the first press: F1 with Shift added no request.
  EXPECT_EQ(rec.Count(WM_HELP, C), 1);
}

// The menu key (on its release) and Shift+F10 ask the window for its context menu at no point; the
// request goes up to the parent when the child leaves it.
TEST_F(MenuTest, TheMenuKeyAsksForAContextMenuAtNoPoint) {
  HWND Parent = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND C = Child(Parent, RECT{0, 0, 50, 50}, WS_CHILD | WS_VISIBLE, 7);
  LPARAM Seen = 0;
  // As in the help test, the default handling for the child is what carries the request to the
  // parent, where L is kept.
  rec.handlers[WM_CONTEXTMENU] = [&](HWND H, UINT, WPARAM W, LPARAM L) -> LRESULT {
    if (H == Parent) Seen = L;
    return DefWindowProc(H, WM_CONTEXTMENU, W, L);
  };
  struct Row {
    const char* Name;
    UINT Msg, Key;
    bool Shift;
    // How many requests this one key message should add at the child.
    int Count;
  } const Rows[] = {
      {"menu key released", WM_KEYUP, VK_APPS, false, 1}, {"menu key pressed", WM_KEYDOWN, VK_APPS, false, 0},
      {"Shift+F10", WM_SYSKEYDOWN, VK_F10, true, 1},      {"F10 alone", WM_SYSKEYDOWN, VK_F10, false, 0},
      {"another key", WM_KEYDOWN, 'A', false, 0},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // The record keeps counting across rows, so each row compares the growth and not the total.
    const int Before = rec.Count(WM_CONTEXTMENU, C);
    if (R.Shift) klv::platform::test::KeyDown(VK_SHIFT);
    klv::platform::test::PumpMessages();
    SendMessage(C, R.Msg, R.Key, 0);
    // Shift is released within the row; left down, it would turn the "F10 alone" row after it into
    // Shift+F10.
    if (R.Shift) klv::platform::test::KeyUp(VK_SHIFT);
    klv::platform::test::PumpMessages();
    EXPECT_EQ(rec.Count(WM_CONTEXTMENU, C) - Before, R.Count);
  }
  // Seen starts at 0, so -1 in both halves also proves that a request reached the parent.
  EXPECT_EQ(GET_X_LPARAM(Seen), -1);
  EXPECT_EQ(GET_Y_LPARAM(Seen), -1);
}

// Items inserted by position and by command, with every field of the record, read back
// and taken out again; a bad record or handle is refused.
TEST_F(MenuTest, InsertedItemsKeepTheirPlaceAndFields) {
  HMENU Menu = CreatePopupMenu();
  HMENU Sub = CreatePopupMenu();
  auto Insert = [&](UINT At, BOOL ByPos, UINT Mask, UINT Type, UINT State, UINT Id, const char* Text,
                    HMENU SubMenu = nullptr, ULONG_PTR Data = 0) {
    // Fills the fields whatever the mask says, so the mask alone decides which of them the new
    // entry takes.
    MENUITEMINFOA I{};
    I.cbSize = sizeof I;
    I.fMask = Mask;
    I.fType = Type;
    I.fState = State;
    I.wID = Id;
    I.hSubMenu = SubMenu;
    I.dwItemData = Data;
    // The record's text pointer isn't const, but inserting only reads through it.
    I.dwTypeData = const_cast<char*>(Text);
    return InsertMenuItem(Menu, At, ByPos, &I);
  };
  const UINT Full = MIIM_STATE | MIIM_ID | MIIM_TYPE | MIIM_DATA;
  ASSERT_TRUE(Insert(0, TRUE, Full, MFT_STRING, 0, 10, "open", nullptr, 0xA));
  // Position 99 is past the end, so the item is appended and the commands are now 10, 30.
  ASSERT_TRUE(Insert(99, TRUE, Full, MFT_RADIOCHECK, MFS_CHECKED, 30, "last", nullptr, 0xC));
  ASSERT_TRUE(Insert(30, FALSE, MIIM_TYPE, MFT_SEPARATOR, 0, 0, nullptr));  // before command 30
  // Goes in front of the rest, giving 5, 10, separator, 30. MFS_DEFAULT makes command 5 the menu's
  // default, so only the first row below expects that flag.
  ASSERT_TRUE(Insert(0, TRUE, Full, MFT_STRING, MFS_GRAYED | MFS_DEFAULT, 5, "first", nullptr, 0xB));
  // The count as a position means the end. Sub now belongs to Menu until RemoveMenu takes it out
  // below.
  ASSERT_TRUE(Insert(GetMenuItemCount(Menu), TRUE, MIIM_SUBMENU | MIIM_TYPE, MFT_STRING, 0, 0, "more", Sub));
  // What each position should read back once all five inserts are done; the separator row expects
  // zeros because its mask named only the type.
  struct Row {
    const char* Name;
    UINT Pos;
    UINT Type, State, Id;
    ULONG_PTR Data;
    const char* Text;
    bool HasSub;
  } const Rows[] = {
      {"first, default and grayed", 0, MFT_STRING, MFS_GRAYED | MFS_DEFAULT, 5, 0xB, "first", false},
      {"by position 0 before", 1, MFT_STRING, 0, 10, 0xA, "open", false},
      {"separator before command 30", 2, MFT_SEPARATOR, 0, 0, 0, "", false},
      {"past the end appends", 3, MFT_RADIOCHECK, MFS_CHECKED, 30, 0xC, "last", false},
      {"sub-menu", 4, MFT_STRING, 0, 0, 0, "more", true},
  };
  ASSERT_EQ(GetMenuItemCount(Menu), 5);
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    MENUITEMINFOA I{};
    I.cbSize = sizeof I;
    I.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE | MIIM_DATA | MIIM_SUBMENU;
    char Buf[32] = {};
    I.dwTypeData = Buf;
    // Set afresh for each row, since the call replaces cch with the text's length.
    I.cch = sizeof Buf;
    ASSERT_TRUE(GetMenuItemInfo(Menu, R.Pos, TRUE, &I));
    EXPECT_EQ(I.fType, R.Type);
    EXPECT_EQ(I.fState, R.State);
    EXPECT_EQ(I.wID, R.Id);
    EXPECT_EQ(I.dwItemData, R.Data);
    EXPECT_EQ(std::string(Buf), R.Text);
    // Compared as a truth value, so rows without a sub-menu also check that Sub doesn't turn up
    // there.
    EXPECT_EQ(I.hSubMenu == Sub, R.HasSub);
  }
  EXPECT_EQ(GetSubMenu(Menu, 4), Sub);
  EXPECT_EQ(GetSubMenu(Menu, 0), nullptr);

  // Leaves 5, separator, 30 and the sub-menu, so the separator is now at position 1 and the
  // sub-menu at 3.
  EXPECT_TRUE(DeleteMenu(Menu, 10, MF_BYCOMMAND));
  EXPECT_TRUE(GetMenuState(Menu, 1, MF_BYPOSITION) & MF_SEPARATOR) << "the separator moved up";
  EXPECT_TRUE(RemoveMenu(Menu, 3, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(Sub)) << "removing leaves the sub-menu alone";
  // No entry has command 77, so nothing is taken out and the count stays at 3.
  EXPECT_FALSE(DeleteMenu(Menu, 77, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(Menu), 3);

  MENUITEMINFOA Short{};
  // Smaller than the shortest record accepted, so the call is refused before its other fields are
  // read.
  Short.cbSize = 8;
  EXPECT_FALSE(InsertMenuItem(Menu, 0, TRUE, &Short));
  MENUITEMINFOA Gone{};
  Gone.cbSize = sizeof Gone;
  Gone.fMask = MIIM_SUBMENU;
  // Handles are numbered from 0x70004 up, so this one names no menu.
  Gone.hSubMenu = reinterpret_cast<HMENU>(0x1234);
  EXPECT_FALSE(InsertMenuItem(Menu, 0, TRUE, &Gone)) << "an unknown sub-menu";
  EXPECT_FALSE(InsertMenuItem(reinterpret_cast<HMENU>(0x4321), 0, TRUE, &Short));
  EXPECT_EQ(GetMenuItemCount(Menu), 3);
  DestroyMenu(Menu);
  // Sub was removed and not deleted, so destroying Menu doesn't free it and it needs its own call.
  DestroyMenu(Sub);
}

}  // namespace

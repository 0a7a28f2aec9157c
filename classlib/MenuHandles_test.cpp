// Menus by handle tracked as popup menus: the command chosen with the keys comes back,
// sub-menus and states carry over, and the owner hears of the menu by its messages.
#include "classlib/MenuHandles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"

using namespace klv::classlib::testutil;

namespace {

// Writes the messages the owner receives as short texts, in order of arrival: "init" with the
// position in the parent menu, "select" with the low and high words of WParam, "command" with the
// command number.
struct TOwnerLog {
  std::vector<std::string> Lines;
  void WndProc(TMessage& M) {
    if (M.Msg == WM_INITMENUPOPUP)
      Lines.push_back("init " + std::to_string(LOWORD(static_cast<DWORD>(M.LParam))));
    else if (M.Msg == WM_MENUSELECT)
      Lines.push_back("select " + std::to_string(LOWORD(static_cast<DWORD>(M.WParam))) + " " +
                      std::to_string(HIWORD(static_cast<DWORD>(M.WParam))));
    else if (M.Msg == WM_COMMAND)
      Lines.push_back("command " + std::to_string(LOWORD(static_cast<DWORD>(M.WParam))));
    M.Result = DefWindowProc(nullptr, M.Msg, M.WParam, M.LParam);
  }
};

class MenuHandlesTest : public ControlTest {
 protected:
  // Builds the menu used by all tests: Open (11), a line, the grayed Gone (12), More with the
  // sub-menu entry Inner (21), and Last (13), at positions 0 to 4.
  void SetUp() override {
    Form = PlainForm(300, 200, 10, 10);
    Form->Show();
    Pump();
    Owner = AllocateHWnd(TWndMethod(&Log, &TOwnerLog::WndProc));
    Menu = CreatePopupMenu();
    Sub = CreatePopupMenu();
    Add(Menu, 0, 11, "Open");
    Add(Menu, 1, 0, nullptr);  // separator
    Add(Menu, 2, 12, "Gone", MFS_GRAYED);
    Add(Sub, 0, 21, "Inner");
    MENUITEMINFOA I{};
    I.cbSize = sizeof I;
    // Without MIIM_ID the entry gets no command of its own; it is known by its position.
    I.fMask = MIIM_SUBMENU | MIIM_TYPE;
    I.hSubMenu = Sub;
    I.dwTypeData = const_cast<char*>("More");
    InsertMenuItem(Menu, 3, TRUE, &I);
    Add(Menu, 4, 13, "Last");
  }
  void TearDown() override {
    // Destroying a menu destroys the sub-menus attached to it, so Sub needs no call of its own.
    DestroyMenu(Menu);
    DeallocateHWnd(Owner);
    Form.reset();
    ControlTest::TearDown();
  }
  // A null Text makes the entry a separator. TRUE in the insert call means that Pos is a position
  // and not a command number.
  static void Add(HMENU M, UINT Pos, UINT Id, const char* Text, UINT State = 0) {
    MENUITEMINFOA I{};
    I.cbSize = sizeof I;
    I.fMask = MIIM_ID | MIIM_TYPE | MIIM_STATE;
    I.fType = Text ? MFT_STRING : MFT_SEPARATOR;
    I.fState = State;
    I.wID = Id;
    I.dwTypeData = const_cast<char*>(Text);
    InsertMenuItem(M, Pos, TRUE, &I);
  }
  TOwned<TForm> Form;
  TOwnerLog Log;
  HWND Owner = nullptr;
  HMENU Menu = nullptr, Sub = nullptr;
};

// The second Down has to skip positions 1 and 2 and land on More, and Right opens its sub-menu
// with Inner already selected. Up with nothing selected starts from the end and takes Last.
TEST_F(MenuHandlesTest, TheChosenCommandComesBackOverLinesGrayedItemsAndSubMenus) {
  struct Case {
    const char* Name;
    std::vector<UINT> Keys;
    UINT Command;
  } const Cases[] = {
      {"first item", {VK_DOWN, VK_RETURN}, 11},
      {"over the line and the grayed item into the sub-menu", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}, 21},
      {"the last item", {VK_UP, VK_RETURN}, 13},
      {"cancelled", {VK_DOWN, VK_ESCAPE}, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The keys are queued before the call, because TrackPopupMenuEx runs its own message loop and
    // returns only once the menu has closed.
    for (UINT K : C.Keys) pt::KeyPress(K);
    EXPECT_EQ(static_cast<UINT>(TrackPopupMenuEx(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 50, 50, Owner, nullptr)),
              C.Command);
    // Delivers whatever was posted, so a WM_COMMAND sent to the owner despite TPM_RETURNCMD would
    // show in the log.
    Pump();
    for (const std::string& L : Log.Lines) EXPECT_EQ(L.rfind("command", 0), std::string::npos) << L;
    Log.Lines.clear();
  }
  EXPECT_TRUE(IsMenu(Menu)) << "the menu stays the caller's";
}

TEST_F(MenuHandlesTest, TheOwnerHearsOfInitSelectionCloseAndTheCommand) {
  for (UINT K : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}) pt::KeyPress(K);
  EXPECT_EQ(TrackPopupMenuEx(Menu, 0, 50, 50, Owner, nullptr), TRUE);
  Pump();
  // Both init lines come before the first selection because all levels are filled before the menu
  // is shown. The command comes last because it is posted and waits for Pump.
  const std::vector<std::string> Expected = {
      "init 0",          // the menu
      "init 3",          // its sub-menu, at position 3
      "select 11 0",     // "Open" by key
      "select 3 16",     // "More" by its position, a popup (MF_POPUP)
      "select 21 0",     // "Inner" in the opened sub-menu
      "select 0 65535",  // closed
      "command 21",      // chosen without TPM_RETURNCMD: posted
  };
  EXPECT_EQ(Log.Lines, Expected);
}

TEST_F(MenuHandlesTest, NoNotifyKeepsTheOwnerOutAndUnknownMenusFail) {
  for (UINT K : {VK_DOWN, VK_RETURN}) pt::KeyPress(K);
  EXPECT_EQ(TrackPopupMenuEx(Menu, TPM_RETURNCMD | TPM_NONOTIFY, 50, 50, Owner, nullptr), 11);
  Pump();
  EXPECT_TRUE(Log.Lines.empty());
  // No keys are queued here: an unknown handle is refused before a window opens, so no loop waits
  // for input.
  EXPECT_FALSE(TrackPopupMenuEx(reinterpret_cast<HMENU>(0x99), TPM_RETURNCMD, 0, 0, Owner, nullptr));
}

}  // namespace

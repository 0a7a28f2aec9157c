// Menus: the item tree, radio groups, shortcuts through the form, and popup menus chosen
// with the keyboard and the mouse.
#include "classlib/Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/StdCtrls.h"
#include "platform/ForeignWindow.h"

using namespace klv::classlib::testutil;

namespace {

// Clicked gathers what the OnClick handlers did: each item that ran adds its text and a space, so
// one string comparison checks which items ran, how often and in what order.
class MenusTest : public ControlTest {
 public:
  // M owns the new item and its root item holds it, so freeing M is enough to free it. The handler
  // reads the caption when the click comes, without its marks: "Cu&t" is logged as "Cut ".
  TMenuItem* Item(TMenu* M, const std::string& Caption, TShortCut Key = 0) {
    auto* I = new TMenuItem(M);
    I->SetCaption(Caption);
    I->SetShortCut(Key);
    I->OnClick = [this, I](TObject*) { Clicked += StripHotkey(I->GetCaption()) + " "; };
    M->GetItems()->Add(I);
    return I;
  }
  std::string Clicked;
};

TEST(MenuText, StripHotkeyRemovesAcceleratorMarks) {
  // A doubled mark is kept as one "&", while a lone "&" with nothing after it simply vanishes.
  const char* Cases[][2] = {{"&File", "File"}, {"Save &As...", "Save As..."}, {"R&&D", "R&D"}, {"", ""}, {"&", ""}};
  for (auto& C : Cases) EXPECT_EQ(StripHotkey(C[0]), C[1]) << C[0];
}

TEST(MenuText, EscapedTextShowsAsItStandsAndHasNoHotkey) {
  // Escaping and stripping must cancel out: "a&b.html" becomes "a&&b.html" and comes back
  // unchanged, and "&&" becomes four marks that strip to two.
  for (const char* Text : {"a&b.html", "&&", "R&D &", "plain", ""}) {
    EXPECT_EQ(StripHotkey(EscapeHotkeys(Text)), Text) << Text;
    EXPECT_EQ(HotkeyChar(EscapeHotkeys(Text)), 0) << Text;
  }
}

TEST_F(MenusTest, ItemTreeKeepsOrderAndRefusesBadInsertions) {
  TOwned<TMainMenu> M(new TMainMenu(nullptr));
  TMenuItem* File = Item(M.get(), "&File");
  auto* Open = new TMenuItem(M.get());
  Open->SetCaption("&Open...");
  auto* Exit = new TMenuItem(M.get());
  Exit->SetCaption("E&xit");
  // Exit goes in first and takes slot 0, then Open is inserted in front of it. Expecting menu
  // index 1 for Exit checks that Insert renumbers the items behind the new one, since the index is
  // stored in the item and not searched for.
  File->Add(Exit);
  File->Insert(0, Open);
  EXPECT_EQ(File->GetCount(), 2);
  EXPECT_EQ(File->GetItem(0), Open);
  EXPECT_EQ(Exit->GetMenuIndex(), 1);
  // "E&xit" is found as "exit" because Find drops the marks and ignores letter case.
  EXPECT_EQ(File->Find("exit"), Exit);
  EXPECT_EQ(Open->GetParentMenu(), M.get());
  EXPECT_THROW(File->Add(Exit), EMenuError);  // already in a menu
  EXPECT_THROW(Open->Add(File), EMenuError);  // its own ancestor
  EXPECT_THROW(File->GetItem(5), EMenuError);
  // Stray belongs to M as a component but was never put under an item. Owner and parent are
  // separate links, and Remove goes by the parent's list.
  auto* Stray = new TMenuItem(M.get());
  EXPECT_THROW(File->Remove(Stray), EMenuError);
  // Moving Exit to the front pushes Open to index 1, the slot that is deleted below.
  Exit->SetMenuIndex(0);
  EXPECT_EQ(File->GetItem(0), Exit);
  File->Delete(1);  // frees Open, which leaves its owner
  EXPECT_EQ(File->GetCount(), 1);
  // M owned File, Open, Exit and Stray. Deleting Open leaves three, so the root item is not
  // counted among the components.
  EXPECT_EQ(M->GetComponentCount(), 3);
}

TEST_F(MenusTest, RadioItemsOfAGroupExcludeEachOther) {
  TOwned<TPopupMenu> M(new TPopupMenu(nullptr));
  TMenuItem* A = Item(M.get(), "A");
  TMenuItem* B = Item(M.get(), "B");
  TMenuItem* C = Item(M.get(), "C");
  for (TMenuItem* I : {A, B}) {
    I->SetRadioItem(true);
    I->SetGroupIndex(1);
  }
  C->SetRadioItem(true);
  C->SetGroupIndex(2);
  A->SetChecked(true);
  C->SetChecked(true);
  // B shares group 1 with A, so A loses its check. C is a radio item too but sits in group 2 and
  // keeps its own.
  B->SetChecked(true);
  EXPECT_FALSE(A->GetChecked());
  EXPECT_TRUE(B->GetChecked());
  EXPECT_TRUE(C->GetChecked());
}

TEST_F(MenusTest, MainMenuShortcutsReachTheFormBeforeTheFocusedControl) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* M = new TMainMenu(F.get());
  TMenuItem* File = Item(M, "&File");
  auto* Save = new TMenuItem(M);
  Save->SetCaption("&Save");
  Save->SetShortCut(TextToShortCut("Ctrl+S"));
  Save->OnClick = [this](TObject*) { Clicked += "Save "; };
  File->Add(Save);
  auto* Hidden = new TMenuItem(M);
  Hidden->SetCaption("Hidden");
  Hidden->SetShortCut(TextToShortCut("F5"));
  Hidden->SetVisible(false);
  Hidden->OnClick = [this](TObject*) { Clicked += "Hidden "; };
  File->Add(Hidden);
  F->SetMenu(M);
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  std::string Keys;
  // Logs the virtual key codes that get as far as the focused button. A shortcut the form has used
  // must not appear: S would show up as 83.
  B->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { Keys += std::to_string(Key) + " "; };
  F->Show();
  B->SetFocus();
  Pump();
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress('S');
  pt::KeyUp(VK_CONTROL);
  pt::KeyPress(VK_F5);
  Pump();
  EXPECT_EQ(Clicked, "Save ");
  EXPECT_EQ(Keys, "17 116 ");  // Ctrl and F5 (hidden item) went on to the button
  // A disabled item no longer answers to its shortcut, so the second Ctrl+S must leave Clicked as
  // it was.
  Save->SetEnabled(false);
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress('S');
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Clicked, "Save ");
  // The form owns the menu and also points to it as its main menu. Freeing the menu early must
  // clear that pointer, or the form would keep a dangling one.
  TObject::Free(M);
  EXPECT_EQ(F->GetMenu(), nullptr);
}

TEST_F(MenusTest, PopupIsChosenWithTheKeyboardSkippingLinesAndDisabledItems) {
  // With nothing selected at first, Down takes the first item and Up the last. From "Cut" a second
  // Down passes the line and the disabled "Paste" and lands on "Select all".
  struct Case {
    const char* Name;
    std::vector<UINT> Keys;
    const char* Clicked;
  } const Cases[] = {
      {"first", {VK_DOWN, VK_RETURN}, "Cut "},
      {"over line and disabled", {VK_DOWN, VK_DOWN, VK_RETURN}, "Select all "},
      {"wraps upwards", {VK_UP, VK_RETURN}, "Select all "},
      {"escape", {VK_DOWN, VK_ESCAPE}, ""},
  };
  // Keys go to the window with the focus: a form has it, as when a program shows a menu.
  auto F = PlainForm(300, 200, 10, 10);
  F->Show();
  Pump();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Clicked.clear();
    TOwned<TPopupMenu> M(new TPopupMenu(nullptr));
    Item(M.get(), "Cu&t", TextToShortCut("Ctrl+X"));
    Item(M.get(), "-");
    Item(M.get(), "&Paste")->SetEnabled(false);
    Item(M.get(), "Select &all");
    int Popups = 0;
    M->OnPopup = [&](TObject*) { ++Popups; };
    // The keys are queued before the menu opens because Popup runs its own message loop and
    // returns only once the menu has closed. Pressed after the call, they would come too late.
    for (UINT K : C.Keys) pt::KeyPress(K);
    TMenuItem* Chosen = M->Popup(100, 100);
    EXPECT_EQ(Clicked, C.Clicked);
    // Popup must return an item exactly when one was clicked, so Escape gives nullptr together
    // with an empty Clicked.
    EXPECT_EQ(Chosen == nullptr, std::string(C.Clicked).empty());
    EXPECT_EQ(Popups, 1);
    EXPECT_EQ(M->GetWindowHandle(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// A quit that arrives while a popup menu tracks ends the menu with nothing chosen and
// reaches the loop outside once, with its code.
TEST_F(MenusTest, TheSelectedItemsHintIsTheApplicationsWhileTheMenuIsOpen) {
  auto F = PlainForm(300, 200, 10, 10);
  F->Show();
  Pump();
  TOwned<TPopupMenu> M(new TPopupMenu(nullptr));
  // The application's hint takes the part after the "|", so the short text "Cut" must not turn up
  // in the list.
  Item(M.get(), "Cu&t")->SetHint("Cut|Moves the selection to the clipboard");
  Item(M.get(), "-");
  Item(M.get(), "Select &all")->SetHint("|Selects the whole text");
  std::vector<std::string> Hints;
  // Records each change of the hint. The last entry, the empty text, shows that closing the menu
  // clears it again.
  Application->OnHint = [&Hints](TObject*) { Hints.push_back(Application->GetHint()); };
  for (UINT K : {VK_DOWN, VK_DOWN, VK_ESCAPE}) pt::KeyPress(K);
  M->Popup(100, 100);
  // Application outlives this test while the handler refers to the local Hints, so it has to be
  // taken off before the vector goes away.
  Application->OnHint = nullptr;
  EXPECT_EQ(Hints, (std::vector<std::string>{"Moves the selection to the clipboard", "Selects the whole text", ""}));
}

// The menu reads the thread's keys without the focus: it holds them for as long as it is
// open (an embedded window of another program gives them up meanwhile).
TEST_F(MenusTest, AnOpenPopupHoldsTheKeys) {
  auto F = PlainForm(300, 200, 10, 10);
  F->Show();
  Pump();
  TOwned<TPopupMenu> M(new TPopupMenu(nullptr));
  Item(M.get(), "Cu&t");
  Item(M.get(), "&Copy");
  std::vector<bool> Held;
  // OnPopup runs before the menu holds the keys and OnItemSelect while it does, which gives false,
  // then true. Just two entries also mean that the single Down reports one selection and closing
  // reports none.
  M->OnPopup = [&Held](TObject*) { Held.push_back(klv::platform::MenusHoldKeys()); };
  M->OnItemSelect = [&Held](TMenuItem*, bool) { Held.push_back(klv::platform::MenusHoldKeys()); };
  for (UINT K : {VK_DOWN, VK_RETURN}) pt::KeyPress(K);
  ASSERT_NE(M->Popup(100, 100), nullptr);
  EXPECT_EQ(Held, (std::vector<bool>{false, true})) << "not before it shows; while its item is selected";
  EXPECT_FALSE(klv::platform::MenusHoldKeys()) << "closed";
}

TEST_F(MenusTest, QuitDuringAPopupEndsItAndIsPostedOnceMore) {
  auto F = PlainForm(300, 200, 10, 10);
  F->Show();
  Pump();
  TOwned<TPopupMenu> M(new TPopupMenu(nullptr));
  Item(M.get(), "Cu&t");
  pt::KeyPress(VK_DOWN);
  pt::KeyPress(VK_RETURN);
  // Down and Return are already queued and would choose "Cut". The quit must still win: Popup
  // returns nullptr and nothing is clicked.
  PostQuitMessage(7);
  EXPECT_EQ(M->Popup(100, 100), nullptr);
  EXPECT_EQ(Clicked, "");
  EXPECT_EQ(GetCapture(), nullptr);
  MSG Msg;
  // Takes the quit out of the queue with its exit code in wParam. The second look must find
  // nothing, which proves that the menu's loop posted it again just once.
  ASSERT_TRUE(PeekMessage(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(Msg.wParam, 7u);
  EXPECT_FALSE(PeekMessage(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  Pump();  // the keys meant for the menu go to the form
}

TEST_F(MenusTest, SubMenusOpenWithRightOrReturnAndCloseWithLeftAndEscape) {
  auto F = PlainForm(300, 200, 10, 10);
  F->Show();
  Pump();
  // Item only adds to the root, so the entries below "Recent" are made by hand: M owns them, but
  // Recent is their parent.
  auto Build = [this](TPopupMenu* M) {
    Item(M, "Open");
    TMenuItem* Recent = Item(M, "Recent");
    for (const char* Name : {"a.txt", "b.txt"}) {
      auto* Sub = new TMenuItem(M);
      Sub->SetCaption(Name);
      Sub->OnClick = [this, Sub](TObject*) { Clicked += Sub->GetCaption() + " "; };
      Recent->Add(Sub);
    }
    Item(M, "Exit");
  };
  // Two Downs reach "Recent". Opening its sub-menu by Right or Return selects "a.txt" at once, so
  // one more Down gives "b.txt" and a second Return chooses "a.txt". Left goes back to "Recent",
  // from where Down reaches "Exit".
  struct Case {
    const char* Name;
    std::vector<UINT> Keys;
    const char* Clicked;
  } const Cases[] = {
      {"right opens, down, return", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, "b.txt "},
      {"return on a parent opens it", {VK_DOWN, VK_DOWN, VK_RETURN, VK_RETURN}, "a.txt "},
      {"left closes the sub-menu", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}, "Exit "},
      {"escape closes one level, then all", {VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE}, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Clicked.clear();
    TOwned<TPopupMenu> M(new TPopupMenu(nullptr));
    Build(M.get());
    for (UINT K : C.Keys) pt::KeyPress(K);
    M->Popup(100, 100);
    EXPECT_EQ(Clicked, C.Clicked);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(MenusTest, RightClickOnAControlPopsItsMenuAndAClickChoosesAnItem) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* M = new TPopupMenu(F.get());
  Item(M, "One");
  Item(M, "Two");
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  B->SetBounds(20, 20, 80, 25);
  B->SetPopupMenu(M);
  F->Show();
  Pump();
  bool Shown = false;
  M->OnPopup = [&](TObject*) { Shown = true; };
  const TPoint P = ScreenPoint(B, 5, 5);
  // The right click, then a click on the second item of the menu that opens at P.
  pt::MouseClick(P.x, P.y, 3);
  // The sum, 29 pixels below P, has to fall inside the second item's row, so it depends on the
  // menu's row layout and must change with it.
  const int SecondItemY = P.y + 2 + 18 + 9;
  pt::MouseMove(P.x + 10, SecondItemY);
  pt::MouseClick(P.x + 10, SecondItemY);
  // Handling the right click opens the menu, whose own loop then takes the queued move and click.
  // All of it is over when Pump returns.
  Pump();
  EXPECT_TRUE(Shown);
  EXPECT_EQ(M->GetPopupComponent(), B);
  EXPECT_EQ(Clicked, "Two ");
  // A click outside closes the menu without choosing.
  Clicked.clear();
  pt::MouseClick(P.x, P.y, 3);
  // This point lies far enough right of and below P to miss the small menu window.
  pt::MouseClick(P.x + 250, P.y + 150);
  Pump();
  EXPECT_EQ(Clicked, "");
  EXPECT_EQ(M->GetWindowHandle(), nullptr);
}

TEST_F(MenusTest, OnContextPopupSeesTheRequestFirstAndMayKeepTheMenuShut) {
  auto F = PlainForm(300, 200, 10, 10);
  auto* M = new TPopupMenu(F.get());
  Item(M, "One");
  auto* B = new TButton(F.get());
  B->SetParent(F.get());
  B->SetBounds(20, 20, 80, 25);
  B->SetPopupMenu(M);
  F->Show();
  Pump();
  // Seen is in the button's own coordinates: the screen point made from 5, 6 must come back as 5,
  // 6. A keyboard request has no position, and its -1, -1 must arrive unconverted.
  struct TCase {
    const char* Name;
    bool Handle;
    bool FromKeyboard;
    TPoint Seen;
    bool MenuShown;
  } const Cases[] = {
      {"a handler that handles it", true, false, {5, 6}, false},
      {"a handler that lets it go", false, false, {5, 6}, true},
      {"from the keyboard", true, true, {-1, -1}, false},
  };
  for (const TCase& C : Cases) {
    bool Shown = false;
    M->OnPopup = [&](TObject*) {
      Shown = true;
      pt::KeyPress(VK_ESCAPE);  // the menu's own loop takes it and closes
    };
    // No case expects 0, 0, so a handler that never ran would be noticed.
    TPoint Seen{0, 0};
    B->OnContextPopup = [&](TObject* Sender, TPoint MousePos, bool& Handled) {
      EXPECT_EQ(Sender, B) << C.Name;
      Seen = MousePos;
      Handled = C.Handle;
    };
    const TPoint P = ScreenPoint(B, 5, 6);
    // SendMessage returns only after the request is handled, including the whole life of a menu it
    // opens. That is why OnPopup queues the Escape itself.
    SendMessage(B->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(B->Handle()),
                C.FromKeyboard ? MAKELPARAM(-1, -1) : MAKELPARAM(P.x, P.y));
    Pump();
    EXPECT_EQ(Seen.x, C.Seen.x) << C.Name;
    EXPECT_EQ(Seen.y, C.Seen.y) << C.Name;
    EXPECT_EQ(Shown, C.MenuShown) << C.Name;
  }
}

}  // namespace

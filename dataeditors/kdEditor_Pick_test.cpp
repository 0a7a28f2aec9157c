// The pick editor and the drop-down machinery it stands on: completion, stepping, the
// list (opening, keys, size, placement, its own search) and closing.
#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

namespace {

using namespace klv::classlib::testutil;

// Drives a live pick editor with simulated keys, mouse, clock and direct messages, then checks its
// text, selection and popup list. SetUp builds the editor on a form with three items; tests that
// need the focus call Show first. The input helpers pump the message queue before they return, so
// a result can be read on the next line; input sent through pt directly needs its own Pump. Tests
// that check whether a close accepts first select another row, because accepting the row that
// matches the text would change nothing.
class PickEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Pick = new TkdPickEdit(Form.get());
    Pick->SetParent(Form.get());
    Pick->SetBounds(10, 10, 121, 21);
    // The order matters: "beta" stands before "Beta2", so a search for "b" or "beta" stops at
    // index 1 and only the full "beta2" reaches index 2.
    for (const char* S : {"Alpha", "beta", "Beta2"}) Pick->GetItems()->Add(S);
    Pick->SetImmediateDropDown(false);
  }
  void Show() {
    Form->Show();
    Pick->SetFocus();
    Pump();
  }
  void Type(const std::string& S) {
    pt::TypeText(S);
    Pump();
  }
  // Holds the modifier down around the press, so Key(VK_DOWN, VK_MENU) arrives as Alt+Down. The
  // pump comes after the modifier is up again.
  void Key(UINT Vk, UINT Modifier = 0) {
    if (Modifier) pt::KeyDown(Modifier);
    pt::KeyPress(Vk);
    if (Modifier) pt::KeyUp(Modifier);
    Pump();
  }
  // A list whose window has not been created counts as closed, so this can be asked before the
  // first drop-down.
  bool ListShown() {
    TkdPopupPickListBox* L = Pick->GetPopupList();
    return L->HandleAllocated() && IsWindowVisible(L->Handle());
  }
  TOwned<TForm> Form;
  TkdPickEdit* Pick = nullptr;
};

TEST_F(PickEditTest, ItemsAreFoundIgnoringCase) {
  struct TCase {
    const char* Prefix;
    int32_t Index;
  } const Cases[] = {{"a", 0}, {"B", 1}, {"BETA2", 2}, {"beta22", -1}, {"", -1}, {"x", -1}};
  // "B" fits items 1 and 2 and gives the lower index; "beta22" is longer than "Beta2", so no item
  // can begin with it.
  for (const TCase& C : Cases) EXPECT_EQ(Pick->FindItemByPrefix(C.Prefix), C.Index) << C.Prefix;
  Pick->SetText("BETA");
  EXPECT_EQ(Pick->GetItemIndex(), 1);
  Pick->SetItemIndex(-1);  // a text equal to an item is cleared
  EXPECT_EQ(Pick->GetText(), "");
  Pick->SetText("gamma");
  Pick->SetItemIndex(-1);  // no item: kept
  EXPECT_EQ(Pick->GetText(), "gamma");
  Pick->SetItemIndex(2);
  EXPECT_EQ(Pick->GetText(), "Beta2");
  Pick->SetItemIndex(3);  // out of range: ignored
  EXPECT_EQ(Pick->GetText(), "Beta2");
  Pick->SetReadOnly(true);
  Pick->SetItemIndex(0);  // a read-only editor keeps its text
  EXPECT_EQ(Pick->GetText(), "Beta2");
}

TEST_F(PickEditTest, TypingCompletesToTheFirstItemBeginningWithTheText) {
  Show();
  Type("b");
  EXPECT_EQ(Pick->GetText(), "beta");
  EXPECT_EQ(Pick->GetSelStart(), 1);  // "eta" selected, the caret after the b
  EXPECT_EQ(Pick->GetSelLength(), 3);
  // Each letter replaces the selected rest and completes again: "be", "bet" and "beta" stay with
  // item 1, then the 2 moves the match to item 2.
  Type("eta2");
  EXPECT_EQ(Pick->GetText(), "beta2");  // the typed letters stay as typed
  EXPECT_EQ(Pick->GetItemIndex(), 2);
  EXPECT_TRUE(Pick->GetModified());
  Type("x");  // no item begins with it: the edit field takes it
  EXPECT_EQ(Pick->GetText(), "beta2x");
  Key(VK_BACK);
  EXPECT_EQ(Pick->GetText(), "beta2");
  Pick->SetDropDownListStyle(true);
  Type("x");  // only items may be chosen
  EXPECT_EQ(Pick->GetText(), "beta2");
  Key(VK_BACK);  // the search shortens and completes again, to the first match
  EXPECT_EQ(Pick->GetText(), "beta");
  EXPECT_EQ(Pick->GetSearchText(), "beta");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Pick->GetSearchActive());
}

// A completion proposes the rest of an item and never changes what was typed, unless only
// items may be chosen: then the text is the item.
TEST_F(PickEditTest, CompletionKeepsTheTypedLettersAsTyped) {
  struct TCase {
    const char* Name;
    std::string History;
    std::string Typed;
    bool ListStyle;
    std::string Shown;
    int32_t SelStart;
  } const Cases[] = {
      {"upper case over a lower-case entry", "letter", "LET", false, "LETter", 3},
      {"the whole entry in another case", "letter", "LETTER", false, "LETTER", 6},
      {"mixed case", "RCUBE_x", "rcube_X", false, "rcube_X", 7},
      {"Cyrillic capitals", Cp1251("письмо"), Cp1251("ПИС"), false, Cp1251("ПИСьмо"), 3},
      {"only items: the item itself", "letter", "LET", true, "letter", 3},
  };
  Show();
  for (const TCase& C : Cases) {
    Pick->GetItems()->Clear();
    Pick->GetItems()->Add(C.History);
    Pick->SetDropDownListStyle(C.ListStyle);
    // The text is emptied and Escape ends any search left by the case before, so the typed letters
    // start a new one.
    Pick->SetText("");
    Key(VK_ESCAPE);
    // Each character with the key that types it in its layout (the Russian ones too).
    for (char Ch : C.Typed) pt::TypeCharacter(klv::platform::Cp1251ToUtf16(std::string(1, Ch))[0]);
    Pump();
    // For "LET" over "letter" the typed capitals stay and only "ter" is added; in list style the
    // same keys give the item's own "letter".
    EXPECT_EQ(Pick->GetText(), C.Shown) << C.Name;
    // The selection begins where the typing ended: 3 after "LET", 6 after "LETTER", where nothing
    // is left to propose. The Cyrillic text is held in one byte per character, so its 3 counts
    // letters too.
    EXPECT_EQ(Pick->GetSelStart(), C.SelStart) << C.Name;
  }
}

TEST_F(PickEditTest, KeysStepWithoutWrappingAndFromTheItemMatchingTheText) {
  Show();
  Pick->SetText("Alpha");
  Key(VK_DOWN);
  EXPECT_EQ(Pick->GetText(), "beta");
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Pick->GetText(), "Beta2");  // no wrap
  Pick->SetText("Alpha");
  Key(VK_NEXT);  // DropDownRows - 1 = 6 down: the last item
  EXPECT_EQ(Pick->GetText(), "Beta2");
  Key(VK_PRIOR);
  EXPECT_EQ(Pick->GetText(), "Alpha");
  // The user types another item's text: the next step starts from it.
  Pick->SetText("beta");
  Key(VK_UP);
  EXPECT_EQ(Pick->GetText(), "Alpha");
}

TEST_F(PickEditTest, TheWheelStepsThroughTheItemsWhileTheListIsClosed) {
  Show();
  Pick->SetText("Alpha");
  RECT W;
  GetWindowRect(Pick->Handle(), &W);
  const int X = W.left + 10, Y = (W.top + W.bottom) / 2;
  pt::MouseMove(X, Y);
  // A negative delta is a turn towards the user and steps to the next item; one WHEEL_DELTA is one
  // notch, one item.
  pt::MouseWheel(X, Y, -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Pick->GetText(), "beta");
  pt::MouseWheel(X, Y, WHEEL_DELTA);
  Pump();
  EXPECT_EQ(Pick->GetText(), "Alpha");
}

TEST_F(PickEditTest, ADoubleClickCyclesARevertableEditorWithTwoItems) {
  Show();
  Pick->GetItems()->Clear();
  Pick->GetItems()->Add("on");
  Pick->SetRevertable(true);
  Pick->SetText("on");
  // Sent straight to the window procedure, so it is handled before the next line and needs no
  // pump.
  SendMessage(Pick->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(Pick->GetText(), "on");  // one item: nothing happens
  Pick->GetItems()->Add("off");
  // Starting from "on", the second double-click must wrap from the last item to the first; the
  // cursor keys stop there instead.
  for (const char* Want : {"off", "on", "off"}) {
    SendMessage(Pick->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(Pick->GetText(), Want);
  }
}

TEST_F(PickEditTest, AltDownOpensTheListAndEnterAcceptsEscapeCancels) {
  Show();
  int DropDowns = 0, CloseUps = 0;
  Pick->OnDropDown = [&](TObject*) { ++DropDowns; };
  Pick->OnCloseUp = [&](TObject*, std::string&, bool&) { ++CloseUps; };
  Pick->SetText("Alpha");
  Key(VK_DOWN, VK_MENU);
  ASSERT_TRUE(ListShown());
  EXPECT_EQ(DropDowns, 1);
  EXPECT_EQ(Pick->GetPopupList()->GetItemIndex(), 0);
  Key(VK_DOWN);  // goes to the list
  EXPECT_EQ(Pick->GetPopupList()->GetItemIndex(), 1);
  EXPECT_EQ(Pick->GetText(), "Alpha");
  Key(VK_RETURN);
  EXPECT_FALSE(ListShown());
  EXPECT_EQ(Pick->GetText(), "beta");
  Key(VK_F4);
  ASSERT_TRUE(ListShown());
  Key(VK_DOWN);
  Key(VK_ESCAPE);
  EXPECT_FALSE(ListShown());
  EXPECT_EQ(Pick->GetText(), "beta");
  Key(VK_UP, VK_MENU);
  EXPECT_TRUE(ListShown());
  Key(VK_UP, VK_MENU);  // toggles closed, accepting
  EXPECT_FALSE(ListShown());
  // Enter, Escape and the second Alt+Up closed the list once each.
  EXPECT_EQ(CloseUps, 3);
  Pick->GetItems()->Clear();
  Key(VK_F4);  // no items: the event fires, no list shows
  // Alt+Down, F4, Alt+Up and the F4 on the empty list make four; the last shows that the event
  // comes even when there is nothing to drop down.
  EXPECT_EQ(DropDowns, 4);
  EXPECT_FALSE(ListShown());
}

TEST_F(PickEditTest, TheListIsAsHighAsItsItemsUpToDropDownRowsAndOpensAboveWhenRoomIsThere) {
  Show();
  Pick->DropDown();
  ASSERT_TRUE(ListShown());
  TkdPopupPickListBox* L = Pick->GetPopupList();
  const int32_t H = L->GetMeasuredItemHeight();
  EXPECT_EQ(L->GetClientHeight(), 3 * H);
  RECT E, R;
  GetWindowRect(Pick->Handle(), &E);
  GetWindowRect(L->Handle(), &R);
  EXPECT_GE(R.top, E.bottom - 2);  // below the editor
  EXPECT_GE(R.right - R.left, E.right - E.left - 2);
  Pick->CloseUp(false);
  // Nine more make twelve items, over the row limit, so the height stops at seven rows.
  for (int I = 0; I < 9; ++I) Pick->GetItems()->Add("more " + std::to_string(I));
  // Near the bottom of the screen the list opens above the editor.
  Form->SetTop(GetSystemMetrics(SM_CYSCREEN) - 60);
  Pump();
  Pick->DropDown();
  ASSERT_TRUE(ListShown());
  EXPECT_EQ(L->GetClientHeight(), 7 * H);
  GetWindowRect(Pick->Handle(), &E);
  GetWindowRect(L->Handle(), &R);
  EXPECT_LE(R.bottom, E.top + 2);
}

TEST_F(PickEditTest, TheListsOwnSearchStartsAfreshAfterTwoSecondsAndStopsAt32Characters) {
  Show();
  Pick->GetItems()->Clear();
  for (const char* S : {"apple", "banana", "bar"}) Pick->GetItems()->Add(S);
  // Forty letters, longer than the search limit: a 33rd z would still match this item, so only the
  // limit can stop the search text at 32.
  Pick->GetItems()->Add(std::string(40, 'z'));
  Pick->DropDown();
  TkdPopupPickListBox* L = Pick->GetPopupList();
  // Posted to the list's own window, since the list never takes the focus and typed keys would go
  // to the editor.
  const auto Char = [&](char C) {
    PostMessage(L->Handle(), WM_CHAR, static_cast<unsigned char>(C), 0);
    Pump();
  };
  Char('b');
  Char('a');
  Char('r');
  // "b" and "ba" choose "banana" at index 1; the r moves the choice to "bar".
  EXPECT_EQ(L->GetItemIndex(), 2);
  EXPECT_EQ(L->GetSearchText(), "bar");
  Char('x');  // nothing begins with "barx": the character is dropped
  EXPECT_EQ(L->GetSearchText(), "bar");
  // One millisecond past the 2000 ms window. Without the wait the a would extend the search to
  // "bara", which no item begins with, and be dropped.
  pt::AdvanceClock(2001);
  Char('a');
  EXPECT_EQ(L->GetSearchText(), "a");
  EXPECT_EQ(L->GetItemIndex(), 0);
  pt::AdvanceClock(2001);
  for (int I = 0; I < 40; ++I) Char('z');
  EXPECT_EQ(L->GetSearchText().size(), 32u);
  EXPECT_EQ(L->GetItemIndex(), 3);
}

TEST_F(PickEditTest, ClickingTheButtonOpensAndAgainClosesWithoutAccepting) {
  Show();
  Pick->SetText("Alpha");
  RECT W;
  GetWindowRect(Pick->Handle(), &W);
  const int X = W.right - 6, Y = (W.top + W.bottom) / 2;
  pt::MouseMove(X, Y);
  pt::MouseClick(X, Y);
  Pump();
  ASSERT_TRUE(ListShown());
  Pick->GetPopupList()->SetItemIndex(2);
  pt::MouseMove(X, Y);
  pt::MouseClick(X, Y);
  Pump();
  EXPECT_FALSE(ListShown());
  EXPECT_EQ(Pick->GetText(), "Alpha");
}

TEST_F(PickEditTest, TheListIsFramedByItsPopupBorderWithTheShadowOutside) {
  Show();
  struct TCase {
    TkdPopupBorder Border;
    bool Shadow;
    int Inset;
  } const Cases[] = {{pbSingle, false, 1}, {pbFlat, false, 2}, {pbFrame3D, true, 4}, {pbSingle, true, 1}};
  // COLORREF keeps red in the low byte and the pixel value compared with it has red in the high
  // one, so red and blue change places: 0x0000FF becomes 0xFF0000.
  const auto Rgb = [](COLORREF C) { return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Border) + (C.Shadow ? " shadow" : ""));
    Pick->SetPopupBorder(C.Border);
    Pick->GetStyle()->SetShadow(C.Shadow);
    Pick->DropDown();
    ASSERT_TRUE(ListShown());
    Pump();
    TkdPopupPickListBox* L = Pick->GetPopupList();
    HWND H = L->Handle();
    RECT W, Cl;
    GetWindowRect(H, &W);
    GetClientRect(H, &Cl);
    POINT Org{0, 0};
    ClientToScreen(H, &Org);
    const int S = C.Shadow ? 2 : 0;
    EXPECT_EQ(Org.x - W.left, C.Inset);
    EXPECT_EQ(Org.y - W.top, C.Inset);
    // A vertical scroll bar belongs to the window but not to the client rectangle, so its width is
    // added when the list has one.
    const int Bar = (GetWindowLong(H, GWL_STYLE) & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    // With pbFrame3D and its shadow the window is 2 * 4 + 2 = 10 pixels wider than the client
    // area, not counting a scroll bar.
    EXPECT_EQ(W.right - W.left, Cl.right + Bar + 2 * C.Inset + S);
    EXPECT_EQ(W.bottom - W.top, Cl.bottom + 2 * C.Inset + S);
    const int Wd = W.right - W.left, Ht = W.bottom - W.top;
    // The frame's outer pixels are drawn (not the list's colour); the shadow lies outside.
    EXPECT_NE(pt::WindowPixel(H, 0, Ht / 2), Rgb(GetSysColor(COLOR_WINDOW)));
    if (C.Shadow) {
      EXPECT_EQ(pt::WindowPixel(H, Wd - 1, Ht / 2), Rgb(GetSysColor(COLOR_BTNSHADOW)));
      EXPECT_EQ(pt::WindowPixel(H, Wd / 2, Ht - 1), Rgb(GetSysColor(COLOR_BTNSHADOW)));
    }
    Pick->CloseUp(false);
  }
}

TEST_F(PickEditTest, TabMovesToTheNextFieldAndLeavesNoTabCharacterBehind) {
  auto* Next = new TkdSpinEdit(Form.get());
  Next->SetParent(Form.get());
  Next->SetBounds(10, 40, 121, 21);
  Show();
  // No item begins with q, so completion adds nothing and the text must stay exactly "q" after
  // Tab.
  Type("q");
  Key(VK_TAB);
  EXPECT_TRUE(Next->Focused());
  EXPECT_EQ(Pick->GetText(), "q");
  Key(VK_TAB);
  EXPECT_TRUE(Pick->Focused());
  EXPECT_EQ(Next->GetText(), "0");
}

TEST_F(PickEditTest, TheListClosesWithoutAcceptingWhenAPressOrTheFocusGoesElsewhere) {
  auto* Panel = new TPanel(Form.get());  // takes no focus on a press
  Panel->SetParent(Form.get());
  Panel->SetBounds(150, 100, 100, 60);
  auto* Label = new TLabel(Form.get());  // a windowless control
  Label->SetParent(Form.get());
  Label->SetBounds(150, 170, 100, 20);
  Label->SetCaption("label");
  TOwned<TForm> Other = PlainForm(100, 100, 600, 400);
  auto* OtherEdit = new TkdEdit(Other.get());
  OtherEdit->SetParent(Other.get());
  struct TCase {
    const char* Name;
    std::function<void()> Act;
    bool FocusStays;
  } const Cases[] = {
      {"a press on the form's empty area", [&] { Click(Form.get(), 250, 30); }, true},
      {"a right press on the form",
       [&] {
         const TPoint P = ScreenPoint(Form.get(), 250, 30);
         pt::MouseClick(P.x, P.y, 3);
       },
       true},
      {"a press on a panel", [&] { Click(Panel, 20, 20); }, true},
      {"a press on a label", [&] { Click(Label, 5, 5); }, true},
      {"the focus to another form",
       [&] {
         Other->Show();
         OtherEdit->SetFocus();
       },
       false},
      {"another program's window activated", [&] { pt::NativeFocus(Form->Handle(), false); }, false},
  };
  Show();
  for (const TCase& C : Cases) {
    // The last two cases take the focus away, so each round shows the form, gives it the native
    // focus and focuses the editor anew.
    Form->Show();
    pt::NativeFocus(Form->Handle(), true);
    Pick->SetFocus();
    Pick->SetText("Alpha");
    Pump();
    Key(VK_F4);
    ASSERT_TRUE(ListShown()) << C.Name;
    Pick->GetPopupList()->SetItemIndex(2);
    int CloseUps = 0;
    // The handler refers to CloseUps and the loop's C, which end with this round; it is therefore
    // removed below before they go.
    Pick->OnCloseUp = [&](TObject*, std::string&, bool& Accept) {
      ++CloseUps;
      EXPECT_FALSE(Accept) << C.Name;
    };
    C.Act();
    Pump();
    EXPECT_FALSE(ListShown()) << C.Name;
    EXPECT_EQ(CloseUps, 1) << C.Name;
    EXPECT_EQ(Pick->GetText(), "Alpha") << C.Name;
    EXPECT_EQ(Pick->Focused(), C.FocusStays) << C.Name;  // the closing list takes no focus back
    Pick->OnCloseUp = nullptr;
    Other->Hide();
  }
}

TEST_F(PickEditTest, PressesOnTheEditorOrItsListKeepTheListOpen) {
  Show();
  Key(VK_F4);
  ASSERT_TRUE(ListShown());
  for (TControl* Sender : {static_cast<TControl*>(Pick), static_cast<TControl*>(Pick->GetPopupList())}) {
    // CM_CANCELMODE names the pressed control in LParam; the editor closes its list unless that
    // control is itself or the list.
    Pick->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
    EXPECT_TRUE(ListShown()) << Sender->ClassName();
  }
  Pick->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Form.get()));
  EXPECT_FALSE(ListShown());
}

TEST_F(PickEditTest, NoHintShowsWhileTheListIsOpen) {
  Show();
  THintInfo Info;
  // Zero lets the hint show, any other result suppresses it.
  EXPECT_EQ(Pick->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info)), 0);
  Key(VK_F4);
  ASSERT_TRUE(ListShown());
  EXPECT_NE(Pick->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info)), 0);
  Key(VK_ESCAPE);
  EXPECT_EQ(Pick->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&Info)), 0);
}

}  // namespace

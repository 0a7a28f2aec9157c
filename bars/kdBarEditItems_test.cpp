// Edit and combo items on a toolbar on the headless backend: the hosted field, committing
// and leaving it, the combo's list and where it drops down.
#include "bars/kdBarEditItems.h"

#include <gtest/gtest.h>

#include <string>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarDropDownList.h"
#include "bars/kdBarMenuWindow.h"
#include "platform/user_testing.h"
#include "platform/win32_user.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// Tests drive the views in two ways. Type and Key send a message straight to the hosted field, so
// its effect is there when the call returns; pt:: input goes in as the user's mouse or keyboard
// would and needs a PumpMessages before anything is checked.
class EditItemTest : public BarTest {
 protected:
  // The base runs first because Form comes from it. The form is shown before any bar is made:
  // IsWindowVisible is true only when all parents are visible too.
  void SetUp() override {
    BarTest::SetUp();
    Form->Show();
    pt::PumpMessages();
  }
  // The item is owned by Form, so no test deletes it. The pump at the end lets the bar lay itself
  // out, so that the item's link has a view for ViewOf to find. Name "Find" gives the caption
  // "&Find", with F as the accelerator.
  template <class T>
  T* OnToolbar(const std::string& Name) {
    auto* Item = new T(Form.get());
    Item->SetName(Name);
    Item->SetCaption("&" + Name);
    TkdBar* B = Bar("Tools");
    Link(B, Item);
    B->SetDockingStyle(dsTop);
    B->SetVisible(true);
    pt::PumpMessages();
    return Item;
  }
  // Takes the view of the item's first link, so the item must already be on a bar. Null when that
  // view is of another class, which is why tests assert on it before use.
  template <class V>
  V* ViewOf(TkdBarItem* Item) {
    return dynamic_cast<V*>(Item->GetLink(0)->GetControl());
  }
  static std::string ClassOf(HWND W) {
    // Zeroed, so a failed GetClassName yields an empty string instead of stray bytes.
    char Buf[64] = {};
    GetClassName(W, Buf, sizeof Buf);
    return Buf;
  }
  // Types into the focused field as the keyboard would.
  static void Type(HWND W, const std::string& Text) {
    // The cast keeps characters above 127 from being sign-extended into a huge WPARAM.
    for (char C : Text) SendMessage(W, WM_CHAR, static_cast<unsigned char>(C), 0);
  }
  // Sends the key press alone: no release follows, no character is made from it, and the thread's
  // key state stays as it was. Tests that need a held Shift or Alt use pt::KeyDown.
  static void Key(HWND W, uint16_t K) { SendMessage(W, WM_KEYDOWN, K, 0); }
};

TEST_F(EditItemTest, WidthAndMaxLengthAreClamped) {
  auto* E = new TkdBarEdit(Form.get());
  EXPECT_EQ(E->GetWidth(), 100);
  E->SetWidth(5);
  EXPECT_EQ(E->GetWidth(), 20);
  // Anything not above 0 is stored as 0, so -3 reads back as 0.
  E->SetMaxLength(-3);
  EXPECT_EQ(E->GetMaxLength(), 0);
  EXPECT_FALSE(E->CanClick()) << "shortcuts and clicks do nothing";
  // The class of the view follows from the class of the item; a combo has to get its own view
  // class and not the one of the edit it derives from.
  EXPECT_EQ(ItemKindViewClass(TkdBarEdit::StaticClass()), TkdBarEditControl::StaticClass());
  EXPECT_EQ(ItemKindViewClass(TkdBarCombo::StaticClass()), TkdBarComboControl::StaticClass());
}

TEST_F(EditItemTest, TheFieldIsThePlatformEditAndEnterCommits) {
  auto* E = OnToolbar<TkdBarEdit>("Find");
  E->SetText("old");
  int Changes = 0, CurChanges = 0;
  // Attached after SetText("old"), which raises OnChange itself; the count therefore starts at 0
  // for the edit.
  E->OnChange = [&](TObject*) { ++Changes; };
  E->OnCurChange = [&](TObject*) { ++CurChanges; };
  auto* V = ViewOf<TkdBarEditControl>(E);
  ASSERT_NE(V, nullptr);
  E->SetFocus();
  ASSERT_TRUE(V->IsEditing());
  HWND Field = V->GetWindow();
  EXPECT_EQ(ClassOf(Field), "Edit");
  EXPECT_EQ(GetFocus(), Field);
  EXPECT_EQ(V->GetEditText(), "old") << "the item's text, all of it selected";
  // The first letter replaces the selected "old", the next two are appended: "n", "ne", "new",
  // three changes. Without the selection the old text would still be part of the result.
  Type(Field, "new");
  EXPECT_EQ(CurChanges, 3) << "every change of the field";
  EXPECT_EQ(E->GetCurText(), "new");
  EXPECT_EQ(E->GetText(), "old") << "not committed yet";
  EXPECT_EQ(Changes, 0);
  // Enter puts the field's text into the item through one change from "old" to "new", then ends
  // the edit.
  Key(Field, VK_RETURN);
  EXPECT_EQ(E->GetText(), "new");
  EXPECT_EQ(Changes, 1);
  EXPECT_FALSE(V->IsEditing());
  EXPECT_FALSE(IsWindowVisible(Field));
}

TEST_F(EditItemTest, EscLeavesTheTextAsItWasEvenWithAlwaysSaveText) {
  // With this option on, an edit that merely ends stores what was typed, so Esc has to override it
  // for "kept" to survive.
  Manager->AlwaysSaveText = true;
  auto* E = OnToolbar<TkdBarEdit>("Find");
  E->SetText("kept");
  auto* V = ViewOf<TkdBarEditControl>(E);
  E->SetFocus();
  Type(V->GetWindow(), "typed");
  Key(V->GetWindow(), VK_ESCAPE);
  EXPECT_EQ(E->GetText(), "kept");
  EXPECT_FALSE(V->IsEditing());

  // Leaving otherwise keeps what was typed.
  E->SetFocus();
  // Starting the edit selects the whole text again, so "saved" replaces "kept" instead of being
  // added to it.
  Type(V->GetWindow(), "saved");
  // Taking the bar's selection off the view ends the edit without any key, so the text can only
  // have been stored because of AlwaysSaveText.
  V->Parent()->SetSelectedControl(nullptr);
  EXPECT_EQ(E->GetText(), "saved");
}

TEST_F(EditItemTest, TabCommitsAndKeyHandlersCanSwallowKeys) {
  auto* E = OnToolbar<TkdBarEdit>("Find");
  auto* V = ViewOf<TkdBarEditControl>(E);
  E->OnKeyPress = [](TObject*, char& C) {
    if (C == 'x') C = 0;
  };
  E->SetFocus();
  Type(V->GetWindow(), "axb");
  EXPECT_EQ(V->GetEditText(), "ab") << "a key set to 0 by the handler is swallowed";
  Key(V->GetWindow(), VK_TAB);
  EXPECT_EQ(E->GetText(), "ab");
}

TEST_F(EditItemTest, TheFieldIsReadBackWhole) {
  auto* E = OnToolbar<TkdBarEdit>("Address");
  auto* V = ViewOf<TkdBarEditControl>(E);
  // 19 characters and 400 more make 419, well past the length the last check names. MaxLength is
  // left at 0.
  const std::string Long = "http://example.org/" + std::string(400, 'a');
  E->SetFocus();
  E->SetCurText(Long);
  EXPECT_EQ(E->GetCurText().size(), Long.size());
  Key(V->GetWindow(), VK_RETURN);
  EXPECT_EQ(E->GetText(), Long) << "not cut at 254 characters";
}

TEST_F(EditItemTest, SetItemIndexRaisesOnChangeEvenForAnEqualText) {
  auto* C = new TkdBarCombo(Form.get());
  // Rows 0 and 2 hold the same string on purpose. The combo is on no bar, so everything here is
  // the item's own work, without a view.
  C->Items()->SetText("one\ntwo\none\n");
  int Changes = 0;
  C->OnChange = [&](TObject*) { ++Changes; };
  C->SetItemIndex(0);
  EXPECT_EQ(C->GetText(), "one");
  EXPECT_EQ(Changes, 1);
  // Whether something changed is decided by the index, not the text: going from 0 to 2 counts
  // although "one" stays.
  C->SetItemIndex(2);
  EXPECT_EQ(C->GetText(), "one");
  EXPECT_EQ(Changes, 2) << "another item with the same text is a change";
  // Valid rows are 0 to 2, so 7 is taken as no item: index -1 and an empty text.
  C->SetItemIndex(7);
  EXPECT_EQ(C->GetItemIndex(), -1);
  EXPECT_EQ(C->GetText(), "");
  C->SetText("two");
  EXPECT_EQ(C->GetItemIndex(), 1) << "a text that is an item selects it";
  // The combo has to hear of the change from its string list; otherwise index 1 would point past
  // the end of an empty list.
  C->Items()->Clear();
  EXPECT_EQ(C->GetItemIndex(), -1) << "the items went";
}

TEST_F(EditItemTest, FindItemPrefersAWholeBeginningThenTheLongestCommonOne) {
  auto* C = new TkdBarCombo(Form.get());
  C->Items()->SetText("alpha\nAlphabet\nbeta\nbetamax\n");
  // "ALPH" begins both alpha and Alphabet, and the first wins. No item begins with "alphx" or
  // "betz", so the common beginning decides: "alph" gives row 0, and "bet" gives row 2, ahead of
  // betamax, which shares just as much. "zeta" has "eta" in common with beta, but not from the
  // first letter, so it finds nothing.
  const struct {
    const char* Name;
    const char* Text;
    int32_t Index;
  } Cases[] = {{"empty finds nothing", "", -1},
               {"first item beginning with it", "ALPH", 0},
               {"whole item", "betamax", 3},
               {"longest common beginning", "alphx", 0},
               {"longest beats earlier shorter", "betz", 2},
               {"nothing in common", "zeta", -1}};
  for (const auto& T : Cases) EXPECT_EQ(C->FindItem(T.Text), T.Index) << T.Name;
}

TEST_F(EditItemTest, ComboEnterTakesTheItemOfTheTypedTextWithoutRegardToCase) {
  auto* C = OnToolbar<TkdBarCombo>("Mode");
  C->Items()->SetText("Plain\nHTML\nPHP\n");
  auto* V = ViewOf<TkdBarComboControl>(C);
  ASSERT_NE(V, nullptr);
  C->SetFocus();
  Type(V->GetWindow(), "html");
  EXPECT_EQ(V->GetCurItemIndex(), 1) << "the typed text finds its row";
  Key(V->GetWindow(), VK_RETURN);
  // The text is stored as typed and not respelled as "HTML"; only the index is taken from the
  // matching row.
  EXPECT_EQ(C->GetText(), "html");
  EXPECT_EQ(C->GetItemIndex(), 1) << "the item equal without regard to case";
  C->SetText("PHP");
  EXPECT_EQ(C->GetItemIndex(), 2);

  // Up and Down step through the items while the list is closed.
  C->SetFocus();
  // The new edit starts from the item's index, 2, so one step up shows row 1.
  Key(V->GetWindow(), VK_UP);
  EXPECT_EQ(V->GetEditText(), "HTML");
  // The first press goes from row 1 to row 0, the second finds nothing above and stays there.
  Key(V->GetWindow(), VK_UP);
  Key(V->GetWindow(), VK_UP);
  EXPECT_EQ(V->GetCurItemIndex(), 0) << "no wrap";
  Key(V->GetWindow(), VK_RETURN);
  EXPECT_EQ(C->GetItemIndex(), 0);
  EXPECT_EQ(C->GetText(), "Plain");
}

TEST_F(EditItemTest, F4AndAltDownDropTheListSizedToItsRows) {
  auto* C = OnToolbar<TkdBarCombo>("Mode");
  for (int I = 0; I < 12; ++I) C->Items()->Add("Item " + std::to_string(I));
  // Fewer than the 12 items, so the height must come from this count and not from the number of
  // items.
  C->SetDropDownCount(5);
  auto* V = ViewOf<TkdBarComboControl>(C);
  C->SetFocus();
  Key(V->GetWindow(), VK_F4);
  ASSERT_TRUE(V->GetDroppedDown());
  TkdBarDropDownListBox* L = C->GetListBox();
  ASSERT_TRUE(L->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(L->GetHandle()));
  EXPECT_TRUE(C->GetDroppedDown());
  EXPECT_EQ(L->GetItems()->GetCount(), 12);
  // A height in pixels, not a number of rows: it starts at the 4 that belong to no row, and each
  // row's own height is added.
  int32_t Rows = 4;
  for (int I = 0; I < 5; ++I) Rows += L->GetRowHeight(I);
  RECT R{};
  GetWindowRect(L->GetHandle(), &R);
  EXPECT_EQ(R.bottom - R.top, Rows) << "4 plus five rows";
  // Row 11 is not among the five rows first shown, yet the list must already be wide enough for
  // it.
  EXPECT_GE(R.right - R.left, C->GetItemWidth(11) + 4);
  // Below the field, after the caption.
  POINT Below{V->ItemLink()->ItemRect.left, V->ItemLink()->ItemRect.bottom};
  // ItemRect is in the bar window's coordinates while GetWindowRect gives screen ones, so the
  // point is converted before the two are compared.
  ClientToScreen(V->Parent()->GetHandle(), &Below);
  EXPECT_EQ(R.top, Below.y);
  EXPECT_EQ(GetFocus(), V->GetWindow()) << "the keyboard stays in the field";

  // With the list open Down moves its choice and shows it in the field.
  Key(V->GetWindow(), VK_DOWN);
  EXPECT_EQ(L->GetItemIndex(), 0) << "starts at the top row shown";
  Key(V->GetWindow(), VK_DOWN);
  EXPECT_EQ(L->GetItemIndex(), 1);
  EXPECT_EQ(V->GetEditText(), "Item 1");
  // F4 both opens and closes the list. Closing it this way keeps the text that Down put in the
  // field.
  Key(V->GetWindow(), VK_F4);
  EXPECT_FALSE(V->GetDroppedDown());
  EXPECT_FALSE(IsWindowVisible(L->GetHandle()));

  // Alt+Down opens it again and Alt+Up closes it; neither reaches the field.
  pt::KeyDown(VK_MENU);
  pt::KeyPress(VK_DOWN);
  pt::PumpMessages();
  EXPECT_TRUE(V->GetDroppedDown());
  pt::KeyPress(VK_UP);
  pt::KeyUp(VK_MENU);
  pt::PumpMessages();
  EXPECT_FALSE(V->GetDroppedDown());
  EXPECT_EQ(V->GetEditText(), "Item 1");
}

TEST_F(EditItemTest, ReleasingOverARowChoosesIt) {
  auto* C = OnToolbar<TkdBarCombo>("Mode");
  C->Items()->SetText("a\nb\nc\n");
  auto* V = ViewOf<TkdBarComboControl>(C);
  C->SetFocus();
  Key(V->GetWindow(), VK_F4);
  TkdBarDropDownListBox* L = C->GetListBox();
  // In the list's own client coordinates, which is what a mouse message sent to the list carries,
  // so no conversion is needed.
  const TRect Row = L->ItemRect(2);
  const LPARAM At = MAKELPARAM(Row.left + 2, Row.top + 1);
  SendMessage(L->GetHandle(), WM_MOUSEMOVE, 0, At);
  EXPECT_EQ(L->GetItemIndex(), 2) << "the row under the mouse is highlighted";
  EXPECT_EQ(V->GetEditText(), "c") << "and previewed in the field";
  // The list's highlight and the field's text run ahead of the item; its ItemIndex and Text follow
  // only when the row is chosen.
  EXPECT_EQ(C->GetItemIndex(), -1) << "not chosen yet";
  // No press on the list came before: the release alone chooses the row, as it must when the
  // button went down on the drop-down button.
  SendMessage(L->GetHandle(), WM_LBUTTONUP, 0, At);
  EXPECT_EQ(C->GetItemIndex(), 2);
  EXPECT_EQ(C->GetText(), "c");
  EXPECT_FALSE(V->GetDroppedDown());
}

TEST_F(EditItemTest, ADragInReleasedOutsideTheListKeepsItOpen) {
  auto* C = OnToolbar<TkdBarCombo>("Mode");
  C->Items()->SetText("a\nb\n");
  auto* V = ViewOf<TkdBarComboControl>(C);
  C->SetFocus();
  Key(V->GetWindow(), VK_F4);
  TkdBarDropDownListBox* L = C->GetListBox();
  // Puts the list into the state of a press on the drop-down button with the mouse still held,
  // without needing a real press.
  L->CaptureForDragIn();
  ASSERT_TRUE(L->IsDraggingIn());
  // Left of and above the list client coordinates are negative. In the message -5 travels as the
  // 16-bit word 0xFFFB and has to be read back as signed.
  SendMessage(L->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(-5, -5));
  EXPECT_TRUE(V->GetDroppedDown()) << "open for a normal click";
  EXPECT_EQ(C->GetItemIndex(), -1);
}

// The list is used with the real mouse, through the bars' hooks: while the combo is edited
// its toolbar is the bar in keyboard mode, and a press or release over the list must stay
// the list's own instead of counting as a click outside the bars.
TEST_F(EditItemTest, TheListIsUsedWithTheMouse) {
  const struct {
    const char* Name;
    bool DragIn;  // press on the button, drag into the list, release on the row
  } Cases[] = {{"click the button, then the row", false}, {"press on the button, release on the row", true}};
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    // The combo of the first case still belongs to Form during the second, so each gets a name of
    // its own.
    auto* C = OnToolbar<TkdBarCombo>(T.DragIn ? "Drag" : "Click");
    C->Items()->SetText("a\nb\nc\n");
    auto* V = ViewOf<TkdBarComboControl>(C);
    ASSERT_NE(V, nullptr);
    const POINT Button = klv::bars::testutil::DropButtonOnScreen(V);
    pt::MouseMove(Button.x, Button.y);
    pt::MouseDown(Button.x, Button.y);
    pt::PumpMessages();
    ASSERT_TRUE(V->GetDroppedDown()) << "the press on the button drops the list";
    TkdBarDropDownListBox* L = C->GetListBox();
    // In the drag case the button stays down from here until the release on the row.
    if (!T.DragIn) {
      pt::MouseUp(Button.x, Button.y);
      pt::PumpMessages();
      EXPECT_TRUE(V->GetDroppedDown()) << "the release on the button leaves it open";
      EXPECT_NE(GetCapture(), L->GetHandle()) << "and gives the mouse back";
    }
    const TRect Row = L->ItemRect(1);
    POINT OnRow{Row.left + 3, (Row.top + Row.bottom) / 2};
    // The pt:: mouse functions take screen points, unlike the messages sent directly in the tests
    // above.
    ClientToScreen(L->GetHandle(), &OnRow);
    pt::MouseMove(OnRow.x, OnRow.y);
    pt::PumpMessages();
    if (!T.DragIn) {
      pt::MouseDown(OnRow.x, OnRow.y);
      pt::PumpMessages();
      EXPECT_TRUE(V->GetDroppedDown()) << "a press on a row is the list's own";
    }
    pt::MouseUp(OnRow.x, OnRow.y);
    pt::PumpMessages();
    EXPECT_EQ(C->GetItemIndex(), 1) << "the row is chosen";
    EXPECT_EQ(C->GetText(), "b");
    EXPECT_FALSE(V->GetDroppedDown());
    // A capture left behind would send the next case's mouse input to this list instead of the
    // window under it.
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// A toolbar with a font of its own measures its items in that font, not the manager's.
TEST_F(EditItemTest, AnEditOnAToolbarWithItsOwnFontFitsThatFont) {
  auto* E = OnToolbar<TkdBarEdit>("Find");
  // OnToolbar returns only the item, so its bar is taken as the last one in the manager's list.
  TkdBar* B = Manager->Bars()->GetItem(Manager->Bars()->Count() - 1);
  const int32_t Before = E->GetLink(0)->ItemRect.bottom - E->GetLink(0)->ItemRect.top;
  // Changing the bar's font is enough to make the bar use it, as the assertion on GetUseOwnFont
  // shows.
  B->GetFont()->SetSize(24);
  pt::PumpMessages();
  ASSERT_TRUE(B->GetUseOwnFont());
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, B->GetOwnFontHandle());
  SIZE Zero{};
  GetTextExtentPoint32(DC, "0", 1, &Zero);
  // The font belongs to the bar, so it is taken out of the DC before the DC is given back.
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  // Guards the next check: if a line of the large font fitted the old height, the field would pass
  // without having grown.
  ASSERT_GT(Zero.cy + 6, Before) << "the own font is taller than the manager's";
  const RECT R = E->GetLink(0)->ItemRect;
  EXPECT_GE(R.bottom - R.top, Zero.cy + 6) << "the field holds a line of the bar's font";
  B->SetUseOwnFont(false);
  pt::PumpMessages();
  EXPECT_EQ(E->GetLink(0)->ItemRect.bottom - E->GetLink(0)->ItemRect.top, Before) << "back to the manager's font";
}

// The function is static and gets every size as an argument, so the cases need no window or
// screen.
TEST_F(EditItemTest, TheDropDownKeepsToTheWorkArea) {
  const RECT Work{0, 0, 800, 600};
  const SIZE List{200, 150}, Item{120, 22};
  // Past an edge with no item in the way the list just slides back: 800 - 200 = 600 across, 600 -
  // 150 = 450 down.
  const struct {
    const char* Name;
    // The item's lower left corner when the list goes below, its upper right corner when it goes
    // beside. Flipping to the other side must therefore clear the item as well as the list: 560 -
    // 22 - 150 = 388 above, 700 - 120 - 200 = 380 to the left.
    POINT At;
    bool Beside;
    POINT Expected;
  } Cases[] = {
      {"room below", {100, 100}, false, {100, 100}},
      {"past the right edge moves left", {700, 100}, false, {600, 100}},
      {"past the bottom goes above the item", {100, 560}, false, {100, 388}},
      {"beside: past the right goes left of the item", {700, 100}, true, {380, 100}},
      {"beside: past the bottom moves up", {100, 560}, true, {100, 450}},
      {"never left of or above the work area", {-50, -20}, false, {0, 0}},
  };
  for (const auto& T : Cases) {
    const POINT P = TCustomkdBarCombo::AdjustDropDownPosition(T.At, List, Item, Work, T.Beside);
    EXPECT_EQ(P.x, T.Expected.x) << T.Name;
    EXPECT_EQ(P.y, T.Expected.y) << T.Name;
  }
}

TEST_F(EditItemTest, WithoutAnEditorTheWholeFieldOpensTheList) {
  auto* C = OnToolbar<TkdBarCombo>("Mode");
  C->Items()->SetText("a\nb\n");
  C->SetShowEditor(false);
  auto* V = ViewOf<TkdBarComboControl>(C);
  TCustomkdBarControl* W = V->Parent();
  ASSERT_NE(W, nullptr);
  const RECT R = V->ItemLink()->ItemRect;
  POINT P{R.left + 4, R.top + 4};
  ClientToScreen(W->GetHandle(), &P);
  // The cursor is put where the message says the press is, so both agree whichever one is read.
  SetCursorPos(P.x, P.y);
  SendMessage(W->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R.left + 4, R.top + 4));
  // The view is in its editing state even though nothing can be typed, because a list is opened
  // only for the view being edited.
  EXPECT_TRUE(V->IsEditing());
  EXPECT_TRUE(V->GetDroppedDown()) << "a click on the field's left";
}

TEST_F(EditItemTest, AClickOnTheFieldLeavesItEditingForTheKeys) {
  // The press starts the edit and shows the field under the mouse; the release then lands
  // on the field's own window, which is part of the bar and must not end the edit.
  auto* E = OnToolbar<TkdBarEdit>("Find");
  auto* V = ViewOf<TkdBarEditControl>(E);
  TCustomkdBarControl* W = V->Parent();
  ASSERT_NE(W, nullptr);
  const RECT R = V->ItemLink()->ItemRect;
  // The caption is off by default, so the middle of the item lies in the field.
  POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
  ClientToScreen(W->GetHandle(), &P);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  ASSERT_TRUE(V->IsEditing());
  EXPECT_EQ(WindowFromPoint(P), V->GetWindow()) << "the release was over the field";
  EXPECT_EQ(GetFocus(), V->GetWindow());
}

}  // namespace

namespace {

TEST_F(EditItemTest, TheTextIsPaintedInTheFieldWhileNobodyEdits) {
  auto* E = OnToolbar<TkdBarEdit>("Find");
  auto* V = ViewOf<TkdBarEditControl>(E);
  HWND W = V->Parent()->GetHandle();
  // Repaints the bar and counts the field's pixels whose red, green and blue add up to less than
  // 200 of 765. Black text counts, a light background does not. The shifts bind tighter than the
  // masks, so each term is one colour byte.
  auto DarkPixels = [&] {
    InvalidateRect(W, nullptr, TRUE);
    pt::PumpMessages();
    const RECT R = V->GetEditRect();
    int Dark = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) {
        const uint32_t P = pt::ClientPixel(W, X, Y);
        Dark += ((P >> 16 & 0xFF) + (P >> 8 & 0xFF) + (P & 0xFF)) < 200;
      }
    return Dark;
  };
  EXPECT_EQ(DarkPixels(), 0) << "an empty field";
  E->SetText("WWWW");
  EXPECT_GT(DarkPixels(), 10) << "the text drawn by the painter";
  EXPECT_GT(V->GetEditRect().right - V->GetEditRect().left, 80) << "the field takes the item's width";
}

}  // namespace

namespace {

TEST_F(EditItemTest, SetFocusOnAnItemInAMenuSelectsItThere) {
  auto* E = new TkdBarEdit(Form.get());
  E->SetCaption("&Go to");
  E->SetText("12");
  // A local that goes before Form does, while the items it links to belong to the form and outlive
  // it.
  TkdBarItemLinks Links(Manager, Form.get());
  Links.Add()->SetItem(Button("Before"));
  // Placed second, so that a menu merely selecting its first entry could not pass for the
  // selection expected below.
  Links.Add()->SetItem(E);
  auto* M = dynamic_cast<TkdBarSubMenuControl*>(Links.CreateBarControl());
  ASSERT_NE(M, nullptr);
  M->SetBounds(100, 100, M->GetWidth(), M->GetHeight());
  ShowMenuAnimated(M);
  pt::PumpMessages();
  auto* V = dynamic_cast<TkdBarEditControl*>(Links.GetItem(1)->GetControl());
  ASSERT_NE(V, nullptr);
  EXPECT_TRUE(V->IsCaptionShown()) << "always in menus";
  // With true only a view in a visible bar window is accepted, so the menu has to be shown first.
  E->SetFocus(true);
  EXPECT_EQ(M->GetSelectedControl(), V) << "selected in the menu, no cast to a toolbar";
  EXPECT_TRUE(V->IsEditing());
  EXPECT_EQ(E->GetCurText(), "12");
  Links.DestroyBarControl();
}

}  // namespace

namespace {

TEST_F(EditItemTest, AFieldGoneWithItsBarWindowIsMadeAgainForTheNextEdit) {
  auto* E = OnToolbar<TkdBarEdit>("Find");
  auto* V = ViewOf<TkdBarEditControl>(E);
  E->SetFocus();
  HWND First = V->GetWindow();
  ASSERT_TRUE(IsWindow(First));
  Key(First, VK_RETURN);
  // The view must notice that its window went and drop the handle; a stale one would make the next
  // edit use a dead window.
  DestroyWindow(First);  // as when the bar window's children go
  EXPECT_EQ(V->GetWindow(), nullptr);
  E->SetFocus();
  ASSERT_TRUE(V->IsEditing());
  EXPECT_TRUE(IsWindow(V->GetWindow()));
  // Typing and Enter show that the new window's messages were taken over as well; otherwise Enter
  // would not commit.
  Type(V->GetWindow(), "again");
  Key(V->GetWindow(), VK_RETURN);
  EXPECT_EQ(E->GetText(), "again");
}

}  // namespace

namespace {

TEST_F(EditItemTest, AltPressedAndReleasedInTheFieldLeavesItForTheMenu) {
  auto* E = OnToolbar<TkdBarEdit>("Find");
  auto* V = ViewOf<TkdBarEditControl>(E);
  E->SetFocus();
  ASSERT_TRUE(V->IsEditing());
  HWND Field = V->GetWindow();
  // A system key released without its press in the field, and Shift+F10, are swallowed.
  SendMessage(Field, WM_SYSKEYUP, VK_MENU, 0xC0000001);
  EXPECT_TRUE(V->IsEditing());
  // A sent F10 message says nothing about Shift, so Shift is pressed for real and pumped through
  // for the key state to show it.
  pt::KeyDown(VK_SHIFT);
  pt::PumpMessages();
  SendMessage(Field, WM_KEYDOWN, VK_F10, 1);
  pt::KeyUp(VK_SHIFT);
  pt::PumpMessages();
  EXPECT_TRUE(V->IsEditing());
  // Alt alone: the field gives way to the main menu.
  SendMessage(Field, WM_SYSKEYDOWN, VK_MENU, 0x20000001);
  EXPECT_TRUE(V->IsEditing());
  SendMessage(Field, WM_SYSKEYUP, VK_MENU, 0xC0000001);
  EXPECT_FALSE(V->IsEditing());
}

}  // namespace

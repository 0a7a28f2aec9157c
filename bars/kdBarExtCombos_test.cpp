// The colour, font-name and image combos: the colour combo's entries and colour, its rows
// and custom-colour button with the colour dialog, the font list and typed font names, the
// image combo's image indexes, rows and selection dialog.
#include "bars/kdBarExtCombos.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarDropDownList.h"
#include "classlib/Graphics.h"
#include "classlib/ImageList.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/gdi_test_util.h"
#include "platform/user_testing.h"
#include "platform/win32_user.h"

namespace pt = klv::platform::test;
using klv::platform::testing::Canvas;

namespace {

using klv::bars::testutil::BarTest;

// Fixture for the tests below. It shows the form first, puts a combo on a docked toolbar when a
// test needs a real view, and clears the dialog drivers afterwards.
class ExtComboTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    // Form is used straight after the base set-up, so that call has to come first. Pumping here
    // handles the messages caused by showing the form before a test sends its own input.
    Form->Show();
    pt::PumpMessages();
  }
  void TearDown() override {
    // The drivers are static and outlive a test, while the lambdas put in them capture that test's
    // locals by reference. One left set would be called with dead references by a later test that
    // opens the same dialog.
    TColorDialogForm::TestDriver = nullptr;
    TFontDialogForm::TestDriver = nullptr;
    TkdBarImageComboSelectForm::TestDriver = nullptr;
    BarTest::TearDown();
  }
  template <class T>
  T* OnToolbar(int32_t Width = 150) {
    // The form is passed as owner, so tests use the returned pointer without deleting it, except
    // where an item has to go before the test ends.
    auto* Item = new T(Form.get());
    Item->SetName("Combo");
    Item->SetWidth(Width);
    return OnDockedToolbar(Item, "Format");
  }
  // Takes the control of the item's first link, so the item must already be on a bar. A control of
  // another class gives null, which some callers assert on before using the result.
  template <class V>
  static V* ViewOf(TkdBarItem* Item) {
    return dynamic_cast<V*>(Item->GetLink(0)->GetControl());
  }
};

TEST_F(ExtComboTest, TheColourComboKeepsItsEntryAndColourInStep) {
  TkdBarColorCombo C(Form.get());
  ASSERT_EQ(C.GetItems()->GetCount(), 16);
  EXPECT_EQ(C.GetItems()->Get(0), "Black");
  EXPECT_EQ(C.GetItems()->Get(15), "White");
  EXPECT_FALSE(C.GetShowEditor());
  int Changes = 0;
  // Counts the notifications, so the table can also show when a call stays silent.
  C.OnChange = [&](TObject*) { ++Changes; };
  struct Step {
    const char* Name;
    std::function<void()> Act;
    int32_t ItemIndex;
    TColor Color;
    int32_t DropDownCount;
    int ChangesAfter;
  };
  const TColor Custom = static_cast<TColor>(0x123456);
  // The steps run in order on one combo, and each starts from the state the one before left.
  // ChangesAfter is therefore a running total: setting red twice leaves it at 1. Green is entry 2
  // until the automatic entry is put in front, which makes it entry 3 and the list 17 rows long.
  // Inserting or moving a step changes the expected values of those after it.
  const Step Steps[] = {
      {"a new one shows the first entry", [] {}, 0, clBlack, 16, 0},
      {"a table colour selects its entry", [&] { C.SetColor(static_cast<TColor>(0x0000FF)); }, 9, clRed, 16, 1},
      {"the same colour again changes nothing", [&] { C.SetColor(clRed); }, 9, clRed, 16, 1},
      {"a colour outside the table selects none", [&] { C.SetColor(Custom); }, -1, Custom, 16, 2},
      {"another outside colour still tells", [&] { C.SetColor(static_cast<TColor>(0x123457)); }, -1,
       static_cast<TColor>(0x123457), 16, 3},
      {"choosing an entry takes its colour", [&] { C.SetItemIndex(2); }, 2, static_cast<TColor>(0x008000), 16, 4},
      {"the automatic entry comes first, the list grows, the entry follows the colour",
       [&] { C.SetShowAutoColor(true); }, 3, static_cast<TColor>(0x008000), 17, 5},
      {"the automatic colour selects the automatic entry", [&] { C.SetColor(clWindowText); }, 0, clWindowText, 17, 6},
      {"another automatic colour: the system colour is found by its RGB value", [&] { C.SetAutoColor(clHighlight); }, 1,
       clWindowText, 17, 7},
      {"without the automatic entry the list shrinks", [&] { C.SetShowAutoColor(false); }, 0, clWindowText, 16, 8},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Act();
    EXPECT_EQ(C.GetItemIndex(), S.ItemIndex);
    EXPECT_EQ(C.GetColor(), S.Color);
    EXPECT_EQ(C.GetDropDownCount(), S.DropDownCount);
    EXPECT_EQ(Changes, S.ChangesAfter);
  }
  // Until now the count followed the number of entries, 16 or 17. Five matches neither, so it
  // stands for a value set by the application, and adding the automatic entry must not touch it.
  C.SetDropDownCount(5);
  C.SetShowAutoColor(true);
  EXPECT_EQ(C.GetDropDownCount(), 5) << "a count of the application's own stays";
  C.SetAutoColorText("Auto");
  EXPECT_EQ(C.GetItems()->Get(0), "Auto");
  // With the automatic entry shown the valid indexes are 0 to 16, so -1 and 17 lie just outside on
  // either side, and both give the current colour.
  EXPECT_EQ(C.ColorOfIndex(-1), C.GetColor());
  EXPECT_EQ(C.ColorOfIndex(17), C.GetColor());
  // The automatic colour is still the clHighlight set in the steps above, although the entry was
  // hidden in between. The table's black has moved to index 1.
  EXPECT_EQ(C.ColorOfIndex(0), clHighlight);
  EXPECT_EQ(C.ColorOfIndex(1), clBlack);
}

TEST_F(ExtComboTest, AColourRowShowsItsSwatchFramedBesideTheName) {
  TkdBarColorCombo C(Form.get());
  struct Case {
    const char* Name;
    TColor Color;
    int32_t Index;
    COLORREF Swatch;
  } const Cases[] = {
      {"a table entry", clBlack, 9, 0x0000FF},
      {"a colour outside the table in the field", static_cast<TColor>(0x563412), -1, 0x563412},
  };
  // The first case sets Color to black but draws entry 9, so a red swatch proves that the row
  // takes its colour from the index. The second draws index -1, which has no entry and falls back
  // to Color.
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    C.SetColor(K.Color);
    // The canvas starts in a colour that none of the checks expects, so a pixel the row fails to
    // paint cannot pass by chance.
    Canvas Img(120, 18, RGB(1, 2, 3));
    C.DrawItem(K.Index, RECT{0, 0, 120, 18}, TOwnerDrawState(), Img.dc(), false);
    EXPECT_EQ(Img.At(15, 9), K.Swatch) << "the swatch";
    EXPECT_EQ(Img.At(1, 9), GetSysColor(COLOR_BTNSHADOW)) << "framed in the button shadow";
    EXPECT_EQ(Img.At(0, 9), GetSysColor(COLOR_WINDOW)) << "inside a ring of the row's background";
    EXPECT_EQ(Img.At(118, 1), GetSysColor(COLOR_WINDOW)) << "the text area from 30 pixels";
  }
  int32_t Height = 0;
  C.MeasureItem(0, Height);
  // A plain combo with the same text gives the width of the text part, so the check isolates the
  // 30 pixels of the swatch area and does not depend on the font.
  TkdBarCombo Plain(Form.get());
  Plain.GetItems()->Add("Black");
  EXPECT_EQ(C.GetItemWidth(0), Plain.GetItemWidth(0) + 30);
  EXPECT_GT(Height, 4);
}

TEST_F(ExtComboTest, TheCustomColourButtonOpensTheDialogFromTheShownEntry) {
  // A view 22 high gets a button 18 wide. In a view 36 wide those 18 pixels would be exactly half,
  // and that is already too much, so the width becomes 0.
  EXPECT_EQ(TkdBarColorComboControl::CustomButtonWidth(22, 100), 18);
  EXPECT_EQ(TkdBarColorComboControl::CustomButtonWidth(22, 36), 0) << "not when it takes half the view";
  auto* C = OnToolbar<TkdBarColorCombo>();
  C->SetShowCustomColorButton(true);
  C->SetColor(clNavy);
  pt::PumpMessages();
  auto* V = ViewOf<TkdBarColorComboControl>(C);
  ASSERT_NE(V, nullptr);
  const RECT B = V->GetCustomButtonRect();
  // An empty rectangle would mean that no button was laid out, and the click below would then miss
  // it.
  ASSERT_GT(B.right, B.left);
  EXPECT_LE(B.right, C->GetLink(0)->ItemRect.right);

  std::string Started;
  bool Pressed = false;
  // The driver stands in for the user. It notes the colour the dialog starts with and whether the
  // view is executing at that moment, then types a new colour and presses OK.
  TColorDialogForm::TestDriver = [&](TColorDialogForm& F) {
    Started = F.edRed->GetText() + "," + F.edGreen->GetText() + "," + F.edBlue->GetText();
    Pressed = V->IsExecuting();
    F.edRed->SetText("10");
    F.edGreen->SetText("20");
    F.edBlue->SetText("30");
    F.btOk->Click();
  };
  // The button's rectangle is in the client coordinates of the view's parent, so its middle is
  // converted with the parent's window handle before the mouse is moved there.
  POINT P{(B.left + B.right) / 2, (B.top + B.bottom) / 2};
  ClientToScreen(V->Parent()->GetHandle(), &P);
  pt::MouseMove(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  EXPECT_EQ(Started, "0,0,128") << "from navy, the entry shown";
  EXPECT_TRUE(Pressed) << "the button shows pressed while the dialog is open";
  // The typed 10, 20, 30 is not one of the sixteen table colours, so the combo keeps the colour
  // but has no entry selected.
  EXPECT_EQ(C->GetColor(), static_cast<TColor>(RGB(10, 20, 30)));
  EXPECT_EQ(C->GetItemIndex(), -1);
  // Both states last only as long as the dialog, so they must be off again once the click has been
  // handled.
  EXPECT_FALSE(C->IsCustomButtonUsed());
  EXPECT_FALSE(V->IsExecuting());

  // Ctrl+Enter in the field is the button too, from the entry the field shows.
  C->SetItemIndex(13);
  // Focus starts editing, which gives the view the edit window that receives the key below.
  C->SetFocus();
  ASSERT_TRUE(V->IsEditing());
  TColorDialogForm::TestDriver = [&](TColorDialogForm& F) {
    Started = F.edRed->GetText() + "," + F.edGreen->GetText() + "," + F.edBlue->GetText();
    F.btCancel->Click();
  };
  // A WM_KEYDOWN message does not say whether Ctrl is held, so the key is really pressed and its
  // messages pumped before Enter is sent. It is released afterwards so that it does not affect
  // later input.
  pt::KeyDown(VK_CONTROL);
  pt::PumpMessages();
  SendMessage(V->GetWindow(), WM_KEYDOWN, VK_RETURN, 0);
  pt::KeyUp(VK_CONTROL);
  pt::PumpMessages();
  EXPECT_EQ(Started, "255,0,255") << "fuchsia";
  EXPECT_EQ(C->GetItemIndex(), 13) << "cancelled: the colour stays";

  // With OnClick of its own the application decides; no dialog.
  bool Clicked = false, Shown = false;
  // With a handler assigned, the click goes to it in place of the dialog. The driver here just
  // records whether the dialog appeared.
  C->OnClick = [&](TObject*) { Clicked = true; };
  TColorDialogForm::TestDriver = [&](TColorDialogForm&) { Shown = true; };
  V->CustomButtonClick();
  EXPECT_TRUE(Clicked);
  EXPECT_FALSE(Shown);
  EXPECT_FALSE(C->IsCustomButtonUsed());
}

TEST_F(ExtComboTest, TheFontListHoldsTheFamiliesSortedWithTheirTrueTypeMark) {
  TkdBarFontNameCombo F(Form.get());
  TStrings* Items = F.GetItems();
  // The loop below compares neighbours, so a list with one entry or none would pass it without
  // checking anything.
  ASSERT_GT(Items->GetCount(), 3);
  for (int32_t I = 1; I < Items->GetCount(); ++I)
    EXPECT_LT(AnsiCompareText(Items->Get(I - 1), Items->Get(I)), 0) << "sorted, each once: " << Items->Get(I);
  // This test needs the Liberation fonts installed on the machine that runs it; the assertion
  // stops it here if they are missing.
  const int32_t Mono = Items->IndexOf("Liberation Mono");
  ASSERT_GE(Mono, 0);
  EXPECT_TRUE(F.IsTrueType(Mono));
  EXPECT_GE(Items->IndexOf("Courier New"), 0) << "the classic names too";
  EXPECT_EQ(F.GetDropDownCount(), 12);
  EXPECT_EQ(F.GetWidth(), 160);
  EXPECT_TRUE(F.GetSorted());
  TkdBarCombo Plain(Form.get());
  Plain.GetItems()->Add("Liberation Mono");
  // The extra width is the glyph plus 1 pixel, measured against a plain combo holding the same
  // name.
  EXPECT_EQ(F.GetItemWidth(Mono), Plain.GetItemWidth(0) + TrueTypeFontGlyph()->GetWidth() + 1);

  // A TrueType row: the glyph at the left, the name 2 pixels after it.
  Canvas Img(160, 18, RGB(1, 2, 3));
  F.DrawItem(Mono, RECT{0, 0, 160, 18}, TOwnerDrawState(), Img.dc(), false);
  const COLORREF Back = GetSysColor(COLOR_WINDOW);
  // Counts the pixels in the glyph's columns that differ from the row's background. A lower bound
  // is enough to show that something was drawn, without tying the test to the exact picture.
  int Ink = 0;
  for (int Y = 0; Y < 18; ++Y)
    for (int X = 0; X < TrueTypeFontGlyph()->GetWidth(); ++X) Ink += Img.At(X, Y) != Back;
  EXPECT_GT(Ink, 10) << "the glyph";
  EXPECT_EQ(Img.At(0, 17), Back) << "its transparent colour shows the row";
}

TEST_F(ExtComboTest, ATypedFontNameBecomesTheEntrysSpellingOrIsRefused) {
  auto* F = OnToolbar<TkdBarFontNameCombo>();
  // No view is editing yet, so this name is accepted although the list does not hold it.
  F->SetText("Not Installed Anywhere");
  EXPECT_EQ(F->GetText(), "Not Installed Anywhere") << "from code the text is taken as given";
  auto* V = ViewOf<TkdBarComboControl>(F);
  struct Case {
    const char* Name;
    const char* Typed;
    const char* Text;
  } const Cases[] = {
      {"a beginning finds the family", "liberation m", "Liberation Mono"},
      {"a whole name in other letter case", "LIBERATION SERIF", "Liberation Serif"},
      {"a name that finds nothing leaves the text", "Qqqq", "Liberation Serif"},
  };
  // The cases share one combo. The last expects Liberation Serif because the case before it left
  // that text, so the order matters.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    F->SetFocus();
    ASSERT_TRUE(V->IsEditing());
    // The text goes straight into the edit window and Enter commits it. SendMessage returns after
    // the key has been handled, so the result can be checked at once.
    SetWindowText(V->GetWindow(), C.Typed);
    SendMessage(V->GetWindow(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(F->GetText(), C.Text);
  }
  // The refused name must leave the selected entry alone as well as the text.
  EXPECT_EQ(F->GetItemIndex(), F->GetItems()->IndexOf("Liberation Serif"));
}

TEST_F(ExtComboTest, TheFontComboClickOpensTheFontDialogFromItsText) {
  TkdBarFontNameCombo F(Form.get());
  F.SetText("Liberation Sans");
  std::string Started;
  // The name is typed in lower case, so the last check also shows that the combo ends up with the
  // family's own spelling.
  TFontDialogForm::TestDriver = [&](TFontDialogForm& D) {
    Started = D.edName->GetText();
    D.edName->SetText("liberation serif");
    D.btOk->Click();
  };
  F.Click();
  EXPECT_EQ(Started, "Liberation Sans");
  EXPECT_EQ(F.GetText(), "Liberation Serif");
}

// Their lists float apart from the toolbar that edits them: a row clicked with the real
// mouse is chosen, not taken for a click outside the bars.
TEST_F(ExtComboTest, TheFontAndImageCombosListsAreUsedWithTheMouse) {
  // Each case makes its combo when its turn comes, since both use the same item name.
  const struct {
    const char* Name;
    std::function<TkdBarCustomCombo*()> Make;
  } Cases[] = {
      {"font name", [&] { return OnToolbar<TkdBarFontNameCombo>(); }},
      {"image",
       [&] {
         auto* C = OnToolbar<TkdBarImageCombo>();
         C->GetItems()->SetText("one\ntwo\nthree\n");
         return C;
       }},
  };
  for (const auto& T : Cases) {
    SCOPED_TRACE(T.Name);
    TkdBarCustomCombo* C = T.Make();
    auto* V = ViewOf<TkdBarComboControl>(C);
    ASSERT_NE(V, nullptr);
    klv::bars::testutil::ClickOnScreen(klv::bars::testutil::DropButtonOnScreen(V));
    ASSERT_TRUE(V->GetDroppedDown());
    TkdBarDropDownListBox* L = C->GetListBox();
    // The row's rectangle is relative to the list box, so a point 3 pixels inside its left edge is
    // converted to screen coordinates for the real mouse click.
    const TRect Row = L->ItemRect(1);
    POINT OnRow{Row.left + 3, (Row.top + Row.bottom) / 2};
    ClientToScreen(L->GetHandle(), &OnRow);
    klv::bars::testutil::ClickOnScreen(OnRow);
    EXPECT_EQ(C->GetItemIndex(), 1);
    EXPECT_EQ(C->GetText(), C->GetItems()->Get(1));
    EXPECT_FALSE(V->GetDroppedDown());
    // Clears up for the next case: the last bar is hidden and the combo deleted before another one
    // called Combo is made for the same form.
    Manager->Bars()->GetItem(Manager->Bars()->Count() - 1)->SetVisible(false);
    delete C;
  }
}

TEST_F(ExtComboTest, TheImageCombosIndexesRowsAndImages) {
  TkdBarImageCombo C(Form.get());
  C.GetItems()->Add("one");
  C.GetItems()->Add("two");
  C.GetItems()->Add("three");
  EXPECT_EQ(C.ReadImageIndexes(), (std::vector<int32_t>{-1, -1, -1})) << "object 0 is no image";
  // Indexes are kept in the entry's object plus 1, so 4 is stored as 5 and 0 as 1. The third
  // entry's object stays 0 and still reads as -1.
  C.WriteImageIndexes({4, 0});
  EXPECT_EQ(C.ReadImageIndexes(), (std::vector<int32_t>{4, 0, -1})) << "a short list fills from the first";
  C.WriteImageIndexes({1, 2, 3, 9, 9});
  EXPECT_EQ(C.ReadImageIndexes(), (std::vector<int32_t>{1, 2, 3})) << "extra values are left";
  // An index past the three entries reads as no image.
  EXPECT_EQ(C.GetImageIndexes(7), -1);

  auto* Images = new TImageList(Form.get());
  Images->SetWidth(20);
  Images->SetHeight(24);
  TBitmap Picture;
  // A picture 80 wide cut into images 20 wide gives four images, so the index 1 that the first
  // entry now holds exists.
  Picture.SetSize(80, 24);
  Picture.GetCanvas()->GetBrush()->SetColor(static_cast<TColor>(0x00C000));
  Picture.GetCanvas()->FillRect(Rect(0, 0, 80, 24));
  Images->Add(&Picture, nullptr);
  C.SetImageList(Images);
  int32_t Height = 0;
  C.MeasureItem(0, Height);
  EXPECT_EQ(Height, 26) << "the image's height + 2";
  C.SetShowText(false);
  // Without text the width is the image's 20 pixels plus 2.
  EXPECT_EQ(C.GetItemWidth(0), 22);

  Canvas Img(60, 28, RGB(1, 2, 3));
  C.DrawItem(0, RECT{0, 0, 60, 28}, TOwnerDrawState(), Img.dc(), false);
  // An image 20 wide centred in a row of 60 covers about 20 to 40, so x = 30 falls on it and x = 5
  // on the bare row.
  EXPECT_EQ(Img.At(30, 14), 0x00C000u) << "image 1, centred without text";
  EXPECT_EQ(Img.At(5, 14), GetSysColor(COLOR_WINDOW));

  // The list is freed while the combo is still alive, so the combo has to drop its pointer or it
  // would draw from freed memory.
  delete Images;
  EXPECT_EQ(C.GetImageList(), nullptr) << "a freed image list leaves the combo";
}

TEST_F(ExtComboTest, TheImageSelectionDialogPlacesItsPartsAndTakesTheRow) {
  TkdBarImageCombo C(Form.get());
  for (const char* S : {"a", "b", "c", "d"}) C.GetItems()->Add(S);
  C.SetItemIndex(1);
  // The cases run in order on one combo: OK moves it from entry 1 to 3, Cancel must leave that 3,
  // and the double click then moves it to 2.
  struct Case {
    const char* Name;
    std::function<void(TkdBarImageComboSelectForm&)> Drive;
    int32_t ItemIndex;
  } const Cases[] = {
      {"OK takes the row",
       [](TkdBarImageComboSelectForm& F) {
         EXPECT_EQ(F.lbItems->GetItemIndex(), 1) << "starts at the combo's entry";
         F.lbItems->SetItemIndex(3);
         F.btOk->Click();
       },
       3},
      {"Cancel keeps the entry",
       [](TkdBarImageComboSelectForm& F) {
         F.lbItems->SetItemIndex(0);
         F.btCancel->Click();
       },
       3},
      {"a double click closes with OK",
       [](TkdBarImageComboSelectForm& F) {
         F.lbItems->SetItemIndex(2);
         F.lbItems->OnDblClick(F.lbItems);
       },
       2},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    // The driver refers to the current case, so it is replaced on each turn of the loop before
    // Click opens the dialog again.
    TkdBarImageComboSelectForm::TestDriver = [&](TkdBarImageComboSelectForm& F) {
      EXPECT_EQ(F.GetCaption(), "Select item");
      // The list's top margin serves as the unit for the other gaps, so the layout is checked
      // without fixed pixel numbers.
      const int32_t G = F.lbItems->GetTop();
      EXPECT_EQ(F.lbItems->GetLeft(), G);
      EXPECT_EQ(F.btOk->GetTop(), G);
      EXPECT_EQ(F.btOk->GetLeft() + F.btOk->GetWidth() + G, F.GetClientWidth()) << "OK at the right edge";
      EXPECT_EQ(F.btCancel->GetTop(), F.btOk->GetTop() + F.btOk->GetHeight() + G) << "Cancel g below";
      EXPECT_GE(F.lbItems->GetHeight(), 2 * F.btOk->GetHeight() + G);
      K.Drive(F);
    };
    C.Click();
    EXPECT_EQ(C.GetItemIndex(), K.ItemIndex);
  }
}

}  // namespace

// The colour and font dialogs: what their forms start from, what OK takes and what it
// refuses, driven through the forms' test drivers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Graphics.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"

using namespace klv::classlib::testutil;

namespace {

// Checks the colour and font dialogs through the forms they show. Most tests set a form class's
// static TestDriver, which runs in place of the modal loop: it fills boxes, clicks buttons or sets
// the modal result, and the test then compares what Execute returned with what the dialog holds.
// Two tests are about keyboard focus and so run the real modal loop, with an IdleScript doing the
// clicking and typing. The fixture answers message boxes and keeps their text in gRefusal; a loop
// that compares this text clears it for each case, or a refusal from the case before would still
// be there.
std::string gRefusal;

class ChooseDialogTest : public ControlTest {
 protected:
  void SetUp() override {
    gRefusal.clear();
    // A refusal shows a message box, which would otherwise wait for a person. The answer keeps the
    // text for the test to compare and returns IDOK at once.
    pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      gRefusal = Text;
      return IDOK;
    });
  }
  void TearDown() override {
    // The drivers are static and some capture a test's locals by reference. Left set, one would
    // run in place of the modal loop in a later test, after those locals are gone.
    TColorDialogForm::TestDriver = nullptr;
    TFontDialogForm::TestDriver = nullptr;
    ControlTest::TearDown();
  }
};

TEST_F(ChooseDialogTest, TheColourFormShowsPartsAndTakesABasicColourClicked) {
  TColorDialogForm F(nullptr);
  F.SetColor(clBtnFace);
  const COLORREF Face = ColorToRGB(clBtnFace);
  EXPECT_EQ(F.edRed->GetText(), std::to_string(GetRValue(Face))) << "a system colour is shown as its RGB parts";
  EXPECT_EQ(F.edBlue->GetText(), std::to_string(GetBValue(Face)));
  EXPECT_EQ(F.BasicIndexAt(-1, 0), -1);
  // Six rows of 20 pixels end at 119, so 120 is the first Y outside the grid.
  EXPECT_EQ(F.BasicIndexAt(0, 6 * TColorDialogForm::kCellSize), -1) << "below the last row";
  // Column 4 of row 1: the standard palette's blue.
  const int32_t X = 4 * TColorDialogForm::kCellSize + 5, Y = TColorDialogForm::kCellSize + 5;
  // X is 85 and Y is 25, which gives column 85 / 20 = 4 and row 25 / 20 = 1, so the index is 1 * 8
  // + 4 = 12.
  ASSERT_EQ(F.BasicIndexAt(X, Y), 12);
  // The handler is called directly, so the form needs no window on screen. The click writes the
  // parts, and GetColor below reads them back.
  F.pbBasic->OnMouseDown(F.pbBasic, mbLeft, TShiftState(), X, Y);
  COLORREF C = 0;
  ASSERT_TRUE(F.GetColor(C));
  // A COLORREF is 00BBGGRR: FF in the high part is full blue, not red.
  EXPECT_EQ(C, 0xFF0000u);
}

// Each case starts from clTeal and runs its driver inside Execute. A case that expects False also
// expects clTeal back, which shows that Execute writes the colour only after an accepted OK.
TEST_F(ChooseDialogTest, TheColourDialogTakesTheColourOnOkOnly) {
  struct Case {
    const char* Name;
    std::function<void(TColorDialogForm&)> Drive;
    bool Chosen;
    TColor Expect;
    const char* Refusal;
  };
  const Case Cases[] = {
      {"OK takes the parts",
       [](TColorDialogForm& F) {
         F.edRed->SetText("18");
         F.edGreen->SetText("52");
         F.edBlue->SetText("86");
         F.btOk->Click();
       },
       true, static_cast<TColor>(RGB(18, 52, 86)), ""},
      {"Cancel keeps the colour",
       [](TColorDialogForm& F) {
         F.edRed->SetText("1");
         F.btCancel->Click();
       },
       false, clTeal, ""},
      {"a part beyond 255 is refused and the form stays",
       [](TColorDialogForm& F) {
         F.edGreen->SetText("300");
         // Accept is called directly first, to see both its False and the modal result still at
         // mrNone. The corrected green of 30 then passes, and the text of the first refusal stays
         // in gRefusal for the comparison after Execute.
         EXPECT_FALSE(F.Accept());
         EXPECT_EQ(F.GetModalResult(), mrNone);
         F.edGreen->SetText("30");
         F.btOk->Click();
       },
       true, static_cast<TColor>(RGB(0, 30, 0x80)), "The value must be a number from 0 to 255."},
      {"a part that is no number is refused",
       [](TColorDialogForm& F) {
         // The minus sign fails the digits-only test. The driver ends without another try, so the
         // modal result is not mrOk and Execute answers False.
         F.edBlue->SetText("-1");
         F.btOk->Click();
       },
       false, clTeal, "The value must be a number from 0 to 255."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    gRefusal.clear();
    TColorDialog D(nullptr);
    D.SetColor(clTeal);
    TColorDialogForm::TestDriver = C.Drive;
    EXPECT_EQ(D.Execute(), C.Chosen);
    EXPECT_EQ(D.GetColor(), C.Expect);
    EXPECT_EQ(gRefusal, C.Refusal);
  }
}

// The colour dialog is mostly opened from another modal dialog (a colour panel clicked):
// it must own the keyboard then, whatever held the focus in the dialog under it.
TEST_F(ChooseDialogTest, TheColourDialogOverAModalDialogTakesTypedKeys) {
  auto Main = PlainForm(400, 300);
  Main->Show();
  TOwned<TForm> Outer(new TForm(nullptr));
  Outer->SetBorderStyle(bsDialog);
  Outer->SetBounds(100, 80, 300, 160);
  auto* Box = new TEdit(Outer.get());
  Box->SetParent(Outer.get());
  Box->SetBounds(10, 10, 120, 22);
  auto* Panel = new TPanel(Outer.get());
  Panel->SetParent(Outer.get());
  Panel->SetBounds(10, 50, 80, 24);
  TColorDialog D(nullptr);
  D.SetColor(clBlack);
  D.SetOptions(TColorDialogOptions{cdFullOpen});
  bool Chosen = false;
  // Execute runs a second modal loop inside the outer form's click handler, so the handler does
  // not return until the colour dialog has closed.
  Panel->OnClick = [&](TObject*) { Chosen = D.Execute(); };
  TColorDialogForm* Form = nullptr;
  bool FocusInside = false;
  // The steps depend on their order: the edit box takes the focus first, the panel click opens the
  // colour dialog, and the next two steps run while that dialog is open. The last step closes the
  // outer form, without which its ShowModal would not return.
  IdleScript Script({[&] { Click(Box, 5, 5); }, [&] { Click(Panel, 5, 5); },
                     [&] {
                       Form = dynamic_cast<TColorDialogForm*>(Screen->GetActiveForm());
                       HWND F = GetFocus();
                       // The focus counts as inside when it is on the form's own window or on a
                       // window below it.
                       FocusInside = Form && F && (F == Form->Handle() || IsChild(Form->Handle(), F));
                       if (!Form) return;
                       Click(Form->edRed, 5, 5);
                       // Selects the whole text so that the typed 12 replaces the 0 that black put
                       // there.
                       SendMessage(Form->edRed->Handle(), EM_SETSEL, 0, -1);
                       pt::TypeText("12");
                     },
                     [&] { pt::KeyPress(VK_RETURN); }, [&] { Outer->SetModalResult(mrOk); }});
  EXPECT_EQ(Outer->ShowModal(), mrOk);
  // The form was a local of Execute and is gone by now, so the pointer is compared with null and
  // not followed.
  ASSERT_NE(Form, nullptr);
  EXPECT_TRUE(FocusInside);
  EXPECT_TRUE(Chosen);
  EXPECT_EQ(D.GetColor(), static_cast<TColor>(RGB(12, 0, 0)));
}

// The define button disables itself once pressed: the keyboard must not stay with it.
TEST_F(ChooseDialogTest, DefiningCustomColoursHandsTheKeysToRed) {
  auto Main = PlainForm(400, 300);
  Main->Show();
  TColorDialog D(nullptr);
  D.SetColor(clBlack);
  TColorDialogForm* Form = nullptr;
  bool RedFocused = false;
  // No driver is set, so Execute shows the form modally. The first step presses the define button,
  // the second looks at where the focus went and types, and Enter then reaches the default OK
  // button.
  IdleScript Script({[&] {
                       Form = dynamic_cast<TColorDialogForm*>(Screen->GetActiveForm());
                       if (Form) Click(Form->btDefine, 5, 5);
                     },
                     [&] {
                       RedFocused = Form && GetFocus() == Form->edRed->Handle();
                       if (!Form) return;
                       SendMessage(Form->edRed->Handle(), EM_SETSEL, 0, -1);
                       pt::TypeText("34");
                     },
                     [&] { pt::KeyPress(VK_RETURN); }});
  EXPECT_TRUE(D.Execute());
  EXPECT_TRUE(RedFocused);
  EXPECT_EQ(D.GetColor(), static_cast<TColor>(RGB(34, 0, 0)));
}

// Full and DefineEnabled are the state Execute sets up from the options; FullAfterDefine is the
// state after a click on the define button. With both options given, prevention wins.
TEST_F(ChooseDialogTest, TheColorDialogOpensFullyOnlyWhenAskedAndNotWhenPrevented) {
  struct TCase {
    const char* Name;
    TColorDialogOptions Options;
    bool Full, DefineEnabled, FullAfterDefine;
  } const Cases[] = {
      {"Compact", {}, false, true, true},
      {"FullOpen", {cdFullOpen}, true, false, true},
      {"Prevented", {cdPreventFullOpen}, false, false, false},
      {"PreventWins", {cdFullOpen, cdPreventFullOpen}, false, false, false},
  };
  for (const TCase& C : Cases) {
    TColorDialog D(nullptr);
    D.SetOptions(C.Options);
    TColorDialogForm::TestDriver = [&](TColorDialogForm& F) {
      EXPECT_EQ(F.GetFullOpen(), C.Full) << C.Name;
      EXPECT_EQ(F.edRed->GetVisible(), C.Full) << C.Name;
      EXPECT_EQ(F.btAddCustom->GetVisible(), C.Full) << C.Name;
      EXPECT_EQ(F.btDefine->GetEnabled(), C.DefineEnabled) << C.Name;
      const int32_t Compact = F.GetClientWidth();
      F.btDefine->Click();
      EXPECT_EQ(F.GetFullOpen(), C.FullAfterDefine) << C.Name;
      // Only the Compact case changes width here: the client area grows from 180 to 300 pixels.
      if (C.FullAfterDefine && !C.Full) EXPECT_GT(F.GetClientWidth(), Compact) << C.Name;
      F.SetModalResult(mrCancel);
    };
    EXPECT_FALSE(D.Execute()) << C.Name;
  }
}

// Follows the custom colours from the dialog's "ColorA=..." strings into the form's array and
// back. ColorB is left out on purpose, and ColorC and ColorD fail on their characters and their
// length.
TEST_F(ChooseDialogTest, CustomColorsComeInGoOutOnOkAndAddFillsTheNextSlot) {
  TColorDialog D(nullptr);
  D.SetOptions(TColorDialogOptions{cdFullOpen});
  D.GetCustomColors()->Add("ColorA=0000FF");
  D.GetCustomColors()->Add("ColorC=nonsense");
  D.GetCustomColors()->Add("ColorD=1234567");
  TColorDialogForm::TestDriver = [](TColorDialogForm& F) {
    EXPECT_EQ(F.CustomColors[0], COLORREF(0x0000FF));
    EXPECT_EQ(F.CustomColors[1], COLORREF(0xFFFFFF)) << "missing: white";
    EXPECT_EQ(F.CustomColors[2], COLORREF(0xFFFFFF)) << "unreadable: white";
    EXPECT_EQ(F.CustomColors[3], COLORREF(0xFFFFFF)) << "too long: white";
    // A click on the first custom colour takes it and makes its slot the current one.
    const int32_t Cell = TColorDialogForm::kCellSize;
    // The point (23, 23) is in column 1 of row 1, so the index is 8 + 1 = 9.
    EXPECT_EQ(F.CustomIndexAt(Cell + 3, Cell + 3), 9);
    EXPECT_EQ(F.CustomIndexAt(-1, 3), -1);
    EXPECT_EQ(F.CustomIndexAt(3, 2 * Cell), -1) << "below the second row";
    // SelectCustom moves the current slot but leaves the parts alone, so the three boxes are
    // filled by hand before the add.
    F.SelectCustom(1);
    F.edRed->SetText("18");
    F.edGreen->SetText("52");
    F.edBlue->SetText("86");
    F.btAddCustom->Click();
    EXPECT_EQ(F.CustomColors[1], RGB(18, 52, 86));
    EXPECT_EQ(F.GetCustomIndex(), 2);
    F.edBlue->SetText("x");
    // With a blue part of "x" there is no colour to store, so neither the slot's colour nor the
    // current index moves.
    EXPECT_FALSE(F.AddCustomColor());
    EXPECT_EQ(F.GetCustomIndex(), 2);
    F.SelectCustom(15);
    F.edBlue->SetText("0");
    ASSERT_TRUE(F.AddCustomColor());
    EXPECT_EQ(F.GetCustomIndex(), 0) << "after the last slot comes the first";
    F.SetModalResult(mrOk);
  };
  ASSERT_TRUE(D.Execute());
  // The dialog's colour is what the parts hold at OK, here with blue set to 0, and not the colour
  // first stored in slot 1.
  EXPECT_EQ(D.GetColor(), static_cast<TColor>(RGB(18, 52, 0)));
  TStrings* Out = D.GetCustomColors();
  EXPECT_EQ(Out->GetValues("ColorA"), "0000FF");
  // 18, 52 and 86 are 12, 34 and 56 in hexadecimal, written blue first.
  EXPECT_EQ(Out->GetValues("ColorB"), "563412");
  // All sixteen slots are written back, so the unreadable entry has become the white that the form
  // used for it.
  EXPECT_EQ(Out->GetValues("ColorC"), "FFFFFF");
  EXPECT_EQ(Out->GetValues("ColorP"), "003412");

  // Cancelled: the custom colours stay as they were.
  TColorDialogForm::TestDriver = [](TColorDialogForm& F) {
    // Changes the form's own array, which Execute copies back only after OK.
    F.CustomColors[0] = 0;
    F.SetModalResult(mrCancel);
  };
  EXPECT_FALSE(D.Execute());
  EXPECT_EQ(D.GetCustomColors()->GetValues("ColorA"), "0000FF");
}

TEST_F(ChooseDialogTest, TheFontDialogStartsFromTheFontAndTakesTheListsSpelling) {
  TFontDialog D(nullptr);
  D.GetFont()->SetName("Courier New");
  D.GetFont()->SetSize(10);
  TFontDialogForm::TestDriver = [](TFontDialogForm& F) {
    EXPECT_EQ(F.edName->GetText(), "Courier New");
    EXPECT_EQ(F.edSize->GetText(), "10");
    EXPECT_EQ(F.lbNames->GetItemIndex(), F.lbNames->GetItems()->IndexOf("Courier New"));
    F.edName->SetText("liberation m");
    // Stops the driver when nothing is selected, because the next line uses the index to fetch an
    // item.
    ASSERT_GE(F.lbNames->GetItemIndex(), 0) << "typing selects the first family beginning with it";
    EXPECT_EQ(F.lbNames->GetItems()->Get(F.lbNames->GetItemIndex()), "Liberation Mono");
    // The full name in lower case is accepted, and the font then gets the list's spelling,
    // "Liberation Mono".
    F.edName->SetText("liberation mono");
    F.lbSizes->SetItemIndex(F.lbSizes->GetItems()->IndexOf("14"));
    // Calls the list's click handler as a user's click would, so that the chosen 14 reaches the
    // form.
    F.lbSizes->OnClick(F.lbSizes);
    F.cbBold->SetChecked(true);
    F.btOk->Click();
  };
  ASSERT_TRUE(D.Execute());
  EXPECT_EQ(D.GetFont()->GetName(), "Liberation Mono");
  EXPECT_EQ(D.GetFont()->GetSize(), 14);
  EXPECT_TRUE(D.GetFont()->GetStyle().Contains(fsBold));
  EXPECT_FALSE(D.GetFont()->GetStyle().Contains(fsItalic));
}

// Two rows give a bad name with a good size, three keep the name Arial and give a bad size. 0 and
// 1639 lie just outside the range of 1 to 1638.
TEST_F(ChooseDialogTest, TheFontDialogRefusesUnknownNamesAndSizes) {
  struct Case {
    const char* Name;
    const char* FontName;
    const char* Size;
    const char* Refusal;
  } const Cases[] = {
      {"no such family", "No Such Family Anywhere", "10", "There is no font with that name."},
      {"a beginning is no name", "Liberation", "10", "There is no font with that name."},
      {"size 0", "Arial", "0", "Size must be between 1 and 1638."},
      {"size beyond 1638", "Arial", "1639", "Size must be between 1 and 1638."},
      {"size with letters", "Arial", "12pt", "Size must be between 1 and 1638."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    gRefusal.clear();
    TFontDialog D(nullptr);
    D.GetFont()->SetName("Arial");
    D.GetFont()->SetSize(9);
    TFontDialogForm::TestDriver = [&](TFontDialogForm& F) {
      F.edName->SetText(C.FontName);
      F.edSize->SetText(C.Size);
      F.btOk->Click();
      EXPECT_EQ(F.GetModalResult(), mrNone) << "the form stays open";
    };
    EXPECT_FALSE(D.Execute());
    // Compares only the beginning, so the message may go on after this sentence. When gRefusal is
    // shorter, substr returns what there is and the comparison fails normally.
    EXPECT_EQ(gRefusal.substr(0, std::string(C.Refusal).size()), C.Refusal);
    EXPECT_EQ(D.GetFont()->GetName(), "Arial") << "the font is untouched";
    EXPECT_EQ(D.GetFont()->GetSize(), 9);
  }
}

}  // namespace

// The date combo: its text rule, range, start date, day names, "+"/"-" steps and the
// calendar's choice.
#include "bars/kdBarExtDateCombo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bars/kdBarCustTestUtil.h"
#include "bars/kdBarExtDateWindow.h"
#include "bars/kdBarExtItems.h"
#include "classlib/StdCtrls.h"
#include "bars/kdBarManager.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/win32.h"

namespace {

// Today is Tuesday 15 March 2005 for the whole fixture.
class DateComboTest : public ::testing::Test {
 protected:
  // The 0.4 makes the time 09:36, so the comparisons with whole dates hold only if today's date is
  // taken without the time of day.
  void SetUp() override { SetTestNow(EncodeDate(2005, 3, 15) + 0.4); }
  void TearDown() override {
    ClearTestNow();
    // The expected texts are in Russian order with Russian day names, so a test that switches the
    // locale must not pass its own on to the next.
    SetThreadLocale(LOCALE_RUSSIAN);
  }
  // A combo as a form would have it once made: with its day names.
  static std::unique_ptr<TkdBarDateCombo> Made() {
    auto C = std::make_unique<TkdBarDateCombo>(nullptr);
    // A detour: a new combo is already at bdsToday, and SetDateOnStart ignores an unchanged value.
    // Going to bdsCustom and back rewrites the text, now with its day name.
    C->SetDateOnStart(bdsCustom);
    C->SetDateOnStart(bdsToday);
    return C;
  }
};

TEST_F(DateComboTest, StartsOnTodayAndAddsTheDayNameOnceReformatted) {
  TkdBarDateCombo C(nullptr);
  // The constructor writes the text before it turns the day name on, which is why the flag below
  // is already true while the text lacks the name.
  EXPECT_EQ(C.GetText(), "15.03.2005") << "made at run time: no day name yet";
  EXPECT_EQ(C.GetDateOnStart(), bdsToday) << "the combo's own text is not a chosen date";
  EXPECT_FALSE(C.IsTextStored());
  EXPECT_TRUE(C.GetShowDayText());
  // Off and on again, because setting the flag to the value it has does nothing. The second call
  // parses "15.03.2005" and writes it back with the day name.
  C.SetShowDayText(false);
  C.SetShowDayText(true);
  EXPECT_EQ(C.GetText(), Cp1251("Вт 15.03.2005"));
  EXPECT_EQ(C.GetDateOnStart(), bdsToday);
  C.SetDateOnStart(bdsNullDate);
  EXPECT_EQ(C.GetText(), "");
  EXPECT_EQ(C.GetDate(), kNullDate);
}

// Each row goes through the same path in SetText: parse, clamp, format. "soon" parses to the null
// date, -700000; with a range that is below the minimum and becomes 01.01.2005, and with an upper
// bound alone it stays no date.
TEST_F(DateComboTest, EveryTextIsParsedClampedAndWrittenAgain) {
  struct Case {
    const char* Name;
    TDateTime Min, Max;
    std::string Text, Expected;
  } const Cases[] = {
      {"a plain date gets its day name", 0, 0, "31.12.2005", Cp1251("Сб 31.12.2005")},
      {"a day name typed is replaced", 0, 0, "xx 1.1.2006", Cp1251("Вс 01.01.2006")},
      {"letters give no date", 0, 0, "soon", ""},
      {"letters in a range give its start", EncodeDate(2005, 1, 1), EncodeDate(2005, 12, 31), "soon",
       Cp1251("Сб 01.01.2005")},
      {"after the range", EncodeDate(2005, 1, 1), EncodeDate(2005, 12, 31), "3.3.2007", Cp1251("Сб 31.12.2005")},
      {"only a lower bound", EncodeDate(2005, 1, 1), 0, "3.3.2007", Cp1251("Сб 03.03.2007")},
      {"only an upper bound keeps no date", 0, EncodeDate(2005, 12, 31), "", ""},
      {"only an upper bound lowers a later date", 0, EncodeDate(2005, 12, 31), "3.3.2007", Cp1251("Сб 31.12.2005")},
  };
  for (const Case& K : Cases) {
    auto C = Made();
    // The starting date, 15 March 2005, lies inside each range of the table, so setting the bounds
    // moves nothing and the result comes from SetText alone. A bound of 0 equals the initial value
    // and is ignored.
    C->SetMaxDate(K.Max);
    C->SetMinDate(K.Min);
    C->SetText(K.Text);
    EXPECT_EQ(C->GetText(), K.Expected) << K.Name;
    // Even a text that ends up empty counts as chosen from outside, so the combo leaves bdsToday.
    EXPECT_EQ(C->GetDateOnStart(), bdsCustom) << K.Name;
    EXPECT_TRUE(C->IsTextStored()) << K.Name;
    // These two lines check the round trip: parsing the stored text and formatting the result must
    // give the same text again, or repeated assignments would drift.
    EXPECT_EQ(C->TextToDate(C->GetText()), C->GetDate()) << K.Name;
    EXPECT_EQ(C->DateToText(C->GetDate()), C->GetText()) << K.Name << ": the text is a normal one";
  }
}

TEST_F(DateComboTest, BoundsOfZeroAreNoLimitAndNeverCrossEachOther) {
  auto C = Made();
  // The date is 15 March here, below the new bound, so the setter has to move it as well as store
  // the bound.
  C->SetMinDate(EncodeDate(2005, 4, 1));
  EXPECT_EQ(C->GetMinDate(), EncodeDate(2005, 4, 1)) << "a lower bound alone is kept";
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 4, 1)) << "the date moved into the range";
  C->SetMaxDate(EncodeDate(2005, 3, 1));
  EXPECT_EQ(C->GetMaxDate(), EncodeDate(2005, 4, 1)) << "an upper bound below the lower is raised to it";
  // Zero passes the crossing test untouched, although as a number it is below the lower bound.
  C->SetMaxDate(0);
  EXPECT_EQ(C->GetMaxDate(), 0) << "the upper limit can be lifted";
  C->SetMaxDate(EncodeDate(2005, 6, 30));
  // Both bounds now meet on 30 June, which also pulls the date up from 1 April.
  C->SetMinDate(EncodeDate(2005, 8, 1));
  EXPECT_EQ(C->GetMinDate(), EncodeDate(2005, 6, 30)) << "a lower bound above the upper is lowered to it";
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 6, 30));
  // The lower bound has to go first, or the empty text would be lifted to 30 June.
  C->SetMinDate(0);
  C->SetText("");
  // Day number 0 is 30.12.1899. A Clamp that took the minimum of 0 as a real bound would raise the
  // null date to that day.
  EXPECT_EQ(C->GetDate(), kNullDate) << "with only an upper bound Clear leaves no date, not 30.12.1899";
}

TEST_F(DateComboTest, LoadingAppliesTheStartDateWhateverTextWasStored) {
  struct Case {
    const char* Name;
    TkdBarDateOnStart Start;
    std::string Expected;
  } const Cases[] = {
      {"today", bdsToday, Cp1251("Вт 15.03.2005")},
      {"no date", bdsNullDate, ""},
      {"the stored date", bdsCustom, Cp1251("Вт 01.02.2005")},
  };
  for (const Case& K : Cases) {
    TkdBarDateCombo C(nullptr);
    // Puts the combo in the state of being read from a form, where SetText must not turn the start
    // choice into bdsCustom.
    C.BeginLoading();
    C.SetDateOnStart(K.Start);
    C.SetText("1.2.2005");
    // Applies the start choice over the text just stored. In the bdsCustom row the stored text is
    // kept and only written again with its day name.
    C.Loaded();
    EXPECT_EQ(C.GetText(), K.Expected) << K.Name;
    EXPECT_EQ(C.GetDateOnStart(), K.Start) << K.Name;
  }
}

TEST_F(DateComboTest, PlusAndMinusStepTheFieldsDateByADay) {
  struct Case {
    const char* Name;
    std::string Text;
    int32_t Days;
    std::string Expected;
  } const Cases[] = {
      {"plus over the end of a short february", Cp1251("Пн 28.02.2005"), 1, Cp1251("Вт 01.03.2005")},
      {"minus over the start of a leap march", "1.3.2004", -1, Cp1251("Вс 29.02.2004")},
      {"day and month count in this year", "31.12.", 1, Cp1251("Вс 01.01.2006")},
      {"no such day stays as typed", "31.2", 1, "31.2"},
      {"no date stays empty", "", -1, ""},
  };
  // The text is passed in as an argument, so the combo's own date plays no part. February 2005 has
  // 28 days and February 2004 has 29, and "31.12." takes its year from the test clock, giving 1
  // January 2006 after one step.
  auto C = Made();
  for (const Case& K : Cases) EXPECT_EQ(C->SteppedText(K.Text, K.Days), K.Expected) << K.Name;
  C->SetMaxDate(EncodeDate(2005, 3, 15));
  // SteppedText does not call Clamp, so it goes one day past the maximum; SetText would bring the
  // 16th back to the 15th.
  EXPECT_EQ(C->SteppedText(Cp1251("Вт 15.03.2005"), 1), Cp1251("Ср 16.03.2005"))
      << "the field is clamped only when committed";
}

TEST_F(DateComboTest, DroppingDownShowsTheDateOrTodayAndTheCalendarsChoiceBecomesTheDate) {
  auto C = Made();
  // An empty text makes DropDown fall back to today for both the month and the selection.
  C->SetText("");
  C->SetShowClearButton(false);
  C->DropDown(0, 0);
  TkdBarDateNavigator* N = C->Navigator();
  EXPECT_EQ(N->SelStart(), EncodeDate(2005, 3, 15)) << "no date: today is shown and selected";
  EXPECT_EQ(N->GetFirstDate(), EncodeDate(2005, 3, 1));
  EXPECT_FALSE(N->ShowClearButton);
  EXPECT_TRUE(N->ShowTodayButton);
  // Page Down moves the selection a month on, from 15 March to 15 April. The combo's date follows
  // only when Enter chooses it.
  N->KeyDown(VK_NEXT, false);
  EXPECT_TRUE(C->CheckKeyForDropDownWindow(VK_RETURN, {})) << "Enter goes to the open calendar";
  N->KeyDown(VK_RETURN, false);
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 4, 15));
  C->CloseUp();

  C->SetText("7.7.2003");
  // Dropping down again takes the date from the text, replacing the selection left from the first
  // time. N stays valid because the combo keeps one navigator for its whole life.
  C->DropDown(0, 0);
  EXPECT_EQ(N->SelStart(), EncodeDate(2003, 7, 7));
  N->PressClear();
  EXPECT_EQ(C->GetText(), "") << "Clear empties the text";
  N->PressToday();
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 3, 15));
}

TEST_F(DateComboTest, EnglishLocaleWritesItsOwnOrderAndDayNames) {
  // Set before the combo is made, since each write formats with the locale of that moment. The
  // month comes first here: 12/31 is 31 December.
  SetThreadLocale(0x0409);
  auto C = Made();
  C->SetText("12/31/2005");
  EXPECT_EQ(C->GetText(), "Sat 12/31/2005");
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 12, 31));
}

}  // namespace

namespace {

TEST(DateComboKind, IsAPublicKindShownByItsOwnView) {
  // No combo is made in this test, so the registration that the constructor would trigger is
  // called directly.
  ExtItemsInitialization();
  EXPECT_EQ(ItemKindViewClass(TkdBarDateCombo::StaticClass()), TkdBarDateComboControl::StaticClass());
  bool Public = false;
  for (int32_t I = 0; I < PublicItemKindCount(); ++I)
    Public = Public || PublicItemKind(I) == TkdBarDateCombo::StaticClass();
  EXPECT_TRUE(Public);
}

}  // namespace

namespace {

// Packs a client point as the mouse messages carry it, 16 bits a coordinate. The casts keep the
// low bits, so a negative -20 travels as 0xFFEC and can be read back as signed.
LPARAM At(POINT P) { return MAKELPARAM(static_cast<WORD>(P.x), static_cast<WORD>(P.y)); }

POINT Centre(const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; }

TEST_F(DateComboTest, ClicksInTheCalendarWindowChooseADayOrTheButtons) {
  auto C = Made();
  // A date other than the test's today, so that the later press on Today shows a real change.
  C->SetText("10.3.2005");
  C->DropDown(0, 0);
  // Creates the window if it has no handle yet; the messages below are sent straight to it.
  HWND W = C->GetDropDownWindow();
  ASSERT_NE(W, nullptr);
  TkdBarDateNavigator* N = C->Navigator();
  RECT R{};
  GetClientRect(W, &R);
  const SIZE Client{R.right, R.bottom};
  // Asserted first, because the points below are computed from the navigator's layout and would
  // miss their targets in a window of another size.
  ASSERT_EQ(Client.cx, N->NaturalClientSize(true).cx) << "the window takes the size of a whole month";
  ASSERT_EQ(Client.cy, N->NaturalClientSize(true).cy);

  // A day: pressed and released on it.
  const RECT G = N->DayGridRect();
  // One pixel inside the cell in column 2 of row 3, both counted from 0. If weeks start on Monday,
  // the cells begin at 28 February, and cell 3 * 7 + 2 = 23 is 23 March.
  const POINT Day{G.left + 2 * N->DayWidth + 1, G.top + 3 * N->RowHeight + 1};
  const TDateTime Expected = N->DateAtPoint(Day, Client);
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, At(Day));
  SendMessage(W, WM_LBUTTONUP, 0, At(Day));
  EXPECT_EQ(C->GetDate(), Expected);

  // Today: dragged off the button and back, then released on it.
  const POINT Today0 = Centre(N->TodayButtonRect(Client));
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, At(Today0));
  // Leaving the button while it is held must not cancel the press for good; the place of the
  // release decides.
  SendMessage(W, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{-20, -20}));
  SendMessage(W, WM_MOUSEMOVE, MK_LBUTTON, At(Today0));
  SendMessage(W, WM_LBUTTONUP, 0, At(Today0));
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 3, 15));

  // Clear released outside: nothing happens.
  const POINT Clear = Centre(N->ClearButtonRect(Client));
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, At(Clear));
  // Thirty pixels beyond the right edge, so the press on Clear ends off the button and the date
  // has to stay.
  SendMessage(W, WM_LBUTTONUP, 0, At(POINT{Client.cx + 30, 5}));
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 3, 15));
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, At(Clear));
  SendMessage(W, WM_LBUTTONUP, 0, At(Clear));
  // Empty because this combo has no lower bound; with one, Clear would give that bound.
  EXPECT_EQ(C->GetText(), "");

  // The right arrow shows the next month; the selection stays.
  C->SetText("10.3.2005");
  // Clear has emptied the combo, so the date set again above is taken over by a new drop before
  // the arrow is tried.
  C->DropDown(0, 0);
  const POINT Right = Centre(N->RightArrowRect(Client));
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, At(Right));
  SendMessage(W, WM_LBUTTONUP, 0, At(Right));
  // Paging moves just the month shown. NavigatorDateChosen does not run, so the combo keeps 10
  // March.
  EXPECT_EQ(N->GetFirstDate(), EncodeDate(2005, 4, 1));
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 3, 10));
  C->CloseUp();
}

}  // namespace

namespace {

// A combo on a form with a bar manager, for what needs real windows: toolbars, the field and the
// modal dialog.
class DateDialogTest : public klv::bars::testutil::BarTest {
 protected:
  void SetUp() override {
    // Goes first, as Form and Manager are used right below.
    BarTest::SetUp();
    SetTestNow(EncodeDate(2005, 3, 15) + 0.4);
    // Owned by the form, so the fixture does not delete it.
    Combo = new TkdBarDateCombo(Form.get());
    Combo->SetBarManager(Manager);
    Combo->SetText("10.3.2005");
  }
  void TearDown() override {
    ClearTestNow();
    BarTest::TearDown();
  }
  // Opens the dialog as a click on the combo would and lets Act work on it. Act has to end the
  // dialog with OK or Cancel, since DoClick returns only after ShowModal does.
  void WithDialog(std::function<void(TkdBarDateDialog*)> Act) {
    klv::bars::testutil::AnswerModal<TkdBarDateDialog>([&] { Combo->DoClick(); }, std::move(Act));
  }
  TkdBarDateCombo* Combo = nullptr;
};

// The calendar floats apart from the toolbar that edits the combo: a click on one of its
// days with the real mouse is the combo's own, not a click outside the bars.
TEST_F(DateDialogTest, ADayClickedInTheDroppedCalendarBecomesTheDate) {
  Form->Show();
  OnDockedToolbar(Combo, "Dates");
  auto* V = dynamic_cast<TkdBarDateComboControl*>(Combo->GetLink(0)->GetControl());
  ASSERT_NE(V, nullptr);
  klv::bars::testutil::ClickOnScreen(klv::bars::testutil::DropButtonOnScreen(V));
  ASSERT_TRUE(V->GetDroppedDown());
  HWND W = Combo->GetDropDownWindow();
  TkdBarDateNavigator* N = Combo->Navigator();
  RECT R{};
  GetClientRect(W, &R);
  const RECT G = N->DayGridRect();
  POINT Day{G.left + 2 * N->DayWidth + 1, G.top + 3 * N->RowHeight + 1};
  const TDateTime Expected = N->DateAtPoint(Day, SIZE{R.right, R.bottom});
  // Guards the test itself: if the clicked day were the starting date, an ignored click would pass
  // too.
  ASSERT_NE(Expected, EncodeDate(2005, 3, 10));
  // Converts Day in place, so the expected date had to be worked out before this, from the client
  // coordinates.
  ClientToScreen(W, &Day);
  klv::bars::testutil::ClickOnScreen(Day);
  EXPECT_EQ(Combo->GetDate(), Expected);
  // The choice also closes the field that dropped the calendar, through SetDroppedDown in
  // NavigatorDateChosen.
  EXPECT_FALSE(V->GetDroppedDown());
}

TEST_F(DateDialogTest, TheFieldAndTheCalendarFollowEachOtherAndOKTakesTheField) {
  // Filled in while the dialog is open and checked afterwards, because DoClick frees the dialog
  // before it returns.
  std::string Caption, Start;
  TDateTime Typed = 0, HalfTyped = 0, Cleared = 0, Todays = 0;
  WithDialog([&](TkdBarDateDialog* D) {
    Caption = D->GetCaption();
    Start = D->Edit->GetText();
    // Changing the text runs EditChange, which moves the calendar's selection. "31.2" below is
    // neither empty nor a date, so EditChange returns early and 1 April stays selected.
    D->Edit->SetText("1.4.2005");
    Typed = D->Navigator()->SelStart();
    D->Edit->SetText("31.2");
    HalfTyped = D->Navigator()->SelStart();
    // An empty field is the one text without a date that EditChange lets through, so field and
    // calendar are cleared together.
    D->BClear->Click();
    Cleared = D->Navigator()->SelStart();
    EXPECT_EQ(D->Edit->GetText(), "");
    D->BToday->Click();
    Todays = D->Navigator()->SelStart();
    EXPECT_EQ(D->Edit->GetText(), Cp1251("Вт 15.03.2005"));
    // The calendar is as wide as the field, the buttons' column beside it.
    EXPECT_EQ(D->Edit->GetWidth(), D->Calendar->GetWidth());
    EXPECT_GT(D->BOK->GetLeft(), D->Calendar->GetLeft() + D->Calendar->GetWidth());
    EXPECT_LE(D->BOK->GetLeft() + D->BOK->GetWidth(), D->GetClientWidth());
    // The last text before OK. The combo ends on 20 June because DoClick reads the field.
    D->Edit->SetText("20.6.2005");
    D->BOK->Click();
  });
  EXPECT_EQ(Caption, "Select the date");
  EXPECT_EQ(Start, Cp1251("Чт 10.03.2005"));
  EXPECT_EQ(Typed, EncodeDate(2005, 4, 1));
  EXPECT_EQ(HalfTyped, EncodeDate(2005, 4, 1)) << "a half-typed date leaves the calendar";
  EXPECT_EQ(Cleared, kNullDate);
  EXPECT_EQ(Todays, EncodeDate(2005, 3, 15));
  EXPECT_EQ(Combo->GetDate(), EncodeDate(2005, 6, 20));
}

TEST_F(DateDialogTest, CancelLeavesTheDateAndTheButtonsFollowTheCombo) {
  Combo->SetShowClearButton(false);
  // Each starts as the opposite of what is expected, so the checks fail if the dialog never
  // opened.
  bool HasToday = false, HasClear = true;
  WithDialog([&](TkdBarDateDialog* D) {
    HasToday = D->BToday != nullptr;
    HasClear = D->BClear != nullptr;
    D->Edit->SetText("20.6.2005");
    D->BCancel->Click();
  });
  EXPECT_TRUE(HasToday);
  EXPECT_FALSE(HasClear);
  EXPECT_EQ(Combo->GetDate(), EncodeDate(2005, 3, 10));
  // A combo with a click handler of its own, or a read-only one, opens no dialog.
  int Clicks = 0;
  Combo->OnClick = [&](TObject*) { ++Clicks; };
  // Called directly and not through WithDialog, since no dialog should open: DoClick returns as
  // soon as it sees the handler.
  Combo->DoClick();
  EXPECT_EQ(Clicks, 1);
}

}  // namespace

namespace {

TEST_F(DateComboTest, PressingTheTitleOpensTheMonthListAndReleasingOnAMonthShowsIt) {
  auto C = Made();
  C->SetText("10.3.2005");
  C->DropDown(0, 0);
  HWND W = C->GetDropDownWindow();
  TkdBarDateNavigatorWindow* Window = C->NavigatorWindow();
  TkdBarDateNavigator* N = C->Navigator();
  RECT R{};
  GetClientRect(W, &R);
  const RECT T = N->TitleRect(SIZE{R.right, R.bottom});
  const POINT Title{(T.left + T.right) / 2, (T.top + T.bottom) / 2};
  // The button stays down from here on, so the moves and the release still go to the calendar's
  // window, in its coordinates.
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, At(Title));
  TkdBarMonthListBox* List = Window->MonthList();
  ASSERT_NE(List, nullptr);
  EXPECT_TRUE(IsWindowVisible(List->GetHandle()));
  EXPECT_NE(GetActiveWindow(), List->GetHandle()) << "the list never takes the focus";
  // Three months before the month shown: March 2005 gives December 2004 at the top, and row 5
  // counted from 0 is May.
  EXPECT_EQ(List->List().TopDate, EncodeDate(2004, 12, 1));
  // Over the sixth row (May), in the calendar's coordinates.
  POINT Row{List->GetClientWidth() / 2, 5 * List->List().ItemHeight + 1};
  // From the list's client area to the screen and on to the calendar's client area, because the
  // calendar gets the mouse messages.
  ClientToScreen(List->GetHandle(), &Row);
  ScreenToClient(W, &Row);
  SendMessage(W, WM_MOUSEMOVE, MK_LBUTTON, At(Row));
  EXPECT_EQ(List->List().HotMonth(), EncodeDate(2005, 5, 1));
  SendMessage(W, WM_LBUTTONUP, 0, At(Row));
  // The list must not be used through the old pointer after this.
  EXPECT_EQ(Window->MonthList(), nullptr) << "released: the list is gone";
  EXPECT_EQ(N->GetFirstDate(), EncodeDate(2005, 5, 1));
  EXPECT_EQ(C->GetDate(), EncodeDate(2005, 3, 10)) << "the date stays";

  // Released off the list: the month stays.
  SendMessage(W, WM_LBUTTONDOWN, MK_LBUTTON, At(Title));
  // Far to the left of the list no row is hot, so the release has no month to show and May
  // remains.
  SendMessage(W, WM_MOUSEMOVE, MK_LBUTTON, At(POINT{-200, 0}));
  SendMessage(W, WM_LBUTTONUP, 0, At(POINT{-200, 0}));
  EXPECT_EQ(N->GetFirstDate(), EncodeDate(2005, 5, 1));
  C->CloseUp();
}

}  // namespace

namespace {

TEST_F(DateDialogTest, PlusAndMinusTypedInTheFieldStepItsDateAndAreNeverInserted) {
  // The limit is one day after the starting date, so the first step reaches it and the second goes
  // past it.
  Combo->SetMaxDate(EncodeDate(2005, 3, 1));
  Combo->SetText("28.2.2005");
  Form->Show();
  OnDockedToolbar(static_cast<TkdBarItem*>(Combo), "Dates");
  auto* V = dynamic_cast<TkdBarDateComboControl*>(Combo->GetLink(0)->GetControl());
  ASSERT_NE(V, nullptr) << "the combo is shown by its own view";
  Combo->SetFocus();
  // The field must be in edit mode, as the characters below are sent to its window.
  ASSERT_TRUE(V->IsEditing());
  HWND Field = V->GetWindow();
  SendMessage(Field, WM_CHAR, '+', 0);
  EXPECT_EQ(V->GetEditText(), Cp1251("Вт 01.03.2005"));
  SendMessage(Field, WM_CHAR, '+', 0);
  EXPECT_EQ(V->GetEditText(), Cp1251("Ср 02.03.2005")) << "not clamped while typed";
  // Three steps back from 2 March: 1 March, 28 February, 27 February.
  SendMessage(Field, WM_CHAR, '-', 0);
  SendMessage(Field, WM_CHAR, '-', 0);
  SendMessage(Field, WM_CHAR, '-', 0);
  EXPECT_EQ(V->GetEditText(), Cp1251("Вс 27.02.2005"));
  SetWindowText(Field, "");
  // The view marks the character as handled even when there is no date to step, so the plus sign
  // is not inserted.
  SendMessage(Field, WM_CHAR, '+', 0);
  EXPECT_EQ(V->GetEditText(), "") << "no date: nothing to step, and no character typed";
}

}  // namespace

namespace {

TEST_F(DateDialogTest, TheCalendarLooksFlatUnderTheFlatLookingPainters) {
  struct Case {
    const char* Name;
    TkdBarManagerStyle Style;
    int32_t Effective;
  } const Cases[] = {
      {"standard", bmsStandard, 1},
      {"flat", bmsFlat, 2},
  };
  for (const Case& K : Cases) {
    // The style is set before the drop, because DropDown hands the manager's painter class to the
    // calendar window each time. Closing at the end of the round lets the next one pick up its own
    // style.
    Manager->SetStyle(K.Style);
    Combo->DropDown(0, 0);
    EXPECT_EQ(Combo->NavigatorWindow()->EffectiveStyle(), K.Effective) << K.Name;
    Combo->CloseUp();
  }
}

}  // namespace

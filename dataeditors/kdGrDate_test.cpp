// The calendar popup and the date editor: days shown, keys, mouse, timers, painting,
// reading and validating typed dates.
#include "dataeditors/kdGrDate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Graphics.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdExEdtr_TestUtil.h"
#include "platform/win32_kernel.h"

namespace {

using namespace klv::classlib::testutil;
using namespace klv::dataeditors::testutil;

// Puts a date editor with the focus on a shown form for each test. The tests send keys, mouse
// events and clock steps, then pump the message queue before they check anything. Edit is a plain
// pointer because the form is passed as its owner, so the fixture does not delete it.
class DateEditTest : public ControlTest {
 public:
  void SetUp() override {
    // Set here, not left to the machine's locale, because the column of each day in the calendar
    // depends on it.
    ReadFirstDayOfWeek(0x0419);  // Monday first
    Form = PlainForm(400, 300, 20, 20);
    Edit = new TkdDateEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  void TearDown() override {
    // A test may leave the clock frozen or the first day of the week changed, and both outlive the
    // fixture, so they are put back before the base class cleans up.
    pt::FreezeClock(false);
    ReadFirstDayOfWeek();
    ControlTest::TearDown();
  }
  void Key(UINT Vk, UINT Modifier = 0) {
    // Modifier 0 means a bare key. Otherwise the modifier is held down around the whole key press,
    // as with Alt+Down, and released before the messages are handled.
    if (Modifier) pt::KeyDown(Modifier);
    pt::KeyPress(Vk);
    if (Modifier) pt::KeyUp(Modifier);
    Pump();
  }
  void Open() {
    Key(VK_DOWN, VK_MENU);
    ASSERT_TRUE(Shown());
  }
  TkdGridDatePopup* Popup() { return Edit->GetCalendar(); }
  // The order matters: the calendar pointer is tested first, then whether a window exists, and
  // only then is its handle asked for.
  bool Shown() { return Popup() && Popup()->HandleAllocated() && IsWindowVisible(Popup()->GetHandle()); }
  // The client point in the middle of the cell of a date shown.
  TPoint CellPoint(double Date) {
    const auto& M = Popup()->Metrics();
    // The day's index in the grid of 42, so the date must be in view. With 26 January 2004 as the
    // first cell, 20 February has index 25: column 25 % 7 = 4 (Friday), row 25 / 7 = 3.
    const int32_t I = static_cast<int32_t>(Date - Popup()->GetFirstVisibleDate());
    return TPoint{M.SideWidth + (I % 7) * M.ColWidth + M.ColWidth / 2,
                  M.HeaderHeight + M.DaysOfWeekHeight + (I / 7) * M.RowHeight + M.RowHeight / 2};
  }
  TPoint Screen(TPoint P) { return Popup()->ClientToScreen(P); }
  void ClickAt(TPoint ClientPoint) {
    // The rectangles and cells of the popup are in client coordinates, while the mouse routines
    // take screen coordinates.
    const TPoint P = Screen(ClientPoint);
    pt::MouseClick(P.x, P.y);
    Pump();
  }
  TLocaleScope Locale;  // Russian, Tuesday 10 February 2004 10:30
  TOwned<TForm> Form;
  TkdDateEdit* Edit = nullptr;
};

TEST(Calendar, FirstDayOfWeekComesFromTheLocale) {
  ReadFirstDayOfWeek(0x0419);  // the locale says 0 (Monday)
  EXPECT_EQ(kdFirstDayOfWeek(), 1);
  ReadFirstDayOfWeek(0x0409);  // 6 (Sunday)
  EXPECT_EQ(kdFirstDayOfWeek(), 0);
  // The first day of the week is shared by the whole program, so the tests that change it read it
  // again at their end.
  ReadFirstDayOfWeek();
}

TEST(Calendar, DateRoutines) {
  // The cases cross a year end in both directions. May 2004 less 17 months gives 5 - 17 = -12, a
  // whole multiple of 12, which has to come out as December 2002 and not as month 0.
  struct Case {
    int Y, M, N, ExpY, ExpM;
  } Cases[] = {{2004, 2, 1, 2004, 3},    {2004, 12, 1, 2005, 1}, {2004, 1, -1, 2003, 12},
               {2004, 5, -17, 2002, 12}, {2004, 5, 24, 2006, 5}, {2004, 5, 0, 2004, 5}};
  for (const Case& C : Cases) {
    int32_t Y = C.Y, M = C.M;
    // Year and month are passed by reference and changed in place, hence the copies made for each
    // case.
    kdAddMonths(Y, M, C.N);
    EXPECT_EQ(Y, C.ExpY) << C.Y << "/" << C.M << " + " << C.N;
    EXPECT_EQ(M, C.ExpM) << C.Y << "/" << C.M << " + " << C.N;
  }
  int32_t Day = 31;
  // The day is limited at both ends: 31 drops to 29 because 2004 is a leap year, and 0 rises to 1.
  kdClampDay(2004, 2, Day);
  EXPECT_EQ(Day, 29);
  Day = 0;
  kdClampDay(2004, 2, Day);
  EXPECT_EQ(Day, 1);
  // A value short of a whole day by only a rounding error counts as that day, while an ordinary
  // fraction is cut towards zero, so -1.25 gives -1 and not -2.
  EXPECT_EQ(kdWholeDays(5.99999999999999), 6);
  EXPECT_EQ(kdWholeDays(-1.25), -1);
  // Before 30 December 1899 the day number is negative but the fraction still counts forward from
  // midnight: -1.25 is 29 December 1899, 6:00.
  EXPECT_DOUBLE_EQ(kdTimeOfDay(-1.25), 0.25);
  ReadFirstDayOfWeek(0x0419);
  EXPECT_EQ(kdDateColumn(EncodeDate(2004, 2, 9)), 0);  // Monday
  EXPECT_EQ(kdDateColumn(EncodeDate(2004, 2, 8)), 6);  // Sunday
  ReadFirstDayOfWeek(0x0409);
  // The same Sunday moves from column 6 to column 0 once the week starts on Sunday.
  EXPECT_EQ(kdDateColumn(EncodeDate(2004, 2, 8)), 0);
  ReadFirstDayOfWeek();
}

TEST_F(DateEditTest, FortyTwoDaysWithALeadingWeekAndMetricsFromTheFont) {
  Open();
  TkdGridDatePopup* P = Popup();
  // The editor is empty, so the calendar opens on the fixture's current day, 10 February 2004.
  EXPECT_EQ(P->GetFirstDate(), D(2004, 2, 1));
  EXPECT_EQ(P->GetSelStart(), D(2004, 2, 10));
  // 1 February 2004 is a Sunday: the last column with Monday first.
  EXPECT_EQ(P->GetFirstVisibleDate(), D(2004, 1, 26));
  // The last cell is 41 days after the first: 26 January + 41 = 7 March.
  EXPECT_EQ(P->GetLastVisibleDate(), D(2004, 3, 7));
  EXPECT_EQ(P->GetLastDate(), D(2004, 2, 29));
  // A month starting in the first column shows a whole week of the month before.
  P->SetFirstDate(D(2004, 3, 17));
  // Any day of a month may be passed; the calendar keeps the first of that month.
  EXPECT_EQ(P->GetFirstDate(), D(2004, 3, 1));  // a Monday
  // 1 March is in column 0, so the grid starts a full 7 days earlier instead of with the 1st
  // itself.
  EXPECT_EQ(P->GetFirstVisibleDate(), D(2004, 2, 23));

  // Measures the popup's own font on a screen device context, so that the expected sizes hold for
  // whichever font is in use. The old font goes back before the context is released.
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, P->GetFont()->GetHandle());
  SIZE Z, Wg;
  GetTextExtentPoint32(DC, "0", 1, &Z);
  GetTextExtentPoint32(DC, "Wg", 2, &Wg);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  const auto& M = P->Metrics();
  EXPECT_EQ(M.ColWidth, 3 * Z.cx);
  EXPECT_EQ(M.SideWidth, 2 * Z.cx);
  EXPECT_EQ(M.RowHeight, Z.cy + 2);
  EXPECT_EQ(M.HeaderHeight, Z.cy + 5);
  EXPECT_EQ(M.DaysOfWeekHeight, Z.cy + 3);
  // MulDiv rounds to the nearest whole number; a text height of 13 would give a button height of
  // 20.
  EXPECT_EQ(M.ButtonHeight, MulDiv(Wg.cy, 20, 13));
  const int32_t Pt = P->GetFont()->GetSize();
  // Whole-number division, so the order of the factors counts: 8 points give 8 * 3 / 4 = 6 above
  // the buttons and 8 / 2 = 4 below.
  EXPECT_EQ(M.ButtonsRegionHeight, Pt * 3 / 4 + M.ButtonHeight + Pt / 2);
  const TRect C = P->GetClientRect();
  EXPECT_EQ(C.right, 2 * M.SideWidth + 7 * M.ColWidth);
  // Six rows are counted whatever the month, so the height stays the same when the month changes.
  EXPECT_EQ(C.bottom, M.HeaderHeight + M.DaysOfWeekHeight + 6 * M.RowHeight + 1 + M.ButtonsRegionHeight);
  // Every cell has a date, the leading and trailing days included.
  P->SetFirstDate(D(2004, 2, 1));
  EXPECT_EQ(P->GetDateAtPos(CellPoint(D(2004, 1, 26))), D(2004, 1, 26));
  EXPECT_EQ(P->GetDateAtPos(CellPoint(D(2004, 3, 7))), D(2004, 3, 7));
  EXPECT_EQ(P->GetDateAtPos(TPoint{1, 1}), kdNullDate);  // the header
}

TEST_F(DateEditTest, KeysMoveTheSelectionAndTheMonthFollows) {
  // Home and End go to the ends of the week row, here Monday the 9th and Sunday the 15th, and with
  // Ctrl to the ends of the month. Page keys keep the day number where the target month has it: 31
  // January goes to 29 February. The last two cases would leave the years 1 to 9999, so the
  // selection stays put.
  struct Case {
    const char* Name;
    double From;
    UINT Vk, Modifier;
    double Expected;
  } Cases[] = {
      {"Ctrl+End", D(2004, 2, 10), VK_END, VK_CONTROL, D(2004, 2, 29)},
      {"Ctrl+Home", D(2004, 2, 10), VK_HOME, VK_CONTROL, D(2004, 2, 1)},
      {"End", D(2004, 2, 10), VK_END, 0, D(2004, 2, 15)},
      {"Home", D(2004, 2, 10), VK_HOME, 0, D(2004, 2, 9)},
      {"Page Down clamps", D(2004, 1, 31), VK_NEXT, 0, D(2004, 2, 29)},
      {"Page Up", D(2004, 3, 31), VK_PRIOR, 0, D(2004, 2, 29)},
      {"Left", D(2004, 3, 1), VK_LEFT, 0, D(2004, 2, 29)},
      {"Right", D(2004, 2, 29), VK_RIGHT, 0, D(2004, 3, 1)},
      {"Up", D(2004, 2, 10), VK_UP, 0, D(2004, 2, 3)},
      {"Down", D(2004, 2, 10), VK_DOWN, 0, D(2004, 2, 17)},
      {"Right stops at the last day", D(9999, 12, 31), VK_RIGHT, 0, D(9999, 12, 31)},
      {"Page Up stops at the first month", D(1, 1, 5), VK_PRIOR, 0, D(1, 1, 5)},
  };
  Open();
  for (const Case& C : Cases) {
    // Each case sets its own start, so the cases do not depend on each other although one popup
    // serves them all.
    Popup()->SetSelStart(C.From);
    Key(C.Vk, C.Modifier);
    ASSERT_TRUE(Shown()) << C.Name;
    EXPECT_EQ(Popup()->GetSelStart(), C.Expected) << C.Name;
    // The month shown holds the selection.
    EXPECT_LE(Popup()->GetFirstVisibleDate(), C.Expected) << C.Name;
    EXPECT_GE(Popup()->GetLastVisibleDate(), C.Expected) << C.Name;
  }
  Key(VK_UP, VK_MENU);  // closes, choosing nothing
  EXPECT_FALSE(Shown());
  // Moving the selection inside the popup does not touch the editor's date; that takes a choice by
  // Enter or by mouse.
  EXPECT_EQ(Edit->GetDate(), kdNullDate);
}

TEST_F(DateEditTest, PageDownRightEnterChoosesTheDay) {
  Edit->SetText("10.02.2004");
  Open();
  // Opening read 10 February from the text; Page Down makes it 10 March and Right 11 March, which
  // Enter then hands to the editor.
  Key(VK_NEXT);
  Key(VK_RIGHT);
  Key(VK_RETURN);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Edit->GetDate(), D(2004, 3, 11));
  EXPECT_EQ(Edit->GetText(), "11.03.2004");
  EXPECT_TRUE(Edit->GetModified());
}

TEST_F(DateEditTest, ClicksOnDaysTodayAndClear) {
  int Changes = 0;
  // Counts real changes of the date: the 20th makes 1, the same day again adds nothing, Today
  // makes 2 and Clear makes 3.
  Edit->OnDateChange = [&](TObject*) { ++Changes; };
  Open();
  ClickAt(CellPoint(D(2004, 2, 20)));
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Edit->GetDate(), D(2004, 2, 20));
  EXPECT_EQ(Changes, 1);
  Open();
  ClickAt(CellPoint(D(2004, 2, 20)));  // the same day again: no change
  EXPECT_EQ(Changes, 1);
  Open();
  // The rectangle is asked for while the popup is open and is used again for the last press below,
  // which works because the calendar's layout does not vary with the month.
  const TRect Today = Popup()->TodayButtonRect();
  ClickAt(TPoint{(Today.left + Today.right) / 2, (Today.top + Today.bottom) / 2});
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Edit->GetDate(), D(2004, 2, 10));
  Open();
  const TRect Clear = Popup()->ClearButtonRect();
  ClickAt(TPoint{(Clear.left + Clear.right) / 2, (Clear.top + Clear.bottom) / 2});
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Edit->GetDate(), kdNullDate);
  EXPECT_EQ(Edit->GetText(), "");
  EXPECT_EQ(Changes, 3);
  // A press on Today released outside it chooses nothing and leaves the popup open.
  Open();
  const TPoint In = Screen(TPoint{(Today.left + Today.right) / 2, (Today.top + Today.bottom) / 2});
  pt::MouseDown(In.x, In.y);
  Pump();
  // The button acts on the release and only if the pointer is still on it, so moving 60 pixels up
  // first cancels the press.
  pt::MouseMove(In.x, In.y - 60);
  pt::MouseUp(In.x, In.y - 60);
  Pump();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Changes, 3);
}

TEST_F(DateEditTest, DraggingOutOfTheCalendarRestoresTheSelection) {
  Open();
  const TPoint A = Screen(CellPoint(D(2004, 2, 20)));
  const TPoint B = Screen(CellPoint(D(2004, 2, 22)));
  pt::MouseDown(A.x, A.y);
  Pump();
  // The selection follows the press at once; the editor gets the day only on release.
  EXPECT_EQ(Popup()->GetSelStart(), D(2004, 2, 20));
  pt::MouseMove(B.x, B.y);
  Pump();
  EXPECT_EQ(Popup()->GetSelStart(), D(2004, 2, 22));
  // 300 pixels below the 22nd is outside the calendar.
  pt::MouseMove(B.x, B.y + 300);
  Pump();
  EXPECT_EQ(Popup()->GetSelStart(), D(2004, 2, 10));  // the selection before the press
  pt::MouseUp(B.x, B.y + 300);
  Pump();
  EXPECT_TRUE(Shown());  // a release outside neither closes nor chooses
  EXPECT_EQ(Edit->GetDate(), kdNullDate);
  Key(VK_ESCAPE);
}

TEST_F(DateEditTest, SaveTimeKeepsTheTimeOfTheTextWhenADayIsClicked) {
  // The text holds a time in both rounds. With SaveTime on, the clicked day gets 10:30 added, a
  // fraction of 0.4375; with it off, the result is the bare day.
  for (bool SaveTime : {true, false}) {
    Edit->SetSaveTime(SaveTime);
    Edit->SetText("05.03.2005 10:30");
    Open();
    ClickAt(CellPoint(D(2005, 3, 7)));
    const double Expected = D(2005, 3, 7) + (SaveTime ? EncodeTime(10, 30, 0, 0) : 0);
    EXPECT_DOUBLE_EQ(Edit->GetDate(), Expected) << SaveTime;
  }
}

TEST_F(DateEditTest, ArrowTimerStepsMonthsWhileThePointerStaysOnTheArrow) {
  Open();
  // With the clock frozen, timers run only through AdvanceClock, so the ticks can be tested to the
  // millisecond.
  pt::FreezeClock(true);
  const TRect R = Popup()->ArrowRect(false);
  const TPoint P = Screen(TPoint{(R.left + R.right) / 2, (R.top + R.bottom) / 2});
  pt::MouseDown(P.x, P.y);
  Pump();
  // The press itself steps one month, before any tick.
  EXPECT_EQ(Popup()->GetFirstDate(), D(2004, 3, 1));
  // The id is nonzero while the arrow's timer runs and goes back to 0 on release.
  EXPECT_EQ(Popup()->GetArrowTimer(), 2u);
  // The interval is 170 ms: nothing happens after 169, and one more millisecond brings the tick.
  pt::AdvanceClock(169);
  Pump();
  EXPECT_EQ(Popup()->GetFirstDate(), D(2004, 3, 1));
  pt::AdvanceClock(1);
  Pump();
  EXPECT_EQ(Popup()->GetFirstDate(), D(2004, 4, 1));
  pt::MouseMove(P.x, P.y + 80);  // off the arrow: ticks step no more
  pt::AdvanceClock(170);
  Pump();
  EXPECT_EQ(Popup()->GetFirstDate(), D(2004, 4, 1));
  pt::MouseUp(P.x, P.y + 80);
  Pump();
  EXPECT_EQ(Popup()->GetArrowTimer(), 0u);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Popup()->GetSelStart(), D(2004, 2, 10));  // the selection stays
  // At the last month a date may hold the arrow stops.
  Popup()->SetFirstDate(D(9999, 12, 1));
  // The same screen point still hits the arrow since changing the month does not move it. One step
  // further would be January 10000.
  pt::MouseClick(P.x, P.y);
  Pump();
  EXPECT_EQ(Popup()->GetFirstDate(), D(9999, 12, 1));
}

TEST_F(DateEditTest, MonthListScrollsByTimerAndChoosesAMonth) {
  Open();
  pt::FreezeClock(true);
  const TRect Cap = Popup()->CaptionRect();
  const TPoint P = Screen(TPoint{(Cap.left + Cap.right) / 2, (Cap.top + Cap.bottom) / 2});
  pt::MouseDown(P.x, P.y);
  Pump();
  // The popup owns the list and destroys it when the button is released, so this pointer must not
  // be used after that.
  TAMonthListBox* List = Popup()->GetMonthList();
  ASSERT_NE(List, nullptr);
  // The list starts three months before the month shown: February 2004 less 3 is November 2003.
  EXPECT_EQ(List->GetTopDate(), D(2003, 11, 1));
  RECT LR;
  GetWindowRect(List->GetHandle(), &LR);
  // The shown month's row (the fourth) lies over the caption.
  EXPECT_GE(P.y, LR.top + 3 * List->GetItemHeight());
  EXPECT_LT(P.y, LR.top + 4 * List->GetItemHeight() + 2);
  // The client bottom is already the first pixel row below the items, so adding 29 gives the 30th
  // pixel below and adding 2 the 3rd.
  POINT Bottom{0, List->GetClientRect().bottom};
  ClientToScreen(List->GetHandle(), &Bottom);
  pt::MouseMove(P.x, Bottom.y + 29);  // 30 pixels below: 100 ms a month
  Pump();
  // The timer's id tells the scrolling speed, which grows with the distance from the list: 8 at 30
  // pixels, 6 at 3 pixels.
  EXPECT_EQ(List->GetTimerId(), 8u);
  // Outside the list no item is marked.
  EXPECT_EQ(List->GetItemIndex(), -1);
  pt::AdvanceClock(100);
  Pump();
  EXPECT_EQ(List->GetTopDate(), D(2003, 12, 1));
  // Two more ticks take the top from December over January to February 2004.
  for (int Tick = 0; Tick < 2; ++Tick) {
    pt::AdvanceClock(100);
    Pump();
  }
  EXPECT_EQ(List->GetTopDate(), D(2004, 2, 1));
  pt::MouseMove(P.x, Bottom.y + 2);  // 3 pixels below: the slowest speed
  Pump();
  EXPECT_EQ(List->GetTimerId(), 6u);
  // Back over the second row: the timer stops and that month is chosen on release.
  POINT Row{5, List->GetItemHeight() + 1};
  ClientToScreen(List->GetHandle(), &Row);
  pt::MouseMove(Row.x, Row.y);
  Pump();
  EXPECT_EQ(List->GetTimerId(), 0u);
  EXPECT_EQ(List->GetItemIndex(), 1);
  pt::MouseUp(Row.x, Row.y);
  Pump();
  EXPECT_EQ(Popup()->GetMonthList(), nullptr);
  // The top month plus the item index: February 2004 + 1 is March. The selected day is not moved
  // by this.
  EXPECT_EQ(Popup()->GetFirstDate(), D(2004, 3, 1));
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Popup()->GetSelStart(), D(2004, 2, 10));
}

TEST_F(DateEditTest, MonthListStopsAtTheFirstMonthADateMayHold) {
  Edit->SetText("05.02.0001");
  Open();
  EXPECT_EQ(Popup()->GetFirstDate(), D(1, 2, 1));
  pt::FreezeClock(true);
  const TRect Cap = Popup()->CaptionRect();
  const TPoint P = Screen(TPoint{(Cap.left + Cap.right) / 2, (Cap.top + Cap.bottom) / 2});
  pt::MouseDown(P.x, P.y);
  Pump();
  TAMonthListBox* List = Popup()->GetMonthList();
  ASSERT_NE(List, nullptr);
  // When the usual start is out of range the list opens on the shown month itself, not on January.
  EXPECT_EQ(List->GetTopDate(), D(1, 2, 1));  // three months before would leave year 1
  POINT Top{0, 0};
  ClientToScreen(List->GetHandle(), &Top);
  pt::MouseMove(P.x, Top.y - 60);  // far above: the fastest scroll back
  Pump();
  EXPECT_EQ(List->GetTimerId(), 1u);
  // January of year 1 is a single step away, so the further ticks must leave the top where it is.
  for (int Tick = 0; Tick < 5; ++Tick) {
    pt::AdvanceClock(50);
    Pump();
  }
  EXPECT_EQ(List->GetTopDate(), D(1, 1, 1));
  pt::MouseUp(P.x, Top.y - 60);
  Pump();
  EXPECT_EQ(Popup()->GetFirstDate(), D(1, 2, 1));  // released outside: no month chosen
  Key(VK_ESCAPE);
}

TEST_F(DateEditTest, PaintShowsTodayFrameSelectionGreyDaysLettersAndTriangles) {
  Edit->SetText("12.02.2004");
  Open();
  TkdGridDatePopup* P = Popup();
  Pump();
  HWND W = P->GetHandle();
  // Both helpers yield red, green, blue from the high byte down, whereas a COLORREF has red in the
  // low byte. Without the conversion in Rgb the comparisons would mix up red and blue.
  auto Pixel = [&](int X, int Y) { return pt::ClientPixel(W, X, Y); };
  auto Rgb = [](TColor C) {
    const COLORREF R = ColorToRGB(C);
    return static_cast<uint32_t>(GetRValue(R) << 16 | GetGValue(R) << 8 | GetBValue(R));
  };
  const auto& M = P->Metrics();
  // Today (the 10th): a maroon frame on the cell's border.
  const TPoint T = CellPoint(D(2004, 2, 10));
  // Takes off the same halves that CellPoint added, so the cell's corner comes out exactly even
  // for odd sizes.
  const int32_t CellLeft = T.x - M.ColWidth / 2;
  const int32_t CellTop = T.y - M.RowHeight / 2;
  EXPECT_EQ(Pixel(CellLeft, T.y), 0x800000u);
  EXPECT_EQ(Pixel(T.x, CellTop), 0x800000u);
  // The selected day (the 12th) is filled with the button face; other days with the
  // window colour.
  const TPoint S = CellPoint(D(2004, 2, 12));
  // One pixel inside the corner lies clear of both the border and the digits.
  EXPECT_EQ(Pixel(S.x - M.ColWidth / 2 + 1, S.y - M.RowHeight / 2 + 1), Rgb(clBtnFace));
  const TPoint O = CellPoint(D(2004, 2, 13));
  EXPECT_EQ(Pixel(O.x - M.ColWidth / 2 + 1, O.y - M.RowHeight / 2 + 1), Rgb(clWindow));
  // A leading day of January is drawn in the grey-text colour, a day of February in the
  // window-text colour: the darkest pixel of the digits tells (edges are smoothed).
  auto Darkest = [&](TPoint Centre) {
    // Starts from the brightest value and looks at the green byte alone, which is enough to tell
    // grey from black.
    int Min = 255;
    for (int X = Centre.x - M.ColWidth / 2; X < Centre.x + M.ColWidth / 2; ++X)
      for (int Y = Centre.y - M.RowHeight / 2 + 1; Y < Centre.y + M.RowHeight / 2 - 1; ++Y)
        Min = std::min(Min, static_cast<int>(Pixel(X, Y) >> 8 & 0xFF));
    return Min;
  };
  // The grey has 0x80 in each channel, with some room for smoothed edges; the February day must
  // come out nearly black.
  EXPECT_NEAR(Darkest(CellPoint(D(2004, 1, 27))), 0x80, 0x10);
  EXPECT_LT(Darkest(CellPoint(D(2004, 2, 18))), 0x30);
  auto HasInk = [&](TPoint Centre, uint32_t Ink) {
    for (int X = Centre.x - M.ColWidth / 2; X < Centre.x + M.ColWidth / 2; ++X)
      for (int Y = Centre.y - M.RowHeight / 2; Y < Centre.y + M.RowHeight / 2; ++Y)
        if (Pixel(X, Y) == Ink) return true;
    return false;
  };
  // The middle of the first weekday heading, between the month caption and the first row of days.
  const TPoint Head{M.SideWidth + M.ColWidth / 2, M.HeaderHeight + M.DaysOfWeekHeight / 2};
  EXPECT_TRUE(HasInk(TPoint{Head.x, Head.y}, Rgb(clBtnText)));
  const int32_t H = M.HeaderHeight;
  // An odd height gives the triangle a middle row. For a header of 16, A goes from 8 to 9 and the
  // middle row is (16 - 9) / 2 + 9 / 2 = 3 + 4 = 7.
  int32_t A = H / 2;
  if (A % 2 == 0) ++A;
  // The arrows lie in the side margins, with their inner edges against the grid, so the two
  // columns tested mirror each other.
  EXPECT_EQ(Pixel(M.SideWidth - 1, (H - A) / 2 + A / 2), Rgb(clBtnText));
  EXPECT_EQ(Pixel(P->GetClientRect().right - M.SideWidth, (H - A) / 2 + A / 2), Rgb(clBtnText));
  EXPECT_EQ(Pixel(M.SideWidth + 1, 2), Rgb(clBtnFace));
}

TEST_F(DateEditTest, ReadingTypedTextsByFallbackAndValidation) {
  // Without validation an unreadable text is replaced by the null date or today, as OnError says.
  // An empty text is not an error and gives the null date even under deToday. An offset of 5000000
  // days passes year 9999 and counts as unreadable.
  struct Case {
    const char* Name;
    TDateOnError OnError;
    bool Validation;
    const char* Typed;
    bool Raises;
    double Expected;
  } Cases[] = {
      {"readable", deNull, false, "05.03.2005", false, D(2005, 3, 5)},
      {"keyword", deNull, false, "tomorrow", false, D(2004, 2, 11)},
      {"unreadable, null", deNull, false, "nonsense", false, kdNullDate},
      {"unreadable, today", deToday, false, "nonsense", false, D(2004, 2, 10)},
      {"offset out of range", deToday, false, "today + 5000000", false, D(2004, 2, 10)},
      {"empty", deToday, false, "", false, kdNullDate},
      {"validation refuses", deNull, true, "nonsense", true, D(2001, 1, 1)},
      {"validation lets readable pass", deNull, true, "05.03.2005", false, D(2005, 3, 5)},
  };
  for (const Case& C : Cases) {
    // Loading a known date first shows what validation did to it: a refused text leaves 2001,
    // while a fallback overwrites it.
    Edit->LoadValue(Variant::Date(D(2001, 1, 1)));
    Edit->SetDateOnError(C.OnError);
    Edit->SetDateValidation(C.Validation);
    Edit->SetText(C.Typed);
    Edit->SetModified(true);
    if (C.Raises) {
      try {
        Edit->ValidateEdit();
        // Reached only when nothing was thrown; it records the failure without ending the loop.
        ADD_FAILURE() << C.Name << ": no exception";
      } catch (const Exception& E) {
        EXPECT_EQ(std::string(E.what()), "Invalid Date") << C.Name;
      }
      EXPECT_EQ(Edit->GetText(), C.Typed) << C.Name;  // the text stays for correcting
    } else {
      EXPECT_NO_THROW(Edit->ValidateEdit()) << C.Name;
    }
    EXPECT_EQ(Edit->GetDate(), C.Expected) << C.Name;
  }
}

TEST_F(DateEditTest, ValidateInputHandlerDecides) {
  Edit->SetDateValidation(true);
  std::string SeenText;
  bool SeenError = true;
  Edit->OnDateValidateInput = [&](TObject*, const std::string& Text, double& Date, std::string& Message, bool& Error) {
    SeenText = Text;
    // Copied before the handler changes Error, so the test sees the flag as the editor passed it.
    SeenError = Error;
    if (Text == "nonsense") {
      // Clearing the flag accepts the text without making it readable, so the date comes from the
      // fallback, here the null date.
      Error = false;  // let the fallback through
    } else {
      // The handler can also refuse a text that was read well; its message then becomes the text
      // of the exception.
      Error = true;
      Message = "Not that day";
    }
  };
  Edit->SetText("nonsense");
  Edit->SetModified(true);
  EXPECT_NO_THROW(Edit->ValidateEdit());
  EXPECT_TRUE(SeenError);
  EXPECT_EQ(Edit->GetDate(), kdNullDate);
  Edit->SetText("05.03.2005");
  Edit->SetModified(true);
  // The count keeps running through the program, so only the difference is compared.
  const int Beeps = pt::BeepCount();
  try {
    Edit->ValidateEdit();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& E) {
    EXPECT_EQ(std::string(E.what()), "Not that day");
  }
  EXPECT_FALSE(SeenError);  // a readable text is offered with the flag off
  EXPECT_EQ(SeenText, "05.03.2005");
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);
  EXPECT_EQ(Edit->GetDate(), kdNullDate);
}

TEST_F(DateEditTest, MaskValuesAndChangeEvents) {
  int Changes = 0;
  Edit->OnDateChange = [&](TObject*) { ++Changes; };
  EXPECT_EQ(Edit->GetText(), "");
  EXPECT_TRUE(Edit->GetEditValue().IsNull());
  Edit->SetUseEditMask(true);
  // The exclamation mark fills the mask from the right, the nines are optional digits, 1 keeps the
  // points in the stored text, and the last character, a space, is the blank.
  EXPECT_EQ(Edit->GetEditMask(), "!99.99.9999;1; ");
  EXPECT_EQ(Edit->GetDisplayText(), "");
  Edit->LoadValue(Variant::Date(D(2005, 3, 5)));
  EXPECT_EQ(Edit->GetText(), "05.03.2005");
  EXPECT_EQ(Changes, 0);  // loading is no change
  EXPECT_EQ(Edit->GetEditValue(), Variant::Date(D(2005, 3, 5)));
  // Erasing every digit stores the null date.
  Edit->SetText("");
  Edit->SetModified(true);
  Edit->ValidateEdit();
  EXPECT_EQ(Edit->GetDate(), kdNullDate);
  EXPECT_EQ(Changes, 1);
  // An empty string loads as the null date, but a string that is no date throws.
  Edit->LoadValue(Variant(std::string()));
  EXPECT_EQ(Edit->GetDate(), kdNullDate);
  EXPECT_THROW(Edit->LoadValue(Variant(std::string("x"))), Exception);
  // The editor is usable after a failed load: changes are reported again.
  Edit->SetText("06.03.2005");
  Edit->SetModified(true);
  Edit->ValidateEdit();
  EXPECT_EQ(Changes, 2);
  // A changed date format rebuilds the mask and rewrites the text.
  FormatSettings().ShortDateFormat = "yyyy.MM.dd";
  GetLocaleFormatSettings(0x0419, FormatSettings());
  FormatSettings().ShortDateFormat = "yyyy.MM.dd";
  // The flag belongs to the whole program, so its value is saved and put back at the end. The
  // checks between are EXPECTs, which do not leave the test early.
  const bool Saved = UpdateFormatSettings();
  UpdateFormatSettings() = false;
  // SendMessage returns only after the editor has handled the message, so no Pump is needed here.
  SendMessage(Edit->GetHandle(), WM_WININICHANGE, 0, 0);
  EXPECT_EQ(Edit->GetEditMask(), "!99.99.9999;1; ");  // the program keeps its settings
  UpdateFormatSettings() = true;
  SendMessage(Edit->GetHandle(), WM_WININICHANGE, 0, 0);
  // The locale is read again (dd.MM.yyyy).
  EXPECT_EQ(Edit->GetText(), "06.03.2005");
  UpdateFormatSettings() = Saved;
}

TEST_F(DateEditTest, OpeningOnAnEmptyEditorShowsTodayThenTheLastDateRead) {
  Open();
  EXPECT_EQ(Popup()->GetSelStart(), D(2004, 2, 10));
  EXPECT_EQ(Popup()->GetFirstDate(), D(2004, 2, 1));
  Key(VK_ESCAPE);
  EXPECT_FALSE(Shown());
  Edit->SetText("05.03.2005");
  Open();
  EXPECT_EQ(Popup()->GetSelStart(), D(2005, 3, 5));
  // Escape chooses nothing, yet the day read from the text at this opening is kept as the
  // calendar's start for the next one.
  Key(VK_ESCAPE);
  Edit->SetText("");
  Open();
  EXPECT_EQ(Popup()->GetSelStart(), D(2005, 3, 5));  // the day read at the last opening
  Key(VK_ESCAPE);
  EXPECT_EQ(Edit->GetDate(), kdNullDate);
}

}  // namespace

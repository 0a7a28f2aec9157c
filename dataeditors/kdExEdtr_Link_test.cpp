// The hyperlink editor (start key, click rules, the handler it runs), the time editor
// (sections, steps that stop at the ends, hour digits, the kept date) and the currency
// editor (typing rules, value reading, display format).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdExEdtr.h"
#include "dataeditors/kdExEdtr_TestUtil.h"
#include "platform/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace klv::classlib::testutil;
using klv::dataeditors::testutil::TLocaleScope;

// Types and clicks in a link editor while a stub stands in for the system's link handler, so a
// test can read back what was started.
class HyperLinkTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Edit = new TkdHyperLinkEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 200, 21);
    // A stub xdg-open first on PATH appends its arguments to a log.
    std::ofstream(Dir.Path() + "/xdg-open")
        << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" << Log() << ".tmp\"\necho >> \"" << Log()
        << ".tmp\"\nmv \"" << Log() << ".tmp\" \"" << Log() << "\"\n";
    fs::permissions(Dir.Path() + "/xdg-open", fs::perms::owner_all);
    const char* Old = std::getenv("PATH");
    SavedPath = Old ? Old : "";
    setenv("PATH", (Dir.Path() + ":" + SavedPath).c_str(), 1);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  // PATH belongs to the whole process, so the old value is put back; otherwise later tests would
  // still look in this test's folder first.
  void TearDown() override { setenv("PATH", SavedPath.c_str(), 1); }
  std::string Log() const { return Dir.Path() + "/log"; }
  // The stub writes under a temporary name and renames the file when done, so a non-empty result
  // is a complete line and not a half-written one.
  std::string Runs() { return fs::exists(Log()) ? klv::testing::ReadFileBytes(Log()) : std::string(); }
  void CtrlEnter() {
    pt::KeyDown(VK_CONTROL);
    pt::KeyPress(VK_RETURN);
    pt::KeyUp(VK_CONTROL);
    Pump();
  }
  klv::testing::TempFolder Dir{"hyperlink"};
  std::string SavedPath;
  TOwned<TForm> Form;
  TkdHyperLinkEdit* Edit = nullptr;
};

TEST_F(HyperLinkTest, StartKeyRunsTheHandlerWithTheTextAsOneArgument) {
  Edit->SetText("https://example.org/?q=a b&c");
  CtrlEnter();
  // The handler runs as a process of its own, so its log appears some time after the key press.
  ASSERT_TRUE(klv::testing::WaitUntil([&] { return !Runs().empty(); }));
  // The stub puts brackets around each argument: one pair around the blank and the ampersand shows
  // that no shell split the text.
  EXPECT_EQ(Runs(), "[https://example.org/?q=a b&c]\n");
  EXPECT_EQ(Edit->GetText(), "https://example.org/?q=a b&c");  // the line feed was dropped
}

TEST_F(HyperLinkTest, BlankOptionLikeAndControlTextsStartNothing) {
  // A leading dash could make the handler take the text as an option instead of a link. The last
  // literal is in two pieces because a hex escape takes in all hex digits that follow: \x01b would
  // be the single character 0x1b.
  for (const char* Text : {"   ", "", "-oProxyCommand=x", "--help",
                           "a\x01"
                           "b"}) {
    Edit->SetText(Text);
    Edit->Start();
  }
  // A safe text after them: the only run the stub records.
  Edit->SetText("mailto:x@example.org");
  Edit->Start();
  ASSERT_TRUE(klv::testing::WaitUntil([&] { return !Runs().empty(); }));
  EXPECT_EQ(Runs(), "[mailto:x@example.org]\n");
}

TEST_F(HyperLinkTest, StartClickEventReplacesTheHandlerEvenForEmptyText) {
  int32_t Fired = 0;
  Edit->OnStartClick = [&](TObject*) { ++Fired; };
  Edit->SetText("");
  CtrlEnter();
  EXPECT_EQ(Fired, 1);
  Edit->SetText("https://example.org");
  Edit->Start();
  EXPECT_EQ(Fired, 2);
  EXPECT_EQ(Runs(), "");
}

TEST_F(HyperLinkTest, ClickStartsOnlyWhenTheLinkIsActive) {
  int32_t Fired = 0;
  Edit->OnStartClick = [&](TObject*) { ++Fired; };
  Edit->SetText("https://example.org");
  // Read-only or single-click mode is enough by itself to make the link active; with neither, a
  // single click starts nothing.
  struct TCase {
    bool ReadOnly, SingleClick;
    int32_t Starts;
  } const Cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}};
  for (const TCase& C : Cases) {
    Fired = 0;
    Edit->SetReadOnly(C.ReadOnly);
    Edit->SetSingleClick(C.SingleClick);
    EXPECT_EQ(Edit->LinkActive(), C.Starts > 0);
    pt::AdvanceClock(2000);  // well apart: no double-click
    Click(Edit, 20, 8);
    Pump();
    EXPECT_EQ(Fired, C.Starts) << C.ReadOnly << C.SingleClick;
  }
  // A double-click always starts the link, in an editable editor too.
  Edit->SetReadOnly(false);
  Edit->SetSingleClick(false);
  // The clock moves on so that the next click cannot pair with the last one from the loop. In an
  // editable editor the first click of the pair starts nothing, hence one start and not two.
  pt::AdvanceClock(2000);
  Fired = 0;
  Click(Edit, 20, 8);
  Click(Edit, 20, 8);
  Pump();
  EXPECT_EQ(Fired, 1);
}

TEST_F(HyperLinkTest, ViewDataCarriesTheUnderlinedLinkFontAndColour) {
  auto VD = Edit->CreateViewData(false);
  auto* H = dynamic_cast<TkdHyperLinkEditViewData*>(VD.get());
  ASSERT_NE(H, nullptr);
  EXPECT_TRUE(Edit->LinkFont()->GetStyle().Contains(fsUnderline));
  EXPECT_EQ(H->Font, Edit->LinkFont()->GetHandle());
  EXPECT_EQ(H->TextColor, ColorToRGB(clBlue));
  Edit->SetEditFontColor(clRed);
  EXPECT_EQ(Edit->LinkFont()->GetColor(), clRed);
  // The hand pointer (-1140) over an active link only.
  EXPECT_FALSE(H->LinkActive);
  EXPECT_NE(Edit->EditClass().GetViewCursor(5, 5, VD.get()), CursorHandle(crkdHandPoint));
  Edit->SetReadOnly(true);
  auto Active = Edit->CreateViewData(false);
  ASSERT_TRUE(dynamic_cast<TkdHyperLinkEditViewData*>(Active.get())->LinkActive);
  // With a null cursor on both sides the next comparison would pass without proving anything.
  ASSERT_NE(CursorHandle(crkdHandPoint), nullptr);
  EXPECT_EQ(Edit->EditClass().GetViewCursor(5, 5, Active.get()), CursorHandle(crkdHandPoint));
}

class TimeEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Edit = new TkdTimeEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  void Key(UINT Vk) {
    pt::KeyPress(Vk);
    Pump();
  }
  // Declared ahead of Form, so the locale scope exists before the editor is made and ends after
  // the form is gone.
  TLocaleScope Locale{0x0419};
  TOwned<TForm> Form;
  TkdTimeEdit* Edit = nullptr;
};

TEST_F(TimeEditTest, FormatsGiveTheirMasks) {
  struct TCase {
    TkdTimeEditFormat F;
    const char* Mask;
    const char* Text;
  } const Cases[] = {
      {tfHourMin, "00:00;1;0", "10:30"}, {tfHour, "00;1;0", "10"}, {tfHourMinSec, "00:00:00;1;0", "10:30:00"}};
  // The value is loaded once and the formats follow each other: the hour-only format shows 10, yet
  // the last one gives 10:30:00, so the hidden minutes are not lost.
  Edit->LoadValue(Variant(EncodeTime(10, 30, 0, 0)));
  for (const TCase& C : Cases) {
    Edit->SetTimeEditFormat(C.F);
    EXPECT_EQ(Edit->GetEditMask(), C.Mask);
    EXPECT_EQ(Edit->GetEditText(), C.Text);
  }
}

TEST_F(TimeEditTest, StepsFollowTheCaretAndStopAtTheEnds) {
  // Caret selects the part to step: 0 and 1 lie in the hours, 4 in the minutes, 7 in the seconds.
  // A step carries into the other parts (10:30:00 less a second is 10:29:59), but one that would
  // leave the day changes nothing: 23:30:00 plus an hour stays 23:30:00.
  struct TCase {
    int H, M, S, Caret;
    UINT Key;
    const char* Expected;
  } const Cases[] = {
      {10, 30, 0, 0, VK_UP, "11:30:00"},  {10, 30, 0, 4, VK_UP, "10:31:00"},  {10, 30, 0, 7, VK_DOWN, "10:29:59"},
      {23, 59, 59, 7, VK_UP, "23:59:59"}, {23, 30, 0, 1, VK_UP, "23:30:00"},  {0, 0, 0, 7, VK_DOWN, "00:00:00"},
      {0, 30, 0, 0, VK_DOWN, "00:30:00"}, {23, 59, 58, 7, VK_UP, "23:59:59"},
  };
  for (const TCase& C : Cases) {
    Edit->LoadValue(Variant(EncodeTime(C.H, C.M, C.S, 0)));
    Edit->SetCaret(C.Caret);
    Key(C.Key);
    EXPECT_EQ(Edit->GetEditText(), C.Expected) << C.H << ":" << C.M << ":" << C.S << " at " << C.Caret;
  }
}

TEST_F(TimeEditTest, HourAndMinuteDigitsAreChecked) {
  // In 24 the 2 is taken and the 4 refused, which leaves 20. In 1960 the 6 cannot be the tens
  // digit of the minutes, so only the 0 lands there, while 195 gives 19:50.
  struct TCase {
    const char* Typed;
    const char* Expected;
  } const Cases[] = {
      {"24", "20:00:00"}, {"23", "23:00:00"}, {"3", "00:00:00"}, {"1960", "19:00:00"}, {"195", "19:50:00"}};
  for (const TCase& C : Cases) {
    Edit->LoadValue(Variant(0.0));
    Edit->SetCaret(0);
    pt::TypeText(C.Typed);
    Pump();
    EXPECT_EQ(Edit->GetEditText(), C.Expected) << C.Typed;
  }
}

TEST_F(TimeEditTest, LoadedDateIsKeptWithTheEditedTime) {
  // The whole part 2 is the day, and 0.75 of 24 hours is 18:00. One step up adds 1/24 and must
  // leave the day alone.
  Edit->LoadValue(Variant(2.75));
  EXPECT_EQ(Edit->GetEditText(), "18:00:00");
  EXPECT_DOUBLE_EQ(Edit->GetEditValue().AsDouble(), 2.75);
  Edit->SetCaret(0);
  Key(VK_UP);
  EXPECT_NEAR(Edit->GetEditValue().AsDouble(), 2.75 + 1.0 / 24, 1e-9);
  // An unassigned value, null and the empty text all load as 0.0, so the day kept from the value
  // before is dropped as well.
  for (const Variant& V : {Variant(), Variant::Null(), Variant("")}) {
    Edit->LoadValue(V);
    EXPECT_EQ(Edit->GetEditValue().AsDouble(), 0.0);
  }
}

class CurrencyEditTest : public ControlTest {
 public:
  void SetUp() override {
    Form = PlainForm(300, 200, 20, 20);
    Edit = new TkdCurrencyEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(10, 10, 121, 21);
  }
  TLocaleScope Locale{0x0409};
  TOwned<TForm> Form;
  TkdCurrencyEdit* Edit = nullptr;
};

TEST_F(CurrencyEditTest, TypedCharactersKeepANumberWithinTheDecimals) {
  // Each case asks whether the text could still become a number once Key replaces the selection:
  // in 1.23 with its last digit selected, 9 gives 1.29 and passes, while 4 at the end would make a
  // third decimal. A lone minus passes as the start of a number.
  struct TCase {
    const char* Text;
    int32_t SelStart, SelLength;
    char Key;
    bool Accepted;
  } const Cases[] = {
      {"1.2", 3, 0, '3', true},  {"1.23", 4, 0, '4', false}, {"1.23", 0, 0, '9', true},  // before the point
      {"1.2", 3, 0, '.', false},                                                         // a second separator
      {"", 0, 0, '-', true},     {"5", 0, 1, '-', true},     {"-", 1, 0, '-', false},
      {"1", 1, 0, 'x', false},   {"1.23", 3, 1, '9', true},                            // replacing a decimal
      {"1.2", 3, 0, 'E', false}, {"1.2E", 4, 0, '5', true},  {"1", 1, 0, ',', false},  // no thousands without the flag
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(Edit->AcceptsChar(C.Text, C.SelStart, C.SelLength, C.Key), C.Accepted)
        << C.Text << " + " << C.Key << " at " << C.SelStart;
  Edit->SetUseThousandSeparator(true);
  EXPECT_TRUE(Edit->AcceptsChar("1", 1, 0, ','));
}

TEST_F(CurrencyEditTest, TypingThroughTheWindow) {
  Form->Show();
  Edit->SetFocus();
  Pump();
  pt::TypeText("12,345");  // a comma types the decimal separator; the last decimal is refused
  Pump();
  EXPECT_EQ(Edit->GetText(), "12.34");
}

TEST_F(CurrencyEditTest, ValueReadingClampingAndDisplay) {
  Edit->SetMinMaxValues(5, 100);
  // Unreadable text gives the lower limit 5, but empty text gives 0 even though that lies outside
  // 5 to 100.
  Edit->SetText("abc");
  EXPECT_EQ(Edit->GetValue(), 5);
  Edit->SetText("");
  EXPECT_EQ(Edit->GetValue(), 0);
  Edit->SetValue(1000);
  EXPECT_EQ(Edit->GetText(), "100");
  // Two limits of 0 switch the limits off, or the 1234.5 below would be cut down.
  Edit->SetMinMaxValues(0, 0);
  Edit->SetValue(1234.5);
  EXPECT_EQ(Edit->GetDisplayFormat(), GetCurrencyDisplayFormat());
  Edit->SetDisplayFormat("$,0.00;-$,0.00");
  EXPECT_TRUE(Edit->GetStoredValues() & kdsvDisplayFormat);
  EXPECT_EQ(Edit->GetDisplayValue(false).AsString(), "$1,234.50");
  Edit->SetText("x");
  EXPECT_EQ(Edit->GetDisplayValue(false).AsString(), "$0.00");
  EXPECT_TRUE(Edit->RepaintsOnActivation());
}

TEST_F(CurrencyEditTest, RegionalSettingsChangeRenewsAnUnsetDisplayFormat) {
  Form->Show();
  Pump();
  FormatSettings().CurrencyString = "EUR";
  // Linux sends no such message; the test does what the system would.
  SendMessage(Edit->GetHandle(), WM_WININICHANGE, 0, 0);
  // No format has been set on this editor, so the message must make it take a new one built from
  // the changed currency string.
  EXPECT_EQ(Edit->GetDisplayFormat(), GetCurrencyDisplayFormat());
  EXPECT_NE(Edit->GetDisplayFormat().find("EUR"), std::string::npos);
  Edit->SetDisplayFormat("0.0");
  FormatSettings().CurrencyString = "$";
  SendMessage(Edit->GetHandle(), WM_WININICHANGE, 0, 0);
  EXPECT_EQ(Edit->GetDisplayFormat(), "0.0");  // set here: kept
}

}  // namespace

// The page setup's stored values and its dialog, without the main window: what the key
// "PageSetup" gives back whatever it holds, and what the dialog's fields let through.
#include "app/dialogs/uPageSetup.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/parts/AppTestUtil.h"
#include "classlib/ControlsTestUtil.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "platform/win32_registry.h"

namespace {

namespace pt = klv::platform::test;
using klv::classlib::testutil::IdleScript;

// Stores the four bytes of Value as REG_DWORD under Name exactly as spelled, which lets a case
// write a name in different letter case.
void SetDword(HKEY Key, const char* Name, DWORD Value) {
  RegSetValueEx(Key, Name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof(Value));
}

class PageSetupValuesTest : public testing::Test {
 protected:
  klv::testing::PrivateRegistry Registry{"pagesetup-reg"};
  // The key made afresh and filled by Fill.
  void Store(const std::function<void(HKEY)>& Fill) {
    // The cases of a test share one registry, so the key is deleted first; otherwise a value from
    // the previous case would pass for one stored by this one.
    RegDeleteTree(HKEY_CURRENT_USER, kPageSetupKey);
    HKEY Key = nullptr;
    // A failed ASSERT returns from Store alone, not from the test that called it; Fill is then
    // skipped and no invalid key is used.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kPageSetupKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr),
              ERROR_SUCCESS);
    Fill(Key);
    RegCloseKey(Key);
  }
};

// Settings that differ from every default, so that a kept setting shows as kept.
TPageSetupValues Before() {
  TPageSetupValues V;
  V.Left = 11, V.Right = 12, V.Top = 13, V.Bottom = 14, V.Gutter = 5;
  V.LineNumbers = true, V.NumbersInMargin = true, V.Colors = false, V.Highlight = false, V.Wrap = true;
  V.Colontituls = false;
  return V;
}

// Each case starts both the settings read and the settings expected from Before(), then changes
// just what the key should change. A rejected value must keep its earlier setting and be reported
// by name.
TEST_F(PageSetupValuesTest, WhatTheKeyHoldsIsTakenValueByValue) {
  // Margins are also judged together: Left 150 and Right 60 add up to 210, so both stay at 11 and
  // 12 and the single entry "margins" is reported. The "Gutter" case writes Gutter before Top but
  // expects "Top" first, so the report does not follow the order of writing.
  const struct {
    const char* Name;
    std::function<void(HKEY)> Fill;
    std::function<void(TPageSetupValues&)> Expect;  // from Before()
    std::vector<std::string> Rejected;
  } Cases[] = {
      {"a full key",
       [](HKEY K) {
         // Five margins, then six flags, in the order of kPageSetupValueNames; the flags 0, 0, 1,
         // 1, 0, 1 must come back as false, false, true, true, false, true.
         const DWORD Values[11] = {20, 10, 30, 40, 7, 0, 0, 1, 1, 0, 1};
         for (int I = 0; I < 11; ++I) SetDword(K, kPageSetupValueNames[I], Values[I]);
       },
       [](TPageSetupValues& V) { V = TPageSetupValues{20, 10, 30, 40, 7, false, false, true, true, false, true}; },
       {}},
      {"values missing keep their settings",
       [](HKEY K) { SetDword(K, "Top", 3), SetDword(K, "Wrap", 0); },
       [](TPageSetupValues& V) { V.Top = 3, V.Wrap = false; },
       {}},
      {"names in another case", [](HKEY K) { SetDword(K, "LEFT", 9); }, [](TPageSetupValues& V) { V.Left = 9; }, {}},
      {"a text where a number belongs",
       [](HKEY K) {
         // The size 3 counts the two digits and the terminating null. Left is stored beside it to
         // show that one bad value does not stop the others from being taken.
         RegSetValueEx(K, "Right", 0, REG_SZ, reinterpret_cast<const BYTE*>("20"), 3);
         SetDword(K, "Left", 30);
       },
       [](TPageSetupValues& V) { V.Left = 30; },
       {"Right"}},
      {"a short binary value",
       [](HKEY K) { RegSetValueEx(K, "Colors", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\1"), 1); },
       [](TPageSetupValues&) {},
       {"Colors"}},
      {"a margin past three digits",
       [](HKEY K) { SetDword(K, "Gutter", 0xFFFFFFFF), SetDword(K, "Top", 1000); },
       [](TPageSetupValues&) {},
       {"Top", "Gutter"}},
      {"margins wider than the sheet",
       [](HKEY K) { SetDword(K, "Left", 150), SetDword(K, "Right", 60); },
       [](TPageSetupValues&) {},
       {"margins"}},
      {"margins taller than the sheet",
       [](HKEY K) { SetDword(K, "Top", 140), SetDword(K, "Bottom", 130); },
       [](TPageSetupValues&) {},
       {"margins"}},
      {"a flag of another number is on",
       [](HKEY K) { SetDword(K, "Colontituls", 7); },
       [](TPageSetupValues& V) { V.Colontituls = true; },
       {}},
  };
  for (const auto& C : Cases) {
    Store(C.Fill);
    TPageSetupValues Read = Before(), Expected = Before();
    C.Expect(Expected);
    std::vector<std::string> Rejected;
    // True is expected even when values were rejected; false is kept for a missing key, as the
    // next test shows.
    EXPECT_TRUE(ReadPageSetupValues(Read, &Rejected)) << C.Name;
    EXPECT_EQ(Read, Expected) << C.Name;
    EXPECT_EQ(Rejected, C.Rejected) << C.Name;
  }
}

TEST_F(PageSetupValuesTest, AMissingKeyChangesNothingAndWhatIsWrittenReadsBack) {
  TPageSetupValues Read = Before();
  // Store is not called in this test, so the key does not exist yet. Passing null shows that the
  // list of rejected names is optional.
  EXPECT_FALSE(ReadPageSetupValues(Read, nullptr));
  EXPECT_EQ(Read, Before());

  ASSERT_TRUE(WritePageSetupValues(Before()));
  // Reading comes after the restart, so the settings have to outlast it to pass. Again begins with
  // the defaults, which makes any setting that was not read back show up.
  ASSERT_TRUE(Registry.Restart());
  TPageSetupValues Again;
  std::vector<std::string> Rejected;
  ASSERT_TRUE(ReadPageSetupValues(Again, &Rejected));
  EXPECT_EQ(Again, Before());
  EXPECT_TRUE(Rejected.empty());
  // Eleven numbers, in the order written.
  HKEY Key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kPageSetupKey, 0, KEY_READ, &Key), ERROR_SUCCESS);
  for (DWORD I = 0; I < 11; ++I) {
    char Name[64];
    // NameSize is set anew for each value because RegEnumValue overwrites it with the length of
    // the name it returned.
    DWORD NameSize = sizeof(Name), Type = 0;
    ASSERT_EQ(RegEnumValue(Key, I, Name, &NameSize, nullptr, &Type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(Name, kPageSetupValueNames[I]);
    EXPECT_EQ(Type, DWORD(REG_DWORD));
  }
  RegCloseKey(Key);
}

// ---------------------------------------------------------------------------------------
// The dialog.

// What the message boxes said.
std::vector<std::string> gShown;

class PageSetupDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // gShown is shared by the tests of this file, so it is emptied before each dialog test. The
    // hook answers message boxes with OK and keeps their text, so a refusal does not wait for a
    // user.
    gShown.clear();
    pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT) {
      gShown.push_back(Text);
      return IDOK;
    });
  }
  void TearDown() override {
    pt::SetMessageBoxAnswer(nullptr);
    pt::ResetThreadWindows();
    pt::PumpMessages();
  }
  // Shows the dialog with Before(), runs Steps inside it, then presses OK (and, when OK
  // did not close it, Cancel). What OK applied, if it applied.
  struct TRun {
    TModalResult Result = mrNone;
    bool Applied = false;
    TPageSetupValues Values;
    std::string LeftField;  // "Слева" as OK left it
  };
  // ShowModal does not return until the dialog closes, so the three steps are queued in Script
  // beforehand and run while it is open. The dialog has no owner and belongs to the unique_ptr.
  TRun Run(const std::function<void(TfmPageSetup*)>& Steps) {
    std::unique_ptr<TfmPageSetup> D(new TfmPageSetup(nullptr));
    D->AfterConstruction();
    D->SetValues(Before());
    TRun R;
    // The field's text is taken at the moment of applying, after OK has normalized it and while
    // the dialog still exists.
    D->OnApply = [&R, Dialog = D.get()](const TPageSetupValues& V) {
      R.Applied = true, R.Values = V, R.LeftField = Dialog->edMarginLeft->GetText();
    };
    IdleScript Script({[&] {
                         EXPECT_EQ(::GetFocus(), D->edMarginLeft->Handle()) << "the keys go to the first margin";
                         Steps(D.get());
                       },
                       [&] { D->btClose->Click(); },
                       [&] {
                         // Still visible means that OK was refused; Cancel then ends ShowModal, so
                         // a refusal shows as mrCancel with Applied false.
                         if (D->GetVisible()) D->btCancel->Click();
                       }});
    R.Result = D->ShowModal();
    return R;
  }
  // Selecting the old text first makes the typed characters replace it. With an empty Text the
  // selection stays, ready for a Backspace.
  static void Type(TEdit* Field, const std::string& Text) {
    Field->SetFocus();
    Field->SelectAll();
    pt::TypeText(Text);
  }
};

TEST_F(PageSetupDialogTest, MarginFieldsTakeDigitsOnlyAndAnEmptiedOneIsZero) {
  // The field starts as "11". From "1a-2 ,5" the key handler lets 1, 2 and 5 through, giving 125;
  // from "abc" it lets nothing through, so the selected "11" is not replaced.
  const struct {
    const char* Name;
    std::string Typed;  // into "Слева"
    std::string Field;  // its text on OK
    int32_t Left;
  } Cases[] = {
      {"digits", "30", "30", 30},
      {"letters, signs and blanks dropped", "1a-2 ,5", "125", 125},
      {"emptied", "", "0", 0},
      {"only non-digits typed over it: it stays", "abc", "11", 11},
  };
  for (const auto& C : Cases) {
    const TRun R = Run([&](TfmPageSetup* D) {
      Type(D->edMarginLeft, C.Typed);
      // Backspace deletes the selected "11" and leaves the field empty, which OK then turns into
      // "0".
      if (C.Typed.empty()) pt::KeyPress(VK_BACK), pt::PumpMessages();
    });
    EXPECT_EQ(R.Result, mrOk) << C.Name;
    ASSERT_TRUE(R.Applied) << C.Name;
    EXPECT_EQ(R.LeftField, C.Field) << C.Name;
    TPageSetupValues Expected = Before();
    Expected.Left = C.Left;
    EXPECT_EQ(R.Values, Expected) << C.Name;
  }
}

TEST_F(PageSetupDialogTest, BlanksAroundAMarginAreTrimmedAndTheOptionsGoThrough) {
  const TRun R = Run([](TfmPageSetup* D) {
    // SetText does not go through the key handler, so blanks reach the field and the trimming on
    // OK is what gets tested: "  7 " becomes 7 and the blank gutter 0.
    D->edMarginTop->SetText("  7 ");  // pasted, not typed
    D->edMarginGutter->SetText("   ");
    D->cbColors->SetChecked(true);
    D->cbColontituls->SetChecked(true);
  });
  ASSERT_TRUE(R.Applied);
  TPageSetupValues Expected = Before();
  Expected.Top = 7, Expected.Gutter = 0, Expected.Colors = true, Expected.Colontituls = true;
  EXPECT_EQ(R.Values, Expected);
}

TEST_F(PageSetupDialogTest, MarginsThatLeaveNoTextAreaAreRefusedAndTheDialogStaysOpen) {
  const TRun R = Run([](TfmPageSetup* D) {
    // The refusal is provoked from the options page, with 150 and 50 taking 200 across the sheet.
    // mrCancel below proves that OK left the dialog open for the script's last step.
    D->pcPageSetup->SetActivePage(D->tsOptions);
    D->edMarginLeft->SetText("150");
    D->edMarginRight->SetText("50");
  });
  EXPECT_EQ(R.Result, mrCancel);
  EXPECT_FALSE(R.Applied);
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0], Cp1251("Поля страницы не оставляют места для текста!"));
}

TEST_F(PageSetupDialogTest, ClickingACheckBoxsLabelTogglesIt) {
  std::unique_ptr<TfmPageSetup> D(new TfmPageSetup(nullptr));
  D->AfterConstruction();
  D->SetValues(TPageSetupValues{});
  int Labels = 0;
  // The labels are reached as components of the form. Those of the margin fields have no check box
  // as focus control and are passed over, which leaves the six option labels.
  for (int32_t I = 0; I < D->GetComponentCount(); ++I) {
    auto* L = dynamic_cast<TLabel*>(D->GetComponent(I));
    auto* Box = L ? dynamic_cast<TCheckBox*>(L->GetFocusControl()) : nullptr;
    if (!Box) continue;
    ++Labels;
    const bool Was = Box->GetChecked();
    ASSERT_TRUE(L->OnClick) << Box->GetName();
    // The label passes itself as Sender, since Label7Click casts Sender to a label and starts from
    // its focus control.
    L->OnClick(L);
    EXPECT_NE(Box->GetChecked(), Was) << Box->GetName();
  }
  EXPECT_EQ(Labels, 6);
}

}  // namespace

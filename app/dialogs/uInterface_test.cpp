// The interface dialog on the headless display, acting at once on a fake main window.
#include "app/dialogs/uInterface.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/parts/AppTestUtil.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::app::testutil::Pump;

// Checks the interface dialog against an in-memory main window that stores a style and a
// look-and-feel per owner and counts the calls made to it. The fixture builds a dialog on this
// host, and the tests then work its controls and read the host back. The counters separate filling
// the dialog, which must change nothing, from a real change, which must be passed on. Host values
// that a test needs at the start have to be set before Open, because the dialog reads them while
// it is built.
class TFakeInterfaceHost : public IInterfaceHost {
 public:
  // Each owner starts on the number that follows the look-and-feel, which is the last radio button
  // of its page.
  int32_t Styles[kStyleOwnerCount] = {5, 4, 0, 4};
  std::unique_ptr<TkcLookAndFeel> Looks[kStyleOwnerCount];
  int StyleSets = 0, Propagated = 0;
  TFakeInterfaceHost() {
    // The main window's owners start standard, with the system's style.
    for (auto& L : Looks) {
      L = std::make_unique<TkcLookAndFeel>(nullptr);
      L->SetKind(lfStandard);
      L->SetNativeStyle(true);
    }
  }
  int32_t GetOwnerStyle(TStyleOwner Owner) override { return Styles[Owner]; }
  void SetOwnerStyle(TStyleOwner Owner, int32_t Style) override {
    ++StyleSets;
    Styles[Owner] = Style;
  }
  TkcLookAndFeel* GetOwnerLookAndFeel(TStyleOwner Owner) override { return Looks[Owner].get(); }
  void PropagateStyles() override { ++Propagated; }
};

// Dialog is declared after Host, so it is destroyed first and never holds a dead host.
class InterfaceTest : public testing::Test {
 protected:
  TFakeInterfaceHost Host;
  std::unique_ptr<TfmInterface> Dialog;
  void TearDown() override {
    Dialog.reset();
    // Application outlives the test, so an idle handler left on it would run in the next one.
    Application->OnIdle = nullptr;
    test::ResetThreadWindows();
    Pump();
  }
  void Open() {
    Dialog.reset();
    Dialog.reset(new TfmInterface(Application, &Host));
    Dialog->AfterConstruction();
  }
  // Gives the position of the checked button, not its style number. -1 means that none is checked.
  int32_t CheckedRadio(TStyleOwner Owner) const {
    const auto& R = Dialog->Pages[Owner].Radios;
    for (size_t I = 0; I < R.size(); ++I)
      if (R[I]->GetChecked()) return static_cast<int32_t>(I);
    return -1;
  }
};

TEST(LookAndFeelKindIndex, ComboOrderIsStandardFlatUltraFlat) {
  EXPECT_EQ(LookAndFeelKindIndex(lfStandard), 0);
  EXPECT_EQ(LookAndFeelKindIndex(lfFlat), 1);
  EXPECT_EQ(LookAndFeelKindIndex(lfUltraFlat), 2);
  for (TkcLookAndFeelKind K : {lfStandard, lfFlat, lfUltraFlat})
    EXPECT_EQ(LookAndFeelKindOfIndex(LookAndFeelKindIndex(K)), K);
}

// The values differ between owners, so a page that read its neighbour's would be noticed. The
// rolls keep style 4, and the tabs' -1 has to appear as the last radio without being replaced in
// the host.
TEST_F(InterfaceTest, FillingShowsTheOwnersAndAppliesNothing) {
  Host.Styles[soToolbars] = 3;
  Host.Styles[soTabs] = -1;  // a style no radio button carries
  Host.Styles[soStatus] = 1;
  Host.Looks[soRolls]->SetNativeStyle(false);
  Host.Looks[soRolls]->SetKind(lfUltraFlat);
  Host.Looks[soStatus]->SetKind(lfFlat);
  Open();
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Интерфейс"));
  EXPECT_EQ(Dialog->btClose->GetCaption(), "&OK");
  EXPECT_EQ(Dialog->pcInterface->GetPageCount(), 4);
  EXPECT_EQ(CheckedRadio(soToolbars), 3);
  EXPECT_EQ(CheckedRadio(soRolls), 4);
  EXPECT_EQ(CheckedRadio(soTabs), 4);  // "Настраиваемый"
  EXPECT_EQ(Dialog->Pages[soTabs].Radios[4]->GetCaption(), Cp1251("Настраиваемый"));
  EXPECT_EQ(CheckedRadio(soStatus), 1);
  EXPECT_TRUE(Dialog->Pages[soToolbars].cbNative->GetChecked());
  EXPECT_FALSE(Dialog->Pages[soRolls].cbNative->GetChecked());
  EXPECT_EQ(Dialog->Pages[soRolls].cbKind->GetItemIndex(), 2);
  EXPECT_EQ(Dialog->Pages[soStatus].cbKind->GetItemIndex(), 1);
  EXPECT_EQ(Dialog->Pages[soToolbars].cbKind->GetItemIndex(), 0);
  EXPECT_EQ(Host.StyleSets, 0);
  EXPECT_EQ(Host.Propagated, 0);
  EXPECT_EQ(Host.Styles[soTabs], -1);
}

TEST_F(InterfaceTest, EachRadioButtonSetsItsNumberAtOnceAndPassesItOn) {
  struct Row {
    TStyleOwner Owner;
    std::vector<int32_t> Numbers;
  };
  const Row Rows[] = {
      {soToolbars, {0, 1, 2, 3, 4, 5}},
      {soRolls, {0, 1, 2, 3, 4}},
      {soTabs, {1, 2, 3, 5, 0}},
      {soStatus, {0, 1, 2, 3, 4}},
  };
  // Starts the tabs on their second radio, so their first click, on the last one, is a real
  // change. The other pages open with their last radio already checked.
  Host.Styles[soTabs] = 2;
  Open();
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Owner);
    ASSERT_EQ(Dialog->Pages[R.Owner].Radios.size(), R.Numbers.size());
    // Walk backwards so that every click is a change from the radio checked before.
    for (size_t I = R.Numbers.size(); I-- > 0;) {
      const int Before = Host.Propagated;
      Dialog->Pages[R.Owner].Radios[I]->SetChecked(true);
      EXPECT_EQ(Host.Styles[R.Owner], R.Numbers[I]);
      // Checking a radio that is already checked passes nothing on. For the toolbars I = 5 adds 0
      // and I = 4 to 0 add 1 each, while each click on the tabs adds 1.
      EXPECT_EQ(Host.Propagated, Before + (I + 1 == R.Numbers.size() && R.Owner != soTabs ? 0 : 1));
      if (R.Owner == soTabs) EXPECT_EQ(Dialog->pcInterface->GetStyle(), R.Numbers[I]);
    }
  }
}

TEST_F(InterfaceTest, TheNativeStyleCheckBoxSwitchesTheOwners) {
  Open();
  // The tabs are used because the dialog's own page control has to follow them, while the other
  // owners keep their setting.
  Dialog->Pages[soTabs].cbNative->Toggle();
  EXPECT_FALSE(Host.Looks[soTabs]->GetNativeStyle());
  EXPECT_FALSE(Dialog->pcInterface->GetLookAndFeel()->GetNativeStyle());
  EXPECT_TRUE(Host.Looks[soToolbars]->GetNativeStyle());
  EXPECT_EQ(Host.Propagated, 1);
  Dialog->Pages[soTabs].cbNative->Toggle();
  EXPECT_TRUE(Host.Looks[soTabs]->GetNativeStyle());
  EXPECT_EQ(Host.Propagated, 2);
}

TEST_F(InterfaceTest, ChoosingAKindFollowsTheLookAndFeelWithoutNativeStyle) {
  Host.Styles[soStatus] = 2;
  // The page shows the last radio for -1 already, so checking it again changes nothing. The host
  // still has to receive style 0.
  Host.Styles[soTabs] = -1;
  Open();
  // The kind is chosen with a real key press, which needs a visible form and a focused combo box.
  Dialog->Show();
  struct Row {
    TStyleOwner Owner;
    TkcLookAndFeelKind Kind;
    int32_t Style;
  };
  const Row Rows[] = {{soStatus, lfFlat, 4}, {soTabs, lfFlat, 0}, {soToolbars, lfFlat, 5}};
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Owner);
    const auto& P = Dialog->Pages[R.Owner];
    // The combo box can take the focus only while its page is the active one.
    Dialog->pcInterface->SetActivePage(P.Sheet);
    Pump();
    P.cbKind->SetFocus();
    Pump();
    const int Before = Host.Propagated;
    test::KeyPress(VK_DOWN);  // "Стандартный" to "Плоский"
    Pump();
    EXPECT_EQ(P.cbKind->GetItemIndex(), 1);
    EXPECT_EQ(Host.Styles[R.Owner], R.Style);
    EXPECT_FALSE(Host.Looks[R.Owner]->GetNativeStyle());
    EXPECT_EQ(Host.Looks[R.Owner]->GetKind(), R.Kind);
    EXPECT_FALSE(P.cbNative->GetChecked());
    EXPECT_TRUE(P.Radios.back()->GetChecked());
    // The radio button, the check box and the kind all change, yet the styles are passed on only
    // once.
    EXPECT_EQ(Host.Propagated, Before + 1);
  }
  EXPECT_EQ(Dialog->pcInterface->GetStyle(), 0);
  EXPECT_EQ(Dialog->pcInterface->GetLookAndFeel()->GetKind(), lfFlat);
}

TEST_F(InterfaceTest, ThereIsNoCancelEscapeKeepsWhatChanged) {
  // ExecuteInterface blocks in its modal loop, so the test acts from the idle handler. The cast
  // skips idle calls made while another form, or none, is active.
  Application->OnIdle = [](TObject*, bool&) {
    if (auto* D = dynamic_cast<TfmInterface*>(Screen->GetActiveForm())) {
      D->Pages[soRolls].Radios[1]->SetChecked(true);
      test::KeyPress(VK_ESCAPE);
    }
  };
  ExecuteInterface(Host);
  EXPECT_EQ(Host.Styles[soRolls], 1);
  // A lower bound, since the idle handler may run more than once before the dialog closes.
  EXPECT_GE(Host.Propagated, 1);
}

}  // namespace

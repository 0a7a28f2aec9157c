// Tests of the look-and-feel settings: inheritance, notifications, controllers and the
// system-colour fan-out.
#include "lookandfeel/kcLookAndFeels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Exceptions.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "lookandfeel/kcLookAndFeelPainters.h"

namespace {
// Records the changes an owner hears.
struct Owner {
  // Pairs stay in the order of the calls, so index 0 is the first notice and the size is the
  // number of notices.
  std::vector<std::pair<TkcLookAndFeel*, TkcLookAndFeelValues>> Heard;
  void Changed(TkcLookAndFeel* Sender, TkcLookAndFeelValues V) { Heard.push_back({Sender, V}); }
  void Watch(TkcLookAndFeel& L) { L.OnChanged = TkcLookAndFeelChangedEvent(this, &Owner::Changed); }
};

class LookAndFeel : public ::testing::Test {
 protected:
  // The root lives until the end of the program, so a value assigned in one test would leak into
  // the next. Clearing it on both sides gives each test an unassigned root and leaves one behind
  // for tests outside this fixture.
  void SetUp() override { RootLookAndFeel()->ResetAssignedValues(); }
  void TearDown() override { RootLookAndFeel()->ResetAssignedValues(); }
};
}  // namespace

TEST_F(LookAndFeel, NewFollowsTheRootWithNothingAssigned) {
  TkcLookAndFeel L(nullptr);
  EXPECT_EQ(L.GetKind(), lfUltraFlat);
  EXPECT_FALSE(L.GetNativeStyle());
  EXPECT_TRUE(L.GetAssignedValues().Empty());
  EXPECT_EQ(L.EffectiveMaster(), RootLookAndFeel());
}

TEST_F(LookAndFeel, RootChangeReachesGrandchildrenButNotLocallyAssigned) {
  TkcLookAndFeel Child(nullptr), Grand(nullptr), Own(nullptr);
  // Grand hangs on Child and not on the root, so the root's change has to travel two levels to
  // reach it.
  Grand.SetMaster(&Child);
  Own.SetMaster(&Child);
  // Done before the owners start watching, so the notice for this change is not counted.
  Own.SetKind(lfFlat);
  Owner OC, OG, OO;
  OC.Watch(Child);
  OG.Watch(Grand);
  OO.Watch(Own);
  RootLookAndFeel()->SetKind(lfStandard);
  EXPECT_EQ(Grand.GetKind(), lfStandard);
  ASSERT_EQ(OG.Heard.size(), 1u);
  EXPECT_EQ(OG.Heard[0].second, TkcLookAndFeelValues{lfvKind});
  EXPECT_EQ(OC.Heard.size(), 1u);
  // Own has its own kind and the root changed nothing else, so no effective value of Own moved and
  // its owner hears nothing.
  EXPECT_TRUE(OO.Heard.empty());
  EXPECT_EQ(Own.GetKind(), lfFlat);
}

TEST_F(LookAndFeel, SettingTheSameValueMarksAssignedWithoutNotice) {
  TkcLookAndFeel L(nullptr);
  Owner O;
  O.Watch(L);
  // This is the value L already inherits, so only the assigned set grows; the effective kind is
  // the same and no change is reported.
  L.SetKind(lfUltraFlat);
  EXPECT_TRUE(L.IsKindStored());
  EXPECT_TRUE(O.Heard.empty());
  L.SetNativeStyle(true);
  ASSERT_EQ(O.Heard.size(), 1u);
  EXPECT_EQ(O.Heard[0].second, TkcLookAndFeelValues{lfvNativeStyle});
}

TEST_F(LookAndFeel, SetMasterToCurrentDoesNothingAndNoneGoesBackToRoot) {
  TkcLookAndFeel M(nullptr), C(nullptr);
  M.SetKind(lfFlat);
  Owner O;
  O.Watch(C);
  // The root is already the effective master of C, so naming it explicitly changes no value.
  C.SetMaster(RootLookAndFeel());
  EXPECT_TRUE(O.Heard.empty());
  C.SetMaster(&M);
  EXPECT_EQ(C.GetKind(), lfFlat);
  EXPECT_EQ(M.ListenerCount(), 1);
  C.SetMaster(nullptr);
  EXPECT_EQ(C.GetKind(), lfUltraFlat);
  EXPECT_EQ(M.ListenerCount(), 0);
  // One notice for ultra flat to flat when M became the master, one for the way back; the call
  // with the root added none.
  EXPECT_EQ(O.Heard.size(), 2u);
}

TEST_F(LookAndFeel, FreeingAMasterReparentsChildrenAndReportsOnlyDifferences) {
  TkcLookAndFeel C(nullptr), Same(nullptr);
  Owner OC, OS;
  {
    // The inner block destroys M while C and Same still follow it.
    TkcLookAndFeel M(nullptr);
    M.SetKind(lfStandard);
    C.SetMaster(&M);
    Same.SetMaster(&M);
    // With its own kind and the same native style under M and under the root, Same loses nothing
    // when M goes.
    Same.SetKind(lfFlat);
    OC.Watch(C);
    OS.Watch(Same);
  }
  EXPECT_EQ(C.EffectiveMaster(), RootLookAndFeel());
  EXPECT_EQ(C.GetKind(), lfUltraFlat);
  ASSERT_EQ(OC.Heard.size(), 1u);
  // The kind falls from standard to ultra flat, while native style is off under both masters and
  // so is left out of the set.
  EXPECT_EQ(OC.Heard[0].second, TkcLookAndFeelValues{lfvKind});
  EXPECT_TRUE(OS.Heard.empty());
}

TEST_F(LookAndFeel, AssignCopiesValuesAndMaster) {
  TkcLookAndFeel M(nullptr), Src(nullptr), Dst(nullptr);
  M.SetNativeStyle(true);
  Src.SetMaster(&M);
  Src.SetKind(lfStandard);
  Owner O;
  O.Watch(Dst);
  Dst.Assign(&Src);
  EXPECT_EQ(Dst.GetKind(), lfStandard);
  // Src never assigned a native style; the value comes from M, which shows that the master was
  // copied too.
  EXPECT_TRUE(Dst.GetNativeStyle());
  EXPECT_EQ(Dst.GetMaster(), &M);
  ASSERT_FALSE(O.Heard.empty());
  EXPECT_EQ(O.Heard[0].second, (TkcLookAndFeelValues{lfvKind, lfvNativeStyle}));
  TkcInterfacedPersistent NotALookAndFeel(nullptr);
  EXPECT_THROW(Dst.Assign(&NotALookAndFeel), EConvertError);
}

TEST_F(LookAndFeel, LastControllerGoingResetsTheRoot) {
  TkcLookAndFeel L(nullptr);
  {
    TkcLookAndFeelController A(nullptr), B(nullptr);
    EXPECT_EQ(RootLookAndFeel()->ControllerCount(), 2);
    // The value goes to the root, so both L and the second controller read it back.
    A.SetKind(lfFlat);
    EXPECT_EQ(L.GetKind(), lfFlat);
    EXPECT_EQ(B.GetKind(), lfFlat);
    // A controller is not accepted by a look-and-feel other than the root.
    L.AddListener(&A);
    EXPECT_EQ(L.ListenerCount(), 0);
  }
  EXPECT_EQ(RootLookAndFeel()->ControllerCount(), 0);
  // The flat kind set through A is still assigned on the root when the block ends; it is dropped
  // once the count of controllers reaches zero.
  EXPECT_EQ(L.GetKind(), lfUltraFlat);
}

TEST_F(LookAndFeel, SysColorChangeDropsRadioImagesFirstThenNotifiesEveryLookAndFeel) {
  TkcLookAndFeel L(nullptr);
  std::vector<std::string> Order;
  struct Rec {
    std::vector<std::string>* Order;
    void Changed(TkcLookAndFeel*, TkcLookAndFeelValues V) {
      // Samples the image list at the moment of the notice, which turns the order of the two steps
      // into something the test can compare.
      Order->push_back(RadioButtonImageList()->Prepared() ? "owner-with-images" : "owner-after-reset");
      EXPECT_EQ(V, TkcLookAndFeelValues{lfvNativeStyle});
    }
  } R{&Order};
  L.OnChanged = TkcLookAndFeelChangedEvent(&R, &Rec::Changed);
  // Without prepared images the handler would record the expected text whatever the order was.
  RadioButtonImageList()->Prepare();
  ASSERT_TRUE(RadioButtonImageList()->Prepared());
  SendMessage(SystemPaletteListener()->GetWindow(), WM_SYSCOLORCHANGE, 0, 0);
  // Heard through its own notifier and again through the root it follows; each time
  // after the images were dropped.
  ASSERT_FALSE(Order.empty());
  for (const auto& O : Order) EXPECT_EQ(O, "owner-after-reset");
}

TEST_F(LookAndFeel, NativeStyleWithoutVisualStylesPaintsByKind) {
  klv::lookandfeel::RestartThemeManager();
  TkcLookAndFeel L(nullptr);
  L.SetNativeStyle(true);
  L.SetKind(lfFlat);
  EXPECT_EQ(PainterClassOfLookAndFeel(&L), TkcFlatLookAndFeelPainter::Instance());
  L.SetKind(lfStandard);
  EXPECT_EQ(PainterClassOfLookAndFeel(&L), TkcStandardLookAndFeelPainter::Instance());
  L.SetKind(lfUltraFlat);
  EXPECT_EQ(PainterClassOfLookAndFeel(&L), TkcUltraFlatLookAndFeelPainter::Instance());
  // From here on visual styles count as present, so the same native look-and-feel gets the themed
  // painter; switching native style off brings back the painter of its kind.
  klv::lookandfeel::testutil::ThemedScope T;
  EXPECT_EQ(PainterClassOfLookAndFeel(&L), TkcWinXPLookAndFeelPainter::Instance());
  L.SetNativeStyle(false);
  EXPECT_EQ(PainterClassOfLookAndFeel(&L), TkcUltraFlatLookAndFeelPainter::Instance());
}

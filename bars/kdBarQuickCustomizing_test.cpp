// The customizing popup of a command while the bars are customized, and the quick
// customization of a toolbar's mark.
#include "bars/kdBarQuickCustomizing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarEditItems.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

class CustPopupTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Form->SetBounds(100, 100, 500, 300);
    Form->Show();
    Tools = Bar("Tools");
    for (const char* N : {"Save", "Cut", "Copy"}) Link(Tools, Button(N));
    Tools->SetDockingStyle(dsTop);
    Tools->SetVisible(true);
    pt::PumpMessages();
    Manager->SetCustomizing(true);
    pt::PumpMessages();
  }
  void TearDown() override {
    if (Manager) Manager->SetCustomizing(false);
    BarTest::TearDown();
  }
  TkdBarItemLink* L(int32_t I) { return Tools->ItemLinks()->GetItem(I); }
  POINT Screen(TkdBarItemLink* Link) {
    const RECT R = Link->ItemRect;
    POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    ClientToScreen(Tools->GetControl()->GetHandle(), &P);
    return P;
  }
  TkdBarCustomizingPopup* RightClick(TkdBarItemLink* Link) {
    // Apart from the last click by more than the double-click time.
    pt::AdvanceClock(GetDoubleClickTime() + 1);
    pt::PumpMessages();
    const POINT P = Screen(Link);
    pt::MouseClick(P.x, P.y, 3);
    pt::PumpMessages();
    return CustomizingPopup();
  }
  static bool Down(TkdBarCustomizingPopup* P, int32_t Tag) {
    auto* B = dynamic_cast<TkdBarButton*>(P->Entry(Tag));
    return B && B->GetDown();
  }
  // Runs an entry as a click on it does (the popup closes first).
  static void Choose(TkdBarCustomizingPopup* P, int32_t Tag) {
    TkdBarItem* E = P->Entry(Tag);
    ASSERT_NE(E, nullptr);
    P->CloseAll();
    pt::PumpMessages();
    E->Click();
    pt::PumpMessages();
  }
  TkdBar* Tools = nullptr;
};

TEST_F(CustPopupTest, ARightClickOnACommandOpensItsPopupShowingTheCommandsState) {
  TkdBarCustomizingPopup* P = RightClick(L(0));
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(CustomizingPopupLink(), L(0));
  RECT W{};
  GetWindowRect(P->GetHandle(), &W);
  EXPECT_EQ(W.left, Screen(L(0)).x);
  std::vector<std::string> Captions;
  for (int32_t I = 0; I < P->Entries()->GetCount(); ++I)
    Captions.push_back(P->Entries()->GetItem(I)->GetItem()->GetCaption());
  EXPECT_EQ(Captions, (std::vector<std::string>{"&Reset", "&Delete", "&Name:", "Defa&ult style", "&Text Only (Always)",
                                                "Text &Only (in Menus)", "Image &and Text", "Begin a &Group"}));
  auto* Name = dynamic_cast<TkdBarEdit*>(P->Entry(cpeName));
  ASSERT_NE(Name, nullptr);
  EXPECT_EQ(Name->GetText(), "Save");
  EXPECT_TRUE(Down(P, cpeDefaultStyle));
  EXPECT_FALSE(P->Entry(cpeBeginGroup)->GetEnabled()) << "the first command begins no group";
  P->CloseAll();
  pt::PumpMessages();
  EXPECT_EQ(CustomizingPopup(), nullptr);

  L(2)->SetBeginGroup(true);
  P = RightClick(L(2));
  ASSERT_NE(P, nullptr);
  EXPECT_TRUE(P->Entry(cpeBeginGroup)->GetEnabled());
  EXPECT_TRUE(Down(P, cpeBeginGroup));
  P->CloseAll();
  pt::PumpMessages();

  // Beside the commands nothing opens at run time.
  EXPECT_FALSE(ShowCustomizingPopup(Tools->GetControl(), POINT{-5, -5}));
  EXPECT_EQ(CustomizingPopup(), nullptr);
}

// An entry chosen on the second command, and what the command shows afterwards.
struct EntryCase {
  const char* Name;
  std::vector<int32_t> Tags;
  std::string Caption;
  TkdBarPaintStyle Style;
  bool BeginGroup;
};

class CustPopupEntries : public CustPopupTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(CustPopupEntries, ChangeTheCommandTheyWereOpenedFor) {
  L(1)->SetUserCaption("Snip");
  for (int32_t Tag : GetParam().Tags) {
    TkdBarCustomizingPopup* P = RightClick(L(1));
    ASSERT_NE(P, nullptr);
    Choose(P, Tag);
  }
  EXPECT_EQ(L(1)->GetCaption(), GetParam().Caption);
  EXPECT_EQ(L(1)->GetPaintStyle(), GetParam().Style);
  EXPECT_EQ(L(1)->GetStoredBeginGroup(), GetParam().BeginGroup);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CustPopupEntries,
    ::testing::Values(EntryCase{"text_only", {cpeTextOnlyAlways}, "Snip", psCaption, false},
                      EntryCase{"image_and_text", {cpeImageAndText}, "Snip", psCaptionGlyph, false},
                      EntryCase{"text_only_then_reset", {cpeTextOnlyAlways, cpeReset}, "Cut", psStandard, false},
                      EntryCase{"group", {cpeBeginGroup}, "Snip", psStandard, true},
                      EntryCase{"group_twice", {cpeBeginGroup, cpeBeginGroup}, "Snip", psStandard, false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CustPopupTest, DeleteFreesTheCommandsLinkAndTheNameFieldRenamesOrRefusesABlank) {
  TkdBarCustomizingPopup* P = RightClick(L(1));
  ASSERT_NE(P, nullptr);
  Choose(P, cpeDelete);
  ASSERT_EQ(Tools->ItemLinks()->GetCount(), 2);
  EXPECT_EQ(L(1)->GetCaption(), "Copy");

  P = RightClick(L(1));
  ASSERT_NE(P, nullptr);
  auto* Name = dynamic_cast<TkdBarEdit*>(P->Entry(cpeName));
  ASSERT_NE(Name, nullptr);
  Name->SetText("Duplicate");
  EXPECT_EQ(L(1)->GetCaption(), "Duplicate");
  EXPECT_EQ(L(1)->GetItem()->GetCaption(), "Copy") << "only this link is renamed";

  static std::string Shown;
  static UINT Flags = 0;
  Shown.clear();
  pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT Type) {
    Shown = Text;
    Flags = Type;
    return IDOK;
  });
  Name->SetText("");
  pt::PumpMessages();
  EXPECT_EQ(Shown, "A command name cannot be blank. Please enter a name.");
  EXPECT_EQ(Flags & MB_ICONERROR, UINT(MB_ICONERROR));
  EXPECT_EQ(L(1)->GetCaption(), "Duplicate") << "the link keeps its name";
  EXPECT_EQ(CustomizingPopup(), nullptr) << "the popup closed";
}

TEST_F(CustPopupTest, AnOpenPopupGoesWithItsManager) {
  TkdBarCustomizingPopup* P = RightClick(L(0));
  ASSERT_NE(P, nullptr);
  ASSERT_EQ(TCustomkdBarControl::ActiveBarControl(), P);
  // The form frees the manager while customizing and the popup is still open.
  Form.reset();
  Manager = nullptr;
  EXPECT_FALSE(IsLiveBarControl(P)) << "the popup would ask the freed manager for its owner window";
  EXPECT_EQ(CustomizingPopup(), nullptr);
  EXPECT_EQ(CustomizingPopupLink(), nullptr);
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
}

}  // namespace

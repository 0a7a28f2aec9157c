// The customizing popup of a command while the bars are customized, and the quick
// customization of a toolbar's mark.
#include "bars/kdBarQuickCustomizing.h"

#include "bars/kdBarHints.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarCustomizing.h"
#include "bars/kdBarEditItems.h"
#include "classlib/ShortCuts.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// Fixture with one top-docked toolbar of three commands, Save, Cut and Copy, whose manager is
// already customizing. Tests open the popup with a simulated right click and then act on its
// entries, which they look up by tag.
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
    // The toolbar is shown and its messages are pumped before customizing starts, so it has a
    // window and laid-out links by the time a test asks for a link's position.
    Manager->SetCustomizing(true);
    pt::PumpMessages();
  }
  void TearDown() override {
    // The test that destroys the form sets Manager to null, and this check keeps the teardown from
    // calling into the freed manager. In the other tests customizing ends before the base fixture
    // takes things apart.
    if (Manager) Manager->SetCustomizing(false);
    BarTest::TearDown();
  }
  TkdBarItemLink* L(int32_t I) { return Tools->ItemLinks()->GetItem(I); }
  // Centre of a link in screen coordinates. ItemRect is relative to the toolbar's client area, so
  // a rectangle from 10 to 34 gives x = 22, which ClientToScreen then shifts by the window's
  // position.
  POINT Screen(TkdBarItemLink* Link) {
    const RECT R = Link->ItemRect;
    POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    ClientToScreen(Tools->GetControl()->GetHandle(), &P);
    return P;
  }
  // Returns whatever popup is open after the click, or null when none opened, so callers assert on
  // the result before using it.
  TkdBarCustomizingPopup* RightClick(TkdBarItemLink* Link) {
    // Apart from the last click by more than the double-click time.
    pt::AdvanceClock(GetDoubleClickTime() + 1);
    pt::PumpMessages();
    // The position is read after the pump, so messages left over from an earlier entry are handled
    // before ItemRect is used.
    const POINT P = Screen(Link);
    pt::MouseClick(P.x, P.y, 3);
    pt::PumpMessages();
    return CustomizingPopup();
  }
  // An absent entry, or one that is not a TkdBarButton, also reads as not down. A test that
  // expects false should therefore check separately that the entry exists.
  static bool Down(TkdBarCustomizingPopup* P, int32_t Tag) {
    auto* B = dynamic_cast<TkdBarButton*>(P->Entry(Tag));
    return B && B->GetDown();
  }
  // Runs an entry as a click on it does (the popup closes first).
  static void Choose(TkdBarCustomizingPopup* P, int32_t Tag) {
    // The entry is fetched while the popup is still open, because P is not touched again once
    // CloseAll and the pump have run. The click then goes to the item itself.
    TkdBarItem* E = P->Entry(Tag);
    // A failed ASSERT returns from this helper alone: the failure is recorded, but the calling
    // test carries on. The macro also requires the helper to return void.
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
  // The popup's left edge lies at the x of the click, which RightClick places at the centre of the
  // command.
  EXPECT_EQ(W.left, Screen(L(0)).x);
  std::vector<std::string> Captions;
  for (int32_t I = 0; I < P->Entries()->GetCount(); ++I)
    Captions.push_back(P->Entries()->GetItem(I)->GetItem()->GetCaption());
  // Comparing the whole list fixes the order and also proves what is absent: none of the entries
  // with negative tags, and neither cpeVisible nor cpeMostRecentlyUsed.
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

  // The counterpart of the first command: a later link can begin a group, so its entry is enabled,
  // and it is down because the flag was set before the popup opened.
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
  // Becomes the last part of the test's name, so it must be unique within the suite and use
  // letters, digits and underscores.
  const char* Name;
  // Chosen in this order, each from a newly opened popup.
  std::vector<int32_t> Tags;
  std::string Caption;
  TkdBarPaintStyle Style;
  bool BeginGroup;
};

class CustPopupEntries : public CustPopupTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(CustPopupEntries, ChangeTheCommandTheyWereOpenedFor) {
  // A caption set on the link differs from the item's own "Cut", which makes the two
  // distinguishable afterwards: a reset must bring back "Cut", while the other entries must leave
  // "Snip" alone.
  L(1)->SetUserCaption("Snip");
  for (int32_t Tag : GetParam().Tags) {
    // Choose closes the popup, so each tag needs another right click. The new popup also has to
    // pick up the state the previous entry left behind.
    TkdBarCustomizingPopup* P = RightClick(L(1));
    ASSERT_NE(P, nullptr);
    Choose(P, Tag);
  }
  EXPECT_EQ(L(1)->GetCaption(), GetParam().Caption);
  EXPECT_EQ(L(1)->GetPaintStyle(), GetParam().Style);
  EXPECT_EQ(L(1)->GetStoredBeginGroup(), GetParam().BeginGroup);
}

// Two cases chain entries. Text only sets psCaption, and the reset after it returns both style and
// caption to the item's own. Begin a group toggles, so one choice gives true and two give false
// again.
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
  // Three links become two and the later ones move up, so index 1 now means Copy. The assertion
  // stops the test before L(1) could reach past the end.
  ASSERT_EQ(Tools->ItemLinks()->GetCount(), 2);
  EXPECT_EQ(L(1)->GetCaption(), "Copy");

  P = RightClick(L(1));
  ASSERT_NE(P, nullptr);
  auto* Name = dynamic_cast<TkdBarEdit*>(P->Entry(cpeName));
  ASSERT_NE(Name, nullptr);
  // Setting the text commits it at once: the link's caption changes while the popup is still open
  // and without a further key.
  Name->SetText("Duplicate");
  EXPECT_EQ(L(1)->GetCaption(), "Duplicate");
  EXPECT_EQ(L(1)->GetItem()->GetCaption(), "Copy") << "only this link is renamed";

  // The message box handler below captures nothing and reports through these statics. Shown is
  // cleared first because statics keep their value if the test is repeated in the same process.
  static std::string Shown;
  static UINT Flags = 0;
  Shown.clear();
  // Answers the message box in the user's place with IDOK and keeps its text and flags for the
  // checks below.
  pt::SetMessageBoxAnswer([](const char* Text, const char*, UINT Type) {
    Shown = Text;
    Flags = Type;
    return IDOK;
  });
  // Refusing the blank also closes the popup, so Name and P are not used after this line.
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
  // The popup must be the active bar control beforehand, otherwise the null check at the end would
  // prove nothing about clearing it.
  ASSERT_EQ(TCustomkdBarControl::ActiveBarControl(), P);
  // The form frees the manager while customizing and the popup is still open.
  Form.reset();
  // The manager went with the form. Clearing the fixture's pointer is what makes TearDown skip its
  // call on it.
  Manager = nullptr;
  // P may point to a destroyed window by now, so the test passes it as a value to look up and
  // never calls through it.
  EXPECT_FALSE(IsLiveBarControl(P)) << "the popup would ask the freed manager for its owner window";
  EXPECT_EQ(CustomizingPopup(), nullptr);
  EXPECT_EQ(CustomizingPopupLink(), nullptr);
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
}

}  // namespace

namespace {

// Fixture with twelve buttons on a form only 300 wide, so the docked toolbar is truncated and its
// mark leads to the rest. The clock is frozen, and delays pass only when a test advances it.
class QuickTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    pt::FreezeClock(true);
    Form->SetBounds(100, 100, 300, 200);
    Form->Show();
    Tools = Bar("Tools");
    for (int I = 1; I <= 12; ++I) Link(Tools, Button("Button " + std::to_string(I)));
    Tools->SetDockingStyle(dsTop);
    Tools->SetVisible(true);
    pt::PumpMessages();
  }
  void TearDown() override {
    // The clock runs again before the base teardown, so the freeze does not leak into later tests.
    pt::FreezeClock(false);
    BarTest::TearDown();
  }
  TkdBarControl* Window() { return Tools->GetControl(); }
  POINT MarkCentre() {
    RECT M = Window()->MarkClientRect();
    POINT P{(M.left + M.right) / 2, (M.top + M.bottom) / 2};
    ClientToScreen(Window()->GetHandle(), &P);
    return P;
  }
  void ClickMark() {
    const POINT P = MarkCentre();
    // Without this step a second ClickMark would fall at the same frozen time as the first and
    // could count as a double click.
    pt::AdvanceClock(GetDoubleClickTime() + 1);
    // The move comes first, as with a real mouse: it lights the mark (state 1), and the click then
    // drops it (state 2).
    pt::MouseMove(P.x, P.y);
    pt::MouseClick(P.x, P.y);
    pt::PumpMessages();
  }
  // The toolbar's links that got no place.
  std::vector<TkdBarItemLink*> Hidden() {
    std::vector<TkdBarItemLink*> H;
    for (int32_t I = 0; I < Tools->ItemLinks()->GetCount(); ++I) {
      TkdBarItemLink* L = Tools->ItemLinks()->GetItem(I);
      // A link without a place has no width. A rectangle from 0 to 0 counts as hidden, one from 10
      // to 34 does not.
      if (L->ItemRect.right <= L->ItemRect.left) H.push_back(L);
    }
    return H;
  }
  TkdBar* Tools = nullptr;
};

TEST_F(QuickTest, TheMarkDropsTheButtonsThatDidNotFitAboveAddOrRemoveButtons) {
  ASSERT_TRUE(Window()->Truncated);
  const std::vector<TkdBarItemLink*> Lost = Hidden();
  // Several hidden links are needed for the loop below to say anything about the order of the
  // entries.
  ASSERT_GE(Lost.size(), size_t{3});
  ClickMark();
  TkdBarQuickControl* Q = QuickControl();
  ASSERT_NE(Q, nullptr);
  EXPECT_EQ(Window()->GetMarkState(), 2);
  EXPECT_EQ(Window()->GetQuickControl(), Q);
  TkdBarItemLinks* E = Q->Entries();
  // One entry per hidden link plus "Add or Remove Buttons": with five hidden there are six
  // entries, the commands at 0 to 4 and the submenu at 5.
  ASSERT_EQ(E->GetCount(), static_cast<int32_t>(Lost.size()) + 1);
  for (size_t I = 0; I < Lost.size(); ++I) {
    // The entry is a link of its own that shares the command's item. The original link ties it
    // back to the toolbar.
    EXPECT_EQ(E->GetItem(static_cast<int32_t>(I))->GetItem(), Lost[I]->GetItem());
    EXPECT_EQ(E->GetItem(static_cast<int32_t>(I))->GetOriginalLink(), Lost[I]) << "a use counts for the toolbar";
  }
  TkdBarItemLink* Last = E->GetItem(E->GetCount() - 1);
  EXPECT_EQ(Last->GetItem(), Q->AddRemoveItem());
  EXPECT_EQ(Last->GetCaption(), "&Add or Remove Buttons");
  EXPECT_TRUE(Last->GetBeginGroup());
  RECT W{}, Mark = Window()->MarkClientRect();
  GetWindowRect(Q->GetHandle(), &W);
  // A RECT is mapped as two points, its top left and bottom right corners. The null target means
  // the screen, the system GetWindowRect answers in.
  MapWindowPoints(Window()->GetHandle(), nullptr, reinterpret_cast<POINT*>(&Mark), 2);
  EXPECT_EQ(W.top, Mark.bottom) << "below the mark";
  EXPECT_EQ(W.right, Mark.right) << "its right edge under the mark's";

  // A hidden command runs from there.
  int Runs = 0;
  Lost[0]->GetItem()->OnClick = [&](TObject*) { ++Runs; };
  klv::bars::testutil::ClickLink(Q, E->GetItem(0));
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(QuickControl(), nullptr) << "running a command closes the window";
  EXPECT_EQ(Window()->GetMarkState(), 0);

  // A second press on the mark closes what the first opened.
  ClickMark();
  ASSERT_NE(QuickControl(), nullptr);
  ClickMark();
  EXPECT_EQ(QuickControl(), nullptr);
  EXPECT_EQ(Window()->GetMarkState(), 1) << "no longer pressed, lit under the mouse";
}

TEST_F(QuickTest, AddOrRemoveButtonsHidesAndShowsAButtonWhileTheMenuStaysOpen) {
  ClickMark();
  TkdBarQuickControl* Q = QuickControl();
  ASSERT_NE(Q, nullptr);
  TkdBarSubItem* AddRemove = Q->AddRemoveItem();
  // The submenu is the last entry, and clicking it opens the menu that the following lines look up
  // through its links.
  klv::bars::testutil::ClickLink(Q, Q->Entries()->GetItem(Q->Entries()->GetCount() - 1));
  auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(AddRemove->ItemLinks()->GetBarControl());
  ASSERT_NE(Menu, nullptr);
  TkdBarItemLinks* Entries = AddRemove->ItemLinks();
  // With the fixture's twelve commands this makes thirteen entries. Commands already visible on
  // the toolbar are listed too, unlike in the quick window itself.
  ASSERT_EQ(Entries->GetCount(), Tools->ItemLinks()->GetCount() + 1) << "one per command, then Customize";
  TkdBarItemLink* Customize = Entries->GetItem(Entries->GetCount() - 1);
  EXPECT_EQ(Customize->GetItem()->GetTag(), kdBarCustomizeItemTag);
  EXPECT_TRUE(Customize->GetBeginGroup()) << "no Reset Toolbar for a bar built in code";
  TkdBarItemLink* First = Entries->GetItem(0);
  // The caption is asked of the view rather than of the item, because one shared item serves all
  // these entries and the view takes its looks from the toolbar link.
  auto* View = dynamic_cast<TkdBarQuickCustItemControl*>(First->GetControl());
  ASSERT_NE(View, nullptr);
  EXPECT_EQ(View->GetCaption(), "Button 1");
  EXPECT_EQ(TkdBarQuickCustItem::ToolbarLinkOf(First), Tools->ItemLinks()->GetItem(0));

  klv::bars::testutil::ClickLink(Menu, First);
  EXPECT_FALSE(Tools->ItemLinks()->GetItem(0)->GetVisible());
  EXPECT_EQ(AddRemove->ItemLinks()->GetBarControl(), Menu) << "the menu stays open";
  // The next click hits the same entry, so the double-click time must pass for it to count as a
  // second single click.
  pt::AdvanceClock(GetDoubleClickTime() + 1);
  klv::bars::testutil::ClickLink(Menu, First);
  EXPECT_TRUE(Tools->ItemLinks()->GetItem(0)->GetVisible());
}

// Each entry of "Add or Remove Buttons" looks like its command in a menu, the key that
// runs it in the key column included; a command without a key shows none there.
TEST_F(QuickTest, AddOrRemoveButtonsShowsEachCommandsKey) {
  const TkdShortCut CtrlS = kdscCtrl | 'S';
  Tools->ItemLinks()->GetItem(0)->GetItem()->SetShortCut(CtrlS);
  ClickMark();
  TkdBarQuickControl* Q = QuickControl();
  ASSERT_NE(Q, nullptr);
  klv::bars::testutil::ClickLink(Q, Q->Entries()->GetItem(Q->Entries()->GetCount() - 1));
  auto* Menu = dynamic_cast<TkdBarSubMenuControl*>(Q->AddRemoveItem()->ItemLinks()->GetBarControl());
  ASSERT_NE(Menu, nullptr);
  // The pixel reads below need a real window, and the pump after this lets it paint.
  ASSERT_TRUE(Menu->HandleAllocated());
  pt::PumpMessages();
  TkdBarItemLinks* Entries = Q->AddRemoveItem()->ItemLinks();
  auto* Keyed = dynamic_cast<TkdBarQuickCustItemControl*>(Entries->GetItem(0)->GetControl());
  ASSERT_NE(Keyed, nullptr);
  EXPECT_EQ(Keyed->GetShortCut(), CtrlS) << "the key of the toolbar's command, not of the shared entry";

  const std::string Key = ShortCutToText(CtrlS);
  const int KeyWidth = BarTextWidth(Menu, Key);
  // Counts the pixels in a row's key column that differ from the background. For a row from 0 to
  // 200 that is 22 high, KeyEnd is 200 - 22 - 5 = 173; a key 36 wide makes the strip start at 173
  // - 36 - 2 = 135 and run to the row's right edge.
  auto KeyInk = [&](int32_t I) {
    const RECT R = Entries->GetItem(I)->ItemRect;
    const int KeyEnd = R.right - (R.bottom - R.top) - 5;
    // The background is sampled near the corner of the same row, so the check does not depend on
    // the style's colours.
    const uint32_t Background = pt::ClientPixel(Menu->GetHandle(), R.right - 2, R.top + 1);
    return klv::bars::testutil::Ink::Of(KeyEnd - KeyWidth - 2, R.right, R.top, R.bottom, Background,
                                        [&](int X, int Y) { return pt::ClientPixel(Menu->GetHandle(), X, Y); });
  };
  const auto Shown = KeyInk(0);
  EXPECT_GT(Shown.Pixels, 0) << "Ctrl+S is drawn at the right of its row";
  // This row is the control: the same strip without ink shows that the pixels counted in the first
  // row belong to the key and not to decoration.
  EXPECT_EQ(KeyInk(1).Pixels, 0) << "a command without a key shows none";
  // The caption keeps clear of the key: the menu is widened by the key's room.
  const RECT R0 = Entries->GetItem(0)->ItemRect;
  // The caption starts after a square as wide as the row is high. With a 22 high row at 0 and a
  // caption 48 wide, the key's first ink must be at 70 or later.
  EXPECT_GE(Shown.First, R0.left + (R0.bottom - R0.top) + BarTextWidth(Menu, "Button 1"));
}

TEST_F(QuickTest, TheQuickWindowOfABottomToolbarOpensUpwardsInsideTheWorkArea) {
  const RECT Area = MonitorWorkArea(POINT{0, 0});
  // The form ends exactly at the bottom of the work area: for an area ending at 1040 it spans 920
  // to 1040. A window dropped below a bottom-docked toolbar would have no room there.
  Form->SetBounds(100, Area.bottom - 120, 300, 120);
  Tools->SetDockingStyle(dsBottom);
  pt::PumpMessages();
  ASSERT_TRUE(Window()->Truncated);
  ClickMark();
  TkdBarQuickControl* Q = QuickControl();
  ASSERT_NE(Q, nullptr);
  RECT W{}, Mark = Window()->MarkClientRect();
  GetWindowRect(Q->GetHandle(), &W);
  MapWindowPoints(Window()->GetHandle(), nullptr, reinterpret_cast<POINT*>(&Mark), 2);
  EXPECT_LE(W.bottom, Mark.top) << "above the mark";
  EXPECT_LE(W.bottom, Area.bottom);
  EXPECT_GE(W.top, Area.top);
}

// The classic style shows the mark only on a truncated toolbar; pressed, it leads to the
// hidden buttons all the same.
TEST_F(QuickTest, InTheStandardStyleATruncatedToolbarsMarkOpensQuickCustomizing) {
  Manager->SetStyle(bmsStandard);
  pt::PumpMessages();
  ASSERT_TRUE(Window()->Truncated);
  ASSERT_TRUE(Window()->HasMark());
  ClickMark();
  EXPECT_EQ(Window()->GetMarkState(), 2);
  EXPECT_NE(QuickControl(), nullptr);
}

// However small the style draws its mark, the quick window drops beside the docked bar, in
// line with the mark, and leaves the bar's buttons in sight.
struct BesideCase {
  const char* Name;
  TkdBarManagerStyle Style;
  TkdBarDockingStyle Side;
};

class QuickWindowBesideTheBar : public QuickTest, public ::testing::WithParamInterface<BesideCase> {};

TEST_P(QuickWindowBesideTheBar, InLineWithTheMark) {
  Manager->SetStyle(GetParam().Style);
  Tools->SetDockingStyle(GetParam().Side);
  pt::PumpMessages();
  ASSERT_TRUE(Window()->Truncated);
  ClickMark();
  TkdBarQuickControl* Q = QuickControl();
  ASSERT_NE(Q, nullptr);
  // The bar's client area and its mark are both brought to screen coordinates, so they can be
  // compared with the quick window's rectangle.
  RECT W{}, Client{}, Mark = Window()->MarkClientRect();
  GetWindowRect(Q->GetHandle(), &W);
  GetClientRect(Window()->GetHandle(), &Client);
  MapWindowPoints(Window()->GetHandle(), nullptr, reinterpret_cast<POINT*>(&Client), 2);
  MapWindowPoints(Window()->GetHandle(), nullptr, reinterpret_cast<POINT*>(&Mark), 2);
  RECT Over{};
  // Right and bottom edges are exclusive, so windows that merely touch do not intersect, and a
  // quick window starting exactly at the bar's edge passes.
  EXPECT_FALSE(IntersectRect(&Over, &W, &Client)) << "covers the bar's buttons";
  if (GetParam().Side == dsLeft) {
    EXPECT_GE(W.left, Client.right);
    // A gap of up to two pixels is allowed. For a bar ending at 150 the window may start at 150,
    // 151 or 152.
    EXPECT_LE(W.left, Client.right + 2) << "right of the bar";
    EXPECT_EQ(W.top, Mark.top) << "level with the mark";
  } else {
    EXPECT_GE(W.top, Client.bottom);
    EXPECT_LE(W.top, Client.bottom + 2) << "below the bar";
    EXPECT_EQ(W.right, Mark.right) << "its right edge under the mark's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Styles, QuickWindowBesideTheBar,
    ::testing::Values(BesideCase{"StandardTop", bmsStandard, dsTop}, BesideCase{"StandardLeft", bmsStandard, dsLeft},
                      BesideCase{"EnhancedTop", bmsEnhanced, dsTop}, BesideCase{"FlatTop", bmsFlat, dsTop},
                      BesideCase{"Office11Top", bmsOffice11, dsTop}, BesideCase{"Office11Left", bmsOffice11, dsLeft}),
    [](const ::testing::TestParamInfo<BesideCase>& I) { return std::string(I.param.Name); });

TEST_F(QuickTest, TheHotMarkShowsTheMoreButtonsHint) {
  ASSERT_TRUE(Window()->HasMark());
  const POINT P = MarkCentre();
  pt::MouseMove(P.x, P.y);
  pt::PumpMessages();
  ASSERT_EQ(Window()->GetMarkState(), 1);
  // Exactly the hint delay passes on the frozen clock, so the hint must appear as soon as the
  // delay is reached.
  pt::AdvanceClock(kBarHintShowDelay);
  pt::PumpMessages();
  EXPECT_TRUE(BarHintVisible());
  ASSERT_NE(BarHintWindow(), nullptr);
  EXPECT_EQ(BarHintWindow()->GetHintText(), "More Buttons");
  // The state is set directly and the mouse stays where it is, so the hint must go because of the
  // mark's state and not because of a mouse move.
  Window()->SetMarkState(0);
  EXPECT_FALSE(BarHintVisible()) << "the mark normal again, nothing selected";
}

TEST_F(QuickTest, TheCloseTimerPutsTheMarkBackAfter200ms) {
  ClickMark();
  TkdBarQuickControl* Q = QuickControl();
  ASSERT_NE(Q, nullptr);
  Q->StartCloseTimer();
  EXPECT_TRUE(Q->CloseTimerRunning());
  // 150 ms is still short of the 200 ms limit, and the 60 ms added afterwards make 210, just past
  // it.
  pt::AdvanceClock(150);
  pt::PumpMessages();
  EXPECT_EQ(QuickControl(), Q);
  pt::AdvanceClock(60);
  pt::PumpMessages();
  EXPECT_EQ(QuickControl(), nullptr);
  // The mark goes all the way back to normal although ClickMark left the mouse over it. Closing by
  // a second press leaves it lit instead.
  EXPECT_EQ(Window()->GetMarkState(), 0);
}

// The styles that offer quick customization show the mark on every toolbar that allows
// it, also when all its buttons fit; the others only on a truncated one.
struct MarkCase {
  const char* Name;
  TkdBarManagerStyle Style;
  bool ShowMark, AllowQuick, Expected;
};

class QuickMarkShown : public BarTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(QuickMarkShown, OnAnUntruncatedToolbarByStyleAndBar) {
  const MarkCase& C = GetParam();
  // 600 pixels leave ample room for two short buttons. The test depends on the toolbar not being
  // truncated, since truncation is another reason to show a mark.
  Form->SetBounds(0, 0, 600, 200);
  Form->Show();
  Manager->SetStyle(C.Style);
  TkdBar* Tools = Bar("Tools");
  Link(Tools, Button("B1"));
  Link(Tools, Button("B2"));
  Tools->SetShowMark(C.ShowMark);
  Tools->SetAllowQuickCustomizing(C.AllowQuick);
  Tools->SetDockingStyle(dsTop);
  Tools->SetVisible(true);
  pt::PumpMessages();
  TkdBarControl* W = Tools->GetControl();
  ASSERT_NE(W, nullptr);
  EXPECT_FALSE(W->Truncated);
  EXPECT_EQ(W->HasMark(), C.Expected);
  RECT Client{};
  GetClientRect(W->GetHandle(), &Client);
  const RECT Last = Tools->ItemLinks()->GetItem(1)->ItemRect;
  // Room for the mark after the last button, and the mark drawn there: its arrows stand
  // out from the bar's face.
  EXPECT_EQ(Client.right - Last.right, C.Expected ? kdbar::kMarkSize : 0);
  if (!C.Expected) return;
  // Repaints the window at once, so the pixels read below come from a finished drawing.
  RedrawWindow(W->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const RECT Mark = W->MarkClientRect();
  ASSERT_FALSE(IsRectEmpty(&Mark));
  // The mark may overlap the last button's rectangle by one pixel at most.
  EXPECT_GE(Mark.left + 1, Last.right);
  // The reference colour comes from the rightmost column of the last button, near its top edge, so
  // it follows the style under test.
  const uint32_t Face = pt::ClientPixel(W->GetHandle(), Last.right - 1, 1);
  const auto Ink = klv::bars::testutil::Ink::Of(Mark.left, Mark.right, Mark.top, Mark.bottom, Face,
                                                [&](int X, int Y) { return pt::ClientPixel(W->GetHandle(), X, Y); });
  EXPECT_GT(Ink.Pixels, 4) << "the mark's arrows";
  // Pressed, it drops the quick-customizing window though nothing is hidden.
  POINT P{(Mark.left + Mark.right) / 2, (Mark.top + Mark.bottom) / 2};
  ClientToScreen(W->GetHandle(), &P);
  pt::MouseMove(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  EXPECT_EQ(W->GetMarkState(), 2);
  EXPECT_NE(W->GetQuickControl(), nullptr);
}

// The first four cases vary the style with both bar settings on. The last two take styles that
// show the mark there and switch off one setting each, which shows that either one alone hides it.
INSTANTIATE_TEST_SUITE_P(Styles, QuickMarkShown,
                         ::testing::Values(MarkCase{"Standard", bmsStandard, true, true, false},
                                           MarkCase{"Enhanced", bmsEnhanced, true, true, true},
                                           MarkCase{"Flat", bmsFlat, true, true, true},
                                           MarkCase{"Office11", bmsOffice11, true, true, true},
                                           MarkCase{"NoQuickCustomizing", bmsEnhanced, true, false, false},
                                           MarkCase{"NoMark", bmsFlat, false, true, false}),
                         [](const ::testing::TestParamInfo<MarkCase>& I) { return std::string(I.param.Name); });

// A floating toolbar of a style with quick customization carries the mark in its caption:
// drawn there, pressed rather than dragged, lit under the mouse, and put back by its
// timer once the mouse has gone, since the caption band reports no mouse leave.
class FloatingMarkTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    pt::FreezeClock(true);
    Form->SetBounds(100, 100, 300, 200);
    Form->Show();
    Manager->SetStyle(bmsFlat);
    Tools = Bar("Tools");
    for (int I = 1; I <= 3; ++I) Link(Tools, Button("B" + std::to_string(I)));
    // The form covers 100 to 400 across and 100 to 300 down, so a bar floating at 150, 350 lies
    // below it. The position is set before the bar is made to float.
    Tools->SetFloatLeft(150);
    Tools->SetFloatTop(350);
    Tools->SetDockingStyle(dsNone);
    Tools->SetVisible(true);
    pt::PumpMessages();
  }
  void TearDown() override {
    pt::FreezeClock(false);
    BarTest::TearDown();
  }
  TkdBarControl* Window() { return Tools->GetControl(); }
  // Centre of a rectangle given relative to the whole window, caption included. That is why the
  // window's origin is added instead of using ClientToScreen: with the window at 150, a mark from
  // 60 to 72 gives x = 216.
  POINT OnScreen(const RECT& InWindow) {
    RECT W{};
    GetWindowRect(Window()->GetHandle(), &W);
    return POINT{W.left + (InWindow.left + InWindow.right) / 2, W.top + (InWindow.top + InWindow.bottom) / 2};
  }
  TkdBar* Tools = nullptr;
};

TEST_F(FloatingMarkTest, TheMarkIsDrawnInTheCaptionAndAnsweredThere) {
  TkdBarControl* W = Window();
  ASSERT_EQ(W->GetDockingStyle(), dsNone);
  ASSERT_TRUE(W->HasMark());
  const RECT Mark = W->GetMarkWindowRect();
  const RECT Cap = W->GetCaptionRect();
  ASSERT_FALSE(IsRectEmpty(&Mark));
  EXPECT_GE(Mark.top, Cap.top);
  EXPECT_LE(Mark.bottom, Cap.bottom);
  const RECT Close = W->GetCloseButtonRect();
  EXPECT_LE(Mark.right, Close.left) << "left of the close button";
  // The arrow in the caption's colour of glyphs: pixels apart from the caption's face.
  SendMessage(W->GetHandle(), WM_NCPAINT, 1, 0);
  const HWND H = W->GetHandle();
  // The caption lies outside the client area, so it is read with WindowPixel in window
  // coordinates, the same ones the mark and caption rectangles use.
  const uint32_t CaptionFace = pt::WindowPixel(H, Cap.left + 1, Cap.top + 1);
  const auto Arrow = klv::bars::testutil::Ink::Of(Mark.left, Mark.right, Mark.top, Mark.bottom, CaptionFace,
                                                  [&](int X, int Y) { return pt::WindowPixel(H, X, Y); });
  EXPECT_GT(Arrow.Pixels, 4);
  // Hit: the caption around it drags the bar, the mark does not.
  const POINT P = OnScreen(Mark);
  // The hit test takes screen coordinates. Answering HTCLIENT here instead of HTCAPTION keeps
  // Windows from starting a window drag when the mark is pressed.
  EXPECT_EQ(SendMessage(H, WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y)), HTCLIENT);
  EXPECT_EQ(W->NCHitCode, HTCLIENT);
  // A click drops the quick-customizing window under it.
  pt::AdvanceClock(GetDoubleClickTime() + 1);
  pt::MouseMove(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  EXPECT_EQ(W->GetMarkState(), 2);
  ASSERT_NE(W->GetQuickControl(), nullptr);
  RECT Q{};
  GetWindowRect(W->GetQuickControl()->GetHandle(), &Q);
  // The floating mark has no place in the client area, so its screen rectangle is asked for
  // directly instead of being mapped from MarkClientRect.
  const RECT S = W->MarkScreenRect();
  EXPECT_EQ(Q.top, S.bottom) << "under the mark";
}

TEST_F(FloatingMarkTest, TheHotMarkGoesBackOnItsTimerOnceTheMouseHasLeftIt) {
  TkdBarControl* W = Window();
  const POINT P = OnScreen(W->GetMarkWindowRect());
  pt::MouseMove(P.x, P.y);
  pt::PumpMessages();
  ASSERT_EQ(W->GetMarkState(), 1);
  // Still over it: the timer leaves it lit.
  pt::AdvanceClock(120);
  pt::PumpMessages();
  EXPECT_EQ(W->GetMarkState(), 1);
  // The cursor put elsewhere without a move reaching the window.
  SetCursorPos(P.x, P.y + 400);
  // The window heard of no move, so the timer itself has to look at the cursor, now 400 pixels
  // lower, and put the mark back within these 60 ms.
  pt::AdvanceClock(60);
  pt::PumpMessages();
  EXPECT_EQ(W->GetMarkState(), 0);
}

}  // namespace

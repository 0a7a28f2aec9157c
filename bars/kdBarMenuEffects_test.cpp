// Menu animation and shadows: the frames of unfold and slide, the random choice, a live
// slide paced by the test clock and stopped by a key, the fade under a compositing
// manager, the shadow's parts and their alpha, solid shadows on 256 colours.
#include "bars/kdBarMenuEffects.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarDraw.h"
#include "bars/kdBarMenuWindow.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// One animation kind and menu size, with the frame count and the size of frame 1 expected for it.
// Name becomes the suffix of the generated test, so it must be unique in the list and hold only
// letters, digits and underscores.
struct FrameCase {
  const char* Name;
  TkdBarMenuAnimations Kind;
  int32_t W, H;
  int32_t Frames;
  SIZE First;
};

class MenuFrameTest : public ::testing::TestWithParam<FrameCase> {};

// Frames are numbered from 1 up to the frame count, so the size asked for first is frame 1 and the
// last one is frame C.Frames.
TEST_P(MenuFrameTest, FrameCountAndFirstFrame) {
  const FrameCase& C = GetParam();
  EXPECT_EQ(MenuAnimationFrames(C.Kind, C.W, C.H), C.Frames);
  const SIZE F = MenuAnimationFrame(C.Kind, C.W, C.H, 1);
  EXPECT_EQ(F.cx, C.First.cx);
  EXPECT_EQ(F.cy, C.First.cy);
  // The last frame never passes the menu.
  const SIZE L = MenuAnimationFrame(C.Kind, C.W, C.H, C.Frames);
  EXPECT_LE(L.cx, C.W);
  EXPECT_LE(L.cy, C.H);
}

// A slide keeps the full width and starts with 170 / 10 = 17 rows. An unfold starts with an even
// share of its shorter side, 120 / 15 = 8 and 80 / 10 = 8, while the longer side is already past
// its half: 188 of 300 and 128 of 200.
INSTANTIATE_TEST_SUITE_P(Cases, MenuFrameTest,
                         ::testing::Values(FrameCase{"slide_170_high", maSlide, 120, 170, 10, {120, 17}},
                                           FrameCase{"unfold_tall", maUnfold, 120, 300, 15, {8, 188}},
                                           FrameCase{"unfold_wide", maUnfold, 200, 80, 10, {128, 8}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Checks both sides of each boundary. Of the numbers 0 to 99, 0 to 32 give unfold, 33 to 65 slide
// and 66 to 99 fade, so the shares are 33, 33 and 34.
TEST(MenuAnimationChoice, RandomPicksEachOfTheThreeForAThird) {
  EXPECT_EQ(RandomMenuAnimation(0), maUnfold);
  EXPECT_EQ(RandomMenuAnimation(32), maUnfold);
  EXPECT_EQ(RandomMenuAnimation(33), maSlide);
  EXPECT_EQ(RandomMenuAnimation(65), maSlide);
  EXPECT_EQ(RandomMenuAnimation(66), maFade);
  EXPECT_EQ(RandomMenuAnimation(99), maFade);
}

// Holds the links of a twelve-entry menu under a frozen clock, so a live animation moves on only
// when a test advances the time itself.
class MenuEffectsTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    pt::FreezeClock(true);
    // Without personalized menus the twelve entries are shown at once, and no expand button adds
    // to the height the tests measure.
    Manager->SetMenusShowRecentItemsFirst(false);
    Links = std::make_unique<TkdBarItemLinks>(Manager, Form.get());
    for (int I = 0; I < 12; ++I) Links->Add()->SetItem(Button("Entry " + std::to_string(I)));
    Form->Show();
    pt::PumpMessages();
  }
  void TearDown() override {
    // The links were made with the manager and the form, so they go before the base class takes
    // those down. The random hook, the compositing switch and the clock are set through free
    // functions outside the fixture and have to be put back for the next test.
    Links.reset();
    SetMenuAnimationRandomForTest(nullptr);
    pt::SetCompositing(false);
    pt::FreezeClock(false);
    BarTest::TearDown();
  }
  // Opens the menu at (100, 100) with no size, as the window measures itself when it is created.
  // ByMouse sets Animating, which asks for frames; Owner is the screen rectangle of the opening
  // item, and the empty default makes a free menu. The menu frees itself in Close, so the returned
  // pointer ends there.
  TkdBarSubMenuControl* Open(bool ByMouse, RECT Owner = RECT{}) {
    auto* M = dynamic_cast<TkdBarSubMenuControl*>(Links->CreateBarControl());
    M->SetBounds(100, 100, 0, 0);
    M->Animating = ByMouse;
    M->OwnerItemRect = Owner;
    if (Owner.bottom > Owner.top) M->OwnerItemHeight = Owner.bottom - Owner.top;
    ShowMenuAnimated(M);
    return M;
  }
  TkdBarSubMenuControl* Menu() const { return dynamic_cast<TkdBarSubMenuControl*>(Links->GetBarControl()); }
  // Height of the whole window with its frame, which is why the slide test adds ExtraH to the
  // client height of a frame.
  int32_t WindowHeight(TkdBarSubMenuControl* M) {
    RECT R{};
    GetWindowRect(M->GetHandle(), &R);
    return R.bottom - R.top;
  }
  std::unique_ptr<TkdBarItemLinks> Links;
};

TEST_F(MenuEffectsTest, ASlideRunsAFramePerTickAndShowsTheWholeMenuAtTheEnd) {
  Manager->SetMenuAnimations(maSlide);
  TkdBarSubMenuControl* M = Open(true);
  ASSERT_TRUE(M->IsAnimatingNow());
  const auto* S = M->AnimState();
  const int32_t Frames = S->Frames;
  const int32_t FinalHeight = S->Final.bottom - S->Final.top;
  EXPECT_EQ(Frames, MenuAnimationFrames(maSlide, S->ClientW, S->ClientH));
  EXPECT_EQ(WindowHeight(M), 17 + S->ExtraH) << "the first frame is on the screen at once";
  // The shadow may be absent or merely hidden while the frames run; the first operand keeps a null
  // pointer from being followed.
  EXPECT_FALSE(M->Shadow() && M->Shadow()->GetVisible());
  int Ticks = 0;
  // The limit of 100 turns an animation that never ends into a failed count below instead of a
  // hanging test.
  while (M->IsAnimatingNow() && Ticks < 100) {
    pt::AdvanceClock(kdMenuAnimationTick);
    pt::PumpMessages();
    ++Ticks;
  }
  // The first frame was shown on opening and takes no tick: ten frames need nine.
  EXPECT_EQ(Ticks, Frames - 1);
  EXPECT_EQ(WindowHeight(M), FinalHeight);
  // Paint and DrawItemControl of the menu return early while this flag is set, so a menu left with
  // it would stay without its entries.
  EXPECT_FALSE(M->Animating);
}

TEST_F(MenuEffectsTest, AKeyDuringTheAnimationShowsTheMenuCompleteAtOnce) {
  Manager->SetMenuAnimations(maUnfold);
  TkdBarSubMenuControl* M = Open(true);
  ASSERT_TRUE(M->IsAnimatingNow());
  // Copied by value before the key is sent, as the key ends the animation this state belongs to.
  const RECT Final = M->AnimState()->Final;
  SendMessage(M->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_FALSE(M->IsAnimatingNow());
  RECT R{};
  GetWindowRect(M->GetHandle(), &R);
  EXPECT_TRUE(EqualRect(&R, &Final));
  EXPECT_NE(M->GetSelectedControl(), nullptr) << "the key still works";
}

TEST_F(MenuEffectsTest, AMenuOpenedByTheKeyboardIsShownWithoutFrames) {
  Manager->SetMenuAnimations(maSlide);
  TkdBarSubMenuControl* M = Open(false);
  EXPECT_FALSE(M->IsAnimatingNow());
  EXPECT_TRUE(IsWindowVisible(M->GetHandle()));
}

TEST_F(MenuEffectsTest, RandomAnimationsSplitIntoThirds) {
  Manager->SetMenuAnimations(maRandom);
  int Next = 0;
  // 37 and 100 share no factor, so a hundred calls yield each number from 0 to 99 once. With one
  // number drawn per menu, 300 menus give 99, 99 and 102, well inside the limits of 80 and 120.
  SetMenuAnimationRandomForTest([&] { return (Next++ * 37) % 100; });
  std::map<TkdBarMenuAnimations, int> Count;
  for (int I = 0; I < 300; ++I) {
    // Opened without frames: the kind is still chosen and can be read from the menu, and no ticks
    // have to be pumped for 300 menus.
    TkdBarSubMenuControl* M = Open(false);
    ++Count[M->Animation];
    M->Close();
  }
  for (TkdBarMenuAnimations A : {maUnfold, maSlide, maFade}) {
    EXPECT_GT(Count[A], 80);
    EXPECT_LT(Count[A], 120);
  }
}

TEST_F(MenuEffectsTest, AFadeUnderACompositorEndsFullyOpaque) {
  pt::SetCompositing(true);
  Manager->SetMenuAnimations(maFade);
  TkdBarSubMenuControl* M = Open(true);
  EXPECT_FALSE(M->IsAnimatingNow()) << "fading uses no frames";
  EXPECT_TRUE(IsWindowVisible(M->GetHandle()));
  EXPECT_EQ(pt::NativeOpacity(M->GetHandle()), 255);
}

TEST(MenuShadowParts, AMenuDroppedFromAButtonCastsOneJoinedShadowThatLeavesTheButtonFree) {
  const RECT Button{10, 10, 40, 30}, Menu{10, 30, 110, 130};
  // With a size of 4 each strip starts 4 pixels in from the corner it falls from: the button's at
  // 10 + 4 = 14, the menu's right one at 30 + 4 = 34. The strip below runs on to 114 and takes the
  // corner, so the right one ends at 130 and no pixel is darkened twice.
  const auto Parts = ShadowParts(Button, Menu, 4);
  const std::vector<TkdBarShadowPartSpec> Expected{
      {RECT{40, 14, 44, 30}, 1, kdShadowTop},
      {RECT{14, 130, 114, 134}, 0, kdShadowLeft | kdShadowRight},
      {RECT{110, 34, 114, 130}, 1, kdShadowTop},
  };
  EXPECT_EQ(Parts, Expected);
  for (const auto& P : Parts) {
    RECT I{};
    EXPECT_FALSE(IntersectRect(&I, &P.Bounds, &Button));
    EXPECT_FALSE(IntersectRect(&I, &P.Bounds, &Menu));
  }
}

TEST(MenuShadowParts, AFreeMenuHasAStripBelowAndOneToTheRight) {
  // An empty button rectangle means there is no opener, which leaves two strips, here two pixels
  // wide.
  const auto Parts = ShadowParts(RECT{}, RECT{0, 0, 50, 60}, 2);
  const std::vector<TkdBarShadowPartSpec> Expected{
      {RECT{2, 60, 52, 62}, 0, kdShadowLeft | kdShadowRight},
      {RECT{50, 2, 52, 60}, 1, kdShadowTop},
  };
  EXPECT_EQ(Parts, Expected);
}

TEST(MenuShadowParts, ASubMenuBesideItsItemJoinsAlongTheSide) {
  // A menu item (20 high) with its sub-menu opened to the right, 3 pixels higher.
  const auto Parts = ShadowParts(RECT{0, 50, 100, 70}, RECT{100, 47, 200, 147}, 4);
  ASSERT_FALSE(Parts.empty());
  EXPECT_EQ(Parts[0], (TkdBarShadowPartSpec{RECT{200, 51, 204, 147}, 1, kdShadowTop}));
}

TEST(MenuShadowParts, AlphaFallsOutwardAndFadesAtTheEnds) {
  const TkdBarShadowPartSpec Bottom{RECT{0, 0, 40, 4}, 0, kdShadowLeft | kdShadowRight};
  // The alpha drops by a quarter of 60 with each pixel outward over a size of 4: 60, 45, 30, 15.
  EXPECT_EQ(ShadowPartAlpha(Bottom, 40, 4, 20, 0, 4), 60);
  EXPECT_EQ(ShadowPartAlpha(Bottom, 40, 4, 20, 1, 4), 45);
  EXPECT_EQ(ShadowPartAlpha(Bottom, 40, 4, 20, 2, 4), 30);
  EXPECT_EQ(ShadowPartAlpha(Bottom, 40, 4, 20, 3, 4), 15);
  EXPECT_EQ(ShadowPartAlpha(Bottom, 40, 4, 0, 0, 4), 12) << "60 * 1 / 5 at the left end";
  EXPECT_EQ(ShadowPartAlpha(Bottom, 40, 4, 39, 0, 4), 12);
  const TkdBarShadowPartSpec Right{RECT{0, 0, 4, 40}, 1, kdShadowTop};
  EXPECT_EQ(ShadowPartAlpha(Right, 4, 40, 0, 20, 4), 60);
  EXPECT_EQ(ShadowPartAlpha(Right, 4, 40, 3, 20, 4), 15);
  // One pixel from the top end gives 60 * 2 / 5 = 24. The right strip fades only at its top, since
  // its lower end meets the strip below the menu.
  EXPECT_EQ(ShadowPartAlpha(Right, 4, 40, 0, 1, 4), 24);
}

class ShadowWindowTest : public MenuEffectsTest {
 protected:
  void SetUp() override {
    MenuEffectsTest::SetUp();
    Manager->SetStyle(bmsFlat);
  }
  void TearDown() override {
    RefreshDeviceConsts();
    MenuEffectsTest::TearDown();
  }
};

TEST_F(ShadowWindowTest, UnderACompositorTheShadowIsFourPixelsOfBlendedBlack) {
  pt::SetCompositing(true);
  // The opener rectangle ends where the menu begins, so part 0 is the strip beside the opener and
  // part 1 the one below the menu.
  TkdBarSubMenuControl* M = Open(false, RECT{100, 80, 130, 100});
  ASSERT_NE(M->Shadow(), nullptr);
  EXPECT_TRUE(M->Shadow()->GetVisible());
  ASSERT_GT(M->Shadow()->PartCount(), 0);
  HWND Part = M->Shadow()->PartHandle(1);
  ASSERT_NE(Part, nullptr);
  EXPECT_TRUE(IsWindowVisible(Part));
  EXPECT_TRUE(GetWindowLongPtr(Part, GWL_EXSTYLE) & WS_EX_LAYERED);
  const RECT B = M->Shadow()->PartSpec(1).Bounds;
  EXPECT_EQ(B.bottom - B.top, 4);
  // Black with the alpha of the row: 60 next to the menu.
  EXPECT_EQ(pt::WindowPixel(Part, 10, 0) & 0xFFFFFF, 0u);
  // HTTRANSPARENT hands the mouse on to the window beneath, so the shadow never takes a click.
  EXPECT_EQ(SendMessage(Part, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST_F(ShadowWindowTest, WithoutACompositorOrOn256ColoursTheShadowIsTwoPixelsOfButtonShadow) {
  // Each pass leaves one condition for the blended shadow unmet: first no compositor at 32 bits,
  // then a compositor at 8 bits.
  for (bool Composed : {false, true}) {
    pt::SetCompositing(Composed);
    SetScreenBitsPerPixelForTest(Composed ? 8 : 32);
    TkdBarSubMenuControl* M = Open(false);
    ASSERT_NE(M->Shadow(), nullptr);
    ASSERT_GT(M->Shadow()->PartCount(), 0);
    HWND Part = M->Shadow()->PartHandle(0);
    const RECT B = M->Shadow()->PartSpec(0).Bounds;
    EXPECT_EQ(B.bottom - B.top, 2);
    EXPECT_FALSE(GetWindowLongPtr(Part, GWL_EXSTYLE) & WS_EX_LAYERED);
    pt::PumpMessages();
    const COLORREF C = GetSysColor(COLOR_BTNSHADOW);
    // A COLORREF keeps red in its low byte while the pixel read back has red on top, so the
    // channels are swapped before comparing.
    EXPECT_EQ(pt::WindowPixel(Part, 5, 0), uint32_t((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C)));
    M->Close();
  }
}

TEST_F(ShadowWindowTest, AFloatingFlatToolbarCastsAShadowThatFollowsItAndItsColour) {
  TkdBar* Palette = Bar("Palette");
  Link(Palette, Button("One"));
  Link(Palette, Button("Two"));
  Palette->SetFloatLeft(150);
  Palette->SetFloatTop(120);
  Palette->SetDockingStyle(dsNone);
  Palette->SetVisible(true);
  pt::PumpMessages();
  TCustomkdBarControl* W = Palette->GetControl();
  ASSERT_NE(W, nullptr);
  ASSERT_NE(W->Shadow(), nullptr) << "the flat style gives floating toolbars a shadow";
  EXPECT_TRUE(W->Shadow()->GetVisible());
  ASSERT_GT(W->Shadow()->PartCount(), 0);
  RECT B{};
  GetWindowRect(W->GetHandle(), &B);
  EXPECT_EQ(W->Shadow()->PartSpec(0).Bounds.top, B.bottom) << "below the window";
  EXPECT_TRUE(IsWindowVisible(W->Shadow()->PartHandle(0)));

  // It follows the window.
  SetWindowPos(W->GetHandle(), nullptr, B.left + 30, B.top + 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pt::PumpMessages();
  ASSERT_GT(W->Shadow()->PartCount(), 0);
  EXPECT_EQ(W->Shadow()->PartSpec(0).Bounds.top, B.bottom + 20);

  // A new button-shadow colour reaches the solid shadow.
  const int Index = COLOR_BTNSHADOW;
  // The system colours reach beyond this test, so the old value is kept and set again once the
  // pixel has been checked.
  const COLORREF Old = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF New = RGB(200, 10, 30);
  SetSysColors(1, &Index, &New);
  Manager->SysColorChanged();
  pt::PumpMessages();
  const HWND Part = W->Shadow()->PartHandle(0);
  EXPECT_EQ(pt::WindowPixel(Part, 5, 0), uint32_t((200u << 16) | (10u << 8) | 30u));
  SetSysColors(1, &Index, &Old);

  // Docked, or drawn in the standard style: none.
  Palette->SetDockingStyle(dsTop);
  pt::PumpMessages();
  EXPECT_FALSE(Palette->GetControl()->Shadow() && Palette->GetControl()->Shadow()->GetVisible());
  Palette->SetDockingStyle(dsNone);
  Manager->SetStyle(bmsStandard);
  pt::PumpMessages();
  EXPECT_FALSE(Palette->GetControl()->Shadow() && Palette->GetControl()->Shadow()->GetVisible());
}

}  // namespace

// The extra item kinds: their registration order, the static and progress items' property
// rules, sizes, clicks and drawing.
#include "bars/kdBarExtItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarExtItems_Static.h"
#include "platform/Keyboard.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

// A static item that counts the layouts and repaints it asks for.
class TCountingStatic : public TkdBarStatic {
 public:
  using TkdBarStatic::TkdBarStatic;
  int Layouts = 0, Repaints = 0;
  void RealignWindows() override {
    ++Layouts;
    TkdBarStatic::RealignWindows();
  }
  void UpdateViews() override {
    ++Repaints;
    TkdBarStatic::UpdateViews();
  }
};

class ExtItemTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Tools = Bar("Tools");
    Tools->SetDockingStyle(dsTop);
    Tools->SetVisible(true);
    Form->Show();
    pt::PumpMessages();
  }
  TkdBarControl* Toolbar() { return Tools->GetControl(); }
  template <class T>
  T* Add(const std::string& Caption) {
    auto* Item = new T(Form.get());
    Item->SetCaption(Caption);
    Link(Tools, Item);
    pt::PumpMessages();
    return Item;
  }
  static TkdBarItemControl* ViewOf(TkdBarItem* Item) {
    return Item->GetLinkCount() > 0 ? Item->GetLink(0)->GetControl() : nullptr;
  }
  // The view painted alone into a memory bitmap of its window's size.
  COLORREF PaintedPixel(TkdBarItem* Item, int X, int Y) {
    TkdBarItemControl* V = ViewOf(Item);
    if (!V) return CLR_INVALID;
    RECT Client{};
    ::GetClientRect(Toolbar()->GetHandle(), &Client);
    HDC Screen = GetDC(nullptr);
    HDC DC = CreateCompatibleDC(Screen);
    HBITMAP Bmp = CreateCompatibleBitmap(Screen, Client.right, Client.bottom);
    ReleaseDC(nullptr, Screen);
    HGDIOBJ Old = SelectObject(DC, Bmp);
    V->Paint(DC, Item->GetLink(0)->ItemRect, 0);
    const COLORREF C = GetPixel(DC, X, Y);
    SelectObject(DC, Old);
    DeleteObject(Bmp);
    DeleteDC(DC);
    return C;
  }
  TkdBar* Tools = nullptr;
};

TEST(ExtItemKinds, RegisterInTheirOrderAfterTheCoreKindsAndLeaveInReverse) {
  ExtItemsInitialization();
  std::vector<std::string> Names;
  for (int32_t I = 0; I < PublicItemKindCount(); ++I) Names.push_back(PublicItemKind(I)->ClassName());
  const std::vector<std::string> Ours = {"TkdBarStatic", "TkdBarProgressItem"};
  std::vector<std::string> Found;
  for (const std::string& N : Names)
    if (std::find(Ours.begin(), Ours.end(), N) != Ours.end()) Found.push_back(N);
  EXPECT_EQ(Found, Ours);
  EXPECT_EQ(ItemKindViewClass(TkdBarProgressItem::StaticClass()), TkdBarProgressControl::StaticClass());
  const int32_t Count = ItemKindCount();
  ExtItemsFinalization();
  EXPECT_EQ(ItemKindCount(), Count - static_cast<int32_t>(Ours.size()));
  EXPECT_EQ(ItemKindViewClass(TkdBarStatic::StaticClass()), nullptr);
  ExtItemsInitialization();
  EXPECT_EQ(ItemKindCount(), Count);
}

TEST(ExtItemKinds, TheFirstDayOfTheWeekComesFromTheThreadLocaleCountedFromSunday) {
  // The default locale is Russian: its week starts on Monday.
  EXPECT_EQ(ExtItemsFirstDayOfWeek(), 1);
}

// Sets applied in order to a fresh progress item, and what it reads back.
struct RangeCase {
  const char* Name;
  std::function<void(TkdBarProgressItem*)> Apply;
  int32_t Min, Max, Position;
};

class ProgressRange : public ExtItemTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(ProgressRange, KeepsPositionInsideMinAndMax) {
  auto* P = Add<TkdBarProgressItem>("Load");
  GetParam().Apply(P);
  EXPECT_EQ(P->GetMin(), GetParam().Min);
  EXPECT_EQ(P->GetMax(), GetParam().Max);
  EXPECT_EQ(P->GetPosition(), GetParam().Position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressRange,
    ::testing::Values(RangeCase{"defaults", [](TkdBarProgressItem*) {}, 0, 100, 0},
                      RangeCase{"position_beyond_max", [](TkdBarProgressItem* P) { P->SetPosition(150); }, 0, 100, 100},
                      RangeCase{"lower_max_moves_position",
                                [](TkdBarProgressItem* P) {
                                  P->SetPosition(150);
                                  P->SetMax(50);
                                },
                                0, 50, 50},
                      RangeCase{"min_above_max_raises_max",
                                [](TkdBarProgressItem* P) {
                                  P->SetMax(50);
                                  P->SetMin(80);
                                },
                                80, 80, 80},
                      RangeCase{"max_below_min_lowers_min",
                                [](TkdBarProgressItem* P) {
                                  P->SetMin(20);
                                  P->SetMax(10);
                                },
                                10, 10, 10},
                      RangeCase{"position_below_min", [](TkdBarProgressItem* P) { P->SetPosition(-5); }, 0, 100, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ExtItemTest, NegativeSizesReadZeroAndAFixedSizeBorderChangeOnlyRepaints) {
  auto* S = Add<TCountingStatic>("Ready");
  S->SetLeftIndent(-5);
  S->SetRightIndent(-1);
  S->SetWidth(-3);
  S->SetHeight(-2);
  EXPECT_EQ(S->GetLeftIndent(), 0);
  EXPECT_EQ(S->GetRightIndent(), 0);
  EXPECT_EQ(S->GetWidth(), 0);
  EXPECT_EQ(S->GetHeight(), 0);
  S->Layouts = S->Repaints = 0;
  S->SetBorderStyle(sbsLowered);
  EXPECT_EQ(S->Layouts, 1) << "an automatic size follows the border";
  S->SetWidth(80);
  S->SetHeight(20);
  S->Layouts = S->Repaints = 0;
  S->SetBorderStyle(sbsBump);
  EXPECT_EQ(S->Layouts, 0);
  EXPECT_EQ(S->Repaints, 1);
  EXPECT_EQ(ViewOf(S)->GetWidth(), 80);
  EXPECT_EQ(ViewOf(S)->GetHeight(), 20);
}

TEST_F(ExtItemTest, StaticAndProgressViewsMeasureCaptionGlyphRoomIndentsBorderAndBar) {
  const int32_t Line = Toolbar()->ItemTextHeight;
  auto* Empty = Add<TkdBarStatic>("");
  Empty->SetLeftIndent(3);
  Empty->SetRightIndent(4);
  Empty->SetBorderStyle(sbsEtched);
  EXPECT_EQ(ViewOf(Empty)->GetWidth(), 3 + 4 + 2 * 2 + Line / 2) << "empty caption: indents, border, half a line";
  Empty->SetShowCaption(false);
  EXPECT_EQ(ViewOf(Empty)->GetWidth(), 3 + 4 + 2 * 2 + Manager->ButtonWidth()) << "room kept for a glyph";
  EXPECT_EQ(ViewOf(Empty)->GetHeight(), Manager->ButtonHeight() + 2 * 2);

  auto* Label = Add<TkdBarStatic>("Label");
  auto* Bar = Add<TkdBarProgressItem>("Label");
  Bar->SetBorderStyle(sbsNone);
  const int32_t Frame = PainterOfWindow(Toolbar())->ProgressFrameWidth();
  EXPECT_EQ(ViewOf(Bar)->GetWidth(), ViewOf(Label)->GetWidth() + 152 + Frame);
  EXPECT_GE(ViewOf(Bar)->GetHeight(), PainterOfWindow(Toolbar())->ProgressBarHeight() + 2);
  Bar->SetShowCaption(false);
  Label->SetShowCaption(false);
  // Without a caption the progress item keeps no glyph room: it has a bar instead.
  EXPECT_EQ(ViewOf(Bar)->GetWidth(), 152 + 2 + Frame);
}

TEST_F(ExtItemTest, AStaticItemRunsOnlyWhenItAllowsClicksAndTheKeysPassItBy) {
  auto* First = Add<TkdBarButton>("One");
  auto* Label = Add<TkdBarStatic>("Label");
  auto* Last = Add<TkdBarButton>("Two");
  int Clicks = 0;
  Label->OnClick = [&](TObject*) { ++Clicks; };
  klv::bars::testutil::ClickLink(Toolbar(), Label->GetLink(0));
  Label->DirectClick();
  EXPECT_EQ(Clicks, 0);
  Label->SetAllowClick(true);
  klv::bars::testutil::ClickLink(Toolbar(), Label->GetLink(0));
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(Label->CanAccelerate(Label->GetLink(0)));

  Toolbar()->EnterKeyboardMode(ViewOf(First));
  SendMessage(Toolbar()->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
  pt::PumpMessages();
  EXPECT_EQ(Toolbar()->GetSelectedControl(), ViewOf(Last)) << "the label is skipped";
  Toolbar()->LeaveKeyboardMode();
}

TEST_F(ExtItemTest, TheProgressBarIsDrawnInItsColourUpToThePositionAtTheFarEnd) {
  auto* P = Add<TkdBarProgressItem>("Copy");
  P->SetSmooth(true);
  P->SetColor(clRed);
  P->SetPosition(50);
  pt::PumpMessages();
  auto* V = dynamic_cast<TkdBarProgressControl*>(ViewOf(P));
  ASSERT_NE(V, nullptr);
  const RECT Bar = V->BarRect();
  const RECT Item = P->GetLink(0)->ItemRect;
  ASSERT_GT(Bar.right - Bar.left, 100);
  EXPECT_LE(Bar.right, Item.right - 2) << "inside the view";
  EXPECT_GT(Bar.left, Item.left);
  const int Y = (Bar.top + Bar.bottom) / 2;
  EXPECT_EQ(PaintedPixel(P, Bar.left + 2, Y), RGB(255, 0, 0));
  EXPECT_NE(PaintedPixel(P, Bar.right - 3, Y), RGB(255, 0, 0)) << "half of the range";
  P->SetColor(clDefault);
  EXPECT_EQ(V->BarColor(), PainterOfWindow(Toolbar())->ProgressBarColor());
}

}  // namespace

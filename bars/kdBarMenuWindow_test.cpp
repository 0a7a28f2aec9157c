// Menu windows on the headless backend: placement on the work area with flips and
// shrinking, scrolling by the arrows on the test clock, keys of an open menu, personalized
// menus and their expansion, the frame animation, shadows and the menu sound.
#include "bars/kdBarMenuWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarDraw.h"
#include "bars/kdBarHints.h"
#include "bars/kdBarMenuEffects.h"
#include "bars/kdBarMenuOwner.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarViews.h"
#include "classlib/ShortCuts.h"
#include "platform/CodePages.h"
#include "platform/Keyboard.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;
using klv::bars::testutil::ColourDistance;
using klv::bars::testutil::Ink;

class MenuWindowTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    SystemParametersInfo(SPI_GETWORKAREA, 0, &SavedWork, 0);
    RECT Work{0, 0, 800, 600};
    SystemParametersInfo(SPI_SETWORKAREA, 0, &Work, 0);
    pt::FreezeClock(true);
    Manager->SetMenusShowRecentItemsFirst(false);
    Links = std::make_unique<TkdBarItemLinks>(Manager, Form.get());
    Form->Show();
    pt::PumpMessages();
  }
  void TearDown() override {
    Links.reset();
    pt::FreezeClock(false);
    SystemParametersInfo(SPI_SETWORKAREA, 0, &SavedWork, 0);
    BarTest::TearDown();
  }
  TkdBarButton* Add(const std::string& Caption) {
    TkdBarButton* B = Button(Caption);
    B->OnClick = [this, B](TObject*) { Clicked.push_back(B->GetCaption()); };
    Links->Add()->SetItem(B);
    return B;
  }
  void AddMany(int N) {
    for (int I = 0; I < N; ++I) Add("Item " + std::to_string(I));
  }
  TkdBarSubMenuControl* Open(int X, int Y) {
    auto* M = dynamic_cast<TkdBarSubMenuControl*>(Links->CreateBarControl());
    EXPECT_NE(M, nullptr);
    M->SetBounds(X, Y, M->GetWidth(), M->GetHeight());
    ShowMenuAnimated(M);
    pt::PumpMessages();
    return M;
  }
  TkdBarSubMenuControl* Menu() const { return dynamic_cast<TkdBarSubMenuControl*>(Links->GetBarControl()); }
  RECT Bounds(TkdBarSubMenuControl* M) {
    RECT R{};
    GetWindowRect(M->GetHandle(), &R);
    return R;
  }
  void Key(UINT VK) {
    SendMessage(Menu()->GetHandle(), WM_KEYDOWN, VK, 0);
    pt::PumpMessages();
  }
  RECT SavedWork{};
  std::unique_ptr<TkdBarItemLinks> Links;
  std::vector<std::string> Clicked;
};

TEST_F(MenuWindowTest, APopupWindowOfTheLinksIsTopmostOwnedByTheFormAndSizedToItsItems) {
  AddMany(3);
  TkdBarSubMenuControl* M = Open(100, 100);
  ASSERT_TRUE(M->HandleAllocated());
  EXPECT_TRUE(IsWindowVisible(M->GetHandle()));
  const DWORD Style = DWORD(GetWindowLongPtr(M->GetHandle(), GWL_STYLE));
  EXPECT_EQ(Style & (WS_POPUP | WS_CHILD), DWORD(WS_POPUP));
  EXPECT_TRUE(GetWindowLongPtr(M->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(GetWindow(M->GetHandle(), GW_OWNER), Form->GetHandle());
  const RECT R = Bounds(M);
  EXPECT_EQ(R.left, 100);
  EXPECT_EQ(R.top, 100);
  // Three rows one above the other, each as high as the menu's item height.
  const RECT First = Links->GetItem(0)->ItemRect, Third = Links->GetItem(2)->ItemRect;
  EXPECT_EQ(First.bottom, Links->GetItem(1)->ItemRect.top);
  EXPECT_EQ(Third.bottom - Third.top, M->ItemTextHeight);
  RECT C{};
  GetClientRect(M->GetHandle(), &C);
  EXPECT_GE(C.bottom, Third.bottom);
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), M);
}

struct PlacementCase {
  const char* Name;
  POINT At;
  int32_t OwnerWidth, OwnerHeight;
  bool FlipX, FlipY;
  // Expected left and top; INT32_MIN: computed from the size (see the test).
  int32_t Left, Top;
};

class MenuPlacementTest : public MenuWindowTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(MenuPlacementTest, KeepsTheMenuInsideTheWorkArea) {
  const PlacementCase& C = GetParam();
  AddMany(5);
  auto* M = dynamic_cast<TkdBarSubMenuControl*>(Links->CreateBarControl());
  M->OwnerItemWidth = C.OwnerWidth;
  M->OwnerItemHeight = C.OwnerHeight;
  M->SetBounds(C.At.x, C.At.y, 0, 0);
  ShowMenuAnimated(M);
  pt::PumpMessages();
  const RECT R = Bounds(M);
  const int32_t W = R.right - R.left, H = R.bottom - R.top;
  EXPECT_EQ(M->FlippedSideways(), C.FlipX) << C.Name;
  EXPECT_EQ(M->FlippedVertically(), C.FlipY) << C.Name;
  // INT32_MIN: the size before From; INT32_MAX: against the right edge of the work area.
  auto Resolve = [&](int32_t V, int32_t Size, int32_t From) {
    return V == INT32_MIN ? From - Size : V == INT32_MAX ? 800 - Size : V;
  };
  EXPECT_EQ(R.left, Resolve(C.Left, W, C.At.x - C.OwnerWidth)) << C.Name;
  EXPECT_EQ(R.top, Resolve(C.Top, H, C.At.y - C.OwnerHeight)) << C.Name;
  EXPECT_GE(R.left, 0);
  EXPECT_LE(R.right, 800);
  EXPECT_LE(R.bottom, 600);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuPlacementTest,
    ::testing::Values(PlacementCase{"room_everywhere", {200, 200}, 0, 0, false, false, 200, 200},
                      // A sub-menu at the right edge goes to the left of its 150-pixel item.
                      PlacementCase{"right_edge_flips_left", {760, 100}, 150, 0, true, false, INT32_MIN, 100},
                      // A popup at the right edge without an item is pushed in.
                      PlacementCase{"right_edge_pushed_in", {790, 100}, 0, 0, false, false, INT32_MAX, 100},
                      // A popup near the bottom opens upwards from the point.
                      PlacementCase{"bottom_opens_upwards", {100, 590}, 0, 0, false, true, 100, INT32_MIN},
                      // A drop-down from a 20-pixel button near the bottom goes above the button.
                      PlacementCase{"bottom_drop_down_goes_above", {100, 580}, 0, 20, false, true, 100, INT32_MIN}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MenuWindowTest, AMenuOnASecondMonitorKeepsToThatMonitorsWorkArea) {
  // The work area set above is the primary's; the second monitor has a panel at its top.
  pt::SetMonitors({{RECT{0, 0, 800, 600}, RECT{0, 0, 800, 600}}, {RECT{800, 0, 1600, 600}, RECT{800, 40, 1600, 600}}});
  AddMany(5);
  auto* M = dynamic_cast<TkdBarSubMenuControl*>(Links->CreateBarControl());
  M->PreferDown = false;
  M->SetBounds(1590, 10, 0, 0);
  ShowMenuAnimated(M);
  pt::PumpMessages();
  const RECT R = Bounds(M);
  EXPECT_EQ(R.right, 1600) << "pushed in at the second monitor's right edge";
  EXPECT_EQ(R.top, 40) << "below its panel";
  pt::SetMonitors({});
}

TEST_F(MenuWindowTest, AMenuTallerThanTheWorkAreaIsShortenedAndScrollsAnItemPer80ms) {
  AddMany(80);
  TkdBarSubMenuControl* M = Open(100, 0);
  const RECT R = Bounds(M);
  EXPECT_EQ(R.top, 0);
  EXPECT_EQ(R.bottom, 600);
  EXPECT_FALSE(M->CanScrollUp());
  ASSERT_TRUE(M->CanScrollDown());
  const int32_t Fit = M->GetFitCount();
  EXPECT_LT(Fit, 80);
  // The cursor rests on the down arrow (the last fitting slot).
  const RECT Down = Links->GetShownItem(Fit - 1)->ItemRect;
  POINT P{(Down.left + Down.right) / 2, (Down.top + Down.bottom) / 2};
  ClientToScreen(M->GetHandle(), &P);
  pt::MouseMove(P.x, P.y);
  pt::PumpMessages();
  EXPECT_TRUE(M->IsScrolling());
  EXPECT_EQ(M->GetTopIndex(), 0);
  pt::AdvanceClock(79);
  pt::PumpMessages();
  EXPECT_EQ(M->GetTopIndex(), 0);
  pt::AdvanceClock(1);
  pt::PumpMessages();
  EXPECT_EQ(M->GetTopIndex(), 1);
  for (int I = 0; I < 3; ++I) {
    pt::AdvanceClock(80);
    pt::PumpMessages();
  }
  EXPECT_EQ(M->GetTopIndex(), 4);
  EXPECT_TRUE(M->CanScrollUp());
  // Moving off the arrow stops it.
  pt::MouseMove(P.x, P.y - 200);
  pt::PumpMessages();
  EXPECT_FALSE(M->IsScrolling());
  pt::AdvanceClock(400);
  pt::PumpMessages();
  EXPECT_EQ(M->GetTopIndex(), 4);
}

TEST_F(MenuWindowTest, KeysMoveTheSelectionClickWithReturnAndEscapeClosesTheRootMenu) {
  AddMany(3);
  Links->GetItem(1)->GetItem()->SetEnabled(true);
  Open(100, 100);
  Key(VK_DOWN);
  ASSERT_NE(Menu()->GetSelectedControl(), nullptr);
  EXPECT_EQ(Menu()->GetSelectedControl()->ItemLink(), Links->GetItem(0));
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_DOWN);  // wraps
  EXPECT_EQ(Menu()->GetSelectedControl()->ItemLink(), Links->GetItem(0));
  Key(VK_UP);
  EXPECT_EQ(Menu()->GetSelectedControl()->ItemLink(), Links->GetItem(2));
  Key(VK_RETURN);
  EXPECT_EQ(Clicked, std::vector<std::string>{"Item 2"});
  EXPECT_EQ(Menu(), nullptr) << "a click closes the menu";
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
  Open(100, 100);
  Key(VK_ESCAPE);
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(Clicked.size(), 1u);
}

TEST_F(MenuWindowTest, AClickOnAnItemRunsItOnceAndClosesTheChain) {
  AddMany(2);
  TkdBarSubMenuControl* M = Open(100, 100);
  const RECT R = Links->GetItem(1)->ItemRect;
  POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
  ClientToScreen(M->GetHandle(), &P);
  pt::MouseMove(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  EXPECT_EQ(Clicked, std::vector<std::string>{"Item 1"});
  EXPECT_EQ(Menu(), nullptr);
}

class PersonalizedMenuTest : public MenuWindowTest {
 protected:
  void SetUp() override {
    MenuWindowTest::SetUp();
    Manager->SetMenusShowRecentItemsFirst(true);
    AddMany(6);
    // Items 3..5 are rarely used.
    for (int I = 3; I < 6; ++I) Links->GetItem(I)->SetMostRecentlyUsed(false);
  }
};

TEST_F(PersonalizedMenuTest, ShowsRecentItemsAndTheExpandButtonThenExpandsAfter4000ms) {
  TkdBarSubMenuControl* M = Open(100, 100);
  EXPECT_EQ(Links->GetShownItemCount(), 3);
  EXPECT_TRUE(M->HasMark());
  const int32_t ShortHeight = Bounds(M).bottom - Bounds(M).top;
  pt::AdvanceClock(3999);
  pt::PumpMessages();
  EXPECT_EQ(Links->GetShownItemCount(), 3);
  pt::AdvanceClock(1);
  pt::PumpMessages();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Links->GetShownItemCount(), 6);
  EXPECT_FALSE(Menu()->HasMark());
  EXPECT_TRUE(MenusShowAllItems()) << "the whole chain stays expanded";
  EXPECT_GT(Bounds(Menu()).bottom - Bounds(Menu()).top, ShortHeight);
  // Rarely used items lie on the lighter band.
  const RECT R = Links->GetItem(4)->ItemRect;
  EXPECT_TRUE(Links->GetItem(4)->GetControl()->NonRecent);
  EXPECT_FALSE(Links->GetItem(1)->GetControl()->NonRecent);
  const COLORREF Light = TkdBarSubMenuControl::NonRecentColor();
  const uint32_t Px = pt::ClientPixel(Menu()->GetHandle(), R.right - 3, (R.top + R.bottom) / 2);
  EXPECT_EQ(Px, uint32_t((GetRValue(Light) << 16) | (GetGValue(Light) << 8) | GetBValue(Light)));
}

TEST_F(PersonalizedMenuTest, WithoutTheDelayTheHotExpandButtonShowsHowToExpand) {
  Manager->SetShowFullMenusAfterDelay(false);
  TkdBarSubMenuControl* M = Open(100, 100);
  ASSERT_TRUE(M->HasMark());
  M->SetMarkState(1);
  pt::AdvanceClock(kBarHintShowDelay);
  pt::PumpMessages();
  ASSERT_NE(BarHintWindow(), nullptr);
  EXPECT_TRUE(BarHintVisible());
  EXPECT_EQ(BarHintWindow()->GetHintText(), "Expand (Ctrl-Down)");
  M->SetMarkState(0);
  EXPECT_FALSE(BarHintVisible()) << "normal again, the hint goes";
  EXPECT_EQ(Links->GetShownItemCount(), 3) << "the hint only: nothing expands";
}

TEST_F(PersonalizedMenuTest, ASelectionChangeRestartsTheDelay) {
  Open(100, 100);
  pt::AdvanceClock(3000);
  pt::PumpMessages();
  Key(VK_DOWN);
  pt::AdvanceClock(3000);
  pt::PumpMessages();
  EXPECT_EQ(Links->GetShownItemCount(), 3) << "the selection started the delay again";
}

TEST_F(PersonalizedMenuTest, CtrlDownExpandsAndDownOnTheLastRecentItemMovesIntoTheNewOnes) {
  Open(100, 100);
  pt::KeyDown(VK_CONTROL);
  pt::PumpMessages();
  Key(VK_DOWN);
  pt::KeyUp(VK_CONTROL);
  EXPECT_EQ(Links->GetShownItemCount(), 6);
  Menu()->CloseAll();
  pt::PumpMessages();
  SetMenusShowAllItems(false);
  Open(100, 100);
  EXPECT_EQ(Links->GetShownItemCount(), 3);
  Key(VK_UP);  // the last recent item
  ASSERT_EQ(Menu()->GetSelectedControl()->ItemLink(), Links->GetItem(2));
  Key(VK_DOWN);
  EXPECT_EQ(Links->GetShownItemCount(), 6);
  ASSERT_NE(Menu()->GetSelectedControl(), nullptr);
  EXPECT_EQ(Menu()->GetSelectedControl()->ItemLink(), Links->GetItem(3));
}

TEST_F(MenuWindowTest, OpeningAndChoosingPlayTheMenuSoundEvents) {
  AddMany(1);
  pt::PlayedSoundEvents(true);
  Open(100, 100);
  EXPECT_EQ(pt::PlayedSoundEvents(), std::vector<std::string>{"menu-popup"});
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(pt::PlayedSoundEvents(), (std::vector<std::string>{"menu-popup", "menu-click"}));
}

TEST_F(MenuWindowTest, RepaintingMakesNoLastingGdiObjects) {
  AddMany(20);
  TkdBarSubMenuControl* M = Open(100, 100);
  InvalidateRect(M->GetHandle(), nullptr, FALSE);
  pt::PumpMessages();
  const int Before = pt::LiveGdiObjectCount();
  for (int I = 0; I < 5; ++I) {
    InvalidateRect(M->GetHandle(), nullptr, FALSE);
    pt::PumpMessages();
  }
  EXPECT_EQ(pt::LiveGdiObjectCount(), Before);
}

// ---- a drop-down button's row -----------------------------------------------------------------

class DropDownRowTest : public MenuWindowTest, public ::testing::WithParamInterface<TkdBarManagerStyle> {};

// A drop-down button in a menu shows that it opens a list: its row ends in an arrow part
// with a right-pointing arrow in the text colour, as wide as the menu's arrow part, where a
// plain command's row shows nothing.
TEST_P(DropDownRowTest, ADropDownButtonsRowEndsInARightArrow) {
  Manager->SetStyle(GetParam());
  auto* List = new TkdBarPopupMenu(Form.get());
  List->ItemLinks()->Add()->SetItem(Button("HTML"));
  Add("Plain command");
  TkdBarButton* Drop = Add("Highlighter");
  Drop->SetButtonStyle(bsDropDown);
  Drop->SetDropDownMenu(List);
  pt::MouseMove(700, 500);  // no row under the mouse
  pt::PumpMessages();
  TkdBarSubMenuControl* M = Open(100, 100);
  ASSERT_TRUE(M->HandleAllocated());
  const HWND H = M->GetHandle();
  const int ArrowWidth = M->GetMenuArrowWidth();
  ASSERT_GT(ArrowWidth, 4);
  // Pixels near the text colour, column by column, in the last ArrowWidth pixels of a row.
  auto ArrowColumns = [&](int Row) {
    const RECT R = Links->GetItem(Row)->ItemRect;
    const uint32_t Text = GetSysColor(COLOR_BTNTEXT);
    const uint32_t TextPixel = uint32_t(GetRValue(Text)) << 16 | uint32_t(GetGValue(Text)) << 8 | GetBValue(Text);
    std::vector<int> Columns;
    for (int X = R.right - ArrowWidth; X < R.right; ++X) {
      int N = 0;
      for (int Y = R.top; Y < R.bottom; ++Y)
        if (ColourDistance(pt::ClientPixel(H, X, Y), TextPixel) < 60) ++N;
      if (N > 0) Columns.push_back(N);
    }
    return Columns;
  };
  EXPECT_TRUE(ArrowColumns(0).empty()) << "a plain command shows no arrow";
  const std::vector<int> Arrow = ArrowColumns(1);
  ASSERT_GE(Arrow.size(), 2u) << "the drop-down button's row shows no arrow";
  EXPECT_GT(Arrow.front(), Arrow.back()) << "the arrow points right: tall at its base, a point at its tip";
  for (size_t I = 1; I < Arrow.size(); ++I) EXPECT_LE(Arrow[I], Arrow[I - 1]) << "column " << I;
}

INSTANTIATE_TEST_SUITE_P(Styles, DropDownRowTest, ::testing::Values(bmsStandard, bmsFlat, bmsXP, bmsOffice11),
                         [](const auto& Info) {
                           switch (Info.param) {
                             case bmsStandard: return std::string("Standard");
                             case bmsFlat: return std::string("Flat");
                             case bmsXP: return std::string("XP");
                             default: return std::string("Office11");
                           }
                         });

// ---- captions in the menu's font ------------------------------------------------------------

struct CaptionFontCase {
  const char* Name;
  bool SubItem;      // a row with the arrow of a sub-menu
  int32_t FontSize;  // the bar font's size in points; 0 keeps the system's menu font
};

class MenuCaptionFontTest : public MenuWindowTest, public ::testing::WithParamInterface<CaptionFontCase> {};

// A menu is as wide as its captions measured in the bar font, so they must be drawn in
// that font: in a bolder or bigger one the long caption runs into the arrow column and
// is cut at the menu's right edge.
TEST_P(MenuCaptionFontTest, TheLongestCaptionIsDrawnInTheBarFontAndFitsBeforeTheArrowColumn) {
  const CaptionFontCase& C = GetParam();
  if (C.FontSize > 0) {
    Manager->SetScaled(false);
    Manager->GetFont()->SetSize(C.FontSize);
  }
  const std::string Caption = Cp1251("П&ервоначальные установки");
  const std::string Shown = Cp1251("Первоначальные установки");
  Add("Style");
  if (C.SubItem) {
    auto* Sub = new TkdBarSubItem(Form.get());
    Sub->SetCaption(Caption);
    Links->Add()->SetItem(Sub);
  } else {
    Add(Caption);
  }
  Add("Hidden files");
  TkdBarSubMenuControl* M = Open(100, 100);
  ASSERT_TRUE(M->HandleAllocated());
  const HWND H = M->GetHandle();
  const RECT Row = Links->GetItem(1)->ItemRect;
  ASSERT_GT(Row.right, Row.left);

  // The caption as the bar font draws it.
  HDC Screen = GetDC(nullptr);
  HGDIOBJ OldFont = SelectObject(Screen, Manager->GetBarFontHandle());
  SIZE Extent{};
  GetTextExtentPoint32(Screen, Shown.c_str(), int(Shown.size()), &Extent);
  SelectObject(Screen, OldFont);
  ReleaseDC(nullptr, Screen);

  // Right of the glyph column; the caption is drawn from the column's end plus its gap,
  // and the last ItemTextHeight pixels of the row are kept for a sub-menu's arrow.
  const int TextLeft = Row.left + M->ItemTextHeight + 1;
  const int ArrowColumn = Row.right - M->ItemTextHeight;
  const uint32_t Background = pt::ClientPixel(H, TextLeft, Row.top);
  auto MenuPixel = [&](int X, int Y) { return pt::ClientPixel(H, X, Y); };
  const Ink Drawn = Ink::Of(TextLeft, ArrowColumn, Row.top, Row.bottom, Background, MenuPixel);
  const Ink InArrowColumn = Ink::Of(ArrowColumn, Row.right, Row.top, Row.bottom, Background, MenuPixel);
  ASSERT_GT(Drawn.Pixels, 0);
  EXPECT_LE(Drawn.Span(), Extent.cx);
  EXPECT_GE(Drawn.Span(), Extent.cx - 4);
  if (!C.SubItem) EXPECT_EQ(InArrowColumn.Pixels, 0) << "the caption runs into the arrow column";

  // The same caption drawn in the bar font on the menu's background: as many pixels of
  // text, so the weight is the bar font's.
  uint32_t TextColour = Background;
  for (int X = Drawn.First; X <= Drawn.Last; ++X)
    for (int Y = Row.top; Y < Row.bottom; ++Y)
      if (ColourDistance(MenuPixel(X, Y), Background) > ColourDistance(TextColour, Background))
        TextColour = MenuPixel(X, Y);
  const int Width = Extent.cx + 8, Height = int(Row.bottom - Row.top);
  Screen = GetDC(nullptr);
  HDC DC = CreateCompatibleDC(Screen);
  HBITMAP Bitmap = CreateCompatibleBitmap(Screen, Width, Height);
  ReleaseDC(nullptr, Screen);
  HGDIOBJ OldBitmap = SelectObject(DC, Bitmap);
  auto Rgb = [](uint32_t P) { return RGB(P >> 16 & 0xFF, P >> 8 & 0xFF, P & 0xFF); };
  HBRUSH Fill = CreateSolidBrush(Rgb(Background));
  const RECT All{0, 0, Width, Height};
  FillRect(DC, &All, Fill);
  DeleteObject(Fill);
  OldFont = SelectObject(DC, Manager->GetBarFontHandle());
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, Rgb(TextColour));
  RECT T = All;
  T.left = 2;
  DrawTextA(DC, Caption.c_str(), int(Caption.size()), &T, DT_SINGLELINE | DT_VCENTER);
  SelectObject(DC, OldFont);
  auto Pixel = [&](int X, int Y) {
    const COLORREF P = GetPixel(DC, X, Y);
    return uint32_t(GetRValue(P)) << 16 | uint32_t(GetGValue(P)) << 8 | GetBValue(P);
  };
  const Ink Expected = Ink::Of(0, Width, 0, Height, Background, Pixel);
  SelectObject(DC, OldBitmap);
  DeleteObject(Bitmap);
  DeleteDC(DC);
  EXPECT_EQ(Drawn.Span(), Expected.Span());
  EXPECT_NEAR(Drawn.Pixels, Expected.Pixels, Expected.Pixels / 20 + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuCaptionFontTest,
                         ::testing::Values(CaptionFontCase{"command", false, 0}, CaptionFontCase{"sub_menu", true, 0},
                                           CaptionFontCase{"larger_bar_font", false, 12}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Each entry shows the key that runs it, in one column at the right of the menu: the
// menu is wider by the key, the keys start at the same place and end the row's height
// and 5 pixels before its right edge, clear of the caption; an entry given a key while
// the menu is open shows it.
TEST_F(MenuWindowTest, EachEntryShowsItsKeyInOneColumnAtTheRight) {
  Add("&Open...");
  Add("&Save");
  Add("Close");
  TkdBarSubMenuControl* Plain = Open(100, 100);
  const int PlainWidth = Plain->GetWidth();
  Plain->Close();
  pt::PumpMessages();
  Links->DestroyBarControl();

  Links->GetItem(0)->GetItem()->SetShortCut(0x4000 | 'O');              // Ctrl+O
  Links->GetItem(1)->GetItem()->SetShortCut(0x4000 | 0x2000 | VK_F12);  // Ctrl+Shift+F12
  TkdBarSubMenuControl* M = Open(100, 100);
  ASSERT_TRUE(M->HandleAllocated());
  EXPECT_GT(M->GetWidth(), PlainWidth) << "the menu makes room for the keys";
  const HWND H = M->GetHandle();
  auto MenuPixel = [&](int X, int Y) { return pt::ClientPixel(H, X, Y); };
  struct Row {
    RECT R;
    Ink Key, Caption;
  };
  // The key column as wide as the widest key in the bar font.
  const std::string Widest = ShortCutToText(0x4000 | 0x2000 | VK_F12);
  HDC Screen = GetDC(nullptr);
  HGDIOBJ OldFont = SelectObject(Screen, Manager->GetBarFontHandle());
  SIZE Extent{};
  GetTextExtentPoint32(Screen, Widest.c_str(), int(Widest.size()), &Extent);
  SelectObject(Screen, OldFont);
  ReleaseDC(nullptr, Screen);
  auto Read = [&](int I) {
    Row Out;
    Out.R = Links->GetItem(I)->ItemRect;
    const int KeyEnd = Out.R.right - (Out.R.bottom - Out.R.top) - 5;
    const int Column = KeyEnd - Extent.cx - 2;
    const uint32_t Background = MenuPixel(Out.R.right - 2, Out.R.top + 1);
    Out.Key = Ink::Of(Column, Out.R.right, Out.R.top, Out.R.bottom, Background, MenuPixel);
    Out.Caption = Ink::Of(Out.R.left + M->ItemTextHeight + 1, Column, Out.R.top, Out.R.bottom, Background, MenuPixel);
    return Out;
  };
  const Row Open = Read(0), Save = Read(1), Close = Read(2);
  ASSERT_GT(Open.Key.Pixels, 0) << "Ctrl+O is shown";
  ASSERT_GT(Save.Key.Pixels, 0) << "Ctrl+Shift+F12 is shown";
  EXPECT_EQ(Close.Key.Pixels, 0) << "an entry without a key shows none";
  // (Right-aligned keys would start some 40 pixels apart; the same first letter drawn on
  // another row's brush may differ by its faintest column.)
  EXPECT_NEAR(Open.Key.First, Save.Key.First, 1) << "the keys start in one column";
  const int KeyEnd = Save.R.right - (Save.R.bottom - Save.R.top) - 5;
  EXPECT_LE(Save.Key.Last, KeyEnd);
  EXPECT_GE(Save.Key.Last, KeyEnd - 3) << "the longest key ends at the column's end";
  EXPECT_GT(Open.Caption.Pixels, 0);
  EXPECT_GT(Save.Caption.Pixels, 0) << "the caption stays clear of the key column";

  Links->GetItem(2)->GetItem()->SetShortCut(VK_F4);
  pt::PumpMessages();
  EXPECT_GT(Read(2).Key.Pixels, 0) << "a key given while the menu is open shows";
}

// ---- Joined edges: a menu and the item it dropped from read as one

TEST_F(MenuWindowTest, TheJointEdgeIsTheBordersSegmentAlongTheOwnerItem) {
  AddMany(3);
  TkdBarSubMenuControl* M = Open(200, 150);
  const RECT W = Bounds(M);
  const int32_t Wd = W.right - W.left, Ht = W.bottom - W.top;
  struct Row {
    const char* Name;
    RECT Item;             // relative to the menu's top-left corner
    RECT Inside, Outside;  // Outside relative to the menu's top-left corner too
  };
  const Row Rows[] = {
      {"item above, wider on the left", {-10, -20, 40, 0}, {1, 0, 39, 1}, {1, -1, 39, 0}},
      {"item below", {5, Ht, 30, Ht + 20}, {6, Ht - 1, 29, Ht}, {6, Ht, 29, Ht + 1}},
      {"item on the left", {-50, 5, 0, 25}, {0, 6, 1, 24}, {-1, 6, 0, 24}},
      {"item on the right, taller", {Wd, -5, Wd + 30, 20}, {Wd - 1, 1, Wd, 19}, {Wd, 1, Wd + 1, 19}},
      {"item a pixel away", {0, -21, 40, -1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {"no item", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  auto Same = [](const RECT& A, const RECT& B) {
    return (IsRectEmpty(&A) && IsRectEmpty(&B)) ||
           (A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom);
  };
  for (const Row& R : Rows) {
    M->OwnerItemRect = R.Item;
    if (!IsRectEmpty(&R.Item)) OffsetRect(&M->OwnerItemRect, W.left, W.top);
    RECT Outside = R.Outside;
    if (!IsRectEmpty(&Outside)) OffsetRect(&Outside, W.left, W.top);
    const RECT In = M->GetJointEdgeRect(false), Out = M->GetJointEdgeRect(true);
    EXPECT_TRUE(Same(In, R.Inside)) << R.Name << ": " << In.left << "," << In.top << "," << In.right << ","
                                    << In.bottom;
    EXPECT_TRUE(Same(Out, Outside)) << R.Name << ": " << Out.left << "," << Out.top << "," << Out.right << ","
                                    << Out.bottom;
  }
}

class JoinedEdgeTest : public MenuWindowTest, public ::testing::WithParamInterface<TkdBarManagerStyle> {};

TEST_P(JoinedEdgeTest, AnOpenMenuHasNoBorderAlongItsButton) {
  Manager->SetStyle(GetParam());
  TkdBar* Main = Bar("Main");
  auto* File = new TkdBarSubItem(Form.get());
  File->SetCaption("&File");
  File->ItemLinks()->Add()->SetItem(Button("A much longer entry than the caption"));
  Link(Main, File);
  Main->SetDockingStyle(dsTop);
  Main->SetVisible(true);
  pt::PumpMessages();
  TCustomkdBarControl* BarWindow = Main->GetControl();
  TkdBarItemLink* FileLink = Main->ItemLinks()->GetItem(0);
  klv::bars::testutil::ClickLink(BarWindow, FileLink);
  auto* M = dynamic_cast<TkdBarSubMenuControl*>(File->ItemLinks()->GetBarControl());
  ASSERT_NE(M, nullptr);
  pt::PumpMessages();
  const RECT Joint = M->GetJointEdgeRect(false);
  ASSERT_FALSE(IsRectEmpty(&Joint)) << "the menu lies against the button";
  ASSERT_EQ(Joint.top, 0) << "below it";
  // The menu's own frame: open along the button, closed beyond it and at the bottom.
  const RECT MW = Bounds(M);
  const int X = (Joint.left + Joint.right) / 2;
  const uint32_t Frame = pt::WindowPixel(M->GetHandle(), X, MW.bottom - MW.top - 1);
  EXPECT_NE(pt::WindowPixel(M->GetHandle(), X, 0), Frame) << "no frame along the button";
  EXPECT_EQ(pt::WindowPixel(M->GetHandle(), Joint.right + 3, 0), Frame) << "framed beyond the button";
}

INSTANTIATE_TEST_SUITE_P(Styles, JoinedEdgeTest, ::testing::Values(bmsFlat, bmsOffice11),
                         [](const auto& Info) { return std::string(Info.param == bmsFlat ? "Flat" : "Office11"); });

TEST_F(MenuWindowTest, TheComboButtonWidthComesFromTheStyle) {
  TkdBar* Tools = Bar("Tools");
  Link(Tools, Button("Go"));
  Tools->SetDockingStyle(dsTop);
  Tools->SetVisible(true);
  pt::PumpMessages();
  TCustomkdBarControl* W = Tools->GetControl();
  Manager->SetStyle(bmsStandard);
  pt::PumpMessages();
  const int32_t Standard = W->ComboButtonWidth;
  Manager->SetStyle(bmsOffice11);
  pt::PumpMessages();
  EXPECT_EQ(W->ComboButtonWidth, 13) << "the Office11 style's fixed drop button";
  EXPECT_NE(Standard, 13);
}

// The key column is as wide as the menu's widest key on every row: a long caption beside a
// short key ends before the column starts, on the row that sets the menu's width too; an
// entry may show a key it is not bound to (one its focused control answers itself).
TEST_F(MenuWindowTest, ALongCaptionBesideAShortKeyEndsBeforeTheKeyColumn) {
  struct Entry {
    const char* Caption;
    TkdShortCut Own, Shown;
  } Entries[] = {
      {"&Undo the last typed action", TkdShortCut(0x4000 | 'Z'), 0},  // the widest row: long caption, Ctrl+Z
      {"&Redo", TkdShortCut(0x4000 | 0x2000 | VK_F12), 0},            // the widest key
      {"&Copy", 0, TkdShortCut(0x4000 | 'C')},                        // shown, not bound
      {"Close", 0, 0},
  };
  for (const Entry& E : Entries) Add(E.Caption);
  // Where each caption ends with no keys at all (it starts in the same place either way).
  TkdBarSubMenuControl* Plain = Open(100, 100);
  const HWND PlainH = Plain->GetHandle();
  auto PlainPixel = [&](int X, int Y) { return pt::ClientPixel(PlainH, X, Y); };
  std::vector<int> CaptionEnd;
  for (int I = 0; I < 4; ++I) {
    const RECT R = Links->GetItem(I)->ItemRect;
    const Ink Caption = Ink::Of(R.left + Plain->ItemTextHeight + 1, R.right, R.top, R.bottom,
                                PlainPixel(R.right - 2, R.top + 1), PlainPixel);
    ASSERT_GT(Caption.Pixels, 0) << Entries[I].Caption;
    CaptionEnd.push_back(Caption.Last - R.left);
  }
  Plain->Close();
  pt::PumpMessages();
  Links->DestroyBarControl();

  for (int I = 0; I < 4; ++I) {
    Links->GetItem(I)->GetItem()->SetShortCut(Entries[I].Own);
    Links->GetItem(I)->GetItem()->SetShownShortCut(Entries[I].Shown);
  }
  TkdBarSubMenuControl* M = Open(100, 100);
  const HWND H = M->GetHandle();
  auto MenuPixel = [&](int X, int Y) { return pt::ClientPixel(H, X, Y); };
  const std::string Widest = ShortCutToText(0x4000 | 0x2000 | VK_F12);
  HDC Screen = GetDC(nullptr);
  HGDIOBJ OldFont = SelectObject(Screen, Manager->GetBarFontHandle());
  SIZE Extent{};
  GetTextExtentPoint32(Screen, Widest.c_str(), int(Widest.size()), &Extent);
  SelectObject(Screen, OldFont);
  ReleaseDC(nullptr, Screen);
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE(Entries[I].Caption);
    const RECT R = Links->GetItem(I)->ItemRect;
    const int ColumnStart = R.right - (R.bottom - R.top) - 5 - Extent.cx;
    const uint32_t Background = MenuPixel(R.right - 2, R.top + 1);
    EXPECT_LT(R.left + CaptionEnd[size_t(I)], ColumnStart - 1) << "the caption ends before the key column";
    const Ink Caption = Ink::Of(R.left + M->ItemTextHeight + 1, ColumnStart, R.top, R.bottom, Background, MenuPixel);
    EXPECT_EQ(Caption.Last - R.left, CaptionEnd[size_t(I)]) << "the caption is drawn whole";
    const Ink Key = Ink::Of(ColumnStart, R.right, R.top, R.bottom, Background, MenuPixel);
    EXPECT_EQ(Key.Pixels > 0, Entries[I].Own != 0 || Entries[I].Shown != 0);
  }
  // The key only shown runs nothing from the keyboard.
  EXPECT_TRUE(Links->IsShortCut(TkdShortCut(0x4000 | 'Z')));
  EXPECT_FALSE(Links->IsShortCut(TkdShortCut(0x4000 | 'C')));
}

}  // namespace

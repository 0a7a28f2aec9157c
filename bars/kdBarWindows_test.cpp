// Toolbar windows and docks on the headless backend: window styles and message answers,
// layout in docks and rows, floating sizing and reachability, docking by double click,
// keyboard mode, selection repaints, pixels of buttons in each state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarDocks.h"
#include "bars/kdBarLayout.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "platform/Keyboard.h"
#include "platform/user_testing.h"

namespace pt = klv::platform::test;

namespace {

using klv::bars::testutil::BarTest;

class BarWindowTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Form->Show();
    pt::PumpMessages();
  }
  // A button with a 16x16 glyph of one colour (so it is 23 by 22 on a toolbar).
  TkdBarButton* GlyphButton(const std::string& Caption, TColor Color = clRed) {
    TkdBarButton* B = Button(Caption);
    TBitmap G;
    G.SetSize(16, 16);
    G.GetCanvas()->GetBrush()->SetColor(Color);
    G.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    // The bottom-left pixel gives the transparent colour: keep it apart from the glyph's.
    G.GetCanvas()->GetBrush()->SetColor(clWhite);
    G.GetCanvas()->FillRect(TRect{0, 15, 1, 16});
    B->SetGlyph(&G);
    return B;
  }
  TkdBar* Toolbar(const std::string& Caption, int Buttons, TkdBarDockingStyle Side = dsTop) {
    TkdBar* B = Bar(Caption);
    for (int i = 0; i < Buttons; ++i) Link(B, GlyphButton(Caption + std::to_string(i)));
    B->SetDockingStyle(Side);
    B->SetVisible(true);
    pt::PumpMessages();
    return B;
  }
  HWND H(TkdBar* B) { return B->GetControl()->GetHandle(); }
  // Double-clicks a floating bar's caption (hit-tested first, as the mouse is).
  void DoubleClickCaption(TkdBar* B) {
    RECT R{};
    GetWindowRect(H(B), &R);
    const RECT Cap = B->GetControl()->GetCaptionRect();
    // Beside the quick-customize mark the caption may show at its start.
    const RECT Mark = B->GetControl()->GetMarkWindowRect();
    POINT P{R.left + std::max<LONG>(Cap.left, Mark.right) + 4, R.top + Cap.top + 3};
    SendMessage(H(B), WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y));
    ScreenToClient(H(B), &P);
    SendMessage(H(B), WM_LBUTTONDBLCLK, 0, MAKELPARAM(P.x, P.y));
    pt::PumpMessages();
  }
  RECT ItemRect(TkdBar* B, int i) { return B->ItemLinks()->GetItem(i)->ItemRect; }
  TkdDockControl* Dock(TkdBarDockingStyle S) { return Manager->Bars()->GetDockControl(S); }
};

std::string Str(const RECT& R) {
  return std::to_string(R.left) + "," + std::to_string(R.top) + "," + std::to_string(R.right) + "," +
         std::to_string(R.bottom);
}

TEST_F(BarWindowTest, ADockedToolbarIsAChildOfItsDockAndLaysOutItsButtons) {
  TkdBar* B = Toolbar("Standard", 3);
  TkdBarControl* W = B->GetControl();
  ASSERT_TRUE(W->HandleAllocated());
  EXPECT_EQ(GetParent(H(B)), Dock(dsTop)->GetHandle());
  EXPECT_EQ(DWORD(GetWindowLongPtr(H(B), GWL_STYLE)) & 0xFFFF0000u, 0x46000000u | WS_VISIBLE);
  EXPECT_EQ(Str(ItemRect(B, 0)), "0,0,23,22");
  EXPECT_EQ(Str(ItemRect(B, 2)), "46,0,69,22");
  // Frame: the drag handle at the start and a border of 2; the dock as thick as its row.
  // The style offers quick customization: its mark follows the buttons.
  SIZE NC = W->NonClientSize(dsTop);
  EXPECT_EQ(W->GetWidth(), 69 + kdbar::kMarkSize + NC.cx);
  EXPECT_EQ(W->GetHeight(), 22 + NC.cy);
  EXPECT_EQ(Dock(dsTop)->GetHeight(), 22 + NC.cy);
  // Hiding the only bar of a row removes the row; the dock shrinks to nothing.
  B->SetVisible(false);
  EXPECT_EQ(Dock(dsTop)->GetRowCount(), 0);
  EXPECT_EQ(Dock(dsTop)->GetHeight(), 0);
}

TEST_F(BarWindowTest, WindowStylesAndMessageAnswers) {
  TkdBar* B = Toolbar("Palette", 4, dsNone);
  HWND W = H(B);
  DWORD Style = DWORD(GetWindowLongPtr(W, GWL_STYLE));
  EXPECT_EQ(Style & 0x868C0000u, 0x868C0000u);
  EXPECT_NE(Style & WS_CAPTION, DWORD(WS_CAPTION)) << "no system caption: the caption is painted";
  EXPECT_EQ(GetWindowLongPtr(W, GWL_EXSTYLE), 0);
  EXPECT_EQ(GetWindow(W, GW_OWNER), Form->GetHandle());
  EXPECT_EQ(SendMessage(W, WM_GETDLGCODE, 0, 0), 7);
  EXPECT_EQ(SendMessage(W, WM_MOUSEACTIVATE, WPARAM(Form->GetHandle()), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
  MINMAXINFO MMI{};
  SendMessage(W, WM_GETMINMAXINFO, 0, LPARAM(&MMI));
  EXPECT_EQ(MMI.ptMinTrackSize.x, 10);
  EXPECT_EQ(MMI.ptMaxTrackSize.y, 30000);
  // The corners of a floating toolbar size one edge only.
  RECT R{};
  GetWindowRect(W, &R);
  struct Case {
    POINT p;
    LRESULT hit;
  } cases[] = {
      {{R.left + 1, R.top + 1}, HTTOP},
      {{R.right - 1, R.top + 1}, HTTOP},
      {{R.left + 1, R.bottom - 1}, HTBOTTOM},
      {{R.left + 1, (R.top + R.bottom) / 2}, HTLEFT},
      {{R.right - 1, (R.top + R.bottom) / 2}, HTRIGHT},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(W, WM_NCHITTEST, 0, MAKELPARAM(c.p.x, c.p.y)), c.hit) << c.p.x << "," << c.p.y;
  // The caption band answers HTCLIENT and is the drag area, but for its mark.
  RECT Cap = B->GetControl()->GetCaptionRect();
  const RECT Mark = B->GetControl()->GetMarkWindowRect();
  ASSERT_FALSE(IsRectEmpty(&Mark)) << "the style shows the mark in the caption";
  EXPECT_EQ(SendMessage(W, WM_NCHITTEST, 0, MAKELPARAM(R.left + Mark.right + 4, R.top + Cap.top + 3)), HTCLIENT);
  EXPECT_EQ(B->GetControl()->NCHitCode, HTCAPTION);
  EXPECT_EQ(SendMessage(W, WM_NCHITTEST, 0, MAKELPARAM(R.left + Mark.left + 2, R.top + Cap.top + 3)), HTCLIENT);
  EXPECT_EQ(B->GetControl()->NCHitCode, HTCLIENT) << "the mark is pressed, not dragged";
}

TEST_F(BarWindowTest, FloatingSizingTakesItemSteps) {
  TkdBar* B = Toolbar("Palette", 10, dsNone);
  TkdBarControl* W = B->GetControl();
  SIZE NC = W->NonClientSize(dsNone);
  RECT R{};
  GetWindowRect(H(B), &R);
  // Narrower by half a button: the width snaps to whole buttons and the height to the lines.
  RECT Ask{R.left, R.top, R.left + NC.cx + 23 * 3 + 11, R.bottom};
  SendMessage(H(B), WM_SIZING, WMSZ_RIGHT, LPARAM(&Ask));
  EXPECT_EQ(Ask.right - Ask.left - NC.cx, 23 * 3);
  EXPECT_EQ(Ask.bottom - Ask.top - NC.cy, 22 * 4);
  // Narrower than one button: one button per line.
  Ask = RECT{R.left, R.top, R.left + NC.cx + 5, R.bottom};
  SendMessage(H(B), WM_SIZING, WMSZ_RIGHT, LPARAM(&Ask));
  EXPECT_EQ(Ask.right - Ask.left - NC.cx, 23);
  EXPECT_EQ(Ask.bottom - Ask.top - NC.cy, 22 * 10);
  // Taller: the bottom edge asks for lines; a corner sizes nothing.
  Ask = RECT{R.left, R.top, R.right, R.top + NC.cy + 22 * 5};
  SendMessage(H(B), WM_SIZING, WMSZ_BOTTOM, LPARAM(&Ask));
  EXPECT_EQ(Ask.bottom - Ask.top - NC.cy, 22 * 5);
  EXPECT_EQ(Ask.right - Ask.left - NC.cx, 23 * 2);
  RECT Corner{R.left, R.top, R.right + 100, R.bottom + 100};
  SendMessage(H(B), WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&Corner));
  EXPECT_TRUE(EqualRect(&Corner, &R));
}

// A floating toolbar renamed (the Customize dialog's Rename) shows its new name in its own
// window's title, which the window manager shows.
TEST_F(BarWindowTest, ARenamedFloatingToolbarsWindowTakesTheNewName) {
  TkdBar* B = Toolbar("Palette", 2, dsNone);
  auto Title = [&] {
    char T[64] = {};
    GetWindowText(H(B), T, sizeof(T));
    return std::string(T);
  };
  EXPECT_EQ(Title(), "Palette");
  B->SetCaption("Colours");
  EXPECT_EQ(Title(), "Colours");
}

TEST_F(BarWindowTest, TheCloseButtonOfAFloatingToolbarLightsUnderTheMouseWhereTheStyleLightsIt) {
  struct Row {
    const char* Name;
    TkdBarManagerStyle Style;
    int32_t OverButton;
  };
  const Row Rows[] = {{"flat", bmsFlat, 1}, {"Office11", bmsOffice11, 1}, {"standard", bmsStandard, 0}};
  TkdBar* B = Toolbar("Palette", 3, dsNone);
  for (const Row& R : Rows) {
    Manager->SetStyle(R.Style);
    pt::PumpMessages();
    TkdBarControl* W = B->GetControl();
    ASSERT_NE(W, nullptr);
    RECT Win{};
    GetWindowRect(W->GetHandle(), &Win);
    const RECT Close = W->GetCloseButtonRect();
    pt::MouseMove(Win.left + (Close.left + Close.right) / 2, Win.top + (Close.top + Close.bottom) / 2);
    pt::PumpMessages();
    EXPECT_EQ(W->CloseButtonState, R.OverButton) << R.Name;
    RECT Client{};
    GetClientRect(W->GetHandle(), &Client);
    POINT Inside{Client.right - 2, Client.bottom - 2};
    ClientToScreen(W->GetHandle(), &Inside);
    pt::MouseMove(Inside.x, Inside.y);
    pt::PumpMessages();
    EXPECT_EQ(W->CloseButtonState, 0) << R.Name << ": normal away from it";
    pt::MouseMove(Win.left + (Close.left + Close.right) / 2, Win.top + (Close.top + Close.bottom) / 2);
    pt::MouseMove(Win.right + 40, Win.bottom + 40);
    pt::PumpMessages();
    EXPECT_EQ(W->CloseButtonState, 0) << R.Name << ": normal once the mouse left the window";
  }
}

TEST_F(BarWindowTest, AFloatingToolbarIsKeptReachable) {
  TkdBar* B = Toolbar("Palette", 4, dsNone);
  RECT R{};
  GetWindowRect(H(B), &R);
  int cx = R.right - R.left, cy = R.bottom - R.top;
  RECT Work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
  SetWindowPos(H(B), nullptr, Work.left - cx - 50, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(H(B), &R);
  EXPECT_EQ(R.left, Work.left);
  EXPECT_EQ(R.top, 100);
  SetWindowPos(H(B), nullptr, Work.left - cx - 50, Work.top - cy - 50, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(H(B), &R);
  EXPECT_EQ(R.left, Work.left);
  EXPECT_EQ(R.top, Work.top);
}

TEST_F(BarWindowTest, AFloatingToolbarTakesItsBarsOpacityAndADockedOneIsOpaque) {
  auto Alpha = [&](TkdBar* B) -> int {
    if (!(GetWindowLongPtr(H(B), GWL_EXSTYLE) & WS_EX_LAYERED)) return 255;
    BYTE A = 0;
    DWORD Flags = 0;
    GetLayeredWindowAttributes(H(B), nullptr, &A, &Flags);
    return (Flags & LWA_ALPHA) ? A : -1;
  };
  TkdBar* B = Toolbar("Palette", 3, dsNone);
  EXPECT_EQ(GetWindowLongPtr(H(B), GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "opaque by default: not layered";
  B->SetAlphaBlendValue(128);
  EXPECT_EQ(Alpha(B), 128);
  B->SetDockingStyle(dsTop);
  pt::PumpMessages();
  EXPECT_EQ(GetWindowLongPtr(H(B), GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "docked bars are opaque";
  B->SetDockingStyle(dsNone);
  pt::PumpMessages();
  EXPECT_EQ(Alpha(B), 128) << "a new floating window takes the value again";
  B->SetAlphaBlendValue(255);
  EXPECT_EQ(GetWindowLongPtr(H(B), GWL_EXSTYLE) & WS_EX_LAYERED, 0) << "at 255 the layered style goes";
}

TEST_F(BarWindowTest, ADoubleClickOnTheDragAreaTogglesDockedAndFloating) {
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetAlign(alClient);
  pt::PumpMessages();
  Edit->SetFocus();
  TkdBar* B = Toolbar("Standard", 3);
  // From the left dock: floating, then back to the left (not the top).
  POINT Left{0, 0};
  ClientToScreen(Dock(dsLeft)->GetHandle(), &Left);
  Manager->Bars()->UndockBar(B->GetControl());
  B->SetDockingStyle(dsLeft);
  pt::PumpMessages();
  ASSERT_EQ(B->GetControl()->GetDockingStyle(), dsLeft);
  RECT R{};
  GetWindowRect(H(B), &R);
  // The drag handle left of the buttons.
  POINT Grip{R.left + 5, R.top + 3};
  EXPECT_EQ(SendMessage(H(B), WM_NCHITTEST, 0, MAKELPARAM(Grip.x, Grip.y)), HTCLIENT);
  EXPECT_EQ(B->GetControl()->NCHitCode, HTCAPTION);
  POINT C = Grip;
  ScreenToClient(H(B), &C);
  SendMessage(H(B), WM_LBUTTONDBLCLK, 0, MAKELPARAM(C.x, C.y));
  pt::PumpMessages();
  ASSERT_NE(B->GetControl(), nullptr);
  EXPECT_EQ(B->GetDockingStyle(), dsNone);
  EXPECT_EQ(B->GetControl()->GetDockingStyle(), dsNone);
  EXPECT_EQ(GetWindowLongPtr(H(B), GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(GetWindow(H(B), GW_OWNER), Form->GetHandle());
  EXPECT_TRUE(IsWindowVisible(H(B)));
  EXPECT_EQ(Dock(dsLeft)->GetWidth(), 0);
  // The new window did not take the activation or the focus.
  EXPECT_EQ(GetActiveWindow(), Form->GetHandle());
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
  // Its caption: back to the dock it came from.
  DoubleClickCaption(B);
  EXPECT_EQ(B->GetDockingStyle(), dsLeft);
  EXPECT_EQ(GetParent(H(B)), Dock(dsLeft)->GetHandle());
  EXPECT_GT(Dock(dsLeft)->GetWidth(), 0);
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
}

TEST_F(BarWindowTest, AToolbarNeverDockedTakesANewLastRowOfTheTopDockOnADoubleClick) {
  TkdBar* A = Toolbar("A", 2);
  TkdBar* B = Toolbar("B", 2);
  ASSERT_EQ(Dock(dsTop)->GetRowCount(), 1) << "A and B share the top row";
  TkdBar* F = Toolbar("Floating", 2, dsNone);
  ASSERT_EQ(F->GetControl()->GetDockingStyle(), dsNone);
  DoubleClickCaption(F);
  ASSERT_EQ(F->GetDockingStyle(), dsTop);
  ASSERT_EQ(Dock(dsTop)->GetRowCount(), 2) << "a row of its own";
  TkdDockRow* Last = Dock(dsTop)->GetRow(1);
  ASSERT_EQ(Last->GetColCount(), 1);
  EXPECT_EQ(Last->GetCol(0)->BarControl(), F->GetControl()) << "the new row is the last one";
  EXPECT_EQ(Dock(dsTop)->GetRow(0)->GetColCount(), 2) << "A and B stay in the first row";
  EXPECT_TRUE(F->OneOnRow);
  EXPECT_GT(F->GetControl()->GetTop(), A->GetControl()->GetTop());
  EXPECT_EQ(A->GetControl()->GetTop(), B->GetControl()->GetTop());
}

TEST_F(BarWindowTest, RowsInTheTopDock) {
  TkdBar* A = Toolbar("A", 3);
  TkdBarControl* WA = A->GetControl();
  int Row = WA->GetHeight();
  // A second bar dropped 5 pixels into the row joins it; 11 pixels above the dock's bottom
  // edge (past the strip) is a new row after it.
  TkdBar* B = Bar("B");
  Link(B, GlyphButton("b"));
  B->SetDockingStyle(dsNone);
  B->SetVisible(true);
  pt::PumpMessages();
  TkdDockControl* Top = Dock(dsTop);
  POINT Origin{0, 0};
  ClientToScreen(Top->GetHandle(), &Origin);
  bool NewRow = false;
  EXPECT_EQ(Top->RowAtPos(POINT{Origin.x + 200, Origin.y + 5}, NewRow), 0);
  EXPECT_FALSE(NewRow);
  EXPECT_EQ(Top->RowAtPos(POINT{Origin.x + 200, Origin.y + 11}, NewRow), 1);
  EXPECT_TRUE(NewRow);
  EXPECT_EQ(Top->RowAtPos(POINT{Origin.x + 200, Origin.y - 12}, NewRow), 0);
  EXPECT_TRUE(NewRow);
  B->GetControl()->GrabWidth = 0;  // no grab recorded: the centre
  Manager->Bars()->DockBarAt(B->GetControl(), dsTop, Top, POINT{Origin.x + 200, Origin.y + Row + 3});
  EXPECT_EQ(Top->GetRowCount(), 2);
  EXPECT_EQ(Top->GetHeight(), Row * 2);
}

TEST_F(BarWindowTest, HitTestingViewsSeparatorsAndTheEmptySpaceOfALine) {
  TkdBar* B = Bar("Standard");
  TkdBarButton* Right = nullptr;
  for (int i = 0; i < 4; ++i) {
    TkdBarButton* Btn = GlyphButton("b" + std::to_string(i));
    Link(B, Btn);
    if (i == 3) Right = Btn;
  }
  Right->SetAlign(iaRight);
  B->ItemLinks()->GetItem(1)->SetBeginGroup(true);
  B->SetWholeRow(true);
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  pt::PumpMessages();
  UpdateWindow(H(B));
  TkdBarControl* W = B->GetControl();
  auto View = [&](int i) { return B->ItemLinks()->GetItem(i)->GetControl(); };
  const RECT R0 = ItemRect(B, 0), R1 = ItemRect(B, 1), R2 = ItemRect(B, 2), R3 = ItemRect(B, 3);
  ASSERT_GT(R1.left, R0.right) << "a separator lies between the first two";
  ASSERT_GT(R3.left, R2.right + 10) << "the right-aligned button stands apart";
  const int Mid = (R0.top + R0.bottom) / 2;
  struct Case {
    POINT p;
    int view;  // -1: none
    bool onSeparator, before;
  } cases[] = {
      {{R0.left + 2, Mid}, 0, false, true},   {{R0.right - 2, Mid}, 0, false, false},
      {{R1.left - 1, Mid}, 1, true, false},   // the separator's second half
      {{R0.right, Mid}, 1, true, true},       // its first half
      {{R2.right + 3, Mid}, 3, false, true},  // the empty space before the right-aligned one
      {{R3.right - 1, Mid}, 3, false, false},
  };
  for (const Case& c : cases) {
    auto Hit = W->HitTestItemControl(c.p);
    EXPECT_EQ(Hit.View, c.view < 0 ? nullptr : View(c.view)) << c.p.x << "," << c.p.y;
    EXPECT_EQ(Hit.OnSeparator, c.onSeparator) << c.p.x;
    EXPECT_EQ(Hit.Before, c.before) << c.p.x;
    EXPECT_FALSE(Hit.Vertical);
  }
  RECT Client{};
  GetClientRect(H(B), &Client);
  EXPECT_EQ(W->HitTestItemControl(POINT{Client.right + 5, Mid}).View, nullptr) << "outside the client area: none";
}

TEST_F(BarWindowTest, DockColourSunkenBorderAndBackgroundBitmap) {
  Toolbar("A", 2);
  TkdDockControl* Top = Dock(dsTop);
  auto Pixel = [&] {
    RedrawWindow(Top->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    RECT C{};
    GetClientRect(Top->GetHandle(), &C);
    return pt::ClientPixel(Top->GetHandle(), C.right - 3, 3);  // beside the toolbar
  };
  Form->SetColor(clRed);
  EXPECT_EQ(Pixel(), 0xFF0000u) << "with AutoDockColor the dock shows its form's colour";
  Manager->SetDockColor(clLime);
  EXPECT_EQ(Pixel(), 0x00FF00u);
  EXPECT_FALSE(Top->GetParentColor());
  Manager->SetAutoDockColor(true);
  EXPECT_EQ(Pixel(), 0xFF0000u);

  const int Rows = Top->GetHeight();
  Manager->SetSunkenBorder(true);
  pt::PumpMessages();
  RECT C{};
  GetClientRect(Top->GetHandle(), &C);
  EXPECT_EQ(Top->GetHeight(), Rows + 2) << "a one-pixel edge on each side";
  EXPECT_EQ(C.bottom, Rows);
  EXPECT_EQ(C.right, Top->GetWidth() - 2);
  Manager->SetSunkenBorder(false);
  pt::PumpMessages();
  EXPECT_EQ(Top->GetHeight(), Rows);

  TBitmap Tile;
  Tile.SetSize(4, 4);
  Tile.GetCanvas()->GetBrush()->SetColor(clBlue);
  Tile.GetCanvas()->FillRect(TRect{0, 0, 4, 4});
  Top->SetBackgroundBitmap(&Tile);
  EXPECT_EQ(Pixel(), 0x0000FFu) << "the bitmap is tiled instead of the colour";
  Top->SetBackgroundBitmap(nullptr);
  EXPECT_EQ(Pixel(), 0xFF0000u);
}

TEST_F(BarWindowTest, ABarsBackgroundBitmapIsTiledBehindItsButtons) {
  TkdBar* B = Bar("Pictured");
  Link(B, GlyphButton("x"));
  B->SetWholeRow(true);  // room beside the button
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  pt::PumpMessages();
  RECT C{};
  GetClientRect(H(B), &C);
  auto Pixel = [&] {
    RedrawWindow(H(B), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return pt::ClientPixel(H(B), C.right - 2 - kdbar::kMarkSize, 2);  // before the mark
  };
  const uint32_t Plain = Pixel();
  TBitmap Tile;
  Tile.SetSize(4, 4);
  Tile.GetCanvas()->GetBrush()->SetColor(clBlue);
  Tile.GetCanvas()->FillRect(TRect{0, 0, 4, 4});
  B->SetBackgroundBitmap(&Tile);
  EXPECT_EQ(Pixel(), 0x0000FFu);
  B->SetBackgroundBitmap(nullptr);
  EXPECT_EQ(Pixel(), Plain) << "none removes the picture";
}

TEST_F(BarWindowTest, APlacedDockKeepsItsOwnColourAndBorder) {
  auto* D = new TkdBarDockControl(Form.get());
  D->SetParent(Form.get());
  D->SetBarManager(Manager);
  Manager->AddDockControl(D);
  Manager->SetDockColor(clLime);
  EXPECT_EQ(D->GetColor(), clLime) << "the manager's dock colour reaches a placed dock";
  EXPECT_FALSE(D->GetUseOwnColor());
  D->SetColor(clBlue);
  EXPECT_TRUE(D->GetUseOwnColor()) << "an own colour is kept";
  Manager->SetDockColor(clYellow);
  EXPECT_EQ(D->GetColor(), clBlue);
  D->SetUseOwnColor(false);
  EXPECT_EQ(D->GetColor(), clYellow);

  EXPECT_FALSE(D->GetSunkenBorder());
  Manager->SetSunkenBorder(true);
  EXPECT_TRUE(D->GetSunkenBorder()) << "the manager's border by default";
  D->SetSunkenBorder(false);
  EXPECT_TRUE(D->GetUseOwnSunkenBorder());
  EXPECT_FALSE(D->GetSunkenBorder());
  Manager->SetSunkenBorder(false);
  Manager->SetSunkenBorder(true);
  EXPECT_FALSE(D->GetSunkenBorder()) << "the own value wins";
  D->SetUseOwnSunkenBorder(false);
  EXPECT_TRUE(D->GetSunkenBorder());
}

TEST_F(BarWindowTest, BarsShowAgainWhenTheirDocksWindowIsRecreated) {
  auto* D = new TkdBarDockControl(Form.get());
  D->SetParent(Form.get());
  D->SetBarManager(Manager);
  Manager->AddDockControl(D);
  pt::PumpMessages();
  TkdBar* B = Bar("Placed");
  for (int i = 0; i < 3; ++i) Link(B, GlyphButton("p" + std::to_string(i)));
  B->SetDockControl(D);
  B->SetVisible(true);
  TkdBar* Edge = Toolbar("Edge", 2);
  pt::PumpMessages();
  ASSERT_EQ(GetParent(H(B)), D->GetHandle());
  const int Height = D->GetHeight();
  D->RecreateWnd();
  pt::PumpMessages();
  ASSERT_TRUE(D->HandleAllocated());
  EXPECT_TRUE(B->GetVisible());
  ASSERT_NE(B->GetControl(), nullptr);
  ASSERT_TRUE(B->GetControl()->HandleAllocated());
  EXPECT_EQ(GetParent(H(B)), D->GetHandle()) << "the bar is back in its dock's new window";
  EXPECT_TRUE(IsWindowVisible(H(B)));
  EXPECT_EQ(D->GetRowCount(), 1);
  EXPECT_EQ(D->GetHeight(), Height);
  EXPECT_TRUE(IsWindowVisible(H(Edge))) << "bars of other docks are untouched";

  // The form's own window recreated: docked and floating bars come back with it.
  TkdBar* Float = Toolbar("Float", 2, dsNone);
  Form->RecreateWnd();
  pt::PumpMessages();
  for (TkdBar* Bar : {B, Edge, Float}) {
    SCOPED_TRACE(Bar->GetCaption());
    EXPECT_TRUE(Bar->GetVisible());
    ASSERT_NE(Bar->GetControl(), nullptr);
    ASSERT_TRUE(Bar->GetControl()->HandleAllocated());
    EXPECT_TRUE(IsWindow(H(Bar)));
    EXPECT_TRUE(IsWindowVisible(H(Bar)));
  }
  EXPECT_EQ(GetParent(H(Edge)), Dock(dsTop)->GetHandle());
  EXPECT_EQ(GetWindow(H(Float), GW_OWNER), Form->GetHandle()) << "owned by the form's new window";
}

TEST_F(BarWindowTest, APersonalizedToolbarInANarrowDockShowsItsMostRecentItems) {
  Manager->SetStyle(bmsEnhanced);
  TkdBar* B = Toolbar("Recent", 8);
  TkdBarItemLinks* Links = B->ItemLinks();
  for (int i : {4, 2, 6}) Links->GetItem(i)->MarkUsed(true);  // most recent: 6, 2, 4
  auto Shown = [&] {
    std::string S;
    for (int32_t i = 0; i < Links->GetShownItemCount(); ++i) S += std::to_string(Links->GetShownItem(i)->GetIndex());
    return S;
  };
  auto DockWidth = [&](int Width) {
    Form->SetWidth(Form->GetWidth() - Dock(dsTop)->GetWidth() + Width);
    pt::PumpMessages();
    EXPECT_EQ(Dock(dsTop)->GetWidth(), Width);
  };
  const SIZE NC = B->GetControl()->NonClientSize(dsTop);
  DockWidth(NC.cx + 8 * 23 + 20);
  EXPECT_EQ(Shown(), "01234567");
  // Room for three buttons beside the "More Buttons" mark: the three used last.
  DockWidth(NC.cx + 11 + 3 * 23 + 10);
  EXPECT_EQ(Shown(), "246");
  EXPECT_TRUE(B->GetControl()->Truncated) << "the mark offers the rest";
  EXPECT_EQ(ItemRect(B, 2).left, 0) << "the shown ones are laid out from the start";
  DockWidth(NC.cx + 11 + 5 * 23 + 10);
  EXPECT_EQ(Shown(), "01246") << "widening the dock shows more";
  DockWidth(NC.cx + 8 * 23 + 20);
  EXPECT_EQ(Shown(), "01234567");
  // The standard look has no personalized bars: the row is cut instead.
  Manager->SetStyle(bmsStandard);
  DockWidth(NC.cx + 11 + 3 * 23 + 10);
  EXPECT_EQ(Shown(), "01234567");
  EXPECT_TRUE(B->GetControl()->Truncated);
}

TEST_F(BarWindowTest, TruncationWholeRowAndRestSpace) {
  Form->SetBounds(0, 0, 200, 300);
  pt::PumpMessages();
  TkdBar* A = Toolbar("A", 5);
  TkdBar* B = Toolbar("B", 5);
  TkdDockControl* Top = Dock(dsTop);
  // Both on one row when dropped there.
  POINT Origin{0, 0};
  ClientToScreen(Top->GetHandle(), &Origin);
  Top->MoveBar(B->GetControl(), POINT{Origin.x + 150, Origin.y + 5});
  ASSERT_EQ(Top->GetRowCount(), 1);
  TkdBarControl* WA = A->GetControl();
  TkdBarControl* WB = B->GetControl();
  EXPECT_EQ(WA->GetLeft(), 0);
  // The second cannot have its full length: it is truncated, shows the mark and reaches
  // the dock's end.
  EXPECT_TRUE(WB->Truncated || WA->Truncated);
  TkdBarControl* Cut = WB->Truncated ? WB : WA;
  EXPECT_TRUE(Cut->HasMark());
  EXPECT_EQ(Cut->GetLeft() + Cut->GetWidth(), Top->GetClientWidth());
  // A whole-row bar gets a row of its own across the dock.
  // Changing WholeRow hides the docked bar and shows it again: a new window.
  B->SetWholeRow(true);
  WB = B->GetControl();
  ASSERT_NE(WB, nullptr);
  EXPECT_EQ(Top->GetRowCount(), 2);
  Top->MoveBar(WB, POINT{Origin.x + 150, Origin.y + 5});
  EXPECT_EQ(Top->GetRowCount(), 2);
  EXPECT_EQ(WB->GetLeft(), 0);
  EXPECT_EQ(WB->GetWidth(), Top->GetClientWidth());
}

TEST_F(BarWindowTest, KeyboardModeMovesTheSelectionAndEscapeGivesTheFocusBack) {
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetAlign(alClient);
  pt::PumpMessages();
  Edit->SetFocus();
  TkdBar* B = Toolbar("Standard", 4);
  TkdBarControl* W = B->GetControl();
  auto View = [&](int i) { return B->ItemLinks()->GetItem(i)->GetControl(); };
  W->EnterKeyboardMode(nullptr);
  EXPECT_TRUE(W->IsActive());
  EXPECT_EQ(Manager->GetKeyboardModeBar(), W);
  EXPECT_EQ(W->GetSelectedControl(), View(0));
  SendMessage(H(B), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(W->GetSelectedControl(), View(1));
  SendMessage(H(B), WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(W->GetSelectedControl(), View(3));
  SendMessage(H(B), WM_KEYDOWN, VK_HOME, 0);
  EXPECT_EQ(W->GetSelectedControl(), View(0));
  SendMessage(H(B), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(W->IsActive());
  EXPECT_EQ(W->GetSelectedControl(), nullptr);
  EXPECT_EQ(GetFocus(), Edit->GetHandle());

  // On a vertical bar the arrows are turned: Down is next.
  TkdBar* V = Toolbar("Vertical", 3, dsLeft);
  TkdBarControl* WV = V->GetControl();
  WV->EnterKeyboardMode(nullptr);
  SendMessage(WV->GetHandle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(WV->GetSelectedControl(), V->ItemLinks()->GetItem(1)->GetControl());
  SendMessage(WV->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);  // Down: the button's own key
  SendMessage(WV->GetHandle(), WM_KEYDOWN, VK_UP, 0);     // Left: previous
  EXPECT_EQ(WV->GetSelectedControl(), V->ItemLinks()->GetItem(0)->GetControl());
  // Ctrl+Tab: the next bar with something to select takes keyboard mode.
  pt::KeyDown(VK_CONTROL);
  pt::PumpMessages();
  SendMessage(WV->GetHandle(), WM_KEYDOWN, VK_TAB, 0);
  pt::KeyUp(VK_CONTROL);
  pt::PumpMessages();
  EXPECT_FALSE(WV->IsActive());
  EXPECT_TRUE(W->IsActive());
  EXPECT_EQ(Manager->GetKeyboardModeBar(), W);
  if (TkdBarControl* K = Manager->GetKeyboardModeBar()) K->LeaveKeyboardMode();
}

TEST_F(BarWindowTest, ASelectionChangeRepaintsOnlyTheTwoViewsConcerned) {
  TkdBar* B = Toolbar("Standard", 12);
  TkdBarControl* W = B->GetControl();
  RedrawWindow(H(B), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  W->ViewsDrawn = 0;
  RedrawWindow(H(B), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(W->ViewsDrawn, 12);
  W->SetHotControl(B->ItemLinks()->GetItem(3)->GetControl());
  UpdateWindow(H(B));
  W->ViewsDrawn = 0;
  W->SetHotControl(B->ItemLinks()->GetItem(7)->GetControl());
  UpdateWindow(H(B));
  EXPECT_EQ(W->ViewsDrawn, 2);
}

TEST_F(BarWindowTest, AClickHandlerMayFreeItsOwnButton) {
  TkdBar* B = Toolbar("Standard", 3);
  TkdBarItem* Doomed = B->ItemLinks()->GetItem(1)->GetItem();
  int Clicks = 0;
  Doomed->OnClick = [&](TObject*) {
    ++Clicks;
    delete Doomed;
  };
  RECT R = ItemRect(B, 1);
  POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
  ClientToScreen(H(B), &P);
  pt::MouseMove(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  EXPECT_EQ(Clicks, 1);
  EXPECT_EQ(B->ItemLinks()->GetCount(), 2);
  ASSERT_NE(B->GetControl(), nullptr);
  EXPECT_EQ(B->GetControl()->GetSelectedControl() == nullptr ||
                B->GetControl()->ContainsItemControl(B->GetControl()->GetSelectedControl()),
            true);
}

TEST_F(BarWindowTest, ClickingAButtonRunsItAndAReleaseOutsideDoesNot) {
  TkdBar* B = Toolbar("Standard", 2);
  TkdBarItem* Item = B->ItemLinks()->GetItem(0)->GetItem();
  int Clicks = 0;
  Item->OnClick = [&](TObject*) { ++Clicks; };
  RECT R = ItemRect(B, 0);
  POINT P{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
  ClientToScreen(H(B), &P);
  pt::MouseMove(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  pt::PumpMessages();
  EXPECT_EQ(Clicks, 1);
  pt::MouseDown(P.x, P.y);
  pt::MouseMove(P.x, P.y + 100);
  pt::MouseUp(P.x, P.y + 100);
  pt::PumpMessages();
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(B->GetControl()->IsActive());
}

TEST_F(BarWindowTest, GrabPointWithoutAGrabIsTheCentre) {
  TkdBar* B = Toolbar("Standard", 3);
  TkdBarControl* W = B->GetControl();
  W->GrabWidth = W->GrabHeight = 0;
  W->GrabX = 40;
  W->GrabY = 7;
  SIZE N = W->GetNaturalSize(dsTop);
  POINT G = W->GetGrabPoint(dsTop);
  EXPECT_EQ(G.x, N.cx / 2);
  EXPECT_EQ(G.y, N.cy / 2);
}

TEST_F(BarWindowTest, VerticalBarsTurnCaptionsAndStackButtons) {
  TkdBar* B = Bar("Side");
  TkdBarButton* Text = Button("Words");
  Text->SetPaintStyle(psCaption);
  Link(B, GlyphButton("g"));
  Link(B, Text);
  B->SetDockingStyle(dsLeft);
  B->SetVisible(true);
  pt::PumpMessages();
  RECT G = ItemRect(B, 0), T = ItemRect(B, 1);
  EXPECT_EQ(G.top, 0);
  EXPECT_EQ(T.top, G.bottom);
  // The caption runs down the bar: taller than wide.
  EXPECT_GT(T.bottom - T.top, T.right - T.left);
  EXPECT_TRUE(B->GetControl()->Rotates());
}

TEST_F(BarWindowTest, MdiButtonsOfTheMainMenu) {
  TkdBar* M = Toolbar("Main", 2);
  M->SetIsMainMenu(true);
  TkdBarControl* W = M->GetControl();
  EXPECT_FALSE(W->ShowsMDIButtons());
  TkdBarControl::SetMDIStateForTest(true, 1u);  // minimize greyed
  EXPECT_TRUE(W->ShowsMDIButtons());
  int Button = GetSystemMetrics(SM_CXMENUSIZE) - 2;
  EXPECT_EQ(W->GetMDIAreaWidth(), Button * 3 + 2);
  EXPECT_FALSE(W->IsMDIButtonEnabled(0, 3));
  EXPECT_TRUE(W->IsMDIButtonEnabled(1, 3));
  EXPECT_TRUE(W->IsMDIButtonEnabled(2, 3));
  RECT Close = W->GetMDIButtonRect(2), Restore = W->GetMDIButtonRect(1);
  EXPECT_EQ(Close.left, Restore.right + 2);
  TkdBarControl::SetMDIStateForTest(false, 0);
}

// Pixels of buttons in each state on a docked, a vertical and a floating toolbar.
TEST_F(BarWindowTest, ButtonsInEachStatePaintTheirFaces) {
  for (TkdBarDockingStyle Side : {dsTop, dsLeft, dsNone}) {
    SCOPED_TRACE(Side);
    TkdBar* B = Toolbar("Paint" + std::to_string(Side), 4, Side);
    TkdBarControl* W = B->GetControl();
    auto* Down = dynamic_cast<TkdBarButton*>(B->ItemLinks()->GetItem(1)->GetItem());
    Down->SetButtonStyle(bsChecked);
    Down->SetDown(true);
    B->ItemLinks()->GetItem(2)->GetItem()->SetEnabled(false);
    W->SetHotControl(B->ItemLinks()->GetItem(3)->GetControl());
    // The first paint may make the shared pattern brushes; later ones leave nothing behind.
    RedrawWindow(H(B), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    int Before = pt::LiveGdiObjectCount();
    RedrawWindow(H(B), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(pt::LiveGdiObjectCount(), Before) << "no GDI object left after a paint";
    uint32_t Face = GetSysColor(COLOR_BTNFACE);
    auto rgb = [](COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); };
    RECT N = ItemRect(B, 0), D = ItemRect(B, 1), X = ItemRect(B, 2), Hot = ItemRect(B, 3);
    // Normal: flat face around a red glyph.
    EXPECT_EQ(pt::ClientPixel(H(B), N.left, N.top), rgb(Face));
    EXPECT_EQ(pt::ClientPixel(H(B), (N.left + N.right) / 2, (N.top + N.bottom) / 2), 0xFF0000u);
    // Down: sunken (shadow at the top-left).
    EXPECT_EQ(pt::ClientPixel(H(B), D.left, D.top), rgb(GetSysColor(COLOR_BTNSHADOW)));
    // Hot: raised (highlight at the top-left).
    EXPECT_EQ(pt::ClientPixel(H(B), Hot.left, Hot.top), rgb(GetSysColor(COLOR_BTNHIGHLIGHT)));
    // Disabled: the glyph is no longer red.
    EXPECT_NE(pt::ClientPixel(H(B), (X.left + X.right) / 2, (X.top + X.bottom) / 2), 0xFF0000u);
    B->SetVisible(false);
  }
}

TEST_F(BarWindowTest, TheBarCursorsComeFromTheResources) {
  Toolbar("Standard", 1);
  for (TCursor C : {crkdBarDrag, crkdBarDragCopy, crkdBarDragNoDrop, crkdBarEditSizing}) {
    SCOPED_TRACE(C);
    EXPECT_NE(Screen->GetCursors(C), nullptr);
    EXPECT_NE(Screen->GetCursors(C), Screen->GetCursors(crDefault));
  }
}

// Dragged off its dock, a toolbar gets a window of its own: shown, owned by the form, and
// neither the activation nor the focus leaves the form's editor.
TEST_F(BarWindowTest, AToolbarDraggedOffItsDockLeavesTheFocusWhereItWas) {
  auto* Edit = new TEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetAlign(alClient);
  pt::PumpMessages();
  Edit->SetFocus();
  TkdBar* B = Toolbar("Standard", 3);
  TkdBarControl* W = B->GetControl();
  POINT Middle{200, 150};
  ClientToScreen(Form->GetHandle(), &Middle);
  Manager->Bars()->MoveDraggedBar(W, Middle);
  pt::PumpMessages();
  ASSERT_EQ(W->GetDockingStyle(), dsNone);
  EXPECT_TRUE(IsWindowVisible(W->GetHandle()));
  EXPECT_EQ(GetWindow(W->GetHandle(), GW_OWNER), Form->GetHandle());
  EXPECT_EQ(GetActiveWindow(), Form->GetHandle());
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
}

// The sizes of the paint styles and of a split button, and the minimal and full lengths a
// dock works with.
TEST_F(BarWindowTest, PaintStylesSplitButtonsAndLengths) {
  TkdBar* B = Bar("Styles");
  TkdBarButton* Glyph = GlyphButton("Glyph");
  TkdBarButton* Caption = GlyphButton("Caption");
  Caption->SetPaintStyle(psCaption);
  TkdBarButton* Both = GlyphButton("Both");
  Both->SetPaintStyle(psCaptionGlyph);
  TkdBarButton* Split = GlyphButton("Split");
  Split->SetButtonStyle(bsDropDown);
  TkdBarButton* NoGlyph = Button("Text");  // psStandard without a glyph shows its caption
  for (TkdBarButton* It : {Glyph, Caption, Both, Split, NoGlyph}) Link(B, It);
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  pt::PumpMessages();
  TkdBarControl* W = B->GetControl();
  auto Width = [&](int I) { return int(ItemRect(B, I).right - ItemRect(B, I).left); };
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Manager->GetBarFontHandle());
  auto TextWidth = [&](const char* T) {
    SIZE S{};
    GetTextExtentPoint32(DC, T, int(strlen(T)), &S);
    return int(S.cx);
  };
  int CaptionW = TextWidth("Caption"), BothW = TextWidth("Both"), TextW = TextWidth("Text");
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  int FontSize = Manager->GetFont()->GetSize();
  EXPECT_EQ(Width(0), 23);
  EXPECT_EQ(Width(1), CaptionW + FontSize);
  EXPECT_EQ(Width(2), BothW + 23 + 4);
  EXPECT_EQ(Width(3), 23 + Manager->ArrowWidth());
  EXPECT_EQ(Width(4), TextW + FontSize);
  // Lengths: the first view alone (with the mark's room when it may be needed) and all.
  int Sum = 0;
  for (int I = 0; I < 5; ++I) Sum += Width(I);
  // The style's quick-customize mark takes its room in both.
  EXPECT_EQ(W->GetMinWidth(dsTop), 23 + kdbar::kMarkSize);
  EXPECT_EQ(W->GetFullWidth(dsTop), Sum + kdbar::kMarkSize);
  EXPECT_EQ(W->GetMinHeight(dsTop), 22);  // the tallest view across a horizontal bar
  // The split button's arrow part carries its arrow: dark pixels right of the face.
  RedrawWindow(H(B), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  RECT S = ItemRect(B, 3);
  int Dark = 0;
  for (int X = S.right - Manager->ArrowWidth(); X < S.right; ++X)
    for (int Y = S.top; Y < S.bottom; ++Y) Dark += pt::ClientPixel(H(B), X, Y) == 0u;
  EXPECT_GT(Dark, 0);
}

// In keyboard mode a letter selects the button it is the accelerator of: a unique one runs
// at once, a shared one selects the first and then the next without running either.
TEST_F(BarWindowTest, AcceleratorsInKeyboardMode) {
  TkdBar* B = Bar("Keys");
  TkdBarButton* Open = Button("&Open");
  TkdBarButton* Find = Button("&Find");
  TkdBarButton* Fold = Button("F&old");
  TkdBarButton* Fix = Button("&Fix");
  // On a toolbar only buttons that show their captions take accelerators.
  for (TkdBarButton* It : {Open, Find, Fold, Fix}) {
    It->SetPaintStyle(psCaption);
    Link(B, It);
  }
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  pt::PumpMessages();
  int Opened = 0, Found = 0, Fixed = 0;
  Open->OnClick = [&](TObject*) { ++Opened; };
  Find->OnClick = [&](TObject*) { ++Found; };
  Fix->OnClick = [&](TObject*) { ++Fixed; };
  TkdBarControl* W = B->GetControl();
  W->EnterKeyboardMode(nullptr);
  SendMessage(H(B), WM_KEYDOWN, 'F', 0);
  EXPECT_EQ(W->GetSelectedControl(), B->ItemLinks()->GetItem(1)->GetControl());
  SendMessage(H(B), WM_KEYDOWN, 'F', 0);
  EXPECT_EQ(W->GetSelectedControl(), B->ItemLinks()->GetItem(3)->GetControl());
  EXPECT_EQ(Found + Fixed, 0);
  EXPECT_TRUE(W->IsActive());
  SendMessage(H(B), WM_KEYDOWN, 'O', 0);  // "&Open" alone (Fold's is its "o" too: two)
  EXPECT_EQ(Opened, 0);
  W->LeaveKeyboardMode();
  // A unique accelerator runs its button and leaves keyboard mode.
  Fold->SetCaption("Fol&d");
  pt::PumpMessages();
  W->EnterKeyboardMode(nullptr);
  int Folded = 0;
  Fold->OnClick = [&](TObject*) { ++Folded; };
  SendMessage(H(B), WM_KEYDOWN, 'D', 0);
  EXPECT_EQ(Folded, 1);
  EXPECT_FALSE(W->IsActive());
}

// A placed dock on a page that was hidden when its wrapping bar was laid out (so at the
// page's old, narrow size): when the page is shown at its real size, and whenever it is
// resized after, the dock takes the page's width and the bar as many rows as that width
// needs. The dock's thickness changes inside its own resize; that change must not put
// back the old width.
TEST_F(BarWindowTest, APlacedDockFollowsItsHiddenPagesSizeWhenShownAndResized) {
  auto* Page = new TPanel(Form.get());
  Page->SetCaption("");
  Page->SetBevelOuter(bvNone);
  Page->SetVisible(false);
  Page->SetParent(Form.get());
  Page->SetAlign(alClient);
  auto* D = new TkdBarDockControl(Form.get());
  D->SetBarManager(Manager);
  Manager->AddDockControl(D);
  D->SetParent(Page);
  D->SetAlign(alTop);
  TkdBar* B = Bar("Page");
  constexpr int kButtons = 12;  // 12 buttons of 23: wider than a hidden panel, narrower than the form
  for (int i = 0; i < kButtons; ++i) Link(B, GlyphButton("b" + std::to_string(i)));
  B->SetMultiLine(true);
  B->SetUseRestSpace(true);
  B->SetDockControl(D);
  B->SetVisible(true);
  pt::PumpMessages();
  ASSERT_LT(Page->GetWidth(), kButtons * 23) << "laid out narrow while hidden";
  auto Rows = [&] {
    std::set<LONG> Tops;
    for (int i = 0; i < kButtons; ++i) Tops.insert(ItemRect(B, i).top);
    return int(Tops.size());
  };
  ASSERT_GT(Rows(), 1);

  struct TCase {
    const char* Name;
    int FormWidth;  // 0: the page shown in the form as it is
    bool OneRow;
  };
  const TCase Cases[] = {{"shown", 0, true}, {"narrowed", 150, false}, {"widened", 500, true}, {"same", 500, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.FormWidth)
      Form->SetBounds(0, 0, C.FormWidth, 300);
    else
      Page->SetVisible(true);
    pt::PumpMessages();
    const int Width = C.FormWidth ? C.FormWidth : 400;
    EXPECT_EQ(Page->GetWidth(), Width);
    EXPECT_EQ(D->GetWidth(), Width) << "the dock spans the page";
    RECT Window{};
    GetWindowRect(D->GetHandle(), &Window);
    EXPECT_EQ(Window.right - Window.left, Width) << "and its window with it";
    EXPECT_EQ(B->GetControl()->GetWidth(), Width) << "the bar takes its row";
    EXPECT_EQ(Rows() == 1, C.OneRow) << Rows() << " rows";
    EXPECT_EQ(D->GetHeight(), B->GetControl()->GetHeight()) << "the dock as thick as its bar";
  }
}

}  // namespace

namespace {

// The frame of a bar window comes from its style: the floating frame (the system's where
// the style uses it), the caption and the bands around the client area; the docked border
// widths of the bar.
struct FrameCase {
  const char* Name;
  TkdBarManagerStyle Style;
  bool MainMenu;
  TkdBarDockingStyle Side;
  // The client area's offsets from the window's edges: left, top, right, bottom.
  int Left, Top, Right, Bottom;
};

int SystemFrame() { return GetSystemMetrics(SM_CXFRAME); }
int SmallCaption() {
  NONCLIENTMETRICSA M{};
  M.cbSize = sizeof(M);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(M), &M, 0);
  return M.iSmCaptionHeight;
}

class BarFrameMetrics : public BarWindowTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(BarFrameMetrics, ClientAreaInsideTheWindow) {
  const FrameCase& F = GetParam();
  Form->SetBounds(0, 0, 500, 300);
  Manager->SetStyle(F.Style);
  TkdBar* B = Bar("Frame");
  Link(B, GlyphButton("a"));
  Link(B, GlyphButton("b"));
  B->SetIsMainMenu(F.MainMenu);
  B->SetShowMark(false);
  B->SetDockingStyle(F.Side);
  B->SetVisible(true);
  pt::PumpMessages();
  TkdBarControl* W = B->GetControl();
  ASSERT_NE(W, nullptr);
  RECT Win{}, Client{};
  GetWindowRect(W->GetHandle(), &Win);
  GetClientRect(W->GetHandle(), &Client);
  POINT O{0, 0};
  ClientToScreen(W->GetHandle(), &O);
  const int Left = O.x - Win.left, Top = O.y - Win.top;
  const int Right = Win.right - O.x - Client.right, Bottom = Win.bottom - O.y - Client.bottom;
  EXPECT_EQ(Left, F.Left);
  EXPECT_EQ(Top, F.Top);
  EXPECT_EQ(Right, F.Right);
  EXPECT_EQ(Bottom, F.Bottom);
  // The bar's own answer for its frame matches the window's.
  EXPECT_EQ(B->GetNonClientWidth(F.Side), Left + Right);
  EXPECT_EQ(B->GetNonClientHeight(F.Side), Top + Bottom);
}

std::vector<FrameCase> FrameCases() {
  const int Fr = SystemFrame(), Cap = SmallCaption() + 1;
  return {
      // Floating: the system frame with bands of 4 at the sides, 2 under the caption and 1
      // at the bottom in the classic styles; the style's own frame and no bands otherwise.
      {"StandardFloating", bmsStandard, false, dsNone, Fr + 4, Fr + Cap + 2, Fr + 4, Fr + 1},
      {"EnhancedFloating", bmsEnhanced, false, dsNone, Fr + 4, Fr + Cap + 2, Fr + 4, Fr + 1},
      {"FlatFloating", bmsFlat, false, dsNone, Fr, Fr + Cap, Fr, Fr},
      {"Office11Floating", bmsOffice11, false, dsNone, 3, 3 + Cap, 3, 3},
      // Docked: a border of 2 and the style's drag handle (9, 6 and 8 pixels) before the
      // buttons.
      {"StandardDocked", bmsStandard, false, dsTop, 2 + 9, 2, 2, 2},
      {"EnhancedDockedLeft", bmsEnhanced, false, dsLeft, 2, 2 + 6, 2, 2},
      // The Office11 main menu runs to the dock's ends.
      {"Office11MainMenu", bmsOffice11, true, dsTop, 0 + 8, 2, 0, 2},
  };
}

INSTANTIATE_TEST_SUITE_P(Styles, BarFrameMetrics, ::testing::ValuesIn(FrameCases()),
                         [](const ::testing::TestParamInfo<FrameCase>& I) { return std::string(I.param.Name); });

// A borderless bar over the whole bottom row stands in for a status bar: a band above its
// buttons and, in the form's bottom-right corner, a size grip that sizes the form.
class StatusBarLikeTest : public BarWindowTest {
 protected:
  TkdBar* StatusBar() {
    Form->SetBounds(0, 0, 400, 300);
    TkdBar* B = Bar("Status");
    Link(B, GlyphButton("a"));
    B->SetBorderStyle(bbsNone);
    B->SetWholeRow(true);
    B->SetDockingStyle(dsBottom);
    B->SetVisible(true);
    pt::PumpMessages();
    return B;
  }
  static int GripWidth() { return GetSystemMetrics(SM_CXHSCROLL); }
};

TEST_F(StatusBarLikeTest, TopBandAndSizeGripFrameTheClientArea) {
  TkdBar* B = StatusBar();
  TkdBarControl* W = B->GetControl();
  ASSERT_TRUE(B->IsStatusBarLike());
  EXPECT_TRUE(B->ShowsSizeGrip());
  EXPECT_TRUE(W->ShowsSizeGrip);
  RECT Win{}, Client{};
  GetWindowRect(W->GetHandle(), &Win);
  GetClientRect(W->GetHandle(), &Client);
  POINT O{0, 0};
  ClientToScreen(W->GetHandle(), &O);
  EXPECT_EQ(O.y - Win.top, 2) << "the band above the buttons";
  EXPECT_EQ(O.x, Win.left);
  EXPECT_EQ(Win.right - O.x - Client.right, GripWidth()) << "the grip right of the client area";
  EXPECT_EQ(B->GetNonClientHeight(dsBottom), 2);
  EXPECT_EQ(B->GetNonClientWidth(dsBottom), GripWidth());
  // The grip answers as the corner of a sizing frame.
  const RECT Grip = W->GetSizeGripRect();
  ASSERT_FALSE(IsRectEmpty(&Grip));
  EXPECT_EQ(Grip.left, Client.right);
  EXPECT_EQ(Grip.bottom, Client.bottom);
  POINT P{(Grip.left + Grip.right) / 2, (Grip.top + Grip.bottom) / 2};
  ClientToScreen(W->GetHandle(), &P);
  EXPECT_EQ(SendMessage(W->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(P.x, P.y)), HTBOTTOMRIGHT);
  EXPECT_EQ(W->NCHitCode, HTBOTTOMRIGHT);
  // Its lines are drawn in the frame: highlight and shadow on the face.
  RedrawWindow(W->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  const int GX = Grip.left + (O.x - Win.left), GY = Grip.top + (O.y - Win.top);
  const COLORREF S = GetSysColor(COLOR_BTNSHADOW);
  const uint32_t ShadowRgb = uint32_t(GetRValue(S)) << 16 | uint32_t(GetGValue(S)) << 8 | GetBValue(S);
  int Shadow = 0;
  for (int X = GX; X < GX + (Grip.right - Grip.left); ++X)
    for (int Y = GY; Y < GY + (Grip.bottom - Grip.top); ++Y)
      Shadow += pt::WindowPixel(W->GetHandle(), X, Y) == ShadowRgb;
  EXPECT_GT(Shadow, 4);
}

TEST_F(StatusBarLikeTest, NoGripWhenSwitchedOffOrTheFormIsMaximized) {
  TkdBar* B = StatusBar();
  B->SetSizeGrip(false);
  pt::PumpMessages();
  TkdBarControl* W = B->GetControl();
  EXPECT_FALSE(W->ShowsSizeGrip);
  RECT Win{}, Client{};
  GetWindowRect(W->GetHandle(), &Win);
  GetClientRect(W->GetHandle(), &Client);
  EXPECT_EQ(Win.right - Win.left, Client.right) << "no room kept for a grip";
  const RECT NoGrip = W->GetSizeGripRect();
  EXPECT_TRUE(IsRectEmpty(&NoGrip));
  B->SetSizeGrip(true);
  pt::PumpMessages();
  EXPECT_TRUE(B->GetControl()->ShowsSizeGrip);
  Form->SetWindowState(wsMaximized);
  pt::PumpMessages();
  EXPECT_FALSE(B->ShowsSizeGrip()) << "a maximized form is not sized by its corner";
}

}  // namespace

namespace {

// Inside its border a docked toolbar's frame (the drag handle's band) shows the bar's own
// face, as its client area does: the style's colour, not the system's button face.
class DockedFrameFace : public BarWindowTest, public ::testing::WithParamInterface<TkdBarManagerStyle> {};

TEST_P(DockedFrameFace, TheHandlesBandTakesTheBarsFace) {
  Form->SetBounds(0, 0, 500, 300);
  Manager->SetStyle(GetParam());
  TkdBar* B = Bar("Face");
  Link(B, GlyphButton("a"));
  B->SetWholeRow(true);  // room after the button
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  pt::PumpMessages();
  TkdBarControl* W = B->GetControl();
  ASSERT_NE(W, nullptr);
  RedrawWindow(W->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
  RECT Win{}, Client{};
  GetWindowRect(W->GetHandle(), &Win);
  GetClientRect(W->GetHandle(), &Client);
  POINT O{0, 0};
  ClientToScreen(W->GetHandle(), &O);
  const int Top = O.y - Win.top;
  // The first pixel inside the border at the top, and the client's row there, after the
  // button and before the mark.
  const uint32_t Band = pt::WindowPixel(W->GetHandle(), 2, Top);
  const uint32_t Face = pt::ClientPixel(W->GetHandle(), Client.right - kdbar::kMarkSize - 4, 0);
  EXPECT_EQ(Band, Face);
}

INSTANTIATE_TEST_SUITE_P(Styles, DockedFrameFace, ::testing::Values(bmsEnhanced, bmsFlat, bmsOffice11));

}  // namespace

namespace {

// Two toolbars share the top row of a narrow form, the second cut short. Hiding a button
// and showing it again (as the mark's list of buttons does) gives the same row back: both
// windows shown, where they were and as long as they were.
struct HideShowCase {
  const char* Name;
  TkdBarManagerStyle Style;
  int Toolbar;  // whose first button goes and comes back
};

class ButtonHiddenAndShown : public BarWindowTest, public ::testing::WithParamInterface<HideShowCase> {};

TEST_P(ButtonHiddenAndShown, TheRowComesBackAsItWas) {
  Form->SetBounds(0, 0, 200, 300);
  Manager->SetStyle(GetParam().Style);
  pt::PumpMessages();
  TkdBar* A = Toolbar("A", 5);
  TkdBar* B = Toolbar("B", 5);
  TkdDockControl* Top = Dock(dsTop);
  POINT Origin{0, 0};
  ClientToScreen(Top->GetHandle(), &Origin);
  Top->MoveBar(B->GetControl(), POINT{Origin.x + 150, Origin.y + 5});
  pt::PumpMessages();
  ASSERT_EQ(Top->GetRowCount(), 1);
  ASSERT_TRUE(A->GetControl()->Truncated || B->GetControl()->Truncated)
      << "A at " << A->GetControl()->GetLeft() << "+" << A->GetControl()->GetWidth() << ", B at "
      << B->GetControl()->GetLeft() << "+" << B->GetControl()->GetWidth() << " in " << Top->GetClientWidth();
  auto Placed = [&](TkdBar* Bar) {
    RECT R{};
    GetWindowRect(H(Bar), &R);
    MapWindowPoints(nullptr, Top->GetHandle(), reinterpret_cast<POINT*>(&R), 2);
    return std::string(IsWindowVisible(H(Bar)) ? "shown " : "hidden ") + Str(R);
  };
  const std::string BeforeA = Placed(A), BeforeB = Placed(B);
  const int DockHeight = Top->GetHeight();
  TkdBarItemLink* First = (GetParam().Toolbar == 0 ? A : B)->ItemLinks()->GetItem(0);
  First->SetVisible(false);
  pt::PumpMessages();
  First->SetVisible(true);
  pt::PumpMessages();
  EXPECT_EQ(Placed(A), BeforeA);
  EXPECT_EQ(Placed(B), BeforeB);
  EXPECT_EQ(Top->GetHeight(), DockHeight);
}

std::string HideShowName(const ::testing::TestParamInfo<HideShowCase>& I) { return I.param.Name; }

INSTANTIATE_TEST_SUITE_P(Styles, ButtonHiddenAndShown,
                         ::testing::Values(HideShowCase{"StandardCutBar", bmsStandard, 1},
                                           HideShowCase{"StandardFirstBar", bmsStandard, 0},
                                           HideShowCase{"EnhancedCutBar", bmsEnhanced, 1},
                                           HideShowCase{"EnhancedFirstBar", bmsEnhanced, 0}),
                         HideShowName);

}  // namespace

// Pixel tests of the tab painters on the headless backend: a table of (style, position,
// multi-line, state) cases checked for the colours of the current tab, another tab, the
// page and the state shown; then measures, shortened captions, owner drawing, frames and
// the themed switch.
#include "lookandfeel/kcPCPainters.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "classlib/ControlsTestUtil.h"
#include "classlib/GraphicsTestUtil.h"
#include "lookandfeel/LookAndFeelTestUtil.h"
#include "lookandfeel/PainterGallery_Tabs.h"

using namespace klv::classlib::testutil;
using klv::lookandfeel::gallery::TabState;
using klv::lookandfeel::gallery::TabStripCase;

namespace {

class TabPixels : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(400, 300, 0, 0);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  uint32_t At(TkcTabControl* C, int X, int Y) { return pt::ClientPixel(C->GetHandle(), X, Y); }
  // Pixels of colour Color inside R.
  int Count(TkcTabControl* C, const TRect& R, TColor Color) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) N += At(C, X, Y) == klv::classlib::testutil::PixelRgb(Color);
    return N;
  }
  // The share of R in Color, in per cent.
  int Share(TkcTabControl* C, TRect R, TColor Color) {
    const int Area = RectWidth(R) * RectHeight(R);
    return Area <= 0 ? 0 : Count(C, R, Color) * 100 / Area;
  }
  // Pixels near Color (glyphs are smoothed at their edges, so text is counted this way).
  int CountNear(TkcTabControl* C, const TRect& R, TColor Color, int Tolerance = 60) {
    const uint32_t T = klv::classlib::testutil::PixelRgb(Color);
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) {
        const uint32_t P = At(C, X, Y);
        int D = 0;
        for (int Shift : {0, 8, 16}) D += std::abs(int((P >> Shift) & 0xFF) - int((T >> Shift) & 0xFF));
        N += D <= Tolerance;
      }
    return N;
  }
  // A point of a tab's fill: two pixels in from the start of its full rectangle along
  // the text, half-way across (the text is centred and keeps more room than that).
  uint32_t FillPixel(TkcTabControl* C, TkcTab* T) {
    const TRect F = T->GetFullRect();
    if (C->TextVertical()) return At(C, (F.left + F.right) / 2, F.top + 2);
    return At(C, F.left + 2, (F.top + F.bottom) / 2);
  }
  TOwned<TForm> Form;
};

TRect Inset(TRect R, int D) {
  InflateRect(&R, -D, -D);
  return R;
}

// The colours each style gives the current tab and the others.
TColor MainColor(TkcPCStyleID S) { return S == 2 || S == 3 ? clBtnHighlight : clBtnFace; }
TColor OtherColor(TkcPCStyleID S, TkcTabControl* C) {
  if (S == 5) return FlatPainterHighlightColor();
  return S == 1 ? clBtnFace : C->GetColor();
}

}  // namespace

TEST_F(TabPixels, EveryCaseDrawsItsTabsPageAndState) {
  for (const TabStripCase& Case : klv::lookandfeel::gallery::TabStripCases()) {
    SCOPED_TRACE(Case.Name);
    TkcTabControl* C = klv::lookandfeel::gallery::MakeTabStrip(Case, Form.get());
    C->SetLeft(20);
    C->SetTop(20);
    C->Invalidate();
    Pump();
    TkcTabs* Tabs = C->GetTabs();
    ASSERT_EQ(C->GetTabIndex(), 1);
    ASSERT_EQ(C->MainTab, 1);
    ASSERT_GE(C->RowCount, 1);
    if (Case.MultiLine) EXPECT_GE(C->RowCount, 2);
    // The current tab and a neighbour in their colours (their text and frames aside).
    TkcTab* Main = Tabs->GetVisibleTab(1);
    ASSERT_TRUE(Main->IsShown());
    EXPECT_EQ(FillPixel(C, Main), klv::classlib::testutil::PixelRgb(MainColor(Case.Style)));
    EXPECT_GT(CountNear(C, Main->GetDisplayRect(), clBtnText), 0) << "caption";
    TkcTab* Other = Tabs->GetVisibleTab(0);
    if (Other->IsShown()) EXPECT_EQ(FillPixel(C, Other), klv::classlib::testutil::PixelRgb(OtherColor(Case.Style, C)));
    // The page inside in the control's colour.
    TRect Page;
    C->GetPainter()->GetDisplayRect(Page);
    ASSERT_FALSE(IsRectEmpty(&Page));
    EXPECT_EQ(At(C, (Page.left + Page.right) / 2, (Page.top + Page.bottom) / 2),
              klv::classlib::testutil::PixelRgb(C->GetColor()));
    // Nothing is drawn outside the tabs, the navigator and the page but the background.
    TkcTab* State = Tabs->GetVisibleTab(klv::lookandfeel::gallery::StateTab);
    const TRect SR = State->IsShown() ? Inset(State->GetDisplayRect(), 2) : TRect{0, 0, 0, 0};
    switch (Case.State) {
      case TabState::Hot:
        ASSERT_TRUE(State->IsHot());
        EXPECT_GT(CountNear(C, SR, PCHotTrackColor()), 0) << "hot text";
        if (Case.Style == 3) EXPECT_GT(Count(C, State->GetFullRect(), clBtnShadow), 0) << "raised frame";
        break;
      case TabState::Disabled:
        EXPECT_GT(CountNear(C, SR, clBtnShadow, 30), 0) << "embossed shadow";
        EXPECT_GT(CountNear(C, SR, clBtnHighlight, 30), 0) << "embossed highlight";
        EXPECT_EQ(CountNear(C, SR, clBtnText, 30), 0) << "no enabled text";
        break;
      case TabState::Pressed: {
        const TRect F = State->GetFullRect();
        EXPECT_EQ(At(C, F.left, F.top), klv::classlib::testutil::PixelRgb(cl3DDkShadow)) << "sunken";
        EXPECT_EQ(At(C, F.right - 1, F.bottom - 1), klv::classlib::testutil::PixelRgb(clBtnHighlight));
        break;
      }
      case TabState::Highlighted:
        EXPECT_EQ(FillPixel(C, State), klv::classlib::testutil::PixelRgb(clHighlight));
        EXPECT_GT(CountNear(C, SR, clHighlightText), 0);
        break;
      case TabState::Overflow: {
        ASSERT_TRUE(C->NavigatorButtons.Contains(nbNext));
        ASSERT_TRUE(C->NavigatorButtons.Contains(nbGoDialog));
        const TRect Go = C->GetPainter()->GetGoButtonRect();
        const TColor Face = Case.Style == 5 ? FlatPainterHighlightColor() : clBtnFace;
        EXPECT_GT(Share(C, Inset(Go, 2), Face), 30);
        EXPECT_GT(Count(C, Go, clBtnText), 0) << "go glyph";
        // The arrow that scrolls back (the next arrow when the tabs run against the rows).
        const TkcPCNavigatorButton Back = C->ReversedOrder() ? nbNext : nbPrev;
        EXPECT_EQ(C->GetNavigatorButtonState(Back) == nbsDisabled, C->FirstTab == 0);
        break;
      }
      default: break;
    }
    // The classic tab's outline: a light left edge and a dark right edge.
    if (Case.Style == 1 && Case.Position == tpTop) {
      const TRect F = Main->GetFullRect();
      EXPECT_EQ(At(C, F.left, F.top + 4), klv::classlib::testutil::PixelRgb(clBtnHighlight));
      EXPECT_EQ(At(C, F.right - 1, F.top + 4), klv::classlib::testutil::PixelRgb(cl3DDkShadow));
      EXPECT_EQ(At(C, F.left, F.top), klv::classlib::testutil::PixelRgb(clBtnFace)) << "rounded corner";
    }
    // FlatButtons separate tabs with an etched line in the middle of the gap after a tab.
    if (Case.Style == 3 && Case.Position == tpTop && !Case.MultiLine) {
      const TRect N = Tabs->GetVisibleTab(2)->GetNormalRect();
      const int Y = (N.top + N.bottom) / 2;
      EXPECT_EQ(At(C, N.right + 4, Y), klv::classlib::testutil::PixelRgb(clBtnShadow));
      EXPECT_EQ(At(C, N.right + 5, Y), klv::classlib::testutil::PixelRgb(clBtnHighlight));
      EXPECT_EQ(At(C, N.right + 1, Y), klv::classlib::testutil::PixelRgb(C->GetColor()));
    }
    if (Case.Style == 5 && Case.Position == tpTop && !Case.MultiLine) {
      // A face-coloured line between two tabs that are not the current one.
      const TRect N = Tabs->GetVisibleTab(2)->GetNormalRect();
      EXPECT_EQ(At(C, N.right, (N.top + N.bottom) / 2), klv::classlib::testutil::PixelRgb(clBtnFace));
      const TRect F = Main->GetFullRect();
      EXPECT_EQ(At(C, F.left, F.top + 3), 0xFFFFFFu) << "white edge";
      EXPECT_EQ(At(C, F.right - 1, F.top + 3), klv::classlib::testutil::PixelRgb(clBtnText)) << "dark edge";
    }
    TObject::Free(C);
  }
}

TEST_F(TabPixels, VerticalTabsDrawTheirTextTurned) {
  for (TkcTabPosition P : {tpLeft, tpRight}) {
    SCOPED_TRACE(P);
    TkcTabControl* C = klv::lookandfeel::gallery::MakeTabStrip({"", 1, P, false, TabState::Normal}, Form.get());
    Pump();
    TkcTab* T = C->GetTabs()->GetVisibleTab(0);
    const TRect R = T->GetFullRect();
    // Taller than wide, with text in it.
    EXPECT_GT(RectHeight(R), RectWidth(R));
    EXPECT_GT(CountNear(C, R, clBtnText), 0);
    EXPECT_NE(T->CacheBitmap, nullptr);
    TObject::Free(C);
  }
}

TEST_F(TabPixels, TabHeightOnlyEnlargesAndTabWidthIsExact) {
  TkcTabControl* C = klv::lookandfeel::gallery::MakeTabStrip({"", 1, tpTop, false, TabState::Normal}, Form.get());
  const int Natural = C->GetTabs()->NormalHeight;
  C->SetTabHeight(int16_t(Natural - 5));
  EXPECT_EQ(C->GetTabs()->NormalHeight, Natural);
  C->SetTabHeight(int16_t(Natural + 10));
  EXPECT_EQ(C->GetTabs()->NormalHeight, Natural + 10);
  C->SetTabWidth(10);
  EXPECT_EQ(C->GetTabs()->GetTab(0)->Width, 10);
  C->SetStyle(5);
  // The flat style ignores a width below its minimum and keeps 4 pixels of a height.
  EXPECT_GT(C->GetTabs()->GetTab(0)->Width, 10);
  C->SetTabHeight(30);
  EXPECT_EQ(C->GetTabs()->NormalHeight, 26);
}

namespace {
struct ShortenProbe : TkcPCTabsPainter {
  using TkcPCTabsPainter::ShortenCaption;
  using TkcPCTabsPainter::TkcPCTabsPainter;
};
}  // namespace

TEST_F(TabPixels, LongCaptionsAreShortenedWithAnEllipsisAndKeepTheirMark) {
  TkcTabControl* C = klv::lookandfeel::gallery::MakeTabStrip({"", 1, tpTop, false, TabState::Normal}, Form.get());
  ShortenProbe P(C);
  TBitmap B;
  B.SetSize(1, 1);
  B.GetCanvas()->SetFont(C->GetFont());
  const int W = B.GetCanvas()->TextWidth("Abc...");
  EXPECT_EQ(P.ShortenCaption("Abcdefgh", W), "Abc...");
  EXPECT_EQ(P.ShortenCaption("A&bcdefgh", W), "A&bc...");
  // Not even one character and the dots fit: the longest prefix without dots.
  EXPECT_EQ(P.ShortenCaption("Wide", B.GetCanvas()->TextWidth("W")), "W");
  EXPECT_EQ(P.ShortenCaption("Wide", 0), "");
}

TEST_F(TabPixels, OwnerDrawnTabsKeepTheirPixels) {
  TkcTabControl* C = klv::lookandfeel::gallery::MakeTabStrip({"", 1, tpTop, false, TabState::Normal}, Form.get());
  C->SetOwnerDraw(true);
  C->OnDrawTab = [](TkcCustomTabControl* Ctl, TkcTab* Tab, bool& Default) {
    if (Tab->GetIndex() != 3) return;
    Default = false;
    Ctl->GetCanvasWrapper()->FillSolid(Tab->GetDisplayRect(), static_cast<TColor>(0x00FF00FF));
  };
  C->Invalidate();
  Pump();
  const TRect R = C->GetTabs()->GetTab(3)->GetDisplayRect();
  EXPECT_EQ(Share(C, R, static_cast<TColor>(0x00FF00FF)), 100);
  EXPECT_EQ(Count(C, C->GetTabs()->GetTab(2)->GetDisplayRect(), static_cast<TColor>(0x00FF00FF)), 0);
}

TEST_F(TabPixels, ButtonStylesShowThePageFrameOnlyWhenAsked) {
  TkcTabControl* C = klv::lookandfeel::gallery::MakeTabStrip({"", 2, tpTop, false, TabState::Normal}, Form.get());
  TRect Page;
  C->GetPainter()->GetDisplayRect(Page);
  Pump();
  EXPECT_EQ(Page.left, 0);
  EXPECT_EQ(At(C, 0, (Page.top + Page.bottom) / 2), klv::classlib::testutil::PixelRgb(C->GetColor()));
  C->SetShowFrame(true);
  Pump();
  C->GetPainter()->GetDisplayRect(Page);
  EXPECT_EQ(At(C, Page.left - 2, (Page.top + Page.bottom) / 2), klv::classlib::testutil::PixelRgb(clBtnHighlight));
  EXPECT_EQ(At(C, Page.right + 1, (Page.top + Page.bottom) / 2), klv::classlib::testutil::PixelRgb(cl3DDkShadow));
}

TEST(FlatPainter, HighlightColourIsTheFaceRaisedBy20) {
  EXPECT_EQ(ComputeFlatHighlightColor(static_cast<TColor>(RGB(212, 208, 200))),
            static_cast<TColor>(RGB(232, 228, 220)));
  EXPECT_EQ(ComputeFlatHighlightColor(static_cast<TColor>(RGB(240, 100, 0))), static_cast<TColor>(RGB(255, 120, 20)));
}

TEST_F(TabPixels, NativeStyleDrawsThemedTabsOnlyWhenTheThemeIsOn) {
  TkcTabControl* C = klv::lookandfeel::gallery::MakeTabStrip({"", 1, tpTop, false, TabState::Normal}, Form.get());
  C->GetLookAndFeel()->SetNativeStyle(true);
  EXPECT_FALSE(C->GetPainter()->IsNativePainting());
  {
    klv::lookandfeel::testutil::ThemedScope Theme;
    EXPECT_TRUE(C->GetPainter()->IsNativePainting());
    C->Invalidate();
    Pump();
    int32_t Part = 0, State = 0;
    C->GetPainter()->GetTabThemePartAndState(1, Part, State);
    EXPECT_EQ(State, 3);
    // The main tab and the page in the theme's parts.
    const auto PartRgb = [](int P, int S) {
      const COLORREF R = klv::platform::test::FakeTheme::PartColor(u"Tab", P, S);
      return (uint32_t(GetRValue(R)) << 16) | (uint32_t(GetGValue(R)) << 8) | GetBValue(R);
    };
    EXPECT_EQ(FillPixel(C, C->GetTabs()->GetTab(1)), PartRgb(Part, State));
    TRect Page;
    C->GetPainter()->GetDisplayRect(Page);
    EXPECT_EQ(At(C, (Page.left + Page.right) / 2, (Page.top + Page.bottom) / 2), PartRgb(9, 0));
    // A page of a page control shows the same pane.
    auto* P = new TkcPageControl(Form.get());
    P->SetBounds(0, 150, 200, 120);
    P->SetParent(Form.get());
    P->GetLookAndFeel()->SetKind(lfStandard);
    P->GetLookAndFeel()->SetNativeStyle(true);
    auto* Sheet = new TkcTabSheet(Form.get());
    Sheet->SetCaption("Page");
    Sheet->SetPageControl(P);
    Pump();
    EXPECT_EQ(pt::ClientPixel(Sheet->GetHandle(), Sheet->GetWidth() / 2, Sheet->GetHeight() / 2), PartRgb(9, 0));
    TObject::Free(P);
    C->GetPainter()->GetTabThemePartAndState(0, Part, State);
    EXPECT_EQ(Part, 2);
    EXPECT_EQ(State, 1);
  }
  EXPECT_FALSE(C->GetPainter()->IsNativePainting());
}

TEST_F(TabPixels, ImagesAreDrawnBesideTheCaptionAndTurnedWithIt) {
  TImageList Images(16, 16);
  TBitmap Red;
  Red.SetPixelFormat(pf32bit);
  Red.SetSize(16, 16);
  Red.GetCanvas()->GetBrush()->SetColor(clRed);
  Red.GetCanvas()->FillRect(Rect(0, 0, 16, 16));
  Images.Add(&Red, nullptr);
  for (TkcTabPosition P : {tpTop, tpLeft}) {
    SCOPED_TRACE(P);
    TkcTabControl* C = klv::lookandfeel::gallery::MakeTabStrip({"", 1, P, false, TabState::Normal}, Form.get());
    const int Before = C->GetTabs()->NormalHeight;
    C->SetImages(&Images);
    // The image asks for room: 16 + 6 is taller than the text's height less 3.
    EXPECT_GE(C->GetTabs()->NormalHeight, Before);
    C->OnGetImageIndex = [](TObject*, int32_t TabIndex, int32_t& ImageIndex) { ImageIndex = TabIndex == 1 ? 0 : -1; };
    C->Invalidate();
    Pump();
    TkcTab* T = C->GetTabs()->GetTab(1);
    EXPECT_EQ(T->GetImageIndex(), 0);
    EXPECT_EQ(Count(C, T->GetDisplayRect(), clRed), 256);
    EXPECT_GT(CountNear(C, T->GetDisplayRect(), clBtnText), 0);
    EXPECT_EQ(C->GetTabs()->GetTab(0)->GetImageIndex(), -1);
    C->SetImages(nullptr);
    TObject::Free(C);
  }
}

// The print preview on the headless backend: the sheet's size in each scale mode, paging
// with its event and the page hint, scrolling by bars and wheel, and the pixels of the
// sheet, its shadow and the page drawn through the printer mapping, clipped to the
// printable area.
#include "editor/KlvEditPrintPreview.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Forms.h"
#include "classlib/GraphicsTestUtil.h"
#include "classlib/Printers.h"
#include "platform/Printing.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;
namespace pr = klv::platform::printing;

namespace {

using klv::classlib::testutil::PixelRgb;

int ScreenDpi(int Index) {
  const HDC DC = GetDC(nullptr);
  const int R = GetDeviceCaps(DC, Index);
  ReleaseDC(nullptr, DC);
  return R;
}

class KlvEditPrintPreviewTest : public ControlTest {
 protected:
  void SetUp() override {
    Print = std::make_unique<TKlvEditPrint>(nullptr);
    Print->SetPrinter(&Prn);
    TFont F;
    F.SetName("Courier New");
    F.SetSize(10);
    Print->SetFont(&F);
    Form = PlainForm(900, 500);
    Preview = new TKlvEditPrintPreview(Form.get());
    Preview->SetParent(Form.get());
    Preview->SetBorderStyle(bsNone);
    Preview->OnPreviewPage = [this](TObject*, int32_t Page) { Pages.push_back(Page); };
    Form->Show();
    Pump();
  }
  void Lines(int N, const std::string& Text = "line") {
    TStringList L;
    for (int I = 0; I < N; ++I) L.Add(Text);
    Print->SetLines(&L);
  }
  void Attach() {
    Preview->SetKlvEditPrint(Print.get());
    Preview->UpdatePreview();
    Pump();
  }
  uint32_t Pixel(int X, int Y) { return pt::ClientPixel(Preview->GetHandle(), X, Y); }
  void Wheel(int Delta) {
    const TPoint P = Preview->ClientToScreen(TPoint{Preview->GetClientWidth() / 2, Preview->GetClientHeight() / 2});
    pt::MouseWheel(P.x, P.y, Delta);
    Pump();
  }
  void VScroll(int Code, int Pos = 0) {
    SendMessage(Preview->GetHandle(), WM_VSCROLL, MAKEWPARAM(Code, Pos), 0);
    Pump();
  }

  pr::FakeSpooler Spooler;
  pr::ScopedSpooler Installed{Spooler};
  TPrinter Prn;
  std::unique_ptr<TKlvEditPrint> Print;
  TOwned<TForm> Form;
  TKlvEditPrintPreview* Preview = nullptr;
  std::vector<int32_t> Pages;
};

TEST_F(KlvEditPrintPreviewTest, WithoutAPrintingComponentOnlyThePlaceholderSheetIsPainted) {
  Preview->Invalidate();
  Pump();
  EXPECT_EQ(Pixel(12, 30), 0u);                          // its black frame
  EXPECT_EQ(Pixel(25, 30), PixelRgb(clWhite));           // the sheet
  EXPECT_EQ(Pixel(100, 100), PixelRgb(clAppWorkSpace));  // the workspace
  EXPECT_EQ(Pixel(45, 30), PixelRgb(clAppWorkSpace));
}

TEST_F(KlvEditPrintPreviewTest, WholePageOnAWideAreaFillsItsHeightAndIsCentred) {
  Lines(10);
  Attach();
  Preview->SetScaleMode(pscWholePage);
  Pump();
  const int32_t CW = Preview->GetClientWidth(), CH = Preview->GetClientHeight();
  ASSERT_GT(CW, CH);
  const TPoint Size = Preview->GetPageSize();
  EXPECT_EQ(Size.y, CH - 26);
  EXPECT_EQ(Size.x, (CH - 26) * 2481 / 3507);
  EXPECT_EQ(Preview->GetPageLeft(), 12 + (CW - Size.x - 26) / 2);
  EXPECT_EQ(Preview->GetPageTop(), 12);
  // The page-width mode takes the width instead.
  Preview->SetScaleMode(pscPageWidth);
  EXPECT_EQ(Preview->GetPageSize().x, Preview->GetClientWidth() - 26);
  EXPECT_EQ(Preview->GetPageSize().y, (Preview->GetClientWidth() - 26) * 3507 / 2481);
}

TEST_F(KlvEditPrintPreviewTest, APercentShowsThePageAtThatShareOfItsRealSize) {
  Lines(10);
  Attach();
  int ScaleChanges = 0;
  Preview->OnScaleChange = [&](TObject*) { ++ScaleChanges; };
  const int32_t W100 = 2481 * ScreenDpi(LOGPIXELSX) / 300, H100 = 3507 * ScreenDpi(LOGPIXELSY) / 300;
  EXPECT_EQ(Preview->GetScaleMode(), pscUserScaled);
  EXPECT_EQ(Preview->GetPageSize().x, W100);
  EXPECT_EQ(Preview->GetPageSize().y, H100);
  Preview->SetScalePercent(50);
  EXPECT_EQ(Preview->GetPageSize().x, W100 / 2);
  EXPECT_EQ(Preview->GetPageSize().y, H100 / 2);
  Preview->SetScaleMode(pscWholePage);
  Preview->SetScalePercent(50);  // the same percent switches back to user scaling
  EXPECT_EQ(Preview->GetScaleMode(), pscUserScaled);
  EXPECT_EQ(Preview->GetPageSize().x, W100 / 2);
  EXPECT_EQ(ScaleChanges, 4);  // 50 %, whole page, user scaled and the percent after it
}

TEST_F(KlvEditPrintPreviewTest, PagingStopsAtTheEndsAndAlwaysReportsThePage) {
  Lines(150);  // three pages
  Attach();
  ASSERT_EQ(Preview->GetPageCount(), 3);
  Pages.clear();
  Preview->NextPage();
  Preview->NextPage();
  Preview->NextPage();  // on the last page: stays, and still reports
  Preview->PreviousPage();
  Preview->FirstPage();
  Preview->PreviousPage();
  Preview->LastPage();
  EXPECT_EQ(Pages, (std::vector<int32_t>{2, 3, 3, 2, 1, 1, 3}));
  EXPECT_EQ(Preview->GetPageNumber(), 3);
}

TEST_F(KlvEditPrintPreviewTest, TheVerticalBarPagesInWholePageModeWithAHintWhileDragged) {
  Lines(150);
  Attach();
  Preview->SetScaleMode(pscWholePage);
  Pump();
  SCROLLINFO SI{};
  SI.cbSize = sizeof SI;
  SI.fMask = SIF_ALL;
  GetScrollInfo(Preview->GetHandle(), SB_VERT, &SI);
  EXPECT_EQ(SI.nMin, 1);
  EXPECT_EQ(SI.nMax, 3);
  EXPECT_EQ(SI.nPage, 1u);
  Pages.clear();
  VScroll(SB_LINEDOWN);
  VScroll(SB_PAGEDOWN);
  VScroll(SB_PAGEDOWN);
  VScroll(SB_TOP);
  VScroll(SB_BOTTOM);
  VScroll(SB_LINEUP);
  EXPECT_EQ(Pages, (std::vector<int32_t>{2, 3, 3, 1, 3, 2}));
  VScroll(SB_THUMBTRACK, 1);
  EXPECT_EQ(Preview->GetPageNumber(), 1);
  THintWindow* Hint = TKlvEditPrintPreview::ScrollHintWindow();
  ASSERT_NE(Hint, nullptr);
  EXPECT_TRUE(IsWindowVisible(Hint->GetHandle()));
  EXPECT_EQ(Hint->GetText(), "Page: 1");
  // 4 pixels from the right edge of the client area, 10 below its top.
  const TPoint TopRight = Preview->ClientToScreen(TPoint{Preview->GetClientWidth(), 0});
  EXPECT_EQ(Hint->GetLeft() + Hint->GetWidth(), TopRight.x - 4);
  EXPECT_EQ(Hint->GetTop(), TopRight.y + 10);
  VScroll(SB_ENDSCROLL);
  EXPECT_FALSE(IsWindowVisible(Hint->GetHandle()));
  GetScrollInfo(Preview->GetHandle(), SB_VERT, &SI);
  EXPECT_EQ(SI.nPos, 1);
}

TEST_F(KlvEditPrintPreviewTest, BarsAndWheelScrollTheScaledPage) {
  Lines(10);
  Attach();
  const int32_t CW = Preview->GetClientWidth(), CH = Preview->GetClientHeight();
  ASSERT_GT(Preview->GetVirtualSize().y, CH);
  // The wheel goes to the focused window: a click on the preview gives it the focus.
  Click(Preview, CW / 2, CH / 2);
  Pump();
  ASSERT_TRUE(Preview->Focused());
  Wheel(-120);
  EXPECT_EQ(Preview->GetScrollPosY(), -120);
  Wheel(60);
  EXPECT_EQ(Preview->GetScrollPosY(), -120);  // half a notch waits for the other half
  Wheel(60);
  EXPECT_EQ(Preview->GetScrollPosY(), 0);
  VScroll(SB_PAGEDOWN);
  EXPECT_EQ(Preview->GetScrollPosY(), -(CH / 2));
  VScroll(SB_BOTTOM);
  EXPECT_EQ(Preview->GetScrollPosY(), CH - Preview->GetVirtualSize().y);
  VScroll(SB_THUMBPOSITION, 30);
  EXPECT_EQ(Preview->GetScrollPosY(), -30);
  SendMessage(Preview->GetHandle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  if (Preview->GetVirtualSize().x > CW) EXPECT_EQ(Preview->GetScrollPosX(), -(CW / 10));
  // Whole-page mode ignores the horizontal messages.
  Preview->SetScaleMode(pscWholePage);
  SendMessage(Preview->GetHandle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
  EXPECT_EQ(Preview->GetScrollPosX(), 0);
}

TEST_F(KlvEditPrintPreviewTest, ThePageIsDrawnOnTheSheetAndClippedToThePrintableArea) {
  // A line far wider than the page, not wrapped: it runs to the printable area's edge.
  TStringList L;
  L.Add(std::string(300, 'W'));
  Print->SetWrap(false);
  Print->SetLines(&L);
  Attach();
  const TRect S = Preview->SheetRect();
  const TPoint Size = Preview->GetPageSize();
  ASSERT_EQ(Size.x, RectWidth(S));
  const int32_t MidY = S.top + 40;
  EXPECT_EQ(Pixel(S.left, MidY), 0u);  // the frame
  EXPECT_EQ(Pixel(S.left + 2, S.top + 5), PixelRgb(clWhite));
  EXPECT_EQ(Pixel(S.right, MidY), 0u);  // the shadow, two pixels right of the sheet...
  EXPECT_EQ(Pixel(S.right + 1, MidY), 0u);
  EXPECT_EQ(Pixel(S.right + 2, MidY), PixelRgb(clAppWorkSpace));
  EXPECT_EQ(Pixel(S.left - 1, MidY), PixelRgb(clAppWorkSpace));
  // The first text row, in printer pixels 50 + 245 from the top of the paper.
  auto ScaleX = [&](int32_t P) { return S.left + P * Size.x / 2481; };
  const int32_t Row0 = S.top + (50 + 245) * Size.y / 3507, Row1 = S.top + (50 + 245 + 45) * Size.y / 3507;
  auto Ink = [&](int32_t X0, int32_t X1) {
    int N = 0;
    for (int32_t X = X0; X < X1; ++X)
      for (int32_t Y = Row0; Y < Row1; ++Y) N += Pixel(X, Y) != PixelRgb(clWhite);
    return N;
  };
  EXPECT_EQ(Ink(ScaleX(65 + 100), ScaleX(65 + 220)), 0);    // the left margin
  EXPECT_GT(Ink(ScaleX(65 + 240), ScaleX(65 + 600)), 20);   // the text
  EXPECT_GT(Ink(ScaleX(65 + 2260), ScaleX(65 + 2350)), 5);  // past the right margin, still printable
  EXPECT_EQ(Ink(ScaleX(65 + 2358) + 1, S.right - 1), 0);    // the unprintable edge stays blank
}

}  // namespace

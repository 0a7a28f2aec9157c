// Button views of a live toolbar painted through their manager's painter on a memory DC:
// each state, a split button's arrow part, a caption beside the glyph, and the painter
// chosen by the manager's style.
#include <gtest/gtest.h>

#include <string>

#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "platform/gdi_test_util.h"
#include "platform/user_testing.h"

namespace kt = klv::platform::testing;
namespace pt = klv::platform::test;

namespace {

class ButtonViewPaint : public klv::bars::testutil::BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    Form->Show();
    pt::PumpMessages();
  }
  // A button with a 16x16 red glyph (its bottom-left pixel white: the transparent colour).
  TkdBarButton* GlyphButton(const std::string& Caption) {
    TkdBarButton* B = Button(Caption);
    TBitmap G;
    G.SetSize(16, 16);
    G.GetCanvas()->GetBrush()->SetColor(clRed);
    G.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    G.GetCanvas()->GetBrush()->SetColor(clWhite);
    G.GetCanvas()->FillRect(TRect{0, 15, 1, 16});
    B->SetGlyph(&G);
    return B;
  }
  TkdBarButtonControl* View(TkdBar* B, int I) {
    return dynamic_cast<TkdBarButtonControl*>(B->ItemLinks()->GetItem(I)->GetControl());
  }
  // Paints view I at the origin of a fresh green canvas.
  void Paint(TkdBar* B, int I, kt::Canvas& C) {
    const RECT& R = B->ItemLinks()->GetItem(I)->ItemRect;
    PaintButtonView(View(B, I), C.dc(), RECT{0, 0, R.right - R.left, R.bottom - R.top}, 0);
  }
};

TEST_F(ButtonViewPaint, ToolbarButtonsInEachStateThroughThePainter) {
  TkdBar* B = Bar("States");
  for (int I = 0; I < 5; ++I) Link(B, GlyphButton("B" + std::to_string(I)));
  auto* Down = dynamic_cast<TkdBarButton*>(B->ItemLinks()->GetItem(1)->GetItem());
  Down->SetButtonStyle(bsChecked);
  Down->SetDown(true);
  B->ItemLinks()->GetItem(2)->GetItem()->SetEnabled(false);
  auto* Split = dynamic_cast<TkdBarButton*>(B->ItemLinks()->GetItem(4)->GetItem());
  Split->SetButtonStyle(bsDropDown);
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  pt::PumpMessages();
  B->GetControl()->SetHotControl(View(B, 3));
  EXPECT_EQ(PainterOfWindow(B->GetControl()), Manager->PainterClass());

  const COLORREF Face = GetSysColor(COLOR_BTNFACE), Light = GetSysColor(COLOR_BTNHIGHLIGHT),
                 Shadow = GetSysColor(COLOR_BTNSHADOW), Red = RGB(255, 0, 0);
  struct Case {
    const char* Name;
    int Index;
    COLORREF TopLeft, Centre;
  } Cases[] = {
      {"normal", 0, Face, Red},
      {"down: sunken", 1, Shadow, Red},
      {"hot: raised", 3, Light, Red},
  };
  for (const auto& C : Cases) {
    kt::Canvas Canvas(40, 30, RGB(0, 255, 0));
    Paint(B, C.Index, Canvas);
    EXPECT_EQ(Canvas.At(0, 0), C.TopLeft) << C.Name;
    EXPECT_EQ(Canvas.At(11, 11), C.Centre) << C.Name;
    EXPECT_EQ(Canvas.At(23, 5), RGB(0, 255, 0)) << C.Name << ": 23 wide";
  }
  kt::Canvas Disabled(40, 30, RGB(0, 255, 0));
  Paint(B, 2, Disabled);
  EXPECT_EQ(Disabled.Count(Red), 0);
  EXPECT_GT(Disabled.Count(Shadow), 100);

  // The split button: the face, then an arrow part as wide as the manager's arrow width.
  const RECT& SR = B->ItemLinks()->GetItem(4)->ItemRect;
  EXPECT_EQ(SR.right - SR.left, 23 + Manager->ArrowWidth());
  kt::Canvas SplitCanvas(40, 30, RGB(0, 255, 0));
  Paint(B, 4, SplitCanvas);
  EXPECT_EQ(SplitCanvas.At(11, 11), Red);
  EXPECT_EQ(SplitCanvas.Count(GetSysColor(COLOR_BTNTEXT), RECT{23, 0, 23 + Manager->ArrowWidth(), 22}), 9);
  B->SetVisible(false);
}

TEST_F(ButtonViewPaint, CaptionBesideTheGlyph) {
  TkdBar* B = Bar("Captions");
  TkdBarButton* Cut = GlyphButton("Cut");
  Cut->SetPaintStyle(psCaptionGlyph);
  Link(B, Cut);
  B->SetDockingStyle(dsTop);
  B->SetVisible(true);
  pt::PumpMessages();
  const RECT& R = B->ItemLinks()->GetItem(0)->ItemRect;
  ASSERT_GT(R.right - R.left, 27);
  kt::Canvas Canvas(120, 30, GetSysColor(COLOR_BTNFACE));
  HDC DC = Canvas.dc();
  HGDIOBJ Old = SelectObject(DC, B->GetControl()->GetFont()->GetHandle());
  Paint(B, 0, Canvas);
  SelectObject(DC, Old);
  EXPECT_EQ(Canvas.At(11, 11), RGB(255, 0, 0));
  // The caption starts after the 23-pixel glyph area.
  const RECT Ink = Canvas.InkBox(GetSysColor(COLOR_BTNFACE));
  const int Width = R.right - R.left;
  EXPECT_LT(Canvas.Count(GetSysColor(COLOR_BTNFACE), RECT{24, 0, Width, 22}), (Width - 24) * 22);
  EXPECT_LE(Ink.right, Width);
  EXPECT_EQ(Ink.left, 3);  // the glyph's left
  B->SetVisible(false);
}

}  // namespace

// Shapes and speed buttons: the pixels a shape paints with its pen and brush, and how a
// speed button clicks, stays down in a group and shows its state.
#include <gtest/gtest.h>

#include "classlib/Buttons.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/ExtCtrls_Shape.h"
#include "classlib/Graphics.h"
#include "classlib/StdCtrls.h"

using namespace klv::classlib::testutil;

namespace {

// Reorders a colour for comparison with the 0xRRGGBB values the tests expect from ClientPixel, as
// a COLORREF keeps red in its lowest byte. ColorToRGB first resolves system colours such as
// clBtnFace.
uint32_t Rgb(TColor C) {
  const COLORREF R = ColorToRGB(C);
  return (uint32_t(GetRValue(R)) << 16) | (uint32_t(GetGValue(R)) << 8) | GetBValue(R);
}

class ShapeTest : public ControlTest {};

TEST_F(ShapeTest, ARectangleIsFramedByItsPenAndFilledWithItsBrush) {
  auto F = PlainForm(200, 100);
  F->SetColor(clWhite);
  auto* S = new TShape(F.get());
  S->SetParent(F.get());
  S->SetBounds(10, 10, 40, 20);
  S->GetPen()->SetColor(clBlack);
  // Red sits in the low byte, so this is red FF, green 80, blue 00 and reads back as 0xFF8000.
  // Three unequal bytes make swapped channels show up.
  S->GetBrush()->SetColor(TColor(0x000080FF));
  F->Show();
  Pump();
  const HWND H = F->GetHandle();
  EXPECT_EQ(pt::ClientPixel(H, 10, 10), 0x000000u) << "the frame's corner";
  EXPECT_EQ(pt::ClientPixel(H, 49, 29), 0x000000u) << "the opposite corner";
  EXPECT_EQ(pt::ClientPixel(H, 30, 20), 0xFF8000u) << "the inside";
  EXPECT_EQ(pt::ClientPixel(H, 50, 20), Rgb(clWhite)) << "nothing outside";
  S->GetBrush()->SetColor(clRed);
  Pump();
  EXPECT_EQ(pt::ClientPixel(H, 30, 20), 0xFF0000u) << "a new brush colour repaints";
}

TEST_F(ShapeTest, ACircleLeavesItsCornersToTheParent) {
  auto F = PlainForm(200, 100);
  F->SetColor(clWhite);
  auto* S = new TShape(F.get());
  S->SetParent(F.get());
  S->SetBounds(0, 0, 60, 40);
  // The shorter side gives a 40 pixel circle, centred between x = 10 and x = 50. So (11, 1) lies
  // inside its square but outside the curve, and (5, 20) lies beside the square.
  S->SetShape(stCircle);
  S->GetBrush()->SetColor(clBlue);
  F->Show();
  Pump();
  const HWND H = F->GetHandle();
  EXPECT_EQ(pt::ClientPixel(H, 30, 20), 0x0000FFu) << "the centre";
  EXPECT_EQ(pt::ClientPixel(H, 11, 1), Rgb(clWhite)) << "the circle's bounding square's corner";
  EXPECT_EQ(pt::ClientPixel(H, 5, 20), Rgb(clWhite)) << "left of the centred circle";
}

TEST_F(ShapeTest, ASpeedButtonClicksAndAGroupKeepsOneDown) {
  auto F = PlainForm(200, 100);
  auto* A = new TSpeedButton(F.get());
  A->SetParent(F.get());
  A->SetBounds(10, 10, 23, 22);
  auto* B = new TSpeedButton(F.get());
  B->SetParent(F.get());
  B->SetBounds(40, 10, 23, 22);
  int Clicks = 0;
  A->OnClick = [&](TObject*) { ++Clicks; };
  F->Show();
  Pump();
  Click(A, 5, 5);
  Pump();
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(A->GetDown()) << "outside a group a button never stays down";
  EXPECT_FALSE(A->IsPressed());
  // Away is 60 pixels from A's corner in both directions, well outside a 23 by 22 button, so the
  // press below lands on A and the release does not.
  const TPoint P = ScreenPoint(A, 5, 5), Away = ScreenPoint(A, 60, 60);
  pt::MouseDown(P.x, P.y);
  pt::MouseMove(Away.x, Away.y);
  pt::MouseUp(Away.x, Away.y);
  Pump();
  EXPECT_EQ(Clicks, 1) << "a release away from the button is no click";
  // The shared index makes the two buttons a group; the clicks before this tested A on its own.
  A->SetGroupIndex(1);
  B->SetGroupIndex(1);
  Click(A, 5, 5);
  Pump();
  EXPECT_TRUE(A->GetDown());
  Click(B, 5, 5);
  Pump();
  EXPECT_TRUE(B->GetDown());
  EXPECT_FALSE(A->GetDown()) << "the group's other button comes up";
  Click(B, 5, 5);
  Pump();
  EXPECT_TRUE(B->GetDown()) << "without AllowAllUp the last one stays down";
}

TEST_F(ShapeTest, ASpeedButtonIsDrawnSunkWhileHeld) {
  auto F = PlainForm(200, 100);
  auto* A = new TSpeedButton(F.get());
  A->SetParent(F.get());
  A->SetBounds(10, 10, 23, 22);
  F->Show();
  Pump();
  const HWND H = F->GetHandle();
  // Taken before the press as the reference, so the test needs no fixed edge colour and can check
  // that the release restores it.
  const uint32_t UpCorner = pt::ClientPixel(H, 10, 10);
  const TPoint P = ScreenPoint(A, 5, 5);
  pt::MouseDown(P.x, P.y);
  Pump();
  EXPECT_TRUE(A->IsPressed());
  EXPECT_NE(pt::ClientPixel(H, 10, 10), UpCorner) << "the top-left edge turns dark";
  pt::MouseUp(P.x, P.y);
  Pump();
  EXPECT_EQ(pt::ClientPixel(H, 10, 10), UpCorner);
}

// The scroll bars the picker's tuning page uses are drawn by the window system: arrows and
// thumb, not an empty box.
TEST_F(ShapeTest, AScrollBarControlShowsItsArrowsAndThumb) {
  auto F = PlainForm(300, 100);
  auto* S = new TScrollBar(F.get());
  S->SetParent(F.get());
  S->SetBounds(10, 10, 200, 17);
  S->SetParams(0, 0, 255);
  F->Show();
  Pump();
  // The scroll bar has a window of its own, so pixels are read from its own origin, and the 17 by
  // 17 square is its left end.
  const HWND H = S->GetHandle();
  int Dark = 0, Face = 0;
  for (int X = 0; X < 17; ++X)
    for (int Y = 0; Y < 17; ++Y) {
      const uint32_t P = pt::ClientPixel(H, X, Y);
      Dark += P == 0x000000u;
      Face += P == Rgb(clBtnFace);
    }
  // Lower bounds rather than exact counts leave the arrow's precise shape open.
  EXPECT_GT(Dark, 3) << "the left arrow";
  EXPECT_GT(Face, 50) << "on its button";
}

TEST_F(ShapeTest, ASpeedButtonShowsItsGlyphCentredOnItsFace) {
  auto F = PlainForm(200, 100);
  auto* A = new TSpeedButton(F.get());
  A->SetParent(F.get());
  // A 16 pixel glyph on a 24 by 22 face starts at (24 - 16) / 2 = 4 and (22 - 16) / 2 = 3, the
  // offsets added to 10 in the checks below.
  A->SetBounds(10, 10, 24, 22);
  TBitmap* G = A->GetGlyph();
  G->SetSize(16, 16);
  G->GetCanvas()->GetBrush()->SetColor(clFuchsia);
  G->GetCanvas()->FillRect(TRect(0, 0, 16, 16));
  G->GetCanvas()->GetBrush()->SetColor(clRed);
  G->GetCanvas()->FillRect(TRect(4, 4, 12, 12));
  F->Show();
  Pump();
  const HWND H = F->GetHandle();
  // Glyph pixel (8, 8) falls in the red square that covers 4..11, while (1, 1) falls in the
  // fuchsia around it.
  EXPECT_EQ(pt::ClientPixel(H, 10 + 4 + 8, 10 + 3 + 8), 0xFF0000u) << "the glyph's middle";
  EXPECT_EQ(pt::ClientPixel(H, 10 + 4 + 1, 10 + 3 + 1), Rgb(clBtnFace)) << "its magenta corner is transparent";
}

}  // namespace

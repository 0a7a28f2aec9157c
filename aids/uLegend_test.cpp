// The legend: 25 swatches, each painted in its kind's colour, with its label.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "aids/RefKinds.h"
#include "aids/uLegend.h"
#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;

// Swaps the red and blue bytes, since TColor keeps red lowest while the pixels compared here keep
// it highest: 0x00000082 becomes 0x820000. The top byte is dropped, so only plain RGB colours
// convert properly.
uint32_t AsRgb(TColor C) {
  const uint32_t V = uint32_t(C);
  return ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
}

TEST(Legend, EachOfTheTwentyFiveSwatchesShowsItsKindsColour) {
  std::unique_ptr<TfmLegend> Form(new TfmLegend(nullptr));
  // Runs the creation event that paints the brushes, so it has to precede Show.
  Form->AfterConstruction();
  EXPECT_EQ(Form->GetCaption(), Cp1251("Легенда"));
  EXPECT_EQ(Form->GetClientWidth(), 296);
  EXPECT_EQ(Form->GetClientHeight(), 304);
  EXPECT_EQ(Form->lbHeading->GetCaption(), Cp1251("Используемые цвета"));
  Form->Show();
  // Lets the window paint before its pixels are read.
  test::PumpMessages();

  std::set<int32_t> Kinds;
  for (int32_t I = 0; I < TfmLegend::SwatchCount; ++I) {
    TShape* S = Form->Swatches[I];
    const int32_t Kind = Form->SwatchKinds[I];
    Kinds.insert(Kind);
    const TColor Want = RefKindColor(Kind);
    EXPECT_EQ(S->GetBrush()->GetColor(), Want) << "swatch " << I;
    // The brush check above covers only the property; the centre pixel shows that the fill was
    // really drawn. In a 24 by 13 shape that is 12 right and 6 down.
    const uint32_t Pixel =
        test::ClientPixel(Form->GetHandle(), S->GetLeft() + S->GetWidth() / 2, S->GetTop() + S->GetHeight() / 2);
    EXPECT_EQ(Pixel, AsRgb(Want)) << "swatch " << I << " of kind " << Kind;
    // Framed by its pen.
    EXPECT_EQ(test::ClientPixel(Form->GetHandle(), S->GetLeft(), S->GetTop() + S->GetHeight() / 2),
              AsRgb(S->GetPen()->GetColor()))
        << "swatch " << I;
  }
  // Every reference kind once.
  EXPECT_EQ(Kinds.size(), 25u);
  // Zero is what an unfilled SwatchKinds entry would hold.
  EXPECT_FALSE(Kinds.count(0));
  EXPECT_TRUE(Kinds.count(rkWMLTag));
  EXPECT_EQ(Form->Labels[0]->GetCaption(), Cp1251("WML Теги"));
  // Index 13 is the first row of the right column, after the 13 of the left.
  EXPECT_EQ(Form->Labels[13]->GetCaption(), Cp1251("JS Объекты"));
  EXPECT_EQ(Form->Labels[24]->GetCaption(), Cp1251("Curl Опции"));
  // Two columns, side by side.
  EXPECT_EQ(Form->Swatches[0]->GetTop(), Form->Swatches[13]->GetTop());
  EXPECT_GT(Form->Swatches[13]->GetLeft(), Form->Labels[0]->GetLeft());
  test::ResetThreadWindows();
}

}  // namespace

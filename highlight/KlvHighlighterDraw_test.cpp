// Each language highlighter drives the text drawer over its sample source: every token
// is drawn in its own cells with its attribute's colours.
#include <gtest/gtest.h>

#include <memory>

#include "editor/KlvEditTextDrawer.h"
#include "highlight/HighlighterTestSupport.h"
#include "highlight/KlvHighlighterShared.h"
#include "platform/gdi_test_util.h"

using klv::platform::testing::Canvas;
using namespace klv::highlight::test;

namespace {

constexpr COLORREF Paper = RGB(255, 255, 255);

// A background of its own for every attribute, so each token's cells tell which
// attribute drew them.
COLORREF BackgroundFor(int32_t Index) { return RGB(250 - Index * 6, 120 + Index * 4, 30 + Index * 7); }

struct TDrawnToken {
  int32_t Row, Col, Len;
  TKlvHighlighterAttributes* Attr;
};

class HighlighterDrawing : public ::testing::TestWithParam<const char*> {
 protected:
  HighlighterDrawing() {
    Font = std::make_unique<TFont>();
    Font->SetName("Courier New");
    Font->SetSize(10);
    Drawer = std::make_unique<TheTextDrawer>(0, Font.get());
  }

  // Draws the highlighter's sample: one row per line, one cell per character.
  std::vector<TDrawnToken> Draw(TKlvCustomHighlighter* H, Canvas& C) {
    std::vector<TDrawnToken> Tokens;
    const std::vector<std::string> Lines = SplitLines(H->GetSampleSource());
    const int32_t W = Drawer->GetCharWidth(), Ht = Drawer->GetCharHeight();
    Drawer->StartDrawing(C.dc());
    TKlvRange Range = 0;
    for (size_t Row = 0; Row < Lines.size(); ++Row) {
      if (Row == 0)
        H->ResetRange();
      else
        H->SetRange(Range);
      H->SetLine(Lines[Row], static_cast<int32_t>(Row));
      // A highlighter that stops advancing fails the test instead of hanging it.
      for (size_t Steps = 0; !H->IsEndOfLine(); ++Steps) {
        if (Steps > 2 * Lines[Row].size() + 16) {
          ADD_FAILURE() << "the scan does not end in line " << Row;
          break;
        }
        const std::string Text = H->GetTokenText();
        TKlvHighlighterAttributes* A = H->GetTokenAttribute();
        if (!Text.empty()) {
          const int32_t Col = H->GetTokenPos();
          Tokens.push_back({static_cast<int32_t>(Row), Col, static_cast<int32_t>(Text.size()), A});
          Drawer->SetStyle(A ? A->GetIntegerStyle() : 0);
          Drawer->SetForeColor(A && A->GetForeground() != clNone ? A->GetForeground() : clBlack);
          Drawer->SetBackColor(A && A->GetBackground() != clNone ? A->GetBackground() : static_cast<TColor>(Paper));
          const RECT R{Col * W, static_cast<LONG>(Row) * Ht, (Col + static_cast<int32_t>(Text.size())) * W,
                       static_cast<LONG>(Row + 1) * Ht};
          Drawer->ExtTextOut(R.left, R.top, ETO_OPAQUE, R, Text.data(), static_cast<int32_t>(Text.size()));
        }
        H->NextToken();
      }
      Range = H->GetRange();
    }
    Drawer->FinishDrawing();
    return Tokens;
  }

  std::unique_ptr<TFont> Font;
  std::unique_ptr<TheTextDrawer> Drawer;
  TKlvSharedHighlighters Shared;
};

TEST_P(HighlighterDrawing, SampleTokensAreDrawnWithTheirAttributes) {
  TKlvCustomHighlighter* H = Shared.ByName(GetParam());
  ASSERT_NE(H, nullptr);
  for (int32_t i = 0; i < H->GetAttributeCount(); ++i)
    H->GetAttribute(i)->SetBackground(static_cast<TColor>(BackgroundFor(i)));
  Canvas C(1000, 1200, Paper);
  const std::vector<TDrawnToken> Tokens = Draw(H, C);
  ASSERT_FALSE(Tokens.empty());
  const int32_t W = Drawer->GetCharWidth(), Ht = Drawer->GetCharHeight();
  int Inked = 0;
  for (const TDrawnToken& T : Tokens) {
    const RECT Cells{T.Col * W, T.Row * Ht, (T.Col + T.Len) * W, (T.Row + 1) * Ht};
    if (Cells.right > C.w() || Cells.bottom > C.h()) continue;
    const COLORREF Back = T.Attr ? ColorToRGB(T.Attr->GetBackground()) : Paper;
    SCOPED_TRACE("row " + std::to_string(T.Row) + " col " + std::to_string(T.Col));
    // The top row of the cells is above every glyph: pure background.
    for (LONG X = Cells.left; X < Cells.right; ++X) ASSERT_EQ(C.At(X, Cells.top), Back);
    // Text other than blanks leaves ink in its cells.
    if (C.Count(Back, Cells) < (Cells.right - Cells.left) * (Cells.bottom - Cells.top)) ++Inked;
  }
  EXPECT_GT(Inked, static_cast<int>(Tokens.size()) / 3);
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, HighlighterDrawing,
                         ::testing::Values("html", "xml", "vrml", "css", "php", "perl", "java", "js", "vbs"));

}  // namespace

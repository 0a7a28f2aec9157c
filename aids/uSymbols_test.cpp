// The special symbols table: its rows, the 27 pictures drawn, a row's drawing and what it
// inserts.
#include "aids/uSymbols.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ImageList.h"
#include "classlib/StdCtrls.h"
#include "dataeditors/dximctrl.h"
#include "platform/CodePages.h"

using namespace klv::aids;
using namespace klv::classlib::testutil;

namespace {

// Drives the symbols dialog against a fake host that records what it is given. The fixture owns
// both: Open builds a dialog bound to Host, and a test then reads its controls, its pixels or
// Host.Inserted. Pictures are compared as sets of dark points, which lets the tests check shapes
// without stored images. Tests that read the screen or the focus call Show and Pump first, so that
// the window exists and has handled its messages.
class TFakeInsertHost : public ITextInsertHost {
 public:
  bool Document = true;
  std::vector<std::string> Inserted;
  bool InsertText(const std::string& Text) override {
    // Stands for a host with no document to take the text: it refuses and records nothing.
    if (!Document) return false;
    Inserted.push_back(Text);
    return true;
  }
};

class SymbolsTest : public ControlTest {
 protected:
  void TearDown() override {
    // The dialog goes before the base class takes down what its controls run on.
    Dialog.reset();
    ControlTest::TearDown();
  }
  TfmSymbols& Open() {
    Dialog.reset(new TfmSymbols(nullptr, &Host));
    // Called by hand because the constructor doesn't fill the list.
    Dialog->AfterConstruction();
    return *Dialog;
  }
  // Declared before Dialog, so it is destroyed after it: the dialog keeps a bare pointer to this
  // host.
  TFakeInsertHost Host;
  TOwned<TfmSymbols> Dialog;
};

// A pixel of text written in black (glyph edges are blended).
bool DarkPixel(uint32_t Rgb) { return ((Rgb >> 16) & 0xFF) + ((Rgb >> 8) & 0xFF) + (Rgb & 0xFF) < 3 * 100; }

// The dark pixels of a picture, as (x, y) pairs.
std::set<std::pair<int, int>> InkOf(TBitmap& Picture) {
  std::set<std::pair<int, int>> Points;
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) {
      const COLORREF C = ColorToRGB(Picture.GetCanvas()->GetPixel(X, Y));
      // Dark means a channel average under 128, so the blended edges of a glyph count only when
      // nearer black than white.
      if (GetRValue(C) + GetGValue(C) + GetBValue(C) < 3 * 128) Points.insert({X, Y});
    }
  return Points;
}

TEST_F(SymbolsTest, ListsTheTwentySevenRowsWithTheirPictures) {
  TfmSymbols& D = Open();
  EXPECT_EQ(D.GetCaption(), Cp1251("Символы"));
  EXPECT_EQ(D.HelpContext, 14);
  EXPECT_EQ(D.btOk->GetCaption(), Cp1251("&Вставить"));
  EXPECT_EQ(D.btClose->GetModalResult(), mrCancel);
  ASSERT_EQ(D.lbSymbols->GetItems()->GetCount(), 27);
  EXPECT_EQ(D.ilSymbols->GetCount(), 27);
  EXPECT_EQ(D.lbSymbols->GetImageList(), D.ilSymbols);
  const auto& Table = SymbolsTable();
  for (int I = 0; I < 27; ++I) {
    EXPECT_EQ(D.lbSymbols->GetItems()->Get(I), Table[size_t(I)].Name + "\t" + Table[size_t(I)].Code) << I;
    EXPECT_EQ(D.lbSymbols->GetImageIndex(I), I);
  }
  EXPECT_EQ(D.lbSymbols->GetItems()->Get(0), Cp1251("Меньше") + "\t&lt;");
}

TEST_F(SymbolsTest, EveryPictureShowsItsOwnCharacter) {
  std::vector<std::set<std::pair<int, int>>> Pictures;
  for (int I = 0; I < 27; ++I) {
    TBitmap Picture;
    DrawSymbolPicture(I, &Picture);
    ASSERT_EQ(Picture.GetWidth(), 16);
    ASSERT_EQ(Picture.GetHeight(), 16);
    Pictures.push_back(InkOf(Picture));
    // A glyph missing from the font or drawn off the bitmap would leave too few dark points.
    EXPECT_GE(Pictures.back().size(), 4u) << "picture " << I << " shows something";
  }
  // Compares each pair once, 351 in all, so a character drawn twice or a repeated fallback box
  // shows up with both its indices.
  for (int I = 0; I < 27; ++I)
    for (int J = I + 1; J < 27; ++J) EXPECT_NE(Pictures[size_t(I)], Pictures[size_t(J)]) << I << " and " << J;
  // "<" points left: its leftmost ink lies between its top and bottom rows, left of the
  // top row's ink; ">" the other way.
  const auto Point = [&](int Index, bool Left) {
    const auto& P = Pictures[size_t(Index)];
    // The starting values lie just outside the 16 x 16 picture, so the first point replaces them.
    int Top = 16, Bottom = -1, Edge = Left ? 16 : -1, EdgeY = 0, TopX = 0;
    for (auto [X, Y] : P) {
      // The set runs by x, then y, and the comparison is strict, so TopX ends as the leftmost
      // point of the top row.
      if (Y < Top) Top = Y, TopX = X;
      Bottom = std::max(Bottom, Y);
      // Being strict too, this keeps the first point met at the outermost x, the one with the
      // smallest y.
      if (Left ? X < Edge : X > Edge) Edge = X, EdgeY = Y;
    }
    EXPECT_GT(EdgeY, Top) << Index;
    EXPECT_LT(EdgeY, Bottom) << Index;
    EXPECT_TRUE(Left ? TopX > Edge : TopX < Edge) << Index;
  };
  Point(0, true);
  Point(1, false);
  // The no-break space: a bracket open at the top, nothing in its middle.
  EXPECT_TRUE(Pictures[4].count({3, 13}) && Pictures[4].count({12, 13}) && Pictures[4].count({3, 10}));
  EXPECT_FALSE(Pictures[4].count({7, 6}));
  // The image list holds the same pictures.
  TfmSymbols& D = Open();
  TBitmap FromList;
  ASSERT_TRUE(D.ilSymbols->GetBitmap(0, &FromList));
  EXPECT_EQ(InkOf(FromList), Pictures[0]);
}

TEST_F(SymbolsTest, ARowShowsPictureNameAndTheEntityInBoldShadowAtX190) {
  TfmSymbols& D = Open();
  D.Show();
  Pump();
  const HWND H = D.lbSymbols->GetHandle();
  const TRect R = D.lbSymbols->ItemRect(0);
  const COLORREF Shadow = ColorToRGB(clBtnShadow);
  // A COLORREF holds red in its low byte, while the pixels read here hold it in bits 16 to 23, so
  // the channels are swapped before comparing.
  const uint32_t ShadowPixel =
      (uint32_t(GetRValue(Shadow)) << 16) | (uint32_t(GetGValue(Shadow)) << 8) | GetBValue(Shadow);
  int EntityInk = 0, NameInk = 0, ShadowBefore = 0, PictureInk = 0;
  for (int Y = R.top; Y < R.bottom; ++Y) {
    for (int X = 0; X < R.right; ++X) {
      const uint32_t P = pt::ClientPixel(H, X, Y);
      if (X >= TfmSymbols::kEntityX && P == ShadowPixel) ++EntityInk;
      if (X < TfmSymbols::kEntityX && P == ShadowPixel) ++ShadowBefore;
      // Starting past x = 22 keeps the picture's own dark pixels out of the name's count.
      if (X > 22 && X < TfmSymbols::kEntityX && DarkPixel(P)) ++NameInk;
      if (X < 20 && DarkPixel(P)) ++PictureInk;
    }
  }
  EXPECT_GT(EntityInk, 10) << "\"&lt;\" at x = 190 in the button-shadow colour";
  EXPECT_EQ(ShadowBefore, 0);
  EXPECT_GT(NameInk, 10) << "the name in window text";
  EXPECT_GT(PictureInk, 3) << "the picture on the left";
}

TEST_F(SymbolsTest, OpensWithTheListFocused) {
  TfmSymbols& D = Open();
  D.Show();
  Pump();
  EXPECT_EQ(D.GetActiveControl(), D.lbSymbols)
      << (D.GetActiveControl() ? D.GetActiveControl()->GetName() : std::string("nothing")) << " is focused";
}

TEST_F(SymbolsTest, InsertsTheEntityOfTheChosenRowAndStaysOpen) {
  TfmSymbols& D = Open();
  D.Show();
  Pump();
  // No row is selected yet, so InsertSymbol gets a negative index and returns before it reaches
  // the host.
  D.btOk->Click();
  EXPECT_TRUE(Host.Inserted.empty()) << "no row chosen: nothing";
  D.lbSymbols->SetItemIndex(4);
  // Calls the handler directly, as a double click would; the second call shows that a row can be
  // inserted again without choosing it anew.
  D.lbSymbols->OnDblClick(D.lbSymbols);
  D.lbSymbols->OnDblClick(D.lbSymbols);
  D.lbSymbols->SetItemIndex(0);
  D.btOk->Click();
  EXPECT_EQ(Host.Inserted, (std::vector<std::string>{"&nbsp;", "&nbsp;", "&lt;"}));
  EXPECT_TRUE(D.GetVisible());
  Host.Document = false;
  D.btOk->Click();
  // The refused text isn't recorded, so the count stays at the three from before.
  EXPECT_EQ(Host.Inserted.size(), 3u);
}

}  // namespace

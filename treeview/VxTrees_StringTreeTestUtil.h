// Shared fixture of the string tree tests: a string tree on a headless form whose node
// texts live in a map keyed by node, and helpers to render it into a bitmap.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "classlib/ControlsTestUtil.h"
#include "treeview/VxTrees_StringTree.h"

namespace klv::treeview::testutil {

class StringTreeTest : public klv::classlib::testutil::ControlTest {
 public:
  void SetUp() override {
    Form = klv::classlib::testutil::PlainForm(300, 200);
    Tree = new TVxStringTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBorderStyle(bsNone);
    Tree->SetBounds(0, 0, 300, 200);
    Tree->OnGetText = [this](TBaseVxTree*, PVxNode N, TColumnIndex C, TVSTTextType T, std::u16string& S) {
      if (T != ttNormal) return;
      auto It = Texts.find({N, C});
      if (It == Texts.end()) It = Texts.find({N, NoColumn});
      if (It != Texts.end()) S = It->second;
    };
    Tree->OnNewText = [this](TBaseVxTree*, PVxNode N, TColumnIndex C, const std::u16string& S) { Texts[{N, C}] = S; };
    Form->Show();
    Tree->HandleNeeded();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  PVxNode Add(PVxNode Parent, const std::u16string& Text) {
    PVxNode N = Tree->AppendChild(Parent);
    Texts[{N, NoColumn}] = Text;
    return N;
  }
  // Renders the tree's area Window (tree coordinates) into a new bitmap.
  std::unique_ptr<TBitmap> Render(int W = 300, int H = 200, uint32_t Passes = DefaultPaintPasses) {
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf32bit);
    B->SetSize(W, H);
    Tree->PaintTreeArea(B->GetCanvas(), TRect{0, 0, W, H}, TPoint{0, 0}, Passes);
    return B;
  }
  static COLORREF Px(TBitmap& B, int X, int Y) { return ColorToRGB(B.GetCanvas()->GetPixel(X, Y)); }
  static COLORREF RGBOf(TColor C) { return ColorToRGB(C); }
  // Pixels of colour C in the rectangle.
  static int Count(TBitmap& B, const TRect& R, TColor C) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X)
        if (Px(B, X, Y) == RGBOf(C)) ++N;
    return N;
  }

  // Dark pixels (text glyphs are smoothed, so their colour is not exact).
  static int Dark(TBitmap& B, const TRect& R) {
    int N = 0;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) {
        const COLORREF P = Px(B, X, Y);
        if ((P & 0xFF) + ((P >> 8) & 0xFF) + ((P >> 16) & 0xFF) < 3 * 100) ++N;
      }
    return N;
  }
  // Takes the focus away from every window, so the tree paints as unfocused.
  static void Unfocus() { ::SetFocus(nullptr); }

  klv::classlib::testutil::TOwned<TForm> Form;
  TVxStringTree* Tree = nullptr;
  std::map<std::pair<PVxNode, TColumnIndex>, std::u16string> Texts;
};

}  // namespace klv::treeview::testutil

// The image of a node drag (headless display): what it shows of the node, and that it
// follows the mouse over every window and goes when the drag ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/ImageList.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"
#include "treelist/kdTL_DragHeaders.h"

using namespace klv::classlib::testutil;

namespace {

constexpr COLORREF kBack = RGB(0, 128, 128);  // the tree's Color, cut away from the image

// An image list of one W x H image filled with Colour.
TImageList* SolidImages(TComponent* Owner, int32_t W, int32_t H, TColor Colour) {
  auto* L = new TImageList(Owner);
  L->SetWidth(W);
  L->SetHeight(H);
  TBitmap B;
  B.SetSize(W, H);
  B.GetCanvas()->GetBrush()->SetColor(Colour);
  B.GetCanvas()->FillRect(Bounds(0, 0, W, H));
  L->AddMasked(&B, clLime);
  return L;
}

class NodeDragImageTest : public ControlTest {
 protected:
  // One 120-pixel column, white text on teal, three nodes "alpha", "beta", "gamma"; the
  // nodes have state image 0 (red, 10 x 10) and image 0 (blue, 12 x 12) when Images is set.
  template <class TTreeClass = TkdTreeList>
  TTreeClass* Make(bool Images) {
    Form = PlainForm(460, 240);
    auto* T = new TTreeClass(Form.get());
    T->SetParent(Form.get());
    T->SetBounds(0, 0, 300, 150);
    T->SetBorderStyle(bsNone);
    T->SetScrollBars(ssNone);
    T->SetColor(static_cast<TColor>(kBack));
    T->GetFont()->SetColor(clWhite);
    T->CreateColumn()->SetWidth(120);
    if (Images) {
      T->SetStateImages(SolidImages(Form.get(), 10, 10, clRed));
      T->SetImages(SolidImages(Form.get(), 12, 12, clBlue));
    }
    for (const char* Text : {"alpha", "beta", "gamma"}) {
      TkdTreeListNode* N = T->Add();
      N->SetString(0, Text);
      N->SetStateIndex(Images ? 0 : -1);
      N->SetImageIndex(Images ? 0 : -1);
    }
    T->SetDragMode(dmAutomatic);
    Form->Show();
    T->SetFocus();
    Pump();
    return T;
  }
  TOwned<TForm> Form;
};

// A pixel of a bitmap that is selected into no device.
COLORREF PixelOf(HBITMAP B, int X, int Y) {
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, B);
  const COLORREF C = GetPixel(DC, X, Y);
  SelectObject(DC, Old);
  DeleteDC(DC);
  return C;
}

// Stands for the (smoothed) white text: every channel at least 0xC0.
constexpr COLORREF kWhitish = 0xFFFFFFFF;

int CountPixels(HBITMAP B, const RECT& R, COLORREF C) {
  int N = 0;
  for (int Y = R.top; Y < R.bottom; ++Y)
    for (int X = R.left; X < R.right; ++X) {
      const COLORREF P = PixelOf(B, X, Y);
      N += C == kWhitish ? GetRValue(P) >= 0xC0 && GetGValue(P) >= 0xC0 && GetBValue(P) >= 0xC0 : P == C;
    }
  return N;
}

SIZE SizeOf(HBITMAP B) {
  BITMAP BM{};
  GetObject(B, sizeof BM, &BM);
  return SIZE{BM.bmWidth, BM.bmHeight};
}

}  // namespace

// The image is the cell 26 pixels wider and 6 higher: an empty margin of 20, three
// nested dotted frames, then the state image, the image and the drag text.
TEST_F(NodeDragImageTest, TheImageShowsTheCellFramedWithItsImagesAndText) {
  auto* T = Make(true);
  TkdTreeListNode* Node = T->Items(1);
  const TRect Cell = T->GetCellRect(Node, 0);
  const int W = Cell.right - Cell.left, H = Cell.bottom - Cell.top;
  ASSERT_GT(W, 40);
  HBITMAP B = T->CreateNodeDragImage(Node, 0);
  const SIZE S = SizeOf(B);
  EXPECT_EQ(S.cx, W + 26);
  EXPECT_EQ(S.cy, H + 6);
  const int Mid = 3 + H / 2;
  struct Probe {
    const char* Name;
    RECT Area;
    COLORREF Colour;
    bool Present;  // some pixel of Area has Colour (else none has)
  } const Probes[] = {
      {"the margin is Color only", {0, 0, 20, S.cy}, kBack, true},
      {"the margin shows no text", {0, 0, 20, S.cy}, kWhitish, false},
      {"the state image, first inside the frames", {23, Mid - 1, 33, Mid + 1}, RGB(255, 0, 0), true},
      {"the image after the state image", {33, Mid - 1, 45, Mid + 1}, RGB(0, 0, 255), true},
      {"no image left of the frames", {0, 0, 23, S.cy}, RGB(0, 0, 255), false},
      {"the text in the font's colour after the images", {45, 3, 23 + W, 3 + H}, kWhitish, true},
  };
  for (const Probe& P : Probes) {
    SCOPED_TRACE(P.Name);
    EXPECT_EQ(CountPixels(B, P.Area, P.Colour) > 0, P.Present);
  }
  // Each of the three frames leaves dots on each of its four sides.
  for (int F = 0; F < 3; ++F) {
    SCOPED_TRACE("frame " + std::to_string(F));
    const RECT Sides[4] = {{20 + F, 3, 21 + F, S.cy - 3},
                           {S.cx - 1 - F, 3, S.cx - F, S.cy - 3},
                           {23, F, S.cx - 3, F + 1},
                           {23, S.cy - 1 - F, S.cx - 3, S.cy - F}};
    for (const RECT& R : Sides) {
      const int Area = (R.right - R.left) * (R.bottom - R.top);
      EXPECT_LT(CountPixels(B, R, kBack), Area);
    }
  }
  DeleteObject(B);
}

// The text comes from the cell, and OnGetNodeDragText may change it; without a visible
// column the image is RowHeight wide and 16 high with no text.
TEST_F(NodeDragImageTest, TheDragTextAndTheImageWithoutColumns) {
  struct Case {
    const char* Name;
    bool Handler;
    std::string Replacement;
    bool HideColumn;
    bool TextDrawn;
  } const Cases[] = {
      {"the cell's text", false, "", false, true},
      {"the event empties it", true, "", false, false},
      {"the event's long text stays inside the frames", true, "a long long long long long long drag text", false, true},
      {"no visible column: no text", false, "", true, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* T = Make(false);
    std::vector<std::string> Seen;
    if (C.Handler)
      T->OnGetNodeDragText = [&](TObject*, TkdTreeListNode* N, TkdTreeListColumn* Col, std::string& Text) {
        Seen.push_back(Text + "/" + N->GetString(0) + "/" + (Col == T->GetColumn(0) ? "col0" : "?"));
        Text = C.Replacement;
      };
    if (C.HideColumn) T->GetColumn(0)->SetVisible(false);
    HBITMAP B = T->CreateNodeDragImage(T->Items(2), C.HideColumn ? -1 : 0);
    const SIZE S = SizeOf(B);
    if (C.HideColumn) {
      EXPECT_EQ(S.cx, T->GetDefaultRowHeight() + 26);
      EXPECT_EQ(S.cy, 16 + 6);
    }
    EXPECT_EQ(CountPixels(B, RECT{23, 3, S.cx - 3, S.cy - 3}, kWhitish) > 0, C.TextDrawn);
    EXPECT_EQ(CountPixels(B, RECT{S.cx - 3, 0, S.cx, S.cy}, kWhitish), 0);
    if (C.Handler) EXPECT_EQ(Seen, std::vector<std::string>{"gamma/gamma/col0"});
    DeleteObject(B);
    Form.reset();
  }
}

namespace {

// Notes where the image is each time the drag moves it, and may hide the feedback or
// cancel the drag on a given move.
struct TWatchedTree : TkdTreeList {
  using TkdTreeList::TkdTreeList;
  struct Seen {
    TPoint Mouse, Image;
    bool Shown;
  };
  std::vector<Seen> Moves;
  HWND ImageWnd = nullptr;
  int HideOnMove = -1, CancelOnMove = -1;
  bool HiddenWhileHidden = false, ShownAgain = false;
  void MoveNodeDragImage(TPoint P) override {
    TkdTreeList::MoveNodeDragImage(P);
    if (!GetDragImage()) return;
    ImageWnd = GetDragImage()->Handle();
    RECT R{};
    GetWindowRect(ImageWnd, &R);
    Moves.push_back(Seen{P, TPoint{R.left, R.top}, IsWindowVisible(ImageWnd) != FALSE});
    const int N = static_cast<int>(Moves.size()) - 1;
    if (N == HideOnMove) {
      HideDragFeedback();
      HiddenWhileHidden = !IsWindowVisible(ImageWnd);
      ShowDragFeedback();
      ShownAgain = IsWindowVisible(ImageWnd) != FALSE;
    }
    if (N == CancelOnMove) EndDrag(false);
  }
};

}  // namespace

// Dragging a row: the image sits with the mouse in its margin, halfway down, over the tree
// and over the form beside it alike; it hides and shows with the feedback and is gone
// however the drag ends.
TEST_F(NodeDragImageTest, TheImageFollowsTheMouseAndGoesAtTheEnd) {
  enum TEnd { Drop, DropNowhere, Escape, Cancel };
  struct Case {
    const char* Name;
    TEnd End;
  } const Cases[] = {
      {"dropped on the tree", Drop},
      {"released where nothing takes it", DropNowhere},
      {"Esc", Escape},
      {"cancelled", Cancel},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* T = Make<TWatchedTree>(true);
    T->OnDragOver = [](TObject*, TObject*, int32_t, int32_t, TDragState, bool& Accept) { Accept = true; };
    bool Ended = false;
    bool ShownAtEnd = true;
    T->OnEndDrag = [&](TObject*, TObject*, int32_t, int32_t) {
      Ended = true;
      ShownAtEnd = T->GetDragImage() && IsWindowVisible(T->GetDragImage()->Handle());
    };
    T->HideOnMove = 1;
    if (C.End == Cancel) T->CancelOnMove = 2;
    const TRect R = T->GetNodeRect(T->Items(0), true);
    const TPoint P = ScreenPoint(T, 60, (R.top + R.bottom) / 2);
    const TPoint Beside = ScreenPoint(T, 380, 60);  // the form, right of the tree
    pt::MouseDown(P.x, P.y);
    pt::MouseMove(P.x, P.y + 8);
    pt::MouseMove(P.x + 20, P.y + 30);
    pt::MouseMove(Beside.x, Beside.y);
    if (C.End == Drop) pt::MouseMove(P.x, P.y + 40);
    if (C.End == Escape) pt::KeyDown(VK_ESCAPE);
    const TPoint Up = C.End == Drop ? TPoint{P.x, P.y + 40} : Beside;
    if (C.End != Escape) pt::MouseUp(Up.x, Up.y);
    Pump();
    if (C.End == Escape) {
      pt::KeyUp(VK_ESCAPE);
      pt::MouseUp(Beside.x, Beside.y);
      Pump();
    }
    EXPECT_TRUE(Ended);
    EXPECT_FALSE(ShownAtEnd) << "OnEndDrag sees the image gone";
    // The first move starts the drag; the third is over the form.
    ASSERT_GE(T->Moves.size(), 3u);
    const int Half = (T->GetCellRect(T->Items(0), 0).bottom - T->GetCellRect(T->Items(0), 0).top + 6) / 2;
    for (size_t I = 0; I < T->Moves.size(); ++I) {
      SCOPED_TRACE("move " + std::to_string(I));
      const auto& M = T->Moves[I];
      EXPECT_TRUE(M.Shown);
      EXPECT_EQ(M.Image.x, M.Mouse.x - TCustomkdTreeList::kNodeDragImageHotX);
      EXPECT_EQ(M.Image.y, M.Mouse.y - Half);
    }
    EXPECT_EQ(T->Moves[2].Mouse.x, Beside.x);
    EXPECT_EQ(T->Moves[2].Mouse.y, Beside.y);
    EXPECT_EQ(T->Moves.size(), C.End == Drop ? 4u : 3u);
    EXPECT_TRUE(T->HiddenWhileHidden);
    EXPECT_TRUE(T->ShownAgain);
    EXPECT_EQ(T->GetDragImage(), nullptr);
    EXPECT_FALSE(IsWindow(T->ImageWnd));
    EXPECT_EQ(T->GetState(), TCustomkdTreeList::msIdle);
    Form.reset();
  }
}

// The drag image (alpha channel, moves, its window with and without a compositor) and the
// drag manager's answers, on the headless backend.
#include "treeview/VxTrees_DragImage.h"

#include "platform/user_testing.h"
#include "treeview/VxTrees_DragDrop.h"
#include "treeview/VxTrees_StringTreeTestUtil.h"

using klv::treeview::testutil::StringTreeTest;
namespace pt = klv::platform::test;

namespace {

// A picture of W x H: blue, with a white (key colour) left column.
HBITMAP Picture(int W, int H) {
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(W, H);
  B.GetCanvas()->GetBrush()->SetColor(clBlue);
  B.GetCanvas()->FillRect(TRect{0, 0, W, H});
  B.GetCanvas()->GetBrush()->SetColor(clWhite);
  B.GetCanvas()->FillRect(TRect{0, 0, 1, H});
  return B.ReleaseHandle();
}

TEST(DragImageAlpha, FallsRadiallyAndCutsTheKeyColour) {
  TVxDragImage Image(nullptr);
  HBITMAP B = Picture(20, 10);
  struct Case {
    const char* Name;
    TColor Key;
    int X, Y;
    uint32_t Alpha;
  } Cases[] = {
      {"centre", clNone, 10, 5, 255},
      {"a quarter of the longer side away", clNone, 15, 5, 35},  // round(255 e^-2)
      {"half of it away", clNone, 0, 5, 5},                      // round(255 e^-4)
      {"key colour pixel", clWhite, 0, 5, 0},
      {"other pixel with a key colour", clWhite, 15, 5, 35},
  };
  for (const Case& C : Cases) {
    Image.SetKeyColor(C.Key);
    Image.PrepareImage(B, TPoint{0, 0}, nullptr, TPoint{10, 5});
    EXPECT_EQ(Image.ImagePixel(C.X, C.Y) >> 24, C.Alpha) << C.Name;
  }
  DeleteObject(B);
}

TEST(DragImagePicture, IsTakenFromABitmapItsCanvasStillHolds) {
  // Callers hand over the handle of a bitmap they have just drawn on: it is still
  // selected into its canvas's DC.
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(8, 4);
  B.GetCanvas()->GetBrush()->SetColor(TColor(RGB(200, 100, 30)));
  B.GetCanvas()->FillRect(TRect{0, 0, 8, 4});
  B.GetCanvas()->GetBrush()->SetColor(TColor(RGB(20, 40, 60)));
  B.GetCanvas()->FillRect(TRect{4, 0, 8, 4});
  struct {
    const char* Name;
    int8_t PreBias;
    int X;
    uint32_t RGB;  // 0xRRGGBB
  } Cases[] = {
      {"left half as drawn", 0, 1, 0xC8641E},
      {"right half as drawn", 0, 6, 0x14283C},
      {"darkened by 50", -50, 1, 0x963200},
      {"darkened, clamped at 0", -50, 6, 0x00000A},
  };
  TVxDragImage Image(nullptr);
  for (const auto& C : Cases) {
    Image.SetPreBias(C.PreBias);
    Image.PrepareImage(B.GetHandle(), TPoint{0, 0}, nullptr, TPoint{0, 0});
    EXPECT_EQ(Image.ImagePixel(C.X, 2) & 0xFFFFFF, C.RGB) << C.Name;
  }
}

TEST(DragImageMoveRectangles, SplitTheImageIntoLeftKeptAndEnteredStrips) {
  struct Case {
    const char* Name;
    int DX, DY, Count;
    TRect Vacated0, Kept, Entered0;
  } Cases[] = {
      {"left by 3", 3, 0, 1, {7, 0, 10, 6}, {0, 0, 7, 6}, {0, 0, 3, 6}},
      {"right by 2", -2, 0, 1, {0, 0, 2, 6}, {2, 0, 10, 6}, {8, 0, 10, 6}},
      {"up by 1", 0, 1, 1, {0, 5, 10, 6}, {0, 0, 10, 5}, {0, 0, 10, 1}},
      {"down and right", -2, -4, 2, {0, 0, 2, 6}, {2, 4, 10, 6}, {8, 0, 10, 6}},
  };
  for (const Case& C : Cases) {
    const TVxMoveRectangles M = ComputeMoveRectangles(10, 6, C.DX, C.DY);
    EXPECT_EQ(M.Count, C.Count) << C.Name;
    EXPECT_TRUE(EqualRect(&M.Vacated[0], &C.Vacated0)) << C.Name;
    EXPECT_TRUE(EqualRect(&M.Kept, &C.Kept)) << C.Name;
    EXPECT_TRUE(EqualRect(&M.Entered[0], &C.Entered0)) << C.Name;
    // Left and kept cover the old image, entered and kept the new one, without overlap.
    auto Area = [](const TRect& R) { return (R.right - R.left) * (R.bottom - R.top); };
    int Vacated = 0, Entered = 0;
    for (int I = 0; I < M.Count; ++I) {
      Vacated += Area(M.Vacated[I]);
      Entered += Area(M.Entered[I]);
    }
    EXPECT_EQ(Vacated + Area(M.Kept), 60) << C.Name;
    EXPECT_EQ(Entered + Area(M.Kept), 60) << C.Name;
  }
  // Both axes: the horizontal strips leave out the columns of the vertical ones.
  const TVxMoveRectangles M = ComputeMoveRectangles(10, 6, -2, -4);
  const RECT H0{2, 0, 10, 4}, H1{0, 2, 8, 6};
  EXPECT_TRUE(EqualRect(&M.Vacated[1], &H0));
  EXPECT_TRUE(EqualRect(&M.Entered[1], &H1));
}

class DragImageOnScreen : public StringTreeTest {
 public:
  void SetUp() override {
    StringTreeTest::SetUp();
    for (int I = 0; I < 10; ++I) Add(nullptr, u"node number " + std::u16string(1, char16_t(u'0' + I)));
    pt::PumpMessages();
  }
  void TearDown() override {
    pt::SetCompositing(false);
    StringTreeTest::TearDown();
  }
  // Shows a 40 x 30 image at Pos with the mouse at its centre.
  std::unique_ptr<TVxDragImage> Shown(TPoint Pos) {
    auto Image = std::make_unique<TVxDragImage>(Tree);
    HBITMAP B = Picture(40, 30);
    Image->SetConstantAlpha(200);
    Image->SetRadialFade(true);
    Image->SetKeyColor(clWhite);
    Image->PrepareImage(B, Pos, nullptr, TPoint{Pos.x + 20, Pos.y + 15});
    DeleteObject(B);
    Image->ShowImage();
    return Image;
  }
  // Whether the saved background matches what the tree's window shows under the image.
  void ExpectBackgroundIsScreen(TVxDragImage& Image, const char* Name) {
    const TPoint P = Image.GetImagePosition();
    int Wrong = 0;
    for (int Y = 0; Y < Image.GetHeight(); ++Y)
      for (int X = 0; X < Image.GetWidth(); ++X)
        if (Image.BackgroundPixel(X, Y) != pt::WindowPixel(Form->GetHandle(), P.x + X, P.y + Y)) ++Wrong;
    EXPECT_EQ(Wrong, 0) << Name;
  }
};

TEST_F(DragImageOnScreen, FollowsTheMouseKeepingTheBackgroundRight) {
  auto Image = Shown(TPoint{10, 10});
  ASSERT_TRUE(Image->IsShown());
  ExpectBackgroundIsScreen(*Image, "shown");
  struct Step {
    const char* Name;
    TPoint Mouse;
  } Steps[] = {{"small move right and down", {33, 29}},
               {"small move left", {30, 29}},
               {"exactly the image width (a large move)", {70, 29}},
               {"small move up and left", {66, 20}}};
  for (const Step& S : Steps) {
    EXPECT_TRUE(Image->MoveTo(S.Mouse, false)) << S.Name;
    EXPECT_EQ(Image->GetImagePosition().x, S.Mouse.x - 20) << S.Name;
    EXPECT_EQ(Image->GetImagePosition().y, S.Mouse.y - 15) << S.Name;
    ExpectBackgroundIsScreen(*Image, S.Name);
  }
  const TRect R = Image->ScreenRect();
  EXPECT_EQ(R.left, 46);
  EXPECT_EQ(R.bottom, 35);
  Image->HideImage();
  EXPECT_EQ(Image->ScreenRect().right, 0);
  EXPECT_FALSE(IsWindowVisible(Image->GetWindow()));
  // Hidden, it keeps its place beside the pointer and shows there again.
  EXPECT_TRUE(Image->MoveTo(TPoint{60, 30}, false));
  Image->ShowImage();
  EXPECT_EQ(Image->GetImagePosition().x, 40);
  EXPECT_EQ(Image->GetImagePosition().y, 15);
  ExpectBackgroundIsScreen(*Image, "shown again");
}

TEST_F(DragImageOnScreen, AnAxisLimitKeepsTheImageStill) {
  auto Image = Shown(TPoint{10, 10});
  Image->SetMoveAxis(1);  // horizontal only
  EXPECT_FALSE(Image->WouldMove(TPoint{30, 60}));
  EXPECT_FALSE(Image->MoveTo(TPoint{30, 60}, false));
  EXPECT_EQ(Image->GetImagePosition().y, 10);
  EXPECT_TRUE(Image->MoveTo(TPoint{35, 60}, false));
  EXPECT_EQ(Image->GetImagePosition().x, 15);
  EXPECT_EQ(Image->GetImagePosition().y, 10);
}

TEST_F(DragImageOnScreen, WithoutACompositorTheWindowIsShapedAndShowsTheBlend) {
  pt::SetCompositing(false);
  auto Image = Shown(TPoint{10, 10});
  HWND W = Image->GetWindow();
  ASSERT_TRUE(W);
  std::vector<RECT> Shape;
  ASSERT_TRUE(pt::NativeShape(W, &Shape));
  HRGN Rgn = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& R : Shape) {
    HRGN P = CreateRectRgnIndirect(&R);
    CombineRgn(Rgn, Rgn, P, RGN_OR);
    DeleteObject(P);
  }
  EXPECT_FALSE(PtInRegion(Rgn, 0, 15)) << "key colour";
  EXPECT_FALSE(PtInRegion(Rgn, 20, 15)) << "under the mouse";
  EXPECT_TRUE(PtInRegion(Rgn, 21, 15));
  DeleteObject(Rgn);
  // Blue at alpha 200 * 255 / 256 over the tree's white.
  const uint32_t Centre = pt::WindowPixel(W, 21, 15);
  EXPECT_GT(Centre & 0xFF, 0xC0u) << std::hex << Centre;  // blue
  EXPECT_LT(Centre >> 16, 0x40u) << std::hex << Centre;   // a little of the white's red
  // The tree under the pointer is what the program sees there, not the image.
  EXPECT_EQ(WindowFromPoint(POINT{30, 25}), Tree->GetHandle());
}

TEST_F(DragImageOnScreen, WithACompositorTheWindowCarriesTheAlpha) {
  pt::SetCompositing(true);
  auto Image = Shown(TPoint{10, 10});
  HWND W = Image->GetWindow();
  EXPECT_EQ(pt::WindowAlpha(W, 20, 15), (200 * 255) >> 8);
  EXPECT_EQ(pt::WindowAlpha(W, 0, 15), 0) << "key colour";
  EXPECT_LT(pt::WindowAlpha(W, 39, 29), 20) << "corner";
}

// The tree repaints its drop target under the image: the image's copy of the background
// takes the new pixels, so the highlight shows through it.
TEST_F(DragImageOnScreen, ARepaintUnderTheImageReachesItsBackground) {
  pt::SetCompositing(false);
  Tree->OnDragOver = [](TBaseVxTree*, TObject*, TShiftState, TDragState, const TPoint&, TDropMode, int32_t&,
                        bool& Accept) { Accept = true; };
  PVxNode First = Tree->FirstNode();
  Tree->SetSelected(First, true);
  const TRect Row = Tree->NodeDisplayRect(First, NoColumn, false);
  const TPoint Middle{(Row.left + Row.right) / 2, (Row.top + Row.bottom) / 2};
  Tree->SetDragWidth(100);
  Tree->SetDragHeight(40);
  Tree->PrepareDragImage(Middle, nullptr);
  TVxDragImage* Image = Tree->GetDragImage();
  Image->ShowImage();
  ASSERT_TRUE(Image->IsShown());
  Tree->SetSelected(First, false);
  pt::PumpMessages();
  uint32_t Effect = DROPEFFECT_COPY;
  Tree->HandleOleDragOver(Tree, MK_LBUTTON, dsDragEnter, Tree->ClientToScreen(Middle), Effect);
  ASSERT_EQ(Tree->GetDropTargetNode(), First);
  ExpectBackgroundIsScreen(*Image, "after the drop target was painted");
  Tree->HandleOleDragLeave();
}

TEST(DragManagerAnswers, QueryContinueDrag) {
  struct Case {
    const char* Name;
    bool Escape;
    uint32_t Keys;
    HRESULT Result;
  } Cases[] = {
      {"left held", false, MK_LBUTTON, S_OK},
      {"right held", false, MK_RBUTTON, S_OK},
      {"both held", false, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
      {"escape", true, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {"released", false, MK_SHIFT, DRAGDROP_S_DROP},
  };
  for (const Case& C : Cases) EXPECT_EQ(TVxDragManager::QueryContinueDrag(C.Escape, C.Keys), C.Result) << C.Name;
  EXPECT_EQ(TVxDragManager::GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
}

}  // namespace

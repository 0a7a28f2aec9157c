// Image lists: adding, ordering, masked and disabled drawing.
#include "classlib/ImageList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi_test_util.h"

namespace kt = klv::platform::testing;

namespace {

// A strip of N images of 4x4: image i is filled with Colors[i] and has a lime
// (transparent) left column.
TBitmap* Strip(TBitmap& B, std::initializer_list<TColor> Colors) {
  // Resizes and repaints the caller's bitmap on each call and returns its address, so one bitmap
  // can serve several adds in a test.
  B.SetSize(4 * static_cast<int32_t>(Colors.size()), 4);
  int i = 0;
  for (TColor C : Colors) {
    B.GetCanvas()->GetBrush()->SetColor(C);
    B.GetCanvas()->FillRect(Bounds(4 * i, 0, 4, 4));
    B.GetCanvas()->GetBrush()->SetColor(clLime);
    // Painted after the fill so that lime wins in the first column: the second image covers x = 4
    // to 7, with lime at 4 and its own colour from 5 on.
    B.GetCanvas()->FillRect(Bounds(4 * i, 0, 1, 4));
    ++i;
  }
  return &B;
}

// The colour of image Index (its pixel 2,2).
TColor ColourOf(TImageList& L, int32_t Index) {
  TBitmap B;
  EXPECT_TRUE(L.GetBitmap(Index, &B));
  // Pixel 2,2 lies to the right of the lime column, so it shows the fill colour whether or not the
  // image was added with a mask. The image must be at least 3x3.
  return B.GetCanvas()->GetPixel(2, 2);
}

// Turns the whole list into its colours in index order, so that one comparison checks both count
// and order.
std::vector<TColor> Colours(TImageList& L) {
  std::vector<TColor> V;
  for (int32_t i = 0; i < L.GetCount(); ++i) V.push_back(ColourOf(L, i));
  return V;
}

TEST(ImageList, AddMaskedSplitsAStripAndDrawsThroughTheMask) {
  TImageList L(4, 4);
  TBitmap B;
  // The strip is 12 pixels wide, so a 4-wide list splits it into three images; the result is the
  // index of the first.
  EXPECT_EQ(L.AddMasked(Strip(B, {clRed, clBlue, clNavy}), clLime), 0);
  EXPECT_EQ(L.GetCount(), 3);
  kt::Canvas Dst(10, 10, RGB(128, 128, 128));
  TCanvas C;
  C.SetHandle(Dst.dc());
  // Image 1 covers x = 3 to 6 and y = 2 to 5, which puts its transparent column at x = 3.
  L.Draw(&C, 3, 2, 1);
  EXPECT_EQ(Dst.At(3, 2), RGB(128, 128, 128));  // the transparent column
  EXPECT_EQ(Dst.At(3, 5), RGB(128, 128, 128));
  EXPECT_EQ(Dst.At(4, 2), RGB(0, 0, 255));
  EXPECT_EQ(Dst.At(6, 5), RGB(0, 0, 255));
  // Three opaque columns of four rows make 12 blue pixels. No lime may show, as it was the mask
  // colour.
  EXPECT_EQ(Dst.Count(RGB(0, 0, 255)), 12);
  EXPECT_EQ(Dst.Count(RGB(0, 255, 0)), 0);
}

TEST(ImageList, BackgroundColourFillsTheMaskedPixels) {
  TImageList L(4, 4);
  TBitmap B;
  L.AddMasked(Strip(B, {clRed}), clLime);
  L.SetBkColor(clYellow);
  kt::Canvas Dst(6, 6, RGB(128, 128, 128));
  TCanvas C;
  C.SetHandle(Dst.dc());
  L.Draw(&C, 0, 0, 0);
  // Pixel 0,0 lies in the masked column and takes the list's background colour; 1,0 belongs to the
  // image.
  EXPECT_EQ(Dst.At(0, 0), RGB(255, 255, 0));
  EXPECT_EQ(Dst.At(1, 0), RGB(255, 0, 0));
  L.SetDrawingStyle(dsTransparent);  // transparent in spite of the background colour
  // Wipes the yellow of the first draw, which would otherwise still be there after a transparent
  // one.
  Dst.Fill(RGB(128, 128, 128));
  L.Draw(&C, 0, 0, 0);
  EXPECT_EQ(Dst.At(0, 0), RGB(128, 128, 128));
}

TEST(ImageList, AddWithAMaskBitmap) {
  TImageList L(2, 1);
  TBitmap Img, Mask;
  Img.SetSize(2, 1);
  // Raw pixels carry red in the high byte, so this one is red and the next blue, while RGB() takes
  // red first.
  Img.ScanLine(0)[0] = 0xFF0000;
  Img.ScanLine(0)[1] = 0x0000FF;
  Mask.SetSize(2, 1);
  Mask.ScanLine(0)[0] = 0xFFFFFF;  // white: transparent
  Mask.ScanLine(0)[1] = 0x000000;
  EXPECT_EQ(L.Add(&Img, &Mask), 0);
  kt::Canvas Dst(2, 1, RGB(1, 2, 3));
  TCanvas C;
  C.SetHandle(Dst.dc());
  L.Draw(&C, 0, 0, 0);
  EXPECT_EQ(Dst.At(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(Dst.At(1, 0), RGB(0, 0, 255));
}

TEST(ImageList, InsertDeleteReplaceAndMoveKeepTheOrder) {
  TImageList L(4, 4);
  TBitmap B;
  L.AddMasked(Strip(B, {clRed, clGreen}), clLime);
  L.InsertMasked(1, Strip(B, {clBlue}), clLime);
  EXPECT_EQ(Colours(L), (std::vector<TColor>{clRed, clBlue, clGreen}));
  // Two images go in at once, so both must land ahead of the old ones and keep their own order.
  L.Insert(0, Strip(B, {clNavy, clMaroon}), nullptr);
  EXPECT_EQ(Colours(L), (std::vector<TColor>{clNavy, clMaroon, clRed, clBlue, clGreen}));
  L.Delete(1);
  EXPECT_EQ(Colours(L), (std::vector<TColor>{clNavy, clRed, clBlue, clGreen}));
  L.Replace(2, Strip(B, {clPurple}), nullptr);
  EXPECT_EQ(Colours(L), (std::vector<TColor>{clNavy, clRed, clPurple, clGreen}));
  L.ReplaceMasked(0, Strip(B, {clTeal}), clLime);
  // The list is teal, red, purple, green here. Index 3 is where teal ends up, not a position
  // counted before its removal.
  L.Move(0, 3);
  EXPECT_EQ(Colours(L), (std::vector<TColor>{clRed, clPurple, clGreen, clTeal}));
  L.Insert(4, Strip(B, {clOlive}), nullptr);  // at the end
  EXPECT_EQ(L.GetCount(), 5);
  EXPECT_EQ(ColourOf(L, 4), clOlive);
}

TEST(ImageList, BadIndexesAreRefused) {
  TImageList L(4, 4);
  TBitmap B;
  L.AddMasked(Strip(B, {clRed}), clLime);
  // Each index is wrong for a list of one image. Insert is tried with 2 because 1 would still be a
  // valid append, while Move needs a target that exists. B holds a valid bitmap, so only the index
  // can be the cause.
  const std::function<void()> Calls[] = {
      [&] { L.Delete(1); },
      [&] { L.Delete(-1); },
      [&] { L.Insert(2, &B, nullptr); },
      [&] { L.Replace(1, &B, nullptr); },
      [&] { L.Move(0, 1); },
  };
  for (const auto& Call : Calls) {
    try {
      Call();
      // Reached only when the call did not throw.
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidOperation& E) {
      EXPECT_EQ(E.Message(), "Invalid ImageList Index");
    }
  }
  // The index is checked before anything is edited, so the refused calls leave the list alone.
  EXPECT_EQ(L.GetCount(), 1);
  TBitmap Out;
  // Queries report a bad index by their result instead of raising.
  EXPECT_FALSE(L.GetBitmap(3, &Out));
  kt::Canvas Dst(4, 4, RGB(9, 9, 9));
  TCanvas C;
  C.SetHandle(Dst.dc());
  L.Draw(&C, 0, 0, 7);  // drawing a missing image draws nothing
  EXPECT_EQ(Dst.Count(RGB(9, 9, 9)), 16);
}

TEST(ImageList, DisabledImagesAreEmbossed) {
  TImageList L(4, 4);
  TBitmap B;
  // Dark blue on the right three columns, lime (transparent) on the left.
  L.AddMasked(Strip(B, {clNavy}), clLime);
  kt::Canvas Dst(8, 8, RGB(200, 100, 50));
  TCanvas C;
  C.SetHandle(Dst.dc());
  // The image's opaque columns 1 to 3 land at x = 2 to 4, y = 1 to 4 for the shadow and at x = 3
  // to 5, y = 2 to 5 for the highlight.
  L.Draw(&C, 1, 1, 0, false);
  const COLORREF Shadow = GetSysColor(COLOR_BTNSHADOW), Hi = GetSysColor(COLOR_BTNHIGHLIGHT);
  // The shape (columns 1..3 of the image) in the shadow colour at 1,1; its highlight
  // copy shows one pixel right and down where the shadow does not cover it.
  for (int Y = 1; Y < 5; ++Y)
    for (int X = 2; X < 5; ++X) EXPECT_EQ(Dst.At(X, Y), Shadow) << X << "," << Y;
  // 5,2 is just right of the shadow and 3,5 just below it, so the highlight remains visible at
  // both.
  EXPECT_EQ(Dst.At(5, 2), Hi);
  EXPECT_EQ(Dst.At(3, 5), Hi);
  EXPECT_EQ(Dst.At(1, 1), RGB(200, 100, 50));
  // Navy only decides which pixels belong to the shape; it is not drawn itself.
  EXPECT_EQ(Dst.Count(RGB(0, 0, 128)), 0);
}

TEST(ImageList, ChangingTheSizeEmptiesTheList) {
  TImageList L(4, 4);
  TBitmap B;
  L.AddMasked(Strip(B, {clRed, clBlue}), clLime);
  int Changes = 0;
  // Attached after the first add, so counting starts with the size change.
  L.OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  L.SetWidth(8);
  EXPECT_EQ(L.GetCount(), 0);
  EXPECT_EQ(Changes, 1);
  L.BeginUpdate();
  L.AddMasked(Strip(B, {clRed, clBlue}), clLime);  // one 8-wide image
  L.Clear();
  EXPECT_EQ(Changes, 1);
  // The add and the clear inside the update are reported as a single change.
  L.EndUpdate();
  EXPECT_EQ(Changes, 2);
}

TEST(ImageList, HandleCallsWorkOnTheComponentsList) {
  TImageList L(4, 4);
  TBitmap B;
  L.AddMasked(Strip(B, {clRed, clBlue}), clLime);
  int W = 0, H = 0;
  EXPECT_TRUE(ImageList_GetIconSize(L.GetHandle(), &W, &H));
  EXPECT_EQ(W, 4);
  EXPECT_EQ(ImageList_GetImageCount(L.GetHandle()), 2);
  kt::Canvas Dst(4, 4, RGB(0, 0, 0));
  // The background colour passed here fills the masked column, whatever colour the list itself
  // holds.
  EXPECT_TRUE(ImageList_DrawEx(L.GetHandle(), 0, Dst.dc(), 0, 0, 0, 0, RGB(255, 255, 255), CLR_NONE, ILD_NORMAL));
  EXPECT_EQ(Dst.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(Dst.At(1, 0), RGB(255, 0, 0));
  // Draws the mask alone: white where transparent, black where opaque.
  EXPECT_TRUE(ImageList_DrawEx(L.GetHandle(), 0, Dst.dc(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_MASK));
  EXPECT_EQ(Dst.At(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(Dst.At(1, 0), RGB(0, 0, 0));
  EXPECT_TRUE(ImageList_DrawEx(L.GetHandle(), 0, Dst.dc(), 0, 0, 0, 0, CLR_NONE, RGB(0, 0, 255), ILD_BLEND50));
  // Half red and half blue: 255 / 2 rounds down to 127 in both channels.
  EXPECT_EQ(Dst.At(1, 0), RGB(127, 0, 127));
  // The address of an int is not an image list, and the call must refuse it instead of reading it
  // as one.
  EXPECT_FALSE(ImageList_Draw(reinterpret_cast<HIMAGELIST>(&W), 0, Dst.dc(), 0, 0, ILD_NORMAL));
}

}  // namespace

namespace {

TEST(ImageList, ChangeLinksTellEveryListener) {
  // Held by pointer so that the test can destroy the list before its links.
  auto List = std::make_unique<TImageList>(4, 4);
  std::vector<std::string> Told;
  TChangeLink A, B;
  // A sender other than the list would show up as "A?" in the comparison.
  A.OnChange = TNotifyEvent([&](TObject* S) { Told.push_back(S == List.get() ? "A" : "A?"); });
  B.OnChange = TNotifyEvent([&](TObject*) { Told.push_back("B"); });
  List->OnChange = TNotifyEvent([&](TObject*) { Told.push_back("list"); });
  List->RegisterChanges(&A);
  List->RegisterChanges(&B);
  List->RegisterChanges(&A);  // once only
  EXPECT_EQ(List->ChangeLinkCount(), 2);
  EXPECT_EQ(A.GetSender(), List.get());
  TBitmap Bmp;
  Bmp.SetSize(4, 4);
  List->Add(&Bmp, nullptr);
  // The list's own OnChange comes first, then the links in registration order. A appears once
  // although it was registered twice.
  EXPECT_EQ(Told, (std::vector<std::string>{"list", "A", "B"}));

  Told.clear();
  {
    // If its destructor did not unregister it, the later change would reach a dead link.
    TChangeLink Gone;
    Gone.OnChange = TNotifyEvent([&](TObject*) { Told.push_back("gone"); });
    List->RegisterChanges(&Gone);
  }  // a freed link leaves the list
  List->UnRegisterChanges(&B);
  EXPECT_EQ(B.GetSender(), nullptr);
  List->BeginUpdate();
  List->Delete(0);
  List->Add(&Bmp, nullptr);
  EXPECT_TRUE(Told.empty()) << "changes wait for the end of an update";
  List->EndUpdate();
  // Two edits in the update give one round of calls, without B and the freed link.
  EXPECT_EQ(Told, (std::vector<std::string>{"list", "A"}));

  List.reset();
  EXPECT_EQ(A.GetSender(), nullptr) << "a list that goes first leaves its links without sender";
}

TEST(ImageList, AListenerMayLeaveWhileItIsTold) {
  TImageList List(4, 4);
  TChangeLink A, B;
  int BTold = 0;
  // A is told first and removes B while the walk still holds B in its copy, so B must be skipped.
  A.OnChange = TNotifyEvent([&](TObject*) { List.UnRegisterChanges(&B); });
  B.OnChange = TNotifyEvent([&](TObject*) { ++BTold; });
  List.RegisterChanges(&A);
  List.RegisterChanges(&B);
  List.Clear();
  // A second change makes A remove B again, which must do nothing since B is no longer registered.
  List.SetBkColor(clRed);
  EXPECT_EQ(BTold, 0);
  EXPECT_EQ(List.ChangeLinkCount(), 1);
}

}  // namespace

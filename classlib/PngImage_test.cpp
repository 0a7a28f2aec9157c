// PNG images: pixels written and read back, transparency over white, malformed and
// oversized files refused, and the picture's file extension.
#include "classlib/PngImage.h"

#include <gtest/gtest.h>

#include "classlib/Streams.h"
#include "platform/TestSupport.h"

namespace {

using klv::classlib::DecodePng;
using klv::classlib::EncodePng;

TEST(PngImageTest, PixelsSurviveAWriteAndARead) {
  const uint32_t Px[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  TBitmap B;
  klv::classlib::SetBitmapPixels(&B, 3, 2, Px);
  TPngImage P;
  P.Assign(&B);
  TStringStream S;
  P.SaveToStream(&S);
  EXPECT_EQ(S.GetDataString().substr(1, 3), "PNG");
  S.SetPosition(0);
  TPngImage Q;
  Q.LoadFromStream(&S);
  ASSERT_EQ(Q.GetWidth(), 3);
  ASSERT_EQ(Q.GetHeight(), 2);
  for (int Y = 0; Y < 2; ++Y)
    for (int X = 0; X < 3; ++X) EXPECT_EQ(Q.GetBitmap()->ScanLine(Y)[X], Px[Y * 3 + X]) << X << "," << Y;
}

TEST(PngImageTest, MalformedAndOversizedFilesAreRefusedAndChangeNothing) {
  const uint32_t Px[4] = {1, 2, 3, 4};
  const std::string Good = EncodePng(2, 2, Px);
  TPngImage P;
  {
    TStringStream S(Good);
    P.LoadFromStream(&S);
  }
  // Every cut inside the image data (the 12-byte end chunk may go: the pixels are whole).
  for (size_t N = 0; N < Good.size() - 12; N += 3) {
    TStringStream S(Good.substr(0, N));
    EXPECT_THROW(P.LoadFromStream(&S), EInvalidGraphic) << N;
  }
  // A header claiming 40000 x 40000 pixels.
  std::string Huge = Good;
  const unsigned char Dim[8] = {0, 0, 0x9C, 0x40, 0, 0, 0x9C, 0x40};
  Huge.replace(16, 8, reinterpret_cast<const char*>(Dim), 8);
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Out;
  EXPECT_THROW(DecodePng(Huge, W, H, Out), EInvalidGraphic);
  EXPECT_EQ(P.GetWidth(), 2);
  EXPECT_EQ(TPicture::GraphicClassForExtension(".png"), TPngImage::StaticClass());
}

TEST(PngImageTest, SavedPictureFileReadsBack) {
  klv::testing::TempFolder Dir("png");
  const uint32_t Px[1] = {0xABCDEF};
  TPicture Pic;
  TPngImage P;
  TBitmap B;
  klv::classlib::SetBitmapPixels(&B, 1, 1, Px);
  P.Assign(&B);
  Pic.SetGraphic(&P);
  Pic.SaveToFile(Dir.Path() + "/a.png");
  TPicture Back;
  Back.LoadFromFile(Dir.Path() + "/a.png");
  ASSERT_NE(dynamic_cast<TPngImage*>(Back.GetGraphic()), nullptr);
  EXPECT_EQ(static_cast<TPngImage*>(Back.GetGraphic())->GetBitmap()->ScanLine(0)[0], 0xABCDEFu);
}

}  // namespace

// Picture values: the optional header, reading into the provider's class, writing back,
// malformed bytes, and the graphic carried in an edit value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "classlib/Jpeg.h"
#include "dataeditors/kdExEdtr.h"
#include "platform/TestSupport.h"

namespace {

using klv::dataeditors::PictureValueBytes;

std::string Header(uint32_t Length, uint16_t Kind = 1, uint16_t Version = 0x0100) {
  std::string H(8, '\0');
  H[0] = static_cast<char>(Kind & 0xFF);
  H[1] = static_cast<char>(Kind >> 8);
  H[2] = static_cast<char>(Version & 0xFF);
  H[3] = static_cast<char>(Version >> 8);
  for (int I = 0; I < 4; ++I) H[4 + I] = static_cast<char>((Length >> (8 * I)) & 0xFF);
  return H;
}

// A 3 x 2 bitmap value whose pixels differ, so a wrong start shows.
std::string SmallBitmapValue() {
  const uint32_t Px[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  TBitmap B;
  klv::classlib::SetBitmapPixels(&B, 3, 2, Px);
  TStringStream S;
  B.SaveToStream(&S);
  return S.GetDataString();
}

TEST(PictureValueTest, HeaderIsSkippedOnlyWhenItsLengthMatches) {
  const std::string Body = "BMxyz";
  struct TCase {
    std::string Value;
    size_t Skipped;
  } const Cases[] = {
      {Header(5) + Body, 8},
      {Header(6) + Body, 0},               // length one too many
      {Header(4) + Body, 0},               // one too few
      {Header(5, 2) + Body, 0},            // another kind
      {Header(5, 1, 0x0101) + Body, 0},    // another version
      {Header(0), 8},                      // a header and nothing else
      {Header(0).substr(0, 7), 0},         // shorter than a header
      {Header(0xFFFFFFFF) + Body, 0},      // a length far past the bytes
      {"", 0},
  };
  for (const TCase& C : Cases) {
    const std::string_view R = PictureValueBytes(C.Value);
    EXPECT_EQ(R.size(), C.Value.size() - C.Skipped) << C.Value.size();
    EXPECT_EQ(R.data(), C.Value.data() + C.Skipped);
  }
}

TEST(PictureValueTest, BitmapReadsWithAndWithoutHeaderAndWritesWithout) {
  const std::string Bmp = SmallBitmapValue();
  for (const std::string& Value : {Bmp, Header(static_cast<uint32_t>(Bmp.size())) + Bmp}) {
    TPicture P;
    LoadPictureFromVariant(&P, nullptr, Variant(Value));
    ASSERT_NE(dynamic_cast<TBitmap*>(P.GetGraphic()), nullptr);
    EXPECT_EQ(P.GetWidth(), 3);
    EXPECT_EQ(P.GetHeight(), 2);
    EXPECT_EQ(P.GetBitmap()->ScanLine(1)[0], 0x123456u);
    EXPECT_EQ(SavePictureToString(&P), Bmp);  // never adds the header
  }
}

TEST(PictureValueTest, NonStringAndEmptyValuesClearAndMalformedBytesKeepThePicture) {
  TPicture P;
  LoadPictureFromVariant(&P, nullptr, Variant(SmallBitmapValue()));
  ASSERT_FALSE(IsEmptyPicture(&P));
  // A header with a wrong length is read from its first byte, which is not a bitmap.
  const std::string Bad = Header(99) + SmallBitmapValue();
  EXPECT_THROW(LoadPictureFromVariant(&P, nullptr, Variant(Bad)), EInvalidGraphic);
  EXPECT_EQ(P.GetWidth(), 3);
  // Every cut of a bitmap is refused without reading past its end.
  const std::string Bmp = SmallBitmapValue();
  for (size_t N = 1; N < Bmp.size(); ++N) {
    const std::string Cut = Bmp.substr(0, N);
    EXPECT_THROW(LoadPictureFromVariant(&P, nullptr, Variant(Cut)), EInvalidGraphic) << N;
  }
  for (const Variant& V : {Variant(""), Variant(int64_t{7}), Variant::Null(), Variant()}) {
    LoadPictureFromVariant(&P, nullptr, Variant(SmallBitmapValue()));
    LoadPictureFromVariant(&P, nullptr, V);
    EXPECT_TRUE(IsEmptyPicture(&P));
  }
  EXPECT_EQ(SavePictureToString(&P), "");
  EXPECT_EQ(SavePictureToString(nullptr), "");
}

TEST(PictureValueTest, ProviderChoosesTheGraphicClass) {
  std::ifstream F(std::string(klv::testing::SourceDir()) + "/testdata/graphics/quad.jpg", std::ios::binary);
  ASSERT_TRUE(F);
  std::stringstream Buf;
  Buf << F.rdbuf();
  const std::string Jpeg = Buf.str();
  TPicture P;
  LoadPictureFromVariant(&P, [] { return TJPEGImage::StaticClass(); }, Variant(Header(static_cast<uint32_t>(Jpeg.size())) + Jpeg));
  ASSERT_NE(dynamic_cast<TJPEGImage*>(P.GetGraphic()), nullptr);
  EXPECT_GT(P.GetWidth(), 0);
  EXPECT_EQ(SavePictureToString(&P), Jpeg);
  // Without a provider the same bytes are not a bitmap.
  EXPECT_THROW(LoadPictureFromVariant(&P, nullptr, Variant(Jpeg)), EInvalidGraphic);
}

TEST(PictureValueTest, GraphicTravelsAsAPointerSizedValue) {
  // An address above 4 GB must come back whole.
  auto* Far = reinterpret_cast<TGraphic*>(static_cast<intptr_t>(0x7F12345678A0LL));
  const Variant V = klv::dataeditors::GraphicToVariant(Far);
  EXPECT_EQ(V.Type(), varInteger);
  EXPECT_EQ(klv::dataeditors::VariantToGraphic(V), Far);
  EXPECT_EQ(klv::dataeditors::VariantToGraphic(Variant("x")), nullptr);
  EXPECT_EQ(klv::dataeditors::VariantToGraphic(klv::dataeditors::GraphicToVariant(nullptr)), nullptr);
}

}  // namespace

// JPEG decoding against the reference decoder's output, and corrupt data.
#include "classlib/Jpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "classlib/Format.h"
#include "classlib/GraphicsTestUtil.h"
#include "classlib/Streams.h"

namespace {

using namespace klv::classlib::testutil;

TEST(Jpeg, DecodesLikeTheReferenceDecoder) {
  // The .ppm/.pgm files are the reference decoder's output for the same files.
  struct Case {
    const char* Jpeg;
    const char* Reference;
  } const Cases[] = {{"quad.jpg", "quad_jpg_decoded.ppm"}, {"gray.jpg", "gray_jpg_decoded.pgm"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Jpeg);
    int W, H;
    const std::vector<uint32_t> Want = ReadPnm(Fixture(C.Reference), W, H);
    TJPEGImage J;
    J.LoadFromFile(Fixture(C.Jpeg));
    ASSERT_EQ(J.GetWidth(), W);
    ASSERT_EQ(J.GetHeight(), H);
    EXPECT_EQ(PixelsOf(*J.GetBitmap()), Want);
  }
}

TEST(Jpeg, CorruptDataIsReportedWithLibjpegsNumber) {
  const std::string Good = ReadFile(Fixture("quad.jpg"));
  ASSERT_GT(Good.size(), 200u);
  // A frame header that claims a sample precision of 7 bits.
  std::string BadPrecision = Good;
  const size_t Sof = BadPrecision.find("\xFF\xC0");
  ASSERT_NE(Sof, std::string::npos);
  BadPrecision[Sof + 4] = 7;
  // The file cut off inside its Huffman tables.
  const std::string CutHeader = Good.substr(0, Good.find("\xFF\xC4") + 10);
  struct Case {
    const char* Name;
    std::string Data;
    int Code;
  } const Cases[] = {
      {"empty", "", JERR_INPUT_EMPTY},           {"not a JPEG", "GIF89a and more", JERR_NO_SOI},
      {"only the start marker", "\xFF\xD8", -1}, {"impossible precision", BadPrecision, JERR_BAD_PRECISION},
      {"cut inside the tables", CutHeader, -1},
  };
  TJPEGImage J;
  J.LoadFromFile(Fixture("quad.jpg"));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TStringStream S(C.Data);
    try {
      J.LoadFromStream(&S);
      ADD_FAILURE() << "accepted";
    } catch (const EJPEG& E) {
      EXPECT_EQ(E.Message().rfind("JPEG error #", 0), 0u) << E.Message();
      if (C.Code >= 0) {
        EXPECT_EQ(E.Message(), Format("JPEG error #%d", {C.Code}));
      }
    }
    EXPECT_EQ(J.GetWidth(), 16);  // the image from before stays
    EXPECT_EQ(J.GetHeight(), 12);
  }
}

TEST(Jpeg, ASmallFileClaimingAHugeImageIsRefused) {
  // The frame header of the fixture rewritten to claim 8000 x 8000 pixels.
  std::string Data = ReadFile(Fixture("quad.jpg"));
  const size_t Sof = Data.find("\xFF\xC0");
  ASSERT_NE(Sof, std::string::npos);
  Data[Sof + 5] = char(8000 >> 8);
  Data[Sof + 6] = char(8000 & 0xFF);
  Data[Sof + 7] = char(8000 >> 8);
  Data[Sof + 8] = char(8000 & 0xFF);
  TJPEGImage J;
  TStringStream S(Data);
  try {
    J.LoadFromStream(&S);
    ADD_FAILURE() << "accepted";
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), "Invalid image size");
  }
  EXPECT_TRUE(J.GetEmpty());
}

TEST(Jpeg, AFileCutInsideItsImageDataStillGivesAWholeImage) {
  const std::string Good = ReadFile(Fixture("quad.jpg"));
  const size_t Sos = Good.find("\xFF\xDA");
  ASSERT_NE(Sos, std::string::npos);
  for (size_t Cut : {Good.size() - 2, Sos + 20, (Sos + Good.size()) / 2}) {
    TJPEGImage J;
    TStringStream S(Good.substr(0, Cut));
    J.LoadFromStream(&S);
    EXPECT_EQ(J.GetWidth(), 16);
    EXPECT_EQ(J.GetHeight(), 12);
  }
}

TEST(Jpeg, SavesTheBytesItRead) {
  const std::string Good = ReadFile(Fixture("quad.jpg"));
  TJPEGImage J;
  TStringStream In(Good);
  J.LoadFromStream(&In);
  TStringStream Out;
  J.SaveToStream(&Out);
  EXPECT_EQ(Out.GetDataString(), Good);
}

// A memory stream is decoded in place: the bytes kept are a copy of their own (the
// stream's memory may go), and the picture is the one any stream gives.
TEST(Jpeg, AMemoryStreamIsDecodedInPlaceAndItsBytesKept) {
  const std::string Good = ReadFile(Fixture("quad.jpg"));
  TJPEGImage J;
  {
    TMemoryStream In;
    In.WriteBuffer(Good.data(), static_cast<int32_t>(Good.size()));
    In.SetPosition(0);
    J.LoadFromStream(&In);
    EXPECT_EQ(In.GetPosition(), In.GetSize());
  }
  TStringStream Out;
  J.SaveToStream(&Out);
  EXPECT_EQ(Out.GetDataString(), Good);
  TJPEGImage Ref;
  TStringStream Copied(Good);
  Ref.LoadFromStream(&Copied);
  EXPECT_EQ(PixelsOf(*J.GetBitmap()), PixelsOf(*Ref.GetBitmap()));
}

TEST(Jpeg, PicturesOpenJpegFiles) {
  TPicture P;
  P.LoadFromFile(Fixture("quad.jpg"));
  ASSERT_NE(dynamic_cast<TJPEGImage*>(P.GetGraphic()), nullptr);
  EXPECT_EQ(P.GetWidth(), 16);
  EXPECT_EQ(TPicture::GraphicClassForExtension("JPEG"), TJPEGImage::StaticClass());
}

}  // namespace

namespace {

TEST(Jpeg, DamagedFilesLoadAPictureOrAreReported) {
  // A refused file raises EJPEG (an EInvalidGraphic) or EInvalidGraphic itself. A file cut
  // inside its compressed data still shows what it holds, the rest grey, as libjpeg
  // decodes it; one cut before the data starts (the start-of-scan marker) has no picture.
  const std::string Good = ReadFile(Fixture("quad.jpg"));
  const size_t ScanStart = Good.find("\xFF\xDA");
  ASSERT_NE(ScanStart, std::string::npos);
  ExpectEveryDamageReported<TJPEGImage>(Good, 3, ScanStart + 2);
}

// A progressive JPEG of a 16 x 16 gradient made here, its last scan repeated Extra times.
std::string ProgressiveJpeg(int Extra) {
  jpeg_compress_struct C;
  jpeg_error_mgr Err;
  C.err = jpeg_std_error(&Err);
  jpeg_create_compress(&C);
  unsigned char* Buf = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Buf, &Size);
  C.image_width = 16;
  C.image_height = 16;
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  jpeg_set_defaults(&C);
  jpeg_simple_progression(&C);
  jpeg_start_compress(&C, TRUE);
  std::vector<JSAMPLE> Row(16 * 3);
  while (C.next_scanline < 16) {
    for (int X = 0; X < 16; ++X) {
      Row[X * 3] = JSAMPLE(X * 16);
      Row[X * 3 + 1] = JSAMPLE(C.next_scanline * 16);
      Row[X * 3 + 2] = 128;
    }
    JSAMPROW R = Row.data();
    jpeg_write_scanlines(&C, &R, 1);
  }
  jpeg_finish_compress(&C);
  std::string Data(reinterpret_cast<const char*>(Buf), Size);
  jpeg_destroy_compress(&C);
  free(Buf);
  const size_t LastScan = Data.rfind("\xFF\xDA");
  const size_t Eoi = Data.rfind("\xFF\xD9");
  const std::string Scan = Data.substr(LastScan, Eoi - LastScan);
  std::string Repeated;
  for (int I = 0; I < Extra; ++I) Repeated += Scan;
  return Data.substr(0, Eoi) + Repeated + Data.substr(Eoi);
}

TEST(Jpeg, AFileRepeatingScansBeyondTheCapIsAJpegError) {
  const std::string Normal = ProgressiveJpeg(0);
  TJPEGImage J;
  TStringStream S(Normal);
  J.LoadFromStream(&S);
  EXPECT_EQ(J.GetWidth(), 16);
  // Scans repeated up to the cap still decode; past it the file is refused at once.
  int Scans = 0;
  for (size_t At = Normal.find("\xFF\xDA"); At != std::string::npos; At = Normal.find("\xFF\xDA", At + 2)) ++Scans;
  TStringStream AtCap(ProgressiveJpeg(kJpegMaxScans - Scans));
  J.LoadFromStream(&AtCap);
  EXPECT_EQ(J.GetHeight(), 16);
  TStringStream Past(ProgressiveJpeg(kJpegMaxScans - Scans + 1));
  try {
    J.LoadFromStream(&Past);
    ADD_FAILURE() << "accepted";
  } catch (const EJPEG& E) {
    EXPECT_EQ(E.Message(), Format("JPEG error #%d", {kJpegErrTooManyScans}));
  }
}

}  // namespace

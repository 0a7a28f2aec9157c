// Bitmaps (BMP reading and writing, transparency, sizes), icons and pictures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/Graphics.h"
#include "classlib/Streams.h"
#include "classlib/GraphicsTestUtil.h"
#include "platform/gdi_test_util.h"

namespace kt = klv::platform::testing;

namespace {

using namespace klv::classlib::testutil;

// Checks the bitmap, icon and picture classes against files assembled byte by byte, fixture files
// and colours read back from a drawing surface. Put16 and Put32 append little-endian fields,
// MakeBmp turns a BmpSpec into a complete file, and Load passes such a string to a bitmap through
// a string stream. The malformed-input tests expect EInvalidGraphic, and several also check that
// the object still holds what it held before. The last test loads in a forked child under an
// address-space limit and gets the outcome back through a pipe, so the limit does not touch the
// test process.
void Put16(std::string& S, uint32_t V) {
  S.push_back(char(V & 0xFF));
  S.push_back(char((V >> 8) & 0xFF));
}
// Writes the low half first, which keeps the whole value little-endian: 0x12345678 becomes 78 56
// 34 12.
void Put32(std::string& S, uint32_t V) {
  Put16(S, V & 0xFFFF);
  Put16(S, V >> 16);
}

// A BMP file: 40-byte header, the colour table (0x00RRGGBB), optional masks and the
// given pixel bytes.
struct BmpSpec {
  // A negative H goes into the header as its two's complement bits and means that the rows are
  // stored top-down.
  int32_t W = 0, H = 0;
  int Bpp = 24;
  uint32_t Compression = BI_RGB;
  std::vector<uint32_t> Palette;
  std::vector<uint32_t> Masks;
  // Copied into the file as it stands, so the caller supplies the padding of each row to a
  // multiple of four bytes, or the finished RLE codes.
  std::string Bits;
  uint32_t ClrUsed = 0xFFFFFFFF;  // default: the palette's size
};
// Info holds the 40-byte header plus masks and colour table, so the pixel offset is 14 +
// Info.size(). With no masks or table that is 54; with three masks it is 66. Masks must come
// before the colour table, because BMP readers look for them directly after the header. Nothing is
// validated here, which lets tests describe contradictory files.
std::string MakeBmp(const BmpSpec& B) {
  std::string Info;
  Put32(Info, 40);
  Put32(Info, uint32_t(B.W));
  Put32(Info, uint32_t(B.H));
  Put16(Info, 1);
  Put16(Info, uint32_t(B.Bpp));
  Put32(Info, B.Compression);
  Put32(Info, uint32_t(B.Bits.size()));
  Put32(Info, 0);
  Put32(Info, 0);
  // 0xFFFFFFFF marks the field as not set by the caller; an empty palette then writes 0.
  Put32(Info, B.ClrUsed == 0xFFFFFFFF ? uint32_t(B.Palette.size()) : B.ClrUsed);
  Put32(Info, 0);
  for (uint32_t M : B.Masks) Put32(Info, M);
  for (uint32_t P : B.Palette) Put32(Info, P);
  std::string F = "BM";
  Put32(F, uint32_t(14 + Info.size() + B.Bits.size()));
  Put32(F, 0);
  Put32(F, uint32_t(14 + Info.size()));
  return F + Info + B.Bits;
}

void Load(TBitmap& B, const std::string& Data) {
  TStringStream S(Data);
  B.LoadFromStream(&S);
}

// ---------------------------------------------------------------------------------------
// Reading.
TEST(BitmapRead, FilesWrittenByAnotherToolMatchTheirReference) {
  struct Case {
    const char* Bmp;
    const char* Reference;
    TPixelFormat Format;
  } const Cases[] = {
      {"quad24.bmp", "quad_jpg_decoded.ppm", pf24bit},
      {"quad24_os2.bmp", "quad_jpg_decoded.ppm", pf24bit},  // 12-byte core header
      {"quad8_pal.bmp", "quad8_pal.ppm", pf8bit},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Bmp);
    // Filled in by ReadPnm, so the expected size comes from the reference image and not from the
    // bitmap under test.
    int W, H;
    const std::vector<uint32_t> Ref = ReadPnm(Fixture(C.Reference), W, H);
    TBitmap B;
    B.LoadFromFile(Fixture(C.Bmp));
    // The sizes are fatal checks because a comparison of pixels says little once the dimensions
    // differ.
    ASSERT_EQ(B.GetWidth(), W);
    ASSERT_EQ(B.GetHeight(), H);
    EXPECT_EQ(PixelsOf(B), Ref);
    EXPECT_EQ(B.GetPixelFormat(), C.Format);
  }
}

TEST(BitmapRead, EveryDepthAndLayout) {
  // 3 x 2 images; rows are bottom-up unless the height is negative.
  const uint32_t K = 0x000000, Wh = 0xFFFFFF, R = 0xFF0000, G = 0x00FF00, Bl = 0x0000FF;
  struct Case {
    const char* Name;
    BmpSpec Spec;
    std::vector<uint32_t> Want;  // top-down
    TPixelFormat Format;
  };
  // The explicit lengths keep the zero bytes, which would otherwise end the literal. 0xA0 is
  // binary 1010 0000, so its first three pixels are 1 0 1; 0x40 gives 0 1 0. Each row takes one
  // byte and three bytes of padding.
  const std::string Rows1 = std::string("\xA0\0\0\0", 4) + std::string("\x40\0\0\0", 4);  // 101 / 010
  // Want lists the top row first while most of the pixel strings start with the bottom row, so the
  // two halves appear swapped. In the 4-bit case the bytes 12 30 are indices 1, 2, 3 of the bottom
  // row, and 32 10 are 3, 2, 1 of the top row. In the RLE4 case the upper row encodes only two
  // pixels before the end code, and the third is expected to be colour 0.
  const Case Cases[] = {
      {"1 bit", {3, 2, 1, BI_RGB, {K, Wh}, {}, Rows1}, {K, Wh, K, Wh, K, Wh}, pf1bit},
      {"4 bit",
       {3, 2, 4, BI_RGB, {K, R, G, Bl}, {}, std::string("\x12\x30\0\0\x32\x10\0\0", 8)},
       {Bl, G, R, R, G, Bl},
       pf4bit},
      {"8 bit, top-down",
       {3, -2, 8, BI_RGB, {K, R, G, Bl}, {}, std::string("\x01\x02\x03\0\x03\x02\x01\0", 8)},
       {R, G, Bl, Bl, G, R},
       pf8bit},
      {"8 bit, short colour table reads black past it",
       {3, 2, 8, BI_RGB, {R, G}, {}, std::string("\x00\x01\x07\0\x01\x00\x09\0", 8)},
       {G, R, K, R, G, K},
       pf8bit},
      {"16 bit 5-5-5",
       {3, 2, 16, BI_RGB, {}, {}, std::string("\x00\x7C\xE0\x03\x1F\x00\0\0\xFF\x7F\x00\x00\x00\x7C\0\0", 16)},
       {Wh, K, R, R, G, Bl},
       pf16bit},
      {"16 bit 5-6-5 fields",
       {3,
        2,
        16,
        BI_BITFIELDS,
        {},
        {0xF800, 0x07E0, 0x001F},
        std::string("\x00\xF8\xE0\x07\x1F\x00\0\0\x00\xF8\x00\xF8\x00\xF8\0\0", 16)},
       {R, R, R, R, G, Bl},
       pf16bit},
      {"24 bit",
       {3,
        2,
        24,
        BI_RGB,
        {},
        {},
        std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\0\0\0"
                    "\x10\x20\x30\x40\x50\x60\x70\x80\x90\0\0\0",
                    24)},
       {0x302010, 0x605040, 0x908070, R, G, Bl},
       pf24bit},
      {"32 bit",
       {3,
        2,
        32,
        BI_RGB,
        {},
        {},
        std::string("\x01\x02\x03\xFF\x04\x05\x06\xFF\x07\x08\x09\xFF"
                    "\x0A\x0B\x0C\x00\x0D\x0E\x0F\x00\x10\x11\x12\x00",
                    24)},
       {0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807},
       pf32bit},
      {"RLE8 with a run and a literal",
       {3, 2, 8, BI_RLE8, {K, R, G, Bl}, {}, std::string("\x03\x01\x00\x00\x00\x03\x02\x03\x01\x00\x00\x01", 12)},
       {G, Bl, R, R, R, R},
       pf8bit},
      {"RLE4",
       {3, 2, 4, BI_RLE4, {K, R, G, Bl}, {}, std::string("\x03\x12\x00\x00\x02\x33\x00\x01", 8)},
       {Bl, Bl, K, R, G, R},
       pf4bit},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitmap B;
    Load(B, MakeBmp(C.Spec));
    ASSERT_EQ(B.GetWidth(), 3);
    ASSERT_EQ(B.GetHeight(), 2);
    EXPECT_EQ(PixelsOf(B), C.Want);
    EXPECT_EQ(B.GetPixelFormat(), C.Format);
  }
}

TEST(BitmapRead, MalformedFilesAreReportedAndChangeNothing) {
  // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need exactly the 16 bytes given. Each
  // patched case therefore differs from a valid file in just one field.
  BmpSpec Good{2, 2, 24, BI_RGB, {}, {}, std::string(16, '\x7F')};
  // Overwrites Bytes bytes, low byte first, in a fresh copy of the valid file. Offsets count from
  // the start of the file: 10 is the pixel offset, 14 the header size, 18 the width, 22 the
  // height, 26 the planes, 28 the bits per pixel and 30 the compression.
  auto Patched = [&](size_t Offset, uint32_t Value, int Bytes) {
    std::string S = MakeBmp(Good);
    for (int i = 0; i < Bytes; ++i) S[Offset + i] = char((Value >> (8 * i)) & 0xFF);
    return S;
  };
  const std::string GoodFile = MakeBmp(Good);
  struct Case {
    const char* Name;
    std::string Data;
  } const Cases[] = {
      {"empty", ""},
      {"magic only", "BM"},
      {"not a bitmap", "GIF89a............................................"},
      {"unknown header size", Patched(14, 20, 4)},
      {"zero width", Patched(18, 0, 4)},
      {"zero height", Patched(22, 0, 4)},
      {"negative width", Patched(18, uint32_t(-5), 4)},
      {"huge image", Patched(18, 100000, 4)},
      {"bits per pixel 7", Patched(28, 7, 2)},
      {"two planes", Patched(26, 2, 2)},
      {"unknown compression", Patched(30, 9, 4)},
      {"RLE8 with 24 bits", Patched(30, BI_RLE8, 4)},
      {"pixel data cut short", GoodFile.substr(0, GoodFile.size() - 3)},
      {"bits offset past the end", Patched(10, 5000, 4)},
      {"colour table larger than the depth allows",
       MakeBmp({2, 2, 1, BI_RGB, {0, 0xFFFFFF, 0x123456}, {}, std::string(8, '\0')})},
      {"top-down RLE", MakeBmp({2, -2, 8, BI_RLE8, {0, 0xFF}, {}, std::string("\x02\x01\x00\x01", 4)})},
      {"RLE without an end", MakeBmp({2, 2, 8, BI_RLE8, {0, 0xFF}, {}, std::string("\x02\x01\x00\x00", 4)})},
      {"RLE literal past the end", MakeBmp({2, 2, 8, BI_RLE8, {0, 0xFF}, {}, std::string("\x00\x09\x01", 3)})},
      {"RLE far larger than its data",
       MakeBmp({8000, 8000, 8, BI_RLE8, {0, 0xFF}, {}, std::string("\x02\x01\x00\x01", 4)})},
  };
  // One bitmap serves all the cases and is never reset, so a failed load that altered it would
  // also show up in the cases after it. The size and the red pixel are the state to be preserved.
  TBitmap B;
  B.SetSize(4, 3);
  B.GetCanvas()->SetPixel(1, 1, clRed);
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Written as try and catch because the message is checked as well as the type; an exception of
    // another type leaves the test body and fails the test.
    try {
      Load(B, C.Data);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& E) {
      EXPECT_EQ(E.Message(), "Bitmap image is not valid");
    }
    EXPECT_EQ(B.GetWidth(), 4);
    EXPECT_EQ(B.GetHeight(), 3);
    EXPECT_EQ(B.GetCanvas()->GetPixel(1, 1), clRed);
  }
}

// A memory stream is read in place from its position: the same picture as through any
// other stream, the position left at the end, and a damaged file still changes nothing.
TEST(BitmapRead, AMemoryStreamIsReadInPlaceFromItsPosition) {
  // Puts 12 bytes in front of the picture, so offsets inside the file must be counted from the
  // starting position: a pixel offset of 54 lies at stream position 66.
  const std::string Prefix = "value header";
  struct Case {
    const char* Name;
    std::string Data;
    bool Valid;
  } const Cases[] = {
      {"24-bit",
       MakeBmp(
           {3, 2, 24, BI_RGB, {}, {}, std::string("\1\2\3\4\5\6\7\10\11\0\0\0\12\13\14\15\16\17\20\21\22\0\0\0", 24)}),
       true},
      {"32-bit top-down",
       MakeBmp({2, -2, 32, BI_RGB, {}, {}, std::string("\1\2\3\377\4\5\6\0\7\10\11\1\12\13\14\0", 16)}), true},
      {"RLE8", MakeBmp({4, 2, 8, BI_RLE8, {0, 0xFF00FF}, {}, std::string("\x02\x01\x00\x00\x03\x01\x00\x01", 8)}),
       true},
      {"cut short", MakeBmp({3, 2, 24, BI_RGB, {}, {}, std::string(10, '\x7F')}), false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMemoryStream M;
    const std::string All = Prefix + C.Data;
    M.WriteBuffer(All.data(), static_cast<int32_t>(All.size()));
    // Writing leaves the position at the end, so it is moved back to the first byte of the picture
    // before loading.
    M.SetPosition(static_cast<int64_t>(Prefix.size()));
    TBitmap InPlace;
    // Gives the target a known state, one white pixel, that the damaged case must leave alone.
    InPlace.SetSize(1, 1);
    if (!C.Valid) {
      EXPECT_THROW(InPlace.LoadFromStream(&M), EInvalidGraphic);
      EXPECT_EQ(InPlace.GetWidth(), 1);
      EXPECT_EQ(PixelsOf(InPlace), std::vector<uint32_t>{0xFFFFFF});
      continue;
    }
    InPlace.LoadFromStream(&M);
    EXPECT_EQ(M.GetPosition(), M.GetSize());
    TBitmap Copied;
    // The reference result comes from the same bytes without the prefix, read through a string
    // stream.
    Load(Copied, C.Data);
    EXPECT_EQ(InPlace.GetWidth(), Copied.GetWidth());
    EXPECT_EQ(PixelsOf(InPlace), PixelsOf(Copied));
    EXPECT_EQ(InPlace.GetPixelFormat(), Copied.GetPixelFormat());
  }
}

// ---------------------------------------------------------------------------------------
// Writing.
TEST(BitmapWrite, EveryFormatReadsBackAsWritten) {
  struct Case {
    TPixelFormat Format;
    int Bpp;
    std::vector<uint32_t> Colours;  // colours the format holds exactly
  } const Cases[] = {
      {pf1bit, 1, {0x000000, 0xFFFFFF}},
      {pf4bit, 4, {0x000000, 0x800000, 0x00FF00, 0xC0C0C0, 0xFFFFFF, 0x808000}},
      {pf8bit, 8, {0x000000, 0x3366CC, 0xFF9900, 0xC0C0C0, 0x121212, 0xFFFFFF}},
      {pf15bit, 16, {0x000000, 0xFFFFFF, 0xFF0000, 0x08FF00}},
      {pf16bit, 16, {0x000000, 0xFFFFFF, 0x00FF00, 0x0804FF}},
      {pf24bit, 24, {0x123456, 0xFEDCBA, 0x010203}},
      {pf32bit, 32, {0x123456, 0xFEDCBA, 0x010203}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Bpp);
    // 5 x 3: widths whose rows need padding in every depth.
    TBitmap A;
    A.SetSize(5, 3);
    // Maps the running index to row i / 5 and column i % 5, so pixel 7 is row 1, column 2.
    // ScanLine takes 0x00RRGGBB values here, and the pixels are set before the format is chosen.
    for (int32_t i = 0; i < 15; ++i) A.ScanLine(i / 5)[i % 5] = C.Colours[size_t(i) % C.Colours.size()];
    A.SetPixelFormat(C.Format);
    const std::vector<uint32_t> Want = PixelsOf(A);
    // Checks that choosing the format left these colours unchanged. Without this, a loss in
    // SetPixelFormat would go unnoticed, since the round trip below compares only with Want.
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(Want[i], C.Colours[i % C.Colours.size()]) << i;
    TStringStream S;
    A.SaveToStream(&S);
    const std::string Data = S.GetDataString();
    // Guards the index below and requires data beyond the 14-byte file header and the 40-byte info
    // header.
    ASSERT_GT(Data.size(), 54u);
    // Byte 28 is the low byte of the bits-per-pixel field. The pf15bit case expects 16 here, as
    // its pixels occupy 16 bits each.
    EXPECT_EQ(uint8_t(Data[28]), C.Bpp);
    TBitmap B;
    Load(B, Data);
    EXPECT_EQ(PixelsOf(B), Want);
  }
}

// The file built in a string (how a picture value is saved) is what the stream gets,
// added after what the string held.
TEST(BitmapWrite, AppendBitmapFileWritesWhatSaveToStreamDoes) {
  for (TPixelFormat Format : {pf1bit, pf8bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(Format));
    TBitmap A;
    A.SetSize(5, 3);
    // The largest product, for i = 14, is 0x0E2A46, so it stays within the low 24 bits and the top
    // byte is 0xFF in every pixel. The colours need not survive the narrower formats, because both
    // outputs come from the same converted bitmap.
    for (int32_t i = 0; i < 15; ++i) A.ScanLine(i / 5)[i % 5] = 0x10305 * static_cast<uint32_t>(i) | 0xFF000000u;
    A.SetPixelFormat(Format);
    TStringStream S;
    A.SaveToStream(&S);
    std::string Out = "before";
    klv::classlib::AppendBitmapFile(&A, Out);
    EXPECT_EQ(Out, "before" + S.GetDataString());
  }
}

TEST(BitmapWrite, SaveToFileAndLoadFromFile) {
  const std::string Path = testing::TempDir() + "/klv_bitmap_roundtrip.bmp";
  TBitmap A;
  A.SetSize(7, 4);
  A.GetCanvas()->GetBrush()->SetColor(clTeal);
  A.GetCanvas()->FillRect(Rect(2, 1, 5, 3));
  A.SaveToFile(Path);
  TBitmap B;
  B.LoadFromFile(Path);
  EXPECT_EQ(PixelsOf(B), PixelsOf(A));
  std::remove(Path.c_str());
}

// ---------------------------------------------------------------------------------------
// Bitmap behaviour.
TEST(Bitmap, ResizingKeepsWhatStillFits) {
  TBitmap B;
  B.SetSize(3, 3);
  B.GetCanvas()->SetPixel(0, 0, clRed);
  B.GetCanvas()->SetPixel(2, 2, clBlue);
  // Cuts off row 2, and the blue pixel with it, while adding columns 3 and 4.
  B.SetSize(5, 2);
  EXPECT_EQ(B.GetCanvas()->GetPixel(0, 0), clRed);
  EXPECT_EQ(B.GetCanvas()->GetPixel(4, 1), clWhite);  // new area
  // Row 2 is new again and has to come back white, not with the old blue pixel.
  B.SetSize(3, 3);
  EXPECT_EQ(B.GetCanvas()->GetPixel(2, 2), clWhite);  // was cut off
  B.SetSize(0, 0);
  EXPECT_TRUE(B.GetEmpty());
  EXPECT_EQ(B.GetHandle(), nullptr);
}

TEST(Bitmap, TransparentDrawLeavesTheKeyColourOut) {
  TBitmap B;
  B.SetSize(4, 4);
  B.GetCanvas()->GetBrush()->SetColor(clLime);
  B.GetCanvas()->FillRect(Rect(0, 0, 4, 4));
  B.GetCanvas()->SetPixel(1, 1, clRed);
  // No colour has been set yet, so the key is taken from the bitmap itself.
  B.SetTransparent(true);
  EXPECT_EQ(B.GetTransparentColor(), clLime);  // the bottom-left pixel
  kt::Canvas Dst(10, 10, RGB(0, 0, 255));
  TCanvas C;
  C.SetHandle(Dst.dc());
  C.Draw(3, 3, &B);
  EXPECT_EQ(Dst.At(4, 4), RGB(255, 0, 0));
  EXPECT_EQ(Dst.At(3, 3), RGB(0, 0, 255));
  // 15 of the 16 source pixels are lime, so a draw that ignored the key would leave green on the
  // blue surface.
  EXPECT_EQ(Dst.Count(RGB(0, 255, 0)), 0);
  // A fixed transparent colour: now the red pixel is the one left out.
  B.SetTransparentColor(clRed);
  EXPECT_EQ(B.GetTransparentMode(), tmFixed);
  // This draw covers columns and rows 0 to 3. The first began at 3, so (1, 1) still has the
  // original blue when it is checked.
  C.Draw(0, 0, &B);
  EXPECT_EQ(Dst.At(1, 1), RGB(0, 0, 255));  // the background shows through
  EXPECT_EQ(Dst.At(0, 0), RGB(0, 255, 0));
}

TEST(Bitmap, MaskHandleMarksTheTransparentColour) {
  TBitmap B;
  B.SetSize(3, 1);
  B.ScanLine(0)[1] = 0x00FF00;
  B.SetTransparentColor(clLime);
  kt::Canvas Dst(3, 1, RGB(9, 9, 9));
  HDC M = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(M, B.MaskHandle());
  // Copying a monochrome bitmap to a colour surface turns 0 bits into the text colour and 1 bits
  // into the background colour, by default black and white. The white result at x = 1 therefore
  // means a set mask bit, which marks the transparent pixel.
  BitBlt(Dst.dc(), 0, 0, 3, 1, M, 0, 0, SRCCOPY);
  // The mask is deselected before the device context goes away, so that it does not stay selected
  // there.
  SelectObject(M, Old);
  DeleteDC(M);
  EXPECT_EQ(Dst.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(Dst.At(1, 0), RGB(255, 255, 255));
}

TEST(Bitmap, StretchDrawScales) {
  TBitmap B;
  B.SetSize(2, 1);
  B.ScanLine(0)[0] = 0xFF0000;
  B.ScanLine(0)[1] = 0x0000FF;
  kt::Canvas Dst(8, 4);
  TCanvas C;
  C.SetHandle(Dst.dc());
  C.StretchDraw(Rect(0, 0, 8, 4), &B);
  // Each source pixel becomes a 4 x 4 block. Together the two counts make up all 32 pixels of the
  // target, which leaves no room for blended colours at the border.
  EXPECT_EQ(Dst.Count(RGB(255, 0, 0)), 16);
  EXPECT_EQ(Dst.Count(RGB(0, 0, 255)), 16);
}

TEST(Bitmap, AssignCopiesPixelsAndSettings) {
  TBitmap A;
  A.SetSize(2, 2);
  A.GetCanvas()->SetPixel(1, 0, clPurple);
  A.SetPixelFormat(pf24bit);
  A.SetTransparentColor(clPurple);
  TBitmap B;
  B.Assign(&A);
  EXPECT_EQ(PixelsOf(B), PixelsOf(A));
  EXPECT_EQ(B.GetPixelFormat(), pf24bit);
  EXPECT_EQ(B.GetTransparentColor(), clPurple);
  A.GetCanvas()->SetPixel(0, 0, clRed);  // the copy is independent
  EXPECT_EQ(B.GetCanvas()->GetPixel(0, 0), clWhite);
}

// ---------------------------------------------------------------------------------------
// Icons.
TEST(Icon, SavesLoadsAndDrawsWithItsMask) {
  // An 8x8 icon: red square in the middle, the rest transparent.
  std::vector<uint32_t> Px(64, 0);
  // CreateBitmap expects monochrome rows padded to 16 bits, so each 8-pixel row takes two bytes
  // and the mask 16 in all. Set bits are transparent.
  std::vector<uint8_t> Mask(16 * 8 / 8, 0xFF);
  for (int Y = 2; Y < 6; ++Y)
    for (int X = 2; X < 6; ++X) {
      Px[size_t(Y * 8 + X)] = 0xFF0000;
      // Clears the bit for column X, the leftmost pixel being the highest bit. After columns 2 to
      // 5 the first byte of the row is 0xC3; the second byte is only padding.
      Mask[size_t(Y * 2)] = uint8_t(Mask[size_t(Y * 2)] & ~(0x80 >> X));
    }
  TBitmap Color;
  klv::classlib::SetBitmapPixels(&Color, 8, 8, Px.data());
  HBITMAP MaskBmp = CreateBitmap(8, 8, 1, 1, Mask.data());
  ICONINFO II{TRUE, 0, 0, MaskBmp, Color.GetHandle()};
  TIcon A;
  A.SetHandle(CreateIconIndirect(&II));
  // CreateIconIndirect copies both bitmaps, so the mask can be deleted at once, while the colour
  // bitmap still belongs to Color.
  DeleteObject(MaskBmp);
  ASSERT_EQ(A.GetWidth(), 8);
  TStringStream S;
  A.SaveToStream(&S);
  TIcon B;
  TStringStream In(S.GetDataString());
  B.LoadFromStream(&In);
  ASSERT_EQ(B.GetWidth(), 8);
  ASSERT_EQ(B.GetHeight(), 8);
  kt::Canvas Dst(12, 12, RGB(0, 0, 255));
  TCanvas C;
  C.SetHandle(Dst.dc());
  C.Draw(2, 2, &B);
  // The icon is drawn at (2, 2), so its pixel (3, 3) lies in the red square and its pixel (0, 0)
  // in the transparent border.
  EXPECT_EQ(Dst.At(2 + 3, 2 + 3), RGB(255, 0, 0));
  EXPECT_EQ(Dst.At(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(Dst.Count(RGB(255, 0, 0)), 16);
}

TEST(Icon, MalformedFilesAreReported) {
  std::string Dir;
  Put16(Dir, 0);
  Put16(Dir, 1);
  Put16(Dir, 1);
  // The first four bytes of a directory entry: width 32, height 32, then two zero bytes. Planes
  // and bits per pixel follow.
  std::string Entry = std::string("\x20\x20\0\0", 4);
  Put16(Entry, 1);
  Put16(Entry, 32);
  const std::string Head = Dir + Entry;
  // Completes the 16-byte entry with size and offset and appends the image. The image starts at 6
  // + 16 = 22, so an entry meant to find it must give 22 as its offset.
  auto WithImage = [&](uint32_t Size, uint32_t Offset, const std::string& Img) {
    std::string S = Head;
    Put32(S, Size);
    Put32(S, Offset);
    return S + Img;
  };
  std::string BadDib;
  Put32(BadDib, 40);
  Put32(BadDib, 32);
  // An icon's header height counts the colour rows and the mask rows together, so 64 describes a
  // 32-pixel image.
  Put32(BadDib, 64);
  Put16(BadDib, 1);
  Put16(BadDib, 32);
  BadDib += std::string(24, '\0');  // header only: the pixels are missing
  const std::string Cases[] = {
      "",
      std::string("\0\0\3\0\1\0", 6),  // type 3
      std::string("\0\0\1\0\0\0", 6),  // no images
      std::string("\0\0\1\0\5\0", 6),  // entries missing
      WithImage(100, 9999, ""),        // image offset past the end
      WithImage(uint32_t(BadDib.size()), 22, BadDib),
  };
  for (const std::string& D : Cases) {
    TIcon I;
    TStringStream S(D);
    try {
      I.LoadFromStream(&S);
      ADD_FAILURE() << "accepted " << D.size() << " bytes";
    } catch (const EInvalidGraphic& E) {
      EXPECT_EQ(E.Message(), "Icon image is not valid");
    }
    EXPECT_TRUE(I.GetEmpty());
  }
}

// ---------------------------------------------------------------------------------------
// Pictures.
TEST(Picture, ChoosesTheClassByExtension) {
  TPicture P;
  P.LoadFromFile(Fixture("quad24.bmp"));
  ASSERT_NE(dynamic_cast<TBitmap*>(P.GetGraphic()), nullptr);
  EXPECT_EQ(P.GetWidth(), 16);
  // The lookup must accept the extension with or without its dot and in mixed case; an extension
  // with no class gives a null pointer.
  EXPECT_EQ(TPicture::GraphicClassForExtension(".Bmp"), TBitmap::StaticClass());
  EXPECT_EQ(TPicture::GraphicClassForExtension("ico"), TIcon::StaticClass());
  EXPECT_EQ(TPicture::GraphicClassForExtension("gif"), nullptr);
}

TEST(Picture, AFailedLoadKeepsTheOldPicture) {
  TPicture P;
  P.LoadFromFile(Fixture("quad24.bmp"));
  try {
    P.LoadFromFile(Fixture("quad24.xyz"));
    ADD_FAILURE() << "accepted";
  } catch (const EInvalidGraphic& E) {
    EXPECT_EQ(E.Message(), "Unknown picture file extension (.xyz)");
  }
  const std::string Bad = testing::TempDir() + "/klv_bad_picture.bmp";
  {
    std::ofstream F(Bad, std::ios::binary);
    F << "BM garbage";
  }
  // The block above closes the file first, so its text is on disk before it is read. Here the
  // extension is known and the contents are at fault, unlike in the first failure.
  EXPECT_THROW(P.LoadFromFile(Bad), EInvalidGraphic);
  std::remove(Bad.c_str());
  EXPECT_EQ(P.GetWidth(), 16);
}

}  // namespace

namespace {

TEST(BitmapRead, DamagedFilesLoadAPictureOrAreReported) {
  for (const char* Name : {"quad24.bmp", "quad24_os2.bmp", "quad8_pal.bmp"}) {
    SCOPED_TRACE(Name);
    ExpectEveryDamageReported<TBitmap>(ReadFile(Fixture(Name)));
  }
  // An RLE file and a bit-fields file made here.
  BmpSpec Rle{3,
              2,
              8,
              BI_RLE8,
              {0, 0xFF0000, 0x00FF00, 0x0000FF},
              {},
              std::string("\x03\x01\x00\x00\x00\x03\x02\x03\x01\x00\x00\x02\x01\x01\x00\x01", 16)};
  // The data holds a run, a literal with its padding byte, and the end-of-line, delta and
  // end-of-bitmap codes, so damage can strike each kind of RLE8 code.
  ExpectEveryDamageReported<TBitmap>(MakeBmp(Rle));
  // The masks take 12 bytes between header and pixels, which moves the pixels to offset 66. Each
  // 6-byte row is padded to 8.
  BmpSpec Fields{3, 2, 16, BI_BITFIELDS, {}, {0xF800, 0x07E0, 0x001F}, std::string(16, '\x55')};
  ExpectEveryDamageReported<TBitmap>(MakeBmp(Fields));
}

TEST(Icon, DamagedFilesLoadAPictureOrAreReported) {
  std::vector<uint32_t> Px(16 * 16, 0x336699);
  TBitmap Color;
  klv::classlib::SetBitmapPixels(&Color, 16, 16, Px.data());
  // Two bytes per row of 16 pixels: in each group of eight columns the first four are opaque and
  // the last four transparent.
  std::vector<uint8_t> Mask(2 * 16, 0x0F);
  HBITMAP MaskBmp = CreateBitmap(16, 16, 1, 1, Mask.data());
  ICONINFO II{TRUE, 0, 0, MaskBmp, Color.GetHandle()};
  TIcon A;
  A.SetHandle(CreateIconIndirect(&II));
  DeleteObject(MaskBmp);
  TStringStream S;
  A.SaveToStream(&S);
  ExpectEveryDamageReported<TIcon>(S.GetDataString());
}

// Whether this build runs under a sanitizer, whose allocator cannot live under an
// address-space limit.
constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    // This test is nested because a compiler without __has_feature could not parse it within the
    // same condition as the defined check.
    true;
#else
    false;
#endif
#else
    false;
#endif

// Loads Data in a child whose address space may grow by 64 MB at most: a reader that
// allocates what the header claims before checking the data fails with bad_alloc.
template <class G>
std::string LoadUnderAMemoryLimit(const std::string& Data) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return "no pipe";
  const pid_t Pid = fork();
  if (Pid == 0) {
    close(Pipe[0]);
    std::string Outcome;
    // The limit is set relative to what the process already has mapped, so the current size is
    // read first. The VmSize line gives it in kB, and stoul skips the blanks before the number and
    // stops at the unit.
    std::ifstream Status("/proc/self/status");
    size_t VmKb = 0;
    for (std::string Line; std::getline(Status, Line);)
      if (Line.rfind("VmSize:", 0) == 0) VmKb = std::stoul(Line.substr(7));
    // Converts kB to bytes: a VmSize of 200000 kB gives 265536 kB, or 271908864 bytes. It must be
    // in force before the graphic is loaded.
    rlimit Lim{(VmKb + 64 * 1024) * 1024, (VmKb + 64 * 1024) * 1024};
    setrlimit(RLIMIT_AS, &Lim);
    try {
      G Graphic;
      TStringStream S(Data);
      Graphic.LoadFromStream(&S);
      Outcome = "accepted";
    } catch (const EInvalidGraphic& E) {
      Outcome = E.Message();
    } catch (const std::bad_alloc&) {
      Outcome = "allocated what the header claimed";
    }
    if (write(Pipe[1], Outcome.data(), Outcome.size()) < 0) _exit(2);
    // _exit ends the child without running the exit handlers or flushing the buffered output it
    // inherited, and without going on to the remaining tests.
    _exit(0);
  }
  // The parent has to close its own write end, or the read loop below would never see the end of
  // the pipe.
  close(Pipe[1]);
  std::string Outcome;
  char Buf[256];
  for (ssize_t N; (N = read(Pipe[0], Buf, sizeof Buf)) > 0;) Outcome.append(Buf, size_t(N));
  close(Pipe[0]);
  int Status = 0;
  // Collects the child so that it does not remain as a zombie. Its status is not examined; a child
  // that died early is recognised by its empty outcome.
  waitpid(Pid, &Status, 0);
  return Outcome.empty() ? "the child died" : Outcome;
}

TEST(BitmapRead, SizesClaimedBeyondTheDataAreRefusedBeforeAllocating) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator cannot run under an address-space limit";
  // 58 bytes claiming 8192 x 8192 pixels of 32 bits: 256 MB.
  const std::string Bmp = MakeBmp({8192, 8192, 32, BI_RGB, {}, {}, std::string(4, '\0')});
  // Confirms the layout: 54 bytes of headers and 4 of pixel data.
  ASSERT_EQ(Bmp.size(), 58u);
  EXPECT_EQ(LoadUnderAMemoryLimit<TBitmap>(Bmp), "Bitmap image is not valid");
  // An icon whose image claims the same (its height holds colour and mask).
  std::string Ico;
  Put16(Ico, 0);
  Put16(Ico, 1);
  Put16(Ico, 1);
  Ico += std::string("\0\0\0\0", 4);
  Put16(Ico, 1);
  Put16(Ico, 32);
  std::string Dib;
  Put32(Dib, 40);
  Put32(Dib, 8192);
  // Twice 8192, for the colour rows and the mask rows.
  Put32(Dib, 16384);
  Put16(Dib, 1);
  Put16(Dib, 32);
  Dib += std::string(24, '\0') + std::string(63, '\x11');
  Put32(Ico, uint32_t(Dib.size()));
  Put32(Ico, 22);
  Ico += Dib;
  // 22 bytes of directory and entry, a 40-byte header and 63 bytes of data.
  ASSERT_EQ(Ico.size(), 125u);
  EXPECT_EQ(LoadUnderAMemoryLimit<TIcon>(Ico), "Icon image is not valid");
  // A cursor too.
  Ico[2] = 2;
  EXPECT_EQ(LoadUnderAMemoryLimit<TIcon>(Ico), "Icon image is not valid");
}

}  // namespace

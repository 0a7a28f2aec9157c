// The cell-text routine of the data editors and the tree list under random flag words,
// rectangles and texts, drawn and measured on a bitmap. A crash, an overflow or an
// out-of-bounds read is a failure; so is a measure call that draws, or a call that
// leaves the device context's font, colours or background mode changed.
//
// Layout of a fuzz input: bytes 0-1 the flag word (little-endian), bytes 2-9 the fill and
// text rectangles (left, top, right, bottom each, signed, around a 64 x 32 bitmap), then
// the text (Windows-1251 bytes, line breaks, tabs and ampersands included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "classlib/Graphics.h"
#include "dataeditors/kdEdLib.h"

namespace {

constexpr int kW = 64, kH = 32;

struct TFixture {
  TFixture() {
    Bitmap.SetSize(kW, kH);
    Font.SetName("MS Sans Serif");
    Font.SetSize(8);
    Brush = CreateSolidBrush(RGB(255, 255, 255));
  }
  TBitmap Bitmap;
  TFont Font;
  HBRUSH Brush;
};

void Require(bool Condition) {
  if (!Condition) std::abort();
}

std::vector<COLORREF> Pixels(HDC DC) {
  std::vector<COLORREF> P;
  P.reserve(kW * kH);
  for (int Y = 0; Y < kH; ++Y)
    for (int X = 0; X < kW; ++X) P.push_back(GetPixel(DC, X, Y));
  return P;
}

TRect RectFrom(const uint8_t* B) {
  // -16..111 and -16..47: partly outside the bitmap, sometimes inverted.
  return TRect{static_cast<int8_t>(B[0]) / 2, static_cast<int8_t>(B[1]) / 4, static_cast<int8_t>(B[2]) / 2 + 48,
               static_cast<int8_t>(B[3]) / 4 + 16};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 10) return 0;
  static TFixture* F = new TFixture();
  const uint16_t Flags = static_cast<uint16_t>(Data[0] | Data[1] << 8);
  const TRect Fill = RectFrom(Data + 2), TextR = RectFrom(Data + 6);
  const std::string Text(reinterpret_cast<const char*>(Data + 10), Size - 10);
  HDC DC = F->Bitmap.GetCanvas()->GetHandle();
  RECT All{0, 0, kW, kH};
  HBRUSH Back = CreateSolidBrush(RGB(0, 128, 0));
  FillRect(DC, &All, Back);
  DeleteObject(Back);

  SetBkMode(DC, OPAQUE);
  SetBkColor(DC, RGB(1, 2, 3));
  SetTextColor(DC, RGB(4, 5, 6));
  HGDIOBJ FontBefore = GetCurrentObject(DC, OBJ_FONT);
  const std::vector<COLORREF> Before = (Flags & KDDT_CALCRECT) ? Pixels(DC) : std::vector<COLORREF>();

  int32_t TextHeight = -1;
  const int32_t Result = DrawTextInRect(DC, Text.data(), static_cast<int32_t>(Text.size()), Fill, TextR, Flags,
                                        F->Brush, F->Font.GetHandle(), RGB(255, 255, 255), RGB(0, 0, 0), &TextHeight);

  Require(GetBkMode(DC) == OPAQUE);
  Require(GetBkColor(DC) == RGB(1, 2, 3));
  Require(GetTextColor(DC) == RGB(4, 5, 6));
  Require(GetCurrentObject(DC, OBJ_FONT) == FontBefore);
  if (Flags & KDDT_CALCRECT) {
    Require(Pixels(DC) == Before);
    Require(TextHeight >= 0);
    if (TextHeight == 0) Require(Result == 0);
    if (Text.empty()) Require(TextHeight == 0 && Result == 0);
  } else {
    Require(Result == 0);
    Require(TextHeight == -1);
  }
  return 0;
}

// Image lists of the platform: alpha images blend over what is below them, overlay images
// draw over an image by the style's overlay bits.
#include <gtest/gtest.h>

#include "platform/win32.h"

namespace {

// A white 8 x 8 memory DC.
struct Canvas {
  HDC DC = CreateCompatibleDC(nullptr);
  HBITMAP Bmp = nullptr;
  HGDIOBJ Old = nullptr;
  Canvas() {
    BITMAPINFO BI{};
    BI.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* Bits = nullptr;
    Bmp = CreateDIBSection(nullptr, &BI, DIB_RGB_COLORS, &Bits, nullptr, 0);
    Old = SelectObject(DC, Bmp);
    RECT R{0, 0, 8, 8};
    FillRect(DC, &R, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(DC, Old);
    DeleteObject(Bmp);
    DeleteDC(DC);
  }
};

}  // namespace

TEST(PlatformImageList, AlphaBlendsAndOverlaysDrawOnTop) {
  HIMAGELIST L = ImageList_Create(2, 2, ILC_COLOR32 | ILC_MASK, 0, 4);
  ASSERT_TRUE(L);
  // Image 0: red at half alpha, one corner fully transparent. Image 1: opaque blue in the
  // top-left pixel only (the link emblem's place).
  const uint32_t Half[4] = {0x80FF0000, 0x80FF0000, 0x80FF0000, 0x00FF0000};
  const uint32_t Emblem[4] = {0xFF0000FF, 0, 0, 0};
  ASSERT_EQ(klv::platform::ImageListPutPixels(L, -1, 2, 2, Half), 0);
  ASSERT_EQ(klv::platform::ImageListPutPixels(L, -1, 2, 2, Emblem), 1);
  ASSERT_TRUE(ImageList_SetOverlayImage(L, 1, 1));
  struct Case {
    const char* Why;
    UINT Style;
    COLORREF TopLeft, BottomRight, TopRight;
  };
  const Case Cases[] = {
      {"alpha blend", ILD_TRANSPARENT, RGB(255, 127, 127), RGB(255, 255, 255), RGB(255, 127, 127)},
      {"with the overlay", ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1), RGB(0, 0, 255), RGB(255, 255, 255),
       RGB(255, 127, 127)},
  };
  for (const Case& C : Cases) {
    Canvas Cv;
    ASSERT_TRUE(ImageList_Draw(L, 0, Cv.DC, 3, 3, C.Style)) << C.Why;
    auto Near = [](COLORREF A, COLORREF B) {
      for (int Shift = 0; Shift <= 16; Shift += 8)
        if (std::abs(static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF)) > 2) return false;
      return true;
    };
    EXPECT_TRUE(Near(GetPixel(Cv.DC, 3, 3), C.TopLeft)) << C.Why << std::hex << GetPixel(Cv.DC, 3, 3);
    EXPECT_TRUE(Near(GetPixel(Cv.DC, 4, 4), C.BottomRight)) << C.Why;
    EXPECT_TRUE(Near(GetPixel(Cv.DC, 4, 3), C.TopRight)) << C.Why;
    EXPECT_EQ(GetPixel(Cv.DC, 2, 2), RGB(255, 255, 255)) << "nothing outside the image";
  }
  // Replacing in place keeps the index, as the system lists need when icons reload.
  const uint32_t Green[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
  EXPECT_EQ(klv::platform::ImageListPutPixels(L, 0, 2, 2, Green), 0);
  EXPECT_EQ(ImageList_GetImageCount(L), 2);
  ImageList_Destroy(L);
}

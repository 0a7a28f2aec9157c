// Shared helpers of the look-and-feel tests: a fake theme installed for one test with
// the theme cache restarted around it, and a bitmap canvas to draw on.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "classlib/Graphics.h"
#include "lookandfeel/kcGraphics.h"
#include "lookandfeel/kdThemeManager.h"
#include "classlib/GraphicsTestUtil.h"
#include "platform/Png.h"
#include "platform/uxtheme_fake.h"
#include "platform/user_testing.h"

namespace klv::lookandfeel::testutil {

// Installs the fake theme and restarts the cache so it sees the theme active; removes
// both at the end.
class ThemedScope {
 public:
  ThemedScope() : Theme(std::make_unique<klv::platform::test::FakeTheme>()) { RestartThemeManager(); }
  ~ThemedScope() {
    Theme.reset();
    RestartThemeManager();
  }
  klv::platform::test::FakeTheme& operator*() { return *Theme; }
  klv::platform::test::FakeTheme* operator->() { return Theme.get(); }
  std::unique_ptr<klv::platform::test::FakeTheme> Theme;
};

// A white bitmap of W x H with a TkcCanvas on it.
struct Surface {
  TBitmap Bitmap;
  std::unique_ptr<TkcCanvas> Canvas;
  Surface(int W, int H, TColor Fill = clWhite) {
    Bitmap.SetPixelFormat(pf32bit);
    Bitmap.SetSize(W, H);
    Bitmap.GetCanvas()->GetBrush()->SetColor(Fill);
    Bitmap.GetCanvas()->FillRect(Rect(0, 0, W, H));
    Canvas = std::make_unique<TkcCanvas>(Bitmap.GetCanvas());
  }
  // 0x00BBGGRR, as a TColor.
  TColor Pixel(int X, int Y) {
    const uint32_t P = Bitmap.ScanLine(Y)[X] & 0xFFFFFF;
    return static_cast<TColor>(((P & 0xFF) << 16) | (P & 0xFF00) | ((P >> 16) & 0xFF));
  }
  int CountNot(TColor C) {
    int N = 0;
    for (int Y = 0; Y < Bitmap.GetHeight(); ++Y)
      for (int X = 0; X < Bitmap.GetWidth(); ++X) N += Pixel(X, Y) != C;
    return N;
  }
};

inline TColor Rgb(TColor C) { return static_cast<TColor>(ColorToRGB(C)); }

}  // namespace klv::lookandfeel::testutil

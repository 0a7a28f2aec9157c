// The command-bar painters under random painters, operations, rectangles (huge, inverted,
// empty), states and font heights, drawn on a bitmap through a clip region. A crash or an
// overflow is a failure; so is a GDI object left behind, or a pixel changed outside the
// clip. Nothing stored is parsed here: the input only picks what is drawn.
//
// Layout of a fuzz input: byte 0 the painter, byte 1 the operation (an entry of the
// painter gallery), byte 2 the state, byte 3 how the rectangle is made (0 from bytes 4-11
// as four little-endian 16-bit values, 1 huge, 2 inverted, 3 empty, 4 one pixel), byte 12
// the font height (signed), byte 13 flags (non-recent, band start, bar themes on).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bars/BarPainterGallery.h"
#include "classlib/Graphics.h"
#include "lookandfeel/kdOffice11.h"
#include "lookandfeel/kdThemeManager.h"
#include "platform/user_testing.h"
#include "platform/uxtheme_fake.h"

namespace {

constexpr int kW = 160, kH = 64;
// The clip: the middle of the bitmap; everything outside must stay the background.
constexpr RECT kClip{16, 8, 144, 56};
constexpr COLORREF kBack = RGB(0, 128, 0);

void Require(bool Condition) {
  if (!Condition) std::abort();
}

int16_t Word(const uint8_t* B) { return static_cast<int16_t>(B[0] | B[1] << 8); }

RECT RectFrom(uint8_t Mode, const uint8_t* B) {
  switch (Mode % 5) {
    case 1: return RECT{-30000, -30000, 30000, 30000};
    case 2: return RECT{120, 50, 20, 10};
    case 3: return RECT{40, 20, 40, 20};
    case 4: return RECT{40, 20, 41, 21};
    default: return RECT{Word(B), Word(B + 2), Word(B + 4), Word(B + 6)};
  }
}

struct TFixture {
  TFixture() {
    Bitmap.SetPixelFormat(pf32bit);
    Bitmap.SetSize(kW, kH);
    AcquireOffice11Scheme();
    // The gallery's shared glyph, fonts and brushes, and the platform's one-time caches,
    // are made once here, before anything is counted.
    TBitmap Warm;
    klv::bars::gallery::DrawGallery(Warm);
  }
  TBitmap Bitmap;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 14) return 0;
  static TFixture* F = new TFixture();
  const auto Painters = klv::bars::gallery::Painters();
  const auto& Elements = klv::bars::gallery::Elements();
  const auto& Painter = Painters[Data[0] % Painters.size()];
  const auto& Element = Elements[Data[1] % Elements.size()];
  const int State = Data[2] % klv::bars::gallery::gsStateCount;
  const RECT R = RectFrom(Data[3], Data + 4);
  const int FontHeight = static_cast<int8_t>(Data[12]);
  const uint8_t Flags = Data[13];

  std::unique_ptr<klv::platform::test::FakeTheme> Theme;
  if (Flags & 4) Theme = std::make_unique<klv::platform::test::FakeTheme>();
  klv::lookandfeel::RestartThemeManager();

  HDC DC = F->Bitmap.GetCanvas()->GetHandle();
  const RECT All{0, 0, kW, kH};
  HBRUSH Back = CreateSolidBrush(kBack);
  FillRect(DC, &All, Back);
  DeleteObject(Back);
  HFONT Font = CreateFontA(FontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
  HGDIOBJ OldFont = SelectObject(DC, Font);

  const int Before = klv::platform::test::LiveGdiObjectCount();
  {
    klv::bars::gallery::Scene S;
    S.Prepare(Painter.Painter, DC, R, Element.Layout, State);
    S.Window.FontHeight = FontHeight;
    S.View.NonRecent = Flags & 1;
    S.View.BandStart = Flags & 2;
    const int Saved = SaveDC(DC);
    IntersectClipRect(DC, kClip.left, kClip.top, kClip.right, kClip.bottom);
    Element.Draw(Painter.Painter, S, DC, R, State);
    // Operations that reset the clip to undo their own exclusions do so as their last
    // step; whatever follows must not draw.
    RestoreDC(DC, Saved);
  }
  Require(klv::platform::test::LiveGdiObjectCount() == Before);

  SelectObject(DC, OldFont);
  DeleteObject(Font);
  for (int Y = 0; Y < kH; ++Y)
    for (int X = 0; X < kW; ++X) {
      const bool Inside = X >= kClip.left && X < kClip.right && Y >= kClip.top && Y < kClip.bottom;
      if (!Inside) Require(GetPixel(DC, X, Y) == kBack);
    }
  Theme.reset();
  klv::lookandfeel::RestartThemeManager();
  return 0;
}

// The screen overlay: what inverting drawing on the desktop's device context puts on the
// screen. Drag loops draw their selection frames that way (PATINVERT with a pattern
// brush): each such blit toggles its pixels, so drawing a frame twice erases it and no
// background is ever saved.
//
// The overlay is kept as a region in screen coordinates (the pixels inverted now) and
// the 8x8 pattern of the brush last used. The display shows it on top of everything:
// x11 with shaped override-redirect windows that take no input, headless only in memory,
// where tests read it back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Region.h"
#include "platform/win32_types.h"

namespace klv::platform {

// 8x8 pattern rows, bit 7 the leftmost pixel; a set bit is a pixel the brush inverts.
using OverlayPattern = std::array<uint8_t, 8>;

struct ScreenOverlay {
  Region region;  // screen coordinates
  OverlayPattern pattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint64_t serial = 0;  // counts changes
};

// What is inverted on the screen now.
ScreenOverlay GetScreenOverlay();

// A device context over the whole screen whose inverting blits (PATINVERT, DSTINVERT,
// InvertRect) toggle the overlay; any other drawing on it goes nowhere. The window layer
// hands it out for the desktop window (GetDC(NULL), GetDCEx(GetDesktopWindow(), ...)).
HDC CreateScreenOverlayDC(SIZE screen);
bool IsScreenOverlayDC(HDC dc);

// Clears the overlay (a display that went away, tests).
void ResetScreenOverlay();

// Where GetPixel on the desktop's device context reads the screen: the window layer sets
// the display's reader when a display is chosen (the drawing layer knows no display).
// The reader gives false for a point no screen shows; GetPixel then answers CLR_INVALID.
using ScreenPixelReader = bool (*)(POINT screenPt, COLORREF& color);
void SetScreenPixelReader(ScreenPixelReader reader);
bool ReadScreenPixel(POINT screenPt, COLORREF& color);
// A block of the screen at once (row by row, CLR_INVALID where no pixel can be read): one
// request to the display instead of one per pixel. Without a block reader it reads pixel by
// pixel.
using ScreenRectReader = bool (*)(RECT screenRect, std::vector<COLORREF>& colors);
void SetScreenRectReader(ScreenRectReader reader);
bool ReadScreenRect(RECT screenRect, std::vector<COLORREF>& colors);

}  // namespace klv::platform

// The feedback windows of a band or header drag. There is no screen to draw on and restore
// afterwards, so the drop arrows and the drag image are each a small topmost popup window
// that never takes the activation, showing a bitmap; the arrows' window is shaped to the
// pixels the arrows cover.
#pragma once

#include <cstdint>

#include "classlib/Graphics.h"

class TkdTLFeedbackPopup {
 public:
  // Takes the bitmap. With Shaped, the window keeps only the pixels that differ from the
  // bitmap's top-left pixel (the arrows are drawn on that colour).
  TkdTLFeedbackPopup(HWND Owner, HBITMAP Bitmap, bool Shaped);
  ~TkdTLFeedbackPopup();
  TkdTLFeedbackPopup(const TkdTLFeedbackPopup&) = delete;
  TkdTLFeedbackPopup& operator=(const TkdTLFeedbackPopup&) = delete;

  HWND Handle() const { return FWnd; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Moves the window's top-left corner to a screen point and shows it.
  void ShowAt(TPoint ScreenPoint);
  void Hide();
  bool IsShown() const { return FShown; }
  TPoint Position() const { return FPos; }

 private:
  HWND FWnd = nullptr;
  HBITMAP FBitmap = nullptr;
  int32_t FWidth = 0, FHeight = 0;
  bool FShown = false;
  TPoint FPos{0, 0};
};

// The drop arrows' bitmap: two seven-point arrows in Color with black outlines, pointing
// down from the top of an 11-pixel-wide box of the given height and up from its bottom,
// on a background colour that differs from Color and black.
HBITMAP MakeDropArrowsBitmap(int32_t Height, TColor Color);

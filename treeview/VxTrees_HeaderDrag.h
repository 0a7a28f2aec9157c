// The picture of a column caption that follows the mouse while the caption is dragged to
// another place in the header: a translucent window of its own above everything.
#pragma once

#include <memory>

#include "classlib/Graphics.h"
#include "platform/win32_user.h"

class TColumnDragPicture {
 public:
  TColumnDragPicture() = default;
  ~TColumnDragPicture();
  TColumnDragPicture(const TColumnDragPicture&) = delete;
  TColumnDragPicture& operator=(const TColumnDragPicture&) = delete;

  // Takes the picture; TopLeft is where it shows first (screen), HotSpot the mouse point
  // that keeps its offset from the picture while it moves. Restricted pictures move only
  // horizontally.
  void Prepare(std::unique_ptr<TBitmap> Picture, const TPoint& TopLeft, const TPoint& HotSpot, bool Restricted);
  void Show();
  void MoveTo(const TPoint& P);
  void Hide();
  HWND Handle() const { return FHandle; }
  TBitmap* Picture() const { return FPicture.get(); }

 private:
  static LRESULT WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  std::unique_ptr<TBitmap> FPicture;
  TPoint FTopLeft{0, 0};
  TPoint FHotSpot{0, 0};
  bool FRestricted = false;
  HWND FHandle = nullptr;
};

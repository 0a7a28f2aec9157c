// Drop-down window helpers.
#include "lookandfeel/kdCommon.h"

#include <algorithm>

// Works out where a drop-down window's size grip belongs, which hit-test code that corner has, and
// paints the grip there. The corner number links the three: it is found from the two rectangles,
// then passed to the hit test and the painter, which both clamp it to 0 to 3.
int32_t DropDownFrameHeight() { return std::max(GetSystemMetrics(SM_CYHSCROLL) + 2, GetSystemMetrics(SM_CYSIZE)) + 1; }

TkdDropDownCorner DropDownCornerOf(const RECT& EditRect, const RECT& DropDownRect) {
  // The index holds the horizontal test in its high bit, while corner numbers hold right in the
  // low bit, so 1 and 2 trade places. Opening only downwards gives index 1 and corner 2.
  static const TkdDropDownCorner Table[4] = {0, 2, 1, 3};
  const int Index = (EditRect.left < DropDownRect.right ? 2 : 0) + (EditRect.bottom < DropDownRect.bottom ? 1 : 0);
  return Table[Index];
}

int32_t HitTestOfCorner(TkdDropDownCorner Corner) {
  static const int32_t Codes[4] = {HTTOPLEFT, HTTOPRIGHT, HTBOTTOMLEFT, HTBOTTOMRIGHT};
  return Codes[std::clamp(Corner, 0, 3)];
}

void PaintSizeGrip(HDC DC, RECT& R, TkdDropDownCorner Corner) {
  Corner = std::clamp(Corner, 0, 3);
  const int W = GetSystemMetrics(SM_CXVSCROLL), H = GetSystemMetrics(SM_CYHSCROLL);
  const bool Right = Corner == 1 || Corner == 3, Top = Corner == 0 || Corner == 1;
  if (Right)
    R.left = R.right - W;
  else
    R.right = R.left + W;
  if (Top)
    R.bottom = R.top + H;
  else
    R.top = R.bottom - H;
  if (R.right <= R.left || R.bottom <= R.top) return;
  const HBRUSH Face = GetSysColorBrush(COLOR_BTNFACE);
  RECT Grip = R, Strip;
  if (Right) {
    Strip = RECT{Grip.right - 2, Grip.top, Grip.right, Grip.bottom};
    Grip.right -= 2;
  } else {
    Strip = RECT{Grip.left, Grip.top, Grip.left + 2, Grip.bottom};
    Grip.left += 2;
  }
  FillRect(DC, &Strip, Face);
  if (Top) {
    Strip = RECT{Grip.left, Grip.top, Grip.right, Grip.top + 2};
    Grip.top += 2;
  } else {
    Strip = RECT{Grip.left, Grip.bottom - 2, Grip.right, Grip.bottom};
    Grip.bottom -= 2;
  }
  FillRect(DC, &Strip, Face);
  const int GW = Grip.right - Grip.left, GH = Grip.bottom - Grip.top;
  if (GW <= 0 || GH <= 0) return;
  HDC Mem = CreateCompatibleDC(DC);
  HBITMAP Bmp = CreateCompatibleBitmap(DC, GW, GH);
  HGDIOBJ Old = SelectObject(Mem, Bmp);
  RECT Local{0, 0, GW, GH};
  DrawFrameControl(Mem, &Local, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  // The system draws its grip for the bottom-right corner, so the other corners flip it.
  const bool MirrorX = Corner == 0 || Corner == 2, MirrorY = Top;
  // A flipped copy starts at the last pixel and runs backwards with a negative size.
  StretchBlt(DC, MirrorX ? Grip.right - 1 : Grip.left, MirrorY ? Grip.bottom - 1 : Grip.top, MirrorX ? -GW : GW,
             MirrorY ? -GH : GH, Mem, 0, 0, GW, GH, SRCCOPY);
  // A bitmap must be deselected before it can be deleted.
  SelectObject(Mem, Old);
  DeleteObject(Bmp);
  DeleteDC(Mem);
}

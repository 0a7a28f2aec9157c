// Small drawing helpers shared by the painters' source files: one-pixel pens and lines,
// solid fills and frames of a colour, each releasing what it creates.
#pragma once

#include <initializer_list>

#include "platform/win32_gdi.h"

namespace klv::bars::paintutil {

inline int Width(const RECT& R) { return R.right - R.left; }
inline int Height(const RECT& R) { return R.bottom - R.top; }
inline bool Empty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

// A one-pixel pen of one colour selected for the scope, deleted after.
class TPenScope {
 public:
  TPenScope(HDC DC, COLORREF C) : FDC(DC), FPen(CreatePen(PS_SOLID, 1, C)) { FOld = SelectObject(DC, FPen); }
  ~TPenScope() {
    SelectObject(FDC, FOld);
    DeleteObject(FPen);
  }
  TPenScope(const TPenScope&) = delete;
  TPenScope& operator=(const TPenScope&) = delete;

 private:
  HDC FDC;
  HPEN FPen;
  HGDIOBJ FOld;
};

inline void Line(HDC DC, int X1, int Y1, int X2, int Y2) {
  MoveToEx(DC, X1, Y1, nullptr);
  LineTo(DC, X2, Y2);
}

inline void Poly(HDC DC, std::initializer_list<POINT> Pts) {
  Polyline(DC, Pts.begin(), static_cast<int>(Pts.size()));
}

inline void FillColour(HDC DC, const RECT& R, COLORREF C) {
  if (Empty(R)) return;
  HBRUSH B = CreateSolidBrush(C);
  FillRect(DC, &R, B);
  DeleteObject(B);
}

inline void FrameColour(HDC DC, const RECT& R, COLORREF C) {
  if (Empty(R)) return;
  HBRUSH B = CreateSolidBrush(C);
  FrameRect(DC, &R, B);
  DeleteObject(B);
}

inline void FillBrush(HDC DC, const RECT& R, HBRUSH B) {
  if (!Empty(R) && B) FillRect(DC, &R, B);
}

inline void FrameBrush(HDC DC, const RECT& R, HBRUSH B) {
  if (!Empty(R) && B) FrameRect(DC, &R, B);
}

// A filled triangle of three points in one colour.
inline void FillTriangle(HDC DC, COLORREF C, POINT A, POINT B, POINT Cc) {
  HBRUSH Br = CreateSolidBrush(C);
  HPEN Pen = CreatePen(PS_SOLID, 1, C);
  HGDIOBJ OldB = SelectObject(DC, Br), OldP = SelectObject(DC, Pen);
  const POINT P[3] = {A, B, Cc};
  Polygon(DC, P, 3);
  SelectObject(DC, OldB);
  SelectObject(DC, OldP);
  DeleteObject(Pen);
  DeleteObject(Br);
}

}  // namespace klv::bars::paintutil

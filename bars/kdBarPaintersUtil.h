// Small drawing helpers shared by the painters' source files: one-pixel pens and lines,
// solid fills and frames of a colour. They draw with the DC's own pen and brush (DC_PEN,
// DC_BRUSH) set to the colour, so a paint makes and frees no GDI object for them.
#pragma once

#include <initializer_list>

#include "platform/win32_gdi.h"

namespace klv::bars::paintutil {

inline int Width(const RECT& R) { return R.right - R.left; }
inline int Height(const RECT& R) { return R.bottom - R.top; }
inline bool Empty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

// A one-pixel pen of one colour selected for the scope; the DC's pen and its colour are
// put back after.
class TPenScope {
 public:
  TPenScope(HDC DC, COLORREF C)
      : FDC(DC), FOld(SelectObject(DC, GetStockObject(DC_PEN))), FOldColour(SetDCPenColor(DC, C)) {}
  ~TPenScope() {
    SetDCPenColor(FDC, FOldColour);
    SelectObject(FDC, FOld);
  }
  TPenScope(const TPenScope&) = delete;
  TPenScope& operator=(const TPenScope&) = delete;

 private:
  HDC FDC;
  HGDIOBJ FOld;
  COLORREF FOldColour;
};

// A solid brush of one colour for the scope (the DC's own brush); Brush() fills with it.
class TBrushScope {
 public:
  TBrushScope(HDC DC, COLORREF C)
      : FDC(DC), FOld(SelectObject(DC, GetStockObject(DC_BRUSH))), FOldColour(SetDCBrushColor(DC, C)) {}
  ~TBrushScope() {
    SetDCBrushColor(FDC, FOldColour);
    SelectObject(FDC, FOld);
  }
  TBrushScope(const TBrushScope&) = delete;
  TBrushScope& operator=(const TBrushScope&) = delete;
  static HBRUSH Brush() { return static_cast<HBRUSH>(GetStockObject(DC_BRUSH)); }

 private:
  HDC FDC;
  HGDIOBJ FOld;
  COLORREF FOldColour;
};

inline void Line(HDC DC, int X1, int Y1, int X2, int Y2) {
  MoveToEx(DC, X1, Y1, nullptr);
  LineTo(DC, X2, Y2);
}

inline void Poly(HDC DC, std::initializer_list<POINT> Pts) { Polyline(DC, Pts.begin(), static_cast<int>(Pts.size())); }

inline void FillColour(HDC DC, const RECT& R, COLORREF C) {
  if (Empty(R)) return;
  TBrushScope B(DC, C);
  FillRect(DC, &R, B.Brush());
}

inline void FrameColour(HDC DC, const RECT& R, COLORREF C) {
  if (Empty(R)) return;
  TBrushScope B(DC, C);
  FrameRect(DC, &R, B.Brush());
}

inline void FillBrush(HDC DC, const RECT& R, HBRUSH B) {
  if (!Empty(R) && B) FillRect(DC, &R, B);
}

inline void FrameBrush(HDC DC, const RECT& R, HBRUSH B) {
  if (!Empty(R) && B) FrameRect(DC, &R, B);
}

// A filled triangle of three points in one colour.
inline void FillTriangle(HDC DC, COLORREF C, POINT A, POINT B, POINT Cc) {
  TBrushScope Br(DC, C);
  TPenScope Pen(DC, C);
  const POINT P[3] = {A, B, Cc};
  Polygon(DC, P, 3);
}

}  // namespace klv::bars::paintutil

// The bar painter gallery: every drawing operation of the command-bar painters as a named
// call, so the gallery picture, its test, the fuzz target and the benchmarks walk the same
// list. A test and benchmark tool, not part of the product.
#pragma once

#include <cstdint>
#include <vector>

#include "bars/kdBarPainters.h"

namespace klv::bars::gallery {

// The states an operation is drawn in.
enum GalleryState { gsNormal, gsHot, gsPressed, gsDown, gsDownHot, gsDisabled, gsStateCount };
const char* StateName(int State);

// Everything a call draws with: a window and a view over the target DC.
struct Scene {
  TkdBarPaintWindow Window;
  TkdBarPaintView View;
  // Sets window and view for painter P drawing into DC at layout L in state S.
  void Prepare(TkdBarItemControlPainterClass P, HDC DC, const RECT& Client, TkdBarViewLayout L, int S);
};

struct Element {
  const char* Name;
  // The size a gallery cell gives it, and the layout it is drawn in.
  int Width, Height;
  TkdBarViewLayout Layout;
  void (*Draw)(TkdBarItemControlPainterClass P, Scene& S, HDC DC, const RECT& R, int State);
};

const std::vector<Element>& Elements();

struct PainterEntry {
  const char* Name;
  TkdBarItemControlPainterClass Painter;
};
// Standard, Enhanced, Flat, Office11 and XP.
std::vector<PainterEntry> Painters();

// The gallery's background: a colour no system colour uses.
constexpr COLORREF Background = RGB(0x90, 0xB0, 0x90);
constexpr int CellWidth = 132, CellHeight = 48;

// The shared glyph (a 16 x 16 square with a transparent border) and the flat brushes a
// scene draws with when it has no manager; made on first use, kept for the process.
TBitmap* GalleryGlyph();

// Draws every element of every painter in every state on one bitmap: a row per painter
// and element, a column per state. Returns the number of drawing calls made.
int DrawGallery(TBitmap& Target);

}  // namespace klv::bars::gallery

// The painter gallery: every element of the look-and-feel painters as a named drawing
// call, so the pixel tests, the gallery picture and the benchmark walk the same list.
// A test and benchmark tool, not part of the product.
#pragma once

#include <string>
#include <vector>

#include "lookandfeel/kcLookAndFeelPainters.h"

namespace klv::lookandfeel::gallery {

struct Element {
  const char* Name;
  // The size a gallery cell gives it.
  int Width, Height;
  void (*Draw)(TkcLookAndFeelPainterClass P, TkcCanvas* C, const TRect& R, TkcPainterButtonState S);
};

const std::vector<Element>& Elements();

struct PainterEntry {
  const char* Name;
  TkcLookAndFeelPainterClass Painter;
};
// The standard, flat, ultra-flat and themed painters.
std::vector<PainterEntry> Painters();

constexpr TkcPainterButtonState States[] = {pbsDefault, pbsNormal, pbsHot, pbsPressed, pbsDisabled};
const char* StateName(TkcPainterButtonState S);

// The gallery's background: a colour no system colour uses.
constexpr TColor Background = 0x0090B090;
constexpr int CellWidth = 70, CellHeight = 36;

// Draws every element of every painter in every state on one bitmap: a row per painter
// and element, a column per state. Returns the number of drawing calls made.
int DrawGallery(TBitmap& Target);

}  // namespace klv::lookandfeel::gallery

// The gallery's sheet of tab strips: a table of (style, position, multi-line, state)
// cases, each made as a tab control, for the pixel tests and the gallery picture.
// A test and benchmark tool, not part of the product.
#pragma once

#include <vector>

#include "lookandfeel/kcPC.h"

namespace klv::lookandfeel::gallery {

enum class TabState { Normal, Hot, Disabled, Pressed, Overflow, Highlighted };

struct TabStripCase {
  const char* Name;
  TkcPCStyleID Style;
  TkcTabPosition Position;
  bool MultiLine;
  TabState State;
};

const std::vector<TabStripCase>& TabStripCases();
const char* TabStateName(TabState S);

constexpr int TabStripWidth = 220, TabStripHeight = 140;
// The visible index the state is shown on (hot, disabled, pressed or highlighted tab).
constexpr int StateTab = 2;

// A strip for the case on Parent (its window made and laid out).
TkcTabControl* MakeTabStrip(const TabStripCase& Case, TWinControl* Parent);

// Draws every case on one bitmap, four to a row. Returns the number of strips drawn.
int DrawTabStripGallery(TBitmap& Target);

}  // namespace klv::lookandfeel::gallery

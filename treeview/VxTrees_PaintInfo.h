// What the tree's painting hands to the cell operations and what the header painting
// hands to its events. VxTrees.h includes this file at its end.
#pragma once

#include <cstdint>

#include "classlib/Graphics.h"
#include "treeview/VxTrees_Columns.h"

struct TVxNodeRec;
class TCustomImageList;

// Paint passes (bit numbers): the window paint uses bits 0-5.
enum TVxPaintPass : uint32_t {
  ppBackground = 1u << 0,      // tile the background picture
  ppColumnColors = 1u << 1,    // column background colours
  ppFocusRect = 1u << 2,       // the focus rectangle
  ppSelection = 1u << 3,       // selection rectangles
  ppDropMark = 1u << 4,        // the drop mark
  ppGridLines = 1u << 5,       // grid lines
  ppMainColumnOnly = 1u << 6,  // only the main column
  ppSelectedOnly = 1u << 7     // only selected nodes (and their descendants)
};
constexpr uint32_t DefaultPaintPasses = 0x3F;

// One image placed in a cell: Index -1 = none.
struct TVxCellImage {
  int32_t Index = -1;
  int32_t X = 0;
  int32_t Y = 0;
  bool Ghosted = false;
  TCustomImageList* Images = nullptr;
};

// Indexes into TVxPaintInfo::Images.
enum TVxCellImageSlot { ciNormal = 0, ciState = 1, ciCheck = 2, ciOverlay = 3 };

// Cell paint data: one record per painted row, filled cell by cell.
struct TVxPaintInfo {
  TCanvas* Canvas = nullptr;
  uint32_t PaintOptions = 0;
  TVxNodeRec* Node = nullptr;
  TColumnIndex Column = NoColumn;
  TColumnPosition Position = 0;
  TRect CellRect{0, 0, 0, 0};     // row-bitmap coordinates: x in tree coordinates, y 0 .. height
  TRect ContentRect{0, 0, 0, 0};  // what is left after margin, images and indentation
  int32_t NodeWidth = 0;
  TAlignment Alignment = taLeftJustify;
  TBiDiMode BidiMode = bdLeftToRight;
  TPoint BrushOrigin{0, 0};
  TVxCellImage Images[4];
};

// Header painting: the parts of a header cell that OnHeaderDrawQueryElements can claim
// for OnAdvancedHeaderDraw.
enum THeaderPaintElement : uint32_t {
  peBackground = 1u << 0,
  peDropMark = 1u << 1,
  peImage = 1u << 2,
  peSortGlyph = 1u << 3,
  peText = 1u << 4
};

class TVxTreeColumn;
struct THeaderPaintInfo {
  TCanvas* Canvas = nullptr;
  TVxTreeColumn* Column = nullptr;  // nil while the band's background is drawn
  TRect CellRect{0, 0, 0, 0};
  TRect CaptionRect{0, 0, 0, 0};
  bool Hot = false;
  bool Pressed = false;
  bool Enabled = false;
  bool ShowImage = false;
  bool ShowSortGlyph = false;
  bool ShowDivider = false;  // the cell's right border
  int32_t DropMark = 0;      // TVxDropMarkMode
  TPoint ImagePos{0, 0};
  TPoint SortGlyphPos{0, 0};
};

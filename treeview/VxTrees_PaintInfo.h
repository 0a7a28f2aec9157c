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

// Header painting: the parts of one header cell.
enum THeaderPaintElement : uint32_t {
  hpeBackground = 1,
  hpeDropMark = 2,
  hpeHeaderGlyph = 4,
  hpeSortGlyph = 8,
  hpeText = 16
};

class TVxTreeColumn;
struct THeaderPaintInfo {
  TCanvas* TargetCanvas = nullptr;
  TVxTreeColumn* Column = nullptr;  // nil for the band right of the last column
  TRect PaintRectangle{0, 0, 0, 0};
  TRect TextRectangle{0, 0, 0, 0};
  bool IsHoverIndex = false;
  bool IsDownIndex = false;
  bool IsEnabled = true;
  bool ShowHeaderGlyph = false;
  bool ShowSortGlyph = false;
  bool ShowRightBorder = true;
  int32_t DropMark = 0;  // TVxDropMarkMode
  TPoint GlyphPos{0, 0};
  TPoint SortGlyphPos{0, 0};
};

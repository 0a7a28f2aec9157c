// The arithmetic of toolbar layout, kept apart from windows so that it can be checked with
// tables and timed: how a toolbar window places its views along lines (single line or
// wrapping), how a dock finds the row for a point and lays out the toolbars of a row, how a
// floating toolbar sizes in item steps and how it is kept on the screen.
//
// "Along" is the direction of the item flow (x on a horizontal bar, y on a vertical one),
// "across" the other. Lengths and thicknesses are along and across extents.
#pragma once

#include <functional>
#include <vector>

#include "bars/kdBarTypes.h"
#include "platform/win32_types.h"

namespace kdbar {

// Room taken at the end of a docked line by the "More Buttons" mark.
inline constexpr int kMarkSize = 11;
// Depth of the docking zone around a dock, and of the strip that asks for a new row.
inline constexpr int kDockingZone = 23;
inline constexpr int kNewRowStrip = 5;
// A floating bar may hang at most this far above the screen's top.
inline constexpr int kFloatingTopLimit = -15;

// ---- views on lines ---------------------------------------------------------------------

// One shown view as the layout sees it.
struct LayoutItem {
  int length = 0;     // along the line
  int thickness = 0;  // across it
  int minLength = 1;  // a stretched (iaClient) view never gets shorter than this
  bool beginGroup = false;
  TkdBarItemAlign align = iaLeft;
  bool wrapBefore = false;  // set by WrapItems: the view begins a new line
};

// Where one view went.
struct PlacedItem {
  RECT rect{0, 0, 0, 0};  // client coordinates; empty when not placed
  int lineSize = 0;       // thickness of its line
  bool lineEnd = false;   // the last view of its line
};

struct LineParams {
  bool vertical = false;        // docked at the left or right
  bool canWrap = false;         // floating, or a multi-line bar
  bool dockedWithMark = false;  // docked and showing the mark: its room leaves the line
  int clientWidth = 0;
  int clientHeight = 0;
  int separatorSize = 0;
  bool closeArea = false;  // the main menu's MDI (or close) buttons take room
  int mdiAreaLength = 0;   // along the bar
};

struct LineLayout {
  std::vector<PlacedItem> items;
  int lastPlaced = -1;     // items after it were left out (single line only)
  bool truncated = false;  // an aligned view filled the line while more followed
};

// Places the views: single line (items that do not fit are left out, the first is always
// placed) or wrapping on `wrapBefore` and on overflow.
LineLayout PlaceItems(const std::vector<LayoutItem>& items, const LineParams& p);

// A view's rectangle stretched across its whole line, centred on the view.
RECT StretchAcrossLine(const RECT& rect, int lineSize, bool vertical);

struct WrapParams {
  int length = 0;  // the line length asked for
  bool docked = false;
  bool hasMark = false;
  int separatorSize = 0;
  bool closeArea = false;
  int mdiAreaLength = 0, mdiAreaThickness = 0;
};

// Multi-line arrangement for a line length: sets each item's `wrapBefore` and grows `size`
// (cx along, cy across) to what the lines need. A group that overflows moves to the next
// line whole, its separator becoming a line separator.
void WrapItems(std::vector<LayoutItem>& items, const WrapParams& p, SIZE& size);

// Single-line fitting: views summed along, each with its group separator, until the next
// one would exceed `room`; the first always counts.
struct Fit {
  int count = 0;
  int length = 0;
  int thickness = 0;
};
Fit FitLine(const std::vector<LayoutItem>& items, int room, int separatorSize);

// Minimal and full lengths of a line of views (along), as the dock layout uses them.
int SumLengths(const std::vector<LayoutItem>& items, int separatorSize);

// ---- dock rows --------------------------------------------------------------------------

// The rows of one dock across it, from its inner edge outward.
struct DockRows {
  TkdBarDockingStyle side = dsTop;
  std::vector<int> thickness;  // per row
  int clientAcross = 0;        // client width of a vertical dock, height of a horizontal one
  bool dragging = false;       // a right or bottom dock measures from its far edge meanwhile

  int RowsSize() const;
  // Start and end across of row n; {0, 0} out of range.
  std::pair<int, int> RowExtent(int n) const;
  // Band r (-1 .. count) part 0, 1 or 2: low and high across.
  std::pair<int, int> Band(int r, int part) const;
  // The row for a coordinate across the dock; `newRow` when a row is to be inserted there.
  int RowAt(int across, bool& newRow) const;
  // The coordinate across that RowAt maps to that row (joining it, or a new row before it).
  int SnapTo(int row, bool newRow) const;
};

// One toolbar of a row as the row layout sees it. Lengths include the non-client extent
// along the row.
struct DockColumn {
  int pos = 0;  // requested position along
  int minLength = 0;
  int fullLength = 0;
  bool hasMark = false;  // shows the mark anyway (no extra room needed for it)
  bool canWrap = false;
  bool wholeRow = false;
  bool useRestSpace = false;
  bool dragged = false;   // the bar being dragged
  int fullThickness = 0;  // across, non-client included
  // Thickness across (non-client included) for a length along; `truncated` says whether
  // the mark takes room.
  std::function<int(int length, bool truncated)> thicknessFor;
};

struct DockColumnResult {
  int pos = 0;  // along
  int length = 0;
  int thickness = 0;
  bool truncated = false;
  int storedPos = -1;  // a new requested position when the dragged bar before pushed it
};

// Lays out the columns of one row in a dock `dockLength` long. The order of decisions:
// whole-row bars, then shrinking from the end when room is short, or honouring requested
// positions when it is not; bars using the rest of the space; a truncated last bar
// stretched to the end; every bar as thick as the row.
std::vector<DockColumnResult> AlignRow(std::vector<DockColumn> cols, int dockLength);

// ---- floating windows -------------------------------------------------------------------

// The cursor's offset within a window of size `natural`, keeping its relative place from
// the grab recorded when the drag began. A grab of zero width or height (none recorded)
// gives the centre on that axis.
POINT GrabPoint(SIZE natural, int grabX, int grabWidth, int grabY, int grabHeight);

// Corrects a floating window's new position so that it does not leave the work area
// completely; each axis by itself.
void KeepReachable(const RECT& workArea, int& x, int& y, int cx, int cy);

// WM_SIZING of a floating toolbar: `edge` is WMSZ_*, `rect` the proposed window rectangle
// (changed in place), `current` the present one, `nonClient` the frame's width and height.
// Edges size in item steps through the two size functions (client sizes); corners keep
// the current bounds.
void SizingStep(int edge, RECT& rect, const RECT& current, SIZE nonClient,
                const std::function<SIZE(int clientWidth)>& sizeForWidth,
                const std::function<SIZE(int clientHeight)>& sizeForHeight);

// A floating toolbar never sizes diagonally: a corner hit becomes the adjacent edge.
// `y` is the point's offset from the window's top, `height` the window's height.
int FloatingEdgeHit(int hit, int y, int height, int frameHeight);

// Arrow keys on a vertical toolbar: Left and Up, Right and Down exchange.
unsigned TurnArrowForVertical(unsigned key);

}  // namespace kdbar

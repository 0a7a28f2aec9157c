// Customizing support of the bar manager: the pieces that are pure geometry, for the
// drag loop and its tests (the rest are members of TkdBarManager and the bar windows).
#pragma once

#include <array>
#include <memory>

#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarTypes.h"
#include "platform/win32_types.h"

namespace kdbar {

// One stroke of the insertion mark, from A to B (B excluded, as LineTo draws).
struct MarkLine {
  POINT A, B;
};

// The I-beam that marks where a dropped command goes, 6 pixels thick, beside the
// rectangle R: across a horizontal bar at R.left (or R.right - 6 when After), from top to
// bottom; in a vertical layout the same figure turned by a quarter.
std::array<MarkLine, 6> InsertMarkLines(const RECT& R, bool Vertical, bool After);

// Whether a drag from a grab point to a point by Offset along the window's axis moves the
// dragged link's group separator: beyond 3 pixels, right or down puts one before it.
inline bool GroupOffsetCounts(int32_t Offset) { return Offset > 3 || Offset < -3; }

}  // namespace kdbar

// The identifier of the "&Customize..." entry of the toolbars popup.
inline constexpr int32_t kdBarCustomizeItemTag = 1000;

// The toolbars popup: a menu of its own entries (one check entry per bar that can be
// closed, then "&Customize..."), opened by a right click on a dock or a toolbar. Its
// entries work normally while customizing.
class TkdBarToolbarsPopup : public TkdBarSubMenuControl {
  KLV_CLASS(TkdBarToolbarsPopup, TkdBarSubMenuControl)
 public:
  explicit TkdBarToolbarsPopup(TkdBarManager* AManager);
  bool IsCustomizing() const override { return false; }
  TkdBarItemLinks* Entries() const { return FItemLinks; }
};

// Opens the toolbars popup of the manager with its top-left corner at the screen point,
// closing the open menus first; a popup without entries is not shown. Window is the bar
// window or dock that was clicked.
void ShowToolbarsPopup(TWinControl* Window, TkdBarManager* Manager, POINT ScreenPoint);

// What a menu window asks of the owner of the links it shows (a sub-item, a popup menu)
// and of the container items it expands in place. Kept apart so that the window knows
// the owners only through these answers.
#pragma once

#include <cstdint>

#include "bars/kdBarTypes.h"
#include "platform/win32_types.h"

class TCanvas;
class TBitmap;

class TkdBarMenuOwner {
 public:
  virtual ~TkdBarMenuOwner() = default;
  // Width of the side band at the menu's left (0: none).
  virtual int32_t MenuBarSize() const { return 0; }
  // Paints the side band.
  virtual void PaintMenuBar(TCanvas* Canvas, const RECT& R) {}
  // The menu's own background picture (none: the manager's).
  virtual TBitmap* MenuBackgroundBitmap() const { return nullptr; }
  // The item that opened the menu (a sub-item, a drop-down button), which shares its uses.
  virtual TkdBarItem* MenuOpenerItem() const { return nullptr; }
};

// An item whose entries are generated into a menu in place of its own link.
class TkdBarContainerSource {
 public:
  virtual ~TkdBarContainerSource() = default;
  // Inserts the generated links at Index of Links; Original is the container's link there.
  // CallData: the first link of this container in the menu (it asks for fresh data).
  // Returns how many links were inserted.
  virtual int32_t AddListedItemLinks(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original,
                                     bool CallData) = 0;
  // Removes the links AddListedItemLinks put at Index.
  virtual void RemoveListedItemLinks(TkdBarItemLinks* Links, int32_t Index, int32_t Count) = 0;
  // The menu took its entries back: the generated items may be cleared.
  virtual void ContainerClosed() {}
};

// Whether every menu of the open chain shows all items (personalized menus expanded).
bool MenusShowAllItems();
void SetMenusShowAllItems(bool Value);

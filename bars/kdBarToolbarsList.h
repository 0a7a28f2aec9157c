// The toolbars list item: a sub-item whose menu is built afresh each time it opens, with
// one check entry per toolbar the user may show or hide and the manager's "&Customize..."
// entry. Choosing an entry shows or hides that toolbar.
#pragma once

#include "bars/kdBarSubItems.h"

class TkdBarToolbarsListItem : public TCustomkdBarSubItem {
  KLV_CLASS(TkdBarToolbarsListItem, TCustomkdBarSubItem)
 public:
  explicit TkdBarToolbarsListItem(TComponent* AOwner);
  // The entries are generated: nothing may be dropped into them.
  bool CanCustomizeLinks() const override { return false; }
};

class TkdBarToolbarsListItemControl : public TkdBarSubItemControl {
  KLV_CLASS(TkdBarToolbarsListItemControl, TkdBarSubItemControl)
 public:
  using TkdBarSubItemControl::TkdBarSubItemControl;

 protected:
  // Fills the item's links from the manager's bars and opens a menu on them; nothing while
  // customizing.
  TkdBarSubMenuControl* CreateSubMenuControl() override;
};

// Registers the kind with its view unless it is registered already.
void RegisterToolbarsListItemKind();

// The system menu of a maximized document child, shown as the child's icon at the left
// end of its frame's main menu: a temporary item that remembers the child window and
// builds its entries from the child's system menu each time the menu opens.
#pragma once

#include <memory>

#include "bars/kdBarItems.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarViews.h"

class TSystemMenuSubItem : public TCustomkdBarSubItem {
  KLV_CLASS(TSystemMenuSubItem, TCustomkdBarSubItem)
 public:
  using TCustomkdBarSubItem::TCustomkdBarSubItem;
  ~TSystemMenuSubItem() override;

  HWND GetChild() const { return FChild; }
  void SetChild(HWND Value) { FChild = Value; }
  // The entries again from the child's system menu (before the menu opens).
  void BuildMenu();
  // An entry was chosen: its command goes to the child.
  void EntryClick(TObject* Sender);
  // Opening the menu builds its entries first.
  void DoPopup() override;

 private:
  HWND FChild = nullptr;
};

class TSystemMenuSubItemControl : public TkdBarSubItemControl {
  KLV_CLASS(TSystemMenuSubItemControl, TkdBarSubItemControl)
 public:
  using TkdBarSubItemControl::TkdBarSubItemControl;
  TSystemMenuSubItem* SubItem() const;

  bool IsSameManager() const override { return false; }
  bool CanSelect() const override;
  bool IsExpandable() const override { return false; }
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;
  // The menus close and the child gets the default command of its system menu (close).
  void DoubleClick();
};

// Fills Links with the entries of a window-system menu: buttons that send their command,
// sub-items for its sub-menus (filled the same way), a group begun after each separator.
void FillFromMenu(TSystemMenuSubItem* Owner, TkdBarItemLinks* Links, HMENU Menu);

// The system menu of a maximized document child, shown as the child's icon at the left
// end of its frame's main menu: a temporary item that remembers the child window and
// builds its entries from the child's system menu each time the menu opens.
#pragma once

#include <memory>

#include "bars/kdBarItems.h"
#include "bars/kdBarViews.h"

class TSystemMenuSubItem : public TkdBarItem {
  KLV_CLASS(TSystemMenuSubItem, TkdBarItem)
 public:
  explicit TSystemMenuSubItem(TComponent* AOwner);
  ~TSystemMenuSubItem() override;

  HWND GetChild() const { return FChild; }
  void SetChild(HWND Value) { FChild = Value; }
  TkdBarItemLinks* ItemLinks() const { return FItemLinks.get(); }
  // The entries again from the child's system menu (before the menu opens).
  void BuildMenu();
  // An entry was chosen: its command goes to the child.
  void EntryClick(TObject* Sender);
  bool CanClick() const override { return false; }

 private:
  HWND FChild = nullptr;
  std::unique_ptr<TkdBarItemLinks> FItemLinks;
};

class TSystemMenuSubItemControl : public TkdBarItemControl {
  KLV_CLASS(TSystemMenuSubItemControl, TkdBarItemControl)
 public:
  using TkdBarItemControl::TkdBarItemControl;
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
// a group begun after each separator (sub-menus are left out).
void FillFromMenu(TSystemMenuSubItem* Owner, TkdBarItemLinks* Links, HMENU Menu);

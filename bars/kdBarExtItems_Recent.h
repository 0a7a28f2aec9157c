// Two container items: the recent-items list (one menu entry per recently used text, long
// paths shortened, an optional limit, entries that may leave when chosen) and the in-place
// sub-item (a menu row with an expand mark whose links open right below it, inside the
// same menu).
#pragma once

#include <cstdint>
#include <string>

#include "bars/kdBarSubItems.h"
#include "classlib/Scopes.h"

class TkdBarMRUListItem : public TkdBarListItem {
  KLV_CLASS(TkdBarMRUListItem, TkdBarListItem)
 public:
  explicit TkdBarMRUListItem(TComponent* AOwner);

  // 0: no limit; a negative value becomes 0. Lowering it drops entries from the end.
  int32_t GetMaxItemCount() const { return FMaxItemCount; }
  void SetMaxItemCount(int32_t Value);
  bool GetRemoveItemOnClick() const { return FRemoveItemOnClick; }
  void SetRemoveItemOnClick(bool Value) { FRemoveItemOnClick = Value; }

  // The entry's text shortened to 300 pixels of the screen's default font, with the
  // ellipsis in the middle of a path; texts of any length.
  void GetDisplayText(const std::string& Source, std::string& Text) override;
  // Removes the first entry with that text, or with that object when no text is given.
  void RemoveEntry(const std::string& Text, TObject* AObject = nullptr);

  // The width the entries are shortened to.
  static constexpr int32_t kDisplayWidth = 300;

 protected:
  void EntryClick(TObject* Sender) override;

 private:
  // The click handler may free the list.
  TLifeFlag FLife;
  int32_t FMaxItemCount = 5;
  bool FRemoveItemOnClick = false;
};

class TkdBarInPlaceSubItem;
using TkdBarInPlaceSubItemEvent = TDelegate<void(TkdBarInPlaceSubItem* Sender, TkdBarItemLink* Link)>;

class TkdBarInPlaceSubItem : public TkdBarContainerItem {
  KLV_CLASS(TkdBarInPlaceSubItem, TkdBarContainerItem)
 public:
  explicit TkdBarInPlaceSubItem(TComponent* AOwner);

  bool GetExpanded() const { return FExpanded; }
  void SetExpanded(bool Value);
  bool GetKeepBeginGroupWhileExpanded() const { return FKeepBeginGroupWhileExpanded; }
  void SetKeepBeginGroupWhileExpanded(bool Value) { FKeepBeginGroupWhileExpanded = Value; }
  TkdBarInPlaceSubItemEvent OnAfterExpand;
  TkdBarInPlaceSubItemEvent OnBeforeCollapse;

  int32_t AddListedItemLinks(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original, bool CallData) override;
  bool BeginsGroup() const override { return false; }
  bool HasContent() const override { return true; }

 private:
  // While expanded the first link after the inserted block starts a group.
  void ApplyKeepBeginGroup(TkdBarItemLink* Link, bool Value);
  // The expand and collapse handlers may free the item.
  TLifeFlag FLife;
  bool FExpanded = false;
  bool FKeepBeginGroupWhileExpanded = false;
};

class TkdBarInPlaceSubItemControl : public TkdBarContainerItemControl {
  KLV_CLASS(TkdBarInPlaceSubItemControl, TkdBarContainerItemControl)
 public:
  using TkdBarContainerItemControl::TkdBarContainerItemControl;
  TkdBarInPlaceSubItem* InPlace() const;

  // In a menu: a row of its own that toggles in place; elsewhere a plain container view.
  bool CanOpen() const override;
  bool CanSelect() const override;
  bool IsExpandable() const override;
  void Press(bool ByMouse) override;
  void DefaultAction() override;
  bool WantsKey(uint16_t Key) const override;
  void KeyDown(uint16_t Key) override;
  int32_t GetHeight() override;
  int32_t GetWidth() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;

 private:
  void Toggle();
};

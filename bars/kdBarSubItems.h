// Sub-items: items that open a menu of their own links (the entries of the main menu bar,
// every cascading sub-menu), and container items whose entries are generated: a list
// item shows one entry per string (open windows, recent files), a container item shows
// the links of its own collection in place of itself. In a menu a container expands in
// place; on a toolbar it opens a menu of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBarItems.h"
#include "bars/kdBarMenuOwner.h"
#include "bars/kdBarViews.h"
#include "classlib/Strings.h"

using TkdBarPaintSubMenuBarEvent = TDelegate<void(TObject* Sender, TCanvas* Canvas, const RECT& R)>;

class TCustomkdBarSubItem : public TkdBarItem, public TkdBarMenuOwner {
  KLV_CLASS(TCustomkdBarSubItem, TkdBarItem)
 public:
  explicit TCustomkdBarSubItem(TComponent* AOwner);
  ~TCustomkdBarSubItem() override;

  TkdBarItemLinks* GetItemLinks() const { return FItemLinks.get(); }
  TkdBarItemLinks* ItemLinks() const { return FItemLinks.get(); }
  void SetItemLinks(TkdBarItemLinks* Value);
  int32_t GetBarSize() const { return FBarSize; }
  void SetBarSize(int32_t Value) { FBarSize = Value < 0 ? 0 : Value; }
  bool Detachable = false;
  // The bar the menu becomes when detached (-1: none).
  int32_t GetDetachingBar() const;
  void SetDetachingBar(int32_t Value);
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);
  TNotifyEvent OnDetaching;
  TkdBarPaintSubMenuBarEvent OnPaintBar;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnPopup;

  void DoPaintBar(TCanvas* Canvas, const RECT& R);
  virtual void DoCloseUp();
  virtual void DoDetaching();
  virtual void DoPopup();
  // Whether the item may be put into this sub-item's links (no cycle through sub-menus
  // and drop-down menus).
  bool CanContain(const TkdBarItem* Item) const;
  // Whether the user may drop commands into the links (false where they are generated).
  virtual bool CanCustomizeLinks() const { return true; }
  bool IsShortCut(TkdShortCut ShortCut);

  bool CanClick() const override { return false; }
  void BarManagerChanged() override;
  void BarChanged(TOperation Operation, TkdBar* Bar) override;
  bool HintFollowsCaption() const override { return false; }
  TkdBarItemLinks* GetChildLinks() const override { return FItemLinks.get(); }
  TkdBarItemLinks* GetSubItemLinks() const override { return FItemLinks.get(); }

  // TkdBarMenuOwner
  int32_t MenuBarSize() const override { return FBarSize; }
  void PaintMenuBar(TCanvas* Canvas, const RECT& R) override { DoPaintBar(Canvas, R); }
  TkdBarItem* MenuOpenerItem() const override { return const_cast<TCustomkdBarSubItem*>(this); }

 protected:
  std::unique_ptr<TkdBarItemLinks> FItemLinks;
  int32_t FBarSize = 0;
  TkdBar* FDetachingBar = nullptr;
  bool FShowCaption = true;
};

class TkdBarSubItem : public TCustomkdBarSubItem {
  KLV_CLASS(TkdBarSubItem, TCustomkdBarSubItem)
 public:
  using TCustomkdBarSubItem::TCustomkdBarSubItem;
  // Stored; the links of every sub-item count as customizable.
  bool AllowCustomizing = true;
};

// Sub-items whose entries are generated into the menu that shows them.
class TCustomkdBarContainerItem : public TCustomkdBarSubItem, public TkdBarContainerSource {
  KLV_CLASS(TCustomkdBarContainerItem, TCustomkdBarSubItem)
 public:
  using TCustomkdBarSubItem::TCustomkdBarSubItem;
  ~TCustomkdBarContainerItem() override;
  // Raised before the entries are generated; an exception there is swallowed.
  TNotifyEvent OnGetData;

  int32_t AddListedItemLinks(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original, bool CallData) override;
  void RemoveListedItemLinks(TkdBarItemLinks* Links, int32_t Index, int32_t Count) override;
  void ContainerClosed() override { FClearPending = true; }
  virtual void ClearGeneratedItems() { FClearPending = false; }
  virtual bool BeginsGroup() const { return true; }
  // The container's own links changed.
  virtual void LinksChanged();
  bool HasContent() const override { return static_cast<bool>(OnGetData); }
  bool DataLoaded() const { return FDataLoaded; }

 protected:
  // The generated entries, inserted at Index; returns how many.
  virtual int32_t AddEntries(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original) { return 0; }
  bool FDataLoaded = false;
  bool FClearPending = false;
};

class TkdBarListItem : public TCustomkdBarContainerItem {
  KLV_CLASS(TkdBarListItem, TCustomkdBarContainerItem)
 public:
  explicit TkdBarListItem(TComponent* AOwner);
  ~TkdBarListItem() override;

  TStrings* GetItems() const { return FItems.get(); }
  TStrings* Items() const { return FItems.get(); }
  void SetItems(TStrings* Value);
  int32_t GetItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t Value);
  // ItemIndex counted without the "-" separator strings (-1 when out of range).
  int32_t GetDataIndex() const;
  void SetDataIndex(int32_t Value);
  bool GetShowCheck() const { return FShowCheck; }
  void SetShowCheck(bool Value) { FShowCheck = Value; }
  bool GetShowNumbers() const { return FShowNumbers; }
  void SetShowNumbers(bool Value) { FShowNumbers = Value; }

  virtual void GetDisplayText(const std::string& Source, std::string& Text) { Text = Source; }
  bool HasContent() const override;
  void Click() override;
  void ClearGeneratedItems() override;
  void RemoveListedItemLinks(TkdBarItemLinks* Links, int32_t Index, int32_t Count) override;
  // The caption of the entry for the K-th shown string (K from 0).
  static std::string EntryCaption(int32_t K, const std::string& Text, bool Numbers);
  int32_t GeneratedCount() const { return static_cast<int32_t>(FButtons.size()); }

 protected:
  int32_t AddEntries(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // A generated entry was chosen: ItemIndex takes it and the list's OnClick fires.
  virtual void EntryClick(TObject* Sender);

 private:
  void ItemsChanged(TObject* Sender);
  std::unique_ptr<TStringList> FItems;
  int32_t FItemIndex = -1;
  bool FShowCheck = false;
  bool FShowNumbers = true;
  std::vector<TkdBarButton*> FButtons;
};

class TkdBarContainerItem : public TCustomkdBarContainerItem {
  KLV_CLASS(TkdBarContainerItem, TCustomkdBarContainerItem)
 public:
  using TCustomkdBarContainerItem::TCustomkdBarContainerItem;
  // Some link's item is available (links without items count as available; none do not).
  bool HasAvailableLinks() const;
  bool HasContent() const override;

 protected:
  int32_t AddEntries(TkdBarItemLinks* Links, int32_t Index, TkdBarItemLink* Original) override;
};

// ---- Views

class TkdBarSubItemControl : public TkdBarItemControl {
  KLV_CLASS(TkdBarSubItemControl, TkdBarItemControl)
 public:
  TkdBarSubItemControl(TCustomkdBarControl* AParent, TkdBarItemLink* AItemLink);
  ~TkdBarSubItemControl() override;

  TCustomkdBarSubItem* SubItem() const;
  // The open menu of this view, or none.
  TkdBarSubMenuControl* GetSubMenuControl() const;
  virtual bool CanOpen() const { return true; }

  bool CanClick() const override { return false; }
  void Click() override {}
  void GlyphChanged() override { Realign(); }
  void Activate() override;
  void Deactivate() override;
  void DeactivateNow() override;
  void Press(bool ByMouse) override;
  void KeyDown(uint16_t Key) override;
  bool WantsKey(uint16_t Key) const override;
  bool ClosesMenusOnClick() const override { return false; }
  bool IsExpandable() const override { return true; }
  int32_t GetWidth() override;
  int32_t GetHeight() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;
  // Opens the menu now (the timer's end, a press, a toolbar in its pressed mode).
  void OpenNow();

 protected:
  virtual TkdBarSubMenuControl* CreateSubMenuControl();
  // The menu went: a container takes its entries back.
  virtual void SubMenuClosed() {}
  bool InMenu() const;
  void SelectFirstEntry();
  TkdBarSubMenuControl* FMenu = nullptr;
};

class TkdBarContainerItemControl : public TkdBarSubItemControl {
  KLV_CLASS(TkdBarContainerItemControl, TkdBarSubItemControl)
 public:
  using TkdBarSubItemControl::TkdBarSubItemControl;
  // Expanded in place in a menu: it takes no room and no selection there.
  bool CanSelect() const override;
  bool IsExpandable() const override;
  std::string GetCaption() const override;
  int32_t GetHeight() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;

 protected:
  TkdBarSubMenuControl* CreateSubMenuControl() override;
  void SubMenuClosed() override;
  int32_t FGenerated = 0;
};

// The delay before a sub-menu opens or closes when the mouse rests on or leaves its item.
inline constexpr UINT kdSubMenuDelay = 400;
// Registers the item kinds of this file (once).
void RegisterSubItemKinds();

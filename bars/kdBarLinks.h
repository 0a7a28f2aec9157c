// Item links: one appearance of an item in a bar or menu, with its own overrides,
// visibility, group separator and usage data; and the ordered link collection of one
// owner, with its derived lists (available, visible, shown) and the order of recent use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bars/kdBarTypes.h"
#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "classlib/Events.h"
#include "classlib/Scopes.h"
#include "classlib/ShortCuts.h"

class TkdBarItemLink : public TCollectionItem {
  KLV_CLASS(TkdBarItemLink, TCollectionItem)
 public:
  explicit TkdBarItemLink(TCollection* ACollection);
  ~TkdBarItemLink() override;

  TkdBarItemLinks* GetLinks() const;
  TkdBarManager* GetBarManager() const;
  TCustomkdBarControl* GetBarControl() const;
  TkdBarItemControl* GetControl() const { return FControl; }
  // The link a generated link came from; the link itself otherwise.
  virtual TkdBarItemLink* GetOriginalLink() { return GeneratedFrom ? GeneratedFrom->GetOriginalLink() : this; }
  // Set on a link a container generated into a menu: the container's link it stands for.
  TkdBarItemLink* GeneratedFrom = nullptr;

  // ---- Properties
  bool GetStoredBeginGroup() const { return FBeginGroup; }
  // The effective flag: the first shown link never begins a group; a shown link begins
  // one when it or an available link hidden between it and the previous shown link does.
  bool GetBeginGroup() const;
  void SetBeginGroup(bool Value);
  TkdBarItem* GetItem() const { return FItem; }
  void SetItem(TkdBarItem* Value);
  bool GetMostRecentlyUsed() const { return FMostRecentlyUsed; }
  void SetMostRecentlyUsed(bool Value);
  const std::string& GetUserCaption() const { return FUserCaption; }
  void SetUserCaption(const std::string& Value);
  TkdBarUserDefines GetUserDefine() const { return FUserDefine; }
  void SetUserDefine(TkdBarUserDefines Value);
  TBitmap* GetUserGlyph() const { return FUserGlyph.get(); }
  void SetUserGlyph(TBitmap* Value);
  TkdBarPaintStyle GetUserPaintStyle() const { return FUserPaintStyle; }
  void SetUserPaintStyle(TkdBarPaintStyle Value);
  int32_t GetUserWidth() const { return FUserWidth; }
  void SetUserWidth(int32_t Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetLoadedVisible() const { return FLoadedVisible; }
  void* Data = nullptr;

  // ---- Effective values
  std::string GetCaption() const;
  TBitmap* GetGlyph() const;
  TkdBarPaintStyle GetPaintStyle() const;
  int32_t GetWidth() const;

  // ---- Places
  int32_t GetAvailableIndex() const;
  int32_t GetVisibleIndex() const;
  int32_t GetShownIndex() const;
  RECT ItemRect{0, 0, 0, 0};
  int32_t LineSize = 0;

  // ---- Usage
  int32_t UseCount = 0;
  int32_t LoadedRecentIndex = -1;
  int32_t LoadedUseCount = 0;
  int32_t GetRecentIndex() const;
  void SetRecentIndex(int32_t Value);
  void BringToFront(bool Count = false);
  void SendToBack();
  void CopyUsage(const TkdBarItemLink* Source);
  void ResetUsage();
  void MarkUsed(bool Count);
  void SaveRecentIndex() { FSavedRecentIndex = GetRecentIndex(); }
  void RestoreRecentIndex() {
    if (FSavedRecentIndex >= 0) SetRecentIndex(FSavedRecentIndex);
  }

  // ---- Views
  void CreateControl();
  void DestroyControl();
  void UpdateAction();

  // ---- Keys
  // Whether the key (with Shift and Ctrl) types the accelerator of the effective caption.
  bool IsAccel(uint16_t Key, TShiftState Shift) const;
  // The accelerator character of a caption, lower-cased (0: none).
  static char AccelOf(std::string_view Caption, bool* UpperCase = nullptr);

  void Assign(TPersistent* Source) override;
  // Every change: the design notice, OnItemLinkChange.
  void Changed();
  // Taken before calling out to a click handler, which may free the link.
  TLifeFlag::TWatch LifeWatch() const { return FLife.Watch(); }

 private:
  friend class TkdBarItemLinks;
  friend class TkdBarItem;
  TLifeFlag FLife;
  TkdBarItemControl* FControl = nullptr;
  TkdBarItem* FItem = nullptr;
  bool FBeginGroup = false;
  bool FMostRecentlyUsed = true;
  std::string FUserCaption;
  TkdBarUserDefines FUserDefine;
  std::unique_ptr<TBitmap> FUserGlyph;
  TkdBarPaintStyle FUserPaintStyle = psStandard;
  int32_t FUserWidth = 0;
  bool FVisible = true;
  bool FLoadedVisible = true;
  int32_t FSavedRecentIndex = -1;
};

// Whether Target can be reached from Item through the menus items open (a sub-item's
// links, a drop-down button's menu, at any depth): putting Item into Target would make a
// cycle. Safe on cycles that exist already.
bool ItemOpensLinks(const TkdBarItem* Item, const TkdBarItemLinks* Target);

using TkdBarItemLinksChangedEvent = TDelegate<void(TkdBarItemLinks* Sender)>;

class TkdBarItemLinks : public TCollection {
  KLV_CLASS(TkdBarItemLinks, TCollection)
 public:
  // Owner: a bar, a sub-item, a popup menu or a customizing popup.
  TkdBarItemLinks(TkdBarManager* ABarManager, TObject* AOwner);
  ~TkdBarItemLinks() override;

  TkdBarManager* GetBarManager() const { return FBarManager; }
  void SetBarManager(TkdBarManager* Value) { FBarManager = Value; }
  TObject* GetLinksOwner() const { return FOwner; }
  TkdBar* GetOwnerBar() const;
  TPersistent* GetOwner() const override;
  // The owner's window while it is shown (none once the window went).
  TCustomkdBarControl* GetBarControl() const;

  TkdBarItemLink* Add();
  TkdBarItemLink* GetItem(int32_t Index) const;
  TkdBarItemLink* operator[](int32_t Index) const { return GetItem(Index); }
  int32_t IndexOf(const TkdBarItemLink* Link) const;
  // Removes the links; the items stay.
  void Clear() { TCollection::Clear(); }

  // ---- Derived lists; the readers answer none outside their counts.
  int32_t GetAvailableItemCount() const { return static_cast<int32_t>(FAvailable.size()); }
  TkdBarItemLink* GetAvailableItem(int32_t Index) const;
  int32_t GetVisibleItemCount() const { return static_cast<int32_t>(FVisibleItems.size()); }
  TkdBarItemLink* GetVisibleItem(int32_t Index) const;
  int32_t GetShownItemCount() const { return static_cast<int32_t>(FShown.size()); }
  TkdBarItemLink* GetShownItem(int32_t Index) const;
  int32_t AvailableIndexOf(const TkdBarItemLink* Link) const;
  int32_t VisibleIndexOf(const TkdBarItemLink* Link) const;
  int32_t ShownIndexOf(const TkdBarItemLink* Link) const;
  int32_t GetRecentCount() const { return static_cast<int32_t>(FRecentOrder.size()); }
  TkdBarItemLink* GetRecentItem(int32_t Index) const;
  void RefreshLists();

  // ---- Usage
  bool GetUseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value);
  bool UsesRecentItems() const;
  int32_t CalcRecentItemCount() const;
  int32_t GetRecentItemCount() const { return FRecentItemCount; }
  void SetRecentItemCount(int32_t Value);
  void RestoreRecentItemCount();
  void ApplyLoadedState(bool ApplyVisibility = true);
  void CompactRecentOrder();
  void AssignUsage(const TkdBarItemLinks* Source);

  // ---- Keys
  void UpdateActions();
  bool IsShortCut(TkdShortCut ShortCut);
  TkdBarItemLink* FindAccel(uint16_t Key, TShiftState Shift, TkdBarItemLink* Start);
  TkdBarItemLink* GetFirstSelectable() const;
  TkdBarItemLink* GetLastSelectable() const;
  TkdBarItemLink* GetNextSelectable(TkdBarItemLink* From) const;
  TkdBarItemLink* GetPrevSelectable(TkdBarItemLink* From) const;

  // ---- The owner's window
  TCustomkdBarControl* CreateBarControl();
  // A window made for the links elsewhere (a container's menu) or gone (none).
  void SetBarControl(TCustomkdBarControl* Value) { FBarControl = Value; }
  void DestroyBarControl();
  bool ContainsItem(const TkdBarItem* Item) const;
  bool CanCustomize() const;
  bool IsAssigning() const { return FAssigning; }
  void Assign(TPersistent* Source) override;
  TkdBarItemLinksChangedEvent OnChange;

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  friend class TkdBarItemLink;
  std::vector<TkdBarItemLink*> SelectableLinks() const;
  void RemoveFromRecent(TkdBarItemLink* Link);

  TkdBarManager* FBarManager;
  TObject* FOwner;
  TCustomkdBarControl* FBarControl = nullptr;
  bool FUseRecentItems = true;
  int32_t FRecentItemCount = -1;
  int32_t FPrevRecentItemCount = -1;
  bool FAssigning = false;
  bool FListsReady = false;
  bool FListsDeferred = false;
  std::vector<TkdBarItemLink*> FAvailable;
  std::vector<TkdBarItemLink*> FVisibleItems;
  std::vector<TkdBarItemLink*> FShown;
  std::vector<TkdBarItemLink*> FRecentOrder;
  // Positions in the three derived lists, so that a link finds its place at once (views
  // ask for it on every layout and paint).
  std::unordered_map<const TkdBarItemLink*, int32_t> FAvailableIndex, FVisibleIndex, FShownIndex;
  // Per shown link: it begins a group (computed with the lists, read in constant time).
  std::vector<char> FShownGroup;
  void Reindex();
  void RefreshGroups();
};

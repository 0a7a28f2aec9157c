// Items: the commands of the bars (TkdBarItem), the ordinary button (TkdBarButton) and the
// link that keeps an item in step with a standard action. An item is never drawn itself;
// each of its links has a view, and the item tells those views about its changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBarTypes.h"
#include "classlib/Actions.h"
#include "classlib/Component.h"
#include "classlib/Events.h"
#include "classlib/Graphics.h"
#include "lookandfeel/kcClasses.h"

class TCustomImageList;

extern const TResStringRec SkdRecursiveSubItems;

class TkdBarItem : public TComponent {
  KLV_CLASS(TkdBarItem, TComponent)
 public:
  // The manager is the owner form's, else the first live manager, else none.
  explicit TkdBarItem(TComponent* AOwner);
  ~TkdBarItem() override;

  TkdBarManager* GetBarManager() const { return FBarManager; }
  void SetBarManager(TkdBarManager* Value);
  void Loaded() override;
  void SetName(const std::string& NewName) override;
  bool HasParent() const override;
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

  // ---- Properties
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* Value);
  TkdBarItemAlign GetAlign() const { return FAlign; }
  void SetAlign(TkdBarItemAlign Value);
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  int32_t GetCategory() const { return FCategory; }
  void SetCategory(int32_t Value);
  const std::string& GetDescription() const { return FDescription; }
  void SetDescription(const std::string& Value);
  // Outside design mode, while customizing, every item of a category reports True.
  bool GetEnabled() const;
  void SetEnabled(bool Value);
  uint32_t GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(uint32_t Value) { FHelpContext = Value; }
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  TkdBarItemVisible GetVisible() const { return FVisible; }
  void SetVisible(TkdBarItemVisible Value);
  TkdBarItemVisible GetLoadedVisible() const { return FLoadedVisible; }
  TBitmap* GetGlyph() const { return FGlyph.get(); }
  void SetGlyph(TBitmap* Value);
  int32_t GetImageIndex() const { return FImageIndex; }
  virtual void SetImageIndex(int32_t Value);
  TkdShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TkdShortCut Value);
  // A key a menu shows beside the caption when the item has none of its own, bound to
  // nothing: the command whose key the focused control answers itself (Ctrl+C in an edit
  // box) shows it without taking it away from that control.
  TkdShortCut GetShownShortCut() const { return FShownShortCut; }
  void SetShownShortCut(TkdShortCut Value);
  bool GetUnclickAfterDoing() const { return FUnclickAfterDoing; }
  void SetUnclickAfterDoing(bool Value) { FUnclickAfterDoing = Value; }
  TNotifyEvent OnClick;
  TNotifyEvent OnDestroy;

  // ---- Links
  int32_t GetLinkCount() const { return static_cast<int32_t>(FLinks.size()); }
  TkdBarItemLink* GetLink(int32_t Index) const;
  TkdBarItemLink* GetCurItemLink() const;
  bool HasViews() const;
  bool HasImage() const;
  // Frees every link of the item.
  void DestroyLinks();
  TkdBarItemLink* ClickItemLink() const { return FClickItemLink; }
  void SetClickItemLink(TkdBarItemLink* Value) { FClickItemLink = Value; }

  // ---- Availability: the item can appear in bars and menus now.
  bool IsAvailable() const;
  bool IsDesigning() const;
  bool IsCustomizing() const;
  bool IsLoadingItem() const;

  // ---- Clicks
  // From shortcuts and code: a click unless the item ignores them.
  virtual void DirectClick();
  void PerformClick() { DirectClick(); }
  // Raises OnClickItem and DoClick; an exception goes to the application's handler.
  virtual void Click();
  virtual void DoClick();

  // ---- Overridable kind behaviour
  virtual void BarManagerChanged() {}
  virtual bool CanClick() const { return true; }
  virtual void CaptionChanged();
  virtual void EnabledChanged();
  virtual int32_t GetActionImageIndex() const { return FImageIndex; }
  virtual void SetActionImageIndex(int32_t Value) { SetImageIndex(Value); }
  virtual bool IsHiddenFromCustomizing() const { return false; }
  virtual void GlyphChanged();
  virtual bool CanAccelerate(const TkdBarItemLink* Link) const { return GetEnabled(); }
  virtual void HideViewWindow(TkdBarItemControl* View) {}
  virtual void HotImageChanged() {}
  virtual bool HasContent() const { return true; }
  virtual void LargeImageChanged() {}
  virtual bool HasViewWindows() const { return false; }
  virtual void BarChanged(TOperation Operation, TkdBar* Bar) {}
  virtual void ShortCutChanged();
  virtual void UpdateViews();
  virtual void RealignWindows();
  virtual bool UsesHotImages() const { return false; }
  virtual bool UsesLargeImages() const { return false; }
  virtual void VisibleChanged();
  virtual TCustomImageList* GetImages() const;
  virtual void AlignChanged() { RealignWindows(); }
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  // The paint style a link of the item falls back to (psStandard but for buttons).
  virtual TkdBarPaintStyle GetItemPaintStyle() const { return psStandard; }
  // The width a link of the item falls back to (0 but for window items).
  virtual int32_t GetItemWidth() const { return 0; }
  // Whether Down is linked to the action's Checked (buttons).
  virtual bool IsCheckedTaken() const { return false; }
  // Whether the hint follows caption changes (not for sub-items).
  virtual bool HintFollowsCaption() const { return true; }
  // The links this item opens as a menu (a sub-item's own, a drop-down button's menu).
  virtual TkdBarItemLinks* GetChildLinks() const { return nullptr; }
  // The links of the item's own menu when it has one (sub-items); the layout store keeps
  // them under the item's name.
  virtual TkdBarItemLinks* GetSubItemLinks() const { return nullptr; }
  virtual bool GetDownValue() const { return false; }
  virtual void SetDownValue(bool) {}

  void AssignTo(TPersistent* Dest) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  friend class TkdBarItemLink;
  friend class TkdBarItemActionLink;
  void AddLink(TkdBarItemLink* Link);
  void RemoveLink(TkdBarItemLink* Link);
  void ApplyLoadedVisible();
  friend class TkdBarManager;
  friend class TkdBarManagerCategories;  // renumbers categories

  TkdBarManager* FBarManager = nullptr;
  std::unique_ptr<TkdBarItemActionLink> FActionLink;
  std::vector<TkdBarItemLink*> FLinks;
  TkdBarItemLink* FClickItemLink = nullptr;
  TkdBarItemAlign FAlign = iaLeft;
  std::string FCaption;
  int32_t FCategory = -1;
  std::string FDescription;
  bool FEnabled = true;
  uint32_t FHelpContext = 0;
  std::string FHint;
  TkdBarItemVisible FVisible = ivAlways;
  TkdBarItemVisible FLoadedVisible = ivAlways;
  std::unique_ptr<TBitmap> FGlyph;
  int32_t FImageIndex = -1;
  TkdShortCut FShortCut = 0;
  TkdShortCut FShownShortCut = 0;
  bool FUnclickAfterDoing = false;
  bool FBindingWithDefaults = false;
};

class TkdBarButton : public TkdBarItem {
  KLV_CLASS(TkdBarButton, TkdBarItem)
 public:
  explicit TkdBarButton(TComponent* AOwner);
  ~TkdBarButton() override;

  bool GetAllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  TkdBarButtonStyle GetButtonStyle() const { return FButtonStyle; }
  void SetButtonStyle(TkdBarButtonStyle Value);
  bool GetCloseSubMenuOnClick() const { return FCloseSubMenuOnClick; }
  void SetCloseSubMenuOnClick(bool Value) { FCloseSubMenuOnClick = Value; }
  bool GetDropDownEnabled() const { return FDropDownEnabled; }
  void SetDropDownEnabled(bool Value);
  int32_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value);
  bool GetDown() const { return FDown; }
  void SetDown(bool Value);
  TkdBarPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
  void SetDropDownMenu(TkdBarPopupMenu* Value);
  bool GetLowered() const { return FLowered; }
  void SetLowered(bool Value);
  TkdBarPaintStyle GetPaintStyle() const { return FPaintStyle; }
  void SetPaintStyle(TkdBarPaintStyle Value);

  bool CanAccelerate(const TkdBarItemLink* Link) const override;
  void DirectClick() override;
  TkdBarPaintStyle GetItemPaintStyle() const override { return FPaintStyle; }
  bool IsCheckedTaken() const override { return true; }
  bool GetDownValue() const override { return FDown; }
  // A drop-down button opens its menu's links.
  TkdBarItemLinks* GetChildLinks() const override;
  void SetDownValue(bool Value) override { SetDown(Value); }

  virtual void ButtonStyleChanged();
  virtual bool CanSelectPaintStyle() const { return true; }
  virtual void DownChanged();
  virtual void DropDownEnabledChanged();
  virtual void PaintStyleChanged();
  // Opens the drop-down menu for a view (the popup menu is a later part).
  virtual void DropDown(TkdBarItemControl* View, int32_t X, int32_t Y, bool ByMouse) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool FAllowAllUp = false;
  TkdBarButtonStyle FButtonStyle = bsDefault;
  bool FCloseSubMenuOnClick = true;
  bool FDropDownEnabled = true;
  int32_t FGroupIndex = 0;
  bool FDown = false;
  TkdBarPopupMenu* FDropDownMenu = nullptr;
  bool FLowered = false;
  TkdBarPaintStyle FPaintStyle = psStandard;
};

// Keeps an item and a standard action in step: every change of the action is taken by
// the item (TkdBarItem::ActionChange without the defaults check).
class TkdBarItemActionLink : public TActionLink {
 public:
  explicit TkdBarItemActionLink(TkdBarItem* AClient) : TActionLink(AClient), FItem(AClient) {}
  TkdBarItem* GetItem() const { return FItem; }

 protected:
  void ActionChanged(TBasicAction* Sender) override;
  void ActionFreed(TBasicAction* Sender) override;

 private:
  TkdBarItem* FItem;
};

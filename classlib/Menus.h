// Menus: items in a tree (caption, shortcut, checked, enabled, visible, radio groups,
// linked actions), main menus whose shortcuts reach the form, and popup menus shown in a
// window of their own with mouse and keyboard tracking.
//
// The shortcut helpers (ShortCut, ShortCutToText, TextToShortCut) are in
// classlib/ShortCuts.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Actions.h"
#include "classlib/Controls.h"
#include "classlib/ShortCuts.h"

class TMenu;

inline constexpr const char* cLineCaption = "-";
inline constexpr const char* SMenuIndexError = "Menu index out of range";
inline constexpr const char* SMenuReinserted = "Menu inserted twice";
inline constexpr const char* SMenuNotFound = "Sub-menu is not in menu";
KLV_EXCEPTION(EMenuError, Exception);

// The caption without its "&" accelerator marks ("&&" stays one "&").
std::string StripHotkey(const std::string& Text);
// Text shown as it stands in a caption: each "&" doubled, so none marks a hotkey.
std::string EscapeHotkeys(std::string_view Text);
// The character after a caption's single "&" (0 when none; "&&" stands for "&" itself).
char HotkeyChar(const std::string& Caption);
// Whether C, in either case, is Caption's hotkey (what Alt and the letter choose).
bool IsAccel(char C, const std::string& Caption);

class TMenuItem;

// A menu item's link to its action: caption, enabled, checked, visible, hint, shortcut
// and image follow the action.
class TMenuActionLink : public TActionLink {
 public:
  explicit TMenuActionLink(TMenuItem* AClient);

 protected:
  void SetCaption(const std::string& Value) override;
  void SetEnabled(bool Value) override;
  void SetChecked(bool Value) override;
  void SetHint(const std::string& Value) override;
  void SetVisible(bool Value) override;
  void SetShortCut(TShortCut Value) override;
  void SetImageIndex(int32_t Value) override;

 private:
  TMenuItem* FItem;
};

class TMenuItem : public TComponent {
  KLV_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  bool GetChecked() const { return FChecked; }
  // Checking a radio item unchecks the other radio items of its group.
  void SetChecked(bool Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetRadioItem() const { return FRadioItem; }
  void SetRadioItem(bool Value) { FRadioItem = Value; }
  uint8_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(uint8_t Value) { FGroupIndex = Value; }
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value) { FDefault = Value; }
  bool GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value) { FImageIndex = Value; }
  // A separator line (caption "-").
  bool IsLine() const { return FCaption == cLineCaption; }

  TBasicAction* GetAction() const { return FActionLink ? FActionLink->GetAction() : nullptr; }
  void SetAction(TBasicAction* Value);

  // Sub-items.
  int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
  int32_t Count() const { return GetCount(); }
  // Raises EMenuError "Menu index out of range" for a bad index.
  TMenuItem* GetItem(int32_t Index) const;
  TMenuItem* Items(int32_t Index) const { return GetItem(Index); }
  // Raises EMenuError "Menu inserted twice" for an item that has a parent already.
  void Add(TMenuItem* Item);
  void Insert(int32_t Index, TMenuItem* Item);
  // Takes the item out (not freed); EMenuError "Sub-menu is not in menu" when absent.
  void Remove(TMenuItem* Item);
  // Frees the item at Index.
  void Delete(int32_t Index);
  void Clear();
  int32_t IndexOf(const TMenuItem* Item) const;
  // The sub-item whose caption without "&" marks is ACaption (letter case ignored).
  TMenuItem* Find(const std::string& ACaption) const;
  TMenuItem* GetParent() const { return FParent; }
  int32_t GetMenuIndex() const { return FParent ? FSlot : -1; }
  void SetMenuIndex(int32_t Value);
  TMenu* GetParentMenu() const;
  // Fires OnClick (or runs the action); AutoCheck toggles Checked first.
  virtual void Click();
  // The enabled, visible item (this one or below) with that shortcut.
  TMenuItem* FindShortCut(TShortCut Value);

  TNotifyEvent OnClick;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TMenu;
  friend class TMenuActionLink;
  std::string FCaption;
  TShortCut FShortCut = 0;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  bool FRadioItem = false;
  uint8_t FGroupIndex = 0;
  bool FDefault = false;
  bool FAutoCheck = false;
  std::string FHint;
  int32_t FImageIndex = -1;
  std::unique_ptr<TMenuActionLink> FActionLink;
  // Renumbers FSlot of the sub-items from position From on.
  void RenumberFrom(size_t From);
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  int32_t FSlot = -1;      // position in the parent's FItems, so no removal searches for it
  TMenu* FMenu = nullptr;  // for the root item
};

class TMenu : public TComponent {
  KLV_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* GetItems() const { return FItems; }
  TMenuItem* Items() const { return FItems; }
  // Clicks the enabled item with the shortcut of Key and Shift; true when one ran.
  bool IsShortCut(uint16_t Key, TShiftState Shift);

 private:
  TMenuItem* FItems;
};

class TMainMenu : public TMenu {
  KLV_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
  KLV_CLASS(TPopupMenu, TMenu)
 public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  // Shows the menu with its top-left corner at X, Y (screen) and tracks the mouse and
  // the keys (Up, Down, Return, Escape) until an item is chosen or the menu is left;
  // the chosen item is clicked after the menu closed. Returns that item (or nullptr).
  TMenuItem* Popup(int32_t X, int32_t Y);
  // The control whose right click showed the menu.
  TComponent* GetPopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  bool GetAutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  TPopupAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
  // The window of the menu while it is shown (nullptr otherwise).
  HWND GetWindowHandle() const;

  TNotifyEvent OnPopup;
  // While the menu is shown: the item that became selected (nullptr when none is), and
  // whether the mouse selected it. The window-handle menus report it as WM_MENUSELECT.
  std::function<void(TMenuItem* Item, bool ByMouse)> OnItemSelect;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  class TMenuWindow* FWindow = nullptr;
  TComponent* FPopupComponent = nullptr;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
};

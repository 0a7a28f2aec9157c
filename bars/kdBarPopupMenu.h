// The popup menu: a context menu built from item links, shown at a screen point or at the
// mouse, as a drop-down button's menu, or by the manager's popup-menu links. Shown from
// the application it runs a message loop of its own and returns once the menu closed.
#pragma once

#include <cstdint>
#include <memory>

#include "bars/kdBarMenuOwner.h"
#include "bars/kdBarTypes.h"
#include "classlib/Component.h"
#include "lookandfeel/kcClasses.h"
#include "classlib/Events.h"
#include "classlib/Graphics.h"
#include "classlib/Scopes.h"
#include "classlib/ShortCuts.h"

extern const TResStringRec SkdNoBarManagers;

using TkdBarPaintSubMenuBarEvent = TDelegate<void(TObject* Sender, TCanvas* Canvas, const RECT& R)>;

class TkdBarPopupMenu : public TComponent, public TkdBarMenuOwner {
  KLV_CLASS(TkdBarPopupMenu, TComponent)
 public:
  // Raises EkdBarManagerError when the program has no bar manager.
  explicit TkdBarPopupMenu(TComponent* AOwner);
  ~TkdBarPopupMenu() override;

  TkdBarManager* GetBarManager() const { return FBarManager; }
  void SetBarManager(TkdBarManager* Value);
  int32_t GetBarSize() const { return FBarSize; }
  void SetBarSize(int32_t Value) { FBarSize = Value < 0 ? 0 : Value; }
  TFont* GetFont() const { return FFont.get(); }
  void SetFont(TFont* Value);
  // The manager's font changed: a menu without a font of its own takes a copy of it.
  void ManagerFontChanged();
  HFONT GetOwnFontHandle() const { return FOwnFontHandle; }
  TkdBarItemLinks* GetItemLinks() const { return FItemLinks.get(); }
  TkdBarItemLinks* ItemLinks() const { return FItemLinks.get(); }
  void SetItemLinks(TkdBarItemLinks* Value);
  bool GetUseOwnFont() const { return FUseOwnFont; }
  void SetUseOwnFont(bool Value);
  bool GetUseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value);
  TBitmap* GetBackgroundBitmap() const { return FBackgroundBitmap.get(); }
  void SetBackgroundBitmap(TBitmap* Value);
  TNotifyEvent OnCloseUp;
  TkdBarPaintSubMenuBarEvent OnPaintBar;
  TNotifyEvent OnPopup;

  void Loaded() override;
  // Shows the menu with its top-left at the screen point; returns once it closed (a drop-
  // down returns at once). Nothing happens while the menu is open.
  void PopupAt(int32_t X, int32_t Y);
  void PopupAtCursor();
  // One opening with an item to keep clear of (OwnerRect, may be none), the width or
  // height the menu flips over, and whether it may animate.
  void PopupEx(int32_t X, int32_t Y, int32_t OwnerWidth, int32_t OwnerHeight, bool Animate, const RECT* OwnerRect);
  // Opens the menu as the drop-down of a button view (no message loop).
  void DropDownFrom(TkdBarButtonControl* View, bool ByMouse);
  void DoPaintBar(TCanvas* Canvas, const RECT& R);
  bool IsShortCut(TkdShortCut ShortCut);
  // The open menu window, or none.
  TkdBarSubMenuControl* GetSubMenuControl() const;
  bool IsPoppedUp() const { return FPoppedUp; }

  // TkdBarMenuOwner
  int32_t MenuBarSize() const override { return FBarSize; }
  void PaintMenuBar(TCanvas* Canvas, const RECT& R) override { DoPaintBar(Canvas, R); }
  TBitmap* MenuBackgroundBitmap() const override { return FBackgroundBitmap.get(); }
  TkdBarItem* MenuOpenerItem() const override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void MakeOwnFont();

  TkdBarManager* FBarManager = nullptr;
  int32_t FBarSize = 0;
  std::unique_ptr<TFont> FFont;
  HFONT FOwnFontHandle = nullptr;
  bool FUseOwnFont = false;
  bool FChangingUseOwnFont = false;
  bool FUseRecentItems = false;
  std::unique_ptr<TBitmap> FBackgroundBitmap;
  std::unique_ptr<TkdBarItemLinks> FItemLinks;
  bool FPoppedUp = false;
  // The next opening.
  bool FNoMessageLoop = false;
  TkdBarButtonControl* FDropDownView = nullptr;
  RECT FOwnerRect{0, 0, 0, 0};
  bool FHasOwnerRect = false;
  int32_t FOwnerWidth = 0, FOwnerHeight = 0;
  bool FAnimate = true;
  TLifeFlag FLife;
};

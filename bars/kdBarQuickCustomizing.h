// Rearranging bars without the Customize dialog's lists: the customizing popup (a right
// click on a command while customizing: reset, delete, its name, its paint style, a group
// before it) and the quick-customization window (the drop-down of a toolbar's mark: the
// buttons that did not fit, and "&Add or Remove Buttons" that shows or hides each button
// of the toolbar). Both are menu-like windows whose entries are temporary items.
#pragma once

#include <cstdint>
#include <memory>

#include "bars/kdBarItems.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"

// The entries of the customizing popup, by tag.
enum TkdBarCustomizingEntry : int32_t {
  // At design time only (a form designer is installed).
  cpeAddSubItem = -4,
  cpeAddButton = -3,
  cpeAddItem = -2,  // a sub-item of the item kinds; each kind's entry has the kind's index
  cpeDeleteBar = -1,
  cpeReset = 0,
  cpeDelete = 1,
  cpeName = 2,
  cpeDefaultStyle = 3,
  cpeTextOnlyAlways = 4,
  cpeTextOnlyInMenus = 5,
  cpeImageAndText = 6,
  cpeBeginGroup = 7,
  cpeVisible = 8,
  cpeMostRecentlyUsed = 9,
};

class TkdBarCustomizingPopup : public TkdBarSubMenuControl {
  KLV_CLASS(TkdBarCustomizingPopup, TkdBarSubMenuControl)
 public:
  // Link: the command clicked (none: a click beside the commands); Links: the clicked
  // window's links.
  TkdBarCustomizingPopup(TkdBarManager* AManager, TkdBarItemLink* Link, TkdBarItemLinks* Links);
  ~TkdBarCustomizingPopup() override;
  // Its entries work while the manager customizes.
  bool IsCustomizing() const override { return false; }
  TkdBarItemLinks* Entries() const { return FEntries.get(); }
  // The entry of that tag (none when the popup has no such entry).
  TkdBarItem* Entry(int32_t Tag) const;

 private:
  void AddEntries(TkdBarItemLink* Link, bool InToolbar);
  std::unique_ptr<TkdBarItemLinks> FEntries;
};

// The open customizing popup and the command it was opened for (none for either).
TkdBarCustomizingPopup* CustomizingPopup();
TkdBarItemLink* CustomizingPopupLink();
// A right click at the client point of a bar window while its manager customizes: the
// popup for the command there; beside the commands nothing opens at run time, the design
// entries alone at design time. Answers whether a popup opened.
bool ShowCustomizingPopup(TCustomkdBarControl* Window, POINT ClientPoint);
// What an entry does to the popup's command (tests call it as a click does).
void CustomizingPopupEntryClick(TObject* Sender);
// What a design entry does: adds a new command of its kind to the clicked window's links
// (after the clicked command), or frees the clicked toolbar. The new command when one was
// made.
TkdBarItem* CustomizingPopupDesignEntryClick(TObject* Sender);
// The name field's commit: a blank name is refused with its message.
void CustomizingPopupNameChanged(TObject* Sender);

// ---- Quick customization ---------------------------------------------------------------

class TkdBarQuickControl;

// The entry of "&Add or Remove Buttons": one shared item whose links each stand for a
// toolbar link (kept in the link's Data); its view looks like that command with a check
// square, and a click shows or hides the command on its toolbar, the menu staying open.
class TkdBarQuickCustItem : public TkdBarButton {
  KLV_CLASS(TkdBarQuickCustItem, TkdBarButton)
 public:
  explicit TkdBarQuickCustItem(TComponent* AOwner);
  // The toolbar link an entry link stands for.
  static TkdBarItemLink* ToolbarLinkOf(const TkdBarItemLink* Entry);
};

// "&Reset Toolbar" and the manager's Customize entry at the end of that menu.
class TkdBarQuickCustExtButton : public TkdBarButton {
  KLV_CLASS(TkdBarQuickCustExtButton, TkdBarButton)
 public:
  explicit TkdBarQuickCustExtButton(TComponent* AOwner);
};

class TkdBarQuickCustItemControl : public TkdBarButtonControl {
  KLV_CLASS(TkdBarQuickCustItemControl, TkdBarButtonControl)
 public:
  using TkdBarButtonControl::TkdBarButtonControl;
  TkdBarItemLink* ToolbarLink() const;

  std::string GetCaption() const override;
  TBitmap* GetGlyph() const override;
  int32_t GetImageIndex() const override;
  TCustomImageList* GetImages() const override;
  std::string GetHint() const override;
  TkdShortCut GetShortCut() const override;
  bool ClosesMenusOnClick() const override { return false; }
  void Click() override;
  int32_t GetWidth() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;
};

class TkdBarQuickCustExtButtonControl : public TkdBarButtonControl {
  KLV_CLASS(TkdBarQuickCustExtButtonControl, TkdBarButtonControl)
 public:
  using TkdBarButtonControl::TkdBarButtonControl;
  int32_t GetWidth() override;
  void Paint(HDC DC, const RECT& R, int32_t PaintType) override;
};

// The drop-down of a toolbar's mark: the commands that did not fit on the toolbar, then
// "&Add or Remove Buttons". Created when the mark drops, freed when it returns to normal.
class TkdBarQuickControl : public TkdBarSubMenuControl {
  KLV_CLASS(TkdBarQuickControl, TkdBarSubMenuControl)
 public:
  explicit TkdBarQuickControl(TkdBarControl* AToolbar);
  ~TkdBarQuickControl() override;

  bool IsCustomizing() const override { return false; }
  bool IsQuickCustomizingWindow() const override { return true; }
  // Closing the chain puts the toolbar's mark back to normal.
  void CloseAll() override;
  TkdBarControl* Toolbar() const { return FToolbar; }
  // The toolbar window is going: the window no longer tells it anything.
  void ForgetToolbar() { FToolbar = nullptr; }
  TkdBarItemLinks* Entries() const { return FEntries.get(); }
  TkdBarSubItem* AddRemoveItem() const { return FAddRemove; }
  // Places the window at the mark (screen coordinates) inside the work area and shows it.
  void SetPosition(const RECT& MarkRect);
  // Another bar window took the selection: the window closes after 200 ms unless the
  // selection comes back to it.
  void StartCloseTimer();
  bool CloseTimerRunning() const;
  // Fills "&Add or Remove Buttons" (each time it opens).
  void BuildAddRemoveMenu();

 private:
  TkdBarControl* FToolbar;
  RECT FMarkRect{};
  std::unique_ptr<TkdBarItemLinks> FEntries;
  TkdBarSubItem* FAddRemove = nullptr;
  TkdBarQuickCustItem* FSharedEntry = nullptr;
};

// The open quick-customization window (none).
TkdBarQuickControl* QuickControl();
// The toolbar's mark went to the dropped state (2) or left it: opens or closes the
// toolbar's quick window.
void QuickControlForMark(TkdBarControl* Toolbar, int32_t OldState, int32_t NewState);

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

extern const TResStringRec SkdBarCustPopupReset;
extern const TResStringRec SkdBarCustPopupDelete;
extern const TResStringRec SkdBarCustPopupName;
extern const TResStringRec SkdBarCustPopupDefaultStyle;
extern const TResStringRec SkdBarCustPopupTextOnlyAlways;
extern const TResStringRec SkdBarCustPopupTextOnlyInMenus;
extern const TResStringRec SkdBarCustPopupImageAndText;
extern const TResStringRec SkdBarCustPopupBeginGroup;
extern const TResStringRec SkdBarBlankCommandName;
extern const TResStringRec SkdBarAddRemoveButtons;
extern const TResStringRec SkdBarResetToolbar;

// The entries of the customizing popup, by tag.
enum TkdBarCustomizingEntry : int32_t {
  cpeReset = 0,
  cpeDelete = 1,
  cpeName = 2,
  cpeDefaultStyle = 3,
  cpeTextOnlyAlways = 4,
  cpeTextOnlyInMenus = 5,
  cpeImageAndText = 6,
  cpeBeginGroup = 7,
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
  void AddEntries(TkdBarItemLink* Link);
  std::unique_ptr<TkdBarItemLinks> FEntries;
};

// The open customizing popup and the command it was opened for (none for either).
TkdBarCustomizingPopup* CustomizingPopup();
TkdBarItemLink* CustomizingPopupLink();
// A right click at the client point of a bar window while its manager customizes: the
// popup for the command there; beside the commands nothing opens at run time. Answers
// whether a popup opened.
bool ShowCustomizingPopup(TCustomkdBarControl* Window, POINT ClientPoint);
// What an entry does to the popup's command (tests call it as a click does).
void CustomizingPopupEntryClick(TObject* Sender);
// The name field's commit: a blank name is refused with its message.
void CustomizingPopupNameChanged(TObject* Sender);

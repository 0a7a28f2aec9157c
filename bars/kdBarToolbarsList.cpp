// The toolbars list item and its view.
#include "bars/kdBarToolbarsList.h"

#include "bars/kdBarExtItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarMenuWindow.h"

KLV_CLASS_IMPL(TkdBarToolbarsListItem)
KLV_CLASS_IMPL(TkdBarToolbarsListItemControl)

// The toolbars list is one of the extra kinds: registering them keeps its place among them.
void RegisterToolbarsListItemKind() { ExtItemsInitialization(); }

TkdBarToolbarsListItem::TkdBarToolbarsListItem(TComponent* AOwner) : TCustomkdBarSubItem(AOwner) {
  RegisterToolbarsListItemKind();
}

TkdBarSubMenuControl* TkdBarToolbarsListItemControl::CreateSubMenuControl() {
  TkdBarManager* M = GetBarManager();
  TCustomkdBarSubItem* Sub = SubItem();
  if (!M || !Sub || M->IsCustomizingOrDesigning()) return nullptr;
  // The entries of earlier lists go once their menus have closed.
  FreeUnusedTempItems();
  TkdBarItemLinks* Links = Sub->ItemLinks();
  Links->Clear();
  M->FillToolbarsPopup(Links);
  auto* Menu = new TkdBarSubMenuControl(M);
  Menu->SetItemLinks(Links);
  Links->SetBarControl(Menu);
  return Menu;
}

// Menus by handle shown through TPopupMenu (see MenuHandles.h).
#include "classlib/MenuHandles.h"

#include <map>
#include <memory>
#include <string>

#include "classlib/Menus.h"

namespace {

// What WM_MENUSELECT needs to know about an entry, kept per TMenuItem because the item itself
// holds neither its menu handle nor its command.
struct TTracked {
  HMENU Menu;     // the menu that holds the entry
  UINT Position;  // its position there
  UINT Id;        // its command (0 for a sub-menu)
  bool Popup;
};

class THandleMenuBuilder {
 public:
  THandleMenuBuilder(TPopupMenu* Popup, HWND Owner, bool Notify) : FPopup(Popup), FOwner(Owner), FNotify(Notify) {}

  void Fill(TMenuItem* Into, HMENU Menu, UINT IndexInParent, UINT& Chosen) {
    // Sent before the entries are counted, so that entries the owner adds or changes while
    // handling it are the ones read below.
    if (FNotify && FOwner)
      SendMessage(FOwner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Menu), MAKELPARAM(IndexInParent, FALSE));
    const int Count = GetMenuItemCount(Menu);
    for (int Pos = 0; Pos < Count; ++Pos) {
      char Text[512] = {};
      MENUITEMINFOA Info{};
      Info.cbSize = sizeof Info;
      Info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE | MIIM_SUBMENU;
      Info.dwTypeData = Text;
      Info.cch = sizeof Text;
      if (!GetMenuItemInfo(Menu, static_cast<UINT>(Pos), TRUE, &Info)) continue;
      // The popup component is the item's owner, whichever sub-menu the item is then added to.
      auto* Item = new TMenuItem(FPopup);
      const bool Separator = Info.fType & MFT_SEPARATOR;
      Item->SetCaption(Separator ? cLineCaption : std::string(Text));
      Item->SetEnabled(!(Info.fState & MFS_GRAYED));
      Item->SetRadioItem(Info.fType & MFT_RADIOCHECK);
      // The item has no parent yet, so SetChecked cannot uncheck its radio siblings: the marks
      // carry over just as the handle menu has them.
      Item->SetChecked(Info.fState & MFS_CHECKED);
      Item->SetDefault(Info.fState & MFS_DEFAULT);
      Into->Add(Item);
      FTracked[Item] = TTracked{Menu, static_cast<UINT>(Pos), Info.hSubMenu ? 0u : Info.wID, Info.hSubMenu != nullptr};
      if (Info.hSubMenu) {
        Fill(Item, Info.hSubMenu, static_cast<UINT>(Pos), Chosen);
      } else if (!Separator) {
        const UINT Id = Info.wID;
        // Chosen is held by reference and must outlive the popup's run. Popup clicks the chosen
        // item before it returns, so the caller can read the command straight afterwards.
        Item->OnClick = [&Chosen, Id](TObject*) { Chosen = Id; };
      }
    }
  }

  // WM_MENUSELECT for the item that became selected.
  void Selected(TMenuItem* Item, bool ByMouse) {
    // Item is null when the selection is lost; the owner gets no message for that.
    if (!FNotify || !FOwner || !Item) return;
    auto It = FTracked.find(Item);
    if (It == FTracked.end()) return;
    const TTracked& T = It->second;
    UINT Flags = (T.Popup ? MF_POPUP : 0) | (ByMouse ? MF_MOUSESELECT : 0) | (Item->IsLine() ? MF_SEPARATOR : 0) |
                 (Item->GetEnabled() ? 0 : MF_GRAYED) | (Item->GetChecked() ? MF_CHECKED : 0);
    // The low word is the position for a sub-menu and the command for any other entry; the high
    // word holds the flags. Selecting a sub-menu at position 3 by key gives 3 and MF_POPUP.
    SendMessage(FOwner, WM_MENUSELECT, MAKEWPARAM(T.Popup ? T.Position : T.Id, Flags),
                reinterpret_cast<LPARAM>(T.Menu));
  }

 private:
  TPopupMenu* FPopup;
  HWND FOwner;
  bool FNotify;
  std::map<TMenuItem*, TTracked> FTracked;
};

}  // namespace

BOOL TrackPopupMenuEx(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, LPTPMPARAMS) {
  if (!IsMenu(Menu)) return FALSE;
  const bool Notify = !(Flags & TPM_NONOTIFY);
  std::unique_ptr<TPopupMenu> Popup(new TPopupMenu(nullptr));
  Popup->SetAlignment((Flags & TPM_RIGHTALIGN) ? paRight : (Flags & TPM_CENTERALIGN) ? paCenter : paLeft);
  UINT Chosen = 0;
  THandleMenuBuilder Builder(Popup.get(), Owner, Notify);
  // Builds the whole tree, sub-menus included, before any window opens.
  Builder.Fill(Popup->GetItems(), Menu, 0, Chosen);
  Popup->OnItemSelect = [&Builder](TMenuItem* Item, bool ByMouse) { Builder.Selected(Item, ByMouse); };
  Popup->Popup(X, Y);
  if (Notify && Owner) SendMessage(Owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  if (Flags & TPM_RETURNCMD) return static_cast<BOOL>(Chosen);
  // Posted, not sent, so the owner handles the command from its message loop after this call has
  // returned. A Chosen of 0 means nothing was picked.
  if (Chosen && Owner) PostMessage(Owner, WM_COMMAND, MAKEWPARAM(Chosen, 0), 0);
  return Chosen != 0;
}

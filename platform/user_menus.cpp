// Menus kept by the window system: handles to lists of entries, and the system menu of each
// window with WS_SYSMENU (restore, move, size, minimize, maximize, close; a document child
// adds "Next"), whose entries follow the window's state each time it is asked for.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/user_internal.h"
#include "platform/win32_sysmenu.h"

namespace klv::platform::user {

namespace {

// Answers the Win32 menu calls from one process-wide table that maps made-up handle numbers to
// lists of entries. A public call takes the table's mutex, turns the handle into a menu, finds an
// entry by position or command, and then reads or changes it. The helpers in the unnamed namespace
// mostly take no lock themselves and rely on the caller holding it. A menu owns its sub-menus
// through the handles in its entries, so freeing it frees them too. System menus sit in the same
// table, with a second map from window to handle; they are built on first request and regrayed
// from the window's style at each later one.
struct MenuEntry {
  UINT type = MFT_STRING;
  // Holds grayed and checked bits only. Whether the entry is the default is worked out from
  // Menu::defaultId when it is asked for.
  UINT state = 0;
  UINT id = 0;
  // Non-null makes this a sub-menu entry: command searches go into it instead of comparing its id,
  // and it can't be the default.
  HMENU sub = nullptr;
  std::string text;
  // Bitmap handles are stored and handed back as given; freeing a menu doesn't delete them, so
  // they stay the caller's. For an MFT_BITMAP entry, item is the picture shown in place of text.
  HBITMAP checked = nullptr, unchecked = nullptr, item = nullptr;
  ULONG_PTR data = 0;
};

struct Menu {
  std::vector<MenuEntry> entries;
  // The command id of the default entry, or -1 for none. It is an id and not an index, so
  // inserting or removing other entries doesn't shift it.
  UINT defaultId = static_cast<UINT>(-1);
};

struct Menus {
  // Recursive because some calls nest while holding it: GetMenuState calls GetMenuItemCount, which
  // locks again.
  std::recursive_mutex m;
  std::map<uintptr_t, std::unique_ptr<Menu>> menus;
  std::map<HWND, HMENU> systemMenus;
  uintptr_t next = 0x70000;
};

Menus& M() {
  static Menus* g = new Menus;  // lives to the very end: windows go at exit
  return *g;
}

// The handle serves only as a map key and is not dereferenced, so a stale, null or invented value
// gives null here.
Menu* Find(HMENU h) {
  auto It = M().menus.find(reinterpret_cast<uintptr_t>(h));
  return It == M().menus.end() ? nullptr : It->second.get();
}

// The entry an item names: by position, or by command (searched in sub-menus too).
MenuEntry* Entry(HMENU h, UINT item, bool byPosition) {
  // The pointer returned points into the menu's vector, so it holds only until entries are added
  // to or removed from that menu, and only under the lock.
  Menu* menu = Find(h);
  if (!menu) return nullptr;
  if (byPosition) return item < menu->entries.size() ? &menu->entries[item] : nullptr;
  for (MenuEntry& e : menu->entries) {
    // Separators are passed over because they usually carry id 0 and would otherwise answer a
    // search for command 0.
    if (!e.sub && e.id == item && !(e.type & MFT_SEPARATOR)) return &e;
    // Depth first, in entry order: a match inside an earlier sub-menu wins over a later entry of
    // this menu with the same id.
    if (e.sub)
      if (MenuEntry* s = Entry(e.sub, item, false)) return s;
  }
  return nullptr;
}

// The menu that holds the entry Item names and its index there (command items are
// searched in sub-menus too).
bool Locate(HMENU h, UINT item, bool byPosition, Menu** owner, size_t* index) {
  // Same search order as Entry, but it gives the owning menu and an index, which inserting and
  // erasing need. The outputs are written only on success, so a caller may preset them with a
  // fallback.
  Menu* menu = Find(h);
  if (!menu) return false;
  if (byPosition) {
    if (item >= menu->entries.size()) return false;
    *owner = menu;
    *index = item;
    return true;
  }
  for (size_t i = 0; i < menu->entries.size(); ++i) {
    MenuEntry& e = menu->entries[i];
    if (!e.sub && e.id == item && !(e.type & MFT_SEPARATOR)) {
      *owner = menu;
      *index = i;
      return true;
    }
    if (e.sub && Locate(e.sub, item, false, owner, index)) return true;
  }
  return false;
}

// Copies the fields the mask names from an item record into an entry.
bool ApplyInfo(MenuEntry& e, const MENUITEMINFOA* info);

void FreeMenu(HMENU h) {
  auto It = M().menus.find(reinterpret_cast<uintptr_t>(h));
  if (It == M().menus.end()) return;
  // The menu leaves the table before its sub-menus are visited, so a chain of handles that leads
  // back here finds nothing and the recursion ends.
  std::unique_ptr<Menu> menu = std::move(It->second);
  M().menus.erase(It);
  for (MenuEntry& e : menu->entries)
    if (e.sub) FreeMenu(e.sub);
}

HMENU NewMenu() {
  // Steps by 4 from 0x70000, so the first handle is 0x70004. Numbers of freed menus aren't handed
  // out again while the counter doesn't wrap, so an old handle doesn't come to name a new menu.
  uintptr_t h = M().next += 4;
  M().menus[h] = std::make_unique<Menu>();
  return reinterpret_cast<HMENU>(h);
}

// A null text makes a separator, with the id the caller passes; an empty string would make an
// ordinary entry without text.
void Add(Menu* menu, UINT id, const char* text, HBITMAP picture = nullptr) {
  MenuEntry e;
  e.id = id;
  e.text = text ? text : "";
  e.type = text ? MFT_STRING : MFT_SEPARATOR;
  e.item = picture;
  menu->entries.push_back(std::move(e));
}

// The standard entries; the close entry's shortcut is Ctrl+F4 in a document child.
void BuildSystemMenu(Menu* menu, bool documentChild) {
  // Gives 7 entries, with Close at position 6, or 9 in a document child, where a second separator
  // and Next follow at 7 and 8.
  menu->entries.clear();
  Add(menu, SC_RESTORE, "&Restore", HBMMENU_POPUP_RESTORE);
  Add(menu, SC_MOVE, "&Move");
  Add(menu, SC_SIZE, "&Size");
  Add(menu, SC_MINIMIZE, "Mi&nimize", HBMMENU_POPUP_MINIMIZE);
  Add(menu, SC_MAXIMIZE, "Ma&ximize", HBMMENU_POPUP_MAXIMIZE);
  Add(menu, 0, nullptr);
  Add(menu, SC_CLOSE, documentChild ? "&Close\tCtrl+F4" : "&Close\tAlt+F4", HBMMENU_POPUP_CLOSE);
  if (documentChild) {
    Add(menu, 0, nullptr);
    Add(menu, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
  }
  menu->defaultId = SC_CLOSE;
}

// What the window's state allows, as the system menu shows it when it opens.
void UpdateSystemMenu(Menu* menu, DWORD style) {
  // Minimized wins when both style bits are set, as for a window minimized from its maximized
  // state: Restore, Move and, with a maximize box, Maximize are then enabled, while Size and
  // Minimize are grayed.
  const bool minimized = style & WS_MINIMIZE, maximized = !minimized && (style & WS_MAXIMIZE);
  for (MenuEntry& e : menu->entries) {
    bool enabled = true;
    switch (e.id) {
      case SC_RESTORE: enabled = minimized || maximized; break;
      case SC_MOVE: enabled = !maximized; break;
      case SC_SIZE: enabled = !minimized && !maximized && (style & WS_THICKFRAME); break;
      case SC_MINIMIZE: enabled = !minimized && (style & WS_MINIMIZEBOX); break;
      case SC_MAXIMIZE: enabled = !maximized && (style & WS_MAXIMIZEBOX); break;
      // Separators, Close, Next and entries the program added keep the state they have.
      default: continue;
    }
    // Touches the grayed bits alone, so a check mark set by the program survives the update.
    e.state = enabled ? (e.state & ~MFS_GRAYED) : (e.state | MFS_GRAYED);
  }
}

bool ApplyInfo(MenuEntry& e, const MENUITEMINFOA* info) {
  const UINT mask = info->fMask;
  if (mask & MIIM_SUBMENU) {
    // Tested before any field is written, so a refused record leaves the entry as it was;
    // SetMenuItemInfoA applies it to a live entry and depends on this.
    if (info->hSubMenu && !Find(info->hSubMenu)) return false;
    e.sub = info->hSubMenu;
  }
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) e.type = info->fType;
  // MFS_DEFAULT is dropped here and handled by ApplyDefault, which must run after this so that it
  // sees the entry's final id.
  if (mask & MIIM_STATE) e.state = info->fState & (MFS_GRAYED | MFS_CHECKED);
  if (mask & MIIM_ID) e.id = info->wID;
  if (mask & MIIM_CHECKMARKS) {
    e.checked = info->hbmpChecked;
    e.unchecked = info->hbmpUnchecked;
  }
  if (mask & MIIM_DATA) e.data = info->dwItemData;
  // hbmpItem is the last field and is absent from the shorter record that RecordUsable also
  // accepts, so the size is checked before reading it.
  if ((mask & MIIM_BITMAP) && info->cbSize >= sizeof(MENUITEMINFOA)) e.item = info->hbmpItem;
  // With MIIM_TYPE, the meaning of dwTypeData depends on fType: a bitmap handle for MFT_BITMAP,
  // ignored for a separator, otherwise a text pointer. MIIM_STRING alone always means text.
  if ((mask & MIIM_TYPE) && (info->fType & MFT_BITMAP)) {
    e.item = reinterpret_cast<HBITMAP>(info->dwTypeData);
    e.text.clear();
  } else if ((mask & MIIM_TYPE) && (info->fType & MFT_SEPARATOR)) {
    e.text.clear();
  } else if (mask & (MIIM_TYPE | MIIM_STRING)) {
    e.text = info->dwTypeData ? info->dwTypeData : "";
  }
  return true;
}

// The default flag lives with the menu (one per menu), as GetMenuItemInfo reads it.
void ApplyDefault(Menu* owner, const MenuEntry& e, const MENUITEMINFOA* info) {
  // Without MIIM_STATE the record says nothing about the default. With it, a missing MFS_DEFAULT
  // clears the default if this entry's id held it, and leaves another entry's default alone.
  if (!(info->fMask & MIIM_STATE) || e.sub) return;
  if (info->fState & MFS_DEFAULT)
    owner->defaultId = e.id;
  else if (owner->defaultId == e.id)
    owner->defaultId = static_cast<UINT>(-1);
}

bool RecordUsable(const MENUITEMINFOA* info) {
  // Accepts the full record or the one without its trailing hbmpItem; a null or smaller one sets
  // ERROR_INVALID_PARAMETER.
  if (info && info->cbSize >= sizeof(MENUITEMINFOA) - sizeof(HBITMAP)) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

void SystemMenuWindowGone(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  auto It = M().systemMenus.find(hwnd);
  if (It == M().systemMenus.end()) return;
  // FreeMenu changes only the menu table, so the iterator into systemMenus is still good for the
  // erase that follows.
  FreeMenu(It->second);
  M().systemMenus.erase(It);
}

}  // namespace klv::platform::user

using namespace klv::platform::user;

HMENU CreatePopupMenu() {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  return NewMenu();
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  if (!Find(menu)) return FALSE;
  // If this is a window's system menu, the link is dropped as well, so the next GetSystemMenu
  // builds a fresh menu instead of using a dead handle.
  for (auto It = M().systemMenus.begin(); It != M().systemMenus.end(); ++It)
    if (It->second == menu) {
      M().systemMenus.erase(It);
      break;
    }
  FreeMenu(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  return Find(menu) != nullptr;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCSTR text) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  Menu* m = Find(menu);
  if (!m) return FALSE;
  MenuEntry e;
  // The MF_ values for separator and bitmap equal their MFT_ counterparts, so the flags serve as
  // the type directly.
  e.type = flags & (MF_SEPARATOR | MF_BITMAP);
  e.state = (flags & (MF_GRAYED | MF_DISABLED) ? MFS_GRAYED : 0) | (flags & MF_CHECKED ? MFS_CHECKED : 0);
  if (flags & MF_POPUP) {
    e.sub = reinterpret_cast<HMENU>(idOrSubMenu);
    // An unknown sub-menu is refused before anything is added. On success the sub-menu belongs to
    // this menu and is freed with it.
    if (!Find(e.sub)) return FALSE;
  } else {
    e.id = static_cast<UINT>(idOrSubMenu);
  }
  if (flags & MF_BITMAP)
    e.item = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
  else if (text && !(flags & MF_SEPARATOR))
    e.text = text;
  m->entries.push_back(std::move(e));
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  Menu* m = Find(menu);
  return m ? static_cast<int>(m->entries.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  MenuEntry* e = pos >= 0 ? Entry(menu, static_cast<UINT>(pos), true) : nullptr;
  // A sub-menu has no command and gives -1, like a bad position; a separator gives its stored id.
  return !e || e->sub ? static_cast<UINT>(-1) : e->id;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  MenuEntry* e = Entry(menu, item, flags & MF_BYPOSITION);
  if (!e) return static_cast<UINT>(-1);
  UINT r = e->type | (e->state & MFS_GRAYED) | (e->state & MFS_CHECKED);
  // The entry count goes in the second byte: a plain sub-menu entry with one item inside gives
  // 0x110, which is MF_POPUP (0x10) plus 1 << 8.
  if (e->sub) r |= MF_POPUP | (static_cast<UINT>(GetMenuItemCount(e->sub)) << 8);
  return r;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  if (!info || info->cbSize < sizeof(MENUITEMINFOA) - sizeof(HBITMAP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuEntry* e = Entry(menu, item, byPosition);
  if (!e) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Menu* owner = Find(menu);
  const UINT mask = info->fMask;
  if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = e->type;
  if (mask & MIIM_STATE) info->fState = e->state | (owner && !e->sub && e->id == owner->defaultId ? MFS_DEFAULT : 0);
  if (mask & MIIM_ID) info->wID = e->sub ? 0 : e->id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = e->sub;
  if (mask & MIIM_CHECKMARKS) {
    info->hbmpChecked = e->checked;
    info->hbmpUnchecked = e->unchecked;
  }
  if (mask & MIIM_DATA) info->dwItemData = e->data;
  if ((mask & MIIM_BITMAP) && info->cbSize >= sizeof(MENUITEMINFOA)) info->hbmpItem = e->item;
  if ((mask & MIIM_TYPE) && (e->type & MFT_BITMAP)) {
    info->dwTypeData = reinterpret_cast<LPSTR>(e->item);
  } else if (mask & (MIIM_TYPE | MIIM_STRING)) {
    // The text with its length; a buffer too small takes what fits (always terminated).
    const UINT len = static_cast<UINT>(e->text.size());
    // A null buffer or zero cch copies nothing but still reports the length, so a caller can ask
    // for the size first. The cch > 0 test also keeps cch - 1 from wrapping round to a huge count.
    if (info->dwTypeData && info->cch > 0) {
      const UINT n = std::min(len, info->cch - 1);
      std::memcpy(info->dwTypeData, e->text.data(), n);
      info->dwTypeData[n] = 0;
    }
    info->cch = len;
  }
  return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  if (!RecordUsable(info)) return FALSE;
  Menu* owner = Find(menu);
  size_t index = owner ? owner->entries.size() : 0;
  if (!owner) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!byPosition) {
    // When the command is found in a sub-menu, owner becomes that sub-menu and the item goes in
    // there, before the match. When it isn't found, owner is unchanged and the item goes at its
    // end.
    if (!Locate(menu, item, false, &owner, &index)) index = owner->entries.size();
  } else if (item < owner->entries.size()) {
    index = item;
  }
  MenuEntry e;
  if (!ApplyInfo(e, info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Runs before the insert because the entry is moved from on the next line.
  ApplyDefault(owner, e, info);
  owner->entries.insert(owner->entries.begin() + static_cast<std::ptrdiff_t>(index), std::move(e));
  return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  if (!RecordUsable(info)) return FALSE;
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, byPosition, &owner, &index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuEntry& e = owner->entries[index];
  const HMENU oldSub = e.sub;
  if (!ApplyInfo(e, info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Replacing or clearing the sub-menu frees the old one; passing the same handle again keeps it.
  if (oldSub && oldSub != e.sub) FreeMenu(oldSub);
  ApplyDefault(owner, e, info);
  return TRUE;
}

namespace {
BOOL TakeOut(HMENU menu, UINT item, UINT flags, bool freeSub) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  Menu* owner = nullptr;
  size_t index = 0;
  if (!Locate(menu, item, flags & MF_BYPOSITION, &owner, &index)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Read before the erase, which destroys the entry. DeleteMenu then frees the sub-menu, while
  // RemoveMenu leaves it as a menu of its own that the caller must destroy.
  const HMENU sub = owner->entries[index].sub;
  owner->entries.erase(owner->entries.begin() + static_cast<std::ptrdiff_t>(index));
  if (sub && freeSub) FreeMenu(sub);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return TakeOut(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return TakeOut(menu, item, flags, false); }

HMENU GetSubMenu(HMENU menu, int pos) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  MenuEntry* e = pos >= 0 ? Entry(menu, static_cast<UINT>(pos), true) : nullptr;
  return e ? e->sub : nullptr;
}

BOOL SetMenuItemBitmaps(HMENU menu, UINT item, UINT flags, HBITMAP unchecked, HBITMAP checked) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  MenuEntry* e = Entry(menu, item, flags & MF_BYPOSITION);
  if (!e) return FALSE;
  e->unchecked = unchecked;
  e->checked = checked;
  return TRUE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  MenuEntry* e = Entry(menu, item, enable & MF_BYPOSITION);
  if (!e) return -1;
  // MFS_GRAYED covers both the MF_GRAYED and MF_DISABLED bits. The old bits are returned as they
  // were set, MF_ENABLED (0) if none, and -1 means no such entry.
  const BOOL was = (e->state & MFS_GRAYED) ? (e->state & MFS_GRAYED) : MF_ENABLED;
  e->state = (e->state & ~MFS_GRAYED) | (enable & (MF_GRAYED | MF_DISABLED));
  return was;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  MenuEntry* e = Entry(menu, item, check & MF_BYPOSITION);
  if (!e) return static_cast<DWORD>(-1);
  const DWORD was = e->state & MFS_CHECKED;
  e->state = (e->state & ~MFS_CHECKED) | (check & MF_CHECKED);
  return was;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  Menu* m = Find(menu);
  if (!m) return FALSE;
  // -1 clears the default and needs no entry to exist.
  if (item == static_cast<UINT>(-1)) {
    m->defaultId = item;
    return TRUE;
  }
  MenuEntry* e = Entry(menu, item, byPosition);
  if (!e || e->sub) return FALSE;
  m->defaultId = e->id;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
  std::lock_guard<std::recursive_mutex> lk(M().m);
  Menu* m = Find(menu);
  if (!m || m->defaultId == static_cast<UINT>(-1)) return static_cast<UINT>(-1);
  for (size_t i = 0; i < m->entries.size(); ++i) {
    const MenuEntry& e = m->entries[i];
    if (e.sub || e.id != m->defaultId || (e.type & MFT_SEPARATOR)) continue;
    // The first entry with the default's id decides: if it is grayed and GMDI_USEDISABLED isn't
    // given, the answer is -1 without looking further. An id whose entry was removed also ends in
    // -1.
    if ((e.state & MFS_GRAYED) && !(flags & GMDI_USEDISABLED)) return static_cast<UINT>(-1);
    return byPosition ? static_cast<UINT>(i) : e.id;
  }
  return static_cast<UINT>(-1);
}

HMENU GetSystemMenu(HWND hwnd, BOOL bRevert) {
  Window* w = FromHandle(hwnd);
  if (!w || !(w->style & WS_SYSMENU)) return nullptr;
  const DWORD style = w->style;
  const bool documentChild = (w->exStyle & WS_EX_MDICHILD) != 0;
  std::lock_guard<std::recursive_mutex> lk(M().m);
  // A reference into the map, so the assignments below store the handle for the window; a new
  // window starts with null.
  HMENU& h = M().systemMenus[hwnd];
  // Reverting throws away the program's changes along with the old handle. A standard menu is
  // built at once under a new handle, but the call returns null, and the caller gets the handle by
  // asking again with FALSE.
  if (h && bRevert) {
    FreeMenu(h);
    h = nullptr;
  }
  if (!h) {
    h = NewMenu();
    BuildSystemMenu(Find(h), documentChild);
  }
  UpdateSystemMenu(Find(h), style);
  return bRevert ? nullptr : h;
}

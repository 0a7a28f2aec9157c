// VxContextMenu: the shell's context menu of namespace objects and its manager in the
// explorer tree.
//
// The namespace side (functions on TNamespace): the shell menu of one item or of a group
// of sibling items, shown with an application popup menu merged in as a last submenu,
// verbs run by name (copy, cut, delete, paste, properties), and the verbs a command
// number stands for. The menus themselves are the platform's (platform/ShellContextMenu.h):
// this side fixes the calls, their flags and order, and what the caller gets back.
//
// The file verbs of those menus (cut, copy, paste, link, delete) and "properties" are
// carried out through TFileVerbTable, which InstallContextMenuVerbs hands to the platform.
//
// The tree side: TContextMenuManager decides which node a right click opens the menu of,
// keeps the selection around that click, shows the menu of the clicked or selected items,
// and passes the menu's callbacks and menu messages on to the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Menus.h"
#include "classlib/Events.h"
#include "classlib/Graphics.h"
#include "shell/VxShellUtilities.h"
#include "treeview/VxTrees.h"

class TCustomVxExplorerTree;

// Per item of a merged application popup: the command number given to it.
using TMenuItemIDArray = std::vector<int32_t>;

// Callbacks of a shown menu: before it is tracked (answers whether to show it), before a
// command runs (answers whether the caller took it), after the shell ran a command.
using TContextMenuShowCallback = std::function<bool(TNamespace* NS, HMENU Menu)>;
using TContextMenuCmdCallback = std::function<bool(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID)>;
using TContextMenuAfterCmdCallback =
    std::function<void(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID, bool Successful)>;

struct TContextMenuCallbacks {
  TContextMenuShowCallback Show;
  TContextMenuCmdCallback Command;
  TContextMenuAfterCmdCallback AfterCommand;
};

// --- The namespace's menu operations ------------------------------------------------------

// The shell menu of sibling items of NS's parent folder (relative PIDLs); null when the
// array is empty or the shell gives none. The caller releases it.
IContextMenu* ContextMenuOf(TNamespace* NS, const TPIDLArray& PIDLs);
// Runs Verb on the items: the menu's own command when one of its items answers that verb
// (letter case ignored), else the verb text itself.
bool ExecuteVerb(TNamespace* NS, const std::u16string& Verb, const TPIDLArray& PIDLs);
// Every object lies directly in NS's parent folder; a warning names the fault otherwise
// (not for the desktop). An empty array answers true.
bool AreSiblings(TNamespace* NS, const TNamespaceArray& Namespaces);
bool AllCanDelete(const TNamespaceArray& Namespaces);
bool AllHavePropertySheets(const TNamespaceArray& Namespaces);
bool NamespaceCopy(TNamespace* NS, const TNamespaceArray& Namespaces);
bool NamespaceCut(TNamespace* NS, const TNamespaceArray& Namespaces);
bool NamespaceDelete(TNamespace* NS, const TNamespaceArray& Namespaces);
// Pastes the clipboard's files into each target folder.
bool NamespacePaste(TNamespace* NS, const TNamespaceArray& Targets);
// Our properties dialog for the objects (one sheet for all).
void NamespaceShowProperties(TNamespace* NS, const TNamespaceArray& Namespaces);

// Shows the shell menu of the items at Point (screen; null: the mouse position) for Owner;
// Popup (optional) is merged as a submenu named SubMenuCaption. Answers whether a chosen
// command succeeded; false when the menu was cancelled.
bool RunContextMenu(TNamespace* NS, HWND Owner, const TPIDLArray& PIDLs, bool AbsolutePIDLs,
                    const std::string& SubMenuCaption, TPopupMenu* Popup, const TPoint* Point,
                    const TContextMenuCallbacks& Callbacks);
bool RunOwnContextMenu(TNamespace* NS, HWND Owner, const std::string& SubMenuCaption, TPopupMenu* Popup,
                       const TPoint* Point, const TContextMenuCallbacks& Callbacks);
bool RunGroupContextMenu(TNamespace* NS, HWND Owner, const TNamespaceArray& Namespaces, bool Absolute,
                         const std::string& SubMenuCaption, TPopupMenu* Popup, const TPoint* Point,
                         const TContextMenuCallbacks& Callbacks);
// Adds a separator and a submenu Caption holding Popup's top-level items at the end of
// ShellMenu; IDs gets each item's command number, SubMenu the submenu (null on failure).
void MergePopupMenu(HMENU ShellMenu, const std::string& Caption, TPopupMenu* Popup, TMenuItemIDArray& IDs,
                    HMENU& SubMenu);
// The verb of a command number of NS's menu while it is shown; empty otherwise.
std::u16string VerbOfCommand(TNamespace* NS, int32_t Command);
// Passes a menu message to NS's shown menu (its second or third interface).
bool HandleMenuMessage(TNamespace* NS, UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result);
// True while NS's menu is shown.
bool HasLiveContextMenu(TNamespace* NS);

// --- What the file verbs do --------------------------------------------------------------

// The verbs of the shell menus that act on files, and "properties". Each answers whether
// it was done (or started). Empty entries make their verbs fail.
struct TFileVerbTable {
  std::function<bool(HWND Owner, const std::vector<std::string>& Paths)> Copy;
  std::function<bool(HWND Owner, const std::vector<std::string>& Paths)> Cut;
  std::function<bool(HWND Owner, const std::string& TargetFolder)> Paste;
  std::function<bool(HWND Owner, const std::vector<std::string>& Paths)> Link;
  std::function<bool(HWND Owner, const std::vector<std::string>& Paths)> Delete;
  std::function<bool(HWND Owner, const TNamespaceArray& Namespaces)> Properties;
};
// The table the shell menus' verbs go through (filled with the program's file transfer
// and properties dialog by InstallContextMenuVerbs; tests may replace entries).
TFileVerbTable& FileVerbs();
// Hands the verbs to the platform's menus. Idempotent.
void InstallContextMenuVerbs();

// --- The explorer tree's context menu manager -----------------------------------------

// The tree's events around its shell menu.
using TKETContextMenuShowEvent =
    TDelegate<void(TCustomVxExplorerTree* Sender, TNamespace* NS, HMENU Menu, bool& Allow)>;
using TKETContextMenuCmdEvent = TDelegate<void(TCustomVxExplorerTree* Sender, TNamespace* NS,
                                               const std::u16string& Verb, int32_t MenuItemID, bool& Handled)>;
using TKETContextMenuAfterCmdEvent = TDelegate<void(TCustomVxExplorerTree* Sender, TNamespace* NS,
                                                    const std::u16string& Verb, int32_t MenuItemID, bool Successful)>;
using TKETContextMenuItemChangeEvent = TDelegate<void(TCustomVxExplorerTree* Sender, TNamespace* NS, int32_t MenuItemID,
                                                      HMENU SubMenuID, bool MouseSelect)>;

class TContextMenuManager {
 public:
  // Hands the shell menus their file verbs (once per process).
  explicit TContextMenuManager(TCustomVxExplorerTree* ATree);
  void ResetState();
  // Right button pressed (ButtonUp false) or released, at X, Y in client coordinates
  // (ScreenPoint: screen coordinates).
  void RightButton(int32_t X, int32_t Y, bool ButtonUp, bool ScreenPoint);
  bool ShowMenuAtMouse(const TPoint& Point);
  bool ShowMenuForSelection();
  void ShowContextMenu(TNamespace* NS, const TPoint& Point);
  void NodeMenuPoint(PVxNode Node, TPoint& Point);
  void HandleMenuMessage(UINT Msg, WPARAM WParam, LRESULT& Result, LPARAM LParam);
  void HandleMenuSelect(UINT Msg, WPARAM WParam, LRESULT& Result, HMENU Menu);
  // The callbacks given to the namespace's menu.
  bool MenuShow(TNamespace* NS, HMENU Menu);
  bool MenuCmd(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID);
  void MenuAfterCmd(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID, bool Successful);

  PVxNode MenuNode = nullptr;
  PVxNode PreviousSelectedNode = nullptr;
  TCustomVxExplorerTree* Tree;
  PVxNode PreviousFocusedNode = nullptr;
  bool RenameActive = false;
  bool ShowingMenu = false;
  bool ContextMenusEnabled = false;
  bool RightClickSelecting = false;
  // Every node selected at the press (PreviousSelectedNode is only the first): the
  // release gives the whole selection back.
  std::vector<PVxNode> PreviousSelection;

 private:
  TContextMenuCallbacks Callbacks();
};

// The explorer tree's context menu: the right button (a temporary selection of the
// clicked node while its menu shows), WM_CONTEXTMENU from the mouse and from the menu key,
// the menu's callbacks (the tree renames in place, marks cut and copied nodes), the menu
// messages passed on to the shell menu, and the Alt keys (Alt+Enter and Alt+double-click
// show the properties of the selection).
#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "shell/VxExplorerTree.h"

namespace {
bool OnLabelOrIcon(const THitInfo& Hit) {
  return Hit.HitNode && (Hit.HitPositions.Contains(hpOnItemLabel) || Hit.HitPositions.Contains(hpOnNormalIcon));
}
}  // namespace

void TCustomVxExplorerTree::SetShellContextSubMenu(TPopupMenu* Value) {
  if (FShellContextSubMenu == Value) return;
  if (FShellContextSubMenu) FShellContextSubMenu->RemoveFreeNotification(this);
  FShellContextSubMenu = Value;
  if (Value) Value->FreeNotification(this);
}

void TCustomVxExplorerTree::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomVxStringTree::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FShellContextSubMenu && FShellContextSubMenu) {
    Beep(100, 100);
    FShellContextSubMenu = nullptr;
  }
}

bool TCustomVxExplorerTree::HandleContextMenuCommand(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID) {
  bool Handled = false;
  OnContextMenuCmd(this, NS, Verb, MenuItemID, Handled);
  if (Handled || Verb != u"rename") return Handled;
  // The tree renames in its in-place editor rather than through the shell.
  FContextMenuManager->RenameActive = true;
  if (GetSelectedCount() == 1) {
    const TColumnIndex Column = GetHeader()->GetColumns()->Count() > 0 ? 0 : -1;
    EditNodeCell(FirstSelectedNode(), Column);
  }
  return true;
}

void TCustomVxExplorerTree::InvokeContextMenuCommand(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID,
                                                     bool Successful) {
  OnContextMenuAfterCmd(this, NS, Verb, MenuItemID, Successful);
  if (!Successful) return;
  std::u16string Lower = Verb;
  for (char16_t& C : Lower) C = klv::platform::WideLower(C);
  if (Lower == u"cut")
    MarkCut();
  else if (Lower == u"copy")
    MarkCopied();
}

bool TCustomVxExplorerTree::FireOnContextMenuShow(TNamespace* NS, HMENU Menu) {
  bool Allow = true;
  OnContextMenuShow(this, NS, Menu, Allow);
  return Allow;
}

void TCustomVxExplorerTree::FireOnContextMenuItemChange(TNamespace* NS, int32_t MenuItemID, HMENU SubMenuID,
                                                        bool MouseSelect) {
  OnContextMenuItemChange(this, NS, MenuItemID, SubMenuID, MouseSelect);
}

void TCustomVxExplorerTree::ShowSelectedProperties() {
  TNamespace* First = NamespaceOf(FirstSelectedNode());
  if (!First) return;
  std::vector<TNamespace*> Selection;
  SelectionNamespaces(Selection);
  NamespaceShowProperties(First, Selection);
}

bool TCustomVxExplorerTree::HasPopupFor(PVxNode Node, TColumnIndex Column, const TPoint& Position) {
  return TCustomVxStringTree::HasPopupFor(Node, Column, Position) ||
         (HasShellOption(toContextMenus) && NamespaceOf(Node) != nullptr);
}

TPopupMenu* TCustomVxExplorerTree::FireOnGetPopupMenu(PVxNode Node, TColumnIndex Column, const TPoint& Position) {
  TPopupMenu* Menu = TCustomVxStringTree::FireOnGetPopupMenu(Node, Column, Position);
  if (HasShellOption(toContextMenus)) {
    THitInfo Hit;
    HitTestAt(Position.x, Position.y, Hit);
    // The shell menu belongs to a node's label and icons.
    if (Hit.HitNode && (OnLabelOrIcon(Hit) || Hit.HitPositions.Contains(hpOnStateIcon))) Menu = nullptr;
  }
  if (Menu) Menu->SetPopupComponent(this);
  return Menu;
}

void TCustomVxExplorerTree::WndProc(TMessage& Message) {
  if (Message.Msg == WM_PAINT && FSystemImagesPending) TakeSystemImages();
  if (Message.Msg == WM_MOUSEMOVE && HasState(tsOLEDragPending) && HasState(tsRightButtonDown)) {
    TCustomVxStringTree::WndProc(Message);
    // A right-button drag took the release: the right click's temporary selection ends
    // as after a click.
    if (!HasState(tsRightButtonDown))
      FContextMenuManager->RightButton(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam), true, false);
    return;
  }
  if (Message.Msg != WM_RBUTTONUP) {
    TCustomVxStringTree::WndProc(Message);
    return;
  }
  const int32_t X = GET_X_LPARAM(Message.LParam), Y = GET_Y_LPARAM(Message.LParam);
  TCustomVxStringTree::WndProc(Message);  // the tree view's release, then WM_CONTEXTMENU
  FContextMenuManager->RightButton(X, Y, true, false);
  if (GetCapture() == GetHandle()) ReleaseCapture();
}

bool TCustomVxExplorerTree::DispatchContextMenuMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CONTEXTMENU: {
      if (HasState(tsOLEDragging) || HasMiscOption(toKETReadOnly)) {
        Message.Result = 1;
        return true;
      }
      const TPoint Screen{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      bool Shown = false;
      if (Screen.x == -1 && Screen.y == -1) {
        Shown = FContextMenuManager->ShowMenuForSelection();
        if (!Shown && !FContextMenuManager->ContextMenusEnabled && GetSelectedCount() > 0) {
          TPoint P;
          FContextMenuManager->NodeMenuPoint(FirstSelectedNode(), P);
          Message.LParam =
              MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(P.x)), static_cast<WORD>(static_cast<SHORT>(P.y)));
        }
        FContextMenuManager->ResetState();
      } else {
        const TPoint Client = ScreenToClient(Screen);
        THitInfo Hit;
        HitTestAt(Client.x, Client.y, Hit);
        if (OnLabelOrIcon(Hit) && Hit.HitColumn < 1) Shown = FContextMenuManager->ShowMenuAtMouse(Screen);
      }
      // A shown shell menu is the answer; the tree view's own menu would follow it.
      if (Shown)
        Message.Result = 1;
      else
        HandleContextMenu(Message);
      return true;
    }
    case WM_KEYDOWN:
      // Not the tree view's own node menu: the window system answers the key's release
      // with WM_CONTEXTMENU, which opens the shell menu.
      if (Message.WParam != VK_APPS) return false;
      DefaultHandler(Message);
      return true;
    case WM_SYSKEYDOWN:
      if (Message.LParam & (1L << 29)) FAltKeyDown = true;
      return false;
    case WM_SYSKEYUP:
      TCustomVxStringTree::Dispatch(Message);
      FAltKeyDown = false;
      return true;
    case WM_KILLFOCUS:
      FAltKeyDown = false;
      if (!HasState(tsOLEDragging)) return false;
      DefaultHandler(Message);  // the tree's own drag keeps its state while another window takes the focus
      return true;
    case WM_SYSCHAR:
      if (Message.WParam == VK_RETURN && FAltKeyDown && NamespaceOf(FirstSelectedNode())) {
        ShowSelectedProperties();
        Message.Result = 0;
        return true;
      }
      DefaultHandler(Message);
      return true;
    case WM_LBUTTONDBLCLK:
      if (!FAltKeyDown) return false;
      ShowSelectedProperties();
      return true;
    case WM_RBUTTONDOWN: {
      const int32_t X = GET_X_LPARAM(Message.LParam), Y = GET_Y_LPARAM(Message.LParam);
      FContextMenuManager->RightButton(X, Y, false, false);
      TCustomVxStringTree::Dispatch(Message);
      return true;
    }
    case WM_RBUTTONDBLCLK: {
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      THitInfo Hit;
      HitTestAt(P.x, P.y, Hit);
      FireOnTreeDblClick(Hit.HitNode, mbRight, P);
      return true;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      TCustomVxStringTree::Dispatch(Message);
      FContextMenuManager->HandleMenuMessage(Message.Msg, Message.WParam, Message.Result, Message.LParam);
      return true;
    case WM_INITMENUPOPUP:
    case WM_MENUCHAR:
      DefaultHandler(Message);
      FContextMenuManager->HandleMenuMessage(Message.Msg, Message.WParam, Message.Result, Message.LParam);
      return true;
    case WM_MENUSELECT:
      FContextMenuManager->HandleMenuSelect(Message.Msg, Message.WParam, Message.Result,
                                            reinterpret_cast<HMENU>(Message.LParam));
      return true;
    default: return false;
  }
}

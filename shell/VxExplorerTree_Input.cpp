// Mouse and keys of the explorer tree: the left button (so an expand button may expand a
// folder that a double-click would not), the left double-click (executing a node), the
// refresh keys, collapsing below the focus, and moving the focus without the selection;
// and the window messages the tree handles itself.
#include "shell/VxExplorerTree.h"

#include "classlib/Scopes.h"
#include "shell/VxFileTransfer.h"

void TCustomVxExplorerTree::Dispatch(TMessage& Message) {
  if (DispatchContextMenuMessage(Message)) return;
  switch (Message.Msg) {
    case WM_SHELLNOTIFY: HandleShellNotify(reinterpret_cast<TVxShellEventList*>(Message.WParam)); return;
    case WM_ICONTHREADRESULT: HandleImageResult(reinterpret_cast<void*>(Message.WParam)); return;
    case WM_EDITNODEAGAIN: HandleEditRequest(reinterpret_cast<PVxNode>(Message.WParam)); return;
    case WM_FILETRANSFERDONE:
      if (OnFileTransferDone && Message.WParam && Message.LParam)
        OnFileTransferDone(this, *reinterpret_cast<const TFileOpRequest*>(Message.WParam),
                           *reinterpret_cast<const TFileTransferOutcome*>(Message.LParam));
      return;
    case WM_NCRBUTTONUP:
      if (HeaderRightButtonUp(Message)) return;
      break;
    case WM_LBUTTONDOWN: HandleLeftButtonDown(Message); return;
    case WM_LBUTTONDBLCLK: HandleLeftButtonDblClick(Message); return;
    case WM_MOUSEMOVE:
      TCustomVxStringTree::Dispatch(Message);
      // A change list dropped while a menu or a drag ran: refresh once both are over.
      if (FRefreshDeferred && !FContextMenuManager->ShowingMenu && !IsDragging()) {
        FRefreshDeferred = false;
        RefreshTree(false);
      }
      return;
    case WM_NCDESTROY:
      SetImageThreadRegistration(false);
      SetNotifierRegistration(false);
      break;
    case WM_QUERYENDSESSION:
      Message.Result = 1;
      SetNotifierRegistration(false);
      return;
    default: break;
  }
  TCustomVxStringTree::Dispatch(Message);
}

void TCustomVxExplorerTree::HandleLeftButtonDown(TMessage& Message) {
  THitInfo Hit;
  HitTestAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam), Hit);
  TScopedValue<bool> ButtonHit(FExpandButtonHit, Hit.HitPositions.Contains(hpOnItemButton));
  TCustomVxStringTree::Dispatch(Message);
}

void TCustomVxExplorerTree::HandleLeftButtonDblClick(TMessage& Message) {
  const TPoint Pt{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
  THitInfo Hit;
  HitTestAt(Pt.x, Pt.y, Hit);
  {
    TScopedValue<bool> ButtonHit(FExpandButtonHit, Hit.HitPositions.Contains(hpOnItemButton));
    TCustomVxStringTree::Dispatch(Message);
  }
  if (Hit.HitNode && FirstSelectedNode() == Hit.HitNode &&
      (Hit.HitPositions.Contains(hpOnItemLabel) || Hit.HitPositions.Contains(hpOnNormalIcon)))
    ExecuteNode(Hit.HitNode);
  FireOnTreeDblClick(Hit.HitNode, mbLeft, Pt);
}

PVxNode TCustomVxExplorerTree::LastFullyVisibleNode() {
  PVxNode Top = GetTopNode();
  if (!Top) return nullptr;
  const int64_t ClientHeight = GetClientHeight();
  int64_t Sum = GetNodeHeight(Top);
  PVxNode N = Top;
  while (N->NextSibling && Sum < ClientHeight) {
    N = N->NextSibling;
    Sum += GetNodeHeight(N);
  }
  if (!N->NextSibling && Sum < ClientHeight) return N;  // no sibling left: the last one
  PVxNode Before = N->PrevSibling ? N->PrevSibling : N;
  if (N->Parent && N == N->Parent->LastChild) return N;
  return Before;
}

bool TCustomVxExplorerTree::FireOnKeyAction(uint16_t& CharCode, TShiftState& Shift) {
  if (!TCustomVxStringTree::FireOnKeyAction(CharCode, Shift)) return false;
  if (HandleFileKey(CharCode, Shift)) return CharCode != VK_INSERT;
  const bool Ctrl = Shift.Contains(ssCtrl);
  PVxNode Focused = GetFocusedNode();
  auto FocusOnly = [this](PVxNode N) {
    if (N) SetFocusedNode(N);
  };
  switch (CharCode) {
    case VK_PRIOR:
      if (!Ctrl) break;
      if (!Focused) {
        FocusOnly(GetRootNode()->FirstChild);
      } else if (Focused == GetTopNode()) {
        SetOffsetY(GetOffsetY() + GetClientHeight());
        FocusOnly(GetTopNode());
      } else {
        FocusOnly(GetTopNode());
      }
      return false;
    case VK_NEXT: {
      if (!Ctrl) break;
      if (!Focused) {
        FocusOnly(GetRootNode()->FirstChild);
        return false;
      }
      PVxNode Target = LastFullyVisibleNode();
      PVxNode LastTop = GetRootNode()->LastChild;
      if (Target && Target != Focused && Focused != LastTop) {
        FocusOnly(Target);
      } else {
        const int64_t Before = GetOffsetY();
        SetOffsetY(Before - GetClientHeight());
        BringNodeIntoView(GetTopNode(), false, HasMiscOption(toAutoScrollHorz));
        FocusOnly(GetOffsetY() == Before ? LastTop : LastFullyVisibleNode());
      }
      return false;
    }
    case VK_UP:
    case VK_DOWN:
      if (!Ctrl) break;
      if (!Focused)
        FocusOnly(GetRootNode()->FirstChild);
      else
        FocusOnly(CharCode == VK_UP ? Focused->PrevSibling : Focused->NextSibling);
      return false;
    case 'A':
      if (!Ctrl || !Shift.Contains(ssShift)) break;
      FlipSelection(false);
      return false;
    case VK_DIVIDE: {
      ShowWaitCursor(true);
      TScopeExit Hide([this] { ShowWaitCursor(false); });
      if (Focused) FullCollapse(Focused);
      CharCode = 0;
      return true;
    }
    case VK_F3: RefreshNode(FirstSelectedNode()); return true;
    case VK_F5: RefreshTree(HasMiscOption(toRestoreTopNodeOnRefresh)); return true;
    default: break;
  }
  return true;
}

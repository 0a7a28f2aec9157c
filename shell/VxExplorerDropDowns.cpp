// The explorer drop-down of the combo box and what both drop-downs share: the list's
// place beside the scroll bar, the bar following the list and scrolling it, the grip
// painted over the list.
#include "shell/VxExplorerDropDowns.h"

#include "classlib/Scopes.h"
#include "shell/VxPIDLTools.h"

KLV_CLASS_IMPL(TVxTreeDropDown)
KLV_CLASS_IMPL(TPopupExplorerTree)
KLV_CLASS_IMPL(TPopupExplorerDropDown)
KLV_CLASS_IMPL(TPopupDropDownOptions)
KLV_CLASS_IMPL(TPopupExplorerOptions)

// --- What both drop-downs share ------------------------------------------------------------------

void TVxTreeDropDown::TakeTree(TBaseVxTree* Tree) {
  // Methods below test FListTree for null and then fall back on the base class or do nothing, so
  // they may be called before a tree is taken.
  FListTree = Tree;
  SetList(Tree);
  Tree->SetParent(this);
  // The tree shows neither bars nor a border of its own: the drop-down's bar stands beside it, and
  // SyncScrollBar keeps that bar in step.
  Tree->GetScrollBarOptions()->SetScrollBars(ssNone);
  Tree->SetBorderStyle(bsNone);
  Tree->SetDefaultNodeHeight(17);
}

int32_t TVxTreeDropDown::RowHeight() {
  return FListTree ? static_cast<int32_t>(FListTree->GetDefaultNodeHeight()) : TDropDownWnd::RowHeight();
}

void TVxTreeDropDown::SetOptions(TPopupOptions Value) {
  TDropDownWnd::SetOptions(Value);
  const bool ThemeAware = Value.Contains(poThemeAware);
  if (FListTree) {
    // Reads the set, changes the one element and writes it back, so the tree's other paint options
    // survive; the bar gets the same treatment below.
    TVxPaintOptions P = FListTree->GetTreeOptions()->GetPaintOptions();
    FListTree->GetTreeOptions()->SetPaintOptions(ThemeAware ? P + toThemeAware : P - toThemeAware);
  }
  if (TOwnerDrawScrollbar* Bar = ScrollBar()) {
    TScrollOptions S = Bar->GetOptions();
    Bar->SetOptions(ThemeAware ? S + soThemeAware : S - soThemeAware);
  }
}

void TVxTreeDropDown::LayoutChildren(int32_t Width, int32_t Height) {
  TDropDownWnd::LayoutChildren(Width, Height);
  if (!FListTree) return;
  TOwnerDrawScrollbar* Bar = ScrollBar();
  const bool BarShown = Bar && Bar->GetVisible();
  const int32_t BarWidth = BarShown ? Bar->GetWidth() : 0;
  // With the grip at the left the bar stands there too, and the list begins after it.
  const int32_t Left = BarShown && GetDropState().Contains(dsGripLeft) ? BarWidth : 0;
  // For a width of 300, a height of 200 and a bar 17 wide, the list is 281 by 198 and starts at 17
  // with a left grip, otherwise at 0. Without the bar it is 298 wide.
  FListTree->SetBounds(Left, 0, BarShown ? Width - BarWidth - 2 : Width - 2, Height - 2);
  // Without the bar the grip lies over the list: its window stays on top of it.
  if (!BarShown && Grabber()) Grabber()->BringToFront();
}

void TVxTreeDropDown::SyncScrollBar() {
  TOwnerDrawScrollbar* Bar = ScrollBar();
  // A tree without height has no client area to take a page size from.
  if (!FListTree || !Bar || FListTree->GetHeight() <= 0) return;
  const TRect Extent = FListTree->TreeExtentRect();
  const int32_t ClientHeight = FListTree->GetClientHeight();
  Bar->SetMin(0);
  // The range is the full height of the rows and the page is the part in view: 20 rows of 17
  // pixels in a view of 136 give a maximum of 340 and a page of 136.
  Bar->SetMax(Extent.bottom);
  Bar->SetPageSize(ClientHeight);
  Bar->SetSmallChange(FListTree->GetScrollBarOptions()->GetVerticalIncrement());
  Bar->SetLargeChange(ClientHeight);
  const int64_t Offset = FListTree->GetOffsetY();
  // The tree's vertical offset is negative once it is scrolled down, while the bar counts up from
  // 0: an offset of -68 is position 68.
  Bar->SetPosition(static_cast<int32_t>(Offset < 0 ? -Offset : Offset));
  const bool Needed = ClientHeight != Extent.bottom;
  if (Bar->GetVisible() != Needed) {
    Bar->SetVisible(Needed);
    // Showing or hiding the bar changes the width left for the list, so the children are laid out
    // again, but only when the bar's state really changed.
    LayoutChildren(GetWidth(), GetHeight());
  }
  // When all rows fit there is no bar to share the edge with and the grip lies on the list;
  // PaintTreeWithGrip reads this flag to decide how to paint.
  if (Grabber()) Grabber()->SetOverList(ClientHeight == Extent.bottom);
}

void TVxTreeDropDown::Dispatch(TMessage& Message) {
  TDropDownWnd::Dispatch(Message);
  // The bar's reports scroll the tree.
  if (Message.Msg != WM_VSCROLL || !FListTree) return;
  const int Code = LOWORD(Message.WParam);
  // Thumb messages carry the position in the high word, and the tree wants it negated: position 68
  // becomes offset -68. Line and page steps go to the tree's own handler, which knows its step
  // sizes; the bar is then set from wherever the tree ended up.
  if (Code == SB_THUMBPOSITION || Code == SB_THUMBTRACK)
    FListTree->SetOffsetY(-static_cast<int64_t>(static_cast<int16_t>(HIWORD(Message.WParam))));
  else if (FListTree->HandleAllocated())
    SendMessage(FListTree->GetHandle(), WM_VSCROLL, Message.WParam, Message.LParam);
  SyncScrollBar();
}

void PaintTreeWithGrip(TDropDownWnd* DropDown, TBaseVxTree* Tree, const std::function<void()>& Paint) {
  // Paints in two passes when the grip lies over the list: first the tree with the grip's triangle
  // cut out, then the grip with drawing limited to that triangle. Neither draws over the other.
  // Without such a grip, or without a drop-down, the tree is painted plainly.
  TSizeGrabber* Grip = DropDown ? DropDown->Grabber() : nullptr;
  if (!Grip || !Grip->GetOverList()) {
    Paint();
    return;
  }
  HDC DC = Tree->GetCanvas()->GetHandle();
  // The region belongs to this function, which deletes it at the end. Without a region the tree is
  // painted uncut and the grip is left out.
  HRGN Triangle = DropDown->GrabberRegion(Grip);
  {
    const int Saved = SaveDC(DC);
    // The clipping has to be undone before the second pass: with the triangle still cut out,
    // intersecting with it would leave nothing to draw on.
    TScopeExit Restore([DC, Saved] { RestoreDC(DC, Saved); });
    if (Triangle) ExtSelectClipRgn(DC, Triangle, RGN_DIFF);
    Paint();
  }
  if (!Triangle) return;
  const int Saved = SaveDC(DC);
  // ExtSelectClipRgn works with a copy of the region, so deleting the original here does not
  // disturb the device context.
  TScopeExit Restore([DC, Saved, Triangle] {
    RestoreDC(DC, Saved);
    DeleteObject(Triangle);
  });
  ExtSelectClipRgn(DC, Triangle, RGN_AND);
  DropDown->PaintGrabberOver(Tree->GetCanvas(), Tree, Tree->GetColor());
}

// --- The explorer drop-down's tree ---------------------------------------------------------------

TPopupExplorerTree::TPopupExplorerTree(TComponent* AOwner, TPopupExplorerDropDown* ADropDown)
    : TVxExplorerTree(AOwner), FDropDown(ADropDown) {
  LockRebuild();
  SetDefaultOptions();
  SetIndent(10);
  // Comes after SetDefaultOptions, which replaces the folder options as a whole and would drop
  // this one.
  GetTreeOptions()->SetKETFolderOptions(GetTreeOptions()->GetKETFolderOptions() + toNoUseKETColorsProp);
  UnlockRebuild();
}

void TPopupExplorerTree::SetDefaultOptions() {
  TVxExplorerTreeOptions* O = GetTreeOptions();
  O->SetAutoOptions(TVxAutoOptions{toAutoScroll, toAutoScrollOnExpand});
  O->SetMiscOptions(TVxMiscOptions{});
  // Buttons and tree lines are missing because the drop-down starts in the classic style;
  // SetComboBoxStyle adds them for the enhanced one.
  O->SetPaintOptions(TVxPaintOptions{toHideFocusRect, toPopupMode, toShowBackground, toUseBlendedImages});
  O->SetSelectionOptions(TVxSelectionOptions{toDisableDrawSelection});
  O->SetKETFolderOptions(TKETFolderOptions{toFoldersExpandable});
  O->SetKETImageOptions(TKETImageOptions{toImages});
  O->SetKETShellOptions(TKETShellOptions{});
  O->SetKETMiscOptions(TKETMiscOptions{toBrowseExecuteFolder, toBrowseExecuteZipFolder});
  O->SetKETSyncOptions(TKETSyncOptions{toCollapseTargetFirst, toSelectTarget});
}

void TPopupExplorerTree::CreateParams(TCreateParams& Params) {
  TVxExplorerTree::CreateParams(Params);
  // With this style Windows would keep the tree from drawing beneath the grip's window, where the
  // tree paints the grip itself.
  Params.Style &= ~WS_CLIPSIBLINGS;
}

void TPopupExplorerTree::FireOnEnumFolder(TNamespace* NS, bool& AllowAsChild) {
  TVxExplorerTree::FireOnEnumFolder(NS, AllowAsChild);
  // A folder the base class or its event refused stays out; the rule below can only narrow the
  // choice.
  if (!AllowAsChild || !NS) return;
  // The desktop has no items in its PIDL, its entries one and their children two, so these pass
  // the count. From three items on, a folder passes only if the target's PIDL begins with its own:
  // for a target of five items, its ancestors with three and four and the target itself, but not
  // their siblings. The enhanced style lets everything through.
  LPCITEMIDLIST Target = FDropDown ? FDropDown->GetTargetPIDL() : nullptr;
  // The classic drop-down: the desktop's items and their children, and the folders on
  // the way to the target.
  AllowAsChild = TPIDLManager::ItemCount(NS->AbsolutePIDL()) < 3 ||
                 (Target && PIDLMgr()->BeginsWith(const_cast<LPITEMIDLIST>(Target), NS->AbsolutePIDL())) ||
                 (FDropDown && FDropDown->GetComboBoxStyle() == cbsKETEnhanced);
}

bool TPopupExplorerTree::BrowseTo(LPCITEMIDLIST PIDL, bool ExpandTarget, bool SelectTarget, bool SetFocusToTree, bool,
                                  bool ExpandPath) {
  bool Result = false;
  SuspendUpdates();
  {
    // Runs however the block is left. Updates resume first, so the target is scrolled into view in
    // a tree that is up to date again.
    TScopeExit Finally([&] {
      ResumeUpdates();
      if (PVxNode Node = FindNodeByPIDL(PIDL)) BringNodeIntoView(Node, false, false);
    });
    SetActive(true);
    // Every opening lists the namespace afresh.
    if (PVxNode Top = GetRootNode()->FirstChild) ResetNode(Top);
    // The unnamed argument is ignored and the base always gets false and true for its last two.
    // The caller's ExpandPath counts only for finding the drives folder below, which is opened
    // each time.
    Result = TVxExplorerTree::BrowseTo(PIDL, ExpandTarget, SelectTarget, SetFocusToTree, false, true);
    SetFocusedNode(nullptr);
    if (TNamespace* Computer = DrivesFolder())
      if (PVxNode Node = FindOrCreateNodeByPIDL(Computer->AbsolutePIDL(), false, ExpandPath)) SetExpanded(Node, true);
  }
  return Result;
}

void TPopupExplorerTree::FireOnExpanded(PVxNode Node) {
  TVxExplorerTree::FireOnExpanded(Node);
  // Posted rather than called, so the bar is measured after the tree has finished expanding. The
  // handle test keeps this from creating a window for a drop-down that has none.
  if (FDropDown && FDropDown->HandleAllocated()) PostMessage(FDropDown->GetHandle(), WM_DROPDOWN_SYNCSCROLLBAR, 0, 0);
}

void TPopupExplorerTree::FireOnCollapsed(PVxNode Node) {
  TVxExplorerTree::FireOnCollapsed(Node);
  if (FDropDown && FDropDown->HandleAllocated()) PostMessage(FDropDown->GetHandle(), WM_DROPDOWN_SYNCSCROLLBAR, 0, 0);
}

void TPopupExplorerTree::MouseMoved(int32_t X, int32_t Y) {
  if (!FDropDown) return;
  // A snapshot from before this move, so the tests below see the speed that was already running.
  TDropDownStates S = FDropDown->GetDropState();
  const int32_t H = GetClientHeight();
  if (Y < 0 || Y > H) {
    const bool Up = Y < 0;
    FDropDown->SetScrollDirection(Up ? dsScrollUp : dsScrollDown);
    // Up to 20 pixels outside the list scrolls slowly, further out fast: with a height of 136, Y =
    // 140 is slow and 157 fast; -20 is slow and -21 fast. Scrolling restarts only when the speed
    // changes, not on each move.
    const bool Fast = Up ? Y < -20 : Y > H + 20;
    if (Fast && !S.Contains(dsScrollFast)) {
      FDropDown->StopAutoScroll(false);
      FDropDown->StartAutoScroll(true);
    } else if (!Fast && !S.Contains(dsScrollSlow)) {
      FDropDown->StopAutoScroll(false);
      FDropDown->StartAutoScroll(false);
    }
  } else {
    FDropDown->StopAutoScroll(true);
  }
  if (!FDropDown->IsAutoScrolling()) {
    PVxNode N = NodeAtPoint(X, Y);
    const TPoint Last = FDropDown->GetLastMousePos();
    // Windows can send a mouse move although the pointer stood still, for instance when the list
    // scrolls under it. Comparing with the last position keeps such a message from taking the
    // selection away from the keyboard.
    if (N && N != FirstSelectedNode() && (X != Last.x || Y != Last.y)) {
      SuspendUpdates();
      UnselectAll();
      SetSelected(N, true);
      SetFocusedNode(N);
      ResumeUpdates();
    }
  }
  FDropDown->SetLastMousePos(TPoint{X, Y});
}

void TPopupExplorerTree::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
      TVxExplorerTree::Dispatch(Message);
      MouseMoved(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      return;
    case WM_LBUTTONDOWN: {
      THitInfo Hit;
      HitTestAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam), Hit);
      if (Hit.HitNode && Hit.HitPositions.Contains(hpOnItemButton)) ToggleExpansion(Hit.HitNode);
      // The press is not passed to the base class. The capture brings in moves from outside the
      // list as well, which is what lets MouseMoved scroll there.
      SetCapture(GetHandle());
      return;
    }
    case WM_LBUTTONUP: {
      TVxExplorerTree::Dispatch(Message);
      if (GetCapture() == GetHandle()) ReleaseCapture();
      if (!FDropDown) return;
      FDropDown->StopAutoScroll(true);
      THitInfo Hit;
      HitTestAt(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam), Hit);
      // In the enhanced style a release on a button or beside an item leaves the drop-down open,
      // so folders can be expanded. In the classic style a release on any row chooses it; a
      // release over no row never closes the list.
      if (FDropDown->GetComboBoxStyle() == cbsKETEnhanced && Hit.HitNode &&
          (Hit.HitPositions.Contains(hpOnItemButton) || Hit.HitPositions.Contains(hpOnItem) == false))
        return;
      if (Hit.HitNode) FDropDown->RollUp(true);
      return;
    }
    case WM_RBUTTONDOWN: return;
    // A click must not activate the popup, or the box's form would lose its activation.
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    default: TVxExplorerTree::Dispatch(Message);
  }
}

void TPopupExplorerTree::Paint() {
  PaintTreeWithGrip(FDropDown, this, [this] { TVxExplorerTree::Paint(); });
}

// --- The explorer drop-down ------------------------------------------------------------------

TPopupExplorerDropDown::TPopupExplorerDropDown(TComponent* AOwner) : TVxTreeDropDown(AOwner) {
  FTree = CreateTree();
  TakeTree(FTree);
  FTree->SetFileObjects(TFileObjects{foFolders, foHidden});
  SetVisible(false);
  SetDropDownCount(8);
}

TPopupExplorerDropDown::~TPopupExplorerDropDown() = default;

TPopupExplorerTree* TPopupExplorerDropDown::CreateTree() { return new TPopupExplorerTree(this, this); }

void TPopupExplorerDropDown::SetTargetPIDL(LPCITEMIDLIST Value) {
  // The copy is made before the old target is freed, so passing the PIDL already held works too.
  // Null clears the target.
  FTargetPIDL.reset(Value ? PIDLMgr()->CopyPIDL(Value) : nullptr);
}

void TPopupExplorerDropDown::SetComboBoxStyle(TKETComboBoxStyle Value) {
  if (Value == FComboBoxStyle) return;
  FComboBoxStyle = Value;
  TVxPaintOptions P = FTree->GetTreeOptions()->GetPaintOptions();
  FTree->GetTreeOptions()->SetPaintOptions(Value == cbsKETEnhanced ? P + toShowButtons + toShowTreeLines
                                                                   : P - toShowButtons - toShowTreeLines);
}

void TPopupExplorerDropDown::SyncScrollBar() {
  TVxTreeDropDown::SyncScrollBar();
  // Repaints the bar at once instead of waiting for its next paint message.
  if (ScrollBar() && ScrollBar()->HandleAllocated()) ScrollBar()->Update();
}

void TPopupExplorerDropDown::PrepareShow() {
  FTree->SetActive(true);
  if (FTargetPIDL) {
    // BrowseTo ends by scrolling to the target. When the folder is not to be selected, the view is
    // moved back to the first node afterwards.
    FTree->BrowseTo(FTargetPIDL.get(), true, SelectFolder, false, false, true);
    if (!SelectFolder)
      if (PVxNode First = FTree->GetRootNode()->FirstChild)
        FTree->BringNodeIntoView(First, false, FTree->HasMiscOption(toAutoScrollHorz));
  } else {
    FTree->BrowseTo(DesktopFolder()->AbsolutePIDL(), SelectFolder, true, false, false, true);
  }
  // BrowseTo leaves no node focused; the focus goes to the selected one so that the arrow keys
  // start from there.
  FTree->SetFocusedNode(FTree->FirstSelectedNode());
}

void TPopupExplorerDropDown::DoRollUp(bool Selected) {
  // The target serves one opening; PrepareShow goes to the desktop if none is set before the next.
  FTargetPIDL.reset();
  if (Selected && ComboBox)
    if (TNamespace* NS = FTree->NamespaceOf(FTree->FirstSelectedNode())) {
      // Deactivating the tree frees its nodes: the box takes its copy first.
      ComboBox->SetCurrentFolder(NS);
    }
  FTree->SetActive(false);
  TVxTreeDropDown::DoRollUp(Selected);
}

void TPopupExplorerDropDown::HandleKey(MSG& Message, bool& Handled) {
  // Message is a reference, so the caller sees the changed key as well.
  if (Message.wParam == VK_TAB) Message.wParam = VK_DOWN;
  switch (Message.wParam) {
    case VK_RETURN: RollUp(true); return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_ADD:
    case VK_SUBTRACT:
      // Only the press moves the selection; a release is left unhandled.
      if (Message.message != WM_KEYDOWN) return;
      if (PVxNode Selected = FTree->FirstSelectedNode()) {
        (void)Selected;
        // The tree does not get the keyboard focus on opening, so keys are sent on to its window.
        // The selection may then have moved out of view, hence the scroll and the bar update that
        // follow.
        SendMessage(FTree->GetHandle(), Message.message, Message.wParam, Message.lParam);
        if (PVxNode Now = FTree->FirstSelectedNode())
          FTree->BringNodeIntoView(Now, false, FTree->HasMiscOption(toAutoScrollHorz));
        SyncScrollBar();
        Handled = true;
      } else if (PVxNode First = FTree->GetRootNode()->FirstChild) {
        // With nothing selected the first key only selects the top node; the next one moves on
        // from there.
        FTree->SetSelected(First, true);
      }
      return;
    default:
      // A typed character reaches the edit; the drop-down closes before it.
      if (Message.message == WM_KEYDOWN && Message.wParam != VK_ESCAPE) RollUp(false);
      return;
  }
}

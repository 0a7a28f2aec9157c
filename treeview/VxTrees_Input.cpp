// Keyboard and mouse input, focus, cancel mode, the mouse wheel and the window timers.
#include <algorithm>

#include "classlib/Forms.h"
#include "platform/Keyboard.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_DragDrop.h"
#include "treeview/VxTrees_Internal.h"

namespace {
// Turns window messages into focus, selection, scrolling, editing and dragging. A key passes
// OnKeyDown and the key action event, then goes to the navigation or the other keys; a key meant
// for the incremental search only sets tsSearchKeyPending, and HandleChar delivers its character.
// Each mouse button has its own handlers, which do a hit test and then share HandleMouseDown,
// HandleMouseUp and HandleMouseDblClick. A press mostly leaves a pending state behind, and the
// next move, the release or a timer decides whether it becomes a click, a drag, a rubber band or
// an edit. Losing the focus or a cancel message stops the timers of such gestures and drops their
// states.
int32_t MsgX(LPARAM L) { return static_cast<int16_t>(LOWORD(static_cast<DWORD_PTR>(L))); }
// Both coordinates are signed 16-bit values. With the mouse captured, or over the header band,
// they can be negative: 0xFFFB must be read as -5 and not as 65531.
int32_t MsgY(LPARAM L) { return static_cast<int16_t>(HIWORD(static_cast<DWORD_PTR>(L))); }
}  // namespace

// ---------------------------------------------------------------------------------------
// Keys.

void TBaseVxTree::ScrollByKeyboard(int64_t DX, int64_t DY) {
  // Offsets are 0 at the start and negative further on, so a positive DX or DY moves back towards
  // the left or top.
  SetScrollOffset(FOffsetX + DX, FOffsetY + DY, DefaultScrollUpdateFlags, nullptr);
}

// Tells a dialog which keys the tree wants. Without DLGC_WANTTAB the dialog uses Tab to go to the
// next control, and the Tab handling in HandleNavigationKey is not reached that way.
LRESULT TBaseVxTree::DialogCode() {
  LRESULT Code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (FWantTabs) Code |= DLGC_WANTTAB;
  return Code;
}

void TBaseVxTree::HandleGetDlgCode(TMessage& Message) { Message.Result = DialogCode(); }

// The order matters: OnKeyDown can take the key, then the key action event can refuse it, and only
// after both does the tree act.
void TBaseVxTree::HandleKeyDown(TMessage& Message) {
  if (DoKeyDown(Message)) return;  // OnKeyDown took the key
  uint16_t Key = static_cast<uint16_t>(Message.WParam);
  TShiftState Shift = KeyDataToShiftState(Message.LParam);
  if (!FireOnKeyAction(Key, Shift)) return;
  // Space presses a check box and its release completes the change. Another key in between gives
  // the press up, so a later release of Space changes nothing.
  if (HasState(tsCheckKeyPending) && Key != VK_SPACE) CancelCheckKey();
  switch (Key) {
    case VK_BACK:
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: HandleNavigationKey(Key, Shift); break;
    default: HandleOtherKey(Key, Shift); break;
  }
}

// Works in two halves. The switch moves the focus, and the code after it adjusts the selection by
// comparing Prior with the new focus. Branches that only scroll, toggle a node or move the column
// return early and so leave the selection as it was.
void TBaseVxTree::HandleNavigationKey(uint16_t Key, TShiftState Shift) {
  const bool Ctrl = Shift.Contains(ssCtrl);
  const bool AnyModifier = Shift.Contains(ssShift) || Ctrl || Shift.Contains(ssAlt);
  const bool MultiSelect = HasSelectionOption(toMultiSelect);
  // Shift extends the selection only with multiple selection, and not while an editor is open.
  const bool Extend = Shift.Contains(ssShift) && MultiSelect && !HasState(tsEditorActive);
  const bool RangeKey = Extend && (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME);
  // A range or a selection of several nodes can change rows far from the focused one, so the whole
  // tree is repainted at the end.
  const bool RepaintAll = RangeKey || FSelectionCount > 1;
  bool ClearFirst = !(!AnyModifier && MultiSelect && Key != VK_BACK && Key != VK_TAB &&
                      (!HasMiscOption(toGridExtensions) || Shift.Contains(ssShift)));
  // Without multiple selection every move replaces the selection; with it, a move with
  // Shift extends and a move with Ctrl only moves the focus.
  if (MultiSelect) ClearFirst = !Extend && !Ctrl && Key != VK_BACK && Key != VK_TAB;
  if (MultiSelect && Extend) ClearFirst = false;
  // Remembers where the move starts. If nothing has the focus and a modifier is held, the first
  // visible node takes that part, so a range has a starting point.
  PVxNode Prior = FFocusedNode;
  if (!Prior && AnyModifier) Prior = FirstVisibleNode();
  // The anchor is the fixed end of a Shift selection. It falls back to the first selected node and
  // then to the first node; it stays null only in an empty tree.
  if (!FRangeAnchor) {
    FRangeAnchor = FirstSelectedNode();
    if (!FRangeAnchor) FRangeAnchor = FirstNode();
  }
  bool RangeExtension = RangeKey;
  bool Handled = true;
  const int32_t CH = GetClientHeight();
  switch (Key) {
    case VK_BACK:
      // During a search, Backspace belongs to the search text: the focus stays where it is and
      // HandleChar passes the character on.
      if (HasState(tsSearchActive)) {
        ChangeTreeStates({tsSearchKeyPending}, {});
        return;
      }
      if (FFocusedNode && FFocusedNode->Parent != FRoot) SetFocusedNode(FFocusedNode->Parent);
      break;
    case VK_TAB:
      if (HasSelectionOption(toExtendedFocus) && UsesColumns()) {
        TVxTreeColumns* Columns = FHeader->GetColumns();
        PVxNode Node = FFocusedNode;
        TColumnIndex Column = FFocusedColumn;
        const bool Back = Shift.Contains(ssShift);
        // Walks from cell to cell until OnFocusChanging accepts one. A refused cell is skipped and
        // the walk goes on from there; it ends without a move when the nodes run out.
        while (Node) {
          TColumnIndex Next = Back ? Columns->GetPreviousVisibleColumn(Column) : Columns->GetNextVisibleColumn(Column);
          // No further column in this row: Tab goes from the last visible column to the first one
          // of the next visible node, and Shift+Tab the other way round.
          if (Next < 0) {
            Node = Back ? PreviousVisibleNode(Node) : NextVisibleNode(Node);
            if (!Node) break;
            Next = Back ? Columns->GetLastVisibleColumn() : Columns->GetFirstVisibleColumn();
          }
          Column = Next;
          if (FireOnFocusChanging(FFocusedNode, Node, FFocusedColumn, Column)) {
            if (Node == FFocusedNode) CancelEditing();
            SetFocusedNode(Node);
            SetFocusedColumn(Column);
            break;
          }
        }
      } else {
        // Without a cell focus Tab does nothing here, and marking it as not handled keeps the
        // selection untouched.
        Handled = false;
      }
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      const bool Up = Key == VK_PRIOR;
      // Ctrl scrolls by one page and returns, so focus and selection stay, even when the focused
      // node leaves the view.
      if (Ctrl) {
        ScrollByKeyboard(0, Up ? CH : -CH);
        return;
      }
      PVxNode Node = FFocusedNode;
      if (!Node) {
        Node = Up ? FirstVisibleNode() : LastVisibleNode();
      } else {
        // Adds up the heights of the nodes passed and stops before the sum reaches the client
        // height. With 200 pixels and rows of 18, eleven rows make 198 and the twelfth would make
        // 216, so the focus moves eleven rows.
        int64_t Sum = 0;
        for (;;) {
          PVxNode Next = Up ? PreviousVisibleNode(Node) : NextVisibleNode(Node);
          if (!Next) break;
          Sum += GetNodeHeight(Next);
          if (Sum >= CH) break;
          Node = Next;
        }
      }
      if (Node) SetFocusedNode(Node);
      break;
    }
    case VK_HOME:
    case VK_END: {
      const bool Home = Key == VK_HOME;
      PVxNode Target = Home ? FirstVisibleNode() : LastVisibleNode();
      TColumnIndex Column = NoColumn;
      if (UsesColumns()) {
        TVxTreeColumns* Columns = FHeader->GetColumns();
        Column = Home ? Columns->GetFirstVisibleColumn() : Columns->GetLastVisibleColumn();
        // Starts at the outermost visible column and goes inwards until OnFocusChanging accepts
        // one. If every column is refused, the key has no effect.
        while (Column >= 0 && !FireOnFocusChanging(FFocusedNode, Target, FFocusedColumn, Column))
          Column = Home ? Columns->GetNextVisibleColumn(Column) : Columns->GetPreviousVisibleColumn(Column);
        if (Column < 0) return;
      }
      // Ctrl alone scrolls to the first or last node and to that end of the horizontal range, but
      // the focus does not move. With grid extensions, Ctrl moves the focus instead.
      if (Ctrl && !Shift.Contains(ssShift) && !HasMiscOption(toGridExtensions)) {
        if (Target)
          BringNodeIntoView(Target, HasSelectionOption(toCenterScrollIntoView),
                            !HasAutoOption(toDisableAutoscrollOnFocus));
        SetOffsetX(Home ? 0 : -FRangeX);
        return;
      }
      // With grid extensions, Home and End alone stay in the row and change just the column; Ctrl
      // is needed to change the node as well.
      if (!(HasMiscOption(toGridExtensions) && !Ctrl) && Target) SetFocusedNode(Target);
      if (HasMiscOption(toGridExtensions) && !HasSelectionOption(toFullRowSelect)) SetFocusedColumn(Column);
      break;
    }
    case VK_LEFT:
      if (Ctrl) {
        ScrollByKeyboard(FIndent, 0);
        return;
      }
      // In a grid with cell focus the arrow keys move between cells, so they neither expand nor
      // collapse nodes. At the outermost column they do nothing.
      if (HasSelectionOption(toExtendedFocus) && HasMiscOption(toGridExtensions)) {
        const TColumnIndex Prev = FHeader->GetColumns()->GetPreviousVisibleColumn(FFocusedColumn);
        if (Prev >= 0) SetFocusedColumn(Prev);
        return;
      }
      if (!FFocusedNode) {
        SetFocusedNode(FirstVisibleNode());
      } else if (FFocusedNode->Has(nsExpanded) && FFocusedNode->ChildCount > 0 && !AnyModifier) {
        ToggleExpansion(FFocusedNode);
        return;
      } else if (FFocusedNode->Parent != FRoot) {
        PVxNode Node = FFocusedNode;
        // Going to the parent passes over the siblings before the node, so they have to be
        // included by flipping the range. For the first child nothing lies in between, and the
        // node is dropped if its parent still comes after the anchor.
        if (Extend && Node->Index > 0) RangeExtension = true;
        if (Extend && Node->Index == 0 && FRangeAnchor && CompareNodePositions(Node->Parent, FRangeAnchor) > 0)
          RemoveNodeFromSelection(Node);
        SetFocusedNode(Node->Parent);
      }
      break;
    case VK_UP:
    case VK_DOWN: {
      const bool Up = Key == VK_UP;
      if (Ctrl) {
        ScrollByKeyboard(0, Up ? static_cast<int64_t>(FDefaultNodeHeight) : -static_cast<int64_t>(FDefaultNodeHeight));
        return;
      }
      PVxNode Target;
      // Without a focused node, Up starts at the last visible node and Down at the first.
      if (FFocusedNode)
        Target = Up ? PreviousVisibleNode(FFocusedNode) : NextVisibleNode(FFocusedNode);
      else
        Target = Up ? LastVisibleNode() : FirstVisibleNode();
      if (Target) {
        EndEditing();
        if (Extend && Prior && FRangeAnchor && Prior != FRangeAnchor) {
          const int32_t Cmp = CompareNodePositions(Prior, FRangeAnchor);
          // Moving back towards the anchor gives up the node just left.
          if ((Up && Cmp > 0) || (!Up && Cmp < 0)) RemoveNodeFromSelection(Prior);
        }
        // A focus without a column becomes a focus on the main column, so that later column moves
        // have a starting point.
        if (FFocusedColumn == NoColumn && UsesColumns()) FFocusedColumn = FHeader->GetMainColumn();
        SetFocusedNode(Target);
      } else if (FFocusedNode) {
        InvalidateNodeRect(FFocusedNode);
      }
      break;
    }
    case VK_RIGHT:
      if (Ctrl) {
        ScrollByKeyboard(-static_cast<int64_t>(FIndent), 0);
        return;
      }
      if (HasSelectionOption(toExtendedFocus) && HasMiscOption(toGridExtensions)) {
        const TColumnIndex Next = FHeader->GetColumns()->GetNextVisibleColumn(FFocusedColumn);
        if (Next >= 0) SetFocusedColumn(Next);
        return;
      }
      if (!FFocusedNode) {
        SetFocusedNode(FirstVisibleNode());
      } else if (!FFocusedNode->Has(nsExpanded) && FFocusedNode->Has(nsHasChildren) && !AnyModifier) {
        ToggleExpansion(FFocusedNode);
        return;
      } else if (FFocusedNode->Has(nsExpanded)) {
        PVxNode Child = FirstVisibleChildOf(FFocusedNode);
        if (Child) {
          // A child before the anchor means that the move goes towards the anchor, so the node
          // being left drops out of the selection, as with Up and Down.
          if (Extend && FRangeAnchor && CompareNodePositions(Child, FRangeAnchor) < 0)
            RemoveNodeFromSelection(FFocusedNode);
          SetFocusedNode(Child);
        }
      }
      break;
    default: Handled = false; break;
  }
  if (!Handled || !FFocusedNode) return;
  const bool FocusMoved = Prior != FFocusedNode;
  bool JustCleared = false;
  // A key that did not move the focus, such as Down on the last node, would only clear and rebuild
  // the same selection. That is skipped when one node is selected.
  if (ClearFirst && !(Prior == FFocusedNode && FSelectionCount == 1)) {
    UnselectAll();
    JustCleared = true;
  }
  // A move without modifiers starts afresh: a later Shift selection extends from this node, and
  // its level is the new reference.
  if (!AnyModifier) {
    FRangeAnchor = FFocusedNode;
    FLastSelectionLevel = static_cast<int32_t>(NodeLevel(FFocusedNode));
  }
  // Flips the visible nodes between the old and the new position. Single steps with Shift do not
  // come here; their branches drop the node left behind, and the lines below add the new one.
  if (RangeExtension && Prior) FlipVisibleRange(Prior, FFocusedNode);
  if (JustCleared || FocusMoved) {
    // The flip may already have selected the new node, so it is added only if it is still missing.
    if (!FFocusedNode->Has(nsSelected)) AddNodeToSelection(FFocusedNode);
    if (FSelectionCount == 1) FRangeAnchor = FRangeAnchor ? FRangeAnchor : FFocusedNode;
  }
  if (RepaintAll) Invalidate();
}

// Handles the keys that do not move the focus. Keys without a function of their own set
// tsSearchKeyPending, so that their character starts or continues the incremental search.
void TBaseVxTree::HandleOtherKey(uint16_t Key, TShiftState Shift) {
  const bool Ctrl = Shift.Contains(ssCtrl);
  // The character of the key without Ctrl: "*", "+", "-" and "/" act as the keypad keys.
  BYTE State[256] = {};
  GetKeyboardState(State);
  // With Ctrl down, ToAscii would not give the plain character. The Ctrl keys are cleared in the
  // copied state alone, while Shift stays: on a US keyboard Shift+8 gives "*" and acts as
  // VK_MULTIPLY.
  State[VK_CONTROL] = State[VK_LCONTROL] = State[VK_RCONTROL] = 0;
  WORD Chars[2] = {0, 0};
  // A result of 1 means exactly one character. Dead keys and keys without a character give another
  // result, and Key stays as it came.
  if (ToAscii(Key, 0, State, Chars, 0) == 1) {
    switch (Chars[0] & 0xFF) {
      case '*': Key = VK_MULTIPLY; break;
      case '+': Key = VK_ADD; break;
      case '-': Key = VK_SUBTRACT; break;
      case '/': Key = VK_DIVIDE; break;
      default: break;
    }
  }
  // While a search runs, "*", "+", "-" and "/" are part of the search text instead of expanding or
  // collapsing nodes.
  const bool Searching = HasState(tsSearchActive);
  // Only marks the key. Its character arrives later in a message of its own, and HandleChar gives
  // it to the search.
  auto ToSearch = [this] { ChangeTreeStates({tsSearchKeyPending}, {}); };
  switch (Key) {
    case VK_ESCAPE:
      // Escape gives up one thing at a time: a rubber band that is being drawn comes first, and an
      // open editor only if there is none.
      if (IsRubberBandSelecting()) {
        ChangeTreeStates({}, {tsRubberBandPending, tsRubberBandActive});
        Invalidate();
      } else {
        CancelEditing();
      }
      break;
    case VK_SPACE:
      // Space presses the check box of the focused node, and HandleKeyUp completes it. For a node
      // without a check box, Space is an ordinary search character.
      if (HasMiscOption(toCheckSupport) && FFocusedNode && FFocusedNode->CheckType != chtNone)
        PressCheckImage(FFocusedNode, false);
      else
        ToSearch();
      break;
    case 'A':
      if (Ctrl)
        SelectAll(false);
      else
        ToSearch();
      break;
    case VK_APPS:
      if (FFocusedNode) {
        TRect R = NodeDisplayRect(FFocusedNode, FFocusedColumn, true, false);
        // Centres the menu on the part of the text that can fit the window. A text from 20 to 520
        // in a window 300 wide counts as 300 wide, so the menu opens at x = 20 + 150 = 170.
        const int32_t Width = std::min<int32_t>(R.right - R.left, GetClientWidth());
        ShowNodePopupMenu(FFocusedNode, FFocusedColumn, TPoint{R.left + Width / 2, (R.top + R.bottom) / 2});
      }
      break;
    case VK_MULTIPLY:
      if (Searching)
        ToSearch();
      else if (FFocusedNode)
        FullExpand(FFocusedNode);
      break;
    case VK_ADD:
      // The modifiers choose the reach: Ctrl+Shift acts on the whole tree, Ctrl on the column
      // widths, and the key alone on the focused node. VK_SUBTRACT is its counterpart.
      if (Searching)
        ToSearch();
      else if (Ctrl && Shift.Contains(ssShift))
        FullExpand(nullptr);
      else if (Ctrl)
        FHeader->AutoFitColumns(true);
      else if (FFocusedNode && !FFocusedNode->Has(nsExpanded))
        ToggleExpansion(FFocusedNode);
      break;
    case VK_SUBTRACT:
      if (Searching)
        ToSearch();
      else if (Ctrl && Shift.Contains(ssShift))
        FullCollapse(nullptr);
      else if (Ctrl)
        FHeader->RestoreColumns();
      else if (FFocusedNode && FFocusedNode->Has(nsExpanded))
        ToggleExpansion(FFocusedNode);
      break;
    case VK_DIVIDE:
      if (Searching)
        ToSearch();
      else if (FFocusedNode)
        FullCollapse(FFocusedNode);
      break;
    case VK_F1: ShowHelpFor(FFocusedNode); break;
    case VK_F2:
      if (Shift.empty() && FFocusedNode && EditAllowed(FFocusedNode, FFocusedColumn)) {
        // StartEditing takes no column, so FEditColumn has to be set before it is called.
        FEditColumn = FFocusedColumn;
        StartEditing();
      }
      break;
    default:
      // Codes below 32 belong to keys such as Enter, Shift and Ctrl, which must not begin a
      // search; neither do combinations with Alt or Ctrl.
      if (!(Shift.Contains(ssAlt) || Ctrl || Key < 32)) ToSearch();
      break;
  }
}

// Looks for a help context from the inside out: the node, its parents, the tree itself and then
// any trees around it. The first value other than 0 wins, and if there is none, no help opens.
void TBaseVxTree::ShowHelpFor(PVxNode Node) {
  int32_t Context = 0;
  if (OnGetHelpContext) {
    // If the focused node answers 0 and its parent 7, then 7 is used. The walk ends below FRoot,
    // which is the tree's internal root and no node of the application.
    for (PVxNode Run = Node; Run && Run != FRoot && Context == 0; Run = Run->Parent) {
      TNodeWatch Watch(this, Run);
      OnGetHelpContext(this, Run, 0, Context);
      // The handler may delete the node. The loop has to end then, because its next step would
      // read Parent from a node that no longer exists.
      if (!Watch.Alive()) break;
    }
  }
  if (Context == 0) {
    Context = FHelpContext;
    // Parents that are trees too may carry their own help context.
    for (TWinControl* P = GetParent(); P && Context == 0; P = P->GetParent())
      if (auto* T = dynamic_cast<TBaseVxTree*>(P)) Context = T->GetHelpContext();
  }
  if (Context == 0) return;
  FLastHelpContext = Context;
  if (Application) Application->HelpContext(static_cast<uint32_t>(Context));
}

void TBaseVxTree::HandleKeyUp(TMessage& Message) {
  if (!DoKeyUp(Message)) DefaultHandler(Message);
  // Completes the press that Space began, even if OnKeyUp took the key; otherwise the check box
  // would stay pressed.
  if (static_cast<uint16_t>(Message.WParam) == VK_SPACE && HasState(tsCheckKeyPending))
    ReleaseCheckImage(false, nullptr);
}

void TBaseVxTree::HandleChar(TMessage& Message) {
  if (HasState(tsSearchKeyPending)) {
    // The search works on wide characters: the program's 8-bit character goes up.
    char16_t C = static_cast<char16_t>(static_cast<uint8_t>(Message.WParam));
    if (static_cast<uint16_t>(Message.WParam) == VK_BACK) C = u'\b';
    // The mark holds for one character: it is cleared after the search, and the next key down has
    // to set it again. The character still goes through the normal key press handling afterwards.
    DoIncrementalSearch(C);
    ChangeTreeStates({}, {tsSearchKeyPending});
  }
  if (!DoKeyPress(Message)) DefaultHandler(Message);
}

// ---------------------------------------------------------------------------------------
// Mouse buttons.

void TBaseVxTree::HandleLButtonDown(TMessage& Message) {
  // The state is set before the event handlers run, because HandleMouseDown later checks whether
  // the button is still down before it starts a drag.
  ChangeTreeStates({tsLeftButtonDown}, {});
  TCustomControl::Dispatch(Message);
  THitInfo Hit;
  // The hit test comes after Dispatch, as the application's handlers may have changed the nodes;
  // the node in Hit is then the one now under the mouse.
  HitTestAt(MsgX(Message.LParam), MsgY(Message.LParam), Hit, true);
  HandleMouseDown(Message, Hit);
}

void TBaseVxTree::HandleLButtonUp(TMessage& Message) {
  ChangeTreeStates({}, {tsLeftButtonDown});
  THitInfo Hit;
  HitTestAt(MsgX(Message.LParam), MsgY(Message.LParam), Hit, true);
  // The order is the reverse of a press: the tree finishes its selection first, so the
  // application's mouse-up handler sees the final state.
  HandleMouseUp(Message, Hit);
  TCustomControl::Dispatch(Message);
}

void TBaseVxTree::HandleLButtonDblClk(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  THitInfo Hit;
  HitTestAt(MsgX(Message.LParam), MsgY(Message.LParam), Hit, true);
  HandleMouseDblClick(Message, Hit);
}

void TBaseVxTree::HandleRButtonDown(TMessage& Message) {
  FRightReleaseEndsDrag = false;
  ChangeTreeStates({tsRightButtonDown}, {});
  // While the header is busy with an operation of its own, the press does not concern the nodes.
  if (FHeader->HasPendingOperation()) return;
  TCustomControl::Dispatch(Message);
  THitInfo Hit;
  HitTestAt(MsgX(Message.LParam), MsgY(Message.LParam), Hit, true);
  if (HasSelectionOption(toRightClickSelect)) HandleMouseDown(Message, Hit);
  // The right button drags the selection too (its drop may ask what to do); a release
  // before the mouse passes the drag threshold is a plain right click.
  if (!HasState(tsRightButtonDown) || HasState(tsOLEDragging) || HasState(tsOLEDragPending) || GetDragType() != dtOLE ||
      !Hit.HitNode)
    return;
  // The check for dragging can call the application, which may delete the node or take the button
  // state away. Both are checked again before the drag is prepared.
  TNodeWatch Watch(this, Hit.HitNode);
  if (!NodeDragAllowed(Hit) || !Watch.Alive() || !HasState(tsRightButtonDown)) return;
  // TrackMouseMove measures the drag distance from this point and reads the button from
  // FDragButton. The capture below keeps the moves coming when the mouse leaves the window.
  FLastClickPos = TPoint{MsgX(Message.LParam), MsgY(Message.LParam)};
  FDragButton = mbRight;
  ChangeTreeStates({tsOLEDragPending}, {});
  if (HandleAllocated()) SetCapture(GetHandle());
}

void TBaseVxTree::HandleRButtonUp(TMessage& Message) {
  ChangeTreeStates({}, {tsRightButtonDown, tsPopupMenuShown});
  // The button came up before the mouse had moved far enough, so the prepared drag ends and the
  // press goes on as a right click.
  if (HasState(tsOLEDragPending) && FDragButton == mbRight) {
    ChangeTreeStates({}, {tsOLEDragPending});
    if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  }
  if (FRightReleaseEndsDrag) {
    // No menu after a cancelled drag.
    FRightReleaseEndsDrag = false;
    return;
  }
  if (FHeader->HasPendingOperation()) return;
  Application_CancelHint();
  // The menu about to open would take the mouse away from a rubber band, so the band is given up
  // and its frame erased by the repaint.
  if (IsRubberBandSelecting() && GetPopupMenu()) {
    ChangeTreeStates({}, {tsRubberBandPending, tsRubberBandActive});
    Invalidate();
  }
  TCustomControl::Dispatch(Message);
  THitInfo Hit;
  HitTestAt(MsgX(Message.LParam), MsgY(Message.LParam), Hit, true);
  if (HasSelectionOption(toRightClickSelect)) HandleMouseUp(Message, Hit);
  // A popup menu assigned to the control is left to the normal message handling. Without one, the
  // tree looks for a menu for the node and column under the mouse.
  if (!GetPopupMenu())
    ShowNodePopupMenu(Hit.HitNode, Hit.HitColumn, TPoint{MsgX(Message.LParam), MsgY(Message.LParam)});
}

void TBaseVxTree::HandleRButtonDblClk(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (HasSelectionOption(toRightClickSelect)) {
    THitInfo Hit;
    HitTestAt(MsgX(Message.LParam), MsgY(Message.LParam), Hit, true);
    HandleMouseDblClick(Message, Hit);
  }
}

void TBaseVxTree::HandleMButtonDown(TMessage& Message) {
  ChangeTreeStates({tsMiddleButtonDown}, {});
  if (FHeader->HasPendingOperation()) return;
  TCustomControl::Dispatch(Message);
  const TPoint P{MsgX(Message.LParam), MsgY(Message.LParam)};
  // Panning makes sense if the content exceeds the client area in at least one direction: a range
  // of 280 x 900 in a window of 300 x 200 can pan, because of its height.
  if (HasMiscOption(toWheelPanning) && !HasState(tsPanning) && !HasState(tsPanningUnmoved) &&
      (GetClientWidth() < FRangeX || GetClientHeight() < FRangeY)) {
    StartWheelPanning(P);
    return;
  }
  // Reached by a second middle press while panning, which ends it, or when there is nothing to
  // pan.
  EndWheelPanning();
  if (HasSelectionOption(toMiddleClickSelect)) {
    THitInfo Hit;
    HitTestAt(P.x, P.y, Hit, true);
    HandleMouseDown(Message, Hit);
  }
}

void TBaseVxTree::HandleMButtonUp(TMessage& Message) {
  ChangeTreeStates({}, {tsMiddleButtonDown});
  if (HasState(tsPanning) || HasState(tsPanningUnmoved)) {
    // After a click without a move only tsPanning goes. tsPanningUnmoved stays, so the tree keeps
    // panning without the button until the next press; a release after a move ends it at once.
    if (HasState(tsPanningUnmoved))
      ChangeTreeStates({}, {tsPanning});
    else
      EndWheelPanning();
    return;
  }
  if (FHeader->HasPendingOperation()) return;
  TCustomControl::Dispatch(Message);
  if (HasSelectionOption(toMiddleClickSelect)) {
    THitInfo Hit;
    HitTestAt(MsgX(Message.LParam), MsgY(Message.LParam), Hit, true);
    HandleMouseUp(Message, Hit);
  }
}

void TBaseVxTree::HandleMButtonDblClk(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (HasSelectionOption(toMiddleClickSelect)) {
    THitInfo Hit;
    HitTestAt(MsgX(Message.LParam), MsgY(Message.LParam), Hit, true);
    HandleMouseDblClick(Message, Hit);
  }
}

// The shared press handling of the buttons. It first finishes what was going on, then lets buttons
// and check boxes act and return, and last deals with selection, rubber band, focus and drag. Many
// steps call the application, so the node is checked through Watch after them before it is used
// again.
void TBaseVxTree::HandleMouseDown(TMessage& Message, THitInfo& Hit) {
  // A press during panning does nothing but end it, so the click does not change the selection as
  // well.
  if (HasState(tsPanning) || HasState(tsPanningUnmoved)) {
    EndWheelPanning();
    return;
  }
  // The earlier click was waiting for its edit delay; a new press makes that wait void.
  if (HasState(tsEditStartPending)) {
    KillTreeTimer(EditTimer);
    ChangeTreeStates({}, {tsEditStartPending});
  }
  // If the editor refuses to close, for instance because its value is not accepted, the press is
  // dropped and focus and selection stay with the edited node.
  if (HasState(tsEditorActive) && !FinishEditing()) return;
  if (CanFocus() && !Focused()) SetFocus();
  TVxTreeColumns* Cols = FHeader->GetColumns();
  // HandleMouseUp compares this column with the one under the release, so a column click needs
  // both in the same column.
  Cols->SetClickIndex(Hit.HitColumn);
  PVxNode Node = Hit.HitNode;
  const THitPositions& HP = Hit.HitPositions;
  const bool FullRowOrGrid = HasSelectionOption(toFullRowSelect) || HasMiscOption(toGridExtensions);
  TColumnIndex Column = FFocusedColumn;
  bool NewColumn = false;
  if (HP.Contains(hpOnItemLabel) || FullRowOrGrid) {
    NewColumn = Hit.HitColumn != FFocusedColumn;
    // Without extended focus the focus belongs to the row, and the main column stands for it
    // wherever the click fell.
    Column = HasSelectionOption(toExtendedFocus) ? Hit.HitColumn : FHeader->GetMainColumn();
  }
  TShiftState Shift;
  const TShiftState Keys = KeysToShiftState(Message.WParam);
  if (Keys.Contains(ssShift)) Shift.Include(ssShift);
  if (Keys.Contains(ssCtrl)) Shift.Include(ssCtrl);
  // Mouse messages carry flags for Shift and Ctrl but none for Alt, so Alt is read from the
  // keyboard state.
  const bool AltPressed = Keys.Contains(ssAlt) || GetKeyState(VK_MENU) < 0;
  // Shift holds only the Shift and Ctrl keys, so a press with Alt still counts as plain;
  // AltPressed covers it separately.
  const bool Plain = Shift.Empty();
  const bool LabelHit = !AltPressed && (HP.Contains(hpOnItemLabel) || HP.Contains(hpOnNormalIcon));
  // A cell hit is a press beside the label that still means the node, because full rows can be
  // selected or the tree acts as a grid. The expand button and the check box are excluded, as they
  // have their own action.
  const bool CellHit = !AltPressed && !LabelHit && Node && !HP.Contains(hpOnItemButton) &&
                       !HP.Contains(hpOnItemCheckbox) && FullRowOrGrid;
  const bool AnyHit = LabelHit || CellHit;
  const bool Multi = HasSelectionOption(toMultiSelect);
  const bool FullRowDrag = HasMiscOption(toFullRowDrag);
  // Records the selection before this press changes it. Clearing, renaming and adding the node
  // below all depend on this earlier state.
  const bool NodeSelected = AnyHit && Node->Has(nsSelected);
  TNodeWatch Watch(this, Node);
  bool AutoDrag = (GetDragMode() == dmAutomatic || IsDragging()) && (!CellHit || FullRowDrag);
  // In manual drag mode the application is asked for each node, and its consent counts for the
  // label but not for the rest of the row.
  if (!AutoDrag && Node && GetDragMode() == dmManual) AutoDrag = FireOnDragAllowed(Node, Column) && !CellHit;
  if (Node && !Watch.Alive()) return;

  // Returns before the selection is touched, so expanding a node with its button changes neither
  // focus nor selection.
  if (HP.Contains(hpOnItemButton) && Node && Node->Has(nsHasChildren)) {
    ToggleExpansion(Node);
    return;
  }
  if (HP.Contains(hpOnItemCheckbox)) {
    PressCheckImage(Node, true);
    return;
  }
  if ((FRoot->ChildCount > 0 && Plain) || FSelectionCount == 0) {
    // Takes the level of the pressed node or, for a press in the empty area, of the last visible
    // node; an empty tree gives 0.
    PVxNode LevelNode = Node ? Node : LastVisibleNodeUninitialized();
    FLastSelectionLevel = LevelNode ? static_cast<int32_t>(NodeLevel(LevelNode)) : 0;
  }
  // A press on a selected label keeps the selection so that all of it can be dragged;
  // the release keeps only the node then.
  if (Multi && Plain && LabelHit && AutoDrag && NodeSelected) ChangeTreeStates({tsClearSelectionOnRelease}, {});
  const TPoint ClickPoint{MsgX(Message.LParam), MsgY(Message.LParam)};
  // A press that may start a drag or open a menu must not clear at once, because both should act
  // on all the selected nodes.
  const bool MayClearNow = !AutoDrag && !(HasState(tsRightButtonDown) && HasPopupFor(Node, Hit.HitColumn, ClickPoint));
  const bool ClearEmpty = !AnyHit && !FullRowDrag && Multi && Plain;
  // With three nodes selected, a plain press on another node clears them here. A plain press on
  // one of the three clears only if MayClearNow allows it; before a possible drag, HandleMouseUp
  // does it instead.
  const bool ClearHit = AnyHit && (!NodeSelected || MayClearNow) && (Plain || !Multi);
  if (ClearEmpty || ClearHit) {
    if (NodeSelected || (AltPressed && Node && Hit.HitColumn == FHeader->GetMainColumn())) {
      // The pressed node was selected already and stays as the only one. The repaint and the
      // change notice are needed only if others lost their selection.
      const bool More = FSelectionCount > 1;
      ClearSelectionList();
      SelectNode(Node, true);
      if (More) {
        Invalidate();
        NoteChange(nullptr);
      }
    } else {
      UnselectAll();
    }
    if (Node && !Watch.Alive()) return;
  }
  // Renaming needs a node that was selected before this press, the same column and no modifier. A
  // first click therefore selects, and a second one may edit after the delay.
  if (Focused() && (HP.Contains(hpOnItemLabel) || (HasMiscOption(toGridExtensions) && HP.Contains(hpOnItem))) &&
      NodeSelected && !NewColumn && Plain)
    ChangeTreeStates({tsEditStartPending}, {});
  if (!HasSelectionOption(toDisableDrawSelection) && Multi && !LabelHit && !FullRowDrag) {
    if (HandleAllocated()) SetCapture(GetHandle());
    ChangeTreeStates({tsRubberBandPending}, {});
    FDrawSelShiftState = Shift;
    // The rectangle is kept in coordinates of the content, not of the window, so it stays with the
    // nodes when the tree scrolls. With FOffsetY at -360, a press at y 50 is stored as 410.
    const LONG AX = static_cast<LONG>(ClickPoint.x - FOffsetX), AY = static_cast<LONG>(ClickPoint.y - FOffsetY);
    FNewSelRect = TRect{AX, AY, AX, AY};
    FLastSelRect = TRect{0, 0, 0, 0};
    // A press in the empty area is finished here; on a cell the focus has to follow as well.
    if (!CellHit) return;
  }
  // TrackMouseMove measures the drag threshold from this point.
  FLastClickPos = ClickPoint;
  // The application can refuse the new focus. The node is then neither focused nor added to the
  // selection here.
  if (AnyHit && FireOnFocusChanging(FFocusedNode, Node, FFocusedColumn, Column)) {
    if (!Watch.Alive()) return;
    // The old and the new column are repainted as a whole, since the marking of the focused cell
    // moves between them.
    if (NewColumn) {
      InvalidateColumnRect(FFocusedColumn);
      InvalidateColumnRect(Column);
      FFocusedColumn = Column;
    }
    PVxNode LastFocused = FFocusedNode;
    PVxNode Anchor = FRangeAnchor;
    ChangeFocusedNode(Node, false);
    if (!Watch.Alive()) return;
    if (Multi && !Plain) {
      // Moving the focus into an empty selection anchors there; a Shift press without an
      // anchor still ranges from the first node.
      FRangeAnchor = Anchor;
      HandleClickSelection(LastFocused, Node, Shift, AutoDrag);
    } else {
      // A plain press sets the anchor for a later Shift press. The node is added only if it was
      // not selected before, because the clearing above keeps a selected one.
      if (Plain) FRangeAnchor = Node;
      if (!NodeSelected) AddNodeToSelection(Node);
    }
    if (!Watch.Alive()) return;
    FireOnFocusChanged(FFocusedNode, FFocusedColumn);
    if (!Watch.Alive()) return;
  }
  // Only the left button starts its drag here; HandleRButtonDown prepares the one for the right
  // button.
  if (AutoDrag && AnyHit && HasState(tsLeftButtonDown) && !HasState(tsOLEDragging) && !HasState(tsOLEDragPending)) {
    // The drag starts when the mouse moves past the system drag threshold with the button down.
    FDragButton = mbLeft;
    StartNodeDrag(false, -1);
  }
}

// Applies the rules of HandleMouseDown to a press of the right button. In automatic mode a cell
// beside the label needs toFullRowDrag as well; in manual mode OnDragAllowed is asked and only the
// label counts. The event may delete the node, so the caller has to watch it.
bool TBaseVxTree::NodeDragAllowed(const THitInfo& Hit) {
  if (!Hit.HitNode) return false;
  const bool OnLabel = Hit.HitPositions.Contains(hpOnItemLabel) || Hit.HitPositions.Contains(hpOnNormalIcon);
  const bool FullRowCell = !OnLabel && (HasSelectionOption(toFullRowSelect) || HasMiscOption(toGridExtensions));
  bool AutoDrag = (GetDragMode() == dmAutomatic || IsDragging()) && (!FullRowCell || HasMiscOption(toFullRowDrag));
  if (!AutoDrag && GetDragMode() == dmManual) AutoDrag = FireOnDragAllowed(Hit.HitNode, Hit.HitColumn) && !FullRowCell;
  return AutoDrag && (OnLabel || FullRowCell);
}

void TBaseVxTree::HandleMouseUp(TMessage& Message, const THitInfo& Hit) {
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  if (HasState(tsLibDragPending)) return;
  // A rubber band ends here, and the toggle waiting for the release is dropped with it, so the
  // node under the mouse keeps what the band gave it.
  if (IsRubberBandSelecting()) {
    ChangeTreeStates({}, {tsToggleSelectionOnRelease, tsRubberBandPending, tsRubberBandActive});
    Invalidate();
  }
  // Does the clearing that the press put off to allow a drag. With three nodes selected and no
  // drag, the release leaves just the focused one.
  if (HasState(tsClearSelectionOnRelease)) {
    const bool WasSelected = FFocusedNode && FFocusedNode->Has(nsSelected);
    UnselectAll();
    if (WasSelected && FFocusedNode) AddNodeToSelection(FFocusedNode);
  }
  // The toggle applies only if the button is released over the focused node, so moving away before
  // the release cancels it.
  if (HasState(tsToggleSelectionOnRelease) && FFocusedNode && Hit.HitNode == FFocusedNode) {
    if (FFocusedNode->Has(nsSelected))
      RemoveNodeFromSelection(FFocusedNode);
    else
      AddNodeToSelection(FFocusedNode);
    if (FFocusedNode) InvalidateNodeRect(FFocusedNode);
  }
  // Whatever the press prepared is over now. A state left behind would make the next mouse move
  // start a drag or a rubber band without a button held.
  ChangeTreeStates({}, {tsToggleSelectionOnRelease, tsClearSelectionOnRelease, tsRubberBandPending, tsOLEDragging,
                        tsOLEDragPending, tsAutoScrolling, tsAutoScrollPending});
  KillTreeTimer(ScrollTimer);
  // The check box changes only if the release is on an item; null stands for a release elsewhere.
  if (HasState(tsMouseCheckPending))
    ReleaseCheckImage(true, Hit.HitPositions.Contains(hpOnItem) ? Hit.HitNode : nullptr);
  // A column click needs press and release in the same real column; a press outside the columns
  // leaves an index that is not above NoColumn.
  const TColumnIndex ClickIndex = FHeader->GetColumns()->GetClickIndex();
  if (ClickIndex > NoColumn && ClickIndex == Hit.HitColumn)
    FireOnColumnClick(Hit.HitColumn, KeysToShiftState(Message.WParam));
  if (HasState(tsEditStartPending)) {
    // A second plain press on the selected focused node renames it after the edit delay,
    // unless a double click comes first.
    if (FFocusedNode && Hit.HitNode == FFocusedNode && Hit.HitPositions.Contains(hpOnItem) &&
        EditAllowed(FFocusedNode, Hit.HitColumn) && HandleAllocated()) {
      // The column is stored now because editing starts later from EditTimer, where there is no
      // hit test to ask.
      FEditColumn = FFocusedColumn;
      SetTimer(GetHandle(), EditTimer, FEditDelay, nullptr);
    } else {
      ChangeTreeStates({}, {tsEditStartPending});
    }
  }
}

void TBaseVxTree::HandleMouseDblClick(TMessage& Message, const THitInfo& Hit) {
  // The first click of the pair may have started the edit delay. Without this, the editor would
  // open after the double click.
  if (HasState(tsEditStartPending)) {
    KillTreeTimer(EditTimer);
    ChangeTreeStates({}, {tsEditStartPending});
  }
  if (HasState(tsEditorActive) && !FinishEditing()) return;
  if (Hit.HitColumn == FHeader->GetColumns()->GetClickIndex())
    FireOnColumnDblClick(Hit.HitColumn, KeysToShiftState(Message.WParam));
  PVxNode Node = Hit.HitNode;
  if (!Node) return;
  const THitPositions& HP = Hit.HitPositions;
  // Windows sends a double click in place of the second press. Treating it as a press lets fast
  // clicks on a check box count each time.
  if (HP.Contains(hpOnItemCheckbox)) {
    PressCheckImage(Node, true);
    return;
  }
  const bool OnItemPart = HP.Contains(hpOnItemButton) || HP.Contains(hpOnItemLabel) || HP.Contains(hpOnNormalIcon) ||
                          HP.Contains(hpOnStateIcon);
  // The expand button reacts to a double click regardless of options, again as a second press.
  // Label and icons need toToggleOnDblClick, and with full row selection the rest of the row
  // counts too.
  if (HP.Contains(hpOnItemButton) ||
      (HasMiscOption(toToggleOnDblClick) && (OnItemPart || HasSelectionOption(toFullRowSelect))))
    ToggleExpansion(Node);
}

void TBaseVxTree::HandleMouseMove(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  TrackMouseMove(KeysToShiftState(Message.WParam), MsgX(Message.LParam), MsgY(Message.LParam));
}

// Decides what a move means, with the earlier states taking precedence: a pending rubber band,
// then a pending drag, then scrolling, the hot node and an active band. The first two may return
// before the rest is reached.
void TBaseVxTree::TrackMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  const int32_t TX = GetSystemMetrics(SM_CXDRAG), TY = GetSystemMetrics(SM_CYDRAG);
  if (HasState(tsRubberBandPending)) {
    if (UpdateRubberBandRect(X, Y)) {
      InvalidateRubberBand(FNewSelRect);
      if (HandleAllocated()) UpdateWindow(GetHandle());
    }
    // Until the rectangle exceeds the system's drag distance, the press can still be a click. Then
    // the band becomes active and starts to select nodes.
    if (std::abs(FNewSelRect.right - FNewSelRect.left) > TX || std::abs(FNewSelRect.bottom - FNewSelRect.top) > TY) {
      // The press had put off clearing the selection until the release; a rubber band needs it
      // cleared before it collects nodes.
      if (HasState(tsClearSelectionOnRelease)) {
        ChangeTreeStates({}, {tsClearSelectionOnRelease});
        UnselectAll();
      }
      ChangeTreeStates({tsRubberBandActive}, {tsRubberBandPending});
      SetFocusedColumn(FHeader->GetMainColumn());
      if (UpdateRubberBandSelection()) Invalidate();
    }
    return;
  }
  // Moving by the drag threshold with the middle button held turns the click into a drag
  // of the marker (released, it ends panning).
  if (HasState(tsPanning) && HasState(tsPanningUnmoved) &&
      (std::abs(X - FLastClickPos.x) >= TX || std::abs(Y - FLastClickPos.y) >= TY))
    ChangeTreeStates({}, {tsPanningUnmoved});
  const bool RightDrag = FDragButton == mbRight;
  if (HasState(tsOLEDragPending) && !Shift.Contains(RightDrag ? ssRight : ssLeft)) {
    // The release went elsewhere: no drag without the button.
    ChangeTreeStates({}, {tsOLEDragPending});
  } else if (HasState(tsOLEDragPending)) {
    const int32_t DX = std::abs(X - FLastClickPos.x), DY = std::abs(Y - FLastClickPos.y);
    if (DX >= GetDragThreshold() || DY >= GetDragThreshold()) {
      // The drag starts from the point of the press, not from where the threshold was passed, so
      // the node picked up is the one pressed.
      RunTreeDrag(this, ClientToScreen(FLastClickPos), FDragButton);
      // If the right button is still down after the drag loop, the drag was cancelled and the
      // release is still to come. The flag makes HandleRButtonUp swallow it instead of opening a
      // menu.
      FRightReleaseEndsDrag = RightDrag && GetKeyState(VK_RBUTTON) < 0;
      // The drag loop took the button release.
      ChangeTreeStates({}, {tsOLEDragPending, RightDrag ? tsRightButtonDown : tsLeftButtonDown});
      return;
    }
  }
  if (AutoScrollAllowed()) CheckAutoScroll(X, Y);
  if (HasState(tsPanning) || HasState(tsPanningUnmoved)) SetPanningCursor(X, Y);
  // While a rubber band is drawn, the nodes under the mouse do not become hot.
  if (!IsRubberBandSelecting()) UpdateHotNode(X, Y);
  if (HasState(tsRubberBandActive) && !HasState(tsAutoScrolling)) {
    // UpdateRubberBandRect overwrites the rectangle, so the old one is kept to erase its frame. If
    // nodes changed their selection, the whole tree is repainted instead.
    const TRect Old = FNewSelRect;
    if (UpdateRubberBandRect(X, Y)) {
      if (UpdateRubberBandSelection()) {
        Invalidate();
      } else {
        InvalidateRubberBand(Old);
        InvalidateRubberBand(FNewSelRect);
      }
      if (HandleAllocated()) UpdateWindow(GetHandle());
    }
  }
}

// Moves the corner that follows the mouse, while left and top stay where the press was. Returns
// whether the rectangle changed, so moves without effect cause no painting.
bool TBaseVxTree::UpdateRubberBandRect(int32_t X, int32_t Y) {
  const TRect Old = FNewSelRect;
  if (HasState(tsRubberBandActive)) FLastSelRect = FNewSelRect;
  const int64_t MaxX = std::max<int64_t>(GetClientWidth(), FRangeX),
                MaxY = std::max<int64_t>(GetClientHeight(), FRangeY);
  // Limits the corner to the content or the client area, whichever is larger. With FOffsetY at
  // -360, y 250 gives 610, and y -400 would give -40 and becomes 0.
  FNewSelRect.right = static_cast<LONG>(std::clamp<int64_t>(X - FOffsetX, 0, MaxX));
  FNewSelRect.bottom = static_cast<LONG>(std::clamp<int64_t>(Y - FOffsetY, 0, MaxY));
  return !EqualRect(&Old, &FNewSelRect);
}

void TBaseVxTree::InvalidateRubberBand(const TRect& R) {
  if (!HandleAllocated()) return;
  // Dragging up or left puts the corner before the press point, so the sides are sorted first.
  // Adding the offset then leads back to the window: 410 at an offset of -360 is y 50.
  RECT Client = NormalizeRect(R);
  OffsetRect(&Client, static_cast<int32_t>(FOffsetX), static_cast<int32_t>(FOffsetY));
  // The frame is drawn on the rectangle's edges: one pixel more on each side.
  InflateRect(&Client, 1, 1);
  InvalidateRect(GetHandle(), &Client, FALSE);
}

void TBaseVxTree::UpdateHotNode(int32_t X, int32_t Y) {
  THitInfo Hit;
  HitTestAt(X, Y, Hit, true);
  PVxNode Candidate = nullptr;
  // A node is hot over its label or check box, or anywhere in its row with full row selection.
  // Elsewhere the candidate stays null, which ends the hot state of the old node.
  if (Hit.HitPositions.Contains(hpOnItemLabel) || Hit.HitPositions.Contains(hpOnItemCheckbox) ||
      HasSelectionOption(toFullRowSelect))
    Candidate = Hit.HitNode;
  SetHotNode(Candidate);
}

void TBaseVxTree::SetHotNode(PVxNode Node) {
  // Mouse moves arrive constantly; the event and the painting are wanted only when the node
  // changes.
  if (Node == FCurrentHotNode) return;
  const bool Repaint = HasPaintOption(toHotTrack) || HasMiscOption(toCheckSupport);
  PVxNode Old = FCurrentHotNode;
  // The event comes while FCurrentHotNode still holds the old node, so a handler that asks the
  // tree sees the state before the change.
  FireOnHotChange(Old, Node);
  if (Repaint && Old) InvalidateNodeRect(Old);
  FCurrentHotNode = Node;
  if (Repaint && Node) InvalidateNodeRect(Node);
}

void TBaseVxTree::HandleMouseLeave(TMessage& Message) {
  ChangeTreeStates({}, {tsHintShown});
  // Leaving the window ends automatic scrolling, but not panning, which goes on with the mouse
  // outside.
  if (!HasState(tsPanning) && !HasState(tsPanningUnmoved)) {
    KillTreeTimer(ScrollTimer);
    ChangeTreeStates({}, {tsAutoScrolling, tsAutoScrollPending});
  }
  SetHotNode(nullptr);
  TCustomControl::Dispatch(Message);
}

void TBaseVxTree::HandleMouseWheel(TMessage& Message) {
  EndWheelPanning();
  const TShiftState Shift = KeysToShiftState(LOWORD(Message.WParam));
  const int32_t Delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
  // A wheel message carries screen coordinates, unlike the button messages, and they are passed on
  // to OnMouseWheel as they are.
  const TPoint P{MsgX(Message.LParam), MsgY(Message.LParam)};
  if (OnMouseWheel) {
    bool Handled = false;
    OnMouseWheel(this, Shift, Delta, P, Handled);
    if (Handled) {
      Message.Result = 1;
      return;
    }
  }
  Message.Result = 1;
  const int32_t CH = GetClientHeight();
  // The wheel scrolls up and down if the content is higher than the window, and sideways
  // otherwise.
  if (CH < FRangeY) {
    int64_t Rows;
    if (Shift.Contains(ssCtrl)) {
      // Ctrl scrolls by pages of whole rows: 200 pixels with rows of 18 hold 11, so one notch of
      // 120 moves 198 pixels.
      Rows = static_cast<int64_t>(CH / static_cast<int32_t>(FDefaultNodeHeight)) * (Delta / 120);
    } else {
      UINT Lines = 3;
      SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &Lines, 0);
      // Multiplying before dividing keeps parts of a notch: with 3 lines, a delta of 120 gives 3
      // rows and a delta of 40 still gives 1.
      Rows = static_cast<int64_t>(Delta) * static_cast<int64_t>(Lines) / 120;
    }
    SetOffsetY(FOffsetY + Rows * FDefaultNodeHeight);
  } else {
    const int64_t Notches = Delta / 120;
    SetOffsetX(FOffsetX + Notches * (Shift.Contains(ssCtrl) ? GetClientWidth() : static_cast<int64_t>(FIndent)));
  }
}

void TBaseVxTree::HandleContextMenu(TMessage& Message) {
  // The menu takes over the mouse, so the release the tree was waiting for may not come; what
  // depended on it is dropped.
  ChangeTreeStates({}, {tsClearSelectionOnRelease, tsEditStartPending, tsOLEDragPending, tsLibDragPending});
  // If the tree has already shown its own menu for this click, the message must not open a second
  // one. HandleRButtonUp clears the state with each release.
  if (!HasState(tsPopupMenuShown)) TCustomControl::Dispatch(Message);
}

void TBaseVxTree::HandleSetCursor(TMessage& Message) {
  // The message also arrives for child windows, which keep their own cursor, and at design time
  // the designer decides.
  if (reinterpret_cast<HWND>(Message.WParam) != GetHandle() || GetComponentState().Contains(csDesigning)) {
    TCustomControl::Dispatch(Message);
    return;
  }
  if (HasState(tsPanning) || HasState(tsPanningUnmoved)) {
    // The panning cursor shows the way the tree scrolls.
    if (FPanningCursor) ::SetCursor(FPanningCursor);
    Message.Result = 1;
    return;
  }
  // The header comes before the nodes, as it has cursors of its own.
  if (FHeader->HandleHeaderMessage(Message)) return;
  TCursor Cursor = HasPaintOption(toHotTrack) && FCurrentHotNode ? FHotCursor : GetCursor();
  FireOnGetCursor(Cursor);
  ::SetCursor(CursorHandle(Cursor));
  // A result of 1 tells Windows that the cursor is set; otherwise the default handling could
  // replace it.
  Message.Result = 1;
}

void TBaseVxTree::HandleSetFocus(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (!(FSelectionCount == 0 && HasPaintOption(toGhostedIfUnfocused))) Invalidate();
}

void TBaseVxTree::HandleKillFocus(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  EndWheelPanning();
  // Stops the timers that belong to input. The timers for change notices are not in the list, so a
  // notice already waiting still reaches the application.
  for (UINT_PTR T : {ExpandTimer, EditTimer, HeaderTimer, ScrollTimer, SearchTimer}) KillTreeTimer(T);
  // The search ends with the focus, and text typed after coming back starts a new one.
  FSearchBuffer.clear();
  FLastSearchNode = nullptr;
  ChangeTreeStates({}, {tsEditStartPending, tsSearchActive, tsLeftButtonDown, tsMiddleButtonDown, tsOLEDragPending,
                        tsRightButtonDown, tsAutoScrolling, tsAutoScrollPending, tsLibDragPending});
  // With nothing selected and ghosting on, only the focused node can look different without the
  // focus, so its row is enough. HandleSetFocus skips its full repaint in the same case.
  if (FSelectionCount == 0 && HasPaintOption(toGhostedIfUnfocused)) {
    if (FFocusedNode) InvalidateNodeRect(FFocusedNode);
  } else {
    Invalidate();
  }
}

// Windows sends this when something else, such as a dialog, takes over the input. The buttons may
// be released elsewhere, so gestures waiting for a release are dropped.
void TBaseVxTree::HandleCancelMode(TMessage& Message) {
  for (UINT_PTR T : {ExpandTimer, EditTimer, HeaderTimer, ScrollTimer, SearchTimer}) KillTreeTimer(T);
  FSearchBuffer.clear();
  FLastSearchNode = nullptr;
  ChangeTreeStates({}, {tsClearSelectionOnRelease, tsRubberBandPending, tsRubberBandActive, tsEditStartPending,
                        tsSearchActive, tsOLEDragPending, tsLibDragPending});
  TCustomControl::Dispatch(Message);
}

void TBaseVxTree::HandleTimer(TMessage& Message) {
  switch (Message.WParam) {
    case ExpandTimer:
      // Windows timers repeat until they are stopped, so a timer meant to run once is stopped
      // before its action.
      KillTreeTimer(ExpandTimer);
      // During the delay the drag may have moved on or ended, so the drop target is read now and
      // may be null.
      if (FDropTargetNode && !FDropTargetNode->Has(nsExpanded) && FDropTargetNode->Has(nsHasChildren))
        ToggleExpansion(FDropTargetNode);
      break;
    case EditTimer:
      KillTreeTimer(EditTimer);
      ChangeTreeStates({}, {tsEditStartPending});
      if (FFocusedNode) StartEditing();
      break;
    case ScrollTimer:
      // The first tick ends the starting delay. Setting the same timer again replaces its
      // interval, so the following ticks come at the scrolling speed.
      if (HasState(tsAutoScrollPending)) {
        Application_CancelHint();
        if (HandleAllocated()) SetTimer(GetHandle(), ScrollTimer, FAutoScrollInterval, nullptr);
        ChangeTreeStates({tsAutoScrolling}, {tsAutoScrollPending});
      }
      DoAutoScrollStep();
      break;
    case ChangeTimer: FireOnChange(FLastChangedNode); break;
    case StructureChangeTimer: FireOnStructureChange(FLastStructureChangeNode, FLastStructureChangeReason); break;
    case SearchTimer:
      // No key came for the length of the search timeout: the text typed so far is forgotten, and
      // the next character starts a new search.
      ChangeTreeStates({}, {tsSearchActive});
      KillTreeTimer(SearchTimer);
      FSearchBuffer.clear();
      FLastSearchNode = nullptr;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------------------
// Scroll-bar messages.

void TBaseVxTree::HandleVScroll(TMessage& Message) {
  const int Code = LOWORD(Message.WParam);
  const int32_t CH = GetClientHeight();
  switch (Code) {
    // Offsets are zero or negative, so scrolling up adds to the offset and scrolling down
    // subtracts from it.
    case SB_LINEUP: SetOffsetY(FOffsetY + FScrollBarOptions->GetVerticalIncrement()); break;
    case SB_LINEDOWN: SetOffsetY(FOffsetY - FScrollBarOptions->GetVerticalIncrement()); break;
    case SB_PAGEUP: SetOffsetY(FOffsetY + CH); break;
    case SB_PAGEDOWN: SetOffsetY(FOffsetY - CH); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      ChangeTreeStates({tsThumbTracking}, {});
      // The vertical bar may count in other units than pixels, so its position is converted over
      // the whole range first; the horizontal one is used directly.
      SetOffsetY(-BarToScrollPos(VertTrackPosition(), FRangeY));
      break;
    case SB_TOP: SetOffsetY(0); break;
    case SB_BOTTOM: SetOffsetY(-static_cast<int64_t>(FRoot->TotalHeight)); break;
    case SB_ENDSCROLL:
      // Dragging the thumb has ended. The bar is brought up to date now, and the frame is redrawn
      // with it.
      ChangeTreeStates({}, {tsThumbTracking});
      UpdateVerticalScrollBar(true);
      if (HandleAllocated()) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      break;
    default: break;
  }
  Message.Result = 0;
}

void TBaseVxTree::HandleHScroll(TMessage& Message) {
  const int Code = LOWORD(Message.WParam);
  const int32_t CW = GetClientWidth();
  switch (Code) {
    // The horizontal bar sends the same codes under other names: SB_LINEUP has the value of
    // SB_LINELEFT, and SB_TOP that of SB_LEFT.
    case SB_LINEUP: SetOffsetX(FOffsetX + FScrollBarOptions->GetHorizontalIncrement()); break;
    case SB_LINEDOWN: SetOffsetX(FOffsetX - FScrollBarOptions->GetHorizontalIncrement()); break;
    case SB_PAGEUP: SetOffsetX(FOffsetX + CW); break;
    case SB_PAGEDOWN: SetOffsetX(FOffsetX - CW); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      ChangeTreeStates({tsThumbTracking}, {});
      SetOffsetX(-HorzTrackPosition());
      break;
    case SB_TOP: SetOffsetX(0); break;
    case SB_BOTTOM: SetOffsetX(-FRangeX); break;
    case SB_ENDSCROLL:
      ChangeTreeStates({}, {tsThumbTracking});
      UpdateHorizontalScrollBar(false);
      break;
    default: break;
  }
  Message.Result = 0;
}

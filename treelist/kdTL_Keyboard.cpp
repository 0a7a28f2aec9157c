// Keys of the tree list: moving the focused node and column, extending the selection with
// Shift, Ctrl moves that leave the selection alone, expanding from the keyboard, copying the
// selection, and the automatic search that follows what the user types.
#include <algorithm>

#include "classlib/Clipbrd.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "treelist/kdTL_Control.h"

namespace {

// The high bit of GetKeyState's 16-bit result marks a key that is down, so down reads as negative;
// the toggle bit at the low end does not affect the sign.
bool KeyDownNow(int VirtualKey) { return GetKeyState(VirtualKey) < 0; }

}  // namespace

// While one of these states lasts, HandleKeyDown reacts to Escape alone. The pressed states
// (msHeaderPressed and its like) are not among them, so keys still navigate then.
bool TCustomkdTreeList::IsSizingOrDraggingState() const {
  switch (FState) {
    case msColumnSizing:
    case msHeaderDragging:
    case msBandSizing:
    case msBandDragging:
    case msBandPanelSizing:
    case msHeaderPanelSizing:
    case msRowSizing: return true;
    default: return false;
  }
}

void TCustomkdTreeList::CancelMouseState() {
  // A band or header drag ends without its drop.
  if (FState == msBandDragging) EndBandDrag(false);
  // Both drags are closed while FState still names them; once SetState(msIdle) has run below,
  // nothing here could tell which drag was going on.
  if (FState == msHeaderDragging) EndHeaderDrag(false);
  HideRubberLine();
  StopTimer(tkScroll);
  if (FState == msHeaderPressed || FState == msBandPressed || FState == msBandCornerPressed ||
      FState == msHeaderCornerPressed)
    Invalidate();
  // An open editor survives the cancel: msEditing is left as it is, and the other states fall back
  // to idle.
  if (FState != msEditing) SetState(msIdle);
  HideCustomizeHint();
}

// --- navigation ---

TkdTreeListNode* TCustomkdTreeList::GetNavigationNode(TkdTreeListNode* Node, int32_t Kind, bool Flag) {
  if (!Node) return nullptr;
  // Kind 0 is the first node, 1 the previous, 2 the next and 3 the last. Flag matters for 2 and 3,
  // where it drops the restriction to visible nodes; an unknown Kind gives null, just like a step
  // with no node to go to.
  switch (Kind) {
    case 0: return GetFirstNode();
    case 1: return Node->GetPrevVisible();
    case 2: return Flag ? Node->GetNext() : Node->GetNextVisible();
    case 3: {
      TkdTreeListNode* Last = GetLastVisibleNode();
      // Follows last children down from the last visible node. If that node is a collapsed R with
      // the childless children x and y, the result is R without Flag and y with it.
      if (Flag)
        while (Last && Last->GetLastChild()) Last = Last->GetLastChild();
      return Last;
    }
    default: return nullptr;
  }
}

// Returns the node that took the focus, or null when there is no focused node or no target, in
// which case nothing changes.
TkdTreeListNode* TCustomkdTreeList::MoveFocusedNode(int32_t Kind, bool Flag) {
  TkdTreeListNode* Focused = GetFocusedNode();
  TkdTreeListNode* Target = GetNavigationNode(Focused, Kind, Flag);
  if (!Focused || !Target) return nullptr;
  // Worked out before the focus moves, as it asks about the old node. The selection follows the
  // focus when the old node was the sole selected one; a larger selection stays where it is.
  const bool MoveSelection = IsMultiSelect() && GetSelectedCount() == 1 && IsNodeSelected(Focused);
  SetFocusedNode(Target);
  if (MoveSelection) {
    ClearSelection();
    SetNodeSelected(Target, true);
  }
  return Target;
}

// An empty tree counts as being at its first and at its last node alike, so callers need no check
// of their own.
bool TCustomkdTreeList::IsFirstNodeFocused() { return FRoots.Empty() || GetFocusedNode() == GetFirstNode(); }

bool TCustomkdTreeList::IsLastNodeFocused() { return FRoots.Empty() || GetFocusedNode() == GetLastVisibleNode(); }

// --- the selection as text ---

std::vector<std::string> TCustomkdTreeList::GetSelectedNodesText() {
  // Trailing line breaks come off because CopySelectedToClipboard puts its own break between the
  // lines; left in, they would show as blank lines after the header.
  std::string Header = GetHeaderLineText();
  while (!Header.empty() && (Header.back() == '\n' || Header.back() == '\r')) Header.pop_back();
  std::vector<std::string> Lines{Header};
  // Without multi-select the focused node stands in for the selection. The header line is present
  // in either case, even with no node to follow it.
  if (!IsMultiSelect()) {
    if (GetFocusedNode()) Lines.push_back(GetNodeLineText(GetFocusedNode()));
    return Lines;
  }
  std::vector<TkdTreeListNode*> Nodes;
  for (int32_t I = 0; I < GetSelectedCount(); ++I) Nodes.push_back(GetSelectedItem(I));
  // Sorted so that the copied lines follow the order of the tree, whatever order GetSelectedItem
  // hands the nodes out in.
  std::sort(Nodes.begin(), Nodes.end(),
            [](const TkdTreeListNode* A, const TkdTreeListNode* B) { return TreeOrderCompare(A, B) < 0; });
  for (TkdTreeListNode* N : Nodes) Lines.push_back(GetNodeLineText(N));
  return Lines;
}

std::vector<std::string> TCustomkdTreeList::GetAllNodesText() {
  std::string Header = GetHeaderLineText();
  while (!Header.empty() && (Header.back() == '\n' || Header.back() == '\r')) Header.pop_back();
  std::vector<std::string> Lines{Header};
  // The walk uses GetNextVisible, so nodes it passes over, such as those below a collapsed parent,
  // get no line.
  for (TkdTreeListNode* N = GetFirstNode(); N; N = N->GetNextVisible()) Lines.push_back(GetNodeLineText(N));
  return Lines;
}

void TCustomkdTreeList::CopySelectedToClipboard() {
  std::string Text;
  for (const std::string& Line : GetSelectedNodesText()) {
    // The break goes before a line, and not while the text is still empty, so the result has none
    // at its end. With an empty header, the lines "", "a", "b" give "a", a break and "b".
    if (!Text.empty()) Text += "\r\n";
    Text += Line;
  }
  Clipboard()->SetAsText(Text);
}

// --- key down ---

void TCustomkdTreeList::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomkdContainer::KeyDown(Key, Shift);
  HandleKeyDown(Key, Shift);
}

// The key passes through stages, and an early return ends it: the filter, a running drag, an empty
// tree, an open editor, the search, Ctrl keys, then plain and Shift keys. A new key has to go into
// the stage whose conditions it needs.
void TCustomkdTreeList::HandleKeyDown(uint16_t& Key, TShiftState Shift) {
  BeginSelection();
  // Closes the selection bracket on each of the many returns below, so a new return needs no
  // EndSelection of its own.
  TScopeExit CloseSelection([this] { EndSelection(); });
  // Key is a reference, so zeroing it also tells the caller that the key is used up. A Key already
  // zeroed by the inherited KeyDown skips the filter and ends on the next line.
  if (Key != 0 && !FilterKey(Key, Shift)) Key = 0;
  if (Key == 0) return;
  if (IsSizingOrDraggingState()) {
    if (Key == VK_ESCAPE) CancelMouseState();
    return;
  }
  if (FRoots.Empty()) return;
  const bool ShiftDown = Shift.Contains(ssShift), CtrlDown = Shift.Contains(ssCtrl), AltDown = Shift.Contains(ssAlt);
  if (IsEditorOpen()) {
    switch (Key) {
      case VK_TAB:
      case VK_RETURN:
      case VK_ESCAPE:
      case VK_PRIOR:
      case VK_NEXT:
      case VK_UP:
      case VK_DOWN:
        // Esc drops what was typed: the editor is bound again and reloaded before it closes.
        if (Key == VK_ESCAPE) RefreshEditor();
        // The editor closes first, and the Tab, Enter, page or arrow key then goes on to act on
        // the tree below. Escape is spent on closing and must not reach the branch that clears the
        // selection.
        HideEditorAndFocus();
        if (Key == VK_ESCAPE) return;
        break;
      default: break;
    }
  }
  if (IsSearching()) {
    const bool SearchKey =
        Key == VK_BACK || Key == VK_ESCAPE || Key == VK_DELETE || (Key == VK_RETURN && (ShiftDown || CtrlDown));
    if (SearchKey) {
      // Runs before FSearchText is read: outside row select, a focus that has moved to another
      // column empties the text, and Backspace then has nothing left to shorten.
      CheckSearchColumn();
      if (Key == VK_BACK) {
        std::string Text = FSearchText;
        if (!Text.empty()) Text.pop_back();
        SetSearchText(FSearchColumn, Text);
      } else if (Key == VK_DELETE) {
        SetSearchText(FSearchColumn, std::string());
      } else if (Key == VK_ESCAPE) {
        EndSearch();
      } else {
        std::string Text = FSearchText;
        // Ctrl+Enter looks for the next match (2) and Shift+Enter for the previous one (1); with
        // both held, Ctrl decides. These kinds leave the text as typed when there is no other
        // match.
        SearchText(Text, CtrlDown ? 2 : 1, false);
      }
      return;
    }
  }
  TkdTreeListNode* Focused = GetFocusedNode();
  // Ctrl+Shift with one of these keys skips the Ctrl block and is handled like the Shift form
  // further down, which extends the selection.
  const bool ShiftForm =
      CtrlDown && ShiftDown &&
      (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME || Key == VK_UP || Key == VK_DOWN);
  if (CtrlDown && !ShiftForm) {
    // Ends a run of Shift+arrow steps, so the next one makes FocusStep build its range anew from
    // the anchor.
    FKeyboardExtending = false;
    switch (Key) {
      case VK_SPACE:
        if (Focused && (IsRowSelect() || !IsEditingEnabled())) {
          SetNodeSelected(Focused, !IsNodeSelected(Focused));
          // The toggled node becomes the anchor, so a later Shift range starts from it.
          SetSelectionAnchor(Focused);
        }
        break;
      case VK_PRIOR:
      case VK_NEXT: PageMove(Key == VK_PRIOR ? -1 : 1); break;
      case VK_END: SetFocusedNode(GetLastVisibleNode()); break;
      case VK_HOME: SetFocusedNode(GetFirstNode()); break;
      case VK_LEFT: SetFocusedColumn(0); break;
      case VK_RIGHT: SetFocusedColumn(GetVisibleColumnCount() - 1); break;
      case VK_UP:
        if (Focused) SetFocusedNode(GetNavigationNode(Focused, 1, false));
        break;
      case VK_DOWN:
        if (Focused) SetFocusedNode(GetNavigationNode(Focused, 2, false));
        break;
      case VK_INSERT: CopySelectedToClipboard(); break;
      default: break;
    }
    // Leaves before the fallback at the end of the method that selects the focused node; that is
    // how a Ctrl move can pass over nodes without selecting them.
    return;
  }
  // The anchor of a Shift range: kept, or the focused node when there is none; without
  // Shift the anchor goes.
  auto TakeAnchor = [&] {
    if (!ShiftDown)
      SetSelectionAnchor(nullptr);
    else if (!GetSelectionAnchor())
      SetSelectionAnchor(GetFocusedNode());
  };
  // Used in pairs: TakeAnchor before the focus moves, this one after. With row 2 focused in a tree
  // of 10 rows, Shift+End anchors row 2 and selects rows 2 to 9; taken after the move, the anchor
  // would be row 9 and the range one row.
  auto SelectFromAnchor = [&] {
    if (ShiftDown && GetSelectionAnchor() && GetFocusedNode()) SelectRange(GetSelectionAnchor(), GetFocusedNode());
  };
  switch (Key) {
    case VK_TAB:
      if (AltDown) break;
      if (IsRowSelect()) {
        ClearSelection();
        // False even for Shift+Tab, where Shift means backwards and must not extend the selection.
        FocusStep(ShiftDown ? -1 : 1, false);
      } else {
        TabColumn(ShiftDown);
      }
      break;
    case VK_RETURN:
      // Enter needs both options here. The column moves first, so the editor opens in the cell
      // that follows.
      if (IsOptionExOn(aoEnterThrough) && IsOptionExOn(aoEnterShowEditor)) {
        TabColumn(false);
        ShowEditor();
      }
      break;
    case VK_ESCAPE:
      ClearSelection();
      StopClickToEditTimer();
      HideEditorAndFocus();
      break;
    case VK_PRIOR:
    case VK_NEXT:
      ClearSelection();
      TakeAnchor();
      PageMove(Key == VK_PRIOR ? -1 : 1);
      SelectFromAnchor();
      break;
    case VK_END:
    case VK_HOME:
      if (IsRowSelect() || ShiftDown) {
        ClearSelection();
        TakeAnchor();
        SetFocusedNode(Key == VK_END ? GetLastVisibleNode() : GetFirstNode());
        SelectFromAnchor();
      } else {
        SetFocusedColumn(Key == VK_END ? GetVisibleColumnCount() - 1 : 0);
      }
      break;
    case VK_LEFT:
      if (!Focused) break;
      if (IsRowSelect()) {
        MakeNodeVisible(Focused);
        // Left works its way up the tree: an expanded node collapses, a first child goes to its
        // parent, and other nodes step one row up. From y, the second of two collapsed children of
        // P, it goes to x, then to P, and then collapses P.
        if (Focused->GetExpanded()) {
          Focused->SetExpanded(false);
        } else if (Focused->GetParent() && Focused->GetIndex() == 0) {
          ClearSelection();
          SetFocusedNode(Focused->GetParent());
          SetNodeSelected(Focused->GetParent(), true);
        } else {
          ClearSelection();
          FocusStep(-1, false);
        }
      } else if (GetFocusedColumn() > 0) {
        SetFocusedColumn(GetFocusedColumn() - 1);
      } else if (IsOptionExOn(aoHorzThrough) && Focused->GetPrevVisible()) {
        SetFocusedNodeAndColumn(Focused->GetPrevVisible(), GetVisibleColumnCount() - 1, true);
      }
      break;
    case VK_RIGHT:
      if (!Focused) break;
      if (IsRowSelect()) {
        MakeNodeVisible(Focused);
        // Either sign will do: a node can be flagged as having children while its count is still
        // 0. If such a node is expanded and has no first child, Right does nothing.
        const bool Parent = Focused->GetHasChildren() || Focused->GetCount() > 0;
        if (!Parent) {
          ClearSelection();
          FocusStep(1, false);
        } else if (!Focused->GetExpanded()) {
          Focused->SetExpanded(true);
        } else if (TkdTreeListNode* Child = Focused->GetFirstChild()) {
          ClearSelection();
          SetFocusedNode(Child);
          SetNodeSelected(Child, true);
        }
      } else if (GetFocusedColumn() + 1 < GetVisibleColumnCount()) {
        SetFocusedColumn(GetFocusedColumn() + 1);
      } else if (IsOptionExOn(aoHorzThrough) && Focused->GetNextVisible()) {
        SetFocusedNodeAndColumn(Focused->GetNextVisible(), 0, true);
      }
      break;
    case VK_UP:
    case VK_DOWN: {
      const int32_t D = Key == VK_UP ? -1 : 1;
      // BandRowStep returns true when it has made the move itself; a second step here would then
      // skip a node.
      if (IsOptionExOn(aoVertThrough) && BandRowStep(D)) break;
      // Above the first node lies the new-item row, which this family never shows.
      if (D < 0 && IsFirstNodeFocused()) break;
      // Up on the first node has already left the switch, so it does not disturb the selection.
      FocusStep(D, ShiftDown);
      break;
    }
    case VK_F2: ShowEditor(); break;
    default: break;
  }
  // Gives the new focused node its selection after the branches that clear and then move, as End
  // without Shift does in row select. After Escape it selects the focused node again.
  if (GetSelectedCount() == 0 && GetFocusedNode()) SetNodeSelected(GetFocusedNode(), true);
}

// Moves the focus by D rows, 1 or -1. With multi-select, Shift grows or shrinks the range around
// the anchor; without Shift, the selection is cleared and the anchor dropped.
void TCustomkdTreeList::FocusStep(int32_t D, bool ShiftDown) {
  TkdTreeListNode* Focused = GetFocusedNode();
  if (!Focused) return;
  // At these ends the old selection is kept, since clearing it would leave nothing for the step to
  // replace it with.
  const bool CannotMove = (D < 0 && IsFirstNodeFocused() && GetSelectedCount() == 1) || (D > 0 && IsLastNodeFocused());
  bool Mark = false;
  if (IsMultiSelect() && ShiftDown) {
    if (FKeyboardExtending) {
      // Within a run, a step back towards the anchor deselects the node it leaves. With the anchor
      // on row 3 and row 5 focused, Up gives -1 + 1 = 0: row 5 is dropped and row 4 remains
      // selected.
      if (D + CompareWithSelectionAnchor(Focused) == 0) SetNodeSelected(Focused, false);
    } else {
      if (!CannotMove) ClearSelection();
      // The first step of a run restores the range from the anchor to the focus. With no anchor,
      // or one that is not visible, the focused node becomes the anchor.
      if (TkdTreeListNode* Anchor = GetSelectionAnchor(); Anchor && Anchor->GetIsVisible()) {
        SelectRange(Anchor, Focused);
        const int32_t Side = CompareWithSelectionAnchor(Focused);
        // The focused node stays selected only when the step leads away from the anchor.
        if (Side != 0 && Side != D) SetNodeSelected(Focused, false);
      } else {
        SetSelectionAnchor(Focused);
        SetNodeSelected(Focused, true);
      }
    }
    FKeyboardExtending = true;
    Mark = true;
  } else if (IsMultiSelect()) {
    if (!CannotMove) ClearSelection();
    SetSelectionAnchor(nullptr);
  }
  // The sum is not clamped here; a step beyond either end is left to SetFocusedAbsoluteIndex. The
  // node is read afresh below for the same reason.
  SetFocusedAbsoluteIndex(GetFocusedAbsoluteIndex() + D);
  if (Mark && GetFocusedNode()) SetNodeSelected(GetFocusedNode(), true);
}

// From inside the page the focus goes to its edge, and from the edge it moves a page less one row,
// so one row stays as context. With Top 10 and 5 rows the edge is 14: Page Down goes from 12 to
// 14, then to 18; Page Up goes from 12 to 10, then to 6.
void TCustomkdTreeList::PageMove(int32_t D) {
  const int32_t Count = GetAbsoluteCount();
  const int32_t F = GetFocusedAbsoluteIndex();
  if (Count < 2) {
    // With a single row the one move possible is Page Down from an index below 0, for instance
    // from -1 to 0.
    if ((D < 0 && F > 0) || (D > 0 && F < Count - 1)) SetFocusedAbsoluteIndex(F + D);
    return;
  }
  const int32_t Top = std::max(GetTopIndex(), 0), Rows = std::max(GetPageRowCount(), 1);
  const int32_t Edge = std::min(Top + Rows - 1, Count - 1);
  // Both comparisons are strict, so a focus already on Top or Edge takes the full step. With one
  // row per page Top equals Edge, and the step is held at 1 so that the focus still moves.
  if (Top < F && F < Edge)
    SetFocusedAbsoluteIndex(D < 0 ? Top : Edge);
  else
    SetFocusedAbsoluteIndex(F + D * std::max(Rows - 1, 1));
}

void TCustomkdTreeList::TabColumn(bool Backwards) {
  TkdTreeListNode* Focused = GetFocusedNode();
  if (!Focused) return;
  const int32_t Count = GetVisibleColumnCount(), Column = GetFocusedColumn();
  if (Backwards && Column > 0) {
    SetFocusedColumn(Column - 1);
  } else if (!Backwards && Column + 1 < Count) {
    SetFocusedColumn(Column + 1);
  } else if (IsOptionOn(aoTabThrough)) {
    TkdTreeListNode* Next = Backwards ? Focused->GetPrevVisible() : Focused->GetNextVisible();
    // Returns before the selection is cleared, so Tab in the very last cell changes nothing.
    if (!Next) return;
    ClearSelection();
    SetFocusedNodeAndColumn(Next, Backwards ? Count - 1 : 0, true);
  }
}

// Steps between the rows of columns that a band stacks within one node. False means that no step
// was made and the caller should move by node instead; this covers row select, group nodes and
// bands with a single row.
bool TCustomkdTreeList::BandRowStep(int32_t D) {
  TkdTreeListNode* Focused = GetFocusedNode();
  if (IsRowSelect() || !Focused || IsGroupNode(Focused)) return false;
  const int32_t Column = GetVisibleColumn(GetFocusedColumn());
  // The focused column's band, band row and place in it.
  for (int32_t V = 0; V < GetVisibleBandCount(); ++V) {
    const int32_t Rows = GetBandHeaderRowCount(V);
    if (Rows < 2) continue;
    for (int32_t R = 0; R < Rows; ++R)
      for (int32_t P = 0; P < GetBandRowColumnCount(V, R); ++P) {
        if (GetBandRowColumn(V, R, P) != Column) continue;
        // Past the outermost band row of the first or last node there is no node to wrap to.
        if ((D < 0 && R == 0 && IsFirstNodeFocused()) || (D > 0 && R == Rows - 1 && IsLastNodeFocused())) return false;
        int32_t Target = R + D;
        const bool Wraps = Target < 0 || Target >= Rows;
        // Leaving a node's band rows enters the neighbouring node from the near side. With 3 rows,
        // Down from row 2 gives 3 and becomes row 0; Up from row 0 gives -1 and becomes row 2.
        if (Wraps) Target = D < 0 ? Rows - 1 : 0;
        const int32_t Cells = GetBandRowColumnCount(V, Target);
        if (Cells <= 0) return false;
        // The place in the row is kept where it exists and cut to the last cell otherwise: place 3
        // in a row of 2 cells becomes 1. SetFocusedColumn takes a position among the visible
        // columns, hence the conversion.
        const int32_t NewColumn = GetVisibleColumnIndex(GetBandRowColumn(V, Target, std::min(P, Cells - 1)));
        if (Wraps) {
          // Wrapping changes the node without Shift, so it does not extend a range. A move within
          // the node, below, leaves node and selection alone.
          FocusStep(D, false);
          SetFocusedColumn(NewColumn);
          return true;
        }
        SetFocusedColumn(NewColumn);
        return true;
      }
  }
  return false;
}

// --- key press ---

void TCustomkdTreeList::KeyPress(char& Key) { HandleKeyPress(Key); }

void TCustomkdTreeList::HandleKeyPress(char& Key) {
  // Where char is signed, bytes from 128 up would be negative and fail the C >= 32 tests; as
  // unsigned they count as text.
  const unsigned char C = static_cast<unsigned char>(Key);
  const bool Ctrl = KeyDownNow(VK_CONTROL), Alt = KeyDownNow(VK_MENU);
  const bool Plain = !Ctrl || Alt;  // Ctrl with Alt types a character (AltGr)
  // The search starts with no text, because the typed character is appended at the end of this
  // method; passing it here as well would enter it twice.
  if (FState == msIdle && !IsSearching() && IsAutoSearch() && C != VK_BACK && C != VK_TAB && C != VK_RETURN &&
      C != VK_ESCAPE && Plain)
    StartSearch(-1, std::string());
  if (IsSearching() || !IsOptionExOn(aoEnterShowEditor) || IsEditorOpen()) {
    TCustomkdContainer::KeyPress(Key);
  } else if (C == VK_RETURN) {
    ShowEditor();
  } else if (C == VK_BACK || C == 22 || C == 24 || C >= 32) {
    ShowEditorChar(Key);
    // If the editor did not open, the key is treated as an ordinary key press and not lost.
    if (!IsEditorOpen()) TCustomkdContainer::KeyPress(Key);
  } else {
    TCustomkdContainer::KeyPress(Key);
  }
  TkdTreeListNode* Focused = GetFocusedNode();
  if (!IsEditorOpen() && Focused) {
    if (C == 3) {
      if (IsOptionExOn(aoAutoCopySelectedToClipboard)) CopySelectedToClipboard();
    } else if (C == '*') {
      if (Focused->GetHasChildren() || Focused->GetCount() > 0) {
        TUpdateScope<TCustomkdTreeList> Update(this);
        Focused->Expand(true);
      }
    } else if (C == '+') {
      MakeNodeVisible(Focused);
      Focused->SetExpanded(true);
    } else if (C == '-') {
      MakeNodeVisible(Focused);
      Focused->SetExpanded(false);
    }
  }
  if (IsSearching() && C >= 32 && Plain) {
    CheckSearchColumn();
    // Built after CheckSearchColumn, which may have emptied FSearchText. With "ab" searched and
    // "c" typed, "abc" is tried; if it matches nothing, SearchText goes back to "ab".
    std::string Text = FSearchText + static_cast<char>(C);
    SearchText(Text, 0, false);
  }
}

// --- automatic search ---

bool TCustomkdTreeList::StartSearch(int32_t Column, const std::string& Text) {
  HideEditor();
  // A negative Column stands for the focused one; if there is none either, the search does not
  // start.
  if (Column < 0) Column = GetVisibleColumn(GetFocusedColumn());
  if (Column < 0) return false;
  const int32_t Flat = GetVisibleColumnIndex(Column);
  // The focus follows the search column, since CheckSearchColumn would otherwise see a different
  // column at the next key and drop the text.
  if (Flat >= 0) SetFocusedColumn(Flat);
  SetSearchText(Column, Text);
  std::string Typed = Text;
  // SearchText changes its argument, hence the copy. Unlike a typed key, a starting text without a
  // match is dropped whole, and the method then returns false.
  SearchText(Typed, 0, true);
  return !FSearchText.empty();
}

void TCustomkdTreeList::EndSearch() {
  // Decided before the fields are reset, because it depends on FSearchActive.
  const bool Repaint = FSearchActive && !IsUpdating() && !IsDestroying() && GetFocusedNode();
  FSearchActive = false;
  FSearchColumn = -1;
  FSearchText.clear();
  if (Repaint && HandleAllocated()) InvalidateNode(GetFocusedNode(), false);
}

void TCustomkdTreeList::CheckSearchColumn() {
  // In row select the focused column has no bearing on the search, so the column it started with
  // stays.
  if (IsRowSelect()) return;
  const int32_t Focused = GetVisibleColumn(GetFocusedColumn());
  if (Focused != FSearchColumn) SetSearchText(Focused, std::string());
}

// Text goes in as the wanted prefix and comes out as the part to keep. Kind 0 tries the focused
// node first, 1 searches backwards and 2 forwards from it.
void TCustomkdTreeList::SearchText(std::string& Text, int32_t Kind, bool ClearOnFailure) {
  // Nonzero while the focus moves below; a counter and not a flag, so a nested call does not reset
  // it too early.
  ++FSearchDepth;
  TScopeExit Depth([this] { --FSearchDepth; });
  if (FSearchColumn < 0 || FRoots.Empty()) {
    Text.clear();
  } else {
    TkdTreeListNode* Found = nullptr;
    if (FindNodeByText(FSearchColumn, Text, Kind, Found)) {
      SetFocusedNode(Found);
    } else if (ClearOnFailure) {
      Text.clear();
    } else if (Kind == 0 && !Text.empty()) {
      Text.pop_back();  // a key that leads nowhere is not kept
    }
  }
  if (FSearchActive) SetSearchText(FSearchColumn, Text);
  if (TkdTreeListNode* Focused = GetFocusedNode()) {
    // Skipped when the focused node is already the sole selection, so typing on within the same
    // match does not clear and select it again.
    if (IsMultiSelect() && !(GetSelectedCount() == 1 && IsNodeSelected(Focused))) {
      ClearSelection();
      SetNodeSelected(Focused, true);
    }
    MakeNodeVisible(Focused);
    InvalidateNode(Focused, false);
  }
}

// Finds a node whose cell text begins with Text, ignoring case. An empty Text matches nothing, and
// Found is null whenever the result is false.
bool TCustomkdTreeList::FindNodeByText(int32_t Column, const std::string& Text, int32_t Kind, TkdTreeListNode*& Found) {
  Found = nullptr;
  if (Text.empty()) return false;
  const std::string Wanted = AnsiUpperCase(Text);
  const bool AllNodes = GetAutoExpandOnSearch();
  auto Advance = [&](TkdTreeListNode* N) -> TkdTreeListNode* {
    if (Kind == 1) return AllNodes ? N->GetPrev() : N->GetPrevVisible();
    return AllNodes ? N->GetNext() : N->GetNextVisible();
  };
  // With Kind 0 the focused node itself is tested first, so a node "abc" found by "a" keeps the
  // focus when "b" follows.
  TkdTreeListNode* Start = GetFocusedNode() ? GetFocusedNode() : GetFirstNode();
  TkdTreeListNode* N = Start;
  bool Wrapped = false;
  auto Step = [&] {
    N = Advance(N);
    if (!N && !Wrapped) {
      Wrapped = true;
      // The walk goes round once, backwards to the last node and forwards to the first. When
      // collapsed nodes are searched too, the last node is the deepest last descendant, which is
      // what kind 3 with Flag gives.
      N = Kind == 1 ? (AllNodes ? GetNavigationNode(GetFirstNode(), 3, true) : GetLastVisibleNode()) : GetFirstNode();
    }
  };
  // The next and previous matches skip the focused node itself.
  if (Kind == 1 || Kind == 2) {
    Step();
    // The step has come round to where it began, so there is no other node to offer.
    if (N == Start) return false;
  }
  // Every node is looked at once at most: the walk ends back at its start, or at the end
  // of the nodes after one wrap.
  while (N) {
    const std::string Value = GetCellText(N, Column).substr(0, Text.size());
    // The length test rejects cells shorter than the search text. For "ap", the cell "Apple" is
    // cut to "Ap" and matches as "AP", while a cell "A" fails.
    if (Value.size() == Text.size() && AnsiUpperCase(Value) == Wanted) {
      Found = N;
      return true;
    }
    Step();
    if (N == Start) break;
  }
  return false;
}

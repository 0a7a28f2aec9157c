// The mouse on the tree list: focusing and selecting rows with Ctrl and Shift, the expand
// buttons and double clicks, the editor delay after a click on the focused cell, the node
// drag after the mouse has moved, and scrolling while the left button selects.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "treelist/kdTL_Control.h"

namespace {

// The codes of a row's data part: a press there focuses and selects the row.
bool IsRowPartHit(int32_t Code) {
  // htButton and htIndicator are left out because HandleMouseDown treats them apart: the button
  // toggles the node, and the indicator moves the focus without entering msSelecting.
  return Code == htIcon || Code == htStateIcon || Code == htCell || Code == htNewItemRow || Code == htRowFooter ||
         Code == htPreview;
}

}  // namespace

// --- timers ---

void TCustomkdTreeList::StartTimer(TTimerKind Kind, uint32_t Interval) {
  // Without a window handle nothing starts and the flag in FTimers stays as it was.
  if (!HandleAllocated()) return;
  // The kind doubles as the timer's id, so starting a running kind again restarts its interval
  // instead of adding a second timer.
  SetTimer(GetHandle(), Kind, Interval, nullptr);
  FTimers[Kind] = true;
}

// Does nothing for a kind that is not marked as running. The flag is cleared even when the window
// is gone, since its timers went with it.
void TCustomkdTreeList::StopTimer(TTimerKind Kind) {
  if (!FTimers[Kind]) return;
  FTimers[Kind] = false;
  if (HandleAllocated()) KillTimer(GetHandle(), Kind);
}

// Sorts a tick by kind and state. A tkDragHScroll tick outside a band or header drag falls through
// to the tests below.
void TCustomkdTreeList::TimerTick(TTimerKind Kind) {
  if (Kind == tkDragHScroll && (FState == msBandDragging || FState == msHeaderDragging)) {
    // A band or header drag resting near either end of the scrolling part scrolls the
    // panels, and the drop place follows.
    const int32_t Was = GetLeftCoord();
    SetLeftCoord(Was + FDragHScrollDir * kDragHScrollStep);
    // An unchanged coordinate means there is nothing left to scroll that way, so the timer ends
    // itself.
    if (GetLeftCoord() == Was) {
      StopTimer(tkDragHScroll);
      return;
    }
    if (FState == msBandDragging)
      MoveBandDrag(FDragPoint);
    else
      MoveHeaderDrag(FDragPoint);
    return;
  }
  if (Kind >= tkDragScroll) {
    DragTimerTick(Kind);
    return;
  }
  if (Kind == tkEditorDelay) {
    // Window timers repeat, so this one is stopped at its first tick. The editor opens only if no
    // other mouse state has begun during the delay.
    StopTimer(tkEditorDelay);
    if (FState == msIdle) ShowEditor();
    return;
  }
  // The selection scroll: one row per tick towards the side the cursor left by.
  if (FState != msSelecting || FScrollDirection == 0 || FRoots.Empty()) {
    StopTimer(tkScroll);
    return;
  }
  // FScrollDirection is -1 or 1 here, so from row 7 an upward tick focuses row 6.
  SetFocusedAbsoluteIndex(GetFocusedAbsoluteIndex() + FScrollDirection);
}

// --- button down ---

void TCustomkdTreeList::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  HandleMouseDown(Button, Shift, X, Y);
}

void TCustomkdTreeList::HandleMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) StopClickToEditTimer();
  // The editor tells a double click that starts on the cell by the time of this press.
  TScopeExit ClickTime([this, Button] {
    // Runs on every way out of the handler, early returns included, and looks at FEditor only
    // then, so an editor created by this very press gets the time too.
    if (Button == mbLeft && FEditor) FEditor->SetClickTime(static_cast<uint32_t>(GetMessageTime()));
  });
  if (IsEditorOpen()) HideEditorAndFocus();
  // These flags carry decisions from a press to its release, so what an earlier press left in them
  // must go first.
  FExtendedClick = FDeselectAtRelease = FEditorAtRelease = false;
  FClickGaveFocus = false;
  if (CanFocus() && !HasFocusWithin()) {
    SetFocus();
    // Remembered so that a click which merely brought the focus here does not start the editor
    // delay further down.
    FClickGaveFocus = true;
    // If the focus could not be taken, the press is dropped before FDownHit changes, and the
    // capture is given back.
    if (!HasFocusWithin()) {
      ReleaseCapture();
      return;
    }
  }
  // The hit and the point of the press are the reference for the later moves and the release: drag
  // threshold, pressed look, click test and sizing all compare with them.
  FDownHit = GetHitInfo(TPoint{X, Y});
  FDownPoint = TPoint{X, Y};
  const int32_t Code = FDownHit.HitType;
  const bool Double = Shift.Contains(ssDouble), Left = Button == mbLeft;
  // A right press during a drag, a sizing or a selection breaks that off before the state tests
  // below decide what else it does.
  if (Button == mbRight && FState != msIdle) CancelMouseState();

  if (FState == msIdle && Left) {
    // The sizing edges: the rubber line starts at the press, and OnMouseDown stays quiet.
    int32_t Sizing = msIdle;
    if (Code == htBandEdge && FDownHit.Band >= 0)
      Sizing = msBandSizing;
    else if (Code == htColumnEdge && FDownHit.Column >= 0)
      Sizing = msColumnSizing;
    else if (Code == htBandPanelEdge)
      Sizing = msBandPanelSizing;
    else if (Code == htHeaderPanelEdge)
      Sizing = msHeaderPanelSizing;
    else if (Code == htRowEdge && FDownHit.Node)
      Sizing = msRowSizing;
    if (Sizing != msIdle) {
      // A double click on a column or band edge has its own action. On panel and row edges it
      // starts a sizing like a single press.
      if (Double && Code == htColumnEdge) {
        ColumnEdgeDblClick(FDownHit.Column);
      } else if (Double && Code == htBandEdge) {
        BandEdgeDblClick(FDownHit.Band);
      } else {
        // ApplySizing reads this state at the release to know what is being sized.
        SetState(Sizing);
        // Bands and columns are sized along X with a vertical line, the two panels and the rows
        // along Y with a horizontal one.
        const bool Vertical = Sizing == msBandSizing || Sizing == msColumnSizing;
        FRubberStart = Vertical ? X : Y;
        ShowRubberLine(FRubberStart);
      }
      return;
    }
  }
  // The pressed states below do not return: with FState no longer msIdle the row part is skipped,
  // but the press still reaches the inherited MouseDown at the end.
  if (FState == msIdle && Left && Code == htColumn && FDownHit.Column >= 0) {
    SetState(msHeaderPressed);
    FPressedUnderMouse = true;
    Invalidate();
  } else if (FState == msIdle && Left && Code == htBand && FDownHit.Band >= 0) {
    SetState(msBandPressed);
    FPressedUnderMouse = true;
    Invalidate();
  } else if (FState == msIdle && Left && Code == htBandIndicator && IsOptionExOn(aoBandButtonClicking)) {
    SetState(msBandCornerPressed);
    FPressedUnderMouse = true;
    Invalidate();
  } else if (FState == msIdle && Left && Code == htHeaderIndicator && IsOptionExOn(aoHeaderButtonClicking)) {
    SetState(msHeaderCornerPressed);
    FPressedUnderMouse = true;
    Invalidate();
  }
  // A right press gets in only on a row's data part. It focuses and selects like a left press, but
  // starts neither msSelecting nor an editor.
  if (FState == msIdle && (Left || (Button == mbRight && IsRowPartHit(Code)))) {
    TkdTreeListNode* Node = FDownHit.Node;
    if (Left && (Code == htButton || (Double && IsRowPartHit(Code)))) {
      // The expand button and a double click on the row toggle the node; neither moves the
      // focus nor reaches OnMouseDown.
      StopTimer(tkEditorDelay);
      // The button toggles on any left press, while a double click on the row needs
      // FDblClkExpanding.
      if (Node && (Code == htButton || FDblClkExpanding)) Node->SetExpanded(!Node->GetExpanded());
      if (Double) TCustomkdContainer::DblClick();
      return;
    }
    if (Node && (IsRowPartHit(Code) || Code == htIndicator)) {
      // A press on the indicator leaves the state idle, so moving the mouse afterwards neither
      // drags the node nor scrolls.
      if (Left && Code != htIndicator) SetState(msSelecting);
      FDragNode = Node;
      // The focus and selection changes form one bracket, and the scope guard closes it on the
      // early return for Ctrl and Shift as well.
      BeginSelection();
      TScopeExit CloseSelection([this] { EndSelection(); });
      // Node, and below it the column, are read before the focus moves. Shift needs the old node
      // as a fallback anchor, and the editor delay needs both to recognise a click on the same
      // cell.
      FPrevFocused = GetFocusedNode();
      const int32_t PrevColumn = GetFocusedColumn();
      // The hit's column index becomes an index among the visible columns. With -1, as for a press
      // beside the cells, the focused column is kept.
      const int32_t Column = FDownHit.Column >= 0 ? GetVisibleColumnIndex(FDownHit.Column) : -1;
      SetFocusedNodeAndColumn(Node, Column >= 0 ? Column : GetFocusedColumn(), true);
      if (IsMultiSelect()) {
        FKeyboardExtending = false;
        const bool Ctrl = Shift.Contains(ssCtrl), ShiftDown = Shift.Contains(ssShift);
        if (Ctrl || ShiftDown) {
          FExtendedClick = true;
          if (ShiftDown) {
            // An anchor that is missing or no longer visible cannot start a range, so the
            // previously focused node takes its place.
            if (!GetSelectionAnchor() || !GetSelectionAnchor()->GetIsVisible()) SetSelectionAnchor(FPrevFocused);
            // Shift alone replaces the selection and keeps the anchor: with the anchor on row 3, a
            // click on row 7 selects 3 to 7 and a following one on row 5 selects 3 to 5. Ctrl with
            // Shift adds the range from the previously focused row without clearing. With no node
            // to start from, the clicked row is toggled.
            if (!Ctrl && GetSelectionAnchor()) {
              ClearSelection();
              SelectRange(GetSelectionAnchor(), Node);
            } else if (Ctrl && FPrevFocused) {
              SelectRange(FPrevFocused, Node);
            } else {
              SetNodeSelected(Node, !IsNodeSelected(Node));
            }
          } else {
            // Ctrl alone toggles this row and makes it the anchor for a later Shift click, even
            // when the toggle has deselected it.
            SetNodeSelected(Node, !IsNodeSelected(Node));
            SetSelectionAnchor(Node);
          }
          // An extended click ends here, before the editor code and the inherited MouseDown.
          return;
        }
        // A left press on a row that is already selected leaves the selection alone for now;
        // HandleMouseUp reduces it to the focused row. A right press leaves it as it is.
        if (IsNodeSelected(Node)) {
          if (Left) FDeselectAtRelease = true;
        } else {
          ClearSelection();
          SetNodeSelected(Node, true);
          SetSelectionAnchor(Node);
        }
      }
      // A second click on the focused cell opens the editor once the double-click time
      // has passed without a second press.
      if (Left && Code == htCell && FDownHit.Column >= 0 && !IsRowSelect()) {
        if (IsImmediateEditorClick(X, Y, FDownHit.Column, Node == FPrevFocused)) {
          // The column's editor takes the press itself (its button, say).
          SetState(msIdle);
          // The state has left msSelecting first, so moves made while the editor has the mouse are
          // not taken for a selection or a node drag.
          ShowEditorMouse(X, Y);
        } else if (Node == FPrevFocused && Column == PrevColumn && !FClickGaveFocus && !IsEditorOpen() &&
                   !IsTimerRunning(tkEditorDelay)) {
          // The delay starts only for a repeated click on the same node and column, with no editor
          // open and no delay already running. TimerTick opens the editor when it runs out.
          StartTimer(tkEditorDelay, GetDoubleClickTime());
        }
      }
    }
  }
  // A press that has started a mouse state must not leave an editor open over it; msEditing is the
  // exception.
  if (FState != msIdle && FState != msEditing && IsEditorOpen()) HideEditorAndFocus();
  if (Button == mbMiddle && FState == msIdle && !FFullScroll) DoFullScroll();
  if (Left && Double && (Code == htNowhere || Code == htIndent || Code == htRowRight || Code == htOutside))
    TCustomkdContainer::DblClick();
  TCustomkdContainer::MouseDown(Button, Shift, X, Y);
}

// --- mouse move ---

void TCustomkdTreeList::MouseMove(TShiftState Shift, int32_t X, int32_t Y) { HandleMouseMove(Shift, X, Y); }

// The order matters: running drags come first and skip the hit test, then drags about to start,
// then the rubber line and the selection. Hot tracking and the inherited MouseMove come last.
void TCustomkdTreeList::HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // A band or header drag only moves its feedback.
  if (FState == msBandDragging) {
    MoveBandDrag(TPoint{X, Y});
    return;
  }
  if (FState == msHeaderDragging) {
    MoveHeaderDrag(TPoint{X, Y});
    return;
  }
  const TkdTreeListHitInfo Hit = GetHitInfo(TPoint{X, Y});
  // A pressed band or header that may be dragged starts its drag past the threshold.
  const bool Moved = std::abs(X - FDownPoint.x) > kDragThreshold || std::abs(Y - FDownPoint.y) > kDragThreshold;
  if (FState == msBandPressed && Moved && CanBandDragging(FDownHit.Band)) {
    // FDragPoint is set before the drag starts because the scroll timer's tick reuses it to place
    // the drop mark while the mouse rests.
    FDragPoint = TPoint{X, Y};
    DoStartBandDragging(FDownHit.Band);
    MoveBandDrag(TPoint{X, Y});
    return;
  }
  if (FState == msHeaderPressed && Moved && CanHeaderDragging(FDownHit.Column)) {
    FDragPoint = TPoint{X, Y};
    DoStartHeaderDragging(FDownHit.Column);
    MoveHeaderDrag(TPoint{X, Y});
    return;
  }
  // The left button is up although no release ended the selection, so the state and its scroll
  // timer are ended here.
  if (FState == msSelecting && !Shift.Contains(ssLeft)) {
    StopTimer(tkScroll);
    SetState(msIdle);
  }
  if (FRubberShown) {
    const int32_t Pos = RubberTarget(X, Y);
    // The line is redrawn only when its target changes, and the old one is removed before the new
    // one is shown.
    if (Pos != FRubberPos) {
      HideRubberLine();
      ShowRubberLine(Pos);
    }
  }
  if (FState == msSelecting) {
    // With automatic dragging a moved press becomes a node drag; otherwise it may scroll and
    // select, but only where cells are not being edited.
    if (GetDragMode() == dmAutomatic) {
      if (std::abs(X - FDownPoint.x) > kDragThreshold || std::abs(Y - FDownPoint.y) > kDragThreshold) {
        // The node of the press is dragged, not the one the cursor has reached by the time the
        // threshold is passed.
        TkdTreeListNode* Node = FDragNode ? FDragNode : Hit.Node;
        if (Node) {
          BeginSelection();
          TScopeExit CloseSelection([this] { EndSelection(); });
          // A press with Ctrl or Shift has built a selection on purpose, so the drag keeps it; a
          // plain one drags just its own node.
          if (!FExtendedClick) ClearSelection();
          SetFocusedNode(Node);
          SetNodeSelected(Node, true);
        }
        // Cleared so that a release after the drag neither reduces the selection nor opens an
        // editor.
        FExtendedClick = FDeselectAtRelease = FEditorAtRelease = false;
        SetState(msNodeDragging);
        TScopeExit Idle([this] {
          if (FState == msNodeDragging) SetState(msIdle);
        });
        BeginDrag(true);
        return;
      }
    } else if (IsOptionExOn(aoMouseScroll) && (IsRowSelect() || !IsEditingEnabled()) && !FRoots.Empty()) {
      const TRect Rows = GetRowsRect();
      const TkdTreeListDrawInfo& I = CalcDrawInfo();
      // The bottom is exclusive: with rows from 40 to 240, Y = 39 scrolls up, Y = 240 scrolls down
      // and Y = 239 is still inside.
      if (Y < Rows.top || Y >= Rows.bottom) {
        FScrollDirection = Y < Rows.top ? -1 : 1;
        TkdTreeListNode* Edge = nullptr;
        if (!I.Rows.empty()) Edge = FScrollDirection < 0 ? I.Rows.front().Node : I.Rows.back().Node;
        // The focus first jumps to the outermost drawn row on that side, and the timer moves it on
        // from there.
        if (Edge && Edge != GetFocusedNode()) SetFocusedNode(Edge);
        // A running timer is left alone, since restarting it at every move would keep putting off
        // its next tick.
        if (!IsTimerRunning(tkScroll)) StartTimer(tkScroll, kSelectionScrollInterval);
      } else {
        FScrollDirection = 0;
        StopTimer(tkScroll);
        // Back inside, the focus follows the cursor, and with multiselect the selection shrinks to
        // the row under it.
        if (Hit.Node && Hit.Node != GetFocusedNode()) {
          BeginSelection();
          TScopeExit CloseSelection([this] { EndSelection(); });
          SetFocusedNode(Hit.Node);
          if (IsMultiSelect()) {
            ClearSelection();
            SetNodeSelected(Hit.Node, true);
          }
        }
      }
    }
  }
  TrackPressedItem(Hit);
  HotTrack(Hit);
  TCustomkdContainer::MouseMove(Shift, X, Y);
}

bool TCustomkdTreeList::ShowsPressed(int32_t State, int32_t Item) const {
  // A negative Item matches whatever was pressed, which suits the corner states, where there is no
  // index to compare.
  if (FState != State || !FPressedUnderMouse) return false;
  return Item < 0 || Item == (State == msBandPressed ? FDownHit.Band : FDownHit.Column);
}

void TCustomkdTreeList::TrackPressedItem(const TkdTreeListHitInfo& Hit) {
  bool Under;
  switch (FState) {
    case msBandPressed: Under = Hit.HitType == htBand && Hit.Band == FDownHit.Band; break;
    case msHeaderPressed: Under = Hit.HitType == htColumn && Hit.Column == FDownHit.Column; break;
    case msBandCornerPressed: Under = Hit.HitType == htBandIndicator; break;
    case msHeaderCornerPressed: Under = Hit.HitType == htHeaderIndicator; break;
    default: return;
  }
  // Only a change repaints, and then just the panel that holds the pressed item.
  if (Under == FPressedUnderMouse) return;
  FPressedUnderMouse = Under;
  if (FState == msBandPressed || FState == msBandCornerPressed)
    InvalidateBandPanel();
  else
    InvalidateHeaderPanel();
}

// --- button up ---

void TCustomkdTreeList::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  HandleMouseUp(Button, Shift, X, Y);
}

void TCustomkdTreeList::HandleMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  BeginSelection();
  TScopeExit CloseSelection([this] { EndSelection(); });
  const TkdTreeListHitInfo Hit = GetHitInfo(TPoint{X, Y});
  // The old state is kept because ApplySizing and the code below reset FState, while later tests
  // still ask what the press had begun.
  const int32_t WasState = FState;
  if (FRubberShown) ApplySizing(RubberTarget(X, Y));
  if (WasState == msBandDragging || WasState == msHeaderDragging) {
    FDragPoint = TPoint{X, Y};
    if (WasState == msBandDragging)
      EndBandDrag(true);
    else
      EndHeaderDrag(true);
  }
  if (WasState == msHeaderPressed || WasState == msBandPressed || WasState == msBandCornerPressed ||
      WasState == msHeaderCornerPressed) {
    // The state is idle before the click handlers run, so they do not find the control still
    // pressed.
    SetState(msIdle);
    Invalidate();
    // A press counts only when released over what was pressed.
    if (WasState == msHeaderPressed && Hit.HitType == htColumn && Hit.Column == FDownHit.Column)
      DoColumnClick(Hit.Column, Shift);
    else if (WasState == msBandPressed && Hit.HitType == htBand && Hit.Band == FDownHit.Band)
      DoBandClick(Hit.Band);
    else if (WasState == msBandCornerPressed && Hit.HitType == htBandIndicator)
      DoBandButtonClick();
    else if (WasState == msHeaderCornerPressed && Hit.HitType == htHeaderIndicator)
      DoHeaderButtonClick();
  }
  // Completes a plain press on a selected row: of several selected rows only the focused one
  // stays, and it becomes the anchor.
  if (FDeselectAtRelease && GetFocusedNode()) {
    ClearSelection();
    SetNodeSelected(GetFocusedNode(), true);
    SetSelectionAnchor(GetFocusedNode());
  }
  const bool RowClick = WasState == msEditing || WasState == msNodeDragging || WasState == msSelecting;
  // The immediate editor needs a real click: the release must have the same hit type, column and
  // row as the press, and the row must be the focused one.
  if ((RowClick || FEditorAtRelease) && IsOptionOn(aoImmediateEditor) && !IsRowSelect() && Button == mbLeft &&
      Hit.HitType == FDownHit.HitType && Hit.Column == FDownHit.Column && Hit.RowIndex == FDownHit.RowIndex &&
      (Hit.HitType == htCell || Hit.HitType == htNewItemRow) && Hit.Node == GetFocusedNode()) {
    SetState(msIdle);
    if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl)) {
      // The editor opens now, so a pending delay must not open it a second time. With Ctrl or
      // Shift the click only selects.
      StopTimer(tkEditorDelay);
      ShowEditorForClick();
    }
  }
  FExtendedClick = FDeselectAtRelease = FEditorAtRelease = false;
  if (FState == msSelecting) {
    StopTimer(tkScroll);
    FScrollDirection = 0;
    SetState(msIdle);
  }
  // Click is raised for presses that began on a row, ahead of the inherited MouseUp.
  if (RowClick && Button == mbLeft) TCustomkdContainer::Click();
  TCustomkdContainer::MouseUp(Button, Shift, X, Y);
}

// --- sizing at the release ---

void TCustomkdTreeList::ApplySizing(int32_t Pos) {
  // Taken before SetState below, which would otherwise lose what was being sized.
  const int32_t Sizing = FState;
  HideRubberLine();
  SetState(msIdle);
  // A release where the press began leaves bands, columns and rows as they are. The panel heights
  // are set from the position in either case.
  const bool Moved = Pos != FRubberStart;
  switch (Sizing) {
    case msBandSizing:
      if (Moved) {
        // The width counts from the band's origin: with Origin 100 and a release at 180 it is 82.
        // A column released there gets 81.
        const int32_t Width = Pos - GetBandSizingRange(FDownHit.Band).Origin + 2;
        if (IsAutoWidth())
          SetBandWidth(FDownHit.Band, Width);
        else
          SetBandWidthScaled(FDownHit.Band, Width);
        OnChangedColumnsWidth(this);
      }
      break;
    case msColumnSizing:
      if (Moved) {
        const int32_t Width = Pos - GetColumnSizingRange(FDownHit.Column).Origin + 1;
        if (IsBandHeaderWidthQ() && !IsAutoWidth() && GetBandRowCountQ() <= 1)
          SetColumnWidthInBand(FDownHit.Column, Width);
        else
          SetColumnWidthInRow(FDownHit.Column, Width);
        OnChangedColumnsWidth(this);
      }
      break;
    case msBandPanelSizing: SetBandRowCountQ(BandRowsAt(Pos)); break;
    case msHeaderPanelSizing: SetHeaderRowCountQ(HeaderRowsAt(Pos)); break;
    case msRowSizing:
      // Dragging one row's edge changes the default row height, computed from this node and the
      // distance to its origin.
      if (Moved && FDownHit.Node)
        SetDefaultRowHeight(RowHeightFor(FDownHit.Node, Pos - GetRowSizingRange(FDownHit.Node).Origin));
      break;
    default: break;
  }
}

// --- the full-scroll mode ---
// The mode runs on the window's own messages (mouse moves, the 20 ms timer, buttons and
// keys) while the tree list holds the mouse capture, rather than in a private loop.

void TCustomkdTreeList::DoFullScroll() {
  if (!HandleAllocated() || FFullScroll) return;
  // The window's styles show which scroll bars exist now, and only those directions take part in
  // the mode.
  const LONG Style = GetWindowLong(GetHandle(), GWL_STYLE);
  FFullScrollVert = (Style & WS_VSCROLL) != 0;
  FFullScrollHorz = (Style & WS_HSCROLL) != 0;
  // Where the press was, not where the mouse is now: later input may already be queued.
  const DWORD Pos = GetMessagePos();
  // These are screen coordinates, read as signed values because a monitor left of or above the
  // primary one gives negative ones.
  FFullScrollStart = TPoint{GET_X_LPARAM(static_cast<LPARAM>(Pos)), GET_Y_LPARAM(static_cast<LPARAM>(Pos))};
  FFullScrollDir = FFullScrollSpeed = FFullScrollTicks = 0;
  FFullScrollLeftStart = false;
  // The mark: a small round popup centred on the press that never takes the activation.
  const int32_t Half = kFullScrollMark / 2;
  FFullScrollPopup = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, "Static", "", WS_POPUP,
                                    FFullScrollStart.x - Half, FFullScrollStart.y - Half, kFullScrollMark,
                                    kFullScrollMark, GetHandle(), nullptr, nullptr, nullptr);
  if (FFullScrollPopup) {
    // An elliptic region leaves out its right and bottom edge, hence the extra pixel. The window
    // owns the region once it is set, so it is not deleted here.
    SetWindowRgn(FFullScrollPopup, CreateEllipticRgn(0, 0, kFullScrollMark + 1, kFullScrollMark + 1), TRUE);
    ShowWindow(FFullScrollPopup, SW_SHOWNOACTIVATE);
  }
  FFullScroll = true;
  ShowFullScrollCursor();
  SetCapture(GetHandle());
  StartTimer(tkFullScroll, kFullScrollTick);
}

void TCustomkdTreeList::EndFullScroll() {
  if (!FFullScroll) return;
  // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED, which calls this method again;
  // that inner call then returns at once.
  FFullScroll = false;
  StopTimer(tkFullScroll);
  // The capture may already belong to another window, and then it is left there.
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  if (FFullScrollPopup) DestroyWindow(std::exchange(FFullScrollPopup, nullptr));
  FFullScrollDir = FFullScrollSpeed = 0;
}

void TCustomkdTreeList::FullScrollMoved(TPoint P) {
  const int32_t DX = P.x - FFullScrollStart.x, DY = P.y - FFullScrollStart.y, Half = kFullScrollMark / 2;
  // The start area: the mark's square, as wide as the screen without a horizontal bar and as
  // high as the screen without a vertical one.
  const bool InsideX = !FFullScrollHorz || std::abs(DX) <= Half;
  // An axis without a bar counts as inside at any distance, so with only a vertical bar sideways
  // moves start nothing.
  const bool InsideY = !FFullScrollVert || std::abs(DY) <= Half;
  if (InsideX && InsideY) {
    FFullScrollDir = FFullScrollSpeed = 0;
    ShowFullScrollCursor();
    return;
  }
  FFullScrollLeftStart = true;
  int32_t Distance = 0;
  // With both bars the longer distance decides, and a tie goes to the vertical. The codes are 1
  // up, 2 down, 3 left and 4 right.
  if (!FFullScrollHorz || (FFullScrollVert && std::abs(DY) >= std::abs(DX))) {
    FFullScrollDir = DY < 0 ? 1 : 2;
    Distance = std::abs(DY);
  } else {
    FFullScrollDir = DX < 0 ? 3 : 4;
    Distance = std::abs(DX);
  }
  // Speed grows by one for every 5 pixels beyond the mark: 30 pixels past its edge give 7, and 55
  // or more give the top speed of 12.
  FFullScrollSpeed = std::clamp((Distance - Half) / 5 + 1, 1, 12);
  ShowFullScrollCursor();
}

void TCustomkdTreeList::ShowFullScrollCursor() {
  // The mark's cursor names the bars that can scroll; once the mouse has left the start
  // area, the direction.
  static constexpr TCursor Directions[] = {crkdTLUpScroll, crkdTLDownScroll, crkdTLLeftScroll, crkdTLRightScroll};
  RegisterCursors();
  TCursor Cursor = FFullScrollHorz && FFullScrollVert ? crkdTLFullScroll
                   : FFullScrollHorz                  ? crkdTLHorScroll
                                                      : crkdTLVerScroll;
  // Direction 0 keeps the mark's cursor; the codes 1 to 4 index the table from 0.
  if (FFullScrollDir >= 1 && FFullScrollDir <= 4) Cursor = Directions[FFullScrollDir - 1];
  if (Screen) ::SetCursor(Screen->GetCursors(Cursor));
}

bool TCustomkdTreeList::FullScrollMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_TIMER:
      if (Message.WParam != tkFullScroll) return true;  // other timers wait for the mode's end
      ++FFullScrollTicks;
      // The speed sets how many ticks pass per line: speed 1 scrolls on every 12th tick, about 240
      // ms with the 20 ms timer, speed 7 on every 6th, and speed 12 on each one.
      if (FFullScrollDir != 0 && FFullScrollSpeed > 0 && FFullScrollTicks % (13 - FFullScrollSpeed) == 0) {
        if (FFullScrollDir <= 2)
          WMVScroll(FFullScrollDir == 1 ? SB_LINEUP : SB_LINEDOWN, 0);
        else
          WMHScroll(FFullScrollDir == 3 ? SB_LINELEFT : SB_LINERIGHT, 0);
      }
      return true;
    case WM_MOUSEMOVE: {
      // With the capture held the cursor may be left of or above the window, so the words are
      // sign-extended. They are then converted to the screen coordinates that FullScrollMoved
      // compares with the start.
      TPoint P{static_cast<int16_t>(LOWORD(Message.LParam)), static_cast<int16_t>(HIWORD(Message.LParam))};
      ::ClientToScreen(GetHandle(), &P);
      FullScrollMoved(P);
      return true;
    }
    case WM_MBUTTONUP:
      // Releasing the middle button inside the start area keeps the mode on after a simple click.
      // Once the mouse has left that area, the release ends it.
      if (FFullScrollLeftStart) EndFullScroll();
      return true;
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    // The press that ends the mode is used up by it and does not also select a row or open
    // anything.
    case WM_MBUTTONDBLCLK: EndFullScroll(); return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Other keys are swallowed while the mode runs, so they do not move the focus.
      if (Message.WParam == VK_ESCAPE) EndFullScroll();
      return true;
    // Without the capture the mode would miss moves and presses outside the window, so it ends;
    // false leaves the message to its usual handling.
    case WM_CAPTURECHANGED: EndFullScroll(); return false;
    default: return false;
  }
}

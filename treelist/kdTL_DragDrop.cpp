// Dragging nodes: the start and end of a node drag with the tree list as its source, and
// the drop side of any drag over the rows (this tree list's or another control's): the
// rows scroll near the edges, the focus follows the cursor, and a branch whose button the
// cursor rests on opens (or keeps toggling with aoDragCollapse).
#include "treelist/kdTL_Control.h"

namespace {

// The row parts over which the focus follows a drag.
bool IsDropRowHit(int32_t Code) {
  return Code == htButton || Code == htIcon || Code == htStateIcon || Code == htIndent || Code == htCell ||
         Code == htRowRight || Code == htRowFooter || Code == htPreview;
}

}  // namespace

// --- the source side ---

void TCustomkdTreeList::DoStartDrag(TDragObject*& DragObject) {
  if (IsEditorOpen()) HideEditor();
  StopTimer(tkEditorDelay);
  TCustomkdContainer::DoStartDrag(DragObject);
  if (!DragObject) DragObject = NodeDragObject();
  if (!FDragNode) {
    const DWORD Pos = GetMessagePos();
    const TPoint P =
        ScreenToClient(TPoint{GET_X_LPARAM(static_cast<LPARAM>(Pos)), GET_Y_LPARAM(static_cast<LPARAM>(Pos))});
    FDragNode = GetHitInfo(P).Node;
  }
  if (FDragNode) {
    const int32_t Column = GetVisibleColumnCount() > 0 ? GetFocusedColumn() : -1;
    DoBeginDragNode(FDragNode);
    if (FDragNode) StartNodeDragImage(CreateNodeDragImage(FDragNode, Column));
    SetState(msNodeDragging);
  }
  SetHoverDragObject(nullptr);
}

void TCustomkdTreeList::DoEndDrag(TObject* Target, int32_t X, int32_t Y) {
  StopDragTimers();
  StopTimer(tkDragExpand);
  // The image is off the screen before OnEndDrag runs (it may open a window).
  if (FDragImage) FDragImage->Hide();
  TCustomkdContainer::DoEndDrag(Target, X, Y);
  FDragNode = nullptr;
  FHoverDragObject = nullptr;
  FExpandHoverNode = nullptr;
  FDragImage.reset();
  FFeedbackHideCount = 0;
  if (FState == msNodeDragging) SetState(msIdle);
}

bool TCustomkdTreeList::IsLastVisibleNode(TkdTreeListNode* Node) { return Node && Node == GetLastVisibleNode(); }

// --- the drop side ---

void TCustomkdTreeList::SetHoverDragObject(TDragObject* Value) {
  if (Value == FHoverDragObject) return;
  FHoverDragObject = Value;
  if (!Value) {
    if (TkdTreeListNode* F = GetFocusedNode()) InvalidateNode(F, false);
    if (HandleAllocated()) Update();
    FExpandHoverNode = nullptr;
  }
}

void TCustomkdTreeList::StopDragTimers() {
  StopTimer(tkDragScroll);
  StopTimer(tkDragHScroll);
  FDragScrollDir = FDragHScrollDir = 0;
}

void TCustomkdTreeList::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  TCustomkdContainer::DragOver(Source, X, Y, State, Accept);
  const bool Own = Dragging() || FState == msNodeDragging;
  if (State == dsDragLeave) {
    // Nothing of this tree list's drop side runs on once the drag has left it.
    StopDragTimers();
    StopTimer(tkDragExpand);
    FExpandHoverNode = nullptr;
    if (!Own) SetHoverDragObject(nullptr);
    return;
  }
  if (!Own && State == dsDragEnter && OnDragOver) SetHoverDragObject(DragObjectInProgress());
  if (!Own && !FHoverDragObject) return;
  StopDragTimers();
  const TkdTreeListHitInfo Hit = GetHitInfo(TPoint{X, Y});
  if (IsOptionExOn(aoDragExpand) && Hit.HitType == htButton && Hit.Node) {
    FExpandHoverNode = Hit.Node;
    StopTimer(tkDragExpand);
    StartTimer(tkDragExpand, FWaitForExpandNodeTime);
  }
  if (!IsOptionExOn(aoDragScroll)) return;
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  const TRect Rows = GetRowsRect();
  const int32_t L = I.FixedLeftIndex >= 0 ? I.FixedLeftRect.right : Rows.left;
  const int32_t R = I.FixedRightIndex >= 0 ? I.FixedRightRect.left : Rows.right;
  if (X > L && X < L + kDragScrollZone)
    FDragHScrollDir = -1;
  else if (X > R - kDragScrollZone && X <= R)
    FDragHScrollDir = 1;
  if (FDragHScrollDir != 0) StartTimer(tkDragHScroll, kDragScrollInterval);
  if (!Hit.Node || !IsDropRowHit(Hit.HitType)) return;
  const int32_t Column = Hit.Column >= 0 ? Hit.Column : GetFocusedColumn();
  if (GetFocusedNode() != Hit.Node || (!IsRowSelect() && Column != GetFocusedColumn()))
    SetFocusedNodeAndColumn(Hit.Node, Column, true);
  Update();
  const int32_t Index = GetAbsoluteIndex(Hit.Node);
  if (Index == GetTopIndex() && !IsFirstNode(Hit.Node))
    FDragScrollDir = -1;
  else if (Index >= GetTopIndex() + GetPageRowCount() - 1 && !IsLastVisibleNode(Hit.Node))
    FDragScrollDir = 1;
  if (FDragScrollDir != 0) StartTimer(tkDragScroll, kDragScrollInterval);
}

void TCustomkdTreeList::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  StopDragTimers();
  StopTimer(tkDragExpand);
  TCustomkdContainer::DragDrop(Source, X, Y);
  SetHoverDragObject(nullptr);
}

void TCustomkdTreeList::DragTimerTick(TTimerKind Kind) {
  // The drag this tree list serves: its own, or another control's hovering over it.
  TDragObject* Drag = DragObjectInProgress();
  const bool Over = Drag && Drag->DragTarget == this && (Dragging() || FHoverDragObject);
  if (!Over) {
    StopDragTimers();
    StopTimer(tkDragExpand);
    return;
  }
  const TPoint P = ScreenToClient(Drag->DragPos);
  switch (Kind) {
    case tkDragScroll: {
      const int32_t Was = GetFocusedAbsoluteIndex();
      SetFocusedAbsoluteIndex(Was + FDragScrollDir);
      if (GetFocusedAbsoluteIndex() == Was) StopTimer(tkDragScroll);
      break;
    }
    case tkDragHScroll: {
      const int32_t Was = GetLeftCoord();
      SetLeftCoord(Was + FDragHScrollDir * kDragHScrollStep);
      if (GetLeftCoord() == Was) StopTimer(tkDragHScroll);
      break;
    }
    case tkDragExpand: {
      StopTimer(tkDragExpand);
      const TkdTreeListHitInfo Hit = GetHitInfo(P);
      TkdTreeListNode* Node = FExpandHoverNode;
      if (!Node || Hit.HitType != htButton || Hit.Node != Node) break;
      if (IsOptionExOn(aoDragCollapse)) {
        Node->SetExpanded(!Node->GetExpanded());
        StartTimer(tkDragExpand, FWaitForExpandNodeTime * 2);
      } else {
        Node->SetExpanded(true);
      }
      break;
    }
    default: break;
  }
}

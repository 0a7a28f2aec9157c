// The header band's mouse: the hot, pressed and clicked columns, resizing by a column's
// edge (with its own split cursor), reordering by dragging a caption, double clicks that
// fit a column, the right and middle buttons with the header's popup menu, and the
// animated width changes.
#include <algorithm>
#include <cstdlib>

#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "platform/win32_gdi.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"
#include "treeview/VxTrees_DragImage.h"
#include "treeview/VxTrees_Internal.h"

namespace {

// The split cursor: a vertical bar with arrows pointing left and right, 32 x 32, the hot
// spot in the middle of the bar.
constexpr int SplitSize = 32;

// Tells whether a pixel belongs to the black part of the cursor. With the centre at 16, the bars
// take columns 14, 15, 17 and 18; column 16 stays free.
bool OnSplitShape(int X, int Y) {
  const int CX = SplitSize / 2, CY = SplitSize / 2;
  // Two bars, 2 pixels wide with a pixel between, 16 pixels tall.
  if ((X == CX - 2 || X == CX - 1 || X == CX + 1 || X == CX + 2) && Y >= CY - 8 && Y <= CY + 7) return true;
  // A shaft and an arrow head on each side.
  const int DY = std::abs(Y - CY);
  // The shafts lie on row 16 alone, in columns 7 to 13 and 19 to 25, and end beside the bars.
  if (Y == CY && ((X >= CX - 9 && X <= CX - 3) || (X >= CX + 3 && X <= CX + 9))) return true;
  // The head widens by one row up and down per column: at X = 7 only the centre row, at X = 10
  // three rows on either side. The next test mirrors it, with its tip at X = 25.
  if (X >= CX - 9 && X <= CX - 6 && DY <= X - (CX - 9)) return true;
  if (X >= CX + 6 && X <= CX + 9 && DY <= (CX + 9) - X) return true;
  return false;
}

// The macros keep the sign, which matters because points in the band have a negative client Y and
// screen points can be negative with several monitors.
TPoint HeaderMessagePoint(LPARAM L) { return TPoint{GET_X_LPARAM(L), GET_Y_LPARAM(L)}; }

}  // namespace

// Builds the cursor on first use and keeps it for the rest of the process. If creation fails the
// static stays null, so the next call tries again.
HCURSOR TVxHeader::HeaderSplitCursor() {
  static HCURSOR Cursor = nullptr;
  if (Cursor) return Cursor;
  // Monochrome planes as the platform takes them: AND 0 with XOR 0 is black, AND 0 with
  // XOR 1 white, AND 1 leaves the screen. A white outline keeps the shape visible.
  uint8_t And[SplitSize * SplitSize / 8], Xor[SplitSize * SplitSize / 8];
  // Every pixel starts as see-through; the loop then clears AND bits for the shape and its
  // outline.
  std::fill(std::begin(And), std::end(And), 0xFF);
  std::fill(std::begin(Xor), std::end(Xor), 0x00);
  // The range check lets the outline test below ask for neighbours beyond the edge of the 32 x 32
  // square.
  auto Black = [](int X, int Y) { return X >= 0 && Y >= 0 && X < SplitSize && Y < SplitSize && OnSplitShape(X, Y); };
  for (int Y = 0; Y < SplitSize; ++Y)
    for (int X = 0; X < SplitSize; ++X) {
      // Each row takes 4 bytes, with the leftmost pixel in the highest bit: X = 10, Y = 2 is byte
      // 9, bit 0x20.
      const int Byte = Y * (SplitSize / 8) + X / 8;
      const uint8_t Bit = static_cast<uint8_t>(0x80 >> (X % 8));
      if (Black(X, Y)) {
        And[Byte] &= static_cast<uint8_t>(~Bit);
      } else if (Black(X - 1, Y) || Black(X + 1, Y) || Black(X, Y - 1) || Black(X, Y + 1)) {
        And[Byte] &= static_cast<uint8_t>(~Bit);
        Xor[Byte] |= Bit;
      }
    }
  Cursor = CreateCursor(nullptr, SplitSize / 2, SplitSize / 2, SplitSize, SplitSize, And, Xor);
  if (Screen) Screen->SetCursors(crHeaderSplit, Cursor);
  return Cursor;
}

// ---------------------------------------------------------------------------------------
// Tracked indexes.

TColumnIndex TVxTreeColumns::ColumnAtPoint(const TPoint& P, bool Relative) const {
  TBaseVxTree* T = FHeader ? FHeader->Treeview() : nullptr;
  // P counts from the top of the header, so a negative Y lies above it. Points to the right of the
  // last column end with InvalidColumn too.
  if (P.x < 0 || P.y < 0 || (T && P.y > T->GetHeight())) return InvalidColumn;
  int32_t Sum = Relative && T ? static_cast<int32_t>(T->GetOffsetX()) : 0;
  // Columns are walked in display order, adding up the widths of the visible ones. With widths 100
  // and 50 and an offset of -30 the right edges are 70 and 120, so X = 69 is in the first column
  // and X = 70 in the second.
  for (TColumnIndex I : FPositionToIndex) {
    TVxTreeColumn* C = Items(I);
    if (!C || !C->GetOptions().Contains(coVisible)) continue;
    Sum += C->GetWidth();
    if (P.x < Sum) return I;
  }
  return InvalidColumn;
}

// Indexes that name no column are ignored, so callers can pass an old tracked index without
// testing it.
void TVxTreeColumns::InvalidateColumn(TColumnIndex Column) {
  if (FHeader && IsValidColumn(Column)) FHeader->Invalidate(Items(Column));
}

// Moves a tracked index to the column under a client point. Both the old and the new column are
// repainted, and the result tells whether anything changed; off the columns the index becomes
// InvalidColumn.
bool TVxTreeColumns::RetrackIndex(const TPoint& P, TColumnIndex& TrackedIndex) {
  const int32_t Height = FHeader ? FHeader->GetHeight() : 0;
  const TColumnIndex Column = ColumnAtPoint(TPoint{P.x, P.y + Height}, true);
  if (Column == TrackedIndex) return false;
  InvalidateColumn(TrackedIndex);
  TrackedIndex = Column;
  InvalidateColumn(TrackedIndex);
  return true;
}

// Returns the column that was hit even if it cannot be pressed. FDownIndex changes only for a
// column with both coAllowClick and coEnabled; otherwise it keeps its former value.
TColumnIndex TVxTreeColumns::PressColumnAt(const TPoint& P) {
  const int32_t Height = FHeader ? FHeader->GetHeight() : 0;
  const TColumnIndex Column = ColumnAtPoint(TPoint{P.x, P.y + Height}, true);
  if (Column >= 0 && Column != FDownIndex) {
    const TVxColumnOptions O = Items(Column)->GetOptions();
    if (O.Contains(coAllowClick) && O.Contains(coEnabled)) {
      InvalidateColumn(FDownIndex);
      FDownIndex = Column;
      InvalidateColumn(FDownIndex);
    }
  }
  return Column;
}

void TVxTreeColumns::ClickColumnAt(const TPoint& P, TMouseButton Button, bool Force, bool DoubleClick) {
  const int32_t Height = FHeader ? FHeader->GetHeight() : 0;
  const TPoint HP{P.x, P.y + Height};
  const TColumnIndex Column = ColumnAtPoint(HP, true);
  // Without Force a click counts only when the button is released over the column it was pressed
  // on. The index is tested first, so Items is not asked for a column off the header.
  if (Column >= 0 && Items(Column)->GetOptions().Contains(coAllowClick) && (Force || Column == FDownIndex)) {
    FClickIndex = Column;
    TShiftState Shift = TVxHeader::CurrentShiftState();
    if (DoubleClick) Shift.Include(ssDouble);
    if (TBaseVxTree* T = FHeader->Treeview()) T->FireOnHeaderClick(Column, Button, Shift, HP.x, HP.y);
    InvalidateColumn(Column);
  } else {
    // A release elsewhere also forgets the previous click.
    FClickIndex = NoColumn;
  }
}

// ---------------------------------------------------------------------------------------
// Width changes.

void TVxTreeColumns::ResizeAnimated(TColumnIndex Column, int32_t NewWidth) {
  TVxTreeColumn* C = Items(Column);
  if (!C) return;
  // The maximum is applied last, so it wins if the two limits contradict each other.
  NewWidth = std::min(std::max(NewWidth, C->GetMinWidth()), C->GetMaxWidth());
  if (NewWidth == C->GetWidth()) return;
  TBaseVxTree* T = FHeader ? FHeader->Treeview() : nullptr;
  // The animation only moves pixels already on the screen, so it is left out for a tree without a
  // window or one that is not visible.
  if (T && T->HandleAllocated() && T->GetVisible()) {
    HDC DC = GetWindowDC(T->GetHandle());
    const TRect& HR = FHeader->HeaderRect();
    const int32_t Edge = HR.left + C->GetLeft() + C->GetWidth();
    // The client area's origin inside the window.
    POINT Origin{0, 0};
    ClientToScreen(T->GetHandle(), &Origin);
    RECT W;
    GetWindowRect(T->GetHandle(), &W);
    // The window DC counts from the window's corner, so the client rectangle is shifted by the
    // width of the left border and by all that lies above the client area.
    const int32_t CX = Origin.x - W.left, CY = Origin.y - W.top;
    TRect HeaderArea{Edge, HR.top, HR.right, HR.bottom};
    TRect ClientArea{Edge, CY, CX + T->GetClientWidth(), CY + T->GetClientHeight()};
    // Integer division drops the rest: growing from 100 to 200 gives steps of 3, 96 pixels in all,
    // and SetWidth adds the last 4. A change of less than 32 pixels gives 0 and is not animated.
    const int32_t Step = (NewWidth - C->GetWidth()) / 32;
    if (Step > 0) {
      HBRUSH Brush = CreateSolidBrush(ColorToRGB(T->GetColor()));
      RECT Strip{ClientArea.right - Step, ClientArea.top, ClientArea.right, ClientArea.bottom};
      FillRect(DC, &Strip, Brush);
      DeleteObject(Brush);
    } else {
      // Step is negative when the column shrinks, so the moving areas begin one step further left
      // to have room for the content that slides over.
      HeaderArea.left += Step;
      ClientArea.left += Step;
    }
    // Each pass shifts what lies right of the edge, in the band and in the client area, then moves
    // both left sides along with it. The thread is held up for the 32 short sleeps.
    for (int I = 0; I < 32 && Step != 0; ++I) {
      RECT H = HeaderArea, Cl = ClientArea;
      ScrollDC(DC, Step, 0, &H, &H, nullptr, nullptr);
      ScrollDC(DC, Step, 0, &Cl, &Cl, nullptr, nullptr);
      HeaderArea.left += Step;
      ClientArea.left += Step;
      Sleep(1);
    }
    ReleaseDC(T->GetHandle(), DC);
  }
  // The column itself changes only here, with or without an animation before it.
  C->SetWidth(NewWidth);
}

void TVxHeader::FitAutoSizeColumn() { FColumns->FitAutoSizeColumn(InvalidColumn, false); }

void TVxHeader::AutoFitColumns(bool Animated) {
  if (!FOwner) return;
  // The loop runs over a copy of the positions, so a change to the array during a resize cannot
  // upset it.
  for (TColumnIndex I : std::vector<TColumnIndex>(FColumns->PositionArray())) {
    TVxTreeColumn* C = FColumns->Items(I);
    if (!C || !C->GetOptions().Contains(coResizable) || !C->GetOptions().Contains(coVisible)) continue;
    if (Animated)
      FColumns->ResizeAnimated(I, FOwner->WidestCellInColumn(I));
    else
      C->SetWidth(FOwner->WidestCellInColumn(I));
  }
}

// Goes through a copy of the positions from right to left and takes back the width of those
// columns that are both visible and resizable.
void TVxHeader::RestoreColumns() {
  const auto Positions = FColumns->PositionArray();
  for (auto It = Positions.rbegin(); It != Positions.rend(); ++It) {
    TVxTreeColumn* C = FColumns->Items(*It);
    if (C && C->GetOptions().Contains(coResizable) && C->GetOptions().Contains(coVisible)) C->RevertWidth();
  }
}

// ---------------------------------------------------------------------------------------
// The band's mouse handling. Points of non-client messages are screen points; the band
// lies above the client area, so its client Y is negative and its header Y is client Y
// plus the band's height.

bool TVxHeader::InBand(const TPoint& P) const {
  if (!FOwner || !FOwner->HandleAllocated()) return false;
  // PointInHeader is given a point that counts from the window's corner, so the client point goes
  // to the screen first and the window's origin is then taken off.
  const TPoint S = FOwner->ClientToScreen(P);
  RECT W;
  GetWindowRect(FOwner->GetHandle(), &W);
  return PointInHeader(TPoint{S.x - W.left, S.y - W.top});
}

// Looks for a column edge near a client point. Success leaves the column in FTrackIndex and its
// left side in FTrackLeft, which HeaderMouseMove needs for the new width; failure leaves
// FTrackIndex at NoColumn.
bool TVxHeader::HitResizeZone(const TPoint& P) {
  FColumns->FTrackIndex = NoColumn;
  if (!FOwner || FColumns->Count() == 0) return false;
  // The walk starts at the right edge of the last column and goes left, so where zones overlap the
  // column further right wins. This keeps a column of width 0 within reach of the mouse.
  int32_t X = static_cast<int32_t>(FOwner->GetOffsetX()) + FColumns->TotalWidth();
  const auto& Positions = FColumns->PositionArray();
  for (auto It = Positions.rbegin(); It != Positions.rend(); ++It) {
    TVxTreeColumn* C = FColumns->Items(*It);
    if (!C || !C->GetOptions().Contains(coVisible)) continue;
    // The zone reaches further to the right than to the left: an edge at 100 is hit from 98 to
    // 104.
    if (X - 3 < P.x && P.x < X + 5) {
      // The edge of a fixed column ends the search; the neighbour's edge is not tried instead.
      if (!C->GetOptions().Contains(coResizable)) return false;
      FColumns->FTrackIndex = *It;
      FTrackLeft = X - C->GetWidth();
      return true;
    }
    X -= C->GetWidth();
  }
  return false;
}

void TVxHeader::BeginColumnDrag(const TPoint& ScreenPoint) {
  FColumns->FDropTarget = NoColumn;
  // The dragged column is the one under the press, not the one under the mouse now, which may have
  // crossed into a neighbour before the threshold was passed.
  const TPoint Start = FOwner->ScreenToClient(FDragStart);
  FColumns->FDragIndex = FColumns->ColumnAtPoint(TPoint{Start.x, Start.y + FHeight}, true);
  // The state is set before the column is checked, so without a column the drag goes on with no
  // picture.
  FMouseState = hsDragging;
  TVxTreeColumn* Column = FColumns->Items(FColumns->FDragIndex);
  if (!Column) return;
  // The dragged cell alone, drawn as the band draws it.
  auto Picture = std::make_unique<TBitmap>();
  Picture->SetPixelFormat(pf32bit);
  Picture->SetSize(Column->GetWidth(), FHeight);
  Picture->GetCanvas()->GetBrush()->SetColor(clBtnFace);
  Picture->GetCanvas()->FillRect(TRect{0, 0, Column->GetWidth(), FHeight});
  // The header rectangle is swapped for the size of the bitmap while drawing and must be put back
  // at once, because the rest of the band relies on it.
  const TRect Saved = FHeaderRect;
  FHeaderRect = TRect{0, 0, Column->GetWidth(), FHeight};
  // The negative left side shifts the row of captions so that the dragged one starts at 0 in the
  // bitmap.
  FColumns->DrawHeader(Picture->GetCanvas()->GetHandle(), FHeaderRect, -Column->GetLeft());
  FHeaderRect = Saved;
  // The cell's place on the screen: the band lies above the client area.
  const TPoint CellTopLeft =
      FOwner->ClientToScreen(TPoint{Column->GetLeft() + static_cast<int32_t>(FOwner->GetOffsetX()), -FHeight});
  // The hot spot is the press, so the picture keeps the offset to the mouse the press had
  // and does not jump by the drag threshold.
  FDragImage->SetMoveAxis(FOptions.Contains(hoRestrictDrag) ? 1 : 0);
  FDragImage->PrepareImage(Picture->GetHandle(), CellTopLeft, nullptr, FDragStart);
  FDragImage->ShowImage();
  // The picture appears at the cell's own place and then catches up with the mouse, which is
  // already past the threshold.
  FDragImage->MoveTo(ScreenPoint, false);
}

void TVxHeader::TrackColumnDrag(const TPoint& ScreenPoint) {
  TPoint P = FOwner->ScreenToClient(ScreenPoint);
  P.y += FHeight;
  const TColumnIndex Column = FColumns->ColumnAtPoint(P, true);
  // Away from the columns nothing is repainted and the last target stays; DropColumn decides
  // whether the release still counts.
  bool NeedRepaint = Column != InvalidColumn && Column != FColumns->FDropTarget;
  if (Column >= 0) {
    int32_t Left = 0, Right = 0;
    FColumns->GetColumnBounds(Column, Left, Right);
    Left += static_cast<int32_t>(FOwner->GetOffsetX());
    Right += static_cast<int32_t>(FOwner->GetOffsetX());
    // The middle of the column decides the side: with bounds of 100 and 200, X = 149 drops before
    // it and X = 150 after it.
    const bool Before = P.x < (Left + Right) / 2;
    if (Before != FColumns->FDropBefore) {
      FColumns->FDropBefore = Before;
      NeedRepaint = true;
    }
  }
  if (NeedRepaint) {
    // The old target is repainted to remove its mark before the new one is stored. If only the
    // side changed, both are the same column.
    FColumns->InvalidateColumn(FColumns->FDropTarget);
    FColumns->FDropTarget = NoColumn;
    if (Column >= 0) {
      FColumns->FDropTarget = Column;
      FColumns->InvalidateColumn(Column);
    }
  }
  // A moved drop mark changes what lies under the picture: its background is read anew.
  FDragImage->MoveTo(ScreenPoint, NeedRepaint);
}

void TVxHeader::DropColumn(const TPoint& ScreenPoint) {
  // The picture is taken away before columns move and events fire.
  FDragImage->FinishDrag();
  TVxTreeColumns& C = *FColumns;
  const TColumnIndex Dragged = C.FDragIndex;
  RECT W;
  GetWindowRect(FOwner->GetHandle(), &W);
  const bool Inside =
      ScreenPoint.x >= W.left && ScreenPoint.x < W.right && ScreenPoint.y >= W.top && ScreenPoint.y < W.bottom;
  // A move needs a target other than the dragged column and a release inside the tree's window.
  // Anything else is reported as dragged out and leaves the order alone.
  if (C.FDropTarget >= 0 && C.FDropTarget != Dragged && C.IsValidColumn(Dragged) && Inside) {
    const int32_t Old = static_cast<int32_t>(C.Items(Dragged)->GetPosition());
    const int32_t Target = static_cast<int32_t>(C.Items(C.FDropTarget)->GetPosition());
    // Taking out a column from the left of the target moves the target down by one. Dragging
    // position 0 before 2 gives 1 and after 2 gives 2; dragging 3 before 1 gives 1 and after 1
    // gives 2.
    const bool LeftOfTarget = Old < Target;
    int32_t NewPosition;
    if (C.FDropBefore)
      NewPosition = LeftOfTarget ? std::max(Target - 1, 0) : Target;
    else
      NewPosition = LeftOfTarget ? Target : Target + 1;
    C.Items(Dragged)->SetPosition(static_cast<TColumnPosition>(NewPosition));
    // The event comes after the move and carries the former position, which the column no longer
    // knows.
    FOwner->FireOnHeaderDragged(Dragged, Old);
  } else {
    FOwner->FireOnHeaderDraggedOut(Dragged, ScreenPoint);
  }
  C.FDropTarget = NoColumn;
  Invalidate();
}

// Ends a drag without a drop: no column moves and no event is fired from here. HandleHeaderMessage
// uses it for Escape and for a lost focus.
void TVxHeader::EndColumnDrag() {
  FDragImage->FinishDrag();
  FMouseState = hsNone;
  FColumns->FDropTarget = NoColumn;
  FColumns->FDragIndex = NoColumn;
  Invalidate();
}

void TVxHeader::ResetTracking() {
  // The columns are repainted while their indexes are still known. The drag and drop indexes are
  // not touched here; the callers clear those.
  FColumns->InvalidateColumn(FColumns->FTrackIndex);
  FColumns->InvalidateColumn(FColumns->FDownIndex);
  FColumns->FTrackIndex = NoColumn;
  FColumns->FDownIndex = NoColumn;
  FMouseState = hsNone;
}

void TVxHeader::HeaderMouseMove(TMessage& Message) {
  const TPoint P = HeaderMessagePoint(Message.LParam);
  switch (FMouseState) {
    // The first move after a press on an edge turns the pending state into real tracking and sets
    // a width at once.
    case hsTrackPending:
      FOwner->KillTreeTimer(HeaderTimer);
      FMouseState = hsTracking;
      [[fallthrough]];
    case hsTracking:
      // The width is the distance from the column's left side, which stays put: with FTrackLeft at
      // 80, a mouse at 230 asks for 150.
      if (TVxTreeColumn* C = FColumns->Items(FColumns->FTrackIndex)) C->SetWidth(P.x - FTrackLeft);
      FOwner->Invalidate();
      Invalidate();
      break;
    case hsDragPending: {
      const TPoint S = FOwner->ClientToScreen(P);
      // The handler is asked on every move while the drag is pending, even below the threshold. A
      // refusal keeps the state pending, so the release can still count as a click.
      if (!FOptions.Contains(hoDrag) || !FOwner->FireOnHeaderDragging(FColumns->FDownIndex)) break;
      // Passing the system's drag distance in either direction is enough to start.
      if (std::abs(S.x - FDragStart.x) <= GetSystemMetrics(SM_CXDRAG) &&
          std::abs(S.y - FDragStart.y) <= GetSystemMetrics(SM_CYDRAG))
        break;
      FOwner->KillTreeTimer(HeaderTimer);
      const TColumnIndex OldDown = FColumns->FDownIndex;
      // Clearing the pressed column keeps the release that ends the drag from also counting as a
      // click.
      FColumns->FDownIndex = NoColumn;
      FColumns->FHoverIndex = NoColumn;
      FColumns->InvalidateColumn(OldDown);
      BeginColumnDrag(S);
      // The drop mark is set right away, without waiting for another move.
      TrackColumnDrag(S);
      break;
    }
    case hsDragging: TrackColumnDrag(FOwner->ClientToScreen(P)); break;
    default: break;
  }
}

// True means the header has dealt with the message; false lets the tree handle it as well, even
// where the header has already acted on it.
bool TVxHeader::HandleHeaderMessage(TMessage& Message) {
  if (!FOwner || !FOwner->HandleAllocated()) return false;
  const bool Designing = FOwner->GetComponentState().Contains(csDesigning);
  switch (Message.Msg) {
    case WM_SIZE:
      // The tree must still handle its own size change, so the message is passed on after the fit.
      if (FOptions.Contains(hoAutoResize)) {
        FColumns->FitAutoSizeColumn(InvalidColumn, false);
        Invalidate();
      }
      return false;
    case CM_COLORCHANGED:
      // Columns that take the tree's colour follow it.
      for (int32_t I = 0; I < FColumns->Count(); ++I) FColumns->Items(I)->TakeParentColor();
      return false;
    case CM_FONTCHANGED:
      // The tree's font changed: a header that follows it takes it again.
      if (FParentFont) FFont->Assign(FOwner->GetFont());
      return false;
    case WM_KEYDOWN:
    case WM_KILLFOCUS: {
      if (Message.Msg == WM_KEYDOWN && Message.WParam != VK_ESCAPE) return false;
      if (FMouseState == hsNone) return false;
      if (GetCapture() == FOwner->GetHandle()) ReleaseCapture();
      // The state is read before ResetTracking sets it to hsNone, or the drag picture and drop
      // mark would not be cleaned up.
      const bool Dragging = FMouseState == hsDragging;
      ResetTracking();
      if (Dragging) EndColumnDrag();
      // Losing the focus still reaches the tree's own focus handling.
      return Message.Msg == WM_KEYDOWN;
    }
    case WM_SETCURSOR: {
      // While an edge or caption is held, the cursor stays as it is; a result of 1 stops further
      // cursor handling.
      if (FMouseState != hsNone) {
        Message.Result = 1;
        return true;
      }
      if (!FOptions.Contains(hoVisible) || !FOptions.Contains(hoColumnResize)) return false;
      // WM_SETCURSOR carries no mouse position, so it is asked for.
      POINT S;
      GetCursorPos(&S);
      const TPoint P = FOwner->ScreenToClient(TPoint{S.x, S.y});
      if (!InBand(P)) return false;
      HCURSOR Default = Screen ? Screen->GetCursors(FOwner->GetCursor()) : LoadCursor(nullptr, IDC_ARROW);
      HCURSOR Cursor = Default;
      if (HitResizeZone(P)) Cursor = HeaderSplitCursor();
      FOwner->FireOnGetHeaderCursor(Cursor);
      // The handler may have replaced the cursor; only one that differs from the tree's own is set
      // here, the rest is left to the tree.
      if (Cursor == Default) return false;
      ::SetCursor(Cursor);
      Message.Result = 1;
      return true;
    }
    case WM_NCMOUSEMOVE: {
      const TPoint P = FOwner->ScreenToClient(HeaderMessagePoint(Message.LParam));
      FOwner->FireOnHeaderMouseMove(CurrentShiftState(), P.x, P.y + FHeight);
      if (!InBand(P)) return false;
      const bool HotChanged = FColumns->HoverColumnAt(P);
      // The timer watches for the mouse leaving the band. It is also started while the pressed
      // column is not the hot one, so that the press can be given up.
      if (HotChanged || (FColumns->FDownIndex >= 0 && FColumns->FDownIndex != FColumns->FHoverIndex))
        SetTimer(FOwner->GetHandle(), HeaderTimer, 50, nullptr);
      if (FOptions.Contains(hoShowHint) && Application) {
        // The hint code gets an ordinary mouse move whose Y counts from the top of the header, not
        // the negative client Y.
        TMessage Move{WM_MOUSEMOVE, 0, MAKELPARAM(P.x, P.y + FHeight), 0};
        Application->HintMouseMessage(FOwner, Move);
      }
      return false;
    }
    case WM_TIMER: {
      if (Message.WParam != HeaderTimer) return false;
      POINT S;
      GetCursorPos(&S);
      const TPoint P = FOwner->ScreenToClient(TPoint{S.x, S.y});
      // A press whose column is no longer under the mouse is dropped even if the mouse is still in
      // the band. Otherwise the timer goes on as long as the mouse stays there.
      const bool PressedElsewhere = FColumns->FDownIndex >= 0 && FColumns->FDownIndex != FColumns->FHoverIndex;
      if (InBand(P) && !PressedElsewhere) return true;
      // The mouse left the band: nothing stays hot.
      FOwner->KillTreeTimer(HeaderTimer);
      FColumns->FHoverIndex = NoColumn;
      FColumns->FClickIndex = NoColumn;
      FColumns->FDownIndex = NoColumn;
      Invalidate();
      return true;
    }
    case WM_NCLBUTTONDOWN: {
      Application_CancelHint();
      // A press in the band ends any scrolling or editing that the tree was about to start.
      FOwner->KillTreeTimer(ScrollTimer);
      FOwner->KillTreeTimer(EditTimer);
      FOwner->ChangeTreeStates({}, {tsAutoScrollPending, tsAutoScrolling, tsEditStartPending});
      // Kept as a screen point: the drag threshold, the choice of the dragged column and the
      // picture's hot spot are all taken from it.
      FDragStart = HeaderMessagePoint(Message.LParam);
      const TPoint P = FOwner->ScreenToClient(FDragStart);
      if (!InBand(P)) return false;
      FOwner->FireOnHeaderMouseDown(mbLeft, CurrentShiftState(), P.x, P.y + FHeight);
      // An edge goes before the caption under it, so a press there resizes and does not press the
      // column.
      if (FOptions.Contains(hoColumnResize) && HitResizeZone(P)) {
        FColumns->FHoverIndex = NoColumn;
        FTrackStart = P;
        FMouseState = hsTrackPending;
      } else {
        FColumns->PressColumnAt(P);
        TVxTreeColumn* Down = FColumns->Items(FColumns->FDownIndex);
        // A column that cannot be dragged keeps its pressed mark but takes no capture, so a
        // release over the band arrives as WM_NCLBUTTONUP.
        if (!FOptions.Contains(hoDrag) || !Down || !Down->GetOptions().Contains(coDraggable)) return false;
        FMouseState = hsDragPending;
      }
      // With the capture, moves and the release come as client messages even outside the window,
      // which is why both kinds of release are handled below.
      SetCapture(FOwner->GetHandle());
      return true;
    }
    case WM_MOUSEMOVE:
      if (FMouseState == hsNone) return false;
      HeaderMouseMove(Message);
      return true;
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP: {
      Application_CancelHint();
      // Remembered now because ResetTracking clears the state before the result is returned.
      const bool HadState = FMouseState != hsNone;
      // Non-client releases carry screen points and captured ones client points; DropColumn needs
      // the screen.
      const TPoint Screen_ = Message.Msg == WM_NCLBUTTONUP ? HeaderMessagePoint(Message.LParam)
                                                           : FOwner->ClientToScreen(HeaderMessagePoint(Message.LParam));
      if (HadState) {
        if (GetCapture() == FOwner->GetHandle()) ReleaseCapture();
        if (FMouseState == hsDragging) DropColumn(Screen_);
      }
      if (Message.Msg == WM_NCLBUTTONUP) {
        const TPoint P = FOwner->ScreenToClient(Screen_);
        FColumns->ClickColumnAt(P, mbLeft, false, false);
        FOwner->FireOnHeaderMouseUp(mbLeft, CurrentShiftState(), P.x, P.y + FHeight);
      } else {
        const TPoint P = HeaderMessagePoint(Message.LParam);
        // After a drag the pressed column is already cleared, so only a press that never became a
        // drag can click.
        if (FColumns->FDownIndex >= 0) FColumns->ClickColumnAt(P, mbLeft, false, false);
        if (HadState) FOwner->FireOnHeaderMouseUp(mbLeft, KeysToShiftState(Message.WParam), P.x, P.y + FHeight);
      }
      // This must follow the clicks, which compare the column with FDownIndex.
      ResetTracking();
      if (HadState) Invalidate();
      FColumns->FDragIndex = NoColumn;
      return HadState;
    }
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK: {
      const TPoint P = FOwner->ScreenToClient(HeaderMessagePoint(Message.LParam));
      if (!InBand(P)) return false;
      const TMouseButton Button = Message.Msg == WM_NCLBUTTONDBLCLK   ? mbLeft
                                  : Message.Msg == WM_NCRBUTTONDBLCLK ? mbRight
                                                                      : mbMiddle;
      if (FOptions.Contains(hoDblClickResize) && HitResizeZone(P)) {
        const TColumnIndex Column = FColumns->FTrackIndex;
        // The cell width is raised to the column's minimum here, and ResizeAnimated applies both
        // limits again.
        FColumns->ResizeAnimated(Column,
                                 std::max(FColumns->Items(Column)->GetMinWidth(), FOwner->WidestCellInColumn(Column)));
        FColumns->FTrackIndex = NoColumn;
      } else {
        // Windows sends the double click in place of the second press, so the click is forced and
        // does not depend on FDownIndex.
        FColumns->ClickColumnAt(P, Button, true, true);
      }
      if (FColumns->FClickIndex >= 0) {
        TShiftState Shift = CurrentShiftState();
        Shift.Include(ssDouble);
        FOwner->FireOnHeaderDblClick(FColumns->FClickIndex, Button, Shift, P.x, P.y + FHeight);
      }
      return true;
    }
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: {
      const TPoint P = FOwner->ScreenToClient(HeaderMessagePoint(Message.LParam));
      if (!InBand(P)) return false;
      FOwner->FireOnHeaderMouseDown(Message.Msg == WM_NCRBUTTONDOWN ? mbRight : mbMiddle, CurrentShiftState(), P.x,
                                    P.y + FHeight);
      // The press is only reported; the tree still gets the message.
      return false;
    }
    case WM_NCRBUTTONUP: {
      if (Designing) return false;
      Application_CancelHint();
      const TPoint S = HeaderMessagePoint(Message.LParam);
      const TPoint P = FOwner->ScreenToClient(S);
      if (!InBand(P)) return false;
      // Right presses do not set FDownIndex, so the click is forced.
      FColumns->ClickColumnAt(P, mbRight, true, false);
      FOwner->FireOnHeaderMouseUp(mbRight, CurrentShiftState(), P.x, P.y + FHeight);
      FColumns->FDownIndex = NoColumn;
      FColumns->FTrackIndex = NoColumn;
      if (auto* Menu = dynamic_cast<TPopupMenu*>(FPopupMenu)) {
        // Timers and pending scrolling stop before the menu opens, so none of them acts on the
        // tree while the menu is up.
        FOwner->KillTreeTimer(ScrollTimer);
        FOwner->KillTreeTimer(HeaderTimer);
        FColumns->FHoverIndex = NoColumn;
        FOwner->ChangeTreeStates({}, {tsAutoScrollPending, tsAutoScrolling});
        Menu->SetPopupComponent(FOwner);
        Menu->Popup(S.x, S.y);
      }
      return true;
    }
    case WM_NCMBUTTONUP: {
      const TPoint P = FOwner->ScreenToClient(HeaderMessagePoint(Message.LParam));
      if (!InBand(P)) return false;
      // Forced for the same reason as the right button, but the message goes on to the tree
      // afterwards.
      FColumns->ClickColumnAt(P, mbMiddle, true, false);
      FOwner->FireOnHeaderMouseUp(mbMiddle, CurrentShiftState(), P.x, P.y + FHeight);
      FColumns->FDownIndex = NoColumn;
      return false;
    }
    default: return false;
  }
}

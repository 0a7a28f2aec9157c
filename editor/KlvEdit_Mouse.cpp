// The edit control's mouse: clicks, selection by dragging with auto-scroll, the gutter,
// the mouse cursor, and drag and drop of the selection between edit controls.
#include "editor/KlvEdit.h"

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "editor/KlvEdit_Scopes.h"
#include "platform/win32.h"

using klv::editor::TPaintBatch;
using klv::editor::TScoped;
using klv::editor::TUndoBlock;

// ---- Mouse ----------------------------------------------------------------------------------

void TCustomKlvEdit::ComputeCaret(int32_t X, int32_t Y) {
  // The upper bound is at least 1, so an empty document still gives row 1 and a click below the
  // text lands on its last row.
  TDisplayCoord D = PixelsToDisplayPos(X, Y);
  D.Row = MinMax(D.Row, 1, std::max(1, GetDisplayLineCount()));
  SetInternalDisplayXY(D);
}

bool TCustomKlvEdit::GetPositionUnderMouse(TBufferCoord& P) {
  POINT Pt{};
  GetCursorPos(&Pt);
  const TPoint C = ScreenToClient(TPoint{Pt.x, Pt.y});
  // Outside the control the result is false and P keeps whatever the caller had in it.
  if (C.x < 0 || C.y < 0 || C.x > GetWidth() || C.y > GetHeight()) return false;
  P = DisplayToBufferPos(PixelsToDisplayPosTrunc(C.x, C.y));
  return true;
}

void TCustomKlvEdit::ComputeScroll(int32_t X, int32_t Y) {
  // The timer handler ends with a call to this method, so once both capture and drag are gone the
  // scrolling stops by itself at the next tick.
  if (!GetMouseCapture() && !FDragging) {
    FScrollTimer->SetEnabled(false);
    return;
  }
  TRect R{FGutterWidth, 0, FGutterWidth + FCharsInWindow * FCharWidth, FLinesInWindow * FTextHeight};
  if (FBorderStyle == kbsNone) InflateRect(&R, -2, -2);
  // The deltas are columns and rows per timer tick and grow with the distance from the text area.
  // Division truncates towards zero, so the extra 1 makes even one pixel outside count: with
  // 8-pixel characters, 20 pixels past the right edge give 20 / 8 + 1 = 3, and 20 pixels before
  // the left edge give -3.
  FScrollDeltaX = X < R.left ? (X - R.left) / FCharWidth - 1 : X >= R.right ? (X - R.right) / FCharWidth + 1 : 0;
  FScrollDeltaY = Y < R.top ? (Y - R.top) / FTextHeight - 1 : Y >= R.bottom ? (Y - R.bottom) / FTextHeight + 1 : 0;
  FScrollTimer->SetEnabled(FScrollDeltaX != 0 || FScrollDeltaY != 0);
}

void TCustomKlvEdit::ScrollTimerHandler(TObject*) {
  POINT Pt{};
  GetCursorPos(&Pt);
  const TPoint C = ScreenToClient(TPoint{Pt.x, Pt.y});
  TDisplayCoord D = PixelsToDisplayPosTrunc(C.x, C.y);
  D.Row = MinMax(D.Row, 1, std::max(1, GetDisplayLineCount()));
  if (FScrollDeltaX != 0) {
    SetLeftChar(FLeftChar + FScrollDeltaX);
    // FLeftChar is read again after the scroll, which puts the caret at the edge of the window as
    // it now stands.
    D.Column = FLeftChar + (FScrollDeltaX > 0 ? FCharsInWindow : 0);
  }
  if (FScrollDeltaY != 0) {
    // Shift turns rows into pages: a delta of 2 in a window of 30 lines moves 60 rows per tick.
    const bool Shift = GetKeyState(VK_SHIFT) < 0;
    SetTopLine(FTopLine + (Shift ? FScrollDeltaY * FLinesInWindow : FScrollDeltaY));
    D.Row = FTopLine + (FScrollDeltaY > 0 ? FLinesInWindow - 1 : 0);
    D.Row = MinMax(D.Row, 1, std::max(1, GetDisplayLineCount()));
  }
  const TBufferCoord P = DisplayToBufferPos(D);
  if (!(P == FCaret)) {
    TPaintBatch Batch(this);
    SetCaretXYEx(true, P);
    if (GetMouseCapture()) SetBlockEnd(FCaret);
  }
  // The speed is worked out again from the present mouse position, since a mouse held still
  // outside the window sends no moves.
  ComputeScroll(C.x, C.y);
}

void TCustomKlvEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The selection from before the click. The left button puts it back once the caret has moved, so
  // that the drag test and a Shift click work on the old block.
  const TBufferCoord SavedB = FBlockBegin, SavedE = FBlockEnd;
  const bool HadSel = SelAvail();
  // MouseMove measures the drag distance from this point, and DragOver returns the caret to it
  // while the mouse is outside. It matters only when there is a selection to drag.
  if (Button == mbLeft && HadSel) FMouseDownPoint = TPoint{X, Y};
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft && Shift.Contains(ssDouble)) return;
  FKbdHandler->ExecuteMouseDown(this, Button, Shift, X, Y);
  if (Button == mbLeft || Button == mbRight) {
    if (Button == mbRight) {
      // Both jumps skip the caret move but still reach the gutter handling and the focus change at
      // the end. A right click inside the selection thus leaves it in place.
      if (!FOptions.Contains(eoRightMouseMovesCursor)) goto Gutter;
      const TDisplayCoord D = PixelsToDisplayPos(X, Y);
      if (HadSel && IsPointInSelection(DisplayToBufferPos(D))) goto Gutter;
      // This comes before the block is emptied, while the fields still describe the range to be
      // repainted.
      InvalidateSelection();
      FBlockEnd = FBlockBegin;
    }
    ComputeCaret(X, Y);
  }
  if (Button == mbLeft) {
    FBlockBegin = SavedB;
    FBlockEnd = SavedE;
    // With the capture held, moves and the release arrive here even when the mouse has left the
    // window.
    SetMouseCapture(true);
    FStateFlags.Exclude(sfWaitForDragging);
    // A press inside the selection may be a click or the start of a drag, so the block is left
    // alone for now. MouseMove decides for a drag once the mouse has gone far enough; otherwise
    // MouseUp treats it as a click.
    if (HadSel && FOptions.Contains(eoDragDropEditing) && X > FGutterWidth + 2 && FSelectionMode == smNormal &&
        IsPointInSelection(FCaret)) {
      FStateFlags.Include(sfWaitForDragging);
    } else if (!FStateFlags.Contains(sfDblClicked)) {
      if (Shift.Contains(ssShift)) {
        SetBlockEnd(FCaret);
      } else {
        SetBlockBegin(FCaret);
        if (FOptions.Contains(eoAltSetsColumnMode) && FSelectionMode != smLine)
          SetSelectionMode(Shift.Contains(ssAlt) ? smColumn : smNormal);
      }
    }
  }
Gutter:
  if (X < FGutterWidth) {
    FStateFlags.Include(sfPossibleGutterClick);
    // The right button reports its gutter click on the press, the other buttons on the release;
    // MouseUp leaves the right one out so that it is not reported twice.
    if (Button == mbRight) FireGutterClick(Button, X, Y);
  }
  if (CanFocus()) SetFocus();
}

void TCustomKlvEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FDragging) {
    DragOver(this, X, Y, Shift);
    TrackDragTarget(X, Y, Shift);
    return;
  }
  if (GetMouseCapture() && FStateFlags.Contains(sfWaitForDragging)) {
    // Either axis is enough. With a system drag width of 4, a press at x = 100 is still waiting at
    // 103 and becomes a drag at 104.
    if (std::abs(FMouseDownPoint.x - X) >= GetSystemMetrics(SM_CXDRAG) ||
        std::abs(FMouseDownPoint.y - Y) >= GetSystemMetrics(SM_CYDRAG)) {
      FStateFlags.Exclude(sfWaitForDragging);
      FDragging = true;
      DragOver(this, X, Y, Shift);
      TrackDragTarget(X, Y, Shift);
    }
    return;
  }
  if (Shift.Contains(ssLeft) && GetMouseCapture()) {
    ComputeScroll(X, Y);
    TDisplayCoord D = PixelsToDisplayPos(X, Y);
    D.Row = MinMax(D.Row, 1, std::max(1, GetDisplayLineCount()));
    // On an axis that is being scrolled the caret keeps its own coordinate, because there the
    // timer handler moves it.
    if (FScrollDeltaX != 0) D.Column = GetDisplayX();
    if (FScrollDeltaY != 0) D.Row = GetDisplayY();
    {
      TPaintBatch Batch(this);
      SetInternalDisplayXY(D);
      SetBlockEnd(FCaret);
    }
    if (FStateFlags.Contains(sfPossibleGutterClick) && FBlockBegin.Line != FCaret.Line)
      FStateFlags.Include(sfGutterDragging);
  }
}

void TCustomKlvEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  FKbdHandler->ExecuteMouseUp(this, Button, Shift, X, Y);
  FScrollTimer->SetEnabled(false);
  if (Button == mbRight && GetPopupMenu()) {
    FStateFlags.Exclude(sfDblClicked);
    FStateFlags.Exclude(sfPossibleGutterClick);
    FStateFlags.Exclude(sfGutterDragging);
    return;
  }
  if (FDragging) {
    FDragging = false;
    // FDragging and the capture are given up before any drop handler runs.
    SetMouseCapture(false);
    // Released over this control: dropped here as ever. Over another control: dropped
    // there when it accepts, else nothing happens; the document stays as it was.
    if (TrackDragTarget(X, Y, Shift)) {
      DragDrop(this, X, Y, Shift);
    } else if (TControl* Target = FDragTarget; Target && FDragAccepted) {
      // The target is forgotten before its DragDrop is called, so nothing here still points to it
      // if the drop destroys it. It gets the drop instead of a dsDragLeave.
      Target->RemoveFreeNotification(this);
      FDragTarget = nullptr;
      FDragAccepted = false;
      const TPoint L = Target->ScreenToClient(ClientToScreen(TPoint{X, Y}));
      Target->DragDrop(this, L.x, L.y);
    } else {
      LeaveDragTarget(X, Y);
      DragCanceled();
    }
    ::SetCursor(CursorHandle(crDefault));
  } else {
    SetMouseCapture(false);
    if (FStateFlags.Contains(sfPossibleGutterClick) && X < FGutterWidth && Button != mbRight) {
      FireGutterClick(Button, X, Y);
    } else if (FStateFlags.Contains(sfWaitForDragging) && !FStateFlags.Contains(sfDblClicked)) {
      // The mouse never moved far enough for a drag, so the caret and block change that MouseDown
      // put off is made now.
      ComputeCaret(X, Y);
      if (Shift.Contains(ssShift))
        SetBlockEnd(FCaret);
      else
        SetBlockBegin(FCaret);
      FStateFlags.Exclude(sfWaitForDragging);
    }
  }
  FStateFlags.Exclude(sfDblClicked);
  FStateFlags.Exclude(sfPossibleGutterClick);
  FStateFlags.Exclude(sfGutterDragging);
}

void TCustomKlvEdit::DblClick() {
  POINT Pt{};
  GetCursorPos(&Pt);
  const TPoint C = ScreenToClient(TPoint{Pt.x, Pt.y});
  if (C.x < FGutterWidth + 2) {
    inherited::DblClick();
    return;
  }
  if (!FOptions.Contains(eoNoSelection)) SetWordBlock(FCaret);
  inherited::DblClick();
  // Until the button is released this flag keeps MouseDown and MouseUp from replacing the word
  // block with a click's. Giving up the capture stops MouseMove from extending it.
  FStateFlags.Include(sfDblClicked);
  SetMouseCapture(false);
}

void TCustomKlvEdit::FireGutterClick(TMouseButton Button, int32_t X, int32_t Y) {
  if (!OnGutterClick) return;
  const int32_t Line = RowToLine(PixelsToDisplayPosTrunc(X, Y).Row);
  if (Line > FLines->GetCount()) return;
  TKlvEditMarks Marks;
  FMarkList->GetMarksForLine(Line, Marks);
  // Marks take up slots of equal width from the left, in list order. With an offset of 12, a click
  // at X = 15 is past the first slot (12) and inside the second (24). Past the last mark, Mark
  // stays null.
  int32_t Offset = 0;
  TKlvEditMark* Mark = nullptr;
  for (TKlvEditMark* M : Marks) {
    if (!M) break;
    Offset += FBookMarkOpt->GetXoffset();
    if (X < Offset) {
      Mark = M;
      break;
    }
  }
  OnGutterClick(this, Button, X, Y, Line, Mark);
}

void TCustomKlvEdit::UpdateMouseCursor() {
  POINT Pt{};
  GetCursorPos(&Pt);
  const TPoint C = ScreenToClient(TPoint{Pt.x, Pt.y});
  TCursor Cur;
  const TBufferCoord P = DisplayToBufferPos(PixelsToDisplayPosTrunc(C.x, C.y));
  if (C.x < FGutterWidth) {
    Cur = FGutter->GetCursor();
  } else if (FOptions.Contains(eoDragDropEditing) && !GetMouseCapture() && IsPointInSelection(P)) {
    Cur = crArrow;
  } else {
    Cur = GetCursor();
  }
  OnMouseCursor(this, P, Cur);
  FKbdHandler->ExecuteMouseCursor(this, P, Cur);
  ::SetCursor(CursorHandle(Cur));
}

// ---- Drag and drop between edit controls --------------------------------------------------

bool TCustomKlvEdit::DragOver(TCustomKlvEdit* Source, int32_t X, int32_t Y, TShiftState Shift) {
  // The result tells whether a drop is possible here; the caret serves as the drop mark.
  if (!Source || !Source->SelAvail() || GetReadOnly()) return false;
  (void)Shift;
  if (Source != this) {
    ComputeCaret(X, Y);
  } else if (X < 0 || Y < 0 || X >= GetClientWidth() || Y >= GetClientHeight()) {
    // When a drag of its own text leaves the client area, the caret goes back to where the button
    // was pressed.
    ComputeCaret(FMouseDownPoint.x, FMouseDownPoint.y);
  } else {
    TDisplayCoord D = PixelsToDisplayPosTrunc(X, Y);
    // The caret is held within the visible cells; ComputeScroll alone brings further text into
    // view.
    D.Column = MinMax(D.Column, FLeftChar, FLeftChar + FCharsInWindow - 1);
    D.Row = MinMax(D.Row, FTopLine, FTopLine + FLinesInWindow - 1);
    SetInternalDisplayXY(D);
    ComputeScroll(X, Y);
  }
  return true;
}

void TCustomKlvEdit::DragCanceled() {
  FScrollTimer->SetEnabled(false);
  FDragging = false;
}

bool TCustomKlvEdit::TrackDragTarget(int32_t X, int32_t Y, TShiftState Shift) {
  const TPoint At = ClientToScreen(TPoint{X, Y});
  TControl* Under = FindDragTarget(At);
  const bool Here = Under == this;
  // This control is not its own target: it is reported through the result, and leaving another
  // control for this one still sends that control its dsDragLeave.
  if (Here) Under = nullptr;
  TDragState State = dsDragMove;
  if (Under != FDragTarget) {
    LeaveDragTarget(X, Y);
    FDragTarget = Under;
    if (Under) Under->FreeNotification(this);
    State = dsDragEnter;
  }
  // Cleared before each question, so a target that does not answer counts as refusing.
  FDragAccepted = false;
  if (FDragTarget) {
    const TPoint L = FDragTarget->ScreenToClient(At);
    FDragTarget->DragOver(this, L.x, L.y, State, FDragAccepted);
  }
  TCursor Cur = FDragAccepted ? crDrag : crNoDrop;
  if (Here) Cur = Shift.Contains(ssCtrl) ? crMultiDrag : crDrag;
  ::SetCursor(CursorHandle(Cur));
  return Here;
}

void TCustomKlvEdit::LeaveDragTarget(int32_t X, int32_t Y) {
  TControl* Target = FDragTarget;
  if (!Target) return;
  // The fields are cleared before the target is called, so a nested call finds no target and
  // returns at once.
  FDragTarget = nullptr;
  FDragAccepted = false;
  Target->RemoveFreeNotification(this);
  bool Ignored = false;
  const TPoint L = Target->ScreenToClient(ClientToScreen(TPoint{X, Y}));
  Target->DragOver(this, L.x, L.y, dsDragLeave, Ignored);
}

void TCustomKlvEdit::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  inherited::DragOver(Source, X, Y, State, Accept);
  auto* Edit = dynamic_cast<TCustomKlvEdit*>(Source);
  if (!Edit || State == dsDragLeave) return;
  // Accept is only ever raised here, so an acceptance given by the inherited handler stands.
  if (DragOver(Edit, X, Y, KeyboardStateToShiftState())) Accept = true;
}

void TCustomKlvEdit::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  inherited::DragDrop(Source, X, Y);
  if (auto* Edit = dynamic_cast<TCustomKlvEdit*>(Source)) DragDrop(Edit, X, Y, KeyboardStateToShiftState());
}

void TCustomKlvEdit::DragDrop(TCustomKlvEdit* Source, int32_t X, int32_t Y, TShiftState Shift) {
  FScrollTimer->SetEnabled(false);
  if (!Source || GetReadOnly() || !Source->SelAvail()) return;
  TPaintBatch Batch(this);
  ComputeCaret(X, Y);
  TBufferCoord Drop = FCaret;
  const bool Same = Source == this;
  bool Move, DoDrop;
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  bool After = false;
  if (Same) {
    // Within one control a drop moves and Ctrl copies; between two controls it copies and Shift
    // moves.
    Move = !Shift.Contains(ssCtrl);
    // A move to either end of the selection would change nothing and is refused, while a copy
    // there is allowed. With characters 5 to 9 selected, Drop.Char 9 counts as after only for a
    // copy.
    After = Drop.Line > E.Line || (Drop.Line == E.Line && (Move ? Drop.Char > E.Char : Drop.Char >= E.Char));
    const bool Before =
        Drop.Line < B.Line || (Drop.Line == B.Line && (Move ? Drop.Char < B.Char : Drop.Char <= B.Char));
    DoDrop = After || Before;
  } else {
    Move = Shift.Contains(ssShift);
    DoDrop = true;
  }
  if (!DoDrop) {
    SetCaretAndSelection(FCaret, B, E);
    return;
  }
  // Text and mode are fetched first, because a move deletes the selection they come from.
  const std::string Text = Source->GetSelText();
  const TKlvSelectionMode Mode = Source->GetSelectionMode();
  TUndoBlock Block(FUndoList.get());
  if (Same && Move) {
    DeleteSelectionWithUndo();
    if (After && Drop.Line == E.Line) {
      Drop.Char -= B.Line == E.Line ? E.Char - B.Char : E.Char - 1;
      if (B.Line != E.Line) Drop.Char += B.Char - 1;
    }
    if (After && E.Line > B.Line) Drop.Line -= E.Line - B.Line;
  } else if (Move) {
    Source->ClearSelection();
  }
  TScoped<TKlvEditorOptions> PastEol(FOptions, FOptions + eoScrollPastEol);
  SetCaretXYEx(false, Drop);
  // The block is emptied at the drop point so that the insertion replaces nothing.
  FBlockBegin = FBlockEnd = Drop;
  {
    TLockScope<TKlvEditUndoList> Unrecorded(FUndoList.get());
    SetSelTextPrimitive(Mode, Text);
  }
  const TBufferCoord EndPos = FCaret;
  // The insertion ran with the undo list locked, so this one entry, from Drop to the caret's end
  // position, stands for all of it.
  FUndoList->AddChange(Same ? urDragDropInsert : urInsert, Drop, EndPos, "", Mode);
  SetCaretAndSelection(Drop, Drop, EndPos);
}

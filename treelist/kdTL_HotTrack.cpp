// Hot tracking (the cell or column header under the mouse, reported once per change), the
// customize button's hint, the cursors the tree list shows itself (the sizing cursors over
// sizing edges and during a sizing drag) and the end of a mouse action taken away.
#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "treelist/kdTL_Control.h"
#include "treelist/kdTLClms.h"

// ---------------------------------------------------------------------------------------
// Hot tracking.

bool TCustomkdTreeList::HitTestHeaderButton(int32_t X, int32_t Y, int32_t Column, int32_t& Zone) {
  // Zone 1 is the plain header and 2 its button. This version accepts every column, even one not
  // on screen; the banded control's override is the one that refuses.
  Zone = 1;
  const TPoint P{X, Y};
  for (const THeaderEntry& H : CalcDrawInfo().Headers) {
    if (H.Column != Column) continue;
    // The button zone: the last 15 pixels of the cell inside a 2-pixel margin, when the
    // cell leaves room for it.
    TRect Inner = H.Rect;
    // A cell from 0 to 100 has an inner part from 2 to 98 and its button zone from X 83 to 97. A
    // cell narrower than 20 pixels has no button zone.
    InflateRect(&Inner, -2, -2);
    if (PtInRect(&H.Clip, P) && RectWidth(Inner) >= 16 && PtInRect(&Inner, P) && X >= Inner.right - 15) Zone = 2;
    break;
  }
  return true;
}

// The hot test comes before the pressed one, so a button held down while the mouse is elsewhere
// returns 1, not 7, and returns to 7 when the mouse comes back over it.
int32_t TCustomkdTreeList::GetHeaderButtonState(int32_t Column) {
  if (!HasHeaderButtons()) return 0;
  if (FHotTrack.Column != Column || FHotTrack.Kind != 2) return 1;
  return FState == msHeaderButtonPressed && FDownHit.Column == Column ? 7 : 3;
}

void TCustomkdTreeList::DoHotTrackNode(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor) {
  OnHotTrackNode(this, Info, Cursor);
}

void TCustomkdTreeList::InvalidateHotTrackItem(const TkdTreeListHotTrackInfo& Info) {
  // A record without a column means nothing was hot, so the caller can pass the old and the new
  // state without checking them.
  if (!HandleAllocated() || Info.Column < 0) return;
  if (Info.Node) {
    const TRect Cell = GetCellRect(Info.Node, GetVisibleColumnIndex(Info.Column));
    InvalidateRect(GetHandle(), &Cell, FALSE);
    // The tree part before the text (its images follow the hot cell too).
    int32_t LevelIndent = 0, TextIndent = 0;
    GetNodeIndents(Info.Node, LevelIndent, TextIndent);
    const TRect Tree{0, Cell.top, TextIndent, Cell.bottom};
    InvalidateRect(GetHandle(), &Tree, FALSE);
  } else if (Info.Kind != 0) {
    InvalidateHeaderPanel();
  }
}

// Compares the new hit with FHotTrack, tells the application when the cell or column changed and
// repaints both places. The customize button is handled first because it works even when hot
// tracking is off.
void TCustomkdTreeList::HotTrack(const TkdTreeListHitInfo& Hit) {
  if (FState == msIdle || FState == msBottomButtonPressed) {
    const TRect Button = GetCustomizeButtonRect();
    const TPoint P{Hit.X, Hit.Y};
    const bool Hover = PtInRect(&Button, P) != 0;
    // Acting on the change alone keeps the waiting time of the hint from starting again with every
    // mouse move over the button.
    if (Hover != FCustomizeHover) {
      FCustomizeHover = Hover;
      if (HandleAllocated()) InvalidateRect(GetHandle(), &Button, FALSE);
      if (!Hover || FState != msIdle)
        HideCustomizeHint();
      else
        ShowCustomizeHint(false);
    }
  }
  if (!IsOptionExOn(aoHotTrack) && !HasHeaderButtons()) return;
  const TkdTreeListHotTrackInfo Old = FHotTrack;
  TkdTreeListHotTrackInfo New;
  // The old part goes in as the starting value, since IsHotTrackCell receives it by reference and
  // may change it; it is reset when nothing is hot.
  New.Part = FHotTrack.Part;
  int32_t Zone = 0;
  if (Hit.Node && Hit.Column != -1 && IsHotTrackCell(Hit.X, Hit.Y, Hit.Node, Hit.Column, New.Part)) {
    New.Node = Hit.Node;
    New.Column = Hit.Column;
    New.Kind = 0;
  } else if (Hit.HitType == htColumn && Hit.Column != -1 && HitTestHeaderButton(Hit.X, Hit.Y, Hit.Column, Zone)) {
    New.Column = Hit.Column;
    New.Kind = Zone;
  } else {
    New.Part = 0;
  }
  // Stored before the handlers run and before the repaint is asked for, so both find the new
  // state.
  FHotTrack = New;
  // Moving between a header's text and its button changes only Kind, say from 1 to 2: that is
  // repainted but not reported.
  if (New.Node == Old.Node && New.Column == Old.Column) {
    if (New.Kind == Old.Kind) return;
    InvalidateHotTrackItem(Old);
    InvalidateHotTrackItem(New);
    return;
  }
  // Starting from the application's own cursor, not the current one, brings it back when the mouse
  // leaves a cell whose handler had chosen another.
  TCursor Cursor = FRememberedCursor;
  DoHotTrackNode(New, Cursor);
  if (Cursor != GetCursor()) {
    // SetCursor leads to CM_CURSORCHANGED, which would otherwise remember this passing cursor as
    // the application's.
    TScopedValue<bool> Guard(FHotTrackCursorGuard, true);
    SetCursor(Cursor);
  }
  InvalidateHotTrackItem(Old);
  InvalidateHotTrackItem(New);
}

// ---------------------------------------------------------------------------------------
// The customize button's hint.

TRect TCustomkdTreeList::GetCustomizeButtonRect() {
  // Without a bottom panel the rectangle is empty, so no point hovers over the button.
  if (!HasBottomPanel()) return TRect{0, 0, 0, 0};
  const TRect Panel = CalcRectInfo().BottomPanelRect;
  if (IsRectEmpty(&Panel)) return TRect{0, 0, 0, 0};
  // The button is 12 by 11 pixels and centred vertically: in a panel 25 high it starts 7 below the
  // panel's top.
  const int32_t Left = Panel.left + 3, Top = Panel.top + (RectHeight(Panel) - 11) / 2;
  return TRect{Left, Top, Left + 12, Top + 11};
}

// Works in two steps: false starts a wait of one second, whose timer message calls back with true;
// that shows the window and starts the 5 seconds until it goes. Hiding first means there is at
// most one hint and one timer running.
void TCustomkdTreeList::ShowCustomizeHint(bool Show) {
  HideCustomizeHint();
  if (!HandleAllocated()) return;
  if (!Show) {
    SetTimer(GetHandle(), kHintShowTimer, 1000, nullptr);
    FHintShowTimer = true;
    return;
  }
  const TRect Button = GetCustomizeButtonRect();
  const TPoint P = ClientToScreen(TPoint{Button.right + 4, Button.top - GetCanvas()->TextHeight("Wg")});
  FCustomizeHint = new TkdContainerHintWindow(this);
  FCustomizeHint->ShowHintText(P, GetCustomizeHintText(), GetFont());
  SetTimer(GetHandle(), kHintHideTimer, 5000, nullptr);
  FHintHideTimer = true;
}

void TCustomkdTreeList::HideCustomizeHint() {
  // A timer is killed only if its flag says it runs. Without a window handle there is nothing to
  // kill, but the flags are still cleared below.
  if (HandleAllocated()) {
    if (std::exchange(FHintShowTimer, false)) KillTimer(GetHandle(), kHintShowTimer);
    if (std::exchange(FHintHideTimer, false)) KillTimer(GetHandle(), kHintHideTimer);
  }
  FHintShowTimer = FHintHideTimer = false;
  // The pointer is emptied before the window is freed, so a call arriving during the destruction
  // cannot free it twice.
  if (FCustomizeHint) TObject::Free(std::exchange(FCustomizeHint, nullptr));
}

// ---------------------------------------------------------------------------------------
// Messages.

bool TCustomkdTreeList::DragHotTrackMessage(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST:
      // WM_SETCURSOR classifies the point the window system last asked about.
      FNCHitPoint = TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      FHasNCHitPoint = true;
      return false;
    case WM_SETCURSOR: {
      if (LOWORD(static_cast<DWORD_PTR>(Message.LParam)) != HTCLIENT) return false;
      // During a sizing drag the state itself picks the cursor, wherever the mouse has moved; only
      // when idle or editing does the point under the mouse decide.
      int32_t S = FState;
      if (S == msIdle || S == msEditing) {
        TPoint P = FNCHitPoint;
        if (!FHasNCHitPoint) GetCursorPos(&P);
        P = ScreenToClient(P);
        const TkdTreeListHitInfo Hit = GetHitInfo(P);
        switch (Hit.HitType) {
          case htColumnEdge: S = msColumnSizing; break;
          // S is a local choice of cursor, not the control's state, so a band edge can share the
          // value for column sizing.
          case htBandEdge: S = Hit.Band >= 0 ? msColumnSizing : msIdle; break;
          case htBandPanelEdge:
          case htHeaderPanelEdge:
          case htRowEdge: S = msRowSizing; break;
          default: S = msIdle; break;
        }
      }
      TCursor Cursor = crDefault;
      if (S == msColumnSizing || S == msBandSizing)
        Cursor = crHSplit;
      else if (S == msBandPanelSizing || S == msHeaderPanelSizing || S == msRowSizing)
        Cursor = crVSplit;
      // With no sizing cursor to show, the message goes on to the normal handling, which sets the
      // control's own cursor.
      if (Cursor == crDefault) return false;
      ::SetCursor(Screen ? Screen->GetCursors(Cursor) : CursorHandle(Cursor));
      // A nonzero result tells the window system that the cursor is set and stops further
      // processing.
      Message.Result = 1;
      return true;
    }
    case CM_MOUSEENTER: {
      TCustomkdContainer::Dispatch(Message);
      TPoint P{};
      GetCursorPos(&P);
      HotTrack(GetHitInfo(ScreenToClient(P)));
      return true;
    }
    case CM_MOUSELEAVE: {
      TCustomkdContainer::Dispatch(Message);
      TkdTreeListHitInfo Outside;
      // A point far outside with no node and no column clears the hot item and the customize
      // button's hover in one pass.
      Outside.X = Outside.Y = -100000;
      Outside.HitType = htNowhere;
      HotTrack(Outside);
      // HotTrack leaves the hint alone in other mouse states, so it is hidden here in any case.
      HideCustomizeHint();
      return true;
    }
    case CM_CURSORCHANGED:
      TCustomkdContainer::Dispatch(Message);
      // The application's cursor is where hot tracking starts from; hot tracking's own
      // cursor is not.
      if (!FHotTrackCursorGuard) FRememberedCursor = GetCursor();
      return true;
    case WM_TIMER:
      // Window timers repeat until they are killed. Both hint timers end after one tick because
      // either path goes through HideCustomizeHint.
      if (Message.WParam == kHintHideTimer) {
        HideCustomizeHint();
        return true;
      }
      if (Message.WParam == kHintShowTimer) {
        ShowCustomizeHint(true);
        return true;
      }
      return false;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      // Another window took the mouse (a menu, a dialog): a sizing, pressing or dragging
      // action ends without its effect.
      CancelMouseState();
      // The message is not consumed: the ordinary handling still has to see it.
      return false;
    case WM_DESTROY:
      // The window handle still exists at this point, so running hint timers can be killed
      // properly.
      HideCustomizeHint();
      FDropArrows.reset();
      FDragImage.reset();
      return false;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------
// The banded control.

bool TCustomkdTreeListControl::HitTestHeaderButton(int32_t X, int32_t Y, int32_t Column, int32_t& Zone) {
  // A column with its button turned off, or a control in the designer, refuses the hit altogether,
  // so HotTrack does not make that header hot at all.
  if (!TCustomkdTreeList::HitTestHeaderButton(X, Y, Column, Zone)) return false;
  TkdTreeListColumn* C = GetColumn(Column);
  return C && !C->GetHeaderButtonOff() && !GetComponentState().Contains(csDesigning);
}

int32_t TCustomkdTreeListControl::GetHeaderButtonState(int32_t Column) {
  TkdTreeListColumn* C = GetColumn(Column);
  if (C && C->GetHeaderButtonOff()) return 0;
  return TCustomkdTreeList::GetHeaderButtonState(Column);
}

bool TCustomkdTreeListControl::IsHotTrackCell(int32_t X, int32_t Y, TkdTreeListNode* Node, int32_t Column,
                                              int32_t& Part) {
  // Either side is enough: the tree list's own rule is asked first and may set Part, then the
  // column can still declare its cells hot.
  if (TCustomkdTreeList::IsHotTrackCell(X, Y, Node, Column, Part)) return true;
  TkdTreeListColumn* C = Column != -1 ? GetColumn(Column) : nullptr;
  return C && C->IsHotTrackCell();
}

void TCustomkdTreeListControl::DoHotTrackNode(const TkdTreeListHotTrackInfo& Info, TCursor& Cursor) {
  // The column's handler runs first and the tree list's second on the same Cursor, so the latter
  // has the last word. When the mouse leaves the cells there is no node, and just the tree list is
  // told.
  if (Info.Node && Info.Column != -1)
    if (TkdTreeListColumn* C = GetColumn(Info.Column)) C->DoHotTrack(Info, Cursor);
  TCustomkdTreeList::DoHotTrackNode(Info, Cursor);
}

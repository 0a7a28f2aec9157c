// The inner list box: look-and-feel bars over its native ones, and the forwarding of its
// input to its container.
#include <algorithm>

#include "lookandfeel/kcContainer.h"

// Runs a native list box together with two look-and-feel bars laid over its native ones. After
// messages that may move, resize or scroll the list, the native bar state is read and copied to
// the bars; a scroll on a bar goes back to the list as the matching scroll message. Mouse messages
// are usually handled by the list first and then repeated to the container in its coordinates,
// while keys and the wheel are offered to the container first. With no container set, input is
// handled as in a plain list box.
KLV_CLASS_IMPL(TkcCustomInnerListBox)

namespace {
// Tells whether a component is still alive after handlers that may free it have run.
class TAliveWatch : public TComponent {
 public:
  // The component must not be null. The watch has no owner and lives on the stack, so it must be
  // created before the handlers run.
  explicit TAliveWatch(TComponent* C) : TComponent(nullptr), FWatched(C) { C->FreeNotification(this); }
  // Unregisters only while the component still exists; after its removal FWatched is null and the
  // freed object is not touched.
  ~TAliveWatch() override {
    if (FWatched) FWatched->RemoveFreeNotification(this);
  }
  bool Alive() const { return FWatched != nullptr; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
  }

 private:
  TComponent* FWatched;
};
}  // namespace

// The bars start hidden, with neither owner nor parent; AdjustBar gives them the list's parent
// once a native bar is showing. Their look-and-feel has the list's as master, and the free
// notification clears the field when a bar is destroyed with its parent.
TkcCustomInnerListBox::TkcCustomInnerListBox(TComponent* AOwner) : TListBox(AOwner) {
  FCanvasWrapper = std::make_unique<TkcCanvas>(GetCanvas());
  FLookAndFeel = std::make_unique<TkcLookAndFeel>(this);
  FLookAndFeel->OnChanged = TkcLookAndFeelChangedEvent(this, &TkcCustomInnerListBox::LookAndFeelChanged);
  for (TkcScrollBar** B : {&FHorzBar, &FVertBar}) {
    *B = new TkcScrollBar(nullptr);
    (*B)->SetKind(B == &FHorzBar ? sbHorizontal : sbVertical);
    (*B)->SetSmallChange(1);
    (*B)->SetVisible(false);
    (*B)->GetLookAndFeel()->SetMaster(FLookAndFeel.get());
    (*B)->OnScroll = TScrollEvent(this, &TkcCustomInnerListBox::BarScrolled);
    (*B)->FreeNotification(this);
  }
  FControlStyle.Include(csDoubleClicks);
  // The list's click is the choice of an item; the release of the button that made the
  // choice is not a second click.
  FControlStyle.Exclude(csClickEvents);
  SetParentColor(false);
  SetParentFont(true);
}

TkcCustomInnerListBox::~TkcCustomInnerListBox() {
  // A bar given a parent goes with its parent; the others go with the list box.
  for (TkcScrollBar* B : {FHorzBar, FVertBar})
    if (B) {
      // The notification goes first, so freeing the bar does not call back into this
      // half-destroyed list. The scroll handler is dropped because a bar with a parent can outlive
      // the list.
      B->RemoveFreeNotification(this);
      B->OnScroll = nullptr;
      if (!B->GetParent()) TObject::Free(B);
    }
  FHorzBar = FVertBar = nullptr;
}

// Clears both border forms after the inherited call, so that a border set there is removed as
// well.
void TkcCustomInnerListBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style &= ~WS_BORDER;
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;
}

void TkcCustomInnerListBox::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FHorzBar) FHorzBar = nullptr;
  if (AComponent == FVertBar) FVertBar = nullptr;
  if (AComponent == FContainer) FContainer = nullptr;
}

// Moves the free notification from the old container to the new one, so FContainer becomes null
// when its container is destroyed. It does not change the parent of the list box.
void TkcCustomInnerListBox::SetContainer(TkcContainer* Value) {
  if (Value == FContainer) return;
  if (FContainer) FContainer->RemoveFreeNotification(this);
  FContainer = Value;
  if (Value) Value->FreeNotification(this);
}

// Repaints only the list itself; the bars are linked to this look-and-feel through their own
// master.
void TkcCustomInnerListBox::LookAndFeelChanged(TkcLookAndFeel*, TkcLookAndFeelValues) {
  if (HandleAllocated()) Invalidate();
}

void TkcCustomInnerListBox::MouseLeave(TControl*) {
  if (FContainer) FContainer->RefreshViewState(true);
}

// Makes one bar mirror the native one: place, size, enabled state and scroll range. It is hidden
// when the list has no parent or the native bar is not on show.
void TkcCustomInnerListBox::AdjustBar(TkcScrollBar* Bar, LONG ObjectId) {
  if (!Bar) return;
  auto Hide = [&] {
    Bar->SetVisible(false);
    Bar->SetBounds(0, 0, 0, 0);
  };
  if (!GetParent()) {
    Bar->SetVisible(false);
    return;
  }
  SCROLLBARINFO Info{};
  Info.cbSize = sizeof(Info);
  if (!GetScrollBarInfo(GetHandle(), ObjectId, &Info) ||
      (Info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN))) {
    Hide();
    return;
  }
  Bar->SetEnabled(!(Info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE));
  // The native rectangle is in screen coordinates, while the bar is a sibling of the list and
  // needs the parent's client coordinates.
  const TPoint TL = GetParent()->ScreenToClient(TPoint{Info.rcScrollBar.left, Info.rcScrollBar.top});
  const int32_t W = RectWidth(Info.rcScrollBar), H = RectHeight(Info.rcScrollBar);
  // A bar starting left of or above the parent's client area, or larger than the list itself, is
  // hidden rather than placed.
  if (TL.x < 0 || TL.y < 0 || W > FWidth || H > FHeight) {
    Hide();
    return;
  }
  Bar->SetBounds(TL.x, TL.y, W, H);
  if (Bar->GetParent() != GetParent()) {
    // Changing the parent can send messages that lead back to AdjustLookAndFeelBars, which returns
    // at once while this count is positive.
    ++FBarsLockCount;
    Bar->SetParent(GetParent());
    --FBarsLockCount;
  }
  Bar->SetVisible(true);
  // As a sibling of the list, the bar covers the native one only when it stands above the list in
  // the z-order.
  Bar->BringToFront();
  SCROLLINFO SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_ALL;
  if (GetScrollInfo(GetHandle(), ObjectId == OBJID_VSCROLL ? SB_VERT : SB_HORZ, &SI)) {
    // The page is held to the maximum: with nMax 9 and nPage 20 it becomes 9, with nMax 19 and
    // nPage 5 it stays 5. A negative result is passed on as 0.
    const int32_t Page = std::min(static_cast<int32_t>(SI.nPage), SI.nMax);
    if (SI.nMax >= SI.nMin && SI.nMax >= Page) Bar->SetScrollParams(SI.nMin, SI.nMax, SI.nPos, std::max(Page, 0), true);
  }
}

// Moving and showing the bars can trigger the very messages that call this method, so
// FBarsAdjusting stops re-entry. The local struct clears the flag on leaving the scope, also when
// an exception passes through.
void TkcCustomInnerListBox::AdjustLookAndFeelBars() {
  if (GetComponentState().Contains(csDestroying) || FBarsLockCount > 0 || FBarsAdjusting || !HandleAllocated()) return;
  FBarsAdjusting = true;
  struct TClear {
    bool& F;
    ~TClear() { F = false; }
  } Clear{FBarsAdjusting};
  AdjustBar(FHorzBar, OBJID_HSCROLL);
  AdjustBar(FVertBar, OBJID_VSCROLL);
}

// Turns a scroll of the bar into the message a native bar would send, with the code in the low
// word and the position in the high word. The cast relies on TScrollCode having the same numbers
// as the SB_ codes.
void TkcCustomInnerListBox::BarScrolled(TObject* Sender, TScrollCode Code, int32_t& Pos) {
  auto* Bar = static_cast<TkcScrollBar*>(Sender);
  const bool Vert = Bar->GetKind() == sbVertical;
  if (!HandleAllocated()) return;
  TMessage M{static_cast<UINT>(Vert ? WM_VSCROLL : WM_HSCROLL),
             MAKEWPARAM(static_cast<WORD>(Code), static_cast<WORD>(Pos)),
             reinterpret_cast<LPARAM>(Bar->HandleAllocated() ? Bar->GetHandle() : nullptr), 0};
  // Goes straight to the inherited handler, past this class's own Dispatch, so the bars are not
  // adjusted in the middle of their own scroll event.
  inherited::Dispatch(M);
  // The position is read back because the list decides where it really stops; the bar receives
  // that value through the reference.
  Pos = GetScrollPos(GetHandle(), Vert ? SB_VERT : SB_HORZ);
}

// Needs both bars visible. With the vertical bar at left 183, width 17, and the horizontal one at
// top 83, height 17, the square is (183, 83) to (200, 100).
void TkcCustomInnerListBox::PaintCorner() {
  if (!FHorzBar || !FVertBar || !FHorzBar->GetVisible() || !FVertBar->GetVisible() || !GetParent()) return;
  // The square between the two bars, in the parent's client coordinates.
  const TRect R = Rect(FVertBar->GetLeft(), FHorzBar->GetTop(), FVertBar->GetLeft() + FVertBar->GetWidth(),
                       FHorzBar->GetTop() + FHorzBar->GetHeight());
  HDC DC = GetDC(GetParent()->GetHandle());
  // The system owns this brush, so it must not be deleted; the device context has to be released.
  FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(GetParent()->GetHandle(), DC);
}

// The first switch takes the messages that are handled completely and return. The rest go to the
// list box first, and the second switch then reacts to the state the list has reached.
void TkcCustomInnerListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      inherited::Dispatch(Message);
      if (FContainer) {
        Message.Result |= DLGC_WANTCHARS;
        // Tab is claimed for KeyDown unless Ctrl is held, which leaves Ctrl+Tab to the dialog
        // navigation.
        if (!(GetKeyState(VK_CONTROL) & 0x8000)) Message.Result |= DLGC_WANTTAB;
      }
      return;
    case WM_LBUTTONDOWN:
      if (FContainer && FContainer->GetDragMode() == dmAutomatic && !GetComponentState().Contains(csDesigning)) {
        PressWithContainerDrag(Message);
        return;
      }
      [[fallthrough]];
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
      if (FContainer) {
        // Handlers run by the inherited call may free this list box; forwarding afterwards would
        // then use destroyed members.
        TAliveWatch Watch(this);
        inherited::Dispatch(Message);
        if (Watch.Alive()) ForwardMouse(Message);
        return;
      }
      break;
    case WM_CONTEXTMENU:
      // The container's menu is the list box's.
      if (FContainer && FContainer->HandleAllocated()) {
        Message.Result =
            FContainer->Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FContainer->GetHandle()), Message.LParam);
        return;
      }
      break;
    default: break;
  }
  inherited::Dispatch(Message);
  switch (Message.Msg) {
    case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGED:
    case WM_SIZE:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_SETTINGCHANGE:
    case WM_PAINT:
    case WM_KEYDOWN:
    case CM_VISIBLECHANGED:
      // Runs after the inherited call, since only then do the native bars have their new position
      // and range.
      AdjustLookAndFeelBars();
      if (Message.Msg == WM_WINDOWPOSCHANGED) PaintCorner();
      break;
    case WM_NCCALCSIZE:
      if (!FBarsAdjusting) AdjustLookAndFeelBars();
      break;
    case WM_NCPAINT: PaintCorner(); break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Gaining the focus from the container is no change of the pair's focus.
      const HWND Other = reinterpret_cast<HWND>(Message.WParam);
      const bool FromContainer =
          Message.Msg == WM_SETFOCUS && FContainer && FContainer->HandleAllocated() && Other == FContainer->GetHandle();
      if (FContainer && !FromContainer && !FContainer->GetComponentState().Contains(csDestroying) &&
          !GetComponentState().Contains(csDestroying))
        FContainer->FocusChanged();
      break;
    }
    case CM_MOUSEENTER: MouseEnter(this); break;
    case CM_MOUSELEAVE: MouseLeave(this); break;
    default: break;
  }
}

// Adding the list's position gives container coordinates only if the list is a direct child of the
// container. With the list at (2, 2), a press at (10, 5) arrives as (12, 7). The coordinates are
// signed, so points left of or above a list that holds the mouse capture stay correct.
void TkcCustomInnerListBox::ForwardMouse(TMessage& Message) {
  if (!FContainer) return;
  const TShiftState Shift = KeysToShiftState(Message.WParam);
  const int32_t X = GET_X_LPARAM(Message.LParam) + FLeft, Y = GET_Y_LPARAM(Message.LParam) + FTop;
  switch (Message.Msg) {
    case WM_MOUSEMOVE: FContainer->InnerMouseMove(Shift, X, Y); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: FContainer->InnerMouseDown(mbLeft, Shift, X, Y); break;
    case WM_RBUTTONDOWN: FContainer->InnerMouseDown(mbRight, Shift, X, Y); break;
    case WM_MBUTTONDOWN: FContainer->InnerMouseDown(mbMiddle, Shift, X, Y); break;
    case WM_LBUTTONUP: FContainer->InnerMouseUp(mbLeft, Shift, X, Y); break;
    case WM_RBUTTONUP: FContainer->InnerMouseUp(mbRight, Shift, X, Y); break;
    case WM_MBUTTONUP: FContainer->InnerMouseUp(mbMiddle, Shift, X, Y); break;
    default: break;
  }
}

// A left press while the container drags itself automatically: the container's drag
// begins (it moves once the mouse leaves the drag threshold). A press on an item already
// selected in a multi-select list keeps the selection (no click of the list's own), so a
// selection can be dragged; otherwise the list's click comes first, and in a multi-select
// list Ctrl or Shift only select.
void TkcCustomInnerListBox::PressWithContainerDrag(TMessage& Message) {
  const TDragMode Saved = GetDragMode();
  // With the list's own mode manual for the time of the press, the inherited handling does not
  // start a drag of the list itself.
  SetDragMode(dmManual);
  TkcContainer* C = FContainer;
  const TShiftState Shift = KeysToShiftState(Message.WParam);
  const bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift);
  const int32_t Item = ItemAtPos(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}, true);
  bool Drag = true;
  TAliveWatch Watch(this);
  // Shift alone on a selected item goes to the list, which may change the range. No modifier,
  // Ctrl, or Ctrl with Shift on a selected item keeps the selection, and Drag stays true.
  if (GetMultiSelect() && Item >= 0 && GetSelected(Item) && !(ShiftKey && !Ctrl)) {
    ForwardMouse(Message);
  } else {
    inherited::Dispatch(Message);
    if (!Watch.Alive()) return;
    ForwardMouse(Message);
    Drag = !(GetMultiSelect() && (Ctrl || ShiftKey));
  }
  if (!Watch.Alive()) return;
  // Handlers may have replaced or freed the container; FContainer is then different or null and no
  // drag begins.
  if (Drag && FContainer == C && C) C->BeginDrag(false);
  if (Watch.Alive()) SetDragMode(Saved);
}

void TkcCustomInnerListBox::Click() {
  inherited::Click();
  if (!FContainer) return;
  // Choosing an item can scroll the list, so the bar is set to the current top item.
  if (FVertBar) FVertBar->SetPosition(GetTopIndex());
  FContainer->InnerClick();
}

void TkcCustomInnerListBox::DblClick() {
  inherited::DblClick();
  if (FContainer) FContainer->InnerDblClick();
}

// When the container handles the wheel, the list does not scroll.
bool TkcCustomInnerListBox::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (FContainer && FContainer->InnerMouseWheel(Shift, WheelDelta, MousePos)) return true;
  return inherited::DoMouseWheel(Shift, WheelDelta, MousePos);
}

void TkcCustomInnerListBox::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  if (FContainer)
    FContainer->DragOver(Source, X + FLeft, Y + FTop, State, Accept);
  else
    inherited::DragOver(Source, X, Y, State, Accept);
}

void TkcCustomInnerListBox::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  if (FContainer)
    FContainer->DragDrop(Source, X + FLeft, Y + FTop);
  else
    inherited::DragDrop(Source, X, Y);
}

void TkcCustomInnerListBox::DrawItem(int32_t Index, const TRect& R, TOwnerDrawState State) {
  TCanvas* C = GetCanvas();
  // Font and brush colour are set anew on each call, so the highlight colours of a selected item
  // do not carry over to the next one.
  C->SetFont(GetFont());
  C->GetBrush()->SetColor(GetColor());
  if (State.Contains(odSelected)) {
    C->GetBrush()->SetColor(clHighlight);
    C->GetFont()->SetColor(clHighlightText);
  }
  if (Index < 0) {
    C->FillRect(R);
    return;
  }
  inherited::DrawItem(Index, R, State);
}

// The container's handler sees the key first and can stop it by setting it to 0. Tab and Enter are
// offered to that handler but do not reach the list.
void TkcCustomInnerListBox::KeyDown(uint16_t& Key, TShiftState Shift) {
  if (FContainer) {
    if (Key == VK_TAB || Key == VK_RETURN) {
      if (FContainer->OnKeyDown) FContainer->OnKeyDown(FContainer, Key, Shift);
      Key = 0;
    } else if (FContainer->OnKeyDown) {
      FContainer->OnKeyDown(FContainer, Key, Shift);
    }
    if (Key == 0) return;
  }
  inherited::KeyDown(Key, Shift);
}

void TkcCustomInnerListBox::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (FContainer) {
    // Unlike in KeyDown, Tab is cleared before the container's handler, so its release is not
    // reported; Enter is reported as usual.
    if (Key == VK_TAB) Key = 0;
    if (Key && FContainer->OnKeyUp) FContainer->OnKeyUp(FContainer, Key, Shift);
    if (Key == 0) return;
  }
  inherited::KeyUp(Key, Shift);
}

void TkcCustomInnerListBox::KeyPress(char& Key) {
  if (FContainer) {
    if (Key == '\t') Key = 0;
    if (Key && FContainer->OnKeyPress) FContainer->OnKeyPress(FContainer, Key);
    // Enter is dropped only after the container's handler has seen it, whereas the tab character
    // is dropped before.
    if (Key == '\r') Key = 0;
    if (Key == 0) return;
  }
  inherited::KeyPress(Key);
}

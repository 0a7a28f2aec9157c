// The inner list box: look-and-feel bars over its native ones, and the forwarding of its
// input to its container.
#include <algorithm>

#include "lookandfeel/kcContainer.h"

KLV_CLASS_IMPL(TkcCustomInnerListBox)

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
  SetParentColor(false);
  SetParentFont(true);
}

TkcCustomInnerListBox::~TkcCustomInnerListBox() {
  // A bar given a parent goes with its parent; the others go with the list box.
  for (TkcScrollBar* B : {FHorzBar, FVertBar})
    if (B) {
      B->RemoveFreeNotification(this);
      B->OnScroll = nullptr;
      if (!B->GetParent()) TObject::Free(B);
    }
  FHorzBar = FVertBar = nullptr;
}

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

void TkcCustomInnerListBox::SetContainer(TkcContainer* Value) {
  if (Value == FContainer) return;
  if (FContainer) FContainer->RemoveFreeNotification(this);
  FContainer = Value;
  if (Value) Value->FreeNotification(this);
}

void TkcCustomInnerListBox::LookAndFeelChanged(TkcLookAndFeel*, TkcLookAndFeelValues) {
  if (HandleAllocated()) Invalidate();
}

void TkcCustomInnerListBox::MouseLeave(TControl*) {
  if (FContainer) FContainer->RefreshViewState(true);
}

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
  const TPoint TL = GetParent()->ScreenToClient(TPoint{Info.rcScrollBar.left, Info.rcScrollBar.top});
  const int32_t W = RectWidth(Info.rcScrollBar), H = RectHeight(Info.rcScrollBar);
  if (TL.x < 0 || TL.y < 0 || W > FWidth || H > FHeight) {
    Hide();
    return;
  }
  Bar->SetBounds(TL.x, TL.y, W, H);
  if (Bar->GetParent() != GetParent()) {
    ++FBarsLockCount;
    Bar->SetParent(GetParent());
    --FBarsLockCount;
  }
  Bar->SetVisible(true);
  Bar->BringToFront();
  SCROLLINFO SI{};
  SI.cbSize = sizeof(SI);
  SI.fMask = SIF_ALL;
  if (GetScrollInfo(GetHandle(), ObjectId == OBJID_VSCROLL ? SB_VERT : SB_HORZ, &SI)) {
    const int32_t Page = std::min(static_cast<int32_t>(SI.nPage), SI.nMax);
    if (SI.nMax >= SI.nMin && SI.nMax >= Page) Bar->SetScrollParams(SI.nMin, SI.nMax, SI.nPos, std::max(Page, 0), true);
  }
}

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

void TkcCustomInnerListBox::BarScrolled(TObject* Sender, TScrollCode Code, int32_t& Pos) {
  auto* Bar = static_cast<TkcScrollBar*>(Sender);
  const bool Vert = Bar->GetKind() == sbVertical;
  if (!HandleAllocated()) return;
  TMessage M{static_cast<UINT>(Vert ? WM_VSCROLL : WM_HSCROLL), MAKEWPARAM(static_cast<WORD>(Code), static_cast<WORD>(Pos)),
             reinterpret_cast<LPARAM>(Bar->HandleAllocated() ? Bar->GetHandle() : nullptr), 0};
  inherited::Dispatch(M);
  Pos = GetScrollPos(GetHandle(), Vert ? SB_VERT : SB_HORZ);
}

void TkcCustomInnerListBox::PaintCorner() {
  if (!FHorzBar || !FVertBar || !FHorzBar->GetVisible() || !FVertBar->GetVisible() || !GetParent()) return;
  // The square between the two bars, in the parent's client coordinates.
  const TRect R = Rect(FVertBar->GetLeft(), FHorzBar->GetTop(), FVertBar->GetLeft() + FVertBar->GetWidth(),
                       FHorzBar->GetTop() + FHorzBar->GetHeight());
  HDC DC = GetDC(GetParent()->GetHandle());
  FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
  ReleaseDC(GetParent()->GetHandle(), DC);
}

void TkcCustomInnerListBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      inherited::Dispatch(Message);
      if (FContainer) {
        Message.Result |= DLGC_WANTCHARS;
        if (!(GetKeyState(VK_CONTROL) & 0x8000)) Message.Result |= DLGC_WANTTAB;
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      if (FContainer && FContainer->HandleAllocated()) {
        inherited::Dispatch(Message);
        const TPoint P{GET_X_LPARAM(Message.LParam) + FLeft, GET_Y_LPARAM(Message.LParam) + FTop};
        FContainer->Perform(Message.Msg, Message.WParam, MAKELPARAM(P.x, P.y));
        return;
      }
      break;
    default:
      break;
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
      AdjustLookAndFeelBars();
      if (Message.Msg == WM_WINDOWPOSCHANGED) PaintCorner();
      break;
    case WM_NCCALCSIZE:
      if (!FBarsAdjusting) AdjustLookAndFeelBars();
      break;
    case WM_NCPAINT:
      PaintCorner();
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Gaining the focus from the container is no change of the pair's focus.
      const HWND Other = reinterpret_cast<HWND>(Message.WParam);
      const bool FromContainer = Message.Msg == WM_SETFOCUS && FContainer && FContainer->HandleAllocated() &&
                                 Other == FContainer->GetHandle();
      if (FContainer && !FromContainer && !FContainer->GetComponentState().Contains(csDestroying) &&
          !GetComponentState().Contains(csDestroying))
        FContainer->FocusChanged();
      break;
    }
    case CM_MOUSEENTER:
      MouseEnter(this);
      break;
    case CM_MOUSELEAVE:
      MouseLeave(this);
      break;
    default:
      break;
  }
}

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
    if (Key == '\r') Key = 0;
    if (Key == 0) return;
  }
  inherited::KeyPress(Key);
}

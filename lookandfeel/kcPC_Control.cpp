// The tab control: properties, the painter chosen by Style, the current tab with its
// veto and change events, mouse, hot tracking, navigator buttons with the repeat timer,
// keys and accelerators, the go dialog and the client rectangle.
#include <algorithm>

#include "classlib/SysUtils.h"
#include "lookandfeel/kcPC.h"
#include "lookandfeel/kcPCPainters.h"

// Runs a strip of tabs with a page area below or beside it, handing drawing and hit testing to a
// painter object that SetStyle picks from a factory. Mouse, keyboard, accelerator and go dialog
// input ends in SetTabIndex, which asks for permission, moves the current tab and reports the
// change. Two numberings are in use: FTabIndex counts all tabs, while MainTab, PressedTab,
// MarkedTab and the hit tests count visible tabs, so code converts through
// GetVisibleTab(V)->GetIndex(). Property setters compare first, then store the value and ask for a
// layout or repaint only when needed.
KLV_CLASS_IMPL(TkcCustomTabControl)
KLV_CLASS_IMPL(TkcTabControl)

TkcCustomTabControl::TkcCustomTabControl(TComponent* AOwner) : TkcControl(AOwner) {
  // The painter classes must be registered before SetStyle at the end of this constructor looks
  // one up in the factory. SetStyle also comes after the lists are made, because it frees cached
  // bitmaps through FTabs.
  RegisterStandardPainterClasses();
  TControlStyle S = GetControlStyle();
  S.Include(csAcceptsControls);
  S.Include(csClickEvents);
  S.Include(csOpaque);
  S.Include(csDoubleClicks);
  SetControlStyle(S);
  SetBounds(GetLeft(), GetTop(), 289, 193);
  SetTabStop(true);
  FVisibleTabs = std::make_unique<TkcVisibleTabList>(this);
  FTabs = std::make_unique<TkcTabs>(this);
  FImages = std::make_unique<TkcPCImageList>(this);
  FImages->OnChange = [this] { ImagesChanged(); };
  SetStyle(0);
}

// Teardown runs in a fixed order. The timer stops first so that no tick scrolls a half-destroyed
// control, and the dialog loses its OnPopupClosed handler before it is closed, or GoDialogClosed
// would run and could select a tab. The owned objects go last.
TkcCustomTabControl::~TkcCustomTabControl() {
  FDestroying = true;
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
  if (FGoDialog) {
    FGoDialog->OnPopupClosed = nullptr;
    if (FGoDialog->IsOpen()) FGoDialog->ClosePopupWindow(false);
    TObject::Free(FGoDialog);
    FGoDialog = nullptr;
  }
  FImages.reset();
  FTabs.reset();
  FPainter.reset();
  FVisibleTabs.reset();
}

TkcPCPainterClass TkcCustomTabControl::TabPainterClass() const { return FPainter ? FPainter->ClassOps() : nullptr; }

// Silences OnChanging and OnChange during an explicit lock, while loading and at design time. A
// locked CanChange answers true, so the change itself still goes through.
bool TkcCustomTabControl::EventsLocked() const { return FEventLockCount > 0 || IsLoading() || IsDesigning(); }

// ----- properties -----------------------------------------------------------------------

void TkcCustomTabControl::SetHideTabs(bool Value) {
  if (Value == FHideTabs) return;
  FHideTabs = Value;
  Invalidate();
  Realign();
}

// Re-evaluates the pointer at once, so a tab already under the mouse gains or loses its hot look
// without waiting for a move.
void TkcCustomTabControl::SetHotTrack(bool Value) {
  if (Value == FHotTrack) return;
  FHotTrack = Value;
  UpdateHotTrack(KeyboardStateToShiftState());
}

void TkcCustomTabControl::SetImageBorder(int32_t Value) {
  if (Value < 0 || Value == FImageBorder) return;
  FImageBorder = Value;
  if (FVisibleTabs->Count() > 0) RequestLayout();
}

// Negative values become 0, and 0 is exempt from the painter's minimum. A positive value is raised
// to it: with a minimum of 20, a value of 5 is stored as 20. The clamp comes before the equality
// test, so a value that clamps to the current one causes no layout.
void TkcCustomTabControl::SetMaxRotatedTabWidth(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value > 0 && FPainter && Value < FPainter->GetMinTabWidth()) Value = FPainter->GetMinTabWidth();
  if (Value == FMaxRotatedTabWidth) return;
  FMaxRotatedTabWidth = Value;
  if (FRotate && FVisibleTabs->Count() > 0) RequestLayout();
}

void TkcCustomTabControl::SetMultiLine(bool Value) {
  if (Value == FMultiLine) return;
  FMultiLine = Value;
  RequestLayout();
}

void TkcCustomTabControl::SetNavigatorPosition(TkcPCNavigatorPosition Value) {
  if (Value == FNavigatorPosition) return;
  FNavigatorPosition = Value;
  RequestLayout();
}

void TkcCustomTabControl::SetOptions(TkcPCOptions Value) {
  if (Value == FOptions) return;
  const TkcPCOptions Old = FOptions;
  FOptions = Value;
  // Just these three options trigger a layout. A change of pcoSort goes straight to an existing
  // dialog; a dialog made later reads it from FOptions in CreateWindowDone.
  bool Layout = false;
  for (TkcPCOption O : {pcoGoDialog, pcoNoArrows, pcoTopToBottomText})
    if (Old.Contains(O) != Value.Contains(O)) Layout = true;
  if (Old.Contains(pcoSort) != Value.Contains(pcoSort) && FGoDialog && !IsDesigning())
    FGoDialog->SetSorted(Value.Contains(pcoSort));
  if (Layout) RequestLayout();
}

void TkcCustomTabControl::SetOwnerDraw(bool Value) {
  if (Value == FOwnerDraw) return;
  FOwnerDraw = Value;
  Invalidate();
}

void TkcCustomTabControl::SetRaggedRight(bool Value) {
  if (Value == FRaggedRight) return;
  FRaggedRight = Value;
  if (FMultiLine) RequestLayout();
}

void TkcCustomTabControl::SetRotate(bool Value) {
  if (Value == FRotate) return;
  FRotate = Value;
  RequestLayout();
}

// Matters only with several rows. If the painter keeps the current tab's row next to the page, the
// rows have to be arranged again; otherwise realigning the children is enough.
void TkcCustomTabControl::SetScrollOpposite(bool Value) {
  if (Value == FScrollOpposite) return;
  FScrollOpposite = Value;
  if (!FMultiLine) return;
  if (MainTab != -1 && TabPainterClass() && TabPainterClass()->MainTabRowNextToPage())
    UpdateRowsAndPositions();
  else
    Realign();
}

void TkcCustomTabControl::SetShowFrame(bool Value) {
  if (Value == FShowFrame) return;
  FShowFrame = Value;
  RequestLayout();
}

void TkcCustomTabControl::SetTabHeight(int16_t Value) {
  if (Value == FTabHeight) return;
  FTabHeight = Value;
  RequestLayout();
}

void TkcCustomTabControl::SetTabWidth(int16_t Value) {
  if (Value == FTabWidth) return;
  FTabWidth = Value;
  RequestLayout();
}

void TkcCustomTabControl::SetTabPosition(TkcTabPosition Value) {
  if (Value == FTabPosition) return;
  FTabPosition = Value;
  RequestLayout();
}

void TkcCustomTabControl::SetStyle(TkcPCStyleID Value) {
  TkcPCPaintersFactory* F = PaintersFactory();
  // The look-and-feel style is resolved to a concrete one by a nested call, which overwrites
  // FStyle with the chosen ID. FStyle is therefore set back afterwards, so that LookAndFeelChanged
  // still knows to choose again.
  if (Value == pcsLookAndFeel) {
    FStyle = pcsLookAndFeel;
    if (!F) return;
    TkcPCStyleID Chosen = F->GetStyleIDByLookAndFeel(GetLookAndFeel());
    if (Chosen == pcsNone) Chosen = F->GetDefaultStyleID(GetLookAndFeel());
    SetStyle(Chosen);
    FStyle = pcsLookAndFeel;
    return;
  }
  if (Value == FStyle || !F) return;
  // An ID without a registered class leaves the old style and painter in place.
  TkcPCPainterClass C = F->FindPainterClass(Value);
  if (!C) return;
  FStyle = Value;
  // Two IDs may lead to the same painter class, and then the existing painter is kept. Otherwise
  // the old painter is destroyed before its successor is created, so the two never serve this
  // control together, and bitmaps cached for the tabs are dropped.
  if (FPainter && FPainter->ClassOps() == C) return;
  FPainter.reset();
  FPainter.reset(F->GetPainterInstance(C, this));
  FTabs->FreeCacheBitmaps();
  RequestLayout();
}

void TkcCustomTabControl::LookAndFeelChanged(TkcLookAndFeel* Sender, TkcLookAndFeelValues AChangedValues) {
  if (FStyle == pcsLookAndFeel) SetStyle(pcsLookAndFeel);
  RequestLayout();
}

// The new state is stored before the repaint, and the painter gets the old one as an argument to
// compare with. A button that is not displayed still keeps its state but is not painted.
void TkcCustomTabControl::SetNavigatorButtonState(TkcPCNavigatorButton B, TkcNavigatorButtonState S) {
  const TkcNavigatorButtonState Old = FNavigatorButtonStates[B];
  if (Old == S) return;
  FNavigatorButtonStates[B] = S;
  if (FPainter && NavigatorButtons.Contains(B)) FPainter->RepaintNavigatorButton(B, Old);
}

// ----- the current tab --------------------------------------------------------------------

int32_t TkcCustomTabControl::GetImageIndex(int32_t ATabIndex) {
  // The handler may replace the stored index, so the range check comes after it. With one image in
  // the list, 0 is returned as it is, while 1 or any negative number gives -1, meaning no image.
  int32_t Result = FTabs->GetTab(ATabIndex)->GetStoredImageIndex();
  if (OnGetImageIndex) OnGetImageIndex(this, ATabIndex, Result);
  if (Result < 0) return -1;
  TCustomImageList* I = FImages->GetImages();
  if (I && I->GetWidth() > 0 && I->GetHeight() > 0 && Result < I->GetCount()) return Result;
  return -1;
}

bool TkcCustomTabControl::CanChange(int32_t NewTabIndex) {
  if (EventsLocked()) return true;
  bool Allow = true;
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TkcCustomTabControl::Change() {
  if (!EventsLocked() && OnChange) OnChange(this);
}

void TkcCustomTabControl::SetTabIndex(int32_t Value) {
  // While loading, the tabs may not exist yet, so the index is only remembered, without a range
  // check. Loaded applies it later.
  if (IsLoading()) {
    FTabIndex = Value;
    return;
  }
  if (Value < -1 || Value >= FTabs->GetCount()) return;
  // When tabs belong to pages, asking for a hidden one clears the current tab instead of selecting
  // it.
  if (TabsTiedToPages() && Value != -1 && !FTabs->GetTab(Value)->GetVisible()) Value = -1;
  if (Value == FTabIndex) return;
  // OnChanging and OnChange are user code that may free this control, so the watch is tested after
  // each of them before a member is touched again.
  TDestroyWatch Watch(this);
  if (!CanChange(Value) || !Watch.Alive()) return;
  // The old tab is released first, then selection and mark are cleared, and only then does the new
  // index take effect. FTabs thus gets one update with no current tab and one with the new tab.
  FTabIndex = -1;
  FTabs->UpdateMainTab();
  for (int32_t I = 0; I < FTabs->GetCount(); ++I) FTabs->GetTab(I)->SetSelected(false);
  FTabs->SetMarkedTab(-1);
  FTabIndex = Value;
  FTabs->UpdateMainTab();
  Change();
  if (!Watch.Alive()) return;
  // A single row scrolls until the new tab is in view. With several rows there is nothing to
  // scroll, but some painters need the current tab's row moved next to the page.
  if (!FMultiLine) {
    if (MainTab != -1) MakeTabVisible(MainTab);
    if (Value != -1) RequestLayout();
  } else if (TabPainterClass() && TabPainterClass()->MainTabRowNextToPage()) {
    UpdateRowsAndPositions();
  }
  UpdateHotTrack(KeyboardStateToShiftState());
}

void TkcCustomTabControl::Loaded() {
  TkcControl::Loaded();
  RequestLayout();
  if (FTabIndex != -1) {
    const int32_t Remembered = FTabIndex;
    // Resetting to -1 is needed because SetTabIndex returns early when the value equals FTabIndex.
    // The event lock keeps this replay from calling the change handlers.
    FTabIndex = -1;
    LockEvents();
    SetTabIndex(Remembered);
    UnlockEvents();
  }
}

// Returns a visible index, or -1 when nothing is hit or the tabs are hidden. The rectangle is only
// a first test; the painter has the last word through ConfirmTabHit. Starting at no less than 0
// keeps a First of -1 from reaching GetVisibleTab.
int32_t TkcCustomTabControl::IndexOfTabAt(int32_t X, int32_t Y) {
  if (!FPainter || FHideTabs) return -1;
  int32_t First, Last;
  GetTabsRange(First, Last);
  const TPoint P{X, Y};
  for (int32_t V = std::max(First, 0); V <= Last; ++V) {
    const TRect R = FTabs->GetVisibleTab(V)->GetDisplayRect();
    if (PtInRect(&R, P) && FPainter->ConfirmTabHit(V, X, Y)) return V;
  }
  return -1;
}

// ----- hot tracking and navigator buttons ---------------------------------------------------

void TkcCustomTabControl::UpdateHotTrack(TShiftState Shift) {
  if (IsLoading() || IsDestroying() || IsDesigning() || !HandleAllocated() || FGoDialogShown || !FPainter) return;
  POINT Cursor{0, 0};
  GetCursorPos(&Cursor);
  const TPoint P = ScreenToClient(TPoint{Cursor.x, Cursor.y});
  const bool Active = FHotTrack || FPainter->IsNativePainting();
  TkcPCNavigatorButtons NewButton;
  int32_t NewHot = -1;
  if (Active && GetEnabled() && !Shift.Contains(ssLeft)) {
    TkcPCNavigatorButton B;
    if (FPainter->GetNavigatorButtonAt(P.x, P.y, B) && NavigatorButtons.Contains(B) &&
        FNavigatorButtonStates[B] != nbsPressed && FNavigatorButtonStates[B] != nbsDisabled) {
      NewButton.Include(B);
    } else {
      const int32_t V = IndexOfTabAt(P.x, P.y);
      if (V != -1 && FTabs->GetVisibleTab(V)->GetEnabled()) NewHot = V;
    }
  }
  // Buttons losing the hot look return to normal only if they are still hot; one that has become
  // pressed or disabled in the meantime keeps that state.
  if (NewButton != FHotNavigatorButton) {
    for (TkcPCNavigatorButton B : {nbPrev, nbNext, nbGoDialog})
      if (FHotNavigatorButton.Contains(B) && FNavigatorButtonStates[B] == nbsHot) SetNavigatorButtonState(B, nbsNormal);
    FHotNavigatorButton = NewButton;
    for (TkcPCNavigatorButton B : {nbPrev, nbNext, nbGoDialog})
      if (NewButton.Contains(B)) SetNavigatorButtonState(B, nbsHot);
  }
  FTabs->SetHotTab(NewHot);
}

void TkcCustomTabControl::UpdateNavigatorButtons() {
  if (!NavigatorButtons.Contains(nbPrev) && !NavigatorButtons.Contains(nbNext)) return;
  bool Changed = false;
  for (TkcPCNavigatorButton B : {nbPrev, nbNext}) {
    const TkcNavigatorButtonState Old = FNavigatorButtonStates[B];
    TkcNavigatorButtonState New = Old;
    // Only the disabled state is decided here. A button that can scroll leaves nbsDisabled for
    // nbsNormal but otherwise keeps its hot or pressed look. Disabling also removes it from the
    // hot and pressed sets, which makes the next repeat tick stop the timer.
    if (!CanScroll(B))
      New = nbsDisabled;
    else if (Old == nbsDisabled)
      New = nbsNormal;
    if (New == Old) continue;
    if (New == nbsDisabled) {
      FHotNavigatorButton.Exclude(B);
      FPressedNavigatorButton.Exclude(B);
    }
    SetNavigatorButtonState(B, New);
    Changed = true;
  }
  if (Changed && !LayoutInProgress) UpdateHotTrack(KeyboardStateToShiftState());
}

// MouseDown scrolls once and arms the timer with 300 ms; each tick sets 150 ms. Holding an arrow
// therefore steps at about 0, 300, 450 and 600 ms. When no arrow is pressed any more, the timer
// switches itself off.
void TkcCustomTabControl::RepeatTimerTick(TObject*) {
  if (FRepeatTimer) FRepeatTimer->SetInterval(150);
  for (TkcPCNavigatorButton B : {nbPrev, nbNext})
    if (FPressedNavigatorButton.Contains(B) && FNavigatorButtonStates[B] == nbsPressed) {
      ScrollStep(B);
      return;
    }
  if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
}

// ----- mouse ------------------------------------------------------------------------------

void TkcCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TDestroyWatch Watch(this);
  TkcControl::MouseDown(Button, Shift, X, Y);
  if (!Watch.Alive() || IsDesigning() || !FPainter) return;
  if (FHideTabs || Button != mbLeft) {
    if (FGoDialog) FGoDialog->ClosedByOpenerClick = false;
    return;
  }
  TkcPCNavigatorButton B;
  const bool OverButton = FPainter->GetNavigatorButtonAt(X, Y, B) && NavigatorButtons.Contains(B);
  // If the same click has just closed the go dialog, pressing its button must not open it again.
  // The flag is cleared on other clicks too, so it affects one press at most.
  if (FGoDialog && FGoDialog->ClosedByOpenerClick) {
    FGoDialog->ClosedByOpenerClick = false;
    if (OverButton && B == nbGoDialog) return;
  }
  UpdateHotTrack(Shift);
  if (OverButton) {
    if (FNavigatorButtonStates[B] == nbsPressed || FNavigatorButtonStates[B] == nbsDisabled) return;
    FHotNavigatorButton.Exclude(B);
    SetNavigatorButtonState(B, nbsPressed);
    FPressedNavigatorButton = TkcPCNavigatorButtons{B};
    if (B != nbGoDialog) {
      ScrollStep(B);
      // The scroll step may have reached the end and disabled the button, in which case no repeat
      // is wanted.
      if (FNavigatorButtonStates[B] == nbsPressed) {
        if (!FRepeatTimer) {
          FRepeatTimer = new TTimer(this);
          FRepeatTimer->SetOnTimer(TNotifyEvent(this, &TkcCustomTabControl::RepeatTimerTick));
        }
        // The timer is stopped and given 300 ms again because an earlier repeat left it at 150.
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetInterval(300);
        FRepeatTimer->SetEnabled(true);
      }
    }
    return;
  }
  const int32_t V = IndexOfTabAt(X, Y);
  if (V == -1) return;
  TkcTab* T = FTabs->GetVisibleTab(V);
  if (!T->RealEnabled()) return;
  TkcPCPainterClass C = TabPainterClass();
  // Button-like styles only show the tab as pressed here and select it in MouseUp; the other
  // styles select at once.
  if (C->ActsAsButtons()) {
    PressedTab = V;
    FTabs->Changed(V, tcPressed);
    return;
  }
  // Ctrl+click on the current tab leaves no tab current, while on another tab it toggles that
  // tab's selection and the current tab stays.
  if (FMultiSelect && C->AllowsMultiSelection() && Shift.Contains(ssCtrl)) {
    if (V == MainTab)
      SetTabIndex(-1);
    else
      T->SetSelected(!T->GetSelected());
    return;
  }
  SetTabIndex(T->GetIndex());
}

void TkcCustomTabControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TkcControl::MouseMove(Shift, X, Y);
  if (FHideTabs || FGoDialogShown || !FPainter) return;
  TkcPCNavigatorButton B;
  const bool OverButton = FPainter->GetNavigatorButtonAt(X, Y, B) && NavigatorButtons.Contains(B);
  // Sliding off a pressed button cancels the press for good: coming back with the mouse still down
  // does not restart scrolling. A pressed tab is treated the same way below.
  for (TkcPCNavigatorButton P : {nbPrev, nbNext, nbGoDialog})
    if (FPressedNavigatorButton.Contains(P) && !(OverButton && B == P)) {
      if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
      FPressedNavigatorButton = TkcPCNavigatorButtons();
      if (FNavigatorButtonStates[P] == nbsPressed) SetNavigatorButtonState(P, nbsNormal);
    }
  if (PressedTab != -1 && IndexOfTabAt(X, Y) != PressedTab) {
    const int32_t Old = PressedTab;
    PressedTab = -1;
    FTabs->Changed(Old, tcPressed);
  }
  UpdateHotTrack(Shift);
}

void TkcCustomTabControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TDestroyWatch Watch(this);
  TkcControl::MouseUp(Button, Shift, X, Y);
  if (!Watch.Alive() || FHideTabs || Button != mbLeft || FGoDialogShown || !FPainter) return;
  TkcPCNavigatorButton B;
  if (FPainter->GetNavigatorButtonAt(X, Y, B) && NavigatorButtons.Contains(B)) {
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
    if (FNavigatorButtonStates[B] == nbsDisabled) return;
    // The dialog opens on release, and only if the press began on the same button. The button
    // stays pressed until GoDialogClosed resets it.
    if (B == nbGoDialog && FPressedNavigatorButton == TkcPCNavigatorButtons{nbGoDialog} && !IsDesigning()) {
      OpenGoDialog();
      return;
    }
    FPressedNavigatorButton = TkcPCNavigatorButtons();
    if (FNavigatorButtonStates[B] == nbsPressed) SetNavigatorButtonState(B, nbsNormal);
    UpdateHotTrack(Shift);
    return;
  }
  // The pressed tab is copied because PressedTab may be cleared before the comparison below.
  // Pressing tab 2 and releasing over tab 3 gives V = 3 against Pressed = 2, so nothing is
  // selected.
  const int32_t Pressed = PressedTab;
  const int32_t V = IndexOfTabAt(X, Y);
  if (PressedTab != -1 && V != PressedTab) {
    PressedTab = -1;
    FTabs->Changed(Pressed, tcPressed);
  }
  if (V != -1) {
    TkcTab* T = FTabs->GetVisibleTab(V);
    if (!T->RealEnabled()) return;
    TkcPCPainterClass C = TabPainterClass();
    if (C->ActsAsButtons() && V == Pressed && !IsDesigning()) {
      PressedTab = -1;
      FTabs->Changed(V, tcPressed);
      if (FMultiSelect && C->AllowsMultiSelection() && Shift.Contains(ssCtrl)) {
        if (V == MainTab)
          SetTabIndex(-1);
        else
          T->SetSelected(!T->GetSelected());
      } else {
        SetTabIndex(T->GetIndex());
      }
      if (!Watch.Alive()) return;
    }
  }
  UpdateHotTrack(Shift);
}

bool TkcCustomTabControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (TkcControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (FMultiLine || FirstTab == -1 || RowCount == 0 || !FPainter) return false;
  const TPoint P = ScreenToClient(MousePos);
  const TRect R = FTabs->GetVisibleTab(FirstTab)->GetFullRect();
  // Only the position across the row counts, so the wheel also works beside the last tab. The far
  // edge is exclusive: a row from 2 to 22 accepts 2 to 21. Wheel down scrolls forward by one.
  const int32_t Across = RowsVertical() ? P.x : P.y;
  const int32_t From = RowsVertical() ? R.left : R.top, To = RowsVertical() ? R.right : R.bottom;
  if (Across < From || Across >= To) return false;
  ScrollTabs(WheelDelta < 0 ? 1 : -1);
  return true;
}

void TkcCustomTabControl::MouseLeave(TControl* AControl) {
  TkcControl::MouseLeave(AControl);
  if (!FGoDialogShown) UpdateHotTrack(TShiftState());
}

// At design time the arrows and the tabs that are not current react to clicks; the go button and
// the current tab are left to the designer.
bool TkcCustomTabControl::DesignTimeHit(int32_t X, int32_t Y, TShiftState Shift) {
  if (!FPainter) return false;
  TkcPCNavigatorButton B;
  if (FPainter->GetNavigatorButtonAt(X, Y, B) && NavigatorButtons.Contains(B)) return B != nbGoDialog;
  const int32_t V = IndexOfTabAt(X, Y);
  return V != -1 && V != MainTab;
}

// ----- keys -------------------------------------------------------------------------------

bool TkcCustomTabControl::HandleKey(uint16_t& Key, TShiftState Shift) {
  const int32_t N = FVisibleTabs->Count();
  if (N == 0 || !FPainter || Shift == TShiftState{ssAlt} || Shift == TShiftState{ssShift, ssAlt}) return false;
  bool Cyclic = false, HaveStart = false;
  int32_t D = 0, S = 0;
  const bool Rev = ReversedOrder();
  switch (Key) {
    case VK_TAB:
      if (!Shift.Contains(ssCtrl)) return false;
      Cyclic = true;
      D = Shift.Contains(ssShift) ? -1 : 1;
      break;
    case VK_LEFT:
    case VK_UP: D = -1; break;
    case VK_RIGHT:
    case VK_DOWN: D = 1; break;
    case VK_HOME:
      HaveStart = true;
      S = Rev ? N - 1 : 0;
      D = Rev ? -1 : 1;
      break;
    case VK_END:
      HaveStart = true;
      S = Rev ? 0 : N - 1;
      D = Rev ? 1 : -1;
      break;
    case VK_RETURN:
    case VK_SPACE:
      if (MarkedTab == -1) return false;
      SetTabIndex(FTabs->GetVisibleTab(MarkedTab)->GetIndex());
      return true;
    default: return false;
  }
  if (!HaveStart) {
    if (Rev) D = -D;
    if (MarkedTab != -1)
      S = MarkedTab + D;
    else if (MainTab != -1)
      S = MainTab + D;
    else
      S = D > 0 ? 0 : N - 1;
    // Arrow keys stop at the ends, whereas Ctrl+Tab wraps: with N = 4, S = 4 becomes 0 and S = -1
    // becomes 3.
    if (S < 0 || S >= N) {
      if (!Cyclic) return true;
      S = (S + N) % N;
    }
  }
  // Disabled tabs are skipped in direction D. With tab 1 current and tab 2 disabled, Right starts
  // at 2 and finds 3. A cyclic search ends when it is back at its start, so it terminates even if
  // all tabs are disabled.
  int32_t Found = -1, I = S;
  while (true) {
    if (FTabs->GetVisibleTab(I)->RealEnabled()) {
      Found = I;
      break;
    }
    I += D;
    if (I < 0 || I >= N) {
      if (!Cyclic) break;
      I = (I + N) % N;
    }
    if (I == S) break;
  }
  if (Found == -1) return true;
  // In button-like styles the arrows, Home and End only move the mark, and Enter or Space then
  // selects it. Ctrl+Tab selects directly in all styles.
  if (TabPainterClass()->ActsAsButtons() && Key != VK_TAB)
    FTabs->SetMarkedTab(Found);
  else if (Found != MainTab)
    SetTabIndex(FTabs->GetVisibleTab(Found)->GetIndex());
  return true;
}

void TkcCustomTabControl::KeyDown(uint16_t& Key, TShiftState Shift) {
  TkcControl::KeyDown(Key, Shift);
  // The inherited handler runs first and may set Key to 0 to claim it. Zeroing Key here reports in
  // turn that the tabs used it.
  if (Key != 0 && HandleKey(Key, Shift)) Key = 0;
}

// The first visible, enabled tab with a matching letter wins, ignoring case, so a later duplicate
// is not reached. Focus moves here even if that tab is already current.
bool TkcCustomTabControl::IsAccelerator(char C) {
  if (!CanFocus()) return false;
  const char Up = AnsiUpperChar(C);
  for (int32_t I = 0; I < FTabs->GetCount(); ++I) {
    TkcTab* T = FTabs->GetTab(I);
    const char A = TabAccelerator(T->GetCaption());
    if (A != 0 && AnsiUpperChar(A) == Up && T->GetVisible() && T->RealEnabled()) {
      SetTabIndex(I);
      if (CanFocus()) SetFocus();
      return true;
    }
  }
  return false;
}

// ----- messages and painting ----------------------------------------------------------------

void TkcCustomTabControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGKEY: {
      const HWND Focus = GetFocus();
      // Dialog keys are taken only while the focus is in this control or one of its children,
      // which lets Ctrl+Tab switch pages from inside a page.
      if (HandleAllocated() && Focus && (Focus == GetHandle() || IsChild(GetHandle(), Focus))) {
        uint16_t Key = static_cast<uint16_t>(Message.WParam);
        if (HandleKey(Key, KeyboardStateToShiftState())) {
          Message.Result = 1;
          return;
        }
      }
      break;
    }
    case CM_DIALOGCHAR:
      if (IsAccelerator(static_cast<char>(Message.WParam))) {
        Message.Result = 1;
        return;
      }
      break;
    case CM_ENABLEDCHANGED:
    case CM_PARENTCOLORCHANGED:
      TkcControl::Dispatch(Message);
      Invalidate();
      return;
    default: break;
  }
  TkcControl::Dispatch(Message);
}

void TkcCustomTabControl::FocusChanged() {
  TkcControl::FocusChanged();
  if (MainTab != -1 && MainTab < FVisibleTabs->Count() && FTabs->GetVisibleTab(MainTab)->IsShown())
    FTabs->Changed(MainTab, tcFocus);
}

void TkcCustomTabControl::FontChanged() {
  TkcControl::FontChanged();
  if (GetCanvas()) {
    GetCanvas()->SetFont(GetFont());
    GetCanvas()->GetFont()->SetColor(GetFont()->GetColor());
  }
  RequestLayout();
}

void TkcCustomTabControl::BoundsChanged(bool Resized) {
  TkcControl::BoundsChanged(Resized);
  if (Resized) RequestLayout();
}

// Each element paints once and excludes itself; a resize does not repaint the whole window.
void TkcCustomTabControl::CreateParams(TCreateParams& Params) {
  TkcControl::CreateParams(Params);
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TkcCustomTabControl::CreateWindowDone() {
  TkcControl::CreateWindowDone();
  // The window can be created more than once, so an existing dialog is kept. None is made at
  // design time, and OpenGoDialog then does nothing.
  if (!IsDesigning() && !FGoDialog) {
    FGoDialog = new TkcPCGoDialog(this);
    FGoDialog->SetSorted(FOptions.Contains(pcoSort));
  }
  RequestLayout();
  Realign();
}

void TkcCustomTabControl::PaintContent() {
  if (!FPainter) return;
  GetCanvas()->SetFont(GetFont());
  TkcCanvas* C = GetCanvasWrapper();
  const int32_t Saved = C->SaveState();
  FPainter->Paint();
  C->RestoreState(Saved);
}

TRect TkcCustomTabControl::TabClientRect() const {
  // During loading the result is the rectangle passed to ReadClientRect, or the full bounds if
  // there was none. Afterwards the painter reduces the bounds, and a control too small for its
  // tabs yields an empty rectangle, not an inverted one: left 4 and right 1 becomes right 4.
  if (IsLoading()) return FClientRectRead ? FStoredClientRect : TRect{0, 0, GetWidth(), GetHeight()};
  TRect R{0, 0, GetWidth(), GetHeight()};
  if (FPainter) FPainter->GetClientRect(R);
  if (R.right < R.left) R.right = R.left;
  if (R.bottom < R.top) R.bottom = R.top;
  return R;
}

void TkcCustomTabControl::ReadClientRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  FStoredClientRect = TRect{Left, Top, Right, Bottom};
  FClientRectRead = true;
}

void TkcCustomTabControl::AdjustClientRect(TRect& Rect) { Rect = TabClientRect(); }

// The incoming rectangle is replaced, so children are aligned within the page area and not over
// the tabs.
void TkcCustomTabControl::AlignControls(TControl* AControl, TRect& Rect) {
  Rect = TabClientRect();
  TkcControl::AlignControls(AControl, Rect);
}

// ----- the go dialog ------------------------------------------------------------------------

void TkcCustomTabControl::OpenGoDialog() {
  if (!FGoDialog) return;
  // While this flag is set, hot tracking, MouseMove and MouseUp handling pause. ChosenTab starts
  // as the current tab, so closing without another choice makes the final SetTabIndex do nothing.
  FGoDialogShown = true;
  FGoDialog->ChosenTab = MainTab;
  FGoDialog->FillList();
  FGoDialog->OnPopupClosed = TNotifyEvent(this, &TkcCustomTabControl::GoDialogClosed);
  FGoDialog->PopupDialog();
}

void TkcCustomTabControl::GoDialogClosed(TObject*) {
  FGoDialogShown = false;
  const int32_t Chosen = FGoDialog->ChosenTab;
  // The handler is removed before the popup is closed, so the close cannot call this method again.
  FGoDialog->OnPopupClosed = nullptr;
  if (FGoDialog->IsOpen()) FGoDialog->ClosePopupWindow(false);
  FPressedNavigatorButton = TkcPCNavigatorButtons();
  if (FNavigatorButtonStates[nbGoDialog] == nbsPressed) SetNavigatorButtonState(nbGoDialog, nbsNormal);
  // The choice is a visible index and is checked again, since tabs may have been removed or
  // disabled while the list was open.
  if (Chosen != -1 && Chosen < FVisibleTabs->Count() && FTabs->GetVisibleTab(Chosen)->RealEnabled())
    SetTabIndex(FTabs->GetVisibleTab(Chosen)->GetIndex());
  UpdateHotTrack(KeyboardStateToShiftState());
}

void TkcCustomTabControl::ImagesChanged() { RequestLayout(); }

// Visibility and auto-hide bookkeeping, the stored dock position, activation, closing and
// maximizing of the dock controls.
#include "classlib/Scopes.h"
#include "docking/kdDockControl.h"

namespace {
// The visibility lock of a control for a scope.
class TVisibilityLock {
 public:
  // A count and not a flag, so locks on the same control can nest. While it is above zero,
  // CM_VISIBLECHANGED leaves the visibility rules out and UpdateAutoHideState returns at once.
  explicit TVisibilityLock(TkdCustomDockControl* C) : FC(C) { ++FC->VisibilityLockRef(); }
  // Writes to the control, which therefore must not be destroyed inside the scope.
  ~TVisibilityLock() { --FC->VisibilityLockRef(); }

 private:
  TkdCustomDockControl* FC;
};
}  // namespace

// Switching on is silently refused when CanAutoHide says no; switching off is not checked. The
// field is set before AutoHideChanged, which branches on the new value.
void TkdCustomDockControl::SetAutoHide(bool Value) {
  if (FAutoHide == Value) return;
  if (Value && !CanAutoHide()) return;
  FAutoHide = Value;
  AutoHideChanged();
}

void TkdCustomDockControl::AutoHideChanged() {
  TkdDockSite* Site = GetDockSite();
  // While loading, or without a dock site, only the flag is kept: no event is raised and nothing
  // is registered.
  if (IsLoading() || !Site) return;
  TUpdateScope Lock(kdDockingController());
  if (OnAutoHideChanging) OnAutoHideChanging(this);
  Site->RecalculateNC();
  {
    TkdCustomDockControl* Parent = FParentDockControl;
    // The parent is kept in a local so that BeginUpdate and EndUpdate reach the same object, even
    // if registering changes the control's parent in between. The scope exit balances them on an
    // exception too.
    if (Parent) Parent->BeginUpdate();
    TScopeExit End([Parent] {
      if (Parent) Parent->EndUpdate();
    });
    if (FAutoHide) {
      Site->RegisterAutoHideDockControl(this, ChooseAutoHidePosition());
      // A control that goes to the hide bar gives up the activation; one that comes back is
      // activated below.
      kdDockingController()->SetActiveDockControl(nullptr);
    } else {
      Site->UnregisterAutoHideDockControl(this);
      Activate();
    }
    UpdateResizeZones();
    UpdateDockZones();
  }
  AfterAutoHideChanged();
}

void TkdCustomDockControl::AfterAutoHideChanged() {
  TUpdateScope Lock(kdDockingController());
  // A control just sent to the hide bar is shown from there at once, unless the option asks for it
  // to disappear straight away.
  if (FAutoHide && !Options().Contains(doImmediatelyHideOnAutoHide))
    if (TkdDockSite* Site = GetDockSite()) Site->ShowImmediately(this);
  if (!GetVisible()) UpdateVisibility();
  if (OnAutoHideChanged) OnAutoHideChanged(this);
}

// The first host found is asked: the auto-size site, then the side container, the tab container,
// and last the control itself. The event comes at the end and can replace the answer.
TkdAutoHidePosition TkdCustomDockControl::ChooseAutoHidePosition() {
  TkdCustomDockControl* Host = GetAutoSizeDockSite();
  if (!Host) Host = GetSideContainer();
  if (!Host) Host = GetTabContainer();
  if (!Host) Host = this;
  TkdAutoHidePosition P = Host->GetAutoHidePositionFor(this);
  if (OnGetAutoHidePosition) OnGetAutoHidePosition(this, P);
  return P;
}

TkdAutoHidePosition TkdCustomDockControl::GetAutoHidePositionFor(TkdCustomDockControl* AControl) {
  if (TkdDockSite* S = GetAutoSizeDockSite()) return S->GetAutoHidePositionFor(AControl);
  // A control docked at a side hides at that side. Other dock types, such as that of a tab page,
  // are decided from the window positions below.
  switch (AControl->GetDockType()) {
    case dtLeft: return ahpLeft;
    case dtTop: return ahpTop;
    case dtRight: return ahpRight;
    case dtBottom: return ahpBottom;
    default: break;
  }
  TkdDockSite* Root = GetDockSite();
  // Without both windows there is nothing to measure, so the left side is the fixed answer.
  if (!AControl->HandleAllocated() || !Root || !Root->HandleAllocated()) return ahpLeft;
  RECT R, S;
  GetWindowRect(AControl->GetHandle(), &R);
  GetWindowRect(Root->GetHandle(), &S);
  // The nearer side of the site, across the control's longer side.
  if (AControl->GetHeight() >= AControl->GetWidth()) return S.right - R.right < R.left - S.left ? ahpRight : ahpLeft;
  // In a site from y = 0 to 600, a wide control from 400 to 590 has 10 pixels below it and 400
  // above, so it goes to the bottom. Equal distances give the top here and the left above, since
  // the comparisons are strict.
  return S.bottom - R.bottom < R.top - S.top ? ahpBottom : ahpTop;
}

void TkdCustomDockControl::DoAutoHide() {
  // The check guards this toggling command only; SetAutoHide can still be called directly for such
  // a control.
  if (ComponentState().Contains(csAncestor)) throw EkdDockingError(kd::sAncestorFormOperation);
  SetAutoHide(!FAutoHide);
}

// ---------------------------------------------------------------------------------------
// The stored dock position

void TkdCustomDockControl::StoreDockPosition(TkdDockPosition& P) {
  P.DockIndex = GetDockIndex();
  P.Parent = FParentDockControl;
  if (auto* C = dynamic_cast<TkdContainerDockSite*>(FParentDockControl)) {
    const int32_t I = P.DockIndex;
    // Of three children with this one at index 1, child 2 is stored as the sibling after and child
    // 0 as the one before. At either end the absent neighbour is stored as null.
    P.SiblingAfter = I + 1 < C->GetChildCount() ? C->GetChild(I + 1) : nullptr;
    P.SiblingBefore = I > 0 ? C->GetChild(I - 1) : nullptr;
    // Reduced to one of the container's two ends: whatever is not the tail type is stored as the
    // head type.
    P.DockType = FDockType == C->TailDockType() ? C->TailDockType() : C->HeadDockType();
  } else {
    P.SiblingAfter = P.SiblingBefore = nullptr;
    P.DockType = FDockType;
  }
  P.OriginalHeight = FOriginalHeight;
  P.OriginalWidth = FOriginalWidth;
  // The record holds plain pointers, so this control asks to be told when one of these components
  // is destroyed.
  for (TComponent* Ref : {static_cast<TComponent*>(P.Parent), static_cast<TComponent*>(P.SiblingAfter),
                          static_cast<TComponent*>(P.SiblingBefore)})
    if (Ref) Ref->FreeNotification(this);
  if (OnStoreDockPosition) OnStoreDockPosition(this, P);
}

namespace {
// The ends of a side container's axis: a member placed after a neighbour docks at the tail
// side of it, one placed before it at the head side.
TkdDockingType TailSideOf(TkdDockingType T) { return T == dtLeft ? dtRight : T == dtTop ? dtBottom : T; }
// Types already at the head side, and those that are no side at all, pass through unchanged:
// dtRight becomes dtLeft, dtLeft stays.
TkdDockingType HeadSideOf(TkdDockingType T) { return T == dtRight ? dtLeft : T == dtBottom ? dtTop : T; }
}  // namespace

// Tries the former parent, then the neighbour before, then the one after, and takes the first
// whose host is in a suitable state and accepts the control. The control itself is not altered
// until such a target is found; with none the call does nothing more.
void TkdCustomDockControl::RestoreDockPosition(TkdDockPosition& P) {
  if (OnRestoreDockPosition) OnRestoreDockPosition(this, P);
  TkdCustomDockControl* Target = nullptr;
  TkdDockingType Type = P.DockType;
  int32_t Index = P.DockIndex;
  for (TkdCustomDockControl* C : {P.Parent, P.SiblingBefore, P.SiblingAfter}) {
    if (!C || C->IsDestroying()) continue;
    TkdCustomDockControl* Host = C;
    TkdDockingType T = P.DockType;
    int32_t I = P.DockIndex;
    if (C != P.Parent) {
      // The former parent is gone (its container dissolved, perhaps built again since):
      // the stored index counted in a container that no longer exists, so the neighbour
      // is the landmark. The control goes right after the one that stood before it, or
      // right before the one that stood after it: in the neighbour's container when that
      // runs the same way, else in a new container of the two.
      const bool After = C == P.SiblingBefore;
      T = After ? TailSideOf(P.DockType) : HeadSideOf(P.DockType);
      I = -1;
      if (auto* Cont = dynamic_cast<TkdContainerDockSite*>(C->ParentDockControl()); Cont && Cont->CanContainerDock(T)) {
        Host = Cont;
        // With the neighbour at index 2, a control that stood after it goes in at 3, and one that
        // stood before it takes 2 itself.
        I = C->GetDockIndex() + (After ? 1 : 0);
        T = Cont->HeadDockType();
      }
    }
    const int32_t State = Host->GetDockState();
    if ((State == 3 || State == 4) && Host->CanDockHost(this, T)) {
      Target = Host;
      Type = T;
      Index = I;
      break;
    }
  }
  if (!Target) return;
  FOriginalHeight = P.OriginalHeight;
  FOriginalWidth = P.OriginalWidth;
  POINT Cur;
  GetCursorPos(&Cur);
  if (OnStartDocking) OnStartDocking(this, Cur.x, Cur.y);
  // The record is used up: what DockTo needs is already in the locals, and a second restore from
  // the same record finds no target.
  P.Parent = P.SiblingAfter = P.SiblingBefore = nullptr;
  DockTo(Target, Type, Index);
  if (OnEndDocking) OnEndDocking(this, nullptr, Cur.x, Cur.y);
}

// ---------------------------------------------------------------------------------------
// Activation, closing, maximizing

void TkdCustomDockControl::Activate() { kdDockingController()->SetActiveDockControl(this); }

// Activating a page also makes it the active child of its tab container; deactivating leaves the
// page in front. Both frames are repainted, because the caption is drawn by the active state.
void TkdCustomDockControl::DoActiveChanged(bool Active) {
  if (TkdTabContainerDockSite* T = GetTabContainer()) {
    if (Active) T->SetActiveChild(this);
    T->InvalidateNC(false);
  }
  InvalidateNC(false);
  if (OnActivate) OnActivate(this, Active);
}

bool TkdCustomDockControl::IsActive() const { return kdDockingController()->ActiveDockControl() == this; }

// The query can refuse before anything has changed. With both options set, freeing wins over
// undocking; with neither, the control is only hidden and can be shown again.
void TkdCustomDockControl::DoClose() {
  bool CanClose = true;
  if (OnCloseQuery) OnCloseQuery(this, CanClose);
  if (!CanClose) return;
  if (IsActive()) kdDockingController()->SetActiveDockControl(nullptr);
  if (OnClose) OnClose(this);
  const TkdDockingOptions O = Options();
  if (O.Contains(doFreeOnClose))
    DestroyDeferred();
  else if (O.Contains(doUndockOnClose))
    UnDock();
  else
    SetVisible(false);
}

void TkdCustomDockControl::DoMaximize() {
  TkdSideContainerDockSite* S = GetSideContainer();
  if (!S) return;
  TkdCustomDockControl* Item = GetSideContainerItem();
  // A toggle: null as active child ends the maximized state when this item already holds it.
  S->SetActiveChild(S->GetActiveChild() == Item ? nullptr : Item);
}

// ---------------------------------------------------------------------------------------
// Visibility

void TkdCustomDockControl::VisibleChanging() {
  if (OnVisibleChanging) OnVisibleChanging(this);
  inherited::VisibleChanging();
}

void TkdCustomDockControl::UpdateVisibility() {
  TUpdateScope Lock(kdDockingController());
  // Visibility changes made to this control by the steps below do not start the same rules again.
  TVisibilityLock V(this);
  UpdateAutoHideHostState();
  UpdateParentVisibility();
  UpdateLayoutSiteVisibility();
}

void TkdCustomDockControl::UpdateAutoHideHostState() {
  TkdDockSite* Site = GetDockSite();
  TkdCustomDockControl* Host = GetAutoHideHostSite();
  if (Site && Host && Host != this) Site->RecalculateNC();
}

void TkdCustomDockControl::UpdateParentVisibility() {
  TkdCustomDockControl* P = FParentDockControl;
  if (!P) return;
  RecalculateNC();
  // An auto-hidden control causes no frame or layout work in its parent, but the parent is still
  // told of the change.
  if (!FAutoHide) P->RecalculateNC();
  P->ChildVisibilityChanged(this);
  if (!FAutoHide) P->UpdateLayout();
}

void TkdCustomDockControl::UpdateLayoutSiteVisibility() {
  TkdLayoutDockSite* L = GetLayoutDockSite();
  if (!L) return;
  TVisibilityLock V(L);
  // The layout site is shown for a visible docked control or for any child it still has, and
  // hidden only when neither the control nor a child is left. For a visible but auto-hidden
  // control over an empty site neither branch applies and the site stays as it is.
  if ((GetVisible() && !FAutoHide) || L->GetChildCount() > 0)
    L->SetVisible(true);
  else if (!GetVisible() && L->GetChildCount() == 0)
    L->SetVisible(false);
}

void TkdCustomDockControl::UpdateAutoHideState() {
  // Stops the calls below from coming back here through the visibility message they cause.
  if (FVisibilityLock > 0) return;
  TVisibilityLock V(this);
  TkdDockSite* Site = GetDockSite();
  if (!Site) return;
  if (GetVisible() && !FAutoHide && FWasAutoHide) {
    // Hidden while auto-hidden: shown again, it returns to its hide bar.
    FWasAutoHide = false;
    SetAutoHide(true);
    Site->ShowImmediately(this);
  } else if (FAutoHide && GetVisible()) {
    Site->SlideTo(this);
  } else if (FAutoHide && !GetVisible()) {
    // Hiding an auto-hidden control takes it off the hide bar first. FWasAutoHide then remembers
    // the state, so that the first branch puts it back when it is next shown.
    TUpdateScope Lock(kdDockingController());
    Site->RecalculateNC();
    SetAutoHide(false);
    FWasAutoHide = true;
    SetVisible(false);
  }
}

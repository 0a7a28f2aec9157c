// Visibility and auto-hide bookkeeping, the stored dock position, activation, closing and
// maximizing of the dock controls.
#include "docking/kdDockControl.h"

void TkdCustomDockControl::SetAutoHide(bool Value) {
  if (FAutoHide == Value) return;
  if (Value && !CanAutoHide()) return;
  FAutoHide = Value;
  AutoHideChanged();
}
void TkdCustomDockControl::AutoHideChanged() {}
TkdAutoHidePosition TkdCustomDockControl::GetAutoHidePositionFor(TkdCustomDockControl* AControl) { return ahpLeft; }
void TkdCustomDockControl::DoAutoHide() {}
void TkdCustomDockControl::StoreDockPosition(TkdDockPosition& APosition) {}
void TkdCustomDockControl::RestoreDockPosition(TkdDockPosition& APosition) {}
void TkdCustomDockControl::Activate() { kdDockingController()->SetActiveDockControl(this); }
void TkdCustomDockControl::DoActiveChanged(bool Active) {
  if (OnActivate) OnActivate(this, Active);
}
bool TkdCustomDockControl::IsActive() const { return kdDockingController()->ActiveDockControl() == this; }
void TkdCustomDockControl::DoClose() {}
void TkdCustomDockControl::DoMaximize() {}
void TkdCustomDockControl::UpdateAutoHideState() {}
void TkdCustomDockControl::UpdateAutoHideHostState() {}
void TkdCustomDockControl::UpdateLayoutSiteVisibility() {}
void TkdCustomDockControl::UpdateParentVisibility() {}
void TkdCustomDockControl::UpdateVisibility() {}
void TkdCustomDockControl::VisibleChanging() { inherited::VisibleChanging(); }

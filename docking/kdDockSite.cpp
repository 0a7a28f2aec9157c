// The root dock site on a form edge, its hide bars and the sliding container of the
// auto-hidden control.
#include "docking/kdDockControl.h"

KLV_CLASS_IMPL(TkdDockSiteHideBar)
KLV_CLASS_IMPL(TkdDockSiteLeftHideBar)
KLV_CLASS_IMPL(TkdDockSiteTopHideBar)
KLV_CLASS_IMPL(TkdDockSiteRightHideBar)
KLV_CLASS_IMPL(TkdDockSiteBottomHideBar)
KLV_CLASS_IMPL(TkdDockSiteAutoHideContainer)
KLV_CLASS_IMPL(TkdDockSite)

TkdDockSiteAutoHideContainer::TkdDockSiteAutoHideContainer(TComponent* AOwner) : TCustomControl(AOwner) {}

TkdDockSite::TkdDockSite(TComponent* AOwner) : TkdCustomDockSite(AOwner) {
  FHideBars[0] = std::make_unique<TkdDockSiteLeftHideBar>(this);
  FHideBars[1] = std::make_unique<TkdDockSiteTopHideBar>(this);
  FHideBars[2] = std::make_unique<TkdDockSiteRightHideBar>(this);
  FHideBars[3] = std::make_unique<TkdDockSiteBottomHideBar>(this);
}
TkdDockSite::~TkdDockSite() = default;
void TkdDockSite::SetAutoSize(bool Value) { FAutoSize = Value; }
void TkdDockSite::SetParent(TWinControl* AParent) { TkdCustomDockControl::SetParent(AParent); }
void TkdDockSite::RegisterAutoHideDockControl(TkdCustomDockControl* AControl, TkdAutoHidePosition APosition) {}
void TkdDockSite::UnregisterAutoHideDockControl(TkdCustomDockControl* AControl) {}

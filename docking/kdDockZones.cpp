// Docking and resizing zones.
#include "docking/kdDockZones.h"

KLV_CLASS_IMPL(TkdZone)
KLV_CLASS_IMPL(TkdLeftZone)
KLV_CLASS_IMPL(TkdRightZone)
KLV_CLASS_IMPL(TkdTopZone)
KLV_CLASS_IMPL(TkdBottomZone)
KLV_CLASS_IMPL(TkdAutoHideLeftZone)
KLV_CLASS_IMPL(TkdAutoHideRightZone)
KLV_CLASS_IMPL(TkdAutoHideTopZone)
KLV_CLASS_IMPL(TkdAutoHideBottomZone)
KLV_CLASS_IMPL(TkdAutoSizeLeftZone)
KLV_CLASS_IMPL(TkdAutoSizeRightZone)
KLV_CLASS_IMPL(TkdAutoSizeTopZone)
KLV_CLASS_IMPL(TkdAutoSizeBottomZone)
KLV_CLASS_IMPL(TkdHorizContainerZone)
KLV_CLASS_IMPL(TkdVertContainerZone)
KLV_CLASS_IMPL(TkdClientZone)
KLV_CLASS_IMPL(TkdInvisibleClientZone)
KLV_CLASS_IMPL(TkdFloatZone)
KLV_CLASS_IMPL(TkdAutoSizeClientZone)
KLV_CLASS_IMPL(TkdInvisibleAutoSizeClientZone)
KLV_CLASS_IMPL(TkdTabContainerZone)
KLV_CLASS_IMPL(TkdTabContainerCaptionZone)
KLV_CLASS_IMPL(TkdTabContainerTabZone)
KLV_CLASS_IMPL(TkdDockPanelClientZone)
KLV_CLASS_IMPL(TkdDockPanelCaptionClientZone)

TkdZone::TkdZone(TkdCustomDockControl* AOwner, int32_t AWidth) : FOwner(AOwner), FWidth(AWidth) {
  if (!AOwner) throw EkdDockingError(kd::sZoneWithoutOwner);
}
int32_t TkdZone::SelectionFrameWidth() const { return FOwner->SelectionFrameWidth(); }
bool TkdZone::CanDock(TkdCustomDockControl* AControl) { return FOwner->CanDockHost(AControl, DockType()); }
void TkdZone::GetDockingSelection(TkdCustomDockControl* AControl, TRect& ARect) { ARect = Rectangle(); }
bool TkdZone::IsZonePoint(const TPoint& ScreenPoint) { return false; }
void TkdZone::DoDock(TkdCustomDockControl* AControl) { AControl->DockTo(FOwner, DockType(), DockIndex()); }

void kdCreateEdgeDockZones(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl, int32_t AWidth) {}
void kdCreateEdgeResizeZones(TkdCustomDockControl* AHost, TkdCustomDockControl* AControl) {}

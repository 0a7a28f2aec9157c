// The dock panel.
#include "docking/kdDockPanel.h"

KLV_CLASS_IMPL(TkdDockPanel)

TkdDockPanel::TkdDockPanel(TComponent* AOwner) : TkdCustomDockControl(AOwner) {
  SetDoubleBuffered(true);
  SetBounds(0, 0, 185, 140);
}
void TkdDockPanel::SetShowSingleTab(bool Value) { FShowSingleTab = Value; }
void TkdDockPanel::SetTabPosition(TkdTabContainerTabsPosition Value) { FTabPosition = Value; }
TkdTabContainerTabsPosition TkdDockPanel::GetEffectiveTabPosition() const { return FTabPosition; }
bool TkdDockPanel::IsSingleTabPoint(const TPoint& P) const { return false; }
void TkdDockPanel::CalculateSingleTab(TRect& R) {}
bool TkdDockPanel::HasTabs() const { return false; }
bool TkdDockPanel::HasBorder() const { return true; }
bool TkdDockPanel::HasCaption() const { return FShowCaption; }
bool TkdDockPanel::CanAutoHide() const { return false; }
bool TkdDockPanel::CanMaximize() const { return false; }
bool TkdDockPanel::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  return inherited::CanDockHost(AControl, AType);
}
void TkdDockPanel::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {}
void TkdDockPanel::CreateTabContainerLayout(TkdCustomDockControl* AControl, int32_t AIndex) {
  inherited::CreateTabContainerLayout(AControl, AIndex);
}
void TkdDockPanel::CalculateNC(TRect& ARect) { inherited::CalculateNC(ARect); }
void TkdDockPanel::NCPaint(TCanvas* ACanvas) { inherited::NCPaint(ACanvas); }
void TkdDockPanel::SetParent(TWinControl* AParent) { inherited::SetParent(AParent); }
void TkdDockPanel::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {}
void TkdDockPanel::SingleTabMouseDown(const TPoint& P) {}
void TkdDockPanel::SingleTabMouseUp(const TPoint& P) {}
void TkdDockPanel::SingleTabMouseMove(const TPoint& P) {}

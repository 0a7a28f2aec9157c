// The tab container.
#include "docking/kdDockControl.h"

KLV_CLASS_IMPL(TkdTabContainerDockSite)

TkdTabContainerDockSite::TkdTabContainerDockSite(TComponent* AOwner) : TkdContainerDockSite(AOwner) {}
TkdTabContainerDockSite::~TkdTabContainerDockSite() = default;
void TkdTabContainerDockSite::Assign(TPersistent* Source) { inherited::Assign(Source); }
void TkdTabContainerDockSite::SetTabsPosition(TkdTabContainerTabsPosition Value) { FTabsPosition = Value; }
void TkdTabContainerDockSite::SetTabsScroll(bool Value) { FTabsScroll = Value; }
int32_t TkdTabContainerDockSite::GetTabAtPos(const TPoint& P) { return -1; }
TRect TkdTabContainerDockSite::GetTabRect(int32_t Index) const { return TRect{0, 0, 0, 0}; }
int32_t TkdTabContainerDockSite::GetLastVisibleTabIndex() { return FFirstTabIndex; }
void TkdTabContainerDockSite::MakeActiveTabVisible() {}
void TkdTabContainerDockSite::ScrollBack() {}
void TkdTabContainerDockSite::ScrollForward() {}
void TkdTabContainerDockSite::CalculateTabs(TRect& R) {}
void TkdTabContainerDockSite::PaintTabs(TCanvas* ACanvas) {}
bool TkdTabContainerDockSite::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  return inherited::CanDockHost(AControl, AType);
}
void TkdTabContainerDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {}
void TkdTabContainerDockSite::DestroyLayout(TkdCustomDockControl* AControl) {}
void TkdTabContainerDockSite::IncludeToDock(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex) {
  inherited::IncludeToDock(AParent, AType, AIndex);
}
bool TkdTabContainerDockSite::CanAbsorbSideContainer(TkdCustomDockControl* AContainer) const { return false; }
bool TkdTabContainerDockSite::CanAbsorbTabContainer(TkdCustomDockControl* AContainer) const { return true; }
void TkdTabContainerDockSite::ValidateActiveChild(int32_t AIndex) {}
void TkdTabContainerDockSite::ActiveChildChanged() {}
void TkdTabContainerDockSite::UpdateLayout() { inherited::UpdateLayout(); }
void TkdTabContainerDockSite::ChildVisibilityChanged(TkdCustomDockControl* AChild) {}
void TkdTabContainerDockSite::UpdateCaption() {}
bool TkdTabContainerDockSite::HasBorder() const { return false; }
bool TkdTabContainerDockSite::HasCaption() const { return false; }
bool TkdTabContainerDockSite::HasTabs() const { return false; }
bool TkdTabContainerDockSite::IsCaptionActive() const { return false; }
bool TkdTabContainerDockSite::CanAutoHide() const { return false; }
bool TkdTabContainerDockSite::CanMaximize() const { return false; }
void TkdTabContainerDockSite::CalculateNC(TRect& ARect) { inherited::CalculateNC(ARect); }
void TkdTabContainerDockSite::NCPaint(TCanvas* ACanvas) { inherited::NCPaint(ACanvas); }
void TkdTabContainerDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm,
                                                      const std::string& Section, TkdCustomDockControl* AParent) {
  inherited::LoadLayoutFromCustomIni(Ini, AForm, Section, AParent);
}
void TkdTabContainerDockSite::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {
  inherited::SaveLayoutToCustomIni(Ini, Section);
}
void TkdTabContainerDockSite::TabsMouseDown(const TPoint& P) {}
void TkdTabContainerDockSite::TabsMouseUp(const TPoint& P) {}
void TkdTabContainerDockSite::TabsMouseMove(const TPoint& P) {}
void TkdTabContainerDockSite::TabsMouseLeave() {}
void TkdTabContainerDockSite::ScrollTimerTick() {}

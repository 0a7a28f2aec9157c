// The custom dock site, the layout site, the container base and the side containers.
#include "docking/kdDockControl.h"

KLV_CLASS_IMPL(TkdCustomDockSite)
KLV_CLASS_IMPL(TkdLayoutDockSite)
KLV_CLASS_IMPL(TkdContainerDockSite)
KLV_CLASS_IMPL(TkdSideContainerDockSite)
KLV_CLASS_IMPL(TkdHorizContainerDockSite)
KLV_CLASS_IMPL(TkdVertContainerDockSite)

TkdCustomDockSite::TkdCustomDockSite(TComponent* AOwner) : TkdCustomDockControl(AOwner) {}
void TkdCustomDockSite::ValidateInsertControl(TControl* AControl) {}

TkdLayoutDockSite::TkdLayoutDockSite(TComponent* AOwner) : TkdCustomDockSite(AOwner) {}
void TkdLayoutDockSite::BeforeDestruction() { inherited::BeforeDestruction(); }
TkdCustomDockControl* TkdLayoutDockSite::SiblingDockControl() const { return nullptr; }
bool TkdLayoutDockSite::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  return inherited::CanDockHost(AControl, AType);
}
void TkdLayoutDockSite::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {}
void TkdLayoutDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  inherited::CreateLayout(AControl, AType, AIndex);
}
void TkdLayoutDockSite::DestroyLayout(TkdCustomDockControl* AControl) { inherited::DestroyLayout(AControl); }
bool TkdLayoutDockSite::CanDestroy() const { return true; }
void TkdLayoutDockSite::SetParent(TWinControl* AParent) { inherited::SetParent(AParent); }

TkdContainerDockSite::TkdContainerDockSite(TComponent* AOwner) : TkdCustomDockSite(AOwner) {}
void TkdContainerDockSite::SetActiveChild(TkdCustomDockControl* AChild) {}
int32_t TkdContainerDockSite::GetActiveChildIndex() const { return -1; }
void TkdContainerDockSite::SetActiveChildIndex(int32_t Value) {}
void TkdContainerDockSite::Loaded() { inherited::Loaded(); }
void TkdContainerDockSite::SetParent(TWinControl* AParent) { inherited::SetParent(AParent); }
void TkdContainerDockSite::ActiveChildChanged() {}
bool TkdContainerDockSite::CanActivateChild(TkdCustomDockControl* AChild) const { return true; }
void TkdContainerDockSite::ValidateActiveChild(int32_t AIndex) {}
bool TkdContainerDockSite::CanContainerDock(TkdDockingType AType) const {
  return AType == HeadDockType() || AType == TailDockType();
}
TkdCustomDockControl* TkdContainerDockSite::GetFirstValidChild() const { return nullptr; }
TkdCustomDockControl* TkdContainerDockSite::GetLastValidChild() const { return nullptr; }
TkdCustomDockControl* TkdContainerDockSite::GetNextValidChild(int32_t AIndex) const { return nullptr; }
TkdCustomDockControl* TkdContainerDockSite::GetPrevValidChild(int32_t AIndex) const { return nullptr; }
int32_t TkdContainerDockSite::GetFirstValidChildIndex() const { return -1; }
int32_t TkdContainerDockSite::GetLastValidChildIndex() const { return -1; }
int32_t TkdContainerDockSite::GetNextValidChildIndex(int32_t AIndex) const { return -1; }
int32_t TkdContainerDockSite::GetPrevValidChildIndex(int32_t AIndex) const { return -1; }
void TkdContainerDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {}
void TkdContainerDockSite::DestroyLayout(TkdCustomDockControl* AControl) {}
void TkdContainerDockSite::ChildVisibilityChanged(TkdCustomDockControl* AChild) {}
void TkdContainerDockSite::UpdateLayout() { inherited::UpdateLayout(); }
void TkdContainerDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm,
                                                   const std::string& Section, TkdCustomDockControl* AParent) {
  inherited::LoadLayoutFromCustomIni(Ini, AForm, Section, AParent);
}
void TkdContainerDockSite::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {
  inherited::SaveLayoutToCustomIni(Ini, Section);
}

TkdSideContainerDockSite::TkdSideContainerDockSite(TComponent* AOwner) : TkdContainerDockSite(AOwner) {}
void TkdSideContainerDockSite::UpdateChildrenLayout(TkdCustomDockControl* AExcludeChild) {}
bool TkdSideContainerDockSite::CanResizeChild(TkdCustomDockControl* AMember, int32_t Delta) { return false; }
void TkdSideContainerDockSite::ResizeChild(TkdCustomDockControl* AMember, int32_t Delta) {}
void TkdSideContainerDockSite::BeginLayout() { ++FLayoutLock; }
void TkdSideContainerDockSite::EndLayout() { --FLayoutLock; }
void TkdSideContainerDockSite::ChildBoundsChanged(TkdCustomDockControl* AChild, int32_t AWidth, int32_t AHeight) {}
bool TkdSideContainerDockSite::CanContainerDock(TkdDockingType AType) const {
  return AType == HeadDockType() || AType == TailDockType();
}
bool TkdSideContainerDockSite::CanDockHost(TkdCustomDockControl* AControl, TkdDockingType AType) const {
  return inherited::CanDockHost(AControl, AType);
}
void TkdSideContainerDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {}
void TkdSideContainerDockSite::CreateDockZones(TkdCustomDockControl* AControl, int32_t AWidth) {}
void TkdSideContainerDockSite::CreateResizeZones(TkdCustomDockControl* AControl) {}
void TkdSideContainerDockSite::IncludeToDock(TkdCustomDockControl* AParent, TkdDockingType AType, int32_t AIndex) {
  inherited::IncludeToDock(AParent, AType, AIndex);
}
bool TkdSideContainerDockSite::CanAbsorbSideContainer(TkdCustomDockControl* AContainer) const { return false; }
bool TkdSideContainerDockSite::CanAbsorbTabContainer(TkdCustomDockControl* AContainer) const { return false; }
void TkdSideContainerDockSite::ActiveChildChanged() {}
void TkdSideContainerDockSite::UpdateLayout() { inherited::UpdateLayout(); }
bool TkdSideContainerDockSite::CanActivateChild(TkdCustomDockControl* AChild) const { return true; }
void TkdSideContainerDockSite::ValidateActiveChild(int32_t AIndex) {}
void TkdSideContainerDockSite::ChildVisibilityChanged(TkdCustomDockControl* AChild) {}
void TkdSideContainerDockSite::UpdateCaption() {}
bool TkdSideContainerDockSite::HasBorder() const { return false; }
bool TkdSideContainerDockSite::HasCaption() const { return false; }
bool TkdSideContainerDockSite::CanAutoHide() const { return false; }
bool TkdSideContainerDockSite::CanMaximize() const { return false; }
void TkdSideContainerDockSite::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}
void TkdSideContainerDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm,
                                                       const std::string& Section, TkdCustomDockControl* AParent) {
  inherited::LoadLayoutFromCustomIni(Ini, AForm, Section, AParent);
}

#define KD_SIDE(Class)                                                                  \
  Class::Class(TComponent* AOwner) : TkdSideContainerDockSite(AOwner) {}                \
  int32_t Class::GetContainerSize() const { return 0; }                                 \
  int32_t Class::GetMinSize(int32_t Index) { return 0; }                                \
  int32_t Class::GetOriginalSize(int32_t Index) const { return 0; }                     \
  int32_t Class::GetSize(int32_t Index) const { return 0; }                             \
  int32_t Class::GetPosition(int32_t Index) const { return 0; }                         \
  void Class::SetOriginalSize(int32_t Index, int32_t Value) {}                          \
  void Class::SetSize(int32_t Index, int32_t Value) {}                                  \
  void Class::SetPosition(int32_t Index, int32_t Value) {}
KD_SIDE(TkdHorizContainerDockSite)
KD_SIDE(TkdVertContainerDockSite)

// The floating window and the dock site inside it.
#include "docking/kdDockControl.h"

KLV_CLASS_IMPL(TkdFloatForm)
KLV_CLASS_IMPL(TkdFloatDockSite)

TkdFloatForm::TkdFloatForm(TComponent* AOwner) : TCustomForm(AOwner) {}

TkdFloatDockSite::TkdFloatDockSite(TComponent* AOwner) : TkdCustomDockSite(AOwner) {}
TkdFloatDockSite::~TkdFloatDockSite() = default;
void TkdFloatDockSite::CreateLayout(TkdCustomDockControl* AControl, TkdDockingType AType, int32_t AIndex) {
  AControl->IncludeToDock(this, dtClient, 0);
}
void TkdFloatDockSite::DestroyLayout(TkdCustomDockControl* AControl) {
  AControl->ExcludeFromDock();
  DestroyDeferred();
}
void TkdFloatDockSite::SetParent(TWinControl* AParent) { TkdCustomDockControl::SetParent(AParent); }
void TkdFloatDockSite::SetFloatFormPosition(int32_t X, int32_t Y) {}
void TkdFloatDockSite::SetFloatFormClientSize(int32_t W, int32_t H) {}
void TkdFloatDockSite::ShowFloatForm() {}
void TkdFloatDockSite::HideFloatForm() {}

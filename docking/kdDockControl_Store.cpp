// The dock layout store: the whole dock arrangement of a form as registry sections.
#include "docking/kdDockControl.h"

void TkdCustomDockControl::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm,
                                                   const std::string& Section, TkdCustomDockControl* AParent) {}
void TkdCustomDockControl::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {}
void TkdDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                                          TkdCustomDockControl* AParent) {}
void TkdDockSite::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {}
void TkdFloatDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                                               TkdCustomDockControl* AParent) {}
void TkdFloatDockSite::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {}
void TkdDockingController::LoadLayoutFromRegistry(const std::string& Path, TCustomForm* Form) {}
void TkdDockingController::SaveLayoutToRegistry(const std::string& Path, TCustomForm* Form) {}
void TkdDockingController::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* Form) {}
void TkdDockingController::SaveLayoutToCustomIni(TRegistryIniFile* Ini, TCustomForm* Form) {}
TkdCustomDockControl* TkdDockingController::LoadControlFromCustomIni(TRegistryIniFile* Ini, TCustomForm* Form,
                                                                     const std::string& Section,
                                                                     TkdCustomDockControl* Parent) {
  return nullptr;
}
void TkdDockingController::SaveControlToCustomIni(TRegistryIniFile* Ini, TkdCustomDockControl* Control) {}

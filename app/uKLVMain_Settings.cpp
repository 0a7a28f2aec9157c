// The application settings ("Application"), the address list ("ReplaceAddrsList") and the
// main window's placement ("MainForm").
#include "app/uKLVMain.h"

void TfmKLVMain::LoadApplicationSettings() {}
void TfmKLVMain::SaveApplicationSettings() {}
void TfmKLVMain::LoadReplaceAddrsList() {}
void TfmKLVMain::SaveReplaceAddrsList() {}
std::string TfmKLVMain::MapPathToURL(const std::string& Path) const { return Path; }
void TfmKLVMain::BindEditingAids(const std::string&) {}
void TfmKLVMain::ApplyEditorOptions(TfmEditor*) {}
void TfmKLVMain::LoadMainFormPlacement() {}
void TfmKLVMain::SaveMainFormPlacement() {}
void TfmKLVMain::kdParamsClick(TObject*) {}

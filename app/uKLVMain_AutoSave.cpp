// Auto-save copies of the changed documents and their recovery after a crash.
#include "app/uKLVMain.h"

void TfmKLVMain::tmAutoSaveTimer(TObject*) {}
void TfmKLVMain::AutoSaveDocuments() {}
void TfmKLVMain::DeleteAutoSaveFiles() {}
void TfmKLVMain::RestoreAfterCrash() {}
void TfmKLVMain::ShowRestoreNotice(const std::string&) {}

std::string AutoSaveFolder() { return DataFolder() + "/KLV_Save"; }
std::string AutoSaveName(const std::string&) { return {}; }
std::string DocumentNameFromAutoSave(const std::string&) { return {}; }

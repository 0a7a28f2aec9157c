// The recent files list and its menu.
#include "app/uKLVMain.h"

void TfmKLVMain::AddRecentFile(const std::string&) {}
void TfmKLVMain::AddOpenDocumentsToRecent() {}
void TfmKLVMain::LoadRecentFiles() {}
void TfmKLVMain::SaveRecentFiles() {}
void TfmKLVMain::kdRecentFilesClick(TObject*) {}
void TfmKLVMain::pmRecentFilesPopup(TObject*) {}
void TfmKLVMain::kdClearRecentFilesClick(TObject*) {}

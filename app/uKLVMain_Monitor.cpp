// The directory monitor's use by the main window: changes made outside to open documents.
#include "app/uKLVMain.h"

void TfmKLVMain::WatchDocumentDrive(const std::string&) {}
void TfmKLVMain::DirMonitorChange(TObject*, int32_t, const std::string&) {}
void TfmKLVMain::DeactivateDirMonitor() {}

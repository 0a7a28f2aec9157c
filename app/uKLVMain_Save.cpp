// Saving documents: save, ".bkp" backups, Save As, a copy, all, revert.
#include "app/uEditor.h"
#include "app/uKLVMain.h"

void TfmKLVMain::SaveDocument(TfmEditor*, bool) {}
void TfmKLVMain::SaveDocumentAs(TfmEditor*, bool) {}
void TfmKLVMain::kdSaveClick(TObject*) {}
void TfmKLVMain::kdSaveAsClick(TObject*) {}
void TfmKLVMain::kdSaveCopyClick(TObject*) {}
void TfmKLVMain::kdSaveAllClick(TObject*) {}
void TfmKLVMain::kdRevertClick(TObject*) {}
void TfmKLVMain::kdCancelSaveClick(TObject*) {}

// Working sets: the open documents with their selections, saved and loaded by name.
#include "app/uKLVMain.h"

bool TfmKLVMain::SaveWorkingSet(const std::string&, bool) { return false; }
void TfmKLVMain::LoadWorkingSet(const std::string&) {}
void TfmKLVMain::kdSaveWGClick(TObject*) {}
void TfmKLVMain::kdLoadWGClick(TObject*) {}

std::string WorkingSetsFolder() { return DataFolder() + "/WG"; }
void ListWorkingSets(TStrings*) {}
bool IsValidSetName(const std::string&) { return false; }

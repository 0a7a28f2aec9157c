// The main window's documents: opening in every mode, the open-documents list and the tabs
// kept in parallel, next and previous, close all, minimize all, dropped files.
#include "app/uEditor.h"
#include "app/uKLVMain.h"

TfmEditor* TfmKLVMain::OpenDocument(bool, const std::string&, int32_t, bool, const std::string&) { return nullptr; }
TfmEditor* TfmKLVMain::FindEditorByName(const std::string&) const { return nullptr; }
bool TfmKLVMain::IsInFilesList(const std::string&) const { return false; }
// A key counts as untitled when it holds neither kind of slash, so "page.php" is untitled while
// "site/a.html" and "C:\a.txt" are not. The disk is not consulted, and an empty key also gives
// true. WMCompareFiles relies on this to pass over a key that has no open window instead of
// opening it as a file.
bool TfmKLVMain::IsUntitled(const std::string& Key) {
  return Key.find('\\') == std::string::npos && Key.find('/') == std::string::npos;
}
void TfmKLVMain::ActivateEditor(const std::string&, bool) {}
void TfmKLVMain::AddToFilesList(const std::string&, bool) {}
void TfmKLVMain::SelectInFilesList(const std::string&) {}
void TfmKLVMain::SetDocumentModified(const std::string&, bool) {}
void TfmKLVMain::RenameInFilesList(const std::string&, const std::string&) {}
void TfmKLVMain::RemoveFromFilesList(const std::string&) {}
void TfmKLVMain::MinimizeAllExcept(const std::string&) {}
// The cast gives null both when no child window is active and when the active one is not a
// TfmEditor, so callers must test the result before using it.
TfmEditor* TfmKLVMain::ActiveEditor() const { return dynamic_cast<TfmEditor*>(GetActiveMDIChild()); }
// Counts every MDI child, whatever its class, so it matches the index range of Editors rather than
// the number of non-null results.
int32_t TfmKLVMain::EditorCount() const { return GetMDIChildCount(); }
// Index goes to GetMDIChildren unchecked; a child of another class comes back as null.
TfmEditor* TfmKLVMain::Editors(int32_t Index) const { return dynamic_cast<TfmEditor*>(GetMDIChildren(Index)); }
void TfmKLVMain::WMDropFiles(TMessage&) {}
void TfmKLVMain::ClearDescriptionHint() {}
void TfmKLVMain::kdNewClick(TObject*) {}
void TfmKLVMain::kdOpenClick(TObject*) {}
void TfmKLVMain::kdDuplicateWindowClick(TObject*) {}
void TfmKLVMain::kdCloseClick(TObject*) {}
void TfmKLVMain::kdCloseAllWindowsClick(TObject*) {}
void TfmKLVMain::kdCascadeClick(TObject*) {}
void TfmKLVMain::kdVTileClick(TObject*) {}
void TfmKLVMain::kdHTileClick(TObject*) {}
void TfmKLVMain::kdArrangeIconsClick(TObject*) {}
void TfmKLVMain::kdMinimizeAllWindowsClick(TObject*) {}
void TfmKLVMain::kdNextWindowClick(TObject*) {}
void TfmKLVMain::kdPriorWindowClick(TObject*) {}
void TfmKLVMain::kdChildrenPopup(TObject*) {}
void TfmKLVMain::kdWindowListClick(TObject*) {}
void TfmKLVMain::miWindowPopup(TObject*) {}
void TfmKLVMain::lbFilesListMouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {}
void TfmKLVMain::lbFilesListClick(TObject*) {}
void TfmKLVMain::FormDblClick(TObject*) {}

bool IsReadOnlyFile(const std::string&) { return false; }

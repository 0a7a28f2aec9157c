// The document window's editor page.
#include "app/uEditor.h"

#include "app/uKLVMain.h"

TfmEditor::TfmEditor(TComponent* AOwner) : TForm(AOwner) {
  SetFormStyle(fsMDIChild);
  // The constructor argument makes the form the owner of the edit control, while SetParent places
  // it inside the window; alClient then keeps it filling the client area.
  seEditor = new TKlvEdit(this);
  seEditor->SetParent(this);
  seEditor->SetAlign(alClient);
}

TfmEditor::~TfmEditor() = default;

// The key changes once FileName is set on an untitled document, so code that keeps a key across a
// save has to ask for it again.
std::string TfmEditor::GetDocumentName() const { return FileName.empty() ? GetCaption() : FileName; }

// Reads the global at each call instead of keeping a copy; it is null until assigned.
TfmKLVMain* TfmEditor::MainForm() const { return fmKLVMain; }

void TfmEditor::UpdatePositionPanel() {}
void TfmEditor::FormCreate(TObject*) {}
void TfmEditor::FormActivate(TObject*) {}
void TfmEditor::FormClose(TObject*, TCloseAction&) {}
void TfmEditor::FormCloseQuery(TObject*, bool&) {}
void TfmEditor::FormDestroy(TObject*) {}
void TfmEditor::seEditorChange(TObject*) {}
void TfmEditor::seEditorStatusChange(TObject*, TKlvStatusChanges) {}
void TfmEditor::seEditorKeyDown(TObject*, uint16_t&, TShiftState) {}
void TfmEditor::seEditorKeyPress(TObject*, char&) {}
void TfmEditor::seEditorKeyUp(TObject*, uint16_t&, TShiftState) {}
void TfmEditor::seEditorMouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {}
void TfmEditor::seEditorMouseMove(TObject*, TShiftState, int32_t, int32_t) {}
void TfmEditor::seEditorMouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {}
void TfmEditor::seEditorSpecialLineColors(TObject*, int32_t, bool&, TColor&, TColor&) {}

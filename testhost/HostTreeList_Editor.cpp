// The reference panel's side in the edit control: inserting an entry at the caret or at a
// drop point, and the drop events.
#include "testhost/HostTreeList.h"
#include "editor/KlvEdit.h"

namespace klv::app {

TCustomKlvEdit* AsEditor(TObject* Sender) { return dynamic_cast<TCustomKlvEdit*>(Sender); }

bool EditorReadOnly(TCustomKlvEdit* Editor) { return Editor->GetReadOnly(); }

void FocusEditor(TCustomKlvEdit* Editor) {
  if (Editor->CanFocus()) Editor->SetFocus();
}

void EditorInsert(TCustomKlvEdit* Editor, const std::string& Text) { Editor->SetSelText(Text); }

void EditorCaretAt(TCustomKlvEdit* Editor, int32_t X, int32_t Y, bool Collapse) {
  Editor->ComputeCaret(X, Y);
  if (!Collapse) return;
  const TBufferCoord At = Editor->GetCaretXY();
  Editor->SetCaretAndSelection(At, At, At);
}

std::string EditorCaretText(TCustomKlvEdit* Editor) {
  const TBufferCoord C = Editor->GetCaretXY();
  return std::to_string(C.Line) + "," + std::to_string(C.Char);
}

void SetEditorDropEvents(TCustomKlvEdit* Editor, TDragOverEvent Over, TDragDropEvent Drop) {
  Editor->OnDragOver = Over;
  Editor->OnDragDrop = Drop;
}

}  // namespace klv::app

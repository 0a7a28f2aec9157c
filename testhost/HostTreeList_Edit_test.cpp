// The edit control the reference panel's tests use (see HostTreeList_EditTestUtil.h).
#include "testhost/HostTreeList_EditTestUtil.h"

#include "editor/KlvEdit.h"

namespace klv::app::test {

// Creates a real edit control and wraps the calls the panel's tests need in plain functions, so
// that those tests handle it only through a pointer. Parent becomes the control's owner.
TCustomKlvEdit* NewTestEditor(TWinControl* Parent, const std::string& Text) {
  auto* E = new TKlvEdit(Parent);
  E->SetParent(Parent);
  E->SetAlign(alClient);
  E->GetLines()->SetText(Text);
  return E;
}

TWinControl* EditorControl(TCustomKlvEdit* Editor) { return Editor; }

std::string EditorText(TCustomKlvEdit* Editor) {
  std::string T = Editor->GetLines()->GetText();
  std::string R;
  // Drops the carriage returns, so "aaaa\r\nbbbb" compares equal to "aaaa\nbbbb".
  for (char C : T)
    if (C != '\r') R += C;
  return R;
}

void SetEditorCaret(TCustomKlvEdit* Editor, int Char, int Line, int ToChar, int ToLine) {
  // The caret and the selection's start coincide; passing the same point twice, as in 3, 2, 3, 2,
  // selects nothing.
  Editor->SetCaretAndSelection(BufferCoord(Char, Line), BufferCoord(Char, Line), BufferCoord(ToChar, ToLine));
}

int EditorCaretChar(TCustomKlvEdit* Editor) { return Editor->GetCaretXY().Char; }

void EditorUndo(TCustomKlvEdit* Editor) { Editor->Undo(); }

TPoint EditorTextPoint(TCustomKlvEdit* Editor, int Char, int Line) {
  const TPoint P = Editor->RowColumnToPixels(Editor->BufferToDisplayPos(BufferCoord(Char, Line)));
  // One pixel in and half a line down keeps the point inside the character's cell: 30,16 with a
  // line height of 16 gives 31,24.
  return Editor->ClientToScreen(TPoint{P.x + 1, P.y + Editor->GetLineHeight() / 2});
}

}  // namespace klv::app::test

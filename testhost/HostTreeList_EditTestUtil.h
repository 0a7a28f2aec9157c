// An edit control for the reference panel's tests, reached through functions: the edit
// control's and the tree list's headers cannot share a source.
#pragma once

#include <string>

#include "classlib/Controls.h"

class TCustomKlvEdit;

namespace klv::app::test {

// An edit control filling Parent's client area, holding Text.
TCustomKlvEdit* NewTestEditor(TWinControl* Parent, const std::string& Text);
TWinControl* EditorControl(TCustomKlvEdit* Editor);
// The text with its lines ended by "\n" (the last one as stored).
std::string EditorText(TCustomKlvEdit* Editor);
// The caret at (Char, Line) with the selection from it to (ToChar, ToLine) (1-based).
void SetEditorCaret(TCustomKlvEdit* Editor, int Char, int Line, int ToChar, int ToLine);
int EditorCaretChar(TCustomKlvEdit* Editor);
void EditorUndo(TCustomKlvEdit* Editor);
// The screen point just right of the left edge of the character at (Char, Line).
TPoint EditorTextPoint(TCustomKlvEdit* Editor, int Char, int Line);

}  // namespace klv::app::test

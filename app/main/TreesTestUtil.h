// What the panel trees' tests read of the active document, from a source of its own: the
// tree list's names clash with the edit control's.
#pragma once

#include <cstdint>
#include <string>

class TfmKLVMain;

namespace klv::app::testutil {

std::string ActiveDocumentText(TfmKLVMain* Main);
// The caret of the active document: column and line, from 1.
int32_t ActiveCaretChar(TfmKLVMain* Main);
int32_t ActiveCaretLine(TfmKLVMain* Main);
void SetActiveCaret(TfmKLVMain* Main, int32_t Char, int32_t Line);
// Whether the reference tree's panel is shown (the docking's names clash too).
bool ManualsPanelVisible(TfmKLVMain* Main);

}  // namespace klv::app::testutil

// The active document as the panel trees' tests read it (support of uKLVMain_Trees_test.cpp).
#include "app/main/TreesTestUtil.h"

#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "docking/kdDockPanel.h"

namespace klv::app::testutil {

// Gives an empty string both for an empty document and for no active editor, so a test that must
// tell them apart has to check ActiveEditor() itself.
std::string ActiveDocumentText(TfmKLVMain* Main) {
  TfmEditor* E = Main->ActiveEditor();
  return E ? E->seEditor->GetLines()->GetTextStr() : std::string();
}

// Counts from 1, so 0 can only mean no active editor: between the brackets of "strlen()", after
// seven characters, it gives 8.
int32_t ActiveCaretChar(TfmKLVMain* Main) {
  TfmEditor* E = Main->ActiveEditor();
  return E ? E->seEditor->GetCaretXY().Char : 0;
}

int32_t ActiveCaretLine(TfmKLVMain* Main) {
  TfmEditor* E = Main->ActiveEditor();
  return E ? E->seEditor->GetCaretXY().Line : 0;
}

// Char comes before Line, so (1, 3) is the start of the third line; without an active editor
// nothing happens.
void SetActiveCaret(TfmKLVMain* Main, int32_t Char, int32_t Line) {
  if (TfmEditor* E = Main->ActiveEditor()) E->seEditor->SetCaretXY(TBufferCoord{Char, Line});
}

bool ManualsPanelVisible(TfmKLVMain* Main) { return Main->dpManuals->GetVisible(); }

}  // namespace klv::app::testutil

// The highlighter of a document by its extension, and the "Highlighters" key.
#include "app/uEditor.h"
#include "app/uKLVMain.h"

TKlvCustomHighlighter* TfmKLVMain::SetHighlighterByExt(TfmEditor*, const std::string&) { return nullptr; }
void TfmKLVMain::LoadHighlighters() {}
void TfmKLVMain::SaveHighlighters() {}

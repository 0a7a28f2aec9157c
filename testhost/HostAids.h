// The editing aids on the host's documents until the main window exists: the completion
// popup with the context and reference lists (Ctrl+Space, and by itself after a trigger
// character), the parameter hint ("(" and Ctrl+Shift+Space), the description of the word
// at the caret in a simple panel (F1), and the code explorer's scanner on the active
// document. Web documents (by extension) get the aids; others keep the word list.
#pragma once

#include <string>

#include "classlib/Controls.h"
#include "editor/KlvEdit.h"

namespace klv::app {

// True for the documents the aids serve (HTML, PHP, scripts, style sheets ...).
bool IsAidsDocument(const std::string& FileName);

// Called when Edit (named FileName) becomes the active document of Host: attaches the
// aids to it the first time (taking it from the word list), and wakes the scanner. The
// aids are made once, owned by Host. With Report on, the popup, the hint, the
// description and the scanner's entry count are written to standard output.
void HostAidsActivated(TWinControl* Host, TKlvEdit* Edit, const std::string& FileName, bool Report);

// The scanner's entries of the last finished scan (-1 before the aids exist).
int32_t HostAidsEntryCount(TComponent* Host);

}  // namespace klv::app

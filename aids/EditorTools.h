// Two small services of the main window on one edit control: its options taken from the
// application settings, and its text copied as HTML, RTF or TeX source.
#pragma once

#include <string>

#include "editor/KlvEdit.h"
#include "editor/KlvEditExport.h"

struct TAppOptions;

namespace klv::aids {

// Copies the settings onto the control in this order: font name and size, selection
// background and foreground, caret-line colour, tab width, extra line spacing, gutter
// shown and its line numbers, and eoTabsToSpaces added to or taken from the control's
// options (its other options stay). Each setter repaints and re-measures itself.
void ApplyEditorOptions(TCustomKlvEdit* Editor, const TAppOptions& Options);

// The exporters' common settings for the copy commands: "Courier New" of 10 points in the
// window-text colour, background clWindow not taken from the highlighter, a whole HTML
// document rather than a fragment.
void SetUpCopyExporter(TKlvCustomExporter* Exporter);
// Exports the selection (from its begin to its end) or, with none, the whole document,
// coloured by the control's highlighter, titled Title ("Untitled" when empty), as plain
// text (AsText) or in the format's own clipboard format. False when the exporter refuses
// silently (no highlighter, no lines, an empty range): its buffer is then as it was.
bool ExportEditor(TKlvCustomExporter* Exporter, TCustomKlvEdit* Editor, const std::string& Title, bool AsText = true);
// ExportEditor as text, then the markup onto the clipboard as plain text, replacing what
// was there. False (the clipboard unchanged) when nothing was exported.
bool CopyEditorAs(TKlvCustomExporter* Exporter, TCustomKlvEdit* Editor, const std::string& Title);

}  // namespace klv::aids

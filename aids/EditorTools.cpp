// Editor options and the copy commands (see EditorTools.h).
#include "aids/EditorTools.h"

#include "appbase/AppSettings.h"
#include "classlib/Exceptions.h"
#include "editor/KlvExportHTML.h"

namespace klv::aids {

void ApplyEditorOptions(TCustomKlvEdit* Editor, const TAppOptions& Options) {
  if (!Editor) return;
  Editor->GetFont()->SetName(Options.FontName);
  Editor->GetFont()->SetSize(Options.FontSize);
  Editor->GetSelectedColor()->SetBackground(Options.SelBG);
  Editor->GetSelectedColor()->SetForeground(Options.SelFG);
  Editor->SetActiveLineColor(Options.CurRow);
  Editor->SetTabWidth(Options.Indent);
  Editor->SetExtraLineSpacing(Options.ExtraLines);
  Editor->GetGutter()->SetVisible(Options.GutterShow);
  Editor->GetGutter()->SetShowLineNumbers(Options.GutterNumbers);
  TKlvEditorOptions EditorOptions = Editor->GetOptions();
  if (Options.Tabs2Spaces)
    EditorOptions.Include(eoTabsToSpaces);
  else
    EditorOptions.Exclude(eoTabsToSpaces);
  Editor->SetOptions(EditorOptions);
}

void SetUpCopyExporter(TKlvCustomExporter* Exporter) {
  Exporter->SetFont(nullptr);  // "Courier New", 10 points, the window-text colour
  Exporter->SetColor(clWindow);
  Exporter->SetUseBackground(false);
  if (auto* Html = dynamic_cast<TKlvExporterHTML*>(Exporter)) Html->SetCreateHTMLFragment(false);
}

bool ExportEditor(TKlvCustomExporter* Exporter, TCustomKlvEdit* Editor, const std::string& Title, bool AsText) {
  if (!Exporter || !Editor) return false;
  const bool Whole = Editor->GetSelLength() == 0;
  const TBufferCoord Begin = Editor->GetBlockBegin(), End = Editor->GetBlockEnd();
  // The exporter starts from the range stored for the line before the selection; the
  // background scan may not have reached it yet, so bring the lines up to it up to date.
  if (!Whole && Begin.Line > 1) Editor->GetLineRange(Begin.Line - 2);
  Exporter->SetTitle(Title);
  Exporter->SetExportAsText(AsText);
  Exporter->SetHighlighter(Editor->GetHighlighter());
  try {
    if (Whole)
      Exporter->ExportAll(Editor->GetLines());
    else
      Exporter->ExportRange(Editor->GetLines(), Begin, End);
  } catch (const EAbort&) {
    return false;  // nothing to export
  }
  return true;
}

bool CopyEditorAs(TKlvCustomExporter* Exporter, TCustomKlvEdit* Editor, const std::string& Title) {
  if (!ExportEditor(Exporter, Editor, Title, true)) return false;
  Exporter->CopyToClipboard();
  return true;
}

}  // namespace klv::aids

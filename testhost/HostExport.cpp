/*
 * Turns an editor's text into markup and puts it on the clipboard, adding a formatted version for
 * HTML and RTF. The constructor makes two groups of exporters, one switched to plain text and one
 * left in its own format. A menu click asks the callback for the current editor and title, and
 * CopyAs then picks the exporters for the format, runs them and copies their results.
 */
#include "testhost/HostExport.h"

#include "aids/EditorTools.h"
#include "classlib/Clipbrd.h"
#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "platform/CodePages.h"

namespace klv::app {

THostExport::THostExport(TComponent* AOwner)
    : Html(new TKlvExporterHTML(AOwner)),
      Rtf(new TKlvExporterRTF(AOwner)),
      TeX(new TKlvExporterTeX(AOwner)),
      FHtmlFormat(new TKlvExporterHTML(AOwner)),
      FRtfFormat(new TKlvExporterRTF(AOwner)),
      FOwner(AOwner) {
  for (TKlvCustomExporter* E : {static_cast<TKlvCustomExporter*>(Html), static_cast<TKlvCustomExporter*>(Rtf),
                                static_cast<TKlvCustomExporter*>(TeX)})
    E->SetExportAsText(true);
}

bool THostExport::CopyAs(TExportFormat Format, TKlvEdit* Editor, const std::string& Title) {
  if (!Editor) return false;
  TKlvCustomExporter* Text = Format == TExportFormat::Html  ? static_cast<TKlvCustomExporter*>(Html)
                             : Format == TExportFormat::Rtf ? static_cast<TKlvCustomExporter*>(Rtf)
                                                            : static_cast<TKlvCustomExporter*>(TeX);
  // TeX gets nullptr, so the steps for a second form are skipped.
  TKlvCustomExporter* Own = Format == TExportFormat::Html  ? static_cast<TKlvCustomExporter*>(FHtmlFormat)
                            : Format == TExportFormat::Rtf ? static_cast<TKlvCustomExporter*>(FRtfFormat)
                                                           : nullptr;
  // Both exports finish before the clipboard is opened, so a false return leaves its previous
  // contents in place.
  if (!klv::aids::ExportEditor(Text, Editor, Title, true)) return false;  // nothing to copy
  if (Own && !klv::aids::ExportEditor(Own, Editor, Title, false)) return false;
  // Both forms go on in one change of the clipboard.
  Clipboard()->Open();
  TScopeExit Closing([] { Clipboard()->Close(); });
  Text->CopyToClipboard();
  if (Own) Own->CopyToClipboard();
  return true;
}

void THostExport::AddMenuItems(TMenuItem* Menu, TActiveDocument Active) {
  struct Item {
    const char* Caption;
    TExportFormat Format;
  };
  for (const Item& I :
       {Item{"Копировать как &HTML", TExportFormat::Html}, Item{"Копировать как &RTF", TExportFormat::Rtf},
        Item{"Копировать как &TeX", TExportFormat::TeX}}) {
    auto* M = new TMenuItem(FOwner);
    M->SetCaption(Cp1251(I.Caption));
    const TExportFormat F = I.Format;
    // The handler outlives this loop, so it holds the format and callback by value. It also holds
    // this, so the THostExport must outlive the menu items.
    M->OnClick = [this, F, Active](TObject*) {
      std::string Title;
      if (TKlvEdit* E = Active(Title)) CopyAs(F, E, Title);
    };
    Menu->Add(M);
  }
}

}  // namespace klv::app

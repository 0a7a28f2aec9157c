// The host's Edit > copy as HTML, RTF and TeX: the active document's text (the selection,
// or all of it when nothing is selected), coloured by its highlighter, goes to the
// clipboard as the format's markup in plain text, so it pastes as source. HTML and RTF
// are offered in their own clipboard formats as well (other X programs see them as
// text/html and text/rtf), so a program that takes formatted text gets the page or the
// document itself. A document without a highlighter, without lines or with an empty
// range copies nothing and says nothing.
#pragma once

#include <functional>
#include <string>

#include "classlib/Component.h"
#include "classlib/Menus.h"
#include "editor/KlvEdit.h"
#include "editor/KlvExportHTML.h"
#include "editor/KlvExportRTF.h"
#include "editor/KlvExportTeX.h"

namespace klv::app {

enum class TExportFormat { Html, Rtf, TeX };

class THostExport {
 public:
  // The exporters are owned by AOwner (the form).
  explicit THostExport(TComponent* AOwner);

  // Copies Editor's text as the format, titled Title (the document's file name or its
  // untitled caption). False when nothing was copied (no highlighter, no lines, empty range).
  bool CopyAs(TExportFormat Format, TKlvEdit* Editor, const std::string& Title);

  // The document a command works on: its edit control (nullptr for none) and its title.
  using TActiveDocument = std::function<TKlvEdit*(std::string& Title)>;
  // Adds the three commands to Menu, each run on what Active gives.
  void AddMenuItems(TMenuItem* Menu, TActiveDocument Active);

  // The exporters for the plain-text markup (as the application's commands set them up).
  TKlvExporterHTML* Html = nullptr;
  TKlvExporterRTF* Rtf = nullptr;
  TKlvExporterTeX* TeX = nullptr;

 private:
  // The same formats for their own clipboard formats.
  TKlvExporterHTML* FHtmlFormat = nullptr;
  TKlvExporterRTF* FRtfFormat = nullptr;
  TComponent* FOwner;
};

}  // namespace klv::app

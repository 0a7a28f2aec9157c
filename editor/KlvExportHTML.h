// The HTML format of the exporter: an XHTML 1.0 Strict page whose style sheet has one
// class per highlighter attribute, every run of tokens of one attribute in a span of that
// class inside a preformatted block. As text (ExportAsText) it is a page of its own;
// otherwise it is the clipboard's "HTML Format", the page behind an envelope of byte
// offsets that mark the fragment.
//
// The program's text is Windows-1251: every byte from 0x80 is written as the numeric
// character reference of its Windows-1251 character, so Russian text shows as Russian
// whatever the reader takes the page's 8-bit encoding to be.
#pragma once

#include <string>
#include <unordered_map>

#include "editor/KlvEditExport.h"

class TKlvExporterHTML : public TKlvCustomExporter {
  KLV_CLASS(TKlvExporterHTML, TKlvCustomExporter)
 public:
  explicit TKlvExporterHTML(TComponent* AOwner);

  // Leave out the page head and the closing body and html tags (text output only).
  bool GetCreateHTMLFragment() const { return FCreateHTMLFragment; }
  void SetCreateHTMLFragment(bool Value) { FCreateHTMLFragment = Value; }

  std::string FormatLabel() override { return "HTML"; }

  // An attribute name as a class name: lower case, "." and "_" as "-", only "-", digits
  // and a to z kept.
  static std::string MakeClassName(const std::string& UniqueName);
  // The envelope's length: where the page starts in the clipboard text.
  static constexpr size_t EnvelopeLength = 105;

 protected:
  void BeforeFirstAttribute(bool BackgroundChanged, bool ForegroundChanged, TFontStyles Styles) override;
  void OpenAttributes(bool BackgroundChanged, bool ForegroundChanged, TFontStyles StylesBegun) override;
  void CloseAttributes(bool BackgroundChanged, bool ForegroundChanged, TFontStyles StylesEnded) override;
  void AfterLastAttribute() override;
  void WriteLineBreak() override { AppendLineBreak(); }
  std::string BuildHeader() override;
  std::string BuildFooter() override;
  void BeginExport() override;

 private:
  std::string PageHead();
  void WriteSpan();
  bool FCreateHTMLFragment = false;
  // The class of each attribute of the highlighter, as the first unique name met for it.
  std::unordered_map<const TKlvHighlighterAttributes*, std::string> FClasses;
};

// The LaTeX format of the exporter: a document that defines one command per highlighter
// attribute (bold, italic, underline, colours) and wraps every token in the command of its
// attribute inside a typewriter block. It has no clipboard format of its own. The
// preamble reads the text as Windows-1251 (inputenc cp1251) with a Cyrillic font
// encoding (T2A), so Russian text is typeset as written.
#pragma once

#include <string>
#include <unordered_map>

#include "editor/KlvEditExport.h"

class TKlvExporterTeX : public TKlvCustomExporter {
  KLV_CLASS(TKlvExporterTeX, TKlvCustomExporter)
 public:
  explicit TKlvExporterTeX(TComponent* AOwner);

  int32_t GetMargin() const { return FMargin; }  // centimetres
  void SetMargin(int32_t Value) { FMargin = Value; }
  bool GetCreateTeXFragment() const { return FCreateTeXFragment; }
  void SetCreateTeXFragment(bool Value) { FCreateTeXFragment = Value; }
  int32_t GetTabWidth() const { return FTabWidth; }
  void SetTabWidth(int32_t Value) { FTabWidth = Value; }
  bool GetPageStyleEmpty() const { return FPageStyleEmpty; }
  void SetPageStyleEmpty(bool Value) { FPageStyleEmpty = Value; }

  std::string FormatLabel() override { return "TeX"; }

  // A colour as "r,g,b", each component over 255 with two significant digits.
  static std::string ColorText(COLORREF C);
  // The command name of an attribute: the owning language's name (with a
  // multi-language highlighter) and the attribute's name, letters A to Z and a to z only.
  std::string CommandName(TKlvHighlighterAttributes* Attri);

 protected:
  void ApplyTokenAttribute(bool IsBlank, TKlvHighlighterAttributes* Attri) override { FTokenAttribute = Attri; }
  void WriteToken(std::string_view Token) override;
  void WriteLineBreak() override { AppendText("\\\\\r\n"); }
  std::string BuildHeader() override;
  std::string BuildFooter() override;
  void BeginExport() override;

 private:
  void MapCommands();
  std::string Definitions();
  int32_t FMargin = 2;
  bool FCreateTeXFragment = false;
  int32_t FTabWidth = 2;
  bool FPageStyleEmpty = false;
  // Each attribute's command ("\Name{"), made once per export.
  std::unordered_map<const TKlvHighlighterAttributes*, std::string> FCommands;
};

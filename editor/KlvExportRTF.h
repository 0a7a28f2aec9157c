// The Rich Text Format of the exporter: one font, a colour table of the colours used (in
// the order they first occur in the text) and inline control words for colours and font
// styles at each attribute change. The document declares the Windows-1251 code page and a
// Cyrillic font, and writes every byte from 0x80 as a \'hh escape, so Russian text keeps
// its letters in any reader.
#pragma once

#include <string>
#include <vector>

#include "editor/KlvEditExport.h"

class TKlvExporterRTF : public TKlvCustomExporter {
  KLV_CLASS(TKlvExporterRTF, TKlvCustomExporter)
 public:
  explicit TKlvExporterRTF(TComponent* AOwner);

  std::string FormatLabel() override { return "RTF"; }

 protected:
  void BeforeFirstAttribute(bool BackgroundChanged, bool ForegroundChanged, TFontStyles Styles) override;
  void OpenAttributes(bool BackgroundChanged, bool ForegroundChanged, TFontStyles StylesBegun) override;
  void CloseAttributes(bool BackgroundChanged, bool ForegroundChanged, TFontStyles StylesEnded) override;
  void WriteLineBreak() override { AppendText("\r\n\\par "); }
  std::string EncodeDoubleByte(char Lead, char Trail) override;
  std::string BuildHeader() override;
  std::string BuildFooter() override { return "}"; }
  void ResetBuffer() override;

 private:
  // The colour's index in the table, appended when new.
  int32_t ColorIndex(COLORREF C);
  std::vector<COLORREF> FColors;
  bool FSeparator = false;  // control words were written that a blank must end
};

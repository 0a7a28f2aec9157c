// The VBScript highlighter: keywords (without regard to case), identifiers, numbers,
// strings, date literals, operators and comments. It keeps no range: every construct
// ends on its own line.
#pragma once

#include "highlight/KlvHighlighterBase.h"

enum TKlvVBScriptTokenKind : int32_t {
  vtkComment,
  vtkIdentifier,
  vtkKeyword,
  vtkLineEnd,
  vtkNumber,
  vtkSpace,
  vtkString,
  vtkSymbol,
};

class TKlvVBScriptKlv : public klv::highlight::TKlvCodeHighlighter {
  KLV_CLASS(TKlvVBScriptKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvVBScriptKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "MS VBScript"; }
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  void NextToken() override;
};

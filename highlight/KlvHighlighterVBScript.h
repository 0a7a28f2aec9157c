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

class TKlvVBScriptKlv : public klv::highlight::TKlvScanHighlighter {
  KLV_CLASS(TKlvVBScriptKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvVBScriptKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "MS VBScript"; }
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override;
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  void NextToken() override;

  TKlvHighlighterAttributes* GetCommentAttri() const { return FCommentAttri; }
  TKlvHighlighterAttributes* GetIdentifierAttri() const { return FIdentifierAttri; }
  TKlvHighlighterAttributes* GetKeyAttri() const { return FKeyAttri; }
  TKlvHighlighterAttributes* GetNumberAttri() const { return FNumberAttri; }
  TKlvHighlighterAttributes* GetSpaceAttri() const { return FSpaceAttri; }
  TKlvHighlighterAttributes* GetStringAttri() const { return FStringAttri; }
  TKlvHighlighterAttributes* GetSymbolAttri() const { return FSymbolAttri; }

 private:
  TKlvHighlighterAttributes* FCommentAttri;
  TKlvHighlighterAttributes* FIdentifierAttri;
  TKlvHighlighterAttributes* FKeyAttri;
  TKlvHighlighterAttributes* FNumberAttri;
  TKlvHighlighterAttributes* FSpaceAttri;
  TKlvHighlighterAttributes* FStringAttri;
  TKlvHighlighterAttributes* FSymbolAttri;
};

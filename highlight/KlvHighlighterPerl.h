// The Perl highlighter: built-in functions and statements, word operators, pragma
// names and special variables from one keyword table keyed by the sum of the word's
// bytes, special punctuation variables, numbers, strings, operators and comments. It
// keeps no range: every line is coloured on its own.
#pragma once

#include "highlight/KlvHighlighterBase.h"

enum TKlvPerlTokenKind : int32_t {
  ptlkComment,
  ptlkIdentifier,
  ptlkKeyword,
  ptlkLineEnd,
  ptlkNumber,
  ptlkOperator,  // a word operator of the keyword table
  ptlkPragma,
  ptlkSpace,
  ptlkString,
  ptlkSymbol,
  ptlkUnknown,
  ptlkVariable,
};

class TKlvPerlKlv : public klv::highlight::TKlvScanHighlighter {
  KLV_CLASS(TKlvPerlKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvPerlKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "Perl"; }
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override;
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  void NextToken() override;

  TKlvHighlighterAttributes* GetCommentAttri() const { return FCommentAttri; }
  TKlvHighlighterAttributes* GetIdentifierAttri() const { return FIdentifierAttri; }
  TKlvHighlighterAttributes* GetInvalidAttri() const { return FInvalidAttri; }
  TKlvHighlighterAttributes* GetKeyAttri() const { return FKeyAttri; }
  TKlvHighlighterAttributes* GetNumberAttri() const { return FNumberAttri; }
  TKlvHighlighterAttributes* GetOperatorAttri() const { return FOperatorAttri; }
  TKlvHighlighterAttributes* GetPragmaAttri() const { return FPragmaAttri; }
  TKlvHighlighterAttributes* GetSpaceAttri() const { return FSpaceAttri; }
  TKlvHighlighterAttributes* GetStringAttri() const { return FStringAttri; }
  TKlvHighlighterAttributes* GetSymbolAttri() const { return FSymbolAttri; }
  TKlvHighlighterAttributes* GetVariableAttri() const { return FVariableAttri; }

 private:
  void WordProc();
  void NumberProc();
  void StringProc();
  void SymbolProc();

  TKlvHighlighterAttributes* FCommentAttri;
  TKlvHighlighterAttributes* FIdentifierAttri;
  TKlvHighlighterAttributes* FInvalidAttri;
  TKlvHighlighterAttributes* FKeyAttri;
  TKlvHighlighterAttributes* FNumberAttri;
  TKlvHighlighterAttributes* FOperatorAttri;
  TKlvHighlighterAttributes* FPragmaAttri;
  TKlvHighlighterAttributes* FSpaceAttri;
  TKlvHighlighterAttributes* FStringAttri;
  TKlvHighlighterAttributes* FSymbolAttri;
  TKlvHighlighterAttributes* FVariableAttri;
};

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

class TKlvPerlKlv : public klv::highlight::TKlvCodeHighlighter {
  KLV_CLASS(TKlvPerlKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvPerlKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "Perl"; }
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  void NextToken() override;

  TKlvHighlighterAttributes* GetInvalidAttri() const { return FInvalidAttri; }
  TKlvHighlighterAttributes* GetOperatorAttri() const { return FOperatorAttri; }
  TKlvHighlighterAttributes* GetPragmaAttri() const { return FPragmaAttri; }
  TKlvHighlighterAttributes* GetVariableAttri() const { return FVariableAttri; }

 private:
  void WordProc();
  void NumberProc();
  void StringProc();
  void SymbolProc();

  TKlvHighlighterAttributes* FInvalidAttri;
  TKlvHighlighterAttributes* FOperatorAttri;
  TKlvHighlighterAttributes* FPragmaAttri;
  TKlvHighlighterAttributes* FVariableAttri;
};

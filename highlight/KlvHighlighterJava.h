// The Java highlighter: keywords, identifiers, numbers, strings and character literals,
// operators, line comments, block comments and documentation comments over any number
// of lines.
#pragma once

#include "highlight/KlvHighlighterBase.h"

enum TKlvJavaTokenKind : int32_t {
  jtkComment,
  jtkDocumentation,
  jtkIdentifier,
  jtkInvalid,
  jtkKeyword,
  jtkLineEnd,
  jtkNumber,
  jtkSpace,
  jtkString,
  jtkSymbol,
  jtkUnknown,
};

// 0 is never produced; handed in, it scans as normal.
enum TKlvJavaRangeState : int32_t { jrsComment = 1, jrsDocumentation = 2, jrsNormal = 3 };

class TKlvJavaKlv : public klv::highlight::TKlvCodeHighlighter {
  KLV_CLASS(TKlvJavaKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvJavaKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "Java"; }
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  TKlvRange GetRange() const override { return static_cast<TKlvRange>(FRange); }
  void SetRange(TKlvRange Value) override { FRange = static_cast<int32_t>(Value & 0xFF); }
  void ResetRange() override { FRange = jrsNormal; }
  void NextToken() override;
  void SaveScanState(TKlvScanPoint& P) const override { P.Lang[0] = FRange; }
  void RestoreScanState(const TKlvScanPoint& P) override { FRange = P.Lang[0]; }

  TKlvHighlighterAttributes* GetDocumentAttri() const { return FDocumentAttri; }
  TKlvHighlighterAttributes* GetInvalidAttri() const { return FInvalidAttri; }

 private:
  void Dispatch();
  void StringProc();
  void SlashProc();
  // Runs to the first "*/" (included; back to normal) or to the end of the line.
  void CommentBody();
  void SymbolProc();

  int32_t FRange = jrsNormal;
  TKlvHighlighterAttributes* FDocumentAttri;
  TKlvHighlighterAttributes* FInvalidAttri;
};

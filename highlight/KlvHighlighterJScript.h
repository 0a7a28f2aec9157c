// The JavaScript highlighter: reserved words, the names of the browser object model
// and the event handlers, numbers, strings, operators and comments.
#pragma once

#include "highlight/KlvHighlighterBase.h"

enum TKlvJScriptTokenKind : int32_t {
  jstkComment,
  jstkIdentifier,
  jstkKey,
  jstkNull,
  jstkNumber,
  jstkSpace,
  jstkString,
  jstkSymbol,
  jstkUnknown,
  jstkNonReservedKey,  // object-model name
  jstkEvent,
};

enum TKlvJScriptRangeState : int32_t { jsrsNormal = 0, jsrsComment = 1 };

class TKlvJScriptKlv : public klv::highlight::TKlvScanHighlighter {
  KLV_CLASS(TKlvJScriptKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvJScriptKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "JavaScript"; }
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override;
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  TKlvRange GetRange() const override { return static_cast<TKlvRange>(FRange); }
  void SetRange(TKlvRange Value) override { FRange = static_cast<int32_t>(Value & 0xFF); }
  void ResetRange() override { FRange = jsrsNormal; }
  void NextToken() override;
  void SaveScanState(TKlvScanPoint& P) const override { P.Lang[0] = FRange; }
  void RestoreScanState(const TKlvScanPoint& P) override { FRange = P.Lang[0]; }
  // A block comment goes on the same from any byte of it that does not end "*/".
  bool SplitTokenAt(int32_t At, TKlvScanPoint& P) const override;

  TKlvHighlighterAttributes* GetCommentAttri() const { return FCommentAttri; }
  TKlvHighlighterAttributes* GetIdentifierAttri() const { return FIdentifierAttri; }
  TKlvHighlighterAttributes* GetKeyAttri() const { return FKeyAttri; }
  TKlvHighlighterAttributes* GetNonReservedKeyAttri() const { return FNonReservedKeyAttri; }
  TKlvHighlighterAttributes* GetEventAttri() const { return FEventAttri; }
  TKlvHighlighterAttributes* GetNumberAttri() const { return FNumberAttri; }
  TKlvHighlighterAttributes* GetSpaceAttri() const { return FSpaceAttri; }
  TKlvHighlighterAttributes* GetStringAttri() const { return FStringAttri; }
  TKlvHighlighterAttributes* GetSymbolAttri() const { return FSymbolAttri; }

 private:
  void Dispatch();
  void StringProc();
  void SlashProc();
  void CommentScan();

  int32_t FRange = jsrsNormal;
  bool FBlockComment = false;  // the current token is (a piece of) a block comment
  TKlvHighlighterAttributes* FCommentAttri;
  TKlvHighlighterAttributes* FIdentifierAttri;
  TKlvHighlighterAttributes* FKeyAttri;
  TKlvHighlighterAttributes* FNonReservedKeyAttri;
  TKlvHighlighterAttributes* FEventAttri;
  TKlvHighlighterAttributes* FNumberAttri;
  TKlvHighlighterAttributes* FSpaceAttri;
  TKlvHighlighterAttributes* FStringAttri;
  TKlvHighlighterAttributes* FSymbolAttri;
};

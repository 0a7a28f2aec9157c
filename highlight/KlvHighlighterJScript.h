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

class TKlvJScriptKlv : public klv::highlight::TKlvCodeHighlighter {
  KLV_CLASS(TKlvJScriptKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvJScriptKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "JavaScript"; }
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  TKlvRange GetRange() const override { return static_cast<TKlvRange>(FRange); }
  void SetRange(TKlvRange Value) override { FRange = static_cast<int32_t>(Value & 0xFF); }
  void ResetRange() override { FRange = jsrsNormal; }
  void NextToken() override;
  void SaveScanState(TKlvScanPoint& P) const override {
    P.Lang[0] = FRange;
    P.Lang[1] = 0;
  }
  // Lang[1], where a string was cut, is its quote: the next token goes on with the string.
  void RestoreScanState(const TKlvScanPoint& P) override {
    FRange = P.Lang[0];
    FInString = static_cast<uint8_t>(P.Lang[1]);
  }
  // A block comment goes on the same from any byte of it that does not end "*/", a
  // string from any byte after its quotes.
  bool SplitTokenAt(int32_t At, TKlvScanPoint& P) const override;

  TKlvHighlighterAttributes* GetNonReservedKeyAttri() const { return FNonReservedKeyAttri; }
  TKlvHighlighterAttributes* GetEventAttri() const { return FEventAttri; }

 private:
  void StringLoop(uint8_t Quote);
  bool SplitComment(int32_t At, TKlvScanPoint& P) const;
  void Dispatch();
  void StringProc();
  void SlashProc();
  void CommentScan();

  int32_t FRange = jsrsNormal;
  bool FBlockComment = false;  // the current token is (a piece of) a block comment
  int32_t FStringFrom = -1;    // where the loop of the current string token started, -1 for none
  uint8_t FQuote = 0;          // its quote
  uint8_t FInString = 0;       // the quote of a string the next token goes on with, 0 for none
  TKlvHighlighterAttributes* FNonReservedKeyAttri;
  TKlvHighlighterAttributes* FEventAttri;
};

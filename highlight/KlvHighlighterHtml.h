// The HTML highlighter: text, tags with known and unknown names, attribute names and
// values, comments over any number of lines and character references.
#pragma once

#include "highlight/KlvHighlighterBase.h"

// Token kinds, numbered as GetTokenKind reports them.
enum TKlvHtmlTokenKind : int32_t {
  htkAmpersand,  // character reference
  htkComment,
  htkIdentifier,  // attribute name, or a tag name whose key is beyond the table
  htkKey,         // known tag name
  htkNull,        // end of line
  htkSpace,
  htkSymbol,  // "<", ">", "="
  htkText,
  htkUndefKey,  // unknown tag name
  htkValue,     // attribute value
};

// Range states carried from token to token and from line to line.
enum TKlvHtmlRangeState : int32_t {
  hrsAmpersand = 0,  // a character reference starts at the run position
  hrsComment = 1,
  hrsTagName = 2,  // just after "<"
  hrsTag = 3,      // inside a tag, after its name
  hrsText = 4,
  hrsValue = 6,  // after "=" inside a tag
  hrsQuote = 7,  // inside a value quoted with "'"
  hrsDoubleQuote = 8,
};

class TKlvHTMLKlv : public klv::highlight::TKlvScanHighlighter {
  KLV_CLASS(TKlvHTMLKlv, TKlvCustomHighlighter)
 public:
  // The class-wide tables, built once.
  struct TTables;

  explicit TKlvHTMLKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "HTML"; }
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override;
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  TKlvRange GetRange() const override { return static_cast<TKlvRange>(FRange); }
  void SetRange(TKlvRange Value) override { FRange = static_cast<int32_t>(Value & 0xFF); }
  void ResetRange() override { FRange = hrsText; }
  void NextToken() override;
  // The pending reference counts only while the range says one follows.
  void SaveScanState(TKlvScanPoint& P) const override {
    P.Lang[0] = FRange;
    P.Lang[1] = FRange == hrsAmpersand ? FAndCode : -1;
  }
  // A run of text or of a comment goes on the same from any byte of it.
  bool SplitTokenAt(int32_t At, TKlvScanPoint& P) const override;
  void RestoreScanState(const TKlvScanPoint& P) override {
    FRange = P.Lang[0];
    FAndCode = P.Lang[1];
  }
  void SetLine(std::string_view NewValue, int32_t LineNumber) override;

 protected:
  void LineStarted() override { FAndCode = -1; }

 public:
  TKlvHighlighterAttributes* GetAndAttri() const { return FAndAttri; }
  TKlvHighlighterAttributes* GetCommentAttri() const { return FCommentAttri; }
  TKlvHighlighterAttributes* GetIdentifierAttri() const { return FIdentifierAttri; }
  TKlvHighlighterAttributes* GetKeyAttri() const { return FKeyAttri; }
  TKlvHighlighterAttributes* GetSpaceAttri() const { return FSpaceAttri; }
  TKlvHighlighterAttributes* GetSymbolAttri() const { return FSymbolAttri; }
  TKlvHighlighterAttributes* GetTextAttri() const { return FTextAttri; }
  TKlvHighlighterAttributes* GetUndefKeyAttri() const { return FUndefKeyAttri; }
  TKlvHighlighterAttributes* GetValueAttri() const { return FValueAttri; }

 private:
  void Dispatch();
  void TextScan();
  void AmpersandProc();
  void TagOpenProc();
  void CommentScan();
  void NameOrValueProc();
  void QuotedValueProc();
  // Skips "&#" and the digits after the run position (hexadecimal after an "x").
  void SkipNumericReference();
  // Index of the character reference at the run position, or -1.
  int32_t MatchReference() const;
  int32_t TagNameKind();

  const TTables* FTables;
  int32_t FRange = hrsText;
  int32_t FAndCode = -1;  // the pending character reference
  // The current token is a run of text, or of a comment: both go on alike from any byte
  // of theirs.
  enum TRun : uint8_t { trNone, trText, trComment } FRunKind = trNone;
  TKlvHighlighterAttributes* FAndAttri;
  TKlvHighlighterAttributes* FCommentAttri;
  TKlvHighlighterAttributes* FIdentifierAttri;
  TKlvHighlighterAttributes* FKeyAttri;
  TKlvHighlighterAttributes* FSpaceAttri;
  TKlvHighlighterAttributes* FSymbolAttri;
  TKlvHighlighterAttributes* FTextAttri;
  TKlvHighlighterAttributes* FUndefKeyAttri;
  TKlvHighlighterAttributes* FValueAttri;
};

// The CSS highlighter: selectors, declaration blocks, known and unknown property names,
// values, numbers, colour values, strings and comments over any number of lines. The
// property names live in a keyword hash table.
//
// The range a comment returns to travels in the range value, so a line's colours
// depend only on its text and the range handed in, whatever the shared instance
// scanned before.
#pragma once

#include <memory>

#include "editor/KlvHashTable.h"
#include "highlight/KlvHighlighterBase.h"

enum TKlvCssTokenKind : int32_t {
  ctkComment,
  ctkProperty,  // known property name
  ctkKey,       // selector
  ctkNull,
  ctkSpace,
  ctkString,
  ctkSymbol,
  ctkText,  // no scan produces it
  ctkUndefProperty,
  ctkValue,
  ctkColor,
  ctkNumber,
};

enum TKlvCssRangeState : int32_t {
  crsComment = 0,
  crsBlock = 2,     // a property name is expected (after "{" and after a value)
  crsSelector = 3,  // initial, after "}"
  crsAfterSemicolon = 4,
  crsValue = 5,  // after ":" and ","
};

class TKlvCssKlv : public klv::highlight::TKlvScanHighlighter {
  KLV_CLASS(TKlvCssKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvCssKlv(TComponent* AOwner);
  ~TKlvCssKlv() override;

  static std::string GetLanguageName() { return "Cascading Style Sheet"; }
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override;
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  bool IsDefaultFilterStored() const override;
  // Outside a comment the range state itself. Inside one: 0 when the comment returns
  // to the selector, else 8 + the range it returns to (10, 12 or 13).
  TKlvRange GetRange() const override;
  void SetRange(TKlvRange Value) override;
  void ResetRange() override;
  void NextToken() override;
  void SaveScanState(TKlvScanPoint& P) const override {
    P.Lang[0] = FRange;
    P.Lang[1] = FSavedRange;
  }
  void RestoreScanState(const TKlvScanPoint& P) override {
    FRange = P.Lang[0];
    FSavedRange = P.Lang[1];
  }
  // A comment goes on the same from any byte of it that does not end "*/".
  bool SplitTokenAt(int32_t At, TKlvScanPoint& P) const override;

  // The range the current comment returns to.
  int32_t GetCommentReturnRange() const { return FSavedRange; }

  TKlvHighlighterAttributes* GetCommentAttri() const { return FCommentAttri; }
  TKlvHighlighterAttributes* GetPropertyAttri() const { return FPropertyAttri; }
  TKlvHighlighterAttributes* GetKeyAttri() const { return FKeyAttri; }
  TKlvHighlighterAttributes* GetUndefPropertyAttri() const { return FUndefPropertyAttri; }
  TKlvHighlighterAttributes* GetSpaceAttri() const { return FSpaceAttri; }
  TKlvHighlighterAttributes* GetColourAttri() const { return FColourAttri; }
  TKlvHighlighterAttributes* GetNumberAttri() const { return FNumberAttri; }
  TKlvHighlighterAttributes* GetStringAttri() const { return FStringAttri; }
  TKlvHighlighterAttributes* GetSymbolAttri() const { return FSymbolAttri; }
  TKlvHighlighterAttributes* GetTextAttri() const { return FTextAttri; }
  TKlvHighlighterAttributes* GetValueAttri() const { return FValueAttri; }

 private:
  void Dispatch();
  void SelectorScan();
  void CommentScan();
  void SlashProc();
  void NameOrValueProc();
  int32_t PropertyKind() const;
  void AddProperty(const std::string& AKeyword, int32_t AKind);

  std::unique_ptr<TKlvHashEntryList> FKeywords;
  int32_t FRange = crsSelector;
  int32_t FSavedRange = crsSelector;
  int32_t FCommentFrom = -1;  // where the comment loop of the current token started, -1 for none
  TKlvHighlighterAttributes* FCommentAttri;
  TKlvHighlighterAttributes* FPropertyAttri;
  TKlvHighlighterAttributes* FKeyAttri;
  TKlvHighlighterAttributes* FUndefPropertyAttri;
  TKlvHighlighterAttributes* FSpaceAttri;
  TKlvHighlighterAttributes* FColourAttri;
  TKlvHighlighterAttributes* FNumberAttri;
  TKlvHighlighterAttributes* FStringAttri;
  TKlvHighlighterAttributes* FSymbolAttri;
  TKlvHighlighterAttributes* FTextAttri;
  TKlvHighlighterAttributes* FValueAttri;
};

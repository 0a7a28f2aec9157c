// The PHP highlighter: reserved words, identifiers, variables (also inside double-quoted
// strings, with their brace forms), numbers, strings over any number of lines,
// here-documents, operators and comments.
//
// An open here-document's terminator travels in the range value (as a slot of a
// bounded table of terminators), so a line's colours depend only on its text and the
// range handed in, whatever the shared instance scanned before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "highlight/KlvHighlighterBase.h"

enum TKlvPHPTokenKind : int32_t {
  ptkComment,
  ptkIdentifier,
  ptkKey,
  ptkNull,
  ptkNumber,
  ptkSpace,
  ptkString,  // also a here-document
  ptkSymbol,
  ptkUnknown,
  ptkVariable,
};

enum TKlvPHPRangeState : int32_t {
  prsNormal = 0,
  prsSingleQuote = 1,
  prsDoubleQuote = 2,
  prsComment = 3,
  prsStringVariable = 4,  // a variable inside a double-quoted string starts here
  prsHereDoc = 5,
};

class TKlvPHPKlv : public klv::highlight::TKlvCodeHighlighter {
  KLV_CLASS(TKlvPHPKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvPHPKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "PHP"; }
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  // The range state in bits 0..2; in a here-document, bits 3.. hold the terminator's
  // slot + 1 (0: no terminator).
  TKlvRange GetRange() const override;
  void SetRange(TKlvRange Value) override;
  void ResetRange() override;
  void NextToken() override;
  void SaveScanState(TKlvScanPoint& P) const override;
  void RestoreScanState(const TKlvScanPoint& P) override;

  // The terminator of the open here-document (empty when none).
  std::string_view GetHereDocTerminator() const;

  // The table of terminators that ranges name holds at most HereDocSlots of them and,
  // beyond a single long one, HereDocBytes of their text; the least recently used
  // leaves first.
  static constexpr int32_t HereDocSlots = 16384;
  static constexpr size_t HereDocBytes = 1 << 20;
  static int32_t HereDocTerminatorCount();
  static size_t HereDocTerminatorBytes();
  class TTerminators;

  TKlvHighlighterAttributes* GetVariableAttri() const { return FVariableAttri; }

 private:
  void Dispatch();
  void SlashProc();
  void CommentScan();
  void LessProc();
  void HereDocScan();
  void StringScan();
  void StringVariableScan();
  bool IsEscaped(int32_t Pos) const;

  int32_t FRange = prsNormal;
  // The open here-document's terminator (none when closed), and the slot that names it
  // in the table with the slot's stamp when it was taken.
  std::shared_ptr<const std::string> FTerminator;
  mutable int32_t FSlot = -1;
  mutable uint32_t FStamp = 0;
  TKlvHighlighterAttributes* FVariableAttri;
};

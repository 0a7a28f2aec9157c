// The XML highlighter: element names, attribute names and values, namespace attributes
// and their values, entity references, comments, processing instructions, CDATA
// sections, DOCTYPE declarations with an internal subset, and text. No keyword table:
// a state machine over the range decides everything.
#pragma once

#include "highlight/KlvHighlighterBase.h"

// Quoted values have separate kinds for single and double quotes, and the xtkns kinds repeat the
// attribute, equal, value and reference kinds for namespace attributes. A token's kind therefore
// tells which sort of attribute it belongs to without looking back along the line.
enum TKlvXMLTokenKind : int32_t {
  xtkAposAttrValue,
  xtkAposEntityRef,
  xtkAttribute,
  xtkCDATA,
  xtkComment,
  xtkElement,
  xtkEntityRef,
  xtkEqual,
  xtkNull,
  xtkProcessingInstruction,
  xtkQuoteAttrValue,
  xtkQuoteEntityRef,
  xtkSpace,
  xtkSymbol,
  xtkText,
  xtknsAposAttrValue,
  xtknsAposEntityRef,
  xtknsAttribute,
  xtknsEqual,
  xtknsQuoteAttrValue,
  xtknsQuoteEntityRef,
  xtkDocType,
};

// The state carried from token to token and from line to line. A reference inside a value has its
// own state for each quote and attribute sort, so the scan knows which value to go on with after
// it. The numbering starts at xrsAposAttrValue, which makes xrsText 11: a zeroed state means the
// inside of a single-quoted value, not text.
enum TKlvXMLRangeState : int32_t {
  xrsAposAttrValue,
  xrsAPosEntityRef,
  xrsAttribute,
  xrsCDATA,
  xrsComment,
  xrsElement,
  xrsEntityRef,
  xrsEqual,
  xrsProcessingInstruction,
  xrsQuoteAttrValue,
  xrsQuoteEntityRef,
  xrsText,
  xrsnsAposAttrValue,
  xrsnsAPosEntityRef,
  xrsnsEqual,
  xrsnsQuoteAttrValue,
  xrsnsQuoteEntityRef,
  xrsDocType,
  xrsDocTypeSquareBraces,
};

class TKlvXMLKlv : public klv::highlight::TKlvScanHighlighter {
  KLV_CLASS(TKlvXMLKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvXMLKlv(TComponent* AOwner);

  static std::string GetLanguageName() { return "XML"; }
  // Can return null: the tests expect the element attribute for keywords, the attribute-name one
  // for identifiers and nullptr for strings.
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override;
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  // The range is the state number itself, so storing it for a line needs no allocation or release.
  TKlvRange GetRange() const override { return static_cast<TKlvRange>(FRange); }
  // A value beyond the last state is taken as text.
  void SetRange(TKlvRange Value) override;
  void ResetRange() override { FRange = xrsText; }
  void NextToken() override;
  // Uses slot 0 of Lang, which RestoreScanState reads back; the two must keep to the same slot.
  void SaveScanState(TKlvScanPoint& P) const override { P.Lang[0] = FRange; }
  void RestoreScanState(const TKlvScanPoint& P) override { FRange = P.Lang[0]; }

  // Stored with the component; no scan reads it.
  bool GetWantBracesParsed() const { return FWantBracesParsed; }
  void SetWantBracesParsed(bool Value) { FWantBracesParsed = Value; }

  TKlvHighlighterAttributes* GetElementAttri() const { return FElementAttri; }
  TKlvHighlighterAttributes* GetTextAttri() const { return FTextAttri; }
  TKlvHighlighterAttributes* GetSpaceAttri() const { return FSpaceAttri; }
  TKlvHighlighterAttributes* GetEntityRefAttri() const { return FEntityRefAttri; }
  TKlvHighlighterAttributes* GetProcessingInstructionAttri() const { return FProcessingInstructionAttri; }
  TKlvHighlighterAttributes* GetCDATAAttri() const { return FCDATAAttri; }
  TKlvHighlighterAttributes* GetCommentAttri() const { return FCommentAttri; }
  TKlvHighlighterAttributes* GetDocTypeAttri() const { return FDocTypeAttri; }
  TKlvHighlighterAttributes* GetAttributeAttri() const { return FAttributeAttri; }
  TKlvHighlighterAttributes* GetNamespaceAttributeAttri() const { return FnsAttributeAttri; }
  TKlvHighlighterAttributes* GetAttributeValueAttri() const { return FAttributeValueAttri; }
  TKlvHighlighterAttributes* GetNamespaceAttributeValueAttri() const { return FnsAttributeValueAttri; }
  TKlvHighlighterAttributes* GetSymbolAttri() const { return FSymbolAttri; }

 private:
  void Dispatch();
  void TagOpenProc();
  void RangeProc();
  void TextScan();
  void CommentScan();
  void ProcessingInstructionScan();
  void CDATAScan();
  void DocTypeScan();
  // Quote, kind and reference range come in as arguments, so one scan can serve both quote
  // characters and both attribute sorts.
  void ValueProc(uint8_t Quote, int32_t Kind, int32_t EntityRange);
  void EntityRefProc(int32_t Kind, int32_t BackRange);
  bool Follows(int32_t Pos, std::string_view Text) const;

  // Starts in the same state that ResetRange sets, so a new object can scan a document's first
  // line without a reset.
  int32_t FRange = xrsText;
  bool FWantBracesParsed = true;
  // The attribute pointers have no initialisers here, so the constructor must set them before a
  // getter is used.
  TKlvHighlighterAttributes* FElementAttri;
  TKlvHighlighterAttributes* FTextAttri;
  TKlvHighlighterAttributes* FSpaceAttri;
  TKlvHighlighterAttributes* FEntityRefAttri;
  TKlvHighlighterAttributes* FProcessingInstructionAttri;
  TKlvHighlighterAttributes* FCDATAAttri;
  TKlvHighlighterAttributes* FCommentAttri;
  TKlvHighlighterAttributes* FDocTypeAttri;
  TKlvHighlighterAttributes* FAttributeAttri;
  TKlvHighlighterAttributes* FnsAttributeAttri;
  TKlvHighlighterAttributes* FAttributeValueAttri;
  TKlvHighlighterAttributes* FnsAttributeValueAttri;
  TKlvHighlighterAttributes* FSymbolAttri;
};

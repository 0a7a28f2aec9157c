// The XML highlighter.
#include "highlight/KlvHighlighterXML.h"

#include <cstring>

using namespace klv::highlight;

// Scans XML as a state machine: FRange says which part of the markup comes next, and each
// NextToken call takes one token and sets the range for the call after it. Comments, CDATA
// sections, processing instructions, document types and text have scans of their own, while
// everything inside a tag goes through Dispatch to RangeProc. There a tag moves from element name
// to attribute name, equals sign, quoted value and back to attribute name, until ">" returns it to
// text. The range outlives the line, so constructs left open go on in the next one.
KLV_CLASS_IMPL(TKlvXMLKlv)

namespace {

// Names end at the first byte outside this table. "/", "=", ">" and the quotes are left out on
// purpose, because RangeProc relies on them to stop a name.
const TByteFlags NameChars = [] {
  TByteFlags F = FlagsOf("-.:_");
  AddRange(F, '0', '9');
  AddRange(F, 'A', 'Z');
  AddRange(F, 'a', 'z');
  return F;
}();

// The comma expression exists for its side effect: initialising this constant registers the class
// during static initialisation, without an explicit call.
const bool Registered = (RegisterHighlighterClass(TKlvXMLKlv::StaticClass()), true);

}  // namespace

TKlvXMLKlv::TKlvXMLKlv(TComponent* AOwner) : TKlvScanHighlighter(AOwner, xtkNull) {
  FElementAttri = NewAttri("Element Name", {fsBold}, clMaroon);
  FTextAttri = NewAttri("Text", {fsBold}, clBlack);
  FSpaceAttri = NewAttri("Whitespace");
  FEntityRefAttri = NewAttri("Entity Reference", {fsBold}, clBlue);
  FProcessingInstructionAttri = NewAttri("Processing Instruction", {}, clBlue);
  FCDATAAttri = NewAttri("CDATA Section", {fsItalic}, clOlive);
  FCommentAttri = NewAttri("Comment", {fsBold, fsItalic}, clGray, clSilver);
  FDocTypeAttri = NewAttri("DOCTYPE Section", {fsItalic}, clBlue);
  FAttributeAttri = NewAttri("Attribute Name", {}, clMaroon);
  FnsAttributeAttri = NewAttri("Namespace Attribute Name", {}, clRed);
  FAttributeValueAttri = NewAttri("Attribute Value", {fsBold}, clNavy);
  FnsAttributeValueAttri = NewAttri("Namespace Attribute Value", {fsBold}, clRed);
  FSymbolAttri = NewAttri("Symbol", {}, clBlue);
  AddAttributes({FSymbolAttri, FProcessingInstructionAttri, FDocTypeAttri, FCommentAttri, FElementAttri,
                 FAttributeAttri, FnsAttributeAttri, FAttributeValueAttri, FnsAttributeValueAttri, FEntityRefAttri,
                 FCDATAAttri, FSpaceAttri, FTextAttri});
  // Several slots share one attribute. FEntityRefAttri fills five, matching the five entity
  // reference kinds RangeProc hands out, so a change to its colour shows in all of them.
  FKindAttri = {FAttributeValueAttri,   FEntityRefAttri, FAttributeAttri,   FCDATAAttri,  FCommentAttri,
                FElementAttri,          FEntityRefAttri, FSymbolAttri,      nullptr,      FProcessingInstructionAttri,
                FAttributeValueAttri,   FEntityRefAttri, FSpaceAttri,       FSymbolAttri, FTextAttri,
                FnsAttributeValueAttri, FEntityRefAttri, FnsAttributeAttri, FSymbolAttri, FnsAttributeValueAttri,
                FEntityRefAttri,        FDocTypeAttri};
  FRange = xrsText;
  SetDefaultFilter("XML Files (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd");
}

TKlvHighlighterAttributes* TKlvXMLKlv::GetDefaultAttribute(int32_t Index) const {
  return PickDefaultAttribute(Index,
                              {FCommentAttri, FAttributeAttri, FElementAttri, nullptr, FSpaceAttri, FSymbolAttri});
}

TKlvCharSet TKlvXMLKlv::GetIdentifierChars() const { return WordChars(true, "-."); }

// The sample leaves the DOCTYPE bracket open across a line break and puts an entity reference
// inside a quoted value, which exercises the less obvious range changes.
std::string TKlvXMLKlv::GetSampleSource() const {
  return "<?xml version=\"1.0\"?>\r\n"
         "<!DOCTYPE root [\r\n"
         "  ]>\r\n"
         "<!-- Comment -->\r\n"
         "<root version=\"&test;\">\r\n"
         "  <![CDATA[ **CDATA section** ]]>\r\n"
         "</root>";
}

void TKlvXMLKlv::SetRange(TKlvRange Value) {
  // Anything above xrsDocTypeSquareBraces falls back to text. A range added after it in the enum
  // would be lost here unless this limit moves too.
  FRange = Value <= static_cast<TKlvRange>(xrsDocTypeSquareBraces) ? static_cast<int32_t>(Value) : xrsText;
}

bool TKlvXMLKlv::Follows(int32_t Pos, std::string_view Text) const {
  // The length is compared first so that memcmp stays within the line. The match is
  // case-sensitive, so "<!doctype" is not taken as a document type.
  return FLen - Pos >= static_cast<int32_t>(Text.size()) && std::memcmp(FLine + Pos, Text.data(), Text.size()) == 0;
}

void TKlvXMLKlv::NextToken() {
  FTokenPos = FRun;
  // Ranges with their own scan are picked out before Dispatch, so that "<" or ">" inside a comment
  // or processing instruction is not read as markup.
  switch (FRange) {
    case xrsCDATA: CDATAScan(); break;
    case xrsComment: CommentScan(); break;
    case xrsProcessingInstruction: ProcessingInstructionScan(); break;
    case xrsText: TextScan(); break;
    case xrsDocType:
    case xrsDocTypeSquareBraces: DocTypeScan(); break;
    default: Dispatch(); break;
  }
}

void TKlvXMLKlv::Dispatch() {
  const uint8_t C = Cur();
  // The end of the line and the two line break bytes have to be tested before the blanks, as all
  // three are below 32 and would otherwise go to SpaceProc.
  if (C == 0)
    NulProc(xtkSpace);
  else if (C == 10)
    LFProc(xtkSpace);
  else if (C == 13)
    CRProc(xtkSpace);
  else if (C <= 32)
    SpaceProc(xtkSpace, true);
  else if (C == '<')
    TagOpenProc();
  else if (C == '>') {
    FTokenKind = xtkSymbol;
    ++FRun;
    FRange = xrsText;
  } else {
    RangeProc();
  }
}

void TKlvXMLKlv::TagOpenProc() {
  // After this step FRun stands on the character behind "<", and the jumps below count from there:
  // 3 covers "!--", and 8 covers "!DOCTYPE" as well as "![CDATA[".
  ++FRun;
  if (Cur() == '/') ++FRun;
  if (Cur() == '!') {
    if (Follows(FRun + 1, "--")) {
      FRun += 3;
      FTokenKind = xtkSymbol;
      FRange = xrsComment;
    } else if (Follows(FRun + 1, "DOCTYPE")) {
      FRun += 8;
      FTokenKind = xtkDocType;
      FRange = xrsDocType;
    } else if (Follows(FRun + 1, "[CDATA[")) {
      FRun += 8;
      FTokenKind = xtkCDATA;
      FRange = xrsCDATA;
    } else {
      ++FRun;
      FTokenKind = xtkSymbol;
      FRange = xrsElement;
    }
  } else if (Cur() == '?') {
    ++FRun;
    FTokenKind = xtkProcessingInstruction;
    FRange = xrsProcessingInstruction;
  } else {
    FTokenKind = xtkSymbol;
    FRange = xrsElement;
  }
}

// Stops in front of the quote or "&" without taking it, so the token can be empty and only the
// range moves. For "&test;" in quotes, the first call stops at once and selects EntityRange,
// EntityRefProc takes the six characters, and the next call stops at the closing quote and selects
// xrsAttribute. At a line break the range stays, and the value goes on in the next line.
void TKlvXMLKlv::ValueProc(uint8_t Quote, int32_t Kind, int32_t EntityRange) {
  FTokenKind = Kind;
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    if (C == '&') {
      FRange = EntityRange;
      return;
    }
    if (C == Quote) {
      FRange = xrsAttribute;
      return;
    }
    ++FRun;
  }
}

void TKlvXMLKlv::EntityRefProc(int32_t Kind, int32_t BackRange) {
  FTokenKind = Kind;
  // Set before the loop, so the surrounding value or text resumes even when the reference ends at
  // a blank or the line end instead of a semicolon.
  FRange = BackRange;
  for (uint8_t C = Cur(); C > 32; C = Cur()) {
    ++FRun;
    if (C == ';') return;
  }
}

void TKlvXMLKlv::RangeProc() {
  switch (FRange) {
    case xrsElement:
      if (Cur() == '/') ++FRun;
      while (NameChars[Cur()]) ++FRun;
      FTokenKind = xtkElement;
      FRange = xrsAttribute;
      break;
    case xrsAttribute: {
      // This is the closing quote that ValueProc left behind. The range stays xrsAttribute, so
      // another attribute may follow.
      if (Cur() == '"' || Cur() == '\'') {
        FTokenKind = xtkSymbol;
        ++FRun;
        break;
      }
      while (NameChars[Cur()]) ++FRun;
      // The name counts as a namespace attribute if xmlns occurs anywhere in it, as in xmlns:xs.
      // The choice is carried on through the ns ranges, so the value is coloured to match.
      const bool Namespace = GetTokenView().find("xmlns") != std::string_view::npos;
      FTokenKind = Namespace ? xtknsAttribute : xtkAttribute;
      FRange = Namespace ? xrsnsEqual : xrsEqual;
      break;
    }
    case xrsEqual:
    case xrsnsEqual: {
      const bool Namespace = FRange == xrsnsEqual;
      FTokenKind = Namespace ? xtknsEqual : xtkEqual;
      // Takes everything up to and including the opening quote, so ="  is one token, and so is an
      // equals sign followed by a blank and a quote.
      for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
        ++FRun;
        if (C == '"') {
          FRange = Namespace ? xrsnsQuoteAttrValue : xrsQuoteAttrValue;
          return;
        }
        if (C == '\'') {
          FRange = Namespace ? xrsnsAposAttrValue : xrsAposAttrValue;
          return;
        }
        // Handles empty elements. In <br/> the name ends at the slash, the attribute step takes
        // nothing and moves on to xrsEqual, and the slash is then taken here as a symbol, leaving
        // ">" to Dispatch.
        if (C == '/') {
          FTokenKind = xtkSymbol;
          FRange = xrsElement;
          return;
        }
      }
      break;
    }
    case xrsQuoteAttrValue: ValueProc('"', xtkQuoteAttrValue, xrsQuoteEntityRef); break;
    case xrsnsQuoteAttrValue: ValueProc('"', xtknsQuoteAttrValue, xrsnsQuoteEntityRef); break;
    case xrsAposAttrValue: ValueProc('\'', xtkAposAttrValue, xrsAPosEntityRef); break;
    case xrsnsAposAttrValue: ValueProc('\'', xtknsAposAttrValue, xrsnsAPosEntityRef); break;
    case xrsQuoteEntityRef: EntityRefProc(xtkQuoteEntityRef, xrsQuoteAttrValue); break;
    case xrsnsQuoteEntityRef: EntityRefProc(xtknsQuoteEntityRef, xrsnsQuoteAttrValue); break;
    case xrsAPosEntityRef: EntityRefProc(xtkAposEntityRef, xrsAposAttrValue); break;
    case xrsnsAPosEntityRef: EntityRefProc(xtknsAposEntityRef, xrsnsAposAttrValue); break;
    case xrsEntityRef: EntityRefProc(xtkEntityRef, xrsText); break;
    default:
      // Ranges with a scan of their own never get here; text covers the rest.
      FTokenKind = xtkText;
      ++FRun;
      break;
  }
}

void TKlvXMLKlv::TextScan() {
  const uint8_t C0 = Cur();
  // A tab or line break goes to Dispatch, but a plain blank is 32 and so belongs to the text
  // token.
  if (C0 < 32 || C0 == '<') {
    Dispatch();
    return;
  }
  FTokenKind = xtkText;
  for (uint8_t C = C0; C >= 32 && C != '<'; C = Cur()) {
    if (C == '&') {
      FRange = xrsEntityRef;
      return;
    }
    ++FRun;
  }
}

void TKlvXMLKlv::CommentScan() {
  if (IsBreakOrEnd(Cur())) {
    Dispatch();
    return;
  }
  // The closing mark becomes a symbol token of its own. The loop below stops in front of it, so
  // the next call finds it here.
  if (Follows(FRun, "-->")) {
    FRun += 3;
    FTokenKind = xtkSymbol;
    FRange = xrsText;
    return;
  }
  FTokenKind = xtkComment;
  while (!IsBreakOrEnd(Cur()) && !Follows(FRun, "-->")) ++FRun;
}

void TKlvXMLKlv::ProcessingInstructionScan() {
  if (IsBreakOrEnd(Cur())) {
    Dispatch();
    return;
  }
  FTokenKind = xtkProcessingInstruction;
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    // FRun is already past ">", so the character before it is at FRun - 2. The bound keeps that
    // index from going negative when ">" is the first character of a line.
    if (C == '>' && FRun >= 2 && At(FRun - 2) == '?') {
      FRange = xrsText;
      return;
    }
  }
}

void TKlvXMLKlv::CDATAScan() {
  if (IsBreakOrEnd(Cur())) {
    Dispatch();
    return;
  }
  FTokenKind = xtkCDATA;
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    if (C == '>' && FRun >= 2 && At(FRun - 2) == ']') {
      FRange = xrsText;
      return;
    }
  }
}

void TKlvXMLKlv::DocTypeScan() {
  if (IsBreakOrEnd(Cur())) {
    Dispatch();
    return;
  }
  FTokenKind = xtkDocType;
  if (FRange == xrsDocType) {
    for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
      ++FRun;
      if (C == '>') {
        FRange = xrsText;
        return;
      }
      if (C == '[') {
        // A ">" between the brackets must not end the document type, so this loop looks only for
        // "]". If it finds one, the range is still xrsDocType and the next call takes the rest.
        for (uint8_t D = Cur(); !IsBreakOrEnd(D); D = Cur()) {
          ++FRun;
          if (D == ']') return;
        }
        FRange = xrsDocTypeSquareBraces;
        return;
      }
    }
    return;
  }
  // Resumes a bracket left open on an earlier line. In the sample, "  ]" is one token that returns
  // to xrsDocType, and the ">" after it is the next, which leads back to text.
  for (uint8_t C = Cur(); !IsBreakOrEnd(C); C = Cur()) {
    ++FRun;
    if (C == ']') {
      FRange = xrsDocType;
      return;
    }
  }
}

// The VRML97 highlighter: VRML97 worlds, their X3D counterparts written as XML, and the
// ECMAScript that scripts embed. One word table sorts every known word into one of
// nineteen categories, each with an attribute of its own; comments may be "#" or "//"
// lines, "/*" blocks or "<!--" blocks; the X3D header and document type may run over
// several lines.
#pragma once

#include "highlight/KlvHighlighterBase.h"

// Splits text into coloured tokens, one for each NextToken call. FRange carries what is still open
// from one token or line to the next, so scanning from the middle of a text needs the range stored
// at the end of the line before, given back through SetRange, while a scan from the top starts
// with ResetRange. Each token gets a kind from this enum, and the looks live in FAttri, which is
// numbered by order of creation and not by kind, so a kind must not index it directly.
enum TKlvVrml97TokenKind : int32_t {
  vrtkComment,
  vrtkIdentifier,
  vrtkKeyword,
  vrtkLineEnd,
  vrtkNumber,
  vrtkSpace,
  vrtkString,
  vrtkSymbol,
  vrtkUnknown,
  vrtkNonReservedKey,
  vrtkEvent,
  vrtkVrmlAppearance,
  vrtkVrmlAttribute,
  vrtkVrmlDefinition,
  vrtkVrmlEvent,
  vrtkVrmlGrouping,
  vrtkVrmlInterpolator,
  vrtkVrmlLight,
  vrtkVrmlNode,
  vrtkVrmlParameter,
  vrtkVrmlProto,
  vrtkVrmlSensor,
  vrtkVrmlShape,
  vrtkVrmlShapeHint,
  vrtkVrmlTimeDependent,
  vrtkVrmlViewpoint,
  vrtkVrmlWorldInfo,
  vrtkX3DDocType,
  vrtkX3DHeader,
};

// These values are what GetRange hands out as the state of a line. They run from 0 to 3 and so fit
// the low byte that SetRange keeps.
enum TKlvVrml97RangeState : int32_t { vrsNormal, vrsComment, vrsX3DHeader, vrsX3DDocType };

class TKlvVrml97Klv : public klv::highlight::TKlvScanHighlighter {
  KLV_CLASS(TKlvVrml97Klv, TKlvCustomHighlighter)
 public:
  explicit TKlvVrml97Klv(TComponent* AOwner);

  static std::string GetLanguageName() { return "Vrml97"; }
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override;
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override;
  TKlvRange GetRange() const override { return static_cast<TKlvRange>(FRange); }
  // Keeps the low byte without checking it against the enum: 0x103 becomes 3, which is
  // vrsX3DDocType. Callers should pass back only what GetRange gave them.
  void SetRange(TKlvRange Value) override { FRange = static_cast<int32_t>(Value & 0xFF); }
  void ResetRange() override { FRange = vrsNormal; }
  void NextToken() override;
  // FRange is the one piece of scan state this class adds, so one Lang slot is enough. A new field
  // that must survive between tokens has to be saved here and restored in RestoreScanState too.
  void SaveScanState(TKlvScanPoint& P) const override { P.Lang[0] = FRange; }
  void RestoreScanState(const TKlvScanPoint& P) override { FRange = P.Lang[0]; }

  // The kind the word table gives a word (vrtkIdentifier for one it does not hold).
  static int32_t WordKind(std::string_view Word);

  // The slot is 3 although vrtkNonReservedKey is 9, because slots follow the order of creation.
  TKlvHighlighterAttributes* GetNonReservedKeyAttri() const { return FAttri[3]; }
  TKlvHighlighterAttributes* GetCommentAttri() const { return FAttri[0]; }
  TKlvHighlighterAttributes* GetIdentifierAttri() const { return FAttri[1]; }
  TKlvHighlighterAttributes* GetEcmaScriptKeyAttri() const { return FAttri[2]; }
  TKlvHighlighterAttributes* GetEcmaScriptEventAttri() const { return FAttri[4]; }
  TKlvHighlighterAttributes* GetNumberAttri() const { return FAttri[5]; }
  TKlvHighlighterAttributes* GetSpaceAttri() const { return FAttri[6]; }
  TKlvHighlighterAttributes* GetStringAttri() const { return FAttri[7]; }
  TKlvHighlighterAttributes* GetSymbolAttri() const { return FAttri[8]; }
  // The attribute in the order of creation: 0 "Comment" ... 26 "X3DHeader".
  TKlvHighlighterAttributes* GetAttriByCreation(int32_t Index) const { return FAttri[static_cast<size_t>(Index)]; }
  // From here on the slot is the kind less two: vrtkVrmlAppearance is 11 and sits at 9,
  // vrtkX3DHeader is 28 and sits at 26.
  TKlvHighlighterAttributes* GetVrmlAppearanceAttri() const { return FAttri[9]; }
  TKlvHighlighterAttributes* GetVrmlAttributeAttri() const { return FAttri[10]; }
  TKlvHighlighterAttributes* GetVrmlDefinitionAttri() const { return FAttri[11]; }
  TKlvHighlighterAttributes* GetVrmlEventAttri() const { return FAttri[12]; }
  TKlvHighlighterAttributes* GetVrmlGroupingAttri() const { return FAttri[13]; }
  TKlvHighlighterAttributes* GetVrmlInterpolatorAttri() const { return FAttri[14]; }
  TKlvHighlighterAttributes* GetVrmlLightAttri() const { return FAttri[15]; }
  TKlvHighlighterAttributes* GetVrmlNodeAttri() const { return FAttri[16]; }
  TKlvHighlighterAttributes* GetVrmlParameterAttri() const { return FAttri[17]; }
  TKlvHighlighterAttributes* GetVrmlprotoAttri() const { return FAttri[18]; }
  TKlvHighlighterAttributes* GetVrmlSensorAttri() const { return FAttri[19]; }
  TKlvHighlighterAttributes* GetVrmlShapeAttri() const { return FAttri[20]; }
  TKlvHighlighterAttributes* GetVrmlShape_HintAttri() const { return FAttri[21]; }
  TKlvHighlighterAttributes* GetVrmlTime_dependentAttri() const { return FAttri[22]; }
  TKlvHighlighterAttributes* GetVrmlViewpointAttri() const { return FAttri[23]; }
  TKlvHighlighterAttributes* GetVrmlWorldInfoAttri() const { return FAttri[24]; }
  TKlvHighlighterAttributes* GetX3DDocTypeAttri() const { return FAttri[25]; }
  TKlvHighlighterAttributes* GetX3DHeaderAttri() const { return FAttri[26]; }

 private:
  void Dispatch();
  void StringProc();
  void SlashProc();
  void BangProc();
  void DocTypeRule();
  void HeaderBody();
  void CommentContinuation();
  void SymbolProc();

  int32_t FRange = vrsNormal;
  // There are 29 kinds, but vrtkLineEnd and vrtkUnknown have no getter here, which leaves 27
  // slots. The braces start them all as null.
  std::array<TKlvHighlighterAttributes*, 27> FAttri{};
};

// The VRML97 highlighter: the word table, tokens and ranges of lines, the sample source, defaults.
#include "highlight/KlvHighlighterVrml97.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// Checks the VRML97 scanner from the outside, by feeding it lines and comparing token kinds, token
// texts and the range left at the end. The first test scans single words, the second whole lines
// from a chosen starting range, and the third the built-in sample together with the attribute
// defaults. The fixture supplies the scanner, and the helpers from the test support header do the
// scanning and comparing.
class Vrml97Highlighter : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so no range or attribute change carries
  // over from one test to the next. The null owner leaves the fixture to destroy the scanner.
  TKlvVrml97Klv H{nullptr};
};

// Many rows come in pairs that differ only in case, since folding case would merge their
// categories. The sharpest example is NULL, null and Null, which give vrtkVrmlParameter,
// vrtkKeyword and vrtkNonReservedKey.
TEST_F(Vrml97Highlighter, WordTableSortsWordsByCaseSensitiveCategory) {
  const struct {
    const char* Word;
    int32_t Kind;
  } Rows[] = {
      {"Transform", vrtkVrmlGrouping},
      {"transform", vrtkIdentifier},
      {"Appearance", vrtkVrmlAppearance},
      {"appearance", vrtkVrmlAttribute},
      {"Text", vrtkVrmlShape},
      {"text", vrtkNonReservedKey},
      {"STYLE", vrtkVrmlParameter},
      {"style", vrtkVrmlAttribute},
      {"FALSE", vrtkVrmlParameter},
      {"NULL", vrtkVrmlParameter},
      {"false", vrtkKeyword},
      {"null", vrtkKeyword},
      {"Null", vrtkNonReservedKey},
      {"NurbsPositionInterpolator", vrtkVrmlInterpolator},
      {"X3DEnvironmentalSensorNode", vrtkVrmlProto},
      {"TextureCoordinateGenerator", vrtkVrmlAppearance},
      {"ArcClose2D", vrtkVrmlShape},
      {"X3DTriggerNode", vrtkVrmlProto},
      {"DEF", vrtkVrmlProto},
      {"def", vrtkIdentifier},
      {"SFNode", vrtkVrmlDefinition},
      {"eventIn", vrtkVrmlEvent},
      {"onClick", vrtkEvent},
      {"PointLight", vrtkVrmlLight},
      {"Script", vrtkVrmlNode},
      {"TouchSensor", vrtkVrmlSensor},
      {"IndexedFaceSet", vrtkVrmlShapeHint},
      {"AudioClip", vrtkVrmlTimeDependent},
      {"Viewpoint", vrtkVrmlViewpoint},
      {"WorldInfo", vrtkVrmlWorldInfo},
      {"a_1", vrtkIdentifier},
      {"zzzzzzzzzzzzzz", vrtkIdentifier},
  };
  for (const auto& R : Rows) {
    // Names the word in a failure message, as the loop would otherwise report the same source line
    // for every row.
    SCOPED_TRACE(R.Word);
    const TLineScan S = ScanLine(H, R.Word, vrsNormal);
    // Guards the index below and also proves that the word was not split: a_1 has to come out as
    // one token, underscore and digit included.
    ASSERT_EQ(S.Tokens.size(), 1u);
    EXPECT_EQ(S.Tokens[0].Kind, R.Kind);
  }
  // Kinds and attributes are numbered differently, so these lines pin the mapping at a few points:
  // vrtkNonReservedKey, for instance, is 9 but its attribute is the fourth one created. An unknown
  // byte has no attribute at all, so callers must be ready for null.
  EXPECT_EQ(H.GetKindAttribute(vrtkVrmlGrouping), H.GetVrmlGroupingAttri());
  EXPECT_EQ(H.GetKindAttribute(vrtkX3DHeader), H.GetX3DHeaderAttri());
  EXPECT_EQ(H.GetKindAttribute(vrtkNonReservedKey), H.GetNonReservedKeyAttri());
  EXPECT_EQ(H.GetKindAttribute(vrtkUnknown), nullptr);
}

TEST_F(Vrml97Highlighter, LinesGiveTheirTokensAndRanges) {
  // Each case gives a name, the range before the line, the line, its tokens and the range after
  // it. Several pin behaviour that is easy to change by accident: 01x splits into 01 and x while
  // 0x1F stays whole, 1e5 splits into 1 and e5, and a question mark turns the rest of the line
  // into header text even within an expression. In the Windows-1251 case the letters sit inside a
  // string and a comment, so they take the kind of that token.
  const std::vector<TLineCase> Cases = {
      {"X3D header",
       vrsNormal,
       "<?xml version=1?>",
       {{vrtkSymbol, "<"}, {vrtkX3DHeader, "?xml version=1?"}, {vrtkSymbol, ">"}},
       vrsNormal},
      {"header left open", vrsNormal, "<?xml", {{vrtkSymbol, "<"}, {vrtkX3DHeader, "?xml"}}, vrsX3DHeader},
      {"header closed on a later line", vrsX3DHeader, " a?>", {{vrtkX3DHeader, " a?"}, {vrtkSymbol, ">"}}, vrsNormal},
      {"document type",
       vrsNormal,
       "<!DOCTYPE X3D PUBLIC x>",
       {{vrtkSymbol, "<"}, {vrtkX3DDocType, "!DOCTYPE X3D PUBLIC x"}, {vrtkSymbol, ">"}},
       vrsNormal},
      {"document type left open",
       vrsNormal,
       "<!DOCTYPE X3D",
       {{vrtkSymbol, "<"}, {vrtkX3DDocType, "!DOCTYPE X3D"}},
       vrsX3DDocType},
      {"a > first in a token stays inside",
       vrsX3DDocType,
       ">a>",
       {{vrtkX3DDocType, ">a"}, {vrtkSymbol, ">"}},
       vrsNormal},
      {"XML comment",
       vrsNormal,
       "<!-- note -->",
       {{vrtkSymbol, "<"}, {vrtkComment, "!-- note --"}, {vrtkSymbol, ">"}},
       vrsNormal},
      {"<!----> stays open", vrsNormal, "<!---->", {{vrtkSymbol, "<"}, {vrtkComment, "!---->"}}, vrsComment},
      {"block comment continued closes at --",
       vrsComment,
       "a -- b",
       {{vrtkComment, "a --"}, {vrtkSpace, " "}, {vrtkIdentifier, "b"}},
       vrsNormal},
      {"block comment left open", vrsNormal, "/* a", {{vrtkComment, "/* a"}}, vrsComment},
      {"not-equals is two symbols",
       vrsNormal,
       "a != b",
       {{vrtkIdentifier, "a"},
        {vrtkSpace, " "},
        {vrtkSymbol, "!"},
        {vrtkSymbol, "="},
        {vrtkSpace, " "},
        {vrtkIdentifier, "b"}},
       vrsNormal},
      {"numbers",
       vrsNormal,
       "0x1F 01x .5 1e5 -2.4",
       {{vrtkNumber, "0x1F"},
        {vrtkSpace, " "},
        {vrtkNumber, "01"},
        {vrtkIdentifier, "x"},
        {vrtkSpace, " "},
        {vrtkSymbol, "."},
        {vrtkNumber, "5"},
        {vrtkSpace, " "},
        {vrtkNumber, "1"},
        {vrtkIdentifier, "e5"},
        {vrtkSpace, " "},
        {vrtkSymbol, "-"},
        {vrtkNumber, "2.4"}},
       vrsNormal},
      {"escaped quote inside a string", vrsNormal, "\"a\\\"b\"", {{vrtkString, "\"a\\\"b\""}}, vrsNormal},
      {"unknown bytes have no attribute", vrsNormal, "$@", {{vrtkUnknown, "$"}, {vrtkUnknown, "@"}}, vrsNormal},
      {"question mark opens a header",
       vrsNormal,
       "a ? b : c",
       {{vrtkIdentifier, "a"}, {vrtkSpace, " "}, {vrtkX3DHeader, "? b : c"}},
       vrsX3DHeader},
      {"bang-dash-dash opens a comment",
       vrsNormal,
       "if (!--x)",
       {{vrtkKeyword, "if"}, {vrtkSpace, " "}, {vrtkSymbol, "("}, {vrtkComment, "!--x)"}},
       vrsComment},
      {"comments and operators",
       vrsNormal,
       "a++ // c",
       {{vrtkIdentifier, "a"}, {vrtkSymbol, "++"}, {vrtkSpace, " "}, {vrtkComment, "// c"}},
       vrsNormal},
      {"Windows-1251 letters are unknown bytes",
       vrsNormal,
       Cp1251("Text { string \"мир\" } # ы"),
       {{vrtkVrmlShape, "Text"},
        {vrtkSpace, " "},
        {vrtkSymbol, "{"},
        {vrtkSpace, " "},
        {vrtkVrmlAttribute, "string"},
        {vrtkSpace, " "},
        {vrtkString, Cp1251("\"мир\"")},
        {vrtkSpace, " "},
        {vrtkSymbol, "}"},
        {vrtkSpace, " "},
        {vrtkComment, Cp1251("# ы")}},
       vrsNormal},
      {"empty line keeps the range", vrsX3DDocType, "", {}, vrsX3DDocType},
  };
  CheckCases(H, Cases);
}

TEST_F(Vrml97Highlighter, SampleSourceTilesAndAttributesHaveTheirDefaults) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  // Stops the test here if the sample has changed length, before the rescan works through its
  // lines.
  ASSERT_EQ(Lines.size(), 56u);
  TKlvVrml97Klv Other(nullptr);
  CheckRescanFromStoredRange(H, Other, Lines, "/* noise");
  // This has to be an assertion that stops the test, since GetAttriByCreation below does not check
  // its index.
  ASSERT_EQ(H.GetAttributeCount(), 27);
  EXPECT_EQ(H.GetAttriByCreation(0)->GetName(), "Comment");
  EXPECT_EQ(H.GetCommentAttri()->GetForeground(), clNavy);
  EXPECT_EQ(H.GetCommentAttri()->GetBackground(), clGray);
  // The outer parentheses keep the comma inside the braces from splitting the macro argument in
  // two.
  EXPECT_EQ(H.GetVrmlNodeAttri()->GetStyle(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(H.GetVrmlParameterAttri()->GetForeground(), 0xF0CAA6u);
  EXPECT_EQ(H.GetVrmlDefinitionAttri()->GetBackground(), clRed);
  EXPECT_EQ(H.GetX3DHeaderAttri()->GetName(), "X3DHeader");
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrKeyword), H.GetEcmaScriptKeyAttri());
  EXPECT_EQ(H.LanguageName(), "Vrml97");
}

}  // namespace

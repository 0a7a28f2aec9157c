// The XML highlighter: tokens and ranges of lines, the sample source, defaults.
#include "highlight/KlvHighlighterXML.h"

#include <gtest/gtest.h>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"

using namespace klv::highlight::test;

namespace {

// GoogleTest builds a new fixture for each test, so the range left in H by one test cannot reach
// the next.
class XmlHighlighter : public ::testing::Test {
 protected:
  TKlvXMLKlv H{nullptr};
};

// Each case gives a name, the range the line starts in, the line, its expected tokens in order and
// the range left at its end. Constructs that span lines are covered in halves: "<!-- a" must end
// in xrsComment, and another case starts in xrsComment and must close it with "-->" before the "x"
// becomes text.
TEST_F(XmlHighlighter, LinesGiveTheirTokensAndRanges) {
  // Joined together, the tokens of a case give back its whole line, even where some of them are
  // empty. In "&test;" the value begins with a reference, so an empty xtkQuoteAttrValue comes
  // before it and another between it and the closing quote. In the same way a "/" straight after a
  // value follows an empty xtkAttribute. Some endings are looser than in XML itself: CDATA stops
  // at the first "]>", so " a]>" closes it and "b ]]>" is text, and "<?>" is complete at its ">".
  const std::vector<TLineCase> Cases = {
      {"entity reference inside a value",
       xrsText,
       "<root version=\"&test;\">",
       {{xtkSymbol, "<"},
        {xtkElement, "root"},
        {xtkSpace, " "},
        {xtkAttribute, "version"},
        {xtkEqual, "=\""},
        {xtkQuoteAttrValue, ""},
        {xtkQuoteEntityRef, "&test;"},
        {xtkQuoteAttrValue, ""},
        {xtkSymbol, "\""},
        {xtkSymbol, ">"}},
       xrsText},
      {"namespace attribute",
       xrsText,
       "<a xmlns:b=\"u\" c='v'/>",
       {{xtkSymbol, "<"},
        {xtkElement, "a"},
        {xtkSpace, " "},
        {xtknsAttribute, "xmlns:b"},
        {xtknsEqual, "=\""},
        {xtknsQuoteAttrValue, "u"},
        {xtkSymbol, "\""},
        {xtkSpace, " "},
        {xtkAttribute, "c"},
        {xtkEqual, "='"},
        {xtkAposAttrValue, "v"},
        {xtkSymbol, "'"},
        {xtkAttribute, ""},
        {xtkSymbol, "/"},
        {xtkSymbol, ">"}},
       xrsText},
      {"namespace value in single quotes with a reference",
       xrsText,
       "<a xmlns='&r;x'>",
       {{xtkSymbol, "<"},
        {xtkElement, "a"},
        {xtkSpace, " "},
        {xtknsAttribute, "xmlns"},
        {xtknsEqual, "='"},
        {xtknsAposAttrValue, ""},
        {xtknsAposEntityRef, "&r;"},
        {xtknsAposAttrValue, "x"},
        {xtkSymbol, "'"},
        {xtkSymbol, ">"}},
       xrsText},
      {"closing tag", xrsText, "</root>", {{xtkSymbol, "</"}, {xtkElement, "root"}, {xtkSymbol, ">"}}, xrsText},
      {"comment on one line",
       xrsText,
       "<!-- c -->",
       {{xtkSymbol, "<!--"}, {xtkComment, " c "}, {xtkSymbol, "-->"}},
       xrsText},
      {"comment left open", xrsText, "<!-- a", {{xtkSymbol, "<!--"}, {xtkComment, " a"}}, xrsComment},
      {"comment closed on a later line",
       xrsComment,
       "b -->x",
       {{xtkComment, "b "}, {xtkSymbol, "-->"}, {xtkText, "x"}},
       xrsText},
      {"processing instruction",
       xrsText,
       "<?xml version=\"1.0\"?>",
       {{xtkProcessingInstruction, "<?"}, {xtkProcessingInstruction, "xml version=\"1.0\"?>"}},
       xrsText},
      {"<?> ends at once",
       xrsText,
       "<?>",
       {{xtkProcessingInstruction, "<?"}, {xtkProcessingInstruction, ">"}},
       xrsText},
      {"CDATA section ends at the first ]>",
       xrsText,
       "<![CDATA[ a]>b ]]>",
       {{xtkCDATA, "<![CDATA["}, {xtkCDATA, " a]>"}, {xtkText, "b ]]>"}},
       xrsText},
      {"DOCTYPE with an internal subset opened",
       xrsText,
       "<!DOCTYPE root [",
       {{xtkDocType, "<!DOCTYPE"}, {xtkDocType, " root ["}},
       xrsDocTypeSquareBraces},
      {"internal subset closed", xrsDocTypeSquareBraces, "  ]>", {{xtkDocType, "  ]"}, {xtkDocType, ">"}}, xrsText},
      {"internal subset on one line",
       xrsText,
       "<!DOCTYPE a [x]>",
       {{xtkDocType, "<!DOCTYPE"}, {xtkDocType, " a [x]"}, {xtkDocType, ">"}},
       xrsText},
      {"entity references in text",
       xrsText,
       "a &amp; b &c d",
       {{xtkText, "a "}, {xtkEntityRef, "&amp;"}, {xtkText, " b "}, {xtkEntityRef, "&c"}, {xtkText, " d"}},
       xrsText},
      {"tag left open at the end of a line",
       xrsText,
       "<a b",
       {{xtkSymbol, "<"}, {xtkElement, "a"}, {xtkSpace, " "}, {xtkAttribute, "b"}},
       xrsEqual},
      {"value continued",
       xrsQuoteAttrValue,
       "rest\"/>",
       {{xtkQuoteAttrValue, "rest"}, {xtkSymbol, "\""}, {xtkAttribute, ""}, {xtkSymbol, "/"}, {xtkSymbol, ">"}},
       xrsText},
      {"Windows-1251 text",
       xrsText,
       Cp1251("Привет <b>мир</b>"),
       {{xtkText, Cp1251("Привет ")},
        {xtkSymbol, "<"},
        {xtkElement, "b"},
        {xtkSymbol, ">"},
        {xtkText, Cp1251("мир")},
        {xtkSymbol, "</"},
        {xtkElement, "b"},
        {xtkSymbol, ">"}},
       xrsText},
      {"a TAB starts a new blank token", xrsAttribute, " \t", {{xtkSpace, " "}, {xtkSpace, "\t"}}, xrsAttribute},
  };
  // The same H runs the whole table, which is why each case names its own start range instead of
  // relying on the one before.
  CheckCases(H, Cases);
}

// Covers what the line table does not: scanning the sample source again from stored ranges, and
// the attribute set with its default colours and styles.
TEST_F(XmlHighlighter, SampleSourceTilesAndAttributesHaveTheirDefaults) {
  const std::vector<std::string> Lines = SplitLines(H.GetSampleSource());
  ASSERT_EQ(Lines.size(), 7u);
  // A second highlighter that has scanned nothing, so whatever it knows about earlier lines has to
  // come from a range handed to it.
  TKlvXMLKlv Other(nullptr);
  // The last argument is a line that leaves a comment open. A highlighter that kept that state
  // would turn the following sample text into comment tokens, so a range that is not put back
  // shows up.
  CheckRescanFromStoredRange(H, Other, Lines, "<!-- noise");
  // Compared by index below, so the order matters as well as the names; it is alphabetical, not
  // the order of the fields in the class.
  const char* Names[] = {"Attribute Name",
                         "Attribute Value",
                         "CDATA Section",
                         "Comment",
                         "DOCTYPE Section",
                         "Element Name",
                         "Entity Reference",
                         "Namespace Attribute Name",
                         "Namespace Attribute Value",
                         "Processing Instruction",
                         "Symbol",
                         "Text",
                         "Whitespace"};
  // An assertion rather than an expectation: with fewer than 13 attributes the loop would ask for
  // indexes that do not exist.
  ASSERT_EQ(H.GetAttributeCount(), 13);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(H.GetAttribute(i)->GetName(), Names[i]);
  // The outer parentheses are needed because the preprocessor would otherwise split the macro
  // argument at the comma inside the braces.
  EXPECT_EQ(H.GetCommentAttri()->GetStyle(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(H.GetCommentAttri()->GetForeground(), clGray);
  EXPECT_EQ(H.GetCommentAttri()->GetBackground(), clSilver);
  EXPECT_EQ(H.GetTextAttri()->GetForeground(), clBlack);
  // XML has no keyword table here, so element names stand in for keywords and attribute names for
  // identifiers, while strings have no default at all.
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrKeyword), H.GetElementAttri());
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrIdentifier), H.GetAttributeAttri());
  EXPECT_EQ(H.GetDefaultAttribute(DefaultAttrString), nullptr);
  EXPECT_TRUE(H.GetWantBracesParsed());
  EXPECT_EQ(H.LanguageName(), "XML");
}

}  // namespace

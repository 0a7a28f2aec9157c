// The application's HTML configuration of the multi-language highlighter: styles,
// scripts and PHP inside HTML, drawn through the shared instances.
#include <gtest/gtest.h>

#include <algorithm>

#include "classlib/SysUtils.h"
#include "highlight/HighlighterTestSupport.h"
#include "highlight/KlvHighlighterShared.h"

using namespace klv::highlight::test;

namespace {

// Checks that HTML with embedded CSS, JavaScript and PHP is split among the shared highlighters
// and that each part resumes on a later line. Document leaves a CSS comment, a script comment, a
// here-document and an HTML comment open at line ends, so the meaning of a line depends on the
// range stored from the line before. Multi switches between the schemes and lets the highlighters
// in Shared colour the parts. Many results are compared by attribute pointer, which tells which
// language coloured a token.
const std::vector<std::string> Document = {
    "<html><head>",
    "<STYLE type=\"text/css\">",
    "body { color: red } /* open",
    "still */ p { top: 0 }",
    "</style>",
    "<script>var s = \"a\"; /* c",
    "*/ x = 1;</script><p>text &amp; more</p>",
    "<?php $a = <<<EOT",
    "body EOT;",
    "?><b>end</b> <!-- html",
    "comment --> <?php echo 1; ?>",
};

class EmbeddedLanguages : public ::testing::Test {
 protected:
  EmbeddedLanguages() { Shared.ConfigureHtmlMulti(&Multi); }
  TKlvSharedHighlighters Shared;
  // Declared after Shared and so destroyed before it: the highlighters outlive the Multi that uses
  // them.
  TKlvMultiKlv Multi{nullptr};

  // The attribute of the token whose text is Text in line Line.
  TKlvHighlighterAttributes* AttrOf(size_t Line, const std::string& Text) {
    TKlvRange Range = 0;
    // Scans from the first line on, since the state at the start of Line comes from the lines
    // before it.
    for (size_t i = 0; i <= Line; ++i) {
      if (i == 0)
        Multi.ResetRange();
      else
        Multi.SetRange(Range);
      Multi.SetLine(Document[i], static_cast<int32_t>(i));
      // A highlighter that stops advancing fails the test instead of hanging it.
      for (size_t Steps = 0; !Multi.IsEndOfLine(); ++Steps) {
        // The bound leaves room for empty tokens: for a line of 8 bytes the limit is 32, and the
        // test gives up when Steps reaches 33.
        if (Steps > 2 * Document[i].size() + 16) {
          ADD_FAILURE() << "the scan does not end in line " << i;
          return nullptr;
        }
        // The first token with this text wins. Leaving in mid-line is fine because the next call
        // starts from ResetRange.
        if (i == Line && Multi.GetTokenText() == Text) return Multi.GetTokenAttribute();
        Multi.NextToken();
      }
      Range = Multi.GetRange();
    }
    ADD_FAILURE() << "no token " << Text << " in line " << Line;
    return nullptr;
  }
};

TEST_F(EmbeddedLanguages, PartsAreColouredByTheirLanguages) {
  EXPECT_EQ(AttrOf(0, "html"), Shared.KlvHTML->GetKeyAttri());
  // The marker is the tag's name; the rest of the tag belongs to the style part.
  EXPECT_EQ(AttrOf(1, "<STYLE"), Multi.GetSchemes()->GetScheme(0)->GetMarkerAttri());
  // The CSS highlighter reads the rest of the tag as a selector, which stops at a slash, so the
  // token ends before "/css".
  EXPECT_EQ(AttrOf(1, " type=\"text"), Shared.KlvCSS->GetKeyAttri());
  EXPECT_EQ(AttrOf(2, "color"), Shared.KlvCSS->GetPropertyAttri());
  EXPECT_EQ(AttrOf(3, "still */"), Shared.KlvCSS->GetCommentAttri());
  EXPECT_EQ(AttrOf(3, "top"), Shared.KlvCSS->GetPropertyAttri());
  EXPECT_EQ(AttrOf(5, "var"), Shared.KlvJS->GetKeyAttri());
  EXPECT_EQ(AttrOf(6, "*/"), Shared.KlvJS->GetCommentAttri());
  EXPECT_EQ(AttrOf(6, "</script>"), Multi.GetSchemes()->GetScheme(1)->GetMarkerAttri());
  EXPECT_EQ(AttrOf(6, "&amp;"), Shared.KlvHTML->GetAndAttri());
  EXPECT_EQ(AttrOf(7, "$a"), Shared.KlvPHP->GetVariableAttri());
  // The terminator gets a token of its own although other text stands before it on the line.
  EXPECT_EQ(AttrOf(8, "EOT"), Shared.KlvPHP->GetStringAttri());
  EXPECT_EQ(AttrOf(9, "end"), Shared.KlvHTML->GetTextAttri());
  EXPECT_EQ(AttrOf(10, "comment -->"), Shared.KlvHTML->GetCommentAttri());
  EXPECT_EQ(AttrOf(10, "echo"), Shared.KlvPHP->GetKeyAttri());
}

TEST_F(EmbeddedLanguages, EveryLineRescansFromItsStoredRange) {
  // A second document scanned in between through the same shared instances.
  TKlvMultiKlv Other(nullptr);
  // Both multi-language highlighters drive the same instances in Shared, so state kept only inside
  // a CSS or PHP instance would be overwritten by the other's scan.
  Shared.ConfigureHtmlMulti(&Other);
  CheckRescanFromStoredRange(Multi, Other, Document, "<style>/* x <?php $q = <<<ZZ");
  CheckRescanFromStoredRange(Multi, Multi, Document, "<script> /* y");
}

TEST_F(EmbeddedLanguages, HereDocumentStatesStayBoundedThroughTheSchemes) {
  // Each distinct terminator is a distinct PHP range, which the multi-language
  // highlighter keeps in its table of wide states: both tables stay bounded.
  const size_t Before = TKlvMultiKlv::OverflowStateCount();
  // Three times as many terminators as slots (T0, T1 and so on) forces slots to be reused.
  for (int32_t i = 0; i < 3 * TKlvPHPKlv::HereDocSlots; ++i) {
    Multi.ResetRange();
    Multi.SetLine("<p><?php $a = <<<T" + std::to_string(i), 0);
    Multi.SkipToEol();
    ASSERT_EQ(Multi.CurrentScheme(), 2);
  }
  EXPECT_LE(TKlvPHPKlv::HereDocTerminatorCount(), TKlvPHPKlv::HereDocSlots);
  // The table is static and may hold entries from earlier tests, so the growth since Before is
  // limited, not the total.
  EXPECT_LE(TKlvMultiKlv::OverflowStateCount(), Before + TKlvPHPKlv::HereDocSlots);
  // A line inside a here-document still continues it from its stored range.
  const TLineScan Open = ScanLine(Multi, "<?php $b = <<<END", 0, true);
  // END closes the here-document and "?>" the PHP part, so the line must end in the same range as
  // a plain "<p>".
  EXPECT_EQ(ScanLine(Multi, "text END; ?><p>", Open.EndRange).EndRange, ScanLine(Multi, "<p>", 0, true).EndRange);
}

TEST_F(EmbeddedLanguages, DocCommentLeftOpenColoursTheLinesToTheEndOfTheFile) {
  const std::vector<std::vector<std::string>> Docs = {
      {"<?php", "/**"}, {"<?php", "/**", " * doc"}, {"<?php", "/**", "x", ""}, {"<?", "/** a", "*", "end"}};
  for (const std::vector<std::string>& Doc : Docs) {
    SCOPED_TRACE(Doc.back());
    const std::vector<TLineScan> S = ScanDocument(Multi, Doc);
    for (size_t i = 1; i < Doc.size(); ++i)
      for (const TTok& T : S[i].Tokens) EXPECT_EQ(T.Kind, ptkComment) << "line " << i << ": " << T.Text;
    EXPECT_EQ(Multi.CurrentScheme(), 2);
    EXPECT_EQ(Shared.KlvPHP->GetRange(), static_cast<TKlvRange>(prsComment));
  }
}

TEST_F(EmbeddedLanguages, RussianTextTilesThroughTheSchemes) {
  const std::vector<std::string> Lines = {Cp1251("<p>Привет, мир</p><style>p { font-family: Шрифт }</style>"),
                                          Cp1251("<script>var t = 'текст'; // ы</script> конец")};
  const std::vector<TLineScan> S = ScanDocument(Multi, Lines);
  // Tokens 0 to 2 are "<", "p" and ">".
  EXPECT_EQ(S[0].Tokens[3], (TTok{htkText, Cp1251("Привет, мир")}));
  // The closing tag ends the script even inside a "//" comment, and what follows is HTML text
  // again.
  EXPECT_EQ(S[1].Tokens.back(), (TTok{htkText, Cp1251(" конец")}));
}

TEST_F(EmbeddedLanguages, EveryAttributeOfTheTreeHasAUniqueName) {
  const struct {
    TKlvCustomHighlighter* H;
    const char* Name;
  } Classes[] = {{Shared.KlvHTML, "HTML"}, {Shared.KlvXML, "XML"},    {Shared.KlvVrml, "Vrml97"},
                 {Shared.KlvCSS, "Css"},   {Shared.KlvPHP, "PHP"},    {Shared.KlvPerl, "Perl"},
                 {Shared.KlvJava, "Java"}, {Shared.KlvJS, "JScript"}, {Shared.KlvVBS, "VBScript"},
                 {&Multi, "Multi"}};
  for (const auto& C : Classes) EXPECT_EQ(HighlighterFriendlyName(C.H->ClassName()), C.Name);

  std::vector<std::string> Names;
  auto Collect = [&Names](TKlvCustomHighlighter*, TKlvHighlighterAttributes*, const std::string& Name,
                          const std::vector<void*>&) {
    Names.push_back(Name);
    return true;
  };
  ASSERT_TRUE(EnumHighlighterAttributes(&Multi, true, Collect, {}));
  // Multi's count covers the attributes of its schemes' highlighters as well as its own markers.
  EXPECT_EQ(static_cast<int32_t>(Names.size()), Multi.GetAttributeCount());
  EXPECT_EQ(Names.front(), "HTML1.Comment");
  EXPECT_NE(std::find(Names.begin(), Names.end(), "Multi1.Marker1"), Names.end());
  EXPECT_NE(std::find(Names.begin(), Names.end(), "Css1.Color Value"), Names.end());
  EXPECT_NE(std::find(Names.begin(), Names.end(), "JScript1.Event"), Names.end());
  EXPECT_NE(std::find(Names.begin(), Names.end(), "PHP1.Variable"), Names.end());
  std::vector<std::string> Sorted = Names;
  std::sort(Sorted.begin(), Sorted.end());
  // Sorting brings equal names together, so finding no equal neighbours means there are no
  // duplicates.
  EXPECT_EQ(std::adjacent_find(Sorted.begin(), Sorted.end()), Sorted.end());
}

}  // namespace

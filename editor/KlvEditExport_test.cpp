// The exporters over a small highlighter: the ranges they take and refuse, the attribute
// markup of each format, escapes, headers and footers, the clipboard HTML envelope, and
// what reaches the clipboard.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "classlib/Clipbrd.h"
#include "classlib/Exceptions.h"
#include "classlib/Strings.h"
#include "editor/KlvEditExport.h"
#include "editor/KlvEditTextBuffer.h"
#include "editor/KlvExportHTML.h"
#include "editor/KlvExportRTF.h"
#include "editor/KlvExportTeX.h"
#include "editor/KlvHighlighterTestUtil.h"
#include "platform/CodePages.h"
#include "platform/win32.h"

namespace {

// The caller owns the returned list, which keeps the strings in the order given. Lines({}) gives a
// list of no lines, the input that ExportAll is expected to refuse.
std::unique_ptr<TStringList> Lines(std::initializer_list<std::string> L) {
  auto S = std::make_unique<TStringList>();
  for (const std::string& X : L) S->Add(X);
  return S;
}

// The part of Text between two marks (exclusive), empty when either is missing.
std::string Between(const std::string& Text, const std::string& From, const std::string& To) {
  // The search for To starts behind From, so a mark cannot close itself. Two marks that touch give
  // an empty string as well, the same result as a missing mark.
  const size_t A = Text.find(From);
  if (A == std::string::npos) return {};
  const size_t B = Text.find(To, A + From.size());
  if (B == std::string::npos) return {};
  return Text.substr(A + From.size(), B - A - From.size());
}

size_t Count(const std::string& Text, const std::string& What) {
  size_t N = 0;
  // Each search resumes behind the last match, so matches do not overlap: "aaa" holds "aa" once.
  // What must not be empty, since the position would then stay where it is and the loop would not
  // end.
  for (size_t P = Text.find(What); P != std::string::npos; P = Text.find(What, P + What.size())) ++N;
  return N;
}

// Googletest builds a new fixture for each test, so a setting such as SetCreateTeXFragment does
// not reach the next one. H is declared before the exporters and is therefore destroyed after
// them, which keeps the highlighter alive for as long as they point to it.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    H = std::make_unique<TTestKlv>(nullptr);
    H->Symbol->SetStyle(TFontStyles{fsBold});  // a colour and a style, for each format's markup of both
    Html = std::make_unique<TKlvExporterHTML>(nullptr);
    Rtf = std::make_unique<TKlvExporterRTF>(nullptr);
    Tex = std::make_unique<TKlvExporterTeX>(nullptr);
    for (TKlvCustomExporter* E : All()) {
      E->SetHighlighter(H.get());
      // As text, the HTML output starts without the clipboard header. The tests of that header and
      // of the registered clipboard format turn this off themselves.
      E->SetExportAsText(true);
    }
  }
  std::vector<TKlvCustomExporter*> All() { return {Html.get(), Rtf.get(), Tex.get()}; }
  // The result is a copy, so a string taken before a later export can still be compared with what
  // the exporter holds afterwards.
  static std::string Out(TKlvCustomExporter* E) { return std::string(E->GetBuffer()); }
  std::unique_ptr<TTestKlv> H;
  std::unique_ptr<TKlvExporterHTML> Html;
  std::unique_ptr<TKlvExporterRTF> Rtf;
  std::unique_ptr<TKlvExporterTeX> Tex;
};

// ---- The base -------------------------------------------------------------------------

TEST_F(ExportTest, RefusedRangesAbortSilentlyAndKeepThePreviousBuffer) {
  auto L = Lines({"abc", "def"});
  struct Case {
    const char* Name;
    TBufferCoord Start, Stop;
  } Cases[] = {
      {"same position", {2, 1}, {2, 1}},
      {"stop before start on one line", {3, 1}, {2, 1}},
      {"stop line before start line", {1, 2}, {3, 1}},
      {"start line beyond the lines", {1, 3}, {1, 4}},
  };
  for (TKlvCustomExporter* E : All()) {
    // A successful export comes first, because a refused range can be seen to keep the buffer when
    // there is something in it.
    E->ExportAll(L.get());
    const std::string Before = Out(E);
    ASSERT_FALSE(Before.empty());
    for (const Case& C : Cases) {
      EXPECT_THROW(E->ExportRange(L.get(), C.Start, C.Stop), EAbort) << C.Name;
      EXPECT_EQ(Out(E), Before) << C.Name;
    }
    auto Empty = Lines({});
    EXPECT_THROW(E->ExportAll(Empty.get()), EAbort);
    // This step comes last, as the exporter has no highlighter from here on. The zero size below
    // comes from the setter and not from the refused export, since the refusals above left the
    // buffer as it was.
    E->SetHighlighter(nullptr);
    EXPECT_THROW(E->ExportAll(L.get()), EAbort);
    EXPECT_EQ(E->GetBufferSize(), 0) << "the highlighter's change emptied it";
  }
}

TEST_F(ExportTest, SettingsThatEmptyTheBuffer) {
  auto L = Lines({"abc"});
  Html->ExportAll(L.get());
  Html->SetHighlighter(H.get());
  EXPECT_GT(Html->GetBufferSize(), 0) << "the same highlighter again keeps it";
  Html->SetExportAsText(true);
  EXPECT_GT(Html->GetBufferSize(), 0);
  // Here the value really changes, unlike the call above that set true over true. The exported
  // text no longer fits the chosen form, so it is dropped and a new ExportAll has to follow.
  Html->SetExportAsText(false);
  EXPECT_EQ(Html->GetBufferSize(), 0);
  Html->ExportAll(L.get());
  TTestKlv Other(nullptr);
  Html->SetHighlighter(&Other);
  EXPECT_EQ(Html->GetBufferSize(), 0);
  Html->SetTitle("");
  EXPECT_EQ(Html->GetTitle(), "Untitled");
  EXPECT_EQ(Html->GetFont()->GetName(), "Courier New");
  EXPECT_EQ(Html->GetFont()->GetSize(), 10);
}

TEST_F(ExportTest, UseBackgroundTakesTheWhitespaceBackground) {
  Html->SetUseBackground(true);
  EXPECT_EQ(Html->GetColor(), clWindow) << "a whitespace attribute without background keeps Color";
  H->Space->SetBackground(clYellow);
  // The highlighter is handed over again after its whitespace attribute has changed, and the new
  // colour is expected after this step. In the page, clYellow (0x00FFFF, with blue in the high
  // byte) becomes #FFFF00, with red first.
  Html->SetHighlighter(H.get());
  EXPECT_EQ(Html->GetColor(), clYellow);
  auto L = Lines({"a b"});
  Html->ExportAll(L.get());
  EXPECT_NE(Out(Html.get()).find("background-color: #FFFF00; }"), std::string::npos);
}

TEST_F(ExportTest, AFreedHighlighterIsLetGo) {
  auto L = Lines({"abc"});
  {
    // The inner block destroys the highlighter while the exporter still refers to it. The exporter
    // must then report nullptr and refuse to export, not use the dead object.
    TTestKlv Gone(nullptr);
    Rtf->SetHighlighter(&Gone);
  }
  EXPECT_EQ(Rtf->GetHighlighter(), nullptr);
  EXPECT_THROW(Rtf->ExportAll(L.get()), EAbort);
}

TEST_F(ExportTest, ExportAllEndsEveryLineWithABreak) {
  auto L = Lines({"a", "b", "c"});
  Html->ExportAll(L.get());
  // The three breaks belong to the lines a, b and c. The footer writes one more before the closing
  // tag, and that one is part of the end mark, so it stays out of the count.
  EXPECT_EQ(Count(Between(Out(Html.get()), "<code>", "\r\n</code>"), "\r\n"), 3u);
  Rtf->ExportAll(L.get());
  EXPECT_EQ(Count(Out(Rtf.get()), "\\par "), 3u);
  Tex->ExportAll(L.get());
  EXPECT_EQ(Count(Out(Tex.get()), "\\\\\r\n"), 3u);
}

TEST_F(ExportTest, ARangeExportsOnlyTheSelectedCharacters) {
  auto L = Lines({"alpha beta", "gamma", "delta epsilon"});
  Tex->SetCreateTeXFragment(true);
  // The start column is included and the stop column is not. Column 4 of "alpha beta" starts at
  // "ha", the middle line goes out whole, and stopping at column 3 of the last line leaves "de".
  Tex->ExportRange(L.get(), TBufferCoord{4, 1}, TBufferCoord{3, 3});
  const std::string Body = Between(Out(Tex.get()), "\\noindent\r\n", "\r\n\\end{ttfamily}");
  EXPECT_EQ(Body,
            "\\Identifier{ha}\\Space{\\SPC }\\Identifier{beta}\\\\\r\n"
            "\\Identifier{gamma}\\\\\r\n"
            "\\Identifier{de}\\\\\r\n");
}

TEST_F(ExportTest, ARangeThatStartsInsideACommentStartsAsTheDocumentShowsIt) {
  TKlvEditStringList L;
  for (const char* S : {"x /* open", "still comment", "end */ y"}) L.Add(S);
  // The state at the end of each line, as the edit control keeps it.
  H->ResetRange();
  for (int32_t I = 0; I < L.GetCount(); ++I) {
    H->SetLine(L.GetLineView(I), I);
    H->SkipToEol();
    L.PutRange(I, intptr_t(H->GetRange()));
  }
  Tex->SetCreateTeXFragment(true);
  Tex->ExportRange(&L, TBufferCoord{1, 2}, TBufferCoord{8, 3});
  EXPECT_EQ(Between(Out(Tex.get()), "\\noindent\r\n", "\r\n\\end{ttfamily}"),
            "\\Comment{still\\SPC comment}\\\\\r\n\\Comment{end\\SPC */}\\Space{\\SPC }\\\\\r\n");
  // Inside a line too: the selection begins in the middle of the comment's opening.
  Tex->ExportRange(&L, TBufferCoord{4, 1}, TBufferCoord{10, 1});
  EXPECT_EQ(Between(Out(Tex.get()), "\\noindent\r\n", "\r\n\\end{ttfamily}"), "\\Comment{*\\SPC open}\\\\\r\n");
}

TEST_F(ExportTest, TheBufferIsAllocatedOncePerExport) {
  TKlvEditStringList L;
  for (int I = 0; I < 2000; ++I) L.Add("word /* c */ + other \"x\" " + std::to_string(I));
  for (TKlvCustomExporter* E : All()) {
    // The counter runs on over the exporter's life, so the test compares the difference. With 2000
    // lines, a buffer that grew piece by piece would be allocated more than once.
    const int32_t Before = E->GetBufferAllocations();
    E->ExportAll(&L);
    EXPECT_LE(E->GetBufferAllocations() - Before, 1) << E->FormatLabel() << " " << E->GetBufferSize();
  }
}

// ---- HTML -----------------------------------------------------------------------------

TEST_F(ExportTest, HtmlSpansEscapesAndClasses) {
  // The plain words, the blanks between them and the line breaks share one span here, because the
  // whitespace attribute has nothing of its own to show. The symbol has a colour and bold, so it
  // closes the span and opens another.
  auto L = Lines({"a<b", "x  y"});
  Html->ExportAll(L.get());
  const std::string T = Out(Html.get());
  EXPECT_NE(T.find("<span class=\"test1-identifier\">a</span><span class=\"test1-symbol\">&lt;</span>"
                   "<span class=\"test1-identifier\">b\r\nx  y\r\n</span>"),
            std::string::npos)
      << T;
  EXPECT_NE(T.find(".test1-symbol { color: #FF0000; font-weight: bold; }\r\n"), std::string::npos);
  EXPECT_NE(T.find(".test1-comment { color: #008000; font-style: italic; }\r\n"), std::string::npos);
  EXPECT_EQ(Count(T, "<span"), Count(T, "</span>"));
  EXPECT_EQ(T.substr(T.size() - 16), "</body>\r\n</html>");
}

TEST_F(ExportTest, HtmlClassNames) {
  struct Case {
    const char* Name;
    const char* Class;
  } Cases[] = {{"HTML1.Reserved_Word", "html1-reserved-word"},
               {"CSS2.Key Word", "css2-keyword"},
               {"PHP1.Comment-Doc", "php1-comment-doc"},
               {"A!b@c", "abc"}};
  // Letters become lower case, a dot or underscore becomes a hyphen, and an existing hyphen stays.
  // Blanks and other signs are dropped, so "CSS2.Key Word" gives css2-keyword and "A!b@c" gives
  // abc.
  for (const Case& C : Cases) EXPECT_EQ(TKlvExporterHTML::MakeClassName(C.Name), C.Class) << C.Name;
}

TEST_F(ExportTest, HtmlWritesEightBitTextAsWindows1251CharacterReferences) {
  auto L = Lines({Cp1251("Привет ©")});
  Html->SetTitle(Cp1251("Файл <1> & \"2\""));
  Html->ExportAll(L.get());
  const std::string T = Out(Html.get());
  // The number is the Unicode code point, not the byte: П is 0xCF in Windows-1251 but U+041F,
  // which is 1055 in decimal.
  EXPECT_NE(T.find("&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;"), std::string::npos);
  EXPECT_NE(T.find("&#169;"), std::string::npos);
  EXPECT_EQ(T.find("&Agrave;"), std::string::npos);
  EXPECT_NE(T.find("<title>&#1060;&#1072;&#1081;&#1083; &lt;1&gt; &amp; &quot;2&quot;</title>"), std::string::npos);
  for (char C : T) EXPECT_LT(static_cast<unsigned char>(C), 0x80u) << "the page is ASCII";
}

TEST_F(ExportTest, HtmlFragmentAsText) {
  auto L = Lines({"ab"});
  Html->SetCreateHTMLFragment(true);
  Html->ExportAll(L.get());
  const std::string T = Out(Html.get());
  // A backward search limited to position 0 can match at the very start alone, so this checks how
  // the text begins.
  EXPECT_EQ(T.rfind("<pre>\r\n<code><span style=\"font: 10pt Courier New;\">", 0), 0u) << T;
  EXPECT_EQ(T.substr(T.size() - 15), "</code></pre>\r\n");
}

TEST_F(ExportTest, HtmlClipboardEnvelopeOffsets) {
  auto L = Lines({"a<b", Cp1251("я")});
  Html->SetExportAsText(false);
  Html->ExportAll(L.get());
  const std::string T = Out(Html.get());
  auto Field = [&](const std::string& Name) {
    // The offsets are read as ten characters behind the name and parsed as decimal, so leading
    // zeros do no harm. A missing field gives -1, which no expected offset equals.
    const size_t P = T.find(Name + ":");
    return P == std::string::npos ? -1L : std::stol(T.substr(P + Name.size() + 1, 10));
  };
  EXPECT_EQ(T.find("Version:0.9\r\n"), 0u);
  // The header has a fixed length because its numbers are padded to ten digits: 13 characters for
  // the version line, then 22, 20, 26 and 24 for the four offsets, 105 together.
  EXPECT_EQ(Field("StartHTML"), 105);
  EXPECT_EQ(T.substr(105, 5), "<?xml");
  const long SF = Field("StartFragment"), EF = Field("EndFragment");
  // StartFragment points just behind its 20-character marker, while EndFragment points at the
  // first character of its own. The text between the two offsets is thus the fragment without
  // either marker.
  EXPECT_EQ(T.substr(0, size_t(SF)).substr(size_t(SF) - 20), "<!--StartFragment-->");
  EXPECT_EQ(T.substr(size_t(EF), 18), "<!--EndFragment-->");
  EXPECT_EQ(T.substr(size_t(SF), size_t(EF - SF)), Between(T, "<!--StartFragment-->", "<!--EndFragment-->"));
  EXPECT_EQ(Field("EndHTML"), long(T.size()));
  EXPECT_EQ(T.substr(T.size() - 16), "</body>\r\n</html>");
}

// ---- RTF ------------------------------------------------------------------------------

TEST_F(ExportTest, RtfColourTableInOrderOfFirstUseAndStyleWords) {
  auto L = Lines({"ab+cd"});
  Rtf->ExportAll(L.get());
  const std::string T = Out(Rtf.get());
  // The window-text colour of the first token (a system colour: always written), then
  // red and bold for the symbol, then back.
  EXPECT_NE(T.find("\\fs20 \\cf0 ab\\cf1\\b +\\b0\\cf0 cd\r\n\\par }"), std::string::npos) << T;
  // Entries are numbered from 0 in order of first use: black from "ab" is \cf0 and red from the
  // plus sign is \cf1. The \fs20 above is the 10 point font in half points.
  EXPECT_NE(T.find("{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"), std::string::npos);
  EXPECT_EQ(
      T.rfind("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deftab720{\\fonttbl{\\f0\\fmodern\\fcharset204 Courier New;}}", 0),
      0u);
}

// A blank token of a bold attribute opens bold; the plain word after it must close it
// again, or the rest of the line reads bold.
TEST_F(ExportTest, AStyleOpenedByBlanksIsClosedByTheNextToken) {
  H->Space->SetStyle(TFontStyles{fsBold});
  auto L = Lines({"a  b"});
  Rtf->ExportAll(L.get());
  // Three spaces follow \b: the first ends the control word and is not shown, the other two are
  // the blanks of the line.
  EXPECT_NE(Out(Rtf.get()).find("\\cf0 a\\b   \\b0 b"), std::string::npos) << Out(Rtf.get());
  Html->ExportAll(L.get());
  EXPECT_NE(Out(Html.get()).find("<span class=\"test1-space\">  </span><span class=\"test1-identifier\">b"),
            std::string::npos)
      << Out(Html.get());
}

TEST_F(ExportTest, RtfEscapes) {
  auto L = Lines({std::string("a\\{b}") + Cp1251("ж") + "\tc"});
  Rtf->SetTitle("x}{");
  Rtf->ExportAll(L.get());
  const std::string T = Out(Rtf.get());
  EXPECT_NE(T.find("\\\\\\{"), std::string::npos);
  EXPECT_NE(T.find("\\}"), std::string::npos);
  EXPECT_NE(T.find("\\'E6"), std::string::npos);
  EXPECT_NE(T.find("\\tab "), std::string::npos);
  EXPECT_NE(T.find("{\\title x\\}\\{}}"), std::string::npos);
  // Braces must balance for the document to be read as RTF. A backslash skips the character after
  // it, so the escaped braces of the text and the title do not count as groups.
  int Depth = 0;
  for (size_t I = 0; I < T.size(); ++I) {
    if (T[I] == '\\') {
      ++I;
      continue;
    }
    Depth += T[I] == '{' ? 1 : T[I] == '}' ? -1 : 0;
    ASSERT_GE(Depth, 0);
  }
  EXPECT_EQ(Depth, 0);
}

// ---- TeX ------------------------------------------------------------------------------

TEST_F(ExportTest, TexCommandsDefinitionsAndPreamble) {
  auto L = Lines({"a b", "/*c*/"});
  Tex->SetTabWidth(4);
  Tex->ExportAll(L.get());
  const std::string T = Out(Tex.get());
  EXPECT_NE(T.find("\\Identifier{a}\\Space{\\SPC }\\Identifier{b}\\\\\r\n\\Comment{/*c*/}\\\\\r\n"), std::string::npos);
  EXPECT_NE(T.find("\\newcommand{\\Symbol}[1]{\\textbf{\\textcolor[rgb]{1,0,0}{#1}}}\r\n"), std::string::npos) << T;
  EXPECT_NE(T.find("\\newcommand{\\Comment}[1]{\\textit{\\textcolor[rgb]{0,0.5,0}{#1}}}\r\n"), std::string::npos);
  EXPECT_NE(T.find("\\newcommand{\\Identifier}[1]{#1}\r\n"), std::string::npos);
  // A tab is half an em for each column, so a tab width of 4 gives 2em.
  EXPECT_NE(T.find("\\newcommand{\\TAB}{\\hspace*{2em}}"), std::string::npos);
  EXPECT_NE(T.find("\\usepackage[cp1251]{inputenc}"), std::string::npos);
  EXPECT_NE(T.find("T2A]{fontenc}"), std::string::npos);
  EXPECT_NE(T.find("\\documentclass[a4paper, 10pt]{article}"), std::string::npos);
  EXPECT_EQ(T.substr(T.size() - 30), "\\end{ttfamily}\r\n\\end{document}");
}

TEST_F(ExportTest, TexNamesAndColours) {
  auto* Odd = new TKlvHighlighterAttributes("Key Word 2");
  Odd->SetForeground(clBlack);
  H->AddAttribute(Odd);
  auto* Twin = new TKlvHighlighterAttributes("KeyWord");
  H->AddAttribute(Twin);
  // TeX command names are made of letters, so the blank and the digit go and "Key Word 2" meets
  // "KeyWord". A second \newcommand for one name is an error in LaTeX, hence the single definition
  // expected below.
  EXPECT_EQ(Tex->CommandName(Odd), "KeyWord");
  auto L = Lines({"a"});
  Tex->ExportAll(L.get());
  const std::string T = Out(Tex.get());
  EXPECT_EQ(Count(T, "\\newcommand{\\KeyWord}"), 1u) << "one definition per name";
  EXPECT_NE(T.find("\\newcommand{\\KeyWord}[1]{#1}"), std::string::npos) << "black gives no colour";
  struct Case {
    COLORREF C;
    const char* Text;
  } Cases[] = {{RGB(0, 0, 0), "0,0,0"}, {RGB(255, 128, 1), "1,0.5,0.0039"}, {RGB(51, 102, 204), "0.2,0.4,0.8"}};
  // Each channel is divided by 255 and written with two significant digits: 128 gives 0.50196 and
  // so 0.5, and 1 gives 0.0039.
  for (const Case& C : Cases) EXPECT_EQ(TKlvExporterTeX::ColorText(C.C), C.Text);
}

TEST_F(ExportTest, TexFragmentHasNoPreamble) {
  auto L = Lines({"a"});
  Tex->SetCreateTeXFragment(true);
  Tex->ExportAll(L.get());
  // The empty line before the end comes from two breaks in a row, one that ends the last text line
  // and one that the footer begins with.
  EXPECT_EQ(Out(Tex.get()), "\\begin{ttfamily}\r\n\\noindent\r\n\\Identifier{a}\\\\\r\n\r\n\\end{ttfamily}");
}

// ---- Clipboard --------------------------------------------------------------------------

TEST_F(ExportTest, CopyToClipboardAsTextOrAsTheFormat) {
  auto L = Lines({"a<b"});
  Html->ExportAll(L.get());
  Html->CopyToClipboard();
  EXPECT_EQ(Clipboard()->GetAsText(), Out(Html.get()));
  EXPECT_FALSE(Clipboard()->HasFormat(Html->ClipboardFormat()));

  // Changing the form empties the buffer, so the export has to run again before the copy.
  Html->SetExportAsText(false);
  Html->ExportAll(L.get());
  Html->CopyToClipboard();
  const UINT F = RegisterClipboardFormat("HTML Format");
  EXPECT_EQ(Html->ClipboardFormat(), F);
  const std::string Block = Clipboard()->GetBuffer(F);
  // The block on the clipboard is one byte longer than the buffer, for the closing zero.
  ASSERT_EQ(Block.size(), size_t(Html->GetBufferSize()) + 1);
  EXPECT_EQ(Block.substr(0, Block.size() - 1), Out(Html.get()));
  EXPECT_EQ(Block.back(), '\0');
  EXPECT_EQ(Rtf->ClipboardFormat(), RegisterClipboardFormat("Rich Text Format"));
  EXPECT_EQ(Tex->ClipboardFormat(), UINT(CF_TEXT));
}

}  // namespace

// Commenting and uncommenting in the five styles, the proposed style and PHP documents.
#include "aids/Comments.h"

#include <gtest/gtest.h>

using namespace klv::aids;

namespace {

// Input goes through UncommentText when Uncomment is set and through CommentText otherwise; the
// result must equal Expected to the byte, line breaks included. Name becomes the end of the test's
// name, so it has to be unique and consist of letters and digits.
struct TCommentCase {
  const char* Name;
  bool Uncomment;
  int Style;
  const char* Input;
  const char* Expected;
};

class CommentCases : public ::testing::TestWithParam<TCommentCase> {};

TEST_P(CommentCases, GiveTheExpectedText) {
  const TCommentCase& C = GetParam();
  EXPECT_EQ(C.Uncomment ? UncommentText(C.Input, C.Style) : CommentText(C.Input, C.Style), C.Expected);
}

// Rows with a bare LF or CR in Input expect CR LF in the result. Where a block's text ends in a
// break, the closing mark goes behind that break and a new one follows it, so the text still ends
// in a line break.
INSTANTIATE_TEST_SUITE_P(
    Table, CommentCases,
    ::testing::Values(
        TCommentCase{"SlashesSkipEmptyLineNoFinalBreak", false, 2, "a\r\n\r\nb", "//a\r\n\r\n//b"},
        TCommentCase{"SlashesKeepFinalBreak", false, 2, "a\n\nb\n", "//a\r\n\r\n//b\r\n"},
        TCommentCase{"HashBeforeIndentation", false, 1, "  x\ry", "#  x\r\n#y"},
        TCommentCase{"QuoteStyle", false, 5, "Dim a", "'Dim a"},
        TCommentCase{"BlockCloseOnOwnLineAfterBreak", false, 3, "a\r\nb\r\n", "/*a\r\nb\r\n*/\r\n"},
        TCommentCase{"BlockWithoutBreak", false, 4, "<p>", "<!--<p>-->"},
        TCommentCase{"UnknownStyleOnlyNormalizesBreaks", false, 9, "a\nb", "a\r\nb"},
        TCommentCase{"EmptyStaysEmpty", false, 1, "", ""},
        TCommentCase{"UncommentKeepsIndentationAndSecondHash", true, 1, "  #a # b\r\n#c", "  a # b\r\nc"},
        TCommentCase{"UncommentLeavesColourValues", true, 1, "#x\r\ncolor: #FF0000;", "x\r\ncolor: #FF0000;"},
        TCommentCase{"UncommentLeavesSlashesInsideLines", true, 2, "//a = b // c\r\nhttp://x",
                     "a = b // c\r\nhttp://x"},
        TCommentCase{"UncommentBlockOnlyOuterMarks", true, 3, "  /* a /* b */ c */\r\n", "   a /* b */ c \r\n"},
        TCommentCase{"UncommentHtmlBlock", true, 4, "<!--<p>-->", "<p>"},
        TCommentCase{"UncommentBlockWithoutMarksUnchanged", true, 3, "a */ b", "a */ b"},
        TCommentCase{"UncommentMarkOnlyGivesEmpty", true, 1, "#", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Comments, LineStylesRoundTrip) {
  // The third line already begins with "#" after its indentation. Style 1 puts its own mark in
  // front of the blanks, so uncommenting must take that one and leave "    # note #1" whole.
  const std::string Text = "  if ($a) {\r\n\r\n    # note #1\r\n  }\r\n";
  for (int Style : {1, 2, 5}) EXPECT_EQ(UncommentText(CommentText(Text, Style), Style), Text) << Style;
  // The block text has no final break: with one, the closing mark would stand on a line of its
  // own, and removing just the two marks would leave a break too many.
  for (int Style : {3, 4}) EXPECT_EQ(UncommentText(CommentText("a\r\n  b", Style), Style), "a\r\n  b") << Style;
}

TEST(Comments, LeadingMarkDecidesUncommenting) {
  EXPECT_EQ(LeadingCommentStyle("  \t# x"), 1);
  EXPECT_EQ(LeadingCommentStyle("\r\n// x"), 2);
  EXPECT_EQ(LeadingCommentStyle("/* x */"), 3);
  EXPECT_EQ(LeadingCommentStyle("<!-- x -->"), 4);
  EXPECT_EQ(LeadingCommentStyle("'x"), 5);
  EXPECT_EQ(LeadingCommentStyle("x # y"), 0);
  EXPECT_EQ(LeadingCommentStyle("/ x"), 0);
}

TEST(Comments, DefaultStyleByHighlighter) {
  struct Row {
    const char* Highlighter;
    bool PHP;
    int Style;
  };
  // The PHP flag is tried both ways for KlvHTML and KlvMultiKlv, which give 3 with it and 4
  // without. An empty and an unknown name both expect 2.
  for (const Row& R :
       {Row{"", false, 2}, Row{"KlvHTML", true, 3}, Row{"KlvHTML", false, 4}, Row{"KlvMultiKlv", false, 4},
        Row{"KlvMultiKlv", true, 3}, Row{"KlvXML", false, 4}, Row{"KlvCSS", false, 3}, Row{"KlvPHP", false, 3},
        Row{"KlvPerl", false, 1}, Row{"KlvJava", false, 3}, Row{"KlvJS", false, 2}, Row{"KlvVBS", false, 5},
        Row{"KlvVrml", false, 1}, Row{"KlvOther", false, 2}})
    EXPECT_EQ(DefaultCommentStyle(R.Highlighter, R.PHP), R.Style) << R.Highlighter;
}

TEST(Comments, PHPDocumentsByExtension) {
  EXPECT_TRUE(IsPHPDocument("/site/INDEX.PHP"));
  EXPECT_TRUE(IsPHPDocument("/site/lib.inc"));
  EXPECT_TRUE(IsPHPDocument("C:\\site\\a.ph"));  // a part of a listed extension
  EXPECT_FALSE(IsPHPDocument("/site/index.html"));
  EXPECT_FALSE(IsPHPDocument("/site/Makefile"));
  // The only dot belongs to the folder, so it must not be read as the start of the file's
  // extension.
  EXPECT_FALSE(IsPHPDocument("/site.php/Makefile"));
  EXPECT_FALSE(IsPHPDocument("/site/name."));
  EXPECT_FALSE(IsPHPDocument("Untitled.php"));  // no folder: an untitled key
  // A filter passed in decides by itself: ".pl" counts as PHP here because "*.pl" holds it.
  EXPECT_TRUE(IsPHPDocument("/a/b.pl", "*.pl"));
}

}  // namespace

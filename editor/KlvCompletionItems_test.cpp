// Formatted completion items: the command language, plain text, parameter emphasis, and
// drawing and measuring on a bitmap (styles, colours, columns, spaces, images).
#include "editor/KlvCompletionItems.h"

#include <gtest/gtest.h>

#include <string>

#include "classlib/Graphics.h"

namespace {

// A compact picture of the chunks: T(text) C(colour) S(+B) N (column) H(px) I(index).
std::string Describe(const TFormatChunkList& L) {
  // Chunks are separated by one blank, so a single string comparison checks their kinds, values
  // and order.
  std::string R;
  for (int32_t I = 0; I < L.Count(); ++I) {
    const TFormatChunk& C = L[I];
    if (!R.empty()) R += ' ';
    switch (C.Kind) {
      case fcText: R += "T(" + C.Str + ")"; break;
      case fcColor: R += "C(" + std::to_string(C.Data) + ")"; break;
      case fcStyle:
        // The sign is rebuilt from StyleAction, with 0 shown as '~', so an expected string looks
        // like the command that produced it.
        R += std::string("S(") + (C.StyleAction > 0 ? '+' : C.StyleAction < 0 ? '-' : '~') + C.StyleChar + ")";
        break;
      case fcColumn: R += "N"; break;
      case fcHSpace: R += "H(" + std::to_string(C.Data) + ")"; break;
      case fcImage: R += "I(" + std::to_string(C.Data) + ")"; break;
    }
  }
  return R;
}

TEST(FormattedItems, ParserReadsEachCommandAndDropsMalformedOnes) {
  // The texts are C++ literals: the four backslashes of the first case are two characters for the
  // parser, which yields one.
  struct Case {
    const char* Name;
    std::string Text;
    std::string Chunks;
  } Cases[] = {
      {"double backslash", "\\\\", "T(\\)"},
      {"style between letters", "a\\style{+B}b", "T(a) S(+B) T(b)"},
      {"style any case", "\\STYLE{-i}\\Style{~u}\\style{+s}", "S(-I) S(~U) S(+S)"},
      {"colour by name", "\\color{clRed}x", "C(255) T(x)"},
      {"colour by hex", "\\color{$00FF0000}x", "C(16711680) T(x)"},
      {"column", "a\\column{}b", "T(a) N T(b)"},
      {"space and image", "\\hspace{10}\\image{3}", "H(10) I(3)"},
      {"style with another sign", "\\style{*B}x", "T(x)"},
      {"style of three characters", "\\style{+BB}x", "T(x)"},
      {"style of another letter", "\\style{+Q}x", "T(x)"},
      {"column with a parameter", "\\column{1}y", "T(y)"},
      {"space not a number", "\\hspace{z}w", "T(w)"},
      {"unknown command", "v\\bold{}w", "T(v) T(w)"},
      {"colour that is none", "\\color{notacolour}q", "T(q)"},
      {"text ends before the brace", "ab\\color", "T(ab)"},
      {"text ends before the closing brace", "ab\\color{clRed", "T(ab)"},
  };
  for (const Case& C : Cases) {
    TFormatChunkList L;
    // An empty skip set, so a chunk missing from the result was rejected by the parser and not
    // filtered out.
    ParseFormattedText(C.Text, L, {});
    EXPECT_EQ(Describe(L), C.Chunks) << C.Name;
  }
}

TEST(FormattedItems, SkippedKindsAreNotAdded) {
  TFormatChunkList L;
  // A skipped command still ends the text before it, which is why "b" and "c" stay two chunks
  // instead of becoming "bc".
  ParseFormattedText("\\color{clRed}a\\style{+B}b\\column{}c", L, TFormatChunkKinds{fcColor, fcColumn});
  EXPECT_EQ(Describe(L), "T(a) S(+B) T(b) T(c)");
}

TEST(FormattedItems, PlainTextDropsEveryCommand) {
  EXPECT_EQ(PlainTextOf("\\color{clBlue}function\\column{}\\style{+B}alert\\style{-B}(msg)"), "functionalert(msg)");
  // This item holds a backslash and so goes through the parser, while "plain" and the empty text
  // below are returned by the shortcut.
  EXPECT_EQ(PlainTextOf("a\\\\b"), "a\\b");
  EXPECT_EQ(PlainTextOf("plain"), "plain");
  EXPECT_EQ(PlainTextOf(""), "");
}

TEST(FormattedItems, EmphasizeParameterWrapsTheOneAtIndex) {
  // The blank after each comma is dropped by the comma-text split, and a single one is put back
  // when joining.
  EXPECT_EQ(EmphasizeParameter("a, b, c", 1), "a \\style{~B}b\\style{~B} c");
  EXPECT_EQ(EmphasizeParameter("a,b", -1), "a b");
  // The quotes keep "int x" together as parameter 0 and do not appear in the result.
  EXPECT_EQ(EmphasizeParameter("\"int x\",y", 0), "\\style{~B}int x\\style{~B} y");
  EXPECT_EQ(EmphasizeParameter("", 0), "");
}

class FormattedPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bitmap is filled with white so that a red or blue pixel found later must come from the
    // drawing. HasColour scans this same 400 by 40 area.
    Bmp.SetSize(400, 40);
    C = Bmp.GetCanvas();
    C->GetFont()->SetName("MS Sans Serif");
    C->GetFont()->SetSize(10);
    C->GetFont()->SetColor(clBlack);
    C->GetBrush()->SetColor(clWhite);
    C->FillRect(TRect{0, 0, 400, 40});
  }
  // Expected widths come from the same canvas and font as the measured ones, so no pixel numbers
  // depend on the installed fonts. The style is put back for the next measurement.
  int32_t Width(const std::string& S, TFontStyles Style) {
    TFontStyles Old = C->GetFont()->GetStyle();
    C->GetFont()->SetStyle(Style);
    int32_t W = C->TextWidth(S);
    C->GetFont()->SetStyle(Old);
    return W;
  }
  bool HasColour(COLORREF Rgb) {
    for (int Y = 0; Y < 40; ++Y)
      for (int X = 0; X < 400; ++X)
        if (ColorToRGB(C->GetPixel(X, Y)) == Rgb) return true;
    return false;
  }
  TBitmap Bmp;
  TCanvas* C = nullptr;
};

TEST_F(FormattedPaint, StyleCommandsChangeTheWidthOfWhatFollows) {
  // If bold were as wide as plain, the comparisons below would pass even with the style commands
  // ignored.
  ASSERT_NE(Width("bbbb", {}), Width("bbbb", {fsBold})) << "the sans face needs a bold that is wider";
  EXPECT_EQ(MeasureFormattedText(C, "a\\style{+B}bbbb", nullptr, nullptr), Width("a", {}) + Width("bbbb", {fsBold}));
  // A toggle makes a plain font bold and a bold one plain.
  EXPECT_EQ(MeasureFormattedText(C, "\\style{~B}bbbb\\style{~B}", nullptr, nullptr), Width("bbbb", {fsBold}));
  // Starting from bold, the first toggle must remove the style, so the text measures as plain.
  C->GetFont()->SetStyle({fsBold});
  EXPECT_EQ(MeasureFormattedText(C, "\\style{~B}bbbb\\style{~B}", nullptr, nullptr), Width("bbbb", {}));
  // The canvas font comes back as it was.
  EXPECT_TRUE(C->GetFont()->GetStyle().Contains(fsBold));
}

TEST_F(FormattedPaint, MalformedCommandsLeaveTheRestIntact) {
  // One bad parameter for each of three commands; each item must measure as if it were just "ab".
  for (const char* Item : {"\\style{*B}ab", "\\style{+BBB}ab", "\\column{x}ab", "\\hspace{q}ab"})
    EXPECT_EQ(MeasureFormattedText(C, Item, nullptr, nullptr), Width("ab", {})) << Item;
}

TEST_F(FormattedPaint, ColumnsStartAfterTheBiggestWordInTheColumnStyle) {
  TProposalColumns Cols(nullptr);
  // This column keeps the default biggest word CONSTRUCTOR, which is why First is measured with
  // that word and a blank, in bold.
  Cols.AddColumn()->SetDefaultFontStyle({fsBold});
  Cols.AddColumn()->SetBiggestWord("xx");
  const int32_t First = Width("CONSTRUCTOR ", {fsBold});
  // The result is the start of the second column, so the width of "var" plays no part in it.
  EXPECT_EQ(MeasureFormattedText(C, "var\\column{}", &Cols, nullptr), First);
  EXPECT_EQ(MeasureFormattedText(C, "var\\column{}name", &Cols, nullptr), First + Width("name", {}));
  // After the last column further column commands do nothing.
  const int32_t Both = First + Width("xx ", {});
  // The first command moves past CONSTRUCTOR and the second past "xx", which leaves the last
  // column.
  EXPECT_EQ(MeasureFormattedText(C, "\\column{}\\column{}", &Cols, nullptr), Both);
  EXPECT_EQ(MeasureFormattedText(C, "\\column{}\\column{}\\column{}", &Cols, nullptr), Both);
  // Without columns the command is ignored.
  EXPECT_EQ(MeasureFormattedText(C, "a\\column{}b", nullptr, nullptr), Width("ab", {}));
}

TEST_F(FormattedPaint, SpaceAdvancesAndAnImageWithoutListTakesNoRoom) {
  EXPECT_EQ(MeasureFormattedText(C, "\\hspace{10}a", nullptr, nullptr), 10 + Width("a", {}));
  EXPECT_EQ(MeasureFormattedText(C, "\\image{0}ab", nullptr, nullptr), Width("ab", {}));
  // A space of any size does not overflow.
  EXPECT_EQ(MeasureFormattedText(C, "\\hspace{2147483647}\\hspace{2147483647}", nullptr, nullptr), 2147483647);
}

TEST_F(FormattedPaint, ColourCommandsAreSkippedInTheSelectedRow) {
  PaintFormattedText(C, TRect{2, 2, 400, 40}, "\\color{clRed}WWW", nullptr, nullptr, false);
  EXPECT_TRUE(HasColour(RGB(255, 0, 0)));
  C->GetBrush()->SetColor(clWhite);
  // Wipes the red of the first drawing, which would otherwise make the check for no red fail.
  C->FillRect(TRect{0, 0, 400, 40});
  // Blue stands in for the selected row's font colour, which must survive the red command in the
  // text.
  C->GetFont()->SetColor(clBlue);
  PaintFormattedText(C, TRect{2, 2, 400, 40}, "\\color{clRed}WWW", nullptr, nullptr, true);
  EXPECT_FALSE(HasColour(RGB(255, 0, 0)));
  EXPECT_TRUE(HasColour(RGB(0, 0, 255)));
}

TEST_F(FormattedPaint, TextStopsOnceItPassesTheRightEdge) {
  const int32_t A = Width("aaaa", {});
  TFormatChunkList L;
  ParseFormattedText("aaaa\\hspace{5}bbbb", L, {});
  // The text ends at A, one pixel past the right edge of A - 1, so the walk stops there. Going on
  // would have returned at least A + 5.
  EXPECT_EQ(PaintChunks(C, TRect{0, 0, A - 1, 20}, L, true, nullptr, nullptr), A);
}

TEST(FormattedItems, ColumnCopiesBothValues) {
  TProposalColumns A(nullptr), B(nullptr);
  TProposalColumn* Col = A.AddColumn();
  Col->SetBiggestWord("FUNCTION");
  Col->SetDefaultFontStyle({fsItalic});
  // Copies through the collection, so the test covers the creation of the item in B as well as the
  // copying of its fields.
  B.Assign(&A);
  ASSERT_EQ(B.Count(), 1);
  EXPECT_EQ(B.GetColumn(0)->GetBiggestWord(), "FUNCTION");
  EXPECT_TRUE(B.GetColumn(0)->GetDefaultFontStyle().Contains(fsItalic));
  EXPECT_EQ(TProposalColumns(nullptr).AddColumn()->GetBiggestWord(), "CONSTRUCTOR");
}

}  // namespace

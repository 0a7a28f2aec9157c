// Any bytes into every highlighter: NUL bytes, a 1 MB line without a break, constructs
// left open at the end of the text, ranges never produced; the tokens always tile the
// line and the scan ends.
#include <gtest/gtest.h>

#include <random>

#include "highlight/HighlighterTestSupport.h"
#include "highlight/KlvHighlighterShared.h"

using namespace klv::highlight::test;

namespace {

// Runs hostile text through nine shared language highlighters and one multi-language highlighter.
// The fixture is built anew for each test and lists them in All, and each test loops over that
// list. The checks are made mainly inside ScanLine, which adds a failure when tokens leave a gap,
// when the end position is not the line's length or when there are too many tokens. A highlighter
// keeps its state from one line to the next, so every scan first resets the range or sets one.
class BadInput : public ::testing::Test {
 protected:
  BadInput() {
    Shared.ConfigureHtmlMulti(&Multi);
    All = {Shared.KlvHTML, Shared.KlvXML,  Shared.KlvVrml, Shared.KlvCSS, Shared.KlvPHP,
           Shared.KlvPerl, Shared.KlvJava, Shared.KlvJS,   Shared.KlvVBS, &Multi};
  }
  // Members are destroyed in reverse order: Multi goes before Shared, which configured it, and All
  // only borrows its pointers.
  TKlvSharedHighlighters Shared;
  TKlvMultiKlv Multi{nullptr};
  std::vector<TKlvCustomHighlighter*> All;
};

TEST_F(BadInput, MegabyteLineOfAnyBytesTilesAndEnds) {
  // The fixed seed gives the same line in every run, so a failure can be repeated.
  std::mt19937 Random(7);
  std::string Line(1 << 20, '\0');
  const std::string Pieces[] = {"<!--",
                                "/*",
                                "\"",
                                "'",
                                "<<<EOT",
                                "<?",
                                "?>",
                                "<style>",
                                "</script>",
                                "&amp;",
                                "{$a",
                                "[",
                                "]>",
                                "!DOCTYPE",
                                "#",
                                "\\",
                                std::string(1, '\0'),
                                "\r\n"};
  for (size_t i = 0; i < Line.size();) {
    if (Random() % 4 == 0) {
      const std::string& P = Pieces[Random() % std::size(Pieces)];
      // A piece that does not fit is cut at the end of the line, so the length stays 1048576
      // bytes.
      for (char C : P)
        if (i < Line.size()) Line[i++] = C;
    } else {
      Line[i++] = static_cast<char>(Random() & 0xFF);
    }
  }
  for (TKlvCustomHighlighter* H : All) {
    SCOPED_TRACE(H->ClassName());
    // With First true the range is reset and the 0 is not used; the scan may give at most 2 *
    // 1048576 + 16 = 2097168 tokens.
    ScanLine(*H, Line, 0, true);
  }
}

TEST_F(BadInput, EveryByteFromEveryRangeTilesAndEnds) {
  for (TKlvCustomHighlighter* H : All) {
    SCOPED_TRACE(H->ClassName());
    for (TKlvRange Range : {0u,  1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,   10u,         11u,         12u,
                            13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 40u, 255u, 0x7FFFFFFFu, 0x80000005u, 0xFFFFFFFFu})
      for (int C = 0; C < 256; ++C) {
        // For '<' the line is "a<<b<": the byte meets itself, a letter and the end of the line,
        // where looking ahead is riskiest.
        const std::string Line =
            std::string("a") + static_cast<char>(C) + static_cast<char>(C) + "b" + static_cast<char>(C);
        ScanLine(*H, Line, Range);
      }
  }
}

TEST_F(BadInput, ConstructsLeftOpenAtTheEndOfTheText) {
  const std::vector<std::string> Endings = {"<!-- open",
                                            "/* open",
                                            "/** open",
                                            "\"open",
                                            "'open",
                                            "<a b='open",
                                            "$x = <<<EOT",
                                            "<![CDATA[ open",
                                            "<!DOCTYPE x [",
                                            "<?xml",
                                            "{ a: /*",
                                            "<style>/*",
                                            "<?php /*",
                                            "<",
                                            "&",
                                            "&#",
                                            "\\",
                                            "!--",
                                            "?"};
  for (TKlvCustomHighlighter* H : All) {
    SCOPED_TRACE(H->ClassName());
    for (const std::string& E : Endings) {
      // The empty line and the second E start in whatever range the first E left open.
      const std::vector<TLineScan> S = ScanDocument(*H, {"x", E, "", E});
      EXPECT_EQ(S.size(), 4u);
    }
  }
}

}  // namespace

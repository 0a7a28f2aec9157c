// Test helpers for the highlighters: scan a line into (kind, text) tokens while checking
// that the tokens tile it and that the scan ends, and a table-driven line check.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/KlvEditHighlighter.h"

namespace klv::highlight::test {

struct TTok {
  int32_t Kind;
  std::string Text;
  bool operator==(const TTok&) const = default;
};
inline std::ostream& operator<<(std::ostream& Os, const TTok& T) {
  return Os << "{" << T.Kind << ", \"" << T.Text << "\"}";
}

struct TLineScan {
  std::vector<TTok> Tokens;
  TKlvRange EndRange = 0;
};

// Scans one line from Range (ResetRange when First). Adds a failure when a token does
// not start where the previous one ended, when the end-of-line token does not stand at
// the line's length, or when the scan would not end.
inline TLineScan ScanLine(TKlvCustomHighlighter& H, std::string_view Line, TKlvRange Range, bool First = false) {
  if (First)
    H.ResetRange();
  else
    H.SetRange(Range);
  H.SetLine(Line, 0);
  TLineScan R;
  int32_t Expected = 0;
  const size_t Limit = 2 * Line.size() + 16;
  while (!H.IsEndOfLine()) {
    if (H.GetTokenPos() != Expected) {
      ADD_FAILURE() << "token at " << H.GetTokenPos() << " should start at " << Expected << " in \"" << Line << "\"";
      break;
    }
    const std::string Text = H.GetTokenText();
    R.Tokens.push_back({H.GetTokenKind(), Text});
    Expected += static_cast<int32_t>(Text.size());
    if (R.Tokens.size() > Limit) {
      ADD_FAILURE() << "the scan does not end in \"" << Line << "\"";
      break;
    }
    H.NextToken();
  }
  if (H.IsEndOfLine() && H.GetTokenPos() != static_cast<int32_t>(Line.size()))
    ADD_FAILURE() << "end of line at " << H.GetTokenPos() << ", the line has " << Line.size();
  R.EndRange = H.GetRange();
  return R;
}

// A line with the range it starts in, its tokens and the range it leaves.
struct TLineCase {
  const char* Name;
  TKlvRange Start;
  std::string Line;
  std::vector<TTok> Tokens;
  TKlvRange End;
};

inline void CheckCases(TKlvCustomHighlighter& H, const std::vector<TLineCase>& Cases) {
  for (const TLineCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TLineScan S = ScanLine(H, C.Line, C.Start);
    EXPECT_EQ(S.Tokens, C.Tokens);
    EXPECT_EQ(S.EndRange, C.End);
  }
}

// The lines of a text joined by CR LF.
inline std::vector<std::string> SplitLines(std::string_view Text) {
  std::vector<std::string> Lines;
  size_t Start = 0;
  for (;;) {
    const size_t End = Text.find("\r\n", Start);
    Lines.emplace_back(Text.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start));
    if (End == std::string_view::npos) return Lines;
    Start = End + 2;
  }
}

// Scans the lines top to bottom (checking the tiling) and returns each line's scan.
inline std::vector<TLineScan> ScanDocument(TKlvCustomHighlighter& H, const std::vector<std::string>& Lines) {
  std::vector<TLineScan> Scans;
  TKlvRange Range = 0;
  for (size_t i = 0; i < Lines.size(); ++i) {
    Scans.push_back(ScanLine(H, Lines[i], Range, i == 0));
    Range = Scans.back().EndRange;
  }
  return Scans;
}

// A document's lines scanned top to bottom give the same tokens and end ranges as each
// line rescanned alone from its stored range by another instance of the highlighter
// (which scanned other text in between), in reverse order.
inline void CheckRescanFromStoredRange(TKlvCustomHighlighter& Top, TKlvCustomHighlighter& Other,
                                       const std::vector<std::string>& Lines, const std::string& Noise) {
  const std::vector<TLineScan> Scans = ScanDocument(Top, Lines);
  for (size_t i = Lines.size(); i-- > 0;) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + Lines[i]);
    ScanLine(Other, Noise, 0, true);
    const TLineScan S = ScanLine(Other, Lines[i], i == 0 ? 0 : Scans[i - 1].EndRange, i == 0);
    EXPECT_EQ(S.Tokens, Scans[i].Tokens);
    EXPECT_EQ(S.EndRange, Scans[i].EndRange);
  }
}

}  // namespace klv::highlight::test

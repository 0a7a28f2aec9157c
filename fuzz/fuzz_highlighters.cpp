// Random lines and ranges into every highlighter: the tokens of each line tile it
// (each starts where the previous one ended, the end of the line stands at its
// length), the scan ends within a bound of tokens, and rescanning a line from the range
// stored for it gives the same tokens and the same end range.
//
// Input: byte 0 picks the highlighter (byte 0 % 10: the nine languages and the
// multi-language highlighter; for the latter, byte 0 / 10 % 2 picks the application's
// HTML setup or one whose markers are regular expressions that backtrack, test what
// stands before them or run out of their budget) and how long the lines get (byte 0 /
// 20 % 8 of 5, 6 or 7: each line repeated 64, 1,024 or 16,384 times, at most 128 KB a
// line and 256 KB an input, as minified pages and long lines of markers give them;
// otherwise as given); bytes 1..4 the range handed to the first line; the rest the
// lines, separated by LF (CR and NUL stay inside the lines). No line may make a
// highlighter raise, and the per-input time limit catches a scan that is not linear.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/KlvHighlighterShared.h"

namespace {

void Check(bool Ok) {
  if (!Ok) std::abort();
}

struct TToken {
  int32_t Pos, Len, Kind;
  bool operator==(const TToken&) const = default;
};

TKlvRange ScanLine(TKlvCustomHighlighter* H, std::string_view Line, TKlvRange Range, std::vector<TToken>& Tokens) {
  Tokens.clear();
  H->SetRange(Range);
  H->SetLine(Line, 0);
  int32_t Expected = 0;
  const size_t Limit = 2 * Line.size() + 16;
  while (!H->IsEndOfLine()) {
    Check(H->GetTokenPos() == Expected);
    const int32_t Len = H->GetTokenLength();
    Check(Len >= 0 && Len == static_cast<int32_t>(H->GetTokenText().size()));
    Tokens.push_back({Expected, Len, H->GetTokenKind()});
    Expected += Len;
    Check(Expected <= static_cast<int32_t>(Line.size()));
    Check(Tokens.size() <= Limit);
    H->NextToken();
  }
  Check(H->GetTokenPos() == static_cast<int32_t>(Line.size()));
  return H->GetRange();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TKlvSharedHighlighters Shared;
  static TKlvMultiKlv* Multi = [] {
    auto* M = new TKlvMultiKlv(Shared.Owner());
    Shared.ConfigureHtmlMulti(M);
    return M;
  }();
  static TKlvMultiKlv* RegexMulti = [] {
    auto* M = new TKlvMultiKlv(Shared.Owner());
    M->SetDefaultHighlighter(Shared.KlvHTML);
    const struct {
      const char *Start, *End;
      bool CaseSensitive;
      TKlvCustomHighlighter* H;
    } Schemes[] = {{"<style[^>]*>", "</style\\s*>", false, Shared.KlvCSS},
                   {"\\b<script(\\s[^>]*)?>", "</script>$|</script>", false, Shared.KlvJS},
                   {"<\\?(php)?", "\\?>", true, Shared.KlvPHP}};
    for (const auto& D : Schemes) {
      TScheme* S = M->GetSchemes()->AddScheme();
      S->SetCaseSensitive(D.CaseSensitive);
      S->SetStartExpr(D.Start);
      S->SetEndExpr(D.End);
      S->SetHighlighter(D.H);
    }
    return M;
  }();
  static TKlvCustomHighlighter* const All[] = {Shared.KlvHTML, Shared.KlvXML,  Shared.KlvVrml, Shared.KlvCSS,
                                               Shared.KlvPHP,  Shared.KlvPerl, Shared.KlvJava, Shared.KlvJS,
                                               Shared.KlvVBS,  Multi};
  if (Size < 5) return 0;
  TKlvCustomHighlighter* H = All[Data[0] % 10];
  if (H == Multi && Data[0] / 10 % 2 == 1) H = RegexMulti;
  const unsigned Length = Data[0] / 20 % 8;
  const size_t Repeat = Length < 5 ? 1 : size_t{1} << (6 + 4 * (Length - 5));
  size_t Room = size_t{256} << 10;  // for the repeated lines of this input
  TKlvRange Range;
  std::memcpy(&Range, Data + 1, sizeof(Range));
  const std::string_view Text(reinterpret_cast<const char*>(Data + 5), Size - 5);

  std::vector<TToken> Tokens, Again;
  std::string Long;
  for (size_t Start = 0; Start <= Text.size();) {
    size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    std::string_view Line = Text.substr(Start, End - Start);
    if (Repeat > 1 && !Line.empty()) {
      Long.clear();
      const size_t Most = std::min(Room, size_t{128} << 10);
      for (size_t i = 0; i < Repeat && Long.size() + Line.size() <= Most; ++i) Long += Line;
      if (!Long.empty()) Line = Long;
      Room -= Long.size();
    }
    const TKlvRange EndRange = ScanLine(H, Line, Range, Tokens);
    Check(ScanLine(H, Line, Range, Again) == EndRange);
    Check(Again == Tokens);
    Range = EndRange;
    Start = End + 1;
  }
  return 0;
}

// Random expressions against random inputs: compile, search every match, substitute,
// replace, the matches of a global replacement, and the plain engine on the same text. Errors are ERegExpr or Exception; a
// crash, a hang or an out-of-bounds read is a failure.
//
// Layout of a fuzz input: byte 0 the modifiers (low 6 bits) and separator choices
// (high 2 bits), byte 1 the expression length, then the expression, then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/Exceptions.h"
#include "editor/KlvEditSearch.h"
#include "editor/KlvRegExpr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const uint8_t Mods = Data[0];
  size_t ExprLen = Data[1];
  Data += 2;
  Size -= 2;
  if (ExprLen > Size) ExprLen = Size;
  const std::string Expr(reinterpret_cast<const char*>(Data), ExprLen);
  const std::string Text(reinterpret_cast<const char*>(Data + ExprLen), Size - ExprLen);

  TRegExpr R;
  R.SetStepLimit(200000);
  R.SetStackLimit(100000);
  R.SetModifiers(Mods & 63);
  try {
    if (Mods & 64) R.SetLinePairedSeparator("");
    if (Mods & 128) R.SetLineSeparators("\n;");
    R.SetExpressionText(Expr);
    R.CompileExpression();
    int Count = 0;
    if (R.ExecInput(Text)) {
      do {
        const int32_t Pos = R.GetMatchPos(0), Len = R.GetMatchLen(0);
        if (Pos < 1 || Len < 0 || size_t(Pos - 1 + Len) > Text.size()) __builtin_trap();
        for (int G = 1; G < 15; ++G) {
          const int32_t GP = R.GetMatchPos(G), GL = R.GetMatchLen(G);
          if (GP >= 0 && (GL < 0 || size_t(GP - 1 + GL) > Text.size())) __builtin_trap();
        }
        R.Substitute(Text.substr(0, 16));
      } while (++Count < 64 && R.ExecNext());
    }
    R.Replace(Text, "<$1|$&|${12}\\$>", true);
    // The matches of a global replacement: in order, never overlapping, never empty where
    // the last one ended; and each is found again at its place (its template is filled
    // from that second search).
    std::vector<std::pair<int32_t, int32_t>> Global;
    if (R.ExecInput(Text)) {
      do Global.emplace_back(R.GetMatchPos(0), R.GetMatchLen(0));
      while (Global.size() < 64 && R.ExecNextGlobal());
    }
    for (size_t I = 1; I < Global.size(); ++I) {
      const int32_t End = Global[I - 1].first + Global[I - 1].second;
      if (Global[I].first < End || (Global[I].first == End && Global[I].second == 0)) __builtin_trap();
    }
    for (const auto& [Pos, Len] : Global)
      if (!R.ExecFrom(Pos, Len > 0) || R.GetMatchPos(0) != Pos || R.GetMatchLen(0) != Len) __builtin_trap();
  } catch (const ERegExpr&) {}
  if (!Expr.empty()) {
    TKlvEditSearch S(nullptr);
    S.SetPattern(Expr);
    TKlvSearchOptions Opt;
    if (Mods & 1) Opt.Include(ssoMatchCase);
    if (Mods & 2) Opt.Include(ssoWholeWord);
    S.SetOptions(Opt);
    // Exactly sized copy, so that reading past the line's end is caught.
    std::string Line = Text;
    Line.shrink_to_fit();
    const int32_t N = S.FindAll(std::string_view(Line.data(), Line.size()));
    for (int32_t i = 0; i < N; ++i)
      if (S.GetMatchPos(i) < 1 || size_t(S.GetMatchPos(i) - 1 + Expr.size()) > Line.size()) __builtin_trap();
  }
  return 0;
}

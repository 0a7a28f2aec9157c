// Google Benchmark of the regular-expression engine and the plain engine over the
// mixed fixture text (HTML, PHP, CSS, Russian), line by line as the search driver does.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "bench/regex_engines.h"
#include "classlib/SysUtils.h"
#include "platform/TestSupport.h"

namespace {

// Reads the text once, on the first call, and splits it once. The views in L point into Data, so
// Data has to stay static and be built before L. A local string would leave the views dangling.
const std::vector<std::string_view>& Lines() {
  static const std::string Data = [] {
    std::ifstream In(std::string(klv::testing::SourceDir()) + "/testdata/regex/mixed.txt", std::ios::binary);
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }();
  static const std::vector<std::string_view> L = klv::bench::SplitLines(Data);
  return L;
}

// Adds one byte to each line's length, so lines of 3 and 5 characters count as 10 bytes.
int64_t Bytes() {
  int64_t N = 0;
  for (auto L : Lines()) N += int64_t(L.size()) + 1;
  return N;
}

// The pattern is handed over as text in every pass, so whatever CountKlv does to prepare it is
// part of the measured time. DoNotOptimize keeps the count, and with it the search, from being
// dropped.
void BM_Klv(benchmark::State& State, const std::string& Pattern, bool IgnoreCase) {
  for (auto _ : State) benchmark::DoNotOptimize(klv::bench::CountKlv(Pattern, Lines(), IgnoreCase));
  State.SetBytesProcessed(int64_t(State.iterations()) * Bytes());
}

void BM_Pcre2(benchmark::State& State, const std::string& Pattern, bool IgnoreCase) {
  for (auto _ : State) benchmark::DoNotOptimize(klv::bench::CountPcre2(Pattern, Lines(), IgnoreCase));
  State.SetBytesProcessed(int64_t(State.iterations()) * Bytes());
}

void BM_Plain(benchmark::State& State, const std::string& Pattern, bool IgnoreCase) {
  for (auto _ : State) benchmark::DoNotOptimize(klv::bench::CountPlain(Pattern, Lines(), IgnoreCase));
  State.SetBytesProcessed(int64_t(State.iterations()) * Bytes());
}

// Times compilation alone, with no matching. One TRegExpr serves all passes, and its expression is
// set again before each compile. The three alternatives bring in a back reference, counted repeats
// and a word boundary.
void BM_Compile(benchmark::State& State) {
  TRegExpr R;
  for (auto _ : State) {
    R.SetExpressionText("<(\\w+)[^>]*>[^<]*</\\1>|(\\d{1,3}\\.){3}\\d{1,3}|[a-z]+ing\\b");
    R.CompileExpression();
    benchmark::DoNotOptimize(R.GetProgram().data());
  }
}

}  // namespace

BENCHMARK_CAPTURE(BM_Klv, literal, std::string("function"), false);
BENCHMARK_CAPTURE(BM_Pcre2, literal, std::string("function"), false);
BENCHMARK_CAPTURE(BM_Plain, literal, std::string("function"), false);
BENCHMARK_CAPTURE(BM_Klv, literal_ci, std::string("SESSION"), true);
BENCHMARK_CAPTURE(BM_Pcre2, literal_ci, std::string("SESSION"), true);
BENCHMARK_CAPTURE(BM_Plain, literal_ci, std::string("SESSION"), true);
BENCHMARK_CAPTURE(BM_Klv, cyrillic, Cp1251("страница"), false);
BENCHMARK_CAPTURE(BM_Pcre2, cyrillic, Cp1251("страница"), false);
// This case ignores case, unlike the two cyrillic ones above, so its figure does not compare
// directly with theirs.
BENCHMARK_CAPTURE(BM_Plain, cyrillic_ci, Cp1251("СТРАНИЦА"), true);
BENCHMARK_CAPTURE(BM_Klv, alternation, std::string("error|warning|request"), false);
BENCHMARK_CAPTURE(BM_Pcre2, alternation, std::string("error|warning|request"), false);
// The closing tag must repeat the captured name: <b>text</b> matches, <b>text</i> does not.
BENCHMARK_CAPTURE(BM_Klv, backref_tag, std::string("<(\\w+)[^>]*>[^<]*</\\1>"), false);
BENCHMARK_CAPTURE(BM_Pcre2, backref_tag, std::string("<(\\w+)[^>]*>[^<]*</\\1>"), false);
BENCHMARK_CAPTURE(BM_Klv, backref_word, std::string("\\b(\\w+) \\1\\b"), false);
BENCHMARK_CAPTURE(BM_Pcre2, backref_word, std::string("\\b(\\w+) \\1\\b"), false);
BENCHMARK(BM_Compile);

BENCHMARK_MAIN();

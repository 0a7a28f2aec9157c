// The edit control on big texts, with the multi-language highlighter attached as the
// program attaches it to HTML documents, on the headless backend (block edits and their
// undo: bench/edit_blocks.cpp):
//  - word wrap on one very long line: Up at the end of a wrapped line, and a character
//    typed (and taken back with Backspace) at its end and in its middle, on a 5 KB line
//    beside a 5 MB one.
//
//   edit_bigtext [benchmark flags]              the Google Benchmarks
//   edit_bigtext --replace FILE SEARCH REPLACE [OUT]
//       loads FILE as the program does, replaces every SEARCH (a plain text) by REPLACE,
//       undoes it once and checks that the text is back; prints
//       "replace_all_ms=X undo_ms=Y matches=N undo_restores=yes"; with OUT, saves the
//       replaced text there first (for bench/compare_replace.sh to compare with sed's).
//   edit_bigtext --generate MB FILE             writes the generated HTML the benchmarks use
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench/edit_bench_host.h"
#include "classlib/Forms.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditSearch.h"
#include "editor/KlvEditWordWrap.h"
#include "bench/headless_bench.h"

namespace {

using namespace klv::bench;

// One line of Length characters: words of 2 to 9 letters between blanks, so that rows
// break at words as they do in prose and minified code.
std::string LongLine(size_t Length) {
  std::mt19937 Rnd(2);
  std::string T;
  T.reserve(Length + 16);
  while (T.size() < Length) {
    const size_t W = 2 + Rnd() % 8;
    for (size_t I = 0; I < W; ++I) T += char('a' + Rnd() % 26);
    T += ' ';
  }
  T.resize(Length);
  return T;
}

// A document of three short lines around one long line, word wrap on.
struct TWrapped : THost {
  TWrapped(size_t Length, bool Highlighted) : THost(Highlighted) {
    Edit->GetLines()->SetText("<p>before</p>\n" + LongLine(Length) + "\n<p>after</p>\n");
    Edit->SetWordWrap(true);
    Paint();
  }
};

// Up from the end of the long line, then Down back to it, each repainted; the time is
// per key. Arguments: the line's length, highlighter (1) or none (0).
void BM_WrapUpAtEnd(benchmark::State& State) {
  const int32_t Length = int32_t(State.range(0));
  TWrapped W{size_t(Length), State.range(1) != 0};
  W.Edit->SetCaretXY(BufferCoord(Length + 1, 2));
  W.Edit->EnsureCursorPosVisible();
  W.Paint();
  for (auto _ : State) {
    W.Edit->CommandProcessor(ecUp, '\0', nullptr);
    W.Paint();
    W.Edit->CommandProcessor(ecDown, '\0', nullptr);
    W.Paint();
  }
  State.SetItemsProcessed(State.iterations() * 2);
  if (W.Edit->GetCaretY() != 2) State.SkipWithError("caret left the long line");
}
BENCHMARK(BM_WrapUpAtEnd)
    ->Args({5000, 0})
    ->Args({5000000, 0})
    ->Args({5000, 1})
    ->Args({5000000, 1})
    ->ArgNames({"length", "highlighter"})
    ->Unit(benchmark::kMicrosecond);

// A character typed and taken back with Backspace, each repainted, at the end (0) or in
// the middle (1) of the long line, highlighter (1) or none (0); the time is per key.
void BM_WrapTyping(benchmark::State& State) {
  const int32_t Length = int32_t(State.range(0));
  TWrapped W{size_t(Length), State.range(2) != 0};
  const int32_t Char = State.range(1) ? Length / 2 : Length + 1;
  W.Edit->SetCaretXY(BufferCoord(Char, 2));
  W.Edit->EnsureCursorPosVisible();
  W.Paint();
  int I = 0;
  for (auto _ : State) {
    W.Edit->CommandProcessor(ecChar, char('a' + I++ % 26), nullptr);
    W.Paint();
    W.Edit->CommandProcessor(ecDeleteLastChar, '\0', nullptr);
    W.Paint();
  }
  State.SetItemsProcessed(State.iterations() * 2);
  if (W.Edit->GetCaretXY() != BufferCoord(Char, 2)) State.SkipWithError("caret moved");
}
BENCHMARK(BM_WrapTyping)
    ->ArgsProduct({{5000, 5000000}, {0, 1}, {0, 1}})
    ->ArgNames({"length", "middle", "highlighter"})
    ->Unit(benchmark::kMicrosecond);

int ReplaceFile(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: edit_bigtext --replace FILE SEARCH REPLACE [OUT]\n");
    return 2;
  }
  THost H;
  TKlvEditSearch Engine(nullptr);
  H.Edit->SetSearchEngine(&Engine);
  H.Edit->GetLines()->LoadFromFile(argv[2]);
  H.Edit->ClearUndo();
  H.Paint();
  const std::string Before = H.Edit->GetAllText();
  const auto T0 = Clock::now();
  const int32_t N =
      H.Edit->SearchReplace(argv[3], argv[4], TKlvSearchOptions{ssoReplaceAll, ssoEntireScope, ssoMatchCase});
  H.Paint();
  const double Replace = MsSince(T0);
  if (argc > 5) H.Edit->GetLines()->SaveToFile(argv[5]);
  const auto T1 = Clock::now();
  H.Edit->Undo();
  H.Paint();
  const double Undo = MsSince(T1);
  const bool Restored = !H.Edit->CanUndo() && H.Edit->GetAllText() == Before;
  std::printf("replace_all_ms=%.1f undo_ms=%.1f matches=%d undo_restores=%s\n", Replace, Undo, N,
              Restored ? "yes" : "NO");
  return Restored ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (argc > 1 && std::strcmp(argv[1], "--replace") == 0) return ReplaceFile(argc, argv);
  if (argc > 3 && std::strcmp(argv[1], "--generate") == 0) {
    const std::string Text = GeneratedHtml(size_t(std::atol(argv[2])) * 1000000);
    std::FILE* F = std::fopen(argv[3], "wb");
    const bool Ok = F && std::fwrite(Text.data(), 1, Text.size(), F) == Text.size();
    if (F) std::fclose(F);
    return Ok ? 0 : 1;
  }
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  return 0;
}

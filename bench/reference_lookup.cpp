// The reference engines on the built-in tables: a description through every reference
// kind for a word found nowhere (what the description panel does for an unknown word),
// one found early, and the reference tree built whole and with a filter.
#include <benchmark/benchmark.h>

#include "aids/AidsTestUtil.h"
#include "aids/ManualsTree.h"
#include "aids/RefKinds.h"

namespace {

void DescribeAllKinds(benchmark::State& State, const char* Word) {
  aids_test::FillReferenceBase();
  for (auto _ : State) {
    int32_t Found = 0;
    for (int32_t Kind : ReferenceKindOrder) {
      std::string Caption, Name, Description;
      TColor Color = clNone;
      DescribeReferenceItem(Word, Caption, Name, Color, Kind, true, Description);
      Found += !Description.empty();
    }
    benchmark::DoNotOptimize(Found);
  }
}
BENCHMARK_CAPTURE(DescribeAllKinds, found_nowhere, "zzqqxxnowhere")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DescribeAllKinds, strlen, "strlen")->Unit(benchmark::kMicrosecond);

void BuildTree(benchmark::State& State, const char* Filter) {
  aids_test::FillReferenceBase();
  for (auto _ : State) {
    TManualsTree Tree;
    BuildManualsTree(Tree, Filter);
    benchmark::DoNotOptimize(Tree.Count);
  }
}
BENCHMARK_CAPTURE(BuildTree, whole, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildTree, two_words, "string length")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Start-up cost of the reference base: creating the shared value lists and filling all
// HTML, WML, attribute, value, event, JavaScript and CSS tables, then freeing them, as
// the main window does once per run. Run once with a pump that does nothing (the tables
// alone) and once with the application's message pump.
#include <benchmark/benchmark.h>

#include "refbase/uBase.h"

namespace {

void NoPump() {}

void FillAndFreeAll() {
  CreateValueLists();
  FillHTMLTags();
  FillWMLTags();
  FillAttributes();
  FillAttrValues();
  FillEvents();
  FillCSS();
  FillCSSVals();
  FillJS();
  FillJSProps();
  FillJSMethods();
  FreeHTMLTags();
  FreeWMLTags();
  FreeAttributes();
  FreeCSS();
  FreeJS();
  FreeValueLists();
}

void BM_FillAndFreeTables(benchmark::State& State) {
  SetReferenceMessagePump(&NoPump);
  for (auto _ : State) FillAndFreeAll();
  SetReferenceMessagePump(nullptr);
}
BENCHMARK(BM_FillAndFreeTables)->Unit(benchmark::kMillisecond);

void BM_FillAndFreeTablesWithMessagePump(benchmark::State& State) {
  for (auto _ : State) FillAndFreeAll();
}
BENCHMARK(BM_FillAndFreeTablesWithMessagePump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

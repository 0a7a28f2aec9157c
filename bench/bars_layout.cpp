// The toolbar layout store on a form of 20 toolbars of 50 links each: writing the layout
// to the registry and reading it back, and the same through an INI file. Goal: a registry
// write and read together under 20 ms, with one registry file write per layout write.
// Last line: layout_roundtrip_ms=M goal_ratio=R registry_file_writes=N ini_roundtrip_ms=I
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bars/BarsLayoutForm.h"
#include "headless_bench.h"
#include "platform/RegistryStore.h"
#include "platform/win32_registry.h"

namespace {

const char* const kKey = "Software\\Kelvora\\BenchToolbars";
std::string IniFile;

std::unique_ptr<klv::bars::testutil::TLayoutForm>& TheForm() {
  static auto F = [] {
    auto P = std::make_unique<klv::bars::testutil::TLayoutForm>(20, 50, 60, 4);
    // Some of everything a layout stores: own captions, widths, groups, usage.
    for (int32_t I = 1; I < P->Manager->Bars()->Count(); ++I) {
      TkdBarItemLinks* L = P->Manager->Bars()->GetItem(I)->ItemLinks();
      for (int32_t J = 0; J < L->GetCount(); J += 7) {
        L->GetItem(J)->SetUserCaption("Own " + std::to_string(J));
        L->GetItem(J)->SetBeginGroup(true);
        L->GetItem(J)->MarkUsed(true);
      }
      for (int32_t J = 3; J < L->GetCount(); J += 11) L->GetItem(J)->SetUserWidth(60);
    }
    return P;
  }();
  return F;
}
klv::bars::testutil::TLayoutForm& Form() { return *TheForm(); }

void RoundTrip() {
  Form().Manager->WriteLayoutToRegistry(kKey);
  Form().Manager->ReadLayoutFromRegistry(kKey);
}

void IniRoundTrip() {
  Form().Manager->WriteLayoutToIni(IniFile);
  Form().Manager->ReadLayoutFromIni(IniFile);
}

void BM_RegistryWrite(benchmark::State& State) {
  for (auto _ : State) Form().Manager->WriteLayoutToRegistry(kKey);
}
BENCHMARK(BM_RegistryWrite)->Unit(benchmark::kMillisecond);

void BM_RegistryRead(benchmark::State& State) {
  Form().Manager->WriteLayoutToRegistry(kKey);
  for (auto _ : State) Form().Manager->ReadLayoutFromRegistry(kKey);
}
BENCHMARK(BM_RegistryRead)->Unit(benchmark::kMillisecond);

void BM_IniRoundTrip(benchmark::State& State) {
  for (auto _ : State) IniRoundTrip();
}
BENCHMARK(BM_IniRoundTrip)->Unit(benchmark::kMillisecond);

template <class F>
double MedianMs(F&& Run, int Runs) {
  std::vector<double> T;
  for (int I = 0; I < Runs; ++I) {
    auto A = std::chrono::steady_clock::now();
    Run();
    T.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - A).count());
  }
  std::sort(T.begin(), T.end());
  return T[T.size() / 2];
}

}  // namespace

int main(int Argc, char** Argv) {
  // Memory-backed where there is one: the figure is the store's work, not the disk's.
  char Dir[] = "/dev/shm/klv-bench-bars-layout-XXXXXX";
  if (access("/dev/shm", W_OK) != 0) std::strcpy(Dir, "/tmp/klv-bench-bars-layout-XXXXXX");
  if (!mkdtemp(Dir)) return 1;
  klv::platform::RegistrySetDirectory(Dir);
  IniFile = std::string(Dir) + "/layout.ini";
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(Argc, Argv)) return 1;
  const double Ms = MedianMs(RoundTrip, 21);
  const double IniMs = MedianMs(IniRoundTrip, 21);
  std::atomic<int> Writes{0};
  klv::platform::registry::SetWriteStepHookForTests([&](int Step) { Writes += Step == 0; });
  Form().Manager->WriteLayoutToRegistry(kKey);
  klv::platform::registry::SetWriteStepHookForTests(nullptr);
  std::printf("20 bars x 50 links: registry write + read %.3f ms (goal 20 ms), INI write + read %.3f ms\n", Ms, IniMs);
  std::printf("registry file writes per layout write: %d\n", Writes.load());
  std::printf("layout_roundtrip_ms=%.3f goal_ratio=%.2f registry_file_writes=%d ini_roundtrip_ms=%.3f\n", Ms, Ms / 20.0,
              Writes.load(), IniMs);
  TheForm().reset();  // while the class library is still there
  return Writes == 1 ? 0 : 1;
}

// The auto-save tick of a big modified document in the main window, two ways in one run:
// the whole copy written in one call (as the last tick at the end of the session writes
// it) and the timer's own tick, which begins the copy and writes it in steps between the
// window's messages. What matters is the longest message of the stepped one: the window
// must answer a key within 50 ms however big the document.
//
// Last line: whole_tick_s=A stepped_s=B (tick to copy in place) begin_ms=T (the tick
// itself) longest_step_ms=L steps=N step_budget_ratio=L/50ms same_copy=1|0 size_mb=S.
// KLV_BENCH_MB sets the size (1024).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bench/big_php_document.h"
#include "bench/headless_bench.h"
#include "classlib/ExtCtrls.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using klv::bench::Clock;
using klv::bench::MakeDocument;
using klv::bench::Since;

std::string ReadAll(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

}  // namespace

int main(int argc, char** argv) {
  klv::testing::TempFolder Dir("bench-autosave-steps");
  klv::testing::PrivateRegistry Registry("bench-autosave-steps-reg");
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  SetProgramFolderForTests(Dir.Path() + "/");
  std::filesystem::create_directories(Dir.Path() + "/KLV_Main");
  int64_t Size = 0;
  const std::string Name = MakeDocument(Dir.Path(), Size);

  auto* M = new TfmKLVMain(Application);
  Application->SetMainForm(M);
  M->OnShow = nullptr;
  M->ProgramFolderWritable = true;
  M->Show();
  M->tmAutoSave->SetEnabled(false);  // the ticks are this program's
  Application->ProcessMessages();
  while (M->EditorCount() > 0) M->Editors(0)->Close();
  TfmEditor* E = M->OpenDocument(false, Name, 0, true, "");
  if (!E) {
    std::fprintf(stderr, "app_autosave_steps: %s did not open\n", Name.c_str());
    return 1;
  }
  Application->ProcessMessages();
  klv::platform::test::TypeText("x");
  Application->ProcessMessages();
  const std::string Copy = *klv::platform::NativePath(AutoSaveName(E->GetDocumentName()));

  auto T0 = Clock::now();
  M->AutoSaveDocuments();
  const double Whole = Since(T0);
  const std::string WholeBytes = std::getenv("KLV_BENCH_NO_COMPARE") ? "" : ReadAll(Copy);

  klv::platform::test::TypeText("y");
  klv::platform::test::KeyPress(VK_BACK);  // the same text, changed since the copy
  Application->ProcessMessages();
  T0 = Clock::now();
  M->AutoSaveDocuments(M->AutoSaveStepBytes);
  const double Begin = Since(T0);
  double Longest = 0;
  int Steps = 0;
  std::vector<std::pair<double, int>> Slowest;  // the slowest messages and their order
  while (M->tmAutoSaveStep && M->tmAutoSaveStep->GetEnabled()) {
    MSG Msg{};
    const auto S0 = Clock::now();
    if (Application->ProcessMessage(Msg)) {
      const double T = Since(S0);
      Longest = std::max(Longest, T);
      Slowest.emplace_back(T, Steps++);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  const double Stepped = Since(T0);
  std::sort(Slowest.rbegin(), Slowest.rend());
  for (size_t I = 0; I < std::min<size_t>(5, Slowest.size()); ++I)
    std::printf("slow_step index=%d of %d ms=%.1f\n", Slowest[I].second, Steps, Slowest[I].first * 1000);
  const bool Same = WholeBytes.empty() || ReadAll(Copy) == WholeBytes;

  std::printf(
      "whole_tick_s=%.3f stepped_s=%.3f begin_ms=%.1f longest_step_ms=%.1f steps=%d step_budget_ratio=%.2f "
      "same_copy=%d size_mb=%.0f\n",
      Whole, Stepped, Begin * 1000, Longest * 1000, Steps, Longest / 0.050, Same ? 1 : 0, double(Size) / (1 << 20));
  std::fflush(stdout);
  E->seEditor->SetModified(false);
  SetProgramFolderForTests("");
  _exit(Same ? 0 : 1);
}

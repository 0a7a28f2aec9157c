// A gigabyte in the main window: how soon its first screen is drawn, and how long Ctrl+End,
// Ctrl+Home and a typed character take (keys as the display delivers them, each until
// its messages are handled and the editor drawn) while the background work on the
// document (its highlighting, its outline) goes on between them. Beside the first screen,
// the line buffer's own load of the same file, in the same run.
//
// Its last line: first_screen_s=A load_s=L first_ratio=A/L first_budget_ratio=A/2s
// ctrl_end_ms=E ctrl_home_ms=H type_ms=T keys_budget_ratio=max(E,H,T)/50ms size_mb=S
// (keys: the slowest of their repetitions). KLV_BENCH_MB sets the size (1024).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/uEditor.h"
#include "app/uKLVMain.h"
#include "bench/headless_bench.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace pt = klv::platform::test;

double Since(Clock::time_point T0) { return std::chrono::duration<double>(Clock::now() - T0).count(); }

// PHP with HTML around it, the program's daily fare, in lines of a few dozen bytes.
std::string MakeDocument(const std::string& Folder, int64_t& Size) {
  const char* Mb = std::getenv("KLV_BENCH_MB");
  const int64_t Want = int64_t(Mb ? std::atoi(Mb) : 1024) << 20;
  const std::string Name = Folder + "/big.php";
  std::ofstream Out(Name, std::ios::binary);
  std::string Piece;
  for (int I = 0; I < 500; ++I)
    Piece += "<?php function f" + std::to_string(I) + "($a) { return $a[" + std::to_string(I) +
             "] . \"x\"; } ?>\r\n<div class=\"row\">" + std::to_string(I) + "</div>\r\n";
  for (Size = 0; Size < Want; Size += int64_t(Piece.size())) Out << Piece;
  return Name;
}

// Seconds for one key (with Ctrl when asked) until all it caused is handled and drawn.
double KeySeconds(UINT Vk, bool Ctrl) {
  const auto T0 = Clock::now();
  if (Ctrl) pt::KeyDown(VK_CONTROL);
  pt::KeyPress(Vk);
  if (Ctrl) pt::KeyUp(VK_CONTROL);
  pt::PumpMessages();
  return Since(T0);
}

double TypeSeconds() {
  const auto T0 = Clock::now();
  pt::TypeText("x");
  pt::PumpMessages();
  return Since(T0);
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  klv::testing::TempFolder Dir("bench-big-document");
  int64_t Size = 0;
  const std::string Name = MakeDocument(Dir.Path(), Size);

  double Load = 1e9;
  for (int I = 0; I < 2; ++I) {
    TKlvEditStringList Lines;
    const auto T0 = Clock::now();
    Lines.LoadFromFile(Name);
    Load = std::min(Load, Since(T0));
  }

  auto* M = new TfmKLVMain(nullptr);
  Application->SetMainForm(M);
  M->Show();
  Application->ProcessMessages();
  while (M->EditorCount() > 0) M->Editors(0)->Close();
  Application->ProcessMessages();

  const auto T0 = Clock::now();
  TfmEditor* E = M->OpenDocument(false, Name, 0, true, "");
  if (!E) {
    std::fprintf(stderr, "app_big_document: %s did not open\n", Name.c_str());
    return 1;
  }
  UpdateWindow(E->seEditor->GetHandle());
  const double First = Since(T0);

  double End = 0, Home = 0, Type = 0;
  for (int I = 0; I < 5; ++I) {
    End = std::max(End, KeySeconds(VK_END, true));
    Type = std::max(Type, TypeSeconds());
    Home = std::max(Home, KeySeconds(VK_HOME, true));
    Type = std::max(Type, TypeSeconds());
  }
  if (!E->seEditor->GetModified()) {
    std::fprintf(stderr, "app_big_document: the typed keys did not reach the document\n");
    return 1;
  }
  const double Keys = std::max({End, Home, Type});
  std::printf(
      "first_screen_s=%.3f load_s=%.3f first_ratio=%.2f first_budget_ratio=%.2f ctrl_end_ms=%.1f ctrl_home_ms=%.1f "
      "type_ms=%.1f keys_budget_ratio=%.2f size_mb=%.0f\n",
      First, Load, First / Load, First / 2.0, End * 1000, Home * 1000, Type * 1000, Keys / 0.050,
      double(Size) / (1 << 20));
  std::fflush(stdout);
  _exit(0);  // a gigabyte's document and undo freed piece by piece would only cost time here
}

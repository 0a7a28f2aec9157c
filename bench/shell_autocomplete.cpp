// Typing a path into a wide edit whose every change drives the auto-complete component
// over a folder of 100,000 entries, as a path box with an auto-complete list does: the
// folder part of the text becomes CurrentDir, the component rebuilds and hands out its
// names, and the names starting with the typed text are picked. The first listing is
// timed beside `ls -f` of the same folder in the same run (goal: within 3x); every key
// after it from the key press to the picked list (goal: 16 ms). Google Benchmark times
// one key over the listed folder. On a shared machine the CPU time (user + system) is the
// steadier figure of the two programs; both are given (the CPU time includes the work the
// listing leaves to other threads). The last line is
//   first_listing_ms=F ls_f_ms=L first_ratio=R first_cpu_ms=C ls_f_cpu_ms=D first_cpu_ratio=Q
//   max_key_ms=K mean_key_ms=M keys=N first_sys_ms=S first_page_faults=P
// where S is the system part of C and P the first touches of memory it took.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/headless_bench.h"
#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxShellAutoComplete.h"
#include "shell/VxUnicodeControls.h"

namespace {

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point T) { return std::chrono::duration<double, std::milli>(Clock::now() - T).count(); }

constexpr int kEntries = 100000;

// The box: its text's folder part is the component's folder; the list is what matches.
struct TBox {
  TWideEdit* Edit = nullptr;
  TVxShellAutoComplete* Complete = nullptr;
  std::vector<int32_t> Matches;  // indexes into the name list

  void Changed(TObject*) {
    const std::u16string Text = Edit->EditorTextW();
    const size_t Slash = Text.find_last_of(u'/');
    if (Slash == std::u16string::npos) return;
    Complete->SetCurrentDir(Slash == 0 ? u"/" : Text.substr(0, Slash));
    Complete->Rebuild();
    TWideStringList* Names = Complete->NameList();
    Matches.clear();
    for (int32_t I = 0; I < Names->GetCount(); ++I) {
      const WideString& N = Names->At(I);
      if (N.size() >= Text.size() && N.compare(0, Text.size(), Text) == 0) Matches.push_back(I);
    }
  }
};

TBox* Box = nullptr;

void MakeEntries(const std::string& Dir) {
  std::filesystem::create_directories(Dir);
  for (int I = 0; I < kEntries; ++I) {
    if (I % 10 == 0)
      std::filesystem::create_directory(Dir + "/dir" + std::to_string(I));
    else
      std::ofstream(Dir + "/file" + std::to_string(I) + ".txt");
  }
}

// The process's system CPU time: the kernel's share of a listing.
double SysMs() {
  struct rusage U {};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_stime.tv_sec * 1e3 + U.ru_stime.tv_usec / 1e3;
}
long PageFaults() {
  struct rusage U {};
  getrusage(RUSAGE_SELF, &U);
  return U.ru_minflt;
}

double LsCpu = 1e9;  // the least CPU time of the `ls -f` runs

double LsMs(const std::string& Dir) {
  const klv::bench::TRunTimes T = klv::bench::RunQuiet({"ls", "-f", Dir});
  LsCpu = std::min(LsCpu, T.CpuMs);
  return T.WallMs;
}

// One key typed into the box, from the press to the picked list.
double TypeMs(char32_t C) {
  const auto T = Clock::now();
  if (C == U'\b')
    klv::platform::test::KeyPress(VK_BACK);
  else
    klv::platform::test::TypeCharacter(C);
  Application->ProcessMessages();
  klv::platform::test::PumpMessages();
  return MsSince(T);
}

void BM_KeyOverListedFolder(benchmark::State& State) {
  for (auto _ : State) {
    TypeMs(U'1');
    TypeMs(U'\b');
  }
}
BENCHMARK(BM_KeyOverListedFolder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  klv::shell::testing::TTemporaryHome H;
  const std::string Dir = H.Path("big");
  MakeEntries(Dir);
  const std::u16string DirW = klv::platform::Utf8ToUtf16(Dir).value();

  TForm* Form = new TForm(nullptr);
  Form->SetBounds(0, 0, 400, 60);
  TBox B;
  Box = &B;
  B.Edit = new TWideEdit(Form);
  B.Edit->SetParent(Form);
  B.Edit->SetBounds(0, 0, 380, 24);
  B.Complete = new TVxShellAutoComplete(Form);
  B.Complete->SetContents({accCurrentDir, accFileSysDirs, accFileSysFiles});
  Form->Show();
  B.Edit->SetFocus();
  Application->ProcessMessages();

  // The shell layer is up, as in a program whose explorer shows (its shared objects and
  // image lists made): what is timed is the folder's first listing, not the layer's start.
  InitShellUtilities();
  delete TNamespace::CreateFromPath(klv::platform::Utf8ToUtf16(H.Path("")).value());
  // The first listing: the box gets the folder (as a pick from a list would put it).
  double Ls = LsMs(Dir);
  for (int I = 0; I < 2; ++I) Ls = std::min(Ls, LsMs(Dir));
  B.Edit->OnChange = MakeEvent(&B, &TBox::Changed);
  const double Cpu0 = klv::bench::CpuMs(RUSAGE_SELF), Sys0 = SysMs();
  const long Faults0 = PageFaults();
  const auto T = Clock::now();
  B.Edit->SetTextW(DirW + u"/");
  const double First = MsSince(T);
  // The folder's watch is completed on the notifier's thread after the names are handed
  // out: its time counts in the listing's CPU time all the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double FirstCpu = klv::bench::CpuMs(RUSAGE_SELF) - Cpu0, FirstSys = SysMs() - Sys0;
  const long FirstFaults = PageFaults() - Faults0;
  if (static_cast<int>(B.Matches.size()) != kEntries) {
    std::fprintf(stderr, "shell_autocomplete: %zu names listed, %d expected\n", B.Matches.size(), kEntries);
    return 1;
  }
  B.Edit->SelectAll();
  B.Edit->SetSelStart(static_cast<int32_t>(B.Edit->GetText().size()));

  // Typing on: "file1234" narrows the list, backspaces widen it again.
  const std::u32string Keys = U"file1234\b\b\b\b\b\b\b\bdir9\b\b\b";
  double Max = 0, Sum = 0;
  for (char32_t C : Keys) {
    const double Ms = TypeMs(C);
    Max = std::max(Max, Ms);
    Sum += Ms;
  }
  if (B.Matches.empty()) {
    std::fprintf(stderr, "shell_autocomplete: the typed text matched nothing (%s; first name %s)\n",
                 klv::platform::Utf16ToUtf8(B.Edit->EditorTextW()).value_or("?").c_str(),
                 klv::platform::Utf16ToUtf8(B.Complete->NameList()->Get(0)).value_or("?").c_str());
    return 1;
  }

  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  std::printf(
      "first_listing_ms=%.1f ls_f_ms=%.1f first_ratio=%.2f first_cpu_ms=%.1f ls_f_cpu_ms=%.1f first_cpu_ratio=%.2f "
      "max_key_ms=%.2f mean_key_ms=%.2f keys=%zu first_sys_ms=%.1f first_page_faults=%ld\n",
      First, Ls, First / Ls, FirstCpu, LsCpu, FirstCpu / std::max(LsCpu, 0.1), Max,
      Sum / static_cast<double>(Keys.size()), Keys.size(), FirstSys, FirstFaults);
  B.Edit->OnChange = nullptr;
  TObject::Free(Form);
  return 0;
}

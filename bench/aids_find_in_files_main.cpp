// The find in files through the started main window beside the engine alone, on one
// generated tree of 2,000 files of mixed web text (HTML, CSS, JavaScript, PHP, text in
// 20 folders) holding a few thousand matches, on the headless backend. The window's run is
// the command's after its dialog: the search state set as the dialog leaves it, the worker
// started, its findings listed in lbFindInFiles with the wait window up and the list
// shown about once a second, the program's own message loop run until the wait window is
// gone (its wind-up delay set to 0, as the tests do). The engine's run is the same search
// with its findings handed over and let go. Goal: the window within 1.2 times the engine.
//
// Its last line: engine_ms=A window_ms=B setup_ms=S matches=N listed=M ratio=B/A (S: the
// command's own call before the loop takes over, a part of B) (medians of runs
// made in turn in this one process, the files read once before so both find them cached).
//
//   aids_find_in_files_main [--files=N] [--display] [--tree=FOLDER --needle=TEXT] [--rounds=N]
//                           [Google Benchmark flags]
// (--display: on the X display DISPLAY names, rather than the headless backend; --tree: a
// tree made elsewhere, bench/compare_find.sh's, searched for --needle instead of the
// generated one, and only the side-by-side rounds are run)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "aids/DocumentSearch.h"
#include "aids/FindInFiles.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/main/uKLVMain.h"
#include "bench/bench_timing.h"
#include "bench/headless_bench.h"
#include "classlib/StdCtrls.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using Clock = std::chrono::steady_clock;

const char* const kNeedle = "getElementById";
std::string Needle = kNeedle;  // what is searched for

double Ms(Clock::time_point T0) { return std::chrono::duration<double, std::milli>(Clock::now() - T0).count(); }
int FileCount = 2000;

// Lines of each kind of file; the needle stands in some of them.
const char* const kHtmlLines[] = {
    "<div class=\"container\"><p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p></div>",
    "<a href=\"/catalog/item.html?id=42\" title=\"The catalog\">Catalog</a>",
    "<script>document.getElementById('menu').style.display = 'none';</script>",
    "<table border=\"0\" cellpadding=\"2\"><tr><td>Price</td><td>12.50</td></tr></table>",
    "<img src=\"images/logo.png\" width=\"120\" height=\"40\" alt=\"Logo\">"};
const char* const kCssLines[] = {"body { margin: 0; padding: 0; font-family: Verdana, sans-serif; }",
                                 ".container > .item:hover { color: #336699; background: url(bg.png); }",
                                 "/* getElementById is not CSS but this comment names it */",
                                 "@media (max-width: 600px) { .menu { display: none; } }"};
const char* const kJsLines[] = {"var menu = document.getElementById('menu');",
                                "function toggle(id) { var e = document.getElementById(id); e.hidden = !e.hidden; }",
                                "for (var i = 0; i < items.length; i++) { total += items[i].price * items[i].count; }",
                                "window.addEventListener('load', function () { init(); render(); });",
                                "// render the list again when the data changes",
                                "if (typeof callback === 'function') { callback(result); }"};
const char* const kPhpLines[] = {
    "<?php $title = htmlspecialchars($_GET['title'] ?? '');",
    "echo '<script>document.getElementById(\"t\").textContent = \"' . $title . '\";</script>';",
    "foreach ($rows as $row) { echo '<tr><td>' . $row['name'] . '</td></tr>'; }",
    "function total(array $items): float { return array_sum($items); } ?>"};
const char* const kTxtLines[] = {"Notes on the page layout and the scripts that drive the menu.",
                                 "Nothing to find in this line of plain text, only words."};

// Count lines drawn from Lines; one line in six may hold the needle (about two matches a
// file), the others take the next line that does not.
template <size_t N>
void WriteLines(std::ofstream& Out, const char* const (&Lines)[N], int Seed, int Count) {
  for (int L = 0; L < Count; ++L) {
    size_t I = size_t(Seed * 7 + L * 3 + L / 5) % N;
    if ((L + Seed) % 6 != 0)
      for (size_t K = 0; K < N && std::strstr(Lines[I], kNeedle); ++K) I = (I + 1) % N;
    Out << Lines[I] << "\n";
  }
}

// The tree: FileCount files of about 60 lines in 20 folders.
void MakeTree(const std::string& Root) {
  for (int I = 0; I < FileCount; ++I) {
    const std::filesystem::path Dir = std::filesystem::path(Root) / ("dir" + std::to_string(I % 20));
    std::filesystem::create_directories(Dir);
    static const char* const Ext[] = {".html", ".css", ".js", ".php", ".txt"};
    std::ofstream Out(Dir / ("file" + std::to_string(I) + Ext[I % 5]), std::ios::binary);
    switch (I % 5) {
      case 0: WriteLines(Out, kHtmlLines, I, 60); break;
      case 1: WriteLines(Out, kCssLines, I, 60); break;
      case 2: WriteLines(Out, kJsLines, I, 60); break;
      case 3: WriteLines(Out, kPhpLines, I, 60); break;
      default: WriteLines(Out, kTxtLines, I, 60); break;
    }
  }
}

klv::aids::TFindOptions Options() {
  klv::aids::TFindOptions O;
  O.Text = Needle;
  O.CaseSensitive = true;
  return O;
}

// The engine alone: every finding formed and handed over, then let go (as the window lets
// a batch go once it is listed; keeping them all measured the memory of half a million
// hits rather than the search).
size_t EngineRun(const std::string& Root) {
  klv::aids::TFindSource S;
  S.Folder = Root;
  S.Mask = "*.*";
  S.Subfolders = true;
  size_t Count = 0;
  klv::aids::FindInFilesNow(Options(), S, [&](std::vector<klv::aids::TFindHit>&& Hits) { Count += Hits.size(); });
  return Count;
}

// A started main window of a fresh installation.
class TWindow {
 public:
  TWindow() : FRegistry("bench-fif-reg"), FProgram("bench-fif") {
    SetProgramFolderForTests(FProgram.Path());
    Main = klv::app::testutil::StartMainWindow();
    Main->FindInFilesWindUpMs = 0;
  }
  ~TWindow() {
    klv::app::testutil::StopMainWindow(Main);
    SetProgramFolderForTests("");
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  // The command's search as its dialog leaves it, then the program's loop until the wait
  // window is gone; the number of listed results.
  int32_t Run(const std::string& Root) {
    klv::aids::TSearchState& S = Main->SearchState();
    S.SearchText = Needle;
    S.CaseSensitive = true;
    S.WholeWords = false;
    S.RegularExpression = false;
    S.FileMask = "*.*";
    S.SubFolders = true;
    const auto T0 = Clock::now();
    Main->FindInFiles(true, Root);
    SetupMs = Ms(T0);
    const auto Deadline = Clock::now() + std::chrono::seconds(120);
    while (Main->FindInFilesRunning() && Clock::now() < Deadline) Application->HandleMessage();
    // What the run left to paint is part of it.
    test::PumpMessages();
    return Main->lbFindInFiles->GetItems()->GetCount();
  }
  TfmKLVMain* Main = nullptr;
  double SetupMs = 0;  // the command's own call, before the loop takes over

 private:
  klv::testing::PrivateRegistry FRegistry;
  klv::testing::TempFolder FProgram;
};

std::string* TreeRoot = nullptr;

void BM_Engine(benchmark::State& State) {
  size_t N = 0;
  for (auto _ : State) N = EngineRun(*TreeRoot);
  State.counters["matches"] = double(N);
}
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond);

void BM_MainWindow(benchmark::State& State) {
  TWindow W;
  int32_t N = 0;
  for (auto _ : State) N = W.Run(*TreeRoot);
  State.counters["listed"] = N;
}
BENCHMARK(BM_MainWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Our own flag first: Google Benchmark refuses those it does not know.
  std::vector<char*> Args;
  bool OnDisplay = false;
  std::string GivenTree;
  int Rounds = 9;
  for (int I = 0; I < argc; ++I) {
    if (std::strncmp(argv[I], "--files=", 8) == 0)
      FileCount = std::max(1, std::atoi(argv[I] + 8));
    else if (std::strncmp(argv[I], "--tree=", 7) == 0)
      GivenTree = argv[I] + 7;
    else if (std::strncmp(argv[I], "--needle=", 9) == 0)
      Needle = argv[I] + 9;
    else if (std::strncmp(argv[I], "--rounds=", 9) == 0)
      Rounds = std::max(1, std::atoi(argv[I] + 9));
    else if (std::strcmp(argv[I], "--display") == 0)
      OnDisplay = true;
    else
      Args.push_back(argv[I]);
  }
  argc = int(Args.size());
  // On the X display (DISPLAY set) the list's and the wait window's painting cost what
  // they cost the user; headless they cost next to nothing.
  if (OnDisplay) {
    setenv("KLV_BACKEND", "x11", 1);
    Application->Initialize();
  } else {
    klv::bench::StartHeadless();
  }
  test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  SetProgramArguments({"kelvora"});
  klv::testing::TempFolder Tree("bench-fif-tree");
  std::string Root = GivenTree.empty() ? Tree.Path() : GivenTree;
  TreeRoot = &Root;
  if (GivenTree.empty()) {
    MakeTree(Root);
    if (!klv::bench::RunBenchmarks(argc, Args.data())) return 1;
  }

  TWindow W;
  size_t Matches = EngineRun(Root);  // both find the files cached
  int32_t Listed = W.Run(Root);
  std::vector<double> Engine, Window, Setup;
  for (int Round = 0; Round < Rounds; ++Round) {
    auto T0 = Clock::now();
    Matches = EngineRun(Root);
    Engine.push_back(Ms(T0));
    T0 = Clock::now();
    Listed = W.Run(Root);
    Window.push_back(Ms(T0));
    Setup.push_back(W.SetupMs);
  }
  const double A = klv::bench::Median(Engine), B = klv::bench::Median(Window);
  std::printf("engine_ms=%.1f window_ms=%.1f setup_ms=%.1f matches=%zu listed=%d ratio=%.2f\n", A, B,
              klv::bench::Median(Setup), Matches, Listed, B / A);
  return size_t(Listed) == Matches ? 0 : 1;
}

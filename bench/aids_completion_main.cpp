// The completion popup opening in a document of the started main window, on the headless
// backend: from Ctrl+Space pressed in the edit control to the popup shown and painted, with
// the global list (about 2,600 reference items) after what the caret's context offers. Two
// contexts: a PHP variable after "$" and the attributes of an HTML tag. Goal: 16 ms (a frame).
//
// Its last line: php_open_ms=A html_open_ms=B items_php=N items_html=M over_frame=max(A,B)/16
// (medians of openings made in this one process, the popup closed with Esc between them).
// Each opening must list something of the context before the global list, or it fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "aids/CompletionLists.h"
#include "app/main/MainWindowTestUtil.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bench/bench_timing.h"
#include "bench/headless_bench.h"
#include "classlib/Threads.h"
#include "editor/KlvCompletionProposal.h"
#include "editor/KlvEdit.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using Clock = std::chrono::steady_clock;

// A started main window of a fresh installation with one document open in front, the keys
// going to its edit control.
class TWindow {
 public:
  TWindow() : FRegistry("bench-completion-reg"), FProgram("bench-completion"), FFiles("bench-completion-files") {
    SetProgramFolderForTests(FProgram.Path());
    Main = klv::app::testutil::StartMainWindow();
  }
  ~TWindow() {
    for (int32_t I = 0; I < Main->EditorCount(); ++I) Main->Editors(I)->seEditor->SetModified(false);
    klv::app::testutil::StopMainWindow(Main);
    SetProgramFolderForTests("");
    test::ResetThreadWindows();
    test::PumpMessages();
  }
  // The file opened in front, its caret at (Char, Line).
  TfmEditor* Open(const std::string& Name, const std::string& Text, int32_t Char, int32_t Line) {
    const std::string Path = FFiles.Path() + "/" + Name;
    std::ofstream(Path, std::ios::binary) << Text;
    TfmEditor* E = Main->OpenDocument(false, Path, 0, true, "");
    test::PumpMessages();
    if (!E) return nullptr;
    Main->ActivateEditor(E->GetDocumentName(), true);
    test::PumpMessages();
    E->seEditor->SetCaretXY(BufferCoord(Char, Line));
    test::PumpMessages();
    // The document's variables come from the code explorer's tree: its worker scans the
    // document (woken as a key released in it wakes it), and the openings wait until the
    // popup offers them.
    // A rebuild right after the program focused the edit control is skipped once, and a
    // key released during a scan makes its results stale: woken, left alone a while, then
    // asked, until the popup offers them.
    const auto Deadline = Clock::now() + std::chrono::seconds(20);
    for (;;) {
      if (Main->CodeExplorerThread) Main->CodeExplorerThread->Wake();
      const auto Quiet = Clock::now() + std::chrono::milliseconds(400);
      while (Clock::now() < Quiet) {
        klv::classlib::CheckSynchronize(20);
        test::PumpMessages();
      }
      const bool Offered = OpenPopup() && ContextItems() > 0;
      ClosePopup();
      if (Offered || Clock::now() > Deadline) break;
    }
    return E;
  }
  bool PopupShown() const { return Main->KlvCP->GetForm()->GetVisible(); }
  int32_t Items() const { return Main->KlvCP->GetItemList()->GetCount(); }
  // What the caret's context offered before the global list.
  int32_t ContextItems() const { return Items() - GlobalCompletionItemCount; }

  // Ctrl+Space to the popup painted; false when it did not open.
  bool OpenPopup() {
    test::KeyDown(VK_CONTROL);
    test::KeyPress(VK_SPACE);
    test::KeyUp(VK_CONTROL);
    test::PumpMessages();
    if (!PopupShown()) return false;
    UpdateWindow(Main->KlvCP->GetForm()->GetHandle());  // whatever paint is still owed
    return true;
  }
  void ClosePopup() {
    test::KeyPress(VK_ESCAPE);
    test::PumpMessages();
  }

  TfmKLVMain* Main = nullptr;

 private:
  klv::testing::PrivateRegistry FRegistry;
  klv::testing::TempFolder FProgram;
  klv::testing::TempFolder FFiles;
};

// A PHP page with a few variables, the caret after a typed "$".
const char* const kPhp =
    "<?php\n$title = 'Kelvora';\n$count = 3;\nfunction total($items) {\n  $sum = 0;\n"
    "  foreach ($items as $item) $sum += $item;\n  return $sum;\n}\necho $\n?>\n";
// An HTML page, the caret after "<table bor".
const char* const kHtml = "<html>\n<body>\n<table bor\n</body>\n</html>\n";

struct TCase {
  const char* Name;
  const char* Text;
  int32_t Char, Line;
};
const TCase kCases[] = {{"page.php", kPhp, 7, 9}, {"page.html", kHtml, 11, 3}};

void BM_CompletionOpen(benchmark::State& State) {
  const TCase& C = kCases[State.range(0)];
  TWindow W;
  if (!W.Open(C.Name, C.Text, C.Char, C.Line)) {
    State.SkipWithError("the document did not open");
    return;
  }
  for (auto _ : State) {
    const auto T0 = Clock::now();
    const bool Shown = W.OpenPopup();
    State.SetIterationTime(std::chrono::duration<double>(Clock::now() - T0).count());
    if (!Shown) {
      State.SkipWithError("the popup did not open");
      break;
    }
    W.ClosePopup();
  }
  State.counters["items"] = W.Items();
  State.counters["context_items"] = W.ContextItems();
}
BENCHMARK(BM_CompletionOpen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The median of Runs openings in one case, and the items the popup listed.
double MedianOpenMs(const TCase& C, int Runs, int32_t& Items) {
  TWindow W;
  if (!W.Open(C.Name, C.Text, C.Char, C.Line)) return -1;
  W.OpenPopup();  // the first opening settles what only the first one does
  W.ClosePopup();
  bool Failed = false;
  std::vector<double> Times;
  for (int I = 0; I < Runs && !Failed; ++I) {
    const auto T0 = Clock::now();
    if (!W.OpenPopup() || W.ContextItems() <= 0) Failed = true;
    Times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - T0).count());
    Items = W.Items();
    W.ClosePopup();
  }
  return Failed ? -1 : klv::bench::Median(Times);
}

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  test::SetMessageBoxAnswer([](const char*, const char*, UINT) { return IDOK; });
  SetProgramArguments({"kelvora"});
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  int32_t ItemsPhp = 0, ItemsHtml = 0;
  const double Php = MedianOpenMs(kCases[0], 31, ItemsPhp);
  const double Html = MedianOpenMs(kCases[1], 31, ItemsHtml);
  if (Php < 0 || Html < 0) {
    std::fprintf(stderr, "aids_completion_main: the popup did not open with its context first\n");
    return 1;
  }
  std::printf("php_open_ms=%.2f html_open_ms=%.2f items_php=%d items_html=%d over_frame=%.2f\n", Php, Html, ItemsPhp,
              ItemsHtml, std::max(Php, Html) / 16.0);
  return 0;
}

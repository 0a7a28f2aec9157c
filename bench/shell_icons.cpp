// Icons of 50 file types in the explorer tree: a cold screen of rows (the icon caches
// reloaded first) painted with icons looked up on the window thread, against the same
// screen with toThreadedImages, where the window thread paints placeholders and the icon
// thread's answers arrive afterwards. Google Benchmark times a warm repaint; the last line
// is  cold_screen_ms=C threaded_first_paint_ms=T threaded_all_icons_ms=A rows=N
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/headless_bench.h"
#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxSystemImageLists.h"

namespace {

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point T) { return std::chrono::duration<double, std::milli>(Clock::now() - T).count(); }

const char* const Types[50] = {"html", "htm", "css", "js",  "json", "xml", "txt",  "md",  "php", "pl",
                               "py",   "rb",  "c",   "h",   "cpp",  "hpp", "java", "sh",  "sql", "csv",
                               "svg",  "png", "jpg", "gif", "bmp",  "ico", "pdf",  "zip", "gz",  "tar",
                               "bz2",  "xz",  "7z",  "rar", "doc",  "odt", "xls",  "ods", "ppt", "odp",
                               "mp3",  "ogg", "wav", "mp4", "avi",  "mkv", "ttf",  "otf", "ini", "log"};

struct TIconScreen {
  TForm* Form;
  TVxExplorerTree* Tree;
  PVxNode Folder;
};

TIconScreen MakeScreen(const std::string& Root, bool Threaded) {
  TIconScreen S;
  S.Form = new TForm(nullptr);
  S.Form->SetBounds(0, 0, 400, 1000);
  S.Tree = new TVxExplorerTree(S.Form);
  S.Tree->SetParent(S.Form);
  S.Tree->SetAlign(alClient);
  S.Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
  if (Threaded)
    S.Tree->GetTreeOptions()->SetKETImageOptions(S.Tree->GetTreeOptions()->GetKETImageOptions() + toThreadedImages);
  S.Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Root).value());
  S.Form->Show();
  S.Tree->SetActive(true);
  S.Folder = S.Tree->FirstChildOf(S.Tree->GetRootNode()->FirstChild);
  return S;
}

void Paint(TVxExplorerTree* T) {
  T->Invalidate();
  T->Update();
}

TVxExplorerTree* Warm = nullptr;
void BM_WarmScreen(benchmark::State& State) {
  for (auto _ : State) Paint(Warm);
}
BENCHMARK(BM_WarmScreen)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  klv::shell::testing::TTemporaryHome Home;
  Home.MakeDirs({"types"});
  for (const char* T : Types) Home.MakeFiles({std::string("types/sample.") + T});

  // Without the icon thread: the icon caches reloaded, then the first screen.
  SyncSysImages(true);
  TIconScreen Plain = MakeScreen(Home.Path(""), false);
  auto T0 = Clock::now();
  Plain.Tree->SetExpanded(Plain.Folder, true);
  Paint(Plain.Tree);
  const double Cold = MsSince(T0);
  Warm = Plain.Tree;

  // With it: the first paint shows placeholders; then the answers come in.
  SyncSysImages(true);
  TIconScreen Threaded = MakeScreen(Home.Path(""), true);
  T0 = Clock::now();
  Threaded.Tree->SetExpanded(Threaded.Folder, true);
  Paint(Threaded.Tree);
  const double First = MsSince(T0);
  auto AllLoaded = [&] {
    for (PVxNode N = Threaded.Tree->FirstChildOf(Threaded.Folder); N; N = Threaded.Tree->NextSiblingOf(N))
      if (!Threaded.Tree->NamespaceOf(N)->ThreadIconLoaded()) return false;
    return true;
  };
  klv::testing::WaitUntil([&] {
    Application->ProcessMessages();
    return AllLoaded();
  });
  const double All = MsSince(T0);

  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  std::printf("cold_screen_ms=%.1f threaded_first_paint_ms=%.1f threaded_all_icons_ms=%.1f all_loaded=%d rows=%u\n",
              Cold, First, All, int(AllLoaded()), Plain.Folder->ChildCount);
  TObject::Free(Threaded.Form);
  TObject::Free(Plain.Form);
  return 0;
}

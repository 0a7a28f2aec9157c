// A storm of changes in a folder the explorer tree shows open: another process makes
// 10,000 files there and then deletes them. Counts the change lists that reached the tree
// and the re-reads of the folder (one per list is the aim), and how long after the last
// change the tree equals the disk, less the notifier's quiet window. Google Benchmark
// times a re-read of the full folder; the last line is
//   rereads_make=R1 rereads_delete=R2 make_settle_ms=A delete_settle_ms=B quiet_ms=750 children=0
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/headless_bench.h"
#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxShellNotifier.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class TCountingTree : public TVxExplorerTree {
 public:
  using TVxExplorerTree::TVxExplorerTree;
  void RereadFolder(PVxNode Node, bool Resort) override {
    ++Rereads;
    TVxExplorerTree::RereadFolder(Node, Resort);
  }
  int Rereads = 0;
};

TCountingTree* Tree = nullptr;
PVxNode Storm = nullptr;

void RunShell(const std::string& Script) {
  std::string Sh = "sh", C = "-c", S = Script;
  char* Argv[] = {Sh.data(), C.data(), S.data(), nullptr};
  pid_t Pid;
  if (posix_spawnp(&Pid, "sh", nullptr, nullptr, Argv, environ) == 0) {
    int Status;
    waitpid(Pid, &Status, 0);
  }
}

// Milliseconds from now until the folder's node has Count children (pumping messages),
// at most Limit.
double SettleMs(uint32_t Count, double LimitMs) {
  const auto T = Clock::now();
  for (;;) {
    Application->ProcessMessages();
    const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - T).count();
    if (Storm->ChildCount == Count || Ms > LimitMs) return Ms;
    usleep(1000);
  }
}

void BM_RereadFullFolder(benchmark::State& State) {
  for (auto _ : State) Tree->RereadFolder(Storm, false);
}
BENCHMARK(BM_RereadFullFolder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  klv::shell::testing::TTemporaryHome Home;
  Home.MakeDirs({"storm"});
  auto* Form = new TForm(nullptr);
  Form->SetBounds(0, 0, 400, 600);
  Tree = new TCountingTree(Form);
  Tree->SetParent(Form);
  Tree->SetAlign(alClient);
  Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
  Tree->GetTreeOptions()->SetKETMiscOptions(Tree->GetTreeOptions()->GetKETMiscOptions() + toChangeNotifierThread);
  Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Home.Path("")).value());
  Tree->OnShellNotify = [](TCustomVxExplorerTree*, TVxShellEvent*) {};
  Form->Show();
  Tree->SetActive(true);
  PVxNode Top = Tree->GetRootNode()->FirstChild;
  Storm = Tree->FirstChildOf(Top);
  Tree->SetExpanded(Storm, true);
  Application->ProcessMessages();

  const std::string Dir = Home.Path("storm");
  Tree->Rereads = 0;
  RunShell("cd '" + Dir + "' && i=0; while [ $i -lt 10000 ]; do : > f$i; i=$((i+1)); done");
  const double Make = SettleMs(10000, 30000) - double(ChangeQuietMs);
  const int MakeRereads = Tree->Rereads;
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  Tree->Rereads = 0;
  RunShell("cd '" + Dir + "' && rm -f f*");
  const double Delete = SettleMs(0, 30000) - double(ChangeQuietMs);
  std::printf("rereads_make=%d rereads_delete=%d make_settle_ms=%.0f delete_settle_ms=%.0f quiet_ms=%u children=%u\n",
              MakeRereads, Tree->Rereads, Make, Delete, unsigned(ChangeQuietMs), Storm->ChildCount);
  TObject::Free(Form);
  return 0;
}

// The data object of a drag of 10,000 selected files in the explorer tree: the selected
// nodes' paths and their text/uri-list, as a drag of the selection makes them (goal:
// at most 20 ms). A headless tree over a scratch folder of 10,000 files, all selected.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/headless_bench.h"
#include "classlib/Forms.h"
#include "platform/CodePages.h"
#include "shell/VxExplorerTree.h"
#include "treeview/VxTrees_DragDrop.h"

namespace fs = std::filesystem;

namespace {

struct TDragFixture {
  std::string Root;
  std::unique_ptr<TForm> Form;
  TVxExplorerTree* Tree = nullptr;

  explicit TDragFixture(int Files) {
    char Template[] = "/tmp/klv-drag-XXXXXX";
    Root = mkdtemp(Template);
    fs::create_directories(Root + "/many");
    for (int I = 0; I < Files; ++I) std::ofstream(Root + "/many/file " + std::to_string(I) + ".txt") << I;
    Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 400, 600);
    Tree = new TVxExplorerTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 400, 600);
    Form->Show();
    Tree->GetTreeOptions()->SetSelectionOptions(TVxSelectionOptions{toMultiSelect, toSiblingSelectConstraint});
    Tree->SetFileObjects(TFileObjects{foFolders, foNonFolders});
    Tree->SetRootFolderCustomPath(klv::platform::Utf8ToUtf16(Root + "/many").value());
    Tree->SetActive(true);
    PVxNode Top = Tree->GetRootNode()->FirstChild;
    Tree->SetExpanded(Top, true);
    for (PVxNode N = Tree->FirstChildOf(Top); N; N = Tree->NextSiblingOf(N)) Tree->SetSelected(N, true);
  }
  ~TDragFixture() {
    Form.reset();
    std::error_code E;
    fs::remove_all(Root, E);
  }
};

void BM_DragDataOf10000Files(benchmark::State& State) {
  TDragFixture F(int(State.range(0)));
  size_t Bytes = 0;
  for (auto _ : State) {
    IDataObject Data;
    F.Tree->AddDragFormats(Data);
    Bytes = Data.Formats.begin()->second.size();
    benchmark::DoNotOptimize(Bytes);
  }
  State.counters["selected"] = double(F.Tree->GetSelectedCount());
  State.counters["uri_list_bytes"] = double(Bytes);
}
BENCHMARK(BM_DragDataOf10000Files)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return klv::bench::HeadlessBenchmarkMain(argc, argv); }

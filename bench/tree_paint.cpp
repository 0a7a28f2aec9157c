// The string tree at 10^6 nodes: painting one full window of a four-column tree (with
// the position cache built), sorting the nodes by text in the Windows-1251 order, and
// writing and reading the tree stream (bytes per second). The sort is also compared with
// `sort` (LC_ALL=C) on the same lines by bench/compare_tree_sort.sh through tree_sort.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Streams.h"
#include "treeview/VxTrees_StringTree.h"

namespace {

constexpr uint32_t NodeCount = 1000000;

// Node texts by index: words and a number, Latin and Cyrillic mixed.
std::u16string TextFor(uint32_t I, int Column) {
  static const char16_t* Words[] = {u"alpha", u"Beta", u"gamma", u"привет", u"Ёлка", u"ежик", u"Жук", u"zeta"};
  std::u16string S = Words[(I * 2654435761u >> 7) % 8];
  S += u' ';
  S += Words[(I * 40503u + static_cast<uint32_t>(Column)) % 8];
  std::string N = std::to_string(I * 7919u % 1000003u);
  for (char C : N) S += static_cast<char16_t>(C);
  return S;
}

struct TTreeFixture {
  TForm* Form = nullptr;
  TVxStringTree* Tree = nullptr;
  std::vector<std::u16string> Texts;  // by node record (stored in the node's data)

  explicit TTreeFixture(bool WithColumns) {
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(0, 0, 800, 600);
    Tree = new TVxStringTree(Form);
    Tree->SetParent(Form);
    Tree->SetBorderStyle(bsNone);
    Tree->SetBounds(0, 0, 800, 600);
    Tree->SetNodeDataSize(sizeof(uint32_t));
    Texts.reserve(NodeCount);
    Tree->OnInitNode = [this](TBaseVxTree* T, PVxNode, PVxNode N, TVxNodeInitStates&) {
      *T->GetNodeData<uint32_t>(N) = N->Index;
    };
    Tree->OnGetText = [this](TBaseVxTree* T, PVxNode N, TColumnIndex C, TVSTTextType Type, std::u16string& S) {
      if (Type != ttNormal) return;
      const uint32_t I = *T->GetNodeData<uint32_t>(N);
      S = C <= 0 ? Texts[I] : TextFor(I, C);
    };
    for (uint32_t I = 0; I < NodeCount; ++I) Texts.push_back(TextFor(I, 0));
    if (WithColumns) {
      for (int I = 0; I < 4; ++I) {
        TVxTreeColumn* C = Tree->GetHeader()->GetColumns()->AddColumn();
        C->SetWidth(200);
        C->SetText(u"Column");
      }
      Tree->GetHeader()->SetMainColumn(0);
      Tree->GetHeader()->SetOptions(Tree->GetHeader()->GetOptions() + TVxHeaderOptions{hoVisible});
    }
    Form->Show();
    Tree->HandleNeeded();
    Tree->SetRootNodeCount(NodeCount);
    Tree->StartCacheValidation();
    Tree->WaitForCacheValidation(60000);
  }
  ~TTreeFixture() { TObject::Free(Form); }
};

void BM_PaintFullWindow(benchmark::State& State) {
  TTreeFixture F(true);
  TVxStringTree* T = F.Tree;
  T->GetTreeOptions()->SetPaintOptions(T->GetTreeOptions()->GetPaintOptions() +
                                       TVxPaintOptions{toShowHorzGridLines, toShowVertGridLines});
  TBitmap Target;
  Target.SetPixelFormat(pf32bit);
  Target.SetSize(800, 600);
  // The middle of the tree (18-pixel rows).
  const int32_t Top = static_cast<int32_t>(NodeCount / 2) * 18;
  for (auto _ : State) {
    T->PaintTreeArea(Target.GetCanvas(), TRect{0, Top, 800, Top + 600}, TPoint{0, 0}, DefaultPaintPasses);
    benchmark::ClobberMemory();
  }
  State.counters["rows"] = 600.0 / 18;
}
BENCHMARK(BM_PaintFullWindow)->Unit(benchmark::kMillisecond);

void BM_SortByText(benchmark::State& State) {
  TTreeFixture F(false);
  bool Ascending = true;
  for (auto _ : State) {
    F.Tree->SortByText(nullptr, NoColumn, Ascending ? sdAscending : sdDescending);
    Ascending = !Ascending;
  }
  State.SetItemsProcessed(State.iterations() * NodeCount);
}
BENCHMARK(BM_SortByText)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_StreamWriteRead(benchmark::State& State) {
  TTreeFixture F(false);
  TVxStringTree* Target = new TVxStringTree(F.Form);
  std::vector<std::u16string> Loaded;
  Target->OnNewText = [&](TBaseVxTree*, PVxNode, TColumnIndex, const std::u16string& S) { Loaded.push_back(S); };
  int64_t Bytes = 0;
  TMemoryStream S;  // one stream: its memory is reused by every round trip
  // One round trip before timing, so the stream's memory and the target's node records
  // exist already (a steady state: records of deleted nodes are reused).
  F.Tree->SaveToStream(&S);
  S.SetPosition(0);
  Target->LoadFromStream(&S);
  for (auto _ : State) {
    S.SetSize(0);
    F.Tree->SaveToStream(&S);
    S.SetPosition(0);
    Loaded.clear();
    Loaded.reserve(NodeCount);
    Target->LoadFromStream(&S);
    Bytes += S.GetSize();  // a round trip moves the stream's bytes once each way
    if (Target->GetTotalCount() != NodeCount || Loaded.size() != NodeCount) State.SkipWithError("wrong count");
  }
  State.SetBytesProcessed(Bytes);
  State.counters["stream_MB"] = static_cast<double>(S.GetSize()) / 1e6;
}
BENCHMARK(BM_StreamWriteRead)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

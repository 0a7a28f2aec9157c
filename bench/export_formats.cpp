// Exporting a 1 MB mixed HTML document (HTML with style, script and PHP blocks and
// Russian text, from bench/make_highlight_text.py) as HTML, RTF and TeX through the
// multi-language highlighter the program gives HTML, beside GNU source-highlight making
// HTML of the same file in the same run (best of three runs, output to /dev/null).
// Counters: MB/s of document text and the buffer blocks each export allocated (the goal
// is one). The last line:
//   html_s=A rtf_s=B tex_s=C source_highlight_s=D allocations_per_export=N slowest_ratio=R
// (R = the slowest export's time over source-highlight's; below 1 means every export is
// faster).
//
//   export_formats [--benchmark_...]     (KLV_EXPORT_MB=N for another size; KLV_EXPORT_KEEP=DIR
//                                         writes the document and its three exports there)
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "editor/KlvEditTextBuffer.h"
#include "editor/KlvExportHTML.h"
#include "editor/KlvExportRTF.h"
#include "editor/KlvExportTeX.h"
#include "highlight/KlvHighlighterShared.h"
#include "platform/TestSupport.h"

extern char** environ;

namespace {

struct TDocument {
  std::string Path;
  size_t Bytes = 0;
  TKlvEditStringList Lines;
};

TDocument& Document() {
  static TDocument* D = [] {
    auto* Doc = new TDocument;
    const char* Mb = std::getenv("KLV_EXPORT_MB");
    Doc->Path = "/tmp/klv_export_formats_" + std::to_string(getpid()) + ".html";
    const std::string Make = std::string("python3 '") + klv::testing::SourceDir() + "/bench/make_highlight_text.py' '" +
                             Doc->Path + "' " + (Mb ? Mb : "1");
    if (std::system(Make.c_str()) != 0) {
      std::fprintf(stderr, "export_formats: could not make the document\n");
      std::exit(2);
    }
    std::ifstream F(Doc->Path, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    const std::string Text = S.str();
    Doc->Bytes = Text.size();
    if (const char* Keep = std::getenv("KLV_EXPORT_KEEP"))
      std::ofstream(std::string(Keep) + "/document.html", std::ios::binary) << Text;
    Doc->Lines.SetText(Text);
    return Doc;
  }();
  return *D;
}

TKlvMultiKlv* Multi() {
  static TKlvSharedHighlighters* Shared = new TKlvSharedHighlighters;
  static TKlvMultiKlv* M = [] {
    auto* H = new TKlvMultiKlv(Shared->Owner());
    Shared->ConfigureHtmlMulti(H);
    return H;
  }();
  return M;
}

// Seconds per export and blocks per export, by format.
std::map<std::string, double>& Seconds() {
  static std::map<std::string, double> S;
  return S;
}
std::map<std::string, double>& Blocks() {
  static std::map<std::string, double> B;
  return B;
}

template <class TExporter>
void BM_Export(benchmark::State& State, const char* Name) {
  TDocument& Doc = Document();
  TKlvMultiKlv* H = Multi();
  // The lines carry their states, as an open document's do.
  H->ResetRange();
  for (int32_t I = 0; I < Doc.Lines.GetCount(); ++I) {
    H->SetLine(Doc.Lines.GetLineView(I), I);
    H->SkipToEol();
    Doc.Lines.PutRange(I, intptr_t(H->GetRange()));
  }
  double Best = 1e9, Allocations = 0;
  int64_t Runs = 0;
  for (auto _ : State) {
    // A new exporter per export: its buffer is allocated by that export.
    TExporter E(nullptr);
    E.SetExportAsText(true);
    E.SetHighlighter(H);
    const auto T0 = std::chrono::steady_clock::now();
    E.ExportAll(&Doc.Lines);
    const double S = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    Best = std::min(Best, S);
    Allocations += E.GetBufferAllocations();
    ++Runs;
    benchmark::DoNotOptimize(E.GetBuffer().data());
    State.counters["out_MB"] = double(E.GetBufferSize()) / 1e6;
    if (const char* Keep = std::getenv("KLV_EXPORT_KEEP"); Keep && Runs == 1)
      std::ofstream(std::string(Keep) + "/export." + Name, std::ios::binary) << E.GetBuffer();
  }
  State.SetBytesProcessed(int64_t(Doc.Bytes) * State.iterations());
  State.counters["allocations_per_export"] = Allocations / double(std::max<int64_t>(Runs, 1));
  Seconds()[Name] = Best;
  Blocks()[Name] = Allocations / double(std::max<int64_t>(Runs, 1));
}
void BM_ExportHTML(benchmark::State& State) { BM_Export<TKlvExporterHTML>(State, "html"); }
void BM_ExportRTF(benchmark::State& State) { BM_Export<TKlvExporterRTF>(State, "rtf"); }
void BM_ExportTeX(benchmark::State& State) { BM_Export<TKlvExporterTeX>(State, "tex"); }
BENCHMARK(BM_ExportHTML)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ExportRTF)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ExportTeX)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// source-highlight on the same file: the best of three runs, -1 when it cannot run.
double SourceHighlightSeconds(const std::string& Path) {
  double Best = -1;
  for (int I = 0; I < 3; ++I) {
    const std::string Input = "--input=" + Path;
    const char* Argv[] = {"source-highlight", "--src-lang=html",    "--out-format=html",
                          Input.c_str(),      "--output=/dev/null", nullptr};
    pid_t Pid;
    const auto T0 = std::chrono::steady_clock::now();
    if (posix_spawnp(&Pid, "source-highlight", nullptr, nullptr, const_cast<char**>(Argv), environ) != 0) return -1;
    int Status = 0;
    if (waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return -1;
    const double S = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    Best = Best < 0 ? S : std::min(Best, S);
  }
  return Best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  TDocument& Doc = Document();
  const double Peer = SourceHighlightSeconds(Doc.Path);
  std::remove(Doc.Path.c_str());
  double Slowest = 0, MostBlocks = 0;
  for (auto& [Name, S] : Seconds()) Slowest = std::max(Slowest, S);
  for (auto& [Name, B] : Blocks()) MostBlocks = std::max(MostBlocks, B);
  auto Fig = [](double S) {
    char B[32];
    std::snprintf(B, sizeof B, "%.4f", S);
    return std::string(B);
  };
  std::printf("document_bytes=%zu\n", Doc.Bytes);
  std::printf("html_s=%s rtf_s=%s tex_s=%s source_highlight_s=%s allocations_per_export=%.0f slowest_ratio=%s\n",
              Fig(Seconds()["html"]).c_str(), Fig(Seconds()["rtf"]).c_str(), Fig(Seconds()["tex"]).c_str(),
              Peer < 0 ? "NA" : Fig(Peer).c_str(), MostBlocks, Peer <= 0 ? "NA" : Fig(Slowest / Peer).c_str());
  return 0;
}

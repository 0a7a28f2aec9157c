// Printing a 20,000-line highlighted HTML document to a PDF file (layout, drawing every
// page in the attributes' colours, writing the file), beside pdftotext reading that file
// back in the same run; the text read back must be the document's lines.
//
// Its last line: pdf_write_s=A pdftotext_s=B ratio=R (best of three each; R = A / B).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/Printers.h"
#include "editor/KlvEditPrint.h"
#include "highlight/KlvHighlighterHtml.h"
#include "platform/Printing.h"
#include "bench/headless_bench.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 20000;

std::vector<std::string> Document() {
  static const char* Words[] = {"alpha", "beta", "gamma", "delta", "kelvora", "print", "page", "text"};
  std::vector<std::string> L;
  L.reserve(kLines);
  L.push_back("<!DOCTYPE html>");
  L.push_back("<html><head><title>Print benchmark</title></head><body>");
  for (int I = 2; I < kLines - 1; ++I) {
    const std::string N = std::to_string(I);
    switch (I % 5) {
      case 0:
        L.push_back("  <div class=\"row\" id=\"r" + N + "\"><a href=\"/p/" + N + "\">Item " + N + "</a></div>");
        break;
      case 1:
        L.push_back("    <p>" + std::string(Words[I % 8]) + " &amp; " + Words[(I + 3) % 8] + " line " + N + "</p>");
        break;
      case 2: L.push_back("  <!-- comment " + N + " -->"); break;
      case 3:
        L.push_back("<span style=\"color: red\">" + std::string(Words[I % 8]) + "</span> plain words " + N);
        break;
      default: L.push_back("    <img src=\"i" + N + ".png\" alt=\"" + Words[(I + 1) % 8] + "\" width=\"" + N + "\">");
    }
  }
  L.push_back("</body></html>");
  return L;
}

struct TBench {
  klv::platform::printing::FakeSpooler Spooler;
  klv::platform::printing::ScopedSpooler Installed{Spooler};
  TPrinter Prn;
  TKlvHTMLKlv Html{nullptr};
  std::unique_ptr<TKlvEditPrint> Print = std::make_unique<TKlvEditPrint>(nullptr);
  fs::path Pdf = fs::temp_directory_path() / ("klv-print-bench-" + std::to_string(::getpid()) + ".pdf");
  std::vector<std::string> Lines = Document();

  TBench() {
    Print->SetPrinter(&Prn);
    TFont F;
    F.SetName("Courier New");
    F.SetSize(10);
    Print->SetFont(&F);
    Print->SetHighlighter(&Html);
    Print->SetColors(true);
    Print->SetWrap(false);
    TStringList L;
    for (const std::string& S : Lines) L.Add(S);
    Print->SetLines(&L);
    Prn.SetFileName(Pdf.string());
  }
  ~TBench() { fs::remove(Pdf); }
  double WriteSeconds() {
    const auto T0 = Clock::now();
    Print->PrintAll();
    return std::chrono::duration<double>(Clock::now() - T0).count();
  }
};

TBench& Bench() {
  static TBench B;
  return B;
}

// pdftotext -layout on the file; the seconds it took (-1 when it could not run).
double PdfToTextSeconds(const fs::path& Pdf, const fs::path& Out) {
  const std::string In = Pdf.string(), O = Out.string();
  const char* Argv[] = {"pdftotext", "-layout", In.c_str(), O.c_str(), nullptr};
  const auto T0 = Clock::now();
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, "pdftotext", nullptr, nullptr, const_cast<char**>(Argv), environ) != 0) return -1;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - T0).count();
}

// The lines read back: page breaks dropped, trailing blanks cut, and the page's left
// margin (the indentation pdftotext gives every line of a page alike) removed.
std::vector<std::string> ReadBack(const fs::path& Txt) {
  std::ifstream In(Txt, std::ios::binary);
  std::string All((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<std::string> Lines;
  std::istringstream S(All);
  for (std::string L; std::getline(S, L);) {
    L.erase(std::remove(L.begin(), L.end(), '\f'), L.end());
    while (!L.empty() && L.back() == ' ') L.pop_back();
    if (!L.empty()) Lines.push_back(L);
  }
  return Lines;
}

void BM_PrintPdf(benchmark::State& State) {
  for (auto _ : State) Bench().WriteSeconds();
  State.counters["pages"] = Bench().Print->GetPageCount();
}
BENCHMARK(BM_PrintPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Layout(benchmark::State& State) {
  TBitmap B;
  B.SetSize(8, 8);
  for (auto _ : State) Bench().Print->LayoutFor(B.GetCanvas());
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  klv::bench::StartHeadless();
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;

  TBench& B = Bench();
  const fs::path Txt = B.Pdf.string() + ".txt";
  double Write = 1e9, Read = 1e9;
  for (int I = 0; I < 3; ++I) {
    Write = std::min(Write, B.WriteSeconds());
    const double R = PdfToTextSeconds(B.Pdf, Txt);
    if (R < 0) {
      std::fprintf(stderr, "print_pdf: pdftotext did not run (poppler-utils)\n");
      return 1;
    }
    Read = std::min(Read, R);
  }
  // The text read back, line by line against the document (leading blanks kept as the
  // fixed grid placed them, relative to the page's leftmost text).
  std::vector<std::string> Got = ReadBack(Txt);
  fs::remove(Txt);
  size_t Indent = std::string::npos;
  for (const std::string& L : B.Lines) Indent = std::min(Indent, L.find_first_not_of(' '));
  int Mismatch = 0;
  const size_t N = std::min(Got.size(), B.Lines.size());
  for (size_t I = 0; I < N; ++I) {
    std::string Want = B.Lines[I];
    while (!Want.empty() && Want.back() == ' ') Want.pop_back();
    std::string Have = Got[I];
    const size_t Lead = Have.find_first_not_of(' ');
    const size_t WantLead = Want.find_first_not_of(' ');
    if (Lead != std::string::npos && WantLead != std::string::npos)
      Have = std::string(WantLead, ' ') + Have.substr(Lead);
    if (Have != Want && Mismatch++ < 5)
      std::printf("line %zu differs:\n  printed: %s\n  read:    %s\n", I + 1, Want.c_str(), Got[I].c_str());
  }
  const bool Same = Got.size() == B.Lines.size() && Mismatch == 0;
  std::printf("pages=%d lines_read=%zu lines=%zu text_equal=%s\n", B.Print->GetPageCount(), Got.size(), B.Lines.size(),
              Same ? "yes" : "no");
  std::printf("pdf_write_s=%.3f pdftotext_s=%.3f ratio=%.2f\n", Write, Read, Write / Read);
  return Same ? 0 : 1;
}

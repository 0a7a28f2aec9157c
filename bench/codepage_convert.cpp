// Recoding 10 MB of Windows-1251 text to KOI8-R and to CP866: the translation table of
// "Из Ansi в Koi8R", the pair tables (WIN to KOI, WIN to ALT), and glibc's iconv(3) on the
// same text in the same run (iconv_* rows). The text mixes Russian and Latin words,
// digits, punctuation and line breaks, all of which both code pages hold, so every byte
// must agree with iconv; a difference aborts the run.
//   codepage_convert                         the benchmarks
//   codepage_convert --make FILE MB          writes the generated text
//   codepage_convert --convert WIN:KOI|WIN:ALT IN OUT
//                                            converts a file (for compare_codepage.sh)
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "aids/RecodeTables.h"
#include "aids/uCodePageConvertor.h"
#include "platform/CodePages.h"

using namespace klv::aids;

namespace {

std::string MakeText(size_t Bytes) {
  const char* const Words[] = {"привет",   "Ёжик",   "объявление", "страница", "ПОИСК",       "замена", "шаблон",
                               "function", "return", "<div>",      "$value",   "42",          "щука",   "Москва",
                               "съешь",    "ещё",    "этих",       "мягких",   "французских", "булок"};
  std::vector<std::string> W;
  for (const char* S : Words) W.push_back(Cp1251(S));
  std::mt19937 Rng(1251);
  std::string Text;
  Text.reserve(Bytes + 32);
  while (Text.size() < Bytes) {
    Text += W[Rng() % W.size()];
    const unsigned R = Rng() % 16;
    Text += R == 0 ? "\r\n" : R == 1 ? ", " : R == 2 ? ". " : " ";
  }
  Text.resize(Bytes);
  return Text;
}

const std::string& Text10MB() {
  static const std::string T = MakeText(10u << 20);
  return T;
}

std::string Iconv(iconv_t Cd, const std::string& In) {
  std::string Out(In.size(), '\0');
  char* InP = const_cast<char*>(In.data());
  size_t InLeft = In.size();
  char* OutP = Out.data();
  size_t OutLeft = Out.size();
  iconv(Cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(Cd, &InP, &InLeft, &OutP, &OutLeft) == size_t(-1)) {
    std::perror("iconv");
    std::exit(1);
  }
  Out.resize(Out.size() - OutLeft);
  return Out;
}

void Agree(const std::string& Ours, const char* To) {
  iconv_t Cd = iconv_open(To, "CP1251");
  const std::string Theirs = Iconv(Cd, Text10MB());
  iconv_close(Cd);
  if (Ours != Theirs) {
    std::fprintf(stderr, "codepage_convert: the result differs from iconv's %s\n", To);
    std::abort();
  }
}

// Our conversion of the whole text, checked against iconv's once timed.
template <class TConvert>
void Ours(benchmark::State& State, TConvert Convert, const char* IconvName) {
  std::string Out;
  for (auto _ : State) {
    Out = Convert(Text10MB());
    benchmark::DoNotOptimize(Out.data());
  }
  Agree(Out, IconvName);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text10MB().size()));
}

void BM_TranslateWinToKoi(benchmark::State& State) {
  Ours(
      State, [](const std::string& T) { return TranslateChars(T, TRecodeTable::Ansi2Koi8r); }, "KOI8-R");
}
void BM_PairsWinToKoi(benchmark::State& State) {
  Ours(
      State, [](const std::string& T) { return ConvertCodePage(T, cpWIN, cpKOI); }, "KOI8-R");
}
void BM_PairsWinToAlt(benchmark::State& State) {
  Ours(
      State, [](const std::string& T) { return ConvertCodePage(T, cpWIN, cpALT); }, "CP866");
}

void IconvTo(benchmark::State& State, const char* To) {
  iconv_t Cd = iconv_open(To, "CP1251");
  std::string Out;
  for (auto _ : State) {
    Out = Iconv(Cd, Text10MB());
    benchmark::DoNotOptimize(Out.data());
  }
  iconv_close(Cd);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text10MB().size()));
}
void BM_iconv_WinToKoi(benchmark::State& State) { IconvTo(State, "KOI8-R"); }
void BM_iconv_WinToAlt(benchmark::State& State) { IconvTo(State, "CP866"); }

BENCHMARK(BM_TranslateWinToKoi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairsWinToKoi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_iconv_WinToKoi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairsWinToAlt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_iconv_WinToAlt)->Unit(benchmark::kMillisecond);

bool WriteFile(const char* Name, const std::string& Data) {
  FILE* F = std::fopen(Name, "wb");
  if (!F) return false;
  const bool Ok = std::fwrite(Data.data(), 1, Data.size(), F) == Data.size();
  return std::fclose(F) == 0 && Ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make") == 0) {
    return WriteFile(argv[2], MakeText(size_t(std::atoi(argv[3])) << 20)) ? 0 : 1;
  }
  if (argc == 5 && std::strcmp(argv[1], "--convert") == 0) {
    // Streamed in blocks of 64 KB, as the iconv program reads and writes.
    const TCodePage To = std::strcmp(argv[2], "WIN:KOI") == 0 ? cpKOI : cpALT;
    FILE* In = std::fopen(argv[3], "rb");
    FILE* Out = std::fopen(argv[4], "wb");
    if (!In || !Out) return 1;
    static char Block[1 << 16];
    size_t Got;
    bool Ok = true;
    while ((Got = std::fread(Block, 1, sizeof Block, In)) > 0) {
      const std::string Converted = ConvertCodePage(std::string_view(Block, Got), cpWIN, To);
      Ok = Ok && std::fwrite(Converted.data(), 1, Converted.size(), Out) == Converted.size();
    }
    std::fclose(In);
    return std::fclose(Out) == 0 && Ok ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

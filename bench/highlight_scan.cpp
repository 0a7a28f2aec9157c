// highlight_scan FILE [LANG]: scans every line of FILE with one highlighter, carrying
// the range from line to line as the edit control does, and prints the throughput in
// MB/s and tokens/s and the heap allocations made per token. LANG is one of html
// (default), php, css, js, xml, perl, java, vbs, vrml, multi (HTML with CSS,
// JavaScript and PHP schemes).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/KlvHighlighterShared.h"
#include "bench/counting_new.h"

namespace {
std::atomic<uint64_t>& Allocations = klv::bench::Allocations;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [html|php|css|js|xml|perl|java|vbs|vrml|multi]\n", argv[0]);
    return 2;
  }
  const std::string Lang = argc > 2 ? argv[2] : "html";
  std::ifstream In(argv[1], std::ios::binary);
  if (!In) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  std::vector<std::string_view> Lines;
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Text.find('\n', Start);
    if (End == std::string::npos) End = Text.size();
    size_t Stop = End;
    if (Stop > Start && Text[Stop - 1] == '\r') --Stop;
    Lines.emplace_back(Text.data() + Start, Stop - Start);
    Start = End + 1;
  }

  TKlvSharedHighlighters Shared;
  TKlvMultiKlv Multi(nullptr);
  Shared.ConfigureHtmlMulti(&Multi);
  TKlvCustomHighlighter* H = Lang == "multi" ? &Multi : Shared.ByName(Lang);
  if (!H) {
    std::fprintf(stderr, "unknown language %s\n", Lang.c_str());
    return 2;
  }

  // Repeats whole passes for at least a second; the first pass warms the caches.
  using Clock = std::chrono::steady_clock;
  uint64_t Tokens = 0, Bytes = 0, Passes = 0, Checksum = 0;
  uint64_t AllocsBefore = 0;
  Clock::duration Elapsed{};
  for (int Pass = 0; Pass == 0 || Elapsed < std::chrono::seconds(1); ++Pass) {
    const uint64_t A0 = Allocations.load();
    const auto T0 = Clock::now();
    TKlvRange Range = 0;
    uint64_t PassTokens = 0;
    for (size_t i = 0; i < Lines.size(); ++i) {
      if (i == 0)
        H->ResetRange();
      else
        H->SetRange(Range);
      H->SetLine(Lines[i], static_cast<int32_t>(i));
      while (!H->IsEndOfLine()) {
        Checksum += static_cast<uint64_t>(H->GetTokenPos()) + static_cast<uint64_t>(H->GetTokenKind()) +
                    (H->GetTokenAttribute() != nullptr);
        ++PassTokens;
        H->NextToken();
      }
      Range = H->GetRange();
    }
    const auto T1 = Clock::now();
    if (Pass == 0) continue;
    AllocsBefore += Allocations.load() - A0;
    Elapsed += T1 - T0;
    Tokens += PassTokens;
    Bytes += Text.size();
    ++Passes;
  }
  const double Seconds = std::chrono::duration<double>(Elapsed).count();
  std::printf(
      "lang=%s bytes=%zu lines=%zu passes=%llu MBps=%.1f tokens_per_s=%.0f allocs_per_token=%.4f checksum=%llu\n",
      Lang.c_str(), Text.size(), Lines.size(), static_cast<unsigned long long>(Passes),
      static_cast<double>(Bytes) / 1e6 / Seconds, static_cast<double>(Tokens) / Seconds,
      Tokens ? static_cast<double>(AllocsBefore) / static_cast<double>(Tokens) : 0.0,
      static_cast<unsigned long long>(Checksum));
  return 0;
}

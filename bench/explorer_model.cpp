// The code explorer's model of a big PHP document of distinct names (the typing benchmark's
// text) whose categories are shown closed, so that its builds make the roots only: letters
// typed at its end, then in its middle, each rescanned and built by the model that showed
// the findings before (as the worker builds them), beside a fresh model's build of the same
// findings in the same run. The two trees are compared root by root.
//
//   explorer_model        one line per size (KLV_BENCH_SIZES, megabytes; default 40):
//       explorer_model mb=M findings=N first_build_ms=F fresh_ms=A kept_ms=B ratio=A/B
//       model_kb=K scanner_mb=S
// fresh_ms and kept_ms are the medians over the letters; model_kb is what the model holds
// after the last letter (MemoryNote), scanner_mb what the scanner holds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTree.h"

namespace {

using namespace klv::aids;
using Clock = std::chrono::steady_clock;

std::string OutlinePhp(int Mb) {
  std::string T = "<?php\r\n";
  for (int64_t I = 0; int64_t(T.size()) < (int64_t(Mb) << 20); ++I) {
    const std::string N = std::to_string(I);
    T += "$value" + N + " = compute" + N + "($input);\r\nfunction compute" + N +
         "($arg) {\r\n  return $arg + 1; // see page" + N + ".php\r\n}\r\nclass Holder" + N + " {\r\n  var $item" + N +
         ";\r\n  function get" + N + "() { return $this->item" + N + "; }\r\n}\r\n";
  }
  return T;
}

double Ms(Clock::time_point T0) { return std::chrono::duration<double, std::milli>(Clock::now() - T0).count(); }

std::string RootTexts(const TCodeExplorerModel& M) {
  std::string S;
  for (const auto& R : M.Roots()) S += R->Text() + (R->EntriesWait ? "+" : "") + "|";
  return S;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

bool RunSize(int Mb) {
  const std::string Key = "/nonexistent/big.php";
  std::string Text = OutlinePhp(Mb);
  TCodeExplorerScanner S;
  S.ScanTaken(std::string(Text), Key);
  TCodeExplorerModel Kept;
  Kept.EntriesLater = true;
  auto T0 = Clock::now();
  Kept.Build(S.Entries(), Key);
  const double FirstMs = Ms(T0);
  std::vector<double> Fresh, KeptMs;
  bool Same = Kept.WaitsForEntries();
  // Letters at the end (a variable's name grows), then a line typed in the middle.
  std::vector<std::string> Edits;
  Text += "$v";
  Edits.push_back(Text);
  for (char C = 'a'; C < 'f'; ++C) {
    Text += C;
    Edits.push_back(Text);
  }
  const size_t Middle = Text.find("\r\n", Text.size() / 2) + 2;
  Text.insert(Middle, "$typed = 1;\r\n");
  Edits.push_back(Text);
  for (char C = 'a'; C < 'f'; ++C) {
    Text.insert(Middle + 6, 1, C);
    Edits.push_back(Text);
  }
  for (const std::string& Edit : Edits) {
    S.ScanTaken(std::string(Edit), Key);
    T0 = Clock::now();
    Kept.Build(S.Entries(), Key);
    KeptMs.push_back(Ms(T0));
    TCodeExplorerModel New;
    New.EntriesLater = true;
    T0 = Clock::now();
    New.Build(S.Entries(), Key);
    Fresh.push_back(Ms(T0));
    Same = Same && RootTexts(New) == RootTexts(Kept) && New.WaitsForEntries() == Kept.WaitsForEntries();
  }
  const double A = Median(Fresh), B = Median(KeptMs);
  std::printf(
      "explorer_model mb=%d findings=%zu first_build_ms=%.1f fresh_ms=%.2f kept_ms=%.2f ratio=%.1f same=%d %s\n", Mb,
      S.Entries().size(), FirstMs, A, B, B > 0 ? A / B : 0.0, int(Same), Kept.MemoryNote().c_str());
  std::fflush(stdout);
  return Same;
}

}  // namespace

int main() {
  const char* Sizes = std::getenv("KLV_BENCH_SIZES");
  std::stringstream List(Sizes ? Sizes : "40");
  bool Ok = true;
  for (std::string Item; std::getline(List, Item, ',');)
    if (const int Mb = std::atoi(Item.c_str()); Mb > 0) Ok = RunSize(Mb) && Ok;
  return Ok ? 0 : 1;
}

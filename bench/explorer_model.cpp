// The code explorer's model of a big PHP document of distinct names (the typing benchmark's
// text) whose categories are shown closed, so that its builds make the roots only: letters
// typed at its end, then in its middle, each rescanned and built by the model that showed
// the findings before (as the worker builds them), beside a fresh model's build of the same
// findings in the same run, and beside the plain way to find the same roots (a node-based
// set of the classes met and a class name read for each entry: how the model found them
// before). The trees and the plain way's roots are compared root by root.
//
//   explorer_model        one line per size (KLV_BENCH_SIZES, megabytes; default 40):
//       explorer_model mb=M findings=N first_build_ms=F plain_ms=P fresh_ms=A kept_ms=B
//       ratio=P/A same=1 model: ...
// the times are medians over the letters, and so are plain_peak_mb and fresh_peak_mb, the
// most of the heap each held beside what was there before it (the model's builds work in
// room their thread keeps, made by the first: first_peak_mb); then what the model holds
// after the last letter (MemoryNote). With KLV_BENCH_WHOLE=1 a second line per size: the
// model built with its entries (a category open), explorer_model_whole ... build_ms=B
// peak_mb=P held_mb=H and the model's parts.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTree.h"
#include "classlib/SysUtils.h"

// The heap the program holds, and the most it held since the last mark: what a build holds
// at its height beside what was there before it.
namespace {
std::atomic<int64_t> HeapNow{0}, HeapTop{0};
void Mark() { HeapTop = HeapNow.load(); }
double TopMb(int64_t From) { return double(HeapTop.load() - From) / (1 << 20); }
}  // namespace

void* operator new(std::size_t Size) {
  void* P = std::malloc(Size ? Size : 1);
  if (!P) throw std::bad_alloc();
  const int64_t Now = HeapNow += int64_t(malloc_usable_size(P));
  for (int64_t Top = HeapTop.load(); Now > Top && !HeapTop.compare_exchange_weak(Top, Now);) {}
  return P;
}
// The replaced operator new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* P) noexcept {
  if (P) HeapNow -= int64_t(malloc_usable_size(P));
  std::free(P);
}
void operator delete(void* P, std::size_t) noexcept { operator delete(P); }
#pragma GCC diagnostic pop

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

// The captions of the roots of the findings in their order, "" when they take a whole build:
// every entry's class name read, the classes in node-based sets.
std::string PlainRoots(const TCodeExplFindings& Entries) {
  std::vector<std::string> Cats;
  std::unordered_set<uint64_t> ClassKeys;
  std::unordered_set<std::string_view> ClassNames;
  std::vector<bool> Met, ScopeHasClass;
  std::string Fold;
  for (size_t I = 0; I < Entries.size(); ++I) {
    const size_t No = Entries.EntryIndex(I);
    if (No >= Met.size()) Met.resize(std::max(No + 1, Met.size() * 2));
    if (Met[No]) continue;
    Met[No] = true;
    const TCodeExplEntry& E = *Entries.EntryOf(I);
    const TSharedText& ClassName = Entries.ScopeOf(I).ClassName();
    if (!ClassName.empty()) {
      if (E.Scope >= ScopeHasClass.size())
        ScopeHasClass.resize(std::max<size_t>(E.Scope + 1, ScopeHasClass.size() * 2));
      if (ScopeHasClass[E.Scope]) continue;
      if (!ClassNames.count(ClassName.str())) return "";
      ScopeHasClass[E.Scope] = true;
      continue;
    }
    if (std::find(Cats.begin(), Cats.end(), E.Category.str()) == Cats.end()) Cats.push_back(E.Category.str());
    if (E.Category == CatClasses()) {
      if (!AnsiSameTextKey(E.Name, Fold)) return "";
      if (ClassKeys.insert(std::hash<std::string_view>()(Fold)).second) ClassNames.insert(E.Name.view());
    }
  }
  std::sort(Cats.begin(), Cats.end(),
            [](const std::string& A, const std::string& B) { return AnsiCompareText(A, B) < 0; });
  std::string Out;
  for (const std::string& C : Cats) Out += C + "+|";
  return Out;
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
  const int64_t FirstBase = HeapNow;
  Mark();
  auto T0 = Clock::now();
  Kept.Build(S.Entries(), Key);
  const double FirstMs = Ms(T0), FirstMb = TopMb(FirstBase);
  std::vector<double> Fresh, KeptMs, PlainMs, FreshMb, PlainMb;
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
    int64_t Base = HeapNow;
    Mark();
    T0 = Clock::now();
    New.Build(S.Entries(), Key);
    Fresh.push_back(Ms(T0));
    FreshMb.push_back(TopMb(Base));
    Base = HeapNow;
    Mark();
    T0 = Clock::now();
    const std::string Plain = PlainRoots(S.Entries());
    PlainMs.push_back(Ms(T0));
    PlainMb.push_back(TopMb(Base));
    Same = Same && RootTexts(New) == RootTexts(Kept) && New.WaitsForEntries() == Kept.WaitsForEntries() &&
           Kept.WaitsForEntries() && Plain == RootTexts(Kept);
  }
  const double A = Median(Fresh), B = Median(KeptMs), P = Median(PlainMs);
  std::printf(
      "explorer_model mb=%d findings=%zu first_build_ms=%.1f plain_ms=%.2f fresh_ms=%.2f kept_ms=%.2f ratio=%.1f "
      "first_peak_mb=%.1f plain_peak_mb=%.1f fresh_peak_mb=%.1f same=%d %s\n",
      Mb, S.Entries().size(), FirstMs, P, A, B, A > 0 ? P / A : 0.0, FirstMb, Median(PlainMb), Median(FreshMb),
      int(Same), Kept.MemoryNote().c_str());
  std::fflush(stdout);
  return Same;
}

// With its entries (a category opened): the whole build's time, what it holds at its
// height beside what was there, what it keeps once built, and by part.
void WholeTree(int Mb) {
  const std::string Key = "/nonexistent/big.php";
  TCodeExplorerScanner S;
  S.ScanTaken(OutlinePhp(Mb), Key);
  const int64_t Base = HeapNow;
  Mark();
  auto M = std::make_unique<TCodeExplorerModel>();
  M->PrintsLater = true;
  const auto T0 = Clock::now();
  M->Build(S.Entries(), Key);
  const double BuildMs = Ms(T0);
  const double Peak = TopMb(Base), Held = double(HeapNow - Base) / (1 << 20);
  std::printf("explorer_model_whole mb=%d findings=%zu entries=%zu build_ms=%.1f peak_mb=%.1f held_mb=%.1f %s\n", Mb,
              S.Entries().size(), M->BuiltEntryCount(), BuildMs, Peak, Held, M->MemoryNote().c_str());
  std::fflush(stdout);
}

}  // namespace

int main() {
  const char* Sizes = std::getenv("KLV_BENCH_SIZES");
  std::stringstream List(Sizes ? Sizes : "40");
  bool Ok = true;
  for (std::string Item; std::getline(List, Item, ',');)
    if (const int Mb = std::atoi(Item.c_str()); Mb > 0) {
      Ok = RunSize(Mb) && Ok;
      if (std::getenv("KLV_BENCH_WHOLE")) WholeTree(Mb);
    }
  return Ok ? 0 : 1;
}

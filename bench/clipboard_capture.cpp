// A capture into a full clipboard history holding ten 1 MB texts, against one holding ten
// one-line texts: the history knows its entries by length and hash, so a new text costs
// the same whatever the entries hold (the goal: within 1.2x). Each capture encodes and
// writes its entry's file and deletes the oldest one.
//
// Two stores: sizes in memory (the history's own work, which the ratio is about) and a
// real folder (BM_CaptureFolder, for a look only: there the kernel's write-back of the
// entries written just before decides, since deleting a file waits for it, and entries
// that drop out of a real history are minutes old).
//
// Its last line: capture_small_us=A capture_big_us=B ratio=R (medians of captures into
// the in-memory store, the two histories taking turns, each first every other time; R = B / A).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/services/ClipboardHistory.h"
#include "bench/headless_bench.h"
#include "platform/TestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// A store that keeps each file's size alone: what is measured is the history's own work
// (encoding, hashing, the lookup, the list), not the making and freeing of copies.
struct TSizeOnlyFiles : TClipboardHistoryFiles {
  std::map<std::string, size_t> Files;
  bool Write(const std::string& Name, std::string_view Bytes) override {
    Files[Name] = Bytes.size();
    return true;
  }
  std::optional<std::string> Read(const std::string&) override { return std::nullopt; }
  bool Remove(const std::string& Name) override { return Files.erase(Name) > 0; }
  std::vector<std::string> List() override {
    std::vector<std::string> Out;
    for (const auto& [N, B] : Files) Out.push_back(N);
    return Out;
  }
};

// A full history; each capture's new entry is taken out again and an entry like the
// others put back, untimed, so every capture meets the same history.
class TSession {
 public:
  TSession(size_t EntryBytes, bool Folder) : FDir("bench-clpb"), FEntryBytes(EntryBytes) {
    std::unique_ptr<TClipboardHistoryFiles> Files;
    if (Folder)
      Files = std::make_unique<TClipboardHistoryFolder>(FDir.Path() + "/KLV_Clpb");
    else
      Files = std::make_unique<TSizeOnlyFiles>();
    FHistory = std::make_unique<TClipboardHistory>(std::move(Files), true);
    for (int I = 0; I < TClipboardHistory::kMaxEntries; ++I) Refill();
  }
  // One capture of a new 4 KB text, in microseconds.
  double Capture() {
    const std::string Text = std::to_string(++FCount) + std::string(4096, 'c');
    // Every capture starts with caches as cold: what ran just before (a megabyte put back
    // or a line) must not decide.
    static std::vector<char> Sweep(size_t(8) << 20);
    for (size_t I = 0; I < Sweep.size(); I += 64) Sweep[I] = char(Sweep[I] + 1);
    const auto T0 = Clock::now();
    FHistory->Capture(Text, FNow++, false, false);
    const double Us = std::chrono::duration<double, std::micro>(Clock::now() - T0).count();
    FHistory->Delete(0);
    Refill();
    return Us;
  }

 private:
  void Refill() {
    std::string Text = std::to_string(++FCount) + "\r\n";
    Text.resize(std::max(FEntryBytes, Text.size()), 'b');
    FHistory->Capture(Text, FNow++, false, false);
  }
  klv::testing::TempFolder FDir;
  size_t FEntryBytes;
  std::unique_ptr<TClipboardHistory> FHistory;
  time_t FNow = 1000000;
  int FCount = 0;
};

void BM_Capture(benchmark::State& State) {
  TSession S(size_t(State.range(0)), false);
  for (auto _ : State) State.SetIterationTime(S.Capture() / 1e6);
}
BENCHMARK(BM_Capture)->Arg(1)->Arg(1 << 20)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_CaptureFolder(benchmark::State& State) {
  TSession S(size_t(State.range(0)), true);
  for (auto _ : State) State.SetIterationTime(S.Capture() / 1e6);
}
BENCHMARK(BM_CaptureFolder)->Arg(1)->Arg(1 << 20)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks always from their own mappings: otherwise the allocator, after the untimed
  // megabytes between captures, moves its threshold and grows and trims the heap around
  // the timed capture's small blocks, which a real run does not do between two copies.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  if (!klv::bench::RunBenchmarks(argc, argv)) return 1;
  // The two histories take turns capture by capture, so a change of the machine's load
  // falls on both.
  std::vector<double> Small, Big;
  TSession SmallSession(1, false), BigSession(1 << 20, false);
  for (int I = 0; I < 400; ++I) {
    if (I % 2) Big.push_back(BigSession.Capture());
    Small.push_back(SmallSession.Capture());
    if (I % 2 == 0) Big.push_back(BigSession.Capture());
  }
  const double A = Median(Small), B = Median(Big);
  std::printf("capture_small_us=%.2f capture_big_us=%.2f ratio=%.2f\n", A, B, B / A);
  return 0;
}

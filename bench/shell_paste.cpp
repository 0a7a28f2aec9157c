// The explorer's paste beside `cp -r`, in one run: 10,000 small files in a folder and
// one large file, pasted (copied) through the file commands, with the window thread
// answering a message posted every 5 ms all along; then `cp -r` of the same. Also a
// cancelled paste of the large file must leave no partial file behind.
//
//   shell_paste [BIG_MEGABYTES=1024] [SMALL_FILES=10000]
//
// Prints each timing (best of two runs) and, last, paste_ratio=R max_latency_ms=L.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/headless_bench.h"
#include "classlib/Forms.h"
#include "shell/VxFileOperations.h"
#include "shell/VxFileTransfer.h"

// Builds a scratch tree, then in each of two rounds pastes it through FileTransferDrop and copies
// it with cp, keeping the smaller time for each side. While a paste runs, a second thread posts
// timestamps to a plain window; the main thread's message loop hands them to the window procedure,
// which keeps the longest delay in a shared atomic. The window and the prompts must be in place
// before the first paste. A last step cancels a copy from another thread and checks the target
// folder.
extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point From) { return std::chrono::duration<double>(Clock::now() - From).count(); }

// Gives the exit code, or -1 when the spawn fails or a signal ended the child. Argv points into
// the strings of Args, so these must stay unchanged until the spawn returns.
int Run(const std::vector<std::string>& Args) {
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid;
  if (posix_spawnp(&Pid, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0) return -1;
  int Status = 0;
  waitpid(Pid, &Status, 0);
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// Answers nothing but replies; asks nothing (a fresh target never meets a taken name).
class NoQuestions : public TFileTransferPrompts {
 public:
  bool ConfirmDelete(HWND, const std::vector<std::string>&, bool) override { return true; }
  TFileOpChoice AskConflict(HWND, const std::string&, const std::string&) override {
    return {TFileOpAnswer::Cancel, false};
  }
  TFileOpChoice AskDeleteForGood(HWND, const std::string&, const std::string&) override {
    return {TFileOpAnswer::Skip, false};
  }
  void ReportFailures(HWND, const std::vector<std::string>& Failed) override {
    for (const std::string& F : Failed) std::fprintf(stderr, "failed: %s\n", F.c_str());
  }
  uint32_t AskDropEffect(HWND, POINT, uint32_t) override { return fteCopy; }
};

constexpr UINT kPing = WM_USER + 77;
// Not reset between rounds, so the printed figure is the worst delay over both pastes.
std::atomic<int64_t> gMaxLatencyUs{0};

LRESULT PingProc(HWND W, UINT M, WPARAM WP, LPARAM LP) {
  if (M == kPing) {
    // The message carries its posting time in microseconds of the same steady clock, so the
    // difference is the time it waited.
    const int64_t Sent = int64_t(WP);
    const int64_t Now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    int64_t Old = gMaxLatencyUs.load();
    // A failed exchange reloads Old, so the loop ends once this delay is stored or a longer one is
    // found. With 4000 stored, a delay of 6500 replaces it and one of 3000 does not.
    while (Now - Sent > Old && !gMaxLatencyUs.compare_exchange_weak(Old, Now - Sent)) {}
    return 0;
  }
  return DefWindowProc(W, M, WP, LP);
}

// One paste of Sources into Target through the file commands, the window thread
// answering posted messages meanwhile; seconds.
double Paste(HWND Window, const std::vector<std::string>& Sources, const std::string& Target) {
  std::atomic<bool> Done{false};
  std::thread Pinger([&] {
    while (!Done.load()) {
      const int64_t Now =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
      PostMessage(Window, kPing, WPARAM(Now), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const auto T0 = Clock::now();
  bool Finished = false;
  // Finished is a plain bool tested between messages, so the loop below relies on the callback
  // running on this thread.
  FileTransferDrop(Window, Sources, Target, fteCopy, [&](const TFileTransferOutcome&) { Finished = true; });
  while (!Finished) Application->HandleMessage();
  // Taken before the join, which may wait out the pinger's 5 ms sleep.
  const double S = Seconds(T0);
  Done.store(true);
  Pinger.join();
  // Answers the pings still queued; left there, they would wait through the cp run and count that
  // time as latency in the next paste.
  Application->ProcessMessages();
  return S;
}

}  // namespace

int main(int argc, char** argv) {
  // Zero, negative or non-numeric arguments become 1.
  const int BigMb = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024;
  const int Small = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
  klv::bench::StartHeadless();
  char Template[] = "/tmp/klv-paste-XXXXXX";
  if (!mkdtemp(Template)) return 2;
  const std::string Root = Template, Src = Root + "/src";
  fs::create_directories(Src + "/small");
  for (int I = 0; I < Small; ++I)
    std::ofstream(Src + "/small/f" + std::to_string(I) + ".txt") << "small file " << I << " " << std::string(180, 'x');
  {
    std::ofstream Big(Src + "/big.bin", std::ios::binary);
    std::string Block(size_t(1) << 20, '\0');
    // Byte values wrap at 256: I = 0, 1, 2 give 7, 138 and 13 (269 - 256).
    for (size_t I = 0; I < Block.size(); ++I) Block[I] = char(I * 131 + 7);
    for (int M = 0; M < BigMb; ++M) Big.write(Block.data(), std::streamsize(Block.size()));
  }
  std::printf("tree: %d small files, one file of %d MB\n", Small, BigMb);
  // Writes the new files out first, so that their write-back does not overlap the timed copies.
  Run({"sync"});

  WNDCLASS C{};
  C.lpfnWndProc = PingProc;
  C.lpszClassName = "KlvPasteBench";
  RegisterClass(&C);
  HWND Window =
      CreateWindowEx(0, "KlvPasteBench", "paste", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  NoQuestions Prompts;
  SetFileTransferPrompts(&Prompts);

  const std::vector<std::string> Sources = {Src + "/small", Src + "/big.bin"};
  // Warm the cache: both sides then read from memory.
  {
    std::ifstream In(Src + "/big.bin", std::ios::binary);
    std::vector<char> Buf(size_t(1) << 20);
    while (In.read(Buf.data(), std::streamsize(Buf.size()))) {}
  }
  double Ours = 1e9, Cp = 1e9;
  for (int Round = 0; Round < 2; ++Round) {
    const std::string A = Root + "/ours" + std::to_string(Round), B = Root + "/cp" + std::to_string(Round);
    fs::create_directories(A);
    fs::create_directories(B);
    Ours = std::min(Ours, Paste(Window, Sources, A));
    // The cp time includes starting the process and waiting for its end.
    const auto T0 = Clock::now();
    Run({"cp", "-r", Src + "/small", Src + "/big.bin", B});
    Cp = std::min(Cp, Seconds(T0));
    // Compares the big file's size and the number of small entries, not their contents.
    if (fs::file_size(A + "/big.bin") != fs::file_size(Src + "/big.bin") ||
        std::distance(fs::directory_iterator(A + "/small"), fs::directory_iterator()) != Small) {
      std::fprintf(stderr, "the paste is not whole\n");
      return 1;
    }
    fs::remove_all(A);
    fs::remove_all(B);
  }
  std::printf("paste: %.3f s, cp -r: %.3f s\n", Ours, Cp);

  // A paste cancelled halfway leaves no partial file.
  {
    class Quiet : public TFileOpCallbacks {
     public:
      TFileOpChoice AskConflict(const std::string&, const std::string&) override { return {}; }
      TFileOpChoice AskDeleteForGood(const std::string&, const std::string&) override { return {}; }
    } Callbacks;
    TFileOpRequest R;
    R.Kind = TFileOpKind::Copy;
    R.Sources = {Src + "/big.bin"};
    R.TargetFolder = Root + "/cancel";
    fs::create_directories(R.TargetFolder);
    TFileOperation Op(R, Callbacks);
    std::thread Stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      Op.Cancel();
    });
    Op.Run();
    // The thread uses Op by reference, so it must end before Op leaves scope.
    Stopper.join();
    const bool Clean = fs::is_empty(R.TargetFolder);
    std::printf("cancelled paste: %s\n", Clean ? "no partial file left" : "a partial file is left");
    if (!Clean) return 1;
  }
  fs::remove_all(Root);
  // The floor on Cp avoids a division by zero; 1.2 s against 1.5 s prints 0.80, below 1 meaning
  // the paste was faster.
  std::printf("paste_ratio=%.2f max_latency_ms=%.1f\n", Ours / std::max(Cp, 1e-6),
              double(gMaxLatencyUs.load()) / 1000.0);
  return 0;
}

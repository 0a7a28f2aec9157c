// Ten letters typed at the end of a big PHP document in the real main window on the
// headless backend, shared by the benchmarks that drive it (app_big_document, outline_big):
// the document generated, opened and left to settle (the code explorer's worker scans it
// and the window takes the tree over), ten letters typed at its end, settled again; beside
// it the same file loaded into a document window's edit control alone.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "app/main/MainWindowTestUtil.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "editor/KlvEditBigBlocks.h"
#include "bench/proc_memory.h"
#include "editor/KlvEditTextBuffer.h"
#include "platform/user_testing.h"
#include "treelist/kdTL.h"

namespace klv::bench {

// CPU seconds of the whole process (the window thread and the workers).
inline double CpuSeconds() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) + double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e6;
}

// PHP of about Mb megabytes, heavy in what the outline lists: with Distinct every name is
// new; otherwise names come from a few thousand, as in a project's concatenated sources
// (a WordPress-like file).
inline std::string MakeOutlinePhp(const std::string& Dir, int Mb, bool Distinct) {
  const std::string Name = Dir + "/outline" + std::to_string(Mb) + (Distinct ? "d" : "r") + ".php";
  std::ofstream Out(Name, std::ios::binary);
  Out << "<?php\r\n";
  const int64_t Want = int64_t(Mb) << 20;
  int64_t Size = 0;
  for (int64_t I = 0; Size < Want; ++I) {
    const std::string N = std::to_string(Distinct ? I : I % 3000);
    std::string Block = "$value" + N + " = compute" + N + "($input);\r\nfunction compute" + N +
                        "($arg) {\r\n  return $arg + 1; // see page" + N + ".php\r\n}\r\nclass Holder" + N +
                        " {\r\n  var $item" + N + ";\r\n  function get" + N + "() { return $this->item" + N +
                        "; }\r\n}\r\n";
    Out << Block;
    Size += int64_t(Block.size());
  }
  return Name;
}

struct TTypingRun {
  double OpenCpu = 0, OpenWall = 0, TypeCpu = 0, TypeWall = 0, PeakMb = 0, EditCpu = 0, EditPeakMb = 0;
  double MaxPassMs = 0;
  std::string MaxPassWhat;
  int32_t Entries = 0;
  int32_t Scans = 0;  // the worker's scans for the ten letters
  // Ten more letters, typed once the first ten settled: the memory a user who goes on
  // typing sees (what the first edit leaves behind is held here), counted in PeakMb too.
  double Type2Cpu = 0, Type2Wall = 0;
  // Then a line break typed at the top (every later line moves), settled: its CPU, wall
  // time and the peak over it, from the same level as PeakMb (not counted in PeakMb).
  double EnterCpu = 0, EnterWall = 0, EnterPeakMb = 0;
  // The most the program held once settled (after the opening, and after each ten letters),
  // from the same level as PeakMb: what a user who waits sees, where PeakMb also counts
  // what a scan holds only while it runs.
  double SettledMb = 0;
};

// Messages one at a time until the window has taken at least Want models, the code
// explorer's worker has answered every wake, the tree is whole and a further 300 ms
// brought nothing; the longest message goes to MaxPassMs.
inline void SettleMainWindow(TfmKLVMain* M, int32_t Want, double& MaxPassMs, std::string& MaxPassWhat) {
  using Clock = std::chrono::steady_clock;
  auto Quiet = Clock::now();
  int32_t Seen = M->CodeExplorerTakes;
  for (;;) {
    // The call that finds the queue empty counts too: it runs what the worker synchronized.
    for (bool More = true; More;) {
      MSG Msg{};
      const auto T0 = Clock::now();
      More = Application->ProcessMessage(Msg);
      const double Ms = std::chrono::duration<double, std::milli>(Clock::now() - T0).count();
      if (Ms <= MaxPassMs) continue;
      MaxPassMs = Ms;
      // What took it: a message and the control it went to (0: only what the worker
      // synchronized).
      MaxPassWhat = std::to_string(Msg.message);
      if (TWinControl* W = Msg.hwnd ? TWinControl::FindControl(Msg.hwnd) : nullptr) MaxPassWhat += ":" + W->GetName();
    }
    const auto T1 = Clock::now();
    const bool Busy = M->CodeExplorerFilling || (M->CodeExplorerThread && !M->CodeExplorerThread->Idle());
    if (M->CodeExplorerTakes != Seen || Busy) {
      Seen = M->CodeExplorerTakes;
      Quiet = T1;
    }
    if (Seen >= Want && T1 - Quiet > std::chrono::milliseconds(300)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Opens File in M, settles, types ten letters at its end, settles, and again; then a line
// break at its top; the edit control alone first. The code explorer's panel is in front, or
// with KLV_BENCH_EXPLORER_HIDDEN=1 behind another tab (then no tree is waited for: a hidden
// panel's findings wait until something asks for them).
inline TTypingRun MeasureTyping(TfmKLVMain* M, const std::string& File) {
  using Clock = std::chrono::steady_clock;
  TTypingRun R;
  const bool Hidden = std::getenv("KLV_BENCH_EXPLORER_HIDDEN") != nullptr;
  {
    Application->ProcessMessages();
    ResetPeak();
    const long Before = StatusKb("VmRSS:");
    const double C0 = CpuSeconds();
    auto* E = new TfmEditor(M);
    E->seEditor->GetLines()->LoadFromFile(File);
    R.EditCpu = CpuSeconds() - C0;
    R.EditPeakMb = double(StatusKb("VmHWM:") - Before) / 1024;
    TObject::Free(E);
    Application->ProcessMessages();
    // The blocks the edit control kept for its next load, and what the allocator kept, go
    // back to the system: the main window's load below would otherwise take them without a
    // page more, and its peak would leave the edit control's memory out.
    klv::editor::ReleaseSpareBlocks();
    malloc_trim(0);
  }
  if (M->dpCodeExplorer) {
    // Hidden as it is by default: behind another tab of the container it shares.
    M->ShowDockPanel(Hidden ? M->dpFilesList : M->dpCodeExplorer, 1);
    Application->ProcessMessages();
  }
  const int32_t TakeMore = Hidden ? 0 : 1;
  ResetPeak();
  const long Before = StatusKb("VmRSS:");
  const int32_t Takes = M->CodeExplorerTakes;
  const double C0 = CpuSeconds();
  const auto W0 = Clock::now();
  TfmEditor* E = M->OpenDocument(false, File, 0, true, "");
  SettleMainWindow(M, Takes + TakeMore, R.MaxPassMs, R.MaxPassWhat);
  R.OpenCpu = CpuSeconds() - C0;
  R.OpenWall = std::chrono::duration<double>(Clock::now() - W0).count();
  const auto Settled = [&] { R.SettledMb = std::max(R.SettledMb, double(StatusKb("VmRSS:") - Before) / 1024); };
  Settled();
  R.Entries = M->CodeExplorerModel.EntryCount();
  // Keys typed, then the window settled: their CPU and wall time.
  const auto Typed = [&](const auto& Keys, double& Cpu, double& Wall) {
    const int32_t Now = M->CodeExplorerTakes;
    const double C = CpuSeconds();
    const auto W = Clock::now();
    Keys();
    SettleMainWindow(M, Now + TakeMore, R.MaxPassMs, R.MaxPassWhat);
    Cpu = CpuSeconds() - C;
    Wall = std::chrono::duration<double>(Clock::now() - W).count();
  };
  if (E) {
    // Ten letters at the end, as typed, and ten more.
    E->seEditor->SetFocus();
    // (KLV_BENCH_MIDDLE: on the middle line instead, the findings after them moved along)
    const int32_t Lines = E->seEditor->GetLines()->GetCount();
    E->seEditor->SetCaretXY(TBufferCoord{1, std::getenv("KLV_BENCH_MIDDLE") ? Lines / 2 : Lines});
    Application->ProcessMessages();
    const int32_t Scans = M->CodeExplorerThread ? M->CodeExplorerThread->ScanCount() : 0;
    Typed([] { klv::platform::test::TypeText("$typedname"); }, R.TypeCpu, R.TypeWall);
    Settled();
    R.Scans = (M->CodeExplorerThread ? M->CodeExplorerThread->ScanCount() : 0) - Scans;
    Typed([] { klv::platform::test::TypeText("$typedmore"); }, R.Type2Cpu, R.Type2Wall);
    Settled();
  }
  R.PeakMb = double(StatusKb("VmHWM:") - Before) / 1024;
  if (E) {
    E->seEditor->SetCaretXY(TBufferCoord{1, 1});
    Application->ProcessMessages();
    ResetPeak();
    Typed([] { klv::platform::test::KeyPress(VK_RETURN); }, R.EnterCpu, R.EnterWall);
    R.EnterPeakMb = double(StatusKb("VmHWM:") - Before) / 1024;
  }
  if (E) {
    E->seEditor->SetModified(false);
    E->Close();
    Application->ProcessMessages();
  }
  return R;
}

}  // namespace klv::bench

// The start of a benchmark program of windows and controls: the class library on the
// headless backend (no display needed), then the Google Benchmark runs the command line
// names. Programs that print figures of their own after the runs call the two in turn.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "classlib/Forms.h"
#include "platform/LargeBuffer.h"

namespace klv::bench {

inline void StartHeadless() {
  setenv("KLV_BACKEND", "headless", 1);
  // The heap as the program sets it at its start.
  klv::platform::SetBigBlockHeapRule();
  Application->Initialize();
}

// False when the command line holds an argument Google Benchmark does not know.
inline bool RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

inline int HeadlessBenchmarkMain(int argc, char** argv) {
  StartHeadless();
  return RunBenchmarks(argc, argv) ? 0 : 1;
}

}  // namespace klv::bench

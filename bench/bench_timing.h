// Timing helpers of the benchmarks that print their own figures after Google Benchmark:
// the median of repeated runs of a step, the median of a list of such figures, and a peer
// program run in the same process's time line.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace klv::bench {

template <class F>
double MedianMs(int Runs, F&& Step) {
  std::vector<double> Times;
  for (int I = 0; I < Runs; ++I) {
    const auto T0 = std::chrono::steady_clock::now();
    Step();
    Times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count());
  }
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

inline double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V[V.size() / 2];
}

// The process's own CPU time (user + system), or its waited-for children's.
inline double CpuMs(int Who = RUSAGE_SELF) {
  struct rusage U {};
  getrusage(Who, &U);
  return (U.ru_utime.tv_sec + U.ru_stime.tv_sec) * 1e3 + (U.ru_utime.tv_usec + U.ru_stime.tv_usec) / 1e3;
}

struct TRunTimes {
  double WallMs = 0, CpuMs = 0;
};

// Runs a peer program (found in PATH, started with an argument vector) with its output
// thrown away, and waits for it.
inline TRunTimes RunQuiet(std::vector<std::string> Argv) {
  std::vector<char*> Args;
  for (std::string& A : Argv) Args.push_back(A.data());
  Args.push_back(nullptr);
  const double Cpu0 = CpuMs(RUSAGE_CHILDREN);
  const auto T0 = std::chrono::steady_clock::now();
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t Pid;
  if (posix_spawnp(&Pid, Args[0], &Actions, nullptr, Args.data(), environ) == 0) {
    int Status;
    waitpid(Pid, &Status, 0);
  }
  posix_spawn_file_actions_destroy(&Actions);
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count(),
          CpuMs(RUSAGE_CHILDREN) - Cpu0};
}

}  // namespace klv::bench

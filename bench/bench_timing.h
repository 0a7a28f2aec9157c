// Timing helpers of the benchmarks that print their own figures after Google Benchmark:
// the median of repeated runs of a step, and the median of a list of such figures.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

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

}  // namespace klv::bench

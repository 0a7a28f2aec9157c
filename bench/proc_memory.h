// The process's own memory as Linux reports it, for the benchmarks that print peak sizes:
// a line of /proc/self/status in kB (VmRSS: now, VmHWM: the peak) and the reset of the peak.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace klv::bench {

inline long StatusKb(const char* Key) {
  std::ifstream S("/proc/self/status");
  std::string L;
  while (std::getline(S, L))
    if (L.rfind(Key, 0) == 0) return std::atol(L.c_str() + std::strlen(Key));
  return 0;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
inline bool ResetPeak() {
  std::FILE* F = std::fopen("/proc/self/clear_refs", "w");
  if (F == nullptr) return false;
  const bool Ok = std::fputs("5", F) >= 0;
  return std::fclose(F) == 0 && Ok;
}

}  // namespace klv::bench

// The big document the main-window benchmarks load: PHP with HTML around it, the program's
// daily fare, in lines of a few dozen bytes, KLV_BENCH_MB megabytes of it (1024 when
// unset). Also the seconds since a steady-clock point, which their lines report.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace klv::bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point T0) { return std::chrono::duration<double>(Clock::now() - T0).count(); }

// Writes FOLDER/big.php and gives its path; SIZE gets its size in bytes.
inline std::string MakeDocument(const std::string& Folder, int64_t& Size) {
  const char* Mb = std::getenv("KLV_BENCH_MB");
  const int64_t Want = int64_t(Mb ? std::atoi(Mb) : 1024) << 20;
  const std::string Name = Folder + "/big.php";
  std::ofstream Out(Name, std::ios::binary);
  std::string Piece;
  for (int I = 0; I < 500; ++I)
    Piece += "<?php function f" + std::to_string(I) + "($a) { return $a[" + std::to_string(I) +
             "] . \"x\"; } ?>\r\n<div class=\"row\">" + std::to_string(I) + "</div>\r\n";
  for (Size = 0; Size < Want; Size += int64_t(Piece.size())) Out << Piece;
  return Name;
}

}  // namespace klv::bench

// regex_count [--engine=klv|plain|pcre2|std] [-i] [--time] PATTERN FILE
// Prints the number of non-overlapping matches of PATTERN over all lines of FILE (lines
// split at LF, a CR before it dropped). With --time, also prints the seconds spent
// compiling and matching (reading the file excluded) to stderr. Exit status 2 on a
// usage, file or pattern error.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/regex_engines.h"

int main(int argc, char** argv) {
  std::string Engine = "klv";
  bool IgnoreCase = false;
  bool Time = false;
  std::vector<std::string> Args;
  for (int i = 1; i < argc; ++i) {
    const std::string A = argv[i];
    if (A.rfind("--engine=", 0) == 0)
      Engine = A.substr(9);
    else if (A == "-i")
      IgnoreCase = true;
    else if (A == "--time")
      Time = true;
    else
      Args.push_back(A);
  }
  if (Args.size() != 2 || (Engine != "klv" && Engine != "plain" && Engine != "pcre2" && Engine != "std")) {
    std::fprintf(stderr, "usage: regex_count [--engine=klv|plain|pcre2|std] [-i] PATTERN FILE\n");
    return 2;
  }
  std::ifstream In(Args[1], std::ios::binary);
  if (!In) {
    std::fprintf(stderr, "regex_count: cannot open %s: %s\n", Args[1].c_str(), std::strerror(errno));
    return 2;
  }
  std::ostringstream Buf;
  Buf << In.rdbuf();
  const std::string Data = Buf.str();
  const auto Lines = klv::bench::SplitLines(Data);
  try {
    const auto Start = std::chrono::steady_clock::now();
    int64_t N = 0;
    if (Engine == "klv")
      N = klv::bench::CountKlv(Args[0], Lines, IgnoreCase);
    else if (Engine == "plain")
      N = klv::bench::CountPlain(Args[0], Lines, IgnoreCase);
    else if (Engine == "pcre2")
      N = klv::bench::CountPcre2(Args[0], Lines, IgnoreCase);
    else
      N = klv::bench::CountStd(Args[0], Lines, IgnoreCase);
    const std::chrono::duration<double> Spent = std::chrono::steady_clock::now() - Start;
    std::printf("%lld\n", static_cast<long long>(N));
    if (Time) std::fprintf(stderr, "%.6f\n", Spent.count());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "regex_count: %s\n", E.what());
    return 2;
  }
  return 0;
}

// Shared by the fuzz targets of the text tools: a check that aborts with a message.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace klv::fuzz {

inline void Check(bool Ok, const char* What) {
  if (Ok) return;
  std::fprintf(stderr, "check failed: %s\n", What);
  std::abort();
}

}  // namespace klv::fuzz

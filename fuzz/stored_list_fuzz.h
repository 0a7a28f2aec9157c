// Shared by the fuzz targets of the stored lists: a data folder of its own for the whole
// run (removed at exit), the input's file bytes written into it, and the split of an
// input into the file's bytes (up to the first 0xFF) and the operations after it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TestSupport.h"

namespace klv::fuzz {

inline const std::string& ListDataFolder() {
  static klv::testing::TempFolder Folder("fuzzlist");
  return Folder.Path();
}

inline void WriteListFile(const std::string& Path, std::string_view Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc).write(Bytes.data(), std::streamsize(Bytes.size()));
}

inline void Check(bool Ok, const char* What) {
  if (Ok) return;
  std::fprintf(stderr, "check failed: %s\n", What);
  std::abort();
}

// The operations' bytes read one at a time; past the end every read gives 0.
struct TOpReader {
  std::string_view Rest;
  bool More() const { return !Rest.empty(); }
  uint8_t Byte() {
    if (Rest.empty()) return 0;
    const uint8_t B = uint8_t(Rest.front());
    Rest.remove_prefix(1);
    return B;
  }
  // A short text of the input's next bytes (length from the first byte, at most 15), each
  // byte mapped into Alphabet.
  std::string Text(std::string_view Alphabet) {
    std::string S;
    for (int N = Byte() % 16; N > 0 && More(); --N) S += Alphabet[Byte() % Alphabet.size()];
    return S;
  }
};

}  // namespace klv::fuzz

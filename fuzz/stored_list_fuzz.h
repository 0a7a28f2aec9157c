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

#include "classlib/Strings.h"
#include "platform/TestSupport.h"

namespace klv::fuzz {

inline const std::string& ListDataFolder() {
  static klv::testing::TempFolder Folder("fuzzlist");
  return Folder.Path();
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

// Writes the input's bytes up to its first 0xFF as the file Path and gives the bytes after
// it as the operations.
inline TOpReader SplitListInput(const uint8_t* Data, size_t Size, const std::string& Path) {
  const std::string_view In(reinterpret_cast<const char*>(Data), Size);
  const size_t Cut = In.find('\xFF');
  const std::string_view File = In.substr(0, Cut);
  std::ofstream(Path, std::ios::binary | std::ios::trunc).write(File.data(), std::streamsize(File.size()));
  return TOpReader{Cut == std::string_view::npos ? std::string_view() : In.substr(Cut + 1)};
}

inline std::vector<std::string> ListLines(TStrings* L) {
  std::vector<std::string> Out;
  for (int32_t I = 0; I < L->GetCount(); ++I) Out.push_back(L->Get(I));
  return Out;
}

}  // namespace klv::fuzz

// Feeds arbitrary bytes to the reading of a text/uri-list that another program drops.
// Nothing may crash; every path found is absolute and holds no NUL, and no more paths
// come out than the list has lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/FileDrop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string List(reinterpret_cast<const char*>(Data), Size);
  const auto Paths = klv::platform::ParseUriList(List);
  size_t Lines = 1;
  for (char C : List) Lines += C == '\n';
  if (Paths.size() > Lines) std::abort();
  for (const std::string& P : Paths)
    if (P.empty() || P[0] != '/' || P.find('\0') != std::string::npos) std::abort();
  return 0;
}

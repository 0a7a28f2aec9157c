// Feeds arbitrary bytes to the reading of an os-release file. Nothing may crash; every key
// read is a name of A-Z, 0-9 and _, no value holds a line break, and a label always comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/SystemInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  const auto Fields = klv::platform::ParseOsRelease(Text);
  for (const auto& [Key, Value] : Fields) {
    if (Key.empty() || Key.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
      std::abort();
    if (Value.find('\n') != std::string::npos || Value.find('\0') != std::string::npos) std::abort();
  }
  if (klv::platform::OsLabelOf(Fields).empty()) std::abort();
  return 0;
}

// Feeds arbitrary bytes to the registry file parser. Nothing may crash, hang or leak, and
// a text that parses must write back to a text that parses to the same tree and writes
// the same text again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RegistryStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::platform::registry;
  const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
  RegKey Tree;
  std::string Error;
  if (!ParseRegistryText(Text, "HKEY_CURRENT_USER", Tree, Error)) {
    if (Error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  const std::string Written = WriteRegistryText(Tree);
  RegKey Again;
  if (!ParseRegistryText(Written, "HKEY_CURRENT_USER", Again, Error)) __builtin_trap();
  if (!(Again == Tree)) __builtin_trap();
  if (WriteRegistryText(Again) != Written) __builtin_trap();
  return 0;
}

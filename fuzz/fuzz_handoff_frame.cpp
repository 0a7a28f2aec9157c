// The frame a second copy sends to the first: any bytes decode to a message, ask for more
// or are refused; a decoded message encodes back to the very bytes it came from, and no
// frame claims more bytes than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::platform;
  const std::string_view In(reinterpret_cast<const char*>(Data), Size);
  HandOff M;
  size_t Used = 0;
  const HandOffDecode D = DecodeHandOff(In, M, Used);
  if (D != HandOffDecode::Complete) {
    if (Used != 0) std::abort();
    return 0;
  }
  if (Used > Size || M.Arguments.size() > kHandOffMaxArguments) std::abort();
  if (EncodeHandOff(M) != In.substr(0, Used)) std::abort();
  return 0;
}

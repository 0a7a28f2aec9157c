// Feeds arbitrary bytes to the icon and cursor reader. Nothing may crash, leak, allocate
// more than the data can describe, or take more than a second; a file it refuses raises
// EInvalidGraphic, and one it accepts writes back to a file that reads the same size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classlib/Graphics.h"
#include "classlib/Streams.h"
#include "fuzz/per_input_limit.h"

KLV_FUZZ_PER_INPUT_TIMEOUT_1S

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TIcon I;
  TStringStream In(std::string(reinterpret_cast<const char*>(Data), Size));
  try {
    I.LoadFromStream(&In);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  TStringStream Out;
  I.SaveToStream(&Out);
  Out.SetPosition(0);
  TIcon Again;
  Again.LoadFromStream(&Out);
  if (Again.GetWidth() != I.GetWidth() || Again.GetHeight() != I.GetHeight()) __builtin_trap();
  return 0;
}

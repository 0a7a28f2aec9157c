// Feeds arbitrary bytes to the JPEG reader. Nothing may crash, leak, allocate more than
// the data can describe, or take more than a second (a file repeating scans is refused
// at the scan cap); a file it refuses raises EInvalidGraphic (EJPEG among them), and one
// it accepts gives one pixel per point of its size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Jpeg.h"
#include "fuzz/per_input_limit.h"

KLV_FUZZ_PER_INPUT_TIMEOUT_1S

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  int32_t W = 0, H = 0;
  std::vector<uint32_t> Pixels;
  try {
    klv::classlib::DecodeJpeg(std::string(reinterpret_cast<const char*>(Data), Size), W, H, Pixels);
  } catch (const EInvalidGraphic&) {
    return 0;
  }
  if (W <= 0 || H <= 0 || Pixels.size() != static_cast<size_t>(W) * static_cast<size_t>(H)) __builtin_trap();
  return 0;
}

// Feeds arbitrary bytes to the picture value reader: the optional 8-byte header, then a
// bitmap, icon, JPEG or PNG chosen by the bytes' signature. Nothing may crash, read past
// the value or take more than a second; a value it refuses raises EInvalidGraphic and
// leaves the picture as it was; one it accepts writes back to bytes that read the same size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dataeditors/kdExEdtr.h"
#include "fuzz/per_input_limit.h"

KLV_FUZZ_PER_INPUT_TIMEOUT_1S

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Exactly the fuzzer's bytes, so a read past them shows under the sanitizers.
  const std::string Value(reinterpret_cast<const char*>(Data), Size);
  const std::string_view Bytes = klv::dataeditors::PictureValueBytes(Value);
  if (Bytes.data() < Value.data() || Bytes.data() + Bytes.size() > Value.data() + Value.size()) __builtin_trap();
  const TGraphicClass Class = klv::dataeditors::GraphicClassOfBytes(Bytes);
  const TkdGraphicClassProvider Provider = [Class] { return Class; };
  TPicture P;
  try {
    LoadPictureFromVariant(&P, Provider, Variant(Value));
  } catch (const EInvalidGraphic&) {
    if (!IsEmptyPicture(&P)) __builtin_trap();
    return 0;
  }
  const std::string Saved = SavePictureToString(&P);
  if (IsEmptyPicture(&P)) return 0;
  TPicture Again;
  LoadPictureFromVariant(&Again, Provider, Variant(Saved));
  if (Again.GetWidth() != P.GetWidth() || Again.GetHeight() != P.GetHeight()) __builtin_trap();
  return 0;
}

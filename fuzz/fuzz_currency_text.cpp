// Currency texts and number formats: TryCurrencyTextToFloat on the text, FormatFloat with
// the text as a display format on values from the input. Nothing may raise or crash; a
// currency text that reads gives a finite number; a format's output never grows without
// bound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classlib/Format.h"
#include "classlib/LocaleFormat.h"
#include "dataeditors/kdExEdtr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KLV_BACKEND", "headless", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 9 || Size > 512) return 0;
  const TFormatSettings Saved = FormatSettings();
  GetLocaleFormatSettings(Data[0] & 1 ? 0x0409 : 0x0419, FormatSettings());
  double Value;
  std::memcpy(&Value, Data + 1, sizeof Value);
  const std::string Text(reinterpret_cast<const char*>(Data + 9), Size - 9);
  double V = 0;
  if (TryCurrencyTextToFloat(Text, V) && !std::isfinite(V)) std::abort();
  for (double X : {Value, V, -Value, 0.0, 1234.5678}) {
    const std::string Out = FormatFloat(Text, X);
    // Digits are at most what a double holds plus the padding the format asks for.
    if (Out.size() > 4 * Text.size() + 400) std::abort();
  }
  (void)FormatFloat(GetCurrencyDisplayFormat(), Value);
  FormatSettings() = Saved;
  return 0;
}

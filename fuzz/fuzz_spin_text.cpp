// The spin edit's Text over any text: byte 0 picks the value type, the unit's place, the
// decimal separator and whether a range applies; bytes 1 to 4 are the bounds, byte 5 the
// unit's length, then the unit and the text. Whatever the text, the item's Text stays a
// normal number text (written back unchanged when read), inside the range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bars/kdBarExtSpin.h"
#include "classlib/Format.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KLV_BACKEND", "headless", 0);
  return 0;
}

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

// The item's text is one it writes itself, its value inside the range.
void CheckNormal(const TkdBarSpinEdit& E) {
  const std::string& T = E.GetText();
  Check(E.IsValidText(T));
  const double V = E.GetValue();
  Check(std::isfinite(V));
  Check(E.ValueToText(E.Clamp(V)) == T);
  if (E.GetValueType() == svtInteger) Check(V == std::trunc(V));
  if (E.GetMinValue() != 0 || E.GetMaxValue() != 0) {
    // Floats read back to 15 digits: a bound may come back a hair beyond itself.
    const double Slack = E.GetValueType() == svtFloat ? 1e-12 * (1 + std::fabs(V)) : 0;
    Check(V >= E.GetMinValue() - Slack && V <= E.GetMaxValue() + Slack);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 6 || Size > 256) return 0;
  const TFormatSettings Saved = FormatSettings();
  FormatSettings().DecimalSeparator = Data[0] & 8 ? ',' : '.';
  TkdBarSpinEdit E(nullptr);
  E.SetValueType(Data[0] & 1 ? svtFloat : svtInteger);
  E.SetPrefixPlace(Data[0] & 2 ? ppStart : ppEnd);
  const size_t PrefixLength = std::min<size_t>(Data[5] & 3, Size - 6);
  E.SetPrefix(std::string(reinterpret_cast<const char*>(Data + 6), PrefixLength));
  if (Data[0] & 4) {
    const double Scale = Data[0] & 16 ? 0.25 : 1;
    E.SetMinValue(static_cast<int16_t>(Data[1] | Data[2] << 8) * Scale);
    E.SetMaxValue(static_cast<int16_t>(Data[3] | Data[4] << 8) * Scale);
  }
  CheckNormal(E);
  const std::string Text(reinterpret_cast<const char*>(Data + 6 + PrefixLength), Size - 6 - PrefixLength);
  E.SetText(Text);
  CheckNormal(E);
  // The same text as a value, and the type switched over.
  double D = 0;
  if (TryStrToFloat(Text, D)) E.SetValue(D);
  CheckNormal(E);
  E.SetValueType(E.GetValueType() == svtFloat ? svtInteger : svtFloat);
  CheckNormal(E);
  E.SetText(Text);
  CheckNormal(E);
  FormatSettings() = Saved;
  return 0;
}

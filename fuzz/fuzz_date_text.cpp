// Reads typed texts as dates: keywords with day offsets, locale dates and times, in the
// Russian and the English settings. Nothing may raise or crash; a text that reads gives a
// date within the years 1 to 9999, and writing that date and reading it back gives the
// same day.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/Format.h"
#include "classlib/LocaleFormat.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdExEdtr.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KLV_BACKEND", "headless", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 256) return 0;
  const TFormatSettings Saved = FormatSettings();
  GetLocaleFormatSettings(Data[0] & 1 ? 0x0409 : 0x0419, FormatSettings());
  SetTestNow(EncodeDate(2004, 2, 10) + 0.4375);
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  double D = 0;
  bool Smart = SmartTextToDate(Text, D);
  if (Smart && !(D >= -693593.0 && D < 2958466.0)) std::abort();
  D = 0;
  if (TextToDate(Text, D)) {
    if (!(D >= -693593.0 && D < 2958466.0)) std::abort();
    const double Day = std::trunc(D);
    double Back = 0;
    if (!TextToDate(DateToEditText(true, Day), Back) || std::trunc(Back) != Day) std::abort();
  }
  TDateTime V;
  if (TryStrToDateTime(Text, V, FormatSettings()) && !(V >= -693594.0 && V < 2958466.0)) std::abort();
  ClearTestNow();
  FormatSettings() = Saved;
  return 0;
}

// The date combo's text over any text: byte 0 picks the thread locale, whether the combo
// shows day names and whether a range applies; then the text. Whatever the text, the
// parser gives no date or a whole date that its own short text gives back, and the combo's
// Text stays empty or a normal date text inside the range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bars/kdBarExtDateCombo.h"
#include "classlib/SysUtils.h"
#include "platform/win32.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KLV_BACKEND", "headless", 0);
  return 0;
}

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 256) return 0;
  SetThreadLocale(Data[0] & 1 ? 0x0409 : LOCALE_RUSSIAN);
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);

  const TDateTime D = TextToDate(Text);
  if (D != kNullDate) {
    Check(D == DateOnly(D));
    const std::string Short = DateToShortText(D);
    Check(!Short.empty());
    Check(TextToDate(Short) == D);
  }

  TkdBarDateCombo C(nullptr);
  C.SetShowDayText((Data[0] & 2) != 0);
  const TDateTime Min = EncodeDate(2000, 1, 1), Max = EncodeDate(2010, 12, 31);
  if (Data[0] & 4) C.SetMaxDate(Max);
  if (Data[0] & 8) C.SetMinDate(Min);
  C.SetText(Text);
  const std::string& T = C.GetText();
  const TDateTime V = C.GetDate();
  Check(T.empty() == (V == kNullDate));
  Check(C.DateToText(V) == T);
  if (Data[0] & 8) Check(V >= Min);
  if ((Data[0] & 4) && V != kNullDate) Check(V <= Max);
  SetThreadLocale(LOCALE_RUSSIAN);
  return 0;
}

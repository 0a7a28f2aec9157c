// Shared helpers of the extended editors' tests: a fixed clock and the program's format
// settings for one test, restored afterwards.
#pragma once

#include "classlib/Format.h"
#include "classlib/LocaleFormat.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdExEdtr.h"

namespace klv::dataeditors::testutil {

// The program's settings replaced by a locale's (0x0419 Russian, 0x0409 English) and the
// clock fixed for the scope; the shared resources of the extended editors started.
class TLocaleScope {
 public:
  explicit TLocaleScope(uint32_t Locale = 0x0419,
                        TDateTime NowValue = EncodeDate(2004, 2, 10) + EncodeTime(10, 30, 0, 0))
      : FSaved(FormatSettings()) {
    TFormatSettings S;
    GetLocaleFormatSettings(Locale, S);
    FormatSettings() = S;
    SetTestNow(NowValue);
  }
  ~TLocaleScope() {
    FormatSettings() = FSaved;
    ClearTestNow();
  }
  TLocaleScope(const TLocaleScope&) = delete;
  TLocaleScope& operator=(const TLocaleScope&) = delete;

 private:
  TFormatSettings FSaved;
  TkdExEdtrScope FResources;
};

inline double D(int Y, int M, int Day) { return EncodeDate(Y, M, Day); }

}  // namespace klv::dataeditors::testutil

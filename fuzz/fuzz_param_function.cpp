// The parameter hint's function search over random lines: the first byte places the
// caret (beyond the line's end too), the rest is the line. It ends; the comma count is at
// most the line's commas; a found name is a lower-cased run of the line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "aids/ParamHints.h"
#include "classlib/SysUtils.h"
#include "fuzz/companion_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using klv::fuzz::Require;
  if (Size < 1 || Size > 4096) return 0;
  const std::string Line(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  const int32_t CaretX = 1 + int32_t(Data[0]) % int32_t(Line.size() + 8);
  auto R = klv::aids::FindParamsFunction(Line, CaretX, [](const std::string& Name) { return Name.size() % 3 == 0; });
  Require(R.Commas >= 0 && R.Commas <= int32_t(std::count(Line.begin(), Line.end(), ',')), "comma count");
  if (!R.Name.empty()) Require(AnsiLowerCase(Line).find(R.Name) != std::string::npos, "name not in the line");
  if (R.Found) Require(R.Name.size() % 3 == 0, "found a name the list does not hold");
  std::string Hint = klv::aids::FormatParamsHint(Line);
  Require(Line.empty() == Hint.empty(), "hint of an empty list");
  return 0;
}

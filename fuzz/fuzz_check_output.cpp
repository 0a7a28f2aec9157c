// Feeds arbitrary interpreter output to the syntax check's parser: the first byte picks
// the language and where standard output ends, the rest is the output. Nothing may
// crash; the lines keep standard output first and hold no line breaks, the panel text is
// the lines with CR LF, and a line found (at most seven digits, else -1) stands beside the
// marker's words in the text shown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "aids/SyntaxCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::aids;
  if (Size == 0) return 0;
  const TCheckLanguage Language = (Data[0] & 1) ? TCheckLanguage::Perl : TCheckLanguage::PHP;
  const std::string_view Rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const size_t Split = Rest.empty() ? 0 : (size_t(Data[0]) * Rest.size()) / 256;
  TSyntaxCheckResult R;
  FillCheckResult(R, Rest.substr(0, Split), Rest.substr(Split), Language);
  std::string Joined;
  for (const std::string& L : R.Lines) {
    if (L.find_first_of("\r\n") != std::string::npos) std::abort();
    Joined += L + "\r\n";
  }
  if (Joined != R.Text) std::abort();
  if (R.Line < -1 || R.Line > 9999999) std::abort();
  // A line is only ever found beside its marker: the shown text (an HTML report's markup
  // taken out) still holds the marker's words.
  const std::string_view Words = Language == TCheckLanguage::Perl ? "line " : "on line ";
  if (R.Line >= 0 && R.Text.find(Words) == std::string::npos) std::abort();
  (void)ParseLeadingNumber(Rest);
  return 0;
}

// Numeric character references of the Russian letters read from any text: each reference
// found shortens the text by six characters, and a text without "&" comes back from its
// references unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aids/RecodeTables.h"
#include "fuzz/text_tools_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using klv::fuzz::Check;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const std::string Out = klv::aids::CharRefsToText(Text);
  Check(Out.size() <= Text.size() && (Text.size() - Out.size()) % 6 == 0, "six characters less per reference");
  size_t Refs = 0;
  for (size_t I = 0; I + 7 <= Text.size(); ++I)
    if (klv::aids::CharRefToChar(std::string_view(Text).substr(I, 7))) ++Refs;
  Check((Text.size() - Out.size()) / 6 <= Refs, "no more replacements than references");
  if (Text.find('&') == std::string::npos)
    Check(klv::aids::CharRefsToText(klv::aids::TextToCharRefs(Text)) == Text, "letters back from their references");
  return 0;
}

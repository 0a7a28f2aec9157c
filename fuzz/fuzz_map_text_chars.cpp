// MapTextChars over any text with each mapping procedure: transliteration gives one or two
// characters per character, the layout procedures exactly one, references one or seven; a
// text of blanks and controls comes back unchanged from every procedure.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aids/CharMapping.h"
#include "aids/RecodeTables.h"
#include "fuzz/text_tools_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using klv::fuzz::Check;
  using namespace klv::aids;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  bool Blank = true;
  for (char C : Text) Blank = Blank && uint8_t(C) <= 0x20;
  struct {
    TCharMapProc Proc;
    size_t Min, Max;
  } const Procs[] = {
      {&TranslitChar, 1, 2}, {&EngLayoutCharToRus, 1, 1}, {&RusLayoutCharToEng, 1, 1}, {&CharToCharRef, 1, 7}};
  for (const auto& P : Procs) {
    const std::string Out = MapTextChars(Text, P.Proc);
    if (Blank) Check(Out == Text, "blank text unchanged");
    Check(Out.size() >= Text.size() * P.Min && Out.size() <= Text.size() * P.Max, "length per character");
  }
  // Keys read back the other way give the same characters for text typed on the US layout.
  const std::string Us = SwitchTextLayout(SwitchTextLayout(Text, false), true);
  Check(SwitchTextLayout(SwitchTextLayout(Us, false), true) == Us, "layout switch settles after one round");
  return 0;
}

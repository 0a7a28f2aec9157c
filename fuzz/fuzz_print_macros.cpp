// Header and footer texts with random macros: the expansion of "$NAME$" words, with page
// numbers in figures or Roman numerals. A crash or an unbounded result is a failure; text
// without a dollar sign comes back unchanged, and no dollar sign is made up.
//
// Layout of a fuzz input: byte 0 flags (bit 0 Roman numerals), bytes 1 and 2 the page
// number (signed, little-endian), then the item text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/KlvEditPrintHeaderFooter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3) return 0;
  THeaderFooterMacros V;
  V.Roman = Data[0] & 1;
  V.PageNum = int16_t(uint16_t(Data[1] | (Data[2] << 8)));
  V.PageCount = std::abs(V.PageNum) + 3;
  V.Title = "title.html";
  V.Date = "12.12.2026";
  V.Time = "19:30:00";
  const std::string Text(reinterpret_cast<const char*>(Data + 3), Size - 3);
  const std::string Out = klv::editor::ExpandHeaderFooterMacros(Text, V);
  const size_t Dollars = size_t(std::count(Text.begin(), Text.end(), '$'));
  if (Dollars == 0 && Out != Text) std::abort();
  if (size_t(std::count(Out.begin(), Out.end(), '$')) > Dollars) std::abort();
  // Each replaced macro is at least 6 characters long and gives at most 64.
  if (Out.size() > Text.size() + (Dollars / 2 + 1) * 64) std::abort();
  const std::string Roman = klv::editor::IntToRoman(V.PageNum);
  if (V.PageNum <= 0 && !Roman.empty()) std::abort();
  return 0;
}

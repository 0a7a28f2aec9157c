// Commenting and uncommenting any text in any style. The first byte chooses the style (its
// value modulo 7: 0 and 6 are no style). Uncommenting what styles 1, 2 and 5 commented gives
// back the text with its line breaks made CR LF; the block styles only have to end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "aids/Comments.h"
#include "fuzz/text_tools_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using klv::fuzz::Check;
  if (Size < 1) return 0;
  const int Style = Data[0] % 7;
  const std::string Text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string Commented = klv::aids::CommentText(Text, Style);
  const std::string Back = klv::aids::UncommentText(Commented, Style);
  // A style outside 1 to 5 changes only the line breaks.
  const std::string Normalized = klv::aids::CommentText(Text, 0);
  if (Style == 1 || Style == 2 || Style == 5) Check(Back == Normalized, "uncommenting gives the text back");
  if (Style == 3 || Style == 4) Check(Back.size() <= Commented.size(), "uncommenting never grows a text");
  klv::aids::UncommentText(Text, Style);
  klv::aids::LeadingCommentStyle(Text);
  return 0;
}

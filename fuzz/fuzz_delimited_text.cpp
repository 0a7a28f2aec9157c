// Feeds arbitrary bytes to the string list's text parsers (Text, CommaText and
// DelimitedText with a delimiter and quote character taken from the input). Nothing may
// crash or hang, and whatever list a text parses into must write back to a text that
// parses into the same list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classlib/Strings.h"

namespace {

bool SameLines(const TStrings& A, const TStrings& B) {
  if (A.GetCount() != B.GetCount()) return false;
  for (int32_t i = 0; i < A.GetCount(); ++i)
    if (A.Get(i) != B.Get(i)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3) return 0;
  const char Delim = static_cast<char>(Data[0]);
  const char Quote = static_cast<char>(Data[1]);
  const bool Strict = Data[2] & 1;
  const std::string Text(reinterpret_cast<const char*>(Data + 3), Size - 3);

  // Text: lines never hold a break, so writing and reading again changes nothing.
  TStringList Lines, Again;
  Lines.SetText(Text);
  for (int32_t i = 0; i < Lines.GetCount(); ++i)
    if (Lines.Get(i).find_first_of("\r\n") != std::string::npos) __builtin_trap();
  Again.SetText(Lines.GetText());
  if (!SameLines(Lines, Again)) __builtin_trap();

  // CommaText.
  TStringList Comma, CommaAgain;
  Comma.SetCommaText(Text);
  CommaAgain.SetCommaText(Comma.GetCommaText());
  if (!SameLines(Comma, CommaAgain)) __builtin_trap();

  // DelimitedText with printable, distinct delimiter and quote characters.
  if (static_cast<unsigned char>(Delim) > ' ' && static_cast<unsigned char>(Quote) > ' ' && Delim != Quote) {
    TStringList D, DAgain;
    for (TStringList* L : {&D, &DAgain}) {
      L->SetDelimiter(Delim);
      L->SetQuoteChar(Quote);
      L->SetStrictDelimiter(Strict);
    }
    D.SetDelimitedText(Text);
    DAgain.SetDelimitedText(D.GetDelimitedText());
    if (!SameLines(D, DAgain)) __builtin_trap();
  }
  return 0;
}

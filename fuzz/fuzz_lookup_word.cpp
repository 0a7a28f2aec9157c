// Feeds arbitrary bytes to the cleaning of a word before a reference lookup and to the
// link helpers beside it. Nothing may crash; the cleaned word is a piece of the word's
// first 100 characters, a link target holds link characters only, and an address that
// Ctrl+click would hand out is a piece of the line that starts with an allowed scheme.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "appbase/uFuncs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Word(reinterpret_cast<const char*>(Data), Size);
  const std::string Clean = CleanLookupWord(Word);
  if (Clean.size() > 100) std::abort();
  if (Word.substr(0, 100).find(Clean) == std::string::npos) std::abort();

  bool IsAddress = false;
  const std::string Target = ExtractLinkTarget(Word, IsAddress);
  for (char Ch : Target)
    if (!(Ch == '!' || Ch == '-' || Ch == '.' || Ch == '/' || (Ch >= '0' && Ch <= '9') || Ch == ':' || Ch == '@' ||
          (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || Ch == '\\' || Ch == '_'))
      std::abort();
  if (!Target.empty() && Target.find('.') == std::string::npos) std::abort();
  // The column comes from the input's first byte, the line is the rest.
  if (Size > 0) {
    const std::string Line = Word.substr(1);
    const std::string Address = OpenableAddressAt(Line, int(Data[0]));
    if (!Address.empty() && (!IsOpenableAddress(Address) || Line.find(Address) == std::string::npos)) std::abort();
  }
  (void)IsURL(Word);
  (void)TextToOneLine(Word);
  return 0;
}

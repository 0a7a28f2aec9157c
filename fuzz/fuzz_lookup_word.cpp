// Feeds arbitrary bytes to the cleaning of a word before a reference lookup and to the
// link helpers beside it. Nothing may crash; the cleaned word is a piece of the word's
// first 100 characters, and a link target holds link characters only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/uFuncs.h"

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
  (void)IsURL(Word);
  (void)TextToOneLine(Word);
  return 0;
}

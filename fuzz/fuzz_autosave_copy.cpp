// Auto-save copies as read back from the disk: any bytes give a whole copy, an earlier
// version's plain one or a damaged one without a crash; a damaged one never gives text;
// a whole one written out again reads back to the same description and text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/AutoSaveStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view In(reinterpret_cast<const char*>(Data), Size);
  TAutoSaveHeader Header;
  std::string Text, Why;
  const TAutoSaveCopyState State = ParseAutoSaveCopy(In, Header, Text, Why);
  switch (State) {
    case TAutoSaveCopyState::acsDamaged:
      if (!Text.empty() || Why.empty()) std::abort();
      break;
    case TAutoSaveCopyState::acsLegacy:
      if (Text != In) std::abort();
      break;
    case TAutoSaveCopyState::acsWhole: {
      if (Header.DocumentKey.empty() || Text.size() > In.size()) std::abort();
      TAutoSaveHeader Again;
      std::string AgainText, AgainWhy;
      if (ParseAutoSaveCopy(FormatAutoSaveCopy(Header, Text), Again, AgainText, AgainWhy) !=
              TAutoSaveCopyState::acsWhole ||
          !(Again == Header) || AgainText != Text)
        std::abort();
      break;
    }
  }
  return 0;
}

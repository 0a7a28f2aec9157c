// Auto-save copies as read back from the disk: any bytes give a whole copy, an earlier
// version's plain one or a damaged one without a crash; a damaged one never gives text;
// a whole one written out again reads back to the same description and text (a file
// encoding field it could not read is not written back). The text is also read as a kept
// session (the list of open documents): accepted lists write out and read back to the same
// documents, likewise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/AutoSaveStore.h"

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
      if (Header.Encoding && !Header.BadEncoding.empty()) std::abort();
      Header.BadEncoding.clear();
      TAutoSaveHeader Again;
      std::string AgainText, AgainWhy;
      if (ParseAutoSaveCopy(FormatAutoSaveCopy(Header, Text), Again, AgainText, AgainWhy) !=
              TAutoSaveCopyState::acsWhole ||
          !(Again == Header) || AgainText != Text)
        std::abort();
      break;
    }
  }
  std::vector<TSessionDocument> Docs;
  if (ParseSession(Text, Docs)) {
    for (TSessionDocument& D : Docs) {
      if (D.Encoding && !D.BadEncoding.empty()) std::abort();
      D.BadEncoding.clear();
    }
    std::vector<TSessionDocument> Again;
    if (!ParseSession(FormatSession(Docs), Again) || Again != Docs) std::abort();
    for (const TSessionDocument& D : Docs)
      if (D.Key.empty() || D.SelStart < 0 || D.SelLength < 0) std::abort();
  } else if (!Docs.empty()) {
    std::abort();
  }
  return 0;
}

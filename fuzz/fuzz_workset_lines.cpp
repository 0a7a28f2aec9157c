// Working-set files: any bytes read to entries without a crash; the entries written out
// read back to the same entries (paths free of line breaks, as paths of documents are; an
// encoding field that could not be read is not written back), the front document where it
// was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "appbase/WorkingSetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view In(reinterpret_cast<const char*>(Data), Size);
  const std::vector<TWorkingSetEntry> Entries = ParseWorkingSet(In);
  for (const TWorkingSetEntry& E : Entries) {
    if (E.SelStart < 0 || E.SelLength < 0) std::abort();
    if (E.Path.find_first_of("\r\n") != std::string::npos) std::abort();
  }
  std::vector<TWorkingSetEntry> Kept;
  for (TWorkingSetEntry E : Entries) {
    if (E.Encoding && !E.BadEncoding.empty()) std::abort();
    E.BadEncoding.clear();  // an encoding field that could not be read is not written back
    if (!E.Path.empty() && uint8_t(E.Path.front()) > ' ' && uint8_t(E.Path.back()) > ' ') Kept.push_back(E);
  }
  // The first entry's front mark is not written: a set without one brings its first to
  // the front.
  std::vector<TWorkingSetEntry> Want = Kept;
  if (!Want.empty()) Want.front().Active = false;
  if (ParseWorkingSet(FormatWorkingSet(Kept)) != Want) std::abort();
  return 0;
}

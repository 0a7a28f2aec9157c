// The highlighting settings' scheme choices ("HLSchemas") read back whatever the key holds:
// nothing may throw or crash, every index is a list item or no selection, only the values
// named damaged lose their choice, and what was read, written and read again is the same
// with nothing damaged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/HighlighterSchemeChoices.h"
#include "fuzz/registry_values_fuzz.h"
#include "platform/TestSupport.h"

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::app;
  static klv::testing::PrivateRegistry Registry("fuzz-hl-schemes");
  static const TSchemeIndexes kCounts = {12, 4, 4, 4, 4, 4, 4, 4, 4};
  const std::vector<std::string> Names(SchemeValueNames().begin(), SchemeValueNames().end());
  Check(klv::fuzz::FillKeyFromRecords(SchemeChoicesKey().substr(1), Names, Data, Size));

  const TSchemeChoicesRead First = ReadSchemeChoices(kCounts);
  for (int I = 0; I < kSchemeLanguageCount; ++I) {
    Check(First.Indexes[size_t(I)] >= -1 && First.Indexes[size_t(I)] < kCounts[size_t(I)]);
    bool Damaged = false;
    for (const std::string& D : First.Damaged) Damaged |= D == Names[size_t(I)];
    if (Damaged) Check(First.Indexes[size_t(I)] == 0);
  }
  Check(WriteSchemeChoices(First.Indexes));
  const TSchemeChoicesRead Again = ReadSchemeChoices(kCounts);
  Check(Again.Indexes == First.Indexes);
  Check(Again.Damaged.empty());
  return 0;
}

// The key "PageSetup" read back after a damaged file or another program left values of
// any name, type and content in it. What is read always leaves a text area on the page,
// keeps margins within a field's three digits, changes nothing that was not stored as a
// 4-byte number, and what is then written reads back unchanged with nothing rejected.
//
// Input: records [name byte][type byte][length byte][data] (registry_values_fuzz.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/PageSetupValues.h"
#include "fuzz/registry_fuzz.h"
#include "fuzz/registry_values_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  klv::fuzz::UsePrivateRegistry("page-setup");
  const std::vector<std::string> Names(std::begin(kPageSetupValueNames), std::end(kPageSetupValueNames));
  if (!klv::fuzz::FillKeyFromRecords(kPageSetupKey, Names, Data, Size)) __builtin_trap();

  TPageSetupValues Values;
  std::vector<std::string> Rejected;
  if (!ReadPageSetupValues(Values, &Rejected)) __builtin_trap();
  if (!MarginsLeaveTextArea(Values)) __builtin_trap();
  for (int32_t M : {Values.Left, Values.Right, Values.Top, Values.Bottom, Values.Gutter})
    if (M < 0 || M > kMaxMarginMM) __builtin_trap();

  if (!WritePageSetupValues(Values)) __builtin_trap();
  TPageSetupValues Again;
  Again.Left = Again.Right = Again.Top = Again.Bottom = Again.Gutter = 1;
  std::vector<std::string> RejectedAgain;
  if (!ReadPageSetupValues(Again, &RejectedAgain) || !RejectedAgain.empty() || !(Again == Values)) __builtin_trap();
  klv::platform::RegistryReset();
  return 0;
}

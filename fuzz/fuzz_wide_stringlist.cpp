// Feeds arbitrary bytes to the UTF-16 string list's text reader (marked UTF-16 in either
// byte order, or 8-bit text). Nothing may crash or hang; what was read saves to a text
// that reads back to the same entries, and a sorted copy holds each entry once (no
// two equal neighbours) in order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "classlib/Streams.h"
#include "fuzz/per_input_limit.h"
#include "shell/VxWideStrings.h"

KLV_FUZZ_PER_INPUT_TIMEOUT_1S

namespace {
void Require(bool Holds, const char* What) {
  if (!Holds) {
    std::fprintf(stderr, "violated: %s\n", What);
    __builtin_trap();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TStringStream In(std::string(reinterpret_cast<const char*>(Data), Size));
  TWideStringList L;
  L.LoadFromStream(&In);
  for (int32_t I = 0; I < L.GetCount(); ++I) {
    const WideString S = L.Get(I);
    for (char16_t C : S)
      Require(C != 0 && C != 0x0A && C != 0x0D && C != 0x0B && C != 0x0C && C != 0x2028 && C != 0x2029,
              "no entry holds a line break or U+0000");
  }
  TStringStream Out{std::string()};
  L.SaveToStream(&Out);
  Out.SetPosition(0);
  TWideStringList Back;
  Back.LoadFromStream(&Out);
  Require(Back.GetCount() == L.GetCount(), "saved text reads back to as many entries");
  for (int32_t I = 0; I < L.GetCount(); ++I) Require(Back.Get(I) == L.Get(I), "saved text reads back the same");

  TWideStringList Sorted;
  Sorted.SetSorted(true);
  Sorted.AddStrings(&L);
  for (int32_t I = 1; I < Sorted.GetCount(); ++I)
    Require(TWideStringList::CompareEntries(Sorted.Get(I - 1), Sorted.Get(I)) < 0, "sorted and without duplicates");
  for (int32_t I = 0; I < L.GetCount(); ++I) Require(Sorted.IndexOf(L.Get(I)) >= 0, "every entry is found");
  return 0;
}

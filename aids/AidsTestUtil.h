// Test support for the editing aids: the whole reference base filled once per test
// program (fixed fonts), and a count of the window-message passes the base is asked for.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "refbase/uBase.h"

namespace aids_test {

inline std::atomic<int> MessagePasses{0};
inline void CountPass() { ++MessagePasses; }

inline const std::vector<std::string>& TestFonts() {
  static const std::vector<std::string> Fonts = {"Arial", "Courier New", "Tahoma"};
  return Fonts;
}
inline void FixedFonts(TStrings* Into) {
  for (const auto& F : TestFonts()) Into->Add(F);
}

// Fills every table in the start-up order, once; later calls do nothing.
inline void FillReferenceBase() {
  static bool Filled = false;
  if (Filled) return;
  Filled = true;
  SetReferenceMessagePump(&CountPass);
  SetReferenceFontSource(&FixedFonts);
  FillAllReferenceTables();
}

}  // namespace aids_test

// Helpers the reference tables' tests share: a message pump that counts its calls (the
// fill routines pass through it once per list) and splitting of lists and texts.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "classlib/Strings.h"

namespace klv::refbase::testing {

// Each test sets it to 0 before the calls it counts.
inline int Passes = 0;
inline void CountPass() { ++Passes; }

inline std::vector<std::string> Words(const std::string& S) {
  std::vector<std::string> R;
  std::istringstream In(S);
  for (std::string W; In >> W;) R.push_back(W);
  return R;
}

inline std::vector<std::string> LinesOf(const TStrings* L) {
  std::vector<std::string> R;
  for (int32_t I = 0; I < L->GetCount(); ++I) R.push_back(L->Get(I));
  return R;
}

}  // namespace klv::refbase::testing

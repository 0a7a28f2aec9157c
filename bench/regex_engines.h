// Counting matches over the lines of a text with our engines and with peers (PCRE2's
// interpreter, libstdc++ std::regex), for regex_count and the agreement test.
//
// Every engine counts the same way: non-overlapping matches per line, the next search
// starting at the end of the previous match, one character further after an empty one.
#pragma once

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "editor/KlvEditSearch.h"
#include "editor/KlvRegExpr.h"

namespace klv::bench {

// Lines split at LF; a CR right before the LF is dropped. A last line without LF counts.
inline std::vector<std::string_view> SplitLines(const std::string& Data) {
  std::vector<std::string_view> Lines;
  size_t Start = 0;
  while (Start < Data.size()) {
    size_t End = Data.find('\n', Start);
    const bool Last = End == std::string::npos;
    if (Last) End = Data.size();
    size_t Stop = End;
    if (!Last && Stop > Start && Data[Stop - 1] == '\r') --Stop;
    Lines.emplace_back(Data.data() + Start, Stop - Start);
    Start = End + 1;
  }
  return Lines;
}

inline int64_t CountKlv(const std::string& Pattern, const std::vector<std::string_view>& Lines, bool IgnoreCase) {
  TRegExpr R;
  R.SetExpressionText(Pattern);
  R.SetModifierByIndex(1, IgnoreCase);
  R.CompileExpression();
  int64_t N = 0;
  for (std::string_view L : Lines) {
    if (!R.ExecInput(L)) continue;
    do ++N;
    while (R.ExecNext());
  }
  return N;
}

inline int64_t CountPlain(const std::string& Pattern, const std::vector<std::string_view>& Lines, bool IgnoreCase) {
  TKlvEditSearch S(nullptr);
  S.SetPattern(Pattern);
  TKlvSearchOptions Opt;
  if (!IgnoreCase) Opt.Include(ssoMatchCase);
  S.SetOptions(Opt);
  int64_t N = 0;
  for (std::string_view L : Lines) N += S.FindAll(L);
  return N;
}

inline int64_t CountPcre2(const std::string& Pattern, const std::vector<std::string_view>& Lines, bool IgnoreCase) {
  int Err = 0;
  PCRE2_SIZE ErrOff = 0;
  uint32_t Options = PCRE2_DOTALL;  // our dot takes line breaks by default
  if (IgnoreCase) Options |= PCRE2_CASELESS;
  pcre2_code* Code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.data()), Pattern.size(), Options, &Err, &ErrOff, nullptr);
  if (!Code) {
    PCRE2_UCHAR Buf[256];
    pcre2_get_error_message(Err, Buf, sizeof Buf);
    throw std::runtime_error("pcre2: " + std::string(reinterpret_cast<char*>(Buf)));
  }
  pcre2_match_data* Md = pcre2_match_data_create_from_pattern(Code, nullptr);
  int64_t N = 0;
  for (std::string_view L : Lines) {
    PCRE2_SIZE Off = 0;
    while (Off <= L.size()) {
      const int Rc = pcre2_match(Code, reinterpret_cast<PCRE2_SPTR>(L.data()), L.size(), Off, 0, Md, nullptr);
      if (Rc == PCRE2_ERROR_NOMATCH) break;
      if (Rc < 0) {
        pcre2_match_data_free(Md);
        pcre2_code_free(Code);
        throw std::runtime_error("pcre2: match error " + std::to_string(Rc));
      }
      const PCRE2_SIZE* V = pcre2_get_ovector_pointer(Md);
      ++N;
      Off = V[1] == V[0] ? V[1] + 1 : V[1];
    }
  }
  pcre2_match_data_free(Md);
  pcre2_code_free(Code);
  return N;
}

inline int64_t CountStd(const std::string& Pattern, const std::vector<std::string_view>& Lines, bool IgnoreCase) {
  auto Flags = std::regex::ECMAScript;
  if (IgnoreCase) Flags |= std::regex::icase;
  const std::regex Re(Pattern, Flags);
  std::cmatch M;
  int64_t N = 0;
  for (std::string_view L : Lines) {
    const char* Begin = L.data();
    const char* End = Begin + L.size();
    const char* At = Begin;
    while (At <= End) {
      auto MF = At == Begin ? std::regex_constants::match_default : std::regex_constants::match_prev_avail;
      if (!std::regex_search(At, End, M, Re, MF)) break;
      ++N;
      const char* S = M[0].first;
      const char* E = M[0].second;
      At = E == S ? E + 1 : E;
    }
  }
  return N;
}

}  // namespace klv::bench

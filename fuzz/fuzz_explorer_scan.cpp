// The code explorer's scan and its text routines over random text. Every scan ends; every
// entry's line and column lie inside the text, a variable's offset points at its match, a
// class's range lies inside the text; ExtractClassBody's body is a piece of its input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTree.h"
#include "fuzz/companion_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace klv::aids;
  using klv::fuzz::Require;
  if (Size > 8192) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  // The lines as the scan counts them (CR LF, CR or LF end a line).
  std::vector<size_t> Lengths;
  {
    size_t I = 0;
    while (I < Text.size()) {
      size_t E = Text.find_first_of("\r\n", I);
      if (E == std::string::npos) E = Text.size();
      Lengths.push_back(E - I);
      if (E >= Text.size()) break;
      I = E + ((Text[E] == '\r' && E + 1 < Text.size() && Text[E + 1] == '\n') ? 2 : 1);
    }
  }
  TCodeExplorerScanner S;
  S.ReadFile = [](const std::string&, std::string&) { return false; };
  S.Scan(Text, "doc");
  int64_t Total = 0;
  for (size_t L : Lengths) Total += int64_t(L) + 2;
  for (const auto& E : S.Entries()) {
    Require(E.Line >= 1 && size_t(E.Line) <= Lengths.size(), "line outside the text");
    Require(E.Column >= 1 && size_t(E.Column) <= Lengths[size_t(E.Line) - 1], "column outside the line");
    if (E.Category == CatVariables()) Require(std::stoll(E.Additional) < Total, "offset outside the text");
    if (E.Category == CatClasses() && !E.Additional.empty()) {
      size_t Bar = E.Additional.find('|');
      Require(Bar != std::string::npos, "class range without a bar");
      int64_t A = std::stoll(E.Additional.substr(0, Bar)), B = std::stoll(E.Additional.substr(Bar + 1));
      Require(A >= 0 && A <= B && B < Total, "class range outside the text");
    }
  }
  TCodeExplorerModel M;
  M.Rebuild(S.Entries(), "doc", Size & 1);
  std::string Body;
  size_t Q = 0;
  if (ExtractClassBody(Text, Body, Q))
    Require(Q >= 1 && Text.compare(Q - 1, Body.size(), Body) == 0 && Body.front() == '{' && Body.back() == '}',
            "class body not a piece of the text");
  (void)ExtractSignature(Text);
  (void)ContainsWord("var", Text);
  std::string Id = ExtractIdentifier(Text, Size & 2);
  Require(Id.empty() || Text.find(Id) != std::string::npos, "identifier not in the text");
  return 0;
}

// The MIME database's glob lists as the associations read them, whatever they hold: an
// extension's type is one that a matching "*.ext" glob names, with no matching glob of a
// greater weight. Input: two globs2 files separated by a NUL byte; the extension is the
// first glob's, when it is a simple one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/MimeAppsList.h"

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

std::string Lower(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return S;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  const size_t Nul = Text.find('\0');
  std::vector<std::vector<klv::app::TMimeGlob>> Files;
  Files.push_back(klv::app::ParseGlobs2(Text.substr(0, Nul)));
  if (Nul != std::string::npos) Files.push_back(klv::app::ParseGlobs2(Text.substr(Nul + 1)));
  std::string Ext = "php";
  for (const auto& File : Files)
    for (const auto& G : File) {
      Check(!G.MimeType.empty() && !G.Pattern.empty() && G.Weight >= 0 && G.Weight <= 999);
      if (&File == &Files.front() && &G == &File.front() && G.Pattern.size() > 2 && G.Pattern.rfind("*.", 0) == 0)
        Ext = G.Pattern.substr(2);
    }
  const std::string Type = klv::app::MimeTypeForExtension(Files, Ext);
  if (Type.empty()) return 0;
  bool Named = false;
  int Best = -1;
  for (const auto& File : Files)
    for (const auto& G : File) {
      const bool Match = G.CaseSensitive ? G.Pattern == "*." + Ext : Lower(G.Pattern) == Lower("*." + Ext);
      if (!Match) continue;
      if (G.MimeType == Type) Named = true;
      if (G.MimeType == Type && G.Weight > Best) Best = G.Weight;
    }
  Check(Named);
  // No glob of the last file (never dropped by a later one) outweighs the answer.
  for (const auto& G : Files.back()) {
    const bool Match = G.CaseSensitive ? G.Pattern == "*." + Ext : Lower(G.Pattern) == Lower("*." + Ext);
    if (Match && G.MimeType != Type) Check(G.Weight <= Best);
  }
  return 0;
}

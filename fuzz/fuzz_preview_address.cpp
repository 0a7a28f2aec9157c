// Feeds arbitrary bytes to the preview page's address coding: the query parameters' URL
// encoding and decoding, the split of an address's query into parameters and the join
// back, and local paths as file:// addresses. Nothing may read past the end; decoding an
// encoded text gives it back, a split query joins into a query that splits the same, and a
// path made a file:// address maps back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/services/PreviewAddress.h"

using namespace klv::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Data), Size);

  const std::string Encoded = URLEncodeText(Text);
  if (URLDecodeText(Encoded) != Text) std::abort();
  for (const char C : Encoded)
    if (C == '&' || C == '=' || C == '?' || C == ' ') std::abort();
  (void)URLDecodeText(Text);

  // Parameters without "=" in their names go through "?" + join and split unchanged.
  const std::vector<std::string> Params = SplitQueryParams(Text);
  std::vector<std::string> Named;
  for (const std::string& P : Params)
    if (P.find('=') != std::string::npos && P.substr(0, P.find('=')) == URLEncodeText(P.substr(0, P.find('='))))
      Named.push_back(P);
  const std::string Joined = JoinParams(Named, "&");
  if (!Joined.empty() && SplitQueryParams("x?" + Joined) != Named) std::abort();
  (void)AddressWithoutQuery(Text);

  // A path without "?" (the query mark) and without a NUL comes back from its address.
  std::string Path = "/" + Text;
  for (char& C : Path)
    if (C == '?' || C == '\0') C = '_';
  const std::string Url = PathToFileUrl(Path);
  if (FileUrlToPath(Url) != Path) std::abort();
  (void)FileUrlToPath(Text);
  return 0;
}

// The preview page's addresses without any window: the query parameters' URL coding,
// splitting a query into parameters and joining them back, local paths as file://
// addresses and back, and the page's history of top-level addresses with its back and
// forward menus. Texts are Windows-1251 (the program's own), except where a function says
// it speaks UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klv::app {

// Keeps 0-9, A-Z and a-z, turns a blank into "+" and every other byte into "%" and two
// upper-case hexadecimal digits.
std::string URLEncodeText(std::string_view Text);
// Turns "+" into a blank and "%" with the next two hexadecimal digits into the byte they
// spell; a "%" without two hexadecimal digits after it gives the text back unchanged.
std::string URLDecodeText(std::string_view Text);

// The parameters of an address's query: the text after its first "?" (none when the "?"
// is its last character or missing), split at "&" (empty items kept, except after a
// final "&") and each item decoded after the split, so that an encoded "&" stays inside
// its value.
std::vector<std::string> SplitQueryParams(std::string_view Address);
// Every item in order, each "name=value" as the name, "=" and the encoded value, an item
// without "=" unchanged, separated by Separator; empty for no items.
std::string JoinParams(const std::vector<std::string>& Items, std::string_view Separator);
// The address without its query (cut at its first "?").
std::string AddressWithoutQuery(std::string_view Address);

// True for an absolute local path (what the page navigates as a file:// address).
bool IsLocalPath(std::string_view Address);
// A local path (Windows-1251) as a file:// address: the path's UTF-8 bytes percent-encoded
// except the unreserved characters and "/"; a query after the first "?" is kept as it is.
std::string PathToFileUrl(std::string_view Path);
// A file:// address back as the local path (Windows-1251) with its query; the address
// unchanged when it is not a file:// address or its path does not decode to text
// Windows-1251 can hold.
std::string FileUrlToPath(std::string_view Url);

// The addresses navigated at the top level, oldest first, and the current one.
class TPreviewHistory {
 public:
  static constexpr int32_t MenuLimit = 15;

  const std::vector<std::string>& Entries() const { return FEntries; }
  int32_t Index() const { return FIndex; }
  // A top-level navigation to Address: an address already in the history becomes the
  // current one; otherwise the entries after the current one go and it is appended.
  void Navigated(const std::string& Address);
  bool CanGoBack() const { return !FEntries.empty() && FIndex > 0; }
  bool CanGoForward() const { return !FEntries.empty() && FIndex < int32_t(FEntries.size()) - 1; }
  // The entry before or after the current one; empty when there is none.
  std::string Previous() const;
  std::string Next() const;
  // The menus: up to MenuLimit non-empty entries before (or after) the current one,
  // nearest first.
  std::vector<std::string> BackMenu() const;
  std::vector<std::string> ForwardMenu() const;

 private:
  std::vector<std::string> FEntries;
  int32_t FIndex = -1;
};

}  // namespace klv::app

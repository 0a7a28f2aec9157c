// The preview page's addresses without any window (see PreviewAddress.h).
#include "app/services/PreviewAddress.h"

#include <algorithm>
#include <optional>

#include "platform/CodePages.h"

namespace klv::app {

namespace {

// Converts between the addresses the preview page uses and the program's own texts and paths, and
// keeps the history of visited addresses. Query values and file paths share the same
// percent-escape helpers but follow different rules: a blank is "+" in a query and "%20" in a
// path. Paths also pass through UTF-8 on the way out and back to Windows-1251 on the way in.
// Decoding failures return the input unchanged rather than an error. The history is a list with a
// current index, which Navigated alone moves and the other methods read.
constexpr char kHex[] = "0123456789ABCDEF";

// Plain ASCII ranges, independent of the locale, so Windows-1251 letters above 127 are never taken
// as alphanumeric and get escaped.
bool IsAlnum(unsigned char C) { return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// C must be unsigned for the shift to give a table index from 0 to 15: byte 0xC0 gives 12 and 0,
// hence "%C0".
void AppendEscaped(std::string& Out, unsigned char C) {
  Out += '%';
  Out += kHex[C >> 4];
  Out += kHex[C & 15];
}

// "%XY" sequences as bytes (and "+" as a blank when asked); false when a "%" lacks its
// two hexadecimal digits.
bool PercentDecode(std::string_view Text, bool PlusIsBlank, std::string& Out) {
  Out.clear();
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '+' && PlusIsBlank) {
      Out += ' ';
    } else if (C == '%') {
      // Both digits must lie inside the text: for "%4" the test is 0 + 2 >= 2, so decoding fails.
      if (I + 2 >= Text.size()) return false;
      const int Hi = HexValue(Text[I + 1]), Lo = HexValue(Text[I + 2]);
      if (Hi < 0 || Lo < 0) return false;
      Out += char(Hi * 16 + Lo);
      // Steps over the digits, so decoded output is never decoded again: "%2541" becomes "%41",
      // not "A".
      I += 2;
    } else {
      Out += C;
    }
  }
  return true;
}

constexpr std::string_view kFileScheme = "file://";

}  // namespace

std::string URLEncodeText(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size() * 3);
  for (const char Ch : Text) {
    const auto C = static_cast<unsigned char>(Ch);
    if (IsAlnum(C))
      Out += Ch;
    else if (C == ' ')
      Out += '+';
    else
      AppendEscaped(Out, C);
  }
  return Out;
}

std::string URLDecodeText(std::string_view Text) {
  std::string Out;
  // On failure Out is only partly filled, so the original text is returned, with its "+" signs
  // untouched too.
  if (!PercentDecode(Text, true, Out)) return std::string(Text);
  return Out;
}

std::vector<std::string> SplitQueryParams(std::string_view Address) {
  std::vector<std::string> Items;
  const size_t Mark = Address.find('?');
  if (Mark == std::string_view::npos || Mark + 1 >= Address.size()) return Items;
  std::string_view Query = Address.substr(Mark + 1);
  // Split first, decode each item after: "%26" is a value's "&", not a separator.
  while (!Query.empty()) {
    const size_t Amp = Query.find('&');
    Items.push_back(URLDecodeText(Query.substr(0, Amp)));
    if (Amp == std::string_view::npos) break;
    // After a final "&" nothing is left and the loop ends without an empty item, while "a&&b"
    // still yields one between its two.
    Query.remove_prefix(Amp + 1);
  }
  return Items;
}

std::string JoinParams(const std::vector<std::string>& Items, std::string_view Separator) {
  std::string Out;
  for (size_t I = 0; I < Items.size(); ++I) {
    if (I > 0) Out += Separator;
    const std::string& Item = Items[I];
    // Only the first "=" divides name from value; later ones are encoded with the value, so
    // "a=b=c" becomes "a=b%3Dc".
    const size_t Eq = Item.find('=');
    if (Eq == std::string::npos)
      Out += Item;
    else
      Out += Item.substr(0, Eq + 1) + URLEncodeText(std::string_view(Item).substr(Eq + 1));
  }
  return Out;
}

std::string AddressWithoutQuery(std::string_view Address) { return std::string(Address.substr(0, Address.find('?'))); }

bool IsLocalPath(std::string_view Address) { return !Address.empty() && Address.front() == '/'; }

std::string PathToFileUrl(std::string_view Path) {
  const size_t Mark = Path.find('?');
  // A file name's escaped bytes go back to its bytes, as for every file call.
  const std::string Utf8 = klv::platform::FileNameFrom1251(Path.substr(0, Mark));
  std::string Out(kFileScheme);
  for (const char Ch : Utf8) {
    const auto C = static_cast<unsigned char>(Ch);
    // "+" is not in this list and becomes "%2B", and a blank becomes "%20", which matches
    // FileUrlToPath decoding with "+" left as a plain character.
    if (IsAlnum(C) || C == '/' || C == '-' || C == '.' || C == '_' || C == '~')
      Out += Ch;
    else
      AppendEscaped(Out, C);
  }
  if (Mark != std::string_view::npos) Out += Path.substr(Mark);
  return Out;
}

std::string FileUrlToPath(std::string_view Url) {
  // The length is checked first because std::equal reads as many characters of Url as the scheme
  // has. Only Url's letters are lowered, so kFileScheme must stay in lower case.
  if (Url.size() < kFileScheme.size() ||
      !std::equal(kFileScheme.begin(), kFileScheme.end(), Url.begin(),
                  [](char A, char B) { return A == (B >= 'A' && B <= 'Z' ? char(B - 'A' + 'a') : B); }))
    return std::string(Url);
  std::string_view Rest = Url.substr(kFileScheme.size());
  // "file://localhost/path" names the same file as "file:///path".
  if (Rest.substr(0, 9) == "localhost") Rest.remove_prefix(9);
  if (Rest.empty() || Rest.front() != '/') return std::string(Url);
  const size_t Mark = Rest.find('?');
  std::string Utf8;
  if (!PercentDecode(Rest.substr(0, Mark), false, Utf8)) return std::string(Url);
  const std::optional<std::string> Path = klv::platform::Utf8ToCp1251(Utf8);
  // "%00" decodes to a NUL, which would cut the path short wherever it is used as a C string.
  if (!Path || Path->find('\0') != std::string::npos) return std::string(Url);
  std::string Out = *Path;
  if (Mark != std::string_view::npos) Out += Rest.substr(Mark);
  return Out;
}

void TPreviewHistory::Navigated(const std::string& Address) {
  // Because known addresses are found here first, no address enters the list twice.
  const auto Found = std::find(FEntries.begin(), FEntries.end(), Address);
  if (Found != FEntries.end()) {
    // Only the index moves, so stepping back to an earlier address keeps the entries after it for
    // going forward.
    FIndex = int32_t(Found - FEntries.begin());
    return;
  }
  // With A, B, C and A current, going to D leaves A, D. An empty history has index -1 and skips
  // this.
  if (FIndex >= 0 && FIndex < int32_t(FEntries.size()) - 1) FEntries.resize(size_t(FIndex) + 1);
  FEntries.push_back(Address);
  FIndex = int32_t(FEntries.size()) - 1;
}

std::string TPreviewHistory::Previous() const { return CanGoBack() ? FEntries[size_t(FIndex) - 1] : std::string(); }

std::string TPreviewHistory::Next() const { return CanGoForward() ? FEntries[size_t(FIndex) + 1] : std::string(); }

std::vector<std::string> TPreviewHistory::BackMenu() const {
  std::vector<std::string> Menu;
  // The limit counts the items put in the menu, so skipped empty entries do not use up places.
  for (int32_t I = FIndex - 1; I >= 0 && int32_t(Menu.size()) < MenuLimit; --I)
    if (!FEntries[size_t(I)].empty()) Menu.push_back(FEntries[size_t(I)]);
  return Menu;
}

std::vector<std::string> TPreviewHistory::ForwardMenu() const {
  std::vector<std::string> Menu;
  // Walks upwards from the current entry, the mirror of BackMenu, so the nearest address comes
  // first here too.
  for (int32_t I = FIndex + 1; I < int32_t(FEntries.size()) && int32_t(Menu.size()) < MenuLimit; ++I)
    if (!FEntries[size_t(I)].empty()) Menu.push_back(FEntries[size_t(I)]);
  return Menu;
}

}  // namespace klv::app

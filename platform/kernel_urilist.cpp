// text/uri-list into local paths (platform/FileDrop.h).
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileDrop.h"

namespace klv::platform {

namespace {

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view S, std::string_view Prefix) {
  if (S.size() < Prefix.size()) return false;
  for (size_t i = 0; i < Prefix.size(); ++i) {
    char C = S[i];
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    if (C != Prefix[i]) return false;
  }
  return true;
}

// The local path of one URI, or "" when it names none.
std::string LocalPathOf(std::string_view Uri) {
  if (!StartsWithNoCase(Uri, "file:")) return {};
  std::string_view Rest = Uri.substr(5);
  if (Rest.substr(0, 2) == "//") {
    Rest.remove_prefix(2);
    const size_t Slash = Rest.find('/');
    if (Slash == std::string_view::npos) return {};
    const std::string_view Host = Rest.substr(0, Slash);
    // Another machine's file cannot be opened here.
    if (!Host.empty() && !StartsWithNoCase(Host, "localhost")) return {};
    if (!Host.empty() && Host.size() != 9) return {};
    Rest.remove_prefix(Slash);
  }
  if (Rest.empty() || Rest[0] != '/') return {};
  // A query or fragment is no part of a file's name.
  if (const size_t End = Rest.find_first_of("?#"); End != std::string_view::npos) Rest = Rest.substr(0, End);
  std::string Path;
  Path.reserve(Rest.size());
  for (size_t i = 0; i < Rest.size(); ++i) {
    if (Rest[i] == '%') {
      if (i + 2 >= Rest.size()) return {};
      const int Hi = HexValue(Rest[i + 1]), Lo = HexValue(Rest[i + 2]);
      if (Hi < 0 || Lo < 0) return {};
      const char C = char(Hi * 16 + Lo);
      if (C == '\0') return {};
      Path += C;
      i += 2;
    } else {
      Path += Rest[i];
    }
  }
  return Path;
}

}  // namespace

std::vector<std::string> ParseUriList(std::string_view UriList) {
  std::vector<std::string> Paths;
  size_t Start = 0;
  while (Start < UriList.size()) {
    size_t End = UriList.find('\n', Start);
    if (End == std::string_view::npos) End = UriList.size();
    std::string_view Line = UriList.substr(Start, End - Start);
    Start = End + 1;
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    // Blanks around a URI are no part of it; a URI holds none of its own.
    while (!Line.empty() && (Line.front() == ' ' || Line.front() == '\t')) Line.remove_prefix(1);
    while (!Line.empty() && (Line.back() == ' ' || Line.back() == '\t')) Line.remove_suffix(1);
    if (Line.empty() || Line[0] == '#') continue;
    if (Line.find('\0') != std::string_view::npos) continue;
    std::string Path = LocalPathOf(Line);
    if (!Path.empty()) Paths.push_back(std::move(Path));
  }
  return Paths;
}

}  // namespace klv::platform

/*
 * Cleans words, recognises links and resolves paths by scanning text, without state kept between
 * calls. ExtractLinkTarget collects a run of link characters and then judges it with IsURL and
 * HasLoneDot. ResolveRelativePath climbs with ParentFolder, one call for each "..", and takes its
 * slash style from PathDelimiterOf. The disk is looked at only when that function is asked for an
 * existing file.
 */
#include "app/uFuncs.h"

#include <filesystem>
#include <system_error>

#include "classlib/SysUtils.h"

namespace {

bool IsLinkChar(char Ch) {
  return Ch == '!' || Ch == '-' || Ch == '.' || Ch == '/' || (Ch >= '0' && Ch <= '9') || Ch == ':' || Ch == '@' ||
         (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || Ch == '\\' || Ch == '_';
}

bool StartsWith(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }
bool EndsWith(std::string_view S, std::string_view Suffix) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return S.size() >= Suffix.size() && S.substr(S.size() - Suffix.size()) == Suffix;
}

// Some "." without a "." on either side is followed by another character.
bool HasLoneDot(std::string_view S) {
  // Writing i + 1 < size avoids an unsigned wrap on empty text and leaves out a final dot: "x.css"
  // passes, "a." and "a..b" do not.
  for (size_t i = 0; i + 1 < S.size(); ++i)
    if (S[i] == '.' && (i == 0 || S[i - 1] != '.') && S[i + 1] != '.') return true;
  return false;
}

char PathDelimiterOf(std::string_view Path) {
  size_t Fwd = 0, Back = 0;
  for (char Ch : Path) {
    if (Ch == '/') ++Fwd;
    if (Ch == '\\') ++Back;
  }
  // The more frequent slash wins and a tie goes to the backslash; 0 means the path has neither.
  if (Fwd > Back) return '/';
  if (Back > 0) return '\\';
  return 0;
}

std::string ParentFolder(std::string_view Path) {
  const char Delim = PathDelimiterOf(Path);
  if (!Delim) return std::string(Path);
  std::string S(Path);
  // The closing slash goes first, or the search below would find it and stay in the same folder:
  // "/srv/site/pages/" becomes "/srv/site/pages", then "/srv/site", and gets its slash back.
  if (!S.empty() && (S.back() == '/' || S.back() == '\\')) S.pop_back();
  const size_t Last = S.find_last_of("/\\");
  S = Last == std::string::npos ? std::string() : S.substr(0, Last);
  if (S.empty() || (S.back() != '/' && S.back() != '\\')) S += Delim;
  return S;
}

}  // namespace

std::string TrimText(std::string_view Text) { return Trim(std::string(Text)); }

std::string ExtractBetweenChars(std::string_view Text, char Open, char Close) {
  std::string Result(Text);
  const size_t O = Text.find(Open);
  const size_t C = Text.find(Close);
  // Both positions are first occurrences in the whole text, so a Close before the Open, as in
  // "a>b<", gives an empty result. If either is missing the whole text is kept, still less a final
  // "/".
  if (O != std::string_view::npos && C != std::string_view::npos)
    Result = C > O ? std::string(Text.substr(O + 1, C - O - 1)) : std::string();
  if (!Result.empty() && Result.back() == '/') Result.pop_back();
  return Result;
}

std::string CleanLookupWord(std::string_view Word) {
  std::string_view W = Word.substr(0, 100);
  if (EndsWith(W, "()")) return std::string(W.substr(0, W.size() - 2));
  if (StartsWith(W, "$")) return std::string(W.substr(1));
  // Has to be tested before the single "-", or "--x" would come out as "-x". One rule at most is
  // applied: "$f()" loses its "()" above and keeps the "$".
  if (StartsWith(W, "--")) return std::string(W.substr(2));
  if (StartsWith(W, "-")) return std::string(W.substr(1));
  if (StartsWith(W, "<")) return ExtractBetweenChars(W, '<', '>');
  if (EndsWith(W, "=")) return std::string(W.substr(0, W.size() - 1));
  return std::string(W);
}

bool IsURL(std::string_view Text) {
  const std::string S = AnsiLowerCase(Trim(std::string(Text)));
  // "https://" marks a secure address just as "http://" marks a plain one.
  static constexpr std::string_view Marks[] = {"www.",     "http://", "https://", "mailto:", "ftp://",
                                               "file:///", "telnet:", "news:",    "wais:",   "gopher://"};
  for (std::string_view M : Marks)
    if (S.find(M) != std::string::npos) return true;
  return false;
}

std::string ExtractLinkTarget(std::string_view Text, bool& IsAddress) {
  IsAddress = false;
  const std::string S = Trim(std::string(Text));
  std::string Result;
  bool Started = false, Inside = false;
  for (size_t i = 0; i < S.size(); ++i) {
    const char Ch = S[i];
    if (IsLinkChar(Ch)) {
      // A backslash that escapes a quote is skipped; taken as a link character it would begin the
      // value, and the quote after it would end the scan.
      if (Ch == '\\' && i + 1 < S.size() && (S[i + 1] == '"' || S[i + 1] == '\'')) continue;
      // A link character before any quote or "=" means there is no value to take, so
      // "href='a.html'" gives an empty result.
      if (!Started) break;
      Inside = true;
      Result += Ch;
    } else {
      if (Ch == '"' || Ch == '\'' || Ch == '=') Started = true;
      // Checked before the quote below sets Inside, so an opening quote starts the value and the
      // next non-link character ends it.
      if (Inside) break;
      if (Ch == '"' || Ch == '\'') Inside = true;
    }
  }
  if (!Result.empty()) {
    IsAddress = IsURL(Result);
    if (Result.find('.') == std::string::npos || !HasLoneDot(Result) ||
        StartsWith(AnsiLowerCase(Result), "javascript:"))
      Result.clear();
  }
  return Result;
}

std::string ResolveRelativePath(std::string_view BasePath, std::string_view Reference, bool MustExist) {
  // A colon marks an address or a drive path, which is returned as it stands.
  if (Reference.find(':') != std::string_view::npos) return std::string(Reference);
  const size_t LastDelim = BasePath.find_last_of("/\\");
  std::string Folder = LastDelim == std::string_view::npos ? std::string() : std::string(BasePath.substr(0, LastDelim + 1));
  std::string Ref(Reference);
  for (size_t p = Ref.find(".."); p != std::string::npos; p = Ref.find("..")) {
    // Takes the ".." and the slash after it. With base "C:\site\pages\a.html", "../img/x.png"
    // leaves "img/x.png" and the folder "C:\site\", which join as "C:\site\img\x.png".
    Ref.erase(p, 3);
    Folder = ParentFolder(Folder);
  }
  // Folder already ends in a slash. So "/css/s.css" lands below the base document's folder, not at
  // a root.
  if (!Ref.empty() && (Ref[0] == '/' || Ref[0] == '\\')) Ref.erase(0, 1);
  if (const char Delim = PathDelimiterOf(Folder)) Ref = ReplaceSlashes(Ref, Delim);
  std::string Result = Folder + Ref;
  if (MustExist) {
    std::error_code Ec;
    // The error_code overload reports a failed lookup as false instead of throwing; a directory is
    // refused too.
    if (!std::filesystem::is_regular_file(Result, Ec)) Result.clear();
  }
  return Result;
}

bool IsEditableExt(std::string_view Ext) {
  std::string E = AnsiLowerCase(Trim(std::string(Ext)));
  if (!E.empty() && E[0] == '.') E.erase(0, 1);
  if (E.empty()) return false;
  static constexpr std::string_view Editable[] = {
      "html", "htm", "shtml", "shtm", "php",  "phtml", "phtm", "php2", "php3", "php4", "php5",
      "inc",  "pl",  "pm",    "cgi",  "java", "jav",   "class", "xml", "xsd",  "xsl",  "xslt",
      "dtd",  "js",  "vbs",   "wrl",  "wrml", "vrl",   "vrml", "x3d",  "css",  "txt"};
  for (std::string_view X : Editable)
    if (E == X) return true;
  return false;
}

std::string ReplaceSlashes(std::string_view Text, char Slash) {
  std::string S(Text);
  for (char& Ch : S)
    if (Ch == '/' || Ch == '\\') Ch = Slash;
  return S;
}

std::string TextToOneLine(std::string_view Text) {
  if (Text.empty()) return {};
  std::string Result;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find_first_of("\r\n", Start);
    const std::string_view Line = Text.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
    Result += Trim(std::string(Line));
    Result += ' ';
    if (End == std::string_view::npos) break;
    // A CR LF pair counts as one break, a lone CR or LF as one each; otherwise every Windows line
    // end would add an extra blank.
    Start = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
    if (Start == Text.size()) break;  // a final break starts no further line
  }
  return Trim(Result);
}

/*
 * Answers questions about words, links, paths and files, keeping no state between calls. The text
 * helpers work on single bytes and build on one another, as when ResolveRelativePath climbs with
 * ParentFolder. The disk helpers first turn a Windows-1251 path into its native name through
 * Native and then ask the file system; a path that cannot be converted gets the same answer as a
 * missing one. WalkFiles takes a native folder, prepares the root and the mask, and leaves the
 * recursion to TWalk, while ListFiles is a collector on top of it.
 */
#include "appbase/uFuncs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/win32_kernel.h"

namespace {

// Only ASCII letters count, and "?", "=", "&" and "#" are left out, so ExtractLinkTarget ends
// "page.php?id=1" at "page.php". OpenableAddressAt adds the characters it needs itself.
bool IsLinkChar(char Ch) {
  return Ch == '!' || Ch == '-' || Ch == '.' || Ch == '/' || (Ch >= '0' && Ch <= '9') || Ch == ':' || Ch == '@' ||
         (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || Ch == '\\' || Ch == '_';
}

bool StartsWith(std::string_view S, std::string_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }
bool EndsWith(std::string_view S, std::string_view Suffix) {
  return S.size() >= Suffix.size() && S.substr(S.size() - Suffix.size()) == Suffix;
}

}  // namespace

// Some "." without a "." on either side is followed by another character.
bool HasLoneDot(std::string_view S) {
  // The last character is not tested, as nothing follows it: "a." and ".." give false, "../a.html"
  // gives true through the dot before "html".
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
  if (Fwd > Back) return '/';
  if (Back > 0) return '\\';
  return 0;
}

std::string ParentFolder(std::string_view Path) {
  const char Delim = PathDelimiterOf(Path);
  if (!Delim) return std::string(Path);
  std::string S(Path);
  // One closing delimiter goes first, so a folder counts as the last component: "/a/b/" becomes
  // "/a/b", then "/a", then "/a/". The root has nothing above it and comes back as "/".
  if (!S.empty() && (S.back() == '/' || S.back() == '\\')) S.pop_back();
  const size_t Last = S.find_last_of("/\\");
  S = Last == std::string::npos ? std::string() : S.substr(0, Last);
  if (S.empty() || (S.back() != '/' && S.back() != '\\')) S += Delim;
  return S;
}

std::string TrimText(std::string_view Text) { return Trim(std::string(Text)); }

std::string ExtractBetweenChars(std::string_view Text, char Open, char Close) {
  std::string Result(Text);
  // The first Open and the first Close count: "<br/>" gives "br/" and then "br". A Close ahead of
  // the Open gives an empty text; if either is absent the whole text is kept, less a final "/".
  const size_t O = Text.find(Open);
  const size_t C = Text.find(Close);
  if (O != std::string_view::npos && C != std::string_view::npos)
    Result = C > O ? std::string(Text.substr(O + 1, C - O - 1)) : std::string();
  if (!Result.empty() && Result.back() == '/') Result.pop_back();
  return Result;
}

std::string CleanLookupWord(std::string_view Word) {
  std::string_view W = Word.substr(0, 100);
  if (EndsWith(W, "()")) return std::string(W.substr(0, W.size() - 2));
  if (StartsWith(W, "$")) return std::string(W.substr(1));
  // Must be tested before the single "-", which would otherwise match first and leave one dash of
  // "--x" behind.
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
  // Started means a "=" or quote has been met, Inside that the value has begun. For ="img/a.gif"
  // alt, the "=" and the quote set both, the link characters are gathered, and the second quote
  // ends the loop with img/a.gif. A link character before any "=" or quote ends the search with
  // nothing, so the text has to begin at the "=" or the quote, not at the attribute's name.
  bool Started = false, Inside = false;
  for (size_t i = 0; i < S.size(); ++i) {
    const char Ch = S[i];
    if (IsLinkChar(Ch)) {
      // A backslash that escapes a quote is skipped, so \"a.html\" inside a script string reads
      // like "a.html".
      if (Ch == '\\' && i + 1 < S.size() && (S[i + 1] == '"' || S[i + 1] == '\'')) continue;
      if (!Started) break;
      Inside = true;
      Result += Ch;
    } else {
      if (Ch == '"' || Ch == '\'' || Ch == '=') Started = true;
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
  // A ":" marks a full address or a drive path; it is returned before any check on the disk, even
  // with MustExist.
  if (Reference.find(':') != std::string_view::npos) return std::string(Reference);
  const size_t LastDelim = BasePath.find_last_of("/\\");
  std::string Folder =
      LastDelim == std::string_view::npos ? std::string() : std::string(BasePath.substr(0, LastDelim + 1));
  std::string Ref(Reference);
  for (size_t p = Ref.find(".."); p != std::string::npos; p = Ref.find("..")) {
    // Three characters are the ".." and its delimiter; erase stops at the end when no delimiter
    // follows. From "/site/a/b.html", "../img/x.gif" becomes "img/x.gif" while Folder goes from
    // "/site/a/" to "/site/", giving "/site/img/x.gif".
    Ref.erase(p, 3);
    Folder = ParentFolder(Folder);
  }
  // A Folder that is not empty already ends in a delimiter, so one at the front of Ref would
  // double it.
  if (!Ref.empty() && (Ref[0] == '/' || Ref[0] == '\\')) Ref.erase(0, 1);
  if (const char Delim = PathDelimiterOf(Folder)) Ref = ReplaceSlashes(Ref, Delim);
  std::string Result = Folder + Ref;
  // The path is Windows-1251; the file system names the file in its own encoding.
  if (MustExist && !FileExists(Result)) Result.clear();
  return Result;
}

bool IsEditableExt(std::string_view Ext) {
  std::string E = AnsiLowerCase(Trim(std::string(Ext)));
  if (!E.empty() && E[0] == '.') E.erase(0, 1);
  if (E.empty()) return false;
  static constexpr std::string_view Editable[] = {"html", "htm",   "shtml", "shtm", "php",  "phtml", "phtm", "php2",
                                                  "php3", "php4",  "php5",  "inc",  "pl",   "pm",    "cgi",  "java",
                                                  "jav",  "class", "xml",   "xsd",  "xsl",  "xslt",  "dtd",  "js",
                                                  "vbs",  "wrl",   "wrml",  "vrl",  "vrml", "x3d",   "css",  "txt"};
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
    const std::string_view Line =
        Text.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
    Result += Trim(std::string(Line));
    Result += ' ';
    if (End == std::string_view::npos) break;
    // "\r\n" is stepped over as one break, a lone "\r" or "\n" as one too. An empty line still
    // adds its blank, so "a\n\nb" gives two blanks between the letters.
    Start = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
    if (Start == Text.size()) break;  // a final break starts no further line
  }
  return Trim(Result);
}

namespace {

// The extension as the tables hold it: trimmed, lower case, without its leading ".".
std::string TableExt(std::string_view Ext) {
  std::string E = AnsiLowerCase(Trim(std::string(Ext)));
  if (!E.empty() && E[0] == '.') E.erase(0, 1);
  return E;
}

// The entries of Table must be lower case and without the dot, because Ext is brought to that form
// before the comparison and the entries are not.
template <size_t N>
bool InTable(std::string_view Ext, const std::string_view (&Table)[N]) {
  const std::string E = TableExt(Ext);
  if (E.empty()) return false;
  return std::find(std::begin(Table), std::end(Table), E) != std::end(Table);
}

// The native name of a Windows-1251 path; nullopt when it cannot be one.
std::optional<std::string> Native(std::string_view Path) {
  if (Path.empty()) return std::nullopt;
  return klv::platform::NativePath(std::string(Path));
}

// The drive kind of the folder that holds Path (the path itself when it is a folder).
UINT DriveKindOf(std::string_view Path) {
  auto N = Native(Path);
  if (!N) return DRIVE_NO_ROOT_DIR;
  struct stat St {};
  std::string Folder = *N;
  // A path that is missing or is no folder is judged by the folder above it, so a file not yet
  // created has an answer. "/x.txt" needs its own case, since cutting at the slash would leave an
  // empty name.
  if (stat(Folder.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) {
    const size_t Slash = Folder.find_last_of('/');
    Folder = Slash == std::string::npos ? std::string(".") : Slash == 0 ? std::string("/") : Folder.substr(0, Slash);
  }
  auto Name = klv::platform::PathFromNative(Folder);
  return Name ? GetDriveType(Name->c_str()) : DRIVE_NO_ROOT_DIR;
}

// Whether Name matches Mask: "*" any run, "?" any one character; case is ignored (the
// Windows-1251 letters too), as file masks ignore it: "*.php" takes "INDEX.PHP".
bool MatchesMask(std::string_view Name, std::string_view Mask) {
  size_t N = 0, M = 0, StarM = std::string_view::npos, StarN = 0;
  while (N < Name.size()) {
    if (M < Mask.size() && (Mask[M] == '?' || AnsiUpperChar(Mask[M]) == AnsiUpperChar(Name[N]))) {
      ++N;
      ++M;
    } else if (M < Mask.size() && Mask[M] == '*') {
      StarM = M++;
      StarN = N;
    } else if (StarM != std::string_view::npos) {
      // After a mismatch the last "*" takes one more character and matching restarts behind it.
      // For "a.b.php" against "*.php" the first dot matches, "b" fails against "p", and the star
      // grows until it covers "a.b". Earlier stars never need another try, so no recursion is
      // needed.
      M = StarM + 1;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (M < Mask.size() && Mask[M] == '*') ++M;
  // The name is used up here; whatever is left of the mask besides stars would need more
  // characters.
  return M == Mask.size();
}

}  // namespace

std::string InsertBeforeFirstDot(std::string_view Name, std::string_view Text) {
  std::string S(Name);
  // Name should be a bare file name, as a dot in a folder's name would be taken first. A leading
  // dot counts: ".htaccess" with "~" gives "~.htaccess".
  const size_t Dot = S.find('.');
  S.insert(Dot == std::string::npos ? S.size() : Dot, Text);
  return S;
}

std::string RemoveBeforeFirstDot(std::string_view Path, std::string_view Text) {
  std::string S(Path);
  if (Text.empty() || Text.find('.') != std::string_view::npos || S.find(Text) == std::string::npos) return S;
  // The dot is looked for in the file name only, so a folder such as "a.b" does not mislead it.
  const size_t NameAt = S.find_last_of("/\\") == std::string::npos ? 0 : S.find_last_of("/\\") + 1;
  const size_t Dot = S.find('.', NameAt);
  if (Dot != std::string::npos) {
    // The characters before the dot go only if they equal Text and lie wholly in the file name:
    // "/a.b/jquery~.min.js" with "~" loses its "~", "/old~/x.php" stays as it is.
    if (Dot - NameAt >= Text.size() && S.compare(Dot - Text.size(), Text.size(), Text) == 0)
      S.erase(Dot - Text.size(), Text.size());
  } else if (S.size() - NameAt >= Text.size() && EndsWith(S, Text)) {
    S.erase(S.size() - Text.size());
  }
  return S;
}

bool IsArchiveExt(std::string_view Ext) {
  static constexpr std::string_view Archives[] = {"zip", "rar", "exe"};
  return InTable(Ext, Archives);
}

bool IsImageExt(std::string_view Ext) {
  static constexpr std::string_view Images[] = {"bmp", "tif", "gif",  "jpg",  "jpeg", "jpe",
                                                "ico", "png", "tiff", "wbmp", "wbm",  "pct"};
  return InTable(Ext, Images);
}

size_t CountChar(char Ch, std::string_view Text) { return size_t(std::count(Text.begin(), Text.end(), Ch)); }

bool IsFixedDrive(std::string_view Path) { return DriveKindOf(Path) == DRIVE_FIXED; }
bool IsCDROMDrive(std::string_view Path) { return DriveKindOf(Path) == DRIVE_CDROM; }
bool IsOnFixedDrive(std::string_view Path) { return !Path.empty() && IsFixedDrive(Path); }

bool FileIsWriteProtected(std::string_view Path) {
  auto N = Native(Path);
  struct stat St {};
  // What cannot be looked at, or is a folder, counts as not protected, so a name without a file
  // yet is not treated as read-only.
  if (!N || stat(N->c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return false;
  // A file nobody may write is read-only even for root, who may write anything: saving it
  // is refused as well, so it opens read-only.
  if ((St.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(N->c_str(), W_OK) != 0) return true;
  struct statvfs Vfs {};
  if (statvfs(N->c_str(), &Vfs) == 0 && (Vfs.f_flag & ST_RDONLY)) return true;
  return IsCDROMDrive(Path);
}

bool FileIdentity(std::string_view Path, TFileIdentity& Id) {
  auto N = Native(Path);
  struct stat St {};
  // stat follows links, so a link has the identity of its target. Id is left untouched on failure.
  if (!N || stat(N->c_str(), &St) != 0) return false;
  Id = TFileIdentity{uint64_t(St.st_dev), uint64_t(St.st_ino)};
  return true;
}

bool SameFile(std::string_view A, std::string_view B) {
  TFileIdentity IA, IB;
  // Both lookups must succeed before the comparison, since two untouched identities are all zeros
  // and would compare equal.
  return FileIdentity(A, IA) && FileIdentity(B, IB) && IA == IB;
}

namespace {

// The state of one walk, shared by the nested Folder calls. Mask, Visit and Stop only refer to
// objects held elsewhere, so a TWalk must not outlive the WalkFiles call that makes it.
struct TWalk {
  std::string_view Mask;
  bool Subfolders;
  const std::function<bool(const TWalkedFile&)>& Visit;
  const std::function<bool()>& Stop;
  // Every folder walked, by device and inode: a link to one of them (a loop, or a second
  // way to the same folder) is not walked again.
  std::vector<std::pair<dev_t, ino_t>> Seen;

  // Asks and records in one step: the first call for a folder returns false, later ones true. Call
  // it only for a folder about to be walked.
  bool SeenBefore(const struct stat& St) {
    const std::pair<dev_t, ino_t> Id{St.st_dev, St.st_ino};
    if (std::find(Seen.begin(), Seen.end(), Id) != Seen.end()) return true;
    Seen.push_back(Id);
    return false;
  }

  // False when the walk was stopped.
  bool Folder(const std::string& Native, const std::string& Relative, bool Exact) {
    // The entries' types come with their names: only folders (for their identity) and
    // links or entries of an unknown type are looked at, a regular file never (a tree of
    // tens of thousands of files paid a status call for each). The folder's own handle
    // names them, so no whole path is looked up again; it is closed before the subfolders
    // are walked, so a deep tree holds no handle per level.
    struct TEntry {
      std::string Name;
      bool IsFolder = false;
      // Filled only for entries that were looked at, which takes in every folder; SeenBefore
      // relies on it.
      struct stat St {};
      bool operator<(const TEntry& O) const { return Name < O.Name; }
    };
    std::vector<TEntry> Entries;
    {
      // An empty Native stands for the root, so that adding "/" and a name below gives "/etc" and
      // not "//etc".
      DIR* D = ::opendir(Native.empty() ? "/" : Native.c_str());
      // A folder that cannot be opened is passed over and the walk goes on; false is kept for a
      // stop.
      if (!D) return true;
      TScopeExit CloseDir([D] { ::closedir(D); });
      while (const dirent* E = ::readdir(D)) {
        const std::string_view Name = E->d_name;
        if (Name == "." || Name == "..") continue;
        TEntry Entry;
        Entry.Name = Name;
        if (E->d_type == DT_DIR || E->d_type == DT_LNK || E->d_type == DT_UNKNOWN) {
          // With flags 0 a link is followed, so a link to a folder is entered as a folder.
          if (::fstatat(::dirfd(D), E->d_name, &Entry.St, 0) != 0) continue;  // a dangling link, or gone meanwhile
          Entry.IsFolder = S_ISDIR(Entry.St.st_mode);
        }
        Entries.push_back(std::move(Entry));
      }
    }
    std::sort(Entries.begin(), Entries.end());
    // One object is refilled for each entry, so Visit has to copy what it wants to keep.
    TWalkedFile F;
    F.Exact = Exact;
    for (const TEntry& E : Entries) {
      // Stop may be an empty function, and calling that would throw.
      if (Stop && Stop()) return false;
      F.Native.assign(Native).append(1, '/').append(E.Name);
      const std::string Shown = klv::platform::FileNameTo1251(E.Name);
      F.Relative.assign(Relative).append(Shown);
      if (E.IsFolder) {
        // Subfolders is tested first, so nothing is recorded when subfolders are not walked. A
        // false from below is passed up and ends the walk at every level.
        if (Subfolders && !SeenBefore(E.St) && !Folder(F.Native, F.Relative + "/", F.Exact)) return false;
      } else if (MatchesMask(Shown, Mask)) {
        if (!Visit(F)) return false;
      }
    }
    return true;
  }
};

}  // namespace

bool WalkFiles(const std::string& NativeFolder, std::string_view Mask, bool Subfolders,
               const std::function<bool(const TWalkedFile&)>& Visit, const std::function<bool()>& Stop) {
  std::string Root = NativeFolder;
  while (Root.size() > 1 && Root.back() == '/') Root.pop_back();
  const std::string M = Mask.find('.') == std::string_view::npos ? std::string("*") : std::string(Mask);
  // Under MatchesMask "*.*" would demand a dot, so it is turned into "*" to take names like
  // "Makefile" too. M is a separate variable because W keeps only a view of it.
  TWalk W{M == "*.*" ? std::string_view("*") : std::string_view(M), Subfolders, Visit, Stop, {}};
  struct stat St {};
  // A missing folder is an empty walk, not a stopped one, hence true.
  if (::stat(Root.c_str(), &St) != 0 || !S_ISDIR(St.st_mode)) return true;
  // The root is recorded before the walk, so a link inside the tree that leads back to it is not
  // entered.
  W.SeenBefore(St);
  return W.Folder(Root == "/" ? std::string() : Root, "", true);
}

void ListFiles(std::string_view Folder, std::vector<std::string>& Files, std::string_view Mask, bool Subfolders,
               const std::function<bool()>& Stop) {
  std::string F(Folder);
  if (F.empty() || (F.back() != '/' && F.back() != '\\')) F += '/';
  auto N = Native(F);
  if (!N) return;
  // The walk's result is dropped: after a stop, Files keeps what was found so far.
  WalkFiles(
      *N, Mask, Subfolders,
      [&](const TWalkedFile& W) {
        if (W.Exact) Files.push_back(F + W.Relative);
        return true;
      },
      Stop);
}

std::string ShortenPathOnce(std::string_view Path) {
  const char D = PathDelimiterOf(Path) ? PathDelimiterOf(Path) : '/';
  const std::string Mark = std::string(1, D) + "..." + D;
  std::string S(Path);
  // Four characters are one delimiter and the dots, so the other delimiter stays: "/a/b/.../f.txt"
  // becomes "/a/b/f.txt" and then, below, "/a/.../f.txt". Repeated calls end at "/f.txt", which
  // comes back unchanged.
  if (const size_t At = S.find(Mark); At != std::string::npos) S.erase(At, 4);
  if (CountChar(D, S) <= 1) return S;
  const size_t Last = S.rfind(D);
  const std::string File = S.substr(Last + 1);
  // At least two delimiters are left here, so Last is 1 or more and an earlier one is found.
  const size_t Before = S.rfind(D, Last - 1);
  return S.substr(0, Before) + Mark + File;
}

bool IsOpenableAddress(std::string_view Address) {
  const std::string A = AnsiLowerCase(std::string(Address));
  for (std::string_view Scheme : {"http://", "https://", "ftp://", "mailto:"})
    if (StartsWith(A, Scheme) && A.size() > Scheme.size()) return true;
  return false;
}

std::string OpenableAddressAt(std::string_view Line, int Col) {
  // An address runs over the link characters and the few others addresses hold.
  auto InAddress = [](char Ch) {
    return IsLinkChar(Ch) || Ch == '?' || Ch == '&' || Ch == '=' || Ch == '%' || Ch == '#' || Ch == '+' || Ch == '~' ||
           Ch == ',' || Ch == ';';
  };
  // Col is checked before it is used as an index; a column past the end or on a character no
  // address holds gives nothing.
  if (Col < 1 || size_t(Col) > Line.size() || !InAddress(Line[size_t(Col) - 1])) return {};
  size_t B = size_t(Col) - 1, E = B;
  while (B > 0 && InAddress(Line[B - 1])) --B;
  while (E < Line.size() && InAddress(Line[E])) ++E;
  std::string_view Run = Line.substr(B, E - B);
  // The address begins at its scheme; what precedes it ("href=") is not part of it.
  const std::string Lower = AnsiLowerCase(std::string(Run));
  size_t At = std::string::npos;
  for (std::string_view Scheme : {"http://", "https://", "ftp://", "mailto:"}) {
    const size_t P = Lower.find(Scheme);
    // npos is the largest value, so the first hit is taken and then only an earlier one: a second
    // address inside a query does not win.
    if (P != std::string::npos && P < At) At = P;
  }
  if (At == std::string::npos || B + At > size_t(Col) - 1) return {};
  std::string Address(Run.substr(At));
  // Punctuation that ends a sentence ends the address.
  while (!Address.empty() && (Address.back() == '.' || Address.back() == ',' || Address.back() == ';'))
    Address.pop_back();
  return IsOpenableAddress(Address) ? Address : std::string();
}

// The desktop's association files as text, without touching the disk: key files
// (mimeapps.list, desktop entries), the MIME database's glob list (globs2) and the MIME
// package a new file type is declared with. The file-system side is uFilesAssociate.
//
// Texts here are UTF-8, as the files are on disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klv::app {

// A key file: "[Group]" lines, "Key=Value" lines under them, "#" comments and blank lines.
// Every line is kept as it came, with its own line ending, so a file changed in one value
// is written back with every other byte as it was; a file not changed at all is written
// back byte for byte, damaged or not.
class TKeyFile {
 public:
  explicit TKeyFile(std::string_view Text = {});

  // The whole text as it now stands.
  std::string Text() const;

  // The first line (from 1) that the desktop's own reader refuses, and why; 0 when the
  // file reads cleanly. A damaged file is reported, never changed (see Set and Remove's
  // callers): the desktop ignores such a file whole, so writing into it would do nothing
  // and could bury what the user has to mend.
  int DamagedLine() const { return FDamagedLine; }
  const std::string& DamageReason() const { return FDamageReason; }

  bool HasGroup(std::string_view Group) const;
  // The raw value (escapes left as they are) of the key's last line in the group (or in the
  // last of several groups of that name, as the desktop merges them); false when missing.
  bool Get(std::string_view Group, std::string_view Key, std::string& Value) const;
  // Replaces the value of the key's last line, keeping the line's ending; a missing key is
  // added after the group's last key, a missing group at the end of the file.
  void Set(std::string_view Group, std::string_view Key, std::string_view Value);
  // Deletes every line of the key in the group; false when there was none.
  bool Remove(std::string_view Group, std::string_view Key);
  // Deletes the group when it holds no key and nothing but blank lines (a group someone
  // wrote comments into stays); false when it stays or there was none.
  bool RemoveGroupIfEmpty(std::string_view Group);

 private:
  enum TKind { lkOther, lkGroup, lkKey };
  struct TLine {
    std::string Raw;  // the line with its ending
    TKind Kind = lkOther;
    std::string Group;  // the group it belongs to (lkGroup: its own name)
    std::string Key;    // lkKey: the key
    std::string Value;  // lkKey: the raw value
  };
  int FindKey(std::string_view Group, std::string_view Key) const;
  void Insert(size_t At, TLine Line);

  std::vector<TLine> FLines;
  int FDamagedLine = 0;
  std::string FDamageReason;
};

// A list value ("a.desktop;b.desktop;"): its items (escapes kept as they stand, blanks
// too, as the desktop reads them) without the empty ones, and back.
std::vector<std::string> SplitListValue(std::string_view Value);
std::string JoinListValue(const std::vector<std::string>& Items);

// A string value's escapes (\s \n \t \r \\) made and read.
std::string EscapeValue(std::string_view Text);
std::string UnescapeValue(std::string_view Value);

// One argument of a desktop entry's Exec line: quoted, with the characters that quoting
// does not protect escaped ("%" doubled), ready to be escaped as a value.
std::string QuoteExecArgument(std::string_view Argument);

// One line of a globs2 file: "weight:type:pattern[:flags]".
struct TMimeGlob {
  int Weight = 50;
  std::string MimeType;
  std::string Pattern;
  bool CaseSensitive = false;
};
// The usable lines of one globs2 file, in file order; comments and malformed lines are
// skipped. A "__NOGLOBS__" line is kept (its pattern says so): it drops the type's globs
// of the files read before it.
std::vector<TMimeGlob> ParseGlobs2(std::string_view Text);
// The type of files with the extension (without the dot) from the globs of several files,
// the least important first: the simple "*.ext" globs that match, the highest weight
// winning and, among equal weights, a "text/" type before the others; "" when none.
std::string MimeTypeForExtension(const std::vector<std::vector<TMimeGlob>>& Files, std::string_view Ext);

// The shared-mime-info package declaring MimeType for "*.Ext" with Comment (all UTF-8).
std::string MimePackageXml(std::string_view MimeType, std::string_view Comment, std::string_view Ext);

}  // namespace klv::app

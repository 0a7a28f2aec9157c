// The registry's storage: the in-memory tree of one root key, the text file it is kept
// in, and the journal of this process's changes that a write merges into the file.
//
// File format (UTF-8 text, one file per root key):
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Kelvora]
//   @="default value"
//   "Name"="text"
//   "Count"=dword:0000002a
//   "Data"=hex:00,01,ff
//   "Other"=hex(7):61,00,00
//
//   ; end of registry file
//
// Every key has a section (empty keys too), written depth first in the order the keys
// were created; values follow in the order they were created. "text" is used for REG_SZ
// data that ends in its one NUL; every other value is written as hex (hex: for
// REG_BINARY, hex(type): otherwise) and a REG_DWORD of 4 bytes as dword:. Names and
// texts are the Windows-1251 bytes written as UTF-8; inside quotes \\ \" and \xHH (a raw
// byte) are escapes, and control bytes (including the undefined 0x98) are always
// written as \xHH. In key names %HH is the escape (for control bytes, '%', '\' and a
// trailing blank). So any byte string round-trips exactly. The closing comment line must
// be present: a file without it was cut short and counts as damaged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klv::platform::registry {

struct RegValue {
  std::string Name;  // Windows-1251; "" is the key's default value
  uint32_t Type = 0;
  std::string Data;  // the bytes exactly as stored
  bool operator==(const RegValue&) const = default;
};

struct RegKey {
  std::string Name;  // Windows-1251, as first created (lookups ignore case)
  std::vector<RegValue> Values;
  std::vector<RegKey> SubKeys;

  RegKey* FindSubKey(std::string_view Name);
  const RegKey* FindSubKey(std::string_view Name) const;
  RegValue* FindValue(std::string_view Name);
  const RegValue* FindValue(std::string_view Name) const;
  RegKey& SubKey(std::string_view Name);  // finds or appends
  bool operator==(const RegKey&) const = default;
};

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxDepth = 512;

// One change this process made since its last write.
struct RegOp {
  enum Kind { SetValue, DeleteValue, CreateKey, DeleteKey } What;
  std::vector<std::string> Path;  // below the root
  RegValue Value;                 // SetValue: all of it; DeleteValue: its name
};

// Applies a change to a tree (deleting a key removes everything below it; setting a value
// creates the keys on its path).
void Apply(RegKey& Root, const RegOp& Op);

// Parses a file's text for the root named RootName. On failure returns false with a
// message naming the line; Out is then unspecified.
bool ParseRegistryText(std::string_view Text, const std::string& RootName, RegKey& Out,
                       std::string& Error);
// The file text for a tree (Root.Name is the root's name).
std::string WriteRegistryText(const RegKey& Root);

// ---------------------------------------------------------------------------
// The file of one root key in a folder.

struct LoadResult {
  RegKey Tree;
  std::string Problem;  // "" when the file was fine or absent
};

// Reads <Directory>/<RootName>.reg under the file lock. A damaged or unreadable file is
// renamed to <RootName>.reg.damaged (or .damaged.N when that exists) and reported in
// Problem; the tree is then empty.
LoadResult LoadRootFile(const std::string& Directory, const std::string& RootName);

// Under the exclusive file lock: re-reads the file, applies Journal, writes the result
// through a temporary file (fsync, rename, fsync of the folder) and returns the merged
// tree in Merged. Returns false (Error set, file untouched) when the folder or file
// cannot be written. A damaged file found here is set aside as in LoadRootFile and
// reported in Problem.
bool MergeIntoRootFile(const std::string& Directory, const std::string& RootName,
                       const std::vector<RegOp>& Journal, RegKey& Merged, std::string& Problem,
                       std::string& Error);

}  // namespace klv::platform::registry

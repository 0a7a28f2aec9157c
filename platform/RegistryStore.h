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

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Where each of a list's entries is, by name without regard to case. Small lists are
// searched in place; from kIndexFrom entries on, an open-addressing table of positions
// makes a lookup cost the same for ten entries or a million.
class NameIndex {
 public:
  static constexpr size_t kIndexFrom = 16;

  // The position in Items of the entry named Name, or -1.
  template <class T>
  ptrdiff_t Find(const std::vector<T>& Items, std::string_view Name) const {
    if (Slots.empty()) {
      for (size_t I = 0; I < Items.size(); ++I)
        if (SameName(Items[I].Name, Name)) return static_cast<ptrdiff_t>(I);
      return -1;
    }
    const size_t Mask = Slots.size() - 1;
    for (size_t S = Hash(Name) & Mask;; S = (S + 1) & Mask) {
      if (Slots[S] == 0) return -1;
      const size_t I = Slots[S] - 1;
      if (SameName(Items[I].Name, Name)) return static_cast<ptrdiff_t>(I);
    }
  }
  // Items gained its last entry (a name not in it before).
  template <class T>
  void Appended(const std::vector<T>& Items) {
    if (Items.size() < kIndexFrom) return;
    if (Slots.empty() || Items.size() * 2 > Slots.size()) return Rebuild(Items);
    Insert(Items.back().Name, Items.size() - 1);
  }
  // Items changed otherwise (entries removed).
  template <class T>
  void Rebuild(const std::vector<T>& Items) {
    Slots.clear();
    if (Items.size() < kIndexFrom) return;
    size_t Size = 64;
    while (Size < Items.size() * 4) Size *= 2;
    Slots.assign(Size, 0);
    for (size_t I = 0; I < Items.size(); ++I) Insert(Items[I].Name, I);
  }

 private:
  static bool SameName(std::string_view A, std::string_view B);
  static size_t Hash(std::string_view Name);
  void Insert(std::string_view Name, size_t Position);

  std::vector<uint32_t> Slots;  // position + 1; 0 is an empty slot
};

// A key: its values and sub-keys in the order they were created, found by name without
// regard to case. Entries are added and removed only through the members below, which
// keep the name indexes right; a found entry's name is never changed.
class RegKey {
 public:
  std::string Name;  // Windows-1251, as first created (lookups ignore case)

  RegKey() = default;
  explicit RegKey(std::string KeyName) : Name(std::move(KeyName)) {}

  const std::vector<RegValue>& Values() const { return FValues; }
  const std::vector<RegKey>& SubKeys() const { return FSubKeys; }

  RegKey* FindSubKey(std::string_view Name);
  const RegKey* FindSubKey(std::string_view Name) const;
  RegValue* FindValue(std::string_view Name);
  const RegValue* FindValue(std::string_view Name) const;
  RegKey& SubKey(std::string_view Name);  // finds or appends
  // Sets a value's type and data, appending it when the key has no value of that name.
  void SetValue(RegValue Value);
  bool DeleteValue(std::string_view Name);
  bool DeleteSubKey(std::string_view Name);
  void Clear();  // all values and sub-keys

  bool operator==(const RegKey& Other) const {
    return Name == Other.Name && FValues == Other.FValues && FSubKeys == Other.FSubKeys;
  }

 private:
  std::vector<RegValue> FValues;
  std::vector<RegKey> FSubKeys;
  NameIndex FValueIndex, FSubKeyIndex;
};

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxDepth = 512;
// The longest key path below a root (names and the '\\' between them, in bytes) that the
// registry calls create or open. The file names every key with its full path, so this
// bounds what one key can add to the file whatever the depth.
constexpr size_t kMaxPathLength = 2048;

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
bool ParseRegistryText(std::string_view Text, const std::string& RootName, RegKey& Out, std::string& Error);
// The file text for a tree (Root.Name is the root's name).
std::string WriteRegistryText(const RegKey& Root);

// ---------------------------------------------------------------------------
// The file of one root key in a folder.

// What a tree in memory was read from or last written as: the file text's size and a hash
// of it. A writer whose file still holds that text need not parse it again.
struct FileStamp {
  bool Known = false;
  size_t Size = 0;
  size_t Hash = 0;
  static FileStamp Of(std::string_view Text);
  bool operator==(const FileStamp&) const = default;
};

// Why a write failed: the file, the errno, and a sentence naming both.
struct WriteFailure {
  std::string File;
  int Errno = 0;
  std::string Text;
};

struct LoadResult {
  RegKey Tree;
  FileStamp Stamp;      // Known when the tree is the file's text
  std::string Problem;  // "" when the file was fine or absent
};

// Reads <Directory>/<RootName>.reg under the file lock. A damaged or unreadable file is
// renamed to <RootName>.reg.damaged (or .damaged.N when that exists) and reported in
// Problem; the tree is then empty.
LoadResult LoadRootFile(const std::string& Directory, const std::string& RootName);

// Under the exclusive file lock: brings Tree up to date with the file and Journal (when
// the file still holds the text Stamp describes, Tree is taken to be that text with the
// journal applied already; otherwise the file is read again and the journal applied to
// it), then writes Tree through a temporary file (fsync, rename, fsync of the
// folder) and stamps it. Returns false (Failure names the file and the cause, the file is
// untouched) when the folder or file cannot be written. A damaged file found here is set
// aside as in LoadRootFile and reported in Problem. The cost is one read of the file, one
// parse at most, and one write.
bool MergeIntoRootFile(const std::string& Directory, const std::string& RootName, const std::vector<RegOp>& Journal,
                       RegKey& Tree, FileStamp& Stamp, std::string& Problem, WriteFailure& Failure);

// Tests only: called before each step of writing a root's file that touches the disk (0
// the temporary made, 1 its bytes written, 2 forced to the disk, 3 renamed over the file
// and the folder forced to the disk, 4 done), so a test can kill the writer at any of them.
void SetWriteStepHookForTests(std::function<void(int Step)> Hook);
}  // namespace klv::platform::registry

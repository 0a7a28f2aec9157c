// The registry's file format, its parser and writer, and the locked merge-and-replace
// of a root key's file.
#include "platform/RegistryStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/CodePages.h"
#include "platform/NativeFiles.h"

namespace klv::platform::registry {

namespace {

// Keeps a tree of keys and typed values in memory and stores each root as one UTF-8 text file,
// while names and strings are held as Windows-1251 bytes. Loading runs the text through the line
// parser, which rebuilds the tree section by section; a file that fails is renamed aside and the
// tree starts empty. Saving takes the side lock, compares a stamp of the file with the caller's,
// re-reads and replays the journal if they differ, then writes the whole tree to a replacement
// file and commits it. Writer and parser must change together, since each escape and value form
// written is decoded by the other.
constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
// It starts with ';' and so has the form of a comment line, but Run requires it, which is how a
// file cut short is told from a complete one.
constexpr std::string_view kEndMarker = "; end of registry file";

}  // namespace

// Must agree with Hash: two names that are equal here have to give the same hash, or a lookup
// would start at the wrong slot.
bool NameIndex::SameName(std::string_view A, std::string_view B) { return Cp1251SameText(A, B); }

size_t NameIndex::Hash(std::string_view Name) {
  uint64_t H = 14695981039346656037ull;  // FNV-1a over the upper-case bytes
  for (char C : Name) {
    // Folding to upper case first makes names that differ only in case land on the same slot.
    H ^= Cp1251Upper(static_cast<unsigned char>(C));
    H *= 1099511628211ull;
  }
  // Insert keeps only the low bits of the result, so higher bits are mixed down into them.
  return static_cast<size_t>(H ^ (H >> 29));
}

// Open addressing with linear probing. The mask works only when the slot count is a power of two,
// and at least one slot must be free or the probe never ends.
void NameIndex::Insert(std::string_view Name, size_t Position) {
  const size_t Mask = Slots.size() - 1;
  size_t S = Hash(Name) & Mask;
  while (Slots[S] != 0) S = (S + 1) & Mask;
  // Stored as position plus one because 0 marks a free slot: the item at position 0 is stored as
  // 1.
  Slots[S] = static_cast<uint32_t>(Position + 1);
}

// The pointer refers to an element of the key list, so it must not be kept across adding or
// deleting a sibling key.
RegKey* RegKey::FindSubKey(std::string_view N) {
  const ptrdiff_t I = FSubKeyIndex.Find(FSubKeys, N);
  return I < 0 ? nullptr : &FSubKeys[static_cast<size_t>(I)];
}
const RegKey* RegKey::FindSubKey(std::string_view N) const { return const_cast<RegKey*>(this)->FindSubKey(N); }
RegValue* RegKey::FindValue(std::string_view N) {
  const ptrdiff_t I = FValueIndex.Find(FValues, N);
  return I < 0 ? nullptr : &FValues[static_cast<size_t>(I)];
}
const RegValue* RegKey::FindValue(std::string_view N) const { return const_cast<RegKey*>(this)->FindValue(N); }
// Finds or creates. An existing key keeps the spelling it was created with, even if N differs in
// case.
RegKey& RegKey::SubKey(std::string_view N) {
  if (RegKey* K = FindSubKey(N)) return *K;
  FSubKeys.emplace_back(std::string(N));
  // The index has to follow each append at once, or the next lookup would miss the new key and a
  // duplicate would be added.
  FSubKeyIndex.Appended(FSubKeys);
  return FSubKeys.back();
}
// Replaces type and data in place when the name exists, so the value keeps its position and its
// first spelling; otherwise it is appended.
void RegKey::SetValue(RegValue V) {
  if (RegValue* Existing = FindValue(V.Name)) {
    Existing->Type = V.Type;
    Existing->Data = std::move(V.Data);
    return;
  }
  FValues.push_back(std::move(V));
  FValueIndex.Appended(FValues);
}
bool RegKey::DeleteValue(std::string_view N) {
  const ptrdiff_t I = FValueIndex.Find(FValues, N);
  if (I < 0) return false;
  FValues.erase(FValues.begin() + I);
  // Erasing moves the later values down by one, so the positions held in the index are wrong until
  // it is rebuilt.
  FValueIndex.Rebuild(FValues);
  return true;
}
bool RegKey::DeleteSubKey(std::string_view N) {
  const ptrdiff_t I = FSubKeyIndex.Find(FSubKeys, N);
  if (I < 0) return false;
  FSubKeys.erase(FSubKeys.begin() + I);
  FSubKeyIndex.Rebuild(FSubKeys);
  return true;
}
// Empties the key but keeps its name; both indexes are rebuilt so that no slot points into the
// emptied lists.
void RegKey::Clear() {
  FValues.clear();
  FSubKeys.clear();
  FValueIndex.Rebuild(FValues);
  FSubKeyIndex.Rebuild(FSubKeys);
}

// Replays one journal entry on a tree that may have changed since the entry was recorded, so a
// missing key is no error for the deletions.
void Apply(RegKey& Root, const RegOp& Op) {
  switch (Op.What) {
    case RegOp::CreateKey:
    case RegOp::SetValue: {
      RegKey* K = &Root;
      // Creates the keys missing along the path, so a SetValue needs no CreateKey before it.
      for (const auto& N : Op.Path) K = &K->SubKey(N);
      if (Op.What == RegOp::SetValue) K->SetValue(Op.Value);
      return;
    }
    case RegOp::DeleteValue: {
      RegKey* K = &Root;
      // Looks up without creating: deleting a value under an absent key must not leave empty keys
      // behind.
      for (const auto& N : Op.Path)
        if (!(K = K->FindSubKey(N))) return;
      K->DeleteValue(Op.Value.Name);
      return;
    }
    case RegOp::DeleteKey: {
      // An empty path means the root itself, which is not deleted.
      if (Op.Path.empty()) return;
      RegKey* K = &Root;
      // Stops one name short of the end, since the parent is the one that removes the last key.
      for (size_t I = 0; I + 1 < Op.Path.size(); ++I)
        if (!(K = K->FindSubKey(Op.Path[I]))) return;
      K->DeleteSubKey(Op.Path.back());
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// Writer

namespace {

const char kHexDigits[] = "0123456789abcdef";

// Bytes that are written as escapes. A raw line feed would split the line the parser reads, and
// 0x98 has no character assigned in Windows-1251.
bool IsControlByte(unsigned char B) { return B < 0x20 || B == 0x7F || B == 0x98; }

void AppendHexByte(std::string& Out, unsigned char B) {
  Out.push_back(kHexDigits[B >> 4]);
  Out.push_back(kHexDigits[B & 15]);
}

bool IsAscii(std::string_view Text) {
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

// Windows-1251 bytes as UTF-8 (ASCII, the common case, as it is).
void AppendAsUtf8(std::string& Out, std::string_view Bytes) {
  if (IsAscii(Bytes))
    Out += Bytes;
  else
    Out += Cp1251ToUtf8(Bytes);
}

// Collects ordinary bytes in Run and converts them together, flushing before each escape so the
// output keeps its order. The bytes a"b come out as "a\"b", and a line feed as \x0a; Quoted
// reverses this.
void AppendQuoted(std::string& Out, std::string_view Bytes) {
  Out.push_back('"');
  std::string Run;
  auto FlushRun = [&] {
    AppendAsUtf8(Out, Run);
    Run.clear();
  };
  for (char C : Bytes) {
    const auto B = static_cast<unsigned char>(C);
    if (B == '\\' || B == '"') {
      FlushRun();
      Out.push_back('\\');
      Out.push_back(C);
    } else if (IsControlByte(B)) {
      FlushRun();
      Out += "\\x";
      AppendHexByte(Out, B);
    } else {
      Run.push_back(C);
    }
  }
  FlushRun();
  Out.push_back('"');
}

// Escapes with % instead of a backslash, because the backslash separates keys in a section line.
// The name a\b becomes a%5Cb, and a space is escaped only as the first or last byte.
void AppendKeyName(std::string& Out, std::string_view Bytes) {
  std::string Run;
  for (size_t I = 0; I < Bytes.size(); ++I) {
    const auto B = static_cast<unsigned char>(Bytes[I]);
    const bool Trailing = I + 1 == Bytes.size() && (B == ' ');
    if (IsControlByte(B) || B == '%' || B == '\\' || B == '[' || B == ']' || Trailing || (I == 0 && B == ' ')) {
      AppendAsUtf8(Out, Run);
      Run.clear();
      Out.push_back('%');
      Out.push_back("0123456789ABCDEF"[B >> 4]);
      Out.push_back("0123456789ABCDEF"[B & 15]);
    } else {
      Run.push_back(Bytes[I]);
    }
  }
  AppendAsUtf8(Out, Run);
}

// True only for a string whose single NUL is its last byte. The parser adds exactly that NUL back,
// so data with no NUL or an inner one must go out as hex(1) to survive a round trip.
bool IsPlainString(const RegValue& V) {
  if (V.Type != 1 /* REG_SZ */ || V.Data.empty() || V.Data.back() != '\0') return false;
  return V.Data.find('\0') == V.Data.size() - 1;
}

void WriteValue(std::string& Out, const RegValue& V) {
  if (V.Name.empty())
    Out.push_back('@');
  else
    AppendQuoted(Out, V.Name);
  Out.push_back('=');
  if (IsPlainString(V)) {
    // Leaves out the final NUL; ValueLine appends it again.
    AppendQuoted(Out, std::string_view(V.Data).substr(0, V.Data.size() - 1));
  } else if (V.Type == 4 /* REG_DWORD */ && V.Data.size() == 4) {
    // The data is low byte first, so it is assembled from index 3 down: bytes 10 27 00 00 give
    // dword:00002710. A REG_DWORD of another size falls through to hex(4).
    uint32_t D = 0;
    for (int I = 3; I >= 0; --I) D = (D << 8) | static_cast<unsigned char>(V.Data[static_cast<size_t>(I)]);
    char Buf[16];
    snprintf(Buf, sizeof Buf, "dword:%08x", D);
    Out += Buf;
  } else {
    if (V.Type == 3 /* REG_BINARY */) {
      Out += "hex:";
    } else {
      char Buf[24];
      snprintf(Buf, sizeof Buf, "hex(%x):", V.Type);
      Out += Buf;
    }
    for (size_t I = 0; I < V.Data.size(); ++I) {
      if (I) Out.push_back(',');
      AppendHexByte(Out, static_cast<unsigned char>(V.Data[I]));
    }
  }
  Out.push_back('\n');
}

// Writes the key's values, then its subkeys recursively. Path is one buffer shared by the whole
// recursion and holds the escaped path of K on entry and on return.
void WriteKey(std::string& Out, const RegKey& K, std::string& Path) {
  const size_t Mark = Path.size();
  Out += "\n[";
  Out += Path;
  Out += "]\n";
  for (const auto& V : K.Values()) WriteValue(Out, V);
  for (const auto& S : K.SubKeys()) {
    Path.push_back('\\');
    AppendKeyName(Path, S.Name);
    WriteKey(Out, S, Path);
    // Cuts the child's name off again so that the next sibling is appended to K's own path.
    Path.resize(Mark);
  }
}

}  // namespace

std::string WriteRegistryText(const RegKey& Root) {
  std::string Out(kHeader);
  Out.push_back('\n');
  std::string Path;
  AppendKeyName(Path, Root.Name);
  WriteKey(Out, Root, Path);
  Out += "\n";
  Out += kEndMarker;
  Out += "\n";
  return Out;
}

// ---------------------------------------------------------------------------
// Parser

namespace {

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

class Parser {
 public:
  Parser(const std::string& RootName, RegKey& Out, std::string& Error) : RootName(RootName), Out(Out), Error(Error) {}

  // Reads line by line and stops at the first error. On failure Out may hold the part parsed so
  // far, so the caller must discard it.
  bool Run(std::string_view Text) {
    Out = RegKey(RootName);
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    size_t Pos = 0;
    bool SawHeader = false, SawEnd = false;
    while (Pos < Text.size()) {
      size_t Eol = Text.find('\n', Pos);
      if (Eol == std::string_view::npos) Eol = Text.size();
      std::string_view Line = Text.substr(Pos, Eol - Pos);
      Pos = Eol + 1;
      ++LineNo;
      while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ' || Line.back() == '\t')) Line.remove_suffix(1);
      while (!Line.empty() && (Line.front() == ' ' || Line.front() == '\t')) Line.remove_prefix(1);
      if (Line.empty()) continue;
      // Tested before comments, so after the marker even a comment is refused; blank lines are
      // still allowed.
      if (SawEnd) return Fail("text after the end marker");
      if (Line.front() == ';') {
        if (Line == kEndMarker) SawEnd = true;
        continue;
      }
      // Comments and blank lines may come before the header, but nothing else may.
      if (!SawHeader) {
        if (Line != kHeader) return Fail("the file does not start with the registry header");
        SawHeader = true;
        continue;
      }
      if (Line.front() == '[') {
        if (!Section(Line)) return false;
      } else if (!ValueLine(Line)) {
        return false;
      }
    }
    if (!SawHeader) return Fail("the file is empty");
    if (!SawEnd) return Fail("the file ends early (no end marker)");
    return true;
  }

 private:
  bool Fail(const std::string& Message) {
    Error = "line " + std::to_string(LineNo) + ": " + Message;
    return false;
  }

  // UTF-8 text to Windows-1251 bytes.
  bool Convert(std::string_view Utf8, std::string& OutBytes) {
    // ASCII is the same in both encodings. Both branches append to OutBytes, which lets callers
    // mix converted runs with decoded escapes.
    if (IsAscii(Utf8)) {
      OutBytes += Utf8;
      return true;
    }
    auto Bytes = Utf8ToCp1251(Utf8);
    if (!Bytes) return Fail("text that is not Windows-1251 characters in UTF-8");
    OutBytes += *Bytes;
    return true;
  }

  // Decodes the %XX escapes written by AppendKeyName. For a%5Cb the digits give 5 * 16 + 12 = 92,
  // the backslash, pushed as a raw byte without conversion.
  bool KeyName(std::string_view Raw, std::string& Name) {
    Name.clear();
    size_t Start = 0;
    for (size_t I = 0; I < Raw.size(); ++I) {
      if (Raw[I] != '%') continue;
      if (!Convert(Raw.substr(Start, I - Start), Name)) return false;
      const int Hi = I + 1 < Raw.size() ? HexValue(Raw[I + 1]) : -1;
      const int Lo = I + 2 < Raw.size() ? HexValue(Raw[I + 2]) : -1;
      if (Hi < 0 || Lo < 0) return Fail("a broken % escape in a key name");
      Name.push_back(static_cast<char>(Hi * 16 + Lo));
      // The loop's own increment passes the last digit, so the next plain run starts at I + 1.
      I += 2;
      Start = I + 1;
    }
    if (!Convert(Raw.substr(Start), Name)) return false;
    if (Name.empty()) return Fail("an empty key name");
    // The limit counts decoded bytes, so an escape such as %5C counts as one.
    if (Name.size() > kMaxKeyNameLength) return Fail("a key name longer than 255 bytes");
    return true;
  }

  // Walks from the root for every section, so sections need no particular order and a repeated one
  // adds to the same key. The path is split before names are decoded, so an escaped backslash does
  // not split a name.
  bool Section(std::string_view Line) {
    if (Line.size() < 2 || Line.back() != ']') return Fail("a section line without its closing ']'");
    const std::string_view Path = Line.substr(1, Line.size() - 2);
    Current = &Out;
    size_t Pos = 0, Depth = 0;
    bool First = true;
    // The <= lets an empty last part through to KeyName, which refuses it; with < a path ending in
    // a backslash would be accepted.
    while (Pos <= Path.size()) {
      size_t End = Path.find('\\', Pos);
      if (End == std::string_view::npos) End = Path.size();
      std::string Name;
      if (!KeyName(Path.substr(Pos, End - Pos), Name)) return false;
      if (First) {
        // The first name must be the root, compared without regard to case; it selects Out and
        // creates no subkey.
        if (!Cp1251SameText(Name, RootName)) return Fail("a key outside " + RootName);
        First = false;
      } else {
        if (++Depth > kMaxDepth) return Fail("keys nested too deeply");
        Current = &Current->SubKey(Name);
      }
      Pos = End + 1;
    }
    return true;
  }

  // A quoted text at Line[Pos] (which is '"'); Pos ends after the closing quote.
  bool Quoted(std::string_view Line, size_t& Pos, std::string& Bytes) {
    Bytes.clear();
    size_t Start = ++Pos;
    while (Pos < Line.size()) {
      const char C = Line[Pos];
      if (C == '"') {
        if (!Convert(Line.substr(Start, Pos - Start), Bytes)) return false;
        ++Pos;
        return true;
      }
      if (C != '\\') {
        ++Pos;
        continue;
      }
      // Flushes the plain text before the escape; the escaped byte is then pushed raw, since \x98
      // could not pass through the UTF-8 conversion.
      if (!Convert(Line.substr(Start, Pos - Start), Bytes)) return false;
      if (Pos + 1 >= Line.size()) break;
      const char E = Line[Pos + 1];
      if (E == '\\' || E == '"') {
        Bytes.push_back(E);
        Pos += 2;
      } else if (E == 'x' && Pos + 3 < Line.size() && HexValue(Line[Pos + 2]) >= 0 && HexValue(Line[Pos + 3]) >= 0) {
        Bytes.push_back(static_cast<char>(HexValue(Line[Pos + 2]) * 16 + HexValue(Line[Pos + 3])));
        Pos += 4;
      } else {
        return Fail("an unknown escape in a quoted text");
      }
      Start = Pos;
    }
    return Fail("a quoted text without its closing quote");
  }

  // An empty list is valid and gives empty data, which WriteValue produces for a value without
  // bytes. Spaces around the bytes are accepted, but a trailing comma is not.
  bool HexBytes(std::string_view S, std::string& Bytes) {
    Bytes.clear();
    size_t Pos = 0;
    while (Pos < S.size()) {
      while (Pos < S.size() && S[Pos] == ' ') ++Pos;
      if (Pos >= S.size()) break;
      if (Pos + 2 > S.size() || HexValue(S[Pos]) < 0 || HexValue(S[Pos + 1]) < 0)
        return Fail("a malformed hex byte list");
      Bytes.push_back(static_cast<char>(HexValue(S[Pos]) * 16 + HexValue(S[Pos + 1])));
      Pos += 2;
      while (Pos < S.size() && S[Pos] == ' ') ++Pos;
      if (Pos == S.size()) break;
      if (S[Pos] != ',') return Fail("a malformed hex byte list");
      ++Pos;
      if (Pos == S.size()) return Fail("a malformed hex byte list");
    }
    return true;
  }

  bool ValueLine(std::string_view Line) {
    // Current stays null until the first section line has been read.
    if (!Current) return Fail("a value before the first key");
    RegValue V;
    size_t Pos = 0;
    if (Line[0] == '@') {
      Pos = 1;
    } else if (Line[0] == '"') {
      if (!Quoted(Line, Pos, V.Name)) return false;
      if (V.Name.empty()) return Fail("an empty value name (the default value is written @)");
      if (V.Name.size() > kMaxValueNameLength) return Fail("a value name that is too long");
    } else {
      return Fail("a line that is neither a key nor a value");
    }
    if (Pos >= Line.size() || Line[Pos] != '=') return Fail("a value without '='");
    const std::string_view Data = Line.substr(Pos + 1);
    if (!Data.empty() && Data[0] == '"') {
      size_t P = 0;
      if (!Quoted(Data, P, V.Data)) return false;
      if (P != Data.size()) return Fail("text after a quoted value");
      V.Type = 1;  // REG_SZ
      // Restores the NUL that WriteValue left out.
      V.Data.push_back('\0');
    } else if (Data.substr(0, 6) == "dword:") {
      const std::string_view Hex = Data.substr(6);
      // At most eight digits, so the value fits 32 bits without overflow.
      if (Hex.empty() || Hex.size() > 8) return Fail("a malformed dword value");
      uint32_t D = 0;
      for (char C : Hex) {
        if (HexValue(C) < 0) return Fail("a malformed dword value");
        D = D * 16 + static_cast<uint32_t>(HexValue(C));
      }
      V.Type = 4;  // REG_DWORD
      for (int I = 0; I < 4; ++I) V.Data.push_back(static_cast<char>((D >> (8 * I)) & 0xFF));
    } else if (Data.substr(0, 4) == "hex:") {
      V.Type = 3;  // REG_BINARY
      if (!HexBytes(Data.substr(4), V.Data)) return false;
    } else if (Data.substr(0, 4) == "hex(") {
      const size_t Close = Data.find("):");
      // The type digits begin at index 4, so Close == 4 means none and Close == 12 means eight,
      // the most a 32-bit type can hold. In hex(7): Close is 5 and the list begins at 7.
      if (Close == std::string_view::npos || Close == 4 || Close > 12) return Fail("a malformed hex(type) value");
      uint32_t T = 0;
      for (char C : Data.substr(4, Close - 4)) {
        if (HexValue(C) < 0) return Fail("a malformed hex(type) value");
        T = T * 16 + static_cast<uint32_t>(HexValue(C));
      }
      V.Type = T;
      if (!HexBytes(Data.substr(Close + 2), V.Data)) return false;
    } else {
      return Fail("a value of unknown form");
    }
    // When a name occurs twice in a key, the later line wins.
    Current->SetValue(std::move(V));
    return true;
  }

  const std::string& RootName;
  RegKey& Out;
  std::string& Error;
  RegKey* Current = nullptr;
  int LineNo = 0;
};

}  // namespace

bool ParseRegistryText(std::string_view Text, const std::string& RootName, RegKey& Out, std::string& Error) {
  return Parser(RootName, Out, Error).Run(Text);
}

// ---------------------------------------------------------------------------
// Files

namespace {

std::string FilePath(const std::string& Dir, const std::string& RootName) { return Dir + "/" + RootName + ".reg"; }

// Creates each prefix of the path in turn: /a/b makes /a, then /a/b. Searching from Pos + 1 skips
// the leading slash.
bool MakeDirectories(const std::string& Dir) {
  std::string Part;
  size_t Pos = 0;
  while (Pos != std::string::npos) {
    Pos = Dir.find('/', Pos + 1);
    Part = Dir.substr(0, Pos);
    if (Part.empty()) continue;
    if (mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat St;
  // EEXIST is also reported for a plain file, so the final check decides whether a folder is
  // really there.
  return stat(Dir.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// An exclusive lock on the side lock file of a root, released on destruction.
class FileLock {
 public:
  FileLock(const std::string& Dir, const std::string& RootName) {
    // The lock sits on a file of its own because the data file is replaced on each write, and a
    // lock on the old one would not stop a writer that opens the new one.
    const std::string Path = FilePath(Dir, RootName) + ".lock";
    // Never through a link: one planted there would have the open create or hold another
    // file. It is replaced by a lock file of our own.
    Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0 && errno == ELOOP && unlink(Path.c_str()) == 0)
      Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0) return;
    // Waits until the other holder lets go; a signal only restarts the wait. Callers must check
    // Held, as construction can fail.
    while (flock(Fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(Fd);
        Fd = -1;
        return;
      }
    }
  }
  ~FileLock() {
    if (Fd >= 0) close(Fd);  // closing releases the lock
  }
  bool Held() const { return Fd >= 0; }

 private:
  int Fd = -1;
};

// Missing is the normal state before the first write and gives an empty tree; Failed makes
// ReadRoot report a problem and set the file aside.
enum class ReadStatus { Ok, Missing, Failed };

ReadStatus ReadWholeFile(const std::string& Path, std::string& Text, int& Err) {
  const int Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0) {
    Err = errno;
    return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
  }
  Text.clear();
  char Buf[65536];
  for (;;) {
    const ssize_t N = read(Fd, Buf, sizeof Buf);
    if (N < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which may change errno.
      Err = errno;
      close(Fd);
      return ReadStatus::Failed;
    }
    if (N == 0) break;
    Text.append(Buf, static_cast<size_t>(N));
  }
  close(Fd);
  return ReadStatus::Ok;
}

// Renames a damaged file aside, never over an earlier one.
std::string SetAside(const std::string& Path) {
  // Tries .damaged, then .damaged.1 and so on up to .damaged.998. Only a name already taken leads
  // to the next try; an empty result means the file was not moved.
  std::string Target = Path + ".damaged";
  for (int N = 1; N < 1000; ++N) {
    if (RenameNoReplace(Path, Target) == 0) return Target;
    if (errno != EEXIST) return "";
    Target = Path + ".damaged." + std::to_string(N);
  }
  return "";
}

// Temporary files of writers that died before their rename (only possible to find under
// the lock, when no live writer has one).
void RemoveStaleTemporaries(const std::string& Dir, const std::string& RootName) {
  DIR* D = opendir(Dir.c_str());
  if (!D) return;
  // The prefix does not match the data file, its .lock file or its .damaged copies.
  const std::string Prefix = RootName + ".reg.tmp";
  while (struct dirent* E = readdir(D)) {
    if (std::strncmp(E->d_name, Prefix.c_str(), Prefix.size()) == 0) unlinkat(dirfd(D), E->d_name, 0);
  }
  closedir(D);
}

// Reads and parses the file (lock held) unless it still holds the text Known describes
// (then Tree is left as it is and true returned). A damaged or unreadable file is set aside.
bool ReadRoot(const std::string& Dir, const std::string& RootName, FileStamp Known, RegKey& Tree, FileStamp& Stamp,
              std::string& Problem) {
  const std::string Path = FilePath(Dir, RootName);
  std::string Text;
  int Err = 0;
  const ReadStatus S = ReadWholeFile(Path, Text, Err);
  // Known was passed by value, so the comparison still works when the caller gives the same stamp
  // for both.
  Stamp = FileStamp{};
  if (S == ReadStatus::Ok) {
    Stamp = FileStamp::Of(Text);
    // A default stamp has Known unset and never matches, which forces a full read.
    if (Known.Known && Stamp == Known) return true;
  }
  Tree = RegKey(RootName);
  if (S == ReadStatus::Missing) return false;
  std::string Why;
  if (S == ReadStatus::Failed) {
    Why = std::string("cannot be read (") + std::strerror(Err) + ")";
  } else if (!ParseRegistryText(Text, RootName, Tree, Why)) {
    Why = "is damaged (" + Why + ")";
  } else {
    // False even after a good read: it tells the caller that Tree was rebuilt and lacks its own
    // pending changes.
    return false;
  }
  Stamp = FileStamp{};
  const std::string Aside = SetAside(Path);
  Problem = "The registry file " + Path + " " + Why + "; " +
            (Aside.empty() ? std::string("it could not be renamed and is left in place") : "it was kept as " + Aside) +
            " and the settings start empty.";
  // Drops whatever the parser had added before it failed.
  Tree = RegKey(RootName);
  return false;
}

std::function<void(int)>& WriteStepHook() {
  static std::function<void(int)> Hook;
  return Hook;
}

void Step(int N) {
  if (WriteStepHook()) WriteStepHook()(N);
}

// A write may take only part of the text, so it goes on from Done until all is out.
bool WriteAll(int Fd, const std::string& Text) {
  size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t N = write(Fd, Text.data() + Done, Text.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += static_cast<size_t>(N);
  }
  return true;
}

}  // namespace

FileStamp FileStamp::Of(std::string_view Text) {
  // The standard fixes std::hash results only within one run of a program, so a stamp must not be
  // saved or passed to another process.
  return FileStamp{true, Text.size(), std::hash<std::string_view>{}(Text)};
}

LoadResult LoadRootFile(const std::string& Directory, const std::string& RootName) {
  LoadResult R;
  R.Tree = RegKey(RootName);
  struct stat St;
  // With no file there is nothing to lock or read, and returning here avoids creating a lock file
  // for it.
  if (stat(FilePath(Directory, RootName).c_str(), &St) != 0) return R;
  FileLock Lock(Directory, RootName);
  // Without the lock (a read-only folder) the file is still read; it is only set aside
  // when damaged, which a rename makes safe for other readers.
  ReadRoot(Directory, RootName, FileStamp{}, R.Tree, R.Stamp, R.Problem);
  return R;
}

// Tree must already contain the Journal's changes and Stamp must describe the file text it was
// based on. If the file is unchanged, Tree is written as it is; otherwise Tree is replaced by the
// file's content and the Journal replayed on it.
bool MergeIntoRootFile(const std::string& Directory, const std::string& RootName, const std::vector<RegOp>& Journal,
                       RegKey& Tree, FileStamp& Stamp, std::string& Problem, WriteFailure& Failure) {
  const std::string Path = FilePath(Directory, RootName);
  auto Fail = [&](int Errno, const std::string& What) {
    Failure.File = Path;
    Failure.Errno = Errno;
    Failure.Text = "cannot write " + Path + (What.empty() ? "" : ": " + What) + " (" + std::strerror(Errno) + ")";
    return false;
  };
  if (!MakeDirectories(Directory)) return Fail(errno, "cannot create the folder " + Directory);
  // Taken after the folder exists, since the lock file lives in it, and held until return so that
  // no other lock holder can write between the read and the commit.
  FileLock Lock(Directory, RootName);
  if (!Lock.Held()) return Fail(errno, "cannot lock it");
  RemoveStaleTemporaries(Directory, RootName);
  if (!ReadRoot(Directory, RootName, Stamp, Tree, Stamp, Problem))
    for (const auto& Op : Journal) Apply(Tree, Op);
  const std::string Text = WriteRegistryText(Tree);
  Step(0);
  ReplacementFile File(Path, 0600);
  if (!File.Opened()) return Fail(errno, "cannot create a file in " + Directory);
  Step(1);
  bool Ok = WriteAll(File.Fd(), Text);
  // Captured before Step, since a hook could change errno.
  int Err = errno;
  Step(2);
  if (Ok && !File.Finish()) {
    Ok = false;
    Err = errno;
  }
  if (Ok) Step(3);
  // Commits only after the full text was written and finished, so a failed write never gets this
  // far.
  if (Ok && !File.Commit()) {
    Ok = false;
    Err = errno;
  }
  if (!Ok) return Fail(Err, "");
  // Taken from the text just written, so the next merge recognises the file as its own and skips
  // parsing.
  Stamp = FileStamp::Of(Text);
  Step(4);
  return true;
}

void SetWriteStepHookForTests(std::function<void(int Step)> Hook) { WriteStepHook() = std::move(Hook); }

}  // namespace klv::platform::registry
// A growing list of keys moves its keys, never copies them.
static_assert(std::is_nothrow_move_constructible_v<klv::platform::registry::RegKey>);

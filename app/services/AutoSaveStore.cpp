// Auto-save copies and their registry list (see AutoSaveStore.h).
#include "app/services/AutoSaveStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_set>
#include <utility>

#include "classlib/Checksum.h"
#include "classlib/Exceptions.h"
#include "classlib/Object.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/NativeFiles.h"
#include "platform/TextFileEncoding.h"
#include "platform/win32_kernel.h"

namespace {

// The registry key, opened (or created) for the life of the object; closing it writes what
// is pending.
class TKey {
 public:
  TKey(HKEY Root, const std::string& SubKey, bool Create) {
    const LONG R = Create ? RegCreateKeyEx(Root, SubKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &FKey, nullptr)
                          : RegOpenKeyEx(Root, SubKey.c_str(), 0, KEY_ALL_ACCESS, &FKey);
    if (R != ERROR_SUCCESS) FKey = nullptr;
  }
  ~TKey() {
    if (FKey) RegCloseKey(FKey);
  }
  TKey(const TKey&) = delete;
  TKey& operator=(const TKey&) = delete;
  explicit operator bool() const { return FKey != nullptr; }
  HKEY Get() const { return FKey; }

  // Name and data of every REG_SZ value, in the registry's order.
  std::vector<std::pair<std::string, std::string>> Values() const {
    std::vector<std::pair<std::string, std::string>> Out;
    for (DWORD I = 0;; ++I) {
      std::string Name(16384, '\0');
      DWORD NameLen = DWORD(Name.size());
      DWORD Type = 0, DataLen = 0;
      LONG R = RegEnumValue(FKey, I, Name.data(), &NameLen, nullptr, &Type, nullptr, &DataLen);
      if (R != ERROR_SUCCESS) break;
      Name.resize(NameLen);
      if (Type != REG_SZ) continue;
      std::string Data(DataLen + 1, '\0');
      DWORD Size = DWORD(Data.size());
      if (RegQueryValueEx(FKey, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Data.data()), &Size) !=
          ERROR_SUCCESS)
        continue;
      Data.resize(std::min<size_t>(Size, Data.size()));
      while (!Data.empty() && Data.back() == '\0') Data.pop_back();
      Out.emplace_back(std::move(Name), std::move(Data));
    }
    return Out;
  }

 private:
  HKEY FKey = nullptr;
};

const char kCopyMagic[] = "KLV auto-save copy 1\n";
const char kOwnedSuffix[] = ".ksv";

// Header values: '%' and control bytes as %HH, so a value is one line whatever it holds.
std::string EscapeValue(std::string_view V, bool Blanks = false) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (char C : V) {
    const uint8_t B = uint8_t(C);
    if (B < ' ' || B == '%' || B == 0x7F || (Blanks && B == ' ')) {
      Out += '%';
      Out += Hex[B >> 4];
      Out += Hex[B & 15];
    } else {
      Out += C;
    }
  }
  return Out;
}

bool UnescapeValue(std::string_view V, std::string& Out) {
  Out.clear();
  for (size_t I = 0; I < V.size(); ++I) {
    if (V[I] != '%') {
      Out += V[I];
      continue;
    }
    if (I + 2 >= V.size()) return false;
    const int H = klv::classlib::HexDigit(V[I + 1]), L = klv::classlib::HexDigit(V[I + 2]);
    if (H < 0 || L < 0) return false;
    Out += char(H * 16 + L);
    I += 2;
  }
  return true;
}

// A whole decimal number (optionally negative), nothing else.
bool ParseNumber(std::string_view T, int64_t& V) {
  bool Neg = false;
  if (!T.empty() && T.front() == '-') {
    Neg = true;
    T.remove_prefix(1);
  }
  if (T.empty() || T.size() > 19) return false;
  V = 0;
  for (char C : T) {
    if (C < '0' || C > '9') return false;
    if (V > (INT64_MAX - (C - '0')) / 10) return false;
    V = V * 10 + (C - '0');
  }
  if (Neg) V = -V;
  return true;
}

// V as Digits lower-case hex digits.
std::string HexOf(uint64_t V, int Digits) {
  static const char Hex[] = "0123456789abcdef";
  std::string Out(size_t(Digits), '0');
  for (int I = 0; I < Digits; ++I) Out[size_t(Digits - 1 - I)] = Hex[(V >> (4 * I)) & 0xF];
  return Out;
}
std::string Hex16(uint64_t V) { return HexOf(V, 16); }

uint64_t SumOf(std::string_view Bytes) {
  klv::classlib::TChecksum Sum;
  Sum.Add(Bytes.data(), Bytes.size());
  return Sum.Value();
}

// Passes the text to the copy's stream, counting and summing it on the way; Sent, where
// given, hears the length so far after each write.
class TSummingStream : public TStream {
 public:
  TSummingStream(TStream& Out, klv::classlib::TChecksum& Sum, std::function<void(uint64_t)> Sent = nullptr)
      : FOut(Out), FSum(Sum), FSent(std::move(Sent)) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Count <= 0) return 0;
    FOut.WriteBuffer(Buffer, Count);
    FSum.Add(static_cast<const char*>(Buffer), size_t(Count));
    FLength += uint64_t(Count);
    if (FSent) FSent(FLength);
    return Count;
  }
  int64_t Seek(int64_t, uint16_t) override { return int64_t(FLength); }
  uint64_t Length() const { return FLength; }

 private:
  TStream& FOut;
  klv::classlib::TChecksum& FSum;
  std::function<void(uint64_t)> FSent;
  uint64_t FLength = 0;
};

std::string ReadBytes(const std::string& Native) {
  std::ifstream In(Native, std::ios::binary);
  if (!In) throw std::runtime_error(std::strerror(errno));
  std::ostringstream Out;
  Out << In.rdbuf();
  if (In.bad()) throw std::runtime_error("read error");
  return std::move(Out).str();
}

// The first field of /proc/<pid>/stat after the command name (which may hold blanks and
// parentheses): field 22, the start time in clock ticks since boot. "" when the process
// is gone.
std::string ProcessStartTime(int64_t Pid) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (!In || !std::getline(In, Line)) return {};
  const size_t Close = Line.rfind(')');
  if (Close == std::string::npos) return {};
  std::istringstream Fields(Line.substr(Close + 1));
  std::string F;
  for (int I = 3; I <= 22; ++I)
    if (!(Fields >> F)) return {};
  return F;
}

// The "file-encoding" field's number (Field the whole field, for the report): a number no
// version wrote, or no number at all, leaves the encoding unknown and the field in Bad.
void ReadEncodingField(std::string_view Field, std::string_view Value,
                       std::optional<klv::platform::TTextFileEncoding>& Encoding, std::string& Bad) {
  int64_t N = 0;
  Encoding = ParseNumber(Value, N) ? klv::platform::TextFileEncodingFromNumber(N) : std::nullopt;
  Bad = Encoding ? std::string() : std::string(Field);
}

std::string BootId() {
  std::ifstream In("/proc/sys/kernel/random/boot_id");
  std::string Id;
  if (In) std::getline(In, Id);
  return Id.empty() ? std::string("-") : Id;
}

}  // namespace

uint32_t AutoSaveHash(std::string_view Key) {
  uint32_t H = 2166136261u;
  for (char C : Key) {
    H ^= uint8_t(C);
    H *= 16777619u;
  }
  return H;
}

bool IsUntitledKey(std::string_view Key) { return Key.find_first_of("/\\") == std::string_view::npos; }

std::string InsertBeforeFirstDot(std::string_view FileName, char Mark) {
  std::string Out(FileName);
  const size_t Dot = Out.find('.');
  Out.insert(Dot == std::string::npos ? Out.size() : Dot, 1, Mark);
  return Out;
}

std::string AutoSaveCopyName(std::string_view Key) {
  if (IsUntitledKey(Key)) return std::string(Key) + "~.tmp";
  const size_t Slash = Key.find_last_of("/\\");
  return HexOf(AutoSaveHash(Key), 8) + "_" + InsertBeforeFirstDot(Key.substr(Slash + 1), '~');
}

std::string AutoSaveOwnedCopyName(std::string_view Key, std::string_view Tag) {
  return AutoSaveCopyName(Key) + "." + std::string(Tag) + kOwnedSuffix;
}

std::string AutoSaveOwnerOfThisProcess() {
  const int64_t Pid = int64_t(getpid());
  const char* Display = std::getenv("DISPLAY");
  std::string Start = ProcessStartTime(Pid);
  return BootId() + " " + std::to_string(Pid) + " " + (Start.empty() ? "0" : Start) + " " +
         EscapeValue(Display && *Display ? Display : "-");
}

bool AutoSaveOwnerRunning(std::string_view Owner) {
  std::istringstream In{std::string(Owner)};
  std::string Boot, PidText, Start;
  if (!(In >> Boot >> PidText >> Start)) return false;
  int64_t Pid = 0;
  if (!ParseNumber(PidText, Pid) || Pid <= 0) return false;
  if (Boot != BootId()) return false;  // a copy from before a reboot: its owner is gone
  const std::string Now = ProcessStartTime(Pid);
  return !Now.empty() && Now == Start;
}

std::string AutoSaveOwnerTag(std::string_view Owner) { return HexOf(AutoSaveHash(Owner), 8); }

std::string FormatAutoSaveHeader(const TAutoSaveHeader& H) {
  std::string Out = kCopyMagic;
  Out += "key " + EscapeValue(H.DocumentKey) + "\n";
  if (H.HasStamp) Out += "stamp " + std::to_string(H.FileSize) + " " + std::to_string(H.FileModifiedNs) + "\n";
  if (!H.Owner.empty()) Out += "owner " + EscapeValue(H.Owner) + "\n";
  if (H.Encoding) Out += "file-encoding " + std::to_string(int(*H.Encoding)) + "\n";
  Out += "\n";
  return Out;
}

std::string FormatAutoSaveTrailer(uint64_t Length, uint64_t Sum) {
  return "\nend " + std::to_string(Length) + " " + Hex16(Sum) + "\n";
}

std::string FormatAutoSaveCopy(const TAutoSaveHeader& Header, std::string_view Text) {
  std::string Out = FormatAutoSaveHeader(Header);
  Out += Text;
  const uint64_t Sum = SumOf(Out);
  Out += FormatAutoSaveTrailer(Text.size(), Sum);
  return Out;
}

TAutoSaveCopyState ParseAutoSaveCopy(std::string_view Bytes, TAutoSaveHeader& Header, std::string& Text,
                                     std::string& Why) {
  Header = TAutoSaveHeader{};
  Text.clear();
  Why.clear();
  const std::string_view Magic = kCopyMagic;
  auto Damaged = [&](const char* Reason) {
    Header = TAutoSaveHeader{};
    Text.clear();
    Why = Reason;
    return TAutoSaveCopyState::acsDamaged;
  };
  // An empty file never is a copy (a copy is only written for a modified document, and an
  // emptied file is the commonest damage).
  if (Bytes.empty()) return Damaged("the copy is empty");
  if (Bytes.substr(0, Magic.size()) != Magic) {
    // What starts as a copy does (cut inside its first line, or of another version of the
    // format) is a copy that cannot be verified, never plain text.
    const std::string_view Family = Magic.substr(0, Magic.find(" 1\n"));
    if (Bytes.substr(0, Family.size()) == Family) return Damaged("the copy's first line is not one this version reads");
    if (Bytes.size() < Magic.size() && Magic.substr(0, Bytes.size()) == Bytes)
      return Damaged("the copy is cut inside its first line");
    // An earlier version's copy is plain text.
    Text = std::string(Bytes);
    return TAutoSaveCopyState::acsLegacy;
  }
  // The trailer: the last line, "end <length> <sum>", with its own line break before it.
  if (Bytes.size() < Magic.size() + 2 || Bytes.back() != '\n') return Damaged("the copy is cut short");
  const size_t TrailerAt = Bytes.rfind("\nend ", Bytes.size() - 1);
  if (TrailerAt == std::string_view::npos || TrailerAt < Magic.size()) return Damaged("the copy is cut short");
  const std::string_view Trailer = Bytes.substr(TrailerAt + 5, Bytes.size() - TrailerAt - 6);
  const size_t Blank = Trailer.find(' ');
  int64_t Length = 0;
  if (Blank == std::string_view::npos || !ParseNumber(Trailer.substr(0, Blank), Length) || Length < 0 ||
      Trailer.size() - Blank - 1 != 16)
    return Damaged("the copy's last line is damaged");
  const std::string_view Body = Bytes.substr(0, TrailerAt);
  if (Hex16(SumOf(Body)) != Trailer.substr(Blank + 1)) return Damaged("the copy's checksum does not match");
  // Whole: now the header, up to its blank line.
  const size_t HeaderEnd = Body.find("\n\n", Magic.size() - 1);
  if (HeaderEnd == std::string_view::npos) return Damaged("the copy has no header end");
  const std::string_view TextPart = Body.substr(HeaderEnd + 2);
  if (uint64_t(Length) != TextPart.size()) return Damaged("the copy's length does not match");
  std::string_view Lines = Body.substr(Magic.size(), HeaderEnd + 1 - Magic.size());
  bool HasKey = false;
  while (!Lines.empty()) {
    const size_t End = Lines.find('\n');
    const std::string_view Line = Lines.substr(0, End);
    Lines.remove_prefix(End + 1);
    const size_t Sp = Line.find(' ');
    const std::string_view Name = Line.substr(0, Sp), Value = Sp == std::string_view::npos ? "" : Line.substr(Sp + 1);
    if (Name == "key") {
      if (!UnescapeValue(Value, Header.DocumentKey) || Header.DocumentKey.empty())
        return Damaged("the copy's key is damaged");
      HasKey = true;
    } else if (Name == "stamp") {
      const size_t B = Value.find(' ');
      if (B == std::string_view::npos || !ParseNumber(Value.substr(0, B), Header.FileSize) ||
          !ParseNumber(Value.substr(B + 1), Header.FileModifiedNs))
        return Damaged("the copy's stamp is damaged");
      Header.HasStamp = true;
    } else if (Name == "owner") {
      if (!UnescapeValue(Value, Header.Owner)) return Damaged("the copy's owner is damaged");
    } else if (Name == "file-encoding") {
      // Not the text's proof: an encoding this version cannot read leaves the text whole.
      ReadEncodingField(Line, Value, Header.Encoding, Header.BadEncoding);
    }
    // Other names: fields of a later version, skipped.
  }
  if (!HasKey) return Damaged("the copy names no document");
  Text = std::string(TextPart);
  return TAutoSaveCopyState::acsWhole;
}

bool ParseAutoSaveEntry(std::string_view Name, std::string_view Data, std::string_view SaveFolder,
                        TAutoSaveEntry& Entry) {
  if (Data.empty() || SaveFolder.empty() || Data.find('\0') != std::string_view::npos) return false;
  const std::string CopyName = AutoSaveCopyName(Data);
  // The copy must lie directly in the folder under a plain name: an untitled key holding a
  // path step ("..") or a control character never names a file to touch.
  if (CopyName.find_first_of("/\\") != std::string::npos || CopyName.rfind("..", 0) == 0) return false;
  for (char C : CopyName)
    if (uint8_t(C) < ' ') return false;
  if (Name.size() <= SaveFolder.size() + 1 || Name.substr(0, SaveFolder.size()) != SaveFolder ||
      Name[SaveFolder.size()] != '/')
    return false;
  const std::string_view File = Name.substr(SaveFolder.size() + 1);
  std::string Tag;
  if (File != CopyName) {
    // "<copy name>.<8 hex digits>.ksv"
    const std::string_view Suffix = kOwnedSuffix;
    if (File.size() != CopyName.size() + 1 + 8 + Suffix.size() || File.substr(0, CopyName.size()) != CopyName ||
        File[CopyName.size()] != '.' || File.substr(File.size() - Suffix.size()) != Suffix)
      return false;
    Tag = std::string(File.substr(CopyName.size() + 1, 8));
    for (char C : Tag)
      if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f'))) return false;
  }
  Entry.CopyPath = std::string(Name);
  Entry.DocumentKey = std::string(Data);
  Entry.OwnerTag = std::move(Tag);
  return true;
}

std::string FormatSession(const std::vector<TSessionDocument>& Documents) {
  std::string Out;
  for (const TSessionDocument& D : Documents)
    Out += std::string(D.Active ? "*" : "-") + " " + std::to_string(D.SelStart) + " " + std::to_string(D.SelLength) +
           " " + EscapeValue(D.Key, true) +
           (D.Encoding ? " file-encoding=" + std::to_string(int(*D.Encoding)) : std::string()) + "\n";
  return Out;
}

bool ParseSession(std::string_view Text, std::vector<TSessionDocument>& Documents) {
  Documents.clear();
  auto Malformed = [&] {
    Documents.clear();
    return false;
  };
  while (!Text.empty()) {
    const size_t End = Text.find('\n');
    if (End == std::string_view::npos) return Malformed();  // every line ends in its break
    std::string_view Line = Text.substr(0, End);
    Text.remove_prefix(End + 1);
    std::vector<std::string_view> Fields;
    for (size_t At = 0; At <= Line.size();) {
      const size_t Blank = std::min(Line.find(' ', At), Line.size());
      Fields.push_back(Line.substr(At, Blank - At));
      At = Blank + 1;
    }
    TSessionDocument D;
    int64_t Start = 0, Length = 0;
    if (Fields.size() < 4 || (Fields[0] != "*" && Fields[0] != "-") || !ParseNumber(Fields[1], Start) ||
        !ParseNumber(Fields[2], Length) || Start < 0 || Length < 0 || Start > INT32_MAX || Length > INT32_MAX ||
        !UnescapeValue(Fields[3], D.Key) || D.Key.empty())
      return Malformed();
    // Fields of a later version ("name=value") are skipped.
    for (size_t I = 4; I < Fields.size(); ++I) {
      const size_t Eq = Fields[I].find('=');
      if (Eq == std::string_view::npos || Eq == 0) return Malformed();
      if (Fields[I].substr(0, Eq) == "file-encoding")
        ReadEncodingField(Fields[I], Fields[I].substr(Eq + 1), D.Encoding, D.BadEncoding);
    }
    D.Active = Fields[0] == "*";
    D.SelStart = int32_t(Start);
    D.SelLength = int32_t(Length);
    Documents.push_back(std::move(D));
  }
  return true;
}

TAutoSaveStore::TAutoSaveStore(HKEY Root, std::string SubKey, std::string SaveFolder, std::string Owner)
    : FRoot(Root),
      FSubKey(std::move(SubKey)),
      FSaveFolder(std::move(SaveFolder)),
      FOwner(std::move(Owner)),
      FOwnerTag(AutoSaveOwnerTag(FOwner)) {}

bool TAutoSaveStore::KeyExists() const { return bool(TKey(FRoot, FSubKey, false)); }

std::vector<TAutoSaveEntry> TAutoSaveStore::ReadEntries() const {
  std::vector<TAutoSaveEntry> Out;
  TKey Key(FRoot, FSubKey, false);
  if (!Key) return Out;
  for (const auto& [Name, Data] : Key.Values()) {
    TAutoSaveEntry E;
    if (ParseAutoSaveEntry(Name, Data, FSaveFolder, E)) Out.push_back(std::move(E));
  }
  return Out;
}

void TAutoSaveStore::LoadListed() {
  if (FLoaded) return;
  FLoaded = true;
  // Only this owner's: another running copy's are its own business, a dead one's the
  // recovery's.
  for (TAutoSaveEntry& E : ReadEntries())
    if (E.OwnerTag == FOwnerTag) FWritten[E.CopyPath] = TWritten{std::move(E.DocumentKey), 0, false};
}

bool TAutoSaveStore::DeleteCopy(const std::string& CopyPath) {
  if (FaultHook && FaultHook(TStep::DeleteCopy, CopyPath)) return false;
  const auto Native = klv::platform::NativePath(CopyPath);
  if (!Native) return false;
  struct stat St {};
  if (lstat(Native->c_str(), &St) != 0) return errno == ENOENT;
  if (!S_ISREG(St.st_mode)) return false;  // never anything but a copy we made
  return unlink(Native->c_str()) == 0 || errno == ENOENT;
}

namespace {

// A copy on its way to the disk: its temporary (anonymous where the file system allows, so
// a copy cut short by a crash leaves nothing), the description written first, then the
// text in one or more parts, counted and summed, and last the proof, with which it takes
// its name. Dropped before that, it leaves the previous copy as it was.
class TCopyFile {
 public:
  // Only its owner may read it (the folder is private too; this covers a folder made by an
  // earlier version); whatever lies at its path, a link too, is replaced, never written.
  TCopyFile(const std::string& Path, const TAutoSaveHeader& Header) : FFile(Path, TOwnFile{0600}) {
    const std::string Head = FormatAutoSaveHeader(Header);
    Guarded([&] { FFile.WriteBuffer(Head.data(), int32_t(Head.size())); });
    FSum.Add(Head.data(), Head.size());
    FBytes = Head.size();
  }
  // Writer's text goes to the copy; returns what Writer returned.
  // A long text is sent on to the disk every WritebackPart bytes while the rest is still
  // being made: a copy written at once (the end of the session has seconds for all of
  // it) then takes about the longer of making its text and writing it to the disk, not
  // both one after the other, and its forcing to the disk waits for one part.
  template <class F>
  bool AddText(F&& Writer) {
    bool Done = false;
    const uint64_t Base = FBytes;
    Guarded([&] {
      TSummingStream Text(FFile, FSum, [&](uint64_t Sent) {
        FBytes = Base + Sent;
        if (FBytes - FStarted >= WritebackPart) StartWriteback();
      });
      Done = Writer(static_cast<TStream&>(Text));
      FLength += Text.Length();
      FBytes = Base + Text.Length();
    });
    return Done;
  }
  // Waits until what the previous call sent is on the disk, then has the kernel start
  // writing what was added since, without waiting for it. Between a copy's steps the disk
  // then holds all but the last step's bytes, so the forcing to the disk when the copy is
  // put in place waits for one step's worth, not for the whole copy; and a step waits for
  // no more than the step before it.
  void StartWriteback() {
    const int Fd = FFile.GetFileDescriptor();
    if (Fd < 0) return;
    if (FStarted > FDone)
      sync_file_range(Fd, off_t(FDone), off_t(FStarted - FDone),
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    FDone = FStarted;
    if (FBytes > FStarted) sync_file_range(Fd, off_t(FStarted), off_t(FBytes - FStarted), SYNC_FILE_RANGE_WRITE);
    FStarted = FBytes;
  }
  void Finish() {
    // Last, so that a copy cut anywhere before it fails its proof.
    const std::string Tail = FormatAutoSaveTrailer(FLength, FSum.Value());
    Guarded([&] { FFile.WriteBuffer(Tail.data(), int32_t(Tail.size())); });
    FFile.Commit();
  }

 private:
  // A write that failed is told as the temporary's own error (the file and the cause).
  template <class F>
  void Guarded(F&& Step) {
    try {
      Step();
    } catch (const EWriteError&) {
      if (!FFile.GetWriteFailed()) throw;
      FFile.RaiseWriteError();
    }
  }

  static constexpr uint64_t WritebackPart = uint64_t{8} << 20;

  TSafeFileStream FFile;
  klv::classlib::TChecksum FSum;
  uint64_t FLength = 0;   // bytes of text
  uint64_t FBytes = 0;    // bytes in the temporary
  uint64_t FStarted = 0;  // bytes whose writeback was asked for
  uint64_t FDone = 0;     // bytes known to be on the disk
};

}  // namespace

struct TAutoSaveStore::TStepWrite {
  std::string Path, Key;
  uint64_t Stamp = 0;
  uint64_t Pos = 0;  // the document's own position in its text
  TCopyFile Copy;
  int Restarts = 0;  // begun again from a newer text this many times
};

TAutoSaveStore::~TAutoSaveStore() = default;

TAutoSaveHeader TAutoSaveStore::HeaderOf(const TAutoSaveDocument& D) const {
  TAutoSaveHeader H;
  H.DocumentKey = D.Key;
  H.HasStamp = D.HasFileStamp;
  H.FileSize = D.FileSize;
  H.FileModifiedNs = D.FileModifiedNs;
  H.Owner = FOwner;
  H.Encoding = D.Encoding;
  return H;
}

void TAutoSaveStore::WriteCopy(const TAutoSaveDocument& D, const std::string& Path) {
  TCopyFile Copy(Path, HeaderOf(D));
  Copy.AddText([&](TStream& S) {
    if (D.Write) D.Write(S);
    return true;
  });
  Copy.Finish();
}

std::vector<TAutoSaveStore::TFailure> TAutoSaveStore::Tick(const std::vector<TAutoSaveDocument>& Documents,
                                                           uint64_t StepBytes) {
  std::vector<TFailure> Failures;
  LoadListed();
  FStepBytes = StepBytes;
  // A copy being written in steps goes on while its document stays as it was when it
  // began; any other is begun (or written) anew below.
  std::set<std::string> Going;
  std::erase_if(FSteps, [&](const std::unique_ptr<TStepWrite>& W) {
    for (const TAutoSaveDocument& D : Documents)
      if (StepBytes > 0 && D.Modified && D.Key == W->Key && D.Stamp == W->Stamp && CopyPathOf(D.Key) == W->Path) {
        Going.insert(W->Path);
        return false;
      }
    return true;
  });
  // The copies still wanted: modified documents, by copy path.
  std::map<std::string, const TAutoSaveDocument*> Wanted;
  for (const TAutoSaveDocument& D : Documents)
    if (D.Modified && !D.Key.empty()) Wanted.emplace(CopyPathOf(D.Key), &D);

  std::vector<std::string> Stale;
  for (const auto& [Path, W] : FWritten) {
    auto It = Wanted.find(Path);
    if (It == Wanted.end() || It->second->Key != W.Key) Stale.push_back(Path);
  }
  std::vector<const TAutoSaveDocument*> Due;
  for (const auto& [Path, D] : Wanted) {
    if (Going.count(Path)) continue;
    auto It = FWritten.find(Path);
    if (It == FWritten.end() || !It->second.StampKnown || D->Stamp == 0 || It->second.Stamp != D->Stamp ||
        It->second.Key != D->Key)
      Due.push_back(D);
  }
  if (Stale.empty() && Due.empty()) return Failures;

  TKey Key(FRoot, FSubKey, !Due.empty());
  for (const std::string& Path : Stale) {
    if (!DeleteCopy(Path)) continue;  // kept listed, tried again next tick
    if (Key && !(FaultHook && FaultHook(TStep::DeleteValue, Path))) RegDeleteValue(Key.Get(), Path.c_str());
    FWritten.erase(Path);
  }
  if (!Key) {
    for (const TAutoSaveDocument* D : Due) Failures.push_back({D->Key, "the registry key cannot be opened"});
    return Failures;
  }
  if (!Due.empty()) {
    ForceDirectories(FSaveFolder);
    if (const auto Native = klv::platform::NativePath(FSaveFolder)) chmod(Native->c_str(), 0700);
  }
  for (const TAutoSaveDocument* D : Due) {
    const std::string Path = CopyPathOf(D->Key);
    const std::string& Data = D->Key;
    // Listed already (by this run, or by the registry as it was read): a copy written again
    // needs no registry write, which forces the registry file to the disk and would hold
    // every tick of a user who keeps typing for tens of milliseconds.
    const auto Listed = FWritten.find(Path);
    if (Listed == FWritten.end() || Listed->second.Key != D->Key) {
      if (FaultHook && FaultHook(TStep::WriteValue, Path)) {
        Failures.push_back({D->Key, std::strerror(ENOSPC)});
        continue;
      }
      if (RegSetValueEx(Key.Get(), Path.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Data.c_str()),
                        DWORD(Data.size() + 1)) != ERROR_SUCCESS ||
          RegFlushKey(Key.Get()) != ERROR_SUCCESS) {
        Failures.push_back({D->Key, "the registry cannot be written"});
        continue;
      }
    }
    // Listed from here on, so a crash during the copy's write leaves it known.
    TWritten& W = FWritten[Path];
    if (W.Key != D->Key) W = TWritten{D->Key, 0, false};
    if (FaultHook && FaultHook(TStep::WriteCopy, Path)) {
      Failures.push_back({D->Key, std::strerror(ENOSPC)});
      continue;
    }
    try {
      if (StepBytes > 0 && D->WriteStep && D->Stamp != 0 && (!D->SaveSize || D->SaveSize() > StepBytes)) {
        // Begun here, written by Continue (see its header).
        FSteps.push_back(std::unique_ptr<TStepWrite>(new TStepWrite{Path, D->Key, D->Stamp, 0, {Path, HeaderOf(*D)}}));
        continue;
      }
      WriteCopy(*D, Path);
      W.Stamp = D->Stamp;
      W.StampKnown = true;
    } catch (const std::exception& Ex) {
      // A full disk or a refused folder: the previous copy stays; tried again next tick.
      Failures.push_back({D->Key, Ex.what()});
    }
  }
  return Failures;
}

std::vector<TAutoSaveStore::TFailure> TAutoSaveStore::Continue(const std::vector<TAutoSaveDocument>& Documents,
                                                               uint64_t StepBytes) {
  std::vector<TFailure> Failures;
  if (FSteps.empty()) return Failures;
  const TAutoSaveDocument* D = nullptr;
  for (const TAutoSaveDocument& X : Documents)
    if (X.Key == FSteps.front()->Key && X.Modified && X.WriteStep && X.Stamp != 0 &&
        CopyPathOf(X.Key) == FSteps.front()->Path)
      D = &X;
  if (!D) {
    // Saved or closed since the copy began: no copy is wanted (the next tick deletes the
    // previous one); what was written goes, temporary and all.
    FSteps.erase(FSteps.begin());
    return Failures;
  }
  if (D->Stamp != FSteps.front()->Stamp) {
    // Changed since the copy began: what was written is no copy of any text the document
    // had. Begun again from the text as it is now, at once rather than at the next tick;
    // overtaken a second time, the new one is written whole in this step, so that typing
    // that never pauses still gets its copy within the interval.
    const int Restarts = FSteps.front()->Restarts + 1;
    const std::string Path = FSteps.front()->Path;
    try {
      FSteps.front().reset();  // its temporary goes before another is made
      FSteps.front() =
          std::unique_ptr<TStepWrite>(new TStepWrite{Path, D->Key, D->Stamp, 0, {Path, HeaderOf(*D)}, Restarts});
    } catch (const std::exception& Ex) {
      Failures.push_back({D->Key, Ex.what()});
      FSteps.erase(FSteps.begin());
      return Failures;
    }
    if (Restarts > 1) StepBytes = UINT64_MAX;
  }
  TStepWrite& W = *FSteps.front();
  try {
    const uint64_t Part = std::max<uint64_t>(StepBytes ? StepBytes : FStepBytes, 1);
    const bool Whole = W.Copy.AddText([&](TStream& S) { return D->WriteStep(S, W.Pos, Part); });
    W.Copy.StartWriteback();
    if (Whole) {
      W.Copy.Finish();
      auto It = FWritten.find(W.Path);
      if (It != FWritten.end() && It->second.Key == W.Key) {
        It->second.Stamp = W.Stamp;
        It->second.StampKnown = true;
      }
      FSteps.erase(FSteps.begin());
    }
  } catch (const std::exception& Ex) {
    // As a tick's: the previous copy stays, the next tick tries again.
    Failures.push_back({W.Key, Ex.what()});
    FSteps.erase(FSteps.begin());
  }
  return Failures;
}

bool TAutoSaveStore::Retire(std::string_view Key) {
  LoadListed();
  std::erase_if(FSteps, [&](const std::unique_ptr<TStepWrite>& W) { return W->Key == Key; });
  std::vector<std::string> Paths;
  for (const auto& [Path, W] : FWritten)
    if (W.Key == Key) Paths.push_back(Path);
  if (Paths.empty()) return true;
  bool AllGone = true;
  TKey RegKey(FRoot, FSubKey, false);
  for (const std::string& Path : Paths) {
    if (!DeleteCopy(Path)) {
      AllGone = false;
      continue;
    }
    if (RegKey && !(FaultHook && FaultHook(TStep::DeleteValue, Path))) RegDeleteValue(RegKey.Get(), Path.c_str());
    FWritten.erase(Path);
  }
  return AllGone;
}

bool TAutoSaveStore::WriteSession(const std::vector<TSessionDocument>& Documents, std::string& Message) {
  // The sessions a recovery reopened are done with once this one is written.
  auto DropOld = [&] {
    for (const std::string& P : FOldSessions) DeleteCopy(P);
    FOldSessions.clear();
  };
  const std::string Text = FormatSession(Documents);
  if (FSessionKnown && Text == FSessionWritten) {
    DropOld();
    return true;
  }
  if (Documents.empty()) {
    // Nothing open: no session to keep (a crash now loses no document).
    if (!DeleteCopy(SessionPath())) {
      Message = "the session file cannot be deleted";
      return false;
    }
  } else {
    try {
      ForceDirectories(FSaveFolder);
      if (const auto Native = klv::platform::NativePath(FSaveFolder)) chmod(Native->c_str(), 0700);
      TAutoSaveHeader H;
      H.DocumentKey = "session";
      H.Owner = FOwner;
      const std::string Bytes = FormatAutoSaveCopy(H, Text);
      SafeSaveOwnFile(SessionPath(), TOwnFile{0600},
                      [&](TStream& S) { S.WriteBuffer(Bytes.data(), int32_t(Bytes.size())); });
    } catch (const std::exception& Ex) {
      Message = Ex.what();
      return false;
    }
  }
  FSessionKnown = true;
  FSessionWritten = Text;
  DropOld();
  return true;
}

void TAutoSaveStore::DeleteAll() {
  LoadListed();
  FSteps.clear();
  // The sessions a recovery reopened go too: their documents were this run's.
  for (const std::string& P : FOldSessions) DeleteCopy(P);
  FOldSessions.clear();
  DeleteCopy(SessionPath());
  FSessionKnown = false;
  FSessionWritten.clear();
  {
    TKey Key(FRoot, FSubKey, false);
    for (auto It = FWritten.begin(); It != FWritten.end();) {
      if (!DeleteCopy(It->first)) {
        ++It;
        continue;
      }
      if (Key) RegDeleteValue(Key.Get(), It->first.c_str());
      It = FWritten.erase(It);
    }
    if (!Key) {
      FWritten.clear();
      FLoaded = false;
      return;
    }
    // Values left: another running copy's, a crashed one's, or ones that are not ours to
    // touch; the key stays with them.
    if (!Key.Values().empty() || !FWritten.empty()) {
      FWritten.clear();
      FLoaded = false;
      return;
    }
  }
  FWritten.clear();
  FLoaded = false;
  RegDeleteTree(FRoot, FSubKey.c_str());
}

namespace {

int64_t ModifiedNs(const struct stat& St) { return int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec; }

// Renames a damaged file aside ("<name>.damaged", ".damaged.N" up to 999 when that is
// taken), never over an earlier one, under a name no store deletes or offers again: each
// name is claimed by the rename itself, so one taken meanwhile by another run is passed
// over, not replaced. The name it now has (Windows-1251); Shown when it could not be moved.
std::string SetAside(const std::string& Native, const std::string& Shown) {
  std::string Aside = Native + ".damaged";
  for (int N = 1; klv::platform::RenameNoReplace(Native, Aside) != 0; ++N) {
    if (errno != EEXIST || N >= 1000) return Shown;
    Aside = Native + ".damaged." + std::to_string(N);
  }
  const auto Name = klv::platform::PathFromNative(Aside);
  return Name ? *Name : Shown + ".damaged";
}

// What a readable copy of a document with a file is worth against that file as it is now;
// the copy's own time against the file's says which of them was written last.
TRecoveryVerdict JudgeAgainstFile(const TRecoveredCopy& R, const struct stat& CopySt, bool& CopyNewer) {
  CopyNewer = false;
  const auto File = klv::platform::NativePath(R.DocumentKey);
  struct stat FileSt {};
  // A file that is gone: offered, to come back as an untitled document.
  if (!File || stat(File->c_str(), &FileSt) != 0 || !S_ISREG(FileSt.st_mode))
    return R.Legacy ? TRecoveryVerdict::rvUnverified : TRecoveryVerdict::rvOffer;
  try {
    // The copy holds the document's text; its file that text in the file's encoding.
    const std::string AsSaved =
        R.Header.Encoding ? klv::platform::EncodeTextFile(R.Text, *R.Header.Encoding, klv::platform::kCodePage1251)
                          : R.Text;
    if (ReadBytes(*File) == AsSaved) return TRecoveryVerdict::rvSameAsFile;
  } catch (const std::exception&) {
    // Unreadable now: judged by the stamps alone.
  }
  // A copy without its proof is never loaded into the file's document, whatever the times.
  if (R.Legacy) return TRecoveryVerdict::rvUnverified;
  const bool Unchanged = R.Header.HasStamp && R.Header.FileSize == int64_t(FileSt.st_size) &&
                         R.Header.FileModifiedNs == ModifiedNs(FileSt);
  if (Unchanged) return TRecoveryVerdict::rvOffer;
  // The file changed after the document read it: touched, appended to, replaced by a
  // checkout or a sync, or saved by a run killed before it could delete the copy. Its time
  // alone cannot tell a new text from an old one (a touch changes nothing), and the copy
  // holds text the file lacks: the user chooses, told which was written last.
  CopyNewer = ModifiedNs(CopySt) > ModifiedNs(FileSt);
  // A copy that says nothing of the file as read (a document never read from it), written
  // after the file's last change: the file has not changed since, offered as it is.
  if (!R.Header.HasStamp && CopyNewer) return TRecoveryVerdict::rvOffer;
  return TRecoveryVerdict::rvAskBothChanged;
}

}  // namespace

void TAutoSaveStore::RecoverSessions(const std::string& NativeFolder, const std::vector<std::string>& Names,
                                     std::vector<TRecoveredCopy>& Damaged) {
  FRecoveredSession.clear();
  std::unordered_set<std::string> Taken;
  const auto Own = klv::platform::NativePath(SessionPath());
  for (const std::string& N : Names) {
    const std::string Native = NativeFolder + "/" + N;
    if (Own && Native == *Own) continue;
    TAutoSaveHeader H;
    std::string Text, Why;
    std::vector<TSessionDocument> Docs;
    TAutoSaveCopyState State = TAutoSaveCopyState::acsDamaged;
    try {
      State = ParseAutoSaveCopy(ReadBytes(Native), H, Text, Why);
    } catch (const std::exception& Ex) {
      Why = Ex.what();
    }
    if (State == TAutoSaveCopyState::acsWhole && (H.Owner == FOwner || AutoSaveOwnerRunning(H.Owner))) continue;
    const auto Name = klv::platform::PathFromNative(N);
    const std::string Shown = FSaveFolder + "/" + (Name ? *Name : N);
    if (State != TAutoSaveCopyState::acsWhole || !ParseSession(Text, Docs)) {
      TRecoveredCopy R;
      R.Verdict = TRecoveryVerdict::rvDamaged;
      R.Why = Why.empty() ? "the list of open documents is damaged" : Why;
      R.CopyPath = SetAside(Native, Shown);
      Damaged.push_back(std::move(R));
      continue;
    }
    // A document named twice (in two sessions, or twice in one) comes back once; a set of the
    // keys taken, so a session of a hundred thousand documents costs no quadratic search.
    for (TSessionDocument& D : Docs)
      if (Taken.insert(D.Key).second) FRecoveredSession.push_back(std::move(D));
    FOldSessions.push_back(Shown);
  }
}

bool TAutoSaveStore::RecoverCopy(const TAutoSaveEntry& E, TRecoveredCopy& R) {
  const auto Native = klv::platform::NativePath(E.CopyPath);
  struct stat CopySt {};
  if (!Native || lstat(Native->c_str(), &CopySt) != 0 || !S_ISREG(CopySt.st_mode))
    return false;  // listed before written
  R.CopyPath = E.CopyPath;
  R.DocumentKey = E.DocumentKey;
  TAutoSaveCopyState State;
  try {
    State = ParseAutoSaveCopy(ReadBytes(*Native), R.Header, R.Text, R.Why);
  } catch (const std::exception& Ex) {
    State = TAutoSaveCopyState::acsDamaged;
    R.Why = std::string("the copy cannot be read: ") + Ex.what();
  }
  const bool FoundInFolder = E.OwnerTag == "?";
  if (State == TAutoSaveCopyState::acsWhole) {
    // Another running copy of the program still owns it: not ours to offer or delete.
    if (R.Header.Owner == FOwner || AutoSaveOwnerRunning(R.Header.Owner)) return false;
    // Found in the folder only: it must sit under the name its own description gives.
    const std::string Name = E.CopyPath.substr(E.CopyPath.rfind('/') + 1);
    if (FoundInFolder && Name != AutoSaveOwnedCopyName(R.Header.DocumentKey, AutoSaveOwnerTag(R.Header.Owner)))
      return false;
    if (!R.DocumentKey.empty() && R.DocumentKey != R.Header.DocumentKey) {
      State = TAutoSaveCopyState::acsDamaged;
      R.Why = "the copy names another document";
    }
    R.DocumentKey = R.Header.DocumentKey;
  } else if (State == TAutoSaveCopyState::acsLegacy && FoundInFolder) {
    State = TAutoSaveCopyState::acsDamaged;  // an owned name holds a copy without its proof
    R.Why = "the copy has no header";
  }
  if (State == TAutoSaveCopyState::acsDamaged) {
    R.Verdict = TRecoveryVerdict::rvDamaged;
    R.Text.clear();
    R.CopyPath = SetAside(*Native, E.CopyPath);
    if (R.CopyPath != E.CopyPath) {
      TKey Key(FRoot, FSubKey, false);
      if (Key) RegDeleteValue(Key.Get(), E.CopyPath.c_str());
    }
    return true;
  }
  R.Legacy = State == TAutoSaveCopyState::acsLegacy;
  R.Verdict = IsUntitledKey(R.DocumentKey) ? (R.Legacy ? TRecoveryVerdict::rvUnverified : TRecoveryVerdict::rvOffer)
                                           : JudgeAgainstFile(R, CopySt, R.CopyNewer);
  // Taken over: the next tick deletes it unless a modified document wants it under this
  // owner's name (it never does: that name is another).
  FWritten[R.CopyPath] = TWritten{R.DocumentKey, 0, false};
  return true;
}

std::vector<TRecoveredCopy> TAutoSaveStore::Recover() {
  LoadListed();
  // Listed copies first, in the registry's order; then the folder's own that describe
  // themselves (the registry may have been lost or set aside).
  std::vector<TAutoSaveEntry> Candidates;
  std::set<std::string> Seen;
  for (TAutoSaveEntry& E : ReadEntries())
    if (E.OwnerTag != FOwnerTag && Seen.insert(E.CopyPath).second) Candidates.push_back(std::move(E));
  std::vector<TRecoveredCopy> Out;
  const auto NativeFolder = klv::platform::NativePath(FSaveFolder);
  if (NativeFolder) {
    std::vector<std::string> Copies, Sessions;
    if (DIR* Dir = opendir(NativeFolder->c_str())) {
      const std::string_view Owned = kOwnedSuffix;
      while (dirent* Ent = readdir(Dir)) {
        const std::string N = Ent->d_name;
        if (N.size() > Owned.size() && N.compare(N.size() - Owned.size(), Owned.size(), Owned) == 0)
          Copies.push_back(N);
        else if (N.size() == 20 && N.rfind("session.", 0) == 0 && N.compare(16, 4, ".kws") == 0)
          Sessions.push_back(N);
      }
      closedir(Dir);
    }
    std::sort(Copies.begin(), Copies.end());
    std::sort(Sessions.begin(), Sessions.end());
    // The sessions of owners that no longer run: their documents reopen.
    RecoverSessions(*NativeFolder, Sessions, Out);
    for (const std::string& N : Copies) {
      const auto Name = klv::platform::PathFromNative(N);
      if (!Name || !Seen.insert(FSaveFolder + "/" + *Name).second) continue;
      TAutoSaveEntry E;
      E.CopyPath = FSaveFolder + "/" + *Name;
      E.OwnerTag = "?";  // known once read
      Candidates.push_back(std::move(E));
    }
  }
  for (const TAutoSaveEntry& E : Candidates) {
    TRecoveredCopy R;
    if (RecoverCopy(E, R)) Out.push_back(std::move(R));
  }
  return Out;
}

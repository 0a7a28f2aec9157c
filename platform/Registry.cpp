// The Win32 registry calls over the registry store: open keys, access rights, the
// journal of this process's changes, and when they are written.
//
// An open key remembers its root and its path, not a node, so a key deleted behind an
// open handle gives ERROR_KEY_DELETED and a merge with another process's changes never
// leaves a handle pointing at freed memory.
//
// When changes reach the file: RegFlushKey writes the key's root; closing the last
// handle that was opened with write access under a root writes that root; and every
// root with pending changes is written at process exit. Nothing is written per
// RegSetValueEx. While a write batch is open, closing and RegFlushKey write nothing: the
// batch's end writes each changed root once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/CodePages.h"
#include "platform/RegistryStore.h"
#include "platform/ThreadSafety.h"
#include "platform/win32_kernel.h"
#include "platform/win32_registry.h"

using namespace klv::platform;
using namespace klv::platform::registry;

namespace {

constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// This process's changes since its last write. A program that sets the same value again
// and again between writes (a position, a counter) must not grow it: an earlier setting
// of the same value is updated in place (keeping its place, so the file keeps the order
// the values were created in), unless the value or a key above it was deleted since.
class ChangeJournal {
 public:
  const std::vector<RegOp>& Ops() const { return FOps; }
  bool empty() const { return FOps.empty(); }
  size_t size() const { return FOps.size(); }
  void clear() {
    FOps.clear();
    FLastSet.clear();
  }

  void SetValue(const std::vector<std::string>& Path, RegValue V) {
    std::string Id = ValueId(Path, V.Name);
    if (auto It = FLastSet.find(Id); It != FLastSet.end()) {
      RegOp& Op = FOps[It->second];
      Op.Value.Type = V.Type;
      Op.Value.Data = std::move(V.Data);
      return;
    }
    FLastSet.emplace(std::move(Id), FOps.size());
    FOps.push_back(RegOp{RegOp::SetValue, Path, std::move(V)});
  }
  void CreateKey(std::vector<std::string> Path) { FOps.push_back(RegOp{RegOp::CreateKey, std::move(Path), {}}); }
  void DeleteValue(const std::vector<std::string>& Path, const std::string& Name) {
    FLastSet.erase(ValueId(Path, Name));
    FOps.push_back(RegOp{RegOp::DeleteValue, Path, RegValue{Name, 0, {}}});
  }
  void DeleteKey(std::vector<std::string> Path) {
    FLastSet.clear();  // rare: forgetting every later setting only costs journal entries
    FOps.push_back(RegOp{RegOp::DeleteKey, std::move(Path), {}});
  }

 private:
  // The case-folded path and name, each part prefixed with its length.
  static std::string ValueId(const std::vector<std::string>& Path, std::string_view Name) {
    std::string Id;
    auto Add = [&Id](std::string_view Part) {
      Id += std::to_string(Part.size());
      Id.push_back(':');
      Id += Cp1251UpperCase(Part);
    };
    for (const auto& N : Path) Add(N);
    Add(Name);
    return Id;
  }

  std::vector<RegOp> FOps;
  std::unordered_map<std::string, size_t> FLastSet;  // value -> its SetValue in FOps
};

struct RootState {
  const char* Name;
  uintptr_t Predefined;
  bool Loaded = false;
  RegKey Tree;
  FileStamp Stamp;  // the file text Tree was read from or written as
  ChangeJournal Journal;
  int WriteHandles = 0;
};

struct OpenKey {
  size_t Root;
  std::vector<std::string> Path;
  REGSAM Access;
  // The key Path led to when the trees had the shape CachedShape (Registry::Shape): a
  // handle used many times walks its path once, not at every call.
  RegKey* Cached = nullptr;
  uint64_t CachedShape = 0;
};

struct Registry {
  klv::Mutex Lock;
  RootState Roots[5] KLV_GUARDED_BY(Lock) = {
      {"HKEY_CLASSES_ROOT", 0x80000000u}, {"HKEY_CURRENT_USER", 0x80000001u},   {"HKEY_LOCAL_MACHINE", 0x80000002u},
      {"HKEY_USERS", 0x80000003u},        {"HKEY_CURRENT_CONFIG", 0x80000005u},
  };
  std::map<uintptr_t, OpenKey> Handles KLV_GUARDED_BY(Lock);
  // Apart from the kernel's handle numbers, so a key handle given to CloseHandle (or a
  // file handle to RegCloseKey) is refused instead of closing something else.
  uintptr_t NextHandle KLV_GUARDED_BY(Lock) = 0x40000000;
  std::string Directory KLV_GUARDED_BY(Lock);  // "" until first needed
  std::string Problems KLV_GUARDED_BY(Lock);
  klv::platform::RegistryWriteError LastWriteError KLV_GUARDED_BY(Lock);
  bool AtExitRegistered KLV_GUARDED_BY(Lock) = false;
  int OpenBatches KLV_GUARDED_BY(Lock) = 0;
  // Changes whenever a key may have moved or gone (a key added, deleted or emptied, a tree
  // loaded, merged or dropped): keys live in vectors, so an added sibling moves them.
  uint64_t Shape KLV_GUARDED_BY(Lock) = 1;
};

Registry& Reg() {
  // Never destroyed: the exit handler and late callers may still use it.
  static auto* R = new Registry();
  return *R;
}

std::string DefaultDirectory() {
  const char* Xdg = getenv("XDG_CONFIG_HOME");
  if (Xdg && *Xdg == '/') return std::string(Xdg) + "/kelvora";
  const char* Home = getenv("HOME");
  return std::string(Home && *Home ? Home : "/tmp") + "/.config/kelvora";
}

const std::string& Directory(Registry& R) KLV_REQUIRES(R.Lock) {
  if (R.Directory.empty()) R.Directory = DefaultDirectory();
  return R.Directory;
}

void Report(Registry& R, const std::string& Problem) KLV_REQUIRES(R.Lock) {
  if (Problem.empty()) return;
  fprintf(stderr, "kelvora: %s\n", Problem.c_str());
  if (!R.Problems.empty()) R.Problems += "\n";
  R.Problems += Problem;
}

bool FlushRoot(Registry& R, RootState& Root);

// Writes every root with changes where no caller is left to hear of a failure (the exit,
// a write batch's end): a failure is said on stderr and its changes stay pending.
bool FlushAllSayingFailures(Registry& R) KLV_REQUIRES(R.Lock) {
  bool Ok = true;
  for (auto& Root : R.Roots) {
    if (FlushRoot(R, Root)) continue;
    fprintf(stderr, "kelvora: settings of %s were not saved: %s\n", Root.Name, R.LastWriteError.Text.c_str());
    Ok = false;
  }
  return Ok;
}

void FlushAllAtExit() {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  FlushAllSayingFailures(R);
}

RootState& Loaded(Registry& R, RootState& Root) KLV_REQUIRES(R.Lock) {
  if (!R.AtExitRegistered) {
    R.AtExitRegistered = true;
    std::atexit(FlushAllAtExit);
  }
  if (!Root.Loaded) {
    LoadResult L = LoadRootFile(Directory(R), Root.Name);
    Root.Tree = std::move(L.Tree);
    ++R.Shape;
    Root.Stamp = L.Stamp;
    Root.Loaded = true;
    Report(R, L.Problem);
  }
  return Root;
}

bool FlushRoot(Registry& R, RootState& Root) KLV_REQUIRES(R.Lock) {
  if (!Root.Loaded || Root.Journal.empty()) return true;
  std::string Problem;
  WriteFailure Failure;
  const bool Ok =
      MergeIntoRootFile(Directory(R), Root.Name, Root.Journal.Ops(), Root.Tree, Root.Stamp, Problem, Failure);
  ++R.Shape;  // the merge may have rebuilt the tree from the file
  Report(R, Problem);
  if (!Ok) {
    // The changes stay in the journal and are tried again at the next flush.
    R.LastWriteError = {Failure.File, Failure.Errno ? ErrorFromErrno(Failure.Errno) : ERROR_CANTWRITE, Failure.Text};
    return false;
  }
  Root.Journal.clear();
  return true;
}

// A resolved key handle; Key is null when the key no longer exists.
struct Resolved {
  RootState* Root = nullptr;
  const std::vector<std::string>* Path = nullptr;  // the handle's own, valid while the lock is held
  REGSAM Access = 0;
  RegKey* Key = nullptr;
};

LONG Resolve(Registry& R, HKEY H, Resolved& Out) KLV_REQUIRES(R.Lock) {
  const auto V = reinterpret_cast<uintptr_t>(H);
  for (auto& Root : R.Roots) {
    if (Root.Predefined == V) {
      static const std::vector<std::string> NoPath;
      Out.Root = &Loaded(R, Root);
      Out.Path = &NoPath;
      Out.Access = KEY_ALL_ACCESS;
      Out.Key = &Root.Tree;
      return ERROR_SUCCESS;
    }
  }
  auto It = R.Handles.find(V);
  if (It == R.Handles.end()) return ERROR_INVALID_HANDLE;
  OpenKey& Open = It->second;
  Out.Root = &Loaded(R, R.Roots[Open.Root]);
  Out.Path = &Open.Path;
  Out.Access = Open.Access;
  if (Open.Cached && Open.CachedShape == R.Shape) {
    Out.Key = Open.Cached;
    return ERROR_SUCCESS;
  }
  Open.Cached = nullptr;
  Out.Key = &Out.Root->Tree;
  for (const auto& N : Open.Path) {
    Out.Key = Out.Key->FindSubKey(N);
    if (!Out.Key) return ERROR_KEY_DELETED;
  }
  Open.Cached = Out.Key;
  Open.CachedShape = R.Shape;
  return ERROR_SUCCESS;
}

// Splits "a\b\c" into names; a leading '\' is refused, empty parts between separators
// and a trailing '\' are ignored.
LONG SplitPath(LPCSTR SubKey, std::vector<std::string>& Names) {
  Names.clear();
  if (!SubKey || !*SubKey) return ERROR_SUCCESS;
  if (*SubKey == '\\') return ERROR_BAD_PATHNAME;
  std::string_view S(SubKey);
  size_t Pos = 0;
  while (Pos <= S.size()) {
    size_t End = S.find('\\', Pos);
    if (End == std::string_view::npos) End = S.size();
    if (End > Pos) {
      if (End - Pos > kMaxKeyNameLength) return ERROR_INVALID_PARAMETER;
      Names.emplace_back(S.substr(Pos, End - Pos));
    }
    Pos = End + 1;
  }
  if (Names.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

size_t RootIndex(Registry& R, RootState* Root) { return static_cast<size_t>(Root - R.Roots); }

// Key: the key Path leads to now, so the handle's first use need not walk the path again.
HKEY NewHandle(Registry& R, RootState* Root, std::vector<std::string> Path, REGSAM Access, RegKey* Key)
    KLV_REQUIRES(R.Lock) {
  const uintptr_t H = R.NextHandle;
  R.NextHandle += 4;
  R.Handles.emplace(H, OpenKey{RootIndex(R, Root), std::move(Path), Access, Key, R.Shape});
  if (Access & kWriteRights) ++Root->WriteHandles;
  return reinterpret_cast<HKEY>(H);
}

REGSAM NormalizeAccess(REGSAM Access) {
  if (Access & MAXIMUM_ALLOWED) return KEY_ALL_ACCESS;
  return Access & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
}

std::string ValueName(LPCSTR Name) { return Name ? std::string(Name) : std::string(); }

bool IsStringType(DWORD Type) { return Type == REG_SZ || Type == REG_EXPAND_SZ || Type == REG_MULTI_SZ; }

// Copies a value's data out with the Win32 size conventions.
LONG DeliverData(const RegValue& V, DWORD* Type, BYTE* Data, DWORD* DataSize) {
  if (Type) *Type = V.Type;
  const auto Size = static_cast<DWORD>(V.Data.size());
  if (!Data) {
    if (DataSize) *DataSize = Size;
    return ERROR_SUCCESS;
  }
  if (!DataSize) return ERROR_INVALID_PARAMETER;
  const DWORD Room = *DataSize;
  *DataSize = Size;
  if (Room < Size) return ERROR_MORE_DATA;
  if (Size) std::memcpy(Data, V.Data.data(), Size);
  // Text stored without its terminating NUL gets one when there is room (not counted).
  if (IsStringType(V.Type) && Room > Size && (Size == 0 || V.Data.back() != '\0')) Data[Size] = 0;
  return ERROR_SUCCESS;
}

LONG DeliverName(const std::string& Name, LPSTR Buffer, DWORD* Length) {
  if (!Buffer || !Length) return ERROR_INVALID_PARAMETER;
  if (Name.size() + 1 > *Length) {
    *Length = static_cast<DWORD>(Name.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(Buffer, Name.c_str(), Name.size() + 1);
  *Length = static_cast<DWORD>(Name.size());
  return ERROR_SUCCESS;
}

size_t PathLength(const std::vector<std::string>& Path) {
  size_t N = Path.empty() ? 0 : Path.size() - 1;
  for (const auto& Name : Path) N += Name.size();
  return N;
}

LONG OpenOrCreate(HKEY Key, LPCSTR SubKey, REGSAM Access, bool Create, HKEY* Result, DWORD* Disposition) {
  if (!Result) return ERROR_INVALID_PARAMETER;
  *Result = nullptr;
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P)) return E;
  std::vector<std::string> Names;
  if (LONG E = SplitPath(SubKey, Names)) return E;
  if (P.Path->size() + Names.size() > kMaxDepth) return ERROR_INVALID_PARAMETER;
  if (PathLength(*P.Path) + (P.Path->empty() || Names.empty() ? 0 : 1) + PathLength(Names) > kMaxPathLength)
    return ERROR_INVALID_PARAMETER;
  Access = NormalizeAccess(Access);
  RegKey* K = P.Key;
  bool CreatedAny = false;
  std::vector<std::string> Path = *P.Path;
  for (const auto& N : Names) {
    RegKey* Next = K->FindSubKey(N);
    if (!Next) {
      if (!Create) return ERROR_FILE_NOT_FOUND;
      if (!(P.Access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
      Next = &K->SubKey(N);
      ++R.Shape;
      CreatedAny = true;
    }
    Path.push_back(Next->Name);
    K = Next;
  }
  if (CreatedAny) P.Root->Journal.CreateKey(Path);
  if (Disposition) *Disposition = CreatedAny ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *Result = NewHandle(R, P.Root, std::move(Path), Access, K);
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegCreateKeyEx(HKEY Key, LPCSTR SubKey, DWORD, LPSTR, DWORD, REGSAM Access, SECURITY_ATTRIBUTES*, HKEY* Result,
                    DWORD* Disposition) {
  return OpenOrCreate(Key, SubKey, Access, true, Result, Disposition);
}

LONG RegOpenKeyEx(HKEY Key, LPCSTR SubKey, DWORD, REGSAM Access, HKEY* Result) {
  return OpenOrCreate(Key, SubKey, Access, false, Result, nullptr);
}

LONG RegCreateKey(HKEY Key, LPCSTR SubKey, HKEY* Result) {
  return OpenOrCreate(Key, SubKey, KEY_ALL_ACCESS, true, Result, nullptr);
}

LONG RegOpenKey(HKEY Key, LPCSTR SubKey, HKEY* Result) {
  return OpenOrCreate(Key, SubKey, KEY_ALL_ACCESS, false, Result, nullptr);
}

LONG RegCloseKey(HKEY Key) {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  const auto V = reinterpret_cast<uintptr_t>(Key);
  for (auto& Root : R.Roots)
    if (Root.Predefined == V) return ERROR_SUCCESS;
  auto It = R.Handles.find(V);
  if (It == R.Handles.end()) return ERROR_INVALID_HANDLE;
  RootState& Root = R.Roots[It->second.Root];
  const bool Writer = (It->second.Access & kWriteRights) != 0;
  R.Handles.erase(It);
  // The handle is closed either way; a failed write is not reported as success.
  if (Writer && --Root.WriteHandles == 0 && R.OpenBatches == 0 && !FlushRoot(R, Root)) return R.LastWriteError.Code;
  return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY Key) {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P); E && E != ERROR_KEY_DELETED) return E;
  if (R.OpenBatches > 0) return ERROR_SUCCESS;  // the batch's end writes it
  return FlushRoot(R, *P.Root) ? ERROR_SUCCESS : R.LastWriteError.Code;
}

LONG RegSetValueEx(HKEY Key, LPCSTR ValueNameText, DWORD, DWORD Type, const BYTE* Data, DWORD DataSize) {
  if (!Data && DataSize) return ERROR_INVALID_PARAMETER;
  if ((Type == REG_DWORD || Type == REG_DWORD_BIG_ENDIAN) && DataSize != 4) return ERROR_INVALID_PARAMETER;
  if (Type == REG_QWORD && DataSize != 8) return ERROR_INVALID_PARAMETER;
  const std::string Name = ValueName(ValueNameText);
  if (Name.size() > kMaxValueNameLength) return ERROR_INVALID_PARAMETER;
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P)) return E;
  if (!(P.Access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  RegValue V{Name, Type, std::string(reinterpret_cast<const char*>(Data), DataSize)};
  P.Key->SetValue(V);
  P.Root->Journal.SetValue(*P.Path, std::move(V));
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY Key, LPCSTR ValueNameText, DWORD* Reserved, DWORD* Type, BYTE* Data, DWORD* DataSize) {
  if (Reserved) return ERROR_INVALID_PARAMETER;
  if (Data && !DataSize) return ERROR_INVALID_PARAMETER;
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P)) return E;
  if (!(P.Access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  const RegValue* V = P.Key->FindValue(ValueName(ValueNameText));
  if (!V) return ERROR_FILE_NOT_FOUND;
  return DeliverData(*V, Type, Data, DataSize);
}

LONG RegDeleteValue(HKEY Key, LPCSTR ValueNameText) {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P)) return E;
  if (!(P.Access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  const RegValue* V = P.Key->FindValue(ValueName(ValueNameText));
  if (!V) return ERROR_FILE_NOT_FOUND;
  const std::string Name = V->Name;  // as stored; V goes with the value
  P.Root->Journal.DeleteValue(*P.Path, Name);
  P.Key->DeleteValue(Name);
  return ERROR_SUCCESS;
}

namespace {

// Deletes the key at Key\SubKey (Key itself when SubKey is empty); Tree: with all below.
LONG DeleteKeyImpl(HKEY Key, LPCSTR SubKey, bool Tree) {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P)) return E;
  if (!(P.Access & kWriteRights)) return ERROR_ACCESS_DENIED;
  std::vector<std::string> Names;
  if (LONG E = SplitPath(SubKey, Names)) return E;
  std::vector<std::string> Path = *P.Path;
  RegKey* K = P.Key;
  for (const auto& N : Names) {
    K = K->FindSubKey(N);
    if (!K) return ERROR_FILE_NOT_FOUND;
    Path.push_back(K->Name);
  }
  if (Tree && Names.empty()) {
    // The key stays; everything in it goes.
    for (const auto& V : K->Values()) P.Root->Journal.DeleteValue(Path, V.Name);
    for (const auto& S : K->SubKeys()) {
      auto SubPath = Path;
      SubPath.push_back(S.Name);
      P.Root->Journal.DeleteKey(std::move(SubPath));
    }
    K->Clear();
    ++R.Shape;
    return ERROR_SUCCESS;
  }
  if (Path.empty()) return ERROR_ACCESS_DENIED;  // a root key cannot be deleted
  if (!Tree && !K->SubKeys().empty()) return ERROR_ACCESS_DENIED;
  Apply(P.Root->Tree, RegOp{RegOp::DeleteKey, Path, {}});
  ++R.Shape;
  P.Root->Journal.DeleteKey(std::move(Path));
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegDeleteKey(HKEY Key, LPCSTR SubKey) {
  if (!SubKey) return ERROR_INVALID_PARAMETER;
  return DeleteKeyImpl(Key, SubKey, false);
}

LONG RegDeleteTree(HKEY Key, LPCSTR SubKey) { return DeleteKeyImpl(Key, SubKey, true); }

LONG RegEnumKeyEx(HKEY Key, DWORD Index, LPSTR Name, DWORD* NameLength, DWORD* Reserved, LPSTR Class,
                  DWORD* ClassLength, FILETIME* LastWriteTime) {
  if (Reserved) return ERROR_INVALID_PARAMETER;
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P)) return E;
  if (!(P.Access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
  if (Index >= P.Key->SubKeys().size()) return ERROR_NO_MORE_ITEMS;
  if (Class && ClassLength && *ClassLength) *Class = '\0';
  if (ClassLength) *ClassLength = 0;
  if (LastWriteTime) *LastWriteTime = FILETIME{0, 0};
  return DeliverName(P.Key->SubKeys()[Index].Name, Name, NameLength);
}

LONG RegEnumKey(HKEY Key, DWORD Index, LPSTR Name, DWORD NameLength) {
  return RegEnumKeyEx(Key, Index, Name, &NameLength, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValue(HKEY Key, DWORD Index, LPSTR ValueNameText, DWORD* ValueNameLength, DWORD* Reserved, DWORD* Type,
                  BYTE* Data, DWORD* DataSize) {
  if (Reserved || (Data && !DataSize)) return ERROR_INVALID_PARAMETER;
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P)) return E;
  if (!(P.Access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  if (Index >= P.Key->Values().size()) return ERROR_NO_MORE_ITEMS;
  const RegValue& V = P.Key->Values()[Index];
  if (LONG E = DeliverName(V.Name, ValueNameText, ValueNameLength)) return E;
  return DeliverData(V, Type, Data, DataSize);
}

LONG RegQueryInfoKey(HKEY Key, LPSTR Class, DWORD* ClassLength, DWORD* Reserved, DWORD* SubKeys, DWORD* MaxSubKeyLength,
                     DWORD* MaxClassLength, DWORD* Values, DWORD* MaxValueNameLength, DWORD* MaxValueLength,
                     DWORD* SecurityDescriptor, FILETIME* LastWriteTime) {
  if (Reserved) return ERROR_INVALID_PARAMETER;
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  Resolved P;
  if (LONG E = Resolve(R, Key, P)) return E;
  if (!(P.Access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  const RegKey& K = *P.Key;
  if (Class && ClassLength && *ClassLength) *Class = '\0';
  if (ClassLength) *ClassLength = 0;
  if (SubKeys) *SubKeys = static_cast<DWORD>(K.SubKeys().size());
  if (Values) *Values = static_cast<DWORD>(K.Values().size());
  DWORD MaxSub = 0, MaxName = 0, MaxData = 0;
  for (const auto& S : K.SubKeys()) MaxSub = std::max<DWORD>(MaxSub, static_cast<DWORD>(S.Name.size()));
  for (const auto& V : K.Values()) {
    MaxName = std::max<DWORD>(MaxName, static_cast<DWORD>(V.Name.size()));
    MaxData = std::max<DWORD>(MaxData, static_cast<DWORD>(V.Data.size()));
  }
  if (MaxSubKeyLength) *MaxSubKeyLength = MaxSub;
  if (MaxClassLength) *MaxClassLength = 0;
  if (MaxValueNameLength) *MaxValueNameLength = MaxName;
  if (MaxValueLength) *MaxValueLength = MaxData;
  if (SecurityDescriptor) *SecurityDescriptor = 0;
  if (LastWriteTime) *LastWriteTime = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

namespace klv::platform {

void RegistrySetDirectory(const std::string& NativeDirectory) {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  for (auto& Root : R.Roots) FlushRoot(R, Root);
  R.Directory = NativeDirectory;
  for (auto& Root : R.Roots) {
    Root.Loaded = false;
    Root.Tree = RegKey{};
    ++R.Shape;
    Root.Stamp = FileStamp{};
    Root.Journal.clear();
  }
}

std::string RegistryDirectory() {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  return Directory(R);
}

void RegistryReset() {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  for (auto& Root : R.Roots) {
    Root.Loaded = false;
    Root.Tree = RegKey{};
    ++R.Shape;
    Root.Stamp = FileStamp{};
    Root.Journal.clear();
    Root.WriteHandles = 0;
  }
  R.Handles.clear();
  R.Problems.clear();
  R.LastWriteError = {};
}

bool RegistryFlushAll() {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  bool Ok = true;
  for (auto& Root : R.Roots) Ok = FlushRoot(R, Root) && Ok;
  return Ok;
}

RegistryWriteBatch::RegistryWriteBatch() {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  ++R.OpenBatches;
}

RegistryWriteBatch::~RegistryWriteBatch() {
  if (!FEnded) End();
}

bool RegistryWriteBatch::End() {
  FEnded = true;
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  if (--R.OpenBatches > 0) return true;
  return FlushAllSayingFailures(R);
}

size_t RegistryPendingChanges() {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  size_t N = 0;
  for (auto& Root : R.Roots) N += Root.Journal.size();
  return N;
}

RegistryWriteError RegistryLastWriteError() {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  return R.LastWriteError;
}

std::string RegistryLoadProblem() {
  Registry& R = Reg();
  klv::LockGuard G(R.Lock);
  return R.Problems;
}

}  // namespace klv::platform

// Auto-save copies and their registry list (see AutoSaveStore.h).
#include "app/AutoSaveStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"
#include "platform/win32_kernel.h"

namespace {

// The registry key, opened (or created) for the life of the object; closing it writes what
// is pending.
class TKey {
 public:
  // With Create false a missing key stays missing, and the object tests false.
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
      // A value name has at most 16383 characters, so this holds it with its terminator. It is
      // made anew each round because the name is moved into Out.
      std::string Name(16384, '\0');
      DWORD NameLen = DWORD(Name.size());
      DWORD Type = 0, DataLen = 0;
      LONG R = RegEnumValue(FKey, I, Name.data(), &NameLen, nullptr, &Type, nullptr, &DataLen);
      if (R != ERROR_SUCCESS) break;
      Name.resize(NameLen);
      if (Type != REG_SZ) continue;
      // One byte more than reported, since REG_SZ data may be stored without its terminator.
      std::string Data(DataLen + 1, '\0');
      DWORD Size = DWORD(Data.size());
      if (RegQueryValueEx(FKey, Name.c_str(), nullptr, &Type, reinterpret_cast<BYTE*>(Data.data()), &Size) !=
          ERROR_SUCCESS)
        continue;
      // Cuts to the bytes really read; the loop below then drops the terminators. Zeros inside the
      // text stay, and ParseAutoSaveEntry refuses them.
      Data.resize(std::min<size_t>(Size, Data.size()));
      while (!Data.empty() && Data.back() == '\0') Data.pop_back();
      Out.emplace_back(std::move(Name), std::move(Data));
    }
    return Out;
  }

 private:
  HKEY FKey = nullptr;
};

}  // namespace

// The result is part of the file names on disk: with another hash, ParseAutoSaveEntry would refuse
// the copies an earlier run left for documents with a path.
uint32_t AutoSaveHash(std::string_view Key) {
  uint32_t H = 2166136261u;
  for (char C : Key) {
    // Where char is signed, a Windows-1251 letter would otherwise be sign-extended and flip the
    // upper bits too.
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
  static const char Hex[] = "0123456789abcdef";
  const uint32_t H = AutoSaveHash(Key);
  std::string Out(8, '0');
  // Fills from the right, lowest four bits first: 0x1a2b3c4d puts 'd' at 7 and '1' at 0. All eight
  // digits are written, so leading zeros stay.
  for (int I = 0; I < 8; ++I) Out[7 - I] = Hex[(H >> (4 * I)) & 0xF];
  return Out + "_" + InsertBeforeFirstDot(Key.substr(Slash + 1), '~');
}

// Works the copy's name out again from Data and compares, rather than taking Name apart. Entry is
// written only on success.
bool ParseAutoSaveEntry(std::string_view Name, std::string_view Data, std::string_view SaveFolder,
                        TAutoSaveEntry& Entry) {
  if (Data.empty() || SaveFolder.empty() || Data.find('\0') != std::string_view::npos) return false;
  const std::string CopyName = AutoSaveCopyName(Data);
  // The copy must lie directly in the folder under a plain name: an untitled key holding a
  // path step ("..") or a control character never names a file to touch.
  if (CopyName.find_first_of("/\\") != std::string::npos || CopyName.rfind("..", 0) == 0) return false;
  for (char C : CopyName)
    if (uint8_t(C) < ' ') return false;
  // The length is compared first, which keeps the later indexing in range: "/data/KLV_Save" (14)
  // with "1a2b3c4d_index~.html" (20) needs a Name of 35.
  if (Name.size() != SaveFolder.size() + 1 + CopyName.size() || Name.substr(0, SaveFolder.size()) != SaveFolder ||
      Name[SaveFolder.size()] != '/' || Name.substr(SaveFolder.size() + 1) != CopyName)
    return false;
  Entry.CopyPath = std::string(Name);
  Entry.DocumentKey = std::string(Data);
  return true;
}

TAutoSaveStore::TAutoSaveStore(HKEY Root, std::string SubKey, std::string SaveFolder)
    : FRoot(Root), FSubKey(std::move(SubKey)), FSaveFolder(std::move(SaveFolder)) {}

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
  // StampKnown is false, so the first Tick either rewrites such a copy or deletes it as stale.
  for (TAutoSaveEntry& E : ReadEntries()) FWritten[E.CopyPath] = TWritten{std::move(E.DocumentKey), 0, false};
}

// True means the copy is gone, even if it was gone already; only then may the caller drop its
// value.
bool TAutoSaveStore::DeleteCopy(const std::string& CopyPath) {
  if (FaultHook && FaultHook(TStep::DeleteCopy, CopyPath)) return false;
  const auto Native = klv::platform::NativePath(CopyPath);
  if (!Native) return false;
  struct stat St {};
  // lstat doesn't follow links, so a symbolic link in the copy's place fails the regular file test
  // below and its target is left alone.
  if (lstat(Native->c_str(), &St) != 0) return errno == ENOENT;
  if (!S_ISREG(St.st_mode)) return false;  // never anything but a copy we made
  return unlink(Native->c_str()) == 0 || errno == ENOENT;
}

void TAutoSaveStore::Tick(const std::vector<TAutoSaveDocument>& Documents) {
  LoadListed();
  // The copies still wanted: modified documents, by copy path.
  std::map<std::string, const TAutoSaveDocument*> Wanted;
  // Two documents with the same copy path give one entry, the first. The pointers reach into
  // Documents, which outlives this call.
  for (const TAutoSaveDocument& D : Documents)
    if (D.Modified && !D.Key.empty()) Wanted.emplace(CopyPathOf(D.Key), &D);

  std::vector<std::string> Stale;
  for (const auto& [Path, W] : FWritten) {
    auto It = Wanted.find(Path);
    // The same path under another key means two documents share a copy name. The old copy is
    // deleted here, and the new document is also due below.
    if (It == Wanted.end() || It->second->Key != W.Key) Stale.push_back(Path);
  }
  std::vector<const TAutoSaveDocument*> Due;
  for (const auto& [Path, D] : Wanted) {
    auto It = FWritten.find(Path);
    // A stamp of 0 means changes aren't counted, so such a document is written at every tick.
    if (It == FWritten.end() || !It->second.StampKnown || D->Stamp == 0 || It->second.Stamp != D->Stamp ||
        It->second.Key != D->Key)
      Due.push_back(D);
  }
  if (Stale.empty() && Due.empty()) return;

  // Creates the key only when there is something to write; a tick that just deletes opens what
  // exists.
  TKey Key(FRoot, FSubKey, !Due.empty());
  for (const std::string& Path : Stale) {
    if (!DeleteCopy(Path)) continue;  // kept listed, tried again next tick
    if (Key && !(FaultHook && FaultHook(TStep::DeleteValue, Path))) RegDeleteValue(Key.Get(), Path.c_str());
    FWritten.erase(Path);
  }
  if (!Key) return;
  if (!Due.empty()) ForceDirectories(FSaveFolder);
  for (const TAutoSaveDocument* D : Due) {
    const std::string Path = CopyPathOf(D->Key);
    if (FaultHook && FaultHook(TStep::WriteValue, Path)) continue;
    const std::string& Data = D->Key;
    // The size counts the terminator. If the write or the flush fails, the copy is skipped, so no
    // copy appears without its value.
    if (RegSetValueEx(Key.Get(), Path.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Data.c_str()),
                      DWORD(Data.size() + 1)) != ERROR_SUCCESS ||
        RegFlushKey(Key.Get()) != ERROR_SUCCESS)
      continue;
    // Listed from here on, so a crash during the copy's write leaves it known.
    TWritten& W = FWritten[Path];
    // A new entry has an empty key and is filled in here. A known one keeps its old stamp, so
    // after a failed save it still differs and is due again.
    if (W.Key != D->Key) W = TWritten{D->Key, 0, false};
    try {
      if (FaultHook && FaultHook(TStep::WriteCopy, Path)) continue;
      SafeSaveFile(Path, [&](TStream& S) {
        if (D->Write) D->Write(S);
      });
      // Reached only when SafeSaveFile didn't throw, so the stamp always belongs to a finished
      // copy.
      W.Stamp = D->Stamp;
      W.StampKnown = true;
    } catch (const std::exception&) {
      // A full disk or a refused folder: the previous copy stays; tried again next tick.
    }
  }
}

void TAutoSaveStore::DeleteAll() {
  bool AllGone = true;
  {
    // The inner block closes this handle before the key itself is deleted below.
    TKey Key(FRoot, FSubKey, false);
    if (!Key) {
      FWritten.clear();
      return;
    }
    // Values() returns a finished list, so deleting values in the loop doesn't shift the indices
    // it was read by.
    for (const auto& [Name, Data] : Key.Values()) {
      TAutoSaveEntry E;
      if (!ParseAutoSaveEntry(Name, Data, FSaveFolder, E)) continue;  // not ours to delete
      if (DeleteCopy(E.CopyPath))
        RegDeleteValue(Key.Get(), Name.c_str());
      else
        AllGone = false;
    }
  }
  FWritten.clear();
  // Makes a later Tick read the list again, with the copies that could not be deleted.
  FLoaded = false;
  // If a copy remains, the key stays with its value, so the next run can still find it.
  if (AllGone) RegDeleteTree(FRoot, FSubKey.c_str());
}

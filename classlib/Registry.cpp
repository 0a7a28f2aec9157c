/*
 * Keeps settings in the registry, either as keys and typed values or in the form of an ini file
 * with sections and idents. TRegistry holds a root key and one open current key, and its value
 * methods work on that current key, so a key has to be opened first. TRegIniFile reuses those
 * methods by making a section's key current for the length of one call, and TRegistryIniFile
 * passes its calls to a TRegIniFile it owns. A path with a leading backslash starts at the root,
 * any other at the current key. Depending on the method, a failure comes back as false, as the
 * caller's default or as an ERegistryException.
 */
#include "classlib/Registry.h"

#include <cstring>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"

KLV_CLASS_IMPL(TRegistry)
KLV_CLASS_IMPL(TRegIniFile)
KLV_CLASS_IMPL(TRegistryIniFile)

namespace {

constexpr const char* SRegCreateFailed = "Failed to create key %s";
constexpr const char* SRegGetDataFailed = "Failed to get data for '%s'";
constexpr const char* SRegSetDataFailed = "Failed to set data for '%s'";
constexpr const char* SInvalidRegType = "Invalid data type for '%s'";
constexpr const char* SRegWriteFailed = "Cannot write file \"%s\". %s";

// Closes Key, writing its changes first when Flush; the result of the write (a failed
// write keeps the changes pending and closes the key all the same).
LONG FlushAndClose(HKEY Key, bool Flush) {
  // The key is closed whatever the flush returned, so a failed write does not leak the handle. The
  // flush error takes precedence, as it is the one that tells of unsaved changes.
  const LONG Flushed = Flush ? RegFlushKey(Key) : ERROR_SUCCESS;
  const LONG Closed = RegCloseKey(Key);
  return Flushed != ERROR_SUCCESS ? Flushed : Closed;
}

// The file path comes from the platform layer in UTF-8 and is converted for the Windows-1251
// message; a path with no such form is shown unconverted rather than dropped.
[[noreturn]] void RaiseWriteFailed(LONG Code) {
  const std::string File = klv::platform::RegistryLastWriteError().File;
  std::string Name;
  if (!klv::classlib::Utf8ToCp1251(File, Name)) Name = File;
  throw ERegistryException(SRegWriteFailed, {Name, SysErrorMessage(static_cast<uint32_t>(Code))});
}

// An empty path counts as relative and so means the base key itself.
bool IsRelative(const std::string& Key) { return Key.empty() || Key[0] != '\\'; }

// Removes one backslash only: "\Software\App" becomes "Software\App", and "\" alone becomes the
// empty path, which means the root.
std::string StripLeading(const std::string& Key) { return IsRelative(Key) ? Key : Key.substr(1); }

// Types without a counterpart here, such as REG_MULTI_SZ, become rdUnknown. The way back turns
// rdUnknown into REG_NONE, so a round trip through the two functions loses such a type;
// RenameValue therefore copies the raw type.
TRegDataType DataTypeToRegData(DWORD Type) {
  switch (Type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
  }
}

DWORD RegDataToDataType(TRegDataType Value) {
  switch (Value) {
    case rdString: return REG_SZ;
    case rdExpandString: return REG_EXPAND_SZ;
    case rdInteger: return REG_DWORD;
    case rdBinary: return REG_BINARY;
    default: return REG_NONE;
  }
}

// Deletes every subkey of Key, depth first.
bool DeleteSubKeys(HKEY Key) {
  for (;;) {
    char name[512];
    DWORD len = sizeof name;
    // The index stays 0 because each pass deletes the subkey it found and the rest move up. With
    // A, B and C, counting up would delete A, then find C at index 1 and miss B. Each failure must
    // return, or the loop would meet the same subkey forever.
    LONG r = RegEnumKeyEx(Key, 0, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) return true;
    if (r != ERROR_SUCCESS) return false;
    HKEY sub = nullptr;
    if (RegOpenKeyEx(Key, name, 0, KEY_ALL_ACCESS, &sub) != ERROR_SUCCESS) return false;
    // The subkey has to be emptied and its handle closed before RegDeleteKey, which refuses a key
    // that still has subkeys.
    bool ok = DeleteSubKeys(sub);
    RegCloseKey(sub);
    if (!ok || RegDeleteKey(Key, name) != ERROR_SUCCESS) return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TRegistry

// A failed write cannot be raised from here: the changes stay pending, are tried again
// at exit, and a failure then is reported on stderr.
TRegistry::~TRegistry() {
  if (FCurrentKey) FlushAndClose(FCurrentKey, !FLazyWrite);
}

// Does nothing without an open key. With FLazyWrite off, the changes are flushed as the key
// closes, and a failed write is raised.
void TRegistry::CloseKey() {
  if (!FCurrentKey) return;
  const LONG Result = FlushAndClose(FCurrentKey, !FLazyWrite);
  // The members are cleared before the error is raised, so the object does not keep a closed
  // handle that the destructor would close again.
  FCurrentKey = nullptr;
  FCurrentPath.clear();
  if (Result != ERROR_SUCCESS) RaiseWriteFailed(Result);
}

// Setting the same root keeps the current key open. Another root closes it first, since the
// current key and its path belong to the old root; if that close raises, the old root stays set.
void TRegistry::SetRootKey(HKEY Value) {
  if (FRootKey == Value) return;
  CloseKey();
  FRootKey = Value;
}

// Without an open current key a relative path also starts at the root.
HKEY TRegistry::GetBaseKey(bool Relative) const {
  return (FCurrentKey == nullptr || !Relative) ? FRootKey : FCurrentKey;
}

// Takes over Value: from here on CloseKey or the destructor closes it.
void TRegistry::ChangeKey(HKEY Value, const std::string& Path) {
  CloseKey();
  FCurrentKey = Value;
  FCurrentPath = Path;
}

// Makes Key current. When it cannot be opened, the result is false and the previous key stays
// current; a failed flush of the previous key is raised from ChangeKey.
bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  const bool relative = IsRelative(Key);
  std::string s = StripLeading(Key);
  HKEY temp = nullptr;
  LONG r;
  // An empty path has nothing to create, so even with CanCreate the base key is just opened again
  // under a second handle.
  if (!CanCreate || s.empty()) {
    r = RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, FAccess, &temp);
  } else {
    DWORD disposition = 0;
    r = RegCreateKeyEx(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess, nullptr, &temp,
                       &disposition);
  }
  if (r != ERROR_SUCCESS) return false;
  // Has to come before ChangeKey, which clears FCurrentPath. With "Software\App" current, "Window"
  // gives "Software\App\Window", an empty Key keeps "Software\App", and "\Other" gives "Other".
  if (relative && FCurrentKey && !FCurrentPath.empty()) s = s.empty() ? FCurrentPath : FCurrentPath + "\\" + s;
  ChangeKey(temp, s);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  const bool relative = IsRelative(Key);
  std::string s = StripLeading(Key);
  HKEY temp = nullptr;
  if (RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, KEY_READ, &temp) != ERROR_SUCCESS) return false;
  // Changed only after a successful open, and it lasts: later calls of OpenKey on this object ask
  // for read access too.
  FAccess = KEY_READ;
  if (relative && FCurrentKey && !FCurrentPath.empty()) s = s.empty() ? FCurrentPath : FCurrentPath + "\\" + s;
  ChangeKey(temp, s);
  return true;
}

// Leaves the current key as it is: the new key's handle is closed at once. A key that already
// exists counts as success. Failure, which includes an empty path, is raised, so the result is
// true whenever the method returns.
bool TRegistry::CreateKey(const std::string& Key) {
  const bool relative = IsRelative(Key);
  std::string s = StripLeading(Key);
  HKEY temp = nullptr;
  DWORD disposition = 0;
  if (s.empty() || RegCreateKeyEx(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess,
                                  nullptr, &temp, &disposition) != ERROR_SUCCESS)
    throw ERegistryException(SRegCreateFailed, {Key});
  RegCloseKey(temp);
  return true;
}

bool TRegistry::DeleteKey(const std::string& Key) {
  const bool relative = IsRelative(Key);
  std::string s = StripLeading(Key);
  // Without this check an empty path would mean the base key, and the contents of the current key
  // or of the whole root would be deleted.
  if (s.empty()) return false;
  HKEY base = GetBaseKey(relative);
  HKEY temp = nullptr;
  if (RegOpenKeyEx(base, s.c_str(), 0, KEY_ALL_ACCESS, &temp) != ERROR_SUCCESS) return false;
  // Deletion is not atomic: when one subkey cannot be removed, the result is false, but those
  // already deleted stay deleted.
  bool ok = DeleteSubKeys(temp);
  RegCloseKey(temp);
  return ok && RegDeleteKey(base, s.c_str()) == ERROR_SUCCESS;
}

// Tries to open the key for reading, so a key that exists but may not be read also gives false.
// The current key does not change.
bool TRegistry::KeyExists(const std::string& Key) {
  const bool relative = IsRelative(Key);
  std::string s = StripLeading(Key);
  HKEY temp = nullptr;
  if (RegOpenKeyEx(GetBaseKey(relative), s.c_str(), 0, KEY_READ, &temp) != ERROR_SUCCESS) return false;
  RegCloseKey(temp);
  return true;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& Value) {
  // Cleared first, so the counts and lengths are zero when the query fails.
  Value = TRegKeyInfo{};
  DWORD subKeys = 0, maxSubKeyLen = 0, values = 0, maxValueLen = 0, maxDataLen = 0;
  if (RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr, &values, &maxValueLen,
                      &maxDataLen, nullptr, &Value.FileTime) != ERROR_SUCCESS)
    return false;
  Value.NumSubKeys = static_cast<int32_t>(subKeys);
  Value.MaxSubKeyLen = static_cast<int32_t>(maxSubKeyLen);
  Value.NumValues = static_cast<int32_t>(values);
  Value.MaxValueLen = static_cast<int32_t>(maxValueLen);
  Value.MaxDataLen = static_cast<int32_t>(maxDataLen);
  return true;
}

bool TRegistry::HasSubKeys() {
  TRegKeyInfo info;
  return GetKeyInfo(info) && info.NumSubKeys > 0;
}

namespace {
// The names an enumeration call (RegEnumKeyEx or RegEnumValue shape) gives for Key, in
// order, into Strings; a name longer than the buffer grows it and is asked for again.
template <typename TEnum>
void EnumNames(HKEY Key, TStrings* Strings, TEnum Enum) {
  TUpdateScope Update(Strings);
  Strings->Clear();
  std::vector<char> name(256);
  for (DWORD i = 0;; ++i) {
    // Set anew on each pass, because the call overwrites it with the length of the name it
    // returned.
    DWORD len = static_cast<DWORD>(name.size());
    LONG r = Enum(Key, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) {
      name.resize(name.size() * 2);
      // Cancels the loop's increment so that the same entry is asked for with the larger buffer.
      // At index 0 the unsigned value wraps around, and ++i brings it back to 0.
      --i;
      continue;
    }
    // Ends on the normal end of the list and on an error alike; the names found so far stay in
    // Strings.
    if (r != ERROR_SUCCESS) break;
    Strings->Add(std::string(name.data(), len));
  }
}
}  // namespace

void TRegistry::GetKeyNames(TStrings* Strings) { EnumNames(FCurrentKey, Strings, RegEnumKeyEx); }

void TRegistry::GetValueNames(TStrings* Strings) { EnumNames(FCurrentKey, Strings, RegEnumValue); }

bool TRegistry::GetDataInfo(const std::string& ValueName, TRegDataInfo& Value) {
  Value = TRegDataInfo{};
  DWORD type = REG_NONE, size = 0;
  // A null data pointer asks for type and size alone, so no buffer is needed.
  if (RegQueryValueEx(FCurrentKey, ValueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
  Value.RegData = DataTypeToRegData(type);
  Value.DataSize = static_cast<int32_t>(size);
  return true;
}

// Tells a missing value (-1) from one stored with no data (0).
int32_t TRegistry::GetDataSize(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

// rdUnknown has two meanings: the value is missing, or its type has no counterpart here.
// ValueExists tells them apart.
TRegDataType TRegistry::GetDataType(const std::string& ValueName) {
  TRegDataInfo info;
  return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

bool TRegistry::ValueExists(const std::string& Name) {
  TRegDataInfo info;
  return GetDataInfo(Name, info);
}

bool TRegistry::DeleteValue(const std::string& Name) {
  return RegDeleteValue(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

// Does nothing when OldName is missing or NewName is taken, so an existing value is not
// overwritten; equal names fall under this too.
void TRegistry::RenameValue(const std::string& OldName, const std::string& NewName) {
  if (!ValueExists(OldName) || ValueExists(NewName)) return;
  DWORD type = REG_NONE, size = 0;
  if (RegQueryValueEx(FCurrentKey, OldName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
  // At least one byte, so that data() points to real storage: a null pointer would make the second
  // query return only the size.
  std::vector<BYTE> data(size ? size : 1);
  if (RegQueryValueEx(FCurrentKey, OldName.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) return;
  // The old value goes only after the new one is stored, so a failed write loses nothing.
  if (RegSetValueEx(FCurrentKey, NewName.c_str(), 0, type, data.data(), size) == ERROR_SUCCESS) DeleteValue(OldName);
}

void TRegistry::PutData(const std::string& Name, const void* Buffer, int32_t BufSize, TRegDataType RegData) {
  // A negative size is refused before the cast, which would turn -1 into 4294967295 bytes.
  if (BufSize < 0 || RegSetValueEx(FCurrentKey, Name.c_str(), 0, RegDataToDataType(RegData),
                                   static_cast<const BYTE*>(Buffer), static_cast<DWORD>(BufSize)) != ERROR_SUCCESS)
    throw ERegistryException(SRegSetDataFailed, {Name});
}

// Returns the number of bytes stored in Buffer. A missing value and a buffer that is too small
// raise the same error; the type is handed back for the caller to check.
int32_t TRegistry::GetData(const std::string& Name, void* Buffer, int32_t BufSize, TRegDataType& RegData) {
  DWORD type = REG_NONE, size = static_cast<DWORD>(BufSize < 0 ? 0 : BufSize);
  if (RegQueryValueEx(FCurrentKey, Name.c_str(), nullptr, &type, static_cast<BYTE*>(Buffer), &size) != ERROR_SUCCESS)
    throw ERegistryException(SRegGetDataFailed, {Name});
  RegData = DataTypeToRegData(type);
  return static_cast<int32_t>(size);
}

std::string TRegistry::ReadString(const std::string& Name) {
  int32_t len = GetDataSize(Name);
  // A missing value reads as an empty string here, whereas ReadInteger raises for it.
  if (len <= 0) return std::string();
  // One byte more than stored, for the NUL the registry adds to a string kept without it.
  std::string r(static_cast<size_t>(len) + 1, '\0');
  TRegDataType type;
  GetData(Name, r.data(), len + 1, type);
  if (type != rdString && type != rdExpandString) throw ERegistryException(SInvalidRegType, {Name});
  // Cuts at the first NUL. "abc" written by WriteString takes 4 bytes, is read into a 5-byte
  // buffer and ends up 3 characters long.
  r.resize(std::strlen(r.c_str()));
  return r;
}

// A missing value, or one longer than four bytes, already fails in GetData; a shorter or equal one
// of another type fails at the type check.
int32_t TRegistry::ReadInteger(const std::string& Name) {
  int32_t value = 0;
  TRegDataType type;
  GetData(Name, &value, sizeof value, type);
  if (type != rdInteger) throw ERegistryException(SInvalidRegType, {Name});
  return value;
}

bool TRegistry::ReadBool(const std::string& Name) { return ReadInteger(Name) != 0; }

// Returns 0 for a missing value. Data of an unknown type is accepted as raw bytes, but known text
// or integer types are refused, as is data larger than the buffer.
int32_t TRegistry::ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize) {
  TRegDataInfo info;
  if (!GetDataInfo(Name, info)) return 0;
  if ((info.RegData != rdBinary && info.RegData != rdUnknown) || info.DataSize > BufSize)
    throw ERegistryException(SInvalidRegType, {Name});
  TRegDataType type;
  return GetData(Name, Buffer, info.DataSize, type);
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
  // The size includes the closing NUL, so "abc" is stored as 4 bytes.
  PutData(Name, Value.c_str(), static_cast<int32_t>(Value.size() + 1), rdString);
}

void TRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
  PutData(Name, Value.c_str(), static_cast<int32_t>(Value.size() + 1), rdExpandString);
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) { PutData(Name, &Value, sizeof Value, rdInteger); }

void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize) {
  PutData(Name, Buffer, BufSize, rdBinary);
}

// ---------------------------------------------------------------------------
// TRegIniFile

TRegIniFile::TRegIniFile(const std::string& FileName, uint32_t AAccess) : TRegistry(AAccess), FFileName(FileName) {
  // The root comes first because changing it closes the current key. FileName is a key path below
  // HKEY_CURRENT_USER, created when missing, and the sections are its subkeys.
  SetRootKey(HKEY_CURRENT_USER);
  OpenKey(FileName, true);
}

// Returns a separate handle that the caller must close, or null when the section cannot be opened.
// An empty section gives a second handle on the current key, so closing it leaves the current one
// open.
HKEY TRegIniFile::GetKey(const std::string& Section) {
  const bool relative = IsRelative(Section);
  HKEY key = nullptr;
  if (RegOpenKeyEx(GetBaseKey(relative), StripLeading(Section).c_str(), 0, GetAccess(), &key) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// Like GetKey, but makes a missing section. An empty name is only opened, as there is nothing to
// create.
HKEY TRegIniFile::CreateSectionKey(const std::string& Section) {
  const bool relative = IsRelative(Section);
  std::string s = StripLeading(Section);
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG r = s.empty() ? RegOpenKeyEx(GetBaseKey(relative), "", 0, GetAccess(), &key)
                     : RegCreateKeyEx(GetBaseKey(relative), s.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, GetAccess(),
                                      nullptr, &key, &disposition);
  return r == ERROR_SUCCESS ? key : nullptr;
}

// Makes a section's key current for the life of the scope, then restores the old one and
// closes the section's key.
class TRegIniFile::TSectionScope {
 public:
  TSectionScope(TRegIniFile& R, HKEY Key) : FR(R), FOld(R.GetCurrentKey()), FKey(Key) { FR.SetCurrentKey(Key); }
  ~TSectionScope() {
    // The old key goes back before the section's key is closed, so the current key is not left as
    // a closed handle.
    FR.SetCurrentKey(FOld);
    RegCloseKey(FKey);
  }
  // A copy would restore and close the same key twice.
  TSectionScope(const TSectionScope&) = delete;
  TSectionScope& operator=(const TSectionScope&) = delete;

 private:
  TRegIniFile& FR;
  HKEY FOld, FKey;
};

std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) {
  HKEY key = GetKey(Section);
  if (!key) return Default;
  TSectionScope scope(*this, key);
  // Default covers a missing section or value only; a value that is not text raises
  // ERegistryException. The TRegistry:: prefix is needed because the three-argument overload hides
  // the inherited one.
  return ValueExists(Ident) ? TRegistry::ReadString(Ident) : Default;
}

int32_t TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) {
  HKEY key = GetKey(Section);
  if (!key) return Default;
  TSectionScope scope(*this, key);
  // Accepts both forms an integer may have: text, as WriteInteger below stores it, and REG_DWORD.
  // Text that is no number, such as "12x", gives Default, and so does a missing or binary value.
  switch (GetDataType(Ident)) {
    case rdString:
    case rdExpandString: return StrToIntDef(TRegistry::ReadString(Ident), Default);
    case rdInteger: return TRegistry::ReadInteger(Ident);
    default: return Default;
  }
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  // Nonzero numbers count as true. The text "true" is no number and so gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  HKEY key = CreateSectionKey(Section);
  if (!key) throw ERegistryException(SRegCreateFailed, {Section});
  TSectionScope scope(*this, key);
  TRegistry::WriteString(Ident, Value);
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  // Stored as decimal text, unlike TRegistryIniFile::WriteInteger, which may store a REG_DWORD.
  WriteString(Section, Ident, IntToStr(Value));
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TRegIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
  HKEY key = GetKey(Section);
  if (!key) {
    // Cleared so that the names of a section read earlier do not remain; ReadSectionValues instead
    // leaves the list untouched when the section is missing.
    Strings->Clear();
    return;
  }
  TSectionScope scope(*this, key);
  GetValueNames(Strings);
}

void TRegIniFile::ReadSections(TStrings* Strings) { GetKeyNames(Strings); }

void TRegIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
  HKEY key = GetKey(Section);
  if (!key) return;
  TSectionScope scope(*this, key);
  // The names need a list of their own, because GetValueNames clears the one it fills, while
  // Strings is merged into and keeps its entries under other names.
  TStringList names;
  GetValueNames(&names);
  TUpdateScope Update(Strings);
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    const std::string name = names.Get(i);
    TRegDataType type = GetDataType(name);
    std::string value;
    if (type == rdString || type == rdExpandString)
      value = TRegistry::ReadString(name);
    else if (type == rdInteger)
      value = IntToStr(TRegistry::ReadInteger(name));
    else
      continue;  // binary data has no text form
    Strings->SetValues(name, value);
  }
}

// Removes the section with all its subkeys. The result is dropped, so erasing a missing section is
// no error, and an empty name erases nothing.
void TRegIniFile::EraseSection(const std::string& Section) { TRegistry::DeleteKey(Section); }

// Deletes the single value Ident and leaves the section's key in place, even when it was the last
// value.
void TRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  HKEY key = GetKey(Section);
  if (!key) return;
  TSectionScope scope(*this, key);
  DeleteValue(Ident);
}

// ---------------------------------------------------------------------------
// TRegistryIniFile

TRegistryIniFile::TRegistryIniFile(const std::string& FileName, uint32_t AAccess)
    : FRegIniFile(new TRegIniFile(FileName, AAccess)) {}

TRegistryIniFile::~TRegistryIniFile() { delete FRegIniFile; }

std::string TRegistryIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                         const std::string& Default) {
  return FRegIniFile->ReadString(Section, Ident, Default);
}

void TRegistryIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  FRegIniFile->WriteString(Section, Ident, Value);
}

int32_t TRegistryIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) {
  return FRegIniFile->ReadInteger(Section, Ident, Default);
}

// Keeps the form a value already has: over the text "5", writing 12 stores the text "12", while a
// missing value or one of another type becomes a REG_DWORD. ReadInteger understands both.
void TRegistryIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value) {
  HKEY key = FRegIniFile->CreateSectionKey(Section);
  if (!key) throw ERegistryException(SRegCreateFailed, {Section});
  TRegIniFile::TSectionScope scope(*FRegIniFile, key);
  TRegDataType type = FRegIniFile->GetDataType(Ident);
  if (type == rdString || type == rdExpandString)
    FRegIniFile->TRegistry::WriteString(Ident, IntToStr(Value));
  else
    FRegIniFile->TRegistry::WriteInteger(Ident, Value);
}

bool TRegistryIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegistryIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  // Booleans are kept as text, which ReadBool gets back through the text branch of
  // TRegIniFile::ReadInteger.
  WriteString(Section, Ident, Value ? "1" : "0");
}

void TRegistryIniFile::ReadSection(const std::string& Section, TStrings* Strings) {
  FRegIniFile->ReadSection(Section, Strings);
}

void TRegistryIniFile::ReadSections(TStrings* Strings) { FRegIniFile->ReadSections(Strings); }

void TRegistryIniFile::ReadSectionValues(const std::string& Section, TStrings* Strings) {
  FRegIniFile->ReadSectionValues(Section, Strings);
}

void TRegistryIniFile::EraseSection(const std::string& Section) { FRegIniFile->EraseSection(Section); }

void TRegistryIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  FRegIniFile->DeleteKey(Section, Ident);
}

bool TRegistryIniFile::SectionExists(const std::string& Section) {
  HKEY key = FRegIniFile->GetKey(Section);
  if (!key) return false;
  // GetKey hands over the handle, and no TSectionScope is made here to close it.
  RegCloseKey(key);
  return true;
}

// False for a missing section as well as a missing value. The scope closes the section's key and
// restores the current one on return.
bool TRegistryIniFile::ValueExists(const std::string& Section, const std::string& Ident) {
  HKEY key = FRegIniFile->GetKey(Section);
  if (!key) return false;
  TRegIniFile::TSectionScope scope(*FRegIniFile, key);
  return FRegIniFile->TRegistry::ValueExists(Ident);
}

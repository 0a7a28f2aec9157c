// TRegistry, the registry wrapper of the class library, and TRegIniFile, a registry key
// used like an INI file (sections are subkeys, idents are values).
//
// Paths: a key path starting with '\' is absolute (from RootKey); any other path is
// relative to the open key (or to RootKey when none is open). CurrentPath is kept
// without the leading '\'. Names and data are Windows-1251 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/Object.h"
#include "platform/win32_registry.h"

class TStrings;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  int32_t DataSize = 0;
};

struct TRegKeyInfo {
  int32_t NumSubKeys = 0;
  int32_t MaxSubKeyLen = 0;
  int32_t NumValues = 0;
  int32_t MaxValueLen = 0;
  int32_t MaxDataLen = 0;
  FILETIME FileTime{};
};

class TRegistry : public TObject {
  KLV_CLASS(TRegistry, TObject)
 public:
  TRegistry() = default;
  explicit TRegistry(uint32_t AAccess) : FAccess(AAccess) {}
  ~TRegistry() override;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Closes the open key (flushing it first unless LazyWrite). When the registry file
  // cannot be written (then or because this was the last key open for writing) the key
  // is closed all the same, the changes stay pending, and ERegistryException "Cannot
  // write file \"%s\". %s" names the file and the cause.
  void CloseKey();
  // Opens Key (creating it and the missing keys above it when CanCreate) with Access;
  // on success it becomes the current key. False when it cannot be opened or created.
  bool OpenKey(const std::string& Key, bool CanCreate);
  // Opens Key for reading only (Access becomes KEY_READ).
  bool OpenKeyReadOnly(const std::string& Key);
  // Creates Key without opening it; raises ERegistryException "Failed to create key %s"
  // when it cannot be created.
  bool CreateKey(const std::string& Key);
  // Deletes Key with everything below it; False when it cannot be deleted.
  bool DeleteKey(const std::string& Key);
  bool KeyExists(const std::string& Key);
  bool HasSubKeys();
  bool GetKeyInfo(TRegKeyInfo& Value);
  // Fill Strings (cleared first) with the names of the subkeys / values of the current
  // key, in the order they were created.
  void GetKeyNames(TStrings* Strings);
  void GetValueNames(TStrings* Strings);

  bool ValueExists(const std::string& Name);
  bool DeleteValue(const std::string& Name);
  // Renames a value (keeping its type and data) unless NewName is taken.
  void RenameValue(const std::string& OldName, const std::string& NewName);
  bool GetDataInfo(const std::string& ValueName, TRegDataInfo& Value);
  int32_t GetDataSize(const std::string& ValueName);  // -1 when missing
  TRegDataType GetDataType(const std::string& ValueName);

  // A missing value reads as "" (no error); a value that is not a string raises
  // ERegistryException "Invalid data type for '%s'". The text ends at its first NUL.
  std::string ReadString(const std::string& Name);
  // A missing value raises "Failed to get data for '%s'", a value of another type
  // "Invalid data type for '%s'".
  int32_t ReadInteger(const std::string& Name);
  bool ReadBool(const std::string& Name);
  // Copies the value's bytes (binary or untyped, at most BufSize) and returns their
  // count; 0 when the value is missing; "Invalid data type for '%s'" otherwise.
  int32_t ReadBinaryData(const std::string& Name, void* Buffer, int32_t BufSize);
  // Writing raises ERegistryException "Failed to set data for '%s'" on failure.
  void WriteString(const std::string& Name, const std::string& Value);
  void WriteExpandString(const std::string& Name, const std::string& Value);
  void WriteInteger(const std::string& Name, int32_t Value);
  void WriteBool(const std::string& Name, bool Value);
  void WriteBinaryData(const std::string& Name, const void* Buffer, int32_t BufSize);

  HKEY GetRootKey() const { return FRootKey; }
  // Changing the root closes the open key.
  void SetRootKey(HKEY Value);
  HKEY GetCurrentKey() const { return FCurrentKey; }
  const std::string& GetCurrentPath() const { return FCurrentPath; }
  uint32_t GetAccess() const { return FAccess; }
  void SetAccess(uint32_t Value) { FAccess = Value; }
  // True (the default): closing a key leaves writing to the registry's own batching;
  // False: closing a key forces its changes to the disk.
  bool GetLazyWrite() const { return FLazyWrite; }
  void SetLazyWrite(bool Value) { FLazyWrite = Value; }

 protected:
  // The key relative paths start from: the current key, or RootKey when none is open.
  HKEY GetBaseKey(bool Relative) const;
  // Switches the current key without closing the old handle (the caller keeps it).
  void SetCurrentKey(HKEY Value) { FCurrentKey = Value; }
  void ChangeKey(HKEY Value, const std::string& Path);
  void PutData(const std::string& Name, const void* Buffer, int32_t BufSize, TRegDataType RegData);
  int32_t GetData(const std::string& Name, void* Buffer, int32_t BufSize, TRegDataType& RegData);

 private:
  HKEY FRootKey = HKEY_CURRENT_USER;
  HKEY FCurrentKey = nullptr;
  std::string FCurrentPath;
  uint32_t FAccess = KEY_ALL_ACCESS;
  bool FLazyWrite = true;
};

// FileName is a key path under HKEY_CURRENT_USER, opened (and created) by the
// constructor. Integers and booleans are stored as decimal strings, as in an INI file;
// reading accepts integer values too.
class TRegIniFile : public TRegistry {
  KLV_CLASS(TRegIniFile, TRegistry)
 public:
  explicit TRegIniFile(const std::string& FileName, uint32_t AAccess = KEY_ALL_ACCESS);
  const std::string& GetFileName() const { return FFileName; }

  // The plain registry forms stay available beside the section forms.
  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  using TRegistry::WriteBool;
  using TRegistry::WriteInteger;
  using TRegistry::WriteString;

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // The value names of a section / the sections (subkeys); Strings is cleared first.
  void ReadSection(const std::string& Section, TStrings* Strings);
  void ReadSections(TStrings* Strings);
  // Adds "Ident=Value" for each value of the section (integers as decimal text).
  void ReadSectionValues(const std::string& Section, TStrings* Strings);
  void EraseSection(const std::string& Section);
  using TRegistry::DeleteKey;
  // Deletes the value Ident of Section.
  void DeleteKey(const std::string& Section, const std::string& Ident);

 private:
  // A new handle to Section below the current key (nullptr when missing / not created).
  HKEY GetKey(const std::string& Section);
  HKEY CreateSectionKey(const std::string& Section);
  class TSectionScope;
  friend class TRegistryIniFile;
  std::string FFileName;
};

// The INI-file interface over a registry key (FileName, under HKEY_CURRENT_USER): the
// form layout stores write through. Strings are REG_SZ; an integer is a REG_DWORD value,
// except that an integer written over an existing string value is written as its
// decimal text; a Boolean is the string "0" or "1". Reading an integer accepts a
// REG_DWORD or a string holding a decimal number (any other string, or a value of
// another type, gives the default); a Boolean is an integer that is not 0; a missing
// value or section gives the default.
class TRegistryIniFile : public TObject {
  KLV_CLASS(TRegistryIniFile, TObject)
 public:
  explicit TRegistryIniFile(const std::string& FileName, uint32_t AAccess = KEY_ALL_ACCESS);
  ~TRegistryIniFile() override;
  TRegistryIniFile(const TRegistryIniFile&) = delete;
  TRegistryIniFile& operator=(const TRegistryIniFile&) = delete;

  TRegIniFile* GetRegIniFile() const { return FRegIniFile; }
  const std::string& GetFileName() const { return FRegIniFile->GetFileName(); }

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
  void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  void ReadSection(const std::string& Section, TStrings* Strings);
  void ReadSections(TStrings* Strings);
  void ReadSectionValues(const std::string& Section, TStrings* Strings);
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);
  bool SectionExists(const std::string& Section);
  bool ValueExists(const std::string& Section, const std::string& Ident);
  // The registry writes by itself; nothing to do.
  void UpdateFile() {}

 private:
  TRegIniFile* FRegIniFile;
};

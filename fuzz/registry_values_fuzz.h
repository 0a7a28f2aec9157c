// Shared by the fuzz targets that read a key of plain values back: the input as a run of
// records [name byte][type byte][length byte][data], each set as one value of the key (the
// name byte picks one of the names the reader knows, or past them a name of its own; the
// type byte one of eight registry types). Values the registry refuses are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_registry.h"

namespace klv::fuzz {

// Empties Path (below HKEY_CURRENT_USER) and fills it from the input; false when the key
// cannot be made.
inline bool FillKeyFromRecords(const std::string& Path, const std::vector<std::string>& Names, const uint8_t* Data,
                               size_t Size) {
  static const DWORD kTypes[] = {REG_SZ,       REG_EXPAND_SZ, REG_DWORD, REG_BINARY,
                                 REG_MULTI_SZ, REG_QWORD,     REG_NONE,  REG_DWORD_BIG_ENDIAN};
  RegDeleteTree(HKEY_CURRENT_USER, Path.c_str());
  HKEY Key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  for (size_t Pos = 0; Pos + 3 <= Size;) {
    const uint8_t Pick = Data[Pos], TypeByte = Data[Pos + 1];
    size_t Length = Data[Pos + 2];
    Pos += 3;
    if (Length > Size - Pos) Length = Size - Pos;
    const std::string Name = Pick < Names.size() ? Names[Pick] : "Other" + std::to_string(Pick);
    RegSetValueEx(Key, Name.c_str(), 0, kTypes[TypeByte % 8], Data + Pos, static_cast<DWORD>(Length));
    Pos += Length;
  }
  RegCloseKey(Key);
  return true;
}

}  // namespace klv::fuzz

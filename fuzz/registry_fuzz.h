// Shared by the fuzz targets that read layouts from the registry: a parsed registry
// file's key written below HKEY_CURRENT_USER with all its values and sub-keys.
#pragma once

#include <string>

#include "platform/RegistryStore.h"
#include "platform/win32_registry.h"

namespace klv::fuzz {

inline void WriteRegistryKey(const klv::platform::registry::RegKey& From, const std::string& Path) {
  HKEY K = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &K, nullptr) !=
      ERROR_SUCCESS)
    return;
  for (const auto& V : From.Values())
    RegSetValueEx(K, V.Name.c_str(), 0, V.Type, reinterpret_cast<const BYTE*>(V.Data.data()),
                  static_cast<DWORD>(V.Data.size()));
  RegCloseKey(K);
  // A name with a separator in it would land elsewhere: such keys are left out.
  for (const auto& S : From.SubKeys())
    if (!S.Name.empty() && S.Name.find('\\') == std::string::npos) WriteRegistryKey(S, Path + "\\" + S.Name);
}

}  // namespace klv::fuzz

// Shared by the fuzz targets that read layouts from the registry: a parsed registry
// file's key written below HKEY_CURRENT_USER with all its values and sub-keys, and the
// input of a target that reads both a registry key and an ini file.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/RegistryStore.h"
#include "platform/win32_registry.h"

namespace klv::fuzz {

// The registry of this process in a scratch folder of its own (/tmp/klv-fuzz-<Tag>-...),
// made at the first call and removed at exit, so a target never touches the user's.
inline void UsePrivateRegistry(const char* Tag) {
  static bool Done = false;
  if (Done) return;
  Done = true;
  static std::string Folder = std::string("/tmp/klv-fuzz-") + Tag + "-XXXXXX";
  if (!mkdtemp(Folder.data())) __builtin_trap();
  klv::platform::RegistrySetDirectory(Folder);
  std::atexit([] {
    klv::platform::RegistryReset();
    std::error_code Ignored;
    std::filesystem::remove_all(Folder, Ignored);
  });
}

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

// The input of a layout target: a registry file's text, optionally followed by a line
// "[[INI]]" and an ini file's text.
struct TLayoutInput {
  std::string_view Registry, Ini;
};
inline TLayoutInput SplitLayoutInput(std::string_view Input) {
  TLayoutInput Result{Input, {}};
  if (const size_t Split = Input.find("\n[[INI]]\n"); Split != std::string_view::npos) {
    Result.Ini = Input.substr(Split + 9);
    Result.Registry = Input.substr(0, Split + 1);
  }
  return Result;
}

// The key Path (below HKEY_CURRENT_USER) replaced by the root key of a registry file's
// text: emptied, then filled when the text parses (Error says why it did not).
inline bool ReplaceRegistryKey(std::string_view Text, const std::string& Path, std::string& Error) {
  RegDeleteTree(HKEY_CURRENT_USER, Path.c_str());
  klv::platform::registry::RegKey Tree;
  if (!klv::platform::registry::ParseRegistryText(Text, "HKEY_CURRENT_USER", Tree, Error)) return false;
  WriteRegistryKey(Tree, Path);
  return true;
}

}  // namespace klv::fuzz

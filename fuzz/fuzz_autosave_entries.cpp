// "AutoSave" entries as read back from the registry: the input is split into the copies'
// folder, the value's name and its data at the first two NUL bytes. An accepted entry
// names a file directly inside the folder, under the name the store gives its key (with
// or without an owner tag), so nothing else is ever opened or deleted as a copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/services/AutoSaveStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view In(reinterpret_cast<const char*>(Data), Size);
  const size_t A = In.find('\0');
  if (A == std::string_view::npos) return 0;
  const size_t B = In.find('\0', A + 1);
  if (B == std::string_view::npos) return 0;
  const std::string_view Folder = In.substr(0, A), Name = In.substr(A + 1, B - A - 1), Value = In.substr(B + 1);
  TAutoSaveEntry E;
  if (!ParseAutoSaveEntry(Name, Value, Folder, E)) return 0;
  if (E.CopyPath.compare(0, Folder.size(), Folder) != 0 || E.CopyPath[Folder.size()] != '/') std::abort();
  const std::string_view File = std::string_view(E.CopyPath).substr(Folder.size() + 1);
  if (File.empty() || File.find_first_of("/\\") != std::string_view::npos || File.substr(0, 2) == "..") std::abort();
  if (E.DocumentKey.empty()) std::abort();
  if (E.OwnerTag.empty() ? File != AutoSaveCopyName(E.DocumentKey)
                         : File != AutoSaveOwnedCopyName(E.DocumentKey, E.OwnerTag))
    std::abort();
  return 0;
}

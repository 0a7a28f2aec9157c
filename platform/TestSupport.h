// Helpers shared by the tests of every layer: scratch folders and a private registry.
// Header-only and used by tests alone.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/win32_registry.h"

namespace klv::testing {

// A fresh folder under /tmp, removed with all it holds when the object goes (write
// permissions are given back first, so a test may leave read-only files behind).
class TempFolder {
 public:
  explicit TempFolder(const std::string& Tag) {
    std::string Template = "/tmp/klv-" + Tag + "-XXXXXX";
    if (!mkdtemp(Template.data())) throw std::runtime_error("cannot make a scratch folder for " + Tag);
    FPath = Template;
  }
  ~TempFolder() {
    namespace fs = std::filesystem;
    std::error_code E;
    fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, E);
    for (auto It = fs::recursive_directory_iterator(FPath, E); !E && It != fs::recursive_directory_iterator();
         It.increment(E)) {
      if (!It->is_symlink()) fs::permissions(It->path(), fs::perms::owner_all, fs::perm_options::add, E);
    }
    fs::remove_all(FPath, E);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// The bytes of a file named natively; empty when it cannot be read.
inline std::string ReadFileBytes(const std::string& NativePath) {
  std::ifstream In(NativePath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// The registry of this process pointed at a scratch folder of its own for the life of the
// object, starting empty; the real one is never touched.
class PrivateRegistry {
 public:
  explicit PrivateRegistry(const std::string& Tag) : FFolder(Tag) {
    klv::platform::RegistryReset();
    klv::platform::RegistrySetDirectory(FFolder.Path());
  }
  ~PrivateRegistry() { klv::platform::RegistryReset(); }
  const std::string& Path() const { return FFolder.Path(); }
  // Writes everything out and forgets it, so that what is read next is what the next
  // start of the program would see. False when the write failed.
  bool Restart() {
    const bool Written = klv::platform::RegistryFlushAll();
    klv::platform::RegistryReset();
    return Written;
  }

 private:
  TempFolder FFolder;
};

}  // namespace klv::testing

// Helpers shared by the tests of every layer: the source and build folders, bounded
// waits, scratch folders and a private registry. Used by tests alone; the two folder
// functions come from a source the build generates (klv_test_paths).
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/win32_registry.h"

namespace klv::testing {

// The root of the source tree (fixtures live in its testdata/) and the build folder.
const char* SourceDir();
const char* BinaryDir();

// How long a test waits for something that should happen at once (a thread's answer, an
// event): far beyond any normal delay, well within the CTest time limit.
inline constexpr unsigned kWaitMs = 20000;

// A point in time a test stops waiting at. Every wait in a test is bounded by one, so a
// test that would hang fails with a message instead of running into the CTest timeout.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds Limit = std::chrono::milliseconds(kWaitMs))
      : FEnd(std::chrono::steady_clock::now() + Limit) {}
  bool Expired() const { return std::chrono::steady_clock::now() >= FEnd; }

 private:
  std::chrono::steady_clock::time_point FEnd;
};

// Asks `Done` until it answers true or `Limit` has passed, pausing a millisecond between
// questions (`Done` may pump messages); returns its last answer, for the test to assert:
//   ASSERT_TRUE(WaitUntil([&] { return Flag.load(); })) << "the worker never finished";
template <class Predicate>
bool WaitUntil(Predicate&& Done, std::chrono::milliseconds Limit = std::chrono::milliseconds(kWaitMs)) {
  const Deadline End(Limit);
  for (;;) {
    if (Done()) return true;
    if (End.Expired()) return Done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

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

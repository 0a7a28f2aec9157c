// Feeds arbitrary bytes to the explorer tree's state readers (the whole-tree state and
// the store of named views), with the version read from the stream and, the first byte
// says so, with a version given by the caller instead. Nothing may crash, leak or hang;
// a refused stream leaves the object exactly as it was (it saves to the same bytes), and
// an accepted one saves to bytes that load again and save to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "classlib/Exceptions.h"
#include "classlib/Streams.h"
#include "fuzz/per_input_limit.h"
#include "shell/ShellTestSupport.h"
#include "shell/VxExplorerTree_Persistent.h"

namespace {

void Require(bool Holds, const char* What) {
  if (Holds) return;
  std::fprintf(stderr, "does not hold: %s\n", What);
  __builtin_trap();
}

template <class T>
std::string SaveNewest(T& Obj) {
  TStringStream S{std::string()};
  Obj.SaveToStream(&S, 3, true);
  return S.GetDataString();
}

template <class T>
void Exercise(const std::string& Bytes, int32_t Version, bool VersionInStream) {
  T Obj;
  const std::string Before = SaveNewest(Obj);
  TStringStream In(Bytes);
  try {
    Obj.LoadFromStream(&In, Version, VersionInStream);
  } catch (const Exception&) {
    Require(SaveNewest(Obj) == Before, "a refused stream changes nothing");
    return;
  }
  const std::string Saved = SaveNewest(Obj);
  T Again;
  TStringStream In2(Saved);
  Again.LoadFromStream(&In2, 3, true);
  Require(SaveNewest(Again) == Saved, "what was read saves, loads and saves to the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  klv::fuzz::AppendFlag(Argc, Argv, "-timeout=1");
  // The namespace the readers check stored items against: a few names in memory, so
  // stored items are kept or dropped without touching the disk.
  static klv::shell::testing::TFakeNamespace Namespace;
  Namespace.Add({"a/b/c", "a/x", "m"});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const uint8_t Mode = Data[0];
  const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const bool VersionInStream = (Mode & 1) != 0;
  const int32_t Version = (Mode >> 1) & 3;
  if (Mode & 8)
    Exercise<TViewManager>(Bytes, Version, VersionInStream);
  else
    Exercise<TKETPersistent>(Bytes, Version, VersionInStream);
  return 0;
}

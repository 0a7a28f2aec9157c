// Feeds arbitrary bytes to the PIDL list reader, then asks the namespace about what was
// read. Nothing may crash, leak or hang. A refused stream adds nothing and leaves the
// stream where it was; an accepted one holds only PIDLs whose item sizes chain to their
// terminator, saves to a stream that reads back to the same bytes, and every PIDL the
// namespace accepts answers its names and binds without harm. The namespace runs on a
// scratch home folder, never the real one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "classlib/Streams.h"
#include "fuzz/per_input_limit.h"
#include "shell/VxPIDLTools.h"
#include "shell/VxShellUtilities.h"

namespace {
void Require(bool Holds, const char* What) {
  if (!Holds) {
    std::fprintf(stderr, "violated: %s\n", What);
    __builtin_trap();
  }
}

std::string Bytes(LPCITEMIDLIST P) {
  if (!P) return {};
  return std::string(reinterpret_cast<const char*>(P), TPIDLManager::PIDLSize(P));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
  static std::string Home;
  char Template[] = "/tmp/klv-fuzz-pidl-XXXXXX";
  if (const char* D = mkdtemp(Template)) {
    Home = D;
    klv::platform::shell::SetXdgDirsForTest(Home, Home + "/.config", Home + "/.local/share");
  }
  klv::fuzz::AppendFlag(Argc, Argv, "-timeout=1");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TStringStream In(std::string(reinterpret_cast<const char*>(Data), Size));
  TPIDLList L;
  if (!L.LoadFromStream(&In)) {
    Require(L.GetCount() == 0, "a refused stream adds nothing");
    Require(In.GetPosition() == 0, "a refused stream is set back");
    return 0;
  }
  for (int32_t I = 0; I < L.GetCount(); ++I) {
    LPITEMIDLIST P = L.GetPIDL(I);
    if (P)
      Require(PIDLBytesValid(reinterpret_cast<const uint8_t*>(P), TPIDLManager::PIDLSize(P)),
              "every PIDL read chains to its terminator");
  }
  TStringStream Out{std::string()};
  Require(L.SaveToStream(&Out), "what was read saves");
  Out.SetPosition(0);
  TPIDLList Back;
  Require(Back.LoadFromStream(&Out), "what was saved reads back");
  Require(Back.GetCount() == L.GetCount(), "as many PIDLs read back");
  for (int32_t I = 0; I < L.GetCount(); ++I) Require(Bytes(Back.GetPIDL(I)) == Bytes(L.GetPIDL(I)), "the same PIDLs");

  for (int32_t I = 0; I < L.GetCount() && I < 8; ++I) {
    LPITEMIDLIST P = L.GetPIDL(I);
    if (!P || !klv::platform::shell::ValidatePidl(P)) continue;
    TNamespace N(L.Manager()->CopyPIDL(P), nullptr);
    N.NameForParsing();
    N.NameNormal();
    N.NameInFolder();
    N.IsFolder();
    N.Folder();
    N.HasSubFolder();
  }
  return 0;
}

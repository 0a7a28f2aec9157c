// Registry load and flush at scale: a settings file with 10^3 to 10^6 entries (values in
// one key, sibling keys, a nested tree) is loaded through the registry calls, then one
// value is changed and flushed. Prints one line per case and, last, the figures the
// goal is stated in: load_1e5_s=X flush_1e5_s=Y (10^5 values in one key).
//
// Usage: registry_scale [MAX_ENTRIES [SHAPE]]   (default 1000000, every shape)
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/win32_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

enum class Shape { Values, Keys, Nested };
const char* ShapeName(Shape S) { return S == Shape::Values ? "values" : S == Shape::Keys ? "keys" : "nested"; }

// The file text a program that stored N entries of that shape would have.
std::string FileText(Shape S, size_t N) {
  std::string T = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER]\n";
  T += "\n[HKEY_CURRENT_USER\\Software]\n\n[HKEY_CURRENT_USER\\Software\\Bench]\n";
  T += "\"Touched\"=dword:00000000\n";
  const std::string Base = "HKEY_CURRENT_USER\\Software\\Bench";
  switch (S) {
    case Shape::Values:
      for (size_t I = 0; I < N; ++I)
        T += "\"Value" + std::to_string(I) + "\"=\"text of value " + std::to_string(I) + "\"\n";
      break;
    case Shape::Keys:
      for (size_t I = 0; I < N; ++I) T += "\n[" + Base + "\\Key" + std::to_string(I) + "]\n";
      break;
    case Shape::Nested:
      // 100 groups of 10 keys, each holding entries/1000 leaf keys of one value.
      for (size_t G = 0; G < 100; ++G) {
        const std::string GPath = Base + "\\Group" + std::to_string(G);
        T += "\n[" + GPath + "]\n";
        for (size_t K = 0; K < 10; ++K) {
          const std::string KPath = GPath + "\\Key" + std::to_string(K);
          T += "\n[" + KPath + "]\n";
          for (size_t L = 0; L * 1000 < N; ++L)
            T += "\n[" + KPath + "\\Leaf" + std::to_string(L) + "]\n\"V\"=dword:00000001\n";
        }
      }
      break;
  }
  T += "\n; end of registry file\n";
  return T;
}

struct Figures {
  double Load = 0, Flush = 0;
  bool Ok = false;
};

Figures Run(const std::string& Dir, Shape S, size_t N) {
  {
    std::ofstream Out(Dir + "/HKEY_CURRENT_USER.reg", std::ios::binary | std::ios::trunc);
    Out << FileText(S, N);
  }
  klv::platform::RegistryReset();
  Figures F;
  auto Start = Clock::now();
  HKEY K = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Bench", 0, KEY_ALL_ACCESS, &K) != ERROR_SUCCESS) return F;
  DWORD Count = 0;
  RegQueryInfoKey(K, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &Count, nullptr, nullptr, nullptr, nullptr);
  F.Load = Seconds(Start);
  Start = Clock::now();
  const DWORD One = 1;
  const bool SetOk =
      RegSetValueEx(K, "Touched", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&One), sizeof One) == ERROR_SUCCESS;
  F.Ok = SetOk && RegFlushKey(K) == ERROR_SUCCESS;
  F.Flush = Seconds(Start);
  RegCloseKey(K);
  return F;
}

}  // namespace

int main(int Argc, char** Argv) {
  const size_t Max = Argc > 1 ? std::strtoull(Argv[1], nullptr, 10) : 1000000;
  const std::string Only = Argc > 2 ? Argv[2] : "";
  char Template[] = "/tmp/registry_scaleXXXXXX";
  if (!mkdtemp(Template)) return 1;
  const std::string Dir = Template;
  klv::platform::RegistrySetDirectory(Dir);
  Figures Goal;
  for (Shape S : {Shape::Values, Shape::Keys, Shape::Nested}) {
    if (!Only.empty() && Only != ShapeName(S)) continue;
    for (size_t N = 1000; N <= Max; N *= 10) {
      const Figures F = Run(Dir, S, N);
      std::printf("%-6s %8zu entries: load %8.3f s  flush %8.3f s%s\n", ShapeName(S), N, F.Load, F.Flush,
                  F.Ok ? "" : "  (FAILED)");
      std::fflush(stdout);
      if (S == Shape::Values && N == 100000) Goal = F;
    }
  }
  klv::platform::RegistryReset();
  for (const char* Name : {"/HKEY_CURRENT_USER.reg", "/HKEY_CURRENT_USER.reg.lock"}) unlink((Dir + Name).c_str());
  rmdir(Dir.c_str());
  std::printf("load_1e5_s=%.3f flush_1e5_s=%.3f\n", Goal.Load, Goal.Flush);
  return 0;
}

// The plain driver the normal build links each fuzz target with: feeds the target every
// input named on the command line (a file, or a folder: each file in it, in name order),
// once, without libFuzzer. ./test runs it over fuzz/corpus/<target>/, so the seeds and
// every saved crash input are checked by every test run. Flags ("-timeout=1" that a
// target's LLVMFuzzerInitialize adds) are skipped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) __attribute__((weak));

namespace {

bool CollectInputs(const std::string& Arg, std::vector<std::string>& Inputs) {
  namespace fs = std::filesystem;
  std::error_code E;
  if (fs::is_directory(Arg, E)) {
    std::vector<std::string> Found;
    for (const fs::directory_entry& Entry : fs::directory_iterator(Arg, E)) {
      if (Entry.is_regular_file(E)) Found.push_back(Entry.path().string());
    }
    if (E) return false;
    std::sort(Found.begin(), Found.end());
    Inputs.insert(Inputs.end(), Found.begin(), Found.end());
    return true;
  }
  if (!fs::is_regular_file(Arg, E)) return false;
  Inputs.push_back(Arg);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::string> Inputs;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    if (!CollectInputs(argv[i], Inputs)) {
      std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
      return 2;
    }
  }
  if (Inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs (give files or folders of them)\n");
    return 2;
  }
  for (const std::string& Path : Inputs) {
    std::ifstream In(Path, std::ios::binary);
    const std::vector<char> Bytes{std::istreambuf_iterator<char>(In), {}};
    if (!In.eof() && In.fail()) {
      std::fprintf(stderr, "replay: cannot read %s\n", Path.c_str());
      return 2;
    }
    // Named before it runs: a crash in the target leaves this as the last line.
    std::printf("replay: %s (%zu bytes)\n", Path.c_str(), Bytes.size());
    std::fflush(stdout);
    // An allocation of exactly the input's size, as libFuzzer gives it, so that a read
    // past the end is caught by AddressSanitizer in ./test --sanitize.
    const std::unique_ptr<uint8_t[]> Copy(new uint8_t[Bytes.size() + (Bytes.empty() ? 1 : 0)]);
    std::copy(Bytes.begin(), Bytes.end(), Copy.get());
    LLVMFuzzerTestOneInput(Copy.get(), Bytes.size());
  }
  std::printf("replay: %zu input(s), no fault\n", Inputs.size());
  return 0;
}

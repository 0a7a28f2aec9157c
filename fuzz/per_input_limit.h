// A per-input time limit that a fuzz target asks for itself: LLVMFuzzerInitialize
// appends "-timeout=<seconds>" to the flags libFuzzer reads (after the caller's, so it
// holds whatever the run script passes). A plain replay driver that calls the
// initializer sees one more argument that names no input and skips it.
#pragma once

#include <string>
#include <vector>

namespace klv::fuzz {

inline void AppendFlag(int* Argc, char*** Argv, const char* Flag) {
  static std::vector<char*> Args;
  static std::string Stored;
  Stored = Flag;
  Args.assign(*Argv, *Argv + *Argc);
  Args.push_back(Stored.data());
  Args.push_back(nullptr);
  *Argc = static_cast<int>(Args.size() - 1);
  *Argv = Args.data();
}

}  // namespace klv::fuzz

// Image readers must finish every input within a second.
#define KLV_FUZZ_PER_INPUT_TIMEOUT_1S                            \
  extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) { \
    klv::fuzz::AppendFlag(Argc, Argv, "-timeout=1");             \
    return 0;                                                    \
  }

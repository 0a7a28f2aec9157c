// Shared by the tree view fuzz targets that drive a tree by a program of operations read
// from the input: the reader of the program, picking a node by number, node chunks with
// any stored states, and the bookkeeping check after every step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Invariants.h"

namespace klv::fuzz {

// The input read as a program; reads past the end give zeros.
class TProgram {
 public:
  TProgram(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  bool AtEnd() const { return FPos >= FSize; }
  uint8_t U8() { return FPos < FSize ? FData[FPos++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
  // Up to Max bytes taken as they stand (a length byte first).
  std::string Bytes(size_t Max) {
    size_t N = U8();
    if (N > Max) N = Max;
    if (N > FSize - FPos) N = FSize - FPos;
    std::string R(reinterpret_cast<const char*>(FData + FPos), N);
    FPos += N;
    return R;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// The node with number K in tree order (0 is the hidden root, given as nil).
inline PVxNode PickNode(TBaseVxTree* Tree, uint32_t K) {
  K %= Tree->GetTotalCount() + 1;
  if (K == 0) return nullptr;
  PVxNode Run = Tree->FirstNodeUninitialized();
  while (--K > 0 && Run) Run = Tree->NextNodeUninitialized(Run);
  return Run;
}

inline TVxNodeAttachMode PickMode(uint8_t B) { return static_cast<TVxNodeAttachMode>(1 + B % 4); }

// One node chunk as a writer frames it, with the given stored states and height and no
// children: what another program (or a damaged clipboard) may hand over.
inline std::string NodeChunk(uint16_t States, uint16_t Height, uint8_t Check, uint8_t CheckType) {
  auto U32 = [](std::string& S, uint32_t V) {
    for (int I = 0; I < 4; ++I) S += static_cast<char>(V >> (8 * I));
  };
  std::string Base;
  U32(Base, 0);
  U32(Base, Height);
  Base += static_cast<char>(States & 0xFF);
  Base += static_cast<char>(States >> 8);
  Base += static_cast<char>(50);
  Base += static_cast<char>(Check);
  Base += static_cast<char>(CheckType);
  U32(Base, 0);
  std::string Node;
  U32(Node, 2);
  U32(Node, static_cast<uint32_t>(Base.size()));
  Node += Base;
  std::string Chunk;
  U32(Chunk, 1);
  U32(Chunk, static_cast<uint32_t>(Node.size()));
  return Chunk + Node;
}

// Stops the run when the tree's bookkeeping no longer matches its records.
inline void CheckTree(TBaseVxTree* Tree, const char* After) {
  const std::string Fault = TreeBookkeepingFault(Tree);
  if (Fault.empty()) return;
  std::fprintf(stderr, "tree bookkeeping broken after %s: %s\n", After, Fault.c_str());
  __builtin_trap();
}

inline void Require(bool Holds, const char* What) {
  if (Holds) return;
  std::fprintf(stderr, "does not hold: %s\n", What);
  __builtin_trap();
}

}  // namespace klv::fuzz

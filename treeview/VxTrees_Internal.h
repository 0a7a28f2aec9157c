// Helpers shared by the tree's .cpp files (not part of the tree's interface).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <vector>

#include "classlib/Strings.h"
#include "treeview/VxTrees.h"

// Watches a node across event calls: Alive() turns false once the node was freed.
class TNodeWatch {
 public:
  TNodeWatch(TBaseVxTree* Tree, PVxNode Node) : FTree(Tree), FNode(Node) { FTree->FWatches.push_back(this); }
  ~TNodeWatch() {
    auto& W = FTree->FWatches;
    auto It = std::find(W.rbegin(), W.rend(), this);
    if (It != W.rend()) W.erase(std::next(It).base());
  }
  TNodeWatch(const TNodeWatch&) = delete;
  TNodeWatch& operator=(const TNodeWatch&) = delete;
  bool Alive() const { return FNode != nullptr; }
  PVxNode Node() const { return FNode; }

 private:
  friend class TBaseVxTree;
  TBaseVxTree* FTree;
  PVxNode FNode;
};

// Calls ResumeUpdates when the scope ends (also when an event handler throws).
class TUpdateResumer {
 public:
  explicit TUpdateResumer(TBaseVxTree* Tree) : FTree(Tree) {}
  ~TUpdateResumer() { FTree->ResumeUpdates(); }
  TUpdateResumer(const TUpdateResumer&) = delete;
  TUpdateResumer& operator=(const TUpdateResumer&) = delete;

 private:
  TBaseVxTree* FTree;
};

// Lowers a counter raised by the caller when the scope ends.
class TCountRestorer {
 public:
  explicit TCountRestorer(int32_t& Count) : FCount(Count) {}
  ~TCountRestorer() {
    if (FCount > 0) --FCount;
  }
  TCountRestorer(const TCountRestorer&) = delete;
  TCountRestorer& operator=(const TCountRestorer&) = delete;

 private:
  int32_t& FCount;
};

// Enters a tree state for a scope and leaves it again (unless it was set before).
class TStateScope {
 public:
  TStateScope(TBaseVxTree* Tree, TVxTreeState State) : FTree(Tree), FState(State), FWasSet(Tree->HasState(State)) {
    if (!FWasSet) FTree->ChangeTreeStates({FState}, {});
  }
  ~TStateScope() {
    if (!FWasSet) FTree->ChangeTreeStates({}, {FState});
  }
  TStateScope(const TStateScope&) = delete;
  TStateScope& operator=(const TStateScope&) = delete;

 private:
  TBaseVxTree* FTree;
  TVxTreeState FState;
  bool FWasSet;
};

// The application's hint, cancelled when nodes move under it.
void Application_CancelHint();

// Bit masks of tree states.
constexpr uint64_t StateBit(TVxTreeState S) { return uint64_t(1) << S; }
uint64_t StatesToMask(const TVxTreeStates& S);
TVxTreeStates MaskToStates(uint64_t Mask);

// ---------------------------------------------------------------------------------------
// Node storage. Records of one tree have one size; they come from large chunks with a
// free list, so a node costs its record and nothing more. Under AddressSanitizer every
// record is its own heap block, so a record used after it was freed is reported.

#if defined(__SANITIZE_ADDRESS__)
#define KLV_NODE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLV_NODE_HEAP 1
#endif
#endif

struct TBaseVxTree::TNodePool {
  // Chunks grow from 1 MB to 64 MB; they come straight from the system, already zeroed
  // and populated in one go (first-touch page faults cost more than the records).
  static constexpr size_t FirstChunk = size_t(1) << 20, LargestChunk = size_t(64) << 20;
  size_t RecordSize = 0;
  size_t NextChunk = FirstChunk;
  std::vector<std::pair<void*, size_t>> Chunks;
  void* FreeList = nullptr;
  char* Current = nullptr;
  char* End = nullptr;

  ~TNodePool() {
    for (auto& C : Chunks) munmap(C.first, C.second);
  }
  void SetRecordSize(size_t Size) {
    if (Size == RecordSize) return;
    // Records of the old size stay where they are (the chunks live as long as the
    // tree); new records come from fresh space.
    RecordSize = Size;
    FreeList = nullptr;
    Current = End = nullptr;
  }
  void* Allocate() {
#ifdef KLV_NODE_HEAP
    void* P = std::calloc(1, RecordSize);
    if (!P) throw std::bad_alloc();
    return P;
#else
    if (FreeList) {
      void* P = FreeList;
      FreeList = *static_cast<void**>(P);
      std::memset(P, 0, RecordSize);
      return P;
    }
    if (Current + RecordSize > End) {
      const size_t Bytes = std::max(NextChunk, RecordSize);
      void* C = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (C == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
      madvise(C, Bytes, MADV_HUGEPAGE);  // fewer, larger pages: far fewer faults
#endif
      Chunks.emplace_back(C, Bytes);
      Current = static_cast<char*>(C);
      End = Current + Bytes;
      NextChunk = std::min(NextChunk * 2, LargestChunk);
    }
    void* P = Current;  // fresh memory from the system is zero
    Current += RecordSize;
    return P;
#endif
  }
  void Free(void* P, size_t Size) {
#ifdef KLV_NODE_HEAP
    std::free(P);
#else
    if (Size != RecordSize) return;  // a record of an older size: left in its chunk
    *static_cast<void**>(P) = FreeList;
    FreeList = P;
#endif
  }
};

// A tree's ClipboardFormats: names of the registry's formats, sorted, each once; a name
// the registry does not know for the tree's class is refused (Add answers -1).
class TClipboardFormats : public TStringList {
 public:
  explicit TClipboardFormats(TBaseVxTree* AOwner);
  int32_t Add(const std::string& S) override;
  void Insert(int32_t Index, const std::string& S) override;

 private:
  bool Allowed(const std::string& S) const;
  TBaseVxTree* FOwner;
};

#include "editor/KlvEditBigBlocks.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>

namespace klv::editor {
namespace {

constexpr uintptr_t kHuge = uintptr_t{2} << 20;
constexpr uintptr_t kPage = 4096;
// Blocks kept at most: a load takes three (text, records, flags and ranges are smaller).
constexpr size_t kMaxSpares = 4;

void Advise(void* P, size_t Size, int Advice, uintptr_t Align) {
  if (P == nullptr || Size < kBigBlock) return;
  const uintptr_t B = (reinterpret_cast<uintptr_t>(P) + Align - 1) & ~(Align - 1);
  const uintptr_t E = (reinterpret_cast<uintptr_t>(P) + Size) & ~(Align - 1);
  if (E > B) madvise(reinterpret_cast<void*>(B), E - B, Advice);  // advice only
}

}  // namespace

void AdviseHugePages(void* P, size_t Size) {
#if defined(MADV_HUGEPAGE)
  Advise(P, Size, MADV_HUGEPAGE, kHuge);
#endif
}

namespace {

using TClock = std::chrono::steady_clock;

struct TSpare {
  void* P;
  size_t Size;
  TClock::time_point Kept;
};

struct TSpares {
  std::mutex Lock;
  std::condition_variable Wake;
  std::vector<TSpare> Blocks;  // oldest first
  std::chrono::milliseconds Idle{10000};
  bool Reaping = false;  // the thread that gives idle blocks back runs
};

TSpares& Spares() {
  static TSpares* S = new TSpares;  // never destroyed: blocks may be freed at exit
  return *S;
}

// The smallest kept block that holds Size bytes without wasting more than half of it.
void* TakeSpare(size_t Size) {
  TSpares& S = Spares();
  std::lock_guard<std::mutex> G(S.Lock);
  auto Best = S.Blocks.end();
  for (auto It = S.Blocks.begin(); It != S.Blocks.end(); ++It)
    if (It->Size >= Size && It->Size - Size <= It->Size / 2 && (Best == S.Blocks.end() || It->Size < Best->Size))
      Best = It;
  if (Best == S.Blocks.end()) return nullptr;
  void* P = Best->P;
  S.Blocks.erase(Best);
  return P;
}

// Gives back each kept block that nobody took within the idle time. Runs on a thread of
// its own while any block is kept, and ends when none is; detached, since the state it
// uses is never destroyed.
void GiveBackIdleBlocks() {
  TSpares& S = Spares();
  std::unique_lock<std::mutex> G(S.Lock);
  while (!S.Blocks.empty()) {
    const TClock::time_point Due = S.Blocks.front().Kept + S.Idle;
    if (TClock::now() < Due) {
      S.Wake.wait_until(G, Due);  // also woken by a new idle time
      continue;
    }
    std::vector<void*> Drop;
    while (!S.Blocks.empty() && S.Blocks.front().Kept + S.Idle <= TClock::now()) {
      Drop.push_back(S.Blocks.front().P);
      S.Blocks.erase(S.Blocks.begin());
    }
    G.unlock();
    for (void* P : Drop) std::free(P);
    G.lock();
  }
  S.Reaping = false;
}

// With S.Lock held: a block was kept.
void StartGivingBack(TSpares& S) {
  if (S.Reaping) return;
  try {
    std::thread(GiveBackIdleBlocks).detach();
    S.Reaping = true;
  } catch (const std::system_error&) {
    // No thread to be had: the blocks are given back by the next big request instead.
  }
}

// A new big block starts on a huge-page boundary, so that all of it but the tail after
// its last whole huge page can be huge pages: a block that starts a few bytes past a
// boundary (as malloc puts its header) has its first 2 MB in small pages too, 512 faults
// where a virtual machine's page tables make each of them dear. The tail stays in small
// pages, so that no page past the block's end is ever resident.
void* NewBig(size_t Size) {
  void* P = nullptr;
  if (posix_memalign(&P, kHuge, Size) != 0) return nullptr;
  AdviseHugePages(P, Size);
  return P;
}

}  // namespace

// A big block for which no kept block fits: the kept ones are given back first, so that
// they never stay resident beside new blocks (a pattern of reuse broke off).
void* AllocBig(size_t Size) {
  void* P = nullptr;
  if (Size >= kBigBlock) {
    if ((P = TakeSpare(Size)) != nullptr) return P;
    ReleaseSpareBlocks();
    P = NewBig(Size);
  } else {
    P = std::malloc(Size == 0 ? 1 : Size);
  }
  if (P == nullptr) throw std::bad_alloc();
  return P;
}

void* ReallocBig(void* P, size_t Size) {
  if (P == nullptr && Size >= kBigBlock) {
    if (void* Kept = TakeSpare(Size)) return Kept;
    ReleaseSpareBlocks();
    return NewBig(Size);
  }
  void* R = std::realloc(P, Size == 0 ? 1 : Size);
  AdviseHugePages(R, Size);
  return R;
}

void TrimBig(void* P, size_t Size, size_t Used) {
  if (P == nullptr || Size < kBigBlock || Used >= Size) return;
  const uintptr_t At = reinterpret_cast<uintptr_t>(P) + Used;
  const uintptr_t B = (At + kPage - 1) & ~(kPage - 1);
  const uintptr_t E = std::min((At + kHuge - 1) & ~(kHuge - 1), (reinterpret_cast<uintptr_t>(P) + Size) & ~(kPage - 1));
  if (E > B) madvise(reinterpret_cast<void*>(B), E - B, MADV_DONTNEED);  // advice only
}

void FreeBig(void* P) {
  if (P == nullptr) return;
  const size_t Size = malloc_usable_size(P);
  if (Size < kBigBlock) {
    std::free(P);
    return;
  }
#if defined(MADV_FREE)
  // The kernel may take the pages back meanwhile; reused first, they fault nothing.
  Advise(P, Size, MADV_FREE, kPage);
#endif
  TSpares& S = Spares();
  void* Drop = nullptr;
  {
    std::lock_guard<std::mutex> G(S.Lock);
    S.Blocks.push_back(TSpare{P, Size, TClock::now()});
    if (S.Blocks.size() > kMaxSpares) {
      // The oldest goes.
      Drop = S.Blocks.front().P;
      S.Blocks.erase(S.Blocks.begin());
    }
    StartGivingBack(S);
  }
  std::free(Drop);
}

size_t SpareBlockBytes() {
  TSpares& S = Spares();
  std::lock_guard<std::mutex> G(S.Lock);
  size_t N = 0;
  for (const TSpare& B : S.Blocks) N += B.Size;
  return N;
}

void ReleaseSpareBlocks() {
  std::vector<TSpare> Blocks;
  {
    TSpares& S = Spares();
    std::lock_guard<std::mutex> G(S.Lock);
    Blocks.swap(S.Blocks);
  }
  for (const TSpare& B : Blocks) std::free(B.P);
}

void SetSpareBlockIdleTime(std::chrono::milliseconds Idle) {
  TSpares& S = Spares();
  std::lock_guard<std::mutex> G(S.Lock);
  S.Idle = Idle;
  S.Wake.notify_all();
}

}  // namespace klv::editor

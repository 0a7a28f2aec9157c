// A holder of one block that many holders share, with the count inside the block: eight
// bytes a holder where a std::shared_ptr takes sixteen and, made from a pointer, a control
// block beside the payload. The code explorer's entries hold their shared texts this way,
// millions at a time.
//
// The payload is made with the block and read only: holders on different threads (the
// worker that builds, the window that reads copies) share it without a lock. A copy counts
// up relaxed (the copier already holds a reference, so nothing it reads depends on the
// order); a release counts down acquire-release, so the one that frees the block sees every
// other holder's last use of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace klv::aids {

template <class TPayload>
class TCounted {
 public:
  TCounted() = default;
  // A new block holding a payload made of Args, its only holder.
  template <class... TArgs>
  static TCounted Make(TArgs&&... Args) {
    TCounted Holder;
    Holder.FBlock = new TBlock(std::forward<TArgs>(Args)...);
    return Holder;
  }
  TCounted(const TCounted& Other) noexcept : FBlock(Other.FBlock) {
    if (FBlock) FBlock->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  TCounted(TCounted&& Other) noexcept : FBlock(std::exchange(Other.FBlock, nullptr)) {}
  // Copy first, then give up the old block: assigning a holder of the same block (itself
  // too) never lets its count reach zero on the way.
  TCounted& operator=(const TCounted& Other) noexcept {
    TCounted Copy(Other);
    std::swap(FBlock, Copy.FBlock);
    return *this;
  }
  TCounted& operator=(TCounted&& Other) noexcept {
    TCounted Taken(std::move(Other));
    std::swap(FBlock, Taken.FBlock);
    return *this;
  }
  ~TCounted() { Release(); }

  void reset() noexcept {
    Release();
    FBlock = nullptr;
  }
  // The payload, null when the holder is empty: the same address for every holder of one
  // block, so it tells a shared copy without comparing what it holds.
  const TPayload* get() const noexcept { return FBlock ? &FBlock->Payload : nullptr; }
  const TPayload& operator*() const noexcept { return FBlock->Payload; }
  const TPayload* operator->() const noexcept { return &FBlock->Payload; }
  explicit operator bool() const noexcept { return FBlock != nullptr; }

 private:
  struct TBlock {
    template <class... TArgs>
    explicit TBlock(TArgs&&... Args) : Payload(std::forward<TArgs>(Args)...) {}
    std::atomic<uint32_t> Refs{1};
    TPayload Payload;
  };
  void Release() noexcept {
    if (FBlock && FBlock->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FBlock;
  }
  TBlock* FBlock = nullptr;
};

}  // namespace klv::aids

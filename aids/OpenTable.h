// An open-addressing hash table of small slots, probed in a row: the outline's lookups hold
// millions of entries at the height of a big document's scan or build, where a node-based
// map costs several times the room and a block per entry.
//
// A slot's hash and whether it is used are read by the table's reader. The plain one reads
// a slot that holds its key's hash in a member Hash (the table is placed by the low 32 bits,
// so a slot may keep only the low half of the hash) and tells a used slot by Taken(); a
// reader of its own may read the hash from elsewhere (a slot of four bytes, an entry's
// number, whose hash the entries keep). A value-initialized slot is free. Keys are not
// stored here: a slot points at what holds them, and the caller settles an equal hash. The
// table is at most three quarters full; one reserved is the size its count needs, not the
// next power of two (a table of a million and a half slots took twice that room), so a
// hash is placed by multiplying its low half by the size. Slots are never removed one by one
// (clear() empties it whole).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace klv::aids {

template <class TSlot>
struct TSlotMembers {
  static auto HashOf(const TSlot& S) { return S.Hash; }
  static bool Taken(const TSlot& S) { return S.Taken(); }
};

template <class TSlot, class TReader = TSlotMembers<TSlot>>
class TOpenTable {
 public:
  TOpenTable() = default;
  explicit TOpenTable(TReader Reader) : FRead(std::move(Reader)) {}
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  // Bytes the slots take.
  size_t Bytes() const { return FSlots.capacity() * sizeof(TSlot); }
  void clear() {
    std::vector<TSlot>().swap(FSlots);
    FCount = 0;
  }
  // Every slot freed, the room kept: a table filled again and again (a build's scratch)
  // writes over pages it holds rather than asking for fresh ones each time.
  void Empty() {
    std::fill(FSlots.begin(), FSlots.end(), TSlot());
    FCount = 0;
  }
  void swap(TOpenTable& Other) noexcept {
    FSlots.swap(Other.FSlots);
    std::swap(FCount, Other.FCount);
    std::swap(FRead, Other.FRead);
  }
  // Room for Count slots in all without growing.
  void reserve(size_t Count) {
    const size_t Size = std::max<size_t>((Count * 4 + 2) / 3, kMinSize);
    if (Size > FSlots.size()) Resize(Size);
  }

  // A used slot of Hash that Match takes, or nullptr (slots of one hash come in no set
  // order: a caller that keeps several tells them apart itself). Match sees only slots of
  // an equal hash.
  template <class F>
  const TSlot* Find(uint64_t Hash, F&& Match) const {
    if (FSlots.empty()) return nullptr;
    for (size_t I = Home(Hash); FRead.Taken(FSlots[I]); I = Next(I))
      if (SameHash(FSlots[I], Hash) && Match(FSlots[I])) return &FSlots[I];
    return nullptr;
  }
  template <class F>
  TSlot* Find(uint64_t Hash, F&& Match) {
    return const_cast<TSlot*>(std::as_const(*this).Find(Hash, std::forward<F>(Match)));
  }
  // Calls Visit for every used slot of Hash.
  template <class F>
  void ForEachOf(uint64_t Hash, F&& Visit) const {
    Find(Hash, [&](const TSlot& S) {
      Visit(S);
      return false;
    });
  }

  // Asks for the first slot of Hash ahead of its use: a caller with several to look up
  // asks for them all first, and their reads from memory overlap.
  void Prefetch(uint64_t Hash) const {
    if (!FSlots.empty()) __builtin_prefetch(&FSlots[Home(Hash)]);
  }

  // Puts Slot in, without looking for an equal one.
  void Add(const TSlot& Slot) {
    GrowFor(FCount + 1);
    Put(Slot);
    ++FCount;
  }
  // The slot of Slot's hash that Same takes, with false; else Slot put in, with true.
  template <class F>
  std::pair<TSlot*, bool> FindOrAdd(const TSlot& Slot, F&& Same) {
    GrowFor(FCount + 1);
    const auto Hash = FRead.HashOf(Slot);
    size_t I = Home(Hash);
    for (; FRead.Taken(FSlots[I]); I = Next(I))
      if (SameHash(FSlots[I], Hash) && Same(FSlots[I])) return {&FSlots[I], false};
    FSlots[I] = Slot;
    ++FCount;
    return {&FSlots[I], true};
  }

 private:
  static constexpr size_t kMinSize = 16;
  // The first slot of a hash, from its low half (all a slot may keep).
  size_t Home(uint64_t Hash) const { return size_t((uint64_t(uint32_t(Hash)) * FSlots.size()) >> 32); }
  size_t Next(size_t I) const { return I + 1 < FSlots.size() ? I + 1 : 0; }
  bool SameHash(const TSlot& S, uint64_t Hash) const {
    const auto Own = FRead.HashOf(S);
    return Own == decltype(Own)(Hash);
  }
  void GrowFor(size_t Count) {
    if (Count * 4 > FSlots.size() * 3) Resize(std::max<size_t>(FSlots.size() * 2, kMinSize));
  }
  void Resize(size_t Size) {
    std::vector<TSlot> Old(Size);
    Old.swap(FSlots);
    for (const TSlot& S : Old)
      if (FRead.Taken(S)) Put(S);
  }
  void Put(const TSlot& Slot) {
    size_t I = Home(FRead.HashOf(Slot));
    while (FRead.Taken(FSlots[I])) I = Next(I);
    FSlots[I] = Slot;
  }

  std::vector<TSlot> FSlots;
  size_t FCount = 0;
  [[no_unique_address]] TReader FRead;
};

}  // namespace klv::aids

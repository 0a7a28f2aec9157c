// The open table of the outline's lookups, against a plain multimap: equal hashes, crowded
// runs, growth, and a slot that keeps only the low half of its hash.
#include "aids/OpenTable.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace klv::aids;

namespace {

struct TKeySlot {
  uint32_t Hash = 0;  // the low half of the caller's hash
  int Key = 0;
  int Value = 0;
  bool Used = false;
  bool Taken() const { return Used; }
};

// Few hashes for many keys (runs of equal hashes, and runs of others crowded in between),
// with bits above the low half that the slot does not keep. The low halves lie over the
// whole range, one at its very top: the run there wraps round to the first slot.
uint64_t HashOf(int Key) {
  const uint32_t Low = Key % 29 == 0 ? 0xFFFFFFFFu : uint32_t(Key % 29) * 0x9E3779B1u;
  return (uint64_t(Key) << 40) | Low;
}

TEST(OpenTable, AgreesWithAMultimapThroughGrowth) {
  TOpenTable<TKeySlot> Table;
  std::multimap<int, int> Model;  // key -> values put in by Add
  std::mt19937 Rng(5);
  for (int Step = 0; Step < 4000; ++Step) {
    const int Key = int(Rng() % 600);
    const TKeySlot Slot{uint32_t(HashOf(Key)), Key, Step, true};
    if (Rng() % 3 == 0) {
      Table.Add(Slot);  // a second slot for a key it may hold already
      Model.emplace(Key, Step);
    } else {
      auto [P, Added] = Table.FindOrAdd(Slot, [&](const TKeySlot& S) { return S.Key == Key; });
      ASSERT_EQ(Added, Model.count(Key) == 0) << "step " << Step;
      ASSERT_EQ(P->Key, Key);
      if (Added) Model.emplace(Key, Step);
    }
    ASSERT_EQ(Table.size(), Model.size());
  }
  for (int Key = 0; Key < 700; ++Key) {
    const TKeySlot* Found = Table.Find(HashOf(Key), [&](const TKeySlot& S) { return S.Key == Key; });
    ASSERT_EQ(Found != nullptr, Model.count(Key) > 0) << "key " << Key;
    std::multiset<int> Seen, Want;
    Table.ForEachOf(HashOf(Key), [&](const TKeySlot& S) {
      EXPECT_EQ(S.Hash, uint32_t(HashOf(Key)));  // only slots of an equal hash are visited
      if (S.Key == Key) Seen.insert(S.Value);
    });
    for (auto [It, End] = Model.equal_range(Key); It != End; ++It) Want.insert(It->second);
    ASSERT_EQ(Seen, Want) << "key " << Key;
  }
}

TEST(OpenTable, ReserveAndClear) {
  TOpenTable<TKeySlot> Table;
  EXPECT_EQ(Table.Find(HashOf(1), [](const TKeySlot&) { return true; }), nullptr);  // never sized
  Table.reserve(1000);
  const size_t Bytes = Table.Bytes();
  EXPECT_GE(Bytes, sizeof(TKeySlot) * 1000 * 4 / 3);
  EXPECT_LE(Bytes, sizeof(TKeySlot) * (1000 * 4 / 3 + 1)) << "the size the count needs, not the next power of two";
  for (int Key = 0; Key < 1000; ++Key) Table.Add(TKeySlot{uint32_t(HashOf(Key)), Key, Key, true});
  EXPECT_EQ(Table.Bytes(), Bytes);  // room reserved is room enough
  EXPECT_EQ(Table.size(), 1000u);
  Table.clear();
  EXPECT_TRUE(Table.empty());
  EXPECT_EQ(Table.Bytes(), 0u);
  EXPECT_EQ(Table.Find(HashOf(1), [](const TKeySlot&) { return true; }), nullptr);
}

// Emptied, a table keeps its room and finds nothing it held; filled again it finds only the new.
TEST(OpenTable, EmptiedKeepsItsRoom) {
  TOpenTable<TKeySlot> Table;
  for (int Key = 0; Key < 500; ++Key) Table.Add(TKeySlot{uint32_t(HashOf(Key)), Key, Key, true});
  const size_t Bytes = Table.Bytes();
  Table.Empty();
  EXPECT_TRUE(Table.empty());
  EXPECT_EQ(Table.Bytes(), Bytes);
  for (int Key = 0; Key < 500; ++Key)
    EXPECT_EQ(Table.Find(HashOf(Key), [&](const TKeySlot& S) { return S.Key == Key; }), nullptr) << Key;
  for (int Key = 500; Key < 800; ++Key) Table.Add(TKeySlot{uint32_t(HashOf(Key)), Key, Key, true});
  EXPECT_EQ(Table.size(), 300u);
  EXPECT_EQ(Table.Bytes(), Bytes);
  for (int Key = 0; Key < 800; ++Key) {
    const TKeySlot* Found = Table.Find(HashOf(Key), [&](const TKeySlot& S) { return S.Key == Key; });
    EXPECT_EQ(Found != nullptr, Key >= 500) << Key;
  }
}

}  // namespace

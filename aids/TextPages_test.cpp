// The worker's own pages for a copy of the text: every byte of any size is there to write,
// what is written stays through a touch of its pages, and a stretch given back reads as
// zeros while the rest keeps its bytes, for small copies and for those mapped on big pages.
#include "aids/TextPages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace klv::aids;

namespace {

struct TPagesCase {
  const char* Name;
  size_t Size;
  size_t DiscardFrom, DiscardTo;  // the stretch given back (rounded inwards to whole pages)
};

char PageByte(size_t At) { return char('a' + At % 23); }

}  // namespace

TEST(TextPages, TouchKeepsWhatWasWrittenAndDiscardedStretchesReadAsZeros) {
  constexpr size_t kMb = size_t{1} << 20;
  const std::vector<TPagesCase> Cases = {
      {"one byte", 1, 0, 0},
      {"a few pages, the middle one given back", 3 * TTextPages::kPage + 5, TTextPages::kPage, 2 * TTextPages::kPage},
      {"a stretch not on page bounds keeps its partial pages", 5 * TTextPages::kPage, 100, 3 * TTextPages::kPage + 7},
      {"big pages, a megabyte given back across a big-page bound", 5 * kMb + 123, 1 * kMb + 4096, 3 * kMb},
      {"big pages, the tail given back past the end", 4 * kMb + 1, 4 * kMb - 8192, 8 * kMb},
  };
  for (const TPagesCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTextPages Pages(C.Size);
    ASSERT_EQ(Pages.size(), C.Size);
    // Fresh pages read as zeros, the last byte included.
    EXPECT_EQ(Pages.data()[0], 0);
    EXPECT_EQ(Pages.data()[C.Size - 1], 0);
    // The first half touched before it is written, the rest written untouched.
    Pages.Touch(0, C.Size / 2 + 1);
    for (size_t I = 0; I < C.Size; ++I) Pages.data()[I] = PageByte(I);
    // A touch again over written pages (as a copy begun again does) changes nothing.
    Pages.Touch(0, C.Size);
    Pages.Discard(C.DiscardFrom, C.DiscardTo);
    const size_t GoneFrom = (C.DiscardFrom + TTextPages::kPage - 1) / TTextPages::kPage * TTextPages::kPage;
    const size_t GoneTo = C.DiscardTo / TTextPages::kPage * TTextPages::kPage;
    // A touch of what was given back brings zeros, never the bytes that were there.
    Pages.Touch(0, C.Size);
    size_t Wrong = 0, FirstWrong = C.Size;
    for (size_t I = 0; I < C.Size; ++I) {
      const char Want = I >= GoneFrom && I < GoneTo ? 0 : PageByte(I);
      if (Pages.data()[I] != Want && Wrong++ == 0) FirstWrong = I;
    }
    EXPECT_EQ(Wrong, 0u) << "first at " << FirstWrong;
  }
}

TEST(TextPages, AMoveTakesThePagesAndLeavesTheSourceEmpty) {
  TTextPages Pages(size_t{3} << 20);
  Pages.data()[(size_t{3} << 20) - 1] = 'z';
  TTextPages Taken(std::move(Pages));
  EXPECT_TRUE(Pages.empty());
  ASSERT_EQ(Taken.size(), size_t{3} << 20);
  EXPECT_EQ(Taken.view().back(), 'z');
  TTextPages Small(10);
  Small = std::move(Taken);
  EXPECT_EQ(Small.view().back(), 'z');
}

// Arrays on the big-page allocator hold what they were given as they grow past the size
// from which they are mapped apart (each growth a new mapping, the old one given back),
// and those so mapped begin on a big-page bound; moves and swaps keep the storage.
TEST(TextPages, ArraysOnTheBigPageAllocatorKeepTheirElementsAcrossTheMappedSize) {
  std::vector<uint32_t, TBigPageAllocator<uint32_t>> Grown;
  const size_t Count = 3 * kBigPageFrom / sizeof(uint32_t);
  for (size_t I = 0; I < Count; ++I) {
    Grown.push_back(uint32_t(I * 2654435761u));
    if (Grown.size() == kBigPageFrom / sizeof(uint32_t) + 1)
      EXPECT_EQ(reinterpret_cast<uintptr_t>(Grown.data()) % kBigPageFrom, 0u) << "mapped apart";
  }
  size_t Wrong = 0;
  for (size_t I = 0; I < Count; ++I) Wrong += Grown[I] != uint32_t(I * 2654435761u);
  EXPECT_EQ(Wrong, 0u);
  std::vector<uint32_t, TBigPageAllocator<uint32_t>> Small(10, 7), Taken(std::move(Grown));
  const uint32_t* Storage = Taken.data();
  Small.swap(Taken);
  EXPECT_EQ(Small.data(), Storage);
  EXPECT_EQ(Small.back(), uint32_t((Count - 1) * 2654435761u));
  EXPECT_EQ(Taken, (std::vector<uint32_t, TBigPageAllocator<uint32_t>>(10, 7)));
  Small.shrink_to_fit();
  Small.resize(5);
  Small.shrink_to_fit();
  EXPECT_EQ(Small.size(), 5u);
}

/*
 * Exercises ZeroedBuffer on both sides of its 4 MiB switch from calloc to mmap: contents,
 * alignment, moves and the empty case. Each test builds its own buffers, so their order does not
 * matter.
 */
#include "platform/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace klv::platform {
namespace {

struct SizeCase {
  const char* Name;
  size_t Bytes;
};

class ZeroedBufferSizes : public ::testing::TestWithParam<SizeCase> {};

// Zero everywhere, and every byte writable, whether from the heap or mapped.
TEST_P(ZeroedBufferSizes, StartsZeroAndTakesEveryByte) {
  ZeroedBuffer B(GetParam().Bytes);
  ASSERT_NE(B.data(), nullptr);
  ASSERT_EQ(B.size(), GetParam().Bytes);
  // A stride just under 4096 reads every page at shifting offsets; the last byte, which it can
  // step over, is checked separately.
  for (size_t I = 0; I < B.size(); I += 4093) ASSERT_EQ(B.data()[I], 0) << I;
  EXPECT_EQ(B.data()[B.size() - 1], 0);
  std::memset(B.data(), 0xA5, B.size());
  EXPECT_EQ(B.data()[B.size() - 1], 0xA5);
}

// The first two sizes stay on the heap; 5 MiB + 7 maps 5 MiB + 4096 bytes yet must still report
// the odd size.
INSTANTIATE_TEST_SUITE_P(Sizes, ZeroedBufferSizes,
                         ::testing::Values(SizeCase{"OneByte", 1}, SizeCase{"HeapBlock", 100000},
                                           SizeCase{"MappedOddLength", (size_t{5} << 20) + 7},
                                           SizeCase{"MappedPicture", size_t{48} << 20}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ZeroedBuffer, MappedBlockStartsOnALargePage) {
  ZeroedBuffer B(size_t{8} << 20);
  ASSERT_NE(B.data(), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(B.data()) % (size_t{2} << 20), 0u);
}

TEST(ZeroedBuffer, MoveHandsTheBlockOverOnce) {
  ZeroedBuffer A(size_t{6} << 20);
  uint8_t* const Data = A.data();
  ZeroedBuffer B(std::move(A));
  EXPECT_EQ(A.data(), nullptr);
  EXPECT_EQ(A.size(), 0u);
  EXPECT_EQ(B.data(), Data);
  // C already owns a heap block, so the assignment must free that and take over the mapped flag,
  // or the wrong release call would follow.
  ZeroedBuffer C(16);
  C = std::move(B);
  EXPECT_EQ(C.data(), Data);
  EXPECT_EQ(B.data(), nullptr);
}

TEST(ZeroedBuffer, EmptyHasNoMemory) {
  ZeroedBuffer B(0);
  EXPECT_EQ(B.data(), nullptr);
  EXPECT_EQ(B.size(), 0u);
}

}  // namespace
}  // namespace klv::platform

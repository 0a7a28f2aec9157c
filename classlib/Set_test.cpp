/*
 * Exercises TSet with enum and char elements: membership, the set operators, and conversion to an
 * integer or a byte array and back. The sample enum runs up to 255, so the tests also reach bits
 * that the integer form cannot hold. The tests share the enum and its set type but no state.
 */
#include "classlib/Set.h"

#include <gtest/gtest.h>

namespace {

enum TColorKind { ckRed, ckGreen, ckBlue, ckHigh = 200, ckLast = 255 };
using TKinds = TSet<TColorKind>;

TEST(Set, IncludeExcludeContains) {
  TKinds S{ckRed, ckHigh};
  EXPECT_TRUE(S.Contains(ckRed));
  EXPECT_FALSE(S.Contains(ckGreen));
  EXPECT_TRUE(S.Contains(ckHigh));
  // The calls chain on S itself and leave ckHigh and ckLast, hence the count of 2.
  S.Include(ckLast).Exclude(ckRed);
  EXPECT_FALSE(S.Contains(ckRed));
  EXPECT_TRUE(S.Contains(ckLast));
  EXPECT_EQ(S.Count(), 2);
  // Values outside 0..255 are never members and never corrupt the set.
  enum TWide : int { wNegative = -1, wSmall = 1, wBig = 300 };
  TSet<TWide> W{wSmall};
  W.Include(wBig).Include(wNegative);
  EXPECT_FALSE(W.Contains(wBig));
  EXPECT_FALSE(W.Contains(wNegative));
  EXPECT_EQ(W.Count(), 1);
  S.Clear();
  EXPECT_TRUE(S.empty());
}

TEST(Set, OperatorsTable) {
  const TKinds A{ckRed, ckGreen}, B{ckGreen, ckBlue};
  struct TCase {
    TKinds Got, Expected;
  } Cases[] = {
      {A + B, TKinds{ckRed, ckGreen, ckBlue}},
      {A - B, TKinds{ckRed}},
      {A * B, TKinds{ckGreen}},
      {A + ckHigh, TKinds{ckRed, ckGreen, ckHigh}},
      {A - ckRed, TKinds{ckGreen}},
      {TKinds::Range(ckRed, ckBlue), TKinds{ckRed, ckGreen, ckBlue}},
  };
  for (const TCase& C : Cases) EXPECT_TRUE(C.Got == C.Expected);
  EXPECT_TRUE(TKinds{ckGreen} <= A);
  EXPECT_FALSE(B <= A);
  EXPECT_TRUE(A <= A);
  EXPECT_TRUE(A >= TKinds{});
  EXPECT_TRUE(A != B);
}

TEST(Set, RawBitsRoundTrip) {
  const TKinds S{ckRed, ckBlue, ckHigh};
  // Value n is bit n: ckRed gives 1 and ckBlue 4, while ckHigh at bit 200 drops out.
  EXPECT_EQ(S.ToInt(), 0b101u);
  uint8_t Bytes[32] = {};
  S.ToBytes(Bytes, sizeof(Bytes));
  EXPECT_EQ(Bytes[0], 0b101);
  // 200 / 8 is byte 25 and 200 % 8 is bit 0, so that byte is 1.
  EXPECT_EQ(Bytes[200 / 8], 1 << (200 % 8));
  EXPECT_TRUE(TKinds::FromBytes(Bytes, sizeof(Bytes)) == S);
  // A short stored form keeps only the low values.
  EXPECT_TRUE(TKinds::FromBytes(Bytes, 1) == (TKinds{ckRed, ckBlue}));
  EXPECT_TRUE(TKinds::FromInt(0b110) == (TKinds{ckGreen, ckBlue}));
}

TEST(Set, CharSetCoversHighBytes) {
  // Where char is signed, 0xE0 is -32 and must still be a member, unlike wNegative above.
  TSet<char> Breaks{' ', static_cast<char>(0xE0)};
  EXPECT_TRUE(Breaks.Contains(static_cast<char>(0xE0)));
  EXPECT_FALSE(Breaks.Contains(static_cast<char>(0xE1)));
  EXPECT_EQ(TSet<char>::Range(static_cast<char>(0), static_cast<char>(0x7F)).Count(), 128);
}

}  // namespace

// Variant: the kinds, the conversions and their errors.
#include "classlib/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "classlib/SysUtils.h"

// Pins down what callers can rely on from Variant: the kind each way of building a value gives it,
// the text it turns into, the numeric conversions with their errors, and equality. The first test
// runs a table of values through the same checks, while the others state single cases. The tests
// share no state.
TEST(Variant, KindsAndStrings) {
  struct TCase {
    const char* Name;
    Variant V;
    TVarType Type;
    std::string Text;
  } Cases[] = {
      {"empty", Variant(), varEmpty, ""},
      {"null", Variant::Null(), varNull, ""},
      {"string", Variant("abc"), varString, "abc"},
      {"integer", Variant(int64_t{-12345678901}), varInteger, "-12345678901"},
      {"double", Variant(2.5), varDouble, "2.5"},
      {"date", Variant::Date(EncodeDate(2026, 12, 12)), varDate, "2026-12-12"},
      {"date and time", Variant::Date(EncodeDate(2026, 1, 2) + 0.5), varDate, "2026-01-02 12:00:00"},
      {"null date", Variant::Date(-700000), varDate, ""},
  };
  for (const TCase& C : Cases) {
    // Names the table row in a failure message, since all rows fail at the same lines.
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.V.Type(), C.Type);
    EXPECT_EQ(C.V.AsString(), C.Text);
  }
  EXPECT_TRUE(Variant().IsNullOrEmpty());
  EXPECT_TRUE(Variant::Null().IsNullOrEmpty());
  // An empty string is still a varString: the kind decides, not the length of the text.
  EXPECT_FALSE(Variant("").IsNullOrEmpty());
}

TEST(Variant, NumbersRoundHalfToEvenAndRefuseWhatDoesNotFit) {
  // 2.5 giving 2 rules out rounding half up, and 3.5 giving 4 rules out cutting off the fraction.
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(-2.5).AsInteger(), -2);
  EXPECT_EQ(Variant(" 42 ").AsInteger(), 42);
  // Lies above 2147483647, so a 32-bit conversion could not pass.
  EXPECT_EQ(Variant("9000000000").AsInteger(), 9000000000);
  EXPECT_EQ(Variant("2.5").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(Variant("1e3").AsDouble(), 1000.0);
  EXPECT_DOUBLE_EQ(Variant(int32_t{7}).AsDouble(), 7.0);
  EXPECT_THROW(Variant(1e300).AsInteger(), EVariantError);
  EXPECT_THROW(Variant(std::numeric_limits<double>::quiet_NaN()).AsInteger(), EVariantError);
  EXPECT_THROW(Variant(std::numeric_limits<double>::infinity()).AsInteger(), EVariantError);
  EXPECT_THROW(Variant("12abc").AsDouble(), EVariantError);
  EXPECT_THROW(Variant("").AsInteger(), EVariantError);
  EXPECT_THROW(Variant::Null().AsDouble(), EVariantError);
  EXPECT_THROW(Variant().AsInteger(), EVariantError);
  try {
    Variant("x").AsInteger();
    // Without this line the test would pass when nothing is thrown.
    ADD_FAILURE() << "no exception";
  } catch (const EVariantError& E) {
    EXPECT_STREQ(E.what(), "Could not convert variant of type (String) into type (Int64)");
  }
}

TEST(Variant, Equality) {
  EXPECT_EQ(Variant("a"), Variant(std::string("a")));
  EXPECT_FALSE(Variant(int32_t{1}) == Variant(1.0)) << "kinds differ";
  EXPECT_FALSE(Variant::Date(1.0) == Variant(1.0));
  EXPECT_EQ(Variant(), Variant());
  EXPECT_FALSE(Variant() == Variant::Null());
}

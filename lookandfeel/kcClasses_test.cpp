// Tests of the class registry, the width solver and the resource texts.
#include "lookandfeel/kcClasses.h"

#include <gtest/gtest.h>

#include "classlib/Resources.h"

namespace {
// Checks the registry, the width solver and the text lookup, using two empty classes and a Solve
// helper that builds a solver, runs it and returns the widths in item order. The text test fills
// the program-wide replacement table and empties it again, so that later lookups do not see its
// entry.
class TFirstThing : public TObject {
  KLV_CLASS(TFirstThing, TObject)
};
class TSecondThing : public TObject {
  KLV_CLASS(TSecondThing, TObject)
};
KLV_CLASS_IMPL(TFirstThing)
KLV_CLASS_IMPL(TSecondThing)

std::vector<int32_t> Solve(int32_t Space, std::vector<std::tuple<int32_t, int32_t, bool>> Items) {
  TkcAutoWidthObject A(4);
  for (auto [Desired, Minimum, Fixed] : Items) {
    auto* I = A.NewItem();
    EXPECT_EQ(I->ResultWidth, -1);
    I->DesiredWidth = Desired;
    I->MinimumWidth = Minimum;
    I->IsFixed = Fixed;
  }
  A.SpaceAvailable = Space;
  A.Calculate();
  std::vector<int32_t> R;
  for (int32_t I = 0; I < A.Count(); ++I) R.push_back(A.ItemAt(I)->ResultWidth);
  return R;
}
}  // namespace

TEST(RegisteredClasses, KeepsFirstDescriptionAndFindsByExactName) {
  TkcRegisteredClasses R;
  R.Register(TFirstThing::StaticClass(), "first");
  // The second call must leave both the first entry and its description alone.
  R.Register(TFirstThing::StaticClass(), "again");
  R.Register(TSecondThing::StaticClass(), "second");
  ASSERT_EQ(R.Count(), 2);
  EXPECT_EQ(R.DescriptionAt(0), "first");
  EXPECT_EQ(R.FindByClassName("TSecondThing"), TSecondThing::StaticClass());
  EXPECT_EQ(R.FindByClassName("tsecondthing"), nullptr);
  R.Unregister(TFirstThing::StaticClass());
  EXPECT_EQ(R.IndexOfClass(TSecondThing::StaticClass()), 0);
  // Taking out a class that is no longer listed changes nothing.
  R.Unregister(TFirstThing::StaticClass());
  EXPECT_EQ(R.Count(), 1);
}

// In the first case the running sum gives MulDiv(1, 100, 3) = 33 and then 100 - 33 = 67, so the
// widths add up to the whole space. In the second, 1 part of 4 is exactly 25, and a share equal to
// the minimum already pins.
TEST(AutoWidth, Table) {
  struct Case {
    const char* Name;
    int32_t Space;
    std::vector<std::tuple<int32_t, int32_t, bool>> Items;
    std::vector<int32_t> Expected;
  } Cases[] = {
      {"cumulative rounding", 100, {{1, 0, false}, {2, 0, false}}, {33, 67}},
      {"share equal to minimum pins", 100, {{1, 25, false}, {3, 0, false}}, {25, 75}},
      {"minimum above share pins, rest share", 100, {{1, 40, false}, {1, 0, false}, {2, 0, false}}, {40, 20, 40}},
      {"fixed items keep their width", 100, {{30, 0, true}, {1, 0, false}, {1, 0, false}}, {30, 35, 35}},
      {"all desired zero take minimums", 100, {{0, 7, false}, {0, 9, false}}, {7, 9}},
  };
  for (const auto& C : Cases) EXPECT_EQ(Solve(C.Space, C.Items), C.Expected) << C.Name;
}

TEST(ResourceText, ReplacementThenStringTableThenBuiltIn) {
  // This number must be in no string table, or the built-in text would not be reached.
  const TResStringRec Missing{987654, "built-in text"};
  EXPECT_EQ(GetResourceText(Missing), "built-in text");
  SetResourceTextReplacements({{987654, "replaced"}});
  EXPECT_EQ(GetResourceText(Missing), "replaced");
  SetResourceTextReplacements({});
  // A text of the program's own string table wins over the built-in one.
  EXPECT_EQ(GetResourceText(TResStringRec{38906, "other"}), "&Cancel");
}

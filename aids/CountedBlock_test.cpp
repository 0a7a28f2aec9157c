// The counted holder: copies share one block, the last holder to let go frees it (once),
// a move leaves its source empty, assigning a holder to itself keeps its block.
#include "aids/CountedBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace klv::aids;

namespace {

// A payload that counts how many were made and how many are gone.
struct TProbe {
  static inline int Made = 0;
  static inline int Freed = 0;
  explicit TProbe(std::string Tag) : Tag(std::move(Tag)) { ++Made; }
  TProbe(const TProbe&) = delete;
  ~TProbe() { ++Freed; }
  std::string Tag;
};
using THolder = TCounted<TProbe>;

// What a holder holds after a step: nothing, the block it started with, or another one.
enum class THeld { None, First, Other };

THeld HeldBy(const THolder& H, const TProbe* First) {
  if (!H) return THeld::None;
  return H.get() == First ? THeld::First : THeld::Other;
}

struct TCase {
  const char* Name;
  // Starts with A the only holder of a block, B empty.
  void (*Step)(THolder& A, THolder& B);
  THeld A, B;
  int FreedByStep;  // blocks gone when the step is over, before A and B go
};

const TCase Cases[] = {
    {"copy construct shares the block",
     [](THolder& A, THolder& B) {
       THolder C(A);
       B = std::move(C);
     },
     THeld::First, THeld::First, 0},
    {"copy assign shares the block", [](THolder& A, THolder& B) { B = A; }, THeld::First, THeld::First, 0},
    {"copies dropped leave the block to the last holder",
     [](THolder& A, THolder&) {
       std::vector<THolder> Copies(5, A);
       Copies.clear();
     },
     THeld::First, THeld::None, 0},
    {"move construct leaves the source empty", [](THolder& A, THolder& B) { B = THolder(std::move(A)); }, THeld::None,
     THeld::First, 0},
    {"move assign leaves the source empty", [](THolder& A, THolder& B) { B = std::move(A); }, THeld::None, THeld::First,
     0},
    {"move assign onto a holder frees what it held and empties the source",
     [](THolder& A, THolder& B) {
       B = THolder::Make("other");
       B = std::move(A);
     },
     THeld::None, THeld::First, 1},
    {"self copy assign keeps the block",
     [](THolder& A, THolder&) {
       THolder& Same = A;
       A = Same;
     },
     THeld::First, THeld::None, 0},
    {"self move assign keeps the block",
     [](THolder& A, THolder&) {
       THolder& Same = A;
       A = std::move(Same);
     },
     THeld::First, THeld::None, 0},
    {"assigning a holder of the same block keeps it",
     [](THolder& A, THolder& B) {
       B = A;
       A = B;
       B = std::move(A);
       A = B;
     },
     THeld::First, THeld::First, 0},
    {"reset of the last holder frees the block", [](THolder& A, THolder&) { A.reset(); }, THeld::None, THeld::None, 1},
    {"reset of one of two keeps the block",
     [](THolder& A, THolder& B) {
       B = A;
       A.reset();
     },
     THeld::None, THeld::First, 0},
    {"copy over the last holder frees its block",
     [](THolder& A, THolder& B) {
       B = THolder::Make("other");
       A = B;
     },
     THeld::Other, THeld::Other, 1},
    {"move over the last holder frees its block", [](THolder& A, THolder&) { A = THolder::Make("other"); },
     THeld::Other, THeld::None, 1},
};

TEST(CountedBlock, HoldersShareOneBlockAndTheLastFreesIt) {
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TProbe::Made = TProbe::Freed = 0;
    {
      THolder A = THolder::Make("first");
      THolder B;
      const TProbe* First = A.get();
      ASSERT_EQ(A->Tag, "first");
      Case.Step(A, B);
      EXPECT_EQ(HeldBy(A, First), Case.A);
      EXPECT_EQ(HeldBy(B, First), Case.B);
      EXPECT_EQ(TProbe::Freed, Case.FreedByStep);
      if (A && B) EXPECT_EQ(A.get(), B.get());  // two holders of one block never hold two
      if (HeldBy(A, First) == THeld::First) EXPECT_EQ((*A).Tag, "first");
    }
    EXPECT_EQ(TProbe::Freed, TProbe::Made) << "every block freed once, none twice";
  }
}

// The explorer's worker makes and drops copies while the window drops its own: the count
// goes up and down on several threads and the block is freed once, by the last.
TEST(CountedBlock, CopiesOnSeveralThreadsFreeTheBlockOnce) {
  TProbe::Made = TProbe::Freed = 0;
  {
    THolder Shared = THolder::Make("shared");
    std::vector<THolder> Kept(4, Shared);
    std::vector<std::thread> Threads;
    for (THolder& Mine : Kept)
      Threads.emplace_back([Mine = std::move(Mine)]() mutable {
        std::vector<THolder> Copies;
        for (int Round = 0; Round < 2000; ++Round) {
          Copies.push_back(Mine);
          if (Round % 3 == 0) Copies.erase(Copies.begin());
        }
        EXPECT_EQ(Copies.back()->Tag, "shared");
      });
    Shared.reset();  // the threads' holders are now all that keep it
    for (std::thread& T : Threads) T.join();
  }
  EXPECT_EQ(TProbe::Made, 1);
  EXPECT_EQ(TProbe::Freed, 1);  // by whichever thread let go last
}

}  // namespace

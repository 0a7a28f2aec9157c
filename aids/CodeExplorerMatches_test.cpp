// The scanner's packed list of kept matches against a plain vector of them: the extreme
// values a match can hold, cuts at every kind of place, runs that read alone, and the room
// a document's matches take.
#include "aids/CodeExplorerMatches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <random>
#include <vector>

using namespace klv::aids;

namespace {

TFound Match(int32_t P, uint32_t Extent, bool Yields) {
  TFound F;
  F.P = P;
  F.Extent = Extent;
  F.Yields = Yields;
  return F;
}

std::vector<TFound> Read(TFoundList::TRun Run) {
  std::vector<TFound> Out;
  for (const TFound F : Run) Out.push_back(F);
  return Out;
}

TEST(CodeExplorerMatches, HoldsWhatAMatchCanHold) {
  struct TCase {
    const char* Name;
    std::vector<TFound> Matches;
  };
  const TCase Cases[] = {
      {"none", {}},
      {"one at the start", {Match(0, 0, false)}},
      {"an extent to the end of the text", {Match(10, INT32_MAX, true), Match(20, 25, false)}},
      {"the last offsets", {Match(INT32_MAX - 1, INT32_MAX, true), Match(INT32_MAX, INT32_MAX, false)}},
      {"an extent before the place", {Match(500, 3, true), Match(900, 0, true)}},
      {"equal places", {Match(7, 9, true), Match(7, 9, false), Match(7, 12, true)}},
      {"far apart", {Match(1, 2, false), Match(2000000000, 2000000001, true)}},
  };
  for (const TCase& C : Cases) {
    TFoundList List;
    for (const TFound& F : C.Matches) List.push_back(F);
    EXPECT_EQ(List.size(), C.Matches.size()) << C.Name;
    EXPECT_EQ(Read(List.All()), C.Matches) << C.Name;
    size_t Yields = 0;
    for (const TFound& F : C.Matches) Yields += F.Yields;
    EXPECT_EQ(YieldingCount(List.All()), Yields) << C.Name;
  }
}

// Matches rising by place as a pass finds them, cut at random places and grown again, as
// rescans do: the list always reads what the vector holds.
TEST(CodeExplorerMatches, CutsAndGrowsAsAVectorDoes) {
  std::mt19937 Rng(11);
  TFoundList List;
  std::vector<TFound> Model;
  for (int Round = 0; Round < 300; ++Round) {
    int32_t P = Model.empty() ? 0 : Model.back().P;
    const int Add = int(Rng() % 60);
    for (int I = 0; I < Add; ++I) {
      P += int32_t(Rng() % 300);  // equal places too
      const uint32_t Extent = Rng() % 9 == 0 ? uint32_t(INT32_MAX) : uint32_t(P) + Rng() % 200;
      const TFound F = Match(P, Extent, Rng() % 2);
      List.push_back(F);
      Model.push_back(F);
    }
    // A cut before the first, at a match's place, between places, or past the last.
    int64_t From = 0;
    switch (Rng() % 4) {
      case 0: From = 0; break;
      case 1: From = Model.empty() ? 0 : Model[Rng() % Model.size()].P; break;
      case 2: From = Model.empty() ? 5 : Model[Rng() % Model.size()].P + 1; break;
      default: From = int64_t(P) + 1; break;
    }
    List.EraseFrom(From);
    std::erase_if(Model, [&](const TFound& F) { return F.P >= From; });
    ASSERT_EQ(Read(List.All()), Model) << "round " << Round << " cut at " << From;
    // What a rescan asks of the list without reading it whole: the yielding matches, the
    // first that reads past a change, and the matches from a place on.
    size_t Yields = 0;
    for (const TFound& F : Model) Yields += F.Yields;
    ASSERT_EQ(List.Yielding(), Yields) << "round " << Round;
    const int64_t Changed = Model.empty() ? 0 : int64_t(Rng() % (uint32_t(Model.back().P) + 300));
    const auto Reaching = std::find_if(Model.begin(), Model.end(), [&](const TFound& F) { return F.Extent > Changed; });
    TFound First;
    ASSERT_EQ(List.FirstReaching(Changed, First), Reaching != Model.end()) << "round " << Round;
    if (Reaching != Model.end()) EXPECT_EQ(First, *Reaching) << "round " << Round << " change at " << Changed;
    std::vector<TFound> After, Expected;
    for (const TFound F : List.RunFrom(Changed))
      if (F.P >= Changed) After.push_back(F);
    std::copy_if(Model.begin(), Model.end(), std::back_inserter(Expected),
                 [&](const TFound& F) { return F.P >= Changed; });
    ASSERT_EQ(After, Expected) << "round " << Round << " from " << Changed;
  }
}

// Each class's members make a run that reads alone, whatever stands before it; a run read
// out of one list and appended to another reads the same there.
TEST(CodeExplorerMatches, RunsReadAloneAndCopyWhole) {
  std::mt19937 Rng(3);
  TFoundList List;
  struct TRunAt {
    size_t At;
    std::vector<TFound> Matches;
  };
  std::vector<TRunAt> Runs;
  for (int R = 0; R < 200; ++R) {
    TRunAt Run{List.Restart(), {}};
    const int32_t Base = int32_t(Rng() % 1000000);  // runs need not rise from one to the next
    const int Count = int(Rng() % 5);               // a class with no members too
    for (int I = 0; I < Count; ++I) {
      const TFound F = Match(Base + I * 40, uint32_t(Base + I * 40 + 30), I % 2);
      List.push_back(F);
      Run.Matches.push_back(F);
    }
    Runs.push_back(Run);
  }
  TFoundList Copy;
  for (const TRunAt& Run : Runs) {
    ASSERT_EQ(Read(List.Run(Run.At, Run.Matches.size())), Run.Matches);
    const size_t At = Copy.Restart();
    Copy.Append(List.Run(Run.At, Run.Matches.size()));
    ASSERT_EQ(Read(Copy.Run(At, Run.Matches.size())), Run.Matches);
  }
  EXPECT_EQ(Copy.size(), List.size());
  size_t Yields = 0;
  for (const TRunAt& Run : Runs)
    for (const TFound& F : Run.Matches) Yields += F.Yields;
  EXPECT_EQ(List.Yielding(), Yields);
  EXPECT_EQ(Copy.Yielding(), Yields);
}

// A run appended whole, moved or not, reads as its matches moved one by one: with an extent
// to the end (which stays there), a move back and forth, and an empty run.
TEST(CodeExplorerMatches, RunsAppendedWholeReadAsTheirMatchesMoved) {
  struct TCase {
    const char* Name;
    std::vector<TFound> Matches;
    int64_t By;
  };
  const std::vector<TFound> Plain = {Match(100, 130, true), Match(150, 151, false), Match(4000, 4100, true)};
  const std::vector<TFound> ToTheEnd = {Match(100, 130, true), Match(150, INT32_MAX, true), Match(200, 210, false)};
  const TCase Cases[] = {
      {"in place", Plain, 0},
      {"moved on", Plain, 70000},
      {"moved back", Plain, -90},
      {"reading to the end, in place", ToTheEnd, 0},
      {"reading to the end, moved", ToTheEnd, 5},
      {"empty", {}, 12},
  };
  for (const TCase& C : Cases) {
    TFoundList From;
    From.Restart();
    From.push_back(Match(7, 9, true));  // a run before it
    const size_t At = From.Restart();
    for (const TFound& F : C.Matches) From.push_back(F);
    size_t Yields = 0;
    uint32_t Furthest = 0;
    std::vector<TFound> Want;
    for (TFound F : C.Matches) {
      Yields += F.Yields;
      Furthest = std::max<uint32_t>(Furthest, F.Extent);
      F.P = int32_t(F.P + C.By);
      if (F.Extent != uint32_t(INT32_MAX)) F.Extent = uint32_t(F.Extent + C.By);
      Want.push_back(F);
    }
    EXPECT_EQ(FurthestExtent(From.Run(At, C.Matches.size())), Furthest) << C.Name;
    TFoundList To;
    To.Restart();
    To.push_back(Match(1, 2, false));
    const size_t ToAt = To.Restart();
    To.AppendRun(From.Data() + At, From.Bytes() - At, C.Matches.size(), Yields, C.By, Furthest == uint32_t(INT32_MAX));
    EXPECT_EQ(Read(To.Run(ToAt, Want.size())), Want) << C.Name;
    EXPECT_EQ(To.size(), Want.size() + 1) << C.Name;
    EXPECT_EQ(To.Yielding(), Yields) << C.Name;
    // The next run reads alone after it.
    const size_t Next = To.Restart();
    To.push_back(Match(50, 60, true));
    EXPECT_EQ(Read(To.Run(Next, 1)), std::vector<TFound>{Match(50, 60, true)}) << C.Name;
  }
}

// A pass's matches of a document, a few dozen bytes apart and reading a few dozen: the
// reason the list exists is that they take well under half the room of eight bytes each.
TEST(CodeExplorerMatches, ADocumentsMatchesTakeAFractionOfTheirFixedSize) {
  TFoundList List;
  int32_t P = 0;
  for (int I = 0; I < 100000; ++I) {
    P += 20 + I % 180;
    List.push_back(Match(P, uint32_t(P + 8 + I % 60), I % 3 != 0));
  }
  EXPECT_LE(List.Bytes(), List.size() * 3);
}

}  // namespace

/*
 * Checks the keyword table through its public calls, and the keyword splitter on its own. ChainOf
 * flattens a bucket into a vector so that tests can compare both content and order. The large
 * lookup test fills the table through SmallHash, checks the chains, then probes with the same
 * hash, as insertion and lookup must agree on the bucket.
 */
#include "editor/KlvHashTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"

namespace {

std::vector<std::string> ChainOf(const TKlvHashEntryList& L, int32_t Index) {
  std::vector<std::string> R;
  for (TKlvHashEntry* E = L.GetEntry(Index); E != nullptr; E = E->GetNext()) R.push_back(E->GetKeyword());
  return R;
}

// "abc" (3) goes before "first" (5) and becomes the head; "other" (5) passes its equal in length
// and lands last; "z" (1) becomes the new head.
TEST(KlvHashEntryList, ChainsAreOrderedByLengthThenByArrival) {
  TKlvHashEntryList L;
  for (const char* W : {"first", "abc", "other", "z"}) L.PutEntry(7, new TKlvHashEntry(W, 1));
  EXPECT_EQ(ChainOf(L, 7), (std::vector<std::string>{"z", "abc", "first", "other"}));
}

// The existing keyword sits between a shorter and a longer one, so the refusal happens in the
// middle of a chain. The message must quote the stored spelling, including the character after an
// embedded NUL.
TEST(KlvHashEntryList, DuplicateWithoutRegardToCaseIsRefused) {
  const struct {
    std::string Existing, Added;
  } Cases[] = {{"Color", "cOLOR"}, {Cp1251("Цвет"), Cp1251("цВЕТ")}, {std::string("a\0b", 3), std::string("A\0B", 3)}};
  for (const auto& C : Cases) {
    TKlvHashEntryList L;
    L.PutEntry(0, new TKlvHashEntry("x", 1));
    L.PutEntry(0, new TKlvHashEntry(C.Existing, 2));
    L.PutEntry(0, new TKlvHashEntry("longer-word", 3));
    try {
      L.PutEntry(0, new TKlvHashEntry(C.Added, 4));
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), "Keyword \"" + C.Existing + "\" already in list");
    }
    // Everything added before stays.
    EXPECT_EQ(ChainOf(L, 0), (std::vector<std::string>{"x", C.Existing, "longer-word"}));
  }
}

TEST(KlvHashEntryList, PutEntryGrowsAndGetEntryChecksBounds) {
  TKlvHashEntryList L;
  L.PutEntry(40, new TKlvHashEntry("w", 0));
  EXPECT_EQ(L.GetCount(), 41);
  for (int32_t I = 0; I < 40; ++I) EXPECT_EQ(L.GetEntry(I), nullptr) << I;
  ASSERT_NE(L.GetEntry(40), nullptr);
  EXPECT_EQ(L.GetEntry(-1), nullptr);
  EXPECT_EQ(L.GetEntry(41), nullptr);
  // The refused entry is freed by PutEntry, so the test must not delete it.
  EXPECT_THROW(L.PutEntry(-1, new TKlvHashEntry("q", 0)), EListError);
  L.Clear();
  EXPECT_EQ(L.GetCount(), 0);
}

// A small hash in the way a highlighter computes one: case-insensitive, few buckets,
// so that most buckets hold several words.
int32_t SmallHash(std::string_view S) {
  uint32_t H = 0;
  // Folding case here matches the comparison in Find; otherwise an upper-case probe could land in
  // another bucket. The cast keeps bytes above 127 from turning negative. For "ab": 65 * 7 + 66 =
  // 521, and 521 % 31 gives bucket 25.
  for (char C : S) H = H * 7 + static_cast<uint8_t>(AnsiUpperChar(C));
  return static_cast<int32_t>(H % 31);
}

TEST(KlvHashEntryList, LooksUpHundredsOfCollidingWords) {
  std::vector<std::string> Words;
  const char* Stems[] = {"border",     "margin", "padding", "font", "text", "list",  "outline",
                         "background", "column", "grid",    "flex", "page", "table", "word"};
  const char* Tails[] = {"",         "-top",    "-left",  "-right",    "-bottom", "-width", "-style", "-color",
                         "-size",    "-weight", "-image", "-position", "-span",   "-gap",   "-align", "-collapse",
                         "-spacing", "-break",  "-wrap",  "-indent",   "-family", "-x"};
  for (const char* S : Stems)
    for (const char* T : Tails) Words.push_back(std::string(S) + T);
  Words.push_back(Cp1251("ширина"));
  ASSERT_GT(Words.size(), 300u);

  TKlvHashEntryList L;
  std::map<std::string, int32_t> Kind;
  int32_t K = 0;
  for (const std::string& W : Words) {
    L.PutEntry(SmallHash(W), new TKlvHashEntry(W, K));
    Kind[W] = K++;
  }
  int32_t Collisions = 0;
  for (int32_t B = 0; B < L.GetCount(); ++B) {
    int32_t Prev = 0, N = 0;
    for (TKlvHashEntry* E = L.GetEntry(B); E != nullptr; E = E->GetNext(), ++N) {
      EXPECT_GE(E->GetKeywordLen(), Prev);
      Prev = E->GetKeywordLen();
    }
    // The sum is the number of words less the number of occupied buckets: 14 stems by 22 tails
    // plus one word make 309, and at most 31 buckets leave at least 278.
    if (N > 1) Collisions += N - 1;
  }
  EXPECT_GT(Collisions, 250);

  for (const std::string& W : Words) {
    const std::string Upper = AnsiUpperCase(W);
    for (const std::string& Probe : {W, Upper}) {
      TKlvHashEntry* E = L.Find(SmallHash(Probe), Probe);
      ASSERT_NE(E, nullptr) << Probe;
      // Even the upper-case probe must return the keyword as it was stored.
      EXPECT_EQ(E->GetKeyword(), W);
      EXPECT_EQ(E->GetKind(), Kind[W]);
    }
  }
  // These include beginnings and extensions of stored words. The empty token has hash 0 and ends
  // at the first entry of that bucket, which is already longer.
  for (const char* Miss : {"border-", "bord", "font-sizes", "", "grid-x-x"})
    EXPECT_EQ(L.Find(SmallHash(Miss), Miss), nullptr) << Miss;
}

TEST(EnumerateKeywords, SplitsAtRunsOfSeparators) {
  TKlvCharSet Ident;
  Ident.IncludeRange('a', 'z');
  Ident.Include('-');
  const struct {
    std::string Text;
    std::vector<std::string> Words;
  } Cases[] = {
      {"color width", {"color", "width"}},
      {",,  color,, ,width ,", {"color", "width"}},
      {"font-size\r\nz-index\tx", {"font-size", "z-index", "x"}},
      {" , ; ", {}},
      {"", {}},
      {std::string("ab\0cd", 5), {"ab", "cd"}},
  };
  for (const auto& C : Cases) {
    std::vector<std::string> Got;
    EnumerateKeywords(9, C.Text, Ident, [&](const std::string& W, int32_t Kind) {
      EXPECT_EQ(Kind, 9);
      Got.push_back(W);
    });
    EXPECT_EQ(Got, C.Words) << C.Text;
  }
  // A null callback becomes an empty std::function, which must be noticed before it is called,
  // since calling one throws.
  EnumerateKeywords(9, "abc", Ident, nullptr);  // no callback: nothing happens
}

}  // namespace

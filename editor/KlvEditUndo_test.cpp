#include "editor/KlvEditUndo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/Exceptions.h"
#include "editor/KlvEditTextBuffer.h"

namespace {

void Add(TKlvEditUndoList& L, TKlvUndoReason R = urInsert, const std::string& Text = "") {
  L.AddChange(R, BufferCoord(1, 1), BufferCoord(2, 1), Text, smNormal);
}

std::vector<uint32_t> Numbers(const TKlvEditUndoList& L) {
  std::vector<uint32_t> R;
  for (int32_t I = 0; I < L.ItemCount(); ++I) R.push_back(L.Item(I)->GetChangeNumber());
  return R;
}

TEST(KlvEditUndoList, NewListDefaults) {
  TKlvEditUndoList L;
  EXPECT_EQ(L.GetMaxUndoActions(), 1024);
  EXPECT_EQ(L.GetNextChangeNumber(), 1u);
  EXPECT_FALSE(L.CanUndo());
  EXPECT_EQ(L.LastChangeReason(), urNothing);
  EXPECT_EQ(static_cast<int>(L.LastChangeReason()), 20);
  EXPECT_EQ(L.PeekItem(), nullptr);
  EXPECT_EQ(L.PopItem(), nullptr);
  EXPECT_EQ(L.Item(0), nullptr);
  EXPECT_EQ(L.Item(-1), nullptr);
  EXPECT_TRUE(L.GetAtSavePoint());
}

TEST(KlvEditUndoList, BlocksShareOneNumberAndOnlyTheOutermostEndAdvances) {
  TKlvEditUndoList L;
  Add(L);  // 1
  L.BeginBlock();
  Add(L);  // 2
  L.BeginBlock();
  Add(L);  // 2
  L.EndBlock();
  EXPECT_EQ(L.GetNextChangeNumber(), 2u);
  Add(L);  // 2
  L.EndBlock();
  EXPECT_EQ(L.GetBlockChangeNumber(), 0u);
  Add(L);        // 3
  L.EndBlock();  // unbalanced: ignored
  Add(L);        // 4
  EXPECT_EQ(Numbers(L), (std::vector<uint32_t>{1, 2, 2, 2, 3, 4}));
  const TKlvEditUndoItem* It = L.PeekItem();
  EXPECT_EQ(It->GetChangeReason(), urInsert);
  EXPECT_EQ(It->GetChangeStartPos(), BufferCoord(1, 1));
  EXPECT_EQ(It->GetChangeEndPos(), BufferCoord(2, 1));
}

TEST(KlvEditUndoList, ChangeNumberSkipsZeroAfterTheLastValue) {
  TKlvEditUndoList L;
  L.SetNextChangeNumber(0xFFFFFFFFu);
  Add(L);
  Add(L);
  EXPECT_EQ(Numbers(L), (std::vector<uint32_t>{0xFFFFFFFFu, 1u}));
  // An empty block at the wrap point advances over 0 as well.
  L.SetNextChangeNumber(0xFFFFFFFFu);
  L.BeginBlock();
  L.EndBlock();
  EXPECT_EQ(L.GetNextChangeNumber(), 1u);
}

TEST(KlvEditUndoList, SavePointFollowsTheNewestItem) {
  TKlvEditUndoList L;
  EXPECT_TRUE(L.GetAtSavePoint());  // empty and saved while empty
  Add(L);
  EXPECT_FALSE(L.GetAtSavePoint());
  L.SetAtSavePoint(true);
  EXPECT_TRUE(L.GetAtSavePoint());
  Add(L);
  EXPECT_FALSE(L.GetAtSavePoint());
  auto Popped = L.PopItem();
  EXPECT_TRUE(L.GetAtSavePoint());
  L.PushItem(std::move(Popped));
  EXPECT_FALSE(L.GetAtSavePoint());
  // Clearing "at save point" away from it changes nothing.
  L.SetAtSavePoint(false);
  L.PopItem();
  EXPECT_TRUE(L.GetAtSavePoint());
  // At the save point it drops the save point: no position is saved any more.
  L.SetAtSavePoint(false);
  EXPECT_FALSE(L.GetAtSavePoint());
  L.PopItem();
  EXPECT_FALSE(L.GetAtSavePoint());
}

TEST(KlvEditUndoList, NoSavePointNeverMatchesARealChangeNumber) {
  // The last change number before the wrap has all bits set: "no save point" must not
  // be read as "saved at that change".
  TKlvEditUndoList L;
  L.SetAtSavePoint(false);  // empty list at its save point: now there is none
  EXPECT_FALSE(L.GetAtSavePoint());
  L.SetNextChangeNumber(0xFFFFFFFFu);
  Add(L);
  ASSERT_EQ(L.PeekItem()->GetChangeNumber(), 0xFFFFFFFFu);
  EXPECT_FALSE(L.GetAtSavePoint());
  L.SetAtSavePoint(true);
  EXPECT_TRUE(L.GetAtSavePoint());
}

TEST(KlvEditUndoList, LimitDropsTheOldestItems) {
  const struct {
    int32_t Max;
    int32_t Added;
    int32_t Kept;
    bool Impossible;
  } Cases[] = {{2, 3, 2, true}, {2, 2, 2, false}, {0, 3, 0, true}, {-5, 1, 0, true}, {1024, 10, 10, false}};
  for (const auto& C : Cases) {
    TKlvEditUndoList L;
    L.SetMaxUndoActions(C.Max);
    for (int32_t I = 0; I < C.Added; ++I) Add(L, urInsert, std::to_string(I));
    EXPECT_EQ(L.ItemCount(), C.Kept) << C.Max;
    EXPECT_EQ(L.GetFullUndoImpossible(), C.Impossible) << C.Max;
    if (C.Kept > 0) {
      EXPECT_EQ(L.PeekItem()->GetChangeStr(), std::to_string(C.Added - 1));
    }
    if (C.Kept == 2) {
      EXPECT_EQ(L.Item(0)->GetChangeStr(), std::to_string(C.Added - 2));
    }
    L.Clear();
    EXPECT_FALSE(L.GetFullUndoImpossible());
  }
  // Lowering the limit trims at once.
  TKlvEditUndoList L;
  for (int I = 0; I < 5; ++I) Add(L);
  L.SetMaxUndoActions(3);
  EXPECT_EQ(Numbers(L), (std::vector<uint32_t>{3, 4, 5}));
  EXPECT_EQ(L.GetMaxUndoActions(), 3);
  L.SetMaxUndoActions(-1);
  EXPECT_EQ(L.GetMaxUndoActions(), 0);
  EXPECT_EQ(L.ItemCount(), 0);
}

struct Counter : TObject {
  int Calls = 0;
  void Added(TObject*) { ++Calls; }
};

TEST(KlvEditUndoList, ReportsAdditionsButNotGroupBreaksOrLockedChanges) {
  TKlvEditUndoList L;
  Counter C;
  L.OnAddedUndo = MakeEvent(&C, &Counter::Added);
  Add(L);
  EXPECT_EQ(C.Calls, 1);
  L.AddGroupBreak();
  L.AddGroupBreak();  // not twice in a row
  EXPECT_EQ(L.ItemCount(), 2);
  EXPECT_EQ(L.LastChangeReason(), urGroupBreak);
  EXPECT_EQ(C.Calls, 1);
  L.Lock();
  L.Lock();
  Add(L);
  L.Unlock();
  Add(L);
  EXPECT_EQ(L.ItemCount(), 2);
  L.Unlock();
  L.Unlock();  // never below zero
  Add(L);
  EXPECT_EQ(L.ItemCount(), 3);
  EXPECT_EQ(C.Calls, 2);
  // Closing a block reports once more when its newest item belongs to it ...
  L.BeginBlock();
  Add(L);
  L.EndBlock();
  EXPECT_EQ(C.Calls, 4);
  // ... and not when the block recorded nothing.
  L.BeginBlock();
  L.EndBlock();
  EXPECT_EQ(C.Calls, 4);
}

TEST(KlvEditUndoList, AssignCopiesItemsAndCountersButNotTheSavePoint) {
  TKlvEditUndoList A;
  A.SetMaxUndoActions(50);
  Add(A, urDelete, "xyz");
  A.BeginBlock();
  Add(A, urPaste, "p");
  A.Lock();
  TKlvEditUndoList B;
  Add(B);
  B.SetAtSavePoint(true);
  B.Assign(&A);
  EXPECT_EQ(B.ItemCount(), 2);
  EXPECT_EQ(B.Item(0)->GetChangeStr(), "xyz");
  EXPECT_EQ(B.Item(1)->GetChangeReason(), urPaste);
  EXPECT_NE(B.Item(0), A.Item(0));  // copies, not shared
  EXPECT_EQ(B.GetMaxUndoActions(), 50);
  EXPECT_EQ(B.GetBlockCount(), 1);
  EXPECT_EQ(B.GetBlockChangeNumber(), A.GetBlockChangeNumber());
  EXPECT_EQ(B.GetNextChangeNumber(), A.GetNextChangeNumber());
  EXPECT_TRUE(B.IsLocked());
  // B keeps its own save point (change 1), which is no longer its newest item.
  EXPECT_FALSE(B.GetAtSavePoint());

  TKlvEditUndoItem Item;
  Item.Assign(B.Item(0));
  EXPECT_EQ(Item.GetChangeReason(), urDelete);
  EXPECT_EQ(Item.GetChangeStr(), "xyz");
  EXPECT_EQ(Item.GetChangeNumber(), 1u);
  EXPECT_THROW(B.Assign(&Item), EConvertError);
}

// A one-line document driven the way the edit control drives its two lists: every
// change is recorded on the undo list, undoing an item records its reverse on the
// redo list and the other way round.
class ReplayTest : public testing::Test {
 protected:
  void Type(const std::string& S) {
    for (char C : S) {
      const auto P = static_cast<int32_t>(Doc.size()) + 1;
      Doc += C;
      UndoL.AddChange(urInsert, BufferCoord(P, 1), BufferCoord(P + 1, 1), "", smNormal);
      RedoL.Clear();
    }
  }
  void Erase(int32_t From, int32_t Count) {
    const std::string Gone = Doc.substr(static_cast<size_t>(From - 1), static_cast<size_t>(Count));
    Doc.erase(static_cast<size_t>(From - 1), static_cast<size_t>(Count));
    UndoL.AddChange(urDelete, BufferCoord(From, 1), BufferCoord(From + Count, 1), Gone, smNormal);
    RedoL.Clear();
  }
  void Paste(const std::string& S) {
    UndoL.AddChange(urPasteBegin, {}, {}, "", smNormal);
    Type(S);  // each character separately numbered, held together by the markers
    UndoL.AddChange(urPasteEnd, {}, {}, "", smNormal);
  }
  // Applies the newest item of From and records its reverse on To.
  void ApplyNewest(TKlvEditUndoList& From, TKlvEditUndoList& To, bool Undoing) {
    const std::unique_ptr<TKlvEditUndoItem> It = From.PopItem();
    const auto S = static_cast<size_t>(It->GetChangeStartPos().Char - 1);
    const auto Len = static_cast<size_t>(It->GetChangeEndPos().Char - It->GetChangeStartPos().Char);
    switch (It->GetChangeReason()) {
      case urInsert:
        if (Undoing) {
          const std::string Inserted = Doc.substr(S, Len);
          Doc.erase(S, Len);
          To.AddChange(urInsert, It->GetChangeStartPos(), It->GetChangeEndPos(), Inserted, smNormal);
        } else {
          Doc.insert(S, It->GetChangeStr());
          To.AddChange(urInsert, It->GetChangeStartPos(), It->GetChangeEndPos(), "", smNormal);
        }
        break;
      case urDelete:
        if (Undoing) {
          Doc.insert(S, It->GetChangeStr());
          To.AddChange(urDelete, It->GetChangeStartPos(), It->GetChangeEndPos(), "", smNormal);
        } else {
          const std::string Gone = Doc.substr(S, Len);
          Doc.erase(S, Len);
          To.AddChange(urDelete, It->GetChangeStartPos(), It->GetChangeEndPos(), Gone, smNormal);
        }
        break;
      default: break;  // markers have no effect of their own
    }
  }
  int32_t Undo() {
    return klv::editor::UndoStep(UndoL, RedoL, Group, [this] { ApplyNewest(UndoL, RedoL, true); });
  }
  int32_t Redo() {
    return klv::editor::RedoStep(RedoL, UndoL, Group, [this] { ApplyNewest(RedoL, UndoL, false); });
  }
  bool Modified() const { return !UndoL.GetAtSavePoint(); }

  std::string Doc;
  TKlvEditUndoList UndoL, RedoL;
  bool Group = true;
};

TEST_F(ReplayTest, GroupedTypingUndoesAsOne) {
  Type("abc");
  EXPECT_EQ(UndoL.ItemCount(), 3);
  EXPECT_EQ(Undo(), 3);
  EXPECT_EQ(Doc, "");
  EXPECT_EQ(Redo(), 3);
  EXPECT_EQ(Doc, "abc");
  EXPECT_EQ(RedoL.ItemCount(), 0);
}

TEST_F(ReplayTest, UngroupedTypingUndoesOneCharacterAtATime) {
  Group = false;
  Type("abc");
  EXPECT_EQ(Undo(), 1);
  EXPECT_EQ(Doc, "ab");
  EXPECT_EQ(Undo(), 1);
  EXPECT_EQ(Doc, "a");
  EXPECT_EQ(Redo(), 1);
  EXPECT_EQ(Doc, "ab");
}

TEST_F(ReplayTest, AGroupBreakSplitsRunsAndTravelsBetweenTheLists) {
  Type("ab");
  UndoL.AddGroupBreak();  // the caret moved
  Type("cd");
  EXPECT_EQ(Undo(), 2);
  EXPECT_EQ(Doc, "ab");
  EXPECT_EQ(UndoL.LastChangeReason(), urGroupBreak);
  EXPECT_EQ(Undo(), 2);  // the break goes over to the redo list, then "ab" goes
  EXPECT_EQ(Doc, "");
  EXPECT_EQ(UndoL.ItemCount(), 0);
  EXPECT_EQ(Redo(), 2);
  EXPECT_EQ(Doc, "ab");
  EXPECT_EQ(UndoL.LastChangeReason(), urGroupBreak);  // carried back after the redo
  EXPECT_EQ(Redo(), 2);
  EXPECT_EQ(Doc, "abcd");
}

TEST_F(ReplayTest, DifferentKindsAreSeparateSteps) {
  Type("hello");
  Erase(2, 3);
  EXPECT_EQ(Doc, "ho");
  EXPECT_EQ(Undo(), 1);
  EXPECT_EQ(Doc, "hello");
  EXPECT_EQ(Undo(), 5);
  EXPECT_EQ(Doc, "");
  EXPECT_EQ(Redo(), 5);
  EXPECT_EQ(Redo(), 1);
  EXPECT_EQ(Doc, "ho");
}

TEST_F(ReplayTest, APasteBetweenMarkersIsOneStepEvenWithoutGrouping) {
  Group = false;
  Type("x");
  Paste("123");
  EXPECT_EQ(Doc, "x123");
  EXPECT_EQ(Undo(), 5);  // end marker, three characters, begin marker
  EXPECT_EQ(Doc, "x");
  EXPECT_EQ(Redo(), 3);  // the reversed items share one number on the redo list
  EXPECT_EQ(Doc, "x123");
  EXPECT_EQ(Undo(), 3);
  EXPECT_EQ(Doc, "x");
  EXPECT_EQ(Undo(), 1);
  EXPECT_EQ(Doc, "");
}

TEST_F(ReplayTest, BlocksUndoAsOneAndKeepTheirNumberOnTheOtherList) {
  Group = false;
  Type("a");
  UndoL.BeginBlock();
  Type("bc");
  Erase(1, 1);
  UndoL.EndBlock();
  EXPECT_EQ(Doc, "bc");
  EXPECT_EQ(Undo(), 3);
  EXPECT_EQ(Doc, "a");
  ASSERT_EQ(RedoL.ItemCount(), 3);
  EXPECT_EQ(Numbers(RedoL), (std::vector<uint32_t>{2, 2, 2}));
  EXPECT_EQ(RedoL.GetBlockChangeNumber(), 0u);  // restored after the walk
  EXPECT_EQ(Redo(), 3);
  EXPECT_EQ(Doc, "bc");
}

TEST_F(ReplayTest, ModifiedFollowsTheSavePoint) {
  Group = false;
  Type("ab");
  UndoL.SetAtSavePoint(true);  // saved
  EXPECT_FALSE(Modified());
  Type("c");
  EXPECT_TRUE(Modified());
  Undo();
  EXPECT_FALSE(Modified());
  Undo();
  EXPECT_TRUE(Modified());  // before the save
  Redo();
  EXPECT_FALSE(Modified());
  Redo();
  EXPECT_TRUE(Modified());
  Undo();
  Type("x");  // typing after an undo clears the redo list
  EXPECT_EQ(RedoL.ItemCount(), 0);
  EXPECT_EQ(Doc, "abx");
  EXPECT_TRUE(Modified());
}

TEST_F(ReplayTest, AStepThatTakesNothingFailsAndRestoresTheOtherList) {
  Type("a");
  RedoL.SetBlockChangeNumber(0);
  EXPECT_THROW(klv::editor::UndoStep(UndoL, RedoL, true, [] {}), EInvalidOperation);
  EXPECT_EQ(RedoL.GetBlockChangeNumber(), 0u);
  EXPECT_EQ(UndoL.ItemCount(), 1);
  EXPECT_EQ(klv::editor::UndoStep(RedoL, UndoL, true, [] {}), 0);  // empty list: nothing
}

}  // namespace

namespace {

// Group undo that reaches an item of a block finishes that block: a typed run of inserts
// ending in a replacement (delete + insert in one block) undoes the deletion too.
TEST_F(ReplayTest, GroupUndoNeverStopsInsideABlock) {
  Doc = "abc";
  UndoL.BeginBlock();
  UndoL.AddChange(urDelete, BufferCoord(1, 1), BufferCoord(4, 1), "abc", smNormal);
  Doc = "";
  Type("Q");
  UndoL.EndBlock();
  Type("  ");
  EXPECT_EQ(Undo(), 4);
  EXPECT_EQ(Doc, "abc");
  EXPECT_EQ(Redo(), 4);
  EXPECT_EQ(Doc, "Q  ");
}

// The line journal turns any run of buffer changes into one image whose old lines are
// the text before the run.
// The lines of an undo image in one block: empty lines and NUL bytes keep their place,
// lines put in front come first, and a line may be kept alone from a part of itself.
TEST(KlvLinePack, KeepsEveryLineAsItWasAdded) {
  TKlvLinePack P;
  P.push_back("one");
  P.push_back("");
  P.push_back(std::string_view("n\0l", 3));
  P.PushFront("zero");
  ASSERT_EQ(P.size(), 4u);
  EXPECT_EQ(P[0], "zero");
  EXPECT_EQ(P[1], "one");
  EXPECT_EQ(P[2], "");
  EXPECT_EQ(P[3], std::string_view("n\0l", 3));
  EXPECT_EQ(P.Bytes(), 10u);
  P.PushFront("minus one");
  EXPECT_EQ(P[0], "minus one");
  EXPECT_EQ(P[1], "zero");
  P.AssignOne(P[2].substr(1), 0);  // from the pack's own bytes
  ASSERT_EQ(P.size(), 1u);
  EXPECT_EQ(P[0], "ne");
}

// Each run of changes is gathered as it comes, and again with room made beforehand for
// lines a replace-all expects to change (some of them, or all): the room changes nothing.
TEST(KlvLineJournal, GathersTheLinesARunOfChangesReplaced) {
  struct Case {
    const char* Name;
    void (*Change)(TKlvEditStringList&);
  } Cases[] = {
      {"put", [](TKlvEditStringList& L) { L.Put(1, "X"); }},
      {"puts far apart",
       [](TKlvEditStringList& L) {
         L.Put(3, "X");
         L.Put(0, "Y");
       }},
      {"insert before and delete after",
       [](TKlvEditStringList& L) {
         L.Insert(1, "new");
         L.Delete(4);
       }},
      {"lines inserted at the end", [](TKlvEditStringList& L) { L.InsertLines(L.GetCount(), 2); }},
      {"delete to nothing",
       [](TKlvEditStringList& L) {
         L.DeleteLines(1, 3);
         L.Delete(0);
       }},
      {"exchange", [](TKlvEditStringList& L) { L.Exchange(3, 1); }},
  };
  const struct {
    const char* Name;
    int32_t From, End;  // lines expected; none when equal
  } Room[] = {{"no room made", 0, 0}, {"room for all lines", 0, 4}, {"room for the last two", 2, 4}};
  for (const Case& C : Cases)
    for (const auto& R : Room) {
      SCOPED_TRACE(testing::Message() << C.Name << ", " << R.Name);
      TKlvEditStringList L;
      L.SetText("a\r\nb\r\nc\r\nd");
      struct TSink {
        TKlvEditStringList* Lines;
        TKlvLineJournal J;
        void Before(TObject*, int32_t Index, int32_t Count, int32_t NewCount) {
          J.BeforeChange(*Lines, Index, Count, NewCount);
        }
      } Sink{&L, {}};
      TKlvLineJournal& J = Sink.J;
      L.OnBeforeChange = TDelegate<void(TObject*, int32_t, int32_t, int32_t)>(&Sink, &TSink::Before);
      J.ExpectLines(L, R.From, R.End);
      EXPECT_TRUE(J.Empty());
      C.Change(L);
      const std::unique_ptr<TKlvUndoLineImage> Image = J.Take();
      ASSERT_NE(Image, nullptr);
      EXPECT_TRUE(J.Empty());
      // Putting the old lines in place of the new ones gives the text before.
      std::vector<std::string> Lines;
      for (int32_t I = 0; I < L.GetCount(); ++I) Lines.push_back(L.Get(I));
      Lines.erase(Lines.begin() + Image->First, Lines.begin() + Image->First + Image->NewCount);
      for (size_t K = 0; K < Image->Old.size(); ++K)
        Lines.insert(Lines.begin() + Image->First + ptrdiff_t(K), std::string(Image->Old[K]));
      EXPECT_EQ(Lines, (std::vector<std::string>{"a", "b", "c", "d"}));
    }
}

}  // namespace

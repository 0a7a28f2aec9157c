// Bookmarks and line marks on a headless edit control: a line mark only on a bookmarked
// line, the kinds cycling from 10 to 14, all ten bookmarks set moving bookmark 9, and the
// deletions.
#include "aids/LineMarks.h"

#include <gtest/gtest.h>

#include "editor/KlvCompanionTestUtil.h"
#include "editor/KlvEditKeyCmds.h"

using namespace klv::aids;

namespace {

// Each test gets a fresh fixture and so a fresh marker, whose chosen kind starts at 10. The twelve
// lines leave room for all ten bookmarks plus lines without one.
class LineMarksTest : public KlvCompanionTest {
 protected:
  void SetUp() override {
    // The base set-up runs first, as the steps after it work on Edit.
    KlvCompanionTest::SetUp();
    // As the document window does: every processed command goes to the marker.
    Edit->OnCommandProcessed = [this](TObject* S, TKlvEditorCommand& C, char& Ch, void* D) {
      Marker.CommandProcessed(S, C, Ch, D);
    };
    SetText("l1\r\nl2\r\nl3\r\nl4\r\nl5\r\nl6\r\nl7\r\nl8\r\nl9\r\nl10\r\nl11\r\nl12");
  }
  void TearDown() override {
    // The handler captures this fixture and its Marker, so it is detached before the base tears
    // down.
    Edit->OnCommandProcessed = nullptr;
    KlvCompanionTest::TearDown();
  }
  // Column 2 rather than 1, so a mark placed at the caret can be told from one placed at the
  // line's start.
  void At(int32_t Line) { Edit->SetCaretXY(BufferCoord(2, Line)); }
  // The marks in list order: "b<number>@<line>" for a bookmark, "k<kind>@<line>" for a
  // line mark.
  std::string Marks() const {
    std::string S;
    TKlvEditMarkList* L = Edit->GetMarks();
    for (int32_t I = 0; I < L->Count(); ++I) {
      TKlvEditMark* M = L->GetMark(I);
      if (!S.empty()) S += ' ';
      S += (M->IsBookmark() ? "b" + std::to_string(M->GetBookmarkNumber()) : "k" + std::to_string(M->GetImageIndex())) +
           "@" + std::to_string(M->GetLine());
    }
    return S;
  }

  TLineMarker Marker;
};

}  // namespace

TEST_F(LineMarksTest, ASetBookmarkCommandPutsAMarkOfTheChosenKindOnItsLine) {
  At(3);
  // The bookmark enters the list while the command runs and the marker acts only after it, hence
  // "b4@3" before "k10@3".
  ExecuteEditorCommand(Edit, ecSetMarker0 + 4);
  EXPECT_EQ(Marks(), "b4@3 k10@3");
  Marker.SetKind(13);
  At(5);
  // This goes past ExecuteEditorCommand straight to the control, showing that the marker depends
  // on the control's event and not on that helper.
  Edit->CommandProcessor(ecSetMarker0 + 1, '\0', nullptr);  // as a shortcut of the control gives it
  EXPECT_EQ(Marks(), "b4@3 k10@3 b1@5 k13@5");
  // Index 3 is the fourth mark in the list, the "k13@5" just checked.
  EXPECT_EQ(Edit->GetMarks()->GetMark(3)->GetChar(), 2) << "at the caret's column";
  EXPECT_TRUE(Edit->GetMarks()->GetMark(3)->GetVisible());
}

TEST_F(LineMarksTest, SettingTheSameBookmarkOnItsLineAgainRemovesItAndItsMark) {
  At(2);
  ExecuteEditorCommand(Edit, ecSetMarker0);
  // The second command takes bookmark 0 off its line; the line mark cannot stand without it, so
  // the list ends empty.
  ExecuteEditorCommand(Edit, ecSetMarker0);
  EXPECT_EQ(Marks(), "");
  EXPECT_FALSE(Edit->IsBookmarkSet(0));
}

TEST_F(LineMarksTest, MovingABookmarkTakesTheMarkOfItsOldLineAway) {
  At(2);
  ExecuteEditorCommand(Edit, ecSetMarker0 + 7);
  At(6);
  ExecuteEditorCommand(Edit, ecSetMarker0 + 7);
  EXPECT_EQ(Marks(), "b7@6 k10@6");
}

TEST_F(LineMarksTest, OtherCommandsLeaveMarksAlone) {
  At(2);
  ExecuteEditorCommand(Edit, ecSetMarker0);
  Edit->ClearBookMark(0);  // taken away behind the marker's back
  EXPECT_EQ(Marks(), "k10@2");
  ExecuteEditorCommand(Edit, ecGotoMarker0);
  Type("x");
  EXPECT_EQ(Marks(), "k10@2") << "it stays until the next set-bookmark command";
  At(4);
  ExecuteEditorCommand(Edit, ecSetMarker0 + 2);
  EXPECT_EQ(Marks(), "b2@4 k10@4");
}

TEST_F(LineMarksTest, ToggleOnALineWithoutBookmarkSetsTheLowestFreeOne) {
  At(1);
  ExecuteEditorCommand(Edit, ecSetMarker0);
  At(2);
  ExecuteEditorCommand(Edit, ecSetMarker0 + 2);
  At(7);
  Marker.ToggleLineMark(Edit, 7, CycleLineMarkKind);
  EXPECT_EQ(Marks(), "b0@1 k10@1 b2@2 k10@2 b1@7 k10@7");
  Marker.SetKind(12);
  At(9);
  // Bookmarks 0, 1 and 2 are set by now, so number 3 is used.
  Marker.ToggleLineMark(Edit, 9, 14);
  EXPECT_EQ(Marks(), "b0@1 k10@1 b2@2 k10@2 b1@7 k10@7 b3@9 k12@9")
      << "a new line's mark has the chosen kind; the kind given marks only a bookmarked line";
  EXPECT_EQ(Marker.GetKind(), 12);
}

TEST_F(LineMarksTest, CyclingAMarkRunsFromTenToFourteenAndChoosesTheKind) {
  At(4);
  // This first toggle only sets bookmark 0 and places a k10; the steps below start from that mark.
  Marker.ToggleLineMark(Edit, 4, CycleLineMarkKind);
  struct Step {
    const char* Name;
    int32_t Given;
    int32_t WantMark, WantKind;
  };
  // The rows build on each other: every step works on the mark the row before left. The last one
  // starts with mark and chosen kind both at 10, so the 13 it gives shows in the mark alone.
  const Step Steps[] = {
      {"10 to 11", CycleLineMarkKind, 11, 11},
      {"11 to 12", CycleLineMarkKind, 12, 12},
      {"12 to 13", CycleLineMarkKind, 13, 13},
      {"13 to 14", CycleLineMarkKind, 14, 14},
      {"14 goes round to 10", CycleLineMarkKind, 10, 10},
      {"a kind given is taken, the chosen kind stays", 13, 13, 10},
  };
  for (const Step& S : Steps) {
    Marker.ToggleLineMark(Edit, 4, S.Given);
    // A fatal check, since the next line dereferences the result.
    ASSERT_NE(FirstLineMark(Edit, 4), nullptr) << S.Name;
    EXPECT_EQ(FirstLineMark(Edit, 4)->GetImageIndex(), S.WantMark) << S.Name;
    EXPECT_EQ(Marker.GetKind(), S.WantKind) << S.Name;
  }
  EXPECT_EQ(Marks(), "b0@4 k13@4");
}

TEST_F(LineMarksTest, ABookmarkedLineWithoutAMarkIsLeftSo) {
  At(3);
  Edit->SetBookMark(5, 1, 3);  // set without the command, so no mark followed
  Marker.ToggleLineMark(Edit, 3, 12);
  Marker.ToggleLineMark(Edit, 3, CycleLineMarkKind);
  EXPECT_EQ(Marks(), "b5@3");
}

TEST_F(LineMarksTest, WithAllTenSetBookmarkNineMovesToTheNewLine) {
  for (int32_t N = 0; N <= 9; ++N) {
    At(N + 1);
    ExecuteEditorCommand(Edit, ecSetMarker0 + N);
  }
  EXPECT_EQ(FreeBookmarkNumber(Edit), 9);
  At(12);
  Marker.ToggleLineMark(Edit, 12, CycleLineMarkKind);
  int32_t X = 0, Y = 0;
  ASSERT_TRUE(Edit->GetBookMark(9, X, Y));
  EXPECT_EQ(Y, 12);
  EXPECT_EQ(FirstLineMark(Edit, 10), nullptr) << "the mark of bookmark 9's old line went";
  ASSERT_NE(FirstLineMark(Edit, 12), nullptr);
  for (int32_t Line = 1; Line <= 9; ++Line) EXPECT_NE(FirstLineMark(Edit, Line), nullptr) << Line;
}

TEST_F(LineMarksTest, DeletingALinesMarksFreesItsBookmark) {
  At(2);
  ExecuteEditorCommand(Edit, ecSetMarker0 + 3);
  At(5);
  ExecuteEditorCommand(Edit, ecSetMarker0 + 4);
  DeleteLineMarks(Edit, 2);
  EXPECT_EQ(Marks(), "b4@5 k10@5");
  EXPECT_FALSE(Edit->IsBookmarkSet(3));
  At(1);
  ExecuteEditorCommand(Edit, ecGotoMarker0 + 3);
  EXPECT_EQ(Edit->GetCaretY(), 1) << "going to a freed bookmark does nothing";
  DeleteLineMarks(Edit, 8);
  EXPECT_EQ(Marks(), "b4@5 k10@5") << "a line with neither changes nothing";
  EXPECT_EQ(FreeBookmarkNumber(Edit), 0);
}

TEST_F(LineMarksTest, DeletingAllMarksFreesEveryBookmark) {
  // The first, a middle and the last number.
  for (int32_t N : {0, 5, 9}) {
    At(N + 1);
    ExecuteEditorCommand(Edit, ecSetMarker0 + N);
  }
  DeleteAllMarks(Edit);
  EXPECT_EQ(Marks(), "");
  for (int32_t N = 0; N <= 9; ++N) EXPECT_FALSE(Edit->IsBookmarkSet(N)) << N;
  // Repeating the deletion on an empty list, and the calls without a control after it, have
  // nothing to check but that they return.
  DeleteAllMarks(Edit);
  ExecuteEditorCommand(nullptr, ecSetMarker0);
  Marker.ToggleLineMark(nullptr, 1, 10);
  Marker.MarkLineOnSetBookmark(nullptr, ecSetMarker0);
}

TEST_F(LineMarksTest, ARefusedMarkIsNotPlaced) {
  // The event receives the mark by reference, and setting it to null refuses it. Bookmarks pass
  // through untouched, so only the line mark is missing afterwards.
  Edit->OnPlaceBookmark = [](TObject*, TKlvEditMark*& M) {
    if (!M->IsBookmark()) M = nullptr;
  };
  At(2);
  ExecuteEditorCommand(Edit, ecSetMarker0);
  EXPECT_EQ(Marks(), "b0@2");
  Edit->OnPlaceBookmark = nullptr;
}

TEST(ChosenKind, ShowingAKindPressesItsButtonOrThePointer) {
  struct Case {
    const char* Name;
    int32_t Given, Want;
  };
  const Case Cases[] = {{"pointer", 10, 10},        {"question", 11, 11},        {"error", 14, 14},
                        {"below the kinds", 3, 10}, {"above the kinds", 15, 10}, {"cycle sign", -1, 10}};
  for (const Case& C : Cases) {
    TLineMarker M;
    // A new marker already has kind 10, so it starts from 12 here; otherwise the cases that fall
    // back to 10 would prove nothing.
    M.SetKind(12);
    M.SetKind(C.Given);
    EXPECT_EQ(M.GetKind(), C.Want) << C.Name;
  }
}

TEST(IntArray, FirstLastAndEmpty) {
  struct Case {
    const char* Name;
    int32_t Value;
    std::vector<int32_t> Values;
    bool Want;
  };
  const Case Cases[] = {{"first", 4, {4, 8, 9}, true},
                        {"last", 9, {4, 8, 9}, true},
                        {"absent", 5, {4, 8, 9}, false},
                        {"empty", 0, {}, false}};
  for (const Case& C : Cases) EXPECT_EQ(IsInIntArray(C.Value, C.Values), C.Want) << C.Name;
}

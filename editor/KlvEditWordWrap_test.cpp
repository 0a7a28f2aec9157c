// Word wrap: row lengths of single lines, rewrapping only changed lines, and the round
// trip of positions through the edit control with wrapped rows and tabs.
#include "editor/KlvEditWordWrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "classlib/ControlsTestUtil.h"
#include "editor/KlvEdit.h"

using namespace klv::classlib::testutil;

namespace {

std::vector<int> Rows(const std::string& Line, int Max) {
  TKlvCharSet Breaks;
  for (int B = 0; B < 256; ++B)
    if (!((B >= 'a' && B <= 'z') || (B >= 'A' && B <= 'Z') || (B >= '0' && B <= '9'))) Breaks.Include(char(B));
  std::vector<uint8_t> R;
  TKlvWordWrapPlugin::WrapLine(Line.data(), int32_t(Line.size()), Max, std::max(1, Max - Max / 3), Breaks, 8, R);
  return std::vector<int>(R.begin(), R.end());
}

TEST(WordWrapLine, RowsOfSingleLines) {
  struct Case {
    const char* Name;
    std::string Line;
    int Max;
    std::vector<int> Want;
  } Cases[] = {
      {"break after the blank", "abcdefgh abcdefgh", 10, {9, 8}},
      {"blank too close to the row start", "abcde abcdefghi", 10, {10, 5}},
      {"hard breaks in a long word", std::string(30, 'x'), 10, {10, 10, 10}},
      {"empty line", "", 10, {0}},
      {"fits", "short", 10, {5}},
  };
  for (const Case& C : Cases) EXPECT_EQ(Rows(C.Line, C.Max), C.Want) << C.Name;
  // A long run of blanks never makes a row longer than 255.
  const std::vector<int> R = Rows("word" + std::string(300, ' ') + "tail", 100);
  for (int L : R) EXPECT_LE(L, 255);
  int Sum = 0;
  for (int L : R) Sum += L;
  EXPECT_EQ(Sum, 308);
}

class WordWrapTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(600, 400);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Form->Show();
    Pump();
  }
  // A text area exactly Chars characters wide.
  void SetChars(int Chars) {
    const int32_t W = Edit->GetGutterWidth() + 2 + Chars * Edit->GetCharWidth();
    Edit->SetClientSize(W, 200);
    Pump();
    ASSERT_EQ(Edit->GetCharsInWindow(), Chars);
  }
  TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
};

TEST_F(WordWrapTest, RowCountsFollowBufferChanges) {
  Edit->SetBorderStyle(kbsNone);
  Edit->SetScrollBars(ssNone);
  SetChars(10);
  for (int I = 0; I < 5; ++I) Edit->GetLines()->Add("");
  Edit->SetWordWrap(true);
  TKlvWordWrapPlugin* W = Edit->GetWordWrapPlugin();
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->GetMaxRowLength(), 10);
  EXPECT_EQ(W->GetMinRowLength(), 7);
  EXPECT_EQ(W->RowCount(), 5);
  Edit->GetLines()->Insert(2, std::string(25, 'x'));
  EXPECT_EQ(W->RowCount(), 8);
  EXPECT_EQ(W->GetRowLength(3), 10);
  EXPECT_EQ(W->GetRowLength(5), 5);
  Edit->GetLines()->Delete(2);
  EXPECT_EQ(W->RowCount(), 5);
  Edit->GetLines()->Put(0, "aaaa bbbb cccc");
  EXPECT_EQ(W->RowCount(), 6);
  EXPECT_THROW(W->GetRowLength(0), EListError);
  EXPECT_THROW(W->GetRowLength(7), EListError);
  // A different width rewraps; the same width does not.
  SetChars(10);
  EXPECT_EQ(W->RowCount(), 6);
  SetChars(20);
  EXPECT_EQ(W->GetMaxRowLength(), 20);
  EXPECT_EQ(W->RowCount(), 5);
  // A text area wider than 255 characters wraps at 255.
  Edit->SetClientSize(Edit->GetGutterWidth() + 2 + 300 * Edit->GetCharWidth(), 200);
  Pump();
  EXPECT_EQ(W->GetMaxRowLength(), 255);
}

TEST_F(WordWrapTest, InsertedAndDeletedLinesReportTheirRows) {
  Edit->SetBorderStyle(kbsNone);
  Edit->SetScrollBars(ssNone);
  SetChars(10);
  Edit->GetLines()->SetText("a\r\nb");
  Edit->SetWordWrap(true);
  TKlvWordWrapPlugin* W = Edit->GetWordWrapPlugin();
  // The buffer reports the change; the plug-in's answer is checked on a copy of the call.
  Edit->GetLines()->OnInserted = nullptr;
  Edit->GetLines()->Insert(1, std::string(25, 'y'));
  EXPECT_EQ(W->LinesInserted(1, 1), 3);
  EXPECT_EQ(W->LinesDeleted(1, 1), 3);
}

// Lines inserted and deleted at random, one or many at a time, across chunks of a few
// lines: the rows, the rows of each line and the line of each row stay those of wrapping
// the whole text again.
TEST_F(WordWrapTest, RowsAfterLineInsertsAndDeletesEqualAFullRewrap) {
  Edit->SetBorderStyle(kbsNone);
  Edit->SetScrollBars(ssNone);
  SetChars(12);
  std::mt19937 Rnd(7);
  auto Line = [&] {
    const int Kind = int(Rnd() % 4);
    if (Kind == 0) return std::string();
    std::string S(size_t(Rnd() % (Kind == 3 ? 60 : 15)), 'a');
    for (char& Ch : S) Ch = Rnd() % 5 == 0 ? ' ' : char('a' + Rnd() % 26);
    return S;
  };
  for (const int ChunkLines : {1, 2, 5, 16, 64}) {
    SCOPED_TRACE(testing::Message() << "chunks of " << ChunkLines);
    Edit->GetLines()->Clear();
    for (int I = 0; I < 40; ++I) Edit->GetLines()->Add(Line());
    Edit->SetWordWrap(true);
    TKlvWordWrapPlugin* W = Edit->GetWordWrapPlugin();
    W->SetChunkLines(ChunkLines);
    TKlvEditStringList* L = Edit->GetLines();
    for (int Step = 0; Step < 250; ++Step) {
      const int32_t Count = L->GetCount();
      const unsigned Op = Rnd() % 6;
      const int32_t At = int32_t(Rnd() % unsigned(Count + 1));
      if (Op == 0 || Count == 0) {
        L->Insert(std::min(At, Count), Line());
      } else if (Op == 1) {
        // A block of lines in one call, as a paste brings them.
        const int32_t N = 1 + int32_t(Rnd() % 30);
        L->InsertLines(std::min(At, Count), N);
        for (int32_t I = 0; I < N; ++I) L->Put(std::min(At, Count) + I, Line());
      } else if (Op == 2 || Op == 3) {
        const int32_t From = std::min(At, Count - 1);
        const int32_t N = 1 + int32_t(Rnd() % unsigned(Op == 3 ? std::min(Count - From, 25) : 1));
        L->DeleteLines(From, N);
      } else {
        L->Put(std::min(At, Count - 1), Line());
      }
      SCOPED_TRACE(testing::Message() << "step " << Step << " op " << Op);
      TKlvWordWrapPlugin Fresh(Edit);
      ASSERT_EQ(W->LineCount(), L->GetCount());
      ASSERT_EQ(W->RowCount(), Fresh.RowCount());
      for (int32_t R = 1; R <= W->RowCount(); ++R) ASSERT_EQ(W->GetRowLength(R), Fresh.GetRowLength(R)) << "row " << R;
      for (int32_t I = 0; I < W->LineCount(); ++I) {
        ASSERT_EQ(W->FirstRowOfLine(I), Fresh.FirstRowOfLine(I)) << "line " << I;
        ASSERT_EQ(W->RowsOfLine(I), Fresh.RowsOfLine(I)) << "line " << I;
      }
      for (int32_t R = 0; R <= W->RowCount(); ++R) ASSERT_EQ(W->LineOfRow(R), Fresh.LineOfRow(R)) << "row " << R;
      // No chunk outgrows its limit (so none holds more lines than it may).
      ASSERT_GE(int64_t(W->ChunkCount()) * ChunkLines, int64_t(W->LineCount()));
    }
    Edit->SetWordWrap(false);
  }
}

TEST_F(WordWrapTest, PositionsRoundTripThroughWrappedRowsAndTabs) {
  Edit->SetBorderStyle(kbsNone);
  Edit->SetScrollBars(ssNone);
  SetChars(10);
  Edit->SetTabWidth(4);
  const std::string Lines[] = {"abcdefgh abcdefgh", "a\tb\tc\tdddddddd", "", std::string(30, 'z'), "x"};
  std::string T;
  for (const std::string& L : Lines) T += L + "\r\n";
  T.resize(T.size() - 2);
  Edit->GetLines()->SetText(T);
  Edit->SetWordWrap(true);
  for (int32_t Line = 1; Line <= Edit->GetLines()->GetCount(); ++Line) {
    const int32_t Len = Edit->GetLines()->GetLineLength(Line - 1);
    for (int32_t C = 1; C <= Len + 1; ++C) {
      const TDisplayCoord D = Edit->BufferToDisplayPos(BufferCoord(C, Line));
      EXPECT_EQ(Edit->DisplayToBufferPos(D), BufferCoord(C, Line)) << "line " << Line << " char " << C;
    }
  }
  // Rows of 9 and 8: character 9 is on row 1, 10 starts row 2.
  EXPECT_EQ(Edit->BufferToDisplayPos(BufferCoord(9, 1)), DisplayCoord(9, 1));
  EXPECT_EQ(Edit->BufferToDisplayPos(BufferCoord(10, 1)), DisplayCoord(1, 2));
  EXPECT_EQ(Edit->GetDisplayLineCount(), 2 + 2 + 1 + 3 + 1);
  // The end-of-row caret: End on the first row stands after its last character.
  Edit->SetCaretXY(BufferCoord(1, 1));
  Edit->CommandProcessor(ecLineEnd, '\0', nullptr);
  EXPECT_EQ(Edit->GetDisplayCaret(), DisplayCoord(10, 1));
  EXPECT_TRUE(Edit->GetCaretAtEndOfRow());
  Edit->CommandProcessor(ecChar, 'Q', nullptr);
  EXPECT_EQ(Edit->GetLines()->Get(0), "abcdefgh Qabcdefgh");
}

TEST_F(WordWrapTest, TypingRewrapsOnlyTheChangedLine) {
  Edit->SetBorderStyle(kbsNone);
  Edit->SetScrollBars(ssNone);
  SetChars(10);
  std::string T;
  for (int I = 0; I < 100; ++I) T += "0123456789abc\r\n";
  Edit->GetLines()->SetText(T);
  Edit->SetWordWrap(true);
  const int32_t Before = Edit->GetDisplayLineCount();
  Edit->SetCaretXY(BufferCoord(1, 50));
  for (int I = 0; I < 10; ++I) Edit->CommandProcessor(ecChar, 'q', nullptr);
  EXPECT_EQ(Edit->GetDisplayLineCount(), Before + 1);
  EXPECT_EQ(Edit->LineToRow(51), Edit->LineToRow(50) + 3);
  Edit->Undo();
  EXPECT_EQ(Edit->GetDisplayLineCount(), Before);
}

// After random edits of a long line (inserts, deletions and replacements anywhere, runs
// of blanks longer than a row, now and then a tab), the rows the plug-in keeps up to date
// are those of wrapping every line again, and positions convert as a walk over the rows
// gives them.
TEST_F(WordWrapTest, RowsAfterEditsInALongLineEqualAFullRewrap) {
  Edit->SetBorderStyle(kbsNone);
  Edit->SetScrollBars(ssNone);
  std::mt19937 Rnd(125);
  auto Piece = [&](size_t N) {
    std::string S;
    while (S.size() < N) {
      const unsigned K = Rnd() % 100;
      if (K < 70)
        S += char('a' + Rnd() % 26);
      else if (K < 88)
        S += ' ';
      else if (K < 96)
        S += ".,;-("[Rnd() % 5];
      else
        S += std::string(1 + Rnd() % 300, ' ');
    }
    S.resize(N);
    return S;
  };
  for (const int Chars : {7, 12, 40, 255}) {
    SCOPED_TRACE(testing::Message() << "row length " << Chars);
    if (Chars == 255)
      Edit->SetClientSize(Edit->GetGutterWidth() + 2 + 300 * Edit->GetCharWidth(), 200);
    else
      SetChars(Chars);
    Pump();
    std::string Long = Piece(6000);
    Edit->GetLines()->SetText("first line\r\n" + Long + "\r\nlast line");
    Edit->SetWordWrap(true);
    TKlvWordWrapPlugin* W = Edit->GetWordWrapPlugin();
    for (int Step = 0; Step < 300; ++Step) {
      const size_t Pos = Rnd() % (Long.size() + 1);
      const size_t Del = std::min(Long.size() - Pos, size_t(Rnd() % 4 == 0 ? Rnd() % 400 : Rnd() % 3));
      const std::string Ins = Piece(Rnd() % 4 == 0 ? Rnd() % 400 : Rnd() % 3);
      Long.replace(Pos, Del, Ins);
      // Now and then a tab comes, and later goes again.
      if (Rnd() % 40 == 0) Long.insert(Rnd() % Long.size(), "\t");
      if (Rnd() % 10 == 0) Long.erase(std::remove(Long.begin(), Long.end(), '\t'), Long.end());
      Edit->GetLines()->Put(1, Long);
      SCOPED_TRACE(testing::Message() << "step " << Step << " at " << Pos << " -" << Del << " +" << Ins.size());
      TKlvWordWrapPlugin Fresh(Edit);
      ASSERT_EQ(W->RowCount(), Fresh.RowCount());
      for (int32_t R = 1; R <= W->RowCount(); ++R) ASSERT_EQ(W->GetRowLength(R), Fresh.GetRowLength(R)) << "row " << R;
      // Conversions of a few columns of the long line, beside a walk over its rows.
      const int32_t First = W->FirstRowOfLine(1), Count = W->RowsOfLine(1);
      const int32_t Length = Edit->GetLines()->GetExpandedLength(1);
      for (int K = 0; K < 8; ++K) {
        const int32_t Col = 1 + int32_t(Rnd() % unsigned(Length + 3));
        // The first row whose end reaches the column; past the end, the last row.
        int32_t Sum = 0, Row = -1;
        for (int32_t R = First; R < First + Count && Row < 0; ++R) {
          if (Sum + Fresh.GetRowLength(R + 1) >= Col)
            Row = R;
          else
            Sum += Fresh.GetRowLength(R + 1);
        }
        int32_t Column = Col - Sum;
        if (Row < 0) {
          Row = First + Count - 1;
          Column = Fresh.GetRowLength(Row + 1) + Col - Sum;
        }
        ASSERT_EQ(W->BufferToDisplayPos(BufferCoord(Col, 2)), DisplayCoord(Column, Row + 1)) << "column " << Col;
        if (Col <= Length + 1)
          ASSERT_EQ(W->DisplayToBufferPos(DisplayCoord(Column, Row + 1)), BufferCoord(Col, 2)) << "column " << Col;
      }
    }
    Edit->SetWordWrap(false);
  }
}

}  // namespace

// The edit control with a highlighter: ranges kept per line, scanned lazily (on demand,
// provisionally far ahead, in the background) and rescanned only as far as
// they change, brackets inside strings and comments skipped, tokens found at positions,
// and token colours painted; plus input-method strings and auto-scroll.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>

#include "classlib/ControlsTestUtil.h"
#include "classlib/GraphicsTestUtil.h"
#include "classlib/Streams.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditSearch.h"
#include "editor/KlvHighlighterTestUtil.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;
namespace pt = klv::platform::test;

namespace {

using klv::classlib::testutil::PixelRgb;

class KlvEditHighlightTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(500, 300);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBorderStyle(kbsNone);
    Edit->SetBounds(0, 0, 400, 200);
    Hl = new TTestKlv(Form.get(), TTestKlv::WithStrings);
    Edit->SetHighlighter(Hl);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }
  TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
  TTestKlv* Hl = nullptr;
};

// The stored range of every line is what a scan of the whole text from its start gives.
void ExpectRangesOfAFullScan(TKlvEdit* Edit, TTestKlv* Hl, const char* Step) {
  TKlvEditStringList* L = Edit->GetLines();
  Hl->ResetRange();
  for (int32_t I = 0; I < L->GetCount(); ++I) {
    Hl->SetLine(L->GetLineView(I), I);
    Hl->SkipToEol();
    ASSERT_EQ(L->GetRange(I), intptr_t(Hl->GetRange())) << Step << ", line " << I;
  }
}

// The range a scan of the whole text gives at the end of line Index.
intptr_t FullScanRange(TKlvEdit* Edit, int32_t Index) {
  TTestKlv H(nullptr, TTestKlv::WithStrings);
  for (int32_t I = 0; I <= Index; ++I) {
    H.SetLine(Edit->GetLines()->GetLineView(I), I);
    H.SkipToEol();
  }
  return intptr_t(H.GetRange());
}

TEST_F(KlvEditHighlightTest, RangesAreKeptAndRescannedOnlyAsFarAsTheyChange) {
  std::string T;
  for (int I = 0; I < 200; ++I) T += "word \"s\" x\r\n";
  Edit->GetLines()->SetText(T);
  EXPECT_EQ(Edit->GetLineRange(5), 0);
  Edit->FinishScan();
  EXPECT_FALSE(Edit->GetScanPending());
  // Opening a comment on line 3 changes the ranges of every line below.
  Edit->SetCaretXY(BufferCoord(1, 3));
  Hl->Scans = 0;
  Edit->SetSelText("/*");
  EXPECT_EQ(Edit->GetLineRange(2), 1);
  EXPECT_EQ(Edit->GetLineRange(150), 1);
  // Typing inside a line whose end range does not change scans that line only.
  Edit->FinishScan();
  Edit->SetCaretXY(BufferCoord(2, 1));
  Hl->Scans = 0;
  Edit->CommandProcessor(ecChar, 'q', nullptr);
  Edit->FinishScan();
  EXPECT_LE(Hl->Scans, 2);
  // Closing the comment again brings the ranges back.
  Edit->SetCaretXY(BufferCoord(1, 3));
  Edit->CommandProcessor(ecDeleteChar, '\0', nullptr);
  Edit->CommandProcessor(ecDeleteChar, '\0', nullptr);
  EXPECT_EQ(Edit->GetLineRange(150), 0);
  Edit->FinishScan();
  ExpectRangesOfAFullScan(Edit, Hl, "comment closed");
}

TEST_F(KlvEditHighlightTest, RangesKeepTheNarrowestSlotsTheirSignedValuesFit) {
  // A 32-bit range is kept as a signed number: one with its top bit set (a multi-language
  // highlighter's table entry) is small then, and no range ever needs 64-bit slots.
  struct TCase {
    const char* Name;
    TKlvRange Range;
    int32_t SlotBytes;
  } const Cases[] = {
      {"small", 1000, 2},
      {"top bit set, small as signed", 0xFFFFFFF0u, 2},
      {"beyond 16 bits", 0x7FFF0000u, 4},
      {"top bit set, beyond 16 bits as signed", 0x80000000u, 4},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Hl->CommentRange = C.Range;
    Edit->GetLines()->SetText("a\r\n/* open\r\nstill\r\nclosed */ b\r\nc /* again\r\nend");
    Edit->FinishScan();
    TKlvEditStringList* L = Edit->GetLines();
    EXPECT_EQ(L->GetRangeSlotBytes(), C.SlotBytes);
    const TKlvRange Want[] = {0, C.Range, C.Range, 0, C.Range, C.Range};
    ASSERT_EQ(L->GetCount(), 6);
    for (int32_t I = 0; I < 6; ++I) EXPECT_EQ(TKlvRange(L->GetRange(I)), Want[I]) << "line " << I;
    // A line resumed from its stored range continues the comment.
    Edit->GetLines()->Put(2, "still more");
    Edit->FinishScan();
    EXPECT_EQ(TKlvRange(L->GetRange(2)), C.Range);
    EXPECT_EQ(TKlvRange(L->GetRange(3)), 0u);
  }
}

TEST_F(KlvEditHighlightTest, BlocksOfLinesWaitForTheScanAndLeaveTheRangesOfAFullScan) {
  // Comments over several lines: a line's state hangs on every line before it.
  std::string Block;
  for (int I = 0; I < 400; ++I) Block += I % 7 == 0 ? "a /* open\r\n" : I % 7 == 3 ? "shut */ b\r\n" : "x \"s\" y\r\n";
  struct TCase {
    const char* Name;
    std::string Before;  // the document the block goes into
    TBufferCoord At;
  } Cases[] = {
      {"into an empty document", "", BufferCoord(1, 1)},
      {"into the middle of a comment", "one /*\r\ntwo\r\nthree */\r\nfour\r\n", BufferCoord(1, 2)},
      {"before an open comment", "a\r\nb /*\r\nc\r\n", BufferCoord(1, 1)},
  };
  // A block edit scans at most the lines painted (none here: nothing is painted between).
  auto Edited = [&](const char* Step) {
    EXPECT_LE(Hl->Scans, 2 * Edit->GetLinesInWindow() + 4) << Step;
    Edit->FinishScan();
    ExpectRangesOfAFullScan(Edit, Hl, Step);
    // Each line once, and the lines behind it until they settle: not once per line.
    EXPECT_LT(Hl->Scans, 3 * Edit->GetLines()->GetCount() + 2 * Edit->GetLinesInWindow()) << Step;
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->GetLines()->SetText(C.Before);
    Edit->FinishScan();
    Edit->ClearUndo();
    Edit->SetCaretXY(C.At);
    Hl->Scans = 0;
    Edit->SetSelText(Block);
    Edited("paste");
    const std::string Pasted = Edit->GetAllText();
    Edit->SelectAll();
    Hl->Scans = 0;
    Edit->SetSelText("");
    Edited("delete all");
    Hl->Scans = 0;
    Edit->Undo();
    EXPECT_EQ(Edit->GetAllText(), Pasted);
    Edited("undo of the delete");
    Hl->Scans = 0;
    Edit->Undo();
    Edited("undo of the paste");
    Hl->Scans = 0;
    Edit->Redo();
    EXPECT_EQ(Edit->GetAllText(), Pasted);
    Edited("redo of the paste");
  }
}

// Select all and delete keeps the text aside whole; its undo brings it back with the ranges
// its scan stored, which need no scan again when that scan had finished and the highlighter
// is the same. Otherwise the text waits for its scan as any block of lines does.
TEST_F(KlvEditHighlightTest, TheUndoOfDeletingAllRescansOnlyWhatWasNotScanned) {
  std::string Text;
  for (int I = 0; I < 400; ++I) Text += I % 7 == 0 ? "a /* open\r\n" : I % 7 == 3 ? "shut */ b\r\n" : "x \"s\" y\r\n";
  TTestKlv* Other = new TTestKlv(Form.get(), TTestKlv::WithStrings);
  Other->CommentRange = 2;
  enum TBefore { bScanned, bScanWaiting, bHighlighterChanged };
  struct TCase {
    const char* Name;
    TBefore Before;
    bool ScansAfterUndo;
  } Cases[] = {
      {"scanned to the end before the delete", bScanned, false},
      {"a scan still waiting at the delete", bScanWaiting, true},
      {"another highlighter attached while the text was aside", bHighlighterChanged, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->SetHighlighter(Hl);
    Edit->GetLines()->SetText(Text);
    Edit->FinishScan();
    Edit->ClearUndo();
    if (C.Before == bScanWaiting) {
      // Lines pasted at the top that open a comment: every line below waits for its range.
      Edit->SetCaretXY(BufferCoord(1, 2));
      Edit->SetSelText("/* pasted\r\nlines\r\n");
      ASSERT_TRUE(Edit->GetScanPending());
    }
    const std::string Before = Edit->GetAllText();
    Edit->SelectAll();
    Edit->SetSelText("");
    Edit->FinishScan();
    TTestKlv* Now = Hl;
    if (C.Before == bHighlighterChanged) {
      Edit->SetHighlighter(Other);
      Edit->FinishScan();
      Now = Other;
    }
    Now->Scans = 0;
    Edit->Undo();
    ASSERT_EQ(Edit->GetAllText(), Before);
    EXPECT_EQ(Edit->GetScanPending(), C.ScansAfterUndo);
    Edit->FinishScan();
    if (C.ScansAfterUndo)
      EXPECT_GE(Now->Scans, Edit->GetLines()->GetCount() / 2);
    else
      EXPECT_LE(Now->Scans, 2);  // at most the caret's line, for what stands at the caret
    ExpectRangesOfAFullScan(Edit, Now, "undo");
    // Redo and undo again: the empty document and the text each come back as they went.
    Edit->Redo();
    EXPECT_EQ(Edit->GetAllText(), "");
    Edit->FinishScan();
    Now->Scans = 0;
    Edit->Undo();
    EXPECT_EQ(Edit->GetAllText(), Before);
    EXPECT_FALSE(Edit->GetScanPending());
    Edit->FinishScan();
    EXPECT_LE(Now->Scans, 2);
    ExpectRangesOfAFullScan(Edit, Now, "undo again");
  }
  Edit->SetHighlighter(Hl);
}

// A replace-all writes many lines at once and scans them once at its end; its undo and
// redo put the lines back as a block. After each, every line's range is that of a scan of
// the whole text, and one undo step takes the whole replace-all back.
TEST_F(KlvEditHighlightTest, ReplaceAllAndItsUndoLeaveTheRangesOfAFullScan) {
  TKlvEditSearch Engine(nullptr);
  Edit->SetSearchEngine(&Engine);
  std::string Text;
  for (int I = 0; I < 300; ++I)
    Text += I % 11 == 0 ? "a /* q open\r\n" : I % 11 == 5 ? "q shut */ b\r\n" : I % 3 ? "x q \"s\" t\r\n" : "plain\r\n";
  struct TCase {
    const char* Name;
    const char* Search;
    const char* Replace;
  } Cases[] = {
      {"replacements open comments", "q", "/*"},     {"replacements close comments", "q", "*/"},
      {"comment openers replaced away", "/*", "--"}, {"replacements with line breaks", " t", "\r\n*/ "},
      {"a match on one line only", "shut", "/*"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->GetLines()->SetText(Text);
    Edit->FinishScan();
    Edit->ClearUndo();
    const std::string Before = Edit->GetAllText();
    EXPECT_GT(Edit->SearchReplace(C.Search, C.Replace, {ssoReplaceAll, ssoEntireScope}), 0);
    const std::string After = Edit->GetAllText();
    EXPECT_NE(After, Before);
    Edit->FinishScan();
    ExpectRangesOfAFullScan(Edit, Hl, "replace-all");
    Edit->Undo();
    EXPECT_EQ(Edit->GetAllText(), Before);
    EXPECT_FALSE(Edit->CanUndo());
    Edit->FinishScan();
    ExpectRangesOfAFullScan(Edit, Hl, "undo");
    Edit->Redo();
    EXPECT_EQ(Edit->GetAllText(), After);
    Edit->FinishScan();
    ExpectRangesOfAFullScan(Edit, Hl, "redo");
  }
  Edit->SetSearchEngine(nullptr);
}

TEST_F(KlvEditHighlightTest, AnEditNearTheTopScansOnlyUntilTheRangesSettle) {
  std::string T;
  for (int I = 0; I < 5000; ++I) T += I % 50 == 10 ? "a /* b\r\n" : I % 50 == 12 ? "c */ d\r\n" : "x \"y\" z\r\n";
  Edit->GetLines()->SetText(T);
  Edit->FinishScan();
  // Three lines pasted at the top, then undone: the scan stops where the ranges are
  // what they were, instead of going through the whole document.
  Edit->SetCaretXY(BufferCoord(1, 2));
  Hl->Scans = 0;
  Edit->SetSelText("p\r\nq /* r */\r\ns\r\n");
  Edit->FinishScan();
  EXPECT_LT(Hl->Scans, 60);
  Hl->Scans = 0;
  Edit->Undo();
  Edit->FinishScan();
  EXPECT_LT(Hl->Scans, 60);
  ExpectRangesOfAFullScan(Edit, Hl, "undo");
  // An opened comment goes on to the next close only.
  Edit->SetCaretXY(BufferCoord(1, 2));
  Hl->Scans = 0;
  Edit->SetSelText("/*\r\n");
  Edit->FinishScan();
  EXPECT_LT(Hl->Scans, 60);
  ExpectRangesOfAFullScan(Edit, Hl, "opened comment");
}

// Lines of 'text' style in view: glyph pixels in the comment colour on row Row.
int GreenPixelsOnRow(TKlvEdit* Edit, int32_t Row) {
  const int32_t LH = Edit->GetLineHeight(), X0 = Edit->GetGutterWidth() + 2;
  int Green = 0;
  for (int Y = Row * LH; Y < (Row + 1) * LH; ++Y)
    for (int X = X0; X < X0 + 10 * Edit->GetCharWidth(); ++X)
      Green += pt::ClientPixel(Edit->GetHandle(), X, Y) == PixelRgb(clGreen);
  return Green;
}

TEST_F(KlvEditHighlightTest, AJumpFarAheadPaintsAtOnceAndIsCorrectedWhenTheScanArrives) {
  // A comment opened on the second line and never closed: every line after it is a
  // comment, which only a scan from the top can know.
  std::string T = "top\r\n/* open\r\n";
  for (int I = 0; I < 200000; ++I) T += "word word\r\n";
  // Nothing scanned yet: the jump to the end comes before the scan gets there.
  Edit->GetLines()->SetText(T);
  EXPECT_TRUE(Edit->GetScanPending());
  EXPECT_EQ(Edit->GetScanProgress(), 0);
  Hl->Scans = 0;
  Edit->CommandProcessor(ecEditorBottom, '\0', nullptr);
  Edit->Update();
  EXPECT_TRUE(Edit->GetScanPending());
  EXPECT_LT(Hl->Scans, 2000) << "the jump waited for the scan";
  // Painted from a fresh state some lines above the view: not yet a comment.
  EXPECT_EQ(GreenPixelsOnRow(Edit, 1), 0);
  // Typing at the end while the scan runs does not wait for it either.
  Hl->Scans = 0;
  Edit->CommandProcessor(ecChar, 'k', nullptr);
  Edit->Update();
  EXPECT_LT(Hl->Scans, 2000);
  EXPECT_TRUE(Edit->GetScanPending());
  // The background scan, step by step from the timer, reaches the end and repaints.
  int Steps = 0;
  std::vector<int32_t> Progress;
  Edit->OnScanProgress = [&](TObject*) { Progress.push_back(Edit->GetScanProgress()); };
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Edit->GetScanPending() && std::chrono::steady_clock::now() < Until) {
    Pump();
    ++Steps;
  }
  Edit->OnScanProgress = nullptr;
  ASSERT_FALSE(Edit->GetScanPending());
  EXPECT_GT(Progress.size(), 1u);
  EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
  EXPECT_EQ(Progress.back(), 100);
  ExpectRangesOfAFullScan(Edit, Hl, "background scan");
  Pump();
  EXPECT_GT(GreenPixelsOnRow(Edit, 1), 0) << "the lines in view were not repainted";
}

// A view painted far ahead of the scan from a provisional state, then edits around it:
// once the scan is done, every range is a full scan's.
TEST_F(KlvEditHighlightTest, ProvisionalRangesGiveWayToTheScan) {
  std::string T = "top /*\r\n";
  for (int I = 0; I < 4000; ++I) T += I % 100 == 50 ? "a \"s\" b\r\n" : "word word\r\n";
  struct TCase {
    const char* Name;
    std::function<void()> Before;  // done with everything scanned, before the jump
    std::function<void()> After;   // done once the far view was painted
  } Cases[] = {
      {"comment closed at the top", [&] { Edit->SetCaretXY(BufferCoord(5, 1)), Edit->SetSelText("*/"); }, [] {}},
      {"comment opener deleted",
       [&] {
         Edit->SetBlockBegin(BufferCoord(5, 1));
         Edit->SetBlockEnd(BufferCoord(7, 1));
         Edit->SetSelText("");
       },
       [] {}},
      {"typed in the far view", [&] { Edit->SetCaretXY(BufferCoord(1, 1)), Edit->SetSelText("*/"); },
       [&] { Edit->SetCaretXY(BufferCoord(1, 2505)), Edit->SetSelText("/* x"); }},
      {"lines inserted above the far view", [&] { Edit->SetCaretXY(BufferCoord(1, 1)), Edit->SetSelText("*/"); },
       [&] { Edit->SetCaretXY(BufferCoord(1, 1800)), Edit->SetSelText("p\r\n/*\r\nq\r\n"); }},
      {"lines deleted across the far view", [&] { Edit->SetCaretXY(BufferCoord(1, 1)), Edit->SetSelText("*/"); },
       [&] {
         Edit->SetBlockBegin(BufferCoord(1, 2490));
         Edit->SetBlockEnd(BufferCoord(1, 2520));
         Edit->SetSelText("");
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->GetLines()->SetText(T);
    Edit->SetTopLine(1);
    Edit->FinishScan();
    C.Before();
    Edit->SetTopLine(2500);
    Edit->Update();
    C.After();
    Edit->Update();
    Edit->SetTopLine(1);
    Edit->FinishScan();
    ExpectRangesOfAFullScan(Edit, Hl, C.Name);
  }
}

// Random edits, undo and redo, with random paints, jumps, background steps and queries
// between them: each query answers what a full scan gives, and once the scan is done
// every stored range does.
TEST_F(KlvEditHighlightTest, RandomEditsKeepTheRangesOfAFullScan) {
  const char* const Pieces[] = {"/*", "*/", "\"", "a", " ", "\r\n", "x /* y\r\nz */ w\r\n", "q\r\n\r\n"};
  for (unsigned Seed = 1; Seed <= 16; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rnd(Seed);
    std::string T;
    const int Lines = Seed % 2 == 0 ? 3000 : 120;
    for (int I = 0; I < Lines; ++I) T += Pieces[Rnd() % 8] + std::string(I % 5 == 0 ? "\r\n" : " t\r\n");
    Edit->GetLines()->SetText(T);
    Edit->ClearUndo();
    for (int Step = 0; Step < 150; ++Step) {
      const int32_t Count = Edit->GetLines()->GetCount();
      const int32_t Line = 1 + int32_t(Rnd() % unsigned(std::max(1, Count)));
      const int32_t Col = 1 + int32_t(Rnd() % unsigned(Edit->GetLines()->GetLineLength(Line - 1) + 1));
      switch (Rnd() % 10) {
        case 0:
        case 1:
        case 2: {  // a piece typed or pasted
          Edit->SetCaretXY(BufferCoord(Col, Line));
          Edit->SetSelText(Pieces[Rnd() % 8]);
          break;
        }
        case 3: {  // a block deleted
          const int32_t To = std::min(Count, Line + int32_t(Rnd() % 40));
          Edit->SetBlockBegin(BufferCoord(Col, Line));
          Edit->SetBlockEnd(BufferCoord(1, To));
          Edit->SetSelText("");
          break;
        }
        case 4: Edit->Undo(); break;
        case 5: Edit->Redo(); break;
        case 6:  // a jump and a paint
          Edit->SetTopLine(Line);
          Edit->Update();
          break;
        case 7:  // a little of the background scan, or all of it
          if (Rnd() % 3 == 0)
            Edit->FinishScan();
          else
            Edit->ScanStep(0.01);
          break;
        case 8: {
          const int32_t Q = int32_t(Rnd() % unsigned(std::max(1, Count)));
          ASSERT_EQ(Edit->GetLineRange(Q), FullScanRange(Edit, Q)) << "step " << Step << ", line " << Q;
          break;
        }
        case 9:
          if (Rnd() % 4 == 0) Edit->SelectAll(), Edit->SetSelText(Edit->GetSelText().substr(0, 500));
          break;
      }
    }
    Edit->FinishScan();
    ExpectRangesOfAFullScan(Edit, Hl, "after the random edits");
  }
}

TEST(KlvScanQueueTest, SpansFollowEditsAndJoin) {
  using klv::editor::TKlvScanQueue;
  struct TCase {
    const char* Name;
    std::function<void(TKlvScanQueue&)> Do;
    std::vector<int32_t> Queued;  // lines 0..19 that are queued after it
  } Cases[] = {
      {"spans join", [](auto& Q) { Q.Add(2, 4), Q.Add(4, 6), Q.Add(9, 10); }, {2, 3, 4, 5, 9}},
      {"overlap", [](auto& Q) { Q.Add(2, 8), Q.Add(1, 3), Q.Add(6, 11); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"pop first", [](auto& Q) { Q.Add(3, 5), Q.Add(8, 9), Q.PopFirst(), Q.PopFirst(); }, {8}},
      {"insert before moves", [](auto& Q) { Q.Add(5, 7), Q.Inserted(1, 2); }, {1, 2, 3, 7, 8}},
      {"insert inside widens", [](auto& Q) { Q.Add(5, 7), Q.Inserted(6, 3); }, {5, 6, 7, 8, 9}},
      {"insert after keeps", [](auto& Q) { Q.Add(5, 7), Q.Inserted(12, 1); }, {5, 6, 12, 13}},
      {"delete before moves up", [](auto& Q) { Q.Add(10, 12), Q.Deleted(2, 3); }, {2, 7, 8}},
      {"delete over a span", [](auto& Q) { Q.Add(4, 6), Q.Add(10, 11), Q.Deleted(3, 5); }, {3, 5}},
      {"delete inside shrinks", [](auto& Q) { Q.Add(4, 10), Q.Deleted(5, 2); }, {4, 5, 6, 7}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvScanQueue Q;
    C.Do(Q);
    std::vector<int32_t> Got;
    for (int32_t L = 0; L < 20; ++L)
      if (Q.Contains(L)) Got.push_back(L);
    EXPECT_EQ(Got, C.Queued);
    EXPECT_EQ(Q.First(20), C.Queued.empty() ? 20 : C.Queued.front());
  }
  // Past the bound the closest spans join: every line queued stays queued.
  TKlvScanQueue Q;
  for (int32_t I = 0; I < 200; ++I) Q.Add(I * 10 + (I % 3), I * 10 + (I % 3) + 1);
  EXPECT_LE(Q.SpanCount(), TKlvScanQueue::kMaxSpans);
  for (int32_t I = 0; I < 200; ++I) EXPECT_TRUE(Q.Contains(I * 10 + (I % 3))) << I;
  EXPECT_EQ(Q.First(5000), 0);
}

// A load reports its lines to the control as one insertion. The control must come out
// of it exactly as out of the same lines inserted one at a time: the lines waiting for
// the scan and then their ranges, the widest line, the rows of word wrap, the gutter,
// caret and view, and nothing to undo.
TEST_F(KlvEditHighlightTest, ALoadLeavesTheStateOfTheSameLinesAddedOneByOne) {
  std::string Text;
  for (int I = 0; I < 300; ++I) {
    if (I % 37 == 5)
      Text += "a /* open\tcomment\r\n";
    else if (I % 37 == 20)
      Text += "still */ \"s\" shut\r\n";
    else if (I == 150)
      Text += std::string(700, 'w') + " x\r\n";  // the widest, far below the top
    else
      Text += "word\t\"s\" " + std::to_string(I) + "\r\n";
  }
  struct TCase {
    const char* Name;
    bool WordWrap, AutoWidth, Before;  // Before: the control held text, scrolled, first
  } Cases[] = {
      {"plain", false, false, false},
      {"auto-sized scroll width", false, true, false},
      {"word wrap", true, false, false},
      {"over a scrolled text", false, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEdit* Ref = new TKlvEdit(Form.get());
    Ref->SetParent(Form.get());
    Ref->SetBounds(0, 0, 400, 200);
    Ref->SetHighlighter(Hl);
    for (TKlvEdit* E : {Edit, Ref}) {
      TKlvEditorOptions O = E->GetOptions();
      if (C.AutoWidth)
        O.Include(eoAutoSizeMaxScrollWidth);
      else
        O.Exclude(eoAutoSizeMaxScrollWidth);
      E->SetOptions(O);
      E->SetMaxScrollWidth(1);
      E->SetWordWrap(C.WordWrap);
      E->GetGutter()->SetShowLineNumbers(true);
      E->GetGutter()->SetAutoSize(true);
      E->GetLines()->Clear();
      if (C.Before) {
        for (int I = 0; I < 60; ++I) E->GetLines()->Add("before " + std::to_string(I));
        E->SetTopLine(30);
        E->SetCaretXY(BufferCoord(3, 40));
      }
    }
    Pump();
    TStringStream Stream(Text);
    Edit->GetLines()->LoadFromStream(&Stream);
    {
      TKlvEditStringList* L = Ref->GetLines();
      L->BeginUpdate();
      L->Clear();
      for (size_t At = 0; At < Text.size();) {
        const size_t End = Text.find("\r\n", At);
        L->Add(Text.substr(At, End - At));
        At = End + 2;
      }
      L->EndUpdate();
    }
    // The lines waiting for the scan, before the background scan (which works in time
    // slices) takes any of them.
    EXPECT_EQ(Edit->GetScanPending(), Ref->GetScanPending());
    EXPECT_EQ(Edit->GetScanProgress(), Ref->GetScanProgress());
    Pump();
    ASSERT_EQ(Edit->GetAllText(), Ref->GetAllText());
    EXPECT_EQ(Edit->GetMaxScrollWidth(), Ref->GetMaxScrollWidth());
    if (C.AutoWidth) EXPECT_GE(Edit->GetMaxScrollWidth(), 702);
    EXPECT_EQ(Edit->GetDisplayLineCount(), Ref->GetDisplayLineCount());
    EXPECT_EQ(Edit->GetGutterWidth(), Ref->GetGutterWidth());
    EXPECT_EQ(Edit->GetTextOffset(), Ref->GetTextOffset());
    EXPECT_EQ(Edit->GetCaretXY(), Ref->GetCaretXY());
    EXPECT_EQ(Edit->GetTopLine(), Ref->GetTopLine());
    EXPECT_EQ(Edit->GetLeftChar(), Ref->GetLeftChar());
    EXPECT_EQ(Edit->CanUndo(), Ref->CanUndo());
    EXPECT_FALSE(Edit->CanUndo());
    Edit->FinishScan();
    Ref->FinishScan();
    for (int32_t I = 0; I < Ref->GetLines()->GetCount(); ++I)
      ASSERT_EQ(Edit->GetLines()->GetRange(I), Ref->GetLines()->GetRange(I)) << "line " << I;
    ExpectRangesOfAFullScan(Edit, Hl, C.Name);
    TObject::Free(Ref);
  }
}

TEST_F(KlvEditHighlightTest, BracketsInStringsAndCommentsAreSkipped) {
  Edit->GetLines()->SetText("f(a, \"(\", b /* ) */)");
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(2, 1)), BufferCoord(20, 1));
  EXPECT_EQ(Edit->GetMatchingBracketAt(BufferCoord(20, 1)), BufferCoord(2, 1));
}

TEST_F(KlvEditHighlightTest, TokenAtAPosition) {
  Edit->GetLines()->SetText("ab \"str\" cd");
  std::string Token;
  int32_t Kind = 0, Start = 0;
  TKlvHighlighterAttributes* A = nullptr;
  ASSERT_TRUE(Edit->GetTokenAt(BufferCoord(5, 1), Token, Kind, Start, A));
  EXPECT_EQ(Token, "\"str\"");
  EXPECT_EQ(Kind, tkString);
  EXPECT_EQ(Start, 4);
  EXPECT_EQ(A, Hl->Str);
  EXPECT_FALSE(Edit->GetTokenAt(BufferCoord(40, 1), Token, Kind, Start, A));
  EXPECT_EQ(A, nullptr);
}

TEST_F(KlvEditHighlightTest, TokenColoursArePainted) {
  Edit->GetLines()->SetText("ab \"str\" cd");
  Pump();
  const int32_t CW = Edit->GetCharWidth(), LH = Edit->GetLineHeight(), X0 = Edit->GetGutterWidth() + 2;
  // The string's background, and the default background around it.
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X0 + 5 * CW + CW / 2, LH - 1), PixelRgb(clYellow));
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X0 + 1 * CW + CW / 2, LH - 1), PixelRgb(clWindow));
  // Some of the string's glyph pixels are red.
  int Red = 0;
  for (int Y = 0; Y < LH; ++Y)
    for (int X = X0 + 4 * CW; X < X0 + 7 * CW; ++X) Red += pt::ClientPixel(Edit->GetHandle(), X, Y) == PixelRgb(clRed);
  EXPECT_GT(Red, 0);
  // A selection over the string draws in the selected colours.
  Edit->SetCaretXY(BufferCoord(9, 1));
  Edit->SetBlockBegin(BufferCoord(4, 1));
  Edit->SetBlockEnd(BufferCoord(9, 1));
  Pump();
  EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), X0 + 5 * CW + CW / 2, LH - 1), PixelRgb(clHighlight));
}

// A comment ending the line in a leaning or heavy style keeps the part of its last letter
// that reaches past the letter's cell; the fill after the text starts beyond it.
TEST_F(KlvEditHighlightTest, SlantedLastLetterKeepsItsOverhang) {
  struct Case {
    const char* Name;
    TFontStyles Style;
    bool Leans;
  } Cases[] = {
      {"italic", TFontStyles{fsItalic}, true},
      {"bold italic", TFontStyles{fsBold, fsItalic}, true},
      {"plain", TFontStyles{}, false},
  };
  // Large letters lean far enough to show.
  Edit->GetFont()->SetSize(28);
  const std::string Line = "a /* elf";
  for (const Case& C : Cases) {
    Hl->Comment->SetStyle(C.Style);
    Edit->GetLines()->SetText(Line);
    Edit->Invalidate();
    Pump();
    const int32_t CW = Edit->GetCharWidth(), LH = Edit->GetLineHeight();
    const int32_t End = Edit->GetGutterWidth() + 2 + int32_t(Line.size()) * CW;  // right of the last cell
    // Ink in the upper half of the row just right of the last cell, where the top of a
    // slanted "f" ends up.
    int Ink = 0;
    for (int Y = 0; Y < LH / 2; ++Y)
      for (int X = End; X < End + CW / 2; ++X) Ink += pt::ClientPixel(Edit->GetHandle(), X, Y) != PixelRgb(clWindow);
    if (C.Leans)
      EXPECT_GT(Ink, 0) << C.Name;
    else
      EXPECT_EQ(Ink, 0) << C.Name;
    // The rest of the row is filled as before.
    EXPECT_EQ(pt::ClientPixel(Edit->GetHandle(), End + 3 * CW, LH / 2), PixelRgb(clWindow)) << C.Name;
  }
}

TEST_F(KlvEditHighlightTest, InputMethodStringsInsertOnceAndUndoTogether) {
  Edit->SetHighlighter(nullptr);
  Edit->GetLines()->SetText("abc");
  Edit->ClearUndo();
  Edit->SetCaretXY(BufferCoord(2, 1));
  std::string S = "XYZ";
  Edit->CommandProcessor(ecImeStr, '\0', &S);
  EXPECT_EQ(Edit->GetLines()->Get(0), "aXYZbc");
  EXPECT_EQ(Edit->GetCaretX(), 5);
  Edit->SetInsertMode(false);
  S = "12";
  Edit->CommandProcessor(ecImeStr, '\0', &S);
  EXPECT_EQ(Edit->GetLines()->Get(0), "aXYZ12");
  Edit->Undo();
  EXPECT_EQ(Edit->GetLines()->Get(0), "aXYZbc");
  Edit->Redo();
  EXPECT_EQ(Edit->GetLines()->Get(0), "aXYZ12");
}

TEST_F(KlvEditHighlightTest, DraggingBelowTheWindowScrollsByTicks) {
  std::string T;
  for (int I = 0; I < 300; ++I) T += "line\r\n";
  Edit->GetLines()->SetText(T);
  const TPoint Down = ScreenPoint(Edit, Edit->GetGutterWidth() + 10, 5);
  pt::MouseDown(Down.x, Down.y);
  Pump();
  const int32_t LH = Edit->GetLineHeight();
  const TPoint Below = ScreenPoint(Edit, Edit->GetGutterWidth() + 10, Edit->GetLinesInWindow() * LH + 2);
  pt::MouseMove(Below.x, Below.y);
  Pump();
  EXPECT_TRUE(Edit->AutoScrollRunning());
  EXPECT_EQ(Edit->GetScrollDeltas().y, 1);
  const int32_t Top = Edit->GetTopLine();
  Edit->ScrollTimerHandler(nullptr);
  EXPECT_EQ(Edit->GetTopLine(), Top + 1);
  // Further below scrolls more rows per tick.
  const TPoint Far = ScreenPoint(Edit, Edit->GetGutterWidth() + 10, Edit->GetLinesInWindow() * LH + 3 * LH + 2);
  pt::MouseMove(Far.x, Far.y);
  Pump();
  EXPECT_EQ(Edit->GetScrollDeltas().y, 4);
  pt::MouseUp(Far.x, Far.y);
  Pump();
  EXPECT_FALSE(Edit->AutoScrollRunning());
  EXPECT_GT(Edit->GetSelText().size(), 0u);
}

}  // namespace

// Document comparison: the line matcher against a plain model of its rule, the marks and
// the count in the document windows, the dialog's checks and messages, both kinds of
// comparison with their layout, the handler that always lets the dialog go on, the marks
// cleared, and the copy of one edit control's lines into another.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialogs/CompareTestUtil.h"
#include "app/dialogs/uCompareFiles.h"
#include "app/main/uDocsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarSubItems.h"

namespace {

using namespace klv::app::testutil;

// The views point into the strings of Lines, so the caller keeps that vector alive and unchanged
// for as long as the result is used.
std::vector<std::string_view> Views(const std::vector<std::string>& Lines) {
  return std::vector<std::string_view>(Lines.begin(), Lines.end());
}

// The rule as stated: each walked line searches the other text from its first line for a
// line not taken yet with the same text.
std::vector<TLineMatch> BruteForceMatch(const std::vector<std::string>& W, const std::vector<std::string>& O) {
  std::vector<TLineMatch> Matches;
  std::vector<bool> Taken(O.size(), false);
  // Each walked line may scan the whole other text, so the cost grows with the product of the two
  // lengths. That suits short texts; the test on long texts uses queues instead.
  for (size_t K = 0; K < W.size(); ++K)
    for (size_t J = 0; J < O.size(); ++J)
      if (!Taken[J] && O[J] == W[K]) {
        Taken[J] = true;
        // Line numbers in a match count from 1, the loop indices from 0.
        Matches.push_back({int32_t(K) + 1, int32_t(J) + 1});
        // Without the break one walked line would take each equal line of the other text instead
        // of the first free one.
        break;
      }
  return Matches;
}

TEST(MatchEqualLines, FirstFreeLineOfTheOtherText) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Walked, Other;
    std::vector<TLineMatch> Expected;
  } Cases[] = {
      {"repeated line takes the next free one", {"a", "b", "a"}, {"a", "a", "c", "b"}, {{1, 1}, {2, 4}, {3, 2}}},
      {"an other line is taken once", {"x", "x", "x"}, {"x", "y", "x"}, {{1, 1}, {2, 3}}},
      {"trailing blanks and case count", {"a ", "A", "a"}, {"a", "a"}, {{3, 1}}},
      {"empty lines match each other", {"", "", "z"}, {"z", ""}, {{1, 2}, {3, 1}}},
      {"nothing walked", {}, {"a", "b"}, {}},
      {"nothing to match against", {"a"}, {}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto W = Views(C.Walked), O = Views(C.Other);
    // Equality covers the order of the matches too: they come in the order of the walked lines.
    EXPECT_EQ(MatchEqualLines(W, O), C.Expected);
  }
}

TEST(MatchEqualLines, AgreesWithTheRuleOnRandomTexts) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 Random(41);
  const std::vector<std::string> Alphabet = {"a", "b", "c", "", "a "};
  for (int Round = 0; Round < 3000; ++Round) {
    // Mostly small texts, then longer ones that fill larger tables.
    auto Text = [&] {
      // Rounds below 2500 give 0 to 8 lines, for which the matcher's table keeps its smallest size
      // of 16 slots. Later rounds give 0 to 299 lines; 299 need at least 598 slots, which doubling
      // brings to 1024. The few distinct texts make repeats, and so chains, common.
      std::vector<std::string> T(Random() % (Round < 2500 ? 9 : 300));
      for (std::string& L : T)
        L = Round < 2500 || Random() % 2 ? Alphabet[Random() % Alphabet.size()] : std::to_string(Random() % 80);
      return T;
    };
    const std::vector<std::string> W = Text(), O = Text();
    const auto WV = Views(W), OV = Views(O);
    // Keeps the last progress value. It stays -1 when either text is empty, because the matcher
    // then returns before its first call.
    int32_t LastDone = -1;
    const auto Got = MatchEqualLines(WV, OV, [&](int32_t Done) { LastDone = Done; });
    // An ASSERT, so the first round that differs ends the test and names itself.
    ASSERT_EQ(Got, BruteForceMatch(W, O)) << "round " << Round;
    // With 5 walked lines the calls are 0 at the first line and 5 after the loop, so the last one
    // equals the walked count.
    if (!W.empty() && !O.empty()) ASSERT_EQ(LastDone, int32_t(W.size())) << "progress ends at the walked count";
  }
}

TEST(MatchEqualLines, AgreesWithAQueuePerTextOnLongTexts) {
  // Long enough for the matcher's parallel hashing and large table; checked against the
  // rule kept as a queue of the other text's free lines per text (the first free line is
  // the queue's front).
  std::mt19937 Random(879);
  auto Text = [&](size_t Lines) {
    std::vector<std::string> T(Lines);
    // 700 numbers, each with or without a trailing blank, give at most 1400 distinct texts. Spread
    // over 45000 lines this makes long chains, and texts that differ in the final blank alone must
    // stay apart.
    for (std::string& L : T) L = "<li>" + std::to_string(Random() % 700) + (Random() % 3 ? "" : " ");
    return T;
  };
  // Together 85000 lines, above the 32768 from which the other text is read on a second thread.
  // The table needs at least 90000 slots and so gets 131072.
  const std::vector<std::string> W = Text(40000), O = Text(45000);
  std::map<std::string, std::deque<int32_t>> Free;
  // Pushed in ascending line order, so the front of each queue is the lowest line still free.
  for (size_t J = 0; J < O.size(); ++J) Free[O[J]].push_back(int32_t(J) + 1);
  std::vector<TLineMatch> Expected;
  // A look-up with find adds no entry for a text the other side lacks. A queue that has run empty
  // means that its lines are all taken, so the walked line stays unmatched.
  for (size_t K = 0; K < W.size(); ++K)
    if (auto It = Free.find(W[K]); It != Free.end() && !It->second.empty()) {
      Expected.push_back({int32_t(K) + 1, It->second.front()});
      It->second.pop_front();
    }
  const auto WV = Views(W), OV = Views(O);
  const std::vector<TLineMatch> Got = MatchEqualLines(WV, OV);
  // Keeps the comparison meaningful: more than 30000 of the 40000 walked lines must have found a
  // partner, so two nearly empty lists cannot pass.
  ASSERT_GT(Expected.size(), 30000u);
  EXPECT_EQ(Got, Expected);
}

// Lines of every length up to two hundred bytes, many alike, others differing in one byte at
// its start, its middle or its end, or in length alone (a blank more, a byte cut off), some
// of them with bytes above 127: only exactly equal lines match.
TEST(MatchEqualLines, LinesOfEveryLengthMatchOnlyWhenEqual) {
  std::mt19937 Random(1903);
  std::vector<std::string> Bases;
  // One base per length from 0 to 200, so 201 in all, the empty line included.
  for (size_t Length = 0; Length <= 200; ++Length) {
    std::string L(Length, 'x');
    for (char& C : L) C = char("ab\xE0\xFF "[Random() % 5]);
    Bases.push_back(L);
  }
  // Works on a copy and leaves the base as it is. Both texts draw on the same bases, so they hold
  // many equal lines and many that are nearly equal.
  auto Variant = [&](const std::string& L) {
    std::string V = L;
    switch (Random() % 6) {
      case 0:
        // Flipping the lowest bit changes one byte and keeps the length: 'b' (0x62) becomes 'c'
        // (0x63). Such a line can be told from its base by content alone.
        if (!V.empty()) V.front() ^= 1;
        break;
      case 1:
        // For a line of one byte the first, middle and last byte are the same, so these three
        // cases give the same result there.
        if (!V.empty()) V[V.size() / 2] ^= 1;
        break;
      case 2:
        if (!V.empty()) V.back() ^= 1;
        break;
      case 3: V += ' '; break;
      case 4:
        if (!V.empty()) V.pop_back();
        break;
      default: break;  // the line itself
    }
    return V;
  };
  auto Text = [&](size_t Lines) {
    std::vector<std::string> T(Lines);
    for (std::string& L : T) L = Variant(Bases[Random() % Bases.size()]);
    return T;
  };
  // Even 3000 and 3007 lines together stay below the limit for the second thread, so this test
  // covers reading on one thread. The sizes also keep the plain model quick enough.
  for (size_t Lines : {50u, 3000u}) {
    SCOPED_TRACE(Lines);
    const std::vector<std::string> W = Text(Lines), O = Text(Lines + 7);
    const auto WV = Views(W), OV = Views(O);
    EXPECT_EQ(MatchEqualLines(WV, OV), BruteForceMatch(W, O));
  }
}

// Holds one dialog at a time beside the document windows. A test opens its documents, then calls
// Compare, which makes the dialog if there is none yet and keeps an existing one, so that two
// comparisons can run in the same dialog.
class CompareTest : public DocsTest {
 protected:
  void TearDown() override {
    // The dialog was built on the main window, so it goes before the base class takes down its
    // part.
    Dialog.reset();
    DocsTest::TearDown();
  }
  // A document window on a file of the scratch folder.
  TfmEditor* OpenFile(const std::string& Name, const std::string& Text) {
    return Main->OpenDocument(false, Make(Name, Text), 0, false, "");
  }
  TfmEditor* NewUntitled(const std::string& Text) {
    TfmEditor* E = Main->OpenDocument(false, "", 0, false, "");
    E->seEditor->SetAllText(Text);
    return E;
  }
  TfmCompareFiles* OpenDialog() {
    // The new dialog is built before reset deletes the old one, so for a moment two exist. A test
    // that must not have this drops the old one first.
    Dialog.reset(new TfmCompareFiles(Application, Main));
    // The same steps in the same order as in ShowCompareDialog, but without ShowModal, which would
    // not return until the dialog was closed.
    Dialog->AfterConstruction();
    Dialog->FillDocumentLists(true);
    return Dialog.get();
  }
  // Chooses two documents and runs the comparison as its button does.
  void Compare(const std::string& First, const std::string& Second) {
    if (!Dialog) OpenDialog();
    SetPickerText(Dialog.get(), 1, First);
    SetPickerText(Dialog.get(), 2, Second);
    // Cleared after the pickers are filled, so that Shown holds the messages of the comparison
    // itself.
    Shown.clear();
    Dialog->btCompareClick(Dialog->btCompare);
    // Lets messages that were posted during the comparison be handled before the test looks at the
    // windows.
    Pump();
  }
  std::vector<std::string> NormalWindows() const {
    std::vector<std::string> Keys;
    for (TfmEditor* E : Main->EditorList())
      if (E->GetWindowState() == wsNormal) Keys.push_back(E->GetDocumentName());
    // Sorted so that the checks do not depend on the order in which the main window lists its
    // editors.
    std::sort(Keys.begin(), Keys.end());
    return Keys;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> V) {
    std::sort(V.begin(), V.end());
    return V;
  }
  // Builds the expected caption without the Format call under test. N is the number of matches and
  // Of the line count of the longer document: three matches against four lines give Lines(3, 4).
  static std::string Lines(int N, int Of) {
    return Cp1251("Одинаковых строк: ") + std::to_string(N) + Cp1251(" из ") + std::to_string(Of);
  }
  std::unique_ptr<TfmCompareFiles> Dialog;
};

TEST_F(CompareTest, MarksTheSharedLinesOfTheShorterDocumentAndCountsTheOthersLines) {
  struct TCase {
    const char* Name;
    std::string First, Second;
    std::vector<int32_t> FirstMarks, SecondMarks;
    std::string Result;
  } Cases[] = {
      {"shorter first", "a\r\nb\r\na", "a\r\na\r\nc\r\nb", {1, 2, 3}, {1, 4, 2}, Lines(3, 4)},
      {"shorter second", "a\r\na\r\nc\r\nb", "a\r\nb\r\na", {1, 4, 2}, {1, 2, 3}, Lines(3, 4)},
      {"same length: the first is walked", "x\r\ny", "y\r\ny", {2}, {1}, Lines(1, 2)},
      {"blanks and case", "a \r\nA", "a\r\nb\r\nc", {}, {}, Lines(0, 3)},
      {"empty shorter document", "", "p\r\nq\r\nr", {}, {}, Lines(0, 3)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    TfmEditor* A = NewUntitled(C.First);
    TfmEditor* B = NewUntitled(C.Second);
    // The names are parted by both a carriage return and a line feed here. SplitDocumentKeys
    // treats each as a separator and drops the empty piece between them, so two names come out.
    EXPECT_EQ(Main->MarkEqualLines(A->GetDocumentName() + "\r\n" + B->GetDocumentName()), C.Result);
    EXPECT_EQ(A->DiffLines, C.FirstMarks);
    EXPECT_EQ(B->DiffLines, C.SecondMarks);
    // A text without lines ends the matcher before it reports progress, so the bar is not checked
    // for the empty document.
    if (!C.First.empty() && !C.Second.empty())
      EXPECT_EQ(Main->pbStatus->GetPosition(), 100) << "the progress bar ends full";
    // The window draws a marked line green on the window text colour.
    if (!C.FirstMarks.empty()) {
      // Start values that differ from the expected ones, so the checks below pass only if the
      // handler sets all three.
      bool Special = false;
      TColor FG = clNone, BG = clNone;
      A->seEditorSpecialLineColors(A->seEditor, C.FirstMarks[0], Special, FG, BG);
      EXPECT_TRUE(Special);
      EXPECT_EQ(BG, TColor(0x00D500));
      EXPECT_EQ(FG, clWindowText);
    }
    // Closing a modified window asks, so the flag is dropped once the case is checked.
    A->seEditor->SetModified(false);
    B->seEditor->SetModified(false);
  }
  // One name without a document is enough: MarkEqualLines returns before it matches or marks, with
  // 0 of 0.
  EXPECT_EQ(Main->MarkEqualLines(U(1) + "\r" + Cp1251("Документ 99")), Lines(0, 0)) << "a missing document";
  EXPECT_EQ(Main->MarkEqualLines(""), Lines(0, 0));
}

TEST_F(CompareTest, MatchingLetsNoMessageCloseAComparedWindow) {
  TfmEditor* A = NewUntitled("a\r\nb");
  TfmEditor* B = NewUntitled("b\r\na");
  // An unmodified window closes without a question, so the posted close takes effect as soon as it
  // is handled.
  A->seEditor->SetModified(false);
  // The progress bar shows (and is painted as it moves) as in a comparison.
  Main->SetStatusProgress(Cp1251("Сравнение..."), 0);
  // MarkEqualLines repaints the bar only while it is visible. Hidden, it would leave that step out
  // of the test.
  ASSERT_TRUE(Main->pbStatus->GetVisible());
  // Posted, not sent, so it waits in the queue. If the matching handled messages, the window would
  // close while the matcher still held views into its lines.
  PostMessage(A->GetHandle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(Main->MarkEqualLines(U(1) + "\r" + U(2)), Lines(2, 2));
  EXPECT_EQ(Main->pbStatus->GetPosition(), 100);
  EXPECT_EQ(Main->FindEditorByName(U(1)), A) << "the close waits until the marks are made";
  EXPECT_FALSE(A->Closed);
  // From here A may be gone, so the checks below look it up by name and read marks from B alone.
  Pump();
  EXPECT_EQ(Main->FindEditorByName(U(1)), nullptr);
  EXPECT_EQ(B->DiffLines, (std::vector<int32_t>{2, 1}));
}

// Each refused choice must give exactly one message and leave the windows as they were. The
// untitled document is named once in lower case and still counts as the same one, unlike file
// paths, where case tells two documents apart.
TEST_F(CompareTest, TheChoiceIsCheckedBeforeAnythingOpens) {
  const std::string Other = Make("other.html", "o");
  struct TCase {
    const char* Name;
    std::string First, Second;
    std::string Message;
  } Cases[] = {
      {"a name that is neither file nor document", Cp1251("нет.html"), U(1),
       Cp1251("Документ \"нет.html\" не найден!")},
      {"the second one missing", U(1), D() + "gone.html",
       Cp1251("Документ \"") + D() + Cp1251("gone.html\" не найден!")},
      {"the same untitled document twice", U(1), Cp1251("документ 1"),
       Cp1251("Несохраненный документ нельзя сравнить с его исходным состоянием!")},
      {"a saved file against itself while not open", Other, Other, Cp1251("Необходимо указать открытый файл!")},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    NewUntitled("u");
    OpenFile("saved.html", "s");
    // Taken after both documents are open, so the later comparison shows a window opened as well
    // as one closed by mistake.
    const std::vector<std::string> Before = Keys();
    // Dropped here so that the previous case's dialog is gone before OpenDialog builds the next.
    Dialog.reset();
    OpenDialog()->Show();
    Compare(C.First, C.Second);
    EXPECT_EQ(Shown, std::vector<std::string>{C.Message});
    EXPECT_EQ(Keys(), Before) << "nothing opened";
    EXPECT_EQ(Dialog->lbFilesText->GetCaption(), "...");
    EXPECT_TRUE(Main->GetStatusText(TfmKLVMain::StatusOperation).empty());
    Dialog->Hide();
    for (TfmEditor* E : Main->EditorList()) E->seEditor->SetModified(false);
  }
}

TEST_F(CompareTest, TheOffendingPickerTakesTheFocus) {
  NewUntitled("u");
  OpenDialog()->Show();
  Compare(U(1), U(1));
  EXPECT_TRUE(PickerFocused(Dialog.get(), 2));
  // Run after the focus went to the second picker, so the check that follows cannot pass on a
  // focus left over from before.
  Compare(Cp1251("нет"), U(1));
  EXPECT_TRUE(PickerFocused(Dialog.get(), 1));
  Dialog->Hide();
  Main->Editors(0)->seEditor->SetModified(false);
}

TEST_F(CompareTest, EqualTextsAreReportedWithoutMarks) {
  const std::string Text = "<p>\r\nsame\r\n";
  TfmEditor* A = OpenFile("a.html", Text);
  TfmEditor* B = OpenFile("b.html", Text);
  // A third window gives the layout something to minimize; with two alone the check on normal
  // windows would prove little.
  NewUntitled("bystander")->seEditor->SetModified(false);
  Compare(A->FileName, B->FileName);
  EXPECT_EQ(Dialog->lbFilesText->GetCaption(), Cp1251("Файлы одинаковы!"));
  EXPECT_EQ(Dialog->lbLines->GetCaption(), "");
  EXPECT_TRUE(A->DiffLines.empty());
  EXPECT_TRUE(B->DiffLines.empty());
  EXPECT_EQ(NormalWindows(), Sorted({A->FileName, B->FileName})) << "the others are minimized";
  EXPECT_TRUE(Main->CompareLaidOut);
  EXPECT_TRUE(Main->GetStatusText(TfmKLVMain::StatusOperation).empty()) << "the status message is cleared";
}

// Names Windows-1251 cannot write are listed with '?' and, chosen so, still compare the
// documents they show.
TEST_F(CompareTest, NamesOutsideTheCodePageAreShownWithReplacementsAndStillCompared) {
  const std::string Text = "<p>\r\nsame\r\n";
  TfmEditor* A = OpenFile("日本.html", Text);
  TfmEditor* B = OpenFile("中国.html", Text);
  // Both pointers are used below, so a document that failed to open ends the test here.
  ASSERT_TRUE(A && B);
  OpenDialog();
  for (const std::string& Item : PickerItems(Dialog.get(), 1))
    EXPECT_EQ(Item.find('\x98'), std::string::npos) << "the escapes are shown: " << Item;
  // The two show alike, and the sorted list keeps one line for them; each picker still
  // holds its own document, the first and the last.
  EXPECT_EQ(PickerItems(Dialog.get(), 1), std::vector<std::string>{D() + "??.html"});
  Compare(klv::platform::FileNameShown(A->FileName), klv::platform::FileNameShown(B->FileName));
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(Shown.empty()) << Shown.front();
  EXPECT_EQ(Dialog->lbFilesText->GetCaption(), Cp1251("Файлы одинаковы!"));
}

TEST_F(CompareTest, PathsThatDifferOnlyInCaseAreTwoDocuments) {
  TfmEditor* Upper = OpenFile("Page.html", "x\r\nsame");
  TfmEditor* Lower = OpenFile("page.html", "y\r\nsame");
  Compare(Upper->FileName, Lower->FileName);
  EXPECT_TRUE(Shown.empty()) << "neither the same saved document nor a refused pair";
  EXPECT_EQ(NormalWindows(), Sorted({Upper->FileName, Lower->FileName}));
  // Had the two paths been taken for one document, the comparison with its own file would have
  // opened a third window.
  EXPECT_EQ(Main->EditorCount(), 2) << "no copy of a file opened";
  // The second lines are equal and the first ones differ, so one of two lines matches.
  EXPECT_EQ(Dialog->lbLines->GetCaption(), Lines(1, 2));
}

TEST_F(CompareTest, AFileThatIsNotOpenIsOpenedAndCompared) {
  TfmEditor* A = OpenFile("a.html", "one\r\ntwo\r\nthree");
  const std::string Closed = Make("closed.html", "two\r\nfour");
  OpenDialog();
  // As the open button leaves it: the path in the picker, nothing opened yet.
  SaveAsAnswer = [&](TFileDialogForm& F) {
    F.edName->SetText(Closed);
    F.SetModalResult(F.Accept() ? mrOk : mrCancel);
  };
  Dialog->sbOpen2Click(Dialog->sbOpen2);
  ASSERT_EQ(PickerText(Dialog.get(), 2), Closed);
  EXPECT_EQ(Main->FindEditorByName(Closed), nullptr);
  Compare(A->FileName, Closed);
  TfmEditor* B = Main->FindEditorByName(Closed);
  ASSERT_NE(B, nullptr);
  EXPECT_EQ(Dialog->lbFilesText->GetCaption(), Cp1251("Файлы не совпадают!"));
  EXPECT_EQ(Dialog->lbLines->GetCaption(), Lines(1, 3));
  EXPECT_EQ(Dialog->lbLines->GetColor(), TColor(0x00D500));
  EXPECT_EQ(B->DiffLines, std::vector<int32_t>{1});
  EXPECT_EQ(A->DiffLines, std::vector<int32_t>{2});
  EXPECT_EQ(PickerItems(Dialog.get(), 1), Sorted({A->FileName, Closed})) << "the pickers list it now";
  EXPECT_EQ(PickerText(Dialog.get(), 2), Closed) << "their texts stay";

  // A second comparison in the same showing clears the first one's marks everywhere.
  TfmEditor* U1 = NewUntitled("two");
  TfmEditor* U2 = NewUntitled("two\r\nx");
  Compare(U1->GetDocumentName(), U2->GetDocumentName());
  EXPECT_EQ(NormalWindows(), Sorted({U(1), U(2)}));
  EXPECT_EQ(Dialog->lbLines->GetCaption(), Lines(1, 2));
  EXPECT_TRUE(A->DiffLines.empty());
  EXPECT_TRUE(B->DiffLines.empty());
  EXPECT_EQ(U1->DiffLines, std::vector<int32_t>{1});
  for (TfmEditor* E : {U1, U2}) E->seEditor->SetModified(false);

  Dialog->sbClearHighlightClick(Dialog->sbClearHighlight);
  EXPECT_TRUE(U1->DiffLines.empty());
  EXPECT_TRUE(U2->DiffLines.empty());
  EXPECT_EQ(Dialog->lbLines->GetColor(), Dialog->lbFilesText->GetColor());
}

TEST_F(CompareTest, AModifiedSavedDocumentIsComparedWithItsFileInAnUntitledCopy) {
  const std::string Saved = "keep\r\nold\r\nend";
  TfmEditor* A = OpenFile("page.html", Saved);
  NewUntitled("bystander")->seEditor->SetModified(false);
  // Changes the window's text but not the file, so the two differ: four lines here, three on disk.
  A->seEditor->SetAllText("keep\r\nnew\r\nend\r\nmore");
  A->seEditor->SetModified(true);
  Compare(A->FileName, A->FileName);
  EXPECT_EQ(Shown, std::vector<std::string>{Cp1251("Внимание!\n\rФайл будет сравниваться со своим первоначальным "
                                                   "состоянием\n\rИсходный текст будет открыт в новом окне!")});
  // The bystander took the first untitled name, so the copy has the second.
  TfmEditor* Copy = Main->FindEditorByName(U(2));
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->seEditor->GetAllText(), Saved);
  EXPECT_TRUE(Copy->seEditor->GetModified());
  EXPECT_TRUE(Main->IsDocumentMarkedModified(U(2)));
  EXPECT_EQ(NormalWindows(), Sorted({A->FileName, U(2)}));
  // Tiled side by side.
  EXPECT_EQ(A->GetTop(), Copy->GetTop());
  EXPECT_NE(A->GetLeft(), Copy->GetLeft());
  EXPECT_EQ(Dialog->lbFilesText->GetCaption(), Cp1251("Файлы не совпадают!"));
  EXPECT_EQ(Dialog->lbLines->GetCaption(), Lines(2, 4));
  EXPECT_EQ(Copy->DiffLines, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(A->DiffLines, (std::vector<int32_t>{1, 3}));
}

TEST_F(CompareTest, TheLayoutMessageEndsTheWaitOnEveryPath) {
  TfmEditor* A = OpenFile("vanishing.html", "text");
  const std::string Path = A->FileName;
  // The window stays open while its file goes. The handler therefore still finds the document, and
  // the failure comes when it reads the file into the copy.
  std::filesystem::remove(*klv::platform::NativePath(Path));
  // With WParam 1 the handler stops after the first name, so the second is not handled. The string
  // must live until the sends are over, as the message carries just a pointer to it.
  const std::string Both = Path + "\r" + Path;
  struct TCase {
    const char* Name;
    WPARAM Same;
    LPARAM Keys;
    size_t Messages;
  } Cases[] = {
      {"no keys at all", 0, 0, 0},
      {"keys of nothing", 0, reinterpret_cast<LPARAM>("\r\n"), 0},
      {"the file to copy is gone", 1, reinterpret_cast<LPARAM>(Both.c_str()), 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Shown.clear();
    // Reset for each case, or the value left by the previous one would satisfy the check below.
    Main->CompareLaidOut = false;
    EXPECT_EQ(SendMessage(Main->GetHandle(), TfmKLVMain::WM_COMPAREFILES, C.Same, C.Keys), 1);
    EXPECT_TRUE(Main->CompareLaidOut);
    // The failed read gives one message, from the handler's catch. The discarded copy adds none,
    // because its modified flag is cleared before it is closed.
    EXPECT_EQ(Shown.size(), C.Messages);
    Pump();
    EXPECT_EQ(Keys(), std::vector<std::string>{Path}) << "no copy is left behind";
  }
}

TEST_F(CompareTest, TheDialogOpensOnTheOpenDocumentsFirstAndLast) {
  // Opened in an order that is not the sorted one, so the check on the list shows real sorting.
  OpenFile("b.html", "b");
  NewUntitled("u")->seEditor->SetModified(false);
  OpenFile("a.html", "a");
  OpenDialog();
  const std::vector<std::string> Items = PickerItems(Dialog.get(), 1);
  EXPECT_EQ(Items, Sorted({D() + "a.html", D() + "b.html", U(1)})) << "sorted";
  EXPECT_EQ(PickerItems(Dialog.get(), 2), Items);
  EXPECT_EQ(PickerText(Dialog.get(), 1), Items.front());
  EXPECT_EQ(PickerText(Dialog.get(), 2), Items.back());
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Сравнение файлов"));
  EXPECT_EQ(Dialog->HelpContext, 17);
  EXPECT_TRUE(Dialog->btCompare->GetDefault());
  EXPECT_EQ(Dialog->btClose->GetCaption(), Cp1251("От&мена"));
  EXPECT_FALSE(Dialog->btClose->GetDefault());
  EXPECT_EQ(Dialog->lbLines->GetColor(), TColor(0x00D500));
  EXPECT_EQ(Dialog->lbLines->GetFont()->GetColor(), clWindowText);

  // The command shows it modally, filled the same way, and frees it.
  Dialog.reset();
  std::string ShownFirst;
  // Execute does not return while the modal dialog is open, so the idle handler does the work from
  // inside: it notes the first picker's text and presses Escape to end the dialog.
  Application->OnIdle = [&](TObject*, bool&) {
    if (auto* D = dynamic_cast<TfmCompareFiles*>(Application->FindComponent("fmCompareFiles")); D && D->GetVisible())
      ShownFirst = PickerText(D, 1);
    klv::platform::test::KeyPress(VK_ESCAPE);
  };
  Main->kdCompareFiles->Execute();
  // The handler refers to a local variable of this test, so it must not outlive it.
  Application->OnIdle = nullptr;
  EXPECT_EQ(ShownFirst, Items.front());
  EXPECT_EQ(Application->FindComponent("fmCompareFiles"), nullptr);
  EXPECT_EQ(Main->kdCompareFiles->GetCaption(), Cp1251("Сра&внение файлов..."));
}

TEST(InsertEditorLines, SourceLinesGoAboveTheCaretLine) {
  struct TCase {
    const char* Name;
    std::string Source, Target;
    int32_t CaretLine;
    std::string Expected;
  } Cases[] = {
      {"in the middle", "x\r\ny", "1\r\n2\r\n3", 2, "1\r\nx\r\ny\r\n2\r\n3"},
      {"at the top", "x", "1\r\n2", 1, "x\r\n1\r\n2"},
      {"into an empty control", "x\r\ny", "", 1, "x\r\ny"},
      {"nothing to insert", "", "1", 1, "1"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<TKlvEdit> Source(new TKlvEdit(nullptr)), Target(new TKlvEdit(nullptr));
    Source->SetAllText(C.Source);
    Target->SetAllText(C.Target);
    Target->SetCaretXY(BufferCoord(1, C.CaretLine));
    InsertEditorLines(Source.get(), Target.get());
    EXPECT_EQ(Target->GetAllText(), C.Expected);
  }
  // One edit: undo takes it back whole, and an earlier edit still undoes where it was.
  std::unique_ptr<TKlvEdit> Source(new TKlvEdit(nullptr)), Target(new TKlvEdit(nullptr));
  Source->SetAllText("S1\r\nS2");
  Target->SetAllText("a\r\nb\r\nc");
  Target->SetCaretXY(BufferCoord(1, 3));
  // The earlier edit, made below the place of the insertion. Undoing it later must still hit its
  // own line, although two lines were put in above and taken out again.
  Target->SetSelText("X");
  Target->SetCaretXY(BufferCoord(1, 2));
  // Column selection and read-only are both set to show that the insertion works in spite of them
  // and leaves them as they were.
  Target->SetSelectionMode(smColumn);
  Target->SetReadOnly(true);
  InsertEditorLines(Source.get(), Target.get());
  EXPECT_EQ(Target->GetAllText(), "a\r\nS1\r\nS2\r\nb\r\nXc");
  EXPECT_TRUE(Target->GetReadOnly());
  EXPECT_EQ(Target->GetSelectionMode(), smColumn);
  Target->SetReadOnly(false);
  // (The control may take adjacent edits back together.)
  const std::vector<std::string> States = {"a\r\nS1\r\nS2\r\nb\r\nXc", "a\r\nb\r\nXc", "a\r\nb\r\nc"};
  // The limit of four steps ends the loop even if undo never runs out. Each text on the way must
  // be one of the three whole states, so an insertion taken back by halves, with S1 still there
  // and S2 gone, fails.
  for (int Step = 0; Step < 4 && Target->CanUndo(); ++Step) {
    Target->Undo();
    EXPECT_NE(std::find(States.begin(), States.end(), Target->GetAllText()), States.end()) << Target->GetAllText();
  }
  EXPECT_EQ(Target->GetAllText(), States.back());

  std::unique_ptr<TKlvEdit> Self(new TKlvEdit(nullptr));
  Self->SetAllText("a\r\nb");
  Self->SetCaretXY(BufferCoord(1, 2));
  InsertEditorLines(Self.get(), Self.get());
  EXPECT_EQ(Self->GetAllText(), "a\r\na\r\nb\r\nb") << "a control into itself";
  // A null control on either side makes the call return at once, so the text checked below is
  // unchanged.
  InsertEditorLines(nullptr, Self.get());
  InsertEditorLines(Self.get(), nullptr);
  EXPECT_EQ(Self->GetAllText(), "a\r\na\r\nb\r\nb");
}

}  // namespace
